// The commands of the range-scan cloud tools on the selection: each asks its
// parameters (Cancel ends it with nothing changed), then runs its algorithm
// on every selected object of its kind in one undo step.

#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVASettings.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "platform/CQRXSmoothingDlg.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"
#include "scanners/range/CQRXTools.h"

using orvena::document::ObjectCommand;
using orvena::document::RunObjectCommand;

namespace {

// The static empty settings stand in when neither the owner nor the process has an app, so the
// returned reference stays valid either way and callers need no null check. An owner's own app
// goes before the current one.
const CORVASettings::QRXSettings& RangeSettings(const CORVABase& owner)
{
    static const CORVASettings::QRXSettings none{};
    const CORVAApp* app = owner.m_pApp ? owner.m_pApp : CORVAApp::GetCurrent();
    return app ? app->m_Settings.m_QRX : none;
}

// Looks the app up in the same order as RangeSettings but can return null, so each use has to be
// tested before the status text is set.
CORVAApp* AppOf(const CORVABase& owner) { return owner.m_pApp ? owner.m_pApp : CORVAApp::GetCurrent(); }

// The border filter's window half-size from the typed value, truncated; a
// value beyond any raster (or not a number) is held to what a raster can
// have, so that the conversion stays defined.
int BorderHalfSize(float value)
{
    constexpr float kLargest = 65535.0f;
    // Written as a negated comparison because every comparison with NaN is false, which sends NaN
    // to -1 together with -1 and everything below it. A value between -1 and 0 passes and
    // truncates to 0.
    if (!(value > -1.0f))
        return -1;
    // The cap comes before the cast, since converting a float that does not fit an int is
    // undefined. Thus 2.9 gives 2 and 1e12 gives 65535.
    return static_cast<int>(value < kLargest ? value : kLargest);
}

}   // namespace

// Asks nothing, so the command starts at once on the selection. Unlike the other commands here it
// ends by emptying the undo list, which drops the earlier steps of the document as well as its
// own.
void CQRXTools::PrepareClouds(const std::vector<CORVAObject*>& selection)
{
    // Designated initializers have to follow the order in which ObjectCommand declares its
    // members. A member left out, such as keepOldData here, takes the default of that struct.
    const ObjectCommand command{.undoLabel = "Prepare Clouds",
                                .statusText = "Preparing cloud...",
                                .resultStatus = "Prepared",
                                .failureMessage = "Error preparing Object %s",
                                .stopwatchLabel = "Preparing cloud",
                                .copiesDisplayMode = true};
    RunObjectCommand<CObjPtCloud>(*this, command, selection,
                                  [this](CObjPtCloud& cloud) -> std::unique_ptr<CORVAObject> {
                                      auto result = std::make_unique<CObjPtCloud>();
                                      // Any code but 0 counts as a failure. Returning null reports
                                      // it to RunObjectCommand, and the half-made result is freed
                                      // by its unique_ptr.
                                      if (PrepareCloud(cloud, *result) != 0)
                                          return nullptr;
                                      return result;
                                  });
    // The replaced scans go for good: the step cannot be undone.
    if (m_pDoc)
        m_pDoc->m_Undo.Clear();
}

void CQRXTools::FilterBorder(const std::vector<CORVAObject*>& selection)
{
    // The integer setting is turned into a float because the request edits a single float;
    // BorderHalfSize turns the answer back into a whole number.
    orvena::platform::SingleParamRequest request{"Filter Border Of Cloud", "Size of Border:         ", "Points",
                                                 static_cast<float>(RangeSettings(*this).m_nBorderFilter)};
    // Leaves before RunObjectCommand is reached, so Cancel starts no command.
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    // Converted once, ahead of the run, so that every cloud of the selection is filtered with the
    // same window. A typed 3.7 becomes 3.
    const int halfSize = BorderHalfSize(request.value);
    const ObjectCommand command{.undoLabel = "Filters Border",
                                .statusText = "Filtering cloud...",
                                .resultStatus = "Filtered",
                                .keepOldData = request.keepOldData != 0,
                                .failureMessage = "Error filtering Object %s",
                                .stopwatchLabel = "Filter Borders",
                                .copiesDisplayMode = true};
    RunObjectCommand<CObjPtCloud>(*this, command, selection,
                                  [this, halfSize](CObjPtCloud& cloud) -> std::unique_ptr<CORVAObject> {
                                      auto result = std::make_unique<CObjPtCloud>();
                                      if (FilterCloudBorder(cloud, *result, halfSize) != 0)
                                          return nullptr;
                                      return result;
                                  });
}

