/*
 * Collects the offset, reinforcement, resolution, connection type and optional boundary meshes for
 * one source mesh, and starts the offset once the window is gone. OpenOffsetDialog presets the
 * values and gathers the candidate meshes, which OnInitDialog shows with the boundary part
 * collapsed. Changes to the list, the filter or the picked objects lead to OnObjectSelected, which
 * mirrors the selection in the view. OnOK only copies the controls into members; PostNcDestroy
 * reads those members and runs the command.
 */
#include "volume/booleans/COffsetDlg.h"

#include <algorithm>
#include <cstdint>

#include "core/CORVAApp.h"
#include "core/NumericLocale.h"
#include "document/ObjectKindFilter.h"
#include "objects/CORVAObject.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/Services.h"
#include "volume/booleans/CORVAOffset.h"
#include "volume/booleans/CORVAOffsetParallel.h"

using orvena::document::tools::FillCandidateList;
using orvena::document::tools::FillKindFilterCombo;
using orvena::document::tools::SelectedItemIds;
using orvena::document::tools::TakeKindFilter;
using orvena::document::tools::TogglePickedItem;

namespace {

// The boundary part, disabled while the window is collapsed.
constexpr int BoundaryControls[] = {COffsetDlg::IDC_BOUNDARY_GROUP, COffsetDlg::IDC_FILTER_GROUP,
                                    COffsetDlg::IDC_SHOW_LABEL,     COffsetDlg::IDC_IGNORE_HIDDEN,
                                    COffsetDlg::IDC_SHOW,           COffsetDlg::IDC_OBJECTS};

// The connection type of each radio button, in type order.
constexpr int TypeButtons[] = {COffsetDlg::IDC_TYPE_NONE, COffsetDlg::IDC_TYPE_STRAIGHT, COffsetDlg::IDC_TYPE_CROWN,
                               COffsetDlg::IDC_TYPE_INLAY};

}   // namespace

COffsetDlg::COffsetDlg() : CInteractionDlg(IDD) { pickMode = PickModeObjects; }

COffsetDlg::~COffsetDlg() = default;

bool COffsetDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    CToolWindow* w = GetWindow();
    if (!w)
        return true;
    w->SetCaption("Offset Mesh");
    // Both heights are measured before Collapse, which resizes the window to the second one. The
    // collapsed window ends where the boundary group begins, so everything from there down is cut
    // off.
    m_nFullHeight = w->GetWindowHeight();
    m_nCollapsedHeight = w->GetControlTop(IDC_BOUNDARY_GROUP);
    Collapse();
    if (!m_Candidates.empty()) {
        w->EnableControl(IDC_MORE, true);
        // The filter list goes first: it checks the ignore-hidden box and sets m_nFilter, and
        // FillObjectList reads both.
        FillFilterList();
        FillObjectList();
    } else {
        w->EnableControl(IDC_MORE, false);
    }
    w->SetItemText(IDC_OFFSET, NumericLocale::Format("%.5f", static_cast<double>(m_fOffset)));
    // The suggested reinforcement is one and a half times the offset, so 0.35 shows as 0.52500. It
    // is computed once here and does not follow later edits of the offset.
    w->SetItemText(IDC_REINFORCEMENT, NumericLocale::Format("%.5f", 1.5 * static_cast<double>(m_fOffset)));
    w->SetItemText(IDC_RESOLUTION, NumericLocale::Format("%.5f", static_cast<double>(m_fResolution)));
    w->SetCheck(IDC_KEEP_OLD_DATA, 0);
    for (int id : TypeButtons)
        w->SetCheck(id, id == IDC_TYPE_STRAIGHT ? 1 : 0);
    return true;
}

void COffsetDlg::OnCommand(int id, int notifyCode)
{
    switch (id) {
    case IDC_MORE:
        if (notifyCode == NotifyClicked)
            OnMore();
        break;
    case IDC_IGNORE_HIDDEN:
        if (notifyCode == NotifyClicked)
            FillObjectList();
        break;
    case IDC_SHOW:
        if (notifyCode == NotifySelChange)
            OnFilterChanged();
        break;
    case IDC_OBJECTS:
        if (notifyCode == NotifySelChange)
            OnObjectSelected();
        break;
    default:
        break;
    }
}

void COffsetDlg::OnMore()
{
    if (m_bExpanded)
        Collapse();
    else
        Expand();
}

void COffsetDlg::Collapse()
{
    CToolWindow* w = GetWindow();
    m_bExpanded = false;
    if (!w)
        return;
    w->SetItemText(IDC_MORE, "More >>");
    w->SetWindowHeight(m_nCollapsedHeight);
    for (int id : BoundaryControls)
        w->EnableControl(id, false);
    // Removes the highlight of the boundary objects from the view; the list's own selection is not
    // changed here.
    if (m_pDoc && m_pDoc->GetViewSet())
        m_pDoc->GetViewSet()->ClearSelectedObjects();
}

void COffsetDlg::Expand()
{
    CToolWindow* w = GetWindow();
    m_bExpanded = true;
    if (!w)
        return;
    w->SetItemText(IDC_MORE, "<< Less");
    for (int id : BoundaryControls)
        w->EnableControl(id, true);
    // Has to follow the enabling loop, because OnObjectSelected returns at once while the list is
    // disabled. It puts back the highlight that Collapse cleared.
    OnObjectSelected();
    w->SetWindowHeight(m_nFullHeight);
}

void COffsetDlg::FillFilterList()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    w->SetCheck(IDC_IGNORE_HIDDEN, 1);
    m_nFilter = FillKindFilterCombo(*w, IDC_SHOW, m_pApp, m_Candidates);
}

