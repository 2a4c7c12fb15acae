/*
 * Passes one list through the ten table functions in turn, so the order of calls here is their
 * order of adding.
 */
#include "document/cases/BuiltInCases.h"

namespace orvena::document::cases {

void AddBuiltInCases(CaseList& list)
{
    AddDisplayCases(list);
    AddToolCases(list);
    AddPrepLineCases(list);
    AddCloudCases(list);
    AddFitCases(list);
    AddRegistrationCases(list);
    AddMeshCases(list);
    AddRepairCases(list);
    AddSmoothingCases(list);
    AddMeshingCases(list);
}

}   // namespace orvena::document::cases
