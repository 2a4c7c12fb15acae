// The range-scan confidence display (33155) in the running program: a scan
// whose tags rise with its height is drawn from red over yellow to green, the
// panel's bar runs from green (the maximum, left) to red, its labels follow
// the range entered; opened without a cloud it draws nothing; and the
// fissure analysis's point-value view opens it through the slot the start-up
// fills.

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "dialogs/CToolPanel.h"
#include "document/CORVADispatcher.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform_qt/DialogBase.h"
#include "scanners/range/CQRXConfValDisplayDlg.h"
#include "scanners/range/ConfidenceCommands.h"
#include "support/RangeScanner.h"
#include "tray/core/CORVACalcFissure.h"

namespace {

using Tool = CQRXConfValDisplayDlg;

// The jaw scanned from four sides and placed by the true poses; each point's
// tag rises from 0 at the lowest to 1000 at the highest point.
CObjPtCloud* ColouredScan()
{
    orvena::test::RangeScannerSetup setup;
    setup.model = orvena::test::RangeModel::Jaw;
    setup.width = 320;
    setup.height = 240;
    setup.jawTriangles = 20000;
    const orvena::test::RangeScanner scanner(setup);
    auto* cloud = new CObjPtCloud;
    for (const auto& scan : scanner.ScanAll({{60, 0}, {60, 90}, {60, 180}, {60, 270}}))
        for (const CORVAPt& p : scan.cloud.m_vPoints) {
            // R is a 3 x 3 rotation stored row by row and T a translation. Each point becomes R *
            // p + T, which brings the four scans from their own frames into a common one; without
            // it they would not fit together.
            const float* R = scan.truth.R;
            const float* T = scan.truth.T;
            CORVAPt q;
            q.x = R[0] * p.x + R[1] * p.y + R[2] * p.z + T[0];
            q.y = R[3] * p.x + R[4] * p.y + R[5] * p.z + T[1];
            q.z = R[6] * p.x + R[7] * p.y + R[8] * p.z + T[2];
            cloud->m_vPoints.push_back(q);
        }
    // The box has to be computed after the last point is added and before it is read, because the
    // tags below are scaled by its lowest and highest z, box[4] and box[5].
    cloud->ComputeBoundingBox();
    float box[6];
    cloud->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    // The height is mapped to 0 to 1000 and rounded, so a point a quarter of the way up gets 250.
    // The divisor is the height of the cloud, which therefore must not be flat.
    for (CORVAPt& p : cloud->m_vPoints)
        p.tag = static_cast<int>(std::lround((p.z - box[4]) / (box[5] - box[4]) * 1000.0f));
    return cloud;
}

// Starts a fresh program for each test and offers the steps the tests share: Open sends the
// command, CurrentTool and PanelOf reach the tool and its widgets, and Grab gives the picture to
// count colours in.
struct ConfidenceInTheProgram : ::testing::Test {
    void SetUp() override
    {
        orvena::test::ResetSettings();
        running = orvena::test::StartApp();
        ASSERT_TRUE(running->started);
        doc = running->app->GetDocument();
        frame = running->app->GetMainFrame();
        frame->resize(1000, 800);
        view = static_cast<CORVAViewWidget*>(frame->GetMainView());
        // Grab reads the framebuffer, which needs a valid context and a view that has got its
        // size. A failed assertion in SetUp also keeps the test body from running.
        ASSERT_TRUE(orvena::test::WaitFor([&] { return view->HasValidContext() && view->width() > 200; }));
    }
    void TearDown() override
    {
        // Start-up may have failed before there was a program to stop.
        if (running)
            running->Stop();
    }
    Tool* CurrentTool() const { return dynamic_cast<Tool*>(static_cast<CORVAView*>(view)->GetInteractionElement()); }
    // The tool must not be null. The result is null when the tool's window is not a Qt tool
    // window, so callers assert it before looking for controls.
    QWidget* PanelOf(CInteractionDlg* tool) const
    {
        auto* window = dynamic_cast<orvena::dialogs::CQtToolWindow*>(tool->GetWindow());
        return window ? window->Panel() : nullptr;
    }
    template <class W>
    W* Control(QWidget* panel, int id) const
    {
        return panel->findChild<W*>(orvena::ui::ControlName(id));
    }
    QImage Grab()
    {
        // The redraw comes first so that the picture shows the current state. Drawing also
        // rewrites the panel's labels, so some checks need a Grab before them even if the picture
        // itself is not used.
        view->RedrawNow();
        orvena::test::Settle(50);
        return view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    }
    void Open(std::vector<CORVAObject*> selection)
    {
        // Selection, command id and slot are all set before the dispatch, since the document is
        // all the dispatcher is given. An empty list stands for a command sent with nothing
        // selected.
        doc->m_Selection1 = std::move(selection);
        doc->m_nCommandId = orvena::scanners::cmd::RangeConfidenceDisplay;
        doc->m_nSelectionSlot = 1;
        DispatchCommand(doc);
        orvena::test::Settle();
    }

