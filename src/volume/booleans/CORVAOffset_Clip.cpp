// Cutting an offset surface back at the source's border loops and collapsing
// its short marching-cubes edges.
//
// The distance-grid offset of an open mesh wraps around the mesh's border (a
// rounded rim that ends where the border triangles' planes cut the field).
// The border loop is carried onto the offset surface along its smoothed
// normals and the surface is cut along that curve, keeping the part the loop
// encloses.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "core/CORVAMonitor.h"
#include "core/RunBeside.h"
#include "mesh/meshing/CORVAClipMesh.h"
#include "mesh/repair/CORVAOffsetLoops.h"
#include "mesh/repair/CORVARepairMesh.h"
#include "mesh/resolution/CORVACollapseEdge.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVASortPoints.h"
#include "volume/booleans/CORVAOffset.h"

namespace {

// Spike angle of the retry after a failed cut (100 degrees).
constexpr float kSpikeAngle = 1.7453293f;
// Largest angle between a loop normal and the normal of the offset triangle
// its ray hits (90 degrees): the hit must face the same way.
constexpr float kMaxHitAngle = 1.5707964f;
// Loops of fewer points are searched on one thread.
constexpr int LoopParallelThreshold = 256;
// The grid of the offset surface that the feet are searched in: cells of
// three average edge lengths.
constexpr float FeetGridCells = 3.0f;
// A foot lies at most this many offsets from its border point.
constexpr float FootReachOffsets = 2.0f;

// Bounding box, adjacency and normals (no crease normals) of a mesh whose
// points moved; a grid built before would no longer match. Tables made for
// its triangle vector stay (they are the tables a rebuild would make); any
// others are built anew. The tables' vertex lists give the vertex normals
// the sums of UpdateNormals (ascending triangles) without lists of their own.
void FinishMesh(CObjTriMesh& mesh)
{
    mesh.DeleteMeshGrid();
    mesh.ComputeBoundingBox();
    if (!orvena::mesh::HasCurrentAdjacency(mesh))
        mesh.RebuildMeshEdges();
    mesh.UpdateNormalsFromAdjacency();
}

bool Normalise(float* v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(length > 0.0f) || !std::isfinite(length))
        return false;
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
    return true;
}

// Median over a window of half width 2, one pass; then the mean over half
// width 5, ten passes; both wrapping around the closed loop.
void SmoothLoopNormals(CObjPtCloud& loop)
{
    CORVASmoother smoother;
    smoother.SmoothPolylineNormals(loop, 0, 2, 1, loop, 1, -1.0f);
    smoother.SmoothPolylineNormals(loop, 1, 5, 1, loop, 10, -1.0f);
}

// Replaces each loop point's tag 3 · triangle + corner by the source vertex at
// that corner. -1 when a tag names no corner of the source.
int TagsToSourceVertices(const CObjTriMesh& source, CObjPtCloud& loop)
{
    const int64_t corners = 3 * static_cast<int64_t>(source.GetNumTriangles());
    for (CORVAPt& p : loop.m_vPoints) {
        if (p.tag < 0 || p.tag >= corners)
            return -1;
        p.tag = source.m_vTriangles[static_cast<size_t>(p.tag / 3)].Corner(p.tag % 3);
    }
    return 0;
}

// The smoothed normals of a loop, lifted to the tilt angle when one is given,
// and its tags turned into source vertices.
int PrepareLoop(const CObjTriMesh& source, CObjPtCloud& loop, float tiltAngle)
{
    SmoothLoopNormals(loop);
    if (tiltAngle > 0.0f)
        CORVAOffset::LimitNormalTilt(loop, tiltAngle);
    return TagsToSourceVertices(source, loop);
}

}   // namespace

