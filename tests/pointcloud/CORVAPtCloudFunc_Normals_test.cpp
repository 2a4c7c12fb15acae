#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <numeric>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "pointcloud/CMinSpanningTree.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/CORVARandom.h"
#include "pointcloud/CRiemannianGraph.h"
#include "pointcloud/NormalTestClouds.h"

using namespace orvena::test;

namespace {

const float kCentre[3] = {1.0f, 2.0f, 3.0f};

int CountOutward(const CObjPtCloud& cloud)
{
    int n = 0;
    for (const CORVAPt& p : cloud.m_vPoints)
        n += RadialDot(p, kCentre) > 0.0f ? 1 : 0;
    return n;
}

}   // namespace

TEST(OrientNormalsOutwardCloud, AnInwardSphereIsTurnedOnceAndAnOutwardOneIsKept)
{
    CObjPtCloud inward = FibonacciSphere(4000, 5.0f, kCentre, true);
    CORVAPtCloudFunc func;
    EXPECT_EQ(func.OrientNormalsOutward(inward), 0);
    EXPECT_EQ(CountOutward(inward), 4000);
    // The same directions on the second call find every hit outward now.
    EXPECT_EQ(func.OrientNormalsOutward(inward), 1);
    EXPECT_EQ(CountOutward(inward), 4000);

    CObjPtCloud outward = FibonacciSphere(4000, 5.0f, kCentre);
    const std::vector<float> before = Normals(outward);
    EXPECT_EQ(func.OrientNormalsOutward(outward), 1);
    EXPECT_EQ(Normals(outward), before);
}

TEST(OrientNormalsOutwardCloud, CloudsWithoutHitsAreLeftAlone)
{
    CORVAPtCloudFunc func;
    CObjPtCloud empty;
    EXPECT_EQ(func.OrientNormalsOutward(empty), 1);

    CObjPtCloud single;
    single.AddPoint(MakePt(1, 1, 1, 0, 0, -1));
    single.ComputeBoundingBox();
    EXPECT_EQ(func.OrientNormalsOutward(single), 1);
    EXPECT_EQ(single.m_vPoints[0].nz, -1.0f);
}

// The 50 rays of the test hit the sphere where they leave the centre. Points
// take outward normals around `target` of the ray directions and inward ones
// around the others, so exactly `target` hits are outward.
class OutwardHitCount : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(OutwardHitCount, HalfOfTheHitsOutwardCountsAsOutward)
{
    const auto [target, expected] = GetParam();
    constexpr int kRays = CORVAPtCloudFunc::OutwardTestRays;
    std::vector<std::array<float, 3>> dirs(kRays);
    CORVARandom::SeedGenerator(1);
    for (auto& d : dirs)
        CORVARandom::DrawDirection(d.data());

    // Directions closer than the sampling can tell apart share their side.
    std::vector<int> cluster(kRays);
    std::iota(cluster.begin(), cluster.end(), 0);
    for (int a = 0; a < kRays; ++a)
        for (int b = a + 1; b < kRays; ++b) {
            const float dot = dirs[a][0] * dirs[b][0] + dirs[a][1] * dirs[b][1] + dirs[a][2] * dirs[b][2];
            const int absorbed = cluster[b], survivor = cluster[a];
            if (dot > std::cos(0.15f))
                for (int& c : cluster)
                    if (c == absorbed)
                        c = survivor;
        }
    std::vector<int> size(kRays, 0);
    for (int c : cluster)
        ++size[c];
    std::vector<bool> chosen(kRays, false);
    int total = 0;
    for (int c = 0; c < kRays; ++c)
        if (size[c] > 0 && total + size[c] <= target) {
            chosen[c] = true;
            total += size[c];
        }
    ASSERT_EQ(total, target);

