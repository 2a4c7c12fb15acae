// The reduction of the tray's offset surfaces: fewer triangles within the
// tolerance, the rim and the kept vertices as they were, no fold, no
// crossing; a surface the reducer cannot take stays as it was. On a closed
// tray only the outer surface beyond the border zone is reduced.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "mesh/topology/CORVAMeshBoundaries.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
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

// A closed tray laid out as the initial tray is: a wavy outer sheet of
// n x n squares of 0.1 mm (facing +z), the same sheet 2 mm lower turned to
// face -z as the inner surface, and a band of two triangles per rim edge.
CObjTriMesh MakeSheetTray(int n)
{
    CObjTriMesh tray = MakeWavyGrid(n, n, 0.1f, 0.4f);
    const CObjTriMesh lower = tray;
    const int32_t count = tray.GetNumPoints();
    for (CORVAPt p : lower.m_vPoints) {
        p.z -= 2.0f;
        tray.m_vPoints.push_back(p);
    }
    for (CORVAMeshTri t : lower.m_vTriangles) {
        std::swap(t.i1, t.i2);
        t.i0 += count;
        t.i1 += count;
        t.i2 += count;
        tray.m_vTriangles.push_back(t);
    }
    // The rim of the grid counter-clockwise seen from +z.
    std::vector<int32_t> rim;
    const auto at = [n](int i, int j) { return static_cast<int32_t>(j * (n + 1) + i); };
    for (int i = 0; i < n; ++i)
        rim.push_back(at(i, 0));
    for (int j = 0; j < n; ++j)
        rim.push_back(at(n, j));
    for (int i = n; i > 0; --i)
        rim.push_back(at(i, n));
    for (int j = n; j > 0; --j)
        rim.push_back(at(0, j));
    for (size_t k = 0; k < rim.size(); ++k) {
        const int32_t a = rim[k], b = rim[(k + 1) % rim.size()];
        CORVAMeshTri first{}, second{};
        first.i0 = b;
        first.i1 = a;
        first.i2 = a + count;
        second.i0 = b;
        second.i1 = a + count;
        second.i2 = b + count;
        tray.m_vTriangles.push_back(first);
        tray.m_vTriangles.push_back(second);
    }
    for (CORVAMeshTri& t : tray.m_vTriangles)
        t.tag = -1;
    tray.ComputeBoundingBox();
    tray.UpdateNormals();
    return tray;
}

TEST(KerbixOffsetReduction, OnAClosedTrayOnlyTheOuterSurfaceBeyondTheBorderZoneLosesTriangles)
{
    constexpr int n = 160;
    constexpr float zone = 2.5f;
    CObjTriMesh tray = MakeSheetTray(n);
    const MeshCheck was = CheckMesh(tray);
    ASSERT_TRUE(was.closed && was.edgeManifold && was.vertexManifold && was.oriented) << was.Describe();
    const CObjTriMesh before = tray;
    const int outerBefore = (n + 1) * (n + 1), outerTrianglesBefore = 2 * n * n;
    int outerVertices = outerBefore, outerTriangles = outerTrianglesBefore;
    std::vector<int32_t> newIndex;
    ASSERT_EQ(kerbix_tray::ReduceTrayOuterSurface(tray, outerVertices, outerTriangles, 0.01f, zone, newIndex),
              kerbix_tray::ReduceDone);
    // The zone keeps a little over half of the 16 mm square.
    EXPECT_LT(outerTriangles, outerTrianglesBefore * 17 / 20);
    ASSERT_EQ(newIndex.size(), before.m_vPoints.size());

    const MeshCheck now = CheckMesh(tray);
    EXPECT_TRUE(now.closed && now.edgeManifold && now.vertexManifold && now.oriented && now.noDegenerate &&
                now.unusedVertices == 0)
        << now.Describe();
    EXPECT_EQ(CountFoldedEdges(tray), 0);
    EXPECT_EQ(MeshSelfIntersects(tray), 0);

    // The border zone keeps every vertex, the kept ones their places and
    // order; the inner surface and the band follow the outer surface as
    // they were.
    const float side = 0.1f * n;
    int32_t last = -1;
    for (int v = 0; v < outerBefore; ++v) {
        const CORVAPt& p = before.m_vPoints[static_cast<size_t>(v)];
        const float fromRim = std::min({p.x, p.y, side - p.x, side - p.y});
        if (fromRim < zone - 0.05f) {
            ASSERT_GE(newIndex[static_cast<size_t>(v)], 0) << "a vertex of the border zone went";
        }
        if (newIndex[static_cast<size_t>(v)] < 0)
            continue;
        ASSERT_GT(newIndex[static_cast<size_t>(v)], last);
        last = newIndex[static_cast<size_t>(v)];
        EXPECT_TRUE(SamePosition(tray.m_vPoints[static_cast<size_t>(last)], p));
    }
    EXPECT_EQ(last + 1, outerVertices);
    const int rest = before.GetNumTriangles() - outerTrianglesBefore;
    ASSERT_EQ(tray.GetNumTriangles(), outerTriangles + rest);
    for (int v = outerBefore; v < before.GetNumPoints(); ++v) {
        ASSERT_EQ(newIndex[static_cast<size_t>(v)], v - outerBefore + outerVertices);
        EXPECT_TRUE(SamePosition(tray.m_vPoints[static_cast<size_t>(newIndex[static_cast<size_t>(v)])],
                                 before.m_vPoints[static_cast<size_t>(v)]));
    }
    for (int t = 0; t < rest; ++t) {
        const CORVAMeshTri& a = before.m_vTriangles[static_cast<size_t>(outerTrianglesBefore + t)];
        const CORVAMeshTri& b = tray.m_vTriangles[static_cast<size_t>(outerTriangles + t)];
        EXPECT_EQ(b.i0, newIndex[static_cast<size_t>(a.i0)]);
        EXPECT_EQ(b.i1, newIndex[static_cast<size_t>(a.i1)]);
        EXPECT_EQ(b.i2, newIndex[static_cast<size_t>(a.i2)]);
    }

    // Counts that do not fit the tray leave it as it was.
    CObjTriMesh copy = before;
    int badVertices = before.GetNumPoints() + 1, badTriangles = outerTrianglesBefore;
    EXPECT_EQ(kerbix_tray::ReduceTrayOuterSurface(copy, badVertices, badTriangles, 0.01f, zone, newIndex),
              kerbix_tray::ReduceKept);
    EXPECT_EQ(copy.GetNumPoints(), before.GetNumPoints());
    EXPECT_EQ(copy.GetNumTriangles(), before.GetNumTriangles());
}

}   // namespace
