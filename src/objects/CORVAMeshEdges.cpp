#include "objects/CORVAMeshEdges.h"

#include <omp.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "core/CORVAMonitor.h"
#include "objects/CObjTriMesh.h"
#include "objects/LoopGrain.h"
#include "objects/MeshIncidence.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVAView.h"

namespace {

// A fan walk stops and shows what it collected after this many triangles.
constexpr size_t FanWalkLimit = 20;

// New storage of a large table on huge pages (see AskHugePages): only when
// the reserve just gave the empty table new storage, nothing written yet.
template <class Table>
void ReserveOnHugePages(Table& table, size_t room)
{
    const auto* before = table.data();
    table.reserve(room);
    if (table.data() != before && table.empty())
        orvena::objects::detail::AskHugePages(table.data(), table.capacity() * sizeof(typename Table::value_type));
}

}   // namespace

CORVAMeshEdges::CORVAMeshEdges(CObjTriMesh* mesh, Also also) : m_pMesh(mesh)
{
    Build(also);
    m_vTagSave.reserve(20);
}

CORVAMeshEdges::~CORVAMeshEdges() {}

void CORVAMeshEdges::Build(Also also)
{
    std::vector<CORVAMeshTri>& triangles = m_pMesh->m_vTriangles;
    CORVAMeshTri* base = triangles.data();
    const int64_t nT = static_cast<int64_t>(triangles.size());
    const int64_t nP = static_cast<int64_t>(m_pMesh->m_vPoints.size());

    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(nT),
                                                         orvena::objects::LoopGrain::Adjacency);
    // Room for an eighth more: the triangles of a few hole patches appended
    // to the mesh then extend the tables in place (AppendTriangles) instead
    // of moving them. Reserved storage is not touched until it is used.
    const size_t slots = static_cast<size_t>(3 * nT), rows = static_cast<size_t>(nP) + 1;
    ReserveOnHugePages(m_vNeighbours, slots + slots / 8);
    ReserveOnHugePages(m_vVertexTriangles, slots + slots / 8);
    ReserveOnHugePages(m_vVertexOffsets, rows + rows / 8);
    // Every entry is written below; the storage is not initialised first.
    m_vNeighbours.resize(static_cast<size_t>(3 * nT));
    m_vVertexOffsets.resize(static_cast<size_t>(nP) + 1);
    m_vVertexTriangles.resize(static_cast<size_t>(3 * nT));
    orvena::objects::detail::BuildVertexIncidence(base, nT, nP, threads, m_vVertexOffsets.data(),
                                                  m_vVertexTriangles.data(), [base](int64_t t) { return base + t; });

    // Neighbour across slot s of t: the other triangle that uses both end
    // vertices, the highest-indexed one on a non-manifold edge. Each vertex
    // answers for the slots that start at it; every slot starts at exactly
    // one vertex, so each entry of the table is written once, by one thread.
    // The triangles of the row a few vertices on are asked for while this
    // row's slots are set: a row's first reads of its triangles are misses
    // that the search's branches would otherwise wait for one at a time.
    CORVAMeshTri* const* rowEntries = m_vVertexTriangles.data();
    const int32_t* rowStart = m_vVertexOffsets.data();
    constexpr int64_t RowsAhead = 8;
    CORVAPt* const normals = also == Also::VertexNormals ? m_pMesh->m_vPoints.data() : nullptr;
#pragma omp parallel for schedule(dynamic, orvena::objects::detail::VertexChunk(nP, threads)) num_threads(threads)
    for (int64_t v = 0; v < nP; ++v) {
        if (v + RowsAhead < nP)
            for (int32_t e = rowStart[v + RowsAhead], end = rowStart[v + RowsAhead + 1]; e < end; ++e)
                __builtin_prefetch(&rowEntries[e]->i0);
        SetSlotsAt(v);
        if (normals)
            orvena::objects::detail::SetNormalFromTriangles(*m_pMathCore, rowEntries + rowStart[v],
                                                            rowStart[v + 1] - rowStart[v], normals[v]);
    }
    m_pBuiltOn = base;
}

