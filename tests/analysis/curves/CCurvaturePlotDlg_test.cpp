// The curvature colour map: the three vectors from the section records, the
// band colours at and around every bound, the legend with its boxes, the
// controls, picks and what closing gives back.

#include "analysis/curves/CCurvaturePlotDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using Tool = CCurvaturePlotDlg;
using orvena::analysis::Rgb;

// Checks how section records turn into a coloured mesh: each record yields an average, a maximum
// and a minimum value, four bounds split the chosen values into a positive and a negative band,
// and the bands decide the vertex colours and the legend. The colour and legend functions are
// static and are tested with tables of bounds. The fixture then opens the dialog on a mesh with
// one vertex more than there are records, and reads vectors, bounds, colours and picks through its
// getters. The mesh is hidden while the dialog is open and gets its own visibility back on
// closing.
CSectionCurvature Record(float mean, float maxPos, float minNeg, float minPos, float maxNeg, uint8_t valid = 1)
{
    CSectionCurvature r;
    r.mean = mean;
    r.maxPositive = maxPos;
    r.minNegative = minNeg;
    r.minPositive = minPos;
    r.maxNegative = maxNeg;
    r.valid = valid;
    return r;
}

// Each band has two halves that meet in its middle. With 0.2 to 1.0 the value 0.4 has red (0.4 -
// 0.2) / (0.6 - 0.2) = 0.5, and 0.8 has green (1.0 - 0.8) / (1.0 - 0.6) = 0.5. The negative band
// mirrors this with blue in place of red. Values on a bound belong to the band, those between -Min
// and +Min are grey, and those beyond a maximum get the dark colour.
TEST(CCurvaturePlotColours, BandsAtAndAroundEveryBound)
{
    // +Min 0.2, +Max 1.0 (MidP 0.6); -Min -0.2, -Max -1.0 (MidN -0.6).
    const Tool::Bands b{0.2f, 1.0f, -0.2f, -1.0f};
    // In zero the two bands touch at 0 and leave no grey gap. In flat the middles fall on 0 as
    // well, so the colour has to come out without a division by the width; 0 counts as negative
    // and gives cyan, not yellow.
    const Tool::Bands zero{0.0f, 2.0f, 0.0f, -2.0f};
    const Tool::Bands flat{0.0f, 0.0f, 0.0f, 0.0f};
    struct Case {
        const Tool::Bands* bands;
        // An invalid value is grey whatever its number: 0.6 would be yellow if it were valid.
        bool valid;
        float v;
        Rgb expected;
    } cases[] = {
        {&b, false, 0.6f, Tool::Grey},
        {&b, true, 1.0001f, Tool::DarkRed},
        {&b, true, 1.0f, {1.0f, 0.0f, 0.0f}},
        {&b, true, 0.8f, {1.0f, 0.5f, 0.0f}},
        {&b, true, 0.6f, {1.0f, 1.0f, 0.0f}},
        {&b, true, 0.4f, {0.5f, 1.0f, 0.0f}},
        {&b, true, 0.2f, {0.0f, 1.0f, 0.0f}},
        {&b, true, 0.1999f, Tool::Grey},
        {&b, true, 1e-6f, Tool::Grey},
        {&b, true, -1e-6f, Tool::Grey},
        {&b, true, -0.1999f, Tool::Grey},
        {&b, true, -0.2f, {0.0f, 1.0f, 0.0f}},
        {&b, true, -0.4f, {0.0f, 1.0f, 0.5f}},
        {&b, true, -0.6f, {0.0f, 1.0f, 1.0f}},
        {&b, true, -0.8f, {0.0f, 0.5f, 1.0f}},
        {&b, true, -1.0f, {0.0f, 0.0f, 1.0f}},
        {&b, true, -1.0001f, Tool::DarkBlue},
        // With -Min = 0 a curvature of exactly 0 is green, in the negative band.
        {&zero, true, 0.0f, {0.0f, 1.0f, 0.0f}},
        {&zero, true, 1.0f, {1.0f, 1.0f, 0.0f}},
        {&zero, true, -1.0f, {0.0f, 1.0f, 1.0f}},
        {&zero, false, 0.0f, Tool::Grey},
        // Bands of zero width give the end colour of their half.
        {&flat, true, 0.0f, {0.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v << (c.valid ? "" : " invalid"));
        const Rgb colour = Tool::CurvatureColour(c.valid, c.v, *c.bands);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(colour[k], c.expected[k], 1e-5f) << k;
    }
}

// The middle label shows one number if both inner bounds print alike and both numbers if they
// differ. Each half is divided into four steps of its own: -1 to -0.25 goes up by 0.1875, 0.5 to 1
// by 0.125. A box appears only for an extreme outside its bound, so the first case, whose extremes
// equal the bounds, has none.
TEST(CCurvaturePlotColours, LegendLabelsAndTheBoxesOfTheActualExtremes)
{
    struct Case {
        Tool::Bands bands;
        float actualMin, actualMax;
        std::vector<std::string> labels;   // bottom up
        std::vector<std::string> boxes;
    } cases[] = {
        {{0.0f, 2.0f, 0.0f, -4.0f},
         -4.0f,
         2.0f,
         {"-4.0000", "-3.0000", "-2.0000", "-1.0000", "0.0000", "0.5000", "1.0000", "1.5000", "2.0000"},
         {}},
        {{0.5f, 1.0f, -0.25f, -1.0f},
         -3.0f,
         6.0f,
         {"-1.0000", "-0.8125", "-0.6250", "-0.4375", "0.5000 / -0.2500", "0.6250", "0.7500", "0.8750", "1.0000"},
         {"6.0000", "-3.0000"}},
    };
    for (const Case& c : cases) {
        const orvena::analysis::LegendSpec legend = Tool::Legend(c.bands, c.actualMin, c.actualMax);
        EXPECT_EQ(legend.stops[0], (Rgb{0.0f, 0.0f, 1.0f}));
        EXPECT_EQ(legend.stops[2], (Rgb{0.0f, 1.0f, 0.0f}));
        EXPECT_EQ(legend.stops[4], (Rgb{1.0f, 0.0f, 0.0f}));
        ASSERT_EQ(legend.labels.size(), 9u);
        for (size_t k = 0; k < 9; ++k) {
            EXPECT_EQ(legend.labels[k].text, c.labels[k]) << k;
            EXPECT_FLOAT_EQ(legend.labels[k].y, 0.95f + static_cast<float>(k));
        }
        ASSERT_EQ(legend.boxes.size(), c.boxes.size());
        for (size_t k = 0; k < c.boxes.size(); ++k)
            EXPECT_EQ(legend.boxes[k].text, c.boxes[k]);
        // The box for values above the range comes first and sits over the bar, the one for values
        // below it comes second and sits under the bar.
        if (c.boxes.size() == 2) {
            EXPECT_EQ(legend.boxes[0].colour, Tool::DarkRed);
            EXPECT_FLOAT_EQ(legend.boxes[0].y0, 9.25f);
            EXPECT_FLOAT_EQ(legend.boxes[0].labelY, 9.45f);
            EXPECT_EQ(legend.boxes[1].colour, Tool::DarkBlue);
            EXPECT_FLOAT_EQ(legend.boxes[1].y1, 0.75f);
            EXPECT_FLOAT_EQ(legend.boxes[1].labelY, 0.45f);
        }
    }
}

class CurvaturePlotTest : public ::testing::Test {
protected:
    CurvaturePlotTest()
    {
        // MakeGrid(2, 2): nine vertices; the records cover the first eight.
        mesh = new CObjTriMesh(orvena::test::MakeGrid(2, 2));
        mesh->SetName("Crown");
        tools.doc.AddObject(nullptr, mesh, 1);
        // A record with curvatures of one sign has a number of the wrong sign in the fields of the
        // other: -1 in the positive fields, 1 in the negative ones. The third record has entries
        // of both signs and a mean of 0; the fourth is invalid although its numbers look usable.
        records = {Record(0.5f, 2.0f, 1.0f, 0.1f, 1.0f),   Record(-0.5f, -1.0f, -3.0f, -1.0f, -0.2f),
                   Record(0.0f, 0.3f, -0.1f, 0.05f, 0.0f), Record(1.0f, 4.0f, 1.0f, 0.5f, 1.0f, 0),
                   Record(0.2f, 0.4f, 1.0f, 0.2f, 1.0f),   Record(-0.1f, -1.0f, -0.5f, -1.0f, -0.05f),
                   Record(0.3f, 0.6f, 1.0f, 0.3f, 1.0f),   Record(-2.0f, -1.0f, -2.5f, -1.0f, -1.5f)};
    }
    // Hands over the mesh and the records before the window is created, as the tests read vectors
    // and band texts straight after opening.
    Tool* Open()
    {
        auto* tool = new Tool;
        tool->SetObjectList({mesh});
        tool->SetCurvatures(records);
        tool->Create(Tool::IDD);
        tool->ShowWindow();
        return tool;
    }

    orvena::test::ToolDocument tools;
    CObjTriMesh* mesh = nullptr;
    std::vector<CSectionCurvature> records;
};

TEST_F(CurvaturePlotTest, TheThreeVectorsStartWithMaxValsAndEachResetsTheBands)
{
    Tool* tool = Open();
    EXPECT_EQ(tool->GetVector(Tool::vecAverage),
              (std::vector<float>{0.5f, -0.5f, 0.0f, 0.0f, 0.2f, -0.1f, 0.3f, -2.0f}));
    // The entry is taken from the side of the record's sign: the first record gives its positive
    // 2.0, the second its negative -3.0, the third its positive 0.3. The invalid fourth gives 0 in
    // each vector, so only the valid flags tell it from a real 0.
    EXPECT_EQ(tool->GetVector(Tool::vecMax), (std::vector<float>{2.0f, -3.0f, 0.3f, 0.0f, 0.4f, -0.5f, 0.6f, -2.5f}));
    EXPECT_EQ(tool->GetVector(Tool::vecMin), (std::vector<float>{0.1f, -0.2f, 0.05f, 0.0f, 0.2f, -0.05f, 0.3f, -1.5f}));
    EXPECT_EQ(tool->GetValid(), (std::vector<uint8_t>{1, 1, 1, 0, 1, 1, 1, 1}));

    CToolWindow* w = tool->GetWindow();
    EXPECT_EQ(w->GetCaption(), "Curvatures");
    EXPECT_EQ(tool->GetCurrent(), Tool::vecMax);
    EXPECT_EQ(w->GetCheck(Tool::IDC_MAXVALS), 1);
    EXPECT_EQ(w->GetCheck(Tool::IDC_AVERAGE), 0);
    const auto bandTexts = [&] {
        return std::vector<std::string>{w->GetItemText(Tool::IDC_PLUS_MAX), w->GetItemText(Tool::IDC_PLUS_MIN),
                                        w->GetItemText(Tool::IDC_MINUS_MAX), w->GetItemText(Tool::IDC_MINUS_MIN)};
    };
    // The outer bounds start at the vector's own extremes and the inner ones at 0, so nothing lies
    // beyond the bands at first.
    EXPECT_EQ(bandTexts(), (std::vector<std::string>{"2.0000", "0.0000", "-3.0000", "0.0000"}));
    EXPECT_EQ(tools.services.status.GetText(1), Tool::Hint);
    EXPECT_EQ(mesh->GetVisible(), 0);

    // A changed bound, then another vector: all four bounds from its range.
    w->SetItemText(Tool::IDC_PLUS_MIN, "0.25");
    tool->OnCommand(Tool::IDC_PLUS_MIN, NotifyKillFocus);
    EXPECT_EQ(tool->GetBands().plusMin, 0.25f);
    // Text that is no number leaves the bound as it was.
    w->SetItemText(Tool::IDC_MINUS_MAX, "not a number");
    tool->OnCommand(Tool::IDC_MINUS_MAX, NotifyKillFocus);
    EXPECT_EQ(tool->GetBands().minusMax, -3.0f);
    // Choosing a vector discards the 0.25 typed before and takes the outer bounds from the new
    // values, here 0.3 and -1.5.
    tool->OnCommand(Tool::IDC_MINVALS, NotifyClicked);
    EXPECT_EQ(tool->GetCurrent(), Tool::vecMin);
    EXPECT_EQ(w->GetCheck(Tool::IDC_MINVALS), 1);
    EXPECT_EQ(w->GetCheck(Tool::IDC_MAXVALS), 0);
    EXPECT_EQ(bandTexts(), (std::vector<std::string>{"0.3000", "0.0000", "-1.5000", "0.0000"}));
    tool->OnCommand(Tool::IDC_AVERAGE, NotifyClicked);
    EXPECT_EQ(bandTexts(), (std::vector<std::string>{"0.5000", "0.0000", "-2.0000", "0.0000"}));

    // Enter and a double click leave it open; Escape closes.
    tool->OnOK();
    tool->OnLButtonDblClk(MouseKeyLeft, 10, 10);
    EXPECT_EQ(tools.views.Current(), tool);
    tool->OnKeyDown(VirtualKeyEscape, 1, 0);
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(mesh->GetVisible(), 1);
}

TEST_F(CurvaturePlotTest, ColoursFollowTheBandsAndVerticesWithoutARecordAreGrey)
{
    // Hidden before opening, so the last check can tell restoring the old state from simply
    // showing the mesh again.
    mesh->SetVisible(0);
    Tool* tool = Open();
    // Lower +Max below the maximum: the vertex above it turns dark red.
    CToolWindow* w = tool->GetWindow();
    w->SetItemText(Tool::IDC_PLUS_MAX, "1.0");
    tool->OnCommand(Tool::IDC_PLUS_MAX, NotifyKillFocus);
    const std::vector<float>& rgb = tool->GetColours();
    ASSERT_EQ(rgb.size(), 27u);
    const auto at = [&](size_t i) { return Rgb{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]}; };
    EXPECT_EQ(at(0), Tool::DarkRed);
    EXPECT_EQ(at(1), (Rgb{0.0f, 0.0f, 1.0f})) << "the minimum is blue";
    // The inner bounds are 0 here, so a valid value of 0 would be green. Grey shows that the flag
    // decides, and for vertex 8 that the missing record does.
    EXPECT_EQ(at(3), Tool::Grey) << "invalid";
    EXPECT_EQ(at(8), Tool::Grey) << "no record";
    const orvena::analysis::LegendSpec legend = Tool::Legend(tool->GetBands(), tool->GetActualMin(),
                                                             tool->GetActualMax());
    // Only the maximum of 2.0 exceeds its lowered bound; the minimum of -3 still equals -Max and
    // gets no box.
    ASSERT_EQ(legend.boxes.size(), 1u);
    EXPECT_EQ(legend.boxes[0].text, "2.0000");
    tool->OnCancel();
    EXPECT_EQ(mesh->GetVisible(), 0) << "its own visibility back";
}

TEST_F(CurvaturePlotTest, APickReadsTheCurrentVectorAndOutsideItNothingChanges)
{
    Tool* tool = Open();
    const float p[3] = {1.0f, 0.0f, 0.0f};
    tool->OnObjectPicked(mesh, 1, 0, p, 0);
    EXPECT_EQ(tool->GetReadout(), "Object Crown, point with index 1, curvature value: -3.000000");
    EXPECT_TRUE(tool->IsMarkerShown());
    // A mesh that isn't in the dialog's list. Vertex 8 has no record and -1 is no vertex, so these
    // three picks must leave the first readout in place.
    CObjTriMesh other = orvena::test::MakeGrid(1, 1);
    tool->OnObjectPicked(mesh, 8, 0, p, 0);
    tool->OnObjectPicked(mesh, -1, 0, p, 0);
    tool->OnObjectPicked(&other, 0, 0, p, 0);
    EXPECT_EQ(tool->GetReadout(), "Object Crown, point with index 1, curvature value: -3.000000");
    float b[6];
    EXPECT_TRUE(tool->GetExtent(b[0], b[1], b[2], b[3], b[4], b[5]));
    tool->OnCancel();
}

}   // namespace
