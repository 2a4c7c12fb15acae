/*
 * Asks whether to keep the old data, then runs one object command that repairs the selected meshes
 * one by one. The callback builds a new mesh for each source and hands it over only when it has
 * triangles and no self-intersections; a null pointer reports failure.
 */
#include <memory>

#include "mesh/repair/CORVARepairMesh.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/ObjectCommand.h"
#include "platform/StandardDialogs.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"

void CTovak_GlueTool::RepairMesh(const std::vector<CORVAObject*>& objects)
{
    orvena::platform::KeepOldDataRequest request{"Repair Mesh", orvena::document::KeepOldDataPreset(*this)};
    // Cancel ends here, before anything is touched.
    if (!orvena::platform::AskKeepOldData(request))
        return;
    const orvena::document::ObjectCommand command{.undoLabel = "Repair Mesh",
                                                  .statusText = "Repairing mesh...",
                                                  .resultStatus = "Repaired",
                                                  .keepOldData = request.keepOldData != 0,
                                                  .copiesDisplayMode = true};
    // The callback captures this for the monitor, so it must not be called after the tool is gone.
    orvena::document::RunObjectCommand<CObjTriMesh>(
        *this, command, objects, [this](CObjTriMesh& mesh) -> std::unique_ptr<CObjTriMesh> {
            auto repaired = std::make_unique<CObjTriMesh>();
            CORVARepairMesh repair;
            repair.m_pMonitor = m_pMonitor;
            // Only a negative value is a failure here.
            if (repair.RemoveSelfIntersections(mesh, *repaired, 1000) < 0)
                return nullptr;
            // The repair reports success whatever it left: a mesh it emptied
            // would replace the source by nothing, and one that still crosses
            // itself is no repair. Both count as failures.
            if (repaired->GetNumTriangles() == 0)
                return nullptr;
            repaired->ComputeBoundingBox();
            CORVAMeshFunc meshFunc;
            // Stricter than the test above: any nonzero value, negative ones included, rejects the
            // mesh.
            if (meshFunc.FindSelfIntersections(*repaired, nullptr) != 0)
                return nullptr;
            return repaired;
        });
}
