#pragma once
// The hook through which the document's import reaches the bridge case-file
// loader of the crown module, which lies above the document. The crown
// module installs it at start-up; core/Hooks.h lists the slot.

#include <functional>
#include <string>

namespace orvena::document {

// Loads the case file at path into the current document, naming the elements
// after baseName. Returns the number of elements added, or -1 when the file
// cannot be opened; reason then says why.
using GlueCaseLoader = std::function<int(const std::string& path, const std::string& baseName, std::string& reason)>;
void SetGlueCaseLoader(GlueCaseLoader loader);
const GlueCaseLoader& GetGlueCaseLoader();

}   // namespace orvena::document
