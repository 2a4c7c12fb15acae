// The per-point value display: its colour scales at and around every limit,
// the legend, the document state it changes and gives back, picks, the
// point-size controls and what it draws.

#include "analysis/curves/CDisplayConfValDlg.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "analysis/curves/CurvatureCommands.h"
#include "document/DocumentHooks.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/GLContext.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using Tool = CDisplayConfValDlg;
using orvena::analysis::Rgb;

// Tests a display that colours points by one value each. The static functions come first: a range
// is computed from the values, and from it follow the colour of a single value, the colours of a
// whole vector and the legend. The fixture then opens the dialog on a document with listed and
// unlisted objects; the values form one vector that runs through the listed objects in list order,
// so a pick needs the object's offset in it. Opening changes the visibility of objects and each
// way of closing must restore it. The last test draws into an OpenGL context and reads pixels
// back.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Lies outside the range of colour channels, so it shows whether ValueColour wrote anything: a
// call that returns false must leave it standing.
constexpr Rgb kNone{-1.0f, -1.0f, -1.0f};

struct ColourCase {
    float minimum, maximum;
    bool zeroAsWhite;
    float v;
    Rgb expected;   // kNone: no colour set
};

TEST(CDisplayConfValDlgScale, ColoursAtAndAroundEveryLimit)
{
    const ColourCase cases[] = {
        // One sign: red at the minimum, yellow at the middle, green at the maximum.
        {0.0f, 4.0f, false, 0.0f, {1.0f, 0.0f, 0.0f}},
        {0.0f, 4.0f, false, 1.0f, {1.0f, 0.5f, 0.0f}},
        {0.0f, 4.0f, false, 2.0f, {0.0f + 1.0f, 1.0f, 0.0f}},
        {0.0f, 4.0f, false, 3.0f, {0.5f, 1.0f, 0.0f}},
        {0.0f, 4.0f, false, 4.0f, {0.0f, 1.0f, 0.0f}},
        {0.0f, 4.0f, false, 4.0001f, kNone},
        {0.0f, 4.0f, false, kNaN, kNone},
        {-4.0f, -2.0f, false, -4.0f, {1.0f, 0.0f, 0.0f}},
        {-4.0f, -2.0f, false, -2.0f, {0.0f, 1.0f, 0.0f}},
        // Zero drawn white only when exactly zero.
        {0.0f, 4.0f, true, 0.0f, {1.0f, 1.0f, 1.0f}},
        {0.0f, 4.0f, true, 1e-7f, {1.0f, 2.5e-7f, 0.0f}},
        {-2.0f, 4.0f, true, -0.0f, {1.0f, 1.0f, 1.0f}},
        // Both signs: blue, cyan at Min/2, green at 0, yellow at Max/2, red.
        {-2.0f, 4.0f, false, -2.0f, {0.0f, 0.0f, 1.0f}},
        {-2.0f, 4.0f, false, -1.5f, {0.0f, 0.5f, 1.0f}},
        {-2.0f, 4.0f, false, -1.0f, {0.0f, 1.0f, 1.0f}},
        {-2.0f, 4.0f, false, -0.5f, {0.0f, 1.0f, 0.5f}},
        {-2.0f, 4.0f, false, 0.0f, {0.0f, 1.0f, 0.0f}},
        {-2.0f, 4.0f, false, 1.0f, {0.5f, 1.0f, 0.0f}},
        {-2.0f, 4.0f, false, 2.0f, {1.0f, 1.0f, 0.0f}},
        {-2.0f, 4.0f, false, 3.0f, {1.0f, 0.5f, 0.0f}},
        {-2.0f, 4.0f, false, 4.0f, {1.0f, 0.0f, 0.0f}},
        {-2.0f, 4.0f, false, 4.5f, kNone},
        {-2.0f, 4.0f, false, kNaN, kNone},
        // All equal: yellow; zero everywhere is one-signed.
        {3.0f, 3.0f, false, 3.0f, {1.0f, 1.0f, 0.0f}},
        {0.0f, 0.0f, false, 0.0f, {1.0f, 1.0f, 0.0f}},
        {0.0f, 0.0f, true, 0.0f, {1.0f, 1.0f, 1.0f}},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.minimum << ", " << c.maximum << "] v " << c.v
                                        << (c.zeroAsWhite ? " white zero" : ""));
        // Going through ComputeRange with just the two extremes also tests which ranges count as
        // having both signs.
        const Tool::Range range = Tool::ComputeRange({c.minimum, c.maximum});
        Rgb colour = kNone;
        const bool set = Tool::ValueColour(c.v, range, c.zeroAsWhite, colour);
        EXPECT_EQ(set, c.expected != kNone);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(colour[k], c.expected[k], 1e-6f) << k;
    }
}

