/*
 * Checks curvature estimation against shapes whose principal curvatures are known: spheres (1/R in
 * both directions), cylinders (1/R and 0) and small hand-placed point sets. Helpers build the
 * shape as a point cloud or as a triangle cloud with shared corners, pick the index nearest a
 * wanted position, and collect an evaluation's outputs in one struct. The tests then compare
 * magnitudes, signs and directions, with tolerances scaled to 1/R where the shape is only sampled.
 * Other tests go below the estimator to the template functions, which work on raw pointers to
 * records held elsewhere, so the records must stay in place while a pointer list is in use. One
 * estimator object is reused across calls on purpose, because it keeps a copy of the object it
 * evaluated last.
 */
#include "analysis/curves/CORVAPrincCurvature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "objects/CObjPointCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"

namespace {

using Point = CORVAPrincCurvature::CCrvPoint;
using Triangle = CORVAPrincCurvature::CCrvTriangle;
using Func = CTemplatePointCloudFunc<Point>;

constexpr float kPi = 3.14159265358979f;

// The initial status -2 is neither the 0 of success nor the -1 of failure, so a Result that was
// never filled in matches no expected status.
struct Result {
    int status = -2;
    float k1 = 0.0f, k2 = 0.0f, kmean = 0.0f;
    std::array<float, 3> d1{}, d2{}, n{};
};

float Dot(const std::array<float, 3>& a, const std::array<float, 3>& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Gathers the many output arguments in one Result. The values start at 0 here, so a test that must
// see outputs left untouched on failure has to call the estimator itself with its own start
// values.
Result AtCloudPoint(CORVAPrincCurvature& estimator, CObjPointCloud& cloud, int index, float r,
                    CObjPointCloud& neighbourhood)
{
    Result res;
    res.status = estimator.ComputeAtCloudPoint(cloud, index, r, neighbourhood, res.k1, res.k2, res.kmean, res.d1.data(),
                                               res.d2.data(), res.n.data());
    return res;
}

Result AtMeshVertex(CORVAPrincCurvature& estimator, CObjTriangCloud& mesh, int index, float r,
                    CObjPointCloud& neighbourhood)
{
    Result res;
    res.status = estimator.ComputeAtMeshVertex(mesh, index, r, neighbourhood, res.k1, res.k2, res.kmean, res.d1.data(),
                                               res.d2.data(), res.n.data());
    return res;
}

// A triangle cloud with shared corners: every point lists its triangles in
// triangle order.
void Fill(CObjTriangCloud& cloud, const std::vector<std::array<float, 3>>& vertices,
          const std::vector<std::array<int, 3>>& triangles)
{
    // Maps a vertex index to its heap object. All points have to exist before the first triangle
    // is built, because the triangles refer to their corners by pointer; corners with the same
    // index therefore share one object.
    std::vector<CSTLDuplexPoint*> points;
    for (const auto& v : vertices) {
        auto* p = new CSTLDuplexPoint(v[0], v[1], v[2]);
        points.push_back(p);
        cloud.AddPoint(p);
    }
    for (const auto& t : triangles) {
        auto* tri = new CSTLDuplexTriangle(points[static_cast<size_t>(t[0])], points[static_cast<size_t>(t[1])],
                                           points[static_cast<size_t>(t[2])]);
        // The corners are already final at this point, so the normal can be computed before the
        // triangle is handed over.
        tri->ComputeNormal();
        cloud.AddTriangle(tri);
        // Enters the triangle at each of its corners. The walk over neighbouring triangles needs
        // these back references, and they have to agree with the triangle's own corners.
        for (int i : t)
            points[static_cast<size_t>(i)]->triangles.push_back(tri);
    }
    cloud.ComputeBoundingBox();
}

void FillFromMesh(CObjTriangCloud& cloud, const CObjTriMesh& mesh)
{
    std::vector<std::array<float, 3>> vertices;
    std::vector<std::array<int, 3>> triangles;
    for (const CORVAPt& v : mesh.m_vPoints)
        vertices.push_back({v.x, v.y, v.z});
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        triangles.push_back({t.i0, t.i1, t.i2});
    Fill(cloud, vertices, triangles);
}

// Points of a sphere of radius R on a latitude-longitude grid with spacing
// about h, without the poles' caps.
void AddSphere(CObjPointCloud& cloud, float R, float h)
{
    // With R = 5 and h = 0.2 this gives 78 rings. The loop runs from 1 to 77, which leaves out
    // theta = 0 and theta = pi, where a whole ring would collapse into one point.
    const int rings = static_cast<int>(kPi * R / h);
    for (int i = 1; i < rings; ++i) {
        const float theta = kPi * static_cast<float>(i) / static_cast<float>(rings);
        // The number of points follows the ring's circumference, so the spacing stays near h at
        // every latitude. With R = 5 and h = 0.2 the equator gets 157 points and the first ring 6.
        const int segments = std::max(3, static_cast<int>(2.0f * kPi * R * std::sin(theta) / h));
        for (int j = 0; j < segments; ++j) {
            // Odd rings are turned by half a segment, so that neighbouring rings are staggered and
            // do not line up in columns.
            const float phi = 2.0f * kPi * (static_cast<float>(j) + 0.5f * static_cast<float>(i % 2)) /
                              static_cast<float>(segments);
            cloud.AddNewPoint(R * std::sin(theta) * std::cos(phi), R * std::sin(theta) * std::sin(phi),
                              R * std::cos(theta));
        }
    }
    cloud.ComputeBoundingBox();
}

// A cylinder of radius R about the z axis, from z = -3 to 3, spacing h.
void AddCylinder(CObjPointCloud& cloud, float R, float h)
{
    const int segments = static_cast<int>(2.0f * kPi * R / h);
    // The row loop includes the last index, so h = 0.15 gives 40 steps and 41 rows. The loop
    // around the axis stops before phi = 2 pi, which would repeat the first column's points.
    const int rows = static_cast<int>(6.0f / h);
    for (int i = 0; i <= rows; ++i)
        for (int j = 0; j < segments; ++j) {
            const float phi = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(segments);
            cloud.AddNewPoint(R * std::cos(phi), R * std::sin(phi), -3.0f + h * static_cast<float>(i));
        }
    cloud.ComputeBoundingBox();
}

int NearestPoint(const CObjPointCloud& cloud, float x, float y, float z)
{
    // Compares squared distances, which order the points the same way without a root. An empty
    // cloud gives -1, and of equally near points the one with the lowest index wins because the
    // comparison is strict.
    int best = -1;
    float bestD = 1e30f;
    for (int i = 0; i < cloud.GetNumPoints(); ++i) {
        float px, py, pz;
        cloud.GetPoint(i)->GetCoords(px, py, pz);
        const float d = (px - x) * (px - x) + (py - y) * (py - y) + (pz - z) * (pz - z);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

int NearestVertex(const CObjTriangCloud& mesh, float x, float y, float z)
{
    // Same search and same -1 for an empty mesh as in NearestPoint, but on the vertices of a
    // triangle cloud.
    int best = -1;
    float bestD = 1e30f;
    for (int i = 0; i < mesh.GetNumPoints(); ++i) {
        const CSTLDuplexPoint* p = mesh.GetPoint(i);
        const float d = (p->x - x) * (p->x - x) + (p->y - y) * (p->y - y) + (p->z - z) * (p->z - z);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

// Holds for every successful evaluation, whatever the shape. The directions may lean out of the
// tangent plane by up to 0.02, but must be perpendicular to each other within 1e-4. The curvatures
// are ordered by magnitude, not by value: k1 = -0.2 with k2 = 0.1 is in order.
void ExpectUnitTangents(const Result& r)
{
    EXPECT_NEAR(Dot(r.n, r.n), 1.0f, 1e-4f);
    EXPECT_NEAR(Dot(r.d1, r.d1), 1.0f, 1e-4f);
    EXPECT_NEAR(Dot(r.d2, r.d2), 1.0f, 1e-4f);
    EXPECT_NEAR(Dot(r.d1, r.n), 0.0f, 0.02f);
    EXPECT_NEAR(Dot(r.d2, r.n), 0.0f, 0.02f);
    EXPECT_NEAR(Dot(r.d1, r.d2), 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(r.kmean, (r.k1 + r.k2) * 0.5f);
    EXPECT_GE(std::fabs(r.k1), std::fabs(r.k2));
}

// The sphere of radius 5 gives both curvatures within 5 % of 1/R, with the
// sign of the fitted normal: negative towards the outside, where the
// neighbours bend away from it.
TEST(CORVAPrincCurvature, SphereGivesTheInverseRadiusAsCloudAndTriangleCloud)
{
    orvena::test::LogCapture log;
    const float R = 5.0f;
    CObjPointCloud cloud(1, 1);
    AddSphere(cloud, R, 0.2f);
    CORVAPrincCurvature estimator;
    CObjPointCloud neighbourhood(2, 1);
    for (const std::array<float, 3>& at :
         {std::array<float, 3>{R, 0, 0}, std::array<float, 3>{0, -3, 4}, std::array<float, 3>{2.5f, 2.5f, -3.5355f}}) {
        const int index = NearestPoint(cloud, at[0], at[1], at[2]);
        const Result r = AtCloudPoint(estimator, cloud, index, 1.0f, neighbourhood);
        // Stops the test here on failure, since the values checked below would only be the zeros
        // of the Result.
        ASSERT_EQ(r.status, 0);
        ExpectUnitTangents(r);
        float px, py, pz;
        cloud.GetPoint(index)->GetCoords(px, py, pz);
        // The point lies at distance R from the origin, so dividing by R gives the cosine between
        // the fitted normal and the outward direction: near 1 or -1, as the fit may choose either
        // side.
        const float radial = (r.n[0] * px + r.n[1] * py + r.n[2] * pz) / R;
        EXPECT_NEAR(std::fabs(radial), 1.0f, 1e-3f);
        // Makes the expected value positive for both sides. With an outward normal k1 is about
        // -0.2, and times -1 it has to lie between 0.19 and 0.21.
        const float sign = radial > 0.0f ? -1.0f : 1.0f;
        EXPECT_NEAR(r.k1 * sign, 1.0f / R, 0.05f / R);
        EXPECT_NEAR(r.k2 * sign, 1.0f / R, 0.05f / R);
        EXPECT_NEAR(r.kmean * sign, 1.0f / R, 0.05f / R);
        // A spacing of 0.2 puts about 25 points on a unit of area, so a ball of radius 1 holds
        // roughly 78; 20 leaves ample room.
        EXPECT_GT(neighbourhood.GetNumPoints(), 20);
    }

    CObjTriangCloud mesh(3, true);
    FillFromMesh(mesh, orvena::test::MakeSphere(60, 120, R));
    const int vertex = NearestVertex(mesh, 0.0f, R, 0.0f);
    const Result m = AtMeshVertex(estimator, mesh, vertex, 1.0f, neighbourhood);
    ASSERT_EQ(m.status, 0);
    ExpectUnitTangents(m);
    // Only magnitudes are compared here, because the side of the normal is not determined first.
    // The product checked below then makes sure that both curvatures have the same sign, which a
    // saddle would not give.
    EXPECT_NEAR(std::fabs(m.k1), 1.0f / R, 0.05f / R);
    EXPECT_NEAR(std::fabs(m.k2), 1.0f / R, 0.05f / R);
    EXPECT_GT(m.k1 * m.k2, 0.0f);
}

// The cylinder of radius 3: k1 about 1/R around it, k2 about 0 along its axis.
TEST(CORVAPrincCurvature, CylinderGivesInverseRadiusAroundAndZeroAlongTheAxis)
{
    orvena::test::LogCapture log;
    const float R = 3.0f;
    // An ASSERT inside the lambda leaves only the lambda, not the test, so the mesh part still
    // runs when the cloud part fails.
    const auto check = [&](const Result& r, float px, float py) {
        ASSERT_EQ(r.status, 0);
        ExpectUnitTangents(r);
        EXPECT_NEAR(std::fabs(r.k1), 1.0f / R, 0.05f / R);
        EXPECT_NEAR(r.k2, 0.0f, 0.02f / R);
        // direction1 around the cylinder, direction2 along z.
        const std::array<float, 3> around = {-py / R, px / R, 0.0f};
        // The vector around is the point's radial direction turned by 90 degrees about z, of unit
        // length because px² + py² = R². Absolute values are taken since a principal direction has
        // no preferred sense; 0.99 allows about 8 degrees.
        EXPECT_GT(std::fabs(Dot(r.d1, around)), 0.99f);
        EXPECT_GT(std::fabs(r.d2[2]), 0.99f);
    };
    CObjPointCloud cloud(1, 1);
    AddCylinder(cloud, R, 0.15f);
    CORVAPrincCurvature estimator;
    CObjPointCloud neighbourhood(2, 1);
    // Picked at half height, so that the ball of radius 0.8 stays far from the open ends at z = -3
    // and 3, where the neighbours would be one-sided.
    const int index = NearestPoint(cloud, R * std::cos(1.0f), R * std::sin(1.0f), 0.0f);
    float px, py, pz;
    cloud.GetPoint(index)->GetCoords(px, py, pz);
    check(AtCloudPoint(estimator, cloud, index, 0.8f, neighbourhood), px, py);

    CObjTriangCloud mesh(3, true);
    FillFromMesh(mesh, orvena::test::MakeTube(R, 6.0f, 40, 120));
    const int vertex = NearestVertex(mesh, 0.0f, -R, 3.0f);
    const CSTLDuplexPoint* v = mesh.GetPoint(vertex);
    // Makes sure the vertex is away from the ends: with z between 1 and 5 the ball of radius 0.8
    // stays between 0.2 and 5.8.
    ASSERT_GT(v->z, 1.0f);
    ASSERT_LT(v->z, 5.0f);
    check(AtMeshVertex(estimator, mesh, vertex, 0.8f, neighbourhood), v->x, v->y);
}

// The cloud variant counts the picked point among its neighbours: itself and
// 5 others are evaluated, itself and 4 fail. Points on one plane fail with
// the fitted normal written.
TEST(CORVAPrincCurvature, NeedsSixNeighboursOffOnePlane)
{
    orvena::test::LogCapture log;
    struct Case {
        const char* name;
        int others;
        bool planar;
        int expected;
    };
    for (const Case& c :
         {Case{"6 neighbours", 5, false, 0}, Case{"5 neighbours", 4, false, -1}, Case{"plane", 8, true, -1}}) {
        CObjPointCloud cloud(1, 1);
        cloud.AddNewPoint(0.0f, 0.0f, 0.0f);
        // The others form a ring of radius 0.5 around the picked point, about 0.5 away and so well
        // inside the search radius of 1. Raised to z = 0.05, the ring and the centre no longer
        // share a plane.
        for (int k = 0; k < c.others; ++k) {
            const float a = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(c.others);
            cloud.AddNewPoint(0.5f * std::cos(a), 0.5f * std::sin(a), c.planar ? 0.0f : 0.05f);
        }
        cloud.AddNewPoint(5.0f, 5.0f, 5.0f);   // out of reach
        CORVAPrincCurvature estimator;
        CObjPointCloud neighbourhood(2, 1);
        // A leftover point in the output cloud. If it were kept, the first case would count 7
        // points instead of 6.
        neighbourhood.AddNewPoint(9.0f, 9.0f, 9.0f);
        Result r;
        // Start values no evaluation here would produce, which is why the estimator is called
        // directly and not through AtCloudPoint. They can be compared exactly, as a failed call
        // must not write them at all.
        r.k1 = r.k2 = r.kmean = 42.0f;
        r.status = estimator.ComputeAtCloudPoint(cloud, 0, 1.0f, neighbourhood, r.k1, r.k2, r.kmean, r.d1.data(),
                                                 r.d2.data(), r.n.data());
        EXPECT_EQ(r.status, c.expected) << c.name;
        EXPECT_EQ(neighbourhood.GetNumPoints(), c.others + 1) << c.name << ": the neighbours replace the old points";
        if (c.expected == 0) {
            // A rise of 0.05 at distance 0.5 corresponds to a curvature of about 2 * 0.05 / 0.25 =
            // 0.4, clearly above the limit.
            EXPECT_GT(std::fabs(r.k1), 0.1f) << c.name;
        } else {
            EXPECT_EQ(r.k1, 42.0f) << c.name << ": untouched on failure";
            EXPECT_EQ(r.kmean, 42.0f) << c.name;
        }
        // The case with 5 neighbours is left out: nothing is required of the normal when there are
        // too few points.
        if (c.planar || c.expected == 0) {
            EXPECT_NEAR(std::fabs(r.n[2]), 1.0f, 1e-4f) << c.name << ": the fitted normal is written";
        }
    }
}

// A point straight along the normal and a point at the picked position
// take no part; fewer than 3 usable neighbours fail.
TEST(CORVAPrincCurvature, TensorNeedsThreeUsableNeighboursAndANormal)
{
    Func func;
    // With the picked point at the origin and the normal along z, entries 0 and 4 coincide with it
    // and entry 3 lies along the normal. That leaves entries 1 and 2, one short of the three
    // needed.
    std::vector<Point> store = {{0, 0, 0}, {1, 0, 0.1f}, {0, 1, 0.1f}, {0, 0, 1}, {0, 0, 0}};
    std::vector<Point*> list;
    for (Point& p : store)
        list.push_back(&p);
    Point at(0, 0, 0);
    // An nx of -10 marks a point without a normal; a unit normal cannot have such a component.
    at.nx = -10.0f;
    float k1 = 7, k2 = 7, km = 7, d1[3], d2[3];
    EXPECT_EQ(func.EstimateCurvatureTensor(list, at, 0.0001f, k1, k2, km, d1, d2), -1) << "no normal";
    at.nx = 0;
    at.nz = 1;
    EXPECT_EQ(func.EstimateCurvatureTensor(list, at, 0.0001f, k1, k2, km, d1, d2), -1) << "2 usable";
    // The start value 7 survives both failed calls.
    EXPECT_EQ(k1, 7.0f);
    // The excluded ones stand first with key -1.
    EXPECT_EQ(list[0]->angleKey, -1.0f);
    EXPECT_EQ(list[1]->angleKey, -1.0f);
    EXPECT_EQ(list[2]->angleKey, -1.0f);
    // Growing the vector may move its elements and leave the old pointers dangling, so the list is
    // built afresh below before it is used again.
    store.emplace_back(-1.0f, -1.0f, 0.2f);
    list.clear();
    for (Point& p : store)
        list.push_back(&p);
    EXPECT_EQ(func.EstimateCurvatureTensor(list, at, 0.0001f, k1, k2, km, d1, d2), 0) << "3 usable";
    // The call reorders the pointer list, not the store: the three excluded points come first, and
    // from index 3 on the angles about the normal must rise within one full turn.
    for (size_t i = 3; i < list.size(); ++i) {
        EXPECT_GE(list[i]->angleKey, 0.0f);
        EXPECT_LE(list[i]->angleKey, 2.0f * kPi + 1e-5f);
        if (i > 3) {
            EXPECT_LE(list[i - 1]->angleKey, list[i]->angleKey);
        }
    }
    EXPECT_EQ(func.ComputePrincipalCurvatures(2, list, at, 1.0f, k1, k2, km, d1, d2, d1), -1) << "method 2";
}

// The sector weights wrap around 2 pi: turning uneven neighbours about the
// normal, so that the cut at angle 0 falls between other neighbours, leaves
// the curvatures as they are.
TEST(CORVAPrincCurvature, SectorWeightsWrapAroundTheFullTurn)
{
    Func func;
    // The gaps between the angles differ, from 0.3 to 1.5, and the gap across the cut is about
    // 0.68. Equal gaps would give equal weights and hide a wrong one at the cut.
    const float angles[] = {0.3f, 0.9f, 1.2f, 2.6f, 3.0f, 4.4f, 5.9f};
    const float distances[] = {0.5f, 0.7f, 0.4f, 0.6f, 0.8f, 0.5f, 0.45f};
    // z = (0.4 x² + 0.1 y²) / 2: principal curvatures 0.4 and 0.1 at 0.
    const auto run = [&](float turn, float& k1, float& k2) {
        std::vector<Point> store;
        for (size_t i = 0; i < std::size(angles); ++i) {
            const float x = distances[i] * std::cos(angles[i] + turn);
            const float y = distances[i] * std::sin(angles[i] + turn);
            // The surface turns with the points.
            const float u = x * std::cos(turn) + y * std::sin(turn), v = -x * std::sin(turn) + y * std::cos(turn);
            // Turning x and y back yields u = distance * cos(angle) and v = distance * sin(angle)
            // without the turn, so each neighbour keeps its height and only the frame changes.
            store.emplace_back(x, y, 0.5f * (0.4f * u * u + 0.1f * v * v));
        }
        // Pointers are taken only once the store is complete, since adding to it could move the
        // points.
        std::vector<Point*> list;
        for (Point& p : store)
            list.push_back(&p);
        Point at(0, 0, 0);
        at.nx = 0;
        at.ny = 0;
        at.nz = 1;
        float km, d1[3], d2[3];
        return func.EstimateCurvatureTensor(list, at, 1e-4f, k1, k2, km, d1, d2);
    };
    float k1 = 0, k2 = 0;
    ASSERT_EQ(run(0.0f, k1, k2), 0);
    // The surface rises toward the normal, so the curvature is positive. This also keeps the
    // comparisons below from passing on zeros alone.
    EXPECT_GT(k1, 0.0f);
    // The turns carry different numbers of neighbours past 2 pi: 0.2 carries none, 1.0 only the
    // last (5.9 + 1.0 = 6.9), 2.5 two, 4.0 four and 5.5 six.
    for (float turn : {0.2f, 1.0f, 2.5f, 4.0f, 5.5f}) {
        float t1 = 0, t2 = 0;
        ASSERT_EQ(run(turn, t1, t2), 0);
        EXPECT_NEAR(t1, k1, 1e-4f) << turn;
        EXPECT_NEAR(t2, k2, 1e-4f) << turn;
    }
}

TEST(CORVAPrincCurvature, VertexNeighboursFollowTrianglesInsideTheBall)
{
    // A strip of unit right triangles along x: vertices (i, 0) and (i, 1).
    std::vector<std::array<float, 3>> vertices;
    std::vector<std::array<int, 3>> triangles;
    for (int i = 0; i <= 6; ++i) {
        vertices.push_back({static_cast<float>(i), 0.0f, 0.0f});
        vertices.push_back({static_cast<float>(i), 1.0f, 0.0f});
    }
    // Column i holds vertices 2i (y = 0) and 2i + 1 (y = 1), and each square is split along a
    // diagonal. For i = 1 the triangles are (2, 4, 3) and (3, 4, 5), both wound the same way.
    for (int i = 0; i < 6; ++i) {
        triangles.push_back({2 * i, 2 * i + 2, 2 * i + 1});
        triangles.push_back({2 * i + 1, 2 * i + 2, 2 * i + 3});
    }
    CObjTriangCloud mesh(3, true);
    Fill(mesh, vertices, triangles);
    CORVAPrincCurvature::TriangCloud cloud;
    CTemplateTriangCloudFunc<Triangle, Point> func;
    ASSERT_EQ(func.LoadTriangCloud(mesh, cloud), 0);
    ASSERT_EQ(cloud.m_vPoints.size(), 14u);
    ASSERT_EQ(cloud.m_vTriangles.size(), 12u);
    EXPECT_EQ(mesh.GetTriangle(5)->GetIndex(), 5) << "the source triangles take their positions";
    EXPECT_FLOAT_EQ(cloud.m_fMinSideLength, 1.0f);
    // Sides are counted per triangle, so a shared side counts twice. Each triangle has sides 1, 1
    // and sqrt(2), which gives 1.138; counting every edge of the strip once would give about
    // 1.099.
    EXPECT_NEAR(cloud.m_fAvgSideLength, (2.0f + std::sqrt(2.0f)) / 3.0f, 1e-6f);
    // The copied triangles keep the corner order and point to the copied points, not to those of
    // the source mesh.
    EXPECT_EQ(cloud.m_vTriangles[3]->p0, cloud.m_vPoints[3]);
    EXPECT_EQ(cloud.m_vTriangles[3]->p1, cloud.m_vPoints[4]);
    EXPECT_EQ(cloud.m_vTriangles[3]->p2, cloud.m_vPoints[5]);
    // The ring holds the triangles at a point, not its neighbouring points: vertex 4 is a corner
    // of (2, 4, 3), (3, 4, 5) and (4, 6, 5), while vertex 0 at the strip's end belongs to one
    // triangle only.
    EXPECT_EQ(cloud.m_vPoints[4]->ring.size(), 3u);
    EXPECT_EQ(cloud.m_vPoints[5]->ring.size(), 3u);
    EXPECT_EQ(cloud.m_vPoints[0]->ring.size(), 1u);

    std::vector<Point*> out;
    func.CollectVertexNeighbours(cloud, 6, 1.5f, out);   // (3, 0)
    std::vector<std::array<float, 2>> found;
    for (const Point* p : out)
        found.push_back({p->x, p->y});
    // Within 1.5 of (3, 0): (2, 0), (4, 0), (2, 1), (3, 1), (4, 1); none twice, not the start.
    ASSERT_EQ(out.size(), 5u);
    for (const auto& f : found) {
        // 2.25 is the radius 1.5 squared. The farthest vertices found are the diagonal ones at
        // sqrt(2) = 1.414; the next along the strip are already 2 away.
        EXPECT_LT((f[0] - 3.0f) * (f[0] - 3.0f) + f[1] * f[1], 2.25f);
        EXPECT_FALSE(f[0] == 3.0f && f[1] == 0.0f);
    }
    // The walk has to leave every point and triangle in state 1, as the following walks use the
    // same cloud again.
    for (const Point* p : cloud.m_vPoints)
        EXPECT_EQ(p->state, 1);
    for (const Triangle* t : cloud.m_vTriangles)
        EXPECT_EQ(t->state, 1);
    // Two neighbouring vertices are neighbours of each other.
    func.CollectVertexNeighbours(cloud, 8, 1.5f, out);
    EXPECT_NE(std::find(out.begin(), out.end(), cloud.m_vPoints[6]), out.end());
    func.CollectVertexNeighbours(cloud, 6, 1.5f, out);
    EXPECT_NE(std::find(out.begin(), out.end(), cloud.m_vPoints[8]), out.end());

    // A point that lists a triangle without being its corner: refused, the cloud emptied.
    mesh.GetPoint(0)->triangles.push_back(mesh.GetTriangle(11));
    // Triangle 11 has corners 11, 12 and 13, so point 0 now lists a triangle it does not belong
    // to. The mesh stays inconsistent from here on, which is why this check comes last.
    CORVAPrincCurvature::TriangCloud broken;
    EXPECT_EQ(func.LoadTriangCloud(mesh, broken), -1);
    EXPECT_TRUE(broken.m_vPoints.empty());
    EXPECT_TRUE(broken.m_vTriangles.empty());
}

// A second object is evaluated on its own points, not on the copy of the
// first one; the same object again reuses the copy unless its points moved.
TEST(CORVAPrincCurvature, SecondObjectIsCopiedAnew)
{
    orvena::test::LogCapture log;
    CObjPointCloud small(1, 1), large(2, 1);
    AddSphere(small, 3.0f, 0.15f);
    AddSphere(large, 6.0f, 0.2f);
    CORVAPrincCurvature estimator;
    CObjPointCloud neighbourhood(5, 1);
    const Result a = AtCloudPoint(estimator, small, NearestPoint(small, 3, 0, 0), 0.8f, neighbourhood);
    ASSERT_EQ(a.status, 0);
    EXPECT_NEAR(std::fabs(a.k1), 1.0f / 3.0f, 0.05f / 3.0f);
    // The address of the first copied point serves as a mark: it is compared after the second pick
    // to see whether the copy was kept.
    const Point* copy = estimator.GetPointCloud().m_vPoints.front();
    const Result again = AtCloudPoint(estimator, small, NearestPoint(small, 0, 3, 0), 0.8f, neighbourhood);
    ASSERT_EQ(again.status, 0);
    EXPECT_EQ(estimator.GetPointCloud().m_vPoints.front(), copy) << "the same object keeps its copy";
    const Result b = AtCloudPoint(estimator, large, NearestPoint(large, 6, 0, 0), 1.0f, neighbourhood);
    ASSERT_EQ(b.status, 0);
    // The copy now has the size of the second cloud, and the curvature near 1/6 instead of 1/3
    // confirms that its points were used.
    EXPECT_EQ(estimator.GetPointCloud().GetNumPoints(), large.GetNumPoints());
    EXPECT_NEAR(std::fabs(b.k1), 1.0f / 6.0f, 0.05f / 6.0f);
    EXPECT_NEAR(std::fabs(b.k2), 1.0f / 6.0f, 0.05f / 6.0f);
    // The same object with its points moved (scaled to radius 3): copied anew.
    for (int i = 0; i < large.GetNumPoints(); ++i) {
        float x, y, z;
        large.GetPoint(i)->GetCoords(x, y, z);
        // Halving the coordinates turns radius 6 into 3, so the expected curvature doubles to 1/3.
        // The object and its number of points stay the same, so those two alone cannot tell that a
        // new copy is needed.
        large.GetPoint(i)->SetCoords(0.5f * x, 0.5f * y, 0.5f * z);
    }
    // The box has to follow the moved points before the cloud is evaluated again.
    large.ComputeBoundingBox();
    const Result moved = AtCloudPoint(estimator, large, NearestPoint(large, 3, 0, 0), 0.6f, neighbourhood);
    ASSERT_EQ(moved.status, 0);
    EXPECT_NEAR(std::fabs(moved.k1), 1.0f / 3.0f, 0.05f / 3.0f);
    EXPECT_NEAR(std::fabs(moved.k2), 1.0f / 3.0f, 0.05f / 3.0f);
    // Bad picks fail without touching the copy.
    EXPECT_EQ(AtCloudPoint(estimator, large, large.GetNumPoints(), 1.0f, neighbourhood).status, -1);
    EXPECT_EQ(AtCloudPoint(estimator, large, 0, -2.0f, neighbourhood).status, -1);
    // A refused pick leaves the output empty; the neighbours of the previous, successful
    // evaluation do not remain in it.
    EXPECT_EQ(neighbourhood.GetNumPoints(), 0);
}

// The tool's computer: kmax, kmin, kavg and the three directions; other
// kinds fail.
TEST(CORVAPrincCurvature, ComputeServesTheToolByKind)
{
    orvena::test::LogCapture log;
    CObjPointCloud cloud(1, 1);
    AddSphere(cloud, 5.0f, 0.2f);
    CORVAPrincCurvature estimator;
    CObjPointCloud neighbourhood(5, 1);
    float values[3] = {}, directions[9] = {};
    // The grid has no point at the pole itself, so this picks one on the first ring, about 0.2
    // away.
    const int index = NearestPoint(cloud, 0, 0, 5);
    ASSERT_EQ(estimator.Compute(cloud, index, 1.0f, neighbourhood, values, directions), 0);
    Result r = AtCloudPoint(estimator, cloud, index, 1.0f, neighbourhood);
    // Exact equality is right here: both calls evaluate the same point of the same cloud with the
    // same radius. The nine direction values are laid out as direction1, direction2 and normal,
    // three each.
    EXPECT_EQ(values[0], r.k1);
    EXPECT_EQ(values[1], r.k2);
    EXPECT_EQ(values[2], r.kmean);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(directions[k], r.d1[static_cast<size_t>(k)]);
        EXPECT_EQ(directions[3 + k], r.d2[static_cast<size_t>(k)]);
        EXPECT_EQ(directions[6 + k], r.n[static_cast<size_t>(k)]);
    }
    CObjTriMesh mesh;
    EXPECT_EQ(estimator.Compute(mesh, 0, 1.0f, neighbourhood, values, directions), -1);
}

}   // namespace
