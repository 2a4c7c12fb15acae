/*
 * Keeps one QAction per command id and shares it between menus, tool bar and shortcuts, so a
 * single update shows everywhere. A triggered action goes to the router through ExecuteCommand,
 * and the same router supplies its enabled, checked and text state on a timer and when a menu
 * opens. The constructor's order matters: the views come first, then the actions, because the tool
 * bar and the menu look their entries up in the finished map. The side views are created once and
 * later only shown or hidden. They and the modelling mode are also published through static
 * CORVAView functions, which the destructor resets.
 */
#include "app/CMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/CORVAQtApp.h"
#include "app/CORVAViewWidget.h"
#include "app/ObjectCommands.h"
#include "app/ToolKeyRouting.h"
#include "app/ViewCommands.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "resources/CommandIds.h"
#include "resources/Icons.h"
#include "resources/MenuResource.h"
#include "resources/Strings.h"

using namespace orvena;
using orvena::document::CmdUI;

namespace {

constexpr const char* kBarStateSection = "ToolBars";

// The first part of template string 128: the frame's own title.
QString FrameTitle() { return resources::LoadString(resources::IDS_TEMPLATE).section(QLatin1Char('\n'), 0, 0); }

// Keeps the end of a long path, where the file name is. A path of 80 characters loses its first 23
// and becomes three dots plus 57 characters, 60 in all; one of exactly 60 is unchanged.
QString Elided(const std::string& path)
{
    const QString p = QString::fromStdString(path);
    if (p.size() <= 60)
        return p;
    return QStringLiteral("...") + p.right(57);
}

}   // namespace

CMainFrame::CMainFrame(CORVAQtApp* app, CORVADoc* doc, QWidget* parent) : QMainWindow(parent), m_pApp(app), m_pDoc(doc)
{
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(FrameTitle());
    setWindowIcon(resources::AppIcon());
    setAcceptDrops(true);
    statusBar();   // the platform status service adds its three panes
    CreateClient();
    CreateActions();
    BuildToolBar();
    BuildMenu();
    RegisterFrameCommands();
    app::RegisterViewCommands(*this, m_viewTarget);
    // The router is given the address of a member, so the target lasts as long as the router
    // itself. Only the view target is added here; the frame target is offered through
    // FrameTarget().
    m_router.AddTarget(&m_viewTarget);
    // The provider captures this frame, which is why the destructor has to replace it with an
    // empty one.
    CORVAView::SetModellingModeProvider([this] { return m_nModellingMode; });
    new orvena::app::EscapeToTool(this);

    m_updateTimer.setInterval(100);
    connect(&m_updateTimer, &QTimer::timeout, this, [this] { UpdateAllActions(); });
    m_updateTimer.start();
    m_recoveryTimer.setSingleShot(true);
    m_recoveryTimer.setInterval(500);
    connect(&m_recoveryTimer, &QTimer::timeout, this, [this] { OnRecoveryTimer(); });
}

CMainFrame::~CMainFrame()
{
    // The timer must not start another update pass during teardown, and the static view pointers
    // and the provider must not outlive the widgets and the frame they refer to.
    m_updateTimer.stop();
    CORVAView::SetSideViews(nullptr, nullptr);
    CORVAView::SetModellingModeProvider({});
}

// ---- client area ------------------------------------------------------------------------

