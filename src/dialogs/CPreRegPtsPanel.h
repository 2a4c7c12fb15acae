#pragma once
// The window of "Pre-registration using selected points" (template 277): the
// drop-down lists "Source-pointcloud:" (1210) and "Destination-pointcloud:"
// (1211), the list "Cloud(s) to transform:" (1212, extended selection), the
// check box "Delete partial clouds" (1005) and OK/Cancel, showing the state
// of a CPreRegPtsDlg and handing every user action to it. It opens with its
// right edge at the main window's right edge and its top at the active
// view's top.
//
//   CPreRegPtsDlg logic;
//   CPreRegPtsPanel panel(logic, parent);
//   panel.DoModal();

#include "platform_qt/DialogBase.h"

class CPreRegPtsDlg;

namespace orvena::dialogs {

class CPreRegPtsPanel : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    CPreRegPtsPanel(CPreRegPtsDlg& logic, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    // OK hands the choice to the logic; the dialog ends when it accepts.
    void OnOK() override;
    void OnCancel() override;

    // Runs the dialog for a logic object: the window CPreRegPtsDlg::DoModal uses.
    static int Run(CPreRegPtsDlg& logic);

private:
    // The logic's lists, chosen entries and OK state into the widgets.
    void Show();

    CPreRegPtsDlg& m_logic;
    bool m_bShowing = false;
};

// Installs the panel as the window of CPreRegPtsDlg::DoModal.
void RegisterPreRegPtsPanel();

}   // namespace orvena::dialogs
