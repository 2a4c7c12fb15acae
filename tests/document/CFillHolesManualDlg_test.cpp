// The manual hole filling tool played through its headless window: bridge
// picks with their messages, the steps and the stage buttons, stepping back
// and forth, patch files across two tools, OK as one undo step, Cancel.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CObjectSelectionDlg.h"
#include "document/CommandIds.h"
#include "mesh/repair/CFillHolesManualDlg.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using namespace orvena::test;
using Tool = CFillHolesManualDlg;
namespace fs = std::filesystem;

// A shallow bowl of 30 x 30 cells with a 10 x 10 hole (40 border points).
CObjTriMesh* MakeBowl()
{
    // The hole lies in the middle of the grid: its rim has 4 x 10 = 40 edges and the outer edge 4
    // x 30 = 120. HoleBorder and ExpectSound depend on these two numbers.
    auto* mesh = new CObjTriMesh(MakeGridWithHole(30, 30, 10, 10, 10, 10));
    // Height grows with the square of the distance from (15, 15): a point 5 away in both x and y
    // gets 0.02 x 50 = 1.0. The curvature lets the tests tell a faired patch from a flat lid.
    for (CORVAPt& p : mesh->m_vPoints)
        p.z = 0.02f * ((p.x - 15.0f) * (p.x - 15.0f) + (p.y - 15.0f) * (p.y - 15.0f));
    // Normals and box come after the points are raised; computed earlier they would describe the
    // flat grid.
    mesh->UpdateNormals(false);
    mesh->ComputeBoundingBox();
    mesh->SetDisplayMode(12);
    return mesh;
}

// Finds the rim by its point count. The caller owns the returned cloud and gets null if no loop
// has 40 points. The mesh's edges are prepared before the boundaries are asked for.
CObjPtCloud* HoleBorder(CObjTriMesh& mesh)
{
    mesh.EnsureMeshEdges();
    std::vector<CObjPtCloud*> loops;
    CORVAMeshFunc().GetMeshBoundaries(mesh, loops, 0);
    CObjPtCloud* found = nullptr;
    for (CObjPtCloud* loop : loops) {
        // Keeps the first match and deletes the others, among them the outer edge, since the loops
        // are handed over as plain pointers.
        if (!found && loop->GetNumPoints() == 40)
            found = loop;
        else
            delete loop;
    }
    return found;
}

// Checks a filled mesh for valid indices, proper triangles, consistent orientation and no stray
// vertices.
void ExpectSound(const CObjTriMesh& mesh)
{
    const MeshCheck check = CheckMesh(mesh);
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.vertexManifold &&
                check.oriented && check.unusedVertices == 0)
        << check.Describe();
    // Just the outer edge may remain open. A gap left along the hole's rim would add to the 120.
    EXPECT_EQ(check.boundaryEdges, 120) << check.Describe();
}

// Puts the bowl and its rim into a document, and gives the tests short ways to open the tool,
// pick, click and script its dialogs. mesh and border stay usable as plain pointers after the
// objects are added.
class ManualToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mesh = MakeBowl();
        border = HoleBorder(*mesh);
        ASSERT_NE(border, nullptr);
        tools.doc.AddObject(nullptr, mesh, 0);
        tools.doc.AddObject(nullptr, border, 0);
        // Set again after adding, so that each test starts from mode 12, the value the tool has to
        // restore.
        mesh->SetDisplayMode(12);
    }
    // The folder exists only in tests that save a patch; remove_all accepts a path that isn't
    // there.
    void TearDown() override { fs::remove_all(folder); }

    // The tests don't delete the tool. They end it with OnCancel or OnOK and don't use the pointer
    // afterwards.
    Tool* Open()
    {
        auto* tool = new Tool;
        tool->SetLists({mesh}, {border});
        tool->Create(Tool::IDD);
        return tool;
    }
    // The tool goes by the point's index in the border here; the hit position is just filled with
    // zeros.
    void Pick(Tool* tool, int index)
    {
        const float hit[3] = {0, 0, 0};
        tool->OnObjectPicked(border, index, -1, hit, 0);
    }
    // Sends the command straight to the tool, even for a disabled button. That lets a test check
    // that the tool itself refuses the step.
    static void Click(Tool* tool, int id) { tool->OnCommand(id, NotifyClicked); }
    static bool Enabled(Tool* tool, int id) { return tool->GetWindow()->IsControlEnabled(id); }
    // Scripts the next refinement dialog, so it must be called before the click on Refine. It
    // checks that the dialog offers 1.5, enters the wanted factor and returns true to accept.
    void ExpectRefinement(float factor = 1.5f)
    {
        tools.services.ui.ExpectDialog(Tool::RefineFactorIDD, [factor](orvena::platform::DialogModel& m) {
            EXPECT_EQ(m.Title(), "Refinement");
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(Tool::IDC_FACTOR)), 1.5f);
            m.SetFloat(Tool::IDC_FACTOR, factor);
            return true;
        });
    }
    // The first triangle mesh that isn't the source, or null as long as nothing was merged. The
    // kind is checked first, which is what makes the static cast valid.
    CObjTriMesh* Result()
    {
        for (CORVAObject* o = tools.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            if (o != mesh && o->GetKind() == kindTriMesh)
                return static_cast<CObjTriMesh*>(o);
        return nullptr;
    }

    ToolDocument tools;
    CObjTriMesh* mesh = nullptr;
    CObjPtCloud* border = nullptr;
    // The process id in the name keeps test runs at the same time out of each other's files.
    fs::path folder = fs::temp_directory_path() / ("orvena_manual_tool_" + std::to_string(getpid()));
};

