// Region-growing detection of cylinders, planes and spheres from a seed point
// (and planes from a seed triangle).

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "RegionSamples.h"
#include "fitting/CORVADetectCylinder.h"
#include "fitting/CORVADetectPlane.h"
#include "fitting/CORVADetectSphere.h"
#include "fitting/RegionGrowth.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjSphere.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "support/MonitorCapture.h"
#include "support/TestSupport.h"

namespace {

using orvena::test::AddCylinderMantle;
using orvena::test::AddPlanePatch;
using orvena::test::AddScannedPoint;
using orvena::test::AddSphereCap;
using orvena::test::DistanceFromAxis;
using orvena::test::DrilledBlock;
using orvena::test::LineAngleDegrees;
using orvena::test::NearestIndex;
using orvena::test::ScannerNormal;

constexpr double kDeg = M_PI / 180.0;

// Called when the last point is in place, since the box covers only the points present at that
// moment.
void Finish(CObjPtCloud& cloud)
{
    cloud.ComputeBoundingBox();
    cloud.m_fAvgPointDistance = -1.0f;
}

// Detection estimates normals of its own, and these may reach the region cloud but not the scanned
// one. The comparison is exact, so any write to a source normal shows.
bool NormalsUntouched(const CObjPtCloud& cloud)
{
    for (const CORVAPt& p : cloud.m_vPoints)
        if (p.nx != ScannerNormal[0] || p.ny != ScannerNormal[1] || p.nz != ScannerNormal[2])
            return false;
    return true;
}

// A tilted cylinder of radius 2 standing on a plate it does not touch.
struct CylinderScene {
    double base[3] = {1.0, -2.0, 0.5};
    // Not of unit length until the constructor normalises it; everything that steps along the axis
    // relies on that having happened first.
    double axis[3] = {0.2, -0.1, 1.0};
    double radius = 2.0;
    CObjPtCloud cloud;
    int seed = 0;
    int mantle = 0;

    explicit CylinderScene(double noise, double height = 6.0)
    {
        orvena::test::Normalise(axis);
        AddCylinderMantle(cloud, base, axis, radius, height, 0.1, noise, 5);
        // Counted before the plate is added, so this is the number of mantle points alone.
        mantle = cloud.GetNumPoints();
        // The plate lies at z = -1. The tilt brings the lowest mantle point down to about z =
        // 0.06, so the gap is roughly 1, about three times the grow radius of 0.35 used by the
        // tests, and growth cannot jump it.
        const double origin[3] = {-5.0, -8.0, -1.0}, u[3] = {1, 0, 0}, v[3] = {0, 1, 0};
        AddPlanePatch(cloud, origin, u, v, 60, 60, 0.2, noise, 6);
        double p[3];
        double su[3], sv[3];
        orvena::test::PlaneAxes(axis, su, sv);
        for (int a = 0; a < 3; ++a)
            p[a] = base[a] + 3.0 * axis[a] + radius * su[a];
        // p lies on the surface half way up the mantle, far from both rims, so the initial region
        // around the seed is complete on all sides.
        seed = NearestIndex(cloud, p);
        Finish(cloud);
    }
};

}   // namespace

