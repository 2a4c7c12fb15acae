// The hole list tool: holes listed smallest area first, the selected hole
// filled by "Fill Hole" or by a click on its border, OK merging every patch
// into a copy that replaces the mesh in one undo step.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/CORVAString.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "document/meshtools/FillHoleDlg.h"
#include "document/meshtools/MeshToolCommands.h"
#include "document/meshtools/MeshToolFixtures.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::CheckMesh;
using orvena::test::ToolDocument;

// Runs the hole list tool over spheres with known holes and checks the list, the patches and the
// document after each step. A case adds a mesh, opens the tool and selects a row or picks a
// border, which leads to a fill. A successful fill removes the row and stores a patch, while the
// document keeps the source until OnOK. OnOK swaps in the working copy as an undoable step, and
// OnCancel only shows the source again.
class FillHoleToolTest : public ::testing::Test {
protected:
    CObjTriMesh* AddMesh(const CObjTriMesh& shape)
    {
        auto* mesh = new CObjTriMesh(shape);
        mesh->SetName("Scan");
        tools.doc.AddObject(nullptr, mesh, 0);
        return mesh;
    }
    FillHoleDlg* Open(CObjTriMesh* mesh)
    {
        auto* tool = new FillHoleDlg;
        // The mesh must be set before Create, because the tests read the finished list as soon as
        // Open returns.
        tool->SetObjectList({mesh});
        tool->Create(FillHoleDlg::IDD);
        return tool;
    }
    // Counts the rows still listed, which is the number of holes not yet filled.
    int Entries(FillHoleDlg* tool) const { return tool->GetWindow()->GetItemCount(FillHoleDlg::IDC_HOLE_LIST); }

    ToolDocument tools;
};

TEST_F(FillHoleToolTest, HolesAreListedByAreaAndTheFirstIsSelectedWhenThereAreSeveral)
{
    CObjTriMesh* mesh = AddMesh(orvena::test::meshtools::SphereWithHoles());
    FillHoleDlg* tool = Open(mesh);
    CToolWindow* w = tool->GetWindow();
    // Fatal, because the loop below indexes four rows and four borders.
    ASSERT_EQ(Entries(tool), 4);
    EXPECT_EQ(mesh->GetVisible(), 0) << "the source is hidden while the tool works";
    ASSERT_EQ(tool->GetObjectList().size(), 4u);
    // Border point counts in list order. Their sum of 35 is also the number of open edges of the
    // source mesh.
    const int points[] = {3, 4, 10, 18};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w->GetItemString(FillHoleDlg::IDC_HOLE_LIST, i), StrPrintf("Hole%d", i));
        // At opening the row and the hole number agree; once a fill removes a row they can differ.
        EXPECT_EQ(w->GetItemData(FillHoleDlg::IDC_HOLE_LIST, i), i);
        // The cast is unchecked and relies on the tool listing its borders as point clouds.
        auto* border = static_cast<CObjPtCloud*>(tool->GetObjectList()[static_cast<size_t>(i)]);
        EXPECT_EQ(border->GetNumPoints(), points[i]);
        EXPECT_EQ(border->GetDisplayMode(), dispPolyline);
        EXPECT_EQ(border->m_cDrawFlags, CObjPtCloud::drawClosed);
        if (i > 0) {
            EXPECT_LT(tool->filler.GetHoleSize(i - 1), tool->filler.GetHoleSize(i));
        }
    }
    EXPECT_EQ(tool->selectedListIndex, 0);
    EXPECT_EQ(w->GetItemText(FillHoleDlg::IDC_DESCRIPTION),
              StrPrintf("Hole0: 3 points, area = %5.3f mm^2", static_cast<double>(tool->filler.GetHoleSize(0))));
    float box[6];
    EXPECT_TRUE(tool->GetExtent(box[0], box[1], box[2], box[3], box[4], box[5]));
    EXPECT_NEAR(box[1], 10.0f, 0.01f);

    // "Fill Hole" on the selection, then a click on the largest border.
    tool->OnCommand(FillHoleDlg::IDC_FILL_HOLE, NotifyClicked);
    // A successful fill removes the row, clears the selection and empties the description, so the
    // next hole needs a new selection.
    EXPECT_EQ(Entries(tool), 3);
    EXPECT_EQ(tool->selectedListIndex, -1);
    EXPECT_EQ(w->GetItemText(FillHoleDlg::IDC_DESCRIPTION), "");
    EXPECT_EQ(tool->filledPatches.size(), 1u);
    // Nothing selected: the button does nothing.
    tool->OnCommand(FillHoleDlg::IDC_FILL_HOLE, NotifyClicked);
    EXPECT_EQ(Entries(tool), 3);
    // Hole numbers in the filler do not move up when a row disappears: the largest hole is still
    // number 3 although only three rows remain.
    CObjPtCloud* largest = tool->filler.GetHoleBoundary(3);
    const float hit[3] = {0, 0, 0};
    // The border object itself identifies the hole, so the pick passes -1 as its index and a dummy
    // position.
    tool->OnObjectPicked(largest, 0, -1, hit, 0);
    EXPECT_EQ(Entries(tool), 2);
    EXPECT_EQ(tool->filledPatches.size(), 2u);
    EXPECT_EQ(tool->GetObjectList().size(), 2u);
    // A border already filled is no longer listed: clicking it does nothing.
    tool->OnObjectPicked(largest, 0, -1, hit, 0);
    EXPECT_EQ(Entries(tool), 2);
    EXPECT_EQ(tools.doc.GetObjects().GetCount(), 1) << "no document object changes before OK";

    // OK: the patches merged, two holes left open, one undo step.
    CObjTriMesh* copy = tool->GetWorkingCopy();
    tool->OnOK();
    EXPECT_EQ(tools.views.Current(), nullptr);
    ASSERT_EQ(tools.doc.GetObjects().GetCount(), 1);
    auto* result = static_cast<CObjTriMesh*>(tools.doc.GetObjects().GetFirst());
    EXPECT_EQ(result, copy);
    EXPECT_EQ(result->GetName(), "Scan");
    EXPECT_EQ(result->GetStatus(), "Filled");
    EXPECT_EQ(result->GetVisible(), 1);
    const auto check = CheckMesh(*result);
    // Closedness is left out on purpose, as two holes are still open.
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.oriented) << check.Describe();
    // A border has as many edges as points. The holes with 3 and 18 points were filled, so those
    // with 4 and 10 leave 14 open edges.
    EXPECT_EQ(check.boundaryEdges, 4 + 10);
    EXPECT_EQ(tools.doc.m_Undo.GetStepLabel(), "Fill Hole");
    // A single Undo must bring back the original object, visible and with all 35 open edges.
    tools.doc.m_Undo.Undo();
    ASSERT_EQ(tools.doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(tools.doc.GetObjects().GetFirst(), mesh);
    EXPECT_EQ(mesh->GetVisible(), 1);
    EXPECT_EQ(CheckMesh(*mesh).boundaryEdges, 3 + 4 + 10 + 18);
}

