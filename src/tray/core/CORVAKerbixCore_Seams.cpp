// The seams that mesh Booleans leave: the triangles around a seam cut out,
// reduced, smoothed and sewn back; and the beading zone kept free of the
// bodies that are cut out of a tray.

#include <parallel/algorithm>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/repair/CORVAFillHole.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/resolution/CReduceSTLFunc.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/grids/CORVACloudGrid.h"
#include "tray/core/CORVAKerbixCore.h"
#include "tray/core/CORVAKerbixCore_TrayHelpers.h"
#include "volume/booleans/CORVAIntersection.h"

namespace {

constexpr int ProgressEnd = 100;

// Triangle tags while the region is collected.
constexpr int32_t TriangleFree = 0;
constexpr int32_t TriangleSeed = 1;
constexpr int32_t TriangleGrown = 2;
constexpr int32_t TriangleDeleted = -1;

// How the region is reduced and smoothed before it goes back in.
struct ReductionSettings {
    int rings;
    int onSurfacePasses;
    float tolerance;
    float maxEdgeFactor;
    int laplacianPasses;
};
// Tolerance 1.0 with edges up to twice the mean: a coarse patch, then three
// Laplacian passes with the patch border fixed.
constexpr ReductionSettings SeamReduction = {5, 0, 1.0f, 2.0f, 3};
// One ring, kept on the surface and reduced only within 0.01.
constexpr ReductionSettings OnSurfaceReduction = {1, 10, 0.01f, 1.0f, 0};
constexpr float ReductionFeatureCosine = 0.0f;
constexpr float ReductionMinimalQuality = 0.05f;
constexpr int ReductionFixedBoundary = 1;
constexpr int ReductionIterations = 50;
// The hole filler of the gaps the reinsertion leaves: patches with local
// fairing, the border triangulation's parameter and refinement factor.
constexpr uint8_t FillPatchMethod = 1;
constexpr int32_t FillTriangulationLimit = 400;
constexpr float FillRefineFactor = 1.5f;

// An edge by the positions of its two ends, in either direction.
using EdgeKey = std::array<float, 6>;

EdgeKey MakeEdgeKey(const CORVAPt& a, const CORVAPt& b)
{
    const std::array<float, 3> p = {a.x, a.y, a.z};
    const std::array<float, 3> q = {b.x, b.y, b.z};
    const auto& lo = p < q ? p : q;
    const auto& hi = p < q ? q : p;
    return {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]};
}

// The border edges of a mesh (edges of one triangle only), by position,
// sorted. Both sorts run on all processors: integers have one sorted order,
// and keys that compare equal answer a search alike, so neither the codes
// nor what the keys are used for depend on the thread count.
std::vector<EdgeKey> BorderEdges(const CObjTriMesh& mesh)
{
    std::vector<uint64_t> codes;
    codes.reserve(3 * mesh.m_vTriangles.size());
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            const auto a = static_cast<uint32_t>(t.Corner(k)), b = static_cast<uint32_t>(t.Corner((k + 1) % 3));
            codes.push_back(static_cast<uint64_t>(std::min(a, b)) << 32 | std::max(a, b));
        }
    __gnu_parallel::sort(codes.begin(), codes.end());
    std::vector<EdgeKey> border;
    for (size_t i = 0; i < codes.size();) {
        size_t j = i + 1;
        while (j < codes.size() && codes[j] == codes[i])
            ++j;
        if (j - i == 1)
            border.push_back(MakeEdgeKey(mesh.m_vPoints[static_cast<size_t>(codes[i] >> 32)],
                                         mesh.m_vPoints[static_cast<size_t>(codes[i] & 0xFFFFFFFFu)]));
        i = j;
    }
    __gnu_parallel::sort(border.begin(), border.end());
    return border;
}

bool AddsBorderEdges(const std::vector<EdgeKey>& before, const CObjTriMesh& after)
{
    for (const EdgeKey& edge : BorderEdges(after))
        if (!std::binary_search(before.begin(), before.end(), edge))
            return true;
    return false;
}

bool CornersInRange(const CObjTriMesh& mesh)
{
    const int32_t n = mesh.GetNumPoints();
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        if (t.i0 < 0 || t.i0 >= n || t.i1 < 0 || t.i1 >= n || t.i2 < 0 || t.i2 >= n)
            return false;
    return true;
}

// Appends to `region` every free triangle around vertex v, tagging it.
void AppendFreeTriangles(const CORVAMeshEdges& edges, int v, int32_t tag, std::vector<CORVAMeshTri*>& around,
                         std::vector<CORVAMeshTri*>& region)
{
    around.clear();
    edges.GetVertexTriangles(v, around);
    for (CORVAMeshTri* t : around)
        if (t->tag == TriangleFree) {
            t->tag = tag;
            region.push_back(t);
        }
}

