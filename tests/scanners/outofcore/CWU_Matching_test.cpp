/*
 * Runs the pairwise cloud matcher on synthetic surfaces whose right answer is known, and checks
 * the transforms, quality, return code and log it leaves. Most tests call MatchClouds directly:
 * objects go in as pointers, and twelve floats per object come back in the same order, to be
 * compared with the inverse of the motion that was applied. The last two send the work through the
 * document command with a scripted dialog and look at statuses, object count and undo. The plot
 * counter and the log capture have to exist before the matcher runs, because they intercept what
 * it opens and prints.
 */
#include "scanners/outofcore/CWU_Matching.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/CFloatHistogram.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform/DialogModel.h"
#include "scanners/outofcore/OutOfCoreMatchingCommands.h"
#include "scanners/range/CQRXMatchingDlg.h"
#include "scanners/range/MatchingCommandTest.h"
#include "scanners/range/RangeMatchingClouds.h"
#include "support/MonitorCapture.h"

namespace {

using namespace orvena::test;

// Counts the plot windows the matcher would open: it opens none.
class NoPlots {
public:
    NoPlots()
    {
        // The counter is static because the factory lambda captures nothing, and it outlives each
        // test, so it starts again from 0 here.
        s_count = 0;
        // The setter hands back the factory it replaces. The destructor reinstalls that one, also
        // when a failed ASSERT leaves the test early.
        m_previous = CFloatHistogram::SetWindowFactory([](const std::string&) -> std::unique_ptr<IHistogramWindow> {
            ++s_count;
            return nullptr;
        });
    }
    ~NoPlots() { CFloatHistogram::SetWindowFactory(m_previous); }
    static int Count() { return s_count; }

private:
    static inline int s_count = 0;
    HistogramWindowFactory m_previous;
};

// Nine rotation values, then three of translation: the layout of each object's twelve floats in T.
const float kIdentity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

TEST(CWU_Matching, PrecisionPresets)
{
    struct Row {
        int precision;
        int total, min1, max, row1;
        float tol1;
        int min2, row2;
        float tol2;
    };
    // Each row gives the values at index 0 and then at index 1; the maximum appears once because
    // both indices share it. Precision 5 and the values outside 1 to 5 (6, 0 and -1) expect the
    // same set, with a total of 20.
    const Row rows[] = {
        {1, 200, 5, 100, 5, 0.001f, 40, 40, 0.001f},        {2, 500, 20, 250, 10, 0.0005f, 20, 10, 0.0002f},
        {3, 1000, 20, 500, 20, 0.00001f, 20, 20, 0.00001f}, {4, 500, 20, 250, 10, 0.0005f, 30, 20, 0.0001f},
        {5, 20, 20, 20, 20, 0.01f, 20, 20, 0.01f},          {6, 20, 20, 20, 20, 0.01f, 20, 20, 0.01f},
        {0, 20, 20, 20, 20, 0.01f, 20, 20, 0.01f},          {-1, 20, 20, 20, 20, 0.01f, 20, 20, 0.01f},
    };
    for (const Row& r : rows) {
        const CQRXMatching::PrecisionPreset p = CWU_Matching::GetPrecisionPreset(r.precision);
        EXPECT_EQ(p.total, r.total) << r.precision;
        EXPECT_EQ(p.minimum[0], r.min1) << r.precision;
        EXPECT_EQ(p.maximum[0], r.max) << r.precision;
        EXPECT_EQ(p.maximum[1], r.max) << r.precision;
        EXPECT_EQ(p.inRow[0], r.row1) << r.precision;
        EXPECT_EQ(p.tolerance[0], r.tol1) << r.precision;
        EXPECT_EQ(p.minimum[1], r.min2) << r.precision;
        EXPECT_EQ(p.inRow[1], r.row2) << r.precision;
        EXPECT_EQ(p.tolerance[1], r.tol2) << r.precision;
    }
}

// The "*** Iteration %d:" lines of a log.
int Iterations(const std::string& log)
{
    int n = 0;
    // The search resumes at + 1, just past the newline of the last hit, so no heading is counted
    // twice. The leading newline in the pattern means that only headings at the start of a line
    // count.
    for (size_t at = log.find("\n*** Iteration "); at != std::string::npos; at = log.find("\n*** Iteration ", at + 1))
        ++n;
    return n;
}

TEST(CWU_Matching, TwoIdenticalCloudsGiveQualityTenWithoutPresetLinesOrPlots)
{
    MonitorCapture log;
    NoPlots plots;
    // b is an exact copy, so the identity is the right answer for it.
    CObjPtCloud a = BumpyPatch(0, 0, 8, 0.25f), b = a;
    CWU_Matching matching;
    float T[24];
    uint32_t quality = 0;
    // Level 5 is the short preset here: 20 iterations in all.
    ASSERT_EQ(matching.MatchClouds({&a, &b}, 10.0f, 200, 5, 5, 1, T, quality), 0);
    EXPECT_EQ(quality, 10u);
    // T + 12 is the second object's transform, compared here with the default one, which stands
    // for no motion.
    EXPECT_LT(RmsDeviation(b, T + 12, CORVAScanTransform()), 1e-4f);
    EXPECT_EQ(Iterations(log.Text()), 20);
    EXPECT_FALSE(log.Contains("Precision:"));
    EXPECT_TRUE(log.Contains("Resulting average point distance: "));
    EXPECT_TRUE(log.Contains("Quality of matching: 10\n"));
    EXPECT_EQ(NoPlots::Count(), 0);
}

TEST(CWU_Matching, RecoversAKnownMotionPastAMeshAndALoneCloud)
{
    // With the module's own parameters. The mesh and the lone patch keep the
    // identity; the moved cut comes back onto the fixed one.
    NoPlots plots;
    // The motion is applied to one cut only, so the matcher has to find its inverse.
    const CORVAScanTransform motion = SmallMotion(-1.2f, -0.1f, 0.2f, 0.15f);
    CObjTriMesh mesh;
    CObjPtCloud fixed = JawCut(-40, 10), lone = BumpyPatch(100, 0, 8, 0.25f);
    CObjPtCloud moved = Moved(JawCut(-20, 40), motion);
    CWU_Matching matching;
    matching.m_cLog = 0;
    // Four objects of twelve floats. The fill of -1 shows that the identities checked below were
    // written by the matcher and not left over.
    std::vector<float> T(48, -1.0f);
    uint32_t quality = 0;
    ASSERT_EQ(matching.MatchClouds({&mesh, &fixed, &lone, &moved}, CWU_Matching::DefaultSearchFactor,
                                   CWU_Matching::DefaultSampleSize, CWU_Matching::DefaultPrecision,
                                   CWU_Matching::DefaultOverlap, 0, T.data(), quality),
              0);
    EXPECT_EQ(quality, 10u);
    // The moved cut is the fourth object, so its transform starts at 3 * 12 = 36.
    EXPECT_LT(RmsDeviation(moved, &T[36], motion.Inverse()), 0.01f);
    // The mesh, the fixed cut and the lone patch are compared exactly, without a tolerance:
    // nothing may have been solved for them.
    for (int j : {0, 1, 2})
        EXPECT_EQ(std::vector<float>(T.begin() + 12 * j, T.begin() + 12 * j + 12),
                  std::vector<float>(kIdentity, kIdentity + 12))
            << j;
}

TEST(CWU_Matching, APairThatComesIntoReachJoinsAtTheNextFullPass)
{
    // a (sparse) and c (dense) cover disjoint ends of one surface; b spans
    // both but floats 1 mm above it. b reaches a at once (radius 10 × 0.25
    // mm) but not c (10 × 0.05 mm); once b has settled onto a, the full pass
    // of iteration 10 finds b on c, and c, shifted by 0.2 mm along x, is
    // matched onto b. With a full pass only at iteration 0 c would stay put.
    NoPlots plots;
    const float up[3] = {0.0f, 0.0f, 1.0f}, along[3] = {0.2f, 0.0f, 0.0f};
    const CORVAScanTransform lift(CORVAScanTransform().R, up), shift(CORVAScanTransform().R, along);
    CObjPtCloud a = BumpyPatch(0, 0, 8, 0.25f);
    CObjPtCloud c = Moved(BumpyPatch(12, 0, 8, 0.05f), shift);
    CObjPtCloud b = Moved(BumpyPatch(0, 0.1f, 20, 0.25f), lift);
    MonitorCapture log;
    CWU_Matching matching;
    float T[36];
    uint32_t quality = 0;
    // The order is a, c, b, so the log, which counts from 1, calls b number 3, and T holds c at 12
    // and b at 24. The reach onto a is 10 * 0.25 = 2.5 mm, above the 1 mm gap; onto c it is 10 *
    // 0.05 = 0.5 mm, below it.
    ASSERT_EQ(matching.MatchClouds({&a, &c, &b}, 10.0f, 400, 4, 5, 1, T, quality), 0);
    // Iteration 0 saw only b on a.
    EXPECT_TRUE(log.Contains("\nProjections:\nOnto 1: 3 ("));
    EXPECT_TRUE(log.Contains("\nOnto 2: \nOnto 3: \n"));
    EXPECT_LT(RmsDeviation(b, T + 24, lift.Inverse()), 0.01f);
    EXPECT_LT(RmsDeviation(c, T + 12, shift.Inverse()), 0.02f);
    // Left at the identity, c would be about 0.2 mm off. This proves that the 0.02 bound above is
    // met by a real correction.
    EXPECT_GT(RmsDeviation(c, kIdentity, shift.Inverse()), 0.19f);
    EXPECT_EQ(quality, 10u);
}

TEST(CWU_Matching, SameTransformsForOneAndSixteenThreads)
{
    NoPlots plots;
    const auto runs = ThreeCutsOnOneAndSixteenThreads<CWU_Matching>(10.0f, 1500, 1);
    ASSERT_EQ(runs[0].size(), 36u);
    // Three clouds of twelve floats each, equal to the last bit: the result may not depend on how
    // the work is shared out among the threads.
    EXPECT_EQ(runs[0], runs[1]);
}

TEST(CWU_Matching, OneCloudNeverMatches)
{
    // Even a cloud that would overlap itself: there is no pair.
    MonitorCapture log;
    CObjPtCloud alone = JawCut(-40, 40);
    CWU_Matching matching;
    // The fill of -1 and the quality of 5 are sentinels: when nothing matches, both outputs must
    // come back untouched.
    std::vector<float> T(12, -1.0f);
    uint32_t quality = 5;
    EXPECT_EQ(matching.MatchClouds({&alone}, 10.0f, 200, 4, 5, 1, T.data(), quality), CWU_Matching::NothingMatched);
    EXPECT_TRUE(log.Contains("JUST SINGLE OBJECTS, NO MATCHING!!!!\n"));
    EXPECT_EQ(T, std::vector<float>(12, -1.0f));
    EXPECT_EQ(quality, 5u);
    // The status line has to return to "Ready" on this early exit too.
    EXPECT_EQ(log.services.status.Texts(0).back(), "Ready");
}

// Command 33234 on the document, the dialog answered by the script.
class OutOfCoreMatchingCommand : public MatchingCommandTest {
protected:
    void SetUp() override { orvena::scanners::RegisterOutOfCoreMatchingCommands(); }
};

using orvena::platform::DialogModel;
using Dlg = CQRXMatchingDlg;

TEST_F(OutOfCoreMatchingCommand, MatchesTheScansInOneUndoStep)
{
    NoPlots plots;
    // Kept unmoved as the reference: the "right" scan is this cut displaced, and it has to land
    // back on it.
    const CObjPtCloud truth = JawCut(-15, 40);
    const std::vector<CORVAObject*> scans{AddScan(JawCut(-40, 15), "left"),
                                          AddScan(Moved(truth, SmallMotion(1.0f, 0.2f, -0.1f, 0.1f)), "right")};
    // The fixed presets, which the user may still change.
    std::vector<double> presets;
    // The presets are copied out before the script edits anything, so they show what the dialog
    // opened with.
    log.services.ui.ExpectDialog(Dlg::IDD, [&presets](DialogModel& m) {
        presets = {m.GetFloat(Dlg::IDC_SEARCH_RADIUS), static_cast<double>(m.GetInt(Dlg::IDC_SAMPLE_SIZE)),
                   static_cast<double>(m.GetInt(Dlg::IDC_OVERLAP)), static_cast<double>(m.GetInt(Dlg::IDC_PRECISION))};
        m.SetInt(Dlg::IDC_PRECISION, 2);
        return true;
    });
    Run(orvena::scanners::cmd::MatchOutOfCoreScans, scans);
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_EQ(presets, (std::vector<double>{10.0, 200.0, 5.0, 4.0}));
    const auto matched = WithStatus("Matched");
    ASSERT_EQ(matched.size(), 2u);
    // Two scans in and two objects out: the matched ones take the place of their sources.
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(matched[1]->GetName(), "right");
    EXPECT_LT(PointwiseRms(*static_cast<const CObjPtCloud*>(matched[1]), truth), 0.01);
    EXPECT_TRUE(log.Contains("Matching Time: "));
    EXPECT_FALSE(log.Contains("Precision:"));
    EXPECT_EQ(NoPlots::Count(), 0);

    // A single step has to bring back both sources.
    doc.m_Undo.Undo();
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(WithStatus("Scan").size(), 2u);
}

TEST_F(OutOfCoreMatchingCommand, CancelTooFewOrUnconnectedScansChangeNothing)
{
    CObjPtCloud* a = AddScan(JawCut(-40, 15), "left");
    CObjPtCloud* b = AddScan(JawCut(-15, 40), "right");
    // Placed at 500, out of reach of the other scans, so an accepted dialog still finds no pair.
    CObjPtCloud* far = AddScan(BumpyPatch(500, 0, 4, 0.25f), "far");
    log.services.ui.ExpectDialog(Dlg::IDD, [](DialogModel&) { return false; });
    Run(orvena::scanners::cmd::MatchOutOfCoreScans, {a, b});
    // One scan: no dialog at all.
    Run(orvena::scanners::cmd::MatchOutOfCoreScans, {a});
    log.services.ui.ExpectDialog(Dlg::IDD, [](DialogModel&) { return true; });
    Run(orvena::scanners::cmd::MatchOutOfCoreScans, {a, far});
    EXPECT_TRUE(log.services.ui.Done());
    // Three runs but two dialogs: the run with one scan ended before asking.
    EXPECT_EQ(log.services.ui.Dialogs().size(), 2u);
    EXPECT_EQ(WithStatus("Scan").size(), 3u);
    EXPECT_EQ(Count(), 3);
    // A run without a result may not leave an empty undo step behind.
    EXPECT_TRUE(doc.m_Undo.IsEmpty());
}

}   // namespace
