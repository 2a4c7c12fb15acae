#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/resolution/CORVACollapseEdge.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "platform/testing/TestDoubles.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

using Edge = std::pair<int, int>;

// Undirected edges of a mesh with the number of triangles on each.
std::map<Edge, int> EdgeUse(const CObjTriMesh& mesh)
{
    std::map<Edge, int> use;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            const int a = t.Corner(k), b = t.Corner((k + 1) % 3);
            ++use[{std::min(a, b), std::max(a, b)}];
        }
    return use;
}

std::vector<bool> BorderVertices(const CObjTriMesh& mesh)
{
    std::vector<bool> border(mesh.m_vPoints.size(), false);
    for (const auto& [edge, count] : EdgeUse(mesh))
        if (count == 1)
            border[edge.first] = border[edge.second] = true;
    return border;
}

float Distance(const CORVAPt& a, const CORVAPt& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

// Length of the shortest edge with an end on the border (infinity if none).
float ShortestBorderTouchingEdge(const CObjTriMesh& mesh)
{
    const std::vector<bool> border = BorderVertices(mesh);
    float shortest = std::numeric_limits<float>::infinity();
    for (const auto& [edge, count] : EdgeUse(mesh))
        if (border[edge.first] || border[edge.second])
            shortest = std::min(shortest, Distance(mesh.m_vPoints[edge.first], mesh.m_vPoints[edge.second]));
    return shortest;
}

int ShortBorderTouchingEdges(const CObjTriMesh& mesh, float length)
{
    const std::vector<bool> border = BorderVertices(mesh);
    int count = 0;
    for (const auto& [edge, uses] : EdgeUse(mesh))
        if ((border[edge.first] || border[edge.second]) &&
            Distance(mesh.m_vPoints[edge.first], mesh.m_vPoints[edge.second]) <= length)
            ++count;
    return count;
}

bool SameMesh(const CObjTriMesh& a, const CObjTriMesh& b)
{
    if (a.GetNumPoints() != b.GetNumPoints() || a.GetNumTriangles() != b.GetNumTriangles())
        return false;
    for (int i = 0; i < a.GetNumPoints(); ++i) {
        const CORVAPt &p = a.m_vPoints[i], &q = b.m_vPoints[i];
        if (p.x != q.x || p.y != q.y || p.z != q.z || p.nx != q.nx || p.ny != q.ny || p.nz != q.nz || p.tag != q.tag)
            return false;
    }
    for (int i = 0; i < a.GetNumTriangles(); ++i) {
        const CORVAMeshTri &s = a.m_vTriangles[i], &t = b.m_vTriangles[i];
        if (s.i0 != t.i0 || s.i1 != t.i1 || s.i2 != t.i2 || s.tag != t.tag)
            return false;
    }
    return true;
}

void ExpectSound(const CObjTriMesh& mesh)
{
    const MeshCheck check = CheckMesh(mesh);
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.vertexManifold &&
                check.oriented && check.unusedVertices == 0)
        << check.Describe();
}

bool HasPointAt(const CObjTriMesh& mesh, float x, float y, int tag)
{
    return std::any_of(mesh.m_vPoints.begin(), mesh.m_vPoints.end(),
                       [&](const CORVAPt& p) { return p.x == x && p.y == y && p.tag == tag; });
}

