#pragma once
// "Reduce Noise" (template 437), the parameters of the smoother's noise
// reduction: the artifact filter (cylinder length and radius, largest
// distance and sample radius, all in millimetres), the smoothing (normal
// difference in degrees, limit in millimetres, search and sample radii in
// average point distances, iterations), "Keep Confidence:", "Keep Normals:"
// and "Keep old data". Every member is 0 after construction; the command
// presets them, runs DoModal and reads them back after OK.
//
// User-interface thread only.

#include <cstdint>

#include "platform/DialogModel.h"

class CEditReduceNoiseDlg {
public:
    static constexpr int IDD = 437;
    static constexpr int IDC_KEEP_CONFIDENCE = 1562;
    static constexpr int IDC_KEEP_NORMALS = 1561;
    static constexpr int IDC_KEEP_OLD_DATA = 1015;
    static constexpr int IDC_CYLINDER_LENGTH = 1560;
    static constexpr int IDC_CYLINDER_RADIUS = 1559;
    static constexpr int IDC_MAX_DISTANCE = 1558;
    static constexpr int IDC_ARTIFACT_SAMPLE_RADIUS = 1557;
    static constexpr int IDC_NORMAL_DIFFERENCE = 1568;
    static constexpr int IDC_LIMIT = 1567;
    static constexpr int IDC_SEARCH_RADIUS = 1565;
    static constexpr int IDC_SMOOTH_SAMPLE_RADIUS = 1563;
    static constexpr int IDC_ITERATIONS = 1566;
    static constexpr const char* Title = "Reduce Noise";

    CEditReduceNoiseDlg();
    virtual ~CEditReduceNoiseDlg();

    // The presets of the noise reduction; "Keep old data" as given (the
    // keep-old-data setting).
    void Preset(int keepOldData);
    // The normal difference as the smoother takes it: the cosine of the
    // entered degrees, computed in double from the single-precision product
    // of the degrees and pi, stored as a float.
    float GetNormalDifferenceCosine() const;

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers); Cancel leaves them.
    bool DoModal();

    int32_t m_nKeepConfidence = 0;
    int32_t m_nKeepNormals = 0;
    int32_t m_nKeepOldData = 0;
    float m_fCylinderLength = 0.0f;         // mm
    float m_fCylinderRadius = 0.0f;         // mm
    float m_fMaxDistance = 0.0f;            // mm
    float m_fArtifactSampleRadius = 0.0f;   // mm
    float m_fNormalDifference = 0.0f;       // degrees
    float m_fLimit = 0.0f;                  // mm
    float m_fSearchRadius = 0.0f;           // times the average point distance
    float m_fSmoothSampleRadius = 0.0f;     // times the average point distance
    int32_t m_nIterations = 0;
};
