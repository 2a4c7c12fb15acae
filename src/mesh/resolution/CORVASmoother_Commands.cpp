/*
 * Runs the smoothing commands on a list of objects. Each handler presets a dialog, returns without
 * any change if it is cancelled, and copies the entries into locals. It then describes the command
 * in an ObjectCommand and passes it to RunObjectCommand with a test for the accepted object kind
 * and a callback. The callback computes a new object from one source object and returns a null
 * pointer where it has no result to offer. Lengths entered as factors are scaled inside the
 * callback, so each object uses its own point spacing or edge length.
 */
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/dialogs/CSmoothPolylineDlg.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/ObjectCommand.h"
#include "platform/CQRXSmoothingDlg.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CSmoothLaplaceDlg.h"

using orvena::document::KeepOldDataPreset;
using orvena::document::ObjectCommand;
using orvena::document::RunObjectCommand;

namespace {

// Presets of the dialogs.
constexpr float CloudRadiusFactor = 3.5f;
constexpr int CloudIterations = 20;
// An absolute length in the cloud's units, unlike the radius factor, which is multiplied by the
// point spacing.
constexpr float CloudLimit = 0.1f;
// Shared by both mesh smoothing dialogs.
constexpr int MeshIterations = 10;
// In average edge lengths of the mesh being smoothed.
constexpr float CurvatureRadiusFactor = 3.0f;
// In average edge lengths as well, as the unit text in the dialog says.
constexpr float PyramidHeightFactor = 0.3f;
// A float because the two-value dialog takes it that way; OnPyramidFilter converts the answer to a
// whole number.
constexpr float PyramidGroupSize = 4.0f;
// SmoothPolyline's mode numbers.
constexpr int ArithmeticMode = 1;
constexpr int MedianMode = 2;

// Polylines and clouds share one object kind, so this test cannot tell them apart. It is what
// makes the casts to CObjPtCloud in the callbacks valid.
bool IsPolylineOrCloud(const CORVAObject& object) { return object.GetKind() == kindPtCloud; }
bool IsMesh(const CORVAObject& object) { return object.GetKind() == kindTriMesh; }

}   // namespace

// Smooths polylines with an arithmetic mean or a median over a mask of k points to either side.
// The open or closed choice affects both the smoothing and the draw flag of the result.
void CORVASmoother::OnSmoothPolyline(const std::vector<CORVAObject*>& objects)
{
    CSmoothPolylineDlg dlg;
    dlg.Preset(KeepOldDataPreset(*this));
    if (!dlg.DoModal())
        return;
    const bool median = dlg.m_nType == CSmoothPolylineDlg::MedianMean;
    const int mode = median ? MedianMode : ArithmeticMode;
    // A negative mask size becomes 0 before the cast; converted directly to unsigned it would turn
    // into a huge mask.
    const auto k = static_cast<unsigned>(dlg.m_nMaskSize < 0 ? 0 : dlg.m_nMaskSize);
    const int closed = dlg.m_nClosed != 0 ? 1 : 0;
    const int iterations = dlg.m_nIterations;
    // The dialog gives -1 for the median; held here too, whatever it says.
    const float limit = median ? -1.0f : dlg.m_fLimit;
    // The finishing step either sets or clears the closed flag, so the result follows the dialog
    // whatever the flag held before. The choice is captured by value and does not depend on this
    // function's locals.
    const ObjectCommand command{.undoLabel = "Smooth Polyline",
                                .showsStatus = false,
                                .resultStatus = "Smoothed",
                                .keepOldData = dlg.m_nKeepOldData != 0,
                                .failureMessage = "Polyline %s has too few points to be smoothed!",
                                .copiesDisplayMode = true,
                                .finishResult = [closed](CORVAObject& result) {
                                    if (closed)
                                        result.m_cDrawFlags |= CObjPtCloud::drawClosed;
                                    else
                                        result.m_cDrawFlags &= static_cast<uint8_t>(~CObjPtCloud::drawClosed);
                                }};
    RunObjectCommand(*this, command, objects, IsPolylineOrCloud,
                     [&](CORVAObject& source) -> std::unique_ptr<CORVAObject> {
                         auto& polyline = static_cast<CObjPtCloud&>(source);
                         // Too short for the mask the smoother writes nothing: an empty
                         // result would replace the polyline.
                         if (static_cast<unsigned>(polyline.GetNumPoints()) < 2 * k + 1)
                             return nullptr;
                         // The smoother writes into a separate object, so the source polyline is
                         // not used as its output.
                         auto result = std::make_unique<CObjPtCloud>();
                         SmoothPolyline(polyline, mode, k, closed, *result, iterations, limit);
                         return result;
                     });
}

