// "Project Curve Onto Mesh" and "Clip Mesh With Curve": the projection and
// the clip of curve objects in the user's hands.

#include <memory>
#include <string>

#include "core/CORVAApp.h"
#include "mesh/meshing/CORVAClipMesh.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"

namespace {

constexpr int PolylineDisplayMode = 5;
// Object colours hold red in the low byte.
constexpr uint32_t InColour = 0x00FF00u;
constexpr uint32_t OutColour = 0x0000FFu;

// The search radius question of both commands: 5 average edge lengths of
// the mesh, "Keep old data" from the setting.
orvena::platform::SingleParamRequest RadiusRequest(const std::string& caption, CObjTriMesh& mesh)
{
    return {caption, "Search Radius:", "mm              ", 5.0f * mesh.GetAverageEdgeLength()};
}

}   // namespace

void CORVAClipMesh::OnProjectCurveOntoMesh(const std::vector<CORVAObject*>& curves, CORVAObject* meshObject)
{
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
                                                      result.m_cDrawFlags = static_cast<uint8_t>(
                                                          (result.m_cDrawFlags & ~CObjPtCloud::drawIndexNumbers) |
                                                          CObjPtCloud::drawSpheres);
                                                  }};
    orvena::document::ScopedViewWaitCursor waitCursor(orvena::document::ActiveViewOf(*this));
    // Every kind reaches the projection: a kind without a polyline fails
    // there with the message like any curve that does not project.
    orvena::document::RunObjectCommand(
        *this, command, curves, [mesh](const CORVAObject& object) { return &object != mesh; },
        [&](CORVAObject& curve) -> std::unique_ptr<CORVAObject> {
            auto cloud = std::make_unique<CObjPtCloud>();
            if (ProjectCurveObjectOntoMesh(curve, *mesh, radius, *cloud) != 0)
                return nullptr;
            return cloud;
        });
}

void CORVAClipMesh::OnClipMeshWithCurve(CORVAObject* meshObject, const std::vector<CORVAObject*>& curves)
{
    auto* mesh = dynamic_cast<CObjTriMesh*>(meshObject);
    if (mesh == nullptr)
        return;
    orvena::platform::SingleParamRequest request = RadiusRequest("Clip Mesh With Curve", *mesh);
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    const float radius = request.value;
    CORVADoc* doc = m_pDoc;
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    if (doc)
        doc->BeginUndoStep("Clip Mesh With Curve");
    orvena::platform::WaitCursor wait;
    orvena::document::ScopedViewWaitCursor waitCursor(orvena::document::ActiveViewOf(*this));
    if (!curves.empty())
        app->SetStatusText("Clipping...", 0);

    bool clipped = false;
    CObjPtCloud projected;
    for (size_t i = 0; doc && i < curves.size(); ++i) {
        const CORVAObject* curve = curves[i];
        if (curve == nullptr || curve == mesh)
            continue;
        auto in = std::make_unique<CObjTriMesh>();
        auto out = std::make_unique<CObjTriMesh>();
        projected.Clear();
        if (ClipMeshWithCurveObject(*mesh, *curve, radius, *in, *out, projected) != 0) {
            orvena::platform::Ui().Message("Clipping failed!");
            continue;
        }
        clipped = true;
        const int index = static_cast<int>(i);
        struct Part {
            std::unique_ptr<CObjTriMesh>& mesh;
            const char* status;
            uint32_t colour;
            int mosaic;
        };
        for (const Part& part : {Part{in, "In", InColour, 2 * index}, Part{out, "Out", OutColour, 2 * index + 1}}) {
            CObjTriMesh* added = part.mesh.release();
            doc->AddObject(mesh, added, 1);
            added->SetDisplayMode(mesh->GetDisplayMode());
            added->SetStatus(part.status);
            added->SetColor(part.colour);
            added->SetMosaicIndex(part.mosaic);
        }
    }
    // The mesh leaves only when at least one clip took its place.
    if (doc && clipped && request.keepOldData == 0)
        orvena::document::TakeOutIntoUndo(*doc, mesh);
    app->SetStatusText("Ready", 0);
}