TEST_F(FillHoleToolTest, FillingEveryHoleClosesTheMesh)
{
    CObjTriMesh* mesh = AddMesh(orvena::test::meshtools::SphereWithHoles());
    FillHoleDlg* tool = Open(mesh);
    while (Entries(tool) > 0) {
        // Taking the last row each time fills the holes from the largest to the smallest, the
        // opposite of the list order.
        tool->GetWindow()->SetCurrentItem(FillHoleDlg::IDC_HOLE_LIST, Entries(tool) - 1);
        // Changing the current row does not reach the tool by itself; the notification makes it
        // take over the selection.
        tool->OnCommand(FillHoleDlg::IDC_HOLE_LIST, NotifySelChange);
        tool->OnCommand(FillHoleDlg::IDC_FILL_HOLE, NotifyClicked);
        // Also keeps the loop finite: a failed fill shows a message and leaves its row, so the
        // count would never reach zero.
        ASSERT_TRUE(tools.services.ui.Messages().empty());
    }
    EXPECT_EQ(tool->filledPatches.size(), 4u);
    tool->OnOK();
    auto* result = static_cast<CObjTriMesh*>(tools.doc.GetObjects().GetFirst());
    const auto check = CheckMesh(*result);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.vertexManifold && check.oriented && check.noDegenerate)
        << check.Describe();
}

TEST_F(FillHoleToolTest, WithOneHoleNothingIsSelectedAndWithNoneOkGivesAnIdenticalFilledCopy)
{
    CObjTriMesh* one = AddMesh(orvena::test::meshtools::SphereWithOneHole());
    FillHoleDlg* tool = Open(one);
    EXPECT_EQ(Entries(tool), 1);
    // A lone hole is not preselected, unlike the first of several, so the button has nothing to
    // work on.
    EXPECT_EQ(tool->selectedListIndex, -1);
    EXPECT_EQ(tool->selectedHole, -1);
    tool->OnCommand(FillHoleDlg::IDC_FILL_HOLE, NotifyClicked);
    EXPECT_EQ(Entries(tool), 1) << "nothing selected, nothing filled";
    // Cancel: the source comes back, nothing changed.
    tool->OnCancel();
    EXPECT_EQ(one->GetVisible(), 1);
    EXPECT_EQ(tools.doc.GetObjects().GetFirst(), one);
    EXPECT_TRUE(tools.doc.m_Undo.IsEmpty());

    // Empties the document so that GetFirst below refers to the mesh of the second half.
    tools.doc.GetObjects().DeleteAll();
    CObjTriMesh* closed = AddMesh(orvena::test::MakeSphere(8, 12, 5.0f));
    tool = Open(closed);
    EXPECT_EQ(Entries(tool), 0);
    tool->OnOK();
    auto* result = static_cast<CObjTriMesh*>(tools.doc.GetObjects().GetFirst());
    // Without this the comparisons below could compare the mesh with itself. The source can still
    // be read after OnOK because the undo step has to bring it back.
    ASSERT_NE(result, closed);
    EXPECT_EQ(result->GetStatus(), "Filled");
    // Equal counts are required first, since the loop indexes both triangle lists with the same t.
    ASSERT_EQ(result->GetNumTriangles(), closed->GetNumTriangles());
    ASSERT_EQ(result->GetNumPoints(), closed->GetNumPoints());
    for (int t = 0; t < closed->GetNumTriangles(); ++t) {
        EXPECT_EQ(result->m_vTriangles[t].i0, closed->m_vTriangles[t].i0);
        EXPECT_EQ(result->m_vTriangles[t].i2, closed->m_vTriangles[t].i2);
    }
    tools.doc.m_Undo.Undo();
    EXPECT_EQ(tools.doc.GetObjects().GetFirst(), closed);
}

