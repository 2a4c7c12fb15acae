// The out-of-core cloud tools: the cylinder merge with its used flags, the
// normal test of every neighbourhood, the limited smoothing, and the three
// commands through the scripted user interface with Undo.

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "../ScannerCommandTest.h"
#include "core/CORVAApp.h"
#include "core/CORVAPt.h"
#include "core/CORVASettings.h"
#include "objects/CObjPtCloud.h"
#include "platform/CQRXSmoothingDlg.h"
#include "platform/StandardDialogs.h"
#include "scanners/outofcore/CWU_Tools.h"
#include "scanners/outofcore/OutOfCoreCloudCommands.h"
#include "scanners/range/CQRXTools.h"

namespace {

namespace cmd = orvena::scanners::cmd;
namespace pdlg = orvena::platform::dlg;
using orvena::platform::DialogModel;

// Position, normal and tag in the order of the brace lists below. The merge uses the tag as the
// point's weight.
struct Rec {
    float x, y, z;
    float nx, ny, nz;
    int32_t tag;
};

CObjPtCloud MakeCloud(const std::vector<Rec>& records)
{
    CObjPtCloud cloud;
    for (const Rec& r : records) {
        const float p[3] = {r.x, r.y, r.z};
        const float n[3] = {r.nx, r.ny, r.nz};
        cloud.AddPoint(CORVAPt::At(p, r.tag, n));
    }
    // The points are added one by one, so the normals flag and the bounding box are set by hand
    // before the cloud reaches a tool.
    cloud.m_bHasNormals = 1;
    cloud.ComputeBoundingBox();
    return cloud;
}

// A w x h grid of spacing s in the plane z = height(x, y), normals n, tags t.
template <class Height>
CObjPtCloud MakeSheet(int w, int h, float s, float nz, int32_t tag, Height height)
{
    std::vector<Rec> records;
    // Rows run outermost, so the point at row r and column c has index r * w + c. The height
    // function gets both the coordinates and the grid indices.
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const float x = s * static_cast<float>(c);
            const float y = s * static_cast<float>(r);
            records.push_back({x, y, height(x, y, r, c), 0.0f, 0.0f, nz, tag});
        }
    return MakeCloud(records);
}

CObjPtCloud FlatSheet(int w, int h, float s, float z, float nz, int32_t tag)
{
    return MakeSheet(w, h, s, nz, tag, [z](float, float, int, int) { return z; });
}

