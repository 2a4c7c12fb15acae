// The dispatcher's tool cases in the running program: each opens its tool
// on the primary selection, attached to the views with the document busy,
// on its template (shown unless it is the empty one), and returns without
// the view update; the staged "Compare" and "Fill Holes Manual" ask for
// their second group first.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "analysis/compare/CCompareNewDlg.h"
#include "analysis/compare/CCompareSRadDlg.h"
#include "analysis/curves/CCurvPlotDlg.h"
#include "analysis/inspection/CEdit2DDistanceMeasureDlg.h"
#include "analysis/inspection/CEditDistanceMeasureDlg.h"
#include "analysis/inspection/CEditPointInfoDlg.h"
#include "app/CMainFrame.h"
#include "app/dispatch/DispatchRows.h"
#include "ct/stack/CObjCTImageStack.h"
#include "document/CCircleSelectDlg.h"
#include "document/CCutFenceDlg.h"
#include "document/CEditAddTrisDlg.h"
#include "document/CEditDelTrisDlg.h"
#include "document/CEditMovePointDlg.h"
#include "document/CEditOneIntersectDlg.h"
#include "document/CEditTriInfoDlg.h"
#include "document/CGingivaPressureDlg.h"
#include "document/COGLPickDlg.h"
#include "document/CORVADispatcher.h"
#include "document/CObjectSelectionDlg.h"
#include "document/CPrincCurvDlg.h"
#include "document/CRotateDlg.h"
#include "document/CScaleDlg.h"
#include "document/CSetDisplayFlagsDlg.h"
#include "document/CTranslationDlg.h"
#include "document/CommandIds.h"
#include "document/meshtools/CCheckMeshDlg.h"
#include "document/meshtools/CRepairMeshDlg.h"
#include "document/meshtools/FillHoleDlg.h"
#include "mesh/repair/CFillHolesManualDlg.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CInteractionDlg.h"
#include "objects/document/CORVADoc.h"
#include "support/MeshShapes.h"

// Sends command ids to the dispatcher on a live document and checks which interaction tool becomes
// current and what that does to the views, the busy count, the object list and the undo label. One
// table covers the contract the tools share; the tests after it look at what a table cannot show,
// such as modes, flags, constructor arguments and second selections. The usual order is to add
// objects, select them as group 1, clear the update counter, dispatch, and inspect the tool while
// it is open. A tool outlives the dispatch that opened it, so a test closes it before the next
// command. Answers to modal dialogs are queued before the call that opens them.
ORVENA_DISPATCH_ROWS_COVER(ToolRows, 32822, 32898, 32908, 32911, 32919, 32921, 32926, 32927, 32928, 32930, 32959, 32985,
                           33099, 33231, 33232, 33240, 33245, 33317, 33338, 33353, 33372, 33394, 33433, 33453, 33500,
                           33532, 33600);

namespace {

namespace cmd = orvena::document::cmd;
using orvena::document::CasePattern;
using orvena::document::LeaveOut;
using orvena::platform::DialogModel;

// Tools on this template have a window that exists but stays hidden, so visibility can be derived
// from the template number alone.
constexpr int kEmpty = CInteractionDlg::EmptyTemplate;

// The captions of the tools' panels, by template.
const std::map<int, std::string> kCaptions = {
    {291, "Principal Curvatures"},
    {382, "Fill Holes"},
    {412, "Display Flags"},
    {415, "Check Mesh"},
    {417, "Translate Objects"},
    {421, "Scale"},
    {422, "Rotation"},
    {440, "Open GL Picking"},
    {472, "Repair Mesh"},
    {484, "Gingiva Pressure"},
};

// Adds typed lookups of the current tool and chooser to the shared fixture, a mesh with a matching
// border for the hole filling test, and the two helpers for staged commands: one checks the table
// record, the other queues the distance answer.
class ToolRows : public orvena::test::dispatch::DispatchRows {
protected:
    // The tool the case left current, as T.
    template <class T>
    T* Current() const
    {
        // A different tool, or none at all, gives null here, so callers assert on the result
        // before they use it.
        return dynamic_cast<T*>(CurrentToolDialog());
    }

