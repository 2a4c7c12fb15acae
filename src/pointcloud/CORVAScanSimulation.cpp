/*
 * Casts one ray per pixel of a scanner window onto a merged mesh and turns the accepted hits into
 * a scan cloud. SetMeshes has to run first: it builds the scene, its search grid, edge tables and
 * normals, which the ray loop then reads. SimulateScan fills a pixel buffer in parallel, one whole
 * column per loop step, and afterwards packs the hits into the cloud on one thread, so the point
 * order does not depend on the threads. The confidence display is shared by all instances and
 * guarded by a mutex.
 */
#include "pointcloud/CORVAScanSimulation.h"

#include <omp.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <new>

#include "core/CCancelException.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "core/Hooks.h"
#include "objects/CObjPtCloud.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/PtCloudFuncSupport.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegreesToRadians = 0.017453292f;
// The tag of a pixel without a hit. A hit's packed position can never take
// this value (its column is below 65535), while a row of 32768 or more does
// make the packed tag negative.
constexpr int32_t kEmptyPixel = -1;

std::mutex g_displayMutex;
CORVAScanSimulation::ConfidenceDisplay g_display;

// Returns a copy made under the lock, so the caller runs the display with the mutex released; a
// display that itself calls SetConfidenceDisplay does not deadlock.
CORVAScanSimulation::ConfidenceDisplay CurrentDisplay()
{
    std::lock_guard<std::mutex> lock(g_displayMutex);
    return g_display;
}

// The shift is done unsigned because a row of 32768 or more reaches the sign bit. Column 3 of row
// 2 gives 2 * 65536 + 3 = 131075.
int32_t PackPixel(int column, int row)
{
    return static_cast<int32_t>((static_cast<uint32_t>(row) << 16) | (static_cast<uint32_t>(column) & 0xFFFFu));
}

}   // namespace

CORVAScanSimulation::ConfidenceDisplay CORVAScanSimulation::SetConfidenceDisplay(ConfidenceDisplay display)
{
    std::lock_guard<std::mutex> lock(g_displayMutex);
    // After the swap the parameter holds the previous display, which is what gets returned.
    std::swap(g_display, display);
    return display;
}

CORVAScanSimulation::CORVAScanSimulation() {}

CORVAScanSimulation::~CORVAScanSimulation() {}

// The default width of 20 mm and angle of 2 degrees give 10 / tan(2 degrees), about 286.4 mm.
float CORVAScanSimulation::GetFocalDistance() const
{
    return (m_fWidth / 2.0f) / std::tan(m_fFrustumAngle * kDegreesToRadians);
}

void CORVAScanSimulation::SetMeshes(const std::vector<CObjTriMesh*>& meshes) { m_pGrid = PrepareScene(m_Mesh, meshes); }

CORVAMeshGrid* CORVAScanSimulation::PrepareScene(CObjTriMesh& scene, const std::vector<CObjTriMesh*>& meshes)
{
    scene.Clear();
    for (CObjTriMesh* mesh : meshes)
        if (mesh)
            scene.AppendMesh(*mesh);
    scene.ComputeBoundingBox();
    // An empty scene leaves here, before a cell size is taken from edges that do not exist.
    if (scene.GetNumTriangles() == 0)
        return nullptr;
    const float cell = scene.GetAverageEdgeLength();
    CORVAMeshGrid* grid = scene.GetMeshGrid(cell);
    scene.EnsureMeshEdges();
    // The vertex sums from the adjacency just built: the same normals as
    // UpdateNormals(false) without listing the vertices' triangles again.
    scene.UpdateNormalsFromAdjacency();
    return grid;
}

void CORVAScanSimulation::GetHitNormal(int triangle, int kind, float* normal) const
{
    GetHitNormalOn(m_Mesh, triangle, kind, normal);
}

