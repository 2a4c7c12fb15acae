// The case table's template triangle: the normal from its vertices (minus
// twice the area as the result, 0 when degenerate), the quarter turns inside
// the unit cube and the inversion.

#include "registration/matchlib/CKP_BaseTriangle.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Corners = std::array<float, 9>;

CKP_BaseTriangle Make(const Corners& v)
{
    CKP_BaseTriangle t;
    t.SetVertex1(v[0], v[1], v[2]);
    t.SetVertex2(v[3], v[4], v[5]);
    t.SetVertex3(v[6], v[7], v[8]);
    t.SetNormal(0.0f, 0.0f, 0.0f);
    return t;
}

Corners VerticesOf(const CKP_BaseTriangle& t) { return {t.x1, t.y1, t.z1, t.x2, t.y2, t.z2, t.x3, t.y3, t.z3}; }

}   // namespace

TEST(CKP_BaseTriangle, CalcNormal)
{
    struct Case {
        Corners v;
        float result;
        float n[3];
    };
    const Case cases[] = {
        {{0, 0, 0, 1, 0, 0, 0, 1, 0}, -1.0f, {0, 0, 1}},
        {{0, 0, 0, 0, 1, 0, 1, 0, 0}, -1.0f, {0, 0, -1}},
        {{0, 0, 0, 0, 0.5f, 0, 0, 0, 1}, -0.5f, {1, 0, 0}},
        {{0, 0, 0, 0.5f, 0.5f, 0.5f, 1, 1, 1}, 0.0f, {0, 0, 0}},   // collinear
        {{1, 0, 1, 1, 0, 1, 1, 0, 1}, 0.0f, {0, 0, 0}},            // coincident
    };
    for (const Case& c : cases) {
        CKP_BaseTriangle t = Make(c.v);
        t.SetNormal(7.0f, 7.0f, 7.0f);
        EXPECT_EQ(t.CalcNormal(), c.result);
        EXPECT_EQ(t.nx, c.n[0]);
        EXPECT_EQ(t.ny, c.n[1]);
        EXPECT_EQ(t.nz, c.n[2]);
    }
}

TEST(CKP_BaseTriangle, QuarterTurnsAndInversion)
{
    // RotateZ of (1, 0, 0) is (1, 1, 0); RotateX of (0, 0, 1) is (0, 0, 0).
    CKP_BaseTriangle z = Make({1, 0, 0, 0, 0, 0, 0, 0, 0});
    z.RotateZ();
    EXPECT_EQ(VerticesOf(z)[0], 1.0f);
    EXPECT_EQ(VerticesOf(z)[1], 1.0f);
    EXPECT_EQ(VerticesOf(z)[2], 0.0f);
    CKP_BaseTriangle x = Make({0, 0, 1, 0, 0, 0, 0, 0, 0});
    x.RotateX();
    EXPECT_EQ(VerticesOf(x)[0], 0.0f);
    EXPECT_EQ(VerticesOf(x)[1], 0.0f);
    EXPECT_EQ(VerticesOf(x)[2], 0.0f);

    // Every triangle over the table's coordinates 0, 0.5 and 1: the turned
    // normal is the normal of the turned vertices, four turns about one axis
    // and two inversions give the triangle back exactly.
    const float values[3] = {0.0f, 0.5f, 1.0f};
    int proper = 0;
    for (int code = 0; code < 19683; code += 7) {   // 3^9 vertex sets, every seventh
        Corners v;
        for (int k = 0, rest = code; k < 9; ++k, rest /= 3)
            v[static_cast<size_t>(k)] = values[rest % 3];
        CKP_BaseTriangle t = Make(v);
        if (t.CalcNormal() == 0.0f)
            continue;
        ++proper;
        const CKP_BaseTriangle start = t;
        for (int axis = 0; axis < 3; ++axis) {
            for (int turn = 0; turn < 4; ++turn) {
                if (axis == 0)
                    t.RotateX();
                else if (axis == 1)
                    t.RotateY();
                else
                    t.RotateZ();
                CKP_BaseTriangle check = t;
                check.CalcNormal();
                EXPECT_NEAR(check.nx, t.nx, 1e-6f);
                EXPECT_NEAR(check.ny, t.ny, 1e-6f);
                EXPECT_NEAR(check.nz, t.nz, 1e-6f);
            }
            EXPECT_EQ(VerticesOf(t), VerticesOf(start)) << code << " axis " << axis;
            EXPECT_EQ(t.nx, start.nx);
            EXPECT_EQ(t.ny, start.ny);
            EXPECT_EQ(t.nz, start.nz);
        }
        t.Invert();
        CKP_BaseTriangle check = t;
        check.CalcNormal();
        EXPECT_NEAR(check.nx, t.nx, 1e-6f);
        EXPECT_NEAR(check.nz, t.nz, 1e-6f);
        EXPECT_EQ(t.x2, start.x3);
        EXPECT_EQ(t.nx, -start.nx);
        t.Invert();
        EXPECT_EQ(VerticesOf(t), VerticesOf(start));
        EXPECT_EQ(t.ny, start.ny);
    }
    EXPECT_GT(proper, 1000);
}
