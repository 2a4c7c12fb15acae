/*
 * Exercises the cleaning and the geometric queries of a triangle mesh on small generated shapes
 * whose results can be worked out by hand. Each test builds its own mesh, changes it or marks
 * parts of it through tags, runs one operation and then checks geometry, numbering, tags and
 * cached data such as the edge table, average edge length and box. A triangle tag of -1 marks a
 * triangle for removal. Many outputs are preset to odd values such as 9 or 42, so that a result
 * left unwritten can be told from one that was written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/MeshShapes.h"
#include "support/PointSets.h"
#include "support/TestSupport.h"

namespace {

using namespace orvena::test;
using Position = std::tuple<float, float, float>;

// Corners are compared by position because the cleaning operations may renumber vertices. The
// floats are compared exactly, which suits coordinates that are copied and not recomputed.
Position At(const CObjTriMesh& mesh, int vertex)
{
    const CORVAPt& p = mesh.m_vPoints[vertex];
    return {p.x, p.y, p.z};
}

// Each triangle as its three corner positions, in corner order.
std::vector<std::vector<Position>> TrianglePositions(const CObjTriMesh& mesh)
{
    std::vector<std::vector<Position>> out;
    for (const CORVAMeshTri& tri : mesh.m_vTriangles)
        out.push_back({At(mesh, tri.i0), At(mesh, tri.i1), At(mesh, tri.i2)});
    return out;
}

// ---- deleting and merging -----------------------------------------------------------

TEST(CObjTriMeshCleaning, PurgeMovesTheLastTriangleIntoTheGap)
{
    // The triangles are (0,2,3) (0,3,1) (2,4,5) (2,5,3). Without the first one the other three
    // still name all of the vertices 0 to 5, so only the triangle list shrinks here.
    CObjTriMesh strip = MakeStrip(2);   // 4 triangles
    const auto before = TrianglePositions(strip);
    strip.EnsureMeshEdges();
    strip.m_vTriangles[0].tag = -1;
    strip.PurgeDeletedTriangles();
    ASSERT_EQ(strip.GetNumTriangles(), 3);
    const auto after = TrianglePositions(strip);
    EXPECT_EQ(after[0], before[3]);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(after[2], before[2]);
    EXPECT_EQ(strip.GetNumPoints(), 6) << "every vertex still used";
    // The edge table and the average edge length describe the old triangles, so a purge that
    // removed something has to drop both; -1 stands for a length not yet computed.
    EXPECT_EQ(strip.GetMeshEdges(), nullptr);
    EXPECT_EQ(strip.m_fAverageEdgeLength, -1.0f);
}

TEST(CObjTriMeshCleaning, PurgeDropsUnusedVerticesOnlyWhenSomethingWasRemoved)
{
    CObjTriMesh mesh = MakeStrip(3);
    // The strip has 8 vertices, so this is the ninth, at index 8. With no triangle tagged the
    // purge has nothing to do: it must keep even this unused vertex, and the average computed just
    // before.
    mesh.AddVertex(MakeTaggedPt(9, 9, 9));   // isolated
    mesh.ComputeAverageEdgeLength();
    mesh.PurgeDeletedTriangles();
    EXPECT_EQ(mesh.GetNumPoints(), 9);
    EXPECT_GT(mesh.m_fAverageEdgeLength, 0.0f);

    // Removing the first quad leaves vertices 0 and 1 unused as well.
    const auto before = TrianglePositions(mesh);
    mesh.m_vTriangles[0].tag = -1;
    mesh.m_vTriangles[1].tag = -1;
    mesh.PurgeDeletedTriangles();
    // Of 9 vertices, 0 and 1 go with the first quad and the isolated one goes as well, which
    // leaves 6. The unused vertices are swept out only now that a triangle was really removed.
    EXPECT_EQ(mesh.GetNumPoints(), 6);
    EXPECT_EQ(mesh.GetNumTriangles(), 4);
    EXPECT_TRUE(CheckMesh(mesh).indicesInRange);
    EXPECT_EQ(CheckMesh(mesh).unusedVertices, 0);
    auto after = TrianglePositions(mesh);
    std::vector<std::vector<Position>> expected(before.begin() + 2, before.end());
    // The purge fills gaps from the end and so does not keep the triangle order; both lists are
    // sorted to compare them as sets.
    std::sort(after.begin(), after.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(after, expected);
    float box[6];
    mesh.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_EQ(box[0], 1.0f) << "box recomputed";
}

TEST(CObjTriMeshCleaning, CopyWithoutDeletedTrianglesKeepsOrderAndSourceTags)
{
    CObjTriMesh source = MakeStrip(3);
    // The tags 50 to 57 identify the vertices after renumbering, and show later whether the copy
    // used the source's tags as working space.
    for (size_t i = 0; i < source.m_vPoints.size(); ++i)
        source.m_vPoints[i].tag = static_cast<int32_t>(50 + i);
    source.m_vTriangles[1].tag = -1;
    source.m_vTriangles[0].tag = -1;
    source.m_vTriangles[4].tag = 8;
    const CObjTriMesh before = source;
    // The target starts with another shape and an edge table, so the checks below also prove that
    // its former content is replaced and the stale table dropped.
    CObjTriMesh target = MakeCube();
    target.EnsureMeshEdges();
    source.CopyWithoutDeletedTriangles(target);

    ASSERT_EQ(target.GetNumTriangles(), 4);
    ASSERT_EQ(target.GetNumPoints(), 6);
    EXPECT_EQ(target.GetMeshEdges(), nullptr);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(target.m_vPoints[i].tag, 52 + i) << "surviving vertices in order with their tags";
    // Source triangles 2 to 5 become 0 to 3, so the tag 8 of source triangle 4 turns up at index
    // 2.
    EXPECT_EQ(target.m_vTriangles[2].tag, 8);
    const auto sourceTris = TrianglePositions(source);
    const auto targetTris = TrianglePositions(target);
    EXPECT_TRUE(std::equal(targetTris.begin(), targetTris.end(), sourceTris.begin() + 2));
    for (size_t i = 0; i < source.m_vPoints.size(); ++i)
        EXPECT_EQ(source.m_vPoints[i].tag, before.m_vPoints[i].tag);
    EXPECT_EQ(source.GetNumTriangles(), 6);
    float box[6];
    target.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_EQ(box[0], 1.0f);
    EXPECT_EQ(box[1], 3.0f);

    // Source and target may be the same mesh: the copy then works in place and leaves the 4 live
    // triangles.
    source.CopyWithoutDeletedTriangles(source);
    EXPECT_EQ(source.GetNumTriangles(), 4);
}

// On a mesh large enough for several threads, with every third triangle
// and a whole band deleted (the band's vertices drop out): the live
// triangles in order, renumbered onto the used points in point order, the
// same for every thread count.
TEST(CObjTriMeshCleaning, CopyWithoutDeletedTrianglesIsTheSameOnAnyThreadCount)
{
    CObjTriMesh source = MakeSphere(200, 300, 1.0f);
    for (size_t i = 0; i < source.m_vPoints.size(); ++i)
        source.m_vPoints[i].tag = static_cast<int32_t>(i % 7);
    // Live triangles get tags 0 to 4, never -1, so a live tag cannot be mistaken for the deletion
    // mark. For example t = 4 is deleted because 4 % 3 is 1, while t = 6 lives with tag 1.
    for (size_t t = 0; t < source.m_vTriangles.size(); ++t)
        source.m_vTriangles[t].tag = (t % 3 == 1 || (t > 20000 && t < 30000)) ? -1 : static_cast<int32_t>(t % 5);

    // The expected numbering is worked out serially in two passes. Here -1 means unused and 0
    // means used; the second pass replaces each 0 by the point's rank among the used ones. The
    // first used point gets rank 0 again, which does no harm because the loop has already gone
    // past it.
    std::vector<int32_t> index(source.m_vPoints.size(), -1);
    std::vector<CORVAMeshTri> live;
    for (const CORVAMeshTri& t : source.m_vTriangles)
        if (t.tag != -1) {
            live.push_back(t);
            index[t.i0] = index[t.i1] = index[t.i2] = 0;
        }
    std::vector<size_t> usedPoints;
    for (size_t v = 0; v < index.size(); ++v)
        if (index[v] == 0) {
            index[v] = static_cast<int32_t>(usedPoints.size());
            usedPoints.push_back(v);
        }
    // If no point dropped out, old and new indices would be equal and the renumbering would not be
    // tested at all.
    ASSERT_LT(usedPoints.size(), source.m_vPoints.size());

    for (const int threads : {1, 3, 16}) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        CObjTriMesh target;
        source.CopyWithoutDeletedTriangles(target);
        // The override goes back to 0 before the first ASSERT, because a failing ASSERT leaves the
        // test at once and would carry the thread count into later tests.
        orvena::objects::SetMeshLoopThreadOverride(0);
        ASSERT_EQ(target.m_vTriangles.size(), live.size()) << threads << " threads";
        ASSERT_EQ(target.m_vPoints.size(), usedPoints.size()) << threads << " threads";
        for (size_t i = 0; i < usedPoints.size(); ++i) {
            const CORVAPt& p = target.m_vPoints[i];
            const CORVAPt& q = source.m_vPoints[usedPoints[i]];
            ASSERT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z && p.nx == q.nx && p.tag == q.tag)
                << "point " << i << ", " << threads << " threads";
        }
        for (size_t i = 0; i < live.size(); ++i) {
            const CORVAMeshTri& t = target.m_vTriangles[i];
            ASSERT_TRUE(t.i0 == index[live[i].i0] && t.i1 == index[live[i].i1] && t.i2 == index[live[i].i2] &&
                        t.tag == live[i].tag && t.nx == live[i].nx)
                << "triangle " << i << ", " << threads << " threads";
        }
    }
}

TEST(CObjTriMeshCleaning, RemoveUnusedVerticesKeepsOrder)
{
    CObjTriMesh mesh;
    for (int i = 0; i < 5; ++i)
        mesh.AddVertex(MakeTaggedPt(static_cast<float>(i), static_cast<float>(i % 2), 0, 10 + i));
    // Vertex 1 is in neither triangle. Removing it maps 0, 2, 3, 4 to 0, 1, 2, 3, so the second
    // triangle (4,2,3) becomes (3,1,2).
    mesh.m_vTriangles = {CORVAMeshTri(0, 2, 4), CORVAMeshTri(4, 2, 3)};
    mesh.RemoveUnusedVertices();
    ASSERT_EQ(mesh.GetNumPoints(), 4);
    EXPECT_EQ(mesh.m_vPoints[1].tag, 12);
    EXPECT_EQ(mesh.m_vTriangles[1].i0, 3);
    EXPECT_EQ(mesh.m_vTriangles[1].i2, 2);

    CObjTriMesh full = MakeCube();
    full.EnsureMeshEdges();
    full.RemoveUnusedVertices();
    EXPECT_NE(full.GetMeshEdges(), nullptr) << "nothing to remove, nothing dropped";
}

TEST(CObjTriMeshCleaning, MergeDuplicateVerticesWeldsExactPositionsOnly)
{
    CObjTriMesh mesh;
    // The next float above 1 is the smallest possible difference, so welding with even a tiny
    // tolerance would join this vertex to (1,0,0) and fail the count.
    const float nudged = std::nextafter(1.0f, 2.0f);
    // Two triangles sharing the edge (1,0,0)-(0,1,0) through duplicates, a
    // third touching a position that differs in the last bit.
    const CORVAPt pts[] = {MakeTaggedPt(0, 0, 0, 1),    MakeTaggedPt(1, 0, 0, 2),      MakeTaggedPt(0, 1, 0, 3),
                           MakeTaggedPt(0, 1, 0, 4),    MakeTaggedPt(1, 0, 0, 5),      MakeTaggedPt(1, 1, 0, 6),
                           MakeTaggedPt(-5, -5, -5, 7), MakeTaggedPt(nudged, 0, 0, 8), MakeTaggedPt(1, -1, 0, 9),
                           MakeTaggedPt(2, -1, 0, 10)};
    for (const CORVAPt& p : pts)
        mesh.AddVertex(p);
    // Vertices are numbered as the triangles meet them: 0, 1, 2 keep their numbers, 4 joins 1, 5
    // becomes 3, 3 joins 2, and 7, 8, 9 become 4, 5, 6. The second triangle thus ends as (1,3,2).
    // Vertex 6 belongs to no triangle and is not carried over.
    mesh.m_vTriangles = {CORVAMeshTri(0, 1, 2), CORVAMeshTri(4, 5, 3), CORVAMeshTri(7, 8, 9)};
    mesh.UpdateNormals(false);
    mesh.m_vTriangles[1].tag = 33;
    mesh.ComputeBoundingBox();
    mesh.MergeDuplicateVertices();

    ASSERT_EQ(mesh.GetNumPoints(), 7) << "4 for the welded pair, 3 for the nudged triangle";
    EXPECT_EQ(mesh.m_vTriangles[1].i0, 1);
    EXPECT_EQ(mesh.m_vTriangles[1].i2, 2);
    EXPECT_EQ(mesh.m_vPoints[1].tag, 2) << "the first vertex met keeps its attributes";
    EXPECT_EQ(mesh.m_vPoints[3].tag, 6) << "order of first use";
    EXPECT_EQ(mesh.m_vPoints[4].x, nudged);
    // Welding leaves triangles with their corner indices alone. Normals and tags are reset, even
    // the 33 set above, so a caller that needs normals has to update them afterwards.
    for (const CORVAMeshTri& tri : mesh.m_vTriangles) {
        EXPECT_EQ(tri.nx, 0.0f);
        EXPECT_EQ(tri.ny, 0.0f);
        EXPECT_EQ(tri.nz, 0.0f);
        EXPECT_EQ(tri.tag, 0);
    }
    float box[6];
    mesh.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    // The vertex at -5 is gone, yet the box still reaches to it: welding does not recompute the
    // box, and a caller that needs a tight one must do so itself.
    EXPECT_EQ(box[0], -5.0f) << "the old box stays";
}

// ---- extraction and regions ---------------------------------------------------------------

TEST(CObjTriMeshCleaning, ExtractSubMeshOfOneTriangleAndOfNone)
{
    CObjTriMesh source = MakeStrip(2);
    for (CORVAPt& p : source.m_vPoints)
        p.tag = 77;
    CObjTriMesh target;
    target.SetBoundingBox(5, 6, 5, 6, 5, 6);
    // An empty list gives an empty target but leaves its box as it was, as there are no points to
    // take a new one from.
    source.ExtractSubMesh({}, target);
    EXPECT_EQ(target.GetNumPoints(), 0);
    EXPECT_EQ(target.m_fBBox[0], 5.0f) << "no triangles, no new box";

    source.ExtractSubMesh({&source.m_vTriangles[2]}, target);
    ASSERT_EQ(target.GetNumPoints(), 3);
    ASSERT_EQ(target.GetNumTriangles(), 1);
    // The new triangle's tag is its index in the source mesh, which lets a caller find its way
    // back.
    EXPECT_EQ(target.m_vTriangles[0].tag, 2);
    EXPECT_EQ(target.m_vTriangles[0].nz, source.m_vTriangles[2].nz);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(target.m_vPoints[k].tag, 0);
        EXPECT_EQ(At(target, target.m_vTriangles[0].Corner(k)), At(source, source.m_vTriangles[2].Corner(k)));
        // Extraction overwrites the tags of the source vertices it visits: they held 77 and come
        // back as 0. Tags that are still needed must be saved by the caller beforehand.
        EXPECT_EQ(source.m_vPoints[source.m_vTriangles[2].Corner(k)].tag, 0);
    }
    EXPECT_EQ(source.m_vPoints[0].tag, 77) << "vertices of unlisted triangles untouched";
    EXPECT_EQ(target.m_fBBox[0], 1.0f);
}

TEST(CObjTriMeshCleaning, ExtractWithVertexMapTagsNewVerticesFromTheTable)
{
    CObjTriMesh source = MakeStrip(2);   // (0,2,3) (0,3,1) (2,4,5) (2,5,3)
    std::vector<int32_t> table = {100, 101, 102, 103, 104, 105};
    CObjTriMesh target;
    // Vertices are numbered in the order of the listed triangles. Triangle 3 is (2,5,3) and gives
    // 2, 5, 3 the indices 0, 1, 2; triangle 0 is (0,2,3) and adds only vertex 0, as index 3. Each
    // new vertex takes its tag from the table entry of its old index, so old vertex 5 gets 105.
    source.ExtractSubMeshWithVertexMap({&source.m_vTriangles[3], &source.m_vTriangles[0]}, target, table);
    ASSERT_EQ(target.GetNumPoints(), 4);
    EXPECT_EQ(target.m_vPoints[0].tag, 102);
    EXPECT_EQ(target.m_vPoints[1].tag, 105);
    EXPECT_EQ(target.m_vPoints[2].tag, 103);
    EXPECT_EQ(target.m_vPoints[3].tag, 100);
    // Unlike the plain extraction, this variant does not reset the visited source tags to 0; they
    // remain as a map from old to new indices.
    EXPECT_EQ(source.m_vPoints[5].tag, 1) << "source tags hold the new indices";
    EXPECT_EQ(source.m_vPoints[0].tag, 3);
    EXPECT_EQ(target.m_vTriangles[1].tag, 0);
    EXPECT_EQ(target.m_vTriangles[1].i0, 3);
}

TEST(CObjTriMeshCleaning, CollectRegionAroundTriangle)
{
    CObjTriMesh grid = MakeGrid(6, 6);
    grid.EnsureMeshEdges();
    for (CORVAPt& p : grid.m_vPoints)
        p.tag = 1;
    for (CORVAMeshTri& t : grid.m_vTriangles)
        t.tag = 1;
    CORVAMeshTri* seed = &grid.m_vTriangles[2 * (3 * 6 + 3)];   // quad (3, 3)
    std::vector<CORVAPt*> vertices;
    std::vector<CORVAMeshTri*> triangles;
    // The centre of this right triangle with unit legs is about 0.47 from its nearest corner, so a
    // radius of 0.3 reaches no vertex. The seed triangle is reported all the same, while the
    // return value counts vertices only.
    EXPECT_EQ(grid.CollectRegionAroundTriangle(seed, vertices, triangles, 0.3f), 0);
    EXPECT_TRUE(vertices.empty());
    ASSERT_EQ(triangles.size(), 1u);
    EXPECT_EQ(triangles[0], seed);

    vertices.clear();
    triangles.clear();
    const int n = grid.CollectRegionAroundTriangle(seed, vertices, triangles, 1.6f);
    EXPECT_EQ(n, static_cast<int>(vertices.size()));
    EXPECT_GT(n, 3);
    EXPECT_EQ(triangles[0], seed);
    float c[3];
    grid.GetTriangleCenter(grid.GetTriangleIndex(seed), c);
    for (CORVAPt* p : vertices) {
        const float d[3] = {p->x - c[0], p->y - c[1], p->z - c[2]};
        EXPECT_LT(d[0] * d[0] + d[1] * d[1] + d[2] * d[2], 1.6f * 1.6f);
    }
    // All tags were 1 before the call and must be 1 again after it, whatever marks the search sets
    // on the way.
    for (const CORVAPt& p : grid.m_vPoints)
        EXPECT_EQ(p.tag, 1);
    for (const CORVAMeshTri& t : grid.m_vTriangles)
        EXPECT_EQ(t.tag, 1);

    // Barrier tags on the seed's three neighbours stop the growth.
    for (CORVAMeshTri* t : {&grid.m_vTriangles[2 * (3 * 6 + 3) + 1], &grid.m_vTriangles[2 * (2 * 6 + 3) + 1],
                            &grid.m_vTriangles[2 * (3 * 6 + 4) + 1]})
        t->tag = 5;
    triangles.clear();
    vertices.clear();
    // A radius of 10 covers the whole 6 x 6 grid, so only the differing tags can hold the region
    // back to the seed. Growth goes from triangle to triangle across edges, through neighbours
    // tagged like the seed.
    grid.CollectRegionAroundTriangle(seed, vertices, triangles, 10.0f);
    EXPECT_EQ(triangles.size(), 1u);
}

TEST(CObjTriMeshCleaning, CopyVerticesToCloud)
{
    CObjTriMesh cube = MakeCube(2.0f);
    CObjPtCloud cloud;
    cube.CopyVerticesToCloud(cloud);
    ASSERT_EQ(cloud.m_vPoints.size(), 8u);
    EXPECT_EQ(cloud.m_bHasNormals, 1);
    // The cloud takes over the mesh's vertex normals, and its flag has to say so.
    EXPECT_EQ(cloud.m_vPoints[7].nx, cube.m_vPoints[7].nx);
    float box[6];
    cloud.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_EQ(box[1], 2.0f);
}

// ---- closest points and line crossings ----------------------------------------------------

TEST(CObjTriMeshQueries, FindClosestTriangleExhaustively)
{
    CObjTriMesh cube = MakeCube();
    const float above[3] = {0.25f, 0.5f, 3.0f};
    float u = -1, v = -1, distance = -1;
    int code = -1;
    // The second argument is the distance limit; 0 here and -1 further down both mean no limit.
    // The point at z = 3 lies 2 above the top face at z = 1.
    CORVAMeshTri* tri = cube.FindClosestTriangle(above, 0.0f, u, v, distance, &code);
    ASSERT_NE(tri, nullptr);
    EXPECT_FLOAT_EQ(distance, 2.0f);
    EXPECT_NEAR(tri->nz, 1.0f, 1e-6);
    EXPECT_GE(code, 0);

    code = -9;
    // The limit 1.5 is below the true distance 2, so the result is null. The code keeps its -9, so
    // after a null result only the distance may be read.
    EXPECT_EQ(cube.FindClosestTriangle(above, 1.5f, u, v, distance, &code), nullptr);
    EXPECT_FLOAT_EQ(distance, 2.0f) << "the distance is written also when rejected";
    EXPECT_EQ(code, -9);

    // On the diagonal of the top face both triangles are at the same
    // distance: the first one wins.
    const float diagonal[3] = {0.5f, 0.5f, 2.0f};
    tri = cube.FindClosestTriangle(diagonal, -1.0f, u, v, distance);
    EXPECT_EQ(cube.GetTriangleIndex(tri), 10);

    CObjTriMesh empty;
    EXPECT_EQ(empty.FindClosestTriangle(above, 0.0f, u, v, distance), nullptr);
}

TEST(CObjTriMeshQueries, FindClosestPointAgreesWithTheExhaustiveSearch)
{
    CObjTriMesh sphere = MakeSphere(16, 24, 5.0f);
    sphere.GetMeshGrid(sphere.GetAverageEdgeLength());
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed makes the 200 points the same on every
    // run. It takes 16 bits of the state and maps 0 to 65535 onto -8 to 8, so points fall both
    // inside and outside the sphere of radius 5.
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f * 16.0f - 8.0f;
    };
    for (int i = 0; i < 200; ++i) {
        const float p[3] = {next(), next(), next()};
        float u, v, d;
        CORVAMeshTri* exhaustive = sphere.FindClosestTriangle(p, 0.0f, u, v, d);
        float foot[3];
        CORVAMeshTri* viaGrid = sphere.FindClosestPoint(p, 100.0f, foot);
        ASSERT_NE(viaGrid, nullptr);
        const float e[3] = {foot[0] - p[0], foot[1] - p[1], foot[2] - p[2]};
        // Distances are compared, not triangles: a foot on a shared edge or corner belongs to
        // several triangles, and the two searches may rightly name different ones.
        EXPECT_NEAR(std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]), d, 1e-4) << i;
        (void)exhaustive;
    }
    const float far[3] = {40, 0, 0};
    float foot[3];
    // The point is about 35 away from the sphere, well over the limit of 10.
    EXPECT_EQ(sphere.FindClosestPoint(far, 10.0f, foot), nullptr);
}

TEST(CObjTriMeshQueries, IntersectLineSortsAlongDAndMergesSharedEdgesAndCorners)
{
    CObjTriMesh cube = MakeCube(2.0f);
    cube.GetMeshGrid(1.0f);
    const float S[3] = {0.5f, 0.7f, 1.0f}, D[3] = {0, 0, 1};
    CObjPtCloud line;
    // S lies inside the cube, so the line meets the bottom at z = 0 behind S and the top at z = 2
    // ahead of it. The whole line counts, and the hits come in order along D.
    cube.IntersectLine(S, D, line);
    ASSERT_EQ(line.m_vPoints.size(), 2u);
    EXPECT_FLOAT_EQ(line.m_vPoints[0].z, 0.0f);
    EXPECT_FLOAT_EQ(line.m_vPoints[1].z, 2.0f);
    EXPECT_NEAR(line.m_vPoints[1].nz, 1.0f, 1e-6);
    // The tag of a hit is the index of the triangle it lies on, and its normal is that triangle's
    // normal.
    EXPECT_EQ(cube.m_vTriangles[line.m_vPoints[1].tag].nz, line.m_vPoints[1].nz);
    EXPECT_EQ(line.m_vPoints[0].colour, CORVAPt::DefaultColour);

    CObjPtCloud ray;
    cube.IntersectRay(S, D, ray);
    ASSERT_EQ(ray.m_vPoints.size(), 1u) << "the crossing behind S is dropped";
    EXPECT_FLOAT_EQ(ray.m_vPoints[0].z, 2.0f);

    // Through the diagonal edge shared by the two triangles of each face.
    const float onEdge[3] = {1.0f, 1.0f, -3.0f};
    CObjPtCloud edge;
    cube.IntersectLine(onEdge, D, edge);
    // Top and bottom are each crossed on their diagonal, where two triangles meet. The four raw
    // hits have to become one per face.
    EXPECT_EQ(edge.m_vPoints.size(), 2u);
    // Through a corner shared by several triangles of several faces.
    const float corner[3] = {2.0f, 2.0f, 5.0f}, down[3] = {0, 0, -1};
    CObjPtCloud cornerHits;
    cube.IntersectLine(corner, down, cornerHits);
    ASSERT_GE(cornerHits.m_vPoints.size(), 1u);
    // This line runs along a vertical edge of the cube, parallel to the side faces. The test
    // therefore fixes only the first hit, at z = 2, and allows one or two in all.
    EXPECT_LE(cornerHits.m_vPoints.size(), 2u);
    EXPECT_FLOAT_EQ(cornerHits.m_vPoints[0].z, 2.0f) << "ordered along -z";
}

TEST(CObjTriMeshQueries, RemoveDuplicateHitsKeepsInsideHitsAndOneCopyOfSharedEdgesAndCorners)
{
    CObjTriMesh strip = MakeStrip(1);   // (0,2,3) and (0,3,1) share edge 0-3
    CORVAMeshTri* a = &strip.m_vTriangles[0];
    CORVAMeshTri* b = &strip.m_vTriangles[1];
    std::vector<CORVAMeshTri*> tris = {a, b, a, b, a, b, b};
    // a: edge slot 2 (3->0) is code 3; b: edge slot 0 (0->3) is code 1.
    // Corner 0 is vertex 0 in both (code 4); b's code 6 is vertex 1.
    std::vector<int32_t> codes = {3, 1, 0, 0, 4, 4, 6};
    std::vector<float> points;
    for (int i = 0; i < 7; ++i)
        points.insert(points.end(), {float(i), 0, 0});
    // Hits 1 and 5 go: hit 1 is edge 0-3 again, seen from b, and hit 5 is vertex 0 again. Both
    // inside hits stay, since code 0 names no shared element, and hit 6 stays because vertex 1 was
    // not met before. The three lists are shortened together, so the x values 0, 2, 3, 4, 6 show
    // which hits survived.
    strip.RemoveDuplicateHits(tris, codes, points);
    EXPECT_EQ(codes, (std::vector<int32_t>{3, 0, 0, 4, 6}));
    EXPECT_EQ(tris, (std::vector<CORVAMeshTri*>{a, a, b, a, b}));
    EXPECT_EQ(points, (std::vector<float>{0, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0, 6, 0, 0}));

    // The same edge in the same direction is not a duplicate.
    std::vector<CORVAMeshTri*> same = {a, a};
    std::vector<int32_t> sameCodes = {3, 3};
    std::vector<float> samePoints(6, 0.0f);
    // Two neighbours with the same orientation run along their shared edge in opposite directions,
    // so a true duplicate shows the edge reversed. The same code on the same triangle is therefore
    // kept.
    strip.RemoveDuplicateHits(same, sameCodes, samePoints);
    EXPECT_EQ(same.size(), 2u);
}

TEST(CObjTriMeshQueries, IntersectLineBothDirectionsPrefersTheNearerAndTiesGoBackwards)
{
    CObjTriMesh cube = MakeCube(2.0f);
    cube.GetMeshGrid(1.0f);
    const float up[3] = {0, 0, 1};
    const float low[3] = {0.5f, 0.5f, 0.5f};
    int index = 99;
    float hit[3];
    // From z = 0.5 the bottom is 0.5 away and the top 1.5. The result is the plain distance
    // without sign, even though the hit lies against the given direction.
    EXPECT_NEAR(cube.IntersectLineBothDirections(low, up, index, hit), 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(hit[2], 0.0f);
    EXPECT_NEAR(cube.m_vTriangles[index].nz, -1.0f, 1e-6);

    const float middle[3] = {0.5f, 0.5f, 1.0f};
    EXPECT_NEAR(cube.IntersectLineBothDirections(middle, up, index, hit), 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(hit[2], 0.0f) << "equal distances give the hit along -D";

    // Outside the box on both sides: nothing, index -1, point not written.
    const float aside[3] = {10, 10, 1};
    hit[0] = 42.0f;
    EXPECT_EQ(cube.IntersectLineBothDirections(aside, up, index, hit), -1.0f);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(hit[0], 42.0f);
}

TEST(CObjTriMeshQueries, NearestCornerTakesTheFirstOfEqualDistances)
{
    CObjTriMesh strip = MakeStrip(1);   // triangle 0 is (0, 2, 3): (0,0), (1,0), (1,1)
    // The expected corner is a vertex index of the mesh, not a slot 0 to 2, which is why the
    // answers are 0, 2 and 3. In the third case the height of 5 adds the same amount to every
    // corner's distance and does not change the choice.
    struct Case {
        float p[3];
        int corner;
    } cases[] = {
        {{-1.0f, -1.0f, 0.0f}, 0},
        {{2.0f, -0.5f, 0.0f}, 2},
        {{1.2f, 1.4f, 5.0f}, 3},
        {{0.5f, 0.0f, 0.0f}, 0},   // halfway between corners 0 and 2
    };
    for (const Case& c : cases)
        EXPECT_EQ(strip.FindNearestCorner(0, c.p), c.corner) << c.p[0] << " " << c.p[1];
}

TEST(CObjTriMeshQueries, VertexNormalOnDemandMatchesTheFullUpdate)
{
    CObjTriMesh sphere = MakeSphere(6, 9, 2.0f);
    for (int v = 0; v < sphere.GetNumPoints(); ++v) {
        float n[3] = {9, 9, 9};
        sphere.ComputeVertexNormalAt(v, n);
        const CORVAPt& p = sphere.m_vPoints[v];
        // The comparison is exact on purpose: the single-vertex computation must give the same
        // floats as the full update, so a change in how either one sums or weights the triangles
        // can fail here.
        EXPECT_EQ(n[0], p.nx) << v;
        EXPECT_EQ(n[1], p.ny) << v;
        EXPECT_EQ(n[2], p.nz) << v;
    }
    ASSERT_NE(sphere.GetMeshEdges(), nullptr) << "the adjacency is built when missing";

    // A vertex of no triangle has no normal.
    CObjTriMesh strip = MakeStrip(1);
    strip.AddVertex(MakeTaggedPt(7, 7, 7));
    float n[3] = {9, 9, 9};
    strip.ComputeVertexNormalAt(4, n);
    EXPECT_EQ(n[0], 0.0f);
    EXPECT_EQ(n[1], 0.0f);
    EXPECT_EQ(n[2], 0.0f);

    // The mean of listed vertex normals: one latitude ring above the equator
    // of the sphere points straight up.
    std::vector<int32_t> ring;
    // These are vertices 28 to 36. Their sideways parts cancel around the ring, and as each normal
    // alone has a z below 1, the expected 1.0 also shows that the mean is scaled to unit length.
    for (int s = 0; s < 9; ++s)
        ring.push_back(1 + 3 * 9 + s);
    sphere.ComputeMeanNormalOfVertices(ring, n);
    EXPECT_NEAR(n[0], 0.0f, 1e-5);
    EXPECT_NEAR(n[1], 0.0f, 1e-5);
    EXPECT_NEAR(n[2], 1.0f, 1e-6);
}

TEST(CObjTriMeshQueries, LocalPlaneAndMeanNormalInRadius)
{
    // A grid tilted as z = x / 2: every plane through its vertices has the
    // normal (-1, 0, 2) / sqrt 5.
    CObjTriMesh grid = MakeGrid(6, 6);
    for (CORVAPt& p : grid.m_vPoints)
        p.z = 0.5f * p.x;
    // Moving the vertices makes normals and box out of date, so both are renewed before the search
    // grid is requested.
    grid.UpdateNormals();
    grid.ComputeBoundingBox();
    grid.GetMeshGrid(1.0f);
    const float expected[3] = {-1.0f / std::sqrt(5.0f), 0.0f, 2.0f / std::sqrt(5.0f)};
    const float centre[3] = {3.0f, 3.0f, 1.5f};

    float n[3] = {9, 9, 9};
    // The slope makes the neighbours along x sqrt(1.25) = 1.12 away; those along y are 1 away and
    // the diagonal ones 1.5. A radius of 1.2 thus takes in five vertices and 0.9 only the centre,
    // too few for a plane.
    ASSERT_EQ(grid.FitPlaneInRadius(centre, 1.2f, n), 0);   // the vertex and its four neighbours
    // A fitted plane has no preferred side, so the normal may point either way and is turned
    // upwards before comparing. The mean normal below follows the triangles and needs no such
    // turn.
    const float sign = n[2] < 0.0f ? -1.0f : 1.0f;
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(sign * n[a], expected[a], 1e-5) << a;

    n[0] = 9;
    EXPECT_EQ(grid.FitPlaneInRadius(centre, 0.9f, n), -1) << "one vertex only";
    EXPECT_EQ(n[0], 9.0f);

    ASSERT_EQ(grid.ComputeMeanNormalInRadius(centre, 2.5f, n), 0);
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(n[a], expected[a], 1e-5) << a;
    const float far[3] = {30.0f, 30.0f, 0.0f};
    n[0] = 9;
    EXPECT_EQ(grid.ComputeMeanNormalInRadius(far, 2.0f, n), -1);
    EXPECT_EQ(n[0], 9.0f);
    for (const CORVAPt& p : grid.m_vPoints)
        ASSERT_EQ(p.tag, 0) << "the grid's vertex marks are cleared";
}

TEST(CObjTriMeshQueries, CommonTriangleOfTwoEdges)
{
    // Triangles 0 (0,2,3), 1 (0,3,1), 2 (2,4,5), 3 (2,5,3); 0 lies across
    // edge 0-3 from 1 and across edge 2-3 from 3.
    CObjTriMesh strip = MakeStrip(2);
    // An edge code is 3 times the triangle index plus the slot, so the 4 triangles use the codes 0
    // to 11. Code 11 is slot 2 of triangle 3, the edge 3-2. Triangle 0 holds the same edge as code
    // 1, which is what the third case expects back.
    struct Case {
        int32_t e1, e2;
        int result;
        int32_t out1, out2;
    } cases[] = {
        {0, 3, 0, 0, 2},        // the first edge's triangle holds 0-3 too
        {2, 4, 1, 3, 4},        // only the second edge's triangle holds both
        {3, 11, 0, 2, 1},       // the triangle across both edges
        {4, 7, -1, 4, 7},       // 3-1 and 4-5 share no triangle
        {4, 300, -1, 4, 300},   // an edge code outside the mesh
    };
    for (const Case& c : cases) {
        // Both codes are read and written: on success they are changed to the found triangle's own
        // codes for the two edges, and on -1 they stay as given. Copies are passed so that the
        // table keeps the input for the failure messages.
        int32_t e1 = c.e1, e2 = c.e2;
        EXPECT_EQ(strip.FindCommonTriangleOfEdges(e1, e2), c.result) << c.e1 << " " << c.e2;
        EXPECT_EQ(e1, c.out1) << c.e1 << " " << c.e2;
        EXPECT_EQ(e2, c.out2) << c.e1 << " " << c.e2;
    }
}

}   // namespace
