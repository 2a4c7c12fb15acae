/*
 * Finds the one triangle in which two tagged edge points both lie, looking at each point's own
 * triangle and the one across its edge.
 */
#include "mesh/meshing/CORVAClipMesh.h"

#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"

CORVAClipMesh::CORVAClipMesh() = default;
CORVAClipMesh::~CORVAClipMesh() = default;

namespace {

// The neighbour across edge slot `slot` of triangle t and that edge's slot in
// the neighbour; -1 for both when there is none.
void NeighbourAcross(const CObjTriMesh& mesh, const CORVAMeshEdges& edges, int t, int slot, int& neighbour,
                     int& neighbourSlot)
{
    neighbour = -1;
    neighbourSlot = -1;
    if (slot < 0 || slot > 2)
        return;
    const int n = edges.GetNeighbourIndex(t, slot);
    if (n < 0)
        return;
    const CORVAMeshTri& tri = mesh.m_vTriangles[t];
    const int k = mesh.m_vTriangles[n].EdgeSlot(tri.Corner(slot), tri.Corner((slot + 1) % 3));
    if (k < 0)
        return;
    neighbour = n;
    neighbourSlot = k;
}

}   // namespace

int CORVAClipMesh::FindCommonTriangle(const CObjTriMesh& mesh, int32_t& tagA, int32_t& tagB)
{
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    const int numTriangles = static_cast<int>(mesh.m_vTriangles.size());
    // The sign is tested before dividing, because -1 / 3 is 0 in C++ and would pass as triangle 0.
    if (edges == nullptr || tagA < 0 || tagB < 0 || tagA / 3 >= numTriangles || tagB / 3 >= numTriangles)
        return -1;
    const int ta = tagA / 3, ea = tagA % 3, tb = tagB / 3, eb = tagB % 3;
    if (ta == tb)
        return ta;
    int na = -1, sa = -1, nb = -1, sb = -1;
    NeighbourAcross(mesh, *edges, ta, ea, na, sa);
    NeighbourAcross(mesh, *edges, tb, eb, nb, sb);
    if (ta == nb) {
        // Same edge, now named from ta: with ta = 4 and sb = 1 the tag becomes 13. tagA already
        // names ta.
        tagB = ta * 3 + sb;
        return ta;
    }
    if (tb == na) {
        tagA = tb * 3 + sa;
        return tb;
    }
    // Two border edges both give -1, so equality alone would report a common triangle that does
    // not exist.
    if (na >= 0 && na == nb) {
        tagA = na * 3 + sa;
        tagB = na * 3 + sb;
        return na;
    }
    return -1;
}
