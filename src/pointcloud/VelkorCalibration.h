#pragma once
// The program-wide calibration record of the Velkor scanner. Lengths in
// millimetres. Camera coordinates ("KKS" in the logs) are those of a raw tile;
// scanner coordinates are the common frame of the XY table; a raster position
// (a, b) counts whole table steps in X and Y.
//
// XY part: a camera point p of a tile scanned at (a, b) lies in scanner
// coordinates at w = Matrix·(p - Origin) + a·XTrans - b·YTrans.
// Rotation part: frame coordinates f lie in camera coordinates at
// RotMatrix·f + RotOrigin; the rotary table turns about the frame's z axis.
//
// The registry-data import of the edit functions fills the fields in this
// order. User-interface thread only.

#include <cstdint>

struct VelkorCalibrationData {
    uint8_t xyValid = 0;                      // 1 when the XY part holds a calibration
    float XTrans[3] = {0.0f, 0.0f, 0.0f};     // one raster step in X, scanner coordinates
    float YTrans[3] = {0.0f, 0.0f, 0.0f};     // one raster step in Y, scanner coordinates
    float CamTrans[3] = {0.0f, 0.0f, 0.0f};   // unit direction of a camera move, scanner coordinates
    // Row by row; its rows are the scanner's X, Y and Z axes in camera coordinates.
    float Matrix[9] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float Origin[3] = {0.0f, 0.0f, 0.0f};   // camera point that becomes the scanner origin
    uint8_t rotValid = 0;                   // 1 when the rotation part holds a calibration
    // Row by row; its columns are u, v and the rotation direction RotDir, in camera coordinates.
    float RotMatrix[9] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float RotOrigin[3] = {0.0f, 0.0f, 0.0f};   // the axis point with z = 0, camera coordinates
};

// The one record of the program (zero and not valid until something fills it).
VelkorCalibrationData& GetVelkorCalibration();

// Marks both parts as not calibrated; the numbers stay. Nothing calls it at
// start: the record starts zeroed.
void InitVelkorCalibration();
