// The intraoral, jaw-alignment and in-ear command table in the running
// program: the module's commands on the chosen objects, the requests of the
// staged cases (which objects each offers, and in which dialog), the three
// tools on their templates, and which cases update the views.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/dispatch/DispatchRows.h"
#include "document/CObjectSelectionDlg.h"
#include "document/CommandCase.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CInteractionDlg.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CToolWindow.h"
#include "scanners/intraoral/CIOCreateCrvDlg.h"
#include "scanners/intraoral/CIOScanSimDlg.h"
#include "scanners/intraoral/CORVAIntraOralFunc.h"
#include "scanners/intraoral/CORVAScanSimDlg.h"

ORVENA_DISPATCH_ROWS_COVER(IntraoralRows, 33287, 33295, 33402, 33403, 33404, 33405, 33406, 33409, 33410, 33412, 33415,
                           33416, 33417, 33419, 33420, 33421, 33423, 33425, 33426, 33427, 33428, 33430, 33460, 33565,
                           33588, 33591);

namespace {

using orvena::document::CasePattern;
using orvena::document::CaseRequest;
using orvena::document::LeaveOut;
using orvena::test::dispatch::AsksOnce;
using orvena::test::dispatch::AsksTwice;
using orvena::test::dispatch::Fixture;
using orvena::test::dispatch::RecordRow;
using orvena::test::dispatch::ScanCallRow;

constexpr int StoreFeaturePoints = 33287;
constexpr int AlignInEarScan = 33403;
constexpr int AlignJaw = 33415;
constexpr int AlignAdditionalScan = 33416;
constexpr int EvaluateAlignment = 33417;
constexpr int RegisterScansToPoseFiles = 33419;
constexpr int SegmentBuccalViews = 33423;
constexpr int AlignParts = 33426;
constexpr int ApplyTrafo = 33427;
constexpr int AlignJawByBestPair = 33430;

constexpr int KeepOldDataQuestion = 137;
constexpr int OneValue = 221;
constexpr int TwoValues = 235;
constexpr int SearchRadius = 326;
constexpr int FilterScans = 426;
constexpr int AlignPart = 427;
constexpr int PositioningError = 483;

CaseRequest Asks(int stage, const char* prompt, std::vector<int> kinds, int mode, LeaveOut leaveOut)
{
    return {.atStage = stage, .prompt = prompt, .kinds = std::move(kinds), .mode = mode, .leaveOut = leaveOut};
}

class IntraoralRows : public orvena::test::dispatch::DispatchRows {};

TEST_F(IntraoralRows, EachCaseIsBoundOnceWithTheRecordOfItsRow)
{
    const auto call = [](int id, const char* what) {
        return RecordRow{.id = id, .pattern = CasePattern::Call, .call = what, .ending = "leaves"};
    };
    const auto tool = [](int id, const char* what, int toolTemplate) {
        return RecordRow{.id = id,
                         .pattern = CasePattern::Tool,
                         .call = what,
                         .ending = "returns",
                         .toolTemplate = toolTemplate};
    };
    const auto staged = [](int id, const char* what, std::vector<CaseRequest> requests, std::string ending = AsksOnce) {
        return RecordRow{.id = id,
                         .pattern = CasePattern::Request,
                         .call = what,
                         .ending = std::move(ending),
                         .requests = std::move(requests)};
    };
    orvena::test::dispatch::ExpectTableRecords(
        "intraoral",
        {
            staged(33287, "CORVAIntraOralFunc::WriteFeaturePoints", {Asks(1, "Select Meshes", {2}, 0, LeaveOut::None)}),
            call(33295, "CORVAIntraOralFunc::CalculateFeaturePoints"),
            call(33402, "CORVAInEarFunc::PreprocessInEar"),
            staged(33403, "CORVAInEarAlign::AlignInEarScan", {Asks(1, "Select Aligneds", {2}, 0, LeaveOut::Primary)}),
            call(33404, "CORVAInEarTools::SplitPolylines"),
            call(33405, "CORVAInEarTools::FilterPolylines"),
            call(33406, "CORVAInEarTools::MeshPolylines"),
            call(33409, "CORVAJawAlignTools::Filter"),
            call(33410, "CORVAJawAlignTools::AlignScans"),
            call(33412, "CORVAJawAlignFunc::SegmentBuccalView"),
            staged(33415, "CORVAJawAlignFunc::AlignJaw",
                   {Asks(1, "Select Jaw Scans", {1, 2}, 0, LeaveOut::Primary),
                    Asks(2, "Select Buccal Scan", {2}, 1, LeaveOut::PrimaryAndSecondary)},
                   AsksTwice),
            staged(33416, "CORVAJawAlignFunc::SelectAdditionalScan",
                   {Asks(1, "Select Additional Scan", {2}, 1, LeaveOut::Primary)}),
            staged(33417, "CORVAJawAlignFunc::EvaluateAlignment",
                   {Asks(1, "Select Lower Jaw Scans", {2}, 0, LeaveOut::Primary)}, "returns"),
            call(33419, "CORVAJawAlignTools::RegisterScansToPoseFiles"),
            call(33420, "CORVAJawAlignTools::FeaturePoints"),
            call(33421, "CORVAInEarAlign::MetaAlignInEarScans"),
            staged(33423, "CORVAJawAlignTools::SegmentBuccalViews",
                   {Asks(1, "Select Feature Clouds", {1}, 0, LeaveOut::Primary)}),
            call(33425, "CORVAJawAlignTools::FilterParts"),
            staged(33426, "CORVAJawAlignTools::AlignParts", {Asks(1, "Fixed Part", {1}, 1, LeaveOut::Primary)}),
            staged(33427, "CORVAJawAlignTools::ApplyTrafo",
                   {Asks(1, "Select Transformed Object", {1, 2}, 1, LeaveOut::None)}),
            call(33428, "CORVAInEarAlign::BestFitMatching"),
            staged(33430, "CORVAJawAlignFunc::AlignJawByBestPair",
                   {Asks(1, "Select Buccal Scan", {2}, 1, LeaveOut::Primary)}),
            tool(33460, "CIOCreateCrvDlg", 444),
            tool(33565, "CORVAScanSimDlg", 480),
            tool(33588, "CIOScanSimDlg", 482),
            call(33591, "CIOScanSimulation::AddPositioningError"),
        });
}

// ---- the one-call cases ----

class IntraoralCallRows : public IntraoralRows, public ::testing::WithParamInterface<ScanCallRow> {};

// A cancelled dialog changes nothing and starts no undo step; the case still
// leaves, so the views are updated once.
TEST_P(IntraoralCallRows, ACancelledDialogChangesNothingAndTheViewsAreUpdatedOnce)
{
    ExpectCancelledCallChangesNothing(GetParam());
}

INSTANTIATE_TEST_SUITE_P(WithDialog, IntraoralCallRows,
                         ::testing::Values(ScanCallRow{33295, {Fixture::Cube}, KeepOldDataQuestion},
                                           ScanCallRow{33402, {Fixture::CubeCloud}, KeepOldDataQuestion},
                                           ScanCallRow{33404, {Fixture::Outline}, OneValue},
                                           ScanCallRow{33409, {Fixture::Cube}, FilterScans},
                                           ScanCallRow{33410, {Fixture::Cube}, KeepOldDataQuestion},
                                           ScanCallRow{33420, {Fixture::Cube}, TwoValues},
                                           ScanCallRow{33425, {Fixture::CubeCloud}, TwoValues},
                                           ScanCallRow{33591, {Fixture::CubeCloud}, PositioningError}),
                         [](const auto& info) { return std::to_string(info.param.id); });

class IntraoralResultRows : public IntraoralRows, public ::testing::WithParamInterface<ScanCallRow> {};

// "Filter Polylines" replaces the polyline by its filtered copy, numbered by
// its place in the selection; Undo brings the source back.
TEST_P(IntraoralResultRows, TheResultReplacesTheScanAndUndoBringsItBack) { ExpectCallReplacesTheScans(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Table, IntraoralResultRows,
                         ::testing::Values(ScanCallRow{33405, {Fixture::Outline}, 0, "Filtered 1"}),
                         [](const auto& info) { return std::to_string(info.param.id); });

// The calls without a dialog on fixtures that are no scans of theirs: each
// operation finds nothing to do and shows no message (its failures go to the
// log), and the case's view update follows. The meta alignment takes the
// later scans out all the same, into its undo step, whether aligned or not.
TEST_F(IntraoralRows, TheCallsWithoutADialogChangeNothingOnObjectsTheyCannotUse)
{
    struct Row {
        int id;
        int objects;   // how many of the fixtures are selected
    };
    for (const Row& row : {Row{33406, 1}, Row{33412, 1}, Row{33421, 2}, Row{33428, 1}}) {
        SCOPED_TRACE(row.id);
        std::vector<CORVAObject*> selection;
        if (row.id == 33406)
            selection.push_back(AddClosedPolyline());
        else
            for (int i = 0; i < row.objects; ++i)
                selection.push_back(AddCube("Scan " + std::to_string(i + 1)));
        Select(1, selection);
        EXPECT_TRUE(Dispatch(row.id));
        EXPECT_EQ(ViewHints().back(), 1);
        if (row.id == 33421) {
            EXPECT_EQ(Objects(), std::vector<CORVAObject*>{selection.front()});
            EXPECT_EQ(UndoLabel(), "Meta-Align InEar-Scans");
            EXPECT_TRUE(Undo());
        }
        EXPECT_EQ(Objects(), selection);
        EXPECT_EQ(StatusTexts(), std::vector<std::string>(selection.size(), ""));
        NextRow();
    }
}

// 33427 offers the primary selection too: the object chosen from it moves
// by its own stored transformation, a copy "transformed" in its place (the
// question preset not to keep).
TEST_F(IntraoralRows, ApplyTrafoWithTheObjectItselfReplacesIt)
{
    CObjPtCloud* only = AddCubeCloud();
    Select(1, {only});
    AnswerDialog(KeepOldDataQuestion, [](orvena::platform::DialogModel& m) {
        EXPECT_EQ(m.Title(), "Apply Trafo");
        return true;
    });
    EXPECT_TRUE(Dispatch(ApplyTrafo));
    EXPECT_EQ(Doc().m_Selection2, std::vector<CORVAObject*>{only});
    EXPECT_EQ(ViewHints().back(), 1);
    EXPECT_EQ(StatusTexts(), std::vector<std::string>{"transformed"});
    EXPECT_TRUE(Undo());
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{only});
}

// 33419 rewrites the scans' files only: a mesh whose file cannot be read is
// passed over, nothing is added, no undo step starts, and the views are
// updated like after every call.
TEST_F(IntraoralRows, RegisterScansToPoseFilesUpdatesTheViewsAndAddsNothing)
{
    CObjTriMesh* cube = AddCube();
    Select(1, {cube});
    EXPECT_TRUE(Dispatch(RegisterScansToPoseFiles));
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{cube});
    EXPECT_EQ(UndoLabel(), "");
}

