#include "document/cases/BuiltInCases.h"

namespace orvena::document::cases {

void AddToolCases(CaseList&) {}

}   // namespace orvena::document::cases