int CORVAOffset::CutAndCollapse(float tiltAngle, CObjTriMesh* output, uint8_t singleLoop)
{
    ScopedStopwatch watch(m_pMonitor, "Clip and connect");
    m_sCutFailure.clear();
    if (output)
        m_pOutputMesh = output;
    if (!m_pOutputMesh || !m_pSourceMesh) {
        m_sCutFailure = "no offset surface or no source to cut";
        watch.Cancel();
        return -1;
    }
    CObjTriMesh& offsetMesh = *m_pOutputMesh;
    CObjTriMesh& source = *m_pSourceMesh;
    // The fractions in double precision from the float constants.
    const double p0 = m_fProgressEnd;
    auto progressAt = [p0](float share) { return static_cast<float>(p0 + (1.0 - p0) * static_cast<double>(share)); };
    const float collapseLength = 0.5f * m_fCellSize;

    SetProgressFraction(m_fProgressEnd);
    CObjTriMesh scratch;
    CORVACollapseEdge collapser;
    // The collapses take their input over: it is replaced right after. The
    // smoothing next moves the points and makes box and normals anew, so the
    // first collapse leaves them unfinished.
    if (collapser.CollapseShortEdgesTaking(offsetMesh, scratch, collapseLength, 0, -1, false) != 0) {
        if (m_pMonitor)
            m_pMonitor->Log("Edge collapse failed!!\n");
        m_sCutFailure = "the short edges of the offset surface could not be collapsed";
        watch.Cancel();
        return -1;
    }
    // A stop asked for ends the cut between its steps.
    const auto stopped = [&] {
        if (!m_pStop || !m_pStop->load(std::memory_order_acquire))
            return false;
        m_sCutFailure = "the cut was stopped";
        watch.Cancel();
        return true;
    };
    if (stopped())
        return -1;
    SetProgressFraction(progressAt(0.33f));
    {
        ScopedStopwatch smoothing(m_pMonitor, "Smoothing");
        CORVASmoother smoother;
        // Smoothed where it lies and taken over with its tables, as a copy
        // would take it (the collapse's object data too): the smoothing moves
        // points only, so the collapse's tables stay current for the cut.
        smoother.SmoothMeshOnSurface(scratch, scratch, 1);
        offsetMesh.Clear();
        offsetMesh.CopyCommonData(scratch);
        offsetMesh.SwapGeometryWithAdjacency(scratch);
    }
    SetProgressFraction(progressAt(0.67f));
    if (stopped())
        return -1;

    // A closed source (no loop, or fewer than two in the two-loop mode) has
    // nothing to cut back: the collapsed and smoothed surface is the result.
    auto finishClosed = [&]() {
        FinishMesh(offsetMesh);
        if (!m_bQuiet)
            SetProgress(0);
        watch.Cancel();
        return 0;
    };
    int clipped;
    if (singleLoop == 1) {
        CObjPtCloud loop;
        if (GetMeshBoundaryLoop(source, loop) != 0)
            return finishClosed();
        scratch.Clear();
        // The smoothing finished the moved mesh (box, normals from the
        // collapse's tables, no grid), and the swap kept all of it.
        clipped = ClipAtBoundary(source, offsetMesh, m_fCellSize, scratch, loop, tiltAngle, true);
    } else {
        std::vector<CObjPtCloud*> loops;
        if (GetBoundaryLoopsLargestFirst(source, loops) != 0)
            return finishClosed();
        // The two copies are ours, also when the clip throws.
        std::vector<std::unique_ptr<CObjPtCloud>> owned(loops.begin(), loops.end());
        scratch.Clear();
        clipped = ClipBetweenBoundaries(source, offsetMesh, m_fCellSize, scratch, loops, tiltAngle);
    }
    if (clipped != 0) {
        if (m_sCutFailure.empty())
            m_sCutFailure = "the offset surface could not be cut at the border";
        if (m_pMonitor) {
            m_pMonitor->Log("Clipping failed!!\n");
            m_pMonitor->LogFormat("  %s\n", m_sCutFailure.c_str());
        }
        watch.Cancel();
        return -1;
    }

    if (stopped())
        return -1;
    SetProgressFraction(progressAt(0.83f));
    if (m_fBorderCollapseTurn > 0.0f)
        collapser.LimitBorderMoveTurn(m_fBorderCollapseTurn);
    if (collapser.CollapseShortEdgesTaking(scratch, offsetMesh, collapseLength, 1, -1) != 0) {
        if (m_pMonitor)
            m_pMonitor->Log("Border collapse failed!!\n");
        m_sCutFailure = "the short edges along the cut could not be collapsed";
        watch.Cancel();
        return -1;
    }
    SetProgressFraction(1.0f);
    offsetMesh.m_fAverageEdgeLength = -1.0f;
    if (m_pMonitor) {
        m_pMonitor->Log("Result after cut and collapse:\n");
        m_pMonitor->LogFormat("  #tris: %d\n", offsetMesh.GetNumTriangles());
        m_pMonitor->LogFormat("  avg edge length: %5.4f\n", static_cast<double>(offsetMesh.GetAverageEdgeLength()));
    } else {
        offsetMesh.GetAverageEdgeLength();
    }
    return 0;
}