CObjTriMesh Flat(const std::vector<std::pair<float, float>>& points, const std::vector<std::array<int, 3>>& triangles)
{
    CObjTriMesh mesh;
    for (const auto& [x, y] : points) {
        CORVAPt p;
        p.x = x;
        p.y = y;
        mesh.m_vPoints.push_back(p);
    }
    for (const auto& t : triangles)
        mesh.m_vTriangles.emplace_back(t[0], t[1], t[2]);
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

// MakeGrid(3, 3) (vertices 5, 6, 9, 10 inside) with one vertex moved in z = 0.
CObjTriMesh GridWithMovedVertex(int v, float x, float y)
{
    CObjTriMesh mesh = MakeGrid(3, 3);
    mesh.m_vPoints[v].x = x;
    mesh.m_vPoints[v].y = y;
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

// MakeGrid(3, 3) with the ear (2, 1, p) below its border edge 1-2, p at
// (1.5, -0.05): all corners on the border, two border edges, height 0.05.
CObjTriMesh GridWithThinEar()
{
    CObjTriMesh mesh = MakeGrid(3, 3);
    CORVAPt p;
    p.x = 1.5f;
    p.y = -0.05f;
    mesh.m_vPoints.push_back(p);
    mesh.m_vTriangles.emplace_back(2, 1, 16);
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

// The edge e (0) - g (1) of length 0.1 with its two triangles, and a third
// vertex Z (3) joined to both through the inner vertex w (2): e and g share
// the neighbour Z besides the corners w and Y (4) across the edge.
CObjTriMesh ShortEdgeWithSharedNeighbour()
{
    return Flat({{0.0f, 0.0f}, {0.1f, 0.0f}, {0.05f, 1.0f}, {0.05f, 5.0f}, {0.05f, -5.0f}},
                {{0, 1, 2}, {1, 3, 2}, {3, 0, 2}, {1, 0, 4}});
}

CObjTriMesh ShortEdgeAlone()
{
    return Flat({{0.0f, 0.0f}, {0.1f, 0.0f}, {0.05f, 5.0f}, {0.05f, -5.0f}}, {{0, 1, 2}, {1, 0, 3}});
}

struct EdgeCase {
    const char* name;
    CObjTriMesh (*make)();
    float length;
    uint8_t borderFlag;
    int expectTriangles;
    // Optional: a point the output must hold (x, y, tag), e.g. a kept border vertex.
    bool checkPoint = false;
    float x = 0.0f, y = 0.0f;
    int tag = 0;
};

class CollapseEdgeCases : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(CollapseEdgeCases, CollapsesWhatTheRulesAllow)
{
    const EdgeCase& c = GetParam();
    const CObjTriMesh in = c.make();
    CObjTriMesh out;
    CORVACollapseEdge collapser;
    ASSERT_EQ(collapser.CollapseShortEdges(in, out, c.length, c.borderFlag, -1), 0);
    EXPECT_EQ(out.GetNumTriangles(), c.expectTriangles);
    ExpectSound(out);
    if (c.checkPoint) {
        EXPECT_TRUE(HasPointAt(out, c.x, c.y, c.tag)) << "no point (" << c.x << ", " << c.y << ") tagged " << c.tag;
    }
}

// Vertex 5 of the 3 x 3 grid at (1.5, 1): the inner edge 5-6 is 0.5 long.
CObjTriMesh InnerEdgeHalf() { return GridWithMovedVertex(5, 1.5f, 1.0f); }
// Vertex 1 at (1.75, 0): the border edge 1-2 is 0.25 long.
CObjTriMesh BorderEdgeShort() { return GridWithMovedVertex(1, 1.75f, 0.0f); }
// Inner vertex 5 at (1, 0.25): the edge to border vertex 1 is 0.25 long.
CObjTriMesh InnerNearBorder() { return GridWithMovedVertex(5, 1.0f, 0.25f); }

INSTANTIATE_TEST_SUITE_P(
    Collapse, CollapseEdgeCases,
    ::testing::Values(
        // An edge exactly as long as the length is short; an interior edge takes two triangles.
        EdgeCase{"EdgeAtLengthIsShort", InnerEdgeHalf, 0.5f, 0, 16, true, 1.75f, 1.0f, 5},
        EdgeCase{"EdgeAboveLengthStays", InnerEdgeHalf, 0.4999f, 0, 18},
        // Border mode never touches an edge between two inner vertices.
        EdgeCase{"BorderModeLeavesInnerEdges", InnerEdgeHalf, 0.5f, 1, 18},
        // A border edge has one triangle; both ends on the border meet at the midpoint.
        EdgeCase{"BorderEdgeTakesOneTriangle", BorderEdgeShort, 0.25f, 0, 17, true, 1.875f, 0.0f, 4},
        EdgeCase{"BorderEdgeMidpointInBorderMode", BorderEdgeShort, 0.25f, 1, 17, true, 1.875f, 0.0f, 4},
        // The border vertex stays where it is and keeps tag 4; outside border mode both move.
        EdgeCase{"BorderVertexKept", InnerNearBorder, 0.25f, 1, 16, true, 1.0f, 0.0f, 4},
        EdgeCase{"MidpointOutsideBorderMode", InnerNearBorder, 0.25f, 0, 16, true, 1.0f, 0.125f, 4},
        // A thin border ear goes in border mode only; its edges are all longer than the length.
        EdgeCase{"ThinBorderTriangleDeleted", GridWithThinEar, 0.2f, 1, 18},
        EdgeCase{"ThinBorderTriangleKeptOutsideBorderMode", GridWithThinEar, 0.2f, 0, 19},
        // Ends that share a neighbour besides the two opposite corners stay apart.
        EdgeCase{"SharedNeighbourRefuses", ShortEdgeWithSharedNeighbour, 0.2f, 0, 4},
        EdgeCase{"WithoutSharedNeighbourCollapses", ShortEdgeAlone, 0.2f, 0, 0},
        EdgeCase{"TriangularTubeKeepsItsRings", [] { return MakeTube(0.1f, 4.0f, 4, 3); }, 0.2f, 0, 24},
        // A negative length makes no edge short.
        EdgeCase{"NegativeLengthCollapsesNothing", InnerEdgeHalf, -1.0f, 0, 18}),
    [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

// An inner vertex p (0) 0.46 from the border vertex b (2) of a rim 0.45
// below it: b0 (1), b (2), b2 (3) on the rim, a (5) and c (4) beside p at
// its height. Moving p onto b stands the triangle (p, c, a) up by 66
// degrees, a fold the fold test lets through.
CObjTriMesh InnerVertexAboveTheRim()
{
    CObjTriMesh mesh = Flat({{0.0f, 0.4f}, {-1.0f, 0.3f}, {0.0f, 0.3f}, {1.0f, 0.3f}, {0.5f, 0.5f}, {-0.5f, 0.5f}},
                            {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}, {0, 5, 1}});
    for (int v = 1; v <= 3; ++v)
        mesh.m_vPoints[v].z = -0.45f;
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

// The same with b2 nearly on the line from p through b, 0.55 beyond b: the
// triangle (p, b, b2) that the collapse of p onto b removes is a sliver.
// After the collapse the thin ear (b, b2, c) along the border goes too.
CObjTriMesh InnerVertexAboveTheRimBesideASliver()
{
    CObjTriMesh mesh = InnerVertexAboveTheRim();
    mesh.m_vPoints[3].x = 0.002f;
    mesh.m_vPoints[3].y = 0.18f;
    mesh.m_vPoints[3].z = -0.99f;
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

// The z component of the unit normal of the triangle with corners at
// (-0.5, 0.5) and (0.5, 0.5) (a and c); 2 when there is none.
float NormalZBesideP(const CObjTriMesh& mesh)
{
    const auto at = [&](int32_t v, float x) { return mesh.m_vPoints[v].x == x && mesh.m_vPoints[v].y == 0.5f; };
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        bool hasA = false, hasC = false;
        for (int k = 0; k < 3; ++k) {
            hasA = hasA || at(t.Corner(k), -0.5f);
            hasC = hasC || at(t.Corner(k), 0.5f);
        }
        if (!hasA || !hasC)
            continue;
        const CORVAPt &a = mesh.m_vPoints[t.Corner(0)], &b = mesh.m_vPoints[t.Corner(1)],
                      &c = mesh.m_vPoints[t.Corner(2)];
        const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        const float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        return nz / std::hypot(nx, ny, nz);
    }
    return 2.0f;
}

TEST(BorderMoveTurn, TheLongMoveOntoTheRimStandsATriangleUpWithoutALimit)
{
    CObjTriMesh out;
    ASSERT_EQ(CORVACollapseEdge().CollapseShortEdges(InnerVertexAboveTheRim(), out, 0.48f, 1, -1), 0);
    ASSERT_EQ(out.GetNumTriangles(), 3);
    EXPECT_FLOAT_EQ(NormalZBesideP(InnerVertexAboveTheRim()), 1.0f);
    // cos 66 degrees: the triangle beside p now faces sideways.
    EXPECT_NEAR(NormalZBesideP(out), 0.41f, 0.02f);
}

struct TurnCase {
    const char* name;
    CObjTriMesh (*make)();
    float limit;   // radians; above pi for none
    uint8_t borderFlag;
    int expectTriangles;
};

class BorderMoveTurnCases : public ::testing::TestWithParam<TurnCase> {};

TEST_P(BorderMoveTurnCases, RefusesOnlyMovesTurningATriangleBeyondTheLimit)
{
    const TurnCase& c = GetParam();
    CORVACollapseEdge collapser;
    collapser.LimitBorderMoveTurn(c.limit);
    CObjTriMesh out;
    ASSERT_EQ(collapser.CollapseShortEdges(c.make(), out, 0.48f, c.borderFlag, -1), 0);
    EXPECT_EQ(out.GetNumTriangles(), c.expectTriangles);
    ExpectSound(out);
    // A refused move leaves the triangle beside p as it was.
    if (c.expectTriangles == 5) {
        EXPECT_FLOAT_EQ(NormalZBesideP(out), 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Collapse, BorderMoveTurnCases,
    ::testing::Values(TurnCase{"NoLimit", InnerVertexAboveTheRim, 4.0f, 1, 3},
                      TurnCase{"SixtyDegreesRefuses", InnerVertexAboveTheRim, 1.0472f, 1, 5},
                      TurnCase{"SeventyDegreesCollapses", InnerVertexAboveTheRim, 1.2217f, 1, 3},
                      // Outside border mode the limit does not apply.
                      TurnCase{"MidpointsOutsideBorderModeUnlimited", InnerVertexAboveTheRim, 1.0472f, 0, 3},
                      // A move that removes a sliver is taken whatever it turns.
                      TurnCase{"RemovedSliverOutweighsTheTurn", InnerVertexAboveTheRimBesideASliver, 1.0472f, 1, 2},
                      TurnCase{"SliverFixtureWithoutLimit", InnerVertexAboveTheRimBesideASliver, 4.0f, 1, 2}),
    [](const ::testing::TestParamInfo<TurnCase>& info) { return std::string(info.param.name); });

std::string ReadLog(CORVAMonitor& monitor)
{
    monitor.FlushLog();
    std::ifstream in(monitor.GetLogFilePath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The log lines of the rounds and of the border-triangle deletion.
std::string RoundLines(const std::string& log)
{
    std::istringstream in(log);
    std::string line, kept;
    while (std::getline(in, line))
        if (line.find("collapses:") != std::string::npos || line.find("border tris") != std::string::npos)
            kept += line.substr(0, line.find('\r')) + "\n";
    return kept;
}

TEST(CollapseShortEdges, LogsEachRoundAndStopsAfterOneWithoutCollapse)
{
    orvena::platform::testing::TestServices services;
    CORVAMonitor monitor({services.env.programFolder});
    CObjTriMesh out;
    CORVACollapseEdge collapser;
    collapser.m_pMonitor = &monitor;
    ASSERT_EQ(collapser.CollapseShortEdges(GridWithThinEar(), out, 0.2f, 1, -1), 0);
    // The grid's corner triangles (2, 3, 7) and (8, 13, 12) have two border
    // edges too, but no height below 0.2.
    EXPECT_EQ(RoundLines(ReadLog(monitor)), "0: collapses: 0\ndeleted 1/3 border tris having small height\n");
}

// Progress above 0 shows 10 · progress per mille; 0 and -1 leave the bar alone.
TEST(CollapseShortEdges, ShowsProgressOnlyWhenAsked)
{
    for (const auto& [progress, shown] :
         std::vector<std::pair<int, std::vector<int>>>{{-1, {}}, {0, {}}, {37, {370}}}) {
        orvena::platform::testing::TestServices services;
        CObjTriMesh out;
        CORVACollapseEdge collapser;
        ASSERT_EQ(collapser.CollapseShortEdges(InnerEdgeHalf(), out, 0.5f, 0, progress), 0);
        EXPECT_EQ(services.status.Progress(), shown) << "progress " << progress;
    }
}

// ---- the two shape guards of a move ------------------------------------------------------

// MakeGrid(2, 2) with its centre vertex 4 at (cx, cy), prepared as the work
// mesh of a collapser (a negative length collapses nothing). Triangle 0 is
// (0, 1, 4); its edge 1 -> 4 (code 1) has the twin in triangle 3 (1, 5, 4).
void PrepareCentreGrid(CORVACollapseEdge& collapser, float cx, float cy)
{
    CObjTriMesh mesh = MakeGrid(2, 2);
    mesh.m_vPoints[4].x = cx;
    mesh.m_vPoints[4].y = cy;
    CObjTriMesh out;
    ASSERT_EQ(collapser.CollapseShortEdges(mesh, out, -1.0f, 0, -1), 0);
}

struct MoveCase {
    const char* name;
    float cx, cy;            // centre vertex before the move
    float target[3];         // where it would go
    int32_t removedT = -1;   // a triangle the collapse removes (skipped)
    int expect;
};

class DegeneracyCases : public ::testing::TestWithParam<MoveCase> {};

// Triangle 0 = (0, 1, 4) with vertex 4 moved.
TEST_P(DegeneracyCases, RefusesOnlyThinTrianglesThatGetNoBetter)
{
    const MoveCase& c = GetParam();
    CORVACollapseEdge collapser;
    PrepareCentreGrid(collapser, c.cx, c.cy);
    EXPECT_EQ(collapser.WouldDegenerate(2, 4, c.target, c.removedT, -1), c.expect);
}

INSTANTIATE_TEST_SUITE_P(
    Collapse, DegeneracyCases,
    ::testing::Values(MoveCase{"StayingPut", 1.0f, 1.0f, {1.0f, 1.0f, 0.0f}, -1, 0},
                      MoveCase{"FlattenedOntoItsEdge", 1.0f, 1.0f, {0.5f, 0.005f, 0.0f}, -1, -1},
                      // Smallest angles of 0.019 and 0.021 radians, either side of the limit.
                      MoveCase{"FlattenedJustBelowTheLimit", 1.0f, 1.0f, {0.5f, 0.0095f, 0.0f}, -1, -1},
                      MoveCase{"FlattenedJustAboveTheLimit", 1.0f, 1.0f, {0.5f, 0.0105f, 0.0f}, -1, 0},
                      MoveCase{"RemovedTriangleIsNotTested", 1.0f, 1.0f, {0.5f, 0.005f, 0.0f}, 0, 0},
                      // Already thin: a better shape passes, a still thinner one does not.
                      MoveCase{"ThinMadeBetter", 0.5f, 0.005f, {0.5f, 0.008f, 0.0f}, -1, 0},
                      MoveCase{"ThinMadeWorse", 0.5f, 0.005f, {0.5f, 0.004f, 0.0f}, -1, -1}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

class FoldCases : public ::testing::TestWithParam<MoveCase> {};

// Triangles 0 (0, 1, 4) and 3 (1, 5, 4) across the edge 1-4, vertex 4 moved.
TEST_P(FoldCases, RefusesNeighboursTurnedAgainstEachOther)
{
    const MoveCase& c = GetParam();
    CORVACollapseEdge collapser;
    PrepareCentreGrid(collapser, c.cx, c.cy);
    EXPECT_EQ(collapser.WouldFoldOver(1, 4, c.target, c.removedT, -1), c.expect);
}

INSTANTIATE_TEST_SUITE_P(
    Collapse, FoldCases,
    ::testing::Values(MoveCase{"StayingPut", 1.0f, 1.0f, {1.0f, 1.0f, 0.0f}, -1, 0},
                      // A steep tent: the normals meet at about 0.78 radians.
                      MoveCase{"LiftedHigh", 1.0f, 1.0f, {1.0f, 1.0f, 5.0f}, -1, 0},
                      // The normals meet at 1.95 and 2.05 radians, either side of the limit.
                      MoveCase{"TurnedJustWithinTheLimit", 1.0f, 1.0f, {-0.9f, -0.45f, 0.5f}, -1, 0},
                      MoveCase{"TurnedJustPastTheLimit", 1.0f, 1.0f, {-1.5f, -0.45f, 0.5f}, -1, -1},
                      // Past the edge 0-1: triangle 0 turns over, triangle 3 does not.
                      MoveCase{"PushedAcrossAnEdge", 1.0f, 1.0f, {0.3f, -0.5f, 0.0f}, -1, -1},
                      MoveCase{"RemovedNeighbourIsNotTested", 1.0f, 1.0f, {0.3f, -0.5f, 0.0f}, 3, 0}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// ---- the cut base: a grid cut along a wavy line --------------------------------------

constexpr float CutLength = 0.3f;

CObjTriMesh CutBase() { return MakeGridCutAlongWave(24, 12, 2.0f); }

// Distance from p to the nearest border edge of mesh.
float DistanceToBorder(const CObjTriMesh& mesh, const CORVAPt& p)
{
    float best = std::numeric_limits<float>::infinity();
    for (const auto& [edge, count] : EdgeUse(mesh)) {
        if (count != 1)
            continue;
        const CORVAPt &a = mesh.m_vPoints[edge.first], &b = mesh.m_vPoints[edge.second];
        const float d[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, w[3] = {p.x - a.x, p.y - a.y, p.z - a.z};
        const float dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        float t = dd > 0.0f ? (w[0] * d[0] + w[1] * d[1] + w[2] * d[2]) / dd : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        best = std::min(best, std::hypot(w[0] - t * d[0], w[1] - t * d[1], w[2] - t * d[2]));
    }
    return best;
}

TEST(CollapseShortEdges, CutBaseFixtureHasSliversAlongItsCut)
{
    const CObjTriMesh in = CutBase();
    ExpectSound(in);
    EXPECT_LT(ShortestBorderTouchingEdge(in), 0.1f);
}

TEST(CollapseShortEdges, CutBaseLosesItsShortBorderEdgesAndKeepsItsBorder)
{
    const CObjTriMesh in = CutBase();
    CObjTriMesh out;
    CORVACollapseEdge collapser;
    ASSERT_EQ(collapser.CollapseShortEdges(in, out, CutLength, 1, -1), 0);
    ExpectSound(out);
    EXPECT_LT(out.GetNumTriangles(), in.GetNumTriangles());
    EXPECT_GT(CheckMesh(out).boundaryEdges, 0);
    // Nearly every edge at the border at or below the length goes; the few
    // left are those whose collapse would leave a triangle thinner than
    // before and below the angle limit, which a second run refuses as well.
    const int shortBefore = ShortBorderTouchingEdges(in, CutLength);
    EXPECT_GT(shortBefore, 20);
    EXPECT_LE(ShortBorderTouchingEdges(out, CutLength), shortBefore / 10);
    CObjTriMesh twice;
    CORVACollapseEdge second;
    ASSERT_EQ(second.CollapseShortEdges(out, twice, CutLength, 1, -1), 0);
    EXPECT_EQ(twice.GetNumTriangles(), out.GetNumTriangles());
    EXPECT_EQ(twice.GetNumPoints(), out.GetNumPoints());
    // The border stays where it was: kept border vertices, or midpoints of
    // two neighbours along it (a midpoint of midpoints lies on a chord of
    // short edges, close to it).
    const std::vector<bool> border = BorderVertices(out);
    for (int v = 0; v < out.GetNumPoints(); ++v)
        if (border[v]) {
            EXPECT_LT(DistanceToBorder(in, out.m_vPoints[v]), 0.1f * CutLength)
                << "border vertex " << v << " moved off";
        }
    // Inner vertices either stayed or went onto the border.
    std::set<std::array<float, 3>> before;
    for (const CORVAPt& p : in.m_vPoints)
        before.insert({p.x, p.y, p.z});
    for (int v = 0; v < out.GetNumPoints(); ++v)
        if (!border[v]) {
            EXPECT_TRUE(before.count({out.m_vPoints[v].x, out.m_vPoints[v].y, out.m_vPoints[v].z}))
                << "inner vertex " << v << " moved";
        }
}

// ---- invariants over shapes and modes ------------------------------------------------

struct ShapeCase {
    const char* name;
    CObjTriMesh (*make)();
    float length;
    uint8_t borderFlag;
};

class CollapseShapeCases : public ::testing::TestWithParam<ShapeCase> {};

// Collapsing keeps the surface a manifold of the same orientation, closed
// shapes closed, and tags the output's points 4 on the border and 5 elsewhere.
TEST_P(CollapseShapeCases, KeepsTopologyAndTagsTheBorder)
{
    const ShapeCase& c = GetParam();
    const CObjTriMesh in = c.make();
    const CObjTriMesh copy = in;
    CObjTriMesh out;
    CORVACollapseEdge collapser;
    ASSERT_EQ(collapser.CollapseShortEdges(in, out, c.length, c.borderFlag, -1), 0);
    EXPECT_TRUE(SameMesh(in, copy)) << "the input changed";
    EXPECT_LT(out.GetNumTriangles(), in.GetNumTriangles());
    ExpectSound(out);
    if (CheckMesh(in).closed) {
        EXPECT_TRUE(CheckMesh(out).closed);
    }
    const std::vector<bool> border = BorderVertices(out);
    for (int v = 0; v < out.GetNumPoints(); ++v)
        EXPECT_EQ(out.m_vPoints[v].tag, border[v] ? CORVACollapseEdge::BorderTag : CORVACollapseEdge::InnerTag)
            << "vertex " << v;
    for (const CORVAMeshTri& t : out.m_vTriangles)
        EXPECT_EQ(t.tag, CORVACollapseEdge::LiveTag);
    // Normals come back with the output: unit vectors on the live triangles.
    for (const CORVAMeshTri& t : out.m_vTriangles)
        EXPECT_NEAR(std::hypot(t.nx, t.ny, t.nz), 1.0f, 1e-4f);

    // The same call in place gives the same mesh.
    CObjTriMesh inPlace = in;
    CORVACollapseEdge again;
    ASSERT_EQ(again.CollapseShortEdges(inPlace, inPlace, c.length, c.borderFlag, -1), 0);
    EXPECT_TRUE(SameMesh(inPlace, out)) << "in place differs";
}

// The rounds end with one that collapses nothing, one that collapses as
// many as the round before, or the tenth; no earlier round meets either.
TEST_P(CollapseShapeCases, RoundsStopAtNoneRepeatOrTen)
{
    const ShapeCase& c = GetParam();
    orvena::platform::testing::TestServices services;
    CORVAMonitor monitor({services.env.programFolder});
    CObjTriMesh out;
    CORVACollapseEdge collapser;
    collapser.m_pMonitor = &monitor;
    ASSERT_EQ(collapser.CollapseShortEdges(c.make(), out, c.length, c.borderFlag, -1), 0);
    std::istringstream lines(RoundLines(ReadLog(monitor)));
    std::vector<int> counts;
    std::string line;
    while (std::getline(lines, line)) {
        int round = -1, collapses = -1;
        if (std::sscanf(line.c_str(), "%d: collapses: %d", &round, &collapses) == 2) {
            EXPECT_EQ(round, static_cast<int>(counts.size()));
            counts.push_back(collapses);
        }
    }
    ASSERT_FALSE(counts.empty());
    ASSERT_LE(counts.size(), 10u);
    auto stops = [&](size_t i) { return counts[i] == 0 || (i > 0 && counts[i] == counts[i - 1]); };
    for (size_t i = 0; i + 1 < counts.size(); ++i)
        EXPECT_FALSE(stops(i)) << "round " << i << " should have been the last";
    EXPECT_TRUE(stops(counts.size() - 1) || counts.size() == 10u);
}

INSTANTIATE_TEST_SUITE_P(
    Collapse, CollapseShapeCases,
    ::testing::Values(ShapeCase{"CutBaseBorderMode", CutBase, CutLength, 1},
                      ShapeCase{"CutBaseAnywhere", CutBase, CutLength, 0},
                      // Edges near the poles are the short ones.
                      ShapeCase{"SphereAnywhere", [] { return MakeSphere(24, 32, 1.0f); }, 0.1f, 0},
                      ShapeCase{"NoisySphereAnywhere", [] { return MakeNoisySphere(30, 40, 1.0f, 0.01f); }, 0.12f, 0},
                      ShapeCase{"TorusAnywhere", [] { return MakeTorus(48, 12, 2.0f, 0.5f); }, 0.27f, 0},
                      // Both rims of the ring are borders; the inner rim's edges are the short ones.
                      ShapeCase{"AnnulusBorderMode", [] { return MakeAnnulus(64, 1.0f, 2.0f); }, 0.12f, 1}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

// Two noisy grids that touch at one corner vertex (a bow-tie vertex whose
// fan walk covers only one of its two fans), with short edges everywhere.
CObjTriMesh TouchingNoisyGrids()
{
    CObjTriMesh a = MakeWavyGrid(12, 12, 0.3f, 0.05f);
    CObjTriMesh b = MakeWavyGrid(12, 12, 0.3f, 0.05f);
    const int corner = 0;
    const CORVAPt origin = a.m_vPoints[corner];
    const int offset = a.GetNumPoints();
    for (CORVAPt& p : b.m_vPoints) {
        // b turned half round about the shared corner, in its own plane.
        p.x = 2.0f * origin.x - p.x;
        p.y = 2.0f * origin.y - p.y;
    }
    for (CORVAMeshTri t : b.m_vTriangles) {
        for (int k = 0; k < 3; ++k)
            t.SetCorner(k, t.Corner(k) == corner ? corner : t.Corner(k) + offset);
        a.m_vTriangles.push_back(t);
    }
    a.m_vPoints.insert(a.m_vPoints.end(), b.m_vPoints.begin(), b.m_vPoints.end());
    AddNormalNoise(a, 0.08f, 7u);
    a.UpdateNormals();
    return a;
}

// A wavy sheet of 51,200 triangles whose vertices are moved in x and y by
// up to 0.035 of their 0.1 spacing (a fixed sequence), with short edges
// everywhere, along its border too.
CObjTriMesh JitteredWavyGrid()
{
    CObjTriMesh mesh = MakeWavyGrid(160, 160, 0.1f, 0.04f);
    uint32_t state = 12345u;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    };
    for (CORVAPt& p : mesh.m_vPoints) {
        p.x += 0.07f * next();
        p.y += 0.07f * next();
    }
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

// The border vertex e (0) and the inner vertex g (1) 0.25 above it, with the
// inner vertex x (3) 0.29 beside e but not joined to it; all other edges are
// longer than 0.3. The short edge e-g comes first from e in (e, g, a), the
// last but one triangle: g goes onto e, which stays, and g's triangles,
// measured before without a short edge and with no corner moved, take e for
// a corner. The new edge e-x is short in the next round only.
CObjTriMesh FixedBorderVertexTakesAFan()
{
    return Flat({{0.0f, 0.0f},
                 {0.0f, 0.25f},
                 {0.52f, -0.3f},
                 {0.29f, 0.0f},
                 {0.35f, 0.55f},
                 {0.9f, -0.1f},
                 {0.85f, 0.4f},
                 {-0.3f, 0.5f},
                 {-0.47f, -0.171f}},
                {{1, 2, 3}, {1, 3, 4}, {2, 5, 3}, {3, 5, 6}, {3, 6, 4}, {1, 4, 7}, {1, 7, 8}, {0, 1, 8}, {0, 2, 1}});
}

// The collapse as the rules have it, without passing over anything: the
// collapser's own preparation (a run in which no edge is short) and its
// test of one edge, then rounds that measure every edge of every live
// triangle, the ending and the output as a run makes them.
CObjTriMesh ReferenceCollapse(const CObjTriMesh& in, float length, uint8_t borderFlag)
{
    CORVACollapseEdge collapser;
    CObjTriMesh unused;
    EXPECT_EQ(collapser.CollapseShortEdges(in, unused, -1.0f, borderFlag, -1), 0);
    CObjTriMesh& mesh = collapser.m_WorkMesh;
    const int32_t n = mesh.GetNumTriangles();
    EXPECT_TRUE(std::all_of(mesh.m_vTriangles.begin(), mesh.m_vTriangles.end(),
                            [](const CORVAMeshTri& t) { return t.tag == CORVACollapseEdge::LiveTag; }));
    const float length2 = length * length;
    int previous = -1;
    for (int round = 0; round < CORVACollapseEdge::MaxIterations; ++round) {
        int collapses = 0;
        for (int32_t t = 0; t < n; ++t) {
            for (int k = 0; k < 3 && mesh.m_vTriangles[t].tag == CORVACollapseEdge::LiveTag; ++k) {
                const CORVAMeshTri& tri = mesh.m_vTriangles[t];
                const CORVAPt &a = mesh.m_vPoints[tri.Corner(k)], &b = mesh.m_vPoints[tri.Corner((k + 1) % 3)];
                const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
                if (dx * dx + dy * dy + dz * dz <= length2 && collapser.TryCollapseEdge(3 * t + k, borderFlag) == 0)
                    ++collapses;
            }
        }
        if (collapses == 0 || collapses == previous)
            break;
        previous = collapses;
    }
    if (borderFlag == 1) {
        collapser.DeleteThinBorderTriangles(length);
    } else {
        for (CORVAPt& p : mesh.m_vPoints)
            p.tag = CORVACollapseEdge::InnerTag;
        for (int32_t c = 0; c < 3 * n; ++c)
            if (collapser.m_vTwins[c] == -1 && mesh.m_vTriangles[c / 3].tag == CORVACollapseEdge::LiveTag) {
                const CORVAMeshTri& tri = mesh.m_vTriangles[c / 3];
                mesh.m_vPoints[tri.Corner(c % 3)].tag = CORVACollapseEdge::BorderTag;
                mesh.m_vPoints[tri.Corner((c % 3 + 1) % 3)].tag = CORVACollapseEdge::BorderTag;
            }
    }
    CObjTriMesh out;
    mesh.CopyWithoutDeletedTriangles(out);
    out.ComputeBoundingBox();
    out.RebuildMeshEdges();
    out.UpdateNormalsFromAdjacency();
    return out;
}

struct RefusalCase {
    const char* name;
    CObjTriMesh (*make)();
    float length;
    uint8_t borderFlag;
};

class CollapseRefusalCases : public ::testing::TestWithParam<RefusalCase> {};

// Passing over edges refused before, while nothing their tests read has
// changed, gives the mesh that testing every short edge in every round
// gives, also where a moved vertex has a fan its walk does not reach.
TEST_P(CollapseRefusalCases, KeptRefusalsGiveTheSameMesh)
{
    const RefusalCase& c = GetParam();
    const CObjTriMesh in = c.make();
    CObjTriMesh kept, tested;
    CORVACollapseEdge keeping, testing;
    testing.m_bKeepRefusals = false;
    ASSERT_EQ(keeping.CollapseShortEdges(in, kept, c.length, c.borderFlag, -1), 0);
    ASSERT_EQ(testing.CollapseShortEdges(in, tested, c.length, c.borderFlag, -1), 0);
    EXPECT_LT(kept.GetNumTriangles(), in.GetNumTriangles());
    EXPECT_TRUE(SameMesh(kept, tested));
}

// Passing over the triangles that can have no short edge (no corner moved,
// no short edge at their last turn, no new corner since) gives the mesh that
// measuring every triangle in every round gives, also where a moved vertex
// has a fan its walk does not reach, where border flags spread and where a
// fan takes a border vertex that stays.
TEST_P(CollapseRefusalCases, PassingOverUnchangedTrianglesGivesTheSameMesh)
{
    const RefusalCase& c = GetParam();
    const CObjTriMesh in = c.make();
    const CObjTriMesh measured = ReferenceCollapse(in, c.length, c.borderFlag);
    for (const bool keepRefusals : {true, false}) {
        CObjTriMesh passed;
        CORVACollapseEdge passing;
        passing.m_bKeepRefusals = keepRefusals;
        ASSERT_EQ(passing.CollapseShortEdges(in, passed, c.length, c.borderFlag, -1), 0);
        EXPECT_LT(passed.GetNumTriangles(), in.GetNumTriangles());
        EXPECT_TRUE(SameMesh(passed, measured)) << (keepRefusals ? "refusals kept" : "refusals tested again");
    }
}

// An output left without its box and normals, smoothed on its surface as
// the offset's cut smooths it, is the finished output smoothed: the same
// points, normals, triangles, triangle normals and box.
TEST_P(CollapseRefusalCases, AnUnfinishedOutputSmoothedIsTheFinishedOneSmoothed)
{
    const RefusalCase& c = GetParam();
    const CObjTriMesh in = c.make();
    CObjTriMesh smoothed[2];
    for (int finish = 0; finish < 2; ++finish) {
        CORVACollapseEdge collapser;
        CObjTriMesh& out = smoothed[finish];
        ASSERT_EQ(collapser.CollapseShortEdges(in, out, c.length, c.borderFlag, -1, finish == 1), 0);
        CORVASmoother().SmoothMeshOnSurface(out, out, 1);
    }
    const CObjTriMesh &left = smoothed[0], &finished = smoothed[1];
    EXPECT_LT(finished.GetNumTriangles(), in.GetNumTriangles());
    ASSERT_TRUE(SameMesh(left, finished));
    for (int t = 0; t < finished.GetNumTriangles(); ++t) {
        const CORVAMeshTri &a = left.m_vTriangles[t], &b = finished.m_vTriangles[t];
        ASSERT_TRUE(a.nx == b.nx && a.ny == b.ny && a.nz == b.nz) << "triangle " << t;
    }
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(left.m_fBBox[i], finished.m_fBBox[i]) << "box " << i;
}

// The twin table and the refusals' tables made on all threads give the
// mesh of one thread, and that of testing every short edge in every round.
TEST_P(CollapseRefusalCases, AllThreadsGiveTheOneThreadMesh)
{
    const RefusalCase& c = GetParam();
    const CObjTriMesh in = c.make();
    CObjTriMesh meshes[3];
    for (int run = 0; run < 3; ++run) {
        orvena::objects::SetMeshLoopThreadOverride(run == 0 ? 1 : 16);
        int result = 0;
        if (run < 2)
            result = CORVACollapseEdge().CollapseShortEdges(in, meshes[run], c.length, c.borderFlag, -1);
        else
            meshes[run] = ReferenceCollapse(in, c.length, c.borderFlag);
        orvena::objects::SetMeshLoopThreadOverride(0);
        ASSERT_EQ(result, 0);
    }
    EXPECT_LT(meshes[0].GetNumTriangles(), in.GetNumTriangles());
    EXPECT_TRUE(SameMesh(meshes[1], meshes[0])) << "all threads";
    EXPECT_TRUE(SameMesh(meshes[2], meshes[0])) << "every edge tested";
}

INSTANTIATE_TEST_SUITE_P(
    Collapse, CollapseRefusalCases,
    ::testing::Values(RefusalCase{"CutBaseBorderMode", CutBase, CutLength, 1},
                      RefusalCase{"CutBaseAnywhere", CutBase, 2.0f * CutLength, 0},
                      RefusalCase{"NoisySphere", [] { return MakeNoisySphere(40, 60, 1.0f, 0.03f); }, 0.1f, 0},
                      RefusalCase{"NoisyCube", [] { return MakeNoisyCube(16, 2.0f, 0.04f); }, 0.15f, 0},
                      RefusalCase{"TouchingGrids", TouchingNoisyGrids, 0.34f, 0},
                      RefusalCase{"TouchingGridsBorderMode", TouchingNoisyGrids, 0.34f, 1},
                      // Large enough for the tables to be made on several threads.
                      RefusalCase{"LargeNoisySphere", [] { return MakeNoisySphere(160, 240, 1.0f, 0.008f); }, 0.025f,
                                  0},
                      RefusalCase{"LargeJitteredGrid", JitteredWavyGrid, 0.06f, 0},
                      RefusalCase{"LargeJitteredGridBorderMode", JitteredWavyGrid, 0.06f, 1},
                      RefusalCase{"FixedBorderVertexTakesAFan", FixedBorderVertexTakesAFan, 0.3f, 1}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// A strip of four unit squares with its rung at x = 2 shortened to 0.05:
// every vertex is on the border, and collapsing that inner edge would pinch
// the strip into two halves touching at one vertex. It stays.
TEST(CollapseShortEdges, NeverPinchesTheStripAtANarrowNeck)
{
    CObjTriMesh strip = MakeStrip(4);
    strip.m_vPoints[5].y = 0.05f;
    strip.UpdateNormals();
    for (const uint8_t flag : {uint8_t{0}, uint8_t{1}}) {
        CObjTriMesh out;
        CORVACollapseEdge collapser;
        ASSERT_EQ(collapser.CollapseShortEdges(strip, out, 0.1f, flag, -1), 0);
        EXPECT_EQ(out.GetNumTriangles(), 8) << "flag " << int{flag};
        ExpectSound(out);
    }
}

// ---- region mode -----------------------------------------------------------------------

struct RegionCase {
    const char* name;
    std::vector<int> region, protectedPoints;
    int expectTriangles;
};

class CollapseRegionCases : public ::testing::TestWithParam<RegionCase> {};

// The inner edge 5-6 of InnerEdgeHalf (0.5 long) between the listed points.
TEST_P(CollapseRegionCases, CollapsesOnlyEdgesAtTheRegion)
{
    const RegionCase& c = GetParam();
    CObjTriMesh in = InnerEdgeHalf();
    std::vector<CORVAPt*> region, protectedPoints;
    for (int v : c.region)
        region.push_back(&in.m_vPoints[v]);
    for (int v : c.protectedPoints)
        protectedPoints.push_back(&in.m_vPoints[v]);
    CObjTriMesh out;
    CORVACollapseEdge collapser;
    ASSERT_EQ(collapser.CollapseShortEdgesInRegion(in, out, 0.5f, region, protectedPoints, -1), 0);
    EXPECT_EQ(out.GetNumTriangles(), c.expectTriangles);
    ExpectSound(out);
    const std::vector<bool> border = BorderVertices(out);
    for (int v = 0; v < out.GetNumPoints(); ++v)
        EXPECT_EQ(out.m_vPoints[v].tag, border[v] ? CORVACollapseEdge::BorderTag : CORVACollapseEdge::InnerTag);
}

INSTANTIATE_TEST_SUITE_P(Collapse, CollapseRegionCases,
                         ::testing::Values(RegionCase{"RegionToOther", {5}, {}, 16},
                                           RegionCase{"OtherToRegion", {6}, {}, 16},
                                           RegionCase{"RegionToProtected", {5}, {6}, 18},
                                           // A point in both lists counts as protected.
                                           RegionCase{"BothListsProtect", {5, 6}, {6}, 18},
                                           RegionCase{"OtherToOther", {0, 15}, {}, 18}),
                         [](const ::testing::TestParamInfo<RegionCase>& info) { return std::string(info.param.name); });

TEST(CollapseShortEdgesInRegion, ProtectedVerticesOfTheCutBaseStayPut)
{
    CObjTriMesh in = CutBase();
    // Region: the vertices left of x = 12; the border ones left of x = 6
    // protected, which holds every short edge there.
    const std::vector<bool> border = BorderVertices(in);
    std::vector<CORVAPt*> region, protectedPoints;
    for (int v = 0; v < in.GetNumPoints(); ++v) {
        if (in.m_vPoints[v].x < 12.0f)
            region.push_back(&in.m_vPoints[v]);
        if (in.m_vPoints[v].x < 6.0f && border[v])
            protectedPoints.push_back(&in.m_vPoints[v]);
    }
    int shortAtProtected = 0;
    for (const auto& [edge, uses] : EdgeUse(in)) {
        const CORVAPt &a = in.m_vPoints[edge.first], &b = in.m_vPoints[edge.second];
        shortAtProtected += Distance(a, b) <= CutLength &&
                            ((border[edge.first] && a.x < 6.0f) || (border[edge.second] && b.x < 6.0f));
    }
    ASSERT_GT(shortAtProtected, 0);
    CObjTriMesh out;
    CORVACollapseEdge collapser;
    ASSERT_EQ(collapser.CollapseShortEdgesInRegion(in, out, CutLength, region, protectedPoints, -1), 0);
    ExpectSound(out);
    EXPECT_LT(out.GetNumTriangles(), in.GetNumTriangles());
    std::set<std::array<float, 3>> after;
    for (const CORVAPt& p : out.m_vPoints)
        after.insert({p.x, p.y, p.z});
    for (const CORVAPt* p : protectedPoints)
        EXPECT_TRUE(after.count({p->x, p->y, p->z})) << "protected point at x " << p->x << " moved";
    // Right of x = 13 nothing touches the region: every vertex is where it was.
    int right = 0;
    for (const CORVAPt& p : in.m_vPoints)
        if (p.x > 13.0f) {
            ++right;
            EXPECT_TRUE(after.count({p.x, p.y, p.z}));
        }
    EXPECT_GT(right, 0);
}

TEST(CollapseShortEdgesInRegion, RegionModeStaysOnForLaterCalls)
{
    // After a region call, a plain call on the same collapser collapses only
    // at points tagged 1 by its input: none here.
    CObjTriMesh in = InnerEdgeHalf();
    CObjTriMesh out;
    CORVACollapseEdge collapser;
    ASSERT_EQ(collapser.CollapseShortEdgesInRegion(in, out, 0.5f, {&in.m_vPoints[5]}, {}, -1), 0);
    ASSERT_EQ(out.GetNumTriangles(), 16);
    ASSERT_EQ(collapser.CollapseShortEdges(in, out, 0.5f, 0, -1), 0);
    EXPECT_EQ(out.GetNumTriangles(), 18);
    CORVACollapseEdge fresh;
    ASSERT_EQ(fresh.CollapseShortEdges(in, out, 0.5f, 0, -1), 0);
    EXPECT_EQ(out.GetNumTriangles(), 16);
}

// ---- bad input -------------------------------------------------------------------------

TEST(CollapseShortEdges, BadInputFailsAndLeavesTheOutputAlone)
{
    CObjTriMesh badCorner = MakeGrid(2, 2);
    badCorner.m_vTriangles[3].i1 = 99;
    const CObjTriMesh good = MakeGrid(2, 2);
    CObjTriMesh other = MakeGrid(2, 2);
    std::vector<CORVAPt*> foreign{&other.m_vPoints[0]};
    const CObjTriMesh previous = MakeTetrahedron();

    const std::vector<std::pair<const char*, std::function<int(CORVACollapseEdge&, CObjTriMesh&)>>> calls{
        {"corner outside the points",
         [&](CORVACollapseEdge& c, CObjTriMesh& out) { return c.CollapseShortEdges(badCorner, out, 0.5f, 1, -1); }},
        {"length not a number",
         [&](CORVACollapseEdge& c, CObjTriMesh& out) {
             return c.CollapseShortEdges(good, out, std::numeric_limits<float>::quiet_NaN(), 0, -1);
         }},
        {"region point of another mesh",
         [&](CORVACollapseEdge& c, CObjTriMesh& out) {
             return c.CollapseShortEdgesInRegion(good, out, 0.5f, foreign, {}, -1);
         }},
        {"protected null pointer",
         [&](CORVACollapseEdge& c, CObjTriMesh& out) {
             return c.CollapseShortEdgesInRegion(good, out, 0.5f, {}, {nullptr}, -1);
         }},
    };
    for (const auto& [what, call] : calls) {
        CObjTriMesh out = previous;
        CORVACollapseEdge collapser;
        EXPECT_EQ(call(collapser, out), -1) << what;
        EXPECT_TRUE(SameMesh(out, previous)) << what;
    }
}

// Inconsistent input: an edge of three triangles, and a sphere with a
// band of triangles turned over. Edges whose neighbours do not run back
// the other way count as borders, so collapses never relink across them:
// no triangle comes out naming a vertex twice, no vertex is pinched, and
// no edge gains a third triangle.
TEST(CollapseShortEdges, InconsistentInputCollapsesOnlyAlongSoundEdges)
{
    const std::vector<std::pair<const char*, CObjTriMesh>> inputs{{"multi-edge", MakeThreeTrianglesOnOneEdge()},
                                                                  {"flipped band", MakeSphereFlipped300Against100()}};
    for (const auto& [what, in] : inputs)
        for (const float length : {0.2f, 0.4f, 2.0f}) {
            CObjTriMesh out;
            CORVACollapseEdge collapser;
            ASSERT_EQ(collapser.CollapseShortEdges(in, out, length, 0, -1), 0);
            const MeshCheck check = CheckMesh(out);
            EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.vertexManifold &&
                        check.nonManifoldEdges <= CheckMesh(in).nonManifoldEdges)
                << what << " at " << length << ": " << check.Describe();
        }
}

}   // namespace

// Taking the input over instead of copying it gives the copying collapse's
// result bit for bit, whether or not the input's tables are current, and
// leaves the input without geometry; a refused collapse leaves it whole.
TEST(CollapseShortEdgesTaking, GivesTheCopyingResultAndEmptiesTheInput)
{
    struct Case {
        const char* name;
        CObjTriMesh mesh;
        float length;
        uint8_t borderFlag;
        bool tables;
    };
    const Case cases[] = {
        {"annulus, any edge", MakeAnnulus(96, 1.0f, 1.3f), 0.09f, 0, false},
        {"annulus, any edge, with tables", MakeAnnulus(96, 1.0f, 1.3f), 0.09f, 0, true},
        {"annulus, border edges", MakeAnnulus(96, 1.0f, 1.3f), 0.09f, 1, false},
        {"annulus, border edges, with tables", MakeAnnulus(96, 1.0f, 1.3f), 0.09f, 1, true},
        {"sphere, any edge, with tables", MakeSphere(24, 48, 1.0f), 0.1f, 0, true},
        {"grid, nothing short", MakeGrid(6, 6), 0.01f, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjTriMesh copied = c.mesh, taken = c.mesh;
        if (c.tables) {
            copied.EnsureMeshEdges();
            taken.EnsureMeshEdges();
        }
        CObjTriMesh fromCopy, fromTaken;
        ASSERT_EQ(CORVACollapseEdge().CollapseShortEdges(copied, fromCopy, c.length, c.borderFlag, -1), 0);
        ASSERT_EQ(CORVACollapseEdge().CollapseShortEdgesTaking(taken, fromTaken, c.length, c.borderFlag, -1), 0);
        EXPECT_TRUE(SameMesh(fromTaken, fromCopy));
        for (int t = 0; t < fromCopy.GetNumTriangles() && t < fromTaken.GetNumTriangles(); ++t) {
            const CORVAMeshTri &a = fromTaken.m_vTriangles[t], &b = fromCopy.m_vTriangles[t];
            ASSERT_TRUE(a.nx == b.nx && a.ny == b.ny && a.nz == b.nz) << t;
        }
        ExpectSound(fromTaken);
        EXPECT_EQ(taken.GetNumPoints(), 0);
        EXPECT_EQ(taken.GetNumTriangles(), 0);
        EXPECT_TRUE(SameMesh(copied, c.mesh));
    }
    // Collapses into itself and refusals keep the input.
    CObjTriMesh self = MakeAnnulus(96, 1.0f, 1.3f), expected;
    ASSERT_EQ(CORVACollapseEdge().CollapseShortEdges(self, expected, 0.09f, 0, -1), 0);
    ASSERT_LT(expected.GetNumTriangles(), self.GetNumTriangles());
    ASSERT_EQ(CORVACollapseEdge().CollapseShortEdgesTaking(self, self, 0.09f, 0, -1), 0);
    EXPECT_TRUE(SameMesh(self, expected));
    const CObjTriMesh before = self;
    CObjTriMesh untouched = MakeGrid(2, 2);
    const CObjTriMesh untouchedBefore = untouched;
    EXPECT_EQ(CORVACollapseEdge().CollapseShortEdgesTaking(self, untouched, std::nanf(""), 0, -1), -1);
    EXPECT_TRUE(SameMesh(self, before));
    EXPECT_TRUE(SameMesh(untouched, untouchedBefore));
}
