#include "document/cases/BuiltInCases.h"

namespace orvena::document::cases {

void AddMeshCases(CaseList&) {}

}   // namespace orvena::document::cases
