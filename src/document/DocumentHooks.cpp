/*
 * Holds one value display hook for the whole process, built at first use; setting an empty
 * function uninstalls it.
 */
#include "document/DocumentHooks.h"

namespace orvena::document {

namespace {

ValueDisplayHook& ValueDisplay()
{
    static ValueDisplayHook hook;
    return hook;
}

}   // namespace

void SetValueDisplayHook(ValueDisplayHook hook) { ValueDisplay() = std::move(hook); }

const ValueDisplayHook& GetValueDisplayHook() { return ValueDisplay(); }

}   // namespace orvena::document
