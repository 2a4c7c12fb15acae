// The matching library's numeric helpers: normalisation, the rotation onto
// +z and about an axis, the 2-D crossing and diagonal tests of the hole
// closing's ear clipping, and the key-and-index quicksort with its
// partition scheme (its order among equal keys is a result).

#include "registration/matchlib/CKP_MathCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "objects/CKP_Point.h"

namespace {

void Rotate(const float* r, const float* v, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = r[3 * i] * v[0] + r[3 * i + 1] * v[1] + r[3 * i + 2] * v[2];
}

}   // namespace

TEST(CKP_MathCore, VectorsDistancesAndProjections)
{
    const CKP_MathCore m;
    float zero[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(m.Normalize(zero), 0.0f);
    EXPECT_EQ(zero[0], 0.0f);
    float v[3] = {3.0f, 0.0f, 4.0f};
    EXPECT_EQ(m.Normalize(v), 5.0f);
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_FLOAT_EQ(v[2], 0.8f);
    float w[2] = {0.0f, -2.0f};
    EXPECT_EQ(m.Normalize2D(w), 2.0f);
    EXPECT_EQ(w[1], -1.0f);

    const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    float c[3];
    m.Cross(x, y, c);
    EXPECT_EQ(c[2], 1.0f);
    EXPECT_EQ(m.Dot(x, c), 0.0f);

    CKP_Point a(1, 2, 3), b(4, 6, 3);
    EXPECT_EQ(m.SquaredDistance(&a, &b), 25.0f);
    const float bp[3] = {4, 6, 3};
    EXPECT_EQ(m.SquaredDistance(&a, bp), 25.0f);
    EXPECT_EQ(m.SquaredDistance(&a, 1.0f, 2.0f, 5.0f), 4.0f);
    const float p2[2] = {1, 1};
    EXPECT_EQ(m.SquaredDistance2D(p2, 4.0f, 5.0f), 25.0f);
    const float u2[2] = {2, 0}, v2[2] = {0, 0}, d2[2] = {1, 1};
    EXPECT_EQ(m.CosAngle2D(u2, v2), 0.0f);   // a zero vector stays zero
    EXPECT_FLOAT_EQ(m.CosAngle2D(u2, d2), std::sqrt(0.5f));

    // The plane z = 1 with normal +z: q = (1, 2, 3) lies 2 in front.
    const float pp[3] = {0, 0, 1}, n[3] = {0, 0, 1};
    EXPECT_EQ(m.SignedPlaneDistance(pp, n, &a), -2.0f);
    float r[3];
    m.ProjectOntoPlane(&a, pp, n, r);
    EXPECT_EQ(r[0], 1.0f);
    EXPECT_EQ(r[1], 2.0f);
    EXPECT_EQ(r[2], 1.0f);
    const float la[3] = {0, 0, 0}, lb[3] = {2, 0, 0};
    m.ProjectOntoLine(&a, la, lb, r);
    EXPECT_EQ(r[0], 1.0f);
    EXPECT_EQ(r[1], 0.0f);
    // Beyond either end the segment distance is the end's.
    CKP_Point q(5, 1, 0);
    const float qp[3] = {5, 0, 0};
    EXPECT_EQ(m.SquaredDistanceToSegment(&q, qp, la, lb), 10.0f);
    const float qm[3] = {1, 0, 0};
    EXPECT_EQ(m.SquaredDistanceToSegment(&q, qm, la, lb), 17.0f);

    const float s1[3] = {0, 0, 0}, s2[3] = {0, 0, 3};
    EXPECT_TRUE(m.SegmentTouchesPlane(1e-6f, pp, n, s1, s2));
    const float s3[3] = {0, 0, 2};
    EXPECT_FALSE(m.SegmentTouchesPlane(1e-6f, pp, n, s2, s3));
    EXPECT_TRUE(m.SegmentTouchesPlane(1.5f, pp, n, s2, s3));

    const float l1[2] = {0, 0}, l2[2] = {4, 0}, lq[2] = {1, -3};
    EXPECT_EQ(m.SignedLineDistance2D(l1, l2, lq), -3.0f);
    EXPECT_EQ(m.LineDistance2D(l1, l2, lq), 3.0f);
    EXPECT_EQ(m.LineDistance2D(l1, l1, lq), 0.0f);
    EXPECT_TRUE(m.IsNotGreater(1.0f, 1.0f));
    EXPECT_FALSE(m.IsNotGreater(2.0f, 1.0f));

    float dir[3] = {0, 0, 2};
    const float origin[3] = {5, 5, 7};
    CKP_Point onPlane(0, 0, 1);
    ASSERT_TRUE(m.IntersectLinePlane(n, &onPlane, dir, origin, r, 1e-6f));
    EXPECT_EQ(dir[2], 1.0f);   // normalised in place
    EXPECT_EQ(r[2], 1.0f);
    EXPECT_EQ(r[0], 5.0f);
    float along[3] = {1, 0, 0};
    r[0] = 99.0f;
    EXPECT_FALSE(m.IntersectLinePlane(n, &onPlane, along, origin, r, 1e-6f));
    EXPECT_EQ(r[0], 99.0f);
}

TEST(CKP_MathCore, RotationToZAxis)
{
    const CKP_MathCore m;
    struct Case {
        float d[3];
        bool ok;
    };
    const Case cases[] = {
        {{0, 0, 2}, true},   // identity
        {{1, 0, 0}, true},           {{0, -3, 0}, true},     {{1, 2, -3}, true},
        {{0.3f, -0.1f, 0.9f}, true}, {{0, 0, -1}, false},      // along -z: no axis
        {{1e-9f, 0, -1}, false},     {{0, 0, 5e-5f}, false},   // too short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.d[0] << " " << c.d[1] << " " << c.d[2]);
        float r[9];
        for (float& e : r)
            e = 42.0f;
        ASSERT_EQ(m.RotationToZAxis(c.d, r), c.ok);
        if (!c.ok) {
            for (float e : r)
                EXPECT_EQ(e, 42.0f);   // unwritten
            continue;
        }
        float unit[3] = {c.d[0], c.d[1], c.d[2]};
        m.Normalize(unit);
        float out[3];
        Rotate(r, unit, out);
        EXPECT_NEAR(out[0], 0.0f, 1e-6f);
        EXPECT_NEAR(out[1], 0.0f, 1e-6f);
        EXPECT_NEAR(out[2], 1.0f, 1e-6f);
        // A rotation: orthonormal rows with determinant +1.
        const float det = r[0] * (r[4] * r[8] - r[5] * r[7]) - r[1] * (r[3] * r[8] - r[5] * r[6]) +
                          r[2] * (r[3] * r[7] - r[4] * r[6]);
        EXPECT_NEAR(det, 1.0f, 1e-5f);
    }
    float r[9];
    const float up[3] = {0, 0, 2};
    ASSERT_TRUE(m.RotationToZAxis(up, r));
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(r[k], k % 4 == 0 ? 1.0f : 0.0f);
    const float x[3] = {1, 0, 0};
    ASSERT_TRUE(m.RotationToZAxis(x, r));
    EXPECT_NEAR(r[2], -1.0f, 1e-6f);   // row 0 sends +z to -x
    EXPECT_NEAR(r[6], 1.0f, 1e-6f);    // (1, 0, 0) lands on +z
}

TEST(CKP_MathCore, RotateAboutAxis)
{
    const CKP_MathCore m;
    struct Case {
        float p[3], c[3], a[3], degrees, expected[3];
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}, 90.0f, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, 0}, {0, 0, 5}, 90.0f, {0, 1, 0}},   // the axis is normalised
        {{1, 0, 0}, {0, 0, 0}, {0, 0, -1}, 90.0f, {0, -1, 0}},
        {{2, 1, 7}, {1, 1, 0}, {0, 0, 1}, 180.0f, {0, 1, 7}},   // about an axis off the origin
        {{0, 1, 0}, {0, 0, 0}, {1, 0, 0}, -90.0f, {0, 0, -1}},
        {{3, 4, 5}, {3, 4, 0}, {0, 0, 1}, 33.0f, {3, 4, 5}},   // a point on the axis stays
    };
    for (const Case& c : cases) {
        float p[3] = {c.p[0], c.p[1], c.p[2]};
        m.RotateAboutAxis(p, c.c, c.a, c.degrees);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p[k], c.expected[k], 2e-6f) << k;
    }
}

