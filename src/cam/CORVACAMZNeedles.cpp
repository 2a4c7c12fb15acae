/*
 * Keeps a rectangular block of vertical heights in a flat array, row after row, and turns it into
 * a solid. Init must succeed first, since it sets the spacing, origin, counts and top height that
 * the other methods read. Heights then come from rays cast onto a mesh or from a second raster
 * stamped in with a minimum. A height above the top marks an empty needle, and both meshing and
 * drawing rely on that test to choose their needles.
 */
#include "cam/CORVACAMZNeedles.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAMeshPoints.h"
#include "mesh/resolution/CORVARefineMesh.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVAMeshGrid.h"

namespace {

// The ordered-grid mesher packs column and row into 16 bits each.
constexpr int32_t MaxGridColumns = 65535;
constexpr int32_t RowFactor = 65536;

// Half-count n of one axis, or -1 when it is not a finite count the raster
// can hold. The count itself is taken in float as everywhere in the
// milling simulation; it is checked in double so that a huge box cannot wrap.
int64_t HalfCount(float spacing, float lo, float hi, float& centre)
{
    centre = (lo + hi) / 2.0f;
    const float n = std::ceil(std::max(hi - centre, centre - lo) / spacing);
    if (!std::isfinite(n) || n < 0.0f || static_cast<double>(n) > static_cast<double>(CORVACAMZNeedles::MaxNeedles))
        return -1;
    return static_cast<int64_t>(n);
}

}   // namespace

CORVACAMZNeedles::CORVACAMZNeedles() = default;
CORVACAMZNeedles::~CORVACAMZNeedles() = default;

int CORVACAMZNeedles::Init(float spacing, float xmin, float xmax, float ymin, float ymax, float top)
{
    // Clearing before the checks means a refused call leaves zero counts, so the loops of the
    // other methods find nothing to visit.
    m_vHeights.clear();
    m_nX = m_nY = 0;
    // The negated comparison also rejects a NaN spacing, which `spacing <= 0` would let through.
    if (!(spacing > 0.0f) || !std::isfinite(spacing) || !std::isfinite(top))
        return -1;
    float cx = 0.0f, cy = 0.0f;
    const int64_t hx = HalfCount(spacing, xmin, xmax, cx);
    const int64_t hy = HalfCount(spacing, ymin, ymax, cy);
    if (hx < 0 || hy < 0)
        return -1;
    // Each half-count is at most 2^28, so the product below stays near 2^58 and fits in 64 bits.
    const int64_t nx = 2 * hx + 1, ny = 2 * hy + 1;
    if (nx * ny > MaxNeedles) {
        if (m_pMonitor)
            m_pMonitor->LogFormat("Height raster of %lld x %lld needles refused\n", static_cast<long long>(nx),
                                  static_cast<long long>(ny));
        return -1;
    }
    m_fSpacing = spacing;
    m_nX = static_cast<int32_t>(nx);
    m_nY = static_cast<int32_t>(ny);
    // Stepping back a whole number of spacings puts the middle needle, index hx, on the box
    // centre.
    m_fX0 = cx - static_cast<float>(hx) * spacing;
    m_fY0 = cy - static_cast<float>(hy) * spacing;
    m_fTop = top;
    m_vHeights.assign(static_cast<size_t>(nx * ny), top + 1.0f);
    return 0;
}

int CORVACAMZNeedles::ScanConvertMesh(CObjTriMesh& mesh)
{
    if (mesh.GetNumTriangles() == 0)
        return -1;
    // A negative average edge length stands for "not computed yet"; the mesh grid is requested
    // with this value, so it has to be filled in first.
    if (mesh.m_fAverageEdgeLength < 0.0f)
        mesh.ComputeAverageEdgeLength();
    CORVAMeshGrid* grid = mesh.GetMeshGrid(mesh.m_fAverageEdgeLength);
    if (!grid)
        return -1;
    ScopedStopwatch watch(m_pMonitor, "Scan conversion");
    const float down[3] = {0.0f, 0.0f, -1.0f};
    int hits = 0;
    for (int32_t j = 0; j < m_nY; ++j) {
        for (int32_t i = 0; i < m_nX; ++i) {
            const float start[3] = {NeedleX(i), NeedleY(j), m_fTop + 1.0f};
            int triangle = -1;
            float hit[3];
            grid->IntersectRay(start, down, triangle, hit, nullptr);
            if (triangle < 0)
                continue;
            // A hit replaces the stored height even when the new one is higher, unlike
            // StampRaster, which keeps the lower of the two.
            m_vHeights[static_cast<size_t>(i) + static_cast<size_t>(j) * m_nX] = hit[2];
            ++hits;
        }
    }
    watch.SetLabel("Scan conversion: hit " + std::to_string(hits) + "/" +
                   std::to_string(static_cast<int64_t>(m_nX) * m_nY) + " needles");
    return hits;
}