// Smooths clouds along estimated normals, with the movement of each point limited. The search
// radius is entered as a multiple of the average point distance.
void CORVASmoother::OnSmoothCloud(const std::vector<CORVAObject*>& objects)
{
    CQRXSmoothingDlg dlg;
    dlg.m_fSearchRadius = CloudRadiusFactor;
    dlg.m_nIterations = CloudIterations;
    dlg.m_fLimit = CloudLimit;
    dlg.m_nKeepOldData = KeepOldDataPreset(*this);
    if (!dlg.DoModal())
        return;
    const float factor = dlg.m_fSearchRadius;
    const int iterations = dlg.m_nIterations;
    const float limit = dlg.m_fLimit;
    // No failure message is given, as the callback below returns a result in every case.
    const ObjectCommand command{.undoLabel = "Smooth Cloud",
                                .statusText = "Smoothing cloud...",
                                .resultStatus = "Smoothed",
                                .keepOldData = dlg.m_nKeepOldData != 0,
                                .stopwatchLabel = "Smoothing Cloud",
                                .copiesDisplayMode = true};
    RunObjectCommand(*this, command, objects, IsPolylineOrCloud,
                     [&](CORVAObject& source) -> std::unique_ptr<CORVAObject> {
                         auto& cloud = static_cast<CObjPtCloud&>(source);
                         const float distance = cloud.GetAveragePointDistance();
                         // The factor adapts the radius to each cloud: 3.5 with a point distance
                         // of 0.2 gives 0.7. The limit is passed on unscaled.
                         const float radius = factor * distance;
                         auto result = std::make_unique<CObjPtCloud>();
                         // The final false has the normals estimated anew, even if the cloud
                         // already carries some.
                         SmoothCloudWithLimit(cloud, *result, radius, iterations, limit, false);
                         if (m_pMonitor) {
                             m_pMonitor->LogFormat("Smoothing radius: %f * %f = %f\n", factor, distance, radius);
                             m_pMonitor->LogFormat("Smoothing limited to %f in maximum %d iterations\n", limit,
                                                   iterations);
                         }
                         return result;
                     });
}

// Applies Laplacian smoothing to whole meshes; the number of iterations is the only smoothing
// setting taken from the dialog.
void CORVASmoother::OnSmoothMesh(const std::vector<CORVAObject*>& objects)
{
    CSmoothLaplaceDlg dlg;
    // This command works without a search radius: the field is preset to -1 and not read back,
    // whereas OnSmoothMeshCurvature uses the same dialog with a real factor.
    dlg.m_fSearchRadius = -1.0f;
    dlg.m_nIterations = MeshIterations;
    dlg.m_nKeepOldData = KeepOldDataPreset(*this);
    if (!dlg.DoModal())
        return;
    const int iterations = dlg.m_nIterations;
    const ObjectCommand command{.undoLabel = "Smoothing",
                                .statusText = "Smoothing...",
                                .resultStatus = "Smoothed",
                                .keepOldData = dlg.m_nKeepOldData != 0,
                                .stopwatchLabel = "Smoothing",
                                .copiesDisplayMode = true};
    RunObjectCommand(*this, command, objects, IsMesh, [&](CORVAObject& source) -> std::unique_ptr<CORVAObject> {
        auto result = std::make_unique<CObjTriMesh>();
        SmoothMeshLaplacian(static_cast<CObjTriMesh&>(source), *result, iterations);
        return result;
    });
}

