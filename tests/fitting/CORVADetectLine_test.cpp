// Line detection: the line regions of a cloud, the largest group of
// near-parallel lines with one direction and extent, and the command.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "FitSamples.h"
#include "core/CORVAAfxObject.h"
#include "fitting/CFitDetectLineDlg.h"
#include "fitting/CORVADetectLine.h"
#include "objects/CObjLine.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform/testing/TestDoubles.h"
#include "support/MonitorCapture.h"

namespace {

constexpr double kDeg = M_PI / 180.0;

// A sample holds count points from start on, so its length is 0.1 * (count - 1): 60 points reach
// 5.9 from the first to the last.
struct LineSample {
    double start[3];
    double direction[3];   // unit
    int count;
};

// 0.1 apart along each line, with 0.005 noise across it.
void AddLines(CObjPtCloud& cloud, const std::vector<LineSample>& lines)
{
    // One generator serves all the lines, so the noise runs on from line to line instead of
    // repeating the same pattern in each.
    orvena::test::UniformNoise rng(9);
    for (const LineSample& l : lines)
        for (int i = 0; i < l.count; ++i) {
            double u[3], v[3];
            // The noise moves a point along u and v only, both across the line, so the spacing and
            // the end positions along the direction stay those of the sample.
            orvena::test::PlaneAxes(l.direction, u, v);
            const double a = rng.Symmetric(0.005), b = rng.Symmetric(0.005);
            orvena::test::AddPoint(cloud, l.start[0] + 0.1 * i * l.direction[0] + a * u[0] + b * v[0],
                                   l.start[1] + 0.1 * i * l.direction[1] + a * u[1] + b * v[1],
                                   l.start[2] + 0.1 * i * l.direction[2] + a * u[2] + b * v[2]);
        }
    cloud.ComputeBoundingBox();
}

// Each line starts on the z axis and stays at its own height z. The height therefore serves as the
// line's identity when a test asks which lines were kept.
LineSample Along(double z, double degrees, int count = 60)
{
    return {{0.0, 0.0, z}, {std::cos(degrees * kDeg), std::sin(degrees * kDeg), 0.0}, count};
}

// Noise averages out over the points, which lets 0.01 tell heights 1 apart. An empty cloud gives 0
// / 0, which is not a number and fails the comparison.
double MeanZ(const CObjPtCloud& cloud)
{
    double s = 0.0;
    for (const CORVAPt& p : cloud.m_vPoints)
        s += p.z;
    return s / cloud.GetNumPoints();
}

}   // namespace

