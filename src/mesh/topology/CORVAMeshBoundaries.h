#pragma once
// Boundary loops of a triangle mesh: the closed chains of open edges (edges
// with a triangle on one side only) around holes and along the rim of open
// surfaces. A stack object of one operation; all working data is local to a
// call, and the clouds it creates belong to the caller.
//
// Two tracers:
// - GetBoundaryClouds follows each loop within its own fan of triangles, so
//   two fans that touch in one vertex give two loops;
// - GetPartBoundaries cuts the rim into pieces at singular vertices (where
//   several boundary runs meet) and joins the pieces into closed curves; at a
//   singular vertex a curve switches to a run of another fan.
//
// A boundary cloud holds copies of the mesh vertices along the loop (position,
// normal, colour) in the loop's order, which is the direction of the open
// edges in their triangles (counter-clockwise around the outer rim of a
// surface seen from its normal side, clockwise around a hole). Each point's
// tag is the edge code 3·t + k of the open edge that leaves it. The first
// point is not repeated at the end. Status text "Boundary %d", numbered by the
// clouds already in the output vector.
//
// Meshes whose corners index outside their points give -1 and no loops. The
// walks assume consistently oriented triangles around rim vertices.

#include <cstdint>
#include <string>
#include <vector>

#include "core/CORVABase.h"

class CObjPtCloud;
class CObjTriMesh;
class CORVAMeshEdges;
class CORVAMeshTri;
class CORVAObject;

class CORVAMeshBoundaries : public CORVABase {
public:
    // Line width and display mode of the curves "Get Mesh Boundaries" adds.
    static constexpr float CommandLineWidth = 4.0f;

    CORVAMeshBoundaries();
    ~CORVAMeshBoundaries() override;
    CORVAMeshBoundaries(const CORVAMeshBoundaries&) = delete;
    CORVAMeshBoundaries& operator=(const CORVAMeshBoundaries&) = delete;

    // Appends one new cloud per loop of at least 3 points; maxPoints > 0
    // rejects loops with more points. Builds the adjacency. Returns the
    // number of loops appended, -1 for an invalid mesh.
    int GetBoundaryClouds(CObjTriMesh& mesh, std::vector<CObjPtCloud*>& outClouds, int maxPoints);
    // The loop of GetBoundaryClouds with most points (the first on a tie)
    // into outCloud; 0, or -1 with outCloud untouched when there is none.
    int GetLongestBoundary(CObjTriMesh& mesh, CObjPtCloud& outCloud);
    // Appends one new cloud per closed boundary curve. Returns the number
    // appended (0 for a mesh without triangles), -1 for an invalid mesh.
    int GetPartBoundaries(CObjTriMesh& mesh, std::vector<CObjPtCloud*>& outClouds);
    // As GetLongestBoundary over the curves of GetPartBoundaries.
    int GetLongestPartBoundary(CObjTriMesh& mesh, CObjPtCloud& outCloud);
    // Appends every vertex on an open edge once (tag = vertex index), in
    // order of the open edges; vertexFlags (optional) is resized to the
    // vertex count and flags exactly those vertices. Returns outCloud's point
    // count afterwards; -1, nothing appended, for an invalid mesh.
    int GetBoundaryVertices(CObjTriMesh& mesh, CObjPtCloud& outCloud, std::vector<bool>* vertexFlags);
    // What "Get Mesh Boundaries" adds per mesh: the curves of GetPartBoundaries
    // in palette colours at line width CommandLineWidth (timed), or, in its
    // older form, the loops of GetBoundaryClouds in colour 255 with the point
    // size and colour left as they are.
    enum class BoundaryCurves { PartCurves, Loops };
    // Command "Get Mesh Boundaries": adds the boundaries of every selected
    // mesh to the document as closed polylines, the mesh as source and kept.
    void GetMeshBoundariesCommand(const std::vector<CORVAObject*>& selection,
                                  BoundaryCurves curves = BoundaryCurves::PartCurves);

protected:
    // One open edge of GetBoundaryClouds, in order of triangle, then slot.
    struct BorderEdge {
        int32_t start;   // vertex at the slot
        int32_t end;     // vertex at the next slot
        int32_t triangle;
        int32_t slot;
        uint8_t used;
    };
    // Working data of one GetPartBoundaries call (defined in the .cpp).
    struct PartTrace;

    int TraceBoundaryLoop(CObjTriMesh& mesh, const CORVAMeshEdges& edges, int startRecord,
                          std::vector<BorderEdge>& records, int maxPoints, CObjPtCloud& cloud);
    // Per vertex: open edges that start or end there (parallel loop, logging off).
    void CountOpenEdgesPerVertex(PartTrace& work);
    int TracePiece(PartTrace& work, int32_t startEdge, CObjPtCloud& cloud);
    int ExtendPieceBackward(PartTrace& work, int32_t edge, std::vector<int32_t>& edgesOut);
    // The next open edge around the end vertex of edge (forward: leaving it)
    // or its start vertex (backward: arriving at it); -1, with that vertex's
    // count set to -1, when the walk finds none.
    int32_t NextOpenEdgeAroundVertex(PartTrace& work, int32_t edge, bool forward);
    void ConnectPieces(PartTrace& work, std::vector<CObjPtCloud*>& pieces, std::vector<CObjPtCloud*>& outClouds);
    void AddClosedCurve(PartTrace& work, CObjPtCloud& curve, std::vector<CObjPtCloud*>& outClouds);
    std::string FormatVertexList(const PartTrace& work, const CObjPtCloud& curve) const;
    CORVAMeshTri* GetNeighbourTriangle(const CORVAMeshEdges& edges, int triangle, int slot) const;
};
