// Vertex fans (single vertex connections), multi-edges and the orientation of
// triangles: consistency within parts and outward orientation, with the
// commands that run them on the selection.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <memory>
#include <numbers>
#include <unordered_map>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "mesh/topology/MeshParts.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CORVARandom.h"

using orvena::document::ObjectCommand;
using orvena::document::RunObjectCommand;
using orvena::mesh::CornersInRange;
using orvena::mesh::CurrentAdjacency;
using orvena::mesh::EnsureAdjacency;
using orvena::mesh::FindPartRoot;
using orvena::mesh::HasCurrentAdjacency;
using orvena::mesh::HasValidCorners;
using orvena::mesh::TriangleIndexOf;
using orvena::mesh::UniteParts;
using orvena::mesh::UpdateNormalsWithAdjacency;

namespace {

// How far (mm) the copy of a split vertex moves towards its fan.
constexpr float FanSplitOffset = 0.001893f;

// Triangle tags of the orientation flood.
constexpr int32_t ClassPlus = 1;
constexpr int32_t ClassMinus = -1;
constexpr int32_t ClassDone = 2;

inline size_t At(int32_t index) { return static_cast<size_t>(index); }

// Result of numbering the fans of a vertex for the largest-fan operations.
struct FanNumbering {
    int fans = 0;
    bool broken = false;
};

}   // namespace

// ---- vertex fans ----------------------------------------------------------------------------

CORVAMeshTri* CORVAMeshFunc::GetFanNeighbour(CObjTriMesh& mesh, const CORVAMeshTri* tri, int slot)
{
    CORVAMeshEdges* edges = CurrentAdjacency(mesh);
    const int t = TriangleIndexOf(mesh, tri);
    if (!edges || t < 0 || slot < 0 || slot > 2)
        return nullptr;
    CORVAMeshTri* q = edges->GetNeighbour(t, slot);
    if (!q)
        return nullptr;
    const int32_t a = tri->Corner(slot);
    const int32_t b = tri->Corner((slot + 1) % 3);
    // q's edge from b to a: a at q's slot s makes it the edge of slot s + 2.
    const int s = q->CornerSlot(a);
    if (s < 0)
        return nullptr;
    const int e = (s + 2) % 3;
    if (q->Corner(e) != b || edges->GetNeighbourIndex(mesh.GetTriangleIndex(q), e) != t)
        return nullptr;
    return q;
}

int CORVAMeshFunc::SeparateVertexFans(CObjTriMesh& mesh, int v, const std::vector<CORVAMeshTri*>& triangles,
                                      std::vector<int32_t>& fanTable, std::vector<CORVAPt>& newVertices)
{
    CORVAMeshEdges* edges = CurrentAdjacency(mesh);
    if (!edges || v < 0 || v >= mesh.GetNumPoints() || fanTable.size() != mesh.m_vTriangles.size())
        return -1;
    for (CORVAMeshTri* t : triangles) {
        const int index = TriangleIndexOf(mesh, t);
        if (index < 0 || t->CornerSlot(v) < 0)
            return -1;
        fanTable[At(index)] = -1;
    }

    // Forward crosses the edge leaving v (slot of v), backward the edge
    // arriving at v; only unnumbered fan neighbours join.
    auto step = [&](int t, bool forward) -> int {
        const CORVAMeshTri& tri = mesh.m_vTriangles[At(t)];
        const int s = tri.CornerSlot(v);
        CORVAMeshTri* n = GetFanNeighbour(mesh, &tri, forward ? s : (s + 2) % 3);
        if (!n)
            return -1;
        const int ni = mesh.GetTriangleIndex(n);
        return fanTable[At(ni)] == -1 ? ni : -1;
    };

    const CORVAPt& centre = mesh.m_vPoints[At(v)];
    int fans = 0;
    for (CORVAMeshTri* start : triangles) {
        const int first = mesh.GetTriangleIndex(start);
        if (fanTable[At(first)] >= 0)
            continue;
        const int fan = fans++;
        fanTable[At(first)] = fan;
        for (bool forward : {true, false})
            for (int t = step(first, forward); t >= 0; t = step(t, forward))
                fanTable[At(t)] = fan;
        if (fan == 0)
            continue;
        float c[3];
        mesh.GetTriangleCenter(first, c);
        const float d[3] = {c[0] - centre.x, c[1] - centre.y, c[2] - centre.z};
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        const float f = length > FanSplitOffset ? FanSplitOffset / length : 0.5f;
        CORVAPt copy = centre;
        copy.x += f * d[0];
        copy.y += f * d[1];
        copy.z += f * d[2];
        newVertices.push_back(copy);
    }
    return fans;
}

