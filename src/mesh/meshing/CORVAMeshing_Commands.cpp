// The cloud meshing commands: "Mesh Cloud", "Interpolate Cloud" and the
// meshing pipeline's "Mesh Cloud", each on the selected clouds, and "Patch
// Mesh" on a mesh and a cloud.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/CCancelException.h"
#include "core/CORVAApp.h"
#include "mesh/meshing/CMeshMetaDlg.h"
#include "mesh/meshing/CMeshOrgDlg.h"
#include "mesh/meshing/CORVAMeshing.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"

namespace {

constexpr float Pi = 3.1415927f;
// The dialogs give the largest angle in degrees and the mesher takes radians, so 120 in the dialog
// reaches it as about 2.094.
constexpr float DegToRad = Pi / 180.0f;
// Settings of "Interpolate Cloud": the largest base angle (120 degrees),
// the search radius preset in mm.
constexpr float InterpolateMaxAngle = 2.0943952f;
// An absolute length, where OnMeshCloud takes a factor on the point spacing. It only fills the
// prompt; the confirmed value is what reaches MeshCloud.
constexpr float InterpolateRadiusPreset = 0.6f;
// "Patch Mesh" grows the mesh over the samples with their normals.
constexpr float PatchNormalThreshold = 0.2f;
// Display mode of a new mesh (smooth shaded).
constexpr int MeshedDisplayMode = 12;

const char* const MeshUndoLabel = "Mesh Clouds";
const char* const MeshStatusText = "Meshing...";
const char* const MeshedStatus = "Meshed";
const char* const MeshFailure = "Error meshing cloud";
// The %d stands for the cloud's position in the selection, so this text is chosen unless the
// selection holds exactly one cloud.
const char* const MeshFailureOfCloud = "Error meshing cloud %d";

// The clouds of a selection in their order: the failure messages count them
// from 0.
std::vector<CORVAObject*> CloudsOf(const std::vector<CORVAObject*>& objects)
{
    std::vector<CORVAObject*> clouds;
    // dynamic_cast yields null for a null pointer and for an object of another type, so both drop
    // out here. The pointers are borrowed: the selection must outlive the returned list.
    for (CORVAObject* object : objects)
        if (dynamic_cast<CObjPtCloud*>(object))
            clouds.push_back(object);
    return clouds;
}

// Builds the settings shared by the three commands that turn clouds into meshes. OnPatchMesh fills
// in its own, because its result copies the display mode instead of taking the fixed one set here.
orvena::document::ObjectCommand MeshCommand(bool keepOldData, std::string failureMessage)
{
    // Designated initializers must follow the order in which ObjectCommand declares its members; a
    // member not named here keeps its default.
    return {.undoLabel = MeshUndoLabel,
            .statusText = MeshStatusText,
            .resultStatus = MeshedStatus,
            .keepOldData = keepOldData,
            .failureMessage = std::move(failureMessage),
            .finishResult = [](CORVAObject& result) { result.SetDisplayMode(MeshedDisplayMode); }};
}

}   // namespace

