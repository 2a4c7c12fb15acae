// The retention-area builder's layouts: the staggered grid of ray starts over
// a turned region, the circular and square elements placed at their hits, the
// beads, and single placements at given points.

#include <cmath>
#include <exception>

#include "core/CORVAQTrafo.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "tray/core/CCastRetentionArea.h"

namespace {

constexpr float Down[3] = {0.0f, 0.0f, -1.0f};
constexpr float Up[3] = {0.0f, 0.0f, 1.0f};
constexpr float Origin[3] = {0.0f, 0.0f, 0.0f};
// Spheres start their rays one more millimetre above the region.
constexpr float SphereRayExtraLift = 1.0f;

void AddPoint(CObjTriMesh& mesh, float x, float y, float z)
{
    const float p[3] = {x, y, z};
    mesh.AddVertex(CORVAPt::At(p));
}

void AddTriangle(CObjTriMesh& mesh, int a, int b, int c) { mesh.m_vTriangles.emplace_back(a, b, c); }

// The closed copy of a flat element of n points: the points again at -h,
// each triangle mirrored onto them.
void AddMirroredHalf(CObjTriMesh& element, int n)
{
    for (int i = 0; i < n; ++i) {
        CORVAPt p = element.m_vPoints[i];
        p.z = -p.z;
        element.AddVertex(p);
    }
    const size_t top = element.m_vTriangles.size();
    for (size_t i = 0; i < top; ++i) {
        const CORVAMeshTri t = element.m_vTriangles[i];
        AddTriangle(element, t.i0 + n, t.i2 + n, t.i1 + n);
    }
}

// Circular element in its local frame: centre, 50 rim points at height h,
// fan; closed: a cylinder of height 2h.
void MakeCircularElement(float radius, bool closed, CObjTriMesh& element)
{
    constexpr int n = CCastRetentionArea::CircleSegments;
    const float h = closed ? CCastRetentionArea::ClosedElementHalfHeight : 0.0f;
    element.Clear();
    AddPoint(element, 0.0f, 0.0f, h);
    for (int i = 0; i < n; ++i) {
        const float a = static_cast<float>(i) / n * 2.0f * static_cast<float>(M_PI);
        AddPoint(element, radius * std::cos(a), radius * std::sin(a), h);
    }
    for (int i = 0; i + 1 < n; ++i)
        AddTriangle(element, 0, i + 1, i + 2);
    AddTriangle(element, 0, n, 1);
    if (!closed)
        return;
    AddMirroredHalf(element, n + 1);
    for (int j = 1; j <= n; ++j) {
        AddTriangle(element, j, j + n + 1, j % n + 1);
        AddTriangle(element, j + n + 1, n + 2 + j % n, j % n + 1);
    }
}

// Square element of half side s along p and q (x and y only); closed: a box
// of height 2h.
void MakeSquareElement(float s, const float* p, const float* q, bool closed, CObjTriMesh& element)
{
    const float h = closed ? CCastRetentionArea::ClosedElementHalfHeight : 0.0f;
    element.Clear();
    AddPoint(element, s * p[0] + s * q[0], s * p[1] + s * q[1], h);
    AddPoint(element, s * q[0] - s * p[0], s * q[1] - s * p[1], h);
    AddPoint(element, -s * p[0] - s * q[0], -s * p[1] - s * q[1], h);
    AddPoint(element, s * p[0] - s * q[0], s * p[1] - s * q[1], h);
    AddTriangle(element, 0, 1, 2);
    AddTriangle(element, 0, 2, 3);
    if (!closed)
        return;
    AddMirroredHalf(element, 4);
    for (int i = 0; i < 4; ++i) {
        const int k = (i + 1) % 4;
        AddTriangle(element, i, k + 4, k);
        AddTriangle(element, i, i + 4, k + 4);
    }
}

// The ray of a grid or placement point: its normal, or straight down when it
// has none.
void RayDirection(const CORVAPt& point, float* direction)
{
    direction[0] = point.nx;
    direction[1] = point.ny;
    direction[2] = point.nz;
    if (direction[0] == 0.0f && direction[1] == 0.0f && direction[2] == 0.0f) {
        direction[0] = Down[0];
        direction[1] = Down[1];
        direction[2] = Down[2];
    }
}

// A copy of the pattern moved (no turn) to `at` + offset · normal of the hit
// triangle, appended to out.
void AppendMovedCopy(const CObjTriMesh& pattern, const float* at, const CORVAMeshTri& hitTriangle, float offset,
                     CObjTriMesh& out)
{
    CORVAQTrafo move;
    move.m_dTx = at[0] + offset * hitTriangle.nx;
    move.m_dTy = at[1] + offset * hitTriangle.ny;
    move.m_dTz = at[2] + offset * hitTriangle.nz;
    CObjTriMesh copy(pattern);
    copy.Transform(move);
    out.AppendMesh(copy);
}

bool OutsideBox(float x, float y, float xmin, float xmax, float ymin, float ymax)
{
    return x > xmax || x < xmin || y > ymax || y < ymin;
}

// The box and grid of a turned region, as the grid and the beads read them.
struct RegionBox {
    float xmin, xmax, ymin, ymax, zmin, zmax;
};

}   // namespace

