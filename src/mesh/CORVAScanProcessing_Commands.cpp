// The scan-processing commands and the operations behind them that call the
// mesh library (CORVAScanProcessing.h); the filters live in the pointcloud
// library.

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAMeshing.h"
#include "mesh/repair/CORVAFillHole.h"
#include "mesh/repair/CORVARepairMesh.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/resolution/CReduceSTLFunc.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/CORVAScanProcessing.h"
#include "pointcloud/CSPAddScanNormalsDlg.h"
#include "pointcloud/CSPFilterCloudDlg.h"
#include "pointcloud/CSPFilterMeshDlg.h"
#include "pointcloud/CSPMergeScansDlg.h"

using orvena::document::ActiveViewOf;
using orvena::document::ObjectCommand;
using orvena::document::ScopedViewWaitCursor;

namespace {

// 120 degrees: the largest angle the cloud meshing allows in a new triangle.
constexpr float kMaxMeshingAngle = 2.0943952f;
// Normals come from mesh triangles at most this far from a scan point (mm).
constexpr float kNormalTransferDistance = 2.0f;
// The rough meshes' holes up to this area are closed (mm²).
constexpr float kRoughMeshHoleArea = 10.0f;
// Normal dot limit of the sampling and smoothing of clouds with normals.
constexpr float kFilterNormalLimit = 0.5f;
// The LOP stage: search radius in sample radii, repulsion, iterations.
constexpr float kLopSearchFactor = 4.0f;
constexpr float kLopRepulsion = 0.3f;
constexpr int kLopIterations = 10;

// The owner's own application pointer wins; the current application is the fallback. The result
// may still be null, which is why the setting lookup and the progress helpers test it.
CORVAApp* AppOf(const CORVABase& owner) { return owner.m_pApp ? owner.m_pApp : CORVAApp::GetCurrent(); }

// The "Keep Old Data" preset that takes the setting's value as it stands.
int KeepOldDataSetting(const CORVABase& owner)
{
    // Without an application the preset is 0, so the dialog starts with old data not kept.
    const CORVAApp* app = AppOf(owner);
    return app ? app->m_Settings.m_nKOD : 0;
}

// Null counts as no cloud. A true result is what permits the static_cast to CObjPtCloud in the
// callers.
bool IsCloud(const CORVAObject* object) { return object && object->GetKind() == kindPtCloud; }

// RunObjectCommand inside the view's wait state, the progress bar back at 0
// at the end.
template <class Source, class Algorithm>
void RunScanCommand(const CORVABase& owner, const ObjectCommand& command, const std::vector<CORVAObject*>& objects,
                    Algorithm&& algorithm)
{
    {
        // The inner block ends the view's wait state before the progress bar is set back, so the
        // reset is the last step of a command.
        ScopedViewWaitCursor viewWait(ActiveViewOf(owner));
        orvena::document::RunObjectCommand<Source>(owner, command, objects, std::forward<Algorithm>(algorithm));
    }
    if (CORVAApp* app = AppOf(owner))
        app->SetProgress(0);
}

// For operations that call the mesh library outside RunScanCommand's own reset. It runs between
// stages, so one stage's progress does not stay on the bar during the next.
void ResetProgress(const CORVABase& owner)
{
    if (CORVAApp* app = AppOf(owner))
        app->SetProgress(0);
}

}   // namespace

// ---- stand-ins of the waiting operations ------------------------------------------------

CORVAScanProcessing::MeshCloudFunction CORVAScanProcessing::DefaultMeshCloud()
{
    // The mesher comes in by reference, so settings the caller made on it beforehand, such as
    // m_bUseNormals, apply to this call.
    return [](CORVAMeshing& mesher, CObjPtCloud& cloud, float searchRadius, float maxAngle, float relativeRadius,
              int32_t limitRadius, CObjTriMesh& mesh, int32_t postprocess, uint8_t quiet) {
        return mesher.MeshCloud(cloud, searchRadius, maxAngle, relativeRadius, limitRadius, mesh, postprocess, quiet);
    };
}

CORVAScanProcessing::SmoothMeshFunction CORVAScanProcessing::DefaultSmoothMesh()
{
    // A fresh smoother serves each call, so nothing carries over from one mesh to the next.
    return [](CObjTriMesh& source, CObjTriMesh& target, int iterations, float distanceLimit, int flag) {
        return CORVASmoother().SmoothMeshHCLimited(source, target, iterations, distanceLimit, flag);
    };
}

