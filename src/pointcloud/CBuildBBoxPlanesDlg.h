#pragma once
// "Orthogonal Planes" (template 269): the numbers of XY-, XZ- and YZ-planes
// to spread through a box, with the box's six bounds shown as texts beside
// "Min X:" .. "Max Z:" (display only). Every member is 0 or empty after
// construction; the command presets them, runs DoModal and reads the counts
// back after OK.
//
// User-interface thread only.

#include <cstdint>
#include <string>

#include "platform/DialogModel.h"

class CBuildBBoxPlanesDlg {
public:
    static constexpr int IDD = 269;
    static constexpr int IDC_MIN_X = 1191;
    static constexpr int IDC_MIN_Y = 1192;
    static constexpr int IDC_MIN_Z = 1193;
    static constexpr int IDC_MAX_X = 1194;
    static constexpr int IDC_MAX_Y = 1195;
    static constexpr int IDC_MAX_Z = 1196;
    static constexpr int IDC_XY_PLANES = 1197;
    static constexpr int IDC_YZ_PLANES = 1198;
    static constexpr int IDC_XZ_PLANES = 1199;
    static constexpr const char* Title = "Orthogonal Planes";

    CBuildBBoxPlanesDlg();
    virtual ~CBuildBBoxPlanesDlg();

    orvena::platform::DialogModel MakeModel() const;
    // Reads the three counts; the bound texts are display only.
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the counts then hold the answers); Cancel leaves them.
    bool DoModal();

    int32_t m_nXYPlanes = 0;
    int32_t m_nXZPlanes = 0;
    int32_t m_nYZPlanes = 0;
    std::string m_strMaxX, m_strMaxY, m_strMaxZ, m_strMinX, m_strMinZ, m_strMinY;
};
