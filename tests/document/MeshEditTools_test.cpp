// The triangle editing and circle selection tools played through the tool
// protocol: border vertices picked into new triangles, triangles deleted or
// turned round, the circle brush placed, sized and confirmed, each commit one
// undo step and Escape nothing; and the dispatcher ids that open them.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "document/CCircleSelectDlg.h"
#include "document/CEditAddTrisDlg.h"
#include "document/CEditDelTrisDlg.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "document/MeshEditToolCommands.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CCutObjDlg.h"
#include "support/GLContext.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

namespace cmd = orvena::document::cmd;
using orvena::platform::DialogModel;
using orvena::test::CheckMesh;
using orvena::test::MakeCube;
using orvena::test::MakeCubeWithHole;
using orvena::test::MakeGrid;

// The hit position handed to OnObjectPicked. The direct picks below differ only in object, point
// index and triangle index, so one shared position is enough.
const float kHit[3] = {0.0f, 0.0f, 0.0f};

// Tools are created with new and closed through OK, Cancel, Escape or the right button. No test
// reads a tool's pointer after closing it, and new tests should keep to that.
class MeshEditToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 100 x 100 pixels over [-50, 50]²: one world unit per pixel.
        tools.views.Main().LookDownZ(0.0f, 0.0f, 50.0f, 100, 100);
    }

    // Adds a copy, so the caller's shape stays unchanged and can serve several cases. The display
    // mode is set to 3 so that the tests can see whether a result takes it over from its source.
    CObjTriMesh* AddMesh(const CObjTriMesh& shape, const std::string& name)
    {
        auto* mesh = new CObjTriMesh(shape);
        tools.doc.AddObject(nullptr, mesh, 0);
        mesh->SetName(name);
        mesh->SetDisplayMode(3);
        return mesh;
    }
    std::vector<CORVAObject*> Objects()
    {
        std::vector<CORVAObject*> list;
        for (CORVAObject* p = tools.doc.m_Objects.GetFirst(); p; p = p->GetNext())
            list.push_back(p);
        return list;
    }
    std::string UndoLabel()
    {
        std::string label;
        return tools.doc.m_Undo.GetLabel(label) == 1 ? label : std::string("<none>");
    }
    // The index of a mesh vertex by its position.
    static int32_t VertexAt(const CObjTriMesh& mesh, float x, float y, float z)
    {
        // Exact comparison works because the corners looked up here have whole coordinates of 0
        // and 1. The result is -1 when no vertex matches.
        for (int v = 0; v < mesh.GetNumPoints(); ++v) {
            const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
            if (p.x == x && p.y == y && p.z == z)
                return v;
        }
        return -1;
    }
    // A click on the border point that stands for the vertex.
    static void PickVertex(CEditAddTrisDlg* tool, int32_t vertex)
    {
        // A border point carries the index of its mesh vertex in its tag, and the two numberings
        // differ: in a 2 x 2 grid vertex 5 is border point 4. The tool is handed the point index,
        // so the cloud has to be searched for the tag.
        const CObjPtCloud& cloud = *tool->borderCloud;
        for (int i = 0; i < cloud.GetNumPoints(); ++i)
            if (cloud.m_vPoints[static_cast<size_t>(i)].tag == vertex) {
                tool->OnObjectPicked(tool->borderCloud.get(), i, -1, kHit, 0);
                return;
            }
        // This marks the test as failed but does not stop it, so the remaining picks still run.
        ADD_FAILURE() << "vertex " << vertex << " is no border point";
    }
    void AnswerCut(int mode)
    {
        // The mode is captured by value because the callback runs later, when this function has
        // already returned. Reading the model into the dialog first and writing it back keeps the
        // other fields at what the tool preset.
        tools.services.ui.ExpectDialog(CCutObjDlg::IDD, [mode](DialogModel& m) {
            CCutObjDlg d;
            d.ReadModel(m);
            d.m_nCutMode = mode;
            d.m_nKeepOldData = 0;
            m = d.MakeModel();
            return true;
        });
    }

    orvena::test::ToolDocument tools;
};

