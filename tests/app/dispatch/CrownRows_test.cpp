// The crown-and-bridge shape and coping command table in the running
// program: meshing, exporting and filtering shapes, the reduced copings that
// take the shape's place, the offset tables that open their display without
// a view update, and the requests for the offset coping and the transition
// curve with what each offers.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "analysis/curves/CDisplayConfValDlg.h"
#include "app/AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "app/dispatch/DispatchRows.h"
#include "core/CORVAApp.h"
#include "document/CORVADispatcher.h"
#include "document/CObjectSelectionDlg.h"
#include "document/CommandCase.h"
#include "document/cases/CaseIds.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform/CQRXSmoothingDlg.h"
#include "platform/DialogModel.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CEditRemoveOutliersDlg.h"
#include "pointcloud/CSmoothLaplaceDlg.h"
#include "restorations/crownbridge/CTovak_Dialogs.h"
#include "restorations/crownbridge/CTovak_FindRedArea.h"
#include "restorations/crownbridge/CTovak_OffsetTable.h"
#include "restorations/crownbridge/CopingCommands.h"
#include "restorations/crownbridge/CrownShapeCommands.h"
#include "restorations/crownbridge/CrownSmoothCommands.h"
#include "restorations/crownbridge/FindAreaCommands.h"
#include "restorations/crownbridge/NoiseFilterCommands.h"
#include "restorations/crownbridge/ShapingCommands.h"
#include "support/CrownShapeMeshes.h"

// The 23 ids stand beside the 23 rows of EachCaseIsBoundWithItsRecord, so the two lists have to be
// kept in step when a command joins or leaves the crown table.
ORVENA_DISPATCH_ROWS_COVER(CrownRows, 33355, 33358, 33361, 33363, 33364, 33365, 33366, 33375, 33376, 33377, 33378,
                           33379, 33382, 33385, 33386, 33387, 33388, 33389, 33390, 33396, 33398, 33429, 33457);

namespace {

namespace fs = std::filesystem;
namespace cmd = orvena::restorations::cmd;
namespace dlg = orvena::platform::dlg;
using orvena::document::LeaveOut;
using orvena::platform::DialogModel;

// Short names for the dialog templates that the rows below script. The finder's dialog is asked
// for by the two finder commands and also by the partly reduced copings, which bring it before
// their own dialog.
constexpr int FullyReducedDialog = CTovak_FullyRedCopingDlg::IDD;
constexpr int PartlyReducedDialog = CTovak_PartlyRedCopingDlg::IDD;
constexpr int FindAreaDialog = CTovak_FindRedAreaDlg::IDD;

// Each test works on the one running program that DispatchRows shares, so what a test changes in
// the application's settings or in the main view has to be put back in TearDown. The document
// itself is cleaned by the base class.
class CrownRows : public orvena::test::dispatch::DispatchRows {
protected:
    // The base class comes first because it checks that the program runs and cleans the document.
    // The data path and the maximum distance are saved before the path is redirected, so TearDown
    // has the former values to restore.
    void SetUp() override
    {
        DispatchRows::SetUp();
        // The offset tables write their files into the data folder.
        m_folder = orvena::test::HomeFolder() / "crown_rows";
        // Files left by a test that was broken off would satisfy the checks for written files, so
        // the folder is emptied before it is made again.
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        CORVAApp* app = CORVAApp::GetCurrent();
        ASSERT_NE(app, nullptr);
        m_dataPath = app->m_Settings.m_strDataPath;
        m_maxDist = app->m_Settings.m_Tovak.m_fMaxDist;
        app->m_Settings.m_strDataPath = m_folder.string();
    }
    // The settings and the view axes that AddShape turned are put back while the document is still
    // as the test left it. The base class then checks the script and closes an open tool, and the
    // folder goes last, so it still exists while a tool closes.
    void TearDown() override
    {
        CORVAApp* app = CORVAApp::GetCurrent();
        app->m_Settings.m_strDataPath = m_dataPath;
        app->m_Settings.m_Tovak.m_fMaxDist = m_maxDist;
        Frame().GetMainView()->OnResetView();
        DispatchRows::TearDown();
        fs::remove_all(m_folder);
    }

    // The leaving cases end with the dispatcher's view update, after any of
    // their method's own.
    void ExpectLeft() const
    {
        // A lower bound, since a method may update the views itself before the case leaves. With
        // the updates 0 and 1, for example, the count is 2 and the last hint is the 1 that is
        // asked for.
        EXPECT_GE(ViewUpdates(), 1);
        // The hint 0 stands in for an empty list, so a case that made no update fails the
        // comparison here and back() is not called on an empty vector.
        EXPECT_EQ(ViewHints().empty() ? 0 : ViewHints().back(), 1);
    }

