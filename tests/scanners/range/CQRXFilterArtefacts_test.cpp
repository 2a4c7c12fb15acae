/*
 * Checks the filters that smooth normals, test points against fitted quadrics, smooth borders and
 * keep the largest part, and then the document commands that run them. Small hand-made clouds pin
 * down exact numbers; jittered spheres and merged synthetic scans exercise the whole chain. The
 * point tag is the thread through it all: it weighs a point in sums and fits, and separates
 * uncertain points (0 or 1) from certain ones (2 and up). Filters read a source cloud and fill a
 * destination, returning 0 on success. Many tests run on one and on sixteen threads and compare
 * the results, because thread count must not show in the output.
 */
#include "scanners/range/CQRXFilterArtefacts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/CORVAApp.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "platform/DialogModel.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "scanners/ScannerCommandTest.h"
#include "scanners/range/ArtefactFilterCommands.h"
#include "scanners/range/CQRXQuadFilterDlg.h"
#include "scanners/range/CQRXTools.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"
#include "support/PointSets.h"
#include "support/RangeScanner.h"

namespace {

using orvena::test::MakePt;
using orvena::test::MakeTetrahedron;
using orvena::test::MonitorCapture;
using orvena::test::SeededRandom;

// Tags used for a certain and an uncertain point. As weights they stand 100 to 1, so a few
// uncertain points hardly bend a surface fitted to certain ones.
constexpr int kInterior = 100;
constexpr int kBorder = 1;

// An nx × ny raster of spacing 1 mm in the plane z = height, normals +z,
// every point with the same tag, starting at (x0, y0).
CObjPtCloud Plane(int nx, int ny, int tag, float height = 0.0f, float x0 = 0.0f, float y0 = 0.0f)
{
    CObjPtCloud cloud;
    // Rows are appended one after another, so raster point (i, j) has index j · nx + i; in a 10 ×
    // 10 plane index 55 is the point (5, 5). Tests below address points by such indices and rely
    // on extra points following the raster.
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            cloud.AddPoint(MakePt(x0 + static_cast<float>(i), y0 + static_cast<float>(j), height, 0, 0, 1, tag));
    cloud.ComputeBoundingBox();
    return cloud;
}

void Append(CObjPtCloud& cloud, const CORVAPt& point)
{
    // The box is stored in the cloud, apart from the points, so it is brought up to date after the
    // late addition; a box that ends at the raster would leave a distant point outside.
    cloud.AddPoint(point);
    cloud.ComputeBoundingBox();
}

// Bitwise equality of two point lists (positions, normals, colours, tags);
// with a tolerance, the normals only need to agree to within it (sums
// taken in another order round differently).
bool SamePoints(const CObjPtCloud& a, const CObjPtCloud& b, float normalTolerance = 0.0f)
{
    // Comes first because the loop indexes both lists by the same i.
    if (a.m_vPoints.size() != b.m_vPoints.size())
        return false;
    for (size_t i = 0; i < a.m_vPoints.size(); ++i) {
        const CORVAPt& p = a.m_vPoints[i];
        const CORVAPt& q = b.m_vPoints[i];
        const float pv[6] = {p.x, p.y, p.z, p.nx, p.ny, p.nz};
        const float qv[6] = {q.x, q.y, q.z, q.nx, q.ny, q.nz};
        // With a tolerance, three floats (the position) are still compared bit by bit and the
        // three normal components go to the loop below; without one, all six are compared bitwise
        // and that loop does not run. Being a memory comparison, it also tells 0.0 from -0.0.
        const size_t exact = normalTolerance > 0.0f ? 3 : 6;
        if (std::memcmp(pv, qv, exact * sizeof(float)) != 0 || p.colour != q.colour || p.tag != q.tag)
            return false;
        // Written as a negated "less or equal" so that a NaN difference, for which every
        // comparison is false, counts as unequal.
        for (size_t k = exact; k < 6; ++k)
            if (!(std::fabs(pv[k] - qv[k]) <= normalTolerance))
                return false;
    }
    return true;
}

bool Contains(const CObjPtCloud& cloud, float x, float y, float z)
{
    // Compares floats exactly, so a point that was moved is not found, even by a rounding error.
    // That suits filters which must either drop a point or leave its position alone.
    for (const CORVAPt& p : cloud.m_vPoints)
        if (p.x == x && p.y == y && p.z == z)
            return true;
    return false;
}

// A sphere of radius r sampled on a latitude-longitude net (about 1 mm
// apart), outward normals, tag 100; a jitter moves every point along its
// normal by up to ±jitter.
CObjPtCloud Sphere(float r, float jitter, uint32_t seed)
{
    // The generator is local and seeded, and one number is drawn per point, so the same arguments
    // give the same cloud in each run.
    SeededRandom random(seed);
    CObjPtCloud cloud;
    // One ring per millimetre from pole to pole: r = 12 gives 37.7, rounded to 38. The loop runs
    // from 1 to 37 and so leaves out the poles, where a ring would shrink to one repeated point.
    const int rings = static_cast<int>(std::lround(3.14159265 * r));
    for (int i = 1; i < rings; ++i) {
        const double theta = 3.14159265358979 * i / rings;
        // The ring's circumference in millimetres, rounded: for r = 12 about 75 points at the
        // equator and 6 on the first ring. The floor of 3 keeps a very small ring from collapsing
        // to fewer points.
        const int around = std::max(3, static_cast<int>(std::lround(2.0 * 3.14159265 * r * std::sin(theta))));
        for (int k = 0; k < around; ++k) {
            const double phi = 2.0 * 3.14159265358979 * k / around;
            const float n[3] = {static_cast<float>(std::sin(theta) * std::cos(phi)),
                                static_cast<float>(std::sin(theta) * std::sin(phi)),
                                static_cast<float>(std::cos(theta))};
            // The jitter changes the distance from the centre and nothing else, so the stored
            // normal stays exactly radial although the point is off the ideal sphere.
            const float d = r + random.Uniform(-jitter, jitter);
            cloud.AddPoint(MakePt(d * n[0], d * n[1], d * n[2], n[0], n[1], n[2], kInterior));
        }
    }
    cloud.ComputeBoundingBox();
    return cloud;
}

// ---- neighbourhood minimum ------------------------------------------------------

using CloudOperation = std::function<int(CQRXFilterArtefacts&, CObjPtCloud&, CObjPtCloud&)>;

// One filter run on a raster plus a lone point of the given tag, with the expected fate of that
// lone point.
struct IsolatedCase {
    const char* name;
    int isolatedTag;
    bool isolatedKept;
    CloudOperation run;
};

// Forces the thread count of the parallel loops while it lives.
class ThreadCount {
public:
    // The override is global, and the destructor sets it to 0 whatever was set before. Two of
    // these must therefore not overlap: the inner one would end the outer one's count as well.
    explicit ThreadCount(int threads) { orvena::objects::SetMeshLoopThreadOverride(threads); }
    ~ThreadCount() { orvena::objects::SetMeshLoopThreadOverride(0); }
    // A copy would lift the override when it is destroyed, while the original still counts on it.
    ThreadCount(const ThreadCount&) = delete;
    ThreadCount& operator=(const ThreadCount&) = delete;
};

class IsolatedPointTest : public ::testing::TestWithParam<IsolatedCase> {};

TEST_P(IsolatedPointTest, APointWithTooFewNeighboursVanishesUnlessItIsCertain)
{
    const IsolatedCase& c = GetParam();
    // The raster ends at (11, 11), so the lone point at (40, 40) is about 41 mm from its nearest
    // neighbour, far beyond the radii of 4 and 6 mm used here.
    CObjPtCloud source = Plane(12, 12, kInterior);
    Append(source, MakePt(40.0f, 40.0f, 0.0f, 0, 0, 1, c.isolatedTag));
    CObjPtCloud result;
    CQRXFilterArtefacts filter;
    ASSERT_EQ(c.run(filter, source, result), 0);
    EXPECT_EQ(Contains(result, 40.0f, 40.0f, 0.0f), c.isolatedKept);
    // Every raster point has its full neighbourhood and stays.
    EXPECT_EQ(result.GetNumPoints(), 144 + (c.isolatedKept ? 1 : 0));
}

// Radius 6 mm and at least 6 neighbours. This operation and the two below are shared by several
// suites, so a change of their numbers reaches the isolated-point, tiny-cloud and thread tests
// together.
const CloudOperation kSmoothNormals = [](CQRXFilterArtefacts& f, CObjPtCloud& s, CObjPtCloud& d) {
    return f.SmoothCloudNormals(s, d, 6.0f, 6);
};
// The last argument is the distance limit; a negative value means no limit, and the filter then
// writes the distances into the tags.
const CloudOperation kQuadric = [](CQRXFilterArtefacts& f, CObjPtCloud& s, CObjPtCloud& d) {
    return f.QuadricFilterCloud(s, d, 6.0f, 6, -1.0f);
};
// Radius 4 mm, at least 3 neighbours, and a shift of at most 1 mm.
const CloudOperation kBorder4 = [](CQRXFilterArtefacts& f, CObjPtCloud& s, CObjPtCloud& d) {
    return f.SmoothBorderCloud(s, d, 4.0f, 3, 1.0f);
};

// Normal smoothing drops the lone point whatever its tag, since it has nothing to compute a normal
// from. The quadric and border filters spare a certain point. Tag 2 in the last case is the lowest
// certain tag, and tag 1 in the quadric case the highest uncertain one, so the two sides of the
// threshold are covered.
INSTANTIATE_TEST_SUITE_P(Filters, IsolatedPointTest,
                         ::testing::Values(IsolatedCase{"SmoothNormalsCertain", kInterior, false, kSmoothNormals},
                                           IsolatedCase{"SmoothNormalsUncertain", kBorder, false, kSmoothNormals},
                                           IsolatedCase{"QuadricUncertain", kBorder, false, kQuadric},
                                           IsolatedCase{"QuadricCertain", kInterior, true, kQuadric},
                                           IsolatedCase{"BorderUncertain", 0, false, kBorder4},
                                           IsolatedCase{"BorderCertain", 2, true, kBorder4}),
                         [](const ::testing::TestParamInfo<IsolatedCase>& info) { return info.param.name; });

// ---- weights ------------------------------------------------------------------------

TEST(CQRXFilterArtefactsTest, ZeroTagsGiveAZeroNormalAndFailTheQuadricCheck)
{
    // Tag 0 means weight 0, so the weighted sums here are zero whatever the geometry says.
    CObjPtCloud source = Plane(10, 10, 0);
    CObjPtCloud result;
    CQRXFilterArtefacts filter;
    // Even a corner point has 11 raster points within 3 mm, itself included, so no point is
    // dropped for want of neighbours. Lack of weight is a different matter: the point stays and
    // gets a zero normal.
    ASSERT_EQ(filter.SmoothCloudNormals(source, result, 3.0f, 6), 0);
    ASSERT_EQ(result.GetNumPoints(), 100);
    for (const CORVAPt& p : result.m_vPoints) {
        EXPECT_EQ(p.nx, 0.0f);
        EXPECT_EQ(p.ny, 0.0f);
        EXPECT_EQ(p.nz, 0.0f);
        EXPECT_EQ(p.tag, 0);
    }

    // The operations on single points take pointers into the cloud, so the cloud must stay alive
    // and must not grow while the list is in use.
    std::vector<CORVAPt*> all;
    source.GetPointPointers(all);
    // A copy, because a successful check may write the distance into the tag.
    CORVAPt probe = source.m_vPoints[55];
    EXPECT_EQ(filter.QuadricCheckPoint(all, probe, -1.0f), -1);
    // The probe lies on the plane itself and the limit is generous, yet the check fails: without
    // weights there is no fitted surface to measure against.
    EXPECT_EQ(filter.QuadricCheckPoint(all, probe, 100.0f), -1);
    // The sevens show that a failing call leaves the caller's centre as it was.
    float centre[3] = {7, 7, 7};
    float normal[3] = {7, 7, 7};
    EXPECT_EQ(filter.WeightedCentroidAndNormal(all, centre, normal), -1);
    EXPECT_EQ(centre[0], 7.0f);

    CObjPtCloud quadric;
    // Points tagged 0 are uncertain and have to pass the check, which fails for want of weight, so
    // the result is empty while the filter itself still reports success.
    ASSERT_EQ(filter.QuadricFilterCloud(source, quadric, 6.0f, 6, -1.0f), 0);
    EXPECT_EQ(quadric.GetNumPoints(), 0);
}

TEST(CQRXFilterArtefactsTest, NormalsAndCentroidsAreWeightedByTheTags)
{
    CORVAPt a = MakePt(0, 0, 0, 1, 0, 0, 3);
    CORVAPt b = MakePt(4, 0, 0, 0, 1, 0, 1);
    std::vector<CORVAPt*> list{&a, &b};
    CQRXFilterArtefacts filter;
    float centre[3];
    float normal[3];
    // With weights 3 and 1 the centre is x = (3 · 0 + 1 · 4) / 4 = 1, and the normals add up to
    // (3, 1, 0), which has length √10 and is then normalised.
    ASSERT_EQ(filter.WeightedCentroidAndNormal(list, centre, normal), 0);
    EXPECT_FLOAT_EQ(centre[0], 1.0f);
    EXPECT_FLOAT_EQ(normal[0], 3.0f / std::sqrt(10.0f));
    EXPECT_FLOAT_EQ(normal[1], 1.0f / std::sqrt(10.0f));
    CORVAPt p;
    ASSERT_EQ(filter.WeightedNormal(list, p), 0);
    EXPECT_FLOAT_EQ(p.nx, normal[0]);
    // An empty list is reported as a failure, unlike the cancelling normals further down, which
    // are a success with a zero result.
    EXPECT_EQ(filter.WeightedNormal({}, p), -1);
    // Opposite normals of equal weight cancel.
    b = MakePt(4, 0, 0, -1, 0, 0, 3);
    // The list holds the address of b, so the new value is seen without rebuilding it. The sum is
    // 3 · (1, 0, 0) + 3 · (-1, 0, 0) = 0; p still held the earlier normal, so the zeros below
    // prove that it was overwritten.
    ASSERT_EQ(filter.WeightedNormal(list, p), 0);
    EXPECT_EQ(p.nx, 0.0f);
    EXPECT_EQ(p.ny, 0.0f);
}

// ---- quadric test ---------------------------------------------------------------------

TEST(CQRXFilterArtefactsTest, WithoutALimitTheQuadricFilterWritesDistancesIntoTheTags)
{
    // The 225 raster points take indices 0 to 224 and the four probes 225 to 228, which is how the
    // checks below find them.
    CObjPtCloud source = Plane(15, 15, kInterior);
    // Uncertain points above the plane, their offsets in hundredths chosen
    // between whole numbers so that truncation is not on a knife's edge.
    const float offsets[] = {0.0125f, 0.0375f, 0.255f, -0.4150f};
    // The tag becomes the unsigned distance in hundredths of a millimetre, truncated: 0.0375 gives
    // 3.75 and thus 3, and -0.4150 gives 41.5 and thus 41.
    const int hundredths[] = {1, 3, 25, 41};
    // The tags alternate between 0 and 1, so both uncertain values are tried. Even those that
    // weigh something count 1 against 100 per raster point, too little to push a distance over the
    // next whole number.
    for (int k = 0; k < 4; ++k)
        source.AddPoint(MakePt(5.5f + static_cast<float>(k), 7.25f, offsets[k], 0, 0, 1, k % 2));
    // An uncertain point without neighbours enough is dropped.
    source.AddPoint(MakePt(60, 60, 0, 0, 0, 1, kBorder));
    source.ComputeBoundingBox();

    CObjPtCloud result;
    CQRXFilterArtefacts filter;
    ASSERT_EQ(filter.QuadricFilterCloud(source, result, 6.0f, 6, -1.0f), 0);
    ASSERT_EQ(result.GetNumPoints(), 225 + 4);
    // The certain points are rewritten too: they lie on the fitted plane, so their tag falls from
    // 100 to 0. After a run without a limit the tags are distances and no longer usable as
    // weights.
    for (int i = 0; i < 225; ++i) {
        EXPECT_EQ(result.m_vPoints[static_cast<size_t>(i)].tag, 0);
        EXPECT_EQ(result.m_vPoints[static_cast<size_t>(i)].z, 0.0f);
    }
    for (int k = 0; k < 4; ++k) {
        const CORVAPt& p = result.m_vPoints[static_cast<size_t>(225 + k)];
        SCOPED_TRACE(k);
        EXPECT_EQ(p.tag, hundredths[k]);
        // Position and normal stay.
        EXPECT_EQ(p.z, offsets[k]);
        EXPECT_EQ(p.nz, 1.0f);
        EXPECT_EQ(p.nx, 0.0f);
    }
    // The source keeps its tags.
    EXPECT_EQ(source.m_vPoints[0].tag, kInterior);
    EXPECT_EQ(source.m_vPoints[225].tag, 0);
}

// A distance limit in millimetres, and whether a probe 0.5 mm above the plane gets through.
struct LimitCase {
    float limit;
    bool passes;
};

class QuadricLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(QuadricLimitTest, APointExactlyAtTheLimitPasses)
{
    // The probe has tag 0: it weighs nothing in the fit, so the fitted
    // quadric is the plane z = 0 and its distance is exactly 0.5.
    CObjPtCloud source = Plane(9, 9, kInterior, 0.0f, -4.0f, -4.0f);
    // The raster is centred on the origin, so the probe stands over the middle point with
    // neighbours on all sides.
    Append(source, MakePt(0, 0, 0.5f, 0, 0, 1, 0));
    CQRXFilterArtefacts filter;
    CObjPtCloud result;
    // The raster points survive at each of the limits, so the count varies by the probe alone.
    ASSERT_EQ(filter.QuadricFilterCloud(source, result, 6.0f, 6, GetParam().limit), 0);
    EXPECT_EQ(Contains(result, 0, 0, 0.5f), GetParam().passes);
    EXPECT_EQ(result.GetNumPoints(), 81 + (GetParam().passes ? 1 : 0));
    // With a limit the tags stay as they were.
    EXPECT_EQ(result.m_vPoints[0].tag, kInterior);
}

// The next float below 0.5 fails while 0.5 passes, so the comparison includes the limit. A limit
// of 0 is a real limit and not another way of asking for none: the probe is dropped.
INSTANTIATE_TEST_SUITE_P(Limits, QuadricLimitTest,
                         ::testing::Values(LimitCase{0.5f, true}, LimitCase{std::nextafter(0.5f, 0.0f), false},
                                           LimitCase{0.0f, false}, LimitCase{2.0f, true}));

TEST(CQRXFilterArtefactsTest, TheQuadricCheckMeetsTheFittedSurfaceAlongThePointsNormal)
{
    // The probe lies 0.3 above the plane of certain points; along its
    // slanted normal (45 degrees) it meets the plane 0.3·sqrt(2) away.
    CObjPtCloud plane = Plane(9, 9, kInterior, 0.0f, -4.0f, -4.0f);
    std::vector<CORVAPt*> all;
    plane.GetPointPointers(all);
    const float s = std::sqrt(0.5f);
    CQRXFilterArtefacts filter;
    CORVAPt probe = MakePt(0, 0, 0.3f, s, 0, s, kBorder);
    // 0.3 · √2 is 0.4243 mm, which becomes 42 hundredths. A distance measured straight down would
    // have given 30, so the tag shows that the probe's own normal was followed.
    ASSERT_EQ(filter.QuadricCheckPoint(all, probe, -1.0f), 0);
    EXPECT_EQ(probe.tag, 42);
    EXPECT_EQ(probe.z, 0.3f);
    probe = MakePt(0, 0, 0.3f, s, 0, s, kBorder);
    // The limits 0.43 and 0.42 enclose the distance of 0.4243. The probe was set up afresh because
    // the call without a limit had replaced its tag; with a limit the tag must still be 1
    // afterwards, whether the point passes or fails.
    EXPECT_EQ(filter.QuadricCheckPoint(all, probe, 0.43f), 0);
    EXPECT_EQ(filter.QuadricCheckPoint(all, probe, 0.42f), -1);
    EXPECT_EQ(probe.tag, kBorder);
    // A normal of zero length meets nothing.
    probe = MakePt(0, 0, 0.3f, 0, 0, 0, kBorder);
    // The generous limit of 10 rules out distance as the reason for the failure; the same holds
    // for the five-point case below.
    EXPECT_EQ(filter.QuadricCheckPoint(all, probe, 10.0f), -1);
    // Five points are too few for the fit.
    const std::vector<CORVAPt*> five(all.begin(), all.begin() + 5);
    probe = MakePt(0, 0, 0.3f, 0, 0, 1, kBorder);
    EXPECT_EQ(filter.QuadricCheckPoint(five, probe, 10.0f), -1);
}

// ---- largest part ----------------------------------------------------------------------

TEST(CQRXFilterArtefactsTest, OfTwoEqualPartsTheOneWithTheFirstPointIsKept)
{
    // Two 4 × 4 patches 20 mm apart, their points interleaved so that the
    // right patch holds the first source point.
    const CObjPtCloud left = Plane(4, 4, 7);
    const CObjPtCloud right = Plane(4, 4, 9, 0.0f, 20.0f, 0.0f);
    CObjPtCloud source;
    for (size_t i = 0; i < 16; ++i) {
        // The right patch is added first in each pair, so it owns source index 0 although it lies
        // at the larger x. A rule based on position instead of order would pick the left patch.
        source.AddPoint(right.m_vPoints[i]);
        source.AddPoint(left.m_vPoints[i]);
    }
    // Marks the very first source point, to show below that it heads the result.
    source.m_vPoints[0].tag = 3;
    source.ComputeBoundingBox();
    // Holds the source as it was, to prove at the end that the filter leaves its points alone.
    const CObjPtCloud before = source;

    MonitorCapture log;
    CQRXFilterArtefacts filter;
    CObjPtCloud result;
    // A radius of 1.5 joins the raster neighbours at 1 mm and the diagonal ones at 1.41 mm, but
    // not the patches, which are 17 mm apart between x = 3 and x = 20.
    ASSERT_EQ(filter.KeepLargestPart(source, result, 1.5f), 0);
    EXPECT_TRUE(log.Contains("Result: 2 parts\n"));
    ASSERT_EQ(result.GetNumPoints(), 16);
    // The kept points come out in source order with their tags, not in the order in which the part
    // was discovered.
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(result.m_vPoints[i].x, right.m_vPoints[i].x);
        EXPECT_EQ(result.m_vPoints[i].y, right.m_vPoints[i].y);
        EXPECT_EQ(result.m_vPoints[i].tag, i == 0 ? 3 : 9);
    }
    EXPECT_TRUE(SamePoints(source, before));
}

