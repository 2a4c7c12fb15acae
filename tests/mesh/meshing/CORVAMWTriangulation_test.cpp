/*
 * Tests the filling of closed point loops with triangles of least total weight, and the bands
 * meshed between two loops. Small helpers build borders of known shape and tags; a run then fills
 * a weight table and an apex table over point pairs (first, last) and appends vertices and
 * triangles to a mesh. One shared check covers topology, copied points and unit normals, while
 * other tests call the weight functions directly with numbers worked out by hand. A return of 0
 * means a filling; -1 means a refusal, or a filling that could not keep clear of the constraint
 * mesh.
 */
#include "mesh/meshing/CORVAMWTriangulation.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "mesh/MeshFuncTestSupport.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "support/MeshShapes.h"

namespace {

using orvena::test::CheckMesh;
using orvena::test::LogCapture;
using Triangles = std::vector<std::array<int, 3>>;

// The default normal +z is opposite to the side faced by a triangle (last, apex, first) of a loop
// that runs counter-clockwise about +z. Tests that need border normals in agreement with the
// filling pass nz = -1.
CORVAPt At(float x, float y, float z, float nz = 1.0f)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.nz = nz;
    return p;
}

CObjPtCloud Border(const std::vector<CORVAPt>& points)
{
    CObjPtCloud border;
    for (size_t i = 0; i < points.size(); ++i) {
        border.AddPoint(points[i]);
        // Distinct tags show whether a point kept its identity when it was copied: the third point
        // carries 102. Tests that read tags as edge identifiers overwrite them.
        border.m_vPoints.back().tag = static_cast<int32_t>(100 + i);
    }
    border.ComputeBoundingBox();
    return border;
}

// A closed loop of n points, counter-clockwise about +z, whose radius and
// height wave so that no two triangulations weigh the same.
CObjPtCloud WavyLoop(int n, float radius = 10.0f)
{
    std::vector<CORVAPt> points;
    for (int i = 0; i < n; ++i) {
        const float t = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        // With radius 10 the distance from the axis swings between 8.5 and 11.5, three times per
        // turn.
        const float r = radius * (1.0f + 0.15f * std::sin(3.0f * t));
        points.push_back(At(r * std::cos(t), r * std::sin(t), 1.5f * std::sin(5.0f * t) + 0.5f * std::cos(2.0f * t)));
    }
    return Border(points);
}

// Keeps the stored order of triangles and of corners, so a comparison with a literal list also
// fixes the winding and the corner each triangle starts at.
Triangles TrianglesOf(const CObjTriMesh& mesh)
{
    Triangles out;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        out.push_back({t.i0, t.i1, t.i2});
    return out;
}

// A filling of an n-point border: n - 2 triangles, unit normals, every
// border edge once, every diagonal twice and opposite, border copied.
void ExpectFilling(const CObjPtCloud& border, const CObjTriMesh& mesh)
{
    const int n = border.GetNumPoints();
    // A failed ASSERT leaves only this helper, not the calling test, which goes on with its own
    // checks. The counts come first because the loop below indexes the mesh with border positions.
    ASSERT_EQ(mesh.GetNumPoints(), n);
    ASSERT_EQ(mesh.GetNumTriangles(), n - 2);
    // Comparing whole points byte for byte covers the tag and the normal as well as the position.
    for (int v = 0; v < n; ++v)
        EXPECT_EQ(std::memcmp(&mesh.m_vPoints[v], &border.m_vPoints[v], sizeof(CORVAPt)), 0) << "vertex " << v;
    const orvena::test::MeshCheck check = CheckMesh(mesh);
    EXPECT_TRUE(check.indicesInRange && check.oriented && check.edgeManifold && check.vertexManifold)
        << check.Describe();
    // The n - 2 triangles have 3(n - 2) sides: n on the border and two for each of the n - 3
    // diagonals. For n = 4 that is 6 = 4 + 2.
    EXPECT_EQ(check.boundaryEdges, n);
    EXPECT_EQ(check.unusedVertices, 0);
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        EXPECT_EQ(t.tag, 0);
        EXPECT_NEAR(t.nx * t.nx + t.ny * t.ny + t.nz * t.nz, 1.0f, 1e-5f);
    }
}

