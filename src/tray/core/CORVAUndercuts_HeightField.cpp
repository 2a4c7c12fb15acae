// 2.5-D hulls of a mesh seen along its insertion direction: height fields
// cast over pixel arrays and triangulated raster neighbour by neighbour.
// Frame: the mesh is turned so that the insertion direction is +z; rays start
// in the plane z = zmax of the mesh's box and run along the ray direction.

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/CCancelException.h"
#include "core/CORVAApp.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAMeshPoints.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPixelArray.h"
#include "tray/core/CORVAUndercuts.h"

namespace {

// Columns and rows are packed into 16 bits each of the tags and raster size.
constexpr int64_t kMaxRasterSide = 65535;
// The border lookup for rim heights needs more points than this.
constexpr int kMinBorderLookupPoints = 10;
// Fine rays per coarse cell side in the border band (5 steps, 6 points).
constexpr int kFineSteps = 5;
constexpr int kFinePoints = kFineSteps + 1;

enum CellMark : int32_t { cellUntouched = 0, cellHit = 1, cellRim = 2 };

int32_t PackedGridIndex(int column, int row) { return row * 65536 + column; }

// C = max(ceil(extent / p), 1) + 2 cells along one axis, or -1 when that is
// more than a 16-bit raster index holds (or the pitch is not usable).
int64_t GridCells(float extent, float pitch)
{
    if (!(pitch > 0.0f) || !std::isfinite(pitch) || !std::isfinite(extent))
        return -1;
    const double cells = std::max(std::ceil(static_cast<double>(extent) / pitch), 1.0) + 2.0;
    return cells > static_cast<double>(kMaxRasterSide) ? -1 : static_cast<int64_t>(cells);
}

bool RasterFits(int64_t columns, int64_t rows)
{
    return columns > 0 && rows > 0 && columns <= kMaxRasterSide && rows <= kMaxRasterSide &&
           columns * rows <= CORVAPixelArray::MaxCells;
}

CORVAPt PixelPoint(const float* position, int32_t tag)
{
    CORVAPt point = CORVAPt::At(position, tag);
    point.colour = CORVAPt::DefaultColour;
    return point;
}

// First hit of the ray through the mesh's triangle grid; only a hit on a
// triangle facing the ray (normal . direction < 0) counts, and nothing behind
// a back face is searched.
bool CastFacingRay(const CORVAMeshGrid& grid, const CObjTriMesh& mesh, const float* origin, const float* direction,
                   float* hit)
{
    int triangle = -1;
    grid.IntersectRay(origin, direction, triangle, hit, nullptr);
    if (triangle < 0)
        return false;
    const CORVAMeshTri& t = mesh.m_vTriangles[static_cast<size_t>(triangle)];
    return t.nx * direction[0] + t.ny * direction[1] + t.nz * direction[2] < 0.0f;
}

// The border's points flattened to z = 0 with their index as tag, for the
// nearest-point lookup of the rim heights; false (copy empty) with 10 points
// or fewer.
bool BuildBorderCopy(const CObjPtCloud* border, CObjPtCloud& copy)
{
    copy.Clear();
    if (!border || border->GetNumPoints() <= kMinBorderLookupPoints)
        return false;
    copy.ReservePoints(border->GetNumPoints());
    for (int i = 0; i < border->GetNumPoints(); ++i) {
        const CORVAPt& p = border->m_vPoints[static_cast<size_t>(i)];
        const float flat[3] = {p.x, p.y, 0.0f};
        copy.AddPoint(CORVAPt::At(flat, i));
    }
    copy.ComputeBoundingBox();
    return true;
}

// The triangle grid takes its extent from the mesh's stored box.
void PrepareForRays(CObjTriMesh& mesh) { mesh.ComputeBoundingBox(); }

// The uniform grid over the mesh's box: C x R cells of the pitch, starting
// one pitch before xmin and ymin.
struct UniformGrid {
    float xmin, xmax, ymin, ymax, zmin, zmax;
    int C, R;
};

// Lays the grid over the mesh (made ready for rays); false when the pitch is
// not usable or `scale` times the grid does not fit a 16-bit raster.
bool LayOutGrid(CObjTriMesh& mesh, float pitch, int64_t scale, UniformGrid& g)
{
    PrepareForRays(mesh);
    mesh.GetBoundingBox(g.xmin, g.xmax, g.ymin, g.ymax, g.zmin, g.zmax);
    const int64_t columns = GridCells(g.xmax - g.xmin, pitch), rows = GridCells(g.ymax - g.ymin, pitch);
    if (columns < 0 || rows < 0 || !RasterFits(scale * columns, scale * rows))
        return false;
    g.C = static_cast<int>(columns);
    g.R = static_cast<int>(rows);
    return true;
}

// P90: the ray shooting reports up to here, the triangulation from here on.
int ProgressSplit(int start, int end)
{
    return static_cast<int>(static_cast<float>(end - start) * 0.9f + static_cast<float>(start));
}

// Pixel array of the cloud triangulated over the progress range, turned to
// face against the rays; false when the raster cannot be built.
bool TriangulatePixelCloud(CObjPtCloud& pixels, CObjTriMesh& out, int progressFrom, int progressTo, bool progress)
{
    CORVAPixelArray array;
    if (!array.BuildFromCloud(pixels, true))
        return false;
    CORVAMeshPoints mesher;
    mesher.ProgressStart = progressFrom;
    mesher.ProgressEnd = progressTo;
    mesher.ShowProgress = progress ? 1 : 0;
    mesher.TriangulatePixelArray(array, out, -1.0f);
    CORVAMeshFunc meshFunc;
    meshFunc.InvertOrientation(out);
    out.ComputeBoundingBox();
    return true;
}

// The common tail of the builders: the raster size into the cloud, its box,
// the end of the ray stage's timer (when one runs), the fill logged, and the
// triangulation timed as "Re-Meshing". False when the raster cannot be built.
bool MeshPixelCloud(CORVAMonitor* monitor, CObjPtCloud& pixels, int columns, int rows, ScopedStopwatch* rayTimer,
                    CObjTriMesh& out, int progressFrom, int progressTo, bool progress)
{
    pixels.m_nScanGridSize = PackedGridIndex(columns, rows);
    pixels.ComputeBoundingBox();
    if (rayTimer)
        rayTimer->Stop();
    if (monitor)
        monitor->LogFormat("Pixelarray %d x %d contains %d valid entries\n", columns, rows, pixels.GetNumPoints());
    ScopedStopwatch remeshing(monitor, "Re-Meshing");
    if (TriangulatePixelCloud(pixels, out, progressFrom, progressTo, progress))
        return true;
    remeshing.Cancel();
    return false;
}

}   // namespace