// The region around the seam vertices (tag >= 0) of `mesh`, cut out,
// reduced and sewn back into a copy; that copy replaces the mesh's geometry
// only when it has no border edge the mesh did not have.
int ReduceRegion(CORVAKerbixCore& core, CObjTriMesh& mesh, const ReductionSettings& settings)
{
    CORVAMonitor* monitor = core.m_pMonitor;
    KerbixLogSwitch log(monitor);
    // The monitor hands out a stopwatch only while logging is on.
    int timer = -1;
    if (monitor) {
        monitor->m_bLogging = true;
        timer = monitor->StartTimer();
        log.Restore();
    }
    if (!CornersInRange(mesh))
        return CORVAKerbixCore::Failure;

    const std::vector<EdgeKey> borderBefore = BorderEdges(mesh);
    CObjTriMesh work = mesh;
    work.ComputeBoundingBox();
    work.EnsureMeshEdges();
    const CORVAMeshEdges* edges = work.GetMeshEdges();
    if (!edges)
        return CORVAKerbixCore::Failure;
    for (CORVAMeshTri& t : work.m_vTriangles)
        t.tag = TriangleFree;

    std::vector<CORVAMeshTri*> region;
    std::vector<CORVAMeshTri*> around;
    for (int v = 0; v < work.GetNumPoints(); ++v)
        if (work.m_vPoints[static_cast<size_t>(v)].tag >= 0)
            AppendFreeTriangles(*edges, v, TriangleSeed, around, region);
    for (int ring = 0; ring < settings.rings; ++ring) {
        const size_t present = region.size();
        for (size_t k = 0; k < present; ++k) {
            const CORVAMeshTri& t = *region[k];
            for (int c = 0; c < 3; ++c)
                AppendFreeTriangles(*edges, t.Corner(c), TriangleGrown, around, region);
        }
    }
    if (region.empty())
        return CORVAKerbixCore::Failure;

    CObjTriMesh extracted;
    work.ExtractSubMesh(region, extracted);
    extracted.ComputeBoundingBox();
    CORVAMeshFunc meshFunc;
    if (meshFunc.HasMultiEdges(extracted))
        return CORVAKerbixCore::Failure;
    if (settings.onSurfacePasses > 0) {
        CORVASmoother smoother;
        smoother.SmoothMeshOnSurface(extracted, extracted, settings.onSurfacePasses);
    }

    CObjTriMesh reduced;
    {
        log.Off();
        CReduceSTLFunc reducer;
        reducer.m_bShowProgress = false;
        reducer.m_bLogging = false;
        const int status = reducer.ReduceMesh(extracted, reduced, settings.tolerance, ReductionFeatureCosine,
                                              ReductionMinimalQuality, ReductionFixedBoundary, ReductionIterations,
                                              settings.maxEdgeFactor * work.GetAverageEdgeLength());
        log.Restore();
        if (status != 0 || reduced.GetNumTriangles() == 0)
            return CORVAKerbixCore::Failure;
    }
    meshFunc.AlignNormals(reduced, reduced);
    if (settings.laplacianPasses > 0) {
        CORVASmoother smoother;
        smoother.SmoothMeshLaplacian(reduced, reduced, settings.laplacianPasses);
    }
    reduced.ComputeMinEdgeLength();

    // Vertex tags 1 on the region's corners, 0 elsewhere; the region goes.
    for (CORVAPt& p : work.m_vPoints)
        p.tag = 0;
    for (const CORVAMeshTri* t : region)
        for (int c = 0; c < 3; ++c)
            work.m_vPoints[static_cast<size_t>(t->Corner(c))].tag = 1;
    for (CORVAMeshTri& t : work.m_vTriangles)
        if (t.tag != TriangleFree)
            t.tag = TriangleDeleted;
    region.clear();
    work.DeleteMeshEdges();
    work.PurgeDeletedTriangles();
    const int32_t n = work.GetNumPoints();

    // The hole's border: the remaining vertices that were region corners.
    CObjPtCloud border;
    for (int32_t v = 0; v < n; ++v)
        if (work.m_vPoints[static_cast<size_t>(v)].tag == 1) {
            CORVAPt p = work.m_vPoints[static_cast<size_t>(v)];
            p.tag = v;
            border.m_vPoints.push_back(p);
        }
    const CORVACloudGrid* grid = nullptr;
    if (!border.m_vPoints.empty())
        grid = kerbix_tray::SpacingGrid(border);

    // Each reduced vertex lands on a hole-border vertex within half the
    // patch's shortest edge, or becomes a new vertex.
    const float h = 0.5f * reduced.GetMinEdgeLength();
    std::vector<int32_t> index(reduced.m_vPoints.size());
    int32_t next = n;
    for (size_t i = 0; i < reduced.m_vPoints.size(); ++i) {
        const CORVAPt& p = reduced.m_vPoints[i];
        const CORVAPt* match = grid && h > 0.0f ? grid->FindNearestPoint(p.x, p.y, p.z, h) : nullptr;
        if (match) {
            index[i] = match->tag;
        } else {
            index[i] = next++;
            work.m_vPoints.push_back(p);
        }
    }
    for (const CORVAMeshTri& source : reduced.m_vTriangles) {
        CORVAMeshTri t = source;
        t.i0 = index[static_cast<size_t>(source.i0)];
        t.i1 = index[static_cast<size_t>(source.i1)];
        t.i2 = index[static_cast<size_t>(source.i2)];
        t.tag = 0;
        work.m_vTriangles.push_back(t);
    }
    work.ComputeBoundingBox();
    work.DeleteMeshEdges();
    work.DeleteMeshGrid();
    work.m_fAverageEdgeLength = -1.0f;
    work.m_fMinEdgeLength = -1.0f;
    work.m_bCenterValid = 0;

    CORVAFillHole filler;
    filler.m_bLocalFairing = FillPatchMethod;
    filler.m_nTriangulationLimit = FillTriangulationLimit;
    filler.m_fRefineFactor = FillRefineFactor;
    const int holes = filler.FindHoles(work, -1.0f, 1);
    for (int i = 0; i < holes; ++i)
        filler.FillOneHole(i, 0, 1);
    filler.ClearHoles();

    // A patch that leaves a gap the hole filler could not close would open
    // the mesh; the sharp seam is kept then.
    if (AddsBorderEdges(borderBefore, work))
        return CORVAKerbixCore::Failure;

    char label[96];
    std::snprintf(label, sizeof(label), "Reducing intersection area, %d->%d tris", extracted.GetNumTriangles(),
                  reduced.GetNumTriangles());
    if (monitor) {
        monitor->m_bLogging = true;
        monitor->StopTimer(timer, label);
        log.Off();
    }
    work.UpdateNormals();
    mesh.Clear();
    mesh.SwapGeometry(work);
    mesh.m_fAverageEdgeLength = -1.0f;
    mesh.m_fMinEdgeLength = -1.0f;
    mesh.m_bCenterValid = 0;
    mesh.ComputeBoundingBox();
    return CORVAKerbixCore::Success;
}

}   // namespace

