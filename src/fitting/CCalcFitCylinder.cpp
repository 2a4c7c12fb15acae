/*
 * Fits a cylinder in two stages: a scan tries a fixed set of axis directions, each with a circle
 * across it, and the base class's iteration then refines the best one. The axis is kept as a frame
 * with the axis on Z, and each step is folded into that frame, so p0 to p3 are zero whenever
 * derivatives or residuals are computed. Only the radius in p4 keeps a value of its own. World
 * results come from AxisToWorld and are then cut to the extent of m_vPoints, so they need the
 * frame and the points of the same fit.
 */
#include "fitting/CCalcFitCylinder.h"

#include <cmath>
#include <limits>

#include "core/CORVAMonitor.h"
#include "fitting/CFitCylinderDlg.h"
#include "fitting/FitSupport.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"

namespace {

// Ring spacing of the direction scan: 1.5 degrees, as a float.
constexpr double kScanStep = 0.02617993950843811;
// Polar angles below this (90.75 degrees) are scanned: the equator ring is
// the last one.
constexpr double kScanPolarLimit = 1.5838863402605057;
// 2π as a float.
constexpr double kTwoPi = 6.2831854820251465;
// Directions per thread from which a scan thread pays for its start.
constexpr size_t kScanGrain = 256;

// Covers half a sphere with rings of nearly even spacing, from the pole down to the equator. Half
// is enough, because a direction and its opposite describe the same axis.
std::vector<double> BuildScanDirections()
{
    std::vector<double> directions;
    directions.reserve(3 * CCalcFitCylinder::ScanDirectionCount);
    // Each angle is computed from k instead of being summed up, so rounding errors do not build
    // up. The last ring is k = 60 at 90 degrees; k = 61 would be 91.5.
    for (int k = 0;; ++k) {
        const double t = k * kScanStep;
        if (!(t < kScanPolarLimit))
            break;
        // The ring's azimuth count: its circumference in steps, rounded half
        // away from zero in single precision.
        const float steps = static_cast<float>(std::sin(t) * kTwoPi / kScanStep);
        const long m = std::lround(steps);
        // At the pole the count is 0 and is raised to 1, which gives a single direction. The ring
        // at 1.5 degrees gets 6 directions and the equator 240.
        const double delta = kTwoPi / static_cast<double>(std::max(m, 1L));
        for (int j = 0;; ++j) {
            const double phi = j * delta;
            // Stopping half a step before the full turn keeps rounding from adding a last
            // direction that repeats the first.
            if (!(phi < kTwoPi - 0.5 * delta))
                break;
            directions.push_back(std::cos(phi) * std::sin(t));
            directions.push_back(std::sin(phi) * std::sin(t));
            directions.push_back(std::cos(t));
        }
    }
    return directions;
}

// One scan direction's result. The centre is a world point on the axis, and the score is
// comparable only between circles of the same number of points.
struct ScanCircle {
    double centre[3];
    double radius;
    double score;
};

// The algebraic circle of `count` points across the unit direction d, with the
// points moved into a frame (first point at the origin, d on +Z) in
// `scratch`: centre in world coordinates, radius (or `keptRadius` when
// keepRadius), and the fit's score, the sum of | distance from the axis -
// radius | over the points. -1 when the circle fails.
int CircleAcross(const CORVAMathCore& math, CCalcFitCircle& circleFit, const double* points, size_t count,
                 const double* d, bool keepRadius, double keptRadius, std::vector<double>& scratch, ScanCircle& out)
{
    if (count < 1)
        return -1;
    // The first point serves as origin, so the coordinates in the frame stay as small as the point
    // set itself, wherever it lies in the world.
    double R[9], t[3];
    const double origin[3] = {0.0, 0.0, 0.0};
    const double zAxis[3] = {0.0, 0.0, 1.0};
    math.ComputeAlignmentTransformDouble(points, origin, d, zAxis, R, t);
    scratch.resize(3 * count);
    for (size_t i = 0; i < count; ++i)
        math.TransformPointDouble(points + 3 * i, &scratch[3 * i], R, t);
    // The circle uses only x and y, the position across d. Its z is the mean height, so the centre
    // returned lies on the axis beside the points.
    double local[3], radius;
    if (circleFit.FitCircleXYToArray(scratch, local, &radius) != 0)
        return -1;
    // The centre still comes from the free circle; only the radius is replaced. The score is then
    // measured against the held radius, so the scan prefers directions that suit it.
    if (keepRadius)
        radius = keptRadius;
    // In the frame the axis is the vertical through the circle's centre.
    double score = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double dx = scratch[3 * i] - local[0];
        const double dy = scratch[3 * i + 1] - local[1];
        // A sum of absolute values, not squares, so single far points weigh less in the choice.
        // With radius 5, points at distances 5.5 and 4 add 0.5 + 1 = 1.5.
        score += std::fabs(std::sqrt(dx * dx + dy * dy) - radius);
    }
    math.InverseTransformPointDouble(local, out.centre, R, t);
    out.radius = radius;
    out.score = score;
    return 0;
}

}   // namespace

