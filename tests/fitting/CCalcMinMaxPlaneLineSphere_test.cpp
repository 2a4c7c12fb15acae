// The min-max plane, 3-D line and sphere: the frame step, refusals, zones
// of exact and noisy samples in arbitrary poses, fixed constraints, the
// sphere's coverage test, and the plane and sphere commands through the
// scripted UI.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <omp.h>

#include "MinMaxSamples.h"
#include "core/CORVAAfxObject.h"
#include "core/CORVAQTrafo.h"
#include "fitting/CCalcMinMaxCircle.h"
#include "fitting/CCalcMinMaxLine3D.h"
#include "fitting/CCalcMinMaxPlane.h"
#include "fitting/CCalcMinMaxSphere.h"
#include "fitting/CFitObjectDlg.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjSphere.h"
#include "objects/document/CORVADoc.h"
#include "pointcloud/CORVARandom.h"
#include "support/LogCapture.h"

namespace {

namespace dlg = orvena::platform::dlg;
using orvena::test::AddPoint;
using orvena::test::FillCloud;

struct Values {
    float position[3] = {0, 0, 0};
    float second[3] = {0, 0, 0};
    float direction1[3] = {0, 0, 1};
    float direction2[3] = {1, 0, 0};
    float radius = 1.0f, angle = 0.0f, length = 0.0f;
    int kinds[5] = {0, 0, 0, 0, 0};
};

int Fit(CORVAMinMaxFitBase& fit, CObjPtCloud& cloud, Values& v, CORVAMinMaxOutput& out, int fitType)
{
    return fit.MinMaxFitCloud(cloud, v.position, v.second, v.direction1, v.direction2, v.radius, v.angle, v.length,
                              v.kinds, {}, out, fitType);
}

double Dot(const float* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A grid of n x n points over a square of half side h in the plane through
// c with unit normal nrm; heights +-amp in a checkerboard, so the thinnest
// slab has width 2 amp and is normal to nrm.
void Plate(CObjPtCloud& cloud, const double* c, const double* nrm, double h, int n, double amp)
{
    double u[3], v[3];
    orvena::test::PlaneAxes(nrm, u, v);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double a = -h + 2 * h * i / (n - 1), b = -h + 2 * h * j / (n - 1);
            const double z = (i + j) % 2 == 0 ? amp : -amp;
            AddPoint(cloud, c[0] + a * u[0] + b * v[0] + z * nrm[0], c[1] + a * u[1] + b * v[1] + z * nrm[1],
                     c[2] + a * u[2] + b * v[2] + z * nrm[2]);
        }
}

// Rings of radius r about the axis through c along unit a, at heights
// -len .. len.
void Tube(CObjPtCloud& cloud, const double* c, const double* a, double r, double len, int rings, int perRing)
{
    double u[3], v[3];
    orvena::test::PlaneAxes(a, u, v);
    for (int i = 0; i < rings; ++i) {
        const double t = -len + 2 * len * i / (rings - 1);
        for (int k = 0; k < perRing; ++k) {
            const double phi = 2 * M_PI * k / perRing + 0.37 * i;
            double p[3];
            for (int m = 0; m < 3; ++m)
                p[m] = c[m] + t * a[m] + r * (std::cos(phi) * u[m] + std::sin(phi) * v[m]);
            AddPoint(cloud, p[0], p[1], p[2]);
        }
    }
}

TEST(CORVAQTrafo, FrameStepMatchesItsFirstOrderRelations)
{
    // q -> R_S (q - c): to first order in the angles and shifts
    // x' = x - cX - b z, y' = y - cY + a z, z' = z - cZ + b x - a y.
    const double a = 1e-4, b = -2e-4, cx = 3e-4, cy = -2e-4, cz = 1e-4;
    CORVAQTrafo step;
    step.SetFromAnglesAndShift(a, b, cx, cy, cz);
    const double q[3] = {2.0, -3.0, 5.0};
    const double* R = step.m_dR;
    double out[3];
    for (int k = 0; k < 3; ++k)
        out[k] = R[k] * q[0] + R[3 + k] * q[1] + R[6 + k] * q[2] +
                 (k == 0   ? step.m_dTx
                  : k == 1 ? step.m_dTy
                           : step.m_dTz);
    EXPECT_NEAR(out[0], q[0] - cx - b * q[2], 1e-7);
    EXPECT_NEAR(out[1], q[1] - cy + a * q[2], 1e-7);
    EXPECT_NEAR(out[2], q[2] - cz + b * q[0] - a * q[1], 1e-7);
    // Exact for the angles alone: the columns as given.
    step.SetFromAnglesAndShift(0.5, 0.25, 0, 0, 0);
    const double ca = std::cos(0.5), sa = std::sin(0.5), cb = std::cos(0.25), sb = std::sin(0.25);
    const double columns[9] = {cb, sb * sa, sb * ca, 0, ca, -sa, -sb, cb * sa, cb * ca};
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(step.m_dR[k], columns[k], 1e-12) << k;
    // The inverse undoes the transform.
    CORVAQTrafo t;
    t.SetRotationAboutAxis(1, 2, 3, 0, 0.6, 0.8, 0.7);
    float x, y, z;
    const double p[3] = {4, -1, 2};
    const double* M = t.m_dR;
    const double tp[3] = {M[0] * p[0] + M[3] * p[1] + M[6] * p[2] + t.m_dTx,
                          M[1] * p[0] + M[4] * p[1] + M[7] * p[2] + t.m_dTy,
                          M[2] * p[0] + M[5] * p[1] + M[8] * p[2] + t.m_dTz};
    t.InverseTransformPoint(static_cast<float>(tp[0]), static_cast<float>(tp[1]), static_cast<float>(tp[2]), x, y, z);
    EXPECT_NEAR(x, 4.0f, 1e-5f);
    EXPECT_NEAR(y, -1.0f, 1e-5f);
    EXPECT_NEAR(z, 2.0f, 1e-5f);
}

// ---- plane -------------------------------------------------------------------------------

TEST(CCalcMinMaxPlane, Fits)
{
    orvena::test::LogCapture log;
    double n[3] = {0.3, -0.5, 0.8};
    orvena::test::Normalise(n);
    const double c[3] = {12.0, -4.0, 7.5};
    struct Case {
        const char* name;
        double amp;
        int fitType;
        int directionKind;
        double expectedZone;
    };
    const Case cases[] = {
        {"exact plane: zone 0", 0.0, 0, 0, 0.0},
        {"checkerboard plate: zone 2 amp", 0.05, 0, 0, 0.1},
        {"tangential planes of an exact plane coincide", 0.0, 3, 0, 0.0},
        {"tangential planes bound the plate", 0.05, 3, 0, 0.1},
        {"a fixed normal moves only cZ", 0.05, 0, 2, 0.1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CObjPtCloud cloud;
        Plate(cloud, c, n, 10.0, 15, k.amp);
        CCalcMinMaxPlane fit;
        fit.m_pMonitor = log.Monitor();
        Values v;
        v.kinds[CORVAMinMaxFitBase::groupDirection1] = k.directionKind;
        for (int m = 0; m < 3; ++m)
            v.direction1[m] = static_cast<float>(n[m]);
        CORVAMinMaxOutput out;
        ASSERT_EQ(Fit(fit, cloud, v, out, k.fitType), 0) << log.Text();
        EXPECT_NEAR(out.range, k.expectedZone, 1e-5);
        EXPECT_NEAR(std::fabs(Dot(v.direction1, n)), 1.0, 1e-6);
        // The result plane passes through the plate's centre.
        const float d = static_cast<float>(Dot(v.position, n) - (c[0] * n[0] + c[1] * n[1] + c[2] * n[2]));
        if (k.fitType == 3) {
            const float d2 = static_cast<float>(Dot(v.second, n) - (c[0] * n[0] + c[1] * n[1] + c[2] * n[2]));
            EXPECT_NEAR(std::fabs(d - d2), k.expectedZone, 1e-5);
            EXPECT_NEAR(d + d2, 0.0f, 1e-5f);
        } else {
            EXPECT_NEAR(d, 0.0f, 1e-5f);
        }
        if (k.directionKind == 2) {
            EXPECT_EQ(fit.paramKinds, (std::vector<int32_t>{2, 2, 0}));
            for (int m = 0; m < 3; ++m)
                EXPECT_FLOAT_EQ(v.direction1[m], static_cast<float>(n[m]));
        }
    }
}

// The passes measure a block at a time: its distances and rows are the
// point-by-point ones, bit for bit, in every frame and at every state.
TEST(CCalcMinMaxPlaneSphere, BlockMeasuresAreThePointByPointOnes)
{
    CObjPtCloud cloud;
    FillCloud(cloud, {{0, 0, 0},
                      {1e-7f, -3e-8f, 2e-9f},
                      {12.5f, -7.25f, 3.0f},
                      {-1e4f, 2e4f, -3e4f},
                      {0.1f, 0.2f, 0.3f},
                      {-2.999f, 8.001f, 1.0f},
                      {5e-3f, -40.0f, 60.0f}});
    std::mt19937 random(17);
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
    for (int i = 0; i < 200; ++i)
        AddPoint(cloud, coordinate(random), coordinate(random), coordinate(random));
    const std::vector<CORVAPt>& points = cloud.m_vPoints;
    const size_t n = points.size();
    auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };

    struct Frame {
        double axis[3], angle, shift[3];
    };
    const Frame frames[] = {
        {{0, 0, 1}, 0.0, {0, 0, 0}},
        {{0.3, -0.4, 0.87}, 0.7, {1.5, -2.25, 0.125}},
        {{1, 1, 0}, 2.9, {-1e3, 2e2, 7.0}},
        {{-0.2, 0.9, 0.1}, -1.3, {3e-5, 0.0, -4e-6}},
    };
    for (const Frame& f : frames) {
        CCalcMinMaxPlane plane;
        plane.frame.SetRotationAboutAxis(f.shift[0], f.shift[1], f.shift[2], f.axis[0], f.axis[1], f.axis[2], f.angle);
        plane.params = {0.0, 0.0, 0.0};
        std::vector<float> distances(n, -1.0f), rows(3 * n, -1.0f);
        std::vector<uint8_t> valid(n, 0);
        plane.BlockDistances(points.data(), n, distances.data());
        plane.BlockConstraintRows(points.data(), n, 3, rows.data(), valid.data());
        std::vector<float> row(3, 0.0f);
        for (size_t i = 0; i < n; ++i) {
            const float q[3] = {points[i].x, points[i].y, points[i].z};
            EXPECT_TRUE(same(distances[i], plane.GetDistance(q, nullptr)))
                << "plane frame " << f.angle << " point " << i;
            ASSERT_EQ(plane.GetConstraintRow(q, row), 0);
            EXPECT_EQ(valid[i], 1);
            for (size_t j = 0; j < 3; ++j)
                EXPECT_TRUE(same(rows[3 * i + j], row[j])) << "plane frame " << f.angle << " point " << i;
        }
    }

    const std::vector<double> states[] = {{0.0, 0.0, 0.0, 1.0},
                                          {-3.0, 8.0, 1.0, 12.05},
                                          {12.5, -7.25, 3.0, 0.5},
                                          {1e-3, 2e-3, -5e-4, 0.0}};
    for (const std::vector<double>& state : states) {
        CCalcMinMaxSphere sphere;
        sphere.params = state;
        std::vector<float> distances(n, -1.0f), withDeviations(n, -1.0f), deviations(3 * n, 0.0f);
        sphere.BlockDistances(points.data(), n, distances.data());
        sphere.BlockDeviations(points.data(), n, withDeviations.data(), deviations.data());
        // Rows come from the point-by-point base: the centre gives none.
        std::vector<float> rows(4 * n, 0.0f);
        std::vector<uint8_t> valid(n, 7);
        sphere.BlockConstraintRows(points.data(), n, 4, rows.data(), valid.data());
        std::vector<float> row(4, 0.0f);
        for (size_t i = 0; i < n; ++i) {
            const float q[3] = {points[i].x, points[i].y, points[i].z};
            EXPECT_TRUE(same(distances[i], sphere.GetDistance(q, nullptr)))
                << "sphere r " << state[3] << " point " << i;
            float deviation[3] = {0.0f, 0.0f, 0.0f};
            EXPECT_TRUE(same(withDeviations[i], sphere.GetDistance(q, deviation)));
            for (size_t k = 0; k < 3; ++k)
                EXPECT_TRUE(same(deviations[3 * i + k], deviation[k])) << "sphere r " << state[3] << " point " << i;
            const bool gives = sphere.GetConstraintRow(q, row) == 0;
            EXPECT_EQ(valid[i], gives ? 1 : 0) << "sphere r " << state[3] << " point " << i;
            if (gives) {
                for (size_t j = 0; j < 4; ++j)
                    EXPECT_TRUE(same(rows[4 * i + j], row[j]));
            }
        }
    }
}

TEST(CCalcMinMaxPlane, FixedNormalAgainstTheTiltOfThePoints)
{
    // The plate is tilted against the given normal: only cZ moves, so the
    // zone is the spread of the heights along the given normal.
    orvena::test::LogCapture log;
    const double n[3] = {0.0, 0.0, 1.0};
    double tilted[3] = {0.05, 0.0, 1.0};
    orvena::test::Normalise(tilted);
    const double c[3] = {1.0, 2.0, 3.0};
    CObjPtCloud cloud;
    Plate(cloud, c, tilted, 5.0, 11, 0.0);
    double lo = 1e30, hi = -1e30;
    for (const CORVAPt& p : cloud.m_vPoints) {
        lo = std::min(lo, static_cast<double>(p.z));
        hi = std::max(hi, static_cast<double>(p.z));
    }
    CCalcMinMaxPlane fit;
    fit.m_pMonitor = log.Monitor();
    Values v;
    v.kinds[CORVAMinMaxFitBase::groupDirection1] = 2;
    CORVAMinMaxOutput out;
    ASSERT_EQ(Fit(fit, cloud, v, out, 0), 0);
    EXPECT_NEAR(out.range, hi - lo, 2e-5);
    EXPECT_EQ(v.direction1[2], 1.0f);
    EXPECT_NEAR(v.position[2], (hi + lo) / 2, 2e-5);
    (void)n;
}

TEST(CCalcMinMaxPlane, Refusals)
{
    orvena::test::LogCapture log;
    CObjPtCloud two, line, flat;
    FillCloud(two, {{0, 0, 0}, {1, 0, 0}});
    FillCloud(line, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}});
    FillCloud(flat, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0.1}});
    struct Case {
        const char* name;
        CObjPtCloud* cloud;
        int fitType;
        int positionKind;
        float direction[3];
        int directionKind;
        int expected;
    };
    const Case cases[] = {
        {"circumscribing", &flat, 1, 0, {0, 0, 1}, 0, evWrongParameters},
        {"inscribing", &flat, 2, 0, {0, 0, 1}, 0, evWrongParameters},
        {"tangential with a fixed position", &flat, 3, 2, {0, 0, 1}, 0, evWrongParameters},
        {"a given normal of no length", &flat, 0, 0, {0, 0, 0}, 1, evWrongParameters},
        {"two points", &two, 0, 0, {0, 0, 1}, 0, evInsufficientPts},
        {"collinear points", &line, 0, 0, {0, 0, 1}, 0, evDegeneratePtPos},
        {"tangential with a start position", &flat, 3, 1, {0, 0, 1}, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        log.Clear();
        CCalcMinMaxPlane fit;
        fit.m_pMonitor = log.Monitor();
        Values v;
        v.kinds[CORVAMinMaxFitBase::groupPosition] = k.positionKind;
        v.kinds[CORVAMinMaxFitBase::groupDirection1] = k.directionKind;
        std::copy(k.direction, k.direction + 3, v.direction1);
        CORVAMinMaxOutput out;
        EXPECT_EQ(Fit(fit, *k.cloud, v, out, k.fitType), k.expected);
        EXPECT_TRUE(log.Contains("Plane parameters: phiX, phiY, cZ\n"));
    }
}

