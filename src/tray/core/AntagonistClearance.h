#pragma once
// The room the opposing jaw leaves above an element: for every vertex a ray
// straight down through the antagonist's triangle grid gives the distance,
// and further rays, cast one after the other and only while the previous one
// hit, make sure the vertex is really covered. The tools that show this room
// (the ring retention tool, the cast element tools) and the benchmarks share
// this one kernel.
//
// Parallel: one OpenMP loop over the vertices with a static schedule; each
// iteration writes only its own output entry and only reads the grid, which
// must be built before the call and stay unchanged during it. The result does
// not depend on the number of threads.

#include <array>
#include <cstdint>
#include <span>

class CORVADoc;
class CORVAMeshGrid;
class CObjTriMesh;
struct CORVAPt;

namespace orvena::tray {

using RayDirection = std::array<float, 3>;

// Straight down, then 26.57 degrees toward +y and toward +x (the tilts are
// (0, 1, -2) and (1, 0, -2) normalised, to four decimals).
inline constexpr std::array<RayDirection, 3> kClearanceDirections = {RayDirection{0.0f, 0.0f, -1.0f},
                                                                     RayDirection{0.0f, 0.4472f, -0.8944f},
                                                                     RayDirection{0.4472f, 0.0f, -0.8944f}};

// Key A (either case) switches a tool's clearance display on and off, as in
// the curve tool; its help line is string 61367.
inline constexpr int kToggleKeyUpper = 65;
inline constexpr int kToggleKeyLower = 97;
inline constexpr int kToggleHelpString = 61367;
inline constexpr const char* kToggleHelpText = "A: Antagonist clearance on / off";

// The clearance of one point in micrometres: 0 when the point lies below
// lowestZ (no ray is cast) or when a ray misses; otherwise the distance along
// the first direction x 1000, truncated. Directions after the first are cast
// only once the one before has hit.
int32_t ClearanceTag(const CORVAMeshGrid& grid, float lowestZ, std::span<const RayDirection> directions,
                     const float point[3]);
// The same clearance in millimetres, untruncated (0 where ClearanceTag gives 0
// for a missed ray or a point below lowestZ).
float ClearanceDistance(const CORVAMeshGrid& grid, float lowestZ, std::span<const RayDirection> directions,
                        const float point[3]);

// ClearanceTag of every point into tags (tags.size() == points.size()). A
// null grid or an empty direction list gives 0 everywhere. threads > 0 fixes
// the loop's thread count; 0 takes the mesh loops' override when one is set,
// else OpenMP's default.
void ComputeClearanceTags(const CORVAMeshGrid* grid, float lowestZ, std::span<const RayDirection> directions,
                          std::span<const CORVAPt> points, std::span<int32_t> tags, int threads = 0);
// ClearanceDistance of every point into distances, in the same loop.
void ComputeClearanceDistances(const CORVAMeshGrid* grid, float lowestZ, std::span<const RayDirection> directions,
                               std::span<const CORVAPt> points, std::span<float> distances, int threads = 0);

// The element's vertex tags become their clearance below the antagonist with
// the three standard directions: its grid as cached (GetMeshGrid was called
// on it before), lowestZ from its bounding box, which must be current. A null
// antagonist, or one without a cached grid, tags every vertex 0.
void TagAntagonistClearance(CObjTriMesh& element, const CObjTriMesh* antagonist, int threads = 0);

// The document's mesh named "Antagonist" made ready for the kernel: its
// bounding box computed and its triangle grid built at its average edge
// length (on the calling thread, before any parallel loop reads it). Null
// without a document or such a mesh.
CObjTriMesh* PrepareAntagonist(CORVADoc* doc);

}   // namespace orvena::tray