// ---- the staged cases ----

// With one mesh in the document the request stores it at once and the file
// is written inside the stage-1 dispatch; only the nested dispatch updates
// the views. The feature cloud is no mesh, so leaving nothing out offers
// every mesh.
TEST_F(IntraoralRows, StoreFeaturePointsWithOneMeshWritesTheFileAtOnce)
{
    const std::filesystem::path file = CORVAIntraOralFunc::FeaturePointsPath();
    std::filesystem::remove(file);
    CObjPtCloud* features = AddCubeCloud("Features");
    CObjTriMesh* cube = AddCube();
    Select(1, {features});
    EXPECT_TRUE(Dispatch(StoreFeaturePoints));
    EXPECT_EQ(Doc().m_nSelectionSlot, 2);
    EXPECT_EQ(Doc().m_Selection2, std::vector<CORVAObject*>{cube});
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(Objects().size(), 2u);
    EXPECT_EQ(UndoLabel(), "");
    std::filesystem::remove(file);
}

// The meshes are asked for among all meshes, a mesh of the primary
// selection too.
TEST_F(IntraoralRows, StoreFeaturePointsOffersEveryMesh)
{
    CObjTriMesh* cube = AddCube();
    CObjTriMesh* sphere = AddSphere();
    AddCubeCloud();
    Select(1, {cube});
    EXPECT_TRUE(Dispatch(StoreFeaturePoints));
    ASSERT_NE(Chooser(), nullptr);
    EXPECT_EQ(CurrentToolTemplate(), CObjectSelectionDlg::IDD);
    EXPECT_EQ(Chooser()->title, "Select Meshes");
    EXPECT_EQ(Chooser()->candidates, (std::vector<CORVAObject*>{cube, sphere}));
    EXPECT_EQ(ViewUpdates(), 0);
    EXPECT_TRUE(CancelSelection());
}

