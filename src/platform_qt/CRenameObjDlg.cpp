/*
 * Lays out two labelled text fields and binds each to its string; text bindings are not checked,
 * so OK also accepts empty fields.
 */
#include "platform_qt/CRenameObjDlg.h"

using orvena::ui::Ctl;

CRenameObjDlg::CRenameObjDlg(QWidget* parent) : DialogBase(IDD, parent)
{
    setWindowTitle(QStringLiteral("Rename Object"));
    AddControls({
        {0, Ctl::Static, "Description:", 0, 0},
        {IDC_NAME, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "Attribute:", 1, 0},
        {IDC_ATTRIBUTE, Ctl::Edit, "", 1, 1},
    });
    AddOkCancel();
    BindText(IDC_NAME, name);
    BindText(IDC_ATTRIBUTE, attribute);
}
