// Clipping a mesh along a closed curve (CNRT_Main::ClipMesh) and the peeling
// of thin border triangles.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/curves/EdgePathFinderRegistration.h"
#include "mesh/meshing/EdgePathFinder.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "volume/NrtShapes.h"
#include "volume/booleans/CNRT_Main.h"

namespace {

using orvena::test::Area;
using orvena::test::CheckMesh;
using orvena::test::ClipDome;
using orvena::test::CurveThrough;
using orvena::test::DomeRing;
using orvena::test::LogCapture;

// The number of dome triangles with all three corners at or above the ring.
int TrianglesAbove(const CObjTriMesh& dome, float z)
{
    int count = 0;
    for (const CORVAMeshTri& t : dome.m_vTriangles)
        if (dome.m_vPoints[static_cast<size_t>(t.i0)].z >= z - 1e-4f &&
            dome.m_vPoints[static_cast<size_t>(t.i1)].z >= z - 1e-4f &&
            dome.m_vPoints[static_cast<size_t>(t.i2)].z >= z - 1e-4f)
            ++count;
    return count;
}

struct Clipped {
    int rc = 0;
    CObjTriMesh inner, outer;
};

Clipped Clip(CObjPtCloud curve, CObjTriMesh& source, LogCapture* log = nullptr)
{
    Clipped out;
    CNRT_Main nrt;
    if (log)
        nrt.m_pMonitor = log->Monitor();
    out.rc = nrt.ClipMesh(curve, source, out.inner, out.outer);
    return out;
}

// Every ring of the dome cuts it in two; "Inner" is the part of smaller
// area, whether it is the cap (rings high up) or the band (rings near the
// rim), and the two parts together are the dome.
TEST(CNRTClipMesh, ARingOfNeighbouringVerticesCutsTheDomeIntoItsTwoSides)
{
    for (const int ring : {1, 3, 6}) {
        SCOPED_TRACE(ring);
        LogCapture log;
        CObjTriMesh dome = ClipDome();
        const std::vector<int> loop = DomeRing(dome, ring);
        const float z = dome.m_vPoints[static_cast<size_t>(loop[0])].z;
        const int cap = TrianglesAbove(dome, z);
        const int band = dome.GetNumTriangles() - cap;
        Clipped c = Clip(CurveThrough(dome, loop), dome, &log);
        ASSERT_EQ(c.rc, 0);
        const bool capIsSmaller = Area(c.inner) < 0.5 * Area(dome);
        EXPECT_TRUE(capIsSmaller);
        EXPECT_LE(Area(c.inner), Area(c.outer));
        const bool innerIsCap = c.inner.m_vPoints[0].z >= z - 1e-4f && c.inner.GetNumTriangles() == cap;
        const bool innerIsBand = c.inner.GetNumTriangles() == band;
        EXPECT_TRUE(innerIsCap || innerIsBand) << c.inner.GetNumTriangles() << " of " << cap << "/" << band;
        EXPECT_EQ(c.inner.GetNumTriangles() + c.outer.GetNumTriangles(), dome.GetNumTriangles());
        for (const CObjTriMesh* part : {&c.inner, &c.outer}) {
            const auto check = CheckMesh(*part);
            EXPECT_TRUE(check.indicesInRange && check.edgeManifold && check.oriented && check.unusedVertices == 0)
                << check.Describe();
            EXPECT_NE(part->GetMeshEdges(), nullptr);
        }
        EXPECT_TRUE(log.Contains("area(inner) = ")) << log.Text();
        EXPECT_TRUE(log.Contains("Deleted 0/")) << log.Text();
    }
}

// Curve points within 0.1 snap to the vertex; points that snap to the
// vertex taken last are dropped, so doubled points change nothing.
TEST(CNRTClipMesh, SnappedAndRepeatedPointsGiveTheSameCut)
{
    CObjTriMesh dome = ClipDome();
    const std::vector<int> loop = DomeRing(dome, 4);
    Clipped exact = Clip(CurveThrough(dome, loop), dome);
    ASSERT_EQ(exact.rc, 0);

    CObjPtCloud doubled = CurveThrough(dome, loop, 1, 0.04f);
    CObjPtCloud again = CurveThrough(dome, loop, 1, -0.03f);
    CObjPtCloud both;
    for (size_t i = 0; i < doubled.m_vPoints.size(); ++i) {
        both.m_vPoints.push_back(doubled.m_vPoints[i]);
        both.m_vPoints.push_back(again.m_vPoints[i]);
    }
    Clipped snapped = Clip(both, dome);
    ASSERT_EQ(snapped.rc, 0);
    EXPECT_EQ(snapped.inner.GetNumTriangles(), exact.inner.GetNumTriangles());
    EXPECT_EQ(snapped.outer.GetNumTriangles(), exact.outer.GetNumTriangles());
}

// The cases that do not cut: a point off the mesh fails, a curve that
// leaves a gap (no path search to close it) gives one part only, which ends
// as "Outer" with an empty "Inner", and succeeds.
TEST(CNRTClipMesh, CurvesThatDoNotCutFailOrLeaveTheWholeMeshOutside)
{
    const auto previous = orvena::mesh::SetVertexPathFinderFactory({});
    CObjTriMesh dome = ClipDome();
    const std::vector<int> loop = DomeRing(dome, 4);

    Clipped off = Clip(CurveThrough(dome, loop, 1, 0.15f), dome);
    EXPECT_EQ(off.rc, -1) << "0.15 mm from every vertex";

    CObjPtCloud sparse = CurveThrough(dome, loop, 3);
    Clipped gaps = Clip(sparse, dome);
    ASSERT_EQ(gaps.rc, 0);
    EXPECT_EQ(gaps.inner.GetNumTriangles(), 0);
    EXPECT_EQ(gaps.outer.GetNumTriangles(), dome.GetNumTriangles());

    // Half the ring: the closing pair crosses the dome with no edge.
    std::vector<int> half(loop.begin(), loop.begin() + static_cast<long>(loop.size() / 2));
    Clipped open = Clip(CurveThrough(dome, half), dome);
    ASSERT_EQ(open.rc, 0);
    EXPECT_EQ(open.inner.GetNumTriangles(), 0);
    EXPECT_EQ(open.outer.GetNumTriangles(), dome.GetNumTriangles());
    orvena::mesh::SetVertexPathFinderFactory(previous);
}

// Points that are no mesh neighbours are joined by shortest vertex paths,
// so every third vertex of a ring still cuts the dome in two.
TEST(CNRTClipMesh, GapsBetweenCurvePointsAreClosedByVertexPaths)
{
    orvena::analysis::RegisterVertexPathFinder();
    CObjTriMesh dome = ClipDome();
    const std::vector<int> loop = DomeRing(dome, 4);
    Clipped c = Clip(CurveThrough(dome, loop, 3), dome);
    ASSERT_EQ(c.rc, 0);
    EXPECT_GT(c.inner.GetNumTriangles(), 0);
    EXPECT_EQ(c.inner.GetNumTriangles() + c.outer.GetNumTriangles(), dome.GetNumTriangles());
    EXPECT_LE(Area(c.inner), Area(c.outer));
    EXPECT_EQ(CheckMesh(c.inner).boundaryEdges > 0, true);
}

// A mesh that falls into three parts: only the first two in triangle order
// reach the results (here the dome's two sides; the grid after them is dropped).
TEST(CNRTClipMesh, OnlyTheFirstTwoPartsReachTheResults)
{
    CObjTriMesh dome = ClipDome();
    const int domeTriangles = dome.GetNumTriangles();
    const std::vector<int> loop = DomeRing(dome, 4);
    CObjPtCloud curve = CurveThrough(dome, loop);
    CObjTriMesh grid = orvena::test::Transformed(orvena::test::MakeGrid(4, 4), 1.0f, 20.0f, 0.0f, 0.0f);
    dome.AppendMesh(grid);
    dome.ComputeBoundingBox();
    Clipped c = Clip(curve, dome);
    ASSERT_EQ(c.rc, 0);
    EXPECT_EQ(c.inner.GetNumTriangles() + c.outer.GetNumTriangles(), domeTriangles);
    for (const CObjTriMesh* part : {&c.inner, &c.outer})
        for (const CORVAPt& p : part->m_vPoints)
            ASSERT_LT(p.x, 10.0f);
}

// A 6 x 6 grid whose first rows of vertices are pushed against the next
// one: each wave peels one ring of triangles of height 0.01 from the border,
// and the peeling stops where the triangles are no longer thin. A corner
// triangle with two open edges is deleted, and counted, once.
TEST(CNRTRemoveThinBorderTriangles, PeelsOneThinRingPerWaveAndCountsEachTriangleOnce)
{
    struct Case {
        int thinRows;
        int waves;
        int deleted;
    };
    // deleted -1: some of the first ring, not all of it.
    for (const Case& k : {Case{0, 20, 0}, Case{1, 20, 12}, Case{1, 1, -1}, Case{2, 20, 24}}) {
        SCOPED_TRACE(testing::Message() << k.thinRows << " thin rows, " << k.waves << " waves");
        LogCapture log;
        CObjTriMesh grid = orvena::test::MakeGrid(6, 6);
        // Rows 0 .. thinRows - 1 move up to just below row thinRows.
        for (CORVAPt& p : grid.m_vPoints) {
            const int row = static_cast<int>(std::lround(p.y));
            if (row < k.thinRows)
                p.y = static_cast<float>(k.thinRows) - 0.01f * static_cast<float>(k.thinRows - row);
        }
        grid.UpdateNormals(false);
        const int before = grid.GetNumTriangles();
        CNRT_Main nrt;
        nrt.m_pMonitor = log.Monitor();
        const int deleted = nrt.RemoveThinBorderTriangles(grid, 0.02f, k.waves);
        if (k.deleted >= 0) {
            EXPECT_EQ(deleted, k.deleted);
        } else {
            EXPECT_GT(deleted, 0);
            EXPECT_LT(deleted, 12);
        }
        EXPECT_EQ(grid.GetNumTriangles(), before - deleted);
        EXPECT_TRUE(log.Contains("Deleted " + std::to_string(deleted) + "/" + std::to_string(before) +
                                 " tris with small height\n"))
            << log.Text();
        EXPECT_EQ(CheckMesh(grid).unusedVertices, 0);
    }
}

}   // namespace