CCalcFitCylinder::CCalcFitCylinder() {}

CCalcFitCylinder::~CCalcFitCylinder() {}

// Built at the first call and shared by all fits afterwards; the language makes this first build
// happen once even with several threads. The reference stays valid until the program ends.
const std::vector<double>& CCalcFitCylinder::ScanDirections()
{
    static const std::vector<double> directions = BuildScanDirections();
    return directions;
}

void CCalcFitCylinder::SetAxisFrame(const double* origin, const double* direction)
{
    m_MathCore.ComputePlaneAlignTransformDouble(origin, direction, m_dFrameRotation, m_dFrameTranslation);
}

// Gives the axis as two world points one unit apart. Both go through the same point transform, so
// the translation drops out when callers subtract them to get the direction.
void CCalcFitCylinder::AxisToWorld(const std::vector<double>& params, double* point, double* second) const
{
    // This point is at right angles to the direction, which makes it the axis point nearest to the
    // frame's origin.
    const double a[3] = {params[0], params[1], -(params[2] * params[0] + params[3] * params[1])};
    // The third component is 1, so the length is at least 1 and the division below cannot meet
    // zero.
    double d[3] = {params[2], params[3], 1.0};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (double& v : d)
        v /= length;
    const double b[3] = {a[0] + d[0], a[1] + d[1], a[2] + d[2]};
    m_MathCore.InverseTransformPointDouble(a, point, m_dFrameRotation, m_dFrameTranslation);
    m_MathCore.InverseTransformPointDouble(b, second, m_dFrameRotation, m_dFrameTranslation);
}

// `radius` is read as well as written: with keepRadius it is the held value. The method uses the
// member m_CircleFit, so one object must not run it in two threads at once.
int CCalcFitCylinder::FitCircleAcrossDirection(const std::vector<double>& points, const double* direction,
                                               double* axisPoint, double* secondPoint, double* radius, int keepRadius)
{
    // A direction of no length (or not a number) turns no frame.
    double unit[3] = {direction[0], direction[1], direction[2]};
    // Written as a negated comparison because a comparison with a NaN is false; the negation sends
    // it to the failure branch together with zero length.
    if (!(unit[0] * unit[0] + unit[1] * unit[1] + unit[2] * unit[2] > 0.0) ||
        m_MathCore.NormalizeDouble(unit[0], unit[1], unit[2]) != 0)
        return fitFailed;
    std::vector<double> scratch;
    ScanCircle circle;
    if (CircleAcross(m_MathCore, m_CircleFit, points.data(), points.size() / 3, unit, keepRadius != 0, *radius, scratch,
                     circle) != 0)
        return fitFailed;
    for (int k = 0; k < 3; ++k) {
        axisPoint[k] = circle.centre[k];
        // Adds the caller's direction, not the unit one, so the distance between the two points is
        // the length of `direction`.
        secondPoint[k] = circle.centre[k] + direction[k];
    }
    *radius = circle.radius;
    return fitOk;
}

// Float version of FitCircleAcrossDirection for a cloud. It replaces m_vPoints by the cloud's
// points even if the circle then fails.
int CCalcFitCylinder::GetCylinderForDirection(CObjPtCloud& cloud, const float* direction, float* axisPoint,
                                              float* secondPoint, float* radius, int keepRadius)
{
    orvena::fitting::CopyPointTriples(cloud.m_vPoints, m_vPoints);
    const double d[3] = {direction[0], direction[1], direction[2]};
    double a[3], b[3], r = *radius;
    if (FitCircleAcrossDirection(m_vPoints, d, a, b, &r, keepRadius) != fitOk)
        return fitFailed;
    for (int k = 0; k < 3; ++k) {
        axisPoint[k] = static_cast<float>(a[k]);
        secondPoint[k] = static_cast<float>(b[k]);
    }
    if (!keepRadius)
        *radius = static_cast<float>(r);
    return fitOk;
}