bool CORVAMeshFunc::HasSingleVertexConnection(CObjTriMesh& mesh, int v)
{
    CORVAMeshEdges* edges = CurrentAdjacency(mesh);
    if (!edges || v < 0 || v >= mesh.GetNumPoints())
        return false;
    m_vScratchTriangles.clear();
    edges->GetVertexTriangles(v, m_vScratchTriangles);
    if (m_vScratchTriangles.empty())
        return false;
    for (const CORVAMeshTri* t : m_vScratchTriangles)
        if (!CornersInRange(mesh, *t))
            return false;

    // All tags are saved before any is cleared, so a corner shared by several
    // triangles gets its own tag back, not the 0 written in between.
    m_vScratchInts.clear();
    for (const CORVAMeshTri* t : m_vScratchTriangles)
        for (int k = 0; k < 3; ++k)
            m_vScratchInts.push_back(mesh.m_vPoints[At(t->Corner(k))].tag);
    for (const CORVAMeshTri* t : m_vScratchTriangles)
        for (int k = 0; k < 3; ++k)
            mesh.m_vPoints[At(t->Corner(k))].tag = 0;
    int live = 0, corners = 0;
    for (const CORVAMeshTri* t : m_vScratchTriangles) {
        if (t->tag == -1)
            continue;
        ++live;
        for (int k = 0; k < 3; ++k) {
            CORVAPt& p = mesh.m_vPoints[At(t->Corner(k))];
            if (t->Corner(k) != v && p.tag == 0) {
                p.tag = 1;
                ++corners;
            }
        }
    }
    size_t i = 0;
    for (const CORVAMeshTri* t : m_vScratchTriangles)
        for (int k = 0; k < 3; ++k)
            mesh.m_vPoints[At(t->Corner(k))].tag = m_vScratchInts[i++];
    return corners >= live + 2;
}

namespace {

// Numbers the fans of v among `listed` (v's triangles) in their tags: every
// triangle tagged below -1 starts a fan; walks cross the plain neighbour
// table. Stops at an open edge, a deleted triangle or back at the start; a
// walk that reaches a triangle without v or runs longer than the list is a
// broken fan (tags then partly numbered).
FanNumbering NumberVertexFans(CObjTriMesh& mesh, const CORVAMeshEdges& edges, int v,
                              const std::vector<CORVAMeshTri*>& listed)
{
    FanNumbering result;
    const size_t limit = listed.size();
    // Walks from start; true when it came back to start, false at a stop.
    auto walk = [&](int start, bool forward, int fan, bool& broken) -> bool {
        int current = start;
        for (size_t steps = 0;; ++steps) {
            const CORVAMeshTri& tri = mesh.m_vTriangles[At(current)];
            const int s = tri.CornerSlot(v);
            if (s < 0 || steps > limit) {
                broken = true;
                return false;
            }
            const int32_t next = edges.GetNeighbourIndex(current, forward ? s : (s + 2) % 3);
            if (next < 0 || mesh.m_vTriangles[At(next)].tag == -1)
                return false;
            if (next == start)
                return true;
            mesh.m_vTriangles[At(next)].tag = fan;
            current = next;
        }
    };
    for (CORVAMeshTri* t : listed) {
        if (t->tag >= -1)
            continue;
        const int fan = result.fans++;
        t->tag = fan;
        const int start = mesh.GetTriangleIndex(t);
        bool broken = false;
        const bool closed = walk(start, true, fan, broken);
        if (!broken && !closed)
            walk(start, false, fan, broken);
        if (broken) {
            result.broken = true;
            return result;
        }
    }
    return result;
}

// With two or more fans: the largest (lowest number among equals) keeps its
// triangles at -2, the rest go to -1; returns how many went.
int KeepLargestFan(const std::vector<CORVAMeshTri*>& listed, int fans)
{
    std::vector<int> sizes(static_cast<size_t>(fans), 0);
    for (const CORVAMeshTri* t : listed)
        if (t->tag >= 0 && t->tag < fans)
            ++sizes[static_cast<size_t>(t->tag)];
    const int largest = static_cast<int>(std::max_element(sizes.begin(), sizes.end()) - sizes.begin());
    int removed = 0;
    for (CORVAMeshTri* t : listed) {
        if (t->tag == -1)
            continue;
        if (t->tag == largest) {
            t->tag = -2;
        } else {
            t->tag = -1;
            ++removed;
        }
    }
    return removed;
}

void MarkKept(const std::vector<CORVAMeshTri*>& listed)
{
    for (CORVAMeshTri* t : listed)
        if (t->tag != -1)
            t->tag = -2;
}

}   // namespace

