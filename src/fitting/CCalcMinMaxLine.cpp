/*
 * Fits a straight line, or a pair of parallel tangential lines, to points taken as lying in a
 * plane. TransformToLocalFrame moves the cloud into a frame whose xy plane is that plane; there
 * the line is x cos(beta) + y sin(beta) = p, with beta in params[0] and p in params[1].
 * ComputeInitialValues seeds the two from the constraints or a least-squares line, and the
 * distance, row and probe methods read their current values. ReportResult turns them back into
 * world coordinates and stores the end points that CreateResultObjects draws, so it has to run
 * first. The rotation, the shift and the constraint values are shared by all these steps.
 */
#include "fitting/CCalcMinMaxLine.h"

#include <algorithm>
#include <cmath>

#include "core/CORVAMonitor.h"
#include "objects/CObjLine.h"
#include "objects/CObjPtCloud.h"
#include "objects/PrimitiveObjectUtils.h"
#include "objects/document/CORVADoc.h"

namespace {

// Multiplies by the transpose of the row-major matrix, which undoes Rotate because R is a
// rotation. The output must not overlap v, since v is still read after the first component is
// written.
void RotateBack(const float* R, const float* v, float* out)
{
    for (int k = 0; k < 3; ++k)
        out[k] = R[k] * v[0] + R[3 + k] * v[1] + R[6 + k] * v[2];
}

void Rotate(const float* R, const float* v, float* out)
{
    for (int k = 0; k < 3; ++k)
        out[k] = R[3 * k] * v[0] + R[3 * k + 1] * v[1] + R[3 * k + 2] * v[2];
}

}   // namespace

