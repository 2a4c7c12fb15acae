// Rotations about the axis through two points and translations into new
// objects: the direction of the turn, the identity angles, what the copies
// carry over and what they recompute, and the refusal of a zero axis.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/CORVAPoint.h"
#include "core/CORVAPt.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CEditRotate.h"
#include "support/MeshShapes.h"

namespace {

using orvena::test::MakeCube;

// Three points with normals, colours and tags of their own.
CObjPtCloud LookedCloud()
{
    CObjPtCloud cloud;
    const float positions[3][3] = {{1, 0, 0}, {0, 2, 0}, {3, 4, 5}};
    for (int i = 0; i < 3; ++i) {
        const float normal[3] = {0, 0, 1};
        // The tags 7, 8 and 9 and the colour set below differ from the defaults, so a test can
        // tell a copied attribute from a reset one.
        CORVAPt p = CORVAPt::At(positions[i], 7 + i, normal);
        p.colour = 0x00112233u;
        cloud.AddPoint(p);
    }
    cloud.m_bHasNormals = 1;
    // Computed after the last point, so that the box covers all three.
    cloud.ComputeBoundingBox();
    return cloud;
}

// One turn of a single point: the two axis points, the angle in degrees, the point before and the
// point expected after.
struct AngleCase {
    float P1[3];
    float P2[3];
    float angle;
    float in[3];
    float out[3];
};

TEST(CEditRotate, TurnsRightHandedAboutTheAxisFromP2TowardsP1)
{
    // In the first case the axis runs from P2 to P1 along +z, and 90 degrees takes +x to +y. In
    // the fifth the axis is parallel to x through (1, 1, 1): the point lies 1 above it in y, and
    // half a turn puts it 1 below, at y = 0.
    const std::vector<AngleCase> cases = {
        {{0, 0, 1}, {0, 0, 0}, 90, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, 0}, {0, 0, 1}, 90, {1, 0, 2}, {0, -1, 2}},   // exchanged points turn the other way, about P2
        {{0, 0, 5}, {0, 0, 0}, 0, {1, 2, 3}, {1, 2, 3}},
        {{0, 0, 5}, {0, 0, 0}, 360, {1, 2, 3}, {1, 2, 3}},
        {{2, 1, 1}, {1, 1, 1}, 180, {1, 2, 1}, {1, 0, 1}},   // axis through P2, not the origin
        {{0, 0, 1}, {0, 0, 0}, -90, {1, 0, 0}, {0, -1, 0}},
    };
    for (const AngleCase& c : cases) {
        // New clouds for each case, because the copy appends to its target and the count below
        // must be 1.
        CObjPtCloud source, target;
        source.AddPoint(CORVAPt::At(c.in));
        ASSERT_EQ(CEditRotate().RotateCloudCopy(source, target, c.P1, c.P2, c.angle), 0);
        ASSERT_EQ(target.GetNumPoints(), 1);
        // A tolerance is needed since the cosine of 90 degrees, computed in floating point, is not
        // exactly zero.
        EXPECT_NEAR(target.m_vPoints[0].x, c.out[0], 1e-5f) << c.angle;
        EXPECT_NEAR(target.m_vPoints[0].y, c.out[1], 1e-5f) << c.angle;
        EXPECT_NEAR(target.m_vPoints[0].z, c.out[2], 1e-5f) << c.angle;
    }
}

TEST(CEditRotate, EqualAxisPointsReturnMinusOneAndLeaveEveryTargetAlone)
{
    // Passed as both axis points, it gives an axis of length zero, which has no direction to turn
    // about.
    const float P[3] = {1, 2, 3};
    CEditRotate rotate;
    CObjPtCloud cloud = LookedCloud(), cloudTarget;
    // One point is put in first, so the count also shows that the refused call did not empty the
    // target.
    cloudTarget.AddPoint(CORVAPt::At(P));
    EXPECT_EQ(rotate.RotateCloudCopy(cloud, cloudTarget, P, P, 30), -1);
    EXPECT_EQ(cloudTarget.GetNumPoints(), 1);

    CObjTriMesh mesh = MakeCube(), meshTarget = MakeCube(2.0f);
    EXPECT_EQ(rotate.RotateMeshCopy(mesh, meshTarget, P, P, 30), -1);
    EXPECT_EQ(meshTarget.m_vPoints[6].x, MakeCube(2.0f).m_vPoints[6].x);

    CObjPointCloud indexed(0, 1);
    indexed.AddNewPoint(4, 5, 6);
    // Source and target are the same object here, so the refusal has to come before the first
    // point moves. The exact comparison with 4 checks that.
    EXPECT_EQ(rotate.RotateCloudInPlace(indexed, P, P, 30), -1);
    float x, y, z;
    indexed.GetPoint(0)->GetCoords(x, y, z);
    EXPECT_EQ(x, 4.0f);
    CObjPointCloud indexedTarget(0, 1);
    EXPECT_EQ(rotate.RotatePointCloudCopy(indexed, indexedTarget, P, P, 30), -1);
    EXPECT_EQ(indexedTarget.GetNumPoints(), 0);
}

