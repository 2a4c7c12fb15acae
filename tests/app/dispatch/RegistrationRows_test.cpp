// The registration and CT command table in the running program: the
// registration tools opened on the chosen objects (the nominal objects asked
// for first where the tool needs them), each with its template and whether
// the views are redrawn for it, and the CT commands on an image stack.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/AppTestSupport.h"
#include "app/dispatch/DispatchRows.h"
#include "ct/images/CORVACTImage.h"
#include "ct/stack/CObjCTImageStack.h"
#include "document/CORVADispatcher.h"
#include "document/CObjectSelectionDlg.h"
#include "document/CommandCase.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/CCTOptionsDlg.h"
#include "platform/ImageStackDialogs.h"
#include "registration/alignment/CAlignInteractiveDlg.h"
#include "registration/alignment/CUniMatchDlg.h"
#include "registration/tools/CBestFitDlg.h"
#include "registration/tools/CInspectionMetaDlg.h"
#include "registration/tools/CRegSinglePickDlg.h"

// The same seventeen ids appear three times: in this list, as the constants below and as records
// in EachCaseIsBoundWithItsRecord. A command added to or dropped from one of them has to change in
// the other two as well.
ORVENA_DISPATCH_ROWS_COVER(RegistrationRows, 33066, 33071, 33135, 33558, 33072, 33217, 33273, 32879, 32880, 32982,
                           32983, 33207, 32984, 33172, 33227, 33230, 33323);

