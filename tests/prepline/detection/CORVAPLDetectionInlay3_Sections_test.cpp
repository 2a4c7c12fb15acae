// The curve-aligned sections of the inlay detector: the side filter, the
// stations in curve order with always vertical planes, a gap under the curve,
// the sections of the cavity as cloud and mesh along its floor border, the
// sections along an open curve, and the proximal-box fixture they are run on.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include <omp.h>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "prepline/detection/CORVAPLDetectionInlay3.h"
#include "support/CavityShapes.h"

namespace {

using orvena::test::CavityShape;

// The normal points up and the tag is 0 unless given. The side filter test uses tags to tell
// points apart, while the slicing tests expect the sliced object's tags to be 0 afterwards.
CORVAPt Point(float x, float y, float z, int tag = 0)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.nx = 0.0f;
    p.ny = 0.0f;
    p.nz = 1.0f;
    p.tag = tag;
    return p;
}

// Copies each point with its position and tag but replaces its normal by (0, 0, nz), so whatever
// normals the input carries do not matter. The rim is built with nz = 1, the floor border with nz
// = -1.
CObjPtCloud CloudOf(const std::vector<CORVAPt>& points, float nz = 1.0f)
{
    CObjPtCloud cloud;
    for (CORVAPt p : points) {
        p.nx = 0.0f;
        p.ny = 0.0f;
        p.nz = nz;
        cloud.AddPoint(p);
    }
    cloud.ComputeBoundingBox();
    return cloud;
}

// The slice origin (the station) in the base frame: -R^T t.
CORVAPt Station(const CORVAPLInlaySlice& slice)
{
    // The rows of R are the slice axes and are orthonormal, so the transpose undoes the rotation.
    // For the frame tested below, t = (0.4, 1.5, 2.2): x = -(0.8 * 0.4 - 0.6 * 2.2) = 1, y =
    // -(-0.6 * 0.4 - 0.8 * 2.2) = 2 and z = -1.5, the station again.
    const float* R = slice.Rotation;
    const float* t = slice.Translation;
    return Point(-(R[0] * t[0] + R[3] * t[1] + R[6] * t[2]), -(R[1] * t[0] + R[4] * t[1] + R[7] * t[2]),
                 -(R[2] * t[0] + R[5] * t[1] + R[8] * t[2]));
}

float Distance(const CORVAPt& a, const CORVAPt& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

TEST(CurveSections, SideFilterKeepsTheFarSideWithinTheMargin)
{
    // Station at the origin, curve along +x: local x (the kept side) is -y.
    struct Row {
        float y;
        bool kept;
    };
    // Local x is -y here, so y = 1.0 lies at local x = -1.0 and must still pass, while 1.01 must
    // not. This pins the margin to the range from 1.0 up to just under 1.01, with the limit itself
    // inside.
    const std::vector<Row> rows = {{-2.0f, true}, {0.0f, true},   {0.5f, true},
                                   {1.0f, true},  {1.01f, false}, {3.0f, false}};
    CObjPtCloud section;
    // x grows along the curve direction and z is constant but not zero, so the test also shows
    // that neither of them decides which side a point is on. The tag is the row index plus 10,
    // which gives 10, 11, 12 and 13 as the expected survivors.
    for (size_t i = 0; i < rows.size(); ++i)
        section.AddPoint(Point(0.3f * static_cast<float>(i), rows[i].y, 0.7f, static_cast<int>(i) + 10));
    CORVAPLDetectionInlay3 detector;
    CObjPtCloud kept;
    const float p[3] = {0.0f, 0.0f, 0.0f};
    const float h[3] = {1.0f, 0.0f, 0.0f};
    detector.KeepSectionSide(section, kept, p, h, CORVAPLDetectionInlay3::SideMargin);
    std::vector<int> tags;
    for (const CORVAPt& q : kept.m_vPoints)
        tags.push_back(q.tag);
    std::vector<int> expected;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].kept)
            expected.push_back(static_cast<int>(i) + 10);
    EXPECT_EQ(tags, expected) << "kept in order with all their fields";
    float x0, x1, y0, y1, z0, z1;
    kept.GetBoundingBox(x0, x1, y0, y1, z0, z1);
    EXPECT_FLOAT_EQ(y1, 1.0f) << "bounding box updated";

    // With the margin 0 only the kept side itself stays.
    CObjPtCloud strict;
    // Only y = -2 and y = 0 pass: a point exactly on the border plane counts as being on the kept
    // side.
    detector.KeepSectionSide(section, strict, p, h, 0.0f);
    EXPECT_EQ(strict.GetNumPoints(), 2);
}