// ---- Add Triangles ---------------------------------------------------------------------------

TEST_F(MeshEditToolTest, OnlyTheOpenBorderVerticesCanBePicked)
{
    CObjTriMesh* mesh = AddMesh(MakeGrid(2, 2), "Grid");
    auto* tool = new CEditAddTrisDlg;
    tool->SetObjectList({mesh});
    tool->Create(CEditAddTrisDlg::IDD);
    EXPECT_EQ(tools.services.status.GetText(1), "LMB to pick, mouse to transform view, DoubleClick LMB to end");
    EXPECT_EQ(tools.views.Main().GetInteractionMode(), 2) << "clicks pick among the tool's objects";
    // The border cloud replaces the mesh in the tool's list, so a click can only meet points that
    // may be picked.
    ASSERT_EQ(tool->objects, std::vector<CORVAObject*>{tool->borderCloud.get()});
    std::vector<int32_t> tags;
    for (const CORVAPt& p : tool->borderCloud->m_vPoints)
        tags.push_back(p.tag);
    EXPECT_EQ(tags, (std::vector<int32_t>{0, 1, 2, 3, 5, 6, 7, 8})) << "all but the centre vertex 4";
    // Opening the tool also marks the vertices of the mesh itself: -1 on the border, 0 inside.
    EXPECT_EQ(mesh->m_vPoints[4].tag, 0);
    EXPECT_EQ(mesh->m_vPoints[0].tag, -1);
    // A point of another object, or outside the cloud, picks nothing.
    tool->OnObjectPicked(mesh, 0, 0, kHit, 0);
    // The cloud has 8 points, so index 8 is the first one past its end.
    tool->OnObjectPicked(tool->borderCloud.get(), 8, -1, kHit, 0);
    EXPECT_TRUE(tool->picks.empty());
    tool->OnCancel();
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{mesh});
    EXPECT_EQ(UndoLabel(), "<none>");
}

TEST_F(MeshEditToolTest, PicksInGroupsOfThreeCloseTheHoleInOneUndoStep)
{
    CObjTriMesh* source = AddMesh(MakeCubeWithHole(1.0f), "Cube");
    // The four corners of the open top face, in counterclockwise order seen from above.
    const int32_t a = VertexAt(*source, 0, 0, 1), b = VertexAt(*source, 1, 0, 1), c = VertexAt(*source, 1, 1, 1),
                  d = VertexAt(*source, 0, 1, 1);
    auto* tool = new CEditAddTrisDlg;
    tool->SetObjectList({source});
    tool->Create(CEditAddTrisDlg::IDD);
    // Both triangles of the top face are absent, which leaves one hole with four border edges and
    // four border vertices.
    ASSERT_EQ(tool->borderCloud->GetNumPoints(), 4);
    // A repeat inside the open group is ignored; after a complete group the
    // same vertex starts the next one. The second triangle runs against the
    // first, the orientation pass turns it round.
    PickVertex(tool, a);
    PickVertex(tool, a);
    PickVertex(tool, b);
    PickVertex(tool, b);
    PickVertex(tool, c);
    // The triangle a, d, c runs along the shared edge from c to a, just as a, b, c does.
    // Neighbours in an oriented mesh must run along a shared edge in opposite directions, so one
    // of the two has to be turned.
    PickVertex(tool, a);
    PickVertex(tool, d);
    PickVertex(tool, c);
    // An incomplete last group is dropped.
    PickVertex(tool, b);
    // Nine clicks leave seven picks, as two repeats were ignored. Seven is two groups of three and
    // one pick over, so OK builds two triangles.
    EXPECT_EQ(tool->picks, (std::vector<int32_t>{a, b, c, a, d, c, b}));
    tool->OnOK();
    EXPECT_EQ(tools.views.Current(), nullptr) << "OK closes the tool";

    const std::vector<CORVAObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    auto* result = dynamic_cast<CObjTriMesh*>(objects[0]);
    ASSERT_NE(result, nullptr);
    // The tool commits a new object and leaves the source alone, which is what lets Undo hand back
    // the same pointer with its 10 triangles.
    ASSERT_NE(result, source);
    EXPECT_EQ(result->GetNumTriangles(), 12);
    const orvena::test::MeshCheck check = CheckMesh(*result);
    EXPECT_TRUE(check.closed && check.oriented && check.edgeManifold) << check.Describe();
    EXPECT_EQ(result->GetStatus(), "Enlarged");
    EXPECT_EQ(result->GetName(), "Cube");
    EXPECT_EQ(result->GetDisplayMode(), 3);
    EXPECT_EQ(UndoLabel(), "Add Triangles");

    tools.doc.m_Undo.Undo();
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{source});
    EXPECT_EQ(source->GetNumTriangles(), 10) << "the source is as it was";
}

