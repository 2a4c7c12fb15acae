// Curvature Plot I and II on a cloud of two spheres (radii 2 and 6): the
// states, the controls each state enables, the percentile and absolute
// segmentation, the clamps of the fields and trackbars, and closing.

#include "analysis/curves/CCurvPlotDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/curves/CCurvPlot2Dlg.h"
#include "core/NumericLocale.h"
#include "objects/CObjPointCloud.h"
#include "support/ToolTestSupport.h"

namespace {

// Drives the two plot dialogs as a user would: the fixture fills a cloud with two spheres, adds it
// to a test document, opens a dialog on it and imitates clicks, typed text and trackbar moves by
// setting a control and then sending the matching notification. The dialog tests walk from the
// idle state through the pre-segmentation to the fine segmentation, and each step starts from what
// the one before it left, so their order matters. They compare the getters, the window's texts and
// positions, and the frame of coloured points with each other. The ramp and the percent conversion
// are static and need no document.
constexpr float kPi = 3.14159265358979f;

// Places n points evenly on a sphere of radius R centred at (cx, 0, 0) with a golden-angle spiral:
// z falls in equal steps from pole to pole while each point turns about 137.5 degrees further than
// the last. Equal steps in z cut a sphere into bands of equal area, so the density is the same
// everywhere.
void AddSphere(CObjPointCloud& cloud, int n, float R, float cx)
{
    const float golden = kPi * (3.0f - std::sqrt(5.0f));
    for (int i = 0; i < n; ++i) {
        // The half step keeps the points off the poles: with n = 300 the first z is 1 - 1/300,
        // about 0.9967, and the last is its negative. The root in the next line therefore gets a
        // positive argument.
        const float z = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
        const float rho = std::sqrt(1.0f - z * z);
        const float phi = golden * static_cast<float>(i);
        cloud.AddNewPoint(cx + R * rho * std::cos(phi), R * rho * std::sin(phi), R * z);
    }
}

class CurvPlotTest : public ::testing::Test {
protected:
    CurvPlotTest()
    {
        cloud = new CObjPointCloud(0, 1);
        // Both spheres get the same point density, because the surface grows with the square of
        // the radius: (6 / 2)² = 9 times the points. The small sphere also holds exactly a tenth
        // of the 3000 points, which the 90 % threshold relies on.
        AddSphere(*cloud, 300, 2.0f, 0.0f);
        AddSphere(*cloud, 2700, 6.0f, 20.0f);
        // Has to follow the last added point, since the Plot II test derives its expected lower
        // bound from this box.
        cloud->ComputeBoundingBox();
        tools.doc.AddObject(nullptr, cloud, 1);
    }
    template <class T>
    T* Open()
    {
        auto* tool = new T(cloud);
        tool->Create(T::IDD);
        tool->ShowWindow();
        return tool;
    }
    static void Click(CCurvPlotDlg* t, int id) { t->OnCommand(id, NotifyClicked); }
    // The dialog takes a field over when it loses the focus, so the text is set first and the
    // notification follows. It may then write a corrected value back into the same field.
    static void Type(CCurvPlotDlg* t, int id, const std::string& text)
    {
        t->GetWindow()->SetItemText(id, text);
        t->OnCommand(id, NotifyKillFocus);
    }
    static void Slide(CCurvPlotDlg* t, int id, int position)
    {
        t->GetWindow()->SetSliderPos(id, position);
        t->OnCommand(id, NotifyScroll);
    }
    // True only if the whole group agrees, so a check for "disabled" passes the flag false and
    // expects true. Expecting false for "enabled" would already pass with a single disabled
    // control.
    static bool Enabled(CCurvPlotDlg* t, std::initializer_list<int> ids, bool enabled)
    {
        for (const int id : ids)
            if (t->GetWindow()->IsControlEnabled(id) != enabled)
                return false;
        return true;
    }
    // Counts points in full red without green; yellow is (1, 1, 0) and would be counted too if
    // only the red channel were tested. The colours are stored as three floats per point.
    static int RedPoints(const CCurvPlotDlg::Frame& f)
    {
        int n = 0;
        for (size_t i = 0; i < f.rgb.size(); i += 3)
            n += f.rgb[i] == 1.0f && f.rgb[i + 1] == 0.0f ? 1 : 0;
        return n;
    }

