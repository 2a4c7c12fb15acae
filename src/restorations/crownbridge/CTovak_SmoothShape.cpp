#include "restorations/crownbridge/CTovak_SmoothShape.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <exception>
#include <memory>

#include "core/CORVAApp.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/CQRXSmoothingDlg.h"

using orvena::document::ActiveViewOf;
using orvena::document::KeepOldDataPreset;
using orvena::document::ObjectCommand;
using orvena::document::RunObjectCommand;
using orvena::document::ScopedViewWaitCursor;

namespace {

// Presets of the smoothing dialog; its search radius is not used here.
constexpr int PresetIterations = 5;
constexpr float PresetSearchRadius = 3.0f;
constexpr float PresetLimit = 0.3f;
// Grid cells of reference and target, in average edge lengths.
constexpr float GridCellFactor = 3.0f;
constexpr int ProgressStride = 100;
// Room per vertex reserved for the radius neighbour runs.
constexpr size_t RadiusRunReserve = 10;

const float* At(const std::vector<float>& buffer, int v) { return buffer.data() + 3 * static_cast<size_t>(v); }

bool CornersInRange(const CObjTriMesh& mesh)
{
    const int32_t n = mesh.GetNumPoints();
    return std::all_of(mesh.m_vTriangles.begin(), mesh.m_vTriangles.end(), [n](const CORVAMeshTri& t) {
        return t.i0 >= 0 && t.i0 < n && t.i1 >= 0 && t.i1 < n && t.i2 >= 0 && t.i2 < n;
    });
}

// A grid whose bounds are the mesh's current box.
CORVAMeshGrid* BuildSearchGrid(CObjTriMesh& mesh)
{
    mesh.ComputeBoundingBox();
    return mesh.BuildMeshGrid(GridCellFactor * mesh.GetAverageEdgeLength());
}

}   // namespace

CTovak_SmoothShape::CTovak_SmoothShape() = default;
CTovak_SmoothShape::~CTovak_SmoothShape() = default;

const float* CTovak_SmoothShape::SeenPosition(int v, int moving, const std::vector<float>& current,
                                              const std::vector<float>& next)
{
    return v < moving ? At(next, v) : At(current, v);
}

void CTovak_SmoothShape::ReportProgress(int64_t visits, int64_t total)
{
    if (!m_pApp || total <= 0 || visits % ProgressStride != 0)
        return;
    m_pApp->SetProgress(static_cast<int>(visits * 1000 / total));
}

float CTovak_SmoothShape::GetUnionBoxDiagonal(CORVAObject& a, CORVAObject& b)
{
    float boxA[6], boxB[6];
    a.GetBoundingBox(boxA[0], boxA[1], boxA[2], boxA[3], boxA[4], boxA[5]);
    b.GetBoundingBox(boxB[0], boxB[1], boxB[2], boxB[3], boxB[4], boxB[5]);
    double sum = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        const double lo = std::min(boxA[2 * axis], boxB[2 * axis]);
        const double hi = std::max(boxA[2 * axis + 1], boxB[2 * axis + 1]);
        sum += (hi - lo) * (hi - lo);
    }
    return static_cast<float>(std::sqrt(sum));
}

namespace {

// The side of `point` against the reference triangle found nearest, with the
// foot point already written.
int SideOfFoot(const CORVAMeshTri& tri, const float* point, const float* foot, const CObjTriMesh& reference)
{
    const double d[3] = {static_cast<double>(point[0]) - foot[0], static_cast<double>(point[1]) - foot[1],
                         static_cast<double>(point[2]) - foot[2]};
    if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] <
        CTovak_SmoothShape::OnReferenceDistance * CTovak_SmoothShape::OnReferenceDistance)
        return CTovak_SmoothShape::OnReference;
    float normal[3];
    reference.ComputeTriangleNormalAt(reference.GetTriangleIndex(&tri), normal);
    const double side = d[0] * normal[0] + d[1] * normal[1] + d[2] * normal[2];
    return side < 0.0 ? CTovak_SmoothShape::BehindReference : CTovak_SmoothShape::InFrontOfReference;
}

}   // namespace

