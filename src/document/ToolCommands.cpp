#include "document/ToolCommands.h"

#include <vector>

#include "core/CORVAApp.h"
#include "document/CEditTriInfoDlg.h"
#include "document/COGLPickDlg.h"
#include "document/CORVADispatcher.h"
#include "document/CObjInformationDlg.h"
#include "document/CRectZoomDlg.h"
#include "document/CRotateDlg.h"
#include "document/CScaleDlg.h"
#include "document/CSetDisplayFlagsDlg.h"
#include "document/CSetRotationPointDlg.h"
#include "document/CTranslationDlg.h"
#include "document/CommandIds.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"

namespace orvena::document {

namespace {

const std::vector<int> kCloudsAndMeshes = {17, 1, 15, 2};

std::string Title(int id, const char* english)
{
    const CORVAApp* app = CORVAApp::GetCurrent();
    return app ? app->GetString(id, english) : std::string(english);
}

// A transform tool on the selection, with its panel.
template <class Tool>
void OpenTransformTool(CORVADoc& doc)
{
    auto* tool = new Tool;
    tool->SetObjectList(doc.m_Selection1);
    tool->Create(Tool::IDD);
    tool->ShowWindow();
}

}   // namespace

void RegisterToolDispatch()
{
    CORVADispatcher::Register(cmd::Rotate, OpenTransformTool<CRotateDlg>, false);
    CORVADispatcher::Register(cmd::Scale, OpenTransformTool<CScaleDlg>, false);
    CORVADispatcher::Register(cmd::Translate, OpenTransformTool<CTranslationDlg>, false);
    CORVADispatcher::Register(
        cmd::PickingTest,
        [](CORVADoc& doc) {
            auto* tool = new COGLPickDlg;
            tool->SetObjectList(doc.m_Selection1);
            tool->Create(COGLPickDlg::IDD);
            tool->ShowWindow();
        },
        false);
    CORVADispatcher::Register(
        cmd::TriangleInformation,
        [](CORVADoc& doc) {
            auto* tool = new CEditTriInfoDlg;
            tool->SetObjectList(doc.m_Selection1);
            tool->Create(CInteractionDlg::EmptyTemplate);
        },
        false);
    CORVADispatcher::Register(
        cmd::DisplayFlags,
        [](CORVADoc& doc) {
            auto* tool = new CSetDisplayFlagsDlg;
            tool->SetObjectList(doc.m_Selection1);
            tool->Create(CSetDisplayFlagsDlg::IDD);
            tool->ShowWindow();
        },
        false);
}

void RegisterToolCommands(CORVADoc& doc, CommandTarget& target)
{
    CORVADoc* pDoc = &doc;
    auto anyObject = [pDoc](CmdUI& ui) { pDoc->EnableIfObjectsOfKinds({-1}, ui); };
    auto cloudsOrMeshes = [pDoc](CmdUI& ui) { pDoc->EnableIfObjectsOfKinds(kCloudsAndMeshes, ui); };

    target.On(
        cmd::ObjectInfo,
        [pDoc] {
            std::vector<CORVAObject*> all;
            for (CORVAObject* o = pDoc->GetObjects().GetFirst(); o; o = o->GetNext())
                all.push_back(o);
            auto* tool = new CObjInformationDlg;
            tool->SetObjects(all);
            tool->Create(CObjInformationDlg::IDD);
            tool->ShowWindow();
        },
        anyObject);
    target.On(
        cmd::SetRotationPoint,
        [pDoc] {
            // Locked objects count too: the point may lie on what a tool holds.
            std::vector<CORVAObject*> candidates;
            if (pDoc->CollectVisibleObjects(kCloudsAndMeshes, candidates) == 0)
                return;
            auto* tool = new CSetRotationPointDlg;
            tool->SetObjectList(candidates);
            tool->Create(CInteractionDlg::EmptyTemplate);
        },
        cloudsOrMeshes);
    target.On(
        cmd::RectangularZoom,
        [] {
            auto* tool = new CRectZoomDlg;
            tool->Create(CInteractionDlg::EmptyTemplate);
        },
        [pDoc](CmdUI& ui) { ui.Enable(pDoc->m_nBusy != 1); });
    target.On(
        cmd::PointDistance3D,
        [pDoc] {
            pDoc->SelectObjectsAndRun(Title(531, "Point Distance 3D"), kCloudsAndMeshes, cmd::PointDistance3D, 1, 0);
        },
        cloudsOrMeshes);
    target.On(
        cmd::PointDistance2D,
        [pDoc] {
            pDoc->SelectObjectsAndRun(Title(532, "Point Distance 2D"), kCloudsAndMeshes, cmd::PointDistance2D, 1, 0);
        },
        cloudsOrMeshes);
}

}   // namespace orvena::document
