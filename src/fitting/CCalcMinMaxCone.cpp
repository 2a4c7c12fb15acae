/*
 * Fits a cone by moving a coordinate frame with it: the frame's z axis is the cone axis, and its
 * origin is the apex when that is fixed, otherwise an axis point where the cone has radius
 * params[4]. ComputeInitialValues estimates direction, frame and half-angle from least-squares
 * fits. ApplyStep then takes Chebyshev steps, while MinMaxIterate turns the axis about a fixed
 * apex for the circumscribing and inscribing cones. frame and params describe one state together
 * and have to be saved and restored as a pair. ReportResult brings that state into the caller's
 * units in constraintValues and m_fTop, which CreateResultObjects reads afterwards.
 */
#include "fitting/CCalcMinMaxCone.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/CORVAMonitor.h"
#include "core/Lapack.h"
#include "fitting/CConvCheck.h"
#include "fitting/FitSupport.h"
#include "fitting/MinMaxDirections.h"
#include "fitting/MinMaxFrame.h"
#include "fitting/lp/CORVASimplexSolver.h"
#include "objects/CObjCone.h"
#include "objects/MeshObjectUtils.h"
#include "objects/PrimitiveObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "pointcloud/CORVAEditFunc.h"

namespace {

// Upper limit of linear programs in MinMaxIterate; the convergence check may end the loop sooner.
constexpr int kPasses = 20;
// Candidate directions per thread from which a search thread pays for its
// start (30 points a candidate).
constexpr size_t kSearchGrain = 128;
// 180 / pi with pi as a float, for the logged degrees.
constexpr double kDegrees = 180.0 / 3.1415927;

// True when the caller supplied a value, whether to start from or to hold.
bool Given(int kind) { return kind == CORVAMinMaxFitBase::kindStart || kind == CORVAMinMaxFitBase::kindFixed; }

// Both ends count as inside, and a NaN is rejected because its comparisons are false.
bool InAngleRange(double gamma) { return gamma >= CCalcMinMaxCone::MinAngle && gamma <= CCalcMinMaxCone::MaxAngle; }

// Scratch of one Gaussian cone: the points in the candidate's frame, their
// profile and the two least-squares fits. One per thread of the search.
struct EstimateScratch {
    CObjPtCloud local;
    CObjPtCloud profile;
    CCalcFitCircle circleFit;
    CCalcFitLine lineFit;
};

// Result for one candidate direction, in the coordinates of the input points. apex is where the
// radius reaches zero, base the axis point where it is r0, and mean the average distance by which
// candidates are ranked.
struct ConeEstimate {
    float direction[3];
    float apex[3];
    float base[3];
    float r0;
    float gamma;
    float mean;
};

// p -> R p + t in single precision (as the cloud functions transform), into a
// fresh cloud with its box and centre.
void MoveIntoFrame(const std::vector<CORVAPt>& points, const float* R, const float* t, CObjPtCloud& local)
{
    local.m_vPoints.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const CORVAPt& p = points[i];
        CORVAPt& q = local.m_vPoints[i];
        // The whole point is copied first so that its other members, such as the tag, survive;
        // then the coordinates are replaced.
        q = p;
        q.x = R[0] * p.x + R[1] * p.y + R[2] * p.z + t[0];
        q.y = R[3] * p.x + R[4] * p.y + R[5] * p.z + t[1];
        q.z = R[6] * p.x + R[7] * p.y + R[8] * p.z + t[2];
    }
    // The scratch cloud is reused for many candidates, so a centre remembered from earlier points
    // must not be taken for this one.
    local.m_bCenterValid = 0;
    local.ComputeBoundingBox();
}

// The Gaussian cone of `points` (cloud centre `centre`) for the direction
// `d`; see CCalcMinMaxCone::EstimateConeForDirection. Reads only its inputs,
// writes only the scratch and `out`, so candidates may run side by side.
int EstimateCone(const CORVAMathCore& math, const std::vector<CORVAPt>& points, const float* centre, int mode,
                 const float* dIn, bool apexFixed, const float* apexIn, EstimateScratch& s, ConeEstimate& out)
{
    const float zero[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    float d[3] = {dIn[0], dIn[1], dIn[2]};
    // A direction of zero length defines no axis.
    if (math.Normalize(d[0], d[1], d[2]) != 0)
        return -1;
    float R[9], t[3], c[3], radius = 0.0f;
    math.ComputeAlignmentTransform(centre, zero, d, up, R, t, false);
    MoveIntoFrame(points, R, t, s.local);
    // The circle through the points seen along d gives the place where the axis pierces the plane
    // z = 0. A fit may succeed formally yet give a centre that is not finite, hence the extra
    // tests.
    if (s.circleFit.FitCircleXY(s.local, c, &radius) != 0 || !std::isfinite(c[0]) || !std::isfinite(c[1]))
        return -1;
    // With a fixed apex the axis must pass through it. In mode 0 the direction is therefore
    // replaced by the one from the apex to the circle centre, and the fit is repeated in the new
    // frame. Mode 1 keeps the direction it was given.
    if (mode == 0 && apexFixed) {
        float world[3];
        math.InverseTransformPoint(c, world, R, t);
        for (int k = 0; k < 3; ++k)
            d[k] = world[k] - apexIn[k];
        if (math.Normalize(d[0], d[1], d[2]) != 0)
            return -1;
        math.ComputeAlignmentTransform(centre, zero, d, up, R, t, false);
        MoveIntoFrame(points, R, t, s.local);
        if (s.circleFit.FitCircleXY(s.local, c, &radius) != 0 || !std::isfinite(c[0]) || !std::isfinite(c[1]))
            return -1;
    }
    float cx = c[0], cy = c[1];
    // Each point is reduced to its distance from the axis and its height. In this half-plane a
    // cone is a straight line, so a line fit yields its slope and position.
    s.profile.m_vPoints.resize(s.local.m_vPoints.size());
    for (size_t i = 0; i < s.local.m_vPoints.size(); ++i) {
        const CORVAPt& p = s.local.m_vPoints[i];
        CORVAPt& q = s.profile.m_vPoints[i];
        q = CORVAPt();
        const float dx = p.x - cx, dy = p.y - cy;
        q.x = std::sqrt(dx * dx + dy * dy);
        q.y = 0.0f;
        q.z = p.z;
    }
    s.profile.m_bCenterValid = 0;
    s.profile.ComputeBoundingBox();
    float lp[3], ld[3];
    if (s.lineFit.FitLine(s.profile, lp, ld) != 0)
        return -1;
    const float dRho = ld[0], dZ = ld[2];
    // A line with constant radius belongs to a cylinder and one with constant height to a flat
    // disc. Neither has a usable apex, and both would cause a division by zero below.
    if (dRho == 0.0f || dZ == 0.0f)
        return -1;
    const float gamma = static_cast<float>(std::clamp(std::atan(std::fabs(static_cast<double>(dRho) / dZ)),
                                                      CCalcMinMaxCone::MinAngle, CCalcMinMaxCone::MaxAngle));
    // za is the height at which the line reaches radius 0, r0 its radius at z = 0. A line through
    // radius 5 at height 0 that widens by 0.5 per unit gives za = 0 - 5 / 0.5 = -10 and r0 = 10 *
    // 0.5 = 5.
    float za = lp[2] - lp[0] * dZ / dRho;
    const float r0 = -za * dRho / dZ;
    if (!std::isfinite(za) || !std::isfinite(r0))
        return -1;
    if (za > 0.0f) {
        // The cone opens towards -z: turn the frame over about the same
        // origin; the plane z = 0, and so r0, stay.
        const float axisLocal[3] = {cx, cy, 0.0f};
        float axisWorld[3], axisNew[3];
        // The axis point must be taken to the outer coordinates with the old R and t before they
        // are overwritten. Reversing d may also turn the x and y axes, so cx and cy cannot simply
        // be kept.
        math.InverseTransformPoint(axisLocal, axisWorld, R, t);
        for (float& v : d)
            v = -v;
        math.ComputeAlignmentTransform(centre, zero, d, up, R, t, false);
        math.TransformPoint(axisWorld, axisNew, R, t);
        cx = axisNew[0];
        cy = axisNew[1];
        za = -za;
        MoveIntoFrame(points, R, t, s.local);
    }
    const double cg = std::cos(static_cast<double>(gamma)), sg = std::sin(static_cast<double>(gamma));
    double sum = 0.0;
    int counted = 0;
    for (const CORVAPt& p : s.local.m_vPoints) {
        const float dx = p.x - cx, dy = p.y - cy;
        const float rho = std::sqrt(dx * dx + dy * dy);
        // Points below the apex or on the axis do not count. Written as negations, the tests also
        // drop points whose coordinates are NaN.
        if (!(p.z >= za) || !(rho > 0.0f))
            continue;
        // Perpendicular distance to the surface line rho = r0 + z tan(gamma), obtained by
        // multiplying the radial gap by cos(gamma).
        sum += std::fabs((rho - r0) * cg - p.z * sg);
        ++counted;
    }
    // At least four points must have contributed, or the mean says too little about the candidate.
    if (counted <= 3)
        return -1;
    const float apexLocal[3] = {cx, cy, za}, baseLocal[3] = {cx, cy, 0.0f};
    math.InverseTransformPoint(apexLocal, out.apex, R, t);
    math.InverseTransformPoint(baseLocal, out.base, R, t);
    std::copy(d, d + 3, out.direction);
    out.r0 = r0;
    out.gamma = gamma;
    out.mean = static_cast<float>(sum / counted);
    return 0;
}

}   // namespace

