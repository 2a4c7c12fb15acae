#pragma once
// "Matching der Rotationsscans" (template 368): the mode of the rotary
// matching as the index of the radio group from control 1033. The
// constructor sets -1 (nothing chosen); the command presets its mode, runs
// DoModal and reads the mode back after OK; Cancel leaves it.
//
// User-interface thread only.

#include <cstdint>

#include "platform/DialogModel.h"

class CRivIRORotMatchingDlg {
public:
    static constexpr int IDD = 368;
    static constexpr int IDC_MODE_FIRST = 1033;   // 1033 … 1036, one per mode
    static constexpr int ModeCount = 4;
    static constexpr const char* Title = "Matching der Rotationsscans";
    static constexpr const char* ModeLabels[ModeCount] = {"nur Vorausrichtung (Kameraverschiebung)",
                                                          "Vorausrichtung + Matching frei",
                                                          "Vorausrichtung + Matching translatorisch",
                                                          "Vorausrichtung + Matching translatorisch XY"};

    CRivIRORotMatchingDlg();
    virtual ~CRivIRORotMatchingDlg();

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (mode then holds the choice).
    bool DoModal();

    int32_t mode = -1;
};
