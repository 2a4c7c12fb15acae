#pragma once
// Repair operations on triangle clouds read from STL files. Stack-created
// function class; user-interface thread only.

#include <string>
#include <vector>

#include "core/CORVABase.h"

class CORVAObject;
class CObjPointCloud;
class CObjTriMesh;
class CObjTriangCloud;
class CSTLDuplexPoint;
class CSTLDuplexTriangle;

class CORVASTLStuff : public CORVABase {
public:
    // Welds a triangle soup: points closer than a tenth of the source's
    // minimum side length become one point at their mean position (greedy
    // in list order, compared with the first unmerged point of each
    // neighbourhood), and the triangles are re-pointed to the survivors.
    // The target (empty) receives the survivors (state 3) and all triangles,
    // the minimum side length and the bounding box. The source stops being
    // sole owner and keeps in its point list only the points merged away
    // (state -1), which deleting it frees; the two clouds may be deleted in
    // either order. Its triangle list stays as it was, for reading only while
    // the target lives. 0, or -1 after the message "Invalid MinsideLen!" when
    // the source's minimum side length is negative or not a number.
    int MergeCoincidentPoints(CObjTriangCloud& source, CObjTriangCloud& target);

    // ---- checks of a triangle cloud ---------------------------------------------
    // Each check reads the cloud's points and triangles, changes no geometry
    // and returns one line of text. With show = 1 the open-edge and the
    // degenerate checks draw their defects as marker edges in the active view
    // (the document's, else this object's own view; none without either).

    // "Consistent normals" with no triangle or no inconsistent triangle;
    // "%d inconsistent normal(s)" with the number of triangles whose three
    // edges are all run the same way by their neighbours (an edge with one
    // triangle counts as consistent); "Normals might be consistent" as soon as
    // an edge lies on more than two triangles.
    std::string CheckNormals(const CObjTriangCloud& cloud);
    // "%i open edges" (edges on fewer than two triangles), followed by
    // " + %i edges connected to >2 triangles" when there are such; every
    // edge is counted once per triangle at it.
    std::string CheckOpenEdges(const CObjTriangCloud& cloud, int show);
    // "Overlapping-check still to do!" for every cloud and angle.
    std::string CheckOverlaps(const CObjTriangCloud& cloud, float angle);
    // "%i redundant triangles": half the number of triangles that share all
    // three corner points with another triangle.
    std::string CheckRedundantTriangles(const CObjTriangCloud& cloud);
    // Triangles whose TriangleQuality lies below the threshold: "No
    // degenerated triangles", "One degenerated triangle" or "%i degenerated
    // triangles".
    std::string CheckDegeneratedTriangles(const CObjTriangCloud& cloud, float threshold, int show);
    // The edge-connected parts, walked with an explicit stack through the
    // neighbours across AB, BC and CA: "No object found", "1 single object
    // found" or "%i seperate objects found". Leaves every triangle's index at 0.
    std::string CheckSeparateObjects(CObjTriangCloud& cloud);

    // ---- helpers ----------------------------------------------------------------

    // How many entries of P's triangle list Q's list also holds (the
    // triangles on the edge PQ).
    int CountSharedTriangles(const CSTLDuplexPoint& P, const CSTLDuplexPoint& Q);
    // Whether the first other triangle on the edge PQ (from P's list) runs
    // it from Q to P; true when there is none.
    bool IsEdgeConsistent(const CSTLDuplexTriangle& triangle, const CSTLDuplexPoint& P, const CSTLDuplexPoint& Q);
    // The inradius over the longest side, sqrt|(s-a)(s-b)(s-c)/s| / max(a, b, c)
    // with s half the perimeter; 0 when the longest side is 0.
    float TriangleQuality(const CSTLDuplexPoint& A, const CSTLDuplexPoint& B, const CSTLDuplexPoint& C);

    // ---- operations that no command reaches ------------------------------------

    // "Cleaning": every selected triangle cloud is replaced by its welded
    // copy, which takes its display mode; the undo step is emptied at the
    // end, so the replaced soups are gone for good. A soup that cannot be
    // welded stays as it was.
    void OnCleanTriangleClouds(const std::vector<CORVAObject*>& selection);
    // Appends one point per mesh vertex and one triangle per mesh triangle
    // (its normal computed from the corners), each triangle listed by its
    // three corners, then the bounding box. A triangle with a corner outside
    // the vertices is passed over.
    void MeshToTriangleCloud(const CObjTriMesh& mesh, CObjTriangCloud& target);
    // Rebuilds the triangle grid; then, triangle after triangle in list order
    // and in place, the normal becomes the mean (not renormalised) of the
    // normals of the triangles whose centres lie within the radius of its
    // centre.
    void SmoothTriangleNormals(CObjTriangCloud& cloud, float radius);
    // Appends two points at the mean x and y of the cloud's points, at
    // zmin - h/10 and zmax + h/10 of its cached bounding box (h = zmax - zmin).
    // An empty cloud gets nothing.
    void AddAxisEndPoints(CObjPointCloud& cloud);

    // ---- "Mesh Points Using Normals" (src/document) -------------------------------

    // The command for one indexed cloud: its normal file (ReadNormalFile),
    // the parameters (fit-plane radius 4, cube size 1.2 and distance radius 3
    // average point distances, keep-old-data preset), then, in the undo step
    // "Meshing", the triangulation of the points with their normals into a
    // triangle cloud "Meshed" with the cloud as its source. A missing
    // triangulation (orvena::document::SetPointNormalTriangulator), and any
    // answer but OK, end the command with nothing changed; a triangulation
    // without triangles adds nothing and leaves the undo step as it was.
    void OnMeshPointNormals(CObjPointCloud& cloud);
    // Reads "<DataPath>/<cloud name>.nrv", one "%f %f %f" normal per line,
    // into normals; when that file cannot be opened, or the cloud's name
    // holds a path separator or "..", asks for the file instead (Cancel, or
    // a chosen file that cannot be opened: false without a message). True
    // when it holds exactly one normal per point of the cloud; otherwise the
    // count message and false.
    bool ReadNormalFile(CObjPointCloud& cloud, CObjPointCloud& normals);
};
