#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "volume/booleans/CORVAIntersection.h"

namespace {

using IPoint = CORVAIntersection::IntersectionPoint;
using Point2 = std::array<double, 2>;

CORVAIntersection::PointKey KeyOf(const IPoint& p)
{
    return {p.edgeMesh, std::min(p.firstVertex, p.secondVertex), std::max(p.firstVertex, p.secondVertex), p.triangle};
}

// Appends a curve of points (edge mesh 1, each on its own edge) with their
// keys in the point map.
void AddCurve(CORVAIntersection& in, const std::vector<std::array<float, 3>>& points)
{
    CORVAIntersection::Curve curve;
    for (const auto& q : points) {
        IPoint p;
        p.x = q[0];
        p.y = q[1];
        p.z = q[2];
        p.edgeMesh = 1;
        p.firstVertex = static_cast<int32_t>(in.m_vPoints.size());
        p.secondVertex = p.firstVertex + 1;
        in.m_vPoints.push_back(p);
        const int32_t index = static_cast<int32_t>(in.m_vPoints.size()) - 1;
        in.m_PointMap.emplace(KeyOf(p), index);
        curve.push_back(index);
    }
    in.m_vCurvesA.push_back(curve);
}

bool InsidePolygon(const std::vector<Point2>& polygon, double x, double y)
{
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point2& p = polygon[i];
        const Point2& q = polygon[j];
        if ((p[1] > y) != (q[1] > y) && x < (q[0] - p[0]) * (y - p[1]) / (q[1] - p[1]) + p[0])
            inside = !inside;
    }
    return inside;
}

// A crescent between an outer arc about (3, 3) and an inner arc about
// (2, 3): the middle of its bounding box lies in the hollow, outside it.
std::vector<Point2> Crescent()
{
    std::vector<Point2> points;
    const double deg = M_PI / 180.0;
    for (int a = -80; a <= 80; a += 10)
        points.push_back({3.0 + 2.0 * std::cos(a * deg), 3.0 + 2.0 * std::sin(a * deg)});
    for (int a = 50; a >= -50; a -= 10)
        points.push_back({2.0 + 2.39 * std::cos(a * deg), 3.0 + 2.39 * std::sin(a * deg)});
    return points;
}

// One point inside each closed curve drawn in one triangle, tagged with the
// triangle; a curve that fills no triangle gets none.
TEST(IntersectionRetriangulate, FindLoopInteriorPoints)
{
    struct Row {
        const char* name;
        std::vector<Point2> curve;
        bool filled;
    };
    const Row rows[] = {
        {"crescent", Crescent(), true},
        {"square", {{1, 1}, {2, 1}, {2, 2}, {1, 2}}, true},
        {"L shape", {{1, 1}, {4, 1}, {4, 1.5}, {1.5, 1.5}, {1.5, 4}, {1, 4}}, true},
        {"two points", {{1, 1}, {2, 1}}, false},
    };
    for (const Row& row : rows) {
        CORVAIntersection in;
        for (const auto& p : {std::array<float, 2>{0, 0}, {10, 0}, {0, 10}}) {
            CORVAPt v;
            v.x = p[0];
            v.y = p[1];
            in.m_WorkMeshB.AddVertex(v);
        }
        // Two triangles, the second holding the curve.
        CORVAMeshTri t(0, 1, 2);
        t.nz = 1.0f;
        in.m_WorkMeshB.m_vTriangles = {t, t};
        std::vector<std::array<float, 3>> points;
        for (const Point2& p : row.curve)
            points.push_back({static_cast<float>(p[0]), static_cast<float>(p[1]), 0.0f});
        AddCurve(in, points);
        CObjPtCloud out;
        in.FindLoopInteriorPoints({0}, 1, 1, out);
        ASSERT_EQ(out.GetNumPoints(), row.filled ? 1 : 0) << row.name;
        if (!row.filled)
            continue;
        const CORVAPt& p = out.m_vPoints[0];
        EXPECT_TRUE(InsidePolygon(row.curve, p.x, p.y)) << row.name << ": " << p.x << ", " << p.y;
        EXPECT_EQ(p.z, 0.0f) << row.name;
        EXPECT_EQ(p.tag, 1) << row.name;
        EXPECT_EQ(p.nz, 1.0f) << row.name;
    }
}

// Curves given by one coordinate of their points (the lowest z, or the
// smallest squared distance from the z axis); the filters keep the listed
// ones in the listed order and erase the map keys of the others.
struct FilterRow {
    const char* name;
    std::vector<float> values;
    int result;
    std::vector<float> kept;
};

void CheckFilter(const FilterRow& row, bool byRadius)
{
    CORVAIntersection in;
    for (const float v : row.values) {
        if (byRadius)
            AddCurve(in, {{std::sqrt(v), 0, 0}, {0, std::sqrt(v) + 1, 1}, {-std::sqrt(v) - 2, 0, 2}});
        else
            AddCurve(in, {{0, 0, v + 2}, {1, 0, v}, {0, 1, v + 1}});
    }
    const int result = byRadius ? in.KeepInnerCurves() : in.DropLowestCurve();
    EXPECT_EQ(result, row.result) << row.name;
    std::vector<float> kept;
    size_t keys = 0;
    for (const CORVAIntersection::Curve& curve : in.m_vCurvesA) {
        const IPoint& p = in.m_vPoints[static_cast<size_t>(curve[byRadius ? 0 : 1])];
        kept.push_back(byRadius ? p.x * p.x : p.z);
        keys += curve.size();
        for (const int32_t k : curve)
            EXPECT_EQ(in.m_PointMap.count(KeyOf(in.m_vPoints[static_cast<size_t>(k)])), 1u) << row.name;
    }
    EXPECT_EQ(in.m_PointMap.size(), keys) << row.name;
    ASSERT_EQ(kept.size(), row.kept.size()) << row.name;
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_NEAR(kept[i], row.kept[i], 1e-5f) << row.name;
}

TEST(IntersectionRetriangulate, DropLowestCurve)
{
    const FilterRow rows[] = {
        {"lowest in the middle", {1.0f, -2.0f, 3.0f}, 0, {1.0f, 3.0f}},
        {"lowest first, the last moves up", {-5.0f, 4.0f, 2.0f, 7.0f}, 0, {7.0f, 4.0f, 2.0f}},
        {"equal lowest: the first goes", {0.5f, 0.5f}, 0, {0.5f}},
        {"one curve", {1.0f}, -1, {1.0f}},
        {"none", {}, -1, {}},
    };
    for (const FilterRow& row : rows)
        CheckFilter(row, false);
}

TEST(IntersectionRetriangulate, KeepInnerCurves)
{
    const FilterRow rows[] = {
        {"below one more than the innermost stay", {4.0f, 4.9f, 5.5f}, 0, {4.0f, 4.9f}},
        // Each removal moves the last curve into the gap, which is examined again.
        {"outer ones at the front", {9.0f, 1.0f, 1.5f, 2.2f}, 0, {1.5f, 1.0f}},
        {"one curve", {30.0f}, 0, {30.0f}},
        {"none", {}, 0, {}},
    };
    for (const FilterRow& row : rows)
        CheckFilter(row, true);
}

}   // namespace