// ---- 3-D line ----------------------------------------------------------------------------

TEST(CCalcMinMaxLine3D, Fits)
{
    orvena::test::LogCapture log;
    double a[3] = {0.2, 0.7, -0.4};
    orvena::test::Normalise(a);
    const double c[3] = {3.0, -1.0, 2.0};
    struct Case {
        const char* name;
        bool pointOnAxis;
        int positionKind;
        int fitType;
        int expected;
    };
    const Case cases[] = {
        {"points on a cylinder", false, 0, 0, 0},
        {"a point on the axis gives no row", true, 0, 0, 0},
        {"a fixed position is kept", false, 2, 0, 0},
        {"circumscribing is refused", false, 0, 1, evWrongParameters},
        {"tangential is refused", false, 0, 3, evWrongParameters},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        log.Clear();
        CObjPtCloud cloud;
        Tube(cloud, c, a, 2.0, 6.0, 9, 12);
        if (k.pointOnAxis)
            AddPoint(cloud, c[0], c[1], c[2]);
        CCalcMinMaxLine3D fit;
        fit.m_pMonitor = log.Monitor();
        Values v;
        v.kinds[CORVAMinMaxFitBase::groupPosition] = k.positionKind;
        const float given[3] = {static_cast<float>(c[0] + 2 * a[0]), static_cast<float>(c[1] + 2 * a[1]),
                                static_cast<float>(c[2] + 2 * a[2])};
        std::copy(given, given + 3, v.position);
        CORVAMinMaxOutput out;
        ASSERT_EQ(Fit(fit, cloud, v, out, k.fitType), k.expected) << log.Text();
        EXPECT_TRUE(log.Contains("3D line parameters: phiX, phiY, cX, cY\n"));
        if (k.expected != 0)
            continue;
        EXPECT_NEAR(std::fabs(Dot(v.direction1, a)), 1.0, 1e-6);
        EXPECT_NEAR(Dot(v.direction2, a), 0.0, 1e-6);
        // The position lies on the axis; every point is within 2 of it.
        const double w[3] = {v.position[0] - c[0], v.position[1] - c[1], v.position[2] - c[2]};
        const double t = w[0] * a[0] + w[1] * a[1] + w[2] * a[2];
        EXPECT_NEAR(std::hypot(std::hypot(w[0] - t * a[0], w[1] - t * a[1]), w[2] - t * a[2]), 0.0, 2e-5);
        EXPECT_NEAR(out.range + 0.0, k.pointOnAxis ? 2.0 : 0.0, 2e-5);
        EXPECT_EQ(log.Contains("1 points on axis\n"), k.pointOnAxis);
        if (k.positionKind == 2) {
            EXPECT_EQ(fit.paramKinds, (std::vector<int32_t>{0, 0, 2, 2}));
            for (int m = 0; m < 3; ++m)
                EXPECT_EQ(v.position[m], given[m]);
        } else {
            // The line spans the projection: it starts at the lowest ring.
            EXPECT_NEAR(std::fabs(t), 6.0, 2e-5);
            EXPECT_NEAR(v.length, 12.0f, 2e-5f);
        }
    }
}

