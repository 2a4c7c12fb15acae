/*
 * Splits a sideways move into a slow part done once per curve and a cheap part done per offset.
 * SetCurve or SetMeshAndCurve copies the curve, resamples it and traces one section per sample
 * across the mesh; Move then only measures a path length along those stored sections. The sample
 * index ties the stages together: it addresses the section, becomes the tag of the moved point and
 * is the whole part of a control parameter. Tracing needs the surface, so SetMesh has to come
 * before SetCurve, while SetMeshAndCurve keeps that order itself. Sections of an earlier curve or
 * mesh are not refreshed by Move.
 */
#include "analysis/curves/CSliderPLFunc.h"

#include <algorithm>
#include <cmath>

#include "core/CORVAMonitor.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"

namespace {

// Points inserted per segment in the dense copy of the loop search.
constexpr int kDensePoints = 10;

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float Distance2(const float* a, const float* b)
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// a + (b - a) · |da| / (|da| + |db|): where the plane crosses the edge.
void EdgeCrossing(const CORVAPt& a, const CORVAPt& b, float da, float db, float* out)
{
    // The callers pass distances of opposite sign, neither of them zero, so the sum cannot vanish.
    // With da = 1 and db = -3, u is 0.25 and the point lies a quarter of the way from a to b.
    const float u = std::fabs(da) / (std::fabs(da) + std::fabs(db));
    out[0] = a.x + (b.x - a.x) * u;
    out[1] = a.y + (b.y - a.y) * u;
    out[2] = a.z + (b.z - a.z) * u;
}

// Slot of the edge (u, v) in the triangle, -1 when it has no such edge.
int EdgeSlot(const CORVAMeshTri& tri, int32_t u, int32_t v)
{
    // Slot s joins corner s to corner s + 1, with slot 2 closing back to corner 0. Both directions
    // are accepted because the caller knows the two vertices but not the order in which this
    // triangle lists them.
    for (int s = 0; s < 3; ++s) {
        const int32_t p = tri.Corner(s), q = tri.Corner((s + 1) % 3);
        if ((p == u && q == v) || (p == v && q == u))
            return s;
    }
    return -1;
}

}   // namespace

CSliderPLFunc::CSliderPLFunc() = default;

CSliderPLFunc::~CSliderPLFunc() = default;

// Prepares what tracing reads: the grid for the nearest triangle, the adjacency for stepping over
// edges and the squared limit, kept squared so that the steps compare without a root. Sections
// already traced stay as they are until a curve is set again.
void CSliderPLFunc::SetMesh(CObjTriMesh* mesh, float maxDistance)
{
    m_pMesh = mesh;
    const float edge = m_pMesh->GetAverageEdgeLength();
    m_pMesh->GetMeshGrid(3.0f * edge);
    m_pMesh->EnsureMeshEdges();
    m_fMaxDistance2 = maxDistance * maxDistance;
}

void CSliderPLFunc::SetCurve(CObjPtCloud* curve, uint8_t closed)
{
    m_BaseCurve.Clear();
    m_ResampledCurve.Clear();
    m_vSections.clear();
    m_cClosed = closed;
    // The copy must exist before the first Move, because here the source and the target are the
    // same object and Move clears it.
    m_BaseCurve = *curve;
    m_pTargetCurve = curve;
    // A new curve has its own control points: they are read again from the
    // target at the next move, not carried over from the previous curve.
    m_cParametersPending = 1;
    ResampleAndTrace();
    m_cOrientation = IsClockwise() ? 1 : 0;
}

void CSliderPLFunc::SetMeshAndCurve(CObjTriMesh* mesh, CObjPtCloud* curve, CObjPtCloud* target, float maxDistance)
{
    m_BaseCurve.Clear();
    m_ResampledCurve.Clear();
    m_vSections.clear();
    m_BaseCurve = *curve;
    m_pTargetCurve = target;
    m_cParametersPending = 1;
    // Comes before the tracing below, which returns with every section invalid when there is no
    // mesh and otherwise uses the limit and adjacency set here.
    SetMesh(mesh, maxDistance);
    ResampleAndTrace();
    m_cOrientation = IsClockwise() ? 1 : 0;
}

