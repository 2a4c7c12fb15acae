/*
 * Projects points and polylines onto a flat grid with a square hole and checks which feet are
 * accepted, where they land and how they are tagged. The fixture gives each test a fresh copy of
 * that mesh, so a test may change it freely. The projector must know its mesh before a search:
 * SetTargetMesh and PrepareMesh hand it over separately, while ProjectPoints and ProjectCurve take
 * it as an argument. Calls return 0 on success and -1 on failure. A radius of zero or more asks
 * for the nearest foot within that distance, a negative one for projection along a given
 * direction.
 */
#include "mesh/meshing/CORVAProjectCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "mesh/meshing/CORVAMWTriangulation.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVAView.h"
#include "support/MeshShapes.h"

namespace {

// A 10 × 10 grid of unit squares in z = 0 (normals +z) with the four
// squares [4, 6]² cut out: an outer border and one square hole.
CObjTriMesh MakeGridWithHole()
{
    // The squares are picked by triangle centroid, whose coordinates end in a third or two thirds,
    // such as 4.33 or 4.67. None falls on the limits 4 and 6, so the strict comparisons leave no
    // doubtful case. Eight triangles go.
    CObjTriMesh mesh = orvena::test::MakeGrid(10, 10);
    for (CORVAMeshTri& t : mesh.m_vTriangles) {
        const CORVAPt& a = mesh.m_vPoints[static_cast<size_t>(t.i0)];
        const CORVAPt& b = mesh.m_vPoints[static_cast<size_t>(t.i1)];
        const CORVAPt& c = mesh.m_vPoints[static_cast<size_t>(t.i2)];
        const float cx = (a.x + b.x + c.x) / 3.0f, cy = (a.y + b.y + c.y) / 3.0f;
        t.tag = (cx > 4.0f && cx < 6.0f && cy > 4.0f && cy < 6.0f) ? -1 : 0;
    }
    mesh.PurgeDeletedTriangles();
    // Only the grid point (5, 5) loses all its triangles. The points on the rim are still used by
    // the squares around the hole and must stay.
    mesh.RemoveUnusedVertices();
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

CORVAPt Point(float x, float y, float z)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    // The value 77 can't pass for a result: it is neither -1, the tag of a refused point, nor a
    // multiple of 3, as the tag of an accepted one is. A projection that forgets to write the tag
    // is therefore noticed.
    p.tag = 77;
    return p;
}

CObjPtCloud Cloud(const std::vector<CORVAPt>& points)
{
    CObjPtCloud cloud;
    for (const CORVAPt& p : points)
        cloud.AddPoint(p);
    cloud.ComputeBoundingBox();
    return cloud;
}

// Whether (x, y) lies in the closed xy footprint of triangle t.
bool TriangleHolds(const CObjTriMesh& mesh, int t, float x, float y)
{
    // The point splits the triangle into three, one per edge, whose areas add up to the whole only
    // if it lies inside. For corners (0, 0), (1, 0), (0, 1) the doubled area is 1: the point
    // (0.25, 0.25) gives 0.25 + 0.5 + 0.25 = 1, but (1, 1) gives 3. Heights are ignored, and the
    // sign is dropped, so the winding doesn't matter.
    const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
    float area = 0.0f;
    float parts = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const CORVAPt& a = mesh.m_vPoints[static_cast<size_t>(tri.Corner(k))];
        const CORVAPt& b = mesh.m_vPoints[static_cast<size_t>(tri.Corner((k + 1) % 3))];
        const CORVAPt& c = mesh.m_vPoints[static_cast<size_t>(tri.Corner((k + 2) % 3))];
        if (k == 0)
            area = std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
        parts += std::fabs((b.x - x) * (a.y - y) - (b.y - y) * (a.x - x));
    }
    return std::fabs(parts - area) < 1e-4f;
}

// The override holds the address of view, so view must be declared before it: members are built
// from top to bottom and destroyed in reverse, which keeps view alive for as long as afx refers to
// it.
class CORVAProjectCurveTest : public ::testing::Test {
protected:
    CORVAView view;
    CORVAAfxObject::ScopedOverride afx{nullptr, &view, nullptr};
    CObjTriMesh mesh = MakeGridWithHole();
};

