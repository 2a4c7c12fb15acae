#include "document/cases/BuiltInCases.h"

namespace orvena::document::cases {

void AddDisplayCases(CaseList&) {}

}   // namespace orvena::document::cases
