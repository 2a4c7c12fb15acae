#pragma once
// Height alignment of rotary Velkor scans: one correction deltaH along the
// camera movement v = Matrixᵀ·CamTrans common to all scans, found from the
// projections between scans at most 45° apart (CRivIRORotZAlignData) as the
// trimmed mean of all their heights (positions int(0.33·n) … int(0.66·n) − 1
// of the sorted list, in single precision).
//
// Created on the stack for one run; user-interface thread (the projections
// use several threads, CRivIROZAlignData.h).

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"

class CObjPtCloud;
class CRivIRORotZAlignData;
struct VelkorCalibrationData;

class CRivIRORotZAlign : public CORVABase {
public:
    static constexpr int32_t DefaultSampleCount = 100;
    static constexpr float DefaultRadiusFactor = 3.5f;
    static constexpr const char* UndoLabel = "Rot-Z-Alignment";

    CRivIRORotZAlign();
    ~CRivIRORotZAlign() override;

    // 0 with deltaH, or -1 (no connected scans, or fewer than 3 heights).
    int32_t Align(const std::vector<CObjPtCloud*>& clouds, int32_t sampleCount, float radiusFactor,
                  const float* direction, float& deltaH);
    // Nothing for fewer than two clouds; else one undo step and every cloud
    // replaced by its corrected copy rotated into the common frame.
    void RotZAlignment(const std::vector<CObjPtCloud*>& clouds);
    // The copy moved by `shift`, rotated by its own angle, in the cloud's place.
    CObjPtCloud* ApplyHeightCorrection(CObjPtCloud& cloud, const float* shift);
    // The trimmed mean of the heights as every record's value; -1 for fewer
    // than 3 heights. Sorts the list.
    int32_t SetTrimmedMeanHeight(CRivIRORotZAlignData& data, std::vector<float>& heights);

    uint8_t m_cLog = 1;
    VelkorCalibrationData* m_pCalibration;
};
