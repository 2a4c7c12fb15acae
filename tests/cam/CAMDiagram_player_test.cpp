// The value diagrams' windows, frame and labels, the layout of the shown
// diagrams, and the player's small dialogs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cam/CCAMDataDiagram.h"
#include "cam/CCAMObj3AxMilling.h"
#include "cam/CCAMSimDialogs.h"
#include "platform/testing/TestDoubles.h"

namespace {

using orvena::platform::DialogModel;

// Checks the value diagrams as windows that slide over numbered points, then the frame and labels
// derived from them, the way shown diagrams divide the width, and the player's two dialogs. The
// diagram tests call the calculations directly and compare plain numbers, so nothing has to be
// drawn. The dialog tests set up a milling job, work the dialog either through its methods or
// through a queued answer, and read the outcome from the dialog or the job.
CCAMDataDiagram Filled(int count, int capacity = 1000)
{
    CCAMDataDiagram d;
    d.Init("Z-Height", 1, capacity, 0.0f, 1.0f, 0);
    // Value and point number are the same, so a value read from the window also tells which point
    // it belongs to.
    for (int p = 1; p <= count; ++p)
        d.AddValue(static_cast<float>(p), p);
    return d;
}

// Copies the deque into a vector, so that a test can compare it with a braced list.
std::vector<float> Values(const std::deque<float>& q) { return {q.begin(), q.end()}; }

TEST(CAMDiagram, WindowRules)
{
    // A full window drops its oldest value.
    CCAMDataDiagram full = Filled(1000);
    // Points 1 to 1000 fill the window exactly, and nothing has been dropped yet.
    EXPECT_EQ(full.m_nFirstPoint, 1);
    // Value 1 leaves at the front, the count stays at 1000 and the window now starts at point 2.
    full.AddValue(1001.0f, 1001);
    EXPECT_EQ(full.m_dqValuesA.size(), 1000u);
    EXPECT_EQ(full.m_nFirstPoint, 2);
    EXPECT_EQ(full.m_dqValuesA.front(), 2.0f);

    // Removing at 40 from 50 values: 49 left, nothing in front.
    CCAMDataDiagram part = Filled(50);
    // Value 50 goes from the back. The last point follows the number passed in, 40, and not the
    // count of 49; the -1 is not needed because the window was not full.
    part.RemoveValue(-1.0f, 40);
    EXPECT_EQ(part.m_dqValuesA.size(), 49u);
    EXPECT_EQ(part.m_nFirstPoint, 0);
    EXPECT_EQ(part.m_nLastPoint, 40);
    EXPECT_EQ(part.m_dqValuesA.back(), 49.0f);

    // Removing from a full window at its last point puts the value in front.
    CCAMDataDiagram back = Filled(1200);
    // After 1200 values the window holds 201 to 1200. Stepping back to 1199 drops 1200 and puts
    // 200 in front, so it is full again.
    back.RemoveValue(200.0f, 1199);
    EXPECT_EQ(back.m_dqValuesA.size(), 1000u);
    EXPECT_EQ(back.m_dqValuesA.front(), 200.0f);
    EXPECT_EQ(back.m_dqValuesA.back(), 1199.0f);
    EXPECT_EQ(back.m_nFirstPoint, 200);

    // Two series: series A's count decides for both.
    CCAMDataDiagram two;
    two.Init("Tool Load", 2, 4, 0.0f, 0.15f, 1);
    // Six pairs in a window of four leave points 3 to 6. Series B holds the negated values, so
    // mixed-up series would show by their sign.
    for (int p = 1; p <= 6; ++p)
        two.AddValues(static_cast<float>(p), static_cast<float>(-p), p);
    EXPECT_EQ(Values(two.m_dqValuesA), (std::vector<float>{3, 4, 5, 6}));
    EXPECT_EQ(Values(two.m_dqValuesB), (std::vector<float>{-3, -4, -5, -6}));
    // Going back to point 5 takes the pair of point 6 from the back and puts the pair of point 2
    // in front, in both series.
    two.RemoveValues(2.0f, -2.0f, 5);
    EXPECT_EQ(Values(two.m_dqValuesA), (std::vector<float>{2, 3, 4, 5}));
    EXPECT_EQ(Values(two.m_dqValuesB), (std::vector<float>{-2, -3, -4, -5}));

    // Two values ending at point 10 give a first point of 10 - 2 = 8.
    two.SetValues2({1, 2}, {3, 4}, 10);
    EXPECT_EQ(two.m_nFirstPoint, 8);
    EXPECT_EQ(two.m_nLastPoint, 10);
    EXPECT_EQ(Values(two.m_dqValuesB), (std::vector<float>{3, 4}));
    two.Clear();
    EXPECT_TRUE(two.m_dqValuesA.empty() && two.m_dqValuesB.empty());
    EXPECT_EQ(two.m_nFirstPoint + two.m_nLastPoint, 0);
}

// Tells which optional point labels appear for a number of values; the label of the last point is
// expected in every case.
struct LabelCase {
    int values;
    bool firstLabel;
    bool middleLabel;
};

TEST(CAMDiagram, PointLabelsByFilling)
{
    // With 600 values the middle label reads 600 - 500 = 100. With 500 it would read 0 and is left
    // out. The first label needs the full window of 1000.
    const LabelCase cases[] = {{600, false, true}, {500, false, false}, {1000, true, true}, {10, false, false}};
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.values);
        const CCAMDataDiagram d = Filled(c.values);
        const CCAMDataDiagram::Frame f = d.ComputeFrame(0.0f, 100.0f, 1000, 500);
        bool first = false, middle = false, last = false;
        for (const CCAMDataDiagram::Label& l : d.Labels(f)) {
            // The point labels looked for here are on the line y = 1; labels at other heights are
            // passed over.
            if (l.y != 1.0f)
                continue;
            if (l.x == f.plotLeft && l.text == std::to_string(d.m_nFirstPoint))
                first = true;
            if (l.x == f.middleX && l.align == 0 && l.text == std::to_string(c.values - 500))
                middle = true;
            // The count serves as the last point's number because Filled starts numbering at 1.
            if (l.x == f.right && l.align == -1 && l.text == std::to_string(c.values))
                last = true;
        }
        EXPECT_EQ(first, c.firstLabel);
        EXPECT_EQ(middle, c.middleLabel);
        EXPECT_TRUE(last);
    }
}

