// The range-scan cloud tool commands as the dispatcher runs them, each once
// through the scripted user interface: the parameter step (Cancel changes
// nothing), the results with their status, the undo step and the log.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "../ScannerCommandTest.h"
#include "core/CORVAApp.h"
#include "core/CORVAPt.h"
#include "core/CORVASettings.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform/CQRXSmoothingDlg.h"
#include "platform/StandardDialogs.h"
#include "scanners/range/CQRXTools.h"
#include "scanners/range/RangeToolCommands.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

namespace cmd = orvena::scanners::cmd;
namespace pdlg = orvena::platform::dlg;
using orvena::platform::DialogModel;

// Builds a raster of width x height points, 0.5 apart in x and y, on the saddle z = 0.05xy. Each
// tag packs the cell as the row in the upper 16 bits and the column in the lower 16, so point 4 of
// a 3 x 3 scan carries (1 << 16) | 1; the grid size packs height and width the same way. The
// normals are plain (0, 0, 1), not those of the saddle.
CObjPtCloud MakeScan(int width, int height, float offset)
{
    CObjPtCloud cloud;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const float x = 0.5f * static_cast<float>(c) + offset;
            const float y = 0.5f * static_cast<float>(r);
            const float p[3] = {x, y, 0.05f * x * y};
            const float n[3] = {0.0f, 0.0f, 1.0f};
            cloud.AddPoint(CORVAPt::At(p, static_cast<int32_t>((uint32_t(r) << 16) | uint32_t(c)), n));
        }
    cloud.m_nScanGridSize = static_cast<int32_t>((uint32_t(height) << 16) | uint32_t(width));
    cloud.m_bHasNormals = 1;
    cloud.ComputeBoundingBox();
    return cloud;
}

// A scan as the preparation leaves it: weights in the tags, unit normals.
CObjPtCloud MakePreparedScan(float offset)
{
    // 12 x 10 gives the 120 points that the tests below count on, with x from offset to offset +
    // 5.5 and y from 0 to 4.5. The loop replaces the raster cells in the tags with the weight 100.
    CObjPtCloud cloud = MakeScan(12, 10, offset);
    for (CORVAPt& p : cloud.m_vPoints)
        p.tag = 100;
    return cloud;
}

// Registers the range tool commands for one test and starts it from default settings. The settings
// belong to the application object, so they are copied before the reset and put back at the end. A
// command id added to the registration has to join the destructor's list too, or it stays
// registered for later tests.
class RangeToolCommandTest : public orvena::test::ScannerCommandTest {
protected:
    RangeToolCommandTest() : saved(Settings())
    {
        orvena::scanners::RegisterRangeToolCommands();
        Settings() = CORVASettings::QRXSettings{};
    }
    ~RangeToolCommandTest() override
    {
        Settings() = saved;
        for (int id : {cmd::MergeRangeScans, cmd::SmoothRangeCloud, cmd::SegmentRangeScans, cmd::FakeRangeScans,
                       cmd::SampleRangeCloud, cmd::FilterRangeScanBorder, cmd::PrepareRangeClouds, cmd::ClipRangeMesh})
            CORVADispatcher::Unregister(id);
    }

    static CORVASettings::QRXSettings& Settings() { return CORVAApp::GetCurrent()->m_Settings.m_QRX; }

    CObjPtCloud* Cloud(CORVAObject* object) { return dynamic_cast<CObjPtCloud*>(object); }

    CORVASettings::QRXSettings saved;
};

TEST_F(RangeToolCommandTest, FilterBorderAsksTheSizeAndKeepsTheSourceWithItsNormals)
{
    // This setting is what the dialog presets: the answer below expects 2.0 there and enters 1.9.
    // The cancelled run in between must leave the document with its one object.
    Settings().m_nBorderFilter = 2;
    CObjPtCloud* scan = Add(MakeScan(8, 6, 0.0f), "scan");
    Cancel(pdlg::SingleParamTemplate);
    Run(cmd::FilterRangeScanBorder, {scan});
    EXPECT_EQ(Count(), 1);

    Answer("Filter Border Of Cloud", "Size of Border:         ", "Points", 2.0f, 1.9f, true);
    Run(cmd::FilterRangeScanBorder, {scan});
    EXPECT_TRUE(log.services.ui.Done());
    const auto filtered = WithStatus("Filtered");
    ASSERT_EQ(filtered.size(), 1u);
    const CObjPtCloud* result = Cloud(filtered[0]);
    ASSERT_EQ(result->GetNumPoints(), 48);
    // Half-size 1 (the value truncated): the inner 6 x 4 cells are interior.
    int interior = 0;
    // The filter puts its weight into the normal's x, 100 for an interior cell, so the result's
    // normals are no directions at this stage. The source must keep its real ones, which the loop
    // further down checks.
    for (const CORVAPt& p : result->m_vPoints)
        interior += p.nx == 100.0f ? 1 : 0;
    EXPECT_EQ(interior, 24);
    EXPECT_EQ(result->GetName(), "scan");
    for (const CORVAPt& p : scan->m_vPoints)
        EXPECT_EQ(p.nz, 1.0f);
    EXPECT_TRUE(log.Contains("Filter Borders: ")) << log.Text();
    ExpectReady();
    doc.m_Undo.Undo();
    EXPECT_EQ(Count(), 1);
    EXPECT_TRUE(WithStatus("Filtered").empty());
}

