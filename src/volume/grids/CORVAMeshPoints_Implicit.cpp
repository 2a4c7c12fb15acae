// Implicit-surface meshing of unordered clouds, the members of CORVAMeshPoints
// that need the node grid (CMCGrid) and the cube triangulator of this library.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/CCalcFitPlane.h"
#include "core/CCancelException.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAPoint.h"
#include "mesh/meshing/CORVAMeshPoints.h"
#include "mesh/meshing/CTriangulationMSTDlg.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshTri.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CMinSpanningTree.h"
#include "pointcloud/CRiemannianGraph.h"
#include "volume/grids/CMCGrid.h"
#include "volume/grids/CMarchingCubes33.h"
#include "volume/grids/MarchingCubeWalk.h"

namespace {

using orvena::volume::CubeCornerOffset;
using orvena::volume::CubeFaces;
using orvena::volume::Sqrt3;
// Seeds tried per run, and the work stack's first capacity.
constexpr int SeedCount = 20;
constexpr size_t StackReserve = 100000;
// Triangles between two "Building Triangles" reports.
constexpr int TriangleReportStep = 136;
// Points per block of the tangent-plane loop between two progress steps (at
// least; a block is also at least a fiftieth of the cloud): each block is one
// parallel region, and many small ones cost more than their work on a busy
// machine.
constexpr int32_t PlaneBlockMinimum = 4096;
constexpr int32_t PlaneBlocksAtMost = 50;
// More nodes per axis than this and the node indices could overflow.
constexpr double MaxNodesPerAxis = 1.0e9;

// The object's own application if it has one, otherwise the current one, so a mesher built on the
// stack with no application set can still report status.
CORVAApp* AppOf(const CORVABase& base) { return base.m_pApp ? base.m_pApp : CORVAApp::GetCurrent(); }

// The face's four values and validity bytes out of the cube's eight.
bool CubeFaceCrossed(int face, const uint8_t valid[8], const float values[8], float cellSize)
{
    // The four corners may come in any order: FaceCrossed looks only at validity, the smallest
    // non-negative and the largest negative value.
    const int* c = CubeFaces[face].corners;
    const float faceValues[4] = {values[c[0]], values[c[1]], values[c[2]], values[c[3]]};
    const uint8_t faceValid[4] = {valid[c[0]], valid[c[1]], valid[c[2]], valid[c[3]]};
    return CORVAMeshPoints::FaceCrossed(faceValues, faceValid, cellSize);
}

// One input point's tangent plane: the moved position and the normal.
struct TangentPlane {
    float position[3];
    float normal[3];
    // False when the plane fit failed. Position and normal are then never filled in and must not
    // be read.
    bool valid;
};

}   // namespace

// ---- the command -------------------------------------------------------------------------------

void CORVAMeshPoints::OnMeshCloudImplicit(const std::vector<CORVAObject*>& objects)
{
    CTriangulationMSTDlg dlg;
    // The three radii and the cube size are factors of the cloud's average point distance,
    // multiplied in below: at a distance of 0.5 these defaults give a cube size of 0.6 and a plane
    // radius of 1.75. The smoothing factor is a plain fraction and is passed on unscaled.
    dlg.m_fRiemannRadius = 2.8f;
    dlg.m_fPlaneRadius = 3.5f;
    dlg.m_fProjectionRadius = 3.0f;
    dlg.m_fCubeSize = 1.2f;
    dlg.m_fSmoothingFactor = 0.5f;
    dlg.m_nKeepOldData = 0;
    if (!dlg.DoModal())
        return;
    const orvena::document::ObjectCommand command{.undoLabel = "Mesh",
                                                  .resultStatus = "Meshed",
                                                  .keepOldData = dlg.m_nKeepOldData != 0};
    orvena::document::RunObjectCommand<CObjPtCloud>(*this, command, objects,
                                                    [&dlg](CObjPtCloud& cloud) -> std::unique_ptr<CObjTriMesh> {
                                                        // A negative distance stands for "not computed yet".
                                                        if (cloud.m_fAvgPointDistance < 0.0f)
                                                            cloud.ComputeAveragePointDistance();
                                                        // Should this be 0, the cube size becomes 0 as well.
                                                        // MeshImplicitSurface then skips the meshing and the
                                                        // mesh comes back empty.
                                                        const float d = cloud.m_fAvgPointDistance;
                                                        auto mesh = std::make_unique<CObjTriMesh>();
                                                        // A mesher per cloud, so tangent planes and scratch
                                                        // vectors of one cloud do not reach the next.
                                                        CORVAMeshPoints mesher;
                                                        try {
                                                            mesher.MeshImplicitSurface(cloud, *mesh,
                                                                                       dlg.m_fRiemannRadius * d,
                                                                                       dlg.m_fPlaneRadius * d,
                                                                                       dlg.m_fProjectionRadius * d,
                                                                                       dlg.m_fCubeSize * d,
                                                                                       dlg.m_fSmoothingFactor);
                                                        } catch (const CCancelException&) {
                                                            // Escape: this cloud stays as it was.
                                                            return nullptr;
                                                        }
                                                        mesh->SetDisplayMode(12);
                                                        return mesh;
                                                    });
}

