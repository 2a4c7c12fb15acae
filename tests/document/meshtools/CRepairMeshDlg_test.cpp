// The repair mesh tool: analysis of a copy at opening, checks run again with
// their values of the moment when ticked, "Apply" repairing then analysing,
// the ring count growing the red region, OK handing the copy to the
// document in one undo step and closing discarding it.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/CORVAString.h"
#include "core/NumericLocale.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "document/meshtools/CRepairMeshDlg.h"
#include "document/meshtools/MeshToolCommands.h"
#include "document/meshtools/MeshToolFixtures.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::CheckMesh;
using orvena::test::ToolDocument;

constexpr int kSmallHoles = 7;

class RepairMeshToolTest : public ::testing::Test {
protected:
    CObjTriMesh* AddMesh(const CObjTriMesh& shape)
    {
        auto* mesh = new CObjTriMesh(shape);
        mesh->SetName("Scan");
        tools.doc.AddObject(nullptr, mesh, 0);
        mesh->SetDisplayMode(dispShaded);
        return mesh;
    }
    CRepairMeshDlg* Open(CObjTriMesh* mesh)
    {
        auto* tool = new CRepairMeshDlg;
        tool->SetObjectList({mesh});
        tool->Create(CRepairMeshDlg::IDD);
        return tool;
    }
    static std::string Result(CRepairMeshDlg* tool, int check)
    {
        return tool->GetWindow()->GetItemText(CRepairMeshDlg::ResultIds[check - 1]);
    }
    static int Marked(const CObjTriMesh& mesh)
    {
        int n = 0;
        for (const CORVAMeshTri& t : mesh.m_vTriangles)
            n += t.tag != 0 ? 1 : 0;
        return n;
    }
    static void Toggle(CRepairMeshDlg* tool, int check)
    {
        CToolWindow* w = tool->GetWindow();
        const int id = CRepairMeshDlg::CheckIds[check - 1];
        w->SetCheck(id, w->GetCheck(id) ? 0 : 1);
        tool->OnCommand(id, NotifyClicked);
    }

    ToolDocument tools;
};

