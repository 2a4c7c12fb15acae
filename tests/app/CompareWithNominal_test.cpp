// "Compare With Nominal" (32919) in the running program: a jaw moved by
// 0.2 mm compared with the unmoved jaw shows the displacement in bands, the
// legend's boxes carry the band colours at their heights, a pick reads the
// deviation, "Report" writes both reports into a new folder and hands the
// page to the desktop, closing gives the objects back; and the inspection
// tool's "Compare with Nominal" opens the tool on its objects.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "AppTestSupport.h"
#include "analysis/compare/CCompareNewDlg.h"
#include "analysis/compare/CCompareSRadDlg.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "core/BitmapFile.h"
#include "dialogs/CToolPanel.h"
#include "document/CORVADispatcher.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform_qt/DialogBase.h"
#include "registration/tools/CInspectionMetaDlg.h"
#include "support/SyntheticJaw.h"

namespace {

namespace fs = std::filesystem;

// Both jaws come from the same generator call, so they match point for point except for the shift
// in x. That makes the true displacement known everywhere.
struct CompareInTheProgram : ::testing::Test {
    void SetUp() override
    {
        orvena::test::ResetSettings();
        running = orvena::test::StartApp();
        ASSERT_TRUE(running->started);
        doc = running->app->GetDocument();
        frame = running->app->GetMainFrame();
        frame->resize(1000, 800);
        jaw = new CObjTriMesh(orvena::test::MakeSyntheticJaw(20000));
        jaw->SetName("Jaw");
        doc->AddObject(nullptr, jaw, 1);
        moved = new CObjTriMesh(orvena::test::MakeSyntheticJaw(20000));
        for (CORVAPt& p : moved->m_vPoints)
            p.x += 0.2f;
        // The points were changed directly, so the box has to be computed again before the
        // document gets the mesh. Normals need no update, as a pure shift does not turn them.
        moved->ComputeBoundingBox();
        moved->SetName("Moved");
        doc->AddObject(nullptr, moved, 1);
        doc->UpdateAllViews(0);
        orvena::test::Settle();
    }
    // GoogleTest calls this even when an assertion in SetUp failed, hence the null check.
    void TearDown() override
    {
        if (running)
            running->Stop();
    }
    // Null when no tool is active or a different one is, so callers assert on the result before
    // using it.
    CCompareNewDlg* CurrentCompareTool() const
    {
        return dynamic_cast<CCompareNewDlg*>(static_cast<CORVAView*>(frame->GetMainView())->GetInteractionElement());
    }
    // Null when the tool's window is not a Qt tool window. The panel belongs to that window, so
    // the pointer must not be used once the tool is destroyed.
    QWidget* PanelOf(CInteractionDlg* tool) const
    {
        auto* window = dynamic_cast<orvena::dialogs::CQtToolWindow*>(tool->GetWindow());
        return window ? window->Panel() : nullptr;
    }

    // Owns the program; the raw pointers below refer to objects inside it and are of no use after
    // it stops.
    std::unique_ptr<orvena::test::RunningApp> running;
    CORVADoc* doc = nullptr;
    CMainFrame* frame = nullptr;
    CObjTriMesh* jaw = nullptr;
    CObjTriMesh* moved = nullptr;
};

TEST_F(CompareInTheProgram, DisplacedJawShowsBandsALegendAPickAndAReport)
{
    // Registered before the command is dispatched, because the radius dialog is answered during
    // the dispatch. The handler checks the preset of 5.0 and replaces it with 1.0; Done() below
    // confirms that the dialog really appeared.
    running->ui.ExpectDialog(CCompareSRadDlg::IDD, [](orvena::platform::DialogModel& m) {
        EXPECT_DOUBLE_EQ(m.GetFloat(CCompareSRadDlg::IDC_RADIUS), 5.0);
        m.SetFloat(CCompareSRadDlg::IDC_RADIUS, 1.0);
        return true;
    });
    doc->m_Selection1 = {moved};
    doc->m_nCommandId = 32919;
    doc->m_nSelectionSlot = 1;
    DispatchCommand(doc);
    orvena::test::Settle();
    EXPECT_TRUE(running->ui.Done());
    CCompareNewDlg* tool = CurrentCompareTool();
    ASSERT_NE(tool, nullptr);
    QWidget* panel = PanelOf(tool);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle().toStdString(), "Compare With Nominal");
    // The tool hides both source objects while it is open; the end of the test checks that closing
    // it shows them again.
    EXPECT_EQ(jaw->GetVisible(), 0);
    EXPECT_EQ(moved->GetVisible(), 0);

