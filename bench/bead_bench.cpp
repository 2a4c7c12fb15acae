// Both beads of a tray: CCastVolume::SweepProfileAlongCurve with the
// circle profile (0) along two closed border curves of about 150 mm on the
// synthetic jaw, the first with lift factor 0, the second with 0.5, as the
// tray construction builds them before joining them to the tray.
//
// The curves follow the fold line of the path benchmarks' marking on both
// walls (bench/JawMarking.h) from its start past the middle of the arch and
// cross the ridge straight at both ends: the second 2 mm lower and 0.5 mm
// further out. Points 0.5 mm apart, their corners
// rounded by neighbour averaging as a drawn border is, normals horizontal
// and out of the model, every point with the same height and half-width.
//
// The sweep ends in RemoveSelfIntersections; the goal (both beads under
// 0.1 s) is for the sweep without that repair. The repair's share of each
// sweep is its own stopwatch ("**** Total ****") read back from the
// monitor's log, with the triangles it removed ("**** N SIs"); the repair is
// also timed alone on a copy of each finished bead. Best of a few rounds;
// the goal last. The program always exits 0.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "JawMarking.h"
#include "core/CORVAMonitor.h"
#include "mesh/repair/CORVARepairMesh.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "volume/booleans/CCastVolume.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kRounds = 5;
constexpr double kGoalMs = 100.0;
constexpr double kSpacing = 0.5;
constexpr int kRoundingPasses = 100;
// The borders run along both walls from the marking's start past the middle
// of the arch, which makes them about 150 mm long.
constexpr double kBorderPhiEnd = 0.55;
// The repair limit the sweep passes.
constexpr int kRepairLimit = 100;

struct Bead {
    const char* name;
    double heightBelowFold, extraOffset;
    float height, halfWidth, liftFactor;
};

// Fold points of one wall from phi a to b, about kSpacing apart.
void AppendWall(double a, double b, bool outer, double heightBelowFold, double extraOffset, std::vector<double>& xyz)
{
    const int steps = 2000;
    double last[3] = {0, 0, 0};
    double travelled = 0.0;
    for (int i = 0; i <= steps; ++i) {
        const double phi = a + (b - a) * i / steps;
        double c[2], t[2], o[2], q[3];
        orvena::bench::Arch(phi, c, t, o);
        const double offset = (outer ? 1.0 : -1.0) * (orvena::bench::kFoldOffset + extraOffset);
        q[0] = c[0] + o[0] * offset;
        q[1] = c[1] + o[1] * offset;
        q[2] = orvena::bench::kFoldHeight - heightBelowFold;
        if (i > 0)
            travelled += std::hypot(q[0] - last[0], q[1] - last[1]);
        if (i == 0 || travelled >= kSpacing) {
            xyz.insert(xyz.end(), q, q + 3);
            travelled = 0.0;
        }
        std::copy(q, q + 3, last);
    }
}

// Straight points from the last point of xyz to q (excluded), kSpacing apart.
void AppendCrossing(const double* q, std::vector<double>& xyz)
{
    const double p[3] = {xyz[xyz.size() - 3], xyz[xyz.size() - 2], xyz[xyz.size() - 1]};
    const double length = std::hypot(q[0] - p[0], q[1] - p[1]);
    const int steps = std::max(1, static_cast<int>(std::lround(length / kSpacing)));
    for (int i = 1; i < steps; ++i)
        for (int k = 0; k < 3; ++k)
            xyz.push_back(p[k] + (q[k] - p[k]) * i / steps);
}

// The closed border curve of a bead in the jaw's (tilted) frame.
CObjPtCloud MakeBorder(const Bead& bead)
{
    using namespace orvena::bench;
    std::vector<double> xyz;
    AppendWall(kPhiStart, kBorderPhiEnd, true, bead.heightBelowFold, bead.extraOffset, xyz);
    std::vector<double> inner;
    AppendWall(kBorderPhiEnd, kPhiStart, false, bead.heightBelowFold, bead.extraOffset, inner);
    AppendCrossing(inner.data(), xyz);
    xyz.insert(xyz.end(), inner.begin(), inner.end());
    AppendCrossing(xyz.data(), xyz);
    const size_t n = xyz.size() / 3;

    // Round the corners where the border crosses the ridge.
    std::vector<double> next(xyz.size());
    for (int pass = 0; pass < kRoundingPasses; ++pass) {
        for (size_t i = 0; i < n; ++i)
            for (size_t k = 0; k < 2; ++k)
                next[3 * i + k] = 0.5 * xyz[3 * i + k] +
                                  0.25 * (xyz[3 * ((i + n - 1) % n) + k] + xyz[3 * ((i + 1) % n) + k]);
        for (size_t i = 0; i < n; ++i)
            next[3 * i + 2] = xyz[3 * i + 2];
        xyz.swap(next);
    }

    // Horizontal normals out of the enclosed area (its orientation from the
    // signed area in the untilted plane).
    double area = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        area += xyz[3 * i] * xyz[3 * j + 1] - xyz[3 * j] * xyz[3 * i + 1];
    }
    const double side = area > 0.0 ? 1.0 : -1.0;
    const int32_t tag = CCastVolume::PackProfileValues(bead.height, bead.halfWidth);
    CObjPtCloud curve;
    curve.ReservePoints(static_cast<int>(n));
    for (size_t i = 0; i < n; ++i) {
        const size_t a = (i + n - 1) % n, b = (i + 1) % n;
        double tx = xyz[3 * b] - xyz[3 * a], ty = xyz[3 * b + 1] - xyz[3 * a + 1];
        const double tl = std::hypot(tx, ty);
        tx /= tl;
        ty /= tl;
        // Counter-clockwise: outward is the tangent turned clockwise.
        const double normal[3] = {side * ty, -side * tx, 0.0};
        float position[3], tilted[3];
        Tilt(&xyz[3 * i], position);
        Tilt(normal, tilted);
        curve.AddPoint(CORVAPt::At(position, tag, tilted));
    }
    curve.SetObjectTag(0);
    curve.ComputeBoundingBox();
    return curve;
}

