// Stump z-level unification (CORVACreateModel::UnifyStump) on a stump of
// about 100 k triangles: a prepared stump of revolution whose lower end is
// cut off along a wavy line between z = 0.7 and 2.3, brought to the level
// 1.5 below its preparation line (z = 3), walled ("Just Clipping" off) and
// only cut (on). Each case runs on a fresh copy, best of a few rounds; the
// stage times are the call's own stopwatches ("Stump ...: %.3f sec.") read
// back from the monitor's log of the best round. There is no peer: no
// library offers this operation; the goal (16 cores: the walled stump within
// 0.3 s) and the ratio to it come last. Arguments: rounds (3). The program
// always exits 0.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "modelling/CORVACreateModel.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"
#include "support/StumpShapes.h"

namespace {

constexpr double kGoalSeconds = 0.3;
constexpr float kLevel = 1.5f;

struct Run {
    double seconds = 1e30;
    int result = -2;
    int triangles = 0;
    std::string log;
};

CObjTriMesh MakeStump()
{
    orvena::test::StumpShape shape;
    CObjTriMesh stump = orvena::test::MakeStumpMesh(shape, 480, 0.08f);
    CObjTriMesh ragged = orvena::test::WithoutTriangles(stump, [&stump](int t) {
        float c[3];
        stump.GetTriangleCenter(t, c);
        return c[2] < 1.5f + 0.8f * std::sin(3.0f * std::atan2(c[1], c[0]));
    });
    ragged.ComputeBoundingBox();
    ragged.UpdateNormals(false);
    return ragged;
}

Run RunCase(const CObjTriMesh& stump, int justClipping, int rounds)
{
    Run best;
    for (int round = 0; round < rounds; ++round) {
        CObjTriMesh input = stump;
        CObjTriMesh result;
        CORVACreateModel model;
        model.m_pMonitor = GetMonitor();
        orvena::bench::LoggedCall run =
            orvena::bench::TimeLogged([&] { return model.UnifyStump(input, kLevel, justClipping, result); });
        if (run.seconds < best.seconds) {
            best.seconds = run.seconds;
            best.result = run.result;
            best.triangles = result.GetNumTriangles();
            best.log = std::move(run.log);
        }
    }
    return best;
}

void PrintStages(const std::string& log)
{
    for (const std::string& line : orvena::bench::LogLines(log))
        if (line.rfind("Stump ", 0) == 0)
            std::printf("    %s\n", line.c_str());
}

}   // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const CObjTriMesh stump = MakeStump();
    std::printf("stump: %d triangles, %d points; level %.1f\n", stump.GetNumTriangles(), stump.GetNumPoints(),
                static_cast<double>(kLevel));
    const Run clipped = RunCase(stump, 1, rounds);
    std::printf("just clipping: %.3f s (result %d, %d triangles)\n", clipped.seconds, clipped.result,
                clipped.triangles);
    PrintStages(clipped.log);
    const Run walled = RunCase(stump, 0, rounds);
    std::printf("walled:        %.3f s (result %d, %d triangles)\n", walled.seconds, walled.result, walled.triangles);
    PrintStages(walled.log);
    std::printf("goal: walled stump <= %.3f s; ratio to goal %.2f\n", kGoalSeconds, walled.seconds / kGoalSeconds);
    return 0;
}
