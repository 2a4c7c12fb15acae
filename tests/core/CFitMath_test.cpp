/*
 * Checks the geometry helpers of CFitMath against hand-worked values and against properties that
 * must hold for random input. The plane test chains the methods: GetRotationToZ supplies a frame
 * in which points are scattered, GetPlaneCoordinates fits a plane and flattens them to pairs, and
 * PlaneToSpace must bring each pair back. Outputs are prefilled where a method is expected to
 * leave them alone.
 */
#include "core/CFitMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <random>

#include "core/CMathFloatVector.h"
#include "core/CORVAPoint.h"
#include "support/TestSupport.h"

namespace {

using orvena::test::Near3;

// R is row-major, three floats to a row. out must not be p, because out[0] is written before the
// later rows read p[0].
void MulRow(const float* R, const float* p, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = R[3 * i] * p[0] + R[3 * i + 1] * p[1] + R[3 * i + 2] * p[2];
}

TEST(CFitMathTest, RotationToZForTheNamedDirections)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // result is the return code and written tells whether R is filled; the two are separate, since
    // a direction too short to turn returns 0 yet leaves R alone, while NaN or infinity returns 1.
    const struct {
        float d[3];
        int result;
        bool written;
        float R[9];
    } cases[] = {
        {{0, 0, -5}, 0, true, {1, 0, 0, 0, -1, 0, 0, 0, -1}},
        {{0, 0, 2}, 0, true, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {{1e-3f, 0, 1}, 0, true, {1, 0, 0, 0, 1, 0, 0, 0, 1}},   // within 1e-4 in cosine
        {{1e-3f, 0, -1}, 0, true, {1, 0, 0, 0, -1, 0, 0, 0, -1}},
        {{1, 0, 0}, 0, true, {0, 0, -1, 0, 1, 0, 1, 0, 0}},   // quarter turn about -Y
        {{0, 3, 0}, 0, true, {1, 0, 0, 0, 0, -1, 0, 1, 0}},   // quarter turn about +X
        {{0, 0, 0}, 0, false, {}},
        {{5e-5f, 0, 0}, 0, false, {}},
        {{nan, 0, 1}, 1, false, {}},
        {{std::numeric_limits<float>::infinity(), 0, 0}, 1, false, {}},
    };
    CFitMath fm;
    for (const auto& c : cases) {
        float R[9];
        std::fill(R, R + 9, 7.0f);
        EXPECT_EQ(fm.GetRotationToZ(c.d, R), c.result) << c.d[0] << " " << c.d[1] << " " << c.d[2];
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(R[k], c.written ? c.R[k] : 7.0f, 1e-6)
                << "element " << k << " of " << c.d[0] << " " << c.d[1] << " " << c.d[2];
    }
}

TEST(CFitMathTest, RotationToZIsAProperRotationTurningTheDirectionUp)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-10.0f, 10.0f);
    CFitMath fm;
    for (int trial = 0; trial < 200; ++trial) {
        float d[3] = {u(rng), u(rng), u(rng)};
        if (trial == 0) {   // nearly -Z but outside the 1e-4 window
            // The cosine to Z is -1 / sqrt(1.0004), about -0.9998, which is 2e-4 from -1 and so
            // just misses the window.
            d[0] = 0.02f;
            d[1] = 0.0f;
            d[2] = -1.0f;
        }
        float R[9];
        ASSERT_EQ(fm.GetRotationToZ(d, R), 0);
        const float L = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        float up[3];
        MulRow(R, d, up);
        const float expected[3] = {0.0f, 0.0f, L};
        EXPECT_TRUE(Near3(up, expected, 2e-5 * L));
        // Orthonormal rows, determinant +1.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                float dot = R[3 * i] * R[3 * j] + R[3 * i + 1] * R[3 * j + 1] + R[3 * i + 2] * R[3 * j + 2];
                EXPECT_NEAR(dot, i == j ? 1.0f : 0.0f, 2e-6);
            }
        // A mirror also has orthonormal rows; only the sign of the determinant tells it from a
        // rotation.
        const float det = R[0] * (R[4] * R[8] - R[5] * R[7]) - R[1] * (R[3] * R[8] - R[5] * R[6]) +
                          R[2] * (R[3] * R[7] - R[4] * R[6]);
        EXPECT_NEAR(det, 1.0f, 1e-5);
        // The axis direction × Z stays where it is.
        float axis[3] = {d[1], -d[0], 0.0f}, turned[3];
        // That product is (d[1], -d[0], 0). Many rotations take d to Z, but the one that also
        // keeps this axis is the direct turn, without extra spin about Z.
        MulRow(R, axis, turned);
        EXPECT_TRUE(Near3(turned, axis, 2e-5 * L));
    }
}

// A cloud of heap points for the point-list forms.
struct PointList {
    // list points into storage. A deque keeps its elements in place when it grows at the end,
    // whereas a vector could move them and leave the pointers dangling; a copied PointList would
    // still point into the original.
    std::deque<CORVAPoint> storage;
    std::vector<CORVAPoint*> list;
    void Add(float x, float y, float z)
    {
        storage.emplace_back(x, y, z);
        list.push_back(&storage.back());
    }
};

