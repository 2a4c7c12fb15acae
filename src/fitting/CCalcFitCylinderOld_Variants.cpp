// The older cylinder fitter's variants that no command reaches: other starts
// (line fit, direction search, normals, quadric), the iteration with a stop
// test on a sample, the damped iteration, and helpers on fitted cylinders.

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/CCalcFitLine.h"
#include "core/CCalcFitPlane.h"
#include "core/CFitMath.h"
#include "core/CMathFloatMatrix.h"
#include "core/CMathFloatVector.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAPoint.h"
#include "core/Vec3.h"
#include "fitting/CCalcFitCylinderOld.h"
#include "fitting/CCalcFitCylinderOldFrame.h"
#include "fitting/CMultiDiffCheck.h"
#include "fitting/CRegMathCore.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPointCloud.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVARandom.h"

namespace {

using orvena::fitting::oldcylinder::EvaluateCylinder;
using orvena::fitting::oldcylinder::Rotation;

// Two more than the five parameters of a cylinder (two shifts, two angles, the radius).
// EvaluateResiduals2 gives up below this.
constexpr int kMinUsedPoints = 7;
constexpr double kTwoPi = 2.0 * M_PI;

using orvena::core::Copy3;

float Norm3(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Distance of p from the line through a with unit direction d.
float AxisDistance(const float* p, const float* a, const float* d)
{
    // Removes from p - a its part along the axis; what remains is perpendicular to it. t is a
    // length only if d is a unit vector, otherwise the result is wrong.
    const float w[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const float t = w[0] * d[0] + w[1] * d[1] + w[2] * d[2];
    const float r[3] = {w[0] - t * d[0], w[1] - t * d[1], w[2] - t * d[2]};
    return Norm3(r);
}

// Unit direction from a to b; false when they coincide.
bool UnitAxis(const float* a, const float* b, float* d)
{
    const float v[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float length = Norm3(v);
    // The negated comparison also refuses a NaN length, and the second test an overflowed one. d
    // isn't written when the result is false, so a caller that goes on regardless has to preset
    // it.
    if (!(length > 0.0f) || !std::isfinite(length))
        return false;
    for (int k = 0; k < 3; ++k)
        d[k] = v[k] / length;
    return true;
}

}   // namespace

// ---- starts -------------------------------------------------------------------------------

int CCalcFitCylinderOld::FitCylinderFromLine(CObjPointCloud& cloud, float* base, float* top, float* radius)
{
    // The tolerance is one hundredth of the mean point spacing and is a member, so it has to be
    // set before the start and the iteration run.
    m_fTolerance = 0.01f * cloud.GetAveragePointDistance();
    if (cloud.GetNumPoints() < 5)
        return 1;
    // The fit works on local copies; the caller's base, top and radius are written only after
    // every step has succeeded.
    float b[3], t[3], r = 0.0f, e = 0.0f;
    if (StartFromLineFit(cloud, b, t, &r) != 0)
        return 1;
    if (IterateGaussNewton(cloud, b, t, &r, &e) != 0)
        return 1;
    // The iteration settles the axis as a line; this step then sets its two ends from the points.
    TrimAxisToPoints(cloud, b, t);
    Copy3(b, base);
    Copy3(t, top);
    *radius = r;
    return 0;
}

// Uses the fitted line through the points as the axis and their mean distance from it as the
// radius. This suits clouds that are long compared with their width, since only then does the best
// line run along the axis.
int CCalcFitCylinderOld::StartFromLineFit(const CObjPointCloud& cloud, float* base, float* top, float* radius)
{
    float c[3], d[3];
    if (CCalcFitLine().FitLineToObjPointCloud(cloud, c, d) != 0)
        return -1;
    // A centre at the origin would give an axis of no length.
    const float distance = Norm3(c);
    // The second axis point lies as far from c as c lies from the origin: for c = (3, 4, 0) it is
    // c + 5 d. This keeps the axis length in proportion to the coordinates, so that it isn't lost
    // to float rounding far from the origin.
    const float length = distance > 0.0f ? distance : 1.0f;
    float unit[3];
    const float t[3] = {c[0] + length * d[0], c[1] + length * d[1], c[2] + length * d[2]};
    if (!UnitAxis(c, t, unit))
        return -1;
    double sum = 0.0;
    int count = 0;
    for (const CORVAPoint* p : cloud.m_vPoints) {
        // Null entries are skipped and not counted, so the mean is over the points actually
        // present. With none the radius becomes 0.
        if (!p)
            continue;
        const float q[3] = {p->x, p->y, p->z};
        sum += AxisDistance(q, c, unit);
        ++count;
    }
    Copy3(c, base);
    Copy3(t, top);
    *radius = count > 0 ? static_cast<float>(sum / count) : 0.0f;
    return 0;
}

// radius is both input and output: a value of zero or more is kept fixed, a negative one asks for
// the radius to be fitted. Search and iteration run on a random sample, which bounds their cost
// for large clouds. Returns -1 for too few points or no start, 1 when the iteration fails, and 0
// on success; the outputs are written only on success.
int CCalcFitCylinderOld::FitCylinderSampled(CObjPtCloud& cloud, float* base, float* top, float* radius)
{
    m_bRadiusFixed = *radius >= 0.0f;
    if (cloud.GetNumPoints() < 6)
        return -1;
    CObjPtCloud sample;
    CORVAEditFunc().SampleCloudRandomly(cloud, sample, 1000);
    float b[3], t[3], r = 0.0f;
    if (StartFromDirectionSearch(sample, b, t, &r) != 0)
        return -1;
    // The search returns a radius of its own; a prescribed one has to replace it before the
    // iteration, which then leaves params[4] unchanged.
    if (m_bRadiusFixed)
        r = *radius;
    if (IterateWithStopTest(sample, b, t, &r) != 0)
        return 1;
    // Uses the full cloud, not the sample, because the sample may miss the outermost points.
    TrimAxisToCloud(cloud, b, t);
    Copy3(b, base);
    Copy3(t, top);
    *radius = r;
    // Preset because UnitAxis leaves d alone when the two ends coincide; the log then shows zeros.
    float d[3] = {0.0f, 0.0f, 0.0f};
    UnitAxis(b, t, d);
    m_pMonitor->LogFormat("base = %.6f  %.6f  %.6f\n", double(b[0]), double(b[1]), double(b[2]));
    m_pMonitor->LogFormat("top = %.6f  %.6f  %.6f\n", double(t[0]), double(t[1]), double(t[2]));
    m_pMonitor->LogFormat("radius = %.6f\n", double(r));
    m_pMonitor->LogFormat("dir = %.6f  %.6f  %.6f\n", double(d[0]), double(d[1]), double(d[2]));
    return 0;
}

// Tries axis directions on a grid over half a sphere, fits a cylinder to a small sample for each,
// and keeps the one with the smallest sum of absolute distances from the mantle. Half a sphere is
// enough, as d and -d describe the same axis. Returns -1 if no direction could be fitted.
int CCalcFitCylinderOld::StartFromDirectionSearch(CObjPtCloud& cloud, float* base, float* top, float* radius)
{
    const int timer = m_pMonitor->StartTimer();
    CObjPtCloud sample;
    CORVAEditFunc().SampleCloudRandomly(cloud, sample, 100);
    sample.ComputeBoundingBox();
    constexpr double step = 0.02617994;   // 1.5 degrees
    int tried = 0, fitted = 0;
    double bestSum = std::numeric_limits<double>::infinity();
    float bestBase[3] = {0.0f, 0.0f, 0.0f}, bestTop[3] = {0.0f, 0.0f, 0.0f}, bestRadius = 0.0f;
    // The bound is 90 degrees plus half a step, so rounding can't drop the last ring: i runs from
    // 0 to 60, and 60 steps of 1.5 degrees are exactly 90.
    for (int i = 0; i * step < 1.5838863; ++i) {
        const double polar = i * step;
        // The number of directions follows the circumference of the ring, which keeps the spacing
        // about even: 240 at 90 degrees, 120 at 30 degrees. At the pole the sine is 0, and max
        // leaves one direction.
        const int n = std::max(1, static_cast<int>(std::lround(std::sin(polar) * kTwoPi / step)));
        const double azimuthStep = kTwoPi / n;
        // Stopping half a step before the full turn keeps rounding from adding the first direction
        // a second time.
        for (int j = 0; j * azimuthStep < kTwoPi - 0.5 * azimuthStep; ++j) {
            const double azimuth = j * azimuthStep;
            const float d[3] = {static_cast<float>(std::sin(polar) * std::cos(azimuth)),
                                static_cast<float>(std::sin(polar) * std::sin(azimuth)),
                                static_cast<float>(std::cos(polar))};
            ++tried;
            float b[3], t[3], r = 0.0f;
            if (FitCylinderFromAxis(sample, d, b, t, &r) != 0)
                continue;
            ++fitted;
            double sum = 0.0;
            for (const CORVAPt& p : sample.m_vPoints) {
                const float q[3] = {p.x, p.y, p.z};
                // Absolute values rather than squares, so that single far-off points weigh less in
                // the choice.
                sum += std::fabs(AxisDistance(q, b, d) - r);
            }
            if (sum < bestSum) {
                bestSum = sum;
                Copy3(b, bestBase);
                Copy3(t, bestTop);
                bestRadius = r;
            }
        }
    }
    m_pMonitor->LogFormat("Starting values: calculated %d/%d fit circles\n", fitted, tried);
    m_pMonitor->StopTimer(timer, "Starting values");
    if (fitted == 0)
        return -1;
    Copy3(bestBase, base);
    Copy3(bestTop, top);
    *radius = bestRadius;
    return 0;
}

// On a cylinder every surface normal is perpendicular to the axis. Taken as points, the unit
// normals therefore lie in a plane through the origin whose own normal is the axis direction. That
// plane is fitted here, and FitCylinderFromAxis finds the rest. A normal pointing inwards instead
// of outwards stays in the same plane, so the signs need no sorting out.
int CCalcFitCylinderOld::StartFromNormals(CObjPtCloud& cloud, float* axis, float* base, float* top, float* radius)
{
    const int count = cloud.GetNumPoints();
    if (count < 3)
        return -1;
    cloud.ComputeBoundingBox();
    const float spacing = cloud.GetAveragePointDistance();
    if (!(spacing > 0.0f))
        return -1;
    cloud.GetCloudGrid(3.0f * spacing);
    CORVARandom random(count, count);
    // No more draws than there are points, as each index is to be drawn only once.
    const int draws = std::min(1000, count);
    CObjPtCloud drawn;
    std::vector<float> normals;
    for (int i = 0; i < draws; ++i) {
        const int index = random.DrawUnique();
        // The point is kept even if its normal can't be estimated; it still counts for the fit
        // with the known axis.
        drawn.AddPoint(cloud.m_vPoints[static_cast<size_t>(index)]);
        float n[3];
        if (cloud.EstimateNormalAtPoint(index, 10.0f * spacing, n) == 0)
            normals.insert(normals.end(), n, n + 3);
    }
    const int found = static_cast<int>(normals.size() / 3);
    // A plane needs at least three normals.
    if (found <= 2)
        return -1;
    float centre[3], direction[3];
    if (CCalcFitPlane().FitPlaneToArray(normals.data(), found, centre, direction) != 0)
        return -1;
    drawn.ComputeBoundingBox();
    if (FitCylinderFromAxis(drawn, direction, base, top, radius) != 0)
        return -1;
    Copy3(direction, axis);
    return 0;
}

// Fits a general quadric by linear least squares with the coefficient of x² set to 1, then reads
// axis direction, axis point and radius from it. The nine remaining coefficients need at least
// nine points. Example: x² + y² - 4 = 0 gives A = 1, I = -4 and the rest 0, hence the axis (0, 0,
// 1) through the origin and the radius 2.
int CCalcFitCylinderOld::StartFromQuadric(CObjPtCloud& cloud, float* base, float* top, float* radius)
{
    const int n = cloud.GetNumPoints();
    if (n < 9)
        return -1;
    // A y² + B z² + C xy + D xz + E yz + F x + G y + H z + I = -x².
    CMathFloatMatrix A(n, 9);
    CMathFloatVector b(n), x(9);
    for (int i = 0; i < n; ++i) {
        const CORVAPt& p = cloud.m_vPoints[static_cast<size_t>(i)];
        // The column order fixes the meaning of q below: q[0] to q[4] are A to E, q[5] to q[7] are
        // F, G, H, and q[8] is I.
        const float row[9] = {p.y * p.y, p.z * p.z, p.x * p.y, p.x * p.z, p.y * p.z, p.x, p.y, p.z, 1.0f};
        for (int j = 0; j < 9; ++j)
            A.data[i + j * n] = row[j];
        b.data[i] = -p.x * p.x;
    }
    x.SolveLeastSquaresSVD(&A, &b);
    const float* q = x.data;
    // Q = [[1, C/2, D/2], [C/2, A, E/2], [D/2, E/2, B]], linear part (F, G, H).
    const float Q[9] = {1.0f, 0.5f * q[2], 0.5f * q[3], 0.5f * q[2], q[0], 0.5f * q[4], 0.5f * q[3], 0.5f * q[4], q[1]};
    // The letters in the log are shifted by one: its B' to F' are A to E of the equation above.
    m_pMonitor->LogFormat("B' = %f\nC' = %f\nD' = %f\nE'= %f\nF' = %f\n\n", double(q[0]), double(q[1]), double(q[2]),
                          double(q[3]), double(q[4]));
    float d[3];
    // The limits can be absolute because the coefficient of x² is 1. In the example diag is {1, 1,
    // 0}, so k = 2 and d = (0, 0, 1).
    if (std::fabs(q[2]) < 0.01f && std::fabs(q[3]) < 0.01f && std::fabs(q[4]) < 0.01f) {
        // No cross terms: the axis is the coordinate axis of the smallest
        // quadratic coefficient.
        const float diag[3] = {1.0f, q[0], q[1]};
        const int k = static_cast<int>(
            std::min_element(diag, diag + 3, [](float a, float c) { return std::fabs(a) < std::fabs(c); }) - diag);
        d[0] = d[1] = d[2] = 0.0f;
        d[k] = 1.0f;
    } else {
        // The null direction of Q: the largest cross product of two rows.
        const float* r[3] = {Q, Q + 3, Q + 6};
        // For a cylinder the rows of Q span the plane perpendicular to the axis, so the cross
        // product of two of them points along it. Some pairs can be nearly parallel and give a
        // poor direction, hence the longest product is used.
        float best = -1.0f;
        for (int i = 0; i < 3; ++i) {
            const float* a = r[i];
            const float* c = r[(i + 1) % 3];
            const float v[3] = {a[1] * c[2] - a[2] * c[1], a[2] * c[0] - a[0] * c[2], a[0] * c[1] - a[1] * c[0]};
            const float length = Norm3(v);
            if (length > best) {
                best = length;
                for (int k = 0; k < 3; ++k)
                    d[k] = v[k] / length;
            }
        }
        // If all rows are parallel, best is 0 and d holds 0/0. Leaving here keeps that NaN from
        // being used.
        if (!(best > 0.0f))
            return -1;
    }
    m_pMonitor->LogFormat("A = %f\nB = %f\nC = %f\n\n", double(d[0]), double(d[1]), double(d[2]));
    // Axis point p with Q p = -(F, G, H) / 2 and d·p = 0.
    CMathFloatMatrix S(4, 3);
    // Q p alone leaves the position along the axis open, since Q d = 0. The fourth equation d·p =
    // 0 picks the axis point nearest the origin, so there are four equations for three unknowns.
    CMathFloatVector s(4), p(3);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            S.data[i + j * 4] = Q[3 * i + j];
        S.data[3 + i * 4] = d[i];
        s.data[i] = -0.5f * q[5 + i];
    }
    s.data[3] = 0.0f;
    p.SolveLeastSquares(&S, &s);
    // (x - p)ᵀ Q (x - p) = pᵀ Q p - I with Q = λ (1 - d dᵀ), λ = trace / 2.
    float Qp[3];
    // Q is symmetric, so it makes no difference whether its nine values are read by rows or by
    // columns.
    Rotation::Apply(Q, p.data, Qp);
    const float pQp = p.data[0] * Qp[0] + p.data[1] * Qp[1] + p.data[2] * Qp[2];
    // The matrix 1 - d dᵀ has trace 2, so half the trace of Q gives λ. In the example it is (1 + 1
    // + 0) / 2 = 1 and r2 = (0 + 4) / 1 = 4.
    const float lambda = 0.5f * (Q[0] + Q[4] + Q[8]);
    const float r2 = (pQp - q[8]) / lambda;
    // A quadric that is no real cylinder can give a negative, infinite or NaN value here; such a
    // start is refused before the square root.
    if (!(r2 > 0.0f) || !std::isfinite(r2))
        return -1;
    Copy3(p.data, base);
    // top only marks the direction, one unit from base; the ends aren't fitted to the points here.
    for (int k = 0; k < 3; ++k)
        top[k] = p.data[k] + d[k];
    *radius = std::sqrt(r2);
    return 0;
}

// Passes the result code of the regression on unchanged and writes the outputs only when it is 0.
// The far end is computed in double and rounded once.
int CCalcFitCylinderOld::FitCylinderRegression(const CObjPointCloud& cloud, float* base, float* top, float* radius)
{
    double start[3], direction[3];
    float r = 0.0f, length = 0.0f;
    const int result = CRegMathCore().FitCylinderToPoints(cloud, start, direction, r, length);
    if (result != 0)
        return result;
    for (int k = 0; k < 3; ++k) {
        base[k] = static_cast<float>(start[k]);
        top[k] = static_cast<float>(start[k] + length * direction[k]);
    }
    *radius = r;
    return 0;
}

// ---- the iteration with a stop test ---------------------------------------------------------

int CCalcFitCylinderOld::SetupLocalFrame2(const CObjPtCloud& cloud, std::vector<float>& local, const float* base,
                                          const float* top, float radius, float* params, float* frame) const
{
    // Builds an orthonormal frame whose rows are u, v and the axis direction d, and stores each
    // point as frame · (p - base). In these coordinates the starting axis is the z axis, which is
    // why the two shifts and two angles in params start at zero. Returns 1 if the axis has no
    // length or no point lies far enough from it.
    float d[3];
    if (!UnitAxis(base, top, d))
        return 1;
    // u: towards the first point off the axis.
    float u[3] = {0.0f, 0.0f, 0.0f};
    bool found = false;
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float w[3] = {p.x - base[0], p.y - base[1], p.z - base[2]};
        const float t = w[0] * d[0] + w[1] * d[1] + w[2] * d[2];
        const float r[3] = {w[0] - t * d[0], w[1] - t * d[1], w[2] - t * d[2]};
        const float r2 = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
        // A point on the axis has no direction away from it. The second condition keeps the
        // division valid when the tolerance is 0.
        if (r2 >= m_fTolerance && r2 > 0.0f) {
            const float length = std::sqrt(r2);
            for (int k = 0; k < 3; ++k)
                u[k] = r[k] / length;
            found = true;
            break;
        }
    }
    if (!found)
        return 1;
    // v = d × u, so u, v, d form a right-handed system, and no normalising is needed as d and u
    // are perpendicular unit vectors.
    const float v[3] = {d[1] * u[2] - d[2] * u[1], d[2] * u[0] - d[0] * u[2], d[0] * u[1] - d[1] * u[0]};
    Copy3(u, frame);
    Copy3(v, frame + 3);
    Copy3(d, frame + 6);
    local.resize(3 * cloud.m_vPoints.size());
    size_t i = 0;
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float w[3] = {p.x - base[0], p.y - base[1], p.z - base[2]};
        Rotation::Apply(frame, w, &local[i]);
        i += 3;
    }
    params[0] = params[1] = params[2] = params[3] = 0.0f;
    params[4] = radius;
    return 0;
}

