/*
 * Checks that a rigid motion, a rotation R stored row by row and a translation t, comes through
 * its conversions, composition and inversion unchanged in effect. The table test runs pairs of
 * motions through these steps and compares the results on a few fixed points. The separate tests
 * pin down the order of composition, the in-place change of clouds and meshes, and the angle and
 * length readings.
 */
#include "scanners/intraoral/CORVAScanTransform.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/CORVAQTrafo.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace {

// A rotation of `deg` about the unit axis, and a translation.
CORVAScanTransform Make(float ax, float ay, float az, float deg, float tx, float ty, float tz)
{
    // The axis may have any length except zero, which would divide by zero here; (1, 2, 3) is
    // scaled by 1 / sqrt(14).
    const float n = std::sqrt(ax * ax + ay * ay + az * az);
    const float axis[3] = {ax / n, ay / n, az / n}, t[3] = {tx, ty, tz};
    return CORVAScanTransform::FromAxisAngle(axis, deg, t);
}

void ExpectNear(const float* a, const float* b, int n, float tol)
{
    // A tolerance of 0 demands equal values, as the matcher block checks do.
    for (int k = 0; k < n; ++k)
        EXPECT_NEAR(a[k], b[k], tol) << "element " << k;
}

struct Case {
    CORVAScanTransform a, b;
};

class ScanTransformTable : public ::testing::TestWithParam<Case> {};

const float kPoints[][3] = {{0, 0, 0}, {10, -3, 2.5f}, {-25, 30, 12}, {1e-3f, 7, -40}};

TEST_P(ScanTransformTable, RoundTripsCompositionAndInverse)
{
    const CORVAScanTransform& A = GetParam().a;
    const CORVAScanTransform& B = GetParam().b;

    // The matchers' block: element (row, col) at col * 3 + row, then t.
    float twelve[12];
    // The block holds R by columns while R itself lies by rows, so twelve[1] (row 1, column 0)
    // must equal R[3].
    A.ToMatcher(twelve);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            EXPECT_EQ(twelve[col * 3 + row], A.R[row * 3 + col]);
    const CORVAScanTransform back = CORVAScanTransform::FromMatcher(twelve);
    ExpectNear(back.R, A.R, 9, 0.0f);
    ExpectNear(back.t, A.t, 3, 0.0f);
    // The registration hands out the same block.
    const CORVAScanTransform reg = CORVAScanTransform::FromRegistration(twelve);
    ExpectNear(reg.R, A.R, 9, 0.0f);

    // Through the document's transform and back; it moves points alike.
    const CORVAQTrafo trafo = A.ToTrafo();
    const CORVAScanTransform fromTrafo = CORVAScanTransform::FromTrafo(trafo);
    ExpectNear(fromTrafo.R, A.R, 9, 1e-6f);
    ExpectNear(fromTrafo.t, A.t, 3, 1e-6f);

    // B.After(A) has to match A followed by B, so p taken through a to ba is compared with the
    // single step.
    const CORVAScanTransform BA = B.After(A);
    const CORVAScanTransform inv = A.Inverse();
    for (const auto& p : kPoints) {
        float a[3], ba[3], direct[3], round[3];
        A.ApplyToPoint(p, a);
        B.ApplyToPoint(a, ba);
        BA.ApplyToPoint(p, direct);
        // This is 1e-3: a relative error of 2e-5 on coordinates of up to about 50.
        ExpectNear(direct, ba, 3, 2e-5f * 50);
        inv.ApplyToPoint(a, round);
        ExpectNear(round, p, 3, 2e-5f * 50);
        // Normals: rotation only.
        float n[3] = {0.6f, 0.0f, 0.8f}, rn[3], rb[3];
        A.ApplyToNormal(n, rn);
        inv.ApplyToNormal(rn, rb);
        ExpectNear(rb, n, 3, 1e-6f);
    }
    const CORVAScanTransform identity = inv.After(A);
    const float I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, Z[3] = {0, 0, 0};
    ExpectNear(identity.R, I, 9, 1e-6f);
    // Looser than for R, since translations of up to 30 cancel here and leave rounding errors in
    // proportion to their size.
    ExpectNear(identity.t, Z, 3, 1e-4f);
}