    // A mesh with one square hole and the hole's border, both in the document.
    CObjTriMesh* AddHoledGrid(CObjPtCloud*& border)
    {
        // The static cast relies on AddObject handing back the very object it was given.
        auto* mesh = static_cast<CObjTriMesh*>(
            AddObject(new CObjTriMesh(orvena::test::MakeGridWithHole(12, 12, 4, 4, 4, 4)), "Grid"));
        mesh->EnsureMeshEdges();
        std::vector<CObjPtCloud*> loops;
        // The loops come back as separately allocated clouds which this method has to dispose of:
        // one goes into the document, the rest are deleted below.
        CORVAMeshFunc().GetMeshBoundaries(*mesh, loops, 0);
        border = nullptr;
        for (CObjPtCloud* loop : loops) {
            // The hole measures 4 by 4 cells, so its border has 4 * 4 = 16 points, which sets it
            // apart from the longer outer edge of the grid. The first loop of that length is kept;
            // a second one would be deleted like the others.
            if (!border && loop->GetNumPoints() == 16)
                border = loop;
            else
                delete loop;
        }
        // Without a loop of 16 points the border stays null and nothing is added, which the caller
        // has to check.
        if (border)
            AddObject(border, "Border");
        return mesh;
    }

    // The record of a staged tool case: one request at stage 1, leaving out
    // the primary selection, the tool on its template at the final stage.
    static void ExpectStagedRecord(int id, const std::string& toolClass, int toolTemplate, const std::string& prompt,
                                   const std::vector<int>& kinds, int mode)
    {
        // The inner braces describe the one request for a second group: stage, prompt, object
        // kinds, mode and the group left out. Mode is 0 for "Compare", whose chooser opens on
        // CObjectSelectionDlg::IDD, and 1 for the manual hole filling, whose chooser opens on
        // template 398.
        orvena::test::dispatch::ExpectRecord("tools", {id,
                                                       CasePattern::Request,
                                                       toolClass,
                                                       "returns",
                                                       {{1, prompt, kinds, mode, LeaveOut::Primary}},
                                                       toolTemplate});
    }

    // The selection dialog the request opened, on its template and caption.
    CObjectSelectionDlg* Chooser(int templateId, const std::string& title) const
    {
        // While the program waits for a choice, the chooser itself is the current tool.
        auto* chooser = dynamic_cast<CObjectSelectionDlg*>(CurrentTool());
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and the null is returned by hand for the caller to assert on.
        EXPECT_NE(chooser, nullptr);
        if (!chooser)
            return nullptr;
        EXPECT_EQ(chooser->GetTemplateId(), templateId);
        EXPECT_EQ(chooser->title, title);
        return chooser;
    }

