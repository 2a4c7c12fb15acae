// The inlay axis and base searches on the synthetic cavity: the floor's
// border and normal from a cloud and from a mesh, upright and tilted; the
// axis through the floor or through a point the user placed; the 1 mm rule,
// the seed grid and the choice between two floors; clouds without a floor.

#include "prepline/detection/CORVAPLInlayTools.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "fitting/CORVADetectPlane.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "support/CavityShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::CavityShape;

constexpr float Pi = 3.14159265f;

// The unit floor normal of the shape tilted about x.
void TiltedUp(float degrees, float* n)
{
    // Turning (0, 0, 1) about x by the angle a gives (0, -sin a, cos a), already of unit length.
    // At 20 degrees that is about (0, -0.342, 0.940), so a tilted floor's normal leans towards -y.
    const float a = degrees * Pi / 180.0f;
    n[0] = 0.0f;
    n[1] = -std::sin(a);
    n[2] = std::cos(a);
}

// Gives the angle in degrees between two lines, not two directions: fabs makes opposite vectors
// count as 0 degrees apart, which is why the tests check the sign of direction[2] on its own. Both
// inputs must have unit length. The fmin keeps a dot product rounded to just above 1 from turning
// acos into NaN.
float AngleBetween(const float* a, const float* b)
{
    const float d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    return std::acos(std::fmin(1.0f, std::fabs(d))) * 180.0f / Pi;
}

TEST(InlayBase, FindsTheFloorBorderOfTheCavityCloudAndMesh)
{
    struct Case {
        float tilt;
        bool mesh;
        float border;   // largest distance of the curve from the floor's border
    };
    // The cloud's region reaches a little way up the rounded walls: its
    // samples are neighbourhood means and its normals plane fits.
    for (const Case c :
         {Case{0.0f, false, 0.5f}, Case{20.0f, false, 0.5f}, Case{0.0f, true, 0.25f}, Case{20.0f, true, 0.25f}}) {
        SCOPED_TRACE(testing::Message() << "tilt " << c.tilt << (c.mesh ? " mesh" : " cloud"));
        CavityShape shape;
        shape.tiltDegrees = c.tilt;
        CORVAPLInlayTools tools;
        CObjPtCloud curve;
        float point[3], direction[3];
        int result;
        if (c.mesh) {
            CObjTriMesh mesh = orvena::test::MakeCavityMesh(shape, 0.05f);
            // Marks every triangle so that the loop after the search can tell whether the tool
            // left its own tags behind on the caller's mesh.
            for (CORVAMeshTri& t : mesh.m_vTriangles)
                t.tag = 5;
            const std::vector<CORVAPt> before = mesh.m_vPoints;
            result = tools.FindBaseOfMesh(mesh, curve, point, direction, -1.0f);
            ASSERT_EQ(mesh.m_vPoints.size(), before.size());
            // Looks at every 97th point only, which spreads the check over the whole mesh without
            // comparing each vertex. The size check before it keeps the index k valid in both
            // arrays.
            for (size_t k = 0; k < before.size(); k += 97)
                ASSERT_TRUE(mesh.m_vPoints[k].z == before[k].z && mesh.m_vPoints[k].tag == before[k].tag)
                    << "the input mesh keeps its points";
            for (const CORVAMeshTri& t : mesh.m_vTriangles)
                ASSERT_EQ(t.tag, 5);
        } else {
            CObjPtCloud cloud = orvena::test::MakeCavityCloud(shape, 0.05f);
            const std::vector<CORVAPt> before = cloud.m_vPoints;
            result = tools.FindBaseOfCloud(cloud, curve, point, direction, -1.0f);
            ASSERT_EQ(cloud.m_vPoints.size(), before.size());
            for (size_t k = 0; k < before.size(); k += 97)
                ASSERT_EQ(cloud.m_vPoints[k].z, before[k].z) << "the input cloud keeps its points";
        }
        // Must stay ahead of the checks below: point and direction have no initial values here, so
        // they may only be read once the search has reported success. A failed ASSERT leaves the
        // whole test, so the remaining cases are then not run.
        ASSERT_EQ(result, 0);
        float up[3];
        TiltedUp(c.tilt, up);
        EXPECT_LT(AngleBetween(direction, up), 1.0f);
        EXPECT_GE(direction[2], 0.0f);
        EXPECT_NEAR(std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]),
                    1.0f, 1e-4f);
        ASSERT_GE(curve.GetNumPoints(), 20);
        // The base point on the floor plane, the curve along the floor's border.
        float fx = point[0], fy = point[1], fz = point[2];
        // Height of the base point along the tilted normal rather than along z, so one expected
        // value, -Depth, serves both tilts.
        const float h = (fx * up[0] + fy * up[1] + fz * up[2]);
        EXPECT_NEAR(h, -CavityShape::Depth, 0.05f);
        // The distance is taken both ways because one way is not enough. This line finds curve
        // points that stray from the border; a curve covering just one side of the floor would
        // still pass it, and fails only in the opposite measurement on the next line.
        EXPECT_LT(CavityShape::MaxDistanceToLoop(curve.m_vPoints, shape.FloorBorder(0.05f)), c.border);
        EXPECT_LT(CavityShape::MaxDistanceToLoop(shape.FloorBorder(0.2f), curve.m_vPoints), c.border)
            << "the curve goes all round the floor";
    }
}

