#include "document/MeshEditToolCommands.h"

#include "document/CCircleSelectDlg.h"
#include "document/CEditAddTrisDlg.h"
#include "document/CEditDelTrisDlg.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/document/CORVADoc.h"

namespace orvena::document {

namespace {

void OpenTriangleTool(CORVADoc& doc, int action)
{
    auto* tool = new CEditDelTrisDlg;
    tool->SetObjectList(doc.m_Selection1);
    tool->Create(CEditDelTrisDlg::IDD);
    tool->ShowWindow();
    tool->m_nAction = action;
}

}   // namespace

void RegisterMeshEditToolDispatch()
{
    CORVADispatcher::Register(
        cmd::AddTriangles,
        [](CORVADoc& doc) {
            auto* tool = new CEditAddTrisDlg;
            tool->SetObjectList(doc.m_Selection1);
            tool->Create(CEditAddTrisDlg::IDD);
            tool->ShowWindow();
        },
        false);
    CORVADispatcher::Register(
        cmd::DeleteTriangles, [](CORVADoc& doc) { OpenTriangleTool(doc, CEditDelTrisDlg::ActionDelete); }, false);
    CORVADispatcher::Register(
        cmd::InvertTriangles, [](CORVADoc& doc) { OpenTriangleTool(doc, CEditDelTrisDlg::ActionInvert); }, false);
    CORVADispatcher::Register(
        cmd::CylinderCut,
        [](CORVADoc& doc) {
            auto* tool = new CCircleSelectDlg;
            tool->SetObjectList(doc.m_Selection1);
            tool->Create(CInteractionDlg::EmptyTemplate);
        },
        false);
}

}   // namespace orvena::document