TEST_F(CORVAProjectCurveTest, NearestFeetAreTheClosestInnerPointsAndBorderFeetAreRefused)
{
    struct Case {
        std::string name;
        CORVAPt point;
        bool accepted;
        float foot[3];
        float normal[3];
    };
    // The accepted points lie at least 0.07 from the nearest edge line in plan, so their feet
    // aren't moved inward and must match exactly. Over the hole, the rim is about 1.4 away from
    // (5, 5, 1), well within the radius of 5, so that point is refused for its border foot and not
    // for distance.
    const Case cases[] = {
        {"above the surface", Point(2.3f, 2.6f, 1.0f), true, {2.3f, 2.6f, 0.0f}, {0, 0, 1}},
        {"below it: the normal turns to the face's side", Point(7.3f, 1.6f, -0.5f), true, {7.3f, 1.6f, 0}, {0, 0, 1}},
        {"on the surface: the face normal", Point(0.5f, 8.7f, 0.0f), true, {0.5f, 8.7f, 0}, {0, 0, 1}},
        {"over the hole: the foot is on its rim", Point(5.0f, 5.0f, 1.0f), false, {}, {}},
        {"near the hole: a foot on a rim edge", Point(4.5f, 5.3f, 1.0f), false, {}, {}},
        {"beside the outer border", Point(-0.5f, 3.3f, 0.5f), false, {}, {}},
        {"beside an outer corner", Point(-0.5f, -0.5f, 0.3f), false, {}, {}},
        {"out of reach", Point(30.0f, 30.0f, 1.0f), false, {}, {}},
    };
    CORVAProjectCurve projector;
    std::vector<CORVAPt> points;
    for (const Case& c : cases)
        points.push_back(c.point);
    const CObjPtCloud source = Cloud(points);
    projector.SetTargetMesh(&mesh);
    CObjPtCloud work;
    // Unlike ProjectPoints, this call keeps one output point per input point, refused ones
    // included, which is why the loop below can pair results and cases by index.
    ASSERT_EQ(projector.ProjectPointsNearest(source, work, 5.0f), 0);
    ASSERT_EQ(work.GetNumPoints(), source.GetNumPoints());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const CORVAPt& r = work.m_vPoints[i];
        if (!c.accepted) {
            EXPECT_EQ(r.tag, -1);
            // A refused point keeps its own position; only the tag tells it from a foot.
            EXPECT_EQ(r.x, c.point.x);
            EXPECT_EQ(r.z, c.point.z);
            continue;
        }
        ASSERT_GE(r.tag, 0);
        // The tag of a foot is three times its triangle's index, so dividing by 3 gives the
        // triangle back.
        EXPECT_EQ(r.tag % 3, 0);
        EXPECT_TRUE(TriangleHolds(mesh, r.tag / 3, r.x, r.y));
        EXPECT_NEAR(r.x, c.foot[0], 1e-5f);
        EXPECT_NEAR(r.y, c.foot[1], 1e-5f);
        EXPECT_NEAR(r.z, c.foot[2], 1e-5f);
        EXPECT_NEAR(r.nx, c.normal[0], 1e-5f);
        EXPECT_NEAR(r.ny, c.normal[1], 1e-5f);
        EXPECT_NEAR(r.nz, c.normal[2], 1e-5f);
        EXPECT_EQ(r.colour, 0x00D0D0C0u);
    }
}

