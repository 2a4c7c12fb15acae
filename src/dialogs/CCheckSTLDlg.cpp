/*
 * Builds a dialog that gathers mesh check settings, hands them to RunMeshChecks and lists the
 * lines that come back. The constructor creates the controls and wires their commands;
 * OnInitDialog then stores the document and sets the defaults, which has to happen before
 * OnActivate can find any clouds. OnActivate refills the cloud list, and OnOK turns the id of the
 * chosen entry back into an object at the moment of the run. Control ids are consecutive, and both
 * the loops and the radio button arithmetic depend on that.
 */
#include "dialogs/CCheckSTLDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QListWidget>
#include <QRadioButton>

#include <string>

#include "core/CORVAAfxObject.h"
#include "core/NumericLocale.h"
#include "document/MeshCheckRun.h"
#include "objects/CObjTriangCloud.h"
#include "objects/document/CORVADoc.h"

namespace orvena::dialogs {

namespace {

using orvena::ui::Ctl;

// The edit field a check box owns besides its radio button (0: none).
int OwnedEdit(int checkId)
{
    if (checkId == CCheckSTLDlg::IDC_DEGENERATED)
        return CCheckSTLDlg::IDC_QUALITY;
    if (checkId == CCheckSTLDlg::IDC_OVERLAPS)
        return CCheckSTLDlg::IDC_ANGLE;
    return 0;
}

}   // namespace

CCheckSTLDlg::CCheckSTLDlg(QWidget* parent) : DialogBase(IDD, parent)
{
    setWindowTitle(QStringLiteral("Check Mesh"));
    AddControl({0, Ctl::Static, "Select Cloud:", 0, 0});
    AddControl({IDC_CLOUD, Ctl::Combo, "", 0, 1});
    AddControl({0, Ctl::Static, "Check for:", 1, 0});
    AddControl({0, Ctl::Static, "Show:", 1, 1});
    const char* checks[] = {"Orientation of normals", "Open edges",
                            "Overlapping triangles",  "Redundant triangles",
                            "Degenerated triangles",  "Count separate objects"};
    // Check boxes and radio buttons take their ids by counting up: i = 4 gives check 1113 and
    // radio 1119, both in row 6. The sixth check has no radio button, and "nothing" takes its
    // place in row 7.
    for (int i = 0; i < 6; ++i) {
        AddControl({IDC_NORMALS + i, Ctl::Check, checks[i], 2 + i, 0});
        if (i < 5)
            AddControl({IDC_SHOW_FIRST + i, Ctl::Radio, "", 2 + i, 1});
    }
    AddControl({IDC_SHOW_NOTHING, Ctl::Radio, "nothing", 7, 1});
    AddControl({0, Ctl::Static, "Degenerated triangle qual", 8, 0});
    AddControl({IDC_QUALITY, Ctl::Edit, "", 8, 1});
    AddControl({0, Ctl::Static, "Threshold angle:", 9, 0});
    AddControl({IDC_ANGLE, Ctl::Edit, "", 9, 1});
    AddControl({IDC_RUN, Ctl::DefButton, "Run Check", 10, 0});
    AddControl({0, Ctl::Static, "Result:", 11, 0});
    auto* list = static_cast<QListWidget*>(AddControl({IDC_RESULT, Ctl::List, "", 12, 0, 1, 2}));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    AddControl({IDC_COPY, Ctl::Button, "Copy", 13, 1});

    // The loop stops before IDC_SEPARATE, since OnCheckChanged would work out radio id 1120 for
    // it, which no control has.
    for (int id = IDC_NORMALS; id <= IDC_DEGENERATED; ++id)
        OnCommand(id, [this, id] { OnCheckChanged(id); });
    OnCommand(IDC_COPY, [this] { OnCopy(); });
    OnCommand(IDC_RESULT, [this] { OnResultSelChange(); });
}

bool CCheckSTLDlg::OnInitDialog()
{
    DialogBase::OnInitDialog();
    const CORVAAfxObject* record = GetAfxObject();
    m_pDoc = record->m_pDoc;
    if (QWidget* view = ActiveView())
        DockTo(view);
    EnableControl(IDC_COPY, false);
    for (int id = IDC_NORMALS; id <= IDC_SEPARATE; ++id)
        SetCheck(id, 1);
    SetItemText(IDC_QUALITY, "0.003");
    SetItemText(IDC_ANGLE, "0.001");
    EnableControl(IDC_QUALITY, true);
    EnableControl(IDC_ANGLE, true);
    SetCheck(IDC_SHOW_NOTHING, 1);
    OnActivate();
    return true;
}

void CCheckSTLDlg::changeEvent(QEvent* event)
{
    DialogBase::changeEvent(event);
    // Qt sends ActivationChange when a window loses activation too, so isActiveWindow() limits the
    // refill to gaining it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        OnActivate();
}

void CCheckSTLDlg::OnActivate()
{
    auto* combo = Control<QComboBox>(IDC_CLOUD);
    if (!combo)
        return;
    // Blocks the combo box's signals until the function returns, so neither the refill nor
    // setCurrentIndex below reports a selection change.
    const QSignalBlocker block(combo);
    combo->clear();
    // Each entry carries the object's id, not a pointer, so an entry whose object has since gone
    // can be detected by lookup. Without a document the list stays empty and Run is disabled.
    if (m_pDoc)
        for (CORVAObject* o = m_pDoc->GetObjects().GetFirst(); o; o = o->GetNext())
            if (o->GetKind() == kindTriangCloud)
                combo->addItem(orvena::ui::ToQString(o->GetDisplayName()), o->GetId());
    if (combo->count() == 0) {
        EnableControl(IDC_RUN, false);
        return;
    }
    combo->setCurrentIndex(0);
    EnableControl(IDC_RUN, true);
}

void CCheckSTLDlg::OnCheckChanged(int checkId)
{
    const bool on = GetCheck(checkId) != 0;
    // Check 1111 gives 1111 + (1115 - 1109) = 1117, the radio button in the same row.
    const int radio = checkId + (IDC_SHOW_FIRST - IDC_NORMALS);
    EnableControl(radio, on);
    if (const int edit = OwnedEdit(checkId))
        EnableControl(edit, on);
    // A radio button about to be left disabled must not stay selected, so the selection moves to
    // "nothing".
    if (!on && GetCheck(radio) != 0) {
        SetCheck(radio, 0);
        SetCheck(IDC_SHOW_NOTHING, 1);
    }
}

void CCheckSTLDlg::OnOK()
{
    auto* combo = Control<QComboBox>(IDC_CLOUD);
    auto* list = Control<QListWidget>(IDC_RESULT);
    if (!combo || !list || combo->currentIndex() < 0 || !m_pDoc)
        return;
    // A field that holds no number runs nothing: the message, the focus on it.
    orvena::document::MeshCheckChoice choice;
    // A threshold is parsed only while its check is on, so text in a disabled field cannot stop a
    // run. Both fields are tested before the list is cleared, which keeps the earlier results when
    // the input is rejected.
    if (GetCheck(IDC_OVERLAPS) && !NumericLocale::ParseFloat(GetItemText(IDC_ANGLE), choice.overlapAngle)) {
        FailField(IDC_ANGLE, orvena::ui::NotNumericText());
        return;
    }
    if (GetCheck(IDC_DEGENERATED) && !NumericLocale::ParseFloat(GetItemText(IDC_QUALITY), choice.degeneratedQuality)) {
        FailField(IDC_QUALITY, orvena::ui::NotNumericText());
        return;
    }
    list->clear();
    EnableControl(IDC_COPY, false);
    auto* cloud = dynamic_cast<CObjTriangCloud*>(m_pDoc->GetObjects().FindById(combo->currentData().toInt()));
    if (!cloud)
        return;
    choice.normals = GetCheck(IDC_NORMALS) != 0;
    choice.openEdges = GetCheck(IDC_OPEN_EDGES) != 0;
    choice.overlaps = GetCheck(IDC_OVERLAPS) != 0;
    choice.redundant = GetCheck(IDC_REDUNDANT) != 0;
    choice.degenerated = GetCheck(IDC_DEGENERATED) != 0;
    choice.separateObjects = GetCheck(IDC_SEPARATE) != 0;
    // Offset 1 is radio 1116 beside the open edges check, offset 4 is radio 1119 beside the
    // degenerated one.
    choice.showOpenEdges = GetCheck(IDC_SHOW_FIRST + 1) != 0;
    choice.showDegenerated = GetCheck(IDC_SHOW_FIRST + 4) != 0;
    for (const std::string& line : orvena::document::RunMeshChecks(m_pDoc, *cloud, choice))
        list->addItem(orvena::ui::ToQString(line));
}

void CCheckSTLDlg::OnResultSelChange()
{
    if (auto* list = Control<QListWidget>(IDC_RESULT))
        EnableControl(IDC_COPY, list->count() > 0);
}

void CCheckSTLDlg::OnCopy()
{
    auto* list = Control<QListWidget>(IDC_RESULT);
    if (!list)
        return;
    QString text;
    bool any = false;
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->isSelected()) {
            text += list->item(row)->text() + QStringLiteral("\r\n");
            any = true;
        }
    // Copy can be enabled with no row selected; the clipboard then keeps its content.
    if (!any)
        return;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

void CCheckSTLDlg::OnCancel() { DestroyWindow(); }

// deleteLater() defers deletion to the event loop, so dialog code still on the call stack can
// finish first.
void CCheckSTLDlg::PostNcDestroy() { deleteLater(); }

}   // namespace orvena::dialogs
