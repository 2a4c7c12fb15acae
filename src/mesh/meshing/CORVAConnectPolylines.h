#pragma once
// Extends a mesh up to a closed polyline that runs near its open border
// ("Connect Polyline", dialog "Glue Crown"): the gap between the border and
// the polyline is closed by a strip of triangles, which is refined to the
// mesh's resolution, whose new vertices are relaxed, and which is then added
// to the mesh.
//
// The polyline first becomes a band (its points and copies 0.5 mm lower in
// z) appended to the mesh, so that its upper border can be bridged to the
// mesh's border and the gaps between the bridges filled as holes. Border
// loops are clouds whose point tags hold the code 3·t + k of the border edge
// that leaves the point (edge k of triangle t, corner k to corner k + 1); a
// bridge triangle is three such codes, naming the corners that start them.
//
// A stack object of one operation, single-threaded, with no state of its own.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"

struct CORVAPt;
class CObjPtCloud;
class CObjTriMesh;
class CORVAObject;

class CORVAConnectPolylines : public CORVABase {
public:
    // Downward offset of the band's second row of points, in millimetres.
    static constexpr float BandDepth = 0.5f;
    // Loop A is searched in this many segments, one bridge at most in each.
    static constexpr int BridgeSegments = 10;
    // Largest angle between a band face and the bridge over its edge (radians, 120 degrees).
    static constexpr float MaxBridgeAngle = 2.0943952f;
    // The strip is refined to this many times the mesh's average edge length.
    static constexpr float StripEdgeFactor = 3.5f;
    // Vertex colour and tag of the band's lower points.
    static constexpr uint32_t BandPointColour = 0x00D0D0C0u;

    CORVAConnectPolylines() = default;
    ~CORVAConnectPolylines() override = default;

    // The command: asks "Keep old data" ("Glue Crown"), then adds the mesh
    // extended to the polyline ("Connected", the mesh's display mode) in the
    // undo step "Connect Polyline"; without keeping, the mesh and the
    // polyline leave the document into that step. A failure adds nothing and
    // shows no message. Objects of other classes are passed over.
    void OnConnectPolyline(CORVAObject* mesh, CORVAObject* polyline);

    // out = mesh extended by the strip up to the polyline (out may be mesh).
    // The mesh's triangles keep their order and are followed by the strip;
    // the polyline's points become the new border. 0; -1 when the mesh has no
    // border, the polyline has fewer than 3 points, the mesh and the band do
    // not give exactly three border loops, no bridge is found, a gap cannot
    // be filled or the refinement fails. On -1 out holds a partial result
    // that must not be used.
    int ConnectPolyline(const CObjTriMesh& mesh, const CObjPtCloud& polyline, CObjTriMesh& out);

    // The border loop with the most points (the first on ties) into cloud,
    // tags as above. 0, or -1 (cloud untouched) when the mesh has no border.
    int GetLargestBorder(CObjTriMesh& mesh, CObjPtCloud& cloud);

    // Appends to band the n polyline points as vertices 0 .. n - 1, their
    // copies BandDepth lower as n .. 2n - 1 (normal 0, BandPointColour, tag
    // 0), and per point i (j = i + 1 mod n) the triangles (j, i, n + i) and
    // (j, n + i, n + j); then its box, adjacency and normals.
    void BuildPolylineBand(const CObjPtCloud& polyline, CObjTriMesh& band);

    // Bridges loop A to loop B of the mesh: per segment of A the pair of
    // neighbouring A points p, q whose nearest B points u, v follow each
    // other in B (u = v + 1) and are least far (max of both distances), and
    // whose bridge (q, p, B[v]) lies within MaxBridgeAngle of the mesh face
    // at p's edge. Appends the corner codes of (p, B[u], B[v]) and
    // (q, p, B[v]) per winner. 0 when a bridge was found, else -1.
    int BridgeBorders(const CObjTriMesh& mesh, const CObjPtCloud& A, const CObjPtCloud& B,
                      std::vector<int32_t>& codes) const;

    // Distance from position to the nearest loop point (linear search; the
    // first point wins ties), whose index goes to index; -1 and index -1 for
    // an empty loop.
    float FindNearestLoopPoint(const float* position, const CObjPtCloud& loop, int& index) const;

    // Appends the strip to out: strip vertices with a tag of 0 or more are
    // out's vertices of that index, the others are appended on first use
    // (their tag then set to the new index); the triangles keep their normals.
    void AppendStrip(CObjTriMesh& out, CObjTriMesh& strip) const;

    // Moves every strip vertex with a negative tag to the distance-weighted
    // centre of its one-ring, all read from the positions before the call. 0.
    int RelaxNewVertices(CObjTriMesh& strip) const;

    // out = sum(dj · pj) / sum(dj) with dj = |pj - v|; out is left unchanged
    // when the weights sum to 0.
    void DistanceWeightedCentre(const CORVAPt& vertex, const std::vector<CORVAPt*>& neighbours, float* out) const;
};
