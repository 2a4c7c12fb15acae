/*
 * Makes one menu command open or close the thickness tool. The command handler and the state
 * handler both ask ToolOpen, which reads a flag on the application, so no pointer to the dialog is
 * kept here.
 */
#include "analysis/inspection/MaterialThicknessCommand.h"

#include "analysis/inspection/CAnaMatThicknessDlg.h"
#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "document/CommandIds.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAInteractionElement.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"

namespace orvena::analysis {

namespace {

bool ToolOpen()
{
    // The application the tools see (the tool sets and clears the flag there).
    const CORVAApp* app = GetAfxObject()->m_pApp;
    return app && app->m_nMaterialThickness != 0;
}

}   // namespace

void RegisterMaterialThicknessCommand(CORVADoc& doc, orvena::document::CommandTarget& target)
{
    namespace cmd = orvena::document::cmd;
    // Both handlers hold this pointer after the function returns, so the document must still exist
    // whenever they run.
    CORVADoc* pDoc = &doc;
    target.On(
        cmd::MaterialThickness,
        [pDoc] {
            if (!ToolOpen()) {
                auto* tool = new CAnaMatThicknessDlg;
                tool->Create(CInteractionDlg::EmptyTemplate);
                return;
            }
            // All views share the current tool.
            CORVAViewSet* views = pDoc->GetViewSet();
            CORVAView* view = views ? views->GetActiveView() : nullptr;
            // A missing view set, view or tool ends the chain in null, and the command then does
            // nothing.
            if (CORVAInteractionElement* element = view ? view->GetInteractionElement() : nullptr)
                element->Close();
        },
        [pDoc](orvena::document::CmdUI& ui) {
            const bool open = ToolOpen();
            // An open tool keeps the item enabled even while m_nBusy is 1, otherwise the command
            // could not close it.
            ui.Enable(pDoc->GetObjects().FindByName("MergedTray") != nullptr && (open || pDoc->m_nBusy != 1));
            ui.SetCheck(open ? 1 : 0);
        });
}

}   // namespace orvena::analysis
