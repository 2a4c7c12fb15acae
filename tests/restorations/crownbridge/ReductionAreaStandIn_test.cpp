// Stand-in until the reduction-area bodies define these.
#include "restorations/crownbridge/CTovak_ReductionArea.h"

CTovak_ReductionArea::CTovak_ReductionArea() = default;
CTovak_ReductionArea::~CTovak_ReductionArea() = default;
