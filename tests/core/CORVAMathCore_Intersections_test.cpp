/*
 * Runs the intersection members of CORVAMathCore against hand-worked tables and seeded random
 * cases, from planes, spheres and cylinders through boxes and triangles to 2D segments and
 * polygons. In a table test a row goes into the member, the return value is compared first, and
 * the outputs are then compared with the row's numbers or, after a miss, often with a marker
 * written beforehand. Several tables feed more than one member, which holds the variants to the
 * same answers. The random tests work out a second answer or compare members with each other, and
 * they count the useful cases so that a run that skipped nearly everything fails. Return
 * conventions differ between members: some give a bool, some a number of hits, some 0 for success
 * and -1 for failure.
 */
#include "core/CORVAMathCore.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

using orvena::test::Near3;

namespace {

// Each component of a unit vector at 45 degrees: (1, 0) + (0, 1) = (1, 1), divided by its length
// sqrt(2). Expected by the bisector table at the end.
constexpr float kSqrtHalf = 0.70710678f;

// GoogleTest builds a new fixture object for every TEST_F, so each test works on its own
// default-constructed m and no state passes from one test to the next.
class MathCoreIntersections : public ::testing::Test {
protected:
    CORVAMathCore m;
};

// Marks an output as untouched so that tests can check "left unwritten".
constexpr float kUnset = -777.0f;

// Refill before a call whose failure is to be checked, because an earlier hit leaves its own
// numbers in the buffer. The checks afterwards compare element 0 exactly, which works because the
// marker is stored and read back without any arithmetic.
void Fill3(float* p, float v = kUnset) { p[0] = p[1] = p[2] = v; }

// ---- planes ------------------------------------------------------------------

TEST_F(MathCoreIntersections, LinePlaneAndSegmentPlane)
{
    const float q0[3] = {0, 0, 2}, n[3] = {0, 0, 3};   // z = 2, normal of any length
    const float p[3] = {1, 1, 0}, d[3] = {1, 0, 4};
    float out[3];
    // t = N·(Q0 - P) / N·D = 6 / 12 = 0.5, so the point is (1, 1, 0) + 0.5 · (1, 0, 4) = (1.5, 1,
    // 2). The length 3 of the normal cancels out of the quotient.
    ASSERT_TRUE(m.IntersectLinePlane(p, d, q0, n, out));
    const float expected[3] = {1.5f, 1, 2};
    EXPECT_TRUE(Near3(out, expected, 1e-6));

    // Lines reach behind their start point.
    const float back[3] = {-1, 0, -4};
    // Here t = 6 / -12 = -0.5, which leads back to the same point. A ray or segment member would
    // have to reject it.
    ASSERT_TRUE(m.IntersectLinePlane(p, back, q0, n, out));
    EXPECT_TRUE(Near3(out, expected, 1e-6));

    // N·D = 0, so no parameter exists; the call must fail and leave the output as it was.
    const float flat[3] = {1, 1, 0};
    Fill3(out);
    EXPECT_FALSE(m.IntersectLinePlane(p, flat, q0, n, out));
    EXPECT_EQ(out[0], kUnset);

    struct Row {
        float q[3];
        bool hit;
        float z;
    };
    // Each segment starts at p = (1, 1, 0), so t is 2 divided by the rise in z: 2/4 = 0.5 and 2/2
    // = 1 count, 2/1.5 = 1.33 lies past the end. The last row keeps z = 0 and has no t.
    const Row rows[] = {
        {{1, 1, 4}, true, 2},       // crosses in the middle
        {{1, 1, 2}, true, 2},       // ends on the plane (t = 1)
        {{1, 1, 1.5f}, false, 0},   // stops short
        {{3, 1, 0}, false, 0},      // parallel
    };
    for (const Row& r : rows) {
        Fill3(out);
        // The z of the end point is streamed as a label, which tells the rows apart when one
        // fails.
        EXPECT_EQ(m.IntersectSegmentPlane(p, r.q, q0, n, out), r.hit) << r.q[2];
        if (r.hit) {
            EXPECT_FLOAT_EQ(out[2], r.z);
        } else {
            EXPECT_EQ(out[0], kUnset);
        }
    }
}

// The direction is the cross product of the normals and the point is the one on the common line
// closest to the origin. The result 0 means success here, unlike the bool members around it.
TEST_F(MathCoreIntersections, IntersectPlanesGivesLineNearestOrigin)
{
    // The extra coordinates 5, 7, 3 and -4 move each point within its own plane. They must not
    // show up in the result, which depends on x = 1 and y = 2 alone.
    const float p1[3] = {1, 5, 7}, n1[3] = {1, 0, 0};    // x = 1
    const float p2[3] = {3, 2, -4}, n2[3] = {0, 1, 0};   // y = 2
    float point[3], dir[3];
    ASSERT_EQ(m.IntersectPlanes(p1, n1, p2, n2, point, dir), 0);
    const float ep[3] = {1, 2, 0}, ed[3] = {0, 0, 1};
    EXPECT_TRUE(Near3(point, ep, 1e-6));
    EXPECT_TRUE(Near3(dir, ed, 1e-6));

    // Parallel planes: the direction is written (zero), the point is not.
    Fill3(point);
    // Passing n1 twice gives the planes x = 1 and x = 3, whose normals have a zero cross product.
    EXPECT_EQ(m.IntersectPlanes(p1, n1, p2, n1, point, dir), -1);
    const float zero[3] = {0, 0, 0};
    EXPECT_TRUE(Near3(dir, zero, 0.0));
    EXPECT_EQ(point[0], kUnset);

    // Normals so close that n·n rounds to 1 while their cross product still
    // normalises: no finite point exists in single precision.
    const float n3[3] = {1, 1e-4f, 0};
    // A mutable copy is needed because Normalize changes its arguments in place. The squared
    // length 1 + 1e-8 rounds to 1 in float, where the next value above 1 is about 1.2e-7 away.
    float n3u[3] = {n3[0], n3[1], n3[2]};
    m.Normalize(n3u[0], n3u[1], n3u[2]);
    Fill3(point);
    // The cross product with n1 is about (0, 0, 1e-4), so a test for a zero direction alone would
    // let this pair through.
    EXPECT_EQ(m.IntersectPlanes(p1, n1, p2, n3u, point, dir), -1);
    EXPECT_EQ(point[0], kUnset);
}

// ---- spheres and cylinders -------------------------------------------------------

TEST_F(MathCoreIntersections, LineSphereTable)
{
    // The unit sphere at the origin is used for every row, so the expected hits can be read off as
    // x = -1, x = 1 or the point of contact.
    const float c[3] = {0, 0, 0};
    struct Row {
        float p[3], d[3];
        int count;
        float first[3], second[3];
    };
    // Hits are ordered by distance from P in either direction, not by signed parameter. For P = 3,
    // D = 2 the equation 3 + 2t = ±1 gives t = -1 and t = -2; |t| = 1 is smaller, so (1, 0, 0)
    // comes first. For P = -3, D = 1 the parameters are 2 and 4, so (-1, 0, 0) leads.
    const Row rows[] = {
        // Through the centre from the centre: |t| ties, so t2 = +1 goes first.
        {{0, 0, 0}, {1, 0, 0}, 2, {1, 0, 0}, {-1, 0, 0}},
        {{-3, 0, 0}, {1, 0, 0}, 2, {-1, 0, 0}, {1, 0, 0}},
        {{3, 0, 0}, {2, 0, 0}, 2, {1, 0, 0}, {-1, 0, 0}},
        {{0, 1, 0}, {1, 0, 0}, 1, {0, 1, 0}, {0, 0, 0}},   // tangent
        {{0, 2, 0}, {1, 0, 0}, 0, {0, 0, 0}, {0, 0, 0}},
        {{0, 0, 0}, {0, 0, 0}, 0, {0, 0, 0}, {0, 0, 0}},   // no direction
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "p=(" << r.p[0] << "," << r.p[1] << ") d=(" << r.d[0] << ")");
        float a[3], b[3];
        Fill3(a);
        Fill3(b);
        // The count decides which outputs may be read below, so a wrong count ends the test here
        // instead of comparing points that mean nothing.
        ASSERT_EQ(m.IntersectLineSphere(r.p, r.d, c, 1.0f, a, b), r.count);
        if (r.count >= 1) {
            EXPECT_TRUE(Near3(a, r.first, 1e-6));
        } else {
            EXPECT_EQ(a[0], kUnset);
        }
        // A tangent line yields one point, so its second output must still hold the marker.
        if (r.count == 2) {
            EXPECT_TRUE(Near3(b, r.second, 1e-6));
        } else {
            EXPECT_EQ(b[0], kUnset);
        }
    }
}

// The rules differ from the sphere member: hits are ordered by signed parameter, and a tangent
// line counts as no hit instead of one.
TEST_F(MathCoreIntersections, InfiniteCylinderTable)
{
    const float c0[3] = {0, 0, 0}, c1[3] = {0, 0, 5};
    struct Row {
        float p[3], d[3];
        int count;
        float first[3], second[3];
    };
    // In the second row P = 5 and D = 1, so x = -1 is reached at t = -6 and x = 1 at t = -4; the
    // smaller value goes first although it is farther from P. In the third row z = 9 lies outside
    // the axis points 0 and 5 and still counts. Points given as {} are zero and are not read,
    // because their count is 0.
    const Row rows[] = {
        {{-5, 0, 2}, {1, 0, 0}, 2, {-1, 0, 2}, {1, 0, 2}},
        {{5, 0, 2}, {1, 0, 0}, 2, {-1, 0, 2}, {1, 0, 2}},   // smaller parameter first
        {{0, 0, 9}, {0, 3, 0}, 2, {0, -1, 9}, {0, 1, 9}},   // beyond the axis points
        {{-5, 1, 2}, {1, 0, 0}, 0, {}, {}},                 // tangent
        {{0.5f, 0, 0}, {0, 0, 1}, 0, {}, {}},               // parallel to the axis
        {{-5, 3, 2}, {1, 0, 0}, 0, {}, {}},
    };
    for (const Row& r : rows) {
        float a[3], b[3];
        Fill3(a);
        Fill3(b);
        ASSERT_EQ(m.IntersectLineInfiniteCylinder(r.p, r.d, c0, c1, 1.0f, a, b), r.count) << r.p[0] << r.p[1];
        if (r.count == 2) {
            EXPECT_TRUE(Near3(a, r.first, 1e-5));
            EXPECT_TRUE(Near3(b, r.second, 1e-5));
        } else {
            EXPECT_EQ(a[0], kUnset);
        }
    }
    float a[3], b[3];
    const float p[3] = {0, 0, 0}, d[3] = {1, 0, 0};
    // Equal axis points give no axis direction. That is reported as -1, distinct from the 0 of a
    // line that misses.
    EXPECT_EQ(m.IntersectLineInfiniteCylinder(p, d, c0, c0, 1.0f, a, b), -1);
}

