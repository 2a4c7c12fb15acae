/*
 * Checks the geometry operations of CObjTriMesh, the values derived from its points and triangles,
 * and the shapes and mesh utilities the tests build on. Reference functions redo a calculation in
 * one plain ordered pass, and the class must give the same bits on one thread and on many, because
 * single precision sums round differently in another order. ThreadOverride sets the thread count
 * for a scope. FillCaches creates the derived data first, so that a test can see which of it an
 * operation drops.
 */
#include "objects/CObjTriMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

#include "WeldedSoupMesh.h"
#include "core/CORVAQTrafo.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/MeshShapes.h"
#include "support/SyntheticJaw.h"
#include "support/TestSupport.h"

namespace {

using namespace orvena::test;
using orvena::objects::SetMeshLoopThreadOverride;

// Unlike ==, this tells -0.0 from 0.0 and lets a NaN equal a NaN with the same bits.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Restores the thread rule when a test ends.
struct ThreadOverride {
    // The override is shared state, not part of a mesh, so it must be undone even when an ASSERT
    // leaves the test early; the destructor does that. Passing 0 returns to the normal choice of
    // thread count. Declare one per loop pass, never two overlapping, since the inner one would
    // reset to 0 and not to the outer value.
    explicit ThreadOverride(int n) { SetMeshLoopThreadOverride(n); }
    ~ThreadOverride() { SetMeshLoopThreadOverride(0); }
};

// Face and vertex normals as a single pass in triangle order computes them.
void ReferenceNormals(const CObjTriMesh& mesh, std::vector<float>& faces, std::vector<float>& vertices)
{
    CORVAMathCore core;
    faces.assign(3 * mesh.m_vTriangles.size(), 0.0f);
    vertices.assign(3 * mesh.m_vPoints.size(), 0.0f);
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[t];
        const CORVAPt& a = mesh.m_vPoints[tri.i0];
        const CORVAPt& b = mesh.m_vPoints[tri.i1];
        const CORVAPt& c = mesh.m_vPoints[tri.i2];
        // Both sides start at corner i0, and their cross product follows the corner order;
        // swapping two corners would turn the normal round.
        const float u[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        const float v[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        float* n = &faces[3 * t];
        core.CrossProduct(u, v, n);
        core.Normalize(n[0], n[1], n[2]);
        // Adds the unit normal of the face, so large and small triangles count alike. The sums
        // grow in triangle order, and that order decides the last bits the tests compare.
        for (int k = 0; k < 3; ++k)
            for (int d = 0; d < 3; ++d)
                vertices[3 * tri.Corner(k) + d] += n[d];
    }
    // Normalizing has to wait until the last triangle has been added. A vertex without triangles
    // still holds zero here.
    for (size_t i = 0; i < mesh.m_vPoints.size(); ++i)
        core.Normalize(vertices[3 * i], vertices[3 * i + 1], vertices[3 * i + 2]);
}

// A mesh carrying every derived value the operations may drop.
void FillCaches(CObjTriMesh& mesh)
{
    // Later checks read a missing value as dropped, so each of them must exist before the
    // operation runs. The reduced mesh may be empty, since the tests using this ask only whether
    // it is there.
    mesh.ComputeBoundingBox();
    mesh.ComputeAverageEdgeLength();
    mesh.ComputeMinEdgeLength();
    mesh.UpdateNormals(true);   // adjacency and valid crease normals
    mesh.GetMeshGrid(0.5f);
    float c[3];
    mesh.GetCenter(c);
    mesh.SetReducedMesh(std::make_unique<CObjTriMesh>());
}

TEST(CObjTriMesh, NewMeshHasKindModeColourAndNoDerivedData)
{
    CObjTriMesh mesh;
    EXPECT_EQ(mesh.GetKind(), 2);
    EXPECT_EQ(mesh.GetDisplayMode(), 12);
    EXPECT_EQ(mesh.GetColor(), 0x00C0D0D0u);
    // -1 marks a length as not computed, which is different from a length of zero.
    EXPECT_EQ(mesh.m_fAverageEdgeLength, -1.0f);
    EXPECT_EQ(mesh.m_fMinEdgeLength, -1.0f);
    EXPECT_FALSE(mesh.m_bCreaseNormalsValid);
    EXPECT_EQ(mesh.GetMeshEdges(), nullptr);
    EXPECT_EQ(mesh.m_pMeshGrid, nullptr);
    EXPECT_EQ(mesh.GetReducedMesh(), nullptr);
}

TEST(CObjTriMesh, EdgeLengthsOfTetrahedronAndEmptyMesh)
{
    CObjTriMesh tet = MakeTetrahedron();
    // Three unit edges and three of length sqrt(2); each counted twice.
    const float expected = (3.0f + 3.0f * std::sqrt(2.0f)) / 6.0f;
    // About 1.2071. Counting each edge once per adjoining triangle doubles both sums and the
    // number of edges, so the mean is that of the six edges.
    EXPECT_NEAR(tet.GetAverageEdgeLength(), expected, 1e-6);
    tet.ComputeMinEdgeLength();
    EXPECT_FLOAT_EQ(tet.GetMinEdgeLength(), 1.0f);

    CObjTriMesh empty;
    // Without triangles the average is given as 1, while the minimum below is left at whatever it
    // held: 4.5 stays 4.5.
    EXPECT_EQ(empty.GetAverageEdgeLength(), 1.0f);
    empty.m_fMinEdgeLength = 4.5f;
    empty.ComputeMinEdgeLength();
    EXPECT_EQ(empty.GetMinEdgeLength(), 4.5f);
}

TEST(CObjTriMesh, CentreAndBoundingBox)
{
    CObjTriMesh cube = MakeCube(2.0f);
    float box[6];
    // The six values come in pairs by axis: lowest and highest x, then y, then z. Code below
    // indexes them as 2 * axis and 2 * axis + 1.
    cube.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    const float expectedBox[6] = {0, 2, 0, 2, 0, 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(box[i], expectedBox[i]);
    float c[3];
    cube.GetCenter(c);
    const float one[3] = {1, 1, 1};
    EXPECT_TRUE(Near3(c, one, 1e-6));
    EXPECT_EQ(cube.m_bCenterValid, 1);

    CObjTriMesh empty;
    // With no points there are no extremes to gather; the box becomes a small one of 0.01 to each
    // side of the origin, and the centre is the origin.
    empty.ComputeBoundingBox();
    empty.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    for (int a = 0; a < 3; ++a) {
        EXPECT_FLOAT_EQ(box[2 * a], -0.01f);
        EXPECT_FLOAT_EQ(box[2 * a + 1], 0.01f);
    }
    empty.GetCenter(c);
    const float zero[3] = {0, 0, 0};
    EXPECT_TRUE(Near3(c, zero, 0.0));
}

TEST(CObjTriMesh, NormalsOfCubeAreOutwardAndUnit)
{
    CObjTriMesh cube = MakeCube();
    CORVAMathCore core;
    for (const CORVAMeshTri& tri : cube.m_vTriangles) {
        float c[3];
        cube.GetTriangleCenter(cube.GetTriangleIndex(&tri), c);
        // The unit cube is centred on (0.5, 0.5, 0.5), so this vector points from there to the
        // middle of the triangle; a positive product with the normal means outward.
        const float out[3] = {c[0] - 0.5f, c[1] - 0.5f, c[2] - 0.5f};
        EXPECT_GT(out[0] * tri.nx + out[1] * tri.ny + out[2] * tri.nz, 0.0f);
        EXPECT_NEAR(tri.nx * tri.nx + tri.ny * tri.ny + tri.nz * tri.nz, 1.0f, 1e-6);
    }
    std::vector<float> faces, vertices;
    ReferenceNormals(cube, faces, vertices);
    // A tolerance of 0.0 asks for equal values, not merely close ones.
    for (size_t i = 0; i < cube.m_vPoints.size(); ++i)
        EXPECT_TRUE(Near3(&cube.m_vPoints[i].nx, &vertices[3 * i], 0.0));
    float n[3];
    cube.ComputeTriangleNormalAt(0, n);
    EXPECT_TRUE(Near3(n, &cube.m_vTriangles[0].nx, 0.0));
}

TEST(CObjTriMesh, DegenerateTriangleAndIsolatedVertexGetZeroNormals)
{
    CObjTriMesh mesh = MakeStrip(1);
    CORVAPt lonely;
    lonely.nx = 0.3f;   // whatever it held before
    lonely.x = 5.0f;
    mesh.AddVertex(lonely);
    // Corners 0 and 0 make one side of the triangle zero, so its cross product is zero. It adds
    // nothing to the vertices it names, which is why vertex 0 still points straight up at the end.
    mesh.m_vTriangles.emplace_back(0, 0, 1);   // two coincident corners
    mesh.UpdateNormals(false);
    const CORVAMeshTri& degenerate = mesh.m_vTriangles.back();
    EXPECT_EQ(degenerate.nx, 0.0f);
    EXPECT_EQ(degenerate.ny, 0.0f);
    EXPECT_EQ(degenerate.nz, 0.0f);
    const CORVAPt& isolated = mesh.m_vPoints.back();
    // The 0.3 set above must be overwritten: a vertex no triangle uses gets zero, not its old
    // value.
    EXPECT_EQ(isolated.nx, 0.0f);
    EXPECT_EQ(isolated.ny, 0.0f);
    EXPECT_EQ(isolated.nz, 0.0f);
    const float up[3] = {0, 0, 1};
    EXPECT_TRUE(Near3(&mesh.m_vPoints[0].nx, up, 1e-7));
}

// Vertex normals sum in triangle order whatever the number of threads, so
// one thread and many give the same bits (the parallel path builds vertex
// lists instead of per-thread sums).
// The average edge adds its lengths in single precision, which rounds by
// the order of the sums: on any thread count it has the bits of the single
// pass over the triangles in order.
// The box of many points, gathered in blocks on several threads, is that of
// one pass over all: a NaN counts only as the first point, and of equal
// extremes (signed zeros) the first one met stays.
TEST(CObjTriMesh, BoundingBoxIsBitIdenticalForOneAndManyThreads)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        size_t at;   // point changed (0 the first); the points are 0 .. 99999 along x
        float x;
        float expectedMinX;   // NaN: NaN expected
    };
    // With 100000 points in 16 blocks each has 6250, so the last one starts at 15 * 6250 = 93750.
    // A NaN there would spoil the result if a block began its extremes with its first point and
    // the merge then took them over. The plain case rewrites point 5 with its own value.
    const Case cases[] = {
        {"plain", 5, 5.0f, 0.0f},
        {"NaN first", 0, nan, nan},
        {"NaN at the start of the last of 16 blocks", 93750, nan, 0.0f},
        {"lowest in the last block", 99990, -3.0f, -3.0f},
        {"negative zero after positive zero", 60000, -0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        CObjTriMesh mesh;
        for (int i = 0; i < 100000; ++i) {
            CORVAPt p;
            p.x = static_cast<float>(i);
            p.y = static_cast<float>(i % 317) * 0.5f;
            p.z = -static_cast<float>(i % 911);
            mesh.AddVertex(p);
        }
        mesh.m_vPoints[c.at].x = c.x;
        float boxes[3][6];
        const int threads[3] = {1, 3, 16};
        // The first round uses one thread and serves as the reference for the other two.
        for (int r = 0; r < 3; ++r) {
            ThreadOverride scoped(threads[r]);
            mesh.ComputeBoundingBox();
            float* b = boxes[r];
            mesh.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
        }
        for (int r = 1; r < 3; ++r)
            for (int k = 0; k < 6; ++k)
                EXPECT_TRUE(SameBits(boxes[r][k], boxes[0][k])) << c.name << ", " << threads[r] << " threads, " << k;
        // A NaN taken as the first value stays, because comparisons with NaN are false; it spoils
        // x alone, so the y and z checks after this hold for each case.
        if (std::isnan(c.expectedMinX)) {
            EXPECT_TRUE(std::isnan(boxes[0][0]) && std::isnan(boxes[0][1])) << c.name;
        } else {
            EXPECT_TRUE(SameBits(boxes[0][0], c.expectedMinX)) << c.name << ": " << boxes[0][0];
            EXPECT_EQ(boxes[0][1], 99999.0f) << c.name;
        }
        // The z values are the negated remainders of 911, down to -910; the highest y is 316 * 0.5
        // = 158.
        EXPECT_EQ(boxes[0][4], -910.0f) << c.name;
        EXPECT_EQ(boxes[0][3], 158.0f) << c.name;
    }
}

TEST(CObjTriMesh, AverageEdgeIsBitIdenticalForOneAndManyThreads)
{
    const CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(120000);
    // Must stay a float: summing in double would round differently and give other bits than the
    // class.
    float ordered = 0.0f;
    for (const CORVAMeshTri& t : jaw.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& a = jaw.m_vPoints[t.Corner(k)];
            const CORVAPt& b = jaw.m_vPoints[t.Corner((k + 1) % 3)];
            const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
            ordered += std::sqrt(dx * dx + dy * dy + dz * dz);
        }
    // Shared edges are counted once per triangle, so the divisor is three lengths per triangle,
    // not the number of distinct edges.
    ordered /= 3.0f * static_cast<float>(jaw.GetNumTriangles());
    for (int threads : {1, 3, 16}) {
        ThreadOverride scoped(threads);
        CObjTriMesh mesh = jaw;
        // A copy may bring a cached length with it; -1 forces the computation to run under this
        // thread count.
        mesh.m_fAverageEdgeLength = -1.0f;
        EXPECT_TRUE(SameBits(mesh.GetAverageEdgeLength(), ordered)) << threads << " threads";
    }
}

TEST(CObjTriMesh, EdgeLengthWithPointBoxGivesTheLengthAndTheBoxOfTheirOwnPasses)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(20000);
    // Taken from the jaw before any case changes it. The cases that shorten the point list
    // therefore use fixed small numbers instead.
    const size_t last = jaw.m_vPoints.size() - 1, middle = last / 2;
    struct Case {
        const char* name;
        std::function<void(CObjTriMesh&)> change;
    };
    auto addPoint = [](float x, float y, float z) {
        return [x, y, z](CObjTriMesh& m) {
            CORVAPt p;
            p.x = x;
            p.y = y;
            p.z = z;
            m.AddVertex(p);
        };
    };
    // Each case is a way in which a combined pass could differ from two separate ones. Points no
    // triangle uses must still widen the box; a NaN normal lies beside x, y, z in memory and must
    // not enter it; very few points, or no triangles, leave less than a full group to work on.
    const Case cases[] = {
        {"jaw", [](CObjTriMesh&) {}},
        {"NaN first", [&](CObjTriMesh& m) { m.m_vPoints[0].y = nan; }},
        {"NaN in the middle", [&](CObjTriMesh& m) { m.m_vPoints[middle].x = nan; }},
        {"NaN normal beside x, y, z", [&](CObjTriMesh& m) { m.m_vPoints[middle].nx = nan; }},
        {"lowest and highest the last point",
         [&](CObjTriMesh& m) {
             m.m_vPoints[last].x = -1e4f;
             m.m_vPoints[last].z = 1e4f;
         }},
        {"points no triangle uses, far out", addPoint(-500.0f, 700.0f, -900.0f)},
        {"negative zero after positive zero",
         [&](CObjTriMesh& m) {
             for (CORVAPt& p : m.m_vPoints)
                 p.x = std::max(p.x, 0.0f);
             // Every x was raised to at least zero before, so this later negative zero ties with
             // the lowest value already found, and the one met first has to stay.
             m.m_vPoints[middle].x = -0.0f;
         }},
        {"no triangles", [](CObjTriMesh& m) { m.m_vTriangles.clear(); }},
        {"one point, no triangles",
         [](CObjTriMesh& m) {
             // The triangles go first because they name points that the next line removes.
             m.m_vTriangles.clear();
             m.m_vPoints.resize(1);
         }},
        {"fewer points than a triangle's group",
         [](CObjTriMesh& m) {
             // Nine copies of one triangle share three points, so the two lists have very
             // different lengths and the points run out first.
             m.m_vTriangles.assign(9, CORVAMeshTri(0, 1, 2));
             m.m_vPoints.resize(3);
             m.m_vPoints[2].x = 40.0f;
         }},
    };
    for (const Case& c : cases) {
        CObjTriMesh mesh = jaw;
        c.change(mesh);
        for (int threads : {1, 16}) {
            ThreadOverride scoped(threads);
            mesh.m_fAverageEdgeLength = -1.0f;
            // The two separate passes give the expected length and box; everything after this
            // compares the combined pass with them.
            mesh.ComputeAverageEdgeLength();
            const float length = mesh.m_fAverageEdgeLength;
            mesh.ComputeBoundingBox();
            float expected[6], kept[6], box[6], found[6];
            mesh.GetBoundingBox(expected[0], expected[1], expected[2], expected[3], expected[4], expected[5]);
            // A box the geometry cannot produce. It must still be there afterwards, because the
            // combined pass hands its box to the caller and leaves the one of the mesh alone.
            mesh.SetBoundingBox(-7.0f, 7.0f, -7.0f, 7.0f, -7.0f, 7.0f);
            mesh.m_fAverageEdgeLength = -1.0f;
            mesh.ComputeAverageEdgeLengthAndPointBox(box);
            EXPECT_TRUE(SameBits(mesh.m_fAverageEdgeLength, length)) << c.name << ", " << threads << " threads";
            mesh.GetBoundingBox(kept[0], kept[1], kept[2], kept[3], kept[4], kept[5]);
            EXPECT_EQ(kept[0], -7.0f) << c.name;
            EXPECT_EQ(kept[5], 7.0f) << c.name;
            CObjTriMesh boxed;
            // The returned box takes the way through SetBoundingBox and GetBoundingBox, so both
            // boxes are compared in the form in which a mesh gives them out.
            boxed.SetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
            boxed.GetBoundingBox(found[0], found[1], found[2], found[3], found[4], found[5]);
            for (int k = 0; k < 6; ++k)
                EXPECT_TRUE(SameBits(found[k], expected[k]) || (std::isnan(found[k]) && std::isnan(expected[k])))
                    << c.name << ", " << threads << " threads, " << k << ": " << found[k] << " against " << expected[k];
        }
    }
}

// The closed jaw of the offset benchmark: its band and end fans meet the
// open jaw's border edge for edge, facing outwards, at the size asked for.
TEST(SyntheticJaw, ClosedJawIsClosedManifoldAndFacesOutwards)
{
    for (const int triangles : {2000, 60000}) {
        const CObjTriMesh jaw = MakeClosedSyntheticJaw(triangles);
        const MeshCheck check = CheckMesh(jaw);
        EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.closed && check.edgeManifold &&
                    check.vertexManifold && check.oriented && check.unusedVertices == 0)
            << triangles << ": " << check.Describe();
        EXPECT_EQ(check.boundaryEdges, 0) << triangles;
        // The signed volume is positive when the corner order faces outwards; closed and
        // consistently oriented alone would also hold for a jaw turned inside out.
        EXPECT_GT(SignedVolume(jaw), 0.0) << triangles;
        // The size asked for is met within 5 percent: for 2000, between 1900 and 2100 triangles.
        EXPECT_NEAR(jaw.GetNumTriangles(), triangles, 0.05 * triangles);
    }
}