int CORVAMeshFunc::KeepLargestVertexFan(CObjTriMesh& mesh, int v, bool testFirst)
{
    if (testFirst && !HasSingleVertexConnection(mesh, v))
        return 0;
    CORVAMeshEdges* edges = CurrentAdjacency(mesh);
    if (!edges || v < 0 || v >= mesh.GetNumPoints())
        return 0;
    m_vScratchTriangles.clear();
    edges->GetVertexTriangles(v, m_vScratchTriangles);
    const FanNumbering numbering = NumberVertexFans(mesh, *edges, v, m_vScratchTriangles);
    if (numbering.broken) {
        for (CORVAMeshTri* t : m_vScratchTriangles)
            t->tag = -1;
        return 0;
    }
    if (numbering.fans >= 2)
        return KeepLargestFan(m_vScratchTriangles, numbering.fans);
    MarkKept(m_vScratchTriangles);
    return 0;
}

int CORVAMeshFunc::KeepLargestVertexFanLogged(CObjTriMesh& mesh, int v)
{
    CORVAMeshEdges* edges = CurrentAdjacency(mesh);
    if (!edges || v < 0 || v >= mesh.GetNumPoints())
        return -1;
    m_vScratchTriangles.clear();
    edges->GetVertexTriangles(v, m_vScratchTriangles);
    const FanNumbering numbering = NumberVertexFans(mesh, *edges, v, m_vScratchTriangles);
    if (numbering.broken) {
        if (m_pMonitor) {
            m_pMonitor->LogFormat("CSVC: broken loop at vertex %d\n", v);
            for (const CORVAMeshTri* t : m_vScratchTriangles)
                if (t->tag != -1)
                    m_pMonitor->LogFormat("tri %d: %d  %d  %d\n", mesh.GetTriangleIndex(t), t->i0, t->i1, t->i2);
        }
        std::vector<int32_t> corners;
        for (CORVAMeshTri* t : m_vScratchTriangles) {
            t->tag = -1;
            corners.insert(corners.end(), {t->i0, t->i1, t->i2});
        }
        std::sort(corners.begin(), corners.end());
        corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
        if (m_pMonitor)
            for (int32_t c : corners) {
                const CORVAPt& p = mesh.m_vPoints[At(c)];
                m_pMonitor->LogFormat("%d: %.8f  %.8f  %.8f\n", c, static_cast<double>(p.x), static_cast<double>(p.y),
                                      static_cast<double>(p.z));
            }
        return -1;
    }
    if (numbering.fans >= 2) {
        KeepLargestFan(m_vScratchTriangles, numbering.fans);
        return 0;
    }
    MarkKept(m_vScratchTriangles);
    return -1;
}

// ---- orientation consistency --------------------------------------------------------------

bool CORVAMeshFunc::IsOrientationConsistent(const CORVAMeshTri& q, const CORVAMeshTri& t, int slot) const
{
    const int32_t b = t.Corner(slot);
    const int32_t a = t.Corner((slot + 1) % 3);
    const int s = q.CornerSlot(a);
    return s < 0 || q.Corner((s + 1) % 3) == b;
}