TEST(CQRXFilterArtefactsTest, TheLargestPartIsConnectedThroughChainsOfNeighbours)
{
    // A thin chain of 30 points 1 mm apart outweighs a compact 5 × 5 patch;
    // a radius below the spacing leaves only single points, the first wins.
    CObjPtCloud source = Plane(5, 5, kInterior, 0.0f, 100.0f, 0.0f);
    for (int i = 0; i < 30; ++i)
        source.AddPoint(MakePt(static_cast<float>(i), 50.0f, 0.0f, 0, 0, 1, kBorder));
    source.AddPoint(MakePt(-40, -40, -40, 0, 0, 1, kInterior));
    source.ComputeBoundingBox();
    MonitorCapture log;
    CQRXFilterArtefacts filter;
    CObjPtCloud result;
    // The points are spaced exactly 1 mm apart and the radius is 1 mm, so a neighbour at exactly
    // the radius counts. The parts have 25, 30 and 1 points, and the chain wins with 30 although
    // its tags are the lowest: points are counted, not weighed.
    ASSERT_EQ(filter.KeepLargestPart(source, result, 1.0f), 0);
    EXPECT_TRUE(log.Contains("Result: 3 parts\n"));
    ASSERT_EQ(result.GetNumPoints(), 30);
    EXPECT_EQ(result.m_vPoints[0].x, 0.0f);
    EXPECT_EQ(result.m_vPoints[29].x, 29.0f);

    // Both are emptied so that text or points of the first run cannot satisfy the checks of the
    // second.
    log.Clear();
    result.Clear();
    ASSERT_EQ(filter.KeepLargestPart(source, result, 0.5f), 0);
    // 25 + 30 + 1 = 56 points, each a part of its own. All are equal in size, so the first source
    // point, the patch corner at x = 100, is kept.
    EXPECT_TRUE(log.Contains("Result: 56 parts\n"));
    ASSERT_EQ(result.GetNumPoints(), 1);
    EXPECT_EQ(result.m_vPoints[0].x, 100.0f);
}

