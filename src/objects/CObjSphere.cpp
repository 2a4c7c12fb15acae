#include "objects/CObjSphere.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "objects/CORVADoc.h"
#include "objects/PrimitiveObjectUtils.h"

namespace prim = orvena::objects;

CObjSphere::CObjSphere(int id)
{
    m_nId = id;
    m_nKind = kindSphere;
    m_nDisplayMode = dispShadedPrimitive;
}

CObjSphere::~CObjSphere() = default;

CObjSphere& CObjSphere::operator=(const CObjSphere& other)
{
    if (&other == this)
        return *this;
    m_fRadius = other.m_fRadius;
    std::copy(other.m_fSphereCenter, other.m_fSphereCenter + 3, m_fSphereCenter);
    std::copy(other.m_fBBox, other.m_fBBox + 6, m_fBBox);
    return *this;
}

void CObjSphere::SetCenter(float x, float y, float z)
{
    m_fSphereCenter[0] = x;
    m_fSphereCenter[1] = y;
    m_fSphereCenter[2] = z;
    m_bCenterValid = 0;
}

void CObjSphere::GetCenter(float& x, float& y, float& z) const
{
    x = m_fSphereCenter[0];
    y = m_fSphereCenter[1];
    z = m_fSphereCenter[2];
}

float CObjSphere::Pick(const float* S, const float* D, float, int* pnIndex, int* pnElement, float* pHitPoint)
{
    if (pnIndex)
        *pnIndex = -1;
    if (pnElement)
        *pnElement = -1;
    float first[3], second[3];
    if (m_pMathCore->IntersectLineSphere(S, D, m_fSphereCenter, m_fRadius, first, second) < 1)
        return -1.0f;
    if (pHitPoint)
        std::copy(first, first + 3, pHitPoint);
    const float d[3] = {first[0] - S[0], first[1] - S[1], first[2] - S[2]};
    return std::sqrt(std::max(0.0f, d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
}

void CObjSphere::ComputeCenter() { std::copy(m_fSphereCenter, m_fSphereCenter + 3, m_fCenter); }

void CObjSphere::Transform(const CORVAQTrafo& trafo)
{
    prim::TransformPointByTrafo(trafo, m_fSphereCenter);
    m_bCenterValid = 0;
    ComputeBoundingBox();
}

int CObjSphere::Duplicate()
{
    if (!m_pDoc)
        return -1;
    auto* copy = new CObjSphere(0);
    *copy = *this;
    m_pDoc->AddObject(this, copy, 1);
    copy->SetStatus(GetStatus() + ", copied");
    copy->SetDisplayMode(GetDisplayMode());
    return 0;
}

void CObjSphere::DrawWire()
{
    glLineWidth(GetPointSize());
    glPushMatrix();
    glTranslatef(m_fSphereCenter[0], m_fSphereCenter[1], m_fSphereCenter[2]);
    GLUquadric* quadric = gluNewQuadric();
    if (quadric) {
        gluQuadricDrawStyle(quadric, GLU_LINE);
        gluSphere(quadric, m_fRadius, 24, 24);
        gluDeleteQuadric(quadric);
    }
    glPopMatrix();
    glLineWidth(1.0f);
}

void CObjSphere::DrawShaded()
{
    prim::ScopedLighting lighting;
    glPushMatrix();
    glTranslatef(m_fSphereCenter[0], m_fSphereCenter[1], m_fSphereCenter[2]);
    GLUquadric* quadric = gluNewQuadric();
    if (quadric) {
        gluQuadricDrawStyle(quadric, GLU_FILL);
        gluSphere(quadric, m_fRadius, 48, 48);
        gluDeleteQuadric(quadric);
    }
    glPopMatrix();
}

void CObjSphere::Draw(int pass, int label)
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
        prim::SetHighlightColour();
        DrawWire();
        break;
    default:
        break;
    }
    if (label == 1)
        prim::DrawNameLabel(*this, m_fSphereCenter);
}

void CObjSphere::GetInfo(std::string& text)
{
    text = "Radius: " + prim::StrPrintfC("%8.3f ", static_cast<double>(m_fRadius)) + "\n";
    text += prim::InfoPointLine("Center: ", m_fSphereCenter);
}

bool CObjSphere::Load(CORVAFile& file)
{
    float v[4];
    if (!prim::ReadFloats(file, v, 4))
        return false;
    std::copy(v, v + 3, m_fSphereCenter);
    m_fRadius = v[3];
    m_bCenterValid = 0;
    return true;
}

bool CObjSphere::Save(CORVAFile& file)
{
    prim::WriteFloats(file, m_fSphereCenter, 3);
    file.WriteFloat(m_fRadius);
    return true;
}

void CObjSphere::ComputeBoundingBox()
{
    const float* c = m_fSphereCenter;
    const float r = m_fRadius;
    SetBoundingBox(c[0] - r, c[0] + r, c[1] - r, c[1] + r, c[2] - r, c[2] + r);
}
