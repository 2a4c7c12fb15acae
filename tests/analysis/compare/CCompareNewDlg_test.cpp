// The compare-with-nominal tool headless through the tool protocol: defaults
// from the statistics, the control table's refusals, the banner of a pick,
// visibility saved and restored, Enter ignored, the border rule, and the
// reports: the text report in the log, the HTML folder with its snapshot,
// logo and page, the second report of a second in "-2", and failures
// reported with nothing opened.

#include "analysis/compare/CCompareNewDlg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "CompareToolCases.h"
#include "analysis/compare/CComparePointSTLDlg.h"
#include "core/BitmapFile.h"
#include "support/GLContext.h"
#include "support/ToolTestSupport.h"

namespace fs = std::filesystem;
using namespace orvena::test::compare;
using Tool = CCompareNewDlg;

namespace {

class CompareNewDlgTest : public ::testing::Test {
protected:
    // Radius and lists go in before Create, so the window opens on them and its first statistics
    // already use them. The tests end the returned tool with OnCancel or Escape, not with delete.
    Tool* Open(std::vector<CORVAObject*> nominals, std::vector<CORVAObject*> measured, float radius = 5.0f)
    {
        auto* tool = new Tool;
        tool->SetSearchRadius(radius);
        tool->SetNominalList(nominals);
        tool->SetObjectList(measured);
        tool->Create(Tool::IDD);
        tool->ShowWindow();
        return tool;
    }
    Tool* OpenOnPlane()
    {
        plane = AddPlane(td.doc);
        scan = AddScan(td.doc);
        return Open({plane}, {scan});
    }
    // Setting the text is followed by the focus notification that stands for leaving the field;
    // the tests expect the entry to be judged by then.
    void Type(Tool* tool, int id, const std::string& text)
    {
        tool->GetWindow()->SetItemText(id, text);
        tool->OnCommand(id, NotifyKillFocus);
    }

