// The point-cloud commands of CORVAPtCloudFunc. They live in the mesh
// library because Remove Outliers works on meshes as well.

#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjCircle.h"
#include "objects/CObjEllipse.h"
#include "objects/CObjLine.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjSplineCurve.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CEditRemoveOutliersDlg.h"
#include "pointcloud/CEditSpaceSamplingDlg.h"
#include "pointcloud/CLOPFilterParamDlg.h"
#include "pointcloud/CORVAPtCloudFunc.h"

using orvena::document::ObjectCommand;
using orvena::document::RunObjectCommand;

namespace {

// Display mode of a polyline.
constexpr int kPolylineMode = 5;

}   // namespace

// Asks for the settings, then hands RunObjectCommand a filter and a callback that builds a new
// object from each source. A cancelled dialog returns before the log line and before the command
// is run. Clouds use both settings, meshes only the minimum size.
void CORVAPtCloudFunc::RemoveOutliersCommand(const std::vector<CORVAObject*>& selection)
{
    CEditRemoveOutliersDlg dlg;
    dlg.m_fGrowRadius = 2.0f;
    dlg.m_nMinSize = 1000;
    dlg.m_nKeepOldData = orvena::document::KeepOldDataPreset(*this);
    if (!dlg.DoModal())
        return;
    // A multiple of the cloud's own average point distance, not a length: with factor 2.0 and an
    // average spacing of 0.5 the radius passed on is 1.0, so one setting suits clouds of different
    // scale.
    const float factor = dlg.m_fGrowRadius;
    const int minimum = dlg.m_nMinSize;
    if (m_pMonitor)
        m_pMonitor->LogFormat("\n*** Removing outliers\n");
    const ObjectCommand command{.undoLabel = "Remove Outliers",
                                .statusText = "Removing outliers...",
                                .resultStatus = "Outliers removed",
                                .keepOldData = dlg.m_nKeepOldData != 0,
                                .stopwatchLabel = "Remove outliers",
                                .reportsUnhandledKinds = true,
                                .copiesDisplayMode = true};
    // Has to admit exactly the kinds the callback handles. The callback tests for a cloud and
    // takes anything else to be a mesh.
    const auto accepts = [](const CORVAObject& object) {
        return dynamic_cast<const CObjPtCloud*>(&object) || dynamic_cast<const CObjTriMesh*>(&object);
    };
    // The explicit return type is needed: the branches return two different unique_ptr types and
    // nullptr, from which no common type could be deduced.
    RunObjectCommand(*this, command, selection, accepts, [&](CORVAObject& source) -> std::unique_ptr<CORVAObject> {
        if (auto* cloud = dynamic_cast<CObjPtCloud*>(&source)) {
            auto result = std::make_unique<CObjPtCloud>();
            RemoveOutlierParts(*cloud, *result, factor * cloud->GetAveragePointDistance(), minimum);
            return result;
        }
        // A cast to a reference throws std::bad_cast on a mismatch instead of yielding null, so
        // this relies on the filter above. Accepting a further kind needs its own branch before
        // this line.
        auto& mesh = dynamic_cast<CObjTriMesh&>(source);
        auto result = std::make_unique<CObjTriMesh>();
        CORVAMeshFunc meshFunc;
        // The helper is a new local for each mesh, so it must be handed this object's monitor.
        meshFunc.m_pMonitor = m_pMonitor;
        // Any non-zero status gives up this mesh: the partly built result is freed by its
        // unique_ptr and null is returned in its place.
        if (meshFunc.RemoveOutlierParts(mesh, *result, minimum) != 0)
            return nullptr;
        result->EnsureMeshEdges();
        result->UpdateNormals(false);
        return result;
    });
}