bool CSliderPLFunc::IsClockwise()
{
    CORVAPtCloudFunc func;
    func.m_pMonitor = m_pMonitor;
    return !func.IsCounterClockwiseByArea(m_BaseCurve);
}

// Two equal points give the zero vector instead of a division by zero. The difference is held
// locally until the end, so an output may share memory with an input.
void CSliderPLFunc::DirectionBetween(const float* first, const float* second, float* direction, float* copy) const
{
    float d[3] = {second[0] - first[0], second[1] - first[1], second[2] - first[2]};
    const float length = std::sqrt(Dot(d, d));
    if (length > 0.0f)
        for (float& c : d)
            c /= length;
    for (int k = 0; k < 3; ++k)
        direction[k] = copy[k] = d[k];
}

CORVAMeshGrid* CSliderPLFunc::Grid()
{
    // Any cached grid answers the nearest-triangle queries; building one of
    // another cell size on every move would cost more than the move.
    if (m_pMesh->m_pMeshGrid)
        return m_pMesh->m_pMeshGrid.get();
    return m_pMesh->GetMeshGrid(3.0f * m_pMesh->GetAverageEdgeLength());
}

void CSliderPLFunc::ResampleAndTrace()
{
    CORVAPtCloudFunc func;
    func.m_pMonitor = m_pMonitor;
    if (m_cClosed)
        func.ResampleClosedPolylineByCount(m_BaseCurve, m_ResampledCurve, kSamples);
    else
        func.ResampleOpenPolylineByCount(m_BaseCurve, m_ResampledCurve, kSamples, true);

    const std::vector<CORVAPt>& samples = m_ResampledCurve.m_vPoints;
    const int count = static_cast<int>(samples.size());
    m_vSections.clear();
    // One slot per sample, valid or not, so that index i means the same sample in both arrays. New
    // slots start as invalid, which is how they remain without a mesh.
    m_vSections.resize(static_cast<size_t>(count));
    if (!m_pMesh)
        return;
    for (int i = 0; i < count; ++i) {
        // The tangent spans both neighbours. In a closed curve of 100 samples, sample 0 uses 99
        // and 1; in an open one it uses itself and 1, which gives a one-sided direction at the
        // ends.
        const CORVAPt& previous = samples[i > 0 ? i - 1 : (m_cClosed ? count - 1 : 0)];
        const CORVAPt& next = samples[i + 1 < count ? i + 1 : (m_cClosed ? 0 : count - 1)];
        float tangent[3] = {next.x - previous.x, next.y - previous.y, next.z - previous.z};
        const float length = std::sqrt(Dot(tangent, tangent));
        // Coinciding neighbours leave a zero tangent. Every signed distance is then 0, and
        // ComputeSection rejects the sample.
        if (length > 0.0f)
            for (float& c : tangent)
                c /= length;
        CSliderSection& section = m_vSections[static_cast<size_t>(i)];
        section.valid = ComputeSection(i, tangent, section) == 0 ? 1 : 0;
    }
}

float CSliderPLFunc::SignedDistance(int32_t vertex, const Plane& plane) const
{
    const CORVAPt& p = m_pMesh->m_vPoints[static_cast<size_t>(vertex)];
    const float d[3] = {p.x - plane.foot[0], p.y - plane.foot[1], p.z - plane.foot[2]};
    return Dot(d, plane.normal);
}