    // A meshed stump shape (status "Meshed"), with its hidden border cloud
    // ("ShapeBorder", same name) after it where asked for. `shrink` makes
    // the offset coping inside it.
    CObjTriMesh* AddShape(const std::string& name, bool withBorder = true, float shrink = 0.0f)
    {
        // The tooth axes come from the main view (a clean document resets
        // it): buccal toward the eye, mesial to the right, occlusal up.
        const float right[3] = {1, 0, 0}, up[3] = {0, 0, 1}, eye[3] = {0, -1, 0};
        EXPECT_TRUE(Frame().GetMainView()->SetViewAxes(right, up, eye));
        orvena::test::CrownShape crown;
        // The shrink comes off three measures of the crown alike while the 36 and 20 passed to
        // MakeStumpShape stay the same. A shrink of 1 therefore gives a smaller stump built in the
        // same way, which is what AddCoping uses as the inner mesh.
        crown.a -= shrink;
        crown.b -= shrink;
        crown.capHeight -= shrink;
        orvena::test::MeshedCrownShape shape;
        orvena::test::MakeStumpShape(shape.shape, 36, 20, crown);
        // The production meshing makes both the mesh and the border, so the fixture has the form
        // the commands work on. Zero is its success value.
        EXPECT_EQ(CTovak_Tools().MeshShape(shape.shape, shape.mesh, shape.border), 0);
        auto* mesh = static_cast<CObjTriMesh*>(AddObject(new CObjTriMesh(shape.mesh), name));
        mesh->SetStatus("Meshed");
        // The border is added after its mesh. When the shape is the first object of a clean
        // document, the border is therefore Objects()[1], which the export and build tests rely
        // on. Name and status have to match as well, because the export looks for the border by
        // both.
        if (withBorder) {
            CORVAObject* border = AddObject(new CObjPtCloud(shape.border), name);
            border->SetStatus("ShapeBorder");
            border->SetVisible(0);
        }
        return mesh;
    }
    // The coping has the status "Meshed" like any shape, so counts of that status include it. It
    // gets no border, so it adds exactly one object.
    CObjTriMesh* AddCoping() { return AddShape("Coping", false, 1.0f); }

    // The transition curve the reduction-area finder adds for the shape.
    CObjPtCloud* AddTransitionCurve(CObjTriMesh* shape)
    {
        // The answer has to be in the script before the finder is called, because the dialog comes
        // up inside FindAreaFront.
        AnswerOk(FindAreaDialog);
        CTovak_FindRedArea finder;
        finder.m_pDoc = &Doc();
        finder.FindAreaFront({shape});
        // The finder adds the curve to the document and does not return it, so it is looked up by
        // its status. A second curve would fail the count, and the last one in the list would then
        // be used.
        const std::vector<CORVAObject*> curves = ObjectsWithStatus("Transition curve");
        EXPECT_EQ(curves.size(), 1u);
        // The curve is a preparation of the row. Its undo step and view updates are dropped so
        // that a later check for an empty undo label or a number of updates sees the tested
        // command alone.
        Doc().m_Undo.Clear();
        ClearViewUpdates();
        // Null is returned when the finder gave no curve, after the count above has already
        // reported it.
        return curves.empty() ? nullptr : dynamic_cast<CObjPtCloud*>(curves.back());
    }

