#include "document/cases/BuiltInCases.h"

namespace orvena::document::cases {

// The registration tools and the CT commands belong to libraries above the
// document, which bind their cases at start-up: registration/tools,
// registration/alignment, ct/tools, ct/stack and ct/contour.
void AddRegistrationCases(CaseList&) {}

}   // namespace orvena::document::cases
