// The cast block-out on the bulged crowned jaw of about 300 k triangles (and
// 1.3 M unless "--no-large"): the blocked model along +z, the closed work
// model and the depth tags, as BlockOut computes them (goal <= 3 s on 300 k),
// and the work-model vertices it leaves outside;
// then the manual block-out tool's brush (radius 2.5) applied at 20 places
// along the arch's crowns, with the median, 95th percentile and maximum of
// the applications (goal p95 <= 50 ms), and the fingerprint of the working
// copy after the stroke (vertices with normals and tags, triangles with tags
// and normals). Best of "--rounds R" (3 without it), the load average printed
// last. "brush": the brush alone, without the BlockOut times; "1cpu": one
// processor (OpenMP and the mesh loops held to one). The program always
// exits 0.

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "objects/CObjTriMesh.h"
#include "restorations/cast/CCastBlockOut.h"
#include "restorations/cast/CCastBlockOutManualDlg.h"
#include "support/BulgedCrownJaw.h"
#include "support/ToolTestSupport.h"

namespace {

constexpr int kPixels = 1000;
constexpr float kHalfView = 50.0f;
constexpr int kBrushPlaces = 20;

struct BlockOutRun {
    double seconds = 0.0;
    int result = -1;
    int triangles = 0;
    uint64_t fingerprint = 0;
    // Work-model vertices the blocked model leaves outside, and the farthest.
    size_t outside = 0;
    float worst = 0.0f;
};

BlockOutRun BlockOutOnce(const CObjTriMesh& jaw)
{
    CObjTriMesh work = jaw;
    for (CORVAPt& p : work.m_vPoints)
        p.tag = 1;
    CObjTriMesh blocked, closed;
    CCastBlockOut blockOut;
    const auto start = orvena::bench::Clock::now();
    float level = 0.0f;
    int result = blockOut.ComputeBlockedModel(work, level, CCastBlockOut::DefaultDraftAngle, blocked);
    if (result == 0)
        result = blockOut.CloseAtLevel(work, level, closed);
    if (result == 0)
        blockOut.MeasureBlockOutDepth(blocked, closed);
    const double seconds = orvena::bench::Seconds(start);
    // The blocked model and the depth tags, which every round must give alike.
    const uint64_t fingerprint = orvena::bench::MeshFingerprint().Add(blocked).Add(closed).Value();
    const CCastBlockOut::Uncovered uncovered = CCastBlockOut::FindUncoveredVertices(jaw, blocked);
    return {seconds, result, blocked.GetNumTriangles(), fingerprint, uncovered.vertices.size(), uncovered.worst};
}

// Brush applications over the crowns of the blocked model, seen from above:
// the times of each in milliseconds; fingerprint gets the working copy's.
std::vector<double> BrushStroke(const CObjTriMesh& blocked, uint64_t& fingerprint)
{
    orvena::test::ToolDocument td;
    td.views.Main().LookDownZ(0.0f, 10.0f, kHalfView, kPixels, kPixels);
    auto* model = new CObjTriMesh(blocked);
    td.doc.AddObject(nullptr, model, 0);
    model->SetName("BlockedModel");
    CCastBlockOut().StartManualBlockOut();
    auto* tool = dynamic_cast<CCastBlockOutManualDlg*>(td.views.Current());
    std::vector<double> ms;
    if (!tool)
        return ms;
    for (int k = 0; k < kBrushPlaces; ++k) {
        // Along the arch's centre line, 80° to either side.
        const double phi = (-80.0 + 160.0 * k / (kBrushPlaces - 1)) * 3.14159265358979 / 180.0;
        const float x = static_cast<float>(25.0 * std::sin(phi)), y = static_cast<float>(38.0 * std::cos(phi));
        const int px = static_cast<int>((x / kHalfView * 0.5f + 0.5f) * kPixels);
        const int py = static_cast<int>((0.5f - (y - 10.0f) / kHalfView * 0.5f) * kPixels);
        tool->OnMouseMove(px, py, 0);
        if (!tool->IsBrushPlaced())
            continue;
        const auto start = orvena::bench::Clock::now();
        tool->ApplyBrush();
        ms.push_back(1000.0 * orvena::bench::Seconds(start));
    }
    using orvena::bench::MeshFingerprint;
    if (const CObjTriMesh* copy = tool->GetWorkingCopy())
        fingerprint = MeshFingerprint::Of(*copy, MeshFingerprint::AllPointValues | MeshFingerprint::TriangleTag |
                                                     MeshFingerprint::TriangleNormal);
    tool->OnCancel();
    return ms;
}

void TimeBlockOut(const CObjTriMesh& jaw, int rounds)
{
    BlockOutRun best;
    best.seconds = 1e30;
    for (int r = 0; r < rounds; ++r) {
        const BlockOutRun run = BlockOutOnce(jaw);
        if (run.seconds < best.seconds)
            best = run;
    }
    std::printf(
        "  BlockOut: %.3f s (result %d, blocked model %d triangles, fingerprint %016llx; goal <= 3 s on 300 k)\n",
        best.seconds, best.result, best.triangles, static_cast<unsigned long long>(best.fingerprint));
    std::printf("  work-model vertices outside the blocked model: %zu, the farthest %.3f mm off it\n", best.outside,
                static_cast<double>(best.worst));
}

void RunSize(int triangles, int rounds, bool blockOut)
{
    const CObjTriMesh jaw = orvena::test::MakeBulgedCrownJaw(triangles, 0.6f);
    std::printf("bulged crowned jaw: %d triangles\n", jaw.GetNumTriangles());
    if (blockOut)
        TimeBlockOut(jaw, rounds);

    CObjTriMesh work = jaw, blocked;
    float level = 0.0f;
    if (CCastBlockOut().ComputeBlockedModel(work, level, CCastBlockOut::DefaultDraftAngle, blocked) != 0) {
        std::printf("  no blocked model for the brush\n");
        return;
    }
    orvena::bench::EventStats stats{};
    uint64_t fingerprint = 0;
    for (int r = 0; r < rounds; ++r) {
        uint64_t f = 0;
        const orvena::bench::EventStats s = orvena::bench::SummariseEvents(BrushStroke(blocked, f));
        if (r == 0 || s.p95 < stats.p95)
            stats = s;
        // Every round edits a fresh copy of the same model.
        if (r > 0 && f != fingerprint)
            std::printf("  rounds differ: %016" PRIx64 " after %016" PRIx64 "\n", f, fingerprint);
        fingerprint = f;
    }
    std::printf("  ApplyBrush (radius 2.5, %d places): median %.1f ms, p95 %.1f ms, max %.1f ms (goal p95 <= 50 ms)\n",
                kBrushPlaces, stats.median, stats.p95, stats.max);
    std::printf("  working copy after the stroke: fingerprint %016" PRIx64 "\n", fingerprint);
}

}   // namespace

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    bool blockOut = true;
    for (const std::string& arg : options.others) {
        if (arg == "brush")
            blockOut = false;
        else if (arg == "1cpu")
            orvena::bench::UseThreads(1);
    }
    orvena::bench::PrintLoad("at the start");
    RunSize(orvena::bench::kJawTriangles, options.rounds, blockOut);
    if (options.large)
        RunSize(orvena::bench::kLargeJawTriangles, options.rounds, blockOut);
    orvena::bench::PrintLoad("at the end");
    return 0;
}
