#pragma once
// The window of "Customizing" (template 656) on CKerbixCustomizingDlg: the
// list of custom elements (1002, extended selection), "Import Elements"
// (1626) and "Close" (2). The Delete key deletes the selected lines. The
// form mirrors the logic's list after every operation and hands it the
// list's selection before a deletion.
//
// User-interface thread only.

#include "platform_qt/DialogBase.h"
#include "tray/wizard/CKerbixCustomizingDlg.h"

namespace orvena::dialogs {

class CKerbixCustomizingForm : public orvena::ui::DialogBase {
public:
    explicit CKerbixCustomizingForm(CKerbixCustomizingDlg& logic, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    // Runs the logic's deletion on the list's current selection.
    void DeleteSelectedElements();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowList();

    CKerbixCustomizingDlg& m_Logic;
};

// Command 33718: runs the dialog modally on the current application;
// `filesChanged` reloads the views' logo and redraws them.
void RunCustomizingDialog(QWidget* parent, std::function<void()> filesChanged);

}   // namespace orvena::dialogs
