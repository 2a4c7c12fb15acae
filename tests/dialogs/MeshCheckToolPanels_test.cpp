// The panels of the mesh check and repair tools under Xvfb: their controls
// found by id, the user's clicks reaching the tool, OK and the close box
// ending it.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include "DialogsTestSupport.h"
#include "dialogs/CToolPanel.h"
#include "document/meshtools/CCheckMeshDlg.h"
#include "document/meshtools/CDrawSTLNormalsDlg.h"
#include "document/meshtools/CRepairMeshDlg.h"
#include "document/meshtools/FillHoleDlg.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "platform_qt/DialogBase.h"
#include "support/MeshShapes.h"

namespace {

using orvena::dialogs::CQtToolWindow;
using orvena::dialogs::CToolPanel;
using orvena::test::Find;
using orvena::test::PanelDocument;
using orvena::ui::ControlName;

// Unqualified calls in this file reach this helper, since the shared one in orvena::test is not
// imported by a using line. The tests store the plain pointer in a QPointer to notice its
// deletion.
CToolPanel* PanelOf(CInteractionDlg* tool)
{
    auto* window = dynamic_cast<CQtToolWindow*>(tool->GetWindow());
    return window ? window->Panel() : nullptr;
}

class MeshToolPanelTest : public ::testing::Test {
protected:
    // Copies the shape to the heap for the document and names it once it has been added.
    CObjTriMesh* AddMesh(const CObjTriMesh& shape)
    {
        auto* mesh = new CObjTriMesh(shape);
        tools.doc.AddObject(nullptr, mesh, 0);
        mesh->SetName("Jaw");
        return mesh;
    }
    // The event loop deletes the ended tools.
    void TearDown() override { orvena::test::Settle(); }
    PanelDocument tools;
};

TEST_F(MeshToolPanelTest, TheCheckMeshPanelShowsTheSummariesAndItsBoxesSwitchTheKinds)
{
    CObjTriMesh* mesh = AddMesh(orvena::test::MakeCubeWithHole(10.0f));
    // The tool switches the mesh to its own display mode while open, so the original mode is kept
    // here to check that closing restores it.
    const int mode = mesh->GetDisplayMode();
    auto* tool = new CCheckMeshDlg;
    tool->SetObjectList({mesh});
    tool->Create(CCheckMeshDlg::IDD);
    tool->ShowWindow();
    QPointer<CToolPanel> panel = PanelOf(tool);
    ASSERT_TRUE(panel);
    EXPECT_EQ(mesh->GetDisplayMode(), CCheckMeshDlg::CheckDisplayMode);
    auto* result = Find<QPlainTextEdit>(panel, CCheckMeshDlg::IDC_RESULT);
    ASSERT_NE(result, nullptr);
    // The missing face of the cube leaves a square hole, hence four open edges. The report is
    // printed on failure because a prefix check alone would not show what came instead.
    EXPECT_TRUE(result->toPlainText().startsWith("Open edges: 4\n")) << result->toPlainText().toStdString();
    auto* open = Find<QCheckBox>(panel, CCheckMeshDlg::IDC_OPEN_EDGES);
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->isChecked());
    open->click();
    // The box starts checked, so one click switches this kind off; the slot runs within click(),
    // so the tool's flag can be read straight away.
    EXPECT_EQ(tool->showKind[CCheckMeshDlg::OpenEdges], 0);
    Find<QCheckBox>(panel, CCheckMeshDlg::IDC_SHOW_MARKS)->click();
    EXPECT_EQ(tool->showMarks, 1);
    // Closes the window the way its title bar does, which has to end the tool just as a button
    // would.
    panel->close();
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(mesh->GetDisplayMode(), mode);
}

TEST_F(MeshToolPanelTest, TheFillHolesPanelListsTheHolesAndOkReplacesTheMesh)
{
    AddMesh(orvena::test::MakeCubeWithHole(10.0f));
    CObjTriMesh* mesh = static_cast<CObjTriMesh*>(tools.doc.GetObjects().GetFirst());
    auto* tool = new FillHoleDlg;
    tool->SetObjectList({mesh});
    tool->Create(FillHoleDlg::IDD);
    tool->ShowWindow();
    QPointer<CToolPanel> panel = PanelOf(tool);
    ASSERT_TRUE(panel);
    auto* list = Find<QListWidget>(panel, FillHoleDlg::IDC_HOLE_LIST);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "Hole0");
    list->setCurrentRow(0);
    // Selecting a row in the list is enough to tell the tool; no click has to be simulated.
    EXPECT_EQ(tool->selectedHole, 0);
    EXPECT_TRUE(Find<QLabel>(panel, FillHoleDlg::IDC_DESCRIPTION)->text().startsWith("Hole0: 4 points"));
    Find<QPushButton>(panel, FillHoleDlg::IDC_FILL_HOLE)->click();
    // Filling takes the hole off the list at once, but the object in the document is exchanged
    // when OK is clicked.
    EXPECT_EQ(list->count(), 0);
    Find<QPushButton>(panel, orvena::ui::IDOK)->click();
    EXPECT_EQ(tools.views.Current(), nullptr);
    // Fetched anew, because OK puts another object in the mesh's place and the earlier pointer no
    // longer stands for the document's content.
    auto* result = static_cast<CObjTriMesh*>(tools.doc.GetObjects().GetFirst());
    EXPECT_EQ(result->GetStatus(), "Filled");
    // The status text alone would not show that the hole is gone, so the geometry itself is
    // checked for being closed.
    EXPECT_TRUE(orvena::test::CheckMesh(*result).closed);
}

