#include "objects/CObjCone.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "objects/CORVADoc.h"
#include "objects/CObjPtCloud.h"
#include "objects/PrimitiveObjectUtils.h"

namespace prim = orvena::objects;

CObjCone::CObjCone(int id)
{
    m_nId = id;
    m_nKind = kindCone;
    m_nDisplayMode = dispShadedPrimitive;
}

CObjCone::~CObjCone() = default;

CObjCone& CObjCone::operator=(const CObjCone& other)
{
    if (&other == this)
        return *this;
    std::copy(other.m_fBaseCenter, other.m_fBaseCenter + 3, m_fBaseCenter);
    std::copy(other.m_fTopCenter, other.m_fTopCenter + 3, m_fTopCenter);
    m_fBaseRadius = other.m_fBaseRadius;
    m_fTopRadius = other.m_fTopRadius;
    std::copy(other.m_fBBox, other.m_fBBox + 6, m_fBBox);
    return *this;
}

void CObjCone::SetBaseCenter(float x, float y, float z)
{
    m_fBaseCenter[0] = x;
    m_fBaseCenter[1] = y;
    m_fBaseCenter[2] = z;
    m_bCenterValid = 0;
}

void CObjCone::GetBaseCenter(float& x, float& y, float& z) const
{
    x = m_fBaseCenter[0];
    y = m_fBaseCenter[1];
    z = m_fBaseCenter[2];
}

void CObjCone::SetTopCenter(float x, float y, float z)
{
    m_fTopCenter[0] = x;
    m_fTopCenter[1] = y;
    m_fTopCenter[2] = z;
    m_bCenterValid = 0;
}

void CObjCone::GetTopCenter(float& x, float& y, float& z) const
{
    x = m_fTopCenter[0];
    y = m_fTopCenter[1];
    z = m_fTopCenter[2];
}

void CObjCone::GetAxis(float& x, float& y, float& z) const
{
    x = m_fTopCenter[0] - m_fBaseCenter[0];
    y = m_fTopCenter[1] - m_fBaseCenter[1];
    z = m_fTopCenter[2] - m_fBaseCenter[2];
}

void CObjCone::SampleRims(int n, const float* baseCenter, const float* topCenter, float baseRadius, float topRadius,
                          CObjPtCloud& cloud)
{
    const float d[3] = {topCenter[0] - baseCenter[0], topCenter[1] - baseCenter[1], topCenter[2] - baseCenter[2]};
    float u[3], v[3], w[3];
    prim::GetFrameRows(d, u, v, w);
    for (int i = 0; i < n; ++i) {
        const float theta = static_cast<float>(i) * 2.0f * 3.1415927f / static_cast<float>(n);
        const float c = std::cos(theta), s = std::sin(theta);
        cloud.AddPoint(prim::MakeSamplePoint(baseCenter[0] + baseRadius * c * u[0] + baseRadius * s * v[0],
                                             baseCenter[1] + baseRadius * c * u[1] + baseRadius * s * v[1],
                                             baseCenter[2] + baseRadius * c * u[2] + baseRadius * s * v[2]));
        cloud.AddPoint(prim::MakeSamplePoint(topCenter[0] + topRadius * c * u[0] + topRadius * s * v[0],
                                             topCenter[1] + topRadius * c * u[1] + topRadius * s * v[1],
                                             topCenter[2] + topRadius * c * u[2] + topRadius * s * v[2]));
    }
    cloud.ComputeBoundingBox();
}

void CObjCone::TransformPoint(const CORVAQTrafo& trafo, float* p) { prim::TransformPointByTrafo(trafo, p); }

float CObjCone::Pick(const float* S, const float* D, float, int* pnIndex, int* pnElement, float* pHitPoint)
{
    if (pnIndex)
        *pnIndex = -1;
    if (pnElement)
        *pnElement = -1;
    // In double: with a the unit axis, h(t) the height of S + t·D above the
    // base and q(t) its offset from the axis, the mantle is |q(t)| = rb + k·h(t)
    // with k = (rt − rb)/L, 0 <= h <= L, on the side where rb + k·h >= 0.
    double a[3] = {static_cast<double>(m_fTopCenter[0]) - m_fBaseCenter[0],
                   static_cast<double>(m_fTopCenter[1]) - m_fBaseCenter[1],
                   static_cast<double>(m_fTopCenter[2]) - m_fBaseCenter[2]};
    const double L = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    if (!(L > 0.0) || !std::isfinite(L))
        return -1.0f;
    for (double& c : a)
        c /= L;
    const double w[3] = {static_cast<double>(S[0]) - m_fBaseCenter[0], static_cast<double>(S[1]) - m_fBaseCenter[1],
                         static_cast<double>(S[2]) - m_fBaseCenter[2]};
    const double d[3] = {D[0], D[1], D[2]};
    const double h0 = w[0] * a[0] + w[1] * a[1] + w[2] * a[2];
    const double hd = d[0] * a[0] + d[1] * a[1] + d[2] * a[2];
    const double p[3] = {w[0] - h0 * a[0], w[1] - h0 * a[1], w[2] - h0 * a[2]};
    const double q[3] = {d[0] - hd * a[0], d[1] - hd * a[1], d[2] - hd * a[2]};
    const double rb = m_fBaseRadius;
    const double k = (static_cast<double>(m_fTopRadius) - rb) / L;
    const double r0 = rb + k * h0;   // mantle radius at the height of S
    const double A = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] - k * k * hd * hd;
    const double B = 2.0 * (p[0] * q[0] + p[1] * q[1] + p[2] * q[2] - k * hd * r0);
    const double C = p[0] * p[0] + p[1] * p[1] + p[2] * p[2] - r0 * r0;

    double roots[2];
    int count = 0;
    if (A != 0.0) {
        const double disc = B * B - 4.0 * A * C;
        if (disc <= 0.0)   // a tangent line grazes the mantle in one point: no hit, as for the cylinder
            return -1.0f;
        const double s = std::sqrt(disc);
        roots[count++] = (-B - s) / (2.0 * A);
        roots[count++] = (-B + s) / (2.0 * A);
    } else if (B != 0.0) {
        roots[count++] = -C / B;
    }
    bool found = false;
    double bestT = 0.0, bestD2 = 0.0;
    const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    for (int i = 0; i < count; ++i) {
        const double t = roots[i];
        const double h = h0 + t * hd;
        if (!std::isfinite(t) || h < 0.0 || h > L || rb + k * h < 0.0)
            continue;
        const double d2 = t * t * dd;
        if (!found || d2 <= bestD2) {
            found = true;
            bestT = t;
            bestD2 = d2;
        }
    }
    if (!found)
        return -1.0f;
    float hit[3];
    for (int c = 0; c < 3; ++c)
        hit[c] = static_cast<float>(S[c] + bestT * d[c]);
    if (pHitPoint)
        std::copy(hit, hit + 3, pHitPoint);
    const float e[3] = {hit[0] - S[0], hit[1] - S[1], hit[2] - S[2]};
    return std::sqrt(std::max(0.0f, e[0] * e[0] + e[1] * e[1] + e[2] * e[2]));
}

