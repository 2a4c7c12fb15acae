/*
 * Compares the vertex indices from ConvexHullVertices3D with a brute-force search on random
 * clouds, and with known answers on degenerate sets. Points are made in double and flattened to
 * float triples, which go to the hull function and, for the random clouds, to the brute force as
 * well. Results are index lists in ascending order, so whole lists can be compared. Where several
 * answers are acceptable, as on a lattice or with repeated points, only the necessary properties
 * are checked.
 */
#include "fitting/ConvexHull.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using orvena::fitting::ConvexHullVertices3D;
using Vec3 = std::array<double, 3>;

// Narrows the coordinates to float, so the brute force, which reads the result back, judges the
// same rounded points as the hull function.
std::vector<float> Flatten(const std::vector<Vec3>& points)
{
    std::vector<float> xyz;
    for (const Vec3& p : points)
        xyz.insert(xyz.end(), {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])});
    return xyz;
}

// Hull vertices by brute force: a point is one when it lies on a plane
// through three points that has every other point strictly on one side
// (points in general position).
std::vector<int> BruteForceHull(const std::vector<float>& xyz)
{
    const int n = static_cast<int>(xyz.size() / 3);
    const auto at = [&](int i) -> Vec3 {
        return {xyz[3 * static_cast<size_t>(i)], xyz[3 * static_cast<size_t>(i) + 1],
                xyz[3 * static_cast<size_t>(i) + 2]};
    };
    std::vector<bool> vertex(static_cast<size_t>(n), false);
    // Each triple is tested against the other points, so the work can grow with the fourth power
    // of n: 80 points already make 82160 triples.
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b)
            for (int c = b + 1; c < n; ++c) {
                const Vec3 pa = at(a), pb = at(b), pc = at(c);
                const Vec3 u = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
                const Vec3 v = {pc[0] - pa[0], pc[1] - pa[1], pc[2] - pa[2]};
                // The direction of this normal depends on the order of a, b and c, so the side on
                // which the other points lie does not matter, only that it is one side.
                const Vec3 nn = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
                int above = 0, below = 0;
                for (int i = 0; i < n && !(above && below); ++i) {
                    if (i == a || i == b || i == c)
                        continue;
                    const Vec3 p = at(i);
                    // A point exactly on the plane would count as below, which is why the clouds
                    // must be in general position.
                    const double d = nn[0] * (p[0] - pa[0]) + nn[1] * (p[1] - pa[1]) + nn[2] * (p[2] - pa[2]);
                    (d > 0 ? above : below)++;
                }
                // One side is empty, so the plane touches the hull and its three points are
                // vertices. With n = 3 both counts stay zero and the three are marked too.
                if (!(above && below))
                    vertex[static_cast<size_t>(a)] = vertex[static_cast<size_t>(b)] = vertex[static_cast<size_t>(c)] =
                        true;
            }
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
        if (vertex[static_cast<size_t>(i)])
            out.push_back(i);
    return out;
}

// The expected answer for sets without volume: 0 to n - 1, or an empty list for n = 0.
std::vector<int> AllIndices(int n)
{
    std::vector<int> all(static_cast<size_t>(n));
    std::iota(all.begin(), all.end(), 0);
    return all;
}

// Clouds in general position in random poses: the same vertices as the
// brute force, ascending.
TEST(ConvexHull, VerticesMatchTheBruteForceOnCloudsInGeneralPosition)
{
    struct Shape {
        const char* name;
        int count;
        int kind;   // 0 uniform in a box, 1 on a sphere, 2 Gaussian, 3 flat ellipsoid
    };
    const Shape shapes[] = {{"box", 70, 0},
                            {"sphere", 50, 1},
                            {"gaussian", 80, 2},
                            {"flat ellipsoid", 60, 3},
                            {"tetrahedron and one more", 5, 0}};
    // One generator runs through all shapes and passes, so an added shape or draw changes the
    // clouds after it. The expected vertices are computed from each cloud, so no stored result
    // depends on the numbers.
    std::mt19937 rng(41);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::normal_distribution<double> gauss(0.0, 1.0);
    for (const Shape& shape : shapes) {
        for (int pass = 0; pass < 3; ++pass) {
            SCOPED_TRACE(std::string(shape.name) + " " + std::to_string(pass));
            const double a = unit(rng) * 3, b = unit(rng) * 3;
            const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
            const Vec3 shift = {20 * unit(rng), 20 * unit(rng), 20 * unit(rng)};
            std::vector<Vec3> points;
            while (static_cast<int>(points.size()) < shape.count) {
                Vec3 p = {unit(rng), unit(rng), unit(rng)};
                if (shape.kind == 1 || shape.kind == 3) {
                    // A Gaussian vector favours no direction, so scaling it to length 1 spreads
                    // the points evenly over the sphere.
                    p = {gauss(rng), gauss(rng), gauss(rng)};
                    const double len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
                    for (double& c : p)
                        c /= len;
                    // Stretches the sphere to half axes of 4, 2 and 0.3.
                    if (shape.kind == 3)
                        p = {4 * p[0], 2 * p[1], 0.3 * p[2]};
                } else if (shape.kind == 2) {
                    p = {gauss(rng), 2 * gauss(rng), 0.5 * gauss(rng)};
                }
                // Turn about z, then about x, and move.
                const Vec3 q = {ca * p[0] - sa * p[1], sa * p[0] + ca * p[1], p[2]};
                points.push_back({q[0] + shift[0], cb * q[1] - sb * q[2] + shift[1], sb * q[1] + cb * q[2] + shift[2]});
            }
            const std::vector<float> xyz = Flatten(points);
            const std::vector<int> hull = ConvexHullVertices3D(xyz.data(), shape.count);
            EXPECT_EQ(hull, BruteForceHull(xyz));
            // No point of a sphere lies in the hull of other points on it, so the count is known
            // without the brute force.
            if (shape.kind == 1) {
                EXPECT_EQ(hull.size(), static_cast<size_t>(shape.count));
            }
        }
    }
}

