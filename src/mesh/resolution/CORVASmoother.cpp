/*
 * Moves the points of a triangle mesh, or turns their normals, by repeated passes over each
 * vertex's one-ring of neighbours, and puts the result into an output mesh. Three methods work on
 * positions: plain averaging, averaging pulled back onto the surrounding triangles, and averaging
 * with a back-correction that stops by itself. The fourth averages normals and leaves positions as
 * they are. All four first check the triangle corners and hand back a plain copy when these are
 * invalid. They then copy the data into flat float arrays, three per vertex, iterate there, and
 * write back to the output at the end.
 */
#include "mesh/resolution/CORVASmoother.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "mesh/resolution/SmootherSupport.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "platform/Services.h"

using orvena::mesh::smoothing::AppendOneRing;
using orvena::mesh::smoothing::BuildOneRing;
using orvena::mesh::smoothing::FinishMovedMesh;
using orvena::mesh::smoothing::MarkFreeVertices;
using orvena::mesh::smoothing::OneRing;
using orvena::mesh::smoothing::PassThreads;
using orvena::mesh::smoothing::PointIndex;
using orvena::mesh::smoothing::ReadPositions;
using orvena::mesh::smoothing::WritePositions;

namespace {

// The output as a copy of the input with the given positions, finished as a
// moved mesh.
void WriteMovedOutput(CObjTriMesh& input, CObjTriMesh& output, const std::vector<float>& positions)
{
    // The copy has to come first, because it would overwrite positions written before it.
    // FinishMovedMesh runs last, on points that already have their new places.
    output = input;
    WritePositions(positions, output.m_vPoints);
    FinishMovedMesh(output);
}

}   // namespace

CORVASmoother::CORVASmoother() : CORVABase() {}

CORVASmoother::~CORVASmoother() = default;

// Each pass puts a free vertex at the plain mean of its neighbours; its own position does not
// enter. Neighbours at x = 0, 1 and 5 give x = 2, wherever the vertex was. Vertices that are not
// free stay put but still pull on their free neighbours. With passes at 0 the output keeps the
// input positions.
void CORVASmoother::SmoothMeshLaplacian(CObjTriMesh& input, CObjTriMesh& output, int passes,
                                        const std::vector<CORVAPt*>* movable)
{
    if (!orvena::mesh::HasValidCorners(input)) {
        output = input;
        return;
    }
    OneRing ring;
    BuildOneRing(input, ring);
    std::vector<int32_t> marks;
    MarkFreeVertices(input, movable, marks);

    std::vector<float> src, dst;
    ReadPositions(input.m_vPoints, src);
    dst.resize(src.size());
    const int nP = input.GetNumPoints();
    const int threads = PassThreads(static_cast<size_t>(nP));
    for (int pass = 0; pass < passes; ++pass) {
#pragma omp parallel for schedule(static) num_threads(threads)
        // An iteration reads src alone and writes just its own three floats of dst, so the threads
        // need no locking and their number does not change the result.
        for (int v = 0; v < nP; ++v) {
            const int count = ring.Count(v);
            float* out = dst.data() + 3 * static_cast<size_t>(v);
            const float* own = src.data() + 3 * static_cast<size_t>(v);
            // The old position must be copied even for a vertex that stays, since dst becomes src
            // after the swap and would otherwise hold a stale or unset value. The count test also
            // keeps the division below from dividing by zero.
            if (marks[v] != FreeMark || count == 0) {
                out[0] = own[0];
                out[1] = own[1];
                out[2] = own[2];
                continue;
            }
            float sx = 0.0f, sy = 0.0f, sz = 0.0f;
            const int32_t* n = ring.Begin(v);
            for (int i = 0; i < count; ++i) {
                const float* q = src.data() + 3 * static_cast<size_t>(n[i]);
                sx += q[0];
                sy += q[1];
                sz += q[2];
            }
            const float c = static_cast<float>(count);
            out[0] = sx / c;
            out[1] = sy / c;
            out[2] = sz / c;
        }
        // After the swap src holds the newest positions, so the write-back reads src whether the
        // number of passes is odd, even or zero.
        std::swap(src, dst);
    }
    WriteMovedOutput(input, output, src);
}

