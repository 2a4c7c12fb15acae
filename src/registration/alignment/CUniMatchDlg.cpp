/*
 * Gathers the settings for matching several objects in a window that can be collapsed, and runs
 * the matching after that window has closed. SetObjects must supply the objects before
 * OnInitDialog, which fills the filter and object lists from them. OnOK copies the control values
 * into members, sets m_bAccepted and destroys the window. PostNcDestroy then works from those
 * members alone and calls the matcher if the dialog was accepted. Cancel takes the same way out
 * with the flag unset, so only the clean-up runs.
 */
#include "registration/alignment/CUniMatchDlg.h"

#include <utility>

#include "core/CORVAApp.h"
#include "core/NumericLocale.h"
#include "document/ObjectKindFilter.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/DialogModel.h"
#include "platform/Services.h"
#include "registration/matching/CORVAMultiMatching.h"

using namespace orvena::document::tools;

namespace {

// The controls that the collapsed tool disables.
std::vector<int> AdvancedControls()
{
    std::vector<int> ids = {CUniMatchDlg::IDC_ADVANCED_GROUP,
                            CUniMatchDlg::IDC_SAMPLES,
                            CUniMatchDlg::IDC_HOPPE_RADIUS,
                            CUniMatchDlg::IDC_OVERLAP,
                            CUniMatchDlg::IDC_PRECISION,
                            CUniMatchDlg::IDC_FIX_ROTATIONS,
                            CUniMatchDlg::IDC_FIX_ROTATIONS_LABEL,
                            CUniMatchDlg::IDC_FIXED_GROUP,
                            CUniMatchDlg::IDC_OBJECTS,
                            CUniMatchDlg::IDC_IGNORE_HIDDEN,
                            CUniMatchDlg::IDC_SHOW,
                            CUniMatchDlg::IDC_SHOW_LABEL,
                            CUniMatchDlg::IDC_FILTER_GROUP};
    // The label ids are consecutive, with both ends included.
    for (int id = CUniMatchDlg::IDC_FIRST_LABEL; id <= CUniMatchDlg::IDC_LAST_LABEL; ++id)
        ids.push_back(id);
    return ids;
}

}   // namespace

CUniMatchDlg::CUniMatchDlg() : CInteractionDlg(IDD) { pickMode = PickModeObjects; }

CUniMatchDlg::~CUniMatchDlg() = default;

// Takes over the caller's vector and leaves it empty. The lists in the window are not refilled
// here.
void CUniMatchDlg::SetObjects(std::vector<CORVAObject*>&& objects)
{
    m_vObjects = std::move(objects);
    objects.clear();
    SetObjectList(m_vObjects);
}

bool CUniMatchDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    CToolWindow* w = GetWindow();
    // Both heights must be measured before ShowLess, which shrinks the window. The collapsed
    // height is the top edge of the advanced group, so everything from there down is cut off.
    m_nFullHeight = w->GetWindowHeight();
    m_nCollapsedHeight = w->GetControlTop(IDC_ADVANCED_GROUP);
    ShowLess();
    // The filter comes first, because FillObjectList reads both m_nFilter and the check box set
    // there.
    FillFilterList();
    // The first object becomes current, but the list is still disabled by ShowLess, so nothing is
    // highlighted yet.
    FillObjectList();
    w->SetItemText(IDC_HOPPE_RADIUS, "3.5");
    w->SetItemText(IDC_SAMPLES, "500");
    w->SetItemText(IDC_PRECISION, "1");
    w->SetItemText(IDC_OVERLAP, "10");
    w->SetCheck(IDC_FIX_ROTATIONS, 0);
    w->SetItemText(IDC_SEARCH_RADIUS, "10");
    return true;
}

void CUniMatchDlg::EnableAdvanced(bool enable)
{
    CToolWindow* w = GetWindow();
    for (int id : AdvancedControls())
        w->EnableControl(id, enable);
}

// Besides shrinking the window this disables the advanced controls. OnObjectSelected and
// OnObjectPicked test the object list for that, so a collapsed tool neither highlights nor reacts
// to picks.
void CUniMatchDlg::ShowLess()
{
    CToolWindow* w = GetWindow();
    m_bExpanded = false;
    w->SetItemText(IDC_MORE, "More >>");
    w->SetWindowHeight(m_nCollapsedHeight);
    EnableAdvanced(false);
    if (m_pDoc && m_pDoc->GetViewSet())
        m_pDoc->GetViewSet()->ClearSelectedObjects();
}

