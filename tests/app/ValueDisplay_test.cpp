// The per-point value display and the curvature colour maps in the running
// program: the legend's bar shows the ramp colours at their heights at the
// right edge of the view, and the panels' controls, found by id, drive the
// tools.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QLineEdit>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "analysis/curves/CCurvPlotDlg.h"
#include "analysis/curves/CCurvaturePlotDlg.h"
#include "analysis/curves/CDisplayConfValDlg.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "dialogs/CToolPanel.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/DialogModel.h"
#include "platform_qt/DialogBase.h"
#include "support/MeshShapes.h"

namespace {

namespace cmd = orvena::document::cmd;

// The app owns the program; the other three are plain pointers into it and are valid only as long
// as it lives.
struct Running {
    std::unique_ptr<orvena::test::RunningApp> app;
    CMainFrame* frame = nullptr;
    CORVADoc* doc = nullptr;
    CORVAViewWidget* view = nullptr;
};

// gtest's ASSERT macros need a function returning void, so the started flag is not checked here.
// Both tests check it first thing after the call.
Running Start()
{
    orvena::test::ResetSettings();
    Running r;
    r.app = orvena::test::StartApp();
    r.frame = r.app->app->GetMainFrame();
    r.doc = r.app->app->GetDocument();
    r.view = r.frame->GetMainView();
    return r;
}

// The redraw and the settling come before the read, so the image holds the current state of the
// tools and not the frame before it.
QImage Grab(CORVAViewWidget* view)
{
    view->RedrawNow();
    orvena::test::Settle(50);
    return view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
}

// The tolerance applies to each channel by itself and includes its limit: with the default 12 an
// expected green of 77 accepts 65 to 89.
bool Near(QRgb p, int r, int g, int b, int tolerance = 12)
{
    return std::abs(qRed(p) - r) <= tolerance && std::abs(qGreen(p) - g) <= tolerance &&
           std::abs(qBlue(p) - b) <= tolerance;
}

// The legend bar's pixel at legend height y (0..10 up the view).
QRgb BarPixel(const QImage& image, float y)
{
    // Positions are in tenths of the view: 9.625 lies inside the bar, which starts at 9.5, and is
    // column 770 of 800. Rows count downwards, so y is flipped: y 3 in a view 600 high is row 420.
    // A y of 0 would give the row just past the last one, so callers stay above it.
    const int x = static_cast<int>(std::lround(9.625 / 10.0 * image.width()));
    const int row = static_cast<int>(std::lround((1.0 - y / 10.0) * image.height()));
    return image.pixel(x, row);
}

// Puts the measured colour into the failure message, as "red green blue".
std::string Describe(QRgb p)
{
    return std::to_string(qRed(p)) + " " + std::to_string(qGreen(p)) + " " + std::to_string(qBlue(p));
}

// Controls carry a name made from their id. The result is null if the panel has no such control or
// if it is not a W.
template <class W>
W* Control(QWidget* panel, int id)
{
    return panel->findChild<W*>(orvena::ui::ControlName(id));
}

// Gives null when the tool has no window or not a Qt one; the tests assert on the result before
// they use it.
QWidget* PanelOf(CInteractionDlg* tool)
{
    auto* window = dynamic_cast<orvena::dialogs::CQtToolWindow*>(tool->GetWindow());
    return window ? window->Panel() : nullptr;
}

TEST(ValueDisplayInTheProgram, TheLegendShowsTheRampColoursAtTheirHeights)
{
    Running r = Start();
    ASSERT_TRUE(r.app->started);
    ASSERT_TRUE(orvena::test::WaitFor([&] { return r.view->HasValidContext() && r.view->width() > 200; }));
    auto* spike = new CObjTriMesh(orvena::test::MakeSpikeGrid(20, 3.0f));
    spike->SetName("Spike");
    spike->ComputeBoundingBox();
    r.doc->AddObject(nullptr, spike, 1);
    r.doc->UpdateAllViews(0);
    orvena::test::Settle(50);

    // The vertex heights: one-signed values, red at the bottom of the bar,
    // yellow in the middle, green at the top (the view's logo covers the
    // bar's lowest part).
    r.doc->m_Selection1 = {spike};
    // DispatchCommand gets nothing but the document, so the selection and the command id have to
    // be in place before the call.
    r.doc->m_nCommandId = cmd::VertexHeights;
    DispatchCommand(r.doc);
    // The started tool becomes the view's interaction element. The cast checks at once that there
    // is one and that it is of the expected kind.
    auto* display = dynamic_cast<CDisplayConfValDlg*>(r.view->GetInteractionElement());
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(spike->GetVisible(), 0);
    // Its panel, when a caller shows it, docks at the view's top-left corner.
    display->ShowWindow();
    orvena::test::Settle(50);
    QWidget* panel = PanelOf(display);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), "Curvature Plot");
    // frameGeometry is in screen coordinates for a top-level window, so the view's origin is
    // mapped to the screen before the two are compared.
    EXPECT_EQ(panel->frameGeometry().topLeft(), r.view->mapToGlobal(QPoint(0, 0)));
    ASSERT_NE(Control<QLineEdit>(panel, CDisplayConfValDlg::IDC_POINT_SIZE), nullptr);
    EXPECT_EQ(Control<QLineEdit>(panel, CDisplayConfValDlg::IDC_POINT_SIZE)->text(), "4");
    // Hiding the panel does not end the tool: the legend is still drawn for the grab below, and
    // the tool still takes the Escape key afterwards.
    display->ShowWindow(false);
    orvena::test::Settle(30);
    const QImage image = Grab(r.view);
    orvena::test::ShootScreen("value-display", r.frame);
    // The colours follow a linear ramp from y 1 to y 9. Up to 5 green rises by 63.75 a unit, so
    // 2.2 gives 1.2 * 63.75 = 76.5, rounded to 77. Above 5 red falls at the same rate, and 8.8
    // leaves 0.2 * 63.75 = 12.75, rounded to 13.
    const struct {
        float y;
        int r, g, b;
    } stops[] = {{2.2f, 255, 77, 0}, {3.0f, 255, 128, 0}, {5.0f, 255, 255, 0}, {7.0f, 128, 255, 0}, {8.8f, 13, 255, 0}};
    for (const auto& s : stops) {
        const QRgb p = BarPixel(image, s.y);
        EXPECT_TRUE(Near(p, s.r, s.g, s.b)) << "y " << s.y << ": " << Describe(p);
    }
    // Nothing of the bar above 9 or left of 9.5.
    EXPECT_FALSE(Near(BarPixel(image, 9.4f), 255, 255, 0, 60));
    // Escape goes straight to the tool's key handler, without a key event through Qt. It ends the
    // display, and the hidden mesh has to come back.
    display->OnKeyDown(VirtualKeyEscape, 1, 0);
    orvena::test::Settle(50);
    EXPECT_EQ(spike->GetVisible(), 1);

    // Curvature Plot on the same mesh, the section dialog accepted: the
    // two-sided bar from blue at the bottom to red at the top.
    r.app->ui.ExpectDialog(400, [](orvena::platform::DialogModel&) { return true; });
    // The answer to dialog 400 is registered before the dispatch because the section dialog comes
    // up while the command is running.
    r.doc->m_nCommandId = cmd::CurvaturePlot;
    DispatchCommand(r.doc);
    auto* plot = dynamic_cast<CCurvaturePlotDlg*>(r.view->GetInteractionElement());
    ASSERT_NE(plot, nullptr);
    const QImage map = Grab(r.view);
    orvena::test::ShootScreen("curvature-plot", r.frame);
    // Here the same span has four sections of two units, blue, cyan, green, yellow and red, in
    // which one channel changes by 127.5 a unit. At 2.2 green is 1.2 * 127.5 = 153; at 8.8 it is
    // 0.2 * 127.5 = 25.5, rounded to 26.
    const struct {
        float y;
        int r, g, b;
    } twoSided[] = {{2.2f, 0, 153, 255},
                    {3.0f, 0, 255, 255},
                    {5.0f, 0, 255, 0},
                    {7.0f, 255, 255, 0},
                    {8.8f, 255, 26, 0}};
    for (const auto& s : twoSided) {
        const QRgb p = BarPixel(map, s.y);
        EXPECT_TRUE(Near(p, s.r, s.g, s.b)) << "y " << s.y << ": " << Describe(p);
    }
    plot->OnKeyDown(VirtualKeyEscape, 1, 0);
    orvena::test::Settle(30);
}

