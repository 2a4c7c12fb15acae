#include "document/cases/BuiltInCases.h"

namespace orvena::document::cases {

// The preparation-line, curve and stump commands call the detectors, tools
// and stump functions of the libraries above the document; those libraries
// bind their cases at start-up (src/analysis/curves, src/tray/core).
void AddPrepLineCases(CaseList&) {}

}   // namespace orvena::document::cases