namespace {

// Whether neighbour q of tri across its side k runs that side the other way:
// consistent when q holds the side's end corner a followed by its start
// corner b, or lacks a.
inline bool LinkConsistent(const CORVAMeshTri& tri, int k, const CORVAMeshTri& q)
{
    const int32_t b = tri.Corner(k);
    const int32_t a = tri.Corner((k + 1) % 3);
    return q.i0 == a ? q.i1 == b : (q.i1 == a ? q.i2 == b : (q.i2 == a ? q.i0 == b : true));
}

// The flood of PropagateOrientation on triangle indices; every triangle that
// receives a class is appended to `reached` when given.
void FloodOrientation(CObjTriMesh& mesh, const CORVAMeshEdges& edges, std::vector<int32_t>& stack, int& plus,
                      int& minus, std::vector<int32_t>* reached)
{
    CORVAMeshTri* tris = mesh.m_vTriangles.data();
    const int32_t* neighbours = edges.m_vNeighbours.data();
    while (!stack.empty()) {
        const int32_t t = stack.back();
        stack.pop_back();
        const CORVAMeshTri& tri = tris[t];
        for (int k = 0; k < 3; ++k) {
            const int32_t qi = neighbours[3 * At(t) + At(k)];
            if (qi < 0)
                continue;
            CORVAMeshTri& q = tris[qi];
            if (q.tag != 0)
                continue;
            if (LinkConsistent(tri, k, q)) {
                q.tag = tri.tag;
                (tri.tag == ClassPlus ? plus : minus) += 1;
            } else {
                q.tag = -tri.tag;
            }
            stack.push_back(qi);
            if (reached)
                reached->push_back(qi);
        }
    }
}

inline void Invert(CORVAMeshTri& t) { std::swap(t.i1, t.i2); }

// Whether every neighbour link between two triangles of tag 0 is consistent
// (and, with `linkedBack`, is also a link from the neighbour back). Then the
// flood of AlignNormals gives every triangle its seed's class, counts none in
// class -1 and inverts nothing. Triangles with another tag are left out as the
// flood leaves them out.
bool AllLinksConsistent(const CObjTriMesh& mesh, const CORVAMeshEdges& edges, bool linkedBack)
{
    const CORVAMeshTri* tris = mesh.m_vTriangles.data();
    const int32_t* neighbours = edges.m_vNeighbours.data();
    const int nT = mesh.GetNumTriangles();
    const int threads = orvena::objects::MeshLoopThreads(At(nT));
    int bad = 0;
#pragma omp parallel for num_threads(threads) schedule(static) reduction(| : bad)
    for (int t = 0; t < nT; ++t) {
        const CORVAMeshTri& tri = tris[t];
        if (tri.tag != 0)
            continue;
        for (int k = 0; k < 3; ++k) {
            const int32_t qi = neighbours[3 * At(t) + At(k)];
            if (qi < 0 || tris[qi].tag != 0)
                continue;
            if (!LinkConsistent(tri, k, tris[qi]))
                bad = 1;
            const int32_t* back = neighbours + 3 * At(qi);
            if (linkedBack && back[0] != t && back[1] != t && back[2] != t)
                bad = 1;
        }
    }
    return bad == 0;
}

// The sizes of the parts the flood reaches from triangles of tag 0 over
// links both ways, in the order of their first triangle (the flood's seeds).
std::vector<int> PartSizes(const CObjTriMesh& mesh, const CORVAMeshEdges& edges)
{
    const CORVAMeshTri* tris = mesh.m_vTriangles.data();
    const int32_t* neighbours = edges.m_vNeighbours.data();
    const int nT = mesh.GetNumTriangles();
    const int threads = orvena::objects::MeshLoopThreads(At(nT));
    std::vector<int32_t> parents(At(nT));
    int32_t* parent = parents.data();
#pragma omp parallel num_threads(threads)
    {
#pragma omp for schedule(static)
        for (int t = 0; t < nT; ++t)
            parent[t] = t;
#pragma omp for schedule(static)
        for (int t = 0; t < nT; ++t) {
            if (tris[t].tag != 0)
                continue;
            for (int k = 0; k < 3; ++k) {
                const int32_t qi = neighbours[3 * At(t) + At(k)];
                if (qi > t && tris[qi].tag == 0)
                    UniteParts(parent, t, qi);
            }
        }
        // The unions are done: every entry is pointed at its root.
#pragma omp for schedule(static)
        for (int t = 0; t < nT; ++t)
            std::atomic_ref<int32_t>(parent[t]).store(FindPartRoot(parent, t), std::memory_order_relaxed);
    }
    std::vector<int> sizes;
    std::vector<int32_t> partOf(At(nT), -1);
    for (int t = 0; t < nT; ++t) {
        if (tris[t].tag != 0)
            continue;
        const int32_t root = parent[t];
        if (root == t) {
            partOf[At(t)] = static_cast<int32_t>(sizes.size());
            sizes.push_back(0);
        }
        ++sizes[At(partOf[At(root)])];
    }
    return sizes;
}

}   // namespace

