/*
 * Sends the curve fitting requests through dialog models, with scripted handlers in place of
 * windows. A test queues its handlers first and then calls the Ask functions in the same order.
 * Each Ask function builds a model from its request, lets the handler read and change it, and
 * copies the answers back only when the handler returns true. Negative whole numbers come back as
 * zero, and a count too large for an int is shown as INT_MAX.
 */
#include "platform/FitCurveDialogs.h"

#include <gtest/gtest.h>

#include <climits>

#include "platform/testing/TestDoubles.h"

namespace {

using namespace orvena::platform;
using orvena::platform::testing::TestServices;

TEST(FitCurveDialogs, DefaultsAreTheDialogsOwn)
{
    EXPECT_EQ(FitBSplineRequest{}.degree, 3u);
    EXPECT_EQ(FitBSplineRequest{}.controlPoints, 0u);
    EXPECT_EQ(FitSSplineRequest{}.tolerance, 0.0f);
    EXPECT_EQ(FitSSplineRequest{}.fixedEnds, 0);
    // This exact comparison needs a double member: 0.1 stored as a float and widened again would
    // not equal the double 0.1.
    EXPECT_EQ(TheoEdgesRequest{}.tolerance, 0.1);
    EXPECT_EQ(FitPolylineRequest{}.points, 0u);
    EXPECT_EQ(FitSSpline2Request{}.degree, 0u);
    EXPECT_EQ(FitSSpline2Request{}.smoothing, 0.0);
    EXPECT_EQ(FitSSpline2Request{}.constrained, 0);
}

TEST(FitCurveDialogs, EachRequestTravelsThroughItsTemplate)
{
    TestServices t;
    // The four handlers are queued in the order of the Ask calls below: B-spline, smoothing
    // tolerance, polyline, smoothing with degree. Moving a call without its handler would put the
    // wrong template in front.
    t.ui.ExpectDialog(dlg::FitBSplineTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Fitting Curve...");
        EXPECT_EQ(m.Field(dlg::FitBSplineDegree).label, "Degree:");
        EXPECT_EQ(m.Field(dlg::FitBSplineControlPoints).label, "Number of control points:");
        // The 3 is the request's own default and the 10 is set by the test before asking, so both
        // a default and a changed value are seen to reach the model.
        EXPECT_EQ(m.GetInt(dlg::FitBSplineDegree), 3);
        EXPECT_EQ(m.GetInt(dlg::FitBSplineControlPoints), 10);
        EXPECT_TRUE(m.Field(dlg::FitBSplineDegree).hasRange);
        EXPECT_EQ(m.Field(dlg::FitBSplineDegree).minimum, 0.0);
        m.SetInt(dlg::FitBSplineDegree, 2);
        m.SetInt(dlg::FitBSplineControlPoints, 25);
        return true;
    });
    t.ui.ExpectDialog(dlg::FitSSplineTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Fitting curve...");
        EXPECT_EQ(m.Field(dlg::FitSSplineTolerance).label, "Tolerance:");
        EXPECT_EQ(m.Field(dlg::FitSSplineFixedEnds).label, "Fixed Ends");
        // The model hands out a double while the request holds a float, so the value is narrowed
        // before the comparison.
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(dlg::FitSSplineTolerance)), 0.5f);
        m.SetFloat(dlg::FitSSplineTolerance, 0.05);
        m.SetBool(dlg::FitSSplineFixedEnds, true);
        return true;
    });
    t.ui.ExpectDialog(dlg::FitPolylineTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Fit Polyline...");
        EXPECT_EQ(m.Field(dlg::FitPolylinePoints).label, "Number of points:");
        EXPECT_EQ(m.GetInt(dlg::FitPolylinePoints), 5);
        m.SetInt(dlg::FitPolylinePoints, 8);
        return true;
    });
    t.ui.ExpectDialog(dlg::FitSSpline2Template, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Fitting curve...");
        EXPECT_EQ(m.Field(dlg::FitSSpline2Smoothing).label, "Smoothing:");
        EXPECT_EQ(m.Field(dlg::FitSSpline2Constrained).label, "&Constrained");
        // The field is disabled, yet SetBool below still changes it and the request ends with
        // constrained at 1. The enabled flag blocks neither the model's setters nor the reading
        // back.
        EXPECT_FALSE(m.Field(dlg::FitSSpline2Constrained).enabled);
        EXPECT_DOUBLE_EQ(m.GetFloat(dlg::FitSSpline2Smoothing), 0.1);
        m.SetInt(dlg::FitSSpline2Degree, 4);
        m.SetFloat(dlg::FitSSpline2Smoothing, 0.25);
        m.SetBool(dlg::FitSSpline2Constrained, true);
        return true;
    });

    FitBSplineRequest bspline;
    bspline.controlPoints = 10;
    ASSERT_TRUE(AskFitBSpline(bspline));
    EXPECT_EQ(bspline.degree, 2u);
    EXPECT_EQ(bspline.controlPoints, 25u);
    FitSSplineRequest sspline;
    sspline.tolerance = 0.5f;
    ASSERT_TRUE(AskFitSSpline(sspline));
    // The handler wrote the double 0.05, which has no exact binary form; after narrowing to float
    // it is compared with a small tolerance.
    EXPECT_FLOAT_EQ(sspline.tolerance, 0.05f);
    EXPECT_EQ(sspline.fixedEnds, 1);
    FitPolylineRequest polyline;
    polyline.points = 5;
    ASSERT_TRUE(AskFitPolyline(polyline));
    EXPECT_EQ(polyline.points, 8u);
    FitSSpline2Request sspline2;
    sspline2.degree = 3;
    sspline2.smoothing = 0.1;
    ASSERT_TRUE(AskFitSSpline2(sspline2));
    EXPECT_EQ(sspline2.degree, 4u);
    EXPECT_DOUBLE_EQ(sspline2.smoothing, 0.25);
    EXPECT_EQ(sspline2.constrained, 1);
    EXPECT_TRUE(t.ui.Done());
}

TEST(FitCurveDialogs, CancelKeepsTheRequestAndWholeNumbersStayUnsigned)
{
    TestServices t;
    t.ui.ExpectDialog(dlg::FitPolylineTemplate, [](DialogModel& m) {
        m.SetInt(dlg::FitPolylinePoints, 99);
        return false;
    });
    t.ui.ExpectDialog(dlg::FitBSplineTemplate, [](DialogModel& m) {
        // Put into a 32-bit unsigned unchanged, -3 would become 4294967293. The request must
        // receive 0 instead.
        m.SetInt(dlg::FitBSplineDegree, -3);
        return true;
    });
    FitPolylineRequest polyline;
    polyline.points = 5;
    EXPECT_FALSE(AskFitPolyline(polyline));
    // The handler had already written 99 into the model, so the 5 shows that Cancel skips the copy
    // back and not just that nothing was typed.
    EXPECT_EQ(polyline.points, 5u);
    // A model answered with a negative number never wraps to a huge count.
    FitBSplineRequest bspline;
    ASSERT_TRUE(AskFitBSpline(bspline));
    EXPECT_EQ(bspline.degree, 0u);
    // A count beyond the signed range is shown clamped.
    FitPolylineRequest huge;
    // INT_MAX is 2147483647 for a 32-bit int, and a plain conversion of 4000000000 would typically
    // show -294967296.
    huge.points = 4000000000u;
    // MakeModel gives the filled model without running a dialog, so no handler has to be queued
    // for this check.
    EXPECT_EQ(MakeModel(huge).GetInt(dlg::FitPolylinePoints), INT_MAX);
    EXPECT_TRUE(t.ui.Done());
}

}   // namespace
