// The height-quadric curvature of the point-cloud templates: H, K and the
// principal magnitudes on a sphere and a cylinder, the fit's failures, and
// the whole pass with its counters, its grid and its independence of the
// thread count.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "pointcloud/CPointCloud.h"
#include "pointcloud/CTemplatePointCloudFunc.h"
#include "support/LogCapture.h"
#include "support/OneProcessor.h"

namespace {

// A record without a neighbour list, as the sharp-edge detection has.
struct Rec {
    Rec(float px, float py, float pz) : x(px), y(py), z(pz) {}
    float x, y, z;
    float nx = 0.0f, ny = 0.0f, nz = 0.0f;
    float curvature = 0.0f;
};
using Cloud = CPointCloud<Rec>;
using Func = CTemplatePointCloudFunc<Rec>;

// Points of the sphere of radius R around (0, 0, -R) near its top (0, 0, 0),
// on rings, and the cylinder of radius R along x with its top line on z = 0.
std::vector<Rec*> SphereCap(Cloud& cloud, float R, float reach)
{
    for (int ring = 0; ring <= 6; ++ring) {
        const int count = ring == 0 ? 1 : 8 * ring;
        for (int k = 0; k < count; ++k) {
            const double polar = reach / R * ring / 6.0, azimuth = 2.0 * std::numbers::pi * k / count + 0.1 * ring;
            cloud.CreatePoint(static_cast<float>(R * std::sin(polar) * std::cos(azimuth)),
                              static_cast<float>(R * std::sin(polar) * std::sin(azimuth)),
                              static_cast<float>(R * std::cos(polar) - R));
        }
    }
    return cloud.m_vPoints;
}

std::vector<Rec*> CylinderPatch(Cloud& cloud, float R, float reach)
{
    for (int i = -6; i <= 6; ++i)
        for (int j = -6; j <= 6; ++j) {
            const double angle = reach / R * j / 6.0;
            cloud.CreatePoint(reach * i / 6.0f, static_cast<float>(R * std::sin(angle)),
                              static_cast<float>(R * std::cos(angle) - R));
        }
    return cloud.m_vPoints;
}

TEST(CTemplatePointCloudFuncQuadric, FitsTheCurvaturesOfASphereAndACylinder)
{
    Func func;
    const struct {
        const char* name;
        bool sphere;
        float R;
        float H, K, kmax, kmin;
    } cases[] = {
        {"sphere R 5", true, 5.0f, 0.2f, 0.04f, 0.2f, 0.2f},
        {"cylinder R 3", false, 3.0f, 1.0f / 6.0f, 0.0f, 1.0f / 3.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Cloud cloud(true);
        const std::vector<Rec*> points = c.sphere ? SphereCap(cloud, c.R, 0.6f) : CylinderPatch(cloud, c.R, 0.6f);
        // The point at the top, by its position, with the normal -z (the
        // magnitudes do not depend on the side).
        Rec* top = nullptr;
        for (Rec* p : points)
            if (std::fabs(p->x) < 1e-6f && std::fabs(p->y) < 1e-6f)
                top = p;
        ASSERT_NE(top, nullptr);
        top->nz = -1.0f;
        float H, K, kmax, kmin;
        ASSERT_EQ(func.FitQuadricCurvature(points, *top, H, K, kmax, kmin), 0);
        // The quadric leaves out the quartic terms: about 1 % at 0.6 / R 3.
        EXPECT_NEAR(std::fabs(H), c.H, 0.015f * c.H);
        EXPECT_NEAR(K, c.K, 0.002f);
        EXPECT_NEAR(kmax, c.kmax, 0.015f * c.kmax);
        EXPECT_NEAR(kmin, c.kmin, 0.005f);
    }
}

TEST(CTemplatePointCloudFuncQuadric, TheFitFailsWithFewerThanSixUsableNeighbours)
{
    Func func;
    Cloud cloud(true);
    for (int i = 0; i < 6; ++i)
        cloud.CreatePoint(std::cos(i * 1.0f), std::sin(i * 1.0f), 0.1f * i);
    std::vector<Rec*> points = cloud.m_vPoints;
    Rec& p = *points[0];
    p.nz = 1.0f;
    float H = 0, K = 0, kmax = 0, kmin = 0;
    // Six listed and used; the points are in general position.
    EXPECT_EQ(func.FitQuadricCurvature(points, p, H, K, kmax, kmin), 0);
    // One without a normal is not used: five left.
    points[3]->nx = -10.0f;
    EXPECT_EQ(func.FitQuadricCurvature(points, p, H, K, kmax, kmin), -1);
    EXPECT_EQ(H, -1.0f);
    EXPECT_EQ(K, -1.0f);
    EXPECT_EQ(kmax, -1.0f);
    EXPECT_EQ(kmin, -1.0f);
    points[3]->nx = 0.0f;
    // Five listed.
    points.pop_back();
    EXPECT_EQ(func.FitQuadricCurvature(points, p, H, K, kmax, kmin), -1);
    // Six at one spot: the normal equations are singular (sgetrf's info).
    Cloud same(true);
    for (int i = 0; i < 6; ++i)
        same.CreatePoint(1.0f, 1.0f, 1.0f);
    same.m_vPoints[0]->nz = 1.0f;
    EXPECT_EQ(func.FitQuadricCurvature(same.m_vPoints, *same.m_vPoints[0], H, K, kmax, kmin), -1);
    EXPECT_EQ(H, -1.0f);
}

// A noisy sphere gets |H| near 1 / R everywhere; an exact plane has no
// normals; a lone point has too few neighbours. The grid stays.
TEST(CTemplatePointCloudFuncQuadric, ThePassCountsItsCasesAndKeepsTheGrid)
{
    orvena::test::LogCapture log;
    Cloud cloud(true);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> noise(-0.002f, 0.002f);
    const int n = 3000;
    const double golden = std::numbers::pi * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < n; ++i) {
        const double z = 1.0 - 2.0 * (i + 0.5) / n, rho = std::sqrt(1.0 - z * z), phi = golden * i;
        const double R = 5.0 + noise(rng);
        cloud.CreatePoint(static_cast<float>(R * rho * std::cos(phi)), static_cast<float>(R * rho * std::sin(phi)),
                          static_cast<float>(R * z));
    }
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            cloud.CreatePoint(20.0f + 0.1f * i, 0.1f * j, 0.0f);
    cloud.CreatePoint(-30.0f, 0.0f, 0.0f);
    cloud.ComputeBoundingBox();
    Func func;
    func.m_pMonitor = log.Monitor();
    float minimum = -5.0f, maximum = -5.0f;
    func.ComputeNormalsAndQuadricCurvature(cloud, 0.9f, minimum, maximum);
    EXPECT_EQ(minimum, 0.0f);
    float largest = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float v = cloud.m_vPoints[static_cast<size_t>(i)]->curvature;
        EXPECT_NEAR(v, 0.2f, 0.02f) << i;
        largest = std::max(largest, v);
    }
    EXPECT_EQ(maximum, largest);
    for (size_t i = static_cast<size_t>(n); i < cloud.m_vPoints.size(); ++i) {
        EXPECT_EQ(cloud.m_vPoints[i]->nx, -10.0f);
        EXPECT_EQ(cloud.m_vPoints[i]->curvature, -1.0f);
    }
    ASSERT_NE(cloud.GetHashGrid(), nullptr);
    EXPECT_FLOAT_EQ(cloud.GetHashGrid()->GetCellSize(), 2.01f * 0.9f);
    EXPECT_TRUE(log.Contains("Points having not enough neigbours for nrv-calculation: 1\n")) << log.Text();
    EXPECT_TRUE(log.Contains("Points having all neigbours on one plane (Scanline): 100\n")) << log.Text();
    EXPECT_TRUE(log.Contains("Points where calculation of curvature failed: 0\n")) << log.Text();
    EXPECT_TRUE(log.Contains("Average curvature (just valid points): 0.2")) << log.Text();
    EXPECT_EQ(log.services.status.GetText(0), "Ready");
    const std::vector<std::string> texts = log.services.status.Texts(0);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Calculating curvature"), texts.end());

    // The same values on one processor.
    std::vector<float> all;
    for (const Rec* p : cloud.m_vPoints)
        all.push_back(p->curvature);
    {
        orvena::test::OneProcessor pinned;
        func.ComputeNormalsAndQuadricCurvature(cloud, 0.9f, minimum, maximum);
    }
    std::vector<float> one;
    for (const Rec* p : cloud.m_vPoints)
        one.push_back(p->curvature);
    EXPECT_EQ(all, one);

    EXPECT_THROW(func.ComputeNormalsAndQuadricCurvature(cloud, 0.0f, minimum, maximum), std::invalid_argument);
    EXPECT_THROW(func.ComputeNormalsAndQuadricCurvature(cloud, NAN, minimum, maximum), std::invalid_argument);
}

}   // namespace
