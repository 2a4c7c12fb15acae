// The triangle tests of the numeric helpers: plane crossing, the orientation
// of a neighbour across an edge, projection into a triangle and the nearest
// point of a triangle or of the triangles near a position.

#include <cmath>

#include "objects/CKP_Point.h"
#include "objects/CKP_Triangle.h"
#include "registration/matchlib/CKP_MathCore.h"
#include "registration/matchlib/CKP_TriangCloud.h"
#include "registration/matchlib/CKP_TriangCloudGrid.h"

namespace {

// Unpacks the members into the x, y, z array form that Dot and ProjectOntoLine take.
void Position(const CKP_Point* p, float* v)
{
    v[0] = p->x;
    v[1] = p->y;
    v[2] = p->z;
}

// Zero counts as neither sign, so a value of exactly 0 never differs from the other one.
bool DifferInSign(float a, float b) { return (a > 0.0f && b < 0.0f) || (a < 0.0f && b > 0.0f); }

// Whether q lies inside the three edge planes of t (stored normal n).
bool InsideEdgePlanes(const CKP_MathCore& math, const CKP_Triangle* t, const float* q, float e)
{
    const CKP_Point* v1 = t->m_pPoints[0];
    const CKP_Point* v2 = t->m_pPoints[1];
    const CKP_Point* v3 = t->m_pPoints[2];
    // (first, second, opposite) for each edge.
    const CKP_Point* edges[3][3] = {{v1, v2, v3}, {v1, v3, v2}, {v3, v2, v1}};
    // For each edge, g = d x n lies in the triangle's plane at right angles to the edge, so the
    // height of q along the normal drops out. s and o place q and the opposite corner relative to
    // that edge, and q passes when they share a sign. For (0,0,0), (1,0,0), (0,1,0) with normal
    // +z, q = (0.2, 0.3, 5) gives s = -0.3 and o = -1 on the first edge and passes it, while y =
    // -0.3 gives s = 0.3 and fails.
    for (const auto& edge : edges) {
        const float d[3] = {edge[0]->x - edge[1]->x, edge[0]->y - edge[1]->y, edge[0]->z - edge[1]->z};
        float g[3];
        math.Cross(d, t->m_fNormal, g);
        const float fq[3] = {edge[0]->x - q[0], edge[0]->y - q[1], edge[0]->z - q[2]};
        const float fo[3] = {edge[0]->x - edge[2]->x, edge[0]->y - edge[2]->y, edge[0]->z - edge[2]->z};
        const float s = math.Dot(fq, g);
        const float o = math.Dot(fo, g);
        // s and o scale with the edge length and the normal's length, so e is not a plain
        // distance. A positive e rejects a strip along the edges; with e = 0 a point exactly on an
        // edge still counts as inside.
        if (std::fabs(s) < e || std::fabs(o) < e || DifferInSign(s, o))
            return false;
    }
    return true;
}

// Whether the triangle holds the directed edge q -> p.
bool HoldsReversed(const CKP_Triangle* x, const CKP_Point* p, const CKP_Point* q)
{
    const CKP_Point* const* v = x->m_pPoints;
    // Corners are compared by address, so two triangles share an edge here only if they point to
    // the same point objects; equal coordinates are not enough.
    return (p == v[0] && q == v[2]) || (p == v[1] && q == v[0]) || (p == v[2] && q == v[1]);
}

}   // namespace

bool CKP_MathCore::TriangleCrossesPlane(const CKP_Triangle* t, const float* p, const float* n) const
{
    int below = 0, above = 0;
    for (const CKP_Point* v : t->m_pPoints) {
        const float d[3] = {p[0] - v->x, p[1] - v->y, p[2] - v->z};
        // Only the sign of s is used, so n need not have unit length. A corner exactly on the
        // plane is counted on neither side, which makes a triangle that merely touches the plane
        // count as crossing.
        const float s = Dot(d, n);
        below += s < 0.0f;
        above += s > 0.0f;
    }
    return !(below == 3 || above == 3);
}

bool CKP_MathCore::CheckEdgeOrientation(const CKP_Triangle* T, const CKP_Triangle* N, int edge) const
{
    if (!N)
        return true;
    // Edge 3 wraps round to run from the third corner to the first. T holds p -> q forwards, so
    // with distinct corners its own HoldsReversed is false and the result is the negation of N's.
    // For T = (A, B, C) and edge 1, N = (B, A, D) gives false and N = (A, B, D) gives true.
    const CKP_Point* p = T->m_pPoints[(edge - 1) % 3];
    const CKP_Point* q = T->m_pPoints[edge % 3];
    return HoldsReversed(N, p, q) == HoldsReversed(T, p, q);
}