// ---- the pipeline ------------------------------------------------------------------------------

void CORVAMeshPoints::MeshImplicitSurface(CObjPtCloud& cloud, CObjTriMesh& mesh, float riemannRadius, float planeRadius,
                                          float projectionRadius, float cubeSize, float smoothing)
{
    CORVAApp* app = AppOf(*this);
    const int timer = m_pMonitor->StartTimer();
    app->SetStatusText("Calculating iso-surfaces....", 0);
    // CalcIsoSurface appends its planes, so what an earlier run left has to go first.
    m_TangentPlanes.Clear();
    // A NaN cube size already fails the first comparison. Zero or negative radii pass this test;
    // only the cube size has to be positive, since it is the divisor of the node count.
    const bool usable = cubeSize > 0.0f && std::isfinite(cubeSize) && std::isfinite(riemannRadius) &&
                        std::isfinite(planeRadius) && std::isfinite(projectionRadius) && std::isfinite(smoothing);
    if (usable) {
        CalcIsoSurface(cloud, planeRadius, m_TangentPlanes, smoothing);
        try {
            // Has to come before the marching. A fitted plane's normal may point to either side,
            // and the sign of a node value is taken from the normal of its nearest plane: two
            // neighbouring planes with opposed normals would show a sign change where there is no
            // surface.
            OrientTangentPlanes(riemannRadius);
        } catch (const CCancelException&) {
            // A cancelled run leaves no half-made state: planes and mesh are emptied and the
            // progress bar is reset before the exception goes on to the caller, which turns it
            // into "no result" for this cloud.
            m_TangentPlanes.Clear();
            mesh.m_vPoints.clear();
            mesh.m_vTriangles.clear();
            app->SetProgress(0);
            app->SetStatusText("Ready", 0);
            throw;
        }
        app->SetStatusText("Running marching cube....", 0);
        RunMarchingCubes(mesh, cubeSize, projectionRadius);
    }
    m_TangentPlanes.Clear();
    // With no triangles (unusable sizes, no planes, no seed found) the finishing steps are
    // skipped, but the statistics below are still logged.
    if (mesh.GetNumTriangles() > 0) {
        mesh.ComputeBoundingBox();
        CORVAMeshFunc().OrientNormalsOutward(mesh);
        app->SetStatusText("Calculating normals...", 0);
        mesh.RebuildMeshEdges();
        mesh.UpdateNormals(false);
    }
    app->SetStatusText("Ready", 0);

    m_pMonitor->Log("\n** Triangulation statistics **\n");
    m_pMonitor->StopTimer(timer, "Total Triangulation Time");
    m_pMonitor->LogFormat("Number of points in original point cloud:   %i\n", cloud.GetNumPoints());
    m_pMonitor->LogFormat("Number of triangles in resulting triang cloud: %i\n", mesh.GetNumTriangles());
}

