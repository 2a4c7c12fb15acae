/*
 * Fits a plane to a cloud by tilting and shifting a frame whose z = 0 is the current plane, so
 * that a point's signed distance is simply its z in that frame. ComputeInitialValues places the
 * frame, the distance and row methods read it, and ApplyStep changes it and rates the result. The
 * block methods do the same arithmetic as the single-point ones, many points at a time, and the
 * two have to stay in step. ReportResult converts the frame to world values and, for the
 * tangential type, splits the plane into two; CreateResultObjects depends on what it left in
 * constraintValues and m_fC2.
 */
#include "fitting/CCalcMinMaxPlane.h"

#include <algorithm>
#include <cmath>

#include "core/CORVAMonitor.h"
#include "fitting/MinMaxFrame.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPtCloud.h"
#include "objects/PrimitiveObjectUtils.h"
#include "objects/document/CORVADoc.h"

using orvena::fitting::FrameAxisZ;
using orvena::fitting::FrameOrigin;

CCalcMinMaxPlane::CCalcMinMaxPlane()
{
    objectKind = 3;
    params = {0.0, 0.0, 0.0};
    paramKinds = {kindNone, kindNone, kindNone};
    constraintValues = {0.0, 0.0, 1.0, 0.0, 0.0, 0.0};
    constraintKinds.assign(6, kindNone);
}

CCalcMinMaxPlane::~CCalcMinMaxPlane() {}

float CCalcMinMaxPlane::GetTolerance() const { return -1.0f; }

int CCalcMinMaxPlane::SetConstraints(const float* position, const float* direction1, const float*, float, float,
                                     const int* kinds, int fitType)
{
    Log("Plane parameters: phiX, phiY, cZ\n");
    // Of the types up to fitTangential, the circumscribing and inscribing ones are refused, as a
    // plane has no inside to enclose.
    if (fitType == fitCircumscribing || fitType == fitInscribing || fitType < 0 || fitType > fitTangential)
        return evWrongParameters;
    // The two tangential planes get their positions from the outermost points, and ReportResult
    // overwrites the position, so a fixed one cannot be honoured.
    if (fitType == fitTangential && kinds[groupPosition] == kindFixed)
        return evWrongParameters;
    return StoreAxisConstraints(position, direction1, kinds, slotD, slotB);
}

int CCalcMinMaxPlane::CheckInput(CObjPtCloud& cloud)
{
    if (cloud.m_vPoints.size() < 3) {
        Log("Too less points!\n");
        return evInsufficientPts;
    }
    // Points on one line leave the plane free to turn about that line, so no single answer exists.
    if (AllPointsIdentical(cloud) || AllPointsCollinear(cloud))
        return evDegeneratePtPos;
    return 0;
}

int CCalcMinMaxPlane::ComputeInitialValues(CObjPtCloud& cloud)
{
    const int kindD = constraintKinds[slotD], kindB = constraintKinds[slotB];
    // Both tilts follow the kind of D, while B needs only one entry: of its three coordinates only
    // the shift along the normal moves the plane.
    paramKinds = {kindD, kindD, kindB};
    return StartInAxisFrame(
        cloud, [this](CObjPtCloud& c, float* point, float* axis) { return planeFit.FitPlane(c, point, axis); }, slotD,
        slotB);
}

float CCalcMinMaxPlane::GetDistance(const float* point, float* deviation)
{
    float q[3];
    ToFrame(point, q);
    if (deviation) {
        float axis[3];
        FrameAxisZ(frame, axis);
        // Points from the plane to the point, with the sign of z carried by the vector: z = -2
        // gives twice the axis, reversed.
        for (int k = 0; k < 3; ++k)
            deviation[k] = q[2] * axis[k];
    }
    return q[2];
}

// The frame's z (as ToFrame forms it) without the other two coordinates.
void CCalcMinMaxPlane::BlockDistances(const CORVAPt* points, size_t count, float* out)
{
    const double* R = frame.m_dR;
    // Elements 2, 5 and 8 form the z row because the matrix is stored column by column. The sum is
    // taken in double and narrowed once at the end.
    const double r2 = R[2], r5 = R[5], r8 = R[8], tz = frame.m_dTz;
    for (size_t i = 0; i < count; ++i) {
        const CORVAPt& p = points[i];
        out[i] = static_cast<float>(r2 * p.x + r5 * p.y + r8 * p.z + tz);
    }
}