// The default half-angle is about 20 degrees. Parameters are two turns, two shifts across the
// axis, the radius at the frame origin (or the shift along the axis when the apex is fixed) and
// the half-angle.
CCalcMinMaxCone::CCalcMinMaxCone()
{
    objectKind = 7;
    params = {0.0, 0.0, 0.0, 0.0, 1.0, 0.34906587};
    paramKinds = {kindNone, kindNone, kindNone, kindNone, kindNonNegative, kindNonNegative};
    constraintValues = {0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.34906587};
    constraintKinds = {kindNone, kindNone, kindNone, kindNone, kindNone, kindNone, kindNonNegative};
}

CCalcMinMaxCone::~CCalcMinMaxCone() {}

// Keeps cosine, sine and tangent for the last half-angle, since the distance and row functions ask
// for them at every point. The key is params[5] itself, so a changed parameter is noticed at the
// next call; do not hold the reference across such a change.
const CCalcMinMaxCone::Trig& CCalcMinMaxCone::HalfAngleTrig()
{
    if (m_trig.gamma != params[5]) {
        const float gamma = static_cast<float>(params[5]);
        m_trig.gamma = params[5];
        m_trig.c = std::cos(gamma);
        m_trig.s = std::sin(gamma);
        m_trig.t = std::tan(gamma);
    }
    return m_trig;
}

// Decides what the fifth parameter and the frame origin mean, so whatever reads params[4] as a
// radius has to ask this first.
bool CCalcMinMaxCone::ApexFixed() const { return constraintKinds[slotB] == kindFixed; }

// Above this size MinMaxIterate works on samples, which bounds the rows of each linear program.
int CCalcMinMaxCone::GetMaxPointsPerLP() const { return 500; }

// A squared length, compared with squared distances from the axis. With a fixed apex params[4]
// starts at 0 and the formula would give no tolerance at all, so a constant stands in, equal to a
// distance of 0.001. Otherwise a radius of 20 gives 0.02 squared, 0.0004.
float CCalcMinMaxCone::GetTolerance() const
{
    if (ApexFixed())
        return 1e-6f;
    const float r = 0.001f * static_cast<float>(params[4]);
    return r * r;
}

// Takes a normalised point into the cone frame. The sums run in double precision and are rounded
// only at the end.
void CCalcMinMaxCone::Local(const float* p, float* q) const
{
    const double* R = frame.m_dR;   // column by column: R[row + 3 * column]
    q[0] = static_cast<float>(R[0] * p[0] + R[3] * p[1] + R[6] * p[2] + frame.m_dTx);
    q[1] = static_cast<float>(R[1] * p[0] + R[4] * p[1] + R[7] * p[2] + frame.m_dTy);
    q[2] = static_cast<float>(R[2] * p[0] + R[5] * p[1] + R[8] * p[2] + frame.m_dTz);
}

// Rotates only. Displacements have no origin to shift, and their length stays in normalised units.
void CCalcMinMaxCone::ToWorldVector(const float* v, float* out) const
{
    orvena::fitting::FrameRotateBack(frame, v, out);
}

// Goes back through the frame first and then out of the normalisation; the order matters because
// shift is in world units.
void CCalcMinMaxCone::ToWorldPoint(const float* q, float* out) const
{
    frame.InverseTransformPoint(q[0], q[1], q[2], out[0], out[1], out[2]);
    for (int k = 0; k < 3; ++k)
        out[k] = out[k] / scale + shift[k];
}