namespace {

// Proves for whole cells of space that every point in them lies in front of
// the reference, so that their searches can be left out: with c the centre
// of a cell, d its distance from its nearest triangle and h the cell's half
// diagonal, the nearest triangle of any point of the cell lies within
// U = d + h of it; when every triangle that the box bounds leave within U of
// the cell has the whole cell more than 0.01 above its plane, the point lies
// in front of whichever of them the search finds (its foot lies in that
// plane), and farther than 0.01 from it. The cells have the reference
// grid's size, one verdict each, made when a point first falls into them.
class FrontCells {
public:
    FrontCells(const CObjTriMesh& reference, float searchDistance, const CObjTriMesh& mesh)
        : m_reference(reference), m_grid(*reference.m_pMeshGrid), m_searchDistance(searchDistance)
    {
        m_cell = m_grid.GetCellSize();
        // Rounding of the foot points and normals grows with the size of
        // the coordinates; the margin covers it many times over.
        double largest = 0.0, lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
        for (const CObjTriMesh* object : {&reference, &mesh})
            for (const CORVAPt& q : object->m_vPoints)
                for (int a = 0; a < 3; ++a) {
                    const double x = (&q.x)[a];
                    largest = std::max(largest, std::fabs(x));
                    lo[a] = std::min(lo[a], x);
                    hi[a] = std::max(hi[a], x);
                }
        m_height = CTovak_SmoothShape::OnReferenceDistance * 1.01 + 1e-4 + 1e-5 * largest;
        m_largest = largest;
        if (!(std::isfinite(largest) && m_cell > 0.0f))
            return;
        // Cells of the grid's size over both meshes (the mesh reaches beyond
        // the reference's box), a margin of one cell on every side.
        double cells = 1.0;
        for (int a = 0; a < 3; ++a) {
            m_origin[a] = lo[a] - m_cell;
            const double count = std::floor((hi[a] - m_origin[a]) / m_cell) + 2.0;
            m_dims[a] = static_cast<int>(std::min(count, static_cast<double>(MaxCells)));
            cells *= count;
        }
        if (cells > static_cast<double>(MaxCells))
            return;
        m_verdicts.assign(static_cast<size_t>(cells), Unknown);
        DescribeTriangles();
    }

    // Verdicts for the cells of the given points (three floats each, those
    // with use[i] set) that have none yet; on many threads.
    void Prepare(const std::vector<float>& points, const std::vector<uint8_t>& use)
    {
        if (m_verdicts.empty())
            return;
        m_pending.clear();
        for (size_t i = 0; i < use.size(); ++i) {
            size_t cell = 0;
            if (use[i] && CellOf(points.data() + 3 * i, cell) && m_verdicts[cell] == Unknown) {
                m_verdicts[cell] = Pending;
                m_pending.push_back(cell);
            }
        }
        const int64_t count = static_cast<int64_t>(m_pending.size());
#pragma omp parallel for schedule(dynamic, 16)
        for (int64_t q = 0; q < count; ++q) {
            const size_t cell = m_pending[static_cast<size_t>(q)];
            m_verdicts[cell] = Decide(cell) ? InFront : Open;
        }
    }

    // True when the point lies in a cell proven in front.
    bool InFrontOf(const float* point) const
    {
        size_t cell = 0;
        return !m_verdicts.empty() && CellOf(point, cell) && m_verdicts[cell] == InFront;
    }

private:
    static constexpr size_t MaxCells = size_t(1) << 24;
    enum : uint8_t { Unknown, Pending, InFront, Open };

    // The cell of the point, when the point lies inside its widened box.
    bool CellOf(const float* point, size_t& cell) const
    {
        size_t index = 0;
        for (int a = 0; a < 3; ++a) {
            const double offset = (double(point[a]) - m_origin[a]) / m_cell;
            if (!(offset >= 0.0 && offset < m_dims[a]))
                return false;
            index = index * static_cast<size_t>(m_dims[a]) + static_cast<size_t>(offset);
        }
        cell = index;
        return true;
    }

