// Cut of a welded triangle cloud along a closed polyline, deletion of the
// region the cut bounds, and point-normals under a prep line.
//
// A segment's cut: both ends are projected onto the cloud (nearest triangle
// among those whose centroid lies within 0.25 × radius), the cut plane holds
// the segment and the mean normal of the two foot triangles, and the strip is
// grown from the triangle under the segment's midpoint through the neighbours
// that lie between the two foot points (the slab) and that the plane crosses.
// Corner fans of the foot triangles are not marked: a foot point at a corner
// lies on the plane, and the triangles around it that the slab holds are
// crossed and reached by the strip anyway.

#include "registration/matchlib/CKP_Triangulation.h"

#include <cmath>
#include <vector>

#include "core/CORVAMonitor.h"
#include "registration/matchlib/CKP_PointCloud.h"
#include "registration/matchlib/CKP_PointNormalCloud.h"
#include "registration/matchlib/CKP_TriangCloud.h"
#include "registration/matchlib/CKP_TriangCloudGrid.h"
#include "registration/matchlib/CKP_TriangulationSupport.h"

using namespace orvena::matchlib::triangulation;

namespace {

// Radius of the nearest point-normal query of a prep-line sample, in units of
// the spacing.
constexpr float kPrepLineSearchFactor = 1.42422f;

void Position(const CKP_Point* p, float* v)
{
    v[0] = p->x;
    v[1] = p->y;
    v[2] = p->z;
}

// The cut plane's normal c = n × d, n the normalised mean of the two foot
// triangles' normals.
void CutPlaneNormal(const CKP_MathCore& math, const CKP_Triangle* ta, const CKP_Triangle* tb, const float* d, float* c)
{
    float n[3];
    for (int k = 0; k < 3; ++k)
        n[k] = (ta->m_fNormal[k] + tb->m_fNormal[k]) * 0.5f;
    math.Normalize(n);
    math.Cross(n, d, c);
}

bool IsZero(const float* v) { return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f; }

// All three corners strictly beyond the plane through o with normal n, on the
// side n points to.
bool AllBeyond(const CKP_Triangle* t, const float* o, const float* n)
{
    for (int k = 0; k < 3; ++k) {
        const CKP_Point* v = CornerOf(t, k);
        const float s = (v->x - o[0]) * n[0] + (v->y - o[1]) * n[1] + (v->z - o[2]) * n[2];
        if (!(s > 0.0f))
            return false;
    }
    return true;
}

}   // namespace

int CKP_Triangulation::CutAlongPolyline(CKP_TriangCloud* cloud, CKP_PointCloud* polyline, float radius)
{
    CKP_TriQueue queue;
    const int n = polyline->GetNumPoints();
    for (int i = 0; i < n; ++i)
        if (!CutSegment(cloud, polyline->GetPointObject(i), polyline->GetPointObject((i + 1) % n), &queue, radius))
            return 0;
    return 1;
}

