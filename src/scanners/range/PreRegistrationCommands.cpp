/*
 * Binds two command ids to the one method CQRXTools::PreRegistration, so both run the same code
 * and differ only in their id.
 */
#include "scanners/range/PreRegistrationCommands.h"

#include "scanners/range/CQRXTools.h"
#include "scanners/range/RangeCases.h"

namespace orvena::scanners {

void RegisterPreRegistrationCommands()
{
    // One command under two ids.
    for (const int id : {cmd::PreRegisterFromFile, cmd::PreRegisterScans})
        BindSelectionCall<CQRXTools>(id, RangeTable, "CQRXTools::PreRegistration", &CQRXTools::PreRegistration);
}

}   // namespace orvena::scanners
