/*
 * Lays out one text field with a hint in the row below it; the text is taken over unchecked, even
 * when empty.
 */
#include "platform_qt/CStringInputDlg.h"

using orvena::ui::Ctl;

CStringInputDlg::CStringInputDlg(QWidget* parent) : DialogBase(IDD, parent)
{
    setWindowTitle(QStringLiteral("Enter Object Prefix"));
    AddControls({
        {0, Ctl::Static, "Prefix:", 0, 0},
        {IDC_TEXT, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "e.g. OK, UK or BU", 1, 1},
    });
    AddOkCancel();
    BindText(IDC_TEXT, text);
}
