#pragma once
// The small modal dialog in which the user may fix the radius of a circle,
// sphere or cylinder fit (template 336): the value label "Radius:", an edit
// field in millimetres and the check box "Fixed Radius". The dialog's logic
// lives here without widgets: the control state is kept in members, DoModal
// hands a DialogModel to the platform UI (the check box and the edit field,
// keyed by their control ids and labelled with the two texts) and the
// handlers run when the user changes the check box or the text.
//
// After OK: m_nFixed is the check state and m_fValue the typed radius, or
// -1.0 when the box is clear. User-interface thread only.

#include <string>

class CFitCylinderDlg {
public:
    static constexpr int IDD = 336;
    static constexpr int IDC_FIXED = 1005;   // check box
    static constexpr int IDC_VALUE = 1329;   // edit field

    CFitCylinderDlg();
    virtual ~CFitCylinderDlg();

    // Runs the dialog through the platform UI; true for OK.
    bool DoModal();

    // ---- handlers, as the window calls them ---------------------------------------

    // Title, value written with "%.5f", kept text emptied; the edit field is
    // disabled while the box is clear.
    void OnInitDialog();
    // Keeps the field's text, empties and disables the field, enables OK.
    void DisableValue();
    // Puts the kept text back, enables the field; OK only with text.
    void EnableValue();
    // Check box clicked (m_bCheckControl holds the new state).
    void OnFixedCheck();
    // Edit text changed (m_strEditText holds the new text).
    void OnValueChange();
    // Box checked: the value is read from the field with "%f" (text that does
    // not parse leaves it unchanged); box clear: -1.0.
    void OnOK();

    // ---- data the caller sets and reads ---------------------------------------

    std::string m_strTitle;
    int m_nFixed = 0;
    std::string m_strValueLabel = "Radius:";
    std::string m_strFixedLabel = "Fixed Radius";
    std::string m_strKeptValue;
    float m_fValue = 1.0f;

    // ---- control state ---------------------------------------------------------------

    bool m_bCheckControl = false;
    std::string m_strEditText;
    bool m_bEditEnabled = true;
    bool m_bOkEnabled = true;
};
