#include "document/cases/BuiltInCases.h"

namespace orvena::document::cases {

void AddPrepLineCases(CaseList&) {}

}   // namespace orvena::document::cases