int CORVAOffset::ClipAtBoundary(CObjTriMesh& source, CObjTriMesh& offsetSurface, float cellSize, CObjTriMesh& result,
                                CObjPtCloud& loop, float tiltAngle, bool finished)
{
    ScopedStopwatch watch(m_pMonitor, "Cutting at boundaries");
    // An offset surface handed over finished needs no FinishMesh.

    // The loop normals read the source and the document alone: the offset
    // surface's tables, normals and grid for the feet are made beside them.
    const auto loopNormals = [&] {
        // Loop normals: the mean of the source normals around each loop point,
        // so that the rays leave the border along the surface's mean direction
        // there rather than along one border vertex's normal.
        // Each loop point's mean is its own: the points are split over threads.
        CObjPtCloud vertices;
        CORVAEditFunc editFunc;
        editFunc.CopyMeshPointsToCloud(source, vertices);
        // The spacing estimate keeps no grid of its own (the same spacing).
        const CORVACloudGrid* grid = vertices.GetCloudGrid(3.0f * vertices.GetAveragePointDistanceKeepingGrids());
        const float radius = 1.5f * m_fLargestOffset;
        const int loopCount = loop.GetNumPoints();
        if (grid) {
#pragma omp parallel if (loopCount >= LoopParallelThreshold)
            {
                std::vector<CORVAPt*> near;
#pragma omp for schedule(dynamic, 16)
                for (int i = 0; i < loopCount; ++i) {
                    CORVAPt& p = loop.m_vPoints[static_cast<size_t>(i)];
                    near.clear();
                    if (grid->GetPointsInRadius(p.x, p.y, p.z, near, radius) < 1)
                        continue;
                    float sum[3] = {0.0f, 0.0f, 0.0f};
                    for (const CORVAPt* q : near) {
                        sum[0] += q->nx;
                        sum[1] += q->ny;
                        sum[2] += q->nz;
                    }
                    if (Normalise(sum)) {
                        p.nx = sum[0];
                        p.ny = sum[1];
                        p.nz = sum[2];
                    }
                }
            }
        }

        // Normals that point down against the insertion direction, or only a
        // little above the horizontal, are flattened towards the horizontal in
        // the frame where the insertion direction is +z: the rim of the offset
        // then ends level instead of curling under the border.
        const CORVAObject* optDirObject = m_pDoc ? m_pDoc->GetObjects().FindByName("OptDir") : nullptr;
        const auto* optDir = dynamic_cast<const CObjPtCloud*>(optDirObject);
        float d[3] = {0.0f, 0.0f, 0.0f};
        if (optDir && optDir->GetNumPoints() > 0) {
            const CORVAPt& first = optDir->m_vPoints.front();
            d[0] = first.nx;
            d[1] = first.ny;
            d[2] = first.nz;
        }
        if (Normalise(d)) {
            const float up[3] = {0.0f, 0.0f, 1.0f};
            float R[9];
            m_pMathCore->ComputeRotationBetweenVectors(d, up, R);
            for (CORVAPt& p : loop.m_vPoints) {
                float n[3] = {R[0] * p.nx + R[1] * p.ny + R[2] * p.nz, R[3] * p.nx + R[4] * p.ny + R[5] * p.nz,
                              R[6] * p.nx + R[7] * p.ny + R[8] * p.nz};
                n[2] = n[2] / std::max(1.0f, 5.0f - 10.0f * n[2]);
                if (!Normalise(n))
                    continue;
                p.nx = R[0] * n[0] + R[3] * n[1] + R[6] * n[2];
                p.ny = R[1] * n[0] + R[4] * n[1] + R[7] * n[2];
                p.nz = R[2] * n[0] + R[5] * n[1] + R[8] * n[2];
            }
        }
    };
    // The feet and the clip's projection of the curve through them search
    // the offset surface near the border only: its grid files the cells
    // within reach of the border points (the rays' reach, and a cell more
    // for the projection's search round each foot), which answer as the
    // grid of the whole surface would. The border points keep their places
    // meanwhile (the normals change only): their copy is taken first.
    std::vector<float> centres;
    centres.reserve(3 * loop.m_vPoints.size());
    for (const CORVAPt& p : loop.m_vPoints)
        centres.insert(centres.end(), {p.x, p.y, p.z});
    // The grid of the border's region is not the surface's own: it goes
    // before anything else may search the surface, on every way out.
    struct RegionGrid {
        CObjTriMesh& mesh;
        const CORVAMeshGrid* grid = nullptr;
        void Drop()
        {
            if (grid && mesh.m_pMeshGrid.get() == grid)
                mesh.DeleteMeshGrid();
            grid = nullptr;
        }
        ~RegionGrid() { Drop(); }
    } feetGrid{offsetSurface};
    const auto makeFeetGrid = [&] {
        if (!finished)
            FinishMesh(offsetSurface);
        const float cell = FeetGridCells * offsetSurface.GetAverageEdgeLength();
        offsetSurface.m_pMeshGrid = std::make_unique<CORVAMeshGrid>(&offsetSurface, cell, centres,
                                                                    FootReachOffsets * m_fLargestOffset + cell);
        feetGrid.grid = offsetSurface.m_pMeshGrid.get();
    };
    if (!orvena::core::RunBeside(m_pMonitor, loopNormals, makeFeetGrid))
        makeFeetGrid();

    if (PrepareLoop(source, loop, tiltAngle) != 0) {
        m_sCutFailure = "a border point names no corner of the source";
        watch.Cancel();
        return -1;
    }

    CObjPtCloud footPoints;
    if (FindFootPoints(loop, offsetSurface, footPoints, true) != 0) {
        DescribeFootFailure();
        watch.Cancel();
        return -1;
    }
    if (ResampleClosedPolylineLoop(footPoints, cellSize) != 0) {
        m_sCutFailure = "the curve of the border's foot points could not be resampled";
        watch.Cancel();
        return -1;
    }
    // The projection searches within the cell size round each point of the
    // curve: where one of those searches leaves the region, the clip gets
    // the grid of the whole surface.
    for (const CORVAPt& p : footPoints.m_vPoints)
        if (feetGrid.grid && !feetGrid.grid->Covers(&p.x, cellSize))
            feetGrid.Drop();

    // The cut surface goes to the border collapse, which builds its tables
    // anew; the part beyond the border is dropped.
    CORVAClipMesh clipper;
    clipper.SetInnerOnly(true);
    CObjTriMesh outer;
    CObjPtCloud projected;
    const int clipped = clipper.ClipMeshWithCurve(offsetSurface, footPoints, true, result, outer, projected, 0, 0,
                                                  cellSize);
    feetGrid.Drop();
    if (clipped == 0)
        return 0;

    // One retry: spikes of the marching-cubes surface can make the
    // projection of the curve fail.
    CObjTriMesh repaired;
    CORVARepairMesh repairer;
    if (repairer.RemoveSpikes(offsetSurface, repaired, kSpikeAngle, 0) != 0) {
        DescribeCutFailure("the spikes of the offset surface could not be removed for a second try");
        watch.Cancel();
        return -1;
    }
    result.Clear();
    CORVAClipMesh retryClipper;
    retryClipper.SetInnerOnly(true);
    outer.Clear();
    projected.Clear();
    if (retryClipper.ClipMeshWithCurve(repaired, footPoints, true, result, outer, projected, 0, 0, cellSize) == 0)
        return 0;
    DescribeCutFailure("also after removing its spikes");
    watch.Cancel();
    return -1;
}