    // This folder serves as the program's data path during a test. It is made in SetUp and removed
    // in TearDown.
    fs::path m_folder;
    std::string m_dataPath;
    // ExportShapeWritesOnlyShapesWithTheirBorder changes this setting, so its former value is kept
    // for each test.
    float m_maxDist = 0.0f;
};

// ---- the records ----

using orvena::document::CasePattern;
using orvena::document::CaseRequest;
using orvena::test::dispatch::AsksOnce;

// The expected record of one command. The pattern is not a member, since it follows from whether
// the requests are empty.
struct CrownRow {
    int id;
    std::string call;
    std::string ending;
    std::vector<CaseRequest> requests;
};

// The request that most coping commands share: at stage 1, one object of kind 2, with the primary
// selection left out. The request tests show what the numbers do: kind 2 offers meshes and kind 1
// clouds, while mode 1 opens the dialog for a single choice and mode 0 the one for several.
const CaseRequest kCoping{1, "Select Offset Coping", {2}, 1, LeaveOut::Primary};
const std::string kLeaves = "leaves";

TEST_F(CrownRows, EachCaseIsBoundWithItsRecord)
{
    // The ending tells what happens to the views. Rows with "leaves" or AsksOnce end with the
    // dispatcher's view update once their call has run, and rows with "returns" add none.
    // AtAnotherStageNothingRuns checks this difference by counting.
    const CrownRow rows[] = {
        {cmd::ExportShape, "CTovak_Main::ExportShapes", kLeaves, {}},
        {cmd::MeshShape, "CTovak_Tools::MeshShapes", kLeaves, {}},
        {cmd::BuildShape,
         "CTovak_Shaping::BuildShapes",
         AsksOnce,
         {{1, "Select Shape Border", {1}, 0, LeaveOut::None}}},
        {cmd::FullyReducedCoping, "CTovak_Main::ReducedCoping", AsksOnce, {kCoping}},
        {cmd::CheckAnatomicCoping, "CTovak_Main::CheckAnatomic", AsksOnce, {kCoping}},
        {cmd::CrownRemoveOutliers, "CTovak_NoiseFilter::RemoveOutliers", kLeaves, {}},
        {cmd::CrownSmoothLaplace, "CTovak_NoiseFilter::Smoothing", kLeaves, {}},
        {cmd::CheckAnatomicCopingTable, "CTovak_OffsetTable::ShowWallThickness", "returns", {kCoping}},
        {cmd::FullyReducedCopingTable, "CTovak_OffsetTable::ShowFullReductionOffsets", "returns", {kCoping}},
        {cmd::PartlyReducedCopingTable,
         "CTovak_OffsetTable::ShowOffsetTable",
         "returns",
         {kCoping, {2, "Select Transition Curve", {1}, 1, LeaveOut::None}}},
        {cmd::FullyReducedCopingTablePontic, "CTovak_OffsetTable::ShowFullReductionOffsets", "returns", {}},
        {cmd::PartlyReducedCopingTablePontic,
         "CTovak_OffsetTable::ShowOffsetTable",
         "returns",
         {{1, "Select Transition Curve", {1}, 1, LeaveOut::None}}},
        {cmd::FullyReducedCopingPontic, "CTovak_Main::ReducedCoping", kLeaves, {}},
        {cmd::FindReductionAreaMolar, "CTovak_FindRedArea::FindAreaMolar", kLeaves, {}},
        {cmd::FindReductionAreaFront, "CTovak_FindRedArea::FindAreaFront", kLeaves, {}},
        {cmd::PartlyReducedCopingFront, "CTovak_Main::ReduceFront", AsksOnce, {kCoping}},
        {cmd::PartlyReducedCopingMolar, "CTovak_Main::ReduceMolar", AsksOnce, {kCoping}},
        {cmd::PartlyReducedCopingPonticMolar, "CTovak_Main::ReduceMolar", kLeaves, {}},
        {cmd::PartlyReducedCopingPonticFront, "CTovak_Main::ReduceFront", kLeaves, {}},
        {cmd::FindFullyReducingAreas, "CTovak_OffsetTable::ShowFullReductionOffsets", "returns", {}},
        {cmd::CrownSmoothWithCoping,
         "CTovak_SmoothShape::SmoothShapes",
         AsksOnce,
         {{1, "Select Offset Coping", {2}, 0, LeaveOut::Primary}}},
        {cmd::CrownSmooth, "CTovak_SmoothShape::SmoothShapes", kLeaves, {}},
        {cmd::CrownFrontDirection, "CTovak_Tools::CalculateFrontDirection", kLeaves, {}},
    };
    // A command without requests is a plain call and one with requests follows the request
    // pattern. BuildShape, with its one request, becomes CasePattern::Request, and MeshShape
    // becomes CasePattern::Call.
    std::vector<orvena::test::dispatch::RecordRow> records;
    for (const CrownRow& row : rows)
        records.push_back({row.id, row.requests.empty() ? CasePattern::Call : CasePattern::Request, row.call,
                           row.ending, row.requests});
    // Besides the single records this compares the set of ids with the table named "crown", so a
    // command that is in the table but has no row above fails here too.
    orvena::test::dispatch::ExpectTableRecords("crown", records);
}

// ---- the requests ----

// Each request offers the objects of its one kind in list order under its
// prompt, leaving out the primary selection only where the table says so;
// asking returns without a view update.
TEST_F(CrownRows, EachRequestOffersItsKindUnderItsPrompt)
{
    // The list order is shape, coping, cube, curve, cloud. The two lists of offered objects and
    // the count of five below rest on this order and on the shape having no border cloud.
    CObjTriMesh* shape = AddShape("Shape", false);
    CObjTriMesh* coping = AddCoping();
    CObjTriMesh* cube = AddCube();
    CObjPtCloud* curve = AddClosedPolyline();
    CObjPtCloud* cloud = AddCubeCloud();
    // Here stage is the stage the command is dispatched at, and the request is expected to store
    // the one after it. A row at stage 2 needs the secondary selection filled, because the coping
    // has been chosen by then.
    struct Row {
        int id;
        int stage;
        std::vector<CORVAObject*> primary;
        std::vector<CORVAObject*> secondary;
        std::string prompt;
        int dialog;
        std::vector<CORVAObject*> offered;
    };
    const int several = CObjectSelectionDlg::IDD;
    const int one = CObjectSelectionSinDlg::IDD;
    // What is left of the meshes once the shape, as primary selection, is taken out. The clouds
    // have no such exception: the curve is in the primary selection of three rows and is still
    // offered.
    const std::vector<CORVAObject*> otherMeshes{coping, cube};
    const std::vector<CORVAObject*> clouds{curve, cloud};
    for (const Row& row : {
             // Nothing left out: a cloud chosen with the meshes is offered as a border too.
             Row{cmd::BuildShape, 1, {shape, curve}, {}, "Select Shape Border", several, clouds},
             Row{cmd::FullyReducedCoping, 1, {shape}, {}, "Select Offset Coping", one, otherMeshes},
             Row{cmd::CheckAnatomicCoping, 1, {shape}, {}, "Select Offset Coping", one, otherMeshes},
             Row{cmd::CheckAnatomicCopingTable, 1, {shape}, {}, "Select Offset Coping", one, otherMeshes},
             Row{cmd::FullyReducedCopingTable, 1, {shape}, {}, "Select Offset Coping", one, otherMeshes},
             Row{cmd::PartlyReducedCopingTable, 1, {shape}, {}, "Select Offset Coping", one, otherMeshes},
             Row{cmd::PartlyReducedCopingTable, 2, {shape, curve}, {coping}, "Select Transition Curve", one, clouds},
             Row{cmd::PartlyReducedCopingTablePontic, 1, {shape, curve}, {}, "Select Transition Curve", one, clouds},
             Row{cmd::PartlyReducedCopingFront, 1, {shape}, {}, "Select Offset Coping", one, otherMeshes},
             Row{cmd::PartlyReducedCopingMolar, 1, {shape}, {}, "Select Offset Coping", one, otherMeshes},
             Row{cmd::CrownSmoothWithCoping, 1, {shape}, {}, "Select Offset Coping", several, otherMeshes},
         }) {
        SCOPED_TRACE(testing::Message() << row.id << " at stage " << row.stage);
        ClearViewUpdates();
        // Both selections are written for each row, also when empty, so that the coping chosen for
        // the row at stage 2 is not carried into the next one.
        Select(1, row.primary);
        Select(2, row.secondary);
        EXPECT_TRUE(Dispatch(row.id, row.stage));
        // The check also cancels the dialog, so the next row starts with no tool open. For the
        // transition curve of PartlyReducedCopingTable, asked at stage 2, the stored stage is 3.
        ExpectRequest(row.prompt, row.offered, row.stage + 1, row.dialog);
        EXPECT_EQ(Objects().size(), 5u);
        EXPECT_EQ(UndoLabel(), "");
    }
}

// The offset coping request leaves the shape out: with the shape alone
// nothing is offered and nothing happens, not even a view update.
TEST_F(CrownRows, WithTheShapeAloneTheCopingRequestOffersNothing)
{
    // The shape comes with its border cloud, so the document is not down to one object. The cloud
    // is of the wrong kind for a coping and must not be offered in the shape's place.
    CObjTriMesh* shape = AddShape("Shape");
    for (int id : {cmd::FullyReducedCoping, cmd::CheckAnatomicCoping, cmd::CheckAnatomicCopingTable,
                   cmd::PartlyReducedCopingTable, cmd::PartlyReducedCopingFront, cmd::PartlyReducedCopingMolar,
                   cmd::CrownSmoothWithCoping}) {
        SCOPED_TRACE(id);
        Select(1, {shape});
        ExpectNothingOffered(id, 1);
    }
}

// ---- the calls on the primary selection ----

TEST_F(CrownRows, MeshShapeGivesAMeshAndItsHiddenBorder)
{
    // The raw shape cloud is what goes into the document here. AddShape would give a finished
    // mesh, and the meshing is the thing under test.
    orvena::test::MeshedCrownShape shape;
    orvena::test::MakeStumpShape(shape.shape, 36, 20);
    AddObject(new CObjPtCloud(shape.shape), "Tooth");
    Select(1, Objects());
    // The handler checks the title and answers OK without touching the check box, so the command
    // runs with the dialog's own preset.
    AnswerDialog(dlg::KeepOldDataTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Mesh Shapes");
        return true;
    });
    EXPECT_TRUE(Dispatch(cmd::MeshShape));
    const std::vector<CORVAObject*> meshes = ObjectsWithStatus("Meshed");
    const std::vector<CORVAObject*> borders = ObjectsWithStatus("ShapeBorder");
    ASSERT_EQ(meshes.size(), 1u);
    ASSERT_EQ(borders.size(), 1u);
    EXPECT_EQ(meshes[0]->GetName(), "Tooth");
    EXPECT_EQ(borders[0]->GetName(), "Tooth");
    // Mesh and border take the cloud's name, and the border is hidden. AddShape sets the same
    // name, status and visibility by hand, so a change in what the command gives has to be
    // followed there.
    EXPECT_EQ(meshes[0]->GetDisplayMode(), 14);
    EXPECT_EQ(borders[0]->GetVisible(), 0);
    ExpectLeft();
}