TEST(ValueDisplayInTheProgram, TheCurvaturePanelsWorkByControlId)
{
    Running r = Start();
    ASSERT_TRUE(r.app->started);
    ASSERT_TRUE(orvena::test::WaitFor([&] { return r.view->HasValidContext() && r.view->width() > 200; }));
    auto* mesh = new CObjTriMesh(orvena::test::MakeGrid(2, 2));
    mesh->SetName("Grid");
    r.doc->AddObject(nullptr, mesh, 1);

    // "Curvatures": the radio buttons choose the vector and reset the bounds.
    using Map = CCurvaturePlotDlg;
    std::vector<CSectionCurvature> records(9);
    for (size_t i = 0; i < records.size(); ++i) {
        // c runs from -4 to 4 over the nine records, so both signs occur and the bounds come out
        // symmetric.
        const float c = static_cast<float>(i) - 4.0f;
        // The last record is {4, 8, 1, 2, 1, 1} and the first {-4, -1, -8, -1, -2, 1}. Their 8 and
        // -8 are the bounds the panel opens with, and the leading 4 and -4 are those shown for the
        // average.
        records[i] = {c, c > 0 ? 2 * c : -1.0f, c > 0 ? 1.0f : 2 * c, c > 0 ? c / 2 : -1.0f, c > 0 ? 1.0f : c / 2, 1};
    }
    auto* plot = new Map;
    // Mesh and records are handed over before Create, since the bounds computed from them are
    // expected in the fields as soon as the panel is open.
    plot->SetObjectList({mesh});
    plot->SetCurvatures(records);
    plot->Create(Map::IDD);
    plot->ShowWindow();
    orvena::test::Settle(50);
    QWidget* panel = PanelOf(plot);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle(), "Curvatures");
    // These pointers are kept over the click below: the panel changes the text of the same fields
    // and does not build new ones.
    auto* maxVals = Control<QAbstractButton>(panel, Map::IDC_MAXVALS);
    auto* average = Control<QAbstractButton>(panel, Map::IDC_AVERAGE);
    auto* plusMax = Control<QLineEdit>(panel, Map::IDC_PLUS_MAX);
    auto* minusMax = Control<QLineEdit>(panel, Map::IDC_MINUS_MAX);
    ASSERT_TRUE(maxVals && average && plusMax && minusMax);
    ASSERT_TRUE(Control<QAbstractButton>(panel, Map::IDC_MINVALS));
    ASSERT_TRUE(Control<QLineEdit>(panel, Map::IDC_PLUS_MIN) && Control<QLineEdit>(panel, Map::IDC_MINUS_MIN));
    EXPECT_TRUE(maxVals->isChecked());
    EXPECT_EQ(plusMax->text(), "8.0000");
    EXPECT_EQ(minusMax->text(), "-8.0000");
    // click() acts like the user's click, so the button's own connection has to switch the vector
    // and refill both bounds.
    average->click();
    orvena::test::Settle(30);
    EXPECT_EQ(plot->GetCurrent(), Map::vecAverage);
    EXPECT_EQ(plusMax->text(), "4.0000");
    EXPECT_EQ(minusMax->text(), "-4.0000");
    plot->OnCancel();
    orvena::test::Settle(30);
    EXPECT_EQ(mesh->GetVisible(), 1);

    // "Curvature Plot I": Calculate enables the pre-segmentation, Plot the fine one.
    using Plot1 = CCurvPlotDlg;
    // A ring of radius 5 in steps of 0.05 rad: 400 points make about 3.2 turns. The height runs
    // through 20 levels from 0 to 1.9 and starts again, so the points cover a low cylinder wall.
    auto* cloud = new CObjPointCloud(0, 1);
    for (int i = 0; i < 400; ++i) {
        const float a = 0.05f * static_cast<float>(i);
        cloud->AddNewPoint(5.0f * std::cos(a), 5.0f * std::sin(a), 0.1f * static_cast<float>(i % 20));
    }
    cloud->ComputeBoundingBox();
    r.doc->AddObject(nullptr, cloud, 1);
    r.doc->m_Selection1 = {cloud};
    r.doc->m_nCommandId = cmd::CurvaturePlotCloud;
    DispatchCommand(r.doc);
    // Unlike the plot above, this tool is created by the command, so the test gets it back from
    // the view.
    auto* one = dynamic_cast<Plot1*>(r.view->GetInteractionElement());
    ASSERT_NE(one, nullptr);
    orvena::test::Settle(50);
    panel = PanelOf(one);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), "Curvature Plot I");
    EXPECT_EQ(Control<QLineEdit>(panel, Plot1::IDC_RADIUS)->text(), "3.5");
    auto* plotButton = Control<QAbstractButton>(panel, Plot1::IDC_PLOT);
    ASSERT_NE(plotButton, nullptr);
    // Before Calculate there is nothing to plot, so Plot and the threshold are locked when the
    // panel opens.
    EXPECT_FALSE(plotButton->isEnabled());
    EXPECT_FALSE(Control<QLineEdit>(panel, Plot1::IDC_THRESHOLD)->isEnabled());
    // Calculate leads to statePre, which unlocks Plot but leaves the fine bounds locked. They open
    // after Plot has led to stateFine, so the order of the two clicks matters.
    Control<QAbstractButton>(panel, Plot1::IDC_CALCULATE)->click();
    orvena::test::Settle(30);
    EXPECT_EQ(one->GetState(), Plot1::statePre);
    EXPECT_TRUE(plotButton->isEnabled());
    EXPECT_FALSE(Control<QLineEdit>(panel, Plot1::IDC_FINE_MAX)->isEnabled());
    plotButton->click();
    orvena::test::Settle(30);
    EXPECT_EQ(one->GetState(), Plot1::stateFine);
    EXPECT_EQ(Control<QLineEdit>(panel, Plot1::IDC_FINE_MAX)->text(), "100");
    EXPECT_TRUE(Control<QLineEdit>(panel, Plot1::IDC_FINE_MAX)->isEnabled());
    EXPECT_FALSE(panel->findChild<QWidget*>(orvena::ui::ControlName(Plot1::IDC_LABELS[4])) == nullptr);
    orvena::test::ShootScreen("curvature-plot-one", r.frame);
    one->OnCancel();
    orvena::test::Settle(30);
    // After Cancel the view must hold no hidden object any more, which it reports as -1.
    EXPECT_EQ(r.view->GetHiddenObject(), -1);
}

}   // namespace