namespace {

using orvena::platform::DialogModel;

constexpr int SinglePick = 33066;
constexpr int Matching = 33071;
constexpr int MatchingSingle = 33135;
constexpr int MatchScans = 33558;
constexpr int BestFit = 33072;
constexpr int Inspection = 33217;
constexpr int InteractiveTransformation = 33273;
constexpr int Pointcloud2D = 32879;
constexpr int Pointcloud3D = 32880;
constexpr int NextImage = 32982;
constexpr int PreviousImage = 32983;
constexpr int GotoImage = 33207;
constexpr int SmoothImage = 32984;
constexpr int Resampling = 33172;
constexpr int Mesh3D = 33227;
constexpr int Subvoxeling = 33230;
constexpr int OptimizeContour = 33323;

// Adds no state to the shared fixture, only two helpers: Current looks at the open tool as a given
// class, and EndTool ends whichever of the nominal tools a row has opened.
class RegistrationRows : public orvena::test::dispatch::DispatchRows {
protected:
    template <class Tool>
    Tool* Current() const
    {
        // The result is null both when no tool is open and when the open one is of another class,
        // so a test that goes on to read members first asserts that it is not null.
        return dynamic_cast<Tool*>(CurrentTool());
    }
    // The inspection tool's Cancel only stops its picking: it ends when its
    // window closes.
    void EndTool()
    {
        // The cast picks out the one tool that needs its window destroyed. For the others the
        // pointer is null and the CloseTool call below does the whole job.
        if (auto* inspection = Current<CInspectionMetaDlg>()) {
            inspection->DestroyWindow();
            orvena::test::Settle(1);
        }
        // CloseTool is tried first. The second half accepts the case where it has nothing left to
        // close, as after the inspection window was destroyed; a tool that is still open after a
        // failed close makes the row fail.
        EXPECT_TRUE(CloseTool() || !CurrentTool());
    }
};

// ---- the records ----

using orvena::document::CasePattern;
using orvena::document::CaseRequest;
using orvena::document::LeaveOut;
using orvena::test::dispatch::AsksOnce;

// After start-up each case is bound once, with its record.
TEST_F(RegistrationRows, EachCaseIsBoundWithItsRecord)
{
    // Every request asks for the nominals at stage 1, one or more, never
    // among the measured objects.
    const char* const ByResult = "leaves for a result >= 0, else returns";
    // Builds the one-entry request list that the three nominal tools share, so only the prompt and
    // the order of the kinds differ from record to record.
    const auto nominals = [](const char* prompt, std::vector<int> kinds) {
        return std::vector<CaseRequest>{{1, prompt, std::move(kinds), 0, LeaveOut::Primary}};
    };
    // The fourth field agrees with the view updates counted further down: the matching tools end
    // with "returns" and give 0, the point cloud commands end with "leaves" and give 1. The last
    // field is the tool's template, 0 for call cases. It is written as a literal here, while the
    // later tests compare with the dialog classes' constants, so a changed constant shows up in
    // one place or the other.
    orvena::test::dispatch::ExpectTableRecords(
        "registration",
        {
            {SinglePick, CasePattern::Request, "CRegSinglePickDlg", "returns", nominals("Select Nominals", {2, 17, 1}),
             357},
            {Matching, CasePattern::Tool, "CUniMatchDlg", "returns", {}, 204},
            {MatchingSingle, CasePattern::Tool, "CUniMatchDlg", "returns", {}, 204},
            {MatchScans, CasePattern::Tool, "CUniMatchDlg", "returns", {}, 204},
            {BestFit, CasePattern::Request, "CBestFitDlg", AsksOnce, nominals("Select Nominal", {17, 1, 2}), 182},
            {Inspection, CasePattern::Request, "CInspectionMetaDlg", "returns",
             nominals("Select Nominal Objects", {2, 17, 1}), 379},
            {InteractiveTransformation, CasePattern::Tool, "CAlignInteractiveDlg", "returns", {}, 357},
            {Pointcloud2D, CasePattern::Call, "CORVACTTools::Build2DPointcloud", "leaves", {}, 0},
            {Pointcloud3D, CasePattern::Call, "CORVACTTools::Build3DPointcloud", "leaves", {}, 0},
            {NextImage, CasePattern::Call, "CObjCTImageStack::ShowNextImage", ByResult, {}, 0},
            {PreviousImage, CasePattern::Call, "CObjCTImageStack::ShowPreviousImage", ByResult, {}, 0},
            {GotoImage, CasePattern::Call, "CObjCTImageStack::GoToImage", ByResult, {}, 0},
            {SmoothImage, CasePattern::Call, "CORVACTTools::InvertCurrentImages", "leaves", {}, 0},
            {Resampling, CasePattern::Call, "CORVACTTools::ResampleVoxelModel", "leaves", {}, 0},
            {Mesh3D, CasePattern::Call, "CORVACTTools::Build3DMesh", "leaves", {}, 0},
            {Subvoxeling, CasePattern::Call, "CORVACTTools::Subvoxeling", "leaves", {}, 0},
            {OptimizeContour, CasePattern::Call, "CORVACTContour::OptimizeContour", "leaves", {}, 0},
        });
}

// ---- the registration tools against chosen nominal objects ----

// With one nominal candidate the tool opens inside stage 1's request; the
// measured objects are never offered as nominals.
struct NominalsRow {
    int id;
    int toolTemplate;
    int viewUpdates;   // in all, stage 1 and the nested stage 2
};

TEST_F(RegistrationRows, TheNominalToolsOpenAtOnceOnTheOneOtherObject)
{
    // One Dispatch call has to carry the command through both stages, so the update count covers
    // the pair. Best Fit ends with 1, the other two with 0.
    for (const NominalsRow& row :
         {NominalsRow{SinglePick, CInteractionDlg::EmptyTemplate, 0}, NominalsRow{BestFit, CBestFitDlg::IDD, 1},
          NominalsRow{Inspection, CInspectionMetaDlg::IDD, 0}}) {
        SCOPED_TRACE(row.id);
        // Objects left over from the row before would be further candidates, and the selection
        // dialog would open instead of the tool.
        Doc().ResetForNewOrder();
        ClearViewUpdates();
        // A point cloud is itself of a kind the request accepts. It drops out only because it is
        // the primary selection, which leaves the sphere as the single candidate and lets the tool
        // open without asking.
        CObjPtCloud* measured = AddCubeCloud();
        CObjTriMesh* nominal = AddSphere();
        Select(1, {measured});
        EXPECT_TRUE(Dispatch(row.id));
        EXPECT_EQ(CurrentToolTemplate(), row.toolTemplate);
        EXPECT_EQ(Busy(), 1);
        // The document has moved on to slot 2 although the test filled only slot 1: the request
        // put the sphere into the second selection by itself.
        EXPECT_EQ(Doc().m_nSelectionSlot, 2);
        EXPECT_EQ(Doc().m_Selection1, std::vector<CORVAObject*>{measured});
        EXPECT_EQ(Doc().m_Selection2, std::vector<CORVAObject*>{nominal});
        EXPECT_EQ(ViewUpdates(), row.viewUpdates);
        if (row.id == Inspection) {
            auto* tool = Current<CInspectionMetaDlg>();
            ASSERT_NE(tool, nullptr);
            // Both getters are checked, because a tool that got the two selections the wrong way
            // round would still open with the right template.
            EXPECT_EQ(tool->GetNominals(), std::vector<CORVAObject*>{nominal});
            EXPECT_EQ(tool->GetMeasured(), std::vector<CORVAObject*>{measured});
        }
        if (row.id == SinglePick) {
            // The template cannot identify this tool, since the interactive transformation opens
            // with EmptyTemplate too. Only the class tells them apart.
            EXPECT_NE(Current<CRegSinglePickDlg>(), nullptr);
        }
        if (row.id == BestFit) {
            EXPECT_NE(Current<CBestFitDlg>(), nullptr);
        }
        EndTool();
    }
}

// Several candidates: the selection dialog offers the other objects of the
// nominal kinds only, in list order, under the case's prompt; confirming
// one opens the tool on it.
TEST_F(RegistrationRows, TheNominalsAreAskedForAmongTheOtherObjects)
{
    struct Row {
        int id;
        std::string prompt;
        int toolTemplate;
    };
    for (const Row& row : {Row{SinglePick, "Select Nominals", CInteractionDlg::EmptyTemplate},
                           Row{BestFit, "Select Nominal", CBestFitDlg::IDD},
                           Row{Inspection, "Select Nominal Objects", CInspectionMetaDlg::IDD}}) {
        SCOPED_TRACE(row.id);
        Doc().ResetForNewOrder();
        ClearViewUpdates();
        CObjPtCloud* measured = AddCubeCloud();
        CObjTriMesh* sphere = AddSphere();
        // The image stack is not of a nominal kind. It is added between the sphere and the indexed
        // cloud to show that it is skipped without disturbing the order of the rest.
        AddCtStack();
        CObjPointCloud* indexed = AddIndexedCloud();
        CObjPtCloud* cloud = AddSphereCloud();
        Select(1, {measured});
        EXPECT_TRUE(Dispatch(row.id));
        auto* chooser = Current<CObjectSelectionDlg>();
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(CurrentToolTemplate(), CObjectSelectionDlg::IDD);
        EXPECT_EQ(chooser->title, row.prompt);
        // The expected order is the same for the three commands although Best Fit lists its kinds
        // in another order than the other two. The order in which the objects were added decides,
        // not the order of the kinds.
        EXPECT_EQ(chooser->candidates, (std::vector<CORVAObject*>{sphere, indexed, cloud}));
        // Asking does not redraw, not even for Best Fit; its one update comes with the second
        // stage, after the confirmation.
        EXPECT_EQ(ViewUpdates(), 0);
        // The middle candidate is chosen, so a tool that simply took the first or the last one
        // would fail the selection check below.
        ASSERT_TRUE(ConfirmSelection({indexed}));
        EXPECT_EQ(CurrentToolTemplate(), row.toolTemplate);
        EXPECT_EQ(Doc().m_Selection1, std::vector<CORVAObject*>{measured});
        EXPECT_EQ(Doc().m_Selection2, std::vector<CORVAObject*>{indexed});
        EXPECT_EQ(Busy(), 1);
        EXPECT_EQ(ViewUpdates(), row.id == BestFit ? 1 : 0);
        EndTool();
    }
}

// Without any possible nominal object the request does nothing at all.
TEST_F(RegistrationRows, WithoutANominalCandidateNothingHappens)
{
    for (int id : {SinglePick, BestFit, Inspection}) {
        SCOPED_TRACE(id);
        Doc().ResetForNewOrder();
        ClearViewUpdates();
        CObjPtCloud* measured = AddCubeCloud();
        Select(1, {measured});
        // Dispatch still reports true: the command was handled, it merely found nobody to offer.
        // The checks below show that the document stays at this command with slot 1 and is not
        // left busy.
        EXPECT_TRUE(Dispatch(id));
        EXPECT_EQ(CurrentTool(), nullptr);
        EXPECT_EQ(Doc().m_nCommandId, id);
        EXPECT_EQ(Doc().m_nSelectionSlot, 1);
        EXPECT_EQ(ViewUpdates(), 0);
        EXPECT_EQ(Busy(), 0);
    }
}

// Beyond stage 2 only "Best Fit" redraws; the other two do nothing at all.
TEST_F(RegistrationRows, AtAnotherStageOnlyBestFitUpdatesTheViews)
{
    // The two objects are made once for the three rows, which works because no row may change the
    // document; the object count at the end of the loop checks that.
    CObjPtCloud* measured = AddCubeCloud();
    CObjTriMesh* nominal = AddSphere();
    for (const auto& [id, updates] : {std::pair{SinglePick, 0}, std::pair{BestFit, 1}, std::pair{Inspection, 0}}) {
        SCOPED_TRACE(id);
        ClearViewUpdates();
        // The three slots are filled, so a missing selection cannot be the reason why no tool
        // opens at stage 3.
        Select(1, {measured});
        Select(2, {nominal});
        Select(3, {nominal});
        EXPECT_TRUE(Dispatch(id, 3));
        EXPECT_EQ(CurrentTool(), nullptr);
        EXPECT_EQ(ViewUpdates(), updates);
        EXPECT_EQ(Objects().size(), 2u);
    }
}

// ---- the matching tool and the interactive transformation ----

TEST_F(RegistrationRows, TheThreeMatchingCommandsOpenOneToolWithoutRedrawing)
{
    // The two flags are what distinguishes the commands here: 33135 sets single projections, 33558
    // sets scans, and 33071 sets neither.
    struct Row {
        int id;
        int singleProjections;
        bool scans;
    };
    CObjPtCloud* cloud = AddCubeCloud();
    CObjTriMesh* mesh = AddSphere();
    for (const Row& row : {Row{Matching, 0, false}, Row{MatchingSingle, 1, false}, Row{MatchScans, 0, true}}) {
        SCOPED_TRACE(row.id);
        ClearViewUpdates();
        Select(1, {cloud, mesh});
        EXPECT_TRUE(Dispatch(row.id));
        auto* tool = Current<CUniMatchDlg>();
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(CurrentToolTemplate(), CUniMatchDlg::IDD);
        EXPECT_EQ(tool->GetObjects(), (std::vector<CORVAObject*>{cloud, mesh}));
        EXPECT_EQ(tool->m_nSingleProjections, row.singleProjections);
        EXPECT_EQ(tool->m_bScans, row.scans);
        EXPECT_EQ(Busy(), 1);
        EXPECT_EQ(ViewUpdates(), 0);
        // The tool must be gone before the next row, or Current could find the old one and its
        // flags would be checked instead.
        EXPECT_TRUE(CloseTool());
    }
}

// Opening the tool is enough to create the undo step and one object with the status "Orientated",
// which bears the name of its source. Nothing has been moved by then.
TEST_F(RegistrationRows, InteractiveTransformationMovesCopiesAndKeepsTheOthersVisible)
{
    CObjTriMesh* cube = AddCube();
    CObjTriMesh* sphere = AddSphere();
    Select(1, {cube});
    EXPECT_TRUE(Dispatch(InteractiveTransformation));
    auto* tool = Current<CAlignInteractiveDlg>();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(CurrentToolTemplate(), CInteractionDlg::EmptyTemplate);
    EXPECT_EQ(tool->m_bHideOthers, 0);
    EXPECT_EQ(tool->m_bOrientateMode, 1);
    EXPECT_EQ(Busy(), 1);
    EXPECT_EQ(UndoLabel(), "Orientate Mesh");
    // This has to stop the test on failure, because the next line reads element 0.
    ASSERT_EQ(ObjectsWithStatus("Orientated").size(), 1u);
    EXPECT_EQ(ObjectsWithStatus("Orientated")[0]->GetName(), "Cube");
    EXPECT_NE(sphere->GetVisible(), 0);
    EXPECT_TRUE(CloseTool());
}

// ---- the CT commands ----

// Stepping through the images redraws only when the stack moved.
TEST_F(RegistrationRows, StackStepsRedrawOnlyWhenTheImageChanges)
{
    struct Row {
        int id;
        int from;
        int to;
        int updates;
    };
    CObjCTImageStack* stack = AddCtStack();
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(stack->m_nWorkSlices, 4);
    // With 4 slices the valid indices are 0 to 3. A step from 0 gives 1 and one update; a step
    // forward from 3 or back from 0 stays put, without wrapping round, and gives none.
    for (const Row& row :
         {Row{NextImage, 0, 1, 1}, Row{NextImage, 3, 3, 0}, Row{PreviousImage, 2, 1, 1}, Row{PreviousImage, 0, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << row.id << " from " << row.from);
        stack->m_nCurrentImage = row.from;
        ClearViewUpdates();
        Select(1, {stack});
        EXPECT_TRUE(Dispatch(row.id));
        EXPECT_EQ(stack->m_nCurrentImage, row.to);
        EXPECT_EQ(ViewUpdates(), row.updates);
    }
}

TEST_F(RegistrationRows, GotoImageRedrawsOnlyForAnImageOfTheStack)
{
    struct Row {
        bool ok;
        int number;
        int image;
        int updates;
    };
    CObjCTImageStack* stack = AddCtStack();
    ASSERT_NE(stack, nullptr);
    // The dialog counts images from 1 and the stack from 0, so 3 selects index 2. The numbers 0
    // and 5 lie just outside the 4 slices, and the cancelled 1 would show as index 0 if it were
    // applied. The order matters: the first row moves the stack to 2, and the later ones expect to
    // find it still there.
    for (const Row& row : {Row{true, 3, 2, 1}, Row{true, 0, 2, 0}, Row{true, 5, 2, 0}, Row{false, 1, 2, 0}}) {
        SCOPED_TRACE(testing::Message() << "number " << row.number << (row.ok ? "" : ", cancelled"));
        ClearViewUpdates();
        AnswerDialog(CCTGoSliceDlg::IDD, [row](DialogModel& m) {
            EXPECT_EQ(m.Title(), CCTGoSliceDlg::Title);
            m.SetInt(CCTGoSliceDlg::IDC_NUMBER, row.number);
            return row.ok;
        });
        Select(1, {stack});
        EXPECT_TRUE(Dispatch(GotoImage));
        EXPECT_EQ(stack->m_nCurrentImage, row.image);
        EXPECT_EQ(ViewUpdates(), row.updates);
    }
}

// "Smooth Image" inverts the grey values of the current image, with no
// dialog and no undo step.
TEST_F(RegistrationRows, SmoothImageInvertsTheCurrentImage)
{
    CObjCTImageStack* stack = AddCtStack();
    ASSERT_NE(stack, nullptr);
    stack->m_nCurrentImage = 1;
    // This has to be a copy, as the command changes the values in place; a reference would compare
    // the new values with themselves.
    const std::vector<float> before = stack->GetCurrentImage(0)->m_Values;
    Select(1, {stack});
    EXPECT_TRUE(Dispatch(SmoothImage));
    const std::vector<float>& after = stack->GetCurrentImage(0)->m_Values;
    ASSERT_EQ(after.size(), before.size());
    // A grey value v becomes 1 - v, so 0.25 turns into 0.75. The size check above keeps the index
    // valid in both vectors.
    for (size_t k = 0; k < before.size(); ++k)
        EXPECT_FLOAT_EQ(after[k], 1.0f - before[k]) << k;
    EXPECT_EQ(UndoLabel(), "");
    EXPECT_EQ(ViewUpdates(), 1);
}

// The stack commands with a parameter dialog: cancelled, nothing changes
// and the views are updated all the same; confirmed, the results come.
TEST_F(RegistrationRows, TheStackCommandsWithADialog)
{
    struct Row {
        int id;
        int dialog;
        bool ok;
        std::string result;   // status text of the new objects ("" none)
    };
    // Re-sampling and subvoxeling appear here only as cancelled, since confirming them makes no
    // new object; the next test covers that. The 3D point cloud and the 3D mesh share one dialog.
    for (const Row& row :
         {Row{Pointcloud2D, CBuild2DPointCloudDlg::IDD, true, "Generated"},
          Row{Pointcloud3D, CBuild3DMeshNewDlg::IDD, true, "Generated"},
          Row{Mesh3D, CBuild3DMeshNewDlg::IDD, true, "Generated"}, Row{Mesh3D, CBuild3DMeshNewDlg::IDD, false, ""},
          Row{Resampling, CResizeVoxelModelDlg::IDD, false, ""}, Row{Subvoxeling, CCTOptionsDlg::IDD, false, ""}}) {
        SCOPED_TRACE(testing::Message() << row.id << (row.ok ? " confirmed" : " cancelled"));
        Doc().ResetForNewOrder();
        ClearViewUpdates();
        CObjCTImageStack* stack = AddCtStack();
        ASSERT_NE(stack, nullptr);
        // Taken before the dispatch so that the row can ask for exactly one more dialog, whatever
        // earlier rows have shown.
        const size_t dialogs = Ui().Dialogs().size();
        if (row.ok)
            AnswerOk(row.dialog);
        else
            AnswerCancel(row.dialog);
        Select(1, {stack});
        EXPECT_TRUE(Dispatch(row.id));
        EXPECT_EQ(Ui().Dialogs().size(), dialogs + 1);
        if (row.result.empty()) {
            // The stack added for this row is the one object left, so a cancelled command has
            // added nothing.
            EXPECT_EQ(Objects().size(), 1u);
        } else {
            EXPECT_GE(ObjectsWithStatus(row.result).size(), 1u);
        }
        EXPECT_EQ(ViewUpdates(), 1);
    }
}

// Confirmed, "Subvoxeling" and "Re-Sampling" change the stack itself.
TEST_F(RegistrationRows, SubvoxelingAndResamplingChangeTheStack)
{
    // Both commands run on this one stack and the update count is not cleared in between, which is
    // why it reads 1 after the first and 2 at the end.
    CObjCTImageStack* stack = AddCtStack();
    ASSERT_NE(stack, nullptr);
    AnswerDialog(CCTOptionsDlg::IDD, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), CCTOptionsDlg::Title);
        m.SetInt(CCTOptionsDlg::IDC_NEIGHBORHOOD, 3);
        m.SetFloat(CCTOptionsDlg::IDC_CALIBRATION, 1.25);
        return true;
    });
    Select(1, {stack});
    EXPECT_TRUE(Dispatch(Subvoxeling));
    int neighbourhood = 0;
    float calibration = 0.0f;
    stack->GetSubvoxelParams(neighbourhood, calibration);
    EXPECT_EQ(neighbourhood, 3);
    EXPECT_FLOAT_EQ(calibration, 1.25f);
    EXPECT_EQ(ViewUpdates(), 1);

    AnswerDialog(CResizeVoxelModelDlg::IDD, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), CResizeVoxelModelDlg::Title);
        // The dialog is preset with the stack's present size, 8 columns. The three new values
        // differ from one another, so a mix-up of the axes would show in the working size read
        // back below.
        EXPECT_EQ(m.GetInt(CResizeVoxelModelDlg::IDC_X_RESOLUTION), 8);
        m.SetInt(CResizeVoxelModelDlg::IDC_X_RESOLUTION, 6);
        m.SetInt(CResizeVoxelModelDlg::IDC_Y_RESOLUTION, 5);
        m.SetInt(CResizeVoxelModelDlg::IDC_Z_RESOLUTION, 3);
        return true;
    });
    Select(1, {stack});
    EXPECT_TRUE(Dispatch(Resampling));
    int columns = 0, rows = 0, slices = 0;
    stack->GetWorkingSize(columns, rows, slices);
    EXPECT_EQ(columns, 6);
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(slices, 3);
    EXPECT_EQ(ViewUpdates(), 2);
}

// "Optimize Contour" first asks for the voxel model; cancelled, the mesh
// stays as it was and the views are updated.
TEST_F(RegistrationRows, OptimizeContourCancelledAtItsVoxelModel)
{
    CObjTriMesh* cube = AddCube();
    // An empty list of files stands for a cancelled file dialog.
    Ui().ExpectOpenFiles(std::vector<std::filesystem::path>{});
    Select(1, {cube});
    EXPECT_TRUE(Dispatch(OptimizeContour));
    // One dialog and no more: the command ends at the cancelled file. The assertion also guards
    // the access to element 0 that follows.
    ASSERT_EQ(Ui().FileDialogs().size(), 1u);
    EXPECT_EQ(Ui().FileDialogs()[0].title, "Read Voxelmodel");
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{cube});
    EXPECT_EQ(UndoLabel(), "");
    EXPECT_EQ(ViewUpdates(), 1);
}

}   // namespace
