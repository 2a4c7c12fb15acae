/*
 * Creates the fields with blank labels in the constructor and fills in the caller's texts in
 * OnInitDialog, since those members are set only after construction. The numbers and the check box
 * are bound by id instead.
 */
#include "platform_qt/CDoubleParamDlg.h"

using orvena::ui::Ctl;

CDoubleParamDlg::CDoubleParamDlg(QWidget* parent) : DialogBase(IDD, parent), m_pView(ActiveView())
{
    setWindowTitle(QStringLiteral("Generate Match Data"));
    AddControls({
        {IDC_FIRST_LABEL, Ctl::Static, "", 0, 0},
        {IDC_FIRST, Ctl::Edit, "", 0, 1},
        {IDC_FIRST_UNIT, Ctl::Static, "", 0, 2},
        {IDC_SECOND_LABEL, Ctl::Static, "", 1, 0},
        {IDC_SECOND, Ctl::Edit, "", 1, 1},
        {IDC_SECOND_UNIT, Ctl::Static, "", 1, 2},
        {IDC_KEEP_OLD_DATA, Ctl::Check, "Keep Old Data", 2, 0, 1, 3},
    });
    AddOkCancel();
    BindFloat(IDC_FIRST, first);
    BindFloat(IDC_SECOND, second);
    BindCheck(IDC_KEEP_OLD_DATA, keepOldData);
}

bool CDoubleParamDlg::OnInitDialog()
{
    DialogBase::OnInitDialog();
    SetItemText(IDC_FIRST_LABEL, firstLabel);
    SetItemText(IDC_FIRST_UNIT, firstUnit);
    SetItemText(IDC_SECOND_LABEL, secondLabel);
    SetItemText(IDC_SECOND_UNIT, secondUnit);
    // Replaces the constructor's caption, even when title is empty.
    setWindowTitle(orvena::ui::ToQString(title));
    // The QPointer turns null if the view was destroyed after construction; docking is then
    // skipped.
    if (m_pView)
        DockTo(m_pView, Dock::TopRight);
    return true;
}
