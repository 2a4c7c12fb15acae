#pragma once
// What the core needs of the document before the document layer exists in the
// link: the document layer registers these at start-up. Unregistered hooks do
// nothing.

#include <functional>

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
    if (doc && hook)
        hook(doc, busy);
}
