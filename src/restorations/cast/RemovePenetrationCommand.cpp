#include "restorations/cast/RemovePenetrationCommand.h"

namespace orvena::restorations {

void RegisterRemovePenetrationCommand() {}

}   // namespace orvena::restorations
