// The control-point editor of curves in a plane, driven in client pixels of a
// camera looking down -z onto the plane z = 0: hover selection of control
// points, a drag that reshapes only the stretch between the neighbouring
// control points and lets an open curve's end follow the cursor, and a plane
// seen edge-on that makes every pick fail.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "analysis/curves/CORVAControlPointCorrection2.h"
#include "objects/CObjPtCloud.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::RecordingView;
using orvena::test::ToolDocument;

constexpr float kHalf = 12.0f;
constexpr int kPixels = 480;
constexpr float kMmPerPixel = 2.0f * kHalf / kPixels;
constexpr float kCurveY = 0.013f;
constexpr float kUp[3] = {0.0f, 0.0f, 1.0f};

int Px(float x) { return static_cast<int>(std::lround((x + kHalf) / kMmPerPixel)); }
int Py(float y) { return static_cast<int>(std::lround((kHalf - y) / kMmPerPixel)); }

class CountingView : public RecordingView {
public:
    void RedrawNow() override { ++repaints; }
    int repaints = 0;
};

// Points from x0 every 0.1 mm at y = kCurveY on z = 0; the listed indices are
// control points.
CObjPtCloud Line(float x0, float x1, const std::vector<int>& controls)
{
    CObjPtCloud curve;
    const int count = static_cast<int>(std::lround((x1 - x0) / 0.1f)) + 1;
    for (int i = 0; i < count; ++i) {
        const bool control = std::find(controls.begin(), controls.end(), i) != controls.end();
        CORVAPt p;
        p.x = x0 + 0.1f * static_cast<float>(i);
        p.y = kCurveY;
        p.tag = control ? 0 : -1;
        curve.AddPoint(p);
    }
    curve.ComputeBoundingBox();
    return curve;
}

std::vector<int> ControlIndices(const CObjPtCloud& curve)
{
    std::vector<int> indices;
    for (size_t i = 0; i < curve.m_vPoints.size(); ++i)
        if (curve.m_vPoints[i].tag >= 0)
            indices.push_back(static_cast<int>(i));
    return indices;
}

class ControlPointCorrection2Test : public ::testing::Test {
protected:
    void SetUp() override { view.LookDownZ(0.0f, 0.0f, kHalf, kPixels, kPixels); }

    void Start(CObjPtCloud line, const float* normal = kUp)
    {
        curve = std::move(line);
        editor.SetCurve(&curve, normal, 0);
        before = curve;
    }

    bool Grab(float x, float y)
    {
        editor.PickPoint(Px(x), Py(y));
        if (editor.AddSelectedControlPoint() >= 0)
            editor.BeginDrag();
        return editor.m_cDragging == 1;
    }

    ToolDocument tool;
    CountingView view;
    CORVAAfxObject::ScopedOverride record{&tool.doc, &view, &tool.app};
    CObjPtCloud curve;
    CObjPtCloud before;
    CORVAControlPointCorrection2 editor;
};

TEST_F(ControlPointCorrection2Test, SetCurveNumbersControlPointsAndTakesThePlane)
{
    EXPECT_EQ(editor.m_nSelected, -1);
    EXPECT_FLOAT_EQ(editor.m_fPickRadius2, 1.0f);
    Start(Line(-10.0f, 10.0f, {0, 100, 200}));
    ASSERT_EQ(editor.m_ControlPoints.GetNumPoints(), 3);
    EXPECT_EQ(editor.m_ControlPoints.m_vPoints[1].tag, 100);
    EXPECT_EQ(curve.m_vPoints[200].tag, 2);
    EXPECT_FLOAT_EQ(editor.m_fPlanePoint[0], -10.0f);
    EXPECT_FLOAT_EQ(editor.m_fPlaneNormal[2], 1.0f);
}

