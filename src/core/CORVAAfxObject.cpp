/*
 * Fills a process-wide record of document, view and application pointers by asking an installed
 * provider on first use. A provider must be installed before the first GetAfxObject call, since
 * the record is not refilled later. A scoped override swaps the pointers and puts them back.
 */
#include "core/CORVAAfxObject.h"

#include <mutex>

#include "core/CORVAApp.h"
#include "core/Hooks.h"

namespace {

std::mutex& ProviderMutex()
{
    static std::mutex m;
    return m;
}

CORVAAfxObject::Provider& ProviderSlot()
{
    static CORVAAfxObject::Provider p;
    return p;
}

void Capture(CORVAAfxObject& record)
{
    CORVADoc* doc = nullptr;
    CORVAView* view = nullptr;
    CORVAApp* app = CORVAApp::GetCurrent();
    CORVAAfxObject::Provider provider;
    {
        std::lock_guard lock(ProviderMutex());
        // Calling the copy after the lock is released lets a provider call SetProvider without
        // deadlock.
        provider = ProviderSlot();
    }
    if (provider)
        provider(doc, view, app);
    else
        orvena::hooks::ReportNotInstalled("Document provider");
    record.m_pView = view;
    record.m_pDoc = doc;
    record.m_pApp = app;
}

}   // namespace

CORVAAfxObject::CORVAAfxObject() { Capture(*this); }

void CORVAAfxObject::SetProvider(Provider provider)
{
    std::lock_guard lock(ProviderMutex());
    ProviderSlot() = std::move(provider);
}

CORVAAfxObject* GetAfxObject()
{
    // Function-local static: built once under the compiler's guard, destroyed
    // at exit.
    static CORVAAfxObject record;
    return &record;
}

CORVAAfxObject::ScopedOverride::ScopedOverride(CORVADoc* doc, CORVAView* view, CORVAApp* app)
{
    // Overrides must end in reverse order of creation, as each restores what it found. A null app
    // keeps the present one.
    CORVAAfxObject* r = GetAfxObject();
    m_doc = r->m_pDoc;
    m_view = r->m_pView;
    m_app = r->m_pApp;
    r->m_pDoc = doc;
    r->m_pView = view;
    r->m_pApp = app ? app : m_app;
}

CORVAAfxObject::ScopedOverride::~ScopedOverride()
{
    CORVAAfxObject* r = GetAfxObject();
    r->m_pDoc = m_doc;
    r->m_pView = m_view;
    r->m_pApp = m_app;
}
