// "Project Points Onto Mesh": the selected clouds moved onto the mesh picked
// next, each as a new cloud.

#include <memory>

#include "mesh/meshing/CORVAProjectCurve.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "platform/StandardDialogs.h"

void CORVAProjectCurve::OnProjectPointsOntoMesh(const std::vector<CORVAObject*>& objects, CORVAObject* meshObject)
{
    // The cast gives null for a null pointer or any other kind of object, and the command then
    // ends before asking anything.
    auto* mesh = dynamic_cast<CObjTriMesh*>(meshObject);
    if (mesh == nullptr)
        return;
    orvena::platform::SingleParamRequest request{"Project Points Onto Mesh", "Search Radius:", "mm              ",
                                                 5.0f};
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    const float radius = request.value;
    // A negative radius projects along the line of sight, from the eye into
    // the scene (straight down -z without a view).
    float direction[3] = {0.0f, 0.0f, -1.0f};
    // The sign only switches the mode. With -1 entered, the direction is passed on and the value
    // of the radius plays no further part.
    const bool alongView = radius < 0.0f;
    if (alongView)
        if (const CORVAView* view = orvena::document::ActiveViewOf(*this)) {
            // The view's direction is reversed to point into the scene: (0,0,1) becomes (0,0,-1),
            // the same as the default.
            view->GetViewDirection(direction);
            for (float& c : direction)
                c = -c;
        }

    const orvena::document::ObjectCommand command{.undoLabel = "Project Points Onto Mesh",
                                                  .statusText = "Projecting...",
                                                  .resultStatus = "Projected",
                                                  .keepOldData = request.keepOldData != 0,
                                                  .failureMessage = "Projection failed!"};
    // The scope object lives until the method returns, so it spans the projection of all the
    // clouds.
    orvena::document::ScopedViewWaitCursor waitCursor(orvena::document::ActiveViewOf(*this));
    // The function captures direction, radius and mesh by reference, so it may run only while this
    // method is active.
    orvena::document::RunObjectCommand<CObjPtCloud>(*this, command, objects,
                                                    [&](CObjPtCloud& source) -> std::unique_ptr<CObjPtCloud> {
                                                        // A fresh cloud for each source, because
                                                        // ProjectPoints appends to its result.
                                                        auto result = std::make_unique<CObjPtCloud>();
                                                        // A null return reports that fewer than two feet
                                                        // were found or the mesh was unusable.
                                                        if (ProjectPoints(source, *mesh, *result, radius,
                                                                          alongView ? direction : nullptr) != 0)
                                                            return nullptr;
                                                        return result;
                                                    });
}
