/*
 * Moves mesh vertices and section points along a drag, each by a weight that grows with its depth
 * inside a rounded box around a centre. SetSectionPlane supplies the normal and the curves, and
 * ComputeCurveFrame completes the box axes that AreaWeight measures along. Selection therefore
 * comes after the frame, and displacement after selection. Results go to separate displaced lists;
 * the selected points themselves are not moved here.
 */
#include "modelling/CORVA2DModelling.h"

#include <algorithm>
#include <cmath>

#include "modelling/C3DModelParamsDlg.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace {

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}   // namespace

CORVA2DModelling::CORVA2DModelling() : CORVAModellingCore(UndoLabel) {}

CORVA2DModelling::~CORVA2DModelling() = default;

void CORVA2DModelling::Start2DModelling(CObjTriMesh& mesh) { C3DModelParamsDlg::OpenForMesh(Mode, mesh); }

// Copies the normal but keeps only the pointer to the sections, so the caller's list must outlive
// its use here. The normal must have unit length, because AreaWeight takes dot products with it as
// distances.
void CORVA2DModelling::SetSectionPlane(const float* normal, std::vector<CObjPtCloud*>* sections)
{
    for (int k = 0; k < 3; ++k)
        m_fPlaneNormal[k] = normal[k];
    m_pSections = sections;
}

// An inner point takes its tangent from its two neighbours, which smooths a kink at the point
// itself; an end point uses its one segment. For a bad index or a curve of fewer than two points
// the previous frame stays in force.
void CORVA2DModelling::ComputeCurveFrame(int curve, int point)
{
    if (!m_pSections || curve < 0 || curve >= static_cast<int>(m_pSections->size()) || !(*m_pSections)[curve])
        return;
    const std::vector<CORVAPt>& q = (*m_pSections)[static_cast<size_t>(curve)]->m_vPoints;
    const int n = static_cast<int>(q.size());
    if (n < 2 || point < 0 || point >= n)
        return;
    const CORVAPt* a;
    const CORVAPt* b;
    if (point == 0) {
        a = &q[0];
        b = &q[1];
    } else if (point == n - 1) {
        a = &q[static_cast<size_t>(n - 2)];
        b = &q[static_cast<size_t>(n - 1)];
    } else {
        a = &q[static_cast<size_t>(point - 1)];
        b = &q[static_cast<size_t>(point + 1)];
    }
    m_fTangent[0] = b->x - a->x;
    m_fTangent[1] = b->y - a->y;
    m_fTangent[2] = b->z - a->z;
    m_MathCore.Normalize(m_fTangent[0], m_fTangent[1], m_fTangent[2]);
    // The binormal has unit length only if the tangent lies in the section plane, as it does for a
    // curve drawn in that plane.
    m_MathCore.CrossProduct(m_fPlaneNormal, m_fTangent, m_fBinormal);
}

// The box reaches R2 along the normal, R1 along the tangent and the larger of both along the
// binormal. The result is -1 outside, otherwise the distance to the nearest face divided by the
// smaller radius, so 0 at the border and at most 1. With R1 = 4, R2 = 2 and a point 1 along the
// normal, the nearest face is 1 away and the weight is 1 / 2 = 0.5.
float CORVA2DModelling::AreaWeight(const float* P, const float* C, float R1, float R2) const
{
    const float m = std::min(R1, R2);
    const float M = std::max(R1, R2);
    if (!(m > 0.0f))
        return -1.0f;
    const float d[3] = {P[0] - C[0], P[1] - C[1], P[2] - C[2]};
    const float a = Dot(m_fPlaneNormal, d);
    if (a > R2 || a < -R2)
        return -1.0f;
    const float s = Dot(m_fTangent, d);
    if (s > R1 || s < -R1)
        return -1.0f;
    const float w = Dot(m_fBinormal, d);
    if (w > M || w < -M)
        return -1.0f;
    float K = a + R2;
    const bool nearLowN = a + R2 < m, nearHighN = R2 - a < m;
    const bool nearLowT = s + R1 < m, nearHighT = R1 - s < m;
    // Rounds the four box edges that run along the binormal with radius m. The centre takes over
    // the point's own w, so N measures only across the edge. With R1 = 4 and R2 = 2, a point at a
    // = 1.5, s = 3.5 is inside the box, but its centre is at (0, 2), N is about 2.12 and the point
    // is rejected.
    if ((nearLowN || nearHighN) && (nearLowT || nearHighT)) {
        const float sa = nearLowN ? -(R2 - m) : (R2 - m);
        const float st = nearLowT ? -(R1 - m) : (R1 - m);
        float centre[3];
        for (int k = 0; k < 3; ++k)
            centre[k] = C[k] + sa * m_fPlaneNormal[k] + st * m_fTangent[k] + w * m_fBinormal[k];
        const float e[3] = {P[0] - centre[0], P[1] - centre[1], P[2] - centre[2]};
        const float N = std::sqrt(Dot(e, e));
        if (N > m)
            return -1.0f;
        K = m - N;
    }
    const float depth = std::min({K, a + R2, R2 - a, s + R1, R1 - s, w + M, M - w});
    return depth / m;
}

// The transition is the width of the soft rim in hundredths of the depth weight; deeper points
// follow the drag fully, and 0 means no rim. With transition 50 and weight 0.25, u is 0.5 and the
// result 0.75 - 0.25 = 0.5. The curve is flat at both ends, so the rim joins without a crease.
float CORVA2DModelling::TransitionWeight(float depthWeight, int transition)
{
    const float g = static_cast<float>(transition) * 0.01f;
    if (transition != 0 && depthWeight <= g) {
        const float u = depthWeight / g;
        return 3.0f * u * u - 2.0f * u * u * u;
    }
    return 1.0f;
}

