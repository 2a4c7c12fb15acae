#include "analysis/curves/PrepLineToolCommands.h"

#include "analysis/curves/CPreplineDlg.h"
#include "analysis/curves/PrepLineCommands.h"
#include "document/CORVADispatcher.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "prepline/detection/CORVAPLDetection.h"
#include "prepline/dialogs/CPLInlayCorrectionDlg.h"

namespace orvena::analysis {

namespace {

struct Route {
    int command;
    int curveType;
    int toolMode;
    bool black;
};

constexpr Route kRoutes[] = {
    {DetectStumpPrepLine, 0, 0, false},   {DetectStumpPrepLineBlack, 0, 0, true},
    {DetectInlayPrepLine, 0, 1, false},   {DetectInlayCurveAlignedPrepline, 2, 2, false},
    {InteractivePrepLine, -1, -1, false},
};

const Route* FindRoute(int command)
{
    for (const Route& r : kRoutes)
        if (r.command == command)
            return &r;
    return nullptr;
}

void DetectStumps(CORVADoc& doc, bool black)
{
    if (doc.m_Selection1.size() < 2) {
        OpenPrepLineTool(doc, black ? DetectStumpPrepLineBlack : DetectStumpPrepLine);
        return;
    }
    CORVAPLDetection detector;
    detector.m_bPartial = black ? 1 : 0;
    detector.DetectPrepLine(doc.m_Selection1, 0);
}

}   // namespace

bool OpenPrepLineTool(CORVADoc& doc, int commandId)
{
    const Route* route = FindRoute(commandId);
    if (!route || doc.m_Selection1.empty())
        return false;
    CORVAObject* first = doc.m_Selection1.front();
    // The inlay command opens the correction tool whatever the selection holds.
    const bool mesh = commandId != DetectInlayPrepLine && first && first->GetKind() == kindTriMesh &&
                      dynamic_cast<CObjTriMesh*>(first);
    if (mesh) {
        auto* tool = new CPreplineDlg;
        tool->SetCurveType(route->curveType);
        tool->m_bPartialDetection = route->black ? 1 : 0;
        tool->SetObjectList(doc.m_Selection1);
        tool->Create(CPreplineDlg::TemplateId);
        tool->ShowWindow();
        return true;
    }
    auto* tool = new CPLInlayCorrectionDlg;
    tool->m_nMode = route->toolMode;
    tool->m_bExtendedTracking = route->black ? 1 : 0;
    tool->SetObjectList(doc.m_Selection1);
    tool->Create(CPLInlayCorrectionDlg::TemplateId);
    tool->ShowWindow();
    return true;
}

void RegisterPrepLineToolDispatch()
{
    CORVADispatcher::Register(DetectStumpPrepLine, [](CORVADoc& doc) { DetectStumps(doc, false); });
    CORVADispatcher::Register(
        DetectStumpPrepLineBlack, [](CORVADoc& doc) { DetectStumps(doc, true); }, false);
    CORVADispatcher::Register(DetectInlayPrepLine, [](CORVADoc& doc) { OpenPrepLineTool(doc, DetectInlayPrepLine); });
    CORVADispatcher::Register(InteractivePrepLine, [](CORVADoc& doc) { OpenPrepLineTool(doc, InteractivePrepLine); });
    SetSingleObjectInlayRoute([](CORVADoc& doc, int commandId) { OpenPrepLineTool(doc, commandId); });
}

}   // namespace orvena::analysis
