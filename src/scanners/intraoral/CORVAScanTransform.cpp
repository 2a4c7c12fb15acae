/*
 * Keeps a rigid motion as a row-by-row float rotation plus a translation and converts it to and
 * from the layouts used elsewhere. The static From functions build a transform, After and Inverse
 * derive new ones without changing their operands, and the To and Apply functions hand it on or
 * move geometry with it. The rotation is taken as given and not re-orthonormalised, so the inverse
 * and the angle hold only for true rotations.
 */
#include "scanners/intraoral/CORVAScanTransform.h"

#include <algorithm>
#include <cmath>

#include "core/CORVAQTrafo.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

CORVAScanTransform::CORVAScanTransform() : R{1, 0, 0, 0, 1, 0, 0, 0, 1}, t{0, 0, 0} {}

CORVAScanTransform::CORVAScanTransform(const float* rotation, const float* translation)
{
    // The values are copied, so the caller's nine and three floats need not outlive the call.
    std::copy(rotation, rotation + 9, R);
    std::copy(translation, translation + 3, t);
}

CORVAScanTransform CORVAScanTransform::FromAxisAngle(const float* axis, float angleDeg, const float* translation)
{
    // Rodrigues' formula in double precision.
    const double a = angleDeg * 3.14159265358979323846 / 180.0, c = std::cos(a), s = std::sin(a), C = 1.0 - c;
    // The axis is not normalised here, so it must have unit length. Axis (0, 0, 1) with 90 degrees
    // gives c = 0, s = 1, C = 1, hence R[1] = -1 and R[3] = 1: x turns onto y.
    const double x = axis[0], y = axis[1], z = axis[2];
    const double R[9] = {c + x * x * C,     x * y * C - z * s, x * z * C + y * s, y * x * C + z * s, c + y * y * C,
                         y * z * C - x * s, z * x * C - y * s, z * y * C + x * s, c + z * z * C};
    CORVAScanTransform out;
    for (int k = 0; k < 9; ++k)
        out.R[k] = static_cast<float>(R[k]);
    std::copy(translation, translation + 3, out.t);
    return out;
}

CORVAScanTransform CORVAScanTransform::FromMatcher(const float* twelve)
{
    CORVAScanTransform out;
    // Swaps the index order: twelve[1], row 1 of column 0, lands in R[3].
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            out.R[3 * row + col] = twelve[3 * col + row];
    std::copy(twelve + 9, twelve + 12, out.t);
    return out;
}

// The registration hands out the matchers' block; its callers that read it
// row by row get the transpose, which is this same conversion.
CORVAScanTransform CORVAScanTransform::FromRegistration(const float* twelve) { return FromMatcher(twelve); }

CORVAScanTransform CORVAScanTransform::FromTrafo(const CORVAQTrafo& trafo)
{
    CORVAScanTransform out;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            out.R[3 * row + col] = static_cast<float>(trafo.m_dR[row + 3 * col]);
    out.t[0] = static_cast<float>(trafo.m_dTx);
    out.t[1] = static_cast<float>(trafo.m_dTy);
    out.t[2] = static_cast<float>(trafo.m_dTz);
    return out;
}

void CORVAScanTransform::ToMatcher(float* twelve) const
{
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            twelve[3 * col + row] = R[3 * row + col];
    std::copy(t, t + 3, twelve + 9);
}

void CORVAScanTransform::ToFrame(float* rotation, float* translation) const
{
    std::copy(R, R + 9, rotation);
    std::copy(t, t + 3, translation);
}

CORVAQTrafo CORVAScanTransform::ToTrafo() const
{
    CORVAQTrafo trafo;
    // The rotation is passed column by column, the same order in which FromTrafo reads m_dR.
    trafo.SetFromMatrix(R[0], R[3], R[6], R[1], R[4], R[7], R[2], R[5], R[8], t[0], t[1], t[2]);
    return trafo;
}

CORVAScanTransform CORVAScanTransform::After(const CORVAScanTransform& first) const
{
    CORVAScanTransform out;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k)
                sum += R[3 * row + k] * first.R[3 * k + col];
            out.R[3 * row + col] = sum;
        }
        // The first translation is turned before this one is added. With a 90 degree turn about z,
        // t = (0, 0, 5) and first.t = (1, 0, 0), the result is (0, 1, 5).
        out.t[row] = R[3 * row] * first.t[0] + R[3 * row + 1] * first.t[1] + R[3 * row + 2] * first.t[2] + t[row];
    }
    return out;
}

CORVAScanTransform CORVAScanTransform::Inverse() const
{
    CORVAScanTransform out;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            out.R[3 * row + col] = R[3 * col + row];
    // Runs after the transpose is complete because it turns t by out.R. For 90 degrees about z and
    // t = (1, 0, 0) it yields (0, 1, 0), which the forward transform takes back to the origin.
    for (int row = 0; row < 3; ++row)
        out.t[row] = -(out.R[3 * row] * t[0] + out.R[3 * row + 1] * t[1] + out.R[3 * row + 2] * t[2]);
    return out;
}

void CORVAScanTransform::ApplyToPoint(const float* p, float* out) const
{
    // Reading all three coordinates before writing lets out be p, which Apply relies on.
    const float x = p[0], y = p[1], z = p[2];
    out[0] = R[0] * x + R[1] * y + R[2] * z + t[0];
    out[1] = R[3] * x + R[4] * y + R[5] * z + t[1];
    out[2] = R[6] * x + R[7] * y + R[8] * z + t[2];
}

void CORVAScanTransform::ApplyToNormal(const float* n, float* out) const
{
    const float x = n[0], y = n[1], z = n[2];
    out[0] = R[0] * x + R[1] * y + R[2] * z;
    out[1] = R[3] * x + R[4] * y + R[5] * z;
    out[2] = R[6] * x + R[7] * y + R[8] * z;
}

void CORVAScanTransform::Apply(CORVAPt& point) const
{
    float p[3] = {point.x, point.y, point.z}, n[3] = {point.nx, point.ny, point.nz};
    ApplyToPoint(p, p);
    ApplyToNormal(n, n);
    point.x = p[0];
    point.y = p[1];
    point.z = p[2];
    point.nx = n[0];
    point.ny = n[1];
    point.nz = n[2];
}

void CORVAScanTransform::Apply(CObjPtCloud& cloud) const
{
    for (CORVAPt& p : cloud.m_vPoints)
        Apply(p);
    // Both steps follow the loop, since grids and box describe the positions before the move.
    cloud.DeleteSearchGrids();
    cloud.ComputeBoundingBox();
}

void CORVAScanTransform::Apply(CObjTriMesh& mesh) const { mesh.Transform(ToTrafo()); }

float CORVAScanTransform::RotationAngleDeg() const
{
    // |axis| = 2 sin(angle) and trace - 1 = 2 cos(angle): precise also for
    // small angles, where the arc cosine of the trace is not.
    const double ax = static_cast<double>(R[7]) - R[5], ay = static_cast<double>(R[2]) - R[6],
                 az = static_cast<double>(R[3]) - R[1];
    // Never negative, so the result lies between 0 and 180 and the sense of the turn is lost. For
    // 90 degrees about z, s = 2 and c = 0, which gives 90.
    const double s = std::sqrt(ax * ax + ay * ay + az * az);
    const double c = static_cast<double>(R[0]) + R[4] + R[8] - 1.0;
    return static_cast<float>(std::atan2(s, c) * 180.0 / 3.14159265358979323846);
}

float CORVAScanTransform::TranslationLength() const { return std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]); }
