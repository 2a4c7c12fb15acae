// Tangent planes and foot points: the plane fit, the tangent-plane pass of a
// cloud with and without measured normals, and the foot-point search.

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "registration/matchlib/CKP_MathCore.h"
#include "registration/matchlib/CKP_PointCloud.h"
#include "registration/matchlib/CKP_PointCloudHashGrid.h"
#include "registration/matchlib/CKP_PointNormalCloud.h"
#include "support/LogCapture.h"

namespace {

// n points spread evenly over a sphere (golden-angle spiral).
void FillSphere(CKP_PointCloud& cloud, CKP_PointCloud* normals, int n, float radius)
{
    const float golden = 2.39996323f;
    for (int i = 0; i < n; ++i) {
        // The half step keeps z off the poles: n = 4 gives 0.75, 0.25, -0.25 and -0.75, so the
        // root below never sees a negative value. Equal steps in z cut the sphere into bands of
        // equal area, which keeps the density even.
        const float z = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
        const float r = std::sqrt(1.0f - z * z);
        const float a = golden * static_cast<float>(i);
        const float x = r * std::cos(a);
        const float y = r * std::sin(a);
        cloud.AddPoint(radius * x, radius * y, radius * z);
        // The normal is the point on the unit sphere, stored as a point under the same index as
        // its cloud point; the pairing rests on index alone.
        if (normals)
            normals->AddPoint(x, y, z);
    }
    cloud.ComputeBoundingBox();
    if (normals)
        normals->ComputeBoundingBox();
}

// Point (i, j) gets index i * side + j, so with side 10 and spacing 1 index 37 lies at (3, 7) and
// the square runs from 0 to 9.
void FillSquare(CKP_PointCloud& cloud, int side, float spacing)
{
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
            cloud.AddPoint(spacing * static_cast<float>(i), spacing * static_cast<float>(j), 0.0f);
    cloud.ComputeBoundingBox();
}

// Six floats without padding, so arrays of planes can be compared byte by byte.
struct Plane {
    float p[3];
    float n[3];
};

// Keeps the index order of the planes, so a comparison of two results also covers their order.
std::vector<Plane> PlanesOf(const CKP_PointNormalCloud& planes)
{
    std::vector<Plane> out;
    for (int i = 0; i < planes.GetNumPoints(); ++i) {
        Plane plane;
        planes.GetPointObject(i)->GetPosition(plane.p[0], plane.p[1], plane.p[2]);
        planes.GetPointObject(i)->GetNormal(plane.n[0], plane.n[1], plane.n[2]);
        out.push_back(plane);
    }
    return out;
}

}   // namespace

TEST(CKP_TangentPlanes, FitPlaneOfPointsOnAPlaneGivesItsNormal)
{
    struct Case {
        float points[4][3];
        float centroid[3];
        float normal[3];
    };
    const Case cases[] = {
        {{{0, 0, 2}, {1, 0, 2}, {0, 1, 2}, {1, 1, 2}}, {0.5f, 0.5f, 2.0f}, {0, 0, 1}},
        {{{3, 0, 0}, {3, 2, 0}, {3, 0, 4}, {3, 2, 4}}, {3.0f, 1.0f, 2.0f}, {1, 0, 0}},
    };
    CKP_MathCore math;
    for (const Case& c : cases) {
        CKP_PointCloud cloud(true);
        for (const auto& p : c.points)
            cloud.AddPoint(p[0], p[1], p[2]);
        float centroid[3];
        float normal[3];
        math.FitPlane(&cloud, centroid, normal);
        // A plane has two unit normals, so only the size of each component is checked. The
        // centroid is the plain mean: in the second case y is (0 + 2 + 0 + 2) / 4 = 1 and z is (0
        // + 0 + 4 + 4) / 4 = 2.
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(centroid[k], c.centroid[k]);
            EXPECT_NEAR(std::fabs(normal[k]), c.normal[k], 1e-6f);
        }
    }
}

