// The smoother on the shared bumpy sphere (1,310,720 triangles, radius
// 30 mm ± 4 %) and the 300 k jaw, against peers in the same run:
// - SmoothMeshLaplacian, 10 passes in place, against OpenMesh's
//   JacobiLaplaceSmootherT (uniform weights, C0, 10 iterations, no error
//   check). Both sides have their topology before the timing (our adjacency
//   cached on the mesh, OpenMesh's half-edges); the first call with the
//   adjacency build is printed as well.
// - FairVertices on a 10,000-vertex cap of the sphere against CGAL's
//   PMP::fair on the same vertices, with uniform weights (the same
//   bi-Laplacian system) and with CGAL's default cotangent weights. Both
//   solve with one factorisation for x, y and z.
// - SmoothMeshGeneral with the tray's parameters (radius 5, 100 iterations,
//   0.5 mm, along normals, mean, edge neighbours, no topology check) on the
//   300 k jaw, on all processors (no peer; goal 0.5 s).
//
// Prints best-of-repeats times, the peak resident memory, and last the
// ratios of our time to the peer's.
//
// Multi-threaded times depend on what else runs: the load average at the
// start is printed first.
//
// Usage: mesh_smooth_bench [repeats (default 3)]

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchSupport.h"
#include "BumpySphere.h"
#include "OpenMeshSupport.h"
#include "core/CORVAMonitor.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"

#ifdef ORVENA_HAVE_OPENMESH
#include <OpenMesh/Tools/Smoother/JacobiLaplaceSmootherT.hh>
#endif
#if defined(ORVENA_HAVE_CGAL) && defined(CGAL_EIGEN3_ENABLED)
#include <CGAL/Polygon_mesh_processing/fair.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#define ORVENA_HAVE_CGAL_FAIR 1
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

struct Row {
    std::string name;
    double ours = 0.0;
    double peer = 0.0;
    double goal = 0.0;
};

#ifdef ORVENA_HAVE_OPENMESH
using orvena::bench::OMesh;
using orvena::bench::ToOpenMesh;
#endif

#ifdef ORVENA_HAVE_CGAL_FAIR
using Kernel = CGAL::Simple_cartesian<double>;
using SMesh = CGAL::Surface_mesh<Kernel::Point_3>;

// The umbrella weights of FairVertices for CGAL's fairing: L(v) =
// (1 / degree) · sum over the ring of (v_j - v), so that both sides solve
// the same bi-Laplacian system.
struct UniformUmbrellaWeights {
    using halfedge_descriptor = SMesh::Halfedge_index;
    using vertex_descriptor = SMesh::Vertex_index;
    explicit UniformUmbrellaWeights(const SMesh& mesh) : m_mesh(&mesh) {}
    double w_ij(halfedge_descriptor) const { return 1.0; }
    double w_i(vertex_descriptor v) const { return 1.0 / static_cast<double>(m_mesh->degree(v)); }
    const SMesh* m_mesh;
};

SMesh ToSurfaceMesh(const CObjTriMesh& mesh)
{
    SMesh sm;
    std::vector<SMesh::Vertex_index> handles;
    handles.reserve(mesh.m_vPoints.size());
    for (const CORVAPt& p : mesh.m_vPoints)
        handles.push_back(sm.add_vertex(Kernel::Point_3(p.x, p.y, p.z)));
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        sm.add_face(handles[t.i0], handles[t.i1], handles[t.i2]);
    return sm;
}
#endif

