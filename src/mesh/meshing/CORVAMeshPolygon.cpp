/*
 * Triangulates a polygon in space by clipping ears from a planar copy of it. The points are turned
 * into the x-y plane and brought to counter-clockwise order, then one vertex at a time is cut from
 * a ring until a single triangle is left. Ears are ranked by triangle quality with a look-ahead of
 * one clip, or taken by lowest index with FirstEarOnly. The ring, the vertex types, the reflex
 * list with its grid and the ear heaps describe one state: InitEarLists builds them and RemoveEar
 * updates them together. Vertex indices stay those of the input.
 */
#include "mesh/meshing/CORVAMeshPolygon.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "core/CCalcFitPlane.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/MeshPolygonsCommand.h"
#include "objects/CORVAMeshTri.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"

namespace {

// Below this many reflex vertices the ear test walks them all.
constexpr size_t MinReflexForGrid = 8;

// Twice the signed area of p, q, r in x and y, in double: the float
// coordinates' differences and products keep almost all their bits, which
// bounds how far from a triangle a rounding error can let a point pass.
inline double Orient2D(const CORVAPt& p, const CORVAPt& q, const CORVAPt& r)
{
    return (static_cast<double>(q.x) - p.x) * (static_cast<double>(r.y) - p.y) -
           (static_cast<double>(q.y) - p.y) * (static_cast<double>(r.x) - p.x);
}

}   // namespace

CORVAMeshPolygon::CORVAMeshPolygon() = default;

CORVAMeshPolygon::~CORVAMeshPolygon() = default;

// Evaluates the determinant with the points sorted by tag, so with distinct tags a triple rounds
// the same way in whatever order it is asked. Each swap reverses the turning sense, and an odd
// number of them reverses the answer.
bool CORVAMeshPolygon::IsConvex(int a, int b, int c) const
{
    const std::vector<CORVAPt>& pts = m_Planar.m_vPoints;
    const CORVAPt* p[3] = {&pts[static_cast<size_t>(a)], &pts[static_cast<size_t>(b)], &pts[static_cast<size_t>(c)]};
    int swaps = 0;
    auto order = [&](int i, int j) {
        if (p[i]->tag > p[j]->tag) {
            std::swap(p[i], p[j]);
            ++swaps;
        }
    };
    order(0, 1);
    order(1, 2);
    order(0, 1);
    const double d = Orient2D(*p[0], *p[1], *p[2]);
    // A determinant of exactly 0 is not convex after an even number of swaps and convex after an
    // odd one, so of a triple and its mirrored order exactly one counts as convex.
    return (swaps & 1) == 0 ? d > 0.0 : d <= 0.0;
}

bool CORVAMeshPolygon::ReflexInTriangle(int a, int b, int c, int d) const
{
    // Left of all three edges means inside a counter-clockwise triangle. The corners are ruled out
    // by index first, since each lies on two of the edges.
    return d != a && d != b && d != c && IsConvex(a, b, d) && IsConvex(b, c, d) && IsConvex(c, a, d);
}

// Expects a convex corner. Testing the reflex vertices is enough: if a simple polygon has a vertex
// inside the triangle, it has a reflex one there. When the grid declines to answer, the walk over
// the list decides.
bool CORVAMeshPolygon::IsEar(int a, int b, int c) const
{
    if (m_vReflex.empty())
        return true;
    bool blocked = false;
    if (m_bGrid && QueryReflexGrid(a, b, c, blocked))
        return !blocked;
    for (int32_t d : m_vReflex)
        if (ReflexInTriangle(a, b, c, d))
            return false;
    return true;
}

float CORVAMeshPolygon::EarQuality(int a, int b, int c) const
{
    const std::vector<CORVAPt>& pts = m_Planar.m_vPoints;
    return m_pMathCore->ComputeMinTriangleAngle(&pts[static_cast<size_t>(a)].x, &pts[static_cast<size_t>(b)].x,
                                                &pts[static_cast<size_t>(c)].x);
}

