/*
 * Checks the polylines that CORVAMeshFunc gets by cutting a mesh with a plane, once with the full
 * tracer and once with the grid variant. Each point's tag says where it came from, either as an
 * edge code (3 * triangle + corner) or as a plain triangle index, and the helpers use the code to
 * test the point against that very edge. A table of planes runs both variants on the same mesh and
 * compares their pieces; the other tests cover closing, tag modes, single-curve calls, misses and
 * the radius. The pieces come back as raw pointers, which the tests release with DeleteAll.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "mesh/MeshFuncTestSupport.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

// An absolute limit, fitted to the small shapes used here.
constexpr float Tolerance = 1e-5f;

// The result is scaled by the length of the normal: with a normal of length 2, a point 0.1 above
// the plane gives 0.2.
float SignedDistance(const CORVAPt& p, const float* point, const float* normal)
{
    return (p.x - point[0]) * normal[0] + (p.y - point[1]) * normal[1] + (p.z - point[2]) * normal[2];
}

bool SamePosition(const CORVAPt& a, const CORVAPt& b)
{
    return std::fabs(a.x - b.x) < Tolerance && std::fabs(a.y - b.y) < Tolerance && std::fabs(a.z - b.z) < Tolerance;
}

// Every point lies on the plane and on the mesh edge its code names.
::testing::AssertionResult PointsOnPlaneAndEdges(const CObjTriMesh& mesh, const CObjPtCloud& cloud, const float* point,
                                                 const float* normal)
{
    for (size_t i = 0; i < cloud.m_vPoints.size(); ++i) {
        const CORVAPt& p = cloud.m_vPoints[i];
        if (std::fabs(SignedDistance(p, point, normal)) > Tolerance)
            return ::testing::AssertionFailure() << "point " << i << " lies off the plane";
        // Codes run from 0 to 3 * triangles - 1. The check comes first because the code is used as
        // an index right after.
        if (p.tag < 0 || p.tag >= 3 * mesh.GetNumTriangles())
            return ::testing::AssertionFailure() << "point " << i << " has no edge code: " << p.tag;
        // Code 7, for example, is triangle 2 and corner 1, so the edge from corner 1 to corner 2.
        // Code 8 is the edge from corner 2 back to corner 0.
        const CORVAMeshTri& tri = mesh.m_vTriangles[p.tag / 3];
        const CORVAPt& a = mesh.m_vPoints[tri.Corner(p.tag % 3)];
        const CORVAPt& b = mesh.m_vPoints[tri.Corner((p.tag % 3 + 1) % 3)];
        const float ab[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        const float ap[3] = {p.x - a.x, p.y - a.y, p.z - a.z};
        // The length of this cross product is the point's distance from the edge's line times the
        // edge's length, so it vanishes for points on the line.
        const float cross[3] = {ab[1] * ap[2] - ab[2] * ap[1], ab[2] * ap[0] - ab[0] * ap[2],
                                ab[0] * ap[1] - ab[1] * ap[0]};
        // Tells where along the edge the point lies: 0 at a, len2 at b. On an edge of length 2,
        // the midpoint gives 2 out of 4.
        const float dot = ab[0] * ap[0] + ab[1] * ap[1] + ab[2] * ap[2];
        const float len2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
        if (std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]) > Tolerance ||
            dot < -Tolerance || dot > len2 + Tolerance)
            return ::testing::AssertionFailure() << "point " << i << " is not on edge " << p.tag;
    }
    return ::testing::AssertionSuccess();
}

bool IsClosed(const CObjPtCloud& cloud)
{
    // Closed means that the last point repeats the first. A piece whose points all coincide counts
    // as closed too, as in the row that touches the apex.
    return cloud.GetNumPoints() > 2 && SamePosition(cloud.m_vPoints.front(), cloud.m_vPoints.back());
}

struct SectionCase {
    std::string name;
    // A plain function pointer without parameters, which is why the shapes that take arguments are
    // wrapped in the small functions below.
    CObjTriMesh (*make)();
    float point[3];
    float normal[3];
    std::vector<int> pointCounts;   // full tracer, per piece in order
    std::vector<bool> closed;
    // False does not mean merely different pieces: the test then expects the grid variant to
    // return none at all.
    bool gridAgrees;   // grid variant gives the same pieces (counts and closedness)
};

CObjTriMesh Tetrahedron() { return MakeTetrahedron(); }
CObjTriMesh Cube() { return MakeCube(1.0f); }
CObjTriMesh Strip() { return MakeStrip(3); }

const std::vector<SectionCase>& Cases()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<SectionCase> cases = {
        // Three crossed edges around the apex: a closed triangle.
        {"tetrahedron", Tetrahedron, {0, 0, 0.5f}, {0, 0, 1}, {4}, {true}, true},
        // A normal of length 2 gives the same section.
        {"tetrahedron long normal", Tetrahedron, {0, 0, 0.5f}, {0, 0, 2}, {4}, {true}, true},
        // Four sides of two triangles each: eight crossings and the closing copy.
        {"cube", Cube, {0.5f, 0.5f, 0.5f}, {0, 0, 1}, {9}, {true}, true},
        // One quad crossed: boundary, diagonal, boundary.
        {"open strip", Strip, {1.5f, 0, 0}, {1, 0, 0}, {3}, {false}, true},
        // Through vertices 2 and 3: they count as positive, so the first quad is crossed
        // and the section runs along its right edge; the grid counts only d > 0 and
        // finds the second quad, which the tracer does not cross.
        {"strip through vertices", Strip, {1, 0, 0}, {1, 0, 0}, {3}, {false}, false},
        // Touching the apex from below: a piece whose points all lie at the apex.
        {"tetrahedron touched at apex", Tetrahedron, {0, 0, 1}, {0, 0, 1}, {4}, {true}, false},
        {"plane missing the mesh", Cube, {0, 0, 5}, {0, 0, 1}, {}, {}, true},
        // Every vertex on the positive side (d >= 0): nothing.
        {"plane along the strip's edge", Strip, {0, 0, 0}, {1, 0, 0}, {}, {}, true},
    };
    return cases;
}

TEST(CORVAMeshFuncSections, TableOfPlanes)
{
    for (const SectionCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        CObjTriMesh mesh = c.make();
        // The tags 100, 101, ... differ from the triangle indices, so any change the tracer leaves
        // behind in the mesh shows up in the check after the call.
        for (int t = 0; t < mesh.GetNumTriangles(); ++t)
            mesh.m_vTriangles[t].tag = 100 + t;

        CORVAMeshFunc func;
        std::vector<CObjPtCloud*> full;
        // With true as the last argument the points carry edge codes; with false they carry
        // triangle indices.
        func.IntersectWithPlane(mesh, c.point, c.normal, full, true);
        for (int t = 0; t < mesh.GetNumTriangles(); ++t)
            EXPECT_EQ(mesh.m_vTriangles[t].tag, 100 + t);
        // Must hold before the loop, which reads pointCounts and closed with the same index.
        ASSERT_EQ(full.size(), c.pointCounts.size());
        for (size_t i = 0; i < full.size(); ++i) {
            EXPECT_EQ(full[i]->GetNumPoints(), c.pointCounts[i]);
            EXPECT_EQ(IsClosed(*full[i]), c.closed[i]);
            EXPECT_TRUE(PointsOnPlaneAndEdges(mesh, *full[i], c.point, c.normal));
            for (const CORVAPt& p : full[i]->m_vPoints) {
                EXPECT_EQ(p.colour, CORVAPt::DefaultColour);
                // Section points are expected to keep a zero normal component; they do not take
                // over the mesh's normals.
                EXPECT_EQ(p.nx, 0.0f);
            }
        }

        std::vector<CObjPtCloud*> grid;
        func.IntersectWithPlaneByGrid(mesh, c.point, c.normal, grid, true);
        if (c.gridAgrees) {
            ASSERT_EQ(grid.size(), full.size());
            for (size_t i = 0; i < grid.size(); ++i) {
                EXPECT_EQ(grid[i]->GetNumPoints(), full[i]->GetNumPoints());
                EXPECT_EQ(IsClosed(*grid[i]), IsClosed(*full[i]));
                // Grid tags name edges of the full mesh.
                EXPECT_TRUE(PointsOnPlaneAndEdges(mesh, *grid[i], c.point, c.normal));
            }
        } else {
            EXPECT_TRUE(grid.empty());
        }
        DeleteAll(full);
        DeleteAll(grid);
    }
}

TEST(CORVAMeshFuncSections, ClosedPieceEndsOnTheEdgeItStartedFrom)
{
    CObjTriMesh mesh = MakeCube(1.0f);
    const float point[3] = {0.5f, 0.5f, 0.5f};
    const float normal[3] = {0, 0, 1};
    CORVAMeshFunc func;
    std::vector<CObjPtCloud*> pieces;
    func.IntersectWithPlane(mesh, point, normal, pieces, true);
    ASSERT_EQ(pieces.size(), 1u);
    const int first = pieces[0]->m_vPoints.front().tag;
    const int last = pieces[0]->m_vPoints.back().tag;
    // The closing copy lies on the same edge as the first point but names it from the triangle on
    // the other side, so the two triangle indices differ.
    EXPECT_NE(first / 3, last / 3);
    // The edge table is built here, before GetMeshEdges is used to look up the neighbour across
    // the first point's edge.
    mesh.EnsureMeshEdges();
    EXPECT_EQ(mesh.GetMeshEdges()->GetNeighbour(first / 3, first % 3), &mesh.m_vTriangles[last / 3]);
    // Each crossed edge appears once, apart from the closing copy.
    for (int i = 0; i + 1 < pieces[0]->GetNumPoints(); ++i)
        for (int j = i + 1; j + 1 < pieces[0]->GetNumPoints(); ++j)
            EXPECT_FALSE(SamePosition(pieces[0]->m_vPoints[i], pieces[0]->m_vPoints[j])) << i << " " << j;
    DeleteAll(pieces);
}

TEST(CORVAMeshFuncSections, TrianglesInsteadOfEdgeCodes)
{
    for (bool byGrid : {false, true}) {
        SCOPED_TRACE(byGrid ? "grid" : "full");
        CObjTriMesh mesh = MakeCube(1.0f);
        const float point[3] = {0.5f, 0.5f, 0.3f};
        // The slight tilt makes the section run from z = 0.35 at x = 0 to z = 0.25 at x = 1. It
        // stays between bottom and top, so one closed piece is expected.
        const float normal[3] = {0.1f, 0, 1};
        CORVAMeshFunc func;
        std::vector<CObjPtCloud*> codes;
        std::vector<CObjPtCloud*> triangles;
        if (byGrid) {
            func.IntersectWithPlaneByGrid(mesh, point, normal, codes, true);
            func.IntersectWithPlaneByGrid(mesh, point, normal, triangles, false);
        } else {
            func.IntersectWithPlane(mesh, point, normal, codes, true);
            func.IntersectWithPlane(mesh, point, normal, triangles, false);
        }
        ASSERT_EQ(codes.size(), 1u);
        ASSERT_EQ(triangles.size(), 1u);
        ASSERT_EQ(codes[0]->GetNumPoints(), triangles[0]->GetNumPoints());
        // Both runs must give the same points in the same order; only the tag is reduced. Edge
        // code 7 becomes triangle 2.
        for (int i = 0; i < codes[0]->GetNumPoints(); ++i)
            EXPECT_EQ(triangles[0]->m_vPoints[i].tag, codes[0]->m_vPoints[i].tag / 3);
        DeleteAll(codes);
        DeleteAll(triangles);
    }
}

TEST(CORVAMeshFuncSections, SingleCurveVariants)
{
    CObjTriMesh mesh = MakeCube(1.0f);
    const float point[3] = {0.5f, 0.5f, 0.5f};
    const float normal[3] = {0, 0, 1};
    CORVAMeshFunc func;

    CObjPtCloud curve;
    func.GetPlaneSectionCurve(mesh, point, normal, curve);
    EXPECT_EQ(curve.GetNumPoints(), 9);
    EXPECT_TRUE(IsClosed(curve));

    CObjPtCloud byGrid;
    func.GetPlaneSectionCurveByGrid(mesh, point, normal, byGrid);
    EXPECT_EQ(byGrid.GetNumPoints(), 9);
    EXPECT_TRUE(IsClosed(byGrid));

    CObjPtCloud marked;
    // With a radius of -1 the whole curve comes back. With false as the last argument the tags
    // mark the ends: 1 on the first and last point, -1 on those between.
    func.GetPlaneSectionCurveNearPoint(mesh, point, normal, marked, -1.0f, false);
    ASSERT_EQ(marked.GetNumPoints(), 9);
    EXPECT_EQ(marked.m_vPoints.front().tag, 1);
    EXPECT_EQ(marked.m_vPoints.back().tag, 1);
    for (int i = 1; i + 1 < marked.GetNumPoints(); ++i)
        EXPECT_EQ(marked.m_vPoints[i].tag, -1);

    CObjPtCloud longest;
    // The same section, but true makes the tags triangle indices of the mesh that was passed in.
    func.GetPlaneSectionCurveNearPoint(mesh, point, normal, longest, -1.0f, true);
    ASSERT_EQ(longest.GetNumPoints(), 9);
    for (const CORVAPt& p : longest.m_vPoints) {
        ASSERT_GE(p.tag, 0);
        ASSERT_LT(p.tag, mesh.GetNumTriangles());
        // The triangle index names a side triangle of the full cube.
        const CORVAMeshTri& tri = mesh.m_vTriangles[p.tag];
        // Both start values lie outside the cube's range of 0 to 1, so the first corner replaces
        // them.
        float zMin = 2, zMax = -2;
        for (int k = 0; k < 3; ++k) {
            zMin = std::min(zMin, mesh.m_vPoints[tri.Corner(k)].z);
            zMax = std::max(zMax, mesh.m_vPoints[tri.Corner(k)].z);
        }
        // Rejects triangles of the top and bottom faces, whose corners all lie on one side of z =
        // 0.5.
        EXPECT_TRUE(zMin < 0.5f && zMax > 0.5f);
    }
}

TEST(CORVAMeshFuncSections, MissLeavesOutputsUnchanged)
{
    CObjTriMesh mesh = MakeCube(1.0f);
    const float point[3] = {0, 0, 7};
    const float normal[3] = {0, 0, 1};
    CORVAMeshFunc func;
    // A recognisable point placed in each output. One point with tag 42 afterwards shows that a
    // miss neither clears the cloud nor appends to it.
    CORVAPt keep;
    keep.x = 3;
    keep.tag = 42;
    CObjPtCloud a, b, c;
    a.AddPoint(keep);
    b.AddPoint(keep);
    c.AddPoint(keep);
    func.GetPlaneSectionCurve(mesh, point, normal, a);
    func.GetPlaneSectionCurveByGrid(mesh, point, normal, b);
    func.GetPlaneSectionCurveNearPoint(mesh, point, normal, c, 1.0f, true);
    for (CObjPtCloud* cloud : {&a, &b, &c}) {
        ASSERT_EQ(cloud->GetNumPoints(), 1);
        EXPECT_EQ(cloud->m_vPoints[0].tag, 42);
    }
    CObjTriMesh empty;
    std::vector<CObjPtCloud*> pieces;
    // Both variants write into the same vector, so one check covers them both.
    func.IntersectWithPlane(empty, point, normal, pieces, true);
    func.IntersectWithPlaneByGrid(empty, point, normal, pieces, true);
    EXPECT_TRUE(pieces.empty());
}

TEST(CORVAMeshFuncSections, NearPointRadiusKeepsTheNearPiece)
{
    // Two separate strips along y: a plane x = const cuts both; the radius keeps only the
    // one near the plane point.
    CObjTriMesh mesh =
        MeshFrom({{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}, {0, 10, 0}, {2, 10, 0}, {0, 11, 0}, {2, 11, 0}},
                 {{0, 1, 3}, {0, 3, 2}, {4, 5, 7}, {4, 7, 6}});
    // The point lies in the middle of the second strip, which spans y = 10 to 11; the first one
    // spans 0 to 1.
    const float point[3] = {1, 10.5f, 0};
    const float normal[3] = {1, 0, 0};
    CORVAMeshFunc func;
    std::vector<CObjPtCloud*> all;
    func.IntersectWithPlane(mesh, point, normal, all, false);
    EXPECT_EQ(all.size(), 2u);
    DeleteAll(all);

    CObjPtCloud near;
    // The near section has points at y = 10, 10.5 and 11, at most 0.5 from the plane point. The
    // closest point of the other one, at y = 1, is 9.5 away and so beyond the radius of 2.
    func.GetPlaneSectionCurveNearPoint(mesh, point, normal, near, 2.0f, true);
    ASSERT_EQ(near.GetNumPoints(), 3);
    for (const CORVAPt& p : near.m_vPoints) {
        EXPECT_GE(p.y, 10.0f - Tolerance);
        // Triangles 2 and 3 form the second strip. The tags must be indices into the full mesh,
        // not into a cut-out part of it.
        EXPECT_TRUE(p.tag == 2 || p.tag == 3);
    }
}

}   // namespace
