// The point moving tool and the single section tool, played through the tool
// protocol on a 100 x 100 main view at one world unit per pixel: client
// (x, y) shows world (x - 50, 50 - y); window depth 0.1 lies at z 80 and
// depth 0.01 at z 98; the eye looks down -z.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAPoint.h"
#include "document/CEditMovePointDlg.h"
#include "document/CEditOneIntersectDlg.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "document/PointToolCommands.h"
#include "mesh/dialogs/CAnaSliceObjParamDlg.h"
#include "mesh/meshing/CORVASlicing.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/grids/CObjPointCloudGrid.h"
#include "platform/StandardDialogs.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"
#include "support/TriangCloudTestSupport.h"

namespace {

namespace cmd = orvena::document::cmd;
using orvena::platform::DialogModel;

// Returns the objects in list order, so a test may index the result: an object added later stands
// behind the earlier ones, as objects[1] does for the section curve cut from objects[0].
std::vector<CORVAObject*> DocumentObjects(const CORVADoc& doc)
{
    std::vector<CORVAObject*> list;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        list.push_back(o);
    return list;
}

// Shared fixture for both tools: a document with a recording view. The tests feed mouse and key
// events straight into the tool's handlers and then read the state of the document, the view and
// the status panes.
class PointToolTest : public ::testing::Test {
protected:
    // Fixes the mapping that every pixel number below rests on. Client (71, 50), for example, is
    // world (21, 0), and (90, 30) is world (40, 20).
    PointToolTest() { main.LookDownZ(0.0f, 0.0f, 50.0f, 100, 100); }

    // An indexed cloud of three points at z = 5: (0, 0), (20, 0), (-20, 10).
    CObjPointCloud* AddIndexedCloud()
    {
        auto* cloud = new CObjPointCloud(0, 1);
        cloud->AddNewPoint(0.0f, 0.0f, 5.0f);
        cloud->AddNewPoint(20.0f, 0.0f, 5.0f);
        cloud->AddNewPoint(-20.0f, 10.0f, 5.0f);
        cloud->ComputeBoundingBox();
        tools.doc.AddObject(nullptr, cloud, 0);
        return cloud;
    }

    // The tests never delete the tool. Each ends it through Escape or OnCancel and does not use
    // the pointer afterwards, so anything to be read from the tool has to be read before that.
    CEditMovePointDlg* OpenMoveTool()
    {
        auto* tool = new CEditMovePointDlg;
        tool->Create(CInteractionDlg::EmptyTemplate);
        return tool;
    }

    // Pane 0 carries the moving tool's prompt and the coordinates of the dragged point; the
    // section tool puts its prompt in pane 1.
    std::string Status(int pane)
    {
        std::string text;
        tools.app.GetStatusText(text, pane);
        return text;
    }

