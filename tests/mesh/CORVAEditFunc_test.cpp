/*
 * Checks mirroring of triangle meshes and point clouds across the coordinate planes by comparing
 * the result with its source element by element. Meshes must stay oriented outwards, so their
 * corner order is checked along with points and normals, and the signed volume confirms it
 * independently. Clouds have no orientation to keep: their normals stay as they were, and points
 * are appended to a separate target. Both operations are also run with the source as its own
 * target.
 */
#include "mesh/CORVAEditFunc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

// Six times the signed volume: positive for a closed mesh oriented outwards.
double SignedVolume6(const CObjTriMesh& mesh)
{
    double sum = 0.0;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        const CORVAPt& a = mesh.m_vPoints[t.i0];
        const CORVAPt& b = mesh.m_vPoints[t.i1];
        const CORVAPt& c = mesh.m_vPoints[t.i2];
        // The scalar triple product a · (b × c) is six times the signed volume of the tetrahedron
        // from the origin to the triangle. Exchanging two corners negates it, which is how a wrong
        // winding shows up.
        sum += a.x * (static_cast<double>(b.y) * c.z - static_cast<double>(b.z) * c.y) -
               a.y * (static_cast<double>(b.x) * c.z - static_cast<double>(b.z) * c.x) +
               a.z * (static_cast<double>(b.x) * c.y - static_cast<double>(b.y) * c.x);
    }
    return sum;
}

// Only the value 1 mirrors; the flag set {2, 0, 0} below relies on this and expects an unchanged
// mesh.
float Flipped(float value, int flag) { return flag == 1 ? -value : value; }

TEST(FlipMeshCoordinates, MirrorsPointsAndNormalsAndKeepsTheMeshOutward)
{
    const int flags[][3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 1, 1}, {1, 1, 1}, {0, 0, 0}, {2, 0, 0}};
    CObjTriMesh source = MakeCube(2.0f);
    for (CORVAPt& p : source.m_vPoints) {
        p.x += 1.0f;   // off the origin, so that the mirror moves the cube
        p.tag = 7;
    }
    source.UpdateNormals(false);
    ASSERT_GT(SignedVolume6(source), 0.0);
    for (const auto& f : flags) {
        // An odd number of mirrored axes reverses handedness, an even number is a rotation. {1, 1,
        // 1} counts 3 and needs the corners swapped, while {1, 1, 0} counts 2 and keeps them.
        const bool odd = ((f[0] == 1) + (f[1] == 1) + (f[2] == 1)) % 2 == 1;
        CObjTriMesh target = MakeTetrahedron();   // emptied first
        CORVAEditFunc().FlipMeshCoordinates(source, target, f[0], f[1], f[2]);
        SCOPED_TRACE(testing::Message() << f[0] << f[1] << f[2]);
        ASSERT_EQ(target.GetNumPoints(), source.GetNumPoints());
        ASSERT_EQ(target.GetNumTriangles(), source.GetNumTriangles());
        for (size_t i = 0; i < source.m_vPoints.size(); ++i) {
            const CORVAPt& s = source.m_vPoints[i];
            const CORVAPt& t = target.m_vPoints[i];
            // Negating a float is exact, so coordinates are compared for equality; the normals get
            // a small tolerance.
            EXPECT_EQ(t.x, Flipped(s.x, f[0]));
            EXPECT_EQ(t.y, Flipped(s.y, f[1]));
            EXPECT_EQ(t.z, Flipped(s.z, f[2]));
            EXPECT_NEAR(t.nx, Flipped(s.nx, f[0]), 1e-6f);
            EXPECT_NEAR(t.ny, Flipped(s.ny, f[1]), 1e-6f);
            EXPECT_NEAR(t.nz, Flipped(s.nz, f[2]), 1e-6f);
            EXPECT_EQ(t.tag, 7);
        }
        for (size_t j = 0; j < source.m_vTriangles.size(); ++j) {
            const CORVAMeshTri& s = source.m_vTriangles[j];
            const CORVAMeshTri& t = target.m_vTriangles[j];
            EXPECT_EQ(t.i0, s.i0);
            EXPECT_EQ(t.i1, odd ? s.i2 : s.i1);
            EXPECT_EQ(t.i2, odd ? s.i1 : s.i2);
            EXPECT_NEAR(t.nx, Flipped(s.nx, f[0]), 1e-6f);
            EXPECT_NEAR(t.ny, Flipped(s.ny, f[1]), 1e-6f);
            EXPECT_NEAR(t.nz, Flipped(s.nz, f[2]), 1e-6f);
        }
        // Mirroring negates the volume and the corner swap negates it again, so the sign must
        // match the source. The cube of edge 2 gives 6 · 8 = 48 for every flag set.
        EXPECT_NEAR(SignedVolume6(target), SignedVolume6(source), 1e-4);
        const MeshCheck check = CheckMesh(target);
        EXPECT_TRUE(check.closed && check.oriented && check.noDegenerate) << check.Describe();
        float b[6];
        target.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
        // The shifted cube spans x from 1 to 3, which mirrors to -3 to -1, so the lower bound
        // becomes -3.
        EXPECT_EQ(b[0], f[0] == 1 ? -3.0f : 1.0f);   // box recomputed
    }
}