// Reads the settings once and then meshes each cloud with a radius scaled to that cloud's own
// spacing, so one dialog value suits dense and sparse clouds in the same selection.
void CORVAMeshing::OnMeshCloud(const std::vector<CORVAObject*>& objects)
{
    CMeshOrgDlg dlg;
    dlg.PresetMeshCloud(orvena::document::KeepOldDataPreset(*this));
    // Leaving here on a cancelled dialog comes before any member of the mesher is changed.
    if (!dlg.DoModal())
        return;
    const std::vector<CORVAObject*> clouds = CloudsOf(objects);
    // A multiple of the average point spacing, not a length: factor 3 on a cloud with spacing 0.2
    // searches within 0.6.
    const float factor = dlg.m_fSearchRadius;
    const float angle = dlg.m_fMaxAngle * DegToRad;
    const float relativeRadius = dlg.m_fRelativeRadius;
    const int32_t limitRadius = dlg.m_nLimitedRadius != 0 ? 1 : 0;
    const int32_t postprocess = dlg.m_nPostProcessing != 0 ? 1 : 0;
    // The lambda captures the locals by reference, so it must not be kept and called after this
    // method has returned.
    orvena::document::RunObjectCommand<CObjPtCloud>(*this,
                                                    MeshCommand(dlg.m_nKeepOldData != 0,
                                                                clouds.size() == 1 ? MeshFailure : MeshFailureOfCloud),
                                                    clouds, [&](CObjPtCloud& cloud) -> std::unique_ptr<CObjTriMesh> {
                                                        const float spacing = cloud.GetAveragePointDistance();
                                                        // Set per cloud, since a selection can mix clouds
                                                        // with and without normals and the member would
                                                        // otherwise carry over from the previous cloud.
                                                        m_bUseNormals = cloud.m_bHasNormals;
                                                        // With normals in use, FindQuickCandidate drops a
                                                        // point whose normal has a negative dot product with
                                                        // the triangle normal. At 0 that means a tilt of
                                                        // more than 90 degrees.
                                                        m_fNormalThreshold = 0.0f;
                                                        auto mesh = std::make_unique<CObjTriMesh>();
                                                        // Any result other than 0 counts as failure.
                                                        // Returning null then lets the unique_ptr free
                                                        // whatever the mesher had put into the mesh.
                                                        if (MeshCloud(cloud, spacing * factor, angle, relativeRadius,
                                                                      limitRadius, *mesh, postprocess, 0) != 0)
                                                            return nullptr;
                                                        return mesh;
                                                    });
}

void CORVAMeshing::OnInterpolateCloud(const std::vector<CORVAObject*>& objects)
{
    // The request carries the value both ways: it goes in as the preset and holds the user's
    // radius after the prompt.
    orvena::platform::SingleParamRequest request{"Interpolate Cloud", "Search Radius:", "mm              ",
                                                 InterpolateRadiusPreset};
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    const std::vector<CORVAObject*> clouds = CloudsOf(objects);
    const float searchRadius = request.value;
    // Must be set before the run: the member keeps its value between commands, and OnPatchMesh
    // leaves it at 1. One assignment serves the whole selection because the lambda does not change
    // it.
    m_bUseNormals = 0;
    orvena::document::RunObjectCommand<CObjPtCloud>(*this,
                                                    MeshCommand(request.keepOldData != 0,
                                                                clouds.size() == 1 ? MeshFailure : MeshFailureOfCloud),
                                                    clouds, [&](CObjPtCloud& cloud) -> std::unique_ptr<CObjTriMesh> {
                                                        auto mesh = std::make_unique<CObjTriMesh>();
                                                        // The radius goes in unscaled and is the same for
                                                        // every cloud. Postprocessing, a dialog choice in
                                                        // OnMeshCloud, is always on here, and the radius
                                                        // limit is off.
                                                        if (MeshCloud(cloud, searchRadius, InterpolateMaxAngle, -1.0f,
                                                                      0, *mesh, 1, 0) != 0)
                                                            return nullptr;
                                                        return mesh;
                                                    });
}