    CObjPtCloud cloud = FibonacciSphere(20000, 10.0f, kCentre);
    FlipNormalsWhere(cloud, [&](size_t i) {
        const CORVAPt& p = cloud.m_vPoints[i];
        const float u[3] = {(p.x - kCentre[0]) / 10.0f, (p.y - kCentre[1]) / 10.0f, (p.z - kCentre[2]) / 10.0f};
        int best = 0;
        float bestDot = -2.0f;
        for (int r = 0; r < kRays; ++r) {
            const float dot = u[0] * dirs[r][0] + u[1] * dirs[r][1] + u[2] * dirs[r][2];
            if (dot > bestDot) {
                bestDot = dot;
                best = r;
            }
        }
        return !chosen[cluster[best]];
    });
    const std::vector<float> before = Normals(cloud);
    CORVAPtCloudFunc func;
    EXPECT_EQ(func.OrientNormalsOutward(cloud), expected);
    if (expected == 1) {
        EXPECT_EQ(Normals(cloud), before);
    } else {
        std::vector<float> negated = before;
        for (float& v : negated)
            v = -v;
        EXPECT_EQ(Normals(cloud), negated);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, OutwardHitCount,
                         ::testing::Values(std::pair{25, 1}, std::pair{24, 0}, std::pair{40, 1}, std::pair{10, 0}));

namespace {

// A sphere of radius 5 about kCentre with inward normals, and one point
// 0.75 mm above it: closer than the orientation graph's radius (2.8 x the
// average point distance, about 0.9 mm) to the surface, but with no other
// point within the estimation radius.
constexpr int kSpherePoints = 3000;
constexpr float kEstimationRadius = 0.6f;
const CORVAPt kHovering = MakePt(kCentre[0], kCentre[1], kCentre[2] + 5.75f, 0.0f, 0.6f, 0.8f, 7);

CObjPtCloud SphereWithHoveringPoint()
{
    CObjPtCloud cloud = FibonacciSphere(kSpherePoints, 5.0f, kCentre, true);
    for (size_t i = 0; i < cloud.m_vPoints.size(); ++i) {
        cloud.m_vPoints[i].tag = static_cast<int32_t>(i);
        cloud.m_vPoints[i].colour = 0x00102030u + static_cast<uint32_t>(i);
    }
    cloud.AddPoint(kHovering);
    cloud.ComputeBoundingBox();
    return cloud;
}

// Unit radial direction of p from kCentre dotted with its normal.
float RadialCosine(const CORVAPt& p)
{
    const float d[3] = {p.x - kCentre[0], p.y - kCentre[1], p.z - kCentre[2]};
    return RadialDot(p, kCentre) / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// The spanning-tree step alone on the raw estimates: whether its normals
// face mostly inward, so that the outward turn of the whole orientation
// negates them.
bool TreeLeavesNormalsInward(CObjPtCloud cloud)
{
    CORVAPtCloudFunc func;
    func.ComputeNormals(cloud, kEstimationRadius, 0);
    CRiemannianGraph graph(cloud, CORVAPtCloudFunc::OrientationRadiusFactor * cloud.GetAveragePointDistance(), true,
                           true);
    CMinSpanningTree tree;
    tree.BuildTree(graph, true);
    tree.OrientNormals();
    int outward = 0;
    for (int i = 0; i < kSpherePoints; ++i)
        outward += RadialCosine(cloud.m_vPoints[static_cast<size_t>(i)]) > 0.0f ? 1 : 0;
    return 2 * outward < kSpherePoints;
}

}   // namespace

TEST(ComputeNormals, EstimatesEveryPointWithNeighboursAndLeavesTheIsolatedOneAlone)
{
    struct Row {
        const char* name;
        uint8_t orient;
        // Rotation of the sphere about z (radians): it changes the points of
        // the raw estimate and so which way the tree leaves them.
        float turn;
    };
    const Row rows[] = {{"raw", 0, 0.0f},
                        {"oriented", 1, 0.0f},
                        {"oriented, turned", 1, 0.7f},
                        {"oriented, turned further", 1, 1.9f}};
    int outwardTurns = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CObjPtCloud cloud = SphereWithHoveringPoint();
        for (CORVAPt& p : cloud.m_vPoints) {
            const float x = p.x - kCentre[0], y = p.y - kCentre[1];
            const float nx = p.nx, ny = p.ny;
            const float c = std::cos(row.turn), s = std::sin(row.turn);
            p.x = kCentre[0] + c * x - s * y;
            p.y = kCentre[1] + s * x + c * y;
            if (&p != &cloud.m_vPoints.back()) {
                p.nx = c * nx - s * ny;
                p.ny = s * nx + c * ny;
            }
        }
        cloud.m_vPoints.back() = kHovering;
        cloud.ComputeBoundingBox();
        if (row.orient && TreeLeavesNormalsInward(cloud))
            ++outwardTurns;

        CORVAPtCloudFunc func;
        func.ComputeNormals(cloud, kEstimationRadius, row.orient);
        ASSERT_EQ(cloud.GetNumPoints(), kSpherePoints + 1);
        int estimated = 0, outward = 0;
        for (int i = 0; i < kSpherePoints; ++i) {
            const CORVAPt& p = cloud.m_vPoints[static_cast<size_t>(i)];
            estimated += p.tag == CORVAPtCloudFunc::TagNormalEstimated ? 1 : 0;
            const float cosine = RadialCosine(p);
            EXPECT_GT(std::fabs(cosine), 0.99f) << i;
            outward += cosine > 0.0f ? 1 : 0;
        }
        EXPECT_EQ(estimated, kSpherePoints);
        if (row.orient) {
            EXPECT_EQ(outward, kSpherePoints);
        }
        const CORVAPt& hovering = cloud.m_vPoints.back();
        EXPECT_EQ(hovering.tag, CORVAPtCloudFunc::TagTooFewNeighbours);
        EXPECT_EQ(hovering.nx, kHovering.nx);
        EXPECT_EQ(hovering.ny, kHovering.ny);
        EXPECT_EQ(hovering.nz, kHovering.nz);
    }
    // The table holds a cloud whose normals the outward turn negated.
    EXPECT_GE(outwardTurns, 1);
}

TEST(ComputeNormals, ToCloudAppendsTheEstimatedPointsAndKeepsTheSource)
{
    for (const uint8_t orient : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(orient ? "oriented" : "raw");
        CObjPtCloud source = SphereWithHoveringPoint();
        const CObjPtCloud before = source;
        CObjPtCloud target;
        target.m_fAvgPointDistance = 42.0f;
        CORVAPtCloudFunc func;
        func.ComputeNormalsToCloud(source, target, kEstimationRadius, orient);

        ASSERT_EQ(source.GetNumPoints(), before.GetNumPoints());
        for (size_t i = 0; i < source.m_vPoints.size(); ++i) {
            const CORVAPt &p = source.m_vPoints[i], &q = before.m_vPoints[i];
            EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z && p.nx == q.nx && p.ny == q.ny && p.nz == q.nz &&
                        p.tag == q.tag && p.colour == q.colour)
                << i;
        }
        // The hovering point has no estimate and is left out.
        ASSERT_EQ(target.GetNumPoints(), kSpherePoints);
        for (int i = 0; i < kSpherePoints; ++i) {
            const CORVAPt &p = target.m_vPoints[static_cast<size_t>(i)], &q = before.m_vPoints[static_cast<size_t>(i)];
            EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z && p.tag == q.tag && p.colour == q.colour) << i;
            const float cosine = RadialCosine(p);
            EXPECT_GT(orient ? cosine : std::fabs(cosine), 0.99f) << i;
        }
        float lo[3], hi[3];
        target.GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
        EXPECT_NEAR(hi[2], kCentre[2] + 5.0f, 0.01f);
        EXPECT_NEAR(lo[2], kCentre[2] - 5.0f, 0.01f);
        // A grid left from the orientation covers the target's points.
        if (!orient) {
            EXPECT_EQ(target.GetCachedCloudGrid(), nullptr);
        }
        EXPECT_NE(target.GetAveragePointDistance(), 42.0f);
    }
}

