#include "core/CORVABase.h"

#include "core/CORVAMonitor.h"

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
    m_pMathCore = &m_MathCore;
    return *this;
}

CORVABase::~CORVABase() {}