TEST(CFitMathTest, PlaneCoordinatesAndPlaneToSpaceAreInverse)
{
    // Points on the plane through c with normal n, scattered in it.
    const float n0[3] = {0.3f, -0.5f, 0.8f};
    const float len = std::sqrt(0.09f + 0.25f + 0.64f);
    const float n[3] = {n0[0] / len, n0[1] / len, n0[2] / len};
    const float c[3] = {120.0f, -40.0f, 15.0f};
    CFitMath fm;
    float R[9];
    ASSERT_EQ(fm.GetRotationToZ(n, R), 0);
    PointList pts;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-5.0f, 5.0f);
    for (int i = 0; i < 50; ++i) {
        const float x = u(rng), y = u(rng);
        // R turns n to Z, so its first two rows are unit vectors lying in the plane, and x and y
        // are distances along them from c.
        pts.Add(c[0] + x * R[0] + y * R[3], c[1] + x * R[1] + y * R[4], c[2] + x * R[2] + y * R[5]);
    }

    CMathFloatVector coords(100);
    float normal[3], centre[3];
    ASSERT_EQ(fm.GetPlaneCoordinates(pts.list, &coords, normal, centre), 0);
    // A plane has two opposite unit normals and the fit may return either, hence the absolute
    // value.
    EXPECT_NEAR(std::fabs(normal[0] * n[0] + normal[1] * n[1] + normal[2] * n[2]), 1.0f, 1e-5);
    for (int i = 0; i < 50; ++i) {
        float back[3];
        // The way back uses the fitted normal and centre, not n and c, because the pairs are
        // relative to that frame.
        fm.PlaneToSpace(normal, centre, coords.data[2 * i], coords.data[2 * i + 1], back);
        const CORVAPoint* p = pts.list[i];
        const float orig[3] = {p->x, p->y, p->z};
        EXPECT_TRUE(Near3(back, orig, 2e-4)) << "point " << i;
    }

    // In a given frame: the world XY plane through the origin reads x and y.
    CMathFloatVector xy(4);
    PointList two;
    two.Add(1.0f, 2.0f, 3.0f);
    two.Add(-4.0f, 5.0f, -6.0f);
    const float up[3] = {0, 0, 1}, zero[3] = {0, 0, 0};
    fm.GetPlaneCoordinatesInFrame(two.list, up, zero, &xy);
    EXPECT_EQ(xy.data[0], 1.0f);
    EXPECT_EQ(xy.data[1], 2.0f);
    EXPECT_EQ(xy.data[2], -4.0f);
    EXPECT_EQ(xy.data[3], 5.0f);

    // Too few points for a plane: nothing written.
    float sentinel[3] = {9, 9, 9}, sentinel2[3] = {9, 9, 9};
    CMathFloatVector small(4);
    small.data[0] = 42.0f;
    EXPECT_EQ(fm.GetPlaneCoordinates(two.list, &small, sentinel, sentinel2), -1);
    EXPECT_EQ(sentinel[0], 9.0f);
    EXPECT_EQ(sentinel2[0], 9.0f);
    EXPECT_EQ(small.data[0], 42.0f);

    // A vector too short for all points takes only those that fit.
    CMathFloatVector shortVector(3);
    fm.GetPlaneCoordinatesInFrame(two.list, up, zero, &shortVector);
    // Three floats hold one whole pair; the second point would need slots 2 and 3, so slot 2 stays
    // 0.
    EXPECT_EQ(shortVector.data[0], 1.0f);
    EXPECT_EQ(shortVector.data[2], 0.0f);
}

TEST(CFitMathTest, ProjectPointOnLineDoesNotClamp)
{
    // The line runs along x from 1 to 3, so t is (p.x - 1) / 2: x = 7 gives 3 and x = -1 gives -1,
    // both outside the segment. d2 is the squared distance to the foot.
    const float a[3] = {1, 1, 0}, b[3] = {3, 1, 0};
    const struct {
        float p[3];
        float t;
        float foot[3];
        float d2;
    } cases[] = {
        {{2, 4, 0}, 0.5f, {2, 1, 0}, 9.0f}, {{-1, 1, 2}, -1.0f, {-1, 1, 0}, 4.0f}, {{7, 0, 0}, 3.0f, {7, 1, 0}, 1.0f},
        {{1, 1, 0}, 0.0f, {1, 1, 0}, 0.0f}, {{3, 1, 0}, 1.0f, {3, 1, 0}, 0.0f},
    };
    CFitMath fm;
    for (const auto& c : cases) {
        float t, foot[3], d2;
        fm.ProjectPointOnLine(c.p, a, b, &t, foot, &d2);
        EXPECT_FLOAT_EQ(t, c.t);
        EXPECT_TRUE(Near3(foot, c.foot, 1e-6));
        EXPECT_FLOAT_EQ(d2, c.d2);
    }
    // Coinciding line points: the foot is that point, never NaN.
    float t = 5, foot[3], d2;
    const float p[3] = {4, 5, 1};
    fm.ProjectPointOnLine(p, a, a, &t, foot, &d2);
    EXPECT_EQ(t, 0.0f);
    EXPECT_TRUE(Near3(foot, a, 0.0));
    EXPECT_FLOAT_EQ(d2, 26.0f);
}

