#pragma once
// The search shared by the reducers that fill the hole a removed vertex
// leaves: the triangulation of a ring polygon whose worst triangle is best.
// Rings of 3 corners are their own triangle; rings of 4 and 5 corners are
// searched exhaustively over their ears; larger rings are clipped greedily
// by their best valid ear down to five corners, and the pentagon's three
// triangles come first in the output, the clipped ones after them in
// clipping order. The caller supplies the corner type, the quality of a
// triangle (larger is better), its error (compared with the tolerance) and
// the split test of a diagonal, and stays free to cache the errors.
//
// Header only, without state: safe from several threads on disjoint rings.

#include <algorithm>
#include <array>
#include <vector>

namespace orvena::core {

namespace ring {

struct V3 {
    double x, y, z;
};

inline V3 Sub(const V3& a, const V3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 Cross(const V3& a, const V3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline double SquaredDistanceToSegment(const V3& p, const V3& a, const V3& b)
{
    const V3 ab = Sub(b, a), ap = Sub(p, a);
    const double len = Dot(ab, ab);
    const double t = std::clamp(len > 0.0 ? Dot(ap, ab) / len : 0.0, 0.0, 1.0);
    const V3 d = {ap.x - t * ab.x, ap.y - t * ab.y, ap.z - t * ab.z};
    return Dot(d, d);
}

// The ring plane: a point and the unit normal m the ring is seen along.
struct Plane {
    V3 m{0.0, 0.0, 0.0};
    V3 origin{0.0, 0.0, 0.0};

    // Foot of p along m in the plane.
    V3 Project(const V3& p) const
    {
        const double h = Dot(Sub(p, origin), m);
        return {p.x - h * m.x, p.y - h * m.y, p.z - h * m.z};
    }
    // Whether the foot s lies in the triangle of the feet a, b, c, its
    // border included.
    bool InProjected(const V3& s, const V3& a, const V3& b, const V3& c) const
    {
        const double o1 = Dot(m, Cross(Sub(b, a), Sub(s, a)));
        const double o2 = Dot(m, Cross(Sub(c, b), Sub(s, b)));
        const double o3 = Dot(m, Cross(Sub(a, c), Sub(s, c)));
        return (o1 >= 0.0 && o2 >= 0.0 && o3 >= 0.0) || (o1 <= 0.0 && o2 <= 0.0 && o3 <= 0.0);
    }
};

}   // namespace ring

// Whether the diagonal between ring positions i and j of the n corners
// P[0 .. n-1] splits the ring as seen along m: the corners strictly between
// them lie on one side of the plane through both along m, all others on the
// other side, none on it. position(corner) gives a corner's coordinates.
template <class Corner, class Position>
bool SplitsRing(const double* m, const Corner* P, int n, int i, int j, const Position& position)
{
    const int lo = std::min(i, j), hi = std::max(i, j);
    const std::array<double, 3> base = position(P[lo]), far = position(P[hi]);
    const double d[3] = {base[0] - far[0], base[1] - far[1], base[2] - far[2]};
    if (d[0] == 0.0 && d[1] == 0.0 && d[2] == 0.0)
        return false;
    const double split[3] = {m[1] * d[2] - m[2] * d[1], m[2] * d[0] - m[0] * d[2], m[0] * d[1] - m[1] * d[0]};
    const auto side = [&](int k) {
        const std::array<double, 3> p = position(P[k % n]);
        return split[0] * (p[0] - base[0]) + split[1] * (p[1] - base[1]) + split[2] * (p[2] - base[2]);
    };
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

// The greedy part of the search: while Q has more than five corners, the
// valid ear of best quality (the first of equal ones) is clipped off; its
// corners (previous, ear, next) go to clipped, which moves on by three, and
// worst becomes the smallest quality clipped (unchanged when Q has five
// corners or fewer). False when no ear of Q is valid, with Q and clipped as
// far as they came.
template <class Corner, class Quality, class Valid>
bool ClipRingEars(std::vector<Corner>& Q, Corner*& clipped, float& worst, const Quality& quality, const Valid& valid)
{
    bool anyClipped = false;
    while (Q.size() > 5) {
        const int m = static_cast<int>(Q.size());
        int chosen = -1;
        float chosenQuality = 0.0f;
        for (int e = 0; e < m; ++e) {
            const int prev = (e + m - 1) % m, next = (e + 1) % m;
            if (!valid(Q.data(), m, prev, next))
                continue;
            const float q = quality(Q[prev], Q[e], Q[next]);
            if (chosen < 0 || q > chosenQuality) {
                chosen = e;
                chosenQuality = q;
            }
        }
        if (chosen < 0)
            return false;
        clipped[0] = Q[(chosen + m - 1) % m];
        clipped[1] = Q[chosen];
        clipped[2] = Q[(chosen + 1) % m];
        clipped += 3;
        worst = anyClipped ? std::min(worst, chosenQuality) : chosenQuality;
        anyClipped = true;
        Q.erase(Q.begin() + chosen);
    }
    return true;
}

// The worst quality of the triangulation written to out (3(n - 2) corners),
// or -1 when there is none: a triangle's error above the tolerance, or no
// valid ear. quality(a, b, c) and error(a, b, c) rate a triangle,
// valid(P, n, i, j) tests a diagonal; clipping is scratch space.
template <class Corner, class Quality, class Error, class Valid>
float TriangulateRingPolygon(const Corner* P, int n, Corner* out, float tolerance, std::vector<Corner>& clipping,
                             const Quality& quality, const Error& error, const Valid& valid)
{
    if (n == 3) {
        out[0] = P[0];
        out[1] = P[1];
        out[2] = P[2];
        if (error(P[0], P[1], P[2]) > tolerance)
            return -1.0f;
        return quality(P[0], P[1], P[2]);
    }
    if (n == 4 || n == 5) {
        Corner scratch[9];
        Corner sub[4];
        bool taken = false;
        float best = -1.0f;
        for (int i = 0; i <= n - 3; ++i) {
            if (!valid(P, n, i, i + 2))
                continue;
            const Corner ear[3] = {P[i], P[i + 1], P[i + 2]};
            const float d = TriangulateRingPolygon(ear, 3, scratch, tolerance, clipping, quality, error, valid);
            if (taken && !(d > best))
                continue;
            for (int k = 0; k < n - 1; ++k)
                sub[k] = P[(i + 2 + k) % n];
            const float e = TriangulateRingPolygon(sub, n - 1, scratch + 3, tolerance, clipping, quality, error, valid);
            const float r = std::min(d, e);
            if (r > 0.0f && (!taken || r > best)) {
                std::copy(scratch, scratch + 3 * (n - 2), out);
                best = r;
                taken = true;
            }
        }
        return taken ? best : -1.0f;
    }
    std::vector<Corner>& Q = clipping;
    Q.assign(P, P + n);
    float clippedWorst = 1.0f;
    Corner* clipped = out + 9;
    if (!ClipRingEars(Q, clipped, clippedWorst, quality, valid))
        return -1.0f;
    // The pentagon's search leaves the scratch list alone.
    const Corner pentagon[5] = {Q[0], Q[1], Q[2], Q[3], Q[4]};
    return std::min(clippedWorst, TriangulateRingPolygon(pentagon, 5, out, tolerance, clipping, quality, error, valid));
}

}   // namespace orvena::core
