/*
 * Fills the ring around one point with new triangles, or refuses and leaves the output as it was.
 * RetriangulateRing drives the work: it rejects hopeless rings by edge length, loads the thread's
 * scratch, weighs the ring sides, triangulates and then tests the result. TriangulatePolygon hands
 * the search three callbacks, for triangle quality, triangle error and valid diagonals.
 * WeighRingEdges has to run before it, because TriangleError reads the side weights and the cache
 * table prepared there. ClipEarsOfPolygon is a separate entry that needs nothing but a plane
 * normal.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "core/RingTriangulation.h"
#include "mesh/resolution/CReduceSTLFunc.h"
#include "mesh/resolution/CReduceSTLFunc_Lists.h"

namespace {

using Point = CReduceSTLFunc::CReducePoint;

using orvena::core::ring::Cross;
using orvena::core::ring::Dot;
using orvena::core::ring::SquaredDistanceToSegment;
using orvena::core::ring::Sub;
using V3 = orvena::core::ring::V3;

V3 Sub(const Point* a, const Point* b) { return {double(a->x) - b->x, double(a->y) - b->y, double(a->z) - b->z}; }
V3 Pos(const Point* p) { return {p->x, p->y, p->z}; }

}   // namespace

// Inradius divided by the longest side, so the value does not depend on scale. With s half the
// perimeter, the inradius is sqrt((s-la)(s-lb)(s-lc)/s). Sides 3, 4, 5 give s = 6, inradius 1 and
// quality 0.2; an equilateral triangle gives the maximum, about 0.289.
float CReduceSTLFunc::TriangleQuality(const CReducePoint* a, const CReducePoint* b, const CReducePoint* c)
{
    const V3 ab = Sub(b, a), bc = Sub(c, b), ca = Sub(a, c);
    const double la = std::sqrt(Dot(bc, bc)), lb = std::sqrt(Dot(ca, ca)), lc = std::sqrt(Dot(ab, ab));
    const double longest = std::max({la, lb, lc});
    // Three coinciding corners would make both s and the divisor zero.
    if (longest <= 0.0)
        return 0.0f;
    const double s = (la + lb + lc) / 2.0;
    // For nearly collinear corners rounding can push one factor slightly below zero; fabs keeps
    // the square root from returning NaN.
    return static_cast<float>(std::sqrt(std::fabs((s - la) * (s - lb) * (s - lc) / s)) / longest);
}

float CReduceSTLFunc::SquaredDistanceToTriangle(const CReducePoint* p, const CReducePoint* a, const CReducePoint* b,
                                                const CReducePoint* c)
{
    const float P[3] = {p->x, p->y, p->z}, A[3] = {a->x, a->y, a->z}, B[3] = {b->x, b->y, b->z},
                C[3] = {c->x, c->y, c->z};
    const CORVAMathCore math;
    float s = 0.0f, t = 0.0f;
    int location = 0;
    return math.SquaredDistancePointTriangle(P, A, B, C, &s, &t, &location);
}

// On success 3 * (c - 2) corner pointers are appended to `output`, three per triangle, behind
// whatever it already holds; on false it is untouched.
bool CReduceSTLFunc::RetriangulateRing(const CReducePoint* point, const std::vector<CReducePoint*>& polygon,
                                       std::vector<CReducePoint*>& output, const float* planePoint,
                                       const float* planeNormal, float currentQuality,
                                       const std::vector<CReducePoint*>& tracked) const
{
    const int c = static_cast<int>(polygon.size());
    if (c < 3)
        return false;
    // Every triangulation has each polygon side as a side and, from four
    // corners on, at least two ears, whose third sides join the neighbours of
    // a corner. When a polygon side or every such ear side is too long, the
    // edge-length test below refuses whatever triangulation is found.
    if (m_fSqMaxEdgeLength > 0.0f) {
        const auto tooLong = [&](int i, int j) {
            const V3 d = Sub(polygon[static_cast<size_t>(i % c)], polygon[static_cast<size_t>(j % c)]);
            return Dot(d, d) > m_fSqMaxEdgeLength;
        };
        // A three-cornered ring has no ear sides to judge: there i + 2 is just another polygon
        // side, so the ear condition counts as met from the start.
        bool anyEar = c == 3;
        for (int i = 0; i < c; ++i) {
            if (tooLong(i, i + 1))
                return false;
            anyEar = anyEar || !tooLong(i, i + 2);
        }
        if (!anyEar)
            return false;
    }
    // The calling thread's scratch, reused from ring to ring so that a try
    // allocates nothing once its vectors have grown.
    const WorkScope scope;
    RingScratch& s = ThreadLists().fill;
    // Cached errors are keyed by ring position, so entries left from the previous ring would be
    // taken for this one's. An empty `dense` also tells TriangleError to use the sparse map.
    s.sparse.clear();
    s.positions.clear();
    s.dense.clear();
    s.point = point;
    s.ring = &polygon;
    s.tracked = &tracked;
    s.c = c;
    s.m = {planeNormal[0], planeNormal[1], planeNormal[2]};
    s.origin = {planePoint[0], planePoint[1], planePoint[2]};
    // The same limit decides in WeighRingEdges whether the dense table is built, so a ring has
    // either that table or this position map.
    if (c > m_nDenseCacheCorners) {
        s.positions.reserve(static_cast<size_t>(c));
        for (int i = 0; i < c; ++i)
            s.positions.emplace(polygon[i], i);
    }
    std::vector<CReducePoint*>& work = s.work;
    work.assign(polygon.begin(), polygon.end());
    std::vector<CReducePoint*>& triangles = s.triangles;
    // Sized in advance because the triangulation writes through a raw pointer: 5 corners give 3
    // triangles, hence 9 entries.
    triangles.assign(static_cast<size_t>(3 * (c - 2)), nullptr);

    WeighRingEdges(s);
    const float q = TriangulatePolygon(s, work.data(), c, triangles.data());
    if (q < 0.0f)
        return false;
    // Either an improvement on the present quality or reaching the minimum is enough. Written as a
    // negation, the test also refuses a NaN quality.
    if (!(q > currentQuality || q >= m_fMinimalQuality))
        return false;

    // The refusals below have no side effects, so the cheapest runs first.
    if (!EdgesWithinMaximum(triangles) || !NewTrianglesWithinTolerance(tracked, triangles))
        return false;
    if (!CheckNewEdges(s, triangles))
        return false;
    output.insert(output.end(), triangles.begin(), triangles.end());
    return true;
}

// A limit of zero or less switches the test off. Lengths are compared squared, and this is where
// the diagonals actually chosen get checked.
bool CReduceSTLFunc::EdgesWithinMaximum(const std::vector<CReducePoint*>& triangles) const
{
    if (m_fSqMaxEdgeLength <= 0.0f)
        return true;
    for (size_t k = 0; k + 2 < triangles.size(); k += 3)
        for (int e = 0; e < 3; ++e) {
            const V3 d = Sub(triangles[k + e], triangles[k + (e + 1) % 3]);
            if (Dot(d, d) > m_fSqMaxEdgeLength)
                return false;
        }
    return true;
}

// Each tracked point must lie within the tolerance of its nearest new triangle, measured in space
// and not in the projection. No tracked points means success; tracked points without triangles
// mean refusal, since `nearest` stays -1.
bool CReduceSTLFunc::NewTrianglesWithinTolerance(const std::vector<CReducePoint*>& tracked,
                                                 const std::vector<CReducePoint*>& triangles) const
{
    const double tt = double(m_fTolerance) * m_fTolerance;
    for (const CReducePoint* p : tracked) {
        float nearest = -1.0f;
        for (size_t k = 0; k + 2 < triangles.size(); k += 3) {
            const float d = SquaredDistanceToTriangle(p, triangles[k], triangles[k + 1], triangles[k + 2]);
            if (nearest < 0.0f || d < nearest)
                nearest = d;
        }
        if (nearest < 0.0f || nearest > tt)
            return false;
    }
    return true;
}

void CReduceSTLFunc::WeighRingEdges(RingScratch& s) const
{
    const int c = s.c;
    // One entry per ordered triple of positions, 1000 for ten corners. -2 marks an entry not
    // computed yet; real errors start at 0, so the two cannot be confused.
    if (c <= m_nDenseCacheCorners)
        s.dense.assign(static_cast<size_t>(c) * c * c, -2.0f);
    s.weights.assign(static_cast<size_t>(c), 0.0);
    const std::vector<CReducePoint*>& ring = *s.ring;
    for (const CReducePoint* p : *s.tracked) {
        // A tracked point whose foot lies in none of the point's present triangles is charged to
        // the ring side nearest to it. TriangleError then adds that weight to whichever triangle
        // uses the side.
        const V3 foot = s.Project(Pos(p));
        bool covered = false;
        for (const CReduceTriangle* t : s.point->ring) {
            if (t->state == -1)
                continue;
            if (s.InProjected(foot, s.Project(Pos(t->p0)), s.Project(Pos(t->p1)), s.Project(Pos(t->p2)))) {
                covered = true;
                break;
            }
        }
        if (covered)
            continue;
        int nearest = 0;
        double best = -1.0;
        for (int j = 0; j < c; ++j) {
            const double d = SquaredDistanceToSegment(Pos(p), Pos(ring[j]), Pos(ring[(j + 1) % c]));
            // On a tie the side with the lower index keeps the point.
            if (best < 0.0 || d < best) {
                best = d;
                nearest = j;
            }
        }
        s.weights[nearest] = std::max(s.weights[nearest], best);
    }
}

float CReduceSTLFunc::TriangulatePolygon(RingScratch& s, CReducePoint* const* P, int n, CReducePoint** out) const
{
    return orvena::core::TriangulateRingPolygon<CReducePoint*>(
        P, n, out, m_fTolerance, s.clipping, TriangleQuality,
        [&](const CReducePoint* a, const CReducePoint* b, const CReducePoint* c) { return TriangleError(s, a, b, c); },
        [&](CReducePoint* const* Q, int m, int i, int j) { return IsValidDiagonal(s, Q, m, i, j); });
}

// Returns the worst quality among the clipped ears, or -1 when clipping did not finish. Triangles
// clipped up to then are appended to `output` even in that case, so a caller must look at the
// result before using them.
float CReduceSTLFunc::ClipEarsOfPolygon(std::vector<CReducePoint*>& polygon, const float* planeNormal,
                                        std::vector<CReducePoint*>& output) const
{
    // A bare scratch with only the normal set is enough, as IsValidDiagonal reads nothing else
    // from it.
    RingScratch s;
    s.m = {planeNormal[0], planeNormal[1], planeNormal[2]};
    const size_t n = polygon.size();
    // Room for one triangle per corner above five: 8 corners give 3 triangles and 9 pointers.
    // `clipped` moves forward as ears are written and marks the end of the filled part below.
    std::vector<CReducePoint*> clippedCorners(n > 5 ? 3 * (n - 5) : 0);
    CReducePoint** clipped = clippedCorners.data();
    // Starts above anything TriangleQuality can return.
    float worst = 1.0f;
    const bool done = orvena::core::ClipRingEars(polygon, clipped, worst, TriangleQuality,
                                                 [&](CReducePoint* const* Q, int m, int i, int j) {
                                                     return IsValidDiagonal(s, Q, m, i, j);
                                                 });
    output.insert(output.end(), clippedCorners.data(), clipped);
    return done ? worst : -1.0f;
}

float CReduceSTLFunc::TriangleError(RingScratch& s, const CReducePoint* a, const CReducePoint* b,
                                    const CReducePoint* c) const
{
    int pos[3] = {s.Position(a), s.Position(b), s.Position(c)};
    // Sorting gives the same key for the same three corners in any order.
    std::sort(pos, pos + 3);
    const uint64_t n = static_cast<uint64_t>(s.c);
    // The positions act as digits in base c: with c = 10, corners 7, 2, 5 sort to 2, 5, 7 and give
    // 257. The key stays below c cubed, the size of the dense table.
    const uint64_t key = uint64_t(pos[2]) + n * (uint64_t(pos[1]) + n * uint64_t(pos[0]));
    const bool dense = !s.dense.empty();
    if (dense) {
        if (s.dense[key] > -1.5f)
            return s.dense[key];
    } else {
        const auto it = s.sparse.find(key);
        if (it != s.sparse.end())
            return it->second;
    }
    double w = 0.0;
    // Only ring sides carry weight. Side i joins i and i + 1, and the closing side joins c - 1 and
    // 0, which after sorting appears as lo 0 and hi c - 1. With c = 5, triangle 0, 1, 4 takes
    // weights 0 and 4, while 1-4 is a diagonal and adds none.
    const auto edgeWeight = [&](int lo, int hi) {
        if (hi == lo + 1)
            w = std::max(w, s.weights[lo]);
        else if (lo == 0 && hi == s.c - 1)
            w = std::max(w, s.weights[s.c - 1]);
    };
    edgeWeight(pos[0], pos[1]);
    edgeWeight(pos[1], pos[2]);
    edgeWeight(pos[0], pos[2]);
    const float error = std::max(static_cast<float>(w), InteriorError(s, a, b, c));
    if (dense)
        s.dense[key] = error;
    else
        s.sparse.emplace(key, error);
    return error;
}

float CReduceSTLFunc::InteriorError(const RingScratch& s, const CReducePoint* a, const CReducePoint* b,
                                    const CReducePoint* c) const
{
    const V3 A = s.Project(Pos(a)), B = s.Project(Pos(b)), C = s.Project(Pos(c));
    V3 normal = Cross(Sub(c, a), Sub(b, a));
    const double len = std::sqrt(Dot(normal, normal));
    // A triangle without area keeps its zero normal, which avoids a division by zero and makes its
    // interior error 0.
    if (len > 0.0)
        normal = {normal.x / len, normal.y / len, normal.z / len};
    const V3 origin = Pos(a);
    double worst = 0.0;
    for (const CReducePoint* p : *s.tracked) {
        const V3 foot = s.Project(Pos(p));
        if (!s.InProjected(foot, A, B, C))
            continue;
        worst = std::max(worst, std::fabs(Dot(Sub(foot, origin), normal)));
    }
    return static_cast<float>(worst);
}

// i and j index the polygon `P` passed in, not the ring held in the scratch.
bool CReduceSTLFunc::IsValidDiagonal(const RingScratch& s, CReducePoint* const* P, int n, int i, int j) const
{
    const double m[3] = {s.m.x, s.m.y, s.m.z};
    return orvena::core::SplitsRing(m, P, n, i, j, [](const CReducePoint* p) {
        return std::array<double, 3>{p->x, p->y, p->z};
    });
}

bool CReduceSTLFunc::CheckNewEdges(const RingScratch& s, const std::vector<CReducePoint*>& triangles) const
{
    // The rings are kept consistent, so the removed point's ring triangles
    // are exactly the triangles that have it as a corner.
    const auto isOwnRing = [&](const CReduceTriangle* t) {
        return t->p0 == s.point || t->p1 == s.point || t->p2 == s.point;
    };
    for (size_t k = 0; k < triangles.size(); k += 3)
        for (int e = 0; e < 3; ++e) {
            const CReducePoint* u = triangles[k + e];
            const CReducePoint* v = triangles[k + (e + 1) % 3];
            int count = 0;
            for (const CReduceTriangle* t : u->ring) {
                // The point's own triangles give way to the new ones and must not count. Otherwise
                // an ordinary ring side, with one own triangle and one outside neighbour, would
                // reach 2 and be refused.
                if (t->state == -1 || isOwnRing(t))
                    continue;
                if (t->p0 == v || t->p1 == v || t->p2 == v)
                    ++count;
            }
            if (count > 1)
                return false;
        }
    return true;
}
