/*
 * Finds a cone in two stages: a scan over many directions picks a rough start cone from a small
 * sample, then the base class's iteration refines it with the Jacobian, residuals and steps
 * supplied here. The scan works in single precision, the refinement in double. The solution is
 * split between the parameter vector and the frame in m_dFrameRotation and m_dFrameTranslation: p0
 * to p3 are back at zero after each step, so parameters mean nothing without the frame they were
 * fitted in. The result methods also read m_vPoints to cut the infinite cone to length, so frame,
 * points and parameters must still belong together when they run.
 */
#include "fitting/CCalcFitCone.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/CCalcFitLine.h"
#include "core/CORVAMonitor.h"
#include "fitting/CCalcFitCircle.h"
#include "fitting/CCalcFitCylinder.h"
#include "fitting/FitSupport.h"
#include "objects/CObjCone.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"

namespace {

// 360/π in single precision: the half angle in radians to the full opening
// angle in degrees.
constexpr double kFullAngleDegrees = 114.591552734375;
// Directions per thread from which a scan thread pays for its start.
constexpr size_t kScanGrain = 128;

// One scan direction's candidate in world coordinates. No axis vector is stored: the axis runs
// from axisPoint to apex, which is why the two must not coincide.
struct GaussianCone {
    double apex[3];
    double axisPoint[3];
    double radius;
    double halfAngle;
    // Mean over the points that were counted, not over the whole sample.
    double meanDistance;
};

// Per-thread scratch of the Gaussian cones.
struct GaussianScratch {
    // Holds x, y, z in the direction's frame, except around the line fit, when it holds (distance
    // from axis, 0, height).
    CObjPtCloud local;
    // FitCircleXY is not const, so each thread needs a circle fit of its own.
    CCalcFitCircle circleFit;
    CCalcFitLine lineFit;
};

void MoveIntoFrame(const CORVAMathCore& math, const std::vector<CORVAPt>& sample, const float* R, const float* t,
                   CObjPtCloud& local)
{
    local.m_vPoints.resize(sample.size());
    for (size_t i = 0; i < sample.size(); ++i) {
        const float p[3] = {sample[i].x, sample[i].y, sample[i].z};
        float q[3];
        math.TransformPoint(p, q, R, t);
        CORVAPt& out = local.m_vPoints[i];
        // Slots are reused from one direction to the next; starting from a fresh point keeps
        // nothing of the previous use.
        out = CORVAPt();
        out.x = q[0];
        out.y = q[1];
        out.z = q[2];
    }
    // The coordinates have changed, so a centre kept from the previous contents must not be used
    // again.
    local.m_bCenterValid = 0;
    local.ComputeBoundingBox();
}

// The Gaussian cone of the sample (single precision, centroid `centroid`) for
// the unit direction d; see CCalcFitCone::FitGaussianCone.
int GaussianConeFor(const CORVAMathCore& math, const std::vector<CORVAPt>& sample, const float* centroid,
                    const double* d, GaussianScratch& scratch, GaussianCone& out)
{
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    const float zAxis[3] = {0.0f, 0.0f, 1.0f};
    float dir[3] = {static_cast<float>(d[0]), static_cast<float>(d[1]), static_cast<float>(d[2])};
    float R[9], t[3];
    // Puts the centroid at the origin and d on +Z. Heights along d are then plain z values, and z
    // = 0 is the centroid's plane in which r0 and the axis point are taken.
    math.ComputeAlignmentTransform(centroid, zero, dir, zAxis, R, t, false);
    MoveIntoFrame(math, sample, R, t, scratch.local);
    float centre[3], circleRadius;
    if (scratch.circleFit.FitCircleXY(scratch.local, centre, &circleRadius) != 0)
        return -1;
    float cx = centre[0], cy = centre[1];
    // Distance from the axis over height: a cone's points lie on a line.
    for (CORVAPt& p : scratch.local.m_vPoints) {
        // Folds the points into one half-plane: with the centre at (cx, cy), a point at (cx + 3,
        // cy + 4, 2) becomes (5, 0, 2). The original x and y are lost, so the points have to be
        // moved into the frame again before distances are measured.
        const float dx = p.x - cx, dy = p.y - cy;
        p.x = std::sqrt(dx * dx + dy * dy);
        p.y = 0.0f;
    }
    scratch.local.m_bCenterValid = 0;
    scratch.local.ComputeBoundingBox();
    float linePoint[3], lineDir[3];
    if (scratch.lineFit.FitLine(scratch.local, linePoint, lineDir) != 0)
        return -1;
    // f is the line's part away from the axis and g its part along it. Both serve as divisors
    // below; f = 0 is a cylinder and g = 0 a flat disc, and neither has a usable apex.
    const double f = lineDir[0], g = lineDir[2];
    if (f == 0.0 || g == 0.0)
        return -1;
    // The absolute value is taken because the line fit may return either sense of the line. Only
    // the angle is clamped; apex and r0 keep the slope of the fitted line.
    const double halfAngle = std::clamp(std::atan(std::fabs(f / g)), CCalcFitCone::MinStartAngle,
                                        CCalcFitCone::MaxStartAngle);
    // Height at which the line reaches distance 0. For a line through (5, 0, 0) with direction
    // (0.6, 0, 0.8) this is 0 - 5 * 0.8 / 0.6 = -6.67, and r0, the distance at z = 0, comes out as
    // 5.
    double apexHeight = linePoint[2] - linePoint[0] * g / f;
    const double r0 = -(apexHeight / g) * f;
    // An apex in the centroid's plane leaves no axis direction.
    if (apexHeight == 0.0)
        return -1;
    if (apexHeight > 0.0) {
        // Turn the frame over so that the cone opens towards +Z with the apex
        // below the origin; the plane z = 0 and r0 stay.
        const float apexLocal[3] = {cx, cy, static_cast<float>(apexHeight)};
        float apexWorld[3];
        // The apex goes through world coordinates since the turned frame's X and Y axes need not
        // match the old ones. It has to be taken out before R and t are overwritten.
        math.InverseTransformPoint(apexLocal, apexWorld, R, t);
        for (float& v : dir)
            v = -v;
        math.ComputeAlignmentTransform(centroid, zero, dir, zAxis, R, t, false);
        float apexNew[3];
        math.TransformPoint(apexWorld, apexNew, R, t);
        cx = apexNew[0];
        cy = apexNew[1];
        apexHeight = apexNew[2];
        MoveIntoFrame(math, sample, R, t, scratch.local);
    } else {
        // The frame is unchanged, but the points still hold distances and heights from the line
        // fit and must be restored.
        MoveIntoFrame(math, sample, R, t, scratch.local);
    }
    const float apexLocal[3] = {cx, cy, static_cast<float>(apexHeight)};
    // The axis is vertical in the frame, so its foot in the centroid's plane has the same x and y
    // as the apex and z = 0.
    const float axisLocal[3] = {cx, cy, 0.0f};
    float apexWorld[3], axisWorld[3];
    math.InverseTransformPoint(apexLocal, apexWorld, R, t);
    math.InverseTransformPoint(axisLocal, axisWorld, R, t);
    const double c = std::cos(halfAngle), s = std::sin(halfAngle);
    double sum = 0.0;
    int counted = 0;
    for (const CORVAPt& p : scratch.local.m_vPoints) {
        // Points below the apex lie on the side of the mirrored half of the double cone and say
        // nothing about this one.
        if (p.z < apexHeight)
            continue;
        const double dx = p.x - cx, dy = p.y - cy;
        const double rho = std::sqrt(dx * dx + dy * dy);
        if (rho == 0.0)
            continue;
        // Orthogonal distance to the surface line, with the cone opening towards +Z. With r0 = 5,
        // c = 0.8 and s = 0.6, a point at rho = 8, z = 2 gives |3 * 0.8 - 2 * 0.6| = 1.2.
        sum += std::fabs((rho - r0) * c - p.z * s);
        ++counted;
    }
    if (counted < CCalcFitCone::MinConePoints)
        return -1;
    for (int k = 0; k < 3; ++k) {
        out.apex[k] = apexWorld[k];
        out.axisPoint[k] = axisWorld[k];
    }
    out.radius = r0;
    out.halfAngle = halfAngle;
    // The number of counted points differs between directions, so a sum would favour directions
    // that skip many points; the mean keeps them comparable.
    out.meanDistance = sum / counted;
    return 0;
}

// Narrows x, y, z triples to the float points that the scan's fits take. Values left over after
// the last full triple are ignored.
void SampleCloud(const std::vector<double>& sample, CObjPtCloud& cloud)
{
    cloud.Clear();
    for (size_t i = 0; i + 2 < sample.size(); i += 3) {
        CORVAPt p;
        p.x = static_cast<float>(sample[i]);
        p.y = static_cast<float>(sample[i + 1]);
        p.z = static_cast<float>(sample[i + 2]);
        cloud.m_vPoints.push_back(p);
    }
    cloud.m_bCenterValid = 0;
    cloud.ComputeBoundingBox();
}

}   // namespace