void CUniMatchDlg::ShowMore()
{
    CToolWindow* w = GetWindow();
    m_bExpanded = true;
    w->SetItemText(IDC_MORE, "<< Less");
    // Must come before OnObjectSelected, which returns at once while the object list is disabled.
    // The call then restores the highlight that ShowLess cleared.
    EnableAdvanced(true);
    OnObjectSelected();
    w->SetWindowHeight(m_nFullHeight);
}

void CUniMatchDlg::OnMore()
{
    if (m_bExpanded)
        ShowLess();
    else
        ShowMore();
}

void CUniMatchDlg::FillFilterList()
{
    CToolWindow* w = GetWindow();
    w->SetCheck(IDC_IGNORE_HIDDEN, 1);
    m_nFilter = FillKindFilterCombo(*w, IDC_SHOW, m_pApp, m_vObjects);
}

// Rebuilds the list from m_vObjects and makes its first entry current, so an earlier choice of
// fixed object is lost. Each entry carries the object id, since rows do not match positions in
// m_vObjects.
void CUniMatchDlg::FillObjectList()
{
    CToolWindow* w = GetWindow();
    w->ResetContent(IDC_OBJECTS);
    const bool ignoreHidden = w->GetCheck(IDC_IGNORE_HIDDEN) == 1;
    for (const CORVAObject* c : m_vObjects) {
        if (!c)
            continue;
        if (ignoreHidden && c->GetVisible() != 1)
            continue;
        // Filter 0 lets every kind through.
        if (m_nFilter != 0 && !KindInCategory(m_nFilter, c->GetKind()))
            continue;
        w->AddItem(IDC_OBJECTS, c->GetDisplayName(), static_cast<int>(c->GetId()));
    }
    if (w->GetItemCount(IDC_OBJECTS) > 0) {
        w->SetCurrentItem(IDC_OBJECTS, 0);
        OnObjectSelected();
    }
}

void CUniMatchDlg::OnIgnoreHidden() { FillObjectList(); }

void CUniMatchDlg::OnFilterChanged()
{
    CToolWindow* w = GetWindow();
    const int current = w->GetCurrentItem(IDC_SHOW);
    // With no entry chosen the filter falls back to 0, which shows all kinds.
    const int filter = current >= 0 ? w->GetItemData(IDC_SHOW, current) : 0;
    // An unchanged filter must not refill the list, as that would move the selection back to the
    // first entry.
    if (filter == m_nFilter)
        return;
    m_nFilter = filter;
    FillObjectList();
}

void CUniMatchDlg::OnObjectSelected()
{
    CToolWindow* w = GetWindow();
    if (!w->IsControlEnabled(IDC_OBJECTS))
        return;
    const int current = w->GetCurrentItem(IDC_OBJECTS);
    // Highlighting depends on the SelectFrame setting being 1; otherwise the selection in the
    // views is left alone.
    if (current < 0 || !m_pApp || m_pApp->m_Settings.m_nSelectFrame != 1 || !m_pDoc || !m_pDoc->GetViewSet())
        return;
    m_pDoc->GetViewSet()->SetSelectedObjects({static_cast<uint32_t>(w->GetItemData(IDC_OBJECTS, current))});
}

// A pick in a view selects the matching list entry. An object that the filter or the hidden check
// keeps out of the list is ignored.
void CUniMatchDlg::OnObjectPicked(CORVAObject* object, int, int, const float*, int)
{
    CToolWindow* w = GetWindow();
    if (!object || !w || !w->IsControlEnabled(IDC_OBJECTS))
        return;
    for (int i = 0; i < w->GetItemCount(IDC_OBJECTS); ++i)
        if (w->GetItemData(IDC_OBJECTS, i) == static_cast<int>(object->GetId())) {
            w->SetCurrentItem(IDC_OBJECTS, i);
            OnObjectSelected();
            return;
        }
}

// Each control reacts to a single notification code, and its other codes are dropped. Ids without
// a case go to the base class.
void CUniMatchDlg::OnCommand(int id, int notifyCode)
{
    switch (id) {
    case IDC_MORE:
        if (notifyCode == NotifyClicked)
            OnMore();
        break;
    case IDC_IGNORE_HIDDEN:
        if (notifyCode == NotifyClicked)
            OnIgnoreHidden();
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
        CInteractionDlg::OnCommand(id, notifyCode);
        break;
    }
}