// The picked curve and point only set the frame; the points of every section are then tested
// around the centre. Selected points are held by address, so the clouds must not be resized before
// DisplaceSectionPoints has used them.
void CORVA2DModelling::SelectSectionPoints(float R1, float R2, int curve, int point, const float* centre)
{
    m_vSelectedSectionPoints.clear();
    m_vSectionWeights.clear();
    ComputeCurveFrame(curve, point);
    if (!m_pSections)
        return;
    for (CObjPtCloud* section : *m_pSections) {
        if (!section)
            continue;
        for (CORVAPt& q : section->m_vPoints) {
            const float p[3] = {q.x, q.y, q.z};
            const float weight = AreaWeight(p, centre, R1, R2);
            if (weight < 0.0f) {
                q.tag = 1;
            } else {
                q.tag = 0;
                m_vSelectedSectionPoints.push_back(&q);
                m_vSectionWeights.push_back(weight);
            }
        }
    }
}

void CORVA2DModelling::SelectMeshArea(float R1, float R2, int startCode, const float* centre)
{
    // The sign is tested first because -1 / 3 is 0 in C++ and would pass for a real start.
    const int start = startCode >= 0 ? startCode / 3 : -1;
    FloodArea(start, [&](const CORVAPt& v) {
        const float p[3] = {v.x, v.y, v.z};
        return AreaWeight(p, centre, R1, R2);
    });
}

void CORVA2DModelling::ComputeBoundaries(const float* drag) { ComputeLimits(drag, false); }

// Applies the weighted drag without asking for boundary limits, so the preview can go further than
// DisplaceArea would.
void CORVA2DModelling::PreviewDisplacement(const float* drag, int transition)
{
    if (!m_pWorkingMesh)
        return;
    const float length = std::sqrt(Dot(drag, drag));
    float u[3] = {0.0f, 0.0f, 0.0f};
    if (length > 0.0f)
        for (int k = 0; k < 3; ++k)
            u[k] = drag[k] / length;
    for (CORVAPt* v : m_vAreaVertices) {
        const size_t index = static_cast<size_t>(VertexIndex(v));
        const float weight = TransitionWeight(m_vVertexValues[index], transition);
        m_vDisplaced[index] = DisplacedPoint(*v, u, weight * length);
    }
}

// With limit 2, lengths 3 and -3 become 2 and -2; with limit -0.5 every length becomes -0.5.
float CORVA2DModelling::LimitLength(float length, float limit)
{
    length = std::min(length, limit);
    // A vertex already nearer the boundary than the gap (limit below 0) goes
    // back to the gap instead of onto or through the boundary.
    return limit >= 0.0f ? std::max(length, -limit) : limit;
}

void CORVA2DModelling::DisplaceArea(const float* drag, int transition)
{
    if (!m_pWorkingMesh)
        return;
    // Limits are reused while their count matches the area, so a drag in a new direction needs
    // ComputeBoundaries called beforehand.
    if (m_vLimits.size() != m_vAreaVertices.size())
        ComputeBoundaries(drag);
    const float length = std::sqrt(Dot(drag, drag));
    float u[3] = {0.0f, 0.0f, 0.0f};
    if (length > 0.0f)
        for (int k = 0; k < 3; ++k)
            u[k] = drag[k] / length;
    for (size_t i = 0; i < m_vAreaVertices.size(); ++i) {
        CORVAPt* v = m_vAreaVertices[i];
        // Weights and displaced points are stored by vertex index, the limits by position in the
        // area list.
        const size_t index = static_cast<size_t>(VertexIndex(v));
        float moved = 0.0f;
        if (length > 0.0f)
            moved = LimitLength(TransitionWeight(m_vVertexValues[index], transition) * length, m_vLimits[i]);
        m_vDisplaced[index] = DisplacedPoint(*v, u, moved);
    }
}

void CORVA2DModelling::DisplaceSectionPoints(const float* drag, int transition)
{
    m_vDisplacedSectionPoints.clear();
    const float length = std::sqrt(Dot(drag, drag));
    float u[3] = {0.0f, 0.0f, 0.0f};
    if (length > 0.0f)
        for (int k = 0; k < 3; ++k)
            u[k] = drag[k] / length;
    for (size_t i = 0; i < m_vSelectedSectionPoints.size(); ++i) {
        const CORVAPt& q = *m_vSelectedSectionPoints[i];
        float moved = 0.0f;
        if (length > 0.0f) {
            const float p[3] = {q.x, q.y, q.z};
            const float hit = CastBoundaryRay(p, u);
            // A negative hit means the ray met no boundary; the maximum material then serves as
            // the limit.
            const float l = hit >= 0.0f ? hit : m_fMaxMaterial;
            moved = std::clamp(TransitionWeight(m_vSectionWeights[i], transition) * length, -l, l);
        }
        m_vDisplacedSectionPoints.push_back(DisplacedPoint(q, u, moved));
    }
}

// Normalizes the caller's direction in place, so the array holds a unit vector afterwards.
void CORVA2DModelling::GetBoundaryDistance(const float* point, float* direction, float& distance) const
{
    m_MathCore.Normalize(direction[0], direction[1], direction[2]);
    const float hit = CastBoundaryRay(point, direction);
    distance = hit >= 0.0f ? hit : m_fMaxMaterial;
}

void CORVA2DModelling::GetWeightColor(int vertex, int transition, float* rgba) const
{
    if (vertex < 0 || vertex >= static_cast<int>(m_vVertexValues.size())) {
        GetBaseColor(rgba);
        return;
    }
    // Uses the same weight as the displacement, so the colour shows what share of the drag the
    // vertex takes before limits.
    WeightColor(TransitionWeight(m_vVertexValues[static_cast<size_t>(vertex)], transition), rgba);
}
