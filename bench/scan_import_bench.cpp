// The scan import of an order: a coloured binary PLY of the synthetic jaw at
// 1.3 M triangles with the defects a scanner leaves (three small holes, a
// floating fragment, a bow-tie vertex), imported with hole filling by
// CCastIO::ImportScan. Two sizes of the same mesh: scaled to an average edge
// of 0.25 mm (no reduction) and of 0.15 mm (the reduction runs). Stage times
// are the monitor's "Loading" and "Preprocessing scan" lines.
//
// Peer in the same run: CGAL 5.5 on the same file — read_polygon_mesh,
// duplicate_non_manifold_vertices, keep_largest_connected_components,
// triangulate_refine_and_fair_hole on every border cycle but the longest,
// and for the fine variant edge_collapse down to the triangle count ours
// reached. Ratios (our time / CGAL's) last.
//
//   scan_import_bench [--folder F]

#include <omp.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "document/CCastIO.h"
#include "document/CORVAExportData.h"
#include "objects/CObjTriMesh.h"
#include "support/SyntheticJaw.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Polygon_mesh_processing/IO/polygon_mesh_io.h>
#include <CGAL/Polygon_mesh_processing/border.h>
#include <CGAL/Polygon_mesh_processing/connected_components.h>
#include <CGAL/Polygon_mesh_processing/repair.h>
#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/triangulate_hole.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/Count_stop_predicate.h>
#include <CGAL/Surface_mesh_simplification/edge_collapse.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

struct Run {
    double seconds = 0.0;
    int triangles = 0;
    std::string stages;
};

Run ImportOurs(const std::string& path)
{
    GetMonitor()->FlushLog();
    const std::uintmax_t from = orvena::bench::MonitorLogSize();
    CObjTriMesh mesh;
    const auto start = Clock::now();
    const int result = CCastIO().ImportScan(path, mesh, true);
    Run run;
    run.seconds = Seconds(start);
    GetMonitor()->FlushLog();
    run.triangles = result == 0 ? mesh.GetNumTriangles() : -1;
    run.stages = orvena::bench::MonitorLogSince(from);
    return run;
}

#ifdef ORVENA_HAVE_CGAL
using Kernel = CGAL::Simple_cartesian<double>;
using SMesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

Run ImportPeer(const std::string& path, int reduceTo)
{
    Run run;
    const auto start = Clock::now();
    SMesh sm;
    if (!PMP::IO::read_polygon_mesh(path, sm)) {
        run.triangles = -1;
        return run;
    }
    const double read = Seconds(start);
    PMP::duplicate_non_manifold_vertices(sm);
    PMP::keep_largest_connected_components(sm, 1);
    sm.collect_garbage();
    std::vector<SMesh::Halfedge_index> cycles;
    PMP::extract_boundary_cycles(sm, std::back_inserter(cycles));
    size_t longest = 0, longestLength = 0;
    for (size_t i = 0; i < cycles.size(); ++i) {
        size_t length = 0;
        for (SMesh::Halfedge_index h : CGAL::halfedges_around_face(cycles[i], sm)) {
            (void)h;
            ++length;
        }
        if (length > longestLength) {
            longestLength = length;
            longest = i;
        }
    }
    int filled = 0;
    for (size_t i = 0; i < cycles.size(); ++i) {
        if (i == longest)
            continue;
        std::vector<SMesh::Face_index> faces;
        std::vector<SMesh::Vertex_index> vertices;
        filled += std::get<0>(PMP::triangulate_refine_and_fair_hole(sm, cycles[i], std::back_inserter(faces),
                                                                    std::back_inserter(vertices)))
                      ? 1
                      : 0;
    }
    const double repaired = Seconds(start);
    if (reduceTo > 0 && static_cast<int>(sm.number_of_faces()) > reduceTo) {
        namespace SMS = CGAL::Surface_mesh_simplification;
        // The predicate counts edges: an open surface has about 3/2 per triangle.
        SMS::Count_stop_predicate<SMesh> stop(static_cast<std::size_t>(reduceTo) * 3 / 2);
        SMS::edge_collapse(sm, stop);
        sm.collect_garbage();
    }
    run.seconds = Seconds(start);
    run.triangles = static_cast<int>(sm.number_of_faces());
    char text[200];
    std::snprintf(text, sizeof text, "read %.3f s, parts and holes (%d/%d filled) %.3f s, reduction %.3f s\n", read,
                  filled, static_cast<int>(cycles.size()) - 1, repaired - read, run.seconds - repaired);
    run.stages = text;
    return run;
}
#endif

// The jaw with its defects and colours, scaled to the average edge.
std::string WriteJaw(const std::filesystem::path& folder, float averageEdge)
{
    CObjTriMesh jaw = orvena::bench::MakeJaw(orvena::bench::kLargeJawTriangles);
    orvena::test::AddScanDefects(jaw, 3);
    orvena::test::PaintJaw(jaw);
    jaw.ComputeAverageEdgeLength();
    const float scale = averageEdge / jaw.GetAverageEdgeLength();
    for (CORVAPt& p : jaw.m_vPoints) {
        p.x *= scale;
        p.y *= scale;
        p.z *= scale;
    }
    jaw.ComputeBoundingBox();
    char name[64];
    std::snprintf(name, sizeof name, "jaw_%.2f.ply", averageEdge);
    const std::string path = (folder / name).string();
    if (CORVAExportData().WritePLYMesh(path, jaw, true) != 0)
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::printf("%s: %d triangles, average edge %.3f mm\n", name, jaw.GetNumTriangles(), averageEdge);
    return path;
}

}   // namespace

int main(int argc, char** argv)
{
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "orvena-scan-import-bench";
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--folder") == 0)
            folder = argv[++i];
    std::filesystem::create_directories(folder);
    CORVAApp app;
    CORVAApp::SetCurrent(&app);
    app.m_Settings.m_fDefImpRedTol = 0.01f;
    std::printf("threads: %d\n", omp_get_max_threads());

    struct Variant {
        float edge;
        double goal;
    };
    std::vector<double> ratios;
    for (const Variant& v : {Variant{0.25f, 2.0}, Variant{0.15f, 3.0}}) {
        const std::string path = WriteJaw(folder, v.edge);
        const Run ours = ImportOurs(path);
        std::printf("ImportScan %.3f s (goal %.1f s: %s), %d triangles, peak %.0f MB\n%s", ours.seconds, v.goal,
                    ours.seconds <= v.goal ? "met" : "missed", ours.triangles, orvena::bench::PeakMb(),
                    ours.stages.c_str());
#ifdef ORVENA_HAVE_CGAL
        const Run peer = ImportPeer(path, v.edge < 0.2f ? ours.triangles : 0);
        std::printf("CGAL %.3f s, %d triangles, peak %.0f MB\n  %s", peer.seconds, peer.triangles,
                    orvena::bench::PeakMb(), peer.stages.c_str());
        ratios.push_back(ours.seconds / peer.seconds);
#endif
        std::filesystem::remove(path);
    }
#ifdef ORVENA_HAVE_CGAL
    std::printf("ratio ImportScan / CGAL time: edge 0.25: %.3f, edge 0.15: %.3f\n", ratios[0], ratios[1]);
#else
    std::printf("CGAL not available: no ratio\n");
#endif
    CORVAApp::SetCurrent(nullptr);
    return 0;
}