TEST(CORVADetectCylinder, DetectsFromSeed)
{
    struct Case {
        const char* name;
        double noise;
        float initialRadius;
        int expected;   // 0, or the failure
    };
    // The points are 0.1 apart, so an initial radius of 0.05 finds no neighbour, and a single
    // point cannot give a cylinder.
    const Case cases[] = {
        {"clean cylinder", 0.0, 0.35f, 0},
        {"noisy cylinder", 0.01, 0.35f, 0},
        {"initial radius holds the seed alone", 0.0, 0.05f, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CylinderScene scene(c.noise);
        orvena::test::MonitorCapture log;
        CObjPtCloud region;
        CObjCylinder cylinder(0);
        CORVADetectCylinder detector;
        const int result = detector.DetectFromPoint(scene.cloud, scene.seed, 0.35f, c.initialRadius, 0.05f,
                                                    20.0f * kDeg, region, cylinder);
        ASSERT_EQ(result, c.expected);
        EXPECT_TRUE(NormalsUntouched(scene.cloud));
        if (result != 0) {
            // A failed detection is silent and leaves the region cloud empty.
            EXPECT_EQ(log.Text(), "");
            EXPECT_EQ(region.GetNumPoints(), 0);
            continue;
        }
        EXPECT_TRUE(log.Contains("Points in initial region: "));
        // The whole mantle (noise may leave out a few rim points) and nothing
        // of the plate.
        EXPECT_LE(region.GetNumPoints(), scene.mantle);
        // The integer division allows half a percent to be missing: a mantle of 7600 points may
        // lose 38.
        EXPECT_GE(region.GetNumPoints(), scene.mantle - scene.mantle / 200);
        // The limit is the 0.05 given to the detection, but measured from the final axis. The
        // points were accepted against earlier fits, so this also shows that the fit did not drift
        // away from them.
        for (const CORVAPt& p : region.m_vPoints) {
            const double q[3] = {p.x, p.y, p.z};
            ASSERT_NEAR(DistanceFromAxis(cylinder.m_fBaseCenter, cylinder.m_fTopCenter, q), scene.radius, 0.05);
        }
        const float* a = cylinder.m_fBaseCenter;
        const float* b = cylinder.m_fTopCenter;
        // Left at full length, because the length itself is compared with the height of 6 further
        // down.
        const float dir[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        EXPECT_LT(LineAngleDegrees(scene.axis, dir), 0.5);
        // Measures how far the true base lies from the found axis line, so the result does not
        // depend on where along the axis the end points are.
        EXPECT_LT(DistanceFromAxis(a, b, scene.base), 0.01);
        EXPECT_NEAR(cylinder.GetRadius(), scene.radius, 0.01);
        // The axis end points at the extent of the points.
        EXPECT_NEAR(std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]), 6.0, 0.02);
        // The region cloud carries the estimated normals, across the axis.
        for (const CORVAPt& p : region.m_vPoints) {
            // Both vectors have unit length, so the product is the sine of the normal's tilt out
            // of the cross-section. At 20 degrees that is 0.342; the absolute value takes either
            // sense of tilt.
            const double dot = p.nx * scene.axis[0] + p.ny * scene.axis[1] + p.nz * scene.axis[2];
            ASSERT_LT(std::fabs(dot), std::sin(20.0 * kDeg));
        }
    }
}

TEST(CORVADetectCylinder, RepeatsAndRefusesBadSeeds)
{
    // Both runs use this one cloud, so whatever marks the first leaves behind must not change the
    // second.
    CylinderScene scene(0.01);
    CORVADetectCylinder detector;
    CObjPtCloud first, second;
    CObjCylinder c1(0), c2(0);
    ASSERT_EQ(detector.DetectFromPoint(scene.cloud, scene.seed, 0.35f, 0.35f, 0.05f, 20.0f * kDeg, first, c1), 0);
    ASSERT_EQ(detector.DetectFromPoint(scene.cloud, scene.seed, 0.35f, 0.35f, 0.05f, 20.0f * kDeg, second, c2), 0);
    ASSERT_EQ(first.GetNumPoints(), second.GetNumPoints());
    // The values are compared exactly and by position: the region must hold the same points in the
    // same order.
    for (int i = 0; i < first.GetNumPoints(); ++i)
        ASSERT_EQ(first.m_vPoints[i].x, second.m_vPoints[i].x);
    EXPECT_EQ(c1.GetRadius(), c2.GetRadius());

    // One index before the first point and one past the last.
    for (int seed : {-1, scene.cloud.GetNumPoints()}) {
        SCOPED_TRACE(seed);
        CylinderScene fresh(0.0);
        CObjPtCloud region;
        CObjCylinder cylinder(0);
        EXPECT_EQ(detector.DetectFromPoint(fresh.cloud, seed, 0.35f, 0.35f, 0.05f, 20.0f * kDeg, region, cylinder), -1);
        // The sample points carry the mark 77 from the start. Finding it on every point shows that
        // a bad seed is refused before any mark is written.
        for (const CORVAPt& p : fresh.cloud.m_vPoints)
            ASSERT_EQ(p.tag, 77);
    }
}