// Cell column or row of a coordinate; the same monotone formula files the
// reflex vertices and bounds the search, so a vertex inside the search box
// is always in a searched cell.
int CORVAMeshPolygon::CellIndex(double v, float origin, int count) const
{
    const double f = (v - origin) * static_cast<double>(m_fGridInv);
    // Values below the origin and NaN go to cell 0; large ones are compared as double before the
    // cast, so they cannot overflow int. With origin 0, inverse size 2 and 4 cells, 1.2 gives cell
    // 2 and 9 gives cell 3.
    if (!(f > 0.0))
        return 0;
    return f < count ? static_cast<int>(f) : count - 1;
}

// Files the reflex vertices by cell in one flat array: m_vCellStart gives a cell's first slot,
// m_vCellCount its live entries. With few reflex vertices or a degenerate box m_bGrid stays false
// and IsEar walks the list.
void CORVAMeshPolygon::BuildReflexGrid()
{
    m_bGrid = false;
    const std::vector<CORVAPt>& pts = m_Planar.m_vPoints;
    if (!UseReflexGrid || m_vReflex.size() < MinReflexForGrid)
        return;
    float minX = std::numeric_limits<float>::max(), minY = minX;
    float maxX = -minX, maxY = -minX;
    for (const CORVAPt& p : pts) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    const double w = static_cast<double>(maxX) - minX;
    const double h = static_cast<double>(maxY) - minY;
    if (!(w > 0.0 && h > 0.0) || !std::isfinite(w) || !std::isfinite(h))
        return;
    // About one reflex vertex per cell.
    const double cell = std::sqrt(w * h / static_cast<double>(m_vReflex.size()));
    // A box of 40 by 10 with 16 reflex vertices has cells of size 5, hence 8 by 2. The clamp
    // bounds the memory for long, thin polygons.
    m_nGridX = static_cast<int>(std::clamp(std::ceil(w / cell), 1.0, 2048.0));
    m_nGridY = static_cast<int>(std::clamp(std::ceil(h / cell), 1.0, 2048.0));
    m_fGridX0 = minX;
    m_fGridY0 = minY;
    // One scale serves both axes; the larger cell side keeps the far end of either axis within its
    // number of cells.
    m_fGridInv = static_cast<float>(1.0 / std::max(w / m_nGridX, h / m_nGridY));
    const size_t cells = static_cast<size_t>(m_nGridX) * static_cast<size_t>(m_nGridY);
    m_vCellStart.assign(cells + 1, 0);
    m_vCellCount.assign(cells, 0);
    m_vCellOf.assign(pts.size(), -1);
    m_vSlot.assign(pts.size(), -1);
    auto cellOf = [&](const CORVAPt& p) {
        return CellIndex(p.y, m_fGridY0, m_nGridY) * m_nGridX + CellIndex(p.x, m_fGridX0, m_nGridX);
    };
    // Counts go one place to the right, so the running sum turns them into start slots: 2, 0 and 1
    // entries give 0, 2, 2, 3.
    for (int32_t v : m_vReflex) {
        const int cell = cellOf(pts[static_cast<size_t>(v)]);
        m_vCellOf[static_cast<size_t>(v)] = cell;
        ++m_vCellStart[static_cast<size_t>(cell) + 1];
    }
    for (size_t i = 0; i < cells; ++i)
        m_vCellStart[i + 1] += m_vCellStart[i];
    m_vCellItems.resize(m_vReflex.size());
    // m_vCellCount serves as the fill position and ends as the cell's number of entries. The slot
    // is kept per vertex so that LeaveReflex finds it without a search.
    for (int32_t v : m_vReflex) {
        const size_t cell = static_cast<size_t>(m_vCellOf[static_cast<size_t>(v)]);
        const int32_t slot = m_vCellStart[cell] + m_vCellCount[cell]++;
        m_vCellItems[static_cast<size_t>(slot)] = v;
        m_vSlot[static_cast<size_t>(v)] = slot;
    }
    m_bGrid = true;
}