// Puts the frame's origin at a and +Z towards b, so the start axis is simply p0 to p3 = 0. If a
// and b give no direction, it returns before frame or parameters change.
int CCalcFitCylinder::SetStartAxis(const double* a, const double* b, double radius, std::vector<double>& params)
{
    double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    if (m_MathCore.NormalizeDouble(d[0], d[1], d[2]) != 0)
        return fitFailed;
    SetAxisFrame(a, d);
    params.resize(5);
    for (int k = 0; k < 4; ++k)
        params[static_cast<size_t>(k)] = 0.0;
    params[4] = radius;
    return fitOk;
}

int CCalcFitCylinder::FitCylinderToCloud(CObjPtCloud& cloud, int useStart, float* a, float* b, float* radius,
                                         int fixRadius)
{
    ResetFrame();
    std::vector<double> params(5, 0.0);
    std::vector<bool> fixed(5, false);
    orvena::fitting::CopyPointTriples(cloud.m_vPoints, m_vPoints);
    // Only the value 1 holds the radius. It must be in params before FitPoints, because the scan
    // reads the held radius from there.
    if (fixRadius == 1) {
        fixed[4] = true;
        params[4] = *radius;
    }
    if (useStart) {
        const double da[3] = {a[0], a[1], a[2]};
        const double db[3] = {b[0], b[1], b[2]};
        if (SetStartAxis(da, db, *radius, params) != fitOk)
            return fitFailed;
    }
    // a, b and radius are input up to here; on failure they keep the caller's values.
    if (FitPoints(params, useStart != 0, fixed) != fitOk)
        return fitFailed;
    double bottom[3], top[3], r;
    ParametersToAxis(params, bottom, top, &r);
    for (int k = 0; k < 3; ++k) {
        a[k] = static_cast<float>(bottom[k]);
        b[k] = static_cast<float>(top[k]);
    }
    *radius = static_cast<float>(r);
    return fitOk;
}

std::unique_ptr<CORVAObject> CCalcFitCylinder::FitCylinderToPoints(const std::vector<double>& points, double* axisPoint,
                                                                   double* direction)
{
    ResetFrame();
    // Whole triples only: 7 values give n = 2 and the last one is dropped.
    const size_t n = points.size() / 3;
    m_vPoints.assign(points.begin(), points.begin() + static_cast<long>(3 * n));
    std::vector<double> params(5, 0.0);
    const std::vector<bool> fixed(5, false);
    if (FitPoints(params, false, fixed) != fitOk)
        return nullptr;
    double bottom[3], top[3], r;
    ParametersToAxis(params, bottom, top, &r);
    // The clipped ends are ordered along the frame's +Z, so this has the same sense as the fitted
    // axis.
    double d[3] = {top[0] - bottom[0], top[1] - bottom[1], top[2] - bottom[2]};
    if (m_MathCore.NormalizeDouble(d[0], d[1], d[2]) != 0) {
        // All points project onto one foot: the axis of the fit still holds.
        double p[3], q[3];
        AxisToWorld(params, p, q);
        for (int k = 0; k < 3; ++k)
            d[k] = q[k] - p[k];
    }
    // The fit succeeded, so there are points: the centroid of all of them,
    // not of the iteration's sample.
    double centroid[3];
    orvena::fitting::PointCentroid(points, centroid);
    double p[3], q[3], t;
    AxisToWorld(params, p, q);
    // The point reported is the centroid's foot on the axis, which does not depend on where the
    // iteration left the frame's origin.
    m_MathCore.ProjectPointOnLineThroughPointsDouble(centroid, p, q, &t, axisPoint);
    for (int k = 0; k < 3; ++k)
        direction[k] = d[k];
    return CreateResultObject(params);
}

// On entry a and b are any two different points of the axis; on return they are the outermost feet
// of the points, ordered along a to b. Without points they stay as they are.
void CCalcFitCylinder::ClipAxisToPoints(double* a, double* b)
{
    if (GetPointCount() < 1)
        return;
    // The limits start reversed, at plus and minus infinity, so the first point sets both of them.
    double tMin = std::numeric_limits<double>::infinity(), tMax = -tMin;
    double low[3] = {a[0], a[1], a[2]}, high[3] = {b[0], b[1], b[2]};
    const double A[3] = {a[0], a[1], a[2]}, B[3] = {b[0], b[1], b[2]};
    orvena::fitting::ExtremeFeet(
        m_vPoints,
        [&](const double* p, double* t, double* foot) {
            m_MathCore.ProjectPointOnLineThroughPointsDouble(p, A, B, t, foot);
        },
        tMin, tMax, low, high);
    std::copy(low, low + 3, a);
    std::copy(high, high + 3, b);
}