void CORVAScanSimulation::GetHitNormalOn(const CObjTriMesh& scene, int triangle, int kind, float* normal)
{
    const CORVAMeshTri& tri = scene.m_vTriangles[static_cast<size_t>(triangle)];
    if (kind == CORVAMathCore::LocInside) {
        normal[0] = tri.nx;
        normal[1] = tri.ny;
        normal[2] = tri.nz;
    } else if (kind >= CORVAMathCore::LocEdgeAB && kind <= CORVAMathCore::LocEdgeCA) {
        // Summed in a local copy, as the scene is shared by the ray threads. Perpendicular faces
        // (0, 0, 1) and (1, 0, 0) give (0.707, 0, 0.707); without a neighbour the face's own
        // normal stays.
        float n[3] = {tri.nx, tri.ny, tri.nz};
        int slot = 0;
        if (const CORVAMeshTri* other = scene.GetEdgeNeighbour(&tri, kind - CORVAMathCore::LocEdgeAB, slot)) {
            n[0] += other->nx;
            n[1] += other->ny;
            n[2] += other->nz;
            CORVAMathCore().Normalize(n[0], n[1], n[2]);
        }
        normal[0] = n[0];
        normal[1] = n[1];
        normal[2] = n[2];
    } else if (kind >= CORVAMathCore::LocCornerA && kind <= CORVAMathCore::LocCornerC) {
        const CORVAPt& p = scene.m_vPoints[static_cast<size_t>(tri.Corner(kind - CORVAMathCore::LocCornerA))];
        normal[0] = p.nx;
        normal[1] = p.ny;
        normal[2] = p.nz;
    }
}