    // A shift along x: deviations of both signs up to about 0.2 mm.
    const CCompareStatistics& s = tool->GetCompare().GetStatistics();
    // Surfaces facing along x deviate by nearly the full shift, with opposite signs on opposite
    // sides, while surfaces parallel to x deviate by almost nothing. The upper limit of 0.25
    // leaves a little room above the 0.2 shift.
    EXPECT_GT(s.count, 8000);
    EXPECT_GT(s.maxPositive, 0.1f);
    EXPECT_LT(s.maxPositive, 0.25f);
    EXPECT_LT(s.maxNegative, -0.1f);
    std::vector<int32_t> counts;
    int32_t total = 0;
    int32_t undefined = 0;
    tool->CountBandPoints(counts, total, undefined);
    int bandsInUse = 0;
    for (int32_t c : counts)
        bandsInUse += c > 0 ? 1 : 0;
    // Since the deviations run gradually from one extreme to the other, the points must spread
    // over several bands; a result stuck at one value would fail here.
    EXPECT_GE(bandsInUse, 6);

    // The legend: each box in its band's colour at its height (the lowest
    // ones lie under the banner).
    auto* view = static_cast<CORVAViewWidget*>(frame->GetMainView());
    view->RedrawNow();
    orvena::test::Settle(50);
    // RGB32 has a fixed alpha, so the whole-pixel comparisons further down see colour differences
    // only.
    const QImage image = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    orvena::test::ShootScreen("compare-with-nominal", frame);
    const int w = image.width();
    const int h = image.height();
    ASSERT_GT(h, 300);
    const CBandColorScale& scale = tool->GetScale();
    const int n = scale.GetSegmentCount();
    // The legend is laid out in a view 10 units high, its bar running from 9.5 down to 0.5, so n
    // bands share 9 units. With n = 9 each is 1 unit high and the middle of band 0 lies at y = 9;
    // in an image 800 pixels high that is about row 80, since rows count from the top.
    const float band = 9.0f / static_cast<float>(n);
    int checked = 0;
    for (int i = 0; i < n; ++i) {
        const float y = 9.5f - (static_cast<float>(i) + 0.5f) * band;
        const int row = static_cast<int>((1.0f - y / 10.0f) * static_cast<float>(h));
        const int column = static_cast<int>(9.625f / 10.0f * static_cast<float>(w));
        if (h - row <= 40)
            continue;
        ++checked;
        const QRgb p = image.pixel(column, row);
        const CDeviationColor c = scale.GetBandColor(i);
        // Band colours run from 0 to 1 and pixels from 0 to 255; the margin of 2 absorbs rounding
        // on the way through the framebuffer.
        EXPECT_NEAR(qRed(p), c.r * 255.0f, 2.0f) << "band " << i;
        EXPECT_NEAR(qGreen(p), c.g * 255.0f, 2.0f) << "band " << i;
        EXPECT_NEAR(qBlue(p), c.b * 255.0f, 2.0f) << "band " << i;
    }
    // Bands near the bottom edge are skipped above, so this makes sure that enough were really
    // compared.
    EXPECT_GE(checked, 8);

    // The logo hides no text: the legend's labels and boxes and the banner
    // read back the same with the logo and without it, and the logo is drawn
    // elsewhere in the view.
    const std::vector<PixelRect> textAreas = tool->GetTextAreas(w, h);
    ASSERT_EQ(textAreas.size(), 2u);
    ASSERT_GT(textAreas[0].Width(), 40) << "the legend's labels and bar";
    // The first image was taken with the logo on, so this second one differs by the logo alone. It
    // is switched on again right after the grab, before the report is made.
    view->SetLogo(false);
    view->RedrawNow();
    orvena::test::Settle(50);
    const QImage bare = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    view->SetLogo(true);
    view->RedrawNow();
    orvena::test::Settle(50);
    // The loops below read both images at the same coordinates, which needs equal sizes.
    ASSERT_EQ(bare.size(), image.size());
    int differing = 0;
    for (const PixelRect& area : textAreas)
        for (int y = std::max(0, area.bottom); y < std::min(h, area.top); ++y)
            for (int x = std::max(0, area.left); x < std::min(w, area.right); ++x)
                differing += image.pixel(x, h - 1 - y) != bare.pixel(x, h - 1 - y) ? 1 : 0;
    EXPECT_EQ(differing, 0) << "pixels of the legend or the banner changed by the logo";
    int logoPixels = 0;
    // Without this count, the zero above would also hold if the logo were never drawn. No flip is
    // needed, as every pixel is visited.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            logoPixels += image.pixel(x, y) != bare.pixel(x, y) ? 1 : 0;
    EXPECT_GT(logoPixels, 1000) << "the logo is drawn";
    // Nor does the tool's own panel, a window over the view, hide the logo.
    const QRect panelFrame = panel->frameGeometry().translated(-view->mapToGlobal(QPoint(0, 0)));
    // If the panel lay outside the view, the count below would be zero without proving anything.
    ASSERT_TRUE(panelFrame.intersects(QRect(QPoint(0, 0), view->size())));
    int underPanel = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            underPanel += panelFrame.contains(x, y) && image.pixel(x, y) != bare.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(underPanel, 0) << "logo pixels under the tool's panel";