// ---- border smoothing -------------------------------------------------------------------

TEST(CQRXFilterArtefactsTest, BorderPointsMoveAtMostTheShiftLimitAlongTheirNormal)
{
    // The raster takes indices 0 to 120, the probes 121 to 124, and the certain point off the
    // plane 125.
    CObjPtCloud source = Plane(11, 11, kInterior);
    struct Probe {
        float x, y, z;
        float n[3];
    };
    const float s = std::sqrt(0.5f);
    // The first probe is within reach of the plane, the second and third are farther off than the
    // limit on either side of it, and the fourth has a slanted normal, so that moving along z
    // instead of the normal would show.
    const Probe probes[] = {{5.5f, 5.5f, 0.3f, {0, 0, 1}},
                            {3.5f, 6.5f, 2.5f, {0, 0, 1}},
                            {6.5f, 3.5f, -3.0f, {0, 0, -1}},
                            {4.5f, 4.5f, 3.0f, {s, 0, s}}};
    for (const Probe& p : probes)
        source.AddPoint(MakePt(p.x, p.y, p.z, p.n[0], p.n[1], p.n[2], kBorder));
    // A certain point off the plane is never moved.
    source.AddPoint(MakePt(7.5f, 7.5f, 2.0f, 0, 0, 1, 2));
    source.ComputeBoundingBox();

    CQRXFilterArtefacts filter;
    CObjPtCloud result;
    // The probes at a height of 3 mm still find neighbours: a search sphere of 4 mm cuts the plane
    // in a circle of radius √(16 − 9), about 2.6 mm.
    ASSERT_EQ(filter.SmoothBorderCloud(source, result, 4.0f, 3, 1.0f), 0);
    ASSERT_EQ(result.GetNumPoints(), source.GetNumPoints());
    for (int i = 0; i < 121; ++i)
        EXPECT_EQ(result.m_vPoints[static_cast<size_t>(i)].z, 0.0f);
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const CORVAPt& before = source.m_vPoints[121 + k];
        const CORVAPt& after = result.m_vPoints[121 + k];
        const float d[3] = {after.x - before.x, after.y - before.y, after.z - before.z};
        const float moved = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // The small allowance covers the rounding in the three differences and the square root.
        EXPECT_LE(moved, 1.0f + 1e-6f);
        // Along the normal only, and towards the plane.
        const float along = d[0] * before.nx + d[1] * before.ny + d[2] * before.nz;
        // The normals have unit length, so the part of the shift along the normal equals its whole
        // length exactly when there is no sideways movement.
        EXPECT_NEAR(std::fabs(along), moved, 1e-5f);
        EXPECT_LT(std::fabs(after.z), std::fabs(before.z));
        EXPECT_EQ(after.nx, before.nx);
        EXPECT_EQ(after.tag, kBorder);
    }
    // The far points stop at the limit.
    EXPECT_FLOAT_EQ(result.m_vPoints[122].z, 1.5f);
    // This probe's normal points down, away from the plane, and it rises from -3 to -2: the shift
    // may run against the normal, and the limit applies to its size.
    EXPECT_FLOAT_EQ(result.m_vPoints[123].z, -2.0f);
    // The certain point keeps its height of 2, although its neighbourhood would pull it down just
    // like the probes.
    EXPECT_EQ(result.m_vPoints[125].z, 2.0f);
}

