/*
 * Checks that a polygon given as a point cloud is cut into triangles that index its points, first
 * through TriangulatePolygon, then through MeshPolygon and the document command. Shapes are
 * written as flat (u, v) lists and laid in a tilted plane by MakePolygon. The returned indices are
 * looked up in the flat list again, so areas are worked out in doubles, apart from the rounding of
 * the float cloud. That works only while the cloud keeps the order of the list. Further tests
 * compare reused, fresh and per-thread instances, which must agree because the class keeps a
 * working polygon between calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "mesh/topology/CORVAMeshConvexPolygon.h"
#include "objects/CORVAMeshTri.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/testing/TestDoubles.h"
#include "support/MeshShapes.h"

namespace {

struct Pt2 {
    double u, v;
};

// The plane the polygons are laid in: tilted so that no axis is special.
const double Origin[3] = {3.0, -2.0, 5.0};
// AxisU and AxisV have unit length and are perpendicular (0.6 * -0.48 + 0.8 * 0.36 = 0), so
// lengths and areas in (u, v) are the same in space. The radius and area checks below depend on
// this.
const double AxisU[3] = {0.6, 0.8, 0.0};
const double AxisV[3] = {-0.48, 0.36, 0.8};
const float Normal[3] = {0.64f, -0.48f, 0.6f};   // AxisU x AxisV

// Point i of the cloud is points[i], which lets the tests use triangle indices on the flat list.
// For example (1, 0) lands on (3.6, -1.2, 5).
CObjPtCloud MakePolygon(const std::vector<Pt2>& points)
{
    CObjPtCloud cloud;
    for (const Pt2& p : points) {
        CORVAPt pt;
        pt.x = static_cast<float>(Origin[0] + p.u * AxisU[0] + p.v * AxisV[0]);
        pt.y = static_cast<float>(Origin[1] + p.u * AxisU[1] + p.v * AxisV[1]);
        pt.z = static_cast<float>(Origin[2] + p.u * AxisU[2] + p.v * AxisV[2]);
        cloud.AddPoint(pt);
    }
    return cloud;
}

// Shoelace sum, positive for a counterclockwise list and negative for a clockwise one. The modulo
// closes the ring from the last point to the first. The unit square sums to 0 + 1 + 1 + 0 = 2 and
// gives 1; listed clockwise it gives -1. An empty list gives 0.
double SignedArea(const std::vector<Pt2>& poly)
{
    double a = 0.0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Pt2& p = poly[i];
        const Pt2& q = poly[(i + 1) % poly.size()];
        a += p.u * q.v - q.u * p.v;
    }
    return 0.5 * a;
}

// Half the cross product of two sides, with the same sign rule as SignedArea. The indices are not
// checked here, so callers have to know that they lie within poly.
double TriangleArea(const std::vector<Pt2>& poly, const CORVAMeshTri& t)
{
    const Pt2& a = poly[t.i0];
    const Pt2& b = poly[t.i1];
    const Pt2& c = poly[t.i2];
    return 0.5 * ((b.u - a.u) * (c.v - a.v) - (b.v - a.v) * (c.u - a.u));
}

// Starts at (radius, 0); clockwise negates the angle, so the same corners come in the opposite
// order.
std::vector<Pt2> Regular(int n, double radius, bool clockwise)
{
    std::vector<Pt2> poly;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n * (clockwise ? -1.0 : 1.0);
        poly.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    return poly;
}

std::vector<Pt2> Reversed(std::vector<Pt2> poly) { return std::vector<Pt2>(poly.rbegin(), poly.rend()); }

struct PolygonCase {
    std::string name;
    std::vector<Pt2> points;
};

// The L turns inward at (1, 1) only, and its area is 6. The comb turns inward at four corners, (4,
// 1), (3, 1), (2, 1) and (1, 1), so a triangle drawn across the mouth of a gap would lie outside
// the polygon.
const std::vector<Pt2> LShape = {{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}};
const std::vector<Pt2> Star = {{0, 3},    {0.7, 1},     {2.8, 0.9},   {1.1, -0.4}, {1.8, -2.4},
                               {0, -1.2}, {-1.8, -2.4}, {-1.1, -0.4}, {-2.8, 0.9}, {-0.7, 1}};
const std::vector<Pt2> Comb = {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1},
                               {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};

// The clockwise entries are meshed with the same Normal as the others, so the orientation has to
// come from the points. The entries with collinear points have corners whose own triangle has no
// area.
std::vector<PolygonCase> Cases()
{
    return {
        {"triangle", {{0, 0}, {2, 0}, {0, 1}}},
        {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {"square_clockwise", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
        {"hexagon", Regular(6, 2.0, false)},
        {"hexagon_clockwise", Regular(6, 2.0, true)},
        {"regular_40", Regular(40, 10.0, false)},
        {"thin_sliver_quad", {{0, 0}, {10, 0}, {10, 0.05}, {0, 0.05}}},
        {"collinear_square_sides", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}},
        {"collinear_triangle_clockwise", Reversed({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 3}})},
        {"concave_l", LShape},
        {"concave_l_clockwise", Reversed(LShape)},
        {"concave_star", Star},
        {"concave_comb", Comb},
        {"concave_comb_clockwise", Reversed(Comb)},
        {"arrow", {{0, 0}, {3, 1}, {0, 2}, {1, 1}}},
    };
}

class TriangulatePolygonTable : public ::testing::TestWithParam<PolygonCase> {};

TEST_P(TriangulatePolygonTable, CutsNMinusTwoTrianglesThatTileThePolygonInItsOrientation)
{
    const PolygonCase& c = GetParam();
    const CObjPtCloud polygon = MakePolygon(c.points);
    CORVAMeshConvexPolygon triangulator;
    std::vector<CORVAMeshTri> triangles;
    ASSERT_EQ(triangulator.TriangulatePolygon(polygon, Normal, triangles), 0);
    const int n = static_cast<int>(c.points.size());
    ASSERT_EQ(static_cast<int>(triangles.size()), n - 2);

    const double area = SignedArea(c.points);
    // Turns the areas of a clockwise polygon positive, so one comparison serves both orientations.
    const double sign = area < 0.0 ? -1.0 : 1.0;
    // Leaves room for rounding, since a triangle over collinear points may come out slightly below
    // zero. The slack grows with the polygon: an area of 6 allows 7e-9.
    const double tolerance = 1e-9 + 1e-9 * std::fabs(area);
    double sumUnsigned = 0.0;
    std::vector<int> uses(n, 0);
    for (const CORVAMeshTri& t : triangles) {
        // Must stop the test on failure, because TriangleArea and uses are indexed with these
        // values next.
        ASSERT_TRUE(t.i0 >= 0 && t.i0 < n && t.i1 >= 0 && t.i1 < n && t.i2 >= 0 && t.i2 < n);
        EXPECT_TRUE(t.i0 != t.i1 && t.i1 != t.i2 && t.i2 != t.i0);
        // TriangulatePolygon fills in corners only; tag and nx keep their zeros. Normals are
        // expected from MeshPolygon.
        EXPECT_EQ(t.tag, 0);
        EXPECT_EQ(t.nx, 0.0f);
        const double a = sign * TriangleArea(c.points, t);
        // Every triangle runs the way the polygon does (none flipped).
        EXPECT_GE(a, -tolerance) << t.i0 << " " << t.i1 << " " << t.i2;
        sumUnsigned += std::fabs(a);
        ++uses[t.i0];
        ++uses[t.i1];
        ++uses[t.i2];
    }
    // Unsigned areas summing to the polygon's area: no overlap, no gap.
    EXPECT_NEAR(sumUnsigned, std::fabs(area), 1e-6 * std::max(1.0, std::fabs(area)));
    // The area sum can't reveal a skipped point on a straight side, as leaving it out changes no
    // area. Counting the uses does.
    for (int i = 0; i < n; ++i)
        EXPECT_GE(uses[i], 1) << "point " << i << " unused";
}

// The case name becomes part of the test name, so it has to be unique and may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Polygons, TriangulatePolygonTable, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<PolygonCase>& info) { return info.param.name; });

TEST(CORVAMeshConvexPolygon, TooFewPointsFailAndAppendNothing)
{
    CORVAMeshConvexPolygon triangulator;
    for (const std::vector<Pt2>& points : {std::vector<Pt2>{}, {{0, 0}}, {{0, 0}, {1, 0}}}) {
        // One triangle is already there, so the size check catches both an added triangle and a
        // cleared vector.
        std::vector<CORVAMeshTri> triangles(1);
        EXPECT_EQ(triangulator.TriangulatePolygon(MakePolygon(points), Normal, triangles), -1);
        EXPECT_EQ(triangles.size(), 1u);
    }
}

TEST(CORVAMeshConvexPolygon, TriangleGivesTwoZeroOneAndOutputIsAppended)
{
    CORVAMeshConvexPolygon triangulator;
    // The two existing entries have to stay in front, which puts the new triangle at index 2.
    std::vector<CORVAMeshTri> triangles(2);
    ASSERT_EQ(triangulator.TriangulatePolygon(MakePolygon({{0, 0}, {1, 0}, {0.5, 0.8}}), Normal, triangles), 0);
    ASSERT_EQ(triangles.size(), 3u);
    EXPECT_EQ(triangles[2].i0, 2);
    EXPECT_EQ(triangles[2].i1, 0);
    EXPECT_EQ(triangles[2].i2, 1);
}

// A line is not an error: five points still give 5 - 2 = 3 triangles and a return value of 0.
// Callers that need real area have to test for it themselves.
TEST(CORVAMeshConvexPolygon, AllCollinearPointsGiveDegenerateTrianglesOfNoArea)
{
    const std::vector<Pt2> line = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
    CORVAMeshConvexPolygon triangulator;
    std::vector<CORVAMeshTri> triangles;
    ASSERT_EQ(triangulator.TriangulatePolygon(MakePolygon(line), Normal, triangles), 0);
    ASSERT_EQ(triangles.size(), 3u);
    for (const CORVAMeshTri& t : triangles)
        EXPECT_NEAR(TriangleArea(line, t), 0.0, 1e-12);
}

TEST(CORVAMeshConvexPolygon, CollinearMiddlePointIsNotTheFirstEar)
{
    // Point 1 lies on the edge from 0 to 2: its ear is degenerate.
    const std::vector<Pt2> poly = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 1}};
    CORVAMeshConvexPolygon triangulator;
    std::vector<CORVAMeshTri> triangles;
    ASSERT_EQ(triangulator.TriangulatePolygon(MakePolygon(poly), Normal, triangles), 0);
    ASSERT_EQ(triangles.size(), 3u);
    // The middle index is taken as the tip of the ear, as in the 2, 0, 1 result for a single
    // triangle, where point 0 is the tip. Cutting at point 1 first would give a triangle without
    // area although proper ears exist.
    EXPECT_NE(triangles[0].i1, 1);
}

TEST(CORVAMeshConvexPolygon, ReusedInstanceMatchesFreshOne)
{
    // The sizes go 12, 6, 3, 7, 12, so leftovers from a larger polygon would show in a smaller
    // one, and the buffers also have to grow again.
    const std::vector<std::vector<Pt2>> polygons = {Regular(12, 3.0, false),
                                                    LShape,
                                                    {{0, 0}, {1, 0}, {0, 1}},
                                                    Regular(7, 1.0, true),
                                                    Comb};
    CORVAMeshConvexPolygon reused;
    for (const std::vector<Pt2>& poly : polygons) {
        const CObjPtCloud cloud = MakePolygon(poly);
        std::vector<CORVAMeshTri> a, b;
        CORVAMeshConvexPolygon fresh;
        ASSERT_EQ(reused.TriangulatePolygon(cloud, Normal, a), 0);
        ASSERT_EQ(fresh.TriangulatePolygon(cloud, Normal, b), 0);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].i0, b[i].i0);
            EXPECT_EQ(a[i].i1, b[i].i1);
            EXPECT_EQ(a[i].i2, b[i].i2);
        }
        // The working polygon still holds all its points after the cutting, so ears are not
        // removed from it.
        EXPECT_EQ(reused.GetWorkingPolygon().GetNumPoints(), static_cast<int>(poly.size()));
    }
}

// Calls the transform alone. Both orientations have to come out counterclockwise, so a clockwise
// polygon is turned over even though Normal is the same.
TEST(CORVAMeshConvexPolygon, WorkingPolygonIsCentredCounterClockwiseInTheXyPlane)
{
    for (bool clockwise : {false, true}) {
        CORVAMeshConvexPolygon triangulator;
        triangulator.TransformToPlaneFrame(MakePolygon(Regular(6, 2.0, clockwise)), Normal);
        const std::vector<CORVAPt>& pts = triangulator.GetWorkingPolygon().m_vPoints;
        double area = 0.0, cx = 0.0, cy = 0.0;
        for (size_t i = 0; i < pts.size(); ++i) {
            const CORVAPt& p = pts[i];
            const CORVAPt& q = pts[(i + 1) % pts.size()];
            area += 0.5 * (p.x * q.y - q.x * p.y);
            cx += p.x;
            cy += p.y;
            EXPECT_NEAR(p.z, 0.0f, 1e-5f);
            // The corners lie 2 from the centre before the transform; finding 2 again shows that
            // it neither scales nor shifts them off centre.
            EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y), 2.0f, 1e-5f);
        }
        EXPECT_GT(area, 0.0);
        EXPECT_NEAR(cx, 0.0, 1e-5);
        EXPECT_NEAR(cy, 0.0, 1e-5);
    }
}

TEST(CORVAMeshConvexPolygon, MeshPolygonBuildsAValidMeshFacingTheFittedNormal)
{
    const CObjPtCloud polygon = MakePolygon(Regular(8, 5.0, false));
    CORVAMeshConvexPolygon triangulator;
    CObjTriMesh mesh;
    // A null normal makes MeshPolygon fit one to the points.
    ASSERT_EQ(triangulator.MeshPolygon(polygon, mesh, nullptr), 0);
    EXPECT_EQ(mesh.GetNumPoints(), 8);
    ASSERT_EQ(mesh.GetNumTriangles(), 6);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(mesh);
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.oriented) << check.Describe();
    // Six triangles have 18 sides; 8 lie on the rim and the other 10 are 5 diagonals, each shared
    // by two triangles.
    EXPECT_EQ(check.boundaryEdges, 8);
    // The fitted normal may point either way; all triangles face the same side.
    const CORVAMeshTri& first = mesh.m_vTriangles[0];
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        EXPECT_GT(t.nx * first.nx + t.ny * first.ny + t.nz * first.nz, 0.99f);
    EXPECT_NEAR(std::fabs(first.nx * Normal[0] + first.ny * Normal[1] + first.nz * Normal[2]), 1.0f, 1e-4f);

    // On failure the target mesh has to stay empty, without even the points copied in.
    CObjTriMesh untouched;
    EXPECT_EQ(triangulator.MeshPolygon(MakePolygon({{0, 0}, {1, 1}}), untouched, Normal), -1);
    EXPECT_EQ(untouched.GetNumPoints(), 0);
    EXPECT_EQ(untouched.GetNumTriangles(), 0);
}

TEST(CORVAMeshConvexPolygon, OneInstancePerThreadGivesTheSerialResult)
{
    std::vector<CObjPtCloud> polygons;
    for (int i = 0; i < 64; ++i)
        polygons.push_back(MakePolygon(Regular(3 + i % 9, 1.0 + i, i % 2 == 1)));
    // Sized before the threads start, so that each iteration writes only its own element and no
    // vector of results is reallocated while shared.
    std::vector<std::vector<CORVAMeshTri>> serial(polygons.size()), parallel(polygons.size());
    CORVAMeshConvexPolygon one;
    for (size_t i = 0; i < polygons.size(); ++i)
        ASSERT_EQ(one.TriangulatePolygon(polygons[i], Normal, serial[i]), 0);
    // Starts at 1, which differs from both return codes, so an iteration that never ran shows up.
    // The checks wait until after the parallel block, which an ASSERT could not return out of.
    std::vector<int> results(polygons.size(), 1);
#pragma omp parallel num_threads(4)
    {
        // Declared inside the block, so each thread has its own working polygon.
        CORVAMeshConvexPolygon local;
#pragma omp for schedule(static)
        for (int i = 0; i < static_cast<int>(polygons.size()); ++i)
            results[i] = local.TriangulatePolygon(polygons[i], Normal, parallel[i]);
    }
    for (size_t i = 0; i < polygons.size(); ++i) {
        EXPECT_EQ(results[i], 0);
        ASSERT_EQ(serial[i].size(), parallel[i].size());
        for (size_t k = 0; k < serial[i].size(); ++k) {
            EXPECT_EQ(serial[i][k].i0, parallel[i][k].i0);
            EXPECT_EQ(serial[i][k].i1, parallel[i][k].i1);
            EXPECT_EQ(serial[i][k].i2, parallel[i][k].i2);
        }
    }
}

class MeshPolygonsCommandTest : public ::testing::Test {
protected:
    CObjPtCloud* AddCloud(const std::vector<Pt2>& points, const std::string& name)
    {
        auto* cloud = new CObjPtCloud(MakePolygon(points));
        cloud->SetName(name);
        cloud->ComputeBoundingBox();
        doc.AddObject(nullptr, cloud, 0);
        return cloud;
    }

    // The order matters: afx points at doc, so it is declared after doc and destroyed before it,
    // and services outlives both.
    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
};

// A cloud that fails doesn't stop the others, and its place is counted from 0: the pair is second
// in the list and is reported as cloud 1.
TEST_F(MeshPolygonsCommandTest, MeshesEachCloudBesideItAndReportsFailuresByPlace)
{
    CObjPtCloud* hexagon = AddCloud({{2, 0}, {1, 1.7}, {-1, 1.7}, {-2, 0}, {-1, -1.7}, {1, -1.7}}, "Hexagon");
    CObjPtCloud* pair = AddCloud({{0, 0}, {1, 0}}, "Pair");
    services.ui.ExpectMessage("Error meshing cloud 1");
    CORVAMeshConvexPolygon().MeshPolygonsCommand({hexagon, pair});
    ASSERT_EQ(doc.GetObjects().GetCount(), 3);   // the clouds stay
    auto* mesh = dynamic_cast<CObjTriMesh*>(doc.GetObjects().GetLast());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetName(), "Hexagon");
    EXPECT_EQ(mesh->GetStatus(), "Meshed");
    EXPECT_EQ(mesh->GetDisplayMode(), 14);
    EXPECT_EQ(mesh->GetNumPoints(), 6);
    EXPECT_EQ(mesh->GetNumTriangles(), 4);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*mesh);
    EXPECT_TRUE(check.noDegenerate && check.oriented && check.edgeManifold) << check.Describe();
    EXPECT_EQ(check.boundaryEdges, 6);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Mesh Polygons");
    EXPECT_EQ(services.status.Texts(0), (std::vector<std::string>{"Meshing...", "Ready"}));

    // One undo removes the mesh and leaves the clouds, with the same pair object still last.
    doc.m_Undo.Undo();
    EXPECT_EQ(doc.GetObjects().GetCount(), 2);
    EXPECT_EQ(doc.GetObjects().GetLast(), pair);

    // One object selected: the message has no number.
    services.ui.ExpectMessage("Error meshing cloud");
    CORVAMeshConvexPolygon().MeshPolygonsCommand({pair});
    EXPECT_EQ(doc.GetObjects().GetCount(), 2);
    EXPECT_TRUE(services.ui.Done());
}

}   // namespace