void CORVAMeshing::OnMeshCloudMeta(const std::vector<CORVAObject*>& objects)
{
    CMeshMetaDlg dlg;
    // The presets have to be in place before DoModal. This one is a factor on the point spacing,
    // so 1.0 samples at one average point distance.
    dlg.m_fSampleRadius = 1.0f;
    dlg.m_nSmoothing = 1;
    dlg.m_fTolerance = 0.005f;
    dlg.m_fMaxHoleSize = 7.0f;
    dlg.m_nSplitLimit = 1000;
    dlg.m_nKeepOldData = orvena::document::KeepOldDataPreset(*this);
    if (!dlg.DoModal())
        return;
    const std::vector<CORVAObject*> clouds = CloudsOf(objects);
    // The failure text is the one without a number, whatever the count of selected clouds.
    orvena::document::RunObjectCommand<CObjPtCloud>(*this, MeshCommand(dlg.m_nKeepOldData != 0, MeshFailure), clouds,
                                                    [&](CObjPtCloud& cloud) -> std::unique_ptr<CObjTriMesh> {
                                                        const float spacing = cloud.GetAveragePointDistance();
                                                        auto mesh = std::make_unique<CObjTriMesh>();
                                                        if (MeshCloudMeta(cloud, *mesh, spacing * dlg.m_fSampleRadius,
                                                                          dlg.m_nSmoothing, dlg.m_fTolerance,
                                                                          dlg.m_fMaxHoleSize, dlg.m_nSplitLimit) != 0)
                                                            return nullptr;
                                                        return mesh;
                                                    });
}

void CORVAMeshing::OnPatchMesh(CORVAObject* meshObject, CORVAObject* cloudObject)
{
    auto* mesh = dynamic_cast<CObjTriMesh*>(meshObject);
    auto* samples = dynamic_cast<CObjPtCloud*>(cloudObject);
    // A null argument or one of the wrong type ends the command silently, before the dialog opens.
    if (!mesh || !samples)
        return;
    CMeshOrgDlg dlg;
    dlg.PresetPatchMesh(orvena::document::KeepOldDataPreset(*this));
    if (!dlg.DoModal())
        return;
    // Scales the mesh's average edge length here, not the spacing of the samples: factor 2 on
    // edges of 0.5 gives a radius of 1.0.
    const float factor = dlg.m_fSearchRadius;
    const float angle = dlg.m_fMaxAngle * DegToRad;
    // The fallback can still be null, hence the test before the progress is reset.
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    // The failure message is shown here: Escape ends the command without one.
    orvena::document::ObjectCommand command{.undoLabel = "Patch Mesh",
                                            .statusText = MeshStatusText,
                                            .resultStatus = MeshedStatus,
                                            .keepOldData = dlg.m_nKeepOldData != 0,
                                            .copiesDisplayMode = true};
    // Only the mesh is handed over as the source object; the sample cloud is read through the
    // capture.
    orvena::document::RunObjectCommand<CObjTriMesh>(*this, command, {mesh},
                                                    [&](CObjTriMesh& source) -> std::unique_ptr<CObjTriMesh> {
                                                        // A mesh with a corner outside its points has no edge length to
                                                        // read; the patch refuses it.
                                                        const float edge = orvena::mesh::HasValidCorners(source)
                                                                               ? source.GetAverageEdgeLength()
                                                                               : 0.0f;
                                                        // For unit normals, 0.2 keeps samples tilted by up
                                                        // to about 78 degrees against the triangle, which is
                                                        // stricter than the 0 used in OnMeshCloud.
                                                        m_fNormalThreshold = PatchNormalThreshold;
                                                        m_bUseNormals = 1;
                                                        auto patched = std::make_unique<CObjTriMesh>();
                                                        CObjPtCloud border;
                                                        int result = -1;
                                                        bool cancelled = false;
                                                        // The cancellation is caught here so that the
                                                        // progress is still reset below. Other exceptions
                                                        // pass through and skip that step.
                                                        try {
                                                            result = PatchMeshWithCloud(source, *samples, 1, border,
                                                                                        edge * factor, angle, *patched);
                                                        } catch (const CCancelException&) {
                                                            cancelled = true;
                                                        }
                                                        if (app)
                                                            app->SetProgress(0);
                                                        // Has to come before the result test: after a
                                                        // cancellation the result is still -1 and would
                                                        // bring up the failure message.
                                                        if (cancelled)
                                                            return nullptr;
                                                        if (result != 0) {
                                                            orvena::platform::Ui().Message(MeshFailure);
                                                            return nullptr;
                                                        }
                                                        return patched;
                                                    });
}