// Degenerate sets: flat, collinear, coincident or too few points give every
// index; a lattice keeps at least its corners and no inner point; repeated
// corners of a tetrahedron with points inside keep corners only.
TEST(ConvexHull, DegenerateSetsKeepEveryIndexOrTheirCorners)
{
    // In order: no point, one, three, five coincident, five on a line and six in the plane z = 5.
    const std::vector<std::vector<Vec3>> flat = {
        {},
        {{1, 2, 3}},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {-3, -3, -3}, {5, 5, 5}},
        {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {1, 1, 5}, {0.5, 0.5, 5}, {3, -2, 5}},
    };
    for (size_t k = 0; k < flat.size(); ++k) {
        SCOPED_TRACE(k);
        const std::vector<float> xyz = Flatten(flat[k]);
        EXPECT_EQ(ConvexHullVertices3D(xyz.data(), static_cast<int>(flat[k].size())),
                  AllIndices(static_cast<int>(flat[k].size())));
    }

    // Point (i, j, l) gets index 16 i + 4 j + l, so the corners, with each of i, j, l at 0 or 3,
    // are 0, 3, 12, 15, 48, 51, 60 and 63.
    std::vector<Vec3> lattice;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int l = 0; l < 4; ++l)
                lattice.push_back({i + 10.0, j - 3.0, 0.5 * l});
    const std::vector<float> xyz = Flatten(lattice);
    const std::vector<int> hull = ConvexHullVertices3D(xyz.data(), static_cast<int>(lattice.size()));
    // The binary search needs the returned indices in ascending order.
    for (int corner : {0, 3, 12, 15, 48, 51, 60, 63})
        EXPECT_TRUE(std::binary_search(hull.begin(), hull.end(), corner)) << corner;
    for (int i : hull) {
        const Vec3& p = lattice[static_cast<size_t>(i)];
        // These coordinates are exact in double, so == finds the faces. Points on a face or an
        // edge may be kept; the 2·2·2 = 8 inner ones may not.
        const bool onFace = p[0] == 10 || p[0] == 13 || p[1] == -3 || p[1] == 0 || p[2] == 0 || p[2] == 1.5;
        EXPECT_TRUE(onFace) << i;
    }

    std::vector<Vec3> repeated;
    const Vec3 corners[4] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, 4}};
    for (int r = 0; r < 3; ++r)
        for (const Vec3& c : corners) {
            repeated.push_back(c);
            // Inside the tetrahedron, where x + y + z <= 4: the largest sum is 0.7 + 0.7 + 0.9 =
            // 2.3.
            repeated.push_back({0.5 + 0.1 * r, 0.7, 0.9});
        }
    const std::vector<float> rxyz = Flatten(repeated);
    const std::vector<int> kept = ConvexHullVertices3D(rxyz.data(), static_cast<int>(repeated.size()));
    // A corner occurs three times, and which copies are kept is left open, so points are compared
    // instead of indices.
    std::vector<Vec3> keptPoints;
    for (int i : kept)
        keptPoints.push_back(repeated[static_cast<size_t>(i)]);
    for (const Vec3& p : keptPoints)
        EXPECT_TRUE(p == corners[0] || p == corners[1] || p == corners[2] || p == corners[3]);
    for (const Vec3& c : corners)
        EXPECT_NE(std::find(keptPoints.begin(), keptPoints.end(), c), keptPoints.end());
}

}   // namespace
