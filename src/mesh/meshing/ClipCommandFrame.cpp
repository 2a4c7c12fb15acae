/*
 * Runs the caller's clip function once per usable curve and puts the resulting pair of meshes into
 * the document. Each clip is given fresh output meshes, so one curve's failure does not stop the
 * next. The source mesh stays in place during the loop, because every added part is placed
 * relative to it and copies its display mode.
 */
#include "mesh/meshing/ClipCommandFrame.h"

#include <cstdint>
#include <memory>

#include "core/CORVAApp.h"
#include "core/CORVABase.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"

namespace orvena::mesh {

namespace {

// Object colours hold red in the low byte.
constexpr uint32_t InColour = 0x00FF00u;
constexpr uint32_t OutColour = 0x0000FFu;

}   // namespace

void RunClipCommand(const CORVABase& owner, CObjTriMesh& mesh, const std::vector<CORVAObject*>& curves,
                    bool keepOldData, const CurveClip& clip)
{
    CORVADoc* doc = owner.m_pDoc;
    CORVAApp* app = owner.m_pApp ? owner.m_pApp : CORVAApp::GetCurrent();
    if (doc)
        doc->BeginUndoStep("Clip Mesh With Curve");
    orvena::platform::WaitCursor wait;
    orvena::document::ScopedViewWaitCursor waitCursor(orvena::document::ActiveViewOf(owner));
    if (!curves.empty())
        app->SetStatusText("Clipping...", 0);

    bool clipped = false;
    // Without a document the loop does not run at all, so nothing is clipped.
    for (size_t i = 0; doc && i < curves.size(); ++i) {
        const CORVAObject* curve = curves[i];
        if (curve == nullptr || curve == &mesh)
            continue;
        auto in = std::make_unique<CObjTriMesh>();
        auto out = std::make_unique<CObjTriMesh>();
        // Anything but 0 is a failure; both output meshes are then freed by their unique_ptrs.
        if (clip(*curve, *in, *out) != 0) {
            orvena::platform::Ui().Message("Clipping failed!");
            continue;
        }
        clipped = true;
        // The position in the list counts passed-over curves too: if curve 0 is null, curve 1
        // still gets the mosaic indices 2 and 3.
        const int index = static_cast<int>(i);
        // Holds a reference to the unique_ptr, because the elements of the braced list are const
        // and a pointer stored by value could not be released from them.
        struct Part {
            std::unique_ptr<CObjTriMesh>& mesh;
            const char* status;
            uint32_t colour;
            int mosaic;
        };
        for (const Part& part : {Part{in, "In", InColour, 2 * index}, Part{out, "Out", OutColour, 2 * index + 1}}) {
            CObjTriMesh* added = part.mesh.release();
            doc->AddObject(&mesh, added, 1);
            added->SetDisplayMode(mesh.GetDisplayMode());
            added->SetStatus(part.status);
            added->SetColor(part.colour);
            added->SetMosaicIndex(part.mosaic);
        }
    }
    // The mesh leaves only when at least one clip took its place.
    if (doc && clipped && !keepOldData)
        orvena::document::TakeOutIntoUndo(*doc, &mesh);
    app->SetStatusText("Ready", 0);
}

}   // namespace orvena::mesh
