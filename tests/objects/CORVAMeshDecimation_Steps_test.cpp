// The decimator's nearest-triangle and tracked-point tolerance steps on a
// small mesh of two separate triangles.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "objects/CORVAMeshDecimation.h"
#include "objects/CObjTriMesh.h"

namespace {

// Value initialisation zeroes each field that is not a coordinate, so the cases below differ in
// position alone.
CORVAPt At(float x, float y, float z = 0.0f)
{
    CORVAPt p{};
    p.x = x;
    p.y = y;
    p.z = z;
    return p;
}

// Two unit right triangles in z = 0, at x = 0 and x = 10, and a copy of the
// first one: a point over the first has the same distance to the copy.
CObjTriMesh TwoTriangles()
{
    CObjTriMesh mesh;
    for (const CORVAPt& p : {At(0, 0), At(1, 0), At(0, 1), At(10, 0), At(11, 0), At(10, 1)})
        mesh.m_vPoints.push_back(p);
    // The triangles share no vertex: points 0 to 2 belong to the first and 3 to 5 to the second.
    // The fan lists in the tests use these same indices.
    mesh.m_vTriangles.emplace_back(0, 1, 2);
    mesh.m_vTriangles.emplace_back(3, 4, 5);
    return mesh;
}

TEST(CORVAMeshDecimationSteps, FindNearestTriangleTakesTheFirstOfEqualDistances)
{
    CObjTriMesh mesh = TwoTriangles();
    CORVAMeshDecimation decimator;
    // A fan holds point indices without coordinates, so the working mesh has to be set before a
    // step is called. The mesh is declared ahead of the decimator and therefore outlives it.
    decimator.SetWorkingMeshForTests(mesh, 0.3f, 0.0f);
    struct Case {
        std::string name;
        CORVAPt p;
        // A flat list with three point indices for each triangle.
        std::vector<int32_t> fan;
        // Position of the triangle within the fan, not within the mesh. In the tie case the fan
        // starts with 3, 4, 5 as triangle 0, so the first of the two equal copies has index 1.
        int32_t index;
        float distance2;
    };
    // The foot (0.2, 0.2) lies inside the first triangle because 0.2 + 0.2 < 1, so the distance is
    // the height 0.5 and its square 0.25. An empty fan also yields index 0; only the distance,
    // left at the largest float, tells it from a real hit.
    for (const Case& k :
         std::vector<Case>{{"over the first", At(0.2f, 0.2f, 0.5f), {0, 1, 2, 3, 4, 5}, 0, 0.25f},
                           {"over the second", At(10.2f, 0.2f, 0.5f), {0, 1, 2, 3, 4, 5}, 1, 0.25f},
                           {"a tie goes to the first", At(0.2f, 0.2f, 0.5f), {3, 4, 5, 0, 1, 2, 0, 1, 2}, 1, 0.25f},
                           {"the same triangle twice", At(0.2f, 0.2f, 0.5f), {0, 1, 2, 0, 1, 2}, 0, 0.25f},
                           {"no triangles", At(0.2f, 0.2f, 0.5f), {}, 0, std::numeric_limits<float>::max()}}) {
        SCOPED_TRACE(k.name);
        // A squared distance cannot be negative, so this start value shows up if the step returns
        // without writing the distance, which matters most for the empty fan.
        float d2 = -1.0f;
        const float P[3] = {k.p.x, k.p.y, k.p.z};
        EXPECT_EQ(decimator.FindNearestTriangle(P, k.fan, d2), k.index);
        EXPECT_FLOAT_EQ(d2, k.distance2);
    }
}

TEST(CORVAMeshDecimationSteps, TrackedPointsWithinToleranceComparesSquaredDistances)
{
    CObjTriMesh mesh = TwoTriangles();
    // The heights decide the outcome: 0.2 squared is 0.04, within 0.3 squared = 0.09, while 0.4
    // squared is 0.16 and beyond it. A tolerance of 0.19 gives 0.0361, just under 0.04.
    CORVAPt overFirst = At(0.2f, 0.2f, 0.2f), overSecond = At(10.2f, 0.2f, 0.2f), high = At(0.2f, 0.2f, 0.4f);
    const std::vector<int32_t> both = {0, 1, 2, 3, 4, 5}, farOnly = {3, 4, 5};
    struct Case {
        std::string name;
        float tolerance;
        std::vector<CORVAPt*> tracked;
        std::vector<int32_t> fan;
        bool within;
        std::vector<int32_t> nearest;
    };
    // The nearest list follows the order of the tracked points, so naming the second triangle's
    // point first gives {1, 0}. With 1e30 the squared tolerance exceeds even the largest float, so
    // a bare comparison would accept a point that has no triangle; the empty fan must be refused
    // on its own, yet accepted when nothing is tracked.
    for (const Case& k :
         std::vector<Case>{{"each point by its nearest", 0.3f, {&overSecond, &overFirst}, both, true, {1, 0}},
                           {"every point is tested", 0.3f, {&overFirst, &high}, both, false, {}},
                           {"too far from the only triangle", 0.3f, {&overFirst}, farOnly, false, {}},
                           {"below the tolerance", 0.19f, {&overFirst}, both, false, {}},
                           // The compare is of squares: a negative tolerance bounds like its size.
                           {"a negative tolerance acts by its square", -0.3f, {&overFirst}, both, true, {0}},
                           {"nothing tracked", 0.0f, {}, both, true, {}},
                           {"no triangles keep no point", 1e30f, {&overFirst}, {}, false, {}},
                           {"no triangles and nothing tracked", 1.0f, {}, {}, true, {}}}) {
        SCOPED_TRACE(k.name);
        CORVAMeshDecimation decimator;
        decimator.SetWorkingMeshForTests(mesh, k.tolerance, 0.0f);
        std::vector<int32_t> nearest;
        EXPECT_EQ(decimator.TrackedPointsWithinTolerance(k.tracked, k.fan, nearest), k.within);
        // The list is compared only on success; the empty lists in the refused cases are fillers
        // and promise nothing about its content after a refusal.
        if (k.within) {
            EXPECT_EQ(nearest, k.nearest);
        }
    }
}

}   // namespace