// Fills residuals and Jacobian for the given params and returns the root of the mean over the
// points used. With fewer than seven used it returns 1 and leaves error unset.
int CCalcFitCylinderOld::EvaluateResiduals2(const std::vector<float>& local, const float* params,
                                            CMathFloatVector& residuals, CMathFloatMatrix& jacobian, float* error) const
{
    const auto e = EvaluateCylinder(local, params, residuals.data, jacobian.data, m_bRadiusFixed);
    if (e.used < kMinUsedPoints)
        return 1;
    *error = static_cast<float>(std::sqrt(e.sum / e.used));
    return 0;
}

void CCalcFitCylinderOld::ParametersToCylinder2(float* base, float* top, float* radius, const float* params,
                                                const float* frame, const float* origin) const
{
    // Maps the local z axis back to the world by undoing the steps in reverse order: the shift
    // (hence the minus signs), the rotation R, then the frame, and finally the origin. As both
    // matrices are rotations, the transpose is the inverse. base and top end up one unit apart, so
    // top gives a direction and not the end of the cylinder.
    const Rotation R(params[2], params[3]);
    const float w0[3] = {-params[0], -params[1], 0.0f};
    const float w1[3] = {-params[0], -params[1], 1.0f};
    float b[3], t[3], bw[3], tw[3];
    Rotation::ApplyTransposed(R.m, w0, b);
    Rotation::ApplyTransposed(R.m, w1, t);
    Rotation::ApplyTransposed(frame, b, bw);
    Rotation::ApplyTransposed(frame, t, tw);
    for (int k = 0; k < 3; ++k) {
        base[k] = bw[k] + origin[k];
        top[k] = tw[k] + origin[k];
    }
    *radius = params[4];
}

