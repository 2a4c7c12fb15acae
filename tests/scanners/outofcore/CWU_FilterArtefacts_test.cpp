/*
 * Runs the cloud artefact filter on small generated clouds, from its single operations up to the
 * whole filter and the command that applies it to a document object. Lifted, uncertain and
 * outlying points are placed by fixed rules, so each test knows which of them should go.
 * StepByStep rebuilds the whole filter from its public operations, and its points and log are
 * compared with the filter's own at 1 and 16 threads. Settings and thread count are shared state,
 * so guard objects set them before a run and reset them at the end of the scope.
 */
#include "scanners/outofcore/CWU_FilterArtefacts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "scanners/ScannerCommandTest.h"
#include "scanners/outofcore/OutOfCoreFilterCommands.h"
#include "support/MonitorCapture.h"
#include "support/PointSets.h"

namespace {

using orvena::test::MakePt;
using orvena::test::MonitorCapture;
using orvena::test::SeededRandom;

// Confidence tags. Without quadric steps the filter keeps tags of 2 and above, so 100 lies well
// inside the kept range and 1 just below it.
constexpr int kSure = 100;
constexpr int kUnsure = 1;

// The module's filter settings for one test, restored afterwards.
class WUSettings {
public:
    // The initialiser copies the whole settings block before the body overwrites two of its
    // fields, so m_saved holds the old values.
    WUSettings(int quadFilter, int splitLimit) : m_saved(CORVAApp::GetCurrent()->m_Settings.m_WU)
    {
        CORVAApp::GetCurrent()->m_Settings.m_WU.m_nQuadFilter = quadFilter;
        CORVAApp::GetCurrent()->m_Settings.m_WU.m_nSplitLimit = splitLimit;
    }
    ~WUSettings() { CORVAApp::GetCurrent()->m_Settings.m_WU = m_saved; }
    WUSettings(const WUSettings&) = delete;
    WUSettings& operator=(const WUSettings&) = delete;

private:
    CORVASettings::WUSettings m_saved;
};

// Sets the thread count of the mesh loops while in scope. The destructor writes 0 rather than the
// earlier value, so two of these must not be nested: the end of the inner one would also drop the
// outer one's count.
class Threads {
public:
    explicit Threads(int count) { orvena::objects::SetMeshLoopThreadOverride(count); }
    ~Threads() { orvena::objects::SetMeshLoopThreadOverride(0); }
    Threads(const Threads&) = delete;
    Threads& operator=(const Threads&) = delete;
};

// A square patch of n × n points, 1 mm apart, at height z, all with the
// normal (0, 0, nz) and the tag, its corner at (x0, 0).
void AddPatch(CObjPtCloud& cloud, int n, float x0, float z, float nz, int tag)
{
    // Points are appended row by row, so in a fresh cloud point (i, j) has index j * n + i; index
    // 12 of a 5 × 5 patch is its middle (2, 2).
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            cloud.AddPoint(MakePt(x0 + static_cast<float>(i), static_cast<float>(j), z, 0, 0, nz, tag));
    cloud.ComputeBoundingBox();
}

// A bump z = 3 exp(-(x² + y²) / 40) sampled 0.5 mm apart over 20 × 20 mm with
// its true normals; every fourth point uncertain, every twelfth of those
// lifted 1.2 mm off the surface, and a small heap of certain outliers.
CObjPtCloud ScannedBump()
{
    CObjPtCloud cloud;
    SeededRandom random(5);
    // k numbers the 41 × 41 = 1681 samples. Multiples of 4 make 421 uncertain points and multiples
    // of 48 make 36 lifted ones among them, which leaves 1260 certain points.
    int k = 0;
    for (int j = -20; j <= 20; ++j) {
        for (int i = -20; i <= 20; ++i, ++k) {
            const float x = 0.5f * static_cast<float>(i);
            const float y = 0.5f * static_cast<float>(j);
            const float z = 3.0f * std::exp(-(x * x + y * y) / 40.0f);
            // A height field has the normal (-dz/dx, -dz/dy, 1). Here dz/dx is -x z / 20, hence
            // the positive x z / 20. It must be scaled to length 1 before use, or the lift below
            // would exceed 1.2 mm on the slopes.
            float n[3] = {x * z / 20.0f, y * z / 20.0f, 1.0f};
            const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            for (float& c : n)
                c /= length;
            const bool unsure = k % 4 == 0;
            const float lift = unsure && k % 48 == 0 ? 1.2f : random.Uniform(-0.02f, 0.02f);
            cloud.AddPoint(
                MakePt(x + lift * n[0], y + lift * n[1], z + lift * n[2], n[0], n[1], n[2], unsure ? kUnsure : kSure));
        }
    }
    // The heap starts 20 mm beyond the bump's edge at x = 10 and so forms a part of its own. Its
    // points carry the certain tag, so the tag alone does not remove them.
    for (int h = 0; h < 4; ++h)
        cloud.AddPoint(MakePt(30.0f + 0.3f * static_cast<float>(h), 0, 0, 0, 0, 1, kSure));
    cloud.ComputeBoundingBox();
    return cloud;
}

// A thin plate: its lower side (20 × 20 points 0.5 mm apart, normals -z)
// and, 0.6 mm above, its smaller upper side (20 × 16, normals +z), every
// fourth point uncertain with every twelfth of those lifted 1 mm outward.
CObjPtCloud ThinPlate()
{
    CObjPtCloud cloud;
    SeededRandom random(9);
    int k = 0;
    for (const float side : {-1.0f, 1.0f}) {
        // The sides differ in size, 400 points against 320, so keeping the largest part has one
        // clear winner.
        const int rows = side < 0 ? 20 : 16;
        for (int j = 0; j < rows; ++j) {
            for (int i = 0; i < 20; ++i, ++k) {
                const bool unsure = k % 4 == 0;
                const float lift = unsure && k % 48 == 0 ? 1.0f : random.Uniform(-0.02f, 0.02f);
                // The factor side turns the lift away from the plate on both sides: lifted points
                // go to z = -1 below and to 0.6 + 1 = 1.6 above.
                const float z = (side < 0 ? 0.0f : 0.6f) + side * lift;
                cloud.AddPoint(MakePt(0.5f * static_cast<float>(i), 0.5f * static_cast<float>(j), z, 0, 0, side,
                                      unsure ? kUnsure : kSure));
            }
        }
    }
    cloud.ComputeBoundingBox();
    return cloud;
}

// Compares index by index, so the same points in another order count as different. Positions, tags
// and colours must match exactly; the tolerance is for the normals only.
bool SamePoints(const CObjPtCloud& a, const CObjPtCloud& b, float normalTolerance)
{
    if (a.m_vPoints.size() != b.m_vPoints.size())
        return false;
    for (size_t i = 0; i < a.m_vPoints.size(); ++i) {
        const CORVAPt& p = a.m_vPoints[i];
        const CORVAPt& q = b.m_vPoints[i];
        // The normals are tested by a negated <=, so a NaN component, for which the comparison is
        // false, makes the clouds differ.
        if (p.x != q.x || p.y != q.y || p.z != q.z || p.tag != q.tag || p.colour != q.colour ||
            !(std::fabs(p.nx - q.nx) <= normalTolerance && std::fabs(p.ny - q.ny) <= normalTolerance &&
              std::fabs(p.nz - q.nz) <= normalTolerance))
            return false;
    }
    return true;
}

// The log without the stopwatch lines, whose seconds vary.
std::string WithoutTimes(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    std::string kept;
    while (std::getline(in, line))
        if (line.find(" sec.") == std::string::npos)
            kept += line + "\n";
    return kept;
}

// ---- neighbourhoods agree in their normals -----------------------------------------

TEST(CWU_FilterArtefactsTest, WithMinimumOneSmoothingDropsOnlyPointsWithoutANormal)
{
    CObjPtCloud cloud;
    AddPatch(cloud, 5, 0, 0, 1, kSure);
    cloud.AddPoint(MakePt(2, 2, 0.1f, 0, 0, -1, kSure));   // faces away from all its neighbours
    cloud.AddPoint(MakePt(1, 2, 0.1f, 0, 0, 0, kSure));    // no normal
    cloud.ComputeBoundingBox();
    MonitorCapture log;
    CWU_FilterArtefacts filter;
    CObjPtCloud result;
    // Of the 27 points only the last one, with a zero normal, is dropped, since a minimum of 1 is
    // met by a point's own normal. The order is kept, so index 25 is still the point facing away.
    ASSERT_EQ(filter.SmoothCloudNormals(cloud, result, 3.0f, 1), 0);
    ASSERT_EQ(result.GetNumPoints(), 26);
    // Its own normal is all the facing-away point averages.
    EXPECT_EQ(result.m_vPoints[25].nz, -1.0f);
    // This is (2, 2, 0), only 0.1 mm below the point facing away. A value of exactly 1 shows that
    // the opposite normal stayed out of its average.
    EXPECT_EQ(result.m_vPoints[12].nz, 1.0f);
}

TEST(CWU_FilterArtefactsTest, AnUncertainPointFacingAwayFromItsNeighboursIsIsolated)
{
    for (const float nz : {1.0f, -1.0f}) {
        SCOPED_TRACE(nz);
        CObjPtCloud cloud;
        AddPatch(cloud, 7, 0, 0, 1, kSure);
        cloud.AddPoint(MakePt(3.2f, 3.3f, 0.05f, 0, 0, nz, kUnsure));
        cloud.ComputeBoundingBox();
        MonitorCapture log;
        CWU_FilterArtefacts filter;
        CObjPtCloud result;
        // The extra point is 0.05 mm off the patch, so with nz = 1 it stays and the count is 49 +
        // 1 = 50. With nz = -1 nothing but its direction differs, so it is the normal that
        // isolates it.
        ASSERT_EQ(filter.QuadricFilterCloud(cloud, result, 3.0f, 6, 1.0f), 0);
        EXPECT_EQ(result.GetNumPoints(), nz > 0 ? 50 : 49);
    }
}

TEST(CWU_FilterArtefactsTest, TheTwoSidesOfAThinWallAreTwoParts)
{
    CObjPtCloud wall;
    AddPatch(wall, 6, 0, 0, -1, kSure);
    AddPatch(wall, 6, 0, 0.6f, 1, kSure);
    MonitorCapture log;
    CWU_FilterArtefacts filter;
    CObjPtCloud result;
    // The sides are 0.6 mm apart, well within the radius of 3, so distance alone would join them;
    // their opposite normals keep them apart. The minimum of 0 keeps both, 36 + 36 = 72 points.
    ASSERT_EQ(filter.SplitKeepParts(wall, result, 3.0f, 0), 0);
    EXPECT_TRUE(log.Contains("Result: 2 parts\n"));
    EXPECT_EQ(result.GetNumPoints(), 72);
    EXPECT_TRUE(log.Contains("Splitting: "));
}

// ---- the part split ----------------------------------------------------------------

struct SplitCase {
    const char* name;
    // A minimum of -1 keeps the largest part and any part equal to it, 0 keeps every part, and a
    // positive number keeps the parts with at least that many points.
    int minimum;
    int kept;
    const char* keptLog;
};

class SplitKeepPartsTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitKeepPartsTest, KeepsEveryPartOfTheMinimumSize)
{
    // Parts 0 and 2 of 16 points, part 1 of 9.
    CObjPtCloud cloud;
    AddPatch(cloud, 4, 0, 0, 1, kSure);
    AddPatch(cloud, 3, 20, 0, 1, kSure);
    AddPatch(cloud, 4, 40, 0, 1, kSure);
    for (int threads : {1, 16}) {
        SCOPED_TRACE(threads);
        const Threads count(threads);
        MonitorCapture log;
        CWU_FilterArtefacts filter;
        CObjPtCloud result;
        // The radius of 1.5 covers the 1 mm pitch and its diagonal of 1.41, but not the gaps of 17
        // and 18 mm between the patches, so there are three parts.
        ASSERT_EQ(filter.SplitKeepParts(cloud, result, 1.5f, GetParam().minimum), 0);
        EXPECT_EQ(result.GetNumPoints(), GetParam().kept);
        // The log is compared as a whole, so part numbers, their order and the absence of further
        // lines must not depend on the thread count.
        EXPECT_EQ(WithoutTimes(log.Text()), std::string("Result: 3 parts\n") + GetParam().keptLog);
        float box[6];
        result.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        // The third patch ends at x = 40 + 3 = 43, so the result must come with a bounding box of
        // its kept points.
        if (GetParam().kept == 41) {
            EXPECT_EQ(box[1], 43.0f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, SplitKeepPartsTest,
    ::testing::Values(SplitCase{"LargestTiesKept", -1, 32, "Keeping part 0 (16 points)\nKeeping part 2 (16 points)\n"},
                      SplitCase{"All", 0, 41,
                                "Keeping part 0 (16 points)\nKeeping part 1 (9 points)\nKeeping part 2 (16 points)\n"},
                      SplitCase{"AtTheSize", 9, 41,
                                "Keeping part 0 (16 points)\nKeeping part 1 (9 points)\nKeeping part 2 (16 points)\n"},
                      SplitCase{"AboveTheSmall", 10, 32, "Keeping part 0 (16 points)\nKeeping part 2 (16 points)\n"},
                      SplitCase{"AboveTheLargest", 17, 0, ""}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

TEST(CWU_FilterArtefactsTest, GrowingNearThePlaneStopsAtAStep)
{
    // A row of points, the last two a step of 0.8 mm up.
    CObjPtCloud cloud;
    for (int i = 0; i < 6; ++i)
        cloud.AddPoint(MakePt(static_cast<float>(i), 0, i < 4 ? 0.0f : 0.8f, 0, 0, 1, kSure));
    cloud.ComputeBoundingBox();
    for (const float distance : {0.5f, 1.0f}) {
        SCOPED_TRACE(distance);
        CWU_FilterArtefacts filter;
        std::vector<int> labels(6, -1);
        // The caller labels the seed and puts it on the stack before growing, and the returned
        // count includes it. The stack points into m_vPoints, so the cloud must not gain or lose
        // points meanwhile.
        labels[0] = 0;
        std::vector<CORVAPt*> stack{&cloud.m_vPoints[0]};
        std::vector<CORVAPt*> scratch;
        // Points 3 and 4 are sqrt(1 + 0.64) = 1.28 mm apart, inside the radius of 1.5, so the
        // radius would let the part grow over the step. The 0.8 mm height stops it at a plane
        // distance of 0.5 but not at 1.0.
        EXPECT_EQ(filter.GrowPartNearPlane(scratch, cloud, labels, 0, stack, 1.5f, distance), distance < 0.8f ? 4 : 6);
        EXPECT_EQ(labels[4], distance < 0.8f ? -1 : 0);
    }
}

// ---- the whole filter ----------------------------------------------------------------

// The filter step by step through the public operations, each on its own
// cloud.
int StepByStep(CWU_FilterArtefacts& filter, CObjPtCloud& source, CObjPtCloud& destination, int splitLimit)
{
    CObjPtCloud a;
    CObjPtCloud b;
    int status = filter.SmoothCloudNormals(source, a, 3.0f * source.GetAveragePointDistanceKeepingGrids(), 1);
    // The spacing is measured again on each cloud about to be processed, because removing points
    // can change the average that scales the radii.
    float avg = a.GetAveragePointDistanceKeepingGrids();
    status |= filter.QuadricFilterCloud(a, b, 6.0f * avg, 6, 3.0f * avg);
    a.Clear();
    status |= filter.SplitKeepParts(b, a, 3.0f * b.GetAveragePointDistanceKeepingGrids(), splitLimit);
    const float factors[3][2] = {{4.0f, 2.0f}, {3.0f, 1.0f}, {2.0f, 0.5f}};
    CObjPtCloud* from = &a;
    CObjPtCloud* to = &b;
    for (const auto& factor : factors) {
        to->Clear();
        avg = from->GetAveragePointDistanceKeepingGrids();
        status |= filter.QuadricFilterCloud(*from, *to, factor[0] * avg, 6, factor[1] * avg);
        // The clouds take turns as source and target: the three passes write b, a and b. After the
        // last swap from points to b, the newest result, which the final smoothing reads.
        std::swap(from, to);
    }
    status |= filter.SmoothCloudNormals(*from, destination, 3.0f * from->GetAveragePointDistanceKeepingGrids(), 1);
    return status;
}

TEST(CWU_FilterArtefactsTest, TheFilterGivesWhatItsStepsGiveOnAnyThreadCount)
{
    const CObjPtCloud source = ScannedBump();
    for (const int splitLimit : {-1, 0}) {
        const WUSettings settings(1, splitLimit);
        for (const int threads : {1, 16}) {
            SCOPED_TRACE(testing::Message() << splitLimit << " " << threads);
            const Threads count(threads);
            CObjPtCloud filtered;
            std::string filterLog;
            {
                MonitorCapture log;
                // Each run gets a fresh copy, so whatever it does to its input cannot reach the
                // next run.
                CObjPtCloud input = source;
                ASSERT_EQ(CWU_FilterArtefacts().FilterCloudArtefacts(input, filtered), 0);
                filterLog = log.Text();
            }
            MonitorCapture log;
            CObjPtCloud input = source;
            CObjPtCloud stepped;
            CWU_FilterArtefacts filter;
            ASSERT_EQ(StepByStep(filter, input, stepped, splitLimit), 0);
            EXPECT_EQ(WithoutTimes(log.Text()), WithoutTimes(filterLog));
            EXPECT_TRUE(SamePoints(filtered, stepped, 1e-6f));
            // The lifted points and (with the largest part only) the outliers
            // are gone; the surface stays.
            EXPECT_GT(filtered.GetNumPoints(), 1500);
            for (const CORVAPt& p : filtered.m_vPoints) {
                if (splitLimit < 0) {
                    EXPECT_LT(p.x, 20.0f);
                }
                // Only the bump follows the formula; with limit 0 the heap beyond x = 30 is still
                // there and is passed over. The tolerance of 0.1 lies between the noise of 0.02
                // and the lift of 1.2.
                if (p.x < 20.0f) {
                    EXPECT_NEAR(p.z, 3.0f * std::exp(-(p.x * p.x + p.y * p.y) / 40.0f), 0.1f);
                }
            }
            // A kept heap is logged as a part of 4 points, so this text must appear with limit 0
            // and be missing with -1.
            EXPECT_EQ(splitLimit < 0, !log.Contains("(4 points)"));
        }
    }
}

// The two sides of a thin plate stay apart through every step: the larger
// side alone is the largest part, and no side's points are tested against
// the other side's surface.
TEST(CWU_FilterArtefactsTest, TheSidesOfAThinPlateAreFilteredApart)
{
    const CObjPtCloud source = ThinPlate();
    const WUSettings settings(1, -1);
    for (const int threads : {1, 16}) {
        SCOPED_TRACE(threads);
        const Threads count(threads);
        MonitorCapture log;
        CObjPtCloud input = source;
        CObjPtCloud filtered;
        ASSERT_EQ(CWU_FilterArtefacts().FilterCloudArtefacts(input, filtered), 0);
        const std::string filterLog = log.Text();
        CObjPtCloud again = source;
        CObjPtCloud stepped;
        CWU_FilterArtefacts filter;
        ASSERT_EQ(StepByStep(filter, again, stepped, -1), 0);
        EXPECT_TRUE(SamePoints(filtered, stepped, 1e-6f));
        EXPECT_TRUE(log.Contains("Result: 2 parts\n"));
        // The lower side has 400 points, 9 of them lifted, so up to 391 can remain. The upper side
        // has 320 and could not reach this count alone.
        EXPECT_GT(filtered.GetNumPoints(), 350);
        for (const CORVAPt& p : filtered.m_vPoints) {
            EXPECT_EQ(p.nz, -1.0f);
            EXPECT_NEAR(p.z, 0.0f, 0.05f);
        }
    }
}

TEST(CWU_FilterArtefactsTest, WithoutQuadricStepsOnlyConfidentPointsRemain)
{
    const WUSettings settings(0, 0);
    CObjPtCloud source = ScannedBump();
    MonitorCapture log;
    CWU_FilterArtefacts filter;
    CObjPtCloud result;
    ASSERT_EQ(filter.FilterCloudArtefacts(source, result), 0);
    EXPECT_TRUE(log.Contains("Factor outlier removal: 3.0\n"));
    EXPECT_TRUE(log.Contains("Result: 2 parts\n"));
    int confident = 0;
    // Counted after the run, so the filter has to leave the points and tags of its input in place.
    // The bump gives 1260 and the heap 4, together 1264.
    for (const CORVAPt& p : source.m_vPoints)
        confident += p.tag >= 2 ? 1 : 0;
    EXPECT_EQ(result.GetNumPoints(), confident);
    for (const CORVAPt& p : result.m_vPoints)
        EXPECT_GE(p.tag, 2);
}

TEST(CWU_FilterArtefactsTest, TinyCloudsGiveEmptyResults)
{
    for (const int quadFilter : {0, 1}) {
        const WUSettings settings(quadFilter, -1);
        // The patch is empty or a single point. Both must return success with an empty result,
        // with the quadric steps and without them.
        for (const int n : {0, 1}) {
            CObjPtCloud cloud;
            AddPatch(cloud, n, 0, 0, 1, kSure);
            MonitorCapture log;
            CObjPtCloud result;
            ASSERT_EQ(CWU_FilterArtefacts().FilterCloudArtefacts(cloud, result), 0);
            EXPECT_EQ(result.GetNumPoints(), 0);
        }
    }
}

// ---- command 33236 ----------------------------------------------------------------------

class OutOfCoreFilterCommandTest : public orvena::test::ScannerCommandTest {
protected:
    OutOfCoreFilterCommandTest() { orvena::scanners::RegisterOutOfCoreFilterCommands(); }
    ~OutOfCoreFilterCommandTest() override
    {
        CORVADispatcher::Unregister(orvena::scanners::cmd::FilterOutOfCoreArtefacts);
    }
    // Lives as long as the fixture, so the direct filter run and the command see the same
    // settings.
    WUSettings settings{1, -1};
};

TEST_F(OutOfCoreFilterCommandTest, TheFilteredCloudReplacesTheCloudAndUndoBringsItBack)
{
    CObjPtCloud* scan = Add(ScannedBump(), "Scan");
    scan->SetStatus("Merged");
    CObjPtCloud copy = *scan;
    CObjPtCloud expected;
    // The expected cloud is computed from a copy before the command runs, because the command
    // replaces the scan.
    ASSERT_EQ(CWU_FilterArtefacts().FilterCloudArtefacts(copy, expected), 0);

    Run(orvena::scanners::cmd::FilterOutOfCoreArtefacts, {scan});
    const std::vector<CORVAObject*> results = WithStatus("Filtered");
    ASSERT_EQ(results.size(), 1u);
    const auto* result = dynamic_cast<const CObjPtCloud*>(results[0]);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(result->GetName(), "Scan");
    EXPECT_TRUE(SamePoints(*result, expected, 0.0f));
    EXPECT_TRUE(log.Contains("Filtered cloud contains " + std::to_string(expected.GetNumPoints()) + " points\n\n"));
    EXPECT_TRUE(log.Contains("Filtering Artefacts: "));
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Filter Artefacts");

    doc.m_Undo.Undo();
    EXPECT_EQ(Count(), 1);
    ASSERT_EQ(WithStatus("Merged").size(), 1u);
    // The address is compared, so undo must bring back the same object and not an equal copy.
    EXPECT_EQ(WithStatus("Merged")[0], scan);
}

}   // namespace
