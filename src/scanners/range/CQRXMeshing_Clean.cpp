// The clean-up of the raw marching-cubes surface: holes cut back at their
// borders, the largest part kept, fans meeting in one vertex separated, and
// the grid's edge slots moved over to the final mesh.
#include <omp.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "scanners/range/CQRXMeshing.h"
#include "volume/grids/CMCGrid.h"

namespace {

// Below this many projections a pass runs on one thread.
constexpr size_t ParallelProjections = 256;

// A triangle to test against the border loop it was reached from.
struct BorderCandidate {
    // Index into the mesh's triangles; the same triangle may stand in the list several times, for
    // instance when two of its neighbours were deleted in one pass.
    int32_t triangle;
    // Index into the list of border loops. Growth hands it on from triangle to neighbour, so a
    // triangle is measured against the loop its deletion started from, not against the nearest
    // one.
    int32_t loop;
};

void Centroid(const CObjTriMesh& mesh, const CORVAMeshTri& tri, float g[3])
{
    const CORVAPt& a = mesh.m_vPoints[static_cast<size_t>(tri.i0)];
    const CORVAPt& b = mesh.m_vPoints[static_cast<size_t>(tri.i1)];
    const CORVAPt& c = mesh.m_vPoints[static_cast<size_t>(tri.i2)];
    g[0] = (a.x + b.x + c.x) / 3.0f;
    g[1] = (a.y + b.y + c.y) / 3.0f;
    g[2] = (a.z + b.z + c.z) / 3.0f;
}

// Squared distance of each candidate's centroid to its loop taken as an open
// polyline (no closing segment). Each entry depends on its candidate only, so
// the split over threads changes nothing.
void SquaredLoopDistances(const CObjTriMesh& mesh, const std::vector<CObjPtCloud*>& loops,
                          const std::vector<BorderCandidate>& candidates, std::vector<float>& d2)
{
    d2.assign(candidates.size(), 0.0f);
    const int64_t n = static_cast<int64_t>(candidates.size());
    const int threads = candidates.size() < ParallelProjections ? 1 : omp_get_max_threads();
#pragma omp parallel num_threads(threads)
    {
        // Declared inside the parallel region, so each thread projects with an object of its own.
        CORVAPtCloudFunc func;
#pragma omp for schedule(static)
        for (int64_t c = 0; c < n; ++c) {
            const BorderCandidate& candidate = candidates[static_cast<size_t>(c)];
            float g[3], foot[3] = {0.0f, 0.0f, 0.0f}, arc = 0.0f;
            int segment = -1;
            Centroid(mesh, mesh.m_vTriangles[static_cast<size_t>(candidate.triangle)], g);
            func.ProjectPointOntoPolyline(g, *loops[static_cast<size_t>(candidate.loop)], foot, &arc, &segment, false);
            const float dx = g[0] - foot[0], dy = g[1] - foot[1], dz = g[2] - foot[2];
            d2[static_cast<size_t>(c)] = dx * dx + dy * dy + dz * dz;
        }
    }
}

}   // namespace

