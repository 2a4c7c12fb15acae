#pragma once
// The polyline clouds the edge tools add to the document.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CORVADoc;
class CORVAObject;
class CObjPointCloud;

namespace orvena::registration {

// An indexed cloud (id 0, owning) of the points, added beside the source
// (kept) with the status, display mode 5, the colour word and the points'
// bounding box.
CObjPointCloud* AddEdgeCloud(CORVADoc& doc, CORVAObject* source, const std::vector<std::array<float, 3>>& points,
                             const std::string& status, uint32_t colour);

}   // namespace orvena::registration
