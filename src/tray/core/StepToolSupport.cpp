/*
 * Forwards the step tools' shared helpers to the document's tool functions and the close question,
 * supplying the dialog's own application and document.
 */
#include "tray/core/StepToolSupport.h"

#include "document/ToolSupport.h"
#include "tray/core/StepToolClose.h"

std::string CStepToolDlg::Text(int id, const char* english) const
{
    return orvena::document::tools::LoadString(m_pApp, id, english);
}

void CStepToolDlg::RedrawAllViews(bool keep)
{
    // The full redraw comes first, since the overlays are painted over the frame it leaves.
    orvena::document::tools::RedrawViews(m_pDoc);
    if (keep)
        orvena::document::tools::RedrawOverlays(m_pDoc);
}

void CStepToolDlg::RedrawToolOverlay() { orvena::document::tools::RedrawOverlays(m_pDoc); }

bool CStepToolDlg::CanClose(bool closing) { return AskWorkflowToClose(m_pDoc, m_pApp, closing); }
