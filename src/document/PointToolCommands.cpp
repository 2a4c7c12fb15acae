#include "document/PointToolCommands.h"

#include "document/CEditMovePointDlg.h"
#include "document/CEditOneIntersectDlg.h"
#include "document/CGingivaPressureDlg.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/document/CORVADoc.h"

namespace orvena::document {

namespace {

void OpenSectionTool(CORVADoc& doc, int mode)
{
    auto* tool = new CEditOneIntersectDlg;
    tool->mode = mode;
    tool->SetObjectList(doc.m_Selection1);
    tool->Create(CInteractionDlg::EmptyTemplate);
}

}   // namespace

void RegisterPointToolDispatch()
{
    CORVADispatcher::Register(
        cmd::MovePoints,
        [](CORVADoc& doc) {
            auto* tool = new CEditMovePointDlg;
            tool->SetObjectList(doc.m_Selection1);
            tool->Create(CInteractionDlg::EmptyTemplate);
        },
        false);
    CORVADispatcher::Register(
        cmd::CrossSectionTool, [](CORVADoc& doc) { OpenSectionTool(doc, CEditOneIntersectDlg::ModeCrossSection); },
        false);
    CORVADispatcher::Register(
        cmd::SliceObjects, [](CORVADoc& doc) { OpenSectionTool(doc, CEditOneIntersectDlg::ModeSliceAnalysis); }, false);
    CORVADispatcher::Register(
        cmd::GreyvalueProfile, [](CORVADoc& doc) { OpenSectionTool(doc, CEditOneIntersectDlg::ModeGreyValueProfile); },
        false);
    CORVADispatcher::Register(
        cmd::AdjustGingivaPressure,
        [](CORVADoc& doc) {
            auto* tool = new CGingivaPressureDlg;
            tool->SetObjectList(doc.m_Selection1);
            tool->Create(CGingivaPressureDlg::IDD);
            tool->ShowWindow();
        },
        false);
}

}   // namespace orvena::document
