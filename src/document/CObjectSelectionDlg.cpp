/*
 * Lets the user choose among candidate objects and hands the choice to the document for a pending
 * command. SetCandidates comes first, then OnInitDialog builds the filter and FillList the list,
 * whose entries carry object ids. List clicks and view picks both change the list's selection,
 * which SelectedIds reads and OnSelectionChange passes to the highlight. OnOK turns the ids into
 * objects through ChosenObjects, stores them and sets runCommand, which PostNcDestroy tests before
 * dispatching. Since objects may leave the document meanwhile, DropGoneCandidates runs before the
 * candidate pointers are used again.
 */
#include "document/CObjectSelectionDlg.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "document/CORVADispatcher.h"
#include "document/ObjectKindFilter.h"
#include "document/ToolSupport.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/Services.h"

using namespace orvena::document::tools;

namespace {

constexpr int kJustOneString = 279;

}   // namespace

CObjectSelectionDlg::CObjectSelectionDlg() : CObjectSelectionDlg(IDD) {}

CObjectSelectionDlg::CObjectSelectionDlg(int templateId) : CInteractionDlg(templateId) { pickMode = PickModeObjects; }

// IDD is looked up in the derived class here, so the base receives 398 and not its own 324.
CObjectSelectionSinDlg::CObjectSelectionSinDlg() : CObjectSelectionDlg(IDD) {}

void CObjectSelectionDlg::SetCandidates(std::vector<CORVAObject*> list)
{
    candidates = std::move(list);
    candidateIds.clear();
    candidateIds.reserve(candidates.size());
    // The ids are read now, while the objects exist; later checks compare these copies. A null
    // candidate gets -1 to keep both lists the same length.
    for (const CORVAObject* p : candidates)
        candidateIds.push_back(p ? p->GetId() : -1);
}

void CObjectSelectionDlg::DropGoneCandidates()
{
    // Without one id for each candidate there is nothing to compare, so the list is left
    // untouched.
    if (!m_pDoc || candidateIds.size() != candidates.size())
        return;
    // An object deleted meanwhile may have left its address to a new one: the id tells them apart.
    std::unordered_map<const CORVAObject*, int32_t> live;
    // One pass over the document builds the table, and the candidates' addresses serve just as
    // keys, so a deleted object is never read.
    live.reserve(static_cast<size_t>(m_pDoc->GetObjects().GetCount()));
    for (const CORVAObject* p = m_pDoc->GetObjects().GetFirst(); p; p = p->GetNext())
        live.emplace(p, p->GetId());
    size_t kept = 0;
    for (size_t i = 0; i < candidates.size(); ++i) {
        // A candidate stored with id 7 whose address now belongs to an object with id 12 is found
        // but dropped. A null candidate is never in the table and goes too.
        const auto it = live.find(candidates[i]);
        if (it == live.end() || it->second != candidateIds[i])
            continue;
        // Survivors move forward in their order, each pointer together with its id. Of three
        // candidates with the middle one gone, the third moves to position 1 and both lists shrink
        // to 2.
        candidates[kept] = candidates[i];
        candidateIds[kept] = candidateIds[i];
        ++kept;
    }
    candidates.resize(kept);
    candidateIds.resize(kept);
}

