#pragma once
// Helpers shared by the half-edge structure tests: a comparable snapshot of
// a structure's links and a few fixtures beyond tests/support/MeshShapes.h.

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "mesh/topology/CORVAHalfEdgeStructure.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"

namespace orvena::test {

// Every link and value of a structure, by index.
struct HalfEdgeSnapshot {
    std::vector<int> ends, opposites, heapIndices;
    std::vector<int> states, outgoing, tags, colours;
    std::vector<float> positions, normals;
    int live = 0;
    bool operator==(const HalfEdgeSnapshot&) const = default;
};

inline HalfEdgeSnapshot Snapshot(const CORVAHalfEdgeStructure& s)
{
    HalfEdgeSnapshot snap;
    for (int i = 0; i < s.GetNumHalfEdges(); ++i) {
        const CHalfEdge* h = s.GetHalfEdge(i);
        snap.ends.push_back(h->vertex ? s.GetVertexIndex(h->vertex) : -1);
        snap.opposites.push_back(h->opposite ? s.GetHalfEdgeIndex(h->opposite) : -1);
        snap.heapIndices.push_back(h->heapIndex);
    }
    for (int v = 0; v < s.GetNumVertices(); ++v) {
        const CHalfEdgeVertex* r = s.GetVertex(v);
        snap.states.push_back(r->state);
        snap.outgoing.push_back(r->outgoing ? s.GetHalfEdgeIndex(r->outgoing) : -1);
        snap.tags.push_back(r->tag);
        snap.colours.push_back(r->colour);
        snap.positions.insert(snap.positions.end(), {r->x, r->y, r->z});
    }
    for (int t = 0; t < s.GetNumSlots(); ++t) {
        const float* n = s.GetTriangleNormal(t);
        snap.normals.insert(snap.normals.end(), n, n + 3);
    }
    snap.live = s.GetLiveTriangleCount();
    return snap;
}

inline bool HasRepeatedCorner(const CObjTriMesh& mesh)
{
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        if (t.i0 == t.i1 || t.i1 == t.i2 || t.i0 == t.i2)
            return true;
    }
    return false;
}

inline void AddPoint(CObjTriMesh& mesh, float x, float y, float z)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    mesh.m_vPoints.push_back(p);
}

// Closed triangular bipyramid: poles 0 (z = 1) and 4 (z = -1), equator 1, 2,
// 3. Two equator vertices share three neighbours (both poles and the third).
inline CObjTriMesh MakeBipyramid()
{
    CObjTriMesh mesh;
    AddPoint(mesh, 0, 0, 1);
    for (int i = 0; i < 3; ++i) {
        const float a = 2.0943951f * static_cast<float>(i);
        AddPoint(mesh, std::cos(a), std::sin(a), 0);
    }
    AddPoint(mesh, 0, 0, -1);
    for (int i = 0; i < 3; ++i) {
        const int a = 1 + i, b = 1 + (i + 1) % 3;
        mesh.m_vTriangles.emplace_back(0, a, b);
        mesh.m_vTriangles.emplace_back(4, b, a);
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

// Closed fan around vertex 0 at the origin: `valence` rim points on the unit
// circle in z = 0 and an apex at z = -1 closing the underside, so vertex 0
// is interior with `valence` triangles.
inline CObjTriMesh MakeClosedFan(int valence)
{
    CObjTriMesh mesh;
    AddPoint(mesh, 0, 0, 0);
    for (int i = 0; i < valence; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(valence);
        AddPoint(mesh, std::cos(a), std::sin(a), 0);
    }
    AddPoint(mesh, 0, 0, -1);
    const int apex = valence + 1;
    for (int i = 0; i < valence; ++i) {
        const int a = 1 + i, b = 1 + (i + 1) % valence;
        mesh.m_vTriangles.emplace_back(0, a, b);
        mesh.m_vTriangles.emplace_back(apex, b, a);
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

// Two 3 x 3 grids in z = 0 touching only in the corner vertex 0: grid one
// covers [0, 3]², grid two [-3, 0]². A singular vertex inside larger
// surfaces, so that edits away from it are possible.
inline CObjTriMesh MakeTouchingGrids()
{
    CObjTriMesh mesh = MakeGrid(3, 3);
    const CObjTriMesh second = MakeGrid(3, 3);
    std::vector<int> index(second.m_vPoints.size());
    for (size_t i = 0; i < second.m_vPoints.size(); ++i) {
        const CORVAPt& p = second.m_vPoints[i];
        if (p.x == 3.0f && p.y == 3.0f) {
            index[i] = 0;
            continue;
        }
        index[i] = static_cast<int>(mesh.m_vPoints.size());
        AddPoint(mesh, p.x - 3.0f, p.y - 3.0f, 0.0f);
    }
    for (const CORVAMeshTri& t : second.m_vTriangles)
        mesh.m_vTriangles.emplace_back(index[t.i0], index[t.i1], index[t.i2]);
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

struct NamedMesh {
    std::string name;
    CObjTriMesh (*make)();
    // False where every triangle touches a singular vertex, so that the link
    // test refuses every collapse.
    bool collapsible = true;
};

// Test names and failure messages show the fixture's name.
inline void PrintTo(const NamedMesh& mesh, std::ostream* os) { *os << mesh.name; }

// The fixtures every table of edits runs over.
inline std::vector<NamedMesh> EditFixtures()
{
    return {
        {"tetrahedron", [] { return MakeTetrahedron(); }},
        {"strip", [] { return MakeStrip(4); }},
        {"bowtie", [] { return MakeBowTieFan(3); }, false},
        {"touching_grids", [] { return MakeTouchingGrids(); }},
        {"cube_with_hole", [] { return MakeCubeWithHole(); }},
        {"annulus", [] { return MakeAnnulus(6); }},
        {"cube", [] { return MakeCube(); }},
        {"grid", [] { return MakeGrid(3, 3); }},
        {"sphere", [] { return MakeSphere(5, 8); }},
        {"bipyramid", [] { return MakeBipyramid(); }},
    };
}

}   // namespace orvena::test