void COffsetDlg::FillObjectList()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    FillCandidateList(*w, IDC_OBJECTS, m_Candidates, m_nFilter, w->GetCheck(IDC_IGNORE_HIDDEN) == 1, objects);
    // Refilling can change what is selected, so the view is brought in line. During OnInitDialog
    // this does nothing, as the list is still disabled.
    OnObjectSelected();
}

void COffsetDlg::OnFilterChanged()
{
    if (TakeKindFilter(GetWindow(), IDC_SHOW, m_nFilter))
        FillObjectList();
}

void COffsetDlg::OnObjectSelected()
{
    const CToolWindow* w = GetWindow();
    if (!w || !w->IsControlEnabled(IDC_OBJECTS))
        return;
    const std::vector<uint32_t> ids = SelectedItemIds(*w, IDC_OBJECTS);
    // The view follows the list only when the selection frame setting is 1; the choice of
    // boundaries in OnOK does not depend on it.
    if (m_pApp && m_pApp->m_Settings.m_nSelectFrame == 1 && m_pDoc && m_pDoc->GetViewSet())
        m_pDoc->GetViewSet()->SetSelectedObjects(ids);
}

void COffsetDlg::OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                                int flags)
{
    (void)pointIndex;
    (void)elementIndex;
    (void)hitPoint;
    CToolWindow* w = GetWindow();
    // An enabled list means the boundary part is open, so picks in the view are ignored while the
    // window is collapsed.
    if (!object || !w || !w->IsControlEnabled(IDC_OBJECTS))
        return;
    if (TogglePickedItem(*w, IDC_OBJECTS, object->GetId(), (flags & MouseKeyControl) != 0))
        OnObjectSelected();
}

void COffsetDlg::OnOK()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    float offset = 0.0f, reinforcement = 0.0f, resolution = 0.0f;
    // All three numbers are parsed into locals first. If one fails, the members keep their old
    // values and the window stays open for a correction.
    if (!NumericLocale::ParseFloat(w->GetItemText(IDC_OFFSET), offset) ||
        !NumericLocale::ParseFloat(w->GetItemText(IDC_REINFORCEMENT), reinforcement) ||
        !NumericLocale::ParseFloat(w->GetItemText(IDC_RESOLUTION), resolution)) {
        orvena::platform::Ui().Message(orvena::platform::NotNumericMessage, orvena::platform::MsgButtons::Ok);
        return;
    }
    // Rebuilt from the list's selection, whether or not the boundary part is open. With nothing
    // selected it stays empty, and the command then uses a constant offset.
    m_Boundaries.clear();
    for (int i = 0; i < w->GetItemCount(IDC_OBJECTS); ++i) {
        if (!w->IsItemSelected(IDC_OBJECTS, i))
            continue;
        const int id = w->GetItemData(IDC_OBJECTS, i);
        // List items carry only an id, so the object is looked up among the candidates. The kind
        // test must come before the static_cast, which does no check of its own.
        for (CORVAObject* candidate : m_Candidates)
            if (candidate && candidate->GetId() == id && candidate->GetKind() == kindTriMesh)
                m_Boundaries.push_back(static_cast<CObjTriMesh*>(candidate));
    }
    m_fOffset = offset;
    m_fReinforcement = reinforcement;
    m_fResolution = resolution;
    m_nKeepOldData = w->GetCheck(IDC_KEEP_OLD_DATA) == 1 ? 1 : 0;
    // The position in TypeButtons is the type number passed to the command, so a checked
    // IDC_TYPE_CROWN gives 2. Reordering the array would change the meaning of the buttons.
    for (int type = 0; type < 4; ++type)
        if (w->GetCheck(TypeButtons[type]) == 1)
            m_nType = type;
    // Must be set before DestroyWindow, since PostNcDestroy uses it to tell OK from Cancel.
    m_bAccepted = true;
    DestroyWindow();
}

void COffsetDlg::OnCancel() { DestroyWindow(); }

void COffsetDlg::PostNcDestroy()
{
    if (m_pDoc && m_pDoc->GetViewSet())
        m_pDoc->GetViewSet()->ClearSelectedObjects();
    // The interaction and the highlight are ended before the offset runs, so the command starts
    // with the tool already out of the way. The base class call stays last, after the final use of
    // the members.
    EndInteraction();
    if (m_bAccepted && m_pMesh) {
        CORVAOffsetParallel offset;
        offset.OffsetObject(m_pMesh, m_fOffset, m_fResolution, m_fReinforcement, m_nType, m_nKeepOldData, m_Boundaries);
    }
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
    CInteractionDlg::PostNcDestroy();
}

// ---- the operation that opens the tool -------------------------------------------------

COffsetDlg* CORVAOffset::OpenOffsetDialog(CObjTriMesh* source)
{
    if (!source)
        return nullptr;
    auto* tool = new COffsetDlg;
    // The setters come before Create because OnInitDialog fills the controls from these values.
    // Without a document the candidate list is empty, which leaves the More button disabled.
    tool->SetMesh(source);
    tool->SetOffsetValue(0.35f);
    tool->SetResolution(source->GetAverageEdgeLength());
    tool->SetKeepOldData(1);
    std::vector<CORVAObject*> candidates;
    if (m_pDoc)
        for (CORVAObject* o = m_pDoc->GetObjects().GetFirst(); o; o = o->GetNext())
            if (o != source && o->GetKind() == kindTriMesh)
                candidates.push_back(o);
    tool->SetObjects(std::move(candidates));
    tool->Create(COffsetDlg::IDD);
    tool->ShowWindow();
    return tool;
}
