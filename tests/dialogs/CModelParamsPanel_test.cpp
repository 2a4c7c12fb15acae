// The modelling parameter dialog's panel (template 346) opened by commands
// 33118 and 33119, under Xvfb, controls by id: the title, the collapsed
// panel and "More >>" with the boundary list and its filter combo, choosing
// boundaries in the list, a maximum not above 0 refused with the range
// message, and OK handing the values to the tool's opener.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>

#include <string>
#include <vector>

#include "DialogsTestSupport.h"
#include "dialogs/CToolPanel.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "modelling/C3DModelParamsDlg.h"
#include "modelling/ModellingCommands.h"
#include "modelling/ModellingDialogOpeners.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform_qt/DialogBase.h"
#include "support/MeshShapes.h"

namespace {

using orvena::dialogs::CQtToolWindow;
using orvena::dialogs::CToolPanel;
using orvena::test::Find;
using orvena::test::PanelDocument;
using orvena::ui::ControlName;
namespace cmd = orvena::document::cmd;
using Tool = C3DModelParamsDlg;

// A test puts objects into a document, dispatches a modelling command and drives the resulting
// panel by control id. The panel is not modal, so the test works on it directly after the dispatch
// and calls Settle where closing or resizing has to take effect. OK makes the tool call one of two
// opener functions registered in SetUp, which record their arguments in a global list as values of
// this type. The tests then compare that list with what was typed and selected. TearDown cancels a
// tool still open and removes the openers and commands again.
struct Opened {
    int mode;
    float maxRadius, maxMaterial;
    std::vector<CObjTriMesh*> boundaries;
};
// Global because the openers are plain functions with no access to the fixture. SetUp empties it,
// so an entry belongs to the running test.
std::vector<Opened> g_opened;

void Open2D(CORVADoc&, CObjTriMesh&, float r, float m, std::vector<CObjTriMesh*> b)
{
    // The mode is set by the opener and not by the tool, so 1 here and 2 in Open3D tell which of
    // the two was called.
    g_opened.push_back({1, r, m, b});
}
void Open3D(CORVADoc&, CObjTriMesh&, float r, float m, std::vector<CObjTriMesh*> b)
{
    g_opened.push_back({2, r, m, b});
}

class ModelParamsPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_opened.clear();
        orvena::modelling::SetModellingDialogOpeners(&Open2D, &Open3D);
        orvena::modelling::RegisterModellingCommands();
    }
    void TearDown() override
    {
        // A test that stops early leaves its tool open. The cast gives null when there is no
        // current view, so this is also right after a normal OK.
        if (auto* tool = dynamic_cast<Tool*>(tools.views.Current()))
            tool->OnCancel();
        orvena::test::Settle();
        // Done after the tool is cancelled, so the openers stay in place as long as a tool could
        // call them.
        orvena::modelling::SetModellingDialogOpeners(nullptr, nullptr);
        for (int id : {cmd::Start2DModelling, cmd::Start3DModelling})
            CORVADispatcher::Unregister(id);
    }
    CObjTriMesh* AddMesh(const char* name, int visible = 1)
    {
        // The document is given the raw pointer and the fixture does not delete the mesh; tests
        // use the returned pointer to compare identities.
        auto* mesh = new CObjTriMesh(orvena::test::MakeSquareGrid(4, 2.0f));
        mesh->ComputeBoundingBox();
        tools.doc.AddObject(nullptr, mesh, 0);
        mesh->SetName(name);
        mesh->SetVisible(visible);
        return mesh;
    }
    // Selects the object, dispatches the command and follows the current view to its Qt panel. It
    // returns null if the view, its window or the panel is not of the expected kind, so callers
    // assert the result first.
    CToolPanel* Run(int command, CORVAObject* first)
    {
        tools.doc.m_Selection1 = {first};
        tools.doc.m_nCommandId = command;
        CORVADispatcher::Dispatch(tools.doc);
        auto* tool = dynamic_cast<Tool*>(tools.views.Current());
        auto* window = tool ? dynamic_cast<CQtToolWindow*>(tool->GetWindow()) : nullptr;
        return window ? window->Panel() : nullptr;
    }
    static std::vector<std::string> Items(QListWidget* list)
    {
        std::vector<std::string> out;
        for (int i = 0; i < list->count(); ++i)
            out.push_back(list->item(i)->text().toStdString());
        return out;
    }
    PanelDocument tools;
};

