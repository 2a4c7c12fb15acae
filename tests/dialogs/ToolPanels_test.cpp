// The tools' panels under Xvfb, found by their control ids: docked at the
// main view, reporting the user's clicks to their tool, collapsing the
// filter, and deleted by the event loop once their tool ends.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>

#include <string>
#include <vector>

#include "DialogsTestSupport.h"
#include "dialogs/CMyComboBox.h"
#include "dialogs/CToolPanel.h"
#include "document/COGLPickDlg.h"
#include "document/CORVADispatcher.h"
#include "document/CObjInformationDlg.h"
#include "document/CObjectSelectionDlg.h"
#include "document/CSetDisplayFlagsDlg.h"
#include "objects/CObjTriMesh.h"
#include "objects/ObjectTestSupport.h"
#include "platform_qt/DialogBase.h"
#include "support/DispatchProbe.h"
#include "support/MeshShapes.h"

namespace {

using orvena::dialogs::CQtToolWindow;
using orvena::dialogs::CToolPanel;
using orvena::test::Find;
using orvena::test::PanelDocument;
using orvena::test::TestObject;
using orvena::ui::ControlName;

constexpr int ProbeCommand = 33696;   // an id without a case

// Returns null when the tool has no Qt window. The tool itself must not be null, as it is
// dereferenced first.
CToolPanel* PanelOf(CInteractionDlg* tool)
{
    auto* window = dynamic_cast<CQtToolWindow*>(tool->GetWindow());
    return window ? window->Panel() : nullptr;
}

class ToolPanelTest : public ::testing::Test {
protected:
    // Adds an object of the given kind under a readable name. Ids follow the order of adding from
    // 0, so the second object of a test is found as id 1.
    TestObject* Add(int kind, const std::string& name)
    {
        auto* o = new TestObject(kind);
        tools.doc.AddObject(nullptr, o, 0);
        o->SetName(name);
        return o;
    }
    PanelDocument tools;
};

TEST_F(ToolPanelTest, TheSelectionPanelDocksReportsClicksCollapsesAndRunsTheCommand)
{
    TestObject* a = Add(kindTriMesh, "Upper jaw");
    Add(kindTriMesh, "Lower jaw");
    TestObject* c = Add(kindLine, "Margin");
    std::vector<std::vector<CORVAObject*>> runs;
    // The probe takes the place of a real command and copies the first selection at each run. It
    // refers to the local runs, so it must be unregistered before this test returns.
    orvena::test::BindProbe(ProbeCommand, [&](CORVADoc& doc) { runs.push_back(doc.m_Selection1); });
    tools.doc.m_nCommandId = ProbeCommand;
    // Slot 1 matches m_Selection1, the selection that the probe reads.
    tools.doc.m_nSelectionSlot = 1;

    auto* dlg = new CObjectSelectionDlg;
    dlg->title = "Hide Objects";
    // The second object was added without keeping its pointer, so it is looked up by id 1. The
    // order given here is the row order of the list.
    dlg->SetCandidates({a, tools.doc.GetObjects().FindById(1), c});
    dlg->Create(CObjectSelectionDlg::IDD);
    dlg->ShowWindow();
    QPointer<CToolPanel> panel = PanelOf(dlg);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->objectName(), "dlg_324");
    EXPECT_EQ(panel->windowTitle(), "Hide Objects");
    ASSERT_TRUE(orvena::test::WaitExposed(panel));
    // The panel's position may still be changing when it is first exposed, so some event time
    // passes before the geometry is measured.
    orvena::test::Settle(60);
    // Top right of the main view: right edges flush, top one pixel above.
    const QRect view(tools.view.mapToGlobal(QPoint(0, 0)), tools.view.size());
    // QRect::right() is left + width - 1 for both rectangles, so flush edges compare equal without
    // a correction. With the view at (260, 180) and 400 wide, the right edges lie at 659 and the
    // panel's top at 179.
    EXPECT_EQ(panel->frameGeometry().right(), view.right());
    EXPECT_EQ(panel->frameGeometry().top(), view.top() - 1);

    auto* list = Find<QListWidget>(panel, CObjectSelectionDlg::IDC_LIST);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    ASSERT_EQ(list->count(), 3);
    // A list entry is the object's name followed by a pair of parentheses, which are empty for
    // this object.
    EXPECT_EQ(list->item(2)->text(), "Margin ()");

    // The filter starts collapsed; its button opens and closes it.
    auto* group = Find<QWidget>(panel, CObjectSelectionDlg::IDC_FILTER_GROUP);
    auto* filter = Find<QAbstractButton>(panel, CObjectSelectionDlg::IDC_FILTER);
    EXPECT_FALSE(group->isVisible());
    EXPECT_EQ(filter->text(), "Filter >>");
    // The collapsed height is the reference for the check that opening the filter makes the window
    // itself grow and not just its content.
    const int collapsed = panel->height();
    filter->click();
    EXPECT_TRUE(group->isVisible());
    EXPECT_EQ(filter->text(), "<< Filter");
    EXPECT_GT(panel->height(), collapsed);
    auto* show = Find<QComboBox>(panel, CObjectSelectionDlg::IDC_SHOW);
    ASSERT_EQ(show->count(), 4);
    EXPECT_EQ(show->itemText(1), "Triangle Meshes");
    filter->click();
    EXPECT_FALSE(group->isVisible());

