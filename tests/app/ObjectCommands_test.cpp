// The document's object and display commands as the menus run them: through
// the frame's command route, with their update handlers asked first.

#include <gtest/gtest.h>

#include <QAction>

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "analysis/inspection/CEditDistanceMeasureDlg.h"
#include "app/CMainFrame.h"
#include "app/ObjectCommands.h"
#include "document/CORVADispatcher.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAWorkflowState.h"
#include "resources/CommandIds.h"

namespace {

using namespace orvena::cmd;

// Starts a program of its own for each test, so objects, busy state and settings changed by one
// test do not reach the next.
class ObjectCommands : public ::testing::Test {
protected:
    // The settings are reset before the start because the program reads them then. A failed
    // assertion here keeps the test body from running.
    void SetUp() override
    {
        orvena::test::ResetSettings();
        running = orvena::test::StartApp();
        ASSERT_TRUE(running->started);
        frame = running->app->GetMainFrame();
        doc = running->app->GetDocument();
    }

    // The mesh has a name but no points, which is enough for commands that work on names,
    // visibility and modes. The mode is set after the mesh is added, so the requested one is what
    // the test starts from.
    CObjTriMesh* AddMesh(const std::string& name, int mode = dispMeshDefault)
    {
        auto* mesh = new CObjTriMesh;
        mesh->SetName(name);
        doc->AddObject(nullptr, mesh, 0);
        mesh->SetDisplayMode(mode);
        return mesh;
    }

    // Asks the update handler through the router and returns its answer. Where the frame has an
    // action for the id, that is refreshed as well, but the result comes from the handler alone.
    bool Enabled(int id)
    {
        QAction* a = frame->FindAction(id);
        orvena::document::CmdUI ui(id);
        frame->Router().Update(ui);
        if (a)
            frame->UpdateAction(a);
        return ui.enable;
    }

    // Gives the check state the update handler sets, 0 or 1 in these tests, without running the
    // command.
    int Checked(int id)
    {
        orvena::document::CmdUI ui(id);
        frame->Router().Update(ui);
        return ui.check;
    }

