#include "scanners/range/RangeMeshingCommands.h"

namespace orvena::scanners {

void RegisterRangeMeshingCommands() {}

}   // namespace orvena::scanners