TEST_F(CrownRows, TheFiltersAndFindersGiveOneResultPerObject)
{
    struct Row {
        int id;
        int dialog;   // 0: none
        bool onShape;
        std::string result;
    };
    // The two filters work on a cloud and the other three commands on a meshed shape. Each row
    // selects one source, so exactly one object with the result's status may appear.
    for (const Row& row : {Row{cmd::CrownRemoveOutliers, CEditRemoveOutliersDlg::IDD, false, "Outliers removed"},
                           Row{cmd::CrownSmoothLaplace, CSmoothLaplaceDlg::IDD, false, "Smoothed"},
                           Row{cmd::FindReductionAreaMolar, FindAreaDialog, true, "Transition curve"},
                           Row{cmd::FindReductionAreaFront, FindAreaDialog, true, "Transition curve"},
                           Row{cmd::CrownFrontDirection, 0, true, "FrontDir"}}) {
        SCOPED_TRACE(row.id);
        // Several commands run in one test, so each starts from a clean document and a fresh
        // script. Results of the row before would otherwise be counted again, since both finders
        // give a "Transition curve".
        NextRow();
        // Both branches are cast to the base class because the conditional operator needs one
        // common type for a mesh and a cloud.
        CORVAObject* source = row.onShape ? static_cast<CORVAObject*>(AddShape("Shape", false))
                                          : static_cast<CORVAObject*>(AddSphereCloud());
        Select(1, {source});
        // An answer is scripted only where a dialog comes. One that is never asked for would make
        // the end of the row fail.
        if (row.dialog)
            AnswerOk(row.dialog);
        EXPECT_TRUE(Dispatch(row.id));
        EXPECT_EQ(ObjectsWithStatus(row.result).size(), 1u) << testing::PrintToString(StatusTexts());
        ExpectLeft();
    }
}

