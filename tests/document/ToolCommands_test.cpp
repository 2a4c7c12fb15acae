// The commands that open the general tools: the dispatcher's tool ids and
// the document's own tool commands with their update handlers.

#include <gtest/gtest.h>

#include "document/CEditTriInfoDlg.h"
#include "document/COGLPickDlg.h"
#include "document/CORVADispatcher.h"
#include "document/CObjInformationDlg.h"
#include "document/CRectZoomDlg.h"
#include "document/CSetDisplayFlagsDlg.h"
#include "document/CSetRotationPointDlg.h"
#include "document/CommandIds.h"
#include "document/ToolCommands.h"
#include "objects/ObjectTestSupport.h"
#include "support/DispatchProbe.h"
#include "support/ToolTestSupport.h"

namespace {

namespace cmd = orvena::document::cmd;
using orvena::document::CmdUI;
using orvena::document::CommandTarget;
using orvena::test::TestObject;

// The commands are registered afresh for each test against the fixture's own document, so a test
// reaches them by id alone. tools is declared before target, so the document exists first and is
// destroyed after the command table that was set up on it.
class ToolCommandsTest : public ::testing::Test {
protected:
    ToolCommandsTest() { orvena::document::RegisterToolCommands(tools.doc, target); }

    // The update handler writes its verdict into a fresh CmdUI. The lookup result is dereferenced
    // unchecked, so id must be one that has been bound in target; Run has the same precondition.
    bool Enabled(int id)
    {
        CmdUI ui(id);
        (*target.FindUpdateHandler(id))(ui);
        return ui.enable;
    }
    void Run(int id) { (*target.FindHandler(id))(); }

    orvena::test::ToolDocument tools;
    CommandTarget target;
};

TEST_F(ToolCommandsTest, TheDispatcherOpensTheToolsOfItsIdsOnTheSelection)
{
    orvena::document::RegisterToolDispatch();
    EXPECT_FALSE(CORVADispatcher::IsRegistered(cmd::PrincipalCurvature))
        << "bound with its curvature computer by the analysis library";
    // Lives on the stack and is never added to the document; the tools get it through m_Selection1
    // alone.
    TestObject a(kindTriMesh);
    struct Case {
        int id;
        bool shown;
    };
    for (const Case& c :
         {Case{cmd::PickingTest, true}, Case{cmd::TriangleInformation, false}, Case{cmd::DisplayFlags, true}}) {
        tools.doc.m_nCommandId = c.id;
        tools.doc.m_Selection1 = {&a};
        // Sampled before the dispatch, so that an equal count afterwards shows that opening the
        // tool asked for no redraw.
        const int updates = tools.views.updates;
        DispatchCommand(&tools.doc);
        auto* tool = dynamic_cast<CInteractionDlg*>(tools.views.Current());
        ASSERT_NE(tool, nullptr) << c.id;
        EXPECT_EQ(tool->objects, std::vector<CORVAObject*>{&a});
        EXPECT_EQ(tool->GetWindow()->IsVisible(), c.shown) << c.id;
        if (c.id == cmd::TriangleInformation)
            EXPECT_NE(dynamic_cast<CEditTriInfoDlg*>(tool), nullptr);
        else
            EXPECT_EQ(tools.views.updates, updates) << "redraw off";
        // Closes the tool before the next id is dispatched; a tool left running would keep the
        // document busy.
        tool->OnCancel();
    }
    // The dispatcher is reached through static calls and its bindings outlive the fixture, so the
    // ids bound here are taken out again for later tests.
    for (int id : {cmd::PickingTest, cmd::TriangleInformation, cmd::DisplayFlags})
        CORVADispatcher::Unregister(id);
}

TEST_F(ToolCommandsTest, ObjectInfoListsEveryObjectAndRectangularZoomNeedsAFreeDocument)
{
    EXPECT_FALSE(Enabled(cmd::ObjectInfo));
    auto* a = new TestObject(kindTriMesh);
    auto* b = new TestObject(kindLine);
    tools.doc.AddObject(nullptr, a, 0);
    tools.doc.AddObject(nullptr, b, 0);
    EXPECT_TRUE(Enabled(cmd::ObjectInfo));
    Run(cmd::ObjectInfo);
    auto* info = dynamic_cast<CObjInformationDlg*>(tools.views.Current());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->documentObjects, (std::vector<CORVAObject*>{a, b}));
    EXPECT_TRUE(info->GetWindow()->IsVisible());
    // A tool runs: the busy document refuses the zoom and the other tools.
    EXPECT_FALSE(Enabled(cmd::RectangularZoom));
    EXPECT_FALSE(Enabled(cmd::ObjectInfo));
    info->OnCancel();
    EXPECT_TRUE(Enabled(cmd::RectangularZoom));
    Run(cmd::RectangularZoom);
    EXPECT_NE(dynamic_cast<CRectZoomDlg*>(tools.views.Current()), nullptr);
    tools.views.Current()->Cancel();
}

TEST_F(ToolCommandsTest, SetRotationPointTakesTheVisibleCloudsAndMeshesLockedOnesIncluded)
{
    auto* line = new TestObject(kindLine);
    tools.doc.AddObject(nullptr, line, 0);
    EXPECT_FALSE(Enabled(cmd::SetRotationPoint));
    // Run does not ask Enabled first, so the handler itself has to find nothing pickable and open
    // no tool.
    Run(cmd::SetRotationPoint);
    EXPECT_EQ(tools.views.Current(), nullptr) << "nothing to pick on";

    auto* mesh = new TestObject(kindTriMesh);
    auto* locked = new TestObject(kindPtCloud);
    auto* hidden = new TestObject(kindPointCloud);
    for (TestObject* o : {mesh, locked, hidden})
        tools.doc.AddObject(nullptr, o, 0);
    // A lock does not take an object out of the pick list, while hiding does: of the four objects
    // the mesh and the locked cloud remain, in document order.
    locked->m_nLockFlag = 1;
    hidden->SetVisible(0);
    EXPECT_TRUE(Enabled(cmd::SetRotationPoint));
    Run(cmd::SetRotationPoint);
    auto* tool = dynamic_cast<CSetRotationPointDlg*>(tools.views.Current());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->objects, (std::vector<CORVAObject*>{mesh, locked}));
    tool->OnCancel();
}

TEST_F(ToolCommandsTest, PointDistanceGoesThroughTheSelectionStepToTheDispatcher)
{
    int runs = 0;
    // The probe stands in for the real tool and captures runs by reference, so it has to be
    // unregistered before this test returns.
    orvena::test::BindProbe(cmd::PointDistance3D, [&](CORVADoc& doc) {
        ++runs;
        EXPECT_EQ(doc.m_nSelectionSlot, 1);
        EXPECT_EQ(doc.m_Selection1.size(), 1u);
    });
    EXPECT_FALSE(Enabled(cmd::PointDistance3D));
    // One mesh and one line: the line is no candidate, so the mesh is the sole choice and the
    // selection step can fill m_Selection1 without asking.
    tools.doc.AddObject(nullptr, new TestObject(kindTriMesh), 0);
    tools.doc.AddObject(nullptr, new TestObject(kindLine), 0);
    EXPECT_TRUE(Enabled(cmd::PointDistance3D));
    EXPECT_TRUE(Enabled(cmd::PointDistance2D));
    Run(cmd::PointDistance3D);
    EXPECT_EQ(runs, 1) << "a single mesh runs at once";
    EXPECT_EQ(tools.doc.m_nCommandId, cmd::PointDistance3D);
    CORVADispatcher::Unregister(cmd::PointDistance3D);
}

}   // namespace