TEST_F(RangeToolCommandTest, PrepareCloudsReplacesTheScansForGood)
{
    CQRXTools tools;
    CObjPtCloud raw = MakeScan(9, 7, 0.0f), filtered;
    // The preparation works from the weights that the border filter leaves, so the raw raster is
    // filtered first, here with half-width 1.
    ASSERT_EQ(tools.FilterCloudBorder(raw, filtered, 1), 0);
    CObjPtCloud* scan = Add(std::move(filtered), "scan");
    CObjPtCloud* bad = Add(MakeScan(3, 3, 5.0f), "bad");
    // A grid size of -1 describes no raster, which makes this scan fail while the other one in the
    // same run still goes through.
    bad->m_nScanGridSize = -1;
    log.services.ui.ExpectMessage("Error preparing Object bad");
    Run(cmd::PrepareRangeClouds, {scan, bad});
    EXPECT_TRUE(log.services.ui.Done());
    const auto prepared = WithStatus("Prepared");
    ASSERT_EQ(prepared.size(), 1u);
    const CObjPtCloud* result = Cloud(prepared[0]);
    EXPECT_EQ(result->GetNumPoints(), 63);
    // The weights are now in the tags. In the raster 9 cells wide, point 0 is a corner and gets 1;
    // point 10 is row 1, column 1, the first interior cell, and gets 100.
    EXPECT_EQ(result->m_vPoints[0].tag, 1);
    EXPECT_EQ(result->m_vPoints[10].tag, 100);
    // The scan is gone and cannot come back; the failed one stays as it was.
    EXPECT_EQ(Count(), 2);
    EXPECT_TRUE(doc.m_Undo.IsEmpty());
    doc.m_Undo.Undo();
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(WithStatus("Prepared").size(), 1u);
    EXPECT_EQ(bad->m_vPoints[4].tag, (1 << 16) | 1);
    EXPECT_TRUE(log.Contains("Preparing cloud: ")) << log.Text();
    ExpectReady();
}

TEST_F(RangeToolCommandTest, SegmentScansCutsAtTheScanCylinder)
{
    // A point stays when z > 0.1 and x^2 + y^2 <= 9. For example (2, 1.5) has z = 0.15 and a
    // squared radius of 6.25 and qualifies, while (2, 1) has z = 0.1 and is cut. Points with
    // negative x lie at z <= 0, since y starts at 0.
    Settings().m_fCylBottom = 0.1f;
    Settings().m_fCylRad = 3.0f;
    CObjPtCloud* scan = Add(MakeScan(12, 12, -3.0f), "scan");
    Run(cmd::SegmentRangeScans, {scan});
    const auto segmented = WithStatus("Segmented");
    ASSERT_EQ(segmented.size(), 1u);
    const CObjPtCloud* result = Cloud(segmented[0]);
    EXPECT_GT(result->GetNumPoints(), 0);
    for (const CORVAPt& p : result->m_vPoints) {
        EXPECT_GT(p.z, 0.1f);
        EXPECT_LE(p.x * p.x + p.y * p.y, 9.0f);
    }
    EXPECT_EQ(Count(), 1);
    doc.m_Undo.Undo();
    EXPECT_EQ(Count(), 1);
    EXPECT_TRUE(WithStatus("Segmented").empty());
}

