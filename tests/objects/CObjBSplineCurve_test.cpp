// B-spline curve object and its calculator.

#include "objects/CObjBSplineCurve.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

#include "PrimitiveTestSupport.h"
#include "core/CMathMatrix.h"
#include "core/CMathVector.h"
#include "core/CORVAQTrafo.h"
#include "objects/CCalcBSplineCurve.h"
#include "objects/CObjPtCloud.h"

namespace {

using orvena::test::DocFixture;

// A curve of the given degree with control points (x_i, i², −i) on clamped,
// uniform inner knots.
std::unique_ptr<CObjBSplineCurve> MakeCurve(int degree, const std::vector<double>& knots,
                                            const std::vector<std::array<double, 3>>& points)
{
    // The sizes are fixed here and the values are then stored one by one. A consistent curve needs
    // points + degree + 1 knots, but nothing is checked, so tests can also build inconsistent
    // curves on purpose.
    auto c = std::make_unique<CObjBSplineCurve>(3, degree, static_cast<int>(points.size()),
                                                static_cast<int>(knots.size()));
    for (size_t i = 0; i < knots.size(); ++i)
        c->SetKnot(static_cast<int>(i), knots[i]);
    for (size_t i = 0; i < points.size(); ++i)
        for (int k = 0; k < 3; ++k)
            c->SetControlValue(static_cast<int>(i), k, points[i][k]);
    return c;
}

// Four points of degree 3 need 4 + 3 + 1 = 8 knots. With fourfold ends and no inner knot there is
// a single span from 0 to 1, so the curve is a plain cubic Bézier curve.
const std::vector<double> kCubicKnots = {0, 0, 0, 0, 1, 1, 1, 1};
const std::vector<std::array<double, 3>> kCubicPoints = {{{0, 0, 0}}, {{1, 2, 0}}, {{3, 2, 1}}, {{4, 0, 2}}};

TEST(CObjBSplineCurve, ConstructorsAndAccessors)
{
    CObjBSplineCurve plain;
    EXPECT_EQ(plain.GetKind(), 0);
    EXPECT_EQ(plain.GetControlPointCount(), 0);
    EXPECT_EQ(plain.GetKnotCount(), 0);
    EXPECT_EQ(plain.GetSpan(), 0);
    CObjBSplineCurve withId(7);
    EXPECT_EQ(withId.GetId(), 7);
    EXPECT_EQ(withId.GetKind(), 6);
    EXPECT_EQ(withId.GetDisplayMode(), 5);
    CObjBSplineCurve sized(3, 3, 6, 10);
    EXPECT_EQ(sized.GetControlPointCount(), 6);
    EXPECT_EQ(sized.GetKnotCount(), 10);
    EXPECT_EQ(sized.GetSpan(), 3);
    EXPECT_TRUE(sized.IsConsistent());
    // SetSpan keeps the index only within degree .. knot count − degree − 2.
    struct {
        int in, out;
    } spans[] = {{3, 3}, {4, 4}, {5, 5}, {2, 3}, {6, 3}, {-1, 3}};
    // The valid range is 3 to 10 - 3 - 2 = 5. An index outside it falls back to the degree and is
    // not clamped to the nearer end: 6 gives 3, not 5.
    for (auto s : spans) {
        sized.SetSpan(s.in);
        EXPECT_EQ(sized.GetSpan(), s.out) << s.in;
    }
    std::string info = "whatever was there";
    // The old text must be replaced, not extended, which is why the string starts out filled.
    sized.GetInfo(info);
    EXPECT_EQ(info, "Dimension: 3\nDegree: 3\n");
    // Out-of-range accessors read 0 and write nothing.
    EXPECT_EQ(sized.GetControlValue(6, 0), 0.0);
    EXPECT_EQ(sized.GetKnot(-1), 0.0);
    sized.SetControlValue(-1, 0, 5.0);
}

TEST(CObjBSplineCurve, EvaluationMatchesKnownValues)
{
    auto c = MakeCurve(3, kCubicKnots, kCubicPoints);
    CMathVector p(3);
    // The calculator works on its curve directly: evaluating also moves the curve's span index,
    // which later checks read back.
    CCalcBSplineCurve& calc = c->GetCalculator();
    // The Bernstein weights at 0.5 are 1, 3, 3, 1 over 8, which gives x = 16 / 8 = 2 and y = 12 /
    // 8 = 1.5.
    calc.Evaluate(0.5, p);
    EXPECT_DOUBLE_EQ(p.data[0], (0 + 3 + 9 + 4) / 8.0);
    EXPECT_DOUBLE_EQ(p.data[1], (0 + 6 + 6 + 0) / 8.0);
    calc.Evaluate(1.0, p);   // the last knot: the last control point
    EXPECT_EQ(p.data[0], 4.0);
    EXPECT_EQ(p.data[2], 2.0);
    calc.Evaluate(0.0, p);
    EXPECT_EQ(p.data[1], 0.0);

    // A clamped cubic whose control points sit at the Greville abscissae of a
    // line reproduces the line exactly.
    const std::vector<double> knots = {0, 0, 0, 0, 0.3, 0.45, 1, 1, 1, 1};
    std::vector<std::array<double, 3>> onLine;
    // Each abscissa is the mean of the three knots after index i. For i = 2 it is (0 + 0.3 + 0.45)
    // / 3 = 0.25, so that control point has x = 1.5.
    for (int i = 0; i < 6; ++i) {
        const double g = (knots[static_cast<size_t>(i) + 1] + knots[static_cast<size_t>(i) + 2] +
                          knots[static_cast<size_t>(i) + 3]) /
                         3.0;
        onLine.push_back({{2 * g + 1, -g, 5}});
    }
    auto line = MakeCurve(3, knots, onLine);
    // The steps pass through all three nonempty spans, which begin at knots 0, 0.3 and 0.45 and
    // have indices 3, 4 and 5.
    for (double t = 0; t < 1.0; t += 0.05) {
        line->GetCalculator().Evaluate(t, p);
        EXPECT_NEAR(p.data[0], 2 * t + 1, 1e-12) << t;
        EXPECT_NEAR(p.data[1], -t, 1e-12) << t;
        EXPECT_NEAR(p.data[2], 5, 1e-12) << t;
        EXPECT_GE(line->GetSpan(), 3);
        EXPECT_LE(line->GetSpan(), 5);
    }
}

TEST(CObjBSplineCurve, EvaluationOutsideTheSpansStaysFinite)
{
    // These knots are not clamped. With four cubic control points only span 3, from 0.3 to 0.4,
    // has a full set of four basis functions.
    auto c = MakeCurve(3, {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7}, kCubicPoints);
    CMathVector p(3);
    // One parameter lies before all knots, two lie inside the knot range but beside the valid
    // span, and NaN fails every ordered comparison. Each must still end in span 3, or the
    // evaluation would index outside the points.
    for (double t : {-5.0, 0.05, 0.55, std::nan("")}) {
        c->GetCalculator().Evaluate(t, p);
        // A NaN parameter may give NaN coordinates, so only its span index is checked.
        if (!std::isnan(t)) {
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(std::isfinite(p.data[k])) << t;
        }
        EXPECT_EQ(c->GetSpan(), 3);
    }
    // Inconsistent data (too few knots) writes zeros instead of reading past
    // the arrays.
    auto bad = MakeCurve(3, {0, 0, 1, 1}, kCubicPoints);
    bad->GetCalculator().Evaluate(0.5, p);
    EXPECT_EQ(p.data[0], 0.0);
    CObjPtCloud cloud;
    // No samples can be made from inconsistent data, so the cloud stays empty; the bounding box
    // call below must cope with that too.
    bad->GetCalculator().SampleToCloud(10, cloud);
    EXPECT_EQ(cloud.GetNumPoints(), 0);
    bad->ComputeBoundingBox();
}

TEST(CObjBSplineCurve, SamplesPerSpan)
{
    auto c = MakeCurve(3, kCubicKnots, kCubicPoints);
    // Computing the box is what fills the sample cloud, so it has to come before the samples are
    // read.
    c->ComputeBoundingBox();
    const CObjPtCloud& s = c->GetSampleCloud();
    ASSERT_EQ(s.GetNumPoints(), 12);
    EXPECT_EQ(s.GetDisplayMode(), 5);
    EXPECT_EQ(s.m_vPoints[0].x, 0.0f);
    EXPECT_EQ(s.m_vPoints[11].x, 4.0f);
    CMathVector p(3);
    // Twelve samples include both ends of the span, so they are 1 / 11 apart and sample 1 lies at
    // 1 / 11.
    c->GetCalculator().Evaluate(1.0 / 11.0, p);
    EXPECT_FLOAT_EQ(s.m_vPoints[1].x, static_cast<float>(p.data[0]));

    auto two = MakeCurve(3, {0, 0, 0, 0, 0.5, 1, 1, 1, 1},
                         {{{0, 0, 0}}, {{1, 3, 0}}, {{2, -1, 1}}, {{4, 2, 0}}, {{5, 0, 3}}});
    two->ComputeBoundingBox();
    const CObjPtCloud& t = two->GetSampleCloud();
    // Two spans of 12 samples share the one at the inner knot: 12 + 12 - 1 = 23. Index 11 is
    // therefore the sample at 0.5.
    ASSERT_EQ(t.GetNumPoints(), 23);
    two->GetCalculator().Evaluate(0.5, p);
    EXPECT_FLOAT_EQ(t.m_vPoints[11].x, static_cast<float>(p.data[0]));
    EXPECT_FLOAT_EQ(t.m_vPoints[11].y, static_cast<float>(p.data[1]));
}

TEST(CObjBSplineCurve, SamplesAreKeptWhenTheDataChanges)
{
    auto c = MakeCurve(3, kCubicKnots, kCubicPoints);
    c->ComputeBoundingBox();
    // The last control point moves from x = 4 to x = 40 after the samples exist. The second box
    // call reuses those samples, so the largest x, in b[1], is still 4.
    c->SetControlValue(3, 0, 40.0);
    c->ComputeBoundingBox();
    float b[6];
    c->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_EQ(b[1], 4.0f);
}

TEST(CObjBSplineCurve, DerivativeCurves)
{
    auto c = MakeCurve(3, kCubicKnots, kCubicPoints);
    CCalcBSplineCurve& calc = c->GetCalculator();
    // The result is 0 on success and 1 for a rejected order. Negative orders and orders above the
    // degree are rejected, and no derivative is attached.
    EXPECT_EQ(calc.BuildDerivativeCurves(-1), 1);
    EXPECT_EQ(calc.BuildDerivativeCurves(4), 1);
    EXPECT_EQ(c->GetDerivative(), nullptr);
    // Order 2 builds a chain: the curve holds its first derivative, which in turn holds the
    // second.
    ASSERT_EQ(calc.BuildDerivativeCurves(2), 0);
    CObjBSplineCurve* d1 = c->GetDerivative();
    ASSERT_NE(d1, nullptr);
    EXPECT_EQ(d1->GetDegree(), 2);
    // Each derivative loses one degree, one control point and the two outer knots: 4 points become
    // 3 and 8 knots become 6, which again fits 3 + 2 + 1.
    EXPECT_EQ(d1->GetControlPointCount(), 3);
    EXPECT_EQ(d1->GetKnotCount(), 6);
    EXPECT_EQ(d1->GetKnot(0), 0.0);
    EXPECT_EQ(d1->GetKnot(5), 1.0);
    // The general factor is degree / (t[j+4] - t[j+1]). That knot difference is 1 for every j
    // here, leaving a plain 3; the first x is 3 * (1 - 0) = 3.
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k)
            EXPECT_DOUBLE_EQ(d1->GetControlValue(j, k), 3 * (kCubicPoints[j + 1][k] - kCubicPoints[j][k]));
    CObjBSplineCurve* d2 = d1->GetDerivative();
    ASSERT_NE(d2, nullptr);
    EXPECT_EQ(d2->GetDegree(), 1);
    // The first derivative curve agrees with a central difference.
    CMathVector a(3), b(3), d(3);
    calc.Evaluate(0.3 - 1e-6, a);
    calc.Evaluate(0.3 + 1e-6, b);
    d1->GetCalculator().Evaluate(0.3, d);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(d.data[k], (b.data[k] - a.data[k]) / 2e-6, 1e-6);
    // Existing links are kept.
    EXPECT_EQ(calc.BuildDerivativeCurves(1), 0);
    // The same object must come back, not a rebuilt one. After the next change to the curve, d1
    // and d2 must not be used any more.
    EXPECT_EQ(c->GetDerivative(), d1);
    // Changing a control point drops the whole chain.
    c->SetControlValue(0, 0, 1.0);
    EXPECT_EQ(c->GetDerivative(), nullptr);
    ASSERT_EQ(calc.BuildDerivativeCurves(1), 0);
    // The matrix has one row per control point and one column per coordinate. The test keeps no
    // pointer to it, so the curve has to take ownership.
    c->SetControlPoints(new CMathMatrix(4, 3));
    EXPECT_EQ(c->GetDerivative(), nullptr);
}

