// The six artefact-filter commands: each runs one filter from every selected
// point cloud into a new cloud that takes the selected one's place (or joins
// it, for the quadric filters when "Keep Old Data" is checked).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/ObjectCommand.h"
#include "scanners/range/CQRXFilterArtefacts.h"
#include "scanners/range/CQRXQuadFilterDlg.h"

namespace {

using orvena::document::ObjectCommand;
using orvena::document::RunObjectCommand;

// A filter from the selected cloud into the new one, with the selected
// cloud's own average point distance.
using CloudFilter = std::function<int(CObjPtCloud& source, CObjPtCloud& destination, float avg)>;

// Everything that tells one filter command from another, apart from the filter itself.
// RunFilterCommand turns it into an ObjectCommand, so a new command needs one more constant of
// this type and a CloudFilter. The pointers are expected to refer to string literals, which live
// as long as the program.
struct FilterCommandTexts {
    const char* undoLabel;
    const char* statusText;
    const char* resultStatus;
    // Each of the texts below holds exactly one %s, the place for the object's name; keep it when
    // rewording.
    const char* failureMessage;
    bool quadricLog;   // "Quadric filtered cloud ..." instead of "Filtered cloud ..."
    const char* timerLabel;
};

constexpr FilterCommandTexts FilterArtefactsTexts{"Filter Artefacts",
                                                  "Filtering artefacts...",
                                                  "Filtered",
                                                  "Error filtering Object %s",
                                                  false,
                                                  "Filtering Artefacts"};
constexpr FilterCommandTexts SmoothNormalsTexts{"Smooth normals",
                                                "Smoothing normals...",
                                                "Smoothed Normals",
                                                "Error smoothing normals of Object %s",
                                                false,
                                                "Smoothing normals"};
// Shared by QuadricFilter and QuadricFilterLimited, so undo list, status and log show the same
// words for both. It is the only set with quadricLog switched on.
constexpr FilterCommandTexts QuadricTexts{"Quadric Filter",
                                          "Quadric filtering...",
                                          "Quadric filtered",
                                          "Error filtering Object %s",
                                          true,
                                          "Quadric filtering"};
constexpr FilterCommandTexts RemoveOutliersTexts{"Remove Outliers",
                                                 "Removing outliers...",
                                                 "Outliers removed",
                                                 "Error removing outliers in %s",
                                                 false,
                                                 "Removing outliers"};
constexpr FilterCommandTexts SmoothBorderTexts{"Smooth Borderpoints",
                                               "Smoothing borderpoints...",
                                               "Border smoothed",
                                               "Error smoothing border of Object %s",
                                               false,
                                               "Smoothing borderpoints"};

// Fills an ObjectCommand from the texts and gives RunObjectCommand a function that makes one new
// cloud from one source cloud. That function holds `filter` by reference, so it must not be called
// after this function has returned.
void RunFilterCommand(CQRXFilterArtefacts& owner, const FilterCommandTexts& texts, bool keepOldData,
                      const std::vector<CORVAObject*>& selection, const CloudFilter& filter)
{
    ObjectCommand command;
    command.undoLabel = texts.undoLabel;
    command.statusText = texts.statusText;
    command.resultStatus = texts.resultStatus;
    command.keepOldData = keepOldData;
    command.failureMessage = texts.failureMessage;
    command.stopwatchLabel = texts.timerLabel;
    command.copiesDisplayMode = true;
    CORVAMonitor* monitor = owner.m_pMonitor;
    // The flag and the monitor pointer are copied into the callback, which therefore depends on
    // neither `texts` nor `owner`.
    const bool quadricLog = texts.quadricLog;
    command.finishResult = [monitor, quadricLog](CORVAObject& result) {
        // The cast to a reference throws std::bad_cast for another type. That cannot happen with
        // results made by the function below, which creates nothing but CObjPtCloud objects.
        const int count = dynamic_cast<const CObjPtCloud&>(result).GetNumPoints();
        if (quadricLog)
            monitor->LogFormat("Quadric filtered cloud contains %d points\n\n", count);
        else
            monitor->LogFormat("Filtered cloud contains %d points\n\n", count);
    };
    RunObjectCommand<CObjPtCloud>(owner, command, selection,
                                  [&filter](CObjPtCloud& source) -> std::unique_ptr<CORVAObject> {
                                      // Measured anew for each source cloud, so the factors used
                                      // by the commands adapt to its density. With a factor of 6,
                                      // a cloud spaced at 0.1 is filtered with 0.6 and one spaced
                                      // at 0.02 with 0.12.
                                      const float avg = source.GetAveragePointDistanceKeepingGrids();
                                      auto result = std::make_unique<CObjPtCloud>();
                                      // Only a negative value is a failure; zero and positive
                                      // values both count as success. On failure the null pointer
                                      // is the signal to the caller, and the partly filled cloud
                                      // is freed with `result`.
                                      if (filter(source, *result, avg) < 0)
                                          return nullptr;
                                      return result;
                                  });
}

// The quadric filter dialog with the commands' presets; false on Cancel.
bool AskQuadricParameters(const CQRXFilterArtefacts& owner, CQRXQuadFilterDlg& dialog)
{
    // Both presets are multiples of the average point distance, not lengths. The commands multiply
    // them by each cloud's own average, so 6 and 3 become 0.3 and 0.15 at a spacing of 0.05.
    dialog.m_fSearchRadius = 6.0f;
    dialog.m_fMaxDistance = 3.0f;
    dialog.m_nKeepOldData = orvena::document::KeepOldDataPreset(owner);
    return dialog.DoModal();
}

}   // namespace