TEST(CAMDiagram, FrameAndAutomaticMaximum)
{
    CCAMDataDiagram d;
    d.Init("Material Removal", 1, 1000, 0.0f, 1.0f, 1);
    // With nothing but zeros the automatic maximum is 0.0002 and not 0, which keeps a range to
    // scale by.
    for (int p = 1; p <= 5; ++p)
        d.AddValue(0.0f, p);
    // The diagram starts at 33 and is 34 wide, so it reaches 67; a margin of 1 on both sides gives
    // 34 and 66.
    const CCAMDataDiagram::Frame f = d.ComputeFrame(33.0f, 34.0f, 800, 400);
    EXPECT_FLOAT_EQ(f.maximum, 0.0002f);
    EXPECT_FLOAT_EQ(f.left, 34.0f);
    EXPECT_FLOAT_EQ(f.right, 66.0f);
    // Ten pixels of 400 are 2.5 percent, and the margin of 1 makes it 3.5.
    EXPECT_FLOAT_EQ(f.bottom, 10.0f * 100.0f / 400.0f + 1.0f);
    // "0.0002" and "0.0000" are six characters of eight pixels, and two more.
    EXPECT_FLOAT_EQ(f.plotLeft, 34.0f + (6 * 8 + 2) * 100.0f / 800.0f);
    // Values outside the range are held at the edge of the plot: 1.0 is far above the maximum of
    // 0.0002 and ends at the top, -1.0 at the bottom.
    EXPECT_FLOAT_EQ(d.ValueY(f, 1.0f), f.top);
    EXPECT_FLOAT_EQ(d.ValueY(f, -1.0f), f.bottom);
}

