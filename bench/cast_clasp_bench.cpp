// The clasp tool on the closed synthetic jaw of about 300 k triangles with a
// 60 mm contour along its outer wall, driven headless on the tests' tool
// document:
//   1. live rebuilds at smoothing level 7: a drag step (a stretch of the
//      contour moved 0.05 mm outwards, then the rebuild that keeps the
//      profile values), a wheel notch at the middle, and a smoothing notch
//      (Page Up / Page Down between 6 and 7); median, p95 and maximum per
//      event against the goal of 16 ms at p95 (no package sweeps a varying
//      profile, so there is no peer);
//   2. OK's difference, the healed clasp minus the jaw (CORVABoole::Subtract)
//      against CGAL's PMP::corefine_and_compute_difference of the same
//      meshes, A B A B A B in one process (the peer's time includes copying
//      its inputs, which its call consumes), with the self-intersecting
//      triangle pairs of our result as float STL (CGAL's exact predicates).
// The median ratio and the load average come last.

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "mesh/repair/CCastMeshHealing.h"
#include "objects/CObjTriMesh.h"
#include "restorations/cast/CCastClaspDlg.h"
#include "restorations/cast/CCastClaspFixtures.h"
#include "restorations/cast/CCastClaspSmoothing.h"
#include "support/JawWallContour.h"
#include "support/SyntheticJaw.h"
#include "volume/booleans/CORVABoole.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>

#include "CgalSupport.h"
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;
using Tool = CCastClaspDlg;

constexpr int kJawTriangles = 300000;
constexpr float kContourLength = 60.0f;
constexpr int kEvents = 60;

double Milliseconds(Clock::time_point since) { return 1000.0 * Seconds(since); }

void PrintEvents(const char* what, std::vector<double> ms)
{
    const orvena::bench::EventStats s = orvena::bench::SummariseEvents(std::move(ms));
    std::printf("%-32s median %6.2f ms, p95 %6.2f ms, max %6.2f ms (goal p95 <= 16 ms)%s\n", what, s.median, s.p95,
                s.max, s.p95 <= 16.0 ? "" : "  OVER");
}

}   // namespace

int main()
{
    orvena::bench::PrintLoad("at start");
    const ScopedLoggingOff quiet(GetMonitor());
    const CObjTriMesh jaw = orvena::test::MakeClosedSyntheticJaw(kJawTriangles);
    std::printf("jaw: %d triangles\n", jaw.GetNumTriangles());

    orvena::test::ClaspToolDocument d(jaw);
    Tool* tool = d.Open(Tool::KindClasp);
    const CObjPtCloud contour = orvena::test::JawWallContour(*d.model, kContourLength);
    if (!tool || !d.DefineContour(contour)) {
        std::printf("the contour was not accepted\n");
        return 1;
    }
    while (tool->smoothingLevel < CastContourSmoothingMaxLevel)
        tool->IncreaseSmoothing();
    std::printf("contour: %d points, swept solid: %d points, element: %d triangles\n", tool->contour.GetNumPoints(),
                tool->sweptSolid.m_SweptCurve.GetNumPoints(), tool->GetElement()->GetNumTriangles());

    // 1. Live rebuilds.
    std::vector<double> drag, wheel, smoothing;
    const size_t n = tool->contour.m_vPoints.size();
    for (int e = 0; e < kEvents; ++e) {
        // A drag reshapes a few millimetres around a control point.
        const float step = (e % 2 == 0 ? 0.05f : -0.05f);
        const size_t centre = n / 4 + static_cast<size_t>(e) * (n / 2) / kEvents;
        for (size_t i = centre - std::min<size_t>(centre, 12); i < std::min(n, centre + 12); ++i) {
            CORVAPt& p = tool->contour.m_vPoints[i];
            p.x += step * p.nx;
            p.y += step * p.ny;
            p.z += step * p.nz;
        }
        auto t0 = Clock::now();
        tool->OnCurveChanged(nullptr, Tool::ModeKeep);
        drag.push_back(Milliseconds(t0));
        tool->selectedPoint = static_cast<int>(centre);
        t0 = Clock::now();
        tool->OnMouseWheel(0, e % 2 == 0 ? 120 : -120, 0, 0);
        wheel.push_back(Milliseconds(t0));
        t0 = Clock::now();
        if (e % 2 == 0)
            tool->DecreaseSmoothing();
        else
            tool->IncreaseSmoothing();
        smoothing.push_back(Milliseconds(t0));
    }
    PrintEvents("drag step (rebuild, level 7):", drag);
    PrintEvents("wheel notch:", wheel);
    PrintEvents("smoothing notch (6 <-> 7):", smoothing);

    // 2. OK's difference.
    CObjTriMesh healed = *tool->GetElement();
    CCastMeshHealing().HealMesh(healed, 0, 1, 0);
    {
        CObjTriMesh result;
        const auto t0 = Clock::now();
        const int rc = tool->FinishWithoutOffset(result);
        std::printf("FinishWithoutOffset (heal + Subtract): %d, %.3f s, %d triangles\n", rc, Seconds(t0),
                    result.GetNumTriangles());
    }
    CObjTriMesh model = jaw;
    int ourTriangles = 0;
    CObjTriMesh ourResult;
    auto ours = [&]() {
        CObjTriMesh result;
        const auto t0 = Clock::now();
        CORVABoole().Subtract(healed, model, result);
        const double seconds = Seconds(t0);
        ourTriangles = result.GetNumTriangles();
        ourResult = result;
        return seconds;
    };
    std::vector<double> ratios;
#ifdef ORVENA_HAVE_CGAL
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;
    namespace PMP = CGAL::Polygon_mesh_processing;
    const Mesh cgalClasp = orvena::bench::ToSurfaceMesh<Mesh>(healed);
    const Mesh cgalJaw = orvena::bench::ToSurfaceMesh<Mesh>(model);
    size_t peerFaces = 0;
    bool peerOk = true;
    auto peer = [&]() {
        const auto t0 = Clock::now();
        Mesh a = cgalClasp, b = cgalJaw, out;
        peerOk = PMP::corefine_and_compute_difference(a, b, out);
        const double seconds = Seconds(t0);
        peerFaces = out.number_of_faces();
        return seconds;
    };
    for (int round = 0; round < 3; ++round) {
        const double a = ours();
        const double b = peer();
        std::printf("round %d: Subtract %.3f s (%d triangles), corefine_and_compute_difference %.3f s (%s, %zu)\n",
                    round, a, ourTriangles, b, peerOk ? "ok" : "failed", peerFaces);
        ratios.push_back(a / b);
    }
    {
        const Mesh ourMesh = orvena::bench::ToSurfaceMesh<Mesh>(ourResult);
        std::vector<std::pair<Mesh::Face_index, Mesh::Face_index>> pairs;
        PMP::self_intersections(ourMesh, std::back_inserter(pairs));
        std::printf("our difference: %zu self-intersecting triangle pairs (goal 0)\n", pairs.size());
    }
#else
    for (int round = 0; round < 3; ++round)
        std::printf("round %d: Subtract %.3f s (%d triangles); CGAL not built in\n", round, ours(), ourTriangles);
#endif
    tool->OnCancel();
    if (!ratios.empty())
        std::printf("median ratio Subtract / corefine_and_compute_difference: %.2f (goal <= 0.5)\n",
                    orvena::bench::Median(ratios));
    orvena::bench::PrintLoad("at end");
    return 0;
}
