#pragma once
// Index-based half-edge copy of a triangle mesh for refinement by edge
// bisection: flat arrays of small records that grow as edges are split.
//
// Same slot layout as CORVAHalfEdgeStructure: slot t owns half-edges 3t,
// 3t+1, 3t+2 running c0->c1, c1->c2, c2->c0, each storing its end vertex;
// next and previous follow from the position. Records are referred to by
// int32 index; -1 means none. No normals, colours or tags are kept.
// Vertex index = point index of the copied mesh; split vertices are appended.
//
// Not safe for concurrent use (scratch vector).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/CORVABase.h"

class CObjTriMesh;

class CORVAHEStructure : public CORVABase {
public:
    // A vertex walk gives up (-1) when it would visit more half-edges than this.
    static constexpr int WalkLimit = 100;

    struct HalfEdge {
        int32_t vertex = 0;   // end vertex; -1 once dead
        // Once a split has retired this half-edge: 1 + the half-edge that
        // carries on its edge (same start and end), or 0 (none, or live).
        int32_t successor = 0;
        int32_t opposite = 0;   // -1 on a border
    };
    struct Vertex {
        int32_t outgoing = -1;   // -1 for a point of no triangle, or a new vertex before linking
        float x = 0.0f, y = 0.0f, z = 0.0f;
    };

    CORVAHEStructure();
    ~CORVAHEStructure() override;

    // Copies a version of the mesh whose single-vertex connections are split
    // (and triangles with a repeated corner dropped), so that every vertex
    // has one fan (CORVAMeshFunc::ClearSingleVertexConnections). Builds the
    // mesh's neighbour table when missing; its triangle tags are left as they
    // were. A mesh with a corner outside its points gives an empty structure.
    void CopyFromMesh(CObjTriMesh& mesh);
    // Appends the vertices that have an outgoing half-edge (record order;
    // colour 0xD0D0C0, tag 0) and the live slots (corners c1, c2, c0, tag 0);
    // then the mesh's bounding box, neighbour table and normals.
    void CopyToMesh(CObjTriMesh& mesh);

    // Appends the half-edges that start at v (turning one way, at a border
    // also the other way from the start). 0; -1 for a vertex without
    // outgoing half-edge or after more than WalkLimit steps in either
    // direction, keeping what was appended.
    int GetVertexHalfEdges(int v, std::vector<int32_t>& out) const;
    // The half-edge from vertex a to vertex b, or -1.
    int FindHalfEdge(int a, int b);
    // Splits the edge a-b at its midpoint: the triangle on each side becomes
    // two. first / second get the half-edges a->m and m->b. 0; -1, changing
    // nothing, when no half-edge runs from a to b or its opposite does not
    // run back from b to a.
    int BisectEdge(int a, int b, int& first, int& second);
    // The same split of the live half-edge h (a->b) found by the caller,
    // without the walk around a. -1, changing nothing, for a dead or
    // missing half-edge or an opposite that does not run back along it.
    int BisectHalfEdge(int h, int& first, int& second);
    // The live half-edge from a to b that h is or that carries on h's edge
    // after the splits that retired h; -1 when there is none (h was itself
    // split, or does not run from a to b).
    int FollowHalfEdge(int h, int a, int b) const;
    // Room for that many vertex and half-edge records, so that the splits
    // do not move the arrays while they grow to that size.
    void Reserve(size_t vertices, size_t halfEdges);

    int GetNumHalfEdges() const { return static_cast<int>(m_vHalfEdges.size()); }
    int GetNumVertices() const { return static_cast<int>(m_vVertices.size()); }
    int GetTriangleCount() const { return m_nTriangles; }
    const HalfEdge& GetHalfEdge(int i) const { return m_vHalfEdges[i]; }
    const Vertex& GetVertex(int i) const { return m_vVertices[i]; }
    static int Next(int h) { return h % 3 == 2 ? h - 2 : h + 1; }
    static int Prev(int h) { return h % 3 == 0 ? h + 2 : h - 1; }
    // Start vertex of h (the end of its previous half-edge).
    int StartVertex(int h) const { return m_vHalfEdges[Prev(h)].vertex; }

private:
    void LinkOpposites(int a, int b);

    std::vector<HalfEdge> m_vHalfEdges;
    std::vector<Vertex> m_vVertices;
    int32_t m_nTriangles = 0;
    std::vector<int32_t> m_vScratch;
};