// A range is mixed only with values on both sides of 0, so 0 to 2 is not. NaN is skipped when the
// range is found, and an empty vector gives 0 to 0. A mixed legend divides each side of 0 into
// four steps, here 0.5 below and 1 above; the other divides the whole range into eight, so 1 to 5
// goes up by 0.5.
TEST(CDisplayConfValDlgScale, RangeSignsAndLegendLabels)
{
    struct Case {
        std::vector<float> values;
        bool mixed;
        std::vector<std::string> labels;   // bottom up
        Rgb top, bottom;
    } cases[] = {
        {{-2.0f, 1.0f, 4.0f},
         true,
         {"-2.0000", "-1.5000", "-1.0000", "-0.5000", "0.0000", "1.0000", "2.0000", "3.0000", "4.0000"},
         {1.0f, 0.0f, 0.0f},
         {0.0f, 0.0f, 1.0f}},
        {{1.0f, kNaN, 5.0f},
         false,
         {"1.0000", "1.5000", "2.0000", "2.5000", "3.0000", "3.5000", "4.0000", "4.5000", "5.0000"},
         {0.0f, 1.0f, 0.0f},
         {1.0f, 0.0f, 0.0f}},
        {{0.0f, 2.0f}, false, {}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        {{7.5f, 7.5f}, false, std::vector<std::string>(9, "7.5000"), {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        {{}, false, std::vector<std::string>(9, "0.0000"), {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        const Tool::Range range = Tool::ComputeRange(c.values);
        EXPECT_EQ(range.mixed, c.mixed);
        const orvena::analysis::LegendSpec legend = Tool::Legend(range);
        EXPECT_EQ(legend.stops[4], c.top);
        EXPECT_EQ(legend.stops[0], c.bottom);
        ASSERT_EQ(legend.labels.size(), 9u);
        for (size_t k = 0; k < 9; ++k) {
            EXPECT_FLOAT_EQ(legend.labels[k].y, 0.95f + static_cast<float>(k));
            // An empty list in the table means that the case checks only the sign and the end
            // colours.
            if (!c.labels.empty()) {
                EXPECT_EQ(legend.labels[k].text, c.labels[k]) << k;
            }
        }
    }
}

// A NaN takes the colour of the point before it: points 2 and 3 repeat the red of point 1. Point 0
// has none before it and becomes grey. Points past the end of the values are grey too and don't
// repeat the last colour.
TEST(CDisplayConfValDlgScale, NoColourKeepsThePreviousOneAndMissingValuesAreGrey)
{
    const std::vector<float> values{kNaN, 0.0f, kNaN, kNaN, 4.0f, 2.0f};
    const Tool::Range range = Tool::ComputeRange(values);
    ASSERT_EQ(range.minimum, 0.0f);
    ASSERT_EQ(range.maximum, 4.0f);
    std::vector<float> rgb;
    // Eight points, six values: the last two have none.
    Tool::ComputeColours(values, range, false, 8, rgb);
    const Rgb grey = Tool::NoValueColour;
    const Rgb expected[8] =
        {grey, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, grey,
         grey};
    ASSERT_EQ(rgb.size(), 24u);
    for (size_t i = 0; i < 8; ++i)
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ(rgb[3 * i + k], expected[i][k]) << i << " " << k;

    // The same result on many threads as on one: a long vector with NaN runs.
    std::vector<float> longValues(200000);
    // Every thousand values start with three NaN, the first run at index 0 where no colour
    // precedes it. If eight threads shared the vector evenly, one part would begin at 25000, on
    // such a run, and would need the colour of point 24999 from the part before.
    for (size_t i = 0; i < longValues.size(); ++i)
        longValues[i] = i % 1000 < 3 ? kNaN : static_cast<float>(i % 977) - 400.0f;
    const Tool::Range longRange = Tool::ComputeRange(longValues);
    std::vector<float> many;
    Tool::ComputeColours(longValues, longRange, true, longValues.size(), many);
    for (size_t i = 0; i < longValues.size(); ++i) {
        Rgb c{};
        if (!Tool::ValueColour(longValues[i], longRange, true, c)) {
            // The expected colour of a NaN is read from the result itself. That is sound because
            // the loop goes upwards and has already checked the entry before.
            c = i == 0 ? Tool::NoValueColour : Rgb{many[3 * i - 3], many[3 * i - 2], many[3 * i - 1]};
        }
        ASSERT_EQ(many[3 * i], c[0]) << i;
        ASSERT_EQ(many[3 * i + 1], c[1]) << i;
        ASSERT_EQ(many[3 * i + 2], c[2]) << i;
    }
}

// Runs of 50 NaN tie neighbouring points together, and the seven points without a value check the
// grey tail. One, three and sixteen threads can divide the work at different places, yet the
// results must be identical to the last bit.
TEST(CDisplayConfValDlgScale, OneThreadAndSixteenGiveTheSameColours)
{
    std::vector<float> values(100003);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = i % 4099 < 50 ? kNaN : std::sin(0.001f * static_cast<float>(i)) * 3.0f + 1.0f;
    const Tool::Range range = Tool::ComputeRange(values);
    // The thread count set below stays in force for later parallel regions, so the old one is kept
    // and put back before the comparisons.
    const int saved = omp_get_max_threads();
    std::vector<std::vector<float>> runs;
    for (const int threads : {1, 3, 16}) {
        omp_set_num_threads(threads);
        runs.emplace_back();
        Tool::ComputeColours(values, range, false, values.size() + 7, runs.back());
    }
    omp_set_num_threads(saved);
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0], runs[2]);
}

// A document with two listed clouds (100 and 5 points), a listed mesh, and
// two other objects, one of them hidden.
class ValueDisplayTest : public ::testing::Test {
protected:
    ValueDisplayTest()
    {
        // The three listed objects have 100 + 5 + 9 = 114 points, which is where the number of
        // values comes from. The value at index i is i / 2 - 10, so a readout tells exactly which
        // index was used.
        first = AddCloud("First", 100);
        second = AddCloud("Second", 5);
        mesh = new CObjTriMesh(orvena::test::MakeGrid(2, 2));
        mesh->SetName("Grid");
        tools.doc.AddObject(nullptr, mesh, 1);
        shown = AddCloud("Shown", 3);
        hidden = AddCloud("Hidden", 3);
        hidden->SetVisible(0);
        // Two different non-zero words make a change visible that a document full of equal ones
        // would hide.
        shown->m_nScanGridSize = 7;
        second->m_nScanGridSize = 0x00050009;
        for (int i = 0; i < 114; ++i)
            values.push_back(static_cast<float>(i) * 0.5f - 10.0f);
    }
    // Each point gets its index as x and a tag of 1000 times its index; the tags are the source of
    // the values when a test supplies none.
    CObjPtCloud* AddCloud(const char* name, int n)
    {
        auto* cloud = new CObjPtCloud;
        for (int i = 0; i < n; ++i) {
            const float p[3] = {static_cast<float>(i), 0.0f, 0.0f};
            cloud->m_vPoints.push_back(CORVAPt::At(p, 1000 * i));
        }
        cloud->SetName(name);
        cloud->ComputeBoundingBox();
        tools.doc.AddObject(nullptr, cloud, 1);
        return cloud;
    }
    // An empty list stands for the three default objects. The list, the title, HideOthers and the
    // values are set before Create, and a test that wants a shorter vector has to change values
    // before it calls this.
    Tool* Open(bool hideOthers, std::vector<CORVAObject*> list = {}, bool withValues = true)
    {
        auto* tool = new Tool;
        tool->SetObjectList(list.empty() ? std::vector<CORVAObject*>{first, second, mesh} : list);
        tool->Title = "Show OffsetTable";
        tool->HideOthers = hideOthers;
        if (withValues)
            tool->SetValues(values);
        tool->Create(Tool::IDD);
        return tool;
    }
    // Always in the order first, second, mesh, shown, hidden, which is how the expected lists
    // below are to be read.
    std::vector<int> Visibility() const
    {
        return {first->GetVisible(), second->GetVisible(), mesh->GetVisible(), shown->GetVisible(),
                hidden->GetVisible()};
    }
    std::vector<int32_t> Marks() const
    {
        return {first->m_nScanGridSize, second->m_nScanGridSize, mesh->m_nScanGridSize, shown->m_nScanGridSize,
                hidden->m_nScanGridSize};
    }

    orvena::test::ToolDocument tools;
    CObjPtCloud* first = nullptr;
    CObjPtCloud* second = nullptr;
    CObjTriMesh* mesh = nullptr;
    CObjPtCloud* shown = nullptr;
    CObjPtCloud* hidden = nullptr;
    std::vector<float> values;
};

TEST_F(ValueDisplayTest, OpeningHidesTheListKeepsRasterWordsAndEnterTogglesTheOthers)
{
    const std::vector<int> before = Visibility();
    const std::vector<int32_t> marksBefore = Marks();
    Tool* tool = Open(true);
    ASSERT_EQ(tools.views.Current(), tool);
    EXPECT_TRUE(tool->IsActive());
    EXPECT_EQ(tool->GetWindow()->GetCaption(), "Show OffsetTable");
    EXPECT_EQ(tools.services.status.GetText(1), Tool::Hint);
    // The raster words of the objects stay as they were while the display is open.
    EXPECT_EQ(Marks(), marksBefore);
    EXPECT_EQ(Visibility(), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(tools.views.Main().GetInteractionMode(), 2);

    // Enter flips only the unlisted objects; the three listed ones stay hidden, since the display
    // draws them itself. The object that was hidden before opening isn't shown by either state.
    tool->OnKeyDown(Tool::VirtualKeyReturn, 1, 0);
    EXPECT_FALSE(tool->HideOthers);
    EXPECT_EQ(Visibility(), (std::vector<int>{0, 0, 0, 1, 0}));
    tool->OnKeyDown(Tool::VirtualKeyReturn, 1, 0);
    EXPECT_TRUE(tool->HideOthers);
    EXPECT_EQ(Visibility(), (std::vector<int>{0, 0, 0, 0, 0}));
    tool->OnKeyDown(Tool::VirtualKeyReturn, 1, 0);
    EXPECT_EQ(Visibility(), (std::vector<int>{0, 0, 0, 1, 0})) << "the hidden object stays hidden";

    // Escape closes and gives everything back.
    tool->OnKeyDown(VirtualKeyEscape, 1, 0);
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(Visibility(), before);
    EXPECT_EQ(Marks(), marksBefore);
    EXPECT_EQ(tools.services.status.GetText(0), "Ready");
}

TEST_F(ValueDisplayTest, ClosingRestoresInEveryWayOfClosing)
{
    using Close = void (*)(Tool*);
    // Lambdas without a capture convert to plain function pointers, so the four ways of closing
    // fit into one array.
    const Close closes[] = {
        [](Tool* t) { t->OnOK(); },       // "Close"
        [](Tool* t) { t->OnCancel(); },   // the close box
        [](Tool* t) { t->Cancel(); },     // the view's close request
        [](Tool* t) { t->OnKeyDown(VirtualKeyEscape, 1, 0); },
    };
    // Taken once, before the first round. Something left changed by one of the eight rounds would
    // therefore still be noticed in the rounds after it.
    const std::vector<int> before = Visibility();
    const std::vector<int32_t> marksBefore = Marks();
    for (const bool hideOthers : {false, true})
        for (const Close close : closes) {
            Tool* tool = Open(hideOthers);
            // Shown again with Enter, or hidden with it.
            tool->OnKeyDown(Tool::VirtualKeyReturn, 1, 0);
            close(tool);
            EXPECT_EQ(tools.views.Current(), nullptr);
            EXPECT_EQ(Visibility(), before);
            EXPECT_EQ(Marks(), marksBefore);
        }
}

// The index into the values is the number of points in the listed objects before the picked one
// plus the point's own index. Point 2 of Second is 100 + 2 = 102 and reads 102 / 2 - 10 = 41;
// point 8 of Grid is 105 + 8 = 113 and reads 46.5.
TEST_F(ValueDisplayTest, PicksReadTheValueAfterTheObjectsBeforeThePickedOne)
{
    Tool* tool = Open(false);
    const float p[3] = {2.0f, 0.0f, 0.0f};
    EXPECT_EQ(tool->GetValueOffset(second), 100);
    EXPECT_EQ(tool->GetValueOffset(mesh), 105);
    tool->OnObjectPicked(second, 2, -1, p, 0);
    EXPECT_EQ(tool->GetReadout(), "Object Second, point with index 2, confidence value: 41.000000");
    EXPECT_TRUE(tool->IsMarkerShown());
    EXPECT_EQ(tool->GetMarker()[0], 2.0f);
    tool->OnObjectPicked(mesh, 8, 3, p, 0);
    EXPECT_EQ(tool->GetReadout(), "Object Grid, point with index 8, confidence value: 46.500000");

    // Outside the list, or past the object's points, nothing changes.
    const float q[3] = {9.0f, 9.0f, 9.0f};
    tool->OnObjectPicked(shown, 1, -1, q, 0);
    // Index 5 is one past the last point of Second. The vector does have an entry there, number
    // 105, but it belongs to the mesh, so the check must use the object's own point count.
    tool->OnObjectPicked(second, 5, -1, q, 0);
    tool->OnObjectPicked(second, -1, -1, q, 0);
    tool->OnObjectPicked(nullptr, 0, -1, q, 0);
    EXPECT_EQ(tool->GetReadout(), "Object Grid, point with index 8, confidence value: 46.500000");
    EXPECT_EQ(tool->GetMarker()[0], 2.0f);
    tool->OnOK();
}

TEST_F(ValueDisplayTest, AShortVectorLeavesTheRestGreyAndPicksThereChangeNothing)
{
    // Leaves values for First and for just two points of Second. It has to come before Open, which
    // hands the vector over.
    values.resize(102);
    Tool* tool = Open(false);
    const std::vector<float>& rgb = tool->GetColours();
    ASSERT_EQ(rgb.size(), 3u * 114u);
    for (size_t i = 102; i < 114; ++i)
        EXPECT_EQ(rgb[3 * i], Tool::NoValueColour[0]) << i;
    const float p[3] = {1.0f, 0.0f, 0.0f};
    // Point 1 of Second has index 101, the last one with a value: 101 / 2 - 10 = 40.5. Point 2 and
    // the whole mesh lie behind the end, so those picks must not read the vector.
    tool->OnObjectPicked(second, 1, -1, p, 0);
    EXPECT_EQ(tool->GetReadout(), "Object Second, point with index 1, confidence value: 40.500000");
    tool->OnObjectPicked(second, 2, -1, p, 0);
    tool->OnObjectPicked(mesh, 0, -1, p, 0);
    EXPECT_EQ(tool->GetReadout(), "Object Second, point with index 1, confidence value: 40.500000");
    tool->OnOK();
}

TEST_F(ValueDisplayTest, WithoutValuesTheTagsOverAThousandAreShown)
{
    Tool* tool = Open(false, {second, shown}, false);
    // Each tag is divided by 1000, and the five values of the first object are followed by the
    // three of the second, in list order.
    EXPECT_EQ(tool->GetValues(), (std::vector<float>{0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 0.0f, 1.0f, 2.0f}));
    EXPECT_EQ(tool->GetRange().maximum, 4.0f);
    EXPECT_FALSE(tool->GetShading()) << "clouds only";
    EXPECT_EQ(tool->GetWindow()->GetCheck(Tool::IDC_SHADING), 0);
    EXPECT_EQ(tool->GetWindow()->GetCheck(Tool::IDC_HIDDEN_LINE), 1);
    tool->OnOK();
    // The default list contains a mesh, which turns shading on at the start; with clouds alone it
    // was off.
    tool = Open(false);
    EXPECT_TRUE(tool->GetShading());
    EXPECT_EQ(tool->GetWindow()->GetCheck(Tool::IDC_SHADING), 1);
    // The click notification makes the dialog read the box, so the new check state has to be set
    // before it.
    tool->GetWindow()->SetCheck(Tool::IDC_SHADING, 0);
    tool->OnCommand(Tool::IDC_SHADING, NotifyClicked);
    tool->GetWindow()->SetCheck(Tool::IDC_HIDDEN_LINE, 0);
    tool->OnCommand(Tool::IDC_HIDDEN_LINE, NotifyClicked);
    EXPECT_FALSE(tool->GetShading());
    EXPECT_FALSE(tool->GetHiddenLine());
    tool->OnOK();
}

TEST_F(ValueDisplayTest, ThePointSizeTakesOneToTen)
{
    Tool* tool = Open(false);
    CToolWindow* w = tool->GetWindow();
    EXPECT_EQ(w->GetItemText(Tool::IDC_POINT_SIZE), "4");
    EXPECT_EQ(w->GetSliderPos(Tool::IDC_SLIDER), 4);
    // Numbers just outside 1 to 10 and text that is no number are refused rather than clamped: a
    // message appears and the field goes back to the last good size.
    for (const char* bad : {"0", "11", "-3", "size", ""}) {
        SCOPED_TRACE(bad);
        // The message is announced before the command that raises it, and Done after the loop
        // confirms that each announced one came.
        tools.services.ui.ExpectMessage(Tool::PointSizeMessage);
        w->SetItemText(Tool::IDC_POINT_SIZE, bad);
        tool->OnCommand(Tool::IDC_POINT_SIZE, NotifyKillFocus);
        EXPECT_EQ(w->GetItemText(Tool::IDC_POINT_SIZE), "4");
        EXPECT_EQ(tool->GetPointSize(), 4);
    }
    EXPECT_TRUE(tools.services.ui.Done());
    // Field and trackbar follow each other: typing moves the trackbar, and moving the trackbar
    // rewrites the text. The two ends of the range, 10 and 1, are accepted.
    w->SetItemText(Tool::IDC_POINT_SIZE, "10");
    tool->OnCommand(Tool::IDC_POINT_SIZE, NotifyKillFocus);
    EXPECT_EQ(tool->GetPointSize(), 10);
    EXPECT_EQ(w->GetSliderPos(Tool::IDC_SLIDER), 10);
    w->SetSliderPos(Tool::IDC_SLIDER, 1);
    tool->OnCommand(Tool::IDC_SLIDER, NotifyScroll);
    EXPECT_EQ(tool->GetPointSize(), 1);
    EXPECT_EQ(w->GetItemText(Tool::IDC_POINT_SIZE), "1");
    tool->OnOK();
}

TEST_F(ValueDisplayTest, TheExtentIsTheUnionOfTheListedObjectsWhileOpen)
{
    Tool* tool = Open(false);
    float b[6];
    ASSERT_TRUE(tool->GetExtent(b[0], b[1], b[2], b[3], b[4], b[5]));
    float m[6];
    mesh->GetBoundingBox(m[0], m[1], m[2], m[3], m[4], m[5]);
    float f[6];
    first->GetBoundingBox(f[0], f[1], f[2], f[3], f[4], f[5]);
    // Second needs no part in the expected box: its points have x from 0 to 4 and lie within the 0
    // to 99 of First.
    EXPECT_EQ(b[0], std::min(m[0], f[0]));
    EXPECT_EQ(b[1], std::max(m[1], f[1]));
    EXPECT_EQ(b[5], std::max(m[5], f[5]));
    tool->OnOK();
}

TEST_F(ValueDisplayTest, BrightnessOpensTheDisplayWithTheLuminanceAsValues)
{
    // Installs the hook through which the document opens this display without knowing the dialog's
    // class.
    orvena::analysis::RegisterValueDisplay();
    // Black, white and a grey with equal channels, so the expected luminance is the channel value
    // itself, 0x80 = 128, whatever the weights and the order of the channels.
    const uint32_t colours[] = {0x000000u, 0xFFFFFFu, 0x808080u};
    for (size_t i = 0; i < 3; ++i)
        shown->m_vPoints[i].colour = colours[i];
    tools.doc.ShowBrightness(*shown);
    // Removed right after its use and before the first ASSERT, which could leave the test early
    // and pass the hook on to later tests.
    orvena::document::SetValueDisplayHook(nullptr);
    auto* display = dynamic_cast<Tool*>(tools.views.Current());
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->GetObjectList(), std::vector<CORVAObject*>{shown});
    EXPECT_EQ(display->GetWindow()->GetCaption(), "Brightness");
    EXPECT_TRUE(display->GetWindow()->IsVisible());
    EXPECT_FALSE(display->HideOthers);
    EXPECT_EQ(display->GetValues(), (std::vector<float>{0.0f, 255.0f, 128.0f}));
    EXPECT_EQ(shown->GetVisible(), 0);
    display->OnOK();
    EXPECT_EQ(shown->GetVisible(), 1);
}

// Drawn into a 200 x 200 view over the world square 0..10: the points in
// their colours (unlit), the legend bar at the right edge with its stops.
TEST_F(ValueDisplayTest, DrawsThePointsAndTheLegendInTheRampColours)
{
    // Declared before the dialog is opened, so the context still exists when the dialog draws and
    // when it closes at the end of the test.
    orvena::test::GLContext gl(200, 200);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    ASSERT_TRUE(gl.MakeCurrent());
    auto* cloud = new CObjPtCloud;
    const float at[5][2] = {{2, 3}, {4, 4}, {6, 5}, {3, 7}, {5, 8}};
    for (const auto& xy : at) {
        const float p[3] = {xy[0], xy[1], 0.0f};
        cloud->m_vPoints.push_back(CORVAPt::At(p));
    }
    cloud->ComputeBoundingBox();
    tools.doc.AddObject(nullptr, cloud, 1);
    // 0 red, 2 yellow, 4 green, NaN as the point before it, and one point
    // without a value.
    values = {0.0f, 2.0f, 4.0f, kNaN};
    // Four values for five points: the range is 0 to 4 because the NaN doesn't count, and the last
    // point is past the end of the vector.
    Tool* tool = Open(false, {cloud});
    // A large point covers several pixels around its centre, so reading one pixel there doesn't
    // depend on how a single pixel is rounded.
    tool->GetWindow()->SetItemText(Tool::IDC_POINT_SIZE, "8");
    tool->OnCommand(Tool::IDC_POINT_SIZE, NotifyKillFocus);
    // Ten units on 200 pixels make 20 pixels per unit: the point at (2, 3) is read at pixel (40,
    // 60).
    gl.SetupOrtho(0.0, 10.0, 0.0, 10.0);
    // The banner along the bottom spans the view's client size.
    tools.views.Main().LookDownZ(5.0f, 5.0f, 5.0f, 200, 200);
    tool->Draw();
    glFinish();
    // Each channel may be off by 2 of 255, as converting colours to bytes and interpolating the
    // bar can round differently between OpenGL drivers.
    const auto near = [](std::array<uint8_t, 4> p, int r, int g, int b) {
        return std::abs(p[0] - r) <= 2 && std::abs(p[1] - g) <= 2 && std::abs(p[2] - b) <= 2;
    };
    const int expected[5][3] = {{255, 0, 0}, {255, 255, 0}, {0, 255, 0}, {0, 255, 0}, {191, 191, 191}};
    for (int i = 0; i < 5; ++i) {
        const auto p = gl.ReadPixel(static_cast<int>(at[i][0] * 20.0f), static_cast<int>(at[i][1] * 20.0f));
        EXPECT_TRUE(near(p, expected[i][0], expected[i][1], expected[i][2]))
            << i << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
    }
    // One-sided legend: red at y 1 (under the banner here), orange at 3,
    // yellow at 5, yellow-green at 7, green at 9; x 9.5..9.75.
    const int x = 192;
    // The first number is the pixel row, so 60 is y 3, and the rest is the colour. The top sample
    // is row 179, just below the end of the bar at y 9, where a trace of red is still left.
    const int stops[4][4] = {{60, 255, 128, 0}, {100, 255, 255, 0}, {140, 128, 255, 0}, {179, 3, 255, 0}};
    for (const auto& s : stops) {
        const auto p = gl.ReadPixel(x, s[0]);
        EXPECT_TRUE(near(p, s[1], s[2], s[3])) << s[0] << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
    }
    // Row 185 is y 9.25, just above the bar, and column 185 in the next check is x 9.25, just left
    // of it. Both must show the black background.
    EXPECT_TRUE(near(gl.ReadPixel(x, 185), 0, 0, 0)) << "the bar ends at y 9";
    EXPECT_TRUE(near(gl.ReadPixel(185, 100), 0, 0, 0)) << "nothing left of the bar but the labels";
    tool->OnOK();
}

}   // namespace
