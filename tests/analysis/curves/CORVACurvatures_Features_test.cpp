// Feature points of a mesh: nothing on a sphere, both kinds on a saddle,
// ridge and groove points refined onto the crease with their directions
// across it, the half-length limit of the hit below the apex, appended and
// parallel outputs, and equal results for any thread count.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "analysis/curves/CORVACurvatures.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"

namespace {

using orvena::test::LogCapture;

// A grid of (2 nx) × (2 ny) squares of `spacing` mm centred on the origin
// (a vertex column at x = 0) lifted to z = f(x, y).
CObjTriMesh HeightGrid(int nx, int ny, float spacing, const std::function<float(float, float)>& f)
{
    CObjTriMesh mesh = orvena::test::MakeGrid(2 * nx, 2 * ny);
    for (CORVAPt& p : mesh.m_vPoints) {
        p.x = (p.x - static_cast<float>(nx)) * spacing;
        p.y = (p.y - static_cast<float>(ny)) * spacing;
        p.z = f(p.x, p.y);
    }
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

// A ridge along y at x = 0 (flanks of slope 1) between two grooves at x = ±1.
float RidgeAndGrooves(float x, float)
{
    const float a = std::fabs(x);
    return a <= 1.0f ? -a : a - 2.0f;
}

struct Features {
    CObjPtCloud cloud;
    std::vector<float> directions, planeNormals, curvatures;
    std::string log;
};

// With the intraoral caller's radius and thresholds unless given.
Features Find(CObjTriMesh& mesh, float convex = 1.5f, float concave = -1.5f)
{
    LogCapture log;
    CORVACurvatures c;
    c.m_pMonitor = log.Monitor();
    Features f;
    EXPECT_EQ(c.FindFeaturePoints(mesh, 0.3f, convex, concave, f.cloud, f.directions, f.planeNormals, f.curvatures), 0);
    f.log = log.Text();
    return f;
}

TEST(CurvatureFeatures, SphereGivesNoFeaturePoints)
{
    CObjTriMesh sphere = orvena::test::MakeIcosphere(5, 5.0f);
    const Features f = Find(sphere);
    EXPECT_EQ(f.cloud.GetNumPoints(), 0);
    EXPECT_TRUE(f.directions.empty() && f.planeNormals.empty() && f.curvatures.empty());
    const int samples = static_cast<int>(static_cast<float>(sphere.GetNumPoints()) * 0.05f);
    EXPECT_NE(f.log.find("Sampling: " + std::to_string(samples) + "/" + std::to_string(sphere.GetNumPoints()) +
                         " = 5.0%, "),
              std::string::npos)
        << f.log;
    EXPECT_NE(f.log.find("Convex Points 1: 0 of 0\n"), std::string::npos);
    EXPECT_NE(f.log.find("Concave Points 2: 0 of 0\n"), std::string::npos);
    EXPECT_NE(f.log.find("Precised curvature points: 0 of 0\n"), std::string::npos);
    // The triangles are tagged with their own indices.
    for (size_t t = 0; t < sphere.m_vTriangles.size(); t += 97)
        EXPECT_EQ(sphere.m_vTriangles[t].tag, static_cast<int32_t>(t));
}

// z = x² - y² bends by about ±2 near its centre: with thresholds of ±0.5
// its vertices are convex and concave candidates.
TEST(CurvatureFeatures, SaddleGivesConvexAndConcaveCandidates)
{
    CObjTriMesh saddle = HeightGrid(30, 30, 0.05f, [](float x, float y) { return x * x - y * y; });
    const Features f = Find(saddle, 0.5f, -0.5f);
    int convex = -1, convexCandidates = -1, concave = -1, concaveCandidates = -1;
    const size_t a = f.log.find("Convex Points 1: ");
    const size_t b = f.log.find("Concave Points 2: ");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    ASSERT_EQ(std::sscanf(f.log.c_str() + a, "Convex Points 1: %d of %d", &convex, &convexCandidates), 2);
    ASSERT_EQ(std::sscanf(f.log.c_str() + b, "Concave Points 2: %d of %d", &concave, &concaveCandidates), 2);
    EXPECT_GT(convex, 0) << f.log;
    EXPECT_GT(concave, 0) << f.log;
    EXPECT_GE(convexCandidates, convex);
    EXPECT_GE(concaveCandidates, concave);
}

// Convex points come first and lie on the crest, their normals (the fold's
// bisector) point up out of the ridge; concave ones lie in the grooves. The
// directions run across the folds, the section planes stand across them.
TEST(CurvatureFeatures, RidgeAndGroovePointsAreRefinedOntoTheCrease)
{
    CObjTriMesh mesh = HeightGrid(44, 30, 0.05f, RidgeAndGrooves);
    const Features f = Find(mesh);
    const int n = f.cloud.GetNumPoints();
    ASSERT_GT(n, 0) << f.log;
    ASSERT_EQ(f.directions.size(), 3u * static_cast<size_t>(n));
    ASSERT_EQ(f.planeNormals.size(), 3u * static_cast<size_t>(n));
    ASSERT_EQ(f.curvatures.size(), static_cast<size_t>(n));
    int convex = 0, concave = 0, straightAcross = 0;
    bool concaveSeen = false;
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        const CORVAPt& p = f.cloud.m_vPoints[static_cast<size_t>(i)];
        const float* d = &f.directions[3 * static_cast<size_t>(i)];
        const float* pn = &f.planeNormals[3 * static_cast<size_t>(i)];
        if (p.tag == 1) {
            EXPECT_FALSE(concaveSeen) << "convex points first";
            ++convex;
            EXPECT_NEAR(p.x, 0.0f, 0.01f);
            EXPECT_NEAR(p.z, 0.0f, 0.01f);
            EXPECT_GT(p.nz, 0.6f);
            EXPECT_GT(f.curvatures[static_cast<size_t>(i)], 0.0f);
        } else {
            ASSERT_EQ(p.tag, 0);
            concaveSeen = true;
            ++concave;
            EXPECT_NEAR(std::fabs(p.x), 1.0f, 0.01f);
            EXPECT_NEAR(p.z, -1.0f, 0.01f);
            EXPECT_LT(p.nz, -0.6f);
            EXPECT_LT(f.curvatures[static_cast<size_t>(i)], 0.0f);
        }
        // The best of the 72 sections may cross the crease obliquely; the
        // direction lies in its plane, across the crease and square to the
        // bisector.
        EXPECT_GT(std::fabs(d[0]), 0.6f);
        EXPECT_NEAR(d[0] * d[0] + d[1] * d[1] + d[2] * d[2], 1.0f, 1e-4f);
        EXPECT_NEAR(d[0] * p.nx + d[1] * p.ny + d[2] * p.nz, 0.0f, 1e-4f);
        EXPECT_NEAR(d[0] * pn[0] + d[1] * pn[1] + d[2] * pn[2], 0.0f, 1e-4f);
        EXPECT_NEAR(p.nx * pn[0] + p.ny * pn[1] + p.nz * pn[2], 0.0f, 1e-4f);
        if (std::fabs(d[0]) > 0.99f && std::fabs(pn[1]) > 0.99f)
            ++straightAcross;
    }
    EXPECT_GT(convex, 0);
    EXPECT_GT(concave, 0);
    EXPECT_GE(2 * straightAcross, n);
    EXPECT_NE(f.log.find("Precised curvature points: " + std::to_string(n) + " of "), std::string::npos);
}

// Earlier entries stay; per accepted point one cloud point, three floats in
// each direction output and one curvature; the same points on a second run.
TEST(CurvatureFeatures, OutputsAreAppendedInParallel)
{
    CObjTriMesh mesh = HeightGrid(44, 30, 0.05f, RidgeAndGrooves);
    CORVACurvatures c;
    CObjPtCloud cloud;
    CORVAPt earlier;
    earlier.x = 42.0f;
    cloud.AddPoint(earlier);
    std::vector<float> directions = {7.0f, 7.0f, 7.0f}, planeNormals = {8.0f, 8.0f, 8.0f}, curvatures = {9.0f};
    ASSERT_EQ(c.FindFeaturePoints(mesh, 0.3f, 1.5f, -1.5f, cloud, directions, planeNormals, curvatures), 0);
    const int n = cloud.GetNumPoints() - 1;
    ASSERT_GT(n, 0);
    EXPECT_EQ(cloud.m_vPoints[0].x, 42.0f);
    EXPECT_EQ(directions.size(), 3u * static_cast<size_t>(n + 1));
    EXPECT_EQ(planeNormals.size(), 3u * static_cast<size_t>(n + 1));
    EXPECT_EQ(curvatures.size(), static_cast<size_t>(n + 1));
    EXPECT_EQ(directions[0], 7.0f);
    EXPECT_EQ(planeNormals[2], 8.0f);
    EXPECT_EQ(curvatures[0], 9.0f);

    const Features again = Find(mesh);
    ASSERT_EQ(again.cloud.GetNumPoints(), n);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(again.cloud.m_vPoints[static_cast<size_t>(i)].x, cloud.m_vPoints[static_cast<size_t>(i + 1)].x);
}

// A plateau of half-width w between flanks of slope 1: the flanks' lines
// meet w above the plateau, where the ray down finds the mesh at distance
// w. Within half the section length (0.4) the point moves onto the plateau;
// beyond it the point is rejected and left as it was.
TEST(CurvatureFeatures, HitsBeyondHalfTheSectionLengthReject)
{
    struct Case {
        float w;
        int result;
    };
    for (const Case k : {Case{0.3f, 0}, Case{0.45f, -1}}) {
        SCOPED_TRACE(k.w);
        CObjTriMesh mesh = HeightGrid(30, 30, 0.05f,
                                      [k](float x, float) { return -std::max(0.0f, std::fabs(x) - k.w); });
        const int centre = 30 * 61 + 30;
        ASSERT_NEAR(mesh.m_vPoints[static_cast<size_t>(centre)].x, 0.0f, 1e-6f);
        CORVACurvatures c;
        CORVAPt point = mesh.m_vPoints[static_cast<size_t>(centre)];
        point.tag = 1;
        point.colour = 0x123456;
        const CORVAPt before = point;
        float direction[3] = {}, planeNormal[3] = {}, mean = 0.0f;
        ASSERT_EQ(c.PreciseFeaturePoint(mesh, point, centre, 72, 0.8f, direction, planeNormal, mean), k.result);
        if (k.result != 0) {
            EXPECT_EQ(point.x, before.x);
            EXPECT_EQ(point.z, before.z);
            EXPECT_EQ(point.nz, before.nz);
            continue;
        }
        EXPECT_NEAR(point.x, 0.0f, 0.01f);
        EXPECT_NEAR(point.z, 0.0f, 1e-4f);
        EXPECT_GT(point.nz, 0.99f);
        EXPECT_EQ(point.tag, 1);
        EXPECT_EQ(point.colour, 0x123456u);
        EXPECT_GT(std::fabs(direction[0]), 0.99f);
        EXPECT_GT(mean, 0.0f);
    }
}

TEST(CurvatureFeatures, SamplesAreTaggedWithTheirNearestVertex)
{
    CObjTriMesh mesh = HeightGrid(20, 20, 0.1f, RidgeAndGrooves);
    CORVACurvatures c;
    CObjPtCloud samples, again;
    c.SampleVertices(mesh, samples, 0.05f);
    c.SampleVertices(mesh, again, 0.05f);
    ASSERT_EQ(samples.GetNumPoints(), static_cast<int>(static_cast<float>(mesh.GetNumPoints()) * 0.05f));
    ASSERT_EQ(again.GetNumPoints(), samples.GetNumPoints());
    for (size_t i = 0; i < samples.m_vPoints.size(); ++i) {
        const CORVAPt& s = samples.m_vPoints[i];
        EXPECT_EQ(s.x, again.m_vPoints[i].x);
        EXPECT_EQ(s.tag, again.m_vPoints[i].tag);
        // The nearest vertex of the grid is the one of its own triangle.
        const CORVAPt& v = mesh.m_vPoints[static_cast<size_t>(s.tag)];
        const float d = std::hypot(v.x - s.x, v.y - s.y, v.z - s.z);
        for (const CORVAPt& w : mesh.m_vPoints)
            ASSERT_LE(d, std::hypot(w.x - s.x, w.y - s.y, w.z - s.z) + 1e-5f) << i;
    }
}

TEST(CurvatureFeatures, ResultsDoNotDependOnTheThreadCount)
{
    CObjTriMesh mesh = HeightGrid(44, 30, 0.05f, RidgeAndGrooves);
    const auto run = [&](int threads) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        Features f;
        CORVACurvatures c;
        c.FindFeaturePoints(mesh, 0.3f, 1.5f, -1.5f, f.cloud, f.directions, f.planeNormals, f.curvatures);
        orvena::objects::SetMeshLoopThreadOverride(0);
        f.log = std::to_string(c.InitError) + " " + std::to_string(c.SliceError) + " " + std::to_string(c.Len1Error) +
                " " + std::to_string(c.Len2Error) + " " + std::to_string(c.CalcError);
        return f;
    };
    const Features one = run(1);
    const Features many = run(16);
    ASSERT_GT(one.cloud.GetNumPoints(), 0);
    ASSERT_EQ(one.cloud.GetNumPoints(), many.cloud.GetNumPoints());
    for (size_t i = 0; i < one.cloud.m_vPoints.size(); ++i) {
        const CORVAPt &a = one.cloud.m_vPoints[i], &b = many.cloud.m_vPoints[i];
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.nx == b.nx && a.tag == b.tag) << i;
    }
    EXPECT_EQ(one.directions, many.directions);
    EXPECT_EQ(one.planeNormals, many.planeNormals);
    EXPECT_EQ(one.curvatures, many.curvatures);
    EXPECT_EQ(one.log, many.log);
}

}   // namespace
