#include "volume/booleans/RegionOffsetRegistration.h"

#include "mesh/topology/RegionOffset.h"
#include "volume/booleans/CORVAOffsetParallel.h"

namespace orvena::volume {

namespace {

// Options of the region offset: no tilt limit, no progress of its own, cut at
// the source's single boundary loop, cut and collapse.
constexpr float NoTiltLimit = -1.0f;
constexpr float NoProgress = 0.0f;
constexpr uint8_t SingleLoop = 1;
constexpr uint8_t Clip = 1;

}   // namespace

void RegisterRegionOffset()
{
    orvena::mesh::SetRegionOffsetFunction(
        [](CObjTriMesh& source, CObjTriMesh& output, float cellSize, const std::vector<float>& offsets) {
            CORVAOffsetParallel offset;
            offset.SetQuiet(true);
            return offset.OffsetMesh(source, output, cellSize, offsets, NoTiltLimit, NoProgress, SingleLoop, Clip);
        });
}

}   // namespace orvena::volume
