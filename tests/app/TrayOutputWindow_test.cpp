// The output window opened over the wizard shows what the steps log while
// they run: the direction search's and the block-out's lines.

#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include <fstream>
#include <string>

#include "AppTestSupport.h"
#include "TrayWizardApp.h"
#include "app/CMainFrame.h"
#include "core/CORVAMonitor.h"
#include "resources/CommandIds.h"

namespace {

using orvena::test::WaitFor;

// The fixture adds no state of its own; scope, running, frame, doc and view, which the test fills
// in, come from the base class.
class TrayOutputWindow : public orvena::test::TrayWizardApp {
protected:
    TrayOutputWindow() : TrayWizardApp("output-window-") {}
};

TEST_F(TrayOutputWindow, ShowsTheStepsLogWhileTheyRun)
{
    // The program's own output window (real user interface; the synthetic
    // jaw's first steps show no message).
    scope = std::make_unique<orvena::test::WizardScope>("tray-output-window");
    const auto scan = scope->orders / "jaw.stl";
    {
        // The mesh lives only in this block; from here on the program works from the STL file,
        // which the job names by its path.
        CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(20000);
        ASSERT_EQ(CORVAExportData().WriteBinarySTL(scan.string(), jaw), 0);
    }
    const auto job = orvena::test::HomeFolder() / "tray-output-window.r2";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // job file before StartApp is given it.
    std::ofstream(job) << "[AuftragInfos]\nAuftragsnummer=00007\nPatient=Roe\n[STL-Files]\nPfad_1=" << scan.string()
                       << "\n";
    running = orvena::test::StartApp({job.string()}, &ui, true, true);
    ASSERT_TRUE(running->started);
    frame = running->app->GetMainFrame();
    doc = running->app->GetDocument();
    view = frame->GetMainView();
    ASSERT_TRUE(WaitFor([&] { return doc->m_pWorkflowDlg && Wizard() && Control(W::IdNext); }));
    ASSERT_TRUE(frame->ExecuteCommand(orvena::cmd::ID_TOGGLE_OUTPUT_WINDOW));
    // A cross-cast from the monitor's window type to QWidget: null if no window is open or it is
    // not a widget.
    auto* window = dynamic_cast<QWidget*>(GetMonitor()->GetOutputWindow());
    ASSERT_NE(window, nullptr);
    auto* text = window->findChild<QPlainTextEdit*>();
    ASSERT_NE(text, nullptr);
    // Steps are counted from 1 here but from 0 in GetCurrentStep, so 4 is reached as 3. The window
    // is already open, so it can take the lines as the steps log them.
    WalkSyntheticJawTo(4);
    ASSERT_EQ(Wizard()->GetCurrentStep(), 3);
    EXPECT_TRUE(WaitFor([&] { return text->toPlainText().contains("Remove Undercuts:"); }))
        << text->toPlainText().right(400).toStdString();
    // Checked without a further wait, so this line must be in the text by the time the wait above
    // ends.
    EXPECT_TRUE(text->toPlainText().contains("Show Undercuts:"));
    ASSERT_TRUE(frame->ExecuteCommand(orvena::cmd::ID_TOGGLE_OUTPUT_WINDOW));
    QuitUnsaved();
}

}   // namespace
