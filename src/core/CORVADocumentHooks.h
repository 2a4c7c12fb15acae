#pragma once
// What the core needs of the document before the document layer exists in the
// link: every document registers these when it is constructed. Unregistered
// hooks do nothing but say so in the log (core/Hooks.h lists every slot).

#include <functional>

#include "core/Hooks.h"

class CORVADoc;

struct CORVADocumentHooks {
    // Sets the document's busy flag (1 while a tool or timer-driven job owns
    // the document, else 0).
    std::function<void(CORVADoc*, int)> setBusy;

    static CORVADocumentHooks& Get();
};

inline void SetDocumentBusy(CORVADoc* doc, int busy)
{
    auto& hook = CORVADocumentHooks::Get().setBusy;
    if (!doc)
        return;
    if (hook)
        hook(doc, busy);
    else
        orvena::hooks::ReportNotInstalled("Document busy flag");
}
