// "Project Curve Onto Mesh" and "Clip Mesh With Curve": the projection and
// the clip of curve objects in the user's hands.

#include <memory>
#include <string>

#include "core/CORVAApp.h"
#include "mesh/meshing/CORVAClipMesh.h"
#include "mesh/meshing/ClipCommandFrame.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"

namespace {

// Two commands share one pattern: check that the target is a triangle mesh, ask for a search
// radius and the keep-old-data choice, then hand a per-curve lambda to a shared runner. One lambda
// returns a new point cloud lying on the mesh, the other fills an inner and an outer mesh. The
// radius is read once after the dialog, so every curve of a run uses the same value.
constexpr int PolylineDisplayMode = 5;

// The search radius question of both commands: 5 average edge lengths of
// the mesh, "Keep old data" from the setting.
orvena::platform::SingleParamRequest RadiusRequest(const std::string& caption, CObjTriMesh& mesh)
{
    // The preset follows the mesh resolution: an average edge of 0.8 mm offers 4 mm.
    return {caption, "Search Radius:", "mm              ", 5.0f * mesh.GetAverageEdgeLength()};
}

}   // namespace

void CORVAClipMesh::OnProjectCurveOntoMesh(const std::vector<CORVAObject*>& curves, CORVAObject* meshObject)
{
    // The cast gives null both for a null object and for one of another class, so the check below
    // covers both.
    auto* mesh = dynamic_cast<CObjTriMesh*>(meshObject);
    if (mesh == nullptr)
        return;
    orvena::platform::SingleParamRequest request = RadiusRequest("Project Curve Onto Mesh", *mesh);
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    const float radius = request.value;
    const orvena::document::ObjectCommand command{.undoLabel = "Project Curve Onto Mesh",
                                                  .statusText = "Projecting...",
                                                  .resultStatus = "Projected",
                                                  .keepOldData = request.keepOldData != 0,
                                                  .failureMessage = "Projection failed!",
                                                  .finishResult = [](CORVAObject& result) {
                                                      result.SetDisplayMode(PolylineDisplayMode);
                                                      // Only the index-number and sphere bits change; the
                                                      // other draw flags stay as they were.
                                                      result.m_cDrawFlags = static_cast<uint8_t>(
                                                          (result.m_cDrawFlags & ~CObjPtCloud::drawIndexNumbers) |
                                                          CObjPtCloud::drawSpheres);
                                                  }};
    // Created after the dialog, so the wait cursor covers the computation but not the question,
    // and lasts until the method returns.
    orvena::document::ScopedViewWaitCursor waitCursor(orvena::document::ActiveViewOf(*this));
    // Every kind reaches the projection: a kind without a polyline fails
    // there with the message like any curve that does not project.
    orvena::document::RunObjectCommand(
        *this, command, curves, [mesh](const CORVAObject& object) { return &object != mesh; },
        [&](CORVAObject& curve) -> std::unique_ptr<CORVAObject> {
            // Each call makes its own cloud because ownership passes to the runner; on failure it
            // is freed here and null reports the curve as failed.
            auto cloud = std::make_unique<CObjPtCloud>();
            if (ProjectCurveObjectOntoMesh(curve, *mesh, radius, *cloud) != 0)
                return nullptr;
            return cloud;
        });
}

// Each curve cuts the same input mesh, not the inner part left by the curve before, so two curves
// give two independent inner and outer pairs.
void CORVAClipMesh::OnClipMeshWithCurve(CORVAObject* meshObject, const std::vector<CORVAObject*>& curves)
{
    auto* mesh = dynamic_cast<CObjTriMesh*>(meshObject);
    if (mesh == nullptr)
        return;
    orvena::platform::SingleParamRequest request = RadiusRequest("Clip Mesh With Curve", *mesh);
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    const float radius = request.value;
    // Working storage shared by all the clips through the lambda's reference; the projected curves
    // are dropped when the command ends.
    CObjPtCloud projected;
    orvena::mesh::RunClipCommand(*this, *mesh, curves, request.keepOldData != 0,
                                 [&](const CORVAObject& curve, CObjTriMesh& in, CObjTriMesh& out) {
                                     // Empties the shared cloud so that no points of the previous
                                     // curve remain in it.
                                     projected.Clear();
                                     return ClipMeshWithCurveObject(*mesh, curve, radius, in, out, projected);
                                 });
}
