// The out-of-core scan module's command table in the running program: the
// in-memory matching, merging, filtering, sampling and smoothing of clouds,
// the out-of-core matching on its own files, the jaw alignments and the
// wax-up commands after asking for their second group. The module values
// are 0 and "RefFileName" is empty, as every start leaves them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/dispatch/DispatchRows.h"
#include "core/CORVAApp.h"
#include "document/CObjectSelectionDlg.h"
#include "document/CommandCase.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "platform/testing/TestDoubles.h"

ORVENA_DISPATCH_ROWS_COVER(OutOfCoreRows, 33213, 33234, 33235, 33236, 33237, 33238, 33341, 33344, 33351, 33391, 33392,
                           33444);

namespace {

using orvena::document::CasePattern;
using orvena::document::CaseRequest;
using orvena::document::LeaveOut;
using orvena::test::dispatch::AsksOnce;
using orvena::test::dispatch::Fixture;
using orvena::test::dispatch::RecordRow;
using orvena::test::dispatch::ScanCallRow;

constexpr int Matching = 33213;
constexpr int MatchingWithDialog = 33234;
constexpr int MergeScans = 33235;
constexpr int FilterArtefacts = 33236;
constexpr int SampleCloud = 33237;
constexpr int SmoothCloud = 33238;
constexpr int WaxUpDifference = 33341;
constexpr int AlignWaxUp = 33344;
constexpr int MatchingOutOfCore = 33351;
constexpr int JawAlignment = 33391;
constexpr int JawAlignScans = 33392;
constexpr int MeshSubtraction = 33444;

constexpr int OneValue = 221;
constexpr int MatchingDialog = 354;
constexpr int SmoothingDialog = 356;
constexpr int WaxUpDialog = 411;
constexpr int SubtractionDialog = 436;

class OutOfCoreRows : public orvena::test::dispatch::DispatchRows {};

TEST_F(OutOfCoreRows, EachCaseIsBoundOnceWithTheRecordOfItsRow)
{
    const auto call = [](int id, const char* what) {
        return RecordRow{.id = id, .pattern = CasePattern::Call, .call = what, .ending = "leaves"};
    };
    const auto staged = [](int id, const char* what, const char* prompt, int kind, int mode) {
        return RecordRow{.id = id,
                         .pattern = CasePattern::Request,
                         .call = what,
                         .ending = AsksOnce,
                         .requests = {CaseRequest{.atStage = 1,
                                                  .prompt = prompt,
                                                  .kinds = {kind},
                                                  .mode = mode,
                                                  .leaveOut = LeaveOut::Primary}}};
    };
    orvena::test::dispatch::ExpectTableRecords(
        "outofcore", {
                         call(Matching, "CWU_Main::Matching"),
                         call(MatchingWithDialog, "CWU_Matching::MatchWithDialog"),
                         call(MergeScans, "CWU_Tools::MergeScans"),
                         call(FilterArtefacts, "CWU_FilterArtefacts::FilterArtefacts"),
                         call(SampleCloud, "CWU_Tools::SampleCloud"),
                         call(SmoothCloud, "CWU_Tools::SmoothCloud"),
                         staged(WaxUpDifference, "CWU_WaxUpDiff::WaxUpDifference", "Select Stump", 2, 1),
                         staged(AlignWaxUp, "CWU_WaxUpDiff::AlignWaxUp", "Select Stump", 2, 1),
                         call(MatchingOutOfCore, "CWU_MainOOC::Matching"),
                         staged(JawAlignment, "CWU_Main::ExecuteJawAlignment", "Select Stump Scans", 1, 0),
                         staged(JawAlignScans, "CWU_JawAlign::JawAlignment", "Select Stump Scans", 1, 0),
                         staged(MeshSubtraction, "CWU_WaxUpDiff::MeshDifference", "Select Subtrahend", 2, 1),
                     });
}

// The module values start at 0.
TEST_F(OutOfCoreRows, TheModuleValuesStartAtZero)
{
    const CORVAApp* app = CORVAApp::GetCurrent();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->m_Settings.m_WU.m_fMergeRad, 0.0f);
    EXPECT_EQ(app->m_Settings.m_WU.m_nSmoothVal, 0);
}

// ---- the calls on the primary selection ----

const std::vector<Fixture> TwoScans = {Fixture::CubeCloud, Fixture::SphereCloud};

class OutOfCoreCallRows : public OutOfCoreRows, public ::testing::WithParamInterface<ScanCallRow> {};

// A cancelled parameter dialog changes nothing; the case leaves all the
// same, so the views are updated once.
TEST_P(OutOfCoreCallRows, ACancelledDialogChangesNothing) { ExpectCancelledCallChangesNothing(GetParam()); }

