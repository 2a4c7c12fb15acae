#pragma once
// Rigid transform: a rotation held as a unit quaternion (scalar part first)
// with its 3x3 matrix, and a translation. A point p maps to R·p + t, a normal
// n to R·n, and the inverse maps p to Rᵀ·(p − t).
//
// The matrix is stored column by column (R00, R10, R20, R01, ...), the
// transpose of the math core's row-major order. After every operation of the
// class the matrix is that of the stored quaternion; code that writes the
// quaternion fields directly calls UpdateMatrix before reading the matrix.

#include "core/CORVABase.h"

class CORVAQTrafo : public CORVABase {
public:
    CORVAQTrafo();
    CORVAQTrafo(const CORVAQTrafo& other) = default;
    CORVAQTrafo& operator=(const CORVAQTrafo& other) = default;
    ~CORVAQTrafo() override;

    // Matrix from the quaternion as stored (no normalisation).
    void UpdateMatrix();
    // Rotation from a matrix given column by column (renormalised through the
    // quaternion) and a translation.
    void SetFromMatrix(double m00, double m10, double m20, double m01, double m11, double m21, double m02, double m12,
                       double m22, double tx, double ty, double tz);
    // Rotation by `angle` radians about the line through (px, py, pz) with unit
    // direction (ax, ay, az); the point stays fixed.
    void SetRotationAboutAxis(double px, double py, double pz, double ax, double ay, double az, double angle);
    // Copies quaternion, translation and matrix; the base part is kept.
    CORVAQTrafo& CopyFrom(const CORVAQTrafo& other);
    // The transform that applies `other` first and this one second. The
    // product quaternion is not renormalised.
    CORVAQTrafo Compose(const CORVAQTrafo& other) const;
    // The small frame step q -> R_S (q - c) with c = (cx, cy, cz) and
    // R_S = Rx(-alpha) * Ry(-beta); translation -R_S c.
    void SetFromAnglesAndShift(double alpha, double beta, double cx, double cy, double cz);
    // p = R^T (q - t), as floats.
    void InverseTransformPoint(float x, float y, float z, float& ox, float& oy, float& oz) const;

    // Quaternion w, x, y, z.
    double m_dQw, m_dQx, m_dQy, m_dQz;
    // Translation.
    double m_dTx, m_dTy, m_dTz;
    // Rotation matrix, column by column: m_dR[row + 3 * column].
    double m_dR[9];
};