TEST(IsBelowTopFraction, ComparesTheHeightAlongTheNormalWithTheTopOfTheRange)
{
    // Eleven points 1 mm apart along the unit normal (0, 0.6, 0.8), shifted
    // sideways; the range of heights is 0 to 10.
    const float normal[3] = {0.0f, 0.6f, 0.8f};
    std::vector<CORVAPt> column;
    for (int i = 0; i <= 10; ++i) {
        const float h = static_cast<float>(i);
        column.push_back(MakePt(3.0f * static_cast<float>(i % 3), h * normal[1] + 0.8f * static_cast<float>(i % 2),
                                h * normal[2] - 0.6f * static_cast<float>(i % 2)));
    }
    std::vector<CORVAPt*> points;
    for (CORVAPt& p : column)
        points.push_back(&p);
    struct Row {
        float height;
        float fraction;
        bool below;
    };
    const Row rows[] = {
        {7.9f, 0.2f, true},  {8.1f, 0.2f, false}, {9.9f, 0.0f, true}, {10.1f, 0.0f, false},
        {0.1f, 1.0f, false}, {-1.0f, 1.0f, true}, {4.9f, 0.5f, true}, {5.1f, 0.5f, false},
    };
    CORVAPtCloudFunc func;
    for (const Row& row : rows) {
        const CORVAPt p = MakePt(-2.0f, row.height * normal[1], row.height * normal[2], normal[0], normal[1],
                                 normal[2]);
        EXPECT_EQ(func.IsBelowTopFraction(p, points, row.fraction), row.below)
            << "height " << row.height << ", fraction " << row.fraction;
    }
    EXPECT_TRUE(func.IsBelowTopFraction(MakePt(0, 0, 100, 0, 0, 1), {}, 0.5f));
}

