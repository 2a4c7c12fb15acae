// The tray wizard's long steps in the running program: Escape queued during a
// step that checks for it cancels the step and leaves the order as it was;
// the bar moves forward over a step; the views keep their frame while a step
// runs and paint once at its end.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QStatusBar>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "TrayWizardApp.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "core/CORVAApp.h"
#include "dialogs/CToolPanel.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform_qt/DialogBase.h"
#include "tray/wizard/CKerbixWizardDlg.h"

namespace {

// What a cancelled step must leave as it found it.
struct OrderState {
    std::multiset<std::string> objects;
    bool modified = false;
    int step = -1;
    int32_t undoState = 0;
    bool undoEmpty = true;
    std::vector<int> undoCreated;
    std::string undoLabel;
    std::multiset<std::string> files;

    bool operator==(const OrderState&) const = default;
};

class LongSteps : public orvena::test::TrayWizardApp {
protected:
    LongSteps() : TrayWizardApp("long-steps-") {}
    void SetUp() override { StartOnSyntheticJaw("long-steps", "L-1"); }
    void TearDown() override { QuitUnsaved(); }
    QAbstractButton* Button(int id) const { return Control<QAbstractButton>(id); }
    OrderState State() const
    {
        OrderState s;
        for (CORVAObject* o = doc->GetObjects().GetFirst(); o; o = o->GetNext())
            s.objects.insert(o->GetName());
        s.modified = Wizard()->m_bModified;
        s.step = Wizard()->GetCurrentStep();
        s.undoState = doc->m_nToolUndoState;
        s.undoEmpty = doc->m_Undo.IsEmpty();
        s.undoCreated = doc->m_Undo.GetCreatedIds();
        s.undoLabel = doc->m_Undo.GetStepLabel();
        Wizard()->WaitForPendingAutosave();
        for (const auto& entry : std::filesystem::recursive_directory_iterator(scope->orders))
            s.files.insert(entry.path().filename().string() + ":" +
                           (entry.is_regular_file() ? std::to_string(entry.file_size()) : "dir"));
        return s;
    }
    void Next() { ClickNext(); }
    void GoTo(int step) { WalkSyntheticJawTo(step); }
};

// Escape waits in the queue before Next. The block-out and the initial tray
// check for it and stop; the insertion direction's search checks for none,
// so that step goes on.
TEST_F(LongSteps, EscapeQueuedBeforeNextCancelsAStepThatChecksForItAndTheOrderStaysAsItWas)
{
    struct Case {
        int step;             // the step Next leaves, as the caption counts
        const char* result;   // what the step makes
        bool cancels;
    };
    const Case cases[] = {{2, "OptDirModel", false}, {3, "WaxModel", true}, {6, "InitialTray", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        GoTo(c.step);
        if (HasFatalFailure())
            return;
        orvena::test::Settle(100);
        const OrderState before = State();
        ASSERT_EQ(doc->GetObjects().FindByName(c.result), nullptr);
        // The key waits in the queue until the step's first pump sees it.
        QCoreApplication::postEvent(Button(W::IdNext), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        if (!c.cancels) {
            Next();
            EXPECT_EQ(Wizard()->GetCurrentStep() + 1, c.step + 1);
            EXPECT_NE(doc->GetObjects().FindByName(c.result), nullptr);
            continue;
        }
        Next();   // no message: the scripted UI fails on any
        EXPECT_TRUE(ui.Done());
        EXPECT_EQ(doc->GetObjects().FindByName(c.result), nullptr);
        EXPECT_TRUE(State() == before) << "the cancelled step changed the order";
        EXPECT_EQ(frame->statusBar()->findChild<QProgressBar*>()->value(), 0);
        EXPECT_TRUE(Button(W::IdNext)->isEnabled());

        // Next without Escape does the step, and its result has no flaw to
        // show.
        Next();
        EXPECT_TRUE(ui.Done());
        EXPECT_EQ(Wizard()->GetCurrentStep() + 1, c.step + 1);
        EXPECT_NE(doc->GetObjects().FindByName(c.result), nullptr);
    }
}

// The bar moves forward over the initial tray's step and never back, and goes
// to 0 at its end; the views keep their frame while it runs and paint once after.
TEST_F(LongSteps, TheBarRunsForwardOverTheStepAndTheViewsPaintOnlyAfterIt)
{
    GoTo(6);
    if (HasFatalFailure())
        return;
    auto* bar = frame->statusBar()->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    orvena::test::Settle(100);
    std::vector<int> shown;
    std::vector<int> paintsDuring;
    const auto views = frame->GetViews();
    const auto paintCount = [&] {
        int paints = 0;
        for (CORVAViewWidget* v : views)
            paints += v->GetPaintCount();
        return paints;
    };
    const int paintsBefore = paintCount();
    int paintsAtRequest = -1;
    QObject::connect(bar, &QProgressBar::valueChanged, bar, [&](int value) {
        shown.push_back(value);
        if (!CORVAView::IsLongOperationRunning())
            return;
        // A redraw asked for while the step runs, as its work does, waits
        // for the step's end.
        if (paintsAtRequest < 0) {
            paintsAtRequest = paintCount();
            doc->UpdateAllViews(0);
        } else {
            paintsDuring.push_back(paintCount() - paintsAtRequest);
        }
    });
    Next();   // a sound tray: no message
    EXPECT_TRUE(ui.Done());
    ASSERT_EQ(Wizard()->GetCurrentStep(), 6);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.back(), 0);
    for (size_t i = 1; i + 1 < shown.size(); ++i)
        EXPECT_GE(shown[i], shown[i - 1]) << "the bar went back at " << i;
    EXPECT_GE(paintsAtRequest, 0) << "no progress reached the bar while the step ran";
    EXPECT_FALSE(paintsDuring.empty());
    for (int p : paintsDuring)
        EXPECT_EQ(p, 0) << "a view painted while the step ran";
    EXPECT_TRUE(orvena::test::WaitFor([&] { return paintCount() > paintsBefore; }))
        << "the views did not paint after the step";
}

}   // namespace