int CORVAOffset::ClipBetweenBoundaries(CObjTriMesh& source, CObjTriMesh& offsetSurface, float cellSize,
                                       CObjTriMesh& result, std::vector<CObjPtCloud*>& loops, float tiltAngle)
{
    ScopedStopwatch watch(m_pMonitor, "Cutting at boundaries");
    if (loops.size() < 2 || !loops[0] || !loops[1]) {
        m_sCutFailure = "fewer than two border loops";
        watch.Cancel();
        return -1;
    }
    CObjPtCloud feet[2];
    for (int i = 0; i < 2; ++i) {
        if (PrepareLoop(source, *loops[static_cast<size_t>(i)], tiltAngle) != 0) {
            m_sCutFailure = "a border point names no corner of the source";
            watch.Cancel();
            return -1;
        }
    }
    for (int i = 0; i < 2; ++i) {
        if (FindFootPoints(*loops[static_cast<size_t>(i)], offsetSurface, feet[i]) != 0) {
            DescribeFootFailure();
            watch.Cancel();
            return -1;
        }
    }
    for (CObjPtCloud& foot : feet) {
        if (ResampleClosedPolylineLoop(foot, cellSize) != 0) {
            m_sCutFailure = "the curve of a border's foot points could not be resampled";
            watch.Cancel();
            return -1;
        }
    }
    // The part inside the first curve, then the part of that inside the
    // second: for a ring-shaped source, the ring between the two curves.
    CObjTriMesh inside, outer;
    CObjPtCloud projected;
    // Only the ring goes on (to the border collapse): no outer parts.
    CORVAClipMesh firstClipper;
    firstClipper.SetInnerOnly(true);
    if (firstClipper.ClipMeshWithCurve(offsetSurface, feet[0], true, inside, outer, projected, 0, 0, cellSize) != 0) {
        DescribeCutFailure("at the first border");
        watch.Cancel();
        return -1;
    }
    outer.Clear();
    projected.Clear();
    CORVAClipMesh secondClipper;
    secondClipper.SetInnerOnly(true);
    if (secondClipper.ClipMeshWithCurve(inside, feet[1], true, result, outer, projected, 0, 0, cellSize) != 0) {
        DescribeCutFailure("at the second border");
        watch.Cancel();
        return -1;
    }
    return 0;
}

