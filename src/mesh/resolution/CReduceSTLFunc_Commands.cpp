// The "Reduce Mesh" commands of the two tolerance reducers: the slab reducer
// on linked records (CReduceSTLFunc) and the decimator on indexed meshes
// (CORVAMeshDecimation, whose class lives with the objects; its command needs
// the mesh dialogs and is defined here).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVABase.h"
#include "mesh/dialogs/CReduceSTLDlg.h"
#include "mesh/resolution/CReduceSTLFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshDecimation.h"
#include "objects/CORVAObject.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"

using orvena::document::ActiveViewOf;
using orvena::document::ObjectCommand;
using orvena::document::RunObjectCommand;
using orvena::document::ScopedViewWaitCursor;

namespace {

bool IsMesh(const CORVAObject& object) { return object.GetKind() == kindTriMesh; }

// The average edge length of the first selected mesh that has one (a mesh
// with a corner outside its points has none); 0 without such a mesh.
float FirstMeshEdgeLength(const std::vector<CORVAObject*>& objects)
{
    for (CORVAObject* object : objects)
        if (object && IsMesh(*object) && orvena::mesh::HasValidCorners(*static_cast<CObjTriMesh*>(object)))
            return static_cast<CObjTriMesh*>(object)->GetAverageEdgeLength();
    return 0.0f;
}

// Both commands after OK: the undo step "Reduce Mesh", the status text, the
// view's wait cursor; every mesh replaced by its result (never kept), a
// failure reported by name, Escape silent; the progress back at 0.
void RunReduction(const CORVABase& owner, bool showProgress, const std::vector<CORVAObject*>& objects,
                  const char* resultStatus, const std::function<int(CObjTriMesh&, CObjTriMesh&)>& reduce)
{
    const ObjectCommand command{.undoLabel = "Reduce Mesh",
                                .statusText = "Reducing mesh...",
                                .resultStatus = resultStatus,
                                .keepOldData = false,
                                .copiesDisplayMode = true};
    ScopedViewWaitCursor viewCursor(ActiveViewOf(owner));
    RunObjectCommand(owner, command, objects, IsMesh, [&](CORVAObject& source) -> std::unique_ptr<CORVAObject> {
        auto result = std::make_unique<CObjTriMesh>();
        const int code = reduce(static_cast<CObjTriMesh&>(source), *result);
        if (code == 0)
            return result;
        if (code != CReduceSTLFunc::Cancelled)
            orvena::platform::Ui().Message("Reducing " + source.GetName() + " failed!");
        return nullptr;
    });
    if (showProgress && owner.m_pApp)
        owner.m_pApp->SetProgress(0);
}

}   // namespace

void CReduceSTLFunc::OnReduceMesh(const std::vector<CORVAObject*>& objects)
{
    CReduceSTLDlg dlg;
    dlg.PresetReduceMesh(FirstMeshEdgeLength(objects));
    if (!dlg.DoModal())
        return;
    const float tolerance = dlg.m_fTolerance;
    const float quality = dlg.GetReductionQuality();
    const int fixedBoundary = dlg.m_nFixedBoundary;
    const float maxSide = dlg.m_fMaxSideLength;
    RunReduction(*this, m_bShowProgress, objects, "Reduced", [&](CObjTriMesh& source, CObjTriMesh& result) {
        return ReduceMesh(source, result, tolerance, 0.0f, quality, fixedBoundary, CommandIterations, maxSide);
    });
}

void CORVAMeshDecimation::OnReduceMesh(const std::vector<CORVAObject*>& objects)
{
    CReduceSTLDlg dlg;
    dlg.PresetOlderReduction(FirstMeshEdgeLength(objects));
    if (!dlg.DoModal())
        return;
    const float tolerance = dlg.m_fTolerance;
    const int fixedBoundary = dlg.m_nFixedBoundary;
    const float maxSide = dlg.m_fMaxSideLength;
    RunReduction(*this, m_bShowProgress, objects, "Decimated", [&](CObjTriMesh& source, CObjTriMesh& result) {
        return Decimate(source, tolerance, fixedBoundary, CommandPasses, maxSide, 0, result);
    });
}