    bool Decide(size_t cell) const
    {
        int index[3];
        size_t rest = cell;
        for (int a = 2; a >= 0; --a) {
            index[a] = static_cast<int>(rest % static_cast<size_t>(m_dims[a]));
            rest /= static_cast<size_t>(m_dims[a]);
        }
        // The cell's box, widened for the rounding of CellOf.
        const double half = 0.5 * m_cell * (1.0 + 1e-3);
        double centre[3];
        float centreF[3];
        for (int a = 0; a < 3; ++a) {
            centre[a] = m_origin[a] + (index[a] + 0.5) * double(m_cell);
            centreF[a] = static_cast<float>(centre[a]);
        }
        float u = 0.0f, v = 0.0f, distance = 0.0f;
        int location = 0;
        const CORVAMeshTri* nearest = m_grid.FindNearestTriangle(centreF, m_searchDistance, u, v, distance, location,
                                                                 false);
        if (!nearest)
            return false;
        double shift2 = 0.0;
        for (int a = 0; a < 3; ++a)
            shift2 += (centre[a] - centreF[a]) * (centre[a] - centreF[a]);
        // The distance from one triangle is convex, so that its largest over
        // the box is at a corner: far tighter than the centre's distance
        // and the half diagonal where the triangle lies below the box. The
        // corners in single precision stand off the box by their rounding,
        // which the distance follows at most one to one.
        const std::vector<CORVAPt>& p = m_reference.m_vPoints;
        double corners = 0.0;
        for (int c = 0; c < 8; ++c) {
            float corner[3], cs = 0.0f, ct = 0.0f;
            int code = 0;
            for (int a = 0; a < 3; ++a)
                corner[a] = static_cast<float>(centre[a] + ((c >> a) & 1 ? half : -half));
            corners = std::max(corners,
                               double(m_math.SquaredDistancePointTriangle(corner, &p[nearest->i0].x, &p[nearest->i1].x,
                                                                          &p[nearest->i2].x, &cs, &ct, &code)));
        }
        const double rounding = 1e-6 * (1.0 + m_largest);
        const double reach = std::min(double(distance) + std::sqrt(3.0) * half + std::sqrt(shift2),
                                      std::sqrt(corners) + rounding) *
                                 (1.0 + 1e-4) +
                             1e-6;
        if (!(reach < 0.999 * double(m_searchDistance)))
            return false;
        int lo[3], hi[3];
        if (!m_grid.GetCellRange(centreF, static_cast<float>((half + reach) * (1.0 + 1e-4)) + m_cell * 1e-3f, lo, hi))
            return false;
        const std::vector<int32_t>& runs = m_grid.GetTriangleIndices();
        for (int i = lo[0]; i <= hi[0]; ++i)
            for (int j = lo[1]; j <= hi[1]; ++j)
                for (int k = lo[2]; k <= hi[2]; ++k) {
                    const CORVAMeshGrid::CGridCube* cube = m_grid.FindCell(i, j, k);
                    if (!cube || CubeFarther(*cube, centre, half, reach))
                        continue;
                    for (int32_t r = cube->first; r < cube->first + cube->count; ++r)
                        if (!AboveOrFar(runs[static_cast<size_t>(r)], centre, half, reach))
                            return false;
                }
        return true;
    }

    // Whether the grid cell lies farther than reach from the box about
    // centre (half its width): then so do the triangles of its run, each
    // as far at least as the parts of it inside the cell.
    bool CubeFarther(const CORVAMeshGrid::CGridCube& cube, const double* centre, double half, double reach) const
    {
        const float* bounds = m_grid.GetBounds();
        const int index[3] = {cube.i, cube.j, cube.k};
        double gap2 = 0.0;
        for (int a = 0; a < 3; ++a) {
            const double lo = bounds[2 * a] + double(index[a]) * m_cell, hi = lo + m_cell;
            const double gap = std::max({lo - (centre[a] + half), (centre[a] - half) - hi, 0.0});
            gap2 += gap * gap;
        }
        return gap2 > reach * reach * (1.0 + 1e-3) + 1e-3 * m_cell * m_cell;
    }

    // Whether triangle t lies farther than reach from every point of the box
    // (by the box bounds the grid's search itself trusts), or has the whole
    // box more than m_height above its plane.
    bool AboveOrFar(int32_t t, const double* centre, double half, double reach) const
    {
        const Triangle& tri = m_triangles[static_cast<size_t>(t)];
        double lower = 0.0, far2 = 0.0;
        for (int a = 0; a < 3; ++a) {
            const double tlo = tri.lo[a], thi = tri.hi[a];
            const double blo = centre[a] - half, bhi = centre[a] + half;
            const double gap = std::max({tlo - bhi, blo - thi, 0.0});
            lower += gap * gap;
            const double f = std::max(std::fabs(bhi - tlo), std::fabs(thi - blo));
            far2 += f * f;
        }
        if (lower - 2e-4 * far2 > reach * reach)
            return true;
        double height = 0.0;
        for (int a = 0; a < 3; ++a)
            height += (centre[a] - tri.corner[a]) * tri.n[a] - std::fabs(double(tri.n[a])) * half;
        return height > m_height;
    }

