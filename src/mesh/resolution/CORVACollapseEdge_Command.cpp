// "Collapse Mesh Edges" on the selected meshes.

#include <memory>
#include <vector>

#include "mesh/dialogs/CCollapseEdgesDlg.h"
#include "mesh/resolution/CORVACollapseEdge.h"
#include "objects/CORVAObject.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/ObjectCommand.h"

using orvena::document::ObjectCommand;
using orvena::document::RunObjectCommand;

// Asks for the settings once and then collapses mesh after mesh with them, so the length and
// border choice are fixed before any mesh changes. Each run reads its source and fills a new mesh,
// which the command runner receives. The callback works on this collapser's own work mesh and twin
// table, so its calls must not overlap.
void CORVACollapseEdge::OnCollapseMeshEdges(const std::vector<CORVAObject*>& objects)
{
    CObjTriMesh* first = nullptr;
    // The assignment in the condition leaves null behind after each failed cast, so a selection
    // without a mesh ends with null.
    for (CORVAObject* object : objects)
        if ((first = dynamic_cast<CObjTriMesh*>(object)) != nullptr)
            break;
    if (!first)
        return;
    // The first mesh's spacing scales the length for every mesh.
    const float averageEdge = first->GetAverageEdgeLength();
    // "Keep old data" starts off here, whatever the setting.
    CCollapseEdgesDlg dlg;
    dlg.Preset();
    if (!dlg.DoModal())
        return;
    const float length = dlg.GetMaxEdgeLength(averageEdge);
    const uint8_t borderFlag = dlg.OnlyBoundaries() ? 1 : 0;
    const ObjectCommand command{.undoLabel = "Collapse Mesh Edges",
                                .statusText = "Collapsing edges...",
                                .resultStatus = "Collapsed",
                                .keepOldData = dlg.m_nKeepOldData == 1,
                                .failureMessage = "Error in collapsing mesh edges %d",
                                .copiesDisplayMode = true};
    RunObjectCommand<CObjTriMesh>(*this, command, objects, [&](CObjTriMesh& source) -> std::unique_ptr<CORVAObject> {
        auto result = std::make_unique<CObjTriMesh>();
        // Progress -1 leaves the progress bar alone, as only values above 0 set it. On failure the
        // unused result is freed on return.
        if (CollapseShortEdges(source, *result, length, borderFlag, -1) != 0)
            return nullptr;
        return result;
    });
}
