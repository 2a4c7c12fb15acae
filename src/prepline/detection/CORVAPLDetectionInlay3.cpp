/*
 * Passes status text, progress and log lines on to the application and the monitor, dropping them
 * silently where the pointer is null, so callers need no test of their own.
 */
#include "prepline/detection/CORVAPLDetectionInlay3.h"

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"

void CORVAPLDetectionInlay3::SetStatus(const std::string& text) const
{
    if (m_pApp)
        m_pApp->SetStatusText(text, 0);
}

void CORVAPLDetectionInlay3::SetProgress(int permille) const
{
    if (m_pApp)
        m_pApp->SetProgress(permille);
}

void CORVAPLDetectionInlay3::Log(const std::string& text) const
{
    if (m_pMonitor)
        m_pMonitor->Log(text);
}

CORVAPLDetectionInlay3::CORVAPLDetectionInlay3() = default;

CORVAPLDetectionInlay3::~CORVAPLDetectionInlay3() = default;
