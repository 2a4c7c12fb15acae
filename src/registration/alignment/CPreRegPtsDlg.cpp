/*
 * Keeps the choice of two equally large point clouds, and of objects to move with them, consistent
 * while the user works. DoModal hands the dialog to an installed runner, which drives the
 * handlers. A change in one cloud list refills the other, then the transform list, then the OK
 * state. The selection is held as object ids and looked up again whenever it is needed, so an
 * object that has left the document is noticed. OnOK turns the ids into pointers, and DoModal
 * reports IDOK only if both cloud pointers are set.
 */
#include "registration/alignment/CPreRegPtsDlg.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <utility>

#include "core/CORVAApp.h"
#include "core/Hooks.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAViewSet.h"

namespace {

// These kinds decide what the lists offer. The caller applies the transform through a switch over
// kinds, so a kind added to the transform list needs a case there as well.
constexpr int kKindCloud = 1;
constexpr int kKindMesh = 2;
constexpr int kKindLine = 5;
constexpr int kKindIndexedCloud = 17;

struct RunnerSlot {
    std::mutex mutex;
    CPreRegPtsDlg::Runner runner;
};

RunnerSlot& Slot()
{
    static RunnerSlot slot;
    return slot;
}

// The order of a sorted list: the texts compared without regard to case,
// equal texts in the order they were added.
void SortEntries(std::vector<CPreRegPtsDlg::Entry>& entries)
{
    // Characters are compared by their lower-case values, so "Alpha" comes before "beta" and
    // "Beta" equals "beta". The stable sort keeps such equals in document order.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        // The parameters are unsigned char because std::tolower is undefined for negative values,
        // which a plain char above 127 can have.
        return std::lexicographical_compare(a.text.begin(), a.text.end(), b.text.begin(), b.text.end(),
                                            [](unsigned char x, unsigned char y) {
                                                return std::tolower(x) < std::tolower(y);
                                            });
    });
}

}   // namespace

CPreRegPtsDlg::CPreRegPtsDlg() = default;

CPreRegPtsDlg::~CPreRegPtsDlg() = default;

CPreRegPtsDlg::Runner CPreRegPtsDlg::SetRunner(Runner runner)
{
    std::lock_guard lock(Slot().mutex);
    std::swap(Slot().runner, runner);
    return runner;
}

// The runner has to call OnInitDialog itself; nothing here fills the lists.
int CPreRegPtsDlg::DoModal()
{
    // The runner is copied so that the lock is free while the modal dialog runs.
    Runner runner;
    {
        std::lock_guard lock(Slot().mutex);
        runner = Slot().runner;
    }
    if (!runner) {
        orvena::hooks::ReportNotInstalled("Point-pair pre-registration dialog");
        return IDCANCEL;
    }
    m_nEndResult = 0;
    const int result = runner(*this);
    // IDOK from the runner is not enough: without both clouds the result becomes IDCANCEL, so a
    // caller may dereference them after IDOK.
    return result == IDOK && m_pSourceCloud && m_pDestinationCloud ? IDOK : IDCANCEL;
}

// ---- lookups -------------------------------------------------------------------------------

CObjPtCloud* CPreRegPtsDlg::CloudById(int32_t id) const
{
    // An id of -1 means nothing is chosen and yields null, as does a missing document.
    if (!m_pDoc || id < 0)
        return nullptr;
    CORVAObject* object = m_pDoc->GetObjects().FindById(id);
    return object && object->GetKind() == kKindCloud ? dynamic_cast<CObjPtCloud*>(object) : nullptr;
}

std::vector<CPreRegPtsDlg::Entry> CPreRegPtsDlg::Clouds(int32_t excluded, int points) const
{
    std::vector<Entry> entries;
    if (!m_pDoc)
        return entries;
    for (CORVAObject* p = m_pDoc->GetObjects().GetFirst(); p; p = p->GetNext()) {
        if (p->GetKind() != kKindCloud || p->GetId() == excluded)
            continue;
        const auto* cloud = dynamic_cast<const CObjPtCloud*>(p);
        // A negative count accepts clouds of every size; 0 would accept only empty ones.
        if (!cloud || (points >= 0 && cloud->GetNumPoints() != points))
            continue;
        entries.push_back({p->GetDisplayName(), p->GetId()});
    }
    SortEntries(entries);
    return entries;
}

void CPreRegPtsDlg::Highlight(const std::vector<uint32_t>& ids)
{
    if (m_pDoc && m_pDoc->GetViewSet())
        m_pDoc->GetViewSet()->SetSelectedObjects(ids);
}

// ---- handlers ------------------------------------------------------------------------------

void CPreRegPtsDlg::OnInitDialog()
{
    FillCloudLists();
    m_nSourceId = -1;
    m_nDestinationId = -1;
    m_vTransformList.clear();
    m_vTransformSelected.clear();
    m_bOkEnabled = false;
}

// No size filter applies yet, so both lists start out the same, with nothing chosen in either.
void CPreRegPtsDlg::FillCloudLists()
{
    m_vSourceList = Clouds(-1, -1);
    m_vDestinationList = m_vSourceList;
    m_nSourceCurrent = -1;
    m_nDestinationCurrent = -1;
}