TEST_F(ManualToolTest, OpensWithDisplayModeFourteenAndOnlyTheFirstSteps)
{
    Tool* tool = Open();
    EXPECT_EQ(tool->GetStage(), 1);
    EXPECT_EQ(mesh->GetDisplayMode(), 14);
    for (int id : {Tool::IDC_FAIR, Tool::IDC_REFINE, Tool::IDC_FORWARD, Tool::IDC_BACK})
        EXPECT_FALSE(Enabled(tool, id)) << id;
    for (int id : {Tool::IDC_BRIDGE, Tool::IDC_TRIANGULATE, Tool::IDC_SAVE_LOAD})
        EXPECT_TRUE(Enabled(tool, id)) << id;
    Click(tool, CInteractionDlg::IDCANCEL);
    tool->OnCancel();
    EXPECT_EQ(mesh->GetDisplayMode(), 12);
    // The source and its border are all that is left; cancelling adds nothing.
    EXPECT_EQ(tools.doc.GetObjects().GetCount(), 2);
}

TEST_F(ManualToolTest, PicksTakeBackRefuseAndRecordBridges)
{
    Tool* tool = Open();
    Click(tool, Tool::IDC_BRIDGE);
    EXPECT_FALSE(Enabled(tool, Tool::IDC_BRIDGE));
    EXPECT_EQ(tools.views.Main().GetInteractionMode(), 2);
    // One pick with the message it must raise and the totals after it. Two picks make a bridge, so
    // an odd number of picks means that one end is waiting for its partner.
    struct Step {
        int index;
        const char* message;   // null: none
        size_t picked;
        size_t bridges;
    };
    // The rim is a ring with indices 0 to 39. Picks 20 and 5 make the first bridge. 39 and 1 are
    // only two apart, because counting goes on from 39 to 0. With 19 waiting, 6 is refused, and so
    // is 30, which lies on the other side of the first bridge; 10 lies on the same side as 19 and
    // completes the second.
    const Step steps[] = {
        {20, nullptr, 1, 0},
        {20, nullptr, 0, 0},   // the same point again takes it back
        {20, nullptr, 1, 0},
        {22, "Too close, please try again!", 1, 0},
        {18, "Too close, please try again!", 1, 0},
        {5, nullptr, 2, 1},
        {5, "Point already used!  5", 2, 1},
        {39, nullptr, 3, 1},
        {1, "Too close, please try again!", 3, 1},   // two apart across the start
        {39, nullptr, 2, 1},
        {19, nullptr, 3, 1},
        {6, "Bridge invalid, please try again!", 3, 1},
        {30, "Bridge invalid, please try again!", 3, 1},
        {10, nullptr, 4, 2},
    };
    for (const Step& s : steps) {
        // The message has to be scripted before the pick that raises it. Done after the loop then
        // shows that each one really appeared.
        if (s.message)
            tools.services.ui.ExpectMessage(s.message);
        Pick(tool, s.index);
        EXPECT_EQ(tool->GetPickedPoints().size(), s.picked) << s.index;
        EXPECT_EQ(tool->GetBridgeMeshes().size(), s.bridges) << s.index;
    }
    EXPECT_TRUE(tools.services.ui.Done());
    // Each bridge is drawn as its two triangles on four points.
    for (const auto& bridge : tool->GetBridgeMeshes()) {
        EXPECT_EQ(bridge->GetNumTriangles(), 2);
        EXPECT_EQ(bridge->GetNumPoints(), 4);
    }
    tool->OnCancel();
}

