/*
 * Turns a closed polygon of 3D points into triangles by ear clipping. The polygon is moved into a
 * plane held in m_Planar, its corners are linked into a ring and sorted into reflex, convex and
 * ear corners, and one corner after another is cut off until three remain. The ring, the reflex
 * set with its optional grid, the ear set and the quality ranking describe the same state, so a
 * cut has to update them together. The ring must run counter-clockwise in the plane, since the
 * turning tests take a left turn as convex.
 */
#include "mesh/CORVAMeshPolygon.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/CCalcFitPlane.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "mesh/CORVAEditFunc.h"
#include "mesh/MeshPolygonsCommand.h"
#include "objects/CORVAMeshTri.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAPtCloudFunc.h"

namespace {

// Below this many reflex vertices the ear test walks them all.
constexpr size_t MinReflexForGrid = 24;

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

// The corners are put in order of their tags before the determinant is taken, so the same three
// points give the same rounded value in whatever order they are passed; the parity of the swaps
// then restores the sign. Tags 5, 2, 9 need one swap, so a negative d means a left turn. A zero d
// counts as convex only after an odd number of swaps, so with distinct tags exactly one of the two
// turning directions is convex, even for collinear points.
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
    return (swaps & 1) == 0 ? d > 0.0 : d <= 0.0;
}

// A point is inside when it lies left of all three edges. The corners themselves are left out by
// index, because a reflex neighbour of the clipped corner must not block its own triangle.
bool CORVAMeshPolygon::ReflexInTriangle(int a, int b, int c, int d) const
{
    return d != a && d != b && d != c && IsConvex(a, b, d) && IsConvex(b, c, d) && IsConvex(c, a, d);
}

// Tests only that no reflex vertex lies in the triangle; the caller must already know that the
// corner at b is convex. Reflex vertices are enough, because a polygon that reaches into the
// triangle has at least one of them inside it.
bool CORVAMeshPolygon::IsEar(int a, int b, int c) const
{
    if (m_Reflex.empty())
        return true;
    bool blocked = false;
    // A false return means that the grid gave no answer, not that the ear is free, so the full
    // walk below has to decide.
    if (m_bGrid && QueryReflexGrid(a, b, c, blocked))
        return !blocked;
    for (int32_t d : m_Reflex)
        if (ReflexInTriangle(a, b, c, d))
            return false;
    return true;
}

// Passing the address of x as a coordinate array relies on y and z following x directly in
// CORVAPt.
float CORVAMeshPolygon::EarQuality(int a, int b, int c) const
{
    const std::vector<CORVAPt>& pts = m_Planar.m_vPoints;
    return m_pMathCore->ComputeMinTriangleAngle(&pts[static_cast<size_t>(a)].x, &pts[static_cast<size_t>(b)].x,
                                                &pts[static_cast<size_t>(c)].x);
}

