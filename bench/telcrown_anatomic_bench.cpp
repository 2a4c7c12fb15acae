// The anatomic path of the telescopic crown construction on the test stump
// at lab-scan density with the 60 k molar: the anatomic crown joined once,
// then
// - the wall union: CORVABoole::Unite of the crown, lowered by 0.3 so that
//   the minimum wall breaks through its occlusal table, with the closed
//   minimum wall, against CGAL's PMP::corefine_and_compute_union of the same
//   two meshes (the step itself unites with the open, skirted wall, which
//   corefinement does not take; its time is printed beside);
// - the gap body's difference: the gap body (ShrinkAndClose) minus the
//   closed base body of the model, against corefine_and_compute_difference;
// both alternated A B A B A B in one process (the peer's time includes
// copying its inputs, which corefinement changes), and the full anatomic
// reduction (ReduceByDirections) with its logged stages. Median ratios and
// the load average last.

#include <omp.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjTriMesh.h"
#include "restorations/telescopic/CCastTelCrown.h"
#include "support/MeshShapes.h"
#include "support/TelescopicAnatomic.h"
#include "support/ToolTestSupport.h"
#include "volume/booleans/CORVABoole.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Surface_mesh.h>

#include "CgalSupport.h"
#endif

namespace tel = orvena::test::telescopic;
using orvena::bench::Clock;
using orvena::bench::Seconds;

namespace {

constexpr int kRounds = 3;

#ifdef ORVENA_HAVE_CGAL
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;
#endif

// Ours and the peer on the same pair, A B A B A B; the median ratio.
double Compare(const char* what, CObjTriMesh& a, CObjTriMesh& b, int mode)
{
    std::vector<double> ours;
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
        CObjTriMesh first(a), second(b), result;
        const auto t0 = Clock::now();
        CORVABoole boole;
        const int code = mode == 0 ? boole.Unite(first, second, result) : boole.Subtract(first, second, result);
        const double mine = Seconds(t0);
        ours.push_back(mine);
        std::printf("  %s round %d: ours %.3f s (code %d, %d triangles)", what, round, mine, code,
                    result.GetNumTriangles());
#ifdef ORVENA_HAVE_CGAL
        const Mesh pa = orvena::bench::ToSurfaceMesh<Mesh>(a);
        const Mesh pb = orvena::bench::ToSurfaceMesh<Mesh>(b);
        const auto t1 = Clock::now();
        Mesh ca = pa, cb = pb, out;
        const bool ok = mode == 0 ? PMP::corefine_and_compute_union(ca, cb, out)
                                  : PMP::corefine_and_compute_difference(ca, cb, out);
        const double peer = Seconds(t1);
        ratios.push_back(mine / peer);
        std::printf(", CGAL %.3f s (%s, %zu faces)", peer, ok ? "ok" : "failed",
                    static_cast<size_t>(out.number_of_faces()));
#endif
        std::printf("\n");
    }
    std::printf("  %s: ours median %.3f s\n", what, orvena::bench::Median(ours));
    return ratios.empty() ? -1.0 : orvena::bench::Median(ratios);
}

// The reduction's own stages and those of the field filters it runs (the
// normal distances are the offsets stage less blurring and smoothing); the
// services' inner stopwatches are left out.
void PrintReductionStages(const std::string& log)
{
    static const char* const stages[] = {"Reduction refinement", "Blurring distances", "Smoothing distances",
                                         "Reduction offsets", "Reduction offset and stitch"};
    for (const std::string& line : orvena::bench::LogLines(log))
        for (const char* stage : stages)
            if (line.rfind(stage, 0) == 0 && line.size() > std::string(stage).size() &&
                line[std::string(stage).size()] == ':')
                std::printf("    %s\n", line.c_str());
}

}   // namespace

int main()
{
    std::printf("threads %d\n", omp_get_max_threads());
    tel::AnatomicSettings settings;
    settings.stumpSpacing = orvena::test::TelescopicStump::RealisticSpacing;
    settings.molarDensity = tel::Density::Realistic;
    const auto t0 = Clock::now();
    tel::AnatomicPath path = tel::RunAnatomicPath(settings);
    std::printf("anatomic path %.3f s: %s, crown %d triangles, molar %d vertices, minimum wall %d triangles\n",
                Seconds(t0), path.result == 0 ? "joined" : path.failedStep, path.crown.GetNumTriangles(),
                path.library.GetNumPoints(), path.minWall.GetNumTriangles());
    if (path.result != 0)
        return 1;
    CCastTelCrown& c = *path.construction;

    // The crown lowered into the wall, for the union.
    CObjTriMesh lowered = orvena::test::Transformed(path.crown, 1.0f, 0.0f, 0.0f, -0.3f);
    {
        CObjTriMesh crown(lowered);
        const auto t1 = Clock::now();
        const int code = c.EnsureWallThickness(crown, c.m_MinWallMesh);
        std::printf("EnsureWallThickness on the lowered crown %.3f s (code %d, %d triangles)\n", Seconds(t1), code,
                    crown.GetNumTriangles());
    }
    const double unionRatio = Compare("wall union", lowered, path.minWall, 0);

    CObjTriMesh wall(path.minWall);
    CObjTriMesh gap;
    c.ShrinkAndClose(wall, path.innerCrown, gap);
    const double differenceRatio = Compare("gap body minus base body", gap, path.areas.baseBody, 1);

    // The full reduction of the crown's library part, with its stages.
    orvena::test::ToolDocument td;
    tel::AddReductionSurfaces(td.doc, path);
    const CObjTriMesh region = tel::CrownRegion(path.crown);
    std::vector<double> reductions;
    for (int round = 0; round < kRounds; ++round) {
        CCastTelCrown construction;
        CObjTriMesh work(region), reduced;
        GetMonitor()->FlushLog();
        const auto from = orvena::bench::MonitorLogSize();
        const auto t1 = Clock::now();
        const int code = construction.ReduceByDirections(work, reduced, 0.3f, 0.2f, 0.2f, 0.2f, 0.2f);
        const double s = Seconds(t1);
        reductions.push_back(s);
        std::printf("full reduction round %d: %.3f s (code %d, region %d triangles, result %d)\n", round, s, code,
                    region.GetNumTriangles(), reduced.GetNumTriangles());
        GetMonitor()->FlushLog();
        PrintReductionStages(orvena::bench::MonitorLogSince(from));
    }

    std::printf("full reduction median %.3f s (goal <= 1 s)\n", orvena::bench::Median(reductions));
    std::printf("wall union ours / CGAL median ratio %.2f (goal <= 0.5)\n", unionRatio);
    std::printf("gap body difference ours / CGAL median ratio %.2f (goal <= 0.5)\n", differenceRatio);
    orvena::bench::PrintLoad("at the end");
    return 0;
}