TEST(CKP_TangentPlanes, FitLineFollowsTheLongAxis)
{
    CKP_PointCloud cloud(true);
    // y runs 0, 2, 4, 6, 8 with mean 4, while z only alternates between 3 and 3.001, so y
    // dominates the spread. The direction may come out with either sign.
    for (int i = 0; i < 5; ++i)
        cloud.AddPoint(1.0f, 2.0f * static_cast<float>(i), 3.0f + 0.001f * static_cast<float>(i % 2));
    CKP_MathCore math;
    float centroid[3];
    float direction[3];
    math.FitLine(&cloud, centroid, direction);
    EXPECT_FLOAT_EQ(centroid[1], 4.0f);
    EXPECT_NEAR(std::fabs(direction[1]), 1.0f, 1e-5f);
}

TEST(CKP_TangentPlanes, IsolatedPointsGiveNoPlanesAndCountAsFewAndIsolated)
{
    orvena::test::LogCapture log;
    CKP_PointCloud cloud(true);
    // The statistics go to this monitor, so it must be set before the pass. The log is declared
    // before the cloud and therefore outlives it, which keeps the pointer valid.
    cloud.m_pMonitor = log.Monitor();
    // Neighbours are 10 apart and the radius is 1, so no point reaches another. Each one counts
    // both in the 0-2 class and among those without close neighbours.
    for (int i = 0; i < 20; ++i)
        cloud.AddPoint(10.0f * static_cast<float>(i), 0.0f, 0.0f);
    cloud.ComputeBoundingBox();
    CKP_PointNormalCloud planes(1);
    cloud.CalcIsoSurface(&planes, 1.0f, nullptr);
    EXPECT_EQ(planes.GetNumPoints(), 0);
    EXPECT_TRUE(log.Contains("** CalcIsoSurface Statistics **\n"));
    EXPECT_TRUE(log.Contains("Points with 0-2 neighbour points within radius: 20\n"));
    EXPECT_TRUE(log.Contains("Points with 3-6 neighbour points within radius: 0\n"));
    EXPECT_TRUE(log.Contains("Points with 7-n neighbour points within radius: 0\n"));
    EXPECT_TRUE(log.Contains("Points with no close neighbours: 20\n"));
    for (int i = 0; i < cloud.GetNumPoints(); ++i)
        EXPECT_EQ(cloud.GetPointObject(i)->m_nTag, 0);
}

TEST(CKP_TangentPlanes, MeasuredNormalsDecideTheSignOfEveryPlane)
{
    // A 10 x 10 square of spacing 1 at z = 0 with radius 2.5: every
    // neighbourhood holds more than six points.
    for (const float sign : {1.0f, -1.0f}) {
        CKP_PointCloud cloud(true);
        FillSquare(cloud, 10, 1.0f);
        CKP_PointCloud normals(true);
        // The slight tilt shows that a measured normal only picks the side. Copied and normalised,
        // it would give a z of about 0.99995, which misses the 1e-6 tolerance below.
        for (int i = 0; i < cloud.GetNumPoints(); ++i)
            normals.AddPoint(0.0f, 0.01f, sign);
        CKP_PointNormalCloud planes(1);
        cloud.CalcIsoSurface(&planes, 2.5f, &normals);
        ASSERT_EQ(planes.GetNumPoints(), 100);
        for (const Plane& plane : PlanesOf(planes)) {
            EXPECT_NEAR(plane.n[2], sign, 1e-6f);
            EXPECT_NEAR(plane.p[2], 0.0f, 1e-6f);
        }
        // The limits leave room for plane points drawn inwards from the border: the eight points
        // within 2.5 of corner (0, 0) have a mean x of 7 / 8 = 0.875, and the opposite corner
        // mirrors this at 8.125.
        float box[6];
        planes.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        EXPECT_LT(box[0], 1.0f);
        EXPECT_GT(box[1], 8.0f);
        float c[3];
        planes.GetCentroid(c[0], c[1], c[2]);
        EXPECT_NEAR(c[0], 4.5f, 1e-4f);
        EXPECT_NEAR(c[1], 4.5f, 1e-4f);
    }
    // Without measured normals the fit's own sign stays: a unit normal along z.
    CKP_PointCloud cloud(true);
    FillSquare(cloud, 10, 1.0f);
    CKP_PointNormalCloud planes(1);
    cloud.CalcIsoSurface(&planes, 2.5f, nullptr);
    ASSERT_EQ(planes.GetNumPoints(), 100);
    for (const Plane& plane : PlanesOf(planes))
        EXPECT_NEAR(std::fabs(plane.n[2]), 1.0f, 1e-6f);
}

