#include "core/CORVAApp.h"

#include <omp.h>

#include <algorithm>
#include <atomic>

#include "platform/Services.h"

namespace {
std::atomic<CORVAApp*> g_current{nullptr};
}

CORVAApp::CORVAApp() : m_strProgramFolder(orvena::platform::Env().ProgramFolder()) { LoadSettings(); }

void CORVAApp::LoadSettings()
{
    auto& profile = orvena::platform::Profile();
    m_fDefaultPtSize = static_cast<float>(profile.GetInt("Settings", "DefaultPtSize", 0));
    // A stride below 1 would stop the clouds' drawing loops from advancing.
    m_nDispSampling = std::max(1, profile.GetInt("Settings", "DispSampling", 1));
    m_nSTLVMode = profile.GetInt("Settings", "STLVMode", 0);
}

void CORVAApp::SaveSettings()
{
    auto& profile = orvena::platform::Profile();
    profile.WriteInt("Settings", "DefaultPtSize", static_cast<int>(m_fDefaultPtSize));
    profile.WriteInt("Settings", "RealTranspa", m_nRealTranspa);
}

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