// Takes both parameters straight from the settings without a dialog. They are read before the run
// and stay the same for all clouds of it.
void CQRXTools::SegmentScans(const std::vector<CORVAObject*>& selection)
{
    const float bottom = RangeSettings(*this).m_fCylBottom;
    const float radius = RangeSettings(*this).m_fCylRad;
    const ObjectCommand command{.undoLabel = "Segment Scans",
                                .statusText = "Segmenting scans...",
                                .resultStatus = "Segmented",
                                .failureMessage = "Error segmenting Object %s",
                                .stopwatchLabel = "Segmenting Scans",
                                .copiesDisplayMode = true};
    // The lambda refers to bottom and radius in this stack frame, so it may be called only until
    // the function returns. The same holds for the other commands that capture by reference.
    RunObjectCommand<CObjPtCloud>(*this, command, selection, [&](CObjPtCloud& cloud) -> std::unique_ptr<CORVAObject> {
        auto result = std::make_unique<CObjPtCloud>();
        if (SegmentCloud(cloud, *result, bottom, radius) != 0)
            return nullptr;
        return result;
    });
}

void CQRXTools::MergeScans(const std::vector<CORVAObject*>& selection)
{
    // Supplies only the preset radius and the algorithm; the dialog, the undo step and the
    // messages come from MergeScansWith, which another merge algorithm can share by passing its
    // own function.
    MergeScansWith(selection, RangeSettings(*this).m_fMergeRad,
                   [this](const std::vector<CObjPtCloud*>& clouds, CObjPtCloud& output, float radius) {
                       return MergeClouds(clouds, output, radius);
                   });
}

// Makes one result out of many clouds, which does not fit the one-result-per-object pattern of
// RunObjectCommand. It therefore handles the undo step, status text, stopwatch and error message
// itself. The merge function fills the output cloud and returns 0 on success; any other value
// discards the output and leaves the source clouds in place.
void CQRXTools::MergeScansWith(const std::vector<CORVAObject*>& selection, float presetRadius,
                               const MergeFunction& merge)
{
    orvena::platform::SingleParamRequest request{"Merge Scans", "Sample Radius:", "mm", presetRadius};
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    // The cast gives null for other kinds of object and for null entries, so both drop out. The
    // order of the selection is kept, which matters because the first cloud later serves as source
    // and as model for the display mode.
    std::vector<CObjPtCloud*> clouds;
    for (CORVAObject* object : selection)
        if (auto* cloud = dynamic_cast<CObjPtCloud*>(object))
            clouds.push_back(cloud);
    // Without a cloud there is no source to add a result with.
    if (!m_pDoc || clouds.empty())
        return;
    CORVAApp* app = AppOf(*this);
    // Opened before anything is added or taken out, so that the merged cloud and the removal of
    // its sources belong to one step.
    m_pDoc->BeginUndoStep("Merge Scans");
    if (app)
        app->SetStatusText("Merging scans...", 0);
    ScopedStopwatch stopwatch(m_pMonitor, "Merging Scans");
    orvena::platform::WaitCursor wait;
    // The algorithm gets the typed radius divided by 1.1: 2.2 mm becomes 2.0. The log further down
    // prints this reduced value, not the typed one.
    const float radius = request.value / 1.1f;
    auto result = std::make_unique<CObjPtCloud>();
    // On failure the stopwatch is cancelled instead of stopped and the status text is set back
    // here, because the early return skips the normal ending. The unique_ptr deletes the unused
    // output.
    if (merge(clouds, *result, radius) != 0) {
        stopwatch.Cancel();
        orvena::platform::Ui().Message("Error merging objects");
        if (app)
            app->SetStatusText("Ready", 0);
        return;
    }
    // From here on the function no longer owns the cloud and works through the plain pointer, so
    // no early return may be put between this line and AddObject, or the cloud would leak.
    CObjPtCloud* merged = result.release();
    const int points = merged->GetNumPoints();
    // The first source cloud must still be in place here and for the display mode below, which is
    // why the sources are taken out only afterwards.
    m_pDoc->AddObject(clouds.front(), merged, 1);
    merged->SetStatus("Merged");
    merged->SetDisplayMode(clouds.front()->GetDisplayMode());
    // Without "keep old data" every source cloud moves into the open undo step, not just the
    // first, since the merged cloud replaces them all.
    if (request.keepOldData == 0)
        for (CObjPtCloud* cloud : clouds)
            orvena::document::TakeOutIntoUndo(*m_pDoc, cloud);
    if (m_pMonitor) {
        m_pMonitor->LogFormat("Merge radius: %f\n", static_cast<double>(radius));
        m_pMonitor->LogFormat("Merged cloud contains %d points\n\n", points);
    }
    stopwatch.Stop();
    if (app)
        app->SetStatusText("Ready", 0);
}