// Smooths meshes at vertices of high curvature, with a radius entered in average edge lengths. A
// mesh with invalid corners or without a curvature estimate yields no result.
void CORVASmoother::OnSmoothMeshCurvature(const std::vector<CORVAObject*>& objects)
{
    CSmoothLaplaceDlg dlg;
    dlg.m_fSearchRadius = CurvatureRadiusFactor;
    dlg.m_nIterations = MeshIterations;
    dlg.m_nKeepOldData = KeepOldDataPreset(*this);
    if (!dlg.DoModal())
        return;
    const float factor = dlg.m_fSearchRadius;
    const int iterations = dlg.m_nIterations;
    const ObjectCommand command{.undoLabel = "Smoothing",
                                .statusText = "Smoothing...",
                                .resultStatus = "Smoothed",
                                .keepOldData = dlg.m_nKeepOldData != 0,
                                .failureMessage = "Smoothing %s failed!",
                                .stopwatchLabel = "Smoothing",
                                .copiesDisplayMode = true};
    RunObjectCommand(*this, command, objects, IsMesh, [&](CORVAObject& source) -> std::unique_ptr<CORVAObject> {
        auto& mesh = static_cast<CObjTriMesh&>(source);
        // A corner outside the points: no edge length to measure.
        if (!orvena::mesh::HasValidCorners(mesh))
            return nullptr;
        // Computed only after the corner check, because the edge lengths are measured between the
        // corner points. A factor of 3 and an average edge of 0.5 give a radius of 1.5.
        const float radius = factor * mesh.GetAverageEdgeLength();
        auto result = std::make_unique<CObjTriMesh>();
        // -1: no curvature estimate, the result was not written.
        if (SmoothHighCurvatureVertices(mesh, *result, iterations, radius, CurvatureCommandThreshold) != 0)
            return nullptr;
        return result;
    });
}

// Runs the pyramid filter on meshes with a height limit and a group size, both entered in a
// general dialog for two numbers.
void CORVASmoother::OnPyramidFilter(const std::vector<CORVAObject*>& objects)
{
    // The request carries the presets into the dialog and the answers back, so its fields may be
    // read as user input only after AskDoubleParam has returned true.
    orvena::platform::DoubleParamRequest request{.title = "Pyramid Filter",
                                                 .firstLabel = "Max height:",
                                                 .firstUnit = "* average edge length",
                                                 .secondLabel = "Max connected:",
                                                 .secondUnit = "points",
                                                 .first = PyramidHeightFactor,
                                                 .second = PyramidGroupSize,
                                                 .keepOldData = KeepOldDataPreset(*this)};
    if (!orvena::platform::AskDoubleParam(request))
        return;
    const float factor = request.first;
    // The cast cuts off the fraction, so an entry of 4.9 counts as 4 points.
    const int groupSize = static_cast<int>(request.second);
    const ObjectCommand command{.undoLabel = "Pyramid Filter",
                                .statusText = "Filtering...",
                                .resultStatus = "Filtered",
                                .keepOldData = request.keepOldData != 0,
                                .failureMessage = "Filtering %s failed!",
                                .copiesDisplayMode = true};
    RunObjectCommand(*this, command, objects, IsMesh, [&](CORVAObject& source) -> std::unique_ptr<CORVAObject> {
        auto& mesh = static_cast<CObjTriMesh&>(source);
        // A corner outside the points: no edge length to measure.
        if (!orvena::mesh::HasValidCorners(mesh))
            return nullptr;
        // The height limit scales with the mesh: a factor of 0.3 and an average edge of 2 give
        // 0.6.
        const float height = factor * mesh.GetAverageEdgeLength();
        auto result = std::make_unique<CObjTriMesh>();
        PyramidFilter(mesh, height, groupSize, *result);
        return result;
    });
}
