// The selection store and the collectors of the document: they walk the
// object list in order and never own what they collect.

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"

namespace {

const char* const RetentionOffsetName = "RetentionOffset";

// Returns null for the same slots as GetSelection, so a caller that has checked the selection
// pointer may dereference this one unchecked. A new slot must be added to both switches.
std::vector<CORVADoc::StoredEntry>* SelectionIds(CORVADoc& doc, int slot)
{
    switch (slot) {
    case 1:
        return &doc.m_SelectionIds1;
    case 2:
        return &doc.m_SelectionIds2;
    case 3:
        return &doc.m_SelectionIds3;
    default:
        return nullptr;
    }
}

// Plain kind equality, as the category collectors use it (locked objects included).
int CollectKinds(const CORVADataStructure& list, std::initializer_list<int> kinds, std::vector<CORVAObject*>& out)
{
    // The size returned below counts what the vector already held, so it equals the number found
    // only when the caller passes an empty vector.
    for (CORVAObject* p = list.GetFirst(); p; p = p->GetNext())
        if (std::find(kinds.begin(), kinds.end(), p->GetKind()) != kinds.end())
            out.push_back(p);
    return static_cast<int>(out.size());
}

}   // namespace

// Replaces the slot's selection and rebuilds its id records together, so that DropStaleSelections
// can later tell whether each pointer still means the same object. The ids have to be read here,
// while the objects are known to exist.
void CORVADoc::StoreSelection(const std::vector<CORVAObject*>& objects)
{
    std::vector<CORVAObject*>* selection = GetSelection(m_nSelectionSlot);
    // The slot is 0 until a command sets it, and then the earlier selections stay as they were.
    if (!selection)
        return;
    *selection = objects;
    std::vector<StoredEntry>& stored = *SelectionIds(*this, m_nSelectionSlot);
    stored.clear();
    stored.reserve(objects.size());
    // A null entry is recorded with id -1, which keeps the loop from dereferencing it.
    for (const CORVAObject* p : objects)
        stored.push_back({p, p ? p->GetId() : -1});
}

// Compares two address-to-id maps, one of the objects now in the list and one of what was stored.
// No selection pointer is dereferenced, because its object may already be deleted.
int CORVADoc::DropStaleSelections()
{
    if (m_Selection1.empty() && m_Selection2.empty() && m_Selection3.empty())
        return 0;
    // Only the list's own objects are read: an entry is looked up by address.
    std::unordered_map<const CORVAObject*, int32_t> live;
    live.reserve(static_cast<size_t>(m_Objects.GetCount()));
    for (const CORVAObject* p = m_Objects.GetFirst(); p; p = p->GetNext())
        live.emplace(p, p->GetId());
    int dropped = 0;
    for (int slot = 1; slot <= 3; ++slot) {
        std::vector<CORVAObject*>& selection = *GetSelection(slot);
        std::vector<StoredEntry>& stored = *SelectionIds(*this, slot);
        // Without records there is nothing to compare against, so a selection filled by hand stays
        // whole.
        if (selection.empty() || stored.empty())
            continue;
        std::unordered_map<const CORVAObject*, int32_t> storedIds;
        storedIds.reserve(stored.size());
        // emplace keeps the first record of an address. Repeats within one StoreSelection call
        // carry the same id, so nothing is lost.
        for (const StoredEntry& e : stored)
            storedIds.emplace(e.object, e.id);
        std::vector<CORVAObject*> kept;
        kept.reserve(selection.size());
        for (CORVAObject* p : selection) {
            const auto s = storedIds.find(p);
            if (s != storedIds.end()) {
                const auto l = live.find(p);
                // An entry goes when its address is absent from the list or belongs to another
                // object. Example: an object stored with id 7 is deleted and a new one with id 12
                // lands at its address; the lookup succeeds, but 12 differs from 7 and the entry
                // is dropped. A stored null is dropped too, since the list holds no null.
                if (l == live.end() || l->second != s->second) {
                    ++dropped;
                    continue;
                }
            }
            kept.push_back(p);
        }
        // Order is preserved among the survivors. The id records are not trimmed; those of dropped
        // entries just find no partner in the next call.
        selection.swap(kept);
    }
    return dropped;
}

std::vector<CORVAObject*>* CORVADoc::GetSelection(int slot)
{
    switch (slot) {
    case 1:
        return &m_Selection1;
    case 2:
        return &m_Selection2;
    case 3:
        return &m_Selection3;
    default:
        return nullptr;
    }
}

// A lock matters only to the -1 entry: a locked object of kind 3 matches the list {3} but not
// {-1}. An empty list matches nothing.
bool CORVADoc::MatchesKinds(const CORVAObject& object, const std::vector<int>& kinds)
{
    for (const int kind : kinds) {
        if (kind == object.GetKind())
            return true;
        if (kind == -1 && object.m_nLockFlag == 0)
            return true;
    }
    return false;
}

