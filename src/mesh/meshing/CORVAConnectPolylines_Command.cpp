// "Connect Polyline": the selected mesh extended up to the polyline picked next.

#include <memory>

#include "mesh/meshing/CORVAConnectPolylines.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "platform/StandardDialogs.h"

// Checks the two objects, asks for the option, then hands ConnectPolyline to the shared command
// runner as a callback. The returns before that point leave the document as it was.
void CORVAConnectPolylines::OnConnectPolyline(CORVAObject* mesh, CORVAObject* polyline)
{
    auto* source = dynamic_cast<CObjTriMesh*>(mesh);
    auto* curve = dynamic_cast<CObjPtCloud*>(polyline);
    // dynamic_cast also yields null for a null pointer, so a missing object ends here just like
    // one of another class.
    if (!source || !curve)
        return;
    orvena::platform::KeepOldDataRequest request{"Glue Crown"};
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    const bool keep = request.keepOldData != 0;
    // Copied to a local so that the finishing callback captures the document pointer and the flag
    // by value and does not depend on this object.
    CORVADoc* doc = m_pDoc;
    const orvena::document::ObjectCommand command{.undoLabel = "Connect Polyline",
                                                  .statusText = "Connecting...",
                                                  .resultStatus = "Connected",
                                                  .keepOldData = keep,
                                                  .stopwatchLabel = "Connecting Polyline",
                                                  .copiesDisplayMode = true,
                                                  // The polyline has become the mesh's border: without keeping, it
                                                  // leaves with the mesh.
                                                  .finishResult = [doc, curve, keep](CORVAObject&) {
                                                      if (!keep && doc)
                                                          orvena::document::TakeOutIntoUndo(*doc, curve);
                                                  }};
    // Created after the dialog has been answered, so it spans the computation and not the wait for
    // the user.
    orvena::document::ScopedViewWaitCursor waitCursor(orvena::document::ActiveViewOf(*this));
    orvena::document::RunObjectCommand<CObjTriMesh>(*this, command, {source},
                                                    [this, curve](CObjTriMesh& input) -> std::unique_ptr<CObjTriMesh> {
                                                        // The result is built in an object of its own, so
                                                        // the input mesh stays unchanged. On failure the
                                                        // partial result is destroyed with this pointer, and
                                                        // null is returned in its place.
                                                        auto result = std::make_unique<CObjTriMesh>();
                                                        if (ConnectPolyline(input, *curve, *result) < 0)
                                                            return nullptr;
                                                        return result;
                                                    });
}