// Sorts the reflex vertices into grid cells by counting: count per cell, running sums, then
// placement. Cell counts 2, 0, 3 give the starts 0, 2, 2, 5. It needs the complete reflex set,
// because vertices are later only taken out of the grid.
void CORVAMeshPolygon::BuildReflexGrid()
{
    m_bGrid = false;
    const std::vector<CORVAPt>& pts = m_Planar.m_vPoints;
    if (!UseReflexGrid || m_Reflex.size() < MinReflexForGrid)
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
    // A polygon without width or height, or with coordinates that are not finite, gets no grid;
    // the negated test catches NaN too. IsEar then walks the whole set.
    if (!(w > 0.0 && h > 0.0) || !std::isfinite(w) || !std::isfinite(h))
        return;
    // About one reflex vertex per cell.
    const double cell = std::sqrt(w * h / static_cast<double>(m_Reflex.size()));
    // With w = 100, h = 25 and 25 reflex vertices, cell is 10, which gives 10 by 3 cells.
    m_nGridX = static_cast<int>(std::clamp(std::ceil(w / cell), 1.0, 2048.0));
    m_nGridY = static_cast<int>(std::clamp(std::ceil(h / cell), 1.0, 2048.0));
    m_fGridX0 = minX;
    m_fGridY0 = minY;
    // Cells are square, with the larger of the two side lengths, so the whole box fits the grid in
    // both directions. In the example above the sides are 10 and 8.33, and 10 is taken.
    m_fGridInv = static_cast<float>(1.0 / std::max(w / m_nGridX, h / m_nGridY));
    const size_t cells = static_cast<size_t>(m_nGridX) * static_cast<size_t>(m_nGridY);
    m_vCellStart.assign(cells + 1, 0);
    m_vCellCount.assign(cells, 0);
    m_vCellOf.assign(pts.size(), -1);
    m_vSlot.assign(pts.size(), -1);
    auto cellOf = [&](const CORVAPt& p) {
        // A point on the upper bound can compute to index m_nGridX, one past the last cell; the
        // clamp brings it back.
        const int cx = std::clamp(static_cast<int>((p.x - m_fGridX0) * m_fGridInv), 0, m_nGridX - 1);
        const int cy = std::clamp(static_cast<int>((p.y - m_fGridY0) * m_fGridInv), 0, m_nGridY - 1);
        return cy * m_nGridX + cx;
    };
    for (int32_t v : m_Reflex) {
        const int cell = cellOf(pts[static_cast<size_t>(v)]);
        m_vCellOf[static_cast<size_t>(v)] = cell;
        ++m_vCellStart[static_cast<size_t>(cell) + 1];
    }
    for (size_t i = 0; i < cells; ++i)
        m_vCellStart[i + 1] += m_vCellStart[i];
    m_vCellItems.resize(m_Reflex.size());
    for (int32_t v : m_Reflex) {
        const size_t cell = static_cast<size_t>(m_vCellOf[static_cast<size_t>(v)]);
        // The count grows back from zero here and ends as the number of live entries in the cell,
        // which LeaveReflex lowers later.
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
    // Written as a negation so that a NaN area also falls back to the full walk.
    if (!(area2 > 0.0))
        return false;
    auto len = [](const CORVAPt& p, const CORVAPt& q) {
        return std::hypot(static_cast<double>(q.x) - p.x, static_cast<double>(q.y) - p.y);
    };
    double e[3] = {len(B, C), len(C, A), len(A, B)};
    std::sort(e, e + 3);
    if (!(e[0] > 0.0))
        return false;
    // Every orientation test of the walk errs by at most 128 u R^2 (u the
    // double rounding unit, R the polygon's extent), so a point that passes
    // all three lies at most t = 128 u R^2 / shortest edge outside each edge
    // line; the triangle grown that way stays within t / sin(smallest angle / 2)
    // of its bounding box.
    const double t = 128.0 * std::numeric_limits<double>::epsilon() * 0.5 * m_dExtent * m_dExtent / e[0];
    // The two longest edges enclose the smallest angle, and twice the area is their product times
    // its sine. For edges 3, 4, 5 this is 12 / (4 * 5) = 0.6.
    const double sinMin = area2 / (e[1] * e[2]);
    if (!(sinMin > 1e-6))
        return false;
    // Half of sin(angle) is never more than sin(angle / 2), so dividing by it can only widen the
    // margin. The second term adds slack in proportion to the extent.
    const double margin = t / (0.5 * sinMin) + 1e-7 * m_dExtent;
    const double x0 = std::min({A.x, B.x, C.x}) - margin, x1 = std::max({A.x, B.x, C.x}) + margin;
    const double y0 = std::min({A.y, B.y, C.y}) - margin, y1 = std::max({A.y, B.y, C.y}) + margin;
    auto cellIndex = [&](double v, float origin, int count) {
        const double f = (v - origin) * m_fGridInv;
        // Clamping happens in double before the cast, because converting a value outside the range
        // of int is undefined.
        return static_cast<int>(std::clamp(std::floor(f), 0.0, static_cast<double>(count - 1)));
    };
    const int cx0 = cellIndex(x0, m_fGridX0, m_nGridX), cx1 = cellIndex(x1, m_fGridX0, m_nGridX);
    const int cy0 = cellIndex(y0, m_fGridY0, m_nGridY), cy1 = cellIndex(y1, m_fGridY0, m_nGridY);
    // Once the box covers many more cells than there are reflex vertices, walking the set is
    // cheaper. With 30 vertices left the limit is 120 cells, and it falls as vertices leave the
    // set.
    if (static_cast<size_t>(cx1 - cx0 + 1) * static_cast<size_t>(cy1 - cy0 + 1) > 4 * m_Reflex.size())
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

// Takes v out of the set and out of its cell by swapping it with the cell's last live entry, so
// live entries stay contiguous. With start 10, count 3 and v in slot 10, the entry from slot 12
// moves to 10 and v goes to 12. Calling it for a vertex that is not in the set changes nothing.
void CORVAMeshPolygon::LeaveReflex(int v)
{
    if (m_Reflex.erase(v) == 0 || !m_bGrid)
        return;
    const size_t cell = static_cast<size_t>(m_vCellOf[static_cast<size_t>(v)]);
    const int32_t slot = m_vSlot[static_cast<size_t>(v)];
    const int32_t last = m_vCellStart[cell] + --m_vCellCount[cell];
    const int32_t moved = m_vCellItems[static_cast<size_t>(last)];
    m_vCellItems[static_cast<size_t>(slot)] = moved;
    m_vSlot[static_cast<size_t>(moved)] = slot;
    m_vCellItems[static_cast<size_t>(last)] = v;
    m_vSlot[static_cast<size_t>(v)] = last;
}

// A negative quality means that v is not ranked. The old entry must be erased before the stored
// value is overwritten, since that value is part of the ranking's key.
void CORVAMeshPolygon::SetQuality(int v, float quality)
{
    float& stored = m_vQuality[static_cast<size_t>(v)];
    if (stored >= 0.0f)
        m_Ranking.erase({stored, v});
    stored = quality;
    if (quality >= 0.0f)
        m_Ranking.insert({quality, v});
}

// Each vertex owns three entries of m_vRing: previous, next and type, where type 0 is reflex, 1 is
// convex but blocked and 2 is an ear. Classification runs in a separate pass before the ear tests,
// because these read the finished reflex set and its grid.
void CORVAMeshPolygon::InitEarLists()
{
    const int n = m_Planar.GetNumPoints();
    m_vRing.resize(3 * static_cast<size_t>(n));
    m_Reflex.clear();
    m_Ears.clear();
    m_Ranking.clear();
    if (!FirstEarOnly)
        m_vQuality.assign(static_cast<size_t>(n), -1.0f);
    // The largest absolute coordinate; the error margin of the grid query scales with it.
    m_dExtent = 0.0;
    for (const CORVAPt& p : m_Planar.m_vPoints)
        m_dExtent = std::max({m_dExtent, std::fabs(static_cast<double>(p.x)), std::fabs(static_cast<double>(p.y))});
    for (int i = 0; i < n; ++i) {
        m_vRing[3 * static_cast<size_t>(i)] = i == 0 ? n - 1 : i - 1;
        m_vRing[3 * static_cast<size_t>(i) + 1] = i == n - 1 ? 0 : i + 1;
    }
    for (int i = 0; i < n; ++i) {
        if (IsConvex(Prev(i), i, Next(i))) {
            Type(i) = 1;
        } else {
            Type(i) = 0;
            m_Reflex.insert(i);
        }
    }
    BuildReflexGrid();
    for (int j = 0; j < n; ++j) {
        if (Type(j) == 0 || !IsEar(Prev(j), j, Next(j)))
            continue;
        Type(j) = 2;
        m_Ears.insert(j);
        if (!FirstEarOnly)
            SetQuality(j, EarQuality(Prev(j), j, Next(j)));
    }
}

// Best quality left after clipping k: the two new corners' ears and every
// other ear's stored quality (the ranking's best that is not k or one of
// its neighbours).
float CORVAMeshPolygon::LookAhead(int k) const
{
    // Nothing is modified here. Cutting k changes only the corners p and q, so the stored
    // qualities of the other ears can be reused. That p or q may still be in the reflex set does
    // no harm, as both are corners of the two triangles tested.
    const int p = Prev(k), q = Next(k), pp = Prev(p), qq = Next(q);
    float best = -1.0f;
    if ((Type(p) != 0 || IsConvex(pp, p, q)) && IsEar(pp, p, q))
        best = std::max(best, EarQuality(pp, p, q));
    if ((Type(q) != 0 || IsConvex(p, q, qq)) && IsEar(p, q, qq))
        best = std::max(best, EarQuality(p, q, qq));
    // The ring closes to qq == p only when three corners are left. Otherwise at most three ranked
    // entries are skipped before the loop breaks.
    if (qq != p) {
        for (const auto& [quality, v] : m_Ranking) {
            if (v == p || v == k || v == q)
                continue;
            best = std::max(best, quality);
            break;
        }
    }
    return best;
}

// Compares the two best-ranked ears by the worse of their own quality and what they leave behind.
// Qualities 0.5 and 0.4 with look-ahead values 0.1 and 0.3 score 0.1 and 0.3, so the second is
// cut. Without a choice to make, the first ear is taken, then the first reflex vertex, and -1
// reports that neither exists.
int CORVAMeshPolygon::SelectEar(int count) const
{
    if (FirstEarOnly || count <= 3 || m_Ears.size() < 2) {
        if (!m_Ears.empty())
            return *m_Ears.begin();
        if (!m_Reflex.empty())
            return *m_Reflex.begin();
        return -1;
    }
    auto it = m_Ranking.begin();
    const auto [qualityB, best] = *it;
    const auto [qualityS, second] = *++it;
    const float scoreB = std::min(LookAhead(best), qualityB);
    const float scoreS = std::min(LookAhead(second), qualityS);
    return scoreB > scoreS ? best : second;
}

// The ring is relinked first, since Prev and Next below must already skip v.
void CORVAMeshPolygon::RemoveEar(int p, int v, int q)
{
    m_vRing[3 * static_cast<size_t>(p) + 1] = q;
    m_vRing[3 * static_cast<size_t>(q)] = p;
    m_Ears.erase(v);
    // A reflex vertex is clipped only when no ear is left; once cut off it
    // must neither block later ears nor be chosen again.
    LeaveReflex(v);
    if (!FirstEarOnly)
        SetQuality(v, -1.0f);
    // Both neighbours are reclassified before either is tested as an ear, because each ear test
    // reads the reflex set that the other may just have left.
    const int pp = Prev(p), qq = Next(q);
    if (Type(p) == 0 && IsConvex(pp, p, q)) {
        Type(p) = 1;
        LeaveReflex(p);
    }
    if (Type(q) == 0 && IsConvex(p, q, qq)) {
        Type(q) = 1;
        LeaveReflex(q);
    }
    // Refreshes one neighbour whose triangle has changed. The quality is stored anew even when the
    // corner was an ear before, while m_Ears is touched only on a change of type.
    auto update = [this](int a, int b, int c) {
        if (Type(b) == 0)
            return;
        const int before = Type(b);
        if (IsEar(a, b, c)) {
            Type(b) = 2;
            if (!FirstEarOnly)
                SetQuality(b, EarQuality(a, b, c));
        } else {
            Type(b) = 1;
            if (!FirstEarOnly)
                SetQuality(b, -1.0f);
        }
        if (before == 1 && Type(b) == 2)
            m_Ears.insert(b);
        else if (before == 2 && Type(b) == 1)
            m_Ears.erase(b);
    };
    update(pp, p, q);
    update(p, q, qq);
}

// Tests each pair of edges that share no corner, so the cost grows with the square of the corner
// count. With n = 5 these are edge 0 against 2 and 3, edge 1 against 3 and 4, and edge 2 against
// 4.
bool CORVAMeshPolygon::HasSelfIntersection() const
{
    const std::vector<CORVAPt>& pts = m_Planar.m_vPoints;
    const int n = static_cast<int>(pts.size());
    float point[2];
    for (int j = 0; j <= n - 3; ++j) {
        // Edge n - 1 runs back to vertex 0 and so touches edge 0; that pair is left out.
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

// Appends n - 2 triangles whose corner numbers are positions in the given polygon. On failure it
// returns -1 with the list at its former length.
int CORVAMeshPolygon::TriangulateIn2D(CObjPtCloud& polygon, const float* normal, std::vector<CORVAMeshTri>& triangles)
{
    const int n = polygon.GetNumPoints();
    if (n < 3)
        return -1;
    const size_t first = triangles.size();
    triangles.reserve(first + static_cast<size_t>(n - 2));

    float centre[3];
    polygon.GetCenter(centre);
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float zAxis[3] = {0.0f, 0.0f, 1.0f};
    float R[9], t[3];
    m_pMathCore->ComputeAlignmentTransform(centre, origin, normal, zAxis, R, t, false);
    CORVAPtCloudFunc cloudFunc;
    m_Planar.m_vPoints.clear();
    cloudFunc.TransformCloud(polygon, m_Planar, R, t);

    // A clockwise ring is mirrored, as otherwise its convex corners would be taken for reflex
    // ones.
    if (CheckOrientation && !cloudFunc.IsCounterClockwiseByTurning(m_Planar)) {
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
    // c is the number of corners still in the ring. Five corners give passes with c = 5, 4 and 3,
    // hence three triangles; the last needs no relinking.
    for (int c = n;; --c) {
        const int v = SelectEar(c);
        if (v < 0) {
            // Drops the triangles of this call only; those the caller already had stay.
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
    // Triangles are collected locally, so a failed polygon leaves the mesh as it was.
    std::vector<CORVAMeshTri> triangles;
    if (TriangulateIn2D(polygon, planeNormal, triangles) != 0)
        return -1;
    mesh.m_vPoints.reserve(mesh.m_vPoints.size() + polygon.m_vPoints.size());
    // The loop variable is a copy, so the plane normal goes into the mesh points and not into the
    // polygon.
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
    // The setting is not put back afterwards, so later calls that read it also reject
    // self-crossing polygons.
    CheckSelfIntersection = 1;
    orvena::mesh::RunMeshPolygonsCommand(m_pDoc, m_pApp, objects, [this](CObjPtCloud& cloud, CObjTriMesh& mesh) {
        return TriangulatePolygon(cloud, mesh, nullptr);
    });
}
