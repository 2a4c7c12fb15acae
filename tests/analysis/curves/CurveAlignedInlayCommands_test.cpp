// The curve-aligned inlay detection's commands through the dispatcher: 33202
// and 33209 open the detection's debug viewer with the level slices as its
// plane sections and change nothing; 33208 on several objects detects on
// each of them in one undo step, and hands a single object to the route the
// tools set.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/curves/CPreplineDlg.h"
#include "analysis/curves/PrepLineCommands.h"
#include "document/CORVADispatcher.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "prepline/dialogs/CPLInlayDebugDlg.h"
#include "support/CavityShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::CavityShape;

// A document that holds one cavity twice, as a cloud and as a mesh, with the prep-line commands
// registered. The cloud is added first, and the tests rely on both objects starting with an empty
// status.
struct CurveAlignedCommands : ::testing::Test {
    CurveAlignedCommands()
    {
        cloud = new CObjPtCloud(orvena::test::MakeCavityCloud(CavityShape{}, 0.05f));
        cloud->SetName("Cavity");
        cloud->ComputeBoundingBox();
        mesh = new CObjTriMesh(orvena::test::MakeCavityMesh(CavityShape{}, 0.05f));
        mesh->SetName("Cavity mesh");
        mesh->ComputeBoundingBox();
        tools.doc.AddObject(nullptr, cloud, 0);
        tools.doc.AddObject(nullptr, mesh, 0);
        orvena::analysis::RegisterPrepLineDispatch();
    }
    ~CurveAlignedCommands() override
    {
        // The route is global and the tests' lambdas capture their local variables by reference.
        // Left installed, it would refer to variables of a test that has ended.
        orvena::analysis::SetSingleObjectInlayRoute({});
        for (const int id :
             {orvena::analysis::DetectInlayCurveAlignedSections, orvena::analysis::DetectInlayCurveAlignedPrepline,
              orvena::analysis::DetectInlayCurveAlignedDebug})
            CORVADispatcher::Unregister(id);
    }
    // Sets the selection and the command, dispatches, and leaves in updates the number of view
    // updates this one call caused, so that tests can compare it with small fixed numbers.
    void Dispatch(int command, std::vector<CORVAObject*> selection)
    {
        tools.doc.m_Selection1 = std::move(selection);
        tools.doc.m_nCommandId = command;
        const int before = tools.views.updates;
        DispatchCommand(&tools.doc);
        updates = tools.views.updates - before;
        EXPECT_TRUE(tools.services.ui.Done());
    }
    // Gives one entry per object in document order, so a single comparison checks how many objects
    // there are as well as their roles. Two empty strings mean the document is as the fixture
    // built it.
    std::vector<std::string> Statuses() const
    {
        std::vector<std::string> out;
        for (CORVAObject* o = tools.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            out.push_back(o->GetStatus());
        return out;
    }

    orvena::test::ToolDocument tools;
    CObjPtCloud* cloud = nullptr;
    CObjTriMesh* mesh = nullptr;
    // The view updates of the last dispatch.
    int updates = 0;
};

TEST_F(CurveAlignedCommands, DebugCommandsOpenTheViewerAndChangeNothing)
{
    for (const int command :
         {orvena::analysis::DetectInlayCurveAlignedSections, orvena::analysis::DetectInlayCurveAlignedDebug}) {
        // Names the command in a failure message, since both pass through the same checks.
        SCOPED_TRACE(command);
        Dispatch(command, {cloud});
        // The viewer's own update as it opens, and the case's.
        EXPECT_EQ(updates, 2);
        auto* viewer = dynamic_cast<CPLInlayDebugDlg*>(tools.views.Current());
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(viewer->GetVariant(), 2);
        EXPECT_FALSE(viewer->GetPlaneSections().empty());
        // Closes the viewer so that the next command starts with no current tool.
        viewer->OnCancel();
        EXPECT_EQ(tools.views.Current(), nullptr);
        EXPECT_EQ(Statuses(), (std::vector<std::string>{"", ""}));
        std::string label;
        // The result -1 means there is no step to undo; after a real detection the same call gives
        // 1.
        EXPECT_EQ(tools.doc.m_Undo.GetLabel(label), -1);
    }
}

TEST_F(CurveAlignedCommands, SeveralObjectsAreDetectedInOneUndoStep)
{
    int routed = 0;
    // The route just counts its calls. With two objects selected it must not be used at all.
    orvena::analysis::SetSingleObjectInlayRoute([&](CORVADoc&, int) { ++routed; });
    Dispatch(orvena::analysis::DetectInlayCurveAlignedPrepline, {cloud, mesh});
    EXPECT_EQ(routed, 0);
    EXPECT_EQ(updates, 1);
    // Two objects have become six: a jaw, a cap and a prep line for the cloud, then the same three
    // for the mesh.
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"Jaw", "Cap", "Prepline", "Jaw", "Cap", "Prepline"}));
    std::string label;
    ASSERT_EQ(tools.doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Detect Prepline");
    // One undo takes back the results of both objects, which shows that they share a step.
    tools.doc.m_Undo.Undo();
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"", ""}));
}