bool CORVADoc::HasUnlockedObjectsOfKinds(const std::vector<int>& kinds) const
{
    // The lock is tested separately because MatchesKinds accepts a locked object whose kind is
    // listed explicitly.
    for (const CORVAObject* p = m_Objects.GetFirst(); p; p = p->GetNext())
        if (p->m_nLockFlag == 0 && MatchesKinds(*p, kinds))
            return true;
    return false;
}

// Entries already in the output are neither removed nor checked for duplicates, and they count in
// the result. With 2 entries present and 3 objects found, it returns 5.
int CORVADoc::CollectObjects(const std::vector<int>& kinds, std::vector<CORVAObject*>& out,
                             const std::vector<CORVAObject*>* exclusion) const
{
    // Left out by identity; the list is looked up once per candidate.
    std::unordered_set<const CORVAObject*> leaveOut;
    // A null exclusion leaves the set empty, so every matching object is taken.
    if (exclusion)
        leaveOut.insert(exclusion->begin(), exclusion->end());
    for (CORVAObject* p = m_Objects.GetFirst(); p; p = p->GetNext())
        if (MatchesKinds(*p, kinds) && !leaveOut.count(p))
            out.push_back(p);
    return static_cast<int>(out.size());
}

int CORVADoc::CollectObjectsByVisibility(const std::vector<int>& kinds, std::vector<CORVAObject*>& out,
                                         int visible) const
{
    // Visibility is compared for equality, so callers pass the exact value GetVisible yields, 0
    // for hidden objects.
    for (CORVAObject* p = m_Objects.GetFirst(); p; p = p->GetNext())
        if (MatchesKinds(*p, kinds) && p->GetVisible() == visible && p->GetName() != RetentionOffsetName)
            out.push_back(p);
    return static_cast<int>(out.size());
}

int CORVADoc::CollectObjectsByDisplayMode(const std::vector<int>& kinds, std::vector<CORVAObject*>& out,
                                          int displayMode) const
{
    // Objects already in the given mode are passed over, which leaves those that a switch to that
    // mode would change.
    for (CORVAObject* p = m_Objects.GetFirst(); p; p = p->GetNext())
        if (MatchesKinds(*p, kinds) && p->GetDisplayMode() != displayMode)
            out.push_back(p);
    return static_cast<int>(out.size());
}

// Counts its own additions, unlike the other collectors: with 2 entries present and 3 objects
// found, it returns 3.
int CORVADoc::CollectVisibleObjects(const std::vector<int>& kinds, std::vector<CORVAObject*>& out) const
{
    int added = 0;
    for (CORVAObject* p = m_Objects.GetFirst(); p; p = p->GetNext()) {
        if (p->GetVisible() == 0)
            continue;
        // MatchesKinds would not do here, because its -1 passes over locked objects, while this
        // collector takes them.
        const bool listed = std::any_of(kinds.begin(), kinds.end(),
                                        [p](int kind) { return kind == -1 || kind == p->GetKind(); });
        if (listed) {
            out.push_back(p);
            ++added;
        }
    }
    return added;
}

int CORVADoc::CollectClouds(std::vector<CORVAObject*>& out) const
{
    return CollectKinds(m_Objects, {kindPointCloud, kindPtCloud}, out);
}

int CORVADoc::CollectMeshes(std::vector<CORVAObject*>& out) const
{
    // The literal 0 is a kind code as well, so objects of kind 0 count as meshes, just as they do
    // for the mosaic switch.
    return CollectKinds(m_Objects, {kindTriangCloud, kindTriMesh, 0}, out);
}

int CORVADoc::CollectCurves(std::vector<CORVAObject*>& out) const
{
    return CollectKinds(m_Objects, {kindLine, kindCircle, kindEllipse, kindSplineCurve}, out);
}

int CORVADoc::CollectSurfaces(std::vector<CORVAObject*>& out) const
{
    return CollectKinds(m_Objects,
                        {kindCylinder, kindPlane, kindSphere, kindCone, kindBox, kindBSplineSurface, kindQuadric}, out);
}

int CORVADoc::CollectPrimitives(std::vector<CORVAObject*>& out) const
{
    // This group overlaps the curves and surfaces but leaves out spline curves, B-spline surfaces
    // and quadrics. Collecting curves and then primitives into one vector lists each line, circle
    // and ellipse twice.
    return CollectKinds(m_Objects,
                        {kindCylinder, kindPlane, kindSphere, kindCone, kindBox, kindLine, kindCircle, kindEllipse},
                        out);
}