int CORVAOffset::FindFootPoints(CObjPtCloud& loop, CObjTriMesh& offsetSurface, CObjPtCloud& footPoints,
                                bool surfaceFinished)
{
    footPoints.ReservePoints(loop.GetNumPoints());
    m_nLastLoopPoints = loop.GetNumPoints();
    m_nLastFootPoints = 0;
    if (!surfaceFinished)
        FinishMesh(offsetSurface);
    CORVAMeshGrid* grid = offsetSurface.GetMeshGrid(FeetGridCells * offsetSurface.GetAverageEdgeLength());
    CObjTriMesh* source = m_pSourceMesh;
    const std::vector<float>* offsets = m_pOffsets;
    if (!grid || !source || !offsets)
        return -1;
    if (m_bSampleMode)
        source->EnsureMeshEdges();
    const CORVAMeshEdges* edges = source->GetMeshEdges();
    const int vertexCount = source->GetNumPoints();

    // Each loop point's foot is its own: the rays are cast on all threads and
    // the feet kept in loop order. Per point: 1 a foot at `feet[i]`, 0 none,
    // -1 a fault of the loop or the offsets.
    const int loopCount = loop.GetNumPoints();
    std::vector<int8_t> found(static_cast<size_t>(loopCount), 0);
    std::vector<std::array<float, 3>> feet(static_cast<size_t>(loopCount));
    // A foot along normal n of loop point p for the offset m: the first hit
    // of the ray along n (along -n for a negative offset) on a triangle that
    // faces within 90 degrees of n, at most 2 |m| from p.
    const auto footAlong = [&](const CORVAPt& p, std::array<float, 3> n, float m, float* at) {
        float direction[3] = {m < 0.0f ? -n[0] : n[0], m < 0.0f ? -n[1] : n[1], m < 0.0f ? -n[2] : n[2]};
        // The grid walks unit directions; the hit is the same along the
        // shortened normals LimitNormalTilt leaves.
        if (!Normalise(direction))
            return false;
        const float start[3] = {p.x, p.y, p.z};
        int triangle = -1;
        float hit[3] = {0.0f, 0.0f, 0.0f};
        grid->IntersectRay(start, direction, triangle, hit, nullptr);
        if (triangle < 0 || triangle >= offsetSurface.GetNumTriangles())
            return false;
        const CORVAMeshTri& t = offsetSurface.m_vTriangles[static_cast<size_t>(triangle)];
        const float nLength = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const float tLength = std::sqrt(t.nx * t.nx + t.ny * t.ny + t.nz * t.nz);
        if (!(nLength > 0.0f) || !(tLength > 0.0f))
            return false;
        const float cosine = (n[0] * t.nx + n[1] * t.ny + n[2] * t.nz) / (nLength * tLength);
        if (std::acos(std::clamp(cosine, -1.0f, 1.0f)) > kMaxHitAngle)
            return false;
        const float dx = hit[0] - p.x, dy = hit[1] - p.y, dz = hit[2] - p.z;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) > 2.0f * std::fabs(m))
            return false;
        at[0] = hit[0];
        at[1] = hit[1];
        at[2] = hit[2];
        return true;
    };
    const auto foot = [&](const CORVAPt& p, std::vector<CORVAMeshTri*>& around, float* at) -> int {
        const int v = p.tag;
        if (v < 0 || v >= vertexCount)
            return -1;
        // The offset at the loop's source vertex: its own value, or in sample
        // mode the corner record of its first triangle (records 0, 4 and 14
        // sit at the first, second and third corner).
        size_t record;
        if (m_bSampleMode) {
            around.clear();
            if (!edges || edges->GetVertexTriangles(v, around) < 1)
                return -1;
            const CORVAMeshTri& t = *around.front();
            const int slot = t.CornerSlot(v);
            const int corner = slot == 0 ? 0 : (slot == 1 ? 4 : 14);
            record = static_cast<size_t>(source->GetTriangleIndex(&t)) * SampleFloatsPerTriangle +
                     static_cast<size_t>(corner) * SampleRecordSize + 6;
        } else {
            record = static_cast<size_t>(v);
        }
        if (record >= offsets->size())
            return -1;
        const float m = (*offsets)[record];

        if (0.5f * m_fCellSize > std::fabs(m)) {
            at[0] = p.x;
            at[1] = p.y;
            at[2] = p.z;
            return 1;
        }
        if (footAlong(p, {p.nx, p.ny, p.nz}, m, at))
            return 1;
        if (!m_bFeetAlongVertexNormals)
            return 0;
        // The loop normal is the mean over a wide neighbourhood: where the
        // offset grows fast away from the border (a thin wall at the rim, a
        // wide gap beside it), or the border climbs the surface in steps,
        // its ray runs along the rising surface and meets it far off. The
        // surface grew from the vertex along the vertex's own normal, so
        // that ray finds the foot there.
        const CORVAPt& own = source->m_vPoints[static_cast<size_t>(v)];
        return footAlong(p, {own.nx, own.ny, own.nz}, m, at) ? 1 : 0;
    };
