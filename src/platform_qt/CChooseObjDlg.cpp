/*
 * Fills a list from the request's candidates and turns the selected rows back into object ids. The
 * kind filter and the visibility box are both applied in FillList, which runs once at start-up and
 * again on each click of the box. Ids travel as item data, so SelectedIds needs no
 * row-to-candidate mapping. OnOK is reached by the button or a double click and is the one place
 * that writes chosenIds.
 */
#include "platform_qt/CChooseObjDlg.h"

#include <QCheckBox>
#include <QListWidget>

#include <algorithm>
#include <utility>

using orvena::ui::Ctl;

CChooseObjDlg::CChooseObjDlg(const orvena::platform::ObjectSelectionRequest& request, QWidget* parent)
    : DialogBase(IDD, parent), m_Request(request)
{
    AddControl({0, Ctl::Static, "Choose Object(s):"});
    auto* list = static_cast<QListWidget*>(AddControl({IDC_LIST, Ctl::List}));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    AddControl({IDC_SELECT_ALL, Ctl::Button, "Select All"});
    AddControl({IDC_VISIBLE_ONLY, Ctl::Check, "Show just visible Objects"});
    AddOkCancel();

    OnCommand(IDC_VISIBLE_ONLY, [this] { FillList(); });
    OnCommand(IDC_SELECT_ALL, [this] { List()->selectAll(); });
    // A double click on an entry confirms.
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
}

void CChooseObjDlg::SetSource(const std::vector<int>* kinds)
{
    // Does not refill the list, so a filter set while the dialog is open shows only after the next
    // FillList.
    if (kinds)
        m_Kinds = *kinds;
    else
        m_Kinds.reset();
}

bool CChooseObjDlg::AcceptsKind(int kind) const
{
    if (!m_Kinds)
        return true;
    // One -1 anywhere lets everything through: with {3, -1}, kind 7 matches at the second entry.
    // An empty list matches nothing.
    return std::any_of(m_Kinds->begin(), m_Kinds->end(), [kind](int k) { return k == -1 || k == kind; });
}

QListWidget* CChooseObjDlg::List() const { return Control<QListWidget>(IDC_LIST); }

bool CChooseObjDlg::OnInitDialog()
{
    DialogBase::OnInitDialog();
    // Must come before FillList, which reads this box to decide whether hidden objects are listed.
    SetCheck(IDC_VISIBLE_ONLY, 1);
    FillList();
    setWindowTitle(orvena::ui::ToQString(m_Request.title));
    return true;
}

void CChooseObjDlg::FillList()
{
    QListWidget* list = List();
    // Rebuilding drops the user's selection; the first row is selected afresh below.
    list->clear();
    const bool visibleOnly = GetCheck(IDC_VISIBLE_ONLY) != 0;
    // The caller filtered by kind alone: locked objects are offered too.
    for (const orvena::platform::ObjectChoice& c : m_Request.candidates) {
        if ((!c.visible && visibleOnly) || !AcceptsKind(c.kind))
            continue;
        auto* item = new QListWidgetItem(orvena::ui::ToQString(c.displayName), list);
        item->setData(Qt::UserRole, c.id);
    }
    // With no rows, item(0) would be null.
    if (list->count() > 0) {
        list->setCurrentRow(0);
        list->item(0)->setSelected(true);
    }
}

std::vector<int> CChooseObjDlg::SelectedIds() const
{
    std::vector<int> ids;
    const QListWidget* list = List();
    for (int row = 0; row < list->count(); ++row)
        if (const QListWidgetItem* item = list->item(row); item->isSelected())
            ids.push_back(item->data(Qt::UserRole).toInt());
    return ids;
}

void CChooseObjDlg::OnOK()
{
    std::vector<int> ids = SelectedIds();
    if (ids.empty()) {
        // Nothing chosen: as Cancel.
        EndDialog(orvena::ui::IDCANCEL);
        return;
    }
    // Stored before the dialog ends, so the caller finds the ids when DoModal returns; the Cancel
    // path above leaves chosenIds untouched.
    chosenIds = std::move(ids);
    EndDialog(orvena::ui::IDOK);
}