// Answers the ear test from the cells around the triangle, or returns false
// when the triangle is too thin or turned for the cell search to be sure of
// the answer the full walk would give.
bool CORVAMeshPolygon::QueryReflexGrid(int a, int b, int c, bool& blocked) const
{
    const std::vector<CORVAPt>& pts = m_Planar.m_vPoints;
    const CORVAPt& A = pts[static_cast<size_t>(a)];
    const CORVAPt& B = pts[static_cast<size_t>(b)];
    const CORVAPt& C = pts[static_cast<size_t>(c)];
    const double area2 = Orient2D(A, B, C);
    if (!(area2 > 0.0))
        return false;
    auto len2 = [](const CORVAPt& p, const CORVAPt& q) {
        const double dx = static_cast<double>(q.x) - p.x, dy = static_cast<double>(q.y) - p.y;
        return dx * dx + dy * dy;
    };
    const double ea = len2(B, C), eb = len2(C, A), ec = len2(A, B);   // squared edge lengths
    const double shortest = std::min({ea, eb, ec});
    // Every orientation test of the walk errs by at most d = 128 u R^2 (u
    // the double rounding unit, R the polygon's extent), so a point that
    // passes all three lies at most t = d / shortest edge outside each edge
    // line; the triangle grown that way stays within t / sin(smallest angle
    // / 2) <= 2 t / sin(smallest angle) of its bounding box, and
    // sin(smallest angle) = 2 area / (product of the two longer edges).
    const double product2 = ea * eb * ec / shortest;
    // area2 squared over product2 is the squared sine of the smallest angle, so triangles with a
    // sine of 1e-6 or less go to the full walk; the margin below grows as that sine shrinks.
    if (!(shortest > 0.0) || !(area2 * area2 > 1e-12 * product2))
        return false;
    const double d = 64.0 * std::numeric_limits<double>::epsilon() * m_dExtent * m_dExtent;
    const double margin = 2.0 * d * std::sqrt(product2 / shortest) / area2 + 1e-7 * m_dExtent;
    const double x0 = std::min({A.x, B.x, C.x}) - margin, x1 = std::max({A.x, B.x, C.x}) + margin;
    const double y0 = std::min({A.y, B.y, C.y}) - margin, y1 = std::max({A.y, B.y, C.y}) + margin;
    const int cx0 = CellIndex(x0, m_fGridX0, m_nGridX), cx1 = CellIndex(x1, m_fGridX0, m_nGridX);
    const int cy0 = CellIndex(y0, m_fGridY0, m_nGridY), cy1 = CellIndex(y1, m_fGridY0, m_nGridY);
    // With 10 reflex vertices left, a search box of more than 40 cells is given up for the list,
    // which is then the shorter walk.
    if (static_cast<size_t>(cx1 - cx0 + 1) * static_cast<size_t>(cy1 - cy0 + 1) > 4 * m_vReflex.size())
        return false;
    blocked = false;
    for (int cy = cy0; cy <= cy1; ++cy)
        for (int cx = cx0; cx <= cx1; ++cx) {
            const size_t cell = static_cast<size_t>(cy) * static_cast<size_t>(m_nGridX) + static_cast<size_t>(cx);
            const int32_t* item = m_vCellItems.data() + m_vCellStart[cell];
            for (int32_t k = 0; k < m_vCellCount[cell]; ++k)
                if (ReflexInTriangle(a, b, c, item[k])) {
                    blocked = true;
                    return true;
                }
        }
    return true;
}

// Does not file v in the grid, so it has to run before BuildReflexGrid; a vertex entered later
// would be missed by the cell search.
void CORVAMeshPolygon::EnterReflex(int v)
{
    m_vReflexPlace[static_cast<size_t>(v)] = static_cast<int32_t>(m_vReflex.size());
    m_vReflex.push_back(v);
}

