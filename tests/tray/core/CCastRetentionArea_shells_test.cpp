#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"
#include "support/SelfIntersection.h"
#include "tray/core/CCastRetentionArea.h"

namespace {

using namespace orvena::test;

// A ring pair along z: centre (0, 0, z0), `rim` points of radius r running
// clockwise about the axis from z0 to z1 (so that the tube between them faces
// outward), then the second centre (0, 0, z1) and its rim.
CObjTriMesh RingPair(int rim, float r, float z0, float z1)
{
    CObjTriMesh rings;
    for (float z : {z0, z1}) {
        const float centre[3] = {0.0f, 0.0f, z};
        rings.AddVertex(CORVAPt::At(centre));
        for (int j = 0; j < rim; ++j) {
            const double a = (z1 > z0 ? -2.0 : 2.0) * M_PI * j / rim;
            const float p[3] = {r * static_cast<float>(std::cos(a)), r * static_cast<float>(std::sin(a)), z};
            rings.AddVertex(CORVAPt::At(p));
        }
    }
    return rings;
}

// The radius at which `rim` points lie `spacing` apart.
float RimRadius(int rim, float spacing) { return 0.5f * spacing / std::sin(static_cast<float>(M_PI) / rim); }

void ExpectClosed(const CObjTriMesh& mesh)
{
    const MeshCheck check = CheckMesh(mesh);
    EXPECT_TRUE(check.indicesInRange && check.closed && check.edgeManifold && check.oriented) << check.Describe();
}

// A closed slab [0, 10]² x [z0, z0 + thickness] with faces split into grids.
CObjTriMesh Slab(float z0, float thickness)
{
    CObjTriMesh slab = MakeNoisyCube(10, 10.0f, 0.0f);
    for (CORVAPt& p : slab.m_vPoints)
        p.z = z0 + p.z * thickness / 10.0f;
    slab.UpdateNormals();
    slab.ComputeBoundingBox();
    return slab;
}

// A closed curve round MakeHemisphere's dome of radius 10 at 45° from its
// pole.
CObjPtCloud DomeCurve()
{
    CObjPtCloud curve;
    const float polar = static_cast<float>(M_PI) / 4.0f;
    for (int i = 0; i < 120; ++i) {
        const double a = 2.0 * M_PI * i / 120;
        const float p[3] = {10.0f * std::sin(polar) * static_cast<float>(std::cos(a)),
                            10.0f * std::sin(polar) * static_cast<float>(std::sin(a)), 10.0f * std::cos(polar)};
        curve.AddPoint(CORVAPt::At(p));
    }
    return curve;
}

class CCastRetentionAreaShells : public ::testing::Test {
protected:
    MonitorCapture log;
    CCastRetentionArea builder;
};

TEST_F(CCastRetentionAreaShells, RingsOneApartWithRimSpacingPointThreeMakeATubeOfFiveLayers)
{
    const int rim = 20;
    CObjTriMesh tube = RingPair(rim, RimRadius(rim, 0.3f), 0.0f, 1.0f);
    builder.CloseRingTube(tube);
    // 1 / 0.3 + 2 = 5.33: five layers, the last at 1.2, beyond the second centre.
    std::vector<int> perLayer(5, 0);
    for (const CORVAPt& p : tube.m_vPoints) {
        const int layer = static_cast<int>(std::lround(p.z / 0.3f));
        if (std::fabs(p.z - 0.3f * layer) < 1e-5f && layer >= 0 && layer < 5 &&
            std::fabs(std::hypot(p.x, p.y) - RimRadius(rim, 0.3f)) < 1e-4f)
            ++perLayer[static_cast<size_t>(layer)];
    }
    for (int layer = 0; layer < 5; ++layer)
        EXPECT_EQ(perLayer[static_cast<size_t>(layer)], rim) << "layer " << layer;
    float xmin, xmax, ymin, ymax, zmin, zmax;
    tube.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    EXPECT_NEAR(zmin, 0.0f, 1e-5f);
    EXPECT_NEAR(zmax, 1.2f, 1e-5f);
    ExpectClosed(tube);
    EXPECT_GT(SignedVolume(tube), 0.0);
}

TEST_F(CCastRetentionAreaShells, ARingTubePullsItsFirstRimInAndLeavesTheRingsAsTheyWere)
{
    const int rim = 24;
    const float r = RimRadius(rim, 0.25f);
    const CObjTriMesh rings = RingPair(rim, r, 0.0f, 2.0f);
    CObjTriMesh tube;
    builder.BuildRingTube(rings, tube);
    EXPECT_NEAR(std::hypot(rings.m_vPoints[1].x, rings.m_vPoints[1].y), r, 1e-6f);
    ExpectClosed(tube);
    float rmax = 0.0f;
    for (const CORVAPt& p : tube.m_vPoints)
        rmax = std::max(rmax, std::hypot(p.x, p.y));
    EXPECT_NEAR(rmax, r - CCastRetentionArea::RingTubeInset, 1e-4f);

    // Too few points for two rims: nothing to close.
    CObjTriMesh small = RingPair(2, 1.0f, 0.0f, 1.0f);
    builder.CloseRingTube(small);
    EXPECT_EQ(small.GetNumPoints(), 6);
    EXPECT_EQ(small.GetNumTriangles(), 0);
}

TEST_F(CCastRetentionAreaShells, AnExtrudedRingPairStartsHalfAThicknessBeyondTheDeepestHit)
{
    CObjTriMesh slab = Slab(0.0f, 2.0f);
    const int rim = 20;
    const CObjTriMesh rings = RingPair(rim, RimRadius(rim, 0.2f), -3.0f, -2.0f);
    CObjTriMesh tube;
    ASSERT_EQ(builder.ExtrudeRingPair(rings, slab, 1.0f, tube), 0);
    // The deepest crossing of the rim rays is the slab's top, 5 above the
    // first ring: the tube starts at -3 + 5 + 0.5 (its rim pulled in).
    float xmin, xmax, ymin, ymax, zmin, zmax;
    tube.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    EXPECT_NEAR(zmin, 2.5f, 1e-4f);
    ExpectClosed(tube);
    EXPECT_GT(SignedVolume(tube), 0.0);

    // A pair whose rays miss gives no tube.
    CObjTriMesh aside = RingPair(rim, RimRadius(rim, 0.2f), -3.0f, -2.0f);
    for (CORVAPt& p : aside.m_vPoints)
        p.x += 50.0f;
    EXPECT_EQ(builder.ExtrudeRingPair(aside, slab, 1.0f, tube), -1);
}

TEST_F(CCastRetentionAreaShells, RingTubesAreCutFromTheFirstMeshAndAddedToTheSecond)
{
    // The pair points down onto the slab from above its top.
    CObjTriMesh first = Slab(0.0f, 2.0f);
    CObjTriMesh second = Slab(-0.5f, 0.5f);
    const int rim = 24;
    CObjTriMesh pair = RingPair(rim, RimRadius(rim, 0.25f), 3.0f, 1.0f);
    for (CORVAPt& p : pair.m_vPoints) {
        p.x += 5.0f;
        p.y += 5.0f;
    }
    // Axis -z: the deepest hit is the slab's bottom 3 below; the tube starts
    // at 3 - 3 - 0.1 = -0.1 and runs on down, through the second slab, and
    // does not touch the first.
    const double firstVolume = SignedVolume(first);
    const double secondVolume = SignedVolume(second);
    ASSERT_EQ(builder.BuildRingTubes({&pair}, 0.2f, first, second), 0);
    ExpectClosed(second);
    EXPECT_GT(SignedVolume(second), secondVolume + 0.1);
    EXPECT_NEAR(SignedVolume(first), firstVolume, 1e-3 * firstVolume);

    // A pair that cannot be extruded leaves both meshes as they were.
    CObjTriMesh bad = RingPair(2, 1.0f, 0.0f, 1.0f);
    const int before = first.GetNumTriangles();
    EXPECT_EQ(builder.BuildRingTubes({&bad}, 0.2f, first, second), -1);
    EXPECT_EQ(first.GetNumTriangles(), before);
}

TEST_F(CCastRetentionAreaShells, AnOffsetShellIsClosedAndKnowsItsOuterTriangles)
{
    CObjTriMesh dome = MakeHemisphere(24, 64, 10.0f);
    const CObjPtCloud curve = DomeCurve();
    CObjTriMesh shell;
    ASSERT_EQ(builder.BuildOffsetShell(dome, curve, 1.0f, shell), 0);
    ExpectClosed(shell);
    EXPECT_GT(SignedVolume(shell), 0.0);
    const int outer = shell.m_nScanGridSize;
    ASSERT_GT(outer, 0);
    ASSERT_LT(outer, shell.GetNumTriangles());
    // The outer triangles come first and lie about 1 outside the sphere.
    for (int i = 0; i < outer; ++i) {
        const CORVAPt& p = shell.m_vPoints[static_cast<size_t>(shell.m_vTriangles[static_cast<size_t>(i)].i0)];
        EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 11.0f, 0.15f) << i;
    }
    EXPECT_EQ(MeshSelfIntersects(shell), 0);

