#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "mesh/MeshFuncTestSupport.h"
#include "mesh/meshing/CORVAClipMesh.h"
#include "mesh/meshing/ClipChainSupport.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjCircle.h"
#include "objects/CObjLine.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVAView.h"
#include "support/EdgeChainChecks.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "support/SyntheticJaw.h"

namespace {

using namespace orvena::test;

struct ClipResult {
    int result = -1;
    CObjTriMesh inner, outer;
};

ClipResult CutAndSplit(CObjTriMesh& mesh, const CObjPtCloud& chain, bool closed, CORVAMonitor* monitor = nullptr)
{
    CORVAClipMesh clip;
    if (monitor)
        clip.m_pMonitor = monitor;
    ClipResult out;
    CObjTriMesh cut;
    EXPECT_EQ(clip.CutMeshAlongCurve(mesh, chain, closed, cut), 0);
    out.result = clip.SplitByRegionGrowing(cut, out.inner, out.outer);
    return out;
}

// ---- splitting single triangles ------------------------------------------------

// Which side of the directed line p -> q (seen from +z) the point lies on.
bool RightOf(const float* p, const float* q, const float* x)
{
    return (q[0] - p[0]) * (x[1] - p[1]) - (q[1] - p[1]) * (x[0] - p[0]) < 0.0f;
}

void Centroid(const CObjTriMesh& mesh, int t, float* c) { mesh.GetTriangleCenter(t, c); }

CORVAPt EdgePoint(const CObjTriMesh& mesh, int t, int slot, float s)
{
    const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
    const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(tri.Corner(slot))];
    const CORVAPt& q = mesh.m_vPoints[static_cast<size_t>(tri.Corner((slot + 1) % 3))];
    CORVAPt out;
    out.x = p.x + s * (q.x - p.x);
    out.y = p.y + s * (q.y - p.y);
    out.z = p.z + s * (q.z - p.z);
    out.tag = 3 * t + slot;
    return out;
}

TEST(CutMeshAlongCurve, SegmentSplitsItsTriangleIntoLabelledSidesForEverySlotPair)
{
    struct Case {
        int slotA, slotB;
    };
    for (const Case c : {Case{0, 1}, Case{1, 2}, Case{2, 0}, Case{0, 2}, Case{1, 0}, Case{2, 1}}) {
        SCOPED_TRACE(testing::Message() << "slots " << c.slotA << " -> " << c.slotB);
        CObjTriMesh mesh = MeshFrom({{0, 0, 0}, {4, 0, 0}, {1, 3, 0}}, {{0, 1, 2}});
        CObjPtCloud chain;
        chain.AddPoint(EdgePoint(mesh, 0, c.slotA, 0.4f));
        chain.AddPoint(EdgePoint(mesh, 0, c.slotB, 0.3f));
        CORVAClipMesh clip;
        CObjTriMesh cut;
        ASSERT_EQ(clip.CutMeshAlongCurve(mesh, chain, false, cut), 0);
        ASSERT_EQ(cut.GetNumTriangles(), 3);
        EXPECT_EQ(cut.GetNumPoints(), 5);
        EXPECT_TRUE(KeepsOrientation(cut));
        EXPECT_NEAR(Area(cut), Area(mesh), 1e-5f);
        const float a[3] = {chain.m_vPoints[0].x, chain.m_vPoints[0].y, 0.0f};
        const float b[3] = {chain.m_vPoints[1].x, chain.m_vPoints[1].y, 0.0f};
        int right = 0;
        for (int t = 0; t < 3; ++t) {
            float centre[3];
            Centroid(cut, t, centre);
            EXPECT_EQ(cut.m_vTriangles[static_cast<size_t>(t)].tag, RightOf(a, b, centre) ? 2 : 1) << "triangle " << t;
            right += cut.m_vTriangles[static_cast<size_t>(t)].tag == 2;
        }
        // The corner between the two edges is alone on its side.
        EXPECT_EQ(right, c.slotB == (c.slotA + 1) % 3 ? 1 : 2);

        // Cut into itself, the mesh becomes the same cut mesh.
        CObjTriMesh self = mesh;
        ASSERT_EQ(clip.CutMeshAlongCurve(self, chain, false, self), 0);
        ASSERT_EQ(self.GetNumTriangles(), 3);
        ASSERT_EQ(self.GetNumPoints(), 5);
        for (int t = 0; t < 3; ++t) {
            EXPECT_EQ(self.m_vTriangles[static_cast<size_t>(t)].tag, cut.m_vTriangles[static_cast<size_t>(t)].tag);
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(self.m_vTriangles[static_cast<size_t>(t)].Corner(k),
                          cut.m_vTriangles[static_cast<size_t>(t)].Corner(k));
        }
    }
}

