// The out-of-core pipeline: the matching of overlapping patches of one
// surface into one frame, the merge, filter, sampling and smoothing with
// their log, the command 33213 that replaces the scans by one cloud for good
// (or leaves them, moved when only the merge failed), and the command 33391's
// ways out that leave the document as it was.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/CORVAApp.h"
#include "mesh/repair/OutOfCoreMerging.h"
#include "objects/CObjPtCloud.h"
#include "scanners/ScannerCommandTest.h"
#include "scanners/outofcore/CWU_Main.h"
#include "scanners/outofcore/OutOfCoreCommands.h"
#include "scanners/range/RangeMatchingClouds.h"
#include "support/IntraoralScanFiles.h"

namespace {

using orvena::test::BumpyPatch;
using orvena::test::BumpyPoint;
using orvena::test::Moved;
using orvena::test::SmallMotion;

// Largest distance of the cloud's points from the bumpy surface along z.
float LargestOffSurface(const CObjPtCloud& cloud)
{
    float largest = 0.0f;
    for (const CORVAPt& p : cloud.m_vPoints)
        largest = std::max(largest, std::fabs(p.z - BumpyPoint(p.x, p.y).z));
    return largest;
}

class CWU_MainTest : public orvena::test::ScannerCommandTest {
protected:
    CWU_MainTest() : saved(WU()), previousSlots(orvena::mesh::SetOutOfCoreMerging({}))
    {
        orvena::scanners::RegisterOutOfCoreCommands();
        CORVASettings::WUSettings& wu = WU();
        wu.m_fMergeRad = 0.275f;   // merges at 0.25 mm
        wu.m_nSmoothVal = 2;
        wu.m_nQuadFilter = 1;
        wu.m_nSplitLimit = -1;
    }
    ~CWU_MainTest() override
    {
        WU() = saved;
        orvena::mesh::SetOutOfCoreMerging(std::move(previousSlots));
    }

    static CORVASettings::WUSettings& WU() { return CORVAApp::GetCurrent()->m_Settings.m_WU; }

    // Three 8 mm patches of one surface, overlapping by half; the second and
    // third are off by a small motion each.
    static std::vector<CObjPtCloud> ThreePatches()
    {
        std::vector<CObjPtCloud> patches;
        patches.push_back(BumpyPatch(-6.0f, -4.0f, 8.0f, 0.25f));
        patches.push_back(Moved(BumpyPatch(-2.0f, -4.0f, 8.0f, 0.25f), SmallMotion(1.0f, 0.08f, -0.05f, 0.06f)));
        patches.push_back(Moved(BumpyPatch(2.0f, -4.0f, 8.0f, 0.25f), SmallMotion(-0.8f, -0.06f, 0.07f, -0.05f)));
        return patches;
    }

    std::vector<CORVAObject*> AddThreePatches()
    {
        std::vector<CORVAObject*> added;
        int k = 0;
        for (CObjPtCloud& patch : ThreePatches())
            added.push_back(Add(std::move(patch), "scan" + std::to_string(k++)));
        return added;
    }

    static std::vector<CObjPtCloud*> Pointers(std::vector<CObjPtCloud>& clouds)
    {
        std::vector<CObjPtCloud*> out;
        for (CObjPtCloud& c : clouds)
            out.push_back(&c);
        return out;
    }

    // The one object of that status when it is a point cloud, else null.
    CObjPtCloud* OnlyCloudWithStatus(const std::string& status) const
    {
        const std::vector<CORVAObject*> found = WithStatus(status);
        return found.size() == 1 ? dynamic_cast<CObjPtCloud*>(found.front()) : nullptr;
    }

    CWU_Main& Main()
    {
        pipeline.m_pDoc = &doc;
        return pipeline;
    }