    std::unique_ptr<orvena::test::RunningApp> running;
    CORVADoc* doc = nullptr;
    CMainFrame* frame = nullptr;
    CORVAViewWidget* view = nullptr;
};

// Pixels of the picture near each of the scale's colours.
struct Census {
    int red = 0, yellow = 0, green = 0;
};

Census Count(const QImage& image)
{
    Census c;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Drops white, grey and bluish pixels at once, so that the tests below need to look
            // only at red and green. In-between colours count nowhere: orange (255, 128, 0) fails
            // both the red and the yellow test.
            if (qBlue(p) > 40)
                continue;
            if (qRed(p) > 220 && qGreen(p) < 40)
                ++c.red;
            else if (qRed(p) > 220 && qGreen(p) > 220)
                ++c.yellow;
            else if (qRed(p) < 40 && qGreen(p) > 220)
                ++c.green;
        }
    return c;
}

TEST_F(ConfidenceInTheProgram, AScanIsDrawnInItsConfidenceColours)
{
    CObjPtCloud* scan = ColouredScan();
    scan->SetName("Scan");
    doc->AddObject(nullptr, scan, 1);
    doc->UpdateAllViews(0);
    orvena::test::Settle();
    // Counted before the tool opens, as the baseline for the gains of more than 200 pixels per
    // colour checked below.
    const Census before = Count(Grab());

    Open({scan});
    Tool* tool = CurrentTool();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetCloud(), scan);
    // The range starts out as the span of the tags, which ColouredScan has made 0 to 1000.
    EXPECT_EQ(tool->GetMinimum(), 0);
    EXPECT_EQ(tool->GetMaximum(), 1000);
    QWidget* panel = PanelOf(tool);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle().toStdString(), "Display Confidence Values");
    // The view skips the scan by its id while the tool draws it in colours. The id is back to -1
    // once OK has closed the tool.
    EXPECT_EQ(static_cast<CORVAView*>(view)->GetHiddenObject(), scan->GetId());

    const QImage image = Grab();
    orvena::test::ShootScreen("range-confidence-tool", frame);
    const Census shown = Count(image);
    // Before, only the axis cross shows red and green.
    EXPECT_LT(before.red + before.yellow + before.green, 400);
    EXPECT_GT(shown.red, before.red + 200);
    EXPECT_GT(shown.yellow, before.yellow + 200);
    EXPECT_GT(shown.green, before.green + 200);

    // The labels, rewritten by the drawing, and the bar of the panel.
    const std::vector<std::string> labels{"1000", "750", "500", "250", "0"};
    for (size_t k = 0; k < labels.size(); ++k) {
        auto* label = Control<QLabel>(panel, Tool::LabelIds[k]);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text().toStdString(), labels[k]);
    }
    auto* bar = panel->findChild<QLabel*>(QStringLiteral("bitmap_227"));
    ASSERT_NE(bar, nullptr);
    const QImage barImage = bar->pixmap().toImage();
    EXPECT_EQ(barImage.pixel(0, 10), qRgb(0, 255, 0));
    EXPECT_EQ(barImage.pixel(barImage.width() - 1, 10), qRgb(255, 0, 0));

    // A narrower range: the lower points turn grey, the upper dark green.
    auto* maxEdit = Control<QLineEdit>(panel, Tool::IDC_MAX);
    auto* minEdit = Control<QLineEdit>(panel, Tool::IDC_MIN);
    ASSERT_NE(maxEdit, nullptr);
    ASSERT_NE(minEdit, nullptr);
    EXPECT_EQ(maxEdit->text(), "1000");
    // Setting the text from code moves no focus, so the handler that takes over the value is
    // called by hand. The maximum goes first and each step leaves a valid range: 0 to 600, then
    // 400 to 600.
    maxEdit->setText("600");
    tool->OnKillFocusMax();
    minEdit->setText("400");
    tool->OnKillFocusMin();
    // Called for its drawing alone, which updates the labels. The range 400 to 600 has steps of
    // 50, so the upper label reads 600 - 50 = 550 and the middle one 500.
    Grab();
    EXPECT_EQ(Control<QLabel>(panel, Tool::IDC_LABEL_UPPER)->text(), "550");
    EXPECT_EQ(Control<QLabel>(panel, Tool::IDC_LABEL_MID)->text(), "500");
    orvena::test::ShootScreen("range-confidence-tool-narrowed", frame);

    tool->OnOK();
    orvena::test::Settle();
    EXPECT_EQ(CurrentTool(), nullptr);
    EXPECT_EQ(static_cast<CORVAView*>(view)->GetHiddenObject(), -1);
    EXPECT_TRUE(running->ui.Done());
}