// Like the Laplacian pass, but the neighbour mean is only a target: the vertex goes to the point
// nearest to it on its own triangles, which limits how far the surface shrinks. With a movable
// list the work is confined to the free vertices; without one the rings of the whole mesh are
// built.
void CORVASmoother::SmoothMeshOnSurface(CObjTriMesh& input, CObjTriMesh& output, int passes,
                                        const std::vector<CORVAPt*>* movable)
{
    orvena::platform::WaitCursor wait;
    if (!orvena::mesh::HasValidCorners(input)) {
        output = input;
        return;
    }
    std::vector<float> src, dst;
    // Vertex v goes to the nearest point of its triangles to the mean of its
    // one-ring n[0 .. count - 1] (start-of-pass positions); a corner with a
    // lower index is read from this pass's results.
    const auto place = [&](int v, int count, const int32_t* n, const CORVAMeshEdges& edges) {
        // Both buffers are captured by reference and their data pointers fetched on every call, so
        // the lambda stays right after the callers swap src and dst.
        float* out = dst.data() + 3 * static_cast<size_t>(v);
        const float* own = src.data() + 3 * static_cast<size_t>(v);
        out[0] = own[0];
        out[1] = own[1];
        out[2] = own[2];
        if (count == 0)
            return;
        float c[3] = {0.0f, 0.0f, 0.0f};
        for (int i = 0; i < count; ++i) {
            const float* q = src.data() + 3 * static_cast<size_t>(n[i]);
            c[0] += q[0];
            c[1] += q[1];
            c[2] += q[2];
        }
        c[0] /= static_cast<float>(count);
        c[1] /= static_cast<float>(count);
        c[2] /= static_cast<float>(count);

        vertexTriangles.clear();
        edges.GetVertexTriangles(v, vertexTriangles);
        float best = 0.0f;
        // The foot starts at the vertex's own position, so a vertex for which no triangle is found
        // does not move.
        float foot[3] = {own[0], own[1], own[2]};
        bool found = false;
        for (const CORVAMeshTri* tri : vertexTriangles) {
            const float* corner[3];
            for (int k = 0; k < 3; ++k) {
                const int32_t ci = tri->Corner(k);
                // For v = 5 in a triangle with corners 3, 5 and 8, corner 3 comes from dst,
                // already placed in this pass, while 5 and 8 come from src. This relies on the
                // callers visiting vertices in ascending order.
                corner[k] = (ci < v ? dst.data() : src.data()) + 3 * static_cast<size_t>(ci);
            }
            float s = 0.0f, t = 0.0f;
            int location = 0;
            const float d2 = m_pMathCore->SquaredDistancePointTriangle(c, corner[0], corner[1], corner[2], &s, &t,
                                                                       &location);
            // Squared distances suffice for the comparison. The strict test keeps the first of
            // several equally near triangles, so ties depend on the order in which the triangles
            // are listed.
            if (!found || d2 < best) {
                found = true;
                best = d2;
                m_pMathCore->PointFromBarycentric(corner[0], corner[1], corner[2], s, t, foot);
            }
        }
        out[0] = foot[0];
        out[1] = foot[1];
        out[2] = foot[2];
    };
    const int nP = input.GetNumPoints();
    std::vector<int32_t> marks;
    if (movable) {
        // Only the listed vertices move: their rings alone are gathered, and
        // a pass visits them alone, in ascending order as the pass over all
        // vertices would; every other position stays in both buffers.
        const CORVAMeshEdges* edges = orvena::mesh::EnsureAdjacency(input);
        MarkFreeVertices(input, movable, marks);
        std::vector<int32_t> free;
        // Ring i occupies rings from offsets[i] up to, but not including, offsets[i + 1], so
        // offsets has one entry more than free. Rings of 5 and 6 neighbours give 0, 5, 11.
        std::vector<int32_t> offsets(1, 0);
        std::vector<int32_t> rings;
        // Without adjacency the loop collects nothing; free then stays empty, the passes are
        // skipped and edges is never dereferenced.
        for (int v = 0; edges && v < nP; ++v) {
            if (marks[v] != FreeMark)
                continue;
            free.push_back(v);
            AppendOneRing(*edges, v, rings);
            offsets.push_back(static_cast<int32_t>(rings.size()));
        }
        ReadPositions(input.m_vPoints, src);
        // Both buffers need the full set of positions here: place reads corners with a lower index
        // from dst even when they are not free, and the passes write free vertices alone.
        dst = src;
        for (int pass = 0; pass < passes && !free.empty(); ++pass) {
            for (size_t i = 0; i < free.size(); ++i)
                place(free[i], offsets[i + 1] - offsets[i], rings.data() + offsets[i], *edges);
            std::swap(src, dst);
        }
        WriteMovedOutput(input, output, src);
        return;
    }
    OneRing ring;
    BuildOneRing(input, ring);
    MarkFreeVertices(input, movable, marks);
    const CORVAMeshEdges* edges = input.GetMeshEdges();

    ReadPositions(input.m_vPoints, src);
    dst.resize(src.size());
    // Serial on purpose: a corner with a lower index is read from this pass's
    // results, so the order of the vertices is part of the result.
    for (int pass = 0; pass < passes; ++pass) {
        for (int v = 0; v < nP; ++v) {
            if (marks[v] != FreeMark || ring.Count(v) == 0 || !edges) {
                const float* own = src.data() + 3 * static_cast<size_t>(v);
                // A skipped vertex is copied at its turn because later vertices of the same pass
                // may read it from dst as a lower corner.
                std::copy(own, own + 3, dst.data() + 3 * static_cast<size_t>(v));
                continue;
            }
            place(v, ring.Count(v), ring.Begin(v), *edges);
        }
        std::swap(src, dst);
    }
    WriteMovedOutput(input, output, src);
}

