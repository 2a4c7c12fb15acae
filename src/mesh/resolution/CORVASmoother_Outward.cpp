/*
 * Mesh vertices are moved here under constraints: outward-only smoothing, straightening of the
 * longest border, and projection of a point back onto the triangles around a vertex. The outward
 * smoother works on flat position arrays and swaps two buffers between iterations, so every vertex
 * of a pass sees the positions of the pass before. The border smoother first collapses short
 * edges, then smooths a denser copy of the border loop and snaps the border vertices to it.
 * Functions that move mesh vertices finish by refreshing or dropping the data derived from
 * positions.
 */
#include <omp.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "mesh/resolution/CORVACollapseEdge.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/resolution/SmootherSupport.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"

using orvena::mesh::smoothing::BuildOneRing;
using orvena::mesh::smoothing::FinishMovedMesh;
using orvena::mesh::smoothing::MarkFreeVertices;
using orvena::mesh::smoothing::OneRing;
using orvena::mesh::smoothing::PassThreads;
using orvena::mesh::smoothing::ReadPositions;
using orvena::mesh::smoothing::WritePositions;

namespace {

// The border loop is resampled this many times as densely before it is
// smoothed, smoothed this many mean passes over three points, and its
// vertices look for a smoothed point within this many steps.
constexpr int BorderResampleFactor = 10;
constexpr int BorderSmoothingPasses = 100;
constexpr unsigned BorderWindowHalfWidth = 1;
constexpr float BorderSearchSteps = 3.0f;
// Mean mode of SmoothPolyline.
constexpr int PolylineMeanMode = 1;

}   // namespace

// Moves each free vertex to the mean of its one-ring neighbours, but never behind its tangent
// plane of the current iteration. With invalid corners the output becomes a plain copy and the
// result is -1; with zero iterations the input positions are written back unchanged.
int CORVASmoother::SmoothMeshOutwardOnly(CObjTriMesh& input, CObjTriMesh& output, int iterations,
                                         const std::vector<CORVAPt*>* vertices)
{
    if (!orvena::mesh::HasValidCorners(input)) {
        output = input;
        return -1;
    }
    OneRing ring;
    BuildOneRing(input, ring);
    std::vector<int32_t> marks;
    MarkFreeVertices(input, vertices, marks);

    const int n = input.GetNumPoints();
    std::vector<float> src, dst, normals(3 * static_cast<size_t>(n));
    ReadPositions(input.m_vPoints, src);
    dst.resize(src.size());
    // The input's normals decide the outward side in every iteration.
    for (int v = 0; v < n; ++v) {
        normals[3 * v] = input.m_vPoints[v].nx;
        normals[3 * v + 1] = input.m_vPoints[v].ny;
        normals[3 * v + 2] = input.m_vPoints[v].nz;
    }
    const int threads = PassThreads(static_cast<size_t>(n));
    for (int it = 0; it < iterations; ++it) {
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int v = 0; v < n; ++v) {
            const size_t i = 3 * static_cast<size_t>(v);
            const float* own = src.data() + i;
            float* out = dst.data() + i;
            const int count = ring.Count(v);
            // Fixed and isolated vertices must still be copied, because the buffers are swapped
            // after the pass and dst would otherwise hold stale positions. The test on count also
            // prevents a division by zero further down.
            if (marks[v] != FreeMark || count == 0) {
                out[0] = own[0];
                out[1] = own[1];
                out[2] = own[2];
                continue;
            }
            float m[3] = {0.0f, 0.0f, 0.0f};
            const int32_t* nb = ring.Begin(v);
            for (int k = 0; k < count; ++k) {
                const float* pn = src.data() + 3 * static_cast<size_t>(nb[k]);
                m[0] += pn[0];
                m[1] += pn[1];
                m[2] += pn[2];
            }
            const float c = static_cast<float>(count);
            m[0] /= c;
            m[1] /= c;
            m[2] /= c;
            const float* nv = normals.data() + i;
            // The sign tells on which side of the tangent plane the mean lies. With the vertex at
            // the origin, normal (0, 0, 1) and mean (0.2, 0, -0.5), dot is -0.5, so the mean is
            // projected to (0.2, 0, 0): the vertex slides sideways but does not sink.
            const float dot = (m[0] - own[0]) * nv[0] + (m[1] - own[1]) * nv[1] + (m[2] - own[2]) * nv[2];
            if (dot < 0.0f) {
                m_pMathCore->ProjectPointOnPlane(m, own, nv, out);
                continue;
            }
            out[0] = m[0];
            out[1] = m[1];
            out[2] = m[2];
        }
        // After the swap src holds the newest positions, which is why the final write reads src
        // and not dst.
        std::swap(src, dst);
    }
    output = input;
    WritePositions(src, output.m_vPoints);
    FinishMovedMesh(output);
    return 0;
}