    // Expects the distance dialog of "Compare", preset to 5 mm; answers
    // `typed` with OK, or Cancel.
    void AnswerDistance(double typed, bool ok)
    {
        // This only queues the answer. The lambda runs later, inside the Dispatch or
        // ConfirmSelection that opens the dialog, so it captures both parameters by value; they no
        // longer exist by then.
        AnswerDialog(CCompareSRadDlg::IDD, [typed, ok](DialogModel& m) {
            EXPECT_EQ(m.Title(), "Compare With Nominal");
            EXPECT_EQ(m.Field(CCompareSRadDlg::IDC_RADIUS).label, "Max. Checking Distance:");
            // The preset has to be read before the next line overwrites it.
            EXPECT_DOUBLE_EQ(m.GetFloat(CCompareSRadDlg::IDC_RADIUS), 5.0);
            // The number is typed on the Cancel path too, so a cancelled run really has a changed
            // field to discard.
            m.SetFloat(CCompareSRadDlg::IDC_RADIUS, typed);
            return ok;
        });
    }
};

// One row per tool on the primary selection: what the case made current.
struct ListToolRow {
    int id;
    const char* toolClass;
    int toolTemplate;
    // The views' updates the tool itself makes as it opens (the case returns
    // without one).
    int toolRedraws;
    // The class name above is text compared with the record; this predicate tests the object that
    // was really opened.
    std::function<bool(CInteractionDlg*)> isTool;
    bool ctFirst = false;   // the selection starts with a CT stack
    // The tool keeps the list it was handed (others reuse it for their own
    // work: the holes' borders, the enlarged copy) ...
    bool listKept = true;
    // ... and leaves the document as it was until it ends (the pressure
    // tool puts its copy in the mesh's place at once).
    bool documentKept = true;
};

// Turns a class into a predicate, so that the rows of one array can name different types. A class
// derived from T passes as well.
template <class T>
std::function<bool(CInteractionDlg*)> Is()
{
    return [](CInteractionDlg* tool) { return dynamic_cast<T*>(tool) != nullptr; };
}

TEST_F(ToolRows, EachToolOpensOnTheSelectionAttachedAndBusyOnItsTemplate)
{
    // Fields left out at the end of a row keep their defaults: no CT stack, list kept, document
    // kept. "false, false" therefore marks a tool that reuses its list, and "false, true, false"
    // on the pressure row a tool that keeps the list but changes the document as it opens.
    const ListToolRow rows[] = {
        {cmd::CutByFence, "CCutFenceDlg", kEmpty, 0, Is<CCutFenceDlg>()},
        {cmd::CrossSectionTool, "CEditOneIntersectDlg", kEmpty, 0, Is<CEditOneIntersectDlg>()},
        {cmd::SliceObjects, "CEditOneIntersectDlg", kEmpty, 0, Is<CEditOneIntersectDlg>()},
        {cmd::GreyvalueProfile, "CEditOneIntersectDlg", kEmpty, 0, Is<CEditOneIntersectDlg>(), true},
        {cmd::MovePoints, "CEditMovePointDlg", kEmpty, 0, Is<CEditMovePointDlg>()},
        {cmd::Translate, "CTranslationDlg", 417, 1, Is<CTranslationDlg>()},
        {cmd::Scale, "CScaleDlg", 421, 1, Is<CScaleDlg>()},
        {cmd::Rotate, "CRotateDlg", 422, 1, Is<CRotateDlg>()},
        {cmd::PointDistance3D, "CEditDistanceMeasureDlg", kEmpty, 0, Is<CEditDistanceMeasureDlg>()},
        {cmd::PointDistance2D, "CEdit2DDistanceMeasureDlg", kEmpty, 1, Is<CEdit2DDistanceMeasureDlg>()},
        {cmd::PointInfo, "CEditPointInfoDlg", kEmpty, 0, Is<CEditPointInfoDlg>()},
        {cmd::VoxelInfo, "CEditPointInfoDlg", kEmpty, 0, Is<CEditPointInfoDlg>(), true},
        {cmd::TriangleInformation, "CEditTriInfoDlg", kEmpty, 1, Is<CEditTriInfoDlg>()},
        {cmd::PrincipalCurvature, "CPrincCurvDlg", 291, 0, Is<CPrincCurvDlg>()},
        {cmd::FillHolesTool, "FillHoleDlg", 382, 1, Is<FillHoleDlg>(), false, false},
        {cmd::DeleteTriangles, "CEditDelTrisDlg", 385, 0, Is<CEditDelTrisDlg>()},
        {cmd::InvertTriangles, "CEditDelTrisDlg", 385, 0, Is<CEditDelTrisDlg>()},
        {cmd::AddTriangles, "CEditAddTrisDlg", 385, 0, Is<CEditAddTrisDlg>(), false, false},
        {cmd::CylinderCut, "CCircleSelectDlg", kEmpty, 0, Is<CCircleSelectDlg>()},
        {cmd::DisplayFlags, "CSetDisplayFlagsDlg", 412, 0, Is<CSetDisplayFlagsDlg>()},
        {cmd::CheckMeshTool, "CCheckMeshDlg", 415, 1, Is<CCheckMeshDlg>()},
        {cmd::PickingTest, "COGLPickDlg", 440, 0, Is<COGLPickDlg>()},
        {cmd::RepairMeshTool, "CRepairMeshDlg", 472, 1, Is<CRepairMeshDlg>()},
        {cmd::AdjustGingivaPressure, "CGingivaPressureDlg", 484, 1, Is<CGingivaPressureDlg>(), false, true, false},
    };
    for (const ListToolRow& row : rows) {
        // The rows share the same source lines, so the command id is what identifies the failing
        // one.
        SCOPED_TRACE(row.id);
        // The empty braces stand for the requests: these commands ask for no second group.
        orvena::test::dispatch::ExpectRecord("tools", {row.id,
                                                       CasePattern::Tool,
                                                       row.toolClass,
                                                       "returns",
                                                       {},
                                                       row.toolTemplate});

        std::vector<CORVAObject*> selection;
        if (row.ctFirst)
            selection.push_back(AddCtStack());
        // A mesh and a cloud are selected together, so the list check below shows that the tool
        // receives the whole selection in its order, whatever kinds it can work on.
        selection.push_back(AddCube());
        selection.push_back(AddSphereCloud());
        // The snapshot is taken once the objects are in place, so later differences come from the
        // tool and not from the setup.
        const std::vector<CORVAObject*> before = Objects();
        Select(1, selection);
        // Cleared as the last step before the dispatch, so that the setup cannot add to the count
        // compared with toolRedraws.
        ClearViewUpdates();
        ASSERT_TRUE(Dispatch(row.id));
        EXPECT_EQ(ViewUpdates(), row.toolRedraws) << "the case adds no update of its own";
        CInteractionDlg* tool = CurrentToolDialog();
        ASSERT_NE(tool, nullptr);
        EXPECT_TRUE(row.isTool(tool));
        EXPECT_EQ(CurrentToolTemplate(), row.toolTemplate);
        // The count is 1 while the tool is attached and must be back at 0 once it has been closed.
        EXPECT_EQ(Busy(), 1);
        if (row.listKept) {
            EXPECT_EQ(tool->GetObjectList(), selection);
        }
        // Hidden tools need a window too; without this stop the following lines would go through a
        // null pointer.
        ASSERT_NE(tool->GetWindow(), nullptr);
        EXPECT_EQ(tool->GetWindow()->IsVisible(), row.toolTemplate != kEmpty);
        // Template 385 and the empty template have no entry in the map, so for those rows the
        // caption is not compared.
        if (const auto caption = kCaptions.find(row.toolTemplate); caption != kCaptions.end()) {
            EXPECT_EQ(tool->GetWindow()->GetCaption(), caption->second);
        }
        // Opening alone must neither swap an object nor leave an undo step. The pressure row is
        // exempt because its copy is already in the document at this point.
        if (row.documentKept) {
            EXPECT_EQ(Objects(), before);
            EXPECT_EQ(UndoLabel(), "");
        }
        ASSERT_TRUE(CloseTool());
        EXPECT_EQ(CurrentTool(), nullptr);
        EXPECT_EQ(Busy(), 0);
        // Closing without OK must leave the same pointers in the same order as in the snapshot.
        if (row.documentKept) {
            EXPECT_EQ(Objects(), before);
        }
        // Clears the row's objects; otherwise they would pile up in the document from row to row.
        NextRow();
    }
}

// Three commands open the same class, so the mode is what tells them apart once the tool is there.
TEST_F(ToolRows, SectionToolsTakeTheirModesBeforeTheObjectList)
{
    const std::pair<int, int> modes[] = {{cmd::CrossSectionTool, CEditOneIntersectDlg::ModeCrossSection},
                                         {cmd::SliceObjects, CEditOneIntersectDlg::ModeSliceAnalysis},
                                         {cmd::GreyvalueProfile, CEditOneIntersectDlg::ModeGreyValueProfile}};
    // A plain mesh is enough for this check, even for the grey value profile, which the table
    // above opens with a CT stack in front.
    CObjTriMesh* cube = AddCube();
    for (const auto& [id, mode] : modes) {
        Select(1, {cube});
        ASSERT_TRUE(Dispatch(id));
        auto* tool = Current<CEditOneIntersectDlg>();
        ASSERT_NE(tool, nullptr) << id;
        EXPECT_EQ(tool->mode, mode) << id;
        // The cube is shared by the three rounds, so each tool is ended before the next command
        // selects it again.
        ASSERT_TRUE(CloseTool());
    }
}

TEST_F(ToolRows, PointInfoAndVoxelInfoOpenTheSameTool)
{
    CObjTriMesh* cube = AddCube();
    std::vector<std::string> opened;
    for (int id : {cmd::PointInfo, cmd::VoxelInfo}) {
        Select(1, {cube});
        ASSERT_TRUE(Dispatch(id));
        auto* tool = Current<CEditPointInfoDlg>();
        ASSERT_NE(tool, nullptr);
        // Packs dynamic type, pick mode and template into one string, so a difference in any of
        // them fails the comparison. The type is looked up on the object itself, so a derived
        // class would pass the cast above but show here. The text of a type name depends on the
        // compiler, which is why it is compared with the other run and not with a literal.
        opened.push_back(std::string(typeid(*tool).name()) + " " + std::to_string(tool->pickMode) + " " +
                         std::to_string(tool->GetTemplateId()));
        ASSERT_TRUE(CloseTool());
    }
    EXPECT_EQ(opened[0], opened[1]);
}

// The same tool; only the flag written after showing tells deleting from
// inverting, and OK does what the flag says.
TEST_F(ToolRows, DeleteAndInvertTrianglesDifferOnlyInTheFlagWrittenAfterShowing)
{
    struct Row {
        int id;
        int action;
        const char* status;
        const char* undoLabel;
        // The cube has 12 triangles: deleting one leaves 11, while inverting one keeps 12.
        int triangles;
    };
    for (const Row& row :
         {Row{cmd::DeleteTriangles, CEditDelTrisDlg::ActionDelete, "Trimmed", "Delete Triangles", 11},
          Row{cmd::InvertTriangles, CEditDelTrisDlg::ActionInvert, "Inverted", "Invert Triangles", 12}}) {
        SCOPED_TRACE(row.id);
        CObjTriMesh* cube = AddCube();
        Select(1, {cube});
        ASSERT_TRUE(Dispatch(row.id));
        auto* tool = Current<CEditDelTrisDlg>();
        ASSERT_NE(tool, nullptr);
        EXPECT_TRUE(tool->GetWindow()->IsVisible());
        EXPECT_EQ(tool->m_nAction, row.action);
        // The tool works from the selected cube itself; the changed mesh appears as a separate
        // object after OK.
        ASSERT_EQ(tool->mesh, cube);
        const float hit[3] = {5.0f, 5.0f, 0.0f};
        // One pick marks one triangle and changes nothing yet; the work is done in OnOK according
        // to m_nAction.
        tool->OnObjectPicked(cube, -1, 0, hit, 0);
        tool->OnOK();
        EXPECT_EQ(CurrentTool(), nullptr);
        EXPECT_EQ(Busy(), 0);
        // The result is found by its status text, which differs between the two actions, so a flag
        // that was ignored would already show as an empty list here.
        const std::vector<CORVAObject*> results = ObjectsWithStatus(row.status);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(static_cast<CObjTriMesh*>(results[0])->GetNumTriangles(), row.triangles);
        EXPECT_EQ(UndoLabel(), row.undoLabel);
        EXPECT_EQ(Objects(), results) << "the result takes the cube's place";
        // Undo has to bring back the same cube pointer, not a copy, so the original must survive
        // while the result is in its place.
        ASSERT_TRUE(Undo());
        EXPECT_EQ(Objects(), std::vector<CORVAObject*>{cube});
        NextRow();
    }
}

// The mesh tools take the whole selection and work on its first object when
// that is a mesh; another kind first opens them with nothing to work on.
TEST_F(ToolRows, MeshToolsOpenOnTheWholeSelectionWhateverComesFirst)
{
    struct Row {
        int id;
        // The rows below cast to a reference, which throws when another class is open. A null from
        // a pointer cast could pass for the null mesh this test expects in its first half.
        std::function<CObjTriMesh*(CInteractionDlg*)> workedOn;
    };
    const Row rows[] = {
        {cmd::CheckMeshTool, [](CInteractionDlg* t) { return dynamic_cast<CCheckMeshDlg&>(*t).GetMesh(); }},
        {cmd::FillHolesTool, [](CInteractionDlg* t) { return dynamic_cast<FillHoleDlg&>(*t).GetSource(); }},
        {cmd::RepairMeshTool, [](CInteractionDlg* t) { return dynamic_cast<CRepairMeshDlg&>(*t).GetSource(); }},
    };
    // The cloud stays ahead of the cube in the document. Only the order of selection changes
    // between the two halves, so both compare Objects() with the same list.
    CObjPtCloud* cloud = AddSphereCloud();
    CObjTriMesh* cube = AddCube();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        Select(1, {cloud, cube});
        ASSERT_TRUE(Dispatch(row.id));
        CInteractionDlg* tool = CurrentToolDialog();
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(Busy(), 1);
        // The tool is open and attached, yet it holds no mesh, although a cube is second in the
        // selection.
        EXPECT_EQ(row.workedOn(tool), nullptr);
        // OK with nothing to work on just ends the tool: no object is replaced, no undo step
        // appears and the cube is still shown.
        tool->OnOK();
        EXPECT_EQ(CurrentTool(), nullptr);
        EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{cloud, cube}));
        EXPECT_EQ(UndoLabel(), "");
        EXPECT_EQ(cube->GetVisible(), 1);

        // With the mesh in front the same command picks it up. The tool is closed without OK, so
        // the document stays unchanged.
        Select(1, {cube, cloud});
        ASSERT_TRUE(Dispatch(row.id));
        tool = CurrentToolDialog();
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(row.workedOn(tool), cube);
        ASSERT_TRUE(CloseTool());
        EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{cloud, cube}));
    }
}