// Checks the hits by the properties they must have instead of by fixed numbers: distance to the
// axis equal to the radius, position on the line, and order along it.
TEST_F(MathCoreIntersections, InfiniteCylinderOnObliqueAxisHitsLieOnTheSurface)
{
    // The axis point named below is the midpoint of c0 and c1, and the line reaches it at t = 3:
    // (-1, 1, 0.6) + 3 · (1, -0.5, 0.3) = (2, -0.5, 1.5). A line that meets the axis at an angle
    // must cut the surface twice.
    const float c0[3] = {1, -2, 0.5f}, c1[3] = {3, 1, 2.5f};
    // A line through the axis point (2, -0.5, 1.5), not parallel to the axis.
    const float p[3] = {-1, 1, 0.6f}, d[3] = {1, -0.5f, 0.3f};
    float a[3], b[3];
    ASSERT_EQ(m.IntersectLineInfiniteCylinder(p, d, c0, c1, 1.5f, a, b), 2);
    for (const float* h : {a, b}) {
        float t, foot[3];
        // The return value is the distance from h to the axis line. The parameter and the foot
        // point have to be passed but are not examined.
        const float dist = m.ProjectPointOnLineThroughPoints(h, c0, c1, &t, foot);
        EXPECT_NEAR(dist, 1.5f, 1e-4);
        // On the line as well.
        float rel[3] = {h[0] - p[0], h[1] - p[1], h[2] - p[2]}, cr[3];
        // The cross product of two parallel vectors is zero, so its length grows with the distance
        // of h from the line and vanishes when h lies on it.
        m.CrossProduct(rel, d, cr);
        EXPECT_NEAR(std::sqrt(cr[0] * cr[0] + cr[1] * cr[1] + cr[2] * cr[2]), 0.0, 1e-4);
    }
    // First hit has the smaller parameter along d.
    EXPECT_LT((a[0] - p[0]) * d[0] + (a[1] - p[1]) * d[1] + (a[2] - p[2]) * d[2],
              (b[0] - p[0]) * d[0] + (b[1] - p[1]) * d[1] + (b[2] - p[2]) * d[2]);
}

// The finite member keeps a hit when it lies between the two axis points, the segment member when
// it lies between the segment's ends. Both put a single remaining hit in the first output,
// whichever of the two roots it was.
TEST_F(MathCoreIntersections, FiniteCylinderAndSegmentCylinderKeepHitsInRange)
{
    const float c0[3] = {0, 0, 0}, c1[3] = {0, 0, 1};
    float a[3], b[3];
    {
        const float p[3] = {-3, 0, 0.5f}, d[3] = {1, 0, 0};
        ASSERT_EQ(m.IntersectLineFiniteCylinder(p, d, c0, c1, 1.0f, a, b), 2);
        const float e1[3] = {-1, 0, 0.5f}, e2[3] = {1, 0, 0.5f};
        EXPECT_TRUE(Near3(a, e1, 1e-5));
        EXPECT_TRUE(Near3(b, e2, 1e-5));
    }
    {
        // Enters the side at z = 0.5, leaves it at z = 1.5 (beyond C1): the
        // kept hit goes to the first output.
        const float p[3] = {-2, 0, 0}, d[3] = {4, 0, 2};
        Fill3(b);
        // x = -2 + 4t reaches -1 at t = 0.25, where z = 0.5, and 1 at t = 0.75, where z = 1.5. The
        // second lies above C1 at z = 1 and is dropped.
        ASSERT_EQ(m.IntersectLineFiniteCylinder(p, d, c0, c1, 1.0f, a, b), 1);
        const float e[3] = {-1, 0, 0.5f};
        EXPECT_TRUE(Near3(a, e, 1e-5));
        EXPECT_EQ(b[0], kUnset);
    }
    {
        // At z = 2 the line passes through the infinite surface twice, but both points lie above
        // C1, so the count is 0. Equal axis points are again an error, -1.
        const float p[3] = {-3, 0, 2}, d[3] = {1, 0, 0};
        Fill3(a);
        EXPECT_EQ(m.IntersectLineFiniteCylinder(p, d, c0, c1, 1.0f, a, b), 0);
        EXPECT_EQ(a[0], kUnset);
        EXPECT_EQ(m.IntersectLineFiniteCylinder(p, d, c0, c0, 1.0f, a, b), -1);
    }

    const float axis[3] = {0, 0, 2};
    struct Row {
        float p[3], q[3];
        int count;
        float first[3];
    };
    // From x = -2 to 2 the side is met at t = 0.25 and 0.75, so both count. From -2 to 0 the
    // values are 0.5 and 1.5 and only the first stays; from 2 to 0 the same happens with x = 1 as
    // the survivor. From -3 to -2 they are 2 and 4, so none is left. A segment of zero length
    // gives 0, not -1.
    const Row rows[] = {
        {{-2, 0, 0.5f}, {2, 0, 0.5f}, 2, {-1, 0, 0.5f}},
        {{-2, 0, 0.5f}, {0, 0, 0.5f}, 1, {-1, 0, 0.5f}},
        {{2, 0, 0.5f}, {0, 0, 0.5f}, 1, {1, 0, 0.5f}},
        {{0, -2, 10}, {0, 0, 10}, 1, {0, -1, 10}},   // the cylinder is infinite
        {{-3, 0, 0.5f}, {-2, 0, 0.5f}, 0, {}},
        {{-2, 0, 0.5f}, {-2, 0, 0.5f}, 0, {}},   // P = Q
    };
    for (const Row& r : rows) {
        Fill3(a);
        ASSERT_EQ(m.IntersectSegmentCylinder(r.p, r.q, c0, axis, 1.0f, a, b), r.count) << r.p[0] << " " << r.q[0];
        if (r.count > 0) {
            EXPECT_TRUE(Near3(a, r.first, 1e-5));
        } else {
            EXPECT_EQ(a[0], kUnset);
        }
    }
    const float zeroAxis[3] = {0, 0, 0};
    // Row 0 is known to give two hits with a proper axis, so the -1 can only come from the zero
    // axis.
    EXPECT_EQ(m.IntersectSegmentCylinder(rows[0].p, rows[0].q, c0, zeroAxis, 1.0f, a, b), -1);
}

// The order is the reverse of IntersectLineInfiniteCylinder: x = 1 is reached at t = 6 and x = -1
// at t = 4, and the larger parameter goes to the first output. Callers cannot swap the two members
// without swapping the outputs. A tangent line and a line along z both return 0.
TEST_F(MathCoreIntersections, ZCylinderPutsLargerParameterFirst)
{
    const float p[3] = {-5, 0, 3}, d[3] = {1, 0, 0};
    float a[3], b[3];
    ASSERT_EQ(m.IntersectLineZCylinder(p, d, 1.0f, a, b), 2);
    const float e1[3] = {1, 0, 3}, e2[3] = {-1, 0, 3};
    EXPECT_TRUE(Near3(a, e1, 1e-6));
    EXPECT_TRUE(Near3(b, e2, 1e-6));
    const float tangent[3] = {-5, 1, 0}, along[3] = {0, 0, 1};
    EXPECT_EQ(m.IntersectLineZCylinder(tangent, d, 1.0f, a, b), 0);
    EXPECT_EQ(m.IntersectLineZCylinder(p, along, 1.0f, a, b), 0);
}

// ---- axis planes and boxes ------------------------------------------------------