// ---- operations -------------------------------------------------------------------------

bool CORVAScanProcessing::AllCloudsHaveNormals(const std::vector<CORVAObject*>& objects)
{
    // Objects that are not clouds, and null entries, have no say here. An empty list, or one of
    // meshes alone, therefore gives true.
    for (const CORVAObject* object : objects)
        if (IsCloud(object) && !static_cast<const CObjPtCloud*>(object)->m_bHasNormals)
            return false;
    return true;
}

// Appends cloud points and mesh vertices to result in list order, without looking for duplicates
// or overlaps. Result is not cleared first, and null entries or objects of other kinds are passed
// over. It has no failure path.
int CORVAScanProcessing::MergeScansPlain(const std::vector<CORVAObject*>& objects, CObjPtCloud& result)
{
    // One cloud without normals is enough to clear this. Mesh vertices leave it as it is, so they
    // count as points with normals.
    bool allNormals = true;
    for (CORVAObject* object : objects) {
        if (!object)
            continue;
        if (object->GetKind() == kindTriMesh) {
            for (const CORVAPt& p : static_cast<CObjTriMesh*>(object)->m_vPoints)
                result.AddPoint(p);
        } else if (object->GetKind() == kindPtCloud) {
            auto* cloud = static_cast<CObjPtCloud*>(object);
            allNormals = allNormals && cloud->m_bHasNormals;
            for (const CORVAPt& p : cloud->m_vPoints)
                result.AddPoint(p);
        }
    }
    // Grids, average distance and box describe the point set before the loop, so they are dropped
    // or rebuilt once the last point is in.
    result.DeleteSearchGrids();
    result.m_fAvgPointDistance = -1.0f;
    result.ComputeBoundingBox();
    result.m_bHasNormals = allNormals ? 1 : 0;
    return 0;
}

// A negative radius or half length selects the plain merge, which keeps overlaps. Zero is not
// negative: 0.07 with 0.2 goes to the cylinder merge, and so does 0 with 0.2, while -1 in either
// place gives the plain one.
int CORVAScanProcessing::MergeScanList(const std::vector<CORVAObject*>& objects, CObjPtCloud& result, float radius,
                                       float halfLength)
{
    if (radius < 0.0f || halfLength < 0.0f)
        return MergeScansPlain(objects, result);
    return MergeScansByCylinders(objects, result, radius, halfLength);
}