CCalcFitCone::CCalcFitCone() {}

CCalcFitCone::~CCalcFitCone() {}

// Makes `origin` the frame's origin and turns `direction` onto +Z. Parameters set for the previous
// frame no longer apply afterwards, so callers set p0 to p3 to zero with it.
void CCalcFitCone::SetAxisFrame(const double* origin, const double* direction)
{
    const double zero[3] = {0.0, 0.0, 0.0};
    const double zAxis[3] = {0.0, 0.0, 1.0};
    m_MathCore.ComputeAlignmentTransformDouble(origin, zero, direction, zAxis, m_dFrameRotation, m_dFrameTranslation);
}

void CCalcFitCone::Centroid(double* centroid) const { orvena::fitting::PointCentroid(m_vPoints, centroid); }

// Runs one scan step by itself on m_vSample, which ComputeStartValues fills; with an empty sample
// it fails. The outputs are written only after the cone has been found.
int CCalcFitCone::FitGaussianCone(const double* direction, double* apex, double* axisPoint, double* radius,
                                  double* halfAngle, double* meanDistance)
{
    CObjPtCloud cloud;
    SampleCloud(m_vSample, cloud);
    if (cloud.m_vPoints.empty())
        return fitFailed;
    float centroid[3];
    cloud.GetCenter(centroid);
    GaussianScratch scratch;
    GaussianCone cone;
    if (GaussianConeFor(m_MathCore, cloud.m_vPoints, centroid, direction, scratch, cone) != 0)
        return fitFailed;
    std::copy(cone.apex, cone.apex + 3, apex);
    std::copy(cone.axisPoint, cone.axisPoint + 3, axisPoint);
    *radius = cone.radius;
    *halfAngle = cone.halfAngle;
    *meanDistance = cone.meanDistance;
    return fitOk;
}

