/*
 * Evaluates, samples, differentiates and transforms small spline curves and compares the results
 * with values worked out by hand. The tests fill the knot vector and the control points directly;
 * the degree is never set but follows from the two counts, as knots - points - 1. Evaluation
 * remembers the knot span it used, and the bounding box works on a kept sample cloud, so some
 * tests depend on the order of calls on one curve.
 */
#include "objects/CObjSplineCurve.h"

#include <gtest/gtest.h>

#include <cmath>

#include "PrimitiveTestSupport.h"
#include "core/CORVAQTrafo.h"

namespace {

using orvena::test::DocFixture;

// The end points differ in x and z but both have y = 0, so checks that tell the curve's end from
// its start have to use x or z.
const float P[4][3] = {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 2}};

// The clamped cubic Bézier segment of P: knots 0 0 0 0 1 1 1 1.
void MakeCubic(CObjSplineCurve& c)
{
    // The pushes below append, so a curve that is used again must be emptied first. 8 knots and 4
    // points give degree 8 - 4 - 1 = 3.
    c.Clear();
    c.Reserve(8, 4);
    for (float k : {0.f, 0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 1.f})
        c.m_vKnots.push_back(k);
    for (const auto& p : P)
        c.AddControlPoint(p[0], p[1], p[2]);
}

TEST(CObjSplineCurve, CubicEvaluatesAsItsBezierSegment)
{
    CObjSplineCurve c;
    EXPECT_EQ(c.GetKind(), 6);
    MakeCubic(c);
    EXPECT_EQ(c.GetDegree(), 3);
    float x, y, z;
    c.Evaluate(0, x, y, z);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    c.Evaluate(0.5f, x, y, z);
    // At t = 0.5 the cubic Bernstein weights are 1/8, 3/8, 3/8 and 1/8, so x = (0 + 3 + 9 + 4) / 8
    // = 2.
    EXPECT_FLOAT_EQ(x, (0 + 3 * 1 + 3 * 3 + 4) / 8.0f);
    EXPECT_FLOAT_EQ(y, (0 + 3 * 2 + 3 * 2 + 0) / 8.0f);
    EXPECT_FLOAT_EQ(z, (0 + 0 + 3 * 1 + 2) / 8.0f);
    // Above 1 − 1e-4: exactly the last control point.
    for (float t : {0.99995f, 1.0f, 7.0f}) {
        c.Evaluate(t, x, y, z);
        EXPECT_EQ(x, 4.0f);
        EXPECT_EQ(z, 2.0f);
    }
    std::string info = "stale";
    c.GetInfo(info);
    EXPECT_EQ(info, "Number of knots: 8\nPolynomial degree: 3\n");
}

TEST(CObjSplineCurve, ClampedCubicReproducesAStraightLine)
{
    // Control points evenly on a line: the curve is the line, x(t) = 3t.
    CObjSplineCurve c;
    for (float k : {0.f, 0.f, 0.f, 0.f, 0.25f, 0.6f, 1.f, 1.f, 1.f, 1.f})
        c.m_vKnots.push_back(k);
    // Greville abscissae of these knots give the parameters at which the
    // control points must sit for x = 3t.
    const float greville[6] = {0.f, 0.25f / 3, 0.85f / 3, 1.85f / 3, 2.6f / 3, 1.f};
    // Each abscissa is the mean of three consecutive knots, starting one after the point's own
    // index: point 2 takes (0 + 0.25 + 0.6) / 3 = 0.85 / 3.
    for (float g : greville)
        c.AddControlPoint(3 * g, 1, -2);
    float x, y, z;
    // The step is 1/32, which is exact in binary, so t gathers no rounding error. The last value
    // is 0.96875, below the range near 1 where Evaluate returns the last control point.
    for (float t = 0.0f; t < 1.0f; t += 0.03125f) {
        c.Evaluate(t, x, y, z);
        EXPECT_NEAR(x, 3 * t, 2e-6f) << t;
        EXPECT_FLOAT_EQ(y, 1.0f);
        EXPECT_FLOAT_EQ(z, -2.0f);
    }
}