#pragma omp parallel if (loopCount >= LoopParallelThreshold)
    {
        std::vector<CORVAMeshTri*> around;
#pragma omp for schedule(dynamic, 16)
        for (int i = 0; i < loopCount; ++i)
            found[static_cast<size_t>(i)] = static_cast<int8_t>(
                foot(loop.m_vPoints[static_cast<size_t>(i)], around, feet[static_cast<size_t>(i)].data()));
    }
    for (int i = 0; i < loopCount; ++i) {
        if (found[static_cast<size_t>(i)] < 0) {
            m_nLastFootPoints = -1;
            return -1;
        }
        if (found[static_cast<size_t>(i)] > 0)
            footPoints.AddPoint(CORVAPt::At(feet[static_cast<size_t>(i)].data()));
    }
    m_nLastFootPoints = footPoints.GetNumPoints();
    if (m_pMonitor)
        m_pMonitor->LogFormat("#points = %d, #foot points = %d\n", loop.GetNumPoints(), footPoints.GetNumPoints());
    if (footPoints.GetNumPoints() > 1) {
        footPoints.ComputeBoundingBox();
        return 0;
    }
    return -1;
}

void CORVAOffset::DescribeFootFailure()
{
    if (m_nLastFootPoints < 0) {
        m_sCutFailure = "a border vertex has no offset value or no triangle";
        return;
    }
    char text[160];
    std::snprintf(text, sizeof text, "%d of the border's %d points found a foot on the offset surface (2 needed)",
                  m_nLastFootPoints, m_nLastLoopPoints);
    m_sCutFailure = text;
}

