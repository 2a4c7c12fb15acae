// The vertex-removal decimation on thin walls: a fan of new triangles may
// lie up to the tolerance off the old surface, so where the two sides of a
// solid are closer than that a removal on one side can push its fan through
// the other. Such removals are refused, and so are those that would fold a
// triangle against its neighbour; the reduced solid stays closed, oriented
// and free of crossings by the program's own search and by exact predicates,
// on one thread as on sixteen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshDecimation.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "support/MeshShapes.h"
#include "support/SelfIntersection.h"
#include "support/SyntheticJaw.h"

namespace {

using orvena::test::CheckMesh;
using orvena::test::MeshCheck;

// A closed lens over the square [-2, 2]² cut into n x n cells: a smooth top
// sheet curved like a sphere of radius `radius`, a bottom sheet parallel to
// it at the wall's thickness, `thinnest` at (0.5, 0.3) and growing with the
// square of the distance from there, and a wall strip joining their rims.
// Every other vertex of the bottom sheet lies `rough` farther down, so that
// the bottom keeps its vertices while the top loses most of its own.
CObjTriMesh MakeThinLens(int n, float radius, float thinnest, float growth, float rough)
{
    CObjTriMesh lens;
    const int side = n + 1;
    auto top = [&](float x, float y) { return -(x * x + y * y) / (2.0f * radius); };
    auto thickness = [&](float x, float y) {
        const float dx = x - 0.5f, dy = y - 0.3f;
        return thinnest + growth * (dx * dx + dy * dy);
    };
    for (int sheet = 0; sheet < 2; ++sheet)
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j) {
                const float x = -2.0f + 4.0f * static_cast<float>(i) / static_cast<float>(n);
                const float y = -2.0f + 4.0f * static_cast<float>(j) / static_cast<float>(n);
                const float down = sheet == 0 ? 0.0f : thickness(x, y) + ((i + j) % 2 ? rough : 0.0f);
                const float p[3] = {x, y, top(x, y) - down};
                lens.m_vPoints.push_back(CORVAPt::At(p));
            }
    const int bottom = side * side;
    auto at = [side](int i, int j) { return i * side + j; };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const int a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            lens.m_vTriangles.emplace_back(a, b, c);
            lens.m_vTriangles.emplace_back(a, c, d);
            lens.m_vTriangles.emplace_back(bottom + a, bottom + c, bottom + b);
            lens.m_vTriangles.emplace_back(bottom + a, bottom + d, bottom + c);
        }
    // The rim of the top sheet counter-clockwise seen from above.
    std::vector<int> rim;
    for (int i = 0; i < n; ++i)
        rim.push_back(at(i, 0));
    for (int j = 0; j < n; ++j)
        rim.push_back(at(n, j));
    for (int i = n; i > 0; --i)
        rim.push_back(at(i, n));
    for (int j = n; j > 0; --j)
        rim.push_back(at(0, j));
    for (size_t k = 0; k < rim.size(); ++k) {
        const int p = rim[k], q = rim[(k + 1) % rim.size()];
        lens.m_vTriangles.emplace_back(q, p, bottom + p);
        lens.m_vTriangles.emplace_back(q, bottom + p, bottom + q);
    }
    lens.UpdateNormals();
    lens.ComputeBoundingBox();
    return lens;
}

bool SameMesh(const CObjTriMesh& a, const CObjTriMesh& b)
{
    if (a.m_vPoints.size() != b.m_vPoints.size() || a.m_vTriangles.size() != b.m_vTriangles.size())
        return false;
    for (size_t i = 0; i < a.m_vPoints.size(); ++i)
        if (a.m_vPoints[i].x != b.m_vPoints[i].x || a.m_vPoints[i].y != b.m_vPoints[i].y ||
            a.m_vPoints[i].z != b.m_vPoints[i].z)
            return false;
    for (size_t t = 0; t < a.m_vTriangles.size(); ++t)
        if (a.m_vTriangles[t].i0 != b.m_vTriangles[t].i0 || a.m_vTriangles[t].i1 != b.m_vTriangles[t].i1 ||
            a.m_vTriangles[t].i2 != b.m_vTriangles[t].i2)
            return false;
    return true;
}