// GetConstraintRow's rows from the frame's x and y (as ToFrame forms them).
void CCalcMinMaxPlane::BlockConstraintRows(const CORVAPt* points, size_t count, size_t width, float* rows,
                                           uint8_t* valid)
{
    // Only the full three-column row is written out here; another width goes to the base class.
    if (width != 3) {
        CORVAMinMaxFitBase::BlockConstraintRows(points, count, width, rows, valid);
        return;
    }
    const double* R = frame.m_dR;
    const double r0 = R[0], r1 = R[1], r3 = R[3], r4 = R[4], r6 = R[6], r7 = R[7];
    const double tx = frame.m_dTx, ty = frame.m_dTy;
    for (size_t i = 0; i < count; ++i) {
        const CORVAPt& p = points[i];
        const float qx = static_cast<float>(r0 * p.x + r3 * p.y + r6 * p.z + tx);
        const float qy = static_cast<float>(r1 * p.x + r4 * p.y + r7 * p.z + ty);
        float* row = rows + 3 * i;
        // Must match GetConstraintRow entry for entry.
        row[0] = -qy;
        row[1] = qx;
        row[2] = -1.0f;
        // Each row is valid because nothing is divided, so there is no position at which a row is
        // undefined.
        valid[i] = 1;
    }
}

// BlockDistances and BlockConstraintRows only read the frame and write to the caller's arrays, so
// separate blocks do not disturb each other.
bool CCalcMinMaxPlane::MeasuresInParallel() const { return true; }

bool CCalcMinMaxPlane::DistanceWithoutDeviation() const { return true; }

int CCalcMinMaxPlane::GetConstraintRow(const float* point, std::vector<float>& row)
{
    if (row.size() < 3)
        return -1;
    float q[3];
    ToFrame(point, q);
    // Partial derivatives of z by phiX, phiY and cZ when the frame moves. A point at q = (2, 3, 0)
    // gives (-3, 2, -1): raising the plane by 0.1 lowers its distance by 0.1, and a small tilt
    // about x lowers it by 3 times the angle.
    row[0] = -q[1];
    row[1] = q[0];
    row[2] = -1.0f;
    return 0;
}

void CCalcMinMaxPlane::ApplyProbeRadius(CObjPtCloud& cloud, CObjPtCloud& out)
{
    out = cloud;
    float axis[3];
    FrameAxisZ(frame, axis);
    for (size_t i = 0; i < out.m_vPoints.size(); ++i) {
        CORVAPt& p = out.m_vPoints[i];
        const float* radius = ProbeRadiusOf(p, i);
        if (!radius)
            continue;
        const float probe = *radius;
        // Moves the point against the frame's z axis by its radius, whichever side of the plane it
        // lies on. The direction of the axis therefore decides the side of the compensation.
        p.x -= probe * axis[0];
        p.y -= probe * axis[1];
        p.z -= probe * axis[2];
    }
}

int CCalcMinMaxPlane::ApplyStep(CObjPtCloud& cloud, double& objective, const std::vector<double>& x, int fitType)
{
    if (x.size() < 4)
        return -1;
    // x[1] and x[2] are the tilts and x[3] the shift along the normal. The two zeros are shifts
    // within the plane, which leave the distances alone. The objective is computed afterwards so
    // that it belongs to the moved frame.
    orvena::fitting::ApplyFrameStep(frame, x[1], x[2], 0.0, 0.0, x[3]);
    objective = ComputeObjective(cloud, fitType);
    return 0;
}

