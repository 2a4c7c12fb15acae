// "Create Model" (33461) up to the clipping tool on the synthetic scene: the
// jaw of about 300 k triangles with two stumps of about 40 k, once with
// solid caps ("Milling") and once with hollow, drilled caps ("RP", 0.5 mm
// walls, 2 mm hole), every stage timed, best of a few rounds. No packaged
// program builds dental models with dies: there is no peer. The goals (16
// cores: Milling under 3 s, RP under 6 s) come last.
// Arguments: rounds (2). The program always exits 0.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "modelling/CORVACreateModelNew.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/ModelFixtures.h"
#include "support/ToolTestSupport.h"

namespace {

constexpr double kGoalMillingSeconds = 3.0;
constexpr double kGoalRpSeconds = 6.0;

struct Stages {
    std::vector<double> caps;
    double jawModel = 0.0;
    double total = 0.0;
    int result = -1;
};

Stages Run(orvena::test::ModelScene& scene, int type)
{
    Stages s;
    orvena::test::ToolDocument td;
    CORVACreateModelNew creator;
    const auto start = orvena::bench::Clock::now();
    std::vector<CObjPtCloud> rings(scene.stumps.size());
    std::vector<std::unique_ptr<CObjTriMesh>> caps;
    for (size_t i = 0; i < scene.stumps.size(); ++i) {
        const auto t = orvena::bench::Clock::now();
        caps.push_back(std::make_unique<CObjTriMesh>());
        const int r = creator.CreateStumpCap(scene.stumps[i], *caps.back(), rings[i], 10.0f, 5.0f, 2.0f, 0.5f, 1, type,
                                             0.5f, 2.0f);
        s.caps.push_back(orvena::bench::Seconds(t));
        if (r != 0)
            return s;
    }
    const auto t = orvena::bench::Clock::now();
    CObjTriMesh jawModel;
    s.result = creator.CreateJawModel(scene.jaw, jawModel, rings);
    s.jawModel = orvena::bench::Seconds(t);
    std::vector<CObjTriMesh*> raw;
    for (auto& c : caps)
        raw.push_back(c.get());
    float lower, upper, plane;
    CORVACreateModelNew::BasePlaneBounds(raw, jawModel, lower, upper, plane);
    s.total = orvena::bench::Seconds(start);
    return s;
}

}   // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
    orvena::test::ModelScene scene = orvena::test::MakeModelScene(orvena::bench::kJawTriangles, 40000);
    std::printf("Create Model on the synthetic scene: jaw %d triangles, stumps %d and %d, %d rounds\n",
                scene.jaw.GetNumTriangles(), scene.stumps[0].GetNumTriangles(), scene.stumps[1].GetNumTriangles(),
                rounds);
    double best[2] = {1e30, 1e30};
    const char* names[2] = {"Milling", "RP with drain holes"};
    for (int type = 0; type < 2; ++type)
        for (int round = 0; round < rounds; ++round) {
            const Stages s = Run(scene, type);
            std::printf("  %-20s round %d: caps", names[type], round + 1);
            for (double c : s.caps)
                std::printf(" %.3f s", c);
            std::printf(", jaw model %.3f s, total %.3f s, result %d\n", s.jawModel, s.total, s.result);
            if (s.result == 0)
                best[type] = std::min(best[type], s.total);
        }
    std::printf("Milling best %.3f s (goal %.1f s), RP best %.3f s (goal %.1f s)\n", best[0], kGoalMillingSeconds,
                best[1], kGoalRpSeconds);
    return 0;
}
