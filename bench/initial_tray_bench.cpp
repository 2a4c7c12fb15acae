// The two offsets of the design step's initial tray (CORVAKerbixCore::
// BuildInitialTray) on the synthetic jaw of about 300 k triangles clipped with
// its contour: the spacer surface S, the clipped model offset by 0.5, and the
// outer surface, S offset by 2.0, both by CORVAOffsetParallel::OffsetMesh at
// half the clipped model's average edge, as the tray builds them. Peer: CGAL's
// alpha_wrap_3 of the clipped model with alpha 0.6 and offset 2.0, the closed
// shell at the tray's outer offset. Prints each run's wall time and triangle
// count, the whole BuildInitialTray on the jaw for scale, the peak memory, and
// last the ratio of the peer's time to ours (goal: at least 1).
//
// Arguments: rounds (1), triangles (300000). The program always exits 0.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAClipMesh.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "support/SyntheticJaw.h"
#include "tray/core/CORVAKerbixCore.h"
#include "volume/booleans/CORVAOffsetParallel.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/alpha_wrap_3.h>

#include <array>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr float kSpacer = 0.5f;
constexpr float kThickness = 2.0f;
constexpr double kAlpha = 0.6;

struct Run {
    double seconds = 1e30;
    long long triangles = 0;
    int result = -2;
};

// The clipped model: the jaw inside its contour, as BuildInitialTray clips it.
bool ClipJaw(int triangles, CObjTriMesh& base)
{
    CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(triangles);
    CObjPtCloud contour = orvena::test::MakeJawContour(600);
    CObjPtCloud curve;
    CORVAPtCloudFunc cloudFunc;
    cloudFunc.ResampleClosedPolylineBySpacing(contour, curve, 0.1f, -1);
    CORVAClipMesh clipper;
    CObjTriMesh outside;
    CObjPtCloud cut;
    return clipper.ClipMeshWithCurve(jaw, curve, true, base, outside, cut, -1, -1, 5.0f * jaw.GetAverageEdgeLength()) ==
           0;
}

Run RunOurs(const CObjTriMesh& base, float resolution, int rounds, Run& spacerRun)
{
    Run best;
    for (int round = 0; round < rounds; ++round) {
        CObjTriMesh source = base;
        CObjTriMesh spacer, outer;
        const auto start = Clock::now();
        CORVAOffsetParallel offsetter;
        offsetter.SetQuiet(true);
        const std::vector<float> spacers(source.m_vPoints.size(), kSpacer);
        int result = offsetter.OffsetMesh(source, spacer, resolution, spacers, -1.0f, 1.0f, 1, 1);
        const double spacerSeconds = Seconds(start);
        spacer.ComputeBoundingBox();
        spacer.UpdateNormals();
        const std::vector<float> thickness(spacer.m_vPoints.size(), kThickness);
        if (result >= 0)
            result = offsetter.OffsetMesh(spacer, outer, resolution, thickness, -1.0f, 1.0f, 1, 1);
        const double seconds = Seconds(start);
        if (seconds < best.seconds) {
            best = {seconds, static_cast<long long>(outer.GetNumTriangles()), result};
            spacerRun = {spacerSeconds, static_cast<long long>(spacer.GetNumTriangles()), result};
        }
    }
    return best;
}

