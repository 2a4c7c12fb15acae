// The commands "Remesh 2.5D" and "Smooth 2.5D" on the selected meshes.

#include <memory>

#include "core/CCancelException.h"
#include "core/CORVAApp.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "tray/core/CCAM25DReMeshingDlg.h"
#include "tray/core/CORVAUndercuts.h"

namespace {

// Grid resolution preset of the remeshing dialog, in millimetres.
constexpr float kDefaultGridResolution = 0.05f;
// Display mode of a remeshed result.
constexpr int kRemeshedDisplayMode = 6;

}   // namespace

// The dialog and the active view are read once, before the run, so the same grid resolution,
// direction and mode serve the whole selection. The work on a single mesh is handed to
// RunObjectCommand as a function that returns the new mesh, or null if it was cancelled.
void CORVAUndercuts::OnRemesh25D(const std::vector<CORVAObject*>& objects)
{
    CCAM25DReMeshingDlg dialog;
    dialog.m_fGridResolution = kDefaultGridResolution;
    dialog.m_nCompleteRegion = 0;
    dialog.m_nKeepOldData = orvena::document::KeepOldDataPreset(*this);
    if (!dialog.DoModal())
        return;
    // Toward the eye; without a view the scene is seen from +z.
    float view[3] = {0.0f, 0.0f, 1.0f};
    if (const CORVAView* active = orvena::document::ActiveViewOf(*this))
        active->GetViewDirection(view);
    const float pitch = dialog.m_fGridResolution;
    // Any non-zero dialog value becomes 1, so Remesh25D is given either 0 or 1.
    const int mode = dialog.m_nCompleteRegion != 0 ? 1 : 0;
    const orvena::document::ObjectCommand command{.undoLabel = "Remesh 2.5D",
                                                  .statusText = "Remeshing...",
                                                  .resultStatus = "Remeshed",
                                                  .keepOldData = dialog.m_nKeepOldData != 0,
                                                  .finishResult = [](CORVAObject& result) {
                                                      // The result gets a fixed display mode here, whereas
                                                      // Smooth 2.5D asks for the source's mode through
                                                      // copiesDisplayMode.
                                                      result.SetDisplayMode(kRemeshedDisplayMode);
                                                  }};
    // The function borrows pitch, view and mode by reference, so it may run only while this method
    // is active; keeping it for later would leave the references dangling.
    orvena::document::RunObjectCommand<CObjTriMesh>(*this, command, objects,
                                                    [&](CObjTriMesh& mesh) -> std::unique_ptr<CObjTriMesh> {
                                                        auto result = std::make_unique<CObjTriMesh>();
                                                        try {
                                                            Remesh25D(mesh, *result, pitch, view, mode);
                                                        } catch (const CCancelException&) {
                                                            // A cancel ends as a null result, and the partly
                                                            // built mesh is freed with its unique_ptr. Other
                                                            // exceptions pass through.
                                                            return nullptr;
                                                        }
                                                        return result;
                                                    });
    // Puts the bar back to zero once the run returns, also after a cancelled mesh.
    if (m_pApp)
        m_pApp->SetProgress(0);
}

// Asks the user nothing: the command is set not to keep the old mesh, and the one parameter of the
// smoothing is measured on the mesh itself.
void CORVAUndercuts::OnSmooth25D(const std::vector<CORVAObject*>& objects)
{
    const orvena::document::ObjectCommand command{.undoLabel = "Smooth 2.5D",
                                                  .statusText = "Smoothing...",
                                                  .resultStatus = "Smoothed",
                                                  .keepOldData = false,
                                                  .copiesDisplayMode = true};
    orvena::document::RunObjectCommand<CObjTriMesh>(*this, command, objects,
                                                    [this](CObjTriMesh& mesh) -> std::unique_ptr<CObjTriMesh> {
                                                        auto result = std::make_unique<CObjTriMesh>();
                                                        try {
                                                            // The average edge length sets the scale mesh by
                                                            // mesh: in one selection, a mesh averaging 0.2 is
                                                            // smoothed with 0.2 and a coarser one averaging 0.5
                                                            // with 0.5.
                                                            Smooth25D(mesh, mesh.GetAverageEdgeLength(), *result);
                                                        } catch (const CCancelException&) {
                                                            return nullptr;
                                                        }
                                                        return result;
                                                    });
}
