/*
 * Grows triangles over a point cloud and turns the edges left open into one ordered loop.
 * FindBorder copies positions and tags into a compact array and calls GrowRegion for points that
 * are still free; that pops edges from the front, asks TryTriangle for a third corner and records
 * it through AddTriangleEdges and AddTriangle. The front is cleared per region but the side table
 * is not, so ExtractBorder sees the open edges of all regions together. Searches share the
 * neighbour lists, so a new query overwrites the previous result. The cloud's points must not move
 * in memory during a run.
 */
#include "mesh/topology/CORVAFindBorder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/Vec3.h"
#include "mesh/meshing/CMeshOrgDlg.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CORVACloudGrid.h"

namespace {

using orvena::core::Cross3;
using orvena::core::Dot3;

// The rounding of the edge angles: whole degrees, halves away from zero.
int WholeDegrees(float radians) { return static_cast<int>(std::lround(radians * 180.0f / 3.1415927f)); }

// Callers read three floats from here, so x, y and z of CORVAPt must lie one after another in
// memory.
const float* Coords(const CORVAPt& p) { return &p.x; }

// Cosine of the angle at V between V->P and V->Q, from the same single-
// precision legs as CORVAMathCore::AngleAtVertex but in double; a leg of zero
// length reads as a right angle, as there.
double CosineAtVertex(const float* P, const float* V, const float* Q)
{
    const float u[3] = {P[0] - V[0], P[1] - V[1], P[2] - V[2]};
    const float w[3] = {Q[0] - V[0], Q[1] - V[1], Q[2] - V[2]};
    double uu = 0.0, ww = 0.0, uw = 0.0;
    for (int k = 0; k < 3; ++k) {
        uu += static_cast<double>(u[k]) * u[k];
        ww += static_cast<double>(w[k]) * w[k];
        uw += static_cast<double>(u[k]) * w[k];
    }
    // Testing both squared lengths avoids 0/0 for coincident points. Legs (1,0,0) and (1,1,0) give
    // 1 / sqrt(1 * 2), about 0.707, the cosine of 45 degrees.
    return uu > 0.0 && ww > 0.0 ? uw / std::sqrt(uu * ww) : 0.0;
}

}   // namespace

// ---- the side table -------------------------------------------------------------------------

void CORVAFindBorder::CEdges::SideTable::Reserve(size_t entries)
{
    // Load at most 0.7 (linear probing stays short up to there).
    size_t capacity = 64;
    // Integer form of entries / capacity <= 0.7. For 600 entries 512 slots fail (3584 < 6000) and
    // 1024 pass (7168). Doubling from 64 keeps the power of two that m_nMask relies on.
    while (capacity * 7 < entries * 10)
        capacity *= 2;
    if (capacity > m_vSlots.size())
        Rehash(capacity);
}

void CORVAFindBorder::CEdges::SideTable::Release()
{
    // clear() would keep the capacity; after the swap the old block goes with the temporary.
    std::vector<Slot>().swap(m_vSlots);
    m_nSize = 0;
    m_nMask = 0;
    m_nShift = 64;
}

void CORVAFindBorder::CEdges::SideTable::Rehash(size_t capacity)
{
    std::vector<Slot> old;
    old.swap(m_vSlots);
    m_vSlots.assign(capacity, Slot{EmptyKey, Side{0, 0, 0}});
    m_nMask = capacity - 1;
    // SlotOf takes the top bits of a 64-bit product, so the shift is 64 minus log2(capacity): 64
    // slots take six halvings and give 58, which leaves slot numbers 0 to 63.
    m_nShift = 64;
    for (size_t c = capacity; c > 1; c >>= 1)
        --m_nShift;
    for (const Slot& slot : old) {
        if (slot.key == EmptyKey)
            continue;
        // The slot depends on the shift, so entries are placed anew. The old keys are distinct, so
        // finding a free slot is enough.
        size_t at = SlotOf(slot.key);
        while (m_vSlots[at].key != EmptyKey)
            at = (at + 1) & m_nMask;
        m_vSlots[at] = slot;
    }
}

CORVAFindBorder::CEdges::Side* CORVAFindBorder::CEdges::SideTable::Find(uint64_t key)
{
    // A released table has no slots and a shift of 64, which is undefined for a 64-bit value, so
    // this test must come before SlotOf.
    if (m_nSize == 0)
        return nullptr;
    // The load limit in Emplace leaves empty slots, so the probe ends. As entries are not removed
    // singly, an empty slot proves the key absent.
    for (size_t at = SlotOf(key);; at = (at + 1) & m_nMask) {
        Slot& slot = m_vSlots[at];
        if (slot.key == key)
            return &slot.side;
        if (slot.key == EmptyKey)
            return nullptr;
    }
}