    // Owns the running program; the two pointers below are borrowed from it and are valid only as
    // long as it lives.
    std::unique_ptr<orvena::test::RunningApp> running;
    CMainFrame* frame = nullptr;
    CORVADoc* doc = nullptr;
};

// Each object is flipped on its own: the shown one goes to 0, the hidden one to 1.
TEST_F(ObjectCommands, ToggleShowHideFlipsEveryObjectButTheRetentionOffset)
{
    CObjTriMesh* shown = AddMesh("a");
    CObjTriMesh* hidden = AddMesh("b");
    hidden->SetVisible(0);
    CObjTriMesh* locked = AddMesh("c");
    // The lock flag does not exempt an object from the toggle; what exempts the last mesh is its
    // name.
    locked->m_nLockFlag = 1;
    CObjTriMesh* offset = AddMesh("RetentionOffset");
    ASSERT_TRUE(frame->ExecuteCommand(ID_TOGGLE_SHOW_HIDE));
    EXPECT_EQ(shown->GetVisible(), 0);
    EXPECT_EQ(hidden->GetVisible(), 1);
    EXPECT_EQ(locked->GetVisible(), 0);
    EXPECT_EQ(offset->GetVisible(), 1);
}

TEST_F(ObjectCommands, ToggleModelCyclesHiddenShownTransparentAndWaitsForTheWizardsFourthStep)
{
    EXPECT_FALSE(Enabled(ID_TOGGLE_MODEL));
    CObjTriMesh* model = AddMesh("WorkModel");
    model->SetVisible(0);
    // From hidden, each pair is visibility and mode after one more run. Hiding leaves the mode
    // transparent, and the next showing sets it back to the default, so the fourth pair equals the
    // first.
    const std::vector<std::pair<int, int>> expected = {{1, dispMeshDefault},
                                                       {1, dispTransparent},
                                                       {0, dispTransparent},
                                                       {1, dispMeshDefault}};
    for (const auto& [visible, mode] : expected) {
        ASSERT_TRUE(frame->ExecuteCommand(ID_TOGGLE_MODEL));
        EXPECT_EQ(model->GetVisible(), visible);
        EXPECT_EQ(model->GetDisplayMode(), mode);
    }
    // Stands in for the wizard and answers just the step, which the test moves from 3 to 4.
    struct Wizard : CORVAWorkflowState {
        int GetCurrentStep() const override { return step; }
        int step = 3;
    } wizard;
    // The document now points at a local object, so the pointer is cleared before the test ends.
    doc->m_pWorkflowDlg = &wizard;
    EXPECT_FALSE(Enabled(ID_TOGGLE_MODEL));
    // A command whose handler reports it disabled is not run, and ExecuteCommand says so with
    // false.
    EXPECT_FALSE(frame->ExecuteCommand(ID_TOGGLE_MODEL));
    wizard.step = 4;
    EXPECT_TRUE(Enabled(ID_TOGGLE_MODEL));
    doc->m_pWorkflowDlg = nullptr;
}

TEST_F(ObjectCommands, DisplayModeItemsAreEnabledOnlyWhereTheyChangeSomething)
{
    // The mesh is already shaded, so the flat item would change nothing and is off, while the
    // other three are on.
    AddMesh("flat", dispShaded);
    EXPECT_FALSE(Enabled(ID_DISPLAY_FLAT));
    EXPECT_TRUE(Enabled(ID_DISPLAY_GOURAUD));
    EXPECT_TRUE(Enabled(ID_DISPLAY_POINTS));
    EXPECT_TRUE(Enabled(ID_DISPLAY_FLAT_WIRE));
    // A running tool, seen as a busy count above zero, switches off even an item that would change
    // something.
    doc->m_nBusy = 1;
    EXPECT_FALSE(Enabled(ID_DISPLAY_GOURAUD));
    doc->m_nBusy = 0;

    // The all-objects variants set every candidate and mark themselves.
    auto* cloud = new CObjPtCloud;
    doc->AddObject(nullptr, cloud, 0);
    EXPECT_EQ(Checked(ID_OBJECTS_POINTS), 0);
    ASSERT_TRUE(frame->ExecuteCommand(ID_OBJECTS_POINTS));
    EXPECT_EQ(cloud->GetDisplayMode(), dispPoints);
    EXPECT_EQ(doc->GetObjects().GetFirst()->GetDisplayMode(), dispPoints);
    EXPECT_EQ(Checked(ID_OBJECTS_POINTS), 1);
    // Smooth reaches the mesh but not the cloud, which stays in points mode.
    ASSERT_TRUE(frame->ExecuteCommand(ID_OBJECTS_SMOOTH));
    EXPECT_EQ(doc->GetObjects().GetFirst()->GetDisplayMode(), dispMeshDefault);
    EXPECT_EQ(cloud->GetDisplayMode(), dispPoints);
}

// The implant starts hidden and the channel shown. After one run both are shown, so the new state
// comes from the first object and is given to both; flipping each by itself would have hidden the
// channel.
TEST_F(ObjectCommands, ToggleImplantCylindersFollowsTheFirstCollectedObject)
{
    EXPECT_FALSE(Enabled(ID_TOGGLE_IMPLANT_CYLINDERS));
    CObjTriMesh* implant = AddMesh("ImpCyl");
    implant->SetVisible(0);
    CObjTriMesh* channel = AddMesh("ChannelCyl");
    ASSERT_TRUE(frame->ExecuteCommand(ID_TOGGLE_IMPLANT_CYLINDERS));
    EXPECT_EQ(implant->GetVisible(), 1);
    EXPECT_EQ(channel->GetVisible(), 1);
    ASSERT_TRUE(frame->ExecuteCommand(ID_TOGGLE_IMPLANT_CYLINDERS));
    EXPECT_EQ(implant->GetVisible(), 0);
    EXPECT_EQ(channel->GetVisible(), 0);
}

TEST_F(ObjectCommands, OrderObjectTogglesGridAndMosaic)
{
    CObjTriMesh* wax = AddMesh("WaxModel");
    ASSERT_TRUE(frame->ExecuteCommand(ID_TOGGLE_WAX_LAYER));
    EXPECT_EQ(wax->GetDisplayMode(), dispTransparent);
    ASSERT_TRUE(frame->ExecuteCommand(ID_TOGGLE_WAX_LAYER));
    EXPECT_EQ(wax->GetDisplayMode(), dispMeshDefault);
    // A hidden wax model disables its toggle, though the object is still in the document.
    wax->SetVisible(0);
    EXPECT_FALSE(Enabled(ID_TOGGLE_WAX_LAYER));

    // Disabled with no plane in the document; once both objects exist, one command hides the plane
    // and its direction together.
    EXPECT_FALSE(Enabled(ID_TOGGLE_OCCLUSAL_PLANE));
    CObjTriMesh* plane = AddMesh("OccPlane");
    CObjTriMesh* direction = AddMesh("OccPlaneDir");
    ASSERT_TRUE(frame->ExecuteCommand(ID_TOGGLE_OCCLUSAL_PLANE));
    EXPECT_EQ(plane->GetVisible(), 0);
    EXPECT_EQ(direction->GetVisible(), 0);

    EXPECT_EQ(Checked(ID_DRAW_GRID), 0);
    ASSERT_TRUE(frame->ExecuteCommand(ID_DRAW_GRID));
    EXPECT_EQ(running->app->m_bGrid, 1);
    EXPECT_EQ(Checked(ID_DRAW_GRID), 1);

    // With clouds already on, the mosaic command adds the meshes and leaves the clouds as they
    // were. The wax mesh carries the flag too.
    doc->m_nMosaicClouds = 1;
    ASSERT_TRUE(frame->ExecuteCommand(ID_MOSAIC));
    EXPECT_EQ(doc->m_nMosaicMeshes, 1);
    EXPECT_EQ(doc->m_nMosaicClouds, 1);
    EXPECT_EQ(wax->m_nMosaicFlag, 1);
    ASSERT_TRUE(frame->ExecuteCommand(ID_MOSAIC_OBJECTS));   // one was on: all off
    EXPECT_EQ(doc->m_nMosaicMeshes + doc->m_nMosaicClouds + doc->m_nMosaicCurves + doc->m_nMosaicSurfaces, 0);
}

// Goes from no candidate, where the command is off, to exactly one, which the tool gets without a
// selection being made.
TEST_F(ObjectCommands, PointDistanceHandsASingleCandidateToItsTool)
{
    EXPECT_FALSE(Enabled(ID_POINT_DISTANCE_3D)) << "nothing to measure on";
    AddMesh("scan");
    ASSERT_TRUE(CORVADispatcher::IsRegistered(ID_POINT_DISTANCE_3D)) << "the program's measuring tool";
    EXPECT_TRUE(Enabled(ID_POINT_DISTANCE_3D));
    // The program's own case runs: the tool it opens holds the candidate
    // (rebinding the id here would leave it bound twice for the rest of the run).
    ASSERT_TRUE(frame->ExecuteCommand(ID_POINT_DISTANCE_3D));
    auto* tool = dynamic_cast<CEditDistanceMeasureDlg*>(frame->GetInteractionElement());
    ASSERT_NE(tool, nullptr);
    // The list must hold just the mesh added above.
    EXPECT_EQ(tool->GetObjectList(), std::vector<CORVAObject*>{doc->GetObjects().GetFirst()});
    // Cancelling ends the tool, and the frame has no interaction element afterwards.
    tool->Cancel();
    EXPECT_EQ(frame->GetInteractionElement(), nullptr);
}

}   // namespace

namespace {

TEST_F(ObjectCommands, CustomizingAndMaterialsWaitForAToolToEnd)
{
    for (int id : {ID_CUSTOMIZING, 33719}) {
        EXPECT_TRUE(Enabled(id)) << id;   // an empty document is enough
        // The busy count alone turns the command off; it is set back to 0 so that the next id
        // starts from the enabled state.
        doc->m_nBusy = 1;
        EXPECT_FALSE(Enabled(id)) << id;
        doc->m_nBusy = 0;
    }
}

}   // namespace
