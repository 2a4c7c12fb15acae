#pragma once
// The program's main window: three OpenGL views in two nested splitters (the
// main view, and a column of an upper and a lower side view that can be
// hidden), tool bar 448, the three-pane status bar (set up by the platform
// status service), and the main menu with icons. Every menu item, tool-bar
// button and accelerator is a QAction that carries its command id; the
// command router (view, document, frame, application) decides whether a
// command is enabled, checked or renamed and runs it. Update handlers run
// when a menu is about to show and every 100 ms for the tool bar and the
// accelerators; a triggered command asks its update handler again first.
//
// The frame also offers what tools reach all three views through (hidden
// object, highlighted objects, modelling mode, side views, progress) and is
// the document's view set.
//
// User-interface thread only.

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "document/CommandTable.h"
#include "objects/document/CORVAViewSet.h"

class CORVADoc;
class CORVAInteractionElement;
class CORVAQtApp;
class CORVAViewWidget;
class QAction;
class QMenu;
class QSplitter;
class QToolBar;

class CMainFrame : public QMainWindow, public CORVAViewSet {
    Q_OBJECT
public:
    CMainFrame(CORVAQtApp* app, CORVADoc* doc, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // ---- the document's view set ----
    void UpdateAllViews(int hint) override;
    void RedrawOverlays() override;
    void RedrawSceneParts(const float box[6]) override;
    CORVAView* GetActiveView() override;
    void ResetActiveView() override;
    void SetFrameTitle(const std::string& title) override;
    // The current tool of all three views (the close protocol answers from
    // the active view's tool, see CORVAViewSet).
    void SetInteractionElement(CORVAInteractionElement* element) override;

    // ---- services to tools ----
    // The element set last with SetInteractionElement (null: none).
    CORVAInteractionElement* GetInteractionElement() const { return m_pElement; }
    void SetHiddenObject(int id) override;
    void SetSelectedObjects(const std::vector<uint32_t>& ids) override;
    void SetModellingMode2D() { m_nModellingMode = 1; }
    void SetModellingMode3D() { m_nModellingMode = 2; }
    void ClearModellingMode() { m_nModellingMode = 0; }
    int GetModellingMode() const { return m_nModellingMode; }
    void SetModellingMode(int mode) override { m_nModellingMode = mode; }
    CORVAViewWidget* GetMainView() const { return m_pMainView; }
    // The side views, or null while they are hidden.
    CORVAViewWidget* GetUpperSideView() const;
    CORVAViewWidget* GetLowerSideView() const;
    // The three views whether shown or not: main, upper, lower.
    std::array<CORVAViewWidget*, 3> GetViews() const { return {m_pMainView, m_pUpperView, m_pLowerView}; }
    CORVAViewWidget* GetActiveViewWidget() const { return m_pActiveView; }
    void RedrawMainView();
    void ShowSideViews();
    void HideSideViews();
    void ArrangeSplits();
    bool AreSideViewsShown() const { return m_bSideViewsShown; }
    // Moves the progress bar (per mille) and lets paints through while input
    // is dropped; true when Escape was pressed.
    bool SetProgress(int value);
    // Asks once, 500 ms from now, whether to restore "autosave.tmp".
    void StartRecoveryTimer();
    bool IsRecoveryTimerActive() const { return m_recoveryTimer.isActive(); }
    bool GetLabelMode() const { return m_bLabels; }

    // ---- commands ----
    orvena::document::CommandRouter& Router() { return m_router; }
    // The view's link of the route (view commands come with the views' own work).
    orvena::document::CommandTarget& ViewTarget() { return m_viewTarget; }
    orvena::document::CommandTarget& FrameTarget() { return m_frameTarget; }
    // Runs a command as a menu item would: false when it is disabled or has no handler.
    bool ExecuteCommand(int id);
    QAction* FindAction(int id) const;
    // Runs the update handler of one action, of every action of a menu, or of all.
    void UpdateAction(QAction* action);
    void UpdateMenuActions(QMenu* menu);
    void UpdateAllActions();
    QToolBar* ToolBar() const { return m_pToolBar; }
    QMenu* FileMenu() const { return m_pFileMenu; }
    // Refills the recent-file entries of the File menu.
    void RebuildRecentFileItems();
    bool IsFileMenuExtended() const { return m_bFileMenuExtended; }

    // Loads files dropped on the window, in the order of the drop, and fits
    // the views once at the end; nothing while a tool runs.
    void LoadDroppedFiles(const std::vector<std::string>& paths);

    // Tool-bar layout in the settings profile (section "ToolBars", key "State").
    void SaveBarState();
    void RestoreBarState();

    QSplitter* OuterSplitter() const { return m_pOuterSplitter; }
    QSplitter* InnerSplitter() const { return m_pInnerSplitter; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateClient();
    void CreateActions();
    void BuildMenu();
    void BuildToolBar();
    void RegisterFrameCommands();
    QAction* ActionFor(int id, const char* menuText);
    void OnRecoveryTimer();
    void ExtendFileMenu();
    void UpdateTitle();

    CORVAQtApp* m_pApp;
    CORVADoc* m_pDoc;
    int m_nModellingMode = 0;
    CORVAInteractionElement* m_pElement = nullptr;
    bool m_bSideViewsShown = false;
    bool m_bLabels = false;
    bool m_bFileMenuExtended = false;
    QSplitter* m_pOuterSplitter = nullptr;
    QSplitter* m_pInnerSplitter = nullptr;
    CORVAViewWidget* m_pMainView = nullptr;
    CORVAViewWidget* m_pUpperView = nullptr;
    CORVAViewWidget* m_pLowerView = nullptr;
    CORVAViewWidget* m_pActiveView = nullptr;
    QToolBar* m_pToolBar = nullptr;
    QMenu* m_pFileMenu = nullptr;
    QAction* m_pRecentAnchor = nullptr;   // the separator after the recent files
    std::array<QAction*, 10> m_RecentActions{};
    std::map<int, QAction*> m_Actions;
    orvena::document::CommandRouter m_router;
    orvena::document::CommandTarget m_viewTarget;
    orvena::document::CommandTarget m_frameTarget;
    QTimer m_updateTimer;
    QTimer m_recoveryTimer;
};
