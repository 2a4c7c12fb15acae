// The milling player through its element, headless: buttons by control id,
// timer 1 through ManualTimers, the fast moves' Stop click through the
// scripted event pump, the dialogs through ScriptedUi.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cam/CAMJobFiles.h"
#include "cam/CCAMObj3AxMilling.h"
#include "cam/CCAMSimDialogs.h"
#include "cam/CCAMSimulationDlg.h"
#include "cam/CORVACAMSimulation.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::platform::DialogModel;
using orvena::test::CAMJobFolder;
using P = CCAMSimulationDlg;

// A raster pocket on the disc stock: 30 rows of 101 points, 3031 points.
std::string RasterJob()
{
    std::string text = orvena::test::DiscJobHeader();
    text += "ZP -500,-500,800\n";
    for (int row = 0; row < 30; ++row) {
        const int y = -500 + 30 * row;
        for (int k = 0; k <= 100; ++k) {
            const int x = row % 2 == 0 ? -500 + 10 * k : 500 - 10 * k;
            text += "ZM " + std::to_string(x) + "," + std::to_string(y) + ",550\n";
        }
    }
    return text;
}

class CAMPlayer : public ::testing::Test {
protected:
    void Open(const std::string& name, const std::string& text)
    {
        CORVACAMSimulation simulation;
        CCAMObj3AxMilling* object = simulation.ImportFile(folder.Write(name, text));
        ASSERT_NE(object, nullptr);
        player = new CCAMSimulationDlg(object);
        ASSERT_TRUE(player->Create(P::IDD));
        player->ShowWindow(true);
    }
    void TearDown() override
    {
        if (player)
            player->DestroyWindow();
    }
    void Click(int id) { player->OnCommand(id, NotifyClicked); }
    CCAMObj3AxMilling& Job() { return *player->GetPathObject(); }
    // Plays forward until the tool cuts (the approach phases take ticks).
    void SingleStepTo(int point)
    {
        for (int guard = 0; Job().m_nCurrentPoint < point && guard < 100000; ++guard)
            Click(P::IDC_SINGLE_STEP);
        ASSERT_EQ(Job().m_nCurrentPoint, point);
    }

    orvena::test::ToolDocument td;
    CAMJobFolder folder{"player"};
    CCAMSimulationDlg* player = nullptr;
};

TEST_F(CAMPlayer, OpeningSwitchesPaneTwoAndClosingGivesItBack)
{
    td.services.status.SetProgressPaneLayout({false, 200});
    Open("open.fer", orvena::test::DiscJob());
    EXPECT_EQ(td.views.Current(), player);
    const auto layout = td.services.status.GetProgressPaneLayout();
    EXPECT_TRUE(layout.textPane);
    EXPECT_EQ(layout.width, P::StatusPaneWidth);
    EXPECT_EQ(td.services.status.GetText(0), "Ready");
    EXPECT_EQ(Job().m_nDiagramLayout, 7);
    for (const P::Button& b : P::Buttons())
        EXPECT_EQ(player->GetWindow()->GetItemToolTip(b.id), b.toolTip) << b.id;
    float box[6];
    ASSERT_TRUE(player->GetExtent(box[0], box[1], box[2], box[3], box[4], box[5]));
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(box[k], Job().m_fStockBox[k]);
    // Enter, Escape in the panel and Escape in the view leave it running.
    player->OnOK();
    player->OnCancel();
    player->OnKeyDown(VirtualKeyEscape, 1, 0);
    EXPECT_FALSE(player->IsWindowDestroyed());

    player->DestroyWindow();
    player = nullptr;
    EXPECT_EQ(td.views.Current(), nullptr);
    EXPECT_FALSE(td.services.status.GetProgressPaneLayout().textPane);
    EXPECT_EQ(td.services.status.GetProgressPaneLayout().width, 200);
}