TEST(CORVADetectLine, FindLinesKeepsTheFirstLargestParallelGroup)
{
    struct Case {
        const char* name;
        std::vector<LineSample> lines;
        int minPoints;
        // On 0 both outputs are filled; on -1 both must be left empty.
        int expected;
        std::vector<double> keptZ;   // the kept lines' heights, in order
        const char* deletedLog;      // a line the log must hold, or null
    };
    // A group needs at least two lines, so one line alone fails. With 0, 8 and 16 degrees the
    // pairs 0/8 and 8/16 are equally close, and the first one wins: the line at index 2 goes. Each
    // line has 60 points, so a minimum of 61 leaves no region at all.
    const Case cases[] = {
        {"one line", {Along(0, 0)}, 10, -1, {}, nullptr},
        {"two parallel lines and a crossing one",
         {Along(0, 0), Along(1, 0), {{3.0, -3.0, 2.0}, {0, 1, 0}, 60}},
         10,
         0,
         {0, 1},
         "Deleted line cloud 2\n"},
        {"0, 8 and 16 degrees", {Along(0, 0), Along(1, 8), Along(2, 16)}, 10, 0, {0, 1}, "Deleted line cloud 2\n"},
        {"lines along -x",
         {{{6.0, 0.0, 0.0}, {-1, 0, 0}, 60}, {{6.0, 0.0, 1.0}, {-1, 0, 0}, 60}},
         10,
         0,
         {0, 1},
         nullptr},
        {"minimum above every region", {Along(0, 0), Along(1, 0)}, 61, -1, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjPtCloud cloud;
        AddLines(cloud, c.lines);
        // The capture is made anew for each case and before the call, so a match cannot come from
        // the output of an earlier case.
        orvena::test::MonitorCapture log;
        CORVADetectLine detector;
        std::vector<float> lines;
        std::vector<std::unique_ptr<CObjPtCloud>> clouds;
        ASSERT_EQ(detector.FindLines(cloud, 0.3f, 0.3f, c.minPoints, 0.03f, lines, clouds), c.expected);
        EXPECT_TRUE(log.Contains("Num min points = " + std::to_string(c.minPoints) + "\n"));
        if (c.deletedLog) {
            EXPECT_TRUE(log.Contains(c.deletedLog));
        }
        if (c.expected != 0) {
            EXPECT_TRUE(lines.empty());
            EXPECT_TRUE(clouds.empty());
            continue;
        }
        ASSERT_EQ(clouds.size(), c.keptZ.size());
        // A line takes six floats, the start point and then the end point, so two kept lines give
        // 12.
        ASSERT_EQ(lines.size(), 6 * c.keptZ.size());
        for (size_t k = 0; k < clouds.size(); ++k)
            EXPECT_NEAR(MeanZ(*clouds[k]), c.keptZ[k], 0.01);
        // One direction (dominant component positive) and one extent.
        const float* a = &lines[0];
        // The difference is not normalised: it holds direction and length together, so comparing
        // it between lines checks both at once. The lines drawn along -x must come out turned
        // round as well.
        const float d0[3] = {a[3] - a[0], a[4] - a[1], a[5] - a[2]};
        EXPECT_GT(d0[0], 0.0f);
        for (size_t k = 1; k < clouds.size(); ++k) {
            const float* b = &lines[6 * k];
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(b[3 + i] - b[i], d0[i], 1e-4f);
            // Start points on one plane across the direction.
            const float s = (b[0] - a[0]) * d0[0] + (b[1] - a[1]) * d0[1] + (b[2] - a[2]) * d0[2];
            // s is the offset times the length of d0. With a length near 6 the limit of 0.001
            // allows about 0.00017 along the direction.
            EXPECT_NEAR(s, 0.0f, 1e-3f);
        }
    }
}

namespace {

class DetectLinesCommand : public ::testing::Test {
public:
    DetectLinesCommand() : m_override(&doc, nullptr, nullptr) {}

    // The document takes the object over and the test never deletes it; the returned pointer is
    // for looking at it later.
    CObjPtCloud* AddCloud(const std::vector<LineSample>& lines)
    {
        auto* cloud = new CObjPtCloud;
        AddLines(*cloud, lines);
        cloud->SetName("Scan");
        doc.AddObject(nullptr, cloud, 1);
        return cloud;
    }

    orvena::platform::testing::TestServices services;
    CORVADoc doc;

protected:
    // Declared last, so it is built after the document it points to and is destroyed before it.
    CORVAAfxObject::ScopedOverride m_override;
};

}   // namespace

// The dialog's defaults; two lines with their region clouds beside the
// cloud; without "Keep old data" the cloud goes into the undo step.
TEST_F(DetectLinesCommand, AddsLinesAndTakesTheCloudOut)
{
    CObjPtCloud* cloud = AddCloud({Along(0, 0), Along(1, 0)});
    // The handler sees the dialog as the command filled it, changes one value and accepts by
    // returning true. The defaults have to be read before SetBool overwrites one of them.
    services.ui.ExpectDialog(CFitDetectLineDlg::IDD, [](orvena::platform::DialogModel& m) {
        EXPECT_FLOAT_EQ(m.GetFloat(CFitDetectLineDlg::IDC_MAX_DEVIATION), 0.3f);
        EXPECT_EQ(m.GetInt(CFitDetectLineDlg::IDC_MIN_POINTS), 10);
        EXPECT_FLOAT_EQ(m.GetFloat(CFitDetectLineDlg::IDC_GROW_RADIUS), 3.0f);
        EXPECT_FLOAT_EQ(m.GetFloat(CFitDetectLineDlg::IDC_INITIAL_RADIUS), 3.0f);
        EXPECT_TRUE(m.GetBool(CFitDetectLineDlg::IDC_KEEP_OLD_DATA));
        m.SetBool(CFitDetectLineDlg::IDC_KEEP_OLD_DATA, false);
        return true;
    });
    CORVADetectLine().DetectLines({cloud});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Detect Lines");
    EXPECT_EQ(services.status.WaitCursorDepth(), 0);
    std::vector<int> kinds;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext()) {
        kinds.push_back(o->GetKind());
        EXPECT_EQ(o->GetMosaicIndex(), o->GetId());
        if (o->GetKind() == kindLine) {
            EXPECT_EQ(o->GetDisplayMode(), 5);
        }
    }
    // Each line comes right after its own region cloud, and the scanned cloud is no longer in the
    // list.
    EXPECT_EQ(kinds, (std::vector<int>{kindPtCloud, kindLine, kindPtCloud, kindLine}));
    // The id can still be read here because the undo step holds on to the removed cloud.
    EXPECT_EQ(doc.GetObjects().FindById(cloud->GetId()), nullptr);
    doc.m_Undo.Undo();
    // Undo takes away the four new objects and brings the one source cloud back.
    EXPECT_EQ(doc.GetObjects().GetCount(), 1);
}