TEST(CKP_MathCore, SegmentsCross2D)
{
    const CKP_MathCore m;
    struct Case {
        float a[2], b[2], c[2], d[2];
        bool cross;
    };
    const Case cases[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true},    // an X
        {{0, 0}, {2, 2}, {2, 2}, {3, 0}, false},   // meet at an end only
        {{0, 0}, {2, 0}, {1, 0}, {1, 2}, false},   // a T: the touch lies on c-d's end
        {{0, 0}, {1, 1}, {0, 2}, {2, 0}, false},   // the lines cross beyond a-b
        {{0, 0}, {4, 1}, {1, -1}, {3, 2}, true},
        {{0, 0}, {4, 0}, {1, 1e-7f}, {3, 1e-7f}, true},   // parallel within the tolerance
        {{0, 0}, {4, 0}, {1, 1}, {3, 1}, false},          // parallel apart
        {{0, 0}, {0, 4}, {-1, 1}, {1, 3}, true},          // a-b along y: measured on y
        // Both segments are measured on a-b's axis only: a c-d without extent
        // along it never counts, even through a-b's middle.
        {{0, 0}, {4, 0}, {2, -1}, {2, 1}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.SegmentsCross2D(c.a, c.b, c.c, c.d, 1e-4f), c.cross)
            << c.a[0] << "," << c.a[1] << " " << c.b[0] << "," << c.b[1] << " / " << c.c[0] << "," << c.c[1] << " "
            << c.d[0] << "," << c.d[1];
}

