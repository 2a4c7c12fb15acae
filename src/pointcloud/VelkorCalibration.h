#pragma once
// The program-wide calibration record of the Velkor scanner: the values that
// the registry-data import of the edit functions fills, in this order.
//
// User-interface thread only.

#include <cstdint>

struct VelkorCalibrationData {
    uint8_t xyzValid = 0;   // 1 when every XYZ value below was read
    float xTranslation[3] = {0.0f, 0.0f, 0.0f};
    float yTranslation[3] = {0.0f, 0.0f, 0.0f};
    float cameraTranslation[3] = {0.0f, 0.0f, 0.0f};
    float xyzMatrix[9] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float xyzOrigin[3] = {0.0f, 0.0f, 0.0f};
    uint8_t rotationValid = 0;   // 1 when both rotation values were read
    float rotationMatrix[9] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float rotationOrigin[3] = {0.0f, 0.0f, 0.0f};
};

// The one record of the program (zero and not valid until something fills it).
VelkorCalibrationData& GetVelkorCalibration();