    // A click in the list reaches the tool: the views highlight the entry.
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);
    // Selecting rows 0 and 2 must highlight exactly these two objects; the list stays in extended
    // mode, so the second choice adds to the first.
    EXPECT_EQ(tools.views.selected,
              (std::vector<uint32_t>{static_cast<uint32_t>(a->GetId()), static_cast<uint32_t>(c->GetId())}));
    // A pick in the view shows in the list, without a report back.
    const float hit[3] = {0.0f, 0.0f, 0.0f};
    // Calls the tool as the view would after a left click on the line. The pick replaces the
    // earlier selection, so row 0 is dropped and row 2 stays.
    dlg->OnObjectPicked(c, -1, -1, hit, MouseKeyLeft);
    EXPECT_FALSE(list->item(0)->isSelected());
    EXPECT_TRUE(list->item(2)->isSelected());

    Find<QAbstractButton>(panel, orvena::ui::IDOK)->click();
    ASSERT_EQ(runs.size(), 1u);
    // The command receives what was selected at the time of OK, which is the picked object and not
    // the two chosen before it.
    EXPECT_EQ(runs[0], std::vector<CORVAObject*>{c});
    EXPECT_EQ(tools.views.Current(), nullptr);
    // The panel disappears from the screen within the click, although its destruction comes later.
    EXPECT_FALSE(panel->isVisible());
    // The event loop deletes the tool and with it the panel.
    EXPECT_TRUE(orvena::test::WaitFor([&] { return panel.isNull(); }));
    CORVADispatcher::Unregister(ProbeCommand);
}

TEST_F(ToolPanelTest, TheSingleSelectionPanelHasNoSelectAllAndEscapeCancels)
{
    TestObject* a = Add(kindTriMesh, "a");
    TestObject* b = Add(kindTriMesh, "b");
    auto* dlg = new CObjectSelectionSinDlg;
    dlg->selectionType = 1;
    dlg->SetCandidates({a, b});
    dlg->Create(CObjectSelectionSinDlg::IDD);
    dlg->ShowWindow();
    QPointer<CToolPanel> panel = PanelOf(dlg);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->objectName(), "dlg_398");
    // The single-selection template has no such button, and Find reports a missing control as
    // null.
    EXPECT_EQ(Find<QAbstractButton>(panel, CObjectSelectionDlg::IDC_SELECT_ALL), nullptr);
    auto* list = Find<QListWidget>(panel, CObjectSelectionDlg::IDC_LIST);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    // In single-selection mode setting the current row also selects it, so this acts like the
    // user's click.
    list->setCurrentRow(1);
    // Reads the row through the tool's own window interface, which must agree with the Qt list.
    EXPECT_EQ(dlg->GetWindow()->GetCurrentItem(CObjectSelectionDlg::IDC_LIST), 1);
    EXPECT_EQ(tools.views.selected, std::vector<uint32_t>{static_cast<uint32_t>(b->GetId())});
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the panel, so the test does not depend on which widget has the keyboard
    // focus.
    QCoreApplication::sendEvent(panel, &escape);
    EXPECT_EQ(tools.views.Current(), nullptr);
    // Cancelling must also clear the highlight that the selection had put in the views.
    EXPECT_TRUE(tools.views.selected.empty());
    EXPECT_TRUE(orvena::test::WaitFor([&] { return panel.isNull(); }));
}

TEST_F(ToolPanelTest, TheObjectInformationPanelShowsTheCountsOfTheChosenMesh)
{
    auto* jaw = new CObjTriMesh(orvena::test::MakeCube(10.0f));
    tools.doc.AddObject(nullptr, jaw, 0);
    jaw->SetName("Jaw");
    // Overrides the context menu hook to record the position instead of opening a menu. The start
    // value (-1, -1) cannot be mistaken for a point inside the list.
    struct MenuProbe : CObjInformationDlg {
        void OnListContextMenu(int, int x, int y) override { menuAt = {x, y}; }
        std::pair<int, int> menuAt{-1, -1};
    };
    auto* dlg = new MenuProbe;
    dlg->SetObjects({jaw});
    dlg->Create(CObjInformationDlg::IDD);
    dlg->ShowWindow();
    QPointer<CToolPanel> panel = PanelOf(dlg);
    ASSERT_TRUE(panel);
    auto* report = Find<QPlainTextEdit>(panel, CObjInformationDlg::IDC_REPORT);
    ASSERT_NE(report, nullptr);
    // With no row chosen the report sums up the whole list; choosing a row below replaces it by
    // the details of that mesh.
    EXPECT_TRUE(report->toPlainText().contains("Number of Objects: 1\nTriangle Meshes: 1"));
    auto* list = Find<QListWidget>(panel, CObjInformationDlg::IDC_LIST);
    ASSERT_EQ(list->count(), 1);
    list->setCurrentRow(0);
    // A cube has 8 corners, and its 6 faces split into two triangles each give 12.
    EXPECT_TRUE(report->toPlainText().startsWith("*** Jaw:\nPoints: 8\nTriangles: 12\n"))
        << report->toPlainText().toStdString();
    EXPECT_TRUE(report->toPlainText().contains("xmax = 10.000"));

    // The list tells its tool about a right-button release.
    const QPointF at(12, 7);
    // Item views receive their mouse events on the viewport, so the event is built in its
    // coordinates. The right button is the one being released, which is why no button is listed as
    // still held.
    QMouseEvent release(QEvent::MouseButtonRelease, at, list->viewport()->mapToGlobal(at), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &release);
    EXPECT_EQ(dlg->menuAt, std::make_pair(12, 7));

    // The window's close box ends the tool.
    panel->close();
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_TRUE(orvena::test::WaitFor([&] { return panel.isNull(); }));
}

