/*
 * Opens the curve tool in one of several modes, chosen by a table of command ids. A menu command
 * goes through the handlers of RegisterCurveToolCommands, which have the document gather a mesh
 * and run the same id again through the dispatcher. The binding made by RegisterCurveToolDispatch
 * then calls OpenCurveTool with that row's curve type, so both registrations are needed for the
 * two drawing commands.
 */
#include "analysis/curves/CurveToolCommands.h"

#include <string>
#include <vector>

#include "analysis/curves/CPreplineDlg.h"
#include "analysis/curves/PrepLineCaseRecords.h"
#include "document/CORVADispatcher.h"
#include "document/CaseRecords.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"

namespace orvena::analysis {

namespace {

const std::vector<int> kTriangleMeshes = {kindTriMesh};

// The curve types of the curve tool's own commands and whether a stroke may
// end as an open curve (no closing).
struct CurveCommand {
    int id;
    int curveType;
    bool noClosing;
};

// Each row becomes one dispatcher binding, so a further mode needs a row here; the three cast
// curves must be closed.
constexpr CurveCommand kCurveCommands[] = {
    {CurveDrawing3D, -2, true},  {CurveDrawing2D, -3, true},    {InsertCut, 12, false},
    {RetentionBeads, 13, false}, {PartialReduction, 14, false},
};

void OpenCurveTool(CORVADoc& doc, int curveType, bool noClosing)
{
    // The tool draws on its first object's triangles: nothing else can carry it.
    CORVAObject* first = doc.m_Selection1.empty() ? nullptr : doc.m_Selection1.front();
    // Returns before the tool is created, so an unsuitable selection leaves nothing to clean up.
    if (!first || first->GetKind() != kindTriMesh || !dynamic_cast<CObjTriMesh*>(first))
        return;
    auto* tool = new CPreplineDlg;
    // Mode, open-end permission and objects are set before Create, so that the window is built
    // with them in place.
    tool->SetCurveType(curveType);
    if (noClosing)
        tool->m_bOpenAllowed = 1;
    tool->SetObjectList(doc.m_Selection1);
    tool->Create(CPreplineDlg::TemplateId);
    tool->ShowWindow();
}

}   // namespace

void RegisterCurveToolDispatch()
{
    for (const CurveCommand& c : kCurveCommands) {
        // Row {InsertCut, 12, false} gives "CPreplineDlg mode 12, object list"; a row that allows
        // open ends has ", no closing" after the number.
        const std::string call = "CPreplineDlg mode " + std::to_string(c.curveType) +
                                 (c.noClosing ? ", no closing" : "") + ", object list";
        // The handler captures its row by value, as the loop variable is gone by the time a
        // command runs.
        CORVADispatcher::Bind(orvena::document::ToolRecord(c.id, PrepLineTable, call, CPreplineDlg::TemplateId),
                              [c](CORVADoc& doc) {
                                  OpenCurveTool(doc, c.curveType, c.noClosing);
                                  return orvena::document::CaseEnd::Return;
                              });
    }
}

void RegisterCurveToolCommands(CORVADoc& doc, orvena::document::CommandTarget& target)
{
    // The handlers keep this pointer, so the document must outlive its bindings on the target.
    CORVADoc* pDoc = &doc;
    auto meshes = [pDoc](orvena::document::CmdUI& ui) { pDoc->EnableIfObjectsOfKinds(kTriangleMeshes, ui); };
    target.On(
        CurveDrawing3D,
        [pDoc] { pDoc->SelectObjectsAndRun("3D Curve Drawing", kTriangleMeshes, CurveDrawing3D, 1, 1); }, meshes);
    target.On(
        CurveDrawing2D,
        [pDoc] { pDoc->SelectObjectsAndRun("2D Curve Drawing", kTriangleMeshes, CurveDrawing2D, 1, 1); }, meshes);
}

}   // namespace orvena::analysis