    // A curve that does not lie on the mesh cuts nothing.
    CObjPtCloud away(curve);
    for (CORVAPt& p : away.m_vPoints)
        p.x += 100.0f;
    CObjTriMesh none;
    EXPECT_EQ(builder.BuildOffsetShell(dome, away, 1.0f, none), -1);
}

TEST_F(CCastRetentionAreaShells, TheRefinedShellHasTheElementsCutOut)
{
    CObjTriMesh dome = MakeHemisphere(24, 64, 10.0f);
    const CObjPtCloud curve = DomeCurve();
    CObjPtCloud points;
    const float top[3] = {0.0f, 0.0f, 20.0f};
    points.AddPoint(CORVAPt::At(top));
    CObjTriMesh plain, cut;
    ASSERT_EQ(builder.BuildOffsetShell(dome, curve, 1.0f, plain), 0);
    ASSERT_EQ(builder.BuildRefinedOffsetShell(dome, curve, 1.0f, points, CCastRetentionArea::KindCircular, 2.0f,
                                              nullptr, 0.0f, cut),
              0);
    ExpectClosed(cut);
    // A hole of diameter 2 through a wall about 1.1 thick.
    EXPECT_LT(SignedVolume(cut), SignedVolume(plain) - 0.5 * M_PI * 1.1);
}

TEST_F(CCastRetentionAreaShells, UniteJoinsTwoCrossingSolids)
{
    CObjTriMesh a = MakeIcosphere(3, 1.0f);
    CObjTriMesh b = MakeIcosphere(3, 1.0f, 1.0f, 0.2f, 0.1f);
    CObjTriMesh united;
    ASSERT_EQ(builder.Unite(a, b, united), 0);
    ExpectClosed(united);
    EXPECT_GT(SignedVolume(united), SignedVolume(a) * 1.3);
    EXPECT_LT(SignedVolume(united), SignedVolume(a) * 2.0);

    // Solids that do not touch unite too, both kept.
    CObjTriMesh apart = MakeIcosphere(3, 1.0f, 5.0f, 0.0f, 0.0f);
    CObjTriMesh both;
    ASSERT_EQ(builder.Unite(a, apart, both), 0);
    EXPECT_NEAR(SignedVolume(both), SignedVolume(a) + SignedVolume(apart), 1e-4);
}

}   // namespace
