/*
 * Builds small synthetic point lattices and checks on them how the noise filter drops small
 * connected parts and how it smooths a cloud by moving points along fitted normals. The first
 * tests call the filter directly with an absolute radius, often a multiple of the cloud's average
 * point distance. The later ones run the same work through the command dispatcher, where a
 * scripted dialog has to be queued before Run and the result is found by its status text. Point
 * tags carry results between the two sides: the lattices start at 5, so a changed tag shows what
 * the filter wrote.
 */
#include "restorations/crownbridge/CTovak_NoiseFilter.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform/DialogModel.h"
#include "pointcloud/CEditRemoveOutliersDlg.h"
#include "pointcloud/CSmoothLaplaceDlg.h"
#include "restorations/crownbridge/NoiseFilterCommands.h"
#include "scanners/ScannerCommandTest.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"

namespace {

using orvena::test::MonitorCapture;

// A lattice of nx · ny points of spacing h in the plane z = 0 from (x0, 0),
// tagged 5 so that the visit marks show.
void AddLattice(CObjPtCloud& cloud, int nx, int ny, float h, float x0, float zNoise = 0.0f)
{
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            CORVAPt p;
            p.x = x0 + h * static_cast<float>(i);
            p.y = h * static_cast<float>(j);
            // Neighbours along a row or column get opposite signs, a checkerboard of height
            // zNoise; the default of 0 gives a flat lattice.
            p.z = (i + j) % 2 == 0 ? zNoise : -zNoise;
            p.tag = 5;
            cloud.m_vPoints.push_back(p);
        }
    // The points were pushed straight into the vector, so the box is recomputed and the negative
    // spacing replaces any value that held before this lattice was added.
    cloud.ComputeBoundingBox();
    cloud.m_fAvgPointDistance = -1.0f;
}

// 15000 points and, 100 mm away, 5000 points, spacing 0.1 mm.
CObjPtCloud TwoClusters()
{
    CObjPtCloud cloud;
    // The first cluster ends at x = 14.9 and the second starts at 100, so a test can tell them
    // apart by x alone.
    AddLattice(cloud, 150, 100, 0.1f, 0.0f);
    AddLattice(cloud, 50, 100, 0.1f, 100.0f);
    return cloud;
}

TEST(CTovak_NoiseFilter, RemoveSmallPartsKeepsTheLargeClusterAndClearsTheTags)
{
    MonitorCapture log;
    CObjPtCloud source = TwoClusters();
    CObjPtCloud result;
    CTovak_NoiseFilter filter;
    // The default radius is a factor, not a length, and must be multiplied by the spacing before
    // the call.
    const float radius = CTovak_NoiseFilter::DefaultGrowRadius * source.GetAveragePointDistance();
    filter.RemoveSmallParts(source, result, radius, CTovak_NoiseFilter::DefaultMinSize);
    ASSERT_EQ(result.GetNumPoints(), 15000);
    for (const CORVAPt& p : result.m_vPoints)
        ASSERT_LT(p.x, 50.0f);
    // The line counts the parts kept, not those found: of 15000 and 5000 points only the first
    // reaches 10000.
    EXPECT_TRUE(log.Contains("1 parts >= 10000 points\n")) << log.Text();
    // The source is written to as well: its tags of 5 must all come back as 0.
    for (const CORVAPt& p : source.m_vPoints)
        ASSERT_EQ(p.tag, 0);
}