bool CKP_Triangulation::CutSegment(CKP_TriangCloud* cloud, CKP_Point* a, CKP_Point* b, CKP_TriQueue* queue,
                                   float radius)
{
    // The projections name their triangle by its index word.
    IndexTriangles(cloud);
    CKP_TriangCloudGrid* grid = cloud->GetGrid();
    const float limit = 0.001f * grid->GetTolerance();

    float fa[3], fb[3];
    int ia = -1, ib = -1;
    m_KPMath.FindNearestTrianglePoint(grid, a, radius, fa, &ia, m_pScratchCloud);
    m_KPMath.FindNearestTrianglePoint(grid, b, radius, fb, &ib, m_pScratchCloud);
    if (ia < 0 || ib < 0)
        return false;
    float d[3] = {fb[0] - fa[0], fb[1] - fa[1], fb[2] - fa[2]};
    m_KPMath.Normalize(d);
    if (m_KPMath.SquaredDistance(a, b) < limit)
        return true;
    // Ends that fall onto one foot point give the segment no direction on
    // the surface: nothing to cut between them (a plane and a slab without
    // direction would take in every triangle).
    if (IsZero(d))
        return true;

    CKP_Triangle* ta = cloud->GetTriangle(ia);
    CKP_Triangle* tb = cloud->GetTriangle(ib);
    float c[3];
    CutPlaneNormal(m_KPMath, ta, tb, d, c);
    float pa[3], pb[3];
    Position(a, pa);
    Position(b, pb);
    if (!m_KPMath.TriangleCrossesPlane(ta, pa, c) || !m_KPMath.TriangleCrossesPlane(tb, pa, c)) {
        m_KPMath.FindNearestCrossingTrianglePoint(grid, a, radius, fa, &ia, m_pScratchCloud, pa, c);
        m_KPMath.FindNearestCrossingTrianglePoint(grid, b, radius, fb, &ib, m_pScratchCloud, pb, c);
        if (ia < 0 || ib < 0)
            return false;
        for (int k = 0; k < 3; ++k)
            d[k] = fb[k] - fa[k];
        m_KPMath.Normalize(d);
        if (m_KPMath.SquaredDistance(fa, fb) < limit || IsZero(d))
            return true;
        ta = cloud->GetTriangle(ia);
        tb = cloud->GetTriangle(ib);
        CutPlaneNormal(m_KPMath, ta, tb, d, c);
    }
    // Opposite foot normals along the segment leave the plane undefined.
    if (IsZero(c))
        return false;

    StateOf(ta) = kStateCutEnd;
    StateOf(tb) = kStateCutEnd;

    m_pScratchPoint->SetXYZ((fa[0] + fb[0]) * 0.5f, (fa[1] + fb[1]) * 0.5f, (fa[2] + fb[2]) * 0.5f);
    float foot[3];
    int im = -1;
    m_KPMath.FindNearestCrossingTrianglePoint(grid, m_pScratchPoint, radius, foot, &im, m_pScratchCloud, fa, c);
    if (im < 0)
        return false;
    CKP_Triangle* start = cloud->GetTriangle(im);
    StateOf(start) = kStateBorderSide;
    queue->Push(start);

    while (CKP_Triangle* t = queue->Pop()) {
        CollectSlabNeighbours(t, fa, fb, d, m_pScratchCloud);
        for (int k = 0; k < m_pScratchCloud->GetNumTriangles(); ++k) {
            CKP_Triangle* u = m_pScratchCloud->GetTriangle(k);
            if (IsBorderSide(StateOf(u)) || !m_KPMath.TriangleCrossesPlane(u, fa, c))
                continue;
            StateOf(u) = kStateBorderSide;
            queue->Push(u);
        }
    }
    return true;
}

void CKP_Triangulation::CollectSlabNeighbours(CKP_Triangle* triangle, const float* fa, const float* fb, const float* d,
                                              CKP_TriangCloud* result)
{
    result->ClearTriangles();
    const float back[3] = {-d[0], -d[1], -d[2]};
    for (CKP_Triangle* u : {GetNeighbour01(triangle), GetNeighbour12(triangle), GetNeighbour20(triangle)})
        if (u && !AllBeyond(u, fa, back) && !AllBeyond(u, fb, d))
            result->AddTriangle(u);
}

void CKP_Triangulation::DeleteMarkedRegion(CKP_TriangCloud* cloud, CKP_TriQueue* queue)
{
    while (CKP_Triangle* t = queue->Pop()) {
        if (IsBorderSide(StateOf(t)))
            continue;
        for (CKP_Triangle* u : {GetNeighbour01(t), GetNeighbour12(t), GetNeighbour20(t)})
            if (u && StateOf(u) == kStateOrdinary) {
                StateOf(u) = kStateFilled;
                queue->Push(u);
            }
        StateOf(t) = kStateDeleted;
    }
    cloud->RemoveDeletedTriangles();
}

