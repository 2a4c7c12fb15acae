#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mesh/MeshFuncTestSupport.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "support/MeshShapes.h"
#include "support/SyntheticJaw.h"

namespace {

using namespace orvena::test;

// What the seven reports of one mesh give, in the order the check runs them.
struct CheckRun {
    std::array<std::string, 7> summaries;
    CObjPtCloud openEdges, multiEdges, svc, inconsistent, degenerated, deviated;
    std::vector<CORVAMeshTri*> redundant;
};

void RunAll(CORVAMeshFunc& func, CObjTriMesh& mesh, CheckRun& run)
{
    std::string s;
    run.summaries[0] = func.ReportOpenEdges(s, run.openEdges, mesh);
    run.summaries[1] = func.ReportMultiEdges(s, run.multiEdges, mesh);
    run.summaries[2] = func.ReportSingleVertexConnections(s, run.svc, mesh);
    run.summaries[3] = func.ReportInconsistentNormals(s, run.inconsistent, mesh);
    run.summaries[4] = func.ReportRedundantTriangles(s, run.redundant, mesh);
    run.summaries[5] = func.ReportDegeneratedTriangles(s, run.degenerated, mesh);
    run.summaries[6] = func.ReportDeviatedNormals(s, run.deviated, mesh);
}

std::array<std::string, 7> Summaries(const std::array<int, 7>& n)
{
    return {"Open edges: " + std::to_string(n[0]),
            "Multi-neighbor edges: " + std::to_string(n[1]),
            "SVC points: " + std::to_string(n[2]),
            "Triangles with inconsistent normals: " + std::to_string(n[3]),
            "Redundant triangles: " + std::to_string(n[4]),
            "Degenerated triangles: " + std::to_string(n[5]),
            "Edges at Deviated Normals: " + std::to_string(n[6])};
}

// The vertex index of every marker point, found by position (the fixtures'
// vertices all lie at distinct positions).
std::vector<int> MarkerVertices(const CObjTriMesh& mesh, const CObjPtCloud& markers)
{
    std::vector<int> out;
    for (const CORVAPt& m : markers.m_vPoints) {
        int found = -1;
        for (int v = 0; v < mesh.GetNumPoints() && found < 0; ++v) {
            const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
            if (p.x == m.x && p.y == m.y && p.z == m.z && p.nx == m.nx && p.ny == m.ny && p.nz == m.nz &&
                p.colour == m.colour && p.tag == m.tag)
                found = v;
        }
        out.push_back(found);
    }
    return out;
}

// Marker points read two at a time as undirected edges.
std::set<std::pair<int, int>> MarkerEdges(const CObjTriMesh& mesh, const CObjPtCloud& markers)
{
    const std::vector<int> v = MarkerVertices(mesh, markers);
    std::set<std::pair<int, int>> out;
    for (size_t i = 0; i + 1 < v.size(); i += 2)
        out.insert({std::min(v[i], v[i + 1]), std::max(v[i], v[i + 1])});
    return out;
}

std::set<std::pair<int, int>> TriangleEdges(const CORVAMeshTri& t)
{
    std::set<std::pair<int, int>> out;
    for (int k = 0; k < 3; ++k) {
        const int a = t.Corner(k), b = t.Corner((k + 1) % 3);
        out.insert({std::min(a, b), std::max(a, b)});
    }
    return out;
}

void InvertTriangle(CObjTriMesh& mesh, int t)
{
    std::swap(mesh.m_vTriangles[static_cast<size_t>(t)].i1, mesh.m_vTriangles[static_cast<size_t>(t)].i2);
    mesh.UpdateNormals(false);
    mesh.DeleteMeshEdges();
}

// One report's outputs with its log read back.
struct LoggedReport {
    LoggedReport() { func.m_pMonitor = log.Monitor(); }
    LogCapture log;
    CORVAMeshFunc func;
    CObjPtCloud markers;
    std::string summary;
};

// Two closed tetrahedra touching only in vertex 0.
CObjTriMesh TetrahedraOnOneVertex()
{
    return MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
                    {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}, {0, 5, 4}, {0, 4, 6}, {0, 6, 5}, {4, 5, 6}});
}

