// The partial point, the axis frame and the radial slicing of stumps.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "prepline/detection/CORVAPLDetection.h"
#include "support/LogCapture.h"
#include "support/StumpShapes.h"

namespace {

using namespace orvena::test;

CORVAPt At(float x, float y, float z)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    return p;
}

// A cutting plane through the axis gives two opposite slices, so the number made is even and at
// least 2: 81 becomes 82 and 1 becomes 2, while 80 stays.
TEST(RadialSlicing, SliceCountsAnglesAndFramesOfTheStumpMesh)
{
    StumpShape shape;
    CObjTriMesh stump = MakeStumpMesh(shape, 96, 0.1f);
    struct Case {
        int requested, made;
    };
    for (const Case c : {Case{80, 80}, Case{81, 82}, Case{1, 2}}) {
        SCOPED_TRACE(c.requested);
        CORVAPLDetection detector;
        std::vector<CORVAPLSlice> slices;
        ASSERT_EQ(detector.SliceMeshRadially(stump, c.requested, slices), 0);
        ASSERT_EQ(static_cast<int>(slices.size()), c.made);
        for (int i = 0; i < c.made; ++i) {
            const CORVAPLSlice& slice = slices[static_cast<size_t>(i)];
            // The angle step follows the number made, not the number requested: with 82 slices,
            // slice 41 looks along 180 degrees.
            const float a = 2.0f * 3.1415927f * static_cast<float>(i) / static_cast<float>(c.made);
            // Local x looks along the slice's direction, y is the height.
            EXPECT_NEAR(slice.SliceRotation[0], std::cos(a), 1e-5f) << i;
            EXPECT_NEAR(slice.SliceRotation[1], std::sin(a), 1e-5f) << i;
            // The rotation is stored row by row. Row 0 is (cos a, sin a, 0), and element 5 is the
            // z entry of row 1, which turns the stump's height into local y.
            EXPECT_EQ(slice.SliceRotation[5], 1.0f);
            ASSERT_TRUE(slice.SliceCloud);
            ASSERT_GE(slice.SliceCloud->GetNumPoints(), 3);
            for (const CORVAPt& p : slice.SliceCloud->m_vPoints) {
                // Local x is the distance from the axis along the slice's direction, so a clearly
                // negative value would mean a point of the opposite half. Local z is the distance
                // from the cutting plane.
                EXPECT_GE(p.x, -1e-4f);
                EXPECT_NEAR(p.z, 0.0f, 1e-4f);
            }
            // One half of the joined section: from the bottom border (a
            // piece end, tag 1) to the axis at the top, in curve order.
            const std::vector<CORVAPt>& points = slice.SliceCloud->m_vPoints;
            // Curve order does not fix which end comes first, so the lower of the two ends is
            // taken as the bottom.
            const CORVAPt& bottom = points.front().y < points.back().y ? points.front() : points.back();
            EXPECT_EQ(bottom.tag, 1);
            EXPECT_NEAR(bottom.y, 0.0f, 1e-4f);
        }
    }
    // Tag 1 marks points of the section only. The stump's own points must still carry 0 after all
    // three slicings.
    for (const CORVAPt& p : stump.m_vPoints)
        ASSERT_EQ(p.tag, 0);
}

