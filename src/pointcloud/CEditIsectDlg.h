#pragma once
// "Cross Section" (template 190), the parameters of cross sections of
// clouds: "Keep old data" and the neighbourhood in average point distances
// (0 to 1000; a value outside is refused and the dialog stays open). Both
// members are 0 after construction; the command presets them, runs DoModal
// and reads them back after OK. A model that comes back from the user
// interface with the neighbourhood out of range counts as Cancel.
//
// User-interface thread only.

#include <cstdint>

#include "platform/DialogModel.h"

class CEditIsectDlg {
public:
    static constexpr int IDD = 190;
    static constexpr int IDC_KEEP_OLD_DATA = 1015;
    static constexpr int IDC_NEIGHBORHOOD = 1086;
    static constexpr const char* Title = "Cross Section";
    static constexpr double MinNeighborhood = 0.0;
    static constexpr double MaxNeighborhood = 1000.0;

    CEditIsectDlg();
    virtual ~CEditIsectDlg();

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers); Cancel leaves them.
    bool DoModal();

    int32_t m_nKeepOldData = 0;
    float m_fNeighborhood = 0.0f;   // times the average point distance
};
