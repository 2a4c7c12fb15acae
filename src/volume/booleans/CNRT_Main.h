#pragma once
// The clip-mesh and offset-mesh commands and their geometry.
//
// "Clip Mesh" (33529) cuts a triangle mesh along a closed curve drawn on it
// into two meshes, "Inner" (the part of smaller area) and "Outer". "Offset
// Mesh" (33530) builds a shell from an inner and an outer mesh: an offset
// surface of the inner mesh whose local distance is a fraction of the
// distance to the outer mesh, blended into a fixed wall thickness near the
// inner mesh's border and joined to it by a faired transition band.
//
// Created on the stack for one command; user-interface thread only. The
// inputs are only read, apart from the scratch tags of their points and
// triangles and their cached adjacency and grids. Lengths in millimetres.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"

class CObjPtCloud;
class CObjTriMesh;
class CORVAObject;

class CNRT_Main : public CORVABase {
public:
    CNRT_Main();
    ~CNRT_Main() override;

    // ---- clip mesh ---------------------------------------------------------------------

    // "Clip Mesh" on a curve object and a mesh: asks "Keep old data", adds
    // "Inner" (0x0000FF) and "Outer" (0x00FF00) with the mesh as source, and
    // without "Keep old data" takes the mesh and then the curve out into the
    // undo step. Failure: "Clipping mesh failed!", the document as it was.
    void ClipMeshCommand(CORVAObject* curve, CORVAObject* mesh);
    // Snaps the curve's points to source vertices within 0.1, joins vertices
    // that are no mesh neighbours by shortest vertex paths, cuts along the
    // loop and copies the first two edge-connected parts (in triangle order)
    // into inner and outer, the one of smaller area ending in inner; only
    // inner's largest part is kept. 0; -1 when a curve point has no vertex
    // near it or a loop vertex belongs to no triangle.
    int ClipMesh(CObjPtCloud& curve, CObjTriMesh& source, CObjTriMesh& inner, CObjTriMesh& outer);
    // Peels triangles with a height of at most minHeight from the border
    // inwards, one ring per wave. The number of triangles deleted.
    int RemoveThinBorderTriangles(CObjTriMesh& mesh, float minHeight, int32_t waves);
    // One ring of the peeling: marks the thin triangles of the list -1 and
    // replaces the list by their unvisited neighbours. The number marked.
    int DeleteThinTrianglesWave(CObjTriMesh& mesh, float minHeight, std::vector<int32_t>& triangles);
    // Grows the part of the triangles on the stack (already tagged 1) across
    // unflagged edge slots (triangle x 3 + slot), tagging each triangle it
    // takes 1; component receives them in the order they leave the stack.
    void FloodFillComponent(CObjTriMesh& mesh, const std::vector<uint8_t>& blockedEdges, std::vector<int32_t>& stack,
                            std::vector<int32_t>& component);

    // ---- offset mesh -------------------------------------------------------------------

    // "Offset Mesh" on the inner and the outer mesh: asks the "NRT Offset"
    // parameters, runs OffsetMesh and adds the result "Offset" with the outer
    // mesh as source; without "Keep Old Data" the inner and then the outer
    // mesh go into the undo step.
    void OffsetMeshCommand(CORVAObject* inner, CORVAObject* outer);
    // The shell chain on a working copy of inner. 0; -1 on failure (also when
    // the stitched shell has an edge of more than two triangles); -2 when
    // the inner mesh intersects itself. result is left to the caller on failure.
    int OffsetMesh(CObjTriMesh& inner, CObjTriMesh& outer, float factor, float transition, float wallThickness,
                   int32_t smoothing, CObjTriMesh& result);
    // Closes the sharp notches of the longest border loop (corners of at most
    // maxAngle whose new triangle agrees with the corner's vertex normal) in
    // up to `passes` passes. output may be input. 0, or -1 without a border.
    int FillBorderNotches(CObjTriMesh& input, float maxAngle, int32_t passes, CObjTriMesh& output);
    // Whether OffsetMesh looks for a border foot along the border vertex's
    // own normal where the ray along the loop normal misses (on by default:
    // a thin rim wall beside a wide gap, a stepped border from ClipMesh).
    bool m_bFeetAlongVertexNormals = true;
    // One offset per vertex of mesh: factor x the distance along the vertex
    // normal to outer, the wall thickness on the border, filled by blurring
    // near the border and where the ray misses; vertices blurring does not
    // reach get the wall thickness. 0.
    int BuildDistanceTable(CObjTriMesh& mesh, CObjTriMesh& outer, float factor, float transition, float wallThickness,
                           std::vector<float>& table);
    // The vertices nearer than `transition` to the longest border loop (not
    // on it) and the loop's vertices. The number of transition vertices; -1
    // (both lists empty) without a border.
    int FindTransitionVertices(CObjTriMesh& mesh, float transition, std::vector<int32_t>& transitionVertices,
                               std::vector<int32_t>& borderVertices);
    // Fills the negative entries from their one-ring neighbours, wave by
    // wave from the known values, at most 100 waves.
    void BlurDistanceTable(CObjTriMesh& mesh, std::vector<float>& table);
    // One wave: every frontier vertex takes the mean of its neighbours'
    // known entries (as they stood before the wave); the frontier becomes the
    // unknown neighbours found, last found first.
    void BlurWave(CObjTriMesh& mesh, std::vector<float>& table, std::vector<int32_t>& frontier,
                  std::vector<float>& scratch);
    // 105 values per triangle (15 samples of position, unit direction and
    // offset) from the per-vertex values in table; samples of triangles none
    // of whose corners is listed take factor x their ray distance to outer
    // when the ray hits. 0.
    int BuildSampleTable(CObjTriMesh& mesh, CObjTriMesh& outer, const std::vector<int32_t>& vertices, float factor,
                         std::vector<float>& table);
};