// Builds a Gaussian cone for each scan direction, keeps the best one and turns it into a frame and
// parameters. The `fixed` flags are not used: all six parameters are overwritten.
int CCalcFitCone::ComputeStartValues(std::vector<double>& params, const std::vector<bool>&)
{
    const int timer = m_pMonitor->StartTimer();
    // SubsamplePoints works on m_vPoints, so the full set is parked in m_vSample first. The swap
    // then leaves the sample in m_vSample and all points back in m_vPoints.
    m_vSample = m_vPoints;
    SubsamplePoints(CCalcFitCylinder::ScanSampleSize);
    m_vSample.swap(m_vPoints);

    CObjPtCloud cloud;
    SampleCloud(m_vSample, cloud);
    float centroid[3] = {0.0f, 0.0f, 0.0f};
    cloud.GetCenter(centroid);
    const std::vector<double>& directions = CCalcFitCylinder::ScanDirections();
    const int count = static_cast<int>(directions.size() / 3);
    std::vector<GaussianCone> cones(static_cast<size_t>(count));
    // One char per direction rather than vector<bool>, whose packed bits would make threads write
    // to the same memory.
    std::vector<char> found(static_cast<size_t>(count), 0);
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(count), kScanGrain);
    // Each direction writes only its own slot; the choice below walks them in
    // order, so the thread count does not change the result.