TEST(CQRXFilterArtefactsTest, MovingToTheNeighbourhoodFailsOnlyWithoutNeighboursOrWeights)
{
    // The neighbours lie at z = 2 and z = 0, both with tag 0, so the plain mean exists while the
    // weighted one does not.
    CORVAPt a = MakePt(0, 0, 2, 0, 0, 1, 0);
    CORVAPt b = MakePt(1, 0, 0, 0, 0, 1, 0);
    CQRXFilterArtefacts filter;
    CORVAPt p = MakePt(0, 0, 1, 0, 0, 1, 1);
    EXPECT_EQ(filter.MovePointToNeighbourhood({}, p, 1.0f, false), -1);
    // The last argument asks for weighting by the tags. Both weights are 0, so the call fails and
    // must leave the point where it is.
    EXPECT_EQ(filter.MovePointToNeighbourhood({&a, &b}, p, 1.0f, true), -1);
    EXPECT_EQ(p.z, 1.0f);
    // The unweighted centre is (0.5, 0, 1), level with the point, so the move along the z normal
    // is 0 and the call still succeeds.
    ASSERT_EQ(filter.MovePointToNeighbourhood({&a, &b}, p, 1.0f, false), 0);
    EXPECT_FLOAT_EQ(p.z, 1.0f);
    b.tag = 1;
    // Now b alone has weight, and the centre is (1, 0, 0). The point drops by 1, which just fits
    // the limit, and x stays 0 because the sideways part of the offset is discarded.
    ASSERT_EQ(filter.MovePointToNeighbourhood({&a, &b}, p, 1.0f, true), 0);
    EXPECT_FLOAT_EQ(p.z, 0.0f);
    EXPECT_EQ(p.x, 0.0f);
}

// ---- clouds without spacing -------------------------------------------------------------

struct TinyCase {
    const char* name;
    CloudOperation run;
};

class TinyCloudTest : public ::testing::TestWithParam<TinyCase> {};

// One point has no distance to another, so no spacing can be derived. The filters must return
// success with an empty result before they build a search grid.
TEST_P(TinyCloudTest, ACloudOfFewerThanTwoPointsGivesAnEmptyResultAndNoGrid)
{
    for (const int count : {0, 1}) {
        SCOPED_TRACE(count);
        CObjPtCloud source;
        // The single point is certain, which would save an isolated point from the quadric and
        // border filters in a larger cloud; here it is dropped all the same.
        if (count == 1)
            Append(source, MakePt(1, 2, 3, 0, 0, 1, 2));
        CQRXFilterArtefacts filter;
        CObjPtCloud result;
        EXPECT_EQ(GetParam().run(filter, source, result), 0);
        EXPECT_EQ(result.GetNumPoints(), 0);
        EXPECT_EQ(source.GetCachedCloudGrid(), nullptr);
        EXPECT_EQ(source.GetNumPoints(), count);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Filters, TinyCloudTest,
    ::testing::Values(TinyCase{"SmoothCloudNormals", kSmoothNormals}, TinyCase{"QuadricFilterCloud", kQuadric},
                      TinyCase{"SmoothBorderCloud", kBorder4},
                      TinyCase{"KeepLargestPart", [](CQRXFilterArtefacts& f, CObjPtCloud& s,
                                                     CObjPtCloud& d) { return f.KeepLargestPart(s, d, 2.0f); }},
                      TinyCase{"FilterCloudArtefacts", [](CQRXFilterArtefacts& f, CObjPtCloud& s,
                                                          CObjPtCloud& d) { return f.FilterCloudArtefacts(s, d); }},
                      TinyCase{"FilterCloudFast", [](CQRXFilterArtefacts& f, CObjPtCloud& s,
                                                     CObjPtCloud& d) { return f.FilterCloudFast(s, d); }}),
    [](const ::testing::TestParamInfo<TinyCase>& info) { return info.param.name; });

// ---- the filter chains ---------------------------------------------------------------------

// Makes every `every`-th point uncertain: each `artefactEvery`-th of them an
// artefact `lift` mm off the surface, the others moved by up to ±0.1 mm.
void MarkUncertain(CObjPtCloud& cloud, size_t every, size_t artefactEvery, float lift, SeededRandom& random)
{
    // With every = 9 and artefactEvery = 3, points 0, 27, 54 and so on are lifted, while 9, 18, 36
    // and 45 are jittered. The random number is drawn for the jittered points alone. The points
    // move but the box does not, so the caller has to recompute it.
    for (size_t i = 0; i < cloud.m_vPoints.size(); i += every) {
        CORVAPt& p = cloud.m_vPoints[i];
        p.tag = kBorder;
        const float along = (i / every) % artefactEvery == 0 ? lift : random.Uniform(-0.1f, 0.1f);
        p.x += along * p.nx;
        p.y += along * p.ny;
        p.z += along * p.nz;
    }
}

// A jittered sphere of certain points with uncertain points near it and far
// off it, and a small cluster of outliers beside it.
CObjPtCloud ScanLikeSphere()
{
    CObjPtCloud cloud = Sphere(12.0f, 0.05f, 7);
    SeededRandom random(11);
    // The lifted points end up at a radius of about 16 mm, the jittered ones within 0.15 mm of the
    // sphere. That wide gap lets the tests tell them apart by radius.
    MarkUncertain(cloud, 9, 3, 4.0f, random);
    // The outliers are tagged as certain and have close neighbours, so a missing neighbourhood
    // will not remove them; they are there for the step that keeps the largest part.
    for (int i = 0; i < 20; ++i)
        cloud.AddPoint(
            MakePt(40.0f + random.Uniform(0, 2), random.Uniform(0, 2), random.Uniform(0, 2), 0, 0, 1, kInterior));
    cloud.ComputeBoundingBox();
    return cloud;
}

TEST(CQRXFilterArtefactsTest, TheArtefactFilterKeepsTheSurfaceAndDropsArtefactsAndOutliers)
{
    CObjPtCloud source = ScanLikeSphere();
    MonitorCapture log;
    CQRXFilterArtefacts filter;
    CObjPtCloud result;
    ASSERT_EQ(filter.FilterCloudArtefacts(source, result), 0);
    // Counts the certain points of the sphere. The bound x < 30 leaves out the outlier cluster,
    // which begins at x = 40.
    int certain = 0;
    for (const CORVAPt& p : source.m_vPoints)
        certain += p.tag >= 2 && p.x < 30.0f;
    int kept = 0;
    for (const CORVAPt& p : result.m_vPoints) {
        const float r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        // Neither artefacts nor outliers are left.
        ASSERT_LT(std::fabs(r - 12.0f), 0.5f);
        // Normals recomputed from the neighbourhood: close to radial.
        EXPECT_GT((p.x * p.nx + p.y * p.ny + p.z * p.nz) / r, 0.95f);
        kept += p.tag >= 2;
    }
    // Not one certain surface point may be lost; the loop above has already shown that nothing far
    // from the surface is among those kept.
    EXPECT_EQ(kept, certain);
    // The uncertain points near the surface mostly survive.
    EXPECT_GT(result.GetNumPoints() - kept, 100);
    // One split, between the quadric steps.
    const std::string& text = log.Text();
    const size_t split = text.find("Result: ");
    ASSERT_NE(split, std::string::npos);
    EXPECT_EQ(text.find("Result: ", split + 1), std::string::npos);

    // The fast filter keeps the surface with its artefacts' neighbours and
    // drops what lies apart: the outliers and the lifted artefacts.
    int apart = 20;
    // Adds the lifted points to the 20 outliers. The bound of 2 mm lies well between the 0.15 mm a
    // surface point can be off and the lift of about 4 mm.
    for (const CORVAPt& p : source.m_vPoints)
        apart += p.x < 30.0f && std::fabs(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z) - 12.0f) > 2.0f;
    CObjPtCloud fast;
    ASSERT_EQ(filter.FilterCloudFast(source, fast), 0);
    // The exact count means that the fast filter removes what is separate and nothing else;
    // jittered points near the surface stay, unlike in the full chain, which tests them one by
    // one.
    EXPECT_EQ(fast.GetNumPoints(), source.GetNumPoints() - apart);
}

