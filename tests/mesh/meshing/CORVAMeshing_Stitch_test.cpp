// Stitching of slab meshes at the planes between them: where the planes lie,
// which triangles form the zone, and the stitched result.

#include <gtest/gtest.h>

#include <vector>

#include "mesh/MeshFuncTestSupport.h"
#include "mesh/meshing/CORVAMeshing.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

// A flat grid of cells `step` wide over [x0, x1] x [0, 5] at height z.
CObjTriMesh Slab(float x0, float x1, float step, float z = 0.0f)
{
    const int nx = static_cast<int>((x1 - x0) / step + 0.5f);
    const int ny = static_cast<int>(5.0f / step + 0.5f);
    CObjTriMesh mesh = MakeGrid(nx, ny);
    for (CORVAPt& p : mesh.m_vPoints) {
        p.x = x0 + p.x * step;
        p.y = p.y * step;
        p.z = z;
    }
    mesh.ComputeBoundingBox();
    mesh.m_fAverageEdgeLength = -1.0f;
    return mesh;
}

TEST(CORVAMeshingStitch, PlanesLieBetweenTheSortedLowerAndUpperEnds)
{
    struct Row {
        std::vector<std::pair<float, float>> slabs;
        std::vector<float> planes;
    };
    const Row rows[] = {
        {{{0.0f, 10.0f}, {9.0f, 20.0f}}, {9.5f}},
        {{{9.0f, 20.0f}, {0.0f, 10.0f}}, {9.5f}},   // in either order
        // The ends are sorted each on its own, not as pairs: the long slab's
        // upper end is the highest one.
        {{{0.0f, 30.0f}, {9.0f, 20.0f}, {19.0f, 29.0f}}, {14.5f, 24.0f}},
        {{{0.0f, 10.0f}}, {}},
    };
    for (const Row& row : rows) {
        std::vector<CObjTriMesh> meshes;
        for (const auto& [x0, x1] : row.slabs)
            meshes.push_back(Slab(x0, x1, 1.0f, static_cast<float>(meshes.size())));
        std::vector<CObjTriMesh*> list;
        for (CObjTriMesh& m : meshes)
            list.push_back(&m);
        CORVAMeshing meshing;
        CObjTriMesh out;
        EXPECT_EQ(meshing.MergeMeshList(list, out), 0);
        EXPECT_EQ(meshing.m_vPlanePositions, row.planes);
        EXPECT_TRUE(CheckMesh(out).indicesInRange);
    }
}

