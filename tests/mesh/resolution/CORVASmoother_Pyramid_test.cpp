#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mesh/MeshFuncTestSupport.h"
#include "mesh/SmootherTestSupport.h"
#include "mesh/resolution/CORVASmoother.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"

namespace {

using orvena::test::Distance;
using orvena::test::LogCapture;
using orvena::test::SameBits;

constexpr int SpikeVertex = 5 * 11 + 5;   // centre of MakeSpikeGrid(10, ...)

TEST(CORVASmootherPyramid, SingleSpikeIsSmoothedOntoTheSurface)
{
    LogCapture log;
    CObjTriMesh spike = orvena::test::MakeSpikeGrid(10, 2.0f), out;
    CORVASmoother smoother;
    smoother.m_pMonitor = log.Monitor();
    const std::vector<CORVAPt> before = spike.m_vPoints;
    EXPECT_EQ(smoother.PyramidFilter(spike, 0.5f, 4, out), 0);
    // Each pass sets it on the foot of its neighbours' centroid on its own
    // triangles, which sink with it: ten passes bring it close to the plane.
    EXPECT_LT(out.m_vPoints[SpikeVertex].z, 0.1f);
    EXPECT_GE(out.m_vPoints[SpikeVertex].z, 0.0f);
    for (int v = 0; v < spike.GetNumPoints(); ++v) {
        if (v != SpikeVertex) {
            EXPECT_EQ(Distance(out.m_vPoints[v], before[v]), 0.0f) << v;
        }
        // Tags: group 0 for the spike, 0 for ordinary vertices, in both meshes.
        EXPECT_EQ(out.m_vPoints[v].tag, 0);
        EXPECT_EQ(spike.m_vPoints[v].tag, 0);
    }
    EXPECT_TRUE(log.Contains("Pyramid filter: dist = 0.500, dist fac = "));
    EXPECT_TRUE(log.Contains(", #max connected = 4\n"));
    EXPECT_TRUE(log.Contains("#feature points = "));
    EXPECT_TRUE(log.Contains("Analyzing: "));
    EXPECT_TRUE(log.Contains("Smoothing: "));
}

TEST(CORVASmootherPyramid, GroupsLargerThanTheLimitStay)
{
    CObjTriMesh ridge = orvena::test::MakeRidgeGrid(2.0f), out;
    const std::vector<CORVAPt> before = ridge.m_vPoints;
    CORVASmoother smoother;
    smoother.PyramidFilter(ridge, 0.5f, 4, out);
    EXPECT_TRUE(SameBits(orvena::test::Positions(out.m_vPoints), orvena::test::Positions(before)));
    // The ridge and its flanks form one group; with a high enough limit it moves.
    smoother.PyramidFilter(ridge, 0.5f, 1000, out);
    EXPECT_LT(out.m_vPoints[4 * 25 + 10].z, 2.0f);
}

TEST(CORVASmootherPyramid, ThresholdAndGroups)
{
    // The exact height of the spike as the filter computes it.
    CObjTriMesh spike = orvena::test::MakeSpikeGrid(10, 2.0f);
    CORVAMathCore math;
    float c[3] = {0.0f, 0.0f, 0.0f};
    for (int n :
         {SpikeVertex - 1, SpikeVertex + 1, SpikeVertex - 11, SpikeVertex + 11, SpikeVertex - 12, SpikeVertex + 12}) {
        c[0] += spike.m_vPoints[n].x;
        c[1] += spike.m_vPoints[n].y;
        c[2] += spike.m_vPoints[n].z;
    }
    for (float& x : c)
        x /= 6.0f;
    const CORVAPt& p = spike.m_vPoints[SpikeVertex];
    const float pos[3] = {p.x, p.y, p.z}, nrm[3] = {p.nx, p.ny, p.nz};
    const float h = math.DistancePointPlane(pos, c, nrm);
    struct Case {
        float height;
        bool moves;
    };
    for (const Case& k : {Case{h, true}, Case{std::nextafter(h, 10.0f), false}}) {
        CObjTriMesh in = orvena::test::MakeSpikeGrid(10, 2.0f), out;
        CORVASmoother().PyramidFilter(in, k.height, 4, out);
        EXPECT_EQ(out.m_vPoints[SpikeVertex].z < 1.0f, k.moves) << k.height;
    }

    // Height 0: every vertex with neighbours is a feature and the groups are
    // the connected parts: the lone triangle (3 vertices) is smoothed, the
    // spike grid (121) is not; the group numbers stay in the tags.
    CObjTriMesh two = orvena::test::MakeSpikeGrid(10, 2.0f);
    const int base = two.GetNumPoints();
    for (int k = 0; k < 3; ++k) {
        CORVAPt q;
        q.x = 20.0f + static_cast<float>(k == 1);
        q.y = static_cast<float>(k == 2);
        q.z = 1.0f;
        two.m_vPoints.push_back(q);
    }
    two.m_vTriangles.emplace_back(base, base + 1, base + 2);
    two.UpdateNormals(false);
    CObjTriMesh out;
    CORVASmoother().PyramidFilter(two, 0.0f, 4, out);
    EXPECT_EQ(out.m_vPoints[SpikeVertex].z, 2.0f);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(out.m_vPoints[base + k].tag, 1);
    EXPECT_EQ(out.m_vPoints[0].tag, 0);
}

}   // namespace