int OwnCrossings(const CObjTriMesh& mesh)
{
    CObjTriMesh copy = mesh;
    copy.ComputeBoundingBox();
    CORVAMeshFunc func;
    return func.FindSelfIntersections(copy, nullptr);
}

struct LensCase {
    const char* name;
    int cells;
    float radius, thinnest, growth, rough;
    // The decimation's arguments.
    float tolerance;
    int passes;
    float maxEdge;
    uint8_t luminance;
};

TEST(DecimationKeepsTheSurface, AThinWallIsReducedWithoutCrossingsOrFolds)
{
    const LensCase cases[] = {
        // The export's reduction over a wall 4 µm thin at one spot.
        {"export, wall 0.004", 100, 3.0f, 0.004f, 0.01f, 0.02f, 0.005f, 3, 2.0f, 0},
        // The work model's reduction over a wall thinner than its tolerance.
        {"work model, wall 0.006", 100, 6.0f, 0.006f, 0.01f, 0.03f, 0.01f, 3, -1.0f, 20},
        // A flatter sheet, where the fans grow long before the tolerance stops them.
        {"export, flat sheet, wall 0.002", 120, 30.0f, 0.002f, 0.005f, 0.02f, 0.005f, 3, 2.0f, 0},
    };
    for (const LensCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CObjTriMesh lens = MakeThinLens(c.cells, c.radius, c.thinnest, c.growth, c.rough);
        const MeshCheck input = CheckMesh(lens);
        ASSERT_TRUE(input.closed && input.edgeManifold && input.oriented) << input.Describe();
        ASSERT_EQ(orvena::test::MeshSelfIntersects(lens), 0);
        ASSERT_EQ(OwnCrossings(lens), 0);
        ASSERT_EQ(orvena::test::CountFoldedEdges(lens), 0);

        CObjTriMesh results[2];
        const int threads[2] = {1, 16};
        for (int r = 0; r < 2; ++r) {
            SCOPED_TRACE(std::to_string(threads[r]) + " threads");
            orvena::objects::SetMeshLoopThreadOverride(threads[r]);
            CORVAMeshDecimation reducer;
            reducer.m_bShowProgress = false;
            ASSERT_EQ(reducer.Decimate(lens, c.tolerance, 0, c.passes, c.maxEdge, c.luminance, results[r]), 0);
            orvena::objects::SetMeshLoopThreadOverride(0);
            const CObjTriMesh& reduced = results[r];
            EXPECT_LT(reduced.GetNumTriangles(), lens.GetNumTriangles() / 2);
            const MeshCheck check = CheckMesh(reduced);
            EXPECT_TRUE(check.closed && check.edgeManifold && check.vertexManifold && check.oriented &&
                        check.noDegenerate)
                << check.Describe();
            EXPECT_EQ(orvena::objects::ComputeEulerCharacteristic(reduced), 2);
            EXPECT_EQ(orvena::test::MeshSelfIntersects(reduced), 0);
            EXPECT_EQ(OwnCrossings(reduced), 0);
            EXPECT_EQ(orvena::test::CountFoldedEdges(reduced), 0);
        }
        EXPECT_TRUE(SameMesh(results[0], results[1]));
    }
}

