/*
 * Checks CQRXMatching first by its tables and log text, then by whole registrations of synthetic
 * clouds, and last through the registered command with a scripted dialog. The registration tests
 * move a cloud by a known motion and expect the inverse back, because the first cloud of a
 * connected group is held still. Transforms come back in one flat array of 12 floats per cloud,
 * nine of rotation by rows and then three of translation, in the order of the input list.
 * PlotRecorder swaps the global histogram window factory, so it has to be alive before a matching
 * starts.
 */
#include "scanners/range/CQRXMatching.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "RangeMatchingClouds.h"
#include "core/CFloatHistogram.h"
#include "core/CORVAApp.h"
#include "objects/CObjPtCloud.h"
#include "platform/DialogModel.h"
#include "scanners/range/CQRXMatchingDlg.h"
#include "scanners/range/MatchingCommandTest.h"
#include "scanners/range/RangeMatchingCommands.h"
#include "support/MonitorCapture.h"
#include "support/RangeScanner.h"

namespace {

using orvena::test::BumpyPatch;
using orvena::test::JawCut;
using orvena::test::Moved;
using orvena::test::RmsDeviation;
using orvena::test::SmallMotion;

// The plot windows the matcher opens, as a recording factory sees them.
class PlotRecorder {
public:
    // The range stays at -1 to -1 if a window is created without having been given a curve.
    struct Plot {
        std::string title;
        std::vector<float> values;
        int first = -1, last = -1;
    };

