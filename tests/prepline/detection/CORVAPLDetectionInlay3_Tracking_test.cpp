// The last stage of the curve-aligned inlay detection on hand-made lines: a
// tracked line above a plane comes out smoothed, evenly resampled every 3 x
// the point spacing and laid onto the plane (cloud and mesh); points beyond
// the search reach stay where the smoothing left them and are logged; a
// tracking without a line fails the stage.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/CORVAString.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "prepline/detection/CORVAPLDetectionInlay3.h"
#include "support/LogCapture.h"

namespace {

using orvena::test::LogCapture;

constexpr float Pi = 3.14159265f;
constexpr float Spacing = 0.05f;

// The plane z = 0 over [x0, x1] x [-3, 3], points about `Spacing` apart
// (rows shifted against each other), normals up.
CObjPtCloud Plane(float x0, float x1)
{
    CObjPtCloud cloud;
    const int nx = static_cast<int>(std::lround((x1 - x0) / Spacing));
    const int ny = static_cast<int>(std::lround(6.0f / Spacing));
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            CORVAPt p;
            p.x = x0 + (static_cast<float>(i) + 0.3f * static_cast<float>(j % 2)) * Spacing;
            p.y = -3.0f + static_cast<float>(j) * Spacing;
            p.nz = 1.0f;
            cloud.AddPoint(p);
        }
    cloud.ComputeBoundingBox();
    return cloud;
}

// The same plane as a triangle grid with edges `Spacing` long.
CObjTriMesh PlaneMesh(float x0, float x1)
{
    CObjTriMesh mesh;
    const int nx = static_cast<int>(std::lround((x1 - x0) / Spacing));
    const int ny = static_cast<int>(std::lround(6.0f / Spacing));
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            CORVAPt p;
            p.x = x0 + static_cast<float>(i) * Spacing;
            p.y = -3.0f + static_cast<float>(j) * Spacing;
            p.nz = 1.0f;
            mesh.m_vPoints.push_back(p);
        }
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int a = j * (nx + 1) + i, b = a + 1, c = a + nx + 1, d = c + 1;
            mesh.m_vTriangles.emplace_back(a, b, d);
            mesh.m_vTriangles.emplace_back(a, d, c);
        }
    mesh.ComputeBoundingBox();
    return mesh;
}

// A wavy closed line of n points around the origin at height `z`.
CObjPtCloud TrackedCircle(int n, float radius, float z)
{
    CObjPtCloud line;
    for (int i = 0; i < n; ++i) {
        const float a = 2.0f * Pi * static_cast<float>(i) / static_cast<float>(n);
        const float r = radius + (i % 2 ? 0.02f : -0.02f);
        CORVAPt p;
        p.x = r * std::cos(a);
        p.y = r * std::sin(a);
        p.z = z;
        line.AddPoint(p);
    }
    return line;
}

// Length of the closed line seen from above (the projections move along z).
float Length(const CObjPtCloud& line)
{
    float length = 0.0f;
    const std::vector<CORVAPt>& p = line.m_vPoints;
    for (size_t i = 0; i < p.size(); ++i) {
        const CORVAPt& a = p[i];
        const CORVAPt& b = p[(i + 1) % p.size()];
        length += std::hypot(b.x - a.x, b.y - a.y);
    }
    return length;
}

TEST(InlayCurveLineSmoothing, LineIsResampledAndLaidOntoTheCloud)
{
    CObjPtCloud plane = Plane(-3.0f, 3.0f);
    const float d = plane.GetAveragePointDistance();
    ASSERT_GT(d, 0.0f);
    CObjPtCloud tracked = TrackedCircle(120, 2.0f, 0.2f);
    CORVAPLDetectionInlay3 detector;
    CObjPtCloud line;
    line.AddPoint(CORVAPt());   // replaced, not appended to
    detector.SmoothPrepLineOnCloud(plane, tracked, line);
    ASSERT_GT(line.GetNumPoints(), 20);
    // The smoothing takes out the wobble and moves no point farther than
    // the wobble and the mean's limit of 0.06.
    for (const CORVAPt& p : line.m_vPoints) {
        EXPECT_NEAR(p.z, 0.0f, 1e-3f);
        EXPECT_NEAR(std::hypot(p.x, p.y), 2.0f, 0.02f + 0.06f);
    }
    const float length = Length(line);
    EXPECT_NEAR(static_cast<float>(line.GetNumPoints()), std::ceil(length / (3.0f * d)), 1.5f);
    for (size_t i = 0; i + 1 < line.m_vPoints.size(); ++i) {
        const CORVAPt& a = line.m_vPoints[i];
        const CORVAPt& b = line.m_vPoints[i + 1];
        EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y), 3.0f * d, 0.2f * d);
    }
    // The projection estimated the normals of the cloud points it used.
    int estimated = 0;
    for (const CORVAPt& p : plane.m_vPoints)
        estimated += p.tag == 8 ? 1 : 0;
    EXPECT_GT(estimated, 0);
}