// Puts b at the origin and turns d onto +z. The alignment comes row by row, while frame stores its
// matrix by columns, so it goes through a helper instead of a plain copy.
void CCalcMinMaxCone::SetFrame(const float* b, const float* d)
{
    const float zero[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    float R[9], t[3];
    m_MathCore.ComputeAlignmentTransform(b, zero, d, up, R, t, false);
    orvena::fitting::SetFrameRowMajor(frame, R, t);
}

// Checks everything before storing anything, so a rejected call leaves the earlier constraints in
// place. Values that are not given also keep their old numbers, but their kinds become free, or
// non-negative for the angle.
int CCalcMinMaxCone::SetConstraints(const float* position, const float* direction1, const float*, float radius,
                                    float angle, const int* kinds, int fitType)
{
    (void)radius;
    Log("Cone parameters: phiX, phiY, cX, cY, cZ/r, angle\n");
    if (fitType < fitChebyshev || fitType >= fitTangential)
        return evWrongParameters;
    const int kD = kinds[groupDirection1], kB = kinds[groupPosition], kA = kinds[groupAngle];
    // MinMaxIterate measures half-angles from the frame origin and only turns the axis, which
    // describes a cone only if that origin is the fixed apex.
    if ((fitType == fitCircumscribing || fitType == fitInscribing) &&
        (kB != kindFixed || kinds[groupRadius] == kindFixed))
        return evWrongParameters;
    float d[3] = {0, 0, 1};
    if (Given(kD)) {
        std::copy(direction1, direction1 + 3, d);
        if (m_MathCore.Normalize(d[0], d[1], d[2]) != 0)
            return evWrongParameters;
    }
    // Radians. The test applies only to an angle that will be used; otherwise the argument is
    // ignored.
    if (Given(kA) && !InAngleRange(angle))
        return evWrongParameters;
    for (int k = 0; k < 3; ++k) {
        if (Given(kD))
            constraintValues[slotD + k] = d[k];
        if (Given(kB))
            constraintValues[slotB + k] = position[k];
        constraintKinds[slotD + k] = Given(kD) ? kD : kindNone;
        constraintKinds[slotB + k] = Given(kB) ? kB : kindNone;
    }
    if (Given(kA))
        constraintValues[slotA] = angle;
    constraintKinds[slotA] = Given(kA) ? kA : kindNonNegative;
    return 0;
}

int CCalcMinMaxCone::CheckInput(CObjPtCloud& cloud)
{
    // Six parameters are to be found, so fewer than six points cannot determine them.
    if (cloud.m_vPoints.size() < 6) {
        Log("Too less points!\n");
        return evInsufficientPts;
    }
    if (AllPointsIdentical(cloud) || AllPointsCollinearOrCoplanar(cloud))
        return evDegeneratePtPos;
    return 0;
}

// Runs EstimateCone for one direction. The direction may come back reversed, as it points from the
// apex to the opening. On failure the output arguments are untouched, and a fixed apex is not
// written on success either.
int CCalcMinMaxCone::EstimateConeForDirection(CObjPtCloud& cloud, int mode, float* direction, bool apexFixed,
                                              float* apex, float* basePoint, float& r0, float& halfAngle,
                                              float& meanDistance)
{
    float centre[3];
    cloud.GetCenter(centre);
    EstimateScratch s;
    // The member cloud lends its point storage to the scratch and gets it back below, filled with
    // the points in the last frame tried. This saves an allocation per call.
    s.local.m_vPoints.swap(m_LocalCloud.m_vPoints);
    ConeEstimate e;
    const int r = EstimateCone(m_MathCore, cloud.m_vPoints, centre, mode, direction, apexFixed, apex, s, e);
    m_LocalCloud.m_vPoints.swap(s.local.m_vPoints);
    m_LocalCloud.m_bCenterValid = 0;
    m_LocalCloud.ComputeBoundingBox();
    if (r != 0)
        return -1;
    std::copy(e.direction, e.direction + 3, direction);
    if (!apexFixed)
        std::copy(e.apex, e.apex + 3, apex);
    std::copy(e.base, e.base + 3, basePoint);
    r0 = e.r0;
    halfAngle = e.gamma;
    meanDistance = e.mean;
    return 0;
}

// Tries a grid of axis directions and keeps the cone with the smallest mean distance. A hemisphere
// suffices because EstimateCone reverses a direction that turns out to point at the apex. Outputs
// are written only on success.
int CCalcMinMaxCone::SearchInitialDirection(CObjPtCloud& cloud, double step, bool apexFixed, float* apex,
                                            float* basePoint, float* direction, float& r0, float& halfAngle)
{
    const std::vector<double> directions = orvena::fitting::HemisphereDirections(step);
    const int count = static_cast<int>(directions.size() / 3);
    float centre[3];
    cloud.GetCenter(centre);
    const float apexIn[3] = {apex[0], apex[1], apex[2]};
    std::vector<ConeEstimate> cones(static_cast<size_t>(count));
    // One char for each candidate rather than vector<bool>, whose packed bits would be shared
    // between threads writing neighbouring entries.
    std::vector<char> found(static_cast<size_t>(count), 0);
    int failed = 0;
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(count), kSearchGrain);
    // Each candidate writes only its own slot and the winner is chosen below
    // in candidate order, so the thread count does not change the result.
#pragma omp parallel num_threads(threads)
    {
        // Declared inside the parallel region so that each thread has its own clouds and fitters
        // and reuses them over its candidates.
        EstimateScratch s;
#pragma omp for schedule(static)
        for (int i = 0; i < count; ++i) {
            const size_t k = 3 * static_cast<size_t>(i);
            const float d[3] = {static_cast<float>(directions[k]), static_cast<float>(directions[k + 1]),
                                static_cast<float>(directions[k + 2])};
            // An exception must not leave an OpenMP region, or the program ends. It is turned into
            // a flag that makes the whole search fail, even if other candidates succeeded.
            try {
                found[static_cast<size_t>(i)] = EstimateCone(m_MathCore, cloud.m_vPoints, centre, 0, d, apexFixed,
                                                             apexIn, s, cones[static_cast<size_t>(i)]) == 0;
            } catch (...) {
#pragma omp atomic write
                failed = 1;
            }
        }
    }
    int successes = 0;
    // Candidates without a cone are passed over, so their unset means play no part.
    const int best = orvena::fitting::LowestFound(
        found, [&](int i) { return cones[static_cast<size_t>(i)].mean; }, successes);
    Log("Ini: calculated %d/%d Gaussian cones\n", successes, count);
    if (failed || best < 0)
        return -1;
    const ConeEstimate& e = cones[static_cast<size_t>(best)];
    std::copy(e.direction, e.direction + 3, direction);
    if (!apexFixed)
        std::copy(e.apex, e.apex + 3, apex);
    std::copy(e.base, e.base + 3, basePoint);
    r0 = e.r0;
    halfAngle = e.gamma;
    return 0;
}