TEST(CObjTriMesh, NormalsAreBitIdenticalForOneAndManyThreads)
{
    CObjTriMesh reference = MakeSphere(40, 60, 3.0f);   // 4680 triangles
    // Guards the test itself: if the threshold rose above 4680, the mesh would be too small for
    // the parallel path and the comparison would prove little.
    ASSERT_GE(reference.GetNumTriangles(), CObjTriMesh::ParallelThreshold);
    std::vector<float> faces, vertices;
    ReferenceNormals(reference, faces, vertices);
    for (int threads : {1, 3, 16}) {
        ThreadOverride scoped(threads);
        CObjTriMesh mesh = reference;
        // A value no unit normal can have, so a vertex that a thread misses keeps 7 and fails the
        // comparison.
        for (CORVAPt& p : mesh.m_vPoints)
            p.nx = p.ny = p.nz = 7.0f;
        mesh.UpdateNormals(false);
        for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t) {
            ASSERT_TRUE(SameBits(mesh.m_vTriangles[t].nx, faces[3 * t]) &&
                        SameBits(mesh.m_vTriangles[t].nz, faces[3 * t + 2]))
                << "triangle " << t << " with " << threads << " threads";
        }
        for (size_t v = 0; v < mesh.m_vPoints.size(); ++v) {
            const CORVAPt& p = mesh.m_vPoints[v];
            ASSERT_TRUE(SameBits(p.nx, vertices[3 * v]) && SameBits(p.ny, vertices[3 * v + 1]) &&
                        SameBits(p.nz, vertices[3 * v + 2]))
                << "vertex " << v << " with " << threads << " threads";
        }
    }
}