namespace {

struct Vec {
    double x, y, z;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator*(double s, Vec a) { return {s * a.x, s * a.y, s * a.z}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec Unit(Vec a) { return (1.0 / std::sqrt(Dot(a, a))) * a; }
CORVAPt PtAt(Vec p, Vec n = {0, 0, 0})
{
    return MakePt(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z), static_cast<float>(n.x),
                  static_cast<float>(n.y), static_cast<float>(n.z));
}

// Points of a surface around a point of it: 24 directions evenly round the
// normal at a distance of about rho, plus the point itself and a copy 1 µm
// away for the minimum distance to leave out.
struct Patch {
    CORVAPt point;
    std::vector<CORVAPt> points;
    std::vector<CORVAPt*> Refs()
    {
        std::vector<CORVAPt*> refs;
        for (CORVAPt& p : points)
            refs.push_back(&p);
        return refs;
    }
};

// Sphere of radius R about c at the unit direction u.
Patch SpherePatch(Vec c, double R, Vec u, bool inward, double rho)
{
    const Vec e1 = Unit(Cross(u, {0, 0, 1})), e2 = Cross(u, e1);
    Patch patch;
    patch.point = PtAt(c + R * u, (inward ? -1.0 : 1.0) * u);
    patch.points.push_back(patch.point);
    patch.points.push_back(PtAt(c + R * u + 0.001 * e1));
    const double alpha = rho / R;
    for (int k = 0; k < 24; ++k) {
        const double phi = 2.0 * std::numbers::pi * k / 24.0;
        const Vec along = std::cos(phi) * e1 + std::sin(phi) * e2;
        patch.points.push_back(PtAt(c + R * (std::cos(alpha) * u + std::sin(alpha) * along)));
    }
    return patch;
}

// Cylinder of radius R about the axis through c along a, at the radial
// direction r (perpendicular to a).
Patch CylinderPatch(Vec c, Vec a, double R, Vec r, double rho)
{
    const Vec b = Cross(a, r);
    Patch patch;
    patch.point = PtAt(c + R * r, -1.0 * r);
    patch.points.push_back(patch.point);
    patch.points.push_back(PtAt(c + R * r + 0.001 * a));
    for (int k = 0; k < 24; ++k) {
        const double phi = 2.0 * std::numbers::pi * k / 24.0 + 0.1;
        const double s = rho * std::cos(phi), h = rho * std::sin(phi);
        patch.points.push_back(PtAt(c + R * (std::cos(s / R) * r + std::sin(s / R) * b) + h * a));
    }
    return patch;
}

double DotF(const float* d, Vec v) { return d[0] * v.x + d[1] * v.y + d[2] * v.z; }

}   // namespace

TEST(ComputePrincipalCurvatures, SphereAndCylinder)
{
    const Vec centre{1, -2, 0.5};
    struct Row {
        const char* name;
        Patch patch;
        double first, second, tolerance;
    };
    const Vec u = Unit({1, 2, 2});
    const Vec axis = Unit({1, 1, 3});
    const Vec radial = Unit(Cross(axis, {1, 0, 0}));
    std::vector<Row> rows;
    rows.push_back({"sphere, normals to the centre", SpherePatch(centre, 4.0, u, true, 0.4), 0.25, 0.25, 1e-4});
    rows.push_back({"sphere, normals away from it", SpherePatch(centre, 4.0, u, false, 0.4), -0.25, -0.25, 1e-4});
    rows.push_back({"cylinder", CylinderPatch(centre, axis, 3.0, radial, 0.2), 0.0, 1.0 / 3.0, 0.005});
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        CORVAPtCloudFunc func;
        float k1 = -7.0f, k2 = -7.0f, d1[3] = {}, d2[3] = {};
        const std::vector<CORVAPt*> refs = row.patch.Refs();
        ASSERT_EQ(func.ComputePrincipalCurvatures(row.patch.point, refs, 0.01f, k1, k2, d1, d2), 0);
        EXPECT_NEAR(k1, row.first, row.tolerance);
        EXPECT_NEAR(k2, row.second, row.tolerance);
        // Unit directions across each other in the tangent plane.
        const Vec n{row.patch.point.nx, row.patch.point.ny, row.patch.point.nz};
        EXPECT_NEAR(d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2], 1.0, 1e-5);
        EXPECT_NEAR(d2[0] * d2[0] + d2[1] * d2[1] + d2[2] * d2[2], 1.0, 1e-5);
        EXPECT_NEAR(DotF(d1, n), 0.0, 1e-4);
        EXPECT_NEAR(DotF(d2, n), 0.0, 1e-4);
        EXPECT_NEAR(d1[0] * d2[0] + d1[1] * d2[1] + d1[2] * d2[2], 0.0, 1e-4);
    }
    // On the cylinder the flat direction is the axis.
    Patch cylinder = rows.back().patch;
    CORVAPtCloudFunc func;
    float k1, k2, d1[3], d2[3];
    ASSERT_EQ(func.ComputePrincipalCurvatures(cylinder.point, cylinder.Refs(), 0.01f, k1, k2, d1, d2), 0);
    EXPECT_NEAR(std::fabs(DotF(d1, axis)), 1.0, 1e-3);
    EXPECT_NEAR(std::fabs(DotF(d2, Cross(axis, radial))), 1.0, 1e-3);
}