#pragma omp parallel num_threads(threads)
    {
        // Declared inside the parallel region, so each thread gets its own and reuses it for all
        // its directions.
        GaussianScratch scratch;
#pragma omp for schedule(static)
        for (int i = 0; i < count; ++i)
            found[static_cast<size_t>(i)] = GaussianConeFor(m_MathCore, cloud.m_vPoints, centroid,
                                                            &directions[3 * static_cast<size_t>(i)], scratch,
                                                            cones[static_cast<size_t>(i)]) == 0;
    }
    int successes = 0;
    const int best = orvena::fitting::LowestFound(
        found, [&](int i) { return cones[static_cast<size_t>(i)].meanDistance; }, successes);
    m_pMonitor->LogFormat("Ini: calculated %d/%d Gaussian cones in %.2f secs\n", successes, count,
                          m_pMonitor->GetElapsedTime(timer));
    if (best < 0)
        return fitFailed;

    const GaussianCone& cone = cones[static_cast<size_t>(best)];
    // Points from the axis point to the apex, whichever sense the scan direction had, because the
    // frame needs the apex on +Z.
    double d[3] = {cone.apex[0] - cone.axisPoint[0], cone.apex[1] - cone.axisPoint[1],
                   cone.apex[2] - cone.axisPoint[2]};
    if (m_MathCore.NormalizeDouble(d[0], d[1], d[2]) != 0)
        return fitFailed;
    double centroidAll[3], g, foot[3];
    // The centroid of all working points replaces the sample's, so the frame's origin sits at the
    // middle of the data that is fitted.
    Centroid(centroidAll);
    m_MathCore.ProjectPointOnLineDouble(centroidAll, cone.apex, d, &g, foot);
    SetAxisFrame(foot, d);
    for (size_t k = 0; k < 4; ++k)
        params[k] = 0.0;
    params[4] = cone.halfAngle;
    // g is the position of the foot measured from the apex, and its sign only tells the side. The
    // distance of a surface line from the origin is |g| * sin θ: 10 from the apex at 30 degrees
    // gives 5.
    params[5] = std::fabs(g) * std::sin(cone.halfAngle);
    return fitOk;
}

// Derivatives of the distance rho * cos θ + z * sin θ - δ. They are taken at p0 = p1 = p2 = p3 =
// 0, so they hold only because start values and ApplyStep put the axis on the frame's Z axis.
int CCalcFitCone::ComputeJacobian(const std::vector<double>& params, const std::vector<bool>& fixed)
{
    const int rows = GetPointCount();
    const int columns = CountFreeParameters(fixed);
    ClearJacobian(rows, columns);
    bool free[6];
    for (size_t k = 0; k < 6; ++k)
        free[k] = !IsFixed(fixed, k);
    const double c = std::cos(params[4]), s = std::sin(params[4]);
    const size_t stride = static_cast<size_t>(rows);
    int usable = 0;
    for (int i = 0; i < rows; ++i) {
        double p[3];
        m_MathCore.TransformPointDouble(&m_vPoints[3 * static_cast<size_t>(i)], p, m_dFrameRotation,
                                        m_dFrameTranslation);
        const double rho = std::sqrt(p[0] * p[0] + p[1] * p[1]);
        // Derivative of the distance with respect to θ. It returns in the tilt columns, since
        // tilting the axis changes both rho and z of a point.
        const double h = p[2] * c - rho * s;
        // For the point (3, 4, 2) with c = 0.8 and s = 0.6, rho is 5 and h is -1.4, so the row is
        // -0.48, -0.64, 0.84, 1.12, -1.4, -1. A point on the axis has no radial direction; its
        // first four entries stay 0.
        double entries[6] = {0.0, 0.0, 0.0, 0.0, h, -1.0};
        if (rho != 0.0) {
            ++usable;
            entries[0] = -p[0] * c / rho;
            entries[1] = -p[1] * c / rho;
            entries[2] = -p[0] * h / rho;
            entries[3] = -p[1] * h / rho;
        }
        // Columns are stored one after the other, so neighbouring entries of a row are `rows`
        // apart; fixed parameters get no column.
        orvena::fitting::PutFreeEntries(&m_vJacobian[static_cast<size_t>(i)], stride, free, entries);
    }
    // Points on the axis do not count here; with fewer others than free parameters the step would
    // not be determined.
    return usable < columns ? fitFailed : fitOk;
}