TEST(CurveSections, SliceFrameMapsTheStationToTheOriginWithUpAsY)
{
    const float p[3] = {1.0f, 2.0f, -1.5f};
    const float h[3] = {0.6f, 0.8f, 0.0f};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    float R[9], t[3];
    // Row 0 is h x up = (0.8, -0.6, 0), pointing to the kept side; row 1 is up; row 2 is -h, which
    // makes the three axes right-handed. The section plane is therefore local x and y, and local z
    // measures the distance from it.
    CORVAPLDetectionInlay3::SetSliceFrame(p, h, up, R, t);
    const float expected[9] = {0.8f, -0.6f, 0.0f, 0.0f, 0.0f, 1.0f, -0.6f, -0.8f, 0.0f};
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(R[k], expected[k], 1e-6f) << k;
    // R p + t must vanish in each row, which is the same condition that Station() solves for p.
    for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(R[3 * r] * p[0] + R[3 * r + 1] * p[1] + R[3 * r + 2] * p[2] + t[r], 0.0f, 1e-6f);
}

class CavitySections : public ::testing::Test {
protected:
    static constexpr float Step = 0.05f;
    // Must stay declared before the cloud: members are initialised in declaration order and the
    // cloud is built from this shape. GoogleTest constructs the fixture anew for each test, so
    // changes to these members do not carry over.
    CavityShape shape;
    CObjPtCloud cloud = orvena::test::MakeCavityCloud(shape, Step);

    // Builds a new cloud on each call, so a test that slices twice can give each slicing its own
    // curve. The points run once around the floor border, about 0.05 apart.
    CObjPtCloud FloorCurve() const { return CloudOf(shape.FloorBorder(0.05f), -1.0f); }
};

TEST_F(CavitySections, CloudSectionsFollowTheCurveOrderAndStayVertical)
{
    CORVAPLDetectionInlay3 detector;
    // Starts with three records, one of them with a leftover state, to show that the slicing both
    // resizes the vector to the requested 200 and resets what it already held.
    std::vector<CORVAPLInlaySlice> slices(3);
    slices[2].State = 7;
    CObjPtCloud curve = FloorCurve();
    // Copied before the slicing, so the comparison with station 0 does not depend on what happens
    // to the curve during the call.
    const CORVAPt first = curve.m_vPoints.front();
    const float w = 2.0f * cloud.GetAveragePointDistance();
    ASSERT_EQ(detector.SliceCloudAlongCurve(cloud, curve, 200, w, slices), 0);
    ASSERT_EQ(slices.size(), 200u);
    EXPECT_EQ(detector.CurrentObject, &cloud);
    EXPECT_FLOAT_EQ(detector.BandWidth, w);
    EXPECT_LT(Distance(Station(slices[0]), first), 1e-4f) << "station 0 is the curve's first point";
    // Sampled five times finer than the curve that is sliced along, so the spacing of this
    // reference adds little to the distance checked against 0.01.
    const std::vector<CORVAPt> floor = shape.FloorBorder(0.01f);
    float previousAngle = -1.0f;
    for (size_t i = 0; i < slices.size(); ++i) {
        SCOPED_TRACE(i);
        const CORVAPLInlaySlice& slice = slices[i];
        ASSERT_TRUE(slice.Section);
        EXPECT_EQ(slice.State, 0) << "records of an earlier run lend nothing";
        EXPECT_GE(slice.Section->GetNumPoints(), 3);
        // Vertical planes: local y is +z, local z is horizontal.
        EXPECT_FLOAT_EQ(slice.Rotation[3], 0.0f);
        EXPECT_FLOAT_EQ(slice.Rotation[4], 0.0f);
        EXPECT_FLOAT_EQ(slice.Rotation[5], 1.0f);
        EXPECT_FLOAT_EQ(slice.Rotation[8], 0.0f);
        // Stations on the floor border, counter-clockwise like the curve.
        const CORVAPt s = Station(slice);
        EXPECT_LT(CavityShape::MaxDistanceToLoop({s}, floor), 0.01f);
        // atan2 jumps from pi to -pi halfway round, so negative angles are shifted by a full turn:
        // a station at (0, -1) gives -1.57 and becomes 4.71. The angles can then rise strictly
        // over all slices, provided that the curve starts at or just past angle 0.
        float angle = std::atan2(s.y, s.x);
        if (angle < 0.0f)
            angle += 6.2831853f;
        if (i > 0) {
            EXPECT_GT(angle, previousAngle);
        }
        previousAngle = angle;
        // The smallest local x is the point farthest over on the side that is cut away; it may
        // reach past the station by the side margin and no more.
        float xMin = 1e9f;
        for (const CORVAPt& q : slice.Section->m_vPoints) {
            EXPECT_NEAR(q.z, 0.0f, 1e-4f) << "in the plane";
            xMin = std::min(xMin, q.x);
        }
        EXPECT_GE(xMin, -CORVAPLDetectionInlay3::SideMargin - 1e-5f);
    }
    // The kept side runs outwards over the wall up to the rim: some point of
    // every section lies on the top.
    for (const CORVAPLInlaySlice& slice : slices) {
        // Local y is the height above the station. The station lies on the floor at -Depth and the
        // block's top at 0, so a section that reaches the top has its highest point at Depth.
        float yMax = -1e9f;
        for (const CORVAPt& q : slice.Section->m_vPoints)
            yMax = std::max(yMax, q.y);
        EXPECT_NEAR(yMax, CavityShape::Depth, 0.02f);
    }
    for (const CORVAPt& p : cloud.m_vPoints)
        ASSERT_EQ(p.tag, 0);
}

