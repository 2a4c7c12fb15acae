// Projections of curves onto meshes with the edge-node search installed as
// their fallback path finder, as the application installs it at start-up.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "analysis/curves/EdgePathFinderRegistration.h"
#include "mesh/meshing/CORVAClipMesh.h"
#include "mesh/meshing/EdgePathFinder.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/EdgeChainChecks.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "support/SyntheticJaw.h"

namespace {

using namespace orvena::test;

CORVAPt Point(float x, float y, float z)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.nz = -1.0f;
    return p;
}

CObjPtCloud Curve(const std::vector<std::pair<float, float>>& xy, float z)
{
    CObjPtCloud curve;
    for (const auto& [x, y] : xy)
        curve.AddPoint(Point(x, y, z));
    return curve;
}

// Counts the finders the projection makes and the preparations they get.
class CountingFinders : public ::testing::Test {
protected:
    struct Counts {
        int made = 0, prepared = 0, searches = 0;
    };
    class Counting : public orvena::mesh::IEdgePathFinder {
    public:
        Counting(std::unique_ptr<orvena::mesh::IEdgePathFinder> real, Counts& counts)
            : m_real(std::move(real)), m_counts(counts)
        {
        }
        void Initialize(CObjTriMesh& mesh, int nodesPerEdge, bool verbose) override
        {
            ++m_counts.prepared;
            EXPECT_EQ(nodesPerEdge, 3);
            m_real->Initialize(mesh, nodesPerEdge, verbose);
        }
        int FindPath(int a, const float* pa, int b, const float* pb, CObjPtCloud& curve) override
        {
            ++m_counts.searches;
            return m_real->FindPath(a, pa, b, pb, curve);
        }
        void ResetSearch() override { m_real->ResetSearch(); }

    private:
        std::unique_ptr<orvena::mesh::IEdgePathFinder> m_real;
        Counts& m_counts;
    };

    CountingFinders()
    {
        orvena::analysis::RegisterEdgePathFinder();
        previous = orvena::mesh::SetEdgePathFinderFactory({});
        orvena::mesh::SetEdgePathFinderFactory([this] {
            ++counts.made;
            return std::make_unique<Counting>(previous(), counts);
        });
    }
    ~CountingFinders() override { orvena::mesh::SetEdgePathFinderFactory({}); }

    orvena::mesh::EdgePathFinderFactory previous;
    Counts counts;
};

// Segments that run across a hole go round it on the path finder's nodes;
// each projection prepares one new finder, once, and only when needed.
TEST_F(CountingFinders, GapsAcrossAHoleAreJoinedByOneNewFinderPerProjection)
{
    CObjTriMesh holed = MakeGridWithHole(20, 20, 6, 6, 8, 8);
    struct Case {
        const char* what;
        CObjPtCloud curve;
        int searches;
    };
    const std::vector<Case> cases = {
        {"below the hole", Curve({{3.3f, 3.4f}, {16.6f, 3.2f}, {16.7f, 4.6f}, {3.2f, 4.7f}}, 0.2f), 0},
        {"one side across", Curve({{3.3f, 3.4f}, {16.6f, 3.2f}, {16.7f, 16.6f}}, 0.2f), 1},
        {"two sides across", Curve({{3.3f, 10.4f}, {10.6f, 3.2f}, {16.7f, 10.6f}, {10.2f, 16.7f}}, 0.2f), 4},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Counts before = counts;
        LogCapture log;
        CORVAClipMesh clip;
        clip.m_pMonitor = log.Monitor();
        CObjPtCloud out;
        ASSERT_EQ(clip.ProjectPolylineOntoMesh(c.curve, true, holed, out, 1.0f), 0);
        ExpectEdgeChain(holed, out, true);
        EXPECT_EQ(counts.searches - before.searches, c.searches);
        made += c.searches > 0 ? 1 : 0;
        EXPECT_EQ(counts.made, made);
        EXPECT_EQ(counts.prepared, made);
        // The way round keeps out of the hole.
        for (const CORVAPt& p : out.m_vPoints)
            EXPECT_FALSE(p.x > 6.001f && p.x < 13.999f && p.y > 6.001f && p.y < 13.999f) << p.x << " " << p.y;
    }
}

// An open curve whose ends lie in border triangles: with the extension on,
// the chain runs from a border edge to a border edge.
TEST_F(CountingFinders, AnOpenCurveReachesTheBorderOnlyWhenExtensionIsOn)
{
    CObjTriMesh strip = MakeGrid(12, 4);
    CObjPtCloud curve;
    for (int i = 0; i < 6; ++i)
        curve.AddPoint(Point(0.3f + 2.28f * static_cast<float>(i), 1.6f + 0.15f * static_cast<float>(i), 0.2f));
    const auto onBorder = [&](const CORVAPt& p) {
        return strip.GetMeshEdges()->GetNeighbourIndex(p.tag / 3, p.tag % 3) < 0;
    };
    CORVAClipMesh clip;
    ASSERT_TRUE(clip.GetSkipBorderExtension());
    CObjPtCloud inside;
    ASSERT_EQ(clip.ProjectPolylineOntoMesh(curve, false, strip, inside, 1.0f), 0);
    ExpectEdgeChain(strip, inside, false);
    EXPECT_FALSE(onBorder(inside.m_vPoints.front()));
    EXPECT_FALSE(onBorder(inside.m_vPoints.back()));

    clip.SetSkipBorderExtension(false);
    CObjPtCloud across;
    ASSERT_EQ(clip.ProjectPolylineOntoMesh(curve, false, strip, across, 1.0f), 0);
    ExpectEdgeChain(strip, across, false);
    EXPECT_TRUE(onBorder(across.m_vPoints.front()));
    EXPECT_TRUE(onBorder(across.m_vPoints.back()));
    EXPECT_NEAR(across.m_vPoints.front().x, 0.0f, 1e-5f);
    EXPECT_NEAR(across.m_vPoints.back().x, 12.0f, 1e-5f);
}