TEST(CQRXFilterArtefactsTest, FiltersGiveTheSameResultOnOneAndOnSixteenThreads)
{
    CObjPtCloud source = ScanLikeSphere();
    const std::vector<CloudOperation> runs = {
        kSmoothNormals,
        kBorder4,
        [](CQRXFilterArtefacts& f, CObjPtCloud& s, CObjPtCloud& d) { return f.QuadricFilterCloud(s, d, 4, 6, 0.3f); },
        [](CQRXFilterArtefacts& f, CObjPtCloud& s, CObjPtCloud& d) { return f.FilterCloudArtefacts(s, d); },
        [](CQRXFilterArtefacts& f, CObjPtCloud& s, CObjPtCloud& d) { return f.KeepLargestPart(s, d, 2.5f); },
        [](CQRXFilterArtefacts& f, CObjPtCloud& s, CObjPtCloud& d) { return f.FilterCloudFast(s, d); },
    };
    // The same source cloud and filter object serve both runs, so the thread count is the one
    // thing deliberately changed between them.
    for (size_t k = 0; k < runs.size(); ++k) {
        SCOPED_TRACE(k);
        CObjPtCloud one;
        CObjPtCloud sixteen;
        std::string oneLog;
        CQRXFilterArtefacts filter;
        {
            // The inner block ends both the capture and the thread override before the second run
            // sets up its own.
            MonitorCapture log;
            const ThreadCount threads(1);
            ASSERT_EQ(runs[k](filter, source, one), 0);
            oneLog = log.Text();
        }
        {
            MonitorCapture log;
            const ThreadCount threads(16);
            ASSERT_EQ(runs[k](filter, source, sixteen), 0);
            // The logs must agree as well, which covers the number of parts reported by the
            // operations that split the cloud.
            EXPECT_EQ(log.Text(), oneLog);
        }
        // Two empty clouds would compare as equal, so the comparison below means something only
        // once this has passed.
        EXPECT_GT(one.GetNumPoints(), 0);
        // No tolerance is given, so positions and normals must agree to the last bit: sums have to
        // be taken in the same order however the points are shared out among threads.
        EXPECT_TRUE(SamePoints(one, sixteen));
    }
}

TEST(CQRXFilterArtefactsTest, HeapsOfDuplicatesSplitAlikeOnAnyThreadCount)
{
    // Two heaps of 2000 coincident points: every point neighbours its whole
    // heap.
    CObjPtCloud source = Plane(5, 5, kInterior);
    // The tag is a running number here, so that the result can be traced to its source points. The
    // heaps are 20 mm apart and equal in size, and the first one holds the earlier points.
    for (int i = 0; i < 4000; ++i)
        source.AddPoint(MakePt(i < 2000 ? 20.0f : 40.0f, 20.0f, 0.0f, 0, 0, 1, i));
    source.ComputeBoundingBox();
    for (const int threads : {1, 16}) {
        SCOPED_TRACE(threads);
        const ThreadCount count(threads);
        MonitorCapture log;
        CQRXFilterArtefacts filter;
        CObjPtCloud result;
        ASSERT_EQ(filter.KeepLargestPart(source, result, 2.0f), 0);
        // The raster of 25 points and the two heaps make three parts.
        EXPECT_TRUE(log.Contains("Result: 3 parts\n"));
        ASSERT_EQ(result.GetNumPoints(), 2000);
        EXPECT_EQ(result.m_vPoints[0].tag, 0);
        // Tags 0 and 1999 at the two ends, in a result of 2000 points, show that the first heap
        // won the tie and that its points kept their order.
        EXPECT_EQ(result.m_vPoints[1999].tag, 1999);
    }
}

// The artefact chain step by step through the public operations, each on
// its own cloud (and with it, its own grid).
int ChainStepByStep(CQRXFilterArtefacts& filter, CObjPtCloud& source, CObjPtCloud& destination)
{
    // The two clouds take turns as source and destination, so each is cleared before it is filled
    // again.
    CObjPtCloud first;
    CObjPtCloud second;
    // The radii are multiples of the average point distance. It is measured anew on the output of
    // each step, since dropping points changes the spacing. Statuses are combined with a bitwise
    // or, so one failed step leaves the total non-zero.
    int status = filter.SmoothCloudNormals(source, first, 6.0f * source.GetAveragePointDistanceKeepingGrids(), 6);
    float avg = first.GetAveragePointDistanceKeepingGrids();
    status |= filter.QuadricFilterCloud(first, second, 6.0f * avg, 6, 3.0f * avg);
    first.Clear();
    status |= filter.KeepLargestPart(second, first, 2.0f * second.GetAveragePointDistanceKeepingGrids());
    // Search radius and distance limit, both in point distances. The passes grow stricter: at a
    // spacing of 1 mm they use 4 and 2 mm, then 3 and 1 mm, then 2 and 0.5 mm.
    const float factors[3][2] = {{4.0f, 2.0f}, {3.0f, 1.0f}, {2.0f, 0.5f}};
    // The largest part was written to first, so that is where the passes begin reading.
    CObjPtCloud* from = &first;
    CObjPtCloud* to = &second;
    for (const auto& factor : factors) {
        to->Clear();
        // Has to be read from the current source before the pass, because the cloud behind this
        // pointer changes with each swap.
        avg = from->GetAveragePointDistanceKeepingGrids();
        status |= filter.QuadricFilterCloud(*from, *to, factor[0] * avg, 6, factor[1] * avg);
        std::swap(from, to);
    }
    // After three swaps the pointer stands on second, the output of the last pass. Normals are
    // recomputed at the end so that dropped points no longer influence them.
    status |= filter.SmoothCloudNormals(*from, destination, 6.0f * from->GetAveragePointDistanceKeepingGrids(), 6);
    return status;
}