int CCalcFitCone::ComputeResiduals(const std::vector<double>& params)
{
    PrepareResiduals();
    const double c = std::cos(params[4]), s = std::sin(params[4]);
    const size_t n = static_cast<size_t>(GetPointCount());
    for (size_t i = 0; i < n; ++i) {
        double p[3];
        m_MathCore.TransformPointDouble(&m_vPoints[3 * i], p, m_dFrameRotation, m_dFrameTranslation);
        const double rho = std::sqrt(p[0] * p[0] + p[1] * p[1]);
        // The negated distance, as the right-hand side for a step that should cancel it. With cos
        // θ = 0.8, sin θ = 0.6 and δ = 4, a point at rho = 6, z = 0 is 0.8 outside and gives -0.8.
        m_vRhs[i] = -(rho * c + p[2] * s - params[5]);
    }
    return fitOk;
}

void CCalcFitCone::ApplyStep(std::vector<double>& params, const std::vector<bool>& fixed,
                             const std::vector<double>& step)
{
    // The step refers to the old frame, so it is added before the frame moves.
    CORVAFitBase::ApplyStep(params, fixed, step);
    // The point of the new axis nearest to the old origin. For p0 = 0.1, p2 = 0.2 and p1 = p3 = 0
    // it is (0.1, 0, -0.02), at right angles to (0.2, 0, 1).
    const double a[3] = {params[0], params[1], -(params[2] * params[0] + params[3] * params[1])};
    double d[3] = {params[2], params[3], 1.0};
    m_MathCore.NormalizeDouble(d[0], d[1], d[2]);
    double aw[3], dw[3];
    m_MathCore.InverseTransformPointDouble(a, aw, m_dFrameRotation, m_dFrameTranslation);
    // Directions turn back with Rᵀ alone.
    const double* R = m_dFrameRotation;
    for (int k = 0; k < 3; ++k)
        dw[k] = R[k] * d[0] + R[3 + k] * d[1] + R[6 + k] * d[2];
    // θ and δ are kept as they are: δ is measured from this same point, which now becomes the
    // origin. Zeroing p0 to p3 without moving the frame would throw the step away.
    SetAxisFrame(aw, dw);
    for (size_t k = 0; k < 4; ++k)
        params[k] = 0.0;
}

// Reads the axis from the frame alone and ignores p0 to p3, so it is valid only while these are
// zero.
void CCalcFitCone::ParametersToAxis(const std::vector<double>& params, double* point, double* direction,
                                    double* halfAngle, double* radius)
{
    const double origin[3] = {0.0, 0.0, 0.0};
    m_MathCore.InverseTransformPointDouble(origin, point, m_dFrameRotation, m_dFrameTranslation);
    // The frame's +Z in world coordinates: the third row of R.
    for (int k = 0; k < 3; ++k)
        direction[k] = m_dFrameRotation[6 + k];
    *halfAngle = params[4];
    *radius = params[5] / std::cos(params[4]);
}

// `direction` must point to the apex: t then grows as the cone narrows, which makes the lowest
// foot the base and the highest the top.
void CCalcFitCone::ClipConeToPoints(const double* point, const double* direction, double halfAngle, double radius,
                                    double* base, double* baseRadius, double* top, double* topRadius)
{
    const int n = GetPointCount();
    double tMin = std::numeric_limits<double>::infinity(), tMax = -tMin;
    double low[3] = {point[0], point[1], point[2]}, high[3] = {point[0], point[1], point[2]};
    orvena::fitting::ExtremeFeet(
        m_vPoints,
        [&](const double* p, double* t, double* foot) {
            m_MathCore.ProjectPointOnLineDouble(p, point, direction, t, foot);
        },
        tMin, tMax, low, high);
    // Without points the limits are still infinite; zero makes both ends `point` with the given
    // radius.
    if (n < 1)
        tMin = tMax = 0.0;
    const double tanTheta = std::tan(halfAngle);
    std::copy(low, low + 3, base);
    *baseRadius = radius - tanTheta * tMin;
    // The radius falls by tan θ per unit of t. With radius 5, tan θ = 0.5 and t from -4 to 12, the
    // base radius is 7 and this is -1, so the top moves back to the apex at t = 5 / 0.5 = 10.
    const double rTop = radius - tanTheta * tMax;
    if (rTop < 0.0) {
        const double toApex = radius / tanTheta;
        for (int k = 0; k < 3; ++k)
            top[k] = point[k] + toApex * direction[k];
        *topRadius = 0.0;
    } else {
        std::copy(high, high + 3, top);
        *topRadius = rTop;
    }
}

