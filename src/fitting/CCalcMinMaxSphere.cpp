/*
 * Fits a sphere to a cloud, with centre and radius held directly in params in working coordinates
 * instead of as increments of a frame. ComputeInitialValues fills params from an algebraic fit or
 * from given values; distances, rows and probe compensation then read the centre from there.
 * MinMaxIterate chooses between the general iteration and a smallest-enclosing search.
 * MeasureCoverageAt judges how much of the sphere the points cover by fitting a plane to their
 * projections, and CheckCoverage turns that angle into a verdict. ReportResult writes world values
 * to constraintValues, which CreateResultObjects needs.
 */
#include "fitting/CCalcMinMaxSphere.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/CORVAMonitor.h"
#include "fitting/CCalcMinMaxPlane.h"
#include "fitting/MinMaxFrame.h"
#include "fitting/MinMaxPasses.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjSphere.h"
#include "objects/PrimitiveObjectUtils.h"
#include "objects/document/CORVADoc.h"

CCalcMinMaxSphere::CCalcMinMaxSphere()
{
    objectKind = 6;
    constraintValues = {0.0, 0.0, 0.0, 1.0};
    constraintKinds = {kindNone, kindNone, kindNone, kindNonNegative};
    params = constraintValues;
    paramKinds = constraintKinds;
}

CCalcMinMaxSphere::~CCalcMinMaxSphere() {}

float CCalcMinMaxSphere::GetTolerance() const
{
    // A thousandth of the radius, squared to be compared with a squared distance: a radius of 50
    // gives 0.05 * 0.05 = 0.0025. It follows params[3], so it changes as the fit moves on.
    const float r = 0.001f * static_cast<float>(params[3]);
    return r * r;
}

int CCalcMinMaxSphere::SetConstraints(const float* position, const float*, const float*, float radius, float,
                                      const int* kinds, int fitType)
{
    Log("Sphere parameters: cX, cY, cZ, r\n");
    if (fitType == fitTangential || fitType < 0 || fitType > fitTangential)
        return evWrongParameters;
    // These two types find the radius from the points, so a fixed one would contradict them.
    if ((fitType == fitCircumscribing || fitType == fitInscribing) && kinds[groupRadius] == kindFixed)
        return evWrongParameters;
    for (int k = 0; k < 3; ++k) {
        constraintKinds[slotC + k] = kinds[groupPosition];
        // A value is taken over only for the start and fixed kinds; otherwise the slot keeps its
        // former content, which ComputeInitialValues ignores.
        if (kinds[groupPosition] == kindStart || kinds[groupPosition] == kindFixed)
            constraintValues[slotC + k] = position[k];
    }
    constraintKinds[slotR] = kinds[groupRadius];
    if (kinds[groupRadius] == kindStart || kinds[groupRadius] == kindFixed)
        constraintValues[slotR] = radius;
    return 0;
}

int CCalcMinMaxSphere::CheckInput(CObjPtCloud& cloud)
{
    if (cloud.m_vPoints.size() < 4) {
        Log("Too less points!\n");
        return evInsufficientPts;
    }
    // Points in one plane lie on at most a circle, which belongs to infinitely many spheres.
    if (AllPointsIdentical(cloud) || AllPointsCollinearOrCoplanar(cloud))
        return evDegeneratePtPos;
    return 0;
}

int CCalcMinMaxSphere::ComputeInitialValues(CObjPtCloud& cloud)
{
    paramKinds.assign(constraintKinds.begin(), constraintKinds.end());
    const int kindC = constraintKinds[slotC], kindR = constraintKinds[slotR];
    const bool givenC = kindC == kindStart || kindC == kindFixed;
    const bool givenR = kindR == kindStart || kindR == kindFixed;
    float centre[3], radius = 0.0f;
    // Runs even when both centre and radius are given, so a cloud that defeats the algebraic fit
    // is rejected in either case.
    if (sphereFit.FitSphereAlgebraic(cloud, centre, &radius) != 0)
        return evDegeneratePtPos;
    params.assign(4, 0.0);
    // A given centre is in world coordinates and needs both shift and scale, a given radius only
    // the scale. With shift 100 and scale 10, a centre coordinate of 100.5 becomes 5. Fitted
    // values are already in working coordinates.
    for (int k = 0; k < 3; ++k)
        params[static_cast<size_t>(k)] = givenC ? (static_cast<float>(constraintValues[slotC + k]) - shift[k]) * scale
                                                : centre[k];
    params[3] = givenR ? scale * static_cast<float>(constraintValues[slotR]) : radius;
    // Probe compensation pushes points away from the centre in params, so a first centre must
    // exist before it can run. The second fit, on the moved points, then replaces whatever was not
    // given.
    if (!probeRadii.empty()) {
        CObjPtCloud compensated;
        ApplyProbeRadius(cloud, compensated);
        if (sphereFit.FitSphereAlgebraic(compensated, centre, &radius) != 0)
            return evCalculationFailed;
        if (!givenC)
            for (int k = 0; k < 3; ++k)
                params[static_cast<size_t>(k)] = centre[k];
        if (!givenR)
            params[3] = radius;
    }
    // A start value has done its work once it is in params, so the centre becomes free from here
    // on. The radius stays bounded below by zero unless it is fixed.
    for (int k = 0; k < 3; ++k)
        if (paramKinds[static_cast<size_t>(k)] == kindStart)
            paramKinds[static_cast<size_t>(k)] = kindNone;
    if (paramKinds[3] != kindFixed)
        paramKinds[3] = kindNonNegative;
    Log("Initial values: C = %f  %f  %f, R = %f\n", params[0], params[1], params[2], params[3]);
    return 0;
}