// "Export Shape" writes a file only for a mesh whose border cloud bears its
// name; the save dialog is the export's.
TEST_F(CrownRows, ExportShapeWritesOnlyShapesWithTheirBorder)
{
    // The list becomes shape, its border, lonely, stray. The stray cloud is a copy of the border
    // with the right status but the name of neither mesh, so a search by status alone would
    // wrongly find a border for the lonely mesh.
    CObjTriMesh* shape = AddShape("Shape");
    CObjTriMesh* lonely = AddShape("Lonely", false);
    CORVAObject* stray = AddObject(new CObjPtCloud(*static_cast<CObjPtCloud*>(Objects()[1])), "Other");
    stray->SetStatus("ShapeBorder");
    const fs::path file = m_folder / "Shape.asc";
    CORVAApp::GetCurrent()->m_Settings.m_Tovak.m_fMaxDist = 0.2f;
    // One save dialog is scripted for two selected meshes. The lonely one must be passed over
    // without asking, and the proposed file name is the shape's own name without an extension.
    Ui().ExpectSaveFile([&](const orvena::platform::FileDialogRequest& request, fs::path& answer) {
        EXPECT_EQ(request.title, "Export Shape");
        EXPECT_EQ(request.fileName, "Shape");
        EXPECT_EQ(request.defaultExtension, "asc");
        answer = file;
        return true;
    });
    // The mesh without a border comes first, so the test also shows that passing it over does not
    // end the export before the shape is reached.
    Select(1, {lonely, shape});
    EXPECT_TRUE(Dispatch(cmd::ExportShape));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(Ui().FileDialogs().size(), 1u);
    EXPECT_EQ(Objects().size(), 4u);
    // The export changes no object and leaves nothing to undo.
    EXPECT_EQ(UndoLabel(), "");
    ExpectLeft();
}

// ---- the copings in the shape's place ----