TEST(CutMeshAlongCurve, NeighbourAcrossAnEndIsSplitToItsFarCornerOnTheSidesOfTheCut)
{
    // Two triangles sharing the edge (1, 2); the segment runs in triangle 0
    // between a border edge and the shared edge, one way and the other.
    struct Case {
        bool endsOnSharedEdge;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.endsOnSharedEdge ? "leaves through the shared edge" : "enters through the shared edge");
        CObjTriMesh mesh = MeshFrom({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {5, 5, 0}}, {{0, 1, 2}, {1, 3, 2}});
        mesh.EnsureMeshEdges();
        const CORVAPt border = EdgePoint(mesh, 0, 0, 0.5f);   // on (0, 1)
        const CORVAPt shared = EdgePoint(mesh, 0, 1, 0.4f);   // on (1, 2)
        CObjPtCloud chain;
        chain.AddPoint(c.endsOnSharedEdge ? border : shared);
        chain.AddPoint(c.endsOnSharedEdge ? shared : border);
        CORVAClipMesh clip;
        CObjTriMesh cut;
        ASSERT_EQ(clip.CutMeshAlongCurve(mesh, chain, false, cut), 0);
        ASSERT_EQ(cut.GetNumTriangles(), 5);
        EXPECT_EQ(cut.GetNumPoints(), 6);
        EXPECT_TRUE(KeepsOrientation(cut));
        EXPECT_NEAR(Area(cut), Area(mesh), 1e-5f);
        EXPECT_EQ(Check(cut), "");
        // The cut goes on from the shared-edge point to vertex 3, the far
        // corner: forward when it leaves there, backward when it enters.
        const float far[3] = {5, 5, 0};
        const float p[3] = {shared.x, shared.y, 0};
        const float a[3] = {chain.m_vPoints[0].x, chain.m_vPoints[0].y, 0};
        const float b[3] = {chain.m_vPoints[1].x, chain.m_vPoints[1].y, 0};
        for (int t = 0; t < 5; ++t) {
            float centre[3];
            Centroid(cut, t, centre);
            const bool inNeighbour = centre[0] + centre[1] > 4.0f;
            const bool right = !inNeighbour ? RightOf(a, b, centre)
                                            : (c.endsOnSharedEdge ? RightOf(p, far, centre) : RightOf(far, p, centre));
            EXPECT_EQ(cut.m_vTriangles[static_cast<size_t>(t)].tag, right ? 2 : 1) << "triangle " << t;
        }
    }
}

// ---- whole cuts along hand-made chains ---------------------------------------------

struct LoopCase {
    const char* name;
    std::function<CObjTriMesh()> make;
    Field field;   // negative inside the loop
    bool counterClockwise;
};

TEST(ClipAlongChain, CounterClockwiseLoopEnclosesInnerAndClockwiseSwapsTheSides)
{
    const Field disc = [](const CORVAPt& p) {
        return std::sqrt((p.x - 10.3f) * (p.x - 10.3f) + (p.y - 9.8f) * (p.y - 9.8f)) - 5.1f;
    };
    const Field cap = [](const CORVAPt& p) { return 0.62f - p.z; };
    const std::vector<LoopCase> cases = {
        {"disc on a grid, counter-clockwise", [] { return MakeGrid(20, 20); }, disc, true},
        {"disc on a grid, clockwise", [] { return MakeGrid(20, 20); }, disc, false},
        {"cap of a dome, counter-clockwise", [] { return MakeHemisphere(16, 24, 1.0f); }, cap, true},
        {"cap of a dome, clockwise", [] { return MakeHemisphere(16, 24, 1.0f); }, cap, false},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        CObjTriMesh mesh = c.make();
        CObjPtCloud chain = ZeroSetChain(mesh, c.field);
        if (!c.counterClockwise)
            chain.ReverseOrder();
        const int n = chain.GetNumPoints();
        ASSERT_GT(n, 12);
        for (CORVAMeshTri& t : mesh.m_vTriangles)
            t.tag = 7;
        std::vector<int32_t> chainTags;
        for (const CORVAPt& p : chain.m_vPoints)
            chainTags.push_back(p.tag);

        ClipResult r = CutAndSplit(mesh, chain, true);
        ASSERT_EQ(r.result, 0);
        for (const CORVAMeshTri& t : mesh.m_vTriangles)
            ASSERT_EQ(t.tag, 0);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(chain.m_vPoints[static_cast<size_t>(i)].tag, chainTags[static_cast<size_t>(i)]);

        const CObjTriMesh& enclosed = c.counterClockwise ? r.inner : r.outer;
        const CObjTriMesh& rest = c.counterClockwise ? r.outer : r.inner;
        EXPECT_EQ(Check(r.inner), "");
        EXPECT_EQ(Check(r.outer), "");
        EXPECT_EQ(CheckMesh(enclosed).boundaryEdges, n);
        // Each crossed triangle became three; each chain point is a vertex of
        // both sides; every input vertex lies on one side.
        EXPECT_EQ(r.inner.GetNumTriangles() + r.outer.GetNumTriangles(), mesh.GetNumTriangles() + 2 * n);
        EXPECT_EQ(r.inner.GetNumPoints() + r.outer.GetNumPoints(), mesh.GetNumPoints() + 2 * n);
        EXPECT_NEAR(Area(r.inner) + Area(r.outer), Area(mesh), 1e-4f * Area(mesh));
        for (const CORVAPt& p : enclosed.m_vPoints)
            EXPECT_LT(c.field(p), 0.06f);
        for (const CORVAPt& p : rest.m_vPoints)
            EXPECT_GT(c.field(p), -0.06f);
        for (const CObjTriMesh* side : {&r.inner, &r.outer})
            for (const CORVAMeshTri& t : side->m_vTriangles)
                EXPECT_EQ(t.tag, 0);
    }
}

