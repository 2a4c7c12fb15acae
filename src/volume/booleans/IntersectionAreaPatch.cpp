/*
 * Replaces the triangles around a seam by a smoothed and decimated copy. CollectBand gathers them
 * from the vertex tags, the copy is processed apart from the mesh, and only when that has
 * succeeded is the band deleted and the result sewn in through a table of vertex indices. Tags
 * carry the state between the steps and change meaning on the way: seam mark, then band corner,
 * then index in the mesh. The order of the steps therefore matters.
 */
#include "volume/booleans/IntersectionAreaPatch.h"

#include <cstdio>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/repair/CORVAFillHole.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/resolution/CReduceSTLFunc.h"
#include "mesh/topology/CORVAMeshBoundaries.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"

namespace {

// Triangle tags while the band is collected.
constexpr int32_t OutsideBand = 0;
// The two rings have different values, but CollectBand only tests for OutsideBand; any other value
// keeps a triangle from being collected twice.
constexpr int32_t FirstRing = 1;
constexpr int32_t SecondRing = 2;
constexpr int32_t Deleted = -1;

// Every triangle around a seam vertex, then every triangle around a corner
// of those (the first ring only), each once, in that order.
std::vector<CORVAMeshTri*> CollectBand(CObjTriMesh& mesh)
{
    mesh.EnsureMeshEdges();
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    for (CORVAMeshTri& t : mesh.m_vTriangles)
        t.tag = OutsideBand;
    std::vector<CORVAMeshTri*> band;
    CORVAMeshTri* const* around = nullptr;
    const int points = mesh.GetNumPoints();
    for (int v = 0; v < points; ++v) {
        // Zero is a seam mark too; only negative tags are passed over. A mesh whose vertex tags
        // are all at their reset value of 0 would thus be collected whole.
        if (mesh.m_vPoints[static_cast<size_t>(v)].tag < 0)
            continue;
        const int n = edges->GetVertexTriangleList(v, around);
        for (int k = 0; k < n; ++k)
            if (around[k]->tag == OutsideBand) {
                around[k]->tag = FirstRing;
                band.push_back(around[k]);
            }
    }
    // The count is frozen before the second ring is appended to the same vector. Looping up to the
    // growing size would spread the band over the whole connected surface.
    const size_t firstRing = band.size();
    for (size_t i = 0; i < firstRing; ++i) {
        // The pointer is copied out because the push_back below may reallocate the band while this
        // triangle is still in use.
        const CORVAMeshTri* seed = band[i];
        for (int c = 0; c < 3; ++c) {
            const int n = edges->GetVertexTriangleList(seed->Corner(c), around);
            for (int k = 0; k < n; ++k)
                if (around[k]->tag == OutsideBand) {
                    around[k]->tag = SecondRing;
                    band.push_back(around[k]);
                }
        }
    }
    return band;
}

void SmoothPatch(CObjTriMesh& patch, const IntersectionPatchOptions& options)
{
    CORVASmoother smoother;
    if (!options.keepPatchBorder) {
        smoother.SmoothMeshOnSurface(patch, patch, options.smoothPasses);
        return;
    }
    // The border stays where it is, so that the patch still fits the hole.
    CORVAMeshBoundaries boundaries;
    // Needed only as an output argument; the flags in onBorder are what is used.
    CObjPtCloud borderCloud;
    std::vector<bool> onBorder;
    boundaries.GetBoundaryVertices(patch, borderCloud, &onBorder);
    std::vector<CORVAPt*> movable;
    // A vertex without a flag counts as movable, so a flag list shorter than the point list is
    // never read past its end.
    for (int v = 0; v < patch.GetNumPoints(); ++v)
        if (v >= static_cast<int>(onBorder.size()) || !onBorder[static_cast<size_t>(v)])
            movable.push_back(&patch.m_vPoints[static_cast<size_t>(v)]);
    smoother.SmoothMeshOnSurface(patch, patch, options.smoothPasses, &movable);
}

// A grid of three average point distances (1 mm for a single point).
CORVACloudGrid* RimGrid(CObjPtCloud& rim)
{
    if (rim.m_vPoints.empty())
        return nullptr;
    rim.ComputeBoundingBox();
    const float spacing = rim.GetAveragePointDistance();
    return rim.GetCloudGrid(spacing > 0.0f ? 3.0f * spacing : 1.0f);
}

}   // namespace

void FillEveryHole(CObjTriMesh& mesh)
{
    CORVAFillHole filler;
    // The filler keeps the holes it found, and the loop addresses them by index, so the search has
    // to come first and on the same filler object.
    const int holes = filler.FindHoles(mesh, -1.0f, 1);
    for (int i = 0; i < holes; ++i)
        filler.FillOneHole(i, 0, 1);
}

