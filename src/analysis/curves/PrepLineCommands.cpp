#include "analysis/curves/PrepLineCommands.h"

#include <utility>

#include "document/CORVADispatcher.h"
#include "objects/document/CORVADoc.h"
#include "prepline/detection/CORVAPLDetection.h"
#include "prepline/detection/CORVAPLDetectionInlay.h"
#include "prepline/detection/CORVAPLDetectionInlay2.h"
#include "prepline/detection/CORVAPLDetectionInlay3.h"
#include "prepline/detection/CORVAPLInlayTools.h"

namespace orvena::analysis {

namespace {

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

void DetectInlayCurveAligned(CORVADoc& doc)
{
    if (doc.m_Selection1.size() == 1) {
        if (const auto& route = SingleObjectInlayRoute())
            route(doc, DetectInlayCurveAlignedPrepline);
        return;
    }
    DetectInlayOnCurveSections(doc, 0);
}

void RegisterPrepLineDispatch()
{
    CORVADispatcher::Register(
        DetectPrepLineDebug, [](CORVADoc& doc) { Detect(doc, 1, false); }, false);
    CORVADispatcher::Register(
        DisplayStumpUndercuts, [](CORVADoc& doc) { Detect(doc, 2, false); }, false);
    CORVADispatcher::Register(
        DetectPrepLineBlackDebug, [](CORVADoc& doc) { Detect(doc, 1, true); }, false);
    CORVADispatcher::Register(FindInlayBase, [](CORVADoc& doc) {
        CORVAPLInlayTools tools;
        tools.m_pDoc = &doc;
        tools.FindBase(doc.m_Selection1);
    });
    CORVADispatcher::Register(
        DetectInlayRadialDebug, [](CORVADoc& doc) { DetectInlayOnRadialSections(doc, 1); }, false);
    CORVADispatcher::Register(
        DetectInlayRadial, [](CORVADoc& doc) { DetectInlayOnRadialSections(doc, 0); }, false);
    CORVADispatcher::Register(
        DetectInlayPrepLineDebug, [](CORVADoc& doc) { DetectInlay(doc, 1); }, false);
    CORVADispatcher::Register(
        CalculateInlayEstimation, [](CORVADoc& doc) { EstimateInlay(doc, 0); }, false);
    CORVADispatcher::Register(
        CalculateInlayEstimationDebug, [](CORVADoc& doc) { EstimateInlay(doc, 1); }, false);
    CORVADispatcher::Register(
        DetectInlayCurveAlignedSections, [](CORVADoc& doc) { DetectInlayOnCurveSections(doc, 1); }, false);
    CORVADispatcher::Register(
        DetectInlayCurveAlignedDebug, [](CORVADoc& doc) { DetectInlayOnCurveSections(doc, 1); }, false);
    CORVADispatcher::Register(DetectInlayCurveAlignedPrepline, DetectInlayCurveAligned);
}

}   // namespace orvena::analysis