const CORVAFindBorder::CEdges::Side* CORVAFindBorder::CEdges::SideTable::Find(uint64_t key) const
{
    return const_cast<SideTable*>(this)->Find(key);
}

CORVAFindBorder::CEdges::Side& CORVAFindBorder::CEdges::SideTable::Emplace(uint64_t key, const Side& side)
{
    // Growing first also gives an unused table its first 64 slots. Of those 44 can fill; the 45th
    // entry (450 > 448) doubles the table. Rehash moves the slots, so pointers from Find and
    // references from earlier calls must not be used after this.
    if ((m_nSize + 1) * 10 > m_vSlots.size() * 7)
        Rehash(m_vSlots.empty() ? 64 : 2 * m_vSlots.size());
    for (size_t at = SlotOf(key);; at = (at + 1) & m_nMask) {
        Slot& slot = m_vSlots[at];
        if (slot.key == key)
            return slot.side;
        if (slot.key == EmptyKey) {
            slot.key = key;
            slot.side = side;
            ++m_nSize;
            return slot.side;
        }
    }
}

// ---- the edge maps --------------------------------------------------------------------------

CORVAFindBorder::CEdges::CEdges() {}

CORVAFindBorder::CEdges::~CEdges() {}

void CORVAFindBorder::CEdges::Reset(CObjPtCloud* cloud, std::vector<CORVAPt>* normals, std::vector<CORVAPt>* vertices)
{
    // The side map is left alone; Clear empties it at the end of a run. Only the addresses of the
    // lists are kept, so they must outlive their use here.
    m_Front.clear();
    m_pCloud = cloud;
    m_pNormals = normals;
    m_pVertices = vertices;
}

// A triangulation has about three edges per point, and both directions of an edge are stored,
// hence six. For 1000 points that asks for 6000 entries and gives 16384 slots.
void CORVAFindBorder::CEdges::ReserveForPoints(size_t points) { m_Sides.Reserve(6 * points); }

void CORVAFindBorder::CEdges::Clear()
{
    m_Sides.Release();
    m_Front.clear();
    m_vBorder.clear();
    m_vVisited.clear();
}

const CORVAFindBorder::CEdges::Side* CORVAFindBorder::CEdges::FindSide(int from, int to) const
{
    return m_Sides.Find(Key(from, to));
}

int CORVAFindBorder::CEdges::GetCandidate(int from, int to) const
{
    const Side* side = FindSide(from, to);
    // -2 stands for an absent edge and also for a side entered without a search; CachedPivot
    // treats both as unanswered.
    return side ? side->candidate : -2;
}

bool CORVAFindBorder::CEdges::IsUsable(int from, int to) const
{
    const Side* side = FindSide(from, to);
    return !side || side->triangle < 0;
}

// Compares the known triangle's normal with that of (v, u, candidate). A flat continuation gives 0
// and is expanded early, a right-angled fold gives 90 and waits, and an edge without a candidate
// gets 180 and sorts to the back.
int CORVAFindBorder::CEdges::EdgeAngle(int v, int u, const float* normal, int candidate) const
{
    if (candidate < 0)
        return 180;
    const std::vector<CORVAPt>& pts = m_pCloud->m_vPoints;
    float n[3];
    m_MathCore.ComputeTriangleNormal(Coords(pts[static_cast<size_t>(v)]), Coords(pts[static_cast<size_t>(u)]),
                                     Coords(pts[static_cast<size_t>(candidate)]), n);
    return WholeDegrees(m_MathCore.AngleBetweenVectors(normal, n));
}

// The cloud point's tag is an index into the vertex list, and the tag of that entry counts its
// open edges. A corner not yet listed has a negative tag and is passed over; AddTriangle starts it
// at 2.
void CORVAFindBorder::CEdges::ChangeFrontCount(int point, int delta)
{
    const int32_t tag = m_pCloud->m_vPoints[static_cast<size_t>(point)].tag;
    if (tag >= 0)
        (*m_pVertices)[static_cast<size_t>(tag)].tag += delta;
}