TEST_F(CORVAProjectCurveTest, FeetCloseToAnEdgeLineMoveInsideAndMarkersShowEveryFootFound)
{
    CORVAProjectCurve projector;
    projector.SetTargetMesh(&mesh);
    projector.SetMarkers(true);
    float foot[3];
    // 0.0004 from the inner edge x = 3: moved 0.001 toward the centroid.
    const float near[3] = {3.0004f, 2.5f, 0.3f};
    const CORVAMeshTri* tri = projector.FindFootPoint(near, 5.0f, foot);
    ASSERT_NE(tri, nullptr);
    const int t = mesh.GetTriangleIndex(tri);
    float centre[3];
    mesh.GetTriangleCenter(t, centre);
    // The foot lies in z = 0 like the centroid, so the step toward it has no z part.
    const float d0[3] = {centre[0] - near[0], centre[1] - near[1], 0.0f - 0.0f};
    const float len = std::sqrt(d0[0] * d0[0] + d0[1] * d0[1]);
    // In either split of the square, the centroid is 0.333 away in x and 0.167 in y, so a step of
    // 0.001 adds about 0.0009 to x and the foot ends near 3.0013.
    EXPECT_NEAR(foot[0], near[0] + 0.001f * d0[0] / len, 2e-6f);
    EXPECT_NEAR(foot[1], near[1] + 0.001f * d0[1] / len, 2e-6f);
    EXPECT_GT(foot[0], 3.0004f);
    // Far from every edge line the foot stays.
    const float inner[3] = {2.3f, 2.6f, 1.0f};
    ASSERT_NE(projector.FindFootPoint(inner, 5.0f, foot), nullptr);
    EXPECT_FLOAT_EQ(foot[0], 2.3f);
    EXPECT_FLOAT_EQ(foot[1], 2.6f);
    // Refused at the rim: a marker in the other colour; out of reach: none.
    const float rim[3] = {5.0f, 5.0f, 1.0f};
    EXPECT_EQ(projector.FindFootPoint(rim, 5.0f, foot), nullptr);
    const float far[3] = {50.0f, 50.0f, 0.0f};
    EXPECT_EQ(projector.FindFootPoint(far, 5.0f, foot), nullptr);
    const auto& lines = view.GetMarkerLines();
    // Four searches leave three markers: two accepted feet, then the one refused at the rim. The
    // order of the lines is the order of the calls.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].colour, lines[1].colour);
    EXPECT_NE(lines[0].colour, lines[2].colour);
    EXPECT_FLOAT_EQ(lines[2].ends[0], 5.0f);
    EXPECT_FLOAT_EQ(lines[2].ends[5], 0.0f);

    // Onto the centroid when it is nearer than the step.
    float p[3] = {0.0f, 0.0005f, 0.0f};
    const float a[3] = {0, 0, 0}, b[3] = {0.001f, 0, 0}, c[3] = {0, 0.001f, 0};
    projector.NudgeIntoTriangle(p, a, b, c);
    EXPECT_FLOAT_EQ(p[0], 0.001f / 3.0f);
    EXPECT_FLOAT_EQ(p[1], 0.001f / 3.0f);
}

TEST_F(CORVAProjectCurveTest, ProjectPointsKeepsTheFeetInSourceOrderAndNeedsTwo)
{
    CORVAProjectCurve projector;
    const CObjPtCloud cloud = Cloud({Point(1.5f, 1.2f, 2.0f), Point(5.0f, 5.0f, 1.0f), Point(8.2f, 8.6f, -1.0f)});
    CObjPtCloud result;
    ASSERT_EQ(projector.ProjectPoints(cloud, mesh, result, 5.0f, nullptr), 0);
    // The middle point hovers over the hole and is dropped, not kept with tag -1, so indices in
    // the result no longer match those of the source.
    ASSERT_EQ(result.GetNumPoints(), 2);
    EXPECT_FLOAT_EQ(result.m_vPoints[0].x, 1.5f);
    EXPECT_FLOAT_EQ(result.m_vPoints[1].x, 8.2f);
    // A new projector has markers off and no target, so ProjectPoints has set both. It keeps the
    // address of the caller's mesh, not a copy, and that mesh must outlive later searches.
    EXPECT_TRUE(projector.GetMarkers());
    EXPECT_EQ(projector.GetTargetMesh(), &mesh);
    float box[6];
    result.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    // The box is given as pairs per axis: entry 0 is the smallest x and entry 1 the largest.
    EXPECT_LE(box[0], 1.5f);
    EXPECT_GE(box[1], 8.2f);

    // One foot is not enough; the result stays empty.
    const CObjPtCloud one = Cloud({Point(1.5f, 1.2f, 2.0f), Point(5.0f, 5.0f, 1.0f)});
    CObjPtCloud none;
    EXPECT_EQ(projector.ProjectPoints(one, mesh, none, 5.0f, nullptr), -1);
    EXPECT_EQ(none.GetNumPoints(), 0);
    // Radius 0 is still the nearest-foot search, which reaches nothing off
    // the surface.
    const CObjPtCloud above = Cloud({Point(1.5f, 1.2f, 0.5f), Point(2.5f, 7.2f, 0.5f)});
    CObjPtCloud touched;
    EXPECT_EQ(projector.ProjectPoints(above, mesh, touched, 0.0f, nullptr), -1);
    EXPECT_EQ(touched.GetNumPoints(), 0);
    // A mesh without triangles, or with a corner outside its points, fails.
    CObjTriMesh empty;
    EXPECT_EQ(projector.ProjectPoints(cloud, empty, none, 5.0f, nullptr), -1);
    CObjTriMesh broken = orvena::test::MakeGrid(2, 2);
    // Index 99 lies far beyond the points of this small grid. The call has to fail before it reads
    // such a corner, and leave the result empty.
    broken.m_vTriangles[1].i2 = 99;
    EXPECT_EQ(projector.ProjectPoints(cloud, broken, none, 5.0f, nullptr), -1);
    EXPECT_EQ(none.GetNumPoints(), 0);
}