// Past the refit limit only the axis direction follows the points.
TEST(CORVADetectCylinder, RegionRefitsOnlyBelowTheLimit)
{
    CObjPtCloud cloud;
    const double base[3] = {0, 0, 0}, axis[3] = {0, 0, 1};
    AddCylinderMantle(cloud, base, axis, 1.0, 9.0, 0.1, 0.0, 1);
    // Normals of the records: radial, tilting slowly as the count grows.
    for (size_t i = 0; i < cloud.m_vPoints.size(); ++i) {
        // Up to record 4999 the normals lie flat, which suits an axis along z. From 5000 on each
        // gets z = 0.5 * nx, which puts it at right angles to (-0.5, 0, 1), so the later normals
        // pull the axis that way.
        CORVAPt& p = cloud.m_vPoints[i];
        const float r = std::sqrt(p.x * p.x + p.y * p.y);
        p.nx = p.x / r;
        p.ny = p.y / r;
        p.nz = i >= 5000 ? 0.5f * p.nx : 0.0f;
    }
    // The loop below reads records up to 5599, so a shorter mantle would run past the end.
    ASSERT_GT(cloud.GetNumPoints(), 5600);
    CORVADetectCylinder::COneRegion region;
    float base4950[3] = {}, radius4950 = 0.0f;
    for (int i = 0; i < 5600; ++i) {
        region.AddPointAndUpdate(&cloud.m_vPoints[static_cast<size_t>(i)]);
        // i + 1 is the number of points in the region at this moment. The values are noted before
        // the first tilted normal comes in.
        if (i + 1 == 4950) {
            for (int a = 0; a < 3; ++a)
                base4950[a] = region.m_fBase[a];
            radius4950 = region.m_fRadius;
            // Shows that the noted values are a real fit; otherwise the equality after the loop
            // could hold between two cylinders that were never fitted.
            EXPECT_NEAR(radius4950, 1.0f, 1e-3f);
            EXPECT_NEAR(std::fabs(region.m_fAxis[2]), 1.0f, 1e-5f);
        }
    }
    // Compared exactly: even one more refit of radius or base after 4950 points would be likely to
    // change the last digits.
    EXPECT_EQ(region.m_fRadius, radius4950);
    for (int a = 0; a < 3; ++a)
        EXPECT_EQ(region.m_fBase[a], base4950[a]);
    // The axis was within 0.00001 of z at 4950 points, so a value below 0.9999 shows that it went
    // on following the normals.
    EXPECT_LT(std::fabs(region.m_fAxis[2]), 0.9999f);
}

namespace {

// A top face z = 0 (spacing 0.1) meeting a side face x = 4 going down.
struct BlockScene {
    CObjPtCloud cloud;
    int top = 0;
    int seed = 0;
    explicit BlockScene(double noise)
    {
        const double origin[3] = {0, 0, 0}, u[3] = {1, 0, 0}, v[3] = {0, 1, 0};
        AddPlanePatch(cloud, origin, u, v, 41, 41, 0.1, noise, 11);
        // The top face is added first, and its count of 41 * 41 = 1681 is taken before the side
        // face joins.
        top = cloud.GetNumPoints();
        // The side starts one step below the edge, so the edge row at z = 0 exists only once, as
        // part of the top face. Its 20 rows reach down to z = -2.
        const double side[3] = {4.0, 0.0, -0.1}, down[3] = {0, 0, -1}, along[3] = {0, 1, 0};
        AddPlanePatch(cloud, side, along, down, 41, 20, 0.1, noise, 12);
        // 2.5 away from the side face, so an initial region of radius 0.35 holds points of the top
        // face only.
        const double p[3] = {1.5, 2.0, 0.0};
        seed = NearestIndex(cloud, p);
        Finish(cloud);
    }
};

}   // namespace