// The same bits as the single ordered pass on one thread and on 16, on
// shapes with borders, a bow-tie vertex, non-manifold and duplicate
// triangles, a degenerate triangle and an unused vertex (small meshes forced
// onto 16 threads), and on a large welded soup whose vertex numbers are
// scattered over the triangles. A stale adjacency does not take part.
TEST(CObjTriMesh, VertexNormalsMatchTheOrderedPassOnIrregularMeshes)
{
    struct Row {
        const char* name;
        CObjTriMesh mesh;
    };
    Row rows[] = {{"strip", MakeStrip(6)},
                  {"annulus", MakeAnnulus(9)},
                  {"cube with hole", MakeCubeWithHole()},
                  {"bow-tie", MakeBowTieFan(4)},
                  {"special cases", MakeSpecialCases()},
                  {"welded soup", MakeWeldedSoup(200000)}};
    for (Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<float> faces, vertices;
        r.mesh.EnsureMeshEdges();
        // The tables are built for the old corners and then two corners change places.
        // UpdateNormals must work from the triangles as they are now, not from these tables.
        std::swap(r.mesh.m_vTriangles[0].i0, r.mesh.m_vTriangles.back().i1);   // adjacency now stale
        // Comes after the swap, so that the expected normals describe the changed triangles.
        ReferenceNormals(r.mesh, faces, vertices);
        for (int threads : {1, 16}) {
            ThreadOverride scoped(threads);
            for (CORVAPt& p : r.mesh.m_vPoints)
                p.nx = p.ny = p.nz = 7.0f;
            r.mesh.UpdateNormals(false);
            size_t differing = 0;
            for (size_t t = 0; t < r.mesh.m_vTriangles.size(); ++t) {
                const CORVAMeshTri& tri = r.mesh.m_vTriangles[t];
                // Mismatches are counted rather than reported one by one, as the soup could
                // otherwise fill the log with messages; the expected count is zero.
                differing += !(SameBits(tri.nx, faces[3 * t]) && SameBits(tri.ny, faces[3 * t + 1]) &&
                               SameBits(tri.nz, faces[3 * t + 2]));
            }
            for (size_t v = 0; v < r.mesh.m_vPoints.size(); ++v) {
                const CORVAPt& p = r.mesh.m_vPoints[v];
                differing += !(SameBits(p.nx, vertices[3 * v]) && SameBits(p.ny, vertices[3 * v + 1]) &&
                               SameBits(p.nz, vertices[3 * v + 2]));
            }
            EXPECT_EQ(differing, 0u) << threads << " threads";
        }
    }
}

TEST(CObjTriMesh, PartialNormalUpdatesEmptyButKeepCreaseTablesValid)
{
    CObjTriMesh cube = MakeCube();
    cube.UpdateNormals(true);
    ASSERT_TRUE(cube.m_bCreaseNormalsValid);
    ASSERT_FALSE(cube.m_vCreaseNormals.empty());

    // Move a corner; the listed vertex gets the normal from its triangles.
    cube.m_vPoints[7].z = 1.5f;
    // A vertex update cannot keep the crease tables right, so it empties them but leaves the valid
    // flag set. Code that sees the flag must therefore be ready for empty tables.
    cube.UpdateVertexNormals({7});
    std::vector<float> faces, vertices;
    ReferenceNormals(cube, faces, vertices);
    // The reference is computed from the moved corner, so old face normals would not match. Vertex
    // 7 has its values at 3 * 7 = 21.
    EXPECT_TRUE(Near3(&cube.m_vPoints[7].nx, &vertices[21], 1e-6));
    EXPECT_TRUE(cube.m_bCreaseNormalsValid);
    EXPECT_TRUE(cube.m_vCreaseNormals.empty());
    EXPECT_TRUE(cube.m_vCreaseTriangles.empty());
    EXPECT_TRUE(cube.m_vCreaseCorners.empty());

    // A corner shared with unlisted triangles takes the listed ones only.
    CObjTriMesh strip = MakeStrip(2);
    strip.m_vPoints[2].z = 0.5f;   // shared by all four triangles
    // Vertex 2 belongs to four triangles, but the list names one, so its normal becomes that of
    // triangle 0 alone. Triangle 3 has a moved corner too and keeps its old normal until it is
    // listed.
    strip.UpdateNormalsOfTriangles({0});
    float n0[3];
    strip.ComputeTriangleNormalAt(0, n0);
    EXPECT_TRUE(Near3(&strip.m_vTriangles[0].nx, n0, 0.0));
    EXPECT_TRUE(Near3(&strip.m_vPoints[2].nx, n0, 1e-6));
    const float up[3] = {0, 0, 1};
    EXPECT_TRUE(Near3(&strip.m_vTriangles[3].nx, up, 0.0)) << "unlisted triangle unchanged";
}

