// The older cylinder fitter: automatic start, refinement, the start for a
// known axis and the Gauss-Newton iteration in the local frame.

#include "fitting/CCalcFitCylinderOld.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/CCalcFitLine.h"
#include "core/CFitMath.h"
#include "core/CMathFloatMatrix.h"
#include "core/CMathFloatVector.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAPoint.h"
#include "core/Vec3.h"
#include "fitting/CCalcFitCircle.h"
#include "fitting/CCalcFitCylinderOldFrame.h"
#include "objects/CObjPointCloud.h"
#include "objects/CloudObjectUtils.h"
#include "objects/MeshObjectUtils.h"
#include "pointcloud/CORVAPtCloudFunc.h"

namespace {

using orvena::fitting::oldcylinder::EvaluateCylinder;
using orvena::fitting::oldcylinder::Rotation;

// The first limit is checked against the cloud's size before a fit starts, the second against the
// points an evaluation really used, so a cloud can pass the first and still fail inside the
// iteration.
constexpr int kMinFitPoints = 6;
constexpr int kMinUsedPoints = 7;
// Rows of the least-squares system per thread of its solve.
constexpr size_t kSolveRowsPerThread = 1 << 17;

using orvena::core::Copy3;

bool Finite3(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// Mean over the points of their distance (or squared distance) from the line
// through a and b.
double MeanAxisDistance(const CObjPointCloud& cloud, const float* a, const float* b, bool squared)
{
    CFitMath math;
    double sum = 0.0;
    int count = 0;
    for (const CORVAPoint* p : cloud.m_vPoints) {
        if (!p)
            continue;
        const float q[3] = {p->x, p->y, p->z};
        float t = 0.0f, foot[3], d2 = 0.0f;
        math.ProjectPointOnLine(q, a, b, &t, foot, &d2);
        sum += squared ? static_cast<double>(d2) : std::sqrt(static_cast<double>(d2));
        ++count;
    }
    return count > 0 ? sum / count : 0.0;
}

}   // namespace

CCalcFitCylinderOld::CCalcFitCylinderOld() {}

CCalcFitCylinderOld::~CCalcFitCylinderOld() {}

// ---- the fits the detectors use -------------------------------------------------------

int CCalcFitCylinderOld::FitCylinder(CObjPointCloud& cloud, float* base, float* top, float* radius)
{
    m_fTolerance = 0.01f * cloud.GetAveragePointDistance();
    if (cloud.GetNumPoints() < kMinFitPoints)
        return 1;
    CObjPointCloud sample(0, 1);
    CFitMath().CopyPointsEvenly(cloud, StartSampleSize, sample);

    float bases[9], tops[9], radii[3];
    if (ComputeStartCandidates(cloud, bases, tops, radii) != 0)
        return 1;
    // A refinement that fails has no error to compare: such a candidate only
    // goes on when no other one succeeded, and then the first does.
    int winner = 0;
    bool winnerRefined = false;
    float winnerError = std::numeric_limits<float>::infinity();
    float refined[3][7];
    for (int k = 0; k < 3; ++k) {
        float* c = refined[k];
        Copy3(bases + 3 * k, c);
        Copy3(tops + 3 * k, c + 3);
        c[6] = radii[k];
        float error = 0.0f;
        if (IterateGaussNewton(sample, c, c + 3, c + 6, &error) != 0)
            continue;
        // The first refinement that succeeds is taken whatever its error; a later one must be
        // strictly better, so ties keep the earlier axis. Errors of 0.3, 0.1 and 0.1 make
        // candidate 1 the winner.
        if (!winnerRefined || error < winnerError) {
            winner = k;
            winnerRefined = true;
            winnerError = error;
        }
    }
    float* c = refined[winner];
    if (!winnerRefined) {
        Copy3(bases, c);
        Copy3(tops, c + 3);
        c[6] = radii[0];
    }
    float error = 0.0f;
    // The result is not checked: IterateGaussNewton writes its outputs only on success, so after a
    // failure c still holds the winning candidate and that is what gets trimmed and returned.
    IterateGaussNewton(cloud, c, c + 3, c + 6, &error);
    TrimAxisToPoints(cloud, c, c + 3);
    Copy3(c, base);
    Copy3(c + 3, top);
    *radius = c[6];
    return 0;
}

int CCalcFitCylinderOld::RefineCylinder(CObjPointCloud& cloud, float* base, float* top, float* radius)
{
    if (cloud.GetNumPoints() < kMinFitPoints)
        return 1;
    // The tolerance waits for the frame that needs it, on every way out.
    struct Pending {
        // Holds a reference to the fitter so that the destructor can clear the cloud pointer on
        // each return. The cloud belongs to the caller, and a pointer kept past this call could
        // dangle.
        CCalcFitCylinderOld& fit;
        ~Pending() { fit.m_pToleranceCloud = nullptr; }
    } pending{*this};
    m_pToleranceCloud = &cloud;
    const double m = MeanAxisDistance(cloud, base, top, true);
    // The iteration and the trimming work on copies, so base, top and radius keep the caller's
    // cylinder on each return of 1.
    float b[3], t[3], r = *radius, e = 0.0f;
    Copy3(base, b);
    Copy3(top, t);
    if (IterateGaussNewton(cloud, b, t, &r, &e) != 0)
        return 1;
    if (m < static_cast<double>(e))
        return 1;
    TrimAxisToPoints(cloud, b, t);
    Copy3(b, base);
    Copy3(t, top);
    *radius = r;
    return 0;
}

int CCalcFitCylinderOld::FitCylinderToObject(CObjPointCloud& cloud, const float* axis, float* base, float* top,
                                             float* radius)
{
    // As a record copy of the cloud turned into the work cloud, without the
    // copy, and without the average point distance it carried over.
    const auto record = [](const CORVAPoint& p) {
        CORVAPt q;
        q.x = p.x;
        q.y = p.y;
        q.z = p.z;
        return q;
    };
    // The first non-null point becomes the origin of the work frame, so a cloud with only null
    // entries has to be turned away before AxisFrame reads it.
    const auto present = std::find_if(cloud.m_vPoints.begin(), cloud.m_vPoints.end(),
                                      [](const CORVAPoint* p) { return p != nullptr; });
    float unit[3];
    if (present == cloud.m_vPoints.end() || !UnitDirection(axis, unit))
        return -1;
    // R and t turn the axis into +Z, which reduces the cylinder to a circle in the XY plane.
    // CircleAcrossAxis needs the same R and t to bring the centre back.
    float R[9], t[3];
    AxisFrame(record(**present), unit, R, t);
    m_WorkCloud.Clear();
    m_WorkCloud.ReservePoints(cloud.GetNumPoints());
    CORVAPt q;
    for (const CORVAPoint* p : cloud.m_vPoints)
        if (p) {
            orvena::objects::TransformCloudPoint(record(*p), q, R, t);
            m_WorkCloud.m_vPoints.push_back(q);
        }
    m_WorkCloud.m_nScanGridSize = -1;
    // Computed after the loop because the points went straight into the vector, and the box has to
    // cover them all.
    m_WorkCloud.ComputeBoundingBox();
    return CircleAcrossAxis(axis, R, t, base, top, radius);
}

bool CCalcFitCylinderOld::UnitDirection(const float* axis, float* unit)
{
    const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    // Written as a negated comparison so that NaN is refused along with zero. Squaring in float
    // also turns extreme axes away: a component of 1e20 overflows to infinity, one of 1e-30
    // underflows to 0. unit is untouched on false.
    if (!(length > 0.0f) || !std::isfinite(length))
        return false;
    for (int k = 0; k < 3; ++k)
        unit[k] = axis[k] / length;
    return true;
}

void CCalcFitCylinderOld::AxisFrame(const CORVAPt& first, const float* unit, float* R, float* t) const
{
    const float z[3] = {0.0f, 0.0f, 1.0f};
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float p[3] = {first.x, first.y, first.z};
    m_pMathCore->ComputeAlignmentTransform(p, origin, unit, z, R, t, false);
}

// The same method as FitCylinderToObject for a cloud that stores its points by value: there are no
// null entries to skip, so the front point can serve as the origin.
int CCalcFitCylinderOld::FitCylinderFromAxis(CObjPtCloud& cloud, const float* axis, float* base, float* top,
                                             float* radius)
{
    float unit[3];
    if (cloud.m_vPoints.empty() || !UnitDirection(axis, unit))
        return -1;
    float R[9], t[3];
    AxisFrame(cloud.m_vPoints.front(), unit, R, t);
    CORVAPtCloudFunc().TransformCloud(cloud, m_WorkCloud, R, t);
    return CircleAcrossAxis(axis, R, t, base, top, radius);
}

// Expects m_WorkCloud to hold the points already moved by R and t. Base, top and radius are
// written only once the circle fit has succeeded.
int CCalcFitCylinderOld::CircleAcrossAxis(const float* axis, const float* R, const float* t, float* base, float* top,
                                          float* radius)
{
    float centre[3], rho = 0.0f;
    if (CCalcFitCircle().FitCircleXY(m_WorkCloud, centre, &rho) != 0)
        return -1;
    float b[3];
    m_pMathCore->InverseTransformPoint(centre, b, R, t);
    Copy3(b, base);
    *radius = rho;
    // The axis is added as the caller gave it, not normalised, so the distance from base to top is
    // the length of that vector: an axis of (0, 0, 5) puts top 5 above base.
    for (int k = 0; k < 3; ++k)
        top[k] = b[k] + axis[k];
    return 0;
}

// ---- the steps --------------------------------------------------------------------------

int CCalcFitCylinderOld::ComputeStartCandidates(CObjPointCloud& cloud, float* bases, float* tops, float* radii)
{
    float c[3], axes[9];
    if (CCalcFitLine().GetPrincipalAxesOfObjPointCloud(cloud, c, axes) != 0 || !Finite3(c))
        return -1;
    // A centroid at the origin would give an axis of no length.
    const float distance = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    // The offset grows with the centroid's distance from the origin: a centroid at (3, 4, 0) gives
    // a length of 5. A fixed offset of 1 would vanish in float rounding for coordinates around
    // 1e8, leaving base and top equal.
    const float length = distance > 0.0f ? distance : 1.0f;
    for (int k = 0; k < 3; ++k) {
        float* b = bases + 3 * k;
        float* t = tops + 3 * k;
        Copy3(c, b);
        for (int i = 0; i < 3; ++i)
            t[i] = c[i] + length * axes[3 * k + i];
        // The mean distance of the points from the candidate axis is the start radius, which is
        // exact when the points lie on a cylinder around that axis.
        radii[k] = static_cast<float>(MeanAxisDistance(cloud, b, t, false));
    }
    return 0;
}

// Iterates on five parameters in a centred and scaled frame, then converts back. Base, top and
// radius supply the start and are overwritten only on success; using up MaxIterations without
// meeting the stop test still counts as success.
int CCalcFitCylinderOld::IterateGaussNewton(CObjPointCloud& cloud, float* base, float* top, float* radius, float* error)
{
    m_pMonitor->LogString("\n**Start fitting cylinder**\n");
    std::vector<float> local;
    float params[ParameterCount];
    if (SetupLocalFrame(cloud, local, base, top, *radius, params) != 0)
        return 1;
    // Each point adds three values to local and the system has a row for each, so 100 points make
    // 300 rows.
    const int rows = static_cast<int>(local.size());
    CMathFloatVector residuals(rows), step(ParameterCount);
    CMathFloatMatrix jacobian(rows, ParameterCount);
    float e = 0.0f, previous = 0.0f;
    for (int i = 1; i <= MaxIterations; ++i) {
        // Residuals and Jacobian are taken at the parameters before this pass's step, so e, and
        // the error finally reported, belong to the state before the last step.
        if (EvaluateResiduals(local, params, residuals, jacobian, &e) != 0)
            return 1;
        // The solve's threads by the rule of the residual loops: one on a
        // busy machine, where waking more costs more than they give.
        step.SolveLeastSquares(&jacobian, &residuals,
                               orvena::objects::MeshLoopThreads(static_cast<size_t>(rows), kSolveRowsPerThread));
        for (int k = 0; k < ParameterCount; ++k)
            params[k] += step.data[k];
        m_pMonitor->LogFormat("  Iteration %d:  avg error: %f\n", i, static_cast<double>(e));
        // The first pass has no earlier error, so 1 stands in for the change. After that the loop
        // stops when the mean error moves by no more than a millionth of the scaled radius: for a
        // scaled radius of 5, by 5e-6.
        const float change = i == 1 ? 1.0f : std::fabs(e - previous);
        previous = e;
        if (change <= 1e-6f * params[4])
            break;
    }
    m_pMonitor->LogString("**End fitting cylinder**\n");
    ParametersToCylinder(base, top, radius, params, &e);
    *error = e;
    return 0;
}

// Moves the centroid to the origin, scales the cloud and expresses the start axis as two offsets,
// two angles and a radius. It also stores the centroid and scale that ParametersToCylinder needs
// to undo this, so it has to run first.
int CCalcFitCylinderOld::SetupLocalFrame(const CObjPointCloud& cloud, std::vector<float>& local, const float* base,
                                         const float* top, float radius, float* params)
{
    double sum[3] = {0.0, 0.0, 0.0};
    int count = 0;
    for (const CORVAPoint* p : cloud.m_vPoints) {
        if (!p)
            continue;
        sum[0] += p->x;
        sum[1] += p->y;
        sum[2] += p->z;
        ++count;
    }
    if (count == 0)
        return 1;
    float c[3];
    for (int k = 0; k < 3; ++k)
        c[k] = static_cast<float>(sum[k] / count);
    float d2 = 0.0f;
    for (const CORVAPoint* p : cloud.m_vPoints) {
        if (!p)
            continue;
        const float dx = p->x - c[0], dy = p->y - c[1], dz = p->z - c[2];
        d2 = std::max(d2, dx * dx + dy * dy + dz * dz);
    }
    // The tolerance is a floor only for a cloud nearer its centroid than it.
    const float ceiling = ToleranceCeiling();
    // If the farthest point lies beyond the ceiling, the floor could not change d2 and the average
    // point distance need not be measured. This holds only while the ceiling is not below the real
    // tolerance.
    if (d2 < ceiling * ceiling)
        d2 = std::max(d2, MeasuredTolerance() * MeasuredTolerance());
    // Brings the farthest point to a distance of 10: at 2.5 from the centroid the scale is 4. If
    // all points coincide and the tolerance is 0, the scale is infinite and the setup fails below.
    const float scale = 10.0f / std::sqrt(d2);
    if (!Finite3(c) || !std::isfinite(scale) || !(scale > 0.0f))
        return 1;

    float b[3], dir[3];
    for (int k = 0; k < 3; ++k) {
        b[k] = (base[k] - c[k]) * scale;
        dir[k] = (top[k] - c[k]) * scale - b[k];
    }
    const float u = dir[0], v = dir[1], w = dir[2];
    const float E = std::sqrt(u * u + v * v + w * w);
    if (!(E > 0.0f) || !std::isfinite(E) || !Finite3(b))
        return 1;

    // Members are set only after the checks above, so a failed setup leaves the previous centroid
    // and scale in place.
    Copy3(c, m_fCentroid);
    m_fScale = scale;
    local.resize(3 * static_cast<size_t>(count));
    size_t i = 0;
    for (const CORVAPoint* p : cloud.m_vPoints) {
        if (!p)
            continue;
        local[i++] = (p->x - c[0]) * scale;
        local[i++] = (p->y - c[1]) * scale;
        local[i++] = (p->z - c[2]) * scale;
    }

    // Cp is the length of the axis across x. When it is close to zero the axis runs along x, v /
    // Cp says nothing about the first angle, and alpha stays 0.
    const float Cp = std::sqrt(v * v + w * w);
    float alpha = 0.0f;
    // And for an axis tilted off x it cannot decide.
    if (!(Cp < ToleranceCeiling() * 1e-6f) || !(Cp < MeasuredTolerance() * 1e-6f)) {
        // Sine and cosine of alpha become v / Cp and w / Cp. For v = 3 and w = -4, Cp is 5,
        // asin(0.6) is 0.644 and alpha becomes 2.498, whose cosine is -0.8. The clamp keeps a
        // ratio rounded just past 1 from giving NaN.
        alpha = std::asin(std::clamp(v / Cp, -1.0f, 1.0f));
        if (w < 0.0f)
            alpha = static_cast<float>(M_PI) - alpha;
    }
    const float betaPrime = std::asin(std::clamp(u / E, -1.0f, 1.0f));
    // With alpha solved above, the tested sum equals Cp and is not negative. It can be negative
    // when alpha was left at 0 and w is below 0; the half turn then still sends the axis to +Z
    // rather than -Z.
    const float beta = w * std::cos(alpha) + v * std::sin(alpha) < 0.0f ? betaPrime + static_cast<float>(M_PI)
                                                                        : -betaPrime;
    const Rotation R(alpha, beta);
    float Mb[3];
    Rotation::Apply(R.m, b, Mb);
    // In the rotated frame the axis is parallel to Z through (-params[0], -params[1]), the sign
    // ParametersToCylinder relies on when it goes back.
    params[0] = -Mb[0];
    params[1] = -Mb[1];
    params[2] = alpha;
    params[3] = beta;
    params[4] = radius * scale;
    return 0;
}

// Measures at most once per pending cloud: clearing the pointer makes later calls return the
// stored value. Without a pending cloud, as in FitCylinder, it returns what was set beforehand.
float CCalcFitCylinderOld::MeasuredTolerance()
{
    if (m_pToleranceCloud) {
        m_fTolerance = 0.01f * m_pToleranceCloud->GetAveragePointDistance();
        m_pToleranceCloud = nullptr;
    }
    return m_fTolerance;
}

float CCalcFitCylinderOld::ToleranceCeiling()
{
    if (!m_pToleranceCloud)
        return m_fTolerance;
    CObjPointCloud& cloud = *m_pToleranceCloud;
    // A distance already kept, or a cloud with no neighbours to average, is
    // the value itself.
    if (cloud.m_fAvgPointDistance >= 0.0f || cloud.GetNumPoints() <= 1)
        return MeasuredTolerance();
    const float a = cloud.GetSpacingEstimate();
    // Twice the estimated spacing stands in as an upper bound for the average: an estimate of 0.5
    // gives a ceiling of 0.01. An estimate that is negative, NaN or too large to double falls back
    // to the measured value.
    const float reach = 2.0f * a;
    if (!(a >= 0.0f) || !std::isfinite(reach))
        return MeasuredTolerance();
    return 0.01f * reach;
}

int CCalcFitCylinderOld::EvaluateResiduals(const std::vector<float>& local, const float* params,
                                           CMathFloatVector& residuals, CMathFloatMatrix& jacobian, float* error) const
{
    const auto e = EvaluateCylinder(local, params, residuals.data, jacobian.data, false);
    // With too few used points error keeps its old value, though the residuals and Jacobian may
    // already have been written.
    if (e.used < kMinUsedPoints)
        return 1;
    *error = static_cast<float>(e.sum / e.used);
    return 0;
}

int CCalcFitCylinderOld::EvaluateResidualsOnly(const std::vector<float>& local, const float* params,
                                               CMathFloatVector& residuals, float* error) const
{
    // The null Jacobian asks for residuals alone; the mean and the minimum point count are the
    // same as in EvaluateResiduals.
    const auto e = EvaluateCylinder(local, params, residuals.data, nullptr, false);
    if (e.used < kMinUsedPoints)
        return 1;
    *error = static_cast<float>(e.sum / e.used);
    return 0;
}

// Reverses SetupLocalFrame: the transpose undoes the rotation, then scale and centroid are undone.
// Radius and error are lengths and need only the division.
void CCalcFitCylinderOld::ParametersToCylinder(float* base, float* top, float* radius, const float* params,
                                               float* error) const
{
    const Rotation R(params[2], params[3]);
    const float w0[3] = {-params[0], -params[1], 0.0f};
    // One local unit along the axis, so base and top end up 1 / m_fScale apart, 0.25 for a scale
    // of 4. They fix the line, not the cylinder's extent, which is why callers trim afterwards.
    const float w1[3] = {-params[0], -params[1], 1.0f};
    float b[3], t[3];
    Rotation::ApplyTransposed(R.m, w0, b);
    Rotation::ApplyTransposed(R.m, w1, t);
    for (int k = 0; k < 3; ++k) {
        base[k] = b[k] / m_fScale + m_fCentroid[k];
        top[k] = t[k] / m_fScale + m_fCentroid[k];
    }
    *radius = params[4] / m_fScale;
    *error /= m_fScale;
}

int CCalcFitCylinderOld::TrimAxisToPoints(const CObjPointCloud& cloud, float* base, float* top) const
{
    // The lambda copies one point into q and returns false for a null entry, which has no
    // coordinates to project on the axis.
    orvena::fitting::oldcylinder::TrimAxisToFeet(
        cloud.m_vPoints,
        [](const CORVAPoint* p, float* q) {
            if (!p)
                return false;
            q[0] = p->x;
            q[1] = p->y;
            q[2] = p->z;
            return true;
        },
        base, top);
    return 0;
}
