#pragma once
// Slot "Modelling dialogs": how the modelling parameter dialog opens the 2D
// and the 3D modelling tool after its OK (see core/Hooks.h). The program sets
// both openers at start-up; until then, and for an opener set to null, OK of
// the parameter dialog opens nothing.
//
// An opener creates the tool on the mesh to model with the maximum radius,
// the maximum material and the chosen boundary meshes (a copy of the list,
// possibly empty), creates its window and shows it.
//
// User-interface thread only.

#include <vector>

class CORVADoc;
class CObjTriMesh;

namespace orvena::modelling {

using ModellingDialogOpener = void (*)(CORVADoc& doc, CObjTriMesh& meshToModel, float maxRadius, float maxMaterial,
                                       std::vector<CObjTriMesh*> boundaries);

// Sets both openers (null: that tool opens nothing).
void SetModellingDialogOpeners(ModellingDialogOpener open2D, ModellingDialogOpener open3D);
// The opener set for mode 1 (2D) or 2 (3D); null for another mode or none set.
ModellingDialogOpener GetModellingDialogOpener(int mode);
// Calls the opener of the mode; false, and nothing opens, without one.
bool OpenModellingDialog(int mode, CORVADoc& doc, CObjTriMesh& meshToModel, float maxRadius, float maxMaterial,
                         std::vector<CObjTriMesh*> boundaries);

}   // namespace orvena::modelling