// Turns parameters into a finite axis. The radius is valid even without points, but both ends are
// then the world origin, as there is no extent to cut to.
void CCalcFitCylinder::ParametersToAxis(const std::vector<double>& params, double* bottom, double* top, double* radius)
{
    *radius = params[4];
    if (GetPointCount() < 1) {
        for (int k = 0; k < 3; ++k)
            bottom[k] = top[k] = 0.0;
        return;
    }
    AxisToWorld(params, bottom, top);
    ClipAxisToPoints(bottom, top);
}

int CCalcFitCylinder::AskParameters(std::vector<double>& params, std::vector<bool>& fixed)
{
    CFitCylinderDlg dlg;
    dlg.m_strTitle = "Fit Cylinder";
    dlg.m_fValue = 1.0f;
    // Cancelling leaves params and fixed untouched. Otherwise the radius entered is taken over
    // only if it is to be held; a free radius gets its start from the scan.
    if (!dlg.DoModal())
        return -1;
    if (dlg.m_nFixed) {
        params[4] = dlg.m_fValue;
        fixed[4] = true;
    }
    return 0;
}

std::unique_ptr<CORVAObject> CCalcFitCylinder::CreateResultObject(const std::vector<double>& params)
{
    double bottom[3], top[3], r;
    ParametersToAxis(params, bottom, top, &r);
    auto cylinder = std::make_unique<CObjCylinder>(0);
    cylinder->SetBaseCenter(static_cast<float>(bottom[0]), static_cast<float>(bottom[1]),
                            static_cast<float>(bottom[2]));
    cylinder->SetTopCenter(static_cast<float>(top[0]), static_cast<float>(top[1]), static_cast<float>(top[2]));
    cylinder->SetRadius(static_cast<float>(r));
    cylinder->ComputeBoundingBox();
    cylinder->SetStatus("Fitted cylinder");
    return cylinder;
}

// Scores a circle for each scan direction and turns the best one into a frame and a radius.
// Working points stay complete; just the scan uses the sample.
int CCalcFitCylinder::ComputeStartValues(std::vector<double>& params, const std::vector<bool>& fixed)
{
    const int timer = m_pMonitor->StartTimer();
    // The sample: at most 100 random points; the working points stay all.
    m_vSample = m_vPoints;
    SubsamplePoints(ScanSampleSize);
    m_vSample.swap(m_vPoints);

    const bool keepRadius = IsFixed(fixed, 4);
    // Read before params is overwritten; it has an effect only when the radius is held.
    const double keptRadius = params[4];
    const std::vector<double>& directions = ScanDirections();
    const int count = static_cast<int>(directions.size() / 3);
    const size_t sampleCount = m_vSample.size() / 3;
    std::vector<ScanCircle> circles(static_cast<size_t>(count));
    // Chars instead of vector<bool>: neighbouring bits share a byte, and threads writing them
    // would disturb each other.
    std::vector<char> found(static_cast<size_t>(count), 0);
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(count), kScanGrain);
    // Every direction writes only its own slot; the choice below walks them in
    // order, so the thread count does not change the result.
#pragma omp parallel num_threads(threads)
    {
        // The circle fit and its buffer are changed by each call, so every thread has its own
        // pair.
        CCalcFitCircle circleFit;
        std::vector<double> scratch;
#pragma omp for schedule(static)
        for (int i = 0; i < count; ++i)
            found[static_cast<size_t>(i)] = CircleAcross(m_MathCore, circleFit, m_vSample.data(), sampleCount,
                                                         &directions[3 * static_cast<size_t>(i)], keepRadius,
                                                         keptRadius, scratch, circles[static_cast<size_t>(i)]) == 0;
    }
    int successes = 0;
    const int best = orvena::fitting::LowestFound(
        found, [&](int i) { return circles[static_cast<size_t>(i)].score; }, successes);
    m_pMonitor->LogFormat("Starting values: calculated %d/%d fit circles\n", successes, count);
    m_pMonitor->StopTimer(timer, "Starting values");
    if (best < 0)
        return fitFailed;

    const ScanCircle& circle = circles[static_cast<size_t>(best)];
    const double* d = &directions[3 * static_cast<size_t>(best)];
    const double second[3] = {circle.centre[0] + d[0], circle.centre[1] + d[1], circle.centre[2] + d[2]};
    // At least the parameter count of points reach the start values.
    double centroid[3];
    // Placing the origin at the centroid's foot keeps the z values in the tilt columns balanced
    // around zero, so shift and tilt of the axis influence each other less.
    orvena::fitting::PointCentroid(m_vPoints, centroid);
    double foot[3], t;
    m_MathCore.ProjectPointOnLineThroughPointsDouble(centroid, circle.centre, second, &t, foot);
    double axis[3] = {d[0], d[1], d[2]};
    m_MathCore.NormalizeDouble(axis[0], axis[1], axis[2]);
    SetAxisFrame(foot, axis);
    for (size_t k = 0; k < 4; ++k)
        params[k] = 0.0;
    // With a held radius this writes back the same value, since CircleAcross passed it through.
    params[4] = circle.radius;
    return fitOk;
}