// Changes its arguments in place and expects them as ParametersToAxis delivers them. It must not
// run twice on the same values, and anything that needs radians or the direction to the apex must
// be done before.
void CCalcFitCone::DescribeAtCentroid(double* point, double* direction, double* angle, double* radius)
{
    double centroid[3], t, foot[3];
    Centroid(centroid);
    m_MathCore.ProjectPointOnLineDouble(centroid, point, direction, &t, foot);
    // The radius needs the half angle in radians, so it is worked out before *angle turns into
    // degrees; 0.5 becomes about 57.3.
    const double halfAngle = *angle;
    *radius = *radius - std::tan(halfAngle) * t;
    std::copy(foot, foot + 3, point);
    *angle = halfAngle * kFullAngleDegrees;
    for (int k = 0; k < 3; ++k)
        direction[k] = -direction[k];
}

std::unique_ptr<CORVAObject> CCalcFitCone::CreateResultObject(const std::vector<double>& params)
{
    double point[3], direction[3], halfAngle, r0;
    ParametersToAxis(params, point, direction, &halfAngle, &r0);
    double base[3], top[3], baseRadius, topRadius;
    ClipConeToPoints(point, direction, halfAngle, r0, base, &baseRadius, top, &topRadius);
    auto cone = std::make_unique<CObjCone>(0);
    cone->SetBaseCenter(static_cast<float>(base[0]), static_cast<float>(base[1]), static_cast<float>(base[2]));
    cone->SetBaseRadius(static_cast<float>(baseRadius));
    cone->SetTopCenter(static_cast<float>(top[0]), static_cast<float>(top[1]), static_cast<float>(top[2]));
    cone->SetTopRadius(static_cast<float>(topRadius));
    cone->ComputeBoundingBox();
    cone->SetStatus("Fitted cone");
    return cone;
}

// Works on copies of the axis values, so it can be called between steps without touching frame or
// parameters. The logged radius is the one at the centroid's foot, not r0 at the frame's origin.
void CCalcFitCone::PrintParameters(const char* label, const std::vector<double>& params)
{
    double point[3], direction[3], angle, radius;
    ParametersToAxis(params, point, direction, &angle, &radius);
    DescribeAtCentroid(point, direction, &angle, &radius);
    m_pMonitor->LogFormat("%s: ctr = %.5f, %.5f, %.5f, dir = %.5f, %.5f, %.5f, phi = %.5f\u00b0, rad = %.5f\n", label,
                          point[0], point[1], point[2], direction[0], direction[1], direction[2], angle, radius);
}

// `point` must lie on the axis and `radius` must be the cone's radius there, as both fix where δ
// is measured from.
double CCalcFitCone::SetStartCone(const double* point, const double* direction, double halfAngle, double radius,
                                  std::vector<double>& params)
{
    SetAxisFrame(point, direction);
    params.resize(6);
    for (size_t k = 0; k < 4; ++k)
        params[k] = 0.0;
    params[4] = halfAngle;
    params[5] = radius * std::cos(halfAngle);
    return params[5];
}

