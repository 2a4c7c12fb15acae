#pragma once
// "Wax-Up Difference" (template 411): one value in millimetres with a label
// and a caption that the command sets, and "Keep old data". The caller
// presets the members, runs DoModal and reads them back after OK.
//
// User-interface thread only.

#include <string>

#include "platform/DialogModel.h"

class CWU_WaxUpDiffDlg {
public:
    static constexpr int IDD = 411;
    static constexpr int IDC_KEEP_OLD_DATA = 1015;
    static constexpr int IDC_VALUE = 1462;
    static constexpr int IDC_LABEL = 1463;
    static constexpr const char* ResourceCaption = "Wax-Up Difference";
    static constexpr const char* Unit = "mm";

    CWU_WaxUpDiffDlg() = default;
    virtual ~CWU_WaxUpDiffDlg() = default;

    // The model carries the caption (the resource caption while caption is
    // empty), the label as the value's label and the unit.
    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers); Cancel leaves them.
    bool DoModal();

    int keepOld = 0;
    float value = 0.0f;   // mm
    std::string label;
    std::string caption;
};
