// The image stack in the views: its rectangle drawn at the height of the
// current slice with that slice's texture, the information lines, picks
// (the filler gives the last column or row), grey and absolute values, the
// grey-value profile through the plot window factory, stepping with the
// three commands, and the read-out of the point-information tool.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "analysis/inspection/CEditPointInfoDlg.h"
#include "core/CFloatHistogram.h"
#include "ct/images/CORVACTImage.h"
#include "ct/stack/CObjCTImageStack.h"
#include "ct/stack/ImageStackCommands.h"
#include "ct/stack/StackTestSupport.h"
#include "document/CEditOneIntersectDlg.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "platform/ImageStackDialogs.h"
#include "support/GLContext.h"
#include "support/ToolTestSupport.h"

namespace {

namespace cmd = orvena::document::cmd;
using orvena::test::CtVolumeSpec;
using orvena::test::MakeRekStack;
using orvena::test::StackFolder;
using orvena::test::ToolDocument;

// Column, row and slice have different weights, so swapped coordinates change the value. The
// largest one used here, 7000 + 500 + 4000 = 11500 in the 8 x 6 x 3 volume, fits into 16 bits.
uint32_t LinearRaw(int x, int y, int z) { return 1000u * x + 100u * y + 2000u * z; }
// Divided in double and rounded to float once; the profile test compares these numbers for exact
// equality.
float LinearGrey(int x, int y, int z) { return static_cast<float>(LinearRaw(x, y, z) / 65535.0); }

// Installs the library's bindings and slots for one test and puts the
// previous slots back afterwards.
struct StackBindings {
    StackBindings()
    {
        // Setting a slot returns what it held before, so emptying both is also the way to save
        // them. This has to happen before the registration, which fills them again.
        previousReadout = CEditPointInfoDlg::SetStackReadout(nullptr);
        previousProfile = CEditOneIntersectDlg::SetGreyValueProfile(nullptr);
        orvena::ct::RegisterImageStackDispatch();
    }
    ~StackBindings()
    {
        // Puts the saved slots back and takes the three commands out of the dispatcher, so the
        // next test starts without this one's bindings.
        CEditPointInfoDlg::SetStackReadout(previousReadout);
        CEditOneIntersectDlg::SetGreyValueProfile(previousProfile);
        for (int id : {cmd::ShowNextStackImage, cmd::ShowPreviousStackImage, cmd::GotoStackImage})
            CORVADispatcher::Unregister(id);
    }
    CEditPointInfoDlg::StackReadout previousReadout;
    CEditOneIntersectDlg::GreyValueProfile previousProfile;
};

// Plot windows that record what they were handed.
struct PlotRecord {
    std::string title;
    std::vector<float> values;
    int first = 0, last = 0;
    bool created = false;
};
// The plot windows are gone by the time a test looks, so their records are kept here.
std::vector<PlotRecord> g_plots;

class RecordingPlot : public IHistogramWindow {
public:
    explicit RecordingPlot(std::string title) { record.title = std::move(title); }
    void SetHistogram(float, float, float, std::vector<int32_t>) override {}
    void SetTableColumns(std::vector<float>, std::vector<float>, std::vector<float>) override {}
    // Has to be called before Create, which copies the record as it stands at that moment.
    void SetCurve(std::vector<float> values, int first, int last) override
    {
        record.values = std::move(values);
        record.first = first;
        record.last = last;
    }
    // The window deletes itself here, so it has to live on the heap and its caller must have given
    // up ownership before the call. The record is copied out first, and no member may be touched
    // after the delete.
    void Create() override
    {
        record.created = true;
        g_plots.push_back(record);
        delete this;
    }
    PlotRecord record;
};

struct PlotFactoryScope {
    PlotFactoryScope()
    {
        // The list is global; records of an earlier test would spoil the counts.
        g_plots.clear();
        previous = CFloatHistogram::SetWindowFactory(
            [](const std::string& title) { return std::make_unique<RecordingPlot>(title); });
    }
    ~PlotFactoryScope() { CFloatHistogram::SetWindowFactory(previous); }
    HistogramWindowFactory previous;
};

TEST(CObjCTImageStackDisplay, TheRectangleLiesAtTheCurrentSliceAndShowsItsValues)
{
    ToolDocument tools;
    StackFolder folder;
    // 4 x 4 pixels of 0.1 mm, 5 slices 0.1 mm apart: z from -0.2 to 0.2.
    auto stack = MakeRekStack(folder, {4, 4, 5, 2, 100.0f, 100.0f},
                              [](int x, int, int z) { return static_cast<uint32_t>(6000 * (z + 1) + 1000 * x); });
    ASSERT_TRUE(stack);
    orvena::test::GLContext gl(64, 64);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    ASSERT_TRUE(gl.MakeCurrent());
    // The first, an inner and the last slice.
    for (int k : {0, 3, 4}) {
        SCOPED_TRACE("slice " + std::to_string(k));
        stack->m_nCurrentImage = k;
        // From above: the slice's texture over the rectangle, 16 screen
        // pixels per image pixel.
        gl.SetupOrtho(-0.2, 0.2, -0.2, 0.2);
        stack->Draw(1, 0);
        for (int column = 0; column < 4; ++column) {
            // The 16-bit value scaled to 8 bits: slice 4, column 3 holds 33000, and 33000 / 65535
            // x 255 gives 128. A difference of 1 is allowed for rounding on the way through the
            // texture.
            const int expected = static_cast<int>((6000.0 * (k + 1) + 1000.0 * column) / 65535.0f * 255.0f);
            // 64 screen pixels cover the 4 image pixels, so column x 16 + 8 is the middle of one.
            // Screen row 40 falls into image row 2, but the values do not depend on the row.
            const auto pixel = gl.ReadPixel(column * 16 + 8, 40);
            EXPECT_NEAR(pixel[0], expected, 1) << "column " << column;
            EXPECT_EQ(pixel[0], pixel[2]);
        }
        EXPECT_EQ(tools.services.status.GetText(0), "Image " + std::to_string(k + 1) + " of 5");
        // From the side (screen y = world z over -1 ... 1): the outline is a
        // line at the slice's height, nothing else is lit.
        gl.SetupOrtho(-0.3, 0.3, -1.0, 1.0);
        // Turns the world's z axis onto the screen's y axis, so the height of the slice can be
        // read as a screen row.
        glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
        stack->Draw(2, 0);
        const float z = -0.2f + 0.1f * k;
        // Slice 0 lies at z = -0.2, which is 0.8 above the lower border of a range of 2: 0.8 / 2 x
        // 64 = 25.6, so row 25.
        const int lit = static_cast<int>((z + 1.0f) / 2.0f * 64.0f);
        EXPECT_EQ(gl.ReadPixel(32, lit)[0], 255) << "row " << lit;
        for (int row = 0; row < 64; ++row) {
            // The rows next to the line are left out, since rasterising may round it either way.
            if (std::abs(row - lit) > 1) {
                ASSERT_EQ(gl.ReadPixel(32, row)[0], 0) << "row " << row;
            }
        }
    }
    // While the document shows unprocessed images the status says so.
    tools.doc.m_bCTStackFlag = 1;
    gl.SetupOrtho(-0.2, 0.2, -0.2, 0.2);
    stack->Draw(1, 0);
    // The loop left the last slice current, hence image 5.
    EXPECT_EQ(tools.services.status.GetText(0), "Original image 5 of 5");
    tools.doc.m_bCTStackFlag = 0;
}

TEST(CObjCTImageStackDisplay, InformationLinesAndPicksOnTheRectangle)
{
    ToolDocument tools;
    StackFolder folder;
    // 1000 columns of 0.1 mm: the texture is 1024 wide, x from -51.2 to 51.2,
    // the image ends at 48.8; 3 rows in a texture of 4, y from -0.2 to 0.2.
    auto raw = [](int x, int y, int z) { return static_cast<uint32_t>(60 * x + 10 * y + 5 * z); };
    // The largest value is 60 x 999 + 20 + 5 = 59965, still within 16 bits.
    auto stack = MakeRekStack(folder, {1000, 3, 2, 2, 100.0f, 100.0f}, raw);
    ASSERT_TRUE(stack);
    stack->SetName("CT");
    std::string info;
    stack->GetInfo(info);
    // The pixel sizes describe the image, whereas the x and y ranges describe the larger texture
    // rectangle: 1024 x 0.1 mm is 102.4 mm, half of it on either side of 0.
    EXPECT_EQ(info,
              "Image: CT (1 of 2)\nWidth: 1000 pixel (100.000 mm)\nHeight: 3 pixel (0.300 mm)\n"
              "x = [-51.2000, 51.2000]\ny = [-0.2000, 0.2000]\nz = [-0.0500, 0.0500]\n");

    struct Row {
        float x, y;
        int column, row;
    };
    // Texture column = (x + 51.2) / 0.1, cut off: 48.65 gives 998. 51.15 gives 1023, which lies in
    // the filler and is brought back to 999; likewise y = 0.15 gives row 3, brought back to 2.
    const Row rows[] = {
        {51.15f, 0.15f, 999, 2},    // the filler at the far right and top
        {48.75f, -0.15f, 999, 0},   // the last column itself
        {48.65f, -0.05f, 998, 1},
        {-51.15f, -0.19f, 0, 0},
    };
    // The views' rays run from S back along D (towards the eye).
    for (const Row& row : rows) {
        const float S[3] = {row.x, row.y, 5.0f}, D[3] = {0.0f, 0.0f, 1.0f};
        // Start values that are not valid indices, so the checks below show that Pick has written
        // both.
        int column = -7, pixelRow = -7;
        float hit[3];
        // The eye is on the side D points to, so the distance counts against D: from z = 5 down to
        // slice 0 at -0.05 makes 5.05.
        const float distance = stack->Pick(S, D, 0.01f, &column, &pixelRow, hit);
        EXPECT_NEAR(distance, 5.05f, 1e-4) << row.x;
        EXPECT_EQ(column, row.column) << row.x;
        EXPECT_EQ(pixelRow, row.row) << row.y;
        EXPECT_NEAR(hit[2], -0.05f, 1e-6);
    }
    // 60 lies beyond the rectangle's edge at 51.2, filler included, so there is a miss instead of
    // a nearest column.
    const float S[3] = {60.0f, 0.0f, 5.0f}, D[3] = {0.0f, 0.0f, 1.0f};
    int column, pixelRow;
    float hit[3];
    EXPECT_EQ(stack->Pick(S, D, 0.01f, &column, &pixelRow, hit), -1.0f) << "beside the rectangle";

    // Grey and absolute values of the current image.
    stack->m_nCurrentImage = 1;
    // Image 1 is current, so z is 1: pixel (7, 2) holds 420 + 20 + 5 = 445.
    for (auto [c, r] : {std::pair{7, 2}, std::pair{999, 0}, std::pair{0, 0}}) {
        EXPECT_FLOAT_EQ(stack->GetGreyValue(c, r), static_cast<float>(raw(c, r, 1) / 65535.0));
        EXPECT_EQ(stack->GetAbsoluteValue(c, r), static_cast<int>(raw(c, r, 1))) << "the stored word";
    }
}

TEST(CObjCTImageStackDisplay, PointInformationShowsThePickedGreyAndAbsoluteValue)
{
    ToolDocument tools;
    StackBindings bindings;
    StackFolder folder;
    auto stack = MakeRekStack(folder, {8, 6, 3, 2, 100.0f, 100.0f}, LinearRaw);
    ASSERT_TRUE(stack);
    stack->SetName("CT");
    stack->m_nCurrentImage = 2;
    auto* tool = new CEditPointInfoDlg;
    tool->SetObjectList({stack.get()});
    tool->Create(CInteractionDlg::EmptyTemplate);
    const float hit[3] = {0.0f, 0.0f, 0.0f};
    // Column 5, row 4 of the current image 2: 5000 + 400 + 4000 = 9400 as the absolute value and
    // 9400 / 65535 = 0.143435 as the grey value.
    tool->OnObjectPicked(stack.get(), 5, 4, hit, MouseKeyLeft);
    char expected[160];
    std::snprintf(expected, sizeof(expected), "Cloud name: CT,  Point Idx: 5/4,  Greyval: %f, Abs: %d",
                  LinearGrey(5, 4, 2), static_cast<int>(LinearRaw(5, 4, 2)));
    EXPECT_EQ(tool->readout, expected);
    // The columns run from 0 to 7. The earlier read-out has to be cleared, or it would still show
    // the value of the previous pick.
    tool->OnObjectPicked(stack.get(), 8, 0, hit, MouseKeyLeft);
    EXPECT_EQ(tool->readout, "") << "a column the image does not have";
    tool->Cancel();
}

TEST(CObjCTImageStackDisplay, TheGreyValueProfileWalksThePixelsBetweenTheTwoPoints)
{
    ToolDocument tools;
    StackBindings bindings;
    PlotFactoryScope plots;
    StackFolder folder;
    // 8 x 6 pixels of 0.1 mm: x0 = -0.4, y0 = -0.4.
    auto stack = MakeRekStack(folder, {8, 6, 3, 2, 100.0f, 100.0f}, LinearRaw);
    ASSERT_TRUE(stack);
    stack->m_nCurrentImage = 1;
    // The world coordinate of a pixel's middle, for columns and rows alike: centre(2) is -0.15.
    // Starting in the middle keeps rounding from deciding which pixel a point belongs to.
    auto centre = [](int c) { return -0.4f + 0.1f * (c + 0.5f); };
    const float down[3] = {0.0f, 0.0f, -1.0f};
    struct Row {
        const char* what;
        float p[3], q[3];
        std::vector<std::pair<int, int>> pixels;
    };
    // The end points are projected along the view direction, so their different heights do not
    // matter. In the diagonal the end is raised by 0.01, so the line enters row 1 just before
    // column 1 and the order of pixels is definite. The point outside starts at column 0, where
    // the line meets the image.
    const Row rows[] = {
        {"along row 2",
         {centre(1), centre(2), 4.0f},
         {centre(5), centre(2), 4.0f},
         {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}},
        {"backwards along column 6",
         {centre(6), centre(4), 1.0f},
         {centre(6), centre(1), -2.0f},
         {{6, 4}, {6, 3}, {6, 2}, {6, 1}}},
        {"from outside the rectangle",
         {-0.6f, centre(3), 4.0f},
         {centre(2), centre(3), 4.0f},
         {{0, 3}, {1, 3}, {2, 3}}},
        {"a diagonal",
         {centre(0), centre(0), 4.0f},
         {centre(2), centre(2) + 0.01f, 4.0f},
         {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {2, 2}}},
        {"a point to itself", {centre(3), centre(3), 4.0f}, {centre(3), centre(3), 4.0f}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        g_plots.clear();
        // Through the section tool's slot, as the tool calls it.
        CEditOneIntersectDlg::GreyValueProfile profile = CEditOneIntersectDlg::SetGreyValueProfile(nullptr);
        // Taking the function out empties the slot, so the bindings have to be in place by now.
        ASSERT_TRUE(profile);
        profile(*stack, row.p, row.q, down);
        // Put back for the next row, which fetches it again in the same way.
        CEditOneIntersectDlg::SetGreyValueProfile(profile);
        ASSERT_EQ(g_plots.size(), 1u);
        EXPECT_EQ(g_plots[0].title, "Greyvalue Profile");
        EXPECT_TRUE(g_plots[0].created);
        std::vector<float> expected;
        for (auto [c, r] : row.pixels)
            expected.push_back(LinearGrey(c, r, 1));
        EXPECT_EQ(g_plots[0].values, expected);
        EXPECT_EQ(g_plots[0].first, 0);
        // The last index is one less than the number of values, so the empty profile of a point to
        // itself ends at -1.
        EXPECT_EQ(g_plots[0].last, static_cast<int>(expected.size()) - 1);
    }
    // A view direction in the plane of the slice meets it nowhere.
    g_plots.clear();
    const float along[3] = {1.0f, 0.0f, 0.0f}, p[3] = {0, 0, 0}, q[3] = {0.1f, 0, 0};
    // Parallel to the slice, the projection of the points has no solution; a plot window still
    // opens, but with an empty curve.
    stack->ShowGreyValueProfile(p, q, along);
    ASSERT_EQ(g_plots.size(), 1u);
    EXPECT_TRUE(g_plots[0].values.empty());
}

TEST(CObjCTImageStackDisplay, SteppingCommandsStopAtTheEndsWithoutRedrawing)
{
    ToolDocument tools;
    StackBindings bindings;
    StackFolder folder;
    auto stack = MakeRekStack(folder, {4, 4, 5, 2, 100.0f, 100.0f}, LinearRaw);
    ASSERT_TRUE(stack);
    // Dispatches one command with the stack selected and returns how many view updates it caused,
    // as a difference because the counter runs on through the test.
    auto run = [&tools, &stack](int id) {
        tools.doc.m_nCommandId = id;
        tools.doc.m_Selection1 = {stack.get()};
        const int updates = tools.views.updates;
        DispatchCommand(&tools.doc);
        return tools.views.updates - updates;
    };
    struct Row {
        int command;
        int before, after, redraws;
    };
    // The five slices have the indices 0 to 4. At either end the index stays and no redraw is
    // asked for.
    const Row rows[] = {
        {cmd::ShowNextStackImage, 0, 1, 1},     {cmd::ShowNextStackImage, 3, 4, 1},
        {cmd::ShowNextStackImage, 4, 4, 0},     {cmd::ShowPreviousStackImage, 1, 0, 1},
        {cmd::ShowPreviousStackImage, 0, 0, 0},
    };
    for (const Row& row : rows) {
        stack->m_nCurrentImage = row.before;
        EXPECT_EQ(run(row.command), row.redraws) << row.command << " from " << row.before;
        EXPECT_EQ(stack->m_nCurrentImage, row.after);
    }

    struct GoRow {
        const char* what;
        bool ok;
        int number;
        int result, after;
    };
    // The dialog counts images from 1 and the stack from 0, so 3 leads to index 2. 0 and 6 lie
    // outside 1 to 5 and leave index 1 unchanged, as does cancelling.
    const GoRow goRows[] = {
        {"image 3", true, 3, 0, 2},   {"image 5", true, 5, 0, 4},  {"number 0", true, 0, -1, 1},
        {"number 6", true, 6, -1, 1}, {"cancel", false, 2, -1, 1},
    };
    for (const GoRow& row : goRows) {
        SCOPED_TRACE(row.what);
        stack->m_nCurrentImage = 1;
        // Registered before the command runs; the function plays the user and its return value
        // tells whether the dialog is confirmed or cancelled.
        tools.services.ui.ExpectDialog(CCTGoSliceDlg::IDD, [&row](orvena::platform::DialogModel& model) {
            EXPECT_EQ(model.Title(), "Goto Slice");
            // The dialog opens with the current image as its proposal: index 1 is number 2.
            EXPECT_EQ(model.GetInt(CCTGoSliceDlg::IDC_NUMBER), 2);
            EXPECT_EQ(model.GetText(CCTGoSliceDlg::IDC_TEXT), "out of 5");
            model.SetInt(CCTGoSliceDlg::IDC_NUMBER, row.number);
            return row.ok;
        });
        EXPECT_EQ(run(cmd::GotoStackImage), row.result == 0 ? 1 : 0);
        EXPECT_EQ(stack->m_nCurrentImage, row.after);
        EXPECT_TRUE(tools.services.ui.Done());
    }
    // Without a stack first in the selection the commands do nothing.
    CObjCTImageStack other;
    tools.doc.m_Selection1 = {};
    tools.doc.m_nCommandId = cmd::ShowNextStackImage;
    DispatchCommand(&tools.doc);
    // Still index 1, where the cancelled dialog left it, since the selection is empty.
    EXPECT_EQ(stack->m_nCurrentImage, 1);
}

}   // namespace