// Gauss-Newton iteration in the local frame that ends when the stop test reports 0 or
// MaxIterations is reached. If an evaluation fails, even late, it returns 1 and base, top and
// radius keep their starting values. On success top lies one unit from base, so callers still have
// to trim the axis.
int CCalcFitCylinderOld::IterateWithStopTest(CObjPtCloud& cloud, float* base, float* top, float* radius)
{
    m_pMonitor->LogString("**Start fitting cylinder**\n");
    std::vector<float> local;
    float params[ParameterCount], frame[9];
    if (SetupLocalFrame2(cloud, local, base, top, *radius, params, frame) != 0)
        return 1;
    // With a fixed radius the system has four columns, and the update loop never reaches
    // params[4].
    const int columns = m_bRadiusFixed ? 4 : 5;
    const int rows = static_cast<int>(local.size());
    CMathFloatVector residuals(rows), step(columns);
    CMathFloatMatrix jacobian(rows, columns);
    CMultiDiffCheck stop;
    stop.Init(2, 0.001f, true);
    float best[ParameterCount], bestError = 0.0f;
    for (int i = 1; i <= MaxIterations; ++i) {
        float e = 0.0f;
        if (EvaluateResiduals2(local, params, residuals, jacobian, &e) != 0)
            return 1;
        m_pMonitor->LogFormat("%2d: Mittlerer Fehler: %f\n", i, static_cast<double>(e));
        // The start survives unless an iterate from the third on does better.
        if (i == 1 || (i >= 3 && e < bestError)) {
            // Example: errors of 0.5, 0.3 and 0.4 select the third iterate, since 0.4 is compared
            // with the 0.5 of the start and the second is never recorded. This comes before the
            // stop test so that the last iterate is considered too.
            std::copy(params, params + ParameterCount, best);
            bestError = e;
        }
        if (stop.Check(e) == 0)
            break;
        step.SolveLeastSquares(&jacobian, &residuals);
        for (int k = 0; k < columns; ++k)
            params[k] += step.data[k];
    }
    // A copy is needed because the call writes base while it still reads the origin: base[k] is
    // set before top[k] is computed from origin[k].
    const float origin[3] = {base[0], base[1], base[2]};
    ParametersToCylinder2(base, top, radius, best, frame, origin);
    m_pMonitor->LogString("**End fitting cylinder**\n");
    return 0;
}

