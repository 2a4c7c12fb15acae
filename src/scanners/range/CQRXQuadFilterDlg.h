#pragma once
// "Quadric Filter" (template 363), the parameters of the two quadric filters
// of range-scan clouds: the search radius and the largest distance from the
// fitted quadric, both as factors of the cloud's average point distance, and
// "Keep Old Data". Neither value has a range; the form stays where the
// window system puts it. Every member is 0 after construction; the command
// presets them, runs DoModal and reads them back after OK; Cancel leaves them.
//
// User-interface thread only.

#include <cstdint>

#include "platform/DialogModel.h"

class CQRXQuadFilterDlg {
public:
    static constexpr int IDD = 363;
    static constexpr int IDC_SEARCH_RADIUS = 1182;
    static constexpr int IDC_MAX_DISTANCE = 1183;
    static constexpr int IDC_KEEP_OLD_DATA = 1087;
    static constexpr const char* Title = "Quadric Filter";
    static constexpr const char* FactorUnit = "* avgptdist";

    CQRXQuadFilterDlg();
    virtual ~CQRXQuadFilterDlg();

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers); Cancel leaves them.
    bool DoModal();

    float m_fSearchRadius = 0.0f;   // times the average point distance
    float m_fMaxDistance = 0.0f;    // times the average point distance
    int32_t m_nKeepOldData = 0;
};