TEST(CCalcMinMaxLine3D, Refusals)
{
    orvena::test::LogCapture log;
    CObjPtCloud one, line, flat;
    FillCloud(one, {{1, 2, 3}});
    FillCloud(line, {{0, 0, 0}, {1, 2, 3}, {2, 4, 6}, {3, 6, 9}});
    FillCloud(flat, {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {4, 4, 0}, {2, 1, 0}});
    struct Case {
        const char* name;
        CObjPtCloud* cloud;
        int expected;
    };
    const Case cases[] = {
        {"one point", &one, evInsufficientPts},
        {"points on a line lie within a plane", &line, evDegeneratePtPos},
        {"points within a plane", &flat, evDegeneratePtPos},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CCalcMinMaxLine3D fit;
        fit.m_pMonitor = log.Monitor();
        Values v;
        CORVAMinMaxOutput out;
        EXPECT_EQ(Fit(fit, *k.cloud, v, out, 0), k.expected);
    }
}

// ---- sphere -----------------------------------------------------------------------------

TEST(CCalcMinMaxSphere, CoverageAndFits)
{
    orvena::test::LogCapture log;
    const double c[3] = {5.0, -2.0, 1.0};
    double axis[3] = {0.3, 0.4, 0.866};
    orvena::test::Normalise(axis);
    // Corners of a regular tetrahedron about c with circumradius sqrt(3) * 2.
    CObjPtCloud tetra;
    FillCloud(tetra, {{c[0] + 2, c[1] + 2, c[2] + 2},
                      {c[0] + 2, c[1] - 2, c[2] - 2},
                      {c[0] - 2, c[1] + 2, c[2] - 2},
                      {c[0] - 2, c[1] - 2, c[2] + 2}});
    CObjPtCloud hemisphere, whole;
    orvena::test::SampleSphere(hemisphere, c, 3.0, axis, 400, M_PI / 2, 0.0, 5);
    orvena::test::SampleSphere(whole, c, 3.0, axis, 600, M_PI, 0.0, 6);
    struct Case {
        const char* name;
        CObjPtCloud* cloud;
        int fitType;
        int expected;
        double radius;
        double coverageDegrees;
        double coverageTolerance;
    };
    const double tetraR = 2.0 * std::sqrt(3.0);
    const double tetraCoverage = 180.0 - std::acos(1.0 / std::sqrt(3.0)) * 180.0 / M_PI;
    const Case cases[] = {
        {"hemisphere, Chebyshev", &hemisphere, 0, 0, 3.0, 90.0, 0.5},
        {"hemisphere, circumscribing", &hemisphere, 1, evDegeneratePtPos, 0, 0, 0},
        {"hemisphere, inscribing", &hemisphere, 2, evDegeneratePtPos, 0, 0, 0},
        {"tetrahedron, Chebyshev", &tetra, 0, 0, tetraR, tetraCoverage, 0.5},
        {"tetrahedron, circumscribing", &tetra, 1, 0, tetraR, tetraCoverage, 0.5},
        {"tetrahedron, inscribing", &tetra, 2, 0, tetraR, tetraCoverage, 0.5},
        // Random points leave the thinnest slab a little off centre.
        {"whole sphere, circumscribing", &whole, 1, 0, 3.0, 180.0, 12.0},
        {"tangential is refused", &whole, 3, evWrongParameters, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        log.Clear();
        CCalcMinMaxSphere fit;
        fit.m_pMonitor = log.Monitor();
        Values v;
        CORVAMinMaxOutput out;
        ASSERT_EQ(Fit(fit, *k.cloud, v, out, k.fitType), k.expected) << log.Text();
        EXPECT_TRUE(log.Contains("Sphere parameters: cX, cY, cZ, r\n"));
        if (k.expected != 0)
            continue;
        EXPECT_NEAR(v.radius, k.radius, 2e-5);
        for (int m = 0; m < 3; ++m)
            EXPECT_NEAR(v.position[m], c[m], 2e-5);
        EXPECT_NEAR(out.range, 0.0, 1e-5);
        EXPECT_NEAR(out.sectorAngle * 180.0 / M_PI, k.coverageDegrees, k.coverageTolerance);
    }
    // The hemisphere's refusal shows the angle it measured.
    CCalcMinMaxSphere fit;
    fit.m_pMonitor = log.Monitor();
    log.Clear();
    Values v;
    CORVAMinMaxOutput out;
    EXPECT_EQ(Fit(fit, hemisphere, v, out, 1), evDegeneratePtPos);
    EXPECT_TRUE(log.Contains("sector angle = ")) << log.Text();
}

TEST(CCalcMinMaxSphere, FixedCentreLeavesOnlyTheRadius)
{
    orvena::test::LogCapture log;
    const double c[3] = {-1.0, 4.0, 2.0};
    const double axis[3] = {0.0, 0.0, 1.0};
    CObjPtCloud cloud;
    orvena::test::SampleSphere(cloud, c, 6.0, axis, 500, M_PI, 0.2, 9);
    double lo = 1e30, hi = -1e30;
    for (const CORVAPt& p : cloud.m_vPoints) {
        const double r =
            std::sqrt((p.x - c[0]) * (p.x - c[0]) + (p.y - c[1]) * (p.y - c[1]) + (p.z - c[2]) * (p.z - c[2]));
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    struct Case {
        const char* name;
        int fitType;
        double expected;
    };
    const Case cases[] = {
        {"Chebyshev: mean of the extremes", 0, (lo + hi) / 2},
        {"circumscribing: the largest distance", 1, hi},
        {"inscribing: the smallest distance", 2, lo},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CCalcMinMaxSphere fit;
        fit.m_pMonitor = log.Monitor();
        Values v;
        v.kinds[CORVAMinMaxFitBase::groupPosition] = 2;
        for (int m = 0; m < 3; ++m)
            v.position[m] = static_cast<float>(c[m]);
        CORVAMinMaxOutput out;
        ASSERT_EQ(Fit(fit, cloud, v, out, k.fitType), 0) << log.Text();
        EXPECT_NEAR(v.radius, k.expected, 2e-5);
        for (int m = 0; m < 3; ++m)
            EXPECT_EQ(v.position[m], static_cast<float>(c[m]));
    }
}

// The fit with its coverage measured one step after the other, as a
// primitive without MeasureCoverageAt runs it.
class OneAfterTheOtherSphere : public CCalcMinMaxSphere {
public:
    bool MeasuresCoverageAt() const override { return false; }
};

// The log without its timing lines, which differ from run to run.
std::string WithoutTimes(const std::string& text)
{
    std::string kept, line;
    for (char ch : text) {
        line += ch;
        if (ch != '\n')
            continue;
        if (line.find(" sec.") == std::string::npos)
            kept += line;
        line.clear();
    }
    return kept + line;
}

TEST(CCalcMinMaxSphere, CoverageBesideTheFitGivesWhatOneAfterTheOtherGives)
{
    const double c[3] = {2.0, -1.0, 3.0};
    double axis[3] = {0.2, -0.5, 0.84};
    orvena::test::Normalise(axis);
    // Enough points for the start's coverage to run on a second thread.
    CObjPtCloud whole, cap, wide;
    orvena::test::SampleSphere(whole, c, 5.0, axis, 1500, M_PI, 0.05, 31);
    orvena::test::SampleSphere(cap, c, 5.0, axis, 1500, M_PI / 2, 0.05, 32);
    orvena::test::SampleSphere(wide, c, 5.0, axis, 1500, 0.7 * M_PI, 0.02, 33);
    struct Case {
        const char* name;
        CObjPtCloud* cloud;
        int fitType;
        bool fixedCentre;
        float probe;
    };
    const Case cases[] = {
        {"whole sphere, circumscribing", &whole, 1, false, 0.0f},
        {"whole sphere, inscribing", &whole, 2, false, 0.0f},
        {"whole sphere, fixed centre", &whole, 1, true, 0.0f},
        {"whole sphere, probe radius", &whole, 1, false, 0.3f},
        {"a cap of 126 degrees, inscribing", &wide, 2, false, 0.0f},
        {"a hemisphere is refused", &cap, 1, false, 0.0f},
        {"a hemisphere is refused, inscribing", &cap, 2, false, 0.0f},
    };
    const int threads = omp_get_max_threads();
    for (int t : {1, 4}) {
        omp_set_num_threads(t);
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.name) + ", threads " + std::to_string(t));
            orvena::test::LogCapture serialLog, besideLog;
            OneAfterTheOtherSphere serial;
            CCalcMinMaxSphere beside;
            serial.m_pMonitor = serialLog.Monitor();
            beside.m_pMonitor = besideLog.Monitor();
            Values vs, vb;
            for (Values* v : {&vs, &vb})
                if (k.fixedCentre) {
                    v->kinds[CORVAMinMaxFitBase::groupPosition] = 2;
                    for (int m = 0; m < 3; ++m)
                        v->position[m] = static_cast<float>(c[m]);
                }
            const std::vector<float> probe(k.probe > 0.0f ? k.cloud->m_vPoints.size() : 0, k.probe);
            CORVAMinMaxOutput os, ob;
            // The caller's random generator ends where the steps in order leave it.
            CORVARandom::SeedGenerator(99);
            const int rs = serial.MinMaxFitCloud(*k.cloud, vs.position, vs.second, vs.direction1, vs.direction2,
                                                 vs.radius, vs.angle, vs.length, vs.kinds, probe, os, k.fitType);
            const uint64_t serialState = CORVARandom::GeneratorState();
            CORVARandom::SeedGenerator(99);
            const int rb = beside.MinMaxFitCloud(*k.cloud, vb.position, vb.second, vb.direction1, vb.direction2,
                                                 vb.radius, vb.angle, vb.length, vb.kinds, probe, ob, k.fitType);
            ASSERT_EQ(rb, rs);
            EXPECT_EQ(CORVARandom::GeneratorState(), serialState);
            EXPECT_EQ(WithoutTimes(besideLog.Text()), WithoutTimes(serialLog.Text()));
            EXPECT_TRUE(besideLog.Contains("Fitting: ")) << besideLog.Text();
            for (int m = 0; m < 3; ++m)
                EXPECT_EQ(vb.position[m], vs.position[m]);
            EXPECT_EQ(vb.radius, vs.radius);
            EXPECT_EQ(ob.sectorAngle, os.sectorAngle);
            EXPECT_EQ(ob.sectorAngle2, os.sectorAngle2);
            EXPECT_EQ(ob.range, os.range);
            EXPECT_EQ(ob.sumOfSquares, os.sumOfSquares);
            EXPECT_EQ(ob.innerIndex, os.innerIndex);
            EXPECT_EQ(ob.outerIndex, os.outerIndex);
            EXPECT_EQ(ob.distances, os.distances);
            EXPECT_EQ(ob.directions, os.directions);
            EXPECT_EQ(ob.innerDeviation, os.innerDeviation);
            EXPECT_EQ(ob.outerDeviation, os.outerDeviation);
            EXPECT_EQ(ob.stdDeviation, os.stdDeviation);
            // What the fit object holds afterwards, a refused start included.
            EXPECT_EQ(beside.params, serial.params);
            EXPECT_EQ(beside.lpCount, serial.lpCount);
            EXPECT_EQ(beside.sampleFitType, serial.sampleFitType);
            EXPECT_EQ(beside.tolerance, serial.tolerance);
            for (int m = 0; m < 9; ++m)
                EXPECT_EQ(beside.frame.m_dR[m], serial.frame.m_dR[m]);
            if (rs == 0) {
                EXPECT_GT(os.sectorAngle, 0.0);
            }
        }
    }
    omp_set_num_threads(threads);
}

