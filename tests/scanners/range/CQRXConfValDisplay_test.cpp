// The confidence display: its colour scale and labels (ranges of width 0 and
// 1 included), the range and size entries, picks, what it does without a
// cloud, the command that opens it, and the fissure analysis's point-value
// view that opens it on a cloud of its own.

#include "scanners/range/CQRXConfValDisplayDlg.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "document/CORVADispatcher.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAView.h"
#include "scanners/range/ConfidenceCommands.h"
#include "support/ToolTestSupport.h"
#include "tray/core/CORVACalcFissure.h"

namespace {

using orvena::test::ToolDocument;
using Rgb = CQRXConfValDisplayDlg::Rgb;

// Points 1 mm apart in rows of `columns` along x, tagged by `tags`, normals +z.
CObjPtCloud* AddCloud(ToolDocument& td, const std::vector<int>& tags, const std::string& name = "Scan",
                      size_t columns = 8)
{
    // The points fill one row after another: with the default 8 columns, point 9 gets x = 9 % 8 =
    // 1 and y = 9 / 8 = 1. Both are whole numbers before the cast, which gives the 1 mm spacing.
    // The cloud is handed to the document, and callers use the returned pointer without deleting
    // it.
    auto* cloud = new CObjPtCloud;
    for (size_t i = 0; i < tags.size(); ++i) {
        CORVAPt p;
        p.x = static_cast<float>(i % columns);
        p.y = static_cast<float>(i / columns);
        p.nz = 1.0f;
        p.tag = tags[i];
        cloud->m_vPoints.push_back(p);
    }
    cloud->m_bHasNormals = 1;
    cloud->ComputeBoundingBox();
    td.doc.AddObject(nullptr, cloud, 1);
    cloud->SetName(name);
    return cloud;
}

// SetObjectList runs before Create, so the tool already has its objects when its window is built.
// The tests end it with OnOK rather than delete, and none of them touches the tool pointer after
// that call.
CQRXConfValDisplayDlg* Open(const std::vector<CORVAObject*>& objects)
{
    auto* tool = new CQRXConfValDisplayDlg;
    tool->SetObjectList(objects);
    tool->Create(CQRXConfValDisplayDlg::IDD);
    return tool;
}

void ExpectColour(const Rgb& got, const Rgb& want, const std::string& what)
{
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(got[static_cast<size_t>(k)], want[static_cast<size_t>(k)], 1e-6f) << what << " channel " << k;
}

TEST(QRXConfidenceScale, ColoursRunFromRedOverYellowToGreenInsideTheRange)
{
    struct Row {
        int h, minimum, maximum;
        Rgb colour;
    };
    // The ramp is measured from mid = (minimum + maximum) / 2 in units of half = (maximum -
    // minimum) / 2. For 25 in 0..100 that gives (25 - 50) / 50 = -0.5, so red stays full and green
    // falls to 0.5. For 11 in -10..11 it gives 11 / 10 = 1.1, which must be cut to 1. In the last
    // row the width is 4294967295, beyond a 32-bit int, so the sums need a wider type.
    const Row rows[] = {
        {-1, 0, 100, {0.5f, 0.5f, 0.5f}},     // below: grey
        {101, 0, 100, {0.0f, 0.3f, 0.0f}},    // above: dark green
        {0, 0, 100, {1.0f, 0.0f, 0.0f}},      // minimum: red
        {25, 0, 100, {1.0f, 0.5f, 0.0f}},     // halfway to mid
        {50, 0, 100, {1.0f, 1.0f, 0.0f}},     // mid: yellow
        {75, 0, 100, {0.5f, 1.0f, 0.0f}},     // halfway to the maximum
        {100, 0, 100, {0.0f, 1.0f, 0.0f}},    // maximum: green
        {-10, -10, 11, {1.0f, 0.0f, 0.0f}},   // mid 0 and half 10, both integer halves
        {10, -10, 11, {0.0f, 1.0f, 0.0f}},
        {11, -10, 11, {0.0f, 1.0f, 0.0f}},   // past mid + half the ramp stays green
        // A range of width 0: half would be 0; dividing by 1 keeps the value yellow.
        {5, 5, 5, {1.0f, 1.0f, 0.0f}},
        {4, 5, 5, {0.5f, 0.5f, 0.5f}},
        {6, 5, 5, {0.0f, 0.3f, 0.0f}},
        // Width 1: mid is the minimum, so both values lie in the upper half.
        {4, 4, 5, {1.0f, 1.0f, 0.0f}},
        {5, 4, 5, {0.0f, 1.0f, 0.0f}},
        // Tags at the ends of the integer range do not overflow the sums.
        {std::numeric_limits<int>::max(),
         std::numeric_limits<int>::min(),
         std::numeric_limits<int>::max(),
         {0.0f, 1.0f, 0.0f}},
    };
    for (const Row& row : rows)
        ExpectColour(CQRXConfValDisplayDlg::ConfidenceColour(row.h, row.minimum, row.maximum), row.colour,
                     std::to_string(row.h) + " in " + std::to_string(row.minimum) + ".." + std::to_string(row.maximum));
}

TEST(QRXConfidenceScale, NarrowRangesGiveFiniteColoursForEveryValue)
{
    // The walk starts one below the minimum and ends one above the maximum, so the fixed colours
    // outside a range are covered together with the ramp. For 7..7 that is 6, 7 and 8.
    for (const auto& [minimum, maximum] : {std::pair{7, 7}, std::pair{7, 8}, std::pair{-1, 0}, std::pair{0, 243}})
        for (int h = minimum - 1; h <= maximum + 1; ++h)
            for (const float c : CQRXConfValDisplayDlg::ConfidenceColour(h, minimum, maximum)) {
                EXPECT_TRUE(std::isfinite(c)) << h << " in " << minimum << ".." << maximum;
                EXPECT_GE(c, 0.0f);
                EXPECT_LE(c, 1.0f);
            }
}

TEST(QRXConfidenceScale, LabelsRunFromTheMaximumToTheMinimum)
{
    struct Row {
        int minimum, maximum;
        std::array<std::string, 5> labels;
    };
    // For -7..10 the quarter is 17 / 4 = 4.25: 10 - 4.25 = 5.75 becomes 5, -7 + 4.25 = -2.75
    // becomes -2, and the middle is 3 / 2 = 1. Rounding down instead of towards zero would turn -2
    // into -3.
    const Row rows[] = {
        {0, 100, {"100", "75", "50", "25", "0"}},
        {0, 1000, {"1000", "750", "500", "250", "0"}},
        // Quarters truncate towards zero, the middle divides as integers.
        {-7, 10, {"10", "5", "1", "-2", "-7"}},
        {5, 5, {"5", "5", "5", "5", "5"}},
        {4, 5, {"5", "4", "4", "4", "4"}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CQRXConfValDisplayDlg::ScaleLabels(row.minimum, row.maximum), row.labels)
            << row.minimum << ".." << row.maximum;
}

TEST(QRXConfidenceScale, TheBarRunsFromGreenOverYellowToRed)
{
    const std::vector<Rgb> bar = CQRXConfValDisplayDlg::ScaleBarColours(201);
    ASSERT_EQ(bar.size(), 201u);
    ExpectColour(bar.front(), {0.0f, 1.0f, 0.0f}, "left");
    ExpectColour(bar[100], {1.0f, 1.0f, 0.0f}, "middle");
    ExpectColour(bar.back(), {1.0f, 0.0f, 0.0f}, "right");
    // A single column is first, middle and last at once, and the middle's colour is expected. A
    // position computed as index / (width - 1) would divide by 0 here.
    ExpectColour(CQRXConfValDisplayDlg::ScaleBarColours(1).front(), {1.0f, 1.0f, 0.0f}, "one column");
    // An even width (an odd range) still starts in pure green.
    ExpectColour(CQRXConfValDisplayDlg::ScaleBarColours(244).front(), {0.0f, 1.0f, 0.0f}, "even width");
    EXPECT_TRUE(CQRXConfValDisplayDlg::ScaleBarColours(0).empty());
}

TEST(QRXConfidenceTool, StartsOnTheTagRangeAndLeavesTheCloudToItsOwnDrawing)
{
    ToolDocument td;
    td.app.m_Settings.m_nDefaultPtSize = 1;
    CObjPtCloud* cloud = AddCloud(td, {40, 100, 7, 55});
    CQRXConfValDisplayDlg* tool = Open({cloud});
    CToolWindow* w = tool->GetWindow();
    EXPECT_TRUE(tool->IsReady());
    EXPECT_EQ(tool->GetCloud(), cloud);
    EXPECT_EQ(tool->GetMinimum(), 7);
    EXPECT_EQ(tool->GetMaximum(), 100);
    EXPECT_EQ(w->GetItemText(CQRXConfValDisplayDlg::IDC_MIN), "7");
    EXPECT_EQ(w->GetItemText(CQRXConfValDisplayDlg::IDC_MAX), "100");
    EXPECT_EQ(w->GetItemText(CQRXConfValDisplayDlg::IDC_SIZE), "2");
    EXPECT_EQ(w->GetSliderPos(CQRXConfValDisplayDlg::IDC_SLIDER), 2);
    EXPECT_EQ(w->GetCaption(), "Display Confidence Values");
    // The tool draws the cloud in its own colours, so the views must leave the document's cloud
    // out of their drawing. An id of -1, checked after OnOK, means that nothing is hidden any
    // more.
    for (const auto& v : td.views.views)
        EXPECT_EQ(v.GetHiddenObject(), cloud->GetId());
    EXPECT_EQ(td.views.Current(), tool);
    // Size addition 2 on "DefaultPtSize" 1; the picked point at 1 + 4.
    EXPECT_FLOAT_EQ(tool->CloudPointSize(), 3.0f);
    EXPECT_FLOAT_EQ(tool->PickedPointSize(), 5.0f);
    // The quarter of 7..100 is 93 / 4 = 23.25, so the inner labels are 76.75 cut to 76, 107 / 2 =
    // 53 and 30.25 cut to 30.
    tool->UpdateLabels();
    const std::array<std::string, 5> labels{"100", "76", "53", "30", "7"};
    for (size_t k = 0; k < labels.size(); ++k)
        EXPECT_EQ(w->GetItemText(CQRXConfValDisplayDlg::LabelIds[k]), labels[k]);
    float box[6];
    // The six values are pairs of minimum and maximum for x, y and z, so box[1] is the largest x.
    // Four points in a row of up to 8 reach x = 3.
    ASSERT_TRUE(tool->GetExtent(box[0], box[1], box[2], box[3], box[4], box[5]));
    EXPECT_FLOAT_EQ(box[1], 3.0f);

    tool->OnOK();
    for (const auto& v : td.views.views)
        EXPECT_EQ(v.GetHiddenObject(), -1);
    EXPECT_EQ(td.views.Current(), nullptr);
    EXPECT_EQ(cloud->m_vPoints[1].tag, 100);
}

TEST(QRXConfidenceTool, RangeEntriesNarrowTheScaleAndInvalidOnesAreIgnored)
{
    ToolDocument td;
    CObjPtCloud* cloud = AddCloud(td, {0, 20, 50, 80, 100});
    CQRXConfValDisplayDlg* tool = Open({cloud});
    CToolWindow* w = tool->GetWindow();
    struct Entry {
        int id;
        const char* text;
        int minimum, maximum;
    };
    // The rows build on each other: a row starts from the range the row before it left, beginning
    // with the tags' 0..100. An entry has to keep the minimum strictly below the maximum, so 20
    // against 20 is refused, although the colour scale itself copes with width 0. The last row
    // leaves 20..21 for the steps after the loop.
    const Entry entries[] = {
        {CQRXConfValDisplayDlg::IDC_MAX, "80", 0, 80},     // narrowed
        {CQRXConfValDisplayDlg::IDC_MIN, "20", 20, 80},    //
        {CQRXConfValDisplayDlg::IDC_MAX, "20", 20, 80},    // equal to the minimum: ignored
        {CQRXConfValDisplayDlg::IDC_MIN, "80", 20, 80},    // equal to the maximum: ignored
        {CQRXConfValDisplayDlg::IDC_MIN, "90", 20, 80},    // above the maximum: ignored
        {CQRXConfValDisplayDlg::IDC_MAX, "x", 20, 80},     // no number: ignored
        {CQRXConfValDisplayDlg::IDC_MIN, "", 20, 80},      //
        {CQRXConfValDisplayDlg::IDC_MAX, "30x", 20, 80},   //
        {CQRXConfValDisplayDlg::IDC_MAX, "21", 20, 21},    // a range of width 1
    };
    for (const Entry& e : entries) {
        w->SetItemText(e.id, e.text);
        tool->OnCommand(e.id, NotifyKillFocus);
        EXPECT_EQ(tool->GetMinimum(), e.minimum) << e.text;
        EXPECT_EQ(tool->GetMaximum(), e.maximum) << e.text;
    }
    // An ignored entry keeps the typed text.
    w->SetItemText(CQRXConfValDisplayDlg::IDC_MIN, "500");
    // 500 lies above the current maximum of 21, so it is refused: the field shows 500 while the
    // minimum stays 20.
    tool->OnKillFocusMin();
    EXPECT_EQ(w->GetItemText(CQRXConfValDisplayDlg::IDC_MIN), "500");

    // Below the minimum grey, above the maximum dark green, inside on the scale.
    w->SetItemText(CQRXConfValDisplayDlg::IDC_MAX, "80");
    tool->OnKillFocusMax();
    std::vector<float> rgb;
    // The result is one flat list, red, green and blue for point after point, here 5 * 3 = 15
    // values. In 20..80 mid is 50 and half is 30: tag 0 is grey, 20 red, 50 yellow, 80 green and
    // 100 dark green.
    tool->ComputeColours(rgb);
    ASSERT_EQ(rgb.size(), 15u);
    const std::vector<float> want{0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f,
                                  0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.3f, 0.0f};
    for (size_t k = 0; k < want.size(); ++k)
        EXPECT_NEAR(rgb[k], want[k], 1e-6f) << k;
    // The cloud itself stays as it was.
    EXPECT_EQ(cloud->m_vPoints[0].tag, 0);
    EXPECT_EQ(cloud->m_vPoints[4].tag, 100);
    tool->OnOK();
}

TEST(QRXConfidenceTool, SizeEntriesOutsideOneToTenAreAnsweredAndTheSliderFollows)
{
    ToolDocument td;
    CObjPtCloud* cloud = AddCloud(td, {1, 2});
    CQRXConfValDisplayDlg* tool = Open({cloud});
    CToolWindow* w = tool->GetWindow();
    // 0 and 11 lie just outside the limits, abc is no number and 2.5 no whole one. Unlike the
    // range fields, this one puts the last valid size back into the text. The message is announced
    // before the focus is lost, because the tool answers within that call.
    for (const char* bad : {"0", "11", "abc", "2.5"}) {
        td.services.ui.ExpectMessage("Please enter a number between 1 and 10");
        w->SetItemText(CQRXConfValDisplayDlg::IDC_SIZE, bad);
        tool->OnCommand(CQRXConfValDisplayDlg::IDC_SIZE, NotifyKillFocus);
        EXPECT_EQ(tool->GetSizeAddition(), 2) << bad;
        EXPECT_EQ(w->GetItemText(CQRXConfValDisplayDlg::IDC_SIZE), "2") << bad;
    }
    w->SetItemText(CQRXConfValDisplayDlg::IDC_SIZE, "10");
    tool->OnKillFocusSize();
    EXPECT_EQ(tool->GetSizeAddition(), 10);
    EXPECT_EQ(w->GetSliderPos(CQRXConfValDisplayDlg::IDC_SLIDER), 10);
    w->SetSliderPos(CQRXConfValDisplayDlg::IDC_SLIDER, 6);
    tool->OnCommand(CQRXConfValDisplayDlg::IDC_SLIDER, NotifyScroll);
    EXPECT_EQ(tool->GetSizeAddition(), 6);
    EXPECT_EQ(w->GetItemText(CQRXConfValDisplayDlg::IDC_SIZE), "6");
    // Above 4 the picked point grows with the cloud's points.
    EXPECT_FLOAT_EQ(tool->PickedPointSize(), 6.0f);
    EXPECT_TRUE(td.services.ui.Done());
    tool->OnOK();
}

TEST(QRXConfidenceTool, PicksReportTheValueAndCtrlShowsTheNormalsAround)
{
    ToolDocument td;
    // A value is ten times its index, so a status text that mixed up the two would be noticed:
    // point 20 has 200.
    std::vector<int> tags(400);
    for (size_t i = 0; i < tags.size(); ++i)
        tags[i] = static_cast<int>(10 * i);
    // 400 points in 20 columns make a square grid from 0 to 19 in both directions, wider than the
    // 15 mm radius of the neighbour search, so some points must stay outside.
    CObjPtCloud* cloud = AddCloud(td, tags, "Merged", 20);
    auto* mesh = new CObjTriMesh;
    td.doc.AddObject(nullptr, mesh, 1);
    CQRXConfValDisplayDlg* tool = Open({cloud, mesh});
    // The radius for the normals is a multiple of this distance; with 1 mm it is 15 mm, and 15 *
    // 15 = 225 is the squared limit below.
    ASSERT_FLOAT_EQ(cloud->GetAveragePointDistance(), 1.0f);
    // The points within 15 average distances of the corner point 20 (x 0, y 1).
    size_t within = 0;
    // Counted by brute force as an independent check. z is 0 for every point, so two coordinates
    // are enough. The picked point has distance 0 and is counted too.
    for (const CORVAPt& p : cloud->m_vPoints)
        within += p.x * p.x + (p.y - 1.0f) * (p.y - 1.0f) <= 225.0f ? 1 : 0;
    const float at[3] = {0.0f, 1.0f, 0.0f};
    tool->OnObjectPicked(cloud, 20, -1, at, MouseKeyControl);
    EXPECT_EQ(td.services.status.GetText(0), "Cloud Merged, point with index 20, confidence value: 200");
    EXPECT_TRUE(tool->IsPicked());
    EXPECT_EQ(tool->GetNeighbours().size(), within);
    EXPECT_LT(within, 400u);
    EXPECT_FLOAT_EQ(tool->GetPickedPosition()[1], 1.0f);
    // A mesh pick is ignored; a pick without Ctrl clears the normals.
    const float elsewhere[3] = {5.0f, 0.0f, 0.0f};
    tool->OnObjectPicked(mesh, 0, 0, elsewhere, 0);
    EXPECT_EQ(tool->GetNeighbours().size(), within);
    EXPECT_FLOAT_EQ(tool->GetPickedPosition()[0], 0.0f);
    tool->OnObjectPicked(cloud, 5, -1, elsewhere, 0);
    EXPECT_TRUE(tool->GetNeighbours().empty());
    EXPECT_EQ(td.services.status.GetText(0), "Cloud Merged, point with index 5, confidence value: 50");
    // A point index the cloud does not have is no pick.
    tool->OnObjectPicked(cloud, 400, -1, at, MouseKeyControl);
    EXPECT_FLOAT_EQ(tool->GetPickedPosition()[0], 5.0f);
    tool->OnOK();
}

TEST(QRXConfidenceTool, WithoutACloudItStartsAndShowsNothing)
{
    ToolDocument td;
    auto* mesh = new CObjTriMesh;
    td.doc.AddObject(nullptr, mesh, 1);
    auto* empty = new CObjPtCloud;
    td.doc.AddObject(nullptr, empty, 1);
    // Three ways to have nothing to show: no object, no cloud among the objects, and a cloud
    // without points. The last still counts as a cloud, so GetExtent succeeds for it alone.
    const std::vector<std::vector<CORVAObject*>> lists{{}, {mesh}, {empty}};
    for (const auto& list : lists) {
        CQRXConfValDisplayDlg* tool = Open(list);
        EXPECT_TRUE(tool->IsReady());
        EXPECT_EQ(tool->GetMinimum(), 0);
        EXPECT_EQ(tool->GetMaximum(), 0);
        float box[6] = {};
        EXPECT_EQ(tool->GetExtent(box[0], box[1], box[2], box[3], box[4], box[5]),
                  list.size() == 1 && list[0] == empty);
        // Filled beforehand, so the test sees that ComputeColours empties a vector that already
        // holds values.
        std::vector<float> rgb{1.0f};
        tool->ComputeColours(rgb);
        EXPECT_TRUE(rgb.empty());
        const float at[3] = {0.0f, 0.0f, 0.0f};
        tool->OnObjectPicked(empty, 0, -1, at, MouseKeyControl);
        EXPECT_FALSE(tool->IsPicked());
        // No GL context here: Draw must not reach GL without a cloud to draw.
        if (tool->GetCloud() == nullptr)
            tool->Draw();
        tool->OnOK();
        EXPECT_EQ(td.views.Current(), nullptr);
    }
    EXPECT_EQ(td.views.Main().GetHiddenObject(), -1);
}

class QRXConfidenceCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The slot for the point-value view is static and outlives a test. It is emptied before
        // the commands are registered, so the former entry can be kept and what the tests see
        // comes from the registration.
        m_previous = CORVACalcFissure::SetPointValueView(nullptr);
        orvena::scanners::RegisterConfidenceCommands();
    }
    // TearDown also runs after a failed ASSERT, so later tests find the slot as it was.
    void TearDown() override { CORVACalcFissure::SetPointValueView(m_previous); }

private:
    CORVACalcFissure::PointValueView m_previous;
};