TEST(CKP_TangentPlanes, PlanesOrderAndCountsAreTheSameOnOneAndSixteenThreads)
{
    const int saved = omp_get_max_threads();
    std::vector<Plane> results[2];
    std::string logs[2];
    const int threads[2] = {1, 16};
    for (int run = 0; run < 2; ++run) {
        omp_set_num_threads(threads[run]);
        // A fresh log, cloud and grid for each run, so nothing carries over from the first thread
        // count to the second.
        orvena::test::LogCapture log;
        CKP_PointCloud cloud(true);
        CKP_PointCloud normals(true);
        cloud.m_pMonitor = log.Monitor();
        // The sphere is centred on the origin, so a position is also its outward direction; the
        // dot product at the end relies on that.
        FillSphere(cloud, &normals, 12000, 10.0f);
        CKP_PointNormalCloud planes(1);
        cloud.CalcIsoSurface(&planes, 4.0f * cloud.GetAverageSpacing(), &normals);
        results[run] = PlanesOf(planes);
        logs[run] = log.Text();
    }
    // Restored before the first ASSERT, which leaves the function on failure and would otherwise
    // pass 16 threads on to later tests.
    omp_set_num_threads(saved);
    ASSERT_EQ(results[0].size(), 12000u);
    ASSERT_EQ(results[0].size(), results[1].size());
    // Demands identical bits, stricter than comparing floats, since even 0.0 and -0.0 differ. The
    // size check above must come first, as the byte count is taken from the first result.
    EXPECT_EQ(std::memcmp(results[0].data(), results[1].data(), results[0].size() * sizeof(Plane)), 0);
    EXPECT_EQ(logs[0], logs[1]);
    // Oriented outward by the measured normals.
    for (const Plane& plane : results[0])
        EXPECT_GT(plane.p[0] * plane.n[0] + plane.p[1] * plane.n[1] + plane.p[2] * plane.n[2], 0.0f);
}