// 33415 never offers an object chosen before: the jaw scans are asked for
// without the occlusal scan, the buccal scan without either; with no further
// mesh left the second request does nothing.
TEST_F(IntraoralRows, AlignJawNeverOffersTheObjectsChosenBefore)
{
    CObjTriMesh* occlusal = AddCube("Occlusal");
    CObjPtCloud* jawCloud = AddCubeCloud("Jaw cloud");
    CObjTriMesh* jawMesh = AddSphere("Jaw mesh");
    CObjTriMesh* buccalA = AddCube("Buccal A");
    CObjTriMesh* buccalB = AddCube("Buccal B");
    Select(1, {occlusal});
    EXPECT_TRUE(Dispatch(AlignJaw));
    ASSERT_NE(Chooser(), nullptr);
    EXPECT_EQ(CurrentToolTemplate(), CObjectSelectionDlg::IDD);
    EXPECT_EQ(Chooser()->title, "Select Jaw Scans");
    EXPECT_EQ(Chooser()->candidates, (std::vector<CORVAObject*>{jawCloud, jawMesh, buccalA, buccalB}));
    ASSERT_TRUE(ConfirmSelection({jawCloud, jawMesh}));
    ASSERT_NE(Chooser(), nullptr);
    EXPECT_EQ(CurrentToolTemplate(), CObjectSelectionSinDlg::IDD);
    EXPECT_EQ(Chooser()->title, "Select Buccal Scan");
    EXPECT_EQ(Chooser()->candidates, (std::vector<CORVAObject*>{buccalA, buccalB}));
    EXPECT_EQ(Doc().m_nSelectionSlot, 3);
    EXPECT_EQ(ViewUpdates(), 0);
    EXPECT_TRUE(CancelSelection());

    NextRow();
    CObjTriMesh* alone = AddCube("Occlusal");
    CObjTriMesh* jaw = AddSphere("Jaw");
    Select(1, {alone});
    // The one jaw scan is stored at once; no mesh is left for the buccal scan.
    EXPECT_TRUE(Dispatch(AlignJaw));
    EXPECT_EQ(Doc().m_Selection2, std::vector<CORVAObject*>{jaw});
    EXPECT_EQ(Doc().m_nSelectionSlot, 2);
    EXPECT_EQ(CurrentTool(), nullptr);
    EXPECT_EQ(ViewUpdates(), 0);
    EXPECT_EQ(UndoLabel(), "");
}