// The list of the slot's start vertex a is ascending, so walking it
// backwards and testing each triangle's corners for b meets the
// highest-indexed other triangle first (no mark arrays needed).
void CORVAMeshEdges::SetSlotsAt(int64_t v)
{
    const CORVAMeshTri* base = m_pMesh->m_vTriangles.data();
    CORVAMeshTri* const* first = m_vVertexTriangles.data() + m_vVertexOffsets[static_cast<size_t>(v)];
    CORVAMeshTri* const* last = m_vVertexTriangles.data() + m_vVertexOffsets[static_cast<size_t>(v) + 1];
    int32_t* neighbours = m_vNeighbours.data();
    for (CORVAMeshTri* const* it = first; it < last; ++it) {
        const CORVAMeshTri* tri = *it;
        if (it > first && it[-1] == tri)
            continue;   // a triangle naming v twice: its slots are done
        const size_t t = static_cast<size_t>(tri - base);
        for (int s = 0; s < 3; ++s) {
            if (tri->Corner(s) != v)
                continue;
            const int32_t b = tri->Corner((s + 1) % 3);
            int32_t across = -1;
            for (CORVAMeshTri* const* u = last; u > first;) {
                const CORVAMeshTri* other = *--u;
                if (other != tri && (other->i0 == b || other->i1 == b || other->i2 == b)) {
                    across = static_cast<int32_t>(other - base);
                    break;
                }
            }
            neighbours[3 * t + s] = across;
        }
    }
}

void CORVAMeshEdges::AppendTriangles()
{
    std::vector<CORVAMeshTri>& triangles = m_pMesh->m_vTriangles;
    CORVAMeshTri* base = triangles.data();
    const size_t nT = triangles.size(), nP = m_pMesh->m_vPoints.size();
    const size_t oldT = m_vNeighbours.size() / 3, oldP = m_vVertexOffsets.empty() ? 0 : m_vVertexOffsets.size() - 1;
    if (nT < oldT || nP < oldP || oldP == 0 || m_vVertexTriangles.size() != 3 * oldT ||
        m_vNeighbours.size() != 3 * oldT) {
        Build();
        return;
    }
    // The vertices the new triangles touch, ascending, with their number of
    // new corners: work in the appended triangles only. Corners on vertices
    // added since the build are counted in a table over those vertices, the
    // others sorted; the added ones follow the old ones in `touched`.
    const int32_t firstNewVertex = static_cast<int32_t>(oldP);
    std::vector<int32_t> corners, touched, added, newSlot(nP - oldP, 0);
    corners.reserve(3 * (nT - oldT));
    for (size_t t = oldT; t < nT; ++t)
        for (int c = 0; c < 3; ++c) {
            const int32_t v = triangles[t].Corner(c);
            if (v >= firstNewVertex)
                ++newSlot[static_cast<size_t>(v - firstNewVertex)];
            else
                corners.push_back(v);
        }
    std::sort(corners.begin(), corners.end());
    for (size_t k = 0; k < corners.size();) {
        const size_t from = k;
        while (k < corners.size() && corners[k] == corners[from])
            ++k;
        touched.push_back(corners[from]);
        added.push_back(static_cast<int32_t>(k - from));
    }
    const auto oldTouched = static_cast<std::ptrdiff_t>(touched.size());
    // From here on newSlot holds each added vertex's place in `touched`.
    for (size_t v = 0; v < newSlot.size(); ++v)
        if (newSlot[v] > 0) {
            touched.push_back(firstNewVertex + static_cast<int32_t>(v));
            added.push_back(newSlot[v]);
            newSlot[v] = static_cast<int32_t>(touched.size()) - 1;
        }
    auto touchedAt = [&](int32_t v) -> size_t {
        if (v >= firstNewVertex)
            return static_cast<size_t>(newSlot[static_cast<size_t>(v - firstNewVertex)]);
        return static_cast<size_t>(std::lower_bound(touched.begin(), touched.begin() + oldTouched, v) -
                                   touched.begin());
    };

    // Rows below the first touched vertex keep their place; each row from it
    // on moves up by the new entries of the rows below it, and a touched row
    // gets room for its own after its old ones. New vertices' rows start
    // empty at the end. Between two touched vertices every row moves by the
    // same amount, so the rows there move as one block; the blocks move from
    // the top down, each before a block below can overwrite it. When the
    // triangle vector was reallocated, the old entries are first pointed at
    // the triangles' new place.
    const CORVAMeshTri* oldBase = m_pBuiltOn;
    const int32_t oldTotal = m_vVertexOffsets[oldP];
    m_vVertexOffsets.resize(nP + 1);
    m_vVertexTriangles.resize(3 * nT);
    CORVAMeshTri** lists = m_vVertexTriangles.data();
    int32_t* offsets = m_vVertexOffsets.data();
    if (oldBase != base)
        for (int32_t k = 0; k < oldTotal; ++k)
            lists[k] = base + (lists[k] - oldBase);
    // below[j]: the new entries of the touched rows before touched[j].
    std::vector<int32_t> below(touched.size() + 1, 0);
    for (size_t j = 0; j < touched.size(); ++j)
        below[j + 1] = below[j] + added[j];
    offsets[nP] = oldTotal + below.back();
    auto oldStartOf = [&](size_t v) { return v < oldP ? offsets[v] : oldTotal; };
    // Rows lo .. hi - 1 by `shift`; oldEnd is the old start of row hi. The
    // old start of row lo.
    auto moveRows = [&](size_t lo, size_t hi, int32_t shift, int32_t oldEnd) {
        if (lo >= hi)
            return oldEnd;
        const int32_t oldStart = oldStartOf(lo);
        if (shift != 0 && oldEnd > oldStart)
            std::memmove(lists + oldStart + shift, lists + oldStart,
                         static_cast<size_t>(oldEnd - oldStart) * sizeof(CORVAMeshTri*));
        const size_t oldRows = std::min(hi, oldP);
        for (size_t v = lo; v < oldRows; ++v)
            offsets[v] += shift;
        for (size_t v = std::max(lo, oldP); v < hi; ++v)
            offsets[v] = oldTotal + shift;
        return oldStart;
    };
    // Where each touched row's new entries go, in the order of `touched`.
    std::vector<int32_t> next(touched.size());
    int32_t oldEnd = oldTotal;
    size_t hi = nP;
    for (size_t j = touched.size(); j-- > 0;) {
        const size_t v = static_cast<size_t>(touched[j]);
        oldEnd = moveRows(v + 1, hi, below[j + 1], oldEnd);
        const int32_t oldStart = moveRows(v, v + 1, below[j], oldEnd);
        next[j] = oldStart + below[j] + (oldEnd - oldStart);
        oldEnd = oldStart;
        hi = v;
    }
    // New vertices below the first touched one have empty rows.
    for (size_t v = oldP; v < hi; ++v)
        offsets[v] = oldTotal;
    // The new entries after each row's old ones, in triangle order.
    for (size_t t = oldT; t < nT; ++t)
        for (int c = 0; c < 3; ++c)
            lists[next[touchedAt(triangles[t].Corner(c))]++] = base + t;

    // A slot's neighbour depends only on the row of its start vertex: the
    // slots that start at touched vertices are set again, the new ones
    // among them.
    m_vNeighbours.resize(3 * nT, -1);
    for (int32_t v : touched)
        SetSlotsAt(v);
    m_pBuiltOn = base;
}