void CQRXFilterArtefacts::FilterArtefacts(const std::vector<CORVAObject*>& selection)
{
    // The plain artefact filter is just one choice of filter for RunFilterArtefactsCommand, which
    // supplies the texts and the command handling.
    RunFilterArtefactsCommand(selection, [this](CObjPtCloud& source, CObjPtCloud& destination) {
        return FilterCloudArtefacts(source, destination);
    });
}

// Lets a caller run its own filter under the "Filter Artefacts" texts. The filter has to follow
// the same convention as the built-in ones: fill `destination` and return a negative value on
// failure.
void CQRXFilterArtefacts::RunFilterArtefactsCommand(
    const std::vector<CORVAObject*>& selection,
    const std::function<int(CObjPtCloud& source, CObjPtCloud& destination)>& filter)
{
    // The average distance is computed for every filter but dropped here, because this filter type
    // takes only the two clouds.
    RunFilterCommand(*this, FilterArtefactsTexts, false, selection,
                     [&filter](CObjPtCloud& source, CObjPtCloud& destination, float) {
                         return filter(source, destination);
                     });
}

void CQRXFilterArtefacts::SmoothNormals(const std::vector<CORVAObject*>& selection)
{
    RunFilterCommand(*this, SmoothNormalsTexts, false, selection,
                     [this](CObjPtCloud& source, CObjPtCloud& destination, float avg) {
                         // The first 6 scales with the point spacing, the second is passed
                         // unchanged whatever the density. At a spacing of 0.05 the call receives
                         // 0.3 and 6.
                         return SmoothCloudNormals(source, destination, 6.0f * avg, 6);
                     });
}

void CQRXFilterArtefacts::QuadricFilter(const std::vector<CORVAObject*>& selection)
{
    // The dialog comes before the command is set up, so Cancel returns without any cloud having
    // been touched.
    CQRXQuadFilterDlg dialog;
    if (!AskQuadricParameters(*this, dialog))
        return;
    // The maximum distance is asked but this filter has no limit.
    const float searchFactor = dialog.m_fSearchRadius;
    RunFilterCommand(*this, QuadricTexts, dialog.m_nKeepOldData != 0, selection,
                     [this, searchFactor](CObjPtCloud& source, CObjPtCloud& destination, float avg) {
                         // The search distance is scaled per cloud, but -1 is a marker for "no
                         // limit" and must not be multiplied by the average.
                         return QuadricFilterCloud(source, destination, searchFactor * avg, 6, -1.0f);
                     });
}

void CQRXFilterArtefacts::QuadricFilterLimited(const std::vector<CORVAObject*>& selection)
{
    CQRXQuadFilterDlg dialog;
    if (!AskQuadricParameters(*this, dialog))
        return;
    // Both factors are copied out of the dialog and scaled inside the filter, since the average
    // differs from cloud to cloud. One answer thus serves the whole selection: at a spacing of 0.1
    // the presets give a search distance of 0.6 and a limit of 0.3.
    const float searchFactor = dialog.m_fSearchRadius;
    const float distanceFactor = dialog.m_fMaxDistance;
    RunFilterCommand(*this, QuadricTexts, dialog.m_nKeepOldData != 0, selection,
                     [this, searchFactor, distanceFactor](CObjPtCloud& source, CObjPtCloud& destination, float avg) {
                         return QuadricFilterCloud(source, destination, searchFactor * avg, 6, distanceFactor * avg);
                     });
}

void CQRXFilterArtefacts::RemoveOutliers(const std::vector<CORVAObject*>& selection)
{
    RunFilterCommand(*this, RemoveOutliersTexts, false, selection,
                     [this](CObjPtCloud& source, CObjPtCloud& destination, float avg) {
                         // The distance follows the spacing of the cloud, 0.2 for an average of
                         // 0.1, so sparse and dense clouds are judged alike.
                         return KeepLargestPart(source, destination, 2.0f * avg);
                     });
}

void CQRXFilterArtefacts::SmoothBorderpoints(const std::vector<CORVAObject*>& selection)
{
    RunFilterCommand(*this, SmoothBorderTexts, false, selection,
                     [this](CObjPtCloud& source, CObjPtCloud& destination, float avg) {
                         // Only the first value depends on the spacing; 3 and 1.0 are the same for
                         // every cloud. An average of 0.1 gives 0.4.
                         return SmoothBorderCloud(source, destination, 4.0f * avg, 3, 1.0f);
                     });
}
