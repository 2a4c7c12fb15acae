/*
 * Opens a dialog for the first selected object, chosen by command and object kind, and binds the
 * commands that use it. OpenPrepLineTool looks the command up in kRoutes and fills the chosen
 * dialog from that row. DetectStumps stands in front of it for the two stump commands and runs a
 * detection instead when two or more objects are selected. Registration also installs
 * OpenPrepLineTool as the single-object route of the curve-aligned command, so that case is served
 * by the same table.
 */
#include "analysis/curves/PrepLineToolCommands.h"

#include "analysis/curves/CPreplineDlg.h"
#include "analysis/curves/PrepLineCaseRecords.h"
#include "analysis/curves/PrepLineCommands.h"
#include "document/CORVADispatcher.h"
#include "document/CaseRecords.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "prepline/detection/CORVAPLDetection.h"
#include "prepline/dialogs/CPLInlayCorrectionDlg.h"

namespace orvena::analysis {

namespace {

using orvena::document::CaseEnd;

// One command's settings for either dialog: curveType goes to CPreplineDlg, toolMode to
// CPLInlayCorrectionDlg, and black to the tracking switch of the one that opens.
struct Route {
    int command;
    int curveType;
    int toolMode;
    bool black;
};

// A command needs a row here before OpenPrepLineTool opens anything for it.
constexpr Route kRoutes[] = {
    {DetectStumpPrepLine, 0, 0, false},   {DetectStumpPrepLineBlack, 0, 0, true},
    {DetectInlayPrepLine, 0, 1, false},   {DetectInlayCurveAlignedPrepline, 2, 2, false},
    {InteractivePrepLine, -1, -1, false},
};

// Returns a pointer into the static table, so it stays valid, or null for an id without a row.
const Route* FindRoute(int command)
{
    for (const Route& r : kRoutes)
        if (r.command == command)
            return &r;
    return nullptr;
}

// One object opens the tool its kind calls for, two or more run the stump
// detection; 33120 updates the views after either, 33244 only after the
// detection.
CaseEnd DetectStumps(CORVADoc& doc, bool black)
{
    // An empty selection takes this branch too: OpenPrepLineTool then opens nothing, and the case
    // result is the same as with one object.
    if (doc.m_Selection1.size() < 2) {
        OpenPrepLineTool(doc, black ? DetectStumpPrepLineBlack : DetectStumpPrepLine);
        return black ? CaseEnd::Return : CaseEnd::Leave;
    }
    CORVAPLDetection detector;
    detector.m_bPartial = black ? 1 : 0;
    detector.DetectPrepLine(doc.m_Selection1, 0);
    return CaseEnd::Leave;
}

}   // namespace

bool OpenPrepLineTool(CORVADoc& doc, int commandId)
{
    const Route* route = FindRoute(commandId);
    // Both tests come before front(), which is undefined on an empty container.
    if (!route || doc.m_Selection1.empty())
        return false;
    CORVAObject* first = doc.m_Selection1.front();
    // The inlay command opens the correction tool whatever the selection holds.
    const bool mesh = commandId != DetectInlayPrepLine && first && first->GetKind() == kindTriMesh &&
                      dynamic_cast<CObjTriMesh*>(first);
    // Kind and cast must agree. An object that reports the mesh kind but is of another class goes
    // to the correction tool, as does a null first entry.
    if (mesh) {
        // Allocated with new because the dialog stays open after this function returns.
        auto* tool = new CPreplineDlg;
        // The settings and the object list go in before Create, so they are in place by the time
        // the window exists.
        tool->SetCurveType(route->curveType);
        tool->m_bPartialDetection = route->black ? 1 : 0;
        tool->SetObjectList(doc.m_Selection1);
        tool->Create(CPreplineDlg::TemplateId);
        tool->ShowWindow();
        return true;
    }
    auto* tool = new CPLInlayCorrectionDlg;
    tool->m_nMode = route->toolMode;
    // The same black flag that the mesh dialog takes as m_bPartialDetection goes here into
    // m_bExtendedTracking.
    tool->m_bExtendedTracking = route->black ? 1 : 0;
    tool->SetObjectList(doc.m_Selection1);
    tool->Create(CPLInlayCorrectionDlg::TemplateId);
    tool->ShowWindow();
    return true;
}

void RegisterPrepLineToolDispatch()
{
    CORVADispatcher::Bind(
        orvena::document::ToolRecord(DetectStumpPrepLine, PrepLineTable,
                                     "one object: CPreplineDlg (mesh, template 435) or CPLInlayCorrectionDlg "
                                     "(template 358), mode 0; two or more: CORVAPLDetection::DetectPrepLine mode 0",
                                     CPreplineDlg::TemplateId, "leaves"),
        [](CORVADoc& doc) { return DetectStumps(doc, false); });
    CORVADispatcher::Bind(orvena::document::ToolRecord(
                              DetectStumpPrepLineBlack, PrepLineTable,
                              "one object: CPreplineDlg (mesh, template 435) or CPLInlayCorrectionDlg "
                              "(template 358), mode 0, partial tracking 1; two or more: partial tracking 1, "
                              "CORVAPLDetection::DetectPrepLine mode 0",
                              CPreplineDlg::TemplateId, "returns after opening a tool, leaves after the detection"),
                          [](CORVADoc& doc) { return DetectStumps(doc, true); });
    CORVADispatcher::Bind(orvena::document::ToolRecord(DetectInlayPrepLine, PrepLineTable,
                                                       "CPLInlayCorrectionDlg mode 1, object list",
                                                       CPLInlayCorrectionDlg::TemplateId),
                          [](CORVADoc& doc) {
                              // The bool is dropped on purpose of the case result: Return is given
                              // whether or not a tool opened.
                              OpenPrepLineTool(doc, DetectInlayPrepLine);
                              return CaseEnd::Return;
                          });
    CORVADispatcher::Bind(
        orvena::document::ToolRecord(InteractivePrepLine, PrepLineTable,
                                     "first object a mesh: CPreplineDlg (template 435), else CPLInlayCorrectionDlg "
                                     "(template 358), mode -1",
                                     CPreplineDlg::TemplateId),
        [](CORVADoc& doc) {
            OpenPrepLineTool(doc, InteractivePrepLine);
            return CaseEnd::Return;
        });
    // DetectInlayCurveAligned calls this with its own id, which has a row in kRoutes. Until this
    // line has run, that command does nothing for a single object.
    SetSingleObjectInlayRoute([](CORVADoc& doc, int commandId) { OpenPrepLineTool(doc, commandId); });
}

}   // namespace orvena::analysis
