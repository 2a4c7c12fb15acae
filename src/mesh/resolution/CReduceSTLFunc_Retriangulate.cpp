#include <algorithm>
#include <cmath>

#include "mesh/resolution/CReduceSTLFunc.h"

namespace {

using Point = CReduceSTLFunc::CReducePoint;

struct V3 {
    double x, y, z;
};

V3 Sub(const Point* a, const Point* b) { return {double(a->x) - b->x, double(a->y) - b->y, double(a->z) - b->z}; }
V3 Sub(const V3& a, const V3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Cross(const V3& a, const V3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Pos(const Point* p) { return {p->x, p->y, p->z}; }

double SquaredDistanceToSegment(const V3& p, const V3& a, const V3& b)
{
    const V3 ab = Sub(b, a), ap = Sub(p, a);
    const double len = Dot(ab, ab);
    double t = len > 0.0 ? Dot(ap, ab) / len : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const V3 d = {ap.x - t * ab.x, ap.y - t * ab.y, ap.z - t * ab.z};
    return Dot(d, d);
}

}   // namespace

struct CReduceSTLFunc::RingScratch {
    const CReducePoint* point;
    const std::vector<CReducePoint*>* ring;
    const std::vector<CReducePoint*>* tracked;
    int c;
    V3 m;
    V3 origin;
    std::vector<double> weights;
    std::vector<float> dense;
    std::unordered_map<uint64_t, float> sparse;
    std::unordered_map<const CReducePoint*, int> positions;
    std::vector<CReducePoint*> work, triangles, clipping;

    // Foot of p along m in the ring plane.
    V3 Project(const V3& p) const
    {
        const double h = Dot(Sub(p, origin), m);
        return {p.x - h * m.x, p.y - h * m.y, p.z - h * m.z};
    }
    // Border hits count as hits; all points already lie in the ring plane.
    bool InProjected(const V3& s, const V3& a, const V3& b, const V3& c) const
    {
        const double o1 = Dot(m, Cross(Sub(b, a), Sub(s, a)));
        const double o2 = Dot(m, Cross(Sub(c, b), Sub(s, b)));
        const double o3 = Dot(m, Cross(Sub(a, c), Sub(s, c)));
        return (o1 >= 0.0 && o2 >= 0.0 && o3 >= 0.0) || (o1 <= 0.0 && o2 <= 0.0 && o3 <= 0.0);
    }
    int Position(const CReducePoint* p) const
    {
        if (positions.empty()) {
            for (int i = 0; i < c; ++i)
                if ((*ring)[i] == p)
                    return i;
            return -1;
        }
        const auto it = positions.find(p);
        return it == positions.end() ? -1 : it->second;
    }
};

float CReduceSTLFunc::TriangleQuality(const CReducePoint* a, const CReducePoint* b, const CReducePoint* c)
{
    const V3 ab = Sub(b, a), bc = Sub(c, b), ca = Sub(a, c);
    const double la = std::sqrt(Dot(bc, bc)), lb = std::sqrt(Dot(ca, ca)), lc = std::sqrt(Dot(ab, ab));
    const double longest = std::max({la, lb, lc});
    if (longest <= 0.0)
        return 0.0f;
    const double s = (la + lb + lc) / 2.0;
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
        bool anyEar = c == 3;
        for (int i = 0; i < c; ++i) {
            if (tooLong(i, i + 1))
                return false;
            anyEar = anyEar || !tooLong(i, i + 2);
        }
        if (!anyEar)
            return false;
    }
    // One scratch per thread, reused from ring to ring so that a try
    // allocates nothing once its vectors have grown.
    thread_local RingScratch s;
    s.sparse.clear();
    s.positions.clear();
    s.dense.clear();
    s.point = point;
    s.ring = &polygon;
    s.tracked = &tracked;
    s.c = c;
    s.m = {planeNormal[0], planeNormal[1], planeNormal[2]};
    s.origin = {planePoint[0], planePoint[1], planePoint[2]};
    if (c > m_nDenseCacheCorners) {
        s.positions.reserve(static_cast<size_t>(c));
        for (int i = 0; i < c; ++i)
            s.positions.emplace(polygon[i], i);
    }
    std::vector<CReducePoint*>& work = s.work;
    work.assign(polygon.begin(), polygon.end());
    std::vector<CReducePoint*>& triangles = s.triangles;
    triangles.assign(static_cast<size_t>(3 * (c - 2)), nullptr);

    WeighRingEdges(s);
    const float q = TriangulatePolygon(s, work.data(), c, triangles.data());
    if (q < 0.0f)
        return false;
    if (!(q > currentQuality || q >= m_fMinimalQuality))
        return false;

    // The refusals below have no side effects, so the cheapest runs first.
    if (m_fSqMaxEdgeLength > 0.0f) {
        for (size_t k = 0; k < triangles.size(); k += 3)
            for (int e = 0; e < 3; ++e) {
                const V3 d = Sub(triangles[k + e], triangles[k + (e + 1) % 3]);
                if (Dot(d, d) > m_fSqMaxEdgeLength)
                    return false;
            }
    }
    const double tt = double(m_fTolerance) * m_fTolerance;
    for (const CReducePoint* p : tracked) {
        float nearest = -1.0f;
        for (size_t k = 0; k < triangles.size(); k += 3) {
            const float d = SquaredDistanceToTriangle(p, triangles[k], triangles[k + 1], triangles[k + 2]);
            if (nearest < 0.0f || d < nearest)
                nearest = d;
        }
        if (nearest > tt)
            return false;
    }
    if (!CheckNewEdges(s, triangles))
        return false;
    output.insert(output.end(), triangles.begin(), triangles.end());
    return true;
}

void CReduceSTLFunc::WeighRingEdges(RingScratch& s) const
{
    const int c = s.c;
    if (c <= m_nDenseCacheCorners)
        s.dense.assign(static_cast<size_t>(c) * c * c, -2.0f);
    s.weights.assign(static_cast<size_t>(c), 0.0);
    const std::vector<CReducePoint*>& ring = *s.ring;
    for (const CReducePoint* p : *s.tracked) {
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
    if (n == 3) {
        out[0] = P[0];
        out[1] = P[1];
        out[2] = P[2];
        if (TriangleError(s, P[0], P[1], P[2]) > m_fTolerance)
            return -1.0f;
        return TriangleQuality(P[0], P[1], P[2]);
    }
    if (n == 4 || n == 5) {
        CReducePoint* scratch[9];
        CReducePoint* sub[4];
        bool taken = false;
        float best = -1.0f;
        for (int i = 0; i <= n - 3; ++i) {
            if (!IsValidDiagonal(s, P, n, i, i + 2))
                continue;
            CReducePoint* ear[3] = {P[i], P[i + 1], P[i + 2]};
            const float d = TriangulatePolygon(s, ear, 3, scratch);
            if (taken && !(d > best))
                continue;
            for (int k = 0; k < n - 1; ++k)
                sub[k] = P[(i + 2 + k) % n];
            const float e = TriangulatePolygon(s, sub, n - 1, scratch + 3);
            const float r = std::min(d, e);
            if (r > 0.0f && (!taken || r > best)) {
                std::copy(scratch, scratch + 3 * (n - 2), out);
                best = r;
                taken = true;
            }
        }
        return taken ? best : -1.0f;
    }

    // Larger polygons: clip the best-quality valid ear until five corners
    // remain, then search the pentagon exhaustively.
    std::vector<CReducePoint*>& Q = s.clipping;
    Q.assign(P, P + n);
    float clippedWorst = 1.0f;
    bool anyClipped = false;
    CReducePoint** clipped = out + 9;
    while (Q.size() > 5) {
        const int m = static_cast<int>(Q.size());
        int chosen = -1;
        float chosenQuality = 0.0f;
        for (int e = 0; e < m; ++e) {
            const int prev = (e + m - 1) % m, next = (e + 1) % m;
            if (!IsValidDiagonal(s, Q.data(), m, prev, next))
                continue;
            const float q = TriangleQuality(Q[prev], Q[e], Q[next]);
            if (chosen < 0 || q > chosenQuality) {
                chosen = e;
                chosenQuality = q;
            }
        }
        if (chosen < 0)
            return -1.0f;
        clipped[0] = Q[(chosen + m - 1) % m];
        clipped[1] = Q[chosen];
        clipped[2] = Q[(chosen + 1) % m];
        clipped += 3;
        clippedWorst = anyClipped ? std::min(clippedWorst, chosenQuality) : chosenQuality;
        anyClipped = true;
        Q.erase(Q.begin() + chosen);
    }
    const float pentagon = TriangulatePolygon(s, Q.data(), 5, out);
    return std::min(clippedWorst, pentagon);
}

float CReduceSTLFunc::TriangleError(RingScratch& s, const CReducePoint* a, const CReducePoint* b,
                                    const CReducePoint* c) const
{
    int pos[3] = {s.Position(a), s.Position(b), s.Position(c)};
    std::sort(pos, pos + 3);
    const uint64_t n = static_cast<uint64_t>(s.c);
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

bool CReduceSTLFunc::IsValidDiagonal(const RingScratch& s, CReducePoint* const* P, int n, int i, int j) const
{
    const int lo = std::min(i, j), hi = std::max(i, j);
    const V3 d = Sub(P[lo], P[hi]);
    if (d.x == 0.0 && d.y == 0.0 && d.z == 0.0)
        return false;
    const V3 split = Cross(s.m, d);
    const auto side = [&](int k) { return Dot(split, Sub(P[k % n], P[lo])); };
    const double h = side(lo + 1);
    if (h == 0.0)
        return false;
    for (int k = lo + 1; k < hi; ++k) {
        const double v = side(k);
        if (v == 0.0 || (v > 0.0) != (h > 0.0))
            return false;
    }
    for (int k = hi + 1; k < lo + n; ++k) {
        const double v = side(k);
        if (v == 0.0 || (v > 0.0) == (h > 0.0))
            return false;
    }
    return true;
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