TEST_F(CavitySections, TiltedTangentsStillCutVerticalPlanes)
{
    CObjPtCloud curve = FloorCurve();
    // The curve climbs and falls as it runs round: its tangents lean.
    for (CORVAPt& p : curve.m_vPoints)
        p.z += 0.4f * p.x;
    CORVAPLDetectionInlay3 detector;
    std::vector<CORVAPLInlaySlice> slices;
    ASSERT_EQ(detector.SliceCloudAlongCurve(cloud, curve, 60, 2.0f * cloud.GetAveragePointDistance(), slices), 0);
    // Row 1 must be exactly up and the other two rows horizontal even though the tangents lean:
    // only the horizontal part of a tangent may set the direction of the plane.
    for (const CORVAPLInlaySlice& slice : slices) {
        EXPECT_FLOAT_EQ(slice.Rotation[5], 1.0f);
        EXPECT_FLOAT_EQ(slice.Rotation[2], 0.0f);
        EXPECT_FLOAT_EQ(slice.Rotation[8], 0.0f);
        for (const CORVAPt& q : slice.Section->m_vPoints)
            ASSERT_NEAR(q.z, 0.0f, 1e-4f);
    }
}

TEST_F(CavitySections, GapUnderTheCurveEndsTheSlicingAtItsStation)
{
    // A trench through the block across the long sides: no points within 0.3
    // of x = 0.
    CObjPtCloud cut;
    for (const CORVAPt& p : cloud.m_vPoints)
        if (std::fabs(p.x) >= 0.3f)
            cut.AddPoint(p);
    cut.ComputeBoundingBox();
    CObjPtCloud curve = FloorCurve();
    CORVAPLDetectionInlay3 detector;
    std::vector<CORVAPLInlaySlice> slices;
    // The call fails as a whole but still leaves 200 records: those before the failing station
    // keep their sections, those from it onwards have none. The first record without a section
    // therefore names the failing station.
    ASSERT_EQ(detector.SliceCloudAlongCurve(cut, curve, 200, 2.0f * cut.GetAveragePointDistance(), slices), -1);
    ASSERT_EQ(slices.size(), 200u);
    size_t failed = 0;
    while (failed < slices.size() && slices[failed].Section)
        ++failed;
    // At least one station must have been cut before the trench, otherwise the check of the
    // earlier stations below would pass over an empty range.
    ASSERT_GT(failed, 0u);
    ASSERT_LT(failed, slices.size());
    for (size_t i = failed; i < slices.size(); ++i)
        EXPECT_FALSE(slices[i].Section) << i;
    // The failing station lies in the trench; those before do not.
    CObjPtCloud stations, tangents;
    // Resampling a fresh curve with the same count of 200 gives the same stations, so the index of
    // the failing slice can be used to look up its position.
    CObjPtCloud again = FloorCurve();
    detector.ResampleGuideCurve(again, 200, stations, tangents);
    // The tolerances allow for the edge of the trench: a station up to 0.06 inside it may still
    // find enough points, so the cut need not fail at exactly 0.3.
    EXPECT_LT(std::fabs(stations.m_vPoints[failed].x), 0.3f + 0.05f);
    for (size_t i = 0; i < failed; ++i)
        EXPECT_GE(std::fabs(stations.m_vPoints[i].x), 0.3f - 0.06f) << i;
}

