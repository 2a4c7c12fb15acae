#include "document/cases/BuiltInCases.h"

namespace orvena::document::cases {

void AddRegistrationCases(CaseList&) {}

}   // namespace orvena::document::cases
