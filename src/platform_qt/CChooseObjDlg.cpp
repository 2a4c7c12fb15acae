#include "platform_qt/CObjectSelectionDlg.h"

#include <QCheckBox>
#include <QListWidget>

#include <utility>

namespace {

using orvena::ui::Ctl;

int Variant(int templateId)
{
    return templateId == CObjectSelectionDlg::IDD_SINGLE || templateId == CObjectSelectionDlg::IDD_CHOOSER
               ? templateId
               : CObjectSelectionDlg::IDD_SEVERAL;
}

}  // namespace

CObjectSelectionDlg::CObjectSelectionDlg(const orvena::platform::ObjectSelectionRequest& request, QWidget* parent)
    : DialogBase(Variant(request.templateId), parent), m_Request(request), m_nVariant(Variant(request.templateId))
{
    const char* label = IsChooser() ? "Choose Object(s):" : IsSingle() ? "Select Object:" : "Select Object(s):";
    AddControl({0, Ctl::Static, label});
    auto* list = static_cast<QListWidget*>(AddControl({IDC_LIST, Ctl::List}));
    list->setSelectionMode(IsSingle() ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (!IsSingle())
        AddControl({IDC_SELECT_ALL, Ctl::Button, "Select All"});
    AddControl({IDC_VISIBLE_ONLY, Ctl::Check, IsChooser() ? "Show just visible Objects" : "Ignore Hidden Objects"});
    AddOkCancel();

    OnCommand(IDC_VISIBLE_ONLY, [this] { FillList(); });
    OnCommand(IDC_SELECT_ALL, [this] { SelectAll(); });
    // A double click on an entry confirms.
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
}

QListWidget* CObjectSelectionDlg::List() const { return Control<QListWidget>(IDC_LIST); }

bool CObjectSelectionDlg::OnInitDialog()
{
    DialogBase::OnInitDialog();
    // The several-object dialog of type 2 offers the hidden objects (Show
    // Objects), so there the switch is off and stays off.
    const bool ignoreHidden = IsSingle() || IsChooser() || m_Request.selectionType < 2;
    SetCheck(IDC_VISIBLE_ONLY, ignoreHidden ? 1 : 0);
    EnableControl(IDC_VISIBLE_ONLY, ignoreHidden);
    FillList();
    // The template's own caption is always replaced.
    setWindowTitle(orvena::ui::ToQString(m_Request.title));
    if (!IsChooser())
        if (QWidget* view = ActiveView())
            DockTo(view, Dock::TopRight);
    return true;
}

void CObjectSelectionDlg::FillList()
{
    QListWidget* list = List();
    list->clear();
    const bool visibleOnly = GetCheck(IDC_VISIBLE_ONLY) != 0;
    for (const orvena::platform::ObjectChoice& c : m_Request.candidates) {
        // Locked objects belong to a running tool; the chooser offers them,
        // its caller having filtered by kind alone.
        if (c.locked && !IsChooser())
            continue;
        if (!c.visible && visibleOnly)
            continue;
        auto* item = new QListWidgetItem(orvena::ui::ToQString(c.displayName), list);
        item->setData(Qt::UserRole, c.id);
    }
    if (list->count() == 1 || (IsChooser() && list->count() > 0)) {
        list->setCurrentRow(0);
        list->item(0)->setSelected(true);
    }
}

void CObjectSelectionDlg::SelectAll()
{
    if (!IsSingle())
        List()->selectAll();
}

std::vector<int> CObjectSelectionDlg::SelectedIds() const
{
    std::vector<int> ids;
    const QListWidget* list = List();
    for (int row = 0; row < list->count(); ++row)
        if (const QListWidgetItem* item = list->item(row); item->isSelected())
            ids.push_back(item->data(Qt::UserRole).toInt());
    return ids;
}

void CObjectSelectionDlg::OnOK()
{
    std::vector<int> ids = SelectedIds();
    if (ids.empty()) {
        // Nothing chosen: as Cancel.
        EndDialog(orvena::ui::IDCANCEL);
        return;
    }
    if (!IsSingle() && !IsChooser() && m_Request.selectionType == 1 && ids.size() > 1) {
        ShowMessage(JustOneMessage);
        List()->clearSelection();
        return;
    }
    chosenIds = std::move(ids);
    runCommand = true;
    EndDialog(orvena::ui::IDOK);
}

void CObjectSelectionDlg::PostNcDestroy()
{
    // The callback may open the next dialog (a second selection stage):
    // this one is hidden already and goes once the event loop is back.
    if (auto report = std::exchange(onClosed, nullptr))
        report(runCommand ? chosenIds : std::vector<int>{});
    if (ownsItself)
        deleteLater();
}
