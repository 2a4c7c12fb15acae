/*
 * Holds one function pointer per modelling tool in two file-wide variables, which the setter
 * replaces together and OpenModellingDialog looks up by mode at each call, so a later change takes
 * effect at the next opening.
 */
#include "modelling/ModellingDialogOpeners.h"

#include <utility>

#include "core/Hooks.h"

namespace orvena::modelling {
namespace {

ModellingDialogOpener g_open2D = nullptr;
ModellingDialogOpener g_open3D = nullptr;

}   // namespace

void SetModellingDialogOpeners(ModellingDialogOpener open2D, ModellingDialogOpener open3D)
{
    g_open2D = open2D;
    g_open3D = open3D;
}

ModellingDialogOpener GetModellingDialogOpener(int mode)
{
    return mode == 1 ? g_open2D : (mode == 2 ? g_open3D : nullptr);
}

bool OpenModellingDialog(int mode, CORVADoc& doc, CObjTriMesh& meshToModel, float maxRadius, float maxMaterial,
                         std::vector<CObjTriMesh*> boundaries)
{
    const ModellingDialogOpener opener = GetModellingDialogOpener(mode);
    // Covers an unknown mode as well as an unset opener.
    if (!opener) {
        orvena::hooks::ReportNotInstalled("Modelling dialogs");
        return false;
    }
    opener(doc, meshToModel, maxRadius, maxMaterial, std::move(boundaries));
    return true;
}

}   // namespace orvena::modelling