// Derivatives of rho - radius at p0 to p3 = 0. The parameter vector is not needed: the axis is the
// frame's Z axis, and the radius enters only as the constant -1.
int CCalcFitCylinder::ComputeJacobian(const std::vector<double>&, const std::vector<bool>& fixed)
{
    const int rows = GetPointCount();
    const int columns = CountFreeParameters(fixed);
    ClearJacobian(rows, columns);
    bool free[5];
    for (size_t k = 0; k < 5; ++k)
        free[k] = !IsFixed(fixed, k);
    const size_t stride = static_cast<size_t>(rows);
    int usable = 0;
    for (int i = 0; i < rows; ++i) {
        double p[3];
        m_MathCore.TransformPointDouble(&m_vPoints[3 * static_cast<size_t>(i)], p, m_dFrameRotation,
                                        m_dFrameTranslation);
        const double rho = std::sqrt(p[0] * p[0] + p[1] * p[1]);
        // A point on the axis has no radial direction and would divide by zero. Unlike in the cone
        // fit, its whole row is left out, the radius column included.
        if (rho == 0.0)
            continue;
        ++usable;
        // The point (3, 4, 2) has rho = 5 and gives -0.6, -0.8, -1.2, -1.6, -1. The tilt entries
        // are the shift entries times z, so a tilt moves the axis more the farther a point is from
        // the origin.
        const double entries[5] = {-p[0] / rho, -p[1] / rho, -p[0] * p[2] / rho, -p[1] * p[2] / rho, -1.0};
        orvena::fitting::PutFreeEntries(&m_vJacobian[static_cast<size_t>(i)], stride, free, entries);
    }
    // Each free parameter needs at least one usable point; holding the radius lowers the need from
    // 5 to 4.
    return usable < columns ? fitFailed : fitOk;
}

int CCalcFitCylinder::ComputeResiduals(const std::vector<double>& params)
{
    PrepareResiduals();
    const size_t n = static_cast<size_t>(GetPointCount());
    for (size_t i = 0; i < n; ++i) {
        double p[3];
        m_MathCore.TransformPointDouble(&m_vPoints[3 * i], p, m_dFrameRotation, m_dFrameTranslation);
        // Negated distance from the surface: a point at 5.5 from the axis of a radius 5 cylinder
        // gives -0.5. Points on the axis count here, with the full radius.
        m_vRhs[i] = -(std::sqrt(p[0] * p[0] + p[1] * p[1]) - params[4]);
    }
    return fitOk;
}

void CCalcFitCylinder::PrintParameters(const char* label, const std::vector<double>& params)
{
    double bottom[3], top[3], r;
    ParametersToAxis(params, bottom, top, &r);
    // The direction comes from the clipped ends, so the line describes the cut cylinder that
    // CreateResultObject would build from the same parameters.
    double d[3] = {top[0] - bottom[0], top[1] - bottom[1], top[2] - bottom[2]};
    m_MathCore.NormalizeDouble(d[0], d[1], d[2]);
    m_pMonitor->LogFormat("%s: B = %.5f, %.5f, %.5f, T = %.5f, %.5f, %.5f, R = %.5f, D = %.10f, %.10f, %.10f\n", label,
                          bottom[0], bottom[1], bottom[2], top[0], top[1], top[2], r, d[0], d[1], d[2]);
}

void CCalcFitCylinder::ApplyStep(std::vector<double>& params, const std::vector<bool>& fixed,
                                 const std::vector<double>& step)
{
    // The step is expressed in the current frame and must be added before SetAxisFrame replaces
    // it.
    CORVAFitBase::ApplyStep(params, fixed, step);
    double a[3], b[3];
    AxisToWorld(params, a, b);
    double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    m_MathCore.NormalizeDouble(d[0], d[1], d[2]);
    // The new axis becomes the Z axis again, which the Jacobian and the residuals rely on. Moving
    // the frame and clearing p0 to p3 belong together: leaving out either would lose the step or
    // apply it twice.
    SetAxisFrame(a, d);
    for (size_t k = 0; k < 4; ++k)
        params[k] = 0.0;
}