// Runs up to four stages in a fixed order: outlier removal, space sampling, smoothing, LOP. A
// radius or iteration count of 0 or less skips its stage, and with no stage left result is a copy
// of source. Source itself is only read. A return of -1 comes from the LOP stage alone, and result
// must then be discarded.
int CORVAScanProcessing::FilterOneCloud(CObjPtCloud& source, float growRadius, int minPartSize, float sampleRadius,
                                        float sampleHalfLength, float smoothRadius, float smoothHalfLength,
                                        int iterations, float maxDeviation, float lopRadius, CObjPtCloud& result)
{
    // The limit 0.5 corresponds to 60 degrees between unit normals. Without normals the value is
    // -1, the lowest dot product two unit vectors can have, so as a lower bound it excludes
    // nothing.
    const float normalLimit = source.m_bHasNormals ? kFilterNormalLimit : -1.0f;
    // The stages write back and forth between this copy and result. Working on source directly
    // would destroy it, because the second active stage clears and refills this buffer.
    CObjPtCloud work;
    work = source;
    result.Clear();
    result.m_bHasNormals = source.m_bHasNormals;
    CObjPtCloud* current = &work;
    // Each stage reads the current cloud and writes the other one.
    const auto next = [&]() -> CObjPtCloud& {
        // The target is whichever buffer does not hold the current data, so clearing it loses
        // nothing still needed. The first active stage goes from work to result, the second from
        // result to work, and so on. The normals flag travels with the data.
        CObjPtCloud& other = current == &work ? result : work;
        other.Clear();
        other.m_bHasNormals = current->m_bHasNormals;
        return other;
    };
    // Makes the stage's output the input of the following one. It must run after the stage has
    // read *current; without it the next stage would start from the old points and clear the new
    // ones.
    const auto finish = [&](CObjPtCloud& other) {
        other.ComputeBoundingBox();
        current = &other;
    };
    CORVAPtCloudFunc func;
    if (growRadius > 0.0f) {
        CObjPtCloud& other = next();
        func.RemoveOutlierParts(*current, other, growRadius, minPartSize);
        finish(other);
    }
    if (sampleRadius > 0.0f) {
        CObjPtCloud& other = next();
        // A half length of 0 or less means sampling by radius alone; a positive one samples within
        // cylinders instead. The smoothing stage below makes the same choice with its own half
        // length.
        if (sampleHalfLength <= 0.0f)
            func.SpaceSampleNormals(*current, other, sampleRadius, 0, normalLimit);
        else
            SpaceSampleByCylinders(*current, other, sampleRadius, sampleHalfLength, kSampleMean, normalLimit);
        finish(other);
    }
    // The count is the switch for this stage, not the radius: smoothRadius is handed on as it is.
    if (iterations > 0) {
        CObjPtCloud& other = next();
        if (smoothHalfLength <= 0.0f)
            SmoothCloudHC(*current, smoothRadius, iterations, maxDeviation, normalLimit, other);
        else
            SmoothCloudHCAlongNormals(*current, smoothRadius, smoothHalfLength, iterations, maxDeviation, normalLimit,
                                      other);
        finish(other);
    }
    if (lopRadius > 0.0f) {
        CObjPtCloud& other = next();
        // The search radius scales with the sample radius: 0.1 mm gives 4 * 0.1 = 0.4 mm.
        if (func.LOPFilter(*current, lopRadius, kLopSearchFactor * lopRadius, kLopRepulsion, kLopIterations, other) !=
            0) {
            if (m_pMonitor)
                m_pMonitor->LogString("LOP failed!\n");
            // Result may hold the output of an earlier stage or a partial one at this point, so
            // the status decides whether it can be used.
            return -1;
        }
        finish(other);
    }
    // After an even number of active stages, zero included, the final points sit in work. Sampling
    // plus LOP, for example, writes result and then work, so a copy is needed; a single stage ends
    // in result and needs none.
    if (current != &result)
        result = *current;
    return 0;
}

int CORVAScanProcessing::FilterOneMesh(CObjTriMesh& source, int iterations, float maxDeviation, float spikeAngle,
                                       int partLimit, CObjTriMesh& result)
{
    return FilterOneMesh(source, iterations, maxDeviation, spikeAngle, partLimit, result, DefaultSmoothMesh());
}

// Smooths, removes spikes and drops small parts, in that order, each step optional. Data moves
// from source to result, to scratch and back to result. On -1 result may hold an intermediate mesh
// and must not be used.
int CORVAScanProcessing::FilterOneMesh(CObjTriMesh& source, int iterations, float maxDeviation, float spikeAngle,
                                       int partLimit, CObjTriMesh& result, const SmoothMeshFunction& smoothMesh)
{
    CObjTriMesh scratch;
    if (iterations <= 0) {
        // With smoothing off the source is copied, so the spike step finds its input in result
        // either way.
        result = source;
    } else {
        result.Clear();
        const int smoothed = smoothMesh(source, result, iterations, maxDeviation, 0);
        // The bar is reset before the status is tested, so a failed stage does not leave it part
        // way. The two later stages keep the same order.
        ResetProgress(*this);
        if (smoothed != 0)
            return -1;
    }
    if (spikeAngle > 0.0f) {
        const int cleaned = CORVARepairMesh().RemoveSpikes(result, scratch, spikeAngle, 0);
        ResetProgress(*this);
        if (cleaned != 0)
            return -1;
    } else {
        // The part filter reads from scratch, so scratch has to be filled even when no spikes are
        // removed.
        scratch = result;
    }
    // Only values below -1 switch the part filter off. With -2 the mesh is returned here as it
    // stands, while -1 is still a valid request and goes on to RemoveOutlierParts.
    if (partLimit < -1) {
        result = scratch;
        return 0;
    }
    // Result still holds the mesh from before the spike step. Scratch has the newer state, so the
    // old content is cleared before the parts to keep are written.
    result.Clear();
    const int parts = CORVAMeshFunc().RemoveOutlierParts(scratch, result, partLimit);
    ResetProgress(*this);
    return parts == 0 ? 0 : -1;
}

