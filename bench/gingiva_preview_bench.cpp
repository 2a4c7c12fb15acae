// The gingiva pressure tool's preview on the 1.3 M-triangle synthetic jaw:
// every slider step moves all vertices from their start positions along their
// start normals, then recomputes the box and the triangle and vertex normals
// (CGingivaPressureDlg::ApplyPressure). Goal: each update within 50 ms on 16
// threads.
//
// Beside it the floor a preview cannot go below: a plain copy of the same
// arrays (the start points into the working vertices, and the triangles).
// Runs a sweep of slider steps on 1 thread and on 16, checks that both give
// the same mesh, and prints per-update times, peak memory and last the
// ratios to the goal and to the copy.
//
// Usage: gingiva_preview_bench [--rounds R] [--no-large] [steps (default 40)]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchSupport.h"
#include "document/CGingivaPressureDlg.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::EventStats;
using orvena::bench::Seconds;

constexpr double kGoalMs = 50.0;
volatile float g_sink = 0.0f;

struct Sweep {
    EventStats update;
    EventStats copy;
    uint64_t fingerprint = 0;
    double seconds = 0.0;
};

Sweep RunSweep(CObjTriMesh& mesh, int steps)
{
    // Not opened: the tool only lends its preview step here.
    auto* tool = new CGingivaPressureDlg;
    tool->PrepareMesh(mesh);
    std::vector<double> update, copy;
    std::vector<CORVAPt> points(mesh.m_vPoints.size());
    std::vector<CORVAMeshTri> triangles(mesh.m_vTriangles.size());
    const Clock::time_point sweepStart = Clock::now();
    for (int s = 0; s < steps; ++s) {
        // Slider positions across the range and back.
        const int position = (s * 10) % (2 * CGingivaPressureDlg::SliderMax);
        const int p = position <= CGingivaPressureDlg::SliderMax ? position
                                                                 : 2 * CGingivaPressureDlg::SliderMax - position;
        const float value = CGingivaPressureDlg::ValueOfPosition(p);
        Clock::time_point t = Clock::now();
        tool->ApplyPressure(value);
        update.push_back(Seconds(t) * 1000.0);

        t = Clock::now();
        std::copy(tool->initialPoints->m_vPoints.begin(), tool->initialPoints->m_vPoints.end(), points.begin());
        std::copy(mesh.m_vTriangles.begin(), mesh.m_vTriangles.end(), triangles.begin());
        copy.push_back(Seconds(t) * 1000.0);
        // The copy is read, so it is made.
        g_sink = g_sink + points[static_cast<size_t>(s) % points.size()].x + triangles.back().nz;
    }
    Sweep sweep;
    sweep.seconds = Seconds(sweepStart);
    sweep.update = orvena::bench::SummariseEvents(update);
    sweep.copy = orvena::bench::SummariseEvents(copy);
    orvena::bench::MeshFingerprint fp(orvena::bench::MeshFingerprint::PointNormal |
                                      orvena::bench::MeshFingerprint::TriangleNormal);
    fp.Add(mesh);
    sweep.fingerprint = fp.Value();
    delete tool;
    return sweep;
}

}   // namespace

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    const int steps = options.others.empty() ? 40 : std::max(1, std::atoi(options.others[0].c_str()));
    const int triangles = options.large ? orvena::bench::kLargeJawTriangles : orvena::bench::kJawTriangles;
    const CObjTriMesh source = orvena::bench::MakeJaw(triangles);
    std::printf("gingiva pressure preview: jaw of %d triangles, %d vertices, %d slider steps, best of %d\n",
                source.GetNumTriangles(), source.GetNumPoints(), steps, options.rounds);

    struct Row {
        int threads;
        Sweep sweep;
    };
    std::vector<Row> rows;
    for (int threads : {1, 16}) {
        orvena::bench::UseThreads(threads);
        Sweep best;
        best.seconds = -1.0;
        for (int round = 0; round < options.rounds; ++round) {
            CObjTriMesh mesh;
            mesh = source;
            Sweep run = RunSweep(mesh, steps);
            if (best.seconds < 0.0 || run.update.median < best.update.median)
                best = run;
        }
        rows.push_back({threads, best});
        std::printf(
            "  %2d thread(s): update median %7.2f ms, 95th %7.2f, max %7.2f | plain copy median %6.2f ms, "
            "max %6.2f\n",
            threads, best.update.median, best.update.p95, best.update.max, best.copy.median, best.copy.max);
    }
    const bool same = rows[0].sweep.fingerprint == rows[1].sweep.fingerprint;
    std::printf("  1 and 16 threads give the same mesh: %s\n", same ? "yes" : "NO");
    std::printf("  peak memory %.0f MB\n", orvena::bench::PeakMb());
    const Sweep& s16 = rows[1].sweep;
    std::printf("ratios (16 threads): update max / goal %.0f ms = %.2f, update median / plain copy median = %.1f\n",
                kGoalMs, s16.update.max / kGoalMs, s16.update.median / s16.copy.median);
    return same ? 0 : 1;
}