void CORVAMeshPolygon::LeaveReflex(int v)
{
    const int32_t place = m_vReflexPlace[static_cast<size_t>(v)];
    if (place < 0)
        return;
    // The last entry fills the gap, so removal takes constant time and the list keeps no order. If
    // v is itself the last, it is moved onto itself, which is why -1 is written afterwards.
    const int32_t moved = m_vReflex.back();
    m_vReflex[static_cast<size_t>(place)] = moved;
    m_vReflexPlace[static_cast<size_t>(moved)] = place;
    m_vReflex.pop_back();
    m_vReflexPlace[static_cast<size_t>(v)] = -1;
    // One blocker fewer can turn a remembered "not an ear" into an ear; the new version makes
    // RememberedEar test such answers again.
    ++m_nReflexVersion;
    if (!m_bGrid)
        return;
    const size_t cell = static_cast<size_t>(m_vCellOf[static_cast<size_t>(v)]);
    const int32_t slot = m_vSlot[static_cast<size_t>(v)];
    // Shrinks the cell and exchanges v with its last live entry, so live entries stay packed at
    // the front, where QueryReflexGrid reads them.
    const int32_t last = m_vCellStart[cell] + --m_vCellCount[cell];
    const int32_t other = m_vCellItems[static_cast<size_t>(last)];
    m_vCellItems[static_cast<size_t>(slot)] = other;
    m_vSlot[static_cast<size_t>(other)] = slot;
    m_vCellItems[static_cast<size_t>(last)] = v;
    m_vSlot[static_cast<size_t>(v)] = last;
}

bool CORVAMeshPolygon::Better(const RankEntry& a, const RankEntry& b)
{
    // Equal qualities go to the lower vertex, which makes the order total and the choice
    // repeatable.
    return a.quality != b.quality ? a.quality > b.quality : a.vertex < b.vertex;
}

void CORVAMeshPolygon::RankSiftUp(size_t at)
{
    // The entry is held aside while worse parents move down. m_vRankPlace is written with every
    // move because SetQuality finds entries through it.
    const RankEntry e = m_vRankHeap[at];
    while (at > 0) {
        const size_t parent = (at - 1) / 2;
        const RankEntry& u = m_vRankHeap[parent];
        if (!Better(e, u))
            break;
        m_vRankPlace[static_cast<size_t>(u.vertex)] = static_cast<int32_t>(at);
        m_vRankHeap[at] = u;
        at = parent;
    }
    m_vRankHeap[at] = e;
    m_vRankPlace[static_cast<size_t>(e.vertex)] = static_cast<int32_t>(at);
}

void CORVAMeshPolygon::RankSiftDown(size_t at)
{
    const RankEntry e = m_vRankHeap[at];
    const size_t size = m_vRankHeap.size();
    for (;;) {
        size_t child = 2 * at + 1;
        if (child >= size)
            break;
        if (child + 1 < size && Better(m_vRankHeap[child + 1], m_vRankHeap[child]))
            ++child;
        const RankEntry& u = m_vRankHeap[child];
        if (!Better(u, e))
            break;
        m_vRankPlace[static_cast<size_t>(u.vertex)] = static_cast<int32_t>(at);
        m_vRankHeap[at] = u;
        at = child;
    }
    m_vRankHeap[at] = e;
    m_vRankPlace[static_cast<size_t>(e.vertex)] = static_cast<int32_t>(at);
}

// The `count` best ranked ears in order (fewer when the heap holds fewer):
// a best-first walk from the heap's root, which meets them within its first
// levels.
int CORVAMeshPolygon::TopRanked(int count, int32_t* out) const
{
    // Each step takes out one entry and adds at most two, so after k steps at most k + 1 are open:
    // five for a count of 4, while 16 places suffice up to a count of 15.
    size_t open[16];
    int numOpen = 0, found = 0;
    if (!m_vRankHeap.empty())
        open[numOpen++] = 0;
    while (found < count && numOpen > 0) {
        int best = 0;
        for (int i = 1; i < numOpen; ++i)
            if (Better(m_vRankHeap[open[i]], m_vRankHeap[open[best]]))
                best = i;
        const size_t at = open[best];
        open[best] = open[--numOpen];
        out[found++] = m_vRankHeap[at].vertex;
        // A child ranks no higher than its parent and enters once the parent is taken, so the best
        // open entry is the best of all that remain.
        for (size_t child = 2 * at + 1; child <= 2 * at + 2 && child < m_vRankHeap.size(); ++child)
            open[numOpen++] = child;
    }
    return found;
}