TEST(CObjBSplineCurve, TransformMapsControlPointsAndSamples)
{
    auto c = MakeCurve(3, kCubicKnots, kCubicPoints);
    c->ComputeBoundingBox();
    ASSERT_EQ(c->GetCalculator().BuildDerivativeCurves(1), 0);
    CORVAQTrafo t;
    // The first nine values are the images of the x, y and z axes, followed by the translation. A
    // point (x, y, z) goes to (1 - y, x, z), so control point (1, 2, 0) lands on (-1, 1, 0).
    t.SetFromMatrix(0, 1, 0, -1, 0, 0, 0, 0, 1, 1, 0, 0);   // quarter turn about z, then +x
    c->Transform(t);
    EXPECT_NEAR(c->GetControlValue(1, 0), 1 - 2, 1e-12);
    EXPECT_NEAR(c->GetControlValue(1, 1), 1, 1e-12);
    EXPECT_EQ(c->GetDerivative(), nullptr);
    // The existing samples are moved along with the control points, without a new box computation:
    // the last one goes from (4, 0, 2) to (1, 4, 2).
    EXPECT_NEAR(c->GetSampleCloud().m_vPoints[11].y, 4.0f, 1e-6f);
    float centre[3];
    c->GetCenter(centre);
    // The old x values 0, 1, 3 and 4 are now the y values, and both their mean and their midpoint
    // are 2.
    EXPECT_NEAR(centre[1], 2.0f, 1e-6f);
}

