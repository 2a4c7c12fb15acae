#pragma once
// Installs the bridge case-file loader of the glue tool as the document's
// ".den" import (document/GlueCaseImport.h). Called once at start-up.

namespace orvena::restorations {

void InstallGlueCaseImport();

}   // namespace orvena::restorations