TEST(ClipAlongChain, OpenChainFromBorderToBorderSplitsAStripInTwo)
{
    // Across the strip at x = 4.37, walked toward +y: the left is x < 4.37.
    CObjTriMesh mesh = MakeGrid(10, 3);
    CObjPtCloud chain = ZeroSetChain(mesh, [](const CORVAPt& p) { return p.x - 4.37f; });
    ASSERT_GE(chain.GetNumPoints(), 4);
    EXPECT_LT(chain.m_vPoints.front().y, chain.m_vPoints.back().y);
    ClipResult r = CutAndSplit(mesh, chain, false);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(Check(r.inner), "");
    EXPECT_EQ(Check(r.outer), "");
    EXPECT_NEAR(Area(r.inner), 3.0f * 4.37f, 1e-3f);
    EXPECT_NEAR(Area(r.outer), 3.0f * (10.0f - 4.37f), 1e-3f);
    for (const CORVAPt& p : r.inner.m_vPoints)
        EXPECT_LE(p.x, 4.37f + 1e-4f);
    for (const CORVAPt& p : r.outer.m_vPoints)
        EXPECT_GE(p.x, 4.37f - 1e-4f);

    // Cut short of both borders, the chain's ends are closed by splitting the
    // triangles beyond them to their far corners, which here lie on the border.
    CObjPtCloud shortened;
    for (int i = 1; i + 1 < chain.GetNumPoints(); ++i)
        shortened.AddPoint(chain.m_vPoints[static_cast<size_t>(i)]);
    ClipResult s = CutAndSplit(mesh, shortened, false);
    ASSERT_EQ(s.result, 0);
    EXPECT_EQ(Check(s.inner), "");
    EXPECT_EQ(Check(s.outer), "");
    EXPECT_NEAR(Area(s.inner) + Area(s.outer), 30.0f, 1e-3f);
    EXPECT_GT(Area(s.inner), 3.0f * 4.37f - 1.0f);
    EXPECT_LT(Area(s.inner), 3.0f * 4.37f + 1.0f);
}

// A closed chain with one point doubled on its own edge: the segment between
// the two copies lies on one edge and splits nothing. The second copy may
// name the edge from the triangle on either side, and the pair may be the
// one that closes the loop.
TEST(ClipAlongChain, TwoConsecutivePointsOnOneEdgeSkipTheirSegment)
{
    struct Case {
        const char* name;
        bool fromNeighbour;
        bool atLoopEnd;
        float along;   // where on the edge the second copy lies (0 .. 1)
    };
    const Case cases[] = {
        {"same triangle's view", false, false, 0.5f}, {"neighbour's view", true, false, 0.5f},
        {"closing pair", false, true, 0.5f},          {"closing pair, neighbour's view", true, true, 0.5f},
        {"same position", false, false, -1.0f},
    };
    const Field disc = [](const CORVAPt& p) {
        return std::sqrt((p.x - 6.3f) * (p.x - 6.3f) + (p.y - 5.8f) * (p.y - 5.8f)) - 3.1f;
    };
    CObjTriMesh mesh = MakeGrid(12, 12);
    const CObjPtCloud loop = ZeroSetChain(mesh, disc);
    const ClipResult plain = CutAndSplit(mesh, loop, true);
    ASSERT_EQ(plain.result, 0);
    const CORVAMeshEdges& edges = *mesh.GetMeshEdges();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = loop.GetNumPoints();
        const int doubled = c.atLoopEnd ? n - 1 : n / 2;
        const CORVAPt& p = loop.m_vPoints[static_cast<size_t>(doubled)];
        const int t = p.tag / 3, slot = p.tag % 3;
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        CORVAPt copy = p;
        if (c.along >= 0.0f) {
            copy = EdgePoint(mesh, t, slot, c.along);
            copy.tag = p.tag;
        }
        if (c.fromNeighbour) {
            const int nb = edges.GetNeighbourIndex(t, slot);
            ASSERT_GE(nb, 0);
            copy.tag = 3 * nb + SlotOfEdge(mesh.m_vTriangles[static_cast<size_t>(nb)], tri.Corner(slot),
                                           tri.Corner((slot + 1) % 3));
        }
        CObjPtCloud chain;
        for (int i = 0; i < n; ++i) {
            if (c.atLoopEnd && i == 0)
                chain.AddPoint(copy);   // the pair (last, first) closes the loop
            chain.AddPoint(loop.m_vPoints[static_cast<size_t>(i)]);
            if (!c.atLoopEnd && i == doubled)
                chain.AddPoint(copy);
        }
        const ClipResult r = CutAndSplit(mesh, chain, true);
        ASSERT_EQ(r.result, 0);
        EXPECT_EQ(CheckMesh(r.inner).indicesInRange, true);
        EXPECT_EQ(CheckMesh(r.outer).indicesInRange, true);
        EXPECT_TRUE(CheckMesh(r.inner).oriented);
        EXPECT_TRUE(CheckMesh(r.outer).oriented);
        // The second copy moves the cut within one triangle at most.
        EXPECT_NEAR(Area(r.inner), Area(plain.inner), 0.5f);
        EXPECT_NEAR(Area(r.inner) + Area(r.outer), Area(mesh), 1e-3f);
        // Every vertex but the second copy lies near or inside the circle.
        for (const CORVAPt& v : r.inner.m_vPoints) {
            const bool isCopy = v.x == copy.x && v.y == copy.y;
            EXPECT_TRUE(isCopy || disc(v) < 0.06f) << v.x << ", " << v.y;
        }
    }
}

// A point whose identifier names no edge of the mesh leaves a gap of two
// segments: the cut is closed or leaks as at any gap, and nothing is read
// outside the mesh.
TEST(ClipAlongChain, InvalidEdgeIdentifiersAreSkippedLikeGaps)
{
    CObjTriMesh mesh = MakeGrid(12, 12);
    const Field disc = [](const CORVAPt& p) {
        return std::sqrt((p.x - 6.3f) * (p.x - 6.3f) + (p.y - 5.8f) * (p.y - 5.8f)) - 3.1f;
    };
    for (const int32_t bad : {-1, -7, 3 * 288, 1 << 30}) {
        SCOPED_TRACE(bad);
        CObjPtCloud chain = ZeroSetChain(mesh, disc);
        chain.m_vPoints[5].tag = bad;
        LogCapture log;
        const ClipResult r = CutAndSplit(mesh, chain, true, log.Monitor());
        EXPECT_EQ(chain.m_vPoints[5].tag, bad);
        if (r.result == 0) {
            EXPECT_TRUE(CheckMesh(r.inner).indicesInRange);
            EXPECT_TRUE(CheckMesh(r.outer).indicesInRange);
            EXPECT_NEAR(Area(r.inner) + Area(r.outer), Area(mesh), 1e-3f);
        } else {
            EXPECT_TRUE(log.Contains("Splitting failed, penetration!\n"));
        }
    }
}