CObjTriMesh CubeWithDuplicate()
{
    CObjTriMesh mesh = MakeCube();
    mesh.m_vTriangles.push_back(mesh.m_vTriangles[0]);
    return mesh;
}

// Triangle (0, 1, 2) with (1, 0, 3) folded over the edge 0-1 onto it: still
// wound against it along the edge, normals opposite.
CObjTriMesh FoldedPair()
{
    return MeshFrom({{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, {0.5f, 0.9f, 0.05f}}, {{0, 1, 2}, {1, 0, 3}});
}

// The same two triangles wound the same way along their common edge.
CObjTriMesh SameWayPair()
{
    return MeshFrom({{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, {0.5f, -1, 0}}, {{0, 1, 2}, {0, 1, 3}});
}

// ---- the edge cases, one row per fixture --------------------------------------------------

TEST(MeshCheckReports, SummariesOfTheSmallFixtures)
{
    struct Case {
        const char* name;
        CObjTriMesh mesh;
        std::array<int, 7> counts;
    };
    CObjTriMesh cubeInverted = MakeCube();
    InvertTriangle(cubeInverted, 5);
    const Case cases[] = {
        {"single triangle", MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}), {3, 0, 0, 0, 0, 0, 0}},
        {"closed cube", MakeCube(), {0, 0, 0, 0, 0, 0, 0}},
        {"three triangles on one edge", MakeThreeTrianglesOnOneEdge(), {6, 1, 0, 0, 0, 0, 0}},
        // A tetrahedron's faces meet at sharp edges: three deviated edges each.
        {"two tetrahedra on one vertex", TetrahedraOnOneVertex(), {0, 0, 1, 0, 0, 0, 6}},
        // Three inconsistent edges, one triangle against all its neighbours;
        // its normal now opposes the other half of its face only.
        {"cube with one triangle inverted", cubeInverted, {0, 0, 0, 1, 0, 0, 1}},
        // The copy's three edges hold three triangles each: multi-edges, on
        // which orientation is not judged.
        {"cube with a duplicated triangle", CubeWithDuplicate(), {0, 3, 0, 0, 1, 0, 0}},
        {"second and third corner the same index",
         MeshFrom({{0, 0, 0}, {1, 0, 0}}, {{0, 1, 1}}),
         {3, 0, 0, 0, 0, 1, 0}},
        {"three corners, two at one position",
         MeshFrom({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}}, {{0, 1, 2}}),
         {3, 0, 0, 0, 0, 1, 0}},
        {"folded pair", FoldedPair(), {4, 0, 0, 0, 0, 0, 1}},
        // Each of the two has one neighbour, which it disagrees with; in one
        // plane, their normals are opposite.
        {"pair wound the same way", SameWayPair(), {4, 0, 0, 2, 0, 0, 1}},
        {"no triangles", CObjTriMesh(), {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        CObjTriMesh mesh = c.mesh;
        LogCapture log;
        CORVAMeshFunc func;
        func.m_pMonitor = log.Monitor();
        CheckRun run;
        RunAll(func, mesh, run);
        EXPECT_EQ(run.summaries, Summaries(c.counts)) << c.name;
        EXPECT_EQ(run.openEdges.GetNumPoints(), 2 * c.counts[0]) << c.name;
        EXPECT_EQ(run.multiEdges.GetNumPoints(), 2 * c.counts[1]) << c.name;
        EXPECT_EQ(run.svc.GetNumPoints(), c.counts[2]) << c.name;
        EXPECT_EQ(run.degenerated.GetNumPoints(), 2 * c.counts[5]) << c.name;
        EXPECT_EQ(run.deviated.GetNumPoints(), 2 * c.counts[6]) << c.name;
        EXPECT_EQ(CheckMesh(mesh).indicesInRange, true) << c.name;
    }
}

TEST(MeshCheckReports, CleanCubeLogsNoneInEverySection)
{
    CObjTriMesh mesh = MakeCube();
    LogCapture log;
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    CheckRun run;
    RunAll(func, mesh, run);
    EXPECT_EQ(log.Text(),
              "Open Edges:\n\nNone\n\n"
              "Multi-neighbor Edges:\nNone\n\n"
              "Single Vertex Connections:\n\nNone\n\n"
              "Inconsistent normals:\nNone\n\n"
              "Redundant Triangles:\n\nNone\n\n"
              "Degenerated Triangles:\n\nNone\n\n"
              "Deviated Normals:\n\nNone\n\n");
    EXPECT_TRUE(run.redundant.empty());
}

// ---- markers and log lines of each report ----------------------------------------------------

TEST(MeshCheckReports, OpenEdgesOfATriangleRunStartToEnd)
{
    CObjTriMesh mesh = MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    mesh.m_vPoints[1].tag = 77;
    mesh.m_vPoints[2].colour = 0x00123456u;
    CORVAMeshFunc func;
    func.m_pMonitor = nullptr;
    CObjPtCloud markers;
    std::string summary;
    EXPECT_EQ(func.ReportOpenEdges(summary, markers, mesh), "Open edges: 3");
    EXPECT_EQ(summary, "Open edges: 3");
    // Whole copies of the vertices, tags and colours included.
    EXPECT_EQ(MarkerVertices(mesh, markers), (std::vector<int>{0, 1, 1, 2, 2, 0}));
}

TEST(MeshCheckReports, MultiEdgeIsReportedOnceWithItsThreeTriangles)
{
    CObjTriMesh mesh = MakeThreeTrianglesOnOneEdge();
    LoggedReport r;
    r.func.ReportMultiEdges(r.summary, r.markers, mesh);
    EXPECT_EQ(r.summary, "Multi-neighbor edges: 1");
    EXPECT_EQ(MarkerVertices(mesh, r.markers), (std::vector<int>{0, 1}));
    EXPECT_EQ(r.log.Text(),
              "Multi-neighbor Edges:\n"
              "\n"
              "On edge between vertex 1 and 0 : \n"
              "Triangle 0 with vertices 0, 1, 2 \n"
              "Triangle 1 with vertices 1, 0, 3 \n"
              "Triangle 2 with vertices 0, 1, 4 \n"
              "\n");
}

TEST(MeshCheckReports, SingleVertexConnectionLogsItsTriangles)
{
    CObjTriMesh mesh = TetrahedraOnOneVertex();
    LoggedReport r;
    r.func.ReportSingleVertexConnections(r.summary, r.markers, mesh);
    EXPECT_EQ(r.summary, "SVC points: 1");
    EXPECT_EQ(MarkerVertices(mesh, r.markers), (std::vector<int>{0}));
    EXPECT_EQ(r.log.Text(),
              "Single Vertex Connections:\n\n"
              "Point 0 \n"
              "  T0: 0, 2, 1\n  T1: 0, 1, 3\n  T2: 0, 3, 2\n  T4: 0, 5, 4\n  T5: 0, 4, 6\n  T6: 0, 6, 5\n"
              "\n");

    // One open fan and one closed one meet at vertex 0 as well.
    CObjTriMesh open = MakeBowTieFan(3);
    r.markers.Clear();
    r.func.ReportSingleVertexConnections(r.summary, r.markers, open);
    EXPECT_EQ(r.summary, "SVC points: 1");
}

TEST(MeshCheckReports, InvertedCubeTriangleLogsThreeEdgesAndCountsOneTriangle)
{
    CObjTriMesh mesh = MakeCube();
    InvertTriangle(mesh, 5);
    const CORVAMeshTri inverted = mesh.m_vTriangles[5];
    LoggedReport r;
    r.func.ReportInconsistentNormals(r.summary, r.markers, mesh);
    EXPECT_EQ(r.summary, "Triangles with inconsistent normals: 1");
    EXPECT_EQ(MarkerEdges(mesh, r.markers), TriangleEdges(inverted));
    const std::string text = r.log.Text();
    size_t edgeLines = 0;
    for (size_t at = text.find("On edge between vertex "); at != std::string::npos;
         at = text.find("On edge between vertex ", at + 1))
        ++edgeLines;
    EXPECT_EQ(edgeLines, 3u) << text;
    const std::string line = "Triangle 5 with vertices " + std::to_string(inverted.i0) + ", " +
                             std::to_string(inverted.i1) + ", " + std::to_string(inverted.i2) + " \n";
    size_t invertedLines = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++invertedLines;
    EXPECT_EQ(invertedLines, 3u) << text;
    EXPECT_EQ(text.rfind("Inconsistent normals:\n\n", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 3), " \n\n") << text;
}

TEST(MeshCheckReports, EdgeLineNamesTheSecondSharedVertexFirst)
{
    // Triangles 0 (0, 1, 2) and 1 (0, 1, 3) share 0 and 1, in that order in
    // triangle 0: the edge line gives 1, then 0.
    CObjTriMesh mesh = SameWayPair();
    LoggedReport r;
    r.func.ReportInconsistentNormals(r.summary, r.markers, mesh);
    EXPECT_EQ(r.log.Text(),
              "Inconsistent normals:\n"
              "\n"
              "On edge between vertex 1 and 0 : \n"
              "Triangle 0 with vertices 0, 1, 2 \n"
              "Triangle 1 with vertices 0, 1, 3 \n"
              "\n");
    EXPECT_EQ(MarkerVertices(mesh, r.markers), (std::vector<int>{0, 1}));
}

TEST(MeshCheckReports, RedundantTriangleMarksTheClosedCopyAndRestoresTags)
{
    CObjTriMesh mesh = CubeWithDuplicate();
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t)
        mesh.m_vTriangles[t].tag = static_cast<int32_t>(100 + 3 * t);
    LogCapture log;
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    std::vector<CORVAMeshTri*> markers;
    std::string summary;
    func.ReportRedundantTriangles(summary, markers, mesh);
    EXPECT_EQ(summary, "Redundant triangles: 1");
    // The copy (triangle 12) has a neighbour across every edge.
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0], &mesh.m_vTriangles[12]);
    const CORVAMeshTri& t0 = mesh.m_vTriangles[0];
    EXPECT_EQ(log.Text(), "Redundant Triangles:\n\nTriangle 0 with vertices " + std::to_string(t0.i0) + ", " +
                              std::to_string(t0.i1) + ", " + std::to_string(t0.i2) + "\n\n");
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t)
        EXPECT_EQ(mesh.m_vTriangles[t].tag, static_cast<int32_t>(100 + 3 * t));
}