TEST(CAMDiagram, LayoutTable)
{
    struct Row {
        int layout;
        std::vector<CCAMDiagramPlace> places;
    };
    // The layout is a sum of 1, 2 and 4 for diagrams 0, 1 and 2, so 5 shows 0 and 2 at half width.
    // Three diagrams take 33, 34 and 33, which adds up to 100 without a gap.
    const Row rows[] = {
        {0, {}},
        {1, {{0, 0, 100}}},
        {2, {{1, 0, 100}}},
        {3, {{0, 0, 50}, {1, 50, 50}}},
        {4, {{2, 0, 100}}},
        {5, {{0, 0, 50}, {2, 50, 50}}},
        {6, {{1, 0, 50}, {2, 50, 50}}},
        {7, {{0, 0, 33}, {1, 33, 34}, {2, 67, 33}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.layout);
        const std::vector<CCAMDiagramPlace> got = CCAMDiagramLayout(r.layout);
        ASSERT_EQ(got.size(), r.places.size());
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].diagram, r.places[k].diagram);
            EXPECT_EQ(got[k].left, r.places[k].left);
            EXPECT_EQ(got[k].width, r.places[k].width);
        }
    }
    CCAMObj3AxMilling job;
    // Three flags, then the expected layout. In the last row a first flag of 2 is stored in
    // m_nShown but adds nothing to the layout, which stays at 2 from the second flag.
    const int flags[][4] = {{1, 1, 1, 7}, {0, 1, 1, 6}, {1, 0, 0, 1}, {0, 0, 0, 0}, {2, 1, 0, 2}};
    for (const auto& f : flags) {
        job.SetDiagramFlags(f[0], f[1], f[2]);
        EXPECT_EQ(job.m_nDiagramLayout, f[3]);
        EXPECT_EQ(job.m_ZHeightDiagram.m_nShown, f[0]);
        EXPECT_EQ(job.m_nToolLoadFlag, f[2]);
    }
}

TEST(CAMSimDialogs, GotoListsToolChangesAndTurns)
{
    orvena::platform::testing::TestServices services;
    CCAMObj3AxMilling job;
    job.m_nTotalPoints = 500;
    // The current point lies beyond the 500 points of the job, so the dialog must start at the
    // last valid one, 499.
    job.m_nCurrentPoint = 800;
    // The entry at point 0 is the tool the job starts with and not a change, so two of the three
    // are listed.
    job.m_vToolChangePoints = {0, 120, 300};
    job.m_vToolNumbers = {1, 2, 3};
    // Turns alternate: the first goes to 180 degrees, the second back to 0.
    job.m_vSideChangePoints = {200, 400};
    CCAMSimGotoDlg dialog(&job);
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.m_strRange, "0 .. 499");
    EXPECT_EQ(dialog.m_strCommand, "499");
    ASSERT_EQ(dialog.m_vToolChanges.size(), 2u);
    EXPECT_EQ(dialog.m_vToolChanges[0].text, "Change to tool 2 (120)");
    ASSERT_EQ(dialog.m_vTurns.size(), 2u);
    EXPECT_EQ(dialog.m_vTurns[0].text, "Turn to 180\u00b0 (200)");
    EXPECT_EQ(dialog.m_vTurns[1].text, "Turn to 0\u00b0 (400)");
    dialog.OnSelectTurn(1);
    EXPECT_EQ(dialog.m_strCommand, "400");
    // The later choice replaces the 400 in the edit, and OnOK turns the text into the number 300.
    dialog.OnSelectToolChange(1);
    EXPECT_EQ(dialog.m_strCommand, "300");
    ASSERT_TRUE(dialog.OnOK());
    EXPECT_EQ(dialog.m_nCommand, 300);

    // A list entry chosen in the open dialog fills the edit.
    services.ui.ExpectDialog(CCAMSimGotoDlg::IDD, [](DialogModel& m) {
        auto& list = m.Field(CCAMSimGotoDlg::IDC_TOOL_CHANGE);
        list.choice = 0;
        // The field was set directly, so its handler is called by hand to copy the point into the
        // edit.
        list.onChange(list);
        EXPECT_EQ(m.GetText(CCAMSimGotoDlg::IDC_COMMAND), "120");
        return true;
    });
    ASSERT_TRUE(dialog.DoModal());
    EXPECT_EQ(dialog.m_nCommand, 120);
}

