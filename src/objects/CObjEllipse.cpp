/*
 * Turns a centre, a normal, an angle and two semi-axes into points on a curve and lets those
 * points stand for the ellipse when it is drawn, picked or boxed. PrepareSamples fills the owned
 * cloud only while it is empty; Draw and ComputeBoundingBox call it first, whereas Pick takes the
 * cloud as it stands. Transform moves the fields, empties the cloud and so forces new samples. The
 * axis ends come from the same sampling routine as the curve, with four points instead of 1000.
 */
#include "objects/CObjEllipse.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "core/CFitMath.h"
#include "objects/CObjPtCloud.h"
#include "objects/PrimitiveObjectUtils.h"

namespace prim = orvena::objects;

// The cloud is created here, still empty, so that the other methods can dereference m_pSamples
// without a test.
CObjEllipse::CObjEllipse(int id) : m_pSamples(std::make_unique<CObjPtCloud>())
{
    m_nId = id;
    m_nKind = kindEllipse;
    m_nDisplayMode = dispPolyline;
}

// Defined here because unique_ptr needs the complete CObjPtCloud to delete it, and the header only
// declares that class.
CObjEllipse::~CObjEllipse() = default;

CObjEllipse& CObjEllipse::operator=(const CObjEllipse& other)
{
    if (&other == this)
        return *this;
    std::copy(other.m_fNormal, other.m_fNormal + 3, m_fNormal);
    m_fAngle = other.m_fAngle;
    std::copy(other.m_fEllipseCenter, other.m_fEllipseCenter + 3, m_fEllipseCenter);
    m_fAxisA = other.m_fAxisA;
    m_fAxisB = other.m_fAxisB;
    std::copy(other.m_fBBox, other.m_fBBox + 6, m_fBBox);
    return *this;
}

void CObjEllipse::SetNormal(float x, float y, float z) { prim::SetPoint3(m_fNormal, x, y, z); }

void CObjEllipse::GetNormal(float& x, float& y, float& z) const { prim::GetPoint3(m_fNormal, x, y, z); }

void CObjEllipse::SetCenter(float x, float y, float z)
{
    prim::SetPoint3(m_fEllipseCenter, x, y, z);
    // The cached centre of the base class is a copy of the old ellipse centre, so it has to be
    // computed again.
    m_bCenterValid = 0;
}

void CObjEllipse::GetCenter(float& x, float& y, float& z) const { prim::GetPoint3(m_fEllipseCenter, x, y, z); }

void CObjEllipse::SetAxes(float a, float b)
{
    m_fAxisA = a;
    m_fAxisB = b;
}

void CObjEllipse::GetAxes(float& a, float& b) const
{
    a = m_fAxisA;
    b = m_fAxisB;
}

void CObjEllipse::SampleToCloud(int n, CObjPtCloud& cloud) const
{
    float u[3], v[3], w[3];
    prim::GetFrameRows(m_fNormal, u, v, w);
    CFitMath fitMath;
    float m[4];
    fitMath.GetRotation2D(m_fAngle, m);
    const float* c = m_fEllipseCenter;
    if (n > 0)
        cloud.ReservePoints(cloud.GetNumPoints() + n);
    for (int i = 0; i < n; ++i) {
        // Dividing by n, not n − 1, stops one step short of 2π, so the first point is not
        // repeated: n = 4 gives 0, π/2, π and 3π/2. Closing the curve is left to the caller, as in
        // PrepareSamples.
        const float t = (static_cast<float>(i) / static_cast<float>(n)) * 2.0f * 3.1415927f;
        float x = m_fAxisA * std::cos(t);
        float y = m_fAxisB * std::sin(t);
        fitMath.Rotate2D(m, &x, &y);
        cloud.AddPoint(
            prim::MakeSamplePoint(c[0] + x * u[0] + y * v[0], c[1] + x * u[1] + y * v[1], c[2] + x * u[2] + y * v[2]));
    }
}

void CObjEllipse::GetAxisEndA(float* p) const
{
    CObjPtCloud four;
    SampleToCloud(4, four);
    four.m_vPoints[0].GetCoords(p[0], p[1], p[2]);
}

