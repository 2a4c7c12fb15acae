#pragma once
// The command loop shared by the polygon triangulators' "Mesh Polygons"
// commands: one undo step, a new mesh beside every selected cloud (the cloud
// stays), a numbered message for every cloud that fails.

#include <functional>
#include <vector>

class CORVAApp;
class CORVADoc;
class CORVAObject;
class CObjPtCloud;
class CObjTriMesh;

namespace orvena::mesh {

// `mesher` fills the empty mesh from the cloud and returns 0, or nonzero on
// failure ("Error meshing cloud", with the cloud's place in the selection
// from 0 when more than one object is selected). Meshes join with status
// "Meshed" and display mode 14; "Meshing..." then "Ready" in pane 0.
void RunMeshPolygonsCommand(CORVADoc* doc, CORVAApp* app, const std::vector<CORVAObject*>& objects,
                            const std::function<int(CObjPtCloud&, CObjTriMesh&)>& mesher);

}   // namespace orvena::mesh
