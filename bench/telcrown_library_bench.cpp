// The library crown's interaction steps of the telescopic crown construction
// on the realistic 60 k molar: turns in the four axis modes, moves in the four
// modes and wheel scaling, each event timed (goal: p95 <= 16 ms). Peer: the
// same crown's points and normals turned and shifted by one Eigen affine
// product (what any rigid step of a mesh this size must at least cost),
// alternated with our turn steps A B A B A B in one process; the median of
// the per-round ratios and the load average come last.

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <Eigen/Geometry>

#include "BenchSupport.h"
#include "objects/CObjTriMesh.h"
#include "restorations/telescopic/CCastTelCrown.h"
#include "support/TelescopicMolar.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int ViewSize = 800;
constexpr int EventsPerMode = 60;

// The crown with its own frame at its centroid, seen from above.
struct Scene {
    Scene()
    {
        td.views.Main().LookDownZ(0.0f, 0.0f, 20.0f, ViewSize, ViewSize);
        td.app.m_Settings.m_fAlignFactor = 0.5f;
        crown = orvena::test::telescopic::MolarCrown(orvena::test::telescopic::Density::Realistic);
        crown.m_bCenterValid = 0;
        crown.GetCenter(tel.m_LibCenter);
    }
    orvena::test::ToolDocument td;
    CObjTriMesh crown;
    CCastTelCrown tel;
};

double TimedMs(auto&& f)
{
    const auto t0 = Clock::now();
    f();
    return 1000.0 * Seconds(t0);
}

// One round of turn events: EventsPerMode small drags in each mode.
std::vector<double> TurnRound(Scene& s)
{
    std::vector<double> ms;
    for (int mode = CCastTelCrown::LibAxisMode2; mode <= CCastTelCrown::LibAxisFree; ++mode)
        for (int i = 0; i < EventsPerMode; ++i) {
            const int x0 = 400 + (i % 9), y0 = 380 + (i % 7);
            ms.push_back(
                TimedMs([&] { s.tel.RotateLibraryCrown(s.crown, x0 + 3 - (i % 5), x0, y0 + 2 - (i % 3), y0, mode); }));
        }
    return ms;
}

std::vector<double> MoveRound(Scene& s)
{
    std::vector<double> ms;
    for (int mode = CCastTelCrown::LibAxisMode2; mode <= CCastTelCrown::LibAxisFree; ++mode)
        for (int i = 0; i < EventsPerMode; ++i) {
            const float start[3] = {0.0f, 0.0f, 0.0f};
            const float sign = i % 2 ? -1.0f : 1.0f;
            const float current[3] = {0.1f * sign, 0.07f * sign, -0.05f * sign};
            ms.push_back(TimedMs([&] { s.tel.MoveLibraryCrown(s.crown, start, current, mode); }));
        }
    return ms;
}

// Wheel notches up and down, as the wizard scales: delta / 4800 + 1.
std::vector<double> ScaleRound(Scene& s)
{
    std::vector<double> ms;
    for (int mode = CCastTelCrown::LibAxisMode2; mode <= CCastTelCrown::LibAxisFree; ++mode)
        for (int i = 0; i < 20; ++i) {
            const float factor = (i % 2 ? -120.0f : 120.0f) / 4800.0f + 1.0f;
            ms.push_back(TimedMs([&] { s.tel.ScaleLibraryCrown(s.crown, factor, mode); }));
        }
    return ms;
}

// The peer: points and normals of the crown by one small turn about its
// centre, as Eigen products over the vertex array in place.
std::vector<double> PeerRound(Scene& s)
{
    static_assert(sizeof(CORVAPt) % sizeof(float) == 0);
    constexpr Eigen::Index stride = sizeof(CORVAPt) / sizeof(float);
    using Strided = Eigen::Map<Eigen::Matrix3Xf, 0, Eigen::OuterStride<stride>>;
    std::vector<double> ms;
    const Eigen::Vector3f c(s.tel.m_LibCenter[0], s.tel.m_LibCenter[1], s.tel.m_LibCenter[2]);
    for (int i = 0; i < 4 * EventsPerMode; ++i) {
        const Eigen::Affine3f t = Eigen::Translation3f(c) *
                                  Eigen::AngleAxisf(0.01f * (i % 2 ? -1.0f : 1.0f), Eigen::Vector3f::UnitZ()) *
                                  Eigen::Translation3f(-c);
        ms.push_back(TimedMs([&] {
            const Eigen::Index n = s.crown.GetNumPoints();
            Strided points(&s.crown.m_vPoints[0].x, 3, n);
            Strided normals(&s.crown.m_vPoints[0].nx, 3, n);
            points = (t.linear() * points).colwise() + t.translation();
            normals = t.linear() * normals;
            s.crown.ComputeBoundingBox();
        }));
    }
    return ms;
}

}   // namespace

int main()
{
    orvena::bench::PrintLoad("at start");
    Scene s;
    std::printf("crown: %d vertices, %d triangles; %d OpenMP threads\n", s.crown.GetNumPoints(),
                s.crown.GetNumTriangles(), omp_get_max_threads());
    std::vector<double> turns, peers, ratios;
    for (int round = 0; round < 3; ++round) {
        const std::vector<double> a = TurnRound(s);
        const std::vector<double> b = PeerRound(s);
        turns.insert(turns.end(), a.begin(), a.end());
        peers.insert(peers.end(), b.begin(), b.end());
        const double ma = orvena::bench::Median(a), mb = orvena::bench::Median(b);
        ratios.push_back(ma / mb);
        std::printf("round %d: turn median %.3f ms, Eigen turn median %.3f ms\n", round, ma, mb);
    }
    const std::vector<double> moves = MoveRound(s), scales = ScaleRound(s);
    const auto turn = orvena::bench::SummariseEvents(turns), peer = orvena::bench::SummariseEvents(peers);
    const auto move = orvena::bench::SummariseEvents(moves), scale = orvena::bench::SummariseEvents(scales);
    std::printf("turn ms: median %.3f p95 %.3f max %.3f (%zu events)\n", turn.median, turn.p95, turn.max, turns.size());
    std::printf("move ms: median %.3f p95 %.3f max %.3f (%zu events)\n", move.median, move.p95, move.max, moves.size());
    std::printf("scale ms: median %.3f p95 %.3f max %.3f (%zu events)\n", scale.median, scale.p95, scale.max,
                scales.size());
    std::printf("Eigen turn ms: median %.3f p95 %.3f max %.3f\n", peer.median, peer.p95, peer.max);
    std::printf("ratios:\n");
    std::printf("  turn step / Eigen turn of the vertex array, median of 3 rounds: %.3f (for information)\n",
                orvena::bench::Median(ratios));
    std::printf("  turn p95 / 16 ms: %.3f (goal <= 1)\n", turn.p95 / 16.0);
    std::printf("  move p95 / 16 ms: %.3f (goal <= 1)\n", move.p95 / 16.0);
    std::printf("  scale p95 / 16 ms: %.3f (goal <= 1)\n", scale.p95 / 16.0);
    orvena::bench::PrintLoad("at end");
    return 0;
}