TEST(MeshCheckReports, RedundantTriangleOnAnOpenCopyMarksTheFirst)
{
    // Triangle 1 repeats triangle 0's corners, triangle 2 its positions
    // through vertex 3 (-0 equals +0). Copies are neighbours across their
    // common edges, so 1 is closed and marked; 2 has an open edge (0-3), so
    // 0 is marked.
    CObjTriMesh mesh = MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, -0.0f, 0}}, {{0, 1, 2}, {2, 0, 1}, {0, 3, 2}});
    CORVAMeshFunc func;
    func.m_pMonitor = nullptr;
    std::vector<CORVAMeshTri*> markers;
    std::string summary;
    func.ReportRedundantTriangles(summary, markers, mesh);
    EXPECT_EQ(summary, "Redundant triangles: 2");
    EXPECT_EQ(markers, (std::vector<CORVAMeshTri*>{&mesh.m_vTriangles[1], &mesh.m_vTriangles[0]}));
}

TEST(MeshCheckReports, DegeneratedTriangleMarkers)
{
    struct Case {
        std::array<int, 3> corners;
        std::vector<int> markers;
    };
    // Positions: 0 and 3 coincide.
    const Case cases[] = {
        {{0, 1, 1}, {0, 1}},   // second and third the same index: first and second
        {{0, 0, 1}, {0, 1}},   // first two coincide: first and third
        {{1, 2, 1}, {1, 2}},   // first and third coincide: first and second
        {{0, 1, 3}, {0, 1}},   // first and third at one position
        {{3, 0, 1}, {3, 1}},   // first two at one position
        {{0, 1, 2}, {}},       // sound
    };
    for (const Case& c : cases) {
        CObjTriMesh mesh;
        for (const V3& v : {V3{0, 0, 0}, V3{1, 0, 0}, V3{0, 1, 0}, V3{0, 0, 0}}) {
            CORVAPt p;
            p.x = v.x;
            p.y = v.y;
            p.z = v.z;
            p.tag = static_cast<int32_t>(mesh.m_vPoints.size());   // tells 0 and 3 apart
            mesh.m_vPoints.push_back(p);
        }
        mesh.m_vTriangles.emplace_back(c.corners[0], c.corners[1], c.corners[2]);
        LogCapture log;
        CORVAMeshFunc func;
        func.m_pMonitor = log.Monitor();
        CObjPtCloud markers;
        std::string summary;
        func.ReportDegeneratedTriangles(summary, markers, mesh);
        EXPECT_EQ(MarkerVertices(mesh, markers), c.markers) << c.corners[0] << c.corners[1] << c.corners[2];
        const std::string line = "Triangle 0 with vertices " + std::to_string(c.corners[0]) + ", " +
                                 std::to_string(c.corners[1]) + ", " + std::to_string(c.corners[2]) + "\n";
        EXPECT_EQ(log.Text(), "Degenerated Triangles:\n\n" + (c.markers.empty() ? std::string("None\n") : line) + "\n");
    }
}