// Sets the presets of plain smoothing and passes NeighbourTest::None; SmoothCloudWith does the
// rest. With a level of 2 the dialog opens with 2 iterations, a radius factor of 0.3 * 2 + 2.0 =
// 2.6 and a limit of 0.05 * 2 + 0.1 = 0.2.
void CQRXTools::SmoothCloud(const std::vector<CORVAObject*>& selection)
{
    SmoothCloudWith(selection, RangeSettings(*this).m_nSmoothVal,
                    SmoothingPresets{.radiusBase = 2.0f, .limitBase = 0.1f, .limitStep = 0.05f}, NeighbourTest::None);
}

// The level only fills in the dialog. What the user leaves in the fields is what runs, so after
// the dialog neither level nor presets are used again.
void CQRXTools::SmoothCloudWith(const std::vector<CORVAObject*>& selection, int level, const SmoothingPresets& presets,
                                NeighbourTest test)
{
    CQRXSmoothingDlg dlg;
    dlg.m_nIterations = level;
    dlg.m_fSearchRadius = 0.3f * static_cast<float>(level) + presets.radiusBase;
    dlg.m_fLimit = presets.limitStep * static_cast<float>(level) + presets.limitBase;
    // This command has a dialog of its own and does not go through AskEditParameters, so it has to
    // fetch the preset of the "keep old data" choice itself.
    dlg.m_nKeepOldData = orvena::document::KeepOldDataPreset(*this);
    if (!dlg.DoModal())
        return;
    // The search radius field holds a multiple of the average point distance, not a length; it
    // becomes a length for each cloud inside the lambda.
    const float factor = dlg.m_fSearchRadius;
    const int iterations = dlg.m_nIterations;
    const float limit = dlg.m_fLimit;
    const ObjectCommand command{.undoLabel = "Smooth Cloud",
                                .statusText = "Smoothing cloud...",
                                .resultStatus = "Smoothed",
                                .keepOldData = dlg.m_nKeepOldData != 0,
                                .failureMessage = "Error smoothing Object %s",
                                .stopwatchLabel = "Smoothing Cloud",
                                .copiesDisplayMode = true};
    RunObjectCommand<CObjPtCloud>(*this, command, selection, [&](CObjPtCloud& cloud) -> std::unique_ptr<CORVAObject> {
        const float spacing = cloud.GetAveragePointDistance();
        // Scaling by the cloud's own spacing lets one typed factor suit clouds of different
        // density. A factor of 2.6 gives 1.3 at a spacing of 0.5 and 2.6 at a spacing of 1.0.
        const float radius = factor * spacing;
        auto result = std::make_unique<CObjPtCloud>();
        if (SmoothCloudLimitedBy(cloud, *result, radius, iterations, limit, test) != 0)
            return nullptr;
        // Reached only after success, so a failed cloud leaves no parameter lines in the log.
        if (m_pMonitor) {
            m_pMonitor->LogFormat("Smoothing radius: %f * %f = %f\n", static_cast<double>(factor),
                                  static_cast<double>(spacing), static_cast<double>(radius));
            m_pMonitor->LogFormat("Smoothing limited to %f in maximum %d iterations\n\n", static_cast<double>(limit),
                                  iterations);
        }
        return result;
    });
}

