// The idle work of the main window's commands on a document of 10,000
// objects (5,000 meshes and 5,000 point clouds, alternating, the named
// objects of a tray order at the end of the list), in the running program
// under Xvfb:
// - the update handlers of tool bar 448, run every 100 ms;
// - the update handlers of each popup of the main menu, run when it is
//   shown (the slowest popup is reported);
// - every action of the window at once (menus, tool bar, accelerators);
// - command 33520's third-stage request, which leaves out a temporary list of
//   the primary and secondary selection (5,000 meshes), up to the open
//   single-object dialog listing the other 2,500 meshes (its closing is
//   printed apart).
//
// Figures are medians of their rounds in milliseconds; goals: an update pass
// <= 1 ms (1 % of the tool bar's tick), the request <= 50 ms. No other program
// runs these handlers, so there is no peer. The load average closes the
// output. The program exits 0 also where it cannot start (no display).
//
// Usage: xvfb-run -a menu_update_bench [rounds (default 21)]

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "MainWindowBench.h"
#include "app/ObjectCommands.h"
#include "document/CORVADispatcher.h"
#include "document/CObjectSelectionDlg.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "support/MeshShapes.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kMeshes = 5000;
constexpr int kClouds = 5000;
constexpr double kUpdateGoalMs = 1.0;
constexpr double kRequestGoalMs = 50.0;
constexpr int kBuildCylinderConnector = 33520;

CObjTriMesh* SmallMesh(const std::string& name)
{
    auto* mesh = new CObjTriMesh(orvena::test::MakeTetrahedron());
    mesh->SetName(name);
    return mesh;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Milliseconds of one call of f, the median of `rounds`.
template <class F>
double MedianMs(int rounds, F f)
{
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        f();
        ms.push_back(1000.0 * Seconds(start));
    }
    return Median(ms);
}

}   // namespace