// The open-edge counts are not touched, because AddTriangle enters the three corners afterwards
// with a count of 2. Storing ~t marks an edge as open even for triangle 0, since ~0 is -1 where
// negation would leave 0.
void CORVAFindBorder::CEdges::AddSeedEdges(int i, int j, int k, const int* candidates, const float* normal, int t)
{
    const int sides[3][2] = {{i, j}, {j, k}, {k, i}};
    for (int s = 0; s < 3; ++s) {
        const int u = sides[s][0], v = sides[s][1];
        m_Sides.Emplace(Key(u, v), Side{-2, t, 180});
        const int angle = EdgeAngle(v, u, normal, candidates[s]);
        m_Sides.Emplace(Key(v, u), Side{candidates[s], ~t, angle});
        m_Front.insert(FrontEdge{angle, v, u, candidates[s], ~t});
    }
}

void CORVAFindBorder::CEdges::AddTriangleEdges(int a, int b, int c, int d, int e, const float* normal, int t)
{
    // PopFront has already taken this edge out of the front; the non-negative triangle now closes
    // it in the side map too.
    if (Side* side = m_Sides.Find(Key(a, b)))
        side->triangle = t;
    ChangeFrontCount(a, -1);
    ChangeFrontCount(b, -1);
    AddSide(b, c, normal, d, t);
    AddSide(c, a, normal, e, t);
}

void CORVAFindBorder::CEdges::AddSide(int u, int v, const float* normal, int candidate, int t)
{
    Side* present = m_Sides.Find(Key(u, v));
    if (!present) {
        m_Sides.Emplace(Key(u, v), Side{-2, t, 180});
        const int angle = EdgeAngle(v, u, normal, candidate);
        m_Sides.Emplace(Key(v, u), Side{candidate, ~t, angle});
        m_Front.insert(FrontEdge{angle, v, u, candidate, ~t});
        ChangeFrontCount(u, 1);
        ChangeFrontCount(v, 1);
        return;
    }
    // A side that is present here is an open one, since CachedPivot and SearchPivot turn down a
    // corner whose sides already have a triangle.
    present->triangle = t;
    // The ordering compares angle, from and to only, so the two zeros do not matter, but the angle
    // must be the stored one. An edge popped earlier without finding a corner is no longer in the
    // front, and erase then does nothing.
    m_Front.erase(FrontEdge{present->angle, u, v, 0, 0});
    ChangeFrontCount(u, -1);
    ChangeFrontCount(v, -1);
}

bool CORVAFindBorder::CEdges::PopFront(int& from, int& to, int& triangle)
{
    if (m_Front.empty())
        return false;
    const auto first = m_Front.begin();
    from = first->from;
    to = first->to;
    // Complementing again restores the index: 7 is stored as -8, and ~(-8) is 7. The edge stays
    // open in the side map, so if no corner is found it becomes part of the border.
    triangle = ~first->triangle;
    m_Front.erase(first);
    return true;
}

int CORVAFindBorder::CEdges::NextBorderEdge(size_t current, size_t start) const
{
    const int end = To(m_vBorder[current]);
    // Key(end, 0) is not above any key leaving this point, so the search lands on its first border
    // edge. Several may leave one point where loops touch; the lowest usable one is taken.
    auto it = std::lower_bound(m_vBorder.begin(), m_vBorder.end(), Key(end, 0));
    for (; it != m_vBorder.end() && From(*it) == end; ++it) {
        const size_t index = static_cast<size_t>(it - m_vBorder.begin());
        // The start edge is already marked visited but must be accepted, or a walk that has come
        // round could run on into another loop touching the same point.
        if (!m_vVisited[index] || index == start)
            return static_cast<int>(index);
    }
    return -1;
}

void CORVAFindBorder::CEdges::ExtractLoop(size_t start, CObjPtCloud& out)
{
    size_t current = start;
    for (;;) {
        m_vVisited[current] = 1;
        // Adding the point an edge starts from gives a loop without a repeated end: edges 3-7, 7-9
        // and 9-3 yield 3, 7, 9.
        out.AddPoint(m_pCloud->m_vPoints[static_cast<size_t>(From(m_vBorder[current]))]);
        const int next = NextBorderEdge(current, start);
        if (next < 0 || static_cast<size_t>(next) == start)
            return;
        current = static_cast<size_t>(next);
    }
}

