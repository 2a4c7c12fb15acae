/*
 * Fits a circle to a cloud by reducing the problem to a plane and working there in two dimensions.
 * SetConstraints stores what the caller gave, TransformToLocalFrame turns the cloud into the plane
 * frame, ComputeInitialValues starts params from a least-squares circle, and MinMaxIterate
 * improves them. params holds shifted and scaled plane coordinates, while the centre and radius in
 * constraintValues are in the caller's units. ReportResult carries the solution from the first to
 * the second, so it has to run before CreateResultObjects and ShowResult, which read
 * constraintValues.
 */
#include "fitting/CCalcMinMaxCircle.h"

#include <algorithm>
#include <cmath>

#include "core/CORVAMonitor.h"
#include "objects/CObjCircle.h"
#include "objects/CObjPtCloud.h"
#include "objects/PrimitiveObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"

namespace {

// R^T v of a row-major rotation.
void RotateBack(const float* R, const float* v, float* out)
{
    // Component k takes column k of R. The transpose undoes the turn because R is a pure rotation.
    for (int k = 0; k < 3; ++k)
        out[k] = R[k] * v[0] + R[3 + k] * v[1] + R[6 + k] * v[2];
}

}   // namespace

CCalcMinMaxCircle::CCalcMinMaxCircle()
{
    objectKind = 4;
    params = {0.0, 0.0, 1.0};
    paramKinds = {kindNone, kindNone, kindNonNegative};
    constraintValues = {0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    constraintKinds.assign(7, kindNone);
}

CCalcMinMaxCircle::~CCalcMinMaxCircle() {}

// The square of a length, because GetConstraintRow compares it with a squared distance from the
// centre. A radius of 50 gives 0.05 and so 0.0025.
float CCalcMinMaxCircle::GetTolerance() const
{
    const float r = 0.001f * static_cast<float>(params[2]);
    return r * r;
}

int CCalcMinMaxCircle::SetConstraints(const float* position, const float* direction1, const float*, float radius, float,
                                      const int* kinds, int fitType)
{
    Log("Circle parameters: cx, cy, r\n");
    if (fitType == fitTangential || fitType < 0 || fitType > fitTangential)
        return evWrongParameters;
    // The radius is the quantity these two fits minimise or maximise, so it cannot be held.
    if ((fitType == fitCircumscribing || fitType == fitInscribing) && kinds[groupRadius] == kindFixed)
        return evWrongParameters;
    // Normalised in a copy, so the caller's vector keeps its length. A direction of kindNone is
    // stored as it comes, since the fitted plane normal replaces it later.
    float d[3] = {direction1[0], direction1[1], direction1[2]};
    if (kinds[groupDirection1] != kindNone && m_MathCore.Normalize(d[0], d[1], d[2]) != 0)
        return evWrongParameters;
    for (int k = 0; k < 3; ++k) {
        constraintValues[slotD + k] = d[k];
        constraintValues[slotC + k] = position[k];
        constraintKinds[slotD + k] = kinds[groupDirection1];
        constraintKinds[slotC + k] = kinds[groupPosition];
    }
    constraintValues[slotR] = radius;
    constraintKinds[slotR] = kinds[groupRadius];
    return 0;
}

// Sets m_fPlaneR and m_fPlaneT, on which the distances, the probe correction's centre and the way
// back to world points depend. Returns null for an empty cloud or a failed plane fit, otherwise
// the address of work.
CObjPtCloud* CCalcMinMaxCircle::TransformToLocalFrame(CObjPtCloud& cloud, CObjPtCloud& work)
{
    if (cloud.m_vPoints.empty())
        return nullptr;
    if (cloud.m_vPoints.size() < 3) {
        // No plane to find: the cloud goes on as it stands, and the input
        // check reports too few points rather than a degenerate position.
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::copy(identity, identity + 9, m_fPlaneR);
        m_fPlaneT[0] = m_fPlaneT[1] = m_fPlaneT[2] = 0.0f;
        work = cloud;
        return &work;
    }
    float origin[3], normal[3];
    // Only a fixed direction survives; one given as a start value is overwritten by the normal of
    // the fitted plane.
    if (constraintKinds[slotD] != kindFixed) {
        if (planeFit.FitPlane(cloud, origin, normal) != 0)
            return nullptr;
        for (int k = 0; k < 3; ++k)
            constraintValues[slotD + k] = normal[k];
    } else {
        // Every plane with this normal gives the same two-dimensional problem, so the first point
        // serves as origin and gets height 0.
        const CORVAPt& first = cloud.m_vPoints.front();
        origin[0] = first.x;
        origin[1] = first.y;
        origin[2] = first.z;
        for (int k = 0; k < 3; ++k)
            normal[k] = static_cast<float>(constraintValues[slotD + k]);
    }
    const float zero[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    m_MathCore.ComputeAlignmentTransform(origin, zero, normal, up, m_fPlaneR, m_fPlaneT, false);
    cloudFunc.TransformCloud(cloud, work, m_fPlaneR, m_fPlaneT);
    work.ComputeBoundingBox();
    return &work;
}

int CCalcMinMaxCircle::CheckInput(CObjPtCloud& cloud)
{
    if (cloud.m_vPoints.size() < 3) {
        Log("Too less points!\n");
        return evInsufficientPts;
    }
    if (AllPointsIdentical(cloud) || AllPointsCollinear(cloud))
        return evDegeneratePtPos;
    return 0;
}

// Needs the cloud already in the plane frame. Given values win over fitted ones, and the kinds are
// reduced to those of the iteration only at the end, after they have served to choose the start
// values.
int CCalcMinMaxCircle::ComputeInitialValues(CObjPtCloud& cloud)
{
    const int kindC = constraintKinds[slotC], kindR = constraintKinds[slotR];
    paramKinds = {kindC, kindC, kindR};
    float centre[3], radius = 0.0f;
    if (circleFit.FitCircleXY(cloud, centre, &radius) != 0)
        return evDegeneratePtPos;
    if (kindC != kindNone) {
        float c[3], q[3];
        // World to normalised units, the reverse of the last step of PlaneToWorld. With shift 10
        // and scale 0.5, a coordinate 14 becomes 2, and 2 / 0.5 + 10 gives 14 again.
        for (int k = 0; k < 3; ++k)
            c[k] = (static_cast<float>(constraintValues[slotC + k]) - shift[k]) * scale;
        for (int k = 0; k < 3; ++k)
            q[k] = m_fPlaneR[3 * k] * c[0] + m_fPlaneR[3 * k + 1] * c[1] + m_fPlaneR[3 * k + 2] * c[2] + m_fPlaneT[k];
        // The height q[2] is dropped, so a given centre off the plane is projected onto it.
        params[0] = q[0];
        params[1] = q[1];
    } else {
        params[0] = centre[0];
        params[1] = centre[1];
    }
    params[2] = kindR != kindNone ? scale * static_cast<float>(constraintValues[slotR]) : radius;
    // The correction pushes points away from the centre in params, so a first centre must be in
    // place before it. The second fit then replaces only what was not given.
    if (!probeRadii.empty()) {
        CObjPtCloud compensated;
        ApplyProbeRadius(cloud, compensated);
        if (circleFit.FitCircleXY(compensated, centre, &radius) != 0)
            return evCalculationFailed;
        if (kindC == kindNone) {
            params[0] = centre[0];
            params[1] = centre[1];
        }
        if (kindR == kindNone)
            params[2] = radius;
    }
    // A start value has done its work once it is in params; from here the parameter moves freely.
    for (int k = 0; k < 2; ++k)
        if (paramKinds[k] == kindStart)
            paramKinds[k] = kindNone;
    if (paramKinds[2] != kindFixed)
        paramKinds[2] = kindNonNegative;
    Log("Initial values: C = %f  %f, R = %f\n", params[0], params[1], params[2]);
    return 0;
}

// Signed distance in the plane, positive outside the circle. For centre (0, 0), r = 4 and the
// point (3, 4), rho is 5, the result 1 and the in-plane deviation (0.6, 0.8). The height over the
// plane enters the deviation vector but not the returned distance.
float CCalcMinMaxCircle::GetDistance(const float* q, float* deviation)
{
    const float cx = static_cast<float>(params[0]), cy = static_cast<float>(params[1]);
    const float r = static_cast<float>(params[2]);
    const float dx = q[0] - cx, dy = q[1] - cy;
    const float rho = std::sqrt(dx * dx + dy * dy);
    if (deviation) {
        float v[3];
        if (rho > 0.0f) {
            v[0] = dx - dx * r / rho;
            v[1] = dy - dy * r / rho;
        } else {
            // At the centre every direction is equally near. The circle point on +x is taken as
            // the foot, which avoids dividing by zero.
            v[0] = -r;
            v[1] = 0.0f;
        }
        v[2] = q[2];
        RotateBack(m_fPlaneR, v, deviation);
    }
    return rho - r;
}

int CCalcMinMaxCircle::MinMaxIterate(CObjPtCloud& cloud, int fitType)
{
    if (!EnclosingCentreFree(fitType, 2))
        return CORVAMinMaxFitBase::MinMaxIterate(cloud, fitType);
    return IterateSmallestEnclosing(cloud, fitType, 2);
}

// Derivatives of rho - r by cx, cy and r. The point (3, 4) about the origin gives -0.6, -0.8, -1.
// A row of two entries leaves the radius out, and on -1 the row is unchanged.
int CCalcMinMaxCircle::GetConstraintRow(const float* q, std::vector<float>& row)
{
    const float dx = q[0] - static_cast<float>(params[0]), dy = q[1] - static_cast<float>(params[1]);
    const float rho2 = dx * dx + dy * dy;
    // A point at the centre has no direction, whatever the tolerance.
    if (rho2 < tolerance || rho2 == 0.0f || row.size() < 2)
        return -1;
    const float rho = std::sqrt(rho2);
    row[0] = -dx / rho;
    row[1] = -dy / rho;
    if (row.size() > 2)
        row[2] = -1.0f;
    return 0;
}

// Moves each point radially away from the current centre by its probe radius, keeping z. With the
// centre at the origin and a radius of 0.5, (3, 4) becomes (3.3, 4.4). A negative radius moves the
// point inwards.
void CCalcMinMaxCircle::ApplyProbeRadius(CObjPtCloud& cloud, CObjPtCloud& out)
{
    out = cloud;
    const float cx = static_cast<float>(params[0]), cy = static_cast<float>(params[1]);
    for (size_t i = 0; i < out.m_vPoints.size(); ++i) {
        CORVAPt& p = out.m_vPoints[i];
        // The tag, where it is a valid index, names the point's radius, so the match survives a
        // cloud whose order or size has changed. Otherwise the position in the cloud is used.
        const size_t index = p.tag >= 0 && static_cast<size_t>(p.tag) < probeRadii.size() ? static_cast<size_t>(p.tag)
                                                                                          : i;
        // Points beyond the end of the list stay uncorrected.
        if (index >= probeRadii.size())
            continue;
        const float probe = probeRadii[index];
        const float dx = p.x - cx, dy = p.y - cy;
        const float rho = std::sqrt(dx * dx + dy * dy);
        if (rho > 0.0f) {
            p.x += probe * dx / rho;
            p.y += probe * dy / rho;
        } else {
            p.x += probe;
        }
    }
}

// The second angle is left as the caller passed it, since a circle has only one sector.
int CCalcMinMaxCircle::ComputeSectorAngle(CObjPtCloud& cloud, double& angle, double&)
{
    ComputeSectorAngle2D(cloud, static_cast<float>(params[0]), static_cast<float>(params[1]), angle);
    return 0;
}

void CCalcMinMaxCircle::PlaneToWorld(const float* q, float* p) const
{
    const float v[3] = {q[0] - m_fPlaneT[0], q[1] - m_fPlaneT[1], q[2] - m_fPlaneT[2]};
    RotateBack(m_fPlaneR, v, p);
    for (int k = 0; k < 3; ++k)
        p[k] = p[k] / scale + shift[k];
}

// Writes only what was not fixed; for a fixed quantity the caller's argument stays untouched.
void CCalcMinMaxCircle::ReportResult(CObjPtCloud&, int, float* position, float*, float* direction1, float*,
                                     float& radius, float&, float&)
{
    if (paramKinds[0] != kindFixed) {
        // The centre lies in the plane, hence height 0.
        const float q[3] = {static_cast<float>(params[0]), static_cast<float>(params[1]), 0.0f};
        float c[3];
        PlaneToWorld(q, c);
        for (int k = 0; k < 3; ++k) {
            constraintValues[slotC + k] = c[k];
            position[k] = c[k];
        }
    }
    if (constraintKinds[slotD] != kindFixed)
        for (int k = 0; k < 3; ++k)
            direction1[k] = static_cast<float>(constraintValues[slotD + k]);
    if (paramKinds[2] != kindFixed) {
        // A length needs only the scale undone, not the shift.
        constraintValues[slotR] = static_cast<float>(params[2]) / scale;
        radius = static_cast<float>(constraintValues[slotR]);
    }
    const std::vector<double>& v = constraintValues;
    Log("C = %f  %f  %f, D = %f  %f  %f, R = %f\n", v[slotC], v[slotC + 1], v[slotC + 2], v[slotD], v[slotD + 1],
        v[slotD + 2], v[slotR]);
}

void CCalcMinMaxCircle::CreateResultObjects(CObjPtCloud& source, int fitType)
{
    if (!m_pDoc)
        return;
    const std::vector<double>& v = constraintValues;
    auto* circle = new CObjCircle;
    circle->SetNormal(static_cast<float>(v[slotD]), static_cast<float>(v[slotD + 1]), static_cast<float>(v[slotD + 2]));
    circle->SetCenter(static_cast<float>(v[slotC]), static_cast<float>(v[slotC + 1]), static_cast<float>(v[slotC + 2]));
    circle->SetRadius(static_cast<float>(v[slotR]));
    circle->ComputeBoundingBox();
    m_pDoc->AddObject(&source, circle, 1);
    circle->SetPointSize(orvena::objects::GetDefaultPointSize(m_pApp) + 1.0f);
    circle->SetStatus(fitType == fitCircumscribing ? "Circumscribing circle"
                      : fitType == fitInscribing   ? "Inscribing circle"
                                                   : "Chebyshev circle");
}

void CCalcMinMaxCircle::ShowResult()
{
    if (!m_pView)
        return;
    const std::vector<double>& v = constraintValues;
    const float c[3] = {static_cast<float>(v[slotC]), static_cast<float>(v[slotC + 1]),
                        static_cast<float>(v[slotC + 2])};
    const float d[3] = {static_cast<float>(v[slotD]), static_cast<float>(v[slotD + 1]),
                        static_cast<float>(v[slotD + 2])};
    // The radius comes from params and is unscaled here; for a fixed radius this gives back the
    // value set in SetConstraints.
    m_pView->AddTemporaryCircle(c, d, static_cast<float>(params[2]) / scale, 0);
}