float SignedAreaXY(const CObjPtCloud& loop)
{
    double area = 0.0;
    const size_t n = loop.m_vPoints.size();
    for (size_t i = 0; i < n; ++i) {
        const CORVAPt& a = loop.m_vPoints[i];
        const CORVAPt& b = loop.m_vPoints[(i + 1) % n];
        area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return static_cast<float>(area / 2.0);
}

// The contour around the ridge of the synthetic jaw, as the tray core lays
// it, in both directions: a closed chain without gaps that runs as the curve.
TEST_F(CountingFinders, AContourAroundTheJawRidgeBecomesAClosedChainInItsDirection)
{
    CObjTriMesh jaw = MakeSyntheticJaw(30000);
    for (const bool clockwise : {false, true}) {
        SCOPED_TRACE(clockwise);
        const CObjPtCloud contour = MakeJawContour(600, clockwise);
        ASSERT_EQ(SignedAreaXY(contour) > 0.0f, !clockwise);
        jaw.GetMeshGrid(3.0f * jaw.GetAverageEdgeLength());
        float farthest = 0.0f;
        for (const CORVAPt& p : contour.m_vPoints) {
            float foot[3];
            ASSERT_NE(jaw.FindClosestPoint(&p.x, 1.0f, foot), nullptr);
            farthest = std::fmax(farthest, std::hypot(std::hypot(p.x - foot[0], p.y - foot[1]), p.z - foot[2]));
        }
        // The fixture lies on the surface.
        EXPECT_LT(farthest, 0.05f);
        LogCapture log;
        CORVAClipMesh clip;
        clip.m_pMonitor = log.Monitor();
        CObjPtCloud out;
        ASSERT_EQ(clip.ProjectPolylineOntoMesh(contour, true, jaw, out, 1.0f), 0) << log.Text();
        EXPECT_TRUE(log.Contains("Check polyline: 0 holes, returned 0\n")) << log.Text();
        // Every contour point lies within reach of the surface.
        EXPECT_TRUE(log.Contains("#points = 600, #foot points = 600\n")) << log.Text();
        ExpectEdgeChain(jaw, out, true);
        EXPECT_GT(out.GetNumPoints(), 600);
        EXPECT_EQ(SignedAreaXY(out) > 0.0f, !clockwise);
        // The chain stays on the contour's course.
        for (const CORVAPt& p : out.m_vPoints) {
            float nearest = 1e9f;
            for (const CORVAPt& q : contour.m_vPoints)
                nearest = std::fmin(nearest, std::hypot(std::hypot(p.x - q.x, p.y - q.y), p.z - q.z));
            ASSERT_LT(nearest, 1.0f);
        }
    }
}

}   // namespace

// The vertex search through its slot: empty until installed, then a path of
// mesh vertices from corner to corner of a grid, each step along an edge.
TEST(VertexPathFinderSlot, InstalledSearchJoinsTwoTrianglesOverMeshEdges)
{
    orvena::mesh::SetVertexPathFinderFactory({});
    EXPECT_EQ(orvena::mesh::CreateVertexPathFinder(), nullptr);

    orvena::analysis::RegisterVertexPathFinder();
    std::unique_ptr<orvena::mesh::IVertexPathFinder> finder = orvena::mesh::CreateVertexPathFinder();
    ASSERT_NE(finder, nullptr);
    CObjTriMesh grid = MakeGrid(6, 6);
    finder->Initialize(grid, 0, false);
    finder->SelectCurvatureSign(0);
    const int last = grid.GetNumTriangles() - 1;
    const CORVAPt& a = grid.m_vPoints[static_cast<size_t>(grid.m_vTriangles[0].Corner(0))];
    const CORVAPt& b = grid.m_vPoints[static_cast<size_t>(grid.m_vTriangles[static_cast<size_t>(last)].Corner(1))];
    CObjPtCloud path;
    ASSERT_EQ(finder->FindPath(0, &a.x, last, &b.x, path, false), 0);
    ASSERT_GE(path.GetNumPoints(), 3);
    grid.EnsureMeshEdges();
    for (int i = 1; i + 2 < path.GetNumPoints(); ++i) {
        const int u = path.m_vPoints[static_cast<size_t>(i)].tag;
        const int v = path.m_vPoints[static_cast<size_t>(i) + 1].tag;
        ASSERT_GE(u, 0);
        ASSERT_GE(v, 0);
        int32_t edges[2];
        EXPECT_GT(grid.GetMeshEdges()->GetEdgeTriangles(u, v, edges), 0) << u << "-" << v;
    }
    finder->ResetSearch();
    orvena::mesh::SetVertexPathFinderFactory({});
}
