#pragma once
#include <cstdint>
#include <type_traits>

// Triangle record of a mesh, held by value in the mesh's triangle vector.
//
// Corners i0, i1, i2 index the mesh's point vector and run counter-clockwise
// seen from the side the normal points to: n = normalised (P1 - P0) x (P2 - P0).
// Edge slot k runs from corner k to corner (k + 1) mod 3; a corner is addressed
// system-wide as triangle index * 3 + k.
//
// Tag conventions shared by several operations: -1 marks the triangle for
// deletion (CObjTriMesh::PurgeDeletedTriangles); 1 and 0 are the unvisited and
// visited marks of region growing; ExtractSubMesh writes the source index.
// Any other use is scratch state of the algorithm that runs.
//
// A plain record of 28 bytes without a virtual table: vectors of triangles
// copy, move and free as raw memory, and every pass over them reads a third
// less.
class CORVAMeshTri {
public:
    CORVAMeshTri() = default;
    CORVAMeshTri(int32_t a, int32_t b, int32_t c) : i0(a), i1(b), i2(c) {}
    CORVAMeshTri(const CORVAMeshTri&) = default;
    CORVAMeshTri& operator=(const CORVAMeshTri&) = default;

    // Corner k = 0, 1 or 2.
    int32_t Corner(int k) const { return k == 0 ? i0 : (k == 1 ? i1 : i2); }
    void SetCorner(int k, int32_t v) { (k == 0 ? i0 : (k == 1 ? i1 : i2)) = v; }
    // The slot (0, 1, 2) of vertex v among the corners, -1 when not a corner.
    int CornerSlot(int32_t v) const { return i0 == v ? 0 : (i1 == v ? 1 : (i2 == v ? 2 : -1)); }
    // The slot k whose edge (corner k to corner k + 1) joins vertices a and b
    // in either direction, so that a flipped neighbour still finds its edge;
    // -1 when no edge does.
    int EdgeSlot(int32_t a, int32_t b) const
    {
        for (int k = 0; k < 3; ++k) {
            const int32_t p = Corner(k), q = Corner((k + 1) % 3);
            if ((p == a && q == b) || (p == b && q == a))
                return k;
        }
        return -1;
    }

    float nx = 0.0f, ny = 0.0f, nz = 0.0f;   // unit normal; 0 when degenerate or not yet computed
    int32_t i0 = 0, i1 = 0, i2 = 0;
    int32_t tag = 0;
};

static_assert(std::is_trivially_copyable_v<CORVAMeshTri> && sizeof(CORVAMeshTri) == 28,
              "triangle records are copied as raw memory");