// The slabs find their own small triangles near a fan through the vertex
// rings and keep only the large ones in their guard grids: the same mesh,
// bit for bit, as with every triangle in the grids, on one thread and on
// sixteen, where the guard refuses removals and where it has large fans to
// look at; so with a smaller size limit, where more of the triangles the
// rings pass near are large ones of the grids.
TEST(DecimationKeepsTheSurface, RingSearchGivesTheMeshOfTheGuardGridAlone)
{
    const LensCase cases[] = {
        {"export, wall 0.004", 100, 3.0f, 0.004f, 0.01f, 0.02f, 0.005f, 3, 2.0f, 0},
        {"flat sheet, wall 0.002, no edge limit", 120, 30.0f, 0.002f, 0.005f, 0.02f, 0.01f, 3, -1.0f, 0},
    };
    // The closed jaw's bottom meets its walls at a right angle: sheets
    // facing away from each other within a slab, where own triangles
    // refuse removals.
    const LensCase jawCase = {"closed jaw", 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.05f, 3, -1.0f, 0};
    std::vector<std::pair<const LensCase*, CObjTriMesh>> inputs;
    for (const LensCase& c : cases)
        inputs.emplace_back(&c, MakeThinLens(c.cells, c.radius, c.thinnest, c.growth, c.rough));
    inputs.emplace_back(&jawCase, orvena::test::MakeClosedSyntheticJaw(40000));
    for (const auto& [caseOf, lens] : inputs) {
        const LensCase& c = *caseOf;
        SCOPED_TRACE(c.name);
        for (const int threads : {1, 16}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            orvena::objects::SetMeshLoopThreadOverride(threads);
            // The default limit, two starting edges, none (all in the grids).
            const double limits[] = {-1.0, 2.0, 0.0};
            CObjTriMesh results[3];
            for (int r = 0; r < 3; ++r) {
                CORVAMeshDecimation::SetRingLimitForTests(limits[r]);
                CORVAMeshDecimation reducer;
                reducer.m_bShowProgress = false;
                const int code = reducer.Decimate(lens, c.tolerance, 0, c.passes, c.maxEdge, c.luminance, results[r]);
                CORVAMeshDecimation::SetRingLimitForTests(-1.0);
                ASSERT_EQ(code, 0);
            }
            orvena::objects::SetMeshLoopThreadOverride(0);
            EXPECT_LT(results[0].GetNumTriangles(), lens.GetNumTriangles() / 2);
            EXPECT_TRUE(SameMesh(results[0], results[2]));
            EXPECT_TRUE(SameMesh(results[1], results[2]));
        }
    }
}

// Each triangle record keeps its range on the split axis and its box side
// beside it, which the guard's phases read instead of its corners: a record
// a removal reuses for a fan triangle must have them renewed with it, or a
// later phase leaves it out of the grid where a fan could cross it. As each
// phase starts, every live record's kept range is the one of its corners,
// on one thread and on sixteen, after phases that reused many records.
TEST(DecimationKeepsTheSurface, EveryPhaseReadsTheRangesOfTheRecordsAsTheyAreNow)
{
    const LensCase lensCase = {"export, wall 0.004", 100, 3.0f, 0.004f, 0.01f, 0.02f, 0.005f, 3, 2.0f, 0};
    const LensCase jawCase = {"closed jaw", 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.05f, 3, -1.0f, 0};
    const std::pair<const LensCase*, CObjTriMesh> inputs[] = {
        {&lensCase, MakeThinLens(lensCase.cells, lensCase.radius, lensCase.thinnest, lensCase.growth, lensCase.rough)},
        {&jawCase, orvena::test::MakeClosedSyntheticJaw(40000)},
    };
    for (const auto& [caseOf, mesh] : inputs) {
        const LensCase& c = *caseOf;
        SCOPED_TRACE(c.name);
        for (const int threads : {1, 16}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            std::vector<std::pair<int64_t, int64_t>> phases;
            CORVAMeshDecimation::SetRangeAuditForTests(
                [&phases](int64_t stale, int64_t live) { phases.emplace_back(stale, live); });
            orvena::objects::SetMeshLoopThreadOverride(threads);
            CORVAMeshDecimation reducer;
            reducer.m_bShowProgress = false;
            CObjTriMesh reduced;
            const int code = reducer.Decimate(mesh, c.tolerance, 0, c.passes, c.maxEdge, c.luminance, reduced);
            orvena::objects::SetMeshLoopThreadOverride(0);
            CORVAMeshDecimation::SetRangeAuditForTests(nullptr);
            ASSERT_EQ(code, 0);
            ASSERT_GE(phases.size(), 2u);
            // The first phase's live records are the input's; the last
            // one's show that earlier phases reduced the mesh.
            EXPECT_EQ(phases.front().second, static_cast<int64_t>(mesh.GetNumTriangles()));
            EXPECT_LT(phases.back().second, phases.front().second);
            std::ostringstream stale;
            for (size_t k = 0; k < phases.size(); ++k)
                if (phases[k].first != 0)
                    stale << ' ' << k << " (" << phases[k].first << " of " << phases[k].second << " live records)";
            EXPECT_TRUE(stale.str().empty()) << "phases of " << phases.size() << " with stale ranges:" << stale.str();
        }
    }
}

}   // namespace
