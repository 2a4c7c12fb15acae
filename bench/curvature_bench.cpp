// The curvature estimators on the synthetic jaw (about 300 k and 1.3 M
// triangles).
//
// The normal-variation value per vertex (one-ring, limit 1, as the path
// finder asks for it) against VTK's vtkCurvatures with mean curvature in the
// same process, each from a mesh without adjacency (VTK builds its links
// inside the filter, ours builds the adjacency inside the call): best of
// three runs, ours on all processors and on one. Then the normal-section
// estimate of every vertex (4 sections of 0.8 mm, all processors) in
// vertices per second.
// Peak resident memory after each size. The ratios our time / VTK's time
// come last, with the goal of at most 0.5.
//
// Usage: curvature_bench [repeats]   (default 3)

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
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"

#ifdef ORVENA_HAVE_VTK
#include <vtkCellArray.h>
#include <vtkCurvatures.h>
#include <vtkDataArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "VtkMesh.h"
#include "VtkThreads.h"
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr double kGoalVsVtk = 0.5;   // our time / vtkCurvatures' time at most

struct Ratio {
    std::string what;
    double ours = 0.0;
    double peer = 0.0;
};

// Best wall time of `repeats` runs of the estimate, each on a mesh without
// adjacency (cold) or with it built before (warm, as the path finder and the
// smoother call it).
double TimeVertexCurvatures(CObjTriMesh& mesh, int repeats, std::vector<float>& values, bool cold = true)
{
    double best = std::numeric_limits<double>::max();
    for (int r = 0; r < repeats; ++r) {
        if (cold)
            mesh.DeleteMeshEdges();
        else
            mesh.EnsureMeshEdges();
        const auto start = Clock::now();
        CORVACurvatures().ComputeVertexCurvatures(mesh, values, 1.0f, -1.0f);
        best = std::min(best, Seconds(start));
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
    std::printf("curvature_bench: synthetic jaw, best of %d runs; %d processors, load %.2f %.2f %.2f\n", repeats,
                processors, load[0], load[1], load[2]);
#ifdef ORVENA_HAVE_VTK
    orvena::bench::StartVtkThreads(processors);
    std::printf("peer: vtkCurvatures (mean curvature; a serial filter)\n");
#else
    std::printf("VTK not found: no peer\n");
#endif

    // The one-thread and warm ratios print before the all-thread cold ones
    // (the adjacency built inside, as VTK builds its links), the large jaw's
    // last.
    std::vector<Ratio> singleRatios, ratios;
    for (int triangles : {orvena::bench::kJawTriangles, orvena::bench::kLargeJawTriangles}) {
        CObjTriMesh jaw = orvena::bench::MakeJaw(triangles);
        const double vertices = static_cast<double>(jaw.GetNumPoints());
        std::printf("\njaw: %d triangles, %d vertices\n", jaw.GetNumTriangles(), jaw.GetNumPoints());

        // All processors, whatever the program's rule would take from the
        // current load of the machine.
        std::vector<float> ours;
        orvena::objects::SetMeshLoopThreadOverride(processors);
        const double oursAll = TimeVertexCurvatures(jaw, repeats, ours);
        std::printf("  ComputeVertexCurvatures (%2d threads) %8.3f s  %8.2f Mvertices/s\n", processors, oursAll,
                    vertices / oursAll / 1e6);
        std::vector<float> warm;
        const double oursWarm = TimeVertexCurvatures(jaw, repeats, warm, false);
        double adjacency = std::numeric_limits<double>::max();
        for (int r = 0; r < repeats; ++r) {
            jaw.DeleteMeshEdges();
            const auto start = Clock::now();
            jaw.EnsureMeshEdges();
            adjacency = std::min(adjacency, Seconds(start));
        }
        std::printf(
            "  ComputeVertexCurvatures (%2d threads) %8.3f s  %8.2f Mvertices/s  with the adjacency built "
            "before (building it: %.3f s)\n",
            processors, oursWarm, vertices / oursWarm / 1e6, adjacency);
        orvena::objects::SetMeshLoopThreadOverride(1);
        std::vector<float> single;
        const double oursOne = TimeVertexCurvatures(jaw, repeats, single);
        orvena::objects::SetMeshLoopThreadOverride(0);
        std::printf("  ComputeVertexCurvatures ( 1 thread)  %8.3f s  %8.2f Mvertices/s  (same values: %s)\n", oursOne,
                    vertices / oursOne / 1e6, single == ours && warm == ours ? "yes" : "NO");

#ifdef ORVENA_HAVE_VTK
        auto poly = ToPolyData(jaw);
        std::vector<double> vtkMean;
        const double peer = TimeVtkMeanCurvature(poly, repeats, &vtkMean);
        std::printf("  vtkCurvatures (mean)                 %8.3f s  %8.2f Mvertices/s\n", peer, vertices / peer / 1e6);
        // How often the two signed values agree where both have a sign.
        size_t both = 0, agree = 0;
        for (size_t i = 0; i < ours.size() && i < vtkMean.size(); ++i) {
            if (ours[i] == 0.0f || vtkMean[i] == 0.0)
                continue;
            ++both;
            agree += (ours[i] > 0.0f) == (vtkMean[i] > 0.0) ? 1 : 0;
        }
        std::printf("  sign agreement with VTK's mean curvature: %.1f %% of %zu vertices\n",
                    both ? 100.0 * static_cast<double>(agree) / static_cast<double>(both) : 0.0, both);
        const std::string size = std::to_string(triangles / 1000) + "k";
        singleRatios.push_back({"ComputeVertexCurvatures / vtkCurvatures, " + size + ", 1 thread", oursOne, peer});
        singleRatios.push_back(
            {"ComputeVertexCurvatures / vtkCurvatures, " + size + ", all threads, adjacency built", oursWarm, peer});
        ratios.push_back({"ComputeVertexCurvatures / vtkCurvatures, " + size + ", all threads", oursAll, peer});
#endif

        std::vector<CSectionCurvature> records;
        CORVACurvatures sections;
        orvena::objects::SetMeshLoopThreadOverride(processors);
        const auto start = Clock::now();
        sections.ComputeAllSectionCurvatures(jaw, 4, 0.8f, records);
        const double s = Seconds(start);
        orvena::objects::SetMeshLoopThreadOverride(0);
        int invalid = 0;
        for (const CSectionCurvature& r : records)
            invalid += r.valid ? 0 : 1;
        std::printf(
            "  ComputeAllSectionCurvatures (4 x 0.8 mm, %d threads) %7.3f s  %8.0f vertices/s  invalid %d "
            "(init %d slice %d len1 %d len2 %d calc %d)\n",
            processors, s, vertices / s, invalid, sections.InitError, sections.SliceError, sections.Len1Error,
            sections.Len2Error, sections.CalcError);
        std::printf("  peak memory %.0f MB\n", orvena::bench::PeakMb());
    }

    std::printf("\nratios (our time / peer time, goal <= %.2f):\n", kGoalVsVtk);
    if (ratios.empty())
        std::printf("  none: no peer\n");
    ratios.insert(ratios.begin(), singleRatios.begin(), singleRatios.end());
    for (const Ratio& r : ratios)
        std::printf("  %-76s %6.3f  %s\n", r.what.c_str(), r.ours / r.peer,
                    r.ours / r.peer <= kGoalVsVtk ? "met" : "missed");
    return 0;
}
