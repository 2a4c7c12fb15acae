// The Velkor cylinder fit on scans of cylinders (a patch of the mantle as the
// scanner sees it): axes in several directions, fixed and fitted radius, noise,
// the orientation rule and the log lines, the failures, the axis parameters,
// and command 33081 through the dispatcher with the scripted radius dialog.

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "../ScannerCommandTest.h"
#include "core/CMathFloatMatrix.h"
#include "core/CMathFloatVector.h"
#include "core/CORVAApp.h"
#include "fitting/CFitCylinderDlg.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "platform/DialogModel.h"
#include "pointcloud/CORVARandom.h"
#include "scanners/velkor/CRivIROFitCylinder.h"
#include "scanners/velkor/VelkorFitCommands.h"
#include "support/MonitorCapture.h"
#include "support/OneProcessor.h"

namespace {

using orvena::platform::DialogModel;
using orvena::platform::MsgResult;
namespace cmd = orvena::scanners::cmd;

// The helpers that take an Axis normalise their own copy of dir, so a test may write a direction
// of any non-zero length, such as (0.05, 0.1, 1.0).
struct Axis {
    double point[3];   // a point of the axis
    double dir[3];     // unit direction
};

// Scales v to length 1 in place. A zero vector would be divided by zero and turn into NaN, so
// callers must pass a direction that has a length.
void Normalize(double* v)
{
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int k = 0; k < 3; ++k)
        v[k] /= l;
}

// A mantle patch of the cylinder (axis, radius r): `arc` radians of it, from
// height 0 to `length` along the axis, on a grid of about `step` mm; each
// point moved radially by a fixed pseudo-random amount up to ±noise.
CObjPtCloud CylinderScan(Axis axis, double r, double length, double arc, double step, double noise = 0.0)
{
    // axis is passed by value, so normalising it here leaves the caller's Axis as it was. The
    // heights h below are millimetres only because d has length 1.
    Normalize(axis.dir);
    const double* d = axis.dir;
    // u, v: a frame perpendicular to the axis.
    double u[3] = {0.0, 0.0, 0.0};
    // Start from the x axis, or from the y axis when d leans strongly towards x. For d = (1, 0, 0)
    // the x axis would be parallel to d; removing the part along d would leave a zero vector, and
    // Normalize would divide by zero.
    u[std::fabs(d[0]) < 0.6 ? 0 : 1] = 1.0;
    const double dot = u[0] * d[0] + u[1] * d[1] + u[2] * d[2];
    for (int k = 0; k < 3; ++k)
        u[k] -= dot * d[k];
    Normalize(u);
    // v = d × u. As d and u are perpendicular unit vectors, v already has length 1 and needs no
    // Normalize.
    const double v[3] = {d[1] * u[2] - d[2] * u[1], d[2] * u[0] - d[0] * u[2], d[0] * u[1] - d[1] * u[0]};
    // The grid includes both ends, hence the + 1. For arc 2.5, r 5.333 and step 0.1 this gives
    // int(133.3) + 1 = 134 points around. Both counts must be at least 2, because the loops divide
    // by around - 1 and along - 1.
    const int around = static_cast<int>(arc * r / step) + 1;
    const int along = static_cast<int>(length / step) + 1;
    CObjPtCloud cloud;
    // The fixed seed makes two calls with the same arguments return the same cloud, noise
    // included, so a failing case can be repeated exactly.
    unsigned state = 777u;
    for (int j = 0; j < along; ++j)
        for (int i = 0; i < around; ++i) {
            // The angles run from -arc/2 to +arc/2 with both ends hit exactly; the real spacing is
            // therefore a little wider than step when arc * r is no multiple of it.
            const double t = -0.5 * arc + arc * i / (around - 1);
            // The last ring lies at exactly h = length, which the tests rely on when they compare
            // the fitted length with 10.
            const double h = length * j / (along - 1);
            state = state * 1103515245u + 12345u;
            // Bits 8 to 23 of the state give 0 to 65535, which maps to -1 to +1: 0 becomes -1 and
            // 65535 becomes 65535 / 32767.5 - 1 = +1. With noise 0 the radius is exactly r.
            const double rr = r + noise * (static_cast<double>((state >> 8) & 0xFFFF) / 32767.5 - 1.0);
            float p[3];
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<float>(axis.point[k] + h * d[k] + rr * (std::cos(t) * u[k] + std::sin(t) * v[k]));
            cloud.AddPoint(CORVAPt::At(p));
        }
    cloud.ComputeBoundingBox();
    return cloud;
}