void CORVAOffset::DescribeCutFailure(const char* when)
{
    // Rays that leave through the open rim or hit the far side give no foot:
    // a curve with many such gaps runs off the surface and cannot split it.
    char text[256];
    std::snprintf(text, sizeof text,
                  "the curve of the border's foot points did not split the offset surface %s (%d of the border's %d "
                  "points found a foot on it)",
                  when, m_nLastFootPoints, m_nLastLoopPoints);
    m_sCutFailure = text;
}

void CORVAOffset::LimitNormalTilt(CObjPtCloud& polyline, float angle)
{
    const float s = std::sin(angle);
    for (CORVAPt& p : polyline.m_vPoints) {
        if (!(p.nz < s))
            continue;
        const float k = std::sqrt((p.nx * p.nx + p.ny * p.ny) * (1.0f - s * s));
        p.nx *= k;
        p.ny *= k;
        p.nz = s;
    }
}

int CORVAOffset::ResampleClosedPolylineLoop(CObjPtCloud& polyline, float spacing)
{
    return CORVAOffsetLoops::ResampleClosedPolylineLoop(polyline, spacing);
}

int CORVAOffset::GetMeshBoundaryLoop(CObjTriMesh& mesh, CObjPtCloud& loop)
{
    return CORVAOffsetLoops::GetMeshBoundaryLoop(mesh, loop);
}

int CORVAOffset::GetBoundaryLoopsLargestFirst(CObjTriMesh& mesh, std::vector<CObjPtCloud*>& loops)
{
    return CORVAOffsetLoops::GetBoundaryLoopsLargestFirst(mesh, loops);
}

float CORVAOffset::GetXYBoxArea(const CObjPtCloud& cloud) { return CORVAOffsetLoops::GetXYBoxArea(cloud); }

void CORVAOffset::SortBoundaryPoints(CObjPtCloud& points, CObjPtCloud& polyline)
{
    CORVASortPoints sorter;
    CORVAMonitor* monitor = sorter.m_pMonitor;
    polyline.Clear();
    const float d = points.GetAveragePointDistance();
    if (monitor)
        monitor->LogFormat("%d points to be sorted\n", points.GetNumPoints());
    sorter.SortCloudInPlane(points, polyline, 7.0f * d, 5.0f * d);

    // Each output point learns which input point it is, so that the order can
    // be compared with the input's.
    const float spacing = polyline.GetAveragePointDistance();
    if (CORVACloudGrid* grid = polyline.GetCloudGrid(3.0f * spacing)) {
        for (size_t i = 0; i < points.m_vPoints.size(); ++i) {
            const CORVAPt& p = points.m_vPoints[i];
            if (CORVAPt* q = grid->FindNearestPoint(p.x, p.y, p.z, spacing))
                q->tag = static_cast<int32_t>(i);
        }
    }
    int forwards = 0, backwards = 0;
    for (size_t i = 1; i < polyline.m_vPoints.size(); ++i) {
        const int32_t step = polyline.m_vPoints[i].tag - polyline.m_vPoints[i - 1].tag;
        if (step == 1)
            ++forwards;
        else if (step == -1)
            ++backwards;
    }
    if (monitor)
        monitor->LogFormat("After sort: %d pos, %d neg, total: %d\n", forwards, backwards, polyline.GetNumPoints());
    if (forwards < backwards) {
        polyline.ReverseOrder();
        polyline.DeleteSearchGrids();
    }
}
