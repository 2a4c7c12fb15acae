// The preparation check on the synthetic jaw of 300 k triangles: its shadow
// rays (CORVAUndercuts::ComputePreparationAngles along +z, the mesh's
// triangle grid at its mean edge) on 1 and 16 processors against CGAL's AABB
// tree answering first_intersection for the same rays (from 0.05 above each
// vertex whose normal does not face away) in the same OpenMP loop (dynamic
// schedule in chunks of 512 vertices, the math core's angle test). Each
// side's search structure is built once, outside the timed loop; the build
// times are printed beside it.
// Then the whole CheckPreparation with its stopwatch stages.
// Last line: our ray time over CGAL's, 16 processors (goal at most 0.5).
//
//   prep_check_bench [--rounds R]

#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAEditFunc.h"
#include "tray/core/CORVAUndercuts.h"

#include "CgalSupport.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

const float Up[3] = {0.0f, 0.0f, 1.0f};

#ifdef ORVENA_HAVE_CGAL
using orvena::bench::aabb::Kernel;
using orvena::bench::aabb::Tree;

// The angle loop with CGAL answering the rays; the angles as ours.
void PeerAngles(const CObjTriMesh& mesh, const Tree& tree, std::vector<float>& angles, int threads)
{
    CORVAMathCore math;
    const int n = mesh.GetNumPoints();
    angles.assign(static_cast<size_t>(n), 0.0f);
#pragma omp parallel for schedule(dynamic, 512) num_threads(threads)
    for (int i = 0; i < n; ++i) {
        const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(i)];
        const float w = math.AngleBetweenVectors(&p.nx, Up);
        float angle = -1.0f;
        if (w <= 1.5707964f) {
            const Kernel::Ray_3 ray(Kernel::Point_3(p.x, p.y, p.z + 0.05f), Kernel::Vector_3(0.0, 0.0, 1.0));
            if (!tree.first_intersection(ray))
                angle = 90.0f - w * 57.295776f;
        }
        angles[static_cast<size_t>(i)] = angle;
    }
}
#endif

struct Figures {
    double ours = 1e30;
    double peer = 1e30;
};

Figures Run(int processors, int rounds)
{
    orvena::bench::UseThreads(processors);
    CObjTriMesh jaw = orvena::bench::MakeJaw(orvena::bench::kJawTriangles);
    CORVAUndercuts analyser;
    CObjPtCloud vertices;
    Clock::time_point t0 = Clock::now();
    CORVAEditFunc edit;
    edit.CopyMeshPointsToCloud(jaw, vertices);
    jaw.ComputeTriangleNormals();
    jaw.ComputeBoundingBox();
    jaw.GetMeshGrid(jaw.GetAverageEdgeLength());
    const double gridTime = Seconds(t0);
    Figures f;
    std::vector<float> angles;
    for (int round = 0; round < rounds; ++round) {
        t0 = Clock::now();
        analyser.ComputePreparationAngles(jaw, vertices, angles);
        f.ours = std::min(f.ours, Seconds(t0));
    }
    int facing = 0, undercut = 0;
    CORVAMathCore math;
    for (size_t i = 0; i < angles.size(); ++i) {
        const CORVAPt& p = jaw.m_vPoints[i];
        facing += math.AngleBetweenVectors(&p.nx, Up) > 1.5707964f;
        undercut += angles[i] < 0.0f;
    }
    const double rays = static_cast<double>(jaw.GetNumPoints() - facing);
    std::printf("%d triangles, %d vertices, %d processor(s): %.0f rays, %d undercut vertices (%d facing away)\n",
                jaw.GetNumTriangles(), jaw.GetNumPoints(), processors, rays, undercut, facing);
    std::printf("  ours  %.4f s (%.2f M rays/s), triangle grid and copy %.3f s\n", f.ours, rays / f.ours / 1e6,
                gridTime);
#ifdef ORVENA_HAVE_CGAL
    t0 = Clock::now();
    const std::vector<orvena::bench::aabb::Triangle> tris = orvena::bench::aabb::TriangleSoup(jaw);
    Tree tree(tris.begin(), tris.end());
    tree.build();
    const double treeTime = Seconds(t0);
    std::vector<float> peer;
    for (int round = 0; round < rounds; ++round) {
        t0 = Clock::now();
        PeerAngles(jaw, tree, peer, processors);
        f.peer = std::min(f.peer, Seconds(t0));
    }
    int differ = 0;
    for (size_t i = 0; i < peer.size(); ++i)
        differ += peer[i] != angles[i];
    std::printf("  CGAL  %.4f s (%.2f M rays/s), AABB tree %.3f s; ours / CGAL = %.2f; %d angles differ\n", f.peer,
                rays / f.peer / 1e6, treeTime, f.ours / f.peer, differ);
#else
    std::printf("  CGAL not found\n");
#endif
    return f;
}

// CheckPreparation with its stopwatch stages as the log has them.
void WholeCheck(int processors)
{
    orvena::bench::UseThreads(processors);
    CObjTriMesh jaw = orvena::bench::MakeJaw(orvena::bench::kJawTriangles);
    GetMonitor()->m_bLogging = true;
    const std::uintmax_t from = orvena::bench::MonitorLogSize();
    CORVAUndercuts analyser;
    std::vector<float> angles, classes;
    const Clock::time_point t0 = Clock::now();
    const int result = analyser.CheckPreparation(jaw, CORVAUndercuts::PrepLineDistance, angles, classes);
    const double total = Seconds(t0);
    GetMonitor()->m_bLogging = false;
    std::printf("CheckPreparation, %d triangles, %d processor(s): result %d, %.3f s\n", jaw.GetNumTriangles(),
                processors, result, total);
    if (classes.size() == 6)
        std::printf("  classes %.2f %.2f %.2f %.2f %.2f %.2f\n", classes[0], classes[1], classes[2], classes[3],
                    classes[4], classes[5]);
    orvena::bench::PrintStages(orvena::bench::MonitorLogSince(from), "  ");
}

}   // namespace

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    const int rounds = options.rounds;
    GetMonitor()->m_bLogging = false;
    std::printf("Preparation check shadow rays along +z against CGAL's first_intersection, best of %d rounds\n",
                rounds);
    const Figures one = Run(1, rounds);
    const Figures all = Run(16, rounds);
    WholeCheck(1);
    WholeCheck(16);
    std::printf("peak memory %.0f MB\n", orvena::bench::PeakMb());
    std::printf("300 k jaw, 1 processor: ours / CGAL = %.2f\n", one.ours / one.peer);
    std::printf("300 k jaw, 16 processors: ours / CGAL = %.2f (goal <= 0.5)\n", all.ours / all.peer);
    return 0;
}