// Deletes triangles whose centroid lies within distance of a border, growing inwards ring by ring
// from the border triangles. Triangles are only tagged in mesh while this runs, and the copy at
// the end leaves the tagged ones out of result. If no border triangle is close enough, it returns
// Failure and result stays untouched.
int CQRXMeshing::CleanBorders(CObjTriMesh& mesh, float distance, bool cleanLargestBorderToo, CObjTriMesh& result)
{
    // Written as a negation so that NaN is refused together with negative distances.
    if (!(distance >= 0.0f))
        return Failure;
    mesh.EnsureMeshEdges();
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    if (!edges)
        return Failure;
    // The loops arrive as raw pointers and are owned by the unique_ptr list below. The raw list
    // stays in use for the distance passes, so the owners must live until the last pass is over.
    std::vector<CObjPtCloud*> loopPointers;
    CORVAMeshFunc meshFunc;
    meshFunc.GetMeshBoundaries(mesh, loopPointers, -1);
    std::vector<std::unique_ptr<CObjPtCloud>> loops;
    for (CObjPtCloud* loop : loopPointers)
        loops.emplace_back(loop);

    // Stays -1, which matches no loop index, when the largest border is to be cleaned too.
    // Otherwise it is the loop with the most points, the first one on a tie.
    int32_t skipped = -1;
    if (!cleanLargestBorderToo) {
        int most = -1;
        for (size_t l = 0; l < loops.size(); ++l)
            if (loops[l]->GetNumPoints() > most) {
                most = loops[l]->GetNumPoints();
                skipped = static_cast<int32_t>(l);
            }
    }
    const float limit = distance * distance;
    const int32_t triangleCount = mesh.GetNumTriangles();

    // Ring 0: the triangles on the borders.
    std::vector<BorderCandidate> candidates;
    for (size_t l = 0; l < loops.size(); ++l) {
        if (static_cast<int32_t>(l) == skipped)
            continue;
        for (const CORVAPt& p : loops[l]->m_vPoints) {
            // A border point's tag divided by 3 gives its triangle, so tag 14 leads to triangle 4.
            // The sign needs its own test because -1 / 3 is 0 in C++ and would pick triangle 0.
            const int32_t t = p.tag / 3;
            if (p.tag >= 0 && t < triangleCount)
                candidates.push_back({t, static_cast<int32_t>(l)});
        }
    }
    std::vector<float> d2;
    SquaredLoopDistances(mesh, loopPointers, candidates, d2);
    std::vector<BorderCandidate> recorded;
    for (size_t c = 0; c < candidates.size(); ++c) {
        CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(candidates[c].triangle)];
        // A triangle listed twice is taken at its first hit and passed over afterwards. With 0.0f
        // as first argument std::max turns a NaN distance into 0, so such a triangle counts as
        // lying on the border; swapping the arguments would change that. A distance equal to the
        // limit still deletes here.
        if (tri.tag == DeletedTriangleTag || std::max(0.0f, d2[c]) > limit)
            continue;
        tri.tag = DeletedTriangleTag;
        recorded.push_back(candidates[c]);
    }
    if (recorded.empty())
        return Failure;

    int deleted = 0;
    for (int pass = 0; pass < BorderGrowthPasses && !recorded.empty(); ++pass) {
        // Each pass starts from the triangles deleted in the pass before. Candidates are collected
        // first and measured together, so the tag has to be tested again below, where a neighbour
        // reached from two sides comes up twice.
        candidates.clear();
        for (const BorderCandidate& r : recorded)
            for (int s = 0; s < 3; ++s) {
                const int32_t n = edges->GetNeighbourIndex(r.triangle, s);
                if (n >= 0 && mesh.m_vTriangles[static_cast<size_t>(n)].tag != DeletedTriangleTag)
                    candidates.push_back({n, r.loop});
            }
        SquaredLoopDistances(mesh, loopPointers, candidates, d2);
        recorded.clear();
        for (size_t c = 0; c < candidates.size(); ++c) {
            CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(candidates[c].triangle)];
            // Unlike ring 0, growth needs a distance strictly below the limit; with distance 0 it
            // therefore deletes nothing.
            if (tri.tag == DeletedTriangleTag || !(limit > std::max(0.0f, d2[c])))
                continue;
            tri.tag = DeletedTriangleTag;
            recorded.push_back(candidates[c]);
            ++deleted;
        }
    }
    loops.clear();
    mesh.CopyWithoutDeletedTriangles(result);
    if (m_pMonitor)
        m_pMonitor->LogFormat("Clean Borders: #deleted tris = %d\n", deleted);
    return 0;
}

// Copies the connected part with the most triangles into result, the first one on a tie. An empty
// mesh or a failed split returns Failure without writing result.
int CQRXMeshing::KeepLargestPart(CObjTriMesh& mesh, CObjTriMesh& result)
{
    if (mesh.GetNumTriangles() == 0)
        return Failure;
    mesh.EnsureMeshEdges();
    std::vector<CObjTriMesh*> partPointers;
    CORVAMeshFunc meshFunc;
    if (meshFunc.SplitIntoParts(mesh, partPointers, 0) != 0)
        return Failure;
    std::vector<std::unique_ptr<CObjTriMesh>> parts;
    for (CObjTriMesh* part : partPointers)
        parts.emplace_back(part);
    if (parts.empty())
        return Failure;
    if (parts.size() == 1) {
        // With a single part the input itself is copied instead of the split-off piece.
        result = mesh;
        return 0;
    }
    size_t best = 0;
    for (size_t p = 1; p < parts.size(); ++p)
        if (parts[p]->GetNumTriangles() > parts[best]->GetNumTriangles())
            best = p;
    result = *parts[best];
    return 0;
}