// Pythagoras: the squared distance is the squared length of w less the square of its part along
// the axis. The axis is treated as an infinite line, so the position of p along it does not
// matter.
double DistanceToAxis(const float* p, const Axis& axis)
{
    double d[3] = {axis.dir[0], axis.dir[1], axis.dir[2]};
    Normalize(d);
    const double w[3] = {p[0] - axis.point[0], p[1] - axis.point[1], p[2] - axis.point[2]};
    const double t = w[0] * d[0] + w[1] * d[1] + w[2] * d[2];
    // For a point on the axis, rounding can make the difference slightly negative; without the max
    // the square root would be NaN and the comparisons in the tests would fail.
    return std::sqrt(std::max(0.0, w[0] * w[0] + w[1] * w[1] + w[2] * w[2] - t * t));
}

// Restores the "CylRad" setting a test changes.
class CylRadSetting {
public:
    // Create it before the CRivIROFitCylinder it is meant for: the tolerance checked right after
    // the fit's construction depends on this setting. The initialiser saves the old value before
    // the body overwrites it.
    explicit CylRadSetting(float value) : m_saved(Settings().m_fCylRad) { Settings().m_fCylRad = value; }
    // Runs on an early return from a failed ASSERT too, so the changed setting does not leak into
    // the next test.
    ~CylRadSetting() { Settings().m_fCylRad = m_saved; }
    CylRadSetting(const CylRadSetting&) = delete;
    CylRadSetting& operator=(const CylRadSetting&) = delete;

private:
    static CORVASettings::RivIROSettings& Settings() { return CORVAApp::GetCurrent()->m_Settings.m_RivIRO; }
    float m_saved;
};

// One row of the parameter table. The table fills the fields by position, so a new field or a
// change of order means editing the rows as well.
struct ScanCase {
    const char* name;
    Axis axis;
    float cylRad;     // the setting while the fit is made
    float radiusIn;   // < 0: fitted
    double noise;
    double arc;
    double axisTolerance;    // mm, at both ends of the fitted axis
    double angleTolerance;   // 1 - |cos| of the direction
    // Used when the radius is fitted; a fixed radius is compared exactly, so its row carries 0.
    float radiusTolerance;
    // Given apart from axis.dir because the fit chooses the orientation itself: a scan made along
    // (0, 0, -1) is expected to come back as (0, 0, 1).
    float expectDir[3];   // the fitted cylinder's direction, base to top (any length)
};

class CylinderScanFit : public ::testing::TestWithParam<ScanCase> {
protected:
    orvena::test::MonitorCapture log;
};