TEST(CAMSimDialogs, WorkpieceExtensionsByType)
{
    orvena::platform::testing::TestServices services;
    CCAMObj3AxMilling job;
    job.m_Stock = {CORVACAMStock::Disc, 12.0f, 27.0f, 50.0f, 6.0f};
    services.ui.ExpectDialog(CCAMWPExtDlg::IDD, [](DialogModel& m) {
        // Choice 2 is the disc, which shows the stock's wide, 50, as diameter and its height, 12,
        // in the second edit.
        EXPECT_EQ(m.GetChoice(CCAMWPExtDlg::IDC_AUTOMATIC), 2);
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CCAMWPExtDlg::IDC_DIAMETER)), 50.0f);
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CCAMWPExtDlg::IDC_SECOND)), 12.0f);
        EXPECT_EQ(m.Field(CCAMWPExtDlg::IDC_SECOND).label, "Height:");
        // To a cylinder: the edits show its record.
        auto& type = m.Field(CCAMWPExtDlg::IDC_AUTOMATIC);
        // For a cylinder the same height value, 12, is shown as the diameter, and the second edit
        // becomes the length.
        type.choice = 1;
        type.onChange(type);
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CCAMWPExtDlg::IDC_DIAMETER)), 12.0f);
        EXPECT_EQ(m.Field(CCAMWPExtDlg::IDC_SECOND).label, "Length:");
        m.SetFloat(CCAMWPExtDlg::IDC_DIAMETER, 10.0);
        m.SetFloat(CCAMWPExtDlg::IDC_SECOND, 20.0);
        m.SetFloat(CCAMWPExtDlg::IDC_MILLING_SHARP, 5.0);
        return true;
    });
    // OK returns 0 and writes 10 to height and 20 to length; wide keeps its 50 because a cylinder
    // has no edit for it.
    EXPECT_EQ(job.EditWorkpiece(), 0);
    EXPECT_EQ(job.m_Stock.type, CORVACAMStock::Cylinder);
    EXPECT_FLOAT_EQ(job.m_Stock.height, 10.0f);
    EXPECT_FLOAT_EQ(job.m_Stock.length, 20.0f);
    EXPECT_FLOAT_EQ(job.m_Stock.wide, 50.0f);
    EXPECT_FLOAT_EQ(job.m_Stock.sharp1, 5.0f);

    // Automatic disables the dimensions; Cancel changes nothing.
    CCAMWPExtDlg automatic;
    automatic.m_nType = 0;
    automatic.OnInitDialog();
    EXPECT_FALSE(automatic.m_bDimensionsEnabled);
    EXPECT_EQ(automatic.m_nCheckedButton, CCAMWPExtDlg::IDC_AUTOMATIC);
    services.ui.ExpectDialog(CCAMWPExtDlg::IDD, [](DialogModel& m) {
        m.SetFloat(CCAMWPExtDlg::IDC_MILLING_SHARP, 1.0);
        return false;
    });
    // Cancel returns -1, and the 1.0 typed into the dialog must not reach the job.
    EXPECT_EQ(job.EditWorkpiece(), -1);
    EXPECT_FLOAT_EQ(job.m_Stock.sharp1, 5.0f);
    EXPECT_TRUE(services.ui.Done());
}

}   // namespace
