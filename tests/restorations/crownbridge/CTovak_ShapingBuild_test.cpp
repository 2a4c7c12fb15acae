// Shape building from a pole on the analytic crown: with and without a border
// curve, the failing cases, and the same logs and results on 1 and 16 threads.

#include <gtest/gtest.h>
#include <omp.h>

#include <memory>
#include <string>

#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/crownbridge/CTovak_Shaping.h"
#include "restorations/crownbridge/CTovak_ShapingFixtures.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "support/CrownShapes.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"

namespace {

using orvena::test::LargestDistanceToMesh;
using orvena::test::ShapeMeridians;
using orvena::test::ShapeRings;

class ShapeBuild : public ::testing::Test {
protected:
    // About 50 000 triangles.
    static void SetUpTestSuite()
    {
        crown = orvena::test::MakeRaggedCrownMesh(91).release();
        margin = new CObjPtCloud;
        orvena::test::MakeMarginCurve(*crown, 64, *margin);
    }
    static void TearDownTestSuite()
    {
        delete crown;
        delete margin;
        crown = nullptr;
        margin = nullptr;
    }

    // The shape mesh made of the shape is a valid open surface.
    static void ExpectValidShapeMesh(CObjPtCloud& shape)
    {
        CObjTriMesh mesh;
        CObjPtCloud border;
        CTovak_Tools tools;
        ASSERT_EQ(tools.MeshShape(shape, mesh, border), 0);
        const orvena::test::MeshCheck check = orvena::test::CheckMesh(mesh);
        EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.vertexManifold &&
                    check.oriented)
            << check.Describe();
        EXPECT_GT(check.boundaryEdges, 0);
    }

    static CObjTriMesh* crown;
    static CObjPtCloud* margin;
    orvena::test::MonitorCapture log;
};

CObjTriMesh* ShapeBuild::crown = nullptr;
CObjPtCloud* ShapeBuild::margin = nullptr;

TEST_F(ShapeBuild, WithoutCurveGrowsToTheMeshBorder)
{
    ASSERT_GE(crown->GetNumTriangles(), 50000);
    CTovak_Shaping shaping;
    CObjPtCloud none, shape;
    ASSERT_EQ(shaping.BuildShapeFromPole(crown, none, 0, shape, 0.2f), 0) << log.Text();
    const int m = ShapeMeridians(shape), p = ShapeRings(shape);
    EXPECT_GE(m, CTovak_Shaping::MinMeridians);
    EXPECT_LE(m, CTovak_Shaping::MaxMeridians);
    EXPECT_GE(p, 20);
    EXPECT_EQ(shape.GetNumPoints(), m * p);
    EXPECT_LE(LargestDistanceToMesh(*crown, shape), 0.01f);
    EXPECT_GE(LargestDistanceToMesh(*crown, shape), 0.0f);
    EXPECT_TRUE(log.Contains("Projected pole = "));
    EXPECT_TRUE(log.Contains("#rings = " + std::to_string(p) + ", #meridians = " + std::to_string(m) + "\n"));
    EXPECT_TRUE(log.Contains("Shaping"));
    ExpectValidShapeMesh(shape);
    EXPECT_EQ(shaping.m_nWalkLimit, m + 50);
}

TEST_F(ShapeBuild, WithCurveEndsOnTheCurvesPoints)
{
    ASSERT_EQ(margin->GetNumPoints(), 64);
    CTovak_Shaping shaping;
    CObjPtCloud shape;
    ASSERT_EQ(shaping.BuildShapeFromPole(crown, *margin, 0, shape, 0.2f), 0) << log.Text();
    const int m = ShapeMeridians(shape), p = ShapeRings(shape);
    ASSERT_EQ(m, 64);
    ASSERT_GE(p, 3);
    EXPECT_LE(LargestDistanceToMesh(*crown, shape), 0.01f);
    EXPECT_GE(LargestDistanceToMesh(*crown, shape), 0.0f);
    // The last ring is the curve, cyclically shifted and perhaps reversed.
    const CORVAPt* last = &shape.m_vPoints[static_cast<size_t>((p - 1) * m)];
    int shift = -1;
    for (int k = 0; k < m && shift < 0; ++k)
        if (last[0].x == margin->m_vPoints[static_cast<size_t>(k)].x &&
            last[0].y == margin->m_vPoints[static_cast<size_t>(k)].y)
            shift = k;
    ASSERT_GE(shift, 0);
    const int direction = last[1].x == margin->m_vPoints[static_cast<size_t>((shift + 1) % m)].x ? 1 : m - 1;
    for (int j = 0; j < m; ++j) {
        const CORVAPt& c = margin->m_vPoints[static_cast<size_t>((shift + direction * j) % m)];
        EXPECT_EQ(last[j].x, c.x);
        EXPECT_EQ(last[j].y, c.y);
        EXPECT_EQ(last[j].z, c.z);
        EXPECT_EQ(last[j].tag, 0);
    }
    EXPECT_TRUE(log.Contains("Filled up with "));
    ExpectValidShapeMesh(shape);
}