    // Has to stay declared ahead of `main`: members are initialised in declaration order, and the
    // reference is bound to a view that lives inside `tools`.
    orvena::test::ToolDocument tools;
    orvena::test::RecordingView& main = tools.views.Main();
};

// ---- moving points -----------------------------------------------------------------

TEST_F(PointToolTest, MovePointsHoldsTheViewUntilEscapeAndGivesItBack)
{
    CEditMovePointDlg* tool = OpenMoveTool();
    EXPECT_EQ(tools.views.Current(), tool);
    EXPECT_EQ(main.GetInteractionMode(), 3);
    EXPECT_FALSE(main.GetAllowClearTemporary());
    // The busy count is raised once while the tool is open and has to be back at 0 after it, or
    // the document would still count as busy with no tool there.
    EXPECT_EQ(tools.doc.m_nBusy, 1);
    EXPECT_EQ(Status(0), "Use LMB to drag points, ESC to finish");

    // Escape has to undo all five things checked above: current tool, interaction mode, the ban on
    // clearing temporary markers, busy count and prompt.
    tool->OnKeyDown(VirtualKeyEscape, 1, 0);
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(main.GetInteractionMode(), 0);
    EXPECT_TRUE(main.GetAllowClearTemporary());
    EXPECT_EQ(tools.doc.m_nBusy, 0);
    EXPECT_EQ(Status(0), "Ready");
}

TEST_F(PointToolTest, DraggingAnIndexedPointMovesItInTheScreenPlaneWithoutUndo)
{
    CObjPointCloud* cloud = AddIndexedCloud();
    // This step is opened before the tool starts and must still be open after the release, which
    // is checked at the end of the drag.
    tools.doc.m_Undo.BeginStep("Earlier");
    CEditMovePointDlg* tool = OpenMoveTool();

    // The press near (20, 0) grabs the second point and marks it red.
    tool->OnLButtonDown(71, 50, MouseKeyLeft);
    EXPECT_EQ(tool->grabbedObject, cloud);
    EXPECT_EQ(tool->grabbedIndex, 1);
    // The press at (71, 50) is world (21, 0), one unit beside the point. The status shows the
    // coordinates of the grabbed point, x = 20, and not those of the press.
    EXPECT_EQ(Status(0), "(20.000000 / 0.000000 / 5.000000)");
    ASSERT_EQ(main.GetMarkerPoints().size(), 1u);
    EXPECT_FLOAT_EQ(main.GetMarkerPoints()[0].position[0], 20.0f);

    // Each step of the drag unprojects at the press depth: z stays 5.
    tool->OnMouseMove(80, 40, MouseKeyLeft);
    tool->OnMouseMove(90, 30, MouseKeyLeft);
    const CORVAPoint* p = cloud->GetPoint(1);
    // The point lands under the cursor: client (90, 30) is world (40, 20). The one unit between
    // press and point is not carried along, since adding the cursor's travel of 19 to the old x of
    // 20 would give 39.
    EXPECT_NEAR(p->x, 40.0f, 1e-4f);
    EXPECT_NEAR(p->y, 20.0f, 1e-4f);
    EXPECT_NEAR(p->z, 5.0f, 1e-4f);
    EXPECT_EQ(Status(0), "(40.000000 / 20.000000 / 5.000000)");
    ASSERT_EQ(main.GetMarkerPoints().size(), 1u) << "the marker is replaced, not added";
    EXPECT_NEAR(main.GetMarkerPoints()[0].position[1], 20.0f, 1e-4f);

    // The release ends the grab but not the tool: marker and coordinates go, the prompt returns,
    // and grabbedObject is null while the tool still waits for the next press.
    tool->OnLButtonUp(90, 30, 0);
    EXPECT_TRUE(main.GetMarkerPoints().empty());
    EXPECT_EQ(Status(0), "Use LMB to drag points, ESC to finish");
    EXPECT_EQ(tool->grabbedObject, nullptr);
    EXPECT_TRUE(tools.doc.m_Undo.IsStepOpen()) << "no undo step of its own";
    EXPECT_EQ(DocumentObjects(tools.doc).size(), 1u);
    tool->OnCancel();
}

TEST_F(PointToolTest, ReleaseRecomputesTheBoxAndDropsTheSearchGrids)
{
    CObjPointCloud* cloud = AddIndexedCloud();
    // Grids built before the drag file the point at its old place.
    cloud->GetGrid(1.0f);
    CEditMovePointDlg* tool = OpenMoveTool();
    tool->OnLButtonDown(71, 50, MouseKeyLeft);
    tool->OnMouseMove(90, 30, MouseKeyLeft);
    tool->OnLButtonUp(90, 30, 0);

    // The box is ordered minimum then maximum for each axis, so box[1] is the largest x and box[3]
    // the largest y. Before the drag these were 20 and 10; the moved point raises them to 40 and
    // 20.
    float box[6];
    cloud->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_NEAR(box[1], 40.0f, 1e-4f);
    EXPECT_NEAR(box[3], 20.0f, 1e-4f);
    CObjPointCloud near(0, 0);
    // A radius of 0.5 around the new place excludes the two unmoved points at (0, 0) and (-20,
    // 10), so a count of 1 can only mean the dragged one.
    cloud->GetGrid(1.0f)->CollectPointsInSphere(40.0f, 20.0f, 5.0f, &near, 0.5f);
    ASSERT_EQ(near.GetNumPoints(), 1) << "a grid of the old positions would not find the moved point";
    // Compares addresses, not coordinates: the search hands out the cloud's own point.
    EXPECT_EQ(near.GetPoint(0), cloud->GetPoint(1));
    tool->OnCancel();
}

TEST_F(PointToolTest, TriangleCloudCornersMoveWithTheirTrianglesAndTheBoxFollows)
{
    auto* soup = new CObjTriangCloud(0, true);
    orvena::test::FillSoup(*soup, orvena::test::CubeFacets(10.0f));
    soup->ComputeBoundingBox();
    tools.doc.AddObject(nullptr, soup, 0);
    // Builds the cached grid on purpose. Without it the check for a null cache after the release
    // would pass even if the release dropped nothing.
    soup->GetTriangleGrid();
    CEditMovePointDlg* tool = OpenMoveTool();
    // The view looks down z: the nearest corner to the line through (10, 10)
    // is the first corner listed there.
    tool->OnLButtonDown(60, 40, MouseKeyLeft);
    ASSERT_EQ(tool->grabbedObject, soup);
    // Index and z are noted while the grab lasts, because the release drops it. The z is read and
    // not written as a constant, since cube corners at different depths share the line through
    // (10, 10).
    const int index = tool->grabbedIndex;
    const float z = soup->GetPoint(index)->z;
    tool->OnMouseMove(80, 40, MouseKeyLeft);
    tool->OnLButtonUp(80, 40, 0);
    // Client (80, 40) is world (30, 10), so x goes from 10 to 30 while z keeps the depth of the
    // corner that was grabbed.
    EXPECT_NEAR(soup->GetPoint(index)->x, 30.0f, 1e-4f);
    EXPECT_NEAR(soup->GetPoint(index)->z, z, 1e-4f);
    float box[6];
    soup->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_NEAR(box[1], 30.0f, 1e-4f);
    EXPECT_EQ(soup->GetCachedTriangleGrid(), nullptr);
    tool->OnCancel();
}

TEST_F(PointToolTest, WithoutAGrabOrWithoutTheButtonNothingMoves)
{
    CObjPointCloud* cloud = AddIndexedCloud();
    cloud->SetVisible(0);
    CEditMovePointDlg* tool = OpenMoveTool();
    // Hidden objects offer no point: the press grabs nothing.
    tool->OnLButtonDown(71, 50, MouseKeyLeft);
    EXPECT_EQ(tool->grabbedObject, nullptr);
    tool->OnMouseMove(90, 30, MouseKeyLeft);
    EXPECT_FLOAT_EQ(cloud->GetPoint(1)->x, 20.0f);

    cloud->SetVisible(1);
    tool->OnLButtonDown(71, 50, MouseKeyLeft);
    // The flags argument is 0 here: the point is visible and in reach again, but a move counts as
    // a drag only while its own flags report the left button.
    tool->OnMouseMove(90, 30, 0);
    EXPECT_FLOAT_EQ(cloud->GetPoint(1)->x, 20.0f) << "a move without the left button drags nothing";
    tool->OnLButtonUp(90, 30, 0);
    tool->OnCancel();
}

// ---- the single section tool ---------------------------------------------------------

class SectionToolTest : public PointToolTest {
protected:
    // Replaces the three outlets of the section tool by recorders, so a test sees what would have
    // been handed on. Each setter returns the previous function, which is kept for the destructor.
    SectionToolTest()
    {
        savedConstructor = CEditOneIntersectDlg::SetPlaneConstructor([this](const float p[3], const float n[3]) {
            // Six numbers per call, the plane's point in 0 to 2 and its normal in 3 to 5. Index 4
            // is therefore the y part of the normal.
            constructions.push_back({p[0], p[1], p[2], n[0], n[1], n[2]});
        });
        savedProfile = CEditOneIntersectDlg::SetGreyValueProfile(
            [this](CORVAObject& stack, const float a[3], const float b[3], const float d[3]) {
                profileObjects.push_back(&stack);
                // Nine numbers per call: both end points of the line and then the direction, three
                // each.
                profiles.push_back({a[0], a[1], a[2], b[0], b[1], b[2], d[0], d[1], d[2]});
            });
        // Mode 3 runs the slicer's parameter step, which hands its slicing
        // tool the plane and the objects.
        savedOpener = CORVASlicing::SetSlicingToolOpener([this](const SlicingToolRequest& r) {
            Slice s;
            s.objects = r.objects;
            for (int k = 0; k < 3; ++k) {
                s.centre[k] = r.point[k];
                s.normal[k] = r.normal[k];
            }
            // Sampled inside the callback, because only here can it be told whether the tool was
            // still current when the slicing tool was called. After the press has returned it is
            // gone either way.
            s.toolStillCurrent = tools.views.Current() != nullptr;
            slices.push_back(s);
        });
    }
    // The recorders capture `this`, so they must not stay installed once the fixture is destroyed;
    // a later call would write into dead vectors.
    ~SectionToolTest() override
    {
        CEditOneIntersectDlg::SetPlaneConstructor(savedConstructor);
        CEditOneIntersectDlg::SetGreyValueProfile(savedProfile);
        CORVASlicing::SetSlicingToolOpener(savedOpener);
    }