// ---- edge cases -------------------------------------------------------------------------

struct EdgeCase {
    std::string name;
    // A function and not a cloud, so a loop of 400 points is built only when its row runs.
    std::function<CObjPtCloud()> border;
    // Other values go to TriangulateBorder as its weight mode. 0 is free to stand for the
    // direction variant because TriangulateBorder refuses it.
    int mode;                  // 0: along +z
    Triangles triangles;       // empty: not compared
    int apexStride;            // > 0: every stored apex lies on this stride from first + 1
    // Compared only when apexStride is above 0.
    bool someApexOffStride2;   // an apex that a stride of 2 would never try
};

TEST(TriangulateBorder, EdgeCases)
{
    const float up[3] = {0, 0, 1};
    const std::vector<EdgeCase> cases = {
        {"three points give the one triangle (2, 1, 0)",
         [] {
             // The one pair with room for an apex is (0, 2), with apex 1; TriangulateBorder stores
             // the triangle as (last, apex, first).
             return Border({At(0, 0, 0), At(1, 0, 0), At(0, 1, 0)});
         },
         7,
         {{2, 1, 0}},
         0,
         false},
        // Both diagonals of the unit square weigh the same: the tie keeps apex 1.
        {"4-point tie keeps the smaller apex",
         [] {
             // Apex 1 splits the pair (0, 3) into the edge 0-1 and the pair (1, 3), whose only
             // apex is 2: (3, 1, 0) and (3, 2, 1). Apex 2 would give (2, 1, 0) and (3, 2, 0).
             return Border({At(0, 0, 0), At(1, 0, 0), At(1, 1, 0), At(0, 1, 0)});
         },
         7,
         {{3, 1, 0}, {3, 2, 1}},
         0,
         false},
        {"4-point tie with angle weights",
         [] {
             // The normals agree with the triangles and the square is flat, so neither border nor
             // fold adds an angle and the tie rule alone picks the apex.
             return Border({At(0, 0, 0, -1), At(1, 0, 0, -1), At(1, 1, 0, -1), At(0, 1, 0, -1)});
         },
         3,
         {{3, 1, 0}, {3, 2, 1}},
         0,
         false},
        {"399 points try every apex", [] { return WavyLoop(399); }, 4, {}, 1, true},
        {"400 points try every second apex", [] { return WavyLoop(400); }, 4, {}, 2, false},
        // Along +z every triangle is stored (first, apex, last) and faces up.
        {"direction: the square faces up",
         [] {
             // The same apexes as in the tie above, with the last two corners swapped: (3, 1, 0)
             // becomes (3, 0, 1), which is (0, 1, 3) started at another corner.
             return Border({At(0, 0, 0), At(1, 0, 0), At(1, 1, 0), At(0, 1, 0)});
         },
         0,
         {{3, 0, 1}, {3, 1, 2}},
         0,
         false},
        // Counter-clockwise about +z but not convex and not flat: only the
        // fillings whose every triangle faces up go free of the penalty.
        {"direction: the wavy loop faces up", [] { return WavyLoop(60); }, 0, {}, 0, false},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A capture and a triangulator per row keep one row's log and tables from satisfying the
        // checks of the next.
        LogCapture log;
        CORVAMWTriangulation mwt;
        mwt.m_pMonitor = log.Monitor();
        const CObjPtCloud border = c.border();
        CObjTriMesh mesh;
        const int rc = c.mode == 0 ? mwt.TriangulateBorderAlongDirection(border, up, mesh)
                                   : mwt.TriangulateBorder(border, mesh, c.mode, nullptr);
        ASSERT_EQ(rc, 0);
        ExpectFilling(border, mesh);
        if (!c.triangles.empty()) {
            EXPECT_EQ(TrianglesOf(mesh), c.triangles);
        }
        const int n = border.GetNumPoints();
        if (c.mode == 0) {
            // The direction variant logs nothing on success either, and a triangle standing
            // upright, with nz = 0, would fail the check below.
            EXPECT_EQ(log.Text(), "");
            for (const CORVAMeshTri& t : mesh.m_vTriangles)
                EXPECT_GT(t.nz, 0.0f);
        } else {
            EXPECT_TRUE(log.Contains("Best-Weight-Triangulation: ")) << log.Text();
            // The pair (0, n - 1) spans the whole border, so its entry is the weight of the
            // complete filling.
            const float minWeight = mwt.GetWeights()[CORVAMWTriangulation::PairIndex(n, 0, n - 1)];
            char line[128];
            // The log is searched as text, so the table value has to be formatted with the same
            // six decimals.
            std::snprintf(line, sizeof line, "min weight = %f,", static_cast<double>(minWeight));
            EXPECT_TRUE(log.Contains(line)) << log.Text();
        }
        bool offStride2 = false;
        // Looks at all pairs, not just those in the chosen filling. A pair two apart has a single
        // possible apex, so the scan starts at first + 3.
        for (int first = 0; first < n; ++first)
            for (int last = first + 3; last < n; ++last) {
                const int apex = mwt.GetApexes()[CORVAMWTriangulation::PairIndex(n, first, last)];
                ASSERT_TRUE(apex > first && apex < last);
                if (c.apexStride > 0) {
                    // With stride 2 the pair (0, 5) may store apex 1 or 3, but not 2 or 4. With
                    // stride 1 the remainder is 0 for any apex, so that row rests on the flag
                    // below.
                    ASSERT_EQ((apex - first - 1) % c.apexStride, 0) << first << ", " << last;
                }
                offStride2 = offStride2 || (apex - first - 1) % 2 != 0;
            }
        if (c.apexStride > 0) {
            // At 399 points at least one apex must sit at an odd offset, which shows that those
            // positions were tried; at 400 none may.
            EXPECT_EQ(offStride2, c.someApexOffStride2);
        }
    }
}