void CORVAMeshPolygon::SetQuality(int v, float quality)
{
    float& stored = m_vQuality[static_cast<size_t>(v)];
    const int32_t place = m_vRankPlace[static_cast<size_t>(v)];
    if (quality == stored)
        return;
    stored = quality;
    // A negative quality stands for "no ear" and takes the vertex out of the ranking.
    if (quality < 0.0f) {
        if (place < 0)
            return;
        const RankEntry last = m_vRankHeap.back();
        m_vRankHeap.pop_back();
        m_vRankPlace[static_cast<size_t>(v)] = -1;
        if (last.vertex == v)
            return;
        // The entry from the end may come from another branch and rank above its new parent or
        // below its new children, so both sifts are needed. The second starts from wherever the
        // first left it.
        m_vRankHeap[static_cast<size_t>(place)] = last;
        m_vRankPlace[static_cast<size_t>(last.vertex)] = place;
        RankSiftUp(static_cast<size_t>(place));
        RankSiftDown(static_cast<size_t>(m_vRankPlace[static_cast<size_t>(last.vertex)]));
        return;
    }
    if (place < 0) {
        m_vRankHeap.push_back({quality, v});
        RankSiftUp(m_vRankHeap.size() - 1);
    } else {
        m_vRankHeap[static_cast<size_t>(place)].quality = quality;
        RankSiftUp(static_cast<size_t>(place));
        RankSiftDown(static_cast<size_t>(m_vRankPlace[static_cast<size_t>(v)]));
    }
}

void CORVAMeshPolygon::InitEarLists()
{
    const int n = m_Planar.GetNumPoints();
    m_vRing.resize(3 * static_cast<size_t>(n));
    m_vReflex.clear();
    m_vReflexPlace.assign(static_cast<size_t>(n), -1);
    m_nEars = 0;
    m_vEarHeap.clear();
    m_vRankHeap.clear();
    m_vRankPlace.assign(static_cast<size_t>(n), -1);
    m_Peek[0].k = m_Peek[1].k = -1;
    m_vMemo.assign(static_cast<size_t>(n), EarMemo{});
    if (!FirstEarOnly)
        m_vQuality.assign(static_cast<size_t>(n), -1.0f);
    m_dExtent = 0.0;
    for (const CORVAPt& p : m_Planar.m_vPoints)
        m_dExtent = std::max({m_dExtent, std::fabs(static_cast<double>(p.x)), std::fabs(static_cast<double>(p.y))});
    for (int i = 0; i < n; ++i) {
        // Previous and next lie at 3i and 3i + 1 and close the ring: with five vertices, vertex 0
        // has 4 before it and 1 after it.
        m_vRing[3 * static_cast<size_t>(i)] = i == 0 ? n - 1 : i - 1;
        m_vRing[3 * static_cast<size_t>(i) + 1] = i == n - 1 ? 0 : i + 1;
    }
    // A pass of its own, because an ear test needs the complete reflex list. Type is 0 for reflex,
    // 1 for convex without being an ear, 2 for an ear and -1 once clipped.
    for (int i = 0; i < n; ++i) {
        if (IsConvex(Prev(i), i, Next(i))) {
            Type(i) = 1;
        } else {
            Type(i) = 0;
            EnterReflex(i);
        }
    }
    BuildReflexGrid();
    for (int j = 0; j < n; ++j) {
        if (Type(j) == 0 || !IsEar(Prev(j), j, Next(j)))
            continue;
        Type(j) = 2;
        ++m_nEars;
        m_vEarHeap.push_back(j);   // ascending: already a min-heap
        if (!FirstEarOnly)
            SetQuality(j, EarQuality(Prev(j), j, Next(j)));
    }
}

bool CORVAMeshPolygon::RememberedEar(int a, int b, int c, float& quality) const
{
    EarMemo& memo = m_vMemo[static_cast<size_t>(b)];
    // With the same neighbours a yes stays true, because reflex vertices are only removed during
    // clipping; a no holds just for the version it was found at.
    if (memo.a != a || memo.c != c || (!memo.ear && memo.version != m_nReflexVersion)) {
        memo.a = a;
        memo.c = c;
        memo.version = m_nReflexVersion;
        memo.ear = IsEar(a, b, c) ? 1 : 0;
        memo.quality = memo.ear ? EarQuality(a, b, c) : -1.0f;
    }
    quality = memo.quality;
    return memo.ear != 0;
}