void CCalcMinMaxPlane::ReportResult(CObjPtCloud& cloud, int fitType, float* position, float* secondPoint,
                                    float* direction1, float*, float&, float&, float&)
{
    float D[3];
    ReportAxisDirection(slotD, direction1, D);
    float C[3];
    for (int k = 0; k < 3; ++k)
        C[k] = static_cast<float>(constraintValues[slotB + k]);
    // A free plane is reported at the foot of the cloud's centre, not at the frame origin, which
    // may lie anywhere in the plane. The foot is then taken from working to world coordinates; a
    // fixed point stays as given.
    if (paramKinds[2] != kindFixed) {
        float origin[3], centre[3], foot[3];
        FrameOrigin(frame, origin);
        cloud.GetCenter(centre);
        m_MathCore.ProjectPointOnPlane(centre, origin, D, foot);
        for (int k = 0; k < 3; ++k) {
            C[k] = foot[k] / scale + shift[k];
            constraintValues[slotB + k] = C[k];
            position[k] = C[k];
        }
    }
    if (fitType == fitTangential) {
        CObjPtCloud compensated;
        CObjPtCloud& g = Working(cloud, compensated);
        // Both extremes start at 0, so C1 never lies below C along D and C2 never above it. With
        // distances from -0.02 to 0.02, C1 is C + 0.02 D and C2 is C - 0.02 D.
        float dMax = 0.0f, dMin = 0.0f;
        for (const CORVAPt& p : g.m_vPoints) {
            const float w[3] = {p.x / scale + shift[0], p.y / scale + shift[1], p.z / scale + shift[2]};
            const float d = (w[0] - C[0]) * D[0] + (w[1] - C[1]) * D[1] + (w[2] - C[2]) * D[2];
            dMax = std::max(dMax, d);
            dMin = std::min(dMin, d);
        }
        float C1[3];
        for (int k = 0; k < 3; ++k) {
            m_fC2[k] = C[k] + dMin * D[k];
            C1[k] = C[k] + dMax * D[k];
            secondPoint[k] = m_fC2[k];
            // The upper plane takes over the slots of B, and the lower one survives only in m_fC2
            // and secondPoint.
            constraintValues[slotB + k] = C1[k];
            position[k] = C1[k];
        }
        Log("C1 = %f  %f  %f, C2 = %f  %f  %f, D = %f  %f  %f\n", static_cast<double>(C1[0]),
            static_cast<double>(C1[1]), static_cast<double>(C1[2]), static_cast<double>(m_fC2[0]),
            static_cast<double>(m_fC2[1]), static_cast<double>(m_fC2[2]), static_cast<double>(D[0]),
            static_cast<double>(D[1]), static_cast<double>(D[2]));
        return;
    }
    Log("C = %f  %f  %f, D = %f  %f  %f\n", static_cast<double>(C[0]), static_cast<double>(C[1]),
        static_cast<double>(C[2]), static_cast<double>(D[0]), static_cast<double>(D[1]), static_cast<double>(D[2]));
}

void CCalcMinMaxPlane::CreateResultObjects(CObjPtCloud& source, int fitType)
{
    if (!m_pDoc)
        return;
    // Half extents of the cloud along the frame's x and y. The source is in world coordinates, so
    // each point is first brought into working coordinates, where the frame lives.
    float a = 0.0f, b = 0.0f;
    for (const CORVAPt& p : source.m_vPoints) {
        const float n[3] = {(p.x - shift[0]) * scale, (p.y - shift[1]) * scale, (p.z - shift[2]) * scale};
        float q[3];
        ToFrame(n, q);
        a = std::max(a, std::fabs(q[0]));
        b = std::max(b, std::fabs(q[1]));
    }
    const std::vector<double>& v = constraintValues;
    auto add = [&](const float* centre, const char* status) {
        auto* plane = new CObjPlane(0);
        plane->SetNormal(static_cast<float>(v[slotD]), static_cast<float>(v[slotD + 1]),
                         static_cast<float>(v[slotD + 2]));
        plane->SetCenter(centre[0], centre[1], centre[2]);
        plane->SetRotationAngle(0.0f);
        // Back to world size: with a scale of 10 and a largest |x| of 5, the side is 2 * 5 / 10 =
        // 1.
        plane->SetDir1Length(2.0f * a / scale);
        plane->SetDir2Length(2.0f * b / scale);
        plane->ComputeBoundingBox();
        m_pDoc->AddObject(&source, plane, 1);
        plane->SetPointSize(orvena::objects::GetDefaultPointSize(m_pApp) + 1.0f);
        plane->SetStatus(status);
    };
    const float B[3] = {static_cast<float>(v[slotB]), static_cast<float>(v[slotB + 1]),
                        static_cast<float>(v[slotB + 2])};
    if (fitType == fitTangential) {
        add(B, "Tangential plane 1");
        add(m_fC2, "Tangential plane 2");
    } else {
        add(B, "Chebyshev plane");
    }
}
