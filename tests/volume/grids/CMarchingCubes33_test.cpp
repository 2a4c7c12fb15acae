/*
 * Checks the triangulation of single cubes and then of whole blocks joined from them. The table
 * tests compare each of the 256 rows with the cube edges whose corners differ in sign. The cube
 * tests fix vertex positions, edge tags, triangle direction and the treatment of a zero corner,
 * for both entry points: TriangulateCube marks positive corners, TriangulateCubeAt negative ones.
 * The assembly tests pass node values through Assemble, which merges vertices by grid edge, and
 * ExpectClosedPiece then demands a closed, inward-facing mesh. The corner and edge tables at the
 * top must match the numbering of the class under test.
 */
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/CORVAMonitor.h"
#include "objects/CObjTriMesh.h"
#include "platform/testing/TestDoubles.h"
#include "support/MeshShapes.h"
#include "volume/grids/CMarchingCubes33.h"

namespace {

// Corner c is bit c of the case index. The bottom face is numbered around, then the top face in
// the same order.
constexpr int CornerPos[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                 {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
// Each edge is listed from its lower end, which is why edge 2 is {3, 2} and edge 6 is {7, 6}.
// Assemble relies on it: the first corner is the node that owns the edge, whichever cube looks at
// it.
constexpr int EdgeCorners[12][2] = {{0, 1}, {1, 2}, {3, 2}, {0, 3}, {4, 5}, {5, 6},
                                    {7, 6}, {4, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
constexpr int EdgeAxis[12] = {0, 1, 0, 1, 0, 1, 0, 1, 2, 2, 2, 2};

std::vector<int> RowEntries(int caseIndex)
{
    std::vector<int> entries;
    for (int8_t e : CMarchingCubes33::ClassicTableRow(static_cast<uint8_t>(caseIndex))) {
        // The first negative entry ends the row.
        if (e < 0)
            break;
        entries.push_back(e);
    }
    return entries;
}

TEST(CMarchingCubes33Table, KnownRows)
{
    EXPECT_EQ(RowEntries(0), std::vector<int>{});
    EXPECT_EQ(RowEntries(255), std::vector<int>{});
    EXPECT_EQ(RowEntries(1), (std::vector<int>{0, 8, 3}));
    // Cases 1 and 254 are complements: the same three edges are crossed but the marked side is
    // swapped, so the triangle runs the other way round.
    EXPECT_EQ(RowEntries(254), (std::vector<int>{0, 3, 8}));
}

// Every row uses exactly the edges whose corners differ in sign, in whole
// triangles, at most five, and ends with -1 padding.
TEST(CMarchingCubes33Table, EveryRowCoversItsCrossingEdges)
{
    for (int ci = 0; ci < 256; ++ci) {
        SCOPED_TRACE(ci);
        const std::vector<int> entries = RowEntries(ci);
        EXPECT_EQ(entries.size() % 3, 0u);
        EXPECT_LE(entries.size(), 15u);
        const auto& row = CMarchingCubes33::ClassicTableRow(static_cast<uint8_t>(ci));
        for (size_t n = entries.size(); n < row.size(); ++n)
            EXPECT_EQ(row[n], -1);
        // For case 1 just corner 0 is marked, so the crossing edges are 0, 3 and 8, exactly the
        // entries of its row.
        std::set<int> used(entries.begin(), entries.end()), crossing;
        for (int e = 0; e < 12; ++e)
            if (((ci >> EdgeCorners[e][0]) & 1) != ((ci >> EdgeCorners[e][1]) & 1))
                crossing.insert(e);
        EXPECT_EQ(used, crossing);
        for (size_t t = 0; t + 2 < entries.size(); t += 3) {
            // Three different edges per triangle, as a repeated one would give a triangle without
            // area.
            EXPECT_NE(entries[t], entries[t + 1]);
            EXPECT_NE(entries[t + 1], entries[t + 2]);
            EXPECT_NE(entries[t], entries[t + 2]);
        }
    }
}

TEST(CMarchingCubes33, SingleMarkedCornerGivesOneTriangleFacingIt)
{
    CMarchingCubes33 mc;
    mc.SetCubeSize(1.0f);
    const float values[8] = {1, -1, -1, -1, -1, -1, -1, -1};
    std::vector<CORVAPt> points;
    std::vector<CORVAMeshTri> triangles;
    mc.TriangulateCube(CORVAPoint(0, 0, 0), values, points, triangles);
    ASSERT_EQ(points.size(), 3u);
    const float expected[3][3] = {{0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}};
    // The points come in rising order of edge number, not in the order of the table row.
    const int tags[3] = {0, 3, 8};
    for (int n = 0; n < 3; ++n) {
        EXPECT_FLOAT_EQ(points[n].x, expected[n][0]);
        EXPECT_FLOAT_EQ(points[n].y, expected[n][1]);
        EXPECT_FLOAT_EQ(points[n].z, expected[n][2]);
        EXPECT_EQ(points[n].tag, tags[n]);
        EXPECT_EQ(points[n].colour, 0x00D0D0C0u);
        EXPECT_EQ(points[n].nx, 0.0f);
    }
    ASSERT_EQ(triangles.size(), 1u);
    EXPECT_EQ(triangles[0].i0, 0);
    // Row 1 is 0, 8, 3, and edges 0, 3 and 8 hold points 0, 1 and 2, so the triangle becomes 0, 2,
    // 1. Its normal points to the marked corner at the origin.
    EXPECT_EQ(triangles[0].i1, 2);
    EXPECT_EQ(triangles[0].i2, 1);
    EXPECT_EQ(triangles[0].tag, 0);

    // Marking the negative side instead reverses the triangle.
    points.clear();
    triangles.clear();
    mc.SetCubeGeometry(1.0f, 1.0f, 1.0f, CORVAPoint(0, 0, 0));
    // This entry point marks the negative corners, so the same values give case 254 with the row
    // 0, 3, 8 and thus the points 0, 1, 2. It takes cube indices and gets the position from the
    // geometry set before.
    mc.TriangulateCubeAt(0, 0, 0, values, points, triangles);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_FLOAT_EQ(points[2].z, 0.5f);
    ASSERT_EQ(triangles.size(), 1u);
    EXPECT_EQ(triangles[0].i0, 0);
    EXPECT_EQ(triangles[0].i1, 1);
    EXPECT_EQ(triangles[0].i2, 2);
}

TEST(CMarchingCubes33, UniformCubesGiveNothing)
{
    CMarchingCubes33 mc;
    std::vector<CORVAPt> points;
    std::vector<CORVAMeshTri> triangles;
    for (float sign : {1.0f, -1.0f}) {
        // The magnitudes differ but the sign does not. Over both signs and both entry points, the
        // fully marked and the fully unmarked cube are each met.
        const float values[8] = {sign, 2 * sign, sign, sign, 3 * sign, sign, sign, sign};
        mc.TriangulateCube(CORVAPoint(0, 0, 0), values, points, triangles);
        mc.TriangulateCubeAt(1, 2, 3, values, points, triangles);
    }
    EXPECT_TRUE(points.empty());
    EXPECT_TRUE(triangles.empty());
}

TEST(CMarchingCubes33, VertexPositionInterpolatesAndUsesCubeGeometry)
{
    // The factor is a / (a - b), measured from the first corner: 3 / (3 + 1) = 0.75 and -1 / (-1 -
    // 3) = 0.25.
    EXPECT_FLOAT_EQ(CMarchingCubes33::InterpolationFactor(3.0f, -1.0f), 0.75f);
    EXPECT_FLOAT_EQ(CMarchingCubes33::InterpolationFactor(-1, 3), 0.25f);

    CMarchingCubes33 mc;
    mc.SetCubeGeometry(0.5f, 2.0f, 4.0f, CORVAPoint(10, 20, 30));
    // Corner 1 at +3, corner 0 at -1: edge 0 starts at corner 0, t = 0.25.
    const float values[8] = {-1, 3, -1, -1, -1, -1, -1, -1};
    std::vector<CORVAPt> points;
    std::vector<CORVAMeshTri> triangles;
    mc.TriangulateCubeAt(2, 1, 1, values, points, triangles);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].tag, 0);
    // Cube 2 starts at 10 + 2 x 0.5 = 11 and a quarter of the 0.5 edge adds 0.125, giving 11.125.
    // Three unequal sizes reveal a mixed-up axis.
    EXPECT_FLOAT_EQ(points[0].x, 10 + 2 * 0.5f + 0.25f * 0.5f);
    EXPECT_FLOAT_EQ(points[0].y, 20 + 2.0f);
    EXPECT_FLOAT_EQ(points[0].z, 30 + 4.0f);
    // Edge 9 from corner 1 upwards: t = 3 / 4 of the z size.
    EXPECT_EQ(points[2].tag, 9);
    EXPECT_FLOAT_EQ(points[2].x, 10 + 3 * 0.5f);
    EXPECT_FLOAT_EQ(points[2].z, 30 + 4.0f + 0.75f * 4.0f);
}

std::string ReadLog(CORVAMonitor& monitor)
{
    // Lines still held by the monitor have to be written out before the file is read. Binary mode
    // keeps the \r\n that the expected text contains.
    monitor.FlushLog();
    std::ifstream in(monitor.GetLogFilePath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A corner value of exactly 0 is unmarked but makes no crossing on its edges:
// the row's triangle on such an edge is logged and never handed out.
TEST(CMarchingCubes33, TriangleOnAnEdgeWithoutVertexIsDropped)
{
    // Declared before the monitor, so the services outlive it.
    orvena::platform::testing::TestServices services;
    CORVAMonitor monitor({services.env.programFolder});
    CMarchingCubes33 mc;
    mc.m_pMonitor = &monitor;
    mc.SetCubeSize(1.0f);
    // Corner 1 is 0 and so unmarked, which leaves case 1 with the row 0, 8, 3. Edge 0 runs from 1
    // to 0 and gets no vertex, so the triangle lacks a corner.
    const float values[8] = {1, 0, -1, -1, -1, -1, -1, -1};
    std::vector<CORVAPt> points;
    std::vector<CORVAMeshTri> triangles;
    mc.TriangulateCube(CORVAPoint(0, 0, 0), values, points, triangles);
    EXPECT_EQ(points.size(), 2u);   // edges 3 and 8
    EXPECT_TRUE(triangles.empty());
    EXPECT_EQ(ReadLog(monitor),
              "Marching Cubes: invalid triangle 0\r\n"
              "\t1.000000 0.000000 -1.000000 -1.000000 -1.000000 -1.000000 -1.000000 -1.000000\r\n");

    // Without a monitor the triangle is dropped all the same.
    mc.m_pMonitor = nullptr;
    points.clear();
    mc.TriangulateCube(CORVAPoint(0, 0, 0), values, points, triangles);
    EXPECT_TRUE(triangles.empty());
}

// Node values on an n x n x n grid of unit cubes, triangulated cube by cube
// and joined through the grid edge each vertex lies on.
CObjTriMesh Assemble(const std::vector<float>& values, int n, bool negativeMarked)
{
    auto node = [n](int i, int j, int k) { return (k * n + j) * n + i; };
    CMarchingCubes33 mc;
    mc.SetCubeGeometry(1.0f, 1.0f, 1.0f, CORVAPoint(0, 0, 0));
    CObjTriMesh mesh;
    // Maps a grid edge to the mesh vertex lying on it, so the cubes around the edge share one
    // vertex.
    std::map<int, int32_t> edgeVertex;
    std::vector<CORVAPt> points;
    std::vector<CORVAMeshTri> triangles;
    for (int k = 0; k + 1 < n; ++k)
        for (int j = 0; j + 1 < n; ++j)
            for (int i = 0; i + 1 < n; ++i) {
                float v[8];
                for (int c = 0; c < 8; ++c) {
                    const float value = values[node(i + CornerPos[c][0], j + CornerPos[c][1], k + CornerPos[c][2])];
                    // Negating the values for the entry point that marks negatives keeps the same
                    // nodes marked in both modes, so the same checks on the result fit both.
                    v[c] = negativeMarked ? -value : value;
                }
                points.clear();
                triangles.clear();
                if (negativeMarked)
                    mc.TriangulateCubeAt(i, j, k, v, points, triangles);
                else
                    mc.TriangulateCube(CORVAPoint(static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)),
                                       v, points, triangles);
                std::vector<int32_t> global(points.size());
                for (size_t p = 0; p < points.size(); ++p) {
                    const int e = points[p].tag;
                    const int* c = CornerPos[EdgeCorners[e][0]];
                    // The key is the edge's lower node times 3 plus its axis. With n = 4, edge 1
                    // of cube (0, 0, 0) and edge 3 of cube (1, 0, 0) both start at node 1 along y
                    // and give 1 x 3 + 1 = 4.
                    const int key = node(i + c[0], j + c[1], k + c[2]) * 3 + EdgeAxis[e];
                    // Emplace keeps an existing entry, so the first cube to reach an edge provides
                    // the vertex and later ones take over its index.
                    auto [it, added] = edgeVertex.emplace(key, static_cast<int32_t>(mesh.m_vPoints.size()));
                    if (added)
                        mesh.m_vPoints.push_back(points[p]);
                    global[p] = it->second;
                }
                for (const CORVAMeshTri& t : triangles)
                    mesh.m_vTriangles.emplace_back(global[t.i0], global[t.i1], global[t.i2]);
            }
    return mesh;
}

double SignedVolume(const CObjTriMesh& mesh)
{
    // Sums the signed tetrahedra from the origin, a . (b x c) / 6. The products are formed in
    // double to keep rounding small, and the result has a meaning only for a closed mesh.
    double volume = 0.0;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        const CORVAPt& a = mesh.m_vPoints[t.i0];
        const CORVAPt& b = mesh.m_vPoints[t.i1];
        const CORVAPt& c = mesh.m_vPoints[t.i2];
        volume += (double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) +
                   double(a.y) * (double(b.z) * c.x - double(b.x) * c.z) +
                   double(a.z) * (double(b.x) * c.y - double(b.y) * c.x)) /
                  6.0;
    }
    return volume;
}

void ExpectClosedPiece(const CObjTriMesh& mesh)
{
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(mesh);
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.closed && check.edgeManifold &&
                check.vertexManifold && check.oriented)
        << check.Describe();
    EXPECT_EQ(check.unusedVertices, 0);
    // Triangles face the marked (positive) side, which lies inside here.
    EXPECT_LT(SignedVolume(mesh), 0.0);
}

// The inner 2 x 2 x 2 nodes of a 4 x 4 x 4 grid take each of the 256 sign
// patterns (with random magnitudes); the border stays unmarked, so the
// central cube meets every case and its 26 neighbours join it into one
// closed surface.
TEST(CMarchingCubes33Assembly, EveryCornerConfigurationClosesUp)
{
    // A fixed seed makes every run use the same values, so a failing case can be repeated.
    std::mt19937 random(20);
    // Magnitudes start at 0.05 because a value of 0 gives no vertex on its edges and would tear a
    // hole.
    std::uniform_real_distribution<float> magnitude(0.05f, 1.0f);
    for (bool negativeMarked : {false, true})
        for (int ci = 1; ci < 256; ++ci) {
            SCOPED_TRACE(::testing::Message() << "case " << ci << (negativeMarked ? " (negative marked)" : ""));
            std::vector<float> values(64);
            for (float& v : values)
                v = -magnitude(random);
            // The inner nodes have indices 1 and 2 on each axis. Corner 6, for example, is node
            // (2, 2, 2) and goes to (2 x 4 + 2) x 4 + 2 = 42.
            for (int c = 0; c < 8; ++c)
                if ((ci >> c) & 1)
                    values[((1 + CornerPos[c][2]) * 4 + 1 + CornerPos[c][1]) * 4 + 1 + CornerPos[c][0]] =
                        magnitude(random);
            ExpectClosedPiece(Assemble(values, 4, negativeMarked));
        }
}

// Random signs over a larger block mix every case with every neighbour,
// ambiguous faces included.
TEST(CMarchingCubes33Assembly, RandomSignBlocksCloseUp)
{
    constexpr int n = 9;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (int round = 0; round < 20; ++round) {
        std::vector<float> values(n * n * n);
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    // The border is kept negative so that the surface closes inside the block and
                    // does not run out of it.
                    const bool border = i == 0 || j == 0 || k == 0 || i == n - 1 || j == n - 1 || k == n - 1;
                    float v = value(random);
                    // Values close to 0 are replaced by 0.5, which keeps away from the case where
                    // a corner makes no crossing.
                    if (std::abs(v) < 0.01f)
                        v = 0.5f;
                    values[(k * n + j) * n + i] = border ? -std::abs(v) : v;
                }
        // Odd rounds take the entry point that marks negatives. The generator runs on between
        // rounds, so each block has its own values.
        const CObjTriMesh mesh = Assemble(values, n, round % 2 == 1);
        ASSERT_FALSE(mesh.m_vTriangles.empty());
        SCOPED_TRACE(round);
        ExpectClosedPiece(mesh);
    }
}

}   // namespace
