#pragma once
// The hooks through which the document reaches tools of higher layers (the
// per-point value display). core/Hooks.h lists every such slot.

#include <functional>
#include <string>

class CORVADoc;
class CObjPtCloud;

namespace orvena::document {

// Opens the per-point value display on a cloud with a title (template 367).
// The layer of the value display dialog installs it; without one nothing
// opens and the log says so.
using ValueDisplayHook = std::function<void(CORVADoc& doc, CObjPtCloud& cloud, const std::string& title)>;
void SetValueDisplayHook(ValueDisplayHook hook);
const ValueDisplayHook& GetValueDisplayHook();

}   // namespace orvena::document