    CORVASettings::WUSettings saved;
    orvena::mesh::OutOfCoreMerging previousSlots;
    CWU_Main pipeline;
};

TEST_F(CWU_MainTest, ExecuteMatchingMovesThePatchesOntoOneSurfaceAndRefusesASingleCloud)
{
    std::vector<CObjPtCloud> patches = ThreePatches();
    ASSERT_GT(LargestOffSurface(patches[1]), 0.05f);
    std::vector<CObjPtCloud*> list = Pointers(patches);

    ASSERT_EQ(Main().ExecuteMatching(list), 0);
    for (const CObjPtCloud& patch : patches)
        EXPECT_LT(LargestOffSurface(patch), 0.01f);
    EXPECT_EQ(patches[0].GetNumPoints(), patches[1].GetNumPoints());
    EXPECT_TRUE(log.Contains("*** ExecuteMatching ***\n"));

    // One cloud: refused before the matcher, the cloud unmoved.
    log.Clear();
    std::vector<CObjPtCloud> one{ThreePatches()[1]};
    const CObjPtCloud before = one[0];
    std::vector<CObjPtCloud*> single = Pointers(one);
    EXPECT_EQ(Main().ExecuteMatching(single), CWU_Main::Failed);
    EXPECT_TRUE(log.Contains("*** ExecuteMatching ***\nError: Less than 2 objects to match\n"));
    EXPECT_EQ(one[0].m_vPoints[7].z, before.m_vPoints[7].z);
}

// The smoothing strength sets the radius factor 0.3 s + 2.4 and the move
// limit 0.02 s + 0.01 mm; 0 hands out the sampled cloud.
TEST_F(CWU_MainTest, MergeFilterSampleLogsItsStagesAndLeavesTheScans)
{
    struct Case {
        int smoothing;
        const char* smoothingLines;
    };
    const Case cases[] = {
        {0, "*** Smoothing:\nNo smoothing\n\n"},
        {1, "Smoothing limited to 0.030000 in maximum 1 iterations\n\n"},
        {5, "Smoothing limited to 0.110000 in maximum 5 iterations\n\n"},
    };
    std::vector<CObjPtCloud> patches;
    for (float x0 : {-6.0f, -2.0f})
        patches.push_back(BumpyPatch(x0, -4.0f, 8.0f, 0.25f));
    const std::vector<CObjPtCloud> before = patches;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.smoothing);
        log.Clear();
        CObjPtCloud output;
        std::vector<CObjPtCloud*> list = Pointers(patches);
        // MergeRad 0.055 merges at 0.05 mm.
        ASSERT_EQ(Main().MergeFilterSample(list, output, 0.055f / 1.1f, c.smoothing), 0);
        EXPECT_GT(output.GetNumPoints(), 500);
        // The smoothing moves a point by at most its limit.
        EXPECT_LT(LargestOffSurface(output), 0.02f * static_cast<float>(c.smoothing) + 0.01f + 0.01f);
        EXPECT_TRUE(log.Contains("\n*** Merging:\n"));
        EXPECT_TRUE(log.Contains("Merge radius: 0.050000\nMerged cloud contains ")) << log.Text();
        EXPECT_TRUE(log.Contains("*** Filtering:\n"));
        EXPECT_TRUE(log.Contains("Filtered cloud contains "));
        EXPECT_TRUE(log.Contains("*** Sampling:\nSample radius: 1.000000 * "));
        EXPECT_TRUE(log.Contains(c.smoothingLines)) << log.Text();
        for (size_t k = 0; k < patches.size(); ++k) {
            ASSERT_EQ(patches[k].GetNumPoints(), before[k].GetNumPoints());
            EXPECT_EQ(patches[k].m_vPoints[11].z, before[k].m_vPoints[11].z);
        }
    }
}

