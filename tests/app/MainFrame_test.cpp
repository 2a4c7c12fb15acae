/*
 * Starts the real program once per test and drives its main window through menu actions and
 * command ids, then reads back widgets, settings, document objects and rendered pixels. Each test
 * resets the settings before StartApp, because the expected menu entries, toggle states and hidden
 * side views are those of a fresh start. Frame and document pointers are borrowed from the running
 * program, so they are used only while `running` is in scope. Action states are refreshed by a
 * menu's aboutToShow signal or by UpdateAllActions, so a test that changes something triggers one
 * of these before it reads enabled, checked or text.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QOpenGLContext>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

#include <cstdlib>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "core/CORVAMonitor.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "resources/CommandIds.h"
#include "resources/MenuResource.h"

namespace {

using namespace orvena::cmd;
using orvena::test::StartApp;

// Command ids of a menu's entries in order; 0 for a separator, -1 for a sub-menu.
std::vector<int> Ids(const QMenu* menu)
{
    std::vector<int> ids;
    // The separator test comes first, then the sub-menu test, and only plain entries are read for
    // their id. An entry without integer data also yields 0 and would look like a separator here.
    for (QAction* a : menu->actions())
        ids.push_back(a->isSeparator() ? 0 : a->menu() ? -1 : a->data().toInt());
    return ids;
}

// The index counts the menu bar's titles from 0: 0 is File, 1 Edit, 4 Display, 5 View and 6 Help.
// Inserting a top-level menu shifts these indices in the tests below.
QMenu* TopMenu(CMainFrame* frame, int index) { return frame->menuBar()->actions().at(index)->menu(); }

// A margin is used instead of an exact colour because shading changes the brightness of a red
// surface. Red must lead both other channels by more than 60: white fails, since 255 is not above
// 315, and so does a light grey of 223, 228, 232.
bool IsReddish(QRgb p) { return qRed(p) > qGreen(p) + 60 && qRed(p) > qBlue(p) + 60; }

TEST(MainFrame, ThreeViewsWithOwnContextsDrawTheMeshNamedOnTheCommandLine)
{
    orvena::test::ResetSettings();
    const auto stl = orvena::test::HomeFolder() / "cube.stl";
    // The file has to exist before StartApp, which receives its path as a command-line argument;
    // the object is expected in the document as soon as the program has started.
    orvena::test::WriteCubeStl(stl, 10.0f);
    auto running = StartApp({stl.string()});
    ASSERT_TRUE(running->started);
    CMainFrame* frame = running->app->GetMainFrame();
    CORVADoc* doc = running->app->GetDocument();

    ASSERT_EQ(doc->GetObjects().GetCount(), 1);
    CORVAObject* cube = doc->GetObjects().GetFirst();
    // The object takes the file name without its extension, while the window title below stays
    // "Untitled": an imported mesh does not name the document.
    EXPECT_EQ(cube->GetName(), "cube");
    EXPECT_EQ(cube->GetStatus(), "Imported");
    EXPECT_EQ(frame->windowTitle(), "Untitled - Lumidra base");
    EXPECT_EQ(running->app->GetRecentFiles().front(), stl.string());
    // The program-wide record points at this document and the main view.
    EXPECT_EQ(GetAfxObject()->m_pDoc, doc);
    // The cast converts the widget's pointer to its CORVAView base, the type the record holds;
    // with several base classes that address can differ from the widget's own.
    EXPECT_EQ(GetAfxObject()->m_pView, static_cast<CORVAView*>(frame->GetMainView()));

    // The side views start hidden; Split shows them, each with its own context.
    EXPECT_FALSE(frame->AreSideViewsShown());
    EXPECT_EQ(frame->GetUpperSideView(), nullptr);
    frame->resize(900, 500);
    ASSERT_TRUE(frame->ExecuteCommand(ID_SPLIT));
    ASSERT_TRUE(frame->AreSideViewsShown());
    EXPECT_EQ(CORVAView::GetUpperSideView(), static_cast<CORVAView*>(frame->GetUpperSideView()));
    const auto views = frame->GetViews();
    // A widget gets its OpenGL context and its real size only while events are processed, so the
    // context checks below must wait. The width limit rejects views that have not been laid out
    // yet.
    ASSERT_TRUE(orvena::test::WaitFor([&] {
        for (CORVAViewWidget* v : views)
            if (!v->HasValidContext() || v->width() < 20)
                return false;
        return true;
    }));
    // The contexts are distinct but belong to one share group, so OpenGL objects such as textures
    // and buffers can be used from each of them.
    EXPECT_NE(views[0]->context(), views[1]->context());
    EXPECT_NE(views[1]->context(), views[2]->context());
    EXPECT_TRUE(QOpenGLContext::areSharing(views[0]->context(), views[2]->context()));
    EXPECT_EQ(views[1]->GetViewRole(), CORVAViewWidget::UpperSideView);
    EXPECT_EQ(views[2]->GetViewRole(), CORVAViewWidget::LowerSideView);
    // Wider than high: two square side views of half the height.
    orvena::test::Settle(50);
    // The split is computed from the current sizes, so pending layout work is finished first; the
    // second wait lets the new sizes reach the views.
    frame->ArrangeSplits();
    orvena::test::Settle(50);
    // For a splitter 400 pixels high, both side views should be about 200 by 200. The tolerances
    // leave room for the splitter handles.
    const int h = frame->OuterSplitter()->height() / 2;
    EXPECT_NEAR(views[1]->height(), h, 4);
    EXPECT_NEAR(views[1]->width(), h, 8);

    cube->SetColor(0x0000FFu);   // red, red in the lowest byte
    cube->SetDisplayMode(dispShaded);
    frame->UpdateAllViews(0);
    for (CORVAViewWidget* v : views) {
        // grabFramebuffer renders the view before reading it back, so no paint event has to be
        // awaited after the colour change.
        const QImage image = v->grabFramebuffer();
        ASSERT_FALSE(image.isNull());
        // The centre pixel must hit the cube and the corner must miss it. Checking both rejects an
        // empty view as well as one filled with red.
        const QRgb centre = image.pixel(image.width() / 2, image.height() / 2);
        const QRgb corner = image.pixel(2, 2);
        EXPECT_TRUE(IsReddish(centre)) << v->objectName().toStdString() << " centre " << std::hex << centre;
        EXPECT_FALSE(IsReddish(corner)) << v->objectName().toStdString();
        // The gradient's corner colour (0.8745, 0.8941, 0.9098).
        EXPECT_NEAR(qRed(corner), 223, 3);
        // Scaled to 0..255, 0.8745 gives 223 and 0.9098 gives 232. The tolerance of 3 allows for
        // rounding and for the sample lying two pixels inside the corner.
        EXPECT_NEAR(qBlue(corner), 232, 3);
    }
    // Command 107 inverts the display: white background.
    ASSERT_TRUE(frame->ExecuteCommand(ID_TOGGLE_INVERSE));
    EXPECT_EQ(running->app->m_Settings.m_nInverse, 1);
    const QImage inverted = views[0]->grabFramebuffer();
    // The mask drops the alpha byte, so only the red, green and blue values decide whether the
    // pixel is white.
    EXPECT_EQ(inverted.pixel(2, 2) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_TRUE(IsReddish(inverted.pixel(inverted.width() / 2, inverted.height() / 2)));

    // Hidden again: the main view alone, with its logo; Arrange is greyed.
    ASSERT_TRUE(frame->ExecuteCommand(ID_SPLIT));
    EXPECT_FALSE(frame->AreSideViewsShown());
    EXPECT_EQ(frame->GetLowerSideView(), nullptr);
    EXPECT_TRUE(views[0]->GetLogo());
    // ExecuteCommand returns false for a disabled command, so the result itself shows that nothing
    // ran.
    EXPECT_FALSE(frame->ExecuteCommand(ID_ARRANGE_SPLITS));
    EXPECT_EQ(running->app->m_Settings.m_nSplit, 0);
}

TEST(MainFrame, MenusToolBarAcceleratorsAndStatusPanesFollowTheResources)
{
    orvena::test::ResetSettings();
    auto running = StartApp();
    ASSERT_TRUE(running->started);
    CMainFrame* frame = running->app->GetMainFrame();

    QStringList titles;
    for (QAction* a : frame->menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, QStringList({"&File", "&Edit", "&Objects", "&Analysis", "&Display", "&View", "&Help"}));
    QMenu* file = TopMenu(frame, 0);
    // Emitting the signal runs the menu's update without popping it up, which would put a menu on
    // the screen and grab input.
    emit file->aboutToShow();
    EXPECT_EQ(Ids(file), (std::vector<int>{ID_ORDER_NEW, ID_ORDER_OPEN, 0, ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT,
                                           ID_FILE_PRINT_SETUP, 0, ID_FILE_MRU_FILE1, 0, ID_APP_EXIT}));
    EXPECT_EQ(frame->FindAction(ID_FILE_MRU_FILE1)->text(), "Recent File");
    EXPECT_FALSE(frame->FindAction(ID_FILE_MRU_FILE1)->isEnabled());   // empty list
    EXPECT_TRUE(frame->FindAction(ID_APP_EXIT)->isEnabled());
    // Commands whose handlers come later are shown but disabled.
    EXPECT_TRUE(frame->FindAction(ID_ORDER_NEW)->isEnabled());
    // The views print.
    EXPECT_TRUE(frame->FindAction(ID_FILE_PRINT)->isEnabled());
    EXPECT_TRUE(frame->FindAction(ID_CUSTOMIZING)->isEnabled());
    QMenu* edit = TopMenu(frame, 1);
    EXPECT_EQ(Ids(edit), (std::vector<int>{ID_EDIT_UNDO, 0, ID_DELETE_OBJECTS, ID_CLEAR_ALL_OBJECTS}));
    EXPECT_EQ(frame->FindAction(ID_CLEAR_ALL_OBJECTS)->text(), "Clear All Objects\tSHIFT+DEL");
    QMenu* display = TopMenu(frame, 4);
    ASSERT_EQ(display->actions().at(0)->text(), "Rotation");
    EXPECT_EQ(Ids(display->actions().at(1)->menu()),
              (std::vector<int>{ID_VIEW_TOP, ID_VIEW_BOTTOM, ID_VIEW_LEFT, ID_VIEW_RIGHT, ID_VIEW_FRONT, ID_VIEW_BACK,
                                ID_VIEW_ISOMETRIC}));
    QMenu* view = TopMenu(frame, 5);
    emit view->aboutToShow();
    EXPECT_EQ(Ids(view), (std::vector<int>{ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, 0, ID_CUSTOMIZING, ID_OPTIONS}));
    EXPECT_TRUE(frame->FindAction(ID_OPTIONS)->isEnabled());
    EXPECT_TRUE(frame->FindAction(ID_VIEW_TOOLBAR)->isChecked());
    EXPECT_EQ(Ids(TopMenu(frame, 6)), (std::vector<int>{ID_UPDATE_LIBRARIES, 0, ID_APP_ABOUT}));

    // Tool bar 448: 32-pixel buttons in the resource's order.
    QToolBar* bar = frame->ToolBar();
    EXPECT_EQ(bar->windowTitle(), "Toolbar");
    EXPECT_EQ(bar->iconSize(), QSize(32, 32));
    std::vector<int> buttons;
    for (QAction* a : bar->actions())
        buttons.push_back(a->isSeparator() ? 0 : a->data().toInt());
    const auto expected = orvena::resources::MainToolBar();
    EXPECT_EQ(buttons, std::vector<int>(expected.begin(), expected.end()));
    for (int id : buttons) {
        if (id != 0) {
            EXPECT_FALSE(frame->FindAction(id)->icon().isNull()) << id;
        }
    }
    ASSERT_TRUE(frame->ExecuteCommand(ID_VIEW_TOOLBAR));
    // isVisibleTo leaves the frame's own visibility out of the answer, so the check depends on the
    // tool bar's state alone.
    EXPECT_FALSE(bar->isVisibleTo(frame));
    ASSERT_TRUE(frame->ExecuteCommand(ID_VIEW_TOOLBAR));
    EXPECT_TRUE(bar->isVisibleTo(frame));

    // Accelerator table 128.
    EXPECT_TRUE(frame->FindAction(ID_EDIT_UNDO)->shortcuts().contains(QKeySequence("Ctrl+Z")));
    // Undo has two keys, so the whole shortcuts() list is searched; shortcut() would return only
    // the primary one.
    EXPECT_TRUE(frame->FindAction(ID_EDIT_UNDO)->shortcuts().contains(QKeySequence("Alt+Backspace")));
    EXPECT_EQ(frame->FindAction(ID_TOGGLE_OUTPUT_WINDOW)->shortcut(), QKeySequence("Alt+2"));
    EXPECT_EQ(frame->FindAction(ID_TOGGLE_SHOW_HIDE)->shortcut(), QKeySequence("S"));
    EXPECT_EQ(frame->FindAction(ID_VIEW_ISOMETRIC)->shortcut(), QKeySequence("Ctrl+F8"));
    EXPECT_EQ(frame->FindAction(ID_PRINT_SCREEN)->shortcut(), QKeySequence("Ctrl+P"));

    // Status bar: a stretching text, a 600-pixel text and a 0..1000 progress bar of 200 pixels.
    const auto labels = frame->statusBar()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    const auto progress = frame->statusBar()->findChildren<QProgressBar*>();
    ASSERT_EQ(labels.size(), 2);
    ASSERT_EQ(progress.size(), 1);
    EXPECT_EQ(labels[0]->text(), "Ready");
    EXPECT_EQ(labels[1]->width(), 600);
    EXPECT_EQ(progress[0]->width(), 200);
    EXPECT_EQ(progress[0]->maximum(), 1000);
    running->app->SetStatusText("Working", 0);
    running->app->SetStatusText("LMB to pick", 1);
    EXPECT_EQ(labels[0]->text(), "Working");
    EXPECT_EQ(labels[1]->text(), "LMB to pick");
    // The false returned here does not mean that the value was refused: the bar shows 500, half of
    // its range, afterwards.
    EXPECT_FALSE(frame->SetProgress(500));
    EXPECT_EQ(progress[0]->value(), 500);

    // Ctrl+Shift+E adds the workspace items below "Open Order" once.
    ASSERT_TRUE(frame->ExecuteCommand(ID_EXTEND_FILE_MENU));
    // The second run still reports success but must leave the menu alone. Three items and one
    // separator are added in all, taking the File menu from 10 entries to 14.
    ASSERT_TRUE(frame->ExecuteCommand(ID_EXTEND_FILE_MENU));
    EXPECT_EQ(Ids(file), (std::vector<int>{ID_ORDER_NEW, ID_ORDER_OPEN, 0, ID_FILE_OPEN_WORKSPACE,
                                           ID_FILE_SAVE_WORKSPACE, ID_FILE_ADD_WORKSPACE, 0, ID_FILE_PRINT_PREVIEW,
                                           ID_FILE_PRINT, ID_FILE_PRINT_SETUP, 0, ID_FILE_MRU_FILE1, 0, ID_APP_EXIT}));
}

TEST(MainFrame, OutputWindowToggleAndTheRecheckBeforeACommandRuns)
{
    orvena::test::ResetSettings();
    auto running = StartApp({}, nullptr, true, true);
    ASSERT_TRUE(running->started);
    CMainFrame* frame = running->app->GetMainFrame();
    QAction* toggle = frame->FindAction(ID_TOGGLE_OUTPUT_WINDOW);
    ASSERT_NE(toggle, nullptr);
    // A disabled QAction ignores trigger(), so the state is refreshed and asserted before the
    // toggle is used.
    frame->UpdateAllActions();
    ASSERT_TRUE(toggle->isEnabled());
    EXPECT_FALSE(toggle->isChecked());

    toggle->trigger();
    ASSERT_NE(GetMonitor()->GetOutputWindow(), nullptr);
    GetMonitor()->Log("hello from the test\n");
    QWidget* window = nullptr;
    // topLevelWidgets also returns hidden windows, so the object name alone would not prove that
    // the output window is on the screen.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "dlg_198" && w->isVisible())
            window = w;
    ASSERT_NE(window, nullptr);
    frame->UpdateAllActions();
    EXPECT_TRUE(toggle->isChecked());
    toggle->trigger();
    EXPECT_EQ(GetMonitor()->GetOutputWindow(), nullptr);
    frame->UpdateAllActions();
    EXPECT_FALSE(toggle->isChecked());

    // Arrange Splits has neither menu item nor key; disabled while the side
    // views are hidden, it does not run.
    EXPECT_EQ(frame->FindAction(ID_ARRANGE_SPLITS), nullptr);
    EXPECT_FALSE(frame->Router().Execute(ID_ARRANGE_SPLITS));
}

TEST(MainFrame, AnObjectOperationIsUndoneThroughTheDocumentCommands)
{
    orvena::test::ResetSettings();
    const auto stl = orvena::test::HomeFolder() / "undo.stl";
    orvena::test::WriteCubeStl(stl, 4.0f);
    auto running = StartApp({stl.string()});
    ASSERT_TRUE(running->started);
    CMainFrame* frame = running->app->GetMainFrame();
    CORVADoc* doc = running->app->GetDocument();
    ASSERT_EQ(doc->GetObjects().GetCount(), 1);
    // The id is kept by value because it is what identifies the object after Undo; the test does
    // not rely on the pointer staying the same.
    const int id = doc->GetObjects().GetFirst()->GetId();

    // Delete the object the way document commands do.
    doc->BeginUndoStep("Delete Objects");
    // The step must be open before the object is recorded in it. RemoveById takes the object out
    // of the list and its result goes straight into the undo step, from which Undo puts it back.
    doc->m_Undo.AddRemovedObject(doc->GetObjects().RemoveById(id));
    doc->UpdateAllViews(0);
    EXPECT_EQ(doc->GetObjects().GetCount(), 0);
    QAction* undo = frame->FindAction(ID_EDIT_UNDO);
    // Refreshing the Edit menu enables Undo and builds its text from the step's name, "Delete
    // Objects".
    emit TopMenu(frame, 1)->aboutToShow();
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->text(), "Undo Delete Objects\tCtrl+Z");

    undo->trigger();
    ASSERT_EQ(doc->GetObjects().GetCount(), 1);
    EXPECT_EQ(doc->GetObjects().GetFirst()->GetId(), id);
    // A second Undo restores the state after the operation.
    ASSERT_TRUE(frame->ExecuteCommand(ID_EDIT_UNDO));
    EXPECT_EQ(doc->GetObjects().GetCount(), 0);
}

}   // namespace
