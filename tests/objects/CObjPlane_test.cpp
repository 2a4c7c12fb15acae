/*
 * Checks a bounded plane described by centre, normal, in-plane angle and two side lengths, or by
 * four stored corner points that override them. Corners are the common ground: the box, the
 * display mesh and the copies are compared with them. BuildMesh creates the mesh on request,
 * Transform and Flip keep an existing one in step, and SetFromFourPoints discards it.
 */
#include "objects/CObjPlane.h"

#include <gtest/gtest.h>

#include <cmath>

#include "PrimitiveTestSupport.h"
#include "core/CORVAQTrafo.h"

namespace {

using orvena::test::DocFixture;

constexpr float kPi = 3.1415927f;

void ExpectPoint(const float* p, float x, float y, float z, float tol = 1e-6f)
{
    EXPECT_NEAR(p[0], x, tol);
    EXPECT_NEAR(p[1], y, tol);
    EXPECT_NEAR(p[2], z, tol);
}

TEST(CObjPlane, DefaultPlaneCornersInfoAndBox)
{
    CObjPlane p(2);
    EXPECT_EQ(p.GetKind(), 4);
    EXPECT_EQ(p.GetDisplayMode(), 13);
    float c[4][3];
    // The corners run counter-clockwise seen from the normal's side. The first side runs from
    // corner 0 to corner 1, which is -x by default, and the second from corner 1 to corner 2,
    // which is -y.
    p.GetCorners(c[0], c[1], c[2], c[3]);
    ExpectPoint(c[0], 0.5f, 0.5f, 0);
    ExpectPoint(c[1], -0.5f, 0.5f, 0);
    ExpectPoint(c[2], -0.5f, -0.5f, 0);
    ExpectPoint(c[3], 0.5f, -0.5f, 0);
    std::string info;
    p.GetInfo(info);
    // The superscript two is the single byte B2, not a UTF-8 sequence, so the expected text must
    // keep the escape.
    EXPECT_EQ(info,
              "Center: 0.0000 0.0000 0.0000\n"
              "Normal: 0.0000 0.0000 1.0000\n"
              "Dir1 (-1.0000 / 0.0000 / 0.0000): 1.0000 mm\n"
              "Dir2 (0.0000 / -1.0000 / 0.0000): 1.0000 mm\n"
              "Surface area: 1.0000 mm\xB2\n");
    p.ComputeBoundingBox();
    float b[6];
    p.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_EQ(b[0], -0.5f);
    EXPECT_EQ(b[3], 0.5f);
    // A plane has no thickness along its normal, so the flat z range is widened by 0.01 on both
    // sides.
    EXPECT_FLOAT_EQ(b[4], -0.01f);
    EXPECT_FLOAT_EQ(b[5], 0.01f);
}

TEST(CObjPlane, CornersFollowNormalAngleAndLengths)
{
    CObjPlane p(0);
    p.SetCenter(1, 2, 3);
    p.SetNormal(0, 0, -1);
    float c[4][3];
    p.GetCorners(c[0], c[1], c[2], c[3]);
    ExpectPoint(c[0], 1.5f, 1.5f, 3);   // centre + (a, −b, 0)

    p.SetNormal(0, 0, 1);
    p.SetRotationAngle(kPi / 2);
    p.SetDir1Length(2);
    p.SetDir2Length(1);
    p.GetCorners(c[0], c[1], c[2], c[3]);
    // Half lengths 1 and 0.5 put corner 0 at (1, 0.5) before the turn and at (-0.5, 1) after it;
    // adding the centre gives (0.5, 3, 3).
    ExpectPoint(c[0], 1 - 0.5f, 2 + 1, 3);
    // c0 → c1 runs along the first direction (length 2), c1 → c2 the second.
    EXPECT_NEAR(std::hypot(c[1][0] - c[0][0], c[1][1] - c[0][1]), 2.0f, 1e-6f);
    EXPECT_NEAR(std::hypot(c[2][0] - c[1][0], c[2][1] - c[1][1]), 1.0f, 1e-6f);
    std::string info;
    p.GetInfo(info);
    EXPECT_NE(info.find("Surface area: 2.0000 mm\xB2\n"), std::string::npos);

    // Stored corner points take precedence.
    const float q0[3] = {0, 0, 0}, q1[3] = {3, 0, 0}, q2[3] = {3, 1, 0}, q3[3] = {0, 1, 0};
    p.SetCornerPoints(q0, q1, q2, q3);
    p.GetCorners(c[0], c[1], c[2], c[3]);
    ExpectPoint(c[1], 3, 0, 0);
}

TEST(CObjPlane, DisplayMeshGridAndOrientation)
{
    CObjPlane p(0);
    p.SetDir1Length(2);
    p.BuildMesh();
    CObjTriMesh& m = p.GetDisplayMesh();
    ASSERT_EQ(m.GetNumPoints(), 10000);
    // The grid has 100 by 100 vertices, so 99 · 99 cells with two triangles each make 19602.
    ASSERT_EQ(m.GetNumTriangles(), 19602);
    float c[4][3];
    p.GetCorners(c[0], c[1], c[2], c[3]);
    // Vertex 100·i + j = c0 + i/99·(c3 − c0) + j/99·(c1 − c0).
    EXPECT_NEAR(m.m_vPoints[0].x, c[0][0], 1e-6f);
    // Index 99 is i = 0, j = 99, which is corner 1; index 9900 is i = 99, j = 0, which is corner
    // 3.
    EXPECT_NEAR(m.m_vPoints[99].x, c[1][0], 1e-6f);
    EXPECT_NEAR(m.m_vPoints[9900].y, c[3][1], 1e-6f);
    EXPECT_EQ(m.m_vPoints[5].nz, 1.0f);
    // Every triangle is counter-clockwise seen from the normal's side.
    for (int t : {0, 1, 777, 19601}) {
        const CORVAMeshTri& tri = m.m_vTriangles[static_cast<size_t>(t)];
        const CORVAPt &a = m.m_vPoints[static_cast<size_t>(tri.i0)], &b = m.m_vPoints[static_cast<size_t>(tri.i1)],
                      &d = m.m_vPoints[static_cast<size_t>(tri.i2)];
        // This is the z part of the cross product of two triangle edges. It is positive for a
        // counter-clockwise triangle seen from +z, the side the default normal points to.
        const float nz = (b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x);
        EXPECT_GT(nz, 0.0f) << t;
    }
}

TEST(CObjPlane, TransformMovesCentreCornersAndMesh)
{
    CObjPlane p(0);
    const float q0[3] = {0, 0, 0}, q1[3] = {1, 0, 0}, q2[3] = {1, 1, 0}, q3[3] = {0, 1, 0};
    p.SetCornerPoints(q0, q1, q2, q3);
    p.BuildMesh();
    CORVAQTrafo t;
    t.m_dTx = 10;
    p.Transform(t);
    float c[4][3];
    p.GetCorners(c[0], c[1], c[2], c[3]);
    ExpectPoint(c[2], 11, 1, 0);
    float x, y, z;
    p.GetCenter(x, y, z);
    // SetCornerPoints leaves the centre alone: the default centre 0 moves to 10, although the
    // middle of the stored corners is now 10.5.
    EXPECT_EQ(x, 10.0f);
    EXPECT_EQ(p.GetDisplayMesh().m_vPoints[0].x, 10.0f);
    float n[3];
    p.GetNormal(n[0], n[1], n[2]);
    EXPECT_EQ(n[2], 1.0f);
    float b[6];
    p.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    // Transform computes the box itself; the test has not called ComputeBoundingBox before reading
    // it.
    EXPECT_EQ(b[0], 10.0f);
    EXPECT_EQ(b[1], 11.0f);
    float centre[3];
    p.GetCenter(centre);
    EXPECT_EQ(centre[0], 10.0f);
}

TEST(CObjPlane, SetFromFourPointsAndFlip)
{
    CObjPlane p(0);
    const float q0[3] = {0, 0, 0}, q1[3] = {0, 2, 0}, q2[3] = {-1, 2, 0}, q3[3] = {-1, 0, 0};
    // Built beforehand so that the check for zero triangles below can show that SetFromFourPoints
    // drops an outdated mesh.
    p.BuildMesh();
    p.SetFromFourPoints(q0, q1, q2, q3);
    float x, y, z;
    p.GetCenter(x, y, z);
    EXPECT_FLOAT_EQ(x, -0.5f);
    EXPECT_FLOAT_EQ(y, 1.0f);
    float n[3];
    p.GetNormal(n[0], n[1], n[2]);
    // The first side is +y and the side from p0 to p3 is -x; their cross product points to +z.
    EXPECT_FLOAT_EQ(n[2], 1.0f);
    EXPECT_FLOAT_EQ(p.GetDir1Length(), 2.0f);
    EXPECT_FLOAT_EQ(p.GetDir2Length(), 1.0f);
    // The unturned first direction is −x; p1 − p0 is +y: a quarter turn.
    EXPECT_NEAR(p.GetRotationAngle(), kPi / 2, 1e-6f);
    EXPECT_EQ(p.GetCornerCloud().GetNumPoints(), 4);
    EXPECT_EQ(p.GetDisplayMesh().GetNumTriangles(), 0);

    // The mesh must exist before Flip, because the triangle check below looks at how Flip treats
    // it.
    p.BuildMesh();
    p.Flip();
    p.GetNormal(n[0], n[1], n[2]);
    EXPECT_FLOAT_EQ(n[2], -1.0f);
    float c[4][3];
    p.GetCorners(c[0], c[1], c[2], c[3]);
    // Flip changes the corner order along with the normal: corner 0 is now the former corner 3.
    ExpectPoint(c[0], -1, 0, 0);
    const CORVAMeshTri& tri = p.GetDisplayMesh().m_vTriangles[0];
    const auto& v = p.GetDisplayMesh().m_vPoints;
    const CORVAPt &a = v[static_cast<size_t>(tri.i0)], &b = v[static_cast<size_t>(tri.i1)],
                  &d = v[static_cast<size_t>(tri.i2)];
    // Seen from +z the triangle is now clockwise, so it is still counter-clockwise from the side
    // of the reversed normal.
    EXPECT_LT((b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x), 0.0f);
}

class PlaneDoc : public DocFixture {};

TEST_F(PlaneDoc, DuplicateCopiesCornersAndMesh)
{
    auto* p = Add(new CObjPlane(0));
    const float q0[3] = {0, 0, 0}, q1[3] = {1, 0, 0}, q2[3] = {1, 1, 0}, q3[3] = {0, 1, 0};
    p->SetCornerPoints(q0, q1, q2, q3);
    // A mode other than the default 13 shows that the copy takes the setting over instead of
    // starting afresh.
    p->SetDisplayMode(11);
    p->BuildMesh();
    p->SetStatus("Fitted");
    ASSERT_EQ(p->Duplicate(), 0);
    auto* copy = dynamic_cast<CObjPlane*>(Last());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, p);
    EXPECT_EQ(copy->GetCornerCloud().GetNumPoints(), 4);
    EXPECT_EQ(copy->GetDisplayMesh().GetNumTriangles(), 19602);
    EXPECT_EQ(copy->GetStatus(), "Fitted, copied");
    EXPECT_EQ(copy->GetDisplayMode(), 11);
}

}   // namespace