INSTANTIATE_TEST_SUITE_P(WithDialog, OutOfCoreCallRows,
                         ::testing::Values(ScanCallRow{MergeScans, TwoScans, OneValue},
                                           ScanCallRow{SampleCloud, TwoScans, OneValue},
                                           ScanCallRow{SmoothCloud, TwoScans, SmoothingDialog}),
                         [](const auto& info) { return std::to_string(info.param.id); });

class OutOfCoreResultRows : public OutOfCoreRows, public ::testing::WithParamInterface<ScanCallRow> {};

// With the module values at 0 the commands run to their end without a hang:
// merging at the preset radius of 0 gives one cloud "Merged" in place of the
// scans, the artefact filter replaces its cloud (redrawing the views itself
// first); Undo brings the scans back.
TEST_P(OutOfCoreResultRows, TheModuleValuesAtZeroGiveOneResultInPlaceOfTheScans)
{
    ExpectCallReplacesTheScans(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, OutOfCoreResultRows,
                         ::testing::Values(ScanCallRow{MergeScans, TwoScans, OneValue, "Merged"},
                                           ScanCallRow{FilterArtefacts, {Fixture::CubeCloud}, 0, "Filtered", {1, 1}}),
                         [](const auto& info) { return std::to_string(info.param.id); });

// The in-memory matching of two scans that do not match fails with its
// message and keeps them, with the module values at 0 too.
TEST_F(OutOfCoreRows, MatchingScansThatDoNotMatchEndsInItsMessage)
{
    CObjPtCloud* c = AddCubeCloud();
    CObjPtCloud* d = AddSphereCloud();
    Select(1, {c, d});
    ExpectMessage("Error matching objects");
    EXPECT_TRUE(Dispatch(Matching));
    EXPECT_EQ(ViewHints().back(), 1);
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{c, d}));
}

// The dialog matching needs two scans: one does nothing, shows nothing, and
// the views are updated.
TEST_F(OutOfCoreRows, MatchingWithOneScanDoesNothing)
{
    CObjPtCloud* scan = AddCubeCloud();
    Select(1, {scan});
    EXPECT_TRUE(Dispatch(MatchingWithDialog));
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{scan});
    EXPECT_EQ(UndoLabel(), "");
}

// The dialog matching moves only the point clouds: each is replaced by its
// matched copy, a mesh in the selection stays where it is; Undo brings the
// clouds back.
TEST_F(OutOfCoreRows, MatchingWithDialogMovesOnlyTheClouds)
{
    CObjPtCloud* a = AddCubeCloud();
    CObjTriMesh* mesh = AddCube();
    CObjPtCloud* b = AddCubeCloud("Second");
    Select(1, {a, mesh, b});
    AnswerOk(MatchingDialog);
    EXPECT_TRUE(Dispatch(MatchingWithDialog));
    EXPECT_EQ(ViewHints().back(), 1);
    EXPECT_EQ(UndoLabel(), "Matching");
    ASSERT_EQ(Objects().size(), 3u);
    EXPECT_EQ(Objects().front(), mesh);
    EXPECT_EQ(ObjectsWithStatus("Matched").size(), 2u) << ::testing::PrintToString(StatusTexts());
    EXPECT_TRUE(Undo());
    EXPECT_EQ(ObjectsWithStatus("Matched").size(), 0u);
    EXPECT_EQ(Objects().size(), 3u);
}

// ---- the out-of-core matching and its files ----

// The matching reads the scans' files from the program folder and works in
// a folder of its own below the user's: without the files it fails with its
// message, before anything is deleted; no file is left behind, and the views
// are updated.
TEST_F(OutOfCoreRows, OutOfCoreMatchingWithoutItsScanFilesKeepsTheDocument)
{
    orvena::platform::testing::FakeEnv env;
    orvena::platform::Services services = orvena::platform::CurrentServices();
    services.env = &env;
    const orvena::platform::Services previous = orvena::platform::InstallServices(services);
    CObjPtCloud* a = AddCubeCloud();
    CObjPtCloud* b = AddSphereCloud();
    Select(1, {a, b});
    ExpectMessage("Error matching objects");
    EXPECT_TRUE(Dispatch(MatchingOutOfCore));
    orvena::platform::InstallServices(previous);
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{a, b}));
    const auto filesBelow = [](const std::filesystem::path& folder) {
        int count = 0;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            count += it->is_regular_file() ? 1 : 0;
        return count;
    };
    EXPECT_EQ(filesBelow(env.programFolder), 0);
    EXPECT_EQ(filesBelow(env.userDataFolder), 0);
}

// ---- the requests ----