TEST_F(FillHoleToolTest, AHoleThatCannotBeClosedSaysFillingFailedAndStaysListed)
{
    // A border vertex without a finite position: no patch can be computed.
    CObjTriMesh shape = orvena::test::meshtools::SphereWithOneHole();
    // The document gets its own copy, so shape stays intact for the probe while the copy is
    // spoiled.
    CObjTriMesh* mesh = AddMesh(shape);
    {
        CORVAFillHole probe;
        probe.FindHoles(shape, -1.0f, 1);
        ASSERT_EQ(probe.GetNumHoles(), 1);
        // The tag of a border point encodes a triangle and one of its corners as 3 * triangle +
        // corner. A code of 17, for example, means triangle 5, corner 2.
        const int32_t code = probe.GetHoleBoundary(0)->m_vPoints[0].tag;
        const int v = mesh->m_vTriangles[static_cast<size_t>(code / 3)].Corner(code % 3);
        // One coordinate that is not a number is enough to spoil the patch. It has to be set
        // before Open, because the tool works on a copy of the mesh, and the hole is still found.
        mesh->m_vPoints[static_cast<size_t>(v)].x = std::nanf("");
    }
    FillHoleDlg* tool = Open(mesh);
    ASSERT_EQ(Entries(tool), 1);
    tool->GetWindow()->SetCurrentItem(FillHoleDlg::IDC_HOLE_LIST, 0);
    tool->OnCommand(FillHoleDlg::IDC_HOLE_LIST, NotifySelChange);
    // The expected message is announced before the command that raises it.
    tools.services.ui.ExpectMessage("Filling failed!");
    tool->OnCommand(FillHoleDlg::IDC_FILL_HOLE, NotifyClicked);
    EXPECT_EQ(tools.services.ui.Messages(), std::vector<std::string>{"Filling failed!"});
    // A failed fill leaves everything as it was: the row, the selection and the empty patch list,
    // with the status text back at "Ready".
    EXPECT_EQ(Entries(tool), 1);
    EXPECT_EQ(tool->selectedListIndex, 0) << "still selectable";
    EXPECT_TRUE(tool->filledPatches.empty());
    EXPECT_EQ(tools.services.status.GetText(0), "Ready");
    // OK merges nothing: the copy has the mesh's triangles.
    tool->OnOK();
    auto* result = static_cast<CObjTriMesh*>(tools.doc.GetObjects().GetFirst());
    // OnOK still replaces the mesh and sets the status even though no patch was made; only the
    // triangle count shows that nothing was merged.
    EXPECT_EQ(result->GetNumTriangles(), mesh->GetNumTriangles());
    EXPECT_EQ(result->GetStatus(), "Filled");
}

TEST_F(FillHoleToolTest, TheCommandOpensTheListOnTheSelectedMesh)
{
    // Registration comes first, since Dispatch finds the tool through the command id.
    orvena::document::RegisterMeshToolDispatch();
    CObjTriMesh* mesh = AddMesh(orvena::test::meshtools::SphereWithHoles());
    tools.doc.m_nCommandId = orvena::document::cmd::FillHolesTool;
    tools.doc.m_Selection1 = {mesh};
    EXPECT_TRUE(CORVADispatcher::Dispatch(tools.doc));
    auto* tool = dynamic_cast<FillHoleDlg*>(tools.views.Current());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tools.views.Main().GetInteractionMode(), 2) << "clicks pick the borders";
    // Cancelling must show the source again when the tool was opened by command, just as when it
    // was created directly.
    tool->OnCancel();
    EXPECT_EQ(mesh->GetVisible(), 1);
}

}   // namespace
