#pragma once
// The proximity test of the wax-up commands for every triangle of a mesh at
// once. Triangle T of a mesh is near the other mesh when a corner or the
// centroid of one of the other's triangles lies closer than the distance to
// a corner or the centroid of T (the approximate triangle distance), and,
// with a cosine limit, the two unit normals have at least that dot product.
// Such a triangle always lies within the radius in which
// CWU_WaxUpDiff::IsTriangleNear gathers its candidates (its point is within
// the distance of a point of T, which lies within T's radius of T's
// centroid), so both give the same answer; this one indexes the other
// mesh's corners and centroids in a uniform grid of cells no smaller than
// twice the distance instead of searching triangles by their exact distance.
//
// Built once per other mesh; the other mesh must not change while it lives.
// Queries read only, so they may run from several threads.

#include <cstdint>
#include <vector>

class CObjTriMesh;
class CORVAMeshTri;

class CWU_NearTriangles {
public:
    // A cosine limit below -1 lets every triangle count.
    static constexpr float AnyNormal = -2.0f;

    CWU_NearTriangles(const CObjTriMesh& other, float distance);

    // False when the other mesh has no triangle or the distance is no
    // positive number: every query then says 0.
    bool IsValid() const { return m_bValid; }
    // 1 when the triangle of mesh is near the other mesh, 0 otherwise.
    int IsNear(const CORVAMeshTri& triangle, const CObjTriMesh& mesh, float cosineLimit) const;

private:
    bool CellOf(const float* p, int64_t* cell) const;
    // Whether a triangle of sample point s is near, given T's normal.
    bool SampleCounts(int32_t sample, const float* normal, float cosineLimit) const;

    bool m_bValid = false;
    float m_fDistance2 = 0.0f;
    float m_fCell = 1.0f;
    float m_Origin[3] = {0.0f, 0.0f, 0.0f};
    int64_t m_Size[3] = {0, 0, 0};
    // The samples: the other mesh's vertices (0 .. vertex count - 1), then
    // its centroids; positions three floats each.
    int32_t m_nVertices = 0;
    std::vector<float> m_Positions;
    std::vector<float> m_Normals;   // unit triangle normals, three floats each
    // Triangles of each vertex (compressed rows).
    std::vector<int32_t> m_VertexStart, m_VertexTriangles;
    // Samples sorted by cell (compressed rows over the dense cell array).
    std::vector<int32_t> m_CellStart, m_CellSamples;
};