TEST(CObjSplineCurve, EvaluationBeforeTheDomainAndCorruptSpansAreSafe)
{
    CObjSplineCurve c;
    for (float k : {0.f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f})   // unclamped, domain [0.3, 0.4]
        c.m_vKnots.push_back(k);
    for (const auto& p : P)
        c.AddControlPoint(p[0], p[1], p[2]);
    float x, y, z;
    // SetSpan plants a remembered span, which Evaluate must bring back into range before it
    // indexes the knots. With 8 knots and degree 3 the only valid span is 3, between knots 3 and
    // 4.
    for (int span : {0, -7, 3, 1 << 30}) {
        c.SetSpan(span);
        c.Evaluate(0.05f, x, y, z);   // below the domain: once searched forever
        EXPECT_TRUE(std::isfinite(x) && std::isfinite(y) && std::isfinite(z));
        // Every ordered comparison with NaN is false, so the span search must end without relying
        // on one being true. After this call only the span is checked, not the point.
        c.Evaluate(std::nanf(""), x, y, z);
        EXPECT_GE(c.GetSpan(), 3);
        EXPECT_LE(c.GetSpan(), 3);
    }
    // No control points: nothing is read.
    CObjSplineCurve empty;
    empty.m_vKnots = {0, 1};
    empty.Evaluate(0.5f, x, y, z);
    EXPECT_EQ(x, 0.0f);
    CObjPtCloud cloud;
    empty.SampleToCloud(cloud, 10);
    EXPECT_EQ(cloud.GetNumPoints(), 0);
    empty.SampleBySpacing(cloud, 0.1f);
    EXPECT_EQ(cloud.GetNumPoints(), 0);
    // Nothing is expected of the box here; the call only has to return for a curve without points.
    empty.ComputeBoundingBox();
}

TEST(CObjSplineCurve, SampleToCloudSharesPointsAndTagsTheKnots)
{
    CObjSplineCurve c;
    MakeCubic(c);
    CObjPtCloud cloud;
    // The count includes both ends, so 10 points make 9 equal steps in t and inner point i lies at
    // i / 9. Tag 1 marks points at knots, tag 0 those between them.
    c.SampleToCloud(cloud, 10);
    ASSERT_EQ(cloud.GetNumPoints(), 10);
    EXPECT_EQ(cloud.m_vPoints[0].tag, 1);
    EXPECT_EQ(cloud.m_vPoints[9].tag, 1);
    EXPECT_EQ(cloud.m_vPoints[9].x, 4.0f);
    for (int i = 1; i <= 8; ++i) {
        EXPECT_EQ(cloud.m_vPoints[static_cast<size_t>(i)].tag, 0);
        float x, y, z;
        c.Evaluate(i / 9.0f, x, y, z);
        EXPECT_FLOAT_EQ(cloud.m_vPoints[static_cast<size_t>(i)].x, x) << i;
    }
    // Counts below 2 still give both ends of the single span. The cloud holds 10 points from the
    // call above, so this also shows that it is refilled, not appended to.
    for (int n : {0, 1, 2}) {
        c.SampleToCloud(cloud, n);
        ASSERT_EQ(cloud.GetNumPoints(), 2) << n;
        EXPECT_EQ(cloud.m_vPoints[0].x, 0.0f);
        EXPECT_EQ(cloud.m_vPoints[1].x, 4.0f);
    }
}

TEST(CObjSplineCurve, SampleToCloudSplitsByParameterLength)
{
    CObjSplineCurve c;
    for (float k : {0.f, 0.f, 0.f, 0.f, 0.25f, 1.f, 1.f, 1.f, 1.f})
        c.m_vKnots.push_back(k);
    for (float x : {0.f, 1.f, 2.f, 3.f, 4.f})
        c.AddControlPoint(x, 0, 0);
    CObjPtCloud cloud;
    c.SampleToCloud(cloud, 21);
    // remaining 20: span 3 takes round(20·0.25/1) = 5, span 4 takes
    // round(15·0.75/0.75) = 15; knot points, inner points, last point.
    ASSERT_EQ(cloud.GetNumPoints(), 21);
    // Indices 0 to 4 hold the start knot and four inner points of the first span, so the second
    // span starts at index 5.
    EXPECT_EQ(cloud.m_vPoints[5].tag, 1);   // the curve point at the knot 0.25
    float x, y, z;
    c.Evaluate(0.25f, x, y, z);
    EXPECT_EQ(cloud.m_vPoints[5].x, x);
}