// Scans without a point of positive weight merge into nothing: a failure,
// not an empty result, and the output keeps what it held.
TEST_F(CWU_MainTest, AMergeOfNothingFailsAndLeavesTheOutput)
{
    std::vector<CObjPtCloud> patches{BumpyPatch(-6.0f, -4.0f, 8.0f, 0.25f), BumpyPatch(-2.0f, -4.0f, 8.0f, 0.25f)};
    for (CObjPtCloud& patch : patches)
        for (CORVAPt& p : patch.m_vPoints)
            p.tag = 0;
    CObjPtCloud output = BumpyPatch(0.0f, 0.0f, 1.0f, 0.5f);
    const int held = output.GetNumPoints();
    std::vector<CObjPtCloud*> list = Pointers(patches);
    EXPECT_EQ(Main().MergeFilterSample(list, output, 0.25f, 2), CWU_Main::Failed);
    EXPECT_EQ(output.GetNumPoints(), held);
    EXPECT_FALSE(log.Contains("*** Filtering:"));
}

TEST_F(CWU_MainTest, MatchingReplacesTheScansByOneMatchedCloudForGood)
{
    const std::vector<CORVAObject*> scans = AddThreePatches();
    Run(orvena::scanners::cmd::MatchAndMergeOutOfCoreScans, scans);

    ASSERT_EQ(Count(), 1);
    CObjPtCloud* cloud = OnlyCloudWithStatus("Matched");
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->GetName(), "scan0");
    EXPECT_GT(cloud->GetNumPoints(), 500);
    EXPECT_LT(LargestOffSurface(*cloud), 0.05f);
    EXPECT_TRUE(doc.m_Selection1.empty());
    EXPECT_TRUE(doc.m_Undo.IsEmpty());
    EXPECT_TRUE(log.Contains("*** ExecuteMatching ***\nReal MergeRadius: 0.25000\niSmoothing: 2\n"));
    EXPECT_TRUE(log.Contains("Matching: "));
    EXPECT_EQ(log.services.status.Texts(0).back(), "Ready");
    EXPECT_TRUE(log.services.ui.Done());
}

TEST_F(CWU_MainTest, AFailedMatchingOrMergeLeavesTheScansWithoutAResult)
{
    // One scan reaches the matcher, which matches no single cloud.
    {
        CObjPtCloud* scan = Add(BumpyPatch(-6.0f, -4.0f, 8.0f, 0.25f), "scan0");
        const float z = scan->m_vPoints[5].z;
        log.services.ui.ExpectMessage("Error matching objects");
        Run(orvena::scanners::cmd::MatchAndMergeOutOfCoreScans, {scan});
        EXPECT_TRUE(log.services.ui.Done());
        EXPECT_EQ(Count(), 1);
        EXPECT_EQ(scan->GetStatus(), "");
        EXPECT_EQ(scan->m_vPoints[5].z, z);
        doc.GetObjects().DeleteById(scan->GetId());
    }
    // The matching succeeds, the merge finds no weight: the scans stay, in
    // the places the matching gave them.
    const std::vector<CORVAObject*> scans = AddThreePatches();
    for (CORVAObject* object : scans)
        for (CORVAPt& p : dynamic_cast<CObjPtCloud*>(object)->m_vPoints)
            p.tag = 0;
    const float before = LargestOffSurface(*dynamic_cast<CObjPtCloud*>(scans[1]));
    log.services.ui.ExpectMessage("Error matching objects");
    Run(orvena::scanners::cmd::MatchAndMergeOutOfCoreScans, scans);
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_EQ(Count(), 3);
    EXPECT_TRUE(WithStatus("Matched").empty());
    EXPECT_LT(LargestOffSurface(*dynamic_cast<CObjPtCloud*>(scans[1])), before / 4.0f);
}