void CMainFrame::CreateClient()
{
    m_pOuterSplitter = new QSplitter(Qt::Horizontal, this);
    m_pOuterSplitter->setObjectName(QStringLiteral("OuterSplitter"));
    m_pOuterSplitter->setChildrenCollapsible(false);
    m_pMainView = new CORVAViewWidget(m_pDoc, m_pApp, m_pOuterSplitter);
    m_pMainView->setObjectName(QStringLiteral("MainView"));
    m_pInnerSplitter = new QSplitter(Qt::Vertical, m_pOuterSplitter);
    m_pInnerSplitter->setObjectName(QStringLiteral("InnerSplitter"));
    m_pInnerSplitter->setChildrenCollapsible(false);
    m_pUpperView = new CORVAViewWidget(m_pDoc, m_pApp, m_pInnerSplitter);
    m_pUpperView->setObjectName(QStringLiteral("UpperSideView"));
    m_pLowerView = new CORVAViewWidget(m_pDoc, m_pApp, m_pInnerSplitter);
    m_pLowerView->setObjectName(QStringLiteral("LowerSideView"));
    // Adding the widgets explicitly fixes their order: main view on the left, side column on the
    // right, upper view above lower.
    m_pOuterSplitter->addWidget(m_pMainView);
    m_pOuterSplitter->addWidget(m_pInnerSplitter);
    m_pInnerSplitter->addWidget(m_pUpperView);
    m_pInnerSplitter->addWidget(m_pLowerView);
    // Stretch factors 1 and 0 give extra width to the main view when the window grows.
    m_pOuterSplitter->setStretchFactor(0, 1);
    m_pOuterSplitter->setStretchFactor(1, 0);
    setCentralWidget(m_pOuterSplitter);
    m_pInnerSplitter->hide();
    for (CORVAViewWidget* v : GetViews())
        connect(v, &CORVAViewWidget::activated, this, [this](CORVAViewWidget* view) { m_pActiveView = view; });
    m_pActiveView = m_pMainView;
    // The split setting is applied last because ShowSideViews uses all three views and both
    // splitters.
    if (m_pApp && m_pApp->m_Settings.m_nSplit == 1)
        ShowSideViews();
}

// ---- actions, menu, tool bar ------------------------------------------------------------