TEST(InlayBase, GivesTheSameBaseOnOneThreadAsOnAll)
{
    // Enough samples for the seeds to grow in parallel.
    CavityShape shape;
    shape.tiltDegrees = 10.0f;
    const CObjPtCloud cloud = orvena::test::MakeCavityCloud(shape, 0.03f);
    // Holds everything one search hands out. The result starts at -1 and the arrays at zero, so a
    // run that fails still compares defined values.
    struct Run {
        int result = -1;
        CObjPtCloud curve;
        float point[3] = {0.0f, 0.0f, 0.0f}, direction[3] = {0.0f, 0.0f, 0.0f};
    };
    // Runs one search with the given OpenMP thread count and puts the former count back, so that
    // later tests are not affected. Each run works on its own copy, since the tool takes the cloud
    // as non-const and the first run must not influence the second.
    const auto run = [&](int threads) {
        const int saved = omp_get_max_threads();
        omp_set_num_threads(threads);
        Run r;
        CObjPtCloud copy(cloud);
        CORVAPLInlayTools tools;
        r.result = tools.FindBaseOfCloud(copy, r.curve, r.point, r.direction, -1.0f);
        omp_set_num_threads(saved);
        return r;
    };
    const Run one = run(1);
    // Asks for at least four threads even on a machine with fewer processors: with two processors
    // the count is 4, with sixteen it is 16.
    const Run all = run(std::max(4, omp_get_num_procs()));
    ASSERT_EQ(one.result, 0);
    ASSERT_EQ(all.result, 0);
    for (int c = 0; c < 3; ++c) {
        // Exact equality is intended. A sum whose order depends on the thread schedule would
        // change the last bits of a float, and a tolerance would hide that.
        EXPECT_EQ(one.point[c], all.point[c]);
        EXPECT_EQ(one.direction[c], all.direction[c]);
    }
    ASSERT_EQ(one.curve.GetNumPoints(), all.curve.GetNumPoints());
    // Compares point k with point k, so the order and starting point of the curve must agree as
    // well as its shape.
    for (int k = 0; k < one.curve.GetNumPoints(); ++k) {
        const CORVAPt& a = one.curve.m_vPoints[static_cast<size_t>(k)];
        const CORVAPt& b = all.curve.m_vPoints[static_cast<size_t>(k)];
        ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.nx == b.nx && a.ny == b.ny && a.nz == b.nz) << k;
    }
}