TEST(CEditRotate, CloudCopyAppendsPlainPointsWithoutNormals)
{
    const CObjPtCloud source = LookedCloud();
    CObjPtCloud target;
    const float earlier[3] = {9, 9, 9};
    target.AddPoint(CORVAPt::At(earlier));
    const float P1[3] = {0, 0, 1}, P2[3] = {0, 0, 0};
    ASSERT_EQ(CEditRotate().RotateCloudCopy(source, target, P1, P2, 90), 0);
    ASSERT_EQ(target.GetNumPoints(), 4);   // appended behind what was there
    // Index 0 is the point added before the call; the copies follow at 1 to 3.
    for (int i = 1; i < 4; ++i) {
        const CORVAPt& p = target.m_vPoints[i];
        // The source normals (0, 0, 1) lie along the axis, so a turn would leave them as they are.
        // Zero therefore means they were dropped, not rotated.
        EXPECT_EQ(p.nx, 0.0f);
        EXPECT_EQ(p.ny, 0.0f);
        EXPECT_EQ(p.nz, 0.0f);
        EXPECT_EQ(p.colour, CORVAPt::DefaultColour);
        EXPECT_EQ(p.tag, 0);
    }
    // A quarter turn about +z maps (x, y) to (-y, x), so (3, 4, 5) becomes (-4, 3, 5).
    EXPECT_NEAR(target.m_vPoints[3].x, -4.0f, 1e-5f);
    EXPECT_NEAR(target.m_vPoints[3].y, 3.0f, 1e-5f);
    float xmin, xmax, ymin, ymax, zmin, zmax;
    target.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    EXPECT_NEAR(xmin, -4.0f, 1e-5f);
    EXPECT_EQ(xmax, 9.0f);   // the box follows the turned points
}

TEST(CEditRotate, MeshCopyKeepsTrianglesAndEdgeLengthAndRecomputesNormals)
{
    CObjTriMesh source = MakeCube();
    source.m_fAverageEdgeLength = 42.0f;   // cached: taken over, not recomputed
    // The target starts with a cube of its own. Equal counts afterwards show that the mesh copy
    // replaces the contents, where the cloud copy appends.
    CObjTriMesh target = MakeCube(3.0f);
    const float P1[3] = {0, 0, 1}, P2[3] = {0, 0, 0};
    ASSERT_EQ(CEditRotate().RotateMeshCopy(source, target, P1, P2, 90), 0);
    ASSERT_EQ(target.GetNumTriangles(), source.GetNumTriangles());
    ASSERT_EQ(target.GetNumPoints(), source.GetNumPoints());
    for (int t = 0; t < source.GetNumTriangles(); ++t) {
        // All three indices are compared in order, because the order of the corners sets the side
        // a face normal points to.
        EXPECT_EQ(target.m_vTriangles[t].i0, source.m_vTriangles[t].i0);
        EXPECT_EQ(target.m_vTriangles[t].i1, source.m_vTriangles[t].i1);
        EXPECT_EQ(target.m_vTriangles[t].i2, source.m_vTriangles[t].i2);
    }
    EXPECT_EQ(target.GetAverageEdgeLength(), 42.0f);
    EXPECT_NE(target.m_pMeshEdges, nullptr);
    // Normals turn with the mesh: a face normal along +x in the source is +y afterwards.
    for (int t = 0; t < source.GetNumTriangles(); ++t)
        if (source.m_vTriangles[t].nx > 0.99f) {
            // The threshold of 0.99 above picks the faces looking along +x without relying on an
            // exact 1.
            EXPECT_NEAR(target.m_vTriangles[t].ny, 1.0f, 1e-5f);
        }
    for (const CORVAPt& p : target.m_vPoints)
        EXPECT_NEAR(p.nx * p.nx + p.ny * p.ny + p.nz * p.nz, 1.0f, 1e-4f);

    CObjTriMesh fresh = MakeCube(), copy;   // no cached length: computed on the source
    ASSERT_EQ(CEditRotate().RotateMeshCopy(fresh, copy, P1, P2, 10), 0);
    // The call fills the cache of its source as well, so the source can't be const. A rotation
    // changes no lengths, which is why the copy can take the same value.
    EXPECT_GT(fresh.m_fAverageEdgeLength, 0.0f);
    EXPECT_EQ(copy.m_fAverageEdgeLength, fresh.m_fAverageEdgeLength);
}