// 33391 on a cancelled file dialog, a refused file and an alignment that
// fails (a single jaw scan forms no part): the document as it was.
TEST_F(CWU_MainTest, JawAlignmentThatCannotRunLeavesTheDocument)
{
    orvena::test::ScanFileFolder folder;
    const std::filesystem::path refused = folder.Path() / "refused.aln";
    std::ofstream(refused) << "[General]\nNumObj=-1\n";
    const std::filesystem::path good = folder.Path() / "good.aln";
    std::ofstream(good) << "[General]\nNumObj=1\n[Object1]\nGlobalX=0\nGlobalY=0\nFineX=0\nFineY=0\n";

    CObjPtCloud* jaw = Add(BumpyPatch(-6.0f, -4.0f, 8.0f, 0.25f), "jaw");
    CObjPtCloud* stump1 = Add(BumpyPatch(-2.0f, -4.0f, 8.0f, 0.25f), "stump1");
    CObjPtCloud* stump2 = Add(BumpyPatch(2.0f, -4.0f, 8.0f, 0.25f), "stump2");
    const float z = jaw->m_vPoints[3].z;

    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{});
    RunSecondStage(orvena::scanners::cmd::AlignStumpsIntoJaw, {jaw}, {stump1, stump2});
    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{refused});
    RunSecondStage(orvena::scanners::cmd::AlignStumpsIntoJaw, {jaw}, {stump1, stump2});
    EXPECT_TRUE(log.services.ui.Messages().empty());

    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{good});
    log.services.ui.ExpectMessage("Jaw Alignment failed");
    RunSecondStage(orvena::scanners::cmd::AlignStumpsIntoJaw, {jaw}, {stump1, stump2});
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_TRUE(log.services.ui.FileDialogsDone());
    EXPECT_EQ(Count(), 3);
    EXPECT_TRUE(WithStatus("Jaw Aligned").empty());
    EXPECT_EQ(jaw->m_vPoints[3].z, z);
    EXPECT_EQ(jaw->GetName(), "jaw");
    EXPECT_TRUE(log.Contains("*** ExecuteJawAlignment ***\nReal MergeRadius: 0.25000\niSmoothing: 2\n"));
}

// A file of no stumps: the jaw scans matched and merged into one "Jaw
// Aligned" cloud in the place of both selections, for good.
TEST_F(CWU_MainTest, JawAlignmentReplacesBothSelectionsByOneCloud)
{
    orvena::test::ScanFileFolder folder;
    const std::filesystem::path none = folder.Path() / "none.aln";
    std::ofstream(none) << "[General]\nNumObj=0\n";
    std::vector<CObjPtCloud> patches = ThreePatches();
    CObjPtCloud* jawA = Add(std::move(patches[0]), "jaw A");
    CObjPtCloud* jawB = Add(std::move(patches[1]), "jaw B");
    CObjPtCloud* stumpA = Add(BumpyPatch(-6.0f, 6.0f, 8.0f, 0.25f), "stump A");
    CObjPtCloud* stumpB = Add(BumpyPatch(-2.0f, 6.0f, 8.0f, 0.25f), "stump B");

    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{none});
    RunSecondStage(orvena::scanners::cmd::AlignStumpsIntoJaw, {jawA, jawB}, {stumpA, stumpB});
    EXPECT_TRUE(log.services.ui.Done());
    ASSERT_EQ(Count(), 1);
    CObjPtCloud* cloud = OnlyCloudWithStatus("Jaw Aligned");
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->GetName(), "jaw A");
    EXPECT_GT(cloud->GetNumPoints(), 500);
    EXPECT_LT(LargestOffSurface(*cloud), 0.05f);
    EXPECT_TRUE(doc.m_Selection1.empty());
    EXPECT_TRUE(doc.m_Selection2.empty());
    EXPECT_TRUE(doc.m_Undo.IsEmpty());
}

// The first stage gathers the stump scans, the jaw scans left out: a single
// candidate is taken at once and the second stage asks for the file.
TEST_F(CWU_MainTest, JawAlignmentGathersTheStumpScansWithoutTheJawScans)
{
    CObjPtCloud* jaw = Add(BumpyPatch(-6.0f, -4.0f, 8.0f, 0.25f), "jaw");
    CObjPtCloud* stump = Add(BumpyPatch(-2.0f, -4.0f, 8.0f, 0.25f), "stump");
    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{});
    Run(orvena::scanners::cmd::AlignStumpsIntoJaw, {jaw});
    EXPECT_TRUE(log.services.ui.FileDialogsDone());
    EXPECT_EQ(doc.m_Selection2, std::vector<CORVAObject*>{stump});
    EXPECT_EQ(Count(), 2);
}

}   // namespace