TEST(TriangulateBorder, RefusedInputsLeaveTheMeshAsItWas)
{
    const CObjPtCloud two = Border({At(0, 0, 0), At(1, 0, 0)});
    const CObjPtCloud square = Border({At(0, 0, 0), At(1, 0, 0), At(1, 1, 0), At(0, 1, 0)});
    const float up[3] = {0, 0, 1};
    struct Refusal {
        const char* name;
        const CObjPtCloud* border;
        // A negative value selects the direction variant. 0 cannot do so here, since mode 0 is
        // itself one of the refusals under test.
        int mode;
        // Goes into MaxTableBytes; SIZE_MAX keeps the size check out of the rows that test
        // something else.
        size_t maxTableBytes;
        const char* logLine;   // null: the direction variant, which logs nothing
    };
    const Refusal refusals[] = {
        {"two points", &two, 7, SIZE_MAX, "Border has 2 points!\n"},
        {"mode 0", &square, 0, SIZE_MAX, "Mode = 0!\n"},
        {"mode 8", &square, 8, SIZE_MAX, "Mode = 8!\n"},
        // Six pairs of 12 bytes (the weight, its column copy, the apex) do
        // not fit in 40 bytes.
        {"tables too large", &square, 7, 40, "Border of 4 points: not enough memory for the tables!\n"},
        {"direction, two points", &two, -1, SIZE_MAX, nullptr},
        {"direction, tables too large", &square, -1, 40, nullptr},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        LogCapture log;
        CORVAMWTriangulation mwt;
        mwt.m_pMonitor = log.Monitor();
        mwt.MaxTableBytes = r.maxTableBytes;
        CObjTriMesh mesh;
        const int rc = r.mode < 0 ? mwt.TriangulateBorderAlongDirection(*r.border, up, mesh)
                                  : mwt.TriangulateBorder(*r.border, mesh, r.mode, nullptr);
        EXPECT_EQ(rc, -1);
        // The mesh starts empty, so zero counts show that no border point was left behind by the
        // refused call.
        EXPECT_EQ(mesh.GetNumPoints(), 0);
        EXPECT_EQ(mesh.GetNumTriangles(), 0);
        // Equality and not a search: a refusal writes this one line and nothing more.
        EXPECT_EQ(log.Text(), r.logLine ? r.logLine : "");
    }
    // 72 bytes hold the six pairs.
    CORVAMWTriangulation mwt;
    // The limit is inclusive: a need of exactly MaxTableBytes still runs.
    mwt.MaxTableBytes = 72;
    CObjTriMesh mesh;
    EXPECT_EQ(mwt.TriangulateBorder(square, mesh, 7, nullptr), 0);
}