// One other mesh: the coping request runs the command at once, inside stage
// 1; the one view update is the nested dispatch's.
TEST_F(CrownRows, FullyReducedCopingWithOneOtherMeshRunsAtOnce)
{
    // With the shape left out as primary selection, the coping is the single candidate. A third
    // mesh in the document would open the selection dialog.
    CObjTriMesh* shape = AddShape("Shape", false);
    CObjTriMesh* coping = AddCoping();
    AnswerOk(FullyReducedDialog);
    Select(1, {shape});
    EXPECT_TRUE(Dispatch(cmd::FullyReducedCoping));
    EXPECT_EQ(CurrentTool(), nullptr);
    // The test stores only the primary selection. The coping can be here only because the dispatch
    // filled the second selection itself.
    EXPECT_EQ(Doc().m_Selection2, std::vector<CORVAObject*>{coping});
    const std::vector<CORVAObject*> results = ObjectsWithStatus("Reduced Coping");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->GetName(), "Shape");
    // The shape has given way to the reduced coping, so of the two meshed objects one is left.
    // Undo brings the count back to two.
    EXPECT_TRUE(ObjectsWithStatus("Meshed").size() == 1u);   // the coping stays
    EXPECT_EQ(ViewUpdates(), 1);
    EXPECT_TRUE(Undo());
    EXPECT_TRUE(ObjectsWithStatus("Reduced Coping").empty());
    EXPECT_EQ(ObjectsWithStatus("Meshed").size(), 2u);
    EXPECT_EQ(Objects().size(), 2u);
}

// The reductions with and without the offset coping: their dialogs in
// order, the result "Reduced Coping" in the shape's place.
TEST_F(CrownRows, TheReductionsReplaceTheShape)
{
    struct Row {
        int id;
        bool withCoping;
        std::vector<int> dialogs;
        std::string result;
    };
    // The partly reduced commands bring the finder's dialog and then their own, although no curve
    // was selected, and the answers are scripted in that order. The pontic commands have no coping
    // and run at stage 1. The others are started at stage 2, as if the coping had just been
    // chosen.
    for (const Row& row :
         {Row{cmd::FullyReducedCoping, true, {FullyReducedDialog}, "Reduced Coping"},
          Row{cmd::FullyReducedCopingPontic, false, {FullyReducedDialog}, "Reduced Coping"},
          Row{cmd::PartlyReducedCopingFront, true, {FindAreaDialog, PartlyReducedDialog}, "Reduced Coping"},
          Row{cmd::PartlyReducedCopingMolar, true, {FindAreaDialog, PartlyReducedDialog}, "Reduced Coping"},
          Row{cmd::PartlyReducedCopingPonticMolar, false, {FindAreaDialog, PartlyReducedDialog}, "Reduced Coping"},
          Row{cmd::PartlyReducedCopingPonticFront, false, {FindAreaDialog, PartlyReducedDialog}, "Reduced Coping"},
          Row{cmd::CheckAnatomicCoping, true, {}, "Check Anatomic"}}) {
        SCOPED_TRACE(row.id);
        NextRow();
        CObjTriMesh* shape = AddShape("Shape", false);
        CObjTriMesh* coping = row.withCoping ? AddCoping() : nullptr;
        for (int dialog : row.dialogs)
            AnswerOk(dialog);
        // The anatomic check has no dialog but reports with a message. Just its beginning is
        // compared, so the rest of the text may vary.
        if (row.id == cmd::CheckAnatomicCoping)
            Ui().ExpectMessageStartingWith("Altered ");
        Select(1, {shape});
        if (coping)
            Select(2, {coping});
        // With a coping the request at stage 1 is skipped by starting at stage 2. At stage 1 the
        // same commands would first look for candidates.
        EXPECT_TRUE(Dispatch(row.id, coping ? 2 : 1));
        const std::vector<CORVAObject*> results = ObjectsWithStatus(row.result);
        ASSERT_EQ(results.size(), 1u) << testing::PrintToString(StatusTexts());
        EXPECT_EQ(results[0]->GetName(), "Shape");
        // The result takes the shape's place, so the count stays as before: two with a coping, one
        // without. It also shows that a transition curve found on the way is not left in the
        // document.
        EXPECT_EQ(Objects().size(), coping ? 2u : 1u);
        ExpectLeft();
        EXPECT_TRUE(Undo());
        EXPECT_TRUE(ObjectsWithStatus(row.result).empty());
        const std::vector<CORVAObject*> back = Objects();
        // The comparison is by pointer: undo has to put back the very object that was replaced,
        // and a copy of it would not do.
        EXPECT_NE(std::find(back.begin(), back.end(), shape), back.end());
    }
}

// ---- the offset tables ----