// A sphere of fewer than 500 points (whose spacing is searched
// exhaustively), every fifth point uncertain and lifted or jittered.
CObjPtCloud SmallScanLikeSphere()
{
    // Radius 5 gives 15 rings and roughly 320 points, which keeps the cloud under the bound of
    // 500.
    CObjPtCloud cloud = Sphere(5.0f, 0.05f, 3);
    SeededRandom random(13);
    MarkUncertain(cloud, 5, 4, 1.5f, random);
    // Needed once more after the lifting, which carried points outside the box computed for the
    // plain sphere.
    cloud.ComputeBoundingBox();
    return cloud;
}

// Merged stump scans with uncertain points lifted off the surface and a heap
// of outliers (tags 1 and 100 mixed); below.
CObjPtCloud MergedStumpWithArtefacts();

// The cloud is given as a function, so it is built when its test runs and not while the cases are
// being registered.
struct ChainCase {
    const char* name;
    std::function<CObjPtCloud()> cloud;
    // The stored box is left smaller than the points (a stale box).
    bool staleBox;
};

class ArtefactChainTest : public ::testing::TestWithParam<ChainCase> {};

// FilterCloudArtefacts searches its later steps through the input's grid;
// it must give what the steps give on their own clouds (the last normals up
// to the rounding of their sums).
TEST_P(ArtefactChainTest, TheChainGivesWhatTheStepsGiveOneByOne)
{
    CObjPtCloud source = GetParam().cloud();
    if (GetParam().staleBox) {
        float box[6];
        source.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        // Cuts a fifth off the x range at its upper end. For the sphere with its outliers the
        // range then ends near 30, so the cluster at x = 40 and beyond lies outside the stored box
        // but is still among the points.
        source.SetBoundingBox(box[0], box[0] + 0.8f * (box[1] - box[0]), box[2], box[3], box[4], box[5]);
    }
    for (const int threads : {1, 16}) {
        SCOPED_TRACE(threads);
        const ThreadCount count(threads);
        CObjPtCloud chained;
        CObjPtCloud stepped;
        std::string chainLog;
        {
            MonitorCapture log;
            // Both runs work on a copy of their own, so whatever one of them caches in its input
            // cannot help or disturb the other.
            CObjPtCloud input = source;
            ASSERT_EQ(CQRXFilterArtefacts().FilterCloudArtefacts(input, chained), 0);
            chainLog = log.Text();
        }
        MonitorCapture log;
        CObjPtCloud input = source;
        CQRXFilterArtefacts filter;
        ASSERT_EQ(ChainStepByStep(filter, input, stepped), 0);
        // Equal logs mean that chain and single steps found the same number of parts on the way,
        // not merely the same final points.
        EXPECT_EQ(log.Text(), chainLog);
        EXPECT_GT(chained.GetNumPoints(), 100);
        // The tolerance loosens the normals alone; the choice of points, their order, positions,
        // colours and tags must match exactly.
        EXPECT_TRUE(SamePoints(chained, stepped, 1e-6f));
    }
}

INSTANTIATE_TEST_SUITE_P(Clouds, ArtefactChainTest,
                         ::testing::Values(ChainCase{"ScanLikeSphere", ScanLikeSphere, false},
                                           ChainCase{"FewPoints", SmallScanLikeSphere, false},
                                           ChainCase{"MergedStump", MergedStumpWithArtefacts, false},
                                           ChainCase{"StaleBox", ScanLikeSphere, true}),
                         [](const ::testing::TestParamInfo<ChainCase>& info) { return info.param.name; });

// KeepLargestPart joins neighbours on all threads; its part must be the one
// the flood fill from the first unlabelled point finds (GrowPart), also
// among many parts of equal size.
TEST(CQRXFilterArtefactsTest, TheLargestPartIsTheOneTheFloodFillFinds)
{
    SeededRandom random(3);
    CObjPtCloud source;
    // Scattered points: chains and clumps of every size at this radius.
    for (int i = 0; i < 6000; ++i)
        source.AddPoint(MakePt(random.Uniform(0, 60), random.Uniform(0, 60), random.Uniform(0, 6), 0, 0, 1, i));
    source.ComputeBoundingBox();
    // With 6000 points in 21600 mm³, a point away from the faces has on average about 0.8, 2 and
    // 4.8 neighbours at these radii. The parts thus range from scattered crumbs to long connected
    // networks.
    for (const float radius : {0.9f, 1.2f, 1.6f}) {
        SCOPED_TRACE(radius);
        CQRXFilterArtefacts filter;
        // One label per source point, with -1 for points that belong to no part yet.
        std::vector<int> labels(source.m_vPoints.size(), -1);
        std::vector<int> sizes;
        std::vector<CORVAPt*> stack;
        std::vector<CORVAPt*> scratch;
        for (size_t i = 0; i < source.m_vPoints.size(); ++i) {
            if (labels[i] >= 0)
                continue;
            const int label = static_cast<int>(sizes.size());
            // GrowPart expects its seed to be labelled and on the stack already. Labels are handed
            // out in the order of the parts' first points, so label and index into sizes agree.
            labels[i] = label;
            stack.push_back(&source.m_vPoints[i]);
            sizes.push_back(filter.GrowPart(scratch, source, labels, label, stack, radius));
        }
        size_t largest = 0;
        // Strictly greater, so among equal parts the one found first stays, which is the one with
        // the earliest source point. KeepLargestPart has to settle ties in the same way.
        for (size_t part = 1; part < sizes.size(); ++part)
            if (sizes[part] > sizes[largest])
                largest = part;
        CObjPtCloud expected;
        // Copied in source order, as KeepLargestPart is expected to do. The running tags make a
        // wrong choice of part visible in the comparison.
        for (size_t i = 0; i < source.m_vPoints.size(); ++i)
            if (labels[i] == static_cast<int>(largest))
                expected.AddPoint(source.m_vPoints[i]);
        // Makes sure that there really are many parts to choose from.
        ASSERT_GT(sizes.size(), 10u);
        for (const int threads : {1, 16}) {
            const ThreadCount count(threads);
            MonitorCapture log;
            CObjPtCloud result;
            ASSERT_EQ(filter.KeepLargestPart(source, result, radius), 0);
            EXPECT_TRUE(log.Contains("Result: " + std::to_string(sizes.size()) + " parts\n"));
            EXPECT_TRUE(SamePoints(result, expected));
        }
    }
}

// ---- scans of the synthetic range scanner -------------------------------------------------

// The eight scans of the stump, border-weighted (half-size 2), with raster
// normals, moved onto the model by their true poses.
std::vector<CObjPtCloud> PreparedStumpScans()
{
    orvena::test::RangeScannerSetup setup;
    setup.depthNoise = 0.005f;
    const orvena::test::RangeScanner scanner(setup);
    std::vector<orvena::test::RangeScan> scans = scanner.ScanAll();
    // Sized in advance, so each scan can be written straight into its own slot by index.
    std::vector<CObjPtCloud> prepared(scans.size());
    CQRXTools tools;
    for (size_t i = 0; i < scans.size(); ++i) {
        CObjPtCloud weighted;
        // EXPECT is used here because the ASSERT macros return without a value and so cannot stand
        // in a function that returns one.
        EXPECT_EQ(tools.FilterCloudBorder(scans[i].cloud, weighted, 2), 0);
        EXPECT_EQ(tools.PrepareCloud(weighted, prepared[i]), 0);
        // The cloud is transformed in place, and after the raster steps, so that all scans end up
        // in the model's frame and can be merged.
        CORVAPtCloudFunc().TransformCloud(prepared[i], prepared[i], scans[i].truth.R, scans[i].truth.T);
    }
    return prepared;
}

// Points in the heap beside the stump, and every how many surface points
// one is lifted.
constexpr int kStumpHeap = 30;
// Lifts points 0, 97, 194 and so on, about one in a hundred. The test further down repeats this
// step to find them again, so both must use the same constant.
constexpr size_t kStumpLiftStep = 97;

