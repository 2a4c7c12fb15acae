// The feature points of a mesh (CORVACurvatures::FindFeaturePoints with the
// intraoral caller's 0.3 mm, 1.5 and -1.5) on the synthetic jaw of about
// 300 k triangles, whose teeth carry the cusps and fissures the feature
// points are meant for.
//
// The pre-selection (random samples at 5 % of the vertices, the 4-section
// estimate at each, the space sampling of the candidates) against VTK's
// vtkCurvatures with mean curvature on the whole mesh, the filter a caller
// would otherwise run to pick sharp places, in the same process: best of
// the runs, ours on all processors and on one. The refinement (72 sections
// and a ray per candidate) is timed too. Stage times, counts and peak
// memory; the ratio pre-selection / vtkCurvatures comes last, goal at most
// 1.0.
//
// Usage: feature_points_bench [repeats]   (default 3)

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "analysis/curves/CORVACurvatures.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"

#ifdef ORVENA_HAVE_VTK
#include <vtkCellArray.h>
#include <vtkCurvatures.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "VtkMesh.h"
#include "VtkThreads.h"
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr double kGoalVsVtk = 1.0;   // pre-selection time / vtkCurvatures' time at most

struct Run {
    double total = 0.0;
    double preselection = 0.0;
    double refinement = 0.0;
    int points = 0;
    std::string counts;
    std::vector<float> signature;
};

// Best of `repeats` calls; the stage times from the call's own stopwatches
// ("Precising" holds the triangle grid and the refinement; the rest of the
// call is the pre-selection).
Run TimeFeaturePoints(CObjTriMesh& mesh, int repeats)
{
    Run best;
    best.total = std::numeric_limits<double>::max();
    for (int r = 0; r < repeats; ++r) {
        // Every run builds its adjacency and grid, as a scan fresh from the
        // import would.
        mesh.DeleteMeshEdges();
        mesh.DeleteMeshGrid();
        CObjPtCloud cloud;
        std::vector<float> directions, planeNormals, curvatures;
        CORVACurvatures c;
        GetMonitor()->m_bLogging = true;
        const orvena::bench::LoggedCall call = orvena::bench::TimeLogged(
            [&] { return c.FindFeaturePoints(mesh, 0.3f, 1.5f, -1.5f, cloud, directions, planeNormals, curvatures); });
        GetMonitor()->m_bLogging = false;
        if (call.seconds >= best.total)
            continue;
        best.total = call.seconds;
        best.refinement = std::max(0.0, orvena::bench::LogSeconds(call.log, "Precising"));
        best.preselection = best.total - best.refinement;
        best.points = cloud.GetNumPoints();
        best.counts.clear();
        for (const std::string& line : orvena::bench::LogLines(call.log))
            if (line.rfind("Convex Points", 0) == 0 || line.rfind("Concave Points", 0) == 0 ||
                line.rfind("Precised", 0) == 0 || line.rfind("Sampling", 0) == 0)
                best.counts += "    " + line + "\n";
        best.signature.clear();
        for (const CORVAPt& p : cloud.m_vPoints)
            best.signature.insert(best.signature.end(), {p.x, p.y, p.z, p.nx, p.ny, p.nz});
        best.signature.insert(best.signature.end(), directions.begin(), directions.end());
        best.signature.insert(best.signature.end(), curvatures.begin(), curvatures.end());
    }
    return best;
}

#ifdef ORVENA_HAVE_VTK
using orvena::bench::TimeVtkMeanCurvature;
using orvena::bench::ToPolyData;
#endif

}   // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    GetMonitor()->m_bLogging = false;
    const int processors = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) < 0)
        load[0] = load[1] = load[2] = -1.0;
    std::printf("feature_points_bench: synthetic jaw, best of %d runs; %d processors, load %.2f %.2f %.2f\n", repeats,
                processors, load[0], load[1], load[2]);
#ifdef ORVENA_HAVE_VTK
    orvena::bench::StartVtkThreads(processors);
    std::printf("peer: vtkCurvatures (mean curvature on the whole mesh; a serial filter)\n");
#else
    std::printf("VTK not found: no peer\n");
#endif

    CObjTriMesh jaw = orvena::bench::MakeJaw(orvena::bench::kJawTriangles);
    std::printf("\njaw: %d triangles, %d vertices, average edge %.3f mm\n", jaw.GetNumTriangles(), jaw.GetNumPoints(),
                jaw.GetAverageEdgeLength());

    orvena::objects::SetMeshLoopThreadOverride(processors);
    const Run all = TimeFeaturePoints(jaw, repeats);
    orvena::objects::SetMeshLoopThreadOverride(1);
    const Run one = TimeFeaturePoints(jaw, repeats);
    orvena::objects::SetMeshLoopThreadOverride(0);
    std::printf("  FindFeaturePoints (%2d threads) %8.3f s: pre-selection %7.3f s, refinement %7.3f s, %d points\n",
                processors, all.total, all.preselection, all.refinement, all.points);
    std::printf("%s", all.counts.c_str());
    std::printf(
        "  FindFeaturePoints ( 1 thread)  %8.3f s: pre-selection %7.3f s, refinement %7.3f s (same points: %s)\n",
        one.total, one.preselection, one.refinement, one.signature == all.signature ? "yes" : "NO");

    double peer = 0.0;
#ifdef ORVENA_HAVE_VTK
    auto poly = ToPolyData(jaw);
    peer = TimeVtkMeanCurvature(poly, repeats);
    std::printf("  vtkCurvatures (mean)           %8.3f s\n", peer);
#endif
    std::printf("  peak memory %.0f MB\n", orvena::bench::PeakMb());

    std::printf("\nratios (our time / peer time, goal <= %.2f):\n", kGoalVsVtk);
    if (peer <= 0.0) {
        std::printf("  none: no peer\n");
        return 0;
    }
    const double single = one.preselection / peer;
    const double ratio = all.preselection / peer;
    std::printf("  %-62s %6.3f  %s\n", "pre-selection / vtkCurvatures, 300k, 1 thread", single,
                single <= kGoalVsVtk ? "met" : "missed");
    std::printf("  %-62s %6.3f  %s\n",
                ("pre-selection / vtkCurvatures, 300k, " + std::to_string(processors) + " threads").c_str(), ratio,
                ratio <= kGoalVsVtk ? "met" : "missed");
    return 0;
}
