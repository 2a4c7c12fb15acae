#include "document/cases/BuiltInCases.h"

namespace orvena::document::cases {

void AddRepairCases(CaseList&) {}

}   // namespace orvena::document::cases
