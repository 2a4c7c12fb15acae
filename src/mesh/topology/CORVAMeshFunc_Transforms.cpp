// Rigid transforms of whole meshes: into a local frame and back. Single
// precision throughout (the math core's point transforms), so that moving a
// mesh out and back in restores it up to float rounding.

#include <cstdint>

#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"

using orvena::mesh::ProcessorThreads;

namespace {

const float ZeroTranslation[3] = {0.0f, 0.0f, 0.0f};
// Below this many points or triangles waking the thread team costs more than
// the loop (the retention tools place hundreds of 51-vertex discs per step).
constexpr int64_t ParallelMinimum = 4096;

}   // namespace

void CORVAMeshFunc::TransformCopyParallel(CObjTriMesh& source, CObjTriMesh& target, const float* R, const float* t)
{
    const bool inPlace = &target == &source;
    // Assignment drops the target's adjacency, grid, crease normals and centre.
    if (!inPlace)
        target = source;

    const CORVAMathCore* math = m_pMathCore;
    CORVAPt* points = target.m_vPoints.data();
    const int64_t nP = static_cast<int64_t>(target.m_vPoints.size());
#pragma omp parallel for schedule(static) num_threads(ProcessorThreads()) if (nP >= ParallelMinimum)
    for (int64_t i = 0; i < nP; ++i) {
        CORVAPt& p = points[i];
        math->TransformPoint(&p.x, &p.x, R, t);
        math->TransformPoint(&p.nx, &p.nx, R, ZeroTranslation);
    }

    CORVAMeshTri* triangles = target.m_vTriangles.data();
    const int64_t nT = static_cast<int64_t>(target.m_vTriangles.size());
#pragma omp parallel for schedule(static) num_threads(ProcessorThreads()) if (nT >= ParallelMinimum)
    for (int64_t i = 0; i < nT; ++i)
        math->TransformPoint(&triangles[i].nx, &triangles[i].nx, R, ZeroTranslation);

    if (inPlace) {
        // The topology is unchanged: the adjacency stays, the grid's cells do not.
        target.m_bCenterValid = 0;
        target.RotateCreaseNormals(R, false);
        target.DeleteMeshGrid();
    }
    target.ComputeBoundingBox();
}

void CORVAMeshFunc::TransformInverse(CObjTriMesh& source, CObjTriMesh& target, const float* R, const float* t)
{
    const CORVAMathCore* math = m_pMathCore;
    if (&target == &source) {
        for (CORVAPt& p : target.m_vPoints) {
            math->InverseTransformPoint(&p.x, &p.x, R, t);
            math->InverseTransformPoint(&p.nx, &p.nx, R, ZeroTranslation);
        }
        for (CORVAMeshTri& tri : target.m_vTriangles)
            math->InverseTransformPoint(&tri.nx, &tri.nx, R, ZeroTranslation);
        target.m_bCenterValid = 0;
        target.RotateCreaseNormals(R, true);
        target.DeleteMeshGrid();
        target.ComputeBoundingBox();
        return;
    }

    target.Clear();
    // Computing the length reads the corners; a mesh with a corner outside
    // its points passes on whatever its cache holds.
    target.m_fAverageEdgeLength = orvena::mesh::HasValidCorners(source) ? source.GetAverageEdgeLength()
                                                                        : source.m_fAverageEdgeLength;
    // Each point and triangle is moved on its own: any split gives the same.
    target.m_vPoints.resize(source.m_vPoints.size());
    target.m_vTriangles.resize(source.m_vTriangles.size());
    const CORVAPt* from = source.m_vPoints.data();
    CORVAPt* to = target.m_vPoints.data();
    const int64_t nP = static_cast<int64_t>(source.m_vPoints.size());
#pragma omp parallel for schedule(static) num_threads(ProcessorThreads()) if (nP >= ParallelMinimum)
    for (int64_t i = 0; i < nP; ++i) {
        CORVAPt q = from[i];
        math->InverseTransformPoint(&from[i].x, &q.x, R, t);
        math->InverseTransformPoint(&from[i].nx, &q.nx, R, ZeroTranslation);
        to[i] = q;
    }
    const CORVAMeshTri* fromTri = source.m_vTriangles.data();
    CORVAMeshTri* toTri = target.m_vTriangles.data();
    const int64_t nT = static_cast<int64_t>(source.m_vTriangles.size());
#pragma omp parallel for schedule(static) num_threads(ProcessorThreads()) if (nT >= ParallelMinimum)
    for (int64_t i = 0; i < nT; ++i) {
        CORVAMeshTri copy = fromTri[i];
        math->InverseTransformPoint(&fromTri[i].nx, &copy.nx, R, ZeroTranslation);
        toTri[i] = copy;
    }
    target.ComputeBoundingBox();
}