// ---- the damped iteration ------------------------------------------------------------------

int CCalcFitCylinderOld::IterateLevenbergMarquardt(CObjPointCloud& cloud, float* base, float* top, float* radius,
                                                   float* error)
{
    // Levenberg-Marquardt: each outer step tries damped Gauss-Newton steps until one lowers the
    // sum of squares, so an accepted step never raises it. Returns 1 only if the setup or the
    // first evaluation fails; running out of inner or outer steps still delivers the current
    // parameters with 0.
    m_pMonitor->LogString("**Start fitting cylinder**\n");
    std::vector<float> local;
    float params[ParameterCount];
    if (SetupLocalFrame(cloud, local, base, top, *radius, params) != 0)
        return 1;
    const int rows = static_cast<int>(local.size());
    CMathFloatVector residuals(rows), trial(rows);
    CMathFloatMatrix jacobian(rows, ParameterCount);
    float lambda = 0.001f;
    float e = 0.0f;
    if (EvaluateResiduals(local, params, residuals, jacobian, &e) != 0)
        return 1;
    // One millionth of the starting radius, fixed for the whole iteration: 5e-5 for a radius of
    // 50.
    const float tol = 1e-6f * params[4];
    float rms = std::sqrt(e);
    int calm = 0;
    for (int it = 1; it <= MaxIterations; ++it) {
        m_pMonitor->LogFormat("Iteration %d: lambda = %f\n", it, double(lambda));
        const float h2 = residuals.SquaredNorm();
        m_pMonitor->LogFormat("H^2(a) = %f:\n", double(h2));
        // Normal equations JᵀJ and Jᵀr.
        CMathFloatMatrix JtJ(ParameterCount, ParameterCount);
        JtJ.MultiplyTransposed(&jacobian, &jacobian, 1.0f);
        CMathFloatVector Jtr(ParameterCount);
        Jtr.MultiplyTransposed(&jacobian, &residuals, 1.0f);
        bool accepted = false;
        float trialParams[ParameterCount];
        for (int inner = 1; inner <= 10 && !accepted; ++inner) {
            m_pMonitor->LogFormat("  Inner Step %d\n", inner);
            // Matrix and right-hand side are copied for each try, so the damping is added to the
            // plain JᵀJ and doesn't pile up over rejected tries.
            CMathFloatMatrix A = JtJ;
            // Only the shifts and angles are damped; the diagonal entry of the radius, index 4,
            // stays as it is.
            for (int k = 0; k < 4; ++k)
                A.data[k + k * ParameterCount] += lambda;
            CMathFloatVector rhs = Jtr, da(ParameterCount);
            da.SolveLinearSystem(&A, &rhs);
            m_pMonitor->LogFormat("  L\xc3\xb6sung von (M + I)da = b: da = %f  %f  %f  %f\n", double(da.data[0]),
                                  double(da.data[1]), double(da.data[2]), double(da.data[3]));
            for (int k = 0; k < ParameterCount; ++k)
                trialParams[k] = params[k] + da.data[k];
            float trialError = 0.0f;
            // Evaluates into trial and leaves residuals and jacobian alone, since a rejected step
            // still needs those of the current params. A failed evaluation counts as infinitely
            // bad, so it leads to more damping and not to an abort.
            const bool evaluated = EvaluateResidualsOnly(local, trialParams, trial, &trialError) == 0;
            const float trialH2 = evaluated ? trial.SquaredNorm() : std::numeric_limits<float>::infinity();
            m_pMonitor->LogFormat("  H^2(a+da) = %f:\n", double(trialH2));
            if (trialH2 < h2) {
                // Success moves the next step towards Gauss-Newton, failure shortens it. Ten
                // failures in a row raise lambda from 0.001 to 1e7.
                lambda *= 0.1f;
                m_pMonitor->LogFormat("  lambda = %f, Abruch inner Loop\n", double(lambda));
                accepted = true;
            } else {
                lambda *= 10.0f;
                m_pMonitor->LogFormat("  lambda = %f\n", double(lambda));
            }
        }
        // params still holds the last accepted set here, so the result after the loop is that set.
        if (!accepted) {
            m_pMonitor->LogString("Abruch wg. zu viele inneren Steps\n");
            break;
        }
        std::copy(trialParams, trialParams + ParameterCount, params);
        if (EvaluateResiduals(local, params, residuals, jacobian, &e) != 0)
            break;
        const float newRms = std::sqrt(e);
        const float change = std::fabs(rms - newRms);
        m_pMonitor
            ->LogFormat("tol = %f, alter mittl. Fehler: %f, neuer mittlerer Fehler: %f, Differenz |alt-neu| = %f\n",
                        double(tol), double(rms), double(newRms), double(change));
        rms = newRms;
        // Two calm steps in succession are required; a larger change in between sets the count
        // back to 0.
        calm = change < tol ? calm + 1 : 0;
        if (calm >= 2)
            break;
    }
    m_pMonitor->LogString("**End fitting cylinder**\n\n");
    ParametersToCylinder(base, top, radius, params, &e);
    *error = e;
    return 0;
}