void CORVAMeshFunc::PropagateOrientation(CObjTriMesh& mesh, std::vector<CORVAMeshTri*>& stack, int& plus, int& minus)
{
    CORVAMeshEdges* edges = CurrentAdjacency(mesh);
    std::vector<int32_t> indices;
    indices.reserve(stack.size());
    for (CORVAMeshTri* t : stack) {
        const int index = TriangleIndexOf(mesh, t);
        // Only seeds of this mesh with a class can pass one on.
        if (index >= 0 && (t->tag == ClassPlus || t->tag == ClassMinus))
            indices.push_back(index);
    }
    stack.clear();
    if (edges)
        FloodOrientation(mesh, *edges, indices, plus, minus, nullptr);
}

void CORVAMeshFunc::FlipMinorityOrientation(CObjTriMesh& mesh, int plus, int minus)
{
    const int32_t inverted = minus < plus ? ClassMinus : ClassPlus;
    for (CORVAMeshTri& t : mesh.m_vTriangles) {
        if (t.tag == inverted)
            Invert(t);
        if (t.tag != 0)
            t.tag = ClassDone;
    }
}

int CORVAMeshFunc::CountInconsistentTriangles(CObjTriMesh& mesh, std::vector<int32_t>& pairs)
{
    CORVAMeshEdges* edges = EnsureAdjacency(mesh);
    if (!edges)
        return 0;
    const int nT = mesh.GetNumTriangles();
    // Clearing a triangle clears all its entries at once, so a triangle still
    // in the list when its pair comes up has all its appearances left: each
    // is judged by its appearances in the whole list (a last odd entry
    // included), counted in one pass instead of one scan per entry.
    // appearances[t] is negated once t has been judged.
    std::unordered_map<int32_t, int32_t> appearances;
    appearances.reserve(pairs.size());
    for (int32_t t : pairs)
        if (t >= 0)
            ++appearances[t];
    int count = 0;
    const size_t paired = pairs.size() / 2 * 2;
    for (size_t i = 0; i < paired; ++i) {
        const int32_t t = pairs[i];
        if (t < 0)
            continue;
        int32_t& k = appearances[t];
        if (k < 0 || t >= nT) {
            k = -1;
            continue;
        }
        int m = 0;
        for (int s = 0; s < 3; ++s)
            m += edges->GetNeighbourIndex(t, s) >= 0 ? 1 : 0;
        if (k > m - 2)
            ++count;
        k = -1;
    }
    for (int32_t& entry : pairs)
        if (entry >= 0 && appearances[entry] < 0)
            entry = -1;
    return count;
}

// ---- multi-edges ------------------------------------------------------------------------------

int CORVAMeshFunc::FindMultiEdges(CObjTriMesh& mesh, std::vector<int32_t>& codes, std::vector<int32_t>& counts)
{
    codes.clear();
    CORVAMeshEdges* edges = EnsureAdjacency(mesh);
    if (!edges)
        return static_cast<int>(counts.size());
    const int nV = mesh.GetNumPoints();
    // Vertices with a multi-edge to a higher vertex are rare: threads find
    // them first, each vertex on its own, and the pass below walks only
    // them, in vertex order, as a pass over all would. On one thread the
    // pass walks all.
    const int threads = orvena::objects::MeshLoopThreads(At(nV));
    std::vector<uint8_t> multi(At(nV), threads > 1 ? 0 : 1);
    if (threads > 1) {
#pragma omp parallel num_threads(threads)
        {
            std::vector<int32_t> higher;
#pragma omp for schedule(static)
            for (int e = 0; e < nV; ++e) {
                CORVAMeshTri* const* around = nullptr;
                const int n = edges->GetVertexTriangleList(e, around);
                try {
                    higher.clear();
                    for (int i = 0; i < n; ++i)
                        for (int k = 0; k < 3; ++k)
                            if (around[i]->Corner(k) > e)
                                higher.push_back(around[i]->Corner(k));
                    std::sort(higher.begin(), higher.end());
                    for (size_t i = 0; i + 2 < higher.size() && !multi[At(e)]; ++i)
                        multi[At(e)] = higher[i] == higher[i + 2] ? 1 : 0;
                } catch (...) {
                    // Without room for the list the pass below looks itself.
                    multi[At(e)] = 1;
                }
            }
        }
    }
    std::vector<int32_t> counter(At(nV), 0);
    std::vector<int32_t> touched;
    const CORVAMeshTri* tris = mesh.m_vTriangles.data();
    for (int e = 0; e < nV; ++e) {
        if (!multi[At(e)])
            continue;
        CORVAMeshTri* const* around = nullptr;
        const int n = edges->GetVertexTriangleList(e, around);
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k) {
                const int32_t w = around[i]->Corner(k);
                if (w > e && counter[At(w)]++ == 0)
                    touched.push_back(w);
            }
        for (int32_t w : touched) {
            if (counter[At(w)] <= 2)
                continue;
            counts.push_back(counter[At(w)]);
            if (m_pMonitor)
                m_pMonitor->LogFormat("%d-fold edge: %d-%d\n", counter[At(w)], e, w);
            for (int i = 0; i < n; ++i) {
                const CORVAMeshTri& t = *around[i];
                const int se = t.CornerSlot(e);
                const int sw = t.CornerSlot(w);
                if (sw < 0)
                    continue;
                // The side joining e and w, whichever way it runs.
                const int slot = (se + 1) % 3 == sw ? se : sw;
                const int ti = static_cast<int>(&t - tris);
                codes.push_back(3 * ti + slot);
                if (m_pMonitor)
                    m_pMonitor->LogFormat("  tri %d, edge %d\n", ti, slot);
            }
        }
        for (int32_t w : touched)
            counter[At(w)] = 0;
        touched.clear();
    }
    return static_cast<int>(counts.size());
}