int CCalcFitCone::FitConeToCloud(const std::vector<CORVAPt>& points, int useStart, float* a, float* radiusA, float* b,
                                 float* radiusB, float* centre, float* direction, float* angle, float* radius)
{
    ResetFrame();
    if (points.size() < 6)
        return fitFailed;
    orvena::fitting::CopyPointTriples(points, m_vPoints);
    std::vector<double> params(6, 0.0);
    const std::vector<bool> fixed(6, false);
    if (useStart) {
        // The wider end starts the axis, which points to the narrower one and
        // on to the apex.
        const bool aWider = *radiusA >= *radiusB;
        const float* wide = aWider ? a : b;
        const float* narrow = aWider ? b : a;
        const double R = aWider ? *radiusA : *radiusB;
        const double r = aWider ? *radiusB : *radiusA;
        double d[3] = {narrow[0] - wide[0], narrow[1] - wide[1], narrow[2] - wide[2]};
        // Taken before NormalizeDouble replaces d by the unit vector.
        const double L = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (m_MathCore.NormalizeDouble(d[0], d[1], d[2]) != 0 || !(R > r))
            return fitFailed;
        // By similar triangles, the distance from the narrow end to the apex. R = 5, r = 2 and L =
        // 6 give 4, and tan θ = 2 / 4 equals (5 - 2) / 6. For r = 0 the narrow end is the apex and
        // r / beyond would be 0 / 0, hence the other formula.
        const double beyond = L * r / (R - r);
        const double tanTheta = r == 0.0 ? R / L : r / beyond;
        const double apex[3] = {narrow[0] + beyond * d[0], narrow[1] + beyond * d[1], narrow[2] + beyond * d[2]};
        double centroid[3], t, foot[3];
        Centroid(centroid);
        // Moves the start from the caller's end points to the centroid's foot, the same origin as
        // the scan chooses.
        m_MathCore.ProjectPointOnLineDouble(centroid, apex, d, &t, foot);
        const double theta = std::atan(tanTheta);
        // The radius at the foot: its distance from the apex times tan θ.
        SetStartCone(foot, d, theta, std::fabs(t) * tanTheta, params);
    }
    // a, b and their radii are input up to here and are overwritten only once the fit has
    // succeeded.
    if (FitPoints(params, useStart != 0, fixed) != fitOk)
        return fitFailed;
    double point[3], dir[3], halfAngle, r0;
    ParametersToAxis(params, point, dir, &halfAngle, &r0);
    double base[3], top[3], baseRadius, topRadius;
    // Cut first, describe second: DescribeAtCentroid reverses the direction and changes the
    // angle's unit, which ClipConeToPoints could not use.
    ClipConeToPoints(point, dir, halfAngle, r0, base, &baseRadius, top, &topRadius);
    double fullAngle = halfAngle, centreRadius = r0;
    DescribeAtCentroid(point, dir, &fullAngle, &centreRadius);
    for (int k = 0; k < 3; ++k) {
        // a receives the base and b the top, so the ends may come back swapped if b was the wider
        // one on input.
        a[k] = static_cast<float>(base[k]);
        b[k] = static_cast<float>(top[k]);
        centre[k] = static_cast<float>(point[k]);
        direction[k] = static_cast<float>(dir[k]);
    }
    *radiusA = static_cast<float>(baseRadius);
    *radiusB = static_cast<float>(topRadius);
    *angle = static_cast<float>(fullAngle);
    *radius = static_cast<float>(centreRadius);
    m_pMonitor->LogFormat("ctr = %.5f, %.5f, %.5f, dir = %.5f, %.5f, %.5f, phi = %.5f\u00b0, rad = %.5f\n", point[0],
                          point[1], point[2], dir[0], dir[1], dir[2], fullAngle, centreRadius);
    return fitOk;
}

std::unique_ptr<CORVAObject> CCalcFitCone::FitConeToPoints(const std::vector<double>& points, double* centre,
                                                           double* direction, double* angle, double* radius)
{
    ResetFrame();
    const size_t n = points.size() / 3;
    // Only whole triples are taken: 8 values give n = 2 and 6 copied numbers.
    m_vPoints.assign(points.begin(), points.begin() + static_cast<long>(3 * n));
    std::vector<double> params(6, 0.0);
    const std::vector<bool> fixed(6, false);
    if (FitPoints(params, false, fixed) != fitOk)
        return nullptr;
    double point[3], dir[3], halfAngle, r0;
    ParametersToAxis(params, point, dir, &halfAngle, &r0);
    DescribeAtCentroid(point, dir, &halfAngle, &r0);
    std::copy(point, point + 3, centre);
    std::copy(dir, dir + 3, direction);
    *angle = halfAngle;
    *radius = r0;
    // Starts again from params, since halfAngle and dir have already been converted for the
    // caller.
    return CreateResultObject(params);
}