// Cuts the triangle nearest to the sample with the plane through the foot point, then follows the
// cut outwards through both crossed edges. Returns 0 on success and -1 otherwise; the halves are
// stored only at the end, so a failure leaves the section's clouds untouched.
int CSliderPLFunc::ComputeSection(int sample, const float* tangent, CSliderSection& section)
{
    const CORVAPt& s = m_ResampledCurve.m_vPoints[static_cast<size_t>(sample)];
    const float position[3] = {s.x, s.y, s.z};
    float u = 0.0f, v = 0.0f, distance = 0.0f;
    int location = 0;
    const CORVAMeshTri* tri = Grid()->FindNearestTriangle(position, 0.1f, u, v, distance, location, false);
    if (!tri)
        return -1;
    const int32_t triangle = m_pMesh->GetTriangleIndex(tri);
    const std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    const CORVAPt &v0 = points[tri->i0], &v1 = points[tri->i1], &v2 = points[tri->i2];
    Plane plane;
    // u weighs the edge from corner 0 to corner 1 and v the edge from corner 0 to corner 2, so the
    // plane passes through a point of the mesh even if the sample floats slightly off it.
    plane.foot[0] = v0.x + u * (v1.x - v0.x) + v * (v2.x - v0.x);
    plane.foot[1] = v0.y + u * (v1.y - v0.y) + v * (v2.y - v0.y);
    plane.foot[2] = v0.z + u * (v1.z - v0.z) + v * (v2.z - v0.z);
    for (int k = 0; k < 3; ++k)
        plane.normal[k] = tangent[k];

    const float d[3] = {SignedDistance(tri->i0, plane), SignedDistance(tri->i1, plane), SignedDistance(tri->i2, plane)};
    // A corner exactly on the plane has no side, so the choice of the two crossed edges below
    // would not be defined.
    if (d[0] == 0.0f || d[1] == 0.0f || d[2] == 0.0f)
        return -1;
    const bool positive[3] = {d[0] > 0.0f, d[1] > 0.0f, d[2] > 0.0f};
    // The corner alone on its side decides the two crossed edges, given as
    // (first corner, second corner, edge slot).
    int edges[2][3];
    // With distances 0.2, -0.1 and -0.3, corner 0 is alone, so the plane crosses edges 0-1 and
    // 0-2, which are slots 0 and 2.
    if (positive[1] == positive[2] && positive[0] != positive[1]) {
        const int e[2][3] = {{0, 1, 0}, {0, 2, 2}};
        std::copy(&e[0][0], &e[0][0] + 6, &edges[0][0]);
    } else if (positive[0] == positive[2] && positive[1] != positive[0]) {
        const int e[2][3] = {{0, 1, 0}, {1, 2, 1}};
        std::copy(&e[0][0], &e[0][0] + 6, &edges[0][0]);
    } else if (positive[0] == positive[1] && positive[2] != positive[0]) {
        const int e[2][3] = {{0, 2, 2}, {1, 2, 1}};
        std::copy(&e[0][0], &e[0][0] + 6, &edges[0][0]);
    } else {
        return -1;
    }

    const CORVAMeshEdges* adjacency = m_pMesh->GetMeshEdges();
    CObjPtCloud walks[2];
    for (int w = 0; w < 2; ++w) {
        // Each side starts with a fresh state, so the step limit counts for one direction and not
        // for both together.
        WalkState state;
        state.a = tri->Corner(edges[w][0]);
        state.b = tri->Corner(edges[w][1]);
        state.da = d[edges[w][0]];
        state.db = d[edges[w][1]];
        float point[3];
        EdgeCrossing(points[state.a], points[state.b], state.da, state.db, point);
        walks[w].AddPoint(CORVAPt::At(point, -1));
        int32_t next = adjacency->GetNeighbourIndex(triangle, edges[w][2]);
        for (;;) {
            const Step step = StepAcrossTriangle(next, state, plane, point);
            // At the border no new point was written, so nothing is added and the half ends at its
            // last crossing. That still counts as a valid section.
            if (step == Step::Border)
                break;
            if (step == Step::Failure)
                return -1;
            walks[w].AddPoint(CORVAPt::At(point, -1));
            // Tested after the point is stored: the first crossing beyond the limit belongs to the
            // half, which lets WalkSection interpolate inside that last span.
            if (step == Step::Limit)
                break;
        }
    }

    const float normal[3] = {tri->nx, tri->ny, tri->nz};
    float side[3];
    // Tangent x normal points to the right of the curve. For a tangent along +x and a normal along
    // +z it is -y, so a first walk starting at larger y gives a negative product and is taken as
    // the left half.
    Cross(tangent, normal, side);
    const CORVAPt &w1 = walks[0].m_vPoints.front(), &w2 = walks[1].m_vPoints.front();
    const float between[3] = {w1.x - w2.x, w1.y - w2.y, w1.z - w2.z};
    const bool firstIsLeft = Dot(between, side) < 0.0f;
    section.firstHalf = std::move(walks[firstIsLeft ? 0 : 1]);
    section.secondHalf = std::move(walks[firstIsLeft ? 1 : 0]);
    section.firstHalf.ComputeBoundingBox();
    section.secondHalf.ComputeBoundingBox();
    return 0;
}