int CORVAMeshEdges::GetAdjacentTriangles(int t, std::vector<CORVAMeshTri*>& out) const
{
    for (int s = 0; s < 3; ++s)
        out.push_back(GetNeighbour(t, s));
    return 3;
}

int CORVAMeshEdges::GetVertexTriangles(int v, std::vector<CORVAMeshTri*>& out) const
{
    const int32_t first = m_vVertexOffsets[v];
    const int32_t last = m_vVertexOffsets[v + 1];
    out.insert(out.end(), m_vVertexTriangles.begin() + first, m_vVertexTriangles.begin() + last);
    return last - first;
}

int CORVAMeshEdges::GetVertexTriangleList(int v, CORVAMeshTri* const*& first) const
{
    const int count = m_vVertexOffsets[v + 1] - m_vVertexOffsets[v];
    if (count > 0)
        first = m_vVertexTriangles.data() + m_vVertexOffsets[v];
    return count;
}

int CORVAMeshEdges::GetEdgeTriangles(int va, int vb, int32_t out[2]) const
{
    out[0] = out[1] = -1;
    if (va == vb)
        return 0;
    const CORVAMeshTri* base = m_pMesh->m_vTriangles.data();
    int count = 0;
    for (int32_t i = m_vVertexOffsets[va]; i < m_vVertexOffsets[va + 1] && count < 2; ++i) {
        const CORVAMeshTri* tri = m_vVertexTriangles[i];
        const int32_t a = tri->i0, b = tri->i1, c = tri->i2;
        int s = -1;
        if (a == vb)
            s = (b == va) ? 0 : 2;
        if (b == vb)
            s = (c == va) ? 1 : 0;
        if (c == vb)
            s = (a == va) ? 2 : 1;
        if (s < 0)
            continue;
        out[count++] = static_cast<int32_t>(3 * (tri - base) + s);
    }
    return count;
}