TEST_F(MeshEditToolTest, WithoutACompleteTriangleOkOnlyCloses)
{
    struct Case {
        CObjTriMesh shape;
        int picks;
        int borderPoints;
    };
    // The closed cube has no border, so its cloud is empty and the tool still opens. The second
    // case stops at two picks, one short of a triangle.
    for (const Case& c : {Case{MakeCube(1.0f), 0, 0}, Case{MakeCubeWithHole(1.0f), 2, 4}}) {
        CObjTriMesh* mesh = AddMesh(c.shape, "Mesh");
        auto* tool = new CEditAddTrisDlg;
        tool->SetObjectList({mesh});
        tool->Create(CEditAddTrisDlg::IDD);
        EXPECT_EQ(tool->borderCloud->GetNumPoints(), c.borderPoints);
        for (int i = 0; i < c.picks; ++i)
            tool->OnObjectPicked(tool->borderCloud.get(), i, -1, kHit, 0);
        tool->OnOK();
        EXPECT_EQ(tools.views.Current(), nullptr);
        EXPECT_EQ(Objects(), std::vector<CORVAObject*>{mesh});
        EXPECT_EQ(UndoLabel(), "<none>");
        // RemoveById only takes the mesh out of the list, so the test has to delete it. The next
        // case then starts from an empty document.
        tools.doc.m_Objects.RemoveById(mesh->GetId());
        delete mesh;
    }
}

// ---- Delete and Invert Triangles -------------------------------------------------------------

TEST_F(MeshEditToolTest, DeleteRemovesThePickedTrianglesAndKeepsTheSourceTags)
{
    CObjTriMesh* source = AddMesh(MakeCube(1.0f), "Cube");
    // The tags run from 5 to 16, so none is 0. Marks that the tool left in the source would
    // therefore show up in the comparison after Undo.
    for (size_t i = 0; i < source->m_vTriangles.size(); ++i)
        source->m_vTriangles[i].tag = static_cast<int32_t>(i) + 5;
    const std::vector<CORVAMeshTri> before = source->m_vTriangles;
    auto* tool = new CEditDelTrisDlg;
    tool->SetObjectList({source});
    tool->Create(CEditDelTrisDlg::IDD);
    EXPECT_EQ(tool->m_nAction, CEditDelTrisDlg::ActionDelete);
    // A second click takes a triangle out of the set again; picks elsewhere
    // count for nothing.
    for (int t : {2, 7, 9, 7, 40, -1})
        tool->OnObjectPicked(source, -1, t, kHit, 0);
    // Triangle 7 was clicked twice and is out again. The mesh has triangles 0 to 11, so 40 lies
    // outside it, and -1 names no triangle.
    EXPECT_EQ(tool->picked, (std::set<int32_t>{2, 9}));
    tool->OnOK();
    EXPECT_EQ(tools.views.Current(), nullptr);

    const std::vector<CORVAObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    auto* result = dynamic_cast<CObjTriMesh*>(objects[0]);
    ASSERT_TRUE(result && result != source);
    EXPECT_EQ(result->GetNumTriangles(), 10);
    // The result starts with cleared tags although the source's were 5 and above, so neither the
    // old values nor any marks are carried along.
    for (const CORVAMeshTri& t : result->m_vTriangles)
        EXPECT_EQ(t.tag, 0);
    const orvena::test::MeshCheck check = CheckMesh(*result);
    EXPECT_TRUE(check.oriented && check.edgeManifold && check.indicesInRange) << check.Describe();
    // Triangles 2 and 9 share no edge, so each leaves its own three border edges. Two neighbours
    // would have left one hole with four.
    EXPECT_EQ(check.boundaryEdges, 6) << "two separate holes of three edges";
    EXPECT_EQ(result->GetStatus(), "Trimmed");
    EXPECT_EQ(result->GetDisplayMode(), 3);
    EXPECT_EQ(UndoLabel(), "Delete Triangles");

    tools.doc.m_Undo.Undo();
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{source});
    ASSERT_EQ(source->m_vTriangles.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(source->m_vTriangles[i].tag, before[i].tag) << "no deletion mark comes back with the source";
}