int CORVAMeshFunc::RemoveMultiEdges(CObjTriMesh& mesh, CObjTriMesh& out)
{
    std::vector<int32_t> codes, counts;
    FindMultiEdges(mesh, codes, counts);
    if (counts.empty()) {
        if (&out != &mesh)
            out = mesh;
        return 0;
    }
    for (CORVAMeshTri& t : mesh.m_vTriangles)
        t.tag = 0;
    for (int32_t code : codes)
        mesh.m_vTriangles[At(code / 3)].tag = -1;
    mesh.CopyWithoutDeletedTriangles(out);   // in place when out is the mesh
    out.ComputeBoundingBox();
    const int removed = static_cast<int>(codes.size());
    if (m_pMonitor)
        m_pMonitor->LogFormat("Deleted %d tris\n", removed);
    return removed;
}

bool CORVAMeshFunc::HasMultiEdges(CObjTriMesh& mesh)
{
    CORVAMeshEdges* edges = EnsureAdjacency(mesh);
    if (!edges)
        return false;
    const int nV = mesh.GetNumPoints();
    // Counting only corners above i finds every multi-edge from its lower
    // end: an edge i-w of more than two triangles names w more than twice
    // among the corners of i's triangles. Each vertex is answered alone, so
    // the vertices are shared out and any answer "yes" is the answer.
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(nV));
    std::atomic<bool> any{false};
    std::exception_ptr failure;
    std::atomic<bool> failed{false};
#pragma omp parallel num_threads(threads)
    {
        std::vector<int32_t> upper;
#pragma omp for schedule(dynamic, 4096)
        for (int i = 0; i < nV; ++i) {
            if (any.load(std::memory_order_relaxed) || failed.load(std::memory_order_relaxed))
                continue;   // the answer is known; the rest only runs out
            try {
                CORVAMeshTri* const* around = nullptr;
                const int n = edges->GetVertexTriangleList(i, around);
                upper.clear();
                for (int j = 0; j < n; ++j) {
                    // A triangle counts once for w, even one that names i or w
                    // twice (the list, in ascending order, then holds it twice
                    // in a row).
                    if (j > 0 && around[j] == around[j - 1])
                        continue;
                    const CORVAMeshTri& t = *around[j];
                    for (int k = 0; k < 3; ++k) {
                        const int32_t w = t.Corner(k);
                        if (w <= i || (k > 0 && t.i0 == w) || (k == 2 && t.i1 == w))
                            continue;
                        upper.push_back(w);
                    }
                }
                if (upper.size() < 3)
                    continue;
                std::sort(upper.begin(), upper.end());
                for (size_t a = 2; a < upper.size(); ++a)
                    if (upper[a] == upper[a - 2]) {
                        any.store(true, std::memory_order_relaxed);
                        break;
                    }
            } catch (...) {
#pragma omp critical(multi_edge_failure)
                if (!failure)
                    failure = std::current_exception();
                failed.store(true, std::memory_order_relaxed);
            }
        }
    }
    // Thrown where a serial walk would have thrown, once the threads are done.
    if (failure)
        std::rethrow_exception(failure);
    return any.load();
}

