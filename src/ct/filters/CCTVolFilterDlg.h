#pragma once
// "Filter Volume" (template 392), the parameter dialog of the volume filter,
// the segmentation and the morphological filter: the window with inclusive
// ends ("X-Extension:" ... "to" ...), the threshold in percent, the radius
// ("Neighbors:", pixels) and the minimum volume (mm^3). Plain data exchange
// without range checks; callers pass "to + 1" as the window's exclusive end.
//
// User-interface thread only.

#include <cstdint>

#include "platform/DialogModel.h"

class CCTVolFilterDlg {
public:
    static constexpr int IDD = 392;
    static constexpr int IDC_X_FROM = 1420;
    static constexpr int IDC_X_TO = 1421;
    static constexpr int IDC_Y_FROM = 1422;
    static constexpr int IDC_Y_TO = 1423;
    static constexpr int IDC_Z_FROM = 1424;
    static constexpr int IDC_Z_TO = 1425;
    static constexpr int IDC_THRESHOLD = 1426;
    static constexpr int IDC_NEIGHBORS = 1427;
    static constexpr int IDC_MIN_VOLUME = 1428;
    static constexpr const char* Title = "Filter Volume";

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True on OK (the members then hold the answers).
    bool DoModal();

    int32_t m_nXFrom = 0;
    int32_t m_nXTo = 0;
    int32_t m_nYFrom = 0;
    int32_t m_nYTo = 0;
    int32_t m_nZFrom = 0;
    int32_t m_nZTo = 0;
    float m_fThreshold = 0.0f;   // percent
    int32_t m_nNeighbors = 0;    // radius, pixels
    float m_fMinVolume = 0.0f;   // mm^3
};
