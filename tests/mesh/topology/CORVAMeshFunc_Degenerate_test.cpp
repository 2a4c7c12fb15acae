/*
 * Checks the functions that repair degenerate meshes (needles, caps, folded flaps, skinny
 * triangles, points to weld), first by direct calls and then as document commands. A direct test
 * builds a small mesh with a known defect, runs the function into `out` or in place, and compares
 * counts, geometry and validity. RepairedByTheStructure recomputes CorrectFoldOvers from its parts
 * as a reference result. A command test adds a mesh to a document, queues the answers to the
 * dialogs before the command runs, then inspects the new object and the undo step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "mesh/MeshFuncTestSupport.h"
#include "mesh/topology/CORVAHalfEdgeStructure.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/document/CORVADoc.h"
#include "platform/StandardDialogs.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

// Radians per degree. The mesh functions take radians, while the command dialogs show degrees.
constexpr float Deg = 0.017453292f;

// Exact comparison in stored order, without a tolerance: renumbered points or rotated corners
// count as a difference even when the shape is the same. Normals and tables are left out;
// ExpectSameResult covers those.
bool SameMesh(const CObjTriMesh& a, const CObjTriMesh& b)
{
    // The counts come first because the loops below run to the sizes of `a` and index `b` with the
    // same numbers.
    if (a.GetNumPoints() != b.GetNumPoints() || a.GetNumTriangles() != b.GetNumTriangles())
        return false;
    for (size_t i = 0; i < a.m_vPoints.size(); ++i) {
        const CORVAPt& p = a.m_vPoints[i];
        const CORVAPt& q = b.m_vPoints[i];
        if (p.x != q.x || p.y != q.y || p.z != q.z || p.tag != q.tag)
            return false;
    }
    for (size_t t = 0; t < a.m_vTriangles.size(); ++t) {
        const CORVAMeshTri& s = a.m_vTriangles[t];
        const CORVAMeshTri& u = b.m_vTriangles[t];
        if (s.i0 != u.i0 || s.i1 != u.i1 || s.i2 != u.i2 || s.tag != u.tag)
            return false;
    }
    return true;
}

// Widest corner angle in radians, 0 for a mesh without triangles. The angle at corner k comes from
// the dot product of the two edges that leave it.
float LargestAngle(const CObjTriMesh& mesh)
{
    float largest = 0.0f;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& a = mesh.m_vPoints[t.Corner(k)];
            const CORVAPt& b = mesh.m_vPoints[t.Corner((k + 1) % 3)];
            const CORVAPt& c = mesh.m_vPoints[t.Corner((k + 2) % 3)];
            const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
            const float vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
            const float cosine = (ux * vx + uy * vy + uz * vz) /
                                 std::sqrt((ux * ux + uy * uy + uz * uz) * (vx * vx + vy * vy + vz * vz));
            // Rounding can carry the cosine of a nearly straight angle past -1, where acos gives
            // NaN. std::max would then keep the old value and the widest angle would go unnoticed.
            largest = std::max(largest, std::acos(std::clamp(cosine, -1.0f, 1.0f)));
        }
    return largest;
}

// A 3 x 3 grid whose inner vertex (1, 1) sits 0.01 from its neighbour (2, 1):
// the triangles at the short edge are needles.
CObjTriMesh NeedleGrid()
{
    CObjTriMesh mesh = MakeGrid(3, 3);
    // Points run row by row, four to a row, so index 5 is (1, 1) and index 6 is (2, 1). Moving x
    // from 1 to 1.99 leaves 0.01 between them.
    mesh.m_vPoints[5].x = 1.99f;
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

// A quad A B C D whose diagonal A-B has a cap A B C (about 174 degrees at C).
CObjTriMesh CapQuad() { return MeshFrom({{0, 0, 0}, {2, 0, 0}, {1, 0.05f, 0}, {1, -1, 0}}, {{0, 1, 2}, {1, 0, 3}}); }

// A 3 x 3 grid with one triangle hung on the middle of its bottom border edge
// (1, 0)-(2, 0); its apex at `apex`.
CObjTriMesh GridWithFlap(V3 apex)
{
    CObjTriMesh mesh = MakeGrid(3, 3);
    // These keep the border edge in the direction its own triangle runs it. A border edge has one
    // triangle, so the search finds a single match and needs no early exit.
    int a = -1, b = -1;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k)
            if ((t.Corner(k) == 1 && t.Corner((k + 1) % 3) == 2) || (t.Corner(k) == 2 && t.Corner((k + 1) % 3) == 1)) {
                a = t.Corner(k);
                b = t.Corner((k + 1) % 3);
            }
    CORVAPt p;
    p.x = apex.x;
    p.y = apex.y;
    p.z = apex.z;
    mesh.m_vPoints.push_back(p);
    // The flap runs the shared edge from b to a, against the grid's triangle, which keeps the
    // orientation consistent. The apex was pushed first and has index 16; the mesh now holds 17
    // points and 19 triangles.
    mesh.m_vTriangles.emplace_back(b, a, mesh.GetNumPoints() - 1);
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

// A closed tetrahedron (every triangle interior) and an isolated triangle.
CObjTriMesh TetrahedronAndLoneTriangle()
{
    // Points 0 to 3 form the tetrahedron, 4 to 6 the lone triangle. The normals of neighbouring
    // tetrahedron faces are 90 or about 125 degrees apart. The lone triangle has three border
    // edges and no neighbour to be folded against.
    return MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}},
                    {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}, {4, 5, 6}});
}

void ExpectValid(const CObjTriMesh& mesh)
{
    // Unused vertices count as a failure too, so a function that deletes triangles must also drop
    // the points they leave behind.
    const MeshCheck check = CheckMesh(mesh);
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.vertexManifold &&
                check.oriented && check.unusedVertices == 0)
        << check.Describe();
}

TEST(RemoveNeedlesAndCaps, CollapsesNeedlesAndFlipsCapsIntoValidMeshes)
{
    LogCapture log;
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();

    CObjTriMesh needles = NeedleGrid();
    CObjTriMesh out;
    // A cap angle of 0 leaves the cap pass out, so the lower triangle count comes from the needle
    // collapse.
    ASSERT_EQ(func.RemoveNeedlesAndCaps(needles, 0.1f, 0.0f, out), 0);
    EXPECT_LT(out.GetNumTriangles(), needles.GetNumTriangles());
    // The short edge joins two inner points, so collapsing it must leave the 12 rim edges alone.
    EXPECT_EQ(CheckMesh(out).boundaryEdges, CheckMesh(needles).boundaryEdges);
    ExpectValid(out);
    EXPECT_TRUE(log.Contains("swaps (caps)"));

    CObjTriMesh cap = CapQuad();
    ASSERT_GT(LargestAngle(cap), 170.0f * Deg);
    // A ratio of 0 leaves the needle pass out. The repair is one swap, from diagonal A-B to C-D:
    // still 2 triangles and 4 points, but the widest angle drops from about 174 to about 87
    // degrees. `out` still holds the first result and must be replaced in full.
    ASSERT_EQ(func.RemoveNeedlesAndCaps(cap, 0.0f, 150.0f * Deg, out), 0);
    EXPECT_EQ(out.GetNumTriangles(), 2);
    EXPECT_EQ(out.GetNumPoints(), 4);
    EXPECT_LT(LargestAngle(out), 150.0f * Deg);
    ExpectValid(out);
    EXPECT_EQ(CheckMesh(out).boundaryEdges, 4);
}

TEST(RemoveNeedlesAndCaps, NothingToDoGivesAnExactCopy)
{
    struct Case {
        const char* name;
        CObjTriMesh mesh;
        float ratio, angle;
    };
    std::vector<Case> cases;
    // Inside both limits: the edges are 1 and sqrt(2) long, a ratio of about 0.71, and the widest
    // angle is 90 degrees.
    cases.push_back({"clean grid", MakeGrid(3, 3), 0.1f, 150.0f * Deg});
    cases.push_back({"needles, no passes", NeedleGrid(), 0.0f, 0.0f});
    cases.push_back({"cap, no passes", CapQuad(), 0.0f, 0.0f});
    // With no points or triangles the call must still return 0 and log its summary line with zero
    // counts.
    cases.push_back({"empty", CObjTriMesh(), 0.1f, 150.0f * Deg});
    // The cap pass looks at the third corner only: the same cap at the first
    // corner is left alone.
    cases.push_back({"cap at the first corner",
                     MeshFrom({{0, 0, 0}, {2, 0, 0}, {1, 0.05f, 0}, {1, -1, 0}}, {{2, 0, 1}, {1, 0, 3}}), 0.0f,
                     150.0f * Deg});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        CORVAMeshFunc func;
        func.m_pMonitor = log.Monitor();
        for (size_t i = 0; i < c.mesh.m_vPoints.size(); ++i)
            c.mesh.m_vPoints[i].tag = static_cast<int32_t>(i) * 3;   // a rewrite would lose these
        CObjTriMesh out;
        ASSERT_EQ(func.RemoveNeedlesAndCaps(c.mesh, c.ratio, c.angle, out), 0);
        EXPECT_TRUE(SameMesh(out, c.mesh));
        EXPECT_TRUE(log.Contains("0 edge collapses (needles), 0 swaps (caps)\n"));
    }
}

TEST(RemoveFoldedBorderTriangles, DeletesOnlyBorderTrianglesFoldedPastTheAngle)
{
    struct Case {
        const char* name;
        CObjTriMesh mesh;
        float angle;
        int removed;
    };
    // A flap of height 0.5 tilted by 45 degrees: s = 0.7071 * 0.5 = 0.354, so the apex lies 0.354
    // out and 0.354 up, which is 0.5 from the shared edge.
    const float s = std::sqrt(0.5f) * 0.5f;
    std::vector<Case> cases;
    // The apex lies 0.5 inward and 0.01 above the grid, which turns the flap's normal by about 179
    // degrees against its neighbour's.
    cases.push_back({"flap folded back over the grid", GridWithFlap({1.5f, 0.5f, 0.01f}), 90.0f * Deg, 1});
    cases.push_back({"flap at 45 degrees", GridWithFlap({1.5f, -s, s}), 90.0f * Deg, 0});
    cases.push_back({"flat flap", GridWithFlap({1.5f, -0.5f, 0.0f}), 90.0f * Deg, 0});
    // At 0.01 degrees nearly any bend is a fold. The tetrahedron still keeps its triangles because
    // it has no border, and the lone triangle stays because nothing lies across its edges.
    cases.push_back({"interior and isolated, tiny angle", TetrahedronAndLoneTriangle(), 0.01f * Deg, 0});
    cases.push_back({"interior and isolated, 90 degrees", TetrahedronAndLoneTriangle(), 90.0f * Deg, 0});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        CORVAMeshFunc func;
        const int before = c.mesh.GetNumTriangles();
        CObjTriMesh out;
        EXPECT_EQ(func.RemoveFoldedBorderTriangles(c.mesh, c.angle, out), 0);
        EXPECT_EQ(out.GetNumTriangles(), before - c.removed);
        ExpectValid(out);
        for (const CORVAMeshTri& t : out.m_vTriangles)
            EXPECT_EQ(t.tag, 0);

        // In place gives the same mesh.
        CObjTriMesh inPlace = c.mesh;
        // Source and output are the same object, so the pass must not overwrite what it still has
        // to read.
        EXPECT_EQ(func.RemoveFoldedBorderTriangles(inPlace, c.angle, inPlace), 0);
        EXPECT_EQ(inPlace.GetNumTriangles(), before - c.removed);
        EXPECT_EQ(inPlace.GetNumPoints(), out.GetNumPoints());
        ExpectValid(inPlace);
    }
}

TEST(CorrectFoldOvers, RemovesAFoldedBorderFlapAndKeepsACleanMesh)
{
    CORVAMeshFunc func;
    CObjTriMesh folded = GridWithFlap({1.5f, 0.5f, 0.01f});
    CObjTriMesh out;
    ASSERT_EQ(func.CorrectFoldOvers(folded, 90.0f * Deg, out), 0);
    // 19 triangles less the flap make 18, and without its apex the 17 points are the grid's 16
    // again.
    EXPECT_EQ(out.GetNumTriangles(), 18);
    EXPECT_EQ(out.GetNumPoints(), 16);
    ExpectValid(out);
    // The result carries its neighbour tables, so a caller can use them without a rebuild.
    EXPECT_NE(out.GetMeshEdges(), nullptr);

    CObjTriMesh clean = MakeGrid(3, 3);
    ASSERT_EQ(func.CorrectFoldOvers(clean, 90.0f * Deg, out), 0);
    EXPECT_TRUE(SameMesh(out, clean));
    ExpectValid(out);
}

// The same points, triangles, tags and normals, and tables for them.
void ExpectSameResult(const CObjTriMesh& inPlace, const CObjTriMesh& copied)
{
    EXPECT_TRUE(SameMesh(inPlace, copied));
    // An ASSERT here leaves this helper, not the test that called it. It guards the loop below,
    // which indexes both point lists by one size.
    ASSERT_EQ(inPlace.GetNumPoints(), copied.GetNumPoints());
    for (size_t i = 0; i < inPlace.m_vPoints.size(); ++i) {
        const CORVAPt& p = inPlace.m_vPoints[i];
        const CORVAPt& q = copied.m_vPoints[i];
        EXPECT_TRUE(p.nx == q.nx && p.ny == q.ny && p.nz == q.nz) << "point " << i;
    }
    for (size_t t = 0; t < inPlace.m_vTriangles.size() && t < copied.m_vTriangles.size(); ++t) {
        const CORVAMeshTri& s = inPlace.m_vTriangles[t];
        const CORVAMeshTri& u = copied.m_vTriangles[t];
        EXPECT_TRUE(s.nx == u.nx && s.ny == u.ny && s.nz == u.nz) << "triangle " << t;
    }
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(inPlace.m_fBBox[k], copied.m_fBBox[k]);
    const CORVAMeshEdges* edges = inPlace.GetMeshEdges();
    ASSERT_NE(edges, nullptr);
    // The tables are judged against a fresh build on a copy, since rebuilding the mesh itself
    // would overwrite what is being checked. Tables kept from before a triangle was removed would
    // differ.
    CObjTriMesh rebuilt = inPlace;
    const CORVAMeshEdges* fresh = rebuilt.RebuildMeshEdges();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(edges->m_vNeighbours, fresh->m_vNeighbours);
    EXPECT_EQ(edges->m_vVertexOffsets, fresh->m_vVertexOffsets);
}

TEST(CorrectFoldOvers, InPlaceGivesWhatACopyGets)
{
    struct Case {
        const char* name;
        CObjTriMesh mesh;
        float angle;
    };
    // A flap to remove; a clean grid, with and without its tables (the
    // in-place pass keeps or builds them); a closed tetrahedron beside a lone
    // triangle at an angle that folds every interior edge.
    // Point normals left stale: a pass that keeps the tables must still
    // renew them.
    CObjTriMesh withTables = MakeGrid(3, 3);
    for (CORVAPt& p : withTables.m_vPoints)
        p.nx = p.ny = p.nz = 0.0f;
    withTables.RebuildMeshEdges();
    const Case cases[] = {
        {"flap", GridWithFlap({1.5f, 0.5f, 0.01f}), 90.0f * Deg},
        {"clean", MakeGrid(3, 3), 90.0f * Deg},
        {"clean with tables", withTables, 90.0f * Deg},
        {"tetrahedron", TetrahedronAndLoneTriangle(), 60.0f * Deg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CORVAMeshFunc func;
        CObjTriMesh source = c.mesh, copied;
        ASSERT_EQ(func.CorrectFoldOvers(source, c.angle, copied), 0);
        CObjTriMesh inPlace = c.mesh;
        if (c.mesh.GetMeshEdges())
            inPlace.RebuildMeshEdges();
        ASSERT_EQ(func.CorrectFoldOvers(inPlace, c.angle, inPlace), 0);
        ExpectSameResult(inPlace, copied);
        ExpectValid(inPlace);

        // With its normals current and said to be, the pass gives the same.
        CObjTriMesh trusted = c.mesh;
        // The last argument of the call below states that the normals are current, so they have to
        // be made current first: the case with tables starts with zero point normals.
        trusted.UpdateNormals();
        if (c.mesh.GetMeshEdges())
            trusted.RebuildMeshEdges();
        ASSERT_EQ(func.CorrectFoldOvers(trusted, c.angle, trusted, true), 0);
        ExpectSameResult(trusted, copied);
    }
}

// The repair as the structure does it on every mesh: built and repaired;
// the border pass then runs on the written mesh where it flipped anything,
// else on the input (in place when the repair runs in place).
CObjTriMesh RepairedByTheStructure(CObjTriMesh mesh, float angle, bool inPlace)
{
    // Reference route for CorrectFoldOvers, which builds the structure whatever the mesh. `mesh`
    // is a copy, so the in-place branch can change and return it without touching the caller's.
    CORVAHalfEdgeStructure he;
    he.BuildFromMesh(mesh);
    CObjTriMesh out;
    // A positive result means edges were flipped, and then the structure holds the current
    // triangles. Otherwise nothing is written back and the border pass starts from the input with
    // its own numbering.
    if (he.RepairFoldOversRepeated(angle) > 0) {
        he.WriteToMesh(out);
        // Tables first, then the normals taken from the adjacency, then the border pass, which
        // judges folds by the angle between normals.
        out.RebuildMeshEdges();
        out.UpdateNormalsFromAdjacency();
        CORVAMeshFunc().RemoveFoldedBorderTriangles(out, angle, out);
    } else if (inPlace) {
        CORVAMeshFunc().RemoveFoldedBorderTriangles(mesh, angle, mesh);
        return mesh;
    } else {
        CORVAMeshFunc().RemoveFoldedBorderTriangles(mesh, angle, out);
    }
    return out;
}

TEST(CorrectFoldOvers, SkipsTheStructureOnlyWhereItWouldFlipNothing)
{
    struct Case {
        const char* name;
        CObjTriMesh mesh;
        float angle;
        bool flips;
    };
    // The repair reads the stored triangle normals: one turned over inside
    // the grid makes a fold-over at each of its edges, one at the border
    // only two (no fold-over), and zero normals fold everywhere at 60
    // degrees (a dot of 0 is at most cos 60) but nowhere at 90 (cos 90 is
    // just below 0 in single precision).
    const auto grid = [](int turned, bool zero) {
        CObjTriMesh mesh = MakeGrid(3, 3);
        mesh.UpdateNormals();
        for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t) {
            CORVAMeshTri& tri = mesh.m_vTriangles[t];
            // Scales the true normals by 1, -1 or 0 and leaves points and corners alone, so the
            // fold exists in the stored normals but not in the shape. A `turned` of -1 matches no
            // triangle and gives the clean grid.
            const float f = zero ? 0.0f : static_cast<int>(t) == turned ? -1.0f : 1.0f;
            tri.nx *= f;
            tri.ny *= f;
            tri.nz *= f;
        }
        return mesh;
    };
    // Triangle 8 is the lower one of the centre cell, triangle 0 a corner's.
    const Case cases[] = {
        {"flap", GridWithFlap({1.5f, 0.5f, 0.01f}), 90.0f * Deg, false},
        {"clean", grid(-1, false), 90.0f * Deg, false},
        {"tetrahedron", TetrahedronAndLoneTriangle(), 60.0f * Deg, false},
        {"inner normal turned over", grid(8, false), 90.0f * Deg, true},
        {"border normal turned over", grid(0, false), 90.0f * Deg, false},
        {"zero normals at 60 degrees", grid(-1, true), 60.0f * Deg, true},
        {"zero normals at 90 degrees", grid(-1, true), 90.0f * Deg, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CORVAHalfEdgeStructure he;
        CObjTriMesh probe = c.mesh;
        he.BuildFromMesh(probe);
        // Confirms the premise of the case, so that the comparisons below cover both ways. The
        // flap is left to the border pass. The tetrahedron folds at each edge, but the two corners
        // opposite an edge are already joined, so a flip would double that edge.
        EXPECT_EQ(he.RepairFoldOversRepeated(c.angle) > 0, c.flips);
        CObjTriMesh source = c.mesh, out;
        ASSERT_EQ(CORVAMeshFunc().CorrectFoldOvers(source, c.angle, out), 0);
        EXPECT_TRUE(SameMesh(out, RepairedByTheStructure(c.mesh, c.angle, false)));
        CObjTriMesh inPlace = c.mesh;
        ASSERT_EQ(CORVAMeshFunc().CorrectFoldOvers(inPlace, c.angle, inPlace), 0);
        EXPECT_TRUE(SameMesh(inPlace, RepairedByTheStructure(c.mesh, c.angle, true)));
    }
}

TEST(WeldPointsByTag, WeldsEqualTagsAndDropsTrianglesThatCollapse)
{
    CORVAMeshFunc func;
    CObjTriMesh out;

    // Flag 0: only the triangle naming a vertex twice goes.
    CObjTriMesh repeated = MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 3, 3}});
    EXPECT_EQ(func.WeldPointsByTag(repeated, 0, out), 0);
    // Triangle (1, 3, 3) goes, and point 3, which no other triangle uses, goes with it.
    EXPECT_EQ(out.GetNumTriangles(), 1);
    EXPECT_EQ(out.GetNumPoints(), 3);

    // Flag 1 with all tags distinct changes no index.
    CObjTriMesh grid = MakeGrid(2, 2);
    // Tags fall from 100 to 92 over the nine points, so a weld that sorts by tag and lets the
    // sorted order reach the indices would fail below.
    for (size_t i = 0; i < grid.m_vPoints.size(); ++i)
        grid.m_vPoints[i].tag = 100 - static_cast<int32_t>(i);
    EXPECT_EQ(func.WeldPointsByTag(grid, 1, out), 0);
    ASSERT_EQ(out.GetNumTriangles(), grid.GetNumTriangles());
    for (size_t t = 0; t < grid.m_vTriangles.size(); ++t) {
        EXPECT_EQ(out.m_vTriangles[t].i0, grid.m_vTriangles[t].i0);
        EXPECT_EQ(out.m_vTriangles[t].i1, grid.m_vTriangles[t].i1);
        EXPECT_EQ(out.m_vTriangles[t].i2, grid.m_vTriangles[t].i2);
    }

    // Two points of one triangle welded: that triangle goes, its partner stays
    // with the first point of the tag.
    CObjTriMesh pair = MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 0}, {6, 5, 0}, {5, 6, 0}},
                                {{0, 1, 2}, {3, 4, 5}});
    // Points 1 and 2 share tag 8, so (0, 1, 2) becomes (0, 1, 1) and is dropped, while (3, 4, 5)
    // stays.
    const int32_t tags[] = {7, 8, 8, 9, 10, 11};
    for (size_t i = 0; i < pair.m_vPoints.size(); ++i)
        pair.m_vPoints[i].tag = tags[i];
    EXPECT_EQ(func.WeldPointsByTag(pair, 1, out), 0);
    ASSERT_EQ(out.GetNumTriangles(), 1);
    EXPECT_EQ(out.GetNumPoints(), 3);
    ExpectValid(out);
    // The index must still lead to the old point 3 at x = 5, although dropping points 0 to 2 has
    // shifted the numbering.
    EXPECT_EQ(out.m_vPoints[out.m_vTriangles[0].i0].x, 5.0f);
}

// ---- commands ---------------------------------------------------------------------------

namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogModel;

// A document and a scripted user interface for the commands. Members are destroyed in reverse
// order, so the override that refers to `doc` ends before `doc` does, and `services` outlives
// both.
class DegenerateCommandTest : public ::testing::Test {
protected:
    CObjTriMesh* AddMesh(CObjTriMesh shape)
    {
        auto* mesh = new CObjTriMesh(std::move(shape));
        mesh->SetName("Scan");
        mesh->SetDisplayMode(dispWireframe);
        doc.AddObject(nullptr, mesh, 0);
        return mesh;
    }
    CObjTriMesh* Last() { return dynamic_cast<CObjTriMesh*>(doc.GetObjects().GetLast()); }

    // After Undo the document holds exactly the source again.
    void ExpectUndoRestores(CObjTriMesh* source)
    {
        // One Undo must take back the whole command. Pointers are compared, so the original object
        // has to return, not an equal copy.
        doc.m_Undo.Undo();
        EXPECT_EQ(doc.GetObjects().GetCount(), 1);
        EXPECT_EQ(doc.GetObjects().GetFirst(), source);
    }

    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
};

TEST_F(DegenerateCommandTest, RemoveDegenerateTrianglesAsksTwoValuesAndReplacesTheMesh)
{
    CObjTriMesh* mesh = AddMesh(NeedleGrid());
    // The handler runs inside the command and must be queued before it. It checks the offered
    // defaults; returning true accepts the dialog, false cancels it.
    services.ui.ExpectDialog(dlg::DoubleParamTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Remove Degenerate Tris");
        EXPECT_EQ(m.Field(dlg::DoubleParamFirstValue).label, "Max ratio:");
        EXPECT_EQ(m.GetText(dlg::DoubleParamFirstUnit), "");
        EXPECT_EQ(m.Field(dlg::DoubleParamSecondValue).label, "Max angle:");
        EXPECT_EQ(m.GetText(dlg::DoubleParamSecondUnit), "\u00B0");
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(dlg::DoubleParamFirstValue)), 0.1f);
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(dlg::DoubleParamSecondValue)), 150.0f);
        EXPECT_FALSE(m.GetBool(dlg::DoubleParamKeepOldData));
        return true;
    });
    CORVAMeshFunc().RemoveDegenerateTrianglesCommand({mesh});
    ASSERT_EQ(doc.GetObjects().GetCount(), 1);
    CObjTriMesh* result = Last();
    ASSERT_NE(result, nullptr);
    // The result is a new object. The source has left the document but is still read below, as the
    // undo step has to keep it alive.
    ASSERT_NE(result, mesh);
    EXPECT_EQ(result->GetStatus(), "Cleaned");
    EXPECT_EQ(result->GetDisplayMode(), dispWireframe);
    EXPECT_LT(result->GetNumTriangles(), mesh->GetNumTriangles());
    ExpectValid(*result);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Remove Degenerate Triangles");
    EXPECT_TRUE(services.ui.Done());
    ExpectUndoRestores(mesh);
}

TEST_F(DegenerateCommandTest, CorrectFoldOversKeepsTheSourceWhenTold)
{
    CObjTriMesh* mesh = AddMesh(GridWithFlap({1.5f, 0.5f, 0.01f}));
    services.ui.ExpectDialog(dlg::SingleParamTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Correct Fold-Overs");
        EXPECT_EQ(m.Field(dlg::SingleParamValue).label, "Max allowed normal angle:");
        // The unit text ends in five spaces, and the comparison is exact.
        EXPECT_EQ(m.GetText(dlg::SingleParamUnit), "\u00B0     ");
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(dlg::SingleParamValue)), 90.0f);
        // With this set the source stays and the result is added behind it, which makes two
        // objects until Undo.
        m.SetBool(dlg::SingleParamKeepOldData, true);
        return true;
    });
    CORVAMeshFunc().CorrectFoldOversCommand({mesh});
    ASSERT_EQ(doc.GetObjects().GetCount(), 2);
    CObjTriMesh* result = Last();
    EXPECT_EQ(result->GetStatus(), "Cleaned");
    EXPECT_EQ(result->GetNumTriangles(), mesh->GetNumTriangles() - 1);   // the flap
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Correct fold-overs");
    ExpectUndoRestores(mesh);

    // An angle of 0 would fold everything: refused, nothing changes.
    services.ui.ExpectDialog(dlg::SingleParamTemplate, [](DialogModel& m) {
        m.SetFloat(dlg::SingleParamValue, 0.0);
        return true;
    });
    services.ui.ExpectMessage("The normal angle must be greater than 0!");
    CORVAMeshFunc().CorrectFoldOversCommand({mesh});
    EXPECT_EQ(doc.GetObjects().GetCount(), 1);
    EXPECT_TRUE(services.ui.Done());
}

TEST_F(DegenerateCommandTest, RemoveSkinnyTrianglesScalesTheLengthByTheAverageEdge)
{
    CObjTriMesh grid = MakeGrid(4, 4);
    int inner = -1;
    for (int t = 0; t < grid.GetNumTriangles() && inner < 0; ++t) {
        float c[3];
        grid.GetTriangleCenter(t, c);
        // Picks a triangle in the cell from (1, 1) to (2, 2). Its corners are inner points of the
        // 4 x 4 grid, so collapsing it leaves the rim alone.
        if (c[0] > 1.0f && c[0] < 2.0f && c[1] > 1.0f && c[1] < 2.0f)
            inner = t;
    }
    ASSERT_GE(inner, 0);
    // Triangle `inner` shrunk to 5 % of its size about its centroid.
    float c[3];
    grid.GetTriangleCenter(inner, c);
    for (int k = 0; k < 3; ++k) {
        CORVAPt& p = grid.m_vPoints[grid.m_vTriangles[inner].Corner(k)];
        // Edges of 1 and sqrt(2) shrink to 0.05 and about 0.07, below the limit of 0.15 * 1.1 =
        // 0.165 that the dialog value gives; the other edges stay well above it.
        p.x = c[0] + 0.05f * (p.x - c[0]);
        p.y = c[1] + 0.05f * (p.y - c[1]);
    }
    grid.UpdateNormals(false);
    grid.ComputeBoundingBox();
    CObjTriMesh* mesh = AddMesh(grid);
    services.ui.ExpectDialog(dlg::RemoveSkinnyTrisTemplate, [](DialogModel& m) {
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(dlg::RemoveSkinnyTrisEdgeLength)), 0.7f);
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(dlg::RemoveSkinnyTrisAltitude)), 0.8f);
        EXPECT_FALSE(m.GetBool(dlg::RemoveSkinnyTrisKeepOldData));
        m.SetFloat(dlg::RemoveSkinnyTrisEdgeLength, 0.15);   // times an average edge of about 1.1
        return true;
    });
    CORVAMeshFunc().RemoveSkinnyTrianglesCommand({mesh});
    ASSERT_EQ(doc.GetObjects().GetCount(), 1);
    CObjTriMesh* result = Last();
    EXPECT_EQ(result->GetStatus(), "Warped");
    EXPECT_EQ(result->GetDisplayMode(), dispWireframe);
    // Drawing the small triangle together to one point removes it and the three triangles across
    // its edges: 32 - 4 = 28.
    EXPECT_EQ(result->GetNumTriangles(), 28);
    ExpectValid(*result);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Remove Skinny Triangles");
    ExpectUndoRestores(mesh);

    // A length of 0 or below is refused; Cancel changes nothing.
    for (double length : {0.0, -0.7}) {
        // Zero is refused just like a negative length, after the dialog has been accepted. The
        // mesh is the one that Undo brought back.
        services.ui.ExpectDialog(dlg::RemoveSkinnyTrisTemplate, [length](DialogModel& m) {
            m.SetFloat(dlg::RemoveSkinnyTrisEdgeLength, length);
            return true;
        });
        services.ui.ExpectMessage("The minimal edge length must be greater than 0!");
        CORVAMeshFunc().RemoveSkinnyTrianglesCommand({mesh});
    }
    services.ui.ExpectDialog(dlg::RemoveSkinnyTrisTemplate, [](DialogModel&) { return false; });
    CORVAMeshFunc().RemoveSkinnyTrianglesCommand({mesh});
    EXPECT_EQ(doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(doc.GetObjects().GetFirst(), mesh);
    EXPECT_TRUE(services.ui.Done());
}

}   // namespace
