/*
 * Fits a straight line to a 3-D cloud by moving a frame whose z axis is the current line, until
 * the largest radial distance is as small as it gets. SetConstraints and CheckInput refuse what
 * cannot be fitted, and ComputeInitialValues sets up the frame. GetDistance and GetConstraintRow
 * then measure points in that frame while ApplyStep moves it, so their results hold only until the
 * next step. ReportResult turns the frame into world values in constraintValues;
 * CreateResultObjects draws from those and therefore has to run after it.
 */
#include "fitting/CCalcMinMaxLine3D.h"

#include <algorithm>
#include <cmath>

#include "core/CORVAMonitor.h"
#include "fitting/MinMaxFrame.h"
#include "objects/CObjLine.h"
#include "objects/CObjPtCloud.h"
#include "objects/PrimitiveObjectUtils.h"
#include "objects/document/CORVADoc.h"

using orvena::fitting::FrameAxisZ;
using orvena::fitting::FrameOrigin;

CCalcMinMaxLine3D::CCalcMinMaxLine3D()
{
    objectKind = 2;
    params = {0.0, 0.0, 0.0, 0.0};
    paramKinds = {kindNone, kindNone, kindNone, kindNone};
    constraintValues = {0.0, 0.0, 1.0, 0.0, 0.0, 0.0};
    constraintKinds.assign(6, kindNone);
}

CCalcMinMaxLine3D::~CCalcMinMaxLine3D() {}

int CCalcMinMaxLine3D::GetMaxPointsPerLP() const { return 500; }

float CCalcMinMaxLine3D::GetTolerance() const { return 1e-7f; }

int CCalcMinMaxLine3D::SetConstraints(const float* position, const float* direction1, const float*, float, float,
                                      const int* kinds, int fitType)
{
    Log("3D line parameters: phiX, phiY, cX, cY\n");
    // A refused fit type returns before anything is stored, so earlier constraints stay as they
    // were.
    if (fitType != fitChebyshev)
        return evWrongParameters;
    return StoreAxisConstraints(position, direction1, kinds, slotD, slotB);
}

int CCalcMinMaxLine3D::CheckInput(CObjPtCloud& cloud)
{
    if (cloud.m_vPoints.size() < 2) {
        Log("Too less points!\n");
        return evInsufficientPts;
    }
    // The count test is only a lower bound: a cloud whose points coincide or lie in one plane is
    // refused as degenerate, whatever its size.
    if (AllPointsIdentical(cloud) || AllPointsCoplanar(cloud))
        return evDegeneratePtPos;
    return 0;
}

int CCalcMinMaxLine3D::ComputeInitialValues(CObjPtCloud& cloud)
{
    const int kindD = constraintKinds[slotD], kindB = constraintKinds[slotB];
    // The kind of D rules both tilts and the kind of B both sideways shifts, so a direction or a
    // point is fixed or free as a whole.
    paramKinds = {kindD, kindD, kindB, kindB};
    return StartInAxisFrame(
        cloud, [this](CObjPtCloud& c, float* point, float* axis) { return lineFit.FitLine(c, point, axis); }, slotD,
        slotB);
}

float CCalcMinMaxLine3D::GetDistance(const float* point, float* deviation)
{
    float q[3];
    ToFrame(point, q);
    if (deviation) {
        // z is zeroed because a position along the axis costs nothing; the deviation is the radial
        // part alone, turned back out of the frame.
        const float v[3] = {q[0], q[1], 0.0f};
        orvena::fitting::FrameRotateBack(frame, v, deviation);
    }
    return std::sqrt(q[0] * q[0] + q[1] * q[1]);
}

int CCalcMinMaxLine3D::GetConstraintRow(const float* point, std::vector<float>& row)
{
    float q[3];
    ToFrame(point, q);
    const float rho2 = q[0] * q[0] + q[1] * q[1];
    // The divisions by rho below need a radial direction, which a point on the axis lacks. The
    // tolerance applies to the square, so 1e-7 means a distance below about 0.0003 in working
    // units.
    if (rho2 < GetTolerance() || row.size() < 4)
        return -1;
    const float rho = std::sqrt(rho2);
    // Partial derivatives of rho by phiX, phiY, cX and cY, with the frame moving and the point at
    // rest. For q = (3, 4, 10) rho is 5 and the row is (8, -6, -0.6, -0.8): shifting the axis by a
    // small step in +x shortens the distance by 0.6 of that step.
    row[0] = q[1] * q[2] / rho;
    row[1] = -q[0] * q[2] / rho;
    row[2] = -q[0] / rho;
    row[3] = -q[1] / rho;
    return 0;
}