int main(int argc, char** argv)
{
    int rounds = 21;
    if (argc > 1)
        rounds = std::max(1, std::atoi(argv[1]));
    int qtArgc = 1;
    orvena::bench::MainWindowSession session;
    if (!session.Start(qtArgc, argv)) {
        orvena::bench::PrintLoad("at the end");
        return 0;
    }
    CMainFrame* frame = session.Frame();
    CORVADoc* doc = session.App().GetDocument();

    std::vector<CORVAObject*> meshes;
    for (int i = 0; i < std::max(kMeshes, kClouds); ++i) {
        if (i < kMeshes) {
            const char* orderNames[] = {"WorkModel", "MergedTray", "WaxModel", "OccPlane", "ImpCyl"};
            const int fromEnd = kMeshes - 1 - i;
            CObjTriMesh* mesh = SmallMesh(fromEnd < 5 ? orderNames[fromEnd] : "Mesh " + std::to_string(i));
            if (fromEnd == 5)
                mesh->SetStatus("CastConst");
            doc->AddObject(nullptr, mesh, 0);
            meshes.push_back(mesh);
        }
        if (i < kClouds) {
            auto* cloud = new CObjPtCloud();
            for (int k = 0; k < 20; ++k) {
                CORVAPt p;
                p.x = static_cast<float>(k);
                cloud->AddPoint(p);
            }
            cloud->SetName("Cloud " + std::to_string(i));
            doc->AddObject(nullptr, cloud, 0);
        }
    }
    std::printf("Document: %d meshes, %d clouds (%d objects)\n", kMeshes, kClouds, doc->GetObjects().GetCount());

    // Warm up: every handler once.
    frame->UpdateAllActions();

    QToolBar* bar = frame->ToolBar();
    // One pass over the buttons, as the window's tick makes it.
    const double toolBarMs = MedianMs(rounds, [&] {
        const orvena::app::UpdatePass pass;
        for (QAction* a : bar->actions())
            frame->UpdateAction(a);
    });

    double slowestMenuMs = 0.0;
    std::string slowestMenu;
    std::vector<QMenu*> menus;
    for (QAction* top : frame->menuBar()->actions())
        if (QMenu* m = top->menu()) {
            menus.push_back(m);
            for (QAction* sub : m->actions())
                if (sub->menu())
                    menus.push_back(sub->menu());
        }
    for (QMenu* m : menus) {
        const double ms = MedianMs(rounds, [&] { frame->UpdateMenuActions(m); });
        if (ms > slowestMenuMs) {
            slowestMenuMs = ms;
            slowestMenu = m->title().remove(QLatin1Char('&')).toStdString();
        }
    }
    const double allMs = MedianMs(rounds, [&] { frame->UpdateAllActions(); });
    // The dearest single handlers, for where a pass spends its time.
    std::vector<std::pair<double, int>> perAction;
    for (QAction* a : frame->findChildren<QAction*>())
        if (!a->isSeparator() && !a->menu() && a->data().isValid())
            perAction.emplace_back(MedianMs(rounds, [&] { frame->UpdateAction(a); }), a->data().toInt());
    std::sort(perAction.rbegin(), perAction.rend());

    // 33520 at its third stage: the pre element and the post element were
    // chosen; the request leaves out both selections.
    std::vector<CORVAObject*> first(meshes.begin(), meshes.begin() + kMeshes / 4);
    std::vector<CORVAObject*> second(meshes.begin() + kMeshes / 4, meshes.begin() + kMeshes / 2);
    bool listed = true;
    std::vector<double> requestRounds, cancelRounds;
    for (int r = 0; r < rounds; ++r) {
        doc->m_nCommandId = kBuildCylinderConnector;
        doc->m_nSelectionSlot = 2;
        doc->m_Selection1 = first;
        doc->m_Selection2 = second;
        auto start = Clock::now();
        DispatchCommand(doc);
        requestRounds.push_back(1000.0 * Seconds(start));
        auto* dialog = dynamic_cast<CObjectSelectionDlg*>(frame->GetInteractionElement());
        if (!dialog || dialog->GetWindow()->GetItemCount(CObjectSelectionDlg::IDC_LIST) != kMeshes / 2)
            listed = false;
        start = Clock::now();
        if (dialog)
            dialog->OnCancel();
        cancelRounds.push_back(1000.0 * Seconds(start));
    }
    const double requestMs = Median(requestRounds);
    const double cancelMs = Median(cancelRounds);
    // The gathering alone, without the dialog.
    std::vector<CORVAObject*> chosen = first;
    chosen.insert(chosen.end(), second.begin(), second.end());
    const double gatherMs = MedianMs(rounds, [&] {
        std::vector<CORVAObject*> out;
        doc->CollectObjects({kindTriMesh}, out, &chosen);
    });
    if (!listed)
        std::printf("33520: the dialog did not list the 2,500 meshes left\n");

    struct Figure {
        std::string what;
        double ms;
        double goal;
    };
    const Figure figures[] = {
        {"tool bar 448 update pass", toolBarMs, kUpdateGoalMs},
        {"slowest menu update pass (" + slowestMenu + ")", slowestMenuMs, kUpdateGoalMs},
        {"every action of the window", allMs, kUpdateGoalMs},
        {"33520 third-stage request leaving out 5,000", requestMs, kRequestGoalMs},
    };
    std::printf("median of %d rounds:\n", rounds);
    std::printf("  dearest update handlers:");
    for (size_t i = 0; i < perAction.size() && i < 6; ++i)
        std::printf(" %d %.3f ms%s", perAction[i].second, perAction[i].first, i + 1 < 6 ? "," : "\n");
    std::printf("  33520 gathering alone (no dialog) %.3f ms; closing its dialog %.3f ms\n", gatherMs, cancelMs);
    for (const Figure& f : figures)
        std::printf("  %-52s %8.3f ms  (goal <= %.0f ms: %s)\n", f.what.c_str(), f.ms, f.goal,
                    f.ms <= f.goal ? "met" : "NOT met");
    orvena::bench::PrintLoad("at the end");
    return 0;
}
