// "Match Pointclouds" on its panel, under Xvfb: the command opens it
// collapsed with its defaults, "More >>" shows the advanced groups at the
// full height and "<< Less" hides them again, a field without a number
// refuses OK with the tool left open, and Cancel changes nothing.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>

#include <string>

#include "DialogsTestSupport.h"
#include "dialogs/CToolPanel.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/CObjPtCloud.h"
#include "platform_qt/DialogBase.h"
#include "registration/alignment/CUniMatchDlg.h"
#include "registration/alignment/MatchToolCommands.h"

namespace {

using orvena::dialogs::CQtToolWindow;
using orvena::dialogs::CToolPanel;
using orvena::test::PanelDocument;
using orvena::ui::ControlName;
using Tool = CUniMatchDlg;
using orvena::test::Find;

// Fixture with two point clouds of 20 points each, laid along x at y = 0 and y = 1. The document
// receives the objects through AddObject; the fixture keeps plain pointers to compare against and
// does not delete them itself.
class UniMatchPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The dispatcher is static state that outlives a test, so the match commands are
        // registered here and TearDown takes them out again.
        orvena::registration::RegisterMatchCommands();
        for (int k = 0; k < 2; ++k) {
            auto* cloud = new CObjPtCloud;
            for (int i = 0; i < 20; ++i) {
                CORVAPt p;
                p.x = float(i);
                p.y = float(k);
                cloud->AddPoint(p);
            }
            cloud->ComputeBoundingBox();
            // The clouds get different values, 640 and 641, so a later check can tell for each one
            // whether a cancelled run altered or swapped them.
            cloud->m_nScanGridSize = 640 + k;
            tools.doc.AddObject(nullptr, cloud, 0);
            clouds.push_back(cloud);
        }
    }
    void TearDown() override
    {
        namespace cmd = orvena::document::cmd;
        for (const int id : {cmd::MatchObjects, cmd::MatchObjectsSingle, cmd::MatchScans})
            CORVADispatcher::Unregister(id);
    }
    // Starts the tool through the dispatcher, as a menu command would, and returns whatever tool
    // is current afterwards. The result is null when no tool opened or another class did, so
    // callers assert on it before use.
    Tool* Run(int command)
    {
        // Selection and command id must be in the document before Dispatch, which is handed
        // nothing but the document.
        tools.doc.m_Selection1 = clouds;
        tools.doc.m_nCommandId = command;
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(CORVADispatcher::Dispatch(tools.doc));
        return dynamic_cast<Tool*>(tools.views.Current());
    }
    // Dereferences the tool without a check, so the caller must have ruled out null. It returns
    // null when the tool's window is not a Qt tool window.
    static CToolPanel* PanelOf(Tool* tool)
    {
        auto* window = dynamic_cast<CQtToolWindow*>(tool->GetWindow());
        return window ? window->Panel() : nullptr;
    }
    PanelDocument tools;
    std::vector<CORVAObject*> clouds;
};

