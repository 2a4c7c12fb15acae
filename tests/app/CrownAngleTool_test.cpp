// The transition-curve angle tool in the running program, opened by the
// interactive parameter import of a partial job: the panel at the main
// window's right edge, the view along buccal, the fields clamped and
// recomputing only on a change, the sliders, and OK building the coping in
// the shape's place.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAQtApp.h"
#include "app/CORVAViewWidget.h"
#include "dialogs/CToolPanel.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform_qt/DialogBase.h"
#include "restorations/crownbridge/CTovak_AngleDlg.h"
#include "restorations/crownbridge/CTovak_Main.h"
#include "support/CrownParameterJobs.h"
#include "support/MeshShapes.h"

namespace {

using Tool = CTovak_AngleDlg;

// Checks a tool whose fields, sliders and curve have to stay in step, from the imported job to OK
// or Cancel. The fixture writes a parameter job, queues its path as the answer to the file dialog
// and lets the import open the tool, whose controls are then found by id in its panel. The first
// test follows the curve's update count, which starts at 1 and grows by one with each real change
// of an angle; its steps therefore depend on their order, and one added in between shifts the
// later counts.
template <class W>
W* Find(QWidget* panel, int id)
{
    return panel->findChild<W*>(orvena::ui::ControlName(id));
}

// Setting the text alone does not tell the tool that the user is done with the field, so the loss
// of focus is sent by hand. sendEvent delivers it before returning, which lets the caller check
// the outcome at once, whether or not the window really has the keyboard focus.
void LeaveField(QLineEdit* field, const char* text)
{
    field->setText(QString::fromUtf8(text));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
}

class CrownAngleToolApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without the job folder there is nothing to import. The fatal failure skips the rest of
        // the set-up and the test body, and leaves the program pointer null for TearDown to find.
        ASSERT_TRUE(job.Ok());
        orvena::test::ResetSettings();
        running = orvena::test::StartApp();
        ASSERT_TRUE(running->started);
        doc = running->app->GetDocument();
        frame = running->app->GetMainFrame();
        frame->resize(1100, 760);
        orvena::test::Settle(50);
    }
    void TearDown() override
    {
        if (running) {
            // An answer still queued here would mean that the import never asked for its file.
            EXPECT_TRUE(running->ui.Done());
        }
    }

    // The interactive import of a partial front job with these angles.
    Tool* OpenTool(const char* horizontal, const char* vertical)
    {
        // Queued before the import starts, because the file is asked for inside that call.
        running->ui.ExpectOpenFiles(std::vector<std::filesystem::path>{
            job.WriteJob(orvena::test::ParameterJobFolder::PartialJob(0, horizontal, vertical))});
        // This object ends with the function, while the tool it opened stays active in the view
        // and is used by the caller.
        CTovak_Main main;
        main.ImportParametersInteractive();
        orvena::test::Settle(50);
        return dynamic_cast<Tool*>(static_cast<CORVAView*>(frame->GetMainView())->GetInteractionElement());
    }

    static QWidget* PanelOf(Tool* tool)
    {
        auto* window = dynamic_cast<orvena::dialogs::CQtToolWindow*>(tool->GetWindow());
        return window ? window->Panel() : nullptr;
    }

    // Declared before the program, so it is destroyed after it: members go in reverse order, and
    // the job's folder outlasts the program that read from it.
    orvena::test::ParameterJobFolder job{"cparam_app"};
    std::unique_ptr<orvena::test::RunningApp> running;
    CORVADoc* doc = nullptr;
    CMainFrame* frame = nullptr;
};

