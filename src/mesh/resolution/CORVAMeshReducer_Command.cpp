// "Reduce Mesh" of the quadric reducer: every selected mesh reduced to the
// triangle count typed in the dialog.

#include <memory>

#include "core/CORVAApp.h"
#include "mesh/dialogs/CReduceMeshDlg.h"
#include "mesh/resolution/CORVAMeshReducer.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/ObjectCommand.h"

void CORVAMeshReducer::OnReduceMesh(const std::vector<CORVAObject*>& objects)
{
    // Only triangle meshes are reduced; any other object in the selection
    // is passed over (it would be misread as a mesh).
    const CObjTriMesh* first = nullptr;
    for (CORVAObject* object : objects)
        if ((first = dynamic_cast<const CObjTriMesh*>(object)) != nullptr)
            break;
    if (!first)
        return;
    CReduceMeshDlg dlg;
    dlg.Preset(first->GetNumTriangles());
    if (!dlg.DoModal())
        return;

    CORVAApp* app = App();
    const orvena::document::ObjectCommand command{.undoLabel = "Reduce Mesh",
                                                  .showsStatus = false,
                                                  .resultStatus = "Reduced",
                                                  .keepOldData = dlg.m_nKeepOldData != 0,
                                                  .reportsUnhandledKinds = false,
                                                  .copiesDisplayMode = true};
    m_nPlacementMode = dlg.m_nPlacement == CReduceMeshDlg::OptimizedQEM ? PlaceOptimalPosition : PlaceEdgeMidpoint;
    const int32_t target = dlg.m_nTriangles;
    const int32_t border = dlg.m_nBorderEdges;
    const int32_t weighted = dlg.m_nWeighted;
    {
        orvena::document::ScopedViewWaitCursor cursor(orvena::document::ActiveViewOf(*this));
        // An aborted reduction (Escape included) drops only that mesh's
        // result, without a message; the log says "Aborted!".
        orvena::document::RunObjectCommand<CObjTriMesh>(*this, command, objects,
                                                        [&](CObjTriMesh& source) -> std::unique_ptr<CObjTriMesh> {
                                                            auto result = std::make_unique<CObjTriMesh>();
                                                            if (Reduce(source, *result, target, border, weighted) != 0)
                                                                return nullptr;
                                                            return result;
                                                        });
        app->SetProgress(0);
    }
    app->SetStatusText("Ready", 0);
}