TEST_F(CAMPlayer, PlayRunsStepSizeStepsPerTickAndStopKillsTheTimer)
{
    Open("play.fer", RasterJob());
    Click(P::IDC_PLAY);
    EXPECT_EQ(player->GetState(), P::Playing);
    EXPECT_EQ(td.services.status.GetText(0), "Playing...");
    EXPECT_EQ(td.services.timers.Running(), 1);
    // Play while playing does nothing: still one timer.
    Click(P::IDC_PLAY);
    EXPECT_EQ(td.services.timers.Running(), 1);
    // Through the approach phases until points are simulated, then 10
    // steps (points) per tick.
    for (int guard = 0; Job().m_nCurrentPoint < 5 && guard < 1000; ++guard)
        td.services.timers.FireAll();
    const int before = Job().m_nCurrentPoint;
    td.services.timers.FireAll();
    EXPECT_EQ(Job().m_nCurrentPoint, before + 10);
    Click(P::IDC_STOP);
    EXPECT_EQ(player->GetState(), P::Stopped);
    EXPECT_EQ(td.services.timers.Running(), 0);
    EXPECT_EQ(td.services.status.GetText(0), "Ready");
}

TEST_F(CAMPlayer, StepSizeZeroStopsAtTheFirstTickAndAChangedStepSizeEmptiesTheBuffer)
{
    Open("options.fer", RasterJob());
    SingleStepTo(1200);
    Click(P::IDC_STEP_BACKWARD);
    EXPECT_EQ(Job().m_nCurrentPoint, 1199);
    ASSERT_FALSE(Job().m_vBuffer.empty());

    // The same step size keeps the buffer.
    td.services.ui.ExpectDialog(CCAMSimOptionsDlg::IDD, [](DialogModel& m) {
        EXPECT_EQ(m.GetInt(CCAMSimOptionsDlg::IDC_STEP_SIZE), 10);
        EXPECT_EQ(m.GetInt(CCAMSimOptionsDlg::IDC_TIMING), 10);
        EXPECT_TRUE(m.GetBool(CCAMSimOptionsDlg::IDC_TOOL_LOAD));
        m.SetBool(CCAMSimOptionsDlg::IDC_REMOVAL, false);
        return true;
    });
    Click(P::IDC_OPTIONS);
    EXPECT_FALSE(Job().m_vBuffer.empty());
    EXPECT_EQ(Job().m_nDiagramLayout, 5);

    td.services.ui.ExpectDialog(CCAMSimOptionsDlg::IDD, [](DialogModel& m) {
        m.SetInt(CCAMSimOptionsDlg::IDC_STEP_SIZE, 0);
        return true;
    });
    Click(P::IDC_OPTIONS);
    EXPECT_TRUE(Job().m_vBuffer.empty());
    EXPECT_EQ(Job().m_nBufferIndex, -1);
    EXPECT_EQ(player->m_nStepSize, 0);
    // Cancel changes nothing.
    td.services.ui.ExpectDialog(CCAMSimOptionsDlg::IDD, [](DialogModel& m) {
        m.SetInt(CCAMSimOptionsDlg::IDC_STEP_SIZE, 7);
        return false;
    });
    Click(P::IDC_OPTIONS);
    EXPECT_EQ(player->m_nStepSize, 0);

    Click(P::IDC_PLAY);
    ASSERT_EQ(player->GetState(), P::Playing);
    const int point = Job().m_nCurrentPoint;
    td.services.timers.FireAll();
    EXPECT_EQ(player->GetState(), P::Stopped);
    EXPECT_EQ(Job().m_nCurrentPoint, point);
    EXPECT_EQ(td.services.timers.Running(), 0);
    EXPECT_TRUE(td.services.ui.Done());
}

TEST_F(CAMPlayer, PlayBackwardStepsBackUntilTheBufferEnds)
{
    Open("back.fer", RasterJob());
    SingleStepTo(1050);
    Click(P::IDC_PLAY_BACKWARD);
    EXPECT_EQ(player->GetState(), P::PlayingBackward);
    EXPECT_EQ(td.services.status.GetText(0), "Reverse Playing...");
    td.services.timers.FireAll();
    EXPECT_LT(Job().m_nCurrentPoint, 1050);
    // Play from backward playing: the timer is replaced, not doubled.
    Click(P::IDC_PLAY);
    EXPECT_EQ(player->GetState(), P::Playing);
    EXPECT_EQ(td.services.timers.Running(), 1);
    Click(P::IDC_STOP);
}