TEST_F(MeshToolPanelTest, TheRepairMeshPanelCollapsesItsSettingsAndApplies)
{
    // An intact sphere gives nothing to repair, so the counts are expected to be 0 and the mesh to
    // stay the same object.
    CObjTriMesh* mesh = AddMesh(orvena::test::MakeSphere(40, 80, 10.0f));
    auto* tool = new CRepairMeshDlg;
    tool->SetObjectList({mesh});
    tool->Create(CRepairMeshDlg::IDD);
    tool->ShowWindow();
    QPointer<CToolPanel> panel = PanelOf(tool);
    ASSERT_TRUE(panel);
    EXPECT_EQ(Find<QLabel>(panel, CRepairMeshDlg::ResultIds[0])->text(), "0");
    auto* more = Find<QPushButton>(panel, CRepairMeshDlg::IDC_MORE);
    ASSERT_NE(more, nullptr);
    // The settings are disabled while collapsed, not just out of sight; "More >>" has to enable
    // them before their values can be edited.
    EXPECT_FALSE(Find<QLineEdit>(panel, CRepairMeshDlg::IDC_SPIKE_ANGLE)->isEnabled());
    more->click();
    EXPECT_EQ(more->text(), "<< Less");
    EXPECT_TRUE(Find<QLineEdit>(panel, CRepairMeshDlg::IDC_SPIKE_ANGLE)->isEnabled());
    EXPECT_EQ(Find<QLineEdit>(panel, CRepairMeshDlg::IDC_SPIKE_ANGLE)->text(), "65");
    Find<QCheckBox>(panel, CRepairMeshDlg::CheckIds[3])->click();
    // Clicking a check box leaves its result blank until Apply has run, so an old or unmeasured
    // count is not shown. After Apply the label reads 0, which is a measured result.
    EXPECT_EQ(Find<QLabel>(panel, CRepairMeshDlg::ResultIds[3])->text(), "");
    Find<QPushButton>(panel, CRepairMeshDlg::IDC_APPLY)->click();
    EXPECT_EQ(Find<QLabel>(panel, CRepairMeshDlg::ResultIds[3])->text(), "0");
    panel->close();
    EXPECT_EQ(tools.views.Current(), nullptr);
    // Pointer equality shows that applying without any defect and then closing did not exchange
    // the mesh.
    EXPECT_EQ(tools.doc.GetObjects().GetFirst(), mesh);
    EXPECT_EQ(mesh->GetVisible(), 1);
}

TEST_F(MeshToolPanelTest, TheCheckNormalsPanelOffersTheTriangleClouds)
{
    auto* cloud = new CObjTriangCloud(0, true);
    tools.doc.AddObject(nullptr, cloud, 0);
    cloud->SetName("Scan");
    // A single point is enough to give the cloud some content; the bounding box is computed after
    // it so that it includes the point.
    cloud->AddNewPoint(0, 0, 0);
    cloud->ComputeBoundingBox();
    auto* tool = new CDrawSTLNormalsDlg;
    tool->Create(CDrawSTLNormalsDlg::IDD);
    tool->ShowWindow();
    QPointer<CToolPanel> panel = PanelOf(tool);
    ASSERT_TRUE(panel);
    auto* combo = Find<QComboBox>(panel, CDrawSTLNormalsDlg::IDC_OBJECT);
    ASSERT_NE(combo, nullptr);
    // The cloud is the document's sole object, so exactly one entry is expected.
    EXPECT_EQ(combo->count(), 1);
    // Checks that the tool proposes some length, without tying the test to a particular value.
    EXPECT_FALSE(Find<QLineEdit>(panel, CDrawSTLNormalsDlg::IDC_LENGTH)->text().isEmpty());
    // Without a name findChild returns the first label of the panel, so this asks merely whether
    // there is one.
    EXPECT_NE(panel->findChild<QLabel*>(), nullptr);
    Find<QPushButton>(panel, orvena::ui::IDCANCEL)->click();
    EXPECT_EQ(tools.views.Current(), nullptr);
}

}   // namespace