// Two separate grids, a full loop on the first and a loop with a gap of
// `gapPoints` points on the second: the region left of the broken loop leaks
// into the rest of the second grid. The clip fails exactly when the region
// reaches more than half of the untouched triangles next to the right side.
TEST(SplitByRegionGrowing, LeakFailsOnlyPastHalfTheOuterNeighbours)
{
    struct Case {
        float firstRadius, secondRadius;
    };
    for (const Case c : {Case{4.1f, 2.1f}, Case{2.1f, 4.1f}}) {
        SCOPED_TRACE(testing::Message() << c.firstRadius << " / " << c.secondRadius);
        CObjTriMesh first = MakeGrid(12, 12);
        CObjTriMesh second = MakeGrid(12, 12);
        const Field inFirst = [&](const CORVAPt& p) {
            return std::sqrt((p.x - 6.3f) * (p.x - 6.3f) + (p.y - 5.8f) * (p.y - 5.8f)) - c.firstRadius;
        };
        const Field inSecond = [&](const CORVAPt& p) {
            return std::sqrt((p.x - 6.3f) * (p.x - 6.3f) + (p.y - 5.8f) * (p.y - 5.8f)) - c.secondRadius;
        };
        const CObjPtCloud loopA = ZeroSetChain(first, inFirst);
        CObjPtCloud loopB = ZeroSetChain(second, inSecond);
        const int offset = first.GetNumTriangles();
        CObjTriMesh mesh = first;
        for (CORVAPt& p : second.m_vPoints)
            p.x += 20.0f;
        mesh.AppendMesh(second);
        // The first loop closed by a copy of its first point.
        CObjPtCloud chain;
        for (const CORVAPt& p : loopA.m_vPoints)
            chain.AddPoint(p);
        chain.AddPoint(loopA.m_vPoints[0]);
        CObjPtCloud broken;
        for (int i = 0; i < loopB.GetNumPoints(); ++i) {
            if (i >= 3 && i < 7)
                continue;   // the gap
            CORVAPt p = loopB.m_vPoints[static_cast<size_t>(i)];
            p.x += 20.0f;
            p.tag += 3 * offset;
            broken.AddPoint(p);
        }
        // One chain: the loop, then the broken loop; the two joining segments
        // have no common triangle and cut nothing.
        for (const CORVAPt& p : broken.m_vPoints)
            chain.AddPoint(p);

        LogCapture log;
        CObjTriMesh inner = MakeTetrahedron(), outer = MakeTetrahedron();
        CORVAClipMesh clip;
        clip.m_pMonitor = log.Monitor();
        CObjTriMesh cut;
        ASSERT_EQ(clip.CutMeshAlongCurve(mesh, chain, false, cut), 0);
        const int result = clip.SplitByRegionGrowing(cut, inner, outer);
        int reached = -1, neighbours = -1;
        const size_t at = log.Text().find(" outer neighbors reached by region growing");
        ASSERT_NE(at, std::string::npos);
        const size_t lineStart = log.Text().rfind('\n', at);
        ASSERT_EQ(std::sscanf(log.Text().c_str() + (lineStart == std::string::npos ? 0 : lineStart + 1), "%d of %d",
                              &reached, &neighbours),
                  2);
        ASSERT_GT(reached, 0);
        if (2 * reached > neighbours) {
            EXPECT_EQ(result, -1);
            EXPECT_TRUE(log.Contains("Splitting failed, penetration!\n"));
            // Nothing of the caller's is lost.
            EXPECT_EQ(inner.GetNumTriangles(), 4);
            EXPECT_EQ(outer.GetNumTriangles(), 4);
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_FALSE(log.Contains("penetration"));
            // The second grid leaked into inner beside the first disc.
            const auto onSecond = [](const CORVAPt& p) { return p.x > 16.0f; };
            EXPECT_TRUE(std::any_of(inner.m_vPoints.begin(), inner.m_vPoints.end(), onSecond));
            EXPECT_FALSE(std::all_of(inner.m_vPoints.begin(), inner.m_vPoints.end(), onSecond));
            EXPECT_GT(Area(inner), 100.0f);
            EXPECT_NEAR(Area(inner) + Area(outer), 288.0f, 1e-3f);
        }
        // The larger broken loop has more outer neighbours and fails.
        EXPECT_EQ(result == -1, c.secondRadius > c.firstRadius) << log.Text();
    }
}

TEST(SplitByRegionGrowing, RightSideWithoutUntouchedNeighboursNeverFails)
{
    // One triangle, one segment: the right corner triangle has no neighbour
    // labelled 0, so the test compares 0 with 0.
    CObjTriMesh mesh = MeshFrom({{0, 0, 0}, {4, 0, 0}, {1, 3, 0}}, {{0, 1, 2}});
    CObjPtCloud chain;
    chain.AddPoint(EdgePoint(mesh, 0, 0, 0.5f));
    chain.AddPoint(EdgePoint(mesh, 0, 1, 0.5f));
    LogCapture log;
    CORVAClipMesh clip;
    clip.m_pMonitor = log.Monitor();
    CObjTriMesh cut, inner, outer;
    ASSERT_EQ(clip.CutMeshAlongCurve(mesh, chain, false, cut), 0);
    EXPECT_EQ(clip.SplitByRegionGrowing(cut, inner, outer), 0);
    EXPECT_TRUE(log.Contains("0 of 0 outer neighbors reached by region growing\n"));
    EXPECT_EQ(inner.GetNumTriangles(), 2);
    EXPECT_EQ(outer.GetNumTriangles(), 1);
}