int ReduceIntersectionPatch(CObjTriMesh& mesh, const IntersectionPatchOptions& options, CORVAMonitor* monitor)
{
    const int timer = options.timed && monitor ? monitor->StartTimer() : -1;
    // The band points into the mesh's own triangle array, so no triangle may be added or removed
    // until the band has been used for the last time.
    std::vector<CORVAMeshTri*> band = CollectBand(mesh);
    if (band.empty() && options.failWithoutSeam)
        return -1;

    CObjTriMesh patch;
    mesh.ExtractSubMesh(band, patch);
    CORVAMeshFunc meshFunc;
    if (meshFunc.HasMultiEdges(patch))
        return -1;
    SmoothPatch(patch, options);
    CObjTriMesh reduced;
    {
        // Silences the monitor only within this block; the closing line further down is logged
        // again.
        ScopedLoggingOff quiet(monitor);
        CReduceSTLFunc reducer;
        reducer.m_bShowProgress = false;
        if (reducer.ReduceMesh(patch, reduced, options.reduceTolerance, options.reduceFeatureCosine,
                               options.reduceMinQuality, options.reduceBoundaryOption, options.reducePasses,
                               mesh.GetAverageEdgeLength()) != 0)
            return -1;
    }
    meshFunc.AlignNormals(reduced, reduced);

    // The band leaves the mesh; the vertices it shares with the rest (tag 1)
    // form the rim of the hole.
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = 0;
    for (CORVAMeshTri* t : band)
        for (int c = 0; c < 3; ++c)
            mesh.m_vPoints[static_cast<size_t>(t->Corner(c))].tag = 1;
    // From here on the mesh itself is cut, which is why every return of -1 lies above.
    for (CORVAMeshTri* t : band)
        t->tag = Deleted;
    // The purge rearranges the triangle array, so the pointers are dropped first.
    band.clear();
    mesh.PurgeDeletedTriangles();

    // Read after the purge, so that rim tags and new indices both refer to the numbering that
    // remains.
    const int32_t kept = mesh.GetNumPoints();
    CObjPtCloud rim;
    for (int32_t v = 0; v < kept; ++v) {
        const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
        if (p.tag != 0) {
            CORVAPt copy = p;
            copy.tag = v;
            rim.m_vPoints.push_back(copy);
        }
    }
    CORVACloudGrid* grid = RimGrid(rim);
    reduced.ComputeMinEdgeLength();
    // Half the shortest edge keeps the two ends of an edge from snapping to one rim vertex: with a
    // shortest edge of 0.2 the reach is 0.1.
    const float snap = 0.5f * reduced.GetMinEdgeLength();
    std::vector<int32_t> index(reduced.m_vPoints.size());
    // With 1000 vertices kept, a point glued to rim vertex 37 gets index 37, and the first two
    // unglued points get 1000 and 1001. Without a grid every point is new.
    int32_t next = kept;
    for (size_t i = 0; i < reduced.m_vPoints.size(); ++i) {
        const CORVAPt& p = reduced.m_vPoints[i];
        const CORVAPt* glued = grid ? grid->FindNearestPoint(p.x, p.y, p.z, snap) : nullptr;
        index[i] = glued ? glued->tag : next++;
    }
    // Appends in the same order in which the indices were given out, so each new vertex lands
    // exactly at its index. Glued points, whose index is below kept, are not added again.
    for (size_t i = 0; i < reduced.m_vPoints.size(); ++i)
        if (index[i] >= kept) {
            mesh.m_vPoints.push_back(reduced.m_vPoints[i]);
            if (options.tagNewVertices)
                mesh.m_vPoints.back().tag = index[i];
        }
    for (const CORVAMeshTri& source : reduced.m_vTriangles) {
        // The copy keeps the triangle's other fields; replacing the corners one for one preserves
        // its winding.
        CORVAMeshTri tri = source;
        tri.i0 = index[static_cast<size_t>(source.i0)];
        tri.i1 = index[static_cast<size_t>(source.i1)];
        tri.i2 = index[static_cast<size_t>(source.i2)];
        mesh.m_vTriangles.push_back(tri);
    }

    // Everything derived from the old triangles is renewed or discarded before the hole filling,
    // which has to see the glued mesh.
    mesh.ComputeBoundingBox();
    mesh.DeleteMeshEdges();
    mesh.DeleteMeshGrid();
    mesh.m_fAverageEdgeLength = -1.0f;
    mesh.m_fMinEdgeLength = -1.0f;
    mesh.m_bCenterValid = 0;
    if (options.fillHoles)
        FillEveryHole(mesh);
    if (monitor) {
        char label[96];
        std::snprintf(label, sizeof label, "Reducing intersection area, %d->%d tris", patch.GetNumTriangles(),
                      reduced.GetNumTriangles());
        if (options.timed)
            monitor->StopTimer(timer, label);
        else
            monitor->LogFormat("%s\n", label);
    }
    return 0;
}