CObjPtCloud MergedStumpWithArtefacts()
{
    std::vector<CObjPtCloud> scans = PreparedStumpScans();
    // The list points into the vector of scans, which must therefore keep its size until the merge
    // is done.
    std::vector<CObjPtCloud*> list;
    for (CObjPtCloud& scan : scans)
        list.push_back(&scan);
    CObjPtCloud merged;
    EXPECT_EQ(CQRXTools().MergeClouds(list, merged, 0.5f * scans[0].GetAveragePointDistance()), 0);
    // Taken before the heap is appended, so that the lifting loop stays within the surface points
    // and the heap remains at the end of the cloud.
    const int surface = merged.GetNumPoints();
    // A loose heap of certain points beside the stump, and uncertain points
    // lifted 2 mm off it along their normals.
    SeededRandom random(5);
    for (int i = 0; i < kStumpHeap; ++i)
        merged.AddPoint(MakePt(random.Uniform(25, 26), random.Uniform(0, 1), random.Uniform(15, 16), 0, 0, 1, 100));
    for (size_t i = 0; i < static_cast<size_t>(surface); i += kStumpLiftStep) {
        CORVAPt& p = merged.m_vPoints[i];
        p.tag = 1;
        p.x += 2.0f * p.nx;
        p.y += 2.0f * p.ny;
        p.z += 2.0f * p.nz;
    }
    merged.ComputeBoundingBox();
    return merged;
}

TEST(CQRXFilterArtefactsTest, MergedStumpScansLoseTheirArtefactsAndKeepTheSurface)
{
    CObjPtCloud merged = MergedStumpWithArtefacts();
    // Relies on the heap being the last kStumpHeap points of the cloud.
    const int surface = merged.GetNumPoints() - kStumpHeap;
    ASSERT_GT(surface, 1000);
    std::vector<size_t> lifted;
    for (size_t i = 0; i < static_cast<size_t>(surface); i += kStumpLiftStep)
        lifted.push_back(i);
    // The lifted points are later looked up by the coordinates in this copy, which also proves
    // that the filter does not alter its input.
    const CObjPtCloud before = merged;

    CQRXFilterArtefacts filter;
    CObjPtCloud result;
    ASSERT_EQ(filter.FilterCloudArtefacts(merged, result), 0);
    EXPECT_TRUE(SamePoints(merged, before));
    for (const size_t i : lifted) {
        const CORVAPt& p = before.m_vPoints[i];
        // The chain drops points but does not move them, so a lifted point that survived would be
        // found at exactly these coordinates.
        EXPECT_FALSE(Contains(result, p.x, p.y, p.z));
    }
    for (const CORVAPt& p : result.m_vPoints) {
        // The heap lies between x = 25 and x = 26, so this bound catches any of it that is left.
        ASSERT_LT(p.x, 20.0f);
        EXPECT_NEAR(p.nx * p.nx + p.ny * p.ny + p.nz * p.nz, 1.0f, 1e-4f);
    }
    // The lifted points make up about one per cent of the surface, which leaves the filter some
    // nine per cent for other uncertain points it may drop.
    EXPECT_GT(result.GetNumPoints(), surface * 9 / 10);
}

TEST(CQRXFilterArtefactsTest, TheBorderOfAPreparedScanMovesAtMostOneMillimetre)
{
    std::vector<CObjPtCloud> scans = PreparedStumpScans();
    CObjPtCloud& scan = scans[0];
    CQRXFilterArtefacts filter;
    CObjPtCloud result;
    const float avg = scan.GetAveragePointDistanceKeepingGrids();
    // The radius follows the spacing of the scan, whereas the shift limit is a fixed length of 1
    // mm.
    ASSERT_EQ(filter.SmoothBorderCloud(scan, result, 4.0f * avg, 3, 1.0f), 0);
    // Same order: the certain points are the same records, the uncertain
    // ones (those with neighbours enough) moved along their normal.
    size_t j = 0;
    int moved = 0;
    for (const CORVAPt& p : scan.m_vPoints) {
        // The whole result has been matched; the remaining scan points were dropped.
        if (j == result.m_vPoints.size())
            break;
        const CORVAPt& q = result.m_vPoints[j];
        if (p.tag >= 2) {
            // Certain points are never dropped, so the next record of the result has to be this
            // very point.
            ASSERT_EQ(q.x, p.x);
            ASSERT_EQ(q.z, p.z);
            ++j;
            continue;
        }
        // The filter changes neither normal nor tag, so a difference in them means that the record
        // belongs to a later scan point. The walk then moves on in the scan and keeps its place in
        // the result.
        if (q.nx != p.nx || q.ny != p.ny || q.nz != p.nz || q.tag != p.tag)
            continue;   // dropped
        const float d[3] = {q.x - p.x, q.y - p.y, q.z - p.z};
        EXPECT_LE(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 1.0f + 1e-5f);
        moved += d[0] != 0.0f || d[1] != 0.0f || d[2] != 0.0f;
        ++j;
    }
    // Each record of the result was matched to a scan point in order, so nothing was added or
    // rearranged.
    EXPECT_EQ(j, result.m_vPoints.size());
    // Without this the test would also pass if the filter moved nothing at all.
    EXPECT_GT(moved, 0);
}

// ---- the commands -----------------------------------------------------------------------------

namespace cmd = orvena::scanners::cmd;

// Sets up the artefact commands and a known setting for keeping the old data. The application
// object is shared by all tests, so the value found is saved in the initialiser list, before the
// body overwrites it, and put back by the destructor.
class ArtefactFilterCommandTest : public orvena::test::ScannerCommandTest {
protected:
    ArtefactFilterCommandTest() : savedKeep(CORVAApp::GetCurrent()->m_Settings.m_nKOD)
    {
        orvena::scanners::RegisterArtefactFilterCommands();
        CORVAApp::GetCurrent()->m_Settings.m_nKOD = 0;
    }
    ~ArtefactFilterCommandTest() override { CORVAApp::GetCurrent()->m_Settings.m_nKOD = savedKeep; }

    // The sphere with a point far from everything.
    static CObjPtCloud Scan()
    {
        CObjPtCloud cloud = ScanLikeSphere();
        // The added point is 44 mm or more from the rest, so it has no neighbours, and its tag
        // marks it as certain.
        Append(cloud, MakePt(0, 0, 60, 0, 0, 1, kInterior));
        return cloud;
    }

    // Answers the quadric dialog after checking its presets.
    void AnswerQuadric(bool ok, bool keepPreset, bool keep, float search = 6.0f, float distance = 3.0f)
    {
        // The answer is queued now and used when the command opens the dialog, hence the capture
        // by value: the arguments of this call are gone by then.
        log.services.ui.ExpectDialog(CQRXQuadFilterDlg::IDD, [=](orvena::platform::DialogModel& m) {
            EXPECT_EQ(m.GetFloat(CQRXQuadFilterDlg::IDC_SEARCH_RADIUS), 6.0);
            EXPECT_EQ(m.GetFloat(CQRXQuadFilterDlg::IDC_MAX_DISTANCE), 3.0);
            // The preset of the check box follows the application setting: off at 0, as the
            // fixture leaves it, and on at 1.
            EXPECT_EQ(m.GetBool(CQRXQuadFilterDlg::IDC_KEEP_OLD_DATA), keepPreset);
            m.SetFloat(CQRXQuadFilterDlg::IDC_SEARCH_RADIUS, search);
            m.SetFloat(CQRXQuadFilterDlg::IDC_MAX_DISTANCE, distance);
            m.SetBool(CQRXQuadFilterDlg::IDC_KEEP_OLD_DATA, keep);
            // True stands for OK and false for Cancel. The fields are filled in either way, so a
            // cancelled command has values it must ignore.
            return ok;
        });
    }

    int savedKeep;
};

struct CommandCase {
    const char* name;
    int id;
    bool asks;   // the quadric dialog, answered with factors 5 and 2
    const char* undoLabel;
    const char* status;
    const char* logLine;   // before "%d points"
    const char* timer;
    // The filter the command must have run, on a copy of the scan.
    std::function<int(CQRXFilterArtefacts&, CObjPtCloud&, CObjPtCloud&, float avg)> expected;
};

// The fixture already derives from a test class, so the parameter comes in through the interface
// alone instead of through TestWithParam, which would bring in a second test base.
class ArtefactFilterCommandTableTest : public ArtefactFilterCommandTest,
                                       public ::testing::WithParamInterface<CommandCase> {};

