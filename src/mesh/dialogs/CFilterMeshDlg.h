#pragma once
// "Filter Meshes" (template 442), the parameters of the mesh normal filter:
// the smallest angle in degrees, the iterations over the normals and over
// the vertices, the tolerance in millimetres (below 0: none) and "Keep old
// data". Every member is 0 after construction; the command presets them,
// runs DoModal and reads them back after OK.
//
// User-interface thread only.

#include <cstdint>

#include "platform/DialogModel.h"

class CFilterMeshDlg {
public:
    static constexpr int IDD = 442;
    static constexpr int IDC_KEEP_OLD_DATA = 1087;
    static constexpr int IDC_MIN_ANGLE = 1586;
    static constexpr int IDC_NORMAL_ITERATIONS = 1589;
    static constexpr int IDC_VERTEX_ITERATIONS = 1590;
    static constexpr int IDC_TOLERANCE = 1826;
    static constexpr const char* Title = "Filter Meshes";

    CFilterMeshDlg();
    virtual ~CFilterMeshDlg();

    // The presets of the normal filter; "Keep old data" as given (the
    // keep-old-data setting).
    void Preset(int keepOldData);
    // The smallest angle as the filter takes it, in radians.
    float GetMinAngleRadians() const;

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers); Cancel leaves them.
    bool DoModal();

    int32_t m_nKeepOldData = 0;
    float m_fMinAngle = 0.0f;   // degrees
    int32_t m_nNormalIterations = 0;
    int32_t m_nVertexIterations = 0;
    float m_fTolerance = 0.0f;   // mm; below 0 none
};
