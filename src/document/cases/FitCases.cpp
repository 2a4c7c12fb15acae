#include "document/cases/BuiltInCases.h"

namespace orvena::document::cases {

void AddFitCases(CaseList&) {}

}   // namespace orvena::document::cases