TEST(FlipMeshCoordinates, InPlaceGivesTheSameAsACopy)
{
    CObjTriMesh source = MakeTetrahedron();
    CObjTriMesh copy;
    CORVAEditFunc func;
    // The copy has to come first, because the in-place call overwrites the source it is compared
    // with.
    func.FlipMeshCoordinates(source, copy, 0, 1, 0);
    func.FlipMeshCoordinates(source, source, 0, 1, 0);
    ASSERT_EQ(source.GetNumTriangles(), copy.GetNumTriangles());
    for (size_t j = 0; j < source.m_vTriangles.size(); ++j) {
        EXPECT_EQ(source.m_vTriangles[j].i1, copy.m_vTriangles[j].i1);
        EXPECT_EQ(source.m_vTriangles[j].i2, copy.m_vTriangles[j].i2);
    }
    for (size_t i = 0; i < source.m_vPoints.size(); ++i)
        EXPECT_EQ(source.m_vPoints[i].y, copy.m_vPoints[i].y);
}

TEST(FlipCoordinates, NegatesTheFlaggedCoordinatesAndCopiesNormals)
{
    CObjPtCloud cloud;
    for (int i = 0; i < 3; ++i) {
        CORVAPt p;
        p.x = static_cast<float>(i);   // the first point's x is 0
        p.y = 2.0f;
        p.z = 3.0f;
        p.nx = 0.6f;
        p.ny = 0.8f;
        p.tag = i;
        cloud.m_vPoints.push_back(p);
    }
    CORVAEditFunc func;
    CObjPtCloud target;
    // A point already in the target shows that the call appends: the results start at index 1, and
    // cloud point 2 lands at index 3.
    target.m_vPoints.push_back(CORVAPt());
    func.FlipCoordinates(cloud, target, 1, 0, 1);
    ASSERT_EQ(target.GetNumPoints(), 4);   // appended
    const CORVAPt& first = target.m_vPoints[1];
    // -0 and 0 compare equal, so only the sign bit tells whether the coordinate was negated.
    EXPECT_TRUE(std::signbit(first.x));   // 0 becomes -0
    EXPECT_EQ(first.y, 2.0f);
    EXPECT_EQ(first.z, -3.0f);
    EXPECT_EQ(first.nx, 0.6f);   // normals unchanged
    EXPECT_EQ(target.m_vPoints[3].x, -2.0f);
    EXPECT_EQ(target.m_vPoints[3].tag, 2);
    float b[6];
    target.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_EQ(b[0], -2.0f);

    // With the cloud as its own target the points are replaced, not appended, so the count stays
    // 3.
    func.FlipCoordinates(cloud, cloud, 0, 1, 0);
    ASSERT_EQ(cloud.GetNumPoints(), 3);
    EXPECT_EQ(cloud.m_vPoints[2].y, -2.0f);
    EXPECT_EQ(cloud.m_vPoints[2].x, 2.0f);
    EXPECT_EQ(cloud.m_vPoints[2].ny, 0.8f);
}

}   // namespace
