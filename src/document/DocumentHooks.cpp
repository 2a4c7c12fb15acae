#include "document/DocumentHooks.h"

#include "fitting/CORVAFitBase.h"
#include "objects/document/CORVADoc.h"

namespace orvena::document {

namespace {

ValueDisplayHook& ValueDisplay()
{
    static ValueDisplayHook hook;
    return hook;
}

}   // namespace

void InstallDocumentHooks(CORVADoc& doc)
{
    (void)doc;
    // The fit base hands over the document it works on, which is the one
    // whose undo step the command starts.
    CORVAFitBase::SetBeginUndoStep([](CORVADoc* target, const std::string& label) {
        if (target)
            target->BeginUndoStep(label);
    });
}

void SetValueDisplayHook(ValueDisplayHook hook) { ValueDisplay() = std::move(hook); }

const ValueDisplayHook& GetValueDisplayHook() { return ValueDisplay(); }

}   // namespace orvena::document
