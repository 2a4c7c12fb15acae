#include "scanners/outofcore/OutOfCoreCloudCommands.h"

namespace orvena::scanners {

void RegisterOutOfCoreCloudCommands() {}

}   // namespace orvena::scanners