TEST_F(UniMatchPanelTest, OpensCollapsedAndExpandsToItsFullHeight)
{
    Tool* tool = Run(orvena::document::cmd::MatchObjects);
    ASSERT_NE(tool, nullptr);
    // QPointer turns null when Qt destroys the panel; the wait at the end of the test relies on
    // that.
    QPointer<CToolPanel> panel = PanelOf(tool);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle().toStdString(), "Match Pointclouds");
    auto* more = Find<QAbstractButton>(panel, Tool::IDC_MORE);
    EXPECT_EQ(more->text().toStdString(), "More >>");
    EXPECT_EQ(Find<QLineEdit>(panel, Tool::IDC_SEARCH_RADIUS)->text().toStdString(), "10");
    EXPECT_EQ(Find<QLineEdit>(panel, Tool::IDC_HOPPE_RADIUS)->text().toStdString(), "3.5");
    EXPECT_FALSE(Find<QGroupBox>(panel, Tool::IDC_ADVANCED_GROUP)->isEnabled());
    EXPECT_FALSE(Find<QListWidget>(panel, Tool::IDC_OBJECTS)->isEnabled());
    EXPECT_EQ(Find<QListWidget>(panel, Tool::IDC_OBJECTS)->count(), 2);
    // Taken before the first click, so the height after "<< Less" can be compared for exact
    // equality.
    const int collapsed = panel->height();
    // isHidden asks about the group's own hidden state, while isVisible would also be false if a
    // parent were not shown.
    EXPECT_TRUE(Find<QGroupBox>(panel, Tool::IDC_ADVANCED_GROUP)->isHidden());
    EXPECT_TRUE(Find<QGroupBox>(panel, Tool::IDC_FILTER_GROUP)->isHidden());

    more->click();
    EXPECT_TRUE(tool->IsExpanded());
    EXPECT_EQ(more->text().toStdString(), "<< Less");
    EXPECT_TRUE(Find<QListWidget>(panel, Tool::IDC_OBJECTS)->isEnabled());
    EXPECT_TRUE(Find<QCheckBox>(panel, Tool::IDC_FIX_ROTATIONS)->isEnabled());
    EXPECT_FALSE(Find<QGroupBox>(panel, Tool::IDC_ADVANCED_GROUP)->isHidden());
    EXPECT_FALSE(Find<QGroupBox>(panel, Tool::IDC_FILTER_GROUP)->isHidden());
    EXPECT_GT(panel->height(), collapsed);
    more->click();
    EXPECT_FALSE(tool->IsExpanded());
    EXPECT_TRUE(Find<QGroupBox>(panel, Tool::IDC_ADVANCED_GROUP)->isHidden());
    EXPECT_EQ(panel->height(), collapsed);

    Find<QAbstractButton>(panel, orvena::ui::IDCANCEL)->click();
    EXPECT_EQ(tools.views.Current(), nullptr);
    // Cancel clears the current tool at once, but the panel goes by deferred deletion, which
    // WaitFor delivers.
    EXPECT_TRUE(orvena::test::WaitFor([&] { return panel.isNull(); }));
}

TEST_F(UniMatchPanelTest, AFieldWithoutANumberKeepsTheToolOpenAndCancelChangesNothing)
{
    Tool* tool = Run(orvena::document::cmd::MatchObjectsSingle);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->m_nSingleProjections, 1);
    QPointer<CToolPanel> panel = PanelOf(tool);
    ASSERT_TRUE(panel);
    Find<QAbstractButton>(panel, Tool::IDC_MORE)->click();
    Find<QCheckBox>(panel, Tool::IDC_FIX_ROTATIONS)->setChecked(true);
    Find<QLineEdit>(panel, Tool::IDC_OVERLAP)->setText(QStringLiteral("many"));
    // The message has to be announced before the click, since the tool reports the bad entry while
    // OK is being handled; Done then confirms that it came.
    tools.services.ui.ExpectMessage("Please enter only numeric values!");
    Find<QAbstractButton>(panel, orvena::ui::IDOK)->click();
    EXPECT_TRUE(tools.services.ui.Done());
    EXPECT_EQ(tools.views.Current(), tool);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(clouds[0]->m_nScanGridSize, 640);

    Find<QAbstractButton>(panel, orvena::ui::IDCANCEL)->click();
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_TRUE(orvena::test::WaitFor([&] { return panel.isNull(); }));
    std::vector<CORVAObject*> now;
    for (CORVAObject* o = tools.doc.GetObjects().GetFirst(); o; o = o->GetNext())
        now.push_back(o);
    // Comparing pointers in document order shows that the same two objects are still there, in the
    // order they were added, with nothing inserted or removed.
    EXPECT_EQ(now, clouds);
    EXPECT_EQ(clouds[0]->m_nScanGridSize, 640);
    EXPECT_EQ(clouds[1]->m_nScanGridSize, 641);
    std::string label;
    EXPECT_EQ(tools.doc.m_Undo.GetLabel(label), -1);
}

}   // namespace