TEST(CORVADetectPlane, DetectsFromSeed)
{
    struct Case {
        const char* name;
        double noise;
        bool withBox;
        // Nonzero silences the log; the counts that the test reads from the log are then not
        // available.
        uint8_t quiet;
    };
    const Case cases[] = {
        {"clean block, rectangle", 0.0, false, 0},
        {"noisy block, rectangle", 0.005, false, 0},
        {"noisy block, box, quiet", 0.005, true, 1},
        {"noisy block, box", 0.005, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlockScene scene(c.noise);
        orvena::test::MonitorCapture log;
        CORVADetectPlane detector;
        CObjPtCloud region;
        CObjPlane plane(0);
        // Both entry points take the same arguments and differ in the plane they return: one sized
        // to the region's bounding box, the other a rectangle fitted to it.
        const int result = c.withBox ? detector.DetectFromPointWithBox(scene.cloud, scene.seed, 0.35f, 0.35f, 0.03f,
                                                                       20.0f * kDeg, region, plane, c.quiet)
                                     : detector.DetectFromPoint(scene.cloud, scene.seed, 0.35f, 0.35f, 0.03f,
                                                                20.0f * kDeg, region, plane, c.quiet);
        ASSERT_EQ(result, 0);
        EXPECT_TRUE(NormalsUntouched(scene.cloud));
        EXPECT_EQ(log.Text().empty(), c.quiet != 0);
        if (!c.quiet) {
            EXPECT_TRUE(log.Contains("Points in final region: " + std::to_string(region.GetNumPoints()) + "\n"));
            // The final ring adds points the growth left: near the edge, on
            // the plane within half the region's deviation.
            const std::string key = "Points after growing: ";
            const size_t at = log.Text().find(key);
            // Has to stop the test here: with no match the position is npos, and the text after it
            // would be meaningless.
            ASSERT_NE(at, std::string::npos);
            const int grown = std::stoi(log.Text().substr(at + key.size()));
            // The ring accepts points within half the region's deviation. Without noise that limit
            // may be close to zero, so the ring is allowed to add nothing; with noise it must find
            // some.
            if (c.noise > 0.0)
                EXPECT_GT(region.GetNumPoints(), grown);
            else
                EXPECT_GE(region.GetNumPoints(), grown);
        }
        // Stops at the edge: the whole top face and at most the first rows of
        // the side face, which lie near the plane; the ring adds nothing that
        // lies farther than half the region's deviation.
        int onTop = 0;
        // Noise of 0.005 keeps top points well inside 0.02 of z = 0. Of the side rows only the one
        // at z = -0.1 passes the limit of -0.15; the next, at -0.2, would fail.
        for (const CORVAPt& p : region.m_vPoints) {
            if (std::fabs(p.z) < 0.02f)
                ++onTop;
            else
                ASSERT_GT(p.z, -0.15f);
        }
        // Near the edge the estimated normals lean towards the side face:
        // at most two rows of the top face stay out.
        EXPECT_LE(onTop, scene.top);
        // Two rows are 82 points, so at least 1599 of the 1681 have to be found.
        EXPECT_GE(onTop, scene.top - 2 * 41);
        EXPECT_LT(LineAngleDegrees(std::array<double, 3>{0, 0, 1}.data(), plane.m_fNormal), 0.5);
        EXPECT_NEAR(plane.m_fPlaneCenter[2], 0.0f, 0.01f);
        if (c.withBox) {
            float a[6], b[6];
            region.GetBoundingBox(a[0], a[1], a[2], a[3], a[4], a[5]);
            plane.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
            // Equal to the last bit: the plane has to take over the region's box, not one computed
            // in another way.
            for (int k = 0; k < 6; ++k)
                EXPECT_EQ(a[k], b[k]);
        } else {
            // Which of the two sides comes first is left open, so the longer one is taken. The
            // face spans 4.0, and 0.15 leaves room for one lost row of 0.1.
            EXPECT_NEAR(std::max(plane.GetDir1Length(), plane.GetDir2Length()), 4.0f, 0.15f);
        }
    }
}

// The growth's inner flags mark exactly the members with no point outside the
// region within the grow radius, and the final ring collected with them (the
// flagged members not asked again) is the one collected without them, point
// for point and in order, with the same marks left on the cloud.
TEST(CORVADetectPlane, FinalRingSkipsOnlyInnerMembers)
{
    for (double noise : {0.0, 0.005}) {
        SCOPED_TRACE(noise);
        BlockScene scene(noise);
        CObjPtCloud& cloud = scene.cloud;
        const float grow = 0.35f, limitDistance = 0.03f, angle = 20.0f * kDeg;
        CORVADetectPlane detector;
        orvena::fitting::RegionNormals normals;
        // The steps of a detection are run one by one here to get at the flags between growth and
        // final ring. The order matters: marks and normals are prepared first, then the initial
        // region is collected, added and grown.
        ASSERT_EQ(orvena::fitting::PrepareCloudDetection(cloud, scene.seed, normals), 0);
        CORVADetectPlane::COneRegion region;
        // The region only borrows the normals. They are declared before it and so outlive it.
        region.m_pNormals = &normals;
        std::vector<CORVAPt*> initial;
        orvena::fitting::CollectInitialRegion(cloud, scene.seed, grow, grow, normals, initial);
        region.AddPoints(initial);
        std::vector<uint8_t> inner;
        ASSERT_EQ(detector.GrowRegion(cloud, grow, limitDistance, angle, region, normals, &inner), 0);
        // The flags are indexed by cloud point, not by position in the region.
        ASSERT_EQ(inner.size(), cloud.m_vPoints.size());

        std::vector<uint8_t> member(cloud.m_vPoints.size(), 0);
        // The region's pointers lead into the cloud's point array, so subtracting its start gives
        // the index. This holds as long as the array is not resized.
        for (const CORVAPt* p : region.m_vPoints)
            member[static_cast<size_t>(p - cloud.m_vPoints.data())] = 1;
        int flagged = 0;
        for (size_t i = 0; i < cloud.m_vPoints.size(); ++i) {
            // A point that is no member starts as not closed, so a flag on it counts as an error
            // too. For a member the inner loop stops at the first outside point within the radius.
            bool closed = member[i] != 0;
            const CORVAPt& p = cloud.m_vPoints[i];
            for (size_t j = 0; closed && j < cloud.m_vPoints.size(); ++j) {
                const CORVAPt& q = cloud.m_vPoints[j];
                const float d2 = (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z);
                if (d2 <= grow * grow && !member[j])
                    closed = false;
            }
            // The brute-force test is the grid's own up to rounding at the
            // radius; a flag where a point outside lies within it is a fault.
            if (inner[i] != 0) {
                EXPECT_TRUE(closed) << i;
                ++flagged;
            }
        }
        // Without this the test could pass with hardly any flags set. The open borders of the face
        // do not cost a flag by themselves, since no points lie beyond them.
        EXPECT_GT(flagged, static_cast<int>(region.m_vPoints.size()) / 2);

        // Taken once from the grown region, before either ring adds a point, so both runs work
        // with the same limit.
        const float limit = detector.MaxRegionDistance(region) * 0.5f;
        CORVADetectPlane::COneRegion plain = region, skipping = region;
        // Both runs start from cleared marks, so any difference afterwards comes from the flags
        // alone.
        for (CORVAPt& p : cloud.m_vPoints)
            p.tag = 0;
        detector.CollectFinalRegion(cloud, grow, limit, plain);
        // Saved now, because the second run writes its marks over these.
        std::vector<int32_t> plainTags;
        for (const CORVAPt& p : cloud.m_vPoints)
            plainTags.push_back(p.tag);
        for (CORVAPt& p : cloud.m_vPoints)
            p.tag = 0;
        detector.CollectFinalRegion(cloud, grow, limit, skipping, &inner);
        // The lists hold pointers, so equality means the very same points in the same order, not
        // merely equal coordinates.
        EXPECT_EQ(plain.m_vPoints, skipping.m_vPoints);
        // Makes sure that the ring did add points; two rings that found nothing would be equal as
        // well.
        if (noise > 0.0) {
            EXPECT_GT(plain.m_vPoints.size(), region.m_vPoints.size());
        }
        for (size_t i = 0; i < cloud.m_vPoints.size(); ++i)
            ASSERT_EQ(cloud.m_vPoints[i].tag, plainTags[i]) << i;
    }
}

// A bump exactly at the distance limit stays out; just inside it joins.
TEST(CORVADetectPlane, DistanceLimitIsStrict)
{
    struct Case {
        float maxDistance;
        bool bumpJoins;
    };
    // 0.25 has an exact binary form, so the bump's height equals the first limit exactly.
    const Case cases[] = {{0.25f, false}, {0.2501f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxDistance);
        CObjPtCloud cloud;
        const double origin[3] = {0, 0, 0}, u[3] = {1, 0, 0}, v[3] = {0, 1, 0};
        AddPlanePatch(cloud, origin, u, v, 31, 31, 0.1, 0.0, 1);
        const double bump[3] = {2.0, 2.0, 0.0};
        const int bumpIndex = NearestIndex(cloud, bump);
        // Lifted after the index was looked up. Its neighbours, 0.1 away to the side, are now
        // about 0.27 from it, still within the grow radius of 0.35, so growth reaches the bump and
        // the distance limit decides.
        cloud.m_vPoints[static_cast<size_t>(bumpIndex)].z = 0.25f;
        Finish(cloud);
        // About 2.1 away from the bump, so the initial region is flat and knows nothing of it.
        const double s[3] = {0.5, 0.5, 0.0};
        CORVADetectPlane detector;
        CObjPtCloud region;
        CObjPlane plane(0);
        // The angle limit is 40 degrees because the bump tilts the normals estimated around it.
        // The second case shows that they pass, so the first one fails on distance alone.
        ASSERT_EQ(detector.DetectFromPoint(cloud, NearestIndex(cloud, s), 0.35f, 0.35f, c.maxDistance, 40.0f * kDeg,
                                           region, plane, 1),
                  0);
        // No other point has this height, so an exact comparison is enough to recognise the bump.
        bool found = false;
        for (const CORVAPt& p : region.m_vPoints)
            found = found || p.z == 0.25f;
        EXPECT_EQ(found, c.bumpJoins);
    }
}

namespace {

// A grid mesh of the top face z = 0 (n x n cells of 0.2) folded down at x = 2
// into a steep face; triangles are listed row by row.
void MakeFoldedMesh(CObjTriMesh& mesh, int n)
{
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            // Distance along the unfolded strip. Up to 2 it is used as x; the rest goes straight
            // down: 2.6 becomes x = 2, z = -0.6. The vertices at exactly 2 form the fold and
            // belong to both faces.
            const float x = 0.2f * static_cast<float>(i);
            CORVAPt p;
            p.x = std::min(x, 2.0f);
            p.y = 0.2f * static_cast<float>(j);
            p.z = x > 2.0f ? -(x - 2.0f) : 0.0f;
            mesh.m_vPoints.push_back(p);
        }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // Vertices are stored n + 1 to a row, so b is a's neighbour in the next row. With n =
            // 16, cell (4, 8) has a = 76 and b = 93.
            const int a = i * (n + 1) + j, b = a + n + 1;
            // Both triangles of a cell run round in the same sense, so the flat part's normals all
            // point the same way and do not cancel when averaged at a vertex.
            mesh.m_vTriangles.emplace_back(a, b, b + 1);
            mesh.m_vTriangles.emplace_back(a, b + 1, a + 1);
        }
    mesh.ComputeBoundingBox();
    // Needs the finished triangle list, since the vertex normals come from the faces around them.
    mesh.UpdateNormals(false);
}

}   // namespace