TEST(CutMeshAlongCurve, MeshWithACornerOutsideItsPointsFailsWithoutChange)
{
    CObjTriMesh mesh = MakeGrid(2, 2);
    mesh.m_vTriangles[3].i1 = 99;
    CObjPtCloud chain;
    chain.AddPoint(EdgePoint(mesh, 0, 0, 0.5f));
    chain.AddPoint(EdgePoint(mesh, 0, 1, 0.5f));
    CORVAClipMesh clip;
    CObjTriMesh cut = MakeTetrahedron();
    EXPECT_EQ(clip.CutMeshAlongCurve(mesh, chain, false, cut), -1);
    EXPECT_EQ(cut.GetNumTriangles(), 4);
    CObjTriMesh inner, outer;
    CObjPtCloud projected;
    EXPECT_EQ(clip.ClipMeshWithCurve(mesh, chain, false, inner, outer, projected, -1, -1, 1.0f), -1);
    EXPECT_EQ(inner.GetNumTriangles(), 0);
    EXPECT_EQ(outer.GetNumTriangles(), 0);
}

// ---- whole clips: projection, cut and split ---------------------------------------------

CObjPtCloud CirclePolyline(float radius, float height, int points, bool counterClockwise, float cx = 0.0f)
{
    CObjPtCloud cloud;
    for (int i = 0; i < points; ++i) {
        const float angle = 6.2831853f * static_cast<float>(counterClockwise ? i : -i) / static_cast<float>(points);
        CORVAPt p;
        p.x = cx + radius * std::cos(angle);
        p.y = radius * std::sin(angle);
        p.z = height;
        p.nz = -1.0f;
        cloud.AddPoint(p);
    }
    cloud.ComputeBoundingBox();
    return cloud;
}

// The same vertices (every field) and triangles (corners, normal, tag).
void ExpectSameMesh(const CObjTriMesh& a, const CObjTriMesh& b)
{
    ASSERT_EQ(a.GetNumPoints(), b.GetNumPoints());
    ASSERT_EQ(a.GetNumTriangles(), b.GetNumTriangles());
    for (size_t v = 0; v < a.m_vPoints.size(); ++v) {
        const CORVAPt &p = a.m_vPoints[v], &q = b.m_vPoints[v];
        ASSERT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z && p.nx == q.nx && p.ny == q.ny && p.nz == q.nz &&
                    p.colour == q.colour && p.tag == q.tag)
            << "vertex " << v;
    }
    for (size_t i = 0; i < a.m_vTriangles.size(); ++i) {
        const CORVAMeshTri &s = a.m_vTriangles[i], &r = b.m_vTriangles[i];
        ASSERT_TRUE(s.i0 == r.i0 && s.i1 == r.i1 && s.i2 == r.i2 && s.nx == r.nx && s.ny == r.ny && s.nz == r.nz &&
                    s.tag == r.tag)
            << "triangle " << i;
    }
}

// The clip reads the cut mesh in place; the steps one by one build it and
// its adjacency. Both give the same inner and outer, bit for bit.
void ExpectStepsGiveTheSameClip(const CObjTriMesh& input, const CObjPtCloud& curve, float radius,
                                const CObjTriMesh& inner, const CObjTriMesh& outer)
{
    CObjTriMesh mesh = input;
    CORVAClipMesh clip;
    CObjPtCloud projected;
    ASSERT_EQ(clip.ProjectPolylineOntoMesh(curve, true, mesh, projected, radius), 0);
    CObjTriMesh cut, stepInner, stepOuter;
    ASSERT_EQ(clip.CutMeshAlongCurve(mesh, projected, true, cut), 0);
    ASSERT_EQ(clip.SplitByRegionGrowing(cut, stepInner, stepOuter), 0);
    ExpectSameMesh(inner, stepInner);
    ExpectSameMesh(outer, stepOuter);
}

bool TagsAllZero(const CObjTriMesh& mesh)
{
    return std::all_of(mesh.m_vTriangles.begin(), mesh.m_vTriangles.end(),
                       [](const CORVAMeshTri& t) { return t.tag == 0; });
}

// A circle of latitude around a dome, seen from outside (above): drawn
// counter-clockwise it encloses the cap, clockwise the band below it. With a
// second part beside the dome, that part goes to outer whichever way.
TEST(ClipMeshWithCurve, ContourAroundADomeGivesTheCapOrTheBandByItsTurn)
{
    struct Case {
        const char* name;
        bool counterClockwise;
        bool secondPart;
    };
    const Case cases[] = {
        {"counter-clockwise", true, false},
        {"clockwise", false, false},
        {"counter-clockwise, two parts", true, true},
        {"clockwise, two parts", false, true},
    };
    const float height = 0.55f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjTriMesh mesh = MakeHemisphere(24, 48, 1.0f);
        const int domeTriangles = mesh.GetNumTriangles();
        if (c.secondPart) {
            CObjTriMesh other = MakeHemisphere(12, 24, 0.5f);
            for (CORVAPt& p : other.m_vPoints)
                p.x += 3.0f;
            mesh.AppendMesh(other);
            mesh.UpdateNormals(false);
            mesh.ComputeBoundingBox();
        }
        for (CORVAMeshTri& t : mesh.m_vTriangles)
            t.tag = 5;
        const CObjTriMesh before = mesh;
        const CObjPtCloud curve = CirclePolyline(std::sqrt(1.0f - height * height), height, 60, c.counterClockwise);
        CORVAClipMesh clip;
        CObjTriMesh inner, outer;
        CObjPtCloud projected;
        ASSERT_EQ(clip.ClipMeshWithCurve(mesh, curve, true, inner, outer, projected, -1, -1,
                                         5.0f * mesh.GetAverageEdgeLength()),
                  0);
        EXPECT_TRUE(TagsAllZero(mesh));
        EXPECT_EQ(mesh.m_vPoints.size(), before.m_vPoints.size());
        ExpectEdgeChain(mesh, projected, true);
        EXPECT_EQ(Check(inner), "");
        EXPECT_EQ(Check(outer), "");
        EXPECT_NEAR(Area(inner) + Area(outer), Area(mesh), 1e-3f * Area(mesh));
        const CObjTriMesh& cap = c.counterClockwise ? inner : outer;
        const CObjTriMesh& band = c.counterClockwise ? outer : inner;
        // The chain follows the faceted dome within a cell of the circle.
        for (const CORVAPt& p : cap.m_vPoints)
            EXPECT_TRUE(p.x > 2.0f || p.z > height - 0.08f) << p.z;
        for (const CORVAPt& p : band.m_vPoints)
            EXPECT_TRUE(p.x > 2.0f || p.z < height + 0.08f) << p.z;
        // The cut is the cap's only border, beside the second part's rim of 24
        // edges when the cap is outer.
        const bool capHasSecondPart = c.secondPart && !c.counterClockwise;
        EXPECT_EQ(CheckMesh(cap).boundaryEdges, projected.GetNumPoints() + (capHasSecondPart ? 24 : 0));
        const int otherPartInInner = static_cast<int>(
            std::count_if(inner.m_vPoints.begin(), inner.m_vPoints.end(), [](const CORVAPt& p) { return p.x > 2.0f; }));
        EXPECT_EQ(otherPartInInner, 0);
        EXPECT_EQ(inner.GetNumTriangles() + outer.GetNumTriangles(),
                  mesh.GetNumTriangles() + 2 * projected.GetNumPoints());
        (void)domeTriangles;
        ExpectStepsGiveTheSameClip(before, curve, 5.0f * mesh.GetAverageEdgeLength(), inner, outer);
    }
}

