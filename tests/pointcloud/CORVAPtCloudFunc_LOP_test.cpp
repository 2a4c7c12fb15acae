#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "NormalTestClouds.h"
#include "PtCloudTestSupport.h"
#include "core/CCancelException.h"
#include "core/CORVAApp.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"

using orvena::test::CloudOf;
using orvena::test::FibonacciSphere;
using orvena::test::LogCapture;
using orvena::test::MakePt;
using orvena::test::SeededRandom;

namespace {

class LOPFilterTest : public ::testing::Test {
protected:
    void SetUp() override { f.m_pMonitor = log.Monitor(); }
    void TearDown() override
    {
        orvena::objects::SetMeshLoopThreadOverride(0);
        CORVAPtCloudFunc::SetLOPFaultForTests(nullptr);
    }
    LogCapture log;
    CORVAPtCloudFunc f;
};

// A sphere of radius 5 about the origin, 20000 points with radial noise of
// up to ±0.05 and radial normals (flag set when `normals`).
CObjPtCloud NoisySphere(bool normals)
{
    const float centre[3] = {0, 0, 0};
    CObjPtCloud cloud = FibonacciSphere(20000, 5.0f, centre);
    SeededRandom u(5);
    for (CORVAPt& p : cloud.m_vPoints) {
        const float s = 1.0f + u.Uniform(-0.01f, 0.01f);
        p.x *= s;
        p.y *= s;
        p.z *= s;
    }
    cloud.ComputeBoundingBox();
    cloud.m_bHasNormals = normals ? 1 : 0;
    return cloud;
}

// A plate 0.1 thick: a lattice of spacing 0.05 over [0, 2]² at z = 0 with
// normals -z and the same at z = 0.1 with normals +z.
CObjPtCloud ThinPlate()
{
    CObjPtCloud cloud;
    for (int sheet = 0; sheet < 2; ++sheet)
        for (int j = 0; j <= 40; ++j)
            for (int i = 0; i <= 40; ++i)
                cloud.AddPoint(MakePt(0.05f * i, 0.05f * j, 0.1f * sheet, 0, 0, sheet ? 1.0f : -1.0f));
    cloud.ComputeBoundingBox();
    cloud.m_bHasNormals = 1;
    return cloud;
}

double MeanRadialError(const CObjPtCloud& cloud, double radius)
{
    double sum = 0.0;
    for (const CORVAPt& p : cloud.m_vPoints)
        sum += std::fabs(std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z) - radius);
    return sum / cloud.GetNumPoints();
}

double Theta(double r, double h) { return std::exp(-r * r / ((h / 4) * (h / 4))); }

}   // namespace

