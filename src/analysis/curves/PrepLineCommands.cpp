#include "analysis/curves/PrepLineCommands.h"

#include <utility>

#include "analysis/curves/PrepLineCaseRecords.h"
#include "document/CORVADispatcher.h"
#include "objects/document/CORVADoc.h"
#include "prepline/detection/CORVAPLDetection.h"
#include "prepline/detection/CORVAPLDetectionInlay.h"
#include "prepline/detection/CORVAPLDetectionInlay2.h"
#include "prepline/detection/CORVAPLDetectionInlay3.h"
#include "prepline/detection/CORVAPLInlayTools.h"

namespace orvena::analysis {

namespace {

using orvena::document::CaseEnd;

void Detect(CORVADoc& doc, int mode, bool black)
{
    CORVAPLDetection detector;
    detector.m_bPartial = black ? 1 : 0;
    detector.DetectPrepLine(doc.m_Selection1, mode);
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

void SetSingleObjectInlayRoute(std::function<void(CORVADoc&, int commandId)> route)
{
    SingleObjectInlayRoute() = std::move(route);
}

CaseEnd DetectInlayCurveAligned(CORVADoc& doc)
{
    if (doc.m_Selection1.size() == 1) {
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
    const auto bind = [](int id, const char* call, void (*run)(CORVADoc&)) {
        CORVADispatcher::Bind(PrepLineCall(id, call), [run](CORVADoc& doc) {
            run(doc);
            return CaseEnd::Leave;
        });
    };
    bind(DetectPrepLineDebug, "CORVAPLDetection::DetectPrepLine mode 1", [](CORVADoc& doc) { Detect(doc, 1, false); });
    bind(DisplayStumpUndercuts, "CORVAPLDetection::DetectPrepLine mode 2",
         [](CORVADoc& doc) { Detect(doc, 2, false); });
    bind(DetectPrepLineBlackDebug, "partial tracking 1, CORVAPLDetection::DetectPrepLine mode 1",
         [](CORVADoc& doc) { Detect(doc, 1, true); });
    bind(FindInlayBase, "CORVAPLInlayTools::FindBase", [](CORVADoc& doc) {
        CORVAPLInlayTools tools;
        tools.m_pDoc = &doc;
        tools.FindBase(doc.m_Selection1);
    });
    bind(DetectInlayRadialDebug, "CORVAPLDetectionInlay2::DetectPrepLine debug 1",
         [](CORVADoc& doc) { DetectInlayOnRadialSections(doc, 1); });
    bind(DetectInlayRadial, "CORVAPLDetectionInlay2::DetectPrepLine debug 0",
         [](CORVADoc& doc) { DetectInlayOnRadialSections(doc, 0); });
    bind(DetectInlayPrepLineDebug, "CORVAPLDetectionInlay::DetectPrepLine debug 1",
         [](CORVADoc& doc) { DetectInlay(doc, 1); });
    bind(CalculateInlayEstimation, "CORVAPLDetectionInlay::CalculateEstimation debug 0",
         [](CORVADoc& doc) { EstimateInlay(doc, 0); });
    bind(CalculateInlayEstimationDebug, "CORVAPLDetectionInlay::CalculateEstimation debug 1",
         [](CORVADoc& doc) { EstimateInlay(doc, 1); });
    bind(DetectInlayCurveAlignedSections, "CORVAPLDetectionInlay3::DetectPrepLine debug 1",
         [](CORVADoc& doc) { DetectInlayOnCurveSections(doc, 1); });
    bind(DetectInlayCurveAlignedDebug, "CORVAPLDetectionInlay3::DetectPrepLine debug 1",
         [](CORVADoc& doc) { DetectInlayOnCurveSections(doc, 1); });
    CORVADispatcher::Bind(PrepLineTool(DetectInlayCurveAlignedPrepline,
                                       "one object: CPreplineDlg (mesh, template 435) or CPLInlayCorrectionDlg "
                                       "(template 358), mode 2; two or more: CORVAPLDetectionInlay3::DetectPrepLine "
                                       "debug 0",
                                       "returns after opening a tool, leaves after the detection", 435),
                          DetectInlayCurveAligned);
}

}   // namespace orvena::analysis