// Gives the planes' normals a consistent side. The graph links planes using the given radius, a
// spanning tree is built over those links, and the tree then orients the normals. The normals in
// m_TangentPlanes are what the marching reads afterwards.
void CORVAMeshPoints::OrientTangentPlanes(float riemannRadius)
{
    if (m_TangentPlanes.GetNumPoints() == 0)
        return;
    CORVAApp* app = AppOf(*this);
    app->SetStatusText("Building riemannian graph....", 0);
    CRiemannianGraph graph(m_TangentPlanes, riemannRadius, false, false);
    app->SetStatusText("Building minimal spannning tree....", 0);
    CMinSpanningTree tree;
    tree.BuildTree(graph, false);
    app->SetStatusText("Orientating normals....", 0);
    tree.OrientNormals();
    graph.FreeMemory();
    tree.FreeMemory();
}

// ---- tangent planes ----------------------------------------------------------------------------

void CORVAMeshPoints::CalcIsoSurface(CObjPtCloud& cloud, float planeRadius, CObjPtCloud& tangentPlanes, float smoothing)
{
    // Works in two passes: the fits run in parallel, each into its own slot, then one thread
    // appends the valid planes in point order. The order of the tangent planes, and with it the
    // choice of seeds, therefore does not depend on the thread count.
    CORVAApp* app = AppOf(*this);
    if (cloud.m_fAvgPointDistance < 0.0f)
        cloud.ComputeAveragePointDistance();
    const float d = cloud.m_fAvgPointDistance;
    // Fetched before the parallel loop, so that the threads only query a finished grid.
    const CORVACloudGrid* grid = cloud.GetCloudGrid(3.0f * d);
    const int32_t n = cloud.GetNumPoints();
    tangentPlanes.ReservePoints(n);

    // Every point's plane on its own (the fits do not depend on each other),
    // block after block so that the progress bar moves between blocks; the
    // planes are then taken in point order.
    std::vector<TangentPlane> planes(static_cast<size_t>(n));
    // Dividing by 50 and adding 1 keeps the count at 50 blocks or fewer. 1,000,000 points give
    // blocks of 20001 and 50 steps; 100,000 points would give 2001, so the minimum of 4096 applies
    // and there are 25 steps.
    const int32_t block = std::max(PlaneBlockMinimum, n / PlaneBlocksAtMost + 1);
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(n));
    const std::vector<CORVAPt>& points = cloud.m_vPoints;
    for (int32_t start = 0; start < n; start += block) {
        // Progress in thousandths. The product is formed in 64 bits because 1000 * start leaves
        // the 32-bit range from about 2.1 million points on. An empty cloud never gets here, so n
        // is not 0. The call sits outside the parallel region, so a single thread makes it.
        app->SetProgress(static_cast<int>(1000LL * start / n));
        const int32_t end = std::min(n, start + block);
#pragma omp parallel num_threads(threads)
        {
            // Declared inside the parallel region, so each thread has its own list and fitter, and
            // the list keeps its capacity from point to point.
            std::vector<CORVAPt*> neighbours;
            CCalcFitPlane fit;
#pragma omp for schedule(static)
            for (int32_t i = start; i < end; ++i) {
                const CORVAPt& p = points[static_cast<size_t>(i)];
                TangentPlane& plane = planes[static_cast<size_t>(i)];
                neighbours.clear();
                grid->GetPointsInRadius(p.x, p.y, p.z, neighbours, planeRadius);
                float centre[3], normal[3];
                plane.valid = fit.FitPlaneToPointList(std::span<CORVAPt* const>(neighbours), centre, normal) == 0;
                if (!plane.valid)
                    continue;
                // Moves the point towards the centre of its fitted plane: 0 leaves it in place, 1
                // puts it on the centre. With x = 2, a centre at 3 and smoothing 0.5 the result is
                // 2.5. The factor is not clamped here.
                plane.position[0] = p.x + smoothing * (centre[0] - p.x);
                plane.position[1] = p.y + smoothing * (centre[1] - p.y);
                plane.position[2] = p.z + smoothing * (centre[2] - p.z);
                plane.normal[0] = normal[0];
                plane.normal[1] = normal[1];
                plane.normal[2] = normal[2];
            }
        }
    }
    int invalid = 0;
    for (const TangentPlane& plane : planes) {
        // Failed fits are dropped, so the planes can be fewer than the input points and a plane's
        // index is not the index of its input point.
        if (!plane.valid) {
            ++invalid;
            continue;
        }
        CORVAPt t;
        t.x = plane.position[0];
        t.y = plane.position[1];
        t.z = plane.position[2];
        t.nx = plane.normal[0];
        t.ny = plane.normal[1];
        t.nz = plane.normal[2];
        t.tag = 0;
        tangentPlanes.AddPoint(t);
    }
    float box[6];
    // The planes take over the input cloud's box and point distance instead of measuring their
    // own. RunMarchingCubes sizes the node grid from this box and the search grid from this
    // distance.
    cloud.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    tangentPlanes.SetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    tangentPlanes.m_fAvgPointDistance = d;

    m_pMonitor->Log("** CalcIsoSurface Statistics **\n");
    m_pMonitor->LogFormat("Number of points: %d\n", n);
    m_pMonitor->LogFormat("Invalid normals: %d\n", invalid);
    app->SetProgress(0);
}