namespace {

TEST(CORVAMeshDecimationSteps, HasRingDiagonalLooksBeyondTheApexsRingNeighbours)
{
    // A closed hexagonal fan around vertex 6, with two triangles outside it
    // that join ring vertices 0 and 3, and 5 and 2 (across the wrap).
    CObjTriMesh mesh;
    for (int i = 0; i < 6; ++i) {
        const double a = i * 3.14159265358979 / 3.0;
        mesh.m_vPoints.push_back(At(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))));
    }
    // These become vertex 6, the hub of the fan, and vertices 7 and 8 above and below it, which
    // complete the two outside triangles.
    for (const CORVAPt& p : {At(0, 0), At(0, 0, 1), At(0, 0, -1)})
        mesh.m_vPoints.push_back(p);
    for (int32_t i = 0; i < 6; ++i)
        mesh.m_vTriangles.emplace_back(6, i, (i + 1) % 6);
    mesh.m_vTriangles.emplace_back(0, 3, 7);
    mesh.m_vTriangles.emplace_back(5, 2, 8);
    CORVAMeshDecimation decimator;
    decimator.SetWorkingMeshForTests(mesh, 0.1f, 0.0f);

    const std::vector<int32_t> hexagon = {0, 1, 2, 3, 4, 5};
    const std::vector<int32_t> triangle = {0, 3, 7};
    const std::vector<int32_t> outside = {0, 1, 2, 99};
    struct Case {
        const std::vector<int32_t>* ring;
        // A position in the ring, not a vertex index. The positions -1 and 6 lie outside the
        // hexagon and give false.
        int apex;
        bool diagonal;
    };
    // Apex 0 has ring neighbours 1 and 5, so 2, 3 and 4 are looked at and the edge 0-3 is found.
    // Apex 1 looks at 3, 4 and 5 and shares an edge with none of them. Edge 0-3 also exists in the
    // three-corner ring, but there it is a side of the ring, not a diagonal. Vertex 99 is not in
    // the mesh and so has no edges.
    for (const Case& k : std::vector<Case>{{&hexagon, 0, true},
                                           {&hexagon, 1, false},
                                           {&hexagon, 2, true},
                                           {&hexagon, 3, true},
                                           {&hexagon, 4, false},
                                           {&hexagon, 5, true},
                                           {&hexagon, -1, false},
                                           {&hexagon, 6, false},
                                           // Three corners have no vertex beyond the neighbours.
                                           {&triangle, 0, false},
                                           {&outside, 3, false}}) {
        SCOPED_TRACE(::testing::Message() << "ring of " << k.ring->size() << ", apex " << k.apex);
        EXPECT_EQ(decimator.HasRingDiagonal(*k.ring, k.apex), k.diagonal);
    }
}

}   // namespace