int CORVAFindBorder::CEdges::ExtractBorder(CObjPtCloud& out)
{
    m_vBorder.clear();
    double zSum = 0.0;
    for (const SideTable::Slot& slot : m_Sides.Slots()) {
        if (slot.key == SideTable::EmptyKey)
            continue;
        // An open entry is the reverse of a triangle's side, so its key is turned round to follow
        // the triangle's own direction. A closed entry adds its triangle's z, which therefore
        // counts three times, once per side, without changing the sign of the sum.
        if (slot.side.triangle < 0)
            m_vBorder.push_back(Key(To(slot.key), From(slot.key)));
        else
            zSum += (*m_pNormals)[static_cast<size_t>(slot.side.triangle)].z;
    }
    // Table order follows the hash. Sorting makes the loops independent of it and allows the
    // binary search in NextBorderEdge.
    std::sort(m_vBorder.begin(), m_vBorder.end());
    m_vVisited.assign(m_vBorder.size(), 0);

    CObjPtCloud longest;
    CObjPtCloud loop;
    for (size_t e = 0; e < m_vBorder.size(); ++e) {
        if (m_vVisited[e])
            continue;
        loop.m_vPoints.clear();
        ExtractLoop(e, loop);
        // Longest means most points, not greatest length, and the strict comparison keeps the
        // earlier loop on a tie.
        if (loop.GetNumPoints() > longest.GetNumPoints())
            std::swap(longest.m_vPoints, loop.m_vPoints);
    }
    m_vBorder.clear();
    m_vVisited.clear();
    if (longest.m_vPoints.empty())
        return -1;
    // The border runs counter-clockwise about the triangles' normals; turned
    // so that it runs counter-clockwise seen from +z when they point upwards
    // on the whole.
    if (zSum < 0.0)
        std::reverse(longest.m_vPoints.begin(), longest.m_vPoints.end());
    out.ReservePoints(out.GetNumPoints() + longest.GetNumPoints());
    for (const CORVAPt& p : longest.m_vPoints)
        out.AddPoint(p);
    out.ComputeBoundingBox();
    return 0;
}

void CORVAFindBorder::CEdges::DrawTriangleSides() const
{
    CORVAView* view = orvena::document::ActiveViewOf(*this);
    if (!view || !m_pCloud)
        return;
    const std::vector<CORVAPt>& pts = m_pCloud->m_vPoints;
    // An edge between two triangles has a closed entry in both directions and is drawn twice, a
    // border edge once.
    for (const SideTable::Slot& slot : m_Sides.Slots())
        if (slot.key != SideTable::EmptyKey && slot.side.triangle >= 0)
            view->AddMarkerLine(Coords(pts[static_cast<size_t>(From(slot.key))]),
                                Coords(pts[static_cast<size_t>(To(slot.key))]), 1.0f, 2);
}

// ---- the search -----------------------------------------------------------------------------

CORVAFindBorder::CORVAFindBorder() {}

CORVAFindBorder::~CORVAFindBorder() {}

const float* CORVAFindBorder::Position(int point) const { return &m_vPoints[static_cast<size_t>(point)].x; }

int CORVAFindBorder::TagOf(int point) const { return m_vPoints[static_cast<size_t>(point)].tag; }

// Both copies must agree: the searches read the compact one through TagOf, while
// CEdges::ChangeFrontCount reads the cloud's.
void CORVAFindBorder::SetTag(int point, int tag)
{
    m_vPoints[static_cast<size_t>(point)].tag = tag;
    m_pCloud->m_vPoints[static_cast<size_t>(point)].tag = tag;
}

void CORVAFindBorder::QueryNeighbours(const float* position)
{
    m_vNeighbourPtrs.clear();
    m_vNeighbours.clear();
    const CORVACloudGrid* grid = m_pCloud->GetCachedCloudGrid();
    if (!grid)
        return;
    grid->GetPointsInRadius(position[0], position[1], position[2], m_vNeighbourPtrs, m_fRadius);
    // The grid hands out pointers into the cloud's own point array, so subtracting its start gives
    // the index shared with m_vPoints.
    const CORVAPt* base = m_pCloud->m_vPoints.data();
    for (const CORVAPt* p : m_vNeighbourPtrs)
        m_vNeighbours.push_back(static_cast<int>(p - base));
}