TEST(CObjTriMesh, CubeGetsOneCreaseNormalPerFaceAtEveryCorner)
{
    CObjTriMesh cube = MakeCube();
    cube.UpdateNormals(true);
    ASSERT_TRUE(cube.m_bCreaseNormalsValid);
    // Every corner of every triangle is a cube corner between three faces.
    EXPECT_EQ(cube.m_vCreaseTriangles.size(), 12u);
    // Three slots for each listed triangle, 12 * 3 = 36. A slot holds the number of a normal, and
    // that normal starts at three times this number in m_vCreaseNormals.
    ASSERT_EQ(cube.m_vCreaseCorners.size(), 36u);
    for (size_t i = 0; i < cube.m_vCreaseTriangles.size(); ++i) {
        const CORVAMeshTri& tri = cube.m_vTriangles[cube.m_vCreaseTriangles[i]];
        for (int k = 0; k < 3; ++k) {
            const int triple = cube.m_vCreaseCorners[3 * i + k];
            // -1 would mean that the corner has no crease normal and uses the one of its vertex;
            // on a cube no corner is like that.
            ASSERT_GE(triple, 0);
            EXPECT_TRUE(Near3(&cube.m_vCreaseNormals[3 * triple], &tri.nx, 1e-6));
        }
    }

    // A fine sphere has no crease at all; bit 4 of the draw flags blocks it.
    CObjTriMesh sphere = MakeSphere(30, 40);
    sphere.UpdateNormals(true);
    EXPECT_TRUE(sphere.m_bCreaseNormalsValid);
    EXPECT_TRUE(sphere.m_vCreaseTriangles.empty());
    CObjTriMesh blocked = MakeCube();
    // 5 has bit 4 set along with bit 1, so the test also shows that the bit is looked at by itself
    // and not the whole value compared.
    blocked.m_cDrawFlags = 5;
    blocked.UpdateNormals(true);
    EXPECT_FALSE(blocked.m_bCreaseNormalsValid);
    EXPECT_TRUE(blocked.m_vCreaseNormals.empty());
}

// Crease tables the plain way: every corner of a crease vertex gives a record
// (corner code, normal) while the vertices are walked in order; the records
// are sorted by corner code, keeping their order among equal codes, and then
// walked into the tables.
struct CreaseTables {
    // Two arrays in step: entry i of triangles owns entries 3 * i to 3 * i + 2 of corners, each an
    // index of a normal or -1. The listed triangles are in rising order.
    std::vector<int32_t> triangles, corners;
    std::vector<float> normals;
};

CreaseTables ReferenceCreases(const CObjTriMesh& mesh)
{
    CORVAMathCore core;
    // The cosine of 30 degrees. Two faces whose normals have a smaller product meet at a sharper
    // angle and do not share a smooth normal.
    const float cosine = 0.8660254f;
    // Triangles around each vertex in rising order. A triangle that names a vertex twice appears
    // twice in its list, which later gives two records with the same corner code.
    std::vector<std::vector<int>> around(mesh.m_vPoints.size());
    for (int t = 0; t < mesh.GetNumTriangles(); ++t)
        for (int k = 0; k < 3; ++k)
            around[mesh.m_vTriangles[t].Corner(k)].push_back(t);
    struct Record {
        int32_t corner;
        float n[3];
    };
    std::vector<Record> records;
    for (size_t v = 0; v < around.size(); ++v) {
        const std::vector<int>& list = around[v];
        auto tri = [&](size_t m) -> const CORVAMeshTri& { return mesh.m_vTriangles[list[m]]; };
        auto dot = [](const CORVAMeshTri& a, const CORVAMeshTri& b) { return a.nx * b.nx + a.ny * b.ny + a.nz * b.nz; };
        bool crease = false;
        // One sharp pair is enough to make the vertex a crease vertex, even if the two triangles
        // are not neighbours. The zero normal of a degenerate triangle has product 0 with the
        // others and so also counts as sharp.
        for (size_t a = 0; a < list.size(); ++a)
            for (size_t b = a + 1; b < list.size(); ++b)
                crease |= dot(tri(a), tri(b)) < cosine;
        if (!crease)
            continue;
        for (size_t a = 0; a < list.size(); ++a) {
            // Starts from triangle a and sums over the triangles that are smooth with it, a itself
            // included, so each corner gets its own normal. Here the faces are weighted by area,
            // unlike in ReferenceNormals. A degenerate triangle fails even against itself and its
            // sum stays zero.
            float n[3] = {0.0f, 0.0f, 0.0f};
            for (size_t m = 0; m < list.size(); ++m) {
                if (dot(tri(a), tri(m)) < cosine)
                    continue;
                const CORVAMeshTri& M = tri(m);
                const float area = core.ComputeTriangleArea(&mesh.m_vPoints[M.i0].x, &mesh.m_vPoints[M.i1].x,
                                                            &mesh.m_vPoints[M.i2].x);
                n[0] += area * M.nx;
                n[1] += area * M.ny;
                n[2] += area * M.nz;
            }
            core.Normalize(n[0], n[1], n[2]);
            // The code joins triangle and slot in one number: slot 2 of triangle 4 is 14, and 14 /
            // 3 and 14 % 3 give both back. Sorting by it brings the corners of a triangle
            // together.
            records.push_back({3 * list[a] + tri(a).CornerSlot(static_cast<int32_t>(v)), {n[0], n[1], n[2]}});
        }
    }
    // The sort must be stable: equal codes keep the order in which they were found, and the order
    // of the normals in the table depends on it.
    std::stable_sort(records.begin(), records.end(),
                     [](const Record& a, const Record& b) { return a.corner < b.corner; });
    CreaseTables out;
    for (const Record& r : records) {
        // Sorted codes keep the records of a triangle together, so comparing with the last entry
        // is enough to know when a new one starts. Its three slots begin as -1 and only those with
        // a record are filled.
        if (out.triangles.empty() || out.triangles.back() != r.corner / 3) {
            out.triangles.push_back(r.corner / 3);
            out.corners.insert(out.corners.end(), 3, -1);
        }
        // The index is taken before the normal is appended, so it points at the one added next.
        // With two records for the same slot the later index stays, while both normals remain in
        // the table.
        out.corners[out.corners.size() - 3 + r.corner % 3] = static_cast<int32_t>(out.normals.size() / 3);
        out.normals.insert(out.normals.end(), r.n, r.n + 3);
    }
    return out;
}