// Samples each selected cloud with a radius scaled to that cloud's spacing, so one factor yields a
// different absolute radius for each of them.
void CORVAPtCloudFunc::SpaceSamplingCommand(const std::vector<CORVAObject*>& selection)
{
    CEditSpaceSamplingDlg dlg;
    dlg.m_fSampleRadius = 3.0f;
    dlg.m_nSmoothing = 1;
    dlg.m_nKeepOldData = orvena::document::KeepOldDataPreset(*this);
    if (!dlg.DoModal())
        return;
    const float factor = dlg.m_fSampleRadius;
    const int positionMode = dlg.m_nSmoothing != 0 ? PositionMean : 0;
    const ObjectCommand command{.undoLabel = "Space Sampling",
                                .statusText = "Space Sampling...",
                                .resultStatus = "Space sampled",
                                .keepOldData = dlg.m_nKeepOldData != 0,
                                .copiesDisplayMode = true};
    // Looked up once, ahead of the run, and shared by the callback for all clouds; the current
    // application stands in when this object has none set.
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    RunObjectCommand<CObjPtCloud>(*this, command, selection, [&](CObjPtCloud& cloud) -> std::unique_ptr<CORVAObject> {
        // Started inside the callback, so each cloud is timed by itself. The command above
        // therefore sets no stopwatchLabel, unlike the outlier command.
        ScopedStopwatch stopwatch(m_pMonitor, "Space sampling");
        const float radius = factor * cloud.GetAveragePointDistance();
        auto result = std::make_unique<CObjPtCloud>();
        const int status = SpaceSampleParallel(cloud, *result, radius, positionMode, -1.0f, 1);
        // Comes before the status test so that the progress display is reset after a failure as
        // well as after a success.
        app->SetProgress(0);
        if (status != 0) {
            // A failed run is cancelled rather than stopped; the success path stops the stopwatch
            // before it writes the point counts.
            stopwatch.Cancel();
            return nullptr;
        }
        stopwatch.Stop();
        // The counts are converted before dividing to keep the fraction: 10000 points sampled to
        // 4000 log a quotient of 2.5, where integer division would give 2.
        if (m_pMonitor)
            m_pMonitor->LogFormat("Sample factor = %f, sampling %d -> %d pts, quot = %f\n", factor,
                                  cloud.GetNumPoints(), result->GetNumPoints(),
                                  static_cast<float>(cloud.GetNumPoints()) /
                                      static_cast<float>(result->GetNumPoints()));
        return result;
    });
}

void CORVAPtCloudFunc::CurvatureSamplingCommand(const std::vector<CORVAObject*>& selection)
{
    // Exactly one selected cloud presets the field with its own point count. Several objects, an
    // empty selection or a single object of another kind leave the pointer null and the preset at
    // 10000.
    const auto* only = selection.size() == 1 ? dynamic_cast<const CObjPtCloud*>(selection[0]) : nullptr;
    orvena::platform::SingleParamRequest request{"Curvature Sampling", "Size of Sample:", "Points",
                                                 only ? static_cast<float>(only->GetNumPoints()) : 10000.0f};
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    const ObjectCommand command{.undoLabel = "Curvature sampling",
                                .statusText = "Curvature Sampling...",
                                .resultStatus = "Sampled",
                                .keepOldData = request.keepOldData != 0,
                                .copiesDisplayMode = true};
    RunObjectCommand<CObjPtCloud>(*this, command, selection, [&](CObjPtCloud& cloud) -> std::unique_ptr<CORVAObject> {
        auto result = std::make_unique<CObjPtCloud>();
        // The two indices span the whole cloud: 0 and 499 for 500 points.
        EqualizePolylineSpacing(cloud, 0, cloud.GetNumPoints() - 1, 1.0f, *result);
        return result;
    });
}

void CORVAPtCloudFunc::ReverseOrderCommand(const std::vector<CORVAObject*>& selection)
{
    orvena::platform::KeepOldDataRequest request{"Reverse Order"};
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    const ObjectCommand command{.undoLabel = "Reverse Order",
                                .showsStatus = false,
                                .resultStatus = "Reversed",
                                .keepOldData = request.keepOldData != 0};
    RunObjectCommand<CObjPtCloud>(*this, command, selection, [](CObjPtCloud& cloud) -> std::unique_ptr<CORVAObject> {
        // The copy is what gets reversed, so the source keeps its order whether or not the old
        // data is kept.
        auto result = std::make_unique<CObjPtCloud>();
        *result = cloud;
        result->ReverseOrder();
        return result;
    });
}

void CORVAPtCloudFunc::LOPFilterCommand(const std::vector<CORVAObject*>& selection)
{
    CLOPFilterParamDlg dlg;
    dlg.m_fSampleRadius = 0.1f;
    dlg.m_fSearchRadius = 0.4f;
    dlg.m_fRepulsion = 0.3f;
    dlg.m_nIterations = 10;
    dlg.m_nKeepOldData = orvena::document::KeepOldDataPreset(*this);
    if (!dlg.DoModal())
        return;
    const ObjectCommand command{.undoLabel = "LOP filter",
                                .statusText = "LOP filter...",
                                .resultStatus = "Filtered",
                                .keepOldData = dlg.m_nKeepOldData != 0,
                                .copiesDisplayMode = true};
    // Created after the dialog has closed and held until the method returns, so it covers the
    // whole selection rather than one cloud.
    orvena::document::ScopedViewWaitCursor waitCursor(orvena::document::ActiveViewOf(*this));
    // The callback reads its parameters from the dialog by reference, so it may run only while
    // this method is active.
    RunObjectCommand<CObjPtCloud>(*this, command, selection, [&](CObjPtCloud& cloud) -> std::unique_ptr<CORVAObject> {
        auto result = std::make_unique<CObjPtCloud>();
        if (LOPFilter(cloud, dlg.m_fSampleRadius, dlg.m_fSearchRadius, dlg.m_fRepulsion, dlg.m_nIterations, *result) !=
            0)
            return nullptr;
        return result;
    });
}