TEST_F(MeshEditToolTest, InvertingATriangleTwiceInTwoRunsRestoresIt)
{
    CObjTriMesh* source = AddMesh(MakeCube(1.0f), "Cube");
    const std::vector<CORVAMeshTri> original = source->m_vTriangles;
    CObjTriMesh* current = source;
    // The second run works on the result of the first, not on the source, so the same triangle
    // index is turned round twice.
    for (int run = 0; run < 2; ++run) {
        auto* tool = new CEditDelTrisDlg;
        tool->SetObjectList({current});
        tool->Create(CEditDelTrisDlg::IDD);
        // A new tool starts with the delete action, so the action has to be changed before OK.
        tool->m_nAction = CEditDelTrisDlg::ActionInvert;
        tool->OnObjectPicked(current, -1, 4, kHit, 0);
        tool->OnOK();
        const std::vector<CORVAObject*> objects = Objects();
        ASSERT_EQ(objects.size(), 1u);
        auto* result = dynamic_cast<CObjTriMesh*>(objects[0]);
        ASSERT_TRUE(result && result != current);
        EXPECT_EQ(result->GetStatus(), "Inverted");
        EXPECT_EQ(UndoLabel(), "Invert Triangles");
        const CORVAMeshTri& t = result->m_vTriangles[4];
        const CORVAMeshTri& o = original[4];
        if (run == 0) {
            // Swapping the first two indices reverses the winding, and the stored normal has to
            // change sign with it. The turned triangle then runs along its edges in the same
            // direction as its neighbours, so the mesh no longer counts as oriented.
            EXPECT_EQ(t.i0, o.i1);
            EXPECT_EQ(t.i1, o.i0);
            EXPECT_FALSE(CheckMesh(*result).oriented);
            EXPECT_NEAR(t.nx, -o.nx, 1e-6f);
            EXPECT_NEAR(t.ny, -o.ny, 1e-6f);
            EXPECT_NEAR(t.nz, -o.nz, 1e-6f);
            EXPECT_EQ(current->m_vTriangles[4].i0, o.i0) << "the source is untouched";
        } else {
            EXPECT_EQ(t.i0, o.i0);
            EXPECT_EQ(t.i1, o.i1);
            EXPECT_TRUE(CheckMesh(*result).oriented && CheckMesh(*result).closed);
        }
        current = result;
    }
    tools.doc.m_Undo.Undo();
    ASSERT_EQ(Objects().size(), 1u);
    // After one Undo the list holds the result of the first run, with triangle 4 still turned.
    EXPECT_FALSE(CheckMesh(*static_cast<CObjTriMesh*>(Objects()[0])).oriented) << "Undo takes back the second run";
}

