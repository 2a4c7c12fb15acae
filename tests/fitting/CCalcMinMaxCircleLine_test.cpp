// The min-max circle and 2-D line primitives: constraints, plane frames,
// start values, distances and rows, probe compensation and the results
// written back and added to the document.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "MinMaxSamples.h"
#include "core/CORVAAfxObject.h"
#include "fitting/CCalcMinMaxCircle.h"
#include "fitting/CCalcMinMaxLine.h"
#include "objects/CObjCircle.h"
#include "objects/CObjLine.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "support/LogCapture.h"

namespace {

using orvena::test::FillCloud;

// A ring of radius r about c in the plane through c with unit normal n.
void TiltedRing(CObjPtCloud& cloud, const double* c, const double* n, double r, int count)
{
    // u and v span the plane of the ring. The normal n must have unit length, and the 0.3 rad
    // offset keeps the first point off the u axis.
    double u[3], v[3];
    orvena::test::PlaneAxes(n, u, v);
    for (int k = 0; k < count; ++k) {
        const double a = 2 * M_PI * k / count + 0.3;
        orvena::test::AddPoint(cloud, c[0] + r * (std::cos(a) * u[0] + std::sin(a) * v[0]),
                               c[1] + r * (std::cos(a) * u[1] + std::sin(a) * v[1]),
                               c[2] + r * (std::cos(a) * u[2] + std::sin(a) * v[2]));
    }
}

const float kZero[3] = {0, 0, 0};
const float kUp[3] = {0, 0, 1};
const float kX[3] = {1, 0, 0};

TEST(CCalcMinMaxCircle, RejectsUnsuitableConstraints)
{
    orvena::test::LogCapture log;
    // In kinds, 0 leaves a quantity free, 1 gives a start value and 2 fixes it. Slot 0 belongs to
    // the position, slot 1 to the direction and slot 3 to the radius. Fit types are 0 Chebyshev, 1
    // circumscribing, 2 inscribing and 3 tangential.
    struct Case {
        const char* name;
        int kinds[5];
        const float* direction1;
        int fitType;
        int expected;
    };
    // A circumscribing or inscribing fit has the radius as its goal, so fixing it is refused,
    // while a start radius is accepted. The Chebyshev fit may still move the centre when the
    // radius is fixed.
    const Case cases[] = {
        {"tangential", {0, 0, 0, 0, 0}, kUp, 3, evWrongParameters},
        {"circumscribing with a fixed radius", {0, 0, 0, 2, 0}, kUp, 1, evWrongParameters},
        {"inscribing with a fixed radius", {0, 0, 0, 2, 0}, kUp, 2, evWrongParameters},
        {"a given direction of no length", {0, 1, 0, 0, 0}, kZero, 0, evWrongParameters},
        {"Chebyshev with a fixed radius", {0, 0, 0, 2, 0}, kUp, 0, 0},
        {"inscribing with a start radius", {0, 0, 0, 1, 0}, kUp, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCalcMinMaxCircle fit;
        fit.m_pMonitor = log.Monitor();
        log.Clear();
        EXPECT_EQ(fit.SetConstraints(kZero, c.direction1, kX, 2.0f, 0.0f, c.kinds, c.fitType), c.expected);
        // The parameter line is logged for refused constraints as well. The log is cleared for
        // each case, so an earlier line cannot satisfy the check.
        EXPECT_TRUE(log.Contains("Circle parameters: cx, cy, r\n"));
    }
}

TEST(CCalcMinMaxCircle, PlaneFrameStartValuesAndResult)
{
    orvena::test::LogCapture log;
    const double centre[3] = {1.0, 2.0, 3.0};
    // A unit vector, since 0.36 + 0.64 = 1, tilted so that a mix-up of world and plane coordinates
    // shows.
    const double normal[3] = {0.0, 0.6, 0.8};
    CObjPtCloud cloud, work;
    TiltedRing(cloud, centre, normal, 4.0, 24);

    struct Case {
        const char* name;
        int kinds[5];
        float position[3];
        float radius;
    };
    const Case cases[] = {
        {"all free", {0, 0, 0, 0, 0}, {0, 0, 0}, 1.0f},
        {"fixed direction", {0, 2, 0, 0, 0}, {0, 0, 0}, 1.0f},
        {"start centre and radius", {1, 0, 0, 1, 0}, {1.5f, 2.0f, 3.0f}, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCalcMinMaxCircle fit;
        fit.m_pMonitor = log.Monitor();
        const float d[3] = {0.0f, 0.6f, 0.8f};
        // The steps build on each other: the constraints feed the plane frame, the frame gives the
        // points for the check and the start values, and ReportResult takes those values back to
        // world coordinates.
        ASSERT_EQ(fit.SetConstraints(c.position, d, kX, c.radius, 0.0f, c.kinds, 0), 0);
        CObjPtCloud* f = fit.TransformToLocalFrame(cloud, work);
        ASSERT_EQ(f, &work);
        // The ring is flat, so in the plane frame its points have no height left.
        for (const CORVAPt& p : f->m_vPoints)
            EXPECT_NEAR(p.z, 0.0f, 1e-5f);
        ASSERT_EQ(fit.CheckInput(*f), 0);
        ASSERT_EQ(fit.ComputeInitialValues(*f), 0);
        // The kinds for cx, cy and r are the same in all three cases: start values change where
        // the search begins, not what is free.
        EXPECT_EQ(fit.paramKinds, (std::vector<int32_t>{0, 0, 3}));
        // Start values come from the constraints, else from the fit.
        float pos[3] = {9, 9, 9}, dir[3] = {9, 9, 9}, radius = 9, angle = 0, length = 0;
        float second[3], dir2[3];
        fit.ReportResult(*f, 0, pos, second, dir, dir2, radius, angle, length);
        // A given start centre must come back as it was given, even though (1.5, 2, 3) is off the
        // true centre; otherwise the fitted centre has to match.
        const double* expect = c.kinds[0] ? nullptr : centre;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(pos[k], expect ? expect[k] : c.position[k], 2e-5) << k;
        EXPECT_NEAR(radius, c.kinds[3] ? c.radius : 4.0f, 2e-5f);
        // A fixed direction is not written back; a fitted one is the normal.
        if (c.kinds[1] == 2)
            EXPECT_EQ(dir[0], 9.0f);
        else
            EXPECT_NEAR(std::fabs(dir[0] * 0.0f + dir[1] * 0.6f + dir[2] * 0.8f), 1.0f, 1e-5f);
        // A point at the centre gives no row; others the unit row.
        const float at[3] = {static_cast<float>(fit.params[0]), static_cast<float>(fit.params[1]), 0.0f};
        std::vector<float> row(3, 0.0f);
        // The tolerance is set by hand, because the rows are asked for here without running the
        // full fit.
        fit.tolerance = fit.GetTolerance();
        // At the centre the direction to the point is undefined, so no row can be formed.
        EXPECT_EQ(fit.GetConstraintRow(at, row), -1);
        const float off[3] = {at[0] + 2.0f, at[1], 0.0f};
        ASSERT_EQ(fit.GetConstraintRow(off, row), 0);
        // The row holds the derivatives of |p - c| - r by cx, cy and r. For a point in the +x
        // direction these are -1, 0 and -1, whatever its distance, here 2.
        EXPECT_EQ(row, (std::vector<float>{-1.0f, 0.0f, -1.0f}));
    }
}

TEST(CCalcMinMaxCircle, InputChecks)
{
    orvena::test::LogCapture log;
    CCalcMinMaxCircle fit;
    fit.m_pMonitor = log.Monitor();
    // Two points are too few, while three equal points and four on a line are enough in number but
    // determine no circle. The two situations have separate error codes.
    CObjPtCloud two, same, line;
    FillCloud(two, {{0, 0, 0}, {1, 0, 0}});
    FillCloud(same, {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}});
    FillCloud(line, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    EXPECT_EQ(fit.CheckInput(two), evInsufficientPts);
    EXPECT_TRUE(log.Contains("Too less points!\n"));
    EXPECT_EQ(fit.CheckInput(same), evDegeneratePtPos);
    EXPECT_EQ(fit.CheckInput(line), evDegeneratePtPos);
}

TEST(CCalcMinMaxCircle, DistanceDeviationAndProbe)
{
    CCalcMinMaxCircle fit;
    // Centre (1, 2) and radius 3, set directly so that the distance can be tested without a fit.
    fit.params = {1.0, 2.0, 3.0};
    // Plane frame: a quarter turn about z (x' = -y, y' = x).
    const float R[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    std::copy(R, R + 9, fit.m_fPlaneR);
    const float q[3] = {6.0f, 2.0f, 0.5f};
    float dev[3];
    // The point is 5 from the centre in the plane, less the radius 3. Its height 0.5 does not
    // enter the distance but is passed on in the deviation.
    EXPECT_FLOAT_EQ(fit.GetDistance(q, dev), 2.0f);
    // Plane deviation (2, 0, 0.5) turned back: world (0, -2, 0.5).
    EXPECT_NEAR(dev[0], 0.0f, 1e-6f);
    EXPECT_NEAR(dev[1], -2.0f, 1e-6f);
    EXPECT_NEAR(dev[2], 0.5f, 1e-6f);
    const float centre[3] = {1.0f, 2.0f, 0.0f};
    // At the centre the distance is minus the radius. The direction falls back to +x in the plane,
    // so the deviation (-3, 0, 0) turns back into world (0, 3, 0).
    EXPECT_FLOAT_EQ(fit.GetDistance(centre, dev), -3.0f);
    EXPECT_NEAR(dev[0], 0.0f, 1e-6f);
    EXPECT_NEAR(dev[1], 3.0f, 1e-6f);

    CObjPtCloud cloud, out;
    FillCloud(cloud, {{4, 2, 0}, {1, 2, 0}, {1, 0, 0}});
    for (int k = 0; k < 3; ++k)
        cloud.m_vPoints[static_cast<size_t>(k)].tag = k;
    // The tag of a point selects its probe radius. A positive radius moves the point away from the
    // centre and a negative one towards it: (1, 0) with -1 goes to (1, 1).
    fit.probeRadii = {0.5f, 0.25f, -1.0f};
    fit.ApplyProbeRadius(cloud, out);
    EXPECT_FLOAT_EQ(out.m_vPoints[0].x, 4.5f);
    EXPECT_FLOAT_EQ(out.m_vPoints[1].x, 1.25f);   // at the centre: along +x
    EXPECT_FLOAT_EQ(out.m_vPoints[2].y, 1.0f);
    // The input cloud keeps its coordinates; the compensated points go to out.
    EXPECT_FLOAT_EQ(cloud.m_vPoints[0].x, 4.0f);
}

TEST(CCalcMinMaxCircle, ResultObjectsNameTheFitType)
{
    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    // Makes doc the current document for this scope, which is how the result objects get there
    // without the fit being handed a document.
    CORVAAfxObject::ScopedOverride over(&doc, nullptr, nullptr);
    // Created with new and handed to the document; the test does not delete it.
    auto* cloud = new CObjPtCloud;
    FillCloud(*cloud, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    doc.AddObject(nullptr, cloud, 1);
    const char* names[3] = {"Chebyshev circle", "Circumscribing circle", "Inscribing circle"};
    for (int type = 0; type < 3; ++type) {
        CCalcMinMaxCircle fit;
        // Filled by hand so that the objects can be created without a fit. The checks below read
        // entry 4, the centre's y of 2, and entry 6, the radius of 2.5.
        fit.constraintValues = {0, 0, 1, 1, 2, 3, 2.5};
        fit.CreateResultObjects(*cloud, type);
        auto* circle = dynamic_cast<CObjCircle*>(doc.GetObjects().GetLast());
        ASSERT_NE(circle, nullptr);
        EXPECT_EQ(circle->GetStatus(), names[type]);
        EXPECT_FLOAT_EQ(circle->GetRadius(), 2.5f);
        float x, y, z;
        circle->GetCenter(x, y, z);
        EXPECT_FLOAT_EQ(y, 2.0f);
        EXPECT_EQ(circle->GetPointSize(), 1.0f);
    }
    // One cloud and one circle for each of the three fit types.
    EXPECT_EQ(doc.GetObjects().GetCount(), 4);
}

TEST(CCalcMinMaxLine, RejectsUnsuitableConstraints)
{
    orvena::test::LogCapture log;
    struct Case {
        int kinds[5];
        int fitType;
        int expected;
    };
    // A line has no inside, so types 1 and 2 are refused even without constraints. The tangential
    // fit refuses a fixed position but takes a start position, and the Chebyshev fit accepts
    // position and both directions fixed.
    const Case cases[] = {{{0, 0, 0, 0, 0}, 1, evWrongParameters},
                          {{0, 0, 0, 0, 0}, 2, evWrongParameters},
                          {{2, 0, 0, 0, 0}, 3, evWrongParameters},
                          {{1, 0, 0, 0, 0}, 3, 0},
                          {{2, 2, 2, 0, 0}, 0, 0}};
    for (const Case& c : cases) {
        CCalcMinMaxLine fit;
        fit.m_pMonitor = log.Monitor();
        log.Clear();
        EXPECT_EQ(fit.SetConstraints(kZero, kX, kUp, 0.0f, 0.0f, c.kinds, c.fitType), c.expected) << c.fitType;
        EXPECT_TRUE(log.Contains("2D line parameters: beta, p\n"));
    }
}

// Start values of the line on two points and on collinear points lie on
// every point; the tangential result then gives two equal lines.
TEST(CCalcMinMaxLine, TwoAndCollinearPointsGiveAnExactLine)
{
    orvena::test::LogCapture log;
    struct Case {
        const char* name;
        std::vector<orvena::test::Xyz> points;
    };
    // Both sets run along (3, 4), so the lengths are 5 and 10. Two points are enough for a line,
    // whereas the circle needs three.
    const Case cases[] = {
        {"two points", {{1, 2, 3}, {4, 6, 3}}},
        {"collinear points", {{1, 2, 3}, {2.5, 4, 3}, {4, 6, 3}, {7, 10, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int type : {0, 3}) {
            // A new document for each run, so that the object counts below start from zero.
            CORVADoc doc;
            CORVAAfxObject::ScopedOverride over(&doc, nullptr, nullptr);
            auto* cloud = new CObjPtCloud;
            for (const auto& p : c.points)
                orvena::test::AddPoint(*cloud, p.x, p.y, p.z);
            doc.AddObject(nullptr, cloud, 1);
            CCalcMinMaxLine fit;
            fit.m_pMonitor = log.Monitor();
            const int kinds[5] = {0, 0, 0, 0, 0};
            ASSERT_EQ(fit.SetConstraints(kZero, kX, kUp, 0.0f, 0.0f, kinds, type), 0);
            CObjPtCloud work;
            CObjPtCloud* f = fit.TransformToLocalFrame(*cloud, work);
            ASSERT_NE(f, nullptr);
            ASSERT_EQ(fit.CheckInput(*f), 0);
            ASSERT_EQ(fit.ComputeInitialValues(*f), 0);
            for (const CORVAPt& p : f->m_vPoints) {
                const float q[3] = {p.x, p.y, p.z};
                // The start values alone already meet exact data; no iteration has run at this
                // point.
                EXPECT_NEAR(fit.GetDistance(q, nullptr), 0.0f, 2e-6f);
                EXPECT_NEAR(p.z, 0.0f, 2e-6f);
            }
            float pos[3] = {0, 0, 0}, second[3] = {0, 0, 0}, d1[3] = {1, 0, 0}, d2[3] = {0, 0, 1};
            float radius = 0, angle = 0, length = 0;
            fit.ReportResult(*f, type, pos, second, d1, d2, radius, angle, length);
            EXPECT_NEAR(length, std::hypot(c.points.back().x - 1, c.points.back().y - 2), 2e-5);
            // Comes after ReportResult, so the objects are built from values that have been
            // carried back to world coordinates.
            fit.CreateResultObjects(*cloud, type);
            // The cloud counts too: a tangential fit adds two lines to it, a Chebyshev fit one.
            ASSERT_EQ(doc.GetObjects().GetCount(), type == 3 ? 3 : 2);
            std::vector<std::vector<float>> ends;
            for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
                if (auto* line = dynamic_cast<CObjLine*>(o)) {
                    float a[3], b[3];
                    line->GetStartPoint(a[0], a[1], a[2]);
                    line->GetEndPoint(b[0], b[1], b[2]);
                    ends.push_back({a[0], a[1], a[2], b[0], b[1], b[2]});
                    // ends has already grown by the current line, so size 1 means the first of the
                    // two.
                    EXPECT_EQ(line->GetStatus(), type == 0          ? std::string("Chebyshev line")
                                                 : ends.size() == 1 ? std::string("Tangential line 1")
                                                                    : std::string("Tangential line 2"));
                }
            // The segment runs over the points from one end to the other.
            const double lo[3] = {1, 2, 3}, hi[3] = {c.points.back().x, c.points.back().y, c.points.back().z};
            for (const auto& e : ends) {
                // The line may run in either direction, so the start point decides which end of
                // the data each end is compared with.
                const bool forward = std::fabs(e[0] - lo[0]) < 1e-4;
                for (int k = 0; k < 3; ++k) {
                    EXPECT_NEAR(e[k], forward ? lo[k] : hi[k], 2e-5);
                    EXPECT_NEAR(e[3 + k], forward ? hi[k] : lo[k], 2e-5);
                }
            }
            if (type == 3) {
                // Exact data leave no gap between the two tangential lines, so they must agree in
                // their ends and in their direction.
                for (int k = 0; k < 6; ++k)
                    EXPECT_NEAR(ends[0][static_cast<size_t>(k)], ends[1][static_cast<size_t>(k)], 1e-5);
            }
        }
    }
}

TEST(CCalcMinMaxLine, DistanceRowAndProbe)
{
    CCalcMinMaxLine fit;
    // The line y = 2 (normal +y): beta = pi / 2, p = 2.
    fit.params = {M_PI / 2, 2.0};
    const float q[3] = {3.0f, 5.0f, 0.25f};
    float dev[3];
    EXPECT_NEAR(fit.GetDistance(q, dev), 3.0f, 1e-6f);
    EXPECT_NEAR(dev[0], 0.0f, 1e-6f);
    EXPECT_NEAR(dev[1], 3.0f, 1e-6f);
    // The height above the plane is kept in the deviation, though the distance ignores it.
    EXPECT_NEAR(dev[2], 0.25f, 1e-6f);
    std::vector<float> row(2);
    ASSERT_EQ(fit.GetConstraintRow(q, row), 0);
    EXPECT_NEAR(row[0], -3.0f, 1e-6f);   // y cos(beta) - x sin(beta)
    // The derivative of the distance by p is -1 for any point, so this comparison can be exact.
    EXPECT_EQ(row[1], -1.0f);
    CObjPtCloud cloud, out;
    FillCloud(cloud, {{3, 5, 0}});
    // The probe moves the point along the line's normal, so -0.5 takes y from 5 to 4.5 and leaves
    // x as it is.
    fit.probeRadii = {-0.5f};
    fit.ApplyProbeRadius(cloud, out);
    EXPECT_NEAR(out.m_vPoints[0].y, 4.5f, 1e-6f);
    EXPECT_NEAR(out.m_vPoints[0].x, 3.0f, 1e-6f);
}

TEST(CCalcMinMaxLine, GivenDirectionSetsTheAngle)
{
    CObjPtCloud cloud, work;
    // The points spread mainly along x, so a line along y can come only from the given direction
    // and not from the data.
    FillCloud(cloud, {{0, 0, 0}, {1, 0.1, 0}, {2, -0.1, 0}, {3, 0, 0}, {1.5, 1, 0}});
    CCalcMinMaxLine fit;
    const int kinds[5] = {2, 1, 2, 0, 0};
    // The direction has length 2, so the angle must not depend on its length.
    const float dir[3] = {0, 2, 0}, b[3] = {0, 1, 0};
    ASSERT_EQ(fit.SetConstraints(b, dir, kUp, 0, 0, kinds, 0), 0);
    ASSERT_NE(fit.TransformToLocalFrame(cloud, work), nullptr);
    ASSERT_EQ(fit.ComputeInitialValues(work), 0);
    // The fixed position marks p with 2, while the direction, given as a start value, leaves beta
    // at 0.
    EXPECT_EQ(fit.paramKinds, (std::vector<int32_t>{0, 2}));
    // Direction +y: normal (-1, 0), beta = pi; the line through B (x = 0).
    EXPECT_NEAR(std::cos(fit.params[0]), -1.0, 1e-6);
    // The frame moves the cloud's centre to the origin; B maps on the line.
    float q[3];
    for (int k = 0; k < 3; ++k)
        q[k] = fit.m_fPlaneR[3 * k] * b[0] + fit.m_fPlaneR[3 * k + 1] * b[1] + fit.m_fPlaneR[3 * k + 2] * b[2] +
               fit.m_fPlaneT[k];
    EXPECT_NEAR(fit.GetDistance(q, nullptr), 0.0f, 1e-6f);
    const float zero[3] = {0, 0, 0};
    const int kindsZero[5] = {0, 1, 2, 0, 0};
    CCalcMinMaxLine none;
    // Unlike the circle, the line accepts a direction of no length among its constraints and
    // reports it later, when the start angle is computed.
    ASSERT_EQ(none.SetConstraints(b, zero, kUp, 0, 0, kindsZero, 0), 0);
    ASSERT_NE(none.TransformToLocalFrame(cloud, work), nullptr);
    EXPECT_EQ(none.ComputeInitialValues(work), evWrongParameters);
}

}   // namespace