    // Per reference triangle: its box, first corner and normal (as the side
    // test computes it; not a number where it is not of unit length or a
    // corner is not finite, so that no cell near it is proven).
    struct Triangle {
        float lo[3], hi[3], corner[3], n[3];
    };
    void DescribeTriangles()
    {
        const std::vector<CORVAPt>& p = m_reference.m_vPoints;
        const int64_t count = static_cast<int64_t>(m_reference.m_vTriangles.size());
        m_triangles.resize(static_cast<size_t>(count));
#pragma omp parallel for schedule(static)
        for (int64_t t = 0; t < count; ++t) {
            const CORVAMeshTri& tri = m_reference.m_vTriangles[static_cast<size_t>(t)];
            const CORVAPt* corner[3] = {&p[tri.i0], &p[tri.i1], &p[tri.i2]};
            Triangle& out = m_triangles[static_cast<size_t>(t)];
            bool finite = true;
            for (int a = 0; a < 3; ++a) {
                out.lo[a] = HUGE_VALF;
                out.hi[a] = -HUGE_VALF;
                for (const CORVAPt* c : corner) {
                    const float x = (&c->x)[a];
                    finite = finite && std::isfinite(x);
                    out.lo[a] = std::min(out.lo[a], x);
                    out.hi[a] = std::max(out.hi[a], x);
                }
                out.corner[a] = (&corner[0]->x)[a];
            }
            m_reference.ComputeTriangleNormalAt(static_cast<int>(t), out.n);
            const double n2 = double(out.n[0]) * out.n[0] + double(out.n[1]) * out.n[1] + double(out.n[2]) * out.n[2];
            if (!finite || !(std::fabs(n2 - 1.0) < 1e-4))
                for (int a = 0; a < 3; ++a) {
                    out.lo[a] = -HUGE_VALF;
                    out.hi[a] = HUGE_VALF;
                    out.n[a] = NAN;
                }
        }
    }

    const CObjTriMesh& m_reference;
    const CORVAMeshGrid& m_grid;
    float m_searchDistance;
    float m_cell = 0.0f;
    double m_origin[3] = {0.0, 0.0, 0.0};
    int m_dims[3] = {0, 0, 0};
    double m_height = 0.0;
    double m_largest = 0.0;
    CORVAMathCore m_math;
    std::vector<uint8_t> m_verdicts;
    std::vector<size_t> m_pending;
    std::vector<Triangle> m_triangles;
};

}   // namespace

int CTovak_SmoothShape::ClassifyAgainstReference(const float* point, float* foot, float searchDistance,
                                                 CObjTriMesh& reference)
{
    const CORVAMeshTri* tri = reference.FindClosestPoint(point, searchDistance, foot);
    return tri ? SideOfFoot(*tri, point, foot, reference) : NoReferenceNear;
}

int CTovak_SmoothShape::ClassifyInGrid(const float* point, float* foot, float searchDistance,
                                       const CObjTriMesh& reference, int32_t* hint,
                                       std::vector<CORVAMeshGrid::NearestFoot>& tied) const
{
    const std::vector<CORVAPt>& p = reference.m_vPoints;
    const auto footOn = [&](const CORVAMeshTri& tri, float u, float v, float* out) {
        m_pMathCore->PointFromBarycentric(&p[tri.i0].x, &p[tri.i1].x, &p[tri.i2].x, u, v, out);
    };
    float u = 0.0f, v = 0.0f, distance = 0.0f;
    int location = 0;
    // The search from the hint gives the plain search's triangle, or all the
    // triangles exactly as near as the nearest: which of them the plain
    // search keeps matters only when they disagree on the side, or when the
    // point goes onto the foot (behind).
    const CORVAMeshGrid& grid = *reference.m_pMeshGrid;
    const CORVAMeshTri* tri = grid.FindNearestTriangleOrTies(point, searchDistance, *hint, u, v, distance, location,
                                                             false, tied);
    if (!tri)
        return NoReferenceNear;
    if (!tied.empty()) {
        int side = -1;
        bool agree = true;
        for (const CORVAMeshGrid::NearestFoot& f : tied) {
            float at[3];
            footOn(*f.triangle, f.s, f.t, at);
            const int own = SideOfFoot(*f.triangle, point, at, reference);
            agree = agree && (side < 0 || own == side);
            side = own;
        }
        if (!agree || side == BehindReference)
            tri = grid.FindNearestTriangle(point, searchDistance, u, v, distance, location, false);
        else {
            *hint = static_cast<int32_t>(tri - reference.m_vTriangles.data());
            return side;
        }
    }
    *hint = static_cast<int32_t>(tri - reference.m_vTriangles.data());
    footOn(*tri, u, v, foot);
    return SideOfFoot(*tri, point, foot, reference);
}