// 33416 asks for one other mesh and changes nothing; the views are updated.
TEST_F(IntraoralRows, AlignAdditionalScanChangesNothing)
{
    CObjTriMesh* cube = AddCube();
    CObjTriMesh* sphere = AddSphere();
    Select(1, {cube});
    EXPECT_TRUE(Dispatch(AlignAdditionalScan));
    EXPECT_EQ(Doc().m_Selection2, std::vector<CORVAObject*>{sphere});
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{cube, sphere}));
    EXPECT_EQ(UndoLabel(), "");
}

// 33417 leaves the views as they are at every stage: its request, its
// cancelled radius dialog, a stage without a call.
TEST_F(IntraoralRows, EvaluateAlignmentNeverUpdatesTheViews)
{
    CObjTriMesh* upper = AddCube("Upper");
    CObjTriMesh* lower = AddSphere("Lower");
    Select(1, {upper});
    AnswerCancel(SearchRadius);
    EXPECT_TRUE(Dispatch(EvaluateAlignment));
    EXPECT_EQ(Doc().m_Selection2, std::vector<CORVAObject*>{lower});
    EXPECT_EQ(ViewUpdates(), 0);
    EXPECT_EQ(Objects().size(), 2u);

    NextRow();
    CObjTriMesh* a = AddCube();
    CObjTriMesh* b = AddSphere();
    CObjTriMesh* c = AddCube("Third");
    Select(1, {a});
    Select(2, {b});
    Select(3, {c});
    EXPECT_TRUE(Dispatch(EvaluateAlignment, 3));
    EXPECT_EQ(ViewUpdates(), 0);
}