// Prepares params, paramKinds and frame for the iteration. Expects shift and scale to be those of
// the cloud passed in, since a fixed apex is brought into the same normalised units before use.
int CCalcMinMaxCone::ComputeInitialValues(CObjPtCloud& cloud)
{
    ScopedStopwatch watch(m_pMonitor, "Initial values");
    const int kD = constraintKinds[slotD], kB = constraintKinds[slotB], kA = constraintKinds[slotA];
    paramKinds = {kD, kD, kB, kB, kB, kA};
    const bool apexFixed = ApexFixed();
    float apex[3] = {0, 0, 0};
    if (apexFixed)
        for (int k = 0; k < 3; ++k)
            apex[k] = (static_cast<float>(constraintValues[slotB + k]) - shift[k]) * scale;
    float d[3] = {static_cast<float>(constraintValues[slotD]), static_cast<float>(constraintValues[slotD + 1]),
                  static_cast<float>(constraintValues[slotD + 2])};
    if (m_MathCore.Normalize(d[0], d[1], d[2]) != 0) {
        watch.Cancel();
        return evWrongParameters;
    }
    // Kept because the estimates below may reverse d or, in the search, replace it.
    const float given[3] = {d[0], d[1], d[2]};

    CObjPtCloud sample;
    CObjPtCloud* estimated = &cloud;
    // The search fits a circle and a line for each direction, so its cost grows with points times
    // directions. A random sample of EstimatePoints is enough for a start.
    if (cloud.m_vPoints.size() > static_cast<size_t>(EstimatePoints)) {
        CORVAEditFunc edit;
        edit.SampleCloudRandomly(cloud, sample, EstimatePoints);
        estimated = &sample;
    }
    float base[3], r0 = 0.0f, gamma = 0.0f, mean = 0.0f;
    if (Given(kD)) {
        // Mode 1, so that a given direction is not tilted towards a fixed apex.
        if (EstimateConeForDirection(*estimated, 1, d, apexFixed, apex, base, r0, gamma, mean) != 0) {
            Log("Ini: calculated %d/%d Gaussian cones\n", 0, 1);
            watch.Cancel();
            return evCalculationFailed;
        }
    } else if (SearchInitialDirection(*estimated, SearchStep, apexFixed, apex, base, d, r0, gamma) != 0) {
        watch.Cancel();
        return evCalculationFailed;
    }
    // A fixed direction goes back to the caller's sense before the frame is built from it.
    if (kD == kindFixed)
        std::copy(given, given + 3, d);
    // Steps 4 to 6: the fifth parameter, the half-angle and the frame of an
    // estimate.
    auto takeEstimate = [&]() {
        // The turns and shifts start at zero because the frame itself carries the position; the
        // parameters describe changes from it. A given half-angle takes precedence over the
        // estimate.
        params = {0.0,
                  0.0,
                  0.0,
                  0.0,
                  apexFixed ? 0.0 : static_cast<double>(r0),
                  Given(kA) ? constraintValues[slotA] : static_cast<double>(gamma)};
        SetFrame(apexFixed ? apex : base, d);
    };
    takeEstimate();
    // The correction moves points along the surface normals, which need the frame and half-angle
    // of a first estimate. The estimate is then repeated on the moved points about the direction
    // already found.
    if (!probeRadii.empty()) {
        CObjPtCloud compensated;
        ApplyProbeRadius(*estimated, compensated);
        if (EstimateConeForDirection(compensated, 1, d, apexFixed, apex, base, r0, gamma, mean) != 0) {
            watch.Cancel();
            return evCalculationFailed;
        }
        if (kD == kindFixed)
            std::copy(given, given + 3, d);
        takeEstimate();
    }
    for (int k = 0; k < 4; ++k)
        if (paramKinds[k] == kindStart)
            paramKinds[k] = kindNone;
    // Radius and half-angle must not become negative, so a start kind turns into a bounded one
    // here, not a free one.
    for (int k = 4; k < 6; ++k)
        paramKinds[k] = paramKinds[k] == kindFixed ? kindFixed : kindNonNegative;
    float origin[3];
    orvena::fitting::FrameOrigin(frame, origin);
    // The octal escape \260 is the degree sign in Latin-1.
    Log("Initial values: B = %f  %f  %f, D = %f  %f  %f, A = %f\260 (%f)\n", static_cast<double>(origin[0]),
        static_cast<double>(origin[1]), static_cast<double>(origin[2]), static_cast<double>(d[0]),
        static_cast<double>(d[1]), static_cast<double>(d[2]), params[5] * kDegrees, params[5]);
    return 0;
}

// Signed distance to the surface, positive outside. With the apex at the origin, cosine 0.8 and
// sine 0.6, the point (5, 0, 2) gives 5 * 0.8 - 2 * 0.6 = 2.8 and the local deviation (2.24, 0,
// -1.68), which has that length.
float CCalcMinMaxCone::GetDistance(const float* point, float* deviation)
{
    float q[3];
    Local(point, q);
    const bool apexFixed = ApexFixed();
    const float r0 = apexFixed ? 0.0f : static_cast<float>(params[4]);
    const Trig& trig = HalfAngleTrig();
    const float c = trig.c, k = trig.s;
    const float rho2 = q[0] * q[0] + q[1] * q[1];
    const float rho = std::sqrt(rho2);
    const float s = (rho - r0) * c - q[2] * k;
    // Without a deviation the distance to the extended surface line is returned, also for points
    // behind the apex. The two forms of the call can therefore differ there.
    if (!deviation)
        return s;
    const float za = apexFixed ? 0.0f : -r0 / trig.t;
    float v[3];
    float result = s;
    // s * k + q[2] is the height of the foot point. For (5, 0, 2) above it is 2.8 * 0.6 + 2 =
    // 3.68, well above the apex at 0, so this branch is not taken.
    if (za > s * k + q[2]) {
        // The foot on the surface line would lie beyond the apex: the apex is
        // the nearest point of the cone.
        v[0] = q[0];
        v[1] = q[1];
        v[2] = q[2] - za;
        result = std::sqrt((q[2] - za) * (q[2] - za) + rho2);
    } else if (rho2 < tolerance || rho == 0.0f) {
        // On the axis no side is nearer than another; the surface line on the -x side is chosen.
        v[0] = -s * c;
        v[1] = 0.0f;
        v[2] = -s * k;
    } else {
        v[0] = s * c * q[0] / rho;
        v[1] = s * c * q[1] / rho;
        v[2] = -s * k;
    }
    ToWorldVector(v, deviation);
    return result;
}

// Derivatives of the signed distance by the two turns, the two shifts, the fifth parameter and the
// half-angle. For (5, 0, 2) with a fixed apex, cosine 0.8 and sine 0.6, they are 0, -4.6, -0.8, 0,
// 0.6 and -4.6. Near the axis there is no radial direction, so the point yields no row.
int CCalcMinMaxCone::GetConstraintRow(const float* point, std::vector<float>& row)
{
    float q[3];
    Local(point, q);
    const float rho2 = q[0] * q[0] + q[1] * q[1];
    if (rho2 < tolerance || rho2 == 0.0f || row.size() < 6)
        return -1;
    const float rho = std::sqrt(rho2);
    const bool apexFixed = ApexFixed();
    const float r0 = apexFixed ? 0.0f : static_cast<float>(params[4]);
    const Trig& trig = HalfAngleTrig();
    const float c = trig.c, k = trig.s;
    row[0] = c * q[1] * q[2] / rho + k * q[1];
    row[1] = -c * q[0] * q[2] / rho - k * q[0];
    row[2] = -c * q[0] / rho;
    row[3] = -c * q[1] / rho;
    // A shift of the apex along the axis changes the distance by the sine, a larger radius by
    // minus the cosine. ApplyStep makes the same distinction for x[5], and the two have to stay in
    // agreement.
    row[4] = apexFixed ? k : -c;
    row[5] = (r0 - rho) * k - c * q[2];
    return 0;
}