bool CTovak_SmoothShape::ComputeCandidate(const CObjTriMesh& mesh, int i, const std::vector<int32_t>& ringStarts,
                                          const std::vector<int32_t>& rings, const std::vector<float>& current,
                                          double limit, const CObjTriMesh* reference, float searchDistance,
                                          float* candidate, int32_t* hint,
                                          std::vector<CORVAMeshGrid::NearestFoot>& tied) const
{
    const int32_t first = ringStarts[i], end = ringStarts[i + 1];
    if (first == end)
        return false;
    double sum[3] = {0.0, 0.0, 0.0};
    for (int32_t k = first; k < end; ++k) {
        const float* c = At(current, rings[k]);
        sum[0] += c[0];
        sum[1] += c[1];
        sum[2] += c[2];
    }
    const CORVAPt& o = mesh.m_vPoints[i];
    const double count = static_cast<double>(end - first);
    const double d[3] = {sum[0] / count - o.x, sum[1] / count - o.y, sum[2] / count - o.z};
    const double scale = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] > limit * limit ? limit : 1.0;
    candidate[0] = static_cast<float>(o.x + scale * d[0]);
    candidate[1] = static_cast<float>(o.y + scale * d[1]);
    candidate[2] = static_cast<float>(o.z + scale * d[2]);
    return !reference || KeepInFront(candidate, *reference, searchDistance, hint, tied);
}

bool CTovak_SmoothShape::KeepInFront(float* candidate, const CObjTriMesh& reference, float searchDistance,
                                     int32_t* hint, std::vector<CORVAMeshGrid::NearestFoot>& tied) const
{
    float foot[3];
    const int side = ClassifyInGrid(candidate, foot, searchDistance, reference, hint, tied);
    if (side == NoReferenceNear)
        return false;
    if (side == BehindReference)
        std::copy_n(foot, 3, candidate);
    return true;
}

int CTovak_SmoothShape::FlipFreeAmong(const CObjTriMesh& mesh, int vertex, const float* position,
                                      const std::vector<float>& current, const std::vector<float>& next,
                                      const std::vector<CORVAMeshTri*>& triangles) const
{
    const auto corner = [&](int32_t v) { return v == vertex ? position : SeenPosition(v, vertex, current, next); };
    for (const CORVAMeshTri* tri : triangles) {
        const int k = tri->CornerSlot(vertex);
        if (k < 0)
            return -1;
        int slot = 0;
        const CORVAMeshTri* across = mesh.GetEdgeNeighbour(tri, k, slot);
        if (!across)
            continue;
        float own[3], other[3];
        m_pMathCore->ComputeTriangleNormal(corner(tri->i0), corner(tri->i1), corner(tri->i2), own);
        m_pMathCore->ComputeTriangleNormal(corner(across->i0), corner(across->i1), corner(across->i2), other);
        if (m_pMathCore->AngleBetweenVectors(own, other) > FoldAngle)
            return -1;
    }
    return 0;
}

int CTovak_SmoothShape::AnglesAllowedAmong(int vertex, const float* position, const std::vector<float>& current,
                                           const std::vector<float>& next,
                                           const std::vector<CORVAMeshTri*>& triangles) const
{
    for (const CORVAMeshTri* tri : triangles) {
        const auto before = [&](int32_t v) { return SeenPosition(v, vertex, current, next); };
        const auto after = [&](int32_t v) { return v == vertex ? position : before(v); };
        // A vertex's own buffer entry is in current while it is checked.
        const auto was = [&](int32_t v) { return v == vertex ? At(current, v) : before(v); };
        const float angleBefore = m_pMathCore->AngleAtVertex(was(tri->i0), was(tri->i1), was(tri->i2));
        const float angleAfter = m_pMathCore->AngleAtVertex(after(tri->i0), after(tri->i1), after(tri->i2));
        if (!(angleAfter > angleBefore) && angleAfter < MinCornerAngle)
            return -1;
    }
    return 0;
}

int CTovak_SmoothShape::MoveAllowedWith(const CObjTriMesh& mesh, int vertex, const float* position,
                                        const std::vector<float>& current, const std::vector<float>& next,
                                        std::vector<CORVAMeshTri*>& triangles) const
{
    triangles.clear();
    mesh.GetMeshEdges()->GetVertexTriangles(vertex, triangles);
    if (FlipFreeAmong(mesh, vertex, position, current, next, triangles) != 0)
        return -1;
    return AnglesAllowedAmong(vertex, position, current, next, triangles);
}

