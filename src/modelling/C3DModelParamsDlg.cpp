/*
 * Takes the settings of a modelling run and hands them to the modelling tool once the window is
 * gone. OpenForMesh fills the dialog and creates its window; OnInitDialog then shows the values
 * and fills the candidate list. List rows and clicks in the view feed one selection, which
 * OnListSelChange passes on to the view set as highlighting. OnOK turns the texts and selected
 * rows into members and sets m_bOK, and PostNcDestroy reads that flag to decide whether the tool
 * opens.
 */
#include "modelling/C3DModelParamsDlg.h"

#include <cmath>

#include "core/CORVAApp.h"
#include "core/NumericLocale.h"
#include "document/ObjectKindFilter.h"
#include "modelling/ModellingDialogOpeners.h"
#include "objects/CORVAObject.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/Services.h"

using orvena::document::tools::FillCandidateList;
using orvena::document::tools::FillKindFilterCombo;
using orvena::document::tools::SelectedItemIds;
using orvena::document::tools::TakeKindFilter;
using orvena::document::tools::TogglePickedItem;

namespace {

constexpr int kMeshKind = 2;

}   // namespace

C3DModelParamsDlg::C3DModelParamsDlg() : CInteractionDlg(IDD) { pickMode = PickModeObjects; }

C3DModelParamsDlg::~C3DModelParamsDlg() = default;

// The setters run before Create because OnInitDialog reads mode, maxima and candidates. With a
// mean edge of 0.25 both maxima start at 25. The mesh itself is left out of the candidates, so it
// cannot become its own boundary.
C3DModelParamsDlg* C3DModelParamsDlg::OpenForMesh(int mode, CObjTriMesh& mesh)
{
    auto* dialog = new C3DModelParamsDlg;
    dialog->SetMode(mode);
    dialog->SetMeshToModel(&mesh);
    const float maximum = 100.0f * mesh.GetAverageEdgeLength();
    dialog->SetMaxRadius(maximum);
    dialog->SetMaxMaterial(maximum);
    std::vector<CORVAObject*> candidates;
    if (dialog->m_pDoc)
        for (CORVAObject* p = dialog->m_pDoc->m_Objects.GetFirst(); p; p = p->GetNext())
            if (p->GetKind() == kMeshKind && p != &mesh)
                candidates.push_back(p);
    dialog->SetCandidates(candidates);
    dialog->Create(IDD);
    dialog->ShowWindow();
    return dialog;
}

bool C3DModelParamsDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    CToolWindow* w = GetWindow();
    if (!w)
        return true;
    // Both heights must be read before ShowLess, which already resizes the window. The collapsed
    // height is the top of the boundary group, so everything from there down is cut off.
    m_nFullHeight = w->GetWindowHeight();
    m_nCollapsedHeight = w->GetControlTop(IDC_BOUNDARY_GROUP);
    ShowLess();
    // Without candidates the dialog stays collapsed with an empty list, and OK yields no
    // boundaries. Otherwise the combo comes first, since filling the list reads the filter and the
    // check box it sets.
    if (!m_Candidates.empty()) {
        w->EnableControl(IDC_MORE, true);
        FillFilterCombo();
        FillObjectList();
    } else {
        w->EnableControl(IDC_MORE, false);
    }
    w->SetCaption(m_nMode == 1 ? "2D Modeling" : "3D Modeling");
    // OnOK parses this text back, so even an untouched maximum is rounded to five decimals:
    // 12.345678 returns as 12.34568, and 0.000004 becomes 0 and is refused.
    w->SetItemText(IDC_MAX_RADIUS, NumericLocale::Format("%.5f", static_cast<double>(m_fMaxRadius)));
    w->SetItemText(IDC_MAX_MATERIAL, NumericLocale::Format("%.5f", static_cast<double>(m_fMaxMaterial)));
    return true;
}

void C3DModelParamsDlg::OnCommand(int id, int notifyCode)
{
    switch (id) {
    case IDC_MORE:
        if (notifyCode == NotifyClicked)
            OnMoreLess();
        break;
    case IDC_IGNORE_HIDDEN:
        if (notifyCode == NotifyClicked)
            OnIgnoreHidden();
        break;
    case IDC_SHOW:
        if (notifyCode == NotifySelChange)
            OnFilterChange();
        break;
    case IDC_OBJECTS:
        if (notifyCode == NotifySelChange)
            OnListSelChange();
        break;
    default:
        break;
    }
}

void C3DModelParamsDlg::OnMoreLess()
{
    if (m_nExpanded == 1)
        ShowLess();
    else
        ShowMore();
}

void C3DModelParamsDlg::ShowLess()
{
    m_nExpanded = 0;
    if (CToolWindow* w = GetWindow()) {
        w->SetItemText(IDC_MORE, "More >>");
        w->SetWindowHeight(m_nCollapsedHeight);
        // Disabling the list also makes OnPickObject ignore clicks in the view while the dialog is
        // collapsed.
        for (int id : {IDC_BOUNDARY_GROUP, IDC_FILTER_GROUP, IDC_SHOW_LABEL, IDC_IGNORE_HIDDEN, IDC_SHOW, IDC_OBJECTS})
            w->EnableControl(id, false);
    }
    // Only the view's highlighting is cleared. The rows are not deselected here, so OnOK still
    // collects selected ones.
    if (m_pDoc && m_pDoc->GetViewSet())
        m_pDoc->GetViewSet()->ClearSelectedObjects();
}