TEST_F(ManualToolTest, StepsStepBackAndForthAndOkMergesTheLatestPatch)
{
    Tool* tool = Open();
    Click(tool, Tool::IDC_BRIDGE);
    Pick(tool, 20);
    Pick(tool, 5);
    Click(tool, Tool::IDC_TRIANGULATE);
    ASSERT_EQ(tool->GetStage(), 2);
    EXPECT_EQ(tools.views.Main().GetInteractionMode(), 0) << "picking ends with the triangulation";
    EXPECT_FALSE(Enabled(tool, Tool::IDC_TRIANGULATE));
    EXPECT_FALSE(Enabled(tool, Tool::IDC_BRIDGE));
    EXPECT_TRUE(Enabled(tool, Tool::IDC_REFINE));
    EXPECT_TRUE(Enabled(tool, Tool::IDC_BACK));
    // A closed loop of 40 points filled without inner points takes 40 - 2 = 38 triangles. The
    // bridge's two are part of that number.
    EXPECT_EQ(tool->GetDisplayedPatch()->GetNumTriangles(), 38);

    Click(tool, Tool::IDC_BACK);
    EXPECT_EQ(tool->GetStage(), 1);
    EXPECT_FALSE(Enabled(tool, Tool::IDC_BACK));
    EXPECT_FALSE(Enabled(tool, Tool::IDC_REFINE));
    EXPECT_TRUE(Enabled(tool, Tool::IDC_FORWARD));
    Click(tool, Tool::IDC_FORWARD);
    EXPECT_EQ(tool->GetStage(), 2);
    EXPECT_TRUE(Enabled(tool, Tool::IDC_REFINE));
    EXPECT_FALSE(Enabled(tool, Tool::IDC_FORWARD));

    ExpectRefinement();
    Click(tool, Tool::IDC_REFINE);
    ASSERT_EQ(tool->GetStage(), 3);
    EXPECT_TRUE(Enabled(tool, Tool::IDC_FAIR));
    EXPECT_FALSE(Enabled(tool, Tool::IDC_REFINE));
    Click(tool, Tool::IDC_FAIR);
    ASSERT_EQ(tool->GetStage(), 4);
    EXPECT_FALSE(Enabled(tool, Tool::IDC_FAIR));
    EXPECT_FALSE(Enabled(tool, Tool::IDC_SAVE_LOAD));
    // A copy, because the patch is still needed after OnOK has ended the tool.
    const CObjTriMesh faired = *tool->GetSnapshot(4);

    Click(tool, Tool::IDC_BACK);
    Click(tool, Tool::IDC_BACK);
    EXPECT_EQ(tool->GetStage(), 2);
    // Compares pointers: the patch on display is the stored snapshot itself.
    EXPECT_EQ(tool->GetDisplayedPatch(), tool->GetSnapshot(2));
    EXPECT_FALSE(Enabled(tool, Tool::IDC_FAIR));
    Click(tool, Tool::IDC_FORWARD);
    EXPECT_FALSE(Enabled(tool, Tool::IDC_FAIR)) << "refinement lies behind: the next step offered is none";
    // Leaves stage 2 on display while stage 4 exists, so that OK has to choose between the patch
    // shown and the latest one.
    Click(tool, Tool::IDC_BACK);

    // Taken before OnOK, as the base for the sums the merged mesh must reach.
    const int meshPoints = mesh->GetNumPoints(), meshTriangles = mesh->GetNumTriangles();
    tool->OnOK();
    CObjTriMesh* result = Result();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetStatus(), "Filled");
    EXPECT_EQ(result->GetDisplayMode(), 12);
    // Patch points with a negative tag are new. The others are rim points the mesh already has, so
    // only the new ones may add to its point count.
    int inner = 0;
    for (const CORVAPt& p : faired.m_vPoints)
        inner += p.tag < 0 ? 1 : 0;
    EXPECT_EQ(result->GetNumPoints(), meshPoints + inner) << "the faired patch, not the one shown";
    EXPECT_EQ(result->GetNumTriangles(), meshTriangles + faired.GetNumTriangles());
    // The new points stand behind the mesh's own, from index meshPoints on. The bowl is 0 at its
    // centre and 0.5 to 1.0 high along the rim, so a flat lid would miss the 0.3 tolerance there.
    for (int i = 0; i < inner; ++i) {
        const CORVAPt& p = result->m_vPoints[static_cast<size_t>(meshPoints + i)];
        EXPECT_NEAR(p.z, 0.02f * ((p.x - 15.0f) * (p.x - 15.0f) + (p.y - 15.0f) * (p.y - 15.0f)), 0.3f);
    }
    ExpectSound(*result);
    EXPECT_EQ(tools.doc.GetObjects().FindById(mesh->GetId()), nullptr) << "the mesh went into the undo step";

    // A single undo must both take the result away and bring the source back with its display
    // mode.
    tools.doc.m_Undo.Undo();
    EXPECT_NE(tools.doc.GetObjects().FindById(mesh->GetId()), nullptr);
    EXPECT_EQ(Result(), nullptr);
    EXPECT_EQ(mesh->GetNumTriangles(), meshTriangles);
    EXPECT_EQ(mesh->GetDisplayMode(), 12);
}

