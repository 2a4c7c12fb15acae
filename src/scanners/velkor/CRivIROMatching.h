#pragma once
// "Matching" (command 33188) of rotary Velkor scans: scans of one object at
// several angles of the rotary table (angle in whole degrees in the scan
// code), in camera coordinates. The scans are pre-aligned from the
// calibration alone (the common height shift of CRivIRORotZAlign along the
// camera movement, then the rotation about the calibrated axis by each
// scan's angle); modes 1 to 3 then refine with the multi-cloud matcher with
// all freedoms, translations only, or translations perpendicular to the axis
// only. Results go to the log as 4 × 4 matrices in the camera-left axes
// (translation in units of the "Resolution" setting) and each scan is
// replaced by its moved copy with the status "Matched".
//
// Transforms here: 12 floats, the rotation column by column, then t;
// p → R·p + t.
//
// Created on the stack for one command; user-interface thread.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"
#include "registration/matching/CORVAMultiMatching.h"

class CORVAObject;
class CObjPtCloud;
struct VelkorCalibrationData;

class CRivIROMatching : public CORVABase {
public:
    enum Mode : int32_t { PreAlignOnly = 0, MatchFree = 1, MatchTranslation = 2, MatchTranslationXY = 3 };
    static constexpr int32_t LockFree = 0;
    static constexpr int32_t LockRotations = 56;
    static constexpr int32_t LockRotationsAndAxis = 60;
    static constexpr const char* UndoLabel = "Matching";
    static constexpr const char* ResultStatus = "Matched";
    static constexpr const char* ModeLogLines[4] = {"nur Kameraverschiebung", "Kameraverschiebung + Matching frei",
                                                    "Kameraverschiebung + Matching translatorisch",
                                                    "Kameraverschiebung + Matching translatorisch XY"};

    CRivIROMatching();
    ~CRivIROMatching() override;

    // The command on the selection (the point clouds among it).
    void MatchRotaryScans(const std::vector<CORVAObject*>& selection);
    // One camera-left record (16 floats) per cloud in ascending order of the
    // scan codes (stable); 0, or the code of the failing alignment or matching.
    int32_t ComputeMatchingMatrices(const std::vector<CObjPtCloud*>& clouds, int32_t mode, int32_t neighbourOnly,
                                    float* records);
    // The clouds matched in the frame of the rotation axis with the rotations
    // and the translation along the axis locked; transforms (12 per cloud)
    // back in camera coordinates, applied after the clouds' current place.
    int32_t MatchInAxisFrame(const std::vector<CObjPtCloud*>& clouds, float searchFactor, float normalFactor,
                             int32_t sampleCount, int32_t precision, int32_t minPairs, float* transforms);
    // 12 floats (column by column, then t) to the 16-float camera-left record, and back.
    void TransformToCameraLeft(const float* transform, float* record) const;
    void TransformFromCameraLeft(const float* record, float* transform) const;

    // The clouds sorted by scan code, stably.
    static std::vector<CObjPtCloud*> SortByScanCode(const std::vector<CObjPtCloud*>& clouds);

    CORVAMultiMatching multiMatching;
    VelkorCalibrationData* calibration;

private:
    float Resolution() const;
    void LogRecords(const float* records, size_t count) const;
};