TEST(CTovak_NoiseFilter, SmallMinimumKeepsEveryPointGroupedByPart)
{
    // Both parts have 200 points, so a minimum of 0 must behave like 1 and reject nothing.
    for (const int minimum : {0, 1}) {
        CObjPtCloud source;
        // Interleave the two clusters in the source order.
        CObjPtCloud a, b;
        AddLattice(a, 20, 10, 0.1f, 0.0f);
        AddLattice(b, 20, 10, 0.1f, 50.0f);
        // With alternating input, a result that merely kept the source order would fail the checks
        // on the two halves below.
        for (size_t i = 0; i < a.m_vPoints.size(); ++i) {
            source.m_vPoints.push_back(a.m_vPoints[i]);
            source.m_vPoints.push_back(b.m_vPoints[i]);
        }
        CObjPtCloud result;
        CTovak_NoiseFilter filter;
        filter.RemoveSmallParts(source, result, 0.35f, minimum);
        ASSERT_EQ(result.GetNumPoints(), 400) << minimum;
        // The part of the first source point first, seeded by it.
        EXPECT_EQ(result.m_vPoints[0].x, 0.0f);
        for (int i = 0; i < 200; ++i)
            ASSERT_LT(result.m_vPoints[static_cast<size_t>(i)].x, 10.0f) << i;
        for (int i = 200; i < 400; ++i)
            ASSERT_GT(result.m_vPoints[static_cast<size_t>(i)].x, 40.0f) << i;
    }
}

TEST(CTovak_NoiseFilter, RadiusBelowTheSpacingMakesEveryPointAPart)
{
    CObjPtCloud source;
    AddLattice(source, 10, 10, 0.1f, 0.0f);
    CTovak_NoiseFilter filter;
    std::vector<CObjPtCloud*> parts;
    filter.SplitIntoParts(source, parts, 0.05f);
    EXPECT_EQ(parts.size(), 100u);
    // SplitIntoParts hands over heap clouds that the caller has to delete.
    for (CObjPtCloud* part : parts) {
        EXPECT_EQ(part->GetNumPoints(), 1);
        delete part;
    }
    CObjPtCloud result;
    // Every part has one point, below the minimum of 2, so the result is an empty cloud.
    filter.RemoveSmallParts(source, result, 0.05f, 2);
    EXPECT_EQ(result.GetNumPoints(), 0);
}

TEST(CTovak_NoiseFilter, SmoothingMovesOnlyAlongTheFittedNormal)
{
    // A flat lattice: every point fits the plane and may move only along its
    // normal, onto the plane it already lies in. A lone point far off fits
    // no plane and keeps its source position and normal.
    struct Row {
        int iterations;
        float tolerance;
    };
    // With no iterations the positions must match exactly, hence tolerance 0, yet the tags and
    // fitted normals are still expected. Four iterations allow for rounding.
    for (const Row row : {Row{0, 0.0f}, Row{4, 1e-5f}}) {
        CObjPtCloud source;
        AddLattice(source, 30, 30, 0.1f, 0.0f);
        CORVAPt lone;
        lone.x = 30.0f;
        lone.z = 4.0f;
        // An arbitrary normal component, there to show that a point without a plane keeps the
        // normal it came with.
        lone.nx = 0.25f;
        source.m_vPoints.push_back(lone);
        CObjPtCloud result;
        CTovak_NoiseFilter filter;
        filter.SmoothCloud(source, result, 0.25f, row.iterations, 1);
        ASSERT_EQ(result.GetNumPoints(), source.GetNumPoints());
        for (int i = 0; i < 900; ++i) {
            const CORVAPt& p = result.m_vPoints[static_cast<size_t>(i)];
            const CORVAPt& o = source.m_vPoints[static_cast<size_t>(i)];
            ASSERT_EQ(p.tag, 1) << i;
            // A fitted plane's normal may point either way, so only its size along z is checked.
            ASSERT_NEAR(std::fabs(p.nz), 1.0f, 1e-5f) << i;
            ASSERT_NEAR(p.x, o.x, row.tolerance) << i;
            ASSERT_NEAR(p.y, o.y, row.tolerance) << i;
            ASSERT_NEAR(p.z, 0.0f, row.tolerance) << i;
        }
        const CORVAPt& p = result.m_vPoints.back();
        // Tag 1 marks a point with a fitted plane, -1 one without.
        EXPECT_EQ(p.tag, -1);
        EXPECT_EQ(p.nx, 0.25f);
        EXPECT_EQ(p.x, 30.0f);
        EXPECT_EQ(p.z, 4.0f);
        // The result's spacing is left negative, not filled with a value from the source.
        EXPECT_LT(result.m_fAvgPointDistance, 0.0f);
    }
}

