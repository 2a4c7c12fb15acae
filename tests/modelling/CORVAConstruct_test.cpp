/*
 * Checks the lettering that CORVAConstruct makes from text as outline polygons, as a flat mesh and
 * as an extruded solid. The helpers measure areas, border loops and border edges from the raw
 * points and triangles, so the tests can hold one result against another: the summed outline area
 * against the mesh area, and the solid's volume against its face area times the depth. Creation
 * calls return 0 on success and -1 when the text leaves nothing to draw. Most tests therefore
 * assert the return value before they read the output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "mesh/topology/CORVAMeshBoundaries.h"
#include "modelling/CORVAConstruct.h"
#include "modelling/TextPath.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

// Signed area of a closed polygon in the xy plane (counter-clockwise > 0).
double PolygonArea(const CObjPtCloud& polygon)
{
    // Shoelace sum: the modulo joins the last point to the first, so the polygon need not repeat
    // its first point. For the unit square (0,0), (1,0), (1,1), (0,1) the terms are 0, 1, 1, 0,
    // which gives 2 / 2 = 1. An empty polygon gives 0.
    double area = 0.0;
    const std::vector<CORVAPt>& p = polygon.m_vPoints;
    for (size_t i = 0; i < p.size(); ++i) {
        const CORVAPt &a = p[i], &b = p[(i + 1) % p.size()];
        area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return area / 2.0;
}

// Signed area of the mesh projected onto the xy plane. A triangle that faces down subtracts, so
// one flipped triangle already spoils a comparison with the outline area. Since z is ignored, the
// result is the true area only for a mesh that lies flat.
double MeshArea(const CObjTriMesh& mesh)
{
    double area = 0.0;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        const CORVAPt &a = mesh.m_vPoints[t.i0], &b = mesh.m_vPoints[t.i1], &c = mesh.m_vPoints[t.i2];
        area += 0.5 * ((static_cast<double>(b.x) - a.x) * (c.y - a.y) - (static_cast<double>(b.y) - a.y) * (c.x - a.x));
    }
    return area;
}

// The loops come back as heap objects that the caller owns, hence the deletes. The count returned
// is the one the boundary search reports.
int BoundaryLoops(CObjTriMesh& mesh)
{
    std::vector<CObjPtCloud*> loops;
    CORVAMeshBoundaries boundaries;
    const int n = boundaries.GetPartBoundaries(mesh, loops);
    for (CObjPtCloud* loop : loops)
        delete loop;
    return n;
}

// Longest edge of the mesh that has a triangle on one side only.
float LongestBorderEdge(const CObjTriMesh& mesh)
{
    // Edges are stored with their direction. In a consistently oriented mesh an inner edge appears
    // once each way, a border edge one way only: triangles (0,1,2) and (0,2,3) share 2-0 and 0-2,
    // and the other four edges have no reverse.
    std::vector<std::pair<int, int>> edges;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k)
            edges.emplace_back(t.Corner(k), t.Corner((k + 1) % 3));
    // The binary search for the reversed edge needs this order.
    std::sort(edges.begin(), edges.end());
    float longest = 0.0f;
    for (const auto& [a, b] : edges)
        if (!std::binary_search(edges.begin(), edges.end(), std::pair{b, a})) {
            const CORVAPt &p = mesh.m_vPoints[a], &q = mesh.m_vPoints[b];
            longest = std::max(longest, std::hypot(p.x - q.x, p.y - q.y, p.z - q.z));
        }
    return longest;
}

// Common checks for a flat text mesh: valid topology, ink that starts at x = 0 and y = 0 and
// reaches up to the height, all points in z = 0 and the stored normals facing up. The width is
// left open because it depends on the text.
void ExpectFlatLettering(CObjTriMesh& mesh, float height)
{
    const MeshCheck check = CheckMesh(mesh);
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.vertexManifold &&
                check.oriented && check.unusedVertices == 0)
        << check.Describe();
    // The box is filled as xmin, xmax, ymin, ymax, zmin, zmax, so indices 0, 2 and 3 are the left,
    // lower and upper limits.
    float box[6];
    mesh.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_NEAR(box[0], 0.0f, 1e-6f);
    EXPECT_NEAR(box[2], 0.0f, 1e-6f);
    EXPECT_NEAR(box[3], height, 1e-5f * height);
    for (const CORVAPt& p : mesh.m_vPoints)
        EXPECT_EQ(p.z, 0.0f);
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        EXPECT_GT(t.nz, 0.999f);
    EXPECT_NE(mesh.GetMeshEdges(), nullptr);
}

TEST(CORVAConstruct, EmptyTextAndBlanksGiveNoLettering)
{
    for (const std::string text : {"", " ", "    "}) {
        CORVAConstruct construct;
        std::vector<CObjPtCloud> polygons;
        EXPECT_EQ(construct.CreateTextPolygons(text, 1.0f, polygons), -1);
        EXPECT_TRUE(polygons.empty());
        // The mesh starts with content to show that a failing call leaves its output alone: the
        // tetrahedron's 4 triangles and 4 points must survive both calls.
        CObjTriMesh mesh = MakeTetrahedron();
        EXPECT_EQ(construct.CreateTextMesh(text, 1.0f, mesh), -1);
        EXPECT_EQ(construct.CreateTextSolid(text, 1.0f, 0.5f, 1.0f, mesh), -1);
        EXPECT_EQ(mesh.GetNumTriangles(), 4);
        EXPECT_EQ(mesh.GetNumPoints(), 4);
    }
}

struct GlyphCase {
    const char* text;
    int outlines;   // polygons, and boundary loops of the mesh
};

class TextMeshGlyphs : public ::testing::TestWithParam<GlyphCase> {};

// One polygon per outline, outer ones counter-clockwise and the largest;
// the counters stay holes in the mesh, which covers the area between.
TEST_P(TextMeshGlyphs, CountersStayHoles)
{
    const GlyphCase& c = GetParam();
    CORVAConstruct construct;
    std::vector<CObjPtCloud> polygons;
    ASSERT_EQ(construct.CreateTextPolygons(c.text, 1.0f, polygons), 0);
    // Stops the test on a wrong count, which also keeps front() below from reading an empty
    // vector.
    ASSERT_EQ(static_cast<int>(polygons.size()), c.outlines);
    double area = 0.0;
    for (const CObjPtCloud& p : polygons) {
        // Counters run clockwise and count negative, so the sum is the inked area that the mesh
        // must cover.
        area += PolygonArea(p);
        for (const CORVAPt& q : p.m_vPoints) {
            EXPECT_EQ(q.z, 0.0f);
            EXPECT_EQ(q.tag, 0);
            EXPECT_EQ(q.colour, 0x00D0D0C0u);
        }
    }
    EXPECT_GT(PolygonArea(polygons.front()), 0.0);
    CObjTriMesh mesh;
    ASSERT_EQ(construct.CreateTextMesh(c.text, 1.0f, mesh), 0);
    ExpectFlatLettering(mesh, 1.0f);
    EXPECT_EQ(BoundaryLoops(mesh), c.outlines);
    EXPECT_NEAR(MeshArea(mesh), area, 1e-4);
}

// "Orvena" has 9 outlines: one outer outline for each of its 6 letters plus the counters of O, e
// and a. The text doubles as the test's name suffix, so it must be unique and hold only characters
// that GoogleTest accepts in names.
INSTANTIATE_TEST_SUITE_P(Construct, TextMeshGlyphs,
                         ::testing::Values(GlyphCase{"o", 2}, GlyphCase{"A", 2}, GlyphCase{"B", 3}, GlyphCase{"8", 3},
                                           GlyphCase{"Orvena", 9}),
                         [](const ::testing::TestParamInfo<GlyphCase>& info) { return std::string(info.param.text); });

// The height is that of the text's ink: the x-height letters of "ace" fill
// it, while in "Ag" the capital stands on the baseline above the descender.
TEST(CORVAConstruct, HeightAppliesToTheInkOfTheText)
{
    CORVAConstruct construct;
    std::vector<CObjPtCloud> ace, ag;
    ASSERT_EQ(construct.CreateTextPolygons("ace", 2.0f, ace), 0);
    ASSERT_EQ(construct.CreateTextPolygons("Ag", 2.0f, ag), 0);
    const auto lowest = [](const CObjPtCloud& p) {
        float y = 1e30f;
        for (const CORVAPt& q : p.m_vPoints)
            y = std::min(y, q.y);
        return y;
    };
    // The front polygon is taken as the outer outline of the first letter. At height 2 the limits
    // are 0.1 and 0.3: the "a" reaches almost down to y = 0, while the descender of the "g" lifts
    // the "A" above 0.3.
    EXPECT_LT(lowest(ace.front()), 0.05f * 2.0f);
    EXPECT_GT(lowest(ag.front()), 0.15f * 2.0f);
    for (const std::string text : {"ace", "Ag"}) {
        CObjTriMesh mesh;
        ASSERT_EQ(construct.CreateTextMesh(text, 2.0f, mesh), 0);
        ExpectFlatLettering(mesh, 2.0f);
    }
}

TEST(CORVAConstruct, OutlinePiecesAreAtMostATenthOfTheHeight)
{
    for (const float height : {1.0f, 4.0f}) {
        CORVAConstruct construct;
        CObjTriMesh mesh;
        ASSERT_EQ(construct.CreateTextMesh("Orvena 1234", height, mesh), 0);
        EXPECT_LE(LongestBorderEdge(mesh), height / 10.0f * 1.00001f);
        // The lower bound keeps the pieces from being needlessly short. At height 4 the longest
        // one must lie between 0.2 and 0.4, so the limit has to scale with the height.
        EXPECT_GT(LongestBorderEdge(mesh), height / 20.0f);
    }
}

// Windows-1252 bytes: 0x9C is the ligature oe (three outlines), 0x81 has no
// character and draws the missing-glyph box (two).
TEST(CORVAConstruct, TextIsWindows1252)
{
    CORVAConstruct construct;
    std::vector<CObjPtCloud> oe, undefined, eAcute;
    ASSERT_EQ(construct.CreateTextPolygons("\x9C", 1.0f, oe), 0);
    ASSERT_EQ(construct.CreateTextPolygons("\x81", 1.0f, undefined), 0);
    ASSERT_EQ(construct.CreateTextPolygons("\xE9", 1.0f, eAcute), 0);
    EXPECT_EQ(oe.size(), 3u);
    EXPECT_EQ(undefined.size(), 2u);
    // The letter e, its counter and the separate accent.
    EXPECT_EQ(eAcute.size(), 3u);
}

TEST(CORVAConstruct, ArialIsLiberationSans)
{
    // Starts at -1 so that the 0 expected below proves the call wrote the index.
    int index = -1;
    const std::string file = orvena::modelling::FindFontFile(CORVAConstruct::TextFontFace, &index);
    EXPECT_NE(file.find("LiberationSans-Regular"), std::string::npos) << file;
    EXPECT_EQ(index, 0);
}

// Every figure of the path opens with a move-to point and closes on it.
TEST(CORVAConstruct, TextPathFiguresCloseOnTheirFirstPoint)
{
    std::vector<orvena::modelling::TextPathPoint> path;
    ASSERT_EQ(orvena::modelling::BuildTextPath("B8", "Arial", CORVAConstruct::TextCellHeight, path), 0);
    ASSERT_FALSE(path.empty());
    // With a move-to in front, no point lies outside a figure and the loop below covers the whole
    // path.
    ASSERT_EQ(path.front().type, orvena::modelling::PathMoveTo);
    int figures = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i].type != orvena::modelling::PathMoveTo)
            continue;
        ++figures;
        // Runs to one past the figure's last point, which is either the next move-to or the end of
        // the path. The closing point is then compared without tolerance.
        size_t end = i + 1;
        while (end < path.size() && path[end].type != orvena::modelling::PathMoveTo)
            ++end;
        EXPECT_EQ(path[end - 1].x, path[i].x);
        EXPECT_EQ(path[end - 1].y, path[i].y);
        // Inside the 500-pixel cell, y down from its top.
        for (size_t k = i; k < end; ++k)
            EXPECT_TRUE(path[k].y > 0.0 && path[k].y < 500.0) << path[k].y;
    }
    // Three figures each for "B" and "8": the outer outline and two counters.
    EXPECT_EQ(figures, 6);
}

TEST(CORVAConstruct, SolidIsClosedWithTheVolumeOfItsFace)
{
    CORVAConstruct construct;
    CObjTriMesh face, solid;
    // Depth 0 yields the front face of the same text, the reference for the solid's volume and
    // point count.
    ASSERT_EQ(construct.CreateTextSolid("Orvena", 1.0f, 0.0f, 1.0f, face), 0);
    ASSERT_EQ(construct.CreateTextSolid("Orvena", 1.0f, 0.3f, 1.0f, solid), 0);
    const MeshCheck check = CheckMesh(solid);
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.closed && check.edgeManifold &&
                check.vertexManifold && check.oriented && check.unusedVertices == 0)
        << check.Describe();
    const double area = MeshArea(face);
    EXPECT_GT(area, 1.0);
    // Area times depth holds only because the back scale is 1, which makes the walls vertical.
    EXPECT_NEAR(SignedVolume(solid), area * 0.3, 1e-4 * area);
    // Without depth: the unrefined face alone, border and all.
    EXPECT_EQ(BoundaryLoops(face), 9);
    // At height 1 a refined border would stay within 0.1, so a longer edge shows that this face
    // was not refined.
    EXPECT_GT(LongestBorderEdge(face), 0.1f);
    // The walls add no points of their own; they join the front points to their copies at the
    // back.
    EXPECT_EQ(solid.GetNumPoints(), 2 * face.GetNumPoints());
    float box[6];
    solid.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_FLOAT_EQ(box[4], -0.3f);
    EXPECT_EQ(box[5], 0.0f);
}

// A smaller back face: slanted walls, still closed and outward.
TEST(CORVAConstruct, ExtrudedSquareWithSmallerBack)
{
    CObjTriMesh square = MakeGrid(2, 2);
    CORVAConstruct construct;
    // The mesh is extruded in place. The scale applies to lengths, so the 2 x 2 face gets a 1 x 1
    // back and the area falls from 4 to 1.
    ASSERT_EQ(construct.ExtrudeFaceMesh(square, 1.0f, 0.5f), 0);
    const MeshCheck check = CheckMesh(square);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
    // A frustum of a 2 x 2 square over a 1 x 1 square, height 1.
    EXPECT_NEAR(SignedVolume(square), (4.0 + 1.0 + 2.0) / 3.0, 1e-5);
    // Front and back have 8 triangles each. The grid's border has 8 edges, and each gives a wall
    // of 2 triangles, 32 in total.
    EXPECT_EQ(square.GetNumTriangles(), 2 * 8 + 2 * 8);
    // Extruding leaves no edge table and an average edge length of -1, so code that needs either
    // must have it computed again.
    EXPECT_EQ(square.GetMeshEdges(), nullptr);
    EXPECT_EQ(square.m_fAverageEdgeLength, -1.0f);
}

}   // namespace