// x not above 0 would divide by zero in the meridian count, the steps and
// the fill-up; an x beyond the pole's distance to the border leaves one ring.
TEST_F(ShapeBuild, RefusedDistancesLeaveTheShapeEmpty)
{
    struct Case {
        float x;
        const char* logged;
    };
    // The pole search looks at every centroid within 4 x of the pole: a
    // coarse mesh keeps the large x cheap.
    std::unique_ptr<CObjTriMesh> coarse = orvena::test::MakeRaggedCrownMesh(16);
    const Case cases[] = {{0.0f, "not positive"}, {-1.0f, "not positive"}, {12.0f, "#rings = 1, #meridians = "}};
    for (const Case& c : cases) {
        log.Clear();
        CTovak_Shaping shaping;
        CObjPtCloud none, shape;
        EXPECT_EQ(shaping.BuildShapeFromPole(coarse.get(), none, 0, shape, c.x), -1) << c.x;
        EXPECT_EQ(shape.GetNumPoints(), 0) << c.x;
        EXPECT_TRUE(log.Contains(c.logged)) << c.x << log.Text();
    }
}

// A shape holds at most 65535 meridians and rings (16 bits each of its
// raster word): a curve of more points, or a fill-up of more rings, fails.
TEST_F(ShapeBuild, GridBeyondTheRasterWordFails)
{
    std::unique_ptr<CObjTriMesh> coarse = orvena::test::MakeRaggedCrownMesh(16);
    CObjPtCloud curve, shape;
    orvena::test::MakeMarginCurve(*coarse, 32, curve);
    CTovak_Shaping shaping;
    EXPECT_EQ(shaping.BuildShapeFromPole(coarse.get(), curve, 0, shape, 1e-5f), -1);
    EXPECT_TRUE(log.Contains("Too many rings to fill up: "));
    EXPECT_EQ(shape.GetNumPoints(), 0);
    CObjPtCloud many;
    orvena::test::MakeMarginCurve(*coarse, CTovak_Shaping::MaxGridCount + 1, many);
    EXPECT_EQ(shaping.BuildShapeFromPole(coarse.get(), many, 0, shape, 0.2f), -1);
    EXPECT_TRUE(log.Contains("Too many meridians: 65536\n"));
    EXPECT_EQ(shape.GetNumPoints(), 0);
}

TEST_F(ShapeBuild, ClosedMeshHasNoBorder)
{
    std::unique_ptr<CObjTriMesh> pontic = orvena::test::MakePonticMesh(48, 24);
    CTovak_Shaping shaping;
    CObjPtCloud none, shape;
    EXPECT_EQ(shaping.BuildShapeFromPole(pontic.get(), none, 0, shape, 0.2f), -1);
    EXPECT_EQ(shape.GetNumPoints(), 0);
}

TEST_F(ShapeBuild, SameLogAndShapeOnOneAndSixteenThreads)
{
    std::string logs[2];
    CObjPtCloud shapes[2];
    const int threads[2] = {1, 16};
    const int before = omp_get_max_threads();
    for (int k = 0; k < 2; ++k) {
        omp_set_num_threads(threads[k]);
        log.Clear();
        CTovak_Shaping shaping;
        ASSERT_EQ(shaping.BuildShapeFromPole(crown, *margin, 0, shapes[k], 0.25f), 0);
        logs[k] = log.Text();
        // The stopwatch line carries the time.
        logs[k] = logs[k].substr(0, logs[k].rfind("Shaping"));
    }
    omp_set_num_threads(before);
    EXPECT_EQ(logs[0], logs[1]);
    ASSERT_EQ(shapes[0].GetNumPoints(), shapes[1].GetNumPoints());
    for (int i = 0; i < shapes[0].GetNumPoints(); ++i) {
        const CORVAPt& a = shapes[0].m_vPoints[static_cast<size_t>(i)];
        const CORVAPt& b = shapes[1].m_vPoints[static_cast<size_t>(i)];
        ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.tag == b.tag) << i;
    }
}

}   // namespace