namespace {

// The deviation of a point at d from the centre (|d| = rho) off the sphere
// of radius r: towards the surface along d, the centre's own straight
// down x.
inline void SphereDeviation(const float d[3], float rho, float r, float* deviation)
{
    // The result is the point minus the surface point in the same direction, and its length is
    // |rho - r|. For d = (6, 0, 8) and r = 5, rho is 10 and the deviation (3, 0, 4). At rho = 0
    // the surface point on the +x side is used, which avoids the division.
    if (rho > 0.0f) {
        for (int k = 0; k < 3; ++k)
            deviation[k] = d[k] - d[k] * r / rho;
    } else {
        deviation[0] = -r;
        deviation[1] = deviation[2] = 0.0f;
    }
}

}   // namespace

float CCalcMinMaxSphere::GetDistance(const float* p, float* deviation)
{
    const float c[3] = {static_cast<float>(params[0]), static_cast<float>(params[1]), static_cast<float>(params[2])};
    const float r = static_cast<float>(params[3]);
    const float d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
    const float rho = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (deviation)
        SphereDeviation(d, rho, r, deviation);
    // Positive outside the sphere, negative inside; -r at the centre.
    return rho - r;
}

void CCalcMinMaxSphere::BlockDistances(const CORVAPt* points, size_t count, float* out)
{
    const float c[3] = {static_cast<float>(params[0]), static_cast<float>(params[1]), static_cast<float>(params[2])};
    const float r = static_cast<float>(params[3]);
    for (size_t i = 0; i < count; ++i) {
        const CORVAPt& p = points[i];
        const float d[3] = {p.x - c[0], p.y - c[1], p.z - c[2]};
        // The same float arithmetic as GetDistance, so both give a point the same distance. The
        // centre and radius are read once, before the loop, and must not change while a block
        // runs.
        out[i] = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) - r;
    }
}

void CCalcMinMaxSphere::BlockDeviations(const CORVAPt* points, size_t count, float* distances, float* deviations)
{
    const float c[3] = {static_cast<float>(params[0]), static_cast<float>(params[1]), static_cast<float>(params[2])};
    const float r = static_cast<float>(params[3]);
    for (size_t i = 0; i < count; ++i) {
        const CORVAPt& p = points[i];
        const float d[3] = {p.x - c[0], p.y - c[1], p.z - c[2]};
        const float rho = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // Three floats per point, so deviations needs room for 3 * count values.
        SphereDeviation(d, rho, r, deviations + 3 * i);
        distances[i] = rho - r;
    }
}

bool CCalcMinMaxSphere::MeasuresInParallel() const { return true; }

int CCalcMinMaxSphere::GetConstraintRow(const float* p, std::vector<float>& row)
{
    const float c[3] = {static_cast<float>(params[0]), static_cast<float>(params[1]), static_cast<float>(params[2])};
    const float d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
    const float rho2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // A point at the centre has no direction, whatever the tolerance.
    if (rho2 < GetTolerance() || rho2 == 0.0f || row.size() < 3)
        return -1;
    const float rho = std::sqrt(rho2);
    // Partial derivatives of rho - r by the centre and, if the row has a fourth column, by the
    // radius. For d = (0, 3, 4) the row is (0, -0.6, -0.8, -1). With three columns the radius is
    // left out and only the centre part is written.
    for (size_t k = 0; k < 3; ++k)
        row[k] = -d[k] / rho;
    if (row.size() > 3)
        row[3] = -1.0f;
    return 0;
}