void CORVAFindBorder::QueryNeighbourPair(const float* first, const float* second)
{
    m_vNeighbours.clear();
    m_vSecondNeighbours.clear();
    m_vNeighbourPtrs.clear();
    const CORVACloudGrid* grid = m_pCloud->GetCachedCloudGrid();
    if (!grid)
        return;
    // One query around both centres, a little wider than the two balls need,
    // filtered with the grid's own distance test: each list holds what a
    // query of its own would give, in the grid's order.
    const float centre[3] = {0.5f * (first[0] + second[0]), 0.5f * (first[1] + second[1]),
                             0.5f * (first[2] + second[2])};
    const float gap[3] = {first[0] - centre[0], first[1] - centre[1], first[2] - centre[2]};
    // A point within the radius of either centre is at most radius plus half their distance from
    // the midpoint. With radius 2 and centres 1 apart that is 2.5, widened to 2.5025 so that
    // rounding loses no point.
    const float reach = (m_fRadius + std::sqrt(Dot3(gap, gap))) * 1.001f;
    grid->GetPointsInRadius(centre[0], centre[1], centre[2], m_vNeighbourPtrs, reach);
    const float r2 = m_fRadius * m_fRadius;
    auto within = [r2](const CompactPoint& p, const float* c) {
        const float dx = p.x - c[0], dy = p.y - c[1], dz = p.z - c[2];
        return dx * dx + dy * dy + dz * dz <= r2;
    };
    const CORVAPt* base = m_pCloud->m_vPoints.data();
    for (const CORVAPt* p : m_vNeighbourPtrs) {
        const int index = static_cast<int>(p - base);
        const CompactPoint& q = m_vPoints[static_cast<size_t>(index)];
        if (within(q, first))
            m_vNeighbours.push_back(index);
        if (within(q, second))
            m_vSecondNeighbours.push_back(index);
    }
}

bool CORVAFindBorder::IsVertexUsable(int point) const
{
    const int32_t tag = TagOf(point);
    if (tag == TagExcluded)
        return false;
    // A listed corner with count 0 is surrounded by triangles, and another one there would overlap
    // them. A free point has no triangle yet and may be taken.
    return tag < 0 || m_vVertices[static_cast<size_t>(tag)].tag != 0;
}

bool CORVAFindBorder::FindSeedTriangle(int i, int& j, int& k, int* candidates, float* normal)
{
    const float* I = Position(i);
    QueryNeighbours(I);
    j = -1;
    float nearest2 = std::numeric_limits<float>::infinity();
    for (int q : m_vNeighbours) {
        if (q == i || TagOf(q) == TagExcluded)
            continue;
        const float* Q = Position(q);
        const float d2 = (Q[0] - I[0]) * (Q[0] - I[0]) + (Q[1] - I[1]) * (Q[1] - I[1]) + (Q[2] - I[2]) * (Q[2] - I[2]);
        if (d2 < nearest2) {
            nearest2 = d2;
            j = q;
        }
    }
    // Only a seed without neighbours is excluded. The later failures leave its tag at -1, so
    // another region can still take the point in.
    if (j < 0) {
        SetTag(i, TagExcluded);
        return false;
    }
    const float* J = Position(j);
    QueryNeighbours(J);
    k = -1;
    float widest = -1.0f;
    for (int q : m_vNeighbours) {
        if (q == i || q == j || TagOf(q) == TagExcluded)
            continue;
        const float* K = Position(q);
        if (m_MathCore.AngleAtVertex(K, I, J) > m_fMaxAngle || m_MathCore.AngleAtVertex(I, J, K) > m_fMaxAngle)
            continue;
        const float angle = m_MathCore.AngleAtVertex(J, K, I);
        if (angle > widest) {
            widest = angle;
            k = q;
        }
    }
    // A seed whose corners are collinear (duplicate points) has no normal to
    // pivot about.
    if (k < 0 || m_MathCore.ComputeTriangleNormal(I, J, Position(k), normal) != 0)
        return false;
    // The seed runs i, j, k, so its neighbours lie beyond the reversed sides. The order of the
    // three results must match the sides table in AddSeedEdges.
    candidates[0] = Pivot(j, i, normal);
    candidates[1] = Pivot(k, j, normal);
    candidates[2] = Pivot(i, k, normal);
    return true;
}

bool CORVAFindBorder::CachedPivot(int a, int b, int& result) const
{
    const int cached = m_Edges.GetCandidate(a, b);
    // A stored corner is not measured again, but it may have become unusable since the search:
    // other triangles can have surrounded it or taken one of the two sides needed here.
    if (cached >= 0)
        result = IsVertexUsable(cached) && m_Edges.IsUsable(b, cached) && m_Edges.IsUsable(cached, a) ? cached : -1;
    else if (cached == -1)
        result = -1;
    return cached != -2;
}