// ---- aligning and orienting -------------------------------------------------------------------

void CORVAMeshFunc::AlignNormals(CObjTriMesh& mesh, CObjTriMesh& out)
{
    if (&out != &mesh)
        out = mesh;
    // Tables built here are those of the triangles as they are now.
    const bool builtHere = !HasCurrentAdjacency(out);
    CORVAMeshEdges* edges = EnsureAdjacency(out);
    if (!edges)
        return;
    const int nT = out.GetNumTriangles();

    std::vector<int32_t> codes, counts;
    {
        ScopedLoggingOff quiet(m_pMonitor);
        FindMultiEdges(out, codes, counts);
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("%d / %d multi-edges\n", static_cast<int>(codes.size()), 3 * nT);

    std::vector<CORVAMeshTri>& tris = out.m_vTriangles;
    const int threads = orvena::objects::MeshLoopThreads(At(nT));
#pragma omp parallel for num_threads(threads) schedule(static)
    for (int t = 0; t < nT; ++t)
        tris[At(t)].tag = 0;
    std::vector<int32_t> held;   // triangles on multi-edges, each once
    for (int32_t code : codes) {
        CORVAMeshTri& t = tris[At(code / 3)];
        if (t.tag == 0)
            held.push_back(code / 3);
        t.tag = ClassPlus;
    }

    // Mostly every link is consistent already: then the flood would invert
    // nothing and only mark all triangles done, so that is done at once.
    const bool logging = m_pMonitor && m_pMonitor->m_bLogging;
    const bool consistent = AllLinksConsistent(out, *edges, logging);
    if (consistent && logging) {
        const std::vector<int> sizes = PartSizes(out, *edges);
        for (size_t part = 0; part < sizes.size(); ++part)
            m_pMonitor->LogFormat("Align nrv, part %d: %d:%d\n", static_cast<int>(part), sizes[part], 0);
    }
    if (consistent) {
#pragma omp parallel for num_threads(threads) schedule(static)
        for (int t = 0; t < nT; ++t)
            tris[At(t)].tag = ClassDone;
    }

    // Each part is flooded from its first triangle; its smaller class is
    // inverted right away. Only the part's triangles (and, in the first part,
    // the held ones still carrying class 1) have a class then, so the flip
    // touches just those.
    std::vector<int32_t> stack, reached;
    bool heldPending = !held.empty();
    bool inverted = false;
    int part = 0;
    for (int seed = consistent ? nT : 0; seed < nT; ++seed) {
        if (tris[At(seed)].tag != 0)
            continue;
        tris[At(seed)].tag = ClassPlus;
        int plus = 1, minus = 0;
        reached.assign(1, seed);
        stack.assign(1, seed);
        FloodOrientation(out, *edges, stack, plus, minus, &reached);
        if (heldPending) {
            reached.insert(reached.end(), held.begin(), held.end());
            heldPending = false;
        }
        const int32_t smaller = minus < plus ? ClassMinus : ClassPlus;
        for (int32_t t : reached) {
            CORVAMeshTri& tri = tris[At(t)];
            if (tri.tag == smaller) {
                Invert(tri);
                inverted = true;
            }
            tri.tag = ClassDone;
        }
        if (m_pMonitor)
            m_pMonitor->LogFormat("Align nrv, part %d: %d:%d\n", part, plus, minus);
        ++part;
    }
    // Without any part the held triangles stay as they are, marked done too.
    for (int32_t t : held)
        tris[At(t)].tag = ClassDone;

    // A mesh that was already aligned keeps the neighbour table it came with.
    if (inverted)
        out.RebuildMeshEdges();
    // The vertex sums come from the tables' vertex lists where those are
    // known to be current (the same bits as UpdateNormals).
    if (inverted || builtHere)
        UpdateNormalsWithAdjacency(out);
    else
        out.UpdateNormals(false);
    out.ComputeBoundingBox();
}

int CORVAMeshFunc::OrientNormalsOutward(CObjTriMesh& mesh)
{
    if (mesh.m_vPoints.empty() || mesh.m_vTriangles.empty() || !HasValidCorners(mesh))
        return 1;
    mesh.ComputeBoundingBox();
    float lo[3], hi[3], centre[3];
    mesh.GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    mesh.m_bCenterValid = 0;
    mesh.GetCenter(centre);
    const CORVAMeshGrid* grid = mesh.GetMeshGrid(3.0f * mesh.GetAverageEdgeLength());

    // The same 500 directions on every call: the program's generator seeded
    // with 1, two draws per ray (azimuth, then polar angle).
    CORVARandom::SeedGenerator(1);
    constexpr float pi = std::numbers::pi_v<float>;
    int hits = 0, correct = 0;
    for (int ray = 0; ray < OrientationRays; ++ray) {
        float d[3];
        CORVARandom::DrawDirection(d);
        float boxPoint[3];
        if (!grid ||
            !m_pMathCore->IntersectRayBox(centre, d, lo[0], hi[0], lo[1], hi[1], lo[2], hi[2], boxPoint, nullptr))
            continue;
        const float back[3] = {-d[0], -d[1], -d[2]};
        int triangle = -1;
        float hit[3];
        grid->IntersectRay(boxPoint, back, triangle, hit, nullptr);
        if (triangle < 0)
            continue;
        ++hits;
        float normal[3];
        mesh.ComputeTriangleNormalAt(triangle, normal);
        if (m_pMathCore->AngleBetweenVectors(back, normal) > 0.5f * pi)
            ++correct;
    }
    mesh.DeleteMeshGrid();
    if (m_pMonitor)
        m_pMonitor->LogFormat("Orientation: %d of %d ok\n", correct, hits);
    if (hits == 0 || 2 * correct >= hits)
        return 1;

    // Inverting every triangle turns each edge slot k into slot 2 - k (slot 1
    // keeps its edge) and negates the normals exactly: adjacency and stored
    // normals are brought along instead of being left stale.
    CORVAMeshEdges* edges = mesh.GetMeshEdges();
    const bool edgesCurrent = edges && edges->m_vNeighbours.size() == 3 * mesh.m_vTriangles.size();
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t) {
        CORVAMeshTri& tri = mesh.m_vTriangles[t];
        Invert(tri);
        tri.nx = -tri.nx;
        tri.ny = -tri.ny;
        tri.nz = -tri.nz;
        if (edgesCurrent)
            std::swap(edges->m_vNeighbours[3 * t], edges->m_vNeighbours[3 * t + 2]);
    }
    if (edges && !edgesCurrent)
        mesh.DeleteMeshEdges();
    for (CORVAPt& p : mesh.m_vPoints) {
        p.nx = -p.nx;
        p.ny = -p.ny;
        p.nz = -p.nz;
    }
    return 0;
}