TEST_F(RangeToolCommandTest, MergeScansMakesOneCloudAndTakesTheScansIntoTheUndoStep)
{
    Settings().m_fMergeRad = 0.3f;
    CObjPtCloud* first = Add(MakePreparedScan(0.0f), "first");
    // The offset of 0.25 is half a grid step, so points of this scan lie within the merge radius
    // of 0.3 from points of the first. The merged cloud must therefore end below the full 2 x 120
    // = 240 points.
    CObjPtCloud* second = Add(MakePreparedScan(0.25f), "second");
    Cancel(pdlg::SingleParamTemplate);
    Run(cmd::MergeRangeScans, {first, second});
    EXPECT_EQ(Count(), 2);

    Answer("Merge Scans", "Sample Radius:", "mm", 0.3f, 0.33f, false);
    Run(cmd::MergeRangeScans, {first, second});
    EXPECT_TRUE(log.services.ui.Done());
    const auto merged = WithStatus("Merged");
    ASSERT_EQ(merged.size(), 1u);
    // The last argument of Answer was false, so both sources leave the document and one object
    // remains until the undo brings them back. With true, as in the sampling test, the source
    // stays beside the result.
    EXPECT_EQ(Count(), 1);
    const CObjPtCloud* result = Cloud(merged[0]);
    EXPECT_GT(result->GetNumPoints(), 0);
    EXPECT_LT(result->GetNumPoints(), 240);
    EXPECT_EQ(result->GetName(), "first");
    EXPECT_TRUE(log.Contains("Merge radius: 0.300000\n")) << log.Text();
    EXPECT_TRUE(log.Contains("Merged cloud contains " + std::to_string(result->GetNumPoints()) + " points\n\n"));
    EXPECT_TRUE(log.Contains("Merging Scans: "));
    ExpectReady();
    doc.m_Undo.Undo();
    EXPECT_EQ(Count(), 2);
    EXPECT_TRUE(WithStatus("Merged").empty());
}

TEST_F(RangeToolCommandTest, SmoothCloudPresetsFromTheLevelAndLogsItsRadius)
{
    Settings().m_nSmoothVal = 2;
    CObjPtCloud* scan = Add(MakePreparedScan(0.0f), "scan");
    // Set by hand because the dialog's search radius is a factor of this spacing: 2.6 * 0.5 gives
    // the 1.3 that the log has to show.
    scan->m_fAvgPointDistance = 0.5f;
    Cancel(CQRXSmoothingDlg::IDD);
    Run(cmd::SmoothRangeCloud, {scan});
    EXPECT_EQ(Count(), 1);
    // Level 0 presets 0 iterations, which the dialog refuses even on OK.
    Settings().m_nSmoothVal = 0;
    log.services.ui.ExpectDialog(CQRXSmoothingDlg::IDD, [](DialogModel& m) {
        EXPECT_EQ(m.GetInt(CQRXSmoothingDlg::IDC_ITERATIONS), 0);
        return true;
    });
    Run(cmd::SmoothRangeCloud, {scan});
    EXPECT_EQ(Count(), 1);
    EXPECT_TRUE(WithStatus("Smoothed").empty());
    Settings().m_nSmoothVal = 2;

    log.services.ui.ExpectDialog(CQRXSmoothingDlg::IDD, [](DialogModel& m) {
        EXPECT_EQ(m.GetInt(CQRXSmoothingDlg::IDC_ITERATIONS), 2);
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CQRXSmoothingDlg::IDC_SEARCH_RADIUS)), 2.6f);
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CQRXSmoothingDlg::IDC_LIMIT)), 0.2f);
        // With this switched off the result replaces the source, so the count stays at one, and
        // the undo must return the very same object.
        m.SetBool(CQRXSmoothingDlg::IDC_KEEP_OLD_DATA, false);
        return true;
    });
    Run(cmd::SmoothRangeCloud, {scan});
    EXPECT_TRUE(log.services.ui.Done());
    const auto smoothed = WithStatus("Smoothed");
    ASSERT_EQ(smoothed.size(), 1u);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Cloud(smoothed[0])->GetNumPoints(), 120);
    EXPECT_TRUE(log.Contains("Smoothing radius: 2.600000 * 0.500000 = 1.300000\n")) << log.Text();
    EXPECT_TRUE(log.Contains("Smoothing limited to 0.200000 in maximum 2 iterations\n\n"));
    ExpectReady();
    doc.m_Undo.Undo();
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(doc.GetObjects().GetFirst(), scan);
}