TEST_F(CavitySections, VerticalCurveHasNoPlaneAcrossIt)
{
    // A base curve that only climbs and falls: no horizontal tangent.
    CObjPtCloud curve;
    // z climbs from -1.5 to -0.75 at i = 15 and falls back to -1.45 at i = 29, with x and y fixed.
    // The closed curve has a length, so it can be resampled, but its tangents have no horizontal
    // part to build a plane from.
    for (int i = 0; i < 30; ++i)
        curve.AddPoint(Point(0.0f, 0.0f, -1.5f + 0.05f * static_cast<float>(i < 15 ? i : 30 - i)));
    CORVAPLDetectionInlay3 detector;
    std::vector<CORVAPLInlaySlice> slices;
    EXPECT_EQ(detector.SliceCloudAlongCurve(cloud, curve, 20, 2.0f * cloud.GetAveragePointDistance(), slices), -1);
    for (const CORVAPLInlaySlice& slice : slices)
        EXPECT_FALSE(slice.Section);
    // A base curve without two points or without length gives no stations.
    for (const int count : {0, 1, 3}) {
        SCOPED_TRACE(count);
        // With a count of 3 the points coincide, which gives enough points but a total length of
        // zero.
        CObjPtCloud flat;
        for (int i = 0; i < count; ++i)
            flat.AddPoint(Point(1.0f, 1.0f, -1.5f));
        EXPECT_EQ(detector.SliceCloudAlongCurve(cloud, flat, 20, 2.0f * cloud.GetAveragePointDistance(), slices), -1);
    }
}

TEST_F(CavitySections, MeshSectionsMatchTheCloudSections)
{
    CObjTriMesh mesh = orvena::test::MakeCavityMesh(shape, Step);
    CORVAPLDetectionInlay3 detector;
    std::vector<CORVAPLInlaySlice> meshSlices, cloudSlices;
    CObjPtCloud curve = FloorCurve();
    ASSERT_EQ(detector.SliceMeshAlongCurve(mesh, curve, 100, meshSlices), 0);
    EXPECT_EQ(detector.CurrentObject, &mesh);
    // Has to be checked before the cloud slicing below, which sets the band width on this same
    // detector.
    EXPECT_FLOAT_EQ(detector.BandWidth, 0.0f) << "a mesh slicing leaves the band width";
    CObjPtCloud curve2 = FloorCurve();
    ASSERT_EQ(detector.SliceCloudAlongCurve(cloud, curve2, 100, 2.0f * cloud.GetAveragePointDistance(), cloudSlices),
              0);
    ASSERT_EQ(meshSlices.size(), 100u);
    for (size_t i = 0; i < meshSlices.size(); ++i) {
        SCOPED_TRACE(i);
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(meshSlices[i].Rotation[k], cloudSlices[i].Rotation[k], 1e-5f);
        // Every mesh section point lies on the cloud's section curve.
        const std::vector<CORVAPt>& c = cloudSlices[i].Section->m_vPoints;
        // The distance is taken to the nearest point of the cloud section, not to a line through
        // its points, so the limit of 0.1, two grid steps, has to cover the gaps between them.
        for (const CORVAPt& q : meshSlices[i].Section->m_vPoints) {
            EXPECT_NEAR(q.z, 0.0f, 1e-4f);
            EXPECT_GE(q.x, -CORVAPLDetectionInlay3::SideMargin - 1e-5f);
            float best = 1e9f;
            for (const CORVAPt& r : c)
                best = std::min(best, std::hypot(q.x - r.x, q.y - r.y));
            EXPECT_LT(best, 0.1f);
        }
    }
    for (const CORVAPt& p : mesh.m_vPoints)
        ASSERT_EQ(p.tag, 0);
}