// ---- the marching ------------------------------------------------------------------------------

float CORVAMeshPoints::PushFromZero(float value, float cellSize)
{
    // Keeps node values at least half a percent of a cell away from zero, without changing their
    // side, so that the surface does not pass exactly through a node. For a cell size of 2 the
    // limit is 0.01: 0 and 0.004 become 0.01, -0.004 becomes -0.01, and 0.5 stays.
    const float least = 0.005f * cellSize;
    if (value >= 0.0f)
        return value <= least ? least : value;
    return value >= -least ? -least : value;
}

// A face is crossed when its four corners are valid, both signs occur, and the two values nearest
// to zero from either side are no more than a cube diagonal apart. At cell size 1 (limit about
// 1.73), 0.3, 0.8, -0.4, -0.9 have a gap of 0.7 and are crossed; 1.2, 1.5, -1.0, -1.1 have a gap
// of 2.2 and are not. Within one plane the distance cannot change by more than the nodes are
// apart, so a larger jump comes from planes that do not belong together.
bool CORVAMeshPoints::FaceCrossed(const float values[4], const uint8_t valid[4], float cellSize)
{
    bool haveNonNegative = false, haveNegative = false;
    float smallestNonNegative = 0.0f, largestNegative = 0.0f;
    for (int n = 0; n < 4; ++n) {
        // One missing corner rules the face out, so the marching does not pass through it where
        // the data ends.
        if (!valid[n])
            return false;
        const float v = values[n];
        if (v >= 0.0f) {
            if (!haveNonNegative || v < smallestNonNegative)
                smallestNonNegative = v;
            haveNonNegative = true;
        } else {
            if (!haveNegative || v > largestNegative)
                largestNegative = v;
            haveNegative = true;
        }
    }
    if (!haveNonNegative || !haveNegative)
        return false;
    // All positive with a zero among them has no negative value: not crossed.
    return smallestNonNegative - largestNegative <= Sqrt3 * cellSize;
}

// Spreads the seeds evenly over the point order. With n = 100, seed 1 takes point 4 (4.76 cut off)
// and seed 19 takes point 90. Small clouds repeat points: with n = 5, seeds 0 to 4 all give point
// 0. The minimum keeps the index valid for larger j; an empty cloud gives -1.
int32_t CORVAMeshPoints::SeedTangentPoint(int32_t n, int j)
{
    if (n < 1)
        return -1;
    const double at = std::trunc(static_cast<double>(n) / 21.0 * static_cast<double>(j));
    return static_cast<int32_t>(std::min(at, static_cast<double>(n - 1)));
}

