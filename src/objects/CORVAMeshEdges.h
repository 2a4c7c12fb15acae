#pragma once
// Adjacency of one triangle mesh: the three triangles across the edges of
// every triangle, and the triangles around every vertex.
//
// A snapshot of the triangle vector at construction: any change of the
// triangles (reallocation, reordering, a changed corner) or of the vertex count
// invalidates the whole object, and the mesh deletes or rebuilds it.
// The neighbour table holds triangle indices (4 bytes each, -1 at a border);
// the vertex lists hold pointers into the mesh's triangle vector. Growing the
// tables leaves the new entries unwritten (the build fills every one, on the
// threads that compute them), so a fresh build is not preceded by zeroing
// them on one thread.
//
// Conventions: edge slot s of a triangle runs from corner s to corner
// (s + 1) mod 3; an edge identifier is 3·t + s. The neighbour across an edge is
// any other triangle that uses both end vertices, whatever its orientation;
// on a non-manifold edge the one with the highest index is stored.
//
// Threads: the query members that only read (GetAdjacentTriangles,
// GetVertexTriangles, GetVertexTriangleList, GetEdgeTriangles) may run on many
// threads at once; GetNeighbourVertices and AppendNeighbourVerticesUsingTags
// write point tags and run for one caller at a time.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPt.h"
#include "core/DefaultInitAllocator.h"
#include "objects/CORVAMeshTri.h"
#include "objects/CObjTriMesh.h"

class CORVAMeshEdges : public CORVABase {
public:
    // What a build sets besides the tables: the mesh's vertex normals from
    // the vertex lists, as CObjTriMesh::ComputeVertexNormalsFromAdjacency
    // sets them (the same bits; the triangle normals must be current), in
    // the pass that sets each vertex's slots, which reads its triangles
    // anyway.
    enum class Also { Nothing, VertexNormals };

    explicit CORVAMeshEdges(CObjTriMesh* mesh, Also also = Also::Nothing);
    ~CORVAMeshEdges() override;
    CORVAMeshEdges(const CORVAMeshEdges&) = delete;
    CORVAMeshEdges& operator=(const CORVAMeshEdges&) = delete;

    // Fills the neighbour table and the vertex lists from the mesh's current
    // triangles. Every corner index must lie in 0 .. vertex count - 1.
    void Build(Also also = Also::Nothing);
    // The tables after triangles were appended to the mesh (and vertices,
    // perhaps): the same as Build gives, but only the rows of the vertices
    // the new triangles use are searched. Nothing else of the mesh may have
    // changed since the tables were built; the triangle vector may have
    // moved. Without tables to extend it builds them.
    void AppendTriangles();

    // Appends the neighbours across slots 0, 1, 2 of t (nulls included); 3.
    int GetAdjacentTriangles(int t, std::vector<CORVAMeshTri*>& out) const;
    // Appends the triangles of v in ascending index; returns their number.
    int GetVertexTriangles(int v, std::vector<CORVAMeshTri*>& out) const;
    // Points first at v's list when it is not empty; returns its length.
    int GetVertexTriangleList(int v, CORVAMeshTri* const*& first) const;
    // Edge identifiers of up to two triangles holding both vertices, out[0]
    // of the lower triangle; unused entries -1. Returns the count.
    int GetEdgeTriangles(int va, int vb, int32_t out[2]) const;
    // Appends the distinct one-ring vertices of v in order of first
    // appearance; point tags are left as they were. Returns out's size.
    int GetNeighbourVertices(int v, std::vector<CORVAPt*>& out);
    // Appends the one-ring vertices whose tag is 0, using tags as visit marks
    // (the ring's tags must be 0 beforehand); v's tag ends 0. Returns the
    // number appended.
    int AppendNeighbourVerticesUsingTags(int v, std::vector<CORVAPt*>& out);
    // The same with the caller's bit array (bit v in word v / 32) as marks;
    // bits set beforehand stay set and their vertices are skipped.
    int AppendNeighbourVertices(int v, std::vector<CORVAPt*>& out, std::vector<uint32_t>& bits);
    // Ordered walk around v from t; 0 when t does not use v. After 20
    // triangles it stops and marks them in the view for inspection.
    int WalkVertexFan(int t, int v, std::vector<CORVAMeshTri*>& out);
    // Diagnostic: logs the table, rebuilds it by matching oppositely oriented
    // edges and logs it again under the stopwatch label "Edges".
    void DumpEdges();

    // Entry 3·t + s: the triangle across slot s of t, null at a border.
    CORVAMeshTri* GetNeighbour(int t, int s) const
    {
        const int32_t n = m_vNeighbours[3 * static_cast<size_t>(t) + s];
        return n < 0 ? nullptr : m_pMesh->m_vTriangles.data() + n;
    }
    // Index of the triangle across slot s of t, -1 at a border.
    int32_t GetNeighbourIndex(int t, int s) const { return m_vNeighbours[3 * static_cast<size_t>(t) + s]; }
    int GetNumVertexTriangles(int v) const { return m_vVertexOffsets[v + 1] - m_vVertexOffsets[v]; }

    template <class T>
    using Table = std::vector<T, orvena::core::DefaultInitAllocator<T>>;
    Table<int32_t> m_vNeighbours;
    Table<CORVAMeshTri*> m_vVertexTriangles;
    Table<int32_t> m_vVertexOffsets;
    std::vector<int32_t> m_vTagSave;
    CObjTriMesh* m_pMesh;
    // The triangle vector's storage when the tables were last built.
    const CORVAMeshTri* m_pBuiltOn = nullptr;

private:
    // Neighbours of the slots that start at v, from v's row.
    void SetSlotsAt(int64_t v);
    int WalkFanDirection(int start, int v, bool forward, std::vector<CORVAMeshTri*>& out, size_t& collected);
    void ShowFan(int v, const std::vector<CORVAMeshTri*>& out, size_t from);
};