TEST_F(CrownAngleToolApp, FieldsAndSlidersFollowTheCurveAndOkBuildsTheCoping)
{
    Tool* tool = OpenTool("30.7", "99.5");
    ASSERT_NE(tool, nullptr);
    QWidget* panel = PanelOf(tool);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle().toStdString(), "Angles Transition Curve");
    // The window system may place the panel some time after it is shown, so the right edge is
    // waited for instead of read once.
    EXPECT_TRUE(
        orvena::test::WaitFor([&] { return panel->frameGeometry().right() == frame->frameGeometry().right(); }));
    const QWidget* view = frame->GetActiveViewWidget();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(panel->frameGeometry().top(), view->mapToGlobal(QPoint(0, 0)).y());
    float direction[3];
    static_cast<const CORVAView*>(frame->GetMainView())->GetOpenGL().GetViewDirection(direction);
    EXPECT_NEAR(direction[1], -1.0f, 1e-4f);

    auto* vertical = Find<QSlider>(panel, Tool::IDC_VERTICAL_SLIDER);
    auto* horizontal = Find<QSlider>(panel, Tool::IDC_HORIZONTAL_SLIDER);
    auto* verticalField = Find<QLineEdit>(panel, Tool::IDC_VERTICAL_EDIT);
    auto* horizontalField = Find<QLineEdit>(panel, Tool::IDC_HORIZONTAL_EDIT);
    ASSERT_TRUE(vertical && horizontal && verticalField && horizontalField);
    EXPECT_EQ(vertical->minimum(), 0);
    EXPECT_EQ(vertical->maximum(), 180);
    EXPECT_EQ(horizontal->minimum(), 0);
    EXPECT_EQ(horizontal->maximum(), 90);
    // The job's angles lose their fraction and are not rounded: 99.5 becomes 99 and 30.7 becomes
    // 30, in the sliders as well as in the fields.
    EXPECT_EQ(vertical->value(), 99);
    EXPECT_EQ(horizontal->value(), 30);
    EXPECT_EQ(verticalField->text().toStdString(), "99");
    EXPECT_EQ(horizontalField->text().toStdString(), "30");
    // Opening the tool already computes the curve once; the later counts build on this 1.
    EXPECT_EQ(tool->GetCurveUpdateCount(), 1);
    EXPECT_GT(tool->GetCurve().GetNumPoints(), 0);

    LeaveField(verticalField, "200");
    // 200 is cut to the slider's maximum of 180. Field and slider both take the new value, yet the
    // curve is computed only once, so the count goes from 1 to 2.
    EXPECT_EQ(verticalField->text().toStdString(), "180");
    EXPECT_EQ(vertical->value(), 180);
    EXPECT_EQ(tool->GetCurveUpdateCount(), 2);
    // Left unchanged: no new curve.
    LeaveField(verticalField, "180");
    EXPECT_EQ(tool->GetCurveUpdateCount(), 2);
    // The same for the other angle, whose limit is 90: 95 is cut and the count goes from 2 to 3.
    LeaveField(horizontalField, "95");
    EXPECT_EQ(horizontalField->text().toStdString(), "90");
    EXPECT_EQ(horizontal->value(), 90);
    EXPECT_EQ(tool->GetCurveUpdateCount(), 3);

    // The sliders back to the job's angles.
    vertical->setValue(110);
    // setValue signals the change before it returns, so the field can be read without waiting for
    // events.
    EXPECT_EQ(verticalField->text().toStdString(), "110");
    horizontal->setValue(30);
    EXPECT_EQ(horizontalField->text().toStdString(), "30");
    // Two slider moves on top of the 3 so far, one update each.
    EXPECT_EQ(tool->GetCurveUpdateCount(), 5);
    EXPECT_GT(tool->GetCurve().GetNumPoints(), 0);
    orvena::test::Settle(80);
    orvena::test::ShootScreen("crown-angle-tool", frame);

    Find<QAbstractButton>(panel, orvena::ui::IDOK)->click();
    orvena::test::Settle(50);
    EXPECT_EQ(static_cast<CORVAView*>(frame->GetMainView())->GetInteractionElement(), nullptr);
    // No object may stay hidden in the view once the tool is gone; -1 stands for none.
    EXPECT_EQ(static_cast<CORVAView*>(frame->GetMainView())->GetHiddenObject(), -1);
    const std::vector<CORVAObject*> results = orvena::test::ObjectsWithStatus(*doc, "Reduced Coping");
    ASSERT_EQ(results.size(), 1u);
    auto* result = dynamic_cast<CObjTriMesh*>(results[0]);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetName(), "crown");
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*result);
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.oriented) << check.Describe();
    // The coping and the border stay; the shape is replaced.
    const std::vector<CORVAObject*> copings = orvena::test::ObjectsWithStatus(*doc, "Imported");
    // The import brings two objects with this status, as the Cancel test shows; after OK only the
    // coping still has it.
    ASSERT_EQ(copings.size(), 1u);
    auto* coping = dynamic_cast<CObjTriMesh*>(copings[0]);
    ASSERT_NE(coping, nullptr);
    EXPECT_EQ(orvena::test::CountInsideCoping(*result, *coping), 0);
    EXPECT_EQ(orvena::test::ObjectsWithStatus(*doc, "Shape Border").size(), 1u);
    // The replacement is one undo step, labelled with the result's status.
    EXPECT_EQ(doc->m_Undo.GetStepLabel(), "Reduced Coping");
}

TEST_F(CrownAngleToolApp, CancelClosesWithoutAResult)
{
    Tool* tool = OpenTool("30", "110");
    ASSERT_NE(tool, nullptr);
    QWidget* panel = PanelOf(tool);
    ASSERT_NE(panel, nullptr);
    Find<QAbstractButton>(panel, orvena::ui::IDCANCEL)->click();
    orvena::test::Settle(50);
    EXPECT_EQ(static_cast<CORVAView*>(frame->GetMainView())->GetInteractionElement(), nullptr);
    EXPECT_TRUE(orvena::test::ObjectsWithStatus(*doc, "Reduced Coping").empty());
    // Both imported objects are still there, so closing with Cancel replaced nothing.
    EXPECT_EQ(orvena::test::ObjectsWithStatus(*doc, "Imported").size(), 2u);
}

}   // namespace