int CORVAKerbixCore::SmoothIntersections(CObjTriMesh& mesh, CObjPtCloud& seam)
{
    try {
        for (CORVAPt& p : mesh.m_vPoints)
            p.tag = -1;
        CObjPtCloud vertices;
        mesh.CopyVerticesToCloud(vertices);
        if (vertices.m_vPoints.empty())
            return Failure;
        for (size_t i = 0; i < vertices.m_vPoints.size(); ++i)
            vertices.m_vPoints[i].tag = static_cast<int32_t>(i);
        const CORVACloudGrid* grid = kerbix_tray::SpacingGrid(vertices);
        if (!grid)
            return Failure;
        bool marked = false;
        for (const CORVAPt& s : seam.m_vPoints)
            if (const CORVAPt* nearest = grid->FindNearestPoint(s.x, s.y, s.z, SeamMatchDistance)) {
                mesh.m_vPoints[static_cast<size_t>(nearest->tag)].tag = 1;
                marked = true;
            }
        if (!marked)
            return Failure;
        return ReduceIntersectionArea(mesh);
    } catch (...) {
        return Failure;
    }
}

int CORVAKerbixCore::ReduceIntersectionArea(CObjTriMesh& mesh)
{
    try {
        return ReduceRegion(*this, mesh, SeamReduction);
    } catch (...) {
        return Failure;
    }
}

int CORVAKerbixCore::ReduceIntersectionAreaOnSurface(CObjTriMesh& mesh)
{
    try {
        return ReduceRegion(*this, mesh, OnSurfaceReduction);
    } catch (...) {
        return Failure;
    }
}

void CORVAKerbixCore::SubtractBeadingNoGo(CObjTriMesh& mesh)
{
    try {
        auto* noGo = m_pDoc ? dynamic_cast<CObjTriMesh*>(m_pDoc->GetObjects().FindByName("BeadingNoGo")) : nullptr;
        // An empty "BeadingNoGo" (the one-pass design) has nothing to keep free.
        if (!noGo || noGo->GetNumTriangles() == 0)
            return;
        CObjTriMesh freed;
        if (MeshBoolean(CORVAIntersection::ModeAMinusB, mesh, *noGo, freed, 0, ProgressEnd) != Success)
            return;
        freed.ComputeBoundingBox();
        freed.UpdateNormals();
        mesh.Clear();
        mesh.SwapGeometry(freed);
        mesh.ComputeBoundingBox();
    } catch (...) {
        // The bodies are cut without the beading zone then.
    }
}