bool CORVAUndercuts::HasMarkedNeighbour(const std::vector<int32_t>& marks, int column, int row, int columns, int rows)
{
    const auto at = [&](int c, int r) { return marks[static_cast<size_t>(c) + static_cast<size_t>(r) * columns]; };
    return at(std::max(column - 1, 0), row) == cellHit || at(std::min(column + 1, columns - 1), row) == cellHit ||
           at(column, std::max(row - 1, 0)) == cellHit || at(column, std::min(row + 1, rows - 1)) == cellHit;
}

int CORVAUndercuts::BuildHeightField(CObjTriMesh& mesh, CObjTriMesh& out, float pitch, const float* rayDirection,
                                     CObjPtCloud* border, bool rimPass)
{
    if (!border)
        return -1;
    UniformGrid layout;
    if (!LayOutGrid(mesh, pitch, 1, layout))
        return -1;
    const auto [xmin, xmax, ymin, ymax, zmin, zmax, C, R] = layout;
    const int p90 = ProgressSplit(m_nProgressStart, m_nProgressEnd);

    ScopedStopwatch preparation(m_pMonitor, "Preparation");
    CORVAMeshGrid* grid = mesh.GetMeshGrid(3.0f * mesh.GetAverageEdgeLength());
    CObjPtCloud borderCopy;
    const bool borderLookup = BuildBorderCopy(border, borderCopy);
    preparation.Stop();

    ScopedStopwatch pass1(m_pMonitor, "Pixelarray pass 1");
    const int64_t cellCount = static_cast<int64_t>(C) * R;
    CObjPtCloud pixels;
    pixels.ReservePoints(static_cast<int>(cellCount));
    std::vector<int32_t> marks(static_cast<size_t>(cellCount), cellUntouched);
    const int N = orvena::mesh::ProcessorThreads();
    std::vector<std::vector<CORVAPt>> lists(static_cast<size_t>(N));
    std::atomic<int> status{0};
    CORVAApp* app = m_pApp;
    const bool progress = m_bProgress != 0;
    const float progressStart = static_cast<float>(m_nProgressStart);
    const float progressSpan = static_cast<float>(p90 - m_nProgressStart);
    const float direction[3] = {rayDirection[0], rayDirection[1], rayDirection[2]};
#pragma omp parallel for schedule(static) num_threads(N)
    for (int64_t k = 0; k < cellCount; ++k) {
        if (status.load(std::memory_order_relaxed) != 0)
            continue;
        try {
            const int thread = omp_get_thread_num();
            if (thread == 0 && progress) {
                const float v = std::min(static_cast<float>(k) * static_cast<float>(N) / static_cast<float>(cellCount) *
                                                 progressSpan +
                                             progressStart,
                                         static_cast<float>(p90));
                ThrowIfCancelled(app, static_cast<int>(v) * 10);
            }
            const int c = static_cast<int>(k % C), r = static_cast<int>(k / C);
            const float origin[3] = {xmin + static_cast<float>(c - 1) * pitch, ymin + static_cast<float>(r - 1) * pitch,
                                     zmax};
            float hit[3];
            if (CastFacingRay(*grid, mesh, origin, direction, hit)) {
                lists[static_cast<size_t>(thread)].push_back(PixelPoint(hit, PackedGridIndex(c, r)));
                marks[static_cast<size_t>(k)] = cellHit;
            }
        } catch (const CCancelException&) {
            status.store(2);
        } catch (...) {
            status.store(3);
        }
    }
    if (status.load() != 0) {
        pass1.Cancel();
        return -1;
    }
    // A static schedule hands each thread one contiguous run of cells, so
    // joining the lists in thread order gives row-major order.
    for (const std::vector<CORVAPt>& list : lists)
        pixels.m_vPoints.insert(pixels.m_vPoints.end(), list.begin(), list.end());
    lists.clear();
    pass1.Stop();

    if (rimPass) {
        ScopedStopwatch pass2(m_pMonitor, "Pixelarray pass 2");
        for (int r = 0; r < R; ++r) {
            for (int c = 0; c < C; ++c) {
                int32_t& mark = marks[static_cast<size_t>(c) + static_cast<size_t>(r) * C];
                // Rim marks (2) are set as the pass goes but never count as
                // neighbours, so the rim stays one cell wide.
                if (mark == cellHit || !HasMarkedNeighbour(marks, c, r, C, R))
                    continue;
                const float x = xmin + static_cast<float>(c - 1) * pitch, y = ymin + static_cast<float>(r - 1) * pitch;
                float h = zmin;
                if (borderLookup) {
                    const CORVAPt* nearest = borderCopy.FindNearestPoint(x, y, 0.0f);
                    h = border->m_vPoints[static_cast<size_t>(nearest->tag)].z;
                }
                const float rim[3] = {x, y, h};
                pixels.AddPoint(PixelPoint(rim, PackedGridIndex(c, r)));
                mark = cellRim;
            }
        }
    }

    if (!MeshPixelCloud(m_pMonitor, pixels, C, R, nullptr, out, p90, m_nProgressEnd, progress))
        return -1;
    if (m_nBorderPatch == 1)
        PatchHullBorder(mesh, pitch, *border, out);
    return 0;
}