// The first selected object goes to the plot's constructor; the plot has no
// object list and plots an indexed cloud only.
TEST_F(ToolRows, CurvaturePlotOpensOnTheFirstSelectedObject)
{
    CObjPointCloud* indexed = AddIndexedCloud();
    CObjTriMesh* cube = AddCube();
    orvena::test::dispatch::ExpectRecord("tools", {cmd::CurvaturePlotCloud,
                                                   CasePattern::Tool,
                                                   "CCurvPlotDlg",
                                                   "returns",
                                                   {},
                                                   279});

    // The indexed cloud is in front, so the plot must hold as many points as that cloud.
    Select(1, {indexed, cube});
    ClearViewUpdates();
    ASSERT_TRUE(Dispatch(cmd::CurvaturePlotCloud));
    auto* plot = Current<CCurvPlotDlg>();
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(CurrentToolTemplate(), 279);
    EXPECT_EQ(plot->GetWindow()->GetCaption(), "Curvature Plot I");
    EXPECT_EQ(Busy(), 1);
    EXPECT_TRUE(plot->GetWindow()->IsVisible());
    // An empty list is right here and does not mean that the selection was lost: the point count
    // below proves that the object arrived.
    EXPECT_TRUE(plot->GetObjectList().empty());
    EXPECT_EQ(plot->GetPlot().GetPointCount(), indexed->GetNumPoints());
    ASSERT_TRUE(CloseTool());

    // The same two objects in reverse order: the plot looks at the mesh in front, finds no points
    // and does not go on to the cloud behind it.
    Select(1, {cube, indexed});
    ASSERT_TRUE(Dispatch(cmd::CurvaturePlotCloud));
    plot = Current<CCurvPlotDlg>();
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->GetPlot().GetPointCount(), 0);
    // Calculating on an empty plot must leave it idle.
    plot->OnCommand(CCurvPlotDlg::IDC_CALCULATE, NotifyClicked);
    EXPECT_EQ(plot->GetState(), CCurvPlotDlg::stateIdle);
}

