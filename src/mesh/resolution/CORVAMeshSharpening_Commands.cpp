// "Sharpen Mesh" and "Filter Mesh" on the selected meshes.
#include <memory>
#include <vector>

#include "mesh/dialogs/CFilterMeshDlg.h"
#include "mesh/dialogs/CSharpenMeshDlg.h"
#include "mesh/resolution/CORVAMeshSharpening.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAObject.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/ObjectCommand.h"

using orvena::document::KeepOldDataPreset;
using orvena::document::ObjectCommand;
using orvena::document::RunObjectCommand;

namespace {

// Handed to RunObjectCommand as the object test of both commands. The static_cast to CObjTriMesh
// in each lambda is valid only for an object of this kind, so a wider test would need a matching
// change there.
bool IsMesh(const CORVAObject& object) { return object.GetKind() == kindTriMesh; }

// The working text of both commands (the filter shows it too).
constexpr const char* SharpeningText = "Sharpening mesh...";

}   // namespace

// The dialog is read once, before the run, so each selected mesh gets the same settings. Radius
// and fillet size are kept as factors here, because the lengths they stand for differ from mesh to
// mesh.
void CORVAMeshSharpening::OnSharpenMesh(const std::vector<CORVAObject*>& objects)
{
    CSharpenMeshDlg dlg;
    dlg.Preset(KeepOldDataPreset(*this));
    if (!dlg.DoModal())
        return;
    const float angle = dlg.GetMinAngleRadians();
    const float radiusFactor = dlg.m_fSearchRadius;
    const float filletFactor = dlg.m_fFilletSize;
    const int minSize = dlg.m_nMinSize;
    const int passes = dlg.m_nIterations;
    // "Ready" at the end in any case, the working text only with progress.
    const ObjectCommand command{.undoLabel = "Sharpen Mesh",
                                .statusText = m_showProgress ? SharpeningText : "",
                                .resultStatus = "Sharpened",
                                .keepOldData = dlg.m_nKeepOldData != 0,
                                .failureMessage = "Error sharpening mesh %d",
                                .copiesDisplayMode = true};
    // A null result stands for failure: a bad corner index and a nonzero code from SharpenMesh
    // both end that way, and the half-built result is freed by its unique_ptr.
    RunObjectCommand(*this, command, objects, IsMesh, [&](CORVAObject& source) -> std::unique_ptr<CORVAObject> {
        auto& mesh = static_cast<CObjTriMesh&>(source);
        // A corner outside the points: the detection would fail, and there
        // is no edge length to measure.
        if (!orvena::mesh::HasValidCorners(mesh))
            return nullptr;
        // Turns the factors into lengths of this mesh: with an average edge of 0.5, a radius
        // factor of 3 searches within 1.5, and a fillet factor of 2 reaches 1.0. A finer mesh thus
        // gets a smaller radius from the same setting.
        const float average = mesh.GetAverageEdgeLength();
        auto result = std::make_unique<CObjTriMesh>();
        if (SharpenMesh(mesh, average * radiusFactor, angle, minSize, average * filletFactor, passes, *result) != 0)
            return nullptr;
        return result;
    });
}

// Follows the same course as OnSharpenMesh, but the tolerance goes to FilterMesh as entered, not
// scaled by the edge length.
void CORVAMeshSharpening::OnFilterMesh(const std::vector<CORVAObject*>& objects)
{
    CFilterMeshDlg dlg;
    dlg.Preset(KeepOldDataPreset(*this));
    if (!dlg.DoModal())
        return;
    const float angle = dlg.GetMinAngleRadians();
    const int normalPasses = dlg.m_nNormalIterations;
    const int vertexPasses = dlg.m_nVertexIterations;
    const float tolerance = dlg.m_fTolerance;
    const ObjectCommand command{.undoLabel = "Filter Mesh",
                                .statusText = SharpeningText,
                                .showsStatus = m_showProgress,
                                .resultStatus = "Filtered",
                                .keepOldData = dlg.m_nKeepOldData != 0,
                                .failureMessage = "Error filtering mesh %d",
                                .copiesDisplayMode = true};
    // The source is read through the cast and the output goes to a new mesh; a nonzero code from
    // FilterMesh becomes null, as in the sharpening command.
    RunObjectCommand(*this, command, objects, IsMesh, [&](CORVAObject& source) -> std::unique_ptr<CORVAObject> {
        auto result = std::make_unique<CObjTriMesh>();
        // The filter logs its time as "Sun filter".
        if (FilterMesh(static_cast<CObjTriMesh&>(source), angle, normalPasses, vertexPasses, tolerance, *result) != 0)
            return nullptr;
        return result;
    });
}
