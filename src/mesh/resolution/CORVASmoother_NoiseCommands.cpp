/*
 * Two menu commands run a dialog, pack its texts and options into an ObjectCommand, and let
 * RunObjectCommand call a lambda on the selected objects. Each lambda builds a new result object
 * and a local CORVASmoother, lends it this object's services, and returns either the result or a
 * null pointer when the smoother reports a negative code. Noise reduction takes point clouds,
 * while general smoothing takes point clouds and triangle meshes. The lambdas read the dialog by
 * reference, so the dialog has to stay alive until the command has run.
 */
#include <memory>
#include <vector>

#include "core/CORVAApp.h"
#include "mesh/dialogs/CEditReduceNoiseDlg.h"
#include "mesh/dialogs/CSmoothMetaDlg.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/ObjectCommand.h"

using orvena::document::ActiveViewOf;
using orvena::document::KeepOldDataPreset;
using orvena::document::ObjectCommand;
using orvena::document::RunObjectCommand;
using orvena::document::ScopedViewWaitCursor;

namespace {

// The general smoothing of both kinds takes every neighbour whatever its
// normal.
constexpr float AnyNormalDot = -1.0f;

// A smoother created inside a command starts without the pointers of the object that launched it.
// Copying these four lets its work use the same monitor, application, document and view;
// PyramidFilter, for one, logs and times only when m_pMonitor is set.
void ShareServices(const CORVABase& from, CORVABase& to)
{
    to.m_pMonitor = from.m_pMonitor;
    to.m_pApp = from.m_pApp;
    to.m_pDoc = from.m_pDoc;
    to.m_pView = from.m_pView;
}

}   // namespace

void CORVASmoother::OnReduceNoise(const std::vector<CORVAObject*>& selection)
{
    CEditReduceNoiseDlg dlg;
    dlg.Preset(KeepOldDataPreset(*this));
    if (!dlg.DoModal())
        return;
    const float minNormalDot = dlg.GetNormalDifferenceCosine();
    const ObjectCommand command{.undoLabel = "Reduce Noise",
                                .statusText = "Filtering...",
                                .resultStatus = "Denoised",
                                .keepOldData = dlg.m_nKeepOldData != 0,
                                .failureMessage = "Error reducing noise"};
    ScopedViewWaitCursor viewWait(ActiveViewOf(*this));
    RunObjectCommand<CObjPtCloud>(*this, command, selection, [&](CObjPtCloud& cloud) -> std::unique_ptr<CORVAObject> {
        cloud.GetAveragePointDistance();
        auto result = std::make_unique<CObjPtCloud>();
        CORVASmoother smoother;
        ShareServices(*this, smoother);
        // A negative code drops the partly filled result, since the unique_ptr frees it on the
        // early return.
        if (smoother.ReduceNoise(cloud, dlg.m_fArtifactSampleRadius, dlg.m_fMaxDistance, dlg.m_nKeepConfidence,
                                 dlg.m_nKeepNormals, dlg.m_fCylinderRadius, dlg.m_fCylinderLength,
                                 dlg.m_fSmoothSampleRadius, dlg.m_fSearchRadius, dlg.m_nIterations, dlg.m_fLimit,
                                 minNormalDot, *result) < 0)
            return nullptr;
        return result;
    });
}

void CORVASmoother::OnSmoothGeneral(const std::vector<CORVAObject*>& selection)
{
    CSmoothMetaDlg dlg;
    dlg.Preset(selection, KeepOldDataPreset(*this));
    if (!dlg.DoModal())
        return;
    const ObjectCommand command{.undoLabel = "Smooth General",
                                .statusText = "Smoothing...",
                                .resultStatus = "Smoothed",
                                .keepOldData = dlg.m_nKeepOldData != 0,
                                .failureMessage = "Error while smoothing"};
    // A point cloud and a mesh are the kinds the general smoothers take; an
    // object of another class with one of their kinds would be misread.
    const auto accepts = [](const CORVAObject& object) {
        // Both the kind and the real class must match. The static_casts in the lambda below do no
        // checking of their own and rest on this test.
        return (object.GetKind() == kindPtCloud && dynamic_cast<const CObjPtCloud*>(&object)) ||
               (object.GetKind() == kindTriMesh && dynamic_cast<const CObjTriMesh*>(&object));
    };
    ScopedViewWaitCursor viewWait(ActiveViewOf(*this));
    RunObjectCommand(*this, command, selection, accepts, [&](CORVAObject& source) -> std::unique_ptr<CORVAObject> {
        CORVASmoother smoother;
        ShareServices(*this, smoother);
        if (source.GetKind() == kindPtCloud) {
            auto& cloud = static_cast<CObjPtCloud&>(source);
            auto result = std::make_unique<CObjPtCloud>();
            // The dialog's search radius is a multiple of the cloud's own point spacing, so one
            // setting suits objects of different scale: a factor of 3 at an average spacing of 0.5
            // gives a radius of 1.5.
            const float radius = dlg.m_fSearchRadius * cloud.GetAveragePointDistance();
            if (smoother.SmoothCloudGeneral(cloud, *result, radius, dlg.m_nIterations, dlg.m_fLimit, AnyNormalDot,
                                            dlg.m_nAlongNormals, dlg.m_nNonShrinking, dlg.m_bMedian) < 0)
                return nullptr;
            return result;
        }
        // The filter admits two kinds and the cloud branch has returned, so the source is a mesh
        // here. Its radius scales with the average edge length instead of the point spacing.
        auto& mesh = static_cast<CObjTriMesh&>(source);
        auto result = std::make_unique<CObjTriMesh>();
        const float radius = dlg.m_fSearchRadius * mesh.GetAverageEdgeLength();
        if (smoother.SmoothMeshGeneral(mesh, *result, radius, dlg.m_nIterations, dlg.m_fLimit, AnyNormalDot,
                                       dlg.m_nAlongNormals, dlg.m_nNonShrinking, dlg.m_bMedian, dlg.m_bEdgeNeighbours,
                                       dlg.m_nTopologyCheck) < 0)
            return nullptr;
        return result;
    });
}