int CORVAMeshEdges::GetNeighbourVertices(int v, std::vector<CORVAPt*>& out)
{
    std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    const int32_t first = m_vVertexOffsets[v];
    const int32_t last = m_vVertexOffsets[v + 1];

    m_vTagSave.clear();
    for (int32_t i = first; i < last; ++i) {
        const CORVAMeshTri* tri = m_vVertexTriangles[i];
        m_vTagSave.push_back(points[tri->i0].tag);
        m_vTagSave.push_back(points[tri->i1].tag);
        m_vTagSave.push_back(points[tri->i2].tag);
    }
    m_vTagSave.push_back(points[v].tag);

    for (int32_t i = first; i < last; ++i) {
        const CORVAMeshTri* tri = m_vVertexTriangles[i];
        points[tri->i0].tag = 0;
        points[tri->i1].tag = 0;
        points[tri->i2].tag = 0;
    }
    points[v].tag = 1;
    for (int32_t i = first; i < last; ++i) {
        const CORVAMeshTri* tri = m_vVertexTriangles[i];
        for (int k = 0; k < 3; ++k) {
            CORVAPt& p = points[tri->Corner(k)];
            if (p.tag == 0) {
                p.tag = 1;
                out.push_back(&p);
            }
        }
    }

    // Restore in saving order, so that a corner listed twice ends with the
    // tag it had before the call.
    size_t saved = 0;
    for (int32_t i = first; i < last; ++i) {
        const CORVAMeshTri* tri = m_vVertexTriangles[i];
        points[tri->i0].tag = m_vTagSave[saved++];
        points[tri->i1].tag = m_vTagSave[saved++];
        points[tri->i2].tag = m_vTagSave[saved++];
    }
    points[v].tag = m_vTagSave[saved];
    return static_cast<int>(out.size());
}

int CORVAMeshEdges::AppendNeighbourVerticesUsingTags(int v, std::vector<CORVAPt*>& out)
{
    std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    const size_t before = out.size();
    points[v].tag = 1;
    for (int32_t i = m_vVertexOffsets[v]; i < m_vVertexOffsets[v + 1]; ++i) {
        const CORVAMeshTri* tri = m_vVertexTriangles[i];
        for (int k = 0; k < 3; ++k) {
            CORVAPt& p = points[tri->Corner(k)];
            if (p.tag == 0) {
                p.tag = 1;
                out.push_back(&p);
            }
        }
    }
    points[v].tag = 0;
    for (size_t i = before; i < out.size(); ++i)
        out[i]->tag = 0;
    return static_cast<int>(out.size() - before);
}

int CORVAMeshEdges::AppendNeighbourVertices(int v, std::vector<CORVAPt*>& out, std::vector<uint32_t>& bits)
{
    std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    auto isSet = [&bits](int32_t i) { return (bits[static_cast<uint32_t>(i) >> 5] >> (i & 31)) & 1u; };
    auto set = [&bits](int32_t i) { bits[static_cast<uint32_t>(i) >> 5] |= 1u << (i & 31); };
    auto clear = [&bits](int32_t i) { bits[static_cast<uint32_t>(i) >> 5] &= ~(1u << (i & 31)); };

    const size_t before = out.size();
    std::vector<int32_t> appended;
    set(v);
    for (int32_t i = m_vVertexOffsets[v]; i < m_vVertexOffsets[v + 1]; ++i) {
        const CORVAMeshTri* tri = m_vVertexTriangles[i];
        for (int k = 0; k < 3; ++k) {
            const int32_t c = tri->Corner(k);
            if (!isSet(c)) {
                set(c);
                out.push_back(&points[c]);
                appended.push_back(c);
            }
        }
    }
    clear(v);
    for (int32_t c : appended)
        clear(c);
    return static_cast<int>(out.size() - before);
}