// Alternates two sweeps per pass until the mean displacement falls to a fraction of the average
// edge length, or the pass limit is reached.
void CORVASmoother::SmoothMeshHC(CObjTriMesh& input, CObjTriMesh& output, int passLimit)
{
    // A negative length counts as not yet computed. It is computed on the input mesh itself, so
    // the call can change that object; the threshold then stays fixed while the points move.
    if (input.m_fAverageEdgeLength < 0.0f && orvena::mesh::HasValidCorners(input))
        input.ComputeAverageEdgeLength();
    const double threshold = HCStopFraction * static_cast<double>(input.m_fAverageEdgeLength);

    output = input;
    if (!orvena::mesh::HasValidCorners(output))
        return;
    const int nP = output.GetNumPoints();
    for (int v = 0; v < nP; ++v)
        output.m_vPoints[v].tag = v;
    OneRing ring;
    BuildOneRing(output, ring);

    std::vector<float> q, p(3 * static_cast<size_t>(nP)), b(3 * static_cast<size_t>(nP));
    ReadPositions(output.m_vPoints, q);
    std::vector<double> moved(static_cast<size_t>(nP));
    const int threads = PassThreads(static_cast<size_t>(nP));
    int counter = 0;
    for (;;) {
        // Sweep 1: neighbour means p and their differences b from the
        // positions q at the start of the pass.
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int v = 0; v < nP; ++v) {
            const size_t i = 3 * static_cast<size_t>(v);
            const int count = ring.Count(v);
            float s[3] = {0.0f, 0.0f, 0.0f};
            const int32_t* n = ring.Begin(v);
            for (int k = 0; k < count; ++k) {
                const float* qn = q.data() + 3 * static_cast<size_t>(n[k]);
                s[0] += qn[0];
                s[1] += qn[1];
                s[2] += qn[2];
            }
            // A vertex without neighbours gets p = 0 and b = -q from the divisor 1; its second
            // sweep skips both values.
            const float div = count < 2 ? 1.0f : static_cast<float>(count);
            for (int c = 0; c < 3; ++c) {
                p[i + c] = s[c] / div;
                b[i + c] = p[i + c] - q[i + c];
            }
        }
        // Sweep 2: back-correction. No vertex reads another's new position,
        // so the sweep writes q at once. A vertex without neighbours keeps
        // its place (the correction would divide by zero).
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int v = 0; v < nP; ++v) {
            const size_t i = 3 * static_cast<size_t>(v);
            const int count = ring.Count(v);
            if (count == 0) {
                moved[v] = 0.0;
                continue;
            }
            float sb[3] = {0.0f, 0.0f, 0.0f};
            const int32_t* n = ring.Begin(v);
            for (int k = 0; k < count; ++k) {
                const float* bn = b.data() + 3 * static_cast<size_t>(n[k]);
                sb[0] += bn[0];
                sb[1] += bn[1];
                sb[2] += bn[2];
            }
            // Half the weight goes to the vertex's own difference and half to the mean of its
            // neighbours' differences. With 4 neighbours w is 0.125.
            const float w = 0.5f / static_cast<float>(count);
            float d2 = 0.0f;
            for (int c = 0; c < 3; ++c) {
                // This equals q + 0.5 * (b - mean of the neighbours' b), so a region whose
                // differences are all alike stays in place instead of shrinking. With q = 0, p =
                // 1, b = 1 and four neighbour differences summing to 0.8, next is 1 - (0.5 + 0.1)
                // = 0.4.
                const float next = p[i + c] - (0.5f * b[i + c] + w * sb[c]);
                const float d = q[i + c] - next;
                d2 += d * d;
                q[i + c] = next;
            }
            moved[v] = std::sqrt(static_cast<double>(d2));
        }
        // Summed in index order so that any thread count gives the same stop.
        double sum = 0.0;
        for (int v = 0; v < nP; ++v)
            sum += moved[v];
        // Vertices without neighbours count in the mean with a displacement of zero. The divisor 1
        // covers a mesh without points.
        const double mean = sum / (nP < 2 ? 1.0 : static_cast<double>(nP));
        if (mean <= threshold)
            break;
        // The limit is tested after a pass has been applied, so at least one pass runs: a limit of
        // 0 allows one pass, a limit of 2 up to three.
        if (counter++ >= passLimit)
            break;
    }
    WritePositions(q, output.m_vPoints);
    FinishMovedMesh(output);
}