TEST_F(ToolRows, PointDistance3DFromTheMenuOpensTheHiddenToolOnASingleMeshAtOnce)
{
    CObjTriMesh* cube = AddCube();
    // Runs the command through the frame and without a Select call, so finding the objects is
    // tested too: the document holds one mesh, which is taken without asking.
    ASSERT_TRUE(Frame().ExecuteCommand(cmd::PointDistance3D));
    auto* tool = Current<CEditDistanceMeasureDlg>();
    ASSERT_NE(tool, nullptr) << "no selection dialog for a single candidate";
    EXPECT_EQ(tool->GetObjectList(), std::vector<CORVAObject*>{cube});
    EXPECT_FALSE(tool->GetWindow()->IsVisible());
    EXPECT_EQ(Busy(), 1);
    // The document keeps the id of the running command while the tool is open.
    EXPECT_EQ(Doc().m_nCommandId, cmd::PointDistance3D);
}

TEST_F(ToolRows, CompareAsksForTheNominalObjectsLeavingOutTheMeasuredOnes)
{
    ExpectStagedRecord(cmd::CompareWithNominal, "CCompareNewDlg", 438, "Select Nominal Surfaces", {2, 3, 7, 1, 13, 4},
                       0);

    // The only other object is a cylinder: the nested dispatch asks for the
    // distance before the stage-1 case returns, and opens the tool.
    CObjPtCloud* measured = AddSphereCloud();
    // Once the measured cloud is left out, this cylinder is the single candidate, which is why no
    // chooser appears in the first part.
    CObjCylinder* cylinder = AddCylinder();
    Select(1, {measured});
    AnswerDistance(2.0, true);
    ClearViewUpdates();
    ASSERT_TRUE(Dispatch(cmd::CompareWithNominal));
    EXPECT_EQ(ViewUpdates(), 1) << "the tool's own as it opens; neither stage adds one";
    auto* tool = Current<CCompareNewDlg>();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(CurrentToolTemplate(), 438);
    EXPECT_EQ(tool->GetWindow()->GetCaption(), "Compare With Nominal");
    EXPECT_TRUE(tool->GetWindow()->IsVisible());
    EXPECT_EQ(Busy(), 1);
    // The typed 2.0 has replaced the preset of 5.0.
    EXPECT_FLOAT_EQ(tool->GetSearchRadius(), 2.0f);
    // Nominal objects come from the second group and measured ones from the first. Both lists have
    // the same type, so a swap would compile and show only in these two checks.
    EXPECT_EQ(tool->GetNominalList(), std::vector<CORVAObject*>{cylinder});
    EXPECT_EQ(tool->GetObjectList(), std::vector<CORVAObject*>{measured});
    // The nested dispatch for stage 2 must leave the first group as it was selected.
    EXPECT_EQ(Doc().m_Selection1, std::vector<CORVAObject*>{measured});
    ASSERT_TRUE(CloseTool());

    // Several candidates: the chooser offers them without the measured
    // object; confirming it runs stage 2, whose tool stays current.
    CObjTriMesh* cube = AddCube();
    Select(1, {measured});
    ASSERT_TRUE(Dispatch(cmd::CompareWithNominal));
    CObjectSelectionDlg* chooser = Chooser(CObjectSelectionDlg::IDD, "Select Nominal Surfaces");
    ASSERT_NE(chooser, nullptr);
    // Candidates are listed in document order, the cylinder having been added before the cube.
    EXPECT_EQ(chooser->candidates, (std::vector<CORVAObject*>{cylinder, cube}));
    // Queued while the chooser is already open, but still ahead of the confirmation, since
    // confirming runs stage 2 and that opens the distance dialog.
    AnswerDistance(1.0, true);
    ASSERT_TRUE(ConfirmSelection({cube}));
    tool = Current<CCompareNewDlg>();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(Busy(), 1);
    EXPECT_EQ(tool->GetNominalList(), std::vector<CORVAObject*>{cube});
    EXPECT_EQ(tool->GetObjectList(), std::vector<CORVAObject*>{measured});
}