// Best quality left after clipping k: the two new corners' ears and every
// other ear's stored quality (the best ranked ear that is not k or one of
// its neighbours).
float CORVAMeshPolygon::LookAhead(int k, Peek& peek, const int32_t* top, int found) const
{
    const int p = Prev(k), q = Next(k), pp = Prev(p), qq = Next(q);
    // Nothing is clipped here. The corners are tested as they would be after the clip, (pp, p, q)
    // and (p, q, qq), and the answers are kept so that RemoveEar need not test again.
    peek = Peek{k, pp, p, q, qq, -1, -1, -1.0f, -1.0f};
    float best = -1.0f;
    // Cutting an ear narrows the angles beside it, so a convex corner stays convex and just a
    // reflex one is tested again.
    if (Type(p) != 0 || IsConvex(pp, p, q)) {
        peek.earP = RememberedEar(pp, p, q, peek.qualityP) ? 1 : 0;
        if (peek.earP)
            best = std::max(best, peek.qualityP);
    }
    if (Type(q) != 0 || IsConvex(p, q, qq)) {
        peek.earQ = RememberedEar(p, q, qq, peek.qualityQ) ? 1 : 0;
        if (peek.earQ)
            best = std::max(best, peek.qualityQ);
    }
    if (qq != p) {
        // The list is in rank order and at most three of its four entries are p, k or q, so the
        // first other one is the best ear that stays.
        for (int i = 0; i < found; ++i) {
            const int v = top[i];
            if (v == p || v == k || v == q)
                continue;
            best = std::max(best, m_vQuality[static_cast<size_t>(v)]);
            break;
        }
    }
    return best;
}

int CORVAMeshPolygon::SelectEar(int count) const
{
    m_Peek[0].k = m_Peek[1].k = -1;
    if (FirstEarOnly || count <= 3 || m_nEars < 2) {
        if (m_nEars > 0) {
            // Entries of vertices that left the ear set are dropped on the way.
            while (Type(m_vEarHeap.front()) != 2) {
                // The loop ends at an ear, because each vertex that becomes one is pushed and
                // m_nEars is above 0.
                std::pop_heap(m_vEarHeap.begin(), m_vEarHeap.end(), std::greater<int32_t>());
                m_vEarHeap.pop_back();
            }
            return m_vEarHeap.front();
        }
        // Without an ear, the lowest reflex vertex is cut so that clipping can go on; -1 tells the
        // caller that there is none either.
        if (!m_vReflex.empty())
            return *std::min_element(m_vReflex.begin(), m_vReflex.end());
        return -1;
    }
    // Four ranked ears: the best two, and past the three that a clip
    // removes or changes, the best that stays.
    int32_t top[4];
    const int found = TopRanked(4, top);
    const int best = top[0], second = top[1];
    const float qualityS = m_vQuality[static_cast<size_t>(second)];
    if (Prev(best) != second && Next(best) != second) {
        // Apart, each keeps the other in its look-ahead: S scores its own
        // quality, and B beats it only when B is better and leaves a new ear
        // better than S.
        if (!(m_vQuality[static_cast<size_t>(best)] > qualityS))
            return second;
        // The score is the weaker of the ear itself and the best ear left behind. With qualities
        // 30 for B and 25 for S, a look-ahead of 28 picks B and one of 20 picks S.
        const float scoreB = std::min(LookAhead(best, m_Peek[0], top, found), m_vQuality[static_cast<size_t>(best)]);
        return scoreB > qualityS ? best : second;
    }
    // Clipping one of two neighbours changes the other's triangle, so its stored quality no longer
    // counts and both need a look-ahead. A tie goes to S.
    const float scoreB = std::min(LookAhead(best, m_Peek[0], top, found), m_vQuality[static_cast<size_t>(best)]);
    const float scoreS = std::min(LookAhead(second, m_Peek[1], top, found), m_vQuality[static_cast<size_t>(second)]);
    return scoreB > scoreS ? best : second;
}