// The whole first pass of the design step on the jaw itself (spacer 0.5,
// thickness 2, edge 1.5), along the jaw's tilted axis.
Run RunWholeTray(int triangles)
{
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    CORVAApp* app = CORVAApp::GetCurrent();
    const float savedWidth = app->m_Settings.m_fTrayTransDist;
    app->m_Settings.m_fTrayTransDist = 2.5f;
    const double tilt = 12.0 * 3.14159265358979 / 180.0;
    const float axis[3] = {0.0f, static_cast<float>(-std::sin(tilt)), static_cast<float>(std::cos(tilt))};
    auto* direction = new CObjPtCloud();
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    direction->AddPoint(CORVAPt::At(origin, 0, axis));
    direction->AddPoint(CORVAPt::At(origin, 0, axis));
    direction->SetName("OptDir");
    doc.AddObject(nullptr, direction, 0);

    CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(triangles);
    CObjPtCloud contour = orvena::test::MakeJawContour(600);
    for (CORVAPt& p : contour.m_vPoints) {
        p.nx = 1.5f;
        p.ny = p.nz = 0.0f;
    }
    CORVAKerbixCore core;
    CObjTriMesh tray, noGo;
    CObjPtCloud inner, outer;
    const auto start = Clock::now();
    Run run;
    run.result = core.BuildInitialTray(jaw, contour, {}, kSpacer, kThickness, 0.0f, tray, noGo, inner, outer);
    run.seconds = Seconds(start);
    run.triangles = tray.GetNumTriangles();
    app->m_Settings.m_fTrayTransDist = savedWidth;
    return run;
}

#ifdef ORVENA_HAVE_CGAL
Run RunAlphaWrap(const CObjTriMesh& base)
{
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    std::vector<Kernel::Point_3> points;
    std::vector<std::array<size_t, 3>> faces;
    points.reserve(base.m_vPoints.size());
    for (const CORVAPt& p : base.m_vPoints)
        points.emplace_back(p.x, p.y, p.z);
    for (const CORVAMeshTri& t : base.m_vTriangles)
        faces.push_back({static_cast<size_t>(t.i0), static_cast<size_t>(t.i1), static_cast<size_t>(t.i2)});
    CGAL::Surface_mesh<Kernel::Point_3> wrap;
    const auto start = Clock::now();
    CGAL::alpha_wrap_3(points, faces, kAlpha, static_cast<double>(kThickness), wrap);
    Run run;
    run.seconds = Seconds(start);
    run.triangles = static_cast<long long>(wrap.number_of_faces());
    run.result = 0;
    return run;
}
#endif

}   // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    const int triangles = argc > 2 ? std::max(1000, std::atoi(argv[2])) : 300000;
    GetMonitor()->m_bLogging = false;

    CObjTriMesh base;
    if (!ClipJaw(triangles, base) || base.GetNumTriangles() == 0) {
        std::printf("initial tray offsets: the jaw could not be clipped with its contour\n");
        return 0;
    }
    const float resolution = 0.5f * base.GetAverageEdgeLength();
    std::printf("clipped jaw: %d triangles, average edge %.3f mm, offset resolution %.3f mm\n", base.GetNumTriangles(),
                static_cast<double>(base.GetAverageEdgeLength()), static_cast<double>(resolution));

    Run spacer;
    const Run ours = RunOurs(base, resolution, rounds, spacer);
    std::printf("ours  spacer offset %.1f:   %8.3f s  %9lld triangles  (result %d)\n", static_cast<double>(kSpacer),
                spacer.seconds, spacer.triangles, spacer.result);
    std::printf("ours  both offsets (%.1f):  %8.3f s  %9lld triangles  (result %d)\n", static_cast<double>(kThickness),
                ours.seconds, ours.triangles, ours.result);
    const Run whole = RunWholeTray(triangles);
    std::printf("whole BuildInitialTray:     %8.3f s  %9lld triangles  (result %d)\n", whole.seconds, whole.triangles,
                whole.result);
#ifdef ORVENA_HAVE_CGAL
    const Run peer = RunAlphaWrap(base);
    std::printf("CGAL  alpha_wrap_3 (alpha %.1f, offset %.1f): %8.3f s  %9lld triangles\n", kAlpha,
                static_cast<double>(kThickness), peer.seconds, peer.triangles);
    std::printf("peak memory %.0f MB\n", orvena::bench::PeakMb());
    std::printf("ratio alpha_wrap_3 / our two offsets: %.2f (goal >= 1)\n", peer.seconds / ours.seconds);
#else
    std::printf("peak memory %.0f MB\n", orvena::bench::PeakMb());
    std::printf("CGAL not found: no peer, no ratio\n");
#endif
    return 0;
}