TEST_F(CurveAlignedCommands, ASingleObjectGoesToTheRoute)
{
    // Records what the route is given: the object at the front of the selection at the time of the
    // call, and the command id.
    std::vector<std::pair<CORVAObject*, int>> routed;
    orvena::analysis::SetSingleObjectInlayRoute(
        [&](CORVADoc& doc, int command) { routed.emplace_back(doc.m_Selection1.front(), command); });
    // The tool branch returns without the view update.
    for (CORVAObject* object : {static_cast<CORVAObject*>(cloud), static_cast<CORVAObject*>(mesh)}) {
        Dispatch(orvena::analysis::DetectInlayCurveAlignedPrepline, {object});
        EXPECT_EQ(updates, 0);
    }
    ASSERT_EQ(routed.size(), 2u);
    EXPECT_EQ(routed[0].first, cloud);
    EXPECT_EQ(routed[1].first, mesh);
    // The plain number ties the named command to its id.
    EXPECT_EQ(routed[0].second, 33208);
    // The recording route detects nothing, so unchanged statuses show that the command leaves the
    // work to the route.
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"", ""}));
    // Without a route a single object is left alone.
    orvena::analysis::SetSingleObjectInlayRoute({});
    Dispatch(orvena::analysis::DetectInlayCurveAlignedPrepline, {cloud});
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(tools.views.Current(), nullptr);
}

// Stands in for the tool that opened the curve tool. It ignores the news that its child has ended,
// so closing the child sets off nothing further.
class StubCaller : public CInteractionDlg {
public:
    StubCaller() : CInteractionDlg(EmptyTemplate) {}
    void OnChildToolEnded(int, int) override {}
};

TEST_F(CurveAlignedCommands, CurveToolTypeTwoOpensWithTheDetectedLine)
{
    StubCaller caller;
    tools.views.Main().LookDownZ(0.0f, 0.0f, 6.0f, 400, 400);
    auto* tool = new CPreplineDlg;
    // The token observes the tool without keeping it alive. It has to be taken before OnCancel,
    // since the pointer can't be used to ask afterwards.
    const auto token = tool->LifeToken();
    // Type, caller and object list are set before Create, because the line is expected to be there
    // as soon as Create returns.
    tool->SetCurveType(2);
    tool->parentTool = &caller;
    tool->SetObjectList({mesh});
    tool->Create(CPreplineDlg::TemplateId);
    EXPECT_TRUE(tools.services.ui.Done()) << "no failure message";
    // Checked before the distance, because closeness to the rim says little about a curve with
    // hardly any points.
    ASSERT_GT(tool->m_pWorkingCurve->GetNumPoints(), 20);
    // Compares the curve's points with the rim of the shape the mesh was made from. The limit of
    // 0.15 is three times the 0.05 passed to both MakeCavityMesh and Rim.
    EXPECT_LT(CavityShape::MaxDistanceToLoop(tool->m_pWorkingCurve->m_vPoints, CavityShape{}.Rim(0.05f)), 0.15f);
    tool->OnCancel();
    // OnCancel destroys the tool, which is why the test has no delete for it.
    EXPECT_TRUE(token.expired());
}

}   // namespace