void CORVAFindBorder::Midpoint(int a, int b, float* mid) const
{
    const float* P = Position(a);
    const float* Q = Position(b);
    for (int k = 0; k < 3; ++k)
        mid[k] = 0.5f * (P[k] + Q[k]);
}

int CORVAFindBorder::Pivot(int a, int b, const float* normal)
{
    int cached = -1;
    if (CachedPivot(a, b, cached))
        return cached;
    float mid[3];
    Midpoint(a, b, mid);
    QueryNeighbours(mid);
    return SearchPivot(a, b, normal, m_vNeighbours);
}

int CORVAFindBorder::SearchPivot(int a, int b, const float* normal, const std::vector<int>& neighbours) const
{
    const float* P = Position(a);
    const float* Q = Position(b);
    float d[3] = {Q[0] - P[0], Q[1] - P[1], Q[2] - P[2]};
    m_MathCore.Normalize(d[0], d[1], d[2]);
    // Only points on the far side of the edge, away from the triangle there.
    float s[3];
    // The known triangle has the side b -> a, so normal x (a -> b) points away from it. With
    // normal (0,0,1), a at the origin and b at (1,0,0), s is (0,1,0): the known triangle lies at y
    // < 0 and points with y >= 0 qualify.
    Cross3(normal, d, s);
    const float h = Dot3(s, P);

    // The largest angle at X, first on ties. The angle is the one of the
    // angle functions to the last bit, as lattice scans are full of exact
    // ties; it is only worked out for points whose cosine (in double) does
    // not show them clearly narrower than the best so far. The margin 1e-5
    // is far above the angle functions' rounding (about 1e-6 rad), and an
    // angle differs from another by at least as much as its cosine does.
    int best = -1;
    float widest = -1.0f;
    // Above any cosine, so the first far-side point is always measured.
    double bestCosine = 2.0;
    for (int x : neighbours) {
        if (x == a || x == b || TagOf(x) == TagExcluded)
            continue;
        const float* X = Position(x);
        if (Dot3(s, X) < h)
            continue;
        const double cosine = CosineAtVertex(Q, X, P);
        if (cosine > bestCosine + 1e-5)
            continue;
        const float angle = m_MathCore.AngleAtVertex(Q, X, P);
        if (angle > widest) {
            widest = angle;
            best = x;
            bestCosine = cosine;
        }
    }
    if (best < 0)
        return -1;
    const float* X = Position(best);
    // Only the widest point is considered: if it fails, the edge gets no corner rather than the
    // next best one. The two side tests keep a directed edge from belonging to two triangles.
    if (!IsVertexUsable(best) || m_MathCore.AngleAtVertex(X, P, Q) > m_fMaxAngle ||
        m_MathCore.AngleAtVertex(P, Q, X) > m_fMaxAngle || !m_Edges.IsUsable(b, best) || !m_Edges.IsUsable(best, a))
        return -1;

    // Empty circumcircle among the far-side points. Collinear corners have
    // none and would make a triangle without a normal.
    float centre[3], circleNormal[3], r = 0.0f;
    if (m_MathCore.ComputeCircumcircle(P, Q, X, centre, circleNormal, &r) != 0)
        return -1;
    const float r2 = r * r;
    for (int y : neighbours) {
        if (y == a || y == b || y == best || TagOf(y) == TagExcluded)
            continue;
        const float* Y = Position(y);
        if (Dot3(s, Y) < h)
            continue;
        const float e[3] = {Y[0] - centre[0], Y[1] - centre[1], Y[2] - centre[2]};
        // Strictly inside, so a point on the circle does not reject the triangle. On a 3 by 4
        // rectangle r2 is 6.25 and the fourth corner is at 6.25 as well; otherwise regular
        // lattices would leave holes.
        if (Dot3(e, e) < r2)
            return -1;
    }
    return best;
}

