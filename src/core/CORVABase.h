#pragma once
// Root of the system's own non-framework classes: algorithms (created on the
// stack for one operation), scene objects, matrices, histograms, tool
// elements. Hands each of them the monitor, the document, the view, the
// application and a geometry math core.

#include <string>

#include "core/CORVAAfxObject.h"
#include "core/CORVAMathCore.h"

class CORVAMonitor;

class CORVABase {
public:
    CORVABase();
    // A copy shares the four service pointers but uses its own math core.
    CORVABase(const CORVABase& other);
    CORVABase& operator=(const CORVABase& other);
    virtual ~CORVABase();

    // The application's string-table text `id`; `english` without an application.
    std::string TableText(int id, const char* english) const;
    // A message box with that text and an OK button.
    void ShowTableMessage(int id, const char* english) const;

    CORVAMonitor* m_pMonitor;
    CORVADoc* m_pDoc;
    CORVAView* m_pView;
    CORVAApp* m_pApp;
    CORVAMathCore m_MathCore;
    CORVAMathCore* m_pMathCore;
};
