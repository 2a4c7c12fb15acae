// The milling player's timer tick and its Goto, headless: a pocket raster
// of 12 k points on the disc stock ("Low" precision). Ours: one tick of
// timer 1 at step size 10 (CCAMSimulationDlg::OnPlayTimer through the
// platform's timers, the animation's snapshot writes included), and a Goto
// 1500 points ahead (the dialog answered by a script, the fast move's pump
// polled every step). The peer: the path object stepped forward the same
// points straight, without the player. Goals: tick p95 <= 16 ms, Goto <=
// 50 ms.
//
// Ours and the peer alternate A B A B A B in one process; the median ratios
// and the load average come last.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "cam/CAMJobFiles.h"
#include "cam/CCAMObj3AxMilling.h"
#include "cam/CCAMSimDialogs.h"
#include "cam/CCAMSimulationDlg.h"
#include "cam/CORVACAMSimulation.h"
#include "platform/testing/TestDoubles.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Median;
using orvena::bench::Seconds;

// Rows 0.1 mm apart over y -6..6, points 0.1 mm apart over x -5..5, a
// wave of 0.3 mm on a 1 mm deep pocket.
std::string PocketJob(int rows)
{
    std::string text = orvena::test::DiscJobHeader() + "ZP -500,-600,800\n";
    char line[64];
    for (int r = 0; r < rows; ++r) {
        for (int k = 0; k <= 100; ++k) {
            const int x = r % 2 == 0 ? -500 + 10 * k : 500 - 10 * k;
            const int y = -600 + 10 * r;
            const int z = 500 + static_cast<int>(std::lround(30.0 * std::sin(0.05 * x + 0.07 * y)));
            std::snprintf(line, sizeof line, "ZM %d,%d,%d\n", x, y, z);
            text += line;
        }
    }
    return text;
}

struct Player {
    explicit Player(const std::string& path)
    {
        CORVACAMSimulation simulation;
        player = new CCAMSimulationDlg(simulation.ImportFile(path));
        player->Create(CCAMSimulationDlg::IDD);
    }
    ~Player() { player->DestroyWindow(); }
    CCAMObj3AxMilling& Job() { return *player->GetPathObject(); }
    CCAMSimulationDlg* player;
};

}   // namespace

int main()
{
    orvena::platform::testing::TestServices services;
    orvena::test::CAMJobFolder folder("player_bench");
    const std::string path = folder.Write("pocket.fer", PocketJob(120));

    // ---- ticks: 20 ticks per round of each, A B alternated ----
    std::vector<double> tickMs, peerMs, tickRatios;
    {
        Player a(path);
        Player b(path);
        // Past the tool's approach, into the cutting.
        for (Player* p : {&a, &b})
            while (p->Job().m_nCurrentPoint < 10)
                p->player->OnSingleStep();
        a.player->OnPlay();
        for (int round = 0; round < 6; ++round) {
            std::vector<double> ours, peer;
            for (int t = 0; t < 20; ++t) {
                auto start = Clock::now();
                services.timers.FireAll();
                ours.push_back(1000.0 * Seconds(start));
                start = Clock::now();
                for (int k = 0; k < a.player->m_nStepSize; ++k) {
                    if (b.Job().StepForward() == 0)
                        b.Job().WriteSnapshot();
                }
                peer.push_back(1000.0 * Seconds(start));
            }
            tickMs.insert(tickMs.end(), ours.begin(), ours.end());
            peerMs.insert(peerMs.end(), peer.begin(), peer.end());
            tickRatios.push_back(Median(ours) / std::max(Median(peer), 1e-9));
        }
        a.player->OnStop();
    }
    const auto tick = orvena::bench::SummariseEvents(tickMs);
    const auto peerTick = orvena::bench::SummariseEvents(peerMs);
    std::printf("player tick (step size 10): median %.3f ms, p95 %.3f ms, max %.3f ms (goal p95 <= 16 ms)\n",
                tick.median, tick.p95, tick.max);
    std::printf("straight 10 steps:          median %.3f ms, p95 %.3f ms\n", peerTick.median, peerTick.p95);

    // ---- Goto 1500 points ahead, A B alternated ----
    std::vector<double> gotoMs, gotoPeerMs, gotoRatios;
    for (int round = 0; round < 6; ++round) {
        Player a(path);
        Player b(path);
        for (Player* p : {&a, &b})
            while (p->Job().m_nCurrentPoint < 10)
                p->player->OnSingleStep();
        const int target = a.Job().m_nCurrentPoint + 1500;
        services.ui.ExpectDialog(CCAMSimGotoDlg::IDD, [target](orvena::platform::DialogModel& m) {
            m.SetText(CCAMSimGotoDlg::IDC_COMMAND, std::to_string(target));
            return true;
        });
        auto start = Clock::now();
        a.player->OnGoto();
        const double ours = 1000.0 * Seconds(start);
        start = Clock::now();
        while (b.Job().m_nCurrentPoint < target && b.Job().StepForward() == 0)
            b.Job().WriteSnapshot();
        const double peer = 1000.0 * Seconds(start);
        if (a.Job().m_nCurrentPoint != target)
            std::printf("goto missed its target: %d of %d\n", a.Job().m_nCurrentPoint, target);
        gotoMs.push_back(ours);
        gotoPeerMs.push_back(peer);
        gotoRatios.push_back(ours / std::max(peer, 1e-9));
    }
    std::printf("goto +1500 points: median %.2f ms, max %.2f ms (goal <= 50 ms); straight steps median %.2f ms\n",
                Median(gotoMs), *std::max_element(gotoMs.begin(), gotoMs.end()), Median(gotoPeerMs));

    std::printf("median ratio player tick / straight steps: %.3f\n", Median(tickRatios));
    std::printf("median ratio goto / straight steps: %.3f\n", Median(gotoRatios));
    orvena::bench::PrintLoad("at the end");
    return 0;
}