// Whether every triangle names its vertices in the order of their first
// use: scanning the corners in order, each vertex not seen before is the
// next one.
bool VerticesInOrderOfFirstUse(const CObjTriMesh& mesh)
{
    int32_t next = 0;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            if (t.Corner(k) > next)
                return false;
            if (t.Corner(k) == next)
                ++next;
        }
    return next == mesh.GetNumPoints();
}

bool SameGeometry(const CObjTriMesh& a, const CObjTriMesh& b)
{
    if (a.m_vPoints.size() != b.m_vPoints.size() || a.m_vTriangles.size() != b.m_vTriangles.size())
        return false;
    for (size_t i = 0; i < a.m_vPoints.size(); ++i) {
        const CORVAPt &p = a.m_vPoints[i], &q = b.m_vPoints[i];
        if (p.x != q.x || p.y != q.y || p.z != q.z || p.nx != q.nx || p.tag != q.tag || p.colour != q.colour)
            return false;
    }
    for (size_t i = 0; i < a.m_vTriangles.size(); ++i) {
        const CORVAMeshTri &s = a.m_vTriangles[i], &t = b.m_vTriangles[i];
        if (s.i0 != t.i0 || s.i1 != t.i1 || s.i2 != t.i2 || s.nx != t.nx || s.tag != t.tag)
            return false;
    }
    return true;
}

// A dome large enough for the split's copies to run on several threads:
// inner and outer are the same for any thread count, their vertices
// numbered in the order the triangles first use them.
TEST(ClipMeshWithCurve, LargeDomeClipsTheSameOnAnyThreadCount)
{
    const CObjTriMesh dome = MakeHemisphere(160, 320, 1.0f);
    const float height = 0.55f;
    const CObjPtCloud curve = CirclePolyline(std::sqrt(1.0f - height * height), height, 400, true);
    CObjTriMesh firstInner, firstOuter;
    for (const int threads : {1, 4, 16}) {
        SCOPED_TRACE(threads);
        CObjTriMesh mesh = dome;
        CORVAClipMesh clip;
        CObjTriMesh inner, outer;
        CObjPtCloud projected;
        orvena::objects::SetMeshLoopThreadOverride(threads);
        const int result = clip.ClipMeshWithCurve(mesh, curve, true, inner, outer, projected, -1, -1,
                                                  5.0f * mesh.GetAverageEdgeLength());
        orvena::objects::SetMeshLoopThreadOverride(0);
        ASSERT_EQ(result, 0);
        ASSERT_GT(inner.GetNumTriangles(), 20000);
        ASSERT_GT(outer.GetNumTriangles(), 15000);
        EXPECT_TRUE(VerticesInOrderOfFirstUse(inner));
        EXPECT_TRUE(VerticesInOrderOfFirstUse(outer));
        if (threads == 1) {
            firstInner = inner;
            firstOuter = outer;
            continue;
        }
        EXPECT_TRUE(SameGeometry(inner, firstInner));
        EXPECT_TRUE(SameGeometry(outer, firstOuter));
    }
}