TEST_F(MeshEditToolTest, AnEmptySetMakesNoUndoStep)
{
    CObjTriMesh* source = AddMesh(MakeCube(1.0f), "Cube");
    for (int action : {CEditDelTrisDlg::ActionDelete, CEditDelTrisDlg::ActionInvert}) {
        auto* tool = new CEditDelTrisDlg;
        tool->SetObjectList({source});
        tool->Create(CEditDelTrisDlg::IDD);
        tool->m_nAction = action;
        tool->OnObjectPicked(source, -1, 3, kHit, 0);
        // The second click on triangle 3 takes it out again, so OK meets an empty set although
        // there were clicks.
        tool->OnObjectPicked(source, -1, 3, kHit, 0);
        tool->OnOK();
        EXPECT_EQ(tools.views.Current(), nullptr);
        EXPECT_EQ(Objects(), std::vector<CORVAObject*>{source});
        EXPECT_EQ(UndoLabel(), "<none>");
    }
    // Escape with a picked triangle leaves everything as it was too.
    auto* tool = new CEditDelTrisDlg;
    tool->SetObjectList({source});
    tool->Create(CEditDelTrisDlg::IDD);
    tool->OnObjectPicked(source, -1, 3, kHit, 0);
    // Here the set is not empty, so it is Escape itself that has to discard the pick.
    tool->OnKeyDown(VirtualKeyEscape, 1, 0);
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{source});
    EXPECT_EQ(UndoLabel(), "<none>");
}

// Clicks in the view reach both tools through the views' pick: the border
// point under the cursor, the triangle under the cursor.
TEST_F(MeshEditToolTest, ClicksInTheViewPickBorderVerticesAndTriangles)
{
    // The size matches the 100 x 100 pixels of the view from SetUp, so pixel positions mean the
    // same in both.
    orvena::test::GLContext gl{100, 100};
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    ASSERT_TRUE(gl.MakeCurrent());
    // A 4 x 4 grid over [-20, 20]²: vertex (i, j) at (-20 + 10 i, -20 + 10 j).
    CObjTriMesh grid = MakeGrid(4, 4);
    for (CORVAPt& p : grid.m_vPoints) {
        p.x = -20.0f + 10.0f * p.x;
        p.y = -20.0f + 10.0f * p.y;
    }
    // The points were moved directly, so the box has to be computed again before the mesh is
    // copied into the document.
    grid.ComputeBoundingBox();
    CObjTriMesh* mesh = AddMesh(grid, "Grid");

    auto* add = new CEditAddTrisDlg;
    add->SetObjectList({mesh});
    add->Create(CEditAddTrisDlg::IDD);
    // Pixel rows count downwards: x = 30 - 50 = -20 and y = 50 - 70 = -20.
    add->PickAndNotify(30, 70, MouseKeyLeft);   // world (-20, -20): vertex 0
    // The grid has 5 vertices in a row, so the vertex in column 2 of row 2 has the index 2 * 5 + 2
    // = 12. It lies at the origin, under pixel (50, 50).
    add->PickAndNotify(50, 50, MouseKeyLeft);   // the inner vertex 12 is no border point
    EXPECT_EQ(add->picks, std::vector<int32_t>{0});
    add->OnCancel();

    auto* del = new CEditDelTrisDlg;
    del->SetObjectList({mesh});
    del->Create(CEditDelTrisDlg::IDD);
    // The point (3, 4) lies on neither diagonal of its square, so the click meets the inside of
    // one triangle whichever way the square is divided.
    del->PickAndNotify(53, 46, MouseKeyLeft);   // world (3, 4)
    ASSERT_EQ(del->picked.size(), 1u);
    const CORVAMeshTri& t = mesh->m_vTriangles[static_cast<size_t>(*del->picked.begin())];
    // Only the centroid is checked against the square from 0 to 10, so the test does not depend on
    // the order in which the grid numbers its triangles.
    float cx = 0.0f, cy = 0.0f;
    for (int32_t v : {t.i0, t.i1, t.i2}) {
        cx += mesh->m_vPoints[static_cast<size_t>(v)].x / 3.0f;
        cy += mesh->m_vPoints[static_cast<size_t>(v)].y / 3.0f;
    }
    EXPECT_TRUE(cx > 0.0f && cx < 10.0f && cy > 0.0f && cy < 10.0f) << cx << ", " << cy;
    del->PickAndNotify(53, 46, MouseKeyLeft);
    EXPECT_TRUE(del->picked.empty());
    del->OnCancel();
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{mesh});
}