    // Mode and object list are set before Create, so the tool has both from the moment it becomes
    // active.
    CEditOneIntersectDlg* Open(int mode, const std::vector<CORVAObject*>& list)
    {
        auto* tool = new CEditOneIntersectDlg;
        tool->mode = mode;
        tool->SetObjectList(list);
        tool->Create(CInteractionDlg::EmptyTemplate);
        return tool;
    }

    // A copy of the request's fields, since the request itself arrives by reference and is read
    // only during the callback.
    struct Slice {
        std::vector<CORVAObject*> objects;
        float centre[3];
        float normal[3];
        bool toolStillCurrent;
    };
    std::vector<std::vector<float>> constructions;
    std::vector<CORVAObject*> profileObjects;
    std::vector<std::vector<float>> profiles;
    std::vector<Slice> slices;

private:
    CEditOneIntersectDlg::PlaneConstructor savedConstructor;
    CEditOneIntersectDlg::GreyValueProfile savedProfile;
    CORVASlicing::SlicingToolOpener savedOpener;
};

TEST_F(SectionToolTest, ALineAcrossTheCubeCutsItOnceAndKeepsThePlane)
{
    auto* cube = new CObjTriMesh(orvena::test::MakeCube(20.0f));
    tools.doc.AddObject(nullptr, cube, 0);
    cube->SetName("Cube");
    CEditOneIntersectDlg* tool = Open(CEditOneIntersectDlg::ModeCrossSection, {cube});
    EXPECT_EQ(main.GetInteractionMode(), 1) << "no navigation while the tool lives";
    EXPECT_EQ(Status(1), "LMB to pick, RMB or ESC to cancel");

    // A line along x at y = 10, drawn from right to left.
    tool->OnLButtonDown(80, 40, MouseKeyLeft);
    EXPECT_TRUE(main.HasCachedFrame());
    // The count is taken after the first press, so the increase belongs to the mouse move alone.
    // That move has no button flag: the line follows the cursor between two separate presses,
    // unlike the drag of the moving tool.
    const int redraws = main.redraws;
    tool->OnMouseMove(60, 40, 0);
    EXPECT_GT(main.redraws, redraws);
    EXPECT_NEAR(tool->mousePosition[0], 10.0f, 1e-4f);
    EXPECT_NEAR(tool->mousePosition[2], 80.0f, 1e-3f);

    // The answer is queued before the second press because that press runs the dialog before it
    // returns.
    tools.services.ui.ExpectDialog(orvena::platform::dlg::KeepOldDataTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Cross Section");
        return true;
    });
    // Client (20, 40) is world (-30, 10); with the first press at (30, 10) the line passes over
    // the cube in both directions.
    tool->OnLButtonDown(20, 40, MouseKeyLeft);
    EXPECT_TRUE(tools.services.ui.Done());
    EXPECT_EQ(tools.views.Current(), nullptr) << "the tool closed itself";
    EXPECT_FALSE(main.HasCachedFrame());
    EXPECT_EQ(main.GetInteractionMode(), 0);
    EXPECT_EQ(Status(0), "Ready");