TEST_F(QRXConfidenceCommands, TheCommandOpensTheToolOnTheSelection)
{
    ToolDocument td;
    CObjPtCloud* cloud = AddCloud(td, {3, 9});
    // Dispatch works from the document's state: the command id, the slot number and the list of
    // that slot are set before the call.
    td.doc.m_nCommandId = orvena::scanners::cmd::RangeConfidenceDisplay;
    td.doc.m_nSelectionSlot = 1;
    td.doc.m_Selection1 = {cloud};
    ASSERT_TRUE(CORVADispatcher::Dispatch(td.doc));
    auto* tool = dynamic_cast<CQRXConfValDisplayDlg*>(td.views.Current());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetCloud(), cloud);
    EXPECT_EQ(tool->GetMaximum(), 9);
    tool->OnOK();
}

TEST_F(QRXConfidenceCommands, PointValuesOpenTheToolOnATaggedCopyWithEveryObjectHidden)
{
    ToolDocument td;
    CObjPtCloud* source = AddCloud(td, {7, 7, 7, 7, 7, 7}, "Stump");
    auto* other = new CObjTriMesh;
    td.doc.AddObject(nullptr, other, 1);
    CORVACalcFissure fissure;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Values x 1000, truncated; negative values and NaN give 0, a short
    // vector leaves the last points at 0.
    CObjPtCloud* shown = fissure.ShowPointValues(*source, {0.5f, -0.25f, 1.2345f, nan, 3.0e7f});
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->m_vPoints.size(), 6u);
    const std::vector<int> tags{500, 0, 1234, 0, std::numeric_limits<int>::max(), 0};
    for (size_t i = 0; i < tags.size(); ++i)
        EXPECT_EQ(shown->m_vPoints[i].tag, tags[i]) << i;
    EXPECT_FLOAT_EQ(shown->m_vPoints[2].x, source->m_vPoints[2].x);
    EXPECT_EQ(shown->GetName(), "Stump");
    EXPECT_EQ(source->m_vPoints[0].tag, 7);
    EXPECT_EQ(source->GetVisible(), 0);
    EXPECT_EQ(other->GetVisible(), 0);
    EXPECT_EQ(td.doc.GetObjects().GetLast(), shown);

    auto* tool = dynamic_cast<CQRXConfValDisplayDlg*>(td.views.Current());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetCloud(), shown);
    EXPECT_EQ(tool->GetMinimum(), 0);
    EXPECT_EQ(tool->GetMaximum(), std::numeric_limits<int>::max());
    EXPECT_EQ(td.views.Main().GetHiddenObject(), shown->GetId());
    tool->OnOK();
}

TEST(QRXPointValues, WithoutTheSlotTheCopyIsAddedAndTheSlotNamed)
{
    // With the slot empty no tool is opened. The copy is still made, with 0.004 * 1000 = 4 as its
    // second tag, and the source is hidden; the log then says that the view is missing. The former
    // entry is put back at the end for other tests.
    const auto previous = CORVACalcFissure::SetPointValueView(nullptr);
    ToolDocument td;
    td.CaptureLog();
    CObjPtCloud* source = AddCloud(td, {1, 2});
    CORVACalcFissure fissure;
    CObjPtCloud* shown = fissure.ShowPointValues(*source, {0.002f, 0.004f});
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->m_vPoints[1].tag, 4);
    EXPECT_EQ(source->GetVisible(), 0);
    EXPECT_EQ(td.views.Current(), nullptr);
    EXPECT_NE(td.LogText().find("Point-value view: not installed"), std::string::npos);
    CORVACalcFissure::SetPointValueView(previous);
}

}   // namespace