// ---- commands -------------------------------------------------------------------------------

void CORVAMeshFunc::RemoveMultiEdgesCommand(const std::vector<CORVAObject*>& objects)
{
    orvena::platform::KeepOldDataRequest request{"Remove multi-edges", orvena::document::KeepOldDataPreset(*this)};
    if (!orvena::platform::AskKeepOldData(request))
        return;
    const ObjectCommand command{.undoLabel = "Remove multi-edges",
                                .resultStatus = "Cleaned",
                                .keepOldData = request.keepOldData != 0};
    RunObjectCommand<CObjTriMesh>(*this, command, objects, [this](CObjTriMesh& mesh) -> std::unique_ptr<CObjTriMesh> {
        auto result = std::make_unique<CObjTriMesh>();
        RemoveMultiEdges(mesh, *result);
        result->SetDisplayMode(mesh.GetDisplayMode());
        return result;
    });
}

void CORVAMeshFunc::AlignNormalsCommand(const std::vector<CORVAObject*>& objects)
{
    orvena::platform::KeepOldDataRequest request{"Align Normals", orvena::document::KeepOldDataPreset(*this)};
    if (!orvena::platform::AskKeepOldData(request))
        return;
    const ObjectCommand command{.undoLabel = "Align Normals",
                                .statusText = "Alinging...",
                                .resultStatus = "Normals Aligned",
                                .keepOldData = request.keepOldData != 0,
                                .stopwatchLabel = "Aligning Normals"};
    RunObjectCommand<CObjTriMesh>(*this, command, objects, [this](CObjTriMesh& mesh) -> std::unique_ptr<CObjTriMesh> {
        auto result = std::make_unique<CObjTriMesh>();
        AlignNormals(mesh, *result);
        result->SetDisplayMode(mesh.GetDisplayMode());
        return result;
    });
}
