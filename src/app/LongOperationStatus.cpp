#include "app/LongOperationStatus.h"

#include "core/CORVAApp.h"
#include "objects/document/CORVAView.h"

namespace orvena::app {

LongOperationStatus::LongOperationStatus(platform::IStatus* inner, std::function<void()> onEnd)
    : m_pInner(inner), m_onEnd(std::move(onEnd))
{
}

void LongOperationStatus::SetText(int pane, const std::string& text) { m_pInner->SetText(pane, text); }

std::string LongOperationStatus::GetText(int pane) const { return m_pInner->GetText(pane); }

bool LongOperationStatus::SetProgress(int permille)
{
    CORVAView::BeginLongOperation();
    const bool escape = m_pInner->SetProgress(permille);
    End();
    return escape;
}

void LongOperationStatus::BeginOperation() { m_pInner->BeginOperation(); }

void LongOperationStatus::PushWaitCursor()
{
    // A task beside the reporting thread (or a loop's worker) may put up a
    // wait cursor of its own; only the reporting thread's count.
    if (!CORVAApp::IsReportingThread())
        return;
    ++m_nWaitDepth;
    CORVAView::BeginLongOperation();
    m_pInner->PushWaitCursor();
}

void LongOperationStatus::PopWaitCursor()
{
    if (!CORVAApp::IsReportingThread())
        return;
    m_pInner->PopWaitCursor();
    // An unbalanced pop must not end somebody else's long operation.
    if (m_nWaitDepth == 0)
        return;
    --m_nWaitDepth;
    End();
}

platform::IStatus::PaneLayout LongOperationStatus::GetProgressPaneLayout() const
{
    return m_pInner->GetProgressPaneLayout();
}

void LongOperationStatus::SetProgressPaneLayout(const PaneLayout& layout) { m_pInner->SetProgressPaneLayout(layout); }

platform::IStatus::PumpResult LongOperationStatus::PumpEventsWatchingClick(int watchId)
{
    CORVAView::BeginLongOperation();
    const PumpResult result = m_pInner->PumpEventsWatchingClick(watchId);
    End();
    return result;
}

void LongOperationStatus::End()
{
    CORVAView::EndLongOperation();
    if (!CORVAView::IsLongOperationRunning() && m_nWaitDepth == 0 && m_onEnd)
        m_onEnd();
}

}   // namespace orvena::app