    orvena::test::ToolDocument tools;
    CObjPointCloud* cloud = nullptr;
};

using Plot1 = CCurvPlotDlg;
using Plot2 = CCurvPlot2Dlg;
constexpr std::initializer_list<int> kPre = {Plot1::IDC_PRE_GROUP, Plot1::IDC_THRESHOLD_LABEL,
                                             Plot1::IDC_THRESHOLD_SLIDER, Plot1::IDC_THRESHOLD, Plot1::IDC_PLOT};
// Usable only in the fine state, and disabled again when a new threshold sends the dialog back to
// the pre-segmentation.
constexpr std::initializer_list<int> kFine = {Plot1::IDC_FINE_GROUP,      Plot1::IDC_FINE_MIN_LABEL,
                                              Plot1::IDC_FINE_MIN_SLIDER, Plot1::IDC_FINE_MIN,
                                              Plot1::IDC_FINE_MAX_LABEL,  Plot1::IDC_FINE_MAX_SLIDER,
                                              Plot1::IDC_FINE_MAX};

TEST_F(CurvPlotTest, PlotOneSegmentsByPercentilesInTwoSteps)
{
    Plot1* tool = Open<Plot1>();
    CToolWindow* w = tool->GetWindow();
    EXPECT_EQ(w->GetCaption(), "Curvature Plot I");
    EXPECT_EQ(w->GetItemText(Plot1::IDC_RADIUS), "3.5");
    EXPECT_EQ(tool->GetState(), Plot1::stateIdle);
    EXPECT_TRUE(Enabled(tool, kPre, false));
    EXPECT_TRUE(Enabled(tool, kFine, false));
    EXPECT_TRUE(tool->BuildFrame().xyz.empty());
    // Before the first calculation the other controls do nothing.
    Click(tool, Plot1::IDC_PLOT);
    EXPECT_EQ(tool->GetState(), Plot1::stateIdle);

    Click(tool, Plot1::IDC_CALCULATE);
    EXPECT_EQ(tool->GetState(), Plot1::statePre);
    EXPECT_TRUE(Enabled(tool, kPre, true));
    EXPECT_TRUE(Enabled(tool, kFine, false));
    // The main view leaves out the cloud by its id while the plot stands in for it; the -1
    // expected after closing means that no object is hidden.
    EXPECT_EQ(tools.views.Main().GetHiddenObject(), cloud->GetId());
    EXPECT_EQ(w->GetItemText(Plot1::IDC_THRESHOLD), "0");
    // Threshold 0: every point at or above the lowest curvature is red.
    EXPECT_EQ(RedPoints(tool->BuildFrame()), 3000);

    // 90 %: about the top tenth, the small sphere's points.
    Slide(tool, Plot1::IDC_THRESHOLD_SLIDER, 90);
    EXPECT_EQ(tool->GetThreshold(), 90);
    EXPECT_EQ(w->GetItemText(Plot1::IDC_THRESHOLD), "90");
    // The pre-segmentation recolours points but drops none, so the frame keeps 3000 x 3
    // coordinates. A tenth of them is 300, and 240 to 360 red ones are accepted.
    const Plot1::Frame pre = tool->BuildFrame();
    EXPECT_EQ(pre.xyz.size(), 9000u);
    EXPECT_NEAR(RedPoints(pre), 300, 60);

    Click(tool, Plot1::IDC_PLOT);
    EXPECT_EQ(tool->GetState(), Plot1::stateFine);
    EXPECT_TRUE(Enabled(tool, kFine, true));
    EXPECT_EQ(w->GetItemText(Plot1::IDC_FINE_MIN), "0");
    EXPECT_EQ(w->GetItemText(Plot1::IDC_FINE_MAX), "100");
    EXPECT_EQ(w->GetSliderPos(Plot1::IDC_FINE_MAX_SLIDER), 100);
    float lo = 0.0f, hi = 0.0f;
    tool->FineBounds(lo, hi);
    // The labels run upwards from the lower to the upper bound. Their expected text is built from
    // FineBounds because the curvatures depend on the sampled geometry and can't be written down
    // here.
    EXPECT_EQ(w->GetItemText(Plot1::IDC_LABELS[0]), NumericLocale::Format("%.3f", static_cast<double>(lo)));
    EXPECT_EQ(w->GetItemText(Plot1::IDC_LABELS[4]), NumericLocale::Format("%.3f", static_cast<double>(hi)));
    // Only the points between the percentiles are drawn.
    const Plot1::Frame fine = tool->BuildFrame();
    EXPECT_LT(fine.xyz.size(), 9000u);
    EXPECT_GT(fine.xyz.size(), 0u);

    // The fields clamp; a minimum above the maximum stores the maximum.
    Type(tool, Plot1::IDC_FINE_MAX, "120");
    EXPECT_EQ(tool->GetFineMax(), 100);
    EXPECT_EQ(w->GetItemText(Plot1::IDC_FINE_MAX), "100");
    // Lowering the maximum first matters: the 75 typed next lies within 0 to 100, so nothing but
    // the maximum of 60 can hold it back.
    Type(tool, Plot1::IDC_FINE_MAX, "60");
    EXPECT_EQ(w->GetSliderPos(Plot1::IDC_FINE_MAX_SLIDER), 60);
    Type(tool, Plot1::IDC_FINE_MIN, "75");
    EXPECT_EQ(tool->GetFineMin(), 60);
    Type(tool, Plot1::IDC_FINE_MIN, "-5");
    EXPECT_EQ(tool->GetFineMin(), 0);
    // A trackbar that crosses the other is pulled back.
    Slide(tool, Plot1::IDC_FINE_MIN_SLIDER, 80);
    EXPECT_EQ(tool->GetFineMin(), 60);
    EXPECT_EQ(w->GetSliderPos(Plot1::IDC_FINE_MIN_SLIDER), 60);
    Slide(tool, Plot1::IDC_FINE_MAX_SLIDER, 20);
    EXPECT_EQ(tool->GetFineMax(), 60);

    // The threshold moved again: back to the pre-segmentation.
    Type(tool, Plot1::IDC_THRESHOLD, "90");
    EXPECT_EQ(tool->GetState(), Plot1::stateFine) << "unchanged";
    Type(tool, Plot1::IDC_THRESHOLD, "150");
    EXPECT_EQ(tool->GetThreshold(), 100);
    EXPECT_EQ(w->GetSliderPos(Plot1::IDC_THRESHOLD_SLIDER), 100);
    EXPECT_EQ(tool->GetState(), Plot1::statePre);
    EXPECT_TRUE(Enabled(tool, kFine, false));

    // OK does nothing; Escape closes and the views draw the cloud again.
    tool->OnOK();
    EXPECT_EQ(tools.views.Current(), tool);
    tool->OnKeyDown(VirtualKeyEscape, 1, 0);
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(tools.views.Main().GetHiddenObject(), -1);
}

TEST(CurvPlotRamp, GreenYellowRedBetweenTheBoundsAndYellowWithoutWidth)
{
    struct Case {
        float c, lo, hi;
        bool drawn;
        orvena::analysis::Rgb colour;
    } cases[] = {
        {1.0f, 1.0f, 3.0f, true, {0.0f, 1.0f, 0.0f}},
        {1.5f, 1.0f, 3.0f, true, {0.5f, 1.0f, 0.0f}},
        {2.0f, 1.0f, 3.0f, true, {1.0f, 1.0f, 0.0f}},
        {2.5f, 1.0f, 3.0f, true, {1.0f, 0.5f, 0.0f}},
        {3.0f, 1.0f, 3.0f, true, {1.0f, 0.0f, 0.0f}},
        {3.01f, 1.0f, 3.0f, false, {}},
        {0.99f, 1.0f, 3.0f, false, {}},
        {2.0f, 2.0f, 2.0f, true, {1.0f, 1.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        orvena::analysis::Rgb colour{};
        EXPECT_EQ(Plot1::RampColour(c.c, c.lo, c.hi, colour), c.drawn) << c.c;
        if (c.drawn) {
            // Exact comparison is possible because the inputs lead to fractions of 0, 0.5 and 1,
            // which a float holds without rounding.
            EXPECT_EQ(colour, c.colour) << c.c;
        }
    }
}

TEST_F(CurvPlotTest, PlotTwoUsesAbsoluteBounds)
{
    Plot2* tool = Open<Plot2>();
    CToolWindow* w = tool->GetWindow();
    EXPECT_EQ(w->GetCaption(), "Curvature Plot II");
    EXPECT_TRUE(Enabled(tool, {Plot2::IDC_PRE_MAX_LABEL, Plot2::IDC_PRE_MAX_SLIDER, Plot2::IDC_PRE_MAX}, false));
    Click(tool, Plot2::IDC_CALCULATE);
    ASSERT_EQ(tool->GetState(), Plot1::statePre);
    EXPECT_TRUE(Enabled(tool, {Plot2::IDC_PRE_MAX_LABEL, Plot2::IDC_PRE_MAX_SLIDER, Plot2::IDC_PRE_MAX}, true));
    EXPECT_TRUE(Enabled(tool, kFine, false));
    EXPECT_LT(tool->GetMinimum(), tool->GetMaximum());
    // The box is 28 x 12 x 12: the shortest face diagonal is sqrt(12² + 12²).
    float b[6];
    cloud->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    const double dy = b[3] - b[2], dz = b[5] - b[4], dx = b[1] - b[0];
    // With edges of 28, 12 and 12 the squared face diagonals are 928, 928 and 288. The smallest
    // gives d of about 16.97 and a lower bound of about 0.059; both default bounds are reciprocals
    // of lengths, as a curvature is.
    const double d = std::sqrt(std::min({dx * dx + dy * dy, dx * dx + dz * dz, dy * dy + dz * dz}));
    EXPECT_FLOAT_EQ(tool->GetPreMin(), static_cast<float>(1.0 / d));
    EXPECT_FLOAT_EQ(tool->GetPreMax(), static_cast<float>(1.0 / (5.0 * tool->GetAveragePointDistance())));
    EXPECT_EQ(w->GetItemText(Plot2::IDC_PRE_MIN), NumericLocale::Format("%f", static_cast<double>(tool->GetPreMin())));
    EXPECT_EQ(w->GetSliderPos(Plot2::IDC_PRE_MAX_SLIDER),
              Plot2::Percent(tool->GetPreMax(), tool->GetMinimum(), tool->GetMaximum()));
    // State 1: red exactly inside the bounds.
    const Plot1::Frame pre = tool->BuildFrame();
    int inside = 0;
    for (int i = 0; i < tool->GetPlot().GetPointCount(); ++i) {
        float x, y, z, c;
        tool->GetPlot().GetPointCurvature(i, x, y, z, c);
        inside += tool->GetPreMin() <= c && c <= tool->GetPreMax() ? 1 : 0;
    }
    EXPECT_EQ(RedPoints(pre), inside);

    // Fields clamp into the overall range and never cross.
    Type(tool, Plot2::IDC_PRE_MAX, "1000");
    EXPECT_EQ(tool->GetPreMax(), tool->GetMaximum());
    EXPECT_EQ(w->GetSliderPos(Plot2::IDC_PRE_MAX_SLIDER), 100);
    Type(tool, Plot2::IDC_PRE_MIN, "-1000");
    EXPECT_EQ(tool->GetPreMin(), tool->GetMinimum());
    EXPECT_EQ(w->GetSliderPos(Plot2::IDC_PRE_MIN_SLIDER), 0);
    Slide(tool, Plot2::IDC_PRE_MAX_SLIDER, 50);
    const float half = tool->GetPreMax();
    EXPECT_NEAR(half, (tool->GetMinimum() + tool->GetMaximum()) / 2.0f, 1e-5f);
    Slide(tool, Plot2::IDC_PRE_MIN_SLIDER, 70);
    EXPECT_EQ(tool->GetPreMin(), half) << "the minimum stays at or below the maximum";

    // Moves the bounds apart again. After the step above they were equal, and the fine range taken
    // over from them would have no width.
    Slide(tool, Plot2::IDC_PRE_MIN_SLIDER, 10);
    Click(tool, Plot2::IDC_PLOT);
    ASSERT_EQ(tool->GetState(), Plot1::stateFine);
    EXPECT_EQ(tool->GetFineMinValue(), tool->GetPreMin());
    EXPECT_EQ(tool->GetFineMaxValue(), tool->GetPreMax());
    // The fine trackbars measure within the pre-segmentation bounds: the minimum stands at 0
    // although it lies at 10 % of the overall range, and the maximum at 100 although it lies at 50
    // %.
    EXPECT_EQ(w->GetSliderPos(Plot2::IDC_FINE_MIN_SLIDER), 0);
    EXPECT_EQ(w->GetSliderPos(Plot2::IDC_FINE_MAX_SLIDER), 100);
    EXPECT_EQ(w->GetItemText(Plot1::IDC_LABELS[4]),
              NumericLocale::Format("%.3f", static_cast<double>(tool->GetPreMax())));
    // The minimum is tried first, while the maximum still equals the pre-segmentation's and stops
    // it. The maximum field then reaches the overall maximum, beyond the pre-segmentation bound.
    Type(tool, Plot2::IDC_FINE_MIN, "1000");
    EXPECT_EQ(tool->GetFineMinValue(), tool->GetFineMaxValue());
    Type(tool, Plot2::IDC_FINE_MAX, "1000");
    EXPECT_EQ(tool->GetFineMaxValue(), tool->GetMaximum());

    // A change of the pre-segmentation in state 2 goes back to state 1.
    Slide(tool, Plot2::IDC_PRE_MAX_SLIDER, 80);
    EXPECT_EQ(tool->GetState(), Plot1::statePre);
    tool->OnCancel();
    EXPECT_EQ(tools.views.Main().GetHiddenObject(), -1);
}

// The position is the value's share of the range in whole percent: 0.999 of 0 to 1 is 99.9 and
// becomes 99, not 100. A range without width gives 0 in place of a division by zero.
TEST(CurvPlotPercent, PositionsAreTruncatedAndClamped)
{
    EXPECT_EQ(Plot2::Percent(0.5f, 0.0f, 1.0f), 50);
    EXPECT_EQ(Plot2::Percent(0.999f, 0.0f, 1.0f), 99);
    EXPECT_EQ(Plot2::Percent(2.0f, 0.0f, 1.0f), 100);
    EXPECT_EQ(Plot2::Percent(-2.0f, 0.0f, 1.0f), 0);
    EXPECT_EQ(Plot2::Percent(1.0f, 1.0f, 1.0f), 0);
}

}   // namespace