TEST_F(CORVAProjectCurveTest, AlongTheViewPointsLandOnTheFirstSurfaceFacingTheViewer)
{
    // A second, smaller grid 2 mm above the first, over x, y in [0, 3]: an
    // overhang for the points below it.
    CObjTriMesh roof = orvena::test::MakeGrid(3, 3);
    for (CORVAPt& p : roof.m_vPoints)
        p.z = 2.0f;
    // The heights were written straight into the points, so the stored box still describes the
    // grid at z = 0 until it is computed again.
    roof.ComputeBoundingBox();
    mesh.AppendMesh(roof);
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();

    const float down[3] = {0.0f, 0.0f, -1.0f};
    const CObjPtCloud cloud = Cloud({Point(1.5f, 1.5f, 1.0f), Point(7.3f, 2.6f, 0.5f), Point(5.0f, 5.0f, 1.0f)});
    CORVAProjectCurve projector;
    CObjPtCloud result;
    // The direction is the one the viewer looks in. The whole line through a point is searched,
    // not just the part ahead of it, so the first point goes up from z = 1 to the roof at 2. The
    // third meets only the hole and is dropped.
    ASSERT_EQ(projector.ProjectPoints(cloud, mesh, result, -1.0f, down), 0);
    ASSERT_EQ(result.GetNumPoints(), 2);
    EXPECT_FLOAT_EQ(result.m_vPoints[0].z, 2.0f);   // onto the overhang, though the point lies below it
    EXPECT_FLOAT_EQ(result.m_vPoints[1].z, 0.0f);
    EXPECT_FLOAT_EQ(result.m_vPoints[1].x, 7.3f);
    EXPECT_FLOAT_EQ(result.m_vPoints[1].y, 2.6f);
    EXPECT_FLOAT_EQ(result.m_vPoints[1].nz, 1.0f);   // toward the eye

    // Seen from below every triangle faces away: nothing is projected.
    const float up[3] = {0.0f, 0.0f, 1.0f};
    CObjPtCloud none;
    EXPECT_EQ(projector.ProjectPoints(cloud, mesh, none, -1.0f, up), -1);
    EXPECT_EQ(none.GetNumPoints(), 0);
}

TEST_F(CORVAProjectCurveTest, ManyPointsGiveTheFeetOfThePlainSearchOnAnyNumberOfThreads)
{
    // Enough points for the sorted, hinted search on stored bounds.
    CObjPtCloud cloud;
    const int n = CORVAProjectCurve::BoundsFrom + 4000;
    for (int i = 0; i < n; ++i) {
        // x repeats after 1000 points and y after 997, which share no divisor, so a pair comes
        // back only after 997,000 points. They spread from -1 to almost 11, beyond the outer
        // border and over the hole.
        const float x = -1.0f + 12.0f * static_cast<float>((i * 37) % 1000) / 1000.0f;
        const float y = -1.0f + 12.0f * static_cast<float>((i * 91) % 997) / 997.0f;
        cloud.AddPoint(Point(x, y, 0.8f * std::sin(static_cast<float>(i))));
    }
    cloud.ComputeBoundingBox();
    std::vector<CObjPtCloud> results(2);
    for (int run = 0; run < 2; ++run) {
        orvena::objects::SetMeshLoopThreadOverride(run == 0 ? 1 : 8);
        // Each run projects onto its own copy, so neither finds what the other stored with its
        // mesh, and the fixture's mesh stays plain for the comparison below.
        CObjTriMesh copy = mesh;
        CORVAProjectCurve projector;
        ASSERT_EQ(projector.ProjectPoints(cloud, copy, results[static_cast<size_t>(run)], 3.0f, nullptr), 0);
    }
    // The thread count applies to the whole process, so it is reset here or later tests would run
    // with 8.
    orvena::objects::SetMeshLoopThreadOverride(0);
    ASSERT_EQ(results[0].GetNumPoints(), results[1].GetNumPoints());
    // The surface covers 96 of the 144 square units sampled, about two thirds, so more than half
    // the points get a foot. None is farther than 1.7 from the mesh, so the misses come from the
    // borders, not from the radius of 3.
    ASSERT_GT(results[0].GetNumPoints(), n / 2);
    ASSERT_LT(results[0].GetNumPoints(), n);
    // One point at a time, unsorted and without hints, on a mesh whose grid
    // holds no stored bounds.
    CORVAProjectCurve single;
    single.SetTargetMesh(&mesh);
    int k = 0;
    for (const CORVAPt& p : cloud.m_vPoints) {
        float foot[3];
        // Passing the address of x relies on x, y and z lying next to each other in the point.
        const CORVAMeshTri* tri = single.FindFootPoint(&p.x, 3.0f, foot);
        if (tri == nullptr)
            continue;
        // k counts accepted feet only, since the results hold no refused points. It stays in step
        // just as long as both searches accept the same points in the same order.
        ASSERT_LT(k, results[0].GetNumPoints());
        for (const CObjPtCloud& r : results) {
            const CORVAPt& a = r.m_vPoints[static_cast<size_t>(k)];
            // The coordinates are compared exactly: sorting, hints and threads may change the
            // speed, but not one bit of a foot or the triangle chosen.
            ASSERT_TRUE(a.x == foot[0] && a.y == foot[1] && a.z == foot[2] && a.tag == 3 * mesh.GetTriangleIndex(tri))
                << k;
        }
        ++k;
    }
    EXPECT_EQ(k, results[0].GetNumPoints());
}