TEST(CKP_TangentPlanes, FootPointsTagFoundSamplesThreeAndTheOthersFour)
{
    CKP_PointNormalCloud planes(1);
    for (const float x : {0.0f, 10.0f})
        for (const float y : {0.0f, 10.0f})
            planes.AddPoint(x, y, 0.0f, 0.0f, 0.0f, 1.0f);
    // Order is min and max for x, then y, then z. With r = 1 the widened box ends at x = 11, which
    // shuts out the sample at x = 20.
    planes.SetBoundingBox(0.0f, 10.0f, 0.0f, 10.0f, 0.0f, 0.0f);
    struct Case {
        float q[3];
        int tag;
        float foot[3];
    };
    // The first sample is about 0.55 from the plane point (0, 0, 0), the second about 7.1 from its
    // nearest, the third about 0.62 from (10, 10, 0). A foot is the projection onto the plane, not
    // the plane's own point: x and y stay and z becomes 0.
    const Case cases[] = {
        {{0.2f, 0.1f, 0.5f}, 3, {0.2f, 0.1f, 0.0f}},        // near a plane
        {{5.0f, 5.0f, 0.5f}, 4, {}},                        // in the box, no plane within r
        {{10.5f, 10.2f, -0.3f}, 3, {10.5f, 10.2f, 0.0f}},   // outside the box, within r of it
        {{20.0f, 0.0f, 0.0f}, 4, {}},                       // beyond the widened box
    };
    CKP_PointCloud samples(true);
    for (const Case& c : cases)
        samples.AddPoint(c.q[0], c.q[1], c.q[2]);
    CKP_PointCloud feet(true);
    CKP_PointCloud pairs(true);
    CKP_PointNormalCloud scratch(0);
    CKP_MathCore math;
    // The returned 4 is not the number of feet, which is two.
    EXPECT_EQ(math.FindFootPointPairs(&planes, &samples, &feet, &pairs, &scratch, 1.0f), 4);
    ASSERT_EQ(feet.GetNumPoints(), 2);
    ASSERT_EQ(pairs.GetNumPoints(), 2);
    // Feet and pairs hold entries for found samples only, in sample order, so they need their own
    // index: sample 2 has foot 1. The pair entry is the sample itself.
    int found = 0;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(samples.GetPointObject(i)->m_nTag, cases[i].tag) << "sample " << i;
        if (cases[i].tag != 3)
            continue;
        const CKP_Point* foot = feet.GetPointObject(found);
        EXPECT_FLOAT_EQ(foot->x, cases[i].foot[0]);
        EXPECT_FLOAT_EQ(foot->y, cases[i].foot[1]);
        EXPECT_FLOAT_EQ(foot->z, cases[i].foot[2]);
        EXPECT_EQ(foot->m_nTag, 3);
        EXPECT_FLOAT_EQ(pairs.GetPointObject(found)->x, cases[i].q[0]);
        ++found;
    }
    // FindFootPoints is the same search without the pairs.
    CKP_PointCloud feet2(true);
    // The samples still carry their tags from the first search and scratch is used again; neither
    // may change the result.
    math.FindFootPoints(&planes, &samples, &feet2, &scratch, 1.0f);
    EXPECT_EQ(feet2.GetNumPoints(), 2);
}

TEST(CKP_TangentPlanes, SampledPlanesSitAtEveryStepthPointWithTheFittedNormal)
{
    orvena::test::LogCapture log;
    CKP_PointCloud cloud(true);
    cloud.m_pMonitor = log.Monitor();
    FillSquare(cloud, 10, 1.0f);
    CKP_PointNormalCloud planes(1);
    cloud.CalcIsoSurfaceSampled(&planes, 2.5f, 3);
    // Points 0, 3, ..., 99: every neighbourhood holds at least eight points.
    ASSERT_EQ(planes.GetNumPoints(), 34);
    float sum[2] = {0.0f, 0.0f};
    for (int k = 0; k < 34; ++k) {
        const Plane plane = PlanesOf(planes)[static_cast<size_t>(k)];
        float x, y, z;
        cloud.GetPoint(3 * k, x, y, z);
        // Exact equality, because a sampled plane sits on the cloud point itself rather than on
        // the mean of its neighbourhood. For k = 5 that is point 15 at (1, 5).
        EXPECT_EQ(plane.p[0], x);
        EXPECT_EQ(plane.p[1], y);
        EXPECT_NEAR(std::fabs(plane.n[2]), 1.0f, 1e-6f);
        sum[0] += x;
        sum[1] += y;
    }
    float c[3];
    planes.GetCentroid(c[0], c[1], c[2]);
    // The centroid is the mean of the 34 sampled positions, not of the whole cloud.
    EXPECT_FLOAT_EQ(c[0], sum[0] / 34.0f);
    EXPECT_FLOAT_EQ(c[1], sum[1] / 34.0f);
    EXPECT_TRUE(log.Contains("*Iso-Surface Statistics:\n"));
    EXPECT_TRUE(log.Contains("Points with 7-n neighbour points within radius: 34\n"));
    EXPECT_FALSE(log.Contains("close neighbours"));
    // The hash grid built with cells of the radius stays for the next pass
    // (asked again with another size, the cloud hands out the same one).
    float size[3];
    cloud.GetHashGrid(1.0f)->GetCellSizes(size[0], size[1], size[2]);
    EXPECT_EQ(size[0], 2.5f);
}
