/*
 * Mirrors the state of a CPreRegPtsDlg in Qt widgets and passes each user action back to it; the
 * choices themselves are made in the logic object. A change in either drop-down list goes to the
 * logic first, and Show() then rebuilds the widgets from what the logic now holds. Because that
 * rebuild would itself look like user input, it runs with signals blocked and m_bShowing set. The
 * logic is held by reference and must outlive the panel.
 */
#include "dialogs/CPreRegPtsPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>

#include "registration/alignment/CPreRegPtsDlg.h"

namespace orvena::dialogs {

namespace {

using Dlg = CPreRegPtsDlg;
using orvena::ui::Ctl;

QString Tr(const char* text) { return QCoreApplication::translate("CPreRegPtsDlg", text); }

void FillCombo(QComboBox* combo, const std::vector<Dlg::Entry>& entries, int current)
{
    // Blocks the combo's signals until the function returns: clear(), the first addItem() and
    // setCurrentIndex() can each change the index, which would otherwise re-enter the handler that
    // led to this refill.
    const QSignalBlocker quiet(combo);
    combo->clear();
    for (const Dlg::Entry& e : entries)
        combo->addItem(orvena::ui::ToQString(e.text), e.id);
    combo->setCurrentIndex(current);
}

}   // namespace

CPreRegPtsPanel::CPreRegPtsPanel(CPreRegPtsDlg& logic, QWidget* parent) : DialogBase(Dlg::IDD, parent), m_logic(logic)
{
    setWindowTitle(Tr(Dlg::Caption));
    AddControls({{0, Ctl::Static, QT_TRANSLATE_NOOP("CPreRegPtsDlg", "Source-pointcloud:")},
                 {Dlg::IDC_SOURCE, Ctl::Combo},
                 {0, Ctl::Static, QT_TRANSLATE_NOOP("CPreRegPtsDlg", "Destination-pointcloud:")},
                 {Dlg::IDC_DESTINATION, Ctl::Combo},
                 {0, Ctl::Static, QT_TRANSLATE_NOOP("CPreRegPtsDlg", "Cloud(s) to transform:")},
                 {Dlg::IDC_TRANSFORM, Ctl::List},
                 {Dlg::IDC_DELETE_PARTIAL, Ctl::Check, QT_TRANSLATE_NOOP("CPreRegPtsDlg", "Delete partial clouds")}});
    Control<QListWidget>(Dlg::IDC_TRANSFORM)->setSelectionMode(QAbstractItemView::ExtendedSelection);
    AddOkCancel();
    // Binds straight to the logic's member, so the check box needs no handler of its own;
    // UpdateData(true) in OnOK() brings its state across.
    BindCheck(Dlg::IDC_DELETE_PARTIAL, m_logic.m_nDeletePartialClouds);
    OnCommand(Dlg::IDC_SOURCE, [this] {
        m_logic.OnSourceChanged(Control<QComboBox>(Dlg::IDC_SOURCE)->currentIndex());
        Show();
    });
    OnCommand(Dlg::IDC_DESTINATION, [this] {
        m_logic.OnDestinationChanged(Control<QComboBox>(Dlg::IDC_DESTINATION)->currentIndex());
        Show();
    });
    OnCommand(Dlg::IDC_TRANSFORM, [this] {
        // Selection changes made by Show() are not the user's; taking them over would overwrite
        // the logic's flags from a half-filled list.
        if (m_bShowing)
            return;
        auto* list = Control<QListWidget>(Dlg::IDC_TRANSFORM);
        // Starts from all false at the logic's own list size, then copies row by row. With three
        // clouds and rows 0 and 2 selected the result is true, false, true.
        m_logic.m_vTransformSelected.assign(m_logic.m_vTransformList.size(), false);
        for (int i = 0; i < list->count() && static_cast<size_t>(i) < m_logic.m_vTransformSelected.size(); ++i)
            m_logic.m_vTransformSelected[static_cast<size_t>(i)] = list->item(i)->isSelected();
        m_logic.OnTransformListChanged();
    });
}

bool CPreRegPtsPanel::OnInitDialog()
{
    DialogBase::OnInitDialog();
    // The logic has to prepare its lists before Show() copies them into the widgets.
    m_logic.OnInitDialog();
    Show();
    MoveToViewTopRight();
    return true;
}

void CPreRegPtsPanel::Show()
{
    m_bShowing = true;
    FillCombo(Control<QComboBox>(Dlg::IDC_SOURCE), m_logic.m_vSourceList, m_logic.m_nSourceCurrent);
    FillCombo(Control<QComboBox>(Dlg::IDC_DESTINATION), m_logic.m_vDestinationList, m_logic.m_nDestinationCurrent);
    auto* list = Control<QListWidget>(Dlg::IDC_TRANSFORM);
    {
        const QSignalBlocker quiet(list);
        list->clear();
        for (size_t i = 0; i < m_logic.m_vTransformList.size(); ++i) {
            // Passing the list as parent inserts the item at once, which setSelected() below
            // needs: an item outside a list cannot be selected.
            auto* item = new QListWidgetItem(orvena::ui::ToQString(m_logic.m_vTransformList[i].text), list);
            item->setData(Qt::UserRole, m_logic.m_vTransformList[i].id);
            item->setSelected(i < m_logic.m_vTransformSelected.size() && m_logic.m_vTransformSelected[i]);
        }
    }
    m_bShowing = false;
    EnableControl(orvena::ui::IDOK, m_logic.m_bOkEnabled);
}

void CPreRegPtsPanel::OnOK()
{
    // The check box must reach the logic before its OnOK() runs; a failed exchange leaves the
    // dialog open.
    if (!UpdateData(true))
        return;
    m_logic.OnOK();
    // The logic reports acceptance through m_nEndResult. Any other value keeps the window open and
    // redraws it, since OnOK() may have changed the lists.
    if (m_logic.m_nEndResult == orvena::ui::IDOK)
        EndDialog(orvena::ui::IDOK);
    else
        Show();
}

void CPreRegPtsPanel::OnCancel()
{
    m_logic.OnCancel();
    EndDialog(orvena::ui::IDCANCEL);
}

int CPreRegPtsPanel::Run(CPreRegPtsDlg& logic)
{
    CPreRegPtsPanel panel(logic, MainWindow());
    return panel.DoModal();
}

void RegisterPreRegPtsPanel()
{
    CPreRegPtsDlg::SetRunner([](CPreRegPtsDlg& logic) { return CPreRegPtsPanel::Run(logic); });
}

}   // namespace orvena::dialogs