QAction* CMainFrame::ActionFor(int id, const char* menuText)
{
    // An id has at most one action. A repeated request returns the existing one and changes its
    // text only when a menu text is passed.
    auto it = m_Actions.find(id);
    if (it != m_Actions.end()) {
        if (menuText)
            it->second->setText(resources::MenuText(menuText));
        return it->second;
    }
    auto* a = new QAction(this);
    a->setObjectName(QStringLiteral("cmd_%1").arg(id));
    a->setData(id);
    if (menuText)
        a->setText(resources::MenuText(menuText));
    else
        a->setText(resources::CommandToolTip(id));
    a->setStatusTip(resources::CommandStatusTip(id));
    const QString tip = resources::CommandToolTip(id);
    if (!tip.isEmpty())
        a->setToolTip(tip);
    if (resources::HasCommandIcon(id))
        a->setIcon(resources::CommandIcon(id));
    // Each action starts disabled and stays so until an update pass has asked the router about it.
    a->setEnabled(false);
    connect(a, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
    m_Actions[id] = a;
    return a;
}

void CMainFrame::CreateActions()
{
    // The menus go first so that their texts are the ones kept. The tool bar loop passes no text,
    // so a command found in both keeps its menu wording. In the tool bar table, id 0 stands for a
    // separator.
    for (const auto& e : resources::MainMenu())
        if (e.kind == resources::MenuEntry::Item)
            ActionFor(e.id, e.text);
    for (const auto& e : resources::WorkspaceMenuItems())
        if (e.kind == resources::MenuEntry::Item)
            ActionFor(e.id, e.text);
    for (int id : resources::MainToolBar())
        if (id != 0)
            ActionFor(id, nullptr);
    // Accelerators: on the command's action, or on an action of its own that
    // no menu shows. Every action is also added to the window so that its
    // keys work whichever part of the window has the focus.
    std::map<int, QList<QKeySequence>> keys;
    // Sequences are gathered per id first because setShortcuts replaces the whole list. Two
    // accelerators for one command thus end up as two keys on one action.
    for (const auto& a : resources::Accelerators())
        keys[a.id].append(QKeySequence(QString::fromLatin1(a.keys)));
    for (const auto& [id, sequences] : keys) {
        QAction* action = ActionFor(id, nullptr);
        action->setShortcuts(sequences);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    // The ten recent-file commands have consecutive ids. Only the first gets the placeholder text,
    // which is shown while there are no recent files.
    for (int i = 0; i < 10; ++i) {
        const int id = cmd::ID_FILE_MRU_FILE1 + i;
        m_RecentActions[static_cast<size_t>(i)] = ActionFor(id, i == 0 ? "Recent File" : nullptr);
    }
    for (auto& [id, action] : m_Actions)
        addAction(action);
}

void CMainFrame::BuildMenu()
{
    QMenuBar* bar = menuBar();
    bar->clear();
    // The menu table is flat, and this stack turns it into a tree: a popup is pushed, its end pops
    // it, and items and separators go to the menu on top. The table must therefore be balanced and
    // keep every item inside a popup, since back() and pop_back() need a non-empty stack.
    std::vector<QMenu*> stack;
    for (const auto& e : resources::MainMenu()) {
        switch (e.kind) {
        case resources::MenuEntry::Popup: {
            QMenu* menu = stack.empty() ? bar->addMenu(resources::MenuText(e.text))
                                        : stack.back()->addMenu(resources::MenuText(e.text));
            menu->setObjectName(QStringLiteral("menu_") + QString::fromLatin1(e.text).remove(QLatin1Char('&')));
            menu->setToolTipsVisible(false);
            // The recent files are rebuilt before the update, so that entries just inserted also
            // get their state from the router before the menu appears.
            connect(menu, &QMenu::aboutToShow, this, [this, menu] {
                if (menu == m_pFileMenu)
                    RebuildRecentFileItems();
                UpdateMenuActions(menu);
            });
            // The first top-level popup of the table is taken as the File menu; a submenu cannot
            // be, because the stack is not empty then.
            if (stack.empty() && !m_pFileMenu)
                m_pFileMenu = menu;
            stack.push_back(menu);
            break;
        }
        case resources::MenuEntry::EndPopup:
            stack.pop_back();
            break;
        case resources::MenuEntry::Separator:
            stack.back()->addSeparator();
            break;
        case resources::MenuEntry::Item: {
            stack.back()->addAction(m_Actions.at(e.id));
            break;
        }
        }
    }
    // The separator behind the recent-file placeholder anchors the list.
    const QList<QAction*> fileItems = m_pFileMenu->actions();
    // If the placeholder is missing or is the last entry, the anchor stays null and
    // RebuildRecentFileItems leaves the menu alone.
    const qsizetype placeholder = fileItems.indexOf(m_RecentActions[0]);
    if (placeholder >= 0 && placeholder + 1 < fileItems.size())
        m_pRecentAnchor = fileItems[placeholder + 1];
}

void CMainFrame::BuildToolBar()
{
    m_pToolBar = new QToolBar(resources::LoadString(resources::IDS_TOOLBAR), this);
    // saveState and restoreState recognise a tool bar by its object name, so changing the name
    // would lose the stored layout.
    m_pToolBar->setObjectName(QStringLiteral("ToolBar448"));
    m_pToolBar->setIconSize(QSize(32, 32));
    for (int id : resources::MainToolBar()) {
        if (id == 0) {
            m_pToolBar->addSeparator();
            continue;
        }
        // at() throws for an unknown id, so CreateActions must have run before this.
        QAction* a = m_Actions.at(id);
        m_pToolBar->addAction(a);
        if (QWidget* w = m_pToolBar->widgetForAction(a))
            w->setObjectName(QStringLiteral("tb_%1").arg(id));
    }
    addToolBar(Qt::TopToolBarArea, m_pToolBar);
}

QAction* CMainFrame::FindAction(int id) const
{
    auto it = m_Actions.find(id);
    return it == m_Actions.end() ? nullptr : it->second;
}

void CMainFrame::UpdateAction(QAction* action)
{
    // Separators and submenu entries carry no command, and an action without a numeric id is
    // skipped below for the same reason.
    if (!action || action->isSeparator() || action->menu())
        return;
    bool ok = false;
    const int id = action->data().toInt(&ok);
    if (!ok)
        return;
    CmdUI ui(id);
    m_router.Update(ui);
    action->setEnabled(ui.enable);
    // An action becomes checkable the first time a handler sets a check or radio state. If both
    // are set, the check state wins, and only the value 1 shows as checked.
    if (ui.checkSet || ui.radioSet) {
        action->setCheckable(true);
        action->setChecked(ui.checkSet ? ui.check == 1 : ui.radio);
    }
    if (ui.textSet) {
        const QString text = QString::fromStdString(ui.text);
        if (action->text() != text)
            action->setText(text);
    }
}

void CMainFrame::UpdateMenuActions(QMenu* menu)
{
    // The pass object is named so that it lives through the whole loop; an unnamed temporary would
    // be destroyed at once.
    const orvena::app::UpdatePass pass;
    for (QAction* a : menu->actions())
        UpdateAction(a);
}

void CMainFrame::UpdateAllActions()
{
    const orvena::app::UpdatePass pass;
    for (auto& [id, action] : m_Actions)
        UpdateAction(action);
}

bool CMainFrame::ExecuteCommand(int id)
{
    const bool ran = m_router.Execute(id);
    // The states are refreshed immediately, as the command may have changed them and the timer
    // could take up to 100 ms to notice.
    if (ran)
        UpdateAllActions();
    return ran;
}

void CMainFrame::RebuildRecentFileItems()
{
    if (!m_pFileMenu || !m_pRecentAnchor || !m_pApp)
        return;
    // removeAction only takes the actions out of the menu. The frame still owns them, so they can
    // be inserted again below.
    for (QAction* a : m_RecentActions)
        m_pFileMenu->removeAction(a);
    const std::vector<std::string>& files = m_pApp->GetRecentFiles();
    if (files.empty()) {
        m_RecentActions[0]->setText(resources::MenuText("Recent File"));
        m_pFileMenu->insertAction(m_pRecentAnchor, m_RecentActions[0]);
        return;
    }
    // At most ten files are listed. Each is inserted before the same anchor, which keeps their
    // order, and the first one reads "&1" followed by its shortened path.
    for (size_t i = 0; i < files.size() && i < m_RecentActions.size(); ++i) {
        m_RecentActions[i]->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(Elided(files[i])));
        m_RecentActions[i]->setStatusTip(QString::fromStdString(files[i]));
        m_pFileMenu->insertAction(m_pRecentAnchor, m_RecentActions[i]);
    }
}

void CMainFrame::ExtendFileMenu()
{
    if (m_bFileMenuExtended || !m_pFileMenu)
        return;
    const QList<QAction*> actions = m_pFileMenu->actions();
    // The entries go in front of the fourth one. With three or fewer entries the pointer is null,
    // and insertAction then appends. The flag set at the end keeps a second call from inserting
    // them again.
    QAction* before = actions.size() > 3 ? actions[3] : nullptr;
    for (const auto& e : resources::WorkspaceMenuItems()) {
        if (e.kind == resources::MenuEntry::Separator) {
            QAction* sep = new QAction(m_pFileMenu);
            sep->setSeparator(true);
            m_pFileMenu->insertAction(before, sep);
        } else {
            m_pFileMenu->insertAction(before, m_Actions.at(e.id));
        }
    }
    m_bFileMenuExtended = true;
}

// ---- frame commands -----------------------------------------------------------------------

void CMainFrame::RegisterFrameCommands()
{
    using namespace orvena::cmd;
    // Each entry takes an id, the code to run and, where the state can vary, an update handler
    // that reports it from the same variable the command changes.
    auto& t = m_frameTarget;
    t.On(
        ID_SPLIT,
        [this] {
            if (m_bSideViewsShown)
                HideSideViews();
            else
                ShowSideViews();
        },
        [this](CmdUI& ui) { ui.SetCheck(m_bSideViewsShown ? 1 : 0); });
    t.On(
        ID_ARRANGE_SPLITS, [this] { ArrangeSplits(); }, [this](CmdUI& ui) { ui.Enable(m_bSideViewsShown); });
    t.On(
        ID_LABEL,
        [this] {
            m_bLabels = !m_bLabels;
            // Hidden side views get the mode too, so they are already right when they are shown.
            for (CORVAViewWidget* v : GetViews())
                v->SetLabelMode(m_bLabels);
        },
        [this](CmdUI& ui) { ui.SetCheck(m_bLabels ? 1 : 0); });
    t.On(
        ID_HIDDEN_LINE,
        [this] {
            // Any value other than 1 counts as off, so the first toggle always leads to 1.
            m_pApp->m_Settings.m_nHiddenLine = m_pApp->m_Settings.m_nHiddenLine == 1 ? 0 : 1;
            UpdateAllViews(1);
        },
        [this](CmdUI& ui) { ui.SetCheck(m_pApp->m_Settings.m_nHiddenLine == 1 ? 1 : 0); });
    t.On(
        ID_IGNORE_TEXTURES,
        [this] {
            m_pApp->m_bIgnoreTextures = !m_pApp->m_bIgnoreTextures;
            UpdateAllViews(1);
        },
        [this](CmdUI& ui) { ui.SetCheck(m_pApp->m_bIgnoreTextures ? 1 : 0); });
    t.On(
        ID_IGNORE_COLORS,
        [this] {
            m_pApp->m_bIgnoreColors = !m_pApp->m_bIgnoreColors;
            UpdateAllViews(1);
        },
        [this](CmdUI& ui) { ui.SetCheck(m_pApp->m_bIgnoreColors ? 1 : 0); });
    t.On(
        ID_VIEW_TOOLBAR, [this] { m_pToolBar->setVisible(!m_pToolBar->isVisible()); },
        [this](CmdUI& ui) { ui.SetCheck(m_pToolBar->isVisible() ? 1 : 0); });
    t.On(
        ID_VIEW_STATUS_BAR, [this] { statusBar()->setVisible(!statusBar()->isVisible()); },
        [this](CmdUI& ui) { ui.SetCheck(statusBar()->isVisible() ? 1 : 0); });
    // The help is an HTML folder or file next to the program; it is opened by
    // the desktop, never through a command line.
    auto openHelp = [this] {
        const QString path = QString::fromStdString(m_pApp->m_strHelpFilePath);
        // If the help path does not exist, the command does nothing and shows no message.
        if (QFileInfo::exists(path))
            QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    t.On(ID_HELP_FINDER, openHelp);
    t.On(ID_HELP_INDEX, openHelp);
    t.On(ID_HELP_SEARCH, openHelp);
    t.On(ID_EXTEND_FILE_MENU, [this] { ExtendFileMenu(); });
}

// ---- view services --------------------------------------------------------------------------

CORVAViewWidget* CMainFrame::GetUpperSideView() const { return m_bSideViewsShown ? m_pUpperView : nullptr; }
CORVAViewWidget* CMainFrame::GetLowerSideView() const { return m_bSideViewsShown ? m_pLowerView : nullptr; }

void CMainFrame::UpdateAllViews(int hint)
{
    for (CORVAViewWidget* v : GetViews())
        v->OnUpdate(hint);
    // The title is renewed along with the views because it is built from the document's patient
    // and job id, which may have changed.
    UpdateTitle();
}

void CMainFrame::RedrawOverlays()
{
    for (CORVAViewWidget* v : GetViews())
        v->RedrawOverlay();
}

void CMainFrame::RedrawSceneParts(const float box[6])
{
    for (CORVAViewWidget* v : GetViews())
        v->RedrawScenePart(box);
}

void CMainFrame::UpdateTitle()
{
    // The order's patient, or "Untitled"; the job id in brackets when there is one.
    std::string title = m_pDoc ? m_pDoc->m_Order.m_strPatient : std::string();
    if (title.empty())
        title = resources::LoadStdString(resources::IDS_UNTITLED);
    if (m_pDoc && !m_pDoc->m_Order.m_strJobId.empty())
        title += StrPrintf(" [%s]", m_pDoc->m_Order.m_strJobId.c_str());
    // For patient "A" and job "7" the result is "A [7] - " followed by the program title. Trimming
    // happens before the suffix is added, so it affects only the order's part.
    QString t = QString::fromStdString(title).trimmed();
    t += QStringLiteral(" - ") + resources::AppTitle();
    setWindowTitle(t);
}

// This title lasts until the next UpdateAllViews, which builds it again from the order.
void CMainFrame::SetFrameTitle(const std::string& title) { setWindowTitle(QString::fromStdString(title)); }

CORVAView* CMainFrame::GetActiveView() { return m_pActiveView; }

void CMainFrame::ResetActiveView()
{
    if (m_pActiveView)
        m_pActiveView->ResetView();
}

void CMainFrame::SetHiddenObject(int id)
{
    for (CORVAViewWidget* v : GetViews()) {
        v->SetHiddenObject(id);
        // repaint draws before it returns, so the change is on screen when the caller goes on.
        v->repaint();
    }
}

void CMainFrame::SetSelectedObjects(const std::vector<uint32_t>& ids)
{
    for (CORVAViewWidget* v : GetViews()) {
        v->SetSelectedObjectIds(ids);
        v->repaint();
    }
}

void CMainFrame::SetInteractionElement(CORVAInteractionElement* element)
{
    // Only the pointer is stored and nothing here deletes the element, so it has to be replaced or
    // set to null before it is destroyed.
    m_pElement = element;
    for (CORVAViewWidget* v : GetViews()) {
        v->SetInteractionElement(element);
        // update only queues a paint, and several requests in a row can be merged into one.
        v->update();
    }
}

void CMainFrame::RedrawMainView() { m_pMainView->repaint(); }

void CMainFrame::ShowSideViews()
{
    // Showing the side views also resets the main view's orientation and moves the logo from the
    // main view to the lower one.
    m_pInnerSplitter->show();
    m_pMainView->SetLogo(false);
    m_pMainView->SetStepBar(true);
    {
        const float r[3] = {1, 0, 0}, u[3] = {0, 1, 0}, e[3] = {0, 0, 1};
        m_pMainView->SetOrientation(r, u, e);
    }
    m_pUpperView->SetLogo(false);
    m_pUpperView->SetStepBar(false);
    m_pUpperView->SetViewRole(CORVAViewWidget::UpperSideView);
    {
        // The three vectors of each view are perpendicular unit vectors, the third being the cross
        // product of the first two: here (-1,0,0) x (0,0,1) = (0,1,0). Keep this relation when
        // changing a direction.
        const float r[3] = {-1, 0, 0}, u[3] = {0, 0, 1}, e[3] = {0, 1, 0};
        m_pUpperView->SetOrientation(r, u, e);
    }
    m_pUpperView->SetNavigationMode(6);
    m_pUpperView->SetCursorMode(1);
    m_pLowerView->SetViewRole(CORVAViewWidget::LowerSideView);
    {
        const float r[3] = {0, 1, 0}, u[3] = {0, 0, 1}, e[3] = {1, 0, 0};
        m_pLowerView->SetOrientation(r, u, e);
    }
    m_pLowerView->SetCursorMode(1);
    m_pLowerView->SetLogo(true);
    m_pLowerView->SetStepBar(false);
    // The flag has to be set before the call to ArrangeSplits below, which returns at once while
    // it is false.
    m_bSideViewsShown = true;
    if (m_pApp)
        m_pApp->m_Settings.m_nSplit = 1;
    CORVAView::SetSideViews(m_pUpperView, m_pLowerView);
    ArrangeSplits();
}

void CMainFrame::HideSideViews()
{
    m_pMainView->SetLogo(true);
    m_pInnerSplitter->hide();
    m_bSideViewsShown = false;
    if (m_pApp)
        m_pApp->m_Settings.m_nSplit = 0;
    CORVAView::SetSideViews(nullptr, nullptr);
    // A hidden view must not stay the active one, because tools and the wizard position use the
    // active view.
    if (m_pActiveView != m_pMainView)
        m_pActiveView = m_pMainView;
}

void CMainFrame::ArrangeSplits()
{
    if (!m_bSideViewsShown)
        return;
    const int W = m_pOuterSplitter->width();
    const int H = m_pOuterSplitter->height();
    const int h = H / 2;
    // Makes the side views square unless that would take more than half of the width. At 1600 x
    // 800, h is 400 and the main view gets 1200, leaving 400 x 400 for each side view. At 600 x
    // 800 the half-width limit applies and both columns get 300.
    const int first = std::max(W / 2, W - h);
    m_pOuterSplitter->setSizes({first, std::max(0, W - first)});
    m_pInnerSplitter->setSizes({std::max(0, h), std::max(0, h)});
}

bool CMainFrame::SetProgress(int value) { return platform::Status().SetProgress(value); }

// Starting a running timer begins the 500 ms again, so repeated calls before it fires still lead
// to one question.
void CMainFrame::StartRecoveryTimer() { m_recoveryTimer.start(); }

void CMainFrame::OnRecoveryTimer()
{
    m_recoveryTimer.stop();
    if (m_pApp)
        m_pApp->AskAutosaveRecovery();
}

// ---- window events ---------------------------------------------------------------------------

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The split is computed anew on each resize, so a divider moved by hand keeps its place only
    // until then.
    if (m_bSideViewsShown)
        ArrangeSplits();
}

void CMainFrame::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // The wizard panel follows the window while a tool is current.
    if (m_pActiveView)
        m_pActiveView->RepositionWizard();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // A running tool may refuse to let the document go.
    if (m_pDoc && m_pDoc->SaveModified() == 0) {
        event->ignore();
        return;
    }
    SaveBarState();
    event->accept();
    // The program ends with its main window: the output window has no owner
    // and would otherwise keep the event loop (and the process) alive.
    if (CORVAMonitor* monitor = GetMonitor(); monitor && monitor->GetOutputWindow())
        monitor->CloseOutputWindow();
    QCoreApplication::quit();
}