TEST_F(ManualToolTest, FailedStepKeepsTheStageAndOkBelowTwoChangesNothing)
{
    // A cloud that is no boundary of the mesh cannot be triangulated.
    auto* stray = new CObjPtCloud;
    // Five points in a line with tag -1, which match no boundary loop of the bowl.
    for (int i = 0; i < 5; ++i) {
        CORVAPt p;
        p.x = static_cast<float>(i);
        p.tag = -1;
        stray->m_vPoints.push_back(p);
    }
    tools.doc.AddObject(nullptr, stray, 0);
    auto* tool = new Tool;
    tool->SetLists({mesh}, {stray});
    tool->Create(Tool::IDD);
    tools.services.ui.ExpectMessage("Triangulating failed!");
    Click(tool, Tool::IDC_TRIANGULATE);
    EXPECT_EQ(tool->GetStage(), 1);
    EXPECT_TRUE(Enabled(tool, Tool::IDC_TRIANGULATE));
    EXPECT_TRUE(tools.services.ui.Done());
    // At stage 1 there is no patch to merge, so OK ends like Cancel: no result, the same three
    // objects and the old display mode.
    tool->OnOK();
    EXPECT_EQ(Result(), nullptr);
    EXPECT_EQ(tools.doc.GetObjects().GetCount(), 3);
    EXPECT_EQ(mesh->GetDisplayMode(), 12);
}

// One button does both jobs: at stage 3 it saves the patch, at stage 1 it loads one. The test
// crosses from one tool to another to show that the file alone carries the stage.
TEST_F(ManualToolTest, RefinedPatchSavedAndLoadedInANewToolStartsAtFairing)
{
    fs::create_directories(folder);
    const fs::path file = folder / "refined.pat";
    Tool* first = Open();
    Click(first, Tool::IDC_TRIANGULATE);
    ExpectRefinement();
    Click(first, Tool::IDC_REFINE);
    ASSERT_EQ(first->GetStage(), 3);
    tools.services.ui.ExpectSaveFile(file);
    Click(first, Tool::IDC_SAVE_LOAD);
    ASSERT_TRUE(fs::exists(file));
    // Copied before OnCancel, since the comparison comes when the first tool has ended.
    const CObjTriMesh refined = *first->GetSnapshot(3);
    first->OnCancel();
    EXPECT_EQ(Result(), nullptr);

    Tool* second = Open();
    // A cancelled dialog changes nothing.
    tools.services.ui.ExpectOpenFiles(std::vector<fs::path>{});
    Click(second, Tool::IDC_SAVE_LOAD);
    EXPECT_EQ(second->GetStage(), 1);
    tools.services.ui.ExpectOpenFiles(std::vector<fs::path>{file});
    Click(second, Tool::IDC_SAVE_LOAD);
    ASSERT_EQ(second->GetStage(), 3);
    // The loaded stage becomes the lowest one to step back to, as there are no snapshots of the
    // steps before it.
    EXPECT_EQ(second->GetLoadedStage(), 3);
    EXPECT_EQ(second->GetSnapshot(3)->GetNumTriangles(), refined.GetNumTriangles());
    EXPECT_TRUE(Enabled(second, Tool::IDC_FAIR));
    EXPECT_FALSE(Enabled(second, Tool::IDC_REFINE));
    EXPECT_FALSE(Enabled(second, Tool::IDC_TRIANGULATE));
    EXPECT_FALSE(Enabled(second, Tool::IDC_BACK));
    // Back is disabled, but the command arrives all the same; the tool has to ignore it.
    Click(second, Tool::IDC_BACK);
    EXPECT_EQ(second->GetStage(), 3) << "no step below the loaded stage";
    Click(second, Tool::IDC_FAIR);
    EXPECT_EQ(second->GetStage(), 4);
    // Stepping back from 4 to 3 is allowed, because the fairing was done in this tool.
    Click(second, Tool::IDC_BACK);
    EXPECT_EQ(second->GetStage(), 3);
    EXPECT_FALSE(Enabled(second, Tool::IDC_BACK));
    second->OnOK();
    ASSERT_NE(Result(), nullptr);
    ExpectSound(*Result());
    EXPECT_TRUE(tools.services.ui.Done());
}