TEST_F(CAMPlayer, FastForwardEndsAtAScriptedStopClickOrAtTheEnd)
{
    Open("fast.fer", RasterJob());
    // The click comes at the 500th poll of the pump (the tool's approach
    // takes about a hundred steps).
    td.services.status.ClickAtPump(500);
    Click(P::IDC_FAST_FORWARD);
    EXPECT_EQ(player->GetState(), P::Stopped);
    const int stopped = Job().m_nCurrentPoint;
    EXPECT_GT(stopped, 0);
    EXPECT_LT(stopped, Job().m_nTotalPoints);
    EXPECT_EQ(static_cast<int>(td.services.status.Pumps().size()), 500);
    for (int id : td.services.status.Pumps())
        EXPECT_EQ(id, P::IDC_STOP);
    EXPECT_EQ(td.services.status.GetText(0), "Ready");

    // A click at the first poll runs no step at all.
    td.services.status.ClickAtPump(1);
    Click(P::IDC_FAST_FORWARD);
    EXPECT_EQ(Job().m_nCurrentPoint, stopped);
    // A repaint request redraws the view, which nothing else in the loop
    // does: one step, then the click.
    const int redraws = td.views.Main().redraws;
    td.services.status.ScriptPump({{false, true}, {true, false}});
    Click(P::IDC_FAST_FORWARD);
    EXPECT_EQ(Job().m_nCurrentPoint, stopped + 1);
    EXPECT_EQ(td.views.Main().redraws, redraws + 3);   // the start's, the repaint's, the end's

    // No click: to the end of the job.
    td.services.status.ScriptPump({});
    Click(P::IDC_FAST_FORWARD);
    EXPECT_EQ(Job().m_nCurrentPoint, Job().m_nTotalPoints);

    // Fast backward with a click at the second poll: one jump back.
    td.services.status.ClickAtPump(2);
    Click(P::IDC_FAST_BACKWARD);
    EXPECT_EQ(player->GetState(), P::Stopped);
    EXPECT_EQ(Job().m_nCurrentPoint, 3000);
    // Without a click: back to the first entry-file snapshot.
    td.services.status.ScriptPump({});
    Click(P::IDC_FAST_BACKWARD);
    EXPECT_EQ(Job().m_nCurrentPoint, 1);
    EXPECT_EQ(td.services.status.GetText(0), "Ready");
}

TEST_F(CAMPlayer, GotoLoadsASnapshotOrPlaysOnAndRefusesPointsOutsideTheJob)
{
    Open("goto.fer", RasterJob());
    td.services.status.ScriptPump({});
    const auto goTo = [&](const std::string& typed) {
        td.services.ui.ExpectDialog(CCAMSimGotoDlg::IDD, [typed](DialogModel& m) {
            EXPECT_EQ(m.GetText(CCAMSimGotoDlg::IDC_RANGE), "0 .. 3030");
            m.SetText(CCAMSimGotoDlg::IDC_COMMAND, typed);
            return true;
        });
    };
    // Out of range keeps the dialog open; the second answer is taken.
    goTo("3031");
    td.services.ui.ExpectMessage("Out of range");
    goTo("abc");
    td.services.ui.ExpectMessage("Out of range");
    goTo("-1");
    td.services.ui.ExpectMessage("Out of range");
    goTo("2500");
    Click(P::IDC_GOTO);
    EXPECT_EQ(Job().m_nCurrentPoint, 2500);
    EXPECT_EQ(player->m_nGotoTarget, -1);

    // Backwards: from the snapshot at or below 1500.
    goTo("1700");
    Click(P::IDC_GOTO);
    EXPECT_EQ(Job().m_nCurrentPoint, 1700);
    // Forward within 2000 points plays on.
    goTo("2900");
    Click(P::IDC_GOTO);
    EXPECT_EQ(Job().m_nCurrentPoint, 2900);
    // The current point does nothing.
    goTo("2900");
    Click(P::IDC_GOTO);
    EXPECT_EQ(Job().m_nCurrentPoint, 2900);
    // Cancel neither.
    td.services.ui.ExpectDialog(CCAMSimGotoDlg::IDD, [](DialogModel&) { return false; });
    Click(P::IDC_GOTO);
    EXPECT_EQ(Job().m_nCurrentPoint, 2900);
    EXPECT_TRUE(td.services.ui.Done());
}

