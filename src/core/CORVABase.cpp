/*
 * Takes the service pointers from the shared record when an object is constructed and reaches
 * string-table texts through the application pointer; later changes to the record do not reach the
 * object.
 */
#include "core/CORVABase.h"

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "platform/Services.h"

CORVABase::CORVABase() : m_MathCore()
{
    CORVAAfxObject* record = GetAfxObject();
    m_pView = record->m_pView;
    m_pApp = record->m_pApp;
    m_pDoc = record->m_pDoc;
    m_pMonitor = GetMonitor();
    m_pMathCore = &m_MathCore;
}

CORVABase::CORVABase(const CORVABase& other)
    : m_pMonitor(other.m_pMonitor),
      m_pDoc(other.m_pDoc),
      m_pView(other.m_pView),
      m_pApp(other.m_pApp),
      m_MathCore(),
      m_pMathCore(&m_MathCore)
{
}

CORVABase& CORVABase::operator=(const CORVABase& other)
{
    m_pMonitor = other.m_pMonitor;
    m_pDoc = other.m_pDoc;
    m_pView = other.m_pView;
    m_pApp = other.m_pApp;
    // Copying the other object's pointer would leave this one dangling once that object is
    // destroyed; the math core's own contents are not assigned.
    m_pMathCore = &m_MathCore;
    return *this;
}

CORVABase::~CORVABase() {}

std::string CORVABase::TableText(int id, const char* english) const
{
    return m_pApp ? m_pApp->GetString(id, english) : std::string(english);
}

void CORVABase::ShowTableMessage(int id, const char* english) const
{
    orvena::platform::Ui().Message(TableText(id, english), orvena::platform::MsgButtons::Ok);
}