// Each table opens "Show OffsetTable" on the shape, writes the table's
// files and changes no object; the case adds no view update to those its
// method makes (the display's own, as the method called directly shows).
TEST_F(CrownRows, TheOffsetTablesOpenTheirDisplayWithoutAViewUpdate)
{
    using Direct = std::function<void(CTovak_OffsetTable&, CObjTriMesh*, CObjTriMesh*, CObjPtCloud*)>;
    // The member direct calls the method behind the command without the dispatcher, to give the
    // number of view updates to compare with. It gets null for a coping or a curve that the row
    // does not use.
    struct Row {
        int id;
        bool withCoping;
        bool withCurve;
        int dialog;   // 0: none
        Direct direct;
    };
    const Direct wall = [](CTovak_OffsetTable& t, CObjTriMesh* s, CObjTriMesh* c, CObjPtCloud*) {
        t.ShowWallThickness(s, c);
    };
    const Direct full = [](CTovak_OffsetTable& t, CObjTriMesh* s, CObjTriMesh* c, CObjPtCloud*) {
        t.ShowFullReductionOffsets(s, c, 0);
    };
    const Direct partly = [](CTovak_OffsetTable& t, CObjTriMesh* s, CObjTriMesh* c, CObjPtCloud* curve) {
        t.ShowOffsetTable(s, c, curve);
    };
    // The same method as for the full reduction, with 1 in place of 0 as its last argument. That
    // row expects no dialog.
    const Direct regions = [](CTovak_OffsetTable& t, CObjTriMesh* s, CObjTriMesh* c, CObjPtCloud*) {
        t.ShowFullReductionOffsets(s, c, 1);
    };
    for (const Row& row : {Row{cmd::CheckAnatomicCopingTable, true, false, 0, wall},
                           Row{cmd::FullyReducedCopingTable, true, false, FullyReducedDialog, full},
                           Row{cmd::PartlyReducedCopingTable, true, true, PartlyReducedDialog, partly},
                           Row{cmd::FullyReducedCopingTablePontic, false, false, FullyReducedDialog, full},
                           Row{cmd::PartlyReducedCopingTablePontic, false, true, PartlyReducedDialog, partly},
                           Row{cmd::FindFullyReducingAreas, false, false, 0, regions}}) {
        SCOPED_TRACE(row.id);
        NextRow();
        // The rows share one folder, so the file of the row before has to go, or the check that it
        // exists would prove nothing.
        fs::remove(m_folder / CTovak_OffsetTable::OstFileName);
        CObjTriMesh* shape = AddShape("Shape", false);
        CObjTriMesh* coping = row.withCoping ? AddCoping() : nullptr;
        CObjPtCloud* curve = row.withCurve ? AddTransitionCurve(shape) : nullptr;
        // Counted after the curve was added, so that only objects made by the table itself would
        // show as a difference.
        const size_t objects = Objects().size();
        if (row.dialog)
            AnswerOk(row.dialog);
        Select(1, {shape});
        // The stage is that of the last selection made: 2 with a coping or a curve alone, 3 with
        // both, 1 with neither. This gives each command the stage at which its last request has
        // been answered.
        int stage = 1;
        if (coping)
            Select(++stage, {coping});
        if (curve)
            Select(++stage, {curve});
        EXPECT_TRUE(Dispatch(row.id, stage));
        auto* display = dynamic_cast<CDisplayConfValDlg*>(CurrentTool());
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(display->Title, "Show OffsetTable");
        EXPECT_EQ(Busy(), 1);
        EXPECT_EQ(Objects().size(), objects);
        EXPECT_EQ(UndoLabel(), "");
        EXPECT_TRUE(fs::exists(m_folder / CTovak_OffsetTable::OstFileName));
        // Read before the tool is closed, so that updates made by closing are not put down to the
        // dispatch.
        const int dispatched = ViewUpdates();
        EXPECT_TRUE(CloseTool());

        // The direct call asks with the same dialog again, and the first answer has been used up.
        if (row.dialog)
            AnswerOk(row.dialog);
        ClearViewUpdates();
        CTovak_OffsetTable table;
        table.m_pDoc = &Doc();
        row.direct(table, shape, coping, curve);
        // Dispatch settles once after its call. The direct call gets the same, so both counts are
        // taken at the same point.
        orvena::test::Settle(1);
        ASSERT_NE(dynamic_cast<CDisplayConfValDlg*>(CurrentTool()), nullptr);
        EXPECT_EQ(dispatched, ViewUpdates());
        EXPECT_TRUE(CloseTool());
    }
}

