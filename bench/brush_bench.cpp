// The wax-layer brush on the lab-size jaw, driven headless as the tests drive
// it: client-pixel events into the tool's OnMouseMove, OnLButtonDown and
// OnLButtonUp through an orthographic CPU camera looking down -z at the front
// of the arch (0.02 mm per pixel).
//
// - "WaxModel": a 300 k-triangle jaw; "MergedTray": a 500 k-triangle one.
//   Radius 5, depth 1. Per object and mode (add, remove, smoothing at 50 %)
//   six strokes of 40 moves 0.4 mm apart across the ridge; every move applies
//   the brush. Each move and each stroke end (pick mesh, grid and history) is
//   timed.
// - A volume-model material step (cylinder of radius 1 at cell 0.1187 into
//   the volume of a 2 mm thick plate, with the changed region re-meshed),
//   when the volume model is built in.
//
// Milliseconds, median and 95th percentile. Goals: moves under 16 ms and
// stroke ends under 150 ms at the 95th percentile; volume steps under 30 ms.
// The program always exits 0.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "modelling/CModellingToolHost.h"
#include "modelling/CORVAMeshModellingIIDlg.h"
#include "modelling/CORVAWaxVolumeModel.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "support/MeshShapes.h"
#include "support/SyntheticJaw.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr float kCentreX = 0.0f;
constexpr float kCentreY = 32.4f;
constexpr float kHalfView = 10.0f;
constexpr int kPixels = 1000;
constexpr int kStrokes = 6;
constexpr int kMoves = 40;
constexpr float kStepMm = 0.4f;
constexpr double kMoveGoalMs = 16.0;
constexpr double kStrokeEndGoalMs = 150.0;
constexpr double kVolumeStepGoalMs = 30.0;

class BenchHost : public CInteractionDlg, public CModellingToolHost {
public:
    BenchHost() : CInteractionDlg(EmptyTemplate) {}
    void ShowModellingToolState() override {}
    void AutosaveProgress(int) override {}
};

struct Stats {
    double median = 0.0;
    double p95 = 0.0;
    double max = 0.0;
};

Stats Summarise(std::vector<double> ms)
{
    Stats s;
    if (ms.empty())
        return s;
    std::sort(ms.begin(), ms.end());
    s.median = ms[ms.size() / 2];
    s.p95 = ms[std::min(ms.size() - 1, static_cast<size_t>(0.95 * static_cast<double>(ms.size())))];
    s.max = ms.back();
    return s;
}

struct Result {
    std::string label;
    Stats moves;
    Stats ends;
    size_t count = 0;
    // Vertices the brush moved per application.
    Stats region;
};

void RunObject(const char* name, int triangles, std::vector<Result>& results)
{
    orvena::test::ToolDocument td;
    td.views.Main().LookDownZ(kCentreX, kCentreY, kHalfView, kPixels, kPixels);
    auto jaw = std::make_unique<CObjTriMesh>(orvena::test::MakeSyntheticJaw(triangles));
    CObjTriMesh* mesh = jaw.get();
    td.doc.AddObject(nullptr, jaw.release(), 0);
    mesh->SetName(name);
    BenchHost host;
    auto* tool = new CORVAMeshModellingIIDlg;
    tool->m_pModelledObject = mesh;
    tool->parentTool = &host;
    const Clock::time_point open = Clock::now();
    tool->Create(CORVAMeshModellingIIDlg::TemplateId);
    std::printf("%s (%d triangles): tool opened in %.1f ms\n", name, tool->m_pResultMesh->GetNumTriangles(),
                1000.0 * Seconds(open));
    tool->OnHostCommand(CORVAMeshModellingIIDlg::HostRadiusText, "5");
    const auto toClient = [&td](float x, float y, int& px, int& py) {
        td.views.views[0].GetOpenGL().WorldToClient(x, y, 0.0f, px, py);
    };
    const struct {
        int code;
        const char* label;
        const char* value;
    } modes[] = {{CORVAMeshModellingIIDlg::HostAddMaterial, "add", "1"},
                 {CORVAMeshModellingIIDlg::HostRemoveMaterial, "remove", "1"},
                 {CORVAMeshModellingIIDlg::HostSmoothing, "smoothing", "50"}};
    for (const auto& mode : modes) {
        tool->OnHostCommand(mode.code, "");
        tool->OnHostCommand(CORVAMeshModellingIIDlg::HostDepthText, mode.value);
        std::vector<double> moves, ends, regions;
        for (int s = 0; s < kStrokes; ++s) {
            const float y = kCentreY - 3.0f + static_cast<float>(s);
            const float x0 = kCentreX - 0.5f * kStepMm * kMoves;
            int px = 0, py = 0;
            toClient(x0, y, px, py);
            tool->OnMouseMove(px, py, 0);
            tool->OnLButtonDown(px, py, MouseKeyLeft);
            for (int m = 1; m <= kMoves; ++m) {
                toClient(x0 + kStepMm * static_cast<float>(m), y, px, py);
                const Clock::time_point t = Clock::now();
                tool->OnMouseMove(px, py, MouseKeyLeft);
                moves.push_back(1000.0 * Seconds(t));
                regions.push_back(static_cast<double>(tool->m_Region.size()));
            }
            const Clock::time_point t = Clock::now();
            tool->OnLButtonUp(px, py, 0);
            ends.push_back(1000.0 * Seconds(t));
        }
        results.push_back({std::string(name) + " " + mode.label, Summarise(moves), Summarise(ends), moves.size(),
                           Summarise(regions)});
        if (mode.code == CORVAMeshModellingIIDlg::HostSmoothing) {
            // Below 3000 region vertices smoothing is the fairing solve, from there on the parallel Laplacian.
            std::vector<double> fairing, parallel;
            for (size_t i = 0; i < moves.size(); ++i)
                (regions[i] < static_cast<double>(CORVABrushEngine::ParallelSmoothingVertices) ? fairing : parallel)
                    .push_back(moves[i]);
            const Stats f = Summarise(fairing), l = Summarise(parallel);
            std::printf(
                "%s smoothing: %zu fairing moves median %.2f p95 %.2f ms; %zu parallel moves median %.2f p95 "
                "%.2f ms\n",
                name, fairing.size(), f.median, f.p95, parallel.size(), l.median, l.p95);
        }
    }
    tool->OnHostCommand(CORVAMeshModellingIIDlg::HostCancel, "");
}