TEST_F(ControlPointCorrection2Test, HoverTakesAControlPointWithinOneMillimetre)
{
    Start(Line(-10.0f, 10.0f, {0, 100, 200}));
    // Curve index 105 lies 0.5 mm from the control point at index 100.
    EXPECT_TRUE(editor.PickPoint(Px(0.5f), Py(kCurveY)));
    EXPECT_EQ(editor.m_nSelected, 100);
    // Index 150 is 5 mm from every control point: the curve point itself.
    EXPECT_TRUE(editor.PickPoint(Px(5.0f), Py(kCurveY)));
    EXPECT_EQ(editor.m_nSelected, 150);
    // Far off the curve nothing is selected, with one repaint for the change.
    const int repaints = view.repaints;
    EXPECT_FALSE(editor.PickPoint(Px(5.0f), Py(6.0f)));
    EXPECT_EQ(editor.m_nSelected, -1);
    EXPECT_EQ(view.repaints, repaints + 1);
}

TEST_F(ControlPointCorrection2Test, MiddleDragChangesOnlyTheStretchBetweenItsNeighbours)
{
    Start(Line(-10.0f, 10.0f, {0, 50, 100, 150, 200}));
    ASSERT_TRUE(Grab(0.0f, kCurveY));
    EXPECT_EQ(editor.DragControlPoint(Px(0.0f), Py(3.0f)), 0);
    EXPECT_EQ(editor.EndDrag(), 0);
    // Everything up to the previous control point (index 50) and from the next
    // one on (work index 150) is untouched; the piece lies in the plane.
    for (int i = 0; i <= 50; ++i)
        EXPECT_FLOAT_EQ(curve.m_vPoints[static_cast<size_t>(i)].x, before.m_vPoints[static_cast<size_t>(i)].x);
    const int tail = curve.GetNumPoints() - 51;
    for (int i = 0; i <= 50; ++i)
        EXPECT_FLOAT_EQ(curve.m_vPoints[static_cast<size_t>(tail + i)].x,
                        before.m_vPoints[static_cast<size_t>(150 + i)].x);
    float top = -1.0f;
    for (const CORVAPt& p : curve.m_vPoints) {
        EXPECT_FLOAT_EQ(p.z, 0.0f);
        top = std::max(top, p.y);
    }
    EXPECT_NEAR(top, 3.0f, 0.06f);
    editor.Attach(&curve, kUp);
    EXPECT_EQ(ControlIndices(curve).size(), 5u);
}

TEST_F(ControlPointCorrection2Test, EndOfAnOpenCurveFollowsTheCursor)
{
    Start(Line(-10.0f, 10.0f, {0, 100, 200}));
    ASSERT_TRUE(Grab(10.0f, kCurveY));
    editor.DragControlPoint(Px(11.0f), Py(2.0f));
    EXPECT_EQ(editor.EndDrag(), 0);
    const CORVAPt& end = curve.m_vPoints.back();
    EXPECT_NEAR(end.x, 11.0f, 0.03f);
    EXPECT_NEAR(end.y, 2.0f, 0.03f);
    for (int i = 0; i <= 100; ++i)
        EXPECT_FLOAT_EQ(curve.m_vPoints[static_cast<size_t>(i)].y, kCurveY);
}

TEST_F(ControlPointCorrection2Test, LoneControlPointAndEdgeOnPlaneChangeNothing)
{
    Start(Line(-10.0f, 10.0f, {100}));
    EXPECT_FALSE(Grab(0.0f, kCurveY));
    EXPECT_EQ(editor.DragControlPoint(Px(0.0f), Py(3.0f)), -1);

    // Seen edge-on the plane gives no pick point: no selection, no change.
    const float side[3] = {0.0f, 1.0f, 0.0f};
    Start(Line(-10.0f, 10.0f, {0, 100, 200}), side);
    EXPECT_FALSE(editor.PickPoint(Px(0.0f), Py(kCurveY)));
    EXPECT_EQ(editor.m_nSelected, -1);
    EXPECT_EQ(editor.AddSelectedControlPoint(), -1);
    EXPECT_EQ(editor.EndDrag(), -1);
    EXPECT_EQ(curve.GetNumPoints(), before.GetNumPoints());
}

}   // namespace