TEST_F(CavitySections, OpenCurveGivesOneSliceFromEachOfItsPoints)
{
    CORVAPLDetectionInlay3 detector;
    std::vector<CORVAPLInlaySlice> slices;
    // An open stretch of the rim, its normals up.
    std::vector<CORVAPt> rim = shape.Rim(0.1f);
    // Keeping the first 40 points cuts the closed rim open. The rim must have at least that many,
    // since resize would otherwise append default points.
    rim.resize(40);
    CObjPtCloud open = CloudOf(rim);
    EXPECT_EQ(detector.SliceAlongOpenCurve(open, slices), -1) << "no object sliced yet";
    EXPECT_TRUE(slices.empty());

    CObjPtCloud curve = FloorCurve();
    std::vector<CORVAPLInlaySlice> curveSlices;
    // The open-curve call takes no object to cut; it uses the one the detector remembers from its
    // last slicing. This call sets it, and the cloud has to stay alive while the detector still
    // points to it.
    ASSERT_EQ(detector.SliceCloudAlongCurve(cloud, curve, 50, 2.0f * cloud.GetAveragePointDistance(), curveSlices), 0);
    // The same vector is reused from 40 to 7 to 2 points, so it must also shrink to one slice for
    // each point. Two points are the fewest that give a direction.
    for (const int m : {40, 7, 2}) {
        SCOPED_TRACE(m);
        std::vector<CORVAPt> part(rim.begin(), rim.begin() + m);
        CObjPtCloud k = CloudOf(part);
        ASSERT_EQ(detector.SliceAlongOpenCurve(k, slices), 0);
        ASSERT_EQ(slices.size(), static_cast<size_t>(m));
        for (int i = 0; i < m; ++i) {
            const CORVAPLInlaySlice& slice = slices[static_cast<size_t>(i)];
            ASSERT_TRUE(slice.Section);
            ASSERT_TRUE(slice.Polyline);
            ASSERT_GE(slice.Polyline->GetNumPoints(), 2);
            // Sections stay in the object's frame, their frames beside them:
            // the frame takes every section point into its plane.
            for (const CORVAPt& q : slice.Section->m_vPoints) {
                const float* R = slice.Rotation;
                // Only the third row of R q + t is needed: it is the signed distance of the point
                // from the section plane.
                const float z = R[6] * q.x + R[7] * q.y + R[8] * q.z + slice.Translation[2];
                EXPECT_NEAR(z, 0.0f, 1e-3f);
                EXPECT_NEAR(shape.Height(q.x, q.y), q.z, 0.1f) << "on the surface, not in the slice frame";
            }
            // The profile starts at its end nearer to the station.
            const CORVAPt s = Station(slice);
            EXPECT_LE(Distance(slice.Polyline->m_vPoints.front(), s), Distance(slice.Polyline->m_vPoints.back(), s));
        }
    }
    // Without a point, or with one (no direction across it), nothing is cut.
    CObjPtCloud empty;
    EXPECT_EQ(detector.SliceAlongOpenCurve(empty, slices), -1);
    CObjPtCloud single = CloudOf({rim.front()});
    EXPECT_EQ(detector.SliceAlongOpenCurve(single, slices), -1);
    // An object of the last slicing that is neither a cloud nor a mesh is not
    // cut as one.
    CObjPtCloud other = cloud;
    other.SetKind(kindPlane);
    detector.CurrentObject = &other;
    CObjPtCloud k = CloudOf(std::vector<CORVAPt>(rim.begin(), rim.begin() + 5));
    EXPECT_EQ(detector.SliceAlongOpenCurve(k, slices), -1);
}

TEST_F(CavitySections, OpenCurveOnAMeshSlicesTheMesh)
{
    CObjTriMesh mesh = orvena::test::MakeCavityMesh(shape, 0.1f);
    CORVAPLDetectionInlay3 detector;
    CObjPtCloud curve = FloorCurve();
    std::vector<CORVAPLInlaySlice> slices;
    ASSERT_EQ(detector.SliceMeshAlongCurve(mesh, curve, 40, slices), 0);
    std::vector<CORVAPt> rim = shape.Rim(0.1f);
    rim.resize(12);
    CObjPtCloud open = CloudOf(rim);
    // Cuts the mesh, since the slicing just before made it the detector's current object.
    ASSERT_EQ(detector.SliceAlongOpenCurve(open, slices), 0);
    ASSERT_EQ(slices.size(), 12u);
    for (const CORVAPLInlaySlice& slice : slices) {
        ASSERT_TRUE(slice.Polyline);
        for (const CORVAPt& q : slice.Section->m_vPoints)
            EXPECT_NEAR(shape.Height(q.x, q.y), q.z, 0.1f);
    }
}