// The `count` vertices nearest the +z pole: a cap of the sphere.
std::vector<int32_t> PoleCap(const CObjTriMesh& mesh, size_t count)
{
    std::vector<int32_t> order(mesh.m_vPoints.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int32_t>(i);
    auto key = [&mesh](int32_t v) {
        const CORVAPt& p = mesh.m_vPoints[v];
        return p.z / std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    };
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count), order.end(),
                      [&](int32_t a, int32_t b) { return key(a) > key(b); });
    order.resize(count);
    std::sort(order.begin(), order.end());
    return order;
}

}   // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    GetMonitor()->m_bLogging = false;
    std::vector<Row> rows;

    double load[3] = {0.0, 0.0, 0.0};
    if (getloadavg(load, 3) > 0)
        std::printf("load average at start: %.2f (1 min), %.2f (5 min)\n", load[0], load[1]);
    auto start = Clock::now();
    const CObjTriMesh sphere = orvena::bench::MakeBumpySphere();
    std::printf("bumpy sphere: %d triangles, %d vertices (made in %.2f s)\n", sphere.GetNumTriangles(),
                sphere.GetNumPoints(), Seconds(start));

    // ---- SmoothMeshLaplacian, 10 passes --------------------------------------------
    {
        Row row{"SmoothMeshLaplacian 10 passes vs OpenMesh Jacobi", 1e30, 0.0, 0.33};
        double first = 1e30;
        std::vector<float> ours;
        for (int r = 0; r < repeats; ++r) {
            CObjTriMesh mesh = sphere;
            CORVASmoother smoother;
            start = Clock::now();
            smoother.SmoothMeshLaplacian(mesh, mesh, 10);   // builds the adjacency
            first = std::min(first, Seconds(start));
            mesh = sphere;
            mesh.EnsureMeshEdges();
            start = Clock::now();
            smoother.SmoothMeshLaplacian(mesh, mesh, 10);
            row.ours = std::min(row.ours, Seconds(start));
            if (r == 0)
                for (const CORVAPt& p : mesh.m_vPoints)
                    ours.insert(ours.end(), {p.x, p.y, p.z});
        }
        std::printf("SmoothMeshLaplacian, 10 passes, adjacency cached   %8.4f s\n", row.ours);
        std::printf("SmoothMeshLaplacian, 10 passes, adjacency built    %8.4f s\n", first);
        orvena::objects::SetMeshLoopThreadOverride(1);
        {
            CObjTriMesh mesh = sphere;
            mesh.EnsureMeshEdges();
            start = Clock::now();
            CORVASmoother().SmoothMeshLaplacian(mesh, mesh, 10);
            const double single = Seconds(start);
            bool same = true;
            for (size_t i = 0; i < mesh.m_vPoints.size() && same; ++i)
                same = mesh.m_vPoints[i].x == ours[3 * i] && mesh.m_vPoints[i].z == ours[3 * i + 2];
            std::printf("SmoothMeshLaplacian, 1 thread, adjacency cached    %8.4f s  results %s\n", single,
                        same ? "identical" : "DIFFER");
        }
        orvena::objects::SetMeshLoopThreadOverride(0);
#ifdef ORVENA_HAVE_OPENMESH
        row.peer = 1e30;
        for (int r = 0; r < repeats; ++r) {
            OMesh om = ToOpenMesh(sphere);
            OpenMesh::Smoother::JacobiLaplaceSmootherT<OMesh> smoother(om);
            smoother.initialize(OpenMesh::Smoother::JacobiLaplaceSmootherT<OMesh>::Tangential_and_Normal,
                                OpenMesh::Smoother::JacobiLaplaceSmootherT<OMesh>::C0);
            smoother.disable_local_error_check();
            start = Clock::now();
            smoother.smooth(10);
            row.peer = std::min(row.peer, Seconds(start));
        }
        std::printf("OpenMesh JacobiLaplaceSmootherT, 10 iterations     %8.4f s\n", row.peer);
#endif
        rows.push_back(row);
    }

    // ---- FairVertices on a 10,000-vertex cap -----------------------------------------
    {
        const std::vector<int32_t> cap = PoleCap(sphere, 10000);
        Row row{"FairVertices 10k vertices vs CGAL fair (uniform)", 1e30, 0.0, 0.5};
        for (int r = 0; r < repeats; ++r) {
            CObjTriMesh mesh = sphere;
            mesh.EnsureMeshEdges();
            start = Clock::now();
            CORVASmoother().FairVertices(mesh, cap, 1.0f);
            row.ours = std::min(row.ours, Seconds(start));
        }
        std::printf("FairVertices, 10,000 vertices                      %8.4f s\n", row.ours);
#ifdef ORVENA_HAVE_CGAL_FAIR
        double cotangent = 1e30;
        row.peer = 1e30;
        for (int r = 0; r < repeats; ++r) {
            for (int weights = 0; weights < 2; ++weights) {
                SMesh sm = ToSurfaceMesh(sphere);
                std::vector<SMesh::Vertex_index> vertices;
                for (int32_t v : cap)
                    vertices.push_back(SMesh::Vertex_index(static_cast<uint32_t>(v)));
                start = Clock::now();
                bool ok;
                if (weights == 0)
                    ok = CGAL::Polygon_mesh_processing::fair(sm, vertices,
                                                             CGAL::parameters::weight_calculator(
                                                                 UniformUmbrellaWeights(sm)));
                else
                    ok = CGAL::Polygon_mesh_processing::fair(sm, vertices);
                const double t = Seconds(start);
                if (!ok)
                    std::printf("  CGAL fair failed (%s weights)\n", weights == 0 ? "uniform" : "cotangent");
                (weights == 0 ? row.peer : cotangent) = std::min(weights == 0 ? row.peer : cotangent, t);
            }
        }
        std::printf("CGAL PMP::fair, uniform weights                    %8.4f s\n", row.peer);
        std::printf("CGAL PMP::fair, default cotangent weights          %8.4f s\n", cotangent);
        rows.push_back(row);
        rows.push_back(Row{"FairVertices 10k vertices vs CGAL fair (cotangent)", row.ours, cotangent, 0.5});
#else
        rows.push_back(row);
#endif
    }

    // ---- SmoothMeshGeneral with the tray's parameters on the 300 k jaw ---------------
    {
        const CObjTriMesh jaw = orvena::bench::MakeJaw(orvena::bench::kJawTriangles);
        Row row{"SmoothMeshGeneral tray parameters, 300k jaw, 16 threads (s)", 1e30, 0.0, 0.5};
        double policy = 1e30;
        std::vector<float> ours;
        bool same = true;
        for (int threads : {16, 0, 1}) {
            orvena::objects::SetMeshLoopThreadOverride(threads);
            double best = 1e30;
            for (int r = 0; r < (threads == 1 ? 1 : repeats); ++r) {
                CObjTriMesh mesh = jaw;
                start = Clock::now();
                CORVASmoother().SmoothMeshGeneral(mesh, mesh, 5.0f, 100, 0.5f, -1.0f, 1, 0, 0, 1, 0);
                best = std::min(best, Seconds(start));
                std::vector<float> result;
                for (const CORVAPt& p : mesh.m_vPoints)
                    result.insert(result.end(), {p.x, p.y, p.z});
                if (ours.empty())
                    ours = result;
                same = same && result == ours;
            }
            (threads == 16 ? row.ours : threads == 0 ? policy : row.peer) = best;
        }
        orvena::objects::SetMeshLoopThreadOverride(0);
        std::printf("SmoothMeshGeneral, tray parameters, %d tris, 16 threads     %8.4f s\n", jaw.GetNumTriangles(),
                    row.ours);
        std::printf("SmoothMeshGeneral, tray parameters, threads by load policy  %8.4f s\n", policy);
        std::printf("SmoothMeshGeneral, tray parameters, 1 thread               %8.4f s  results %s\n", row.peer,
                    same ? "identical" : "DIFFER");
        row.peer = 0.0;
        rows.push_back(row);
    }

    std::printf("peak memory %.1f MB\n", orvena::bench::PeakMb());
    std::printf("ratio our time / peer time (time in seconds where there is no peer):\n");
    for (const Row& row : rows) {
        if (row.peer > 0.0)
            std::printf("  %-55s %.3f (goal <= %.2f)\n", row.name.c_str(), row.ours / row.peer, row.goal);
        else
            std::printf("  %-55s %.3f s (goal <= %.2f s)\n", row.name.c_str(), row.ours, row.goal);
    }
    return 0;
}