TEST(TriangulateBorder, AppendsAfterTheVerticesAMeshAlreadyHas)
{
    CObjTriMesh mesh = orvena::test::MakeTetrahedron();
    const int before = mesh.GetNumPoints();
    const int trianglesBefore = mesh.GetNumTriangles();
    const CObjPtCloud border = WavyLoop(12);
    const float up[3] = {0, 0, 1};
    CORVAMWTriangulation mwt;
    // Each of the two calls adds 12 points and 10 triangles, so the first filling owns the
    // triangles from trianglesBefore to trianglesBefore + 9.
    ASSERT_EQ(mwt.TriangulateBorder(border, mesh, 7, nullptr), 0);
    ASSERT_EQ(mwt.TriangulateBorderAlongDirection(border, up, mesh), 0);
    // Both calls are given the same border, yet they share no vertex: 12 + 12.
    EXPECT_EQ(mesh.GetNumPoints(), before + 24);
    // Each filling indexes its own copy of the border; the direction swap
    // touches only its own triangles.
    for (int t = trianglesBefore; t < trianglesBefore + 10; ++t)
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(mesh.m_vTriangles[t].Corner(k), before);
            EXPECT_LT(mesh.m_vTriangles[t].Corner(k), before + 12);
        }
    for (int t = trianglesBefore + 10; t < mesh.GetNumTriangles(); ++t)
        for (int k = 0; k < 3; ++k)
            EXPECT_GE(mesh.m_vTriangles[t].Corner(k), before + 12);
    const orvena::test::MeshCheck check = CheckMesh(mesh);
    EXPECT_TRUE(check.indicesInRange && check.oriented && check.edgeManifold) << check.Describe();
}

// ---- weights ----------------------------------------------------------------------------