// Builds a scan whose axis and radius are known, fits it, and compares the cylinder and the log
// with the row. The scan has radius 5.333 and length 10 in all rows; axis, arc, noise and fixed or
// fitted radius vary.
TEST_P(CylinderScanFit, FindsAxisRadiusAndExtent)
{
    const ScanCase& c = GetParam();
    CylRadSetting setting(c.cylRad);
    CObjPtCloud cloud = CylinderScan(c.axis, 5.333, 10.0, c.arc, 0.1, c.noise);
    cloud.SetName("Scan");
    CRivIROFitCylinder fit;
    // The tolerance is a millionth of the set radius, so 5.333 gives 5.333e-6. A setting of 0 must
    // fall back to 5.333, otherwise the tolerance would be 0.
    EXPECT_FLOAT_EQ(fit.tolerance, (c.cylRad > 0.0f ? c.cylRad : 5.333f) * 1e-6f);
    CObjCylinder cylinder(0);
    ASSERT_EQ(fit.FitCylinderToCloud(cloud, c.radiusIn, cylinder), 0) << log.Text();

    float base[3], top[3], dir[3];
    cylinder.GetBaseCenter(base[0], base[1], base[2]);
    cylinder.GetTopCenter(top[0], top[1], top[2]);
    cylinder.GetUnitDirection(dir[0], dir[1], dir[2]);
    // Checking both end points tests position and tilt together: an axis through the right base
    // but tilted drifts away at the top, 10 mm further on.
    EXPECT_LT(DistanceToAxis(base, c.axis), c.axisTolerance);
    EXPECT_LT(DistanceToAxis(top, c.axis), c.axisTolerance);
    double expected[3] = {c.expectDir[0], c.expectDir[1], c.expectDir[2]};
    Normalize(expected);
    // The cosine keeps its sign, so an axis found backwards gives about -1 and fails. For small
    // angles 1 - cos is about angle² / 2, so a tolerance of 1e-6 allows about 0.0014 rad.
    const double cosine = dir[0] * expected[0] + dir[1] * expected[1] + dir[2] * expected[2];
    EXPECT_GT(cosine, 1.0 - c.angleTolerance) << dir[0] << " " << dir[1] << " " << dir[2];
    // The extent: from the lowest to the highest projection of the points.
    EXPECT_NEAR(cylinder.GetLength(), 10.0f, 0.05f);
    if (c.radiusIn >= 0.0f) {
        // Exact comparison: a radius the caller fixes must come back unchanged, not refined by the
        // iteration.
        EXPECT_EQ(cylinder.GetRadius(), c.radiusIn);
    } else {
        EXPECT_NEAR(cylinder.GetRadius(), 5.333f, c.radiusTolerance);
    }

    EXPECT_TRUE(log.Contains("Fitting Cloud Scan\n")) << log.Text();
    EXPECT_TRUE(log.Contains("**Start fitting cylinder**\n")) << log.Text();
    EXPECT_TRUE(log.Contains(" 0: Mittlerer Fehler: ")) << log.Text();
    EXPECT_TRUE(log.Contains("**End fitting cylinder**\n")) << log.Text();
    EXPECT_TRUE(log.Contains("Base Center: ")) << log.Text();
    EXPECT_TRUE(log.Contains("Direction: ")) << log.Text();
    EXPECT_TRUE(log.Contains("Radius: ")) << log.Text();
    EXPECT_TRUE(log.Contains("Fitting: ")) << log.Text();
    // An equality of two booleans, so it also fails when the line appears where it should not. Of
    // the rows below, AlongXWithoutSetting alone has an x component above 0.5; Tilted has about
    // 0.3.
    EXPECT_EQ(log.Contains("S = -8.546247  "), std::fabs(dir[0]) > 0.5f) << log.Text();
    // The inner circle fits write nothing.
    EXPECT_FALSE(log.Contains("fitting circle")) << log.Text();
}