CORVAMeshGrid* CCastRetentionArea::EnsureGrid(CObjTriMesh& mesh, float cellSize)
{
    if (mesh.m_pMeshGrid && std::fabs(mesh.m_pMeshGrid->GetCellSize() - cellSize) <= 0.001f)
        return mesh.m_pMeshGrid.get();
    mesh.ComputeBoundingBox();
    return mesh.GetMeshGrid(cellSize);
}

int CCastRetentionArea::CastRay(const CObjTriMesh& mesh, const float* start, const float* direction, float* hit)
{
    if (!mesh.m_pMeshGrid)
        return -1;
    int triangle = -1;
    mesh.m_pMeshGrid->IntersectRay(start, direction, triangle, hit, nullptr);
    return triangle;
}

int CCastRetentionArea::CastPointRay(const CObjTriMesh& mesh, const CORVAPt& point, float* direction, float* hit)
{
    const float start[3] = {point.x, point.y, point.z};
    RayDirection(point, direction);
    return CastRay(mesh, start, direction, hit);
}

void CCastRetentionArea::AddGridRow(float startX, float startY, const float* direction, float spacing, float xmin,
                                    float xmax, float ymin, float ymax, float zmax, CObjPtCloud& cloud)
{
    const float z = zmax + RayStartLift;
    auto add = [&](float x, float y) {
        const float p[3] = {x, y, z};
        cloud.AddPoint(CORVAPt::At(p, 0, Down));
    };
    add(startX, startY);
    // A row that cannot leave the box would never end.
    const bool moves = std::isfinite(spacing) && spacing > 0.0f && (direction[0] != 0.0f || direction[1] != 0.0f);
    if (!moves)
        return;
    for (int sign : {1, -1}) {
        for (int k = 1;; ++k) {
            const float x = startX + sign * k * spacing * direction[0];
            const float y = startY + sign * k * spacing * direction[1];
            add(x, y);
            if (OutsideBox(x, y, xmin, xmax, ymin, ymax) || !std::isfinite(x) || !std::isfinite(y))
                break;
        }
    }
}

namespace {

// Row starts of the staggered grid: row 0 at o; forward rows o + k s c,
// shifted by (s / 2) r when k is odd; backward rows o - k s c, every one
// shifted by (s / 2) r; each side ends after the first row starting outside
// the box.
template <class AddRow>
void ForEachRowStart(const float* o, const float* r, const float* c, float s, const RegionBox& box, AddRow&& addRow)
{
    addRow(o[0], o[1]);
    for (int sign : {1, -1}) {
        for (int k = 1;; ++k) {
            const bool shifted = sign < 0 || k % 2 == 1;
            const float shift = shifted ? 0.5f * s : 0.0f;
            const float x = o[0] + sign * k * s * c[0] + shift * r[0];
            const float y = o[1] + sign * k * s * c[1] + shift * r[1];
            addRow(x, y);
            if (OutsideBox(x, y, box.xmin, box.xmax, box.ymin, box.ymax) || !std::isfinite(x) || !std::isfinite(y))
                break;
        }
    }
}

// Spacing and column direction that let the rows leave the box.
bool GridCanEnd(float spacing, const float* colDir)
{
    return std::isfinite(spacing) && spacing > 0.0f && (colDir[0] != 0.0f || colDir[1] != 0.0f);
}

// The ray starts of the staggered grid over a turned region, its rows from
// the region's top (SphereRayExtraLift above it where lifted), and the
// region's grid the rays need; false where the rows could not end.
bool GridRowRays(CCastRetentionArea& area, CObjTriMesh& region, const float* start, const float* rowDir,
                 const float* colDir, float spacing, bool lifted, CObjPtCloud& rays)
{
    if (!GridCanEnd(spacing, colDir))
        return false;
    RegionBox box;
    region.GetBoundingBox(box.xmin, box.xmax, box.ymin, box.ymax, box.zmin, box.zmax);
    region.GetMeshGrid(region.GetAverageEdgeLength());
    const float top = lifted ? box.zmax + SphereRayExtraLift : box.zmax;
    ForEachRowStart(start, rowDir, colDir, spacing, box, [&](float x, float y) {
        area.AddGridRow(x, y, rowDir, spacing, box.xmin, box.xmax, box.ymin, box.ymax, top, rays);
    });
    return true;
}

}   // namespace