// ---- Cylinder Cut ----------------------------------------------------------------------------

TEST_F(MeshEditToolTest, TheCircleIsPlacedByTheFirstPressAndSizedByTheWheelWithinItsBounds)
{
    CObjTriMesh* mesh = AddMesh(MakeGrid(4, 4), "Grid");
    auto* tool = new CCircleSelectDlg;
    tool->SetObjectList({mesh});
    tool->Create(CInteractionDlg::EmptyTemplate);
    EXPECT_FALSE(tool->GetWindow()->IsVisible());
    EXPECT_EQ(tools.services.status.GetText(1),
              "LMB to pick/drag, mouse wheel for radius, RMB to confirm, ESC to cancel");
    EXPECT_EQ(tools.views.Main().GetInteractionMode(), 1);

    // Before the first press the wheel and the right button do nothing.
    EXPECT_TRUE(tool->OnMouseWheel(0, 120, 50, 50));
    tool->OnRButtonDown(50, 50, MouseKeyRight);
    // A radius of -1 means that no circle has been placed yet. In this state the right button must
    // not confirm, so the tool stays open.
    EXPECT_EQ(tool->radius, -1.0f);
    ASSERT_EQ(tools.views.Current(), tool);

    tool->OnLButtonDown(70, 40, MouseKeyLeft);
    EXPECT_TRUE(tools.views.Main().cachedFrame);
    EXPECT_EQ(tools.views.Main().GetInteractionMode(), 3);
    // Pixel (70, 40) is the world point (70 - 50, 50 - 40) = (20, 10).
    EXPECT_NEAR(tool->centre[0], 20.0f, 1e-3f);
    EXPECT_NEAR(tool->centre[1], 10.0f, 1e-3f);
    EXPECT_NEAR(tool->normal[2], 1.0f, 1e-6f) << "toward the eye";
    // A tenth of 100 pixels is 10 pixels, and at one unit per pixel the radius is 10 in the world.
    EXPECT_NEAR(tool->radius, 10.0f, 1e-3f) << "a tenth of the smaller side";

    // Moves drag the centre only with the left button held.
    tool->OnMouseMove(60, 50, MouseKeyLeft);
    EXPECT_NEAR(tool->centre[0], 10.0f, 1e-3f);
    tool->OnLButtonUp(55, 50, 0);
    // Releasing the button moves the centre one last time, from 10 to 5. After that a move without
    // the button leaves it alone.
    EXPECT_NEAR(tool->centre[0], 5.0f, 1e-3f);
    tool->OnMouseMove(90, 90, 0);
    EXPECT_NEAR(tool->centre[0], 5.0f, 1e-3f);

    // The steps build on each other, so radius is the value expected after this step and the ones
    // before it. What the clamp cuts off is not remembered: the third step would take 10 to -2 and
    // stops at 0, and a later notch up gives 12, not 10. The 50 notches of 6000 would add 600 and
    // stop at 50.
    struct Step {
        int delta;
        float radius;
    };
    // 12 pixels a notch; back and forth restores; clamped to [0, 50]; the
    // delta is a signed 16-bit value (0xFF88 is one notch towards the user).
    for (const Step& s : {Step{120, 22.0f}, Step{-120, 10.0f}, Step{0xFF88, 0.0f}, Step{-1200, 0.0f}, Step{120, 12.0f},
                          Step{6000, 50.0f}, Step{-120, 38.0f}}) {
        EXPECT_TRUE(tool->OnMouseWheel(0, s.delta, 50, 50)) << "the view does not zoom";
        EXPECT_NEAR(tool->radius, s.radius, 1e-3f) << s.delta;
    }
    tool->OnKeyDown(VirtualKeyEscape, 1, 0);
    EXPECT_EQ(tools.views.Current(), nullptr);
    // The cached frame is switched on by the first press, so closing the tool has to switch it off
    // again.
    EXPECT_FALSE(tools.views.Main().cachedFrame);
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{mesh}) << "Escape cuts nothing";
    EXPECT_EQ(UndoLabel(), "<none>");
    EXPECT_TRUE(tools.services.ui.Done());
}

