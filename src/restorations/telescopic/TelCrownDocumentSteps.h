#pragma once
// The frame of the construction's two document commands while they compute:
// the wait cursor, a working text in status pane 0 and the view's busy
// state (2), then "Ready" and state 0 on every way out.

#include <string>

#include "core/CORVAApp.h"
#include "core/CORVABase.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"

namespace orvena::telescopic {

class WorkingState {
public:
    WorkingState(const CORVABase& owner, const std::string& text) : m_Owner(owner)
    {
        if (m_Owner.m_pApp)
            m_Owner.m_pApp->SetStatusText(text, 0);
        if (m_Owner.m_pView)
            m_Owner.m_pView->SetCursorMode(2);
    }
    ~WorkingState()
    {
        if (m_Owner.m_pApp)
            m_Owner.m_pApp->SetStatusText(m_Owner.m_pApp->GetString(ReadyString, "Ready"), 0);
        if (m_Owner.m_pView)
            m_Owner.m_pView->SetCursorMode(0);
    }
    WorkingState(const WorkingState&) = delete;
    WorkingState& operator=(const WorkingState&) = delete;

    static constexpr int ReadyString = 201;
    static constexpr int ProcessingString = 204;

private:
    orvena::platform::WaitCursor m_Wait;
    const CORVABase& m_Owner;
};

}   // namespace orvena::telescopic