    const std::vector<CORVAObject*> objects = DocumentObjects(tools.doc);
    ASSERT_EQ(objects.size(), 2u);
    auto* curve = dynamic_cast<CObjPtCloud*>(objects[1]);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->GetStatus(), "Cross section 1");
    ASSERT_GT(curve->GetNumPoints(), 0);
    for (const CORVAPt& p : curve->m_vPoints)
        EXPECT_NEAR(p.y, 10.0f, 1e-4f);

    // The last section plane: through P1 = (-30, 10, 98), normal across the line.
    EXPECT_EQ(tools.app.m_bLastSectionPlane, 1);
    EXPECT_NEAR(tools.app.m_fLastSectionCentre[0], -30.0f, 1e-3f);
    EXPECT_NEAR(tools.app.m_fLastSectionCentre[1], 10.0f, 1e-3f);
    // The plane's point is the second press at depth 0.01, hence z = 98; the first press lies at z
    // = 80.
    EXPECT_NEAR(tools.app.m_fLastSectionCentre[2], 98.0f, 1e-2f);
    // The line runs from (30, 10, 80) to (-30, 10, 98), that is (-60, 0, 18). Crossed with the
    // view direction (0, 0, -1) it gives (0, -60, 0), a unit normal along y. Its sign depends on
    // the drawing direction and is left open.
    EXPECT_NEAR(std::fabs(tools.app.m_fLastSectionNormal[1]), 1.0f, 1e-5f);
    EXPECT_NEAR(tools.app.m_fLastSectionNormal[0], 0.0f, 1e-5f);
    EXPECT_NEAR(tools.app.m_fLastSectionNormal[2], 0.0f, 1e-5f);

    std::string label;
    ASSERT_EQ(tools.doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Cross Section");
    tools.doc.m_Undo.Undo();
    EXPECT_EQ(DocumentObjects(tools.doc), std::vector<CORVAObject*>{cube});
}