TEST(CObjSplineCurve, SampleBySpacing)
{
    CObjSplineCurve c;
    MakeCubic(c);
    CObjPtCloud cloud;
    // The spacing exceeds the length of the whole curve, so only the two end knots remain.
    c.SampleBySpacing(cloud, 100.0f);
    ASSERT_EQ(cloud.GetNumPoints(), 2);
    EXPECT_EQ(cloud.m_vPoints[0].tag, 1);
    EXPECT_EQ(cloud.m_vPoints[1].tag, 1);
    c.SampleBySpacing(cloud, 0.5f);
    // The arc is about 6.4 mm long: about 13 points, neighbours about 0.5 apart.
    EXPECT_GE(cloud.GetNumPoints(), 12);
    EXPECT_LE(cloud.GetNumPoints(), 15);
    // The loop stops before the last point, so the final gap is not held to the tolerance.
    for (int i = 1; i < cloud.GetNumPoints() - 1; ++i) {
        const CORVAPt& a = cloud.m_vPoints[static_cast<size_t>(i - 1)];
        const CORVAPt& b = cloud.m_vPoints[static_cast<size_t>(i)];
        const float d = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
        EXPECT_NEAR(d, 0.5f, 0.25f);
    }
    // A spacing that is not positive gives the knot points only.
    for (float s : {0.0f, -1.0f, std::nanf("")}) {
        c.SampleBySpacing(cloud, s);
        EXPECT_EQ(cloud.GetNumPoints(), 2) << s;
    }
}