TEST_F(RangeToolCommandTest, SampleCloudThinsByTheFactorOfTheSpacing)
{
    CObjPtCloud* scan = Add(MakePreparedScan(0.0f), "scan");
    scan->m_fAvgPointDistance = 0.5f;
    Cancel(pdlg::SingleParamTemplate);
    Run(cmd::SampleRangeCloud, {scan});
    EXPECT_EQ(Count(), 1);

    // The typed factor is multiplied by the average spacing: 1.2 * 0.5 = 0.6, wider than the 0.5
    // between grid neighbours, so some of the 120 points have to go.
    Answer("Sample Cloud", "Sample Radius:", "* avg. ptdistance", 0.8f, 1.2f, true);
    Run(cmd::SampleRangeCloud, {scan});
    EXPECT_TRUE(log.services.ui.Done());
    const auto sampled = WithStatus("Sampled");
    ASSERT_EQ(sampled.size(), 1u);
    EXPECT_EQ(Count(), 2);
    const int points = Cloud(sampled[0])->GetNumPoints();
    EXPECT_GT(points, 0);
    EXPECT_LT(points, 120);
    EXPECT_TRUE(log.Contains("Sample radius: 1.2 * 0.500000 = 0.600000\n")) << log.Text();
    EXPECT_TRUE(log.Contains("Sampled cloud contains " + std::to_string(points) + " points\n\n"));
    ExpectReady();
    doc.m_Undo.Undo();
    EXPECT_EQ(Count(), 1);
}

TEST_F(RangeToolCommandTest, FakeScansTagsAlongTheViewDirection)
{
    CObjPtCloud* scan = Add(MakePreparedScan(0.0f), "scan");
    scan->m_fAvgPointDistance = 0.5f;
    Run(cmd::FakeRangeScans, {scan});
    const auto faked = WithStatus("Prepared");
    ASSERT_EQ(faked.size(), 1u);
    EXPECT_EQ(Count(), 1);
    const CObjPtCloud* result = Cloud(faked[0]);
    ASSERT_EQ(result->GetNumPoints(), 120);
    // A gentle saddle seen from above: weights close to 100, normals up.
    for (const CORVAPt& p : result->m_vPoints) {
        // The saddle is steepest at x = 5.5, y = 4.5, with slopes 0.225 and 0.275. Its unit normal
        // there has z = 1 / sqrt(1.126) = 0.94, which leaves a little room above the 0.9 asked
        // for.
        EXPECT_GT(p.tag, 60);
        EXPECT_GT(p.nz, 0.9f);
    }
    EXPECT_TRUE(log.Contains("Preparing Scans: "));
    doc.m_Undo.Undo();
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(doc.GetObjects().GetFirst(), scan);

    // Seen from below in the active view: the normals turn towards that eye.
    orvena::test::TestViewSet views;
    const float right[3] = {1.0f, 0.0f, 0.0f}, up[3] = {0.0f, 1.0f, 0.0f}, towardEye[3] = {0.0f, 0.0f, -1.0f};
    ASSERT_TRUE(views.Main().SetViewAxes(right, up, towardEye));
    doc.SetViewSet(&views);
    Run(cmd::FakeRangeScans, {scan});
    // The view set is a local of this test while the document belongs to the fixture, so the
    // document has to let go of it before the test ends.
    doc.SetViewSet(nullptr);
    const auto fromBelow = WithStatus("Prepared");
    ASSERT_EQ(fromBelow.size(), 1u);
    for (const CORVAPt& p : Cloud(fromBelow[0])->m_vPoints) {
        EXPECT_GT(p.tag, 60);
        EXPECT_LT(p.nz, -0.9f);
    }
}

TEST_F(RangeToolCommandTest, ClipMeshKeepsThePartAboveTheCylinderBottom)
{
    Settings().m_fCylBottom = -0.5f;
    CObjTriMesh* sphere = Add(orvena::test::MakeSphere(10, 16, 2.0f), "model");
    CObjPtCloud* cloud = Add(MakePreparedScan(0.0f), "cloud");
    Run(cmd::ClipRangeMesh, {sphere, cloud});
    const auto clipped = WithStatus("Clipped");
    ASSERT_EQ(clipped.size(), 1u);
    // The clipped mesh takes the sphere's place and the cloud stays, hence two objects both before
    // and after the undo. The sphere can still be read for its triangle count because the undo
    // step keeps it.
    EXPECT_EQ(Count(), 2);
    const auto* result = dynamic_cast<CObjTriMesh*>(clipped[0]);
    ASSERT_NE(result, nullptr);
    EXPECT_LT(result->GetNumTriangles(), sphere->GetNumTriangles());
    for (const CORVAPt& p : result->m_vPoints)
        EXPECT_GE(p.z, -0.5f - 1e-5f);
    EXPECT_TRUE(log.Contains("Clipping Mesh: "));
    doc.m_Undo.Undo();
    EXPECT_EQ(Count(), 2);
    EXPECT_TRUE(WithStatus("Clipped").empty());
}

}   // namespace