namespace {

TEST(CORVAMeshDecimationSteps, ComputeTriangleErrorMeasuresTheFeetInTheProjectedTriangle)
{
    // Triangle 0, 1, 2 rises to z = 2 over the ring plane z = 0; its own
    // plane has the unit normal (0, 1, -1) / sqrt 2, so a foot (x, y, 0)
    // lies y / sqrt 2 from it.
    CObjTriMesh mesh;
    for (const CORVAPt& p : {At(0, 0), At(2, 0), At(0, 2, 2)})
        mesh.m_vPoints.push_back(p);
    mesh.m_vTriangles.emplace_back(0, 1, 2);
    CORVAMeshDecimation decimator;
    decimator.SetWorkingMeshForTests(mesh, 0.1f, 0.0f);
    // The feet are taken along up onto the plane through origin, so the tracked points' own
    // heights 7, -3 and 4 have no effect on the expected errors.
    const float origin[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    CORVAPt inside = At(0.5f, 0.5f, 7.0f), higher = At(0.2f, 1.5f, -3.0f), outside = At(3, 3, 0),
            onBorder = At(0, 1, 4);
    const float r = 1.0f / std::sqrt(2.0f);
    struct Case {
        std::string name;
        std::vector<int32_t> corners;
        std::vector<CORVAPt*> tracked;
        float error;
    };
    // Seen from above, the triangle covers x >= 0, y >= 0, x + y <= 2. The foot (0.2, 1.5) has the
    // sum 1.7 and counts with 1.5 / sqrt 2, about 1.06; (3, 3) has the sum 6 and is ignored.
    // Reversed corners flip the normal, yet the error stays positive. The value -1 marks a bad
    // corner, which 0 could not, being a valid error.
    for (const Case& k : std::vector<Case>{{"one foot inside", {0, 1, 2}, {&inside}, 0.5f * r},
                                           {"the largest of the feet", {0, 1, 2}, {&inside, &higher}, 1.5f * r},
                                           {"a foot outside counts nothing", {0, 1, 2}, {&outside}, 0.0f},
                                           {"a foot on the border counts", {0, 1, 2}, {&onBorder}, r},
                                           {"corner order does not matter", {2, 1, 0}, {&inside, &higher}, 1.5f * r},
                                           {"nothing tracked", {0, 1, 2}, {}, 0.0f},
                                           {"a corner outside the mesh", {0, 1, 3}, {&inside}, -1.0f}}) {
        SCOPED_TRACE(k.name);
        EXPECT_NEAR(decimator.ComputeTriangleError(k.corners[0], k.corners[1], k.corners[2], origin, up, k.tracked),
                    k.error, 1e-6f);
    }
}

}   // namespace