bool CObjectSelectionDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    DropGoneCandidates();
    CToolWindow* w = GetWindow();
    // The full height must be read before CollapseFilter changes it, as ExpandFilter returns to
    // this value.
    fullHeight = w->GetWindowHeight();
    collapsedHeight = w->GetControlTop(IDC_FILTER_GROUP);
    CollapseFilter();

    // Hidden objects are offered only by the several-object dialog of type 2 (Show Objects).
    w->SetCheck(IDC_IGNORE_HIDDEN, IsSingle() || selectionType < 2 ? 1 : 0);
    w->ResetContent(IDC_SHOW);
    w->AddItem(IDC_SHOW, KindCategoryName(m_pApp, 0), 0);
    for (int category = 1; category < KindCategoryCount; ++category) {
        bool any = false;
        for (const CORVAObject* c : candidates)
            if (c && KindInCategory(category, c->GetKind()))
                any = true;
        // Only categories with a candidate are offered. The category number is kept as item data,
        // since positions in the box shift when others are skipped.
        if (any)
            w->AddItem(IDC_SHOW, KindCategoryName(m_pApp, category), category);
    }
    w->SetCurrentItem(IDC_SHOW, 0);
    kindFilter = w->GetItemData(IDC_SHOW, 0);

    FillList();
    w->SetCaption(title);
    return true;
}

void CObjectSelectionDlg::CollapseFilter()
{
    CToolWindow* w = GetWindow();
    w->SetItemText(IDC_FILTER, FilterButtonText(m_pApp, false));
    filterExpanded = 0;
    w->SetWindowHeight(collapsedHeight);
    for (int id : {IDC_FILTER_GROUP, IDC_SHOW_LABEL, IDC_IGNORE_HIDDEN, IDC_SHOW})
        w->EnableControl(id, false);
}

void CObjectSelectionDlg::ExpandFilter()
{
    CToolWindow* w = GetWindow();
    w->SetItemText(IDC_FILTER, FilterButtonText(m_pApp, true));
    filterExpanded = 1;
    for (int id : {IDC_FILTER_GROUP, IDC_SHOW, IDC_SHOW_LABEL})
        w->EnableControl(id, true);
    // The box stays disabled in the type 2 dialog for several objects, where hidden objects have
    // to remain on offer.
    w->EnableControl(IDC_IGNORE_HIDDEN, IsSingle() || selectionType < 2);
    w->SetWindowHeight(fullHeight);
}

int CObjectSelectionDlg::MeasureListText(const std::string& text) const
{
    // The list's font averages about 6 pixels a character.
    return static_cast<int>(text.size()) * 6 + 6;
}

void CObjectSelectionDlg::FillList()
{
    CToolWindow* w = GetWindow();
    w->ResetContent(IDC_LIST);
    objects.clear();
    // This comes before the loop because the loop reads the candidates' lock flag, visibility and
    // kind.
    DropGoneCandidates();
    const bool ignoreHidden = w->GetCheck(IDC_IGNORE_HIDDEN) != 0;
    for (CORVAObject* c : candidates) {
        if (!c || c->m_nLockFlag != 0)
            continue;
        if (ignoreHidden && c->GetVisible() != 1)
            continue;
        if (kindFilter != 0 && !KindInCategory(kindFilter, c->GetKind()))
            continue;
        w->AddItem(IDC_LIST, c->GetDisplayName(), c->GetId());
        // Only what the view shows can be clicked there.
        if (c->GetVisible() == 1)
            objects.push_back(c);
    }
    // A sole entry is chosen in advance. Both the current item and the selected flag are set
    // because SelectedIds reads the first in the single dialog and the second in the other.
    if (w->GetItemCount(IDC_LIST) == 1) {
        w->SetCurrentItem(IDC_LIST, 0);
        w->SetItemSelected(IDC_LIST, 0, true);
    }
    OnSelectionChange();
}

std::vector<int> CObjectSelectionDlg::SelectedIds() const
{
    std::vector<int> ids;
    const CToolWindow* w = GetWindow();
    // The single dialog yields at most one id, from the current item; the other yields the
    // selected entries in list order.
    if (IsSingle()) {
        const int current = w->GetCurrentItem(IDC_LIST);
        if (current >= 0)
            ids.push_back(w->GetItemData(IDC_LIST, current));
        return ids;
    }
    for (int i = 0; i < w->GetItemCount(IDC_LIST); ++i)
        if (w->IsItemSelected(IDC_LIST, i))
            ids.push_back(w->GetItemData(IDC_LIST, i));
    return ids;
}

