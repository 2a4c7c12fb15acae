#pragma once
// "Mesh Points" (template 355), the parameters of the marching-cube meshing
// of a range-scan cloud: the projection radius and the cube size, both as
// factors of the cloud's average point distance (0 to 1000 each), and
// "Keep old data". A value out of range is refused and the dialog stays
// open. Every member is 0 after construction; the command presets them, runs
// DoModal and reads them back after OK; Cancel leaves them. The form keeps
// its size and moves so that its right edge lies 3 pixels left of the main
// window's right edge and its top 1 pixel above the active view's top.
//
// User-interface thread only.

#include <cstdint>

#include "platform/DialogModel.h"

class CQRXMeshingDlg {
public:
    static constexpr int IDD = 355;
    static constexpr int IDC_PROJECTION_RADIUS = 1081;
    static constexpr int IDC_CUBE_SIZE = 1080;
    static constexpr int IDC_KEEP_OLD_DATA = 1015;
    static constexpr const char* Title = "Mesh Points";
    static constexpr const char* FactorUnit = "* avg. ptdistance";
    static constexpr double MinFactor = 0.0;
    static constexpr double MaxFactor = 1000.0;

    CQRXMeshingDlg();
    virtual ~CQRXMeshingDlg();

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers); Cancel, or a model
    // answered with a value out of range, leaves them.
    bool DoModal();

    float m_fProjectionRadius = 0.0f;   // times the average point distance
    float m_fCubeSize = 0.0f;           // times the average point distance
    int32_t m_nKeepOldData = 0;
};
