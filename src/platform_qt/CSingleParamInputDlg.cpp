#include "platform_qt/CSingleParamInputDlg.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

using orvena::ui::Ctl;

// Client pixels of the rows; the x positions follow from the texts.
constexpr int RowTop = 12;
constexpr int CheckTop = 46;
constexpr int ButtonTop = 76;
constexpr int BottomMargin = 12;
constexpr int EditWidth = 70;
constexpr int ButtonWidth = 75;

}   // namespace

CSingleParamInputDlg::CSingleParamInputDlg(QWidget* parent) : DialogBase(IDD, parent), m_pView(ActiveView())
{
    AddControl({IDC_LABEL, Ctl::Static, "", QRect(7, RowTop, 10, 10)});
    AddControl({IDC_VALUE, Ctl::Edit, "", QRect(20, RowTop, EditWidth, 22)});
    AddControl({IDC_UNIT, Ctl::Static, "", QRect(100, RowTop, 10, 10)});
    AddControl({IDC_KEEP_OLD_DATA, Ctl::Check, "Keep old data", QRect(10, CheckTop, 10, 10)});
    AddControl({orvena::ui::IDOK, Ctl::DefButton, "OK", QRect(14, ButtonTop, ButtonWidth, 26)});
    AddControl({orvena::ui::IDCANCEL, Ctl::Button, "Cancel", QRect(0, ButtonTop, ButtonWidth, 26)});
    BindFloat(IDC_VALUE, value);
    BindCheck(IDC_KEEP_OLD_DATA, keepOldData);
}

bool CSingleParamInputDlg::OnInitDialog()
{
    DialogBase::OnInitDialog();
    setWindowTitle(orvena::ui::ToQString(title));
    SetItemText(IDC_LABEL, labelText);
    SetItemText(IDC_UNIT, unitText);
    LayoutControls();
    if (m_pView)
        DockTo(m_pView, Dock::TopRight);
    return true;
}

// Label at x 7, the field 5 pixels after it, the unit 5 pixels after the
// field, the width from the three; the check box centred, OK at the left and
// Cancel at the right.
void CSingleParamInputDlg::LayoutControls()
{
    auto* label = Control<QLabel>(IDC_LABEL);
    auto* edit = Control<QLineEdit>(IDC_VALUE);
    auto* unit = Control<QLabel>(IDC_UNIT);
    auto* check = Control<QCheckBox>(IDC_KEEP_OLD_DATA);
    auto* ok = Control<QPushButton>(orvena::ui::IDOK);
    auto* cancel = Control<QPushButton>(orvena::ui::IDCANCEL);

    const QFontMetrics fm(label->font());
    const int lw = fm.horizontalAdvance(label->text());
    const int lh = fm.height();
    const int uw = fm.horizontalAdvance(unit->text());
    const int ew = edit->width();
    const int eh = std::max(edit->sizeHint().height(), lh);
    const int textTop = RowTop + (eh - lh) / 2;

    label->setGeometry(7, textTop, lw, lh);
    edit->setGeometry(lw + 12, RowTop, ew, eh);
    unit->setGeometry(lw + ew + 17, textTop, uw, lh);

    // Never so narrow that OK and Cancel overlap.
    const int buttons = 14 + ok->width() + 8 + cancel->width() + 21;
    const int width = std::max(lw + uw + ew + 31, buttons);

    const QSize checkSize = check->sizeHint();
    check->setGeometry((width - checkSize.width()) / 2, CheckTop, checkSize.width(), checkSize.height());
    cancel->move(width - cancel->width() - 21, ButtonTop);
    ok->move(14, ButtonTop);
    setFixedSize(width, ButtonTop + ok->height() + BottomMargin);
}