void CObjEllipse::GetAxisEndB(float* p) const
{
    CObjPtCloud four;
    SampleToCloud(4, four);
    // With four samples, index 1 is t = π/2, where the unturned point is (0, B); index 0 in
    // GetAxisEndA is (A, 0).
    four.m_vPoints[1].GetCoords(p[0], p[1], p[2]);
}

void CObjEllipse::PrepareSamples()
{
    if (m_pSamples->GetNumPoints() > 0)
        return;
    SampleToCloud(1000, *m_pSamples);
    prim::MarkClosedPolyline(*m_pSamples);
}

float CObjEllipse::Pick(const float* S, const float* D, float tolerance2, int* pnIndex, int* pnElement,
                        float* pHitPoint)
{
    return prim::PickSampleCloud(*m_pSamples, S, D, tolerance2, pnIndex, pnElement, pHitPoint);
}

void CObjEllipse::ComputeCenter() { std::copy(m_fEllipseCenter, m_fEllipseCenter + 3, m_fCenter); }

void CObjEllipse::Transform(const CORVAQTrafo& trafo)
{
    // The plane frame of the turned normal is itself turned by some angle
    // about the normal against the turned old frame; the angle absorbs it.
    m_fAngle += prim::FrameTwistAngle(trafo, m_fNormal);
    prim::TransformPointByTrafo(trafo, m_fEllipseCenter);
    // Must follow the twist angle above, which is worked out from the normal before its turn.
    prim::RotateVectorByTrafo(trafo, m_fNormal);
    // Without this the box computed below would find the old samples and enclose the former
    // position.
    m_pSamples->Clear();
    m_bCenterValid = 0;
    ComputeBoundingBox();
}

int CObjEllipse::Duplicate() { return prim::DuplicateByAssignment(*this, GetStatus() + ", copied", 0); }

void CObjEllipse::Draw(int pass, int label)
{
    PrepareSamples();
    prim::DrawSampleCurve(*this, *m_pSamples, pass);

    float ends[2][3];
    GetAxisEndA(ends[0]);
    GetAxisEndB(ends[1]);
    const float* c = m_fEllipseCenter;
    glLineWidth(GetPointSize());
    glBegin(GL_LINES);
    for (const float* p : ends) {
        // Mirrors the end through the centre, so one line covers the whole axis: centre 10 and end
        // 13 give 7 as the other end.
        glVertex3f(2.0f * c[0] - p[0], 2.0f * c[1] - p[1], 2.0f * c[2] - p[2]);
        glVertex3f(p[0], p[1], p[2]);
    }
    glEnd();
    // Line width is global OpenGL state; it goes back to 1 so that the point size does not carry
    // over to later lines.
    glLineWidth(1.0f);
    if (label == 1)
        prim::DrawNameLabel(*this, m_fEllipseCenter);
}

void CObjEllipse::GetInfo(std::string& text)
{
    text = prim::InfoNumberLine("Axis A: ", m_fAxisA);
    text += prim::InfoNumberLine("Axis B: ", m_fAxisB);
    text += prim::InfoNumberLine("Angle: ", m_fAngle);
    text += prim::InfoPointLine("Center: ", m_fEllipseCenter);
    text += prim::InfoPointLine("Normal: ", m_fNormal);
}

// The file order puts the centre before the normal, unlike the field order.
bool CObjEllipse::Load(CORVAFile& file)
{
    if (!prim::ReadFloatFields(file,
                               {{m_fEllipseCenter, 3}, {m_fNormal, 3}, {&m_fAngle, 1}, {&m_fAxisA, 1}, {&m_fAxisB, 1}}))
        return false;
    m_bCenterValid = 0;
    return true;
}

bool CObjEllipse::Save(CORVAFile& file)
{
    // Has to list the same fields in the same order as Load, or values come back in the wrong
    // members.
    prim::WriteFloatFields(file,
                           {{m_fEllipseCenter, 3}, {m_fNormal, 3}, {&m_fAngle, 1}, {&m_fAxisA, 1}, {&m_fAxisB, 1}});
    return true;
}

void CObjEllipse::ComputeBoundingBox()
{
    PrepareSamples();
    prim::AdoptBoundingBox(*this, *m_pSamples);
}
