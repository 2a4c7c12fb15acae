// The decimator's best-quality ring retriangulation, rated by the smallest
// interior angle, on small fans.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "objects/CORVAMeshDecimation.h"
#include "objects/CObjTriMesh.h"

namespace {

CORVAPt At(double x, double y, double z = 0.0)
{
    CORVAPt p{};
    p.x = static_cast<float>(x);
    p.y = static_cast<float>(y);
    p.z = static_cast<float>(z);
    return p;
}

// A closed fan: the ring corners 0 .. n - 1 in order, the centre n last.
CObjTriMesh Fan(const std::vector<std::pair<double, double>>& ring, double centreZ = 0.0)
{
    CObjTriMesh mesh;
    for (const auto& [x, y] : ring)
        mesh.m_vPoints.push_back(At(x, y));
    mesh.m_vPoints.push_back(At(0.0, 0.0, centreZ));
    const auto n = static_cast<int32_t>(ring.size());
    for (int32_t i = 0; i < n; ++i)
        mesh.m_vTriangles.emplace_back(n, i, (i + 1) % n);
    return mesh;
}

std::vector<int32_t> Indices(int n)
{
    std::vector<int32_t> ring(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        ring[static_cast<size_t>(i)] = i;
    return ring;
}

bool HasEdge(const std::vector<int32_t>& triangles, int32_t a, int32_t b)
{
    for (size_t k = 0; k < triangles.size(); k += 3)
        for (int e = 0; e < 3; ++e) {
            const int32_t u = triangles[k + e], v = triangles[k + (e + 1) % 3];
            if ((u == a && v == b) || (u == b && v == a))
                return true;
        }
    return false;
}

struct Retriangulation {
    bool accepted;
    std::vector<int32_t> triangles;
};

Retriangulation Retriangulate(CObjTriMesh& mesh, int corners, float currentAngle, float tolerance = 0.01f,
                              float maxEdge = -1.0f)
{
    CORVAMeshDecimation decimator;
    decimator.SetWorkingMeshForTests(mesh, tolerance, maxEdge);
    const float origin[3] = {0.0f, 0.0f, 0.0f}, normal[3] = {0.0f, 0.0f, 1.0f};
    const std::vector<CORVAPt*> tracked{&mesh.m_vPoints[static_cast<size_t>(corners)]};
    Retriangulation r;
    r.accepted = decimator.RetriangulateRingOptimal(corners, Indices(corners), r.triangles, origin, normal,
                                                    currentAngle, tracked);
    return r;
}

TEST(RetriangulateRingOptimal, RatesByTheSmallestAngleAndChoosesTheBetterDiagonal)
{
    // A kite: the short diagonal 1-3 leaves smallest angles of about 33
    // degrees, the long one 0-2 of about 17.
    CObjTriMesh kite = Fan({{-1.0, 0.0}, {0.0, -0.3}, {1.0, 0.0}, {0.0, 0.3}});
    const Retriangulation r = Retriangulate(kite, 4, 0.0f);
    ASSERT_TRUE(r.accepted);
    ASSERT_EQ(r.triangles.size(), 6u);
    EXPECT_TRUE(HasEdge(r.triangles, 1, 3));
    EXPECT_FALSE(HasEdge(r.triangles, 0, 2));
    EXPECT_NEAR(CORVAMeshDecimation::SmallestAngle(kite.m_vPoints[0], kite.m_vPoints[1], kite.m_vPoints[3]),
                2.0 * std::atan(0.3), 1e-5);
}

TEST(RetriangulateRingOptimal, TakesAWorseResultOnlyAboveTheAngleFloor)
{
    // The best triangulation of this flat kite has a smallest angle of about
    // 0.1 rad, below the floor of 0.175.
    const float best = static_cast<float>(2.0 * std::atan(0.05));
    struct Row {
        double halfWidth;
        float currentAngle;
        bool accepted;
    } rows[] = {
        {0.05, 0.2f, false},          // worse than the ring and below the floor
        {0.05, best - 0.01f, true},   // better than the ring
        {0.3, 1.0f, true},            // worse than the ring but above the floor
    };
    for (const Row& row : rows) {
        CObjTriMesh kite = Fan({{-1.0, 0.0}, {0.0, -row.halfWidth}, {1.0, 0.0}, {0.0, row.halfWidth}});
        EXPECT_EQ(Retriangulate(kite, 4, row.currentAngle).accepted, row.accepted)
            << row.halfWidth << " " << row.currentAngle;
    }
}

TEST(RetriangulateRingOptimal, ClipsAHexagonToAPentagonAndCoversItOnce)
{
    std::vector<std::pair<double, double>> ring;
    for (int i = 0; i < 6; ++i)
        ring.emplace_back(std::cos(i * M_PI / 3.0), std::sin(i * M_PI / 3.0));
    CObjTriMesh hexagon = Fan(ring);
    const Retriangulation r = Retriangulate(hexagon, 6, 0.0f);
    ASSERT_TRUE(r.accepted);
    ASSERT_EQ(r.triangles.size(), 12u);
    double area = 0.0;
    std::set<std::vector<int32_t>> distinct;
    for (size_t k = 0; k < r.triangles.size(); k += 3) {
        const CORVAPt &a = hexagon.m_vPoints[r.triangles[k]], &b = hexagon.m_vPoints[r.triangles[k + 1]],
                      &c = hexagon.m_vPoints[r.triangles[k + 2]];
        area += 0.5 * std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
        EXPECT_GE(CORVAMeshDecimation::SmallestAngle(a, b, c), 0.5235f);
        std::vector<int32_t> key{r.triangles[k], r.triangles[k + 1], r.triangles[k + 2]};
        std::sort(key.begin(), key.end());
        distinct.insert(key);
    }
    EXPECT_EQ(distinct.size(), 4u);
    EXPECT_NEAR(area, 1.5 * std::sqrt(3.0), 1e-5);
}

TEST(RetriangulateRingOptimal, RefusesWhatLeavesTheToleranceOrTheEdgeLimit)
{
    struct Row {
        double centreZ;
        float tolerance;
        float maxEdge;
        bool accepted;
    } rows[] = {
        {0.1, 0.05f, -1.0f, false},   // the removed vertex stands 0.1 off
        {0.1, 0.2f, -1.0f, true},
        {0.0, 0.01f, 0.5f, false},   // the diagonal 1-3 is 0.6 long
        {0.0, 0.01f, 1.5f, true},
    };
    for (const Row& row : rows) {
        CObjTriMesh kite = Fan({{-1.0, 0.0}, {0.0, -0.3}, {1.0, 0.0}, {0.0, 0.3}}, row.centreZ);
        EXPECT_EQ(Retriangulate(kite, 4, 0.0f, row.tolerance, row.maxEdge).accepted, row.accepted)
            << row.centreZ << " " << row.tolerance << " " << row.maxEdge;
    }
}

TEST(RetriangulateRingOptimal, RefusesADiagonalTheMeshCarriesAlready)
{
    // The kite, and beside it two triangles that join corners 1 and 3 over a
    // lower sheet: the edge 1-3 is carried twice outside the ring.
    CObjTriMesh kite = Fan({{-1.0, 0.0}, {0.0, -0.3}, {1.0, 0.0}, {0.0, 0.3}});
    kite.m_vPoints.push_back(At(-0.5, 0.0, -1.0));
    kite.m_vPoints.push_back(At(0.5, 0.0, -1.0));
    kite.m_vTriangles.emplace_back(1, 3, 5);
    kite.m_vTriangles.emplace_back(3, 1, 6);
    // The best triangulation uses it, so the ring is refused (the search does
    // not fall back to the other diagonal).
    EXPECT_FALSE(Retriangulate(kite, 4, 0.0f).accepted);
    // One triangle on the edge outside the ring is allowed.
    kite.m_vTriangles.pop_back();
    EXPECT_TRUE(Retriangulate(kite, 4, 0.0f).accepted);
}

}   // namespace
