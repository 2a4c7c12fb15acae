/*
 * Ties a tool's lifetime to its window and to the view set's single interaction element.
 * Construction registers the tool and marks the document busy, then Create makes the window and
 * runs OnInitDialog. OK, Cancel and Close all funnel into DestroyWindow, which leads through
 * PostNcDestroy to detaching and deletion. The flags attached, m_bWindowDestroyed and
 * m_bDeleteRequested let each of these stages run once, even when calls nest. The window factory
 * and delete hook are process-wide and guarded by one mutex.
 */
#include "objects/document/CInteractionDlg.h"

#include <mutex>
#include <utility>

#include "core/CORVAApp.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"

namespace {

struct Hooks {
    std::mutex mutex;
    CInteractionDlg::WindowFactory factory;
    CInteractionDlg::DeleteHook deleter;
};

// Built on first call, so a hook can be installed even during static initialisation.
Hooks& GetHooks()
{
    static Hooks hooks;
    return hooks;
}

constexpr int kReadyString = 201;

}   // namespace

CInteractionDlg::CInteractionDlg(int templateId) : m_nTemplateId(templateId)
{
    if (m_pDoc) {
        if (CORVAViewSet* views = m_pDoc->GetViewSet())
            views->SetInteractionElement(this);
        savedBusyFlag = m_pDoc->m_nBusy;
        m_pDoc->m_nBusy = 1;
    }
    pickMode = PickModeNone;
    attached = 1;
    infoFlag = 1;
    allowWheelZoom = 0;
    parentTool = nullptr;
}

CInteractionDlg::~CInteractionDlg() { DetachIfAttached(); }

// Runs from PostNcDestroy and again from the destructor; attached, cleared at the end, turns the
// second run into a no-op.
void CInteractionDlg::DetachIfAttached()
{
    if (!attached)
        return;
    if (m_pDoc && m_pDoc->GetViewSet())
        m_pDoc->GetViewSet()->SetInteractionElement(nullptr);
    if (m_pView)
        m_pView->SetAllowClearTemporary(true);
    // Unlike EndInteraction the flag goes back to what the tool found, so
    // that a tool opened from another tool leaves the document busy.
    if (m_pDoc)
        m_pDoc->m_nBusy = savedBusyFlag;
    if (m_pView)
        m_pView->FreeCachedFrame();
    if (pickMode != PickModeNone && m_pView)
        m_pView->EndInteractionMode(true);
    attached = 0;
}

void CInteractionDlg::OnChildToolEnded(int, int) {}

void CInteractionDlg::OnChildToolUpdate(void*, int) {}

void CInteractionDlg::AttachAgain()
{
    if (m_pDoc) {
        if (CORVAViewSet* views = m_pDoc->GetViewSet())
            views->SetInteractionElement(this);
        // With 0 saved, the next detach leaves the document not busy, whatever value the
        // constructor had found.
        savedBusyFlag = 0;
        m_pDoc->m_nBusy = 1;
    }
    pickMode = PickModeNone;
    attached = 1;
}

void CInteractionDlg::Close() { OnCancel(); }

void CInteractionDlg::Cancel() { OnCancel(); }

void CInteractionDlg::Redock()
{
    if (m_pWindow && !m_bWindowDestroyed)
        m_pWindow->DockTopRight(m_pView);
}

bool CInteractionDlg::Create(int templateId)
{
    // A tool gets one window in its life: after DestroyWindow, Create keeps returning false.
    if (m_pWindow || m_bWindowDestroyed)
        return false;
    std::unique_ptr<CToolWindow> window;
    if (templateId != EmptyTemplate) {
        WindowFactory factory;
        {
            // The factory is copied under the lock and called after its release, so a factory that
            // itself calls SetWindowFactory does not deadlock on the non-recursive mutex.
            std::lock_guard lock(GetHooks().mutex);
            factory = GetHooks().factory;
        }
        if (factory)
            window = factory(templateId);
    }
    if (!window)
        window = std::make_unique<CToolWindow>(templateId);
    window->SetOwner(this);
    // Stored before OnInitDialog, which docks the window through this member.
    m_pWindow = std::move(window);
    OnInitDialog();
    return true;
}

void CInteractionDlg::ShowWindow(bool show)
{
    if (m_pWindow && !m_bWindowDestroyed)
        m_pWindow->ShowWindow(show);
}

bool CInteractionDlg::OnInitDialog()
{
    // The dialog docks against the main view, whichever view the command came from.
    if (m_pWindow)
        m_pWindow->DockTopRight(m_pView);
    if (m_pView) {
        // The constructor leaves pickMode at PickModeNone, so a tool that wants a view mode must
        // set it before Create.
        switch (pickMode) {
        case PickModeTool:
            m_pView->SetInteractionMode(1);
            break;
        case PickModeObjects:
            m_pView->SetInteractionMode(2);
            break;
        case PickModeTool2:
            m_pView->SetInteractionMode(3);
            break;
        default:
            break;
        }
        if (m_pView->MakeCurrent()) {
            currentView = m_pView;
            DrawSteady();
            Draw();
        }
    }
    return true;
}

void CInteractionDlg::OnOK() { DestroyWindow(); }

void CInteractionDlg::OnCancel() { DestroyWindow(); }

void CInteractionDlg::OnCommand(int, int) {}

void CInteractionDlg::DestroyWindow()
{
    if (m_bWindowDestroyed)
        return;
    // Set before the window is destroyed, so that a nested call made during the teardown returns
    // at once.
    m_bWindowDestroyed = true;
    if (m_pWindow)
        m_pWindow->DestroyWindow();
    // The object may be gone after this call.
    PostNcDestroy();
}

void CInteractionDlg::PostNcDestroy()
{
    if (m_pApp) {
        m_pApp->SetStatusText(m_pApp->GetString(kReadyString, "Ready"), 0);
        m_pApp->SetStatusText("", 1);
    }
    // A tool whose window is gone gets no further view events, even while
    // its deletion waits for the event loop.
    DetachIfAttached();
    DeleteSelf();
}

void CInteractionDlg::DeleteSelf()
{
    if (m_bDeleteRequested)
        return;
    // Set before the hook runs: with deferred deletion the object is still alive, and a second
    // request must not queue it twice.
    m_bDeleteRequested = true;
    DeleteHook deleter;
    {
        std::lock_guard lock(GetHooks().mutex);
        deleter = GetHooks().deleter;
    }
    if (deleter)
        deleter(this);
    else
        delete this;
}

CInteractionDlg::WindowFactory CInteractionDlg::SetWindowFactory(WindowFactory factory)
{
    std::lock_guard lock(GetHooks().mutex);
    // After the swap the parameter holds the previous factory, which the caller can pass back
    // later to restore it; an empty function brings back the plain CToolWindow.
    std::swap(factory, GetHooks().factory);
    return factory;
}

CInteractionDlg::DeleteHook CInteractionDlg::SetDeleteHook(DeleteHook hook)
{
    std::lock_guard lock(GetHooks().mutex);
    std::swap(hook, GetHooks().deleter);
    return hook;
}