TEST_F(ToolRows, CompareCancelledAtTheDistanceLeavesNoToolNoUpdateAndBusyUnchanged)
{
    CObjPtCloud* measured = AddSphereCloud();
    AddCylinder();
    Select(1, {measured});
    AnswerDistance(2.0, false);
    ClearViewUpdates();
    // The dispatch still returns true: the command was handled, although the user cancelled it.
    ASSERT_TRUE(Dispatch(cmd::CompareWithNominal));
    EXPECT_EQ(CurrentTool(), nullptr);
    EXPECT_EQ(Busy(), 0);
    EXPECT_EQ(ViewUpdates(), 0);
    EXPECT_EQ(UndoLabel(), "");

    // Cancelled after a confirmed chooser: the chooser has ended its
    // interaction, and nothing takes the views.
    AddCube();
    Select(1, {measured});
    ASSERT_TRUE(Dispatch(cmd::CompareWithNominal));
    EXPECT_EQ(Busy(), 1) << "the chooser is attached";
    AnswerDistance(2.0, false);
    // The last object is the cube just added.
    ASSERT_TRUE(ConfirmSelection({Objects().back()}));
    EXPECT_EQ(CurrentTool(), nullptr);
    EXPECT_EQ(Busy(), 0);
    EXPECT_EQ(UndoLabel(), "");

    // A stage the case has no step for does nothing, not even the update.
    Select(2, {measured});
    Select(3, {measured});
    ClearViewUpdates();
    Dispatch(cmd::CompareWithNominal, 3);
    EXPECT_EQ(CurrentTool(), nullptr);
    EXPECT_EQ(ViewUpdates(), 0);
}