void C3DModelParamsDlg::ShowMore()
{
    m_nExpanded = 1;
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    w->SetItemText(IDC_MORE, "<< Less");
    for (int id : {IDC_BOUNDARY_GROUP, IDC_FILTER_GROUP, IDC_SHOW_LABEL, IDC_IGNORE_HIDDEN, IDC_SHOW, IDC_OBJECTS})
        w->EnableControl(id, true);
    // Brings back the highlighting that ShowLess cleared, from the rows still selected.
    OnListSelChange();
    w->SetWindowHeight(m_nFullHeight);
}

void C3DModelParamsDlg::FillFilterCombo()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    w->SetCheck(IDC_IGNORE_HIDDEN, 1);
    m_nFilter = FillKindFilterCombo(*w, IDC_SHOW, m_pApp, m_Candidates);
}

void C3DModelParamsDlg::FillObjectList()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    FillCandidateList(*w, IDC_OBJECTS, m_Candidates, m_nFilter, w->GetCheck(IDC_IGNORE_HIDDEN) == 1, objects);
    // Refilling can change which rows are selected, so the view is brought into line.
    OnListSelChange();
}

void C3DModelParamsDlg::OnIgnoreHidden() { FillObjectList(); }

void C3DModelParamsDlg::OnFilterChange()
{
    if (TakeKindFilter(GetWindow(), IDC_SHOW, m_nFilter))
        FillObjectList();
}

void C3DModelParamsDlg::OnListSelChange()
{
    const CToolWindow* w = GetWindow();
    if (!w)
        return;
    const std::vector<uint32_t> ids = SelectedItemIds(*w, IDC_OBJECTS);
    // The setting governs highlighting only; with another value the selected rows still count as
    // boundaries in OnOK.
    if (m_pApp && m_pApp->m_Settings.m_nSelectFrame == 1 && m_pDoc && m_pDoc->GetViewSet())
        m_pDoc->GetViewSet()->SetSelectedObjects(ids);
}

void C3DModelParamsDlg::OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                                       int flags)
{
    (void)pointIndex;
    (void)elementIndex;
    (void)hitPoint;
    OnPickObject(object, flags);
}

void C3DModelParamsDlg::OnPickObject(CORVAObject* object, int keyFlags)
{
    CToolWindow* w = GetWindow();
    if (!object || !w || !w->IsControlEnabled(IDC_OBJECTS))
        return;
    if (TogglePickedItem(*w, IDC_OBJECTS, static_cast<uint32_t>(object->GetId()), (keyFlags & kCtrlFlag) != 0))
        OnListSelChange();
}

// The caller passes the current maximum in value, and the range check runs whether or not the text
// was parsed. An unreadable text over a preset of 0 is therefore still refused.
bool C3DModelParamsDlg::ReadMaximum(int id, float& value)
{
    const CToolWindow* w = GetWindow();
    float read = value;
    if (w && NumericLocale::ParseFloat(w->GetItemText(id), read))
        value = read;
    if (std::isfinite(value) && value > 0.0f && value <= MaxValue)
        return true;
    orvena::platform::Ui().Message(NumericLocale::Format(orvena::platform::RangeMessageFormat,
                                                         static_cast<double>(MessageMinimum),
                                                         static_cast<double>(MaxValue)),
                                   orvena::platform::MsgButtons::Ok);
    return false;
}

void C3DModelParamsDlg::OnOK()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    // Both maxima first: a refused one changes nothing and the dialog stays.
    float radius = m_fMaxRadius, material = m_fMaxMaterial;
    // The locals keep the members unchanged if the second maximum is refused after the first was
    // read. The short circuit also limits a refusal to one message.
    if (!ReadMaximum(IDC_MAX_RADIUS, radius) || !ReadMaximum(IDC_MAX_MATERIAL, material))
        return;
    // Rows hold ids, not pointers, so each object is looked up again and an id the document no
    // longer finds is skipped.
    m_Boundaries.clear();
    if (m_pDoc)
        for (int i = 0; i < w->GetItemCount(IDC_OBJECTS); ++i)
            if (w->IsItemSelected(IDC_OBJECTS, i))
                if (CORVAObject* object = m_pDoc->m_Objects.FindById(w->GetItemData(IDC_OBJECTS, i)))
                    if (object->GetKind() == kMeshKind)
                        if (auto* mesh = dynamic_cast<CObjTriMesh*>(object))
                            m_Boundaries.push_back(mesh);
    m_fMaxRadius = radius;
    m_fMaxMaterial = material;
    // Must be set before DestroyWindow, because PostNcDestroy tests it.
    m_bOK = true;
    DestroyWindow();
}

void C3DModelParamsDlg::OnCancel() { DestroyWindow(); }

void C3DModelParamsDlg::PostNcDestroy()
{
    if (m_pDoc && m_pDoc->GetViewSet())
        m_pDoc->GetViewSet()->ClearSelectedObjects();
    // This dialog's interaction ends before the tool opens, so the two do not overlap.
    EndInteraction();
    if (m_bOK && m_pDoc && m_pMeshToModel)
        orvena::modelling::OpenModellingDialog(m_nMode, *m_pDoc, *m_pMeshToModel, m_fMaxRadius, m_fMaxMaterial,
                                               m_Boundaries);
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
    // Stays last: the dialog deletes itself when it ends, and the steps above still use its
    // members, m_Boundaries among them.
    CInteractionDlg::PostNcDestroy();
}