TEST_F(MeshEditToolTest, TheRightButtonCutsAlongTheSweptCylinderInOneUndoStep)
{
    // A 40 x 40 grid of unit squares centred at the origin, seen from above.
    CObjTriMesh grid = MakeGrid(40, 40);
    // Shifting the grid by 20 puts its centre at the origin, under pixel (50, 50). It then reaches
    // from -20 to 20, so the circle of radius 10 lies wholly inside it.
    for (CORVAPt& p : grid.m_vPoints) {
        p.x -= 20.0f;
        p.y -= 20.0f;
    }
    grid.ComputeBoundingBox();
    CObjTriMesh* source = AddMesh(grid, "Grid");
    auto* tool = new CCircleSelectDlg;
    tool->SetObjectList({source});
    tool->Create(CInteractionDlg::EmptyTemplate);
    tool->OnLButtonDown(50, 50, MouseKeyLeft);
    tool->OnLButtonUp(50, 50, 0);
    ASSERT_NEAR(tool->radius, 10.0f, 1e-3f);
    // The cut dialog opens inside the right-button call, so its answer has to be waiting before
    // that call.
    AnswerCut(CCutObjDlg::ModeInside);
    tool->OnRButtonDown(50, 50, MouseKeyRight);
    EXPECT_TRUE(tools.services.ui.Done());
    EXPECT_EQ(tools.views.Current(), nullptr) << "confirming closes the tool";
    EXPECT_FALSE(tools.views.Main().cachedFrame);

    const std::vector<CORVAObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    auto* result = dynamic_cast<CObjTriMesh*>(objects[0]);
    ASSERT_TRUE(result && result != source);
    EXPECT_GT(result->GetNumTriangles(), 0);
    EXPECT_LT(result->GetNumTriangles(), source->GetNumTriangles());
    // What is left lies outside the circle, the whole triangles inside went.
    for (const CORVAMeshTri& t : result->m_vTriangles) {
        float cx = 0.0f, cy = 0.0f;
        for (int32_t v : {t.i0, t.i1, t.i2}) {
            cx += result->m_vPoints[static_cast<size_t>(v)].x / 3.0f;
            cy += result->m_vPoints[static_cast<size_t>(v)].y / 3.0f;
        }
        // The bound is 9 for a radius of 10. The margin of one unit allows for cut pieces whose
        // centroid lies just inside the circle.
        EXPECT_GT(std::hypot(cx, cy), 9.0f);
    }
    const orvena::test::MeshCheck check = CheckMesh(*result);
    // A closed mesh is not asked for: the grid has an outer border, and the cut adds another
    // around the hole.
    EXPECT_TRUE(check.indicesInRange && check.oriented && check.edgeManifold) << check.Describe();
    EXPECT_EQ(UndoLabel(), "Cut");
    tools.doc.m_Undo.Undo();
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{source});
}