TEST_F(ManualToolTest, StageOneAfterSteppingBackLoadsAPatch)
{
    fs::create_directories(folder);
    const fs::path file = folder / "triangulated.pat";
    Tool* tool = Open();
    Click(tool, Tool::IDC_TRIANGULATE);
    tools.services.ui.ExpectSaveFile(file);
    Click(tool, Tool::IDC_SAVE_LOAD);
    Click(tool, Tool::IDC_BACK);
    ASSERT_EQ(tool->GetStage(), 1);
    tools.services.ui.ExpectOpenFiles(std::vector<fs::path>{file});
    Click(tool, Tool::IDC_SAVE_LOAD);
    EXPECT_EQ(tool->GetStage(), 2);
    // Back was open at stage 2 after a triangulation done in the tool. After loading, the same
    // stage is the floor and Back is off.
    EXPECT_EQ(tool->GetLoadedStage(), 2);
    EXPECT_TRUE(Enabled(tool, Tool::IDC_REFINE));
    EXPECT_FALSE(Enabled(tool, Tool::IDC_BACK));
    EXPECT_TRUE(tools.services.ui.Done());
    tool->OnOK();
    ASSERT_NE(Result(), nullptr);
    ExpectSound(*Result());
}

TEST_F(ManualToolTest, DispatcherOpensTheToolOnTheStageOneMeshAndTheChosenBoundary)
{
    // Stage 1 asks for exactly one boundary among the other objects: the
    // border is the only candidate, so the tool opens at once.
    tools.doc.m_Selection1 = {mesh};
    tools.doc.m_nSelectionSlot = 1;
    tools.doc.m_nCommandId = orvena::document::cmd::FillHolesManual;
    CORVADispatcher::Dispatch(tools.doc);
    // The dispatcher returns no tool, so the test takes it from the current view; the cast gives
    // null if another window opened.
    auto* tool = dynamic_cast<Tool*>(tools.views.Current());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetMesh(), mesh);
    EXPECT_EQ(tool->GetBorder(), border);
    // The dispatcher entered its only candidate as the second selection without asking.
    EXPECT_EQ(tools.doc.m_Selection2, std::vector<CORVAObject*>{border});
    tool->OnCancel();
    EXPECT_EQ(tools.views.Current(), nullptr);

    // A second candidate opens the single-object selection dialog.
    auto* other = new CObjPtCloud(*border);
    tools.doc.AddObject(nullptr, other, 0);
    // Starts again at stage 1, this time with two clouds to choose from.
    tools.doc.m_nSelectionSlot = 1;
    CORVADispatcher::Dispatch(tools.doc);
    auto* chooser = dynamic_cast<CObjectSelectionSinDlg*>(tools.views.Current());
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->title, "Select Boundaries");
    chooser->OnCancel();

    // A mesh chosen as the boundary is none: the tool opens with its steps
    // disabled and changes nothing.
    tools.doc.m_nSelectionSlot = 2;
    tools.doc.StoreSelection({mesh});
    CORVADispatcher::Dispatch(tools.doc);
    tool = dynamic_cast<Tool*>(tools.views.Current());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetBorder(), nullptr);
    EXPECT_FALSE(Enabled(tool, Tool::IDC_TRIANGULATE));
    tool->OnOK();
    EXPECT_EQ(tools.doc.GetObjects().GetCount(), 3);
    EXPECT_EQ(tools.views.Current(), nullptr);

    // Any other stage does nothing, not even the update.
    tools.doc.m_nSelectionSlot = 3;
    tools.doc.StoreSelection({mesh});
    // The update count is noted first, because the check is for no change and not for a fixed
    // number.
    const int updates = tools.views.updates;
    CORVADispatcher::Dispatch(tools.doc);
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(tools.views.updates, updates);
}

}   // namespace