// Seconds of the last "<label>: %f sec." line in the text, -1 without one.
double LastStopwatch(const std::string& text, const std::string& label)
{
    const size_t at = text.rfind(label + ": ");
    if (at == std::string::npos)
        return -1.0;
    return std::atof(text.c_str() + at + label.size() + 2);
}

// Triangles the repair removed: its "**** N SIs" line.
int LastRemovedCount(const std::string& text)
{
    const size_t end = text.rfind(" SIs: ");
    if (end == std::string::npos)
        return -1;
    const size_t start = text.rfind("**** ", end);
    return start == std::string::npos ? -1 : std::atoi(text.c_str() + start + 5);
}

struct BeadRun {
    double sweepMs = 1e30, repairInSweepMs = 1e30, repairAloneMs = 1e30;
    int triangles = 0, removed = -1, removedAlone = -1;
    bool repairLogged = true;
};

BeadRun RunBead(const Bead& bead, CObjPtCloud& curve)
{
    BeadRun run;
    for (int round = 0; round < kRounds; ++round) {
        CCastVolume volume;
        CObjTriMesh mesh;
        GetMonitor()->FlushLog();
        const std::uintmax_t from = orvena::bench::MonitorLogSize();
        const Clock::time_point start = Clock::now();
        volume.SweepProfileAlongCurve(curve, mesh, bead.liftFactor);
        const double ms = 1000.0 * Seconds(start);
        GetMonitor()->FlushLog();
        const std::string log = orvena::bench::MonitorLogSince(from);
        const double repair = LastStopwatch(log, "**** Total ****");
        if (repair < 0.0)
            run.repairLogged = false;
        if (ms < run.sweepMs) {
            run.sweepMs = ms;
            run.repairInSweepMs = 1000.0 * std::max(0.0, repair);
            run.removed = LastRemovedCount(log);
        }
        run.triangles = mesh.GetNumTriangles();

        // The repair alone on the finished bead.
        CObjTriMesh copy = mesh;
        CORVARepairMesh repair2;
        int deleted = 0;
        const Clock::time_point alone = Clock::now();
        repair2.RemoveSelfIntersections(copy, copy, kRepairLimit, &deleted);
        run.repairAloneMs = std::min(run.repairAloneMs, 1000.0 * Seconds(alone));
        run.removedAlone = deleted;
    }
    return run;
}

}   // namespace

int main()
{
    const Bead beads[] = {
        {"bead 1 (lift 0)", 0.0, 0.0, 1.0f, 1.0f, 0.0f},
        {"bead 2 (lift 0.5)", 2.0, 0.5, 1.2f, 0.8f, 0.5f},
    };
    CORVAPtCloudFunc func;
    double withoutRepairMs = 0.0, totalMs = 0.0;
    bool logged = true;
    for (const Bead& bead : beads) {
        CObjPtCloud curve = MakeBorder(bead);
        const BeadRun run = RunBead(bead, curve);
        const double without = run.sweepMs - (run.repairLogged ? run.repairInSweepMs : run.repairAloneMs);
        logged = logged && run.repairLogged;
        withoutRepairMs += without;
        totalMs += run.sweepMs;
        std::printf("%s: curve %.1f mm, %d points; height %.2f, half-width %.2f mm\n", bead.name,
                    func.GetPolylineLength(curve, true), curve.GetNumPoints(), bead.height, bead.halfWidth);
        std::printf("  SweepProfileAlongCurve %.2f ms, %d triangles (best of %d)\n", run.sweepMs, run.triangles,
                    kRounds);
        if (run.repairLogged)
            std::printf("  its RemoveSelfIntersections %.2f ms (%d triangles removed); sweep without it %.2f ms\n",
                        run.repairInSweepMs, run.removed, without);
        else
            std::printf("  its RemoveSelfIntersections not in the log; sweep without the repair alone %.2f ms\n",
                        without);
        std::printf("  RemoveSelfIntersections alone on the bead: %.2f ms (%d triangles removed)\n", run.repairAloneMs,
                    run.removedAlone);
    }
    std::printf("both beads: %.2f ms with the repair\n", totalMs);
    std::printf("%s: both beads without RemoveSelfIntersections %.2f ms%s (goal < %.0f ms)\n",
                withoutRepairMs < kGoalMs ? "PASS" : "FAIL", withoutRepairMs, logged ? "" : " (repair timed alone)",
                kGoalMs);
    return 0;
}
