#pragma once
// Lettering as geometry: the outline polygons of a line of text, the flat
// triangle mesh of the lettering (the engrave tool's) and a closed solid
// with front face, back face and side walls.
//
// Texts are Windows-1252 bytes, drawn in "Arial" (Liberation Sans here)
// with a cell of 500 pixels. Outlines lie in z = 0, y up, scaled so that the
// ink of the whole text spans y = 0 to the height and starts at x = 0; outer
// outlines run counter-clockwise seen from +z, holes clockwise. Faces of the
// flat mesh face +z. Units are millimetres.
//
// Construction geometry: a plane sized to the visible scene, a box, a
// quadric patch, the test B-spline surface, a sphere and a cone (the four
// primitives asked in their modal dialogs), a cloud of circle centres and the
// axes of cylinders and cones. Each adds its result to the member document
// (m_pDoc) in one undo step, begun just before the first result is added: a
// construction that creates nothing (Cancel, a plane without a main
// direction) keeps the user's previous step.
//
// Stateless: create one on the stack for a call. Runs on the calling thread
// (the refinement and the normals parallelise inside).

#include <string>
#include <vector>

#include "core/CORVABase.h"
#include "objects/CObjPtCloud.h"

class CObjTriMesh;
class CORVAObject;
class CObjPlane;

class CORVAConstruct : public CORVABase {
public:
    static constexpr const char* TextFontFace = "Arial";
    static constexpr int TextCellHeight = 500;

    // Degrees to radians with single-precision pi.
    static constexpr float Pi = 3.1415927f;

    CORVAConstruct() = default;
    ~CORVAConstruct() override = default;

    // Appends the outline polygons of the text's glyphs, in the order the
    // glyph path gives its figures; every polygon of the list (those it
    // held before too) is then scaled by height / ink extent. 0 when the
    // list holds a polygon afterwards, -1 otherwise (no figure, no font).
    // With `glyphs`, the index of the text byte that drew each polygon
    // appended is appended to it.
    int CreateTextPolygons(std::string text, float height, std::vector<CObjPtCloud>& polygons,
                           std::vector<int>* glyphs = nullptr);
    // Flat lettering appended to mesh: the outlines tessellated under the
    // odd winding rule (counters stay open), a Delaunay flip per part, then
    // every edge cut to at most height / 10. Adjacency, normals and box
    // computed. -1 with mesh untouched when the outlines, the tessellator, a
    // flip or the refinement fails; 0 otherwise (also when nothing was
    // tessellated).
    int CreateTextMesh(const std::string& text, float height, CObjTriMesh& mesh);
    // The same flat lettering from outline polygons given (outer outlines
    // counter-clockwise, holes clockwise, none crossing another), every edge
    // cut to at most maxEdge.
    int MeshTextOutlines(const std::vector<CObjPtCloud>& polygons, float maxEdge, CObjTriMesh& mesh);
    // The lettering without refinement, each part extruded by depth (when
    // positive) with its back face scaled by backScale about its centre.
    // -1 when the outlines or the tessellator fail (mesh untouched) or a
    // flip fails (mesh then holds the parts before it); else 0.
    int CreateTextSolid(const std::string& text, float height, float depth, float backScale, CObjTriMesh& mesh);
    // Turns a face mesh in place into a closed solid: a back copy moved by
    // -depth in z and scaled in x and y about the copy's centre, inverted,
    // and one wall quad (two triangles) per boundary edge. Drops adjacency
    // and grid; edge lengths and centre become not computed. Always 0.
    int ExtrudeFaceMesh(CObjTriMesh& mesh, float depth, float backScale);

    // ---- planes and primitives ----------------------------------------------

    // "Plane" (status "Construced", display mode 13): the rectangle in the
    // plane through point with unit normal, aligned with the main direction
    // of the projected corners of every visible object's bounding box (of
    // (-10, -10, -10), (10, 10, 10), (10, -10, -10), (-10, -10, 10) when
    // nothing is visible). Views redraw (hint 1), or refit (hint 0) when
    // nothing was visible. Null, with no step begun and no update, when the
    // fit finds no main direction within the plane or there is no document.
    CObjPlane* ConstructPlane(const float point[3], const float normal[3]);
    // The modal dialogs with their defaults; on OK the object ("Constructed
    // box", "Constructed quadric surface", "Constructed sphere",
    // "Constructed cone"; status "Constructed"). Cancel creates nothing.
    void ConstructBox();
    void ConstructQuadric();
    void ConstructSphere();
    void ConstructCone();
    // "Test B-Spline surface": the fixed test patch, its box from the first
    // and last control point.
    void ConstructTestSurface();
    // The centres of the list's circles as one cloud (status "Circle Center
    // Cloud"), added with the list's last object as kept source. An empty
    // list creates nothing.
    void ConstructCircleCenterCloud(const std::vector<CORVAObject*>& objects);
    // One line from base to top centre per cylinder or cone of the list
    // (status "Axis"), each added with its object as kept source.
    void ConstructCylinderAxis(const std::vector<CORVAObject*>& objects);

    // The results of typed values, as the dialogs' OK adds them.
    CORVAObject* AddBox(const float centre[3], const float anglesDegrees[3], const float lengths[3]);
    CORVAObject* AddQuadric(const float centre[3], const float normal[3], const float lengths[2],
                            const float parameters[5]);
    CORVAObject* AddSphere(const float centre[3], float radius);
    CORVAObject* AddCone(float baseRadius, const float baseCentre[3], float topRadius, const float topCentre[3]);

private:
    // Begins the step, adds the object without source, records its id and
    // gives it name and status.
    void AddConstructed(CORVAObject* object, const std::string& label, const std::string& name,
                        const std::string& status);
};

namespace orvena::modelling {
// Makes ConstructPlane the plane constructor of the section tool (start-up).
void InstallPlaneConstructor();
}   // namespace orvena::modelling
