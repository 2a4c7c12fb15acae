#include "document/cases/BuiltInCases.h"

namespace orvena::document::cases {

void AddSmoothingCases(CaseList&) {}

}   // namespace orvena::document::cases
