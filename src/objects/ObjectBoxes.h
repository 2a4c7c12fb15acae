#pragma once
// The common bounding box of a list of scene objects.

#include <vector>

class CORVAObject;

namespace orvena::objects {

// The union of the objects' bounding boxes, null entries skipped; false (the
// bounds untouched) when no object is left.
bool UnionOfBoxes(const std::vector<CORVAObject*>& objects, float& xMin, float& xMax, float& yMin, float& yMax,
                  float& zMin, float& zMax);

}   // namespace orvena::objects