TEST(TriangulateBorder, TriangleWeights)
{
    // A square of side 2 in z = 0, counter-clockwise about +z: every
    // triangle's normal, taken (last, apex, first), faces -z, as do the
    // border normals unless a row turns one.
    auto square = [](std::array<float, 4> nz, float nx1 = 0.0f) {
        // Point i takes nz[i]. With nz[1] = 0, nx1 = 1 lays the normal of point 1 along +x, at a
        // right angle to the triangles.
        CObjPtCloud b = Border({At(0, 0, 0, nz[0]), At(2, 0, 0, nz[1]), At(2, 2, 0, nz[2]), At(0, 2, 0, nz[3])});
        b.m_vPoints[1].nx = nx1;
        return b;
    };
    const float pi = 3.14159265358979f;
    // C² / 4π with C = 8 is about 5.09. The square's whole area is 4, so a single penalised
    // triangle outweighs a flat filling without penalty.
    const float penalty7 = 0.25f * 8.0f * 8.0f / pi;   // the circle of the square's circumference
    struct Weight {
        const char* name;
        CObjPtCloud border;
        // i, k and j are the triangle's first point, apex and last point.
        int mode, i, k, j;
        float penalty, expected, tolerance;
    };
    // The mode is a sum: 1 weighs the border normals, 2 the folds across diagonals, 4 the area.
    // With 4 included, a bad angle adds the penalty to the area; without it, the weight is an
    // angle in radians. The near-collinear triangle has area 0.001, so mode 4 expects 10 + 0.001,
    // while mode 2 expects the penalty pi alone.
    const Weight weights[] = {
        {"area", square({-1, -1, -1, -1}), 7, 0, 1, 2, penalty7, 2.0f, 1e-5f},
        {"a border normal turned over costs the penalty", square({-1, 1, -1, -1}), 7, 0, 1, 2, penalty7,
         2.0f + penalty7, 1e-5f},
        {"two turned over cost it once", square({1, 1, -1, -1}), 7, 0, 1, 2, penalty7, 2.0f + penalty7, 1e-5f},
        {"the closing edge reads the last point", square({-1, -1, -1, 1}), 7, 0, 2, 3, penalty7, 2.0f + penalty7,
         1e-5f},
        {"the first point is not read by the closing edge", square({1, -1, -1, -1}), 7, 0, 2, 3, penalty7, 2.0f, 1e-5f},
        {"angle weight in radians", square({-1, 0, -1, -1}, 1.0f), 1, 0, 1, 2, pi, pi / 2, 1e-5f},
        {"a fold inside the filling", square({-1, -1, -1, -1}), 2, 0, 2, 3, pi, 0.0f, 1e-5f},
        {"area alone ignores the normals", square({1, 1, 1, 1}), 4, 0, 1, 2, penalty7, 2.0f, 1e-5f},
        // About 179.9 degrees at the middle corner; Heron's formula loses
        // digits on so flat a triangle, hence the tolerance.
        {"near-collinear corners cost the penalty", Border({At(0, 0, 0), At(1, 0.001f, 0), At(2, 0, 0)}), 4, 0, 1, 2,
         10.0f, 10.001f, 2e-3f},
        {"near-collinear corners with angle weights", Border({At(0, 0, 0), At(1, 0.001f, 0), At(2, 0, 0)}), 2, 0, 1, 2,
         pi, pi, 1e-5f},
    };
    for (const Weight& w : weights) {
        SCOPED_TRACE(w.name);
        CORVAMWTriangulation mwt;
        // No filling has run before this call, yet the fold row has its answer: the diagonal 0-2
        // skips one point, so the neighbour's apex can only be 1.
        EXPECT_NEAR(mwt.ComputeTriangleWeight(w.mode, w.border, w.penalty, nullptr, w.i, w.k, w.j), w.expected,
                    w.tolerance);
    }
    // Point 1 moved across the diagonal 0-2 turns the neighbour (2, 1, 0)
    // over: it folds by about 164 degrees against (3, 2, 0).
    CObjPtCloud folded = square({-1, -1, -1, -1});
    // (0.5, 1.5) lies beyond the diagonal y = x, on the side of point 3. The small lift in z keeps
    // the fold short of a full half turn.
    folded.m_vPoints[1].x = 0.5f;
    folded.m_vPoints[1].y = 1.5f;
    folded.m_vPoints[1].z = 0.1f;
    CORVAMWTriangulation mwt;
    // Triangle (0, 2, 3) does not touch the moved point, so its own area is still 2.
    const float area = mwt.m_MathCore.ComputeTriangleArea(&folded.m_vPoints[0].x, &folded.m_vPoints[2].x,
                                                          &folded.m_vPoints[3].x);
    // Mode 4 leaves the fold out and mode 6 adds the penalty for it: 2 against about 7.09.
    EXPECT_NEAR(mwt.ComputeTriangleWeight(4, folded, penalty7, nullptr, 0, 2, 3), area, 1e-5f);
    EXPECT_NEAR(mwt.ComputeTriangleWeight(6, folded, penalty7, nullptr, 0, 2, 3), area + penalty7, 1e-4f);
}

TEST(TriangulateBorder, DirectionWeightPenalisesOnlyTrianglesFacingAgainstIt)
{
    const CObjPtCloud border = Border({At(0, 0, 0), At(1, 0, 0), At(0, 1, 0), At(0, 0, 1)});
    CORVAMWTriangulation mwt;
    const float up[3] = {0, 0, 1}, down[3] = {0, 0, -1}, side[3] = {1, 0, 0};
    // (0, 1, 2) faces +z; its largest angle is the right angle at point 0.
    EXPECT_NEAR(mwt.ComputeDirectionWeight(border, up, 1000.0f, 0, 1, 2), 3.14159265f / 2, 1e-5f);
    // A triangle facing against the direction weighs the penalty alone, with no angle added.
    EXPECT_EQ(mwt.ComputeDirectionWeight(border, down, 1000.0f, 0, 1, 2), 1000.0f);
    // N . direction exactly 0 is not penalised.
    EXPECT_NEAR(mwt.ComputeDirectionWeight(border, side, 1000.0f, 0, 1, 2), 3.14159265f / 2, 1e-5f);
}

