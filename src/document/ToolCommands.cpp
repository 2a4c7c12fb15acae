/*
 * Connects the general tools to their commands in two ways. RegisterToolDispatch binds tool
 * classes to dispatcher ids, while RegisterToolCommands gives the document's command target
 * handlers paired with enable checks. The point distance commands join the two: their handler
 * starts a selection step and passes on its own command id to be run afterwards.
 */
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
#include "document/cases/ToolCase.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"

namespace orvena::document {

namespace {

// Shared by the enable check and the handlers, so that a command is offered for the same kinds it
// works on.
const std::vector<int> kCloudsAndMeshes = {17, 1, 15, 2};

// Falls back to the English text when no application object exists.
std::string Title(int id, const char* english)
{
    const CORVAApp* app = CORVAApp::GetCurrent();
    return app ? app->GetString(id, english) : std::string(english);
}

}   // namespace

void RegisterToolDispatch()
{
    cases::BindListTool<CRotateDlg>(cmd::Rotate, "CRotateDlg", CRotateDlg::IDD);
    cases::BindListTool<CScaleDlg>(cmd::Scale, "CScaleDlg", CScaleDlg::IDD);
    cases::BindListTool<CTranslationDlg>(cmd::Translate, "CTranslationDlg", CTranslationDlg::IDD);
    cases::BindListTool<COGLPickDlg>(cmd::PickingTest, "COGLPickDlg", COGLPickDlg::IDD);
    // This tool brings no template of its own, unlike the others bound here.
    cases::BindListTool<CEditTriInfoDlg>(cmd::TriangleInformation, "CEditTriInfoDlg", CInteractionDlg::EmptyTemplate);
    cases::BindListTool<CSetDisplayFlagsDlg>(cmd::DisplayFlags, "CSetDisplayFlagsDlg", CSetDisplayFlagsDlg::IDD);
}

void RegisterToolCommands(CORVADoc& doc, CommandTarget& target)
{
    // The handlers capture this pointer by value and outlive the call, so the document must exist
    // for as long as they can run.
    CORVADoc* pDoc = &doc;
    auto anyObject = [pDoc](CmdUI& ui) { pDoc->EnableIfObjectsOfKinds({-1}, ui); };
    auto cloudsOrMeshes = [pDoc](CmdUI& ui) { pDoc->EnableIfObjectsOfKinds(kCloudsAndMeshes, ui); };

    target.On(
        cmd::ObjectInfo,
        [pDoc] {
            std::vector<CORVAObject*> all;
            // Walks the whole object list with no filter on kind or visibility.
            for (CORVAObject* o = pDoc->GetObjects().GetFirst(); o; o = o->GetNext())
                all.push_back(o);
            auto* tool = new CObjInformationDlg;
            // The objects are set before Create, so that the tool already has them when its window
            // is made.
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
            // The enable check is a separate call, so the result is tested again here: with no
            // visible cloud or mesh, no tool is created.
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
            // Needs no objects, so the enable check looks only at the document's busy state: a
            // value of 1 disables the command, any other leaves it enabled.
            tool->Create(CInteractionDlg::EmptyTemplate);
        },
        [pDoc](CmdUI& ui) { ui.Enable(pDoc->m_nBusy != 1); });
    target.On(
        cmd::PointDistance3D,
        [pDoc] {
            // The title is looked up on each run rather than at registration, so it comes from the
            // strings in force at that moment.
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