TEST(CTovak_NoiseFilter, EmptyAndSinglePointCloudsPassThrough)
{
    for (const int points : {0, 1}) {
        CObjPtCloud source;
        AddLattice(source, points, 1, 0.1f, 2.0f);
        CTovak_NoiseFilter filter;
        CObjPtCloud kept, smoothed;
        // With no point or only one there is no neighbour to measure a spacing from, and the
        // radius derived from it must still do no harm.
        filter.RemoveSmallParts(source, kept, 3.0f * source.GetAveragePointDistance(), 1);
        EXPECT_EQ(kept.GetNumPoints(), points);
        filter.SmoothCloud(source, smoothed, 5.0f * source.GetAveragePointDistance(), 3, 1);
        ASSERT_EQ(smoothed.GetNumPoints(), points);
        if (points == 1) {
            EXPECT_EQ(smoothed.m_vPoints[0].x, 2.0f);
            EXPECT_EQ(smoothed.m_vPoints[0].tag, -1);
        }
    }
}

TEST(CTovak_NoiseFilter, SmoothingDampsNoiseAcrossTheSurface)
{
    CObjPtCloud source;
    AddLattice(source, 40, 40, 0.1f, 0.0f, 0.02f);
    CObjPtCloud result;
    CTovak_NoiseFilter filter;
    // Radius 0.25 reaches 21 lattice points around an inner one, itself included: 9 share its sign
    // and 12 have the other, so their mean height is only -1/7 of its own.
    filter.SmoothCloud(source, result, 0.25f, 3, 1);
    double before = 0.0, after = 0.0;
    for (int i = 0; i < source.GetNumPoints(); ++i) {
        before += source.m_vPoints[static_cast<size_t>(i)].z * source.m_vPoints[static_cast<size_t>(i)].z;
        after += result.m_vPoints[static_cast<size_t>(i)].z * result.m_vPoints[static_cast<size_t>(i)].z;
        // Lateral motion only through the tilt of the fitted normals.
        ASSERT_NEAR(result.m_vPoints[static_cast<size_t>(i)].x, source.m_vPoints[static_cast<size_t>(i)].x, 0.01f);
    }
    // These are sums of squares, so a quarter means the root mean square height at least halves,
    // from 0.02 to below 0.01.
    EXPECT_LT(after, 0.25 * before);
}

TEST(CTovak_NoiseFilter, OneAndSixteenThreadsSmoothAlike)
{
    CObjPtCloud source;
    AddLattice(source, 80, 80, 0.1f, 0.0f, 0.02f);
    // The sine breaks the regular pattern, so that neighbourhoods differ from point to point.
    for (size_t i = 0; i < source.m_vPoints.size(); ++i)
        source.m_vPoints[i].z += 0.01f * std::sin(0.37f * static_cast<float>(i));
    const int saved = omp_get_max_threads();
    CObjPtCloud one, sixteen;
    CTovak_NoiseFilter filter;
    omp_set_num_threads(1);
    filter.SmoothCloud(source, one, 0.3f, 3, 1);
    omp_set_num_threads(16);
    filter.SmoothCloud(source, sixteen, 0.3f, 3, 1);
    // The thread count is global to the process; it is restored before the assertions, since a
    // failing ASSERT leaves the test at once.
    omp_set_num_threads(saved);
    for (size_t i = 0; i < one.m_vPoints.size(); ++i) {
        const CORVAPt& a = one.m_vPoints[i];
        const CORVAPt& b = sixteen.m_vPoints[i];
        // Exact equality is intended: a float sum whose order depended on the threads could differ
        // in its last bits.
        ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.nx == b.nx && a.tag == b.tag) << i;
    }
}

// ---- the commands through the dispatcher -------------------------------------------------

namespace rcmd = orvena::restorations::cmd;

