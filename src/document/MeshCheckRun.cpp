/*
 * Runs the chosen mesh checks one after another and gathers their result texts. Clearing the old
 * markers comes before the checks and updating the views after them, so the views are redrawn with
 * the new markers.
 */
#include "document/MeshCheckRun.h"

#include "objects/CORVASTLStuff.h"
#include "objects/CObjTriangCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"

namespace orvena::document {

std::vector<std::string> RunMeshChecks(CORVADoc* doc, CObjTriangCloud& cloud, const MeshCheckChoice& choice)
{
    CORVASTLStuff stuff;
    if (doc)
        stuff.m_pDoc = doc;
    // The document is set before this call, because the view is looked up through the record.
    // Markers are cleared even when no check is chosen.
    if (CORVAView* view = ActiveViewOf(stuff)) {
        view->ClearMarkerLines();
        view->ClearMarkerTriangles();
    }
    // Unchosen checks leave no placeholder, so a line's index does not tell its check.
    std::vector<std::string> lines;
    if (choice.normals)
        lines.push_back(stuff.CheckNormals(cloud));
    if (choice.openEdges)
        lines.push_back(stuff.CheckOpenEdges(cloud, choice.showOpenEdges ? 1 : 0));
    if (choice.overlaps)
        lines.push_back(stuff.CheckOverlaps(cloud, choice.overlapAngle));
    if (choice.redundant)
        lines.push_back(stuff.CheckRedundantTriangles(cloud));
    if (choice.degenerated)
        lines.push_back(
            stuff.CheckDegeneratedTriangles(cloud, choice.degeneratedQuality, choice.showDegenerated ? 1 : 0));
    if (choice.separateObjects)
        lines.push_back(stuff.CheckSeparateObjects(cloud));
    if (doc)
        doc->UpdateAllViews(1);
    return lines;
}

}   // namespace orvena::document