bool SameFloats(const std::vector<float>& a, const std::vector<float>& b)
{
    // The empty case is handled first because data() of an empty vector may be null, which memcmp
    // must not be given even for zero bytes.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

// The tables are those of the plain sorted pass, bit for bit, on one thread,
// on 3 and on 16: on a jaw scan (creases at the ragged border and the
// crowns), on a welded soup with duplicate and non-manifold triangles, and
// on the special cases (a triangle naming a vertex twice gets that normal
// twice, at the first of the two slots).
TEST(CObjTriMesh, CreaseNormalsAreThoseOfTheSortedPassForAnyThreadCount)
{
    struct Row {
        const char* name;
        CObjTriMesh mesh;
    };
    Row rows[] = {{"jaw", MakeSyntheticJaw(40000)},
                  {"welded soup", MakeWeldedSoup(30000)},
                  {"special cases", MakeSpecialCases()},
                  {"cube", MakeCube()}};
    for (Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The reference reads the stored face normals, so they have to be up to date before it
        // runs.
        r.mesh.UpdateNormals(false);
        const CreaseTables reference = ReferenceCreases(r.mesh);
        // Without this a shape that has no crease would compare empty tables with empty tables and
        // pass.
        ASSERT_FALSE(reference.triangles.empty());
        for (int threads : {1, 3, 16}) {
            ThreadOverride scoped(threads);
            CObjTriMesh mesh = r.mesh;
            // The adjacency is built on the copy under the same thread count, so both steps are
            // covered.
            mesh.RebuildMeshEdges();
            mesh.ComputeCreaseNormals();
            EXPECT_TRUE(mesh.m_bCreaseNormalsValid);
            EXPECT_EQ(mesh.m_vCreaseTriangles, reference.triangles) << threads << " threads";
            EXPECT_EQ(mesh.m_vCreaseCorners, reference.corners) << threads << " threads";
            EXPECT_TRUE(SameFloats(mesh.m_vCreaseNormals, reference.normals)) << threads << " threads";
        }
    }
}

// The readers that have just built the adjacency take the vertex sums from
// it: the same bits as the normals without it, whether summed after the
// build or in the build's own pass (which leaves the same tables).
TEST(CObjTriMesh, NormalsFromTheAdjacencyEqualTheOrderedPass)
{
    struct Way {
        const char* name;
        void (*run)(CObjTriMesh&);
    };
    const Way ways[] = {{"after the build",
                         [](CObjTriMesh& m) {
                             m.RebuildMeshEdges();
                             m.UpdateNormalsFromAdjacency();
                         }},
                        {"in the build", [](CObjTriMesh& m) {
                             // The build sums face normals into the vertices as it goes, so the
                             // face normals must exist before it; in the other way they are needed
                             // only after the build.
                             m.ComputeTriangleNormals();
                             m.RebuildMeshEdgesAndVertexNormals();
                         }}};
    for (CObjTriMesh reference : {MakeSyntheticJaw(20000), MakeWeldedSoup(20000), MakeSpecialCases()}) {
        std::vector<float> faces, vertices;
        ReferenceNormals(reference, faces, vertices);
        CObjTriMesh tables = reference;
        // The pointer belongs to the mesh named tables, which must outlive the loops that compare
        // against it.
        const CORVAMeshEdges* plain = tables.RebuildMeshEdges();
        for (const Way& way : ways)
            for (int threads : {1, 16}) {
                SCOPED_TRACE(way.name);
                ThreadOverride scoped(threads);
                CObjTriMesh mesh = reference;
                way.run(mesh);
                for (size_t v = 0; v < mesh.m_vPoints.size(); ++v)
                    ASSERT_TRUE(SameBits(mesh.m_vPoints[v].nx, vertices[3 * v]) &&
                                SameBits(mesh.m_vPoints[v].ny, vertices[3 * v + 1]) &&
                                SameBits(mesh.m_vPoints[v].nz, vertices[3 * v + 2]))
                        << "vertex " << v << " with " << threads << " threads";
                // The vertex sums must not cost correctness elsewhere: neighbours and the number
                // of triangles at each vertex are those of a plain build.
                const CORVAMeshEdges* edges = mesh.GetMeshEdges();
                ASSERT_NE(edges, nullptr);
                for (int t = 0; t < mesh.GetNumTriangles(); ++t)
                    for (int k = 0; k < 3; ++k)
                        ASSERT_EQ(edges->GetNeighbourIndex(t, k), plain->GetNeighbourIndex(t, k))
                            << "triangle " << t << " slot " << k << " with " << threads << " threads";
                for (int v = 0; v < mesh.GetNumPoints(); ++v)
                    ASSERT_EQ(edges->GetNumVertexTriangles(v), plain->GetNumVertexTriangles(v)) << "vertex " << v;
            }
    }
}

TEST(CObjTriMesh, AssignmentCopiesGeometryAndCachesButNotNameOrDerivedData)
{
    CObjTriMesh source = MakeCube();
    FillCaches(source);
    source.SetName("Cube");
    source.SetColor(0x123456);
    source.m_vAttachedInts = {4};
    source.m_bVertexColors = 1;

    CObjTriMesh target = MakeTetrahedron();
    FillCaches(target);
    // Assignment takes geometry, lengths and attached data, but leaves the target with its own
    // name and colour. What was built for the old triangles of the target goes, and that of the
    // source does not follow.
    target = source;
    EXPECT_EQ(target.GetNumPoints(), 8);
    EXPECT_EQ(target.GetNumTriangles(), 12);
    EXPECT_EQ(target.m_fAverageEdgeLength, source.m_fAverageEdgeLength);
    EXPECT_EQ(target.m_fMinEdgeLength, source.m_fMinEdgeLength);
    EXPECT_EQ(target.m_vAttachedInts, source.m_vAttachedInts);
    EXPECT_EQ(target.m_bVertexColors, 1);
    EXPECT_EQ(target.GetName(), "");
    EXPECT_EQ(target.GetColor(), CObjTriMesh::DefaultObjectColour);
    EXPECT_EQ(target.GetMeshEdges(), nullptr);
    EXPECT_EQ(target.m_pMeshGrid, nullptr);
    EXPECT_EQ(target.GetReducedMesh(), nullptr);
    EXPECT_FALSE(target.m_bCreaseNormalsValid);
    EXPECT_EQ(target.m_bCenterValid, 0);

    CObjTriMesh& alias = source;
    // Dropping derived data before noticing that both sides are the same object would lose the
    // adjacency and the reduced mesh.
    source = alias;
    EXPECT_NE(source.GetMeshEdges(), nullptr) << "self-assignment changes nothing";
    EXPECT_NE(source.GetReducedMesh(), nullptr);

    // The copy constructor differs from assignment: it takes name, colour and the centre as well,
    // yet not the reduced mesh.
    CObjTriMesh copy(source);
    EXPECT_EQ(copy.GetName(), "Cube");
    EXPECT_EQ(copy.GetColor(), 0x123456u);
    EXPECT_EQ(copy.m_bCenterValid, 1);
    EXPECT_EQ(copy.GetNumTriangles(), 12);
    EXPECT_EQ(copy.GetReducedMesh(), nullptr);
}

CObjTriMesh TetrahedronWithLengths()
{
    // Both lengths are computed so that they are not -1; after taking them over, a mesh cannot be
    // mistaken for one whose lengths were dropped.
    CObjTriMesh tet = MakeTetrahedron();
    tet.ComputeAverageEdgeLength();
    tet.ComputeMinEdgeLength();
    return tet;
}

// "dropsLengths" false for assignment and swap: they take the other mesh's.
struct DropCase {
    const char* name;
    // Runs on a cube that FillCaches has filled. Each flag after it says whether that group of
    // values must be gone afterwards.
    std::function<void(CObjTriMesh&)> operation;
    bool dropsTopology;   // adjacency, grid and crease normals
    bool dropsLengths;
    bool dropsCentre;
    bool dropsReduced;
};

// Which derived values each geometry operation drops (the others stay).
TEST(CObjTriMesh, GeometryOperationsDropExactlyTheirDerivedData)
{
    // Operations that find nothing to do, such as appending an empty mesh or purging without
    // marked triangles, must keep everything. A tag of -1 marks a triangle for removal. Merging
    // drops topology and lengths even on a cube, whose eight corners are distinct. The flags of
    // DeleteMeshEdges and Transform are not read, as the loop below checks these two by hand.
    const std::vector<DropCase> cases = {
        {"Clear", [](CObjTriMesh& m) { m.Clear(); }, true, true, true, true},
        {"Assign", [](CObjTriMesh& m) { m = TetrahedronWithLengths(); }, true, false, true, true},
        {"AppendMesh", [](CObjTriMesh& m) { m.AppendMesh(MakeTetrahedron()); }, true, true, true, false},
        {"AppendEmpty", [](CObjTriMesh& m) { m.AppendMesh(CObjTriMesh()); }, false, false, false, false},
        {"SwapGeometry",
         [](CObjTriMesh& m) {
             CObjTriMesh other = TetrahedronWithLengths();
             m.SwapGeometry(other);
         },
         true, false, false, false},
        {"PurgeDeletedTriangles",
         [](CObjTriMesh& m) {
             m.m_vTriangles[0].tag = -1;
             m.PurgeDeletedTriangles();
         },
         true, true, true, false},
        {"PurgeNothing", [](CObjTriMesh& m) { m.PurgeDeletedTriangles(); }, false, false, false, false},
        {"RemoveUnusedVertices",
         [](CObjTriMesh& m) {
             m.AddVertex(CORVAPt());
             m.RemoveUnusedVertices();
         },
         true, true, false, false},
        {"MergeDuplicateVertices", [](CObjTriMesh& m) { m.MergeDuplicateVertices(); }, true, true, false, false},
        {"DeleteMeshEdges", [](CObjTriMesh& m) { m.DeleteMeshEdges(); }, false, false, false, false},
        {"Transform",
         [](CObjTriMesh& m) {
             CORVAQTrafo q;
             q.SetRotationAboutAxis(0, 0, 0, 0, 0, 1, 0.3);
             m.Transform(q);
         },
         false, false, false, false},
    };
    for (const DropCase& c : cases) {
        CObjTriMesh mesh = MakeCube();
        FillCaches(mesh);
        c.operation(mesh);
        SCOPED_TRACE(c.name);
        // Wrapped in a string because == between two character pointers would compare addresses,
        // not text.
        if (std::string(c.name) == "DeleteMeshEdges") {
            EXPECT_EQ(mesh.GetMeshEdges(), nullptr);
            // Crease tables go together with the adjacency, while the grid, which depends on
            // positions, stays.
            EXPECT_FALSE(mesh.m_bCreaseNormalsValid);
            EXPECT_NE(mesh.m_pMeshGrid, nullptr);
            continue;
        }
        if (std::string(c.name) == "Transform") {
            // A rigid motion keeps the adjacency, the crease normals (turned
            // along) and the lengths; the grid and the centre describe the
            // old pose and go; the reduced copy moves with the mesh.
            EXPECT_NE(mesh.GetMeshEdges(), nullptr);
            EXPECT_TRUE(mesh.m_bCreaseNormalsValid);
            EXPECT_EQ(mesh.m_pMeshGrid, nullptr);
            EXPECT_NE(mesh.m_fAverageEdgeLength, -1.0f);
            EXPECT_EQ(mesh.m_bCenterValid, 0);
            ASSERT_NE(mesh.GetReducedMesh(), nullptr);
            continue;
        }
        EXPECT_EQ(mesh.GetMeshEdges() == nullptr, c.dropsTopology);
        EXPECT_EQ(mesh.m_pMeshGrid == nullptr, c.dropsTopology);
        EXPECT_EQ(!mesh.m_bCreaseNormalsValid, c.dropsTopology);
        EXPECT_EQ(mesh.m_fAverageEdgeLength == -1.0f, c.dropsLengths);
        EXPECT_EQ(mesh.m_fMinEdgeLength == -1.0f, c.dropsLengths);
        EXPECT_EQ(mesh.m_bCenterValid == 0, c.dropsCentre);
        EXPECT_EQ(mesh.GetReducedMesh() == nullptr, c.dropsReduced);
    }
}

TEST(CObjTriMesh, ClearKeepsBoxAndCapacityClearAndFreeReleases)
{
    CObjTriMesh mesh = MakeCube(3.0f);
    mesh.m_vVertexValues = {1, 2};
    const size_t capacity = mesh.m_vPoints.capacity();
    mesh.Clear();
    EXPECT_EQ(mesh.GetNumPoints(), 0);
    // Memory stays reserved for refilling, and the box and vertex values are not reset either.
    // Code that reuses a cleared mesh must set them again; to give the memory back it needs
    // ClearAndFree.
    EXPECT_EQ(mesh.m_vPoints.capacity(), capacity);
    EXPECT_EQ(mesh.m_fBBox[1], 3.0f);
    EXPECT_EQ(mesh.m_vVertexValues.size(), 2u);
    mesh = MakeCube();
    mesh.ClearAndFree();
    EXPECT_EQ(mesh.m_vPoints.capacity(), 0u);
    EXPECT_EQ(mesh.m_vTriangles.capacity(), 0u);
}

TEST(CObjTriMesh, SwapGeometryExchangesBoxesLengthsAndDropsBothStructures)
{
    CObjTriMesh a = MakeCube(2.0f), b = MakeTetrahedron();
    FillCaches(a);
    FillCaches(b);
    // Kept before the swap, because afterwards each mesh should hold the value of the other.
    const float lengthA = a.m_fAverageEdgeLength, lengthB = b.m_fAverageEdgeLength;
    a.SwapGeometry(b);
    EXPECT_EQ(a.GetNumTriangles(), 4);
    EXPECT_EQ(b.GetNumTriangles(), 12);
    EXPECT_EQ(a.m_fAverageEdgeLength, lengthB);
    EXPECT_EQ(b.m_fAverageEdgeLength, lengthA);
    EXPECT_EQ(b.m_fBBox[1], 2.0f);
    EXPECT_EQ(a.m_fBBox[1], 1.0f);
    for (CObjTriMesh* m : {&a, &b}) {
        EXPECT_EQ(m->GetMeshEdges(), nullptr);
        EXPECT_EQ(m->m_pMeshGrid, nullptr);
        EXPECT_FALSE(m->m_bCreaseNormalsValid);
        // The reduced mesh is not part of the exchange, so each mesh still has one, although its
        // triangles are now different.
        EXPECT_NE(m->GetReducedMesh(), nullptr);
    }
}

TEST(CObjTriMesh, SwapGeometryWithAdjacencyHandsTheTablesOverWithTheirTriangles)
{
    CObjTriMesh a = MakeCube(2.0f), b = MakeTetrahedron();
    a.RebuildMeshEdges();
    // Remembered to show that the tables are handed over as the same object and not built again.
    const CORVAMeshEdges* cubeEdges = a.GetMeshEdges();
    a.SwapGeometryWithAdjacency(b);
    EXPECT_EQ(a.GetMeshEdges(), nullptr);
    ASSERT_EQ(b.GetMeshEdges(), cubeEdges);
    // The tables find triangles through their mesh pointer. If it still named a, the neighbours
    // would be looked up in the wrong triangle array.
    EXPECT_EQ(cubeEdges->m_pMesh, &b);
    EXPECT_FALSE(b.m_bCreaseNormalsValid);
    // The handed-over tables answer as tables built for b.
    CObjTriMesh fresh = MakeCube(2.0f);
    fresh.RebuildMeshEdges();
    EXPECT_EQ(cubeEdges->m_vNeighbours, fresh.GetMeshEdges()->m_vNeighbours);
    EXPECT_EQ(cubeEdges->m_vVertexOffsets, fresh.GetMeshEdges()->m_vVertexOffsets);
    // Subtracting the start of b's triangles turns the returned pointer into an index, which
    // proves that it points into b. The cube is closed, so no neighbour is null.
    for (int t = 0; t < b.GetNumTriangles(); ++t)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(cubeEdges->GetNeighbour(t, k) - b.m_vTriangles.data(),
                      fresh.GetMeshEdges()->GetNeighbourIndex(t, k));

    // Both ways at once, and a swap with itself keeps everything.
    a.RebuildMeshEdges();
    const CORVAMeshEdges* tetraEdges = a.GetMeshEdges();
    a.SwapGeometryWithAdjacency(b);
    EXPECT_EQ(a.GetMeshEdges(), cubeEdges);
    EXPECT_EQ(b.GetMeshEdges(), tetraEdges);
    EXPECT_EQ(tetraEdges->m_pMesh, &b);
    // With itself the tables would be handed away and lost if this case were not caught.
    a.SwapGeometryWithAdjacency(a);
    EXPECT_EQ(a.GetMeshEdges(), cubeEdges);
    EXPECT_EQ(a.GetNumTriangles(), 12);
}

TEST(CObjTriMesh, AppendMeshOffsetsIndicesAndSupportsItself)
{
    CObjTriMesh mesh = MakeTetrahedron();
    mesh.AppendMesh(MakeCube());
    ASSERT_EQ(mesh.GetNumPoints(), 12);
    ASSERT_EQ(mesh.GetNumTriangles(), 16);
    // Appended corner numbers are raised by the 4 points already present, so triangle 4, the first
    // of the cube, names cube points.
    EXPECT_EQ(mesh.m_vTriangles[4].i0, 4 + MakeCube().m_vTriangles[0].i0);
    EXPECT_TRUE(CheckMesh(mesh).closed);

    CObjTriMesh self = MakeTetrahedron();
    // Source and target are the same vectors here, which grow while being read. The sizes have to
    // be taken first, or the copying would use moved memory or not end at 4 triangles.
    self.AppendMesh(self);
    EXPECT_EQ(self.GetNumPoints(), 8);
    EXPECT_EQ(self.GetNumTriangles(), 8);
    EXPECT_EQ(self.m_vTriangles[7].i2, 4 + self.m_vTriangles[3].i2);
}

TEST(CObjTriMesh, AppendMeshOfALargeMeshIsTheSameOnOneAndManyThreads)
{
    // Large enough to be copied on many threads, onto a mesh that is not
    // empty (indices offset) and onto an empty one.
    CObjTriMesh large = MakeSphere(200, 300, 4.0f);
    large.UpdateNormals(false);
    for (size_t v = 0; v < large.m_vPoints.size(); ++v)
        large.m_vPoints[v].tag = static_cast<int32_t>(v % 7);
    std::vector<CObjTriMesh> results;
    for (int threads : {1, 16})
        for (bool onto : {true, false}) {
            orvena::objects::SetMeshLoopThreadOverride(threads);
            CObjTriMesh mesh = onto ? MakeTetrahedron() : CObjTriMesh();
            mesh.AppendMesh(large);
            results.push_back(std::move(mesh));
        }
    orvena::objects::SetMeshLoopThreadOverride(0);
    // Results 0 and 1 come from one thread, 2 and 3 from sixteen; even ones were appended to the
    // tetrahedron and odd ones to an empty mesh. So r % 2 picks the one-thread result made in the
    // same way.
    for (size_t r = 0; r < results.size(); ++r) {
        const CObjTriMesh& a = results[r % 2];
        const CObjTriMesh& b = results[r];
        // One number serves for points and triangles because the tetrahedron has four of each.
        const int offset = r % 2 == 0 ? 4 : 0;
        ASSERT_EQ(b.GetNumPoints(), large.GetNumPoints() + offset) << r;
        ASSERT_EQ(b.GetNumTriangles(), large.GetNumTriangles() + offset) << r;
        for (size_t v = 0; v < b.m_vPoints.size(); ++v) {
            const CORVAPt& p = b.m_vPoints[v];
            // Entries before the offset are the old ones and are compared with the one-thread
            // result; later ones are compared with the source mesh.
            const CORVAPt& q = v < size_t(offset) ? a.m_vPoints[v] : large.m_vPoints[v - offset];
            ASSERT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z && p.nx == q.nx && p.ny == q.ny && p.nz == q.nz &&
                        p.tag == q.tag)
                << r << " point " << v;
        }
        for (size_t t = 0; t < b.m_vTriangles.size(); ++t) {
            const CORVAMeshTri& x = b.m_vTriangles[t];
            const CORVAMeshTri& y = t < size_t(offset) ? a.m_vTriangles[t] : large.m_vTriangles[t - offset];
            ASSERT_TRUE(x.i0 == y.i0 + (t < size_t(offset) ? 0 : offset) &&
                        x.i1 == y.i1 + (t < size_t(offset) ? 0 : offset) &&
                        x.i2 == y.i2 + (t < size_t(offset) ? 0 : offset) && x.nx == y.nx && x.ny == y.ny &&
                        x.nz == y.nz && x.tag == y.tag)
                << r << " triangle " << t;
        }
    }
}