    // The factory lambda captures nothing, so the static pointer is the way from a window back to
    // this recorder's list. That allows one live recorder at a time: a second one would redirect
    // the first one's windows and leave the pointer null when it goes.
    PlotRecorder()
    {
        s_plots = &m_plots;
        m_previous =
            CFloatHistogram::SetWindowFactory([](const std::string& title) -> std::unique_ptr<IHistogramWindow> {
                auto w = std::make_unique<Window>();
                w->plot.title = title;
                return w;
            });
    }
    // The old factory returns before the pointer is cleared, so no recording window can be made
    // afterwards. Windows made earlier must have had Create() called by now, since it writes
    // through the pointer.
    ~PlotRecorder()
    {
        CFloatHistogram::SetWindowFactory(m_previous);
        s_plots = nullptr;
    }
    const std::vector<Plot>& Plots() const { return m_plots; }

private:
    // Keeps the curve and its index range; histogram and table data are accepted and dropped.
    struct Window : IHistogramWindow {
        Plot plot;
        void SetHistogram(float, float, float, std::vector<int32_t>) override {}
        void SetTableColumns(std::vector<float>, std::vector<float>, std::vector<float>) override {}
        void SetCurve(std::vector<float> values, int first, int last) override
        {
            plot.values = std::move(values);
            plot.first = first;
            plot.last = last;
        }
        // The plot is recorded here and not in SetCurve, so a window that is filled but never
        // shown does not count. The object then deletes itself, which means the caller must
        // already have released the unique_ptr the factory returned.
        void Create() override
        {
            s_plots->push_back(plot);
            delete this;
        }
    };
    static inline std::vector<Plot>* s_plots = nullptr;
    std::vector<Plot> m_plots;
    HistogramWindowFactory m_previous;
};

TEST(CQRXMatching, PrecisionPresets)
{
    struct Row {
        int precision, clouds;
        int total, min1, max1, row1;
        float tol1;
        int min2, max2, row2;
        float tol2;
    };
    // Precision 6 depends on the cloud count: constant up to 10 clouds, constant from 30, linear
    // between. With 20 clouds x is 0.5, so the first minimum is 30·0.5 + 50·0.5 = 40. With 13
    // clouds x is (30 - 13) / 20 = 0.85, the maximum 142.5 is cut to 142, and the total is twice
    // that, 284 and not 285. Precisions outside 1 to 6 share one fallback of 20 iterations.
    const Row rows[] = {
        {1, 8, 200, 5, 100, 5, 0.001f, 40, 100, 40, 0.001f},
        {2, 8, 500, 20, 250, 10, 0.0005f, 20, 250, 10, 0.0002f},
        {3, 8, 1000, 20, 500, 20, 0.00001f, 20, 500, 20, 0.00001f},
        {4, 8, 180, 20, 80, 10, 0.0005f, 50, 100, 10, 0.00001f},
        {5, 8, 500, 50, 250, 10, 0.0005f, 70, 250, 10, 0.0002f},
        {0, 8, 20, 20, 20, 20, 0.01f, 20, 20, 20, 0.01f},
        {7, 8, 20, 20, 20, 20, 0.01f, 20, 20, 20, 0.01f},
        {-1, 8, 20, 20, 20, 20, 0.01f, 20, 20, 20, 0.01f},
        {6, 20, 250, 40, 125, 25, 0.00035f, 50, 125, 25, 0.00015f},
        {6, 10, 300, 50, 150, 30, 0.0002f, 60, 150, 30, 0.0001f},
        {6, 2, 300, 50, 150, 30, 0.0002f, 60, 150, 30, 0.0001f},
        {6, 30, 200, 30, 100, 20, 0.0005f, 40, 100, 20, 0.0002f},
        {6, 45, 200, 30, 100, 20, 0.0005f, 40, 100, 20, 0.0002f},
        // x = 0.85: 30·0.15 + 50·0.85 comes out just below 47 in single
        // precision and is truncated.
        {6, 13, 2 * static_cast<int>(100.0f * 0.15f + 150.0f * 0.85f),
         static_cast<int>(30.0f * (1.0f - 0.85f) + 50.0f * 0.85f), static_cast<int>(100.0f * 0.15f + 150.0f * 0.85f),
         static_cast<int>(20.0f * 0.15f + 30.0f * 0.85f), 0.0005f * 0.15f + 0.0002f * 0.85f,
         static_cast<int>(40.0f * 0.15f + 60.0f * 0.85f), static_cast<int>(100.0f * 0.15f + 150.0f * 0.85f),
         static_cast<int>(20.0f * 0.15f + 30.0f * 0.85f), 0.0002f * 0.15f + 0.0001f * 0.85f},
    };
    for (const Row& r : rows) {
        const CQRXMatching::PrecisionPreset p = CQRXMatching::PrecisionPresetFor(r.precision, r.clouds);
        SCOPED_TRACE(testing::Message() << "precision " << r.precision << ", " << r.clouds << " clouds");
        EXPECT_EQ(p.total, r.total);
        // Index 0 of the arrays is level 1, index 1 is level 2.
        EXPECT_EQ(p.minimum[0], r.min1);
        EXPECT_EQ(p.maximum[0], r.max1);
        EXPECT_EQ(p.inRow[0], r.row1);
        EXPECT_FLOAT_EQ(p.tolerance[0], r.tol1);
        EXPECT_EQ(p.minimum[1], r.min2);
        EXPECT_EQ(p.maximum[1], r.max2);
        EXPECT_EQ(p.inRow[1], r.row2);
        EXPECT_FLOAT_EQ(p.tolerance[1], r.tol2);
    }
}

TEST(CQRXMatching, PresetIsLoggedWhateverTheLogFlag)
{
    orvena::test::MonitorCapture log;
    CQRXMatching matching;
    matching.m_cLog = 0;
    // The logged line reads inRow (minimum - maximum) and then the tolerance; 25 (40 - 125) is the
    // level 1 half of the row for precision 6 and 20 clouds above.
    matching.GetPrecisionPreset(6, 20);
    EXPECT_EQ(log.Text(),
              "Precision:\nLevel1: 25 (40 - 125) having less difference than 0.000350\n"
              "Level2: 25 (50 - 125) having less difference than 0.000150\n\n");
}

TEST(CQRXMatching, SampleSizeByCloudCount)
{
    // 300 up to 10 clouds, then 10 fewer for every further cloud until 100 is reached at 30: 11
    // clouds give 290, 29 give 110.
    const int rows[][2] = {{0, 300}, {2, 300}, {10, 300}, {11, 290}, {20, 200}, {29, 110}, {30, 100}, {100, 100}};
    for (const auto& r : rows)
        EXPECT_EQ(CQRXMatching::SampleSizeForCloudCount(r[0]), r[1]) << r[0];
}

TEST(CQRXMatching, QualityTable)
{
    struct Row {
        int parts;
        float u;
        uint32_t quality;
    };
    // Smaller u is better. The limits are probed with the exact float and its upper neighbour,
    // because the grade jumps there: 0.04 gives 10, the next float above it 8. Any part count
    // tested other than 1 gives 0, even with a perfect u.
    const Row rows[] = {
        {1, 0.5f, 1},
        {1, std::nextafter(0.1f, 1.0f), 1},
        {1, 0.1f, 1},
        {1, 0.07f, 4},
        {1, std::nextafter(0.05f, 1.0f), 6},
        {1, 0.05f, 7},
        {1, 0.045f, 7},   // q = 0.4999998
        {1, 0.042f, 8},
        {1, std::nextafter(0.04f, 1.0f), 8},
        {1, 0.04f, 10},
        {1, 0.0f, 10},
        {0, 0.0f, 0},
        {2, 0.0f, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CQRXMatching::RateMatching(r.parts, r.u), r.quality) << r.parts << " " << r.u;
    // 9 is never given.
    for (float u = 0.0395f; u < 0.1005f; u += 0.00001f)
        ASSERT_NE(CQRXMatching::RateMatching(1, u), 9u) << u;
}

TEST(CQRXMatching, TwoIdenticalCloudsGiveOnePartAndQualityTen)
{
    PlotRecorder plots;
    // The copy has the same points in the same places, so the expected transform is the identity.
    CObjPtCloud a = BumpyPatch(0, 0, 8, 0.25f), b = a;
    CQRXMatching matching;
    matching.m_cLog = 0;
    float T[24];
    uint32_t quality = 0;
    ASSERT_EQ(matching.MatchClouds({&a, &b}, 5.0f, 200, 1, 5, 0, T, quality), 0);
    EXPECT_EQ(quality, 10u);
    // T + 12 is the block of the second cloud.
    EXPECT_LT(RmsDeviation(b, T + 12, CORVAScanTransform()), 1e-4f);
    // Level 1 converges early, level 2 runs to its own end: two plots.
    ASSERT_EQ(plots.Plots().size(), 2u);
    const auto& p1 = plots.Plots()[0];
    const auto& p2 = plots.Plots()[1];
    EXPECT_EQ(p1.title, "Matching Convergence Level1");
    EXPECT_EQ(p2.title, "Matching Convergence Level2");
    EXPECT_EQ(p1.first, 0);
    // Both levels share one running iteration index, so level 2 begins right after the last
    // iteration of level 1.
    EXPECT_EQ(p2.first, p1.last + 1);
    EXPECT_EQ(p2.last, static_cast<int>(p2.values.size()) - 1);
    // Precision 1 allows 200 iterations over both levels together, so the highest possible index
    // is 199.
    EXPECT_LT(p2.last, 200);
    for (float v : p2.values)
        EXPECT_LT(v, 1e-3f);
}

TEST(CQRXMatching, RecoversAKnownMotionAndLeavesALoneCloudWhereItIs)
{
    orvena::test::MonitorCapture log;
    PlotRecorder plots;
    CObjPtCloud a = JawCut(-40, 15);
    const CORVAScanTransform motion = SmallMotion(1.5f, 0.2f, -0.15f, 0.1f);
    // Only this cloud is displaced, so matching it back onto the first one has to yield the
    // inverse of the motion.
    CObjPtCloud b = Moved(JawCut(-15, 40), motion);
    CObjPtCloud lone = BumpyPatch(100, 0, 8, 0.25f);
    CQRXMatching matching;
    float T[36];
    uint32_t quality = 0;
    ASSERT_EQ(matching.MatchClouds({&a, &lone, &b}, 5.0f, 300, 2, 5, 1, T, quality), 0);
    EXPECT_LT(RmsDeviation(b, T + 24, motion.Inverse()), 0.01f);
    // Indices 0, 4 and 8 are the diagonal of the rotation, 9 to 11 the translation. The comparison
    // is exact: the held first cloud and the unconnected one must get a true identity, not one
    // that has been through the solver.
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(T[k], k % 4 == 0 && k < 9 ? 1.0f : 0.0f) << k;
        EXPECT_EQ(T[12 + k], k % 4 == 0 && k < 9 ? 1.0f : 0.0f) << k;
    }
    // A cloud without any partner does not count as a part of its own. Otherwise there would be
    // two parts here and the quality would be 0. The parts line in the log numbers clouds from 1,
    // so "1 3" leaves out the lone second one.
    EXPECT_EQ(quality, 10u);
    EXPECT_TRUE(log.Contains("\n--- Level 2 ---\n"));
    EXPECT_TRUE(log.Contains("Quality of matching: 10\n"));
    EXPECT_TRUE(log.Contains("\nParts:\nPart 0: 1 3 \n"));
}

// A raster scan as the pipeline hands it to the matcher: normals of the
// local planes (raster neighbours across the jaw's steep walls would give
// none worth the name), moved by the pose its file reports.
CObjPtCloud PreparedScan(orvena::test::RangeScan& scan)
{
    CObjPtCloud& raw = scan.cloud;
    // Three point spacings, so that the neighbourhood of a normal grows with the raster's
    // coarseness.
    const float radius = 3.0f * raw.GetAveragePointDistance();
    raw.GetCloudGrid(radius);
    CObjPtCloud prepared;
    for (int i = 0; i < raw.GetNumPoints(); ++i) {
        CORVAPt p = raw.m_vPoints[static_cast<size_t>(i)];
        float n[3];
        // Points without a usable normal are left out, so indices in the prepared cloud need not
        // agree with those of the raw scan.
        if (raw.EstimateNormalAtPoint(i, radius, n) != 0)
            continue;
        p.nx = n[0];
        p.ny = n[1];
        p.nz = n[2];
        prepared.AddPoint(p);
    }
    prepared.m_bHasNormals = 1;
    // The pose comes last because the normals were estimated in the scanner's own frame and have
    // to be turned along with the points.
    CORVAScanTransform(scan.reported.R, scan.reported.T).Apply(prepared);
    return prepared;
}

TEST(CQRXMatching, RangeScansWithPoseErrorsComeTogether)
{
    PlotRecorder plots;
    // The jaw: a stump of revolution would leave the turn about its axis free.
    orvena::test::RangeScannerSetup setup;
    setup.model = orvena::test::RangeModel::Jaw;
    setup.width = 160;
    setup.height = 120;
    setup.pitch = 0.2f;
    setup.jawTriangles = 80000;
    setup.rotationErrorDeg = 0.6f;
    setup.translationErrorMm = 0.15f;
    const orvena::test::RangeScanner scanner(setup);
    std::vector<orvena::test::RangeScan> scans = scanner.ScanAll({{60, 0}, {40, 45}, {60, 90}});
    std::vector<CObjPtCloud> clouds;
    for (auto& scan : scans)
        clouds.push_back(PreparedScan(scan));
    // The pointers are taken in a second loop, once the vector is complete; a push_back in between
    // could move the clouds and leave them dangling.
    std::vector<CORVAObject*> objects;
    for (CObjPtCloud& c : clouds)
        objects.push_back(&c);
    CQRXMatching matching;
    matching.m_cLog = 0;
    std::vector<float> T(12 * objects.size());
    uint32_t quality = 0;
    ASSERT_EQ(matching.MatchClouds(objects, 5.0f, 300, 6, 5, 0, T.data(), quality), 0);
    EXPECT_EQ(quality, 10u);
    // The first scan stays where its file put it: every other one should
    // meet it there, at its true place moved by the first one's pose error.
    const CORVAScanTransform first = CORVAScanTransform(scans[0].reported.R, scans[0].reported.T)
                                         .After(CORVAScanTransform(scans[0].truth.R, scans[0].truth.T).Inverse());
    // Stands for "not matched at all" when the error before matching is measured.
    const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    for (size_t k = 1; k < scans.size(); ++k) {
        const CORVAScanTransform reported(scans[k].reported.R, scans[k].reported.T);
        // A.After(B) applies B first. The expected transform for a cloud therefore undoes its
        // reported pose, applies the true one, and then adds the error of the first scan.
        const CORVAScanTransform truth = first.After(CORVAScanTransform(scans[k].truth.R, scans[k].truth.T));
        const float before = orvena::test::RmsDeviation(clouds[k], identity, truth.After(reported.Inverse()));
        const float after = orvena::test::RmsDeviation(clouds[k], &T[12 * k], truth.After(reported.Inverse()));
        // Shows that the reported poses really were off by a visible amount, so the small error
        // afterwards is the matcher's work.
        EXPECT_GT(before, 0.1f) << k;
        // About 0.01 mm on a 0.2 mm raster.
        EXPECT_LT(after, 0.02f) << k;
    }
}

TEST(CQRXMatching, TwoUnconnectedPairsAreMatchedEachInItselfWithQualityZero)
{
    PlotRecorder plots;
    const CORVAScanTransform m1 = SmallMotion(1.0f, 0.1f, 0.1f, 0.0f);
    const CORVAScanTransform m2 = SmallMotion(-1.0f, -0.1f, 0.0f, 0.1f);
    // Far beyond the 5 mm search radius, so the two pairs cannot find each other.
    const float far[3] = {200.0f, 0.0f, 0.0f};
    const CORVAScanTransform away(CORVAScanTransform().R, far);
    CObjPtCloud a = JawCut(-40, 5), b = Moved(JawCut(-15, 40), m1);
    // Both clouds of the second pair are shifted, and m2 acts after the shift. Matching d back
    // onto c therefore needs the inverse of m2 alone, without the shift.
    CObjPtCloud c = Moved(JawCut(-40, 5), away), d = Moved(JawCut(-15, 40), m2.After(away));
    CQRXMatching matching;
    matching.m_cLog = 0;
    float T[48];
    // Starts at a value that is not expected, so that the 0 below proves it was written.
    uint32_t quality = 7;
    // The pairs are interleaved in the list: T + 12 belongs to c, T + 24 to b and T + 36 to d. The
    // call still succeeds, and the two parts show up as quality 0.
    ASSERT_EQ(matching.MatchClouds({&a, &c, &b, &d}, 5.0f, 300, 2, 5, 0, T, quality), 0);
    EXPECT_EQ(quality, 0u);
    EXPECT_LT(RmsDeviation(b, T + 24, m1.Inverse()), 0.01f);
    EXPECT_LT(RmsDeviation(d, T + 36, m2.Inverse()), 0.01f);
    // Each part has its own fixed cloud; c is the first of the second part.
    EXPECT_LT(RmsDeviation(c, T + 12, CORVAScanTransform()), 1e-6f);
}

TEST(CQRXMatching, SameTransformsForOneAndSixteenThreads)
{
    PlotRecorder plots;
    const auto runs = orvena::test::ThreeCutsOnOneAndSixteenThreads<CQRXMatching>(5.0f, 1500, 4);
    // Three clouds of 12 floats. The check also keeps two empty results from passing as equal.
    ASSERT_EQ(runs[0].size(), 36u);
    // Compared bit for bit: sums must not depend on how the work was divided among the threads.
    EXPECT_EQ(runs[0], runs[1]);
}

TEST(CQRXMatching, CloudsWithoutOverlapOrASingleCloudAreNotMatched)
{
    orvena::test::MonitorCapture log;
    PlotRecorder plots;
    CObjPtCloud a = BumpyPatch(0, 0, 4, 0.25f), far = BumpyPatch(50, 0, 4, 0.25f);
    CQRXMatching matching;
    matching.m_cLog = 0;
    float T[24];
    uint32_t quality = 0;
    EXPECT_EQ(matching.MatchClouds({&a, &far}, 5.0f, 100, 2, 5, 0, T, quality), CQRXMatching::NothingMatched);
    EXPECT_EQ(matching.MatchClouds({&a}, 5.0f, 100, 2, 5, 0, T, quality), CQRXMatching::NothingMatched);
    EXPECT_TRUE(log.Contains("JUST SINGLE OBJECTS, NO MATCHING!!!!\n"));
    EXPECT_TRUE(plots.Plots().empty());
    // Guards back(), which is undefined on an empty list.
    ASSERT_FALSE(log.services.status.Texts(0).empty());
    // The status text has to be reset on the failing path as well.
    EXPECT_EQ(log.services.status.Texts(0).back(), "Ready");
}

TEST(CQRXMatching, ConvergencePlotsWithAndWithoutLevelTwo)
{
    const std::vector<float> values{0.5f, 0.4f, 0.3f, 0.1f, 0.05f};
    struct Row {
        // Index of the last level 1 iteration, or -1 if level 2 was never entered.
        int lastLevel1;
        std::vector<std::pair<int, int>> ranges;
    };
    const Row rows[] = {
        {2, {{0, 2}, {3, 4}}},
        // Level 2 never began: every value in the level-1 plot, no level-2 plot.
        {-1, {{0, 4}}},
        // Level 2 began with the last iteration: it has no value to show.
        {4, {{0, 4}}},
    };
    for (const Row& row : rows) {
        // Lives for one row, so the plots of different rows do not add up and its factory is gone
        // before the next recorder is set up.
        PlotRecorder plots;
        CQRXMatching matching;
        matching.ShowConvergencePlots(values, row.lastLevel1);
        ASSERT_EQ(plots.Plots().size(), row.ranges.size()) << row.lastLevel1;
        for (size_t k = 0; k < row.ranges.size(); ++k) {
            const auto& plot = plots.Plots()[k];
            EXPECT_EQ(plot.title, k == 0 ? "Matching Convergence Level1" : "Matching Convergence Level2");
            EXPECT_EQ(plot.first, row.ranges[k].first);
            EXPECT_EQ(plot.last, row.ranges[k].second);
            // Each plot receives the whole series; the index range alone tells the levels apart.
            EXPECT_EQ(plot.values, values);
        }
    }
    // With no values at all, not even the level 1 window may open.
    PlotRecorder none;
    CQRXMatching matching;
    matching.ShowConvergencePlots({}, -1);
    EXPECT_TRUE(none.Plots().empty());
}

TEST(CQRXMatching, TotalLimitEndsLevelOneWithoutALevelTwoPlot)
{
    // The preset of any other precision: 20 iterations in all, level 1 at
    // most 20; level 1 of two identical clouds ends by its maximum at the
    // last iteration.
    PlotRecorder plots;
    CObjPtCloud a = BumpyPatch(0, 0, 6, 0.25f), b = a;
    CQRXMatching matching;
    matching.m_cLog = 0;
    float T[24];
    uint32_t quality = 0;
    // The fourth argument, 0, is the precision that leads to the fallback preset.
    ASSERT_EQ(matching.MatchClouds({&a, &b}, 5.0f, 100, 0, 5, 0, T, quality), 0);
    // The level has already been raised although no iteration ran in it. This is the case of the
    // last level 1 index being the last index of all, here 19 of 20 values.
    EXPECT_EQ(matching.m_nLevel, 2);
    ASSERT_EQ(plots.Plots().size(), 1u);
    EXPECT_EQ(plots.Plots()[0].first, 0);
    EXPECT_EQ(plots.Plots()[0].last, 19);
    EXPECT_EQ(plots.Plots()[0].values.size(), 20u);
}

TEST(CQRXMatching, QuotientStopMatchesWithoutPlots)
{
    PlotRecorder plots;
    const CORVAScanTransform motion = SmallMotion(1.0f, 0.1f, 0.0f, -0.1f);
    CObjPtCloud a = JawCut(-40, 15), b = Moved(JawCut(-15, 40), motion);
    CQRXMatching matching;
    matching.m_cLog = 0;
    float T[24];
    uint32_t quality = 0;
    ASSERT_EQ(matching.MatchCloudsQuotientStop({&a, &b}, 5.0f, 300, 200, 5, 0, T, quality), 0);
    // The bound is twice that of the other motion tests, since this variant ends by a different
    // criterion.
    EXPECT_LT(RmsDeviation(b, T + 12, motion.Inverse()), 0.02f);
    EXPECT_TRUE(plots.Plots().empty());
}

TEST(CQRXMatching, LogTransformListsRowsAndTranslation)
{
    orvena::test::MonitorCapture log;
    CObjPtCloud cloud;
    cloud.SetName("Scan 2");
    // A quarter turn about x. Being unsymmetric, it shows that rows are printed as rows: a
    // transposed listing would have the -1 in the third line.
    const float R[9] = {1, 0, 0, 0, 0, -1, 0, 1, 0};
    const float t[3] = {0.5f, -1.0f, 2.0f};
    CQRXMatching matching;
    matching.LogTransform(cloud, t, R);
    EXPECT_EQ(log.Text(),
              "Scan 2\nRotationsmatrix:\n1.00000000\t0.00000000\t0.00000000\n"
              "0.00000000\t0.00000000\t-1.00000000\n0.00000000\t1.00000000\t0.00000000\n"
              "\nTranslationsvektor:\n0.50000000\t-1.00000000\t2.00000000\n\n\n");
}

// Command 33154 on the document, the dialog answered by the script.
class RangeMatchingCommand : public orvena::test::MatchingCommandTest {
protected:
    void SetUp() override { orvena::scanners::RegisterRangeMatchingCommands(); }
    // The settings belong to the application and outlive the fixture, so a fast match left on
    // would change the dialog defaults of the next test.
    void TearDown() override { CORVAApp::GetCurrent()->m_Settings.m_QRX.m_nFastMatch = 0; }
};

using orvena::platform::DialogModel;
using Dlg = CQRXMatchingDlg;

TEST_F(RangeMatchingCommand, MatchesTheScansInOneUndoStep)
{
    const CORVAScanTransform motion = SmallMotion(1.0f, 0.2f, -0.1f, 0.1f);
    const CObjPtCloud truth = JawCut(-15, 40);
    CObjPtCloud* a = AddScan(JawCut(-40, 15), "left");
    CObjPtCloud* b = AddScan(Moved(truth, motion), "right");
    // A display flag that has to survive the replacement of the scan by its matched result.
    b->m_cDrawFlags = CObjPtCloud::drawIndexNumbers;
    // The answer is queued before the command runs, as the dialog is opened inside Run. Returning
    // true stands for OK, false for Cancel.
    log.services.ui.ExpectDialog(Dlg::IDD, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Match Scans");
        EXPECT_FLOAT_EQ(m.GetFloat(Dlg::IDC_SEARCH_RADIUS), 5.0);
        EXPECT_EQ(m.GetInt(Dlg::IDC_SAMPLE_SIZE), 300);
        EXPECT_EQ(m.GetInt(Dlg::IDC_OVERLAP), 5);
        EXPECT_EQ(m.GetInt(Dlg::IDC_PRECISION), 6);
        // Overrides the preset precision, so the run uses the fixed table row for 2 and not the
        // one that depends on the cloud count.
        m.SetInt(Dlg::IDC_PRECISION, 2);
        return true;
    });
    Run(orvena::scanners::cmd::MatchRangeScans, {a, b});
    EXPECT_TRUE(log.services.ui.Done());
    const auto matched = WithStatus("Matched");
    ASSERT_EQ(matched.size(), 2u);
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(matched[0]->GetName(), "left");
    EXPECT_EQ(matched[1]->GetName(), "right");
    const auto* right = static_cast<const CObjPtCloud*>(matched[1]);
    EXPECT_EQ(right->m_cDrawFlags & CObjPtCloud::drawIndexNumbers, CObjPtCloud::drawIndexNumbers);
    // Has to hold before the loop, which pairs the points by index and so also relies on the
    // matcher keeping their order.
    ASSERT_EQ(right->GetNumPoints(), truth.GetNumPoints());
    double sum = 0.0;
    for (size_t i = 0; i < truth.m_vPoints.size(); ++i) {
        const CORVAPt& p = right->m_vPoints[i];
        const CORVAPt& q = truth.m_vPoints[i];
        sum += (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z);
        // Normals turn with the points.
        ASSERT_NEAR(p.nx * q.nx + p.ny * q.ny + p.nz * q.nz, 1.0f, 1e-3f);
    }
    EXPECT_LT(std::sqrt(sum / static_cast<double>(truth.m_vPoints.size())), 0.01);
    EXPECT_TRUE(log.Contains("Matching Time: "));