// ---- constraint mesh --------------------------------------------------------------------

TEST(TriangulateBorder, ConstraintMeshEdgesAreAvoidedOrTheFillingFails)
{
    // The unit square; its points stand on the constraint mesh's vertices
    // 0..3 through edge identifiers. Without constraint the tie takes the
    // diagonal 1-3.
    const std::vector<CORVAPt> corners = {At(0, 0, 0), At(1, 0, 0), At(1, 1, 0), At(0, 1, 0)};
    auto border = [&](std::array<int32_t, 4> tags) {
        // Replaces the tags from Border, since tags are read here as 3 · triangle + corner: tag 4
        // is corner 1 of triangle 1. A tag of -1 stands on no vertex.
        CObjPtCloud b = Border(corners);
        for (int i = 0; i < 4; ++i)
            b.m_vPoints[i].tag = tags[i];
        return b;
    };
    struct Constraint {
        const char* name;
        Triangles meshTriangles;
        std::array<int32_t, 4> tags;
        int result;
        // An empty list skips only this comparison; the filling is still checked as a whole.
        Triangles filling;
    };
    const Constraint constraints[] = {
        {"no edge on a diagonal", {{0, 1, 2}}, {0, 1, 2, -1}, 0, {{3, 1, 0}, {3, 2, 1}}},
        // Triangle 0 = (0, 1, 3): vertex 0 is corner 0 (tag 0), 1 corner 1
        // (tag 1), 3 corner 2 (tag 2); triangle 1 = (1, 2, 3): 2 is tag 4.
        {"the edge 1-3 turns the filling to 0-2", {{0, 1, 3}, {1, 2, 3}}, {0, 1, 4, 2}, 0, {{2, 1, 0}, {3, 2, 0}}},
        {"both diagonals taken: -1 with the triangles kept", {{0, 1, 3}, {1, 2, 3}, {0, 2, 3}}, {0, 1, 4, 2}, -1, {}},
        // Tags outside the mesh stand on no vertex.
        {"tags beyond the mesh mark nothing", {{0, 1, 3}}, {0, 99, 4, 2}, 0, {{3, 1, 0}, {3, 2, 1}}},
    };
    for (const Constraint& c : constraints) {
        SCOPED_TRACE(c.name);
        // The vertices repeat the corners' positions, but only tags link a border point to one.
        // The last row's mesh has the edge 1-3, yet tag 99 on point 1 leaves that diagonal free.
        CObjTriMesh constraint;
        for (const CORVAPt& p : corners)
            constraint.m_vPoints.push_back(p);
        for (const auto& t : c.meshTriangles)
            constraint.m_vTriangles.emplace_back(t[0], t[1], t[2]);
        const CObjPtCloud b = border(c.tags);
        CORVAMWTriangulation mwt;
        CObjTriMesh mesh;
        // Unlike the refusals, -1 does not mean an untouched mesh here: with both diagonals taken,
        // the filling is appended all the same, and only the return code tells the caller.
        EXPECT_EQ(mwt.TriangulateBorder(b, mesh, 7, &constraint), c.result);
        // The pointer stays set after the call, so the constraint mesh is declared before the
        // triangulator and outlives it.
        EXPECT_EQ(mwt.ConstraintMesh, &constraint);
        ExpectFilling(b, mesh);
        if (!c.filling.empty()) {
            EXPECT_EQ(TrianglesOf(mesh), c.filling);
        }
    }
}

// ---- threads ----------------------------------------------------------------------------