int CTovak_SmoothShape::IsFlipFree(CObjTriMesh& mesh, int vertex, const float* position,
                                   const std::vector<float>& current, const std::vector<float>& next)
{
    m_vTriangles.clear();
    mesh.GetMeshEdges()->GetVertexTriangles(vertex, m_vTriangles);
    return FlipFreeAmong(mesh, vertex, position, current, next, m_vTriangles);
}

int CTovak_SmoothShape::IsMoveAllowedAngles(CObjTriMesh& mesh, int vertex, const float* position,
                                            const std::vector<float>& current, const std::vector<float>& next)
{
    m_vTriangles.clear();
    mesh.GetMeshEdges()->GetVertexTriangles(vertex, m_vTriangles);
    return AnglesAllowedAmong(vertex, position, current, next, m_vTriangles);
}

int CTovak_SmoothShape::IsMoveAllowed(CObjTriMesh& mesh, int vertex, const float* position,
                                      const std::vector<float>& current, const std::vector<float>& next)
{
    return MoveAllowedWith(mesh, vertex, position, current, next, m_vTriangles);
}

int CTovak_SmoothShape::SmoothOneRing(CObjTriMesh& mesh, CObjTriMesh* reference, float limit, int iterations,
                                      CObjTriMesh& output)
{
    // A corner outside the points would send the edge tables and the grid
    // out of bounds.
    if (!CornersInRange(mesh) || (reference && !CornersInRange(*reference)))
        return -1;
    if (m_pMonitor)
        m_pMonitor->Log("Smoothing using 1-ring neighbors\n");
    ScopedViewWaitCursor wait(ActiveViewOf(*this));
    mesh.RebuildMeshEdges();
    CORVAMeshEdges* edges = mesh.GetMeshEdges();
    const int n = mesh.GetNumPoints();

    float searchDistance = 0.0f;
    // A reference without triangles has none near any vertex: all stay.
    const bool emptyReference = reference && reference->GetNumTriangles() == 0;
    if (emptyReference)
        reference = nullptr;
    if (reference) {
        reference->RebuildMeshEdges();
        // Six searches per vertex: worth the grid's search aids.
        BuildSearchGrid(*reference)->PrepareNearestSearch();
        mesh.ComputeBoundingBox();
        searchDistance = GetUnionBoxDiagonal(mesh, *reference);
    }

    std::vector<int32_t> flags(n, 0);
    for (const CORVAMeshTri& tri : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            int slot = 0;
            if (!mesh.GetEdgeNeighbour(&tri, k, slot)) {
                flags[tri.Corner(k)] = -1;
                flags[tri.Corner((k + 1) % 3)] = -1;
            }
        }

    if (emptyReference)
        std::fill(flags.begin(), flags.end(), -1);

    const int passes = std::max(iterations, 0) + (reference ? 1 : 0);
    const int64_t total = static_cast<int64_t>(passes) * n;
    int64_t visits = 0;
    // Per vertex the reference triangle its last search found: the next
    // search of the vertex starts from it.
    std::vector<int32_t> hints(n, -1);
    std::vector<float> current(3 * static_cast<size_t>(n)), next(3 * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const CORVAPt& p = mesh.m_vPoints[i];
        current[3 * i] = p.x;
        current[3 * i + 1] = p.y;
        current[3 * i + 2] = p.z;
    }
    std::unique_ptr<FrontCells> front;
    if (reference) {
        front = std::make_unique<FrontCells>(*reference, searchDistance, mesh);
        std::vector<uint8_t> free(n);
        for (int i = 0; i < n; ++i)
            free[i] = flags[i] == 0;
        front->Prepare(current, free);
#pragma omp parallel
        {
            std::vector<CORVAMeshGrid::NearestFoot> tied;
#pragma omp for schedule(static)
            for (int i = 0; i < n; ++i) {
                if (flags[i] != 0 || front->InFrontOf(At(current, i)))
                    continue;
                float foot[3];
                if (ClassifyInGrid(At(current, i), foot, searchDistance, *reference, &hints[i], tied) !=
                    InFrontOfReference)
                    flags[i] = -1;
            }
        }
        for (int i = 0; i < n; ++i)
            ReportProgress(++visits, total);
    }

    // The one-rings of the free vertices, gathered once.
    std::vector<int32_t> ringStarts(static_cast<size_t>(n) + 1, 0), rings;
    std::vector<CORVAPt*> ring;
    for (int i = 0; i < n; ++i) {
        if (flags[i] == 0 && iterations > 0) {
            ring.clear();
            edges->GetNeighbourVertices(i, ring);
            for (const CORVAPt* q : ring)
                rings.push_back(static_cast<int32_t>(q - mesh.m_vPoints.data()));
        }
        ringStarts[i + 1] = static_cast<int32_t>(rings.size());
    }

    // The candidates read only the current buffer, so they are computed in
    // parallel; the move checks see the moves already made in this
    // iteration and run in index order.
    std::vector<float> candidates(3 * static_cast<size_t>(n));
    std::vector<uint8_t> hasCandidate(n, 0);
    // The move checks of an iteration see the moves already made in it, so
    // they decide in index order. They are first made on all threads as if
    // every earlier candidate were taken (guess: candidate or current
    // position); a vertex whose check read a position that turns out
    // otherwise (a neighbour on a shared triangle whose move was refused) is
    // checked again in the ordered pass, on the positions as they are then.
    std::vector<float> guess(3 * static_cast<size_t>(n));
    std::vector<uint8_t> allowed(n, 0), stale(n, 0);
    for (int iteration = 0; iteration < iterations; ++iteration) {
#pragma omp parallel
        {
            std::vector<CORVAMeshGrid::NearestFoot> tied;
#pragma omp for schedule(static)
            for (int i = 0; i < n; ++i)
                hasCandidate[i] = flags[i] == 0 &&
                                  ComputeCandidate(mesh, i, ringStarts, rings, current, limit, nullptr, searchDistance,
                                                   candidates.data() + 3 * i, &hints[i], tied);
        }
        // Candidates in cells proven in front of the reference stay as they
        // are without a search.
        if (front)
            front->Prepare(candidates, hasCandidate);
#pragma omp parallel
        {
            std::vector<CORVAMeshGrid::NearestFoot> tied;
#pragma omp for schedule(static)
            for (int i = 0; i < n; ++i) {
                float* candidate = candidates.data() + 3 * static_cast<size_t>(i);
                if (hasCandidate[i] && front && !front->InFrontOf(candidate))
                    hasCandidate[i] = KeepInFront(candidate, *reference, searchDistance, &hints[i], tied);
                std::copy_n(hasCandidate[i] ? candidate : At(current, i), 3, guess.data() + 3 * static_cast<size_t>(i));
            }
        }
#pragma omp parallel
        {
            std::vector<CORVAMeshTri*> triangles;
#pragma omp for schedule(static)
            for (int i = 0; i < n; ++i)
                allowed[i] = hasCandidate[i] &&
                             MoveAllowedWith(mesh, i, At(candidates, i), current, guess, triangles) == 0;
        }
        std::fill(stale.begin(), stale.end(), 0);
        for (int i = 0; i < n; ++i, ReportProgress(++visits, total)) {
            float* out = next.data() + 3 * static_cast<size_t>(i);
            std::copy_n(At(current, i), 3, out);
            const float* candidate = At(candidates, i);
            if (hasCandidate[i] && stale[i])
                allowed[i] = MoveAllowedWith(mesh, i, candidate, current, next, m_vTriangles) == 0;
            if (allowed[i])
                std::copy_n(candidate, 3, out);
            if (std::equal(out, out + 3, At(guess, i),
                           [](float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }))
                continue;
            m_vTriangles.clear();
            edges->GetVertexTriangles(i, m_vTriangles);
            for (const CORVAMeshTri* tri : m_vTriangles)
                for (int k = 0; k < 3; ++k)
                    if (tri->Corner(k) > i)
                        stale[tri->Corner(k)] = 1;
        }
        current.swap(next);
    }

    output = mesh;
    for (int i = 0; i < n; ++i) {
        CORVAPt& p = output.m_vPoints[i];
        p.x = current[3 * i];
        p.y = current[3 * i + 1];
        p.z = current[3 * i + 2];
    }
    output.ComputeBoundingBox();
    output.RebuildMeshEdges();
    output.UpdateNormals(false);
    if (m_pApp)
        m_pApp->SetProgress(0);
    return 0;
}