int CORVAFindBorder::TryTriangle(int a, int b, const float* normal, float* newNormal, int& d, int& e)
{
    const int c = Pivot(a, b, normal);
    if (c < 0)
        return -1;
    m_MathCore.ComputeTriangleNormal(Position(a), Position(b), Position(c), newNormal);
    // A side that closes an open edge keeps no candidate, so none is searched.
    // The side map holds an edge and its reverse together, so the reverses
    // of the new sides are unsearched when the sides are absent.
    const bool searchD = !m_Edges.FindSide(b, c);
    // Pivot has checked both sides, so one that is found here is open and will be closed by
    // AddTriangleEdges.
    const bool searchE = !m_Edges.FindSide(c, a);
    d = -2;
    e = -2;
    if (searchD && searchE) {
        // The two new edges share c: their neighbourhoods come from one query.
        float midD[3], midE[3];
        Midpoint(c, b, midD);
        Midpoint(a, c, midE);
        QueryNeighbourPair(midD, midE);
        // SearchPivot issues no query, so the second list is still intact for the next call.
        d = SearchPivot(c, b, newNormal, m_vNeighbours);
        e = SearchPivot(a, c, newNormal, m_vSecondNeighbours);
    } else if (searchD) {
        d = Pivot(c, b, newNormal);
    } else if (searchE) {
        e = Pivot(a, c, newNormal);
    }
    return c;
}

void CORVAFindBorder::AddTriangle(int a, int b, int c, const float* normal)
{
    for (int corner : {a, b, c}) {
        if (TagOf(corner) >= 0)
            continue;
        CORVAPt vertex = m_pCloud->m_vPoints[static_cast<size_t>(corner)];
        // A new corner joins two sides of this triangle, both open, hence the count 2. This tag is
        // the count; the cloud point's tag, set next, is the position in the list, so it must be
        // read before push_back.
        vertex.tag = 2;
        SetTag(corner, static_cast<int32_t>(m_vVertices.size()));
        m_vVertices.push_back(vertex);
        m_vRegionPoints.push_back(corner);
        ++m_nVertexCounter;
    }
    CORVAPt n;
    n.x = normal[0];
    n.y = normal[1];
    n.z = normal[2];
    m_vNormals.push_back(n);
}

void CORVAFindBorder::GrowRegion(int seed)
{
    // Open edges of earlier regions stay in the side map for ExtractBorder.
    m_Edges.ClearFront();
    m_vRegionPoints.clear();
    int j = -1, k = -1;
    int candidates[3];
    float normal[3];
    if (!FindSeedTriangle(seed, j, k, candidates, normal))
        return;
    // The index is the size of the normal list before AddTriangle appends to it, so the edges must
    // be entered first, here and at the end of the loop.
    m_Edges.AddSeedEdges(seed, j, k, candidates, normal, static_cast<int>(m_vNormals.size()));
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    const int64_t points = static_cast<int64_t>(m_pCloud->m_vPoints.size());
    int a = seed, b = j, c = k;
    for (;;) {
        AddTriangle(a, b, c, normal);
        int from = 0, to = 0, triangle = 0, d = -2, e = -2;
        float next[3];
        int x = -1;
        // Edges without a third corner are dropped from the front one after another until one
        // yields a triangle or the front runs out.
        while (x < 0) {
            if (!m_Edges.PopFront(from, to, triangle)) {
                // Excluding the finished corners keeps later regions from using them, and their
                // tags stop being positions in the vertex list.
                for (int p : m_vRegionPoints)
                    SetTag(p, TagExcluded);
                m_vRegionPoints.clear();
                return;
            }
            // Progress runs in thousandths. The product is formed in 64 bits because 1000 times 3
            // million vertices already exceeds a 32-bit int.
            if (!m_bQuiet)
                app->SetProgress(static_cast<int>(1000 * static_cast<int64_t>(m_nVertexCounter) / points));
            x = TryTriangle(from, to, Coords(m_vNormals[static_cast<size_t>(triangle)]), next, d, e);
        }
        a = from;
        b = to;
        c = x;
        std::copy(next, next + 3, normal);
        // This must come before AddTriangle: a new corner still has tag -1 here, so its two new
        // edges are not counted. The other way round it would start at 2 and end at 4.
        m_Edges.AddTriangleEdges(a, b, c, d, e, normal, static_cast<int>(m_vNormals.size()));
    }
}