// Floods outwards from the seed cubes through crossed faces, so node values are computed near the
// surface and not for the whole box. A cube's progress is kept in the state of the cell at its
// node (i, j, k): 0 untouched, 1 queued, 2 triangulated.
void CORVAMeshPoints::RunMarchingCubes(CObjTriMesh& mesh, float cubeSize, float projectionRadius)
{
    CORVAApp* app = AppOf(*this);
    float box[6];
    m_TangentPlanes.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    // One cube diagonal of room on each side, so that a surface at the edge of the box still has
    // nodes beyond it.
    const float margin = Sqrt3 * cubeSize;
    const CORVAPoint low(box[0] - margin, box[2] - margin, box[4] - margin);
    const CORVAPoint high(box[1] + margin, box[3] + margin, box[5] + margin);
    for (int axis = 0; axis < 3; ++axis) {
        // Computed in double, and tested in negated form so that a NaN extent also returns here.
        // The mesh is then left as it was.
        const double extent = static_cast<double>(box[2 * axis + 1]) - box[2 * axis] + 2.0 * margin;
        if (!(extent / cubeSize < MaxNodesPerAxis))
            return;
    }
    std::unique_ptr<CMCGrid> grid = std::make_unique<CMCGrid>(low, high, cubeSize);
    // A borrowed pointer: the grid belongs to this call. GetNodeCell, FindSeedCells, IsCubeCrossed
    // and AddCubeTriangles work on it and can be used only between here and the reset at the end.
    m_pMCGrid = grid.get();
    m_fProjectionRadius = projectionRadius;
    m_pPlaneGrid = m_TangentPlanes.GetNumPoints() > 0
                       ? m_TangentPlanes.GetCloudGrid(3.0f * m_TangentPlanes.m_fAvgPointDistance)
                       : nullptr;

    CMarchingCubes33 cubes;
    cubes.SetCubeSize(cubeSize);
    std::vector<CORVAPt> points;
    std::vector<CORVAMeshTri> triangles;
    points.reserve(4);
    triangles.reserve(12);
    std::vector<int32_t> stack;
    stack.reserve(StackReserve);

    if (FindSeedCells(SeedCount, stack) == 0) {
        int reported = mesh.GetNumTriangles();
        uint8_t valid[8];
        float values[8];
        while (!stack.empty()) {
            const int32_t index = stack.back();
            stack.pop_back();
            const CMCGridCell* cube = m_pMCGrid->GetCell(index);
            // Copied out at once, because reading the corner values can add cells to the grid. For
            // the same reason the stack holds indices and the cell is fetched again by index
            // further down, so nothing relies on this pointer staying valid.
            const int32_t i = cube->i, j = cube->j, k = cube->k;
            const int nValid = GetCubeCornerValues(i, j, k, valid, values);
            // Neighbours are queued before the test for eight valid corners. A cube at the edge of
            // the data makes no triangles itself but still passes the flood on through its
            // complete faces.
            for (int face = 0; face < 6; ++face) {
                if (!CubeFaceCrossed(face, valid, values, cubeSize))
                    continue;
                const int32_t* step = CubeFaces[face].step;
                CMCGridCell* next = GetNodeCell(i + step[0], j + step[1], k + step[2]);
                if (next && next->state == 0) {
                    // Marked when pushed, not when popped: a cube bordering several crossed faces
                    // enters the stack once, which is also what makes the loop end.
                    next->state = 1;
                    stack.push_back(m_pMCGrid->GetCellIndex(next));
                }
            }
            if (nValid < 8)
                continue;
            m_pMCGrid->GetCell(index)->state = 2;
            points.clear();
            triangles.clear();
            CORVAPoint corner;
            m_pMCGrid->GetNodePosition(i, j, k, corner);
            cubes.TriangulateCube(corner, values, points, triangles);
            AddCubeTriangles(mesh, i, j, k, triangles, points);
            if (mesh.GetNumTriangles() > reported + TriangleReportStep) {
                reported = mesh.GetNumTriangles();
                app->SetStatusText("Building Triangles: " + std::to_string(reported), 0);
            }
        }
    }
    // Both pointers are dropped before the local grid is destroyed.
    m_pPlaneGrid = nullptr;
    m_pMCGrid = nullptr;
}