// Material steps of the volume model (add, then remove) along strokes over a
// 30 x 30 x 2 mm slab, each move one cylinder of radius 1 chained from the last.
Stats RunVolumeSteps(int& count, double& openMs)
{
    orvena::test::ToolDocument td;
    td.views.Main().LookDownZ(0.0f, 0.0f, kHalfView, kPixels, kPixels);
    std::vector<float> xy;
    for (float x = -15.0f; x <= 15.001f; x += 0.2f)
        xy.push_back(x);
    auto slab = std::make_unique<CObjTriMesh>(orvena::test::MakeGridBox(xy, xy, {0.0f, 1.0f, 2.0f}));
    slab->UpdateNormals(false);
    CObjTriMesh* mesh = slab.get();
    td.doc.AddObject(nullptr, slab.release(), 0);
    mesh->SetName("WaxModel");
    auto* tool = new CORVAVolumeBrushTool(CInteractionDlg::EmptyTemplate);
    tool->m_pModelledObject = mesh;
    const Clock::time_point open = Clock::now();
    tool->Create(CInteractionDlg::EmptyTemplate);
    openMs = 1000.0 * Seconds(open);
    tool->m_fRadius = 1.0f;
    tool->m_fDepth = 0.5f;
    std::vector<double> ms;
    for (int mode : {CORVABrushEngine::ModeAdd, CORVABrushEngine::ModeRemove}) {
        tool->SetBrushMode(mode);
        for (int s = 0; s < kStrokes; ++s) {
            const float y = -5.0f + 2.0f * static_cast<float>(s);
            int px = 0, py = 0;
            td.views.views[0].GetOpenGL().WorldToClient(-8.0f, y, 0.0f, px, py);
            tool->OnMouseMove(px, py, MouseKeyShift);
            tool->OnLButtonDown(px, py, MouseKeyLeft | MouseKeyShift);
            for (int m = 1; m <= 20; ++m) {
                td.views.views[0].GetOpenGL().WorldToClient(-8.0f + 0.7f * static_cast<float>(m), y, 0.0f, px, py);
                const Clock::time_point t = Clock::now();
                tool->OnMouseMove(px, py, MouseKeyLeft | MouseKeyShift);
                ms.push_back(1000.0 * Seconds(t));
            }
            tool->OnLButtonUp(px, py, MouseKeyShift);
        }
    }
    tool->OnCancel();
    count = static_cast<int>(ms.size());
    return Summarise(ms);
}

}   // namespace

int main()
{
    std::vector<Result> results;
    RunObject("WaxModel", 300000, results);
    RunObject("MergedTray", 500000, results);
    double worstMove = 0.0, worstEnd = 0.0;
    std::printf("\n%-22s %8s %8s %8s %8s %8s %8s %8s\n", "case", "moves", "med ms", "p95 ms", "max ms", "end med",
                "end p95", "region");
    for (const Result& r : results) {
        std::printf("%-22s %8zu %8.2f %8.2f %8.2f %8.2f %8.2f %8.0f\n", r.label.c_str(), r.count, r.moves.median,
                    r.moves.p95, r.moves.max, r.ends.median, r.ends.p95, r.region.median);
        worstMove = std::max(worstMove, r.moves.p95);
        worstEnd = std::max(worstEnd, r.ends.p95);
    }
    int volumeCount = 0;
    double volumeOpenMs = 0.0;
    const Stats volume = RunVolumeSteps(volumeCount, volumeOpenMs);
    std::printf("%-22s %8d %8.2f %8.2f %8.2f   (volume built in %.0f ms)\n", "volume step r 1", volumeCount,
                volume.median, volume.p95, volume.max, volumeOpenMs);
    std::printf("\ngoal: moves p95 under %.0f ms: %s (%.2f ms)\n", kMoveGoalMs,
                worstMove < kMoveGoalMs ? "met" : "MISSED", worstMove);
    std::printf("goal: stroke ends p95 under %.0f ms: %s (%.2f ms)\n", kStrokeEndGoalMs,
                worstEnd < kStrokeEndGoalMs ? "met" : "MISSED", worstEnd);
    std::printf("goal: volume material step p95 under %.0f ms: %s (%.2f ms)\n", kVolumeStepGoalMs,
                volume.p95 < kVolumeStepGoalMs ? "met" : "MISSED", volume.p95);
    return 0;
}