bool CKP_Triangulation::HasFreeEdge(CKP_Triangle* triangle) const { return HasOneFreeEdge(triangle); }

void CKP_Triangulation::InsertPrepLinePoints(CKP_PointNormalCloud* field, CKP_PointCloud* prepLine, float spacing)
{
    const int n = prepLine->GetNumPoints();
    std::vector<const CKP_Point*> line(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        line[static_cast<size_t>(i)] = prepLine->GetPointObject(i);
    auto corner = [&](int i) { return line[static_cast<size_t>(i % n)]; };

    float length = 0.0f;
    for (int i = 0; i < n; ++i)
        length += std::sqrt(m_KPMath.SquaredDistance(corner(i), corner(i + 1)));

    // Samples every half spacing along the closed line. A spacing that is
    // not a positive number, or a line of no finite length, gives none.
    const float step = 0.5f * spacing;
    std::vector<float> samples;   // x, y, z each
    if (step > 0.0f && std::isfinite(step) && std::isfinite(length)) {
        int segment = 0;
        float offset = 0.0f;
        float covered = 0.0f;
        while (covered < length) {
            const CKP_Point* p = corner(segment);
            const CKP_Point* q = corner(segment + 1);
            float u[3] = {q->x - p->x, q->y - p->y, q->z - p->z};
            const float segmentLength = m_KPMath.Normalize(u);
            const float s[3] = {p->x + offset * u[0], p->y + offset * u[1], p->z + offset * u[2]};
            if (m_KPMath.SquaredDistance(p, s) < segmentLength * segmentLength) {
                samples.insert(samples.end(), s, s + 3);
                offset += step;
                const float next = covered + step;
                if (next == covered)   // a step below the precision of the covered length
                    break;
                covered = next;
            } else {
                offset -= segmentLength;
                segment = (segment + 1) % n;
            }
        }
    }

    const int count = static_cast<int>(samples.size() / 3);
    std::vector<const CKP_PointNormal*> answer(static_cast<size_t>(count), nullptr);
    int answered = 0;
    if (count > 0) {
        CKP_PointNormalCloudGrid* grid = field->GetGrid();
        const float reach = kPrepLineSearchFactor * spacing;
        for (int i = 0; i < count; ++i) {
            const float* s = &samples[3 * static_cast<size_t>(i)];
            answer[static_cast<size_t>(i)] = grid->FindClosest(s[0], s[1], s[2], reach);
            answered += answer[static_cast<size_t>(i)] != nullptr;
        }
    }

    int added = 0;
    // Without a sample that has a point-normal near it there is no normal to
    // give the new ones: nothing is added.
    if (answered > 0) {
        auto answerOf = [&](int i) { return answer[static_cast<size_t>(i)]; };
        // The next answered sample after each sample, cyclically: past the
        // last one comes the first.
        int next = 0;
        while (!answerOf(next))
            ++next;
        std::vector<int> nextAnswered(static_cast<size_t>(count));
        for (int i = count - 1; i >= 0; --i) {
            nextAnswered[static_cast<size_t>(i)] = next;
            if (answerOf(i))
                next = i;
        }
        const CKP_PointNormal* prev = answerOf(0);
        for (int i = count - 1; !prev; --i)
            prev = answerOf(i);
        for (int i = 0; i < count; ++i) {
            if (const CKP_PointNormal* a = answerOf(i)) {
                prev = a;
                continue;
            }
            const CKP_PointNormal* b = answerOf(nextAnswered[static_cast<size_t>(i)]);
            const float* s = &samples[3 * static_cast<size_t>(i)];
            field->AddPoint(s[0], s[1], s[2], (prev->nx + b->nx) * 0.5f, (prev->ny + b->ny) * 0.5f,
                            (prev->nz + b->nz) * 0.5f);
            ++added;
        }
    }
    if (added > 0)
        field->DeleteGrid();
    if (m_pMonitor)
        m_pMonitor->LogFormat("Inserted %i Points under the prepline\n", added);
}