TEST(RadialSlicing, HeightWindowAndAxisFramesOfAnOffsetStump)
{
    StumpShape shape;
    shape.centreX = 12.3f;
    shape.centreY = -4.1f;
    CObjTriMesh mesh = MakeStumpMesh(shape, 96, 0.1f);
    CObjPtCloud cloud = MakeStumpCloud(shape, 0.1f);
    CORVAPLDetection detector;
    float R[9], t[3];
    ASSERT_EQ(detector.ComputeMeshAxisFrame(mesh, R, t), 0);
    // The translation is the negated axis position, so adding it moves the axis onto the origin.
    EXPECT_NEAR(t[0], -12.3f, 2e-3f);
    EXPECT_NEAR(t[1], 4.1f, 2e-3f);
    // The origin lies at three quarters of the height: 0.75 * 7.5 = 5.625, hence t[2] is about
    // -5.625.
    EXPECT_NEAR(t[2], -0.75f * 7.5f, 0.05f);
    // Indices 0, 4 and 8 are the diagonal: the frame only shifts the stump and does not turn it.
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(R[k], k % 4 == 0 ? 1.0f : 0.0f);
    // This overwrites R and t, so everything below works in the cloud's frame. The axis is checked
    // with a wider tolerance than the mesh's.
    ASSERT_EQ(detector.ComputeCloudAxisFrame(cloud, 0.15f, R, t), 0);
    EXPECT_NEAR(t[0], -12.3f, 5e-3f);
    EXPECT_NEAR(t[1], 4.1f, 5e-3f);

    CObjTriMesh work;
    // No partial point has been searched for on this detector, so no triangle is dropped for its
    // distance.
    detector.TransformMeshNearAxis(mesh, work, R, t);
    EXPECT_EQ(work.GetNumTriangles(), mesh.GetNumTriangles());
    std::vector<CORVAPLSlice> slices;
    ASSERT_EQ(detector.SliceMeshRadially(work, 40, slices), 0);
    float top = 0.0f, bottom = 0.0f;
    detector.GetHeightWindow(slices, top, bottom);
    // The window is given in the axis frame, from 0.3 above the lower border to 1.0 below the top.
    // With t[2] near -5.625 that is about -5.325 to 0.875.
    EXPECT_NEAR(top, 7.5f + t[2] - 1.0f, 0.01f);
    EXPECT_NEAR(bottom, 0.0f + t[2] + 0.3f, 1e-3f);

    // A cloud whose section at three quarters of its height is a line has no axis.
    CObjPtCloud flat;
    // All ten points have y = 0 and alternate between heights 0 and 1, so seen from above they
    // form one straight line.
    for (int i = 0; i < 10; ++i)
        flat.AddPoint(At(static_cast<float>(i), 0.0f, static_cast<float>(i % 2)));
    flat.ComputeBoundingBox();
    EXPECT_EQ(detector.ComputeCloudAxisFrame(flat, 0.5f, R, t), -1);
}

TEST(RadialSlicing, CloudPointsOnTheDividingLineGoToThePlusSliceAndAMissingSideFails)
{
    // Pairs of points across the plane y = 0 at x = -3 .. 3: their crossings
    // at x = 0 lie on the line that divides the two halves.
    CObjPtCloud cloud;
    // Seven columns of three heights with a point on either side of the plane make 42 points,
    // which pair up to 21 crossings.
    for (int x = -3; x <= 3; ++x)
        for (int z = 0; z < 3; ++z)
            for (const float y : {-0.05f, 0.05f})
                cloud.AddPoint(At(static_cast<float>(x), y, static_cast<float>(z)));
    cloud.ComputeBoundingBox();
    LogCapture log;
    CORVAPLDetection detector;
    detector.m_pMonitor = log.Monitor();
    std::vector<CORVAPLSlice> slices;
    // Two slices mean a single cutting plane, y = 0, with slice 0 towards +x and slice 1 towards
    // -x.
    ASSERT_EQ(detector.SliceCloudRadially(cloud, 2, 0.1f, slices), 0);
    ASSERT_EQ(slices.size(), 2u);
    // Columns x = 0 to 3 at three heights give 12 points and columns -3 to -1 give 9. Together
    // they are the 21 crossings, so none is lost or counted twice.
    EXPECT_EQ(slices[0].SliceCloud->GetNumPoints(), 12);
    EXPECT_EQ(slices[1].SliceCloud->GetNumPoints(), 9);
    EXPECT_TRUE(log.Contains("Slicing cloud")) << log.Text();
    for (const CORVAPt& p : cloud.m_vPoints)
        EXPECT_EQ(p.tag, 0);

    // Only x >= 0: the minus half has no points and the slicing fails.
    CObjPtCloud half;
    // The column x = 0 stays in, but its crossings belong to the plus slice and therefore cannot
    // fill the minus half.
    for (const CORVAPt& p : cloud.m_vPoints)
        if (p.x >= 0.0f)
            half.AddPoint(p);
    half.ComputeBoundingBox();
    EXPECT_EQ(detector.SliceCloudRadially(half, 2, 0.1f, slices), -1);
}

TEST(RadialSlicing, HalfSectionsKeepCurveOrderAndAWrappedHalfIsReadBackFromTheWrap)
{
    CObjPtCloud section;
    // Each point's x equals its index, so the order of the output can be read back from the
    // coordinates.
    for (int i = 0; i < 10; ++i)
        section.AddPoint(At(static_cast<float>(i), 0.0f, 0.0f));
    struct Case {
        std::vector<int> indices;
        std::vector<int> expected;
        bool reordered;
    };
    // A wrapped half holds both the first and the last index of the closed section. It is read
    // from the inner end of the low run down to 0 and on from 9 downwards: {0, 1, 2, 7, 8, 9}
    // becomes 2, 1, 0, 9, 8, 7, which has no jump at the gap. Two points are too few and add
    // nothing.
    const std::vector<Case> cases = {
        {{3, 4, 5, 6}, {3, 4, 5, 6}, false},
        {{0, 1, 2, 7, 8, 9}, {2, 1, 0, 9, 8, 7}, true},
        {{0, 8, 9}, {0, 9, 8}, true},
        {{4, 5}, {}, false},
    };
    for (const Case& c : cases) {
        LogCapture log;
        CORVAPLDetection detector;
        detector.m_pMonitor = log.Monitor();
        CObjPtCloud out;
        detector.AppendHalfSection(section, c.indices, out);
        std::vector<int> got;
        for (const CORVAPt& p : out.m_vPoints)
            got.push_back(static_cast<int>(p.x));
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(log.Contains("Closed model, re-ordering slice\n"), c.reordered);
    }
}

