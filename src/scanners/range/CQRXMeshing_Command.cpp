// Command 33168: the meshing dialog, then every selected cloud meshed into a
// new document mesh.
#include <memory>
#include <vector>

#include "core/CORVAApp.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/ObjectCommand.h"
#include "scanners/range/CQRXMeshing.h"
#include "scanners/range/CQRXMeshingDlg.h"

namespace {

// Display mode of a new mesh: shaded with the default lighting.
constexpr int MeshDisplayMode = 12;

}   // namespace

// Cancel returns Failure. After OK it returns 0, whatever became of the single clouds.
int CQRXMeshing::MeshWithDialog(const std::vector<CORVAObject*>& selection)
{
    using namespace orvena::document;
    CQRXMeshingDlg dlg;
    dlg.m_fCubeSize = DefaultCubeSizeFactor;
    dlg.m_fProjectionRadius = DefaultProjectionRadiusFactor;
    dlg.m_nKeepOldData = KeepOldDataPreset(*this);
    if (!dlg.DoModal())
        return Failure;
    const float cubeFactor = dlg.m_fCubeSize;
    const float radiusFactor = dlg.m_fProjectionRadius;
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    // The hole enlargement comes from the settings and goes to Mesh unscaled, whereas the two
    // dialog values are factors of each cloud's point spacing.
    const float enlarge = app ? app->m_Settings.m_QRX.m_fEnlargeHoles : 0.0f;

    const ObjectCommand command{.undoLabel = "Meshing",
                                .statusText = "Meshing...",
                                .resultStatus = "Meshed",
                                .keepOldData = dlg.m_nKeepOldData != 0,
                                .failureMessage = "Error meshing Object %s",
                                .stopwatchLabel = "Meshing",
                                .finishResult = [](CORVAObject& mesh) { mesh.SetDisplayMode(MeshDisplayMode); }};
    // The return type must be spelled out: the null returns and the mesh pointer have different
    // types, so it could not be deduced.
    RunObjectCommand<CObjPtCloud>(*this, command, selection, [&](CObjPtCloud& cloud) -> std::unique_ptr<CORVAObject> {
        cloud.ComputeBoundingBox();
        const float spacing = cloud.GetAveragePointDistance();
        // Refuses zero and NaN, as both lengths below are multiples of the spacing. With a spacing
        // of 0.2, a cube factor of 1.5 gives cubes of 0.3, so one dialog setting fits dense and
        // sparse clouds.
        if (!(spacing > 0.0f))
            return nullptr;
        auto mesh = std::make_unique<CObjTriMesh>();
        if (Mesh(cloud, *mesh, radiusFactor * spacing, cubeFactor * spacing, enlarge, nullptr, false) != 0)
            return nullptr;
        return mesh;
    });
    return 0;
}