void CMainFrame::SaveBarState()
{
    // The state is binary, so it is written as hex digits, two for each byte, to fit a text entry.
    platform::Profile().WriteString(kBarStateSection, "State", saveState().toHex().toStdString());
}

void CMainFrame::RestoreBarState()
{
    const std::string state = platform::Profile().GetString(kBarStateSection, "State", "");
    // With no stored state the default layout stays. The tool bar must already exist, as
    // restoreState only arranges the bars it finds.
    if (!state.empty())
        restoreState(QByteArray::fromHex(QByteArray::fromStdString(state)));
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt delivers the drop only if the drag was accepted here. Whether the URLs are local files is
    // checked in dropEvent.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    // While a tool runs, dropped files are ignored.
    if (!m_pDoc || m_pDoc->m_nBusy == 1 || !event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            // Paths are taken whole: a cut path would name another file.
            paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    // Loaded once the drop has finished: a failed file shows a message box,
    // which must not run inside the drag-and-drop exchange.
    QTimer::singleShot(0, this, [this, paths] { LoadDroppedFiles(paths); });
}

void CMainFrame::LoadDroppedFiles(const std::vector<std::string>& paths)
{
    // The checks from the drop are repeated because this runs later from the event loop, and a
    // tool may have started in between.
    if (!m_pDoc || m_pDoc->m_nBusy == 1)
        return;
    for (const std::string& path : paths)
        if (m_pApp)
            m_pApp->LoadDroppedFile(path);
    UpdateAllViews(0);
}
