// Ring mesher of swept solids: samples per gap, line layout, the joins that
// close the tube, the end caps and the triangle outline.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/MeshShapes.h"
#include "volume/booleans/CCastVolume.h"

namespace {

// `count` rings of a square of side 1 in planes x = spacing · g, directions
// +x.
CObjPtCloud MakeSquareRings(int count, float spacing)
{
    const float square[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    const float dir[3] = {1.0f, 0.0f, 0.0f};
    CObjPtCloud rings;
    for (int g = 0; g < count; ++g)
        for (const auto& c : square) {
            const float p[3] = {spacing * static_cast<float>(g), c[0], c[1]};
            rings.AddPoint(CORVAPt::At(p, 0, dir));
        }
    return rings;
}

TEST(CCastVolumeRings, SamplesPerGapFollowTheMeanRingDistance)
{
    struct Case {
        float spacing;
        int linePoints;
    } cases[] = {{1.0f, 6}, {0.05f, 2}, {0.0f, 2}, {0.5f, 4}, {0.3f, 3}};
    for (const Case& c : cases) {
        CObjPtCloud rings = MakeSquareRings(2, c.spacing);
        CCastVolume volume;
        CObjTriMesh mesh;
        volume.MeshRings(rings, 4, mesh);
        ASSERT_EQ(mesh.GetNumPoints(), 4 * c.linePoints) << c.spacing;
        // Two triangles per step around the profile, two per profile edge
        // between the first and the last ring.
        EXPECT_EQ(mesh.GetNumTriangles(), 4 * 2 * (c.linePoints - 1) + 2 * 4) << c.spacing;
        // Line 0 runs from ring 0 to the last ring.
        EXPECT_FLOAT_EQ(mesh.m_vPoints[0].x, 0.0f);
        EXPECT_FLOAT_EQ(mesh.m_vPoints[static_cast<size_t>(c.linePoints - 1)].x, c.spacing);
    }
}

TEST(CCastVolumeRings, InterpolatedLineHasTheSampleCountsAndKeepsItsPoints)
{
    const float dir[3] = {1.0f, 0.0f, 0.0f};
    CObjPtCloud line;
    for (int i = 0; i < 4; ++i) {
        const float p[3] = {static_cast<float>(i), 0.1f * static_cast<float>(i * i), 0.0f};
        line.AddPoint(CORVAPt::At(p, 0, dir));
    }
    CCastVolume volume;
    volume.InterpolateLongitudinalLine(line, 10, {3, 6, 2});
    // (3 - 1) + (6 - 1) + (2 - 1) + 1.
    ASSERT_EQ(line.GetNumPoints(), 9);
    EXPECT_NEAR(line.m_vPoints[0].x, 0.0f, 1e-6f);
    EXPECT_NEAR(line.m_vPoints[2].x, 1.0f, 1e-5f);
    EXPECT_NEAR(line.m_vPoints[7].x, 2.0f, 1e-5f);
    EXPECT_NEAR(line.m_vPoints[8].x, 3.0f, 1e-5f);
    EXPECT_NEAR(line.m_vPoints[8].y, 0.9f, 1e-5f);
    CObjPtCloud single;
    single.AddPoint(line.m_vPoints[0]);
    volume.InterpolateLongitudinalLine(single, 10, {});
    EXPECT_EQ(single.GetNumPoints(), 0);
}

TEST(CCastVolumeRings, SpecialIndexTakesTheStoredDirectionsAsTangents)
{
    // A straight line along x whose stored directions point along +y: only
    // the gap at the special index starts along its point's direction, only
    // the gap n-1-c ends along the next point's direction.
    const float dir[3] = {0.0f, 1.0f, 0.0f};
    auto makeLine = [&] {
        CObjPtCloud line;
        for (int i = 0; i < 3; ++i) {
            const float p[3] = {static_cast<float>(i), 0.0f, 0.0f};
            line.AddPoint(CORVAPt::At(p, 0, dir));
        }
        return line;
    };
    struct Case {
        int special;
        bool firstGapBends, secondGapBends;
    } cases[] = {{10, false, false}, {0, true, false}, {1, false, true}};
    for (const Case& c : cases) {
        CObjPtCloud line = makeLine();
        CCastVolume volume;
        volume.InterpolateLongitudinalLine(line, c.special, {6, 6});
        ASSERT_EQ(line.GetNumPoints(), 11) << c.special;
        float first = 0.0f, second = 0.0f;
        for (int k = 0; k <= 5; ++k)
            first = std::max(first, std::fabs(line.m_vPoints[static_cast<size_t>(k)].y));
        for (int k = 5; k <= 10; ++k)
            second = std::max(second, std::fabs(line.m_vPoints[static_cast<size_t>(k)].y));
        EXPECT_EQ(first > 1e-3f, c.firstGapBends) << c.special << " " << first;
        EXPECT_EQ(second > 1e-3f, c.secondGapBends) << c.special << " " << second;
    }
}

TEST(CCastVolumeRings, ClosedRingOfRingsIsAClosedTorus)
{
    // 40 square rings around the z axis at radius 10.
    CObjPtCloud rings;
    const float square[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    for (int g = 0; g < 40; ++g) {
        const double a = 2.0 * M_PI * g / 40.0;
        const float radial[2] = {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
        const float dir[3] = {-radial[1], radial[0], 0.0f};
        for (const auto& c : square) {
            const float p[3] = {(10.0f + c[0]) * radial[0], (10.0f + c[0]) * radial[1], c[1]};
            rings.AddPoint(CORVAPt::At(p, 0, dir));
        }
    }
    CCastVolume volume;
    CObjTriMesh mesh;
    volume.MeshRings(rings, 4, mesh);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(mesh);
    EXPECT_TRUE(check.closed) << check.Describe();
    EXPECT_TRUE(check.edgeManifold) << check.Describe();
    EXPECT_TRUE(check.oriented) << check.Describe();
    EXPECT_NEAR(std::fabs(orvena::test::SignedVolume(mesh)), 2.0 * M_PI * 10.0, 0.5);
}

TEST(CCastVolumeRings, FewerThanTwoRingsAppendNothing)
{
    CObjPtCloud rings = MakeSquareRings(1, 1.0f);
    CCastVolume volume;
    CObjTriMesh mesh;
    volume.MeshRings(rings, 4, mesh);
    EXPECT_EQ(mesh.GetNumPoints(), 0);
    CObjPtCloud two = MakeSquareRings(2, 1.0f);
    volume.MeshRings(two, 0, mesh);
    volume.MeshRings(two, 5, mesh);
    EXPECT_EQ(mesh.GetNumPoints(), 0);
}

TEST(CCastVolumeRings, CapsCloseAnOpenTube)
{
    CObjPtCloud rings = MakeSquareRings(3, 1.0f);
    CCastVolume volume;
    CObjTriMesh mesh;
    volume.MeshRings(rings, 4, mesh);
    // Drop the join between the first and the last ring to get the open
    // tube, then cap it with the square.
    mesh.m_vTriangles.resize(mesh.m_vTriangles.size() - 8);
    CObjPtCloud square;
    square.m_vPoints.assign(rings.m_vPoints.begin(), rings.m_vPoints.begin() + 4);
    volume.CapTubeEnds(mesh, square);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(mesh);
    EXPECT_TRUE(check.closed) << check.Describe();
    EXPECT_TRUE(check.oriented) << check.Describe();
    EXPECT_NEAR(std::fabs(orvena::test::SignedVolume(mesh)), 2.0, 1e-3);
}

TEST(CCastVolumeRings, TriangleOutlineHasThirtyFourPointsWithTheThirdCornerAt21)
{
    CObjPtCloud cloud;
    const float a[3] = {0, 0, 0}, b[3] = {8, 0, 0}, c[3] = {4, 13, 0};
    cloud.AddPoint(CORVAPt::At(a));
    cloud.AddPoint(CORVAPt::At(b));
    cloud.AddPoint(CORVAPt::At(c));
    CCastVolume volume;
    volume.ResampleTriangleOutline(cloud);
    ASSERT_EQ(cloud.GetNumPoints(), 34);
    EXPECT_FLOAT_EQ(cloud.m_vPoints[1].x, 1.0f);
    EXPECT_FLOAT_EQ(cloud.m_vPoints[8].x, 8.0f);
    EXPECT_FLOAT_EQ(cloud.m_vPoints[21].x, 4.0f);
    EXPECT_FLOAT_EQ(cloud.m_vPoints[21].y, 13.0f);
    EXPECT_FLOAT_EQ(cloud.m_vPoints[22].y, 12.0f);
    for (const CORVAPt& p : cloud.m_vPoints)
        EXPECT_EQ(p.nx + p.ny + p.nz, 0.0f);
}

}   // namespace