// The sphere with its holes and a small far-away triangle as a second component.
CObjTriMesh HoledSphereWithIsland()
{
    CObjTriMesh mesh = orvena::test::meshtools::SphereWithHoles();
    const int base = mesh.GetNumPoints();
    for (float x : {30.0f, 30.5f, 30.0f}) {
        CORVAPt p;
        p.x = x;
        p.y = x == 30.5f ? 0.0f : (mesh.GetNumPoints() == base ? 0.0f : 0.5f);
        mesh.m_vPoints.push_back(p);
    }
    mesh.m_vTriangles.push_back(CORVAMeshTri(base, base + 1, base + 2));
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

// The same with one sphere triangle listed twice (a redundant pair).
CObjTriMesh WithDuplicate(CObjTriMesh mesh)
{
    mesh.m_vTriangles.push_back(mesh.m_vTriangles[1000]);
    mesh.UpdateNormals();
    return mesh;
}

TEST_F(RepairMeshToolTest, ACleanMeshShowsZeroEverywhereAndTheDefaultsComeFromTheEdgeLength)
{
    CObjTriMesh* mesh = AddMesh(orvena::test::MakeSphere(40, 80, 10.0f));
    CRepairMeshDlg* tool = Open(mesh);
    CToolWindow* w = tool->GetWindow();
    for (int check = 1; check <= CORVARepairMesh::NumChecks; ++check) {
        EXPECT_EQ(w->GetCheck(CRepairMeshDlg::CheckIds[check - 1]), 1);
        EXPECT_EQ(Result(tool, check), "0") << check;
    }
    EXPECT_EQ(Marked(*tool->GetWorkingCopy()), 0);
    const float L = tool->GetWorkingCopy()->GetAverageEdgeLength();
    EXPECT_EQ(w->GetItemText(CRepairMeshDlg::IDC_COMPONENT_LIMIT),
              NumericLocale::Format("%.4f", static_cast<double>(400.0f * L * L)));
    EXPECT_EQ(w->GetItemText(CRepairMeshDlg::IDC_HOLE_LIMIT),
              NumericLocale::Format("%.4f", static_cast<double>(40.0f * L)));
    EXPECT_EQ(w->GetItemText(CRepairMeshDlg::IDC_SPIKE_ANGLE), "65");
    EXPECT_EQ(w->GetItemText(CRepairMeshDlg::IDC_ENLARGE), "3");
    EXPECT_EQ(mesh->GetVisible(), 0);

    // Collapsed at start; "More >>" expands and greys nothing, again collapses.
    EXPECT_EQ(tool->expanded, 0);
    EXPECT_FALSE(w->IsControlEnabled(CRepairMeshDlg::IDC_SPIKE_ANGLE));
    EXPECT_FALSE(w->IsControlEnabled(1615));
    tool->OnCommand(CRepairMeshDlg::IDC_MORE, NotifyClicked);
    EXPECT_EQ(tool->expanded, 1);
    EXPECT_EQ(w->GetItemText(CRepairMeshDlg::IDC_MORE), "<< Less");
    EXPECT_TRUE(w->IsControlEnabled(CRepairMeshDlg::IDC_SPIKE_ANGLE));
    EXPECT_TRUE(w->IsControlEnabled(CRepairMeshDlg::IDC_KEEP_OLD_DATA));
    tool->OnCommand(CRepairMeshDlg::IDC_MORE, NotifyClicked);
    EXPECT_EQ(w->GetItemText(CRepairMeshDlg::IDC_MORE), "More >>");

    // Closing the window discards the copy and shows the mesh again.
    tool->OnCancel();
    EXPECT_EQ(mesh->GetVisible(), 1);
    EXPECT_EQ(tools.doc.GetObjects().GetCount(), 1);
    EXPECT_TRUE(tools.doc.m_Undo.IsEmpty());
}

TEST_F(RepairMeshToolTest, ToggledChecksRunAgainWithTheValueOfTheMomentAndRingsGrowTheRegion)
{
    CObjTriMesh* mesh = AddMesh(WithDuplicate(HoledSphereWithIsland()));
    CRepairMeshDlg* tool = Open(mesh);
    CToolWindow* w = tool->GetWindow();
    EXPECT_EQ(Result(tool, 6), "1") << "the island";
    EXPECT_EQ(Result(tool, kSmallHoles), "4");
    EXPECT_NE(Result(tool, 2), "0");
    const int grown = Marked(*tool->GetWorkingCopy());

    // A ring count of 0 shows exactly the listed triangles: the island, the pair and what shares its edges.
    w->SetItemText(CRepairMeshDlg::IDC_ENLARGE, "0");
    tool->OnCommand(CRepairMeshDlg::IDC_ENLARGE, NotifyKillFocus);
    EXPECT_EQ(tool->ringCount, 0);
    const int listed = Marked(*tool->GetWorkingCopy());
    EXPECT_GE(listed, 2);
    EXPECT_LE(listed, 8) << "with the neighbours across its three-triangle edges";
    EXPECT_GT(grown, listed + 10) << "three rings of neighbours around the pair";

    // Unticked: its triangles and its text go at once; ticked: only it runs again.
    Toggle(tool, 6);
    EXPECT_EQ(Result(tool, 6), "");
    EXPECT_EQ(Marked(*tool->GetWorkingCopy()), listed - 1);
    Toggle(tool, 6);
    EXPECT_EQ(Result(tool, 6), "1");
    EXPECT_EQ(Marked(*tool->GetWorkingCopy()), listed);

    // The hole limit is read when the check is ticked: a tiny one counts no hole.
    Toggle(tool, kSmallHoles);
    w->SetItemText(CRepairMeshDlg::IDC_HOLE_LIMIT, "0.001");
    Toggle(tool, kSmallHoles);
    EXPECT_EQ(Result(tool, kSmallHoles), "0");
    // An edit that holds no number keeps the value last read from it.
    Toggle(tool, kSmallHoles);
    w->SetItemText(CRepairMeshDlg::IDC_HOLE_LIMIT, "abc");
    Toggle(tool, kSmallHoles);
    EXPECT_EQ(Result(tool, kSmallHoles), "0");
    EXPECT_FLOAT_EQ(tool->holeLength, 0.001f);
    w->SetItemText(CRepairMeshDlg::IDC_HOLE_LIMIT, "1000");
    w->SetItemText(CRepairMeshDlg::IDC_ENLARGE, "");
    Toggle(tool, kSmallHoles);
    Toggle(tool, kSmallHoles);
    EXPECT_EQ(Result(tool, kSmallHoles), "4");
    EXPECT_EQ(tool->ringCount, 0) << "an empty ring count keeps the last one";
    tool->OnCancel();
}

TEST_F(RepairMeshToolTest, ApplyRepairsThenAnalysesAndOkReplacesTheMeshInOneUndoStep)
{
    CObjTriMesh* mesh = AddMesh(HoledSphereWithIsland());
    const int triangles = mesh->GetNumTriangles();
    CRepairMeshDlg* tool = Open(mesh);
    CToolWindow* w = tool->GetWindow();
    // Spikes and self-intersections off: the repair removes the island and fills the holes.
    Toggle(tool, 4);
    Toggle(tool, 5);
    tool->OnCommand(CRepairMeshDlg::IDC_APPLY, NotifyClicked);
    EXPECT_EQ(Result(tool, 6), "0");
    EXPECT_EQ(Result(tool, kSmallHoles), "0");
    EXPECT_EQ(Result(tool, 4), "0") << "an unticked check shows 0";
    EXPECT_EQ(mesh->GetNumTriangles(), triangles) << "the mesh itself is untouched";

    w->SetCheck(CRepairMeshDlg::IDC_KEEP_OLD_DATA, 0);
    CObjTriMesh* copy = tool->GetWorkingCopy();
    tool->OnOK();
    ASSERT_EQ(tools.doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(tools.doc.GetObjects().GetFirst(), copy);
    EXPECT_EQ(copy->GetStatus(), "Repaired");
    EXPECT_EQ(copy->GetDisplayMode(), dispShaded);
    EXPECT_EQ(copy->GetName(), "Scan");
    const auto check = CheckMesh(*copy);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
    EXPECT_EQ(tools.doc.m_Undo.GetStepLabel(), "Repair Mesh");
    tools.doc.m_Undo.Undo();
    ASSERT_EQ(tools.doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(tools.doc.GetObjects().GetFirst(), mesh);
    EXPECT_EQ(mesh->GetVisible(), 1);
}

TEST_F(RepairMeshToolTest, OkWithKeepOldDataAddsTheCopyBesideTheMesh)
{
    orvena::document::RegisterMeshToolDispatch();
    tools.app.m_Settings.m_nKOD = 1;
    CObjTriMesh* mesh = AddMesh(HoledSphereWithIsland());
    tools.doc.m_nCommandId = orvena::document::cmd::RepairMeshTool;
    tools.doc.m_Selection1 = {mesh};
    EXPECT_TRUE(CORVADispatcher::Dispatch(tools.doc));
    auto* tool = dynamic_cast<CRepairMeshDlg*>(tools.views.Current());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetWindow()->GetCheck(CRepairMeshDlg::IDC_KEEP_OLD_DATA), 1);
    tool->OnOK();
    EXPECT_EQ(tools.doc.GetObjects().GetCount(), 2);
    EXPECT_EQ(mesh->GetVisible(), 1);
    tools.doc.m_Undo.Undo();
    EXPECT_EQ(tools.doc.GetObjects().GetCount(), 1);
}

}   // namespace