    orvena::test::ToolDocument td;
    CObjPlane* plane = nullptr;
    CObjPtCloud* scan = nullptr;
};

TEST_F(CompareNewDlgTest, OpensWithDefaultsFromTheStatisticsAndHidesBothSides)
{
    Tool* tool = OpenOnPlane();
    CToolWindow* w = tool->GetWindow();
    ASSERT_EQ(td.views.Current(), tool);
    // Three points within R = 5 of the plane, the fourth 7 above it.
    const CCompareStatistics& s = tool->GetCompare().GetStatistics();
    EXPECT_EQ(s.count, 3);
    EXPECT_FLOAT_EQ(s.maxPositive, 0.5f);
    EXPECT_FLOAT_EQ(s.maxNegative, -0.25f);
    // The range shown is 0.5, the largest deviation by magnitude, and the tolerance shown is a
    // tenth of that.
    EXPECT_EQ(w->GetItemText(Tool::IDC_DISPLAY_RANGE), "0.5000");
    EXPECT_EQ(w->GetItemText(Tool::IDC_TOLERANCE), "0.0500");
    EXPECT_EQ(w->GetItemText(Tool::IDC_SEGMENTS), "11");
    for (int id : {Tool::IDC_HIDDEN_LINE, Tool::IDC_SHADING, Tool::IDC_HIDE_NOMINAL, Tool::IDC_SHOW_OUT_OF_RANGE})
        EXPECT_EQ(w->GetCheck(id), 1) << id;
    EXPECT_EQ(w->GetItemCount(Tool::IDC_POINT_SIZE), 9);
    EXPECT_EQ(w->GetItemString(Tool::IDC_POINT_SIZE, w->GetCurrentItem(Tool::IDC_POINT_SIZE)), "4");
    EXPECT_EQ(tool->GetPointSize(), 4);
    EXPECT_EQ(plane->GetVisible(), 0);
    EXPECT_EQ(scan->GetVisible(), 0);
    EXPECT_EQ(tool->GetDrawingMode(), Tool::DrawNormal);
    EXPECT_EQ(td.views.Main().GetInteractionMode(), 2);
    EXPECT_EQ(td.services.status.GetText(1), "LMB to pick, mouse to transform view, DoubleClick LMB to end");
    // Collapsed: the advanced switches are disabled until "More >>".
    EXPECT_FALSE(tool->IsExpanded());
    EXPECT_EQ(w->GetItemText(Tool::IDC_MORE), "More >>");
    EXPECT_FALSE(w->IsControlEnabled(Tool::IDC_SHADING));
    tool->OnCommand(Tool::IDC_MORE, NotifyClicked);
    EXPECT_EQ(w->GetItemText(Tool::IDC_MORE), "<< Less");
    for (int id : {Tool::IDC_SHOW_OUT_OF_RANGE, Tool::IDC_HIDE_NOMINAL, Tool::IDC_HIDDEN_LINE, Tool::IDC_SHADING,
                   Tool::IDC_POINT_SIZE})
        EXPECT_TRUE(w->IsControlEnabled(id)) << id;
    tool->OnCommand(Tool::IDC_MORE, NotifyClicked);
    EXPECT_FALSE(w->IsControlEnabled(Tool::IDC_POINT_SIZE));
    tool->OnCancel();
}

// Each entry on a fresh tool (U = 0.5, T = 0.05, N = 11, R = 5).
TEST_F(CompareNewDlgTest, ControlTableRefusesWhatItsRangesExclude)
{
    // The last three members are the tool's values after the entry. All three are checked in every
    // case, so an entry that disturbs another setting also fails.
    struct Case {
        int id;
        const char* typed;
        const char* message;   // empty: accepted
        const char* shown;     // the field afterwards
        float range, tolerance;
        int segments;
    };
    // The upper limits come from the tool's state: the search radius of 5 bounds the range, and
    // the range of 0.5 bounds the tolerance.
    const char* rangeMsg = "Please enter a number between 0 and 5.0000";
    const char* toleranceMsg = "Please enter a number between 0 and 0.5000";
    const char* segmentsMsg = "Please enter an odd number between 5 and 29";
    // The limits themselves are accepted: 5 for the range, 0 and 0.5 for the tolerance, 5 and 29
    // for the segments. A decimal comma is read like a point, so 0,3 gives 0.3. A refused entry
    // puts the old value back in the field, while an accepted one stays as typed.
    for (const Case& c : {
             Case{Tool::IDC_DISPLAY_RANGE, "5.5", rangeMsg, "0.5000", 0.5f, 0.05f, 11},
             Case{Tool::IDC_DISPLAY_RANGE, "-0.1", rangeMsg, "0.5000", 0.5f, 0.05f, 11},
             Case{Tool::IDC_DISPLAY_RANGE, "abc", rangeMsg, "0.5000", 0.5f, 0.05f, 11},
             Case{Tool::IDC_DISPLAY_RANGE, "5", "", "5", 5.0f, 0.05f, 11},
             Case{Tool::IDC_DISPLAY_RANGE, "0,3", "", "0,3", 0.3f, 0.05f, 11},
             Case{Tool::IDC_TOLERANCE, "0.6", toleranceMsg, "0.0500", 0.5f, 0.05f, 11},
             Case{Tool::IDC_TOLERANCE, "x1", toleranceMsg, "0.0500", 0.5f, 0.05f, 11},
             Case{Tool::IDC_TOLERANCE, "0.5", "", "0.5", 0.5f, 0.5f, 11},
             Case{Tool::IDC_TOLERANCE, "0", "", "0", 0.5f, 0.0f, 11},
             Case{Tool::IDC_SEGMENTS, "4", segmentsMsg, "11", 0.5f, 0.05f, 11},
             Case{Tool::IDC_SEGMENTS, "6", segmentsMsg, "11", 0.5f, 0.05f, 11},
             Case{Tool::IDC_SEGMENTS, "30", segmentsMsg, "11", 0.5f, 0.05f, 11},
             Case{Tool::IDC_SEGMENTS, "31", segmentsMsg, "11", 0.5f, 0.05f, 11},
             Case{Tool::IDC_SEGMENTS, "", segmentsMsg, "11", 0.5f, 0.05f, 11},
             Case{Tool::IDC_SEGMENTS, "5", "", "5", 0.5f, 0.05f, 5},
             Case{Tool::IDC_SEGMENTS, "29", "", "29", 0.5f, 0.05f, 29},
         }) {
        if (!plane) {
            plane = AddPlane(td.doc);
            scan = AddScan(td.doc);
        }
        // A fresh tool returns to the defaults; with the range left at 0.3 by an earlier case, the
        // accepted tolerance of 0.5 would lie above its limit.
        Tool* tool = Open({plane}, {scan});
        // The message appears while Type runs, so it has to be announced first; Done then tells
        // whether it came.
        if (*c.message)
            td.services.ui.ExpectMessage(c.message);
        Type(tool, c.id, c.typed);
        EXPECT_TRUE(td.services.ui.Done()) << c.typed;
        EXPECT_EQ(tool->GetWindow()->GetItemText(c.id), c.shown) << c.typed;
        EXPECT_FLOAT_EQ(tool->GetDisplayRange(), c.range) << c.typed;
        EXPECT_FLOAT_EQ(tool->GetTolerance(), c.tolerance) << c.typed;
        EXPECT_EQ(tool->GetSegmentCount(), c.segments) << c.typed;
        tool->OnCancel();
    }
}

// 0.02 lies below the tolerance of 0.05, which may not exceed the range, so the tolerance falls to
// 0.02 too. Its field takes over the typed text 0.02, not the four-decimal form 0.0200.
TEST_F(CompareNewDlgTest, RangeBelowTheToleranceDragsItDownWithTheTypedTextAndTheSameValueDoesNotRedraw)
{
    Tool* tool = OpenOnPlane();
    Type(tool, Tool::IDC_DISPLAY_RANGE, "0.02");
    EXPECT_FLOAT_EQ(tool->GetDisplayRange(), 0.02f);
    EXPECT_FLOAT_EQ(tool->GetTolerance(), 0.02f);
    EXPECT_EQ(tool->GetWindow()->GetItemText(Tool::IDC_TOLERANCE), "0.02");
    // The count is taken after the first entry. The three entries that follow parse to the values
    // already set, 0.0200 being 0.02, so none may cause another view update.
    const int updates = td.views.updates;
    Type(tool, Tool::IDC_DISPLAY_RANGE, "0.0200");
    Type(tool, Tool::IDC_TOLERANCE, "0.02");
    Type(tool, Tool::IDC_SEGMENTS, "11");
    EXPECT_EQ(td.views.updates, updates);
    // The point size follows the list, which also logs it.
    td.CaptureLog();
    tool->GetWindow()->SetCurrentItem(Tool::IDC_POINT_SIZE, 6);
    tool->OnCommand(Tool::IDC_POINT_SIZE, NotifySelChange);
    EXPECT_EQ(tool->GetPointSize(), 7);
    EXPECT_NE(td.LogText().find("7"), std::string::npos);
    tool->OnCancel();
}

TEST_F(CompareNewDlgTest, PickReadsTheDeviationOrUndefinedIntoTheBanner)
{
    Tool* tool = OpenOnPlane();
    struct Case {
        int index;
        const char* text;
    };
    // The first two show the signed deviation with six decimals. Point 3 lies 7 above the plane,
    // beyond the search radius of 5, so it has no value, yet it still counts as picked.
    for (const Case& c : {Case{0, "Object Scan, Point (idx: 0) distance to nominal: 0.500000"},
                          Case{1, "Object Scan, Point (idx: 1) distance to nominal: -0.250000"},
                          Case{3, "Object Scan, Point (idx: 3) distance to nominal: undefined"}}) {
        const CORVAPt& p = scan->m_vPoints[static_cast<size_t>(c.index)];
        const float hit[3] = {p.x, p.y, p.z};
        tool->OnObjectPicked(scan, c.index, -1, hit, 0);
        EXPECT_EQ(tool->GetStatusText(), c.text);
        EXPECT_TRUE(tool->IsPointPicked());
        EXPECT_EQ(tool->GetPickedPosition()[2], p.z);
    }
    // A pick on an object that is not measured changes no text.
    const float hit[3] = {0, 0, 0};
    tool->OnObjectPicked(plane, 0, -1, hit, 0);
    EXPECT_EQ(tool->GetStatusText(), "Object Scan, Point (idx: 3) distance to nominal: undefined");
    float box[6];
    // The upper z of 7 is the point without a value, so the extent covers points beyond the search
    // radius too.
    ASSERT_TRUE(tool->GetExtent(box[0], box[1], box[2], box[3], box[4], box[5]));
    EXPECT_FLOAT_EQ(box[0], -5.0f);
    EXPECT_FLOAT_EQ(box[5], 7.0f);
    tool->OnCancel();
}

// Enter does nothing; closing gives back what each object showed before,
// also after "Hide Nominal" was unchecked.
TEST_F(CompareNewDlgTest, EnterIsIgnoredAndClosingRestoresTheVisibility)
{
    // Each side gets one visible and one hidden object. With visible ones only, a tool that simply
    // showed everything on closing would pass as well.
    plane = AddPlane(td.doc);
    scan = AddScan(td.doc);
    CObjPtCloud* hidden = AddScan(td.doc, "Hidden");
    hidden->SetVisible(0);
    CObjSphere* sphere = new CObjSphere(0);
    sphere->SetRadius(1.0f);
    td.doc.AddObject(nullptr, sphere, 1);
    sphere->SetVisible(0);
    Tool* tool = Open({plane, sphere}, {scan, hidden});
    tool->OnOK();
    ASSERT_EQ(td.views.Current(), tool);
    EXPECT_FALSE(tool->IsWindowDestroyed());
    // Unchecking shows both nominals, also the sphere that was hidden before the tool opened.
    // Closing must therefore go back to the state saved at the start, not keep what is shown now.
    tool->GetWindow()->SetCheck(Tool::IDC_HIDE_NOMINAL, 0);
    tool->OnCommand(Tool::IDC_HIDE_NOMINAL, NotifyClicked);
    EXPECT_EQ(plane->GetVisible(), 1);
    EXPECT_EQ(sphere->GetVisible(), 1);
    tool->OnKeyDown(VirtualKeyEscape, 1, 0);
    EXPECT_EQ(td.views.Current(), nullptr);
    EXPECT_EQ(plane->GetVisible(), 1);
    EXPECT_EQ(sphere->GetVisible(), 0);
    EXPECT_EQ(scan->GetVisible(), 1);
    EXPECT_EQ(hidden->GetVisible(), 0);
    EXPECT_EQ(td.services.status.GetText(0), "Ready");
}

// A foot on an open edge of the nominal mesh gives no value here and one
// in the scanner-data tool.
TEST_F(CompareNewDlgTest, FootOnTheNominalBorderIsUndefinedHereOnly)
{
    // The first point lies 0.3 over the inside of the triangle. The second lies 1 beside the edge
    // along y = 0 and 0.5 above it, so its foot is on the border at a distance of sqrt(1 + 0.25),
    // about 1.118. That is within the radius of 2, so only the border rule can make it undefined.
    CObjTriMesh* triangle = AddOpenTriangle(td.doc);
    auto* cloud = new CObjPtCloud;
    for (const auto& [x, y, z] : {std::array{2.0f, 2.0f, 0.3f}, std::array{5.0f, -1.0f, 0.5f}}) {
        CORVAPt p;
        p.x = x;
        p.y = y;
        p.z = z;
        cloud->AddPoint(p);
    }
    cloud->ComputeBoundingBox();
    td.doc.AddObject(nullptr, cloud, 1);
    Tool* tool = Open({triangle}, {cloud}, 2.0f);
    // The list is copied because it is compared after the tool has been closed.
    const std::vector<float> here = *tool->GetCompare().GetDistanceList(0);
    tool->OnCancel();
    auto* scanner = new CComparePointSTLDlg;
    scanner->SetParameters(1, 2.0f, 4, 0);
    scanner->SetNominalList({triangle});
    scanner->SetObjectList({cloud});
    scanner->Create(CComparePointSTLDlg::IDD);
    const std::vector<float> there = *scanner->GetCompare().GetDistanceList(0);
    scanner->OnCancel();
    ASSERT_EQ(here.size(), 2u);
    ASSERT_EQ(there.size(), 2u);
    EXPECT_NEAR(std::fabs(here[0]), 0.3f, 1e-5f);
    EXPECT_NEAR(std::fabs(there[0]), 0.3f, 1e-5f);
    EXPECT_TRUE(CNominalCompare::IsUndefined(here[1], 2.0f));
    EXPECT_NEAR(std::fabs(there[1]), std::sqrt(1.25f), 1e-5f);
}

TEST_F(CompareNewDlgTest, BandCountsCoverEveryEntrySoTheSharesAddUpToAHundred)
{
    Tool* tool = OpenOnPlane();
    std::vector<int32_t> counts;
    int32_t total = 0;
    int32_t undefined = 0;
    tool->CountBandPoints(counts, total, undefined);
    // The total of 4 includes the point without a value: three points in bands plus one undefined.
    // Each point is thus 25 percent, and the shares add up to 100.
    ASSERT_EQ(counts.size(), 11u);
    EXPECT_EQ(total, 4);
    EXPECT_EQ(undefined, 1);
    // 0.5 lies on U: band 1; -0.25 in band 7; 0.1 in band 4 (0.05 < 0.1 <= 0.1625).
    const std::vector<int32_t> expected = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0};
    // Bands 1 to 4 split 0.5 down to 0.05 into steps of 0.1125, band 5 spans the tolerance around
    // zero, and bands 6 to 9 mirror the first four; bands 0 and 10 take what lies outside the
    // range. So -0.25 falls between -0.275 and -0.1625, band 7.
    EXPECT_EQ(counts, expected);
    td.CaptureLog();
    tool->LogInspectionReport();
    const std::string log = td.LogText();
    EXPECT_NE(log.find("********** INSPECTION REPORT ***********\n"), std::string::npos);
    // The average uses magnitudes: (0.5 + 0.25 + 0.1) / 3 = 0.28333. With signs it would be
    // 0.11667.
    EXPECT_NE(log.find("Average distance (3 values): 0.28333\n"), std::string::npos);
    EXPECT_NE(log.find("1 points = 25.00 percent between 0.3875 and 0.5000 mm\n"), std::string::npos);
    EXPECT_NE(log.find("--> 0 points = 0.00 percent between -0.0500 and 0.0500 mm <--\n"), std::string::npos);
    EXPECT_NE(log.find("1 points = 25.00 percent without correspondence\n"), std::string::npos);
    tool->OnCancel();
}