// Copies into result those scan points that have a mesh triangle within maxDistance, each with
// that triangle's normal. Points without one are left out, so result can be smaller than scan. The
// points are appended, so result should be empty on entry. The return value is 0 even when no
// point found a triangle.
int CORVAScanProcessing::TransferMeshNormals(CObjPtCloud& scan, CObjTriMesh& mesh, float maxDistance,
                                             CObjPtCloud& result)
{
    mesh.EnsureMeshEdges();
    // The grid is scaled to the mesh: an average edge of 0.5 mm asks for a grid of 1.5 mm. With no
    // triangles, or an average that is zero or not finite, grid stays null and no point is
    // transferred.
    const float edge = mesh.GetAverageEdgeLength();
    // A mesh without an edge has no triangle to take a normal from.
    const CORVAMeshGrid* grid =
        mesh.GetNumTriangles() > 0 && edge > 0.0f && std::isfinite(edge) ? mesh.GetMeshGrid(3.0f * edge) : nullptr;
    int found = 0;
    if (grid) {
        for (const CORVAPt& p : scan.m_vPoints) {
            const float position[3] = {p.x, p.y, p.z};
            float s = 0.0f, t = 0.0f, distance = 0.0f;
            int location = 0;
            const CORVAMeshTri* tri = grid->FindNearestTriangle(position, maxDistance, s, t, distance, location, false);
            // Out of reach of the mesh: the point is dropped rather than kept with an old or empty
            // normal, so that the flag set at the end holds for the whole result.
            if (!tri)
                continue;
            // Starting from a copy keeps the scan point's position and other fields. The normal is
            // the flat one of the triangle, not a blend of its corners.
            CORVAPt q = p;
            q.nx = tri->nx;
            q.ny = tri->ny;
            q.nz = tri->nz;
            result.AddPoint(q);
            ++found;
        }
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("Calculated %d/%d normals\n", found, scan.GetNumPoints());
    result.DeleteSearchGrids();
    result.m_fAvgPointDistance = -1.0f;
    result.ComputeBoundingBox();
    // Holds for an empty result too, since no point gets in without a triangle normal.
    result.m_bHasNormals = 1;
    return 0;
}

int CORVAScanProcessing::BuildRoughMesh(CObjPtCloud& cloud, CObjTriMesh& mesh, float radius)
{
    return BuildRoughMesh(cloud, mesh, radius, DefaultMeshCloud());
}

// Thins the cloud, meshes the sample, separates parts joined at a single vertex and closes small
// holes. The radius test is written as !(radius > 0) so that NaN fails as well as zero and
// negative values. Later failures also return -1, and mesh may then hold an unfinished state.
int CORVAScanProcessing::BuildRoughMesh(CObjPtCloud& cloud, CObjTriMesh& mesh, float radius,
                                        const MeshCloudFunction& meshCloud)
{
    // A cloud of fewer than two points has no average distance to scale by.
    if (!(radius > 0.0f) || !std::isfinite(radius))
        return -1;
    // Sampling goes into a cloud of its own, so the caller's scan keeps its full density for the
    // later normal transfer.
    CObjPtCloud sample;
    CORVAPtCloudFunc().SpaceSample(cloud, sample, radius, 1, 0);
    // The sample is marked as having no normals even if the scan had some: this mesh is built to
    // supply new ones.
    sample.m_bHasNormals = 0;
    sample.ComputeBoundingBox();
    // Measured on the thinned sample, not on the input, so the search radius below fits the points
    // being meshed. A spacing of 2 mm gives 2.5 * 2 = 5 mm.
    const float spacing = sample.GetAveragePointDistance();
    CORVAMeshing mesher;
    if (meshCloud(mesher, sample, 2.5f * spacing, kMaxMeshingAngle, -1.0f, 0, mesh, 0, 0) != 0)
        return -1;
    if (CORVAMeshFunc().ClearSingleVertexConnections(mesh, mesh) != 0)
        return -1;
    // The filled mesh is built separately and replaces mesh only after FillHoles has succeeded.
    CObjTriMesh filled;
    if (CORVAFillHole().FillHoles(mesh, filled, 1, kRoughMeshHoleArea, 0) != 0)
        return -1;
    mesh = filled;
    return 0;
}

int CORVAScanProcessing::AddNormalsFromMesh(CObjPtCloud& scan, CObjPtCloud& result, CObjTriMesh* mesh,
                                            float maxDistance, float samplingRadius)
{
    return AddNormalsFromMesh(scan, result, mesh, maxDistance, samplingRadius, DefaultMeshCloud());
}

// A given mesh is used directly, and then samplingRadius and meshCloud play no part. Without one,
// a rough mesh is built from the scan itself and lives just for this call.
int CORVAScanProcessing::AddNormalsFromMesh(CObjPtCloud& scan, CObjPtCloud& result, CObjTriMesh* mesh,
                                            float maxDistance, float samplingRadius, const MeshCloudFunction& meshCloud)
{
    if (mesh)
        return TransferMeshNormals(scan, *mesh, maxDistance, result);
    CObjTriMesh rough;
    if (BuildRoughMesh(scan, rough, samplingRadius, meshCloud) != 0)
        return -1;
    return TransferMeshNormals(scan, rough, maxDistance, result);
}

// ---- commands ---------------------------------------------------------------------------

void CORVAScanProcessing::MergeScans(const std::vector<CORVAObject*>& objects)
{
    // The first non-null object serves as the reference for placing the merged cloud in the
    // document. A list without one, or no document, ends the command before the dialog.
    CORVAObject* first = nullptr;
    for (CORVAObject* object : objects)
        if (object && !first)
            first = object;
    CORVADoc* doc = m_pDoc;
    if (!first || !doc)
        return;
    // One cloud without normals is enough for the dialog to be told that the cylinder merge is not
    // allowed.
    const bool allNormals = AllCloudsHaveNormals(objects);
    CSPMergeScansDlg dlg;
    dlg.m_fMergeRadius = 0.07f;
    dlg.m_fCylinderLength = 0.2f;
    dlg.m_nRemoveOverlaps = 1;
    dlg.m_bCylinderAllowed = allNormals ? 1 : 0;
    dlg.m_nKeepOldData = KeepOldDataSetting(*this);
    if (!dlg.DoModal())
        return;
    CORVAApp* app = AppOf(*this);
    // Opened after the dialog has been accepted, so cancelling leaves no undo step behind.
    doc->BeginUndoStep("Merge Scans");
    orvena::platform::WaitCursor wait;
    // Held in an optional so that the view's wait state can end before the message box or the
    // document change, while the wait cursor lasts to the end of the function.
    std::optional<ScopedViewWaitCursor> viewWait(std::in_place, ActiveViewOf(*this));
    app->SetStatusText("Merging scans...", 0);
    auto merged = std::make_unique<CObjPtCloud>();
    const int status = MergeScanList(objects, *merged, dlg.m_fMergeRadius, dlg.m_fCylinderLength);
    viewWait.reset();
    app->SetStatusText("Ready", 0);
    // Nothing has been added or taken out yet, so on -1 the document keeps its objects and the
    // merged cloud is just deleted.
    if (status == -1) {
        merged.reset();
        orvena::platform::Ui().Message("Error merging scans");
    } else {
        // Ownership passes from the unique_ptr to the document here. The sources are taken out
        // only afterwards, because first must still be in place when AddObject refers to it.
        CORVAObject* added = merged.release();
        doc->AddObject(first, added, 1);
        added->SetStatus("Merged");
        if (!dlg.m_nKeepOldData)
            for (CORVAObject* object : objects)
                orvena::document::TakeOutIntoUndo(*doc, object);
    }
    app->SetProgress(0);
    doc->UpdateAllViews(1);
}

void CORVAScanProcessing::FilterClouds(const std::vector<CORVAObject*>& objects)
{
    CSPFilterCloudDlg dlg;
    // These presets switch on median sampling alone. Accepting them unchanged runs just the LOP
    // stage, with radius 0.1 mm and search radius 0.4 mm; the values of the other stages wait
    // until their switch is set.
    dlg.m_fGrowRadius = 0.15f;
    dlg.m_nNumberOfPoints = 1000;
    dlg.m_nRemoveOutliers = 0;
    dlg.m_fSpaceSampleRadius = 0.05f;
    dlg.m_fSpaceCylinderLength = 0.2f;
    dlg.m_nSpaceUseCylinder = 1;
    dlg.m_nSpaceSampling = 0;
    dlg.m_fSmoothRadius = 0.05f;
    dlg.m_fSmoothCylinderLength = 0.2f;
    dlg.m_nSmoothUseCylinder = 1;
    dlg.m_nIterations = 3;
    dlg.m_fMaxDeviation = 0.05f;
    dlg.m_nSmoothing = 0;
    dlg.m_fMedianSampleRadius = 0.1f;
    dlg.m_nMedianSampling = 1;
    dlg.m_bCylinderAllowed = AllCloudsHaveNormals(objects) ? 1 : 0;
    dlg.m_nKeepOldData = 0;
    if (!dlg.DoModal())
        return;
    // The dialog's switches become the off values FilterOneCloud understands: -1 for a radius, 0
    // for the iterations. A grow radius of 0.15 with its switch off arrives as -1, and the stage
    // is skipped.
    const float growRadius = dlg.m_nRemoveOutliers ? dlg.m_fGrowRadius : -1.0f;
    const float sampleRadius = dlg.m_nSpaceSampling ? dlg.m_fSpaceSampleRadius : -1.0f;
    const int iterations = dlg.m_nSmoothing ? dlg.m_nIterations : 0;
    const float lopRadius = dlg.m_nMedianSampling ? dlg.m_fMedianSampleRadius : -1.0f;
    RunScanCommand<CObjPtCloud>(*this,
                                {.undoLabel = "Filtering Clouds",
                                 .statusText = "Filtering...",
                                 .resultStatus = "Filtered",
                                 .keepOldData = dlg.m_nKeepOldData != 0,
                                 .failureMessage = "Filtering failed"},
                                objects, [&](CObjPtCloud& source) -> std::unique_ptr<CORVAObject> {
                                    // The lambda runs per source cloud and hands its result over
                                    // by unique_ptr. Returning nullptr marks the cloud as failed
                                    // and frees the partial result.
                                    auto result = std::make_unique<CObjPtCloud>();
                                    if (FilterOneCloud(source, growRadius, dlg.m_nNumberOfPoints, sampleRadius,
                                                       dlg.m_fSpaceCylinderLength, dlg.m_fSmoothRadius,
                                                       dlg.m_fSmoothCylinderLength, iterations, dlg.m_fMaxDeviation,
                                                       lopRadius, *result) != 0)
                                        return nullptr;
                                    return result;
                                });
}

void CORVAScanProcessing::MeshClouds(const std::vector<CORVAObject*>& objects)
{
    MeshClouds(objects, DefaultMeshCloud());
}

// Turns each cloud into a mesh with a search radius taken from that cloud's own spacing. The
// meshing function is a parameter, so the command's flow does not depend on a particular mesher
// call.
void CORVAScanProcessing::MeshClouds(const std::vector<CORVAObject*>& objects, const MeshCloudFunction& meshCloud)
{
    orvena::platform::KeepOldDataRequest request{"Mesh Cloud"};
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    // One mesher serves the whole list, so whatever is set on it for one cloud is still set for
    // the next.
    CORVAMeshing mesher;
    RunScanCommand<CObjPtCloud>(*this,
                                {.undoLabel = "Meshing Clouds",
                                 .statusText = "Meshing...",
                                 .resultStatus = "Meshed",
                                 .keepOldData = request.keepOldData != 0,
                                 .failureMessage = objects.size() == 1 ? "Error meshing cloud"
                                                                       : "Error meshing cloud %d",
                                 .finishResult = [](CORVAObject& result) { result.SetDisplayMode(12); }},
                                objects, [&](CObjPtCloud& cloud) -> std::unique_ptr<CORVAObject> {
                                    auto mesh = std::make_unique<CObjTriMesh>();
                                    // The radius follows the density: points 0.1 mm apart are
                                    // meshed with 4 * 0.1 = 0.4 mm. The factor is larger than the
                                    // 2.5 of the rough meshes.
                                    const float spacing = cloud.GetAveragePointDistance();
                                    // Must be set anew for each cloud. Otherwise a cloud without
                                    // normals would inherit the setting of one that had them.
                                    mesher.m_bUseNormals = cloud.m_bHasNormals ? 1 : 0;
                                    if (meshCloud(mesher, cloud, 4.0f * spacing, kMaxMeshingAngle, -1.0f, 0, *mesh, 0,
                                                  0) != 0)
                                        return nullptr;
                                    return mesh;
                                });
}

void CORVAScanProcessing::FilterMesh(const std::vector<CORVAObject*>& objects)
{
    FilterMesh(objects, DefaultSmoothMesh());
}

void CORVAScanProcessing::FilterMesh(const std::vector<CORVAObject*>& objects, const SmoothMeshFunction& smoothMesh)
{
    CSPFilterMeshDlg dlg;
    dlg.m_nIterations = 3;
    dlg.m_fMaxDeviation = 0.01f;
    dlg.m_nLaplace = 1;
    dlg.m_nSpike = 0;
    dlg.m_fAngle = 65.0f;
    dlg.m_nMinPartSize = 1000;
    dlg.m_nSmallParts = 1;
    dlg.m_nKeepOnlyLargest = 1;
    dlg.m_nKeepOldData = 0;
    if (!dlg.DoModal())
        return;
    // The getters fold the dialog's switches into single numbers. FilterOneMesh skips smoothing at
    // 0 iterations or fewer, spike removal at an angle of 0 or less, and the part filter at a
    // limit below -1.
    const int iterations = dlg.GetIterations();
    const float spikeAngle = dlg.GetSpikeAngle();
    const int partLimit = dlg.GetPartLimit();
    RunScanCommand<CObjTriMesh>(*this,
                                {.undoLabel = "Filtering Mesh",
                                 .statusText = "Filtering...",
                                 .resultStatus = "Filtered",
                                 .keepOldData = dlg.m_nKeepOldData != 0,
                                 .failureMessage = "Filtering failed"},
                                objects, [&](CObjTriMesh& source) -> std::unique_ptr<CORVAObject> {
                                    // Result and scratch data are separate from the source mesh,
                                    // so a failure part way leaves the document's mesh as it was.
                                    auto result = std::make_unique<CObjTriMesh>();
                                    if (FilterOneMesh(source, iterations, dlg.m_fMaxDeviation, spikeAngle, partLimit,
                                                      *result, smoothMesh) != 0)
                                        return nullptr;
                                    return result;
                                });
}

void CORVAScanProcessing::FillHoles(const std::vector<CORVAObject*>& objects)
{
    // The hole filler runs the whole command itself. This call is not wrapped in RunScanCommand,
    // so no undo step is opened and no progress reset done here.
    CORVAFillHole().OnFillHolesAutomated(objects);
}

void CORVAScanProcessing::ReduceMesh(const std::vector<CORVAObject*>& objects)
{
    // The tolerance starts at 0.005 mm, and the value entered reaches the reducer unchanged as
    // request.value.
    orvena::platform::SingleParamRequest request{"Reduce Mesh", "   Tolerance:", " mm   ", 0.005f};
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    CReduceSTLFunc reducer;
    RunScanCommand<CObjTriMesh>(*this,
                                {.undoLabel = "Reduce Mesh",
                                 .statusText = "Reducing mesh...",
                                 .resultStatus = "Reduced",
                                 .keepOldData = request.keepOldData != 0,
                                 .failureMessage = "Error Reducing Mesh",
                                 .copiesDisplayMode = true},
                                objects, [&](CObjTriMesh& source) -> std::unique_ptr<CORVAObject> {
                                    // The reduced mesh is built beside the source; a non-zero
                                    // status discards it and reports this object as failed.
                                    auto result = std::make_unique<CObjTriMesh>();
                                    if (reducer.ReduceMesh(source, *result, request.value, 0.0f, 0.05f, 0, 50, -1.0f) !=
                                        0)
                                        return nullptr;
                                    return result;
                                });
}

void CORVAScanProcessing::AddMeshNormals(const std::vector<CORVAObject*>& objects, CORVAObject* mesh)
{
    // The cast also rejects null, so a missing or wrong kind of object ends the command quietly
    // before the user is asked anything.
    auto* source = dynamic_cast<CObjTriMesh*>(mesh);
    if (!source)
        return;
    orvena::platform::KeepOldDataRequest request{"Add Mesh Normals"};
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    RunScanCommand<CObjPtCloud>(*this,
                                {.undoLabel = "Add Mesh Normals",
                                 .statusText = "Processing...",
                                 .resultStatus = "Normals added",
                                 .keepOldData = request.keepOldData != 0},
                                objects, [&](CObjPtCloud& scan) -> std::unique_ptr<CORVAObject> {
                                    auto result = std::make_unique<CObjPtCloud>();
                                    // The status needs no test, as TransferMeshNormals returns 0
                                    // in every case. Scan points more than 2 mm from the mesh are
                                    // missing from the new cloud.
                                    TransferMeshNormals(scan, *source, kNormalTransferDistance, *result);
                                    return result;
                                });
}

void CORVAScanProcessing::AddScanNormals(const std::vector<CORVAObject*>& objects)
{
    AddScanNormals(objects, DefaultMeshCloud());
}

// Gives scans normals from rough meshes, either one mesh over all the clouds or one per scan. The
// merged mesh is built first, so if that fails the command ends before any scan is replaced.
void CORVAScanProcessing::AddScanNormals(const std::vector<CORVAObject*>& objects, const MeshCloudFunction& meshCloud)
{
    CSPAddScanNormalsDlg dlg;
    dlg.m_nNumberOfScans = static_cast<int>(objects.size());
    dlg.m_fSampleRadius = 10.0f;
    dlg.m_nKeepOldData = KeepOldDataSetting(*this);
    if (!dlg.DoModal())
        return;
    // Despite its name the dialog value is a multiple of the average point distance, not a length:
    // 10 with points 0.1 mm apart gives a sampling radius of 1 mm.
    const float factor = dlg.m_fSampleRadius;
    // Declared outside the block because the lambda below uses the mesh for each scan. Staying
    // null is the sign that each scan builds its own.
    std::unique_ptr<CObjTriMesh> merged;
    if (dlg.m_nMergeScans) {
        std::vector<CObjPtCloud*> scans;
        for (CORVAObject* object : objects)
            if (IsCloud(object))
                scans.push_back(static_cast<CObjPtCloud*>(object));
        if (m_pDoc)
            m_pDoc->BeginUndoStep("Add Scan Normals");
        CORVAApp* app = AppOf(*this);
        orvena::platform::WaitCursor wait;
        // This wait state belongs to the merge alone. It ends with the block, before
        // RunScanCommand sets up its own.
        std::optional<ScopedViewWaitCursor> viewWait(std::in_place, ActiveViewOf(*this));
        app->SetStatusText("Processing...", 0);
        CObjPtCloud all;
        CORVAEditFunc().MergeClouds(scans, all);
        merged = std::make_unique<CObjTriMesh>();
        // The spacing is that of the merged cloud. Where scans overlap, their points lie closer
        // together, and the sampling radius shrinks accordingly.
        if (BuildRoughMesh(all, *merged, factor * all.GetAveragePointDistance(), meshCloud) != 0) {
            orvena::platform::Ui().Message("Error building merged rough mesh!");
            app->SetProgress(0);
            viewWait.reset();
            app->SetStatusText("Ready", 0);
            return;
        }
    }
    // With a merged mesh the step is open already; opening it again under the
    // same label keeps it one step (it is taken at the first change).
    RunScanCommand<CObjPtCloud>(*this,
                                {.undoLabel = "Add Scan Normals",
                                 .statusText = "Processing...",
                                 .resultStatus = "Normals added",
                                 .keepOldData = dlg.m_nKeepOldData != 0,
                                 .failureMessage = "Error adding scan normals!"},
                                objects, [&](CObjPtCloud& scan) -> std::unique_ptr<CORVAObject> {
                                    auto result = std::make_unique<CObjPtCloud>();
                                    CObjTriMesh* mesh = merged.get();
                                    // Declared at this level, not inside the if, so that the
                                    // pointer to it stays valid through the transfer below.
                                    CObjTriMesh own;
                                    if (!mesh) {
                                        if (BuildRoughMesh(scan, own, factor * scan.GetAveragePointDistance(),
                                                           meshCloud) != 0)
                                            return nullptr;
                                        mesh = &own;
                                    }
                                    if (TransferMeshNormals(scan, *mesh, kNormalTransferDistance, *result) != 0)
                                        return nullptr;
                                    return result;
                                });
}