// ---- helpers on fitted cylinders -------------------------------------------------------------

int CCalcFitCylinderOld::ComputeCoveredArcs(const CObjPtCloud& cloud, CObjCylinder& cylinder, float gap) const
{
    // Finds which parts of the circumference are covered by points: it sorts the points' angles
    // around the axis and cuts the circle wherever neighbours are at least gap radians apart. The
    // arcs are stored in the cylinder as pairs of start and end angle, and their number is
    // returned.
    float b[3], t[3];
    cylinder.GetBaseCenter(b[0], b[1], b[2]);
    cylinder.GetTopCenter(t[0], t[1], t[2]);
    const float r = cylinder.GetRadius();
    // Cleared before the early returns, so that a cylinder without usable points doesn't keep arcs
    // from an earlier call.
    cylinder.ClearValuePairs();
    const float direction[3] = {t[0] - b[0], t[1] - b[1], t[2] - b[2]};
    float R[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    CFitMath().GetRotationToZ(direction, R);
    float d[3];
    if (!UnitAxis(b, t, d))
        return 0;
    // The mantle point at angle θ is b + r sin θ u + r cos θ v (u, v the
    // first two rows of R).
    std::vector<double> angles;
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float q[3] = {p.x, p.y, p.z};
        // Within one hundredth of the radius from the axis the angle is mostly noise, and such
        // points could fill a real gap.
        if (AxisDistance(q, b, d) < 0.01f * r)
            continue;
        const float w[3] = {q[0] - b[0], q[1] - b[1], q[2] - b[2]};
        const double su = double(R[0]) * w[0] + double(R[1]) * w[1] + double(R[2]) * w[2];
        const double sv = double(R[3]) * w[0] + double(R[4]) * w[1] + double(R[5]) * w[2];
        // With su first the angle counts from v towards u, matching the mantle formula. For su =
        // -1, sv = 0 atan2 gives -π/2, which becomes 3π/2.
        double angle = std::atan2(su, sv);
        if (angle < 0.0)
            angle += kTwoPi;
        angles.push_back(angle);
    }
    if (angles.empty())
        return 0;
    std::sort(angles.begin(), angles.end());
    const size_t n = angles.size();
    // The first angle, one turn later, closes the circle, so the gap across 2π is tested like the
    // others. n was taken before and still counts the real points only.
    angles.push_back(angles.front() + kTwoPi);
    std::vector<size_t> gaps;   // i: a gap between angle i and i + 1
    for (size_t i = 0; i < n; ++i)
        if (angles[i + 1] - angles[i] >= gap)
            gaps.push_back(i);
    // A tiny negative angle plus 2π can round to 2π itself; this maps it to 0.
    auto normalised = [](double a) { return static_cast<float>(a >= kTwoPi ? a - kTwoPi : a); };
    // No gap means the full circle. The end isn't normalised, since start and end would otherwise
    // be equal and read as an empty arc.
    if (gaps.empty()) {
        cylinder.AppendValuePair(static_cast<float>(angles.front()), static_cast<float>(angles.front() + kTwoPi));
        return 1;
    }
    // Arcs run from behind one gap to the front of the next, cyclically; one
    // whose end lies below its start runs through 2π.
    for (size_t j = 0; j < gaps.size(); ++j) {
        // Example with gap = 1: the angles 0.1, 0.2, 3.0, 3.1 have gaps behind entries 1 and 3,
        // which gives the arcs (3.0, 3.1) and (0.1, 0.2). The angles 0.1, 0.2, 6.2 have one gap,
        // behind entry 1, and the arc (6.2, 0.2) runs through 2π.
        const size_t from = (gaps[j] + 1) % n;
        const size_t to = gaps[(j + 1) % gaps.size()];
        cylinder.AppendValuePair(normalised(angles[from]), normalised(angles[to]));
    }
    return static_cast<int>(gaps.size());
}