void CCalcMinMaxSphere::ApplyProbeRadius(CObjPtCloud& cloud, CObjPtCloud& out)
{
    out = cloud;
    const float c[3] = {static_cast<float>(params[0]), static_cast<float>(params[1]), static_cast<float>(params[2])};
    for (size_t i = 0; i < out.m_vPoints.size(); ++i) {
        CORVAPt& p = out.m_vPoints[i];
        // The tag, if it is a valid index, ties the point to its radius even when the cloud has
        // been reordered or thinned; otherwise the position in the cloud serves. A point without a
        // radius stays where it is.
        const size_t index = p.tag >= 0 && static_cast<size_t>(p.tag) < probeRadii.size() ? static_cast<size_t>(p.tag)
                                                                                          : i;
        if (index >= probeRadii.size())
            continue;
        const float probe = probeRadii[index];
        const float d[3] = {p.x - c[0], p.y - c[1], p.z - c[2]};
        const float rho = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (rho > 0.0f) {
            // Outwards along the ray from the centre, so rho grows by the radius of the probe; at
            // the centre itself +x is taken as the direction.
            p.x += probe * d[0] / rho;
            p.y += probe * d[1] / rho;
            p.z += probe * d[2] / rho;
        } else {
            p.x += probe;
        }
    }
}

int CCalcMinMaxSphere::ComputeSectorAngle(CObjPtCloud& cloud, double& angle, double& angle2)
{
    std::vector<std::string> lines;
    const int code = MeasureCoverageAt(cloud, params, angle, &angle2, lines);
    // Written whatever the outcome, so the messages of a failed measurement are not lost.
    WriteLines(lines);
    // Reset only after success; a failed measurement leaves the frame as it was.
    if (code == 0)
        frame = CORVAQTrafo();
    return code;
}

bool CCalcMinMaxSphere::MeasuresCoverageAt() const { return true; }

// Measures coverage for the sphere in at, not the one in params, and collects its messages in log.
// Being const, it leaves this object's own fit state alone. On failure it returns -1 without
// touching either angle.
int CCalcMinMaxSphere::MeasureCoverageAt(CObjPtCloud& cloud, const std::vector<double>& at, double& angle,
                                         double* angle2, std::vector<std::string>& log) const
{
    const float c[3] = {static_cast<float>(at[0]), static_cast<float>(at[1]), static_cast<float>(at[2])};
    const float r = static_cast<float>(at[3]);
    // The same limit as GetTolerance, but taken from the radius in at.
    const float near = 0.001f * r;
    const float limit = near * near;
    CObjPtCloud projected;
    const std::vector<CORVAPt>& points = cloud.m_vPoints;
    std::vector<CORVAPt>& onSphere = projected.m_vPoints;
    onSphere.resize(points.size());
    std::vector<size_t> kept(orvena::fitting::MinMaxPassBlocks(points.size()), 0);
    orvena::fitting::ForEachMinMaxPassBlock(points.size(), true, [&](size_t first, size_t last, size_t block) {
        // Each block writes only within its own range, since out never overtakes i. Dropped points
        // leave gaps at the end of a block; kept holds the number of good entries so that the gaps
        // can be closed afterwards.
        size_t out = first;
        for (size_t i = first; i < last; ++i) {
            const CORVAPt& p = points[i];
            const float d[3] = {p.x - c[0], p.y - c[1], p.z - c[2]};
            const float rho2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            if (rho2 < limit || rho2 == 0.0f)
                continue;
            // Stretches d to length r, putting the point on the sphere. A point near the centre
            // was dropped because its direction is meaningless.
            const float f = r / std::sqrt(rho2);
            CORVAPt& q = onSphere[out++];
            q = p;
            q.x = c[0] + d[0] * f;
            q.y = c[1] + d[1] * f;
            q.z = c[2] + d[2] * f;
        }
        kept[block] = out - first;
    });
    // The plane's fit boxes the projected points itself.
    orvena::fitting::CloseUpMinMaxPassBlocks(onSphere, kept);

    CCalcMinMaxPlane plane;
    plane.m_pMonitor = m_pMonitor;
    plane.logLines = &log;
    // Only the plane's zone is read: it fits the projected points in place
    // and keeps no deviation per point.
    plane.fitInPlace = true;
    plane.reportPoints = false;
    float Cp[3] = {0, 0, 0}, second[3] = {0, 0, 0}, N[3] = {0, 0, 1}, dir2[3] = {1, 0, 0};
    float radius = 0.0f, planeAngle = 0.0f, length = 0.0f;
    const int kinds[5] = {0, 0, 0, 0, 0};
    CORVAMinMaxOutput output;
    // The thinnest slab around the projected points shows which cap or belt of the sphere they
    // occupy, N being its normal and output.range its thickness.
    if (plane.MinMaxFitCloud(projected, Cp, second, N, dir2, radius, planeAngle, length, kinds, {}, output,
                             fitChebyshev) != 0)
        return -1;
    CORVAMathCore math;
    const float w = static_cast<float>(output.range);
    // The two faces of the slab, half the thickness either side of the middle plane.
    const float lower[3] = {Cp[0] - N[0] * w / 2, Cp[1] - N[1] * w / 2, Cp[2] - N[2] * w / 2};
    const float upper[3] = {Cp[0] + N[0] * w / 2, Cp[1] + N[1] * w / 2, Cp[2] + N[2] * w / 2};
    float foot[3];
    const float m = math.ProjectPointOnPlane(c, lower, N, foot);
    const float v = math.ProjectPointOnPlane(c, upper, N, foot);
    // Distance from the centre to the nearer face; the further one adds nothing to the angle.
    const float w0 = std::min(std::fabs(m), std::fabs(v));
    // A radius of 0 counts as a ratio of 1, and the clamp keeps rounding from pushing the argument
    // outside the domain of acos.
    const float a = std::acos(std::clamp(r > 0.0f ? w0 / r : 1.0f, -1.0f, 1.0f));
    // Opposite signs mean the centre lies between the faces. With r = 1, faces at 0.5 and 1 give
    // acos(0.5) = 60 degrees, a cap; faces at -0.5 and 1 give 180 - 60 = 120 degrees. A half
    // sphere gives 90 and a full one 180.
    const float coverage = m * v < 0.0f ? Pi - a : a;
    angle = coverage;
    if (LogsLines()) {
        char line[CORVAMonitor::MaxFormattedLength + 1];
        std::snprintf(line, sizeof line, "sector angle = %f\xC2\xB0 (rad: = %f)\n",
                      static_cast<double>(coverage * 180.0f / Pi), static_cast<double>(coverage));
        log.emplace_back(line);
    }
    if (!angle2)
        return 0;

    const float up[3] = {0, 0, 1}, zero[3] = {0, 0, 0};
    float R[9], t[3];
    // Builds a frame with the sphere's centre at its origin and the slab normal along z, so the
    // second angle is measured around that normal, about (0, 0).
    math.ComputeAlignmentTransform(c, zero, N, up, R, t, false);
    CORVAQTrafo aligned;
    orvena::fitting::SetFrameRowMajor(aligned, R, t);
    SectorAngle2DIn(projected, aligned, 0.0f, 0.0f, *angle2, log);
    return 0;
}

