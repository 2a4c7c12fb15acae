/*
 * Opens the two tools that move prep-line points, one from a staged command and one through a
 * hook. For the command, the first stage collects a stump mesh into the secondary selection, and
 * OpenMovePL then pairs it with the curve in the primary one. For the hook, a finished
 * triangulation is passed straight to the point tool.
 */
#include "analysis/curves/MovePLCommands.h"

#include <memory>
#include <utility>
#include <vector>

#include "analysis/curves/CMovePLPointDlg.h"
#include "analysis/curves/CSliderPLDlg.h"
#include "analysis/curves/PrepLineCaseRecords.h"
#include "document/CORVADispatcher.h"
#include "document/CaseRecords.h"
#include "mesh/meshing/CStructuredTriangulation.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/document/CORVADoc.h"

namespace orvena::analysis {

namespace {

// Looks at the first object alone: a selection of a mesh followed by a curve gives null. FirstMesh
// follows the same rule.
CObjPtCloud* FirstCurve(const std::vector<CORVAObject*>& selection)
{
    CORVAObject* first = selection.empty() ? nullptr : selection.front();
    return first && first->GetKind() == kindPtCloud ? dynamic_cast<CObjPtCloud*>(first) : nullptr;
}

CObjTriMesh* FirstMesh(const std::vector<CORVAObject*>& selection)
{
    CORVAObject* first = selection.empty() ? nullptr : selection.front();
    return first && first->GetKind() == kindTriMesh ? dynamic_cast<CObjTriMesh*>(first) : nullptr;
}

// The tool takes over the triangulator, while source and triangles are passed as plain pointers
// and stay owned elsewhere. After the move the local pointer is empty and must not be used.
void OpenPointTool(std::unique_ptr<CStructuredTriangulation> triangulator, CObjPointCloud* source,
                   CObjTriangCloud& triangles)
{
    auto* tool = new CMovePLPointDlg;
    tool->SetTriangulation(std::move(triangulator), &triangles, source);
    tool->Create(CInteractionDlg::EmptyTemplate);
    tool->ShowWindow();
}

}   // namespace

void OpenMovePL(CORVADoc& doc)
{
    CObjPtCloud* curve = FirstCurve(doc.m_Selection1);
    CObjTriMesh* stump = FirstMesh(doc.m_Selection2);
    // Tested again here because the request stage asks for the stump only and does not check that
    // the primary selection starts with a curve.
    if (!curve || !stump)
        return;
    auto* tool = new CSliderPLDlg;
    tool->SetObjectList(doc.m_Selection1);
    // The stump is set apart from the object list, which holds the primary selection only, and
    // before Create, so the tool has both when its window is built.
    tool->mesh = stump;
    tool->Create(CSliderPLDlg::IDD);
    tool->ShowWindow();
}

void RegisterMovePLTools()
{
    using orvena::document::LeaveOut;
    orvena::document::CommandCase record =
        orvena::document::RequestRecord(MovePrepline, PrepLineTable,
                                        {orvena::document::Request(1, SelectStumpPrompt, {kindTriMesh}, 1,
                                                                   LeaveOut::Primary)},
                                        "CSliderPLDlg, object list, stump: the first of the secondary selection",
                                        "returns", CSliderPLDlg::IDD);
    // Runs once the request in the record has been met, so selection 2 is filled by then.
    orvena::document::BindStaged(record, [](CORVADoc& doc) {
        OpenMovePL(doc);
        return orvena::document::CaseEnd::Return;
    });
    CStructuredTriangulation::SetPointToolOpener(OpenPointTool);
}

}   // namespace orvena::analysis
