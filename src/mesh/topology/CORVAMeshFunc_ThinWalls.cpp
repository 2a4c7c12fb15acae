// Removal of the surface where a mesh is thinner than a probe or passes
// through itself, and the diagnostic command that builds and reports a
// mesh's triangle grid.

#include <cmath>
#include <cstdint>
#include <exception>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "mesh/repair/CORVAFillHole2.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"

using orvena::mesh::HasValidCorners;

namespace {

// Where the probe starts behind its vertex: far enough that the vertex's own
// triangles do not count as a crossing at a convex vertex.
constexpr float ProbeStartDepth = 0.01f;
constexpr float MaxTestGridResolution = 1000.0f;
constexpr float DefaultTestGridResolution = 3.0f;

// marked[i] = 1 where the probe of vertex i crosses the mesh. Every vertex is
// probed on its own with the thread's own marks, so the result does not
// depend on the thread count.
void MarkProbedVertices(const CObjTriMesh& mesh, CORVAMeshGrid& grid, float probeLength, std::vector<uint8_t>& marked)
{
    const int64_t count = static_cast<int64_t>(mesh.m_vPoints.size());
    const CORVAPt* points = mesh.m_vPoints.data();
    uint8_t* out = marked.data();
    std::exception_ptr failure;
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(count));
#pragma omp parallel num_threads(threads)
    {
        std::vector<CORVAMeshTri*> crossed;
        std::vector<int32_t> locations;
        std::vector<float> crossings;
#pragma omp for schedule(static)
        for (int64_t i = 0; i < count; ++i) {
            const CORVAPt& p = points[i];
            const float length = std::sqrt(p.nx * p.nx + p.ny * p.ny + p.nz * p.nz);
            // A zero probe would sit on the vertex and cross its own triangles.
            if (!(length > 0.0f) || !std::isfinite(length))
                continue;
            const float n[3] = {p.nx / length, p.ny / length, p.nz / length};
            const float start[3] = {p.x - ProbeStartDepth * n[0], p.y - ProbeStartDepth * n[1],
                                    p.z - ProbeStartDepth * n[2]};
            const float end[3] = {p.x - probeLength * n[0], p.y - probeLength * n[1], p.z - probeLength * n[2]};
            crossed.clear();
            locations.clear();
            crossings.clear();
            try {
                grid.IntersectSegmentParallel(start, end, crossed, locations, crossings);
            } catch (...) {
#pragma omp critical(thin_wall_failure)
                if (!failure)
                    failure = std::current_exception();
            }
            if (!crossed.empty())
                out[i] = 1;
        }
    }
    // Thrown where a serial loop would have thrown, once the threads are done.
    if (failure)
        std::rethrow_exception(failure);
}

}   // namespace

int CORVAMeshFunc::RemoveThinWallTriangles(CObjTriMesh& mesh, CObjTriMesh& out, float probeLength, float maxHoleArea,
                                           int minPartSize)
{
    if (!HasValidCorners(mesh))
        return -1;
    const int before = mesh.GetNumTriangles();
    const size_t nP = mesh.m_vPoints.size();
    std::vector<uint8_t> marked(nP, 0);

    if (before > 0) {
        // The grid is only as good as the box it was laid over.
        mesh.ComputeBoundingBox();
        CORVAMeshGrid* grid = mesh.GetMeshGrid(0.5f * mesh.GetAverageEdgeLength());
        for (CORVAMeshTri& t : mesh.m_vTriangles)
            t.tag = 0;
        if (grid)
            MarkProbedVertices(mesh, *grid, probeLength, marked);
        for (CORVAMeshTri& t : mesh.m_vTriangles)
            if (marked[static_cast<size_t>(t.i0)] || marked[static_cast<size_t>(t.i1)] ||
                marked[static_cast<size_t>(t.i2)])
                t.tag = -1;
    }

    if (&out == &mesh)
        mesh.PurgeDeletedTriangles();
    else
        mesh.CopyWithoutDeletedTriangles(out);
    out.ComputeBoundingBox();
    const int removed = before - out.GetNumTriangles();
    if (m_pMonitor)
        m_pMonitor->LogFormat("Deleted %d tris\n", removed);

    CORVAFillHole2 filler;
    // The filler logs through its monitor unconditionally: it keeps the
    // process monitor when this one has none.
    if (m_pMonitor)
        filler.m_pMonitor = m_pMonitor;
    filler.FillHoles(out, out, maxHoleArea);
    CORVAMeshFunc parts;
    parts.m_pMonitor = m_pMonitor;
    parts.RemoveSmallParts(out, out, static_cast<float>(minPartSize));
    return removed;
}

void CORVAMeshFunc::TestGridCommand(const std::vector<CORVAObject*>& objects)
{
    orvena::platform::SingleParamRequest request{"Test Grid", "Resolution:", "* avg. Pointdistance",
                                                 DefaultTestGridResolution, 1};
    if (!orvena::platform::AskSingleParam(request))
        return;
    const float resolution = request.value;
    if (!(resolution >= MinTestGridResolution && resolution <= MaxTestGridResolution)) {
        orvena::platform::Ui().Message(StrPrintf(orvena::platform::RangeMessageFormat,
                                                 static_cast<double>(MinTestGridResolution),
                                                 static_cast<double>(MaxTestGridResolution)));
        return;
    }
    orvena::platform::WaitCursor wait;
    for (CORVAObject* object : objects) {
        auto* mesh = dynamic_cast<CObjTriMesh*>(object);
        if (!mesh)
            continue;
        RebuildMeshGridAndLog(*mesh, mesh->GetAverageEdgeLength() * resolution);
    }
}