// The viewing direction is fetched once, so all clouds of the selection are treated as seen from
// the same side, that of the active view at the start.
void CQRXTools::FakeScans(const std::vector<CORVAObject*>& selection)
{
    // Without a view the eye looks down the z axis, as a view does after
    // zooming to an object.
    float direction[3] = {0.0f, 0.0f, 1.0f};
    if (const CORVAView* view = orvena::document::ActiveViewOf(*this))
        view->GetViewDirection(direction);
    const ObjectCommand command{.undoLabel = "Fake Scans",
                                .statusText = "Preparing cloud...",
                                .resultStatus = "Prepared",
                                .failureMessage = "Error preparing Object %s",
                                .stopwatchLabel = "Preparing Scans",
                                .copiesDisplayMode = true};
    RunObjectCommand<CObjPtCloud>(*this, command, selection, [&](CObjPtCloud& cloud) -> std::unique_ptr<CORVAObject> {
        auto result = std::make_unique<CObjPtCloud>();
        // The distance passed is 3.5 times the cloud's average point distance, for example 0.7 at
        // a spacing of 0.2.
        if (FakeScan(cloud, *result, 3.5f * cloud.GetAveragePointDistance(), direction) != 0)
            return nullptr;
        return result;
    });
}

void CQRXTools::SampleCloud(const std::vector<CORVAObject*>& selection)
{
    // The preset of 0.8 is a multiple of the average point distance, as the unit shown in the
    // dialog says, and the user can still change it.
    SampleCloudWith(selection, 0.8f, NeighbourTest::None);
}

// Shared by the sampling commands, which differ in the preset factor and the neighbour test. The
// typed factor applies to the whole selection, while the radius is worked out anew for each cloud.
void CQRXTools::SampleCloudWith(const std::vector<CORVAObject*>& selection, float presetFactor, NeighbourTest test)
{
    orvena::platform::SingleParamRequest request{"Sample Cloud", "Sample Radius:", "* avg. ptdistance", presetFactor};
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    const float factor = request.value;
    const ObjectCommand command{.undoLabel = "Sample Cloud",
                                .statusText = "Sampling cloud...",
                                .resultStatus = "Sampled",
                                .keepOldData = request.keepOldData != 0,
                                .failureMessage = "Error sampling Object %s",
                                .stopwatchLabel = "Sampling Cloud",
                                .copiesDisplayMode = true};
    RunObjectCommand<CObjPtCloud>(*this, command, selection, [&](CObjPtCloud& cloud) -> std::unique_ptr<CORVAObject> {
        const float spacing = cloud.GetAveragePointDistance();
        // A factor of 0.8 and a spacing of 0.5 give a radius of 0.4.
        const float radius = factor * spacing;
        auto result = std::make_unique<CObjPtCloud>();
        if (SampleByRadiusBy(cloud, *result, radius, test) != 0)
            return nullptr;
        if (m_pMonitor) {
            // The factor is printed with one decimal but multiplied unrounded. With 0.75 typed and
            // a spacing of 0.4 the line reads 0.8 * 0.400000 = 0.300000.
            m_pMonitor->LogFormat("Sample radius: %.1f * %f = %f\n", static_cast<double>(factor),
                                  static_cast<double>(spacing), static_cast<double>(radius));
            m_pMonitor->LogFormat("Sampled cloud contains %d points\n\n", result->GetNumPoints());
        }
        return result;
    });
}

void CQRXTools::ClipMesh(const std::vector<CORVAObject*>& selection)
{
    // The cutting plane is horizontal, at the height of the cylinder bottom setting that
    // SegmentScans also uses, with its normal pointing up the z axis.
    const float point[3] = {0.0f, 0.0f, RangeSettings(*this).m_fCylBottom};
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    const ObjectCommand command{.undoLabel = "Clip Mesh",
                                .statusText = "Clipping Mesh...",
                                .resultStatus = "Clipped",
                                .failureMessage = "Error clipping Object %s",
                                .stopwatchLabel = "Clipping Mesh",
                                .copiesDisplayMode = true};
    // The template argument selects the kind of object, so this command works on the meshes of the
    // selection and the others here on its clouds.
    RunObjectCommand<CObjTriMesh>(*this, command, selection, [&](CObjTriMesh& mesh) -> std::unique_ptr<CORVAObject> {
        auto result = std::make_unique<CObjTriMesh>();
        // Only a negative code is a failure here, unlike the cloud algorithms, where anything but
        // 0 is one. A positive return still delivers the clipped mesh.
        if (ClipMeshAtPlane(mesh, *result, point, normal) < 0)
            return nullptr;
        return result;
    });
}
