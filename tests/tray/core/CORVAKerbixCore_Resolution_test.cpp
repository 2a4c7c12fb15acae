// The reduction of the tray's offset surfaces: fewer triangles within the
// tolerance, the rim and the kept vertices as they were, no fold, no
// crossing; a surface the reducer cannot take stays as it was.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "mesh/topology/CORVAMeshBoundaries.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/FreshTables.h"
#include "support/MeshShapes.h"
#include "support/SelfIntersection.h"
#include "tray/core/CORVAKerbixCore_TrayHelpers.h"

namespace {

using namespace orvena::test;

bool SamePosition(const CORVAPt& a, const CORVAPt& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The distance from each vertex of `from` to the surface of `to`, the
// largest.
float FarthestFrom(const CObjTriMesh& from, CObjTriMesh& to)
{
    const CORVAMeshGrid* grid = to.GetMeshGrid(3.0f * to.GetAverageEdgeLength());
    float farthest = 0.0f;
    for (const CORVAPt& p : from.m_vPoints) {
        const float at[3] = {p.x, p.y, p.z};
        float s = 0.0f, t = 0.0f, distance = 0.0f;
        int location = 0;
        if (!grid->FindNearestTriangle(at, 1.0f, s, t, distance, location, false))
            return std::numeric_limits<float>::max();
        farthest = std::max(farthest, distance);
    }
    return farthest;
}

struct SurfaceCase {
    const char* name;
    std::function<CObjTriMesh()> make;
    float tolerance;
    // The reduction keeps at most this share of the triangles.
    double share;
};

TEST(KerbixOffsetReduction, ASurfaceFinerThanItsToleranceLosesTrianglesButNotItsShapeRimOrTags)
{
    const SurfaceCase cases[] = {
        {"dome of radius 10, 0.2 mm steps", [] { return MakeHemisphere(320, 320, 10.0f); }, 0.01f, 0.5},
        {"wavy sheet, 0.1 mm steps", [] { return MakeWavyGrid(160, 160, 0.1f, 0.4f); }, 0.01f, 0.75},
        {"flat sheet", [] { return MakeWavyGrid(60, 60, 0.2f, 0.0f); }, 0.01f, 0.1},
    };
    for (const SurfaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        CObjTriMesh surface = c.make();
        for (size_t v = 0; v < surface.m_vPoints.size(); ++v)
            surface.m_vPoints[v].tag = static_cast<int32_t>(7 * v + 3);
        surface.ComputeBoundingBox();
        surface.UpdateNormals();
        const CObjTriMesh before = surface;
        const MeshCheck was = CheckMesh(before);
        CObjTriMesh copy = before;
        CObjPtCloud rimBefore;
        CORVAMeshBoundaries().GetLongestBoundary(copy, rimBefore);
        ASSERT_GT(rimBefore.GetNumPoints(), 3);

        ASSERT_EQ(kerbix_tray::ReduceOffsetSurface(surface, c.tolerance), kerbix_tray::ReduceDone);
        EXPECT_LE(surface.GetNumTriangles(), c.share * before.GetNumTriangles());
        EXPECT_GT(surface.GetNumTriangles(), 0);

        // Within the tolerance of what it was, and no triangle folded or
        // crossing another.
        EXPECT_LE(FarthestFrom(before, surface), c.tolerance + 1e-4f);
        const MeshCheck now = CheckMesh(surface);
        EXPECT_TRUE(now.edgeManifold && now.vertexManifold && now.oriented && now.noDegenerate) << now.Describe();
        EXPECT_EQ(now.boundaryEdges, was.boundaryEdges) << "the rim keeps every vertex";
        EXPECT_EQ(CountFoldedEdges(surface), 0);
        EXPECT_EQ(MeshSelfIntersects(surface), 0);

        // The rim, point for point.
        CObjPtCloud rimAfter;
        CORVAMeshBoundaries().GetLongestBoundary(surface, rimAfter);
        ASSERT_EQ(rimAfter.GetNumPoints(), rimBefore.GetNumPoints());
        for (const CORVAPt& p : rimBefore.m_vPoints) {
            bool found = false;
            for (const CORVAPt& q : rimAfter.m_vPoints)
                found = found || SamePosition(p, q);
            ASSERT_TRUE(found) << p.x << " " << p.y << " " << p.z;
        }

        // Box and normals are those of the reduced surface, to the bit.
        EXPECT_TRUE(orvena::test::HasComputedBox(surface));
        EXPECT_TRUE(orvena::test::HasFreshNormals(surface));

        // Every kept vertex is one of the surface's, in order, with its tag.
        size_t from = 0;
        for (const CORVAPt& p : surface.m_vPoints) {
            while (from < before.m_vPoints.size() && !SamePosition(before.m_vPoints[from], p))
                ++from;
            ASSERT_LT(from, before.m_vPoints.size()) << "a vertex that was not there";
            EXPECT_EQ(p.tag, before.m_vPoints[from].tag);
            ++from;
        }
    }
}

TEST(KerbixOffsetReduction, WhatTheReducerCannotTakeStaysAsItWas)
{
    struct Case {
        const char* name;
        std::function<CObjTriMesh()> make;
        float tolerance;
    };
    const Case cases[] = {
        {"no triangles", [] { return CObjTriMesh(); }, 0.01f},
        {"a tolerance below 0", [] { return MakeHemisphere(40, 40, 10.0f); }, -0.01f},
        {"a tolerance that is no number", [] { return MakeHemisphere(40, 40, 10.0f); },
         std::numeric_limits<float>::quiet_NaN()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjTriMesh surface = c.make();
        const CObjTriMesh before = surface;
        EXPECT_EQ(kerbix_tray::ReduceOffsetSurface(surface, c.tolerance), kerbix_tray::ReduceKept);
        ASSERT_EQ(surface.GetNumPoints(), before.GetNumPoints());
        ASSERT_EQ(surface.GetNumTriangles(), before.GetNumTriangles());
        for (size_t v = 0; v < before.m_vPoints.size(); ++v)
            EXPECT_TRUE(SamePosition(surface.m_vPoints[v], before.m_vPoints[v]));
    }
}

// A flat sheet loses nearly every inner vertex; the marked ones stay, each
// kept vertex names its former index, and no new edge is longer than the
// limit.
TEST(KerbixOffsetReduction, MarkedVerticesStayAndEachKeptVertexNamesItsFormerIndex)
{
    CObjTriMesh surface = MakeWavyGrid(60, 60, 0.2f, 0.0f);
    surface.ComputeBoundingBox();
    surface.UpdateNormals();
    const CObjTriMesh before = surface;
    // A block of vertices in the middle (5-6 mm on both axes) is kept.
    std::vector<uint8_t> keep(before.m_vPoints.size(), 0);
    for (size_t v = 0; v < before.m_vPoints.size(); ++v) {
        const CORVAPt& p = before.m_vPoints[v];
        if (p.x > 4.95f && p.x < 6.05f && p.y > 4.95f && p.y < 6.05f)
            keep[v] = 1;
    }
    for (const float limit : {-1.0f, 1.0f}) {
        SCOPED_TRACE(limit);
        CObjTriMesh reduced = before;
        std::vector<int32_t> keptFrom;
        ASSERT_EQ(kerbix_tray::ReduceOffsetSurfaceKeeping(reduced, 0.01f, limit, keep, keptFrom),
                  kerbix_tray::ReduceDone);
        EXPECT_LT(reduced.GetNumTriangles(), before.GetNumTriangles() / 4);
        ASSERT_EQ(keptFrom.size(), reduced.m_vPoints.size());
        std::vector<uint8_t> found(before.m_vPoints.size(), 0);
        for (size_t v = 0; v < keptFrom.size(); ++v) {
            ASSERT_GE(keptFrom[v], 0);
            ASSERT_LT(keptFrom[v], before.GetNumPoints());
            EXPECT_TRUE(SamePosition(reduced.m_vPoints[v], before.m_vPoints[static_cast<size_t>(keptFrom[v])]));
            found[static_cast<size_t>(keptFrom[v])] = 1;
        }
        for (size_t v = 0; v < keep.size(); ++v)
            if (keep[v]) {
                EXPECT_TRUE(found[v]) << "kept vertex " << v;
            }
        if (limit > 0.0f)
            for (const CORVAMeshTri& t : reduced.m_vTriangles)
                for (int k = 0; k < 3; ++k) {
                    const CORVAPt& a = reduced.m_vPoints[static_cast<size_t>(t.Corner(k))];
                    const CORVAPt& b = reduced.m_vPoints[static_cast<size_t>(t.Corner((k + 1) % 3))];
                    EXPECT_LE(std::hypot(a.x - b.x, a.y - b.y, a.z - b.z), limit + 1e-4f);
                }
    }
    // A reduction that cannot be made leaves the index list empty.
    CObjTriMesh empty;
    std::vector<int32_t> keptFrom{1, 2};
    EXPECT_EQ(kerbix_tray::ReduceOffsetSurfaceKeeping(empty, 0.01f, -1.0f, {}, keptFrom), kerbix_tray::ReduceKept);
    EXPECT_TRUE(keptFrom.empty());
}

// Two edge limits: the marked stripe (4 to 8 mm across x) gets no new edge
// longer than the short limit away from its sides, the rest none longer than
// the long one, which it uses; every removed vertex stays within the
// tolerance of the result, the held ones stay, and the kept vertices name
// their former indices. Without marks it is the one-limit reduction to the
// bit, and a fully marked surface the one-limit reduction at the short limit.
TEST(KerbixOffsetReduction, TwoEdgeLimitsHoldEachOnItsPartWithinTheTolerance)
{
    constexpr float LongEdge = 1.5f, ShortEdge = 0.6f, Tolerance = 0.01f;
    const auto inStripe = [](const CORVAPt& p) { return p.x >= 4.0f && p.x <= 8.0f; };
    // Far enough inside the stripe that no triangle of the first reduction
    // (whose corners lie within the long edge of an unmarked vertex) reaches.
    const auto deepInStripe = [](const CORVAPt& p) { return p.x >= 4.0f + LongEdge && p.x <= 8.0f - LongEdge; };
    struct Case {
        const char* name;
        std::function<CObjTriMesh()> make;
    };
    const Case cases[] = {
        {"flat sheet, 0.2 mm steps", [] { return MakeWavyGrid(60, 60, 0.2f, 0.0f); }},
        {"wavy sheet, 0.1 mm steps", [] { return MakeWavyGrid(120, 120, 0.1f, 0.4f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjTriMesh before = c.make();
        before.ComputeBoundingBox();
        before.UpdateNormals();
        const size_t n = before.m_vPoints.size();
        std::vector<uint8_t> tight(n, 0), keep(n, 0);
        for (size_t v = 0; v < n; ++v) {
            const CORVAPt& p = before.m_vPoints[v];
            tight[v] = inStripe(p) ? 1 : 0;
            // A held block astride the stripe's side.
            keep[v] = p.x > 3.45f && p.x < 4.55f && p.y > 2.95f && p.y < 4.05f ? 1 : 0;
        }
        CObjTriMesh reduced = before;
        std::vector<int32_t> keptFrom;
        ASSERT_EQ(kerbix_tray::ReduceOffsetSurfaceTwoLimits(reduced, Tolerance, LongEdge, ShortEdge, keep, tight,
                                                            keptFrom),
                  kerbix_tray::ReduceDone);
        ASSERT_EQ(keptFrom.size(), reduced.m_vPoints.size());
        EXPECT_TRUE(orvena::test::HasComputedBox(reduced));
        EXPECT_TRUE(orvena::test::HasFreshNormals(reduced));
        std::vector<uint8_t> found(n, 0);
        for (size_t v = 0; v < keptFrom.size(); ++v) {
            ASSERT_GE(keptFrom[v], 0);
            ASSERT_LT(static_cast<size_t>(keptFrom[v]), n);
            ASSERT_TRUE(SamePosition(reduced.m_vPoints[v], before.m_vPoints[static_cast<size_t>(keptFrom[v])])) << v;
            ASSERT_FALSE(found[static_cast<size_t>(keptFrom[v])]) << "two vertices from one";
            found[static_cast<size_t>(keptFrom[v])] = 1;
        }
        for (size_t v = 0; v < n; ++v)
            if (keep[v]) {
                EXPECT_TRUE(found[v]) << "held vertex " << v;
            }
        EXPECT_LE(FarthestFrom(before, reduced), Tolerance + 1e-4f);
        const MeshCheck now = CheckMesh(reduced);
        EXPECT_TRUE(now.edgeManifold && now.vertexManifold && now.oriented && now.noDegenerate) << now.Describe();
        EXPECT_EQ(now.boundaryEdges, CheckMesh(before).boundaryEdges) << "the rim keeps every vertex";
        EXPECT_EQ(CountFoldedEdges(reduced), 0);

        float longestDeep = 0.0f, longestOutside = 0.0f, longest = 0.0f;
        for (const CORVAMeshTri& t : reduced.m_vTriangles) {
            const CORVAPt* corners[3] = {&reduced.m_vPoints[static_cast<size_t>(t.i0)],
                                         &reduced.m_vPoints[static_cast<size_t>(t.i1)],
                                         &reduced.m_vPoints[static_cast<size_t>(t.i2)]};
            bool deep = true, outside = true;
            for (const CORVAPt* p : corners) {
                deep = deep && deepInStripe(*p);
                outside = outside && !inStripe(*p);
            }
            for (int k = 0; k < 3; ++k) {
                const CORVAPt& a = *corners[k];
                const CORVAPt& b = *corners[(k + 1) % 3];
                const float length = std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
                longest = std::max(longest, length);
                if (deep)
                    longestDeep = std::max(longestDeep, length);
                if (outside)
                    longestOutside = std::max(longestOutside, length);
            }
        }
        EXPECT_LE(longest, LongEdge + 1e-4f);
        EXPECT_LE(longestDeep, ShortEdge + 1e-4f);
        EXPECT_GT(longestOutside, ShortEdge) << "the unmarked part takes the long limit";
        // The stripe is reduced too, not only held.
        size_t deepBefore = 0, deepAfter = 0;
        for (const CORVAPt& p : before.m_vPoints)
            deepBefore += deepInStripe(p) ? 1 : 0;
        for (const CORVAPt& p : reduced.m_vPoints)
            deepAfter += deepInStripe(p) ? 1 : 0;
        EXPECT_LT(4 * deepAfter, 3 * deepBefore);

        // No marks: the one-limit reduction; all marked: the short one's.
        for (const bool all : {false, true}) {
            SCOPED_TRACE(all ? "all marked" : "none marked");
            CObjTriMesh two = before, one = before;
            std::vector<int32_t> twoFrom, oneFrom;
            const std::vector<uint8_t> marks(all ? n : 0, 1);
            ASSERT_EQ(kerbix_tray::ReduceOffsetSurfaceTwoLimits(two, Tolerance, LongEdge, ShortEdge, keep, marks,
                                                                twoFrom),
                      kerbix_tray::ReduceDone);
            ASSERT_EQ(kerbix_tray::ReduceOffsetSurfaceKeeping(one, Tolerance, all ? ShortEdge : LongEdge, keep,
                                                              oneFrom),
                      kerbix_tray::ReduceDone);
            EXPECT_EQ(twoFrom, oneFrom);
            ASSERT_EQ(two.GetNumTriangles(), one.GetNumTriangles());
            for (size_t t = 0; t < one.m_vTriangles.size(); ++t) {
                const CORVAMeshTri &a = one.m_vTriangles[t], &b = two.m_vTriangles[t];
                ASSERT_TRUE(a.i0 == b.i0 && a.i1 == b.i1 && a.i2 == b.i2) << t;
            }
        }
    }
}

}   // namespace