int CTovak_SmoothShape::SmoothAndProject(CObjTriMesh& mesh, CObjTriMesh& target, CObjTriMesh* reference, float limit,
                                         int iterations)
{
    if (!CornersInRange(target))
        return -1;
    CObjTriMesh smoothed;
    CObjTriMesh* usedReference = reference && reference->GetNumPoints() > 0 ? reference : nullptr;
    if (SmoothOneRing(mesh, usedReference, limit, iterations, smoothed) != 0)
        return -1;
    const CORVAMeshGrid* grid = target.GetNumPoints() > 0 && target.GetNumTriangles() > 0 ? BuildSearchGrid(target)
                                                                                          : nullptr;
    for (int i = 0; i < mesh.GetNumPoints(); ++i) {
        const CORVAPt& p = smoothed.m_vPoints[i];
        const float position[3] = {p.x, p.y, p.z};
        float s = 0.0f, t = 0.0f, distance = 0.0f;
        int location = 0;
        const CORVAMeshTri* tri =
            grid ? grid->FindNearestTriangle(position, ProjectDistance, s, t, distance, location, false) : nullptr;
        if (!tri) {
            mesh.m_vPoints[i] = p;
            continue;
        }
        const CORVAPt& a = target.m_vPoints[tri->i0];
        const CORVAPt& b = target.m_vPoints[tri->i1];
        const CORVAPt& c = target.m_vPoints[tri->i2];
        CORVAPt& v = mesh.m_vPoints[i];
        v.x = a.x + s * (b.x - a.x) + t * (c.x - a.x);
        v.y = a.y + s * (b.y - a.y) + t * (c.y - a.y);
        v.z = a.z + s * (b.z - a.z) + t * (c.z - a.z);
    }
    mesh.ComputeBoundingBox();
    mesh.DeleteMeshGrid();
    mesh.m_fAverageEdgeLength = -1.0f;
    mesh.m_bCreaseNormalsValid = false;
    mesh.RebuildMeshEdges();
    mesh.UpdateNormals(false);
    return 0;
}

