#include "analysis/curves/CurveToolCommands.h"

#include <string>
#include <vector>

#include "analysis/curves/CPreplineDlg.h"
#include "document/CORVADispatcher.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"

namespace orvena::analysis {

namespace {

const std::vector<int> kTriangleMeshes = {kindTriMesh};

void OpenCurveTool(CORVADoc& doc, int curveType)
{
    // The tool draws on its first object's triangles: nothing else can carry it.
    CORVAObject* first = doc.m_Selection1.empty() ? nullptr : doc.m_Selection1.front();
    if (!first || first->GetKind() != kindTriMesh || !dynamic_cast<CObjTriMesh*>(first))
        return;
    auto* tool = new CPreplineDlg;
    tool->SetCurveType(curveType);
    tool->SetObjectList(doc.m_Selection1);
    tool->Create(CPreplineDlg::TemplateId);
    tool->ShowWindow();
}

}   // namespace

void RegisterCurveToolDispatch()
{
    CORVADispatcher::Register(
        CurveDrawing3D, [](CORVADoc& doc) { OpenCurveTool(doc, -2); }, false);
    CORVADispatcher::Register(
        CurveDrawing2D, [](CORVADoc& doc) { OpenCurveTool(doc, -3); }, false);
}

void RegisterCurveToolCommands(CORVADoc& doc, orvena::document::CommandTarget& target)
{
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
