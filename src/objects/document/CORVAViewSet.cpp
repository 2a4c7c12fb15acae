/*
 * Both methods ask the active view anew for its running tool and treat a missing view as no tool,
 * so closing is then allowed.
 */
#include "objects/document/CORVAViewSet.h"

#include "objects/document/CORVAInteractionElement.h"
#include "objects/document/CORVAView.h"

bool CORVAViewSet::CanCloseCurrentTool()
{
    CORVAView* view = GetActiveView();
    CORVAInteractionElement* element = view ? view->GetInteractionElement() : nullptr;
    return !element || element->CanClose(true);
}

void CORVAViewSet::CloseCurrentTool()
{
    CORVAView* view = GetActiveView();
    if (CORVAInteractionElement* element = view ? view->GetInteractionElement() : nullptr)
        element->Close();
}