TEST(MeshCheckReports, DeviatedNormalsOfAFoldedPair)
{
    CObjTriMesh mesh = FoldedPair();
    LoggedReport r;
    r.func.ReportDeviatedNormals(r.summary, r.markers, mesh);
    EXPECT_EQ(r.summary, "Edges at Deviated Normals: 1");
    // The edge as the first triangle runs it.
    EXPECT_EQ(MarkerVertices(mesh, r.markers), (std::vector<int>{0, 1}));
    EXPECT_EQ(r.log.Text(), "Deviated Normals:\n\n\n");
}

// ---- outside input ------------------------------------------------------------------------------

TEST(MeshCheckReports, CornerOutsideThePointsIsReportedAndNothingIsRead)
{
    CObjTriMesh mesh = MakeCube();
    mesh.m_vTriangles[3].i2 = 8;
    mesh.DeleteMeshEdges();
    LogCapture log;
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    CheckRun run;
    RunAll(func, mesh, run);
    EXPECT_EQ(run.summaries, Summaries({0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(log.Contains("Open Edges:\n\nVertex index outside the 8 points of the mesh\n\n")) << log.Text();
    EXPECT_TRUE(log.Contains("Deviated Normals:\n\nVertex index outside the 8 points of the mesh\n\n"));
    EXPECT_FALSE(log.Contains("None"));
}

TEST(MeshCheckReports, BuildsMissingAdjacencyAndCountsFromTheWholeContainer)
{
    CObjTriMesh mesh = MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    ASSERT_EQ(mesh.GetMeshEdges(), nullptr);
    CORVAMeshFunc func;
    func.m_pMonitor = nullptr;
    CObjPtCloud markers;
    markers.AddPoint(CORVAPt());
    markers.AddPoint(CORVAPt());
    std::string summary;
    EXPECT_EQ(func.ReportOpenEdges(summary, markers, mesh), "Open edges: 4");
    EXPECT_NE(mesh.GetMeshEdges(), nullptr);
}

// ---- a scan with planted defects ------------------------------------------------------------------

TEST(MeshCheckReports, ScanWithPlantedDefects)
{
    CObjTriMesh jaw = MakeSyntheticJaw(6000);
    const int nT = jaw.GetNumTriangles();

    // Baseline: the clean jaw has its border and a few sharp edges (deviated
    // normals along its ragged lower edge), nothing else.
    CheckRun clean;
    {
        CORVAMeshFunc func;
        func.m_pMonitor = nullptr;
        RunAll(func, jaw, clean);
    }
    const int border = CheckMesh(jaw).boundaryEdges;
    const int sharp = clean.deviated.GetNumPoints() / 2;
    ASSERT_GT(border, 0);
    ASSERT_EQ(clean.summaries, Summaries({border, 0, 0, 0, 0, 0, sharp}));

    // Interior triangles far apart and away from the sharp edges: every
    // corner's triangles closed, and no two chosen ones within two rings of
    // each other.
    const CORVAMeshEdges* edges = jaw.GetMeshEdges();
    std::vector<char> near(jaw.m_vPoints.size(), 0);
    for (int v : MarkerVertices(jaw, clean.deviated))
        near[static_cast<size_t>(v)] = 1;
    auto interior = [&](int t) {
        const CORVAMeshTri& tri = jaw.m_vTriangles[static_cast<size_t>(t)];
        for (int k = 0; k < 3; ++k) {
            std::vector<CORVAMeshTri*> around;
            edges->GetVertexTriangles(tri.Corner(k), around);
            for (const CORVAMeshTri* a : around)
                for (int s = 0; s < 3; ++s)
                    if (edges->GetNeighbourIndex(jaw.GetTriangleIndex(a), s) < 0 || near[a->Corner(s)])
                        return false;
        }
        return true;
    };
    auto claim = [&](int t) {
        const CORVAMeshTri& tri = jaw.m_vTriangles[static_cast<size_t>(t)];
        for (int k = 0; k < 3; ++k) {
            std::vector<CORVAMeshTri*> around;
            edges->GetVertexTriangles(tri.Corner(k), around);
            for (const CORVAMeshTri* a : around)
                for (int s = 0; s < 3; ++s) {
                    std::vector<CORVAMeshTri*> ring;
                    edges->GetVertexTriangles(a->Corner(s), ring);
                    for (const CORVAMeshTri* r : ring)
                        for (int q = 0; q < 3; ++q)
                            near[r->Corner(q)] = 1;
                }
        }
    };
    std::vector<int> chosen;
    for (int i = 1; i <= 4; ++i) {
        int t = nT * (2 * i - 1) / 8;
        while (t < nT && !interior(t))
            ++t;
        ASSERT_LT(t, nT);
        claim(t);
        chosen.push_back(t);
    }
    const int holeT = chosen[0], invertT = chosen[1], copyT = chosen[2];
    const CORVAMeshTri hole = jaw.m_vTriangles[static_cast<size_t>(holeT)];
    const int bowTieVertex = jaw.m_vTriangles[static_cast<size_t>(chosen[3])].i0;

    CObjTriMesh scan = jaw;
    // A copy of one triangle, a triangle inverted, a bow-tie triangle on one
    // vertex, a lone triangle naming a vertex twice; then one triangle cut
    // out (the last, so the indices before it stay).
    scan.m_vTriangles.push_back(scan.m_vTriangles[static_cast<size_t>(copyT)]);
    const int copyIndex = scan.GetNumTriangles() - 1;
    std::swap(scan.m_vTriangles[static_cast<size_t>(invertT)].i1, scan.m_vTriangles[static_cast<size_t>(invertT)].i2);
    const CORVAMeshTri inverted = scan.m_vTriangles[static_cast<size_t>(invertT)];
    const CORVAPt tip = scan.m_vPoints[static_cast<size_t>(bowTieVertex)];
    auto addPoint = [&](float dx, float dy, float dz) {
        CORVAPt p;
        p.x = tip.x + tip.nx + dx;
        p.y = tip.y + tip.ny + dy;
        p.z = tip.z + tip.nz + dz;
        scan.m_vPoints.push_back(p);
        return scan.GetNumPoints() - 1;
    };
    const int bowA = addPoint(0.5f, 0, 0), bowB = addPoint(0, 0.5f, 0);
    scan.m_vTriangles.emplace_back(bowTieVertex, bowA, bowB);
    const int lone = addPoint(3, 3, 3), loneTwice = addPoint(4, 3, 3);
    scan.m_vTriangles.emplace_back(lone, loneTwice, loneTwice);
    scan.m_vTriangles.erase(scan.m_vTriangles.begin() + holeT);
    scan.UpdateNormals(false);
    scan.DeleteMeshEdges();
    // The planted triangles moved down by one with the cut.
    const int copyAfter = copyIndex - 1;
    const int invertAfter = invertT - (invertT > holeT ? 1 : 0);

    LogCapture log;
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    CheckRun run;
    RunAll(func, scan, run);

    // Open: the hole's 3 edges, the bow-tie's 3 and the lone triangle's 3.
    // Multi: the copy's 3 edges. SVC: the bow-tie vertex. Inconsistent and
    // deviated: the inverted triangle against its 3 neighbours.
    EXPECT_EQ(run.summaries, Summaries({border + 9, 3, 1, 1, 1, 1, sharp + 3}));

    std::set<std::pair<int, int>> planted = TriangleEdges(hole);
    for (const auto& e : TriangleEdges(CORVAMeshTri(bowTieVertex, bowA, bowB)))
        planted.insert(e);
    planted.insert({lone, loneTwice});
    planted.insert({loneTwice, loneTwice});
    const std::set<std::pair<int, int>> open = MarkerEdges(scan, run.openEdges);
    for (const auto& e : planted)
        EXPECT_TRUE(open.count(e)) << e.first << "-" << e.second;
    EXPECT_EQ(MarkerEdges(scan, run.multiEdges), TriangleEdges(scan.m_vTriangles[static_cast<size_t>(copyAfter)]));
    EXPECT_EQ(MarkerVertices(scan, run.svc), (std::vector<int>{bowTieVertex}));
    EXPECT_EQ(MarkerEdges(scan, run.inconsistent), TriangleEdges(inverted));
    std::set<std::pair<int, int>> deviated = MarkerEdges(jaw, clean.deviated);
    for (const auto& e : TriangleEdges(inverted))
        deviated.insert(e);
    EXPECT_EQ(MarkerEdges(scan, run.deviated), deviated);
    ASSERT_EQ(run.redundant.size(), 1u);
    EXPECT_EQ(run.redundant[0], &scan.m_vTriangles[static_cast<size_t>(copyAfter)]);
    EXPECT_EQ(MarkerVertices(scan, run.degenerated), (std::vector<int>{lone, loneTwice}));
    EXPECT_EQ(scan.m_vTriangles[static_cast<size_t>(invertAfter)].i1, inverted.i1);

    // Every section is there, in order, and only the clean ones say None.
    const std::string text = log.Text();
    size_t at = 0;
    for (const char* header :
         {"Open Edges:\n\n", "Multi-neighbor Edges:\n", "Single Vertex Connections:\n\n", "Inconsistent normals:\n",
          "Redundant Triangles:\n\n", "Degenerated Triangles:\n\n", "Deviated Normals:\n\n"}) {
        const size_t found = text.find(header, at);
        ASSERT_NE(found, std::string::npos) << header;
        at = found;
    }
    EXPECT_EQ(text.find("None"), std::string::npos);
    EXPECT_TRUE(log.Contains("Point " + std::to_string(bowTieVertex) + " \n"));
}

// ---- the count of inconsistent triangles ----------------------------------------------------------

// The count as stated: pair by pair, each entry not yet cleared is judged by
// its appearances in the whole list, then all entries of the pair's two
// triangles are cleared.
int ReferenceInconsistentCount(const CObjTriMesh& mesh, std::vector<int32_t>& pairs)
{
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    int count = 0;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        const int32_t t1 = pairs[i], t2 = pairs[i + 1];
        for (int j = 0; j < 2; ++j) {
            const int32_t t = j == 0 ? t1 : t2;
            if (t < 0 || t >= mesh.GetNumTriangles() || (j == 1 && t == t1))
                continue;
            const auto k = std::count(pairs.begin(), pairs.end(), t);
            int m = 0;
            for (int s = 0; s < 3; ++s)
                m += edges->GetNeighbourIndex(t, s) >= 0 ? 1 : 0;
            count += k > m - 2 ? 1 : 0;
        }
        for (int32_t& e : pairs)
            if (e >= 0 && (e == t1 || e == t2))
                e = -1;
    }
    return count;
}

TEST(MeshCheckReports, InconsistentCountMatchesThePairByPairCount)
{
    // Random lists over an open grid (triangles of one, two and three
    // neighbours), with repeats, self-pairs, negative and too large entries
    // and odd lengths.
    CObjTriMesh mesh = MakeGrid(4, 3);
    mesh.EnsureMeshEdges();
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> entry(-2, mesh.GetNumTriangles() + 1);
    std::uniform_int_distribution<int> length(0, 41);
    for (int round = 0; round < 300; ++round) {
        std::vector<int32_t> pairs(static_cast<size_t>(length(random)));
        for (int32_t& e : pairs)
            e = entry(random);
        std::vector<int32_t> expected = pairs;
        const int reference = ReferenceInconsistentCount(mesh, expected);
        CORVAMeshFunc func;
        EXPECT_EQ(func.CountInconsistentTriangles(mesh, pairs), reference) << "round " << round;
        EXPECT_EQ(pairs, expected) << "round " << round;
    }
}

}   // namespace
