#pragma once
// The modal dialog "Compare With Nominal" (template 326) that asks for the
// search radius of a comparison ("Max. Checking Distance:", mm) before a
// compare tool opens. Callers may set the caption and the radius, run it and
// read the radius after OK. A text that is not a number is refused by the
// dialog's data exchange; a negative radius is refused with a message and
// the dialog asks again, so that OK always hands back a radius >= 0.
//
//   CCompareSRadDlg dlg;
//   dlg.m_fSearchRadius = 5.0f;
//   if (dlg.DoModal() == CCompareSRadDlg::IDOK) use(dlg.m_fSearchRadius);
//
// User-interface thread only.

#include <string>

class CCompareSRadDlg {
public:
    static constexpr int IDD = 326;
    static constexpr int IDC_RADIUS = 1017;
    static constexpr int IDOK = 1;
    static constexpr int IDCANCEL = 2;
    static constexpr const char* kNegativeRadiusMessage = "Please enter a number >= 0";

    // IDOK with the radius taken, IDCANCEL with it unchanged.
    int DoModal();

    float m_fSearchRadius = 5.0f;   // mm
    std::string m_strCaption = "Compare With Nominal";
};