// The jaw alignments offer the other clouds as stump scans, several at a
// time, never the jaw scans.
TEST_F(OutOfCoreRows, TheStumpScansAreAskedForAmongTheOtherClouds)
{
    for (int id : {JawAlignment, JawAlignScans}) {
        SCOPED_TRACE(id);
        CObjPtCloud* jaw = AddCubeCloud("Jaw");
        CObjPtCloud* stumpA = AddSphereCloud("Stump A");
        AddCube();
        CObjPtCloud* stumpB = AddSphereCloud("Stump B");
        Select(1, {jaw});
        EXPECT_TRUE(Dispatch(id));
        ASSERT_NE(Chooser(), nullptr);
        EXPECT_EQ(CurrentToolTemplate(), CObjectSelectionDlg::IDD);
        EXPECT_EQ(Chooser()->title, "Select Stump Scans");
        EXPECT_EQ(Chooser()->candidates, (std::vector<CORVAObject*>{stumpA, stumpB}));
        EXPECT_EQ(ViewUpdates(), 0);
        // The alignment file's dialog cancelled: nothing changes, the views
        // are updated once.
        Ui().ExpectOpenFiles(std::vector<std::filesystem::path>{});
        ASSERT_TRUE(ConfirmSelection({stumpA, stumpB}));
        EXPECT_EQ(Doc().m_Selection2, (std::vector<CORVAObject*>{stumpA, stumpB}));
        EXPECT_EQ(ViewHints(), std::vector<int>{1});
        EXPECT_EQ(Objects().size(), 4u);
        EXPECT_EQ(UndoLabel(), "");
        EXPECT_TRUE(Ui().FileDialogsDone());
        NextRow();
    }
}

// The wax-up commands ask for exactly one mesh, never the one chosen
// first; with one other mesh it is taken at once and the command's dialog
// follows inside the first dispatch, which updates the views once.
TEST_F(OutOfCoreRows, TheSecondMeshIsExactlyOneOtherMesh)
{
    struct Row {
        int id;
        const char* prompt;
        int dialog;
    };
    for (const Row& row :
         {Row{WaxUpDifference, "Select Stump", WaxUpDialog}, Row{AlignWaxUp, "Select Stump", WaxUpDialog},
          Row{MeshSubtraction, "Select Subtrahend", SubtractionDialog}}) {
        SCOPED_TRACE(row.id);
        CObjTriMesh* first = AddCube("First");
        CObjTriMesh* second = AddSphere("Second");
        CObjTriMesh* third = AddCube("Third");
        AddCubeCloud();
        Select(1, {first});
        EXPECT_TRUE(Dispatch(row.id));
        ASSERT_NE(Chooser(), nullptr);
        EXPECT_EQ(CurrentToolTemplate(), CObjectSelectionSinDlg::IDD);
        EXPECT_EQ(Chooser()->title, row.prompt);
        EXPECT_EQ(Chooser()->candidates, (std::vector<CORVAObject*>{second, third}));
        EXPECT_TRUE(CancelSelection());
        EXPECT_EQ(ViewUpdates(), 0);
        NextRow();

        CObjTriMesh* mesh = AddCube("Mesh");
        CObjTriMesh* other = AddSphere("Other");
        Select(1, {mesh});
        AnswerCancel(row.dialog);
        EXPECT_TRUE(Dispatch(row.id));
        EXPECT_EQ(Doc().m_Selection2, std::vector<CORVAObject*>{other});
        EXPECT_EQ(ViewHints(), std::vector<int>{1});
        EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{mesh, other}));
        EXPECT_EQ(UndoLabel(), "");
        NextRow();
    }
}

// The subtraction takes the first object of each selection: a first object
// that is no mesh gives nothing to subtract from, so no dialog opens, even
// with a mesh behind it.
TEST_F(OutOfCoreRows, MeshSubtractionTakesTheFirstObjects)
{
    CObjPtCloud* cloud = AddCubeCloud();
    CObjTriMesh* minuend = AddCube();
    CObjTriMesh* subtrahend = AddSphere();
    Select(1, {cloud, minuend});
    Select(2, {subtrahend});
    EXPECT_TRUE(Dispatch(MeshSubtraction, 2));
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{cloud, minuend, subtrahend}));
}

// At a stage without its call a request case only updates the views.
TEST_F(OutOfCoreRows, ARequestCaseAtAStageWithoutItsCallOnlyUpdatesTheViews)
{
    for (int id : {WaxUpDifference, AlignWaxUp, JawAlignment, JawAlignScans, MeshSubtraction}) {
        SCOPED_TRACE(id);
        CObjTriMesh* a = AddCube();
        CObjTriMesh* b = AddSphere();
        CObjPtCloud* c = AddCubeCloud();
        Select(1, {a});
        Select(2, {b});
        Select(3, {c});
        EXPECT_TRUE(Dispatch(id, 3));
        EXPECT_EQ(ViewHints(), std::vector<int>{1});
        EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{a, b, c}));
        EXPECT_EQ(UndoLabel(), "");
        NextRow();
    }
}

}   // namespace