// The clouds of the sphere's fits against each other below: a whole sphere
// and a hemisphere of radius r about c with axis `axis` (`count` points,
// noise 0.05, seeds `seed` and `seed` + 1), and a plate of n x n points
// about c with normal `normal`.
struct SphereFitClouds {
    SphereFitClouds(const double* c, double r, const double* axis, int count, uint32_t seed, const double* normal,
                    int n)
    {
        orvena::test::SampleSphere(whole, c, r, axis, count, M_PI, 0.05, seed);
        orvena::test::SampleSphere(cap, c, r, axis, count, M_PI / 2, 0.05, seed + 1);
        Plate(plate, c, normal, 20.0, n, 0.01);
    }
    CObjPtCloud whole, cap, plate;
};

struct SphereFitCase {
    const char* name;
    CObjPtCloud* cloud;
    bool sphere;
    int fitType;
    float probe;
};

std::vector<SphereFitCase> SphereFitCases(SphereFitClouds& clouds)
{
    return {
        {"sphere, Chebyshev", &clouds.whole, true, 0, 0.0f},
        {"sphere, circumscribing", &clouds.whole, true, 1, 0.0f},
        {"sphere, inscribing", &clouds.whole, true, 2, 0.0f},
        {"sphere, probe radius", &clouds.whole, true, 1, 0.3f},
        {"a hemisphere is refused", &clouds.cap, true, 1, 0.0f},
        {"plate, Chebyshev", &clouds.plate, false, 0, 0.0f},
    };
}

