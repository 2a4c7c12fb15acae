/*
 * Folds the boxes of the listed objects into the caller's six bounds in a single pass.
 */
#include "objects/ObjectBoxes.h"

#include <algorithm>

#include "objects/CORVAObject.h"

namespace orvena::objects {

bool UnionOfBoxes(const std::vector<CORVAObject*>& objects, float& xMin, float& xMax, float& yMin, float& yMax,
                  float& zMin, float& zMax)
{
    bool any = false;
    for (const CORVAObject* o : objects) {
        if (!o)
            continue;
        float b[6];
        o->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
        // The first box replaces the bounds, so stale caller values never widen the result: x
        // 2..3, then 0..1, gives 0..3.
        if (!any) {
            xMin = b[0], xMax = b[1], yMin = b[2], yMax = b[3], zMin = b[4], zMax = b[5];
            any = true;
            continue;
        }
        xMin = std::min(xMin, b[0]), xMax = std::max(xMax, b[1]);
        yMin = std::min(yMin, b[2]), yMax = std::max(yMax, b[3]);
        zMin = std::min(zMin, b[4]), zMax = std::max(zMax, b[5]);
    }
    return any;
}

}   // namespace orvena::objects