TEST_F(DetectLinesCommand, ReportsFailedCloudsAndCancel)
{
    CObjPtCloud* single = AddCloud({Along(0, 0)});
    CObjPtCloud* pair = AddCloud({Along(0, 0), Along(1, 0)});
    services.ui.ExpectDialog(CFitDetectLineDlg::IDD, [](orvena::platform::DialogModel&) { return true; });
    // The number in the message is the position in the list given to the command. The first cloud
    // has one line, too few for a group, and its failure must not stop the second.
    services.ui.ExpectMessage("Cloud 0: detection failed");
    CORVADetectLine().DetectLines({single, pair});
    EXPECT_TRUE(services.ui.Done());
    // "Keep old data" stays on, so both sources remain, and the second cloud adds two lines and
    // two region clouds.
    EXPECT_EQ(doc.GetObjects().GetCount(), 2 + 4);
    EXPECT_EQ(doc.GetObjects().FindById(single->GetId()), single);

    // A cancelled dialog must add nothing: the count stays at the 6 left by the first run.
    services.ui.ExpectDialog(CFitDetectLineDlg::IDD, [](orvena::platform::DialogModel&) { return false; });
    CORVADetectLine().DetectLines({pair});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.GetObjects().GetCount(), 6);
}

// A point exactly at the maximum distance from the line stays out of its
// region; just inside the limit it joins.
TEST(CORVADetectLine, DistanceLimitIsStrict)
{
    struct Case {
        float maxDistance;
        size_t members;
    };
    // 0.25 and the spacing of 0.125 are exact in binary, so the first case really compares equal
    // values.
    const Case cases[] = {{0.25f, 40}, {0.2501f, 41}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxDistance);
        CObjPtCloud cloud;
        for (int i = 0; i < 40; ++i)
            orvena::test::AddPoint(cloud, 0.125 * i, 0.0, 0.0);
        // This point stands beside the line point with i = 20, at a distance of 0.25. That is
        // within the radius of 0.3, so the search reaches it and only the distance limit decides.
        orvena::test::AddPoint(cloud, 2.5, 0.25, 0.0);
        cloud.ComputeBoundingBox();
        CORVADetectLine detector;
        std::vector<float> lines;
        std::vector<std::unique_ptr<CObjPtCloud>> clouds;
        ASSERT_EQ(detector.DetectLineRegions(cloud, 0.3f, 0.3f, 10, c.maxDistance, lines, clouds), 0);
        ASSERT_EQ(clouds.size(), 1u);
        EXPECT_EQ(static_cast<size_t>(clouds[0]->GetNumPoints()), c.members);
    }
}

// The region operations no command reaches.
TEST(CORVADetectLine, RegionOperations)
{
    CObjPtCloud cloud;
    for (int i = 0; i < 5; ++i)
        orvena::test::AddPoint(cloud, i, 0.0, 0.0);
    orvena::test::AddPoint(cloud, 2.0, 0.5, 0.0);
    // The pointers lead into the cloud's own points, in the order added: all[5] is the point off
    // the line. No point may be added while they are in use.
    std::vector<CORVAPt*> all;
    cloud.GetPointPointers(all);

    CORVADetectLine::COneRegion region;
    EXPECT_EQ(region.AddPoints({all[0], all[1]}), -1);
    // Cleared after each refused attempt, so that its points and sums cannot count towards the
    // next one.
    region.Clear();
    // Points marked 1 are left out: two remain, too few.
    all[2]->tag = all[3]->tag = 1;
    EXPECT_EQ(region.AddPoints({all[1], all[2], all[3], all[4]}), -1);
    region.Clear();
    all[2]->tag = all[3]->tag = 0;
    ASSERT_EQ(region.AddPoints(all), 0);
    // The off point sits at x = 2, the mean of all x, so it does not turn the line away from the x
    // axis. The sign of the direction is left open.
    EXPECT_NEAR(std::fabs(region.m_fDirection[0]), 1.0f, 1e-3f);
    // The mean lies at y = 0.5 / 6; the off point is farthest.
    EXPECT_NEAR(region.MaxDistance(), 0.5f - 0.5f / 6.0f, 1e-3f);
    all[5]->tag = -1;
    region.RemoveMarked(-1);
    EXPECT_EQ(region.m_vPoints.size(), 5u);
    // Removing a marked point also resets its mark to 0, so it can be offered to a region again.
    EXPECT_EQ(all[5]->tag, 0);
    CObjPtCloud copy;
    region.CopyToCloud(copy);
    EXPECT_EQ(copy.GetNumPoints(), 5);
    region.Clear();
    EXPECT_TRUE(region.m_vPoints.empty());
    // The scatter sums must go with the points, or a reused region would fit its line to points it
    // no longer holds.
    EXPECT_EQ(region.m_fScatter[0], 0.0f);
}
