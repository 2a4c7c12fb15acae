#pragma once
// The application-wide record of the three framework objects the geometry code
// reaches: the document, the active view and the application. Captured once,
// on first use, and read by every CORVABase.
//
// The document and the view are defined by the document and application
// layers; the core only holds their addresses. Start-up installs a provider
// that knows the main frame's active view before the record is first captured.

#include <functional>

class CORVADoc;
class CORVAView;
class CORVAApp;

class CORVAAfxObject {
public:
    // Fills the record the same way the first capture does.
    CORVAAfxObject();
    virtual ~CORVAAfxObject() {}

    CORVADoc* m_pDoc = nullptr;
    CORVAView* m_pView = nullptr;
    CORVAApp* m_pApp = nullptr;

    // Supplies the active view, its document and the application when the
    // record is captured. Without a provider the record holds no document or
    // view and the current application (CORVAApp::GetCurrent).
    using Provider = std::function<void(CORVADoc*& doc, CORVAView*& view, CORVAApp*& app)>;
    static void SetProvider(Provider provider);

    // Replaces the captured record's pointers for the lifetime of the object:
    // lets test fixtures give algorithms a document of their own. Objects
    // constructed while it lives copy the replaced pointers.
    class ScopedOverride {
    public:
        ScopedOverride(CORVADoc* doc, CORVAView* view, CORVAApp* app);
        ~ScopedOverride();
        ScopedOverride(const ScopedOverride&) = delete;
        ScopedOverride& operator=(const ScopedOverride&) = delete;

    private:
        CORVADoc* m_doc;
        CORVAView* m_view;
        CORVAApp* m_app;
    };
};

// The single record, built on the first call (thread-safe) and never refreshed.
CORVAAfxObject* GetAfxObject();