int CCalcFitCylinderOld::TrimAxisToCloud(const CObjPtCloud& cloud, float* base, float* top) const
{
    // The lambda copies the coordinates into a plain array and returns true for every point, so
    // none is held back. base and top are read and replaced in place.
    orvena::fitting::oldcylinder::TrimAxisToFeet(
        cloud.m_vPoints,
        [](const CORVAPt& p, float* q) {
            q[0] = p.x;
            q[1] = p.y;
            q[2] = p.z;
            return true;
        },
        base, top);
    return 0;
}

// Measures from the endless line through base and top, so points beyond the ends count as well.
// The limit is strict: for radius 10 and halfWidth 0.5 a point at distance 10.5 is not counted. An
// axis without length gives 0.
int CCalcFitCylinderOld::CountPointsInBand(const CObjPtCloud& cloud, const float* base, const float* top, float radius,
                                           float halfWidth) const
{
    float d[3];
    if (!UnitAxis(base, top, d))
        return 0;
    int count = 0;
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float q[3] = {p.x, p.y, p.z};
        if (std::fabs(AxisDistance(q, base, d) - radius) < halfWidth)
            ++count;
    }
    return count;
}

// Appends the two end points of n lines on the mantle, evenly spread around the axis: 2 n points,
// base end before top end for each line. With n of zero or less nothing is added.
void CCalcFitCylinderOld::AddCylinderGenerators(int n, const float* base, const float* top, float radius,
                                                CObjPtCloud& cloud) const
{
    const float direction[3] = {top[0] - base[0], top[1] - base[1], top[2] - base[2]};
    float R[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    CFitMath().GetRotationToZ(direction, R);
    for (int k = 0; k < n; ++k) {
        const double angle = kTwoPi * k / n;
        const float c = static_cast<float>(std::cos(angle)) * radius;
        const float s = static_cast<float>(std::sin(angle)) * radius;
        float b[3], t[3];
        for (int i = 0; i < 3; ++i) {
            // The first two rows of R are perpendicular to the axis, so the offset lies in the
            // cross-section and has the length radius. Using the same offset at both ends keeps
            // the line parallel to the axis.
            const float offset = c * R[i] + s * R[3 + i];
            b[i] = base[i] + offset;
            t[i] = top[i] + offset;
        }
        cloud.AddPoint(CORVAPt::At(b));
        cloud.AddPoint(CORVAPt::At(t));
    }
}