TEST_F(MathCoreIntersections, AxisPlaneTable)
{
    struct Row {
        const char* what;
        float p[3], d[3];
        // The coordinate of the plane on the chosen axis: c = 2 with axis 'X' means the plane x =
        // 2.
        float c;
        int axis;
        int ray, line;   // results of the ray and the line member
    };
    // Results are 1 for a hit, 0 for none and -1 for parallel. For the y plane t = (-3 - 1) / -1 =
    // 4, ahead of the start. For "behind" t = -2 / 1 = -2, which the line member accepts and the
    // ray member rejects. A letter other than capital X, Y or Z gives 0, not the parallel code.
    const Row rows[] = {
        {"ahead", {0, 0, 0}, {1, 2, 3}, 2, 'X', 1, 1},
        {"behind", {0, 0, 0}, {1, 2, 3}, -2, 'X', 0, 1},
        {"y plane", {1, 1, 1}, {0, -1, 0}, -3, 'Y', 1, 1},
        {"z plane", {1, 1, 1}, {0, 0, 2}, 1, 'Z', 1, 1},   // starts on it: t = 0
        {"parallel", {0, 0, 0}, {1, 1e-7f, 0}, 1, 'Y', -1, -1},
        {"unknown letter", {0, 0, 0}, {1, 1, 1}, 1, 'W', 0, 0},
        {"lower case", {0, 0, 0}, {1, 1, 1}, 1, 'x', 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        float out[3];
        Fill3(out);
        EXPECT_EQ(m.IntersectRayAxisPlane(r.p, r.d, r.c, r.axis, out), r.ray);
        if (r.ray != 1) {
            EXPECT_EQ(out[0], kUnset);
        }
        Fill3(out);
        EXPECT_EQ(m.IntersectLineAxisPlane(r.p, r.d, r.c, r.axis, out), r.line);
        if (r.line == 1) {
            // 'X', 'Y' and 'Z' are consecutive characters, so this gives index 0, 1 or 2. It is
            // computed only after a hit; the row with 'W' would give -1 and index outside the
            // arrays.
            const int k = r.axis - 'X';
            EXPECT_EQ(out[k], r.c);   // exact, not P + t·D
            const float t = (r.c - r.p[k]) / r.d[k];
            for (int i = 0; i < 3; ++i)
                if (i != k) {
                    EXPECT_FLOAT_EQ(out[i], r.p[i] + t * r.d[i]);
                }
        }

        // Widening from float to double is exact, so both precisions see the same geometry.
        const double pd[3] = {r.p[0], r.p[1], r.p[2]}, dd[3] = {r.d[0], r.d[1], r.d[2]};
        double outd[3];
        const int expectedDouble = std::string(r.what) == "parallel" ? 1 : r.ray;   // 1e-7 is no parallel in double
        EXPECT_EQ(m.IntersectRayAxisPlaneDouble(pd, dd, r.c, r.axis, outd), expectedDouble);
    }
    // The axis coordinate is set to c even where P + t·D rounds away from it.
    const float p[3] = {0.1f, 0, 0}, d[3] = {0.3f, 1, 1};
    float out[3];
    ASSERT_EQ(m.IntersectRayAxisPlane(p, d, 0.7f, 'X', out), 1);
    EXPECT_EQ(out[0], 0.7f);

    // The double member's limit for "parallel" lies between these two directions: 1e-14 still
    // hits, at t = 1e14, while 1e-16 counts as parallel.
    const double pd[3] = {0, 0, 0}, tiny[3] = {1e-14, 0, 0}, tinier[3] = {1e-16, 0, 0};
    double outd[3];
    EXPECT_EQ(m.IntersectRayAxisPlaneDouble(pd, tiny, 1.0, 'X', outd), 1);
    EXPECT_EQ(m.IntersectRayAxisPlaneDouble(pd, tinier, 1.0, 'X', outd), -1);
}

// One ray against the unit box. Both point and face are read only when hit is true, which lets the
// missing rows leave them empty.
struct RayBoxCase {
    const char* what;
    float p[3], d[3];
    bool hit;
    float point[3];
    int face;
};

// The reported point is the first box face met at or ahead of the start. From the centre along +x
// the face x = 0 lies behind, so the exit at x = 1 is given. For "enters z max" t = (1 - 4) / -1 =
// 3 and x = 0.25 + 3 · 0.1 = 0.55, which is within the face.
const RayBoxCase kRayBoxCases[] = {
    {"enters x min", {-1, 0.5f, 0.5f}, {1, 0, 0}, true, {0, 0.5f, 0.5f}, CORVAMathCore::FaceXMin},
    {"exit from inside", {0.5f, 0.5f, 0.5f}, {1, 0, 0}, true, {1, 0.5f, 0.5f}, CORVAMathCore::FaceXMax},
    {"zero direction", {0.5f, 0.5f, 0.5f}, {0, 0, 0}, false, {}, 0},
    {"pointing away", {-1, 0.5f, 0.5f}, {-1, 0, 0}, false, {}, 0},
    {"misses beside", {-1, 2, 0.5f}, {1, 0, 0}, false, {}, 0},
    {"enters y max", {0.5f, 3, 0.25f}, {0, -2, 0}, true, {0.5f, 1, 0.25f}, CORVAMathCore::FaceYMax},
    {"enters z max", {0.25f, 0.75f, 4}, {0.1f, 0, -1}, true, {0.55f, 0.75f, 1}, CORVAMathCore::FaceZMax},
    {"enters z min", {0.5f, 0.5f, -1}, {0, 0, 1}, true, {0.5f, 0.5f, 0}, CORVAMathCore::FaceZMin},
    // Hits the edge x = 0, y = 0: both faces at the same distance; the first
    // face in test order stays.
    {"edge tie", {-1, -1, 0.5f}, {1, 1, 0}, true, {0, 0, 0.5f}, CORVAMathCore::FaceXMin},
    // Grazes the face y = 1 over its whole length: the bounds are inclusive.
    {"grazing", {-1, 1, 0.5f}, {1, 0, 0}, true, {0, 1, 0.5f}, CORVAMathCore::FaceXMin},
};

TEST_F(MathCoreIntersections, RayBoxTable)
{
    for (const RayBoxCase& r : kRayBoxCases) {
        SCOPED_TRACE(r.what);
        float out[3];
        // An arbitrary marker for the face code, playing the part that kUnset plays for the point:
        // a miss must leave it alone.
        int face = -5;
        Fill3(out);
        ASSERT_EQ(m.IntersectRayBox(r.p, r.d, 0, 1, 0, 1, 0, 1, out, &face), r.hit);
        if (r.hit) {
            EXPECT_TRUE(Near3(out, r.point, 1e-6));
            EXPECT_EQ(face, r.face);
        } else {
            EXPECT_EQ(out[0], kUnset);
            EXPECT_EQ(face, -5);
        }
        // The face code is optional.
        EXPECT_EQ(m.IntersectRayBox(r.p, r.d, 0, 1, 0, 1, 0, 1, out, nullptr), r.hit);

        const double pd[3] = {r.p[0], r.p[1], r.p[2]}, dd[3] = {r.d[0], r.d[1], r.d[2]};
        double outd[3];
        int faced = -5;
        ASSERT_EQ(m.IntersectRayBoxDouble(pd, dd, 0, 1, 0, 1, 0, 1, outd, &faced), r.hit);
        if (r.hit) {
            // The expected point is stored in float, and 0.55f differs slightly from the double
            // result. The tolerance has to cover that, so it cannot be tightened to double
            // precision.
            EXPECT_TRUE(Near3(outd, r.point, 1e-6));
            EXPECT_EQ(faced, r.face);
        }
    }
}

// The two hits follow the fixed order in which faces are tested, not the direction of the line.
// Code that needs entry and exit has to sort them itself.
TEST_F(MathCoreIntersections, LineBoxReportsFacesInTestOrder)
{
    struct Row {
        const char* what;
        float p[3], d[3];
        bool hit;
        int face1, face2;
        float first[3], second[3];
    };
    // The rows show which code belongs to which face: 4 is x = 0, 2 is x = 1, 1 is y = 0, 3 is y =
    // 1 and 6 is z = 1. Reversing the direction along x leaves the order 4, 2 unchanged. In "x
    // then z" the line leaves through z = 1 at (0.5, 0.5, 1), before it gets to x = 1.
    const Row rows[] = {
        {"along +x", {-1, 0.5f, 0.5f}, {1, 0, 0}, true, 4, 2, {0, 0.5f, 0.5f}, {1, 0.5f, 0.5f}},
        {"along -x", {3, 0.5f, 0.5f}, {-1, 0, 0}, true, 4, 2, {0, 0.5f, 0.5f}, {1, 0.5f, 0.5f}},
        {"along y from inside", {0.5f, 0.5f, 0.5f}, {0, 1, 0}, true, 1, 3, {0.5f, 0, 0.5f}, {0.5f, 1, 0.5f}},
        {"x then z", {-0.5f, 0.5f, 0}, {1, 0, 1}, true, 4, 6, {0, 0.5f, 0.5f}, {0.5f, 0.5f, 1}},
        // Through the corners (0, 0, 0) and (1, 1, 1): each corner counts for
        // three faces, and the first two in test order win.
        {"diagonal", {-1, -1, -1}, {1, 1, 1}, true, 4, 2, {0, 0, 0}, {1, 1, 1}},
        // Through the edges x = 0, z = 0 and x = 1, z = 1: the z faces, hit at
        // the same points, come too late to count.
        {"opposite edges", {-1, 0.5f, -1}, {1, 0, 1}, true, 4, 2, {0, 0.5f, 0}, {1, 0.5f, 1}},
        {"miss", {-1, 2, 0.5f}, {1, 0, 0}, false, 0, 0, {}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        float a[3], b[3];
        int f1 = 0, f2 = 0;
        ASSERT_EQ(m.IntersectLineBox(r.p, r.d, 0, 1, 0, 1, 0, 1, a, b, &f1, &f2), r.hit);
        // Nothing is checked about the points and face codes after a miss, so this test makes no
        // promise that they stay unwritten.
        if (!r.hit)
            continue;
        EXPECT_EQ(f1, r.face1);
        EXPECT_EQ(f2, r.face2);
        EXPECT_TRUE(Near3(a, r.first, 1e-6));
        EXPECT_TRUE(Near3(b, r.second, 1e-6));
    }
}

TEST_F(MathCoreIntersections, TriangleBoxOverlapTable)
{
    // The box is given by its lowest corner and its size, not by two corners. For this unit box
    // the two readings look the same; the shifted box in the loop below tells them apart.
    const float bmin[3] = {0, 0, 0}, bsize[3] = {1, 1, 1};
    struct Row {
        const char* what;
        float a[3], b[3], c[3];
        bool overlap;
    };
    // The plane rows use x + y + z = k. The far corner (1, 1, 1) has the sum 3, so k = 2.9 cuts
    // the box and k = 3.1 passes it. Touching counts as overlap, while a gap of 0.001 does not.
    const Row rows[] = {
        {"inside", {0.2f, 0.2f, 0.5f}, {0.8f, 0.2f, 0.5f}, {0.5f, 0.8f, 0.5f}, true},
        {"touches top face", {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, true},
        {"just above top face", {0, 0, 1.001f}, {1, 0, 1.001f}, {0, 1, 1.001f}, false},
        {"corner touches", {1, 1, 1}, {2, 1, 1}, {1, 2, 1}, true},
        {"box inside large triangle", {-10, -10, 0.5f}, {10, -10, 0.5f}, {0, 10, 0.5f}, true},
        {"plane crosses box", {2.9f, 0, 0}, {0, 2.9f, 0}, {0, 0, 2.9f}, true},
        {"plane beyond far corner", {3.1f, 0, 0}, {0, 3.1f, 0}, {0, 0, 3.1f}, false},
        // Coordinate ranges and plane overlap the box; only the axis edge × z
        // separates it (the box corner (1, 1) has x + y = 2 < 2.2).
        {"edge axis separates", {2.2f, 0, 0.5f}, {0, 2.2f, 0.5f}, {2.2f, 2.2f, 0.5f}, false},
        {"degenerate segment through box", {-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, true},
        {"degenerate segment beside box", {-1, 1.5f, 0.5f}, {2, 1.5f, 0.5f}, {2, 1.5f, 0.5f}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(m.TriangleBoxOverlap(bmin, bsize, r.a, r.b, r.c), r.overlap);
        // The corners are passed in rotated order, because the answer must not depend on which one
        // comes first.
        EXPECT_EQ(m.TriangleBoxOverlap(bmin, bsize, r.c, r.a, r.b), r.overlap);
        // The same configuration moved and scaled to another box.
        const float off[3] = {10, -20, 30}, s = 2;
        float a[3], b[3], c[3];
        // Maps the unit box to [10, 12] x [-20, -18] x [30, 32]. The touching triangle at z = 1
        // lands exactly on 30 + 2 · 1 = 32, and the one at 1.001 lands at 32.002, so the expected
        // answers carry over.
        for (int i = 0; i < 3; ++i) {
            a[i] = off[i] + s * r.a[i];
            b[i] = off[i] + s * r.b[i];
            c[i] = off[i] + s * r.c[i];
        }
        const float size2[3] = {2, 2, 2};
        EXPECT_EQ(m.TriangleBoxOverlap(off, size2, a, b, c), r.overlap);
    }

    const float half[3] = {1, 1, 1}, n[3] = {0, 0, 1};
    // The box is centred on the origin with half extents 1, and the plane is n·x + d = 0. So d =
    // -1 is the plane z = 1, d = -1.01 is z = 1.01 just above the box, and d = 1.01 is z = -1.01
    // just below it.
    EXPECT_TRUE(m.PlaneBoxOverlap(n, -1.0f, half));   // z = 1 touches
    EXPECT_FALSE(m.PlaneBoxOverlap(n, -1.01f, half));
    EXPECT_FALSE(m.PlaneBoxOverlap(n, 1.01f, half));
}

// A one-sided check: a sample inside the box proves that the answer must be true, but finding none
// proves nothing, so such trials are left out.
TEST_F(MathCoreIntersections, TriangleBoxOverlapNeverMissesAContainedSample)
{
    // Any sampled point of the triangle inside the box proves overlap.
    std::mt19937 rng(12345);
    // Corners are drawn from a range that reaches one unit past the box on every side, which mixes
    // triangles that cut the box with triangles that miss it.
    std::uniform_real_distribution<float> u(-1.0f, 2.0f);
    std::uniform_real_distribution<float> w(0.0f, 1.0f);
    const float bmin[3] = {0, 0, 0}, bsize[3] = {1, 1, 1};
    int checked = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        float a[3], b[3], c[3];
        for (int i = 0; i < 3; ++i) {
            a[i] = u(rng);
            b[i] = u(rng);
            c[i] = u(rng);
        }
        bool sampleInside = false;
        for (int s = 0; s < 50 && !sampleInside; ++s) {
            float x = w(rng), y = w(rng);
            // Folds the unit square onto the triangle x + y <= 1, since a point beyond the
            // diagonal would lie outside the triangle. For example (0.8, 0.6) becomes (0.2, 0.4).
            if (x + y > 1) {
                x = 1 - x;
                y = 1 - y;
            }
            bool in = true;
            for (int i = 0; i < 3; ++i) {
                // The sample must clear each box face by 0.001, so rounding in this sum cannot
                // turn a point just outside into proof of overlap.
                const float p = a[i] + x * (b[i] - a[i]) + y * (c[i] - a[i]);
                in = in && p > 0.001f && p < 0.999f;
            }
            sampleInside = in;
        }
        if (sampleInside) {
            ++checked;
            EXPECT_TRUE(m.TriangleBoxOverlap(bmin, bsize, a, b, c)) << "trial " << trial;
        }
    }
    // Without this the test would also pass if no trial ever produced a sample inside the box.
    EXPECT_GT(checked, 100);
}

// ---- triangles ------------------------------------------------------------------

// Right triangle in z = 0 with corners at exactly representable points.
const float kA[3] = {0, 0, 0}, kB[3] = {4, 0, 0}, kC[3] = {0, 4, 0}, kN[3] = {0, 0, 16};

// A point in the plane z = 0 with its expected place in the triangle kA, kB, kC. The code is
// compared only for points that count as inside, and border points do.
struct TriPointCase {
    const char* what;
    float x, y;
    bool inside;
    int code;
};

// The side BC is x + y = 4, so (2, 2) lies on it and (3, 3) beyond it. Corners have codes of their
// own and are not reported as one of the two edges that meet there.
const TriPointCase kTriPoints[] = {
    {"inside", 1, 1, true, CORVAMathCore::LocInside},
    {"corner A", 0, 0, true, CORVAMathCore::LocCornerA},
    {"corner B", 4, 0, true, CORVAMathCore::LocCornerB},
    {"corner C", 0, 4, true, CORVAMathCore::LocCornerC},
    {"edge AB", 2, 0, true, CORVAMathCore::LocEdgeAB},
    {"edge BC", 2, 2, true, CORVAMathCore::LocEdgeBC},
    {"edge CA", 0, 1, true, CORVAMathCore::LocEdgeCA},
    {"outside beyond BC", 3, 3, false, 0},
    {"outside beside CA", -1, 1, false, 0},
};

TEST_F(MathCoreIntersections, BarycentricWeightsAndProjectionPlane)
{
    const float p[3] = {1, 1, 5};   // height above the plane does not matter
    double wA, wB, wC;
    ASSERT_TRUE(m.ComputeBarycentric(p, kA, kB, kC, kN, &wA, &wB, &wC));
    // With legs of length 4, wB = x / 4 = 0.25, wC = y / 4 = 0.25 and wA is the rest, 0.5. These
    // are exact in binary, which permits comparison without a tolerance.
    EXPECT_EQ(wA, 0.5);
    EXPECT_EQ(wB, 0.25);
    EXPECT_EQ(wC, 0.25);

    // The triangle x = 2 projected along its normal's largest component (x).
    const float a[3] = {2, 0, 0}, b[3] = {2, 4, 0}, c[3] = {2, 0, 4}, n[3] = {-3, 0.5f, 0.5f};
    // Dropping x leaves the point (1, 2) in a triangle with legs of 4, so wB = 1/4, wC = 2/4 and
    // wA = 1/4. The 7 is height above the plane and has no influence.
    const float q[3] = {7, 1, 2};
    ASSERT_TRUE(m.ComputeBarycentric(q, a, b, c, n, &wA, &wB, &wC));
    EXPECT_DOUBLE_EQ(wB, 0.25);
    EXPECT_DOUBLE_EQ(wC, 0.5);
    EXPECT_DOUBLE_EQ(wA, 0.25);

    // A normal whose largest component is z makes that triangle's projection
    // degenerate; outputs stay unwritten.
    wA = wB = wC = -9;
    // Dropping z instead maps a and c both to (2, 0), so the projected triangle has no area to
    // divide by.
    EXPECT_FALSE(m.ComputeBarycentric(q, a, b, c, kN, &wA, &wB, &wC));
    EXPECT_EQ(wA, -9);
}

// One table drives a point classifier, a line member and a segment member, so they must agree on
// the border as well as inside.
TEST_F(MathCoreIntersections, ClassifyAndPlaneMembersAgreeOnTablePoints)
{
    for (const TriPointCase& r : kTriPoints) {
        SCOPED_TRACE(r.what);
        const float p[3] = {r.x, r.y, 0};
        int code = -1;
        ASSERT_EQ(m.ClassifyPointInTriangle(p, kA, kB, kC, kN, &code), r.inside);
        if (r.inside) {
            EXPECT_EQ(code, r.code);
        }

        // The line meets z = 0 at t = 3. The segment further down runs from z = -3 to z = 5 and
        // meets it at t = 3/8, which is exact in binary, so both points can be compared with
        // tolerance 0.
        const float start[3] = {r.x, r.y, -3}, dir[3] = {0, 0, 1};
        float out[3];
        ASSERT_EQ(m.IntersectLineTriangleByPlane(start, dir, kA, kB, kC, kN, out), r.inside);
        if (r.inside) {
            EXPECT_TRUE(Near3(out, p, 0.0));
        }

        const float end[3] = {r.x, r.y, 5};
        float weights[3];
        ASSERT_EQ(m.IntersectSegmentTriangleBarycentric(start, end, kA, kB, kC, kN, out, weights), r.inside);
        if (r.inside) {
            EXPECT_TRUE(Near3(out, p, 0.0));
            EXPECT_FLOAT_EQ(weights[0] + weights[1] + weights[2], 1.0f);
        }
    }
    // The line runs parallel to the triangle at height 3. It passes over the inside, so only the
    // parallel test can reject it.
    const float start[3] = {1, 1, 3}, dir[3] = {1, 0, 0};
    float out[3];
    EXPECT_FALSE(m.IntersectLineTriangleByPlane(start, dir, kA, kB, kC, kN, out));
}

TEST_F(MathCoreIntersections, SegmentTriangleBarycentricRange)
{
    const float p[3] = {1, 1, 2};
    float out[3], weights[3];
    struct Row {
        float q[3];
        bool hit;
    };
    // From z = 2 the parameter is 2/4 = 0.5, then 2/2 = 1, which still counts, then 2/1.5 = 1.33,
    // which is past the end. The last segment stays at z = 2.
    const Row rows[] = {
        {{1, 1, -2}, true},
        {{1, 1, 0}, true},       // ends on the triangle
        {{1, 1, 0.5f}, false},   // stops short
        {{3, 1, 2}, false},      // parallel
    };
    for (const Row& r : rows) {
        Fill3(out);
        ASSERT_EQ(m.IntersectSegmentTriangleBarycentric(p, r.q, kA, kB, kC, kN, out, weights), r.hit) << r.q[2];
        if (r.hit) {
            // The weights come in the order A, B, C and match those of the point (1, 1) in the
            // barycentric test above: 0.5, 0.25, 0.25.
            EXPECT_EQ(weights[0], 0.5f);
            EXPECT_EQ(weights[1], 0.25f);
            EXPECT_EQ(weights[2], 0.25f);
        } else {
            EXPECT_EQ(out[0], kUnset);
        }
    }
}

TEST_F(MathCoreIntersections, LineTriangleCodesAndCorners)
{
    for (const TriPointCase& r : kTriPoints) {
        SCOPED_TRACE(r.what);
        // Downwards from above with a direction of length 2: t = 1.5.
        const float p[3] = {r.x, r.y, 3}, d[3] = {0, 0, -2};
        float out[3], t = kUnset;
        int code = -1;
        Fill3(out);
        ASSERT_EQ(m.IntersectLineTriangle(p, d, kA, kB, kC, kN, out, &t, &code), r.inside);
        if (!r.inside) {
            EXPECT_EQ(out[0], kUnset);
            // IntersectLineTriangle leaves t unwritten on a miss. IntersectRayTriangle behaves
            // differently, as its own table shows.
            EXPECT_EQ(t, kUnset);
            continue;
        }
        const float expected[3] = {r.x, r.y, 0};
        EXPECT_TRUE(Near3(out, expected, 0.0));
        EXPECT_EQ(code, r.code);
        // t counts in units of d, not in distance: the height is 3 and d has length 2, so t = 3 /
        // 2 = 1.5.
        EXPECT_FLOAT_EQ(t, 1.5f);
    }
}

TEST_F(MathCoreIntersections, LineTriangleCornerIsExactOnSlantedLine)
{
    // A slanted line through corner B of a tilted triangle: the point is B
    // itself, not the rounded plane intersection.
    const float a[3] = {0, 0, 0}, b[3] = {3, 0, 1}, c[3] = {0, 3, 2};
    // The normal has to belong to the same corners. ComputeTriangleNormal returns 0 when it could
    // form one.
    float n[3];
    ASSERT_EQ(m.ComputeTriangleNormal(a, b, c, n), 0);
    const float d[3] = {1, 2, 4};
    // Going back two steps from B gives P = (1, -4, -7). These are whole numbers, so the line
    // passes through B without rounding and reaches it at t = 2.
    const float p[3] = {b[0] - 2 * d[0], b[1] - 2 * d[1], b[2] - 2 * d[2]};
    float out[3], t;
    int code;
    ASSERT_TRUE(m.IntersectLineTriangle(p, d, a, b, c, n, out, &t, &code));
    EXPECT_EQ(code, CORVAMathCore::LocCornerB);
    EXPECT_TRUE(Near3(out, b, 0.0));
    // The parameter may carry rounding error even though the point must equal B exactly.
    EXPECT_NEAR(t, 2.0f, 1e-5);
}

TEST_F(MathCoreIntersections, LineTriangleRejectsLinesInThePlane)
{
    // The line y = 1, z = 0 runs across the inside of the triangle, so a miss here can only be due
    // to lying in the plane.
    const float p[3] = {-1, 1, 0}, d[3] = {1, 0, 0};
    float out[3], t;
    int code;
    // With the true normal N·D = 0.
    EXPECT_FALSE(m.IntersectLineTriangle(p, d, kA, kB, kC, kN, out, &t, &code));
    // With a normal that is not perpendicular to D the volumes still vanish
    // and the line is recognised as lying in the plane.
    const float skew[3] = {1, 0, 1};
    // skew·D = 1, so the test on the normal does not stop this line and the later volume test has
    // to.
    EXPECT_FALSE(m.IntersectLineTriangle(p, d, kA, kB, kC, skew, out, &t, &code));
}

TEST_F(MathCoreIntersections, RayTriangleTable)
{
    struct Row {
        const char* what;
        float p[3], d[3];
        bool hit;
        float t;   // expected t output when it is written
        int code;
    };
    // A start 5e-7 past the plane still hits and is reported with t = 0. Likewise a point 1e-6
    // outside AB counts as on the edge, while 1e-4 outside does not. Codes: 0 inside, 1 to 3 the
    // edges AB, BC, CA, and 4 to 6 the corners A, B, C.
    const Row rows[] = {
        {"inside from above", {1, 1, 2}, {0, 0, -1}, true, 2, 0},
        {"corner A", {0, 0, 2}, {0, 0, -1}, true, 2, 4},
        {"corner B", {4, 0, 2}, {0, 0, -1}, true, 2, 5},
        {"corner C", {0, 4, 2}, {0, 0, -1}, true, 2, 6},
        {"edge AB", {2, 0, 2}, {0, 0, -1}, true, 2, 1},
        {"edge BC", {2, 2, 2}, {0, 0, -1}, true, 2, 2},
        {"edge CA", {0, 2, 2}, {0, 0, -1}, true, 2, 3},
        {"within tolerance outside AB", {2, -1e-6f, 1}, {0, 0, -1}, true, 1, 1},
        {"outside tolerance", {2, -1e-4f, 1}, {0, 0, -1}, false, 1, 0},
        {"behind the start", {1, 1, 2}, {0, 0, 1}, false, -2, 0},
        {"start just behind the plane", {1, 1, 5e-7f}, {0, 0, 1}, true, 0, 0},
        {"outside", {5, 5, 2}, {0, 0, -1}, false, 2, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        float out[3], t = kUnset;
        int code = -1;
        Fill3(out);
        ASSERT_EQ(m.IntersectRayTriangle(r.p, r.d, kA, kB, kC, kN, out, &t, &code), r.hit);
        // A miss still yields the parameter of the plane, such as t = -2 for a triangle behind the
        // start. A caller must therefore look at the return value before using t.
        EXPECT_FLOAT_EQ(t, r.t);   // written on failure as well
        if (r.hit) {
            EXPECT_EQ(code, r.code);
            EXPECT_NEAR(out[2], 0.0f, 1e-6f);
        } else {
            EXPECT_EQ(out[0], kUnset);
        }
    }
    const float p[3] = {1, 1, 2}, flat[3] = {1, 0, 0};
    float out[3], t = kUnset;
    int code;
    EXPECT_FALSE(m.IntersectRayTriangle(p, flat, kA, kB, kC, kN, out, &t, &code));
    // A ray parallel to the plane has no parameter, so this is the one kind of miss tested here
    // that leaves t alone.
    EXPECT_EQ(t, kUnset);
}

// Shared table of the two segment-triangle members that work without a normal.
struct SegTriCase {
    const char* what;
    float p[3], q[3];
    bool hit;
    float point[3];
    int code;
};

// Both end points count as part of the segment. The slanted row has direction (2, 2, -4) and meets
// z = 0 halfway, at (1, 1, 0). A segment lying in the plane is a miss even though it runs across
// the triangle.
const SegTriCase kSegTriCases[] = {
    {"crosses inside", {1, 1, 2}, {1, 1, -2}, true, {1, 1, 0}, 0},
    {"crosses slanted", {0, 0, 2}, {2, 2, -2}, true, {1, 1, 0}, 0},
    {"ends on the triangle", {1, 1, 2}, {1, 1, 0}, true, {1, 1, 0}, 0},
    {"starts on the triangle", {1, 1, 0}, {1, 1, -3}, true, {1, 1, 0}, 0},
    {"stops short", {1, 1, 2}, {1, 1, 0.5f}, false, {}, 0},
    {"through corner A", {0, 0, 1}, {0, 0, -1}, true, {0, 0, 0}, 4},
    {"through corner B", {4, 0, 1}, {4, 0, -1}, true, {4, 0, 0}, 5},
    {"through corner C", {0, 4, 1}, {0, 4, -1}, true, {0, 4, 0}, 6},
    {"through edge AB", {2, 0, 1}, {2, 0, -1}, true, {2, 0, 0}, 1},
    {"through edge BC", {2, 2, 1}, {2, 2, -1}, true, {2, 2, 0}, 2},
    {"through edge CA", {0, 2, 1}, {0, 2, -1}, true, {0, 2, 0}, 3},
    {"misses beside", {5, 5, 1}, {5, 5, -1}, false, {}, 0},
    {"parallel above", {1, 1, 1}, {2, 1, 1}, false, {}, 0},
    {"lies in the plane", {-1, 1, 0}, {5, 1, 0}, false, {}, 0},
};

// This member takes no normal, only the corners, and must give the same codes as the line members:
// 0 inside, 1 to 3 edges, 4 to 6 corners.
TEST_F(MathCoreIntersections, SegmentTriangleByVolumesTable)
{
    for (const SegTriCase& r : kSegTriCases) {
        SCOPED_TRACE(r.what);
        float out[3];
        int code = -1;
        Fill3(out);
        ASSERT_EQ(m.IntersectSegmentTriangleByVolumes(r.p, r.q, kA, kB, kC, out, &code), r.hit);
        if (r.hit) {
            EXPECT_TRUE(Near3(out, r.point, 1e-6));
            EXPECT_EQ(code, r.code);
        } else {
            EXPECT_EQ(out[0], kUnset);
        }
    }
}

// Runs the same rows as the volume member, so the two can replace each other on these cases. The
// calls after the loop add limits that are checked for this member alone.
TEST_F(MathCoreIntersections, SegmentTrianglePluckerTable)
{
    for (const SegTriCase& r : kSegTriCases) {
        SCOPED_TRACE(r.what);
        float out[3];
        int code = -1;
        Fill3(out);
        ASSERT_EQ(m.IntersectSegmentTrianglePlucker(r.p, r.q, kA, kB, kC, out, &code), r.hit);
        if (r.hit) {
            EXPECT_TRUE(Near3(out, r.point, 1e-6));
            EXPECT_EQ(code, r.code);
        } else {
            EXPECT_EQ(out[0], kUnset);
        }
    }
    // Too short, and nearly parallel to the plane (|d·n| < 1e-6·|d|).
    float out[3];
    int code;
    // The segment starts on the triangle and is rejected only for its length of 5e-7.
    const float p[3] = {1, 1, 0}, q[3] = {1, 1, -5e-7f};
    EXPECT_FALSE(m.IntersectSegmentTrianglePlucker(p, q, kA, kB, kC, out, &code));
    // The segment crosses the plane at (2, 1, 0), inside the triangle. But d = (2, 0, -2e-7), so
    // |d·n| = 2e-7 lies below 1e-6 · 2 and the crossing is refused.
    const float s[3] = {1, 1, 1e-7f}, e[3] = {3, 1, -1e-7f};
    EXPECT_FALSE(m.IntersectSegmentTrianglePlucker(s, e, kA, kB, kC, out, &code));
    // Degenerate triangle: no normal.
    EXPECT_FALSE(m.IntersectSegmentTrianglePlucker(kSegTriCases[0].p, kSegTriCases[0].q, kA, kB, kB, out, &code));
}

// Every line-triangle member must agree on generic random cases (no hit
// near an edge), on hit or miss and on the point.
TEST_F(MathCoreIntersections, LineTriangleVariantsAgreeOnRandomCases)
{
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<float> u(-10.0f, 10.0f);
    int hits = 0, misses = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        float a[3], b[3], c[3], p[3], target[3];
        for (int i = 0; i < 3; ++i) {
            a[i] = u(rng);
            b[i] = u(rng);
            c[i] = u(rng);
            p[i] = u(rng);
            // Targets are drawn from half the range, around the centre, and each line is aimed
            // through its target, which raises the share of lines that hit.
            target[i] = u(rng) * 0.5f;
        }
        float n[3];
        if (m.ComputeTriangleNormal(a, b, c, n) != 0)
            continue;
        const float d[3] = {target[0] - p[0], target[1] - p[1], target[2] - p[2]};

        // Reference in double: plane parameter and barycentric weights.
        double e1[3], e2[3], dd[3], ap[3];
        for (int i = 0; i < 3; ++i) {
            // Widens before subtracting, so the difference is taken in double and the reference
            // does not inherit float rounding.
            e1[i] = double(b[i]) - a[i];
            e2[i] = double(c[i]) - a[i];
            dd[i] = d[i];
            ap[i] = double(a[i]) - p[i];
        }
        const double nx = e1[1] * e2[2] - e1[2] * e2[1], ny = e1[2] * e2[0] - e1[0] * e2[2],
                     nz = e1[0] * e2[1] - e1[1] * e2[0];
        const double nLen = std::sqrt(nx * nx + ny * ny + nz * nz);
        const double dLen = std::sqrt(dd[0] * dd[0] + dd[1] * dd[1] + dd[2] * dd[2]);
        const double nd = nx * dd[0] + ny * dd[1] + nz * dd[2];
        // |N·D| / (|N| |D|) is the sine of the angle between line and plane, so lines within about
        // 3 degrees of the plane are skipped.
        if (std::fabs(nd) < 0.05 * nLen * dLen)
            continue;   // too oblique for float agreement
        const double t = (nx * ap[0] + ny * ap[1] + nz * ap[2]) / nd;
        double x[3];
        for (int i = 0; i < 3; ++i)
            x[i] = p[i] + t * dd[i] - a[i];
        // Solve x = s·e1 + r·e2 by least squares (x lies in the plane).
        const double g11 = e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2];
        const double g12 = e1[0] * e2[0] + e1[1] * e2[1] + e1[2] * e2[2];
        const double g22 = e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2];
        const double h1 = x[0] * e1[0] + x[1] * e1[1] + x[2] * e1[2];
        const double h2 = x[0] * e2[0] + x[1] * e2[1] + x[2] * e2[2];
        // Equals the squared length of e1 x e2, which is four times the squared area. It is zero
        // only for a degenerate triangle, and such trials should already have left the loop.
        const double det = g11 * g22 - g12 * g12;
        const double s = (h1 * g22 - h2 * g12) / det, r = (g11 * h2 - g12 * h1) / det;
        // The weight of corner a is 1 - s - r. The smallest of the three is positive exactly when
        // the point is inside, so one number decides the expected answer.
        const double wMin = std::fmin(1.0 - s - r, std::fmin(s, r));
        // The limit on t also removes negative values. That is what lets the line members, which
        // accept hits behind the start, share one expected answer with the ray and segment
        // members.
        if (std::fabs(wMin) < 1e-3 || t < 0.05)
            continue;   // near an edge or near the start: rounding may decide
        const bool expectHit = wMin > 0;
        double expected[3];
        for (int i = 0; i < 3; ++i)
            expected[i] = p[i] + t * dd[i];
        // The tolerance grows with the distance travelled along the line, because the error in t
        // is multiplied by the length of d.
        const double tol = 1e-3 * (1.0 + std::fabs(t) * dLen);

        SCOPED_TRACE(testing::Message() << "trial " << trial);
        float out[3], tt;
        int code;
        ASSERT_EQ(m.IntersectLineTriangle(p, d, a, b, c, n, out, &tt, &code), expectHit);
        if (expectHit) {
            EXPECT_TRUE(Near3(out, expected, tol));
            EXPECT_EQ(code, 0);
            EXPECT_NEAR(tt, t, 1e-3 * (1.0 + std::fabs(t)));
        }
        ASSERT_EQ(m.IntersectLineTriangleByPlane(p, d, a, b, c, n, out), expectHit);
        if (expectHit) {
            EXPECT_TRUE(Near3(out, expected, tol));
        }
        ASSERT_EQ(m.IntersectRayTriangle(p, d, a, b, c, n, out, &tt, &code), expectHit);
        if (expectHit) {
            EXPECT_TRUE(Near3(out, expected, tol));
            EXPECT_EQ(code, 0);
        }
        // Segments reaching past the plane.
        const float q[3] = {p[0] + 2.0f * float(t) * d[0], p[1] + 2.0f * float(t) * d[1],
                            p[2] + 2.0f * float(t) * d[2]};
        float w[3];
        ASSERT_EQ(m.IntersectSegmentTriangleBarycentric(p, q, a, b, c, n, out, w), expectHit);
        if (expectHit) {
            EXPECT_TRUE(Near3(out, expected, tol));
        }
        ASSERT_EQ(m.IntersectSegmentTriangleByVolumes(p, q, a, b, c, out, &code), expectHit);
        if (expectHit) {
            EXPECT_TRUE(Near3(out, expected, tol));
        }
        ASSERT_EQ(m.IntersectSegmentTrianglePlucker(p, q, a, b, c, out, &code), expectHit);
        if (expectHit) {
            EXPECT_TRUE(Near3(out, expected, tol));
        }
        // A segment that stops halfway misses.
        const float half[3] = {p[0] + 0.5f * float(t) * d[0], p[1] + 0.5f * float(t) * d[1],
                               p[2] + 0.5f * float(t) * d[2]};
        // The segment ends at half the distance to the plane, so these calls must miss even in
        // trials where the full line hits.
        EXPECT_FALSE(m.IntersectSegmentTriangleByVolumes(p, half, a, b, c, out, &code));
        EXPECT_FALSE(m.IntersectSegmentTrianglePlucker(p, half, a, b, c, out, &code));
        EXPECT_FALSE(m.IntersectSegmentTriangleBarycentric(p, half, a, b, c, n, out, w));
        (expectHit ? hits : misses)++;
    }
    // Both outcomes have to occur often; otherwise a member that gave a constant answer could slip
    // through on skipped trials.
    EXPECT_GT(hits, 100);
    EXPECT_GT(misses, 100);
}

// ---- triangle against triangle ----------------------------------------------------

TEST_F(MathCoreIntersections, TrianglesTable)
{
    struct Row {
        const char* what;
        float v0[3], v1[3], v2[3], u0[3], u1[3], u2[3];
        bool hit;
    };
    // In "pierce" an edge of U passes z = 0 at (0.5, 0.5), where x + y = 1 is below 2. In "planes
    // cross beside" it passes at (3, 3), far beyond that side. Touching counts as a hit, also at a
    // single corner. Parallel triangles 1e-7 apart are treated as coplanar and then overlap, while
    // 1e-3 apart they are separate.
    const Row rows[] = {
        {"share only a corner", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {-1, 0, 1}, {0, -1, 1}, true},
        {"pierce", {0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0.5f, 0.5f, -1}, {0.5f, 0.5f, 1}, {3, 3, 0.5f}, true},
        {"planes cross beside", {0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {3, 3, -1}, {3, 3, 1}, {4, 3, 0.5f}, false},
        {"all on one side", {0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 1}, {1, 0, 2}, {0, 1, 3}, false},
        {"corner touches the inside",
         {0, 0, 0},
         {2, 0, 0},
         {0, 2, 0},
         {0.5f, 0.5f, 0},
         {1, 0.5f, 1},
         {0.5f, 1, 1},
         true},
        {"edge lies on the inside",
         {0, 0, 0},
         {2, 0, 0},
         {0, 2, 0},
         {0.5f, 0.2f, 0},
         {0.2f, 0.5f, 0},
         {0.5f, 0.5f, 1},
         true},
        {"corner touches the plane beside",
         {0, 0, 0},
         {2, 0, 0},
         {0, 2, 0},
         {2.5f, 2.5f, 0},
         {3, 2.5f, 1},
         {2.5f, 3, 1},
         false},
        {"coplanar overlap", {0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, true},
        {"coplanar contained", {0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {1, 1, 0}, {2, 1, 0}, {1, 2, 0}, true},
        {"coplanar shared edge", {0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}, true},
        {"coplanar far apart", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 0}, {6, 5, 0}, {5, 6, 0}, false},
        {"parallel 1e-7 apart",
         {0, 0, 0},
         {1, 0, 0},
         {0, 1, 0},
         {0.2f, 0.2f, 1e-7f},
         {0.8f, 0.2f, 1e-7f},
         {0.2f, 0.8f, 1e-7f},
         true},
        {"parallel 1e-3 apart",
         {0, 0, 0},
         {1, 0, 0},
         {0, 1, 0},
         {0.2f, 0.2f, 1e-3f},
         {0.8f, 0.2f, 1e-3f},
         {0.2f, 0.8f, 1e-3f},
         false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(m.IntersectTriangles(r.v0, r.v1, r.v2, r.u0, r.u1, r.u2), r.hit);
        // The answer must stay the same when the triangles trade places and when the corners are
        // passed in rotated order.
        EXPECT_EQ(m.IntersectTriangles(r.u0, r.u1, r.u2, r.v0, r.v1, r.v2), r.hit);
        EXPECT_EQ(m.IntersectTriangles(r.v1, r.v2, r.v0, r.u2, r.u0, r.u1), r.hit);
    }
}

// Exercises the building blocks of the triangle test one at a time, which helps to locate an error
// that the table above shows only as a wrong final answer.
TEST_F(MathCoreIntersections, TriangleStepsFollowThePublishedTest)
{
    // Interval ends: where the edges from the lone corner cross the plane.
    float i0, i1;
    // The corners have line values 0, 4, 8 and plane distances 1, -1, -3. The ends are 0 + 4 · 1 /
    // (1 + 1) = 2 and 0 + 8 · 1 / (1 + 3) = 2.
    m.ComputeIntervalEnds(0, 4, 8, 1, -1, -3, &i0, &i1);
    EXPECT_FLOAT_EQ(i0, 2);
    EXPECT_FLOAT_EQ(i1, 2);
    // Corner 2 alone on its side: edges 2-0 and 2-1.
    ASSERT_TRUE(m.ComputeTriangleIntervals(0, 4, 8, 1, 1, -1, 1, -1, &i0, &i1));
    // Corner 2 has value 8 and distance -1, the others distance 1, so each edge is cut at its
    // middle: (8 + 0) / 2 = 4 and (8 + 4) / 2 = 6.
    EXPECT_FLOAT_EQ(i0, 4);
    EXPECT_FLOAT_EQ(i1, 6);
    i0 = kUnset;
    // With every distance zero the triangle lies in the other's plane and there is no interval.
    // False tells the caller to take the coplanar path.
    EXPECT_FALSE(m.ComputeTriangleIntervals(0, 4, 8, 0, 0, 0, 0, 0, &i0, &i1));
    EXPECT_EQ(i0, kUnset);

    const float n[3] = {0, 0, 1};
    const float a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, c[3] = {0, 2, 0};
    const float in[3] = {0.5f, 0.5f, 0}, out[3] = {3, 3, 0}, onEdge[3] = {1, 0, 0};
    // The last two arguments choose the coordinates that are kept, here x and y. Points on the
    // border do not count, so touching has to be found by the edge tests instead.
    EXPECT_TRUE(m.PointInTriangle2D(in, a, b, c, 0, 1));
    EXPECT_FALSE(m.PointInTriangle2D(out, a, b, c, 0, 1));
    EXPECT_FALSE(m.PointInTriangle2D(onEdge, a, b, c, 0, 1));   // strict

    // Crossing edges, and edges that only touch at an end (inclusive).
    const float e0[3] = {1, -1, 0}, e1[3] = {1, 1, 0};
    // The edge starts at a and is passed as its x and y extent, (2, 0), so it ends at (2, 0). The
    // other edge stands at x = 1 and crosses it, then at x = 2 and touches its end, then at x = 3
    // and misses.
    EXPECT_TRUE(m.EdgeEdgeTest(a, e0, e1, 2, 0, 0, 1));
    const float f0[3] = {2, -1, 0}, f1[3] = {2, 1, 0};
    EXPECT_TRUE(m.EdgeEdgeTest(a, f0, f1, 2, 0, 0, 1));
    const float g0[3] = {3, -1, 0}, g1[3] = {3, 1, 0};
    EXPECT_FALSE(m.EdgeEdgeTest(a, g0, g1, 2, 0, 0, 1));
    // Tests the edge a-b against the three sides of the triangle g0, e0, e1; the side e0-e1
    // crosses it at (1, 0).
    EXPECT_TRUE(m.EdgeAgainstTriangleEdges(a, b, g0, e0, e1, 0, 1));

    const float u0[3] = {5, 5, 0}, u1[3] = {6, 5, 0}, u2[3] = {5, 6, 0};
    EXPECT_FALSE(m.IntersectCoplanarTriangles(n, a, b, c, u0, u1, u2));
    const float big0[3] = {-5, -5, 0}, big1[3] = {10, -5, 0}, big2[3] = {-5, 10, 0};
    // The large triangle encloses a, b, c without any edges crossing. Edge tests alone would miss
    // this, so the containment check is needed.
    EXPECT_TRUE(m.IntersectCoplanarTriangles(n, a, b, c, big0, big1, big2));
}

// Two non-coplanar triangles in general position meet exactly when an edge
// of one crosses the other.
TEST_F(MathCoreIntersections, TrianglesAgreeWithEdgeCrossingsOnRandomCases)
{
    std::mt19937 rng(777);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    int hits = 0, misses = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        float t[6][3];
        for (auto& p : t)
            for (float& x : p)
                x = u(rng);
        const float *v0 = t[0], *v1 = t[1], *v2 = t[2], *u0 = t[3], *u1 = t[4], *u2 = t[5];
        float out[3];
        int code;
        // Edges of both triangles have to be tried: when a small triangle pokes through the inside
        // of a large one, both crossing edges belong to the small one. The point and the code are
        // overwritten by each call and not used.
        const bool viaEdges = m.IntersectSegmentTriangleByVolumes(v0, v1, u0, u1, u2, out, &code) ||
                              m.IntersectSegmentTriangleByVolumes(v1, v2, u0, u1, u2, out, &code) ||
                              m.IntersectSegmentTriangleByVolumes(v2, v0, u0, u1, u2, out, &code) ||
                              m.IntersectSegmentTriangleByVolumes(u0, u1, v0, v1, v2, out, &code) ||
                              m.IntersectSegmentTriangleByVolumes(u1, u2, v0, v1, v2, out, &code) ||
                              m.IntersectSegmentTriangleByVolumes(u2, u0, v0, v1, v2, out, &code);
        EXPECT_EQ(m.IntersectTriangles(v0, v1, v2, u0, u1, u2), viaEdges) << "trial " << trial;
        (viaEdges ? hits : misses)++;
    }
    EXPECT_GT(hits, 100);
    EXPECT_GT(misses, 100);
}

// ---- 2D --------------------------------------------------------------------------------

TEST_F(MathCoreIntersections, Lines2DAndSignedDistance)
{
    // The first line is y = 0 and the second x = 1. They meet at (1, 0), halfway along d1 and a
    // third of the way along d2.
    const float p1[2] = {0, 0}, d1[2] = {2, 0}, p2[2] = {1, -1}, d2[2] = {0, 3};
    float out[2];
    m.IntersectLines2D(p1, d1, p2, d2, out);
    EXPECT_FLOAT_EQ(out[0], 1);
    EXPECT_FLOAT_EQ(out[1], 0);

    const float l0[2] = {0, 0}, dir[2] = {1, 0}, left[2] = {3, 2}, right[2] = {-3, -2};
    // Seen along the direction, points to the left have negative distance and points to the right
    // positive. The segment table below uses "negative side" in this sense.
    EXPECT_FLOAT_EQ(m.SignedDistanceToLine2D(left, l0, dir), -2);
    EXPECT_FLOAT_EQ(m.SignedDistanceToLine2D(right, l0, dir), 2);
}

TEST_F(MathCoreIntersections, Segments2DTable)
{
    struct Row {
        const char* what;
        float a0[2], a1[2], b0[2], b1[2];
        int result;
        float point[2];
    };
    // The result is 0 for a crossing and -1 for none. The touch rule is one-sided: of two segments
    // leaving (1, 0) to opposite sides of A, only the one towards (1, 1) counts, so a crossing at
    // a shared point is not counted twice. Overlapping collinear segments have no single crossing
    // and give -1.
    const Row rows[] = {
        {"cross", {0, 0}, {2, 0}, {1, -1}, {1, 1}, 0, {1, 0}},
        {"cross off-centre", {0, 0}, {4, 4}, {0, 4}, {4, 0}, 0, {2, 2}},
        // B0 on A, B1 on the negative side of A0→A1: counts.
        {"touch, other end negative", {0, 0}, {2, 0}, {1, 0}, {1, 1}, 0, {1, 0}},
        // B0 on A, B1 on the non-negative side: does not.
        {"touch, other end non-negative", {0, 0}, {2, 0}, {1, 0}, {1, -1}, -1, {}},
        {"lines cross beyond A", {0, 0}, {2, 0}, {3, -1}, {3, 1}, -1, {}},
        {"B beside A", {0, 0}, {2, 0}, {1, 1}, {1, 2}, -1, {}},
        {"parallel", {0, 0}, {2, 0}, {0, 1}, {2, 1}, -1, {}},
        {"collinear overlap", {0, 0}, {2, 0}, {1, 0}, {3, 0}, -1, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        float out[2] = {kUnset, kUnset};
        ASSERT_EQ(m.IntersectSegments2D(r.a0, r.a1, r.b0, r.b1, out), r.result);
        if (r.result == 0) {
            EXPECT_FLOAT_EQ(out[0], r.point[0]);
            EXPECT_FLOAT_EQ(out[1], r.point[1]);
        } else {
            EXPECT_EQ(out[0], kUnset);
        }
        // The table's floats widen to double without change, so both members must also agree on
        // the touching and collinear rows, where rounding could otherwise decide.
        const double a0[2] = {r.a0[0], r.a0[1]}, a1[2] = {r.a1[0], r.a1[1]}, b0[2] = {r.b0[0], r.b0[1]},
                     b1[2] = {r.b1[0], r.b1[1]};
        double outd[2];
        ASSERT_EQ(m.IntersectSegments2DDouble(a0, a1, b0, b1, outd), r.result);
        if (r.result == 0) {
            EXPECT_DOUBLE_EQ(outd[0], r.point[0]);
            EXPECT_DOUBLE_EQ(outd[1], r.point[1]);
        }
    }
}

TEST_F(MathCoreIntersections, Segments2DFloatAndDoubleAgreeOnRandomCases)
{
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> u(-100, 100);   // integers: exact in both precisions
    int crossings = 0;
    for (int trial = 0; trial < 5000; ++trial) {
        float f[4][2];
        double d[4][2];
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 2; ++i)
                d[k][i] = f[k][i] = static_cast<float>(u(rng));
        float pf[2];
        double pd[2];
        const int rf = m.IntersectSegments2D(f[0], f[1], f[2], f[3], pf);
        // Coordinate differences are at most 200, so their products stay within 40000 and are
        // exact in float. The return codes must therefore match in every trial, touching cases
        // included.
        ASSERT_EQ(rf, m.IntersectSegments2DDouble(d[0], d[1], d[2], d[3], pd)) << "trial " << trial;
        if (rf == 0) {
            ++crossings;
            EXPECT_NEAR(pf[0], pd[0], 1e-4);
            EXPECT_NEAR(pf[1], pd[1], 1e-4);
            // Swapping the segments gives the same crossing.
            float ps[2];
            // The swapped call is allowed to report no crossing, because the touch rule depends on
            // which segment comes first. The points are compared only when both calls find one.
            if (m.IntersectSegments2D(f[2], f[3], f[0], f[1], ps) == 0) {
                EXPECT_NEAR(ps[0], pf[0], 1e-3);
                EXPECT_NEAR(ps[1], pf[1], 1e-3);
            }
        }
    }
    EXPECT_GT(crossings, 500);
}

TEST_F(MathCoreIntersections, RaySegment2DTable)
{
    struct Row {
        const char* what;
        float o[2], d[2], s0[2], s1[2];
        int result;
        // True when the two parameters are written, which happens even on a miss as long as the
        // lines are not parallel.
        bool written;
        float rayT, segT;
    };
    // rayT counts in lengths of d: with d = (4, 0) the segment at x = 2 is met at 2 / 4 = 0.5.
    // segT runs from s0 to s1: from y = -1 to 3 the ray at y = 0 lies at 1/4. "Beside" gives (0 -
    // 1) / (3 - 1) = -0.5, before the start of the segment.
    const Row rows[] = {
        {"ahead", {0, 0}, {1, 0}, {2, -1}, {2, 1}, 0, true, 2, 0.5f},
        {"ahead, long direction", {0, 0}, {4, 0}, {2, -1}, {2, 3}, 0, true, 0.5f, 0.25f},
        {"at the segment end", {0, 0}, {1, 0}, {2, 0}, {2, 1}, 0, true, 2, 0},
        {"behind", {0, 0}, {1, 0}, {-2, -1}, {-2, 1}, -1, true, -2, 0.5f},
        {"beside the segment", {0, 0}, {1, 0}, {2, 1}, {2, 3}, -1, true, 2, -0.5f},
        {"parallel", {0, 0}, {1, 0}, {0, 1}, {2, 1}, -1, false, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        float rayT = kUnset, segT = kUnset;
        EXPECT_EQ(m.IntersectRaySegment2D(r.o, r.d, r.s0, r.s1, &rayT, &segT), r.result);
        if (r.written) {
            EXPECT_FLOAT_EQ(rayT, r.rayT);
            EXPECT_FLOAT_EQ(segT, r.segT);
        } else {
            EXPECT_EQ(rayT, kUnset);
            EXPECT_EQ(segT, kUnset);
        }
    }
}

TEST_F(MathCoreIntersections, PointInPolygonTable)
{
    const float openX[4] = {0, 1, 1, 0}, openY[4] = {0, 0, 1, 1};
    // Repeats the first corner at the end. That adds an edge of zero length, which must not change
    // the count of crossings.
    const float closedX[5] = {0, 1, 1, 0, 0}, closedY[5] = {0, 0, 1, 1, 0};
    // L shape: the notch [1, 2] x [1, 2] is outside.
    const float lX[6] = {0, 2, 2, 1, 1, 0}, lY[6] = {0, 0, 1, 1, 2, 2};
    struct Row {
        const char* what;
        float x, y;
        const float *xs, *ys;
        int count;
        // The caller supplies the bounds. A point outside them is outside at once, so bounds that
        // are too tight would cut off part of the polygon, while loose ones only cost time.
        float xMin, xMax, yMin, yMax;
        int inside;
    };
    const Row rows[] = {
        {"square, open", 0.5f, 0.5f, openX, openY, 4, 0, 1, 0, 1, 1},
        {"square, closed", 0.5f, 0.5f, closedX, closedY, 5, 0, 1, 0, 1, 1},
        {"outside the bounds", 1.5f, 0.5f, openX, openY, 4, 0, 1, 0, 1, 0},
        // Outside the polygon but inside loose bounds: the crossings decide.
        {"outside, loose bounds", 1.5f, 0.5f, openX, openY, 4, -5, 5, -5, 5, 0},
        {"L, lower arm", 1.5f, 0.5f, lX, lY, 6, 0, 2, 0, 2, 1},
        {"L, upper arm", 0.5f, 1.5f, lX, lY, 6, 0, 2, 0, 2, 1},
        {"L, notch", 1.5f, 1.5f, lX, lY, 6, 0, 2, 0, 2, 0},
        {"empty polygon", 0.5f, 0.5f, openX, openY, 0, 0, 1, 0, 1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(m.IsPointInPolygon2D(r.x, r.y, r.xs, r.ys, r.count, r.xMin, r.xMax, r.yMin, r.yMax), r.inside);
        // The integer twin on the same shapes scaled by 10.
        int xs[6], ys[6];
        for (int i = 0; i < r.count; ++i) {
            // Scaling by 10 keeps the half units apart: 0.5 becomes 5 and 1.5 becomes 15, where a
            // plain cast would cut them down to 0 and 1.
            xs[i] = static_cast<int>(r.xs[i] * 10);
            ys[i] = static_cast<int>(r.ys[i] * 10);
        }
        EXPECT_EQ(m.IsPointInPolygon2DInt(static_cast<int>(r.x * 10), static_cast<int>(r.y * 10), xs, ys, r.count,
                                          static_cast<int>(r.xMin * 10), static_cast<int>(r.xMax * 10),
                                          static_cast<int>(r.yMin * 10), static_cast<int>(r.yMax * 10)),
                  r.inside);
    }
}

TEST_F(MathCoreIntersections, PointInPolygonIntTruncatesTheCrossing)
{
    // The edge from (0, 0) to (-3, 10) crosses y = 5 at x = -1.5; integer
    // division truncates that to -1, so the point (-1, 5) counts a crossing
    // there in the integer twin and lands outside, while the float member
    // sees it inside.
    const int xs[3] = {0, -3, 5}, ys[3] = {0, 10, 10};
    const float fx[3] = {0, -3, 5}, fy[3] = {0, 10, 10};
    // At y = 5 the triangle reaches from x = -1.5 to x = 2.5, so -1 is inside.
    EXPECT_EQ(m.IsPointInPolygon2D(-1, 5, fx, fy, 3, -3, 5, 0, 10), 1);
    // Here the crossings on both sides count, and an even number means outside. The two members
    // can therefore disagree for points within one unit of a slanted edge.
    EXPECT_EQ(m.IsPointInPolygon2DInt(-1, 5, xs, ys, 3, -3, 5, 0, 10), 0);
    // Coordinates whose products overflow 32 bits still give the right side
    // of the hypotenuse x + y = 2e9.
    const int bx[3] = {0, 2000000000, 0}, by[3] = {0, 0, 2000000000};
    // The point has x + y = 1999999000, just 1000 below the hypotenuse; the next one is 1000 above
    // it. Products reach about 2e18, far beyond 32 bits but within a signed 64-bit integer.
    EXPECT_EQ(m.IsPointInPolygon2DInt(999999000, 1000000000, bx, by, 3, 0, 2000000000, 0, 2000000000), 1);
    EXPECT_EQ(m.IsPointInPolygon2DInt(1000001000, 1000000000, bx, by, 3, 0, 2000000000, 0, 2000000000), 0);
}

TEST_F(MathCoreIntersections, VertexBisector2DTable)
{
    struct Row {
        const char* what;
        float p0[2], p1[2], p2[2];
        int result;
        float bx, by;
    };
    // The unit vectors from P1 to its neighbours are added and normalised: (1, 0) + (0, 1) gives
    // the 45 degree direction, and edge lengths of 5 and 0.5 do not tilt it. Exchanging P0 and P2
    // flips the sign. Edges that coincide, vanish or form a straight line give -1.
    const Row rows[] = {
        {"left turn", {1, 0}, {0, 0}, {0, 1}, 0, kSqrtHalf, kSqrtHalf},
        {"right turn", {0, 1}, {0, 0}, {1, 0}, 0, -kSqrtHalf, -kSqrtHalf},
        {"scaled edges", {5, 0}, {0, 0}, {0, 0.5f}, 0, kSqrtHalf, kSqrtHalf},
        {"P0 = P2", {1, 0}, {0, 0}, {1, 0}, -1, 0, 0},
        {"zero edge", {0, 0}, {0, 0}, {0, 1}, -1, 0, 0},
        {"straight corner", {-1, 0}, {0, 0}, {1, 0}, -1, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        float bx = kUnset, by = kUnset;
        EXPECT_EQ(m.ComputeVertexBisector2D(r.p0, r.p1, r.p2, &bx, &by), r.result);
        // Checked after failures too: the outputs are then set to zero, unlike in most members
        // above, which leave them unwritten.
        EXPECT_NEAR(bx, r.bx, 1e-6f);
        EXPECT_NEAR(by, r.by, 1e-6f);
    }
}

}   // namespace
