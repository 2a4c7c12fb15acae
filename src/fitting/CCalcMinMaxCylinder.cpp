/*
 * Fits a cylinder to a point cloud for the min-max framework: Chebyshev zone, circumscribing or
 * inscribing. A start axis comes from least-squares circles seen along candidate directions, and
 * the pose then lives in the base class's frame, where the axis is z through the origin.
 * GetConstraintRow describes each point to the LP, ApplyStep folds the solution into the frame and
 * the radius, and GetDistance measures against both. These steps use shifted and scaled
 * coordinates; constraintValues holds world values from ReportResult on. AfterFit and
 * CreateResultObjects read what ReportResult stored, so they have to run after it.
 */
#include "fitting/CCalcMinMaxCylinder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/CORVAMonitor.h"
#include "fitting/CCalcFitCircle.h"
#include "fitting/MinMaxDirections.h"
#include "objects/CObjCylinder.h"
#include "objects/CloudObjectUtils.h"
#include "objects/MeshObjectUtils.h"
#include "objects/PrimitiveObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "pointcloud/CORVAEditFunc.h"

namespace {

// |(p - a) x d| for a unit d, in double.
double AxisDistance(const CORVAPt& p, const double* a, const double* d)
{
    const double v[3] = {p.x - a[0], p.y - a[1], p.z - a[2]};
    // The length of this cross product is |v| times the sine of the angle to d, which equals the
    // distance only because d has length 1.
    const double c[3] = {v[1] * d[2] - v[2] * d[1], v[2] * d[0] - v[0] * d[2], v[0] * d[1] - v[1] * d[0]};
    return std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
}

// Start values and fixed values both count as given here. They part ways later: a start value is
// released for the iteration, a fixed one is held.
bool Given(int kind) { return kind == CORVAMinMaxFitBase::kindStart || kind == CORVAMinMaxFitBase::kindFixed; }

// Candidate directions from which one more thread of the direction search
// pays (each is a transform, a circle and a score of up to 100 points), as
// for the least-squares cylinder's start scan.
constexpr size_t kSearchGrain = 256;
// Fewer points give no circle: the search then runs on one thread.
constexpr size_t kSearchLeastPoints = 3;

// The least-squares circle of `cloud` seen along `direction`; `local`
// receives the cloud in the direction's frame. It reads `cloud` only once
// the cloud's average point distance is known (the transform copies it), so
// threads with their own `local` and `circle` may share one cloud.
int CircleAcross(const CORVAMathCore& math, CCalcFitCircle& circle, CObjPtCloud& cloud, CObjPtCloud& local,
                 const float* direction, float* axisPoint, float& radius)
{
    // Checked first because the frame's origin is taken from the first point.
    if (cloud.m_vPoints.empty())
        return -1;
    // An origin on the cloud keeps the local coordinates about as small as the cloud itself, which
    // preserves float precision when the cloud lies far from zero.
    const CORVAPt& first = cloud.m_vPoints.front();
    const float origin[3] = {first.x, first.y, first.z};
    const float zero[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    float R[9], t[3];
    math.ComputeAlignmentTransform(origin, zero, direction, up, R, t, false);
    local.m_vPoints.clear();
    orvena::objects::TransformCloud(cloud, local, R, t);
    float centre[3] = {0, 0, 0}, r = 0.0f;
    if (circle.FitCircleXY(local, centre, &r) != 0)
        return -1;
    // A circle that is not finite counts as a failure. Since this is tested before anything is
    // written, axisPoint and radius stay untouched on -1.
    if (!std::isfinite(centre[0]) || !std::isfinite(centre[1]) || !std::isfinite(r))
        return -1;
    // The result is some point on the axis, at no particular height; ComputeInitialValues later
    // slides it to the height of the cloud centre.
    math.InverseTransformPoint(centre, axisPoint, R, t);
    radius = r;
    return 0;
}

// One candidate of the direction search: its circle and score.
struct SearchSlot {
    // Sum over the points of |distance from the axis - radius|. No division by the point count is
    // needed, because every candidate is scored on the same points.
    double score = 0.0;
    float axisPoint[3] = {0, 0, 0};
    float radius = 0.0f;
    // Stays false when the circle fails, which keeps the score of 0.0 from winning the comparison.
    bool fitted = false;
};

}   // namespace

// The seven constraint values are D x, y, z, then B x, y, z, then R: the z axis through the origin
// with radius 1. The default D must not be zero, because ComputeInitialValues normalizes it even
// when no direction was given and gives up if that fails.
CCalcMinMaxCylinder::CCalcMinMaxCylinder()
{
    objectKind = 5;
    params = {0.0, 0.0, 0.0, 0.0, 1.0};
    paramKinds = {kindNone, kindNone, kindNone, kindNone, kindNonNegative};
    constraintValues = {0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    constraintKinds = {kindNone, kindNone, kindNone, kindNone, kindNone, kindNone, kindNonNegative};
}

CCalcMinMaxCylinder::~CCalcMinMaxCylinder() {}

int CCalcMinMaxCylinder::GetMaxPointsPerLP() const { return 500; }

// The limit is a squared length, so it can be compared with rho^2 without taking a root. With a
// radius of 20 it is (0.02)^2 = 0.0004.
float CCalcMinMaxCylinder::GetTolerance() const
{
    const float r = 0.001f * static_cast<float>(params[4]);
    return r * r;
}

// Applies the transpose of the rotation used in GetDistance, which is its inverse. Neither
// translation nor scale is applied, so a length keeps the fit's scaled units.
void CCalcMinMaxCylinder::ToWorldVector(const float* v, float* out) const
{
    const double* R = frame.m_dR;
    for (int k = 0; k < 3; ++k)
        out[k] = static_cast<float>(R[3 * k] * v[0] + R[3 * k + 1] * v[1] + R[3 * k + 2] * v[2]);
}

// Undoes the two stages in reverse order: first the frame, then the scaling and the shift. With
// scale 2 and shift 10, a working coordinate of 6 becomes 6 / 2 + 10 = 13.
void CCalcMinMaxCylinder::ToWorldPoint(const float* q, float* out) const
{
    frame.InverseTransformPoint(q[0], q[1], q[2], out[0], out[1], out[2]);
    for (int k = 0; k < 3; ++k)
        out[k] = out[k] / scale + shift[k];
}

// Moves b to the origin and turns d onto +z. The matrix entries are handed over in steps of three;
// passing them in sequence would transpose the rotation and so turn the frame the opposite way.
void CCalcMinMaxCylinder::SetFrame(const float* b, const float* d)
{
    const float zero[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    float R[9], t[3];
    m_MathCore.ComputeAlignmentTransform(b, zero, d, up, R, t, false);
    frame.SetFromMatrix(R[0], R[3], R[6], R[1], R[4], R[7], R[2], R[5], R[8], t[0], t[1], t[2]);
}

// Every check comes before the first assignment, so a rejected call leaves the stored constraints
// as they were. Values are stored in world units and the direction in its given length;
// ComputeInitialValues converts and normalizes them.
int CCalcMinMaxCylinder::SetConstraints(const float* position, const float* direction1, const float*, float radius,
                                        float, const int* kinds, int fitType)
{
    Log("Cylinder parameters: phiX, phiY, cX, cY, r\n");
    if (fitType < fitChebyshev || fitType >= fitTangential)
        return evWrongParameters;
    // For these two types the radius is the quantity being optimized: ApplyStep overwrites it with
    // the objective after each step, so it could not be held. A start radius is still accepted.
    if ((fitType == fitCircumscribing || fitType == fitInscribing) && kinds[groupRadius] == kindFixed)
        return evWrongParameters;
    const int kD = kinds[groupDirection1], kB = kinds[groupPosition], kR = kinds[groupRadius];
    if (Given(kD)) {
        const double length = std::sqrt(static_cast<double>(direction1[0]) * direction1[0] +
                                        static_cast<double>(direction1[1]) * direction1[1] +
                                        static_cast<double>(direction1[2]) * direction1[2]);
        // Written as a negated comparison so that a NaN length is rejected too.
        if (!(length >= 0.001))
            return evWrongParameters;
        for (int k = 0; k < 3; ++k)
            constraintValues[slotD + k] = direction1[k];
        Log("Fixed direction: %.8f, %.8f, %.8f\n", static_cast<double>(direction1[0]),
            static_cast<double>(direction1[1]), static_cast<double>(direction1[2]));
    }
    if (Given(kB)) {
        for (int k = 0; k < 3; ++k)
            constraintValues[slotB + k] = position[k];
        Log("Fixed center: %.8f, %.8f, %.8f\n", static_cast<double>(position[0]), static_cast<double>(position[1]),
            static_cast<double>(position[2]));
    }
    if (Given(kR)) {
        constraintValues[slotR] = radius;
        Log("Fixed radius: %.8f\n", static_cast<double>(radius));
    }
    // The three components of a vector share one kind. A kind that is neither start nor fixed
    // becomes kindNone, while the radius falls back to kindNonNegative.
    for (int k = 0; k < 3; ++k) {
        constraintKinds[slotD + k] = Given(kD) ? kD : kindNone;
        constraintKinds[slotB + k] = Given(kB) ? kB : kindNone;
    }
    constraintKinds[slotR] = Given(kR) ? kR : kindNonNegative;
    return 0;
}

int CCalcMinMaxCylinder::CheckInput(CObjPtCloud& cloud)
{
    // A cylinder has five free parameters: two tilts, two shifts across the axis and the radius.
    // Fewer than five points cannot determine them.
    if (cloud.m_vPoints.size() < 5) {
        Log("Too less points!\n");
        return evInsufficientPts;
    }
    if (AllPointsIdentical(cloud) || AllPointsCollinearOrCoplanar(cloud))
        return evDegeneratePtPos;
    return 0;
}

// Works in the shared members circleFit and m_LocalCloud, so it must not run on several threads at
// once; the parallel search calls CircleAcross with its own objects instead.
int CCalcMinMaxCylinder::FitCircleAcrossDirection(CObjPtCloud& cloud, const float* direction, float* axisPoint,
                                                  float& radius)
{
    return CircleAcross(m_MathCore, circleFit, cloud, m_LocalCloud, direction, axisPoint, radius);
}

// Tries each candidate direction, fits a circle across it and keeps the one whose cylinder lies
// closest to the points. The outputs are written only after a winner is known, so -1 leaves them
// untouched.
int CCalcMinMaxCylinder::SearchInitialDirection(CObjPtCloud& cloud, double step, float* direction, float* axisPoint,
                                                float& radius)
{
    const std::vector<double> directions = orvena::fitting::HemisphereDirections(step);
    // The directions are stored flat as x, y, z triples, so 3000 numbers make 1000 candidates.
    const int tried = static_cast<int>(directions.size() / 3);
    std::vector<SearchSlot> slots(static_cast<size_t>(tried));
    // The transform copies the average point distance of the cloud, which the
    // cloud works out on the first request: asked here, before the threads,
    // they only read the cloud.
    cloud.GetAveragePointDistance();
    const int threads = cloud.m_vPoints.size() < kSearchLeastPoints
                            ? 1
                            : orvena::objects::MeshLoopThreads(static_cast<size_t>(tried), kSearchGrain);
    // Every candidate writes its own slot; the choice below walks the slots in
    // candidate order, so the thread count does not change the winner.
#pragma omp parallel num_threads(threads)
    {
        // Declared inside the parallel region so that each thread has its own fitter and scratch
        // cloud, reused for all candidates of that thread.
        CCalcFitCircle circle;
        CObjPtCloud local;
#pragma omp for schedule(static)
        for (int i = 0; i < tried; ++i) {
            const double* dd = &directions[3 * static_cast<size_t>(i)];
            const float d[3] = {static_cast<float>(dd[0]), static_cast<float>(dd[1]), static_cast<float>(dd[2])};
            SearchSlot& slot = slots[static_cast<size_t>(i)];
            if (CircleAcross(m_MathCore, circle, cloud, local, d, slot.axisPoint, slot.radius) != 0)
                continue;
            slot.fitted = true;
            // The score is measured on the cloud as passed in and in double, with the circle's
            // centre already turned back from the candidate's frame.
            const double ad[3] = {slot.axisPoint[0], slot.axisPoint[1], slot.axisPoint[2]};
            double score = 0.0;
            for (const CORVAPt& p : cloud.m_vPoints)
                score += std::fabs(AxisDistance(p, ad, dd) - slot.radius);
            slot.score = score;
        }
    }
    // Only a strictly smaller score replaces the best, so of equal scores the
    // first candidate wins; a score that is not below infinity never does.
    int fitted = 0, best = -1;
    double bestScore = std::numeric_limits<double>::infinity();
    for (int i = 0; i < tried; ++i) {
        const SearchSlot& slot = slots[static_cast<size_t>(i)];
        if (!slot.fitted)
            continue;
        ++fitted;
        if (slot.score < bestScore) {
            bestScore = slot.score;
            best = i;
        }
    }
    Log("Ini: calculated %d/%d fit circles\n", fitted, tried);
    // Reached when no circle could be fitted, and also when no fitted candidate had a score below
    // infinity.
    if (best < 0)
        return -1;
    const SearchSlot& winner = slots[static_cast<size_t>(best)];
    for (int k = 0; k < 3; ++k) {
        direction[k] = static_cast<float>(directions[3 * static_cast<size_t>(best) + static_cast<size_t>(k)]);
        axisPoint[k] = winner.axisPoint[k];
    }
    radius = winner.radius;
    return 0;
}

// Finds the start axis and radius, places the frame on them and turns the user's constraints into
// parameter kinds. Given values replace the estimated ones, whether they are start values or
// fixed.
int CCalcMinMaxCylinder::ComputeInitialValues(CObjPtCloud& cloud)
{
    ScopedStopwatch watch(m_pMonitor, "Ini cylinder");
    const int kD = constraintKinds[slotD], kB = constraintKinds[slotB], kR = constraintKinds[slotR];
    // The direction's kind governs both tilts, and the base point's kind both shifts.
    paramKinds = {kD, kD, kB, kB, kR};
    float d[3] = {static_cast<float>(constraintValues[slotD]), static_cast<float>(constraintValues[slotD + 1]),
                  static_cast<float>(constraintValues[slotD + 2])};
    if (m_MathCore.Normalize(d[0], d[1], d[2]) != 0)
        return evWrongParameters;
    // World to working coordinates, the inverse of ToWorldPoint: with shift 10 and scale 2, a
    // world value of 13 becomes 6.
    float b[3];
    for (int k = 0; k < 3; ++k)
        b[k] = (static_cast<float>(constraintValues[slotB + k]) - shift[k]) * scale;
    float r = scale * static_cast<float>(constraintValues[slotR]);

    float axisPoint[3], circleRadius = 0.0f;
    // A given direction needs a single circle, taken over the full cloud. Without one, the search
    // costs a circle per candidate, so larger clouds are sampled first.
    if (Given(kD)) {
        if (FitCircleAcrossDirection(cloud, d, axisPoint, circleRadius) != 0) {
            Log("Ini: calculated %d/%d fit circles\n", 0, 1);
            watch.Cancel();
            return evCalculationFailed;
        }
    } else {
        CObjPtCloud sample;
        CObjPtCloud* searched = &cloud;
        if (cloud.m_vPoints.size() > static_cast<size_t>(SearchPoints)) {
            CORVAEditFunc edit;
            edit.SampleCloudRandomly(cloud, sample, SearchPoints);
            searched = &sample;
        }
        if (SearchInitialDirection(*searched, SearchStep, d, axisPoint, circleRadius) != 0) {
            watch.Cancel();
            return evCalculationFailed;
        }
    }
    float centre[3], foot[3], param = 0.0f;
    cloud.GetCenter(centre);
    // The foot of the cloud centre puts the frame's origin at the middle of the data. That keeps
    // the heights, and with them the lever arms of the tilt terms in GetConstraintRow, short.
    m_MathCore.ProjectPointOnLine(centre, axisPoint, d, &param, foot);
    if (!Given(kR))
        r = circleRadius;
    if (!Given(kB))
        std::copy(foot, foot + 3, b);
    SetFrame(b, d);
    params = {0.0, 0.0, 0.0, 0.0, r};

    // Probe compensation moves points away from the axis, so it needs the first frame before it
    // can run. The circle is then fitted again to the moved points, which may shift the axis and
    // the radius; the direction is kept.
    if (!probeRadii.empty()) {
        CObjPtCloud compensated;
        ApplyProbeRadius(cloud, compensated);
        if (FitCircleAcrossDirection(compensated, d, axisPoint, circleRadius) != 0) {
            watch.Cancel();
            return evCalculationFailed;
        }
        if (!Given(kR))
            r = circleRadius;
        if (!Given(kB)) {
            compensated.GetCenter(centre);
            m_MathCore.ProjectPointOnLine(centre, axisPoint, d, &param, foot);
            std::copy(foot, foot + 3, b);
        }
        SetFrame(b, d);
    }
    // The first four parameters start at zero because the frame already holds the whole pose.
    params = {0.0, 0.0, 0.0, 0.0, r};
    // A start value has done its work once the frame is built, so its parameters are released.
    // Fixed ones keep their kind and stay out of the iteration.
    for (int k = 0; k < 4; ++k)
        if (paramKinds[k] == kindStart)
            paramKinds[k] = kindNone;
    paramKinds[4] = paramKinds[4] == kindFixed ? kindFixed : kindNonNegative;
    // Stores the unit direction. ReportResult does not replace a fixed direction, so this is the
    // one that later steps read.
    for (int k = 0; k < 3; ++k) {
        constraintValues[slotD + k] = d[k];
    }
    Log("Initial values: B = %f  %f  %f, D = %f  %f  %f, R = %f\n", static_cast<double>(b[0]),
        static_cast<double>(b[1]), static_cast<double>(b[2]), static_cast<double>(d[0]), static_cast<double>(d[1]),
        static_cast<double>(d[2]), static_cast<double>(r));
    return 0;
}

// Returns the signed distance from the surface: positive outside, negative inside. The optional
// deviation runs from the nearest surface point to the point, turned to world axes but still in
// scaled units.
float CCalcMinMaxCylinder::GetDistance(const float* point, float* deviation)
{
    // The local x and y of Local, written out here: the framework measures
    // every point of the cloud through this call several times a pass, and
    // the local z is not needed.
    const double* R = frame.m_dR;
    const float q[2] = {static_cast<float>(R[0] * point[0] + R[3] * point[1] + R[6] * point[2] + frame.m_dTx),
                        static_cast<float>(R[1] * point[0] + R[4] * point[1] + R[7] * point[2] + frame.m_dTy)};
    const float r = static_cast<float>(params[4]);
    const float rho = std::sqrt(q[0] * q[0] + q[1] * q[1]);
    if (deviation) {
        float v[3];
        if (rho > 0.0f) {
            // Subtracts the surface point on the same ray. For q = (3, 4) and r = 4, rho is 5, the
            // vector is (0.6, 0.8) and the distance is 1.
            v[0] = q[0] - q[0] * r / rho;
            v[1] = q[1] - q[1] * r / rho;
        } else {
            // On the axis all surface points are equally near, so the one on +x is used. The
            // vector then has length r, matching the returned distance of -r.
            v[0] = -r;
            v[1] = 0.0f;
        }
        v[2] = 0.0f;
        ToWorldVector(v, deviation);
    }
    return rho - r;
}

// Writes the point's linearized coefficients for the two tilts, the two shifts and the radius. -1
// means the point yields no row, because it is too close to the axis or the row has fewer than
// four entries.
int CCalcMinMaxCylinder::GetConstraintRow(const float* point, std::vector<float>& row)
{
    float q[3];
    ToFrame(point, q);
    const float rho2 = q[0] * q[0] + q[1] * q[1];
    // A point on the axis has no direction, whatever the tolerance.
    if (rho2 < tolerance || rho2 == 0.0f || row.size() < 4)
        return -1;
    const float rho = std::sqrt(rho2);
    // The tilt terms grow with the height q[2]; a point at height 0 says nothing about the tilt.
    // For q = (3, 4, 10), rho is 5 and the row is 8, -6, -0.6, -0.8, -1.
    row[0] = q[1] * q[2] / rho;
    row[1] = -q[0] * q[2] / rho;
    row[2] = -q[0] / rho;
    row[3] = -q[1] / rho;
    // A row of four entries is accepted for a problem without a radius unknown.
    if (row.size() > 4)
        row[4] = -1.0f;
    return 0;
}

// Takes over one LP solution: x[1] and x[2] turn the frame, x[3] and x[4] shift it, and x[5], if
// present, changes the radius. x[0] is not used here.
int CCalcMinMaxCylinder::ApplyStep(CObjPtCloud& cloud, double& objective, const std::vector<double>& x, int fitType)
{
    if (x.size() < 5)
        return -1;
    CORVAQTrafo step;
    // The shift along z is zero because sliding a cylinder along its own axis changes no distance.
    step.SetFromAnglesAndShift(x[1], x[2], x[3], x[4], 0.0);
    // The step is folded into the frame instead of being added to params, so the next
    // linearization again starts from zero angles and shifts.
    frame.CopyFrom(step.Compose(frame));
    if (fitType == fitChebyshev || fitType == fitTangential) {
        // The radius has to change before the objective is computed, since GetDistance measures
        // against params[4].
        if (x.size() > 5)
            params[4] += x[5];
        objective = ComputeObjective(cloud, fitChebyshev);
    } else {
        // Here the radius is measured from the points about the new axis and becomes the objective
        // itself; an x[5] from the LP is ignored.
        objective = ComputeObjective(cloud, fitType);
        params[4] = objective;
    }
    return 0;
}

// Copies the cloud and moves each point that has a probe radius along its perpendicular from the
// axis: outward for a positive radius, inward for a negative one. It uses the current frame, so
// SetFrame must have been called.
void CCalcMinMaxCylinder::ApplyProbeRadius(CObjPtCloud& cloud, CObjPtCloud& out)
{
    out = cloud;
    const float zAxis[3] = {0, 0, 1};
    float axis[3], fallback[3] = {1, 0, 0};
    ToWorldVector(zAxis, axis);
    // A point exactly on the axis has no radial direction of its own, so it is moved along this
    // perpendicular.
    GetPerpendicular(axis, fallback);
    for (size_t i = 0; i < out.m_vPoints.size(); ++i) {
        CORVAPt& p = out.m_vPoints[i];
        const float* radius = ProbeRadiusOf(p, i);
        if (!radius)
            continue;
        const float probe = *radius;
        const float w[3] = {p.x, p.y, p.z};
        float q[3];
        ToFrame(w, q);
        const float rho = std::sqrt(q[0] * q[0] + q[1] * q[1]);
        float move[3];
        if (rho > 0.0f) {
            // The zero z component keeps the point at its height along the axis.
            const float v[3] = {q[0] / rho, q[1] / rho, 0.0f};
            ToWorldVector(v, move);
        } else {
            std::copy(fallback, fallback + 3, move);
        }
        p.x += probe * move[0];
        p.y += probe * move[1];
        p.z += probe * move[2];
    }
}

// The axis passes through the frame's origin, so the sector is measured about (0, 0). The second
// angle is left unchanged.
int CCalcMinMaxCylinder::ComputeSectorAngle(CObjPtCloud& cloud, double& angle, double&)
{
    ComputeSectorAngle2D(cloud, 0.0f, 0.0f, angle);
    return 0;
}

// Converts the fitted frame and radius to world units for the caller and for constraintValues.
// Fixed quantities are skipped, so the caller keeps the exact values it passed in.
void CCalcMinMaxCylinder::ReportResult(CObjPtCloud& cloud, int, float* position, float*, float* direction1, float*,
                                       float& radius, float&, float& length)
{
    std::vector<double>& v = constraintValues;
    if (paramKinds[0] != kindFixed) {
        const float zAxis[3] = {0, 0, 1};
        float d[3];
        ToWorldVector(zAxis, d);
        for (int k = 0; k < 3; ++k) {
            v[slotD + k] = d[k];
            direction1[k] = d[k];
        }
    }
    if (paramKinds[4] != kindFixed) {
        v[slotR] = static_cast<float>(params[4]) / scale;
        radius = static_cast<float>(v[slotR]);
    }
    float zmin = 0.0f, zmax = 0.0f;
    bool first = true;
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float w[3] = {p.x, p.y, p.z};
        float q[3];
        ToFrame(w, q);
        // The first point sets both limits; otherwise the initial 0 would count as a height even
        // if all points lie on one side of it. An empty cloud gives length 0.
        if (first || q[2] < zmin)
            zmin = q[2];
        if (first || q[2] > zmax)
            zmax = q[2];
        first = false;
    }
    length = (zmax - zmin) / scale;
    // Any point on the axis would describe the same cylinder; the height of the lowest point is
    // chosen, so that B and the top enclose the data.
    if (paramKinds[2] != kindFixed) {
        const float q[3] = {0.0f, 0.0f, zmin};
        float b[3];
        ToWorldPoint(q, b);
        for (int k = 0; k < 3; ++k) {
            v[slotB + k] = b[k];
            position[k] = b[k];
        }
    }
    const float top[3] = {0.0f, 0.0f, zmax};
    ToWorldPoint(top, m_fTop);
    Log("B = %.8f  %.8f  %.8f, D = %.8f  %.8f  %.8f, R = %.8f\n", v[slotB], v[slotB + 1], v[slotB + 2], v[slotD],
        v[slotD + 1], v[slotD + 2], v[slotR]);
    Log("T = %.8f  %.8f  %.8f, L = %.8f\n", static_cast<double>(m_fTop[0]), static_cast<double>(m_fTop[1]),
        static_cast<double>(m_fTop[2]), static_cast<double>(length));
    // This log line states the same axis through the foot of the cloud centre, and the diameter
    // instead of the radius. The centre is converted first because B is already in world units.
    float centre[3], foot[3], param = 0.0f;
    cloud.GetCenter(centre);
    for (int k = 0; k < 3; ++k)
        centre[k] = centre[k] / scale + shift[k];
    float b[3] = {static_cast<float>(v[slotB]), static_cast<float>(v[slotB + 1]), static_cast<float>(v[slotB + 2])};
    float d[3] = {static_cast<float>(v[slotD]), static_cast<float>(v[slotD + 1]), static_cast<float>(v[slotD + 2])};
    m_MathCore.Normalize(d[0], d[1], d[2]);
    m_MathCore.ProjectPointOnLine(centre, b, d, &param, foot);
    Log("\nNIST: B = %.8f  %.8f  %.8f, D = %.8f  %.8f  %.8f, 2R = %.8f\n\n", static_cast<double>(foot[0]),
        static_cast<double>(foot[1]), static_cast<double>(foot[2]), static_cast<double>(d[0]),
        static_cast<double>(d[1]), static_cast<double>(d[2]), 2.0 * v[slotR]);
}

// Measures the points against the stored result, independently of the frame, and only logs. No
// shift or scale is applied, so the cloud must be in world units.
void CCalcMinMaxCylinder::AfterFit(CObjPtCloud& cloud)
{
    const std::vector<double>& v = constraintValues;
    double d[3] = {v[slotD], v[slotD + 1], v[slotD + 2]};
    m_MathCore.NormalizeDouble(d[0], d[1], d[2]);
    const double b[3] = {v[slotB], v[slotB + 1], v[slotB + 2]};
    const double R = v[slotR];
    double outer = 0.0, inner = 0.0;
    for (const CORVAPt& p : cloud.m_vPoints) {
        const double a = AxisDistance(p, b, d);
        // The two sides are tracked separately: with R = 10 and distances 10.02 and 9.97, outer is
        // 0.02 and inner is 0.03.
        if (a > R)
            outer = std::max(outer, a - R);
        else
            inner = std::max(inner, R - a);
    }
    Log("3D calculation: max outer dist = %.8f, max inner dist = %.8f\n", outer, inner);
}

// Projects the points onto the stored axis, moves B to the foot with the smallest parameter and
// writes the one with the largest to `top`. With an empty cloud or a zero direction, neither is
// changed.
void CCalcMinMaxCylinder::GetAxisEnds(CObjPtCloud& cloud, float* top)
{
    std::vector<double>& v = constraintValues;
    float b[3] = {static_cast<float>(v[slotB]), static_cast<float>(v[slotB + 1]), static_cast<float>(v[slotB + 2])};
    float d[3] = {static_cast<float>(v[slotD]), static_cast<float>(v[slotD + 1]), static_cast<float>(v[slotD + 2])};
    if (cloud.m_vPoints.empty() || m_MathCore.Normalize(d[0], d[1], d[2]) != 0)
        return;
    float lo = std::numeric_limits<float>::infinity(), hi = -lo, low[3] = {}, high[3] = {};
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float w[3] = {p.x, p.y, p.z};
        float t = 0.0f, foot[3];
        m_MathCore.ProjectPointOnLine(w, b, d, &t, foot);
        if (t < lo) {
            lo = t;
            std::copy(foot, foot + 3, low);
        }
        // Not an else branch: the first point must set both ends, and for a single point they
        // coincide.
        if (t > hi) {
            hi = t;
            std::copy(foot, foot + 3, high);
        }
    }
    // B is replaced only after the loop, which projects onto the copy in b.
    for (int k = 0; k < 3; ++k) {
        v[slotB + k] = low[k];
        top[k] = high[k];
    }
}

// Adds the cloud in frame coordinates to the document, for viewing along the axis. The heights are
// kept in z despite the object's name.
void CCalcMinMaxCylinder::ShowLocalCloud(CObjPtCloud& cloud)
{
    if (!m_pDoc)
        return;
    auto* local = new CObjPtCloud;
    local->m_vPoints.reserve(cloud.m_vPoints.size());
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float w[3] = {p.x, p.y, p.z};
        float q[3];
        ToFrame(w, q);
        // Copying the whole point first carries its other attributes along; only the coordinates
        // are replaced.
        CORVAPt l = p;
        l.x = q[0];
        l.y = q[1];
        l.z = q[2];
        local->m_vPoints.push_back(l);
    }
    local->ComputeBoundingBox();
    local->SetName("2D cloud");
    m_pDoc->AddObject(nullptr, local, 0);
    if (m_pView) {
        // The axis meets the local xy plane at the origin, so the marker shows the centre of the
        // circle.
        const float origin[3] = {0, 0, 0};
        m_pView->AddMarkerPoint(origin, 5.0f, 0);
    }
}