TEST_P(ArtefactFilterCommandTableTest, TheFilteredCloudReplacesTheScanAndUndoBringsItBack)
{
    const CommandCase& c = GetParam();
    CObjPtCloud* scan = Add(Scan(), "Scan");
    scan->SetStatus("Imported");
    scan->SetDisplayMode(dispPolyline);
    // Other objects in the selection pass without a message.
    CObjTriMesh* mesh = Add(MakeTetrahedron(), "Mesh");

    // The expected result is computed on a copy and before the command runs, so that the scan in
    // the document stays untouched until then.
    CObjPtCloud copy = *scan;
    CObjPtCloud expected;
    CQRXFilterArtefacts filter;
    ASSERT_EQ(c.expected(filter, copy, expected, copy.GetAveragePointDistance()), 0);

    // The answer must be waiting before the command starts, since the dialog opens during the run.
    if (c.asks)
        AnswerQuadric(true, false, false, 5.0f, 2.0f);
    Run(c.id, {mesh, scan});
    EXPECT_TRUE(log.services.ui.Done());

    const std::vector<CORVAObject*> results = WithStatus(c.status);
    ASSERT_EQ(results.size(), 1u);
    auto* result = dynamic_cast<CObjPtCloud*>(results[0]);
    ASSERT_NE(result, nullptr);
    // The mesh and the filtered cloud; the scan has left the document and is held by the undo
    // step.
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(result->GetName(), "Scan");
    EXPECT_EQ(result->GetDisplayMode(), dispPolyline);
    EXPECT_TRUE(SamePoints(*result, expected));
    EXPECT_TRUE(log.Contains(std::string(c.logLine) + std::to_string(expected.GetNumPoints()) + " points\n\n"));
    EXPECT_TRUE(log.Contains(std::string(c.timer) + ": "));
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), c.undoLabel);
    ASSERT_EQ(doc.m_Undo.GetRemovedObjects().size(), 1u);
    // The very same object and not a copy, which is why the scan pointer can still be used here
    // and after the undo.
    EXPECT_EQ(doc.m_Undo.GetRemovedObjects()[0], scan);

    doc.m_Undo.Undo();
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(WithStatus(c.status).size(), 0u);
    ASSERT_EQ(WithStatus("Imported").size(), 1u);
    EXPECT_EQ(WithStatus("Imported")[0], scan);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ArtefactFilterCommandTableTest,
    ::testing::Values(CommandCase{"FilterArtefacts", cmd::FilterRangeArtefacts, false, "Filter Artefacts", "Filtered",
                                  "Filtered cloud contains ", "Filtering Artefacts",
                                  [](CQRXFilterArtefacts& f, CObjPtCloud& s, CObjPtCloud& d, float) {
                                      // The average distance is not needed here: the chain
                                      // measures the spacing itself at each step.
                                      return f.FilterCloudArtefacts(s, d);
                                  }},
                      CommandCase{"SmoothNormals", cmd::SmoothRangeNormals, false, "Smooth normals", "Smoothed Normals",
                                  "Filtered cloud contains ", "Smoothing normals",
                                  [](CQRXFilterArtefacts& f, CObjPtCloud& s, CObjPtCloud& d, float avg) {
                                      return f.SmoothCloudNormals(s, d, 6.0f * avg, 6);
                                  }},
                      CommandCase{"QuadricFilter", cmd::QuadricFilterRange, true, "Quadric Filter", "Quadric filtered",
                                  "Quadric filtered cloud contains ", "Quadric filtering",
                                  [](CQRXFilterArtefacts& f, CObjPtCloud& s, CObjPtCloud& d, float avg) {
                                      // The radius is the factor 5 from the dialog times the
                                      // spacing. The distance factor 2 typed into the same dialog
                                      // has no effect in this command, which runs without a limit.
                                      return f.QuadricFilterCloud(s, d, 5.0f * avg, 6, -1.0f);
                                  }},
                      CommandCase{"QuadricFilterLimited", cmd::QuadricFilterRangeLimited, true, "Quadric Filter",
                                  "Quadric filtered", "Quadric filtered cloud contains ", "Quadric filtering",
                                  [](CQRXFilterArtefacts& f, CObjPtCloud& s, CObjPtCloud& d, float avg) {
                                      // Here both answers count: with a spacing of 1 mm the radius
                                      // is 5 mm and the limit 2 mm.
                                      return f.QuadricFilterCloud(s, d, 5.0f * avg, 6, 2.0f * avg);
                                  }},
                      CommandCase{"RemoveOutliers", cmd::RemoveRangeOutliers, false, "Remove Outliers",
                                  "Outliers removed", "Filtered cloud contains ", "Removing outliers",
                                  [](CQRXFilterArtefacts& f, CObjPtCloud& s, CObjPtCloud& d, float avg) {
                                      return f.KeepLargestPart(s, d, 2.0f * avg);
                                  }},
                      CommandCase{"SmoothBorderpoints", cmd::SmoothRangeBorderpoints, false, "Smooth Borderpoints",
                                  "Border smoothed", "Filtered cloud contains ", "Smoothing borderpoints",
                                  [](CQRXFilterArtefacts& f, CObjPtCloud& s, CObjPtCloud& d, float avg) {
                                      return f.SmoothBorderCloud(s, d, 4.0f * avg, 3, 1.0f);
                                  }}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

TEST_F(ArtefactFilterCommandTest, SmoothNormalsDropsTheIsolatedPoint)
{
    CObjPtCloud* scan = Add(Scan(), "Scan");
    const int before = scan->GetNumPoints();
    Run(cmd::SmoothRangeNormals, {scan});
    const std::vector<CORVAObject*> results = WithStatus("Smoothed Normals");
    ASSERT_EQ(results.size(), 1u);
    const auto& result = dynamic_cast<const CObjPtCloud&>(*results[0]);
    // Just the lone point goes. The 20 outliers lie in a cube of 2 mm and have each other, and the
    // points lifted by 4 mm still reach the sphere within six spacings of about 1 mm.
    EXPECT_EQ(result.GetNumPoints(), before - 1);
    EXPECT_FALSE(Contains(result, 0, 0, 60));
}

TEST_F(ArtefactFilterCommandTest, CancelInTheQuadricDialogChangesNothing)
{
    CObjPtCloud* scan = Add(Scan(), "Scan");
    // An earlier step keeps a removed object; it must survive.
    doc.BeginUndoStep("Earlier");
    // Taken out of the object list first and then handed to the undo step, the same state a real
    // replacing command leaves behind.
    CObjPtCloud* removed = Add(Plane(3, 3, kInterior), "Removed");
    doc.GetObjects().RemoveById(removed->GetId());
    doc.m_Undo.AddRemovedObject(removed);

    for (const int id : {cmd::QuadricFilterRange, cmd::QuadricFilterRangeLimited}) {
        SCOPED_TRACE(id);
        AnswerQuadric(false, false, false);
        Run(id, {scan});
        EXPECT_TRUE(log.services.ui.Done());
        EXPECT_EQ(Count(), 1);
        EXPECT_EQ(doc.GetObjects().GetFirst(), scan);
        // The label and the removed object of the earlier step are still there, so the command
        // must not begin its own undo step until the dialog has been confirmed.
        EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Earlier");
        ASSERT_EQ(doc.m_Undo.GetRemovedObjects().size(), 1u);
        EXPECT_EQ(doc.m_Undo.GetRemovedObjects()[0], removed);
        // The log covers both commands so far, and neither may have started its timer.
        EXPECT_FALSE(log.Contains("Quadric filtering"));
    }
}

TEST_F(ArtefactFilterCommandTest, TheQuadricFiltersKeepTheScanWhenAsked)
{
    CORVAApp::GetCurrent()->m_Settings.m_nKOD = 1;
    CObjPtCloud* scan = Add(Scan(), "Scan");
    AnswerQuadric(true, true, true);
    Run(cmd::QuadricFilterRangeLimited, {scan});
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_EQ(Count(), 2);
    // The scan keeps its place at the front, and the filtered cloud joins it as a second object.
    EXPECT_EQ(doc.GetObjects().GetFirst(), scan);
    EXPECT_EQ(WithStatus("Quadric filtered").size(), 1u);
    // Nothing was replaced, so the undo step has no removed object to bring back.
    EXPECT_TRUE(doc.m_Undo.GetRemovedObjects().empty());
}

TEST_F(ArtefactFilterCommandTest, AOnePointCloudGivesAnEmptyCloud)
{
    CObjPtCloud one;
    Append(one, MakePt(1, 2, 3, 0, 0, 1, kInterior));
    CObjPtCloud* scan = Add(one, "Scan");
    Run(cmd::RemoveRangeOutliers, {scan});
    const std::vector<CORVAObject*> results = WithStatus("Outliers removed");
    // An empty result is still a result: the command adds it and logs 0 points instead of
    // stopping.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(dynamic_cast<const CObjPtCloud&>(*results[0]).GetNumPoints(), 0);
    EXPECT_TRUE(log.Contains("Filtered cloud contains 0 points\n\n"));
    EXPECT_EQ(scan->GetCachedCloudGrid(), nullptr);
}

}   // namespace