int CORVAFindBorder::FindBorder(CObjPtCloud* cloud, float radius, float maxAngle, CObjPtCloud& outCloud, int quiet)
{
    m_bQuiet = quiet ? 1 : 0;
    // A null monitor switches off the stopwatch and log together in a quiet run.
    CORVAMonitor* monitor = m_bQuiet ? nullptr : m_pMonitor;
    const int timer = monitor ? monitor->StartTimer() : -1;
    m_fRadius = radius;
    m_fMaxAngle = maxAngle;
    m_pCloud = cloud;
    m_Edges.Reset(cloud, &m_vNormals, &m_vVertices);
    m_vNormals.clear();
    m_vVertices.clear();
    m_nVertexCounter = 0;
    // The side map is emptied on every way out.
    struct EndOfRun {
        CORVAFindBorder& self;
        ~EndOfRun()
        {
            // Destructors run after the return value is formed, so ExtractBorder still finds the
            // side map filled. Vertices and normals are kept for GetVertices and GetNormals.
            self.m_Edges.Clear();
            self.m_nVertexCounter = 0;
            self.m_vRegionPoints.clear();
            std::vector<CompactPoint>().swap(self.m_vPoints);
        }
    } endOfRun{*this};
    // A radius that is not a positive number finds no neighbour anywhere.
    if (!cloud || cloud->m_vPoints.empty() || !(radius > 0.0f) || !std::isfinite(radius))
        return -1;

    const size_t n = cloud->m_vPoints.size();
    m_vNormals.reserve(7 * n);
    m_vVertices.reserve(n);
    m_Edges.ReserveForPoints(n);
    // The grid has to be there before the first GrowRegion, as the neighbour queries fetch the
    // cached one and find nothing without it.
    cloud->GetCloudGrid(3.0f * cloud->GetAveragePointDistance());
    m_vPoints.resize(n);
    for (size_t i = 0; i < n; ++i) {
        CORVAPt& p = cloud->m_vPoints[i];
        // Tags left by an earlier search are -2 and would exclude those points from this one.
        p.tag = TagFree;
        m_vPoints[i] = CompactPoint{p.x, p.y, p.z, TagFree};
    }
    // Seeds are tried in index order; points that an earlier region has used are no longer free
    // and are skipped.
    for (size_t i = 0; i < n; ++i)
        if (m_vPoints[i].tag == TagFree)
            GrowRegion(static_cast<int>(i));

    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    if (monitor) {
        monitor->StopTimer(timer, "Finding border");
        monitor->LogFormat("%d points, %d vertices, %d normals\n", static_cast<int>(n),
                           static_cast<int>(m_vVertices.size()), static_cast<int>(m_vNormals.size()));
    }
    // A surface closed all round fails here just like a cloud without triangles, since neither
    // leaves an open edge.
    if (m_Edges.ExtractBorder(outCloud) != 0) {
        if (!m_bQuiet)
            app->SetProgress(0);
        return -1;
    }
    if (!m_bQuiet)
        app->SetProgress(1000);
    // The lists outlive the run, so the unused part of the generous reservation is given back.
    m_vVertices.shrink_to_fit();
    m_vNormals.shrink_to_fit();
    if (!m_bQuiet)
        app->SetProgress(0);
    if (monitor)
        monitor->StopTimer(timer, "Finding border");
    return 0;
}

void CORVAFindBorder::FindBorderCommand(const std::vector<CORVAObject*>& selection)
{
    CMeshOrgDlg dlg;
    dlg.PresetFindBorder(orvena::document::KeepOldDataPreset(*this));
    if (!dlg.DoModal())
        return;
    // The dialog's radius is a multiple of the average point distance, so it adapts to the cloud:
    // factor 3 at a spacing of 0.5 mm searches 1.5 mm.
    const float factor = dlg.m_fSearchRadius;
    const float angle = dlg.m_fMaxAngle * 3.1415927f / 180.0f;
    const orvena::document::ObjectCommand command{.undoLabel = "Find Border",
                                                  .statusText = "Finding Border...",
                                                  .resultStatus = "Border",
                                                  .keepOldData = dlg.m_nKeepOldData != 0,
                                                  .failureMessage = selection.size() == 1
                                                                        ? "Error finding border"
                                                                        : "Error Error finding border of cloud %d",
                                                  .finishResult = [](CORVAObject& result) {
                                                      result.SetDisplayMode(5);
                                                  }};
    orvena::document::RunObjectCommand<CObjPtCloud>(*this, command, selection,
                                                    [&](CObjPtCloud& cloud) -> std::unique_ptr<CObjPtCloud> {
                                                        // Measured per cloud, so clouds of different density
                                                        // in one selection get their own radius.
                                                        const float spacing = cloud.GetAveragePointDistance();
                                                        auto border = std::make_unique<CObjPtCloud>();
                                                        if (FindBorder(&cloud, spacing * factor, angle, *border, 0) !=
                                                            0)
                                                            return nullptr;
                                                        return border;
                                                    });
}