// Returns -1 only when the edge collapse fails. Without a usable border loop the collapsed mesh is
// still a valid result and 0 is returned.
int CORVASmoother::SmoothMeshBorder(CObjTriMesh& input, float minEdgeLength, float step, CObjTriMesh& output)
{
    CORVACollapseEdge collapser;
    if (collapser.CollapseShortEdges(input, output, minEdgeLength, 1, -1) != 0)
        return -1;

    CObjPtCloud loop;
    CORVAMeshFunc meshFunc;
    if (meshFunc.GetLongestMeshBoundary(output, loop) == 0 && loop.GetNumPoints() > 0) {
        CObjPtCloud dense, smoothed;
        CORVAPtCloudFunc cloudFunc;
        cloudFunc.ResampleClosedPolylineByCount(loop, dense, BorderResampleFactor * loop.GetNumPoints());
        // The total movement is limited to step, shared out over the passes: a step of 2.0 over
        // 100 passes allows 0.02 per pass. A dense loop of fewer than three points leaves smoothed
        // empty, and then no grid is made.
        SmoothPolyline(dense, PolylineMeanMode, BorderWindowHalfWidth, 1, smoothed, BorderSmoothingPasses, step);
        const float spacing = smoothed.GetAveragePointDistance();
        CORVACloudGrid* grid = smoothed.GetNumPoints() > 0 && spacing > 0.0f
                                   ? smoothed.GetCloudGrid(CloudGridCellFactor * spacing)
                                   : nullptr;
        // From here on the tag means taken (1) or free (0). The search accepts only mark 0, so two
        // border vertices cannot land on the same smoothed point.
        for (CORVAPt& p : smoothed.m_vPoints)
            p.tag = 0;
        const int64_t codes = 3 * static_cast<int64_t>(output.GetNumTriangles());
        for (size_t k = 0; grid && k < loop.m_vPoints.size(); ++k) {
            const CORVAPt& border = loop.m_vPoints[k];
            CORVAPt* target = grid->FindNearestPointWithMark(border.x, border.y, border.z, 0, BorderSearchSteps * step);
            if (!target)
                continue;
            target->tag = 1;
            // The loop point's tag encodes where it came from as 3 * triangle + corner. Code 17
            // gives triangle 17 / 3 = 5 and corner 17 % 3 = 2.
            const int32_t code = border.tag;
            if (code < 0 || code >= codes)
                continue;
            const int32_t corner = output.m_vTriangles[code / 3].Corner(code % 3);
            CORVAPt& vertex = output.m_vPoints[corner];
            vertex.x = target->x;
            vertex.y = target->y;
            vertex.z = target->z;
        }
    }
    // Everything derived from positions is now out of date, so the box is recomputed, the stored
    // edge lengths are reset to -1 and the search grid is dropped.
    output.ComputeBoundingBox();
    output.m_fAverageEdgeLength = -1.0f;
    output.m_fMinEdgeLength = -1.0f;
    output.DeleteMeshGrid();
    return 0;
}

// Replaces point by the closest point on the triangles around vertex a. It returns -1 and leaves
// point untouched if there is no current adjacency, a is out of range or no triangle uses a.
int CORVASmoother::ProjectOntoIncidentTriangles(CObjTriMesh& mesh, int a, float* point, const float* first,
                                                const float* second)
{
    const CORVAMeshEdges* edges = orvena::mesh::CurrentAdjacency(mesh);
    if (!edges || a < 0 || a >= mesh.GetNumPoints())
        return -1;
    vertexTriangles.clear();
    edges->GetVertexTriangles(a, vertexTriangles);
    if (vertexTriangles.empty())
        return -1;
    // Corners below a come from second, a itself and those above it from first. This suits an
    // ascending sweep that reads old positions from first and stores new ones in second.
    const auto corner = [&](int32_t c) { return (c < a ? second : first) + 3 * static_cast<size_t>(c); };
    const CORVAMeshTri* nearest = nullptr;
    float best = 0.0f, bs = 0.0f, bt = 0.0f;
    for (const CORVAMeshTri* tri : vertexTriangles) {
        float s = 0.0f, t = 0.0f;
        int location = 0;
        const float d2 = m_pMathCore->SquaredDistancePointTriangle(point, corner(tri->i0), corner(tri->i1),
                                                                   corner(tri->i2), &s, &t, &location);
        // The first triangle is taken unconditionally, so nearest is set after the loop; on equal
        // distances the earlier triangle stays.
        if (!nearest || d2 < best) {
            nearest = tri;
            best = d2;
            bs = s;
            bt = t;
        }
    }
    float foot[3];
    m_pMathCore->PointFromBarycentric(corner(nearest->i0), corner(nearest->i1), corner(nearest->i2), bs, bt, foot);
    point[0] = foot[0];
    point[1] = foot[1];
    point[2] = foot[2];
    return 0;
}