    // A single undo must bring back both scans, which shows that the command recorded them as one
    // step.
    doc.m_Undo.Undo();
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(WithStatus("Scan").size(), 2u);
    EXPECT_TRUE(WithStatus("Matched").empty());
}

TEST_F(RangeMatchingCommand, FastMatchPresetsSampleSizeAndPrecision)
{
    CORVAApp::GetCurrent()->m_Settings.m_QRX.m_nFastMatch = 1;
    CObjPtCloud* a = AddScan(JawCut(-40, 15), "left");
    CObjPtCloud* b = AddScan(JawCut(-15, 40), "right");
    log.services.ui.ExpectDialog(Dlg::IDD, [](DialogModel& m) {
        // Without fast match the same fields start at 300 and 6.
        EXPECT_EQ(m.GetInt(Dlg::IDC_SAMPLE_SIZE), 50);
        EXPECT_EQ(m.GetInt(Dlg::IDC_PRECISION), 2);
        // Cancelled: the presets are all that is tested, and the scans must keep their status.
        return false;
    });
    Run(orvena::scanners::cmd::MatchRangeScans, {a, b});
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_EQ(WithStatus("Scan").size(), 2u);
}

TEST_F(RangeMatchingCommand, RefusedAnswersAndTooFewScansChangeNothing)
{
    CObjPtCloud* a = AddScan(JawCut(-40, 15), "left");
    CObjPtCloud* b = AddScan(JawCut(-15, 40), "right");
    CObjPtCloud* far = AddScan(BumpyPatch(500, 0, 4, 0.25f), "far");
    struct Row {
        int control;
        double value;
    };
    // Every row spoils one field and leaves the others at their defaults, so a refusal can be put
    // down to that field.
    const Row refused[] = {{Dlg::IDC_SEARCH_RADIUS, 100.5}, {Dlg::IDC_SEARCH_RADIUS, -0.1},
                           {Dlg::IDC_SAMPLE_SIZE, 1000001}, {Dlg::IDC_OVERLAP, -1},
                           {Dlg::IDC_PRECISION, 10001},     {Dlg::IDC_PRECISION, -1}};
    for (const Row& row : refused) {
        log.services.ui.ExpectDialog(Dlg::IDD, [row](DialogModel& m) {
            // Written straight into the field's number, which lets one lambda serve both the
            // decimal and the whole-number controls.
            m.Field(row.control).number = row.value;
            return true;
        });
        Run(orvena::scanners::cmd::MatchRangeScans, {a, b});
    }
    // One scan: no dialog at all. Two scans without overlap: matched nothing.
    Run(orvena::scanners::cmd::MatchRangeScans, {a});
    log.services.ui.ExpectDialog(Dlg::IDD, [](DialogModel&) { return true; });
    Run(orvena::scanners::cmd::MatchRangeScans, {a, far});
    EXPECT_TRUE(log.services.ui.Done());
    // The extra dialog is that of the pair without overlap; the run with one scan must not have
    // added any.
    EXPECT_EQ(log.services.ui.Dialogs().size(), std::size(refused) + 1);
    EXPECT_EQ(WithStatus("Scan").size(), 3u);
    EXPECT_EQ(Count(), 3);
    // Holds even for the run that got past its dialog: a matching that finds nothing must not
    // leave an empty undo step behind.
    EXPECT_TRUE(doc.m_Undo.IsEmpty());
}

}   // namespace