// Every other staged case makes no call at a stage it has nothing for and
// only updates the views.
TEST_F(IntraoralRows, AStagedCaseAtAStageWithoutItsCallOnlyUpdatesTheViews)
{
    for (int id : {StoreFeaturePoints, AlignInEarScan, AlignAdditionalScan, SegmentBuccalViews, AlignParts, ApplyTrafo,
                   AlignJawByBestPair}) {
        SCOPED_TRACE(id);
        CObjTriMesh* a = AddCube();
        CObjPtCloud* b = AddCubeCloud();
        CObjTriMesh* c = AddSphere();
        Select(1, {a});
        Select(2, {b});
        Select(3, {c});
        EXPECT_TRUE(Dispatch(id, 3));
        EXPECT_EQ(ViewHints(), std::vector<int>{1});
        EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{a, b, c}));
        EXPECT_EQ(UndoLabel(), "");
        EXPECT_EQ(CurrentTool(), nullptr);
        NextRow();
    }
    CObjTriMesh* a = AddCube();
    Select(1, {a});
    Select(2, {AddSphere()});
    Select(3, {AddCube("Third")});
    EXPECT_TRUE(Dispatch(AlignJaw, 4));
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
}

// Three scans and two feature clouds: the segmentation stops before its
// dialog with its message, adds nothing, and the views are updated.
TEST_F(IntraoralRows, SegmentWithCountsThatDoNotAgreeSaysSo)
{
    CObjTriMesh* a = AddCube("Scan 1");
    CObjTriMesh* b = AddSphere("Scan 2");
    CObjTriMesh* c = AddCube("Scan 3");
    CObjPtCloud* fa = AddCubeCloud("Features 1");
    CObjPtCloud* fb = AddSphereCloud("Features 2");
    Select(1, {a, b, c});
    EXPECT_TRUE(Dispatch(SegmentBuccalViews));
    ASSERT_NE(Chooser(), nullptr);
    EXPECT_EQ(Chooser()->title, "Select Feature Clouds");
    EXPECT_EQ(Chooser()->candidates, (std::vector<CORVAObject*>{fa, fb}));
    ExpectMessage("Number of objects does not agree!");
    ASSERT_TRUE(ConfirmSelection({fa, fb}));
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{a, b, c, fa, fb}));
    EXPECT_EQ(UndoLabel(), "");
}