TEST(CEditRotate, InPlaceMovesTheSamePointObjects)
{
    CObjPointCloud cloud(0, 1);
    cloud.AddNewPoint(1, 0, 0);
    cloud.AddNewPoint(2, 0, 7);
    // Taken before the turn: the same address afterwards shows that the coordinates changed inside
    // the existing point, so pointers held elsewhere stay valid.
    const CORVAPoint* first = cloud.GetPoint(0);
    const float P1[3] = {0, 0, 1}, P2[3] = {0, 0, 0};
    ASSERT_EQ(CEditRotate().RotateCloudInPlace(cloud, P1, P2, 90), 0);
    EXPECT_EQ(cloud.GetPoint(0), first);
    float x, y, z;
    cloud.GetPoint(1)->GetCoords(x, y, z);
    EXPECT_NEAR(x, 0.0f, 1e-5f);
    EXPECT_NEAR(y, 2.0f, 1e-5f);
    EXPECT_NEAR(z, 7.0f, 1e-5f);

    CObjPointCloud copy(0, 1);
    // Turning by -90 undoes the step above: (0, 2, 7) goes back to (2, 0, 7). This also checks the
    // copying variant on indexed points.
    ASSERT_EQ(CEditRotate().RotatePointCloudCopy(cloud, copy, P1, P2, -90), 0);
    ASSERT_EQ(copy.GetNumPoints(), 2);
    copy.GetPoint(1)->GetCoords(x, y, z);
    EXPECT_NEAR(x, 2.0f, 1e-5f);
    EXPECT_NEAR(y, 0.0f, 1e-5f);
}

TEST(CEditRotate, TranslationsKeepNormalsAndTriangles)
{
    // These components and the source coordinates are exact in binary, so the sums can be compared
    // without a tolerance: (3, 4, 5) becomes (4, 2, 5.5).
    const float t[3] = {1, -2, 0.5f};
    const CObjPtCloud source = LookedCloud();
    CObjPtCloud target;
    CEditRotate().TranslateCloudCopy(source, target, t);
    ASSERT_EQ(target.GetNumPoints(), 3);
    EXPECT_EQ(target.m_vPoints[2].x, 4.0f);
    EXPECT_EQ(target.m_vPoints[2].y, 2.0f);
    EXPECT_EQ(target.m_vPoints[2].z, 5.5f);
    // A shift leaves directions alone, so the normal is carried over. Colour and tag still fall
    // back to their defaults.
    EXPECT_EQ(target.m_vPoints[2].nz, 1.0f);
    EXPECT_EQ(target.m_vPoints[2].colour, CORVAPt::DefaultColour);
    EXPECT_EQ(target.m_vPoints[2].tag, 0);

    CObjTriMesh mesh = MakeCube(), moved;
    CEditRotate().TranslateMeshCopy(mesh, moved, t);
    ASSERT_EQ(moved.GetNumTriangles(), mesh.GetNumTriangles());
    for (int i = 0; i < mesh.GetNumTriangles(); ++i) {
        // Exact equality, since moving a mesh changes neither its face normals nor its corner
        // indices.
        EXPECT_EQ(moved.m_vTriangles[i].nx, mesh.m_vTriangles[i].nx);
        EXPECT_EQ(moved.m_vTriangles[i].i2, mesh.m_vTriangles[i].i2);
    }
    for (int i = 0; i < mesh.GetNumPoints(); ++i) {
        EXPECT_EQ(moved.m_vPoints[i].x, mesh.m_vPoints[i].x + 1.0f);
        EXPECT_EQ(moved.m_vPoints[i].nx, mesh.m_vPoints[i].nx);
    }

    CObjPointCloud indexed(0, 1), indexedMoved(0, 1);
    indexed.AddNewPoint(0, 0, 0);
    CEditRotate().TranslatePointCloudCopy(indexed, indexedMoved, t);
    float x, y, z;
    indexedMoved.GetPoint(0)->GetCoords(x, y, z);
    EXPECT_EQ(y, -2.0f);
}

}   // namespace
