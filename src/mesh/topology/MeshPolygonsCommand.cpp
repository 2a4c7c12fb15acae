/*
 * Runs a mesher over the clouds in a selection and adds a mesh to the document for each success.
 * The undo step opens before the first change, so all the added meshes belong to it, and views are
 * refreshed once after the loop. With a null doc no object is meshed and only the status text
 * changes.
 */
#include "mesh/topology/MeshPolygonsCommand.h"

#include <memory>
#include <string>

#include "core/CORVAApp.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"

namespace orvena::mesh {

namespace {
// Flat shaded with the wireframe on top.
constexpr int MeshedPolygonDisplayMode = 14;
}   // namespace

void RunMeshPolygonsCommand(CORVADoc* doc, CORVAApp* app, const std::vector<CORVAObject*>& objects,
                            const std::function<int(CObjPtCloud&, CObjTriMesh&)>& mesher)
{
    if (!app)
        app = CORVAApp::GetCurrent();
    if (doc)
        doc->BeginUndoStep("Mesh Polygons");
    orvena::platform::WaitCursor wait;
    app->SetStatusText("Meshing...", 0);
    for (size_t i = 0; doc && i < objects.size(); ++i) {
        // Null entries and other object types are skipped but still count in i, so a failing cloud
        // behind one mesh is reported as number 1.
        auto* cloud = dynamic_cast<CObjPtCloud*>(objects[i]);
        if (!cloud)
            continue;
        auto mesh = std::make_unique<CObjTriMesh>();
        if (mesher(*cloud, *mesh) != 0) {
            orvena::platform::Ui().Message(objects.size() == 1 ? std::string("Error meshing cloud")
                                                               : "Error meshing cloud " + std::to_string(i));
            continue;
        }
        CObjTriMesh* added = mesh.release();
        doc->AddObject(cloud, added, 1);
        added->SetStatus("Meshed");
        added->SetDisplayMode(MeshedPolygonDisplayMode);
    }
    if (doc)
        doc->UpdateAllViews(1);
    app->SetStatusText("Ready", 0);
}

}   // namespace orvena::mesh