// Applies a step whose entries 1 to 6 follow the order of GetConstraintRow; x[0] is not read here.
// The objective is then measured on the moved cone instead of being taken from the linear model.
int CCalcMinMaxCone::ApplyStep(CObjPtCloud& cloud, double& objective, const std::vector<double>& x, int)
{
    if (x.size() < 7)
        return -1;
    if (ApexFixed()) {
        orvena::fitting::ApplyFrameStep(frame, x[1], x[2], x[3], x[4], x[5]);
    } else {
        orvena::fitting::ApplyFrameStep(frame, x[1], x[2], x[3], x[4], 0.0);
        params[4] += x[5];
    }
    params[5] += x[6];
    // Tested after the update: when this returns -1, frame and params already contain the step and
    // objective is unchanged.
    if (!InAngleRange(params[5]))
        return -1;
    objective = ComputeObjective(cloud, fitChebyshev);
    return 0;
}

// Moves each point outwards along the surface normal by its probe radius, using the present frame
// and half-angle. The shift is found in the cone frame and rotated back, so the result stays in
// the coordinates of the input cloud.
void CCalcMinMaxCone::ApplyProbeRadius(CObjPtCloud& cloud, CObjPtCloud& out)
{
    out = cloud;
    const float gamma = static_cast<float>(params[5]);
    const float tg = std::tan(gamma);
    const float za = ApexFixed() ? 0.0f : -static_cast<float>(params[4]) / tg;
    // The tolerance is a squared length, while g below is a plain one.
    const float reach = std::sqrt(GetTolerance());
    // Outward normal of the surface on the +x side, used for points that have no direction of
    // their own.
    float spare[3] = {1.0f, 0.0f, -tg};
    m_MathCore.Normalize(spare[0], spare[1], spare[2]);
    for (size_t i = 0; i < out.m_vPoints.size(); ++i) {
        CORVAPt& p = out.m_vPoints[i];
        // The tag keeps a sampled point tied to its own radius; the position in the cloud is only
        // the fallback.
        const size_t index = p.tag >= 0 && static_cast<size_t>(p.tag) < probeRadii.size() ? static_cast<size_t>(p.tag)
                                                                                          : i;
        if (index >= probeRadii.size())
            continue;
        const float w[3] = {p.x, p.y, p.z};
        float q[3];
        Local(w, q);
        const float rho = std::sqrt(q[0] * q[0] + q[1] * q[1]);
        // Where the surface normal through the point meets the axis, or the
        // apex when that lies behind it.
        const float fz = std::max(q[2] + rho * tg, za);
        // For (3, 0, 4), tangent 0.75 and the apex at the origin, the normal meets the axis at 4 +
        // 3 * 0.75 = 6.25. Then v is (3, 0, -2.25) with length 3.75, and the unit vector (0.8, 0,
        // -0.6) is the cone's normal.
        const float v[3] = {q[0], q[1], q[2] - fz};
        const float g = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        float local[3];
        if (g > reach) {
            for (int k = 0; k < 3; ++k)
                local[k] = v[k] / g;
        } else {
            std::copy(spare, spare + 3, local);
        }
        float move[3];
        ToWorldVector(local, move);
        const float probe = probeRadii[index];
        p.x += probe * move[0];
        p.y += probe * move[1];
        p.z += probe * move[2];
    }
}

int CCalcMinMaxCone::ComputeSectorAngle(CObjPtCloud& cloud, double& angle, double&)
{
    ComputeSectorAngle2D(cloud, 0.0f, 0.0f, angle);
    return 0;
}

// Half-angle at which the points are seen from the frame origin: the largest for the
// circumscribing cone, the smallest otherwise. Points (3, 0, 4) and (1, 0, 2) give atan 0.75 =
// 0.6435 and atan 0.5 = 0.4636. Points not above the origin or too near the axis are left out, and
// -1 means that none remained.
double CCalcMinMaxCone::GetExtremeHalfAngle(CObjPtCloud& cloud, int fitType)
{
    double extreme = -1.0;
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float w[3] = {p.x, p.y, p.z};
        float q[3];
        Local(w, q);
        const float rho2 = q[0] * q[0] + q[1] * q[1];
        if (!(q[2] > 0.0f) || rho2 < tolerance)
            continue;
        const double a = std::atan(static_cast<double>(std::sqrt(rho2)) / q[2]);
        if (extreme < 0.0 || (fitType == fitCircumscribing ? a > extreme : a < extreme))
            extreme = a;
    }
    return extreme;
}

// Turns the axis about the apex and measures the half-angle afresh. The change x[2] proposed by
// the linear program is ignored, because it is exact only to first order. On a half-angle out of
// range, params[5] and objective stay as they were, but the frame has been turned.
int CCalcMinMaxCone::ApplyDirectionStep(CObjPtCloud& cloud, double& objective, const std::vector<double>& x,
                                        int fitType)
{
    if (x.size() < 2)
        return -1;
    orvena::fitting::ApplyFrameStep(frame, x[0], x[1], 0.0, 0.0, 0.0);
    const double gamma = GetExtremeHalfAngle(cloud, fitType);
    if (!InAngleRange(gamma))
        return -1;
    params[5] = gamma;
    objective = gamma;
    return 0;
}