void CORVAUndercuts::CollectBorderSegments(CObjTriMesh& mesh, std::vector<float>& segments)
{
    const auto appendBorderEdges = [&segments](CObjTriMesh& m) {
        m.EnsureMeshEdges();
        const CORVAMeshEdges* edges = m.GetMeshEdges();
        for (int t = 0; t < m.GetNumTriangles(); ++t) {
            const CORVAMeshTri& tri = m.m_vTriangles[static_cast<size_t>(t)];
            for (int k = 0; k < 3; ++k) {
                if (edges->GetNeighbourIndex(t, k) >= 0)
                    continue;
                const CORVAPt& a = m.m_vPoints[static_cast<size_t>(tri.Corner(k))];
                const CORVAPt& b = m.m_vPoints[static_cast<size_t>(tri.Corner((k + 1) % 3))];
                segments.insert(segments.end(), {a.x, a.y, b.x, b.y});
            }
        }
    };
    CObjTriMesh kept;
    mesh.CopyWithoutDeletedTriangles(kept);
    appendBorderEdges(kept);
    if (m_nBorderPatch == 1)
        appendBorderEdges(mesh);
}

void CORVAUndercuts::TraverseGridCells(int columns, int rows, float originX, float originY, float pitch,
                                       const float* start, const float* end, std::vector<int32_t>& cells)
{
    float d[3] = {end[0] - start[0], end[1] - start[1], 0.0f};
    const float lengthSquared = d[0] * d[0] + d[1] * d[1];
    const float T = lengthSquared + 0.001f * pitch;
    if (lengthSquared <= 0.0f)
        return;
    const float L = std::sqrt(lengthSquared);
    d[0] /= L;
    d[1] /= L;
    const int sx = d[0] < 0.0f ? -1 : 1, sy = d[1] < 0.0f ? -1 : 1;
    const auto cellOf = [&](float v, float origin, int count) {
        return std::clamp(static_cast<int>(std::floor((v - origin) / pitch)), 0, count - 1);
    };
    int c = cellOf(start[0], originX, columns), r = cellOf(start[1], originY, rows);
    const int endC = cellOf(end[0], originX, columns), endR = cellOf(end[1], originY, rows);

    const auto firstCrossing = [&](float a, float dir, int cell, float origin, int step, float& tMax, float& tDelta) {
        const float boundary = dir >= 0.0f ? static_cast<float>(cell + 1) * pitch + origin
                                           : static_cast<float>(cell) * pitch + origin;
        if (std::fabs(boundary - a) > std::fabs(dir) * L) {
            tMax = L + 1.0f;
            tDelta = 0.0f;
        } else {
            tMax = (boundary - a) / dir;
            tDelta = static_cast<float>(step) * pitch / dir;
        }
    };
    float tMaxX, tDeltaX, tMaxY, tDeltaY;
    firstCrossing(start[0], d[0], c, originX, sx, tMaxX, tDeltaX);
    firstCrossing(start[1], d[1], r, originY, sy, tMaxY, tDeltaY);

    const float rayStart[3] = {start[0], start[1], 0.0f};
    for (;;) {
        cells.push_back(c);
        cells.push_back(r);
        if (c == endC && r == endR)
            return;
        float hit[3];
        const float x0 = originX + static_cast<float>(c) * pitch, y0 = originY + static_cast<float>(r) * pitch;
        if (m_pMathCore->IntersectRayBox(rayStart, d, x0, x0 + pitch, y0, y0 + pitch, -1.0f, 1.0f, hit, nullptr)) {
            const float hx = hit[0] - start[0], hy = hit[1] - start[1];
            if (hx * hx + hy * hy > T)
                return;
        }
        if (tMaxX < tMaxY) {
            c += sx;
            if (c < 0 || c == columns)
                return;
            tMaxX += tDeltaX;
        } else {
            r += sy;
            if (r < 0 || r == rows)
                return;
            tMaxY += tDeltaY;
        }
    }
}