TEST(CObjTriMesh, GridIsReusedWithinTheCellTolerance)
{
    CObjTriMesh mesh = MakeCube();
    CORVAMeshGrid* grid = mesh.GetMeshGrid(0.5f);
    // A cell size off by 0.0005 still gets the existing grid, whereas 0.002 further on leads to
    // one with the size asked for. Callers may thus get a grid whose cells differ slightly from
    // their request.
    EXPECT_EQ(mesh.GetMeshGrid(0.5005f), grid);
    CORVAMeshGrid* other = mesh.GetMeshGrid(0.502f);
    EXPECT_EQ(other->GetCellSize(), 0.502f);
    // A cell size of zero cannot divide space, so the grid gets cells of 1 instead.
    EXPECT_EQ(mesh.GetMeshGrid(0.0f)->GetCellSize(), 1.0f);
    mesh.DeleteMeshGrid();
    EXPECT_EQ(mesh.m_pMeshGrid, nullptr);
}

TEST(CObjTriMesh, TransformAndInverseRoundTrip)
{
    CObjTriMesh mesh = MakeSphere(10, 12, 2.0f);
    mesh.UpdateNormals(true);
    const CObjTriMesh before = mesh;
    CORVAQTrafo trafo;
    trafo.SetRotationAboutAxis(1.0, 2.0, 3.0, 0.3, -0.4, 0.866, 1.1);
    mesh.Transform(trafo);
    float box[6];
    mesh.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    // The points go back but the box does not: after the inverse it still describes the turned
    // mesh, so code that needs the right one must compute it again.
    mesh.TransformInverse(trafo);
    float after[6];
    mesh.GetBoundingBox(after[0], after[1], after[2], after[3], after[4], after[5]);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(after[i], box[i]) << "the inverse leaves the transformed box";
    for (size_t i = 0; i < mesh.m_vPoints.size(); ++i) {
        EXPECT_TRUE(Near3(&mesh.m_vPoints[i].x, &before.m_vPoints[i].x, 2e-6));
        EXPECT_TRUE(Near3(&mesh.m_vPoints[i].nx, &before.m_vPoints[i].nx, 2e-6));
    }
    for (size_t i = 0; i < mesh.m_vTriangles.size(); ++i)
        EXPECT_TRUE(Near3(&mesh.m_vTriangles[i].nx, &before.m_vTriangles[i].nx, 2e-6));
}

