// The modelling and model construction command table in the running
// program: each case's record, the 2D and 3D modelling starts (their
// parameter dialog open while the views are updated), the model
// construction requests (what they offer, the nested run with one
// candidate), and the three tools the cases create themselves.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/dispatch/DispatchRows.h"
#include "document/CORVADispatcher.h"
#include "document/CommandCase.h"
#include "mesh/dialogs/CUnifyZLevelDlg.h"
#include "modelling/C3DModelParamsDlg.h"
#include "modelling/CCreateModelClipDlg.h"
#include "modelling/CCreateModelDlg.h"
#include "modelling/CCreateModelNewDlg.h"
#include "modelling/CORVAMeshModellingDlg.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAInteractionElement.h"
#include "objects/document/CToolWindow.h"
#include "support/MeshShapes.h"

ORVENA_DISPATCH_ROWS_COVER(ModellingRows, 33118, 33119, 33371, 33400, 33461, 33462, 33648, 33691);

namespace {

using orvena::document::CasePattern;
using orvena::document::LeaveOut;
using orvena::test::dispatch::AsksOnce;

constexpr int Start2D = 33118;
constexpr int Start3D = 33119;
constexpr int CreateModel = 33371;
constexpr int UnifyZLevel = 33400;
constexpr int CreateModelNew = 33461;
constexpr int ClipPlaneTool = 33462;
constexpr int FinishCast = 33648;
constexpr int ContactPoints = 33691;

class ModellingRows : public orvena::test::dispatch::DispatchRows {
protected:
    // The template the current tool's window was created with (0: none).
    int CurrentWindowTemplate() const
    {
        const CInteractionDlg* tool = CurrentToolDialog();
        return tool && tool->GetWindow() ? tool->GetWindow()->GetTemplateId() : 0;
    }
};

TEST_F(ModellingRows, EachCaseIsBoundOnceWithItsRecord)
{
    const CasePattern request = CasePattern::Request;
    const CasePattern tool = CasePattern::Tool;
    orvena::test::dispatch::ExpectTableRecords("modelling",
                                               {
                                                   {Start2D, CasePattern::Call, "CORVA2DModelling::Start2DModelling",
                                                    "leaves"},
                                                   {Start3D, CasePattern::Call, "CORVA3DModelling::Start3DModelling",
                                                    "leaves"},
                                                   {CreateModel,
                                                    request,
                                                    "CORVACreateModel::CreateModel",
                                                    AsksOnce,
                                                    {{1, "Select Jaw", {2}, 1, LeaveOut::None}}},
                                                   {UnifyZLevel,
                                                    request,
                                                    "CORVACreateModel::UnifyStumpLevels",
                                                    AsksOnce,
                                                    {{1, "Select PL", {1}, 0, LeaveOut::None}}},
                                                   {CreateModelNew,
                                                    request,
                                                    "CORVACreateModelNew::CreateModel",
                                                    AsksOnce,
                                                    {{1, "Select Jaw", {2}, 1, LeaveOut::Primary}}},
                                                   {ClipPlaneTool, tool, "CCreateModelClipDlg", "returns", {}, 108},
                                                   {FinishCast, tool, "CORVAMeshModellingDlg", "returns", {}, 495},
                                                   {ContactPoints, tool, "CORVAMeshModellingDlg", "returns", {}, 495},
                                               });
}

// The command opens its modeless parameter dialog and returns; the views
// are updated once while the dialog is open.
TEST_F(ModellingRows, TheModellingStartsUpdateTheViewsWhileTheirDialogIsOpen)
{
    for (const auto& [id, caption] : {std::pair<int, std::string>{Start2D, "2D Modeling"}, {Start3D, "3D Modeling"}}) {
        SCOPED_TRACE(id);
        NextRow();
        CObjTriMesh* sphere = AddSphere();
        Select(1, {sphere});
        EXPECT_TRUE(Dispatch(id));
        EXPECT_EQ(CurrentToolTemplate(), C3DModelParamsDlg::IDD);
        ASSERT_NE(CurrentToolDialog(), nullptr);
        ASSERT_NE(CurrentToolDialog()->GetWindow(), nullptr);
        EXPECT_EQ(CurrentToolDialog()->GetWindow()->GetCaption(), caption);
        EXPECT_EQ(ViewHints(), std::vector<int>{1});
        EXPECT_EQ(Objects(), std::vector<CORVAObject*>{sphere});
        EXPECT_TRUE(CloseTool());
    }
}

TEST_F(ModellingRows, TheJawAndThePrepLinesAreOfferedAsEachTableRowSays)
{
    CObjTriMesh* stump = AddCube("Stump");
    CObjTriMesh* other = AddSphere("Second stump");
    CObjTriMesh* jaw = AddMesh(orvena::test::MakeBox(-20, -20, -5, 40, 20, 0), "Jaw");
    CObjPtCloud* line = AddClosedPolyline("PL");
    CObjPtCloud* second = AddClosedPolyline("Second PL");
    CObjTriMesh* lower = AddMesh(orvena::test::MakeBox(-20, -20, -25, 40, 20, -20), "Lower jaw");
    // Every mesh, a stump of the primary selection too.
    ExpectOffers(CreateModel, {stump}, "Select Jaw", 1, {stump, other, jaw, lower});
    ExpectOffers(UnifyZLevel, {stump, line}, "Select PL", 0, {line, second});
    // The stumps are never offered as the jaw.
    ExpectOffers(CreateModelNew, {stump, other}, "Select Jaw", 1, {jaw, lower});
}

// One candidate: stage 2 runs inside stage 1's request; its dialog comes
// (cancelled: nothing changes) and the one view update is the nested run's.
TEST_F(ModellingRows, WithOneCandidateTheConstructionDialogComesAtOnce)
{
    struct Row {
        int id;
        int dialog;
        bool linesFirst;   // the primary selection holds a prep line, the jaw is asked for
    };
    for (const Row& row : {Row{CreateModel, CCreateModelDlg::IDD, true}, Row{UnifyZLevel, CUnifyZLevelDlg::IDD, false},
                           Row{CreateModelNew, CCreateModelNewDlg::IDD, false}}) {
        SCOPED_TRACE(row.id);
        NextRow();
        // 33371 offers every mesh: the document then holds the jaw alone.
        CObjTriMesh* stump = row.linesFirst ? nullptr : AddCube("Stump");
        CObjPtCloud* line = AddClosedPolyline("PL");
        CObjTriMesh* jaw = row.id == UnifyZLevel ? nullptr
                                                 : AddMesh(orvena::test::MakeBox(-20, -20, -5, 40, 20, 0), "Jaw");
        AnswerCancel(row.dialog);
        Select(1, {row.linesFirst ? static_cast<CORVAObject*>(line) : stump});
        const std::vector<CORVAObject*> before = Objects();
        EXPECT_TRUE(Dispatch(row.id));
        EXPECT_EQ(Doc().m_nSelectionSlot, 2);
        EXPECT_EQ(Doc().m_Selection2, std::vector<CORVAObject*>{jaw ? static_cast<CORVAObject*>(jaw) : line});
        EXPECT_EQ(Objects(), before);
        EXPECT_EQ(ViewHints(), std::vector<int>{1});
    }
}

// The clipping-plane tool gets the whole primary selection and works on its
// first object; the case returns without an update.
TEST_F(ModellingRows, TheClippingPlaneToolTakesThePrimarySelection)
{
    CObjTriMesh* jaw = AddMesh(orvena::test::MakeBox(-20, -20, -5, 40, 20, 0), "Jaw");
    CObjTriMesh* cube = AddCube();
    Select(1, {jaw, cube});
    EXPECT_TRUE(Dispatch(ClipPlaneTool));
    EXPECT_EQ(CurrentWindowTemplate(), CCreateModelClipDlg::TemplateId);
    ASSERT_NE(CurrentTool(), nullptr);
    EXPECT_EQ(CurrentTool()->GetObjectList(), (std::vector<CORVAObject*>{jaw, cube}));
    EXPECT_EQ(Busy(), 1);
    EXPECT_EQ(ViewUpdates(), 0);
    EXPECT_TRUE(CloseTool());
}

// The same tool for both: only 33691 sets the contact-points flag and shows
// "Contact Points"; the fixed model is "GingivaModel" before "FixedModel";
// no object list is handed over, and the case returns without an update of
// its own.
TEST_F(ModellingRows, TheCastToolsOpenOnTheFirstMeshWithTheGingivaAsFixedModel)
{
    for (const int id : {FinishCast, ContactPoints}) {
        SCOPED_TRACE(id);
        NextRow();
        CObjTriMesh* cast = AddSphere("Cast");
        AddCube("FixedModel");
        CObjTriMesh* gingiva = AddMesh(orvena::test::MakeBox(-20, -20, -5, 40, 20, 0), "GingivaModel");
        Select(1, {cast});
        EXPECT_TRUE(Dispatch(id));
        auto* tool = dynamic_cast<CORVAMeshModellingDlg*>(CurrentTool());
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(CurrentWindowTemplate(), CORVAMeshModellingDlg::TemplateId);
        EXPECT_EQ(tool->m_bContactMode, id == ContactPoints ? 1 : 0);
        EXPECT_EQ(tool->m_pFixedModel, gingiva);
        EXPECT_TRUE(tool->GetObjectList().empty());
        ASSERT_NE(tool->GetWindow(), nullptr);
        EXPECT_EQ(tool->GetWindow()->GetCaption() == "Contact Points", id == ContactPoints);
        EXPECT_EQ(Busy(), 1);
        // The tool's own update as it opens; the case adds none.
        EXPECT_EQ(ViewUpdates(), 1);
        EXPECT_TRUE(CloseTool());
    }
}

}   // namespace