TEST_F(CAMPlayer, TabShowsThePathsAndXCyclesTheDrawMode)
{
    Open("keys.fer", orvena::test::DiscJob());
    player->OnKeyDown(9, 1, 0);
    EXPECT_EQ(player->m_bPathsShown, 1);
    player->OnKeyDown(9, 1, 0);
    EXPECT_EQ(player->m_bPathsShown, 0);
    const int modes[] = {1, 2, 3, 4, 0};
    for (int expected : modes) {
        player->OnKeyDown('X', 1, 0);
        EXPECT_EQ(Job().m_nDrawMode, expected);
    }
    player->OnKeyDown('Y', 1, 0);
    EXPECT_EQ(Job().m_nDrawMode, 0);
}

// A job that only counts how it is drawn.
struct CountingJob : CCAMObj3AxMilling {
    void Draw(int colouring, int cutterWireframe) override
    {
        ++draws;
        lastColouring = colouring;
        lastWireframe = cutterWireframe;
    }
    int draws = 0;
    int lastColouring = -1;
    int lastWireframe = -1;
};

TEST(CAMPlayerOverlay, NothingIsDrawnWhileAFastForwardRuns)
{
    orvena::test::ToolDocument td;
    auto* job = new CountingJob;
    auto* player = new CCAMSimulationDlg(job);
    ASSERT_TRUE(player->Create(P::IDD));
    const int atOpening = job->draws;
    player->m_nCutterWireframe = 1;
    player->Draw();
    EXPECT_EQ(job->draws, atOpening + 1);
    EXPECT_EQ(job->lastColouring, 0);
    EXPECT_EQ(job->lastWireframe, 1);
    const int states[] = {P::Playing, P::PlayingBackward, P::FastBackwardRunning, P::FastForwardRunning};
    for (int state : states) {
        const int before = job->draws;
        player->m_nState = state;
        player->Draw();
        EXPECT_EQ(job->draws, before + (state == P::FastForwardRunning ? 0 : 1)) << state;
    }
    player->m_nState = P::Stopped;
    player->DestroyWindow();
}

struct ExitCase {
    const char* name;
    bool fourAxis;
};

class CAMPlayerExit : public CAMPlayer, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(CAMPlayerExit, PlaysToTheEndAndExitAddsAClosedMilledStock)
{
    const ExitCase c = GetParam();
    Open(c.fourAxis ? "exit.fet" : "exit.fer", c.fourAxis ? orvena::test::CylinderJob() : orvena::test::DiscJob());
    td.services.status.ScriptPump({});
    Click(P::IDC_FAST_FORWARD);
    ASSERT_EQ(Job().m_nCurrentPoint, Job().m_nTotalPoints);
    // Back and forward again by single steps.
    Click(P::IDC_STEP_BACKWARD);
    EXPECT_EQ(Job().m_nCurrentPoint, Job().m_nTotalPoints - 1);
    Click(P::IDC_FAST_FORWARD);
    ASSERT_EQ(Job().m_nCurrentPoint, Job().m_nTotalPoints);

    Click(P::IDC_EXIT);
    player = nullptr;   // gone with its window
    EXPECT_EQ(td.views.Current(), nullptr);
    ASSERT_EQ(td.doc.GetObjects().GetCount(), 1);
    auto* milled = dynamic_cast<CObjTriMesh*>(td.doc.GetObjects().GetFirst());
    ASSERT_NE(milled, nullptr);
    EXPECT_EQ(milled->GetStatus(), "Milled");
    EXPECT_EQ(milled->GetDisplayMode(), 6);
    EXPECT_EQ(milled->GetColor(), 0xC0C0C0u);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*milled);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.vertexManifold && check.oriented) << check.Describe();
    EXPECT_EQ(td.services.status.GetText(0), "Ready");
}

INSTANTIATE_TEST_SUITE_P(Jobs, CAMPlayerExit, ::testing::Values(ExitCase{"disc", false}, ExitCase{"cylinder", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}   // namespace