// Choosing a source also chooses a destination. With A and B of 4 points and C of 6, choosing A
// lists B alone and selects it, while choosing C leaves the destination list empty and OK
// disabled.
void CPreRegPtsDlg::OnSourceChanged(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_vSourceList.size())
        return;
    m_nSourceCurrent = index;
    const int32_t id = m_vSourceList[static_cast<size_t>(index)].id;
    // Choosing the same cloud again must stop here, or the refill would reset the destination to
    // the first entry.
    if (id == m_nSourceId)
        return;
    m_nSourceId = id;
    FillDestinationList();
    // Without a destination the transform list is not rebuilt; OnOK refuses that state in any
    // case.
    if (m_nDestinationId != -1)
        FillTransformList();
    UpdateOkButton();
}

// Mirrors OnSourceChanged, so the source is chosen anew as well. With A, B and C of equal size,
// source B and destination A, choosing C as destination lists A and B as sources and makes A the
// source.
void CPreRegPtsDlg::OnDestinationChanged(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_vDestinationList.size())
        return;
    m_nDestinationCurrent = index;
    const int32_t id = m_vDestinationList[static_cast<size_t>(index)].id;
    if (id == m_nDestinationId)
        return;
    m_nDestinationId = id;
    FillSourceList();
    if (m_nSourceId != -1)
        FillTransformList();
    UpdateOkButton();
}

void CPreRegPtsDlg::FillDestinationList()
{
    // If the source has left the document the list ends up empty and the destination id becomes
    // -1.
    const CObjPtCloud* source = CloudById(m_nSourceId);
    m_vDestinationList = source ? Clouds(m_nSourceId, source->GetNumPoints()) : std::vector<Entry>{};
    m_nDestinationCurrent = m_vDestinationList.empty() ? -1 : 0;
    m_nDestinationId = m_vDestinationList.empty() ? -1 : m_vDestinationList.front().id;
}

void CPreRegPtsDlg::FillSourceList()
{
    const CObjPtCloud* destination = CloudById(m_nDestinationId);
    m_vSourceList = destination ? Clouds(m_nDestinationId, destination->GetNumPoints()) : std::vector<Entry>{};
    m_nSourceCurrent = m_vSourceList.empty() ? -1 : 0;
    m_nSourceId = m_vSourceList.empty() ? -1 : m_vSourceList.front().id;
}

void CPreRegPtsDlg::FillTransformList()
{
    m_vTransformList.clear();
    if (m_pDoc)
        for (CORVAObject* p = m_pDoc->GetObjects().GetFirst(); p; p = p->GetNext()) {
            const int kind = p->GetKind();
            if (kind != kKindIndexedCloud && kind != kKindMesh && kind != kKindCloud && kind != kKindLine)
                continue;
            // The pair itself is left out, as the caller already handles both clouds separately.
            if (p->GetId() == m_nSourceId || p->GetId() == m_nDestinationId)
                continue;
            m_vTransformList.push_back({p->GetDisplayName(), p->GetId()});
        }
    SortEntries(m_vTransformList);
    // The flags run parallel to the sorted list, so they are reset after sorting. Every refill
    // therefore drops the user's earlier selection.
    m_vTransformSelected.assign(m_vTransformList.size(), false);
    ClearHighlight();
}

void CPreRegPtsDlg::OnTransformListChanged()
{
    if (!m_pApp || m_pApp->m_Settings.m_nSelectFrame != 1)
        return;
    std::vector<uint32_t> ids;
    // Both sizes are checked because the window sets the flags. If none is set, the empty id list
    // removes the highlight.
    for (size_t i = 0; i < m_vTransformList.size() && i < m_vTransformSelected.size(); ++i)
        if (m_vTransformSelected[i])
            ids.push_back(static_cast<uint32_t>(m_vTransformList[i].id));
    Highlight(ids);
}

void CPreRegPtsDlg::UpdateOkButton()
{
    // Looked up afresh, so an id of -1 or a cloud that is gone gives null and disables OK.
    const CObjPtCloud* source = CloudById(m_nSourceId);
    const CObjPtCloud* destination = CloudById(m_nDestinationId);
    m_bOkEnabled = source && destination && source->GetNumPoints() == destination->GetNumPoints();
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

void CPreRegPtsDlg::ClearHighlight() { Highlight({}); }

void CPreRegPtsDlg::OnOK()
{
    CObjPtCloud* source = CloudById(m_nSourceId);
    CObjPtCloud* destination = CloudById(m_nDestinationId);
    // The caller pairs the clouds point by point: never hand on a cloud that
    // is gone or a pair of different sizes.
    if (!source || !destination || source == destination || source->GetNumPoints() != destination->GetNumPoints()) {
        m_bOkEnabled = false;
        return;
    }
    m_pSourceCloud = source;
    m_pDestinationCloud = destination;
    m_vObjectsToTransform.clear();
    // m_pDoc needs no test here: CloudById returned two clouds, which it cannot do without a
    // document. Chosen objects that have since disappeared are left out.
    for (size_t i = 0; i < m_vTransformList.size() && i < m_vTransformSelected.size(); ++i)
        if (m_vTransformSelected[i])
            if (CORVAObject* object = m_pDoc->GetObjects().FindById(m_vTransformList[i].id))
                m_vObjectsToTransform.push_back(object);
    ClearHighlight();
    m_nEndResult = IDOK;
}

void CPreRegPtsDlg::OnCancel()
{
    ClearHighlight();
    m_nEndResult = IDCANCEL;
}
