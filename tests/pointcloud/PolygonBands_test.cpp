#include "pointcloud/PolygonBands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/CORVAMathCore.h"

namespace {

struct Polygon {
    const char* name;
    std::vector<float> xs, ys;
};

// A star with many spikes, a polygon with horizontal and vertical edges and a
// repeated closing point, a triangle, and one with a point not a number.
std::vector<Polygon> Polygons()
{
    std::vector<Polygon> out;
    Polygon star{"star", {}, {}};
    for (int i = 0; i < 400; ++i) {
        const double a = 2.0 * 3.14159265358979 * i / 400.0, r = i % 2 ? 10.0 : 4.0 + 0.01 * (i % 7);
        star.xs.push_back(static_cast<float>(r * std::cos(a)));
        star.ys.push_back(static_cast<float>(r * std::sin(a)));
    }
    out.push_back(star);
    out.push_back({"steps", {0, 4, 4, 2, 2, 1, 1, 0, 0}, {0, 0, 1, 1, 3, 3, 1, 1, 0}});
    out.push_back({"triangle", {0, 3, 0}, {0, 0, 4}});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    out.push_back({"with a NaN", {0, 5, nan, 5, 0}, {0, 0, 2, 5, 5}});
    return out;
}

// Every answer equals IsPointInPolygon2D's: on a dense grid over the box and
// beyond it, at every vertex and at the heights of every vertex (where the
// crossing rules decide).
TEST(PolygonBands, AnswersAsTheCrossingTestOfEveryEdge)
{
    const CORVAMathCore math;
    for (const Polygon& p : Polygons()) {
        const int n = static_cast<int>(p.xs.size());
        float xMin = p.xs[0], xMax = p.xs[0], yMin = p.ys[0], yMax = p.ys[0];
        for (int i = 0; i < n; ++i) {
            xMin = std::fmin(xMin, p.xs[static_cast<size_t>(i)]);
            xMax = std::fmax(xMax, p.xs[static_cast<size_t>(i)]);
            yMin = std::fmin(yMin, p.ys[static_cast<size_t>(i)]);
            yMax = std::fmax(yMax, p.ys[static_cast<size_t>(i)]);
        }
        const orvena::pointcloud::PolygonBands bands(p.xs.data(), p.ys.data(), n, xMin, xMax, yMin, yMax);
        std::vector<std::pair<float, float>> queries;
        for (int i = -5; i <= 205; ++i)
            for (int j = -5; j <= 205; ++j)
                queries.push_back({xMin + (xMax - xMin) * static_cast<float>(i) / 200.0f,
                                   yMin + (yMax - yMin) * static_cast<float>(j) / 200.0f});
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; j += std::max(1, n / 50)) {
                queries.push_back({p.xs[static_cast<size_t>(j)], p.ys[static_cast<size_t>(i)]});
                queries.push_back({0.5f * (p.xs[static_cast<size_t>(j)] + xMin), p.ys[static_cast<size_t>(i)]});
            }
        int inside = 0;
        for (const auto& [x, y] : queries) {
            const int expected = math.IsPointInPolygon2D(x, y, p.xs.data(), p.ys.data(), n, xMin, xMax, yMin, yMax);
            ASSERT_EQ(bands.Inside(x, y), expected) << p.name << " at " << x << ", " << y;
            inside += expected;
        }
        EXPECT_GT(inside, 0) << p.name;
    }
}

}   // namespace