// Finds the narrowest cone that holds the points, or the widest that excludes them, about the
// fixed apex. Each pass linearises the condition on every point, solves for two small turns and a
// change of half-angle, and measures the result. Any fit type other than circumscribing is treated
// as inscribing.
int CCalcMinMaxCone::MinMaxIterate(CObjPtCloud& f, int fitType)
{
    lpCount = 0;
    lpMaxRows = 0;
    if (params.size() < 6)
        return evWrongParameters;
    tolerance = GetTolerance();
    CObjPtCloud compensated;
    // The starting cone already has the extreme half-angle for its axis, so it satisfies every
    // point that counts and is a valid first best.
    double z = GetExtremeHalfAngle(Working(f, compensated), fitType);
    // No point above the apex, or one on its plane or axis: no cone about
    // the apex holds or excludes them.
    if (z < 0.0)
        return evDegeneratePtPos;
    if (!InAngleRange(z))
        return evCalculationFailed;
    params[5] = z;
    double best = z;
    int bestPass = -1;
    std::vector<double> bestParams = params;
    CORVAQTrafo bestFrame = frame;
    const int maxPoints = GetMaxPointsPerLP();
    const int count = static_cast<int>(f.m_vPoints.size());
    Log("#points = %d, max = %d\n", count, maxPoints);
    const bool sampling = maxPoints < count;
    const int m = sampling ? maxPoints : count;
    if (sampling)
        Log("Sampling on\n");
    const bool turnFree = paramKinds[0] != kindFixed;
    // With a fixed direction both turns are locked at zero and only the half-angle can change.
    const std::vector<int> columnType = {turnFree ? CORVASimplexSolver::kFree : CORVASimplexSolver::kFixed,
                                         turnFree ? CORVASimplexSolver::kFree : CORVASimplexSolver::kFixed,
                                         CORVASimplexSolver::kLower};
    std::vector<double> columnLower = {0.0, 0.0, 0.0}, columnUpper = {0.0, 0.0, 0.0};
    const std::vector<double> cost = {0.0, 0.0, 1.0};
    std::vector<int> rowType;
    std::vector<double> rowLower, rowUpper, matrix, x;
    CConvCheck convergence;
    convergence.Init(3, 21, 8, 1e-6f, false, true);
    CORVASimplexSolver solver;
    CObjPtCloud sample;
    for (int k = 0; k < kPasses; ++k) {
        // Fetched anew in each pass, since a probe correction depends on the frame and half-angle
        // that the previous pass changed.
        CObjPtCloud& g = Working(f, compensated);
        CObjPtCloud* rows = &g;
        if (sampling) {
            SampleCloud(g, m, sample);
            rows = &sample;
        }
        if (convergence.Check(static_cast<float>(z)) == 0)
            break;
        const double gamma = params[5];
        const double tg = std::tan(gamma), c = std::cos(gamma);
        // The half-angle may shrink by its present value at most, which keeps it from going
        // negative in the linear model.
        columnLower[2] = -gamma;
        rowType.clear();
        rowLower.clear();
        rowUpper.clear();
        matrix.clear();
        int skipped = 0;
        for (const CORVAPt& p : rows->m_vPoints) {
            const float w[3] = {p.x, p.y, p.z};
            float q[3];
            Local(w, q);
            const float rho2 = q[0] * q[0] + q[1] * q[1];
            if (rho2 < tolerance || rho2 == 0.0f) {
                ++skipped;
                continue;
            }
            // A point at or below the apex is neither inside nor outside a
            // cone of any half-angle about it: it takes no part, as in the
            // measured half-angle.
            if (!(q[2] > 0.0f))
                continue;
            const double rho = std::sqrt(static_cast<double>(rho2));
            // Radial gap to the surface at the point's height, positive outside. Circumscribing
            // asks that the gap plus its linear change be at most 0, inscribing at least 0, hence
            // -e as the bound on either side.
            const double e = rho - q[2] * tg;
            if (fitType == fitCircumscribing) {
                rowType.push_back(CORVASimplexSolver::kUpper);
                rowLower.push_back(0.0);
                rowUpper.push_back(-e);
            } else {
                rowType.push_back(CORVASimplexSolver::kLower);
                rowLower.push_back(-e);
                rowUpper.push_back(0.0);
            }
            // Derivatives of the gap by the two turns and the half-angle. For (3, 0, 4) and
            // tangent 0.5, e is 1 and the last entry -4 / 0.8 = -5. Without a turn the row demands
            // a change of at least 0.2, where 0.18 would be exact; this difference is why several
            // passes are needed.
            matrix.push_back(q[1] * q[2] / rho + q[1] * tg);
            matrix.push_back(-q[0] * q[2] / rho - q[0] * tg);
            matrix.push_back(-q[2] / (c * c));
        }
        if (skipped > 0)
            Log("%d points on axis\n", skipped);
        const int rowCount = static_cast<int>(rowType.size());
        // Counts the rows actually built, so points on the axis or below the apex may bring a
        // large enough cloud under the limit.
        if (rowCount < 6)
            return evDegeneratePtPos;
        // The cost is the change of half-angle alone: circumscribing seeks the smallest,
        // inscribing the largest.
        solver.SetSize(rowCount, 3, fitType == fitCircumscribing ? 0 : 1);
        solver.SetColumnBounds(columnType, columnLower, columnUpper);
        solver.SetRowBounds(rowType, rowLower, rowUpper);
        solver.SetObjective(cost);
        solver.SetMatrix(matrix);
        x.assign(3, 0.0);
        double objective = 0.0;
        ++lpCount;
        lpMaxRows = std::max(lpMaxRows, rowCount);
        if (solver.Solve(x, objective) < 0)
            return evCalculationFailed;
        const double zOld = z;
        if (ApplyDirectionStep(*rows, z, x, fitType) != 0)
            return evCalculationFailed;
        if (sampling) {
            // The half-angle of every point, so that the cone holds (1) or
            // excludes (2) them all, not only the sample.
            z = GetExtremeHalfAngle(g, fitType);
            if (!InAngleRange(z))
                return evCalculationFailed;
            params[5] = z;
        }
        // A pass can make things worse, because the program solves only a linear model, so the
        // best state is remembered. Strict comparison keeps the earlier one on a tie.
        if ((fitType == fitCircumscribing && z < best) || (fitType != fitCircumscribing && z > best)) {
            best = z;
            bestParams = params;
            bestFrame = frame;
            bestPass = k;
        }
        Log("%d: z = %f, dz = %f, delta Params =", k, zOld, z - zOld);
        for (double v : x)
            Log("  %f", v);
        Log("\n");
    }
    Log("best objective value = %.8f, iter = %d\n", best, bestPass);
    // The loop ends on its latest state, not necessarily the best, so frame and params are put
    // back together.
    frame = bestFrame;
    params = bestParams;
    LogMaxDistances(Working(f, compensated));
    return 0;
}

