/*
 * Keeps a sphere as centre and radius and derives picking, drawing, storage and the bounding box
 * from these two. Whatever replaces the centre clears m_bCenterValid, so the cached centre of the
 * base is not used stale. Transform also rebuilds the box at once, whereas SetCenter, SetRadius
 * and Load leave that to the caller.
 */
#include "objects/CObjSphere.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "objects/PrimitiveObjectUtils.h"

namespace prim = orvena::objects;

CObjSphere::CObjSphere(int id)
{
    m_nId = id;
    m_nKind = kindSphere;
    m_nDisplayMode = dispShadedPrimitive;
}

CObjSphere::~CObjSphere() = default;

// Only geometry and box are taken over; id, kind and display mode remain those of the target.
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
    prim::SetPoint3(m_fSphereCenter, x, y, z);
    m_bCenterValid = 0;
}

void CObjSphere::GetCenter(float& x, float& y, float& z) const { prim::GetPoint3(m_fSphereCenter, x, y, z); }

float CObjSphere::Pick(const float* S, const float* D, float, int* pnIndex, int* pnElement, float* pHitPoint)
{
    prim::ClearPickIndices(pnIndex, pnElement);
    float first[3], second[3];
    const int crossings = m_pMathCore->IntersectLineSphere(S, D, m_fSphereCenter, m_fRadius, first, second);
    // The first crossing returned is the one nearer S.
    return prim::TakeNearerCrossing(S, std::min(crossings, 1), first, second, pHitPoint);
}

void CObjSphere::ComputeCenter() { std::copy(m_fSphereCenter, m_fSphereCenter + 3, m_fCenter); }

void CObjSphere::Transform(const CORVAQTrafo& trafo)
{
    // Only the centre is mapped; the radius stays as it is, so a scaling would not show in the
    // sphere's size.
    prim::TransformPointByTrafo(trafo, m_fSphereCenter);
    m_bCenterValid = 0;
    ComputeBoundingBox();
}

int CObjSphere::Duplicate() { return prim::DuplicateByAssignment(*this, GetStatus() + ", copied", 0); }

void CObjSphere::DrawWire()
{
    glLineWidth(GetPointSize());
    glPushMatrix();
    // The sphere is drawn around the GL origin, so the matrix has to be moved to the centre first
    // and restored afterwards.
    glTranslatef(m_fSphereCenter[0], m_fSphereCenter[1], m_fSphereCenter[2]);
    prim::DrawQuadricSphere(m_fRadius, 24, 24, false);
    glPopMatrix();
    glLineWidth(1.0f);
}

void CObjSphere::DrawShaded()
{
    prim::ScopedLighting lighting;
    glPushMatrix();
    glTranslatef(m_fSphereCenter[0], m_fSphereCenter[1], m_fSphereCenter[2]);
    // Twice the divisions of the wire sphere, since facets show more under lighting.
    prim::DrawQuadricSphere(m_fRadius, 48, 48, true);
    glPopMatrix();
}

void CObjSphere::Draw(int pass, int label)
{
    // The highlight pass of the sphere draws no bounding box.
    prim::DrawPrimitivePass(
        *this, pass, [this] { DrawWire(); }, [this] { DrawShaded(); }, false);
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
    if (!prim::ReadFloatFields(file, {{m_fSphereCenter, 3}, {&m_fRadius, 1}}))
        return false;
    m_bCenterValid = 0;
    return true;
}

bool CObjSphere::Save(CORVAFile& file)
{
    prim::WriteFloatFields(file, {{m_fSphereCenter, 3}, {&m_fRadius, 1}});
    return true;
}

void CObjSphere::ComputeBoundingBox()
{
    const float* c = m_fSphereCenter;
    const float r = m_fRadius;
    // The arguments go in pairs, minimum then maximum for each axis: centre (1, 2, 3) with radius
    // 2 gives −1, 3, 0, 4, 1, 5.
    SetBoundingBox(c[0] - r, c[0] + r, c[1] - r, c[1] + r, c[2] - r, c[2] + r);
}