void CObjectSelectionDlg::OnSelectionChange()
{
    const std::vector<int> ids = SelectedIds();
    // With nothing chosen the single dialog leaves the highlight as it was, whereas the other
    // passes on an empty list and so removes it.
    if (IsSingle() && ids.empty())
        return;
    if (!m_pApp || m_pApp->m_Settings.m_nSelectFrame != 1 || !m_pDoc || !m_pDoc->GetViewSet())
        return;
    m_pDoc->GetViewSet()->SetSelectedObjects(std::vector<uint32_t>(ids.begin(), ids.end()));
}

int CObjectSelectionDlg::FindEntry(int objectId) const
{
    const CToolWindow* w = GetWindow();
    for (int i = 0; i < w->GetItemCount(IDC_LIST); ++i)
        if (w->GetItemData(IDC_LIST, i) == objectId)
            return i;
    // Callers take -1 to mean that the object is not listed, for instance because the filter
    // excludes it.
    return -1;
}

void CObjectSelectionDlg::OnCommand(int id, int notifyCode)
{
    CToolWindow* w = GetWindow();
    switch (id) {
    case IDC_FILTER:
        if (filterExpanded)
            CollapseFilter();
        else
            ExpandFilter();
        break;
    case IDC_IGNORE_HIDDEN:
        FillList();
        break;
    case IDC_SHOW:
        if (notifyCode == NotifySelChange) {
            kindFilter = w->GetItemData(IDC_SHOW, w->GetCurrentItem(IDC_SHOW));
            if (kindFilter < 0)
                kindFilter = 0;
            FillList();
        }
        break;
    case IDC_LIST:
        if (notifyCode == NotifyDblClk)
            OnOK();
        else if (notifyCode == NotifySelChange)
            OnSelectionChange();
        break;
    case IDC_SELECT_ALL:
        if (!IsSingle()) {
            // The entries are all marked first and the highlight is updated once afterwards.
            for (int i = 0; i < w->GetItemCount(IDC_LIST); ++i)
                w->SetItemSelected(IDC_LIST, i, true);
            OnSelectionChange();
        }
        break;
    default:
        break;
    }
}

void CObjectSelectionDlg::OnObjectPicked(CORVAObject* object, int, int, const float*, int flags)
{
    if (!object)
        return;
    const int entry = FindEntry(object->GetId());
    if (entry < 0)
        return;
    CToolWindow* w = GetWindow();
    // Without Ctrl the list is cleared first, so the toggle below always selects the clicked
    // entry. With entries 1 and 3 selected, a plain click on 3 leaves 3 alone, while Ctrl and a
    // click on 3 leaves 1.
    if (!(flags & MouseKeyControl))
        for (int i = 0; i < w->GetItemCount(IDC_LIST); ++i)
            w->SetItemSelected(IDC_LIST, i, false);
    w->SetItemSelected(IDC_LIST, entry, !w->IsItemSelected(IDC_LIST, entry));
    OnSelectionChange();
}

void CObjectSelectionSinDlg::OnObjectPicked(CORVAObject* object, int, int, const float*, int)
{
    if (!object)
        return;
    const int entry = FindEntry(object->GetId());
    if (entry < 0)
        return;
    // The current item is set rather than toggled, so clicking the same object twice keeps it
    // chosen.
    GetWindow()->SetCurrentItem(IDC_LIST, entry);
    OnSelectionChange();
}

void CObjectSelectionDlg::OnBeforePick(int, int, int)
{
    DropGoneCandidates();
    // The pick list is compared with the remaining candidates by address alone. The entries in the
    // window stay until the next FillList; ChosenObjects passes over those whose object is gone.
    const std::unordered_set<const CORVAObject*> live(candidates.begin(), candidates.end());
    objects.erase(std::remove_if(objects.begin(), objects.end(),
                                 [&live](const CORVAObject* p) { return !live.count(p); }),
                  objects.end());
}