// Replaces each normal by the normalized sum of its neighbours' normals, its own left out. The
// starting normals are taken as stored in the input, not recomputed from the triangles.
void CORVASmoother::SmoothMeshNormals(CObjTriMesh& input, CObjTriMesh& output, int passes)
{
    orvena::platform::WaitCursor wait;
    if (!orvena::mesh::HasValidCorners(input)) {
        output = input;
        return;
    }
    OneRing ring;
    BuildOneRing(input, ring);
    const int nP = input.GetNumPoints();
    std::vector<float> src(3 * static_cast<size_t>(nP)), dst(src.size());
    for (int v = 0; v < nP; ++v) {
        src[3 * v] = input.m_vPoints[v].nx;
        src[3 * v + 1] = input.m_vPoints[v].ny;
        src[3 * v + 2] = input.m_vPoints[v].nz;
    }
    const int threads = PassThreads(static_cast<size_t>(nP));
    for (int pass = 0; pass < passes; ++pass) {
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int v = 0; v < nP; ++v) {
            const size_t i = 3 * static_cast<size_t>(v);
            const int count = ring.Count(v);
            // A vertex without neighbours keeps its normal, as its sum would be a zero vector
            // without direction.
            if (count == 0) {
                dst[i] = src[i];
                dst[i + 1] = src[i + 1];
                dst[i + 2] = src[i + 2];
                continue;
            }
            float sx = 0.0f, sy = 0.0f, sz = 0.0f;
            const int32_t* n = ring.Begin(v);
            for (int k = 0; k < count; ++k) {
                const float* q = src.data() + 3 * static_cast<size_t>(n[k]);
                sx += q[0];
                sy += q[1];
                sz += q[2];
            }
            // Dividing by the count is unnecessary because normalizing removes the length: (1, 0,
            // 0) and (0, 1, 0) sum to (1, 1, 0) and give about (0.707, 0.707, 0).
            m_pMathCore->Normalize(sx, sy, sz);
            dst[i] = sx;
            dst[i + 1] = sy;
            dst[i + 2] = sz;
        }
        std::swap(src, dst);
    }
    // The copy precedes the write-back so that it cannot replace the smoothed normals with the old
    // ones.
    output = input;
    for (int v = 0; v < nP; ++v) {
        output.m_vPoints[v].nx = src[3 * v];
        output.m_vPoints[v].ny = src[3 * v + 1];
        output.m_vPoints[v].nz = src[3 * v + 2];
    }
}
