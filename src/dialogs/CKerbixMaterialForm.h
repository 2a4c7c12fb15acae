#pragma once
// The window of "Material Definitions" (template 694) on CKerbixMaterialDlg:
// the material list (1373), the value fields by group, the beading type's
// radio buttons (1033-1035) and "Store" (1626) and "Delete" (1627). No OK or
// Cancel: the close box and Escape end it. The form shows the logic's texts
// after every operation and hands the fields' texts to it before a store.
//
// User-interface thread only.

#include "platform_qt/DialogBase.h"
#include "tray/wizard/CKerbixMaterialDlg.h"

namespace orvena::dialogs {

class CKerbixMaterialForm : public orvena::ui::DialogBase {
public:
    explicit CKerbixMaterialForm(CKerbixMaterialDlg& logic, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    // Enter in a field neither stores nor closes.
    void OnOK() override {}

private:
    void ShowState();
    void TakeFields();

    CKerbixMaterialDlg& m_Logic;
    bool m_bShowing = false;
};

// Command 33719: runs the dialog modally on the current application.
void RunMaterialDialog(QWidget* parent);

}   // namespace orvena::dialogs