// Every way out before the second press, in every mode: no section, no
// construction, no profile and no slice analysis.
TEST_F(SectionToolTest, CancellingBeforeTheSecondPressGivesNothingInAnyMode)
{
    CObjPointCloud* cloud = AddIndexedCloud();
    // Right button, Escape, and the view ending the interaction mode from outside, where the
    // tool's own handlers are not called by the test.
    const std::vector<std::function<void(CEditOneIntersectDlg&)>> exits = {
        [](CEditOneIntersectDlg& t) { t.OnRButtonDown(10, 10, MouseKeyRight); },
        [](CEditOneIntersectDlg& t) { t.OnKeyDown(VirtualKeyEscape, 1, 0); },
        [this](CEditOneIntersectDlg&) { main.EndInteractionMode(true); },
    };
    // Four modes by three exits, each with and without a first press, make 24 tools opened one
    // after the other. Each must leave the view free for the next.
    for (int mode : {0, 1, 2, 3})
        for (size_t e = 0; e < exits.size(); ++e)
            for (bool firstPress : {false, true}) {
                CEditOneIntersectDlg* tool = Open(mode, {cloud});
                if (firstPress)
                    tool->OnLButtonDown(30, 30, MouseKeyLeft);
                exits[e](*tool);
                EXPECT_EQ(tools.views.Current(), nullptr) << mode << " " << e;
                EXPECT_FALSE(main.HasCachedFrame());
                EXPECT_EQ(main.GetInteractionMode(), 0);
            }
    EXPECT_TRUE(tools.services.ui.Done()) << "no section dialog";
    EXPECT_EQ(DocumentObjects(tools.doc).size(), 1u);
    EXPECT_EQ(tools.app.m_bLastSectionPlane, 0);
    EXPECT_TRUE(constructions.empty());
    EXPECT_TRUE(profiles.empty());
    EXPECT_TRUE(slices.empty());
}

