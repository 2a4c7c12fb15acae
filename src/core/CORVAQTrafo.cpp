#include "core/CORVAQTrafo.h"

#include <cmath>

CORVAQTrafo::CORVAQTrafo()
    : m_dQw(1.0), m_dQx(0.0), m_dQy(0.0), m_dQz(0.0), m_dTx(0.0), m_dTy(0.0), m_dTz(0.0), m_dR{1.0, 0.0, 0.0, 0.0, 1.0,
                                                                                               0.0, 0.0, 0.0, 1.0}
{
}

CORVAQTrafo::~CORVAQTrafo() {}

void CORVAQTrafo::UpdateMatrix()
{
    const double w = m_dQw, x = m_dQx, y = m_dQy, z = m_dQz;
    // The quadratic form as written: a quaternion of length L gives a matrix
    // scaled by L², which is why the class keeps the quaternion at unit length.
    m_dR[0] = w * w + x * x - y * y - z * z;
    m_dR[1] = 2.0 * (w * z + x * y);
    m_dR[2] = 2.0 * (x * z - w * y);
    m_dR[3] = 2.0 * (x * y - w * z);
    m_dR[4] = w * w - x * x + y * y - z * z;
    m_dR[5] = 2.0 * (w * x + y * z);
    m_dR[6] = 2.0 * (w * y + x * z);
    m_dR[7] = 2.0 * (y * z - w * x);
    m_dR[8] = w * w - x * x - y * y + z * z;
}

void CORVAQTrafo::SetFromMatrix(double m00, double m10, double m20, double m01, double m11, double m21, double m02,
                                double m12, double m22, double tx, double ty, double tz)
{
    const double cw = 1.0 + m00 + m11 + m22;
    const double cx = 1.0 + m00 - m11 - m22;
    const double cy = 1.0 - m00 + m11 - m22;
    const double cz = 1.0 - m00 - m11 + m22;

    double w, x, y, z;
    // The largest candidate is at least 1 for finite input, so no division by
    // zero; ties go to the earlier component.
    if (cw >= cx && cw >= cy && cw >= cz) {
        w = std::sqrt(cw) / 2.0;
        const double f = 4.0 * w;
        x = (m21 - m12) / f;
        y = (m02 - m20) / f;
        z = (m10 - m01) / f;
    } else if (cx >= cw && cx >= cy && cx >= cz) {
        x = std::sqrt(cx) / 2.0;
        const double f = 4.0 * x;
        w = (m21 - m12) / f;
        y = (m10 + m01) / f;
        z = (m20 + m02) / f;
    } else if (cy >= cw && cy >= cx && cy >= cz) {
        y = std::sqrt(cy) / 2.0;
        const double f = 4.0 * y;
        w = (m02 - m20) / f;
        x = (m10 + m01) / f;
        z = (m21 + m12) / f;
    } else {
        z = std::sqrt(cz) / 2.0;
        const double f = 4.0 * z;
        w = (m10 - m01) / f;
        x = (m20 + m02) / f;
        y = (m21 + m12) / f;
    }

    const double length = std::sqrt(w * w + x * x + y * y + z * z);
    m_dQw = w / length;
    m_dQx = x / length;
    m_dQy = y / length;
    m_dQz = z / length;
    UpdateMatrix();
    m_dTx = tx;
    m_dTy = ty;
    m_dTz = tz;
}

void CORVAQTrafo::SetRotationAboutAxis(double px, double py, double pz, double ax, double ay, double az, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle), C = 1.0 - c;
    // Rodrigues matrix of the (unit) axis.
    SetFromMatrix(C * ax * ax + c, C * ax * ay + s * az, C * ax * az - s * ay,   // column 0
                  C * ax * ay - s * az, C * ay * ay + c, C * ay * az + s * ax,   // column 1
                  C * ax * az + s * ay, C * ay * az - s * ax, C * az * az + c,   // column 2
                  0.0, 0.0, 0.0);
    // t = p − R·p with the matrix rebuilt from the quaternion.
    const double* R = m_dR;
    m_dTx = px - (R[0] * px + R[3] * py + R[6] * pz);
    m_dTy = py - (R[1] * px + R[4] * py + R[7] * pz);
    m_dTz = pz - (R[2] * px + R[5] * py + R[8] * pz);
}

CORVAQTrafo& CORVAQTrafo::CopyFrom(const CORVAQTrafo& other)
{
    m_dQw = other.m_dQw;
    m_dQx = other.m_dQx;
    m_dQy = other.m_dQy;
    m_dQz = other.m_dQz;
    m_dTx = other.m_dTx;
    m_dTy = other.m_dTy;
    m_dTz = other.m_dTz;
    for (int i = 0; i < 9; ++i)
        m_dR[i] = other.m_dR[i];
    return *this;
}

CORVAQTrafo CORVAQTrafo::Compose(const CORVAQTrafo& other) const
{
    CORVAQTrafo r;
    const double w1 = m_dQw, x1 = m_dQx, y1 = m_dQy, z1 = m_dQz;
    const double w2 = other.m_dQw, x2 = other.m_dQx, y2 = other.m_dQy, z2 = other.m_dQz;
    // Hamilton product q1 ⊗ q2.
    r.m_dQw = w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2;
    r.m_dQx = w1 * x2 + x1 * w2 + y1 * z2 - z1 * y2;
    r.m_dQy = w1 * y2 - x1 * z2 + y1 * w2 + z1 * x2;
    r.m_dQz = w1 * z2 + x1 * y2 - y1 * x2 + z1 * w2;
    const double* R = m_dR;
    const double tx = other.m_dTx, ty = other.m_dTy, tz = other.m_dTz;
    r.m_dTx = R[0] * tx + R[3] * ty + R[6] * tz + m_dTx;
    r.m_dTy = R[1] * tx + R[4] * ty + R[7] * tz + m_dTy;
    r.m_dTz = R[2] * tx + R[5] * ty + R[8] * tz + m_dTz;
    r.UpdateMatrix();
    return r;
}

void CORVAQTrafo::SetFromAnglesAndShift(double alpha, double beta, double cx, double cy, double cz)
{
    const double ca = std::cos(alpha), sa = std::sin(alpha), cb = std::cos(beta), sb = std::sin(beta);
    SetFromMatrix(cb, sb * sa, sb * ca,    // column 0
                  0.0, ca, -sa,            // column 1
                  -sb, cb * sa, cb * ca,   // column 2
                  0.0, 0.0, 0.0);
    const double* R = m_dR;
    m_dTx = -(R[0] * cx + R[3] * cy + R[6] * cz);
    m_dTy = -(R[1] * cx + R[4] * cy + R[7] * cz);
    m_dTz = -(R[2] * cx + R[5] * cy + R[8] * cz);
}

void CORVAQTrafo::InverseTransformPoint(float x, float y, float z, float& ox, float& oy, float& oz) const
{
    const double* R = m_dR;
    const double dx = x - m_dTx, dy = y - m_dTy, dz = z - m_dTz;
    ox = static_cast<float>(R[0] * dx + R[1] * dy + R[2] * dz);
    oy = static_cast<float>(R[3] * dx + R[4] * dy + R[5] * dz);
    oz = static_cast<float>(R[6] * dx + R[7] * dy + R[8] * dz);
}
