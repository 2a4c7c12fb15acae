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
// Stateless: create one on the stack for a call. Runs on the calling thread
// (the refinement and the normals parallelise inside).

#include <string>
#include <vector>

#include "core/CORVABase.h"
#include "objects/CObjPtCloud.h"

class CObjTriMesh;

class CORVAConstruct : public CORVABase {
public:
    static constexpr const char* TextFontFace = "Arial";
    static constexpr int TextCellHeight = 500;

    CORVAConstruct() = default;
    ~CORVAConstruct() override = default;

    // Appends the outline polygons of the text's glyphs, in the order the
    // glyph path gives its figures; every polygon of the list (those it
    // held before too) is then scaled by height / ink extent. 0 when the
    // list holds a polygon afterwards, -1 otherwise (no figure, no font).
    int CreateTextPolygons(std::string text, float height, std::vector<CObjPtCloud>& polygons);
    // Flat lettering appended to mesh: the outlines tessellated under the
    // odd winding rule (counters stay open), a Delaunay flip per part, then
    // every edge cut to at most height / 10. Adjacency, normals and box
    // computed. -1 with mesh untouched when the outlines, the tessellator, a
    // flip or the refinement fails; 0 otherwise (also when nothing was
    // tessellated).
    int CreateTextMesh(const std::string& text, float height, CObjTriMesh& mesh);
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
};
