#pragma once
// "Thin" (template 134), the parameters of thinning: the thin factor (every
// point whose index is a multiple of it is kept; 1 to 1000000, a value
// outside is refused and the dialog stays open) and "Keep old data". Both
// members are 0 after construction; the command presets them, runs DoModal
// and reads them back after OK. A model that comes back from the user
// interface with the factor out of range counts as Cancel.
//
// User-interface thread only.

#include <cstdint>

#include "platform/DialogModel.h"

class CThinObjDlg {
public:
    static constexpr int IDD = 134;
    static constexpr int IDC_KEEP_OLD_DATA = 1015;
    static constexpr int IDC_THIN_FACTOR = 1017;
    static constexpr const char* Title = "Thin";
    static constexpr int MinFactor = 1;
    static constexpr int MaxFactor = 1000000;

    CThinObjDlg();
    virtual ~CThinObjDlg();

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers); Cancel leaves them.
    bool DoModal();

    int32_t m_nThinFactor = 0;
    int32_t m_nKeepOldData = 0;
};