// The pairs cover the identity, quarter turns, general axes, and a near half turn with a tiny
// rotation.
INSTANTIATE_TEST_SUITE_P(Cases, ScanTransformTable,
                         ::testing::Values(Case{CORVAScanTransform(), CORVAScanTransform()},
                                           Case{Make(0, 0, 1, 90, 0, 0, 0), Make(1, 0, 0, 90, 0, 0, 0)},
                                           Case{Make(1, 2, 3, 37, 5, -2, 1), Make(-1, 0.5f, 2, 170, -10, 4, 7)},
                                           Case{Make(0, 1, 0, 179.5f, 30, 30, -30),
                                                Make(3, -1, 1, 0.01f, 0.1f, 0, 0)}));

TEST(CORVAScanTransform, AfterAppliesTheArgumentFirst)
{
    // Rotations about z and x do not commute: the order is visible.
    const CORVAScanTransform Rz = Make(0, 0, 1, 90, 0, 0, 0), Rx = Make(1, 0, 0, 90, 0, 0, 0);
    const float p[3] = {1, 0, 0};
    float out[3];
    Rx.After(Rz).ApplyToPoint(p, out);   // x -> y (Rz), then y -> z (Rx)
    // In the opposite order Rx would leave (1, 0, 0) alone and Rz would turn it to (0, 1, 0).
    const float expected[3] = {0, 0, 1};
    ExpectNear(out, expected, 3, 1e-6f);
}

TEST(CORVAScanTransform, AppliesToCloudAndMeshInPlace)
{
    const CORVAScanTransform A = Make(1, 1, 0, 60, 3, 4, 5);
    CObjPtCloud cloud;
    cloud.AddPoint(CORVAPt::At(kPoints[1]));
    cloud.m_vPoints[0].nz = 1.0f;
    cloud.ComputeBoundingBox();
    A.Apply(cloud);
    float expected[3];
    A.ApplyToPoint(kPoints[1], expected);
    EXPECT_NEAR(cloud.m_vPoints[0].x, expected[0], 1e-5f);
    EXPECT_NEAR(cloud.m_vPoints[0].z, expected[2], 1e-5f);
    // The normal (0, 0, 1) turns into the third column of R, whose z is R[8], here cos 60 = 0.5.
    EXPECT_NEAR(cloud.m_vPoints[0].nz, A.R[8], 1e-6f);

    CObjTriMesh mesh;
    const float corners[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (const auto& c : corners)
        mesh.AddVertex(CORVAPt::At(c));
    // Counter-clockwise corners in z = 0 give the normal (0, 0, 1), the `up` vector rotated below
    // for comparison.
    mesh.m_vTriangles.emplace_back(0, 1, 2);
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    A.Apply(mesh);
    float n[3];
    const float up[3] = {0, 0, 1};
    A.ApplyToNormal(up, n);
    const CORVAMeshTri& tri = mesh.m_vTriangles[0];
    EXPECT_NEAR(tri.nx, n[0], 1e-5f);
    EXPECT_NEAR(tri.ny, n[1], 1e-5f);
    EXPECT_NEAR(tri.nz, n[2], 1e-5f);
    A.ApplyToPoint(corners[1], expected);
    EXPECT_NEAR(mesh.m_vPoints[1].y, expected[1], 1e-5f);
    // With a single triangle the vertex normal equals the face normal, so both must turn alike.
    EXPECT_NEAR(mesh.m_vPoints[1].nz, n[2], 1e-5f);
}

TEST(CORVAScanTransform, AngleAndLength)
{
    // Near zero the cosine hardly changes (cos 0.5 degrees is 0.99996), which makes small angles
    // sensitive to rounding.
    EXPECT_NEAR(Make(1, 2, 3, 0.5f, 0, 0, 0).RotationAngleDeg(), 0.5f, 1e-3f);
    EXPECT_NEAR(Make(1, 2, 3, 120, 0, 3, 4).RotationAngleDeg(), 120.0f, 1e-3f);
    EXPECT_NEAR(Make(1, 2, 3, 120, 0, 3, 4).TranslationLength(), 5.0f, 1e-6f);
}

}   // namespace