// Groups the live triangles around the vertex into fans joined by shared edges and tags all but
// the largest fan as deleted. On entry live triangles must carry KeptTriangleTag, and they carry
// it again on return. The kept and deleted tags must lie outside the labels 0, 1, ... used in
// between. Returns the number of triangles newly tagged; the mesh arrays and the edge table keep
// their size.
int CQRXMeshing::SplitVertexFans(CObjTriMesh& mesh, int32_t vertex)
{
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    if (!edges)
        return 0;
    // A member reused from vertex to vertex to save allocations, so one object cannot run this
    // method on two threads at once.
    std::vector<CORVAMeshTri*>& around = m_vTriangleScratch;
    around.clear();
    edges->GetVertexTriangles(vertex, around);

    // While the fans are labelled, a triangle's tag holds its fan (0, 1, ...).
    int32_t fans = 0;
    const auto walk = [&](CORVAMeshTri* start, bool forward) {
        CORVAMeshTri* current = start;
        for (;;) {
            // The vertex touches two edges of the triangle: the one with its own slot number and
            // the one before it. For slot 1 these are edges 1 and 0, for slot 0 edges 0 and 2.
            // Walking through one of them turns one way round the vertex, through the other the
            // opposite way.
            const int slot = current->CornerSlot(vertex);
            if (slot < 0)
                return false;
            const int edge = forward ? slot : (slot + 2) % 3;
            CORVAMeshTri* next = edges->GetNeighbour(mesh.GetTriangleIndex(current), edge);
            // The edge table still knows deleted triangles, so they have to end a fan just like a
            // border does.
            if (!next || next->tag == DeletedTriangleTag)
                return false;
            if (next == start)
                return true;
            // Only a non-manifold neighbour table leads back into the current
            // fan elsewhere than at its start.
            if (next->tag == fans)
                return false;
            next->tag = fans;
            current = next;
        }
    };
    for (CORVAMeshTri* t : around) {
        if (t->tag != KeptTriangleTag)
            continue;
        // A closed ring is complete after the forward walk. A fan that ends at a border is only
        // labelled from its start to one end, hence the second walk the other way.
        t->tag = fans;
        if (!walk(t, true))
            walk(t, false);
        ++fans;
    }
    if (fans < 2) {
        for (CORVAMeshTri* t : around)
            if (t->tag != DeletedTriangleTag)
                t->tag = KeptTriangleTag;
        return 0;
    }
    std::vector<int32_t> sizes(static_cast<size_t>(fans), 0);
    for (const CORVAMeshTri* t : around)
        if (t->tag >= 0 && t->tag < fans)
            ++sizes[static_cast<size_t>(t->tag)];
    // max_element returns the first maximum, so the lower label wins a tie. Fans of 5, 2 and 2
    // triangles keep fan 0 and remove 4 triangles.
    const int32_t survivor = static_cast<int32_t>(std::max_element(sizes.begin(), sizes.end()) - sizes.begin());
    int removed = 0;
    for (CORVAMeshTri* t : around) {
        if (t->tag == DeletedTriangleTag)
            continue;
        if (t->tag == survivor) {
            t->tag = KeptTriangleTag;
        } else {
            t->tag = DeletedTriangleTag;
            ++removed;
        }
    }
    return removed;
}

// Repeats the pass over the vertices until one full step deletes nothing, since a deletion at one
// vertex can split the fan of a neighbour already visited. If SingleVertexSteps steps all delete
// something, it returns Failure and result is not written.
int CQRXMeshing::ClearSingleVertexConnections(CObjTriMesh& mesh, CObjTriMesh& result)
{
    mesh.EnsureMeshEdges();
    // SplitVertexFans starts fans only at triangles with this tag, so tags left from earlier work
    // must go first.
    for (CORVAMeshTri& tri : mesh.m_vTriangles)
        tri.tag = KeptTriangleTag;
    const int32_t vertices = mesh.GetNumPoints();
    for (int step = 0; step < SingleVertexSteps; ++step) {
        int sum = 0;
        for (int32_t v = 0; v < vertices; ++v)
            sum += SplitVertexFans(mesh, v);
        if (m_pMonitor)
            m_pMonitor->LogFormat("Clear single vertex connections: step %d: %d tris have to be deleted\n", step, sum);
        if (sum == 0) {
            if (step > 0)
                mesh.CopyWithoutDeletedTriangles(result);
            else
                result = mesh;
            return 0;
        }
    }
    return Failure;
}

// Expects each final vertex to carry its raw vertex index in the tag. If final vertex 2 has tag 7,
// the map entry 7 becomes 2 and a grid slot holding 7 becomes 2; raw vertices that did not survive
// map to -1. Run it once per mesh, because a second run would read final indices as raw ones.
void CQRXMeshing::RemapGridVertices(const CObjTriMesh& raw, const CObjTriMesh& final)
{
    const int32_t rawCount = raw.GetNumPoints();
    m_vVertexMap.assign(static_cast<size_t>(rawCount), -1);
    for (int32_t m = 0; m < final.GetNumPoints(); ++m) {
        const int32_t tag = final.m_vPoints[static_cast<size_t>(m)].tag;
        if (tag >= 0 && tag < rawCount)
            m_vVertexMap[static_cast<size_t>(tag)] = m;
    }
    // The map is complete at this point, so it is available without a grid as well.
    if (!m_pGrid)
        return;
    const auto remap = [&](int32_t& slot) {
        // Negative slots are left as they are, and an index beyond the raw vertices is emptied to
        // -1.
        if (slot >= 0)
            slot = slot < rawCount ? m_vVertexMap[static_cast<size_t>(slot)] : -1;
    };
    for (int32_t c = 0; c < m_pGrid->GetCellCount(); ++c) {
        CMCGridCell* cell = m_pGrid->GetCell(c);
        remap(cell->xEdgeVertex);
        remap(cell->yEdgeVertex);
        remap(cell->zEdgeVertex);
    }
}