// With nothing selected the command opens no tool and the picture stays as it was.
TEST_F(ConfidenceInTheProgram, WithNothingSelectedNoToolOpensAndNothingIsDrawn)
{
    doc->UpdateAllViews(0);
    // The document is empty here, so whatever is counted belongs to the view's own decoration. The
    // counts must be equal before and after the command.
    const QImage before = Grab();
    Open({});
    EXPECT_EQ(CurrentTool(), nullptr);
    // The command must also leave the busy counter at 0 when it ends early, not only after a tool
    // has opened.
    EXPECT_EQ(doc->m_nBusy, 0);
    const Census shown = Count(Grab());
    EXPECT_EQ(shown.red + shown.yellow + shown.green, Count(before).red + Count(before).yellow + Count(before).green);
}

TEST_F(ConfidenceInTheProgram, ThePointValueViewOpensTheToolOnItsCopy)
{
    CObjPtCloud* scan = ColouredScan();
    doc->AddObject(nullptr, scan, 1);
    std::vector<float> values;
    // Turns the tags into values from -0.5 for the lowest point to 0.5 for the highest, one per
    // point and in the order of the cloud.
    for (const CORVAPt& p : scan->m_vPoints)
        values.push_back(static_cast<float>(p.tag) / 1000.0f - 0.5f);
    CORVACalcFissure fissure;
    CObjPtCloud* shown = fissure.ShowPointValues(*scan, values);
    orvena::test::Settle();
    ASSERT_NE(shown, nullptr);
    // The scan itself is hidden and the tool works on the cloud that ShowPointValues returns, so
    // the tags of the scan are not what is displayed.
    EXPECT_EQ(scan->GetVisible(), 0);
    Tool* tool = CurrentTool();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetCloud(), shown);
    // The largest value, 0.5, appears as 500 on the tool's scale. The negative values do not pull
    // the minimum below 0.
    EXPECT_EQ(tool->GetMinimum(), 0);
    EXPECT_EQ(tool->GetMaximum(), 500);
    orvena::test::ShootScreen("range-confidence-point-values", frame);
    tool->OnOK();
    orvena::test::Settle();
}

}   // namespace
