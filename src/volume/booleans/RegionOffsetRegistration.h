#pragma once
// Start-up registration of the region offset of the concave-area removal:
// CORVAMeshFunc::OffsetRegionPatch (mesh library, below this one) reaches
// CORVAOffsetParallel::OffsetMesh through the function installed here.

namespace orvena::volume {

// Installs the slab-parallel offset, quiet, cut at the source's one boundary
// loop and collapsed there, without a tilt limit. Call at start-up.
void RegisterRegionOffset();

}   // namespace orvena::volume