TEST(RadialSlicing, PartialPointSetsTheFrameAndOnlyTheNearPartIsSliced)
{
    CORVADoc doc;
    // The detector is handed no document, so the override supplies this one for the length of the
    // test.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    // Two stumps 30 apart; the partial point lies on the first one's top.
    StumpShape shape, other;
    other.centreX = 30.0f;
    auto* cloud = new CObjPtCloud(MakeStumpCloud(shape, 0.2f));
    for (const CORVAPt& p : MakeStumpCloud(other, 0.2f).m_vPoints)
        cloud->AddPoint(p);
    cloud->ComputeBoundingBox();
    cloud->SetName("Stump 12");
    doc.AddObject(nullptr, cloud, 0);
    CORVAPLDetection detector;
    // The document holds only the cloud so far, so there is no partial point to find.
    EXPECT_FALSE(detector.FindPartialPoint(*cloud));

    // The partial object has the cloud's name, the status "Partial" and exactly one point.
    auto* partial = new CObjPtCloud();
    partial->AddPoint(At(0.5f, 0.25f, 7.0f));
    partial->SetName("Stump 12");
    partial->SetStatus("Partial");
    doc.AddObject(nullptr, partial, 0);
    ASSERT_TRUE(detector.FindPartialPoint(*cloud));
    EXPECT_TRUE(detector.m_bPartialFound);
    float R[9], t[3];
    ASSERT_EQ(detector.ComputeCloudAxisFrame(*cloud, 0.3f, R, t), 0);
    // The frame's origin is now the partial point itself. The values are compared exactly, because
    // they are its negated coordinates and not the result of a fit.
    EXPECT_EQ(t[0], -0.5f);
    EXPECT_EQ(t[1], -0.25f);
    EXPECT_EQ(t[2], -7.0f);

    // Points 10 or more from the partial point's vertical line are dropped.
    CObjPtCloud near;
    detector.TransformCloudNearAxis(*cloud, near, R, t);
    // Both stumps have the same number of points and the second stands 30 away, so dropping it
    // whole leaves exactly half.
    EXPECT_EQ(2 * near.GetNumPoints(), cloud->GetNumPoints());
    // The points are already in the partial point's frame, so the distance from its vertical line
    // is simply hypot(x, y).
    for (const CORVAPt& p : near.m_vPoints)
        EXPECT_LT(std::hypot(p.x, p.y), 10.0f);

    CObjTriMesh mesh = MakeStumpMesh(shape, 48, 0.2f);
    const CObjTriMesh second = MakeStumpMesh(other, 48, 0.2f);
    // Taken before the second stump's points are appended; read afterwards it would count them too
    // and shift the indices too far.
    const int32_t offset = mesh.GetNumPoints();
    mesh.m_vPoints.insert(mesh.m_vPoints.end(), second.m_vPoints.begin(), second.m_vPoints.end());
    for (CORVAMeshTri tri : second.m_vTriangles)
        mesh.m_vTriangles.emplace_back(tri.i0 + offset, tri.i1 + offset, tri.i2 + offset);
    CObjTriMesh nearMesh;
    detector.TransformMeshNearAxis(mesh, nearMesh, R, t);
    EXPECT_EQ(2 * nearMesh.GetNumTriangles(), mesh.GetNumTriangles());
    // Triangles are kept more loosely than points: one corner nearer than 10 is enough, so a kept
    // triangle may reach beyond the limit.
    for (const CORVAMeshTri& tri : nearMesh.m_vTriangles) {
        bool anyNear = false;
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& p = nearMesh.m_vPoints[static_cast<size_t>(tri.Corner(k))];
            anyNear = anyNear || std::hypot(p.x, p.y) < 10.0f;
        }
        EXPECT_TRUE(anyNear);
    }

    // A partial object of two points is none.
    partial->AddPoint(At(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(detector.FindPartialPoint(*cloud));
    // The failed search also clears the flag left by the earlier success.
    EXPECT_FALSE(detector.m_bPartialFound);
}

}   // namespace