// Builds the cylinder from constraintValues and m_fTop, so ReportResult must have filled both.
// Without a document nothing is created.
void CCalcMinMaxCylinder::CreateResultObjects(CObjPtCloud& source, int fitType)
{
    if (!m_pDoc)
        return;
    const std::vector<double>& v = constraintValues;
    auto* cylinder = new CObjCylinder(0);
    cylinder->SetBaseCenter(static_cast<float>(v[slotB]), static_cast<float>(v[slotB + 1]),
                            static_cast<float>(v[slotB + 2]));
    cylinder->SetTopCenter(m_fTop[0], m_fTop[1], m_fTop[2]);
    cylinder->SetRadius(static_cast<float>(v[slotR]));
    // Computed after the ends and the radius are set, since the box depends on them.
    cylinder->ComputeBoundingBox();
    m_pDoc->AddObject(&source, cylinder, 1);
    cylinder->SetPointSize(orvena::objects::GetDefaultPointSize(m_pApp) + 1.0f);
    // Any type other than circumscribing and inscribing gets the Chebyshev label.
    cylinder->SetStatus(fitType == fitCircumscribing ? "Circumscribing cylinder"
                        : fitType == fitInscribing   ? "Inscribing cylinder"
                                                     : "Chebyshev cylinder");
}