// Two points one apart and a third far from both, each its own sample (a
// sample radius below their spacing), search radius 2: the values follow
// from the weights by hand. The far sample has only itself as neighbour and
// keeps its place; the two near ones first move to their weighted means,
// then to the attraction plus the repulsion, which for a single other
// sample is the difference vector itself.
TEST_F(LOPFilterTest, SmallCloudFollowsTheWeights)
{
    const double h = 2.0;
    const double a = Theta(1.0, h) / (1.0 + Theta(1.0, h));   // projected x of sample 0
    // Attraction of sample 0 at a: alpha_j = theta(r_j) / r_j over the
    // points 0 (r = a) and 1 (r = 1 - a).
    const double w0 = Theta(a, h) / a, w1 = Theta(1.0 - a, h) / (1.0 - a);
    const double attraction = w1 / (w0 + w1);
    struct Case {
        const char* name;
        float repulsion;
        int iterations;
        double x0;   // expected x of sample 0 (sample 1 mirrors it about 0.5)
    };
    const Case cases[] = {
        {"one iteration: the projection", 0.3f, 1, a},
        {"no iterations: the projection", 0.3f, 0, a},
        {"repulsion 0: attraction alone", 0.0f, 2, attraction},
        {"repulsion 0.3", 0.3f, 2, attraction + 0.3 * (2.0 * a - 1.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjPtCloud input = CloudOf({{0, 0, 0}, {1, 0, 0}, {10, 0, 0}});
        CObjPtCloud out;
        ASSERT_EQ(f.LOPFilter(input, 0.1f, static_cast<float>(h), c.repulsion, c.iterations, out), 0);
        ASSERT_EQ(out.GetNumPoints(), 3);
        EXPECT_NEAR(out.m_vPoints[0].x, c.x0, 1e-6);
        EXPECT_NEAR(out.m_vPoints[1].x, 1.0 - c.x0, 1e-6);
        EXPECT_EQ(out.m_vPoints[2].x, 10.0f);
        for (const CORVAPt& p : out.m_vPoints) {
            EXPECT_EQ(p.y, 0.0f);
            EXPECT_EQ(p.z, 0.0f);
            EXPECT_EQ(p.colour, 0x00D0D0C0u);
            EXPECT_EQ(p.tag, 0);
        }
        EXPECT_TRUE(log.Contains(" threads\n"));
        EXPECT_TRUE(log.Contains("LOP: ") && log.Contains(" sec."));
    }
}

// On a noisy sphere the projected samples lie much closer to the surface
// than the input, with and without normals; the iterations, whose
// attraction weights favour the nearest input points, stay below the
// input's noise. The result is thinned to the samples and the normals flag
// follows the input.
TEST_F(LOPFilterTest, NoisySphereComesCloserToTheSurface)
{
    for (const bool normals : {false, true}) {
        SCOPED_TRACE(normals ? "with normals" : "without normals");
        CObjPtCloud input = NoisySphere(normals);
        const double before = MeanRadialError(input, 5.0);
        CObjPtCloud projected, out;
        ASSERT_EQ(f.LOPFilter(input, 0.25f, 0.6f, 0.3f, 1, projected), 0);
        EXPECT_LT(MeanRadialError(projected, 5.0), 0.5 * before);
        ASSERT_EQ(f.LOPFilter(input, 0.25f, 0.6f, 0.3f, 4, out), 0);
        EXPECT_EQ(out.GetNumPoints(), projected.GetNumPoints());
        EXPECT_GT(out.GetNumPoints(), 1000);
        EXPECT_LT(out.GetNumPoints(), input.GetNumPoints() / 2);
        EXPECT_LT(MeanRadialError(out, 5.0), before);
        EXPECT_EQ(out.m_bHasNormals, input.m_bHasNormals);
        for (const CORVAPt& p : input.m_vPoints)
            ASSERT_EQ(p.tag, 0);
    }
}

// The normal test keeps the two faces of a thin plate apart: with normals
// every sample stays exactly on its own face through the iterations;
// without them the projection reaches across and pulls the samples towards
// the middle.
TEST_F(LOPFilterTest, NormalsKeepTheFacesOfAThinPlateApart)
{
    for (const bool normals : {true, false}) {
        SCOPED_TRACE(normals ? "with normals" : "without normals");
        CObjPtCloud input = ThinPlate();
        input.m_bHasNormals = normals ? 1 : 0;
        CObjPtCloud out;
        ASSERT_EQ(f.LOPFilter(input, 0.08f, 0.3f, 0.3f, normals ? 3 : 1, out), 0);
        ASSERT_GT(out.GetNumPoints(), 100);
        int between = 0;
        for (const CORVAPt& p : out.m_vPoints)
            if (p.z > 0.005f && p.z < 0.095f)
                ++between;
        if (normals)
            EXPECT_EQ(between, 0);
        else
            EXPECT_GT(between, out.GetNumPoints() / 2);
    }
}

// The result does not depend on the thread count, bit for bit.
TEST_F(LOPFilterTest, OneAndSixteenThreadsGiveTheSameResult)
{
    for (const bool normals : {true, false}) {
        SCOPED_TRACE(normals ? "with normals" : "without normals");
        CObjPtCloud a = NoisySphere(normals), b = NoisySphere(normals);
        CObjPtCloud one, many;
        orvena::objects::SetMeshLoopThreadOverride(1);
        ASSERT_EQ(f.LOPFilter(a, 0.25f, 0.6f, 0.3f, 4, one), 0);
        orvena::objects::SetMeshLoopThreadOverride(16);
        CORVAPtCloudFunc other;
        ASSERT_EQ(other.LOPFilter(b, 0.25f, 0.6f, 0.3f, 4, many), 0);
        ASSERT_EQ(one.GetNumPoints(), many.GetNumPoints());
        for (int i = 0; i < one.GetNumPoints(); ++i) {
            const CORVAPt& p = one.m_vPoints[static_cast<size_t>(i)];
            const CORVAPt& q = many.m_vPoints[static_cast<size_t>(i)];
            ASSERT_EQ(std::tie(p.x, p.y, p.z, p.nx, p.ny, p.nz, p.colour, p.tag),
                      std::tie(q.x, q.y, q.z, q.nx, q.ny, q.nz, q.colour, q.tag))
                << "sample " << i;
        }
    }
}

// Failures: a cloud too sparse for the search radius empties the result; a
// search radius that is not usable leaves it untouched; an exception in
// any loop body, cancel or other, gives -1 with the progress back at 0.
TEST_F(LOPFilterTest, FailuresReturnMinusOne)
{
    const CORVAPt marker = MakePt(7, 7, 7);
    struct Case {
        const char* name;
        float searchRadius;
        int faultLoop;   // -1: none
        bool cancel;
        int expectedPoints;   // -1: the marker alone (untouched)
    };
    const Case cases[] = {
        {"too sparse", 0.5f, -1, false, 0},
        {"zero search radius", 0.0f, -1, false, -1},
        {"search radius not a number", std::nanf(""), -1, false, -1},
        {"cancel in the projection", 3.0f, 0, true, 5},
        {"cancel in an iteration", 3.0f, 2, true, 5},
        {"other exception in an iteration", 3.0f, 1, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orvena::objects::SetMeshLoopThreadOverride(4);
        CORVAPtCloudFunc::SetLOPFaultForTests(nullptr);
        if (c.faultLoop >= 0)
            CORVAPtCloudFunc::SetLOPFaultForTests([c](int loop, int index) {
                if (loop == c.faultLoop && index == 3) {
                    if (c.cancel)
                        throw CCancelException();
                    throw std::runtime_error("fault");
                }
            });
        // Five points one apart: each its own sample.
        CObjPtCloud input = CloudOf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
        CObjPtCloud out;
        out.AddPoint(marker);
        EXPECT_EQ(f.LOPFilter(input, 0.1f, c.searchRadius, 0.3f, 3, out), -1);
        if (c.expectedPoints < 0) {
            ASSERT_EQ(out.GetNumPoints(), 1);
            EXPECT_EQ(out.m_vPoints[0].x, 7.0f);
        } else {
            EXPECT_EQ(out.GetNumPoints(), c.expectedPoints);
        }
        EXPECT_EQ(CORVAApp::GetCurrent()->m_nLastProgress, 0);
        CObjPtCloud serialOut;
        EXPECT_EQ(f.LOPFilterSerial(input, 0.1f, c.searchRadius, 0.3f, 3, serialOut), -1);
    }
}

// The serial filter without normals: the same positions as the parallel
// one on a cloud without normals, zero normals, and the input's tags kept.
TEST_F(LOPFilterTest, SerialFilterMatchesTheParallelOneWithoutNormals)
{
    CObjPtCloud a = NoisySphere(true), b = NoisySphere(false);
    for (size_t i = 0; i < a.m_vPoints.size(); ++i)
        a.m_vPoints[i].tag = static_cast<int32_t>(i);
    CObjPtCloud serial, parallel;
    ASSERT_EQ(f.LOPFilterSerial(a, 0.25f, 0.6f, 0.3f, 3, serial), 0);
    orvena::objects::SetMeshLoopThreadOverride(8);
    ASSERT_EQ(f.LOPFilter(b, 0.25f, 0.6f, 0.3f, 3, parallel), 0);
    ASSERT_EQ(serial.GetNumPoints(), parallel.GetNumPoints());
    for (int i = 0; i < serial.GetNumPoints(); ++i) {
        const CORVAPt& p = serial.m_vPoints[static_cast<size_t>(i)];
        const CORVAPt& q = parallel.m_vPoints[static_cast<size_t>(i)];
        ASSERT_EQ(std::tie(p.x, p.y, p.z), std::tie(q.x, q.y, q.z)) << "sample " << i;
        ASSERT_EQ(std::tie(p.nx, p.ny, p.nz), std::make_tuple(0.0f, 0.0f, 0.0f));
    }
    EXPECT_EQ(serial.m_bHasNormals, 0);
    for (size_t i = 0; i < a.m_vPoints.size(); ++i)
        ASSERT_EQ(a.m_vPoints[i].tag, static_cast<int32_t>(i));
}