void CCalcMinMaxLine3D::ApplyProbeRadius(CObjPtCloud& cloud, CObjPtCloud& out)
{
    out = cloud;
    float axis[3], fallback[3] = {1, 0, 0};
    FrameAxisZ(frame, axis);
    GetPerpendicular(axis, fallback);
    for (size_t i = 0; i < out.m_vPoints.size(); ++i) {
        CORVAPt& p = out.m_vPoints[i];
        const float* radius = ProbeRadiusOf(p, i);
        // Without a radius of its own a point keeps its copied position.
        if (!radius)
            continue;
        const float probe = *radius;
        const float position[3] = {p.x, p.y, p.z};
        float q[3];
        ToFrame(position, q);
        const float rho = std::sqrt(q[0] * q[0] + q[1] * q[1]);
        float u[3];
        if (rho > 0.0f) {
            const float v[3] = {q[0] / rho, q[1] / rho, 0.0f};
            orvena::fitting::FrameRotateBack(frame, v, u);
        } else {
            // A point exactly on the axis has no outward direction, so it takes the perpendicular
            // computed before the loop.
            std::copy(fallback, fallback + 3, u);
        }
        p.x += probe * u[0];
        p.y += probe * u[1];
        p.z += probe * u[2];
    }
}

int CCalcMinMaxLine3D::ApplyStep(CObjPtCloud& cloud, double& objective, const std::vector<double>& x, int fitType)
{
    if (x.size() < 5)
        return -1;
    // The increments start at x[1], hence the minimum size of five. The final 0.0 is the shift
    // along the axis, which would change no distance. The frame must move before ComputeObjective,
    // or the old line would be rated.
    orvena::fitting::ApplyFrameStep(frame, x[1], x[2], x[3], x[4], 0.0);
    objective = ComputeObjective(cloud, fitType);
    return 0;
}

void CCalcMinMaxLine3D::ReportResult(CObjPtCloud& cloud, int, float* position, float*, float* direction1,
                                     float* direction2, float&, float&, float& length)
{
    float D[3];
    ReportAxisDirection(slotD, direction1, D);
    // Builds a vector perpendicular to D by swapping two components and negating one. The largest
    // component of a unit vector is at least 0.577, so one of the three cases has a component
    // above 0.5 and the result cannot vanish. It is not normalised: D = (0.6, 0, 0.8) gives (0,
    // -0.6, 0).
    if (std::fabs(D[0]) > 0.5f) {
        direction2[0] = D[1];
        direction2[1] = -D[0];
        direction2[2] = 0.0f;
    } else if (std::fabs(D[1]) > 0.5f) {
        direction2[0] = 0.0f;
        direction2[1] = D[2];
        direction2[2] = -D[1];
    } else {
        direction2[0] = -D[2];
        direction2[1] = 0.0f;
        direction2[2] = D[0];
    }
    float origin[3];
    FrameOrigin(frame, origin);
    // The reported point is the foot of the point lying furthest back along D, so the line starts
    // where the cloud starts. An empty cloud leaves the frame origin and a length of 0.
    float tMin = 0.0f, tMax = 0.0f, footMin[3] = {origin[0], origin[1], origin[2]};
    bool first = true;
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float position3[3] = {p.x, p.y, p.z};
        float t, foot[3];
        m_MathCore.ProjectPointOnLine(position3, origin, D, &t, foot);
        if (first || t < tMin) {
            tMin = t;
            std::copy(foot, foot + 3, footMin);
        }
        tMax = first ? t : std::max(tMax, t);
        first = false;
    }
    if (paramKinds[2] != kindFixed)
        for (int k = 0; k < 3; ++k) {
            // Working coordinates are (world - shift) * scale, and this is the inverse. A fixed
            // point skips it and keeps the value it was given.
            constraintValues[slotB + k] = footMin[k] / scale + shift[k];
            position[k] = static_cast<float>(constraintValues[slotB + k]);
        }
    length = (tMax - tMin) / scale;
    const std::vector<double>& v = constraintValues;
    Log("B = %f  %f  %f, D = %f  %f  %f\n", v[slotB], v[slotB + 1], v[slotB + 2], v[slotD], v[slotD + 1], v[slotD + 2]);
}

void CCalcMinMaxLine3D::CreateResultObjects(CObjPtCloud& source, int)
{
    if (!m_pDoc)
        return;
    const std::vector<double>& v = constraintValues;
    const float B[3] = {static_cast<float>(v[slotB]), static_cast<float>(v[slotB + 1]),
                        static_cast<float>(v[slotB + 2])};
    const float D[3] = {static_cast<float>(v[slotD]), static_cast<float>(v[slotD + 1]),
                        static_cast<float>(v[slotD + 2])};
    // The source cloud is in world coordinates, as B and D are, so no scale or shift is applied
    // here.
    float tMax = 0.0f;
    bool first = true;
    for (const CORVAPt& p : source.m_vPoints) {
        const float position[3] = {p.x, p.y, p.z};
        float t, foot[3];
        m_MathCore.ProjectPointOnLine(position, B, D, &t, foot);
        tMax = first ? t : std::max(tMax, t);
        first = false;
    }
    // Gives the drawn line a length when no extent was found, for instance with an empty source;
    // start and end would coincide otherwise.
    if (tMax == 0.0f)
        tMax = 1.0f;
    auto* line = new CObjLine(0);
    line->SetStartPoint(B[0], B[1], B[2]);
    line->SetEndPoint(B[0] + tMax * D[0], B[1] + tMax * D[1], B[2] + tMax * D[2]);
    line->ComputeBoundingBox();
    m_pDoc->AddObject(&source, line, 1);
    line->SetPointSize(orvena::objects::GetDefaultPointSize(m_pApp) + 1.0f);
    line->SetStatus("Chebyshev line");
}