TEST(CObjTriMesh, TransformRotatesCreaseNormalsAndRotateCreaseNormalsInverts)
{
    CObjTriMesh cube = MakeCube();
    cube.UpdateNormals(true);
    // Copied before the turn, since Transform changes the normals in place.
    const std::vector<float> creases = cube.m_vCreaseNormals;
    CORVAQTrafo quarter;
    quarter.SetRotationAboutAxis(0, 0, 0, 0, 0, 1, std::acos(-1.0) / 2);
    cube.Transform(quarter);
    // (1, 0, 0) turns into (0, 1, 0).
    for (size_t i = 0; i < creases.size(); i += 3) {
        // A quarter turn about z takes (x, y, z) to (-y, x, z), so the new x is the negated old y.
        EXPECT_NEAR(cube.m_vCreaseNormals[i], -creases[i + 1], 1e-6);
        EXPECT_NEAR(cube.m_vCreaseNormals[i + 1], creases[i], 1e-6);
    }
    const float R[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};   // the same turn, row by row
    // The second argument applies the matrix backwards, which for a rotation is its transpose, and
    // so undoes the turn above.
    cube.RotateCreaseNormals(R, true);
    for (size_t i = 0; i < creases.size(); ++i)
        EXPECT_NEAR(cube.m_vCreaseNormals[i], creases[i], 1e-6);
}

TEST(CObjTriMesh, EdgeNeighbourReportsTheNeighboursSlot)
{
    CObjTriMesh strip = MakeStrip(1);   // (0, 2, 3) and (0, 3, 1)
    strip.EnsureMeshEdges();
    int slot = -1;
    // Edge k runs from corner k to the next one, with edge 2 closing the triangle. The neighbour
    // walks the shared edge in the opposite direction, and the slot returned is counted in its
    // corners, not in ours.
    CORVAMeshTri* n = strip.GetEdgeNeighbour(&strip.m_vTriangles[0], 2, slot);   // edge 3 -> 0
    ASSERT_EQ(n, &strip.m_vTriangles[1]);
    EXPECT_EQ(slot, 0);   // edge 0 -> 3 of the neighbour
    // Edge 0 -> 2 lies on the border of the strip, so there is no triangle on the other side.
    EXPECT_EQ(strip.GetEdgeNeighbour(&strip.m_vTriangles[0], 0, slot), nullptr);
}

TEST(CObjTriMesh, DuplicateAddsACopyAndKeepsTheSource)
{
    CORVADoc doc;
    auto* mesh = new CObjTriMesh(MakeCube());
    mesh->m_pDoc = &doc;
    doc.AddObject(nullptr, mesh, 0);
    mesh->SetName("Cube");
    mesh->SetDisplayMode(4);
    // Returns 0 when the copy has been added to the document behind the original, and -1 further
    // down for a mesh that has no document to add it to.
    ASSERT_EQ(mesh->Duplicate(), 0);
    ASSERT_EQ(doc.GetObjects().GetCount(), 2);
    auto* copy = dynamic_cast<CObjTriMesh*>(doc.GetObjects().GetLast());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(doc.GetObjects().GetFirst(), mesh);
    EXPECT_EQ(copy->GetStatus(), "Copied");
    EXPECT_EQ(copy->GetName(), "Cube");
    EXPECT_EQ(copy->GetDisplayMode(), 4);
    EXPECT_EQ(copy->GetNumTriangles(), 12);

    CObjTriMesh orphan;
    orphan.m_pDoc = nullptr;
    EXPECT_EQ(orphan.Duplicate(), -1);
}