TEST(InlayCurveLineSmoothing, PointsOutOfReachStayAndAreLogged)
{
    // The plane ends at x = 0.5: points of the line beyond x = 1.0 have no
    // cloud point within 10 d.
    CObjPtCloud plane = Plane(-3.0f, 0.5f);
    const float d = plane.GetAveragePointDistance();
    CObjPtCloud tracked = TrackedCircle(120, 2.0f, 0.2f);
    LogCapture log;
    CORVAPLDetectionInlay3 detector;
    detector.m_pMonitor = log.Monitor();
    CObjPtCloud line;
    detector.SmoothPrepLineOnCloud(plane, tracked, line);
    ASSERT_GT(line.GetNumPoints(), 20);
    int far = 0;
    for (int i = 0; i < line.GetNumPoints(); ++i) {
        const CORVAPt& p = line.m_vPoints[static_cast<size_t>(i)];
        const std::string entry = StrPrintf("Smoothing: projection of point %d failed!\n", i);
        if (p.x > 0.5f + 10.0f * d + 0.05f) {
            ++far;
            EXPECT_NEAR(p.z, 0.2f, 1e-4f) << i;
            EXPECT_TRUE(log.Contains(entry)) << i;
        } else if (p.x < 0.5f) {
            EXPECT_NEAR(p.z, 0.0f, 1e-3f) << i;
            EXPECT_FALSE(log.Contains(entry)) << i;
        }
    }
    EXPECT_GT(far, 10);
}

TEST(InlayCurveLineSmoothing, LineIsLaidOntoTheNearestTriangle)
{
    CObjTriMesh mesh = PlaneMesh(-3.0f, 0.5f);
    const float e = mesh.GetAverageEdgeLength();
    ASSERT_GT(e, 0.0f);
    CObjPtCloud tracked = TrackedCircle(120, 2.0f, 0.2f);
    LogCapture log;
    CORVAPLDetectionInlay3 detector;
    detector.m_pMonitor = log.Monitor();
    CObjPtCloud line;
    detector.SmoothPrepLineOnMesh(mesh, tracked, line);
    ASSERT_GT(line.GetNumPoints(), 20);
    // Resampled every 3 e where the feet lie inside the mesh.
    for (size_t i = 0; i + 1 < line.m_vPoints.size(); ++i) {
        const CORVAPt& a = line.m_vPoints[i];
        const CORVAPt& b = line.m_vPoints[i + 1];
        if (a.x < 0.4f && b.x < 0.4f) {
            EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y), 3.0f * e, 0.2f * e);
        }
    }
    int far = 0;
    for (int i = 0; i < line.GetNumPoints(); ++i) {
        const CORVAPt& p = line.m_vPoints[static_cast<size_t>(i)];
        const std::string entry = StrPrintf("Smoothing: projection of point %d failed!\n", i);
        if (p.x < 0.5f) {
            EXPECT_NEAR(p.z, 0.0f, 1e-5f) << i;
            EXPECT_FALSE(log.Contains(entry)) << i;
        } else if (p.x > 0.5f + 10.0f * e + 0.05f) {
            ++far;
            EXPECT_NEAR(p.z, 0.2f, 1e-4f) << i;
            EXPECT_TRUE(log.Contains(entry)) << i;
        }
    }
    EXPECT_GT(far, 10);
    // Every vertex was marked for normal estimation on first use.
    for (const CORVAPt& p : mesh.m_vPoints)
        ASSERT_EQ(p.tag, 7);
}

TEST(InlayCurveLineSmoothing, NoTrackedLineFailsTheStage)
{
    CObjPtCloud plane = Plane(-1.0f, 1.0f);
    CObjTriMesh mesh = PlaneMesh(-1.0f, 1.0f);
    std::vector<CORVAPLInlaySlice> slices(8), levels(1);
    std::vector<LinkedTypeRun> runs;
    CORVAPLDetectionInlay3 detector;
    CObjPtCloud line;
    line.AddPoint(CORVAPt());
    EXPECT_EQ(detector.TrackPrepLineInCloud(plane, slices, levels, runs, line, 0), -1);
    EXPECT_EQ(detector.TrackPrepLineOnMesh(mesh, slices, levels, runs, line, 0), -1);
    EXPECT_EQ(line.GetNumPoints(), 1);
}

}   // namespace
