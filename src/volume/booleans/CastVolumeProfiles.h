#pragma once
// Cross-section contours of the swept solids, kept as program data in their
// resource layout: int32 N, then N records of three float32 (x, y, z), x = 0.
// Ids 504 ("Half-Drop"), 505 (unit circle), 507 and 508 (ellipses of height
// 0.5 and 1.5), 509 (wedge), all of type "VOLCONTOUR" with 100 points;
// 529 (unit circle) and 530 (ellipse of semi-axes 1 and 1.1) with 50 points
// in the z = 0 plane for the retention rings.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvena::volume {

inline constexpr std::string_view ContourResourceType = "VOLCONTOUR";

// The bytes of the resource of that type and id (valid for the program's
// lifetime); false when the program holds none.
bool FindProgramResource(std::string_view type, int id, const uint8_t** data, size_t* size);

}   // namespace orvena::volume