TEST(CORVADetectPlane, MeshRegionStopsAtFoldAndBorder)
{
    CObjTriMesh mesh;
    MakeFoldedMesh(mesh, 16);
    orvena::test::MonitorCapture log;
    CORVADetectPlane detector;
    CObjTriMesh regionMesh;
    CObjPlane plane(0);
    // A seed triangle in the middle of the flat part.
    const int seed = 2 * (4 * 16 + 8);
    ASSERT_EQ(detector.DetectInMesh(mesh, seed, 0.0f, 0.5f, 0.02f, 20.0f * kDeg, regionMesh, plane), 0);
    EXPECT_EQ(regionMesh.GetDisplayMode(), 4);
    // Vertices with x < 2 join (the fold's vertices have the averaged normal
    // at 45 degrees); every region triangle has its three corners in the region.
    for (const CORVAPt& p : regionMesh.m_vPoints)
        ASSERT_LT(p.x, 2.0f - 1e-4f);
    // Rows 0 to 9 lie before the fold, with 17 vertices each. The fold's own row is 45 degrees off
    // and fails the limit of 20.
    EXPECT_EQ(regionMesh.m_vPoints.size(), size_t(10 * 17));
    // Ten vertex rows enclose nine rows of 16 cells, so 288 triangles. The cells touching the fold
    // drop out because two of their corners are not in the region.
    EXPECT_EQ(regionMesh.GetNumTriangles(), 2 * 9 * 16);
    EXPECT_TRUE(log.Contains("Triangles in final region: 288\n"));
    EXPECT_NEAR(std::fabs(plane.m_fNormal[2]), 1.0f, 1e-5f);
    // The triangle count is one past the last valid index and must be refused.
    EXPECT_EQ(detector.DetectInMesh(mesh, mesh.GetNumTriangles(), 0.0f, 0.5f, 0.02f, 20.0f * kDeg, regionMesh, plane),
              -1);
}

