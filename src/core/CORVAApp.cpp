#include "core/CORVAApp.h"

#include <omp.h>

#include <atomic>

#include "platform/Services.h"

namespace {
std::atomic<CORVAApp*> g_current{nullptr};
}

CORVAApp::CORVAApp() : m_strProgramFolder(orvena::platform::Env().ProgramFolder()) {}

CORVAApp::~CORVAApp()
{
    CORVAApp* self = this;
    g_current.compare_exchange_strong(self, nullptr);
}

CORVAApp* CORVAApp::GetCurrent()
{
    if (CORVAApp* app = g_current.load())
        return app;
    static CORVAApp headless;
    return &headless;
}

void CORVAApp::SetCurrent(CORVAApp* app) { g_current.store(app); }

void CORVAApp::SetStatusText(const std::string& text, int pane)
{
    if (pane == 1)
        return;
    orvena::platform::Status().SetText(pane, text);
}

void CORVAApp::GetStatusText(std::string& text, int pane) { text = orvena::platform::Status().GetText(pane); }

bool CORVAApp::SetProgress(int value)
{
    if (omp_in_parallel() && omp_get_thread_num() != 0)
        return false;
    if (value == m_nLastProgress)
        return false;
    m_nLastProgress = value;
    return orvena::platform::Status().SetProgress(value);
}