class NoiseFilterCommandTest : public orvena::test::ScannerCommandTest {
protected:
    // Runs before each test of the fixture, so registering the commands repeatedly has to work.
    void SetUp() override { orvena::restorations::RegisterNoiseFilterCommands(); }
};

TEST_F(NoiseFilterCommandTest, RemoveOutliersReplacesTheCloudUntilUndone)
{
    CObjPtCloud* cloud = Add(TwoClusters(), "scan");
    cloud->m_nDisplayMode = 3;
    CObjTriMesh* mesh = Add(orvena::test::MakeCube(), "cube");
    log.services.ui.ExpectDialog(CEditRemoveOutliersDlg::IDD, [](orvena::platform::DialogModel& m) {
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CEditRemoveOutliersDlg::IDC_GROW_RADIUS)), 3.0f);
        EXPECT_EQ(m.GetInt(CEditRemoveOutliersDlg::IDC_MIN_SIZE), 10000);
        // 6000 still lies between the cluster sizes but differs from the default, so the log line
        // below proves that the dialog's value was used.
        m.SetInt(CEditRemoveOutliersDlg::IDC_MIN_SIZE, 6000);
        m.SetBool(CEditRemoveOutliersDlg::IDC_KEEP_OLD_DATA, false);
        return true;
    });
    Run(rcmd::CrownRemoveOutliers, {cloud, mesh});
    EXPECT_TRUE(log.services.ui.Done());
    const auto results = WithStatus("Outliers removed");
    ASSERT_EQ(results.size(), 1u);
    const auto* result = dynamic_cast<CObjPtCloud*>(results[0]);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetNumPoints(), 15000);
    EXPECT_EQ(result->m_nDisplayMode, 3);
    EXPECT_EQ(result->GetName(), "scan");
    EXPECT_EQ(Count(), 2);   // the cloud replaced, the mesh passed over
    EXPECT_TRUE(log.Contains("\n*** Removing outliers\n")) << log.Text();
    EXPECT_TRUE(log.Contains("1 parts >= 6000 points\n")) << log.Text();
    EXPECT_TRUE(log.Contains("Remove outliers: ")) << log.Text();
    ExpectReady();
    doc.m_Undo.Undo();
    EXPECT_EQ(Count(), 2);
    // The count is 2 before and after the undo, so only the missing status shows that the original
    // cloud is back.
    EXPECT_TRUE(WithStatus("Outliers removed").empty());
}

TEST_F(NoiseFilterCommandTest, SmoothLaplaceKeepsTheSourceWhenAskedAndCancelChangesNothing)
{
    CObjPtCloud source;
    AddLattice(source, 30, 30, 0.1f, 0.0f, 0.02f);
    CObjPtCloud* cloud = Add(std::move(source), "scan");
    Cancel(CSmoothLaplaceDlg::IDD);
    Run(rcmd::CrownSmoothLaplace, {cloud});
    EXPECT_EQ(Count(), 1);
    EXPECT_TRUE(log.services.ui.Done());

    log.services.ui.ExpectDialog(CSmoothLaplaceDlg::IDD, [](orvena::platform::DialogModel& m) {
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CSmoothLaplaceDlg::IDC_SEARCH_RADIUS)), 5.0f);
        EXPECT_EQ(m.GetInt(CSmoothLaplaceDlg::IDC_ITERATIONS), 3);
        // Keeping the old data adds the result beside the source, giving 2 objects; the undo then
        // removes just the result.
        m.SetBool(CSmoothLaplaceDlg::IDC_KEEP_OLD_DATA, true);
        return true;
    });
    Run(rcmd::CrownSmoothLaplace, {cloud});
    EXPECT_TRUE(log.services.ui.Done());
    const auto results = WithStatus("Smoothed");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(Count(), 2);
    EXPECT_TRUE(log.Contains("Smoothing: ")) << log.Text();
    ExpectReady();
    const auto& status = log.services.status.Texts(0);
    EXPECT_NE(std::find(status.begin(), status.end(), "Iteration 2"), status.end());
    doc.m_Undo.Undo();
    EXPECT_EQ(Count(), 1);
}

}   // namespace