// ---- HTML reports -------------------------------------------------------------------------

std::string ReadText(const fs::path& path)
{
    // Binary mode keeps the line ends as written; the check of the page title looks for a carriage
    // return before the line feed.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file stores blue, green, red, and the result turns them into red, green, blue. Rows are
// rowLength bytes apart, padding included: pixel (31, 24) of the snapshot starts at 24 * 192 + 93
// = 4701. Row 0 is the bottom one, so y grows upward.
std::array<int, 3> PixelRgb(const orvena::core::BitmapImage& image, int x, int y)
{
    const uint8_t* p = &image.rows[static_cast<size_t>(y * image.rowLength + 3 * x)];
    return {p[2], p[1], p[0]};
}

// "Report" writes the text report, then a new folder under "Reports" in the
// user's data folder with the snapshot, the logo and the page, and asks the
// desktop to open the page; the next report in the same second goes to "-2".
TEST_F(CompareNewDlgTest, ReportWritesBothReportsIntoNewFoldersAndOpensThePage)
{
    // The snapshot needs a GL context, so this one has to outlive both reports. A width of 63
    // gives 189 bytes a row and so exercises the padding to 192.
    orvena::test::GLContext gl(63, 48);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    td.views.Main().LookDownZ(0.0f, 0.0f, 10.0f, 63, 48);
    Tool* tool = OpenOnPlane();
    const float hit[3] = {0.0f, 0.0f, 0.5f};
    // Picking a point first means there is a marker that the snapshot has to leave out.
    tool->OnObjectPicked(scan, 0, -1, hit, 0);
    td.CaptureLog();
    tool->OnCommand(Tool::IDC_REPORT, NotifyClicked);
    // Both reports fall on the same stamp, taken from the test clock, which makes the second one
    // need another folder name.
    tool->OnCommand(Tool::IDC_REPORT, NotifyClicked);
    EXPECT_TRUE(td.services.ui.Messages().empty());

    const fs::path reports = td.services.env.userDataFolder / "Reports";
    const std::string stamp = orvena::analysis::ReportStamp(td.services.clock.now);
    const std::vector<fs::path> opened = td.services.ui.OpenedFileUrls();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], reports / stamp / "Report.html");
    EXPECT_EQ(opened[1], reports / (stamp + "-2") / "Report.html");
    const std::string log = td.LogText();
    EXPECT_NE(log.find("********** END REPORT ***********"), std::string::npos);

    const fs::path folder = reports / stamp;
    for (const char* name : {"Image.bmp", "Logo.bmp", "Report.html"})
        EXPECT_TRUE(fs::is_regular_file(folder / name)) << name;
    const std::string page = ReadText(folder / "Report.html");
    // The picture is shown 800 wide with the snapshot's proportions: 800 * 48 / 63 = 609.5, cut to
    // 609.
    EXPECT_NE(page.find("src=\"Image.bmp\" width=\"800\" height=\"609\""), std::string::npos);
    EXPECT_NE(page.find("src=\"Logo.bmp\""), std::string::npos);
    EXPECT_NE(page.find("<title>Report Scan</title>\r\n"), std::string::npos);

    orvena::core::BitmapImage logo;
    ASSERT_TRUE(orvena::core::ReadBitmapFile(folder / "Logo.bmp", logo));
    EXPECT_EQ(logo.width, 704);
    EXPECT_EQ(logo.height, 307);

    // The snapshot as the view shows it: 63 pixels wide (rows padded to 192
    // bytes), white ground, the point on U in band 1 red, the point at -0.25
    // in band 7, no legend and no pick marker.
    orvena::core::BitmapImage image;
    ASSERT_TRUE(orvena::core::ReadBitmapFile(folder / "Image.bmp", image));
    EXPECT_EQ(image.width, 63);
    EXPECT_EQ(image.height, 48);
    EXPECT_EQ(image.rowLength, 192);
    // 54 bytes of headers plus 48 rows of 192 bytes make 9270.
    EXPECT_EQ(image.fileSizeField, 54u + 48u * 192u);
    EXPECT_EQ(tool->GetReportImageWidth(), 63);
    EXPECT_EQ(tool->GetReportImageHeight(), 48);
    EXPECT_EQ(tool->GetDrawingMode(), Tool::DrawNormal);
    EXPECT_EQ(PixelRgb(image, 5, 42), (std::array<int, 3>{255, 255, 255}));
    // The legend would stand at x 9.5 .. 9.75 of 10, about pixel 60.
    EXPECT_EQ(PixelRgb(image, 60, 24), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(PixelRgb(image, 31, 24), (std::array<int, 3>{255, 0, 0}));
    // Green is two thirds of 255, so it may come out one off by rounding; the other two channels
    // are at their ends and must match exactly.
    const std::array<int, 3> cyanSide = PixelRgb(image, 47, 24);
    EXPECT_EQ(cyanSide[0], 0);
    EXPECT_NEAR(cyanSide[1], 170, 1);
    EXPECT_EQ(cyanSide[2], 255);
    // The point without value (0, 5) in the undefined grey.
    EXPECT_EQ(PixelRgb(image, 31, 39), (std::array<int, 3>{191, 191, 191}));
    tool->OnCancel();
}