// Crosses one triangle: on entry `triangle` is the one to cross and the state holds the edge it is
// entered by; on return they describe the next triangle and the edge left through. The ends of
// that edge lie on opposite sides of the plane, and each successful step keeps it so.
CSliderPLFunc::Step CSliderPLFunc::StepAcrossTriangle(int32_t& triangle, WalkState& state, const Plane& plane,
                                                      float* point) const
{
    if (triangle < 0)
        return Step::Border;
    // Checked after the border, so a walk that crosses 51 triangles and then meets the border
    // still succeeds, while a 52nd triangle makes it fail. This also ends a walk that circles
    // without leaving the limit.
    if (state.counter >= kMaxSteps)
        return Step::Failure;
    ++state.counter;
    const CORVAMeshTri& tri = m_pMesh->m_vTriangles[static_cast<size_t>(triangle)];
    // Finds the corner opposite the entry edge. A triangle whose corners are all a or b has none,
    // and the walk fails.
    int32_t e = -1;
    for (int k = 0; k < 3; ++k) {
        const int32_t c = tri.Corner(k);
        if (c != state.a && c != state.b)
            e = c;
    }
    if (e < 0)
        return Step::Failure;
    const float de = SignedDistance(e, plane);
    if (de == 0.0f)
        return Step::Failure;
    const std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    const bool pe = de > 0.0f, pa = state.da > 0.0f, pb = state.db > 0.0f;
    int32_t kept;
    // The new corner e shares its side with a or b, and the plane leaves through the edge from e
    // to the other one. With da = 1, db = -1 and de = 0.5 it leaves through (b, e), and e replaces
    // a.
    if (pe != pa && pe == pb) {
        // Leaves through (a, e).
        EdgeCrossing(points[e], points[state.a], de, state.da, point);
        kept = state.a;
        state.b = e;
        state.db = de;
    } else if (pe != pb && pe == pa) {
        EdgeCrossing(points[e], points[state.b], de, state.db, point);
        kept = state.b;
        state.a = e;
        state.da = de;
    } else {
        return Step::Failure;
    }
    // The exit edge is (kept, e). Without a slot the index becomes -1, which the next call reports
    // as a border.
    const int slot = EdgeSlot(tri, kept, e);
    triangle = slot < 0 ? -1 : m_pMesh->GetMeshEdges()->GetNeighbourIndex(triangle, slot);
    // The limit is the straight distance from the foot point, not the length walked along the
    // surface.
    if (Distance2(point, plane.foot) > m_fMaxDistance2)
        return Step::Limit;
    return Step::Continue;
}

void CSliderPLFunc::ComputeControlParameters()
{
    m_vControlParameters.clear();
    const std::vector<CORVAPt>& samples = m_ResampledCurve.m_vPoints;
    const int count = static_cast<int>(samples.size());
    // A closed curve has one more segment, from the last sample back to the first.
    const int segments = m_cClosed ? count : count - 1;
    // Read from the base curve: it is what the target held when the curve
    // was set, and the one-call form's fresh target holds nothing yet.
    if (segments > 0) {
        for (const CORVAPt& p : m_BaseCurve.m_vPoints) {
            if (p.tag < 0)
                continue;
            const float position[3] = {p.x, p.y, p.z};
            double best = -1.0;
            float parameter = 0.0f;
            for (int k = 0; k < segments; ++k) {
                const CORVAPt &a = samples[static_cast<size_t>(k)], &b = samples[static_cast<size_t>((k + 1) % count)];
                const float pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
                float t = 0.0f, foot[3];
                const double d2 = m_pMathCore->SquaredDistancePointSegment(position, pa, pb, &t, foot);
                // The strict comparison keeps the first of equally near segments. A control point
                // a quarter along segment 12 gets 12.25; one on the last of 100 open samples gets
                // 98 + 1 = 99.
                if (best < 0.0 || d2 < best) {
                    best = d2;
                    parameter = static_cast<float>(k) + t;
                }
            }
            m_vControlParameters.push_back(parameter);
        }
    }
    m_cParametersPending = 0;
}