TEST_F(SectionToolTest, TwoPressesAtOnePlaceCutNothingAndClose)
{
    CObjPointCloud* cloud = AddIndexedCloud();
    // Both presses show world (0, 0), at z 80 and z 98, so the line runs along the view direction
    // and the cross product that gives the normal is zero. Mode 2, whose profile takes no normal,
    // is not in this loop.
    for (int mode : {0, 1, 3}) {
        CEditOneIntersectDlg* tool = Open(mode, {cloud});
        tool->OnLButtonDown(50, 50, MouseKeyLeft);
        tool->OnLButtonDown(50, 50, MouseKeyLeft);
        EXPECT_EQ(tools.views.Current(), nullptr) << mode;
    }
    EXPECT_TRUE(tools.services.ui.Done()) << "the cross section is not even asked for";
    EXPECT_EQ(DocumentObjects(tools.doc).size(), 1u);
    EXPECT_EQ(tools.app.m_bLastSectionPlane, 0);
    EXPECT_TRUE(constructions.empty());
    EXPECT_TRUE(slices.empty());
}

TEST_F(SectionToolTest, SliceObjectsOpensTheSliceAnalysisOnlyOnceTheToolIsGone)
{
    CObjPointCloud* cloud = AddIndexedCloud();
    CEditOneIntersectDlg* tool = Open(CEditOneIntersectDlg::ModeSliceAnalysis, {cloud});
    tool->OnLButtonDown(50, 70, MouseKeyLeft);
    bool asked = false;
    // The handler captures `asked` by reference, which holds because the dialog runs within the
    // second press below, inside this scope.
    tools.services.ui.ExpectDialog(CAnaSliceObjParamDlg::IDD, [&](orvena::platform::DialogModel& m) {
        asked = true;
        EXPECT_EQ(m.Title(), "Slice Objects");
        EXPECT_NE(tools.views.Current(), tool) << "the parameters are asked once the tool is gone";
        return true;
    });
    // The presses at (50, 70) and (50, 30) are world (0, -20) and (0, 20), and the second one
    // closes the tool, asks for the parameters and calls the opener, in that order.
    tool->OnLButtonDown(50, 30, MouseKeyLeft);
    EXPECT_TRUE(asked);
    ASSERT_EQ(slices.size(), 1u);
    const Slice& s = slices[0];
    EXPECT_FALSE(s.toolStillCurrent);
    EXPECT_EQ(s.objects, std::vector<CORVAObject*>{cloud});
    // A line along y at x = 0: the plane x = 0 through P1 = (0, 20, 98).
    EXPECT_NEAR(s.centre[0], 0.0f, 1e-4f);
    EXPECT_NEAR(s.centre[1], 20.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(s.normal[0]), 1.0f, 1e-5f);
    EXPECT_NEAR(s.normal[1], 0.0f, 1e-5f);
    EXPECT_TRUE(tools.services.ui.Done());
    EXPECT_EQ(tools.app.m_bLastSectionPlane, 0) << "only the cross section keeps the plane";
}

TEST_F(SectionToolTest, TheProfileAndTheConstructionGetTheDrawnLine)
{
    CObjPointCloud* cloud = AddIndexedCloud();
    CEditOneIntersectDlg* tool = Open(CEditOneIntersectDlg::ModeGreyValueProfile, {cloud});
    tool->OnLButtonDown(40, 50, MouseKeyLeft);
    tool->OnLButtonDown(60, 50, MouseKeyLeft);
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(profileObjects[0], cloud);
    const std::vector<float>& p = profiles[0];
    // P0 = (-10, 0, 80), P1 = (10, 0, 98), unit direction P1 -> P2 = -z.
    const float expected[9] = {-10.0f, 0.0f, 80.0f, 10.0f, 0.0f, 98.0f, 0.0f, 0.0f, -1.0f};
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(p[static_cast<size_t>(k)], expected[k], 1e-2f) << k;
    EXPECT_EQ(tools.views.Current(), nullptr);

    // The profile tool has closed itself after its second press, so the pointer is free for a new
    // tool in another mode.
    tool = Open(CEditOneIntersectDlg::ModeConstructPlane, {cloud});
    tool->OnLButtonDown(40, 50, MouseKeyLeft);
    tool->OnLButtonDown(60, 50, MouseKeyLeft);
    ASSERT_EQ(constructions.size(), 1u);
    // The constructed plane passes through the second press at x = 10. Its normal lies along y,
    // because the line runs in x and z only.
    EXPECT_NEAR(constructions[0][0], 10.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(constructions[0][4]), 1.0f, 1e-5f);
    EXPECT_TRUE(slices.empty());
}