int CTovak_SmoothShape::CollectRadiusNeighbours(CObjTriMesh& mesh, float radius, std::vector<int32_t>& indices,
                                                std::vector<int32_t>& starts, std::vector<int32_t>& ends)
{
    const int n = mesh.GetNumPoints();
    indices.clear();
    indices.reserve(RadiusRunReserve * static_cast<size_t>(n));
    starts.assign(n, 0);
    ends.assign(n, 0);
    CObjPtCloud cloud;
    cloud.m_vPoints.swap(mesh.m_vPoints);
    int result = 0;
    try {
        cloud.ComputeBoundingBox();
        CORVACloudGrid* grid = cloud.BuildCloudGrid(GridCellFactor * cloud.GetAveragePointDistanceKeepingGrids());
        std::vector<CORVAPt*> found;
        for (int i = 0; i < n; ++i) {
            const CORVAPt& p = cloud.m_vPoints[i];
            found.clear();
            grid->GetPointsInRadius(p.x, p.y, p.z, found, radius);
            starts[i] = static_cast<int32_t>(indices.size());
            for (const CORVAPt* q : found)
                indices.push_back(static_cast<int32_t>(q - cloud.m_vPoints.data()));
            ends[i] = static_cast<int32_t>(indices.size());
        }
    } catch (const std::exception&) {
        result = -1;
    }
    cloud.DeleteSearchGrids();
    mesh.m_vPoints.swap(cloud.m_vPoints);
    return result;
}

void CTovak_SmoothShape::SmoothShapes(const std::vector<CORVAObject*>& first, const std::vector<CORVAObject*>* second)
{
    if (first.size() != 1 || (second && second->size() != 1))
        return;
    auto* reference = second ? dynamic_cast<CObjTriMesh*>(second->front()) : nullptr;
    if (!dynamic_cast<CObjTriMesh*>(first.front()) || (second && !reference))
        return;
    CQRXSmoothingDlg dlg;
    dlg.m_nIterations = PresetIterations;
    dlg.m_fSearchRadius = PresetSearchRadius;
    dlg.m_fLimit = PresetLimit;
    dlg.m_nKeepOldData = KeepOldDataPreset(*this);
    if (!dlg.DoModal())
        return;
    const int iterations = dlg.m_nIterations;
    const float limit = dlg.m_fLimit;
    const ObjectCommand command{.undoLabel = "Smooth Shapes",
                                .statusText = "Smoothing shapes...",
                                .resultStatus = "Smoothed",
                                .keepOldData = dlg.m_nKeepOldData != 0,
                                .failureMessage = "Smoothing failed!",
                                .copiesDisplayMode = true};
    RunObjectCommand<CObjTriMesh>(*this, command, first, [&](CObjTriMesh& mesh) -> std::unique_ptr<CORVAObject> {
        auto result = std::make_unique<CObjTriMesh>();
        if (SmoothOneRing(mesh, reference, limit, iterations, *result) != 0)
            return nullptr;
        return result;
    });
}