// Converts the solution to the caller's units. Arguments of fixed quantities are left alone, while
// the length and the upper axis point are written in every case.
void CCalcMinMaxCone::ReportResult(CObjPtCloud& cloud, int, float* position, float* secondPoint, float* direction1,
                                   float*, float&, float& angle, float& length)
{
    CObjPtCloud compensated;
    CObjPtCloud& g = Working(cloud, compensated);
    std::vector<double>& v = constraintValues;
    float zmin = 0.0f, zmax = 0.0f;
    bool first = true;
    for (const CORVAPt& p : g.m_vPoints) {
        const float w[3] = {p.x, p.y, p.z};
        float q[3];
        Local(w, q);
        // The first point sets both limits, so a cloud lying wholly on one side of z = 0 does not
        // pick up 0 as a false end.
        if (first || q[2] < zmin)
            zmin = q[2];
        if (first || q[2] > zmax)
            zmax = q[2];
        first = false;
    }
    // Extent of the points along the axis, not the distance from the apex to the top.
    length = (zmax - zmin) / scale;
    const float top[3] = {0.0f, 0.0f, zmax};
    ToWorldPoint(top, m_fTop);
    std::copy(m_fTop, m_fTop + 3, secondPoint);
    if (paramKinds[0] != kindFixed) {
        const float zAxis[3] = {0, 0, 1};
        float d[3];
        ToWorldVector(zAxis, d);
        for (int k = 0; k < 3; ++k) {
            v[slotD + k] = d[k];
            direction1[k] = d[k];
        }
    }
    const double gamma = params[5];
    if (paramKinds[2] != kindFixed) {
        // The radius shrinks to zero at -r0 / tan(gamma) below the frame origin: radius 5 and
        // tangent 0.5 put the apex at -10.
        const float apexLocal[3] = {0.0f, 0.0f, static_cast<float>(-params[4] / std::tan(gamma))};
        float b[3];
        ToWorldPoint(apexLocal, b);
        for (int k = 0; k < 3; ++k) {
            v[slotB + k] = b[k];
            position[k] = b[k];
        }
    }
    if (paramKinds[5] != kindFixed) {
        v[slotA] = gamma;
        angle = static_cast<float>(gamma);
    }
    Log("B = %f  %f  %f, D = %f  %f  %f, A = %f\260 (%f)\n", v[slotB], v[slotB + 1], v[slotB + 2], v[slotD],
        v[slotD + 1], v[slotD + 2], v[slotA] * kDegrees, v[slotA]);
    Log("T = %.8f  %.8f  %.8f, L = %.8f\n", static_cast<double>(m_fTop[0]), static_cast<double>(m_fTop[1]),
        static_cast<double>(m_fTop[2]), static_cast<double>(length));
}

// Builds the cone from the apex, with radius 0, up to the highest point's level. m_fTop must
// already be set by ReportResult, and like constraintValues it is in the caller's units.
void CCalcMinMaxCone::CreateResultObjects(CObjPtCloud& source, int fitType)
{
    if (!m_pDoc)
        return;
    const std::vector<double>& v = constraintValues;
    const float b[3] = {static_cast<float>(v[slotB]), static_cast<float>(v[slotB + 1]),
                        static_cast<float>(v[slotB + 2])};
    const float height = std::sqrt((m_fTop[0] - b[0]) * (m_fTop[0] - b[0]) + (m_fTop[1] - b[1]) * (m_fTop[1] - b[1]) +
                                   (m_fTop[2] - b[2]) * (m_fTop[2] - b[2]));
    auto* cone = new CObjCone(0);
    cone->SetBaseCenter(b[0], b[1], b[2]);
    cone->SetBaseRadius(0.0f);
    cone->SetTopCenter(m_fTop[0], m_fTop[1], m_fTop[2]);
    // At a height of 8 and tangent 0.75 the upper radius is 6.
    cone->SetTopRadius(height * static_cast<float>(std::tan(v[slotA])));
    cone->ComputeBoundingBox();
    m_pDoc->AddObject(&source, cone, 1);
    cone->SetPointSize(orvena::objects::GetDefaultPointSize(m_pApp) + 1.0f);
    cone->SetStatus(fitType == fitCircumscribing ? "Circumscribing cone"
                    : fitType == fitInscribing   ? "Inscribing cone"
                                                 : "Chebyshev cone");
}

// ---- further estimates -----------------------------------------------------------------

int CCalcMinMaxCone::EstimateFromLine(CObjPtCloud& cloud, float* apex, float* axisPoint, float* direction, float& r0,
                                      float& halfAngle)
{
    // Takes the least-squares line of the cloud as the axis and derives the opening from two
    // points only, the nearest to that line and the farthest. This is cheap but follows outliers.
    // The outputs are written only on success.
    float centre[3], d[3];
    if (cloud.m_vPoints.empty() || lineFit.FitLine(cloud, centre, d) != 0)
        return -1;
    float dMin = std::numeric_limits<float>::infinity(), dMax = -1.0f, near[3] = {}, far[3] = {};
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float w[3] = {p.x, p.y, p.z};
        float t = 0.0f, foot[3];
        const float a = m_MathCore.ProjectPointOnLine(w, centre, d, &t, foot);
        if (a < dMin) {
            dMin = a;
            std::copy(foot, foot + 3, near);
        }
        if (a > dMax) {
            dMax = a;
            std::copy(foot, foot + 3, far);
        }
    }
    // Runs from the foot of the nearest point to that of the farthest, thus from the narrow end to
    // the wide one.
    float axis[3] = {far[0] - near[0], far[1] - near[1], far[2] - near[2]};
    const float l = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    // Both extremes at one height, or no spread of distances: no opening.
    if (!(l > 0.0f) || !(dMax > dMin))
        return -1;
    for (float& a : axis)
        a /= l;
    // The radius grows from dMin to dMax over l. With 1, 3 and 4 the tangent is 0.5 and the apex
    // lies 4 * 1 / 2 = 2 behind the near foot, where radius 1 fits.
    const float back = l * dMin / (dMax - dMin);
    const float tg = (dMax - dMin) / l;
    for (int k = 0; k < 3; ++k) {
        apex[k] = near[k] - back * axis[k];
        axisPoint[k] = centre[k];
        direction[k] = axis[k];
    }
    const float along = (centre[0] - apex[0]) * axis[0] + (centre[1] - apex[1]) * axis[1] +
                        (centre[2] - apex[2]) * axis[2];
    // Radius at the cloud's line point, which is also returned as axisPoint, so the two belong
    // together.
    r0 = along * tg;
    halfAngle = std::atan(tg);
    return 0;
}