TEST(CORVAProjectCurveConstruction, StartsEmptyAndDeletesItsLoopsSkippingNulls)
{
    auto projector = std::make_unique<CORVAProjectCurve>();
    EXPECT_EQ(projector->GetTargetMesh(), nullptr);
    EXPECT_FALSE(projector->GetMarkers());
    EXPECT_TRUE(projector->BorderLoops().empty());
    EXPECT_TRUE(projector->GetEdgeLoops().empty());
    // Null entries before and after a real loop check that destruction passes over both and still
    // frees the cloud between them.
    projector->BorderLoops().push_back(nullptr);
    projector->BorderLoops().push_back(std::make_unique<CObjPtCloud>());
    projector->BorderLoops().push_back(nullptr);
    projector.reset();   // the sanitizer build sees any leak or bad delete

    const CORVAMWTriangulation triangulation;
    EXPECT_EQ(triangulation.SampleLimit, 400);
    EXPECT_EQ(triangulation.ReportProgress, 0);
    EXPECT_EQ(triangulation.ProgressTotal, 0);
    EXPECT_EQ(triangulation.ProgressCount, 0);
    EXPECT_EQ(triangulation.ConstraintMesh, nullptr);
    EXPECT_TRUE(triangulation.ExistingEdges.empty());
}

}   // namespace

namespace {

// Largest distance between consecutive points of a polyline.
float LargestStep(const CObjPtCloud& cloud)
{
    // A polyline with fewer than two points has no step and gives 0.
    float largest = 0.0f;
    for (size_t i = 1; i < cloud.m_vPoints.size(); ++i) {
        const CORVAPt& a = cloud.m_vPoints[i - 1];
        const CORVAPt& b = cloud.m_vPoints[i];
        largest = std::max(largest, std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) +
                                              (b.z - a.z) * (b.z - a.z)));
    }
    return largest;
}

TEST_F(CORVAProjectCurveTest, APolylineFollowsTheSurfaceBetweenItsFeet)
{
    CORVAProjectCurve projector;
    // ProjectPolyline takes no mesh, so PrepareMesh has to come first; it also collects the border
    // loops.
    ASSERT_EQ(projector.PrepareMesh(mesh), 0);
    // The outer border and the hole.
    EXPECT_EQ(projector.BorderLoops().size(), 2u);
    const CObjPtCloud polyline = Cloud({Point(1.2f, 1.3f, 0.5f), Point(3.7f, 1.9f, 0.5f), Point(3.6f, 3.4f, 0.4f)});
    CObjPtCloud result;
    ASSERT_EQ(projector.ProjectPolyline(polyline, false, result, 2.0f, nullptr), 0);
    ASSERT_GT(result.GetNumPoints(), 5);
    EXPECT_FLOAT_EQ(result.m_vPoints.front().x, 1.2f);
    EXPECT_FLOAT_EQ(result.m_vPoints.back().y, 3.4f);
    for (const CORVAPt& p : result.m_vPoints)
        EXPECT_NEAR(p.z, 0.0f, 1e-6f);
    // Section points lie on the mesh edges between the feet: no step is
    // longer than a triangle.
    EXPECT_LT(LargestStep(result), 1.5f);
}