// "Fixed Part" offers one cloud other than the part to move; the
// transformation's source may be one of the objects it moves.
TEST_F(IntraoralRows, TheOneObjectRequestsOfferWhatTheirRowsSay)
{
    CObjPtCloud* moved = AddCubeCloud("Moved");
    CObjPtCloud* fixed = AddSphereCloud("Fixed");
    AddCube();
    Select(1, {moved});
    AnswerCancel(AlignPart);
    EXPECT_TRUE(Dispatch(AlignParts));
    EXPECT_EQ(Doc().m_Selection2, std::vector<CORVAObject*>{fixed});
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
    EXPECT_EQ(Objects().size(), 3u);

    NextRow();
    CObjPtCloud* only = AddCubeCloud();
    Select(1, {only});
    AnswerCancel(KeepOldDataQuestion);
    EXPECT_TRUE(Dispatch(ApplyTrafo));
    EXPECT_EQ(Doc().m_Selection2, std::vector<CORVAObject*>{only});
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{only});

    NextRow();
    CObjTriMesh* jaw = AddCube("Jaw");
    CObjTriMesh* buccal = AddSphere("Buccal");
    CObjTriMesh* other = AddCube("Other");
    Select(1, {jaw});
    EXPECT_TRUE(Dispatch(AlignJawByBestPair));
    ASSERT_NE(Chooser(), nullptr);
    EXPECT_EQ(CurrentToolTemplate(), CObjectSelectionSinDlg::IDD);
    EXPECT_EQ(Chooser()->title, "Select Buccal Scan");
    EXPECT_EQ(Chooser()->candidates, (std::vector<CORVAObject*>{buccal, other}));
    EXPECT_TRUE(CancelSelection());

    NextRow();
    CObjTriMesh* scan = AddCube("Scan");
    CObjTriMesh* alignedA = AddSphere("Aligned A");
    CObjTriMesh* alignedB = AddCube("Aligned B");
    Select(1, {scan});
    EXPECT_TRUE(Dispatch(AlignInEarScan));
    ASSERT_NE(Chooser(), nullptr);
    EXPECT_EQ(CurrentToolTemplate(), CObjectSelectionDlg::IDD);
    EXPECT_EQ(Chooser()->title, "Select Aligneds");
    EXPECT_EQ(Chooser()->candidates, (std::vector<CORVAObject*>{alignedA, alignedB}));
    EXPECT_TRUE(CancelSelection());
}

// ---- the tools ----

// Each tool opens its window on the case's template (the scan simulations
// are built on the empty one), attached to the views and shown; the one
// update is the tool's own redraw as it opens, the case adds none.
TEST_F(IntraoralRows, TheToolsOpenOnTheirTemplates)
{
    struct Row {
        int id;
        int toolTemplate;
        const char* caption;
    };
    for (const Row& row :
         {Row{33460, CIOCreateCrvDlg::IDD, "Create IO Curve"}, Row{33565, CORVAScanSimDlg::IDD, "Scan Simulation"},
          Row{33588, CIOScanSimDlg::IDD, "IO Scan Simulation"}}) {
        SCOPED_TRACE(row.id);
        CObjTriMesh* cube = AddCube();
        Select(1, {cube});
        EXPECT_TRUE(Dispatch(row.id));
        CInteractionDlg* tool = CurrentToolDialog();
        ASSERT_NE(tool, nullptr);
        ASSERT_NE(tool->GetWindow(), nullptr);
        EXPECT_EQ(tool->GetWindow()->GetTemplateId(), row.toolTemplate);
        EXPECT_TRUE(tool->GetWindow()->IsVisible());
        EXPECT_EQ(tool->GetWindow()->GetCaption(), row.caption);
        EXPECT_EQ(tool->GetObjectList(), std::vector<CORVAObject*>{cube});
        EXPECT_EQ(Busy(), 1);
        EXPECT_EQ(ViewUpdates(), 1);
        EXPECT_TRUE(CloseTool());
        NextRow();
    }
}

}   // namespace