float Dist(const CORVAPt& a, const CORVAPt& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// ---- merge --------------------------------------------------------------------------

TEST(CWU_MergeTest, CylinderNeighbourhoodsReachAlongTheNormalAndUsedPointsCountAgain)
{
    // The cases are written in multiples of r, so each distance can be read directly against the
    // radius.
    const float r = 0.5f;
    struct Case {
        const char* what;
        std::vector<Rec> points;
        float radius, halfLength;
        std::vector<Rec> expected;   // positions and tags; normals all +z
    };
    // In the first case B is 2r = 1 away along the normal, within the half-length of 1.5, and the
    // merged height is (10 * 0 + 30 * 1) / 40 = 0.75 = 1.5r. In the second A takes B and gives
    // 0.4r. B then starts no neighbourhood of its own, but C, 0.8r from it, averages both to (0.8r
    // + 1.6r) / 2 = 1.2r. A and C are 1.6r apart and never meet.
    const std::vector<Case> cases = {
        // B lies on the seed's normal line within the half-length and joins it
        // (tag-weighted mean, tag = 40 / 2); C lies beside it and stays alone.
        {"along the normal",
         {{0, 0, 0, 0, 0, 1, 10}, {0, 0, 2 * r, 0, 0, 1, 30}, {2 * r, 0, 0, 0, 0, 1, 7}},
         r,
         3 * r,
         {{0, 0, 1.5f * r, 0, 0, 1, 20}, {2 * r, 0, 0, 0, 0, 1, 7}}},
        // B is used by A's neighbourhood but still counts in C's.
        {"used points count again",
         {{0, 0, 0, 0, 0, 1, 1}, {0.8f * r, 0, 0, 0, 0, 1, 1}, {1.6f * r, 0, 0, 0, 0, 1, 1}},
         r,
         3 * r,
         {{0.4f * r, 0, 0, 0, 0, 1, 1}, {1.2f * r, 0, 0, 0, 0, 1, 1}}},
        // Below 0 the cylinder shrinks to its axis point: every point alone.
        {"negative sizes",
         {{0, 0, 0, 0, 0, 1, 5}, {0.1f, 0, 0, 0, 0, 1, 6}},
         -1.0f,
         -1.0f,
         {{0, 0, 0, 0, 0, 1, 5}, {0.1f, 0, 0, 0, 0, 1, 6}}},
        // Opposite normals never meet; a weight sum of 0 and a normal of zero
        // length (which finds nothing, not even itself) make no point.
        {"normal test and weights",
         {{0, 0, 0, 0, 0, 1, 4}, {0, 0, 0, 0, 0, -1, 8}, {5, 0, 0, 0, 0, 1, 0}, {9, 0, 0, 0, 0, 0, 3}},
         r,
         3 * r,
         {{0, 0, 0, 0, 0, 1, 4}, {0, 0, 0, 0, 0, -1, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CObjPtCloud cloud = MakeCloud(c.points);
        CObjPtCloud out;
        CWU_Tools tools;
        ASSERT_EQ(tools.DoMergeScansEx({&cloud}, out, c.radius, c.halfLength), 0);
        // The sizes have to agree before the loop indexes both lists. The output is expected in
        // the order of the points that start the neighbourhoods.
        ASSERT_EQ(out.m_vPoints.size(), c.expected.size());
        for (size_t k = 0; k < c.expected.size(); ++k) {
            const CORVAPt& p = out.m_vPoints[k];
            const Rec& e = c.expected[k];
            EXPECT_NEAR(p.x, e.x, 1e-5f);
            EXPECT_NEAR(p.y, e.y, 1e-5f);
            EXPECT_NEAR(p.z, e.z, 1e-5f);
            EXPECT_NEAR(p.nz, e.nz, 1e-6f);
            EXPECT_EQ(p.tag, e.tag);
        }
    }
}

TEST(CWU_MergeTest, UnweightedScansMergeToNothingWhileSamplingStillThins)
{
    // Tag 0 on each point makes the weight sum of each neighbourhood 0.
    CObjPtCloud scan = FlatSheet(20, 20, 0.1f, 0.0f, 1.0f, 0);
    CWU_Tools tools;
    CObjPtCloud merged, sampled;
    // The call still succeeds: an empty result is not reported as an error.
    ASSERT_EQ(tools.DoMergeScansEx({&scan}, merged, 0.15f, 0.45f), 0);
    EXPECT_EQ(merged.GetNumPoints(), 0);
    ASSERT_EQ(tools.SampleByRadius(scan, sampled, 0.15f), 0);
    EXPECT_GT(sampled.GetNumPoints(), 0);
    // The sheet has 400 points at spacing 0.1. The radius of 0.15 also reaches the diagonal
    // neighbours at about 0.141, so an inner neighbourhood holds nine points and the result must
    // shrink at least fourfold.
    EXPECT_LE(sampled.GetNumPoints(), 400 / 4);
}

TEST(CWU_MergeTest, TwoScansOfOneSurfaceGiveOnePointPerNeighbourhoodWithTheMeanTag)
{
    // The second scan lies half a spacing off and carries a lower weight.
    CObjPtCloud a = FlatSheet(30, 30, 0.1f, 0.0f, 1.0f, 100);
    // Raised by 0.01, far less than the half-length of 0.3, so the cylinders of one scan reach the
    // points of the other.
    CObjPtCloud b = MakeSheet(30, 30, 0.1f, 1.0f, 50, [](float, float, int, int) { return 0.01f; });
    for (CORVAPt& p : b.m_vPoints)
        p.x += 0.05f;
    // The points were shifted directly, so the old box no longer fits them.
    b.ComputeBoundingBox();
    CWU_Tools tools;
    CObjPtCloud one, both;
    // The single scan gives the baseline for the point count of the merge of both.
    ASSERT_EQ(tools.DoMergeScansEx({&a}, one, 0.1f, 0.3f), 0);
    ASSERT_EQ(tools.DoMergeScansEx({&a, &b}, both, 0.1f, 0.3f), 0);
    // Twice the points in the same area: about as many merged points.
    EXPECT_LT(both.GetNumPoints(), 1.3 * one.GetNumPoints());
    EXPECT_GT(both.GetNumPoints(), 0.7 * one.GetNumPoints());
    int mixed = 0;
    // A weighted mean of tags 50 and 100 cannot leave that range. A value strictly between them
    // proves that both scans contributed to the point.
    for (const CORVAPt& p : both.m_vPoints) {
        EXPECT_GE(p.tag, 50);
        EXPECT_LE(p.tag, 100);
        EXPECT_NEAR(p.nz, 1.0f, 1e-6f);
        mixed += (p.tag > 50 && p.tag < 100) ? 1 : 0;
    }
    // Without this a merge that kept the two scans apart could still pass the range checks.
    EXPECT_GT(mixed, both.GetNumPoints() / 2);
}

TEST(CWU_MergeTest, TheOlderMergeAndTheSamplingKeepOppositeSidesApart)
{
    // A thin wall: two sheets 0.02 apart facing away from each other. The
    // range tools' neighbourhoods have no normal test and mix them.
    CObjPtCloud outer = FlatSheet(10, 10, 0.1f, 0.0f, 1.0f, 100);
    // The gap of 0.02 is far below the radius of 0.12, so only the direction of the normals can
    // separate the sheets.
    CObjPtCloud inner = FlatSheet(10, 10, 0.1f, -0.02f, -1.0f, 100);
    CWU_Tools tools;
    CQRXTools range;
    CObjPtCloud merged, rangeMerged;
    ASSERT_EQ(tools.MergeClouds({&outer, &inner}, merged, 0.12f), 0);
    ASSERT_EQ(range.MergeClouds({&outer, &inner}, rangeMerged, 0.12f), 0);
    int up = 0, down = 0;
    for (const CORVAPt& p : merged.m_vPoints) {
        // Averaging +1 and -1 would give a shorter or tilted normal, which neither counter
        // accepts; the sum checked below therefore proves that no point mixes the sides.
        up += p.nz > 0.99f ? 1 : 0;
        down += p.nz < -0.99f ? 1 : 0;
        // A merged point must lie on one of the sheets; a height between them would come from
        // both.
        EXPECT_TRUE(std::fabs(p.z) < 1e-6f || std::fabs(p.z + 0.02f) < 1e-6f) << p.z;
    }
    EXPECT_GT(up, 0);
    EXPECT_GT(down, 0);
    EXPECT_EQ(up + down, merged.GetNumPoints());
    // The counterpart: one point clearly between the sheets is enough to show that the range tools
    // average across the wall.
    bool rangeMixed = false;
    for (const CORVAPt& p : rangeMerged.m_vPoints)
        rangeMixed |= p.z < -0.001f && p.z > -0.019f;
    EXPECT_TRUE(rangeMixed);

    // The sampling takes one cloud, so both sides are joined into one before the call.
    CObjPtCloud wall = outer;
    wall.m_vPoints.insert(wall.m_vPoints.end(), inner.m_vPoints.begin(), inner.m_vPoints.end());
    wall.ComputeBoundingBox();
    CObjPtCloud sampled;
    ASSERT_EQ(tools.SampleByRadius(wall, sampled, 0.12f), 0);
    for (const CORVAPt& p : sampled.m_vPoints)
        EXPECT_GT(std::fabs(p.nz), 0.99f);
}

TEST(CWU_MergeTest, ResultsAreTheSameForOneAndManyThreads)
{
    // Large enough for the parallel neighbour searches.
    CObjPtCloud a = MakeSheet(160, 160, 0.05f, 1.0f, 100, [](float x, float y, int, int) {
        return 0.2f * std::sin(3.0f * x) * std::cos(2.0f * y);
    });
    // The second scan is shifted and carries weight 1 against 100, so a different choice or order
    // of neighbours would show up in the means.
    CObjPtCloud b = a;
    for (CORVAPt& p : b.m_vPoints) {
        p.x += 0.013f;
        p.tag = 1;
    }
    b.ComputeBoundingBox();
    // The thread count is a setting of the whole process, so it is put back after the runs for the
    // tests that follow.
    const int saved = omp_get_max_threads();
    std::vector<CObjPtCloud> merged(2), sampled(2), smoothed(2);
    // Run 0 uses one thread and run 1 eight. The sampling and the smoothing get a fresh copy of
    // the cloud each time, so both runs start from the same input.
    for (int run = 0; run < 2; ++run) {
        omp_set_num_threads(run == 0 ? 1 : 8);
        CWU_Tools tools;
        ASSERT_EQ(tools.DoMergeScansEx({&a, &b}, merged[run], 0.04f, 0.12f), 0);
        CObjPtCloud source = a;
        ASSERT_EQ(tools.SampleByRadius(source, sampled[run], 0.08f), 0);
        CObjPtCloud input = a;
        ASSERT_EQ(tools.SmoothCloudLimited(input, smoothed[run], 0.12f, 3, 0.01f), 0);
    }
    omp_set_num_threads(saved);
    for (const auto* pair : {&merged, &sampled, &smoothed}) {
        const std::vector<CORVAPt>& p0 = (*pair)[0].m_vPoints;
        const std::vector<CORVAPt>& p1 = (*pair)[1].m_vPoints;
        ASSERT_EQ(p0.size(), p1.size());
        // Guards against two equal but nearly empty results passing the test.
        ASSERT_GT(p0.size(), 1000u);
        for (size_t k = 0; k < p0.size(); ++k) {
            // Compared exactly: floating-point sums depend on the order of addition, so even a
            // reordered sum could show here.
            ASSERT_EQ(p0[k].x, p1[k].x);
            ASSERT_EQ(p0[k].z, p1[k].z);
            ASSERT_EQ(p0[k].nz, p1[k].nz);
            ASSERT_EQ(p0[k].tag, p1[k].tag);
        }
    }
}

// ---- limited smoothing --------------------------------------------------------------

TEST(CWU_MergeTest, SmoothingWithoutIterationsAveragesNormalsAndTagsInPlaceInOrder)
{
    // Radius 1: N(0) = {0, 1}, N(1) = {0, 1, 2}, N(2) = {1, 2}. Point 1 sees
    // point 0's new tag, point 2 point 1's.
    CObjPtCloud cloud = MakeCloud({{0, 0, 0, 0, 0, 1, 10}, {1, 0, 0, 0, 0.6f, 0.8f, 40}, {2, 0, 0, 0, 0, 1, 100}});
    CObjPtCloud out;
    CWU_Tools tools;
    // With 0 iterations no position moves, but normals and tags are still averaged. Neighbours at
    // a distance of exactly the radius count.
    ASSERT_EQ(tools.SmoothCloudLimited(cloud, out, 1.0f, 0, 0.5f), 0);
    ASSERT_EQ(out.GetNumPoints(), 3);
    // The tags are averaged in place: (10 + 40) / 2 = 25, then (25 + 40 + 100) / 3 = 55, then (55
    // + 100) / 2 = 77.5, cut to 77. Averaging from the old tags would give 50 and 70 for the last
    // two, so the loop order is part of the result.
    EXPECT_EQ(out.m_vPoints[0].tag, 25);
    EXPECT_EQ(out.m_vPoints[1].tag, 55);
    EXPECT_EQ(out.m_vPoints[2].tag, 77);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out.m_vPoints[i].x, cloud.m_vPoints[i].x);
        EXPECT_EQ(out.m_vPoints[i].z, cloud.m_vPoints[i].z);
        const CORVAPt& p = out.m_vPoints[i];
        // The averaged normals are brought back to unit length.
        EXPECT_NEAR(p.nx * p.nx + p.ny * p.ny + p.nz * p.nz, 1.0f, 1e-5f);
        // The tilt of the middle normal has to reach both of its neighbours, whose own normals had
        // no y part.
        EXPECT_GT(p.ny, 0.0f);
    }
    // The output starts without a known average distance, marked by -1, and without a cached grid.
    EXPECT_EQ(out.m_fAvgPointDistance, -1.0f);
    EXPECT_EQ(out.GetCachedCloudGrid(), nullptr);
}

TEST(CWU_MergeTest, SmoothingMovesOnlyAlongTheInitialNormalWithinTheLimit)
{
    // A noisy sheet with tilted normals; the noise is larger than the limit.
    const float n[3] = {0.6f, 0.0f, 0.8f};
    // The remainder minus 2 runs from -2 to 2, so the heights vary by up to 0.08 either way, above
    // the largest limit of 0.03.
    CObjPtCloud cloud = MakeSheet(20, 20, 0.1f, 0.8f, 100,
                                  [](float, float, int r, int c) { return ((r * 7 + c * 13) % 5 - 2) * 0.04f; });
    for (CORVAPt& p : cloud.m_vPoints)
        p.nx = n[0];
    for (const float limit : {0.0f, 0.01f, 0.03f})
        for (const int iterations : {1, 12}) {
            SCOPED_TRACE(testing::Message() << "limit " << limit << ", iterations " << iterations);
            CObjPtCloud out;
            CWU_Tools tools;
            ASSERT_EQ(tools.SmoothCloudLimited(cloud, out, 0.25f, iterations, limit), 0);
            ASSERT_EQ(out.GetNumPoints(), cloud.GetNumPoints());
            float largest = 0.0f;
            for (size_t k = 0; k < cloud.m_vPoints.size(); ++k) {
                const CORVAPt& a = cloud.m_vPoints[k];
                const CORVAPt& b = out.m_vPoints[k];
                const float d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
                // The normal has no y part, so no point may move in y.
                EXPECT_NEAR(d[1], 0.0f, 1e-6f);
                // The y component of the cross product of displacement and normal: 0 means that
                // the point moved along its normal.
                EXPECT_NEAR(d[0] * n[2] - d[2] * n[0], 0.0f, 1e-5f);
                const float moved = Dist(a, b);
                // The limit holds for the whole way from the starting position, not for one pass;
                // twelve passes may not add up to twelve times the limit.
                EXPECT_LE(moved, limit + 1e-5f);
                largest = std::max(largest, moved);
            }
            if (limit > 0.0f) {
                // With this much noise at least one point must be stopped exactly at the limit,
                // already in the first pass. This shows that the limit is applied and that the
                // smoothing moves points at all.
                EXPECT_NEAR(largest, limit, 1e-5f);
            }
        }
}

TEST(CWU_MergeTest, SmoothingKeepsAThinWallAndAPointWithoutNeighbours)
{
    // Two flat sheets facing away from each other: with the normal test each
    // smooths alone and neither moves; a zero normal finds no neighbour and
    // keeps its record.
    CObjPtCloud cloud = FlatSheet(10, 10, 0.1f, 0.0f, 1.0f, 100);
    const CObjPtCloud inner = FlatSheet(10, 10, 0.1f, -0.05f, -1.0f, 100);
    cloud.m_vPoints.insert(cloud.m_vPoints.end(), inner.m_vPoints.begin(), inner.m_vPoints.end());
    // The lone point sits between the sheets, well within the radius of both, so only its zero
    // normal keeps it from having neighbours.
    const float p[3] = {0.45f, 0.45f, -0.02f};
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    cloud.AddPoint(CORVAPt::At(p, 42, zero));
    cloud.ComputeBoundingBox();
    CWU_Tools tools;
    CObjPtCloud out;
    ASSERT_EQ(tools.SmoothCloudLimited(cloud, out, 0.2f, 5, 0.04f), 0);
    // 100 points per sheet and the lone one, which therefore has index 200.
    ASSERT_EQ(out.GetNumPoints(), 201);
    for (int k = 0; k < 200; ++k) {
        EXPECT_NEAR(out.m_vPoints[k].z, cloud.m_vPoints[k].z, 1e-6f) << k;
        EXPECT_NEAR(out.m_vPoints[k].nz, cloud.m_vPoints[k].nz, 1e-6f) << k;
    }
    const CORVAPt& lone = out.m_vPoints[200];
    // Exact comparisons: the record has to be passed on and not recomputed.
    EXPECT_EQ(lone.z, -0.02f);
    EXPECT_EQ(lone.tag, 42);
    EXPECT_EQ(lone.nz, 0.0f);
    // Without the normal test the sheets pull towards each other.
    CQRXTools range;
    CObjPtCloud mixed;
    ASSERT_EQ(range.SmoothCloudLimited(cloud, mixed, 0.2f, 5, 0.04f), 0);
    // Index 55 is row 5, column 5 of the upper sheet, away from its edges. Its start height is 0,
    // so a value below -0.01 comes from the pull of the lower sheet.
    EXPECT_LT(mixed.m_vPoints[55].z, -0.01f);
}

// ---- commands -----------------------------------------------------------------------

class CWU_MergeCommandTest : public orvena::test::ScannerCommandTest {
protected:
    // The settings belong to the application and outlast a test. They are copied before being
    // cleared, so each test starts from value-initialised settings, whatever ran before.
    CWU_MergeCommandTest() : saved(Settings())
    {
        orvena::scanners::RegisterOutOfCoreCloudCommands();
        Settings() = CORVASettings::WUSettings{};
    }
    ~CWU_MergeCommandTest() override
    {
        // Undoes both global changes of the constructor: the settings and the registered commands.
        Settings() = saved;
        for (int id : {cmd::MergeOutOfCoreScans, cmd::SampleOutOfCoreCloud, cmd::SmoothOutOfCoreCloud})
            CORVADispatcher::Unregister(id);
    }

    // Returns a reference into the application's settings, so a write through it is what the
    // commands see.
    static CORVASettings::WUSettings& Settings() { return CORVAApp::GetCurrent()->m_Settings.m_WU; }

    // A copy, not a reference: it has to survive the changes made to the original.
    CORVASettings::WUSettings saved;
};

TEST_F(CWU_MergeCommandTest, MergeScansDividesTheTypedRadiusAndUndoBringsTheScansBack)
{
    Settings().m_fMergeRad = 0.33f;
    CObjPtCloud* first = Add(FlatSheet(12, 10, 0.5f, 0.0f, 1.0f, 100), "first");
    CObjPtCloud* second = Add(FlatSheet(12, 10, 0.5f, 0.02f, 1.0f, 100), "second");
    // The cancelled run comes first, while the document is untouched, and may leave neither an
    // object nor an undo step.
    Cancel(pdlg::SingleParamTemplate);
    Run(cmd::MergeOutOfCoreScans, {first, second});
    EXPECT_EQ(Count(), 2);
    EXPECT_TRUE(doc.m_Undo.IsEmpty());

    // The dialog has to open with the stored 0.33 and is answered with 0.55.
    Answer("Merge Scans", "Sample Radius:", "mm", 0.33f, 0.55f, false);
    Run(cmd::MergeOutOfCoreScans, {first, second});
    EXPECT_TRUE(log.services.ui.Done());
    // The typed value serves this run only; the result is the merge with
    // r = 0.55 / 1.1 and a half-length of 3·r.
    EXPECT_EQ(Settings().m_fMergeRad, 0.33f);
    // Two scans become one object, which takes their place.
    EXPECT_EQ(Count(), 1);
    const std::vector<CORVAObject*> merged = WithStatus("Merged");
    ASSERT_EQ(merged.size(), 1u);
    const auto& result = dynamic_cast<const CObjPtCloud&>(*merged.front());
    CObjPtCloud direct;
    // The same merge called directly, with 0.55 / 1.1 = 0.5 and 3 * 0.5 = 1.5. It gives the
    // expected points, so the test checks the command's parameters and not the merge itself.
    CWU_Tools().DoMergeScansEx({first, second}, direct, 0.55f / 1.1f, 1.5f);
    ASSERT_EQ(result.m_vPoints.size(), direct.m_vPoints.size());
    for (size_t k = 0; k < direct.m_vPoints.size(); ++k)
        EXPECT_EQ(result.m_vPoints[k].z, direct.m_vPoints[k].z);
    // The result takes the name of the first selected scan.
    EXPECT_EQ(result.GetName(), "first");
    for (const std::string& line :
         {std::string("DoMergeScansEx: len = 1.500000\n"), std::string("Merge radius: 0.500000\n"),
          "Merged cloud contains " + std::to_string(direct.GetNumPoints()) + " points\n\n",
          std::string("Merging Scans: ")})
        EXPECT_TRUE(log.Contains(line)) << line << log.Text();
    ExpectReady();
    doc.m_Undo.Undo();
    EXPECT_EQ(Count(), 2);
    EXPECT_TRUE(WithStatus("Merged").empty());
}

TEST_F(CWU_MergeCommandTest, SampleAndSmoothPresetTheirDialogsAndAddOneResultPerCloud)
{
    // Smoothing level 2: radius factor 0.3 * 2 + 2.4, 2 passes, limit
    // 0.02 * 2 + 0.01. The sampling keeps its source, the smoothing not.
    Settings().m_nSmoothVal = 2;
    struct Case {
        int id;
        int dialog;
        std::function<bool(DialogModel&)> answer;
        const char* status;
        std::vector<std::string> logLines;
        // Counts the source where it is kept: the sampling leaves two objects, the smoothing one.
        int objectsAfter;
    };
    const std::vector<Case> cases = {
        {cmd::SampleOutOfCoreCloud,
         pdlg::SingleParamTemplate,
         [](DialogModel& m) {
             EXPECT_EQ(m.Title(), "Sample Cloud");
             EXPECT_EQ(m.GetText(pdlg::SingleParamUnit), "* avg. ptdistance");
             EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(pdlg::SingleParamValue)), 1.0f);
             m.SetFloat(pdlg::SingleParamValue, 1.2f);
             // Asks for the source to be kept, so its result is added beside the scan.
             m.SetBool(pdlg::SingleParamKeepOldData, true);
             return true;
         },
         "Sampled",
         {"Sample radius: 1.2 * 0.500000 = 0.600000\n", "Sampling Cloud: "},
         2},
        {cmd::SmoothOutOfCoreCloud,
         CQRXSmoothingDlg::IDD,
         [](DialogModel& m) {
             EXPECT_EQ(m.GetInt(CQRXSmoothingDlg::IDC_ITERATIONS), 2);
             EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CQRXSmoothingDlg::IDC_SEARCH_RADIUS)), 3.0f);
             EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CQRXSmoothingDlg::IDC_LIMIT)), 0.05f);
             // Clears the flag, so the smoothed cloud replaces the scan.
             m.SetBool(CQRXSmoothingDlg::IDC_KEEP_OLD_DATA, false);
             return true;
         },
         "Smoothed",
         {"Smoothing radius: 3.000000 * 0.500000 = 1.500000\n",
          "Smoothing limited to 0.050000 in maximum 2 iterations\n\n", "Smoothing Cloud: "},
         1},
    };
    CObjPtCloud* scan = Add(FlatSheet(12, 10, 0.5f, 0.0f, 1.0f, 100), "scan");
    // Both commands multiply their factor by this distance, so it is fixed at the grid spacing:
    // 1.2 * 0.5 = 0.6 and 3.0 * 0.5 = 1.5 in the log.
    scan->m_fAvgPointDistance = 0.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Each command is cancelled first, to show that the result below comes from the accepted
        // run.
        Cancel(c.dialog);
        Run(c.id, {scan});
        EXPECT_EQ(Count(), 1);
        EXPECT_TRUE(WithStatus(c.status).empty());

        log.services.ui.ExpectDialog(c.dialog, c.answer);
        Run(c.id, {scan});
        EXPECT_TRUE(log.services.ui.Done());
        const auto results = WithStatus(c.status);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(Count(), c.objectsAfter);
        const auto* result = dynamic_cast<CObjPtCloud*>(results[0]);
        EXPECT_EQ(result->GetName(), "scan");
        EXPECT_GT(result->GetNumPoints(), 0);
        // The sheet has 12 * 10 = 120 points; neither command may add to them.
        EXPECT_LE(result->GetNumPoints(), 120);
        for (const std::string& line : c.logLines)
            EXPECT_TRUE(log.Contains(line)) << line << log.Text();
        ExpectReady();
        // Also resets the document, so that the next case starts from the one scan again.
        doc.m_Undo.Undo();
        ASSERT_EQ(Count(), 1);
        // Compares pointers: Undo has to bring back the original object and not a copy.
        EXPECT_EQ(doc.GetObjects().GetFirst(), scan);
    }
}

}   // namespace
