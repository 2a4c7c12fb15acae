#pragma once
// Pieces the source files of CORVAMeshSharpening share: the status word of
// their parallel loops, the triangle centroids and the finish of a filtered
// mesh.

#include <cstddef>
#include <vector>

#include "objects/CObjTriMesh.h"

namespace orvena::mesh::sharpening {

// Shared status word of a parallel loop: 0, or -1 once a body failed.
inline int ReadStatus(const int& status)
{
    int value;
#pragma omp atomic read
    value = status;
    return value;
}

inline void SetFailed(int& status)
{
#pragma omp atomic write
    status = -1;
}

// Three floats per triangle: the mean of its corners, which must index the
// points.
inline void TriangleCentroids(const CObjTriMesh& mesh, std::vector<float>& out)
{
    const std::vector<CORVAMeshTri>& triangles = mesh.m_vTriangles;
    const std::vector<CORVAPt>& points = mesh.m_vPoints;
    out.resize(3 * triangles.size());
    for (size_t i = 0; i < triangles.size(); ++i) {
        const CORVAPt& a = points[static_cast<size_t>(triangles[i].i0)];
        const CORVAPt& b = points[static_cast<size_t>(triangles[i].i1)];
        const CORVAPt& c = points[static_cast<size_t>(triangles[i].i2)];
        out[3 * i] = (a.x + b.x + c.x) / 3.0f;
        out[3 * i + 1] = (a.y + b.y + c.y) / 3.0f;
        out[3 * i + 2] = (a.z + b.z + c.z) / 3.0f;
    }
}

// The finish of a mesh the filters moved: cached edge lengths -1, centre
// stale, grid deleted, box recomputed, adjacency rebuilt, triangle and
// vertex normals recomputed without crease normals.
inline void FinishFilteredMesh(CObjTriMesh& mesh)
{
    mesh.m_fAverageEdgeLength = -1.0f;
    mesh.m_fMinEdgeLength = -1.0f;
    mesh.m_bCenterValid = 0;
    mesh.DeleteMeshGrid();
    mesh.ComputeBoundingBox();
    mesh.RebuildMeshEdges();
    mesh.UpdateNormalsFromAdjacency();
}

}   // namespace orvena::mesh::sharpening