TEST_F(CompareNewDlgTest, ReportFailuresAreToldAndNothingIsOpened)
{
    Tool* tool = OpenOnPlane();
    // No GL context: the snapshot cannot be taken.
    td.services.ui.ExpectMessageStartingWith("The inspection report could not be written completely to ");
    EXPECT_TRUE(tool->WriteHtmlReport().empty());
    EXPECT_TRUE(td.services.ui.Done());
    EXPECT_NE(td.services.ui.Messages().back().find("Image.bmp"), std::string::npos);
    // A file where the folder "Reports" belongs.
    std::ofstream(td.services.env.userDataFolder / "Reports.tmp") << "x";
    // The file is written under another name first because the failed report may have left a
    // folder called Reports. That folder has to go before the file can take its name, and a plain
    // file there keeps a report folder from being created below it.
    fs::remove_all(td.services.env.userDataFolder / "Reports");
    fs::rename(td.services.env.userDataFolder / "Reports.tmp", td.services.env.userDataFolder / "Reports");
    td.services.ui.ExpectMessageStartingWith("The report folder could not be created in ");
    EXPECT_TRUE(tool->WriteHtmlReport().empty());
    EXPECT_TRUE(td.services.ui.Done());
    // This covers both attempts: neither failure may open a page.
    EXPECT_TRUE(td.services.ui.OpenedFileUrls().empty());
    tool->OnCancel();
}

}   // namespace