// A block over [-5, 5] x [-4, 4] with its top at height 0 and box-shaped
// pits: each a flat floor rectangle `depth` below the top whose walls rise
// straight to the top over 0.3 mm around it.
struct Pit {
    // Bounds of the floor itself, without the walls, with x0 < x1 and y0 < y1. The depth is a
    // positive number although the floor lies at negative z.
    float x0, x1, y0, y1, depth;
};

constexpr float PitWallWidth = 0.3f;

// Height of the block at (x, y). For each pit, e is the signed distance outside the floor
// rectangle, the larger of the x and y overshoot, and is negative inside. With depth 1.5, e <= 0
// gives -1.5, e = 0.15 gives -1.5 + 0.75 = -0.75, and from e = 0.3 on the result is capped at 0.
// Where pits overlap the deepest counts, and an empty list gives a flat top.
float PitHeight(const std::vector<Pit>& pits, float x, float y)
{
    float z = 0.0f;
    for (const Pit& pit : pits) {
        const float e = std::fmax(std::fmax(pit.x0 - x, x - pit.x1), std::fmax(pit.y0 - y, y - pit.y1));
        z = std::fmin(z, std::fmin(0.0f, -pit.depth + pit.depth * std::fmax(e, 0.0f) / PitWallWidth));
    }
    return z;
}

// Counts the samples i whose position (i + 0.37) * step still fits in the 10 mm width. For step
// 0.05 that is floor(200 - 0.37) + 1 = 200 columns, the last at x = 4.9685. The fraction must
// match the one in MakePitCloud, or samples would run over the edge or be left out.
int PitColumns(float step) { return static_cast<int>(std::floor(10.0f / step - 0.37f)) + 1; }
// The same count over the 8 mm in y with its own fraction 0.21: step 0.05 gives floor(160 - 0.21)
// + 1 = 160 rows.
int PitRows(float step) { return static_cast<int>(std::floor(8.0f / step - 0.21f)) + 1; }

// Samples the block on a regular grid. Rows run fastest, so sample (i, j) has the index i *
// PitRows(step) + j; MakePitMesh builds its triangles on that order, and swapping the loops would
// break it.
CObjPtCloud MakePitCloud(const std::vector<Pit>& pits, float step)
{
    CObjPtCloud cloud;
    for (int i = 0; i < PitColumns(step); ++i)
        for (int j = 0; j < PitRows(step); ++j) {
            CORVAPt p;
            p.x = -5.0f + (static_cast<float>(i) + 0.37f) * step;
            p.y = -4.0f + (static_cast<float>(j) + 0.21f) * step;
            p.z = PitHeight(pits, p.x, p.y);
            cloud.AddPoint(p);
        }
    cloud.ComputeBoundingBox();
    return cloud;
}

