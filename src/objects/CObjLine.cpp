/*
 * Stores a segment as two end points and derives everything else from them. Direction, sampling,
 * midpoint and picking read the ends directly, while drawing and the bounding box go through a
 * two-point cloud that FillDrawingCloud fills when it is empty. Transform moves the ends and swaps
 * in an empty cloud before it asks for the box, so both are made again from the new position.
 */
#include "objects/CObjLine.h"

#include <algorithm>
#include <cmath>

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

// Needs the full CObjPointCloud type for the unique_ptr, hence not defaulted in the header.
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

void CObjLine::GetStartPoint(float& x, float& y, float& z) const { prim::GetPoint3(m_fStart, x, y, z); }

void CObjLine::GetEndPoint(float& x, float& y, float& z) const { prim::GetPoint3(m_fEnd, x, y, z); }

void CObjLine::SetStartPoint(float x, float y, float z)
{
    prim::SetPoint3(m_fStart, x, y, z);
    // The cached centre is the midpoint of both ends, so moving either one makes it stale.
    m_bCenterValid = 0;
}

void CObjLine::SetEndPoint(float x, float y, float z)
{
    prim::SetPoint3(m_fEnd, x, y, z);
    m_bCenterValid = 0;
}

float CObjLine::GetDirection(float& dx, float& dy, float& dz) const
{
    prim::GetDifference3(m_fStart, m_fEnd, dx, dy, dz);
    const float L = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Keeps a segment without length from dividing by zero: coincident ends give (0, 0, 0) and a
    // return of 0. From (0, 0, 0) to (3, 0, 4) the result is 5 with direction (0.6, 0, 0.8).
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
        // Handled apart because count 1 would make the fraction below 0/0.
        if (i == 0) {
            target.AddPoint(prim::MakeSamplePoint(m_fStart[0], m_fStart[1], m_fStart[2]));
            continue;
        }
        // Dividing by count − 1 puts the last point on the end: count 5 gives 0.25, 0.5, 0.75 and
        // 1 after the start.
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

float CObjLine::Pick(const float* S, const float* D, float tolerance2, int* pnIndex, int* pnElement, float* pHitPoint)
{
    prim::ClearPickIndices(pnIndex, pnElement);
    float first[3], second[3];
    // The tolerance arrives squared while the cylinder takes a plain radius, so 4 becomes 2 mm.
    const int crossings = m_pMathCore->IntersectSegmentCylinder(m_fStart, m_fEnd, S, D, std::sqrt(tolerance2), first,
                                                                second);
    return prim::TakeNearerCrossing(S, crossings, first, second, pHitPoint);
}

void CObjLine::ComputeCenter() { prim::GetMidpoint3(m_fStart, m_fEnd, m_fCenter); }

void CObjLine::Transform(const CORVAQTrafo& trafo)
{
    prim::TransformPointByTrafo(trafo, m_fStart);
    prim::TransformPointByTrafo(trafo, m_fEnd);
    // The cloud owns its points: a new cloud frees the old ones.
    m_pCloud = std::make_unique<CObjPointCloud>(0, 1);
    m_bCenterValid = 0;
    // Refills the new cloud from the ends, so it has to come after both are mapped and the cloud
    // is replaced.
    ComputeBoundingBox();
}

int CObjLine::Duplicate() { return prim::DuplicateByAssignment(*this, GetStatus() + ", copied", 0); }

void CObjLine::Draw(int pass, int label)
{
    FillDrawingCloud();
    // The highlight pass of the line sets the colour but draws no box.
    prim::DrawSampleCurve(*this, *m_pCloud, pass, false);
    if (label == 1) {
        // Worked out from the ends instead of read from m_fCenter, which may be out of date after
        // a setter.
        float mid[3];
        prim::GetMidpoint3(m_fStart, m_fEnd, mid);
        prim::DrawNameLabel(*this, mid);
    }
}

void CObjLine::GetInfo(std::string& text)
{
    float d[3];
    // Only the direction is shown; the returned length is dropped.
    GetDirection(d[0], d[1], d[2]);
    text = prim::InfoPointLine("Line Point: ", m_fStart);
    text += prim::InfoPointLine("Line Vector: ", d);
}

bool CObjLine::Load(CORVAFile& file)
{
    if (!prim::ReadFloatFields(file, {{m_fStart, 3}, {m_fEnd, 3}}))
        return false;
    m_bCenterValid = 0;
    return true;
}

bool CObjLine::Save(CORVAFile& file)
{
    prim::WriteFloatFields(file, {{m_fStart, 3}, {m_fEnd, 3}});
    return true;
}

void CObjLine::ComputeBoundingBox()
{
    // The box is taken from the cloud, which is still empty if the line has not been drawn yet.
    FillDrawingCloud();
    prim::AdoptBoundingBox(*this, *m_pCloud);
}
