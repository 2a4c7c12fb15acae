// "Build Shapes": shape meshes grown over the selected meshes, each towards
// the border cloud at its place in the second selection.

#include <algorithm>
#include <memory>

#include "core/CORVAApp.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "restorations/crownbridge/CTovak_Shaping.h"
#include "restorations/crownbridge/CTovak_Tools.h"

namespace {

constexpr int ShadedWithExtras = 14;

}   // namespace

int CTovak_Shaping::BuildShape(CObjTriMesh* mesh, CObjPtCloud& border, int mode, CObjPtCloud& shape, float x)
{
    // The two-pole call receives mode as its seedFlag parameter, not as the three-way pole mode of
    // the one-pole build.
    if (border.m_nScanGridSize != 0)
        return BuildShapeTwoPoles(mesh, border, mode, shape, x);
    return BuildShapeFromPole(mesh, border, mode, shape, x);
}

void CTovak_Shaping::BuildShapes(const std::vector<CORVAObject*>& meshes, const std::vector<CORVAObject*>& borders)
{
    // Without an application object the dialog proposes 0.
    const CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    orvena::platform::SingleParamRequest request{
        .title = "Build Shapes",
        .labelText = "Maximum Distance: ",
        .unitText = "mm",
        .value = app ? app->m_Settings.m_Tovak.m_fMaxDist : 0.0f,
    };
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    // The value is not checked here: BuildShapeFromPole refuses zero, negative and non-finite
    // distances, so an accepted 0 ends in the error message below.
    const float x = request.value;

    const orvena::document::ObjectCommand command{
        .undoLabel = "Build Shapes",
        .statusText = "Building shapes...",
        .resultStatus = "Shaped",
        .keepOldData = request.keepOldData != 0,
        .finishResult = [](CORVAObject& mesh) { mesh.SetDisplayMode(ShadedWithExtras); },
    };
    // Meshes beyond the border list are built without a border curve.
    CObjPtCloud noBorder;
    // The lambda refers to x, noBorder and both selections, which live no longer than this call,
    // so it must not be stored for later use.
    orvena::document::RunObjectCommand<CObjTriMesh>(*this, command, meshes,
                                                    [&](CObjTriMesh& mesh) -> std::unique_ptr<CORVAObject> {
                                                        // The callback gets just the mesh, so its position
                                                        // is searched again to pair it with a border. With
                                                        // three meshes and two borders, the mesh at place 2
                                                        // falls back to noBorder.
                                                        const auto place = std::find(meshes.begin(), meshes.end(),
                                                                                     &mesh) -
                                                                           meshes.begin();
                                                        CObjPtCloud* border = nullptr;
                                                        // The cast gives null for a null entry or an object
                                                        // that is not a point cloud, which then counts as no
                                                        // border as well.
                                                        if (place < static_cast<std::ptrdiff_t>(borders.size()))
                                                            border = dynamic_cast<CObjPtCloud*>(
                                                                borders[static_cast<size_t>(place)]);
                                                        if (!border)
                                                            border = &noBorder;
                                                        // The command always takes the one-pole build: a raster word
                                                        // left by the meshing would select the two-pole build.
                                                        border->m_nScanGridSize = 0;
                                                        // A new cloud per mesh is needed, because the
                                                        // builder appends its points while the raster word
                                                        // counts just the rings of that one build.
                                                        CObjPtCloud shape;
                                                        // Mode 0 seeds the pole at the mesh's top centre, so
                                                        // the border cloud serves purely as the curve to
                                                        // grow towards.
                                                        if (BuildShape(&mesh, *border, 0, shape, x) != 0) {
                                                            orvena::platform::Ui().Message("Error shaping object " +
                                                                                           mesh.GetName());
                                                            return nullptr;
                                                        }
                                                        auto result = std::make_unique<CObjTriMesh>();
                                                        CObjPtCloud scratch;
                                                        CTovak_Tools tools;
                                                        if (tools.MeshShape(shape, *result, scratch) != 0)
                                                            return nullptr;
                                                        // Ownership passes to the caller; the shape cloud
                                                        // and scratch end here.
                                                        return result;
                                                    });
}