TEST(CObjSplineCurve, DerivativeCurve)
{
    CObjSplineCurve c;
    MakeCubic(c);
    CObjSplineCurve d;
    // The derivative drops the first and last knot and has one point fewer, so its degree is 6 - 3
    // - 1 = 2. Its points are the degree times the control point differences over a knot
    // difference, which is 1 here: the first is 3 · (1, 2, 0) = (3, 6, 0).
    ASSERT_EQ(c.BuildDerivativeCurve(d), 0);
    EXPECT_EQ(d.m_vKnots, (std::vector<float>{0, 0, 0, 1, 1, 1}));
    ASSERT_EQ(d.m_ControlPoints.GetNumPoints(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(d.m_ControlPoints.m_vPoints[static_cast<size_t>(i)].x, 3 * (P[i + 1][0] - P[i][0]));
        EXPECT_FLOAT_EQ(d.m_ControlPoints.m_vPoints[static_cast<size_t>(i)].y, 3 * (P[i + 1][1] - P[i][1]));
    }
    // The derivative curve's value matches a difference quotient.
    float x0, y0, z0, x1, y1, z1, dx, dy, dz;
    // The tolerance of 1e-2 leaves room for float rounding, which dividing by the small step 2e-3
    // magnifies 500 times.
    c.Evaluate(0.4f - 1e-3f, x0, y0, z0);
    c.Evaluate(0.4f + 1e-3f, x1, y1, z1);
    d.Evaluate(0.4f, dx, dy, dz);
    EXPECT_NEAR(dx, (x1 - x0) / 2e-3f, 1e-2f);
    EXPECT_NEAR(dy, (y1 - y0) / 2e-3f, 1e-2f);

    // Degree 0: −1 and the target untouched; a curve may derive into itself.
    CObjSplineCurve zero;
    zero.m_vKnots = {0, 0.5f, 1};
    zero.AddControlPoint(1, 1, 1);
    zero.AddControlPoint(2, 2, 2);
    EXPECT_EQ(zero.BuildDerivativeCurve(d), -1);
    EXPECT_EQ(d.m_ControlPoints.GetNumPoints(), 3);
    // Source and target are the same object here, so the new points must not overwrite old ones
    // that are still to be read.
    ASSERT_EQ(c.BuildDerivativeCurve(c), 0);
    EXPECT_EQ(c.GetDegree(), 2);
}

TEST(CObjSplineCurve, BasisFunctions)
{
    CObjSplineCurve c;
    for (float k : {0.f, 0.f, 0.f, 0.f, 0.5f, 1.f, 1.f, 1.f, 1.f})
        c.m_vKnots.push_back(k);
    // With x = i at control point i, the curve's x equals the sum of i times basis function i,
    // which the blend below relies on.
    for (int i = 0; i < 5; ++i)
        c.AddControlPoint(static_cast<float>(i), 0, 0);
    // k = 2: the indicator of [t_i, t_i+1).
    EXPECT_EQ(c.EvaluateBasis(3, 2, 0.2f), 1.0f);
    // The knot 0.5 belongs to the interval it opens, so function 3 is already 0 there and function
    // 4 is 1. No parameter is counted twice.
    EXPECT_EQ(c.EvaluateBasis(3, 2, 0.5f), 0.0f);
    EXPECT_EQ(c.EvaluateBasis(4, 2, 0.5f), 1.0f);
    // The cubic basis functions sum to 1 and blend the control points.
    for (float t : {0.0f, 0.1f, 0.5f, 0.77f, 1.0f}) {
        float sum = 0, blend = 0;
        for (int i = 0; i < 5; ++i) {
            const float b = c.EvaluateBasis(i, 5, t);
            EXPECT_GE(b, 0.0f);
            sum += b;
            blend += b * static_cast<float>(i);
        }
        EXPECT_NEAR(sum, 1.0f, 1e-6f) << t;
        float x, y, z;
        c.Evaluate(t, x, y, z);
        EXPECT_NEAR(blend, x, 1e-5f) << t;
    }
    // Strictly half-open intervals would make every function 0 at the last knot; the last one must
    // be 1 there for the sum to hold at t = 1.
    EXPECT_EQ(c.EvaluateBasis(4, 5, 1.0f), 1.0f);
    // Arguments out of range yield 0: a k too small for even one interval, a negative index, or a
    // k of 9, where the cubic functions have 5.
    EXPECT_EQ(c.EvaluateBasis(0, 1, 0.5f), 0.0f);
    EXPECT_EQ(c.EvaluateBasis(-1, 5, 0.5f), 0.0f);
    EXPECT_EQ(c.EvaluateBasis(0, 9, 0.5f), 0.0f);
}

TEST(CObjSplineCurve, SamplesAreKeptUntilCleared)
{
    CObjSplineCurve c;
    MakeCubic(c);
    c.ComputeBoundingBox();
    ASSERT_EQ(c.GetSampleCloud().GetNumPoints(), 1000);
    float b[6];
    c.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_EQ(b[0], 0.0f);
    EXPECT_EQ(b[1], 4.0f);
    // Writing to a control point directly does not invalidate the kept samples, so the box stays
    // at 4 until the sample cloud is cleared. Code that edits points this way must clear it before
    // asking for a new box.
    c.m_ControlPoints.m_vPoints[3].x = 40;
    c.ComputeBoundingBox();
    c.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_EQ(b[1], 4.0f);
    c.GetSampleCloud().Clear();
    c.ComputeBoundingBox();
    c.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_EQ(b[1], 40.0f);
}

TEST(CObjSplineCurve, TransformAndCentre)
{
    CObjSplineCurve c;
    MakeCubic(c);
    c.ComputeBoundingBox();
    float centre[3];
    c.GetCenter(centre);
    EXPECT_FLOAT_EQ(centre[0], 2.0f);
    CORVAQTrafo t;
    t.m_dTz = 10;
    c.Transform(t);
    float x, y, z;
    c.Evaluate(0.5f, x, y, z);
    EXPECT_FLOAT_EQ(z, 10.625f);
    float b[6];
    c.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_FLOAT_EQ(b[5], 12.0f);
    c.GetCenter(centre);
    // The centre is the mean of the control points, not the middle of the box: z = (0 + 0 + 1 + 2)
    // / 4 + 10 = 10.75, where the box would give 11.
    EXPECT_FLOAT_EQ(centre[2], 10.75f);
}

class SplineDoc : public DocFixture {};

TEST_F(SplineDoc, DuplicateCopiesTheCurve)
{
    auto* c = Add(new CObjSplineCurve());
    MakeCubic(*c);
    c->SetStatus("Smoothed");
    // No box or samples have been requested at this point, so the copy has to come from the knots
    // and control points alone.
    ASSERT_EQ(c->Duplicate(), 0);
    auto* copy = dynamic_cast<CObjSplineCurve*>(Last());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, c);
    EXPECT_EQ(copy->m_vKnots, c->m_vKnots);
    EXPECT_EQ(copy->m_ControlPoints.GetNumPoints(), 4);
    EXPECT_EQ(copy->GetStatus(), "Smoothed, copied");
}

}   // namespace
