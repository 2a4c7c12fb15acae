/*
 * Asks one yes-or-no question, bound to keepOldData, under a caption the caller can replace.
 */
#include "platform_qt/CKODDlg.h"

CKODDlg::CKODDlg(QWidget* parent) : DialogBase(IDD, parent)
{
    setWindowTitle(QStringLiteral("Merge Objects"));
    AddControl({IDC_KEEP_OLD_DATA, orvena::ui::Ctl::Check, "Keep old data"});
    AddOkCancel();
    BindCheck(IDC_KEEP_OLD_DATA, keepOldData);
}

// The title is read here, not in the constructor, so callers can set it after construction but
// before the dialog is initialised.
bool CKODDlg::OnInitDialog()
{
    DialogBase::OnInitDialog();
    if (!title.empty())
        setWindowTitle(orvena::ui::ToQString(title));
    return true;
}
