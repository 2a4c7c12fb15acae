/*
 * Keeps one process-wide offset function that callers swap and run through two free functions; a
 * run with none installed is reported and fails.
 */
#include "mesh/topology/RegionOffset.h"

#include <utility>

#include "core/Hooks.h"

namespace orvena::mesh {

namespace {

RegionOffsetFunction& Installed()
{
    // Built on first use, so an install during another file's static initialisation still finds a
    // constructed object.
    static RegionOffsetFunction function;
    return function;
}

}   // namespace

RegionOffsetFunction SetRegionOffsetFunction(RegionOffsetFunction function)
{
    RegionOffsetFunction previous = std::move(Installed());
    Installed() = std::move(function);
    return previous;
}

int OffsetRegionSurface(CObjTriMesh& source, CObjTriMesh& output, float cellSize, const std::vector<float>& offsets)
{
    const RegionOffsetFunction& function = Installed();
    if (!function) {
        orvena::hooks::ReportNotInstalled("Region offset");
        return -1;
    }
    return function(source, output, cellSize, offsets);
}

}   // namespace orvena::mesh