namespace {

struct SphereScene {
    double centre[3] = {3.0, -1.0, 2.0};
    double axis[3] = {0.1, 0.3, 1.0};
    double radius = 5.0;
    CObjPtCloud cloud;
    int cap = 0;
    int seed = 0;
    int flatSeed = 0;
    explicit SphereScene(double noise)
    {
        orvena::test::Normalise(axis);
        AddSphereCap(cloud, centre, radius, axis, 40.0 * kDeg, 0.1, noise, 21);
        // Taken before the flat patch is added, so it counts the cap alone.
        cap = cloud.GetNumPoints();
        // The patch lies more than 10 below the cap, so neither seed can grow into the other's
        // surface.
        const double origin[3] = {-10.0, -10.0, -6.0}, u[3] = {1, 0, 0}, v[3] = {0, 1, 0};
        AddPlanePatch(cloud, origin, u, v, 30, 30, 0.1, 0.0, 22);
        double p[3];
        // The pole of the cap, with the surface reaching 40 degrees away from it on all sides.
        for (int a = 0; a < 3; ++a)
            p[a] = centre[a] + radius * axis[a];
        seed = NearestIndex(cloud, p);
        const double q[3] = {-9.0, -9.0, -6.0};
        flatSeed = NearestIndex(cloud, q);
        Finish(cloud);
    }
};

}   // namespace