// How a fit logs: to no monitor, to one whose logging is off, to one that
// writes its lines.
enum class Logging { None, Off, On };

// What a fit gives: its code, the values written back, the report record,
// the random generator's state after it, its log (where written) and what
// the fit object holds afterwards.
struct SphereFitResult {
    int code = 0;
    Values v;
    CORVAMinMaxOutput out;
    uint64_t random = 0;
    bool logged = false;
    std::string log;
    std::vector<double> params;
    int lpCount = 0;
    double frame[9] = {};
};

// The fit of `k` on `threads` threads, the random generator seeded with 7,
// logged as `logging` says (to a monitor of its own).
SphereFitResult RunSphereFit(const SphereFitCase& k, int threads, Logging logging)
{
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    orvena::test::LogCapture log;
    log.Monitor()->m_bLogging = logging == Logging::On;
    CCalcMinMaxSphere sphere;
    CCalcMinMaxPlane plane;
    CORVAMinMaxFitBase& fit = k.sphere ? static_cast<CORVAMinMaxFitBase&>(sphere) : plane;
    fit.m_pMonitor = logging == Logging::None ? nullptr : log.Monitor();
    const std::vector<float> probe(k.probe > 0.0f ? k.cloud->m_vPoints.size() : 0, k.probe);
    SphereFitResult r;
    CORVARandom::SeedGenerator(7);
    r.code = fit.MinMaxFitCloud(*k.cloud, r.v.position, r.v.second, r.v.direction1, r.v.direction2, r.v.radius,
                                r.v.angle, r.v.length, r.v.kinds, probe, r.out, k.fitType);
    r.random = CORVARandom::GeneratorState();
    r.logged = logging == Logging::On;
    r.log = log.Text();
    r.params = fit.params;
    r.lpCount = fit.lpCount;
    for (int m = 0; m < 9; ++m)
        r.frame[m] = fit.frame.m_dR[m];
    omp_set_num_threads(before);
    return r;
}

// Every result of `actual` is the one of `expected`, the logs too where both
// were logged (their times aside).
void ExpectSameFit(const SphereFitResult& actual, const SphereFitResult& expected)
{
    ASSERT_EQ(actual.code, expected.code) << expected.log;
    EXPECT_EQ(actual.random, expected.random);
    if (actual.logged && expected.logged) {
        EXPECT_EQ(WithoutTimes(actual.log), WithoutTimes(expected.log));
    }
    for (int m = 0; m < 3; ++m) {
        EXPECT_EQ(actual.v.position[m], expected.v.position[m]);
        EXPECT_EQ(actual.v.direction1[m], expected.v.direction1[m]);
    }
    EXPECT_EQ(actual.v.radius, expected.v.radius);
    EXPECT_EQ(actual.out.sectorAngle, expected.out.sectorAngle);
    EXPECT_EQ(actual.out.sectorAngle2, expected.out.sectorAngle2);
    EXPECT_EQ(actual.out.range, expected.out.range);
    EXPECT_EQ(actual.out.sumOfSquares, expected.out.sumOfSquares);
    EXPECT_EQ(actual.out.stdDeviation, expected.out.stdDeviation);
    EXPECT_EQ(actual.out.innerIndex, expected.out.innerIndex);
    EXPECT_EQ(actual.out.outerIndex, expected.out.outerIndex);
    EXPECT_EQ(actual.out.innerDeviation, expected.out.innerDeviation);
    EXPECT_EQ(actual.out.outerDeviation, expected.out.outerDeviation);
    EXPECT_EQ(actual.out.distances, expected.out.distances);
    EXPECT_EQ(actual.out.directions, expected.out.directions);
    EXPECT_EQ(actual.params, expected.params);
    EXPECT_EQ(actual.lpCount, expected.lpCount);
    for (int m = 0; m < 9; ++m)
        EXPECT_EQ(actual.frame[m], expected.frame[m]);
}

// Without a monitor, or with its logging off, the fit leaves out what only
// its log would show (the largest distances, the start's second coverage
// angle, the sector angle's line): every result, the report record and the
// random generator's state are those of a logged fit, and nothing is logged.
TEST(CCalcMinMaxSphere, AFitWithoutAMonitorGivesTheResultsOfALoggedOne)
{
    const double c[3] = {2.0, -1.0, 3.0};
    double axis[3] = {0.2, -0.5, 0.84};
    orvena::test::Normalise(axis);
    SphereFitClouds clouds(c, 5.0, axis, 6000, 51, axis, 60);
    const int threads = omp_get_max_threads();
    for (const SphereFitCase& k : SphereFitCases(clouds)) {
        SCOPED_TRACE(k.name);
        const SphereFitResult logged = RunSphereFit(k, threads, Logging::On);
        EXPECT_NE(logged.log.find("max inner distance = "), std::string::npos) << logged.log;
        for (Logging quiet : {Logging::None, Logging::Off}) {
            SCOPED_TRACE(quiet == Logging::None ? "no monitor" : "logging off");
            const SphereFitResult r = RunSphereFit(k, threads, quiet);
            EXPECT_EQ(r.log, "");
            ExpectSameFit(r, logged);
        }
    }
}

// The report record holds the zone, the extremes and the moments whether or
// not a monitor logs them.
TEST(CCalcMinMaxPlane, AReportHoldsTheZoneTheExtremesAndTheMomentsWithOrWithoutALog)
{
    const double c[3] = {1.0, 2.0, -1.0}, normal[3] = {0.1, -0.2, 0.97};
    CObjPtCloud plate;
    Plate(plate, c, normal, 15.0, 70, 0.02);
    orvena::test::LogCapture log, off;
    off.Monitor()->m_bLogging = false;
    CCalcMinMaxPlane full;
    full.m_pMonitor = log.Monitor();
    Values vf;
    CORVAMinMaxOutput of;
    ASSERT_EQ(Fit(full, plate, vf, of, 0), 0);
    EXPECT_GT(of.sumOfSquares, 0.0);
    EXPECT_GT(of.stdDeviation, 0.0);
    EXPECT_TRUE(log.Contains("variance = ")) << log.Text();
    for (CORVAMonitor* monitor : {static_cast<CORVAMonitor*>(nullptr), off.Monitor()}) {
        SCOPED_TRACE(monitor ? "logging off" : "without a monitor");
        CCalcMinMaxPlane zone;
        zone.m_pMonitor = monitor;
        Values vz;
        CORVAMinMaxOutput oz;
        ASSERT_EQ(Fit(zone, plate, vz, oz, 0), 0);
        EXPECT_EQ(oz.range, of.range);
        EXPECT_EQ(oz.innerIndex, of.innerIndex);
        EXPECT_EQ(oz.outerIndex, of.outerIndex);
        EXPECT_EQ(oz.innerDeviation, of.innerDeviation);
        EXPECT_EQ(oz.outerDeviation, of.outerDeviation);
        EXPECT_EQ(oz.distances, of.distances);
        EXPECT_EQ(oz.sumOfSquares, of.sumOfSquares);
        EXPECT_EQ(oz.stdDeviation, of.stdDeviation);
    }
}

// Clouds of many blocks of points: the measuring passes split them over the
// threads, and every result, the log and the report record included, is the
// one of a single thread.
TEST(CCalcMinMaxSphere, ManyPointsGiveTheResultsOfOneThreadOnAnyThreadCount)
{
    const double c[3] = {-3.0, 8.0, 1.0};
    double axis[3] = {0.3, 0.1, 0.95};
    orvena::test::Normalise(axis);
    const double normal[3] = {0.1, -0.2, 0.97};
    SphereFitClouds clouds(c, 12.0, axis, 30000, 41, normal, 180);
    for (const SphereFitCase& k : SphereFitCases(clouds)) {
        SCOPED_TRACE(k.name);
        const SphereFitResult one = RunSphereFit(k, 1, Logging::On);
        for (int threads : {3, 16}) {
            SCOPED_TRACE(threads);
            ExpectSameFit(RunSphereFit(k, threads, Logging::On), one);
        }
        if (one.code == 0) {
            EXPECT_GT(one.out.distances.size(), 5 * size_t{4096});
        }
    }
}