    const CORVAPt& p = moved->m_vPoints[100];
    const float hit[3] = {p.x, p.y, p.z};
    // The hit lies exactly on point 100 of the moved jaw, so the status text must name that index.
    // Searching with rfind from position 0 tests only how the text begins; the distance that
    // follows is left open.
    tool->OnObjectPicked(moved, 100, -1, hit, 0);
    EXPECT_EQ(tool->GetStatusText().rfind("Object Moved, Point (idx: 100) distance to nominal: ", 0), 0u)
        << tool->GetStatusText();

    auto* report = panel->findChild<QAbstractButton*>(orvena::ui::ControlName(CCompareNewDlg::IDC_REPORT));
    ASSERT_NE(report, nullptr);
    report->click();
    orvena::test::Settle();
    // Asserted before the first entry is read, and it also shows that the page was handed over
    // just once.
    ASSERT_EQ(running->ui.OpenedFileUrls().size(), 1u);
    const fs::path page = running->ui.OpenedFileUrls()[0];
    EXPECT_EQ(page.filename(), "Report.html");
    // Two levels up from the page: each report gets its own folder inside Reports, and the picture
    // and logo checked below sit beside the page.
    EXPECT_EQ(page.parent_path().parent_path().filename(), "Reports");
    EXPECT_TRUE(fs::is_regular_file(page));
    orvena::core::BitmapImage snapshot;
    ASSERT_TRUE(orvena::core::ReadBitmapFile(page.parent_path() / "Image.bmp", snapshot));
    // The picture in the report must have the full size of the view's framebuffer grabbed earlier.
    EXPECT_EQ(snapshot.width, w);
    EXPECT_EQ(snapshot.height, h);
    EXPECT_TRUE(fs::is_regular_file(page.parent_path() / "Logo.bmp"));

    tool->DestroyWindow();
    orvena::test::Settle();
    EXPECT_EQ(jaw->GetVisible(), 1);
    EXPECT_EQ(moved->GetVisible(), 1);
}

TEST_F(CompareInTheProgram, InspectionsCompareStepOpensTheToolOnItsObjects)
{
    doc->m_Selection1 = {moved};
    doc->m_nCommandId = 33217;
    doc->m_nSelectionSlot = 1;
    DispatchCommand(doc);
    orvena::test::Settle();
    auto* inspection =
        dynamic_cast<CInspectionMetaDlg*>(static_cast<CORVAView*>(frame->GetMainView())->GetInteractionElement());
    ASSERT_NE(inspection, nullptr);
    QWidget* panel = PanelOf(inspection);
    ASSERT_NE(panel, nullptr);
    auto* compare = panel->findChild<QAbstractButton*>(orvena::ui::ControlName(CInspectionMetaDlg::IDC_COMPARE));
    ASSERT_NE(compare, nullptr);
    // Qt ignores click() on a disabled button, so without this check a disabled step would only
    // show up later as a missing compare tool.
    ASSERT_TRUE(compare->isEnabled());
    compare->click();
    orvena::test::Settle();
    // The compare tool has now taken the inspection tool's place as the view's interaction
    // element; the inspection pointers are not used again.
    CCompareNewDlg* tool = CurrentCompareTool();
    ASSERT_NE(tool, nullptr);
    // No dialog answer is registered in this test, and the radius is the same 5.0 that the dialog
    // offers as its preset in the other test.
    EXPECT_FLOAT_EQ(tool->GetSearchRadius(), 5.0f);
    // The lists are compared by address: the tool must work on the document's own jaws, with the
    // unselected one as nominal.
    EXPECT_EQ(tool->GetNominalList(), std::vector<CORVAObject*>{jaw});
    EXPECT_EQ(tool->GetObjectList(), std::vector<CORVAObject*>{moved});
    // Nothing was triggered after the tool opened, so the filled statistics show that opening it
    // already runs the comparison.
    EXPECT_GT(tool->GetCompare().GetStatistics().count, 8000);
    QWidget* comparePanel = PanelOf(tool);
    ASSERT_NE(comparePanel, nullptr);
    EXPECT_TRUE(comparePanel->isVisible());
    tool->DestroyWindow();
    orvena::test::Settle();
}

}   // namespace
