// The semi-automatic prep-line tool's handlers on the lab-size jaw (about
// 300 k and 1.3 M triangles), driven headless as the tests drive it:
// client-pixel events into the views' handlers through an orthographic CPU
// camera looking down onto the arch at about 0.04 mm per pixel.
//
// Strokes along the ridge in five places of the arch: the pointer moves in
// 0.5 mm steps along the arch's centre line and clicks 6 to 20 mm after the
// last click. Each move recomputes the preview (the pick, the curvature A*
// from the segment start to the pointer, the smoothing and the feet on the
// mesh); each click commits the preview short of it and routes the rest
// again. Moves count when the pointer is 2 to 20 mm from the segment start.
//
// Milliseconds, median, 95th percentile and max; the tool's opening (path
// finder, curvature costs, grid) once per size. The goal closes the output:
// a move's 95th percentile under 16 ms at 300 k triangles, printed as the
// ratio to 16 ms. The program always exits 0.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "JawMarking.h"
#include "analysis/curves/CORVACurvatures.h"
#include "analysis/curves/CSemiAutoPLDlg.h"
#include "core/CORVAMonitor.h"
#include "mesh/resolution/VertexCurvature.h"
#include "objects/CObjTriMesh.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr double kFrameMs = 16.0;
constexpr int kWidth = 1600, kHeight = 1200;
constexpr float kHalfWidth = 32.0f;
constexpr int kRegions = 5;
constexpr double kMoveStep = 0.5;
constexpr double kPickGaps[] = {20.0, 9.0, 14.0, 6.0, 17.0, 11.0};
constexpr int kGapCount = static_cast<int>(sizeof(kPickGaps) / sizeof(kPickGaps[0]));
// Arc length of each stroke along the centre line (mm).
constexpr double kStrokeLength = 45.0;

struct Spread {
    double median = -1.0, p95 = -1.0, max = -1.0;
    int count = 0;
};

Spread Summarise(std::vector<double> ms)
{
    Spread s;
    s.count = static_cast<int>(ms.size());
    if (ms.empty())
        return s;
    std::sort(ms.begin(), ms.end());
    s.median = ms[ms.size() / 2];
    s.p95 = ms[static_cast<size_t>(std::ceil(0.95 * static_cast<double>(ms.size()))) - 1];
    s.max = ms.back();
    return s;
}

void PrintSpread(const char* label, const Spread& s)
{
    std::printf("  %-34s %4d events: median %7.2f ms, 95th percentile %7.2f ms, max %7.2f ms\n", label, s.count,
                s.median, s.p95, s.max);
}

// The arch's centre line at phi seen from above (the jaw's tilt applied),
// lifted well above the ridge; the ray down from it hits the ridge.
void CentreAbove(double phi, float* point)
{
    double c[2], t[2], o[2];
    orvena::bench::Arch(phi, c, t, o);
    const double q[3] = {c[0], c[1], 30.0};
    orvena::bench::Tilt(q, point);
}

// The angle after `length` mm along the centre line from phi (forward).
double PhiAfter(double phi, double length)
{
    double walked = 0.0;
    const double step = 0.001;
    while (walked < length && phi < orvena::bench::kPhiMax - 0.05) {
        // The centre line's speed |dc / dphi|.
        walked += step * std::hypot(orvena::bench::kArchA * std::cos(phi), orvena::bench::kArchB * std::sin(phi));
        phi += step;
    }
    return phi;
}

struct SizeFigures {
    int triangles = 0;
    double openMs = 0.0;
    Spread moves, clicks;
    int misses = 0, linePoints = 0;
    double peakMb = 0.0;
};