// Refines axis position, radius and half-angle by three Gauss-Newton steps on the surface
// distances. The direction stays as given, except that it is reversed if the cone opens the other
// way. The outputs are assigned at the very end, so a failure leaves them untouched.
int CCalcMinMaxCone::EstimateGaussNewton(CObjPtCloud& cloud, float* direction, float* apex, float* basePoint, float& r0,
                                         float& halfAngle, float& meanDistance)
{
    if (cloud.m_vPoints.size() <= 3)
        return -1;
    const float zero[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    float d[3] = {direction[0], direction[1], direction[2]};
    if (m_MathCore.Normalize(d[0], d[1], d[2]) != 0)
        return -1;
    float centre[3];
    cloud.GetCenter(centre);
    float R[9], t[3];
    m_MathCore.ComputeAlignmentTransform(centre, zero, d, up, R, t, false);
    CObjPtCloud local, profile;
    MoveIntoFrame(cloud.m_vPoints, R, t, local);
    // The profile about the frame's own axis.
    profile.m_vPoints.resize(local.m_vPoints.size());
    for (size_t i = 0; i < local.m_vPoints.size(); ++i) {
        const CORVAPt& p = local.m_vPoints[i];
        profile.m_vPoints[i] = CORVAPt();
        profile.m_vPoints[i].x = std::sqrt(p.x * p.x + p.y * p.y);
        profile.m_vPoints[i].z = p.z;
    }
    profile.m_bCenterValid = 0;
    profile.ComputeBoundingBox();
    float lp[3], ld[3];
    if (lineFit.FitLine(profile, lp, ld) != 0 || ld[0] == 0.0f || ld[2] == 0.0f)
        return -1;
    // Same reading of the profile line as in EstimateCone: slope to half-angle, zero radius to
    // apex height, and the radius at z = 0.
    double gamma = std::clamp(std::atan(std::fabs(static_cast<double>(ld[0]) / ld[2])), MinAngle, MaxAngle);
    double za = lp[2] - lp[0] * ld[2] / ld[0];
    double radius = -za * ld[0] / ld[2];
    if (!std::isfinite(za) || !std::isfinite(radius))
        return -1;
    if (za > 0.0) {
        // Opens towards -z: the same axis reversed, the apex height mirrored.
        for (float& v : d)
            v = -v;
        m_MathCore.ComputeAlignmentTransform(centre, zero, d, up, R, t, false);
        MoveIntoFrame(cloud.m_vPoints, R, t, local);
        za = -za;
    }
    // The axis starts through the cloud centre, which is the frame origin, so reversing the frame
    // above needs no correction here.
    double cx = 0.0, cy = 0.0;
    const int columns = 4, nrhs = 1;
    std::vector<float> a, b, work;
    std::vector<int> pivots;
    // Captures by reference and so follows cx, cy, radius and gamma as the steps change them.
    // Requiring rho > 0 also protects the divisions by r below.
    auto above = [&](const CORVAPt& p, double& rho) {
        const double dx = p.x - cx, dy = p.y - cy;
        rho = std::sqrt(dx * dx + dy * dy);
        return p.z >= -radius / std::tan(gamma) && rho > 0.0;
    };
    for (int step = 0; step < 3; ++step) {
        const double c = std::cos(gamma), s = std::sin(gamma);
        std::vector<const CORVAPt*> used;
        double rho = 0.0;
        // The selection is renewed in each step, because the apex moves and points may fall behind
        // it or come back.
        for (const CORVAPt& p : local.m_vPoints)
            if (above(p, rho))
                used.push_back(&p);
        const int rows = static_cast<int>(used.size());
        if (rows < 4)
            return -1;
        // LAPACK returns the four unknowns in b, so b must be long enough for the larger of rows
        // and columns.
        const int ldb = std::max(rows, columns);
        a.assign(static_cast<size_t>(rows) * columns, 0.0f);
        b.assign(static_cast<size_t>(ldb), 0.0f);
        for (int i = 0; i < rows; ++i) {
            const CORVAPt& p = *used[static_cast<size_t>(i)];
            const double dx = p.x - cx, dy = p.y - cy;
            const double r = std::sqrt(dx * dx + dy * dy);
            const double residual = (r - radius) * c - p.z * s;
            // Derivatives of the residual by cx, cy, radius and gamma, in the order in which the
            // solution is added below. The right side is the negative residual, so the step
            // reduces it.
            const double entries[4] = {-c * dx / r, -c * dy / r, -c, -(r - radius) * s - p.z * c};
            // LAPACK expects the matrix column by column.
            for (int j = 0; j < columns; ++j)
                a[static_cast<size_t>(i) + static_cast<size_t>(rows) * j] = static_cast<float>(entries[j]);
            b[static_cast<size_t>(i)] = static_cast<float>(-residual);
        }
        // Zeros let sgelsx order all columns freely. It overwrites the array with its permutation,
        // so the reset is needed in every step.
        pivots.assign(columns, 0);
        work.assign(static_cast<size_t>(
                        std::max(std::min(rows, columns) + 3 * columns, 2 * std::min(rows, columns) + nrhs)),
                    0.0f);
        const float rcond = 1e-8f;
        int rank = 0, info = 0;
        sgelsx_(&rows, &columns, &nrhs, a.data(), &rows, b.data(), &ldb, pivots.data(), &rcond, &rank, work.data(),
                &info);
        if (info != 0)
            return -1;
        cx += b[0];
        cy += b[1];
        radius += b[2];
        // The clamp keeps the tangent away from zero, by which the apex height is divided.
        gamma = std::clamp(gamma + static_cast<double>(b[3]), MinAngle, MaxAngle);
        if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(radius))
            return -1;
    }
    const double c = std::cos(gamma), s = std::sin(gamma);
    double sum = 0.0;
    int counted = 0;
    // Measured with the final values over the points that now lie above the apex; their number may
    // have changed since the last step, hence the new count.
    for (const CORVAPt& p : local.m_vPoints) {
        double rho = 0.0;
        if (!above(p, rho))
            continue;
        sum += std::fabs((rho - radius) * c - p.z * s);
        ++counted;
    }
    if (counted < 4)
        return -1;
    const float apexLocal[3] = {static_cast<float>(cx), static_cast<float>(cy),
                                static_cast<float>(-radius / std::tan(gamma))};
    const float baseLocal[3] = {static_cast<float>(cx), static_cast<float>(cy), 0.0f};
    m_MathCore.InverseTransformPoint(apexLocal, apex, R, t);
    m_MathCore.InverseTransformPoint(baseLocal, basePoint, R, t);
    std::copy(d, d + 3, direction);
    r0 = static_cast<float>(radius);
    halfAngle = static_cast<float>(gamma);
    meanDistance = static_cast<float>(sum / counted);
    return 0;
}

// Finds the axis point level with the highest cloud point, seen along the stored direction. Apex
// and direction come from constraintValues, so the cloud must be in the caller's units, not the
// normalised ones. An empty cloud or a zero direction leaves point unchanged.
void CCalcMinMaxCone::GetTopAxisPoint(CObjPtCloud& cloud, float* point)
{
    const std::vector<double>& v = constraintValues;
    const float b[3] = {static_cast<float>(v[slotB]), static_cast<float>(v[slotB + 1]),
                        static_cast<float>(v[slotB + 2])};
    float d[3] = {static_cast<float>(v[slotD]), static_cast<float>(v[slotD + 1]), static_cast<float>(v[slotD + 2])};
    if (cloud.m_vPoints.empty() || m_MathCore.Normalize(d[0], d[1], d[2]) != 0)
        return;
    // Starting at minus infinity lets a cloud entirely behind the apex, with negative positions
    // along the axis, still yield a point.
    float best = -std::numeric_limits<float>::infinity();
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float w[3] = {p.x, p.y, p.z};
        float t = 0.0f, foot[3];
        m_MathCore.ProjectPointOnLine(w, b, d, &t, foot);
        if (t > best) {
            best = t;
            std::copy(foot, foot + 3, point);
        }
    }
}
