#pragma once
// Installs the openers of the 2D and the 3D modelling dialog
// (C2DModellingDlg, template 348; C3DModellingDlg, template 347) into the
// modelling parameter dialog's slot (ModellingDialogOpeners.h). Called once
// at start-up.

class CORVADoc;
class CObjTriMesh;

#include <vector>

namespace orvena::modelling {

void RegisterModellingDialogs();

// The openers themselves: create the tool on the mesh with the maxima and a
// copy of the boundary meshes, create its window and show it.
void Open2DModellingDialog(CORVADoc& doc, CObjTriMesh& meshToModel, float maxRadius, float maxMaterial,
                           std::vector<CObjTriMesh*> boundaries);
void Open3DModellingDialog(CORVADoc& doc, CObjTriMesh& meshToModel, float maxRadius, float maxMaterial,
                           std::vector<CObjTriMesh*> boundaries);

}   // namespace orvena::modelling