TEST_F(ToolRows, FillHolesManualAsksForOneBoundaryAndOpensOnTheStageOneMesh)
{
    ExpectStagedRecord(cmd::FillHolesManual, "CFillHolesManualDlg", 431, "Select Boundaries", {2, 1}, 1);

    CObjPtCloud* border = nullptr;
    CObjTriMesh* grid = AddHoledGrid(border);
    ASSERT_NE(border, nullptr);
    // Read before the tool first opens, for comparison after two rounds of opening and closing.
    const int displayMode = grid->GetDisplayMode();
    // The border is the only candidate besides the mesh itself: at once.
    Select(1, {grid});
    ClearViewUpdates();
    ASSERT_TRUE(Dispatch(cmd::FillHolesManual));
    EXPECT_EQ(ViewUpdates(), 1) << "the tool's own as it opens; neither stage adds one";
    auto* tool = Current<CFillHolesManualDlg>();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(CurrentToolTemplate(), 431);
    EXPECT_EQ(tool->GetWindow()->GetCaption(), "Fill Hole");
    EXPECT_TRUE(tool->GetWindow()->IsVisible());
    EXPECT_EQ(Busy(), 1);
    // The mesh comes from the stage 1 selection and the border from stage 2.
    EXPECT_EQ(tool->GetMesh(), grid);
    EXPECT_EQ(tool->GetBorder(), border);
    ASSERT_TRUE(CloseTool());

    // Two candidates: the single-object chooser; its choice is the boundary.
    CObjPtCloud* outline = AddClosedPolyline();
    Select(1, {grid});
    ASSERT_TRUE(Dispatch(cmd::FillHolesManual));
    CObjectSelectionDlg* chooser = Chooser(398, "Select Boundaries");
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->candidates, (std::vector<CORVAObject*>{border, outline}));
    // Picks the hole's border and not the outline, so the border check below proves that the
    // choice was passed on.
    ASSERT_TRUE(ConfirmSelection({border}));
    tool = Current<CFillHolesManualDlg>();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(Busy(), 1);
    EXPECT_EQ(tool->GetMesh(), grid);
    EXPECT_EQ(tool->GetBorder(), border);
    ASSERT_TRUE(CloseTool());
    EXPECT_EQ(grid->GetDisplayMode(), displayMode) << "the mesh's own mode is back";
}

}   // namespace