TEST(ComputePrincipalCurvatures, FailsWithoutANormalNeighboursOrAClearTangentPlane)
{
    struct Row {
        const char* name;
        CORVAPt point;
        std::vector<CORVAPt> neighbours;
    };
    const std::vector<CORVAPt> ring = {MakePt(1, 0, 0), MakePt(0, 1, 0), MakePt(-1, 0, 0), MakePt(0, -1, 0.1f)};
    const std::vector<Row> rows = {
        {"no normal (x below -5)", MakePt(0, 0, 0, -10, 0, 0), ring},
        {"zero normal", MakePt(0, 0, 0), ring},
        {"not finite normal", MakePt(0, 0, 0, 0, NAN, 1), ring},
        // Two neighbours beyond the minimum distance; the others are the
        // point itself, a near copy and one straight above it.
        {"two neighbours",
         MakePt(0, 0, 0, 0, 0, 1),
         {MakePt(0, 0, 0), MakePt(0.001f, 0, 0), MakePt(0, 0, 1), MakePt(1, 0, 0), MakePt(0, 1, 0)}},
        // Every neighbour lies in the tangent plane along y: the tensor is 0,
        // and of its eigenvectors (the axes) both x and z lie within 60
        // degrees of the normal; which one is the normal's is not known.
        {"two eigenvectors near the normal",
         MakePt(0, 0, 0, 0.6f, 0, 0.8f),
         {MakePt(0, 1, 0), MakePt(0, -1, 0), MakePt(0, 2, 0), MakePt(0, -2.5f, 0)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<CORVAPt> points = row.neighbours;
        std::vector<CORVAPt*> refs;
        for (CORVAPt& p : points)
            refs.push_back(&p);
        float k1 = -7.0f, k2 = -7.0f, d1[3] = {-7, -7, -7}, d2[3] = {-7, -7, -7};
        CORVAPtCloudFunc func;
        EXPECT_EQ(func.ComputePrincipalCurvatures(row.point, refs, 0.01f, k1, k2, d1, d2), -1);
        EXPECT_EQ(k1, -7.0f);
        EXPECT_EQ(k2, -7.0f);
        EXPECT_EQ(d1[0], -7.0f);
        EXPECT_EQ(d2[2], -7.0f);
    }
    // The same neighbours about a normal along an axis: a flat patch.
    std::vector<CORVAPt> flat = {MakePt(0, 1, 0), MakePt(0, -1, 0), MakePt(0, 2, 0), MakePt(0, 0, 1)};
    std::vector<CORVAPt*> refs;
    for (CORVAPt& p : flat)
        refs.push_back(&p);
    float k1, k2, d1[3], d2[3];
    CORVAPtCloudFunc func;
    ASSERT_EQ(func.ComputePrincipalCurvatures(MakePt(0, 0, 0, 1, 0, 0), refs, 0.01f, k1, k2, d1, d2), 0);
    EXPECT_EQ(k1, 0.0f);
    EXPECT_EQ(k2, 0.0f);
    EXPECT_EQ(d1[0], 0.0f);
    EXPECT_EQ(d2[0], 0.0f);
}
