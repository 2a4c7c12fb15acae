#include "support/InEarScans.h"

namespace orvena::test {
}   // namespace orvena::test
