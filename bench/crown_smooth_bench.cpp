// The one-ring smoothing of crown shape meshes (CTovak_SmoothShape::
// SmoothOneRing, 5 iterations, limit 0.3 mm, with an offset coping 0.4 mm
// inside as reference) against CGAL's PMP::angle_and_area_smoothing, 5
// iterations, on the same noisy crown meshes of about 100 k and 240 k
// triangles. CGAL's area term needs Ceres, which its build here lacks, so
// the peer runs its angle term with its default safety checks and
// reprojection; both sides start from a mesh with its topology built.
//
// The two sides alternate A B A B A B in one process; the median of the
// per-round ratios ours / peer is printed per case, the load average last.
//
// Usage: crown_smooth_bench [rounds (default 3)]

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "CgalSupport.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/crownbridge/CTovak_SmoothShape.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "support/CrownShapes.h"
#include "support/MeshShapes.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Polygon_mesh_processing/angle_and_area_smoothing.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int Iterations = 5;
constexpr float Limit = 0.3f;
constexpr float CopingInset = 0.4f;
constexpr float Noise = 0.03f;

#ifdef ORVENA_HAVE_CGAL
using Kernel = CGAL::Simple_cartesian<double>;
using SMesh = CGAL::Surface_mesh<Kernel::Point_3>;
#endif

CObjTriMesh MakeCrownMesh(int meridians, int rings)
{
    CObjPtCloud shape;
    orvena::test::MakeStumpShape(shape, meridians, rings);
    CObjTriMesh mesh;
    CObjPtCloud border;
    CTovak_Tools tools;
    if (tools.MeshShape(shape, mesh, border) != 0) {
        std::fprintf(stderr, "meshing the crown failed\n");
        std::exit(1);
    }
    mesh.UpdateNormals(false);
    return mesh;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

}   // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    GetMonitor()->m_bLogging = false;
    struct Case {
        int meridians, rings;
    };
    std::vector<std::string> summary;
    for (const Case& c : {Case{300, 170}, Case{600, 200}}) {
        CObjTriMesh crown = MakeCrownMesh(c.meridians, c.rings);
        CObjTriMesh coping = orvena::test::MakeOffsetCopy(crown, -CopingInset);
        orvena::test::AddNormalNoise(crown, Noise);
        crown.UpdateNormals(false);
        std::printf("crown M = %d, P = %d: %d triangles, %d vertices\n", c.meridians, c.rings, crown.GetNumTriangles(),
                    crown.GetNumPoints());
        std::vector<double> ours, peer, ratios;
        uint64_t fingerprint = 0;
        for (int r = 0; r < rounds; ++r) {
            {
                CObjTriMesh mesh = crown;
                CObjTriMesh reference = coping;
                mesh.RebuildMeshEdges();
                CObjTriMesh out;
                CTovak_SmoothShape smoother;
                const auto start = Clock::now();
                smoother.SmoothOneRing(mesh, &reference, Limit, Iterations, out);
                ours.push_back(Seconds(start));
                // Every round gives the same mesh; the figure compares thread
                // counts and changes.
                const uint64_t print =
                    orvena::bench::MeshFingerprint::Of(out, orvena::bench::MeshFingerprint::AllPointValues |
                                                                orvena::bench::MeshFingerprint::TriangleNormal);
                if (r > 0 && print != fingerprint)
                    std::printf("  result fingerprint differs in round %d\n", r);
                fingerprint = print;
            }
#ifdef ORVENA_HAVE_CGAL
            {
                SMesh sm = orvena::bench::ToSurfaceMesh<SMesh>(crown);
                const auto start = Clock::now();
                CGAL::Polygon_mesh_processing::angle_and_area_smoothing(sm, CGAL::parameters::number_of_iterations(
                                                                                Iterations)
                                                                                .use_area_smoothing(false));
                peer.push_back(Seconds(start));
            }
            ratios.push_back(ours.back() / peer.back());
#endif
        }
        std::printf("  SmoothOneRing (5 iterations, reference)   median %8.4f s, result fingerprint %016llx\n",
                    Median(ours), static_cast<unsigned long long>(fingerprint));
        char line[200];
        if (!peer.empty()) {
            std::printf("  CGAL angle_and_area_smoothing (5, angle)  median %8.4f s\n", Median(peer));
            std::snprintf(line, sizeof(line), "ratio SmoothOneRing / CGAL, %d triangles: %.3f (goal <= 0.5)",
                          crown.GetNumTriangles(), Median(ratios));
        } else {
            std::snprintf(line, sizeof(line), "ratio SmoothOneRing / CGAL, %d triangles: no peer (CGAL missing)",
                          crown.GetNumTriangles());
        }
        summary.push_back(line);
    }
    for (const std::string& s : summary)
        std::printf("%s\n", s.c_str());
    orvena::bench::PrintLoad("at the end");
    return 0;
}
