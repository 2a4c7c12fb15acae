#include "core/CORVAThreadCtrlWnd.h"

#include "core/CORVAApp.h"
#include "core/CORVADocumentHooks.h"
#include "platform/Services.h"

CORVAThreadCtrlWnd::CORVAThreadCtrlWnd() {}

CORVAThreadCtrlWnd::~CORVAThreadCtrlWnd() { KillTimer(); }

intptr_t CORVAThreadCtrlWnd::Finish(uintptr_t, intptr_t) { return 0; }
int CORVAThreadCtrlWnd::Abort() { return 0; }
int CORVAThreadCtrlWnd::Step() { return 0; }

void CORVAThreadCtrlWnd::KillTimer()
{
    if (m_nTimerId != 0) {
        orvena::platform::Timers().StopTimer(m_nTimerId);
        m_nTimerId = 0;
    }
}

int CORVAThreadCtrlWnd::Start()
{
    int id = orvena::platform::Timers().StartTimer(TimerMilliseconds, [this] { OnTimer(); });
    if (id == 0)
        return -1;
    m_nTimerId = id;
    SetDocumentBusy(m_pDoc, 1);
    return 0;
}

void CORVAThreadCtrlWnd::Stop()
{
    KillTimer();
    SetDocumentBusy(m_pDoc, 0);
}

void CORVAThreadCtrlWnd::OnTimer()
{
    if (orvena::platform::Env().IsKeyDown(EscapeKey)) {
        Abort();
        KillTimer();
        SetDocumentBusy(m_pDoc, 0);
        return;
    }
    // Ticks that come during a long step are not queued up by the platform's
    // timers, so nothing needs removing afterwards.
    Step();
}

intptr_t CORVAThreadCtrlWnd::OnEndJob(uintptr_t wParam, intptr_t lParam)
{
    KillTimer();
    SetDocumentBusy(m_pDoc, 0);
    if (m_pApp) {
        m_pApp->SetStatusText("Ready", 0);
        m_pApp->SetProgress(0);
    }
    intptr_t result = Finish(wParam, lParam);
    DestroyWindow();
    return result;
}

void CORVAThreadCtrlWnd::DestroyWindow()
{
    KillTimer();
    delete this;
}
