#pragma once
// Height alignment of tiled Velkor scans: tiles of one object at
// neighbouring positions of the XY raster (scan code column + 256·row), in
// scanner coordinates, each possibly displaced along the camera movement
// `CamTrans` of the calibration. Points of neighbouring tiles are projected
// onto each other (CRivIROZAlignData); per connected group of tiles a least-
// squares fit finds one factor f per tile so that the pairs agree best when
// each tile moves by f·CamTrans, the first tile of each group keeping 0.
// ZAlignment replaces every tile by a copy moved by its factor ("Aligned").
//
// A part whose projections keep no pair (a projection of one pair keeps
// none of its middle half) has nothing to fit: SolvePart gives 0 for it and
// logs no average.
//
// Created on the stack for one run; user-interface thread (the projections
// use several threads, CRivIROZAlignData.h).

#include <cstdint>
#include <string>
#include <vector>

#include "core/CMathFloatVector.h"
#include "core/CORVABase.h"
#include "registration/matching/CORVAMatchMatrixElement.h"
#include "registration/matching/CStoreMatrix.h"

class CObjPtCloud;
class CRivIROZAlignData;
struct VelkorCalibrationData;

class CRivIROZAlign : public CORVABase {
public:
    static constexpr int32_t DefaultSampleCount = 100;
    static constexpr float DefaultRadiusFactor = 3.5f;
    static constexpr const char* UndoLabel = "Z-Alignment";
    static constexpr const char* ResultStatus = "Aligned";
    // The "Resolution" setting's default, used while the setting is not
    // positive (it is 0 until the options dialog has been confirmed once):
    // the tile translations and camera-left records divide by it.
    static constexpr float DefaultResolution = 0.025f;

    // The "Resolution" setting of the owner's application, or the default.
    static float ResolutionOf(const CORVABase& owner);

    CRivIROZAlign();
    ~CRivIROZAlign() override;

    // Nothing for fewer than two clouds; else one undo step, and each cloud
    // replaced by its aligned copy (unmoved when it belongs to no part).
    void ZAlignment(const std::vector<CObjPtCloud*>& clouds);
    // One factor per cloud into `values` (0 outside every part); 0, or -1
    // when no two clouds are connected.
    int32_t Align(const std::vector<CObjPtCloud*>& clouds, int32_t sampleCount, float radiusFactor,
                  const float* direction, float* values);
    // The factors of members 1 … n − 1 of a part into x; returns the
    // remaining RMS distance of the part's pairs (0 without pairs).
    float SolvePart(CStorePtrMatrix<CORVAMatchMatrixElement>& elements, CMathFloatVector& x);
    // A copy of the cloud moved by `shift` in its place in the document.
    CObjPtCloud* ApplyShift(CObjPtCloud& cloud, const float* shift);
    // The tile's total offset (raster steps and factor) in the camera's
    // left-handed axes, in units of the "Resolution" setting.
    void ComputeTileTranslation(int32_t column, int32_t row, float factor, float* translation) const;
    // Every cloud but the first moved in place by a random factor in
    // [−10, 10] along CamTrans (generator seeded with 1).
    void DisturbClouds(const std::vector<CObjPtCloud*>& clouds);
    // Solves every part and stores the values; the mean of the parts' RMS
    // distances into `mean`. Returns 0.
    int32_t SolveAllParts(CRivIROZAlignData& data, float& mean, int32_t parts);

    uint8_t m_cLog = 1;
    VelkorCalibrationData* m_pCalibration;
    // The shift direction of SolvePart (a unit vector): CamTrans at
    // construction, Align's direction after it.
    float m_fDirection[3] = {0.0f, 0.0f, 0.0f};

private:
    void SetStatusText(const std::string& text) const;
    void Log(const std::string& text) const;
};