TEST_F(SectionToolTest, CancelInTheSliceParametersOpensNothingAndWithoutTheSlicingToolTheLogSaysSo)
{
    CObjPointCloud* cloud = AddIndexedCloud();
    CEditOneIntersectDlg* tool = Open(CEditOneIntersectDlg::ModeSliceAnalysis, {cloud});
    tool->OnLButtonDown(50, 70, MouseKeyLeft);
    // Returning false answers the dialog with Cancel; the tool is already closed by then and stays
    // closed.
    tools.services.ui.ExpectDialog(CAnaSliceObjParamDlg::IDD, [](orvena::platform::DialogModel&) { return false; });
    tool->OnLButtonDown(50, 30, MouseKeyLeft);
    EXPECT_TRUE(slices.empty());
    EXPECT_EQ(tools.views.Current(), nullptr);

    // With no opener installed the parameters are still asked for, and only after they are
    // accepted does the log report the lack. The destructor puts the saved opener back.
    CORVASlicing::SetSlicingToolOpener(nullptr);
    tools.CaptureLog();
    tool = Open(CEditOneIntersectDlg::ModeSliceAnalysis, {cloud});
    tool->OnLButtonDown(50, 70, MouseKeyLeft);
    tools.services.ui.ExpectDialog(CAnaSliceObjParamDlg::IDD, [](orvena::platform::DialogModel&) { return true; });
    tool->OnLButtonDown(50, 30, MouseKeyLeft);
    EXPECT_NE(tools.LogText().find("Slicing tool: not installed"), std::string::npos);
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_TRUE(tools.services.ui.Done());
}

TEST_F(SectionToolTest, TheDispatcherOpensEachToolOnTheSelection)
{
    orvena::document::RegisterPointToolDispatch();
    CObjPointCloud* cloud = AddIndexedCloud();
    struct Case {
        int id;
        int mode;   // -1: the point moving tool
    };
    for (const Case& c : {Case{cmd::MovePoints, -1}, Case{cmd::CrossSectionTool, 0}, Case{cmd::SliceObjects, 3},
                          Case{cmd::GreyvalueProfile, 2}}) {
        tools.doc.m_nCommandId = c.id;
        tools.doc.m_Selection1 = {cloud};
        // Taken before the dispatch, so the comparison below shows that opening a tool adds no
        // update of the views.
        const int updates = tools.views.updates;
        DispatchCommand(&tools.doc);
        auto* tool = dynamic_cast<CInteractionDlg*>(tools.views.Current());
        ASSERT_NE(tool, nullptr) << c.id;
        EXPECT_EQ(tool->objects, std::vector<CORVAObject*>{cloud});
        EXPECT_EQ(tool->GetTemplateId(), CInteractionDlg::EmptyTemplate);
        EXPECT_FALSE(tool->GetWindow()->IsVisible());
        EXPECT_EQ(tools.views.updates, updates) << "redraw off";
        if (c.mode < 0) {
            EXPECT_NE(dynamic_cast<CEditMovePointDlg*>(tool), nullptr);
        } else {
            auto* section = dynamic_cast<CEditOneIntersectDlg*>(tool);
            ASSERT_NE(section, nullptr);
            EXPECT_EQ(section->mode, c.mode);
        }
        // Each tool is cancelled before the next command, which keeps the cases independent and
        // shows that opening slices nothing.
        tool->OnCancel();
    }
    EXPECT_TRUE(slices.empty());
    // The registrations belong to the dispatcher, not to this fixture, so the test takes back the
    // four it used.
    for (int id : {cmd::MovePoints, cmd::CrossSectionTool, cmd::SliceObjects, cmd::GreyvalueProfile})
        CORVADispatcher::Unregister(id);
}

}   // namespace