bool CCastRetentionArea::PlacementAtHit(CObjTriMesh& region, const CORVAPt& rayStart, float depth, float* R, float* t)
{
    if (!region.m_pMeshGrid)
        EnsureGrid(region, region.GetAverageEdgeLength());
    float direction[3], hit[3];
    const int triangle = CastPointRay(region, rayStart, direction, hit);
    if (triangle < 0)
        return false;
    // The element stands on the surface as the region is shaded there: the
    // mean of the hit triangle's vertex normals (the ray's reverse where
    // they cancel out).
    const CORVAMeshTri& tri = region.m_vTriangles[triangle];
    float n[3] = {0.0f, 0.0f, 0.0f};
    for (int32_t v : {tri.i0, tri.i1, tri.i2}) {
        n[0] += region.m_vPoints[v].nx;
        n[1] += region.m_vPoints[v].ny;
        n[2] += region.m_vPoints[v].nz;
    }
    if (m_MathCore.Normalize(n[0], n[1], n[2]) != 0) {
        n[0] = -direction[0];
        n[1] = -direction[1];
        n[2] = -direction[2];
    }
    const float position[3] = {hit[0] - depth * direction[0], hit[1] - depth * direction[1],
                               hit[2] - depth * direction[2]};
    m_MathCore.ComputeAlignmentTransform(Origin, position, Up, n, R, t, false);
    return true;
}

void CCastRetentionArea::PlaceCircularElement(CObjTriMesh& region, const CORVAPt& rayStart, float depth, float radius,
                                              float outlineRadius, uint8_t closed, CObjTriMesh& elements,
                                              CObjPtCloud* outlines)
{
    float R[9], t[3];
    if (!PlacementAtHit(region, rayStart, depth, R, t))
        return;
    CObjTriMesh element;
    MakeCircularElement(radius, closed != 0, element);
    CORVAMeshFunc meshFunc;
    meshFunc.TransformCopyParallel(element, element, R, t);
    elements.AppendMesh(element);
    if (!outlines)
        return;
    const float h = closed ? ClosedElementHalfHeight : 0.0f;
    CObjPtCloud outline;
    for (int i = 0; i < CircleSegments; ++i) {
        const float a = static_cast<float>(i) / CircleSegments * 2.0f * static_cast<float>(M_PI);
        const float local[3] = {outlineRadius * std::cos(a), outlineRadius * std::sin(a), h + OutlineLift};
        float p[3];
        m_MathCore.TransformPoint(local, p, R, t);
        outline.AddPoint(CORVAPt::At(p));
    }
    outlines->AppendCloud(outline);
}

void CCastRetentionArea::PlaceSquareElement(CObjTriMesh& region, const CORVAPt& rayStart, float depth, float halfSide,
                                            const float* rowDir, const float* colDir, uint8_t closed,
                                            CObjTriMesh& elements)
{
    float R[9], t[3];
    if (!PlacementAtHit(region, rayStart, depth, R, t))
        return;
    CObjTriMesh element;
    MakeSquareElement(halfSide, rowDir, colDir, closed != 0, element);
    CORVAMeshFunc meshFunc;
    meshFunc.TransformCopyParallel(element, element, R, t);
    elements.AppendMesh(element);
}