void CORVAPtCloudFunc::ConvexHull2DCommand(const std::vector<CORVAObject*>& selection)
{
    orvena::platform::KeepOldDataRequest request{"Convex Hull 2D", 1};
    if (!orvena::platform::AskKeepOldData(request))
        return;
    // Along the view axis when there is no view.
    float direction[3] = {0.0f, 0.0f, 1.0f};
    // Read once before the run, so all objects of the selection are projected along the same
    // direction.
    if (const CORVAView* view = orvena::document::ActiveViewOf(*this))
        view->GetViewDirection(direction);
    const ObjectCommand command{.undoLabel = "Convex Hull 2D",
                                .showsStatus = false,
                                .resultStatus = "Convex Hull",
                                .keepOldData = request.keepOldData != 0,
                                .failureMessage = "Error calculating convex hull!",
                                .finishResult = [](CORVAObject& result) {
                                    result.SetDisplayMode(kPolylineMode);
                                    // Or-ed in so that the result's other draw flags survive.
                                    result.m_cDrawFlags |= CObjPtCloud::drawClosed;
                                }};
    const auto any = [](const CORVAObject&) { return true; };
    RunObjectCommand(*this, command, selection, any, [&](CORVAObject& source) -> std::unique_ptr<CORVAObject> {
        auto result = std::make_unique<CObjPtCloud>();
        // The filter lets every object through, so the kind is decided here: one that is neither
        // cloud nor mesh keeps -1 and takes the same null return as a failed hull.
        int status = -1;
        if (auto* cloud = dynamic_cast<CObjPtCloud*>(&source))
            status = ConvexHullInViewPlane(*cloud, direction, *result);
        else if (auto* mesh = dynamic_cast<CObjTriMesh*>(&source))
            status = ConvexHullOfMeshInViewPlane(*mesh, direction, *result);
        if (status != 0)
            return nullptr;
        return result;
    });
}

void CORVAPtCloudFunc::SampleCurvesCommand(const std::vector<CORVAObject*>& selection)
{
    orvena::platform::SingleParamRequest request{"Sampling", "Size of Sample:", "Points              ", 100.0f};
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    // The cast drops the fraction: an entry of 99.9 asks for 99 points.
    const int n = static_cast<int>(request.value);
    const ObjectCommand command{.undoLabel = "Random Sampling",
                                .showsStatus = false,
                                .resultStatus = "Sampled",
                                .keepOldData = request.keepOldData != 0,
                                .finishResult = [](CORVAObject& result) {
                                    result.m_cDrawFlags |= CObjPtCloud::drawClosed;
                                }};
    // Keep this list in step with the branches below. A kind accepted here but without a branch
    // would come back as an empty cloud, not as a failure.
    const auto accepts = [](const CORVAObject& object) {
        return dynamic_cast<const CObjLine*>(&object) || dynamic_cast<const CObjSplineCurve*>(&object) ||
               dynamic_cast<const CObjCircle*>(&object) || dynamic_cast<const CObjEllipse*>(&object);
    };
    RunObjectCommand(*this, command, selection, accepts, [n](CORVAObject& source) -> std::unique_ptr<CORVAObject> {
        auto result = std::make_unique<CObjPtCloud>();
        // The spline's SampleToCloud takes the result first and the count second, the reverse of
        // the other three curves.
        if (const auto* line = dynamic_cast<const CObjLine*>(&source))
            line->SampleToCloud(n, *result);
        else if (auto* spline = dynamic_cast<CObjSplineCurve*>(&source))
            spline->SampleToCloud(*result, n);
        else if (const auto* circle = dynamic_cast<const CObjCircle*>(&source))
            circle->SampleToCloud(n, *result);
        else if (const auto* ellipse = dynamic_cast<const CObjEllipse*>(&source))
            ellipse->SampleToCloud(n, *result);
        // Runs after whichever branch filled the cloud, since the box depends on the finished
        // points.
        result->ComputeBoundingBox();
        return result;
    });
}