void CORVAMeshPolygon::RemoveEar(int p, int v, int q)
{
    const int pp0 = Prev(p), qq0 = Next(q);
    const Peek* peek = nullptr;
    // A look-ahead answer is reused only if the vertex and the two neighbours on each side are
    // still the same.
    for (const Peek& candidate : m_Peek)
        if (candidate.k == v && candidate.p == p && candidate.q == q && candidate.pp == pp0 && candidate.qq == qq0)
            peek = &candidate;
    m_vRing[3 * static_cast<size_t>(p) + 1] = q;
    m_vRing[3 * static_cast<size_t>(q)] = p;
    if (Type(v) == 2)
        --m_nEars;
    // A reflex vertex is clipped only when no ear is left; once cut off it
    // must neither block later ears nor be chosen again.
    LeaveReflex(v);
    Type(v) = -1;
    if (!FirstEarOnly)
        SetQuality(v, -1.0f);
    const int pp = Prev(p), qq = Next(q);
    // A reflex corner can become convex through the cut. Both corners are settled before the ear
    // tests below, so these see the final reflex list.
    if (Type(p) == 0 && IsConvex(pp, p, q)) {
        Type(p) = 1;
        LeaveReflex(p);
    }
    if (Type(q) == 0 && IsConvex(p, q, qq)) {
        Type(q) = 1;
        LeaveReflex(q);
    }
    // The corners of the tested triangle are never counted against it, so
    // the look-ahead's answers still hold after p and q changed type.
    auto update = [this](int a, int b, int c, int8_t knownEar, float knownQuality) {
        if (Type(b) == 0)
            return;
        const int before = Type(b);
        float quality = knownQuality;
        bool ear;
        if (knownEar >= 0)
            ear = knownEar == 1;
        else if (FirstEarOnly)
            ear = IsEar(a, b, c);
        else
            ear = RememberedEar(a, b, c, quality);
        if (ear) {
            Type(b) = 2;
            if (!FirstEarOnly)
                SetQuality(b, quality);
        } else {
            Type(b) = 1;
            if (!FirstEarOnly)
                SetQuality(b, -1.0f);
        }
        // A lost ear leaves its heap entry behind for SelectEar to drop, as taking it from the
        // middle would need a search. A vertex that is lost and regained can stand in the heap
        // twice.
        if (before == 1 && Type(b) == 2) {
            ++m_nEars;
            m_vEarHeap.push_back(b);
            std::push_heap(m_vEarHeap.begin(), m_vEarHeap.end(), std::greater<int32_t>());
        } else if (before == 2 && Type(b) == 1) {
            --m_nEars;
        }
    };
    update(pp, p, q, peek ? peek->earP : int8_t{-1}, peek ? peek->qualityP : -1.0f);
    update(p, q, qq, peek ? peek->earQ : int8_t{-1}, peek ? peek->qualityQ : -1.0f);
    m_Peek[0].k = m_Peek[1].k = -1;
}

bool CORVAMeshPolygon::HasSelfIntersection() const
{
    const std::vector<CORVAPt>& pts = m_Planar.m_vPoints;
    const int n = static_cast<int>(pts.size());
    float point[2];
    for (int j = 0; j <= n - 3; ++j) {
        // Edge 0 meets edge n - 1 in vertex 0, so that pair is left out; starting at j + 2 skips
        // the other adjacent edges. Four vertices give the pairs (0, 2) and (1, 3).
        const int last = j == 0 ? n - 2 : n - 1;
        for (int i = j + 2; i <= last; ++i) {
            if (m_pMathCore->IntersectSegments2D(&pts[static_cast<size_t>(j)].x, &pts[static_cast<size_t>(j + 1)].x,
                                                 &pts[static_cast<size_t>(i)].x,
                                                 &pts[static_cast<size_t>((i + 1) % n)].x, point) == 0)
                return true;
        }
    }
    return false;
}