TEST_F(ToolPanelTest, AHighlightedDisplayFlagBecomesSetWhenClicked)
{
    TestObject* a = Add(kindPtCloud, "a");
    TestObject* b = Add(kindPtCloud, "b");
    // One of the two clouds carries the flag and the other does not; this mixed state is what the
    // box shows as partially checked.
    a->m_cDrawFlags = 2;
    auto* dlg = new CSetDisplayFlagsDlg;
    dlg->SetObjectList({a, b});
    dlg->Create(CSetDisplayFlagsDlg::IDD);
    dlg->ShowWindow();
    QPointer<CToolPanel> panel = PanelOf(dlg);
    ASSERT_TRUE(panel);
    auto* closed = Find<QCheckBox>(panel, CSetDisplayFlagsDlg::IDC_LINE_CLOSED);
    EXPECT_EQ(closed->checkState(), Qt::PartiallyChecked);
    // A click on a partially checked box goes to checked first, which sets the flag for both
    // clouds: a keeps 2 and b goes from 0 to 2.
    closed->click();
    EXPECT_EQ(closed->checkState(), Qt::Checked);
    EXPECT_EQ(a->m_cDrawFlags, 2);
    EXPECT_EQ(b->m_cDrawFlags, 2);
    closed->click();
    EXPECT_EQ(closed->checkState(), Qt::Unchecked);
    // The change is in the object as soon as the box is clicked, before any button ends the tool.
    EXPECT_EQ(a->m_cDrawFlags, 0);
    Find<QAbstractButton>(panel, orvena::ui::IDCANCEL)->click();
    EXPECT_EQ(tools.views.Current(), nullptr);
    // The finished tool is deleted from the event loop.
    EXPECT_TRUE(orvena::test::WaitFor([&] { return panel.isNull(); }));
}

TEST_F(ToolPanelTest, ThePickingPanelsRadioButtonsChooseTheMode)
{
    auto* dlg = new COGLPickDlg;
    dlg->Create(COGLPickDlg::IDD);
    dlg->ShowWindow();
    QPointer<CToolPanel> panel = PanelOf(dlg);
    ASSERT_TRUE(panel);
    // Picking elements on mouse movement is the mode the tool starts in.
    EXPECT_TRUE(Find<QRadioButton>(panel, COGLPickDlg::IDC_ELEMENTS_BY_MOVE)->isChecked());
    Find<QRadioButton>(panel, COGLPickDlg::IDC_OBJECTS_BY_MOVE)->click();
    EXPECT_EQ(dlg->mode, 1);
    // The radio buttons form one group, so choosing another must release the one set at the start.
    EXPECT_FALSE(Find<QRadioButton>(panel, COGLPickDlg::IDC_ELEMENTS_BY_MOVE)->isChecked());
    Find<QRadioButton>(panel, COGLPickDlg::IDC_ELEMENTS_BY_STOP)->click();
    EXPECT_EQ(dlg->mode, 3);
    // Picking when the mouse stops needs a timer to notice the pause, so one must be running in
    // this mode.
    EXPECT_EQ(tools.services.timers.Running(), 1);
    Find<QAbstractButton>(panel, orvena::ui::IDCANCEL)->click();
    // The timer has to stop with Cancel itself. Left running until the deferred deletion, it could
    // still fire for an ended tool.
    EXPECT_EQ(tools.services.timers.Running(), 0);
    EXPECT_TRUE(orvena::test::WaitFor([&] { return panel.isNull(); }));
}

// Needs no document or tool, but the widget still relies on the QApplication from the global test
// environment.
TEST(HeaderComboBox, TheFirstEntryCannotStaySelected)
{
    orvena::dialogs::CMyComboBox combo;
    combo.addItems({"Materials", "Acrylic", "Light-cured"});
    combo.setCurrentIndex(2);
    combo.setCurrentIndex(0);
    // The first entry acts as a heading: choosing index 0 lands on 1, the first real entry, and
    // does not return to the earlier choice 2.
    EXPECT_EQ(combo.currentIndex(), 1);
}

}   // namespace