TEST(CCalcMinMaxSphere, Refusals)
{
    orvena::test::LogCapture log;
    CObjPtCloud three, flat;
    FillCloud(three, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    FillCloud(flat, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}});
    struct Case {
        const char* name;
        CObjPtCloud* cloud;
        int fitType;
        int radiusKind;
        int expected;
    };
    const Case cases[] = {
        {"three points", &three, 0, 0, evInsufficientPts},
        {"coplanar points", &flat, 0, 0, evDegeneratePtPos},
        {"circumscribing with a fixed radius", &flat, 1, 2, evWrongParameters},
        {"inscribing with a fixed radius", &flat, 2, 2, evWrongParameters},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CCalcMinMaxSphere fit;
        fit.m_pMonitor = log.Monitor();
        Values v;
        v.kinds[CORVAMinMaxFitBase::groupRadius] = k.radiusKind;
        CORVAMinMaxOutput out;
        EXPECT_EQ(Fit(fit, *k.cloud, v, out, k.fitType), k.expected);
    }
}

// The smallest sphere through the points of `support` (2 to 4 of them) with
// all of them on it; false when they are degenerate.
bool SphereThrough(const std::vector<std::array<double, 3>>& support, std::array<double, 3>& centre, double& radius)
{
    const std::array<double, 3>& a = support[0];
    // The centre is a + sum t_k (p_k - a) in the span of the edges from a,
    // equidistant from every point: the Gram system G t = b.
    const size_t m = support.size() - 1;
    double e[3][3], g[3][3], b[3];
    for (size_t k = 0; k < m; ++k)
        for (int i = 0; i < 3; ++i)
            e[k][i] = support[k + 1][static_cast<size_t>(i)] - a[static_cast<size_t>(i)];
    for (size_t k = 0; k < m; ++k) {
        for (size_t l = 0; l < m; ++l)
            g[k][l] = e[k][0] * e[l][0] + e[k][1] * e[l][1] + e[k][2] * e[l][2];
        b[k] = 0.5 * g[k][k];
    }
    // Gaussian elimination with partial pivoting.
    double t[3] = {0, 0, 0};
    for (size_t col = 0; col < m; ++col) {
        size_t pivot = col;
        for (size_t r = col + 1; r < m; ++r)
            if (std::fabs(g[r][col]) > std::fabs(g[pivot][col]))
                pivot = r;
        if (std::fabs(g[pivot][col]) < 1e-12)
            return false;
        std::swap(g[col], g[pivot]);
        std::swap(b[col], b[pivot]);
        for (size_t r = col + 1; r < m; ++r) {
            const double f = g[r][col] / g[col][col];
            for (size_t c2 = col; c2 < m; ++c2)
                g[r][c2] -= f * g[col][c2];
            b[r] -= f * b[col];
        }
    }
    for (size_t k = m; k-- > 0;) {
        double s = b[k];
        for (size_t l = k + 1; l < m; ++l)
            s -= g[k][l] * t[l];
        t[k] = s / g[k][k];
    }
    for (int i = 0; i < 3; ++i) {
        centre[static_cast<size_t>(i)] = a[static_cast<size_t>(i)];
        for (size_t k = 0; k < m; ++k)
            centre[static_cast<size_t>(i)] += t[k] * e[k][i];
    }
    radius = std::sqrt((centre[0] - a[0]) * (centre[0] - a[0]) + (centre[1] - a[1]) * (centre[1] - a[1]) +
                       (centre[2] - a[2]) * (centre[2] - a[2]));
    return true;
}

// The smallest enclosing sphere by trying every set of 2, 3 and 4 of the
// candidate points: the smallest sphere through a set that holds every point
// of `all` (to 1e-9 mm). Candidates must include the sphere's support.
bool BruteForceEnclosing(const std::vector<std::array<double, 3>>& candidates,
                         const std::vector<std::array<double, 3>>& all, std::array<double, 3>& centre, double& radius)
{
    radius = -1.0;
    const size_t n = candidates.size();
    auto tryOne = [&](const std::vector<std::array<double, 3>>& support) {
        std::array<double, 3> c;
        double r;
        if (!SphereThrough(support, c, r) || (radius >= 0.0 && r >= radius))
            return;
        for (const auto& p : all)
            if (std::sqrt((p[0] - c[0]) * (p[0] - c[0]) + (p[1] - c[1]) * (p[1] - c[1]) +
                          (p[2] - c[2]) * (p[2] - c[2])) > r + 1e-9)
                return;
        centre = c;
        radius = r;
    };
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            tryOne({candidates[i], candidates[j]});
            for (size_t k = j + 1; k < n; ++k) {
                tryOne({candidates[i], candidates[j], candidates[k]});
                for (size_t l = k + 1; l < n; ++l)
                    tryOne({candidates[i], candidates[j], candidates[k], candidates[l]});
            }
        }
    return radius >= 0.0;
}

std::vector<std::array<double, 3>> PointsOf(const CObjPtCloud& cloud)
{
    std::vector<std::array<double, 3>> points;
    for (const CORVAPt& p : cloud.m_vPoints)
        points.push_back({p.x, p.y, p.z});
    return points;
}

// The circumscribing fit of `cloud` returns `expected`; on success its
// centre and radius are the brute-force smallest enclosing sphere's (support
// among `candidates`) to 1e-6 of the radius, and it holds every point.
void ExpectSmallestEnclosing(CORVAMinMaxFitBase& fit, const CObjPtCloud& points, const CObjPtCloud& candidates,
                             int expected)
{
    CObjPtCloud cloud = points;
    Values v;
    CORVAMinMaxOutput out;
    ASSERT_EQ(Fit(fit, cloud, v, out, 1), expected);
    if (expected != 0)
        return;
    std::array<double, 3> centre;
    double radius = 0.0;
    ASSERT_TRUE(BruteForceEnclosing(PointsOf(candidates), PointsOf(points), centre, radius));
    EXPECT_NEAR(v.radius, radius, 1e-6 * radius);
    for (size_t m = 0; m < 3; ++m)
        EXPECT_NEAR(v.position[m], centre[m], 1e-6 * radius);
    // The reported sphere holds every point (float rounding aside).
    float worst = 0.0f;
    for (const CORVAPt& p : points.m_vPoints) {
        const float d[3] = {p.x - v.position[0], p.y - v.position[1], p.z - v.position[2]};
        worst = std::max(worst, std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) - v.radius);
    }
    EXPECT_LE(worst, 1e-6f * v.radius);
}