void CORVAUndercuts::SelectBorderCells(int columns, int rows, float originX, float originY, float pitch,
                                       const std::vector<float>& segments, std::vector<int32_t>& cells)
{
    const int64_t segmentCount = static_cast<int64_t>(segments.size() / 4);
    std::vector<uint8_t> selected(static_cast<size_t>(columns) * static_cast<size_t>(rows), 0);
    std::atomic<int> status{0};
    const int N = orvena::mesh::ProcessorThreads();
#pragma omp parallel num_threads(N)
    {
        std::vector<int32_t> walk;
#pragma omp for schedule(static)
        for (int64_t s = 0; s < segmentCount; ++s) {
            if (status.load(std::memory_order_relaxed) != 0)
                continue;
            try {
                walk.clear();
                const float* segment = segments.data() + 4 * s;
                TraverseGridCells(columns, rows, originX, originY, pitch, segment, segment + 2, walk);
#pragma omp critical
                for (size_t i = 0; i + 1 < walk.size(); i += 2) {
                    selected[static_cast<size_t>(walk[i]) +
                             static_cast<size_t>(walk[i + 1]) * static_cast<size_t>(columns)] = 1;
                }
            } catch (const CCancelException&) {
                status.store(2);
            } catch (...) {
                status.store(3);
            }
        }
    }
    if (const int result = status.load(); result != 0) {
        if (m_pMonitor)
            m_pMonitor->Log(result == 2 ? "Cancel exception exception!!\n" : "Unknown exception!!\n");
        throw CCancelException();
    }
    // The cells are listed from the bit array row by row, not in the order
    // the threads reached the lock, so the list (and the pixel cloud built
    // from it) is the same for every thread count and timing.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            if (selected[static_cast<size_t>(c) + static_cast<size_t>(r) * static_cast<size_t>(columns)]) {
                cells.push_back(c);
                cells.push_back(r);
            }
}

