#pragma once
// The check run of the mesh check dialog ("Check Mesh", template 200): the
// chosen checks of CORVASTLStuff on one triangle cloud, in the dialog's order
// (normals, open edges, overlaps, redundant, degenerated, separate objects),
// one result line each. The marker lines and triangles of the view the checks
// draw into (the document's active view, else the record's) are emptied
// first, so that only the defects of this run show; the views are updated
// after it.

#include <string>
#include <vector>

class CORVADoc;
class CObjTriangCloud;

namespace orvena::document {

struct MeshCheckChoice {
    bool normals = true;
    bool openEdges = true;
    bool overlaps = true;
    bool redundant = true;
    bool degenerated = true;
    bool separateObjects = true;
    // Draw the open edges or the degenerated triangles as marker edges.
    bool showOpenEdges = false;
    bool showDegenerated = false;
    // "Threshold angle:" and "Degenerated triangle qual".
    float overlapAngle = 0.001f;
    float degeneratedQuality = 0.003f;
};

std::vector<std::string> RunMeshChecks(CORVADoc* doc, CObjTriangCloud& cloud, const MeshCheckChoice& choice);

}   // namespace orvena::document