int CCastRetentionArea::BuildElementGrid(CObjTriMesh& region, const float* start, float depth, const float* rowDir,
                                         const float* colDir, float size, float outlineSize, float spacing, int kind,
                                         uint8_t closed, CObjTriMesh& elements, CObjPtCloud* outlines)
{
    CObjPtCloud rays;
    if (!GridRowRays(*this, region, start, rowDir, colDir, spacing, false, rays))
        return Failure;

    // Built apart and appended once turned back, so that what the caller's
    // meshes held before stays where it was.
    CObjTriMesh placed;
    CObjPtCloud placedOutlines;
    CObjPtCloud* outlineTarget = outlines ? &placedOutlines : nullptr;
    for (const CORVAPt& ray : rays.m_vPoints) {
        if (kind == KindCircular)
            PlaceCircularElement(region, ray, depth, 0.5f * size, 0.5f * outlineSize, closed, placed, outlineTarget);
        else if (kind == KindSquare)
            PlaceSquareElement(region, ray, depth, 0.5f * size, rowDir, colDir, closed, placed);
    }
    float R[9], t[3];
    region.GetFrameRotation(R);
    region.GetFrameTranslation(t);
    CORVAMeshFunc meshFunc;
    meshFunc.TransformInverse(placed, placed, R, t);
    CORVAPtCloudFunc cloudFunc;
    m_RayStartPoints.Clear();
    cloudFunc.TransformCloudInverse(rays, m_RayStartPoints, R, t);
    elements.AppendMesh(placed);
    elements.ComputeBoundingBox();
    elements.RebuildMeshEdges();
    elements.UpdateNormals(false);
    if (outlines) {
        cloudFunc.TransformCloudInverse(placedOutlines, placedOutlines, R, t);
        outlines->AppendCloud(placedOutlines);
        outlines->ComputeBoundingBox();
    }
    return Success;
}

int CCastRetentionArea::PlaceSpheres(CObjTriMesh& region, const float* start, const float* rowDir, const float* colDir,
                                     float diameter, float spacing, CObjTriMesh& spheres)
{
    CObjPtCloud rays;
    if (!GridRowRays(*this, region, start, rowDir, colDir, spacing, true, rays))
        return Failure;

    const float r = 0.5f * diameter;
    CObjTriMesh scaled(m_SphereTemplate);
    for (CORVAPt& p : scaled.m_vPoints) {
        p.x *= r;
        p.y *= r;
        p.z *= r;
    }
    CObjTriMesh placed;
    if (scaled.GetNumTriangles() > 0) {
        for (const CORVAPt& ray : rays.m_vPoints) {
            float direction[3], hit[3];
            const int triangle = CastPointRay(region, ray, direction, hit);
            if (triangle < 0)
                continue;
            AppendMovedCopy(scaled, hit, region.m_vTriangles[triangle], 0.5f * r, placed);
        }
    }
    float R[9], t[3];
    region.GetFrameRotation(R);
    region.GetFrameTranslation(t);
    CORVAMeshFunc meshFunc;
    meshFunc.TransformInverse(placed, placed, R, t);
    spheres.AppendMesh(placed);
    spheres.ComputeBoundingBox();
    spheres.RebuildMeshEdges();
    spheres.UpdateNormals(false);
    return Success;
}

int CCastRetentionArea::PlaceElementsAtPoints(CObjTriMesh& mesh, const CObjPtCloud& points, int kind, float size,
                                              uint8_t closed, CObjTriMesh& elements)
{
    if (kind != KindCircular && kind != KindSquare)
        return 0;
    EnsureGrid(mesh, mesh.GetAverageEdgeLength());
    const float p[2] = {1.0f, 0.0f};
    const float q[2] = {0.0f, 1.0f};
    int placed = 0;
    for (const CORVAPt& point : points.m_vPoints) {
        const int before = elements.GetNumTriangles();
        if (kind == KindCircular)
            PlaceCircularElement(mesh, point, 0.0f, 0.5f * size, 0.0f, closed, elements, nullptr);
        else
            PlaceSquareElement(mesh, point, 0.0f, 0.5f * size, p, q, closed, elements);
        if (elements.GetNumTriangles() > before)
            ++placed;
    }
    elements.ComputeBoundingBox();
    elements.RebuildMeshEdges();
    elements.UpdateNormals(false);
    return placed;
}

int CCastRetentionArea::PlaceMeshAtRayHit(CObjTriMesh& mesh, const CORVAPt& point, const CObjTriMesh& pattern,
                                          float size, CObjTriMesh& out)
{
    EnsureGrid(mesh, mesh.GetAverageEdgeLength());
    float direction[3], hit[3];
    const int triangle = CastPointRay(mesh, point, direction, hit);
    if (triangle < 0)
        return Failure;
    AppendMovedCopy(pattern, hit, mesh.m_vTriangles[triangle], 0.5f * size, out);
    out.ComputeBoundingBox();
    out.UpdateNormals(false);
    return Success;
}