// The lambda at the end names each run after its row, as in
// Scans/CylinderScanFit.FindsAxisRadiusAndExtent/Tilted. gtest needs these names to be unique and
// made of letters, digits and underscores. The noisy row, with 0.01 mm of noise, has wider
// tolerances than the exact ones: 2e-2 instead of 1e-3 for the axis of AlongZ.
INSTANTIATE_TEST_SUITE_P(
    Scans, CylinderScanFit,
    ::testing::Values(
        ScanCase{"AlongZ", {{1.0, 2.0, -3.0}, {0.0, 0.0, 1.0}}, 5.333f, -1.0f, 0.0, 2.5, 1e-3, 1e-6, 1e-3f, {0, 0, 1}},
        // Scanned along -z: the result points along +z, its base at the lower end.
        ScanCase{
            "AlongMinusZ", {{0.0, 0.0, 4.0}, {0.0, 0.0, -1.0}}, 5.333f, -1.0f, 0.0, 2.5, 1e-3, 1e-6, 1e-3f, {0, 0, 1}},
        ScanCase{"Tilted",
                 {{-2.0, 1.0, 0.5}, {0.3, -0.2, 0.93}},
                 5.333f,
                 -1.0f,
                 0.0,
                 2.0,
                 2e-3,
                 1e-6,
                 2e-3f,
                 {0.3f, -0.2f, 0.93f}},
        // An axis along x while "CylRad" is 0: the tolerance comes from the
        // default radius, the "S = " line is written.
        ScanCase{"AlongXWithoutSetting",
                 {{-12.0, 1.0, 2.0}, {1.0, 0.0, 0.0}},
                 0.0f,
                 -1.0f,
                 0.0,
                 2.5,
                 1e-3,
                 1e-6,
                 1e-3f,
                 {1, 0, 0}},
        ScanCase{"AlongMinusYFixedRadius",
                 {{3.0, 0.0, 1.0}, {0.0, -1.0, 0.0}},
                 5.333f,
                 5.333f,
                 0.0,
                 2.0,
                 1e-3,
                 1e-6,
                 0.0f,
                 {0, 1, 0}},
        ScanCase{"Noisy",
                 {{0.5, -0.5, 0.0}, {0.1, 0.2, 0.97}},
                 5.333f,
                 -1.0f,
                 0.01,
                 2.5,
                 2e-2,
                 1e-4,
                 1e-2f,
                 {0.1f, 0.2f, 0.97f}}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs four clouds that determine no cylinder, each with a fitted and with a fixed radius, and
// expects -1 with the output object left alone.
TEST(CylinderFitFailures, FailingCloudsLeaveTheCylinderUntouched)
{
    orvena::test::MonitorCapture log;
    CObjPtCloud five = CylinderScan({{0, 0, 0}, {0, 0, 1}}, 5.0, 1.0, 1.0, 0.9);
    // The call above yields 6 x 2 = 12 points; the first five all belong to the ring at height 0.
    // The points are cut directly in the vector, so the bounding box has to be computed again.
    five.m_vPoints.resize(5);
    five.ComputeBoundingBox();
    CObjPtCloud plane;
    for (int j = 0; j < 60; ++j)
        for (int i = 0; i < 60; ++i) {
            // A tilted plane, z = x / 2, with 3600 points: there are plenty of points, but no
            // curvature from which an axis could follow.
            const float p[3] = {0.1f * i, 0.1f * j, 0.05f * i};
            plane.AddPoint(CORVAPt::At(p));
        }
    plane.ComputeBoundingBox();
    CObjPtCloud same;
    for (int i = 0; i < 50; ++i) {
        const float p[3] = {1.0f, 2.0f, 3.0f};
        same.AddPoint(CORVAPt::At(p));
    }
    same.ComputeBoundingBox();
    CObjPtCloud withNaN = CylinderScan({{0, 0, 0}, {0, 0, 1}}, 5.333, 4.0, 2.0, 0.2);
    // Point 17 lies in the first ring. The bounding box is not computed again, so it still
    // describes the finite points and the NaN has to be noticed in the point itself.
    withNaN.m_vPoints[17].y = NAN;
    const struct {
        const char* name;
        CObjPtCloud* cloud;
    } cases[] = {{"five points", &five}, {"plane", &plane}, {"one position", &same}, {"a NaN point", &withNaN}};
    for (const auto& c : cases)
        for (const float radius : {-1.0f, 5.0f}) {
            CRivIROFitCylinder fit;
            CObjCylinder cylinder(0);
            // Marker values no fit produced. Finding 7 and 9 again after the failure shows that
            // the result is written on success alone.
            cylinder.SetBaseCenter(7.0f, 7.0f, 7.0f);
            cylinder.SetRadius(9.0f);
            EXPECT_EQ(fit.FitCylinderToCloud(*c.cloud, radius, cylinder), -1) << c.name;
            float x, y, z;
            cylinder.GetBaseCenter(x, y, z);
            EXPECT_EQ(x, 7.0f) << c.name;
            EXPECT_EQ(cylinder.GetRadius(), 9.0f) << c.name;
        }
}

// Two separate fit objects get the same noisy cloud, and the results are compared bit for bit,
// without a tolerance. A sample or start value that changed from run to run would show up here.
TEST(CylinderFit, SameCloudSameCylinder)
{
    orvena::test::MonitorCapture log;
    CObjPtCloud cloud = CylinderScan({{0.2, 0.1, 0.0}, {0.05, 0.1, 1.0}}, 5.333, 8.0, 2.0, 0.1, 0.01);
    CObjCylinder first(0), second(0);
    CRivIROFitCylinder a, b;
    ASSERT_EQ(a.FitCylinderToCloud(cloud, -1.0f, first), 0);
    ASSERT_EQ(b.FitCylinderToCloud(cloud, -1.0f, second), 0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(first.m_fBaseCenter[k], second.m_fBaseCenter[k]);
        EXPECT_EQ(first.m_fTopCenter[k], second.m_fTopCenter[k]);
    }
    EXPECT_EQ(first.GetRadius(), second.GetRadius());
}

TEST(CylinderFit, LeavesTheCallersRandomStreamAlone)
{
    orvena::test::MonitorCapture log;
    CObjPtCloud small = CylinderScan({{0, 0, 0}, {0, 0, 1}}, 5.333, 4.0, 2.0, 0.2);
    // The grid has 267 x 201 = 53667 points, the same counts as in the sampling test below, so
    // this cloud is above sampleSize and the path that draws a sample is covered too.
    CObjPtCloud large = CylinderScan({{0, 0, 0}, {0.1, 0, 1}}, 5.333, 10.0, 2.5, 0.05);
    // Record the first two numbers that follow seed 1; they are the reference for the stream in
    // the loop.
    CORVARandom::SeedGenerator(1);
    const int first = CORVARandom::NextRaw();
    const int second = CORVARandom::NextRaw();
    for (CObjPtCloud* cloud : {&small, &large}) {
        CORVARandom::SeedGenerator(1);
        EXPECT_EQ(CORVARandom::NextRaw(), first);
        CRivIROFitCylinder fit;
        CObjCylinder cylinder(0);
        ASSERT_EQ(fit.FitCylinderToCloud(*cloud, -1.0f, cylinder), 0);
        // The fit ran between the first and the second number. Had it drawn from the shared
        // generator, the stream would be further on; had it seeded it with 1, first would come
        // again.
        EXPECT_EQ(CORVARandom::NextRaw(), second);
    }
}

// Float sums depend on the order of addition, so a sum split by the number of threads could differ
// in its last digits. The exact comparisons demand a result that does not depend on that split.
TEST(CylinderFit, SameCylinderOnOneAndSixteenThreads)
{
    orvena::test::MonitorCapture log;
    const CObjPtCloud scan = CylinderScan({{0.1, 0.2, 0}, {0.05, 0.1, 1}}, 5.333, 10.0, 2.5, 0.05, 0.005);
    const int threads = omp_get_max_threads();
    CObjCylinder results[2] = {CObjCylinder(0), CObjCylinder(0)};
    for (int run = 0; run < 2; ++run) {
        // Each run fits its own copy, so whatever the first fit may do to its cloud cannot reach
        // the second.
        CObjPtCloud cloud = scan;
        // Held in an optional so that it exists in the first run alone; it is destroyed at the end
        // of that pass, before the run with 16 threads begins.
        std::optional<orvena::test::OneProcessor> one;
        if (run == 0)
            one.emplace();
        omp_set_num_threads(run == 0 ? 1 : 16);
        orvena::objects::SetMeshLoopThreadOverride(run == 0 ? 1 : 16);
        CRivIROFitCylinder fit;
        ASSERT_EQ(fit.FitCylinderToCloud(cloud, -1.0f, results[run]), 0);
    }
    // Both thread settings outlive this test, so they are put back before the comparisons.
    omp_set_num_threads(threads);
    orvena::objects::SetMeshLoopThreadOverride(0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(results[0].m_fBaseCenter[k], results[1].m_fBaseCenter[k]);
        EXPECT_EQ(results[0].m_fTopCenter[k], results[1].m_fTopCenter[k]);
    }
    EXPECT_EQ(results[0].GetRadius(), results[1].GetRadius());
}

TEST(CylinderFit, ScanAboveTheSampleSizeIsIteratedOnASample)
{
    orvena::test::MonitorCapture log;
    const Axis axis{{0.3, -0.2, 1.0}, {0.05, -0.04, 1.0}};
    CObjPtCloud cloud = CylinderScan(axis, 5.333, 10.0, 2.5, 0.05, 0.005);
    // Guards the premise: if sampleSize grew beyond the 53667 points, the test would still pass
    // but no longer cover sampling.
    ASSERT_GT(cloud.GetNumPoints(), CRivIROFitCylinder::sampleSize);
    CRivIROFitCylinder fit;
    CObjCylinder cylinder(0);
    ASSERT_EQ(fit.FitCylinderToCloud(cloud, -1.0f, cylinder), 0);
    float base[3], top[3];
    cylinder.GetBaseCenter(base[0], base[1], base[2]);
    cylinder.GetTopCenter(top[0], top[1], top[2]);
    EXPECT_LT(DistanceToAxis(base, axis), 0.01);
    EXPECT_LT(DistanceToAxis(top, axis), 0.01);
    EXPECT_NEAR(cylinder.GetRadius(), 5.333f, 0.005f);
    // The extent comes from every point, not only from the sample.
    EXPECT_NEAR(cylinder.GetLength(), 10.0f, 0.02f);
}

// Compares two columns of the Jacobian with central differences of the residuals. The sign is
// turned round: the matrix holds -de/dp, and a solver step built on it depends on that sign.
TEST(CylinderFitJacobian, ColumnsAreTheNegatedDerivativesOfTheResiduals)
{
    CRivIROFitCylinder fit;
    CRivIROFitCylinder::PointArrays model;
    // Points around the axis at several heights.
    const float points[][3] = {{5.1f, 0.2f, 0.0f},   {-3.0f, 4.2f, 2.5f}, {0.4f, -5.3f, -1.0f}, {3.9f, 3.6f, 6.0f},
                               {-4.8f, -1.9f, 3.3f}, {2.2f, -4.6f, 8.0f}, {-0.3f, 5.4f, -4.0f}, {4.4f, -2.9f, 1.7f}};
    const float params[5] = {0.3f, -0.2f, 0.05f, -0.03f, 5.0f};
    float Q1[3], Q2[3];
    // The axis that belongs to params is needed to place the ninth point exactly on it.
    fit.ParametersToAxis(params, Q1, Q2);
    for (const auto& p : points) {
        model.x.push_back(p[0]);
        model.y.push_back(p[1]);
        model.z.push_back(p[2]);
    }
    // A point of the axis itself.
    model.x.push_back(Q1[0] + 2.0f * (Q2[0] - Q1[0]));
    model.y.push_back(Q1[1] + 2.0f * (Q2[1] - Q1[1]));
    model.z.push_back(Q1[2] + 2.0f * (Q2[2] - Q1[2]));
    CMathFloatMatrix J;
    CMathFloatVector e(1);
    float error = 0.0f;
    ASSERT_EQ(fit.ComputeResidualsAndJacobian(model, params, J, e, &error), 0);
    // Nine points with three residuals each, x, y and z, give 27 rows.
    ASSERT_EQ(J.rows, 27);
    const double h = 1e-3;
    for (int column = 0; column < 2; ++column) {
        float plus[5], minus[5];
        std::copy(params, params + 5, plus);
        std::copy(params, params + 5, minus);
        // Columns 0 and 1 of J belong to params[2] and params[3], hence the offset of 2. Moving
        // one parameter at a time isolates its column.
        plus[2 + column] += static_cast<float>(h);
        minus[2 + column] -= static_cast<float>(h);
        CMathFloatMatrix unused;
        CMathFloatVector ePlus(1), eMinus(1);
        ASSERT_EQ(fit.ComputeResidualsAndJacobian(model, plus, unused, ePlus, &error), 0);
        ASSERT_EQ(fit.ComputeResidualsAndJacobian(model, minus, unused, eMinus, &error), 0);
        for (int row = 0; row < 27; ++row) {
            const double derivative = (ePlus.data[row] - eMinus.data[row]) / (2.0 * h);
            // J is stored column by column, so the second column starts at index 27. The allowance
            // grows with the value, 0.001 near 0 and 0.011 at a derivative of 10, because the
            // differences are taken between floats.
            EXPECT_NEAR(J.data[row + 27 * column], -derivative, 1e-3 * (1.0 + std::fabs(derivative)))
                << "row " << row << ", column " << column;
        }
    }
    // The point on the axis contributes nothing.
    for (int row = 24; row < 27; ++row) {
        EXPECT_EQ(e.data[row], 0.0f);
        EXPECT_EQ(J.data[row], 0.0f);
        EXPECT_EQ(J.data[row + 27], 0.0f);
    }
}

TEST(CylinderAxisParameters, AxesSurviveTheRoundTrip)
{
    CylRadSetting setting(0.0f);
    CRivIROFitCylinder fit;
    // Each row is two points of an axis, the second one starting at a + 3. Axes parallel to x, y
    // and z are included, as well as ones that point down, such as (0, 0, -1).
    const float axes[][6] = {{0, 0, 0, 0, 0, 1}, {1, 2, 3, 1, 2, -4},         {-5, 0.5f, 2, 6, 0.5f, 2},
                             {0, 3, 1, 0, 2, 1}, {2, 2, 2, 2.3f, 1.6f, 1.7f}, {1, -1, 0, 1, -1, -1}};
    for (const auto& a : axes) {
        // Filled with zeros so that the finiteness check below is meaningful for all five entries,
        // even one the conversion leaves alone.
        float params[5] = {0, 0, 0, 0, 0};
        fit.AxisToParameters(a, a + 3, params);
        for (const float p : params)
            ASSERT_TRUE(std::isfinite(p));
        float Q1[3], Q2[3];
        fit.ParametersToAxis(params, Q1, Q2);
        double d[3] = {a[3] - a[0], a[4] - a[1], a[5] - a[2]};
        Normalize(d);
        // Q2 - Q1 is the unit direction of the axis; Q1 lies on it.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(Q2[k] - Q1[k], d[k], 1e-5);
        const Axis line{{a[0], a[1], a[2]}, {d[0], d[1], d[2]}};
        // Q1 may be another point than the one passed in; it merely has to lie on the same line.
        EXPECT_LT(DistanceToAxis(Q1, line), 1e-5);
    }
}

class CylinderCommandTest : public orvena::test::ScannerCommandTest {
protected:
    CylinderCommandTest() { orvena::scanners::RegisterVelkorFitCommands(); }
    ~CylinderCommandTest() override
    {
        // The dispatcher outlives the fixture, so both commands are taken out again before another
        // test registers them.
        CORVADispatcher::Unregister(cmd::VelkorFitCircle);
        CORVADispatcher::Unregister(cmd::VelkorFitCylinder);
    }

    // Queues the reaction to the next radius dialog; it runs later, when the command opens it. The
    // lambda therefore captures by value: text must still exist after this function has returned.
    void ScriptDialog(bool fixed, const std::string& text, bool ok = true)
    {
        log.services.ui.ExpectDialog(CFitCylinderDlg::IDD, [=](DialogModel& m) {
            EXPECT_FALSE(m.GetBool(CFitCylinderDlg::IDC_FIXED));
            auto& check = m.Field(CFitCylinderDlg::IDC_FIXED);
            check.flag = true;
            // Setting the flag on the model does not itself run the dialog's reaction, so the
            // script calls onChange as a click on the box would.
            check.onChange(check);
            // Checked, the edit shows the "CylRad" setting.
            EXPECT_EQ(m.GetText(CFitCylinderDlg::IDC_VALUE), "5.40000");
            // Bring the box to the state the test wants, again with onChange, so that unchecking
            // after a check is covered as well.
            check.flag = fixed;
            check.onChange(check);
            if (fixed)
                m.SetText(CFitCylinderDlg::IDC_VALUE, text);
            return ok;
        });
    }

    // Set as a member, so it holds while the command runs and is restored when the fixture goes.
    // 5.4 differs from the scans' 5.333, which tells the setting apart from a fitted radius.
    CylRadSetting setting{5.4f};
};

TEST_F(CylinderCommandTest, FitsEveryGoodCloudAndReportsEachBadOne)
{
    // The selection mixes a good cloud, one with too few points and an object that is no cloud.
    // The good one stands between the two others in the call, so a command that stopped at its
    // first failure would add no cylinder.
    CObjPtCloud* scan = Add(CylinderScan({{0, 0, 0}, {0, 0, 1}}, 5.333, 6.0, 2.0, 0.15), "Scan");
    CObjPtCloud small = CylinderScan({{0, 0, 0}, {0, 0, 1}}, 5.0, 1.0, 1.0, 0.9);
    small.m_vPoints.resize(5);
    small.ComputeBoundingBox();
    CObjPtCloud* five = Add(std::move(small), "Five");
    CObjTriMesh* mesh = Add(CObjTriMesh(), "Mesh");
    ScriptDialog(false, "");
    // One message for Five and one for Mesh. They must be queued before Run, since the command
    // asks for them while it runs.
    log.services.ui.ExpectMessage("Fitting failed", MsgResult::Ok);
    log.services.ui.ExpectMessage("Fitting failed", MsgResult::Ok);
    Run(cmd::VelkorFitCylinder, {five, scan, mesh});
    EXPECT_TRUE(log.services.ui.Done());

    const auto fitted = WithStatus("Fitted cylinder");
    ASSERT_EQ(fitted.size(), 1u);
    auto* cylinder = dynamic_cast<CObjCylinder*>(fitted[0]);
    ASSERT_NE(cylinder, nullptr);
    EXPECT_EQ(cylinder->GetName(), "Scan");
    EXPECT_NEAR(cylinder->GetRadius(), 5.333f, 1e-3f);
    // Three objects plus one cylinder; the sources stay in the document. A single undo must take
    // the cylinder away again.
    EXPECT_EQ(Count(), 4);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Fit Cylinder");
    doc.m_Undo.Undo();
    EXPECT_EQ(Count(), 3);
}

TEST_F(CylinderCommandTest, FixedRadiusStaysAndCancelChangesNothing)
{
    CObjPtCloud* scan = Add(CylinderScan({{0, 0, 0}, {1, 0, 0}}, 5.333, 6.0, 2.0, 0.15), "Scan");
    // The script types a radius and then cancels, so the count below shows that input in a
    // cancelled dialog has no effect.
    ScriptDialog(true, "5.5", false);
    Run(cmd::VelkorFitCylinder, {scan});
    EXPECT_EQ(Count(), 1);

    ScriptDialog(true, "5.5");
    Run(cmd::VelkorFitCylinder, {scan});
    EXPECT_TRUE(log.services.ui.Done());
    const auto fitted = WithStatus("Fitted cylinder");
    ASSERT_EQ(fitted.size(), 1u);
    // 5.5 is neither the scan's 5.333 nor the setting's 5.4, so it can only come from the edit
    // field. It is exact in binary, which allows comparison without a tolerance.
    EXPECT_EQ(dynamic_cast<CObjCylinder*>(fitted[0])->GetRadius(), 5.5f);
}

}   // namespace