// Needles are paired by index alone, so both rasters need the same spacing. A tool 5 needles wide
// stamped at i = 10 starts at 10 - 5 / 2 = 8 and covers columns 8 to 12; parts beyond the raster
// are skipped.
void CORVACAMZNeedles::StampRaster(const CORVACAMZNeedles& tool, int32_t i, int32_t j, float z)
{
    // 64-bit targets: a far-off stamp position cannot wrap into the raster.
    const int64_t di = static_cast<int64_t>(i) - tool.m_nX / 2;
    const int64_t dj = static_cast<int64_t>(j) - tool.m_nY / 2;
    for (int32_t tj = 0; tj < tool.m_nY; ++tj) {
        const int64_t y = dj + tj;
        if (y < 0 || y >= m_nY)
            continue;
        for (int32_t ti = 0; ti < tool.m_nX; ++ti) {
            const int64_t x = di + ti;
            const float h = tool.Height(ti, tj);
            // Tool needles above the tool's own top are empty and must not cut.
            if (x < 0 || x >= m_nX || h > tool.m_fTop)
                continue;
            float& target = m_vHeights[static_cast<size_t>(x + y * m_nX)];
            target = std::min(target, h + z);
        }
    }
}

int CORVACAMZNeedles::CreateMesh(CObjTriMesh& mesh, float limit, bool smooth)
{
    mesh.Clear();
    if (m_nX > MaxGridColumns || m_nY > MaxGridColumns)
        return -1;
    CObjPtCloud cloud;
    std::vector<char> used(m_vHeights.size(), 0);
    auto addPoint = [&](int32_t i, int32_t j, float z) {
        const float p[3] = {NeedleX(i), NeedleY(j), z};
        // The tag carries the grid position for the mesher and the loop below: column 3, row 2
        // gives 3 + 2 * 65536 = 131075, and remainder and quotient by RowFactor give 3 and 2 back.
        cloud.m_vPoints.push_back(CORVAPt::At(p, i + j * RowFactor));
        used[static_cast<size_t>(i) + static_cast<size_t>(j) * m_nX] = 1;
    };
    for (int32_t j = 0; j < m_nY; ++j)
        for (int32_t i = 0; i < m_nX; ++i)
            if (HasMaterial(i, j))
                addPoint(i, j, Height(i, j));
    if (cloud.m_vPoints.empty())
        return -1;
    // The count is fixed before border points are appended, so only material needles grow
    // neighbours and the rim at top height stays one needle wide. The rim lets the surface rise to
    // the top around the material, except where the raster ends.
    const size_t material = cloud.m_vPoints.size();
    for (size_t p = 0; p < material; ++p) {
        const int32_t i = cloud.m_vPoints[p].tag % RowFactor, j = cloud.m_vPoints[p].tag / RowFactor;
        for (int32_t b = std::max(j - 1, 0); b <= std::min(j + 1, m_nY - 1); ++b)
            for (int32_t a = std::max(i - 1, 0); a <= std::min(i + 1, m_nX - 1); ++a)
                if (!used[static_cast<size_t>(a) + static_cast<size_t>(b) * m_nX])
                    addPoint(a, b, m_fTop);
    }
    // Columns go in the low half and rows in the high half, so 5 x 3 becomes 196613; the unsigned
    // shift keeps large row counts out of signed overflow.
    cloud.m_nScanGridSize = static_cast<int32_t>(static_cast<uint32_t>(m_nX) | (static_cast<uint32_t>(m_nY) << 16));
    cloud.m_fAvgPointDistance = m_fSpacing;
    cloud.ComputeBoundingBox();

    CObjTriMesh surface;
    CORVAMeshPoints mesher;
    mesher.ShowProgress = 0;
    if (mesher.MeshGridCloud(cloud, surface, true, -1.0f, false) != 0 || surface.GetNumTriangles() == 0)
        return -1;

    CORVAMeshFunc meshFunc;
    // The lid starts as a copy of the surface, so lid vertex k and surface vertex k lie on the
    // same needle. The wall indices depend on this shared numbering, and the lid is inverted to
    // face the opposite way.
    mesh = surface;
    for (CORVAPt& p : mesh.m_vPoints)
        p.z = m_fTop + 1.0f;
    if (meshFunc.InvertOrientation(mesh) != 0)
        return -1;
    mesh.ComputeBoundingBox();
    std::vector<CObjPtCloud*> loops;
    meshFunc.GetMeshBoundaries(mesh, loops, 0);
    // The boundary loops arrive as raw pointers; taking ownership here frees them on every later
    // return.
    std::vector<std::unique_ptr<CObjPtCloud>> owned(loops.begin(), loops.end());
    const int32_t n = mesh.GetNumPoints();
    std::vector<CORVAMeshTri> walls;
    for (const auto& loop : owned) {
        const std::vector<CORVAPt>& pts = loop->m_vPoints;
        for (size_t e = 0; e < pts.size(); ++e) {
            // A boundary tag encodes triangle * 3 + corner, so 14 means corner 2 of triangle 4.
            // The modulo on the next index closes the loop.
            const int32_t code = pts[e].tag, next = pts[(e + 1) % pts.size()].tag;
            const int32_t m = mesh.m_vTriangles[static_cast<size_t>(code / 3)].Corner(code % 3);
            const int32_t h = mesh.m_vTriangles[static_cast<size_t>(next / 3)].Corner(next % 3);
            // Each boundary edge becomes a quad of two triangles. Surface vertices follow the n
            // lid vertices once appended, so with n = 100, m = 4 and h = 7 the walls are (4, 104,
            // 7) and (7, 104, 107).
            walls.emplace_back(m, m + n, h);
            walls.emplace_back(h, m + n, h + n);
        }
    }
    mesh.AppendMesh(surface);
    mesh.m_vTriangles.insert(mesh.m_vTriangles.end(), walls.begin(), walls.end());

    if (limit > 0.0f) {
        CORVARefineMesh refiner;
        CObjTriMesh split;
        if (refiner.SplitLongEdgesParallel(mesh, split, limit, 0) != 0)
            return -1;
        mesh = std::move(split);
    }
    // Smoothing works in place and ends the method, so the bounding box, edge and normal updates
    // below run only for an unsmoothed mesh.
    if (smooth) {
        CORVASmoother smoother;
        smoother.SmoothMeshLaplacian(mesh, mesh, 5);
        return 0;
    }
    mesh.ComputeBoundingBox();
    mesh.EnsureMeshEdges();
    mesh.UpdateNormals(false);
    return 0;
}

void CORVACAMZNeedles::DrawNeedles()
{
    if (!m_pView)
        return;
    for (int32_t j = 0; j < m_nY; ++j) {
        for (int32_t i = 0; i < m_nX; ++i) {
            if (!HasMaterial(i, j))
                continue;
            const float a[3] = {NeedleX(i), NeedleY(j), m_fTop};
            const float b[3] = {a[0], a[1], Height(i, j)};
            m_pView->AddMarkerLine(a, b, 1.0f, 0);
        }
    }
}

// Halves round away from zero. With origin -1 and spacing 0.5, x = 0.3 gives 2.6 and so index 3.
// StampRaster clips an index outside the raster, but Height does not check it.
void CORVACAMZNeedles::NearestNeedle(float x, float y, int32_t& i, int32_t& j) const
{
    i = static_cast<int32_t>(std::lround((x - m_fX0) / m_fSpacing));
    j = static_cast<int32_t>(std::lround((y - m_fY0) / m_fSpacing));
}