// A clip that makes the inner part alone gives the inner part of a full
// clip bit for bit, its bounding box set and no crease tables, and leaves
// outer as it was; the clipped mesh ends with its tags 0 either way.
TEST(ClipMeshWithCurve, InnerOnlyGivesTheFullClipsInnerAndLeavesOuter)
{
    struct Case {
        const char* name;
        int rings, segments, curvePoints;
        bool counterClockwise;
        int threads;
    };
    const Case cases[] = {
        {"small dome, the cap", 24, 48, 60, true, 0},
        {"small dome, the band", 24, 48, 60, false, 0},
        {"large dome, the cap, one thread", 160, 320, 400, true, 1},
        {"large dome, the band, 16 threads", 160, 320, 400, false, 16},
    };
    const float height = 0.55f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CObjTriMesh dome = MakeHemisphere(c.rings, c.segments, 1.0f);
        const CObjPtCloud curve = CirclePolyline(std::sqrt(1.0f - height * height), height, c.curvePoints,
                                                 c.counterClockwise);
        const float radius = 5.0f * CObjTriMesh(dome).GetAverageEdgeLength();
        orvena::objects::SetMeshLoopThreadOverride(c.threads);
        CObjTriMesh fullMesh = dome, fullInner, fullOuter;
        CObjPtCloud fullProjected;
        CORVAClipMesh full;
        const int fullResult = full.ClipMeshWithCurve(fullMesh, curve, true, fullInner, fullOuter, fullProjected, -1,
                                                      -1, radius);
        CObjTriMesh mesh = dome, inner;
        CObjTriMesh outer = MakeHemisphere(4, 8, 2.0f);
        const CObjTriMesh outerBefore = outer;
        CObjPtCloud projected;
        CORVAClipMesh clip;
        EXPECT_FALSE(clip.GetInnerOnly());
        clip.SetInnerOnly(true);
        const int result = clip.ClipMeshWithCurve(mesh, curve, true, inner, outer, projected, -1, -1, radius);
        orvena::objects::SetMeshLoopThreadOverride(0);
        ASSERT_EQ(fullResult, 0);
        ASSERT_EQ(result, 0);
        EXPECT_TRUE(fullInner.m_bCreaseNormalsValid);
        ExpectSameMesh(inner, fullInner);
        EXPECT_FALSE(inner.m_bCreaseNormalsValid);
        EXPECT_TRUE(inner.m_vCreaseTriangles.empty());
        float box[6], fullBox[6];
        inner.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        fullInner.GetBoundingBox(fullBox[0], fullBox[1], fullBox[2], fullBox[3], fullBox[4], fullBox[5]);
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(box[k], fullBox[k]) << k;
        ExpectSameMesh(outer, outerBefore);
        EXPECT_TRUE(TagsAllZero(mesh));
        EXPECT_EQ(projected.GetNumPoints(), fullProjected.GetNumPoints());
    }
}

TEST(ClipMeshWithCurveObject, LineAcrossAStripCutsItFromBorderToBorder)
{
    CObjTriMesh mesh = MakeGrid(10, 3);
    CObjLine line(1);
    line.SetStartPoint(4.37f, 0.2f, 0.0f);
    line.SetEndPoint(4.37f, 2.8f, 0.0f);
    CORVAClipMesh clip;
    clip.m_pDoc = nullptr;
    clip.m_pView = nullptr;
    CObjTriMesh inner, outer;
    CObjPtCloud projected;
    ASSERT_EQ(clip.ClipMeshWithCurveObject(mesh, line, 5.0f * mesh.GetAverageEdgeLength(), inner, outer, projected), 0);
    EXPECT_TRUE(TagsAllZero(mesh));
    EXPECT_EQ(Check(inner), "");
    EXPECT_EQ(Check(outer), "");
    EXPECT_NEAR(Area(inner) + Area(outer), 30.0f, 1e-3f);
    // Walking toward +y seen from +z, the left is x < 4.37; the ends reach
    // the border within the cells the line crosses.
    for (const CORVAPt& p : inner.m_vPoints)
        EXPECT_LE(p.x, 5.0f);
    for (const CORVAPt& p : outer.m_vPoints)
        EXPECT_GE(p.x, 4.0f);
    EXPECT_GT(Area(inner), 3.0f * 4.37f - 1.5f);
    EXPECT_LT(Area(inner), 3.0f * 4.37f + 1.5f);
}

TEST(ClipMeshWithCurve, FailedProjectionLeavesResultsAndTagsClean)
{
    CObjTriMesh mesh = MakeHemisphere(8, 16, 1.0f);
    for (CORVAMeshTri& t : mesh.m_vTriangles)
        t.tag = 9;
    CObjPtCloud onePoint = CirclePolyline(0.5f, 0.8f, 1, true);
    CORVAClipMesh clip;
    CObjTriMesh inner = MakeTetrahedron(), outer = MakeTetrahedron();
    CObjPtCloud projected;
    EXPECT_EQ(clip.ClipMeshWithCurve(mesh, onePoint, true, inner, outer, projected, -1, -1, 1.0f), -1);
    EXPECT_EQ(inner.GetNumTriangles(), 4);
    EXPECT_EQ(outer.GetNumTriangles(), 4);
    EXPECT_TRUE(TagsAllZero(mesh));
}

TEST(ClipMeshWithCurve, ContourAroundTheJawRidgeGivesTheRidgeAsInner)
{
    CObjTriMesh jaw = MakeSyntheticJaw(30000);
    const CObjPtCloud contour = MakeJawContour(600);
    CORVAClipMesh clip;
    CObjTriMesh inner, outer;
    CObjPtCloud projected;
    ASSERT_EQ(clip.ClipMeshWithCurve(jaw, contour, true, inner, outer, projected, -1, -1,
                                     5.0f * jaw.GetAverageEdgeLength()),
              0);
    EXPECT_TRUE(TagsAllZero(jaw));
    EXPECT_EQ(Check(inner), "");
    EXPECT_EQ(Check(outer), "");
    // The highest point of the jaw (a crown) lies in inner, the lowest (the
    // ragged lower edge) in outer; inner is one patch with one border.
    const auto highest = std::max_element(jaw.m_vPoints.begin(), jaw.m_vPoints.end(),
                                          [](const CORVAPt& a, const CORVAPt& b) { return a.z < b.z; });
    const auto lowest = std::min_element(jaw.m_vPoints.begin(), jaw.m_vPoints.end(),
                                         [](const CORVAPt& a, const CORVAPt& b) { return a.z < b.z; });
    const auto contains = [](const CObjTriMesh& mesh, const CORVAPt& v) {
        return std::any_of(mesh.m_vPoints.begin(), mesh.m_vPoints.end(),
                           [&](const CORVAPt& p) { return p.x == v.x && p.y == v.y && p.z == v.z; });
    };
    EXPECT_TRUE(contains(inner, *highest));
    EXPECT_FALSE(contains(outer, *highest));
    EXPECT_TRUE(contains(outer, *lowest));
    EXPECT_EQ(CheckMesh(inner).boundaryEdges, projected.GetNumPoints());
    EXPECT_GT(Area(inner), 0.3f * Area(jaw));
    EXPECT_LT(Area(inner), 0.9f * Area(jaw));
    ExpectStepsGiveTheSameClip(MakeSyntheticJaw(30000), contour, 5.0f * jaw.GetAverageEdgeLength(), inner, outer);
}

