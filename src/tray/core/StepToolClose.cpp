/*
 * Hands the close question to the document's workflow dialog if there is one, and otherwise tells
 * the user and refuses.
 */
#include "tray/core/StepToolClose.h"

#include <string>

#include "core/CORVAApp.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAWorkflowState.h"
#include "platform/Services.h"

namespace {

constexpr int kCloseRefusedString = 393;
constexpr const char* kCloseRefused = "Please abort the current operartion before exiting the application!";

}   // namespace

bool AskWorkflowToClose(CORVADoc* doc, CORVAApp* app, bool closing)
{
    if (doc && doc->m_pWorkflowDlg)
        return doc->m_pWorkflowDlg->CanClose(closing);
    // Without an application no string can be looked up, so the English text is shown.
    orvena::platform::Ui().Message(app ? app->GetString(kCloseRefusedString, kCloseRefused)
                                       : std::string(kCloseRefused));
    return false;
}