TEST(CORVAMeshingStitch, ATriangleEntersTheZoneStrictlyInsideOnceForTheFirstPlane)
{
    // Search radius 1: the zone of a plane p is 2 mm on either side, open;
    // the planes 9.5 and 11 give the zones (7.5, 11.5) and (9, 13).
    CObjTriMesh merged = MeshFrom({{7.6f, 0, 0},
                                   {8.0f, 0, 0},
                                   {8.0f, 1, 0},   // inside the first zone
                                   {7.5f, 0, 0},
                                   {7.5f, 1, 0},   // on the first zone's lower limit
                                   {10.0f, 0, 0},
                                   {10.5f, 0, 0},
                                   {10.5f, 1, 0},   // inside both zones
                                   {12.0f, 0, 0},
                                   {12.5f, 0, 0},
                                   {12.5f, 1, 0},   // inside the second zone
                                   {20.0f, 0, 0},
                                   {21.0f, 0, 0},
                                   {21.0f, 1, 0}},   // in neither
                                  {{0, 1, 2}, {3, 1, 4}, {5, 6, 7}, {8, 9, 10}, {11, 12, 13}});
    merged.m_vTriangles[2].tag = 7;
    CORVAMeshing meshing;
    meshing.m_fSearchRadius = 1.0f;
    std::vector<int32_t> map;
    CObjTriMesh zone;
    meshing.ExtractPlaneZones(merged, {9.5f, 11.0f}, map, zone);
    ASSERT_EQ(zone.GetNumTriangles(), 3);
    EXPECT_EQ(map, (std::vector<int32_t>{0, 1, 2, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(zone.m_vTriangles[1].i0, 3);
    EXPECT_EQ(zone.m_vTriangles[1].tag, 7);   // copied with its tag
    EXPECT_EQ(merged.m_vPoints[3].tag, -1);   // the triangle on the limit stays out
    EXPECT_EQ(merged.m_vPoints[7].tag, 5);
    EXPECT_EQ(CheckMesh(zone).unusedVertices, 0);
}

TEST(CORVAMeshingStitch, TheGapBetweenTwoSlabsIsClosedByTrianglesBetweenTheirBorders)
{
    // Cells 0.25 mm wide over [0, 9.25] and [9.75, 20]: a gap of two cells
    // at the plane x = 9.5, 21 border points on either side of it.
    CObjTriMesh left = Slab(0.0f, 9.25f, 0.25f);
    CObjTriMesh right = Slab(9.75f, 20.0f, 0.25f);
    std::vector<CObjTriMesh*> list{&left, &right};
    CORVAMeshing meshing;
    CObjTriMesh out;
    ASSERT_EQ(meshing.MergeMeshList(list, out), 0);
    EXPECT_EQ(meshing.m_vPlanePositions, std::vector<float>{9.5f});

    const int merged = left.GetNumTriangles() + right.GetNumTriangles();
    EXPECT_EQ(out.GetNumPoints(), left.GetNumPoints() + right.GetNumPoints());
    EXPECT_EQ(out.GetNumTriangles(), merged + 40);
    const MeshCheck check = CheckMesh(out);
    EXPECT_EQ(check.boundaryEdges, 2 * (79 + 20)) << check.Describe();
    EXPECT_TRUE(check.edgeManifold && check.vertexManifold && check.oriented && check.noDegenerate) << check.Describe();
    for (int t = merged; t < out.GetNumTriangles(); ++t) {
        EXPECT_EQ(out.m_vTriangles[t].tag, 0);
        for (int k = 0; k < 3; ++k) {
            const float x = out.m_vPoints[out.m_vTriangles[t].Corner(k)].x;
            EXPECT_TRUE(x == 9.25f || x == 9.75f) << x;
        }
    }
    // The merged vertices keep their border flags.
    for (const CORVAPt& p : out.m_vPoints) {
        const bool onBorder = p.x == 0.0f || p.x == 9.25f || p.x == 9.75f || p.x == 20.0f || p.y == 0.0f || p.y == 5.0f;
        ASSERT_EQ(p.tag, onBorder ? 1 : 0) << p.x << ", " << p.y;
    }
}

TEST(CORVAMeshingStitch, ThinSlabsWhoseVerticesAllLieOnTheBorderAreStitchedOnlyAcrossTheGap)
{
    for (const float height : {0.25f, 0.5f, 0.75f}) {
        CObjTriMesh left = Slab(0.0f, 9.25f, 0.25f);
        CObjTriMesh right = Slab(9.75f, 20.0f, 0.25f);
        for (CObjTriMesh* m : {&left, &right}) {
            *m = WithoutTriangles(*m, [&](int t) {
                for (int k = 0; k < 3; ++k)
                    if (m->m_vPoints[m->m_vTriangles[t].Corner(k)].y > height + 0.01f)
                        return true;
                return false;
            });
            m->ComputeBoundingBox();
        }
        std::vector<CObjTriMesh*> list{&left, &right};
        CORVAMeshing meshing;
        CObjTriMesh out;
        ASSERT_EQ(meshing.MergeMeshList(list, out), 0);
        const int rows = static_cast<int>(height / 0.25f + 0.5f);
        EXPECT_EQ(out.GetNumTriangles(), left.GetNumTriangles() + right.GetNumTriangles() + 2 * rows) << height;
        const MeshCheck check = CheckMesh(out);
        EXPECT_TRUE(check.edgeManifold && check.vertexManifold && check.oriented && check.noDegenerate)
            << height << ": " << check.Describe();
        EXPECT_EQ(check.boundaryEdges, 2 * (79 + rows)) << height;
    }
}

TEST(CORVAMeshingStitch, MeshesWithoutTrianglesNearAPlaneAreOnlyMerged)
{
    CObjTriMesh left = Slab(0.0f, 2.0f, 0.25f);
    CObjTriMesh right = Slab(30.0f, 32.0f, 0.25f);
    std::vector<CObjTriMesh*> list{&left, &right};
    CORVAMeshing meshing;
    CObjTriMesh out;
    ASSERT_EQ(meshing.MergeMeshList(list, out), 0);
    EXPECT_EQ(out.GetNumTriangles(), left.GetNumTriangles() + right.GetNumTriangles());
}

TEST(CORVAMeshingStitch, AnEmptyListOrAMeshWithACornerOutsideItsPointsFails)
{
    CORVAMeshing meshing;
    CObjTriMesh out = MakeTetrahedron();
    EXPECT_EQ(meshing.MergeMeshList({}, out), -1);
    CObjTriMesh good = Slab(0.0f, 2.0f, 0.5f);
    CObjTriMesh bad = MakeTetrahedron();
    bad.m_vTriangles[1].i2 = 40;
    EXPECT_EQ(meshing.MergeMeshList({&good, &bad}, out), -1);
    EXPECT_EQ(out.GetNumTriangles(), 4);   // left as it was
}

}   // namespace
