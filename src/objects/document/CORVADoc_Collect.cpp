// The selection store and the collectors of the document: they walk the
// object list in order and never own what they collect.

#include <algorithm>

#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"

namespace {

const char* const RetentionOffsetName = "RetentionOffset";

bool IsExcluded(const CORVAObject& object, const std::vector<CORVAObject*>* exclusion)
{
    if (!exclusion)
        return false;
    const int id = object.GetId();
    return std::any_of(exclusion->begin(), exclusion->end(),
                       [id](const CORVAObject* p) { return p && p->GetId() == id; });
}

// Plain kind equality, as the category collectors use it (locked objects included).
int CollectKinds(const CORVADataStructure& list, std::initializer_list<int> kinds, std::vector<CORVAObject*>& out)
{
    for (CORVAObject* p = list.GetFirst(); p; p = p->GetNext())
        if (std::find(kinds.begin(), kinds.end(), p->GetKind()) != kinds.end())
            out.push_back(p);
    return static_cast<int>(out.size());
}

}   // namespace

void CORVADoc::StoreSelection(const std::vector<CORVAObject*>& objects)
{
    if (std::vector<CORVAObject*>* selection = GetSelection(m_nSelectionSlot))
        *selection = objects;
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
    for (const CORVAObject* p = m_Objects.GetFirst(); p; p = p->GetNext())
        if (p->m_nLockFlag == 0 && MatchesKinds(*p, kinds))
            return true;
    return false;
}

int CORVADoc::CollectObjects(const std::vector<int>& kinds, std::vector<CORVAObject*>& out,
                             const std::vector<CORVAObject*>* exclusion) const
{
    for (CORVAObject* p = m_Objects.GetFirst(); p; p = p->GetNext())
        if (MatchesKinds(*p, kinds) && !IsExcluded(*p, exclusion))
            out.push_back(p);
    return static_cast<int>(out.size());
}

int CORVADoc::CollectObjectsByVisibility(const std::vector<int>& kinds, std::vector<CORVAObject*>& out,
                                         int visible) const
{
    for (CORVAObject* p = m_Objects.GetFirst(); p; p = p->GetNext())
        if (MatchesKinds(*p, kinds) && p->GetVisible() == visible && p->GetName() != RetentionOffsetName)
            out.push_back(p);
    return static_cast<int>(out.size());
}

int CORVADoc::CollectObjectsByDisplayMode(const std::vector<int>& kinds, std::vector<CORVAObject*>& out,
                                          int displayMode) const
{
    for (CORVAObject* p = m_Objects.GetFirst(); p; p = p->GetNext())
        if (MatchesKinds(*p, kinds) && p->GetDisplayMode() != displayMode)
            out.push_back(p);
    return static_cast<int>(out.size());
}

int CORVADoc::CollectVisibleObjects(const std::vector<int>& kinds, std::vector<CORVAObject*>& out) const
{
    int added = 0;
    for (CORVAObject* p = m_Objects.GetFirst(); p; p = p->GetNext()) {
        if (p->GetVisible() == 0)
            continue;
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
    return CollectKinds(m_Objects,
                        {kindCylinder, kindPlane, kindSphere, kindCone, kindBox, kindLine, kindCircle, kindEllipse},
                        out);
}
