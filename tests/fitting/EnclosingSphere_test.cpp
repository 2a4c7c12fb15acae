// The smallest enclosing sphere against the smallest of the spheres through
// up to four of the points that hold every point (every such support tried):
// sets of every length modulo the search's four lanes, with ties of the
// farthest points, repeated points and points in one plane.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "fitting/EnclosingSphere.h"

namespace {

using Point = std::array<double, 3>;

double Dist2(const Point& a, const Point& b)
{
    const double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return x * x + y * y + z * z;
}

// The sphere through the points (the smallest one, for fewer than four)
// by the normal equations of the centre in the span of the points; false
// where they are affinely dependent.
bool Circumsphere(const std::vector<Point>& s, Point& centre, double& r2)
{
    const size_t m = s.size() - 1;
    if (m == 0) {
        centre = s[0];
        r2 = 0.0;
        return true;
    }
    // centre = s0 + sum_k a_k (s_k - s0) with 2 (s_i - s0).(centre - s0) = |s_i - s0|^2.
    double A[3][4] = {};
    for (size_t i = 0; i < m; ++i) {
        for (size_t k = 0; k < m; ++k) {
            double dot = 0.0;
            for (int j = 0; j < 3; ++j)
                dot += (s[i + 1][j] - s[0][j]) * (s[k + 1][j] - s[0][j]);
            A[i][k] = 2.0 * dot;
        }
        A[i][m] = Dist2(s[i + 1], s[0]);
    }
    for (size_t c = 0; c < m; ++c) {
        size_t p = c;
        for (size_t r = c + 1; r < m; ++r)
            if (std::fabs(A[r][c]) > std::fabs(A[p][c]))
                p = r;
        if (std::fabs(A[p][c]) < 1e-9)
            return false;
        for (size_t k = 0; k <= m; ++k)
            std::swap(A[c][k], A[p][k]);
        for (size_t r = 0; r < m; ++r)
            if (r != c) {
                const double f = A[r][c] / A[c][c];
                for (size_t k = 0; k <= m; ++k)
                    A[r][k] -= f * A[c][k];
            }
    }
    centre = s[0];
    for (size_t k = 0; k < m; ++k)
        for (int j = 0; j < 3; ++j)
            centre[j] += A[k][m] / A[k][k] * (s[k + 1][j] - s[0][j]);
    r2 = Dist2(centre, s[0]);
    return true;
}

// The smallest sphere over all supports of one to four points.
double BruteForceRadius(const std::vector<Point>& points)
{
    const size_t n = points.size();
    double best = std::numeric_limits<double>::infinity();
    auto tryIt = [&](const std::vector<Point>& s) {
        Point c;
        double r2 = 0.0;
        if (!Circumsphere(s, c, r2) || !(std::sqrt(r2) < best))
            return;
        for (const Point& p : points)
            if (Dist2(p, c) > r2 * (1.0 + 1e-9) + 1e-18)
                return;
        best = std::sqrt(r2);
    };
    // Supports of distinct places, from one point to four.
    for (size_t a = 0; a < n; ++a) {
        tryIt({points[a]});
        for (size_t b = a + 1; b < n; ++b) {
            tryIt({points[a], points[b]});
            for (size_t c = b + 1; c < n; ++c) {
                tryIt({points[a], points[b], points[c]});
                for (size_t d = c + 1; d < n; ++d)
                    tryIt({points[a], points[b], points[c], points[d]});
            }
        }
    }
    return best;
}

// Float points: the sphere takes the cloud's float coordinates.
Point At(float x, float y, float z) { return {x, y, z}; }

struct Lcg {
    uint32_t state;
    float Next(float span)
    {
        state = state * 1664525u + 1013904223u;
        return span * (static_cast<float>(state >> 8) / 16777216.0f - 0.5f);
    }
};

orvena::fitting::EnclosingSphere Enclose(const std::vector<Point>& points)
{
    std::vector<float> x, y, z;
    for (const Point& p : points) {
        x.push_back(static_cast<float>(p[0]));
        y.push_back(static_cast<float>(p[1]));
        z.push_back(static_cast<float>(p[2]));
    }
    return orvena::fitting::EnclosingSphere(x, y, z);
}

TEST(EnclosingSphere, MatchesTheSmallestSphereOverEverySupport)
{
    std::vector<std::vector<Point>> sets;
    // Random sets of 1 to 13 points: every tail of the four lanes.
    for (uint32_t n = 1; n <= 13; ++n) {
        Lcg rng{n * 7919u};
        std::vector<Point> s;
        for (uint32_t i = 0; i < n; ++i)
            s.push_back(At(rng.Next(10.0f), rng.Next(6.0f), rng.Next(4.0f)));
        sets.push_back(s);
    }
    // The cube's corners (eight farthest points alike), with its centre in
    // front and behind; an octahedron; a repeated point among others.
    std::vector<Point> cube;
    for (int i = 0; i < 8; ++i)
        cube.push_back(At(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f));
    sets.push_back(cube);
    std::vector<Point> centred = {At(0, 0, 0)};
    centred.insert(centred.end(), cube.begin(), cube.end());
    sets.push_back(centred);
    cube.push_back(At(0, 0, 0));
    sets.push_back(cube);
    sets.push_back({At(2, 0, 0), At(-2, 0, 0), At(0, 2, 0), At(0, -2, 0), At(0, 0, 2), At(0, 0, -2)});
    sets.push_back({At(1, 2, 3), At(1, 2, 3), At(4, -1, 0), At(1, 2, 3), At(-3, 0, 1), At(4, -1, 0), At(0, 5, -2)});
    // Points in one plane (a circle's answer) and on one line.
    std::vector<Point> flat, line;
    Lcg rng{99};
    for (int i = 0; i < 11; ++i) {
        flat.push_back(At(rng.Next(8.0f), rng.Next(8.0f), 1.5f));
        line.push_back(At(0.5f * static_cast<float>(i), 1.0f, -2.0f));
    }
    sets.push_back(flat);
    sets.push_back(line);
    for (size_t k = 0; k < sets.size(); ++k) {
        SCOPED_TRACE(k);
        const std::vector<Point>& points = sets[k];
        const orvena::fitting::EnclosingSphere ball = Enclose(points);
        const double r2 = ball.RadiusSquared();
        for (const Point& p : points)
            EXPECT_LE(Dist2(p, ball.Centre()), r2 * (1.0 + 1e-12) + 1e-24);
        EXPECT_NEAR(std::sqrt(r2), BruteForceRadius(points), 1e-9 * (1.0 + std::sqrt(r2)));
    }
}

TEST(EnclosingSphere, LargeSetHoldsEveryPointWithTheFarthestOnIt)
{
    // Many points: the pivot search steps through the four lanes; a point
    // missed by it would lie outside.
    for (size_t n : {4097u, 20001u, 50003u}) {
        SCOPED_TRACE(n);
        Lcg rng{static_cast<uint32_t>(n)};
        std::vector<Point> points;
        for (size_t i = 0; i < n; ++i)
            points.push_back(At(rng.Next(20.0f), rng.Next(14.0f), rng.Next(9.0f)));
        const orvena::fitting::EnclosingSphere ball = Enclose(points);
        const double r2 = ball.RadiusSquared();
        double farthest = 0.0;
        for (const Point& p : points) {
            EXPECT_LE(Dist2(p, ball.Centre()), r2 * (1.0 + 1e-12));
            farthest = std::max(farthest, Dist2(p, ball.Centre()));
        }
        EXPECT_NEAR(farthest, r2, 1e-12 * r2);
    }
}

}   // namespace