// ---- curve objects -------------------------------------------------------------------

TEST(IsClosedPolyline, EndsWithinThreeMeanSegmentsCountAsClosed)
{
    struct Case {
        const char* name;
        std::vector<std::array<float, 3>> points;
        bool closed;
    };
    const std::vector<Case> cases = {
        {"no point", {}, false},
        {"one point", {{0, 0, 0}}, false},
        {"two points", {{0, 0, 0}, {5, 0, 0}}, true},   // the bound 3 L / 1 exceeds L
        {"four points in a line", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, true},
        {"six points in a line", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}}, false},
        // Nine unit segments: the ends may lie 3 apart, not more.
        {"gap of 3",
         {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {1, 3, 0}, {2, 3, 0}, {3, 3, 0}, {3, 2, 0}, {3, 1, 0}, {3, 0, 0}},
         true},
        {"gap of 3.2",
         {{0, 0, 0},
          {0, 1, 0},
          {0, 2, 0},
          {0, 3, 0},
          {1, 3, 0},
          {2, 3, 0},
          {3, 3, 0},
          {3, 2, 0},
          {3, 1, 0},
          {3.2f, 0, 0}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjPtCloud cloud;
        for (const auto& p : c.points) {
            CORVAPt point;
            point.x = p[0];
            point.y = p[1];
            point.z = p[2];
            cloud.AddPoint(point);
        }
        EXPECT_EQ(CORVAClipMesh::IsClosedPolyline(cloud), c.closed);
    }
}

TEST(ConvertCurveObject, CloudsLinesAndCirclesBecomePolylinesLookedAtAlongTheView)
{
    CORVAClipMesh clip;
    clip.m_pDoc = nullptr;
    clip.m_pView = nullptr;
    CObjPtCloud polyline;
    bool closed = true;

    CObjLine line(3);
    line.SetStartPoint(1, 2, 3);
    line.SetEndPoint(4, 5, 6);
    ASSERT_TRUE(clip.ConvertCurveObject(line, polyline, closed));
    EXPECT_FALSE(closed);
    ASSERT_EQ(polyline.GetNumPoints(), 2);
    EXPECT_EQ(polyline.m_vPoints[1].x, 4.0f);
    for (const CORVAPt& p : polyline.m_vPoints) {
        EXPECT_EQ(p.tag, 0);
        EXPECT_EQ(p.colour, 0x00D0D0C0u);
        // No view: looked at from above.
        EXPECT_EQ(p.nz, -1.0f);
    }

    CObjCircle circle;
    circle.SetCenter(1, 1, 1);
    circle.SetNormal(0, 0, 2);
    circle.SetRadius(3);
    circle.SetKind(kindCircle);
    ASSERT_TRUE(clip.ConvertCurveObject(circle, polyline, closed));
    EXPECT_TRUE(closed);
    ASSERT_EQ(polyline.GetNumPoints(), 1000);
    EXPECT_GT(std::abs(polyline.m_vPoints[999].y - polyline.m_vPoints[0].y), 1e-3f);   // no repeated first point

    CObjPtCloud cloud;
    for (int i = 0; i < 12; ++i) {
        CORVAPt p;
        p.x = std::cos(0.5f * static_cast<float>(i));
        p.y = std::sin(0.5f * static_cast<float>(i));
        p.tag = 40 + i;
        cloud.AddPoint(p);
    }
    cloud.SetKind(kindPtCloud);
    ASSERT_TRUE(clip.ConvertCurveObject(cloud, polyline, closed));
    EXPECT_TRUE(closed);
    ASSERT_EQ(polyline.GetNumPoints(), 12);
    EXPECT_EQ(polyline.m_vPoints[3].tag, 43);
    EXPECT_EQ(polyline.m_vPoints[3].nz, -1.0f);

    // In a view looking along +y (toward the eye -y).
    CORVAView view;
    const float r[3] = {1, 0, 0}, u[3] = {0, 0, 1}, e[3] = {0, -1, 0};
    view.SetViewAxes(r, u, e);
    clip.m_pView = &view;
    ASSERT_TRUE(clip.ConvertCurveObject(line, polyline, closed));
    for (const CORVAPt& p : polyline.m_vPoints) {
        EXPECT_NEAR(p.nx, 0.0f, 1e-6f);
        EXPECT_NEAR(p.ny, 1.0f, 1e-6f);
        EXPECT_NEAR(p.nz, 0.0f, 1e-6f);
    }

    CObjTriMesh mesh = MakeTetrahedron();
    EXPECT_FALSE(clip.ConvertCurveObject(mesh, polyline, closed));
    EXPECT_EQ(polyline.GetNumPoints(), 0);
    CObjTriMesh inner, outer;
    CObjPtCloud projected;
    CObjTriMesh target = MakeGrid(3, 3);
    EXPECT_EQ(clip.ClipMeshWithCurveObject(target, mesh, 1.0f, inner, outer, projected), -1);
    EXPECT_EQ(clip.ProjectCurveObjectOntoMesh(mesh, target, 1.0f, projected), -1);
    EXPECT_EQ(projected.GetNumPoints(), 0);
}

}   // namespace