// "Find Fully Reducing Areas" asks nothing and shows the region of every
// vertex, 1 to 6.
TEST_F(CrownRows, FindFullyReducingAreasShowsRegionNumbers)
{
    CObjTriMesh* shape = AddShape("Shape", false);
    Select(1, {shape});
    EXPECT_TRUE(Dispatch(cmd::FindFullyReducingAreas));
    auto* display = dynamic_cast<CDisplayConfValDlg*>(CurrentTool());
    ASSERT_NE(display, nullptr);
    // The least and the greatest of the displayed values are enough to show that the numbers stay
    // within 1 to 6. The display is left open, and the end of the row closes it.
    const CDisplayConfValDlg::Range range = CDisplayConfValDlg::ComputeRange(display->GetValues());
    EXPECT_GE(range.minimum, 1.0f);
    EXPECT_LE(range.maximum, 6.0f);
    EXPECT_TRUE(Ui().Dialogs().empty());
}

// At a stage a case does not handle nothing runs: the coping cases leave
// (the view update alone), the table cases return.
TEST_F(CrownRows, AtAnotherStageNothingRuns)
{
    CObjTriMesh* shape = AddShape("Shape", false);
    CObjTriMesh* coping = AddCoping();
    // PartlyReducedCopingTable is not in this list, because stage 3 is where it runs.
    for (const auto& [id, updates] :
         {std::pair{cmd::FullyReducedCoping, 1}, std::pair{cmd::CheckAnatomicCoping, 1}, std::pair{cmd::BuildShape, 1},
          std::pair{cmd::CrownSmoothWithCoping, 1}, std::pair{cmd::CheckAnatomicCopingTable, 0},
          std::pair{cmd::PartlyReducedCopingTablePontic, 0}}) {
        SCOPED_TRACE(id);
        ClearViewUpdates();
        Select(1, {shape});
        Select(2, {coping});
        // The third selection is filled too, so that a command which stays idle does so because of
        // its stage and not for want of objects.
        Select(3, {coping});
        // The result is true although nothing runs: it does not tell whether the command did any
        // work.
        EXPECT_TRUE(Dispatch(id, 3));
        EXPECT_EQ(CurrentTool(), nullptr);
        EXPECT_EQ(Objects().size(), 2u);
        EXPECT_EQ(ViewUpdates(), updates);
    }
}

// ---- smoothing and building ----

// Each selection must hold exactly one object, else nothing happens.
TEST_F(CrownRows, SmoothNeedsOneShapeAndOneCoping)
{
    CObjTriMesh* shape = AddShape("Shape", false);
    CObjTriMesh* second = AddShape("Second", false);
    CObjTriMesh* coping = AddCoping();
    // First two shapes for the command without a coping, then one shape with two copings. Each
    // dispatch still leaves with a view update, which makes the two expected below.
    Select(1, {shape, second});
    EXPECT_TRUE(Dispatch(cmd::CrownSmooth));
    Select(1, {shape});
    Select(2, {coping, second});
    EXPECT_TRUE(Dispatch(cmd::CrownSmoothWithCoping, 2));
    EXPECT_TRUE(ObjectsWithStatus("Smoothed").empty());
    EXPECT_EQ(ViewUpdates(), 2);

    // Now each selection holds one object and the dialog comes. The command without a coping runs
    // at stage 1, the other at stage 2.
    for (int id : {cmd::CrownSmoothWithCoping, cmd::CrownSmooth}) {
        SCOPED_TRACE(id);
        NextRow();
        CObjTriMesh* one = AddShape("Shape", false);
        CObjTriMesh* inner = AddCoping();
        AnswerOk(CQRXSmoothingDlg::IDD);
        Select(1, {one});
        Select(2, {inner});
        EXPECT_TRUE(Dispatch(id, id == cmd::CrownSmoothWithCoping ? 2 : 1));
        EXPECT_EQ(ObjectsWithStatus("Smoothed").size(), 1u) << testing::PrintToString(StatusTexts());
        ExpectLeft();
    }
}

// "Build Shape" runs on the meshes and the chosen borders: its distance
// dialog comes, and Cancel changes nothing.
TEST_F(CrownRows, BuildShapeAsksForItsDistance)
{
    CObjTriMesh* shape = AddShape("Shape");
    Select(1, {shape});
    // Objects()[1] is the border that AddShape put after its mesh. Storing it as second selection
    // stands for the answer to the border request.
    Select(2, {Objects()[1]});
    // Returning false is Cancel. The command still leaves with its one view update.
    AnswerDialog(dlg::SingleParamTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Build Shapes");
        return false;
    });
    EXPECT_TRUE(Dispatch(cmd::BuildShape, 2));
    EXPECT_EQ(Objects().size(), 2u);
    EXPECT_EQ(UndoLabel(), "");
    EXPECT_EQ(ViewUpdates(), 1);
}

}   // namespace
