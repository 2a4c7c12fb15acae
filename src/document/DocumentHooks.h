#pragma once
// Start-up wiring of the document: what lower libraries call back into the
// document for (the fit commands' undo step), and the hooks through which the
// document reaches tools of higher layers (the per-point value display).
// The application calls InstallDocumentHooks once its document exists.

#include <functional>
#include <string>

class CORVADoc;
class CObjPtCloud;

namespace orvena::document {

// Installs the document's hooks into the libraries below it: the fit
// commands start their undo steps on the document they run on.
void InstallDocumentHooks(CORVADoc& doc);

// Opens the per-point value display on a cloud with a title (template 367).
// Installed by the application; without it nothing opens.
using ValueDisplayHook = std::function<void(CORVADoc& doc, CObjPtCloud& cloud, const std::string& title)>;
void SetValueDisplayHook(ValueDisplayHook hook);
const ValueDisplayHook& GetValueDisplayHook();

}   // namespace orvena::document