SizeFigures RunSize(int size)
{
    SizeFigures f;
    orvena::test::ToolDocument td;
    auto* jaw = new CObjTriMesh(orvena::bench::MakeJaw(size));
    jaw->ComputeBoundingBox();
    f.triangles = jaw->GetNumTriangles();
    td.doc.AddObject(nullptr, jaw, 0);
    orvena::test::RecordingView& view = td.views.Main();
    float centre[3];
    CentreAbove(0.0, centre);
    view.LookDownZ(centre[0], centre[1] - 12.0f, kHalfWidth, kWidth, kHeight);

    std::vector<double> moveMs, clickMs;
    const double span = 2.0 * orvena::bench::kPhiMax - 0.2;
    for (int region = 0; region < kRegions; ++region) {
        const double phiStart = -orvena::bench::kPhiMax + 0.1 + span * region / kRegions;
        auto* tool = new CSemiAutoPLDlg;
        tool->SetObjectList({jaw});
        const auto open = Clock::now();
        tool->Create(CInteractionDlg::EmptyTemplate);
        f.openMs = std::max(f.openMs, 1e3 * Seconds(open));
        const auto pixelAt = [&](double phi, std::array<int, 2>& pixel) {
            float p[3];
            CentreAbove(phi, p);
            float hit[3];
            int triangle = -1;
            return view.GetOpenGL().WorldToClient(p[0], p[1], p[2], pixel[0], pixel[1]) &&
                   tool->PickStump(pixel[0], pixel[1], hit, triangle);
        };
        std::array<int, 2> pixel{};
        if (!pixelAt(phiStart, pixel)) {
            ++f.misses;
            tool->OnCancel();
            continue;
        }
        view.OnMouseMove(pixel[0], pixel[1], 0);
        view.OnLButtonDown(pixel[0], pixel[1], MouseKeyLeft);
        view.OnLButtonUp(pixel[0], pixel[1], 0);
        double walked = 0.0, sinceClick = 0.0, phi = phiStart;
        int gap = region;
        while (walked < kStrokeLength) {
            phi = PhiAfter(phi, kMoveStep);
            walked += kMoveStep;
            sinceClick += kMoveStep;
            if (!pixelAt(phi, pixel)) {
                ++f.misses;
                continue;
            }
            const auto start = Clock::now();
            view.OnMouseMove(pixel[0], pixel[1], 0);
            const double ms = 1e3 * Seconds(start);
            if (sinceClick >= 2.0 && sinceClick <= 20.0)
                moveMs.push_back(ms);
            if (sinceClick >= kPickGaps[gap % kGapCount]) {
                const auto click = Clock::now();
                view.OnLButtonDown(pixel[0], pixel[1], MouseKeyLeft);
                clickMs.push_back(1e3 * Seconds(click));
                view.OnLButtonUp(pixel[0], pixel[1], 0);
                sinceClick = 0.5;
                ++gap;
            }
        }
        f.linePoints += tool->m_PrepLine.GetNumPoints();
        tool->OnCancel();
    }
    f.moves = Summarise(moveMs);
    f.clicks = Summarise(clickMs);
    f.peakMb = orvena::bench::PeakMb();
    return f;
}

}   // namespace

int main()
{
    ScopedLoggingOff quiet(GetMonitor());
    // The curvature costs come from the estimator the application installs.
    orvena::mesh::SetVertexCurvatureFunction(
        [](CObjTriMesh& mesh, std::vector<float>& values, float maxValue, float radius) {
            return CORVACurvatures().ComputeVertexCurvatures(mesh, values, maxValue, radius);
        });
    std::vector<SizeFigures> all;
    for (int size : {orvena::bench::kJawTriangles, orvena::bench::kLargeJawTriangles}) {
        const SizeFigures f = RunSize(size);
        std::printf("jaw %d triangles, view %.3f mm per pixel, %d strokes of %.0f mm\n", f.triangles,
                    2.0 * kHalfWidth / kWidth, kRegions, kStrokeLength);
        std::printf("  opening the tool (curvature costs, path finder, grid): %.1f ms\n", f.openMs);
        PrintSpread("mouse move (preview path)", f.moves);
        PrintSpread("click (commit and new preview)", f.clicks);
        std::printf("  %d committed line points in all, %d aimed points missed the mesh\n", f.linePoints, f.misses);
        std::printf("  peak memory %.0f MB\n", f.peakMb);
        std::fflush(stdout);
        all.push_back(f);
    }
    std::printf("goal: a mouse move's 95th percentile under %.0f ms at %d triangles\n", kFrameMs,
                all.front().triangles);
    for (const SizeFigures& f : all)
        std::printf("  %s %d triangles: p95 %.3f ms, ratio to %.0f ms %.3f\n",
                    f.moves.p95 < kFrameMs ? "PASS" : (f.triangles == all.front().triangles ? "FAIL" : "info"),
                    f.triangles, f.moves.p95, kFrameMs, f.moves.p95 / kFrameMs);
    return 0;
}
