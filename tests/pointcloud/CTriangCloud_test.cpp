/*
 * Exercises a linked triangle cloud over two small record types: a mesh is built into points and
 * triangles that refer to each other, then written back, thinned out or queried. Each point holds
 * a ring of the triangles using it, and each triangle holds pointers to its three corners, so
 * building, deleting and purging have to keep both sides in step. The state field carries
 * different meanings over time: 1 on points after a build, the output index after writing, and -1
 * for records to be purged. DeleteTriangle comes before PurgeDeleted, which then shrinks the
 * cloud's lists.
 */
#include "pointcloud/CTemplateTriangCloudFunc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "support/MeshShapes.h"

namespace {

// The least records the templates ask for.
struct Tri;
struct Pt {
    Pt(float px, float py, float pz) : x(px), y(py), z(pz) {}
    float x, y, z;
    int state = 0;
    std::vector<Tri*> ring;
};
struct Tri {
    Tri(Pt* a, Pt* b, Pt* c) : p0(a), p1(b), p2(c) {}
    Pt *p0, *p1, *p2;
    float nx = 0, ny = 0, nz = 0;
    // Starts at a value other than -1, so the mark that DeleteTriangle leaves is seen to be
    // written.
    int state = 5;
    std::vector<Pt*> tracked;
};
using Cloud = CTriangCloud<Tri, Pt>;
using Func = CTemplateTriangCloudFunc<Tri, Pt>;

// Gives the number of entries, not just presence: a triangle linked twice into one ring shows up
// as 2, an unlinked one as 0.
int Count(const std::vector<Tri*>& ring, const Tri* t)
{
    return static_cast<int>(std::count(ring.begin(), ring.end(), t));
}

TEST(CTriangCloud, BoxAndShortestSide)
{
    struct Case {
        const char* name;
        CObjTriMesh mesh;
        float box[6];
        float minSide;
    };
    // Just the axis without extent is widened, by 1e-4 each way; x from 0 to 2 stays exact.
    // Without triangles the box is that margin about the origin and the shortest side is -1.
    const Case cases[] = {
        // Flat in z: z min and max end 2e-4 apart.
        {"flat grid", orvena::test::MakeGrid(2, 3), {0, 2, 0, 3, -1e-4f, 1e-4f}, 1.0f},
        {"cube", orvena::test::MakeCube(2.0f), {0, 2, 0, 2, 0, 2}, 2.0f},
        {"no triangles", CObjTriMesh(), {-1e-4f, 1e-4f, -1e-4f, 1e-4f, -1e-4f, 1e-4f}, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cloud cloud;
        Func().BuildFromMesh(c.mesh, cloud);
        const float box[6] = {cloud.m_fXMin, cloud.m_fXMax, cloud.m_fYMin, cloud.m_fYMax, cloud.m_fZMin, cloud.m_fZMax};
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(box[i], c.box[i], 1e-7f) << i;
        EXPECT_FLOAT_EQ(cloud.m_fMinSideLength, c.minSide);
    }
}

TEST(CTriangCloud, BuildLinksEveryTriangleIntoItsCornersAndWritesBackTheSameMesh)
{
    const CObjTriMesh mesh = orvena::test::MakeIcosphere(1, 2.0f);
    Cloud cloud;
    const Func func;
    func.BuildFromMesh(mesh, cloud);
    ASSERT_EQ(cloud.m_vPoints.size(), mesh.m_vPoints.size());
    ASSERT_EQ(cloud.m_vTriangles.size(), mesh.m_vTriangles.size());
    // Sums three sides per triangle, so an edge shared by two triangles counts twice, matching the
    // division by 3 times the triangle count below.
    double sum = 0.0;
    for (size_t i = 0; i < mesh.m_vTriangles.size(); ++i) {
        const CORVAMeshTri& mt = mesh.m_vTriangles[i];
        const Tri* t = cloud.m_vTriangles[i];
        EXPECT_EQ(t->p0, cloud.m_vPoints[mt.i0]);
        EXPECT_EQ(t->p1, cloud.m_vPoints[mt.i1]);
        EXPECT_EQ(t->p2, cloud.m_vPoints[mt.i2]);
        for (const Pt* p : {t->p0, t->p1, t->p2})
            EXPECT_EQ(Count(p->ring, t), 1);
        EXPECT_NEAR(t->nx * mt.nx + t->ny * mt.ny + t->nz * mt.nz, 1.0f, 1e-5f);
        for (int k = 0; k < 3; ++k) {
            const CORVAPt &a = mesh.m_vPoints[mt.Corner(k)], &b = mesh.m_vPoints[mt.Corner((k + 1) % 3)];
            sum += std::sqrt(double(a.x - b.x) * (a.x - b.x) + double(a.y - b.y) * (a.y - b.y) +
                             double(a.z - b.z) * (a.z - b.z));
        }
    }
    // With one entry per corner checked above, a total of 3 per triangle rules out stray ring
    // entries.
    size_t links = 0;
    for (const Pt* p : cloud.m_vPoints) {
        EXPECT_EQ(p->state, 1);
        links += p->ring.size();
    }
    EXPECT_EQ(links, 3 * cloud.m_vTriangles.size());
    EXPECT_NEAR(cloud.m_fAvgSideLength, sum / (3.0 * double(mesh.m_vTriangles.size())), 1e-6);

    // The target starts with a tetrahedron in it, so anything WriteToMesh failed to replace would
    // show in the sizes.
    CObjTriMesh back = orvena::test::MakeTetrahedron();
    func.WriteToMesh(cloud, back);
    ASSERT_EQ(back.m_vPoints.size(), mesh.m_vPoints.size());
    ASSERT_EQ(back.m_vTriangles.size(), mesh.m_vTriangles.size());
    for (size_t i = 0; i < mesh.m_vPoints.size(); ++i) {
        EXPECT_EQ(back.m_vPoints[i].x, mesh.m_vPoints[i].x);
        EXPECT_EQ(back.m_vPoints[i].tag, 0);
        EXPECT_EQ(back.m_vPoints[i].nx, 0.0f);
        EXPECT_EQ(cloud.m_vPoints[i]->state, static_cast<int>(i));
    }
    for (size_t i = 0; i < mesh.m_vTriangles.size(); ++i) {
        EXPECT_EQ(back.m_vTriangles[i].i0, mesh.m_vTriangles[i].i0);
        EXPECT_EQ(back.m_vTriangles[i].i2, mesh.m_vTriangles[i].i2);
    }
}

TEST(CTriangCloud, ACornerOutsideThePointsIsRefusedWithTheCloudUnchanged)
{
    CObjTriMesh mesh = orvena::test::MakeGrid(2, 2);
    // A 2 x 2 grid has 9 points, 0 to 8, so 9 is the first index outside. Three valid triangles
    // come before the bad one, yet the cloud must stay empty.
    mesh.m_vTriangles[3].i2 = 9;
    Cloud cloud;
    EXPECT_THROW(Func().BuildFromMesh(mesh, cloud), std::out_of_range);
    EXPECT_TRUE(cloud.m_vPoints.empty());
    EXPECT_TRUE(cloud.m_vTriangles.empty());
}

TEST(CTriangCloud, DeletePurgeAndEdgeNeighbours)
{
    // Grid 2 x 1: triangles 0 (0,1,4), 1 (0,4,3), 2 (1,2,5), 3 (1,5,4).
    Cloud cloud;
    const Func func;
    func.BuildFromMesh(orvena::test::MakeGrid(2, 1), cloud);
    Tri* const* t = cloud.m_vTriangles.data();
    Pt* const* p = cloud.m_vPoints.data();

    struct Case {
        int triangle, a, b;
        int count;
        int neighbour;   // -1: none
    };
    // Edge 1-4 of triangle 0 also belongs to triangle 3: count 2, neighbour 3. Edge 0-1 lies on
    // the border: count 1, null.
    const Case cases[] = {{0, 1, 4, 2, 3}, {0, 0, 1, 1, -1}, {0, 4, 0, 2, 1}, {3, 5, 4, 1, -1}};
    for (const Case& c : cases) {
        int count = 0;
        Tri* n = func.NeighbourAcrossEdge(t[c.triangle], p[c.a], p[c.b], count);
        EXPECT_EQ(count, c.count) << c.triangle << " " << c.a << " " << c.b;
        EXPECT_EQ(n, c.neighbour < 0 ? nullptr : t[c.neighbour]);
    }

    // Deleting keeps the order of the other ring entries.
    std::vector<Tri*> ringOf4 = p[4]->ring;
    func.DeleteTriangle(t[3]);
    EXPECT_EQ(t[3]->state, -1);
    std::erase(ringOf4, t[3]);
    EXPECT_EQ(p[4]->ring, ringOf4);
    EXPECT_EQ(Count(p[1]->ring, t[3]), 0);
    EXPECT_EQ(Count(p[5]->ring, t[3]), 0);

    // Point 3 is used only by triangle 1: both go, the rest keep their order
    // and tracked lists are emptied.
    Tri* survivor = t[2];
    survivor->tracked.push_back(p[3]);
    func.DeleteTriangle(t[1]);
    // The test marks the unused point itself, after its last triangle is gone.
    p[3]->state = -1;
    // Taken before the purge, because the entries move up: point 4 is found at index 3 afterwards.
    Pt* next = p[4];
    func.PurgeDeleted(cloud);
    EXPECT_EQ(cloud.m_vTriangles.size(), 2u);
    EXPECT_EQ(cloud.m_vTriangles[1], survivor);
    EXPECT_TRUE(survivor->tracked.empty());
    EXPECT_EQ(cloud.m_vPoints.size(), 5u);
    EXPECT_EQ(cloud.m_vPoints[3], next);
}

}   // namespace
