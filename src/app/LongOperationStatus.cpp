#include "app/LongOperationStatus.h"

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
    ++m_nWaitDepth;
    CORVAView::BeginLongOperation();
    m_pInner->PushWaitCursor();
}

void LongOperationStatus::PopWaitCursor()
{
    m_pInner->PopWaitCursor();
    // An unbalanced pop must not end somebody else's long operation.
    if (m_nWaitDepth == 0)
        return;
    --m_nWaitDepth;
    End();
}

void LongOperationStatus::End()
{
    CORVAView::EndLongOperation();
    if (!CORVAView::IsLongOperationRunning() && m_nWaitDepth == 0 && m_onEnd)
        m_onEnd();
}

}   // namespace orvena::app
