// The openers of the 2D and 3D modelling dialogs.
#include "modelling/ModellingDialogs.h"

#include <utility>

#include "modelling/C2DModellingDlg.h"
#include "modelling/C3DModellingDlg.h"
#include "modelling/ModellingDialogOpeners.h"

namespace orvena::modelling {

namespace {

// Both openers share this one body, so Dialog must offer these four public fields, Create,
// ShowWindow and a static TemplateId. The tool keeps the address of meshToModel, not a copy, so
// the mesh has to stay alive while the tool uses it.
template <class Dialog>
void OpenDialog(CObjTriMesh& meshToModel, float maxRadius, float maxMaterial, std::vector<CObjTriMesh*> boundaries)
{
    auto* tool = new Dialog;
    // The inputs are set before Create, so code that runs during window creation already finds
    // them.
    tool->m_pInputMesh = &meshToModel;
    tool->m_fMaxRadius = maxRadius;
    tool->m_fMaxMaterial = maxMaterial;
    tool->m_vBoundaries = std::move(boundaries);
    tool->Create(Dialog::TemplateId);
    tool->ShowWindow();
}

}   // namespace

void Open2DModellingDialog(CORVADoc&, CObjTriMesh& meshToModel, float maxRadius, float maxMaterial,
                           std::vector<CObjTriMesh*> boundaries)
{
    OpenDialog<C2DModellingDlg>(meshToModel, maxRadius, maxMaterial, std::move(boundaries));
}

void Open3DModellingDialog(CORVADoc&, CObjTriMesh& meshToModel, float maxRadius, float maxMaterial,
                           std::vector<CObjTriMesh*> boundaries)
{
    OpenDialog<C3DModellingDlg>(meshToModel, maxRadius, maxMaterial, std::move(boundaries));
}

// Both openers have the same signature, so the compiler would accept them swapped: 2D goes first,
// 3D second.
void RegisterModellingDialogs() { SetModellingDialogOpeners(&Open2DModellingDialog, &Open3DModellingDialog); }

}   // namespace orvena::modelling