CCalcMinMaxLine::CCalcMinMaxLine()
{
    objectKind = 1;
    // The parameters are beta and p. The nine constraint values are three vectors of three (N, D
    // and B), and every kind starts as free.
    params = {0.0, 0.0};
    paramKinds = {kindNone, kindNone};
    constraintValues = {0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    constraintKinds.assign(9, kindNone);
}

CCalcMinMaxLine::~CCalcMinMaxLine() {}

float CCalcMinMaxLine::GetTolerance() const { return -1.0f; }

int CCalcMinMaxLine::SetConstraints(const float* position, const float* direction1, const float* direction2, float,
                                    float, const int* kinds, int fitType)
{
    Log("2D line parameters: beta, p\n");
    if (fitType != fitChebyshev && fitType != fitTangential)
        return evWrongParameters;
    // A tangential result places its lines on the outermost points, so their position is an output
    // and cannot be held fixed. Both checks come before the first store, so a rejected call leaves
    // the earlier constraints untouched.
    if (fitType == fitTangential && kinds[groupPosition] == kindFixed)
        return evWrongParameters;
    for (int k = 0; k < 3; ++k) {
        constraintValues[slotN + k] = direction2[k];
        constraintValues[slotD + k] = direction1[k];
        constraintValues[slotB + k] = position[k];
        // One kind applies to a whole vector and is copied to its three slots, which is why later
        // code tests just the first slot.
        constraintKinds[slotN + k] = kinds[groupDirection2];
        constraintKinds[slotD + k] = kinds[groupDirection1];
        constraintKinds[slotB + k] = kinds[groupPosition];
    }
    return 0;
}

// Finds the plane, then builds the rotation and shift that take its origin to zero and its normal
// to +z. Returns work, or null when no plane or normal can be had. The later methods depend on the
// m_fPlaneR and m_fPlaneT set here.
CObjPtCloud* CCalcMinMaxLine::TransformToLocalFrame(CObjPtCloud& cloud, CObjPtCloud& work)
{
    const std::vector<CORVAPt>& points = cloud.m_vPoints;
    float origin[3], normal[3];
    // Any normal that is not fixed, including one given as a start value, is replaced by the
    // computed one.
    if (constraintKinds[slotN] != kindFixed) {
        if (points.size() < 2)
            return nullptr;
        // Two points do not determine a plane, so any plane through them will do: the origin is
        // their midpoint and the normal is a perpendicular to their connection.
        if (points.size() == 2) {
            const CORVAPt &a = points[0], &b = points[1];
            origin[0] = 0.5f * (a.x + b.x);
            origin[1] = 0.5f * (a.y + b.y);
            origin[2] = 0.5f * (a.z + b.z);
            const float d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
            if (GetPerpendicular(d, normal) != 0)
                return nullptr;
        } else if (planeFit.FitPlane(cloud, origin, normal) != 0) {
            return nullptr;
        }
        for (int k = 0; k < 3; ++k)
            constraintValues[slotN + k] = normal[k];
    } else {
        if (points.empty())
            return nullptr;
        cloud.GetCenter(origin);
        // A copy is normalised; the stored constraint keeps the length it was given with.
        for (int k = 0; k < 3; ++k)
            normal[k] = static_cast<float>(constraintValues[slotN + k]);
        if (m_MathCore.Normalize(normal[0], normal[1], normal[2]) != 0)
            return nullptr;
    }
    const float zero[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    m_MathCore.ComputeAlignmentTransform(origin, zero, normal, up, m_fPlaneR, m_fPlaneT, false);
    cloudFunc.TransformCloud(cloud, work, m_fPlaneR, m_fPlaneT);
    work.ComputeBoundingBox();
    return &work;
}

int CCalcMinMaxLine::CheckInput(CObjPtCloud& cloud)
{
    // A line needs two distinct points; a lone point or a set of coincident ones has no direction.
    if (cloud.m_vPoints.size() < 2) {
        Log("Too less points!\n");
        return evInsufficientPts;
    }
    if (AllPointsIdentical(cloud))
        return evDegeneratePtPos;
    return 0;
}

// Inverts the direction formula (dx, dy) = (sin beta, -cos beta), so dx is used directly as a sine
// and the pair should have unit length. The arcsine covers just the half with dy <= 0; the other
// half is mirrored about pi/2. For example (1, 0) gives pi/2, (0, -1) gives 0 and (0, 1) gives pi.
int CCalcMinMaxLine::BetaOf(float dx, float dy, double& beta) const
{
    if (dx * dx + dy * dy == 0.0f)
        return evWrongParameters;
    // Rounding can push a unit component slightly past 1, where asin would return NaN.
    const double s = std::clamp(static_cast<double>(dx), -1.0, 1.0);
    beta = std::asin(s);
    if (dy > 0.0f)
        beta = M_PI - std::asin(s);
    return 0;
}

// Expects the cloud already in the plane frame. The line fit runs even when a direction is given,
// so a cloud it cannot handle is refused in either case.
int CCalcMinMaxLine::ComputeInitialValues(CObjPtCloud& cloud)
{
    const int kindD = constraintKinds[slotD], kindB = constraintKinds[slotB];
    paramKinds = {kindD, kindB};
    float centre[3], dir[3];
    if (lineFit.FitLine(cloud, centre, dir) != 0)
        return evDegeneratePtPos;
    auto directionInPlane = [&](const float* fitted, float& dx, float& dy) {
        if (kindD == kindNone) {
            dx = fitted[0];
            dy = fitted[1];
            return dx * dx + dy * dy > 0.0f ? 0 : static_cast<int>(evWrongParameters);
        }
        const float given[3] = {static_cast<float>(constraintValues[slotD]),
                                static_cast<float>(constraintValues[slotD + 1]),
                                static_cast<float>(constraintValues[slotD + 2])};
        float q[3];
        Rotate(m_fPlaneR, given, q);
        // Dropping z projects the given direction into the plane, and the rest is scaled back to
        // unit length: a rotated (0.6, 0, 0.8) becomes (1, 0). A direction along the normal leaves
        // nothing and is refused.
        const float len = std::sqrt(q[0] * q[0] + q[1] * q[1]);
        if (len == 0.0f)
            return static_cast<int>(evWrongParameters);
        dx = q[0] / len;
        dy = q[1] / len;
        return 0;
    };
    float dx = 0, dy = 0;
    if (int r = directionInPlane(dir, dx, dy); r != 0)
        return r;
    double beta = 0.0;
    if (int r = BetaOf(dx, dy, beta); r != 0)
        return r;
    params[0] = beta;
    if (kindB != kindNone) {
        float b[3], q[3];
        // World to frame takes the same steps as the cloud: shift, scale, rotate, then add the
        // plane shift. PlaneToWorld reverses them.
        for (int k = 0; k < 3; ++k)
            b[k] = (static_cast<float>(constraintValues[slotB + k]) - shift[k]) * scale;
        Rotate(m_fPlaneR, b, q);
        for (int k = 0; k < 3; ++k)
            q[k] += m_fPlaneT[k];
        // p is the component of B along the line normal, so moving B along the line or out of the
        // plane does not change it.
        params[1] = q[0] * std::cos(beta) + q[1] * std::sin(beta);
    } else {
        // With p = 0 the line passes through the frame origin, the point that
        // TransformToLocalFrame took as the plane's origin.
        params[1] = 0.0;
    }
    // Compensation moves points along the line normal, so it needs a first beta. The line is then
    // fitted again to the shifted points, and just the values without a constraint are replaced.
    if (!probeRadii.empty()) {
        CObjPtCloud compensated;
        ApplyProbeRadius(cloud, compensated);
        if (lineFit.FitLine(compensated, centre, dir) != 0)
            return evDegeneratePtPos;
        if (kindD == kindNone) {
            if (int r = directionInPlane(dir, dx, dy); r != 0)
                return r;
            if (int r = BetaOf(dx, dy, beta); r != 0)
                return r;
            params[0] = beta;
        }
        if (kindB == kindNone)
            params[1] = centre[0] * std::cos(params[0]) + centre[1] * std::sin(params[0]);
    }
    // Start values have done their work once params are seeded; from here on those parameters are
    // free. Fixed ones keep their kind.
    for (int32_t& kind : paramKinds)
        if (kind == kindStart)
            kind = kindNone;
    const std::vector<double>& v = constraintValues;
    Log("Initial values: N = %f  %f  %f, B = %f  %f, D = %f  %f\n", v[slotN], v[slotN + 1], v[slotN + 2],
        static_cast<double>(centre[0]), static_cast<double>(centre[1]), static_cast<double>(dx),
        static_cast<double>(dy));
    return 0;
}

// Signed distance in frame units, positive on the side that (cos beta, sin beta) points to. The
// optional deviation also carries the point's height above the plane and is turned to world
// orientation, but not divided by the scale.
float CCalcMinMaxLine::GetDistance(const float* q, float* deviation)
{
    const float c = static_cast<float>(std::cos(params[0])), s = static_cast<float>(std::sin(params[0]));
    const float d = q[0] * c + q[1] * s - static_cast<float>(params[1]);
    if (deviation) {
        const float v[3] = {d * c, d * s, q[2]};
        RotateBack(m_fPlaneR, v, deviation);
    }
    return d;
}

// Derivatives of the GetDistance value: -x sin(beta) + y cos(beta) with respect to beta, and -1
// with respect to p. A row of length one receives the beta term alone.
int CCalcMinMaxLine::GetConstraintRow(const float* q, std::vector<float>& row)
{
    if (row.empty())
        return -1;
    const float c = static_cast<float>(std::cos(params[0])), s = static_cast<float>(std::sin(params[0]));
    row[0] = q[1] * c - q[0] * s;
    if (row.size() > 1)
        row[1] = -1.0f;
    return 0;
}

// Shifts each point along the current line normal by its own radius, whose sign picks the side.
// Points without a radius stay where they are. The result holds for the present beta and must be
// recomputed when beta changes.
void CCalcMinMaxLine::ApplyProbeRadius(CObjPtCloud& cloud, CObjPtCloud& out)
{
    out = cloud;
    const float c = static_cast<float>(std::cos(params[0])), s = static_cast<float>(std::sin(params[0]));
    for (size_t i = 0; i < out.m_vPoints.size(); ++i) {
        CORVAPt& p = out.m_vPoints[i];
        const float* radius = ProbeRadiusOf(p, i);
        if (!radius)
            continue;
        p.x += *radius * c;
        p.y += *radius * s;
    }
}

// The plane shift comes off before the rotation is undone, and scale and shift follow; another
// order would give a different point.
void CCalcMinMaxLine::PlaneToWorld(const float* q, float* p) const
{
    const float v[3] = {q[0] - m_fPlaneT[0], q[1] - m_fPlaneT[1], q[2] - m_fPlaneT[2]};
    RotateBack(m_fPlaneR, v, p);
    for (int k = 0; k < 3; ++k)
        p[k] = p[k] / scale + shift[k];
}

void CCalcMinMaxLine::ReportResult(CObjPtCloud& cloud, int fitType, float* position, float* secondPoint,
                                   float* direction1, float* direction2, float&, float&, float& length)
{
    const double beta = params[0], p = params[1];
    const float c = static_cast<float>(std::cos(beta)), s = static_cast<float>(std::sin(beta));
    // u runs along the line and n across it, both of unit length, so line parameters and offsets
    // are plain lengths in frame units.
    const float u[3] = {s, -c, 0.0f};
    const float n[3] = {c, s, 0.0f};
    const float foot[3] = {static_cast<float>(p) * c, static_cast<float>(p) * s, 0.0f};
    if (constraintKinds[slotN] != kindFixed) {
        const float up[3] = {0, 0, 1};
        float N[3];
        RotateBack(m_fPlaneR, up, N);
        for (int k = 0; k < 3; ++k) {
            constraintValues[slotN + k] = N[k];
            direction2[k] = N[k];
        }
    }
    if (paramKinds[0] != kindFixed) {
        float D[3];
        RotateBack(m_fPlaneR, u, D);
        for (int k = 0; k < 3; ++k) {
            constraintValues[slotD + k] = D[k];
            direction1[k] = D[k];
        }
    }
    // Starting b0 at the foot gives an empty cloud a defined start point and length 0.
    float tMin = 0.0f, tMax = 0.0f, b0[3] = {foot[0], foot[1], foot[2]};
    bool first = true;
    for (const CORVAPt& pt : cloud.m_vPoints) {
        const float q[3] = {pt.x, pt.y, pt.z};
        float t = 0.0f, f[3];
        m_MathCore.ProjectPointOnLine(q, foot, u, &t, f);
        // The first point sets both limits; comparing with the initial 0 would be wrong for points
        // all on one side. With parameters 3 and 8 the length is 5 before scaling, not 8.
        if (first || t < tMin) {
            tMin = t;
            std::copy(f, f + 3, b0);
        }
        if (first || t > tMax)
            tMax = t;
        first = false;
    }
    float b[3] = {b0[0], b0[1], b0[2]};
    if (fitType == fitTangential) {
        CObjPtCloud compensated;
        CObjPtCloud* g = &cloud;
        // The offsets across the line use compensated points, while the extent above uses the raw
        // ones. That is consistent, because compensation moves points along n and leaves their
        // parameter along u unchanged.
        if (!probeRadii.empty()) {
            ApplyProbeRadius(cloud, compensated);
            g = &compensated;
        }
        // Both limits start at 0, so sMin <= 0 <= sMax and the fitted line is never outside the
        // pair. Deviations from -0.02 to 0.03 put the first line at +0.03 and the second at -0.02
        // along n.
        float sMax = 0.0f, sMin = 0.0f;
        for (const CORVAPt& pt : g->m_vPoints) {
            const float q[3] = {pt.x, pt.y, pt.z};
            const float d = GetDistance(q, nullptr);
            sMax = std::max(sMax, d);
            sMin = std::min(sMin, d);
        }
        float b2[3];
        for (int k = 0; k < 3; ++k) {
            b[k] = b0[k] + sMax * n[k];
            b2[k] = b0[k] + sMin * n[k];
        }
        PlaneToWorld(b2, m_fSecondStart);
        std::copy(m_fSecondStart, m_fSecondStart + 3, secondPoint);
    }
    // A fixed position or direction is not written, yet the end point below is built from position
    // and direction1, so the caller's arrays must already hold the fixed values.
    if (paramKinds[1] != kindFixed) {
        float B[3];
        PlaneToWorld(b, B);
        for (int k = 0; k < 3; ++k) {
            constraintValues[slotB + k] = B[k];
            position[k] = B[k];
        }
    }
    length = (tMax - tMin) / scale;
    for (int k = 0; k < 3; ++k)
        m_fEnd[k] = position[k] + length * direction1[k];
    const std::vector<double>& v = constraintValues;
    if (fitType == fitTangential)
        Log("N = %f  %f  %f, B1 = %f  %f  %f, B2 = %f  %f  %f, D = %f  %f  %f\n", v[slotN], v[slotN + 1], v[slotN + 2],
            static_cast<double>(position[0]), static_cast<double>(position[1]), static_cast<double>(position[2]),
            static_cast<double>(m_fSecondStart[0]), static_cast<double>(m_fSecondStart[1]),
            static_cast<double>(m_fSecondStart[2]), v[slotD], v[slotD + 1], v[slotD + 2]);
    else
        Log("N = %f  %f  %f, B = %f  %f  %f, D = %f  %f  %f\n", v[slotN], v[slotN + 1], v[slotN + 2],
            static_cast<double>(position[0]), static_cast<double>(position[1]), static_cast<double>(position[2]),
            v[slotD], v[slotD + 1], v[slotD + 2]);
    Log("T = %f  %f  %f, L = %f\n", static_cast<double>(m_fEnd[0]), static_cast<double>(m_fEnd[1]),
        static_cast<double>(m_fEnd[2]), static_cast<double>(length));
    if (fitType == fitChebyshev) {
        float F[3];
        // foot is p times the unit normal, the point of the line nearest to the frame origin.
        PlaneToWorld(foot, F);
        Log("line point closest to center (NPL): C = %f  %f  %f\n", static_cast<double>(F[0]),
            static_cast<double>(F[1]), static_cast<double>(F[2]));
    }
}

void CCalcMinMaxLine::CreateResultObjects(CObjPtCloud& source, int fitType)
{
    if (!m_pDoc)
        return;
    // The start comes from the constraint values, which hold either the fixed point or the one
    // ReportResult stored.
    const float b[3] = {static_cast<float>(constraintValues[slotB]), static_cast<float>(constraintValues[slotB + 1]),
                        static_cast<float>(constraintValues[slotB + 2])};
    auto add = [&](const float* start, const float* end, const char* status) {
        auto* line = new CObjLine(0);
        line->SetStartPoint(start[0], start[1], start[2]);
        line->SetEndPoint(end[0], end[1], end[2]);
        line->ComputeBoundingBox();
        m_pDoc->AddObject(&source, line, 1);
        line->SetPointSize(orvena::objects::GetDefaultPointSize(m_pApp) + 1.0f);
        line->SetStatus(status);
    };
    if (fitType == fitTangential) {
        add(b, m_fEnd, "Tangential line 1");
        float end2[3];
        // Adding the first line's start-to-end vector makes the second line parallel to it and
        // equally long.
        for (int k = 0; k < 3; ++k)
            end2[k] = m_fSecondStart[k] + (m_fEnd[k] - b[k]);
        add(m_fSecondStart, end2, "Tangential line 2");
    } else {
        add(b, m_fEnd, "Chebyshev line");
    }
}