TEST(CFitMathTest, Rotations2D)
{
    CFitMath fm;
    float m[4];
    fm.GetRotation2D(0.5f, m);
    EXPECT_FLOAT_EQ(m[0], std::cos(0.5f));
    EXPECT_FLOAT_EQ(m[1], -std::sin(0.5f));
    EXPECT_FLOAT_EQ(m[2], std::sin(0.5f));
    EXPECT_FLOAT_EQ(m[3], std::cos(0.5f));

    fm.GetRotation2D(static_cast<float>(M_PI / 2), m);
    float x = 1.0f, y = 0.0f;
    fm.Rotate2D(m, &x, &y);   // counter-clockwise
    EXPECT_NEAR(x, 0.0f, 1e-7);
    EXPECT_NEAR(y, 1.0f, 1e-7);
    fm.Rotate2DInverse(m, &x, &y);
    EXPECT_NEAR(x, 1.0f, 1e-7);
    EXPECT_NEAR(y, 0.0f, 1e-7);

    const float general[4] = {1, 2, 3, 4};
    x = 1.0f;
    y = 10.0f;
    fm.Rotate2D(general, &x, &y);
    // 1 * 1 + 2 * 10 = 21 and 3 * 1 + 4 * 10 = 43; the second needs the old x, as with 21 in its
    // place y would be 103.
    EXPECT_EQ(x, 21.0f);
    EXPECT_EQ(y, 43.0f);
    x = 1.0f;
    y = 10.0f;
    fm.Rotate2DInverse(general, &x, &y);
    // The inverse multiplies by the transpose, 1 + 3 * 10 and 2 + 4 * 10, which undoes Rotate2D
    // only when the matrix is a rotation.
    EXPECT_EQ(x, 31.0f);
    EXPECT_EQ(y, 42.0f);
}

TEST(CFitMathTest, CopyPointsEvenlyTakesEvenIndexSteps)
{
    PointList src;
    for (int i = 0; i < 10; ++i)
        src.Add(static_cast<float>(i), 0.0f, 0.0f);
    // Below n - 1 the picks follow i * (n - 1) / k in whole numbers: with n = 10 and k = 8 the
    // last is 7 * 9 / 8 = 7.
    const struct {
        int k;
        std::vector<int> indices;
    } cases[] = {
        {3, {0, 3, 6}},
        {8, {0, 1, 2, 3, 4, 5, 6, 7}},
        {9, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},   // k = n - 1: all points
        {50, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {0, {}},
        {-2, {}},
    };
    CFitMath fm;
    for (const auto& c : cases) {
        std::vector<int> got;
        fm.CopyPointsEvenly(src.list, c.k, [&](float x, float, float) { got.push_back(static_cast<int>(x)); });
        EXPECT_EQ(got, c.indices) << "k = " << c.k;
    }

    // Index products beyond 2^31 stay in range and in order.
    PointList big;
    for (int i = 0; i < 70000; ++i)
        big.Add(static_cast<float>(i), 0.0f, 0.0f);
    std::vector<float> got;
    fm.CopyPointsEvenly(big.list, 69000, [&](float x, float, float) { got.push_back(x); });
    ASSERT_EQ(got.size(), 69000u);
    EXPECT_EQ(got.front(), 0.0f);
    // The last pick is 68999 * 69999 / 69000 = 69997; its product is about 4.8e9, too big for 32
    // bits.
    EXPECT_LE(got.back(), 69999.0f);
    EXPECT_GE(got.back(), 69990.0f);
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
}

TEST(CFitMathTest, CentroidRadiusAndMeanLength2D)
{
    CFitMath fm;
    CMathFloatVector v(8);
    const float pts[8] = {3, 2, 1, 2, 2, 3, 2, 1};   // unit circle about (2, 2)
    std::copy(pts, pts + 8, v.data);
    float mean[2], radius;
    fm.GetCentroidAndRadius2D(&v, mean, &radius);
    EXPECT_FLOAT_EQ(mean[0], 2.0f);
    EXPECT_FLOAT_EQ(mean[1], 2.0f);
    EXPECT_FLOAT_EQ(radius, 1.0f);

    CMathFloatVector w(4);
    const float q[4] = {3, 4, 0, 1};
    std::copy(q, q + 4, w.data);
    EXPECT_FLOAT_EQ(fm.GetMeanLength2D(&w), 3.0f);

    CMathFloatVector empty(0);
    // An empty list gives -1 here, a value no mean length can take, while the centroid call gives
    // zeros.
    EXPECT_EQ(fm.GetMeanLength2D(&empty), -1.0f);
    fm.GetCentroidAndRadius2D(&empty, mean, &radius);
    EXPECT_EQ(mean[0], 0.0f);
    EXPECT_EQ(mean[1], 0.0f);
    EXPECT_EQ(radius, 0.0f);
}

}   // namespace