TEST(CavityFixture, ProximalBoxMarginRunsDownTheWallAlongTheRidgeAndUp)
{
    CavityShape shape;
    shape.proximalBox = true;
    const std::vector<CORVAPt> rim = shape.Rim(0.05f);
    const std::vector<CORVAPt> floor = shape.FloorBorder(0.05f);
    ASSERT_GT(rim.size(), 300u);
    float lowest = 0.0f, outermost = -10.0f;
    int below = 0;
    for (const CORVAPt& p : rim) {
        EXPECT_NEAR(shape.Height(p.x, p.y), p.z, 2e-3f) << p.x << " " << p.y;
        lowest = std::min(lowest, p.z);
        outermost = std::max(outermost, p.x);
        // Counts the margin points that have left the top. The walls and the ridge are about 1.5 +
        // 1.5 + 1.4 = 4.4 long, or 88 points at 0.05; the uppermost 0.1 of each wall takes away
        // about 4, so the limit of 70 leaves room for uneven spacing.
        below += p.z < -0.1f ? 1 : 0;
    }
    EXPECT_NEAR(lowest, -CavityShape::Depth, 1e-3f);
    EXPECT_NEAR(outermost, CavityShape::RidgeX, 1e-3f);
    // Two walls of about 1.5 and the ridge of 1.4, about 0.05 apart.
    EXPECT_GT(below, 70);
    // The index wraps, so the step from the last point back to the first is checked too: the
    // margin must be closed and without gaps.
    for (size_t i = 0; i < rim.size(); ++i)
        EXPECT_LT(Distance(rim[i], rim[(i + 1) % rim.size()]), 0.06f) << i;
    for (const CORVAPt& p : floor)
        EXPECT_NEAR(shape.Height(p.x, p.y), p.z, 2e-3f) << p.x << " " << p.y;
    // The outer sides fall steeply to the ground; the untouched variant keeps
    // its flat top.
    EXPECT_NEAR(shape.Height(4.9f, 0.0f), -CavityShape::GroundDepth, 1e-5f);
    EXPECT_NEAR(shape.Height(-4.9f, 3.9f), -CavityShape::GroundDepth, 1e-5f);
    // Beside the box the top is still at 0, while the next check, at the same x but y = 0, is
    // inside the box and a full Depth lower.
    EXPECT_NEAR(shape.Height(3.0f, 2.5f), 0.0f, 1e-5f);
    EXPECT_NEAR(shape.Height(3.0f, 0.0f), -CavityShape::Depth, 1e-5f) << "the box's floor";
    EXPECT_NEAR(CavityShape{}.Height(4.9f, 0.0f), 0.0f, 1e-5f);
}

TEST_F(CavitySections, OneAndSixteenThreadsCutTheSameSections)
{
    std::vector<std::vector<CORVAPt>> sections[2];
    // The thread count outlives this test, so it is put back after both runs to keep later tests
    // in the process unaffected.
    const int saved = omp_get_max_threads();
    for (int run = 0; run < 2; ++run) {
        omp_set_num_threads(run == 0 ? 1 : 16);
        // The cloud, curve and detector are all built again for each run, so nothing computed in
        // the run with one thread can be reused by the run with sixteen.
        CObjPtCloud c = orvena::test::MakeCavityCloud(shape, Step);
        CObjPtCloud curve = FloorCurve();
        CORVAPLDetectionInlay3 detector;
        std::vector<CORVAPLInlaySlice> slices;
        ASSERT_EQ(detector.SliceCloudAlongCurve(c, curve, 200, 2.0f * c.GetAveragePointDistance(), slices), 0);
        for (const CORVAPLInlaySlice& s : slices)
            sections[run].push_back(s.Section->m_vPoints);
    }
    omp_set_num_threads(saved);
    ASSERT_EQ(sections[0].size(), sections[1].size());
    for (size_t i = 0; i < sections[0].size(); ++i) {
        ASSERT_EQ(sections[0][i].size(), sections[1][i].size()) << i;
        for (size_t j = 0; j < sections[0][i].size(); ++j) {
            // Compared exactly and index by index: neither the order of the points nor the
            // rounding of a coordinate may depend on how the work is shared between threads.
            ASSERT_EQ(sections[0][i][j].x, sections[1][i][j].x);
            ASSERT_EQ(sections[0][i][j].y, sections[1][i][j].y);
        }
    }
}

}   // namespace
