// The command "Stitch": two selected meshes joined into a new one with the
// parameters of the "Stitch Meshes" dialog.

#include <memory>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/repair/CORVAStitchMeshes.h"
#include "mesh/repair/StitchDialogs.h"
#include "objects/CORVAObject.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"

namespace {

// What the dialog opens with.
constexpr float DefaultReinforcement = 0.35f;   // mm
// The dialog counts types from 0 while Stitch counts them from 1: the constant takes 1 off here,
// and the call below adds it back.
constexpr int DefaultType = CORVAStitchMeshes::TypeCrownReinforced - 1;

}   // namespace

void CORVAStitchMeshes::OnStitchMeshes(const std::vector<CORVAObject*>& selection)
{
    // The count is checked before the dialog and the undo step, so a wrong selection leaves no
    // trace in the document.
    if (selection.size() != 2) {
        orvena::platform::Ui().Message("Please select just 2 objects!");
        return;
    }
    // A selected object of another type gives null here and is not reported until after the
    // dialog, by the failure message.
    auto* first = dynamic_cast<CObjTriMesh*>(selection[0]);
    auto* second = dynamic_cast<CObjTriMesh*>(selection[1]);
    CStitchMeshesDlg dlg;
    dlg.m_fReinforcement = DefaultReinforcement;
    dlg.m_nFlip = 0;
    dlg.m_nType = DefaultType;
    dlg.m_nKeep = orvena::document::KeepOldDataPreset(*this);
    if (!dlg.DoModal())
        return;
    m_pMonitor->LogFormat("type = %d, reinforcement = %.2f, flip = %d, kod = %d\n", dlg.m_nType,
                          static_cast<double>(dlg.m_fReinforcement), dlg.m_nFlip, dlg.m_nKeep);

    CORVADoc* doc = m_pDoc;
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    if (doc)
        doc->BeginUndoStep("Stitch");
    orvena::platform::WaitCursor wait;
    app->SetStatusText("Stitching...", 0);
    m_pMonitor->LogFormat("ID1 = %d, ID2 = %d\n", selection[0] ? selection[0]->GetId() : -1,
                          selection[1] ? selection[1]->GetId() : -1);

    // Anything but two meshes cannot be stitched; the document stays as it is.
    auto result = std::make_unique<CObjTriMesh>();
    // The tests run left to right, so both pointers are known to be non-null before they are
    // dereferenced. Stitch reports success with 0, and a flip value other than 1 counts as no
    // flip.
    const bool stitched = doc && first && second && first != second &&
                          Stitch(*first, *second, *result, dlg.m_nFlip == 1 ? 1 : 0, dlg.m_fReinforcement,
                                 dlg.m_nType + 1) == 0;
    if (!stitched) {
        result.reset();
        orvena::platform::Ui().Message("Stitching failed!");
    } else {
        // The unique_ptr gives up the mesh here, so nothing in this function deletes it after the
        // document has been handed the pointer.
        CObjTriMesh* added = result.release();
        doc->AddObject(first, added, 1);
        added->SetStatus("Stitched");
        const int mode = first->GetDisplayMode();
        added->SetDisplayMode(mode == dispMeshDefault ? dispShaded : mode);
        // Reached only after a successful stitch, so a failure never costs the user the two input
        // meshes.
        if (dlg.m_nKeep == 0) {
            orvena::document::TakeOutIntoUndo(*doc, first);
            orvena::document::TakeOutIntoUndo(*doc, second);
        }
    }
    app->SetStatusText("Ready", 0);
}