int CORVAScanSimulation::SimulateScan(const float* P, const float* u, const float* v, CObjPtCloud& cloud)
{
    CORVAMonitor* monitor = GetMonitor();
    const int timer = monitor->StartTimer();
    if (m_Mesh.GetNumTriangles() == 0 || !m_pGrid)
        return -1;
    const int nx = m_nXResolution, ny = m_nYResolution;
    if (nx < MinResolution || nx > MaxResolution || ny < MinResolution || ny > MaxResolution)
        return -1;

    const CORVAMathCore math;
    float d[3];
    math.CrossProduct(u, v, d);
    const float f = GetFocalDistance();
    const float F[3] = {P[0] + f * d[0], P[1] + f * d[1], P[2] + f * d[2]};
    const float halfW = m_fWidth / 2.0f, halfH = m_fHeight / 2.0f;
    // C is pixel (0, 0), the top left corner of the window; su and sv lead from it one column to
    // the right and one row down.
    const float C[3] = {P[0] - halfW * u[0] + halfH * v[0], P[1] - halfW * u[1] + halfH * v[1],
                        P[2] - halfW * u[2] + halfH * v[2]};
    // Dividing by resolution - 1 puts the first and last pixels on the window's borders: 20 mm
    // over 800 columns gives steps of 20 / 799, about 0.025 mm.
    const float stepU = m_fWidth / static_cast<float>(nx - 1);
    const float stepV = m_fHeight / static_cast<float>(ny - 1);
    const float su[3] = {u[0] * stepU, u[1] * stepU, u[2] * stepU};
    const float sv[3] = {-v[0] * stepV, -v[1] * stepV, -v[2] * stepV};

    const int64_t rays = GetNumRays();
    CORVAPt empty;
    empty.tag = kEmptyPixel;
    std::vector<CORVAPt> pixels;
    try {
        pixels.assign(static_cast<size_t>(rays), empty);
    } catch (const std::bad_alloc&) {
        return -1;
    }

    const float minAngle = m_fHitAngle * kDegreesToRadians;
    const float maxDepth = m_fMaxDepth;
    const CORVAMeshGrid* grid = m_pGrid;
    CORVAPt* const out = pixels.data();
    std::atomic<int64_t> hits{0};
    // 0 running, 2 cancelled, 3 failed.
    std::atomic<int> status{0};
    const int threads = orvena::pointcloud::ProcessorThreads();
    {
        ScopedEchoOff echoOff(monitor);
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int i = 0; i < nx; ++i) {
            // An OpenMP loop cannot be left with break, so after a cancel or an error the
            // remaining columns are passed over one by one.
            if (status.load(std::memory_order_relaxed) != 0)
                continue;
            try {
                int64_t columnHits = 0;
                CORVAPt* column = out + static_cast<int64_t>(i) * ny;
                const float fi = static_cast<float>(i);
                for (int j = 0; j < ny; ++j) {
                    const float fj = static_cast<float>(j);
                    float r[3];
                    for (int a = 0; a < 3; ++a)
                        r[a] = (C[a] + fi * su[a] + fj * sv[a]) - F[a];
                    math.Normalize(r[0], r[1], r[2]);
                    int triangle = -1, kind = 0;
                    float hit[3];
                    grid->IntersectRay(F, r, triangle, hit, &kind);
                    if (triangle < 0)
                        continue;
                    // C lies in the image plane and d is perpendicular to it, so this is the
                    // signed distance of the hit from that plane; the limit below applies on both
                    // sides.
                    const float depth = (hit[0] - C[0]) * d[0] + (hit[1] - C[1]) * d[1] + (hit[2] - C[2]) * d[2];
                    if (std::fabs(depth) > maxDepth)
                        continue;
                    float n[3] = {0.0f, 0.0f, 0.0f};
                    GetHitNormal(triangle, kind, n);
                    const float t = math.AngleBetweenVectors(r, n);
                    // The ray runs towards the surface and the normal out of it, so head-on is 180
                    // degrees. The default limit of 100 degrees drops grazing hits and back faces;
                    // a hit at 100 degrees gets the confidence (200 - 180) / 180 = 0.11.
                    if (t < minAngle)
                        continue;
                    CORVAPt& p = column[j];
                    p.x = hit[0];
                    p.y = hit[1];
                    p.z = hit[2];
                    p.nx = (2.0f * t - kPi) / kPi;
                    p.tag = PackPixel(i, j);
                    ++columnHits;
                }
                hits.fetch_add(columnHits, std::memory_order_relaxed);
            } catch (const CCancelException&) {
                int expected = 0;
                status.compare_exchange_strong(expected, 2);
            } catch (...) {
                int expected = 0;
                status.compare_exchange_strong(expected, 3);
            }
        }
    }
    const int64_t found = hits.load();
    // A cancel or an error discards the hits already found too; the cloud has not been touched up
    // to here.
    if (status.load() != 0 || found == 0)
        return -1;

    cloud.m_vPoints.reserve(cloud.m_vPoints.size() + static_cast<size_t>(found));
    for (const CORVAPt& p : pixels)
        if (p.tag != kEmptyPixel)
            cloud.m_vPoints.push_back(p);
    cloud.m_nScanGridSize = PackPixel(nx, ny);
    orvena::pointcloud::FinishOutput(cloud);
    const float rotation[9] = {u[0], u[1], u[2], v[0], v[1], v[2], d[0], d[1], d[2]};
    cloud.SetFrameRotation(rotation);
    cloud.SetFrameTranslation(P);
    cloud.m_bHasNormals = 0;
    monitor->LogFormat("%lld rays, %lld hits, %d threads, %.2f sec\n", static_cast<long long>(rays),
                       static_cast<long long>(found), threads, monitor->GetElapsedTime(timer));
    return 0;
}

// Counts first so that the vector is allocated once. The pointers are used unchecked, so the list
// must not hold null entries.
std::vector<float> CORVAScanSimulation::GatherConfidenceValues(const std::vector<CObjPtCloud*>& clouds)
{
    size_t count = 0;
    for (const CObjPtCloud* cloud : clouds)
        count += cloud->m_vPoints.size();
    std::vector<float> values;
    values.reserve(count);
    for (const CObjPtCloud* cloud : clouds)
        for (const CORVAPt& p : cloud->m_vPoints)
            values.push_back(p.nx);
    return values;
}

void CORVAScanSimulation::DisplayConfidenceValues(const std::vector<CObjPtCloud*>& clouds)
{
    ConfidenceDisplay display = CurrentDisplay();
    if (!display) {
        orvena::hooks::ReportNotInstalled("Confidence display");
        return;
    }
    // The objects keep the order in which the values are gathered, so the display can match values
    // to points by counting.
    const std::vector<CORVAObject*> objects(clouds.begin(), clouds.end());
    display(objects, ConfidenceTitle, GatherConfidenceValues(clouds));
}