bool CKP_MathCore::ProjectIntoTriangle(const CKP_Triangle* t, const CKP_Point* q, float e, float* r) const
{
    float pq[3];
    Position(q, pq);
    if (!InsideEdgePlanes(*this, t, pq, e))
        return false;
    const float* n = t->m_fNormal;
    float v1[3];
    Position(t->m_pPoints[0], v1);
    // Dividing by n . n lets the stored normal have a length other than 1: for the plane z = 2, n
    // = (0, 0, 2) and q.z = 5, s = (4 - 10) / 4 = -1.5 and r.z = 5 - 3 = 2.
    const float s = (Dot(v1, n) - Dot(pq, n)) / Dot(n, n);
    for (int a = 0; a < 3; ++a)
        r[a] = pq[a] + s * n[a];
    return true;
}

bool CKP_MathCore::IsInsideTrianglePrism(const CKP_Triangle* t, const CKP_Point* q, float e) const
{
    float pq[3];
    Position(q, pq);
    return InsideEdgePlanes(*this, t, pq, e);
}

bool CKP_MathCore::IsInsideTrianglePrism(const CKP_Triangle* t, const float* q, float e) const
{
    return InsideEdgePlanes(*this, t, q, e);
}

float CKP_MathCore::SquaredDistanceToTriangle(const CKP_Point* q, const CKP_Triangle* t, float* nearest, float e) const
{
    // When the foot of q falls inside the edge planes, it is the nearest point. Otherwise the
    // nearest point is sought on the three edges, which also covers points that a positive e
    // rejects close to an edge.
    if (ProjectIntoTriangle(t, q, e, nearest))
        return SquaredDistance(q, nearest);
    float best = 0.0f;
    for (int k = 0; k < 3; ++k) {
        float a[3], b[3], p[3];
        Position(t->m_pPoints[k], a);
        Position(t->m_pPoints[(k + 1) % 3], b);
        ProjectOntoLine(q, a, b, p);
        // The projection clamped to the nearer end, as SquaredDistanceToSegment does.
        const float ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float ap[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
        // s is the position along the edge, 0 at a and 1 at b. With a = (0,0,0), b = (2,0,0) and
        // q.x = 3, s = 6 / 4 = 1.5, so b becomes the candidate.
        const float s = Dot(ap, ab) / Dot(ab, ab);
        const float* candidate = s < 0.0f ? a : (s > 1.0f ? b : p);
        const float d = SquaredDistance(q, candidate);
        if (k == 0 || d < best) {
            best = d;
            for (int c = 0; c < 3; ++c)
                nearest[c] = candidate[c];
        }
    }
    return best;
}

void CKP_MathCore::FindNearestTrianglePoint(CKP_TriangCloudGrid* grid, const CKP_Point* q, float radius, float* point,
                                            int* index, CKP_TriangCloud* scratch) const
{
    // A null plane point switches off the plane filter, and the normal is then not read.
    FindNearestCrossingTrianglePoint(grid, q, radius, point, index, scratch, nullptr, nullptr);
}

void CKP_MathCore::FindNearestCrossingTrianglePoint(CKP_TriangCloudGrid* grid, const CKP_Point* q, float radius,
                                                    float* point, int* index, CKP_TriangCloud* scratch,
                                                    const float* planePoint, const float* planeNormal) const
{
    *index = -1;
    // The scratch cloud is emptied first because the loop below takes whatever it holds as
    // candidates. When none qualifies, index stays -1 and point is left unwritten, so callers must
    // test index before using point.
    scratch->ClearTriangles();
    grid->FindTrianglesNear(q, scratch, radius * 0.25f);
    float best = 0.0f;
    bool found = false;
    for (int k = 0; k < scratch->GetNumTriangles(); ++k) {
        const CKP_Triangle* t = scratch->GetTriangle(k);
        if (planePoint && !TriangleCrossesPlane(t, planePoint, planeNormal))
            continue;
        float nearest[3];
        const float d = SquaredDistanceToTriangle(q, t, nearest, 0.0f);
        // Of equally near triangles the first one wins. The distance is not compared with radius
        // here; the grid's choice of candidates is the only limit. The index reported is the
        // triangle's own m_nIndex, not its place in scratch.
        if (!found || d < best) {
            found = true;
            best = d;
            for (int c = 0; c < 3; ++c)
                point[c] = nearest[c];
            *index = t->m_nIndex;
        }
    }
}