void CObjectSelectionDlg::OnLButtonDblClk(int, int, int)
{
    // The test matters because OnOK with an empty choice would close the dialog.
    if (!SelectedIds().empty())
        OnOK();
}

void CObjectSelectionSinDlg::OnLButtonDblClk(int, int, int)
{
    if (GetWindow()->GetCurrentItem(IDC_LIST) >= 0)
        OnOK();
}

std::vector<CORVAObject*> CObjectSelectionDlg::ChosenObjects(const std::vector<int>& ids)
{
    std::vector<CORVAObject*> chosen;
    if (!m_pDoc)
        return chosen;
    // An object that left the document meanwhile is dropped rather than
    // stored as null; the ids are looked up once each.
    if (candidateIds.size() != candidates.size()) {
        // Candidates written without their ids: the document's list decides.
        for (const int id : ids)
            if (CORVAObject* p = m_pDoc->GetObjects().FindById(id))
                chosen.push_back(p);
        return chosen;
    }
    // Once the gone candidates are out, each id is looked up in a table of the rest. Ids 9, 5 and
    // 7 with object 7 deleted give the objects 9 and 5, in that order.
    DropGoneCandidates();
    std::unordered_map<int32_t, CORVAObject*> byId;
    byId.reserve(candidates.size());
    for (size_t i = 0; i < candidates.size(); ++i)
        byId.emplace(candidateIds[i], candidates[i]);
    chosen.reserve(ids.size());
    for (const int id : ids)
        if (const auto it = byId.find(id); it != byId.end())
            chosen.push_back(it->second);
    return chosen;
}

void CObjectSelectionDlg::OnOK()
{
    const std::vector<int> ids = SelectedIds();
    // An empty choice closes the dialog with runCommand still 0, so no command is dispatched.
    if (ids.empty()) {
        DestroyWindow();
        return;
    }
    // Type 1 uses the list for several objects but accepts one. More than one brings the message,
    // clears the selection and keeps the dialog open for another try.
    if (selectionType == 1 && ids.size() > 1) {
        orvena::platform::Ui().Message(LoadString(m_pApp, kJustOneString, JustOneMessage));
        CToolWindow* w = GetWindow();
        for (int i = 0; i < w->GetItemCount(IDC_LIST); ++i)
            w->SetItemSelected(IDC_LIST, i, false);
        OnSelectionChange();
        return;
    }
    const std::vector<CORVAObject*> chosen = ChosenObjects(ids);
    // A non-empty result also means that m_pDoc is set, as ChosenObjects returns nothing without
    // it. If all the chosen objects have gone, the dialog closes without a command.
    if (!chosen.empty()) {
        m_pDoc->StoreSelection(chosen);
        runCommand = 1;
    }
    DestroyWindow();
}

void CObjectSelectionSinDlg::OnOK()
{
    const std::vector<int> ids = SelectedIds();
    // At most the first id is passed on. For an empty list both iterators are equal, which gives
    // an empty range and never steps past the end.
    const std::vector<CORVAObject*> chosen = ChosenObjects({ids.begin(), ids.begin() + (ids.empty() ? 0 : 1)});
    if (!chosen.empty()) {
        m_pDoc->StoreSelection(chosen);
        runCommand = 1;
    }
    DestroyWindow();
}

void CObjectSelectionDlg::PostNcDestroy()
{
    // The highlight is removed before the command runs, so a tool opened by that command does not
    // have its own highlight cleared here.
    if (m_pDoc && m_pDoc->GetViewSet())
        m_pDoc->GetViewSet()->ClearSelectedObjects();
    EndInteraction();
    // The command runs once this dialog has let go of the views, so that it
    // may open a tool of its own.
    if (runCommand)
        DispatchCommand(m_pDoc);
    CInteractionDlg::PostNcDestroy();
}
