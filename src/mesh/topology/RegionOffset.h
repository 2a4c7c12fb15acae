#pragma once
// The offset surface that the concave-area removal grows around a region
// patch. The offset lives in the volume library above this one, so it is
// installed here at start-up as a function object instead of being called
// directly; with none installed every offset fails.
//
// Contract of the function (source, output, cell size in mm, one offset in
// mm per source vertex): appends the offset surface of source, cut back at
// its one boundary loop, to output. 0 on success, a negative value on
// failure.

#include <functional>
#include <vector>

class CObjTriMesh;

namespace orvena::mesh {

using RegionOffsetFunction = std::function<int(CObjTriMesh&, CObjTriMesh&, float, const std::vector<float>&)>;

// Installs the offset (an empty function removes it) and returns the one
// installed before. Install at start-up, before any thread asks for it.
RegionOffsetFunction SetRegionOffsetFunction(RegionOffsetFunction function);

// Runs the installed offset: its result, or -1 with output untouched when
// none is installed.
int OffsetRegionSurface(CObjTriMesh& source, CObjTriMesh& output, float cellSize, const std::vector<float>& offsets);

}   // namespace orvena::mesh