// From each seed's tangent point, walks along the first axis until it meets a crossed cube, and
// queues that cube. Several seeds are tried because the flood cannot reach a surface part that is
// not connected through crossed faces. Returns 0 when at least one cube was queued, otherwise -1.
int CORVAMeshPoints::FindSeedCells(int count, std::vector<int32_t>& stack)
{
    const int32_t n = m_TangentPlanes.GetNumPoints();
    if (n < 1)
        return -1;
    const int32_t nx = m_pMCGrid->GetNodeCount(0);
    bool pushed = false;
    // True when the walk ended: at a crossed cube (pushed when untouched).
    // `queued` tells whether the crossed cube was found queued already.
    auto walk = [&](int32_t from, int32_t to, int32_t step, int32_t j, int32_t k, bool& queued) {
        for (int32_t i = from; step > 0 ? i <= to : i >= to; i += step) {
            CMCGridCell* cell = GetNodeCell(i, j, k);
            // A node without a plane nearby does not end the walk; it goes on across the gap.
            if (!cell || !IsCubeCrossed(i, j, k))
                continue;
            // Looked up again, since IsCubeCrossed may have added cells after the pointer was
            // obtained.
            cell = m_pMCGrid->FindCell(i, j, k);
            if (cell->state == 0) {
                cell->state = 1;
                stack.push_back(m_pMCGrid->GetCellIndex(cell));
                pushed = true;
                queued = false;
            } else {
                queued = true;
            }
            return true;
        }
        return false;
    };
    for (int seed = 0; seed < count; ++seed) {
        const CORVAPt& p = m_TangentPlanes.m_vPoints[static_cast<size_t>(SeedTangentPoint(n, seed))];
        int32_t i = 0, j = 0, k = 0;
        // Outside the grid only when the cloud's stored box did not hold its points.
        if (m_pMCGrid->GetCellIndexOfPoint(CORVAPoint(p.x, p.y, p.z), i, j, k) != 0)
            continue;
        bool queued = false;
        // The downward walk is skipped only if the upward one queued a new cube. Having found
        // nothing, or a cube that an earlier seed had queued, the seed gets a second chance in the
        // other direction.
        if (walk(i, nx - 1, 1, j, k, queued) && !queued)
            continue;
        walk(i - 1, 0, -1, j, k, queued);
    }
    return pushed ? 0 : -1;
}

// A node's value is computed on first demand and then kept in its cell. Returns null for a node
// outside the grid or with no tangent plane within the projection radius; such a node gets no
// cell, so the search is repeated the next time it is asked for.
CMCGridCell* CORVAMeshPoints::GetNodeCell(int32_t i, int32_t j, int32_t k)
{
    if (CMCGridCell* cell = m_pMCGrid->FindCell(i, j, k))
        return cell;
    if (i < 0 || j < 0 || k < 0 || i >= m_pMCGrid->GetNodeCount(0) || j >= m_pMCGrid->GetNodeCount(1) ||
        k >= m_pMCGrid->GetNodeCount(2) || !m_pPlaneGrid)
        return nullptr;
    CORVAPoint node;
    m_pMCGrid->GetNodePosition(i, j, k, node);
    const CORVAPt* nearest = m_pPlaneGrid->FindNearestPoint(node.x, node.y, node.z, m_fProjectionRadius);
    if (!nearest)
        return nullptr;
    // Signed distance to the nearest plane, not to its point: with the plane point at the origin
    // and normal (0, 0, 1), the node (0.3, 0, 0.2) gets 0.2, and the node (0.3, 0, -0.2) gets
    // -0.2.
    const float v = (node.x - nearest->x) * nearest->nx + (node.y - nearest->y) * nearest->ny +
                    (node.z - nearest->z) * nearest->nz;
    CMCGridCell* cell = m_pMCGrid->FindOrAddCell(i, j, k);
    if (cell)
        cell->value = PushFromZero(v, m_pMCGrid->GetCellSize());
    return cell;
}

