// The manual hole filling tool opened by its command, under Xvfb: the panel's
// caption and buttons, a triangulation through the panel's button, and OK
// replacing the mesh by the filled copy.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPointer>

#include <vector>

#include "DialogsTestSupport.h"
#include "dialogs/CToolPanel.h"
#include "document/CORVADispatcher.h"
#include "mesh/repair/CFillHolesManualDlg.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform_qt/DialogBase.h"
#include "support/MeshShapes.h"

namespace {

using orvena::dialogs::CQtToolWindow;
using orvena::dialogs::CToolPanel;
using orvena::test::PanelDocument;
using orvena::ui::ControlName;
using Tool = CFillHolesManualDlg;

// Builds a grid mesh with a hole, finds the hole's border, selects both in the document and lets
// the dispatcher open the tool. From then on the test works through the panel: it compares the
// buttons' initial states, triangulates the hole with one click and accepts with OK. The outcome
// is read from three places, namely the tool's stage, the document's object list, where the filled
// mesh must appear, and the panel, which must be destroyed afterwards.
QAbstractButton* Button(QWidget* panel, int id) { return panel->findChild<QAbstractButton*>(ControlName(id)); }

TEST(FillHolesManualPanel, CommandOpensThePanelAndOkFillsTheHole)
{
    PanelDocument tools;
    auto* mesh = new CObjTriMesh(orvena::test::MakeGridWithHole(12, 12, 4, 4, 4, 4));
    mesh->EnsureMeshEdges();
    std::vector<CObjPtCloud*> loops;
    // Returns one loop for each boundary, so the grid's outer edge comes back along with the
    // border of the hole.
    CORVAMeshFunc().GetMeshBoundaries(*mesh, loops, 0);
    CObjPtCloud* border = nullptr;
    for (CObjPtCloud* loop : loops) {
        // The hole is 4 by 4 cells, so its border has 4 * 4 = 16 points, while the outer edge of
        // the 12 by 12 grid has 48. The loops belong to the caller, so those that do not go into
        // the document are deleted here.
        if (!border && loop->GetNumPoints() == 16)
            border = loop;
        else
            delete loop;
    }
    ASSERT_NE(border, nullptr);
    tools.doc.AddObject(nullptr, mesh, 0);
    tools.doc.AddObject(nullptr, border, 0);
    // The mesh chosen at stage 1, its hole's border at stage 2.
    tools.doc.m_Selection1 = {mesh};
    tools.doc.m_Selection2 = {border};
    tools.doc.m_nSelectionSlot = 2;
    tools.doc.m_nCommandId = 33433;
    // The selections, the slot and the command id are all set before this call, because the
    // dispatcher is given nothing but the document.
    EXPECT_TRUE(CORVADispatcher::Dispatch(tools.doc));
    auto* tool = dynamic_cast<Tool*>(tools.views.Current());
    ASSERT_NE(tool, nullptr);
    auto* window = dynamic_cast<CQtToolWindow*>(tool->GetWindow());
    ASSERT_NE(window, nullptr);
    // A QPointer turns null when the widget is destroyed, which lets the last check follow the
    // panel beyond its lifetime.
    QPointer<CToolPanel> panel = window->Panel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle().toStdString(), "Fill Hole");
    struct Expected {
        int id;
        const char* text;
        bool enabled;
    };
    // Before a patch exists there is nothing to refine, fair or step through, so those buttons are
    // off. OK is enabled from the start.
    for (const Expected& e :
         {Expected{Tool::IDC_BRIDGE, "Bridge", true}, Expected{Tool::IDC_TRIANGULATE, "MA Triangulation", true},
          Expected{Tool::IDC_REFINE, "Refinement", false}, Expected{Tool::IDC_FAIR, "Fairing", false},
          Expected{Tool::IDC_BACK, "<---", false}, Expected{Tool::IDC_FORWARD, "--->", false},
          Expected{Tool::IDC_SAVE_LOAD, "Save / Load Patch", true}, Expected{orvena::ui::IDOK, "OK", true}}) {
        QAbstractButton* button = Button(panel, e.id);
        ASSERT_NE(button, nullptr) << e.text;
        EXPECT_EQ(button->text().toStdString(), e.text);
        EXPECT_EQ(button->isEnabled(), e.enabled) << e.text;
    }
    Button(panel, Tool::IDC_TRIANGULATE)->click();
    // The click moves the tool on to stage 2, where the buttons change over: refinement becomes
    // available and triangulation is switched off.
    EXPECT_EQ(tool->GetStage(), 2);
    EXPECT_TRUE(Button(panel, Tool::IDC_REFINE)->isEnabled());
    EXPECT_FALSE(Button(panel, Tool::IDC_TRIANGULATE)->isEnabled());
    // Taken before OK, since the mesh is replaced by the filled copy and its pointer is not used
    // afterwards.
    const int triangles = mesh->GetNumTriangles();
    Button(panel, orvena::ui::IDOK)->click();
    EXPECT_EQ(tools.views.Current(), nullptr);
    // Walks the document's linked list to its first triangle mesh and passes over objects of other
    // kinds, such as the border. The loop also ends at the end of the list, hence the null check
    // after it.
    CORVAObject* filled = tools.doc.GetObjects().GetFirst();
    while (filled && filled->GetKind() != kindTriMesh)
        filled = filled->GetNext();
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(filled->GetStatus(), "Filled");
    // A border of 16 points closed without adding new ones takes 16 - 2 = 14 triangles.
    EXPECT_EQ(static_cast<CObjTriMesh*>(filled)->GetNumTriangles(), triangles + 14);
    // The tool is no longer current as soon as OK returns, but the panel may be destroyed a little
    // later, so the test waits for it.
    EXPECT_TRUE(orvena::test::WaitFor([&] { return panel.isNull(); }));
}

}   // namespace