// Measures the distance along the polyline that starts at the sample itself. For 0.3 mm and spans
// of 0.1 and 0.4 mm, the first span is used up and u = 0.2 / 0.4 = 0.5 in the second.
void CSliderPLFunc::WalkSection(const CObjPtCloud& half, const CORVAPt& sample, float distance, float* out) const
{
    float current[3] = {sample.x, sample.y, sample.z};
    float travelled = 0.0f;
    for (const CORVAPt& q : half.m_vPoints) {
        const float target[3] = {q.x, q.y, q.z};
        const float step = std::sqrt(Distance2(current, target));
        // The length travelled so far never exceeds the distance, so passing this test means that
        // step is above 0 and the division is defined.
        if (travelled + step > distance) {
            const float u = (distance - travelled) / step;
            for (int k = 0; k < 3; ++k)
                out[k] = current[k] + (target[k] - current[k]) * u;
            return;
        }
        for (int k = 0; k < 3; ++k)
            current[k] = target[k];
        travelled += step;
    }
    // The half is shorter than the distance, as at a mesh border, so the point stops at its last
    // crossing.
    for (int k = 0; k < 3; ++k)
        out[k] = current[k];
}

// Loops of the moved curve: each segment is compared with the segments whose
// dense points lie within the longest segment's length of its midpoint; a
// crossing cuts the points between the two segments (the shorter way round
// for a closed curve).
void CSliderPLFunc::RemoveSelfIntersections(const CObjPtCloud& moved, CObjPtCloud& kept)
{
    kept.Clear();
    const std::vector<CORVAPt>& m = moved.m_vPoints;
    const int n = static_cast<int>(m.size());
    const int segments = m_cClosed ? n : n - 1;
    if (segments <= 0)
        return;

    CObjPtCloud dense;
    dense.ReservePoints(segments * (kDensePoints + 2));
    float longest2 = 0.0f;
    for (int j = 0; j < segments; ++j) {
        const CORVAPt &a = m[static_cast<size_t>(j)], &b = m[static_cast<size_t>((j + 1) % n)];
        const float pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
        // The tag names the segment, so a dense point found by the radius search leads straight
        // back to it. Both ends are included, giving 12 points per segment.
        dense.AddPoint(CORVAPt::At(pa, j));
        for (int k = 1; k <= kDensePoints; ++k) {
            const float u = static_cast<float>(k) / static_cast<float>(kDensePoints + 1);
            const float p[3] = {a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u, a.z + (b.z - a.z) * u};
            dense.AddPoint(CORVAPt::At(p, j));
        }
        dense.AddPoint(CORVAPt::At(pb, j));
        longest2 = std::max(longest2, Distance2(pa, pb));
    }
    std::vector<uint8_t> removed(static_cast<size_t>(n), 0);
    if (longest2 > 0.0f) {
        const float longest = std::sqrt(longest2);
        // Compared with squared distances, so 0.01 means a tenth of the longest segment: at 0.5
        // mm, segments that pass within 0.05 mm count as crossing.
        const float threshold = 0.01f * longest2;
        dense.ComputeBoundingBox();
        CORVACloudGrid* grid = dense.GetCloudGrid(3.0f * dense.GetAveragePointDistance());
        std::vector<uint8_t> seen(static_cast<size_t>(n), 0);
        std::vector<CORVAPt*> near;
        std::vector<int> marked;
        // An open curve has no closing segment to test.
        for (int j = 0; j < segments; ++j) {
            // The segment and its two neighbours are marked first. Neighbours share an end point,
            // so their distance of 0 would otherwise be taken for a crossing.
            for (int s : {j, (j + 1) % n, (j - 1 + n) % n})
                if (!seen[static_cast<size_t>(s)]) {
                    seen[static_cast<size_t>(s)] = 1;
                    marked.push_back(s);
                }
            const CORVAPt &a = m[static_cast<size_t>(j)], &b = m[static_cast<size_t>((j + 1) % n)];
            const float A0[3] = {a.x, a.y, a.z}, A1[3] = {b.x, b.y, b.z};
            near.clear();
            if (grid)
                grid->GetPointsInRadius(0.5f * (a.x + b.x), 0.5f * (a.y + b.y), 0.5f * (a.z + b.z), near, longest);
            for (const CORVAPt* p : near) {
                const int k = p->tag;
                // Skipping lower indices tests each pair once, and the seen flag stops the other
                // dense points of a segment from repeating the test.
                if (k < j || seen[static_cast<size_t>(k)])
                    continue;
                seen[static_cast<size_t>(k)] = 1;
                marked.push_back(k);
                const CORVAPt &c = m[static_cast<size_t>(k)], &d = m[static_cast<size_t>((k + 1) % n)];
                const float B0[3] = {c.x, c.y, c.z}, B1[3] = {d.x, d.y, d.z};
                float s = 0.0f, t = 0.0f, middle[3];
                const float d2 = m_pMathCore->ClosestPointsBetweenSegments(A0, A1, B0, B1, &s, &t, middle);
                if (d2 < 0.0f || d2 > threshold)
                    continue;
                int lo = std::min(j, k), hi = std::max(j, k);
                // The other way round is the shorter loop of a closed curve;
                // an open curve keeps its ends.
                if (m_cClosed && 2 * (hi - lo + 1) > n) {
                    // With n = 100, segments 3 and 95 would span 93 points, so the range becomes
                    // 95 to 103 and removes points 96 to 99 and 0 to 3. Segments 10 and 15 need no
                    // swap and lose points 11 to 15.
                    const int oldLo = lo;
                    lo = hi;
                    hi = oldLo + n;
                }
                if (m_pMonitor)
                    m_pMonitor->LogFormat("self-intersection: point %d -> %d\n", (lo + 1) % n, hi % n);
                for (int i = lo + 1; i <= hi; ++i)
                    removed[static_cast<size_t>(i % n)] = 1;
            }
            // Resets only the flags that were set, which spares clearing the whole array for every
            // segment.
            for (int s : marked)
                seen[static_cast<size_t>(s)] = 0;
            marked.clear();
        }
    }
    kept.ReservePoints(n);
    // Survivors keep their order and their tags; Move relies on both to find the samples again.
    for (int i = 0; i < n; ++i)
        if (!removed[static_cast<size_t>(i)])
            kept.AddPoint(m[static_cast<size_t>(i)]);
    kept.ComputeBoundingBox();
}