// Parses all five fields into locals and stores them only if every one is a number, so a failed
// attempt leaves the members as they were.
bool CUniMatchDlg::ReadFields()
{
    const CToolWindow* w = GetWindow();
    float normal = 0.0f, search = 0.0f;
    int samples = 0, precision = 0, minPairs = 0;
    const bool read = NumericLocale::ParseFloat(w->GetItemText(IDC_HOPPE_RADIUS), normal) &&
                      NumericLocale::ParseFloat(w->GetItemText(IDC_SEARCH_RADIUS), search) &&
                      NumericLocale::ParseInt(w->GetItemText(IDC_SAMPLES), samples) &&
                      NumericLocale::ParseInt(w->GetItemText(IDC_PRECISION), precision) &&
                      NumericLocale::ParseInt(w->GetItemText(IDC_OVERLAP), minPairs);
    if (!read) {
        orvena::platform::Ui().Message(orvena::platform::NotNumericMessage, orvena::platform::MsgButtons::Ok);
        return false;
    }
    m_fNormalFactor = normal;
    m_fSearchFactor = search;
    m_nSampleCount = samples;
    m_nPrecision = precision;
    // The overlap field supplies the minimum pair count that is passed to the matcher.
    m_nMinPairs = minPairs;
    return true;
}

void CUniMatchDlg::OnOK()
{
    CToolWindow* w = GetWindow();
    if (!w || !ReadFields())
        return;
    // The fallback if no entry is chosen or its id is not found: the first object stays fixed.
    m_nFixedIndex = 0;
    const int current = w->GetCurrentItem(IDC_OBJECTS);
    if (current >= 0) {
        const int id = w->GetItemData(IDC_OBJECTS, current);
        // The row has to be translated through the id. With objects null, hidden A, B and C and
        // hidden ones ignored, B is row 0 of the list but index 2 here.
        for (size_t i = 0; i < m_vObjects.size(); ++i)
            if (m_vObjects[i] && static_cast<int>(m_vObjects[i]->GetId()) == id) {
                m_nFixedIndex = static_cast<int32_t>(i);
                break;
            }
    }
    // Read before DestroyWindow, since the controls are gone once PostNcDestroy runs.
    m_bFixRotations = w->GetCheck(IDC_FIX_ROTATIONS) == 1;
    // Must be set before the window goes, because PostNcDestroy decides by it whether to match.
    m_bAccepted = true;
    DestroyWindow();
}

void CUniMatchDlg::OnCancel() { DestroyWindow(); }

void CUniMatchDlg::PostNcDestroy()
{
    CORVAMultiMatching matcher;
    if (m_pDoc && m_pDoc->GetViewSet())
        m_pDoc->GetViewSet()->ClearSelectedObjects();
    DetachIfAttached();
    matcher.m_bSingleProjections = m_nSingleProjections == 1;
    if (m_bAccepted) {
        // The lock bits of the run sit in the auxiliary integers; every object
        // and its copy get their own value back afterwards.
        std::vector<int32_t> saved(m_vObjects.size(), 0);
        for (size_t i = 0; i < m_vObjects.size(); ++i)
            if (m_vObjects[i]) {
                saved[i] = m_vObjects[i]->m_nScanGridSize;
                // Without fixed rotations the field is set to 0, not left as it is, so that the
                // object's own value is not taken for lock bits.
                m_vObjects[i]->m_nScanGridSize = m_bFixRotations ? kRotationLocks : 0;
            }
        // Both calls take the same arguments; m_bScans merely selects the method. The matcher gets
        // m_vObjects unfiltered, which is why m_nFixedIndex counts null and hidden objects too.
        m_nResult = m_bScans ? matcher.MatchScans(m_vObjects, m_fSearchFactor, m_fNormalFactor, m_nSampleCount,
                                                  m_nPrecision, m_nMinPairs, m_nFixedIndex)
                             : matcher.MatchObjects(m_vObjects, m_fSearchFactor, m_fNormalFactor, m_nSampleCount,
                                                    m_nPrecision, m_nMinPairs, m_nFixedIndex);
        for (size_t i = 0; i < m_vObjects.size(); ++i) {
            if (m_vObjects[i])
                m_vObjects[i]->m_nScanGridSize = saved[i];
            // Replacements are matched to objects by index. The list may be shorter than
            // m_vObjects or contain nulls, so both are tested.
            if (i < matcher.m_vReplacements.size() && matcher.m_vReplacements[i])
                matcher.m_vReplacements[i]->m_nScanGridSize = saved[i];
        }
    }
    // Runs after a cancel as well, so the views are updated once the highlight has been cleared.
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
    CInteractionDlg::PostNcDestroy();
}
