#pragma once
// Start-up registration of the cone mesher: CObjCone::BuildMesh (objects
// library, below this one) reaches CORVAMeshFunc::MeshPolylines through the
// builder installed here.

namespace orvena::mesh {

// Installs CORVAMeshFunc::MeshPolylines as the cone object's mesher. Call at
// start-up, before any thread builds a cone mesh.
void RegisterConeMesher();

}   // namespace orvena::mesh