int CORVAMeshPolygon::TriangulateIn2D(CObjPtCloud& polygon, const float* normal, std::vector<CORVAMeshTri>& triangles)
{
    const int n = polygon.GetNumPoints();
    if (n < 3)
        return -1;
    // Marks where this polygon's triangles start, so a failure takes back just those and earlier
    // ones keep their normals.
    const size_t first = triangles.size();
    triangles.reserve(first + static_cast<size_t>(n - 2));

    float centre[3];
    polygon.GetCenter(centre);
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float zAxis[3] = {0.0f, 0.0f, 1.0f};
    float R[9], t[3];
    // Turns the normal to the z axis and moves the centre to the origin, which keeps m_dExtent,
    // and with it the grid search margin, small.
    m_pMathCore->ComputeAlignmentTransform(centre, origin, normal, zAxis, R, t, false);
    CORVAPtCloudFunc cloudFunc;
    m_Planar.m_vPoints.resize(static_cast<size_t>(n));
    for (size_t i = 0; i < static_cast<size_t>(n); ++i)
        cloudFunc.TransformPoint(polygon.m_vPoints[i], m_Planar.m_vPoints[i], R, t);
    m_Planar.m_bCenterValid = 0;

    if (CheckOrientation && !cloudFunc.IsCounterClockwiseByTurning(m_Planar)) {
        // Mirrors the planar copy, which makes a clockwise outline counter-clockwise. The indices
        // are unchanged, so the triangles follow the direction of the input polygon.
        CORVAEditFunc().FlipCoordinates(m_Planar, m_Planar, 1, 0, 0);
        if (LogFlip && m_pMonitor)
            m_pMonitor->Log("2D cloud flipped\n");
    }
    if (CheckSelfIntersection && HasSelfIntersection()) {
        if (m_pMonitor)
            m_pMonitor->Log("Polygon has self-intersection!\n");
        return -1;
    }

    InitEarLists();
    // c counts the vertices still in the ring. Each round gives one triangle, so five vertices
    // give three, at c = 5, 4 and 3.
    for (int c = n;; --c) {
        const int v = SelectEar(c);
        if (v < 0) {
            triangles.resize(first);
            return -1;
        }
        const int p = Prev(v), q = Next(v);
        triangles.emplace_back(p, v, q);
        if (c == 3)
            break;
        RemoveEar(p, v, q);
    }
    for (size_t i = first; i < triangles.size(); ++i) {
        triangles[i].nx = normal[0];
        triangles[i].ny = normal[1];
        triangles[i].nz = normal[2];
    }
    return 0;
}

int CORVAMeshPolygon::TriangulatePolygon(CObjPtCloud& polygon, CObjTriMesh& mesh, const float* normal)
{
    float planeNormal[3];
    if (normal) {
        std::copy(normal, normal + 3, planeNormal);
    } else {
        float centre[3];
        if (CCalcFitPlane().FitPlane(polygon, centre, planeNormal) < 0)
            return -1;
    }
    // Collected apart from the mesh, so a failed triangulation leaves the mesh untouched.
    std::vector<CORVAMeshTri> triangles;
    if (TriangulateIn2D(polygon, planeNormal, triangles) != 0)
        return -1;
    mesh.m_vPoints.reserve(mesh.m_vPoints.size() + polygon.m_vPoints.size());
    // The loop variable is a copy: the mesh vertices get the plane's normal while the polygon
    // keeps its own.
    for (CORVAPt p : polygon.m_vPoints) {
        p.nx = planeNormal[0];
        p.ny = planeNormal[1];
        p.nz = planeNormal[2];
        mesh.m_vPoints.push_back(p);
    }
    mesh.m_vTriangles.insert(mesh.m_vTriangles.end(), triangles.begin(), triangles.end());
    mesh.ComputeBoundingBox();
    return 0;
}

void CORVAMeshPolygon::OnMeshPolygons(const std::vector<CORVAObject*>& objects)
{
    CheckSelfIntersection = 1;
    // With null for the normal, each cloud gets its own fitted plane. The clouds share this
    // object's work vectors, which InitEarLists sets up again for each.
    orvena::mesh::RunMeshPolygonsCommand(m_pDoc, m_pApp, objects, [this](CObjPtCloud& cloud, CObjTriMesh& mesh) {
        return TriangulatePolygon(cloud, mesh, nullptr);
    });
}
