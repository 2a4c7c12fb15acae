/*
 * Checks the distance and closest-point routines of the math core for planes, lines, segments,
 * triangles and solids. Most tests run a table of hand-worked cases through one routine and
 * compare the distance with the parameters, closest point or region code it also writes. The two
 * point-to-triangle routines are further checked on random triangles, one against dense sampling
 * and then both against each other. Some routines return squared distances and some signed ones,
 * so expected values are not interchangeable between them.
 */
#include "core/CORVAMathCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "support/TestSupport.h"

using orvena::test::Near3;

namespace {

// Lies far outside the expected results, so an output still holding it was not written.
constexpr float kSentinel = -12345.0f;

// GoogleTest builds a new fixture for each test, so the generator restarts from the same seed and
// a test's random points do not depend on which tests ran before it.
class MathCoreDistancesTest : public ::testing::Test {
protected:
    CORVAMathCore m;
    std::mt19937 rng{77031u};

    void RandomPoint(float* p, float range = 5.0f)
    {
        std::uniform_real_distribution<float> u(-range, range);
        p[0] = u(rng);
        p[1] = u(rng);
        p[2] = u(rng);
    }
};

// Works in double so that the reference value adds little rounding error of its own to the float
// results it judges.
double Dist2(const float* a, const float* b)
{
    double s = 0.0;
    for (int i = 0; i < 3; ++i)
        s += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    return s;
}

// ---- planes -------------------------------------------------------------------------

TEST_F(MathCoreDistancesTest, PlaneProjectionAndDistances)
{
    const float O[3] = {0, 0, 0}, N[3] = {0, 0, 1}, P[3] = {1, 2, 3}, Pm[3] = {1, 2, -3};
    float foot[3];
    EXPECT_EQ(m.ProjectPointOnPlane(P, O, N, foot), 3.0f);
    const float ef[3] = {1, 2, 0};
    EXPECT_TRUE(Near3(foot, ef, 0.0));
    EXPECT_EQ(m.SignedDistancePointPlane(Pm, O, N), -3.0f);
    EXPECT_EQ(m.DistancePointPlane(Pm, O, N), 3.0f);
    // The nine scalars are the point, a point on the plane and the normal, in that order.
    EXPECT_EQ(m.DistancePointPlaneScalars(1, 2, -3, 0, 0, 0, 0, 0, 1), 3.0f);
    // This plane passes through z = 1, not the origin, so the point at z = -3 is 4 away. Ignoring
    // the plane's point would give 3.
    const double Pd[3] = {1, 2, -3}, Qd[3] = {0, 0, 1}, Nd[3] = {0, 0, 1};
    EXPECT_EQ(m.DistancePointPlaneDouble(Pd, Qd, Nd), 4.0);

    // The foot may overwrite the point.
    float Q[3] = {1, 2, 3};
    // Input and output are the same array, so the routine must finish reading the point before it
    // stores the foot.
    m.ProjectPointOnPlane(Q, O, N, Q);
    EXPECT_TRUE(Near3(Q, ef, 0.0));
}

// ---- lines and segments -------------------------------------------------------------

TEST_F(MathCoreDistancesTest, ProjectPointOnLine)
{
    const float P[3] = {2, 1, 0}, L0[3] = {0, 0, 0}, D[3] = {1, 0, 0};
    float t, foot[3];
    EXPECT_EQ(m.ProjectPointOnLine(P, L0, D, &t, foot), 1.0f);
    EXPECT_EQ(t, 2.0f);
    const float ef[3] = {2, 0, 0};
    EXPECT_TRUE(Near3(foot, ef, 0.0));
    EXPECT_EQ(m.SquaredDistancePointLine(P, L0, D), 1.0f);
    const float on[3] = {-7, 0, 0};
    EXPECT_EQ(m.SquaredDistancePointLine(on, L0, D), 0.0f);

    const double Pd[3] = {2, 1, 0}, L0d[3] = {0, 0, 0}, Dd[3] = {1, 0, 0};
    double td, footd[3];
    EXPECT_EQ(m.ProjectPointOnLineDouble(Pd, L0d, Dd, &td, footd), 1.0);
    EXPECT_EQ(td, 2.0);
}

// Here t is measured in lengths of AB, not in distance. For P = (-1, 0, 3) and B = (2, 0, 0), t =
// (-1 * 2) / (2 * 2) = -0.5, and the foot is A + t * (B - A) = (-1, 0, 0). When A = B there is no
// direction, so t is 0, the foot is A and the distance is that from P to A, here sqrt(4 + 9 + 1).
TEST_F(MathCoreDistancesTest, ProjectPointOnLineThroughPoints)
{
    struct Case {
        std::array<float, 3> P, A, B;
        float t;
        std::array<float, 3> foot;
        float dist;
    };
    const Case cases[] = {
        {{2, 1, 0}, {0, 0, 0}, {1, 0, 0}, 2.0f, {2, 0, 0}, 1.0f},      // beyond B, not clamped
        {{-1, 0, 3}, {0, 0, 0}, {2, 0, 0}, -0.5f, {-1, 0, 0}, 3.0f},   // before A
        {{0.5f, 2, 0}, {0, 0, 0}, {1, 0, 0}, 0.5f, {0.5f, 0, 0}, 2.0f},
        {{3, 4, 0}, {1, 1, 1}, {1, 1, 1}, 0.0f, {1, 1, 1}, std::sqrt(14.0f)},   // A = B
    };
    for (const Case& c : cases) {
        float t, foot[3];
        EXPECT_NEAR(m.ProjectPointOnLineThroughPoints(c.P.data(), c.A.data(), c.B.data(), &t, foot), c.dist, 1e-6f);
        EXPECT_EQ(t, c.t);
        EXPECT_TRUE(Near3(foot, c.foot.data(), 1e-7));
        const double Pd[3] = {c.P[0], c.P[1], c.P[2]}, Ad[3] = {c.A[0], c.A[1], c.A[2]},
                     Bd[3] = {c.B[0], c.B[1], c.B[2]};
        double td, footd[3];
        EXPECT_NEAR(m.ProjectPointOnLineThroughPointsDouble(Pd, Ad, Bd, &td, footd), c.dist, 1e-6);
        EXPECT_EQ(td, double(c.t));
        EXPECT_TRUE(Near3(footd, c.foot.data(), 1e-12));
    }
}

TEST_F(MathCoreDistancesTest, SquaredDistancePointSegmentClamps)
{
    struct Case {
        std::array<float, 3> P, A, B;
        float t;
        std::array<float, 3> closest;
        double d2;
    };
    // In the first row the unclamped t is 2. Clamping gives t = 1 and the closest point B, so the
    // squared distance is 1 + 1 = 2 and not the 1 measured to the infinite line.
    const Case cases[] = {
        {{2, 1, 0}, {0, 0, 0}, {1, 0, 0}, 1.0f, {1, 0, 0}, 2.0},    // clamped to B
        {{-1, 1, 0}, {0, 0, 0}, {1, 0, 0}, 0.0f, {0, 0, 0}, 2.0},   // clamped to A
        {{0.25f, 3, 0}, {0, 0, 0}, {1, 0, 0}, 0.25f, {0.25f, 0, 0}, 9.0},
        {{1, 2, 2}, {1, 0, 0}, {1, 0, 0}, 0.0f, {1, 0, 0}, 8.0},   // A = B
    };
    for (const Case& c : cases) {
        float t, closest[3];
        EXPECT_DOUBLE_EQ(m.SquaredDistancePointSegment(c.P.data(), c.A.data(), c.B.data(), &t, closest), c.d2);
        EXPECT_EQ(t, c.t);
        EXPECT_TRUE(Near3(closest, c.closest.data(), 0.0));
        const double Pd[3] = {c.P[0], c.P[1], c.P[2]}, Ad[3] = {c.A[0], c.A[1], c.A[2]},
                     Bd[3] = {c.B[0], c.B[1], c.B[2]};
        double td, cd[3];
        EXPECT_DOUBLE_EQ(m.SquaredDistancePointSegmentDouble(Pd, Ad, Bd, &td, cd), c.d2);
        EXPECT_EQ(td, double(c.t));
        EXPECT_TRUE(Near3(cd, c.closest.data(), 0.0));
    }
}

// A point counts as near only if its foot falls on the segment and its distance is within the
// tolerance. (-0.1, 0, 0) is just 0.1 from A yet is rejected, as the ends are not rounded off.
// Proximity is tolerance minus distance, 1 - 0.5 = 0.5 in the first row, and -1 is a plain
// rejection mark: at distance 1.5 the result is -1, not -0.5.
TEST_F(MathCoreDistancesTest, NearSegmentAndProximity)
{
    const float A[3] = {0, 0, 0}, B[3] = {2, 0, 0};
    struct Case {
        std::array<float, 3> P;
        bool near;
        float proximity;
    };
    // clang-format off
    const Case cases[] = {
        {{1, 0.5f, 0}, true, 0.5f},
        {{1, 0, 1}, true, 0.0f},     // exactly at the tolerance: inclusive
        {{1, 1.5f, 0}, false, -1.0f},
        {{0, 0.5f, 0}, true, 0.5f},  // foot at A (t = 0)
        {{-0.1f, 0, 0}, false, -1.0f},  // foot before A
        {{2.1f, 0, 0}, false, -1.0f},   // foot beyond B
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(m.IsPointNearSegment(c.P.data(), A, B, 1.0f), c.near) << c.P[0] << " " << c.P[1];
        EXPECT_NEAR(m.SegmentProximity(c.P.data(), A, B, 1.0f), c.proximity, 1e-6f);
    }
}

TEST_F(MathCoreDistancesTest, MinCoordinateDistance)
{
    const float P[3] = {1, 2, 3}, A[3] = {5, 2.5f, 9}, B[3] = {-1, 7, 3.25f};
    // The result is the smallest gap along a single axis to either point, not a Euclidean
    // distance. The gaps are 4, 0.5, 6 to A and 2, 5, 0.25 to B.
    EXPECT_EQ(m.MinCoordinateDistance(P, A, B), 0.25f);
    // Sharing one coordinate with either point is enough for 0; here x = 1 matches.
    const float C[3] = {1, 0, 0};
    EXPECT_EQ(m.MinCoordinateDistance(P, C, A), 0.0f);
}

// ---- point to triangle ----------------------------------------------------------------

TEST_F(MathCoreDistancesTest, SquaredDistancePointTriangleRegions)
{
    using T3 = std::array<float, 3>;
    const T3 A = {0, 0, 0}, B = {4, 0, 0}, C = {0, 4, 0};
    // Obtuse at C and at B: the only shapes where the regions beyond C and
    // beyond B end inside edge BC.
    const T3 obtuseC = {2, 1, 0}, B2 = {1, 1, 0};
    // s and t place the closest point at A + s * (B - A) + t * (C - A). A is therefore (0, 0), B
    // is (1, 0), C is (0, 1), and edge BC is where s + t = 1.
    struct Case {
        const char* name;
        T3 A, B, C, P;
        float d2, s, t;
        int code;
    };
    // In "beyond C towards BC", P - C = (0.2, 0.3) and B - C = (2, -1), so the foot lies 0.1 / 5 =
    // 0.02 of the way from C to B. That gives s = 0.02, t = 0.98 and the closest point (2.04,
    // 0.98), with squared distance 0.16² + 0.32² = 0.128. Stopping at corner C would give 0.13.
    const Case cases[] = {
        {"inside, above", A, B, C, {1, 1, 2}, 4.0f, 0.25f, 0.25f, CORVAMathCore::LocInside},
        {"beyond A", A, B, C, {-1, -2, 0}, 5.0f, 0, 0, CORVAMathCore::LocCornerA},
        {"beyond B", A, B, C, {6, -1, 0}, 5.0f, 1, 0, CORVAMathCore::LocCornerB},
        {"beyond C", A, B, C, {-1, 6, 0}, 5.0f, 0, 1, CORVAMathCore::LocCornerC},
        {"edge AB", A, B, C, {2, -3, 0}, 9.0f, 0.5f, 0, CORVAMathCore::LocEdgeAB},
        {"edge CA", A, B, C, {-2, 1, 1}, 5.0f, 0, 0.25f, CORVAMathCore::LocEdgeCA},
        {"edge BC", A, B, C, {3, 3, 0}, 2.0f, 0.5f, 0.5f, CORVAMathCore::LocEdgeBC},
        {"A region towards AB", A, B, C, {1, -1, 0}, 1.0f, 0.25f, 0, CORVAMathCore::LocEdgeAB},
        {"A region towards CA", A, B, C, {-1, 1, 0}, 1.0f, 0, 0.25f, CORVAMathCore::LocEdgeCA},
        {"beyond C, right angle", A, B, C, {-0.5f, 5, 0}, 1.25f, 0, 1, CORVAMathCore::LocCornerC},
        {"beyond C towards BC", A, B, obtuseC, {2.2f, 1.3f, 0}, 0.128f, 0.02f, 0.98f, CORVAMathCore::LocEdgeBC},
        {"beyond B towards BC", A, B2, C, {1.3f, 1.22f, 0}, 0.12544f, 0.964f, 0.036f, CORVAMathCore::LocEdgeBC},
    };
    for (const Case& c : cases) {
        float s = kSentinel, t = kSentinel;
        int code = -1;
        const float d2 = m.SquaredDistancePointTriangle(c.P.data(), c.A.data(), c.B.data(), c.C.data(), &s, &t, &code);
        EXPECT_NEAR(d2, c.d2, 1e-5f) << c.name;
        EXPECT_NEAR(s, c.s, 1e-6f) << c.name;
        EXPECT_NEAR(t, c.t, 1e-6f) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
    }
}

TEST_F(MathCoreDistancesTest, SquaredDistancePointTriangleDegenerateTakesNearestCorner)
{
    const float A[3] = {1, 1, 1}, P[3] = {2, 3, 4};
    float s, t;
    int code;
    // All corners equal: code 4 and the squared distance to A.
    EXPECT_NEAR(m.SquaredDistancePointTriangle(P, A, A, A, &s, &t, &code), 14.0f, 1e-5f);
    EXPECT_EQ(code, CORVAMathCore::LocCornerA);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(t, 0.0f);

    // Collinear corners (det = 0 in the inside case): the nearest corner,
    // here B, not the nearest point of the degenerate edge.
    const float B[3] = {2, 1, 1}, C[3] = {3, 1, 1}, Q[3] = {2.5f, 2, 1};
    // B and C tie at 0.5² + 1² = 1.25, so this also fixes that B wins the tie. The nearest point
    // of the edge, (2.5, 1, 1), would give 1.
    const float d2 = m.SquaredDistancePointTriangle(Q, A, B, C, &s, &t, &code);
    EXPECT_NEAR(d2, 1.25f, 1e-6f);
    EXPECT_EQ(code, CORVAMathCore::LocCornerB);
    EXPECT_EQ(s, 1.0f);
    EXPECT_EQ(t, 0.0f);
}

TEST_F(MathCoreDistancesTest, SquaredDistancePointTriangleMatchesBruteForce)
{
    for (int i = 0; i < 300; ++i) {
        float A[3], B[3], C[3], P[3];
        RandomPoint(A);
        RandomPoint(B);
        RandomPoint(C);
        // The wider range puts many of the points well outside the triangle, so that edge and
        // corner regions are reached as well as the inside.
        RandomPoint(P, 8.0f);
        float s, t;
        int code;
        const float d2 = m.SquaredDistancePointTriangle(P, A, B, C, &s, &t, &code);
        // These three bounds together mean that (s, t) names a point of the triangle. The slack on
        // the sum allows for float rounding.
        ASSERT_GE(s, 0.0f);
        ASSERT_GE(t, 0.0f);
        ASSERT_LE(s + t, 1.0f + 1e-6f);
        float Q[3];
        for (int k = 0; k < 3; ++k)
            Q[k] = A[k] + s * (B[k] - A[k]) + t * (C[k] - A[k]);
        // Rebuilding the point from (s, t) ties the distance to the parameters. The tolerance is
        // absolute for small distances and grows with d2 for large ones.
        ASSERT_NEAR(d2, Dist2(P, Q), 1e-3 * (1.0 + d2));
        // No sampled point of the triangle is nearer.
        double best = 1e30;
        // Steps of 1/60 with u + v <= n cover the triangle, edges and corners included, with 61 *
        // 62 / 2 = 1891 samples.
        const int n = 60;
        for (int u = 0; u <= n; ++u)
            for (int v = 0; u + v <= n; ++v) {
                float S[3];
                for (int k = 0; k < 3; ++k)
                    S[k] = A[k] + float(u) / n * (B[k] - A[k]) + float(v) / n * (C[k] - A[k]);
                best = std::min(best, Dist2(P, S));
            }
        // The test is one-sided because the grid can miss the true closest point, which leaves
        // best somewhat too large. A d2 that is too small is caught by the rebuilt point above.
        ASSERT_LE(d2, best + 1e-3 * (1.0 + best)) << i;
        // The code agrees with (s, t).
        switch (code) {
        case CORVAMathCore::LocCornerA:
            EXPECT_TRUE(s == 0 && t == 0);
            break;
        case CORVAMathCore::LocCornerB:
            EXPECT_TRUE(s == 1 && t == 0);
            break;
        case CORVAMathCore::LocCornerC:
            EXPECT_TRUE(s == 0 && t == 1);
            break;
        case CORVAMathCore::LocEdgeAB:
            EXPECT_TRUE(t == 0 && s > 0 && s < 1);
            break;
        case CORVAMathCore::LocEdgeCA:
            EXPECT_TRUE(s == 0 && t > 0 && t < 1);
            break;
        case CORVAMathCore::LocEdgeBC:
            // On BC neither parameter is fixed at 0 or 1, so only their sum can be tested, and it
            // carries rounding error. The corner cases and the zero parameters of the other edges
            // are compared exactly.
            EXPECT_NEAR(s + t, 1.0f, 1e-6f);
            break;
        default:
            EXPECT_EQ(code, CORVAMathCore::LocInside);
        }
    }
}

TEST_F(MathCoreDistancesTest, DistancePointTriangleByProjection)
{
    const float A[3] = {0, 0, 0}, B[3] = {4, 0, 0}, C[3] = {0, 4, 0};
    struct Case {
        const char* name;
        std::array<float, 3> P;
        float dist;
        std::array<float, 3> closest;
        int code;
    };
    // This routine returns a plain, unsigned distance: the point 2 below the face gives 2. For
    // "near BC", (3, 3, 1) goes to (2, 2, 0), so the distance is sqrt(1 + 1 + 1).
    const Case cases[] = {
        {"inside", {1, 1, -2}, 2.0f, {1, 1, 0}, CORVAMathCore::LocInside},
        {"near BC", {3, 3, 1}, std::sqrt(3.0f), {2, 2, 0}, CORVAMathCore::LocEdgeBC},
        {"near AB", {2, -1, 0}, 1.0f, {2, 0, 0}, CORVAMathCore::LocEdgeAB},
        {"near CA", {-1, 3, 0}, 1.0f, {0, 3, 0}, CORVAMathCore::LocEdgeCA},
        {"beyond A", {-1, -1, 0}, std::sqrt(2.0f), {0, 0, 0}, CORVAMathCore::LocCornerA},
        {"beyond B", {5, -1, 0}, std::sqrt(2.0f), {4, 0, 0}, CORVAMathCore::LocCornerB},
        {"beyond C", {-1, 5, 3}, std::sqrt(11.0f), {0, 4, 0}, CORVAMathCore::LocCornerC},
    };
    for (const Case& c : cases) {
        float closest[3];
        int code = -1;
        EXPECT_NEAR(m.DistancePointTriangle(c.P.data(), A, B, C, closest, &code), c.dist, 1e-5f) << c.name;
        EXPECT_TRUE(Near3(closest, c.closest.data(), 1e-5)) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
    }
}

TEST_F(MathCoreDistancesTest, DistancePointTriangleAgreesWithRegionMethod)
{
    for (int i = 0; i < 300; ++i) {
        float A[3], B[3], C[3], P[3], closest[3], s, t;
        int code, code2;
        RandomPoint(A);
        RandomPoint(B);
        RandomPoint(C);
        RandomPoint(P, 8.0f);
        const float d = m.DistancePointTriangle(P, A, B, C, closest, &code);
        const float d2 = m.SquaredDistancePointTriangle(P, A, B, C, &s, &t, &code2);
        // One routine returns a distance and the other a squared one, hence the root. Only
        // distances are compared, not the two region codes.
        ASSERT_NEAR(d, std::sqrt(d2), 1e-3f * (1.0f + d)) << i;
        ASSERT_NEAR(d * d, Dist2(P, closest), 1e-3 * (1.0 + d * d));
    }
    // Degenerate triangles fall back to corners and edges, never NaN.
    const float A[3] = {0, 0, 0}, B[3] = {2, 0, 0}, C[3] = {4, 0, 0}, P[3] = {3, 1, 0};
    float closest[3];
    int code;
    // P is above (3, 0, 0), which lies on both BC and CA of this flattened triangle, so either
    // edge code is accepted. Unlike SquaredDistancePointTriangle, which settles for a corner when
    // the corners are collinear, this routine still finds the edge point; a corner would give
    // sqrt(2) and not 1.
    EXPECT_NEAR(m.DistancePointTriangle(P, A, B, C, closest, &code), 1.0f, 1e-6f);
    const float e[3] = {3, 0, 0};
    EXPECT_TRUE(Near3(closest, e, 1e-6));
    EXPECT_TRUE(code == CORVAMathCore::LocEdgeBC || code == CORVAMathCore::LocEdgeCA);
    EXPECT_NEAR(m.DistancePointTriangle(P, A, A, A, closest, &code), std::sqrt(10.0f), 1e-6f);
    EXPECT_EQ(code, CORVAMathCore::LocCornerA);
}

TEST_F(MathCoreDistancesTest, ApproxDistanceBetweenTriangles)
{
    const float A1[3] = {0, 0, 0}, B1[3] = {3, 0, 0}, C1[3] = {0, 3, 0};
    const float A2[3] = {10, 0, 0}, B2[3] = {4, 0, 0}, C2[3] = {4, 6, 0};
    // The nearest pair is B1 = (3, 0, 0) and B2 = (4, 0, 0).
    EXPECT_NEAR(m.ApproxDistanceBetweenTriangles(A1, B1, C1, A2, B2, C2), 1.0f, 1e-6f);
    // Centroids count too: (1, 1, 0) against (1, 1, 0.5).
    const float A3[3] = {-2, 1, 0.5f}, B3[3] = {4, -2, 0.5f}, C3[3] = {1, 4, 0.5f};
    // Without the centroid pair the best would be C1 to C3, sqrt(1 + 1 + 0.25) = 1.5, so 0.5 shows
    // that centroids are compared with each other.
    EXPECT_NEAR(m.ApproxDistanceBetweenTriangles(A1, B1, C1, A3, B3, C3), 0.5f, 1e-6f);
}

// ---- solids -------------------------------------------------------------------------

TEST_F(MathCoreDistancesTest, SignedDistancePointCylinder)
{
    const float A[3] = {0, 0, 0}, B[3] = {0, 0, 1};
    struct Case {
        std::array<float, 3> P;
        float d;
    };
    // The sign depends on the radius alone. (2, 0, 2) is 1 outside the radius and 1 past B, giving
    // sqrt(2). (0.5, 0, -1) is 0.5 inside the radius and 1 below A, giving sqrt(0.25 + 1), and it
    // stays negative although the point is beyond the end.
    const Case cases[] = {
        {{2, 0, 0.5f}, 1.0f},
        {{0.5f, 0, 0.5f}, -0.5f},
        {{2, 0, 2}, std::sqrt(2.0f)},
        {{0, 0, 0}, -1.0f},                   // t = 0 is within the axis segment
        {{0.5f, 0, -1}, -std::sqrt(1.25f)},   // inside the radius, below A
        {{0, 3, -4}, std::sqrt(4.0f + 16.0f)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(m.SignedDistancePointCylinder(c.P.data(), A, B, 1.0f), c.d, 1e-6f)
            << c.P[0] << " " << c.P[1] << " " << c.P[2];
}

TEST_F(MathCoreDistancesTest, SignedDistancePointRectangle)
{
    // 4 x 2 rectangle in z = 0 centred at (2, 1, 0); normal +z.
    const float C0[3] = {0, 0, 0}, C1[3] = {4, 0, 0}, C2[3] = {4, 2, 0}, C3[3] = {0, 2, 0};
    struct Case {
        std::array<float, 3> P;
        float d;
    };
    // The sign tells the side of the plane, while the size is the distance to the rectangle
    // itself. (7, 1, 4) is 3 past the edge x = 4 and 4 above the plane, so 5. In the plane but
    // outside, as at (5, 3, 0), the result is positive.
    const Case cases[] = {
        {{1, 1, 3}, 3.0f},
        {{1, 1, -3}, -3.0f},
        {{7, 1, 4}, 5.0f},
        {{5, 3, 0}, std::sqrt(2.0f)},
        {{-1, 1, -1}, -std::sqrt(2.0f)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(m.SignedDistancePointRectangle(c.P.data(), C0, C1, C2, C3), c.d, 1e-5f);
}

TEST_F(MathCoreDistancesTest, DistancePointConeDouble)
{
    // Base radius 1 at the origin, axis +z, half angle 45 degrees: apex (0, 0, 1).
    const double O[3] = {0, 0, 0}, U[3] = {0, 0, 1};
    const double alpha = std::atan(1.0);
    struct Case {
        std::array<double, 3> P;
        double d;
    };
    // Only the slanted side counts, not the base disc: the origin lies on the disc, yet it gets
    // its distance to the line x + z = 1, negative for inside. That line also runs on below the
    // base, so (2, 0, 0) gives 1 / sqrt(2), where the distance to the rim would be 1.
    const Case cases[] = {
        {{1, 0, 0}, 0.0},               // on the base rim
        {{0, 0, 0}, -std::sqrt(0.5)},   // axis point inside
        {{2, 0, 0}, std::sqrt(0.5)},
        {{0, 0, 3}, 2.0},       // above the apex: distance to the apex
        {{0.5, 0, 0.5}, 0.0},   // on the slanted side
    };
    for (const Case& c : cases)
        EXPECT_NEAR(m.DistancePointConeDouble(c.P.data(), O, U, alpha, 1.0), c.d, 1e-12);
}

TEST_F(MathCoreDistancesTest, ClosestPointOnTruncatedCone)
{
    // Radius 2 at A = origin, radius 1 at B = (0, 0, 2).
    const float A[3] = {0, 0, 0}, B[3] = {0, 0, 2};
    struct Case {
        std::array<float, 3> P, expected;
    };
    // In the last row the side runs from radius 2 at z = 0 to radius 1 at z = 2. From the rim of
    // A, the point is offset by (1, 1.5) in radius and height; along (-1, 2) that is 2 / 5 = 0.4
    // of the side, so radius 1.6 and height 0.8.
    const Case cases[] = {
        {{3, 0, 0}, {2, 0, 0}},                 // beyond the rim of A
        {{0.5f, 0, -1}, {0.5f, 0, 0}},          // below the disc at A
        {{0, 0.5f, 3}, {0, 0.5f, 2}},           // above the disc at B
        {{0, 0.5f, 1.9f}, {0, 0.5f, 2}},        // inside, nearest the top disc
        {{0, 1.4f, 1.9f}, {0, 1.12f, 1.76f}},   // outside the side near the top rim
        {{0, 3, 1.5f}, {0, 1.6f, 0.8f}},        // outside the slanted side
    };
    for (const Case& c : cases) {
        float out[3];
        m.ClosestPointOnTruncatedCone(c.P.data(), A, B, 2.0f, 1.0f, out);
        EXPECT_TRUE(Near3(out, c.expected.data(), 1e-5)) << c.P[0] << " " << c.P[1] << " " << c.P[2];
    }
    // A point on the axis still gets a point of the surface.
    const float onAxis[3] = {0, 0, 1};
    float out[3];
    m.ClosestPointOnTruncatedCone(onAxis, A, B, 2.0f, 1.0f, out);
    EXPECT_FALSE(std::isnan(out[0]));
}

// ---- closest points of lines and segments ---------------------------------------------

TEST_F(MathCoreDistancesTest, ClosestPointsBetweenLines)
{
    const float P1[3] = {0, 0, 0}, D1[3] = {1, 0, 0}, P2[3] = {5, -3, 2}, D2[3] = {0, 2, 0};
    float mid[3];
    // The lines are 2 apart in z, so 4 shows that the result is squared. D2 has length 2, so
    // directions need not be unit vectors. The midpoint lies halfway between (5, 0, 0) and (5, 0,
    // 2).
    EXPECT_NEAR(m.ClosestPointsBetweenLines(P1, D1, P2, D2, mid), 4.0f, 1e-6f);
    const float e[3] = {5, 0, 1};
    EXPECT_TRUE(Near3(mid, e, 1e-6));

    // Parallel lines are not a valid input; they must not give NaN.
    const float P3[3] = {0, 1, 0};
    EXPECT_NEAR(m.ClosestPointsBetweenLines(P1, D1, P3, D1, mid), 1.0f, 1e-6f);
    EXPECT_FALSE(std::isnan(mid[0]));
}

TEST_F(MathCoreDistancesTest, ClosestPointsBetweenSegments)
{
    // Crossing perpendicular segments.
    const float A0[3] = {-1, 0, 0}, A1[3] = {1, 0, 0}, B0[3] = {0, -1, 0}, B1[3] = {0, 1, 0};
    float s, t, mid[3];
    EXPECT_EQ(m.ClosestPointsBetweenSegments(A0, A1, B0, B1, &s, &t, mid), 0.0f);
    EXPECT_EQ(s, 0.5f);
    EXPECT_EQ(t, 0.5f);
    const float zero[3] = {0, 0, 0};
    EXPECT_TRUE(Near3(mid, zero, 0.0));

    // Skew segments 2 apart.
    const float C0[3] = {0, -1, 2}, C1[3] = {0, 3, 2};
    // The second segment runs from y = -1 to y = 3 and meets y = 0 a quarter of the way along,
    // hence t = 0.25. The gap of 2 in z is returned squared.
    EXPECT_NEAR(m.ClosestPointsBetweenSegments(A0, A1, C0, C1, &s, &t, mid), 4.0f, 1e-6f);
    EXPECT_NEAR(t, 0.25f, 1e-6f);
    const float em[3] = {0, 0, 1};
    EXPECT_TRUE(Near3(mid, em, 1e-6));

    // Parallel, degenerate and beyond-the-end cases fail with -1.
    const float D0[3] = {-1, 1, 0}, D1[3] = {1, 1, 0};
    // A squared distance cannot be negative, so -1 is free to mean failure. Callers must test for
    // it before using the midpoint.
    EXPECT_EQ(m.ClosestPointsBetweenSegments(A0, A1, D0, D1, &s, &t, mid), -1.0f);
    EXPECT_EQ(m.ClosestPointsBetweenSegments(A0, A0, B0, B1, &s, &t, mid), -1.0f);
    const float E0[3] = {3, -1, 0}, E1[3] = {3, 1, 0};   // A's closest point lies beyond A1
    float keep[3] = {kSentinel, kSentinel, kSentinel};
    // The foot on A's line is x = 3, so s = (3 + 1) / 2 = 2. The routine rejects this and does not
    // clamp to A1. On this failure s and t hold the values found for the infinite lines, but the
    // midpoint is left untouched.
    EXPECT_EQ(m.ClosestPointsBetweenSegments(A0, A1, E0, E1, &s, &t, keep), -1.0f);
    EXPECT_EQ(t, 0.5f);   // t is written before s is tested
    EXPECT_EQ(s, 2.0f);
    EXPECT_EQ(keep[0], kSentinel);
}

}   // namespace
