// "Clip Mesh" (33529) and "Offset Mesh" (33530): the parameter step, the
// undo step, the results in the document and the failure messages.

#include <cstdint>
#include <memory>
#include <utility>

#include "core/CCancelException.h"
#include "core/CORVAApp.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"
#include "volume/booleans/CNRTOffsetDlg.h"
#include "volume/booleans/CNRT_Main.h"

namespace {

// Object colour words (red in the low byte).
constexpr uint32_t InnerColour = 0x0000FFu;
// With red in the low byte, green is the second byte, so this word is pure green.
constexpr uint32_t OuterColour = 0x00FF00u;

// The object's own application wins over the current one. The result can still be null, which is
// why SetStatus tests it before use.
CORVAApp* AppOf(const CORVABase& base) { return base.m_pApp ? base.m_pApp : CORVAApp::GetCurrent(); }

void SetStatus(const CORVABase& base, const char* text)
{
    if (CORVAApp* app = AppOf(base))
        app->SetStatusText(text, 0);
}

}   // namespace

void CNRT_Main::ClipMeshCommand(CORVAObject* curveObject, CORVAObject* meshObject)
{
    auto* curve = dynamic_cast<CObjPtCloud*>(curveObject);
    auto* mesh = dynamic_cast<CObjTriMesh*>(meshObject);
    if (!curve || !mesh)
        return;
    // The request starts with keepOldData at 0, so unless the dialog changes it the curve and the
    // mesh are taken out into the undo step below.
    orvena::platform::KeepOldDataRequest request{"Clip Mesh", 0};
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    CORVADoc* doc = m_pDoc;
    // The step replaces the previous one only once it records a result, so
    // a failed clip leaves the last step to undo as it was.
    if (doc)
        doc->BeginUndoStep("Clip Mesh");
    SetStatus(*this, "Clipping...");
    // Both parts stay owned here until the document branch releases them, so a failed clip or a
    // missing document frees them on return.
    auto inner = std::make_unique<CObjTriMesh>();
    auto outer = std::make_unique<CObjTriMesh>();
    int rc = 0;
    {
        // The inner block ends the wait cursor before a failure message can open.
        orvena::platform::WaitCursor wait;
        rc = ClipMesh(*curve, *mesh, *inner, *outer);
    }
    if (rc != 0) {
        orvena::platform::Ui().Message("Clipping mesh failed!");
        SetStatus(*this, "Ready");
        return;
    }
    if (doc) {
        const int displayMode = mesh->GetDisplayMode();
        // The table holds pointers to the owners because a unique_ptr cannot be copied into it.
        const std::pair<std::unique_ptr<CObjTriMesh>*, std::pair<const char*, uint32_t>> results[2] =
            {{&inner, {"Inner", InnerColour}}, {&outer, {"Outer", OuterColour}}};
        for (const auto& [part, look] : results) {
            CObjTriMesh* added = part->release();
            doc->AddObject(mesh, added, 1);
            added->SetStatus(look.first);
            added->SetDisplayMode(displayMode);
            added->SetColor(look.second);
        }
        // The inputs leave only after both parts are added, since mesh is the reference object of
        // each AddObject call and supplies the display mode.
        if (request.keepOldData == 0) {
            orvena::document::TakeOutIntoUndo(*doc, mesh);
            orvena::document::TakeOutIntoUndo(*doc, curve);
        }
    }
    SetStatus(*this, "Ready");
}

void CNRT_Main::OffsetMeshCommand(CORVAObject* innerObject, CORVAObject* outerObject)
{
    auto* inner = dynamic_cast<CObjTriMesh*>(innerObject);
    auto* outer = dynamic_cast<CObjTriMesh*>(outerObject);
    if (!inner || !outer)
        return;
    CNRTOffsetDlg dlg;
    // The dialog works in percent and OffsetMesh takes a factor: 150 becomes 1.5, so a gap of 2 mm
    // gives an offset of 3 mm.
    dlg.m_fOffsetPercentage = 150.0f;
    dlg.m_fTransition = 1.0f;
    dlg.m_fWallThickness = 0.6f;
    dlg.m_nSmoothing = 1;
    dlg.m_nKeep = 0;
    if (!dlg.DoModal())
        return;
    CORVADoc* doc = m_pDoc;
    if (doc)
        doc->BeginUndoStep("Offset Mesh");
    SetStatus(*this, "Offsetting...");
    auto result = std::make_unique<CObjTriMesh>();
    int rc = -1;
    {
        orvena::platform::WaitCursor wait;
        try {
            rc = OffsetMesh(*inner, *outer, dlg.m_fOffsetPercentage * 0.01f, dlg.m_fTransition, dlg.m_fWallThickness,
                            dlg.m_nSmoothing, *result);
        } catch (const CCancelException&) {
            // A cancel unwinds out of OffsetMesh and is turned into the general failure code, so
            // the partial result is dropped and the inputs stay in the document.
            rc = -1;
        }
    }
    if (rc != 0) {
        // OffsetMesh keeps -2 for an inner mesh that crosses itself; other failures arrive as -1.
        orvena::platform::Ui().Message(rc == -2 ? "Self-intersection in inner mesh!" : "Offset failed!");
        SetStatus(*this, "Ready");
        return;
    }
    if (doc) {
        CObjTriMesh* added = result.release();
        doc->AddObject(outer, added, 1);
        if (dlg.m_nKeep == 0) {
            orvena::document::TakeOutIntoUndo(*doc, inner);
            orvena::document::TakeOutIntoUndo(*doc, outer);
        }
        added->SetStatus("Offset");
        added->SetDisplayMode(outer->GetDisplayMode());
    }
    SetStatus(*this, "Ready");
}