int CORVAMeshEdges::WalkFanDirection(int start, int v, bool forward, std::vector<CORVAMeshTri*>& out, size_t& collected)
{
    // Returns 1 when the walk came back to start (closed fan), 0 at a border,
    // -1 when the collection limit was reached.
    CORVAMeshTri* base = m_pMesh->m_vTriangles.data();
    const CORVAMeshTri* startTri = base + start;
    const int slot = startTri->CornerSlot(v);
    // Forward leaves across the slot that starts at v, backward across the
    // slot that ends at v.
    const int firstSlot = forward ? slot : (slot + 2) % 3;
    const CORVAMeshTri* previous = startTri;
    CORVAMeshTri* current = GetNeighbour(start, firstSlot);
    while (current) {
        if (current == startTri)
            return 1;
        out.push_back(current);
        if (++collected >= FanWalkLimit)
            return -1;
        const int t = static_cast<int>(current - base);
        CORVAMeshTri* next = nullptr;
        for (int s = 0; s < 3; ++s) {
            const bool touchesV = current->Corner(s) == v || current->Corner((s + 1) % 3) == v;
            CORVAMeshTri* candidate = GetNeighbour(t, s);
            if (touchesV && candidate != previous) {
                next = candidate;
                break;
            }
        }
        previous = current;
        current = next;
    }
    return 0;
}

int CORVAMeshEdges::WalkVertexFan(int t, int v, std::vector<CORVAMeshTri*>& out)
{
    CORVAMeshTri* tri = &m_pMesh->m_vTriangles[t];
    if (tri->CornerSlot(v) < 0)
        return 0;
    const size_t from = out.size();
    out.push_back(tri);
    size_t collected = 1;
    int result = WalkFanDirection(t, v, true, out, collected);
    if (result == 0)
        result = WalkFanDirection(t, v, false, out, collected);
    if (result < 0)
        ShowFan(v, out, from);
    return static_cast<int>(out.size());
}

void CORVAMeshEdges::ShowFan(int v, const std::vector<CORVAMeshTri*>& out, size_t from)
{
    const std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    const CORVAMeshTri* base = m_pMesh->m_vTriangles.data();
    if (m_pView) {
        m_pView->ClearTemporaryObjects();
        m_pView->AddTemporaryMesh(*m_pMesh, 14, 15);
    }
    for (size_t i = from; i < out.size(); ++i) {
        const CORVAMeshTri* tri = out[i];
        if (m_pView)
            m_pView->AddMarkerTriangle(&points[tri->i0].x, &points[tri->i1].x, &points[tri->i2].x, 0);
        if (m_pMonitor)
            m_pMonitor->LogFormat("tri = %d, v1 = %d, v2 = %d, v3 = %d\n", static_cast<int>(tri - base), tri->i0,
                                  tri->i1, tri->i2);
    }
    if (m_pView)
        m_pView->AddMarkerPoint(&points[v].x, 3.0f, 2);
}

void CORVAMeshEdges::DumpEdges()
{
    Build();
    const CORVAMeshTri* base = m_pMesh->m_vTriangles.data();
    const int nT = static_cast<int>(m_pMesh->m_vTriangles.size());
    auto index = [base](const CORVAMeshTri* tri) { return tri ? static_cast<int>(tri - base) : -1; };
    auto logTable = [&]() {
        if (!m_pMonitor)
            return;
        for (int t = 0; t < nT; ++t)
            m_pMonitor->LogFormat("tri %d:\t%d\t%d\t%d\n", t, index(GetNeighbour(t, 0)), index(GetNeighbour(t, 1)),
                                  index(GetNeighbour(t, 2)));
    };
    logTable();
    m_vNeighbours.assign(3 * static_cast<size_t>(nT), -1);
    ScopedStopwatch stopwatch(m_pMonitor, "Edges");
    // Directed edge (a, b) -> edge identifier; only oppositely oriented
    // edges are matched.
    std::map<std::pair<int32_t, int32_t>, int32_t> open;
    CORVAMeshTri* triangles = m_pMesh->m_vTriangles.data();
    for (int t = 0; t < nT; ++t) {
        for (int s = 0; s < 3; ++s) {
            const int32_t a = triangles[t].Corner(s);
            const int32_t b = triangles[t].Corner((s + 1) % 3);
            auto it = open.find({b, a});
            if (it != open.end()) {
                const int32_t u = it->second / 3, r = it->second % 3;
                m_vNeighbours[3 * static_cast<size_t>(t) + s] = u;
                m_vNeighbours[3 * static_cast<size_t>(u) + r] = t;
                open.erase(it);
            } else {
                open[{a, b}] = 3 * t + s;
            }
        }
    }
    logTable();
}