TEST(CObjBSplineCurve, ClearLeavesADrawableEmptyCurve)
{
    auto c = MakeCurve(3, kCubicKnots, kCubicPoints);
    c->ComputeBoundingBox();
    c->Clear();
    EXPECT_EQ(c->GetControlPointCount(), 0);
    EXPECT_EQ(c->GetDegree(), 0);
    EXPECT_EQ(c->GetSampleCloud().GetNumPoints(), 0);
    c->ComputeBoundingBox();
    const float S[3] = {0, 0, 5}, D[3] = {0, 0, 1};
    // An empty curve reports -1, meaning no hit, and the optional outputs may be null.
    EXPECT_EQ(c->Pick(S, D, 1.0f, nullptr, nullptr, nullptr), -1.0f);
}

class BSplineCurveDoc : public DocFixture {};

TEST_F(BSplineCurveDoc, DuplicateCopiesTheData)
{
    // The unique pointer is released because the document takes over the object; c only refers to
    // it.
    auto* c = Add(MakeCurve(3, kCubicKnots, kCubicPoints).release());
    c->SetStatus("Fitted");
    ASSERT_EQ(c->Duplicate(), 0);
    // The duplicate is appended to the document, so it is the last object. The checks below make
    // sure the cast worked and that this is not the source itself.
    auto* copy = dynamic_cast<CObjBSplineCurve*>(Last());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, c);
    EXPECT_EQ(copy->GetControlValue(2, 2), 1.0);
    // The two curves must not share a matrix, or editing or deleting one would damage the other.
    EXPECT_NE(copy->GetControlPoints(), c->GetControlPoints());
    EXPECT_EQ(copy->GetStatus(), "Fitted, copied");
    EXPECT_EQ(copy->GetKind(), 6);
}

}   // namespace