TEST(CORVADetectSphere, DetectsFromSeed)
{
    struct Case {
        const char* name;
        double noise;
        bool flat;
        int expected;
    };
    // Points on a plane have no finite sphere through them, so the flat seed has to fail at the
    // start instead of returning a huge radius.
    const Case cases[] = {
        {"clean cap", 0.0, false, 0},
        {"noisy cap", 0.005, false, 0},
        {"seed on a flat patch", 0.0, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SphereScene scene(c.noise);
        orvena::test::MonitorCapture log;
        CORVADetectSphere detector;
        CObjPtCloud region;
        CObjSphere sphere(0);
        // The initial radius is larger than the grow radius. On a sphere of radius 5 the surface
        // leaves its tangent plane by about 0.025 at a distance of 0.5, but only by 0.012 at 0.35,
        // so the first fit has more curvature to work with.
        const int result = detector.DetectFromPoint(scene.cloud, c.flat ? scene.flatSeed : scene.seed, 0.35f, 0.5f,
                                                    0.03f, 20.0f * kDeg, region, sphere);
        ASSERT_EQ(result, c.expected);
        EXPECT_TRUE(NormalsUntouched(scene.cloud));
        if (result != 0) {
            EXPECT_EQ(log.Text(), "");
            continue;
        }
        // Exactly the whole cap, even with noise: 0.005 is far below the distance limit of 0.03.
        EXPECT_EQ(region.GetNumPoints(), scene.cap);
        EXPECT_TRUE(orvena::test::Near3(sphere.m_fSphereCenter, scene.centre, 0.01));
        EXPECT_NEAR(sphere.GetRadius(), scene.radius, 0.01);
    }
}

// The incremental algebraic sphere matches the true one; a singular scatter
// keeps the previous sphere.
TEST(CORVADetectSphere, RegionSphereAndSingularScatter)
{
    CObjPtCloud cloud;
    const double centre[3] = {1, 2, 3}, axis[3] = {0, 0, 1};
    AddSphereCap(cloud, centre, 2.0, axis, 60.0 * kDeg, 0.2, 0.0, 3);
    CORVADetectSphere::COneRegion region;
    std::vector<CORVAPt*> points;
    cloud.GetPointPointers(points);
    ASSERT_EQ(region.SetPoints(points), 0);
    EXPECT_TRUE(orvena::test::Near3(region.m_fCentre, centre, 1e-3));
    EXPECT_NEAR(region.m_fRadius, 2.0f, 1e-3f);

    CObjPtCloud flat;
    const double origin[3] = {0, 0, 0}, u[3] = {1, 0, 0}, v[3] = {0, 1, 0};
    AddPlanePatch(flat, origin, u, v, 4, 4, 0.1, 0.0, 1);
    std::vector<CORVAPt*> flatPoints;
    flat.GetPointPointers(flatPoints);
    // A new region has radius 0, and that is the previous sphere here. The refused fit must leave
    // it alone and must not store the result of a division by zero.
    CORVADetectSphere::COneRegion flatRegion;
    EXPECT_EQ(flatRegion.SetPoints(flatPoints), -1);
    EXPECT_EQ(flatRegion.m_fRadius, 0.0f);
    EXPECT_TRUE(std::isfinite(flatRegion.m_fCentre[0]));
}

// Picks on the block: both holes, the top face and the cap within 0.5 degrees
// and 0.01 mm; the picked cloud keeps its normals.
TEST(CORVADetectRegions, DrilledBlockWithCap)
{
    DrilledBlock block;
    const float angle = 20.0f * kDeg;
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        // Each hole has radius 1, so this point lies on its wall, half a unit deeper than one unit
        // below the top face.
        const double wall[3] = {block.holes[k][0] + 1.0, block.holes[k][1], -1.5};
        CObjPtCloud region;
        CObjCylinder cylinder(0);
        // All picks in this test use the same cloud one after another, so each must cope with the
        // marks left by the one before.
        ASSERT_EQ(CORVADetectCylinder().DetectFromPoint(block.cloud, NearestIndex(block.cloud, wall), 0.35f, 0.35f,
                                                        0.03f, angle, region, cylinder),
                  0);
        const double axis[3] = {0, 0, 1};
        const float* a = cylinder.m_fBaseCenter;
        const float* b = cylinder.m_fTopCenter;
        const float dir[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        EXPECT_LT(LineAngleDegrees(axis, dir), 0.5);
        // The height has no influence, since only the distance from the axis line is measured.
        const double centre[3] = {block.holes[k][0], block.holes[k][1], 0.0};
        EXPECT_LT(DistanceFromAxis(a, b, centre), 0.01);
        EXPECT_NEAR(cylinder.GetRadius(), 1.0f, 0.01f);
    }
    {
        const double top[3] = {0.5, 0.5, 0.0};
        CObjPtCloud region;
        CObjPlane plane(0);
        ASSERT_EQ(CORVADetectPlane().DetectFromPoint(block.cloud, NearestIndex(block.cloud, top), 0.35f, 0.35f, 0.03f,
                                                     angle, region, plane, 0),
                  0);
        const double up[3] = {0, 0, 1};
        EXPECT_LT(LineAngleDegrees(up, plane.m_fNormal), 0.5);
        EXPECT_NEAR(plane.m_fPlaneCenter[2], 0.0f, 0.01f);
    }
    {
        const double pole[3] = {block.capCentre[0], block.capCentre[1], 1.0};
        CObjPtCloud region;
        CObjSphere sphere(0);
        ASSERT_EQ(CORVADetectSphere().DetectFromPoint(block.cloud, NearestIndex(block.cloud, pole), 0.35f, 0.5f, 0.03f,
                                                      angle, region, sphere),
                  0);
        EXPECT_TRUE(orvena::test::Near3(sphere.m_fSphereCenter, block.capCentre, 0.01));
        EXPECT_NEAR(sphere.GetRadius(), block.capRadius, 0.01);
    }
    // Checked once at the end, which covers all four detections.
    EXPECT_TRUE(NormalsUntouched(block.cloud));
}

// With helpers estimating normals ahead of the growth, each detection gives
// the one-thread region (its points in order, their normals) and fit, bit for
// bit.
TEST(CORVADetectRegions, HelpersGiveTheOneThreadRegions)
{
    DrilledBlock block;
    const float angle = 20.0f * kDeg;
    const double wall[3] = {block.holes[0][0] + 1.0, block.holes[0][1], -1.5};
    const double top[3] = {0.5, 0.5, 0.0};
    const double pole[3] = {block.capCentre[0], block.capCentre[1], 1.0};
    // The region's points and normals, then the fit, as one list.
    auto detect = [&](int kind) {
        CObjPtCloud region;
        // The fit goes in first, with 7 numbers for the cylinder, 6 for the plane and 4 for the
        // sphere, followed by six numbers for each region point.
        std::vector<float> out;
        int result = -1;
        if (kind == 0) {
            CObjCylinder cylinder(0);
            result = CORVADetectCylinder().DetectFromPoint(block.cloud, NearestIndex(block.cloud, wall), 0.35f, 0.35f,
                                                           0.03f, angle, region, cylinder);
            out.insert(out.end(), cylinder.m_fBaseCenter, cylinder.m_fBaseCenter + 3);
            out.insert(out.end(), cylinder.m_fTopCenter, cylinder.m_fTopCenter + 3);
            out.push_back(cylinder.GetRadius());
        } else if (kind == 1) {
            CObjPlane plane(0);
            result = CORVADetectPlane().DetectFromPoint(block.cloud, NearestIndex(block.cloud, top), 0.35f, 0.35f,
                                                        0.03f, angle, region, plane, 1);
            out.insert(out.end(), plane.m_fPlaneCenter, plane.m_fPlaneCenter + 3);
            out.insert(out.end(), plane.m_fNormal, plane.m_fNormal + 3);
        } else {
            CObjSphere sphere(0);
            result = CORVADetectSphere().DetectFromPoint(block.cloud, NearestIndex(block.cloud, pole), 0.35f, 0.5f,
                                                         0.03f, angle, region, sphere);
            out.insert(out.end(), sphere.m_fSphereCenter, sphere.m_fSphereCenter + 3);
            out.push_back(sphere.GetRadius());
        }
        // ASSERT_EQ cannot be used here, because it returns without a value and this function
        // returns the list.
        EXPECT_EQ(result, 0);
        for (const CORVAPt& p : region.m_vPoints)
            out.insert(out.end(), {p.x, p.y, p.z, p.nx, p.ny, p.nz});
        return out;
    };
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        std::vector<float> alone;
        // One thread has to come first: its result is the reference for the other two.
        for (const int threads : {1, 2, 4}) {
            SCOPED_TRACE(threads);
            orvena::objects::SetMeshLoopThreadOverride(threads);
            const std::vector<float> got = detect(kind);
            // Set back right after the call and before any check that can leave the test, so the
            // override does not leak into later tests.
            orvena::objects::SetMeshLoopThreadOverride(0);
            if (threads == 1) {
                alone = got;
                // Asks for about a thousand region points at least, so that the comparison is not
                // made on a trivial region.
                EXPECT_GT(alone.size(), 6u * 1000u);
                continue;
            }
            // Has to hold before memcmp, which reads as many bytes from both lists.
            ASSERT_EQ(got.size(), alone.size());
            // Compares the bits, so it is stricter than ==: 0.0 and -0.0 count as different.
            EXPECT_EQ(std::memcmp(got.data(), alone.data(), sizeof(float) * got.size()), 0);
        }
    }
}