int CCalcMinMaxSphere::MinMaxIterate(CObjPtCloud& cloud, int fitType)
{
    // The enclosing search handles only the case that EnclosingCentreFree accepts; any other goes
    // through the general iteration.
    if (!EnclosingCentreFree(fitType, 3))
        return CORVAMinMaxFitBase::MinMaxIterate(cloud, fitType);
    return IterateSmallestEnclosing(cloud, fitType, 3);
}

// The angle is in radians, as MeasureCoverageAt returns it; one exactly at the limit passes.
int CCalcMinMaxSphere::CheckCoverage(double angle) { return angle < MinSphereCoverage ? evDegeneratePtPos : 0; }

void CCalcMinMaxSphere::ReportResult(CObjPtCloud&, int, float* position, float*, float*, float*, float& radius, float&,
                                     float&)
{
    // Centre and radius are treated separately, so a fixed one keeps the caller's value while the
    // other is still updated. The radius is a length and takes no shift: 50 at scale 10 becomes 5.
    if (paramKinds[0] != kindFixed)
        for (int k = 0; k < 3; ++k) {
            constraintValues[slotC + k] = static_cast<float>(params[static_cast<size_t>(k)]) / scale + shift[k];
            position[k] = static_cast<float>(constraintValues[slotC + k]);
        }
    if (paramKinds[3] != kindFixed) {
        constraintValues[slotR] = static_cast<float>(params[3]) / scale;
        radius = static_cast<float>(constraintValues[slotR]);
    }
    const std::vector<double>& v = constraintValues;
    Log("C = %f  %f  %f, R = %f\n", v[slotC], v[slotC + 1], v[slotC + 2], v[slotR]);
}

void CCalcMinMaxSphere::CreateResultObjects(CObjPtCloud& source, int fitType)
{
    if (!m_pDoc)
        return;
    // Reads the world values left by ReportResult, not params, which are in working coordinates.
    const std::vector<double>& v = constraintValues;
    auto* sphere = new CObjSphere(0);
    sphere->SetCenter(static_cast<float>(v[slotC]), static_cast<float>(v[slotC + 1]), static_cast<float>(v[slotC + 2]));
    sphere->SetRadius(static_cast<float>(v[slotR]));
    sphere->ComputeBoundingBox();
    m_pDoc->AddObject(&source, sphere, 1);
    sphere->SetPointSize(orvena::objects::GetDefaultPointSize(m_pApp) + 1.0f);
    sphere->SetStatus(fitType == fitCircumscribing ? "Circumscribing sphere"
                      : fitType == fitInscribing   ? "Inscribing sphere"
                                                   : "Chebyshev sphere");
}
