#include "core/CESCProgressBarDlg.h"

#include <algorithm>

#include "platform/Services.h"

namespace {

constexpr int FullBar = 100;
constexpr int FullPermille = 1000;

}   // namespace

CESCProgressBarDlg::CESCProgressBarDlg() {}

void CESCProgressBarDlg::Create()
{
    m_nCounter = 0;
    m_nBar = 0;
    m_strPercent = "0 %";
    m_strCaption = "Orvena: " + m_strTitle;
    orvena::platform::Status().SetProgress(0);
}

int CESCProgressBarDlg::StepAndCheckEscape()
{
    ++m_nCounter;
    if (m_nCounter % StepsPerPercent == 0) {
        m_nBar = std::min(m_nBar + 1, FullBar);
        m_strPercent = std::to_string(m_nCounter / StepsPerPercent) + " %";
    }
    m_strEsc = "ESC";
    const int permille = std::min(m_nBar * (FullPermille / FullBar), FullPermille);
    return orvena::platform::Status().SetProgress(permille) ? 1 : 0;
}

void CESCProgressBarDlg::DestroyWindow()
{
    orvena::platform::Status().SetProgress(0);
    delete this;
}