TEST(CObjTriMesh, MeshUtilitiesOnSharedShapes)
{
    using namespace orvena::objects;
    CObjTriMesh cube = MakeCube(2.0f);
    // Points minus edges plus triangles: 8 - 18 + 12 = 2 for the closed cube. A ring gives 0, and
    // a cube opened at one place gives 1.
    EXPECT_EQ(ComputeEulerCharacteristic(cube), 2);
    EXPECT_NEAR(ComputeSurfaceArea(cube), 24.0f, 1e-5);
    EXPECT_NEAR(ComputeVolume(cube), 8.0f, 1e-5);
    EXPECT_EQ(ComputeEulerCharacteristic(MakeAnnulus(8)), 0);
    EXPECT_EQ(ComputeEulerCharacteristic(MakeCubeWithHole()), 1);

    CObjTriMesh tet = MakeTetrahedron();
    tet.ComputeCreaseNormals();
    ASSERT_TRUE(tet.m_bCreaseNormalsValid);
    const CORVAMeshTri first = tet.m_vTriangles[0];
    InvertOrientation(tet);
    EXPECT_FALSE(tet.m_bCreaseNormalsValid);   // they belong to the old corner slots
    // The orientation is turned by exchanging i1 and i2 while i0 stays. Crease normals are stored
    // per corner slot and would then sit at the wrong corners, whereas an adjacency is still there
    // afterwards.
    EXPECT_EQ(tet.m_vTriangles[0].i1, first.i2);
    EXPECT_EQ(tet.m_vTriangles[0].i2, first.i1);
    EXPECT_NEAR(tet.m_vTriangles[0].nz, -first.nz, 1e-7);
    EXPECT_NE(tet.GetMeshEdges(), nullptr);
    EXPECT_TRUE(CheckMesh(tet).oriented);
}

TEST(CObjTriMesh, InfoTextFormatsCountsAndEdgeLength)
{
    CObjTriMesh empty;
    std::string text;
    empty.GetInfo(text);
    EXPECT_EQ(text, "Points: 0\nTriangles: 0\nAverage edge length: 1.0000\n");
    CObjTriMesh strip = MakeStrip(1);
    strip.GetInfo(text);
    // Each of the two triangles has sides 1, 1 and about 1.4142, so the average is 1.13807,
    // printed with four decimals.
    EXPECT_EQ(text, "Points: 4\nTriangles: 2\nAverage edge length: 1.1381\n");
}

TEST(MeshShapes, TetrahedronOfCornersIsASolidOrRefused)
{
    using Corners = std::array<std::array<float, 3>, 4>;
    struct Row {
        const char* name;
        Corners corners;
        bool solid;
    };
    // Swapping two corners changes the sign of the volume, yet the mirrored row must still come
    // out facing outwards. The refused rows have four corners in one plane: crossing diagonals do,
    // for example both pairs in the first such row have the midpoint (1, 1, 1), and so do three
    // corners on a line with any fourth.
    const Row rows[] = {
        {"unit corner", {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, true},
        {"mirrored order", {{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}}}, true},
        {"through a cube corner",
         {{{0.5f, 0.5f, 0.5f}, {1.5f, 1.5f, 1.5f}, {0.6f, 1.4f, 0.9f}, {1.4f, 0.7f, 0.8f}}},
         true},
        // The second diagonal shares the midpoint of the first one.
        {"crossing diagonals",
         {{{0.5f, 0.5f, 0.5f}, {1.5f, 1.5f, 1.5f}, {0.6f, 1.4f, 0.9f}, {1.4f, 0.6f, 1.1f}}},
         false},
        {"crossing diagonals off the axes",
         {{{0.7f, 0.5f, 0.7f}, {1.3f, 0.5f, 1.3f}, {0.8f, 0.9f, 1.2f}, {1.2f, 0.1f, 0.8f}}},
         false},
        {"on a line", {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 0, 1}}}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        if (!r.solid) {
            EXPECT_THROW(MakeTetrahedronOf(r.corners), std::invalid_argument);
            continue;
        }
        const CObjTriMesh mesh = MakeTetrahedronOf(r.corners);
        const MeshCheck check = CheckMesh(mesh);
        EXPECT_TRUE(check.closed && check.oriented) << check.Describe();
        // Also rules out a nearly flat result; the unit corner gives 1/6.
        EXPECT_GT(SignedVolume(mesh), 1e-3);
    }
}

TEST(MeshShapes, ValidatorSeesTheShapesTopology)
{
    struct Row {
        const char* name;
        CObjTriMesh mesh;
        bool closed, edgeManifold, vertexManifold, oriented;
        int boundaryEdges;
    };
    // The bow-tie row separates two properties: its edges are manifold, but the vertex where its
    // parts touch is not. Border edges follow from the sizes: 2 * 3 + 2 = 8 for the strip, two
    // rings of 6 for the annulus, 2 * (3 + 2) = 10 for the grid.
    const Row rows[] = {
        {"tetrahedron", MakeTetrahedron(), true, true, true, true, 0},
        {"strip", MakeStrip(3), false, true, true, true, 8},
        {"annulus", MakeAnnulus(6), false, true, true, true, 12},
        {"cube", MakeCube(), true, true, true, true, 0},
        {"cube with hole", MakeCubeWithHole(), false, true, true, true, 4},
        {"bow-tie", MakeBowTieFan(3), false, true, false, true, 10},
        {"sphere", MakeSphere(6, 8), true, true, true, true, 0},
        {"grid", MakeGrid(3, 2), false, true, true, true, 10},
    };
    for (const Row& r : rows) {
        const MeshCheck check = CheckMesh(r.mesh);
        SCOPED_TRACE(std::string(r.name) + ": " + check.Describe());
        EXPECT_TRUE(check.indicesInRange);
        EXPECT_TRUE(check.noDegenerate);
        EXPECT_EQ(check.closed, r.closed);
        EXPECT_EQ(check.edgeManifold, r.edgeManifold);
        EXPECT_EQ(check.vertexManifold, r.vertexManifold);
        EXPECT_EQ(check.oriented, r.oriented);
        EXPECT_EQ(check.boundaryEdges, r.boundaryEdges);
        EXPECT_EQ(check.unusedVertices, 0);
    }
    // The closed shapes' normals point outward: positive volume sum.
    CObjTriMesh flipped = MakeTetrahedron();
    // With two corners exchanged, this triangle runs along its edges in the same direction as its
    // neighbours, which is what the orientation check has to notice.
    std::swap(flipped.m_vTriangles[0].i1, flipped.m_vTriangles[0].i2);
    EXPECT_FALSE(CheckMesh(flipped).oriented);
    // The tetrahedron has points 0 to 3, so 9 is out of range and the validator must report it
    // instead of reading there.
    flipped.m_vTriangles[0].i2 = 9;
    EXPECT_FALSE(CheckMesh(flipped).indicesInRange);
}

}   // namespace

namespace {

// After a rigid motion the centre is that of the new pose and the
// reduced drawing copy stays on top of the mesh.
TEST(CObjTriMesh, TransformMovesCentreAndReducedCopy)
{
    CObjTriMesh mesh = orvena::test::MakeCube(2.0f);
    auto reduced = std::make_unique<CObjTriMesh>();
    *reduced = orvena::test::MakeCube(2.0f);
    mesh.SetReducedMesh(std::move(reduced));
    float before[3];
    // Asking for the centre here also caches it. Without dropping the cached value in Transform,
    // the second call would return the centre of the old place.
    mesh.GetCenter(before);

    CORVAQTrafo shift;
    shift.m_dTx = 10.0;
    mesh.Transform(shift);

    float after[3];
    mesh.GetCenter(after);
    EXPECT_NEAR(after[0], before[0] + 10.0f, 1e-4f);
    // Both cubes were equal before, so their first points must still agree; a reduced copy left
    // behind would be 10 away in x.
    EXPECT_NEAR(mesh.GetReducedMesh()->m_vPoints[0].x, mesh.m_vPoints[0].x, 1e-5f);

    // The inverse has to drop the centre cached a few lines above and move the reduced copy as
    // well, just as the forward motion did.
    mesh.TransformInverse(shift);
    mesh.GetCenter(after);
    EXPECT_NEAR(after[0], before[0], 1e-4f);
    EXPECT_NEAR(mesh.GetReducedMesh()->m_vPoints[0].x, mesh.m_vPoints[0].x, 1e-5f);
}

}   // namespace
