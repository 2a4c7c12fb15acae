#include "document/cases/BuiltInCases.h"

namespace orvena::document::cases {

void AddCloudCases(CaseList&) {}

}   // namespace orvena::document::cases
