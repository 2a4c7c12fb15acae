/*
 * Keeps a circle as centre, normal and radius, and draws, picks and boxes it through a polyline of
 * samples derived from them. The samples act as a cache: Draw and ComputeBoundingBox fill it when
 * it is empty, Transform empties it and refills it through ComputeBoundingBox, and Pick reads
 * whatever it holds at the moment. The record and the info text use the parameters alone.
 */
#include "objects/CObjCircle.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "objects/CObjPtCloud.h"
#include "objects/PrimitiveObjectUtils.h"

namespace prim = orvena::objects;

CObjCircle::CObjCircle() : m_pSamples(std::make_unique<CObjPtCloud>())
{
    m_nKind = kindCircle;
    m_nDisplayMode = dispPolyline;
}

CObjCircle::~CObjCircle() = default;

CObjCircle& CObjCircle::operator=(const CObjCircle& other)
{
    if (&other == this)
        return *this;
    std::copy(other.m_fCircleCenter, other.m_fCircleCenter + 3, m_fCircleCenter);
    std::copy(other.m_fNormal, other.m_fNormal + 3, m_fNormal);
    m_fRadius = other.m_fRadius;
    std::copy(other.m_fBBox, other.m_fBBox + 6, m_fBBox);
    return *this;
}

void CObjCircle::SetCenter(float x, float y, float z)
{
    prim::SetPoint3(m_fCircleCenter, x, y, z);
    // ComputeCenter derives m_fCenter from this point, so the flag is cleared when the point
    // changes. SetNormal has no such step, since the normal does not enter the centre.
    m_bCenterValid = 0;
}

void CObjCircle::GetCenter(float& x, float& y, float& z) const { prim::GetPoint3(m_fCircleCenter, x, y, z); }

void CObjCircle::SetNormal(float x, float y, float z) { prim::SetPoint3(m_fNormal, x, y, z); }

void CObjCircle::GetNormal(float& x, float& y, float& z) const { prim::GetPoint3(m_fNormal, x, y, z); }

void CObjCircle::SampleToCloud(int n, CObjPtCloud& cloud) const
{
    float u[3], v[3], w[3];
    prim::GetFrameRows(m_fNormal, u, v, w);
    const float* c = m_fCircleCenter;
    const float r = m_fRadius;
    // Counts the points already present, because the samples are appended behind them.
    if (n > 0)
        cloud.ReservePoints(cloud.GetNumPoints() + n);
    for (int i = 0; i < n; ++i) {
        // i/n stays below 1, so the start point is not repeated at the end. With n = 4, radius 2
        // and centre 0 the points are 2u, 2v, −2u, −2v.
        const float t = (static_cast<float>(i) / static_cast<float>(n)) * 2.0f * 3.1415927f;
        const float ct = std::cos(t), st = std::sin(t);
        cloud.AddPoint(prim::MakeSamplePoint(c[0] + r * ct * u[0] + r * st * v[0], c[1] + r * ct * u[1] + r * st * v[1],
                                             c[2] + r * ct * u[2] + r * st * v[2]));
    }
}

void CObjCircle::PrepareSamples()
{
    // Without this test every draw would append another 10000 points, since SampleToCloud does not
    // empty the cloud.
    if (m_pSamples->GetNumPoints() > 0)
        return;
    SampleToCloud(10000, *m_pSamples);
    prim::MarkClosedPolyline(*m_pSamples);
}

float CObjCircle::Pick(const float* S, const float* D, float tolerance2, int* pnIndex, int* pnElement, float* pHitPoint)
{
    return prim::PickSampleCloud(*m_pSamples, S, D, tolerance2, pnIndex, pnElement, pHitPoint);
}

void CObjCircle::ComputeCenter() { std::copy(m_fCircleCenter, m_fCircleCenter + 3, m_fCenter); }

void CObjCircle::Transform(const CORVAQTrafo& trafo)
{
    prim::TransformPointByTrafo(trafo, m_fCircleCenter);
    prim::RotateVectorByTrafo(trafo, m_fNormal);
    // Has to come before ComputeBoundingBox, which resamples only an empty cloud and would
    // otherwise take the box from the old position.
    m_pSamples->Clear();
    m_bCenterValid = 0;
    ComputeBoundingBox();
}

int CObjCircle::Duplicate() { return prim::DuplicateByAssignment(*this, GetStatus() + ", copied"); }

void CObjCircle::Draw(int pass, int label)
{
    PrepareSamples();
    prim::DrawSampleCurve(*this, *m_pSamples, pass);
    glPointSize(prim::GetDefaultPointSize(m_pApp) + 3.0f);
    glBegin(GL_POINTS);
    glVertex3f(m_fCircleCenter[0], m_fCircleCenter[1], m_fCircleCenter[2]);
    glEnd();
    glPointSize(1.0f);
    if (label == 1)
        prim::DrawNameLabel(*this, m_fCircleCenter);
}

void CObjCircle::GetInfo(std::string& text)
{
    text = prim::InfoNumberLine("Radius: ", m_fRadius);
    text += prim::InfoPointLine("Center: ", m_fCircleCenter);
    text += prim::InfoPointLine("Normal: ", m_fNormal);
}

bool CObjCircle::Load(CORVAFile& file)
{
    // Field order and counts must match the list in Save.
    if (!prim::ReadFloatFields(file, {{m_fCircleCenter, 3}, {m_fNormal, 3}, {&m_fRadius, 1}}))
        return false;
    m_bCenterValid = 0;
    return true;
}

bool CObjCircle::Save(CORVAFile& file)
{
    prim::WriteFloatFields(file, {{m_fCircleCenter, 3}, {m_fNormal, 3}, {&m_fRadius, 1}});
    return true;
}

void CObjCircle::ComputeBoundingBox()
{
    PrepareSamples();
    prim::AdoptBoundingBox(*this, *m_pSamples);
}
