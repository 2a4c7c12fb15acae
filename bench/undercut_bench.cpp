// The undercut classification for one direction
// (CORVAUndercuts::MarkUndercutPoints along +z, the mesh's triangle grid at
// its mean edge) on the synthetic jaw of 300 k and 1.3 M triangles, on 1 and
// 16 processors, against CGAL's AABB tree answering do_intersect for the
// same rays (from 0.05 above each vertex whose normal does not face away) in
// the same OpenMP loop (static schedule, the math core's angle test). Each
// side's search structure is built once, outside the timed loop; the build
// times are printed beside it. Then ShowUndercuts on the 300 k jaw with its
// stopwatch stages from the log.
// Last line: our time over CGAL's on the 300 k jaw, 16 processors (goal at
// most 1).
//
//   undercut_bench [--rounds R] [--no-large]

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjTriMesh.h"
#include "tray/core/CORVAUndercuts.h"

#include "CgalSupport.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

const float Up[3] = {0.0f, 0.0f, 1.0f};

#ifdef ORVENA_HAVE_CGAL
using orvena::bench::aabb::Kernel;
using orvena::bench::aabb::Tree;

// The classification's loop with CGAL answering the rays; the tags as ours.
void PeerMark(const CObjTriMesh& mesh, const Tree& tree, std::vector<int32_t>& tags, int threads)
{
    CORVAMathCore math;
    const int n = mesh.GetNumPoints();
    tags.assign(static_cast<size_t>(n), 0);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int i = 0; i < n; ++i) {
        const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(i)];
        if (math.AngleBetweenVectors(&p.nx, Up) > 1.5707964f) {
            tags[static_cast<size_t>(i)] = -1;
            continue;
        }
        const Kernel::Ray_3 ray(Kernel::Point_3(p.x, p.y, p.z + 0.05f), Kernel::Vector_3(0.0, 0.0, 1.0));
        tags[static_cast<size_t>(i)] = tree.do_intersect(ray) ? -2 : 0;
    }
}
#endif

struct Figures {
    double ours = 1e30;
    double peer = 1e30;
};

Figures Run(int triangles, int processors, int rounds)
{
    orvena::bench::PinProcess(processors);
    CObjTriMesh jaw = orvena::bench::MakeJaw(triangles);
    CORVAUndercuts analyser;
    Clock::time_point t0 = Clock::now();
    analyser.StartAnalysis(jaw, Up);
    const double gridTime = Seconds(t0);
    Figures f;
    float share = 0.0f;
    for (int round = 0; round < rounds; ++round) {
        t0 = Clock::now();
        share = analyser.MarkUndercutPoints(jaw, analyser.m_WorkCloud, Up);
        f.ours = std::min(f.ours, Seconds(t0));
    }
    int normals = 0, shadowed = 0;
    for (const CORVAPt& p : analyser.m_WorkCloud.m_vPoints) {
        normals += p.tag == -1;
        shadowed += p.tag == -2;
    }
    const double rays = static_cast<double>(jaw.GetNumPoints() - normals);
    std::printf("%d triangles, %d vertices, %d processor(s): %.0f rays, share %.4f (%d facing away, %d shadowed)\n",
                jaw.GetNumTriangles(), jaw.GetNumPoints(), omp_get_num_procs(), rays, static_cast<double>(share),
                normals, shadowed);
    std::printf("  ours  %.4f s (%.2f M rays/s), triangle grid %.3f s\n", f.ours, rays / f.ours / 1e6, gridTime);
#ifdef ORVENA_HAVE_CGAL
    t0 = Clock::now();
    const std::vector<orvena::bench::aabb::Triangle> tris = orvena::bench::aabb::TriangleSoup(jaw);
    Tree tree(tris.begin(), tris.end());
    tree.build();
    const double treeTime = Seconds(t0);
    std::vector<int32_t> tags;
    for (int round = 0; round < rounds; ++round) {
        t0 = Clock::now();
        PeerMark(jaw, tree, tags, omp_get_num_procs());
        f.peer = std::min(f.peer, Seconds(t0));
    }
    int differ = 0;
    for (size_t i = 0; i < tags.size(); ++i)
        differ += tags[i] != analyser.m_WorkCloud.m_vPoints[i].tag;
    std::printf("  CGAL  %.4f s (%.2f M rays/s), AABB tree %.3f s; ours / CGAL = %.2f; %d tags differ\n", f.peer,
                rays / f.peer / 1e6, treeTime, f.ours / f.peer, differ);
#else
    std::printf("  CGAL not found\n");
#endif
    return f;
}

// ShowUndercuts along +z with its stopwatch stages as the log has them.
void ShowStages(int processors)
{
    orvena::bench::PinProcess(processors);
    CObjTriMesh jaw = orvena::bench::MakeJaw(orvena::bench::kJawTriangles);
    GetMonitor()->m_bLogging = true;
    const std::uintmax_t from = orvena::bench::MonitorLogSize();
    CORVAUndercuts analyser;
    std::vector<float> depths;
    float largest = 0.0f;
    const Clock::time_point t0 = Clock::now();
    const int result = analyser.ShowUndercuts(jaw, Up, depths, largest);
    const double total = Seconds(t0);
    GetMonitor()->m_bLogging = false;
    std::printf("ShowUndercuts, %d triangles, %d processor(s): result %d, %.3f s, largest border depth %.3f\n",
                jaw.GetNumTriangles(), omp_get_num_procs(), result, total, static_cast<double>(largest));
    const std::string log = orvena::bench::MonitorLogSince(from);
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        std::string line = log.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find(" sec.") != std::string::npos || line.find("percent undercuts") != std::string::npos)
            std::printf("  %s\n", line.c_str());
        start = end + 1;
    }
}

}   // namespace

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    const int rounds = options.rounds;
    const bool large = options.large;
    GetMonitor()->m_bLogging = false;
    std::printf("Undercut classification along +z against CGAL's do_intersect, best of %d rounds\n", rounds);
    Run(orvena::bench::kJawTriangles, 1, rounds);
    if (large) {
        Run(orvena::bench::kLargeJawTriangles, 1, rounds);
        Run(orvena::bench::kLargeJawTriangles, 16, rounds);
    }
    const Figures jaw = Run(orvena::bench::kJawTriangles, 16, rounds);
    ShowStages(1);
    ShowStages(16);
    std::printf("peak memory %.0f MB\n", orvena::bench::PeakMb());
    std::printf("300 k jaw, 16 processors: ours / CGAL = %.2f (goal <= 1)\n", jaw.ours / jaw.peer);
    return 0;
}