int CORVAUndercuts::BuildBorderBandHeightField(CObjTriMesh& mesh, CObjTriMesh& out, float pitch,
                                               const float* rayDirection, CObjPtCloud* border)
{
    if (!border)
        return -1;
    UniformGrid layout;
    if (!LayOutGrid(mesh, pitch, kFineSteps, layout))
        return -1;
    const auto [xmin, xmax, ymin, ymax, zmin, zmax, C, R] = layout;
    const int fineC = kFineSteps * C, fineR = kFineSteps * R;
    const float f = pitch / static_cast<float>(kFineSteps);
    const int p90 = ProgressSplit(m_nProgressStart, m_nProgressEnd);

    ScopedStopwatch preparation(m_pMonitor, "Preparation");
    CORVAMeshGrid* grid = mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
    CObjPtCloud borderCopy;
    const bool borderLookup = BuildBorderCopy(border, borderCopy);
    const float dx = xmax - xmin, dy = ymax - ymin;
    const float diagonalSquared = dx * dx + dy * dy;
    preparation.Stop();

    ScopedStopwatch pixelarray(m_pMonitor, "Pixelarray");
    std::vector<float> segments;
    CollectBorderSegments(mesh, segments);
    const float ox = xmin - pitch, oy = ymin - pitch;
    std::vector<int32_t> cells;
    SelectBorderCells(C, R, ox, oy, pitch, segments, cells);
    const int64_t cellCount = static_cast<int64_t>(cells.size() / 2);
    const int N = orvena::mesh::ProcessorThreads();
    if (m_pMonitor) {
        m_pMonitor->LogFormat("#(cx,cy) = %zd, fine = %d x %d, tot rays = %zd\n", static_cast<size_t>(cellCount),
                              kFinePoints, kFinePoints, static_cast<size_t>(cellCount) * kFinePoints * kFinePoints);
        m_pMonitor->LogFormat("Pixelarray: %d threads\n", N);
    }

    // Each cell's points go into its own slot and the slots are joined in
    // cell order, so the pixel cloud does not depend on which thread took
    // which cell when.
    std::vector<std::vector<CORVAPt>> cellPoints(static_cast<size_t>(cellCount));
    std::atomic<int> status{0};
    CORVAApp* app = m_pApp;
    const bool progress = m_bProgress == 1;
    const float progressStart = static_cast<float>(m_nProgressStart);
    const float progressSpan = static_cast<float>(p90 - m_nProgressStart);
    const float direction[3] = {rayDirection[0], rayDirection[1], rayDirection[2]};
    const int64_t listLength = static_cast<int64_t>(cells.size());
#pragma omp parallel for schedule(dynamic, 1) num_threads(N)
    for (int64_t e = 0; e < cellCount; ++e) {
        if (status.load(std::memory_order_relaxed) != 0)
            continue;
        try {
            if (omp_get_thread_num() == 0 && progress) {
                const float v = static_cast<float>(2 * e) / static_cast<float>(listLength) * progressSpan +
                                progressStart;
                ThrowIfCancelled(app, static_cast<int>(v) * 10);
            }
            const int cx = cells[static_cast<size_t>(2 * e)], cy = cells[static_cast<size_t>(2 * e + 1)];
            const float x0 = ox + static_cast<float>(cx) * pitch, y0 = oy + static_cast<float>(cy) * pitch;
            float h = zmin;
            if (borderLookup) {
                const CORVAPt* nearest = borderCopy.FindNearestPoint(x0, y0, 0.0f);
                if (nearest) {
                    const float ex = nearest->x - x0, ey = nearest->y - y0;
                    if (ex * ex + ey * ey < diagonalSquared)
                        h = border->m_vPoints[static_cast<size_t>(nearest->tag)].z;
                }
            }
            int32_t marks[kFinePoints * kFinePoints] = {};
            std::vector<CORVAPt>& points = cellPoints[static_cast<size_t>(e)];
            const auto fineX = [&](int gi) { return ox + static_cast<float>(gi) * f; };
            const auto fineY = [&](int gj) { return oy + static_cast<float>(gj) * f; };
            for (int i = 0; i < kFinePoints; ++i) {
                for (int j = 0; j < kFinePoints; ++j) {
                    const int gi = kFineSteps * cx + i, gj = kFineSteps * cy + j;
                    if (gi >= fineC || gj >= fineR)
                        continue;
                    // The origin comes from the global fine index, so that a
                    // line of fine points shared by two cells is cast with
                    // bit-identical rays from both.
                    const float origin[3] = {fineX(gi), fineY(gj), zmax};
                    float hit[3];
                    if (CastFacingRay(*grid, mesh, origin, direction, hit)) {
                        points.push_back(PixelPoint(hit, PackedGridIndex(gi, gj)));
                        marks[i + kFinePoints * j] = cellHit;
                    }
                }
            }
            const auto markAt = [&](int i, int j) {
                return marks[std::clamp(i, 0, kFinePoints - 1) + kFinePoints * std::clamp(j, 0, kFinePoints - 1)];
            };
            for (int i = 0; i < kFinePoints; ++i) {
                for (int j = 0; j < kFinePoints; ++j) {
                    const int gi = kFineSteps * cx + i, gj = kFineSteps * cy + j;
                    if (marks[i + kFinePoints * j] == cellHit || gi >= fineC || gj >= fineR)
                        continue;
                    if (markAt(i - 1, j) == cellHit || markAt(i + 1, j) == cellHit || markAt(i, j - 1) == cellHit ||
                        markAt(i, j + 1) == cellHit) {
                        const float rim[3] = {fineX(gi), fineY(gj), h};
                        points.push_back(PixelPoint(rim, PackedGridIndex(gi, gj)));
                    }
                }
            }
        } catch (const CCancelException&) {
            status.store(2);
        } catch (...) {
            status.store(3);
        }
    }
    if (const int result = status.load(); result != 0) {
        pixelarray.Cancel();
        if (m_pMonitor)
            m_pMonitor->Log(result == 2 ? "Cancel exception exception!!\n" : "Unknown exception!!\n");
        throw CCancelException();
    }
    CObjPtCloud pixels;
    size_t total = 0;
    for (const std::vector<CORVAPt>& list : cellPoints)
        total += list.size();
    pixels.ReservePoints(static_cast<int>(total));
    for (const std::vector<CORVAPt>& list : cellPoints)
        pixels.m_vPoints.insert(pixels.m_vPoints.end(), list.begin(), list.end());
    cellPoints.clear();

    if (!MeshPixelCloud(m_pMonitor, pixels, fineC, fineR, &pixelarray, out, p90, m_nProgressEnd, progress))
        return -1;
    if (m_nBorderPatch == 1)
        PatchHullBorder(mesh, f, *border, out);
    return 0;
}