CObjTriMesh MakePitMesh(const std::vector<Pit>& pits, float step)
{
    CObjTriMesh mesh;
    mesh.m_vPoints = MakePitCloud(pits, step).m_vPoints;
    const int ny = PitRows(step);
    const auto at = [ny](int i, int j) { return i * ny + j; };
    for (int i = 0; i + 1 < PitColumns(step); ++i)
        for (int j = 0; j + 1 < ny; ++j) {
            // Each grid cell becomes two triangles that share the diagonal from (i, j) to (i + 1,
            // j + 1). Both run counter-clockwise seen from above, so their normals point up, out
            // of the block.
            mesh.m_vTriangles.emplace_back(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            mesh.m_vTriangles.emplace_back(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    // Comes after the triangles are in place, because the normals are derived from them.
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

TEST(InlayBase, KeepsTheRegionOneMillimetreBelowTheTopAndRefusesSteepOrMissingFloors)
{
    struct Case {
        const char* name;
        std::function<CObjPtCloud()> make;
        int result;
    };
    // The same rule on meshes.
    for (const float depth : {1.3f, 0.8f}) {
        SCOPED_TRACE(testing::Message() << "pit mesh " << depth);
        CObjTriMesh mesh = MakePitMesh({{-1.5f, 1.5f, -1.2f, 1.2f, depth}}, 0.05f);
        CORVAPLInlayTools tools;
        CObjPtCloud curve;
        float point[3], direction[3];
        // The two depths lie on either side of the 1 mm rule: 1.3 must give a base, 0.8 must not.
        // The outcome follows from the depth, so a new depth in the list needs no separate
        // expected value, but should keep clear of 1.0.
        EXPECT_EQ(tools.FindBaseOfMesh(mesh, curve, point, direction, -1.0f), depth > 1.0f ? 0 : -1);
    }
    const Case cases[] = {
        {"pit 1.3 mm deep",
         [] {
             return MakePitCloud({{-1.5f, 1.5f, -1.2f, 1.2f, 1.3f}}, 0.04f);
         },
         0},
        {"pit 0.8 mm deep",
         [] {
             return MakePitCloud({{-1.5f, 1.5f, -1.2f, 1.2f, 0.8f}}, 0.04f);
         },
         -1},
        {"flat plate", [] { return MakePitCloud({}, 0.05f); }, -1},
        {"cavity tilted by 40 degrees",
         [] {
             CavityShape shape;
             // The border test accepts a tilt of 20 degrees and this case expects 40 to be
             // refused, so together they bracket the steepest floor the search may take.
             shape.tiltDegrees = 40.0f;
             return orvena::test::MakeCavityCloud(shape, 0.05f);
         },
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjPtCloud cloud = c.make();
        CORVAPLInlayTools tools;
        CObjPtCloud curve;
        float point[3], direction[3];
        EXPECT_EQ(tools.FindBaseOfCloud(cloud, curve, point, direction, -1.0f), c.result);
        if (c.result == 0)
            EXPECT_NEAR(point[2], -1.3f, 0.05f);
        else
            EXPECT_EQ(curve.GetNumPoints(), 0) << "a failed search hands out no curve";
    }
}

TEST(InlayBase, SeedsTheMiddleOfTheCavityAndPrefersALargerFloorOnlyNearTheCentre)
{
    struct Case {
        const char* name;
        std::vector<Pit> pits;
        int result;
        // Negative for the left pit, positive for the right one. It is 0 in the case without a
        // base, where it is not compared.
        int side;   // sign of the base point's x
    };
    // The floor areas decide the first two cases. In the first the left floor has 1.4 x 3.2 = 4.48
    // and the right 1.4 x 2.8 = 3.92, so the left stays; in the second 3.92 stands against 1.4 x
    // 3.4 = 4.76, so the right wins. In the last the walls begin at x = -1.9 and 1.9, outside the
    // middle 30 percent of the 10 mm width, -1.5 to 1.5, which is flat top.
    const Case cases[] = {
        {"a smaller floor as near the centre leaves the first found",
         {{-1.8f, -0.4f, -1.6f, 1.6f, 1.5f}, {0.4f, 1.8f, -1.4f, 1.4f, 1.5f}},
         0,
         -1},
        {"a larger floor as near the centre replaces it",
         {{-1.8f, -0.4f, -1.4f, 1.4f, 1.5f}, {0.4f, 1.8f, -1.7f, 1.7f, 1.5f}},
         0,
         1},
        {"a larger floor farther than 1.1 times does not",
         {{-2.0f, -0.4f, -1.4f, 1.4f, 1.5f}, {0.6f, 2.0f, -1.8f, 1.8f, 1.5f}},
         0,
         -1},
        {"floors outside the middle 30 percent are not seeded",
         {{-4.2f, -2.2f, -1.4f, 1.4f, 1.5f}, {2.2f, 4.2f, -1.4f, 1.4f, 1.5f}},
         -1,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjPtCloud cloud = MakePitCloud(c.pits, 0.04f);
        CORVAPLInlayTools tools;
        CObjPtCloud curve;
        float point[3] = {0.0f, 0.0f, 0.0f}, direction[3];
        ASSERT_EQ(tools.FindBaseOfCloud(cloud, curve, point, direction, -1.0f), c.result);
        if (c.result == 0) {
            EXPECT_EQ(point[0] > 0.0f ? 1 : -1, c.side) << point[0];
            // No pit crosses x = 0, so a curve that ran round both floors, or joined them, would
            // have points of the wrong sign.
            for (const CORVAPt& p : curve.m_vPoints)
                ASSERT_EQ(p.x > 0.0f ? 1 : -1, c.side) << "the curve borders one floor";
        }
    }
}

TEST(InlayAxis, FindsTheFloorNormalOfTheCavityUprightAndTilted)
{
    // A document without objects: there is no placed point for the axis search to use, so it has
    // to find the axis by itself.
    orvena::test::ToolDocument doc;
    for (const float tilt : {0.0f, 20.0f}) {
        SCOPED_TRACE(tilt);
        CavityShape shape;
        shape.tiltDegrees = tilt;
        CObjPtCloud cloud = orvena::test::MakeCavityCloud(shape, 0.05f);
        CORVAPLInlayTools tools;
        float point[3], direction[3];
        ASSERT_EQ(tools.FindAxisOfCloud(cloud, 10.0f * cloud.GetAveragePointDistance(), point, direction), 0);
        float up[3];
        TiltedUp(tilt, up);
        EXPECT_LT(AngleBetween(direction, up), 1.0f);
        EXPECT_GE(direction[2], 0.0f);
        // The axis point lies on the floor near the middle of the cavity.
        EXPECT_NEAR(point[0] * up[0] + point[1] * up[1] + point[2] * up[2], -CavityShape::Depth, 0.02f);
        // The middle of the floor is -Depth * up, so adding Depth * up to the point gives its
        // offset from that middle. The check after it allows 1 mm in any direction, while the one
        // before is strict only along the normal.
        const float d[3] = {point[0] + CavityShape::Depth * up[0], point[1] + CavityShape::Depth * up[1],
                            point[2] + CavityShape::Depth * up[2]};
        EXPECT_LT(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 1.0f);
    }
}

// The automatic axis search written out one step after the other on one
// thread: the footprint's space-sampled centre, the steepest normal within
// 2 mm of it, the quiet plane growth from that point.
int PlainAxisSearch(CObjPtCloud& cloud, float* point, float* direction)
{
    cloud.ComputeBoundingBox();
    cloud.ComputeAveragePointDistance();
    // The growth box, the grid cells and the normal radius below are all multiples of this average
    // spacing, so they follow the sampling density. Only the 1 mm sampling and the 2 mm search
    // radius are fixed lengths.
    const float a = cloud.m_fAvgPointDistance;
    CObjPtCloud flat;
    // The flattened copy keeps the order of the points, so an index found in it is valid in the
    // original cloud too. The step from nearest to centre depends on this.
    flat.m_vPoints = cloud.m_vPoints;
    for (CORVAPt& p : flat.m_vPoints)
        p.z = 0.0f;
    flat.ComputeBoundingBox();
    CObjPtCloud samples;
    // Averaging the thinned samples instead of all points keeps densely sampled parts of the
    // surface from pulling the centre towards them.
    CORVAPtCloudFunc().SpaceSample(flat, samples, 1.0f, 0, 0);
    double sum[3] = {0.0, 0.0, 0.0};
    for (const CORVAPt& p : samples.m_vPoints) {
        sum[0] += p.x;
        sum[1] += p.y;
        sum[2] += p.z;
    }
    const double n = static_cast<double>(samples.GetNumPoints());
    const CORVAPt* nearest = flat.FindNearestPoint(static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n),
                                                   static_cast<float>(sum[2] / n));
    // The pointer difference is the index of the nearest flat point; the same index in the cloud
    // gives that point with its true height.
    const CORVAPt centre = cloud.m_vPoints[static_cast<size_t>(nearest - flat.m_vPoints.data())];
    std::vector<CORVAPt*> around;
    cloud.GetCloudGrid(3.0f * a)->GetPointsInRadius(centre.x, centre.y, centre.z, around, 2.0f);
    const CORVAPt* best = nullptr;
    float up[3] = {0.0f, 0.0f, 0.0f};
    for (CORVAPt* p : around) {
        float normal[3];
        // Points whose normal cannot be estimated are passed over. The strict comparison keeps the
        // first of several equally steep normals, so the result depends on the order in which the
        // grid returns the points.
        if (cloud.EstimateNormalAtPoint(static_cast<int>(p - cloud.m_vPoints.data()), 3.5f * a, normal) == 0 &&
            (!best || std::fabs(normal[2]) > std::fabs(up[2]))) {
            best = p;
            std::copy(normal, normal + 3, up);
        }
    }
    if (!best)
        return -1;
    // Goes back through the nearest-point search by coordinates, so where points coincide the seed
    // is the one that search picks, which need not be the index of best.
    const int seed = static_cast<int>(cloud.FindNearestPoint(best->x, best->y, best->z) - cloud.m_vPoints.data());
    CORVADetectPlane detector;
    CObjPtCloud region;
    CObjPlane plane(0);
    if (detector.DetectFromPointWithBox(cloud, seed, 5.0f * a, 5.0f * a, 5.0f * a, 20.0f * Pi / 180.0f, region, plane,
                                        1) != 0)
        return -1;
    plane.GetNormal(direction[0], direction[1], direction[2]);
    // A plane's normal can come out with either sign; turning it to z >= 0 makes the direction
    // comparable with the tool's.
    if (direction[2] < 0.0f)
        for (int c = 0; c < 3; ++c)
            direction[c] = -direction[c];
    // The axis point is the centroid of the grown region, not the seed. The sums are kept in
    // double because a float total over many points would lose digits, and the test compares the
    // result exactly.
    double mean[3] = {0.0, 0.0, 0.0};
    for (const CORVAPt& p : region.m_vPoints) {
        mean[0] += p.x;
        mean[1] += p.y;
        mean[2] += p.z;
    }
    for (int c = 0; c < 3; ++c)
        point[c] = static_cast<float>(mean[c] / region.GetNumPoints());
    return 0;
}

TEST(InlayAxis, AutomaticSearchGivesThePlainSearchsAxisOnAnyThreadCount)
{
    orvena::test::ToolDocument doc;
    for (const float tilt : {0.0f, 20.0f}) {
        CavityShape shape;
        shape.tiltDegrees = tilt;
        CObjPtCloud source = orvena::test::MakeCavityCloud(shape, 0.03f);
        for (CORVAPt& p : source.m_vPoints)
            p.tag = 5;
        float expectedPoint[3], expectedDirection[3];
        // The plain search gets its own copy, as it recomputes the box and the average distance of
        // the cloud it is given.
        CObjPtCloud plain = source;
        ASSERT_EQ(PlainAxisSearch(plain, expectedPoint, expectedDirection), 0);
        for (const int threads : {1, 16}) {
            SCOPED_TRACE(testing::Message() << "tilt " << tilt << ", threads " << threads);
            orvena::objects::SetMeshLoopThreadOverride(threads);
            CObjPtCloud cloud = source;
            CORVAPLInlayTools tools;
            float point[3], direction[3];
            const int result = tools.FindAxisOfCloud(cloud, 1.0f, point, direction);
            // The override is global, so it is reset right after the search and before the ASSERT,
            // which could leave the test and pass the thread count on to later ones.
            orvena::objects::SetMeshLoopThreadOverride(0);
            ASSERT_EQ(result, 0);
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(point[c], expectedPoint[c]) << c;
                EXPECT_EQ(direction[c], expectedDirection[c]) << c;
            }
            EXPECT_TRUE(std::all_of(cloud.m_vPoints.begin(), cloud.m_vPoints.end(), [](const CORVAPt& p) {
                return p.tag == 5;
            })) << "the search leaves the marks as they were";
        }
    }
}

TEST(InlayAxis, APlacedPointInTheDocumentGoesIntoEveryAxisSearch)
{
    orvena::test::ToolDocument doc;
    // A point on the cavity's wall at +x, where the surface leans towards -x.
    CavityShape shape;
    const float wallX = CavityShape::HalfX - 0.4f;
    auto* placed = new CObjPtCloud;
    CORVAPt p;
    p.x = wallX;
    p.y = 0.0f;
    p.z = shape.Height(wallX, 0.0f);
    placed->AddPoint(p);
    placed->ComputeBoundingBox();
    // A dense cloud is added ahead of the placed point, so the search must pick out the one-point
    // object and cannot simply take the first cloud in the document.
    auto* other = new CObjPtCloud(orvena::test::MakeCavityCloud(shape, 0.1f));
    doc.doc.AddObject(nullptr, other, 0);
    doc.doc.AddObject(nullptr, placed, 0);
    struct Case {
        const char* name;
        float step;
    };
    for (const Case c : {Case{"this cloud", 0.05f}, Case{"another cloud", 0.08f}}) {
        SCOPED_TRACE(c.name);
        CObjPtCloud cloud = orvena::test::MakeCavityCloud(shape, c.step);
        CORVAPLInlayTools tools;
        float point[3], direction[3];
        ASSERT_EQ(tools.FindAxisOfCloud(cloud, 0.5f, point, direction), 0);
        // Exact equality: the axis goes through the placed point itself, not through the nearest
        // sample or a fitted centre.
        EXPECT_EQ(point[0], p.x);
        EXPECT_EQ(point[1], p.y);
        EXPECT_EQ(point[2], p.z);
        // The upright cavity's floor normal has x = 0, whereas a unit normal with x below -0.7
        // leans more than 44 degrees towards -x, which only the wall can give.
        EXPECT_LT(direction[0], -0.7f) << "the wall's normal, not the floor's";
        EXPECT_GE(direction[2], 0.0f);
    }
    // Too few points near the placed point: no axis, and no automatic one.
    CObjPtCloud far = orvena::test::MakeCavityCloud(shape, 0.05f);
    for (CORVAPt& q : far.m_vPoints)
        q.x += 20.0f;
    // The points were moved directly, so the stored box has to be brought up to date before the
    // search.
    far.ComputeBoundingBox();
    CORVAPLInlayTools tools;
    float point[3], direction[3];
    // The shifted cloud still holds a complete cavity floor, so a result of 0 here would mean that
    // the search had fallen back to the automatic way.
    EXPECT_EQ(tools.FindAxisOfCloud(far, 0.5f, point, direction), -1);
}

TEST(InlayAxis, StepsRefuseCloudsTooSmallForTheirFits)
{
    orvena::test::ToolDocument doc;
    CObjPtCloud pair;
    CORVAPt a, b;
    b.x = 1.0f;
    pair.AddPoint(a);
    pair.AddPoint(b);
    pair.ComputeBoundingBox();
    CORVAPLInlayTools tools;
    float point[3] = {0.0f, 0.0f, 0.0f}, direction[3];
    // The radius of 5 takes in both points, which lie 1 apart, so the refusal comes from their
    // number: two points do not determine a plane.
    EXPECT_EQ(tools.AxisFromPoint(pair, 5.0f, point, direction), -1);
    EXPECT_EQ(tools.FindAxisAutomatically(pair, point, direction), -1);
    EXPECT_EQ(tools.RefineAxisByPlane(pair, point, direction), -1);
    CObjPtCloud empty;
    EXPECT_EQ(tools.FindAxisOfCloud(empty, 1.0f, point, direction), -1);
    CObjPtCloud curve;
    EXPECT_EQ(tools.FindBaseOfCloud(empty, curve, point, direction, -1.0f), -1);
    // A mesh without points or triangles has to be refused with -1 like the empty cloud.
    CObjTriMesh noTriangles;
    EXPECT_EQ(tools.FindBaseOfMesh(noTriangles, curve, point, direction, -1.0f), -1);
}

}   // namespace
