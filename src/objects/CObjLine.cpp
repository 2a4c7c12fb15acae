#include "objects/CObjLine.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "objects/CORVADoc.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/PrimitiveObjectUtils.h"

namespace prim = orvena::objects;

CObjLine::CObjLine(int id) : m_pCloud(std::make_unique<CObjPointCloud>(0, 1))
{
    m_nId = id;
    m_nKind = kindLine;
    m_nDisplayMode = dispPolyline;
}

CObjLine::~CObjLine() = default;

CObjLine& CObjLine::operator=(const CObjLine& other)
{
    if (&other == this)
        return *this;
    std::copy(other.m_fBBox, other.m_fBBox + 6, m_fBBox);
    std::copy(other.m_fStart, other.m_fStart + 3, m_fStart);
    std::copy(other.m_fEnd, other.m_fEnd + 3, m_fEnd);
    return *this;
}

void CObjLine::GetStartPoint(float& x, float& y, float& z) const
{
    x = m_fStart[0];
    y = m_fStart[1];
    z = m_fStart[2];
}

void CObjLine::GetEndPoint(float& x, float& y, float& z) const
{
    x = m_fEnd[0];
    y = m_fEnd[1];
    z = m_fEnd[2];
}

void CObjLine::SetStartPoint(float x, float y, float z)
{
    m_fStart[0] = x;
    m_fStart[1] = y;
    m_fStart[2] = z;
    m_bCenterValid = 0;
}

void CObjLine::SetEndPoint(float x, float y, float z)
{
    m_fEnd[0] = x;
    m_fEnd[1] = y;
    m_fEnd[2] = z;
    m_bCenterValid = 0;
}

float CObjLine::GetDirection(float& dx, float& dy, float& dz) const
{
    dx = m_fEnd[0] - m_fStart[0];
    dy = m_fEnd[1] - m_fStart[1];
    dz = m_fEnd[2] - m_fStart[2];
    const float L = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (L > 1e-7f) {
        dx /= L;
        dy /= L;
        dz /= L;
    }
    return L;
}

void CObjLine::SampleToCloud(int count, CObjPtCloud& target) const
{
    target.Clear();
    if (count > 0)
        target.ReservePoints(count);
    const float d[3] = {m_fEnd[0] - m_fStart[0], m_fEnd[1] - m_fStart[1], m_fEnd[2] - m_fStart[2]};
    for (int i = 0; i < count; ++i) {
        if (i == 0) {
            target.AddPoint(prim::MakeSamplePoint(m_fStart[0], m_fStart[1], m_fStart[2]));
            continue;
        }
        const float f = static_cast<float>(i) / static_cast<float>(count - 1);
        target.AddPoint(prim::MakeSamplePoint(m_fStart[0] + f * d[0], m_fStart[1] + f * d[1], m_fStart[2] + f * d[2]));
    }
    target.ComputeBoundingBox();
}

void CObjLine::FillDrawingCloud()
{
    if (m_pCloud->GetNumPoints() > 0)
        return;
    m_pCloud->AddNewPoint(m_fStart[0], m_fStart[1], m_fStart[2]);
    m_pCloud->AddNewPoint(m_fEnd[0], m_fEnd[1], m_fEnd[2]);
    m_pCloud->SetDisplayMode(dispPolyline);
}

float CObjLine::Pick(const float* S, const float* D, float tolerance2, int* pnIndex, int* pnElement,
                     float* pHitPoint)
{
    if (pnIndex)
        *pnIndex = -1;
    if (pnElement)
        *pnElement = -1;
    const float r = std::sqrt(tolerance2);
    float first[3], second[3];
    const int hits = m_pMathCore->IntersectSegmentCylinder(m_fStart, m_fEnd, S, D, r, first, second);
    if (hits < 1)
        return -1.0f;
    auto squared = [S](const float* p) {
        const float e[3] = {p[0] - S[0], p[1] - S[1], p[2] - S[2]};
        return e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
    };
    const float* hit = first;
    if (hits == 2 && squared(second) <= squared(first))
        hit = second;
    if (pHitPoint)
        std::copy(hit, hit + 3, pHitPoint);
    return std::sqrt(squared(hit));
}

void CObjLine::ComputeCenter()
{
    for (int k = 0; k < 3; ++k)
        m_fCenter[k] = (m_fStart[k] + m_fEnd[k]) / 2.0f;
}

void CObjLine::Transform(const CORVAQTrafo& trafo)
{
    prim::TransformPointByTrafo(trafo, m_fStart);
    prim::TransformPointByTrafo(trafo, m_fEnd);
    // The cloud owns its points: a new cloud frees the old ones.
    m_pCloud = std::make_unique<CObjPointCloud>(0, 1);
    m_bCenterValid = 0;
    ComputeBoundingBox();
}

int CObjLine::Duplicate()
{
    if (!m_pDoc)
        return -1;
    auto* copy = new CObjLine(0);
    *copy = *this;
    m_pDoc->AddObject(this, copy, 1);
    copy->SetStatus(GetStatus() + ", copied");
    copy->SetDisplayMode(GetDisplayMode());
    return 0;
}

void CObjLine::Draw(int pass, int label)
{
    FillDrawingCloud();
    if (pass == 7)
        prim::SetHighlightColour();
    m_pCloud->SetPointSize(GetPointSize());
    m_pCloud->Draw(1, 0);
    if (label == 1) {
        const float mid[3] = {(m_fStart[0] + m_fEnd[0]) / 2.0f, (m_fStart[1] + m_fEnd[1]) / 2.0f,
                              (m_fStart[2] + m_fEnd[2]) / 2.0f};
        prim::DrawNameLabel(*this, mid);
    }
}

void CObjLine::GetInfo(std::string& text)
{
    float d[3];
    GetDirection(d[0], d[1], d[2]);
    text = prim::InfoPointLine("Line Point: ", m_fStart);
    text += prim::InfoPointLine("Line Vector: ", d);
}

bool CObjLine::Load(CORVAFile& file)
{
    float v[6];
    if (!prim::ReadFloats(file, v, 6))
        return false;
    std::copy(v, v + 3, m_fStart);
    std::copy(v + 3, v + 6, m_fEnd);
    m_bCenterValid = 0;
    return true;
}

bool CObjLine::Save(CORVAFile& file)
{
    prim::WriteFloats(file, m_fStart, 3);
    prim::WriteFloats(file, m_fEnd, 3);
    return true;
}

void CObjLine::ComputeBoundingBox()
{
    FillDrawingCloud();
    m_pCloud->ComputeBoundingBox();
    float b[6];
    m_pCloud->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    SetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
}