TEST_F(ModelParamsPanelTest, MoreShowsTheBoundaryListWithItsFilter)
{
    CObjTriMesh* mesh = AddMesh("Jaw");
    CObjTriMesh* antagonist = AddMesh("Antagonist");
    CObjTriMesh* hidden = AddMesh("Gingiva", 0);
    // A point cloud is added as a candidate that must not appear in the list, even under "All
    // Objects".
    auto* cloud = new CObjPtCloud;
    cloud->m_vPoints.resize(2);
    tools.doc.AddObject(nullptr, cloud, 0);

    // QPointer turns null if the panel is deleted, so a later check cannot touch a destroyed
    // widget.
    QPointer<CToolPanel> panel = Run(cmd::Start2DModelling, mesh);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(orvena::test::WaitExposed(panel));
    EXPECT_EQ(panel->windowTitle().toStdString(), "2D Modeling");
    auto* more = Find<QAbstractButton>(panel, Tool::IDC_MORE);
    auto* list = Find<QListWidget>(panel, Tool::IDC_OBJECTS);
    auto* combo = Find<QComboBox>(panel, Tool::IDC_SHOW);
    auto* ignoreHidden = Find<QCheckBox>(panel, Tool::IDC_IGNORE_HIDDEN);
    ASSERT_TRUE(more && list && combo && ignoreHidden);
    EXPECT_EQ(more->text().toStdString(), "More >>");
    EXPECT_TRUE(more->isEnabled());
    EXPECT_FALSE(list->isVisible());
    // The collapsed height is measured rather than fixed, as it depends on font and style.
    const int collapsed = panel->height();

    more->click();
    orvena::test::Settle();
    EXPECT_EQ(more->text().toStdString(), "<< Less");
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(list->isEnabled());
    EXPECT_GT(panel->height(), collapsed);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0).toStdString(), "All Objects");
    EXPECT_EQ(combo->itemText(1).toStdString(), "Triangle Meshes");
    EXPECT_TRUE(ignoreHidden->isChecked());
    // Of the four objects one remains: "Jaw" is the selected mesh itself, "Gingiva" is hidden, and
    // the cloud is no mesh.
    EXPECT_EQ(Items(list), std::vector<std::string>{antagonist->GetDisplayName()});

    // The hidden mesh shows once "Ignore Hidden Objects" is off, also under "Triangle Meshes".
    ignoreHidden->click();
    EXPECT_EQ(Items(list), (std::vector<std::string>{antagonist->GetDisplayName(), hidden->GetDisplayName()}));
    combo->setCurrentIndex(1);
    EXPECT_EQ(Items(list), (std::vector<std::string>{antagonist->GetDisplayName(), hidden->GetDisplayName()}));
    // Row 1 is the hidden mesh, as the comparison above has just confirmed.
    list->item(1)->setSelected(true);

    // Collapsing keeps the choice; OK takes it.
    more->click();
    orvena::test::Settle();
    EXPECT_EQ(more->text().toStdString(), "More >>");
    EXPECT_FALSE(list->isVisible());
    Find<QLineEdit>(panel, Tool::IDC_MAX_RADIUS)->setText("4.5");
    Find<QLineEdit>(panel, Tool::IDC_MAX_MATERIAL)->setText("1.5");
    Find<QAbstractButton>(panel, orvena::ui::IDOK)->click();
    orvena::test::Settle();
    EXPECT_EQ(tools.views.Current(), nullptr);
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0].mode, 1);
    EXPECT_FLOAT_EQ(g_opened[0].maxRadius, 4.5f);
    EXPECT_FLOAT_EQ(g_opened[0].maxMaterial, 1.5f);
    // Compares pointers, so it proves that the very mesh chosen in the list arrived, although the
    // list was collapsed when OK was pressed.
    EXPECT_EQ(g_opened[0].boundaries, std::vector<CObjTriMesh*>{hidden});
}

TEST_F(ModelParamsPanelTest, MaximumNotAboveZeroIsRefusedAndMoreIsOffWithoutCandidates)
{
    CObjTriMesh* mesh = AddMesh("Jaw");
    // The document holds the selected mesh alone, which leaves no boundary to offer and so
    // disables "More >>".
    QPointer<CToolPanel> panel = Run(cmd::Start3DModelling, mesh);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowTitle().toStdString(), "3D Modeling");
    EXPECT_FALSE(Find<QAbstractButton>(panel, Tool::IDC_MORE)->isEnabled());
    Find<QLineEdit>(panel, Tool::IDC_MAX_MATERIAL)->setText("0");
    // The expected message is announced before the click that causes it. The 0 typed above lies
    // below the lower bound 0.001.
    tools.services.ui.ExpectMessage("Please enter a number between 0.001 and 1000000.000");
    Find<QAbstractButton>(panel, orvena::ui::IDOK)->click();
    EXPECT_TRUE(tools.services.ui.Done());
    // The pointer is tested again because a panel closed by mistake could have been deleted by
    // now.
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(g_opened.empty());
    // The same panel is corrected and accepted, which shows that a refusal leaves it usable.
    Find<QLineEdit>(panel, Tool::IDC_MAX_MATERIAL)->setText("2");
    Find<QAbstractButton>(panel, orvena::ui::IDOK)->click();
    orvena::test::Settle();
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0].mode, 2);
    EXPECT_FLOAT_EQ(g_opened[0].maxMaterial, 2.0f);
    EXPECT_TRUE(g_opened[0].boundaries.empty());
}

}   // namespace
