// The tray checks are oracles of their own: each must find the flaw it names
// on a small mesh that has it, and nothing on one that has not.

#include <gtest/gtest.h>

#include "support/MeshShapes.h"
#include "support/SelfIntersection.h"
#include "tray/TrayResultChecks.h"

namespace {

using namespace orvena::test;

CObjTriMesh Mesh(const std::vector<std::array<float, 3>>& points, const std::vector<std::array<int, 3>>& triangles)
{
    CObjTriMesh mesh;
    for (const auto& p : points) {
        CORVAPt pt;
        pt.x = p[0];
        pt.y = p[1];
        pt.z = p[2];
        mesh.m_vPoints.push_back(pt);
    }
    for (const auto& t : triangles)
        mesh.m_vTriangles.emplace_back(t[0], t[1], t[2]);
    return mesh;
}

TEST(FoldedEdges, CountsTheEdgesWhoseTrianglesTurnAgainstEachOther)
{
    struct Row {
        const char* what;
        CObjTriMesh mesh;
        int folds;
    };
    // Two triangles on the edge (0, 1): the second one's corner at
    // (0.5, 0.8, h) lies over the first one, so it turns back onto it.
    const auto hinge = [](float h) {
        return Mesh({{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, {0.5f, 0.8f, h}}, {{0, 1, 2}, {1, 0, 3}});
    };
    const Row rows[] = {
        {"a closed sphere", MakeSphere(8, 12), 0},
        {"a flat grid", MakeGrid(4, 3), 0},
        {"a triangle folded flat onto its neighbour", hinge(0.05f), 1},
        // Normals 90° apart: a crease, no fold.
        {"a right-angled crease", Mesh({{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, {0.5f, 0, 1}}, {{0, 1, 2}, {1, 0, 3}}), 0},
        // The same hinge opened to a dot of about -0.85 stays under the limit.
        {"a hinge opened past the limit", hinge(0.5f), 0},
        // A triangle without area has no normal and folds nothing.
        {"a zero-area neighbour", Mesh({{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, {0.5f, 0, 0}}, {{0, 1, 2}, {1, 0, 3}}), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const FoldFigures folds = FoldedEdges(row.mesh);
        EXPECT_EQ(folds.count, row.folds) << folds.Describe();
        if (row.folds > 0) {
            EXPECT_LT(folds.worstDot, -0.9f);
            EXPECT_NEAR(folds.worstAt[0], 0.5f, 1e-6f);
            EXPECT_NEAR(folds.worstAt[1], 0.0f, 1e-6f);
        }
    }
    // Every edge of a sphere with every triangle flipped but one: the one
    // folds against its three neighbours.
    CObjTriMesh sphere = MakeSphere(8, 12);
    for (size_t t = 1; t < sphere.m_vTriangles.size(); ++t)
        std::swap(sphere.m_vTriangles[t].i1, sphere.m_vTriangles[t].i2);
    EXPECT_EQ(FoldedEdges(sphere, -0.5f).count, 3);
}

TEST(CheckMesh, NamesEveryFlawOfTheIndexListsAndNothingOnAClosedSolid)
{
    struct Row {
        const char* what;
        CObjTriMesh mesh;
        MeshCheck expected;
    };
    const std::vector<std::array<float, 3>> tetra{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const std::vector<std::array<int, 3>> faces{{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}};
    const auto check = [](bool closed, bool edgeManifold, bool vertexManifold, bool oriented, int boundary,
                          int nonManifold, int unused, bool noDegenerate = true) {
        MeshCheck c;
        c.closed = closed;
        c.edgeManifold = edgeManifold;
        c.vertexManifold = vertexManifold;
        c.oriented = oriented;
        c.boundaryEdges = boundary;
        c.nonManifoldEdges = nonManifold;
        c.unusedVertices = unused;
        c.noDegenerate = noDegenerate;
        return c;
    };
    std::vector<std::array<int, 3>> flipped = faces;
    std::swap(flipped[2][1], flipped[2][2]);
    // Two tetrahedra that touch at the corner 3 only.
    std::vector<std::array<float, 3>> bowtiePoints = tetra;
    bowtiePoints.insert(bowtiePoints.end(), {{1, 1, 2}, {0, 1, 2}, {0, 0, 2}});
    std::vector<std::array<int, 3>> bowtie = faces;
    bowtie.insert(bowtie.end(), {{3, 5, 4}, {3, 4, 6}, {4, 5, 6}, {3, 6, 5}});
    // A third triangle on the edge (0, 1) of the closed tetrahedron.
    std::vector<std::array<float, 3>> finPoints = tetra;
    finPoints.push_back({0.5f, -1, 0});
    std::vector<std::array<int, 3>> fin = faces;
    fin.push_back({0, 1, 4});
    std::vector<std::array<float, 3>> spare = tetra;
    spare.push_back({5, 5, 5});
    const Row rows[] = {
        {"a closed tetrahedron", Mesh(tetra, faces), check(true, true, true, true, 0, 0, 0)},
        {"a closed sphere", MakeSphere(8, 12), check(true, true, true, true, 0, 0, 0)},
        {"one face missing", Mesh(tetra, {faces[0], faces[1], faces[2]}), check(false, true, true, true, 3, 0, 0)},
        {"one face turned", Mesh(tetra, flipped), check(true, true, true, false, 0, 0, 0)},
        {"two solids on one corner", Mesh(bowtiePoints, bowtie), check(true, true, false, true, 0, 0, 0)},
        // The fin's two own edges are open; the edge it shares has three triangles.
        {"three triangles on an edge", Mesh(finPoints, fin), check(false, false, true, false, 2, 1, 0)},
        {"a vertex no triangle uses", Mesh(spare, faces), check(true, true, true, true, 0, 0, 1)},
        // The bottom face split at the middle of the edge (0, 1), and the
        // cap (0, 4, 1) on that edge: closed and oriented still, the cap
        // without area.
        {"a face without area",
         Mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5f, 0, 0}},
              {{0, 2, 4}, {4, 2, 1}, {0, 4, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}}),
         check(true, true, true, true, 0, 0, 0, false)},
        // Its edge (0, 0) is open, and (0, 1) has four uses.
        {"a face naming a corner twice", Mesh(tetra, {faces[0], faces[1], faces[2], faces[3], {0, 0, 1}}),
         check(false, false, true, false, 1, 1, 0, false)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const MeshCheck got = CheckMesh(row.mesh);
        EXPECT_TRUE(got.indicesInRange);
        EXPECT_EQ(got.closed, row.expected.closed);
        EXPECT_EQ(got.edgeManifold, row.expected.edgeManifold);
        EXPECT_EQ(got.vertexManifold, row.expected.vertexManifold);
        EXPECT_EQ(got.oriented, row.expected.oriented);
        EXPECT_EQ(got.noDegenerate, row.expected.noDegenerate);
        EXPECT_EQ(got.boundaryEdges, row.expected.boundaryEdges);
        EXPECT_EQ(got.nonManifoldEdges, row.expected.nonManifoldEdges);
        EXPECT_EQ(got.unusedVertices, row.expected.unusedVertices);
    }
    // A corner outside the points: nothing else is read.
    const MeshCheck outside = CheckMesh(Mesh(tetra, {{0, 2, 1}, {0, 1, 7}}));
    EXPECT_FALSE(outside.indicesInRange);
    EXPECT_FALSE(outside.closed);
}

CObjTriMesh Joined(CObjTriMesh a, const CObjTriMesh& b)
{
    const int offset = a.GetNumPoints();
    a.m_vPoints.insert(a.m_vPoints.end(), b.m_vPoints.begin(), b.m_vPoints.end());
    for (const CORVAMeshTri& t : b.m_vTriangles)
        a.m_vTriangles.emplace_back(t.i0 + offset, t.i1 + offset, t.i2 + offset);
    return a;
}

CObjTriMesh Scaled(CObjTriMesh mesh, float sx, float sy, float sz)
{
    for (CORVAPt& p : mesh.m_vPoints) {
        p.x *= sx;
        p.y *= sy;
        p.z *= sz;
    }
    return mesh;
}

TEST(Genus, CountsPartsAndHandlesOfAClosedMesh)
{
    struct Row {
        const char* what;
        CObjTriMesh mesh;
        int parts, genus;
    };
    CObjTriMesh apart = MakeSphere(6, 10);
    for (CORVAPt& p : apart.m_vPoints)
        p.x += 5.0f;
    const Row rows[] = {
        {"a sphere", MakeSphere(8, 12), 1, 0},
        {"a cube", MakeCube(), 1, 0},
        {"a torus", MakeTorus(24, 12), 1, 1},
        {"two spheres", Joined(MakeSphere(8, 12), apart), 2, 0},
        {"a torus beside a sphere", Joined(MakeTorus(24, 12), apart), 2, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const GenusFigures figures = Genus(row.mesh);
        EXPECT_EQ(figures.parts, row.parts) << figures.Describe();
        EXPECT_EQ(figures.genus, row.genus) << figures.Describe();
    }
}

// The exact oracle is built apart from the tests (optimised in a sanitized
// build): it must still find a crossing, pass a clean solid and refuse a
// mesh CGAL cannot take.
TEST(MeshSelfIntersects, FindsCrossingsPassesCleanSolidsAndRefusesAMultiEdge)
{
    struct Row {
        const char* what;
        CObjTriMesh mesh;
        int expected;
    };
    CObjTriMesh through = MakeSphere(8, 12);
    for (CORVAPt& p : through.m_vPoints)
        p.x += 1.0f;
    CObjTriMesh apart = MakeSphere(8, 12);
    for (CORVAPt& p : apart.m_vPoints)
        p.x += 5.0f;
    const Row rows[] = {
        {"a cube", MakeCube(), 0},
        {"a torus", MakeTorus(24, 12), 0},
        {"two spheres apart", Joined(MakeSphere(8, 12), apart), 0},
        {"two overlapping cubes", MakeOverlappingCubes(), 1},
        {"a sphere through a sphere", Joined(MakeSphere(8, 12), through), 1},
        {"three triangles on one edge", MakeThreeTrianglesOnOneEdge(), -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(MeshSelfIntersects(row.mesh), row.expected);
    }
}

TEST(ThinnestPiece, FindsTheDistanceToTheFarSideAndCountsWhatIsTooThin)
{
    struct Row {
        const char* what;
        CObjTriMesh mesh;
        float thinnest;   // within 0.02
        bool anyThin;
    };
    const Row rows[] = {
        // 10 x 10 plates: the rays from the faces' inner vertices cross them.
        {"a plate 0.3 thick", Scaled(MakeNoisyCube(10, 1.0f, 0.0f), 10.0f, 10.0f, 0.3f), 0.3f, true},
        {"a plate 0.6 thick", Scaled(MakeNoisyCube(10, 1.0f, 0.0f), 10.0f, 10.0f, 0.6f), 0.6f, false},
        // Nothing within the range of 1: the thinnest is the range.
        {"a plate 2 thick", Scaled(MakeNoisyCube(10, 1.0f, 0.0f), 10.0f, 10.0f, 2.0f), 1.0f, false},
        {"a ball 0.4 across", MakeSphere(16, 24, 0.2f), 0.4f, true},
        // A fin 0.2 thick over a block: thin where the block is not.
        {"a block with a fin",
         Joined(Scaled(MakeNoisyCube(6, 1.0f, 0.0f), 6.0f, 6.0f, 3.0f),
                [] {
                    CObjTriMesh fin = Scaled(MakeNoisyCube(6, 1.0f, 0.0f), 0.2f, 4.0f, 2.0f);
                    for (CORVAPt& p : fin.m_vPoints) {
                        p.x += 2.9f;
                        p.y += 1.0f;
                        p.z += 3.5f;
                    }
                    return fin;
                }()),
         0.2f, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const ThicknessFigures figures = ThinnestPiece(row.mesh);
        EXPECT_EQ(figures.measured, row.mesh.m_vPoints.size());
        EXPECT_NEAR(figures.thinnest, row.thinnest, 0.02f) << figures.Describe();
        EXPECT_EQ(figures.thin > 0, row.anyThin) << figures.Describe();
    }
}

}   // namespace