TEST(TriangulateBorder, TablesAreTheSameOnOneAndEightThreads)
{
    const CObjPtCloud border = WavyLoop(260);
    const float direction[3] = {0.0f, 0.6f, 0.8f};
    struct Run {
        std::vector<float> W;
        std::vector<int32_t> K;
        Triangles triangles;
    };
    auto run = [&](int threads, int mode) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        CORVAMWTriangulation mwt;
        CObjTriMesh mesh;
        const int rc = mode == 0 ? mwt.TriangulateBorderAlongDirection(border, direction, mesh)
                                 : mwt.TriangulateBorder(border, mesh, mode, nullptr);
        // The override is not tied to the triangulator and would carry over into later runs, so it
        // is set back to 0.
        orvena::objects::SetMeshLoopThreadOverride(0);
        EXPECT_EQ(rc, 0);
        return Run{mwt.GetWeights(), mwt.GetApexes(), TrianglesOf(mesh)};
    };
    for (const int mode : {7, 3, 0}) {
        SCOPED_TRACE(mode);
        const Run one = run(1, mode);
        const Run eight = run(8, mode);
        // 260 points make 33670 pairs. The sizes are asserted first because the byte comparison
        // reads both tables at the length of the first.
        ASSERT_EQ(one.W.size(), 260u * 259u / 2u);
        ASSERT_EQ(eight.W.size(), one.W.size());
        // Bit equality, because a tolerance would hide results that shift slightly with the number
        // of threads.
        EXPECT_EQ(std::memcmp(one.W.data(), eight.W.data(), one.W.size() * sizeof(float)), 0);
        EXPECT_EQ(one.K, eight.K);
        EXPECT_EQ(one.triangles, eight.triangles);
    }
}

// One triangulator per thread inside a parallel loop, as the Boolean
// operations re-triangulate cut triangles: each border comes out as alone.
TEST(TriangulateBorder, OneTriangulatorPerThreadInsideAParallelLoop)
{
    // The sizes run from 20 to 125 points, so a triangulator reused within a thread meets borders
    // of different size and must not let old table contents through.
    std::vector<CObjPtCloud> borders;
    for (int b = 0; b < 16; ++b)
        borders.push_back(WavyLoop(20 + 7 * b, 5.0f + static_cast<float>(b)));
    const float up[3] = {0, 0, 1};
    std::vector<Triangles> serial(borders.size()), parallel(borders.size());
    for (size_t b = 0; b < borders.size(); ++b) {
        CORVAMWTriangulation mwt;
        CObjTriMesh mesh;
        ASSERT_EQ(mwt.TriangulateBorderAlongDirection(borders[b], up, mesh), 0);
        serial[b] = TrianglesOf(mesh);
    }
    // -2 is neither success nor failure, so a border that no thread took would show up.
    std::vector<int> results(borders.size(), -2);
#pragma omp parallel num_threads(4)
    {
        // Declared inside the region, so each thread has its own. The triangulator keeps its
        // tables after a run, and threads sharing one would write over each other's.
        CORVAMWTriangulation mwt;
        CObjTriMesh mesh;
#pragma omp for schedule(static)
        for (int b = 0; b < static_cast<int>(borders.size()); ++b) {
            // The method appends, so without this the triangles of the previous border would stay
            // and the new indices would be shifted.
            mesh.Clear();
            // Each iteration writes only its own slots, so no lock is needed; the comparisons wait
            // until the region has ended.
            results[b] = mwt.TriangulateBorderAlongDirection(borders[b], up, mesh);
            parallel[b] = TrianglesOf(mesh);
        }
    }
    EXPECT_EQ(results, std::vector<int>(borders.size(), 0));
    EXPECT_EQ(parallel, serial);
}

// ---- polyline pairs ---------------------------------------------------------------------

CObjPtCloud Circle(int n, float radius, float z, float phase)
{
    std::vector<CORVAPt> points;
    for (int i = 0; i < n; ++i) {
        const float t = phase + 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        points.push_back(At(radius * std::cos(t), radius * std::sin(t), z));
    }
    return Border(points);
}