int CORVAMeshPoints::GetCubeCornerValues(int32_t i, int32_t j, int32_t k, uint8_t valid[8], float values[8])
{
    int count = 0;
    for (int c = 0; c < 8; ++c) {
        const CMCGridCell* cell = GetNodeCell(i + CubeCornerOffset[c][0], j + CubeCornerOffset[c][1],
                                              k + CubeCornerOffset[c][2]);
        valid[c] = cell ? 1 : 0;
        // The 0 for a missing corner is a filler that would read as non-negative, so values must
        // be used together with the valid bytes.
        values[c] = cell ? cell->value : 0.0f;
        count += valid[c];
    }
    return count;
}

bool CORVAMeshPoints::IsFaceCrossed(const float values[4], const uint8_t valid[4]) const
{
    return FaceCrossed(values, valid, m_pMCGrid->GetCellSize());
}

// Not a pure query: it fills in the cells of the cube's corner nodes through GetCubeCornerValues.
bool CORVAMeshPoints::IsCubeCrossed(int32_t i, int32_t j, int32_t k)
{
    uint8_t valid[8];
    float values[8];
    GetCubeCornerValues(i, j, k, valid, values);
    for (int face = 0; face < 6; ++face) {
        const int* c = CubeFaces[face].corners;
        const float faceValues[4] = {values[c[0]], values[c[1]], values[c[2]], values[c[3]]};
        const uint8_t faceValid[4] = {valid[c[0]], valid[c[1]], valid[c[2]], valid[c[3]]};
        if (IsFaceCrossed(faceValues, faceValid))
            return true;
    }
    return false;
}

void CORVAMeshPoints::AddCubeTriangles(CObjTriMesh& mesh, int32_t i, int32_t j, int32_t k,
                                       const std::vector<CORVAMeshTri>& triangles, const std::vector<CORVAPt>& points)
{
    m_vCubeVertices.resize(points.size());
    for (size_t n = 0; n < points.size(); ++n) {
        // The index a new vertex would get is offered for this cube edge. Getting it back means
        // the edge had no vertex yet, and the point must be appended at once so that the index is
        // right. With 100 mesh points, an answer of 100 appends the point, while an answer of 87
        // reuses the vertex a neighbouring cube made. This is what joins the cubes into one
        // connected mesh.
        const int32_t next = mesh.GetNumPoints();
        const int32_t vertex = m_pMCGrid->ShareEdgeVertex(i, j, k, points[n].tag, next);
        if (vertex == next)
            mesh.m_vPoints.push_back(points[n]);
        m_vCubeVertices[n] = vertex;
    }
    for (const CORVAMeshTri& cubeTri : triangles) {
        CORVAMeshTri tri(cubeTri);
        // The cube's triangles number their corners within `points`; here they are turned into
        // mesh indices.
        tri.i0 = m_vCubeVertices[static_cast<size_t>(cubeTri.i0)];
        tri.i1 = m_vCubeVertices[static_cast<size_t>(cubeTri.i1)];
        tri.i2 = m_vCubeVertices[static_cast<size_t>(cubeTri.i2)];
        // The face normal: the outward orientation's rays meet only
        // triangles that have one.
        float normal[3];
        // The addresses are taken after all of the cube's vertices have been appended, as growing
        // m_vPoints could move them.
        m_pMathCore->ComputeTriangleNormal(&mesh.m_vPoints[static_cast<size_t>(tri.i0)].x,
                                           &mesh.m_vPoints[static_cast<size_t>(tri.i1)].x,
                                           &mesh.m_vPoints[static_cast<size_t>(tri.i2)].x, normal);
        tri.nx = normal[0];
        tri.ny = normal[1];
        tri.nz = normal[2];
        mesh.m_vTriangles.push_back(tri);
    }
}