int CORVAUndercuts::BuildCompleteHeightField(CObjTriMesh& mesh, CObjTriMesh& out, float pitch,
                                             const float* rayDirection, int mode)
{
    UniformGrid layout;
    if (!LayOutGrid(mesh, pitch, 1, layout))
        return -1;
    const auto [xmin, xmax, ymin, ymax, zmin, zmax, C, R] = layout;

    ScopedStopwatch preparation(m_pMonitor, "Preparation");
    CORVAMeshGrid* grid = mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
    preparation.Stop();

    ScopedStopwatch pixelarray(m_pMonitor, "Pixelarray");
    const float floorPoint[3] = {xmin, ymin, zmin};
    const float floorNormal[3] = {0.0f, 0.0f, 1.0f};
    CObjPtCloud pixels;
    for (int r = 0; r < R; ++r) {
        for (int c = 0; c < C; ++c) {
            const float origin[3] = {xmin + static_cast<float>(c - 1) * pitch, ymin + static_cast<float>(r - 1) * pitch,
                                     zmax};
            float hit[3];
            int triangle = -1;
            grid->IntersectRay(origin, rayDirection, triangle, hit, nullptr);
            bool found = triangle >= 0;
            if (!found && mode == 1)
                found = m_pMathCore->IntersectLinePlane(origin, rayDirection, floorPoint, floorNormal, hit);
            if (found)
                pixels.AddPoint(PixelPoint(hit, PackedGridIndex(c, r)));
        }
    }
    // The mesher's own default progress range (0 .. 100), reports on.
    if (!MeshPixelCloud(m_pMonitor, pixels, C, R, &pixelarray, out, 0, 100, true))
        return -1;
    return 0;
}