void CObjCone::ComputeCenter()
{
    for (int k = 0; k < 3; ++k)
        m_fCenter[k] = (m_fBaseCenter[k] + m_fTopCenter[k]) / 2.0f;
}

void CObjCone::Transform(const CORVAQTrafo& trafo)
{
    TransformPoint(trafo, m_fBaseCenter);
    TransformPoint(trafo, m_fTopCenter);
    m_bCenterValid = 0;
}

int CObjCone::Duplicate()
{
    if (!m_pDoc)
        return -1;
    auto* copy = new CObjCone(0);
    *copy = *this;
    m_pDoc->AddObject(this, copy, 1);
    copy->SetStatus(GetStatus() + ", copied");
    copy->SetDisplayMode(GetDisplayMode());
    return 0;
}

void CObjCone::DrawWire()
{
    glLineWidth(GetPointSize());
    glPushMatrix();
    const float L = prim::PlaceAlongAxis(m_fBaseCenter, m_fTopCenter);
    GLUquadric* quadric = gluNewQuadric();
    if (quadric) {
        gluQuadricDrawStyle(quadric, GLU_LINE);
        gluCylinder(quadric, m_fBaseRadius, m_fTopRadius, L, 24, 2);
        gluDeleteQuadric(quadric);
    }
    glPopMatrix();
    prim::DrawDashedLine(m_fBaseCenter, m_fTopCenter);
    glLineWidth(1.0f);
}

void CObjCone::DrawShaded()
{
    prim::ScopedLighting lighting;
    glPushMatrix();
    const float L = prim::PlaceAlongAxis(m_fBaseCenter, m_fTopCenter);
    GLUquadric* quadric = gluNewQuadric();
    if (quadric) {
        gluQuadricDrawStyle(quadric, GLU_FILL);
        gluCylinder(quadric, m_fBaseRadius, m_fTopRadius, L, 24, 2);
        gluDeleteQuadric(quadric);
    }
    glPopMatrix();
}

void CObjCone::Draw(int pass, int)
{
    switch (pass) {
    case 1:
        if (m_nDisplayMode == dispShadedPrimitive)
            DrawWire();
        else if (m_nDisplayMode == dispShaded)
            DrawShaded();
        break;
    case 2:
        DrawWire();
        break;
    case 7:
        DrawBoundingBox();
        prim::SetHighlightColour();
        DrawWire();
        break;
    default:
        break;
    }
}

void CObjCone::GetInfo(std::string& text)
{
    text = prim::InfoNumberLine("Base radius: ", m_fBaseRadius);
    text += prim::InfoPointLine("Base center: ", m_fBaseCenter);
    text += prim::InfoNumberLine("Top radius: ", m_fTopRadius);
    text += prim::InfoPointLine("Top center: ", m_fTopCenter);
}

bool CObjCone::Load(CORVAFile& file)
{
    float v[8];
    if (!prim::ReadFloats(file, v, 8))
        return false;
    std::copy(v, v + 3, m_fBaseCenter);
    m_fBaseRadius = v[3];
    std::copy(v + 4, v + 7, m_fTopCenter);
    m_fTopRadius = v[7];
    m_bCenterValid = 0;
    return true;
}

bool CObjCone::Save(CORVAFile& file)
{
    prim::WriteFloats(file, m_fBaseCenter, 3);
    file.WriteFloat(m_fBaseRadius);
    prim::WriteFloats(file, m_fTopCenter, 3);
    file.WriteFloat(m_fTopRadius);
    return true;
}

void CObjCone::ComputeBoundingBox()
{
    CObjPtCloud rims;
    rims.ReservePoints(200);
    SampleRims(100, m_fBaseCenter, m_fTopCenter, m_fBaseRadius, m_fTopRadius, rims);
    float b[6];
    rims.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    SetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
}