// The circumscribing sphere against the brute-force smallest enclosing sphere
// of the same (float) points on hard sets: points all on one sphere, with
// duplicates, a co-circular support, a far outlier, a sampled cloud whose
// support hides among interior points; and the sets it refuses.
TEST(CCalcMinMaxSphere, CircumscribingMatchesBruteForce)
{
    const double c[3] = {2.0, -1.0, 3.0};
    // The 12 corners of an icosahedron of circumradius 5 about c.
    CObjPtCloud icosahedron;
    {
        const double phi = (1.0 + std::sqrt(5.0)) / 2.0, f = 5.0 / std::sqrt(1.0 + phi * phi);
        for (double s : {-1.0, 1.0})
            for (double t : {-1.0, 1.0}) {
                AddPoint(icosahedron, c[0], c[1] + s * f, c[2] + t * phi * f);
                AddPoint(icosahedron, c[0] + s * f, c[1] + t * phi * f, c[2]);
                AddPoint(icosahedron, c[0] + t * phi * f, c[1], c[2] + s * f);
            }
    }
    // The same corners moved so that the first lies at the origin.
    CObjPtCloud atOrigin;
    for (const CORVAPt& p : icosahedron.m_vPoints)
        AddPoint(atOrigin, p.x - icosahedron.m_vPoints[0].x, p.y - icosahedron.m_vPoints[0].y,
                 p.z - icosahedron.m_vPoints[0].z);
    // Every corner three times, in rounds.
    CObjPtCloud duplicates;
    for (int round = 0; round < 3; ++round)
        for (const CORVAPt& p : icosahedron.m_vPoints)
            AddPoint(duplicates, p.x, p.y, p.z);
    // Eight points of a circle of radius 4 (the support) with points inside
    // the sphere on that circle, above and below it.
    CObjPtCloud cocircular;
    for (int k = 0; k < 8; ++k)
        AddPoint(cocircular, c[0] + 4.0 * std::cos(k * M_PI / 4), c[1] + 4.0 * std::sin(k * M_PI / 4), c[2]);
    for (double z : {-3.0, -1.5, 2.0, 3.5})
        AddPoint(cocircular, c[0] + 0.3 * z, c[1] - 0.2 * z, c[2] + z);
    // A whole noisy sphere of 40 points and one outlier 9 mm beyond it.
    double axis[3] = {0.2, -0.5, 0.8};
    orvena::test::Normalise(axis);
    CObjPtCloud outlier;
    orvena::test::SampleSphere(outlier, c, 3.0, axis, 40, M_PI, 0.1, 31);
    AddPoint(outlier, c[0] + 12.0, c[1], c[2]);
    // 1,500 points strictly inside radius 4 and 30 noisy points near radius
    // 6: more points than one LP takes. The support is among the 30, so the
    // brute force runs on them and checks all.
    CObjPtCloud hidden, shell;
    orvena::test::SampleSphere(hidden, c, 2.0, axis, 1500, M_PI, 1.9, 32);
    orvena::test::SampleSphere(shell, c, 6.0, axis, 30, M_PI, 0.2, 33);
    for (const CORVAPt& p : shell.m_vPoints)
        AddPoint(hidden, p.x, p.y, p.z);
    CObjPtCloud two, three, flat;
    FillCloud(two, {{0, 0, 0}, {2, 0, 0}});
    FillCloud(three, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}});
    for (int k = 0; k < 8; ++k)
        AddPoint(flat, 4.0 * std::cos(k * M_PI / 4), 4.0 * std::sin(k * M_PI / 4), 1.0);
    AddPoint(flat, 0.5, 0.5, 1.0);
    struct Case {
        const char* name;
        const CObjPtCloud* cloud;
        const CObjPtCloud* candidates;
        int expected;
    };
    const Case cases[] = {
        {"icosahedron: all points on the sphere", &icosahedron, &icosahedron, 0},
        {"icosahedron, every point three times", &duplicates, &icosahedron, 0},
        {"icosahedron, its first corner at the origin", &atOrigin, &atOrigin, 0},
        {"co-circular support with points inside", &cocircular, &cocircular, 0},
        {"noisy sphere and one far outlier", &outlier, &outlier, 0},
        {"sampled: the support among interior points", &hidden, &shell, 0},
        {"two points", &two, &two, evInsufficientPts},
        {"three points", &three, &three, evInsufficientPts},
        {"co-planar circle and centre", &flat, &flat, evDegeneratePtPos},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CCalcMinMaxSphere fit;
        ExpectSmallestEnclosing(fit, *k.cloud, *k.candidates, k.expected);
    }
}

// The circumscribing circle against the brute-force smallest enclosing
// sphere of the same (float) points, all in one tilted plane (where the
// smallest sphere is the smallest circle): points on one circle, with
// duplicates, a two- and a three-point support among inner points, far
// outliers; and the sets it refuses.
TEST(CCalcMinMaxCircle, CircumscribingMatchesBruteForce)
{
    const double c[3] = {2.0, -1.0, 3.0};
    double n[3] = {0.3, -0.4, 0.85}, u[3], w[3];
    orvena::test::Normalise(n);
    orvena::test::PlaneAxes(n, u, w);
    // The point (a, b) of the plane through c spanned by u and w.
    auto inPlane = [&](CObjPtCloud& cloud, double a, double b) {
        AddPoint(cloud, c[0] + a * u[0] + b * w[0], c[1] + a * u[1] + b * w[1], c[2] + a * u[2] + b * w[2]);
    };
    CObjPtCloud ring;
    for (int k = 0; k < 12; ++k)
        inPlane(ring, 5.0 * std::cos(k * M_PI / 6 + 0.2), 5.0 * std::sin(k * M_PI / 6 + 0.2));
    CObjPtCloud atOrigin;
    for (const CORVAPt& p : ring.m_vPoints)
        AddPoint(atOrigin, p.x - ring.m_vPoints[0].x, p.y - ring.m_vPoints[0].y, p.z - ring.m_vPoints[0].z);
    CObjPtCloud duplicates;
    for (int round = 0; round < 3; ++round)
        for (const CORVAPt& p : ring.m_vPoints)
            AddPoint(duplicates, p.x, p.y, p.z);
    // A diameter of 10 with points well inside its circle.
    CObjPtCloud twoSupport;
    inPlane(twoSupport, -5.0, 0.0);
    for (int k = 0; k < 10; ++k)
        inPlane(twoSupport, 3.0 * std::cos(k * 0.7), 3.5 * std::sin(k * 0.7));
    inPlane(twoSupport, 5.0, 0.0);
    // An acute triangle, its corners last, with inner points.
    CObjPtCloud threeSupport;
    for (int k = 0; k < 10; ++k)
        inPlane(threeSupport, 1.5 * std::cos(k * 0.9), 1.5 * std::sin(k * 0.9));
    inPlane(threeSupport, 4.0 * std::cos(0.1), 4.0 * std::sin(0.1));
    inPlane(threeSupport, 4.0 * std::cos(2.3), 4.0 * std::sin(2.3));
    inPlane(threeSupport, 4.0 * std::cos(4.3), 4.0 * std::sin(4.3));
    // The ring and one point 9 mm beyond it.
    CObjPtCloud outlier = ring;
    inPlane(outlier, 14.0, 0.5);
    // 40 noisy ring points of radius 3 and one outlier 9 mm beyond.
    CObjPtCloud noisy, planar;
    orvena::test::RingXY(planar, 0.0, 0.0, 3.0, 40, 0.1, 2 * M_PI, 0.1, 41);
    for (const CORVAPt& p : planar.m_vPoints)
        inPlane(noisy, p.x, p.y);
    inPlane(noisy, 12.0, 0.0);
    CObjPtCloud two, collinear;
    inPlane(two, 0.0, 0.0);
    inPlane(two, 2.0, 0.0);
    for (int k = 0; k < 6; ++k)
        inPlane(collinear, k * 1.5 - 4.0, 0.0);
    struct Case {
        const char* name;
        const CObjPtCloud* cloud;
        int expected;
    };
    const Case cases[] = {
        {"all points on the circle", &ring, 0},
        {"every point three times", &duplicates, 0},
        {"the first point at the origin", &atOrigin, 0},
        {"two-point support", &twoSupport, 0},
        {"three-point support", &threeSupport, 0},
        {"one far outlier", &outlier, 0},
        {"noisy ring and one outlier", &noisy, 0},
        {"two points", &two, evInsufficientPts},
        {"collinear points", &collinear, evDegeneratePtPos},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CCalcMinMaxCircle fit;
        ExpectSmallestEnclosing(fit, *k.cloud, *k.cloud, k.expected);
    }
}

// The largest circle about a centre within `reach` of (cx, cy) with no
// point of the z = 0 cloud inside: the largest empty circumcircle of three
// points, by trying every triple.
bool BruteForceEmptyCircle(const CObjPtCloud& cloud, double cx, double cy, double reach, double* centre, double& radius)
{
    radius = -1.0;
    const std::vector<std::array<double, 3>> pts = PointsOf(cloud);
    const size_t n = pts.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            for (size_t k = j + 1; k < n; ++k) {
                const double ax = pts[j][0] - pts[i][0], ay = pts[j][1] - pts[i][1];
                const double bx = pts[k][0] - pts[i][0], by = pts[k][1] - pts[i][1];
                const double d = 2.0 * (ax * by - ay * bx);
                if (std::fabs(d) < 1e-12)
                    continue;
                const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by;
                const double ux = (by * a2 - ay * b2) / d, uy = (ax * b2 - bx * a2) / d;
                const double x = pts[i][0] + ux, y = pts[i][1] + uy, r = std::hypot(ux, uy);
                if (r <= radius || std::hypot(x - cx, y - cy) > reach)
                    continue;
                bool empty = true;
                for (const auto& p : pts)
                    empty = empty && std::hypot(p[0] - x, p[1] - y) >= r - 1e-9;
                if (empty) {
                    centre[0] = x;
                    centre[1] = y;
                    radius = r;
                }
            }
    return radius >= 0.0;
}

