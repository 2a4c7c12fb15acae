// The command "Stich Patches": the mesh and the patch clouds of the
// selection stitched into a new mesh "Stitched" with the parameters of the
// "Stitch Patch" dialog.

#include <memory>
#include <vector>

#include "core/CORVAApp.h"
#include "mesh/repair/CORVAStitchPatches2.h"
#include "mesh/repair/StitchDialogs.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"

namespace {

// What the dialog opens with; the sample and filter radii are not read back.
constexpr float DefaultOverlapFactor = 3.0f;   // x the mesh's average edge length
constexpr float UnusedRadius = -1.0f;
constexpr float DefaultMeshingFactor = 3.0f;

constexpr const char* FailureMessage = "Stitching failed!";

}   // namespace

void CORVAStitchPatches2::OnStitchPatches(CORVAObject* object, const std::vector<CORVAObject*>& selection)
{
    auto* mesh = dynamic_cast<CObjTriMesh*>(object);
    if (!mesh) {
        orvena::platform::Ui().Message(FailureMessage);
        return;
    }
    CStitchPatchDlg dlg;
    dlg.m_fOverlapRadius = DefaultOverlapFactor * mesh->GetAverageEdgeLength();
    dlg.m_fSampleRadius = UnusedRadius;
    dlg.m_fFilterRadius = UnusedRadius;
    dlg.m_fMeshingRadius = DefaultMeshingFactor;
    dlg.m_nKeep = orvena::document::KeepOldDataPreset(*this);
    if (!dlg.DoModal())
        return;
    const bool keep = dlg.m_nKeep != 0;

    CORVADoc* doc = m_pDoc;
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    if (doc)
        doc->BeginUndoStep("Stich Patches");
    app->SetStatusText("Stiching patches...", 0);
    orvena::platform::WaitCursor wait;
    {
        orvena::document::ScopedViewWaitCursor viewCursor(orvena::document::ActiveViewOf(*this));
        std::vector<CObjPtCloud*> patches;
        for (CORVAObject* candidate : selection)
            if (auto* patch = dynamic_cast<CObjPtCloud*>(candidate); patch && patch != object)
                patches.push_back(patch);

        auto result = std::make_unique<CObjTriMesh>();
        int status = -1;
        bool quiet = false;
        try {
            status = StitchPatches(*mesh, patches, dlg.m_fOverlapRadius, dlg.m_fMeshingRadius, *result);
        } catch (...) {
            // Escape, or anything the run could not finish: no result, no message.
            quiet = true;
        }
        if (status != 0 || !doc) {
            result.reset();
            app->SetProgress(0);
            if (!quiet)
                orvena::platform::Ui().Message(FailureMessage);
        } else {
            CObjTriMesh* added = result.release();
            doc->AddObject(mesh, added, 1);
            added->SetStatus("Stitched");
            added->SetDisplayMode(mesh->GetDisplayMode());
            if (!keep) {
                orvena::document::TakeOutIntoUndo(*doc, mesh);
                for (CObjPtCloud* patch : patches) {
                    patch->SetVisible(0);
                    orvena::document::TakeOutIntoUndo(*doc, patch);
                }
            }
            app->SetProgress(0);
        }
    }
    app->SetStatusText("Ready", 0);
}