TEST(CKP_MathCore, IsInvalidDiagonalAndPointInPolygon)
{
    const CKP_MathCore m;
    // Square (0,0) (4,0) (4,4) (0,4), all x first then all y.
    const float square[8] = {0, 4, 4, 0, 0, 0, 4, 4};
    EXPECT_FALSE(m.IsInvalidDiagonal(square, 4, 0, 2, 1e-4f));
    EXPECT_FALSE(m.IsInvalidDiagonal(square, 4, 1, 3, 1e-4f));
    EXPECT_TRUE(m.IsInvalidDiagonal(square, 0, 0, 2, 1e-4f));
    // An arrow: (0,0) (4,1) (0,4) (1,2.5) with its notch at vertex 3. The
    // segment 0-2 runs outside (midpoint (0, 2) left of the notch).
    const float arrow[8] = {0, 4, 0, 1, 0, 1, 4, 2.5f};
    EXPECT_TRUE(m.IsInvalidDiagonal(arrow, 4, 0, 2, 1e-4f));
    EXPECT_FALSE(m.IsInvalidDiagonal(arrow, 4, 1, 3, 1e-4f));
    // A U shape: the segment across the opening crosses nothing but lies
    // outside; one crossing the inner wall is refused too.
    const float u[16] = {0, 6, 6, 4, 4, 2, 2, 0, 0, 0, 6, 6, 2, 2, 6, 6};
    EXPECT_TRUE(m.IsInvalidDiagonal(u, 8, 2, 7, 1e-4f));
    EXPECT_TRUE(m.IsInvalidDiagonal(u, 8, 1, 6, 1e-4f));
    EXPECT_FALSE(m.IsInvalidDiagonal(u, 8, 0, 5, 1e-4f));

    const float inside[2] = {1, 3}, opening[2] = {3, 4}, outside[2] = {5, 1};
    EXPECT_TRUE(m.IsInsidePolygon2D(square, 4, inside));
    EXPECT_FALSE(m.IsInsidePolygon2D(square, 4, outside));
    EXPECT_FALSE(m.IsInsidePolygon2D(square, 0, inside));
    EXPECT_TRUE(m.IsInsidePolygon2D(u, 8, inside));
    EXPECT_FALSE(m.IsInsidePolygon2D(u, 8, opening));
    const float a[2] = {2, -1}, b[2] = {2, 3}, q[2] = {0, 1}, behind[2] = {3, 1};
    EXPECT_TRUE(m.RayCrossesSegment2D(a, b, q));
    EXPECT_FALSE(m.RayCrossesSegment2D(a, b, behind));
}

TEST(CKP_MathCore, QuickSortAndPartitionOrders)
{
    const CKP_MathCore m;
    struct Case {
        std::vector<float> keys;
        std::vector<int> sortedValues;
    };
    const Case cases[] = {
        {{3, 1, 2}, {1, 2, 0}},
        {{1}, {0}},
        {{2, 2, 2, 2}, {1, 2, 3, 0}},   // equal keys: the scheme's order
        {{5, 1, 5, 0, 5}, {3, 1, 2, 4, 0}},
        {{1, 2, 3, 4}, {0, 1, 2, 3}},
        {{4, 3, 2, 1}, {3, 2, 1, 0}},
        {{0.5f, -1, 0.5f, 7, -1, 0.25f}, {1, 4, 5, 2, 0, 3}},
    };
    for (const Case& c : cases) {
        std::vector<float> keys = c.keys;
        std::vector<int> values(keys.size());
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<int>(i);
        m.QuickSort(keys.data(), values.data(), 0, static_cast<int>(keys.size()) - 1);
        EXPECT_EQ(values, c.sortedValues);
        for (size_t i = 0; i < keys.size(); ++i)
            EXPECT_EQ(keys[i], c.keys[static_cast<size_t>(values[i])]);
    }

    // One step: the pivot 3 lands at its place, equal keys on its left.
    float keys[7] = {3, 5, 3, 1, 4, 3, 0};
    int values[7] = {0, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(m.Partition(keys, values, 0, 6), 4);
    const int expected[7] = {5, 6, 2, 3, 0, 4, 1};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(values[i], expected[i]) << i;
    // A sub-range leaves the rest alone.
    float sub[5] = {9, 2, 1, 3, -9};
    int subValues[5] = {0, 1, 2, 3, 4};
    EXPECT_EQ(m.Partition(sub, subValues, 1, 3), 2);
    EXPECT_EQ(subValues[0], 0);
    EXPECT_EQ(subValues[4], 4);
    EXPECT_EQ(subValues[2], 1);
}