TEST_F(MeshEditToolTest, AConfirmedCircleOfRadiusZeroOnlyCloses)
{
    CObjTriMesh* mesh = AddMesh(MakeGrid(4, 4), "Grid");
    auto* tool = new CCircleSelectDlg;
    tool->SetObjectList({mesh});
    tool->Create(CInteractionDlg::EmptyTemplate);
    tool->OnLButtonDown(50, 50, MouseKeyLeft);
    // Ten notches take off 120 pixels, far more than the radius of 10, so the clamp leaves exactly
    // 0 and the exact comparison below holds.
    tool->OnMouseWheel(0, -1200, 50, 50);
    ASSERT_EQ(tool->radius, 0.0f);
    // Radius 0 differs from the starting value of -1: a circle has been placed, so the right
    // button does close the tool, but there is nothing to cut.
    tool->OnRButtonDown(50, 50, MouseKeyRight);
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_TRUE(tools.services.ui.Done()) << "no cut dialog";
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{mesh});
    EXPECT_EQ(UndoLabel(), "<none>");
}

// ---- the dispatcher ---------------------------------------------------------------------------

TEST_F(MeshEditToolTest, TheDispatcherOpensEachToolOnTheSelection)
{
    // The tools are bound to their command ids by this call, so it has to come before the first
    // dispatch.
    orvena::document::RegisterMeshEditToolDispatch();
    CObjTriMesh* mesh = AddMesh(MakeCube(1.0f), "Cube");
    struct Case {
        int id;
        int templateId;
        bool shown;
        int action;   // -1: not the delete tool
    };
    for (const Case& c : {Case{cmd::AddTriangles, 385, true, -1}, Case{cmd::DeleteTriangles, 385, true, 1},
                          Case{cmd::InvertTriangles, 385, true, 0}, Case{cmd::CylinderCut, 357, false, -1}}) {
        tools.doc.m_nCommandId = c.id;
        // The selection is written straight into the document's list, which has to be filled again
        // for each command.
        tools.doc.m_Selection1 = {mesh};
        // The counter runs on over the whole loop, so each case compares it with its own value
        // from just before the dispatch.
        const int updates = tools.views.updates;
        DispatchCommand(&tools.doc);
        auto* tool = dynamic_cast<CInteractionDlg*>(tools.views.Current());
        ASSERT_NE(tool, nullptr) << c.id;
        EXPECT_EQ(tool->GetTemplateId(), c.templateId) << c.id;
        EXPECT_EQ(tool->GetWindow()->IsVisible(), c.shown) << c.id;
        EXPECT_EQ(tools.views.updates, updates) << "redraw off";
        if (c.id == cmd::AddTriangles) {
            EXPECT_NE(dynamic_cast<CEditAddTrisDlg*>(tool), nullptr);
        } else if (c.id == cmd::CylinderCut) {
            EXPECT_NE(dynamic_cast<CCircleSelectDlg*>(tool), nullptr);
            // The circle tool keeps the mesh itself in its list, unlike the tool for adding
            // triangles, which puts its border cloud there.
            EXPECT_EQ(tool->objects, std::vector<CORVAObject*>{mesh});
        }
        if (c.action >= 0) {
            auto* del = dynamic_cast<CEditDelTrisDlg*>(tool);
            ASSERT_NE(del, nullptr);
            // Deleting and inverting open the same tool class, and the command id decides which
            // action is preset.
            EXPECT_EQ(del->m_nAction, c.action);
            EXPECT_EQ(del->mesh, mesh);
        }
        // Each tool is closed before the next dispatch, so the current tool checked there is the
        // one just opened.
        tool->OnCancel();
    }
    // Bindings are held by the dispatcher class and not by the fixture, so they would stay in
    // force for later tests if they were not removed here.
    for (int id : {cmd::AddTriangles, cmd::DeleteTriangles, cmd::InvertTriangles, cmd::CylinderCut})
        CORVADispatcher::Unregister(id);
}

}   // namespace