TEST(MeshPolylinePair, BandsBetweenTwoLoopsInBothVariants)
{
    const CObjPtCloud inner = Circle(17, 5.0f, 0.0f, 0.1f);
    const CObjPtCloud outer = Circle(24, 8.0f, 1.0f, 0.0f);
    for (const bool oneBorder : {false, true}) {
        SCOPED_TRACE(oneBorder ? "one border" : "two borders");
        LogCapture log;
        CORVAMWTriangulation mwt;
        mwt.m_pMonitor = log.Monitor();
        CObjTriMesh band;
        ASSERT_EQ(oneBorder ? mwt.MeshPolylinePairAsOneBorder(inner, outer, band)
                            : mwt.MeshPolylinePair(inner, outer, band),
                  0);
        EXPECT_TRUE(log.Contains("Nearest points: ")) << log.Text();
        ASSERT_EQ(band.GetNumPoints(), 41);
        for (int v = 0; v < 41; ++v) {
            // The first loop's points come first, then the second's: vertex 20 is point 3 of the
            // outer loop.
            const CORVAPt& expected = v < 17 ? inner.m_vPoints[v] : outer.m_vPoints[v - 17];
            EXPECT_EQ(band.m_vPoints[v].x, expected.x);
            EXPECT_EQ(band.m_vPoints[v].tag, expected.tag);
        }
        // An annulus: every point used, both loops as its only borders.
        EXPECT_EQ(band.GetNumTriangles(), 41);
        const orvena::test::MeshCheck check = CheckMesh(band);
        EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.oriented && check.edgeManifold &&
                    check.vertexManifold)
            << check.Describe();
        EXPECT_EQ(check.boundaryEdges, 41);
        // 41 points, 82 edges (41 on the loops, 41 between them) and 41 triangles: 41 - 82 + 41 =
        // 0.
        EXPECT_EQ(orvena::objects::ComputeEulerCharacteristic(band), 0);
    }
    const CObjPtCloud pair = Border({At(0, 0, 0), At(1, 0, 0)});
    CORVAMWTriangulation mwt;
    CObjTriMesh none;
    // A loop of two points is refused in either position, and nothing is added to the mesh.
    EXPECT_EQ(mwt.MeshPolylinePair(inner, pair, none), -1);
    EXPECT_EQ(mwt.MeshPolylinePairAsOneBorder(pair, outer, none), -1);
    EXPECT_EQ(none.GetNumPoints(), 0);
}

TEST(MeshPolylinePair, BordersShareTheTwoRungsOfTheNearestPair)
{
    // B is A lifted and renumbered: point i of A lies under point i + 2 of B.
    std::vector<CORVAPt> a, b;
    for (int i = 0; i < 8; ++i) {
        const float t = 6.2831853f * static_cast<float>(i) / 8.0f;
        a.push_back(At(std::cos(t), std::sin(t), 0));
    }
    // B[j] is A[(j + 6) % 8]: B[2] takes A[0] and B[6] takes A[4].
    for (int i = 0; i < 8; ++i)
        b.push_back(a[(i + 6) % 8]);
    // The lift of 0.5 is the shortest distance between the loops; the next point along the circle
    // is already about 0.91 away.
    for (CORVAPt& p : b)
        p.z = 0.5f;
    const CObjPtCloud A = Border(a);
    CObjPtCloud B = Border(b);
    CORVAMWTriangulation mwt;
    CObjPtCloud borderA, borderB;
    mwt.SplitBandIntoBorders(A, B, borderA, borderB);
    // The tags of the split borders number the points of both loops in one list: A is 0 to 7, B is
    // 8 to 15.
    auto tags = [](const CObjPtCloud& c) { return orvena::test::Tags(c); };
    // Every A[i] over B[i + 2] ties: the first, i* = 0 over j* = 2, wins;
    // the opposite rung is A[4] over B[6].
    EXPECT_EQ(tags(borderA), (std::vector<int>{0, 1, 2, 3, 4, 8 + 6, 8 + 5, 8 + 4, 8 + 3, 8 + 2}));
    // This border takes the other way round: A from 4 over 7 to 0, then B backwards from 2 over 0
    // to 6. Both borders hold the rungs A[0]-B[2] and A[4]-B[6], so their fillings meet there.
    EXPECT_EQ(tags(borderB), (std::vector<int>{4, 5, 6, 7, 0, 8 + 2, 8 + 1, 8 + 0, 8 + 7, 8 + 6}));
}

}   // namespace
