/*
 * Binds command ids to preparation-line detections that run on the document's primary selection. A
 * table in RegisterPrepLineDispatch pairs an id with a run function and a mode, and one lambda
 * calls the function and ends the case with Leave. DetectInlayCurveAligned is bound on its own,
 * because it chooses by selection size between a detection and a stored route. That route is read
 * when the command runs, so it may be set before or after registration.
 */
#include "analysis/curves/PrepLineCommands.h"

#include <utility>

#include "analysis/curves/PrepLineCaseRecords.h"
#include "document/CORVADispatcher.h"
#include "document/CaseRecords.h"
#include "objects/document/CORVADoc.h"
#include "prepline/detection/CORVAPLDetection.h"
#include "prepline/detection/CORVAPLDetectionInlay.h"
#include "prepline/detection/CORVAPLDetectionInlay2.h"
#include "prepline/detection/CORVAPLDetectionInlay3.h"
#include "prepline/detection/CORVAPLInlayTools.h"

namespace orvena::analysis {

namespace {

using orvena::document::CaseEnd;

// The black switch becomes the detector's m_bPartial and must be set before DetectPrepLine starts.
// The two wrappers below fix its value so that they fit the two-argument pointer in Call::run.
void Detect(CORVADoc& doc, int mode, bool black)
{
    CORVAPLDetection detector;
    detector.m_bPartial = black ? 1 : 0;
    detector.DetectPrepLine(doc.m_Selection1, mode);
}

void DetectStump(CORVADoc& doc, int mode) { Detect(doc, mode, false); }

void DetectStumpBlack(CORVADoc& doc, int mode) { Detect(doc, mode, true); }

// The mode is unnamed because the base search takes none; the parameter stays so that the
// signature fits Call::run.
void FindBase(CORVADoc& doc, int)
{
    CORVAPLInlayTools tools;
    tools.m_pDoc = &doc;
    tools.FindBase(doc.m_Selection1);
}

void DetectInlayOnRadialSections(CORVADoc& doc, int mode)
{
    CORVAPLDetectionInlay2 detector;
    detector.DetectPrepLine(doc.m_Selection1, mode);
}

void DetectInlay(CORVADoc& doc, int mode)
{
    CORVAPLDetectionInlay detector;
    detector.m_pDoc = &doc;
    detector.DetectPrepLine(doc.m_Selection1, mode);
}

// Keeps the route in a function-local static, built on first use, so a registration during
// start-up cannot meet it unconstructed. It starts empty, which the caller tests for, and the
// reference lets setter and command share one object.
std::function<void(CORVADoc&, int)>& SingleObjectInlayRoute()
{
    static std::function<void(CORVADoc&, int)> route;
    return route;
}

void DetectInlayOnCurveSections(CORVADoc& doc, int mode)
{
    CORVAPLDetectionInlay3 detector;
    detector.m_pDoc = &doc;
    detector.DetectPrepLine(doc.m_Selection1, mode);
}

void EstimateInlay(CORVADoc& doc, int mode)
{
    CORVAPLDetectionInlay detector;
    detector.m_pDoc = &doc;
    detector.CalculateEstimation(doc.m_Selection1, mode);
}

}   // namespace

// Replaces the route held before, so the last call wins.
void SetSingleObjectInlayRoute(std::function<void(CORVADoc&, int commandId)> route)
{
    SingleObjectInlayRoute() = std::move(route);
}

// Exactly one object takes the route. With three objects, and also with none, the size test fails
// and the detection receives the selection as it is.
CaseEnd DetectInlayCurveAligned(CORVADoc& doc)
{
    if (doc.m_Selection1.size() == 1) {
        // Without a route nothing opens, but the case still returns, so a single object does not
        // fall through to the detection.
        if (const auto& route = SingleObjectInlayRoute())
            route(doc, DetectInlayCurveAlignedPrepline);
        return CaseEnd::Return;
    }
    DetectInlayOnCurveSections(doc, 0);
    return CaseEnd::Leave;
}

void RegisterPrepLineDispatch()
{
    // Each detection runs on an object of its own, made for this run: the
    // black-tracking switch of 33243 never reaches a later command.
    struct Call {
        int id;
        int mode;
        // A plain function pointer keeps Call a literal type, which the constexpr table needs.
        void (*run)(CORVADoc&, int mode);
        const char* call;
    };
    // The text in each row only describes the call for the record. It does not steer what runs, so
    // it has to be changed by hand together with run or mode.
    static constexpr Call kCalls[] = {
        {DetectPrepLineDebug, 1, DetectStump, "CORVAPLDetection::DetectPrepLine mode 1"},
        {DisplayStumpUndercuts, 2, DetectStump, "CORVAPLDetection::DetectPrepLine mode 2"},
        {DetectPrepLineBlackDebug, 1, DetectStumpBlack, "partial tracking 1, CORVAPLDetection::DetectPrepLine mode 1"},
        {FindInlayBase, 0, FindBase, "CORVAPLInlayTools::FindBase"},
        {DetectInlayRadialDebug, 1, DetectInlayOnRadialSections, "CORVAPLDetectionInlay2::DetectPrepLine debug 1"},
        {DetectInlayRadial, 0, DetectInlayOnRadialSections, "CORVAPLDetectionInlay2::DetectPrepLine debug 0"},
        {DetectInlayPrepLineDebug, 1, DetectInlay, "CORVAPLDetectionInlay::DetectPrepLine debug 1"},
        {CalculateInlayEstimation, 0, EstimateInlay, "CORVAPLDetectionInlay::CalculateEstimation debug 0"},
        {CalculateInlayEstimationDebug, 1, EstimateInlay, "CORVAPLDetectionInlay::CalculateEstimation debug 1"},
        {DetectInlayCurveAlignedSections, 1, DetectInlayOnCurveSections,
         "CORVAPLDetectionInlay3::DetectPrepLine debug 1"},
        {DetectInlayCurveAlignedDebug, 1, DetectInlayOnCurveSections, "CORVAPLDetectionInlay3::DetectPrepLine debug 1"},
    };
    // The row is captured by value, so each bound function carries its own pointer and mode. For
    // 33142 it calls DetectStump(doc, 2).
    for (const Call& c : kCalls)
        CORVADispatcher::Bind(orvena::document::CallRecord(c.id, PrepLineTable, c.call), [c](CORVADoc& doc) {
            c.run(doc, c.mode);
            return CaseEnd::Leave;
        });
    // Bound apart from the table because its result varies with the selection, while the table's
    // lambda returns Leave for each row.
    CORVADispatcher::Bind(
        orvena::document::ToolRecord(DetectInlayCurveAlignedPrepline, PrepLineTable,
                                     "one object: CPreplineDlg (mesh, template 435) or CPLInlayCorrectionDlg "
                                     "(template 358), mode 2; two or more: CORVAPLDetectionInlay3::DetectPrepLine "
                                     "debug 0",
                                     435, "returns after opening a tool, leaves after the detection"),
        DetectInlayCurveAligned);
}

}   // namespace orvena::analysis