// Puts each point on its nearest triangle and gives it that triangle's normal. A point for which
// no triangle is found keeps its position and normal.
void CSliderPLFunc::ProjectOntoMesh(CObjPtCloud& curve)
{
    CORVAMeshGrid* grid = Grid();
    const std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    for (CORVAPt& p : curve.m_vPoints) {
        const float position[3] = {p.x, p.y, p.z};
        float u = 0.0f, v = 0.0f, distance = 0.0f;
        int location = 0;
        const CORVAMeshTri* tri = grid->FindNearestTriangle(position, 0.5f, u, v, distance, location, false);
        if (!tri)
            continue;
        const CORVAPt &v0 = points[tri->i0], &v1 = points[tri->i1], &v2 = points[tri->i2];
        p.x = v0.x + u * (v1.x - v0.x) + v * (v2.x - v0.x);
        p.y = v0.y + u * (v1.y - v0.y) + v * (v2.y - v0.y);
        p.z = v0.z + u * (v1.z - v0.z) + v * (v2.z - v0.z);
        p.nx = tri->nx;
        p.ny = tri->ny;
        p.nz = tri->nz;
    }
}

void CSliderPLFunc::Move(float offset)
{
    if (!m_pTargetCurve)
        return;
    if (m_cParametersPending)
        ComputeControlParameters();
    CObjPtCloud& target = *m_pTargetCurve;
    target.Clear();
    // Copying the points brings back the base curve exactly, tags included, instead of a resampled
    // likeness of it.
    if (std::fabs(static_cast<double>(offset)) < 0.001) {
        target.m_vPoints = m_BaseCurve.m_vPoints;
        target.ComputeBoundingBox();
        return;
    }
    if (!m_pMesh)
        return;

    const float distance = std::fabs(offset);
    // A counter-clockwise curve (orientation 0) takes the left half for +0.2 and the right for
    // -0.2; a clockwise one takes the right for +0.2 and the left for -0.2.
    const bool first = (offset > 0.0f) == (m_cOrientation == 0);
    CObjPtCloud moved;
    moved.ReservePoints(static_cast<int>(m_vSections.size()));
    for (size_t i = 0; i < m_vSections.size(); ++i) {
        const CSliderSection& section = m_vSections[i];
        if (!section.valid)
            continue;
        float point[3];
        WalkSection(first ? section.firstHalf : section.secondHalf, m_ResampledCurve.m_vPoints[i], distance, point);
        // Invalid sections leave gaps in the sequence, so the tag has to carry the sample index;
        // the position in the cloud no longer tells it.
        moved.AddPoint(CORVAPt::At(point, static_cast<int32_t>(i)));
    }
    CObjPtCloud cleaned;
    RemoveSelfIntersections(moved, cleaned);

    const std::vector<CORVAPt>& s = cleaned.m_vPoints;
    const int count = static_cast<int>(s.size());
    const int samples = m_ResampledCurve.GetNumPoints();
    std::vector<CORVAPt> carried;
    for (float h : m_vControlParameters) {
        // Splits the parameter again: 12.25 is sample 12 plus a fraction of 0.25 towards sample
        // 13.
        const int e = static_cast<int>(h);
        const float f = h - static_cast<float>(e);
        int at = -1;
        for (int i = 0; i < count; ++i)
            if (s[static_cast<size_t>(i)].tag == e) {
                at = i;
                break;
            }
        if (at < 0)
            continue;
        const CORVAPt& here = s[static_cast<size_t>(at)];
        // The last sample of an open curve has no successor, so the control point takes its place
        // directly.
        if (e == samples - 1 && !m_cClosed) {
            carried.push_back(here);
            continue;
        }
        const CORVAPt& next = s[static_cast<size_t>((at + 1) % count)];
        // The following survivor must be the very next sample. If a loop or an invalid section
        // took it, interpolating would place the control point on a chord across the gap, so it is
        // dropped.
        if (next.tag != (e + 1) % samples)
            continue;
        const float p[3] = {here.x + (next.x - here.x) * f, here.y + (next.y - here.y) * f,
                            here.z + (next.z - here.z) * f};
        carried.push_back(CORVAPt::At(p, 0));
    }
    // Control points that were all lost leave the target empty; a curve
    // without control points still moves.
    if (carried.empty() && !m_vControlParameters.empty())
        return;

    CORVAPtCloudFunc func;
    func.m_pMonitor = m_pMonitor;
    const int n = m_BaseCurve.GetNumPoints();
    if (m_cClosed)
        func.ResampleClosedPolylineByCount(cleaned, target, n);
    else
        func.ResampleOpenPolylineByCount(cleaned, target, n, true);
    std::vector<CORVAPt>& out = target.m_vPoints;
    if (out.empty())
        return;

    std::vector<size_t> nearest;
    nearest.reserve(carried.size());
    for (const CORVAPt& c : carried) {
        const float position[3] = {c.x, c.y, c.z};
        size_t best = 0;
        // A negative value means that no point has been compared yet.
        float bestDistance = -1.0f;
        for (size_t i = 0; i < out.size(); ++i) {
            const float q[3] = {out[i].x, out[i].y, out[i].z};
            const float d2 = Distance2(position, q);
            if (bestDistance < 0.0f || d2 < bestDistance) {
                bestDistance = d2;
                best = i;
            }
        }
        nearest.push_back(best);
    }
    for (CORVAPt& p : out)
        p.tag = -1;
    // The tags are renumbered from 0 in the order of the surviving control points. When two share
    // a nearest point, the later number replaces the earlier.
    for (size_t k = 0; k < nearest.size(); ++k) {
        if (m_cClosed && nearest[k] + 1 == out.size())
            continue;
        out[nearest[k]].tag = static_cast<int32_t>(k);
    }
    // Projection follows the resampling because points placed on chords between samples can lie
    // off the surface. The grids and the box come last, since both depend on the final positions.
    ProjectOntoMesh(target);
    target.DeleteSearchGrids();
    target.ComputeBoundingBox();
}
