// The tray inspection (InspectTray: edges, vertices, degenerate triangles,
// parts, folds, crossings, thin material) on a hollow shell of two bumpy spheres 2 mm apart, 655 k
// triangles, the size of a large merged tray: seconds on 1 and 16 threads
// (best of the rounds) and the figures, which must be equal.
// Then a region of 10 k triangles (two small shells, the size of the region
// round a hole or an engraving) inspected by the inspection's own thread rule
// and on every processor, alternated; last line: the median ratio of the two
// and the load average.
//
//   tray_flaws_bench [--rounds R]

#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BumpySphere.h"
#include "objects/MeshObjectUtils.h"
#include "tray/core/TrayFlaws.h"

namespace {

// A hollow shell: the bumpy sphere of radius `outer` and, turned inward,
// the one of radius `inner`, both of `subdivisions`.
CObjTriMesh HollowShell(int subdivisions, double outer, double inner)
{
    CObjTriMesh shell = orvena::bench::MakeBumpySphere(subdivisions, outer);
    const CObjTriMesh inside = orvena::bench::MakeBumpySphere(subdivisions, inner);
    const auto offset = static_cast<int32_t>(shell.m_vPoints.size());
    shell.m_vPoints.insert(shell.m_vPoints.end(), inside.m_vPoints.begin(), inside.m_vPoints.end());
    for (CORVAMeshTri t : inside.m_vTriangles)
        shell.m_vTriangles.emplace_back(t.i0 + offset, t.i2 + offset, t.i1 + offset);
    shell.UpdateNormals();
    shell.ComputeBoundingBox();
    return shell;
}

}   // namespace

int main(int argc, char** argv)
{
    int rounds = 3;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
    const CObjTriMesh shell = HollowShell(7, 30.0, 28.0);
    std::printf("shell: %d triangles, %d vertices\n", shell.GetNumTriangles(), shell.GetNumPoints());
    double best[2] = {1e9, 1e9};
    TrayFlaws figures[2];
    const int threads[2] = {1, 16};
    for (int k = 0; k < 2; ++k) {
        orvena::objects::SetMeshLoopThreadOverride(threads[k]);
        for (int r = 0; r < rounds; ++r) {
            const auto start = orvena::bench::Clock::now();
            figures[k] = InspectTray(shell, 0);
            best[k] = std::min(best[k], orvena::bench::Seconds(start));
        }
        std::printf("%2d threads: %.3f s\n", threads[k], best[k]);
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    bool same = figures[0].euler == figures[1].euler && figures[0].parts == figures[1].parts &&
                figures[0].handles == figures[1].handles;
    for (int k = 0; k < TrayFlawKindCount; ++k) {
        const TrayFlaw& a = figures[0].flaws[static_cast<size_t>(k)];
        const TrayFlaw& b = figures[1].flaws[static_cast<size_t>(k)];
        same = same && a.count == b.count && a.places == b.places && a.where == b.where && a.measure == b.measure;
        std::printf("kind %d: %d in %d places\n", k, a.count, a.places);
    }
    std::printf("euler %d, parts %d, handles %d; 1 and 16 threads %s\n", figures[0].euler, figures[0].parts,
                figures[0].handles, same ? "agree" : "DIFFER");
    std::printf("16 threads: %.3f s against the goal of 0.5 s: %s\n", best[1], best[1] < 0.5 ? "met" : "NOT met");

    // A region of the size the inspection gets round a hole or an engraving:
    // its own rule (one thread below its floor) against every processor,
    // alternated, each round of kRepeats inspections.
    constexpr int kRepeats = 40;
    const CObjTriMesh region = HollowShell(4, 10.0, 8.0);
    std::printf("region: %d triangles, %d inspections per round\n", region.GetNumTriangles(), kRepeats);
    std::vector<double> ratios;
    for (int r = 0; r < std::max(rounds, 5); ++r) {
        double seconds[2] = {0.0, 0.0};
        for (int k = 0; k < 2; ++k) {
            // 0: the inspection's own rule; 16: every processor.
            orvena::objects::SetMeshLoopThreadOverride(k == 0 ? 0 : 16);
            const auto start = orvena::bench::Clock::now();
            for (int i = 0; i < kRepeats; ++i)
                same = same && InspectTray(region, 0).parts == 2;
            seconds[k] = orvena::bench::Seconds(start);
        }
        orvena::objects::SetMeshLoopThreadOverride(0);
        ratios.push_back(seconds[0] / seconds[1]);
        std::printf("  round %d: own rule %.4f s, every processor %.4f s, ratio %.2f\n", r + 1, seconds[0], seconds[1],
                    ratios.back());
    }
    std::printf("region: own rule / every processor, median ratio %.2f; load average %.1f\n",
                orvena::bench::Median(ratios), orvena::bench::LoadAverage());
    return same ? 0 : 1;
}