TEST_F(CORVAProjectCurveTest, APairAcrossTheHoleIsJoinedAlongItsRim)
{
    CORVAProjectCurve projector;
    const CObjPtCloud polyline = Cloud({Point(2.5f, 5.1f, 0.3f), Point(7.5f, 4.9f, 0.3f)});
    CObjPtCloud result;
    // ProjectCurve gets the mesh as an argument, so this projector needs no PrepareMesh call.
    ASSERT_EQ(projector.ProjectCurve(polyline, mesh, 2.0f, result, nullptr), 0);
    ASSERT_GT(result.GetNumPoints(), 4);
    EXPECT_FLOAT_EQ(result.m_vPoints.front().x, 2.5f);
    EXPECT_FLOAT_EQ(result.m_vPoints.back().x, 7.5f);
    bool atLeftRim = false, atRightRim = false;
    for (const CORVAPt& p : result.m_vPoints) {
        // The margin of 0.001 lets points on the rims at x = 4 and x = 6 pass despite rounding.
        EXPECT_FALSE(p.x > 4.001f && p.x < 5.999f) << p.x;
        atLeftRim = atLeftRim || std::fabs(p.x - 4.0f) < 1e-4f;
        atRightRim = atRightRim || std::fabs(p.x - 6.0f) < 1e-4f;
    }
    EXPECT_TRUE(atLeftRim && atRightRim);
    // x never runs backwards along the way.
    for (size_t i = 1; i < result.m_vPoints.size(); ++i)
        EXPECT_GE(result.m_vPoints[i].x, result.m_vPoints[i - 1].x - 1e-5f);
}

TEST_F(CORVAProjectCurveTest, UnprojectedEndsOfAnOpenCurveStayAsTheyAre)
{
    CORVAProjectCurve projector;
    ASSERT_EQ(projector.PrepareMesh(mesh), 0);
    // With a radius of 2, the points at x = -9, -3 and 13 are out of reach, the last two being 3
    // from the border. Only 1.3 and 3.5 get feet, so the result starts at -3 and ends at 13, while
    // -9 is dropped.
    const CObjPtCloud polyline = Cloud({Point(-9.0f, 2.5f, 0.0f), Point(-3.0f, 2.5f, 0.0f), Point(1.3f, 2.6f, 0.2f),
                                        Point(3.5f, 2.7f, 0.2f), Point(13.0f, 2.5f, 0.0f)});
    CObjPtCloud result;
    ASSERT_EQ(projector.ProjectPolyline(polyline, false, result, 2.0f, nullptr), 0);
    ASSERT_GE(result.GetNumPoints(), 4);
    // The point before the first foot and the one after the last, nothing
    // farther out.
    EXPECT_FLOAT_EQ(result.m_vPoints.front().x, -3.0f);
    EXPECT_EQ(result.m_vPoints.front().tag, -1);
    EXPECT_FLOAT_EQ(result.m_vPoints[1].x, 1.3f);
    EXPECT_FLOAT_EQ(result.m_vPoints.back().x, 13.0f);
    EXPECT_EQ(result.m_vPoints.back().tag, -1);

    // One foot is not enough; a negative radius needs a direction; a plane
    // is no curve.
    const CObjPtCloud one = Cloud({Point(-3.0f, 2.5f, 0.0f), Point(1.5f, 2.5f, 0.2f)});
    CObjPtCloud none;
    EXPECT_EQ(projector.ProjectPolyline(one, false, none, 2.0f, nullptr), -1);
    EXPECT_EQ(projector.ProjectPolyline(polyline, false, none, -1.0f, nullptr), -1);
    EXPECT_EQ(none.GetNumPoints(), 0);
    CObjTriMesh other = orvena::test::MakeGrid(2, 2);
    // The first argument may be a cloud or a mesh as far as the compiler is concerned, so the
    // wrong kind of object is reported by the return value.
    EXPECT_EQ(projector.ProjectCurve(other, mesh, 2.0f, none, nullptr), -1);
}

}   // namespace
