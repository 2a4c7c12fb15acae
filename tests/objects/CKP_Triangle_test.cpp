// The matching library's triangle: corners in winding order, the unit normal
// of (p1 - p0) x (p2 - p0) (zero when degenerate), shortest side, centroid,
// box, and the state and index words.

#include "objects/CKP_Triangle.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "objects/CKP_Point.h"

TEST(CKP_Triangle, NormalSidesCentroidAndBox)
{
    struct Case {
        float p[3][3];
        float normal[3];
        float minSide;
    };
    // Third row traced: p1 - p0 = (0, 0, 4) and p2 - p0 = (0, 3, 0), whose cross product is (-12,
    // 0, 0), so the unit normal is (-1, 0, 0); the sides are 4, 3 and 5, so the shortest is 3.
    const Case cases[] = {
        {{{0, 0, 0}, {2, 0, 0}, {0, 3, 0}}, {0, 0, 1}, 2.0f},
        {{{0, 0, 0}, {0, 3, 0}, {2, 0, 0}}, {0, 0, -1}, 2.0f},   // the other winding
        {{{1, 1, 1}, {1, 1, 5}, {1, 4, 1}}, {-1, 0, 0}, 3.0f},
        {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {0, 0, 0}, 1.7320508f},   // collinear
        {{{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, {0, 0, 0}, 0.0f},         // coincident
    };
    for (const Case& c : cases) {
        CKP_Point a(c.p[0][0], c.p[0][1], c.p[0][2]);
        CKP_Point b(c.p[1][0], c.p[1][1], c.p[1][2]);
        CKP_Point d(c.p[2][0], c.p[2][1], c.p[2][2]);
        CKP_Triangle t(&a, &b, &d);
        EXPECT_EQ(t.m_nState, 0);
        // A stale normal goes in first, so the two degenerate rows pass only if ComputeNormal
        // writes zeros rather than leaving the old value in place.
        t.SetNormal(9.0f, 9.0f, 9.0f);
        t.ComputeNormal();
        float n[3];
        t.GetNormal(&n[0], &n[1], &n[2]);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(n[k], c.normal[k]) << k;
        // The collinear row expects sqrt(3), which is rounded, hence the comparison within a few
        // units in the last place.
        EXPECT_FLOAT_EQ(t.GetMinSideLength(), c.minSide);

        float m[3];
        t.GetCentroid(&m[0], &m[1], &m[2]);
        CKP_Point centroid;
        t.GetCentroid(centroid);
        float box[6];
        // The box comes out as a minimum and maximum pair per axis, so axis k sits at 2k and 2k +
        // 1: z is box[4] and box[5].
        t.GetBoundingBox(&box[0], &box[1], &box[2], &box[3], &box[4], &box[5]);
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(m[k], (c.p[0][k] + c.p[1][k] + c.p[2][k]) / 3.0f);
            EXPECT_EQ(box[2 * k], std::min({c.p[0][k], c.p[1][k], c.p[2][k]}));
            EXPECT_EQ(box[2 * k + 1], std::max({c.p[0][k], c.p[1][k], c.p[2][k]}));
        }
        EXPECT_EQ(centroid.x, m[0]);
        EXPECT_EQ(centroid.z, m[2]);
    }
}

TEST(CKP_Triangle, CornersStateAndIndex)
{
    CKP_Point a, b, c;
    CKP_Triangle t;
    t.SetPoints(&a, &b, &c);
    CKP_Point *p0 = nullptr, *p1 = nullptr, *p2 = nullptr;
    t.GetPoints(&p0, &p1, &p2);
    // Corners are compared by address, so order and identity count, not coordinates.
    EXPECT_EQ(p0, &a);
    EXPECT_EQ(p1, &b);
    EXPECT_EQ(p2, &c);
    t.SetState(6);
    EXPECT_EQ(t.GetState(), 6);
    t.m_nIndex = 12;
    EXPECT_EQ(t.m_nState, 6);   // separate words
}