// The inscribing circle against the brute-force largest empty circle inside
// the ring: a noisy ring, a ring with one point reaching in, both.
TEST(CCalcMinMaxCircle, InscribingMatchesBruteForce)
{
    CObjPtCloud noisy, intruder, both;
    orvena::test::RingXY(noisy, 1.0, -2.0, 5.0, 40, 0.1, 2 * M_PI, 0.1, 43);
    orvena::test::RingXY(intruder, 1.0, -2.0, 5.0, 12, 0.2, 2 * M_PI);
    AddPoint(intruder, 1.0 + 3.0, -2.0 + 0.4, 0.0);
    both = noisy;
    AddPoint(both, 1.0 - 0.3, -2.0 + 3.2, 0.0);
    struct Case {
        const char* name;
        const CObjPtCloud* cloud;
    };
    const Case cases[] = {{"noisy ring", &noisy},
                          {"ring and one point reaching in", &intruder},
                          {"noisy ring and one point reaching in", &both}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CObjPtCloud cloud = *k.cloud;
        CCalcMinMaxCircle fit;
        Values v;
        CORVAMinMaxOutput out;
        ASSERT_EQ(Fit(fit, cloud, v, out, 2), 0);
        double centre[2], radius = 0.0;
        ASSERT_TRUE(BruteForceEmptyCircle(*k.cloud, 1.0, -2.0, 4.0, centre, radius));
        EXPECT_NEAR(v.radius, radius, 1e-6 * radius);
        EXPECT_NEAR(v.position[0], centre[0], 1e-6 * radius);
        EXPECT_NEAR(v.position[1], centre[1], 1e-6 * radius);
    }
}

// The inscribing sphere against the brute-force largest empty sphere (the
// largest empty circumsphere of four points with its centre within 0.8 r of
// the sampled centre): a noisy sphere, with one point reaching in.
TEST(CCalcMinMaxSphere, InscribingMatchesBruteForce)
{
    const double c[3] = {2.0, -1.0, 3.0};
    double axis[3] = {0.2, -0.5, 0.8};
    orvena::test::Normalise(axis);
    CObjPtCloud noisy, intruder;
    orvena::test::SampleSphere(noisy, c, 5.0, axis, 40, M_PI, 0.1, 61);
    intruder = noisy;
    AddPoint(intruder, c[0] + 1.0, c[1] + 3.0, c[2] - 0.5);
    for (const CObjPtCloud* cloudIn : {&noisy, &intruder}) {
        SCOPED_TRACE(cloudIn == &noisy ? "noisy sphere" : "one point reaching in");
        CObjPtCloud cloud = *cloudIn;
        CCalcMinMaxSphere fit;
        Values v;
        CORVAMinMaxOutput out;
        ASSERT_EQ(Fit(fit, cloud, v, out, 2), 0);
        const std::vector<std::array<double, 3>> pts = PointsOf(*cloudIn);
        const size_t n = pts.size();
        std::array<double, 3> best{};
        double bestR = -1.0;
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j)
                for (size_t k = j + 1; k < n; ++k)
                    for (size_t l = k + 1; l < n; ++l) {
                        std::array<double, 3> centre;
                        double r = 0.0;
                        if (!SphereThrough({pts[i], pts[j], pts[k], pts[l]}, centre, r) || r <= bestR ||
                            std::hypot(centre[0] - c[0], centre[1] - c[1], centre[2] - c[2]) > 4.0)
                            continue;
                        bool empty = true;
                        for (const auto& p : pts)
                            empty = empty &&
                                    std::hypot(p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]) >= r - 1e-9;
                        if (empty) {
                            best = centre;
                            bestR = r;
                        }
                    }
        ASSERT_GT(bestR, 0.0);
        EXPECT_NEAR(v.radius, bestR, 1e-6 * bestR);
        for (size_t m = 0; m < 3; ++m)
            EXPECT_NEAR(v.position[m], best[m], 1e-6 * bestR);
    }
}

// ---- the commands --------------------------------------------------------------------

class MinMaxPlaneSphereCommandTest : public ::testing::Test {
protected:
    MinMaxPlaneSphereCommandTest() : m_override(&doc, nullptr, nullptr) {}

    void ScriptDialog(const std::string& title)
    {
        log.services.ui.ExpectDialog(dlg::FitObjectTemplate, [=](orvena::platform::DialogModel& m) {
            EXPECT_EQ(m.Title(), title);
            return true;
        });
    }

    // The zone width of the last fit, from its log line.
    double LastRange() const
    {
        const std::string text = log.Text();
        const size_t at = text.rfind("range = ");
        return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + 8);
    }

    template <class T>
    std::vector<T*> Objects()
    {
        std::vector<T*> out;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            if (auto* t = dynamic_cast<T*>(o))
                out.push_back(t);
        return out;
    }

    orvena::test::LogCapture log;
    CORVADoc doc;

private:
    CORVAAfxObject::ScopedOverride m_override;
};

TEST_F(MinMaxPlaneSphereCommandTest, ExactPlaneAndSphereGiveZoneZero)
{
    double n[3] = {-0.2, 0.9, 0.35};
    orvena::test::Normalise(n);
    const double c[3] = {40.0, 10.0, -20.0};
    auto* plate = new CObjPtCloud;
    Plate(*plate, c, n, 8.0, 40, 0.0);
    plate->SetName("Plate");
    doc.AddObject(nullptr, plate, 1);
    ScriptDialog("Fit Plane");
    CCalcMinMaxPlane plane;
    plane.m_pMonitor = log.Monitor();
    plane.MinMaxFitObjects({plate});
    EXPECT_TRUE(log.services.ui.Done());
    const double planeRange = LastRange();
    EXPECT_GE(planeRange, 0.0);
    EXPECT_LT(planeRange, 1e-5);
    const auto planes = Objects<CObjPlane>();
    ASSERT_EQ(planes.size(), 1u);
    EXPECT_EQ(planes[0]->GetStatus(), "Chebyshev plane");
    float nx, ny, nz;
    planes[0]->GetNormal(nx, ny, nz);
    EXPECT_NEAR(std::fabs(nx * n[0] + ny * n[1] + nz * n[2]), 1.0, 1e-6);
    // The rectangle about the plane's own axes covers the square of side 16.
    for (float side : {planes[0]->GetDir1Length(), planes[0]->GetDir2Length()}) {
        EXPECT_GE(side, 16.0f - 1e-3f);
        EXPECT_LE(side, 16.0f * std::sqrt(2.0f) + 1e-3f);
    }

    auto* ball = new CObjPtCloud;
    const double axis[3] = {0.0, 1.0, 0.0};
    orvena::test::SampleSphere(*ball, c, 12.5, axis, 2000, M_PI, 0.0, 4);
    ball->SetName("Ball");
    doc.AddObject(nullptr, ball, 1);
    ScriptDialog("Fit Sphere");
    CCalcMinMaxSphere sphere;
    sphere.m_pMonitor = log.Monitor();
    sphere.MinMaxFitObjects({ball});
    EXPECT_TRUE(log.services.ui.Done());
    const double sphereRange = LastRange();
    EXPECT_GE(sphereRange, 0.0);
    EXPECT_LT(sphereRange, 1e-5);
    const auto spheres = Objects<CObjSphere>();
    ASSERT_EQ(spheres.size(), 1u);
    EXPECT_EQ(spheres[0]->GetStatus(), "Chebyshev sphere");
    EXPECT_NEAR(spheres[0]->GetRadius(), 12.5f, 2e-5f);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Fit Object");
}

}   // namespace
