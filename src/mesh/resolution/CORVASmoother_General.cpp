/*
 * Moves mesh vertices or cloud points towards the mean or median of their neighbours, over a
 * number of iterations. The input is copied to the output, positions go into flat float arrays of
 * three per point, and the neighbour sets are found once, from the input, and reused in each
 * iteration. The moves work on those arrays, so the normals stored in the output stay those of the
 * input until the positions are written back. On meshes a move can first be tested for folded
 * edges and thin corners; these tests read lower-numbered vertices from one array and the others
 * from a second, so they depend on index order. The adjacency must therefore be current before the
 * first test, and the tested loops run serially in ascending order.
 */
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/resolution/DependentPasses.h"
#include "mesh/resolution/SmootherSupport.h"
#include "mesh/resolution/VertexCurvature.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CORVAEditFunc.h"

namespace passes = orvena::mesh::passes;
using orvena::mesh::smoothing::BuildOneRing;
using orvena::mesh::smoothing::FinishMovedMesh;
using orvena::mesh::smoothing::OneRing;
using orvena::mesh::smoothing::PassThreads;
using orvena::mesh::smoothing::ReadPositions;
using orvena::mesh::smoothing::WritePositions;

namespace {

// The neighbour table of the general smoothers: the neighbours of i are the
// vertices (or points) index[offsets[i]] .. index[offsets[i + 1] - 1], read
// from `source` (three floats each), which is either the current positions
// or the fixed input positions.
struct NeighbourTable {
    // Holds one entry more than there are points and starts at 0; two equal entries in a row mean
    // a point without neighbours. With {0, 2, 2, 5}, point 1 has none and point 2 owns index[2] to
    // index[4]. The last entry is the total number of neighbours, which has to fit an int32.
    std::vector<int32_t> offsets;
    std::vector<int32_t> index;
};

// Radius neighbourhoods through a cloud grid of 3 × the average point
// distance over `cloud`, with each point's own position and normal.
void GatherRadiusNeighbours(CObjPtCloud& cloud, float radius, float minDot, NeighbourTable& table)
{
    const int n = cloud.GetNumPoints();
    // Zeros for all n + 1 entries give an empty cloud the valid table {0}, from which AveragePass
    // derives n = 0.
    table.offsets.assign(static_cast<size_t>(n) + 1, 0);
    table.index.clear();
    // The 20 per point is only a starting capacity to save reallocations; a denser neighbourhood
    // makes the vector grow.
    table.index.reserve(20 * static_cast<size_t>(n));
    if (n == 0)
        return;
    cloud.ComputeBoundingBox();
    const float spacing = cloud.GetAveragePointDistance();
    // Without a grid the loop below finds nothing, all offsets stay 0 and the smoothers leave
    // every point where it is.
    CORVACloudGrid* grid = cloud.GetCloudGrid(CORVASmoother::CloudGridCellFactor * spacing);
    std::vector<CORVAPt*> found;
    const CORVAPt* base = cloud.m_vPoints.data();
    for (int i = 0; i < n; ++i) {
        const CORVAPt& p = cloud.m_vPoints[i];
        found.clear();
        if (grid)
            grid->GetPointsInRadiusWithNormal(p.x, p.y, p.z, p.nx, p.ny, p.nz, found, radius, minDot);
        // The subtraction gives an index only because the found pointers point into
        // cloud.m_vPoints. Storing indices also lets the table outlive the cloud it was built
        // from, and lets it address any array in the same order.
        for (const CORVAPt* q : found)
            table.index.push_back(static_cast<int32_t>(q - base));
        // Written for points without neighbours too, so that the next point's range starts where
        // this one ends.
        table.offsets[i + 1] = static_cast<int32_t>(table.index.size());
    }
}

// Neighbour average of point i into q: per-coordinate median (element
// count / 2 of the sorted values) or mean. False, q untouched, without
// neighbours.
bool NeighbourAverage(const NeighbourTable& table, const std::vector<float>& source, int i, bool median,
                      std::vector<float>& scratch, float* q)
{
    const int first = table.offsets[i];
    const int count = table.offsets[i + 1] - first;
    if (count == 0)
        return false;
    if (median) {
        // The buffer comes from the caller so that its memory is reused from point to point; it
        // must not be shared between threads.
        scratch.resize(static_cast<size_t>(count));
        for (int c = 0; c < 3; ++c) {
            for (int k = 0; k < count; ++k)
                scratch[k] = source[3 * static_cast<size_t>(table.index[first + k]) + c];
            // nth_element reorders the buffer, which is why it is refilled for each coordinate. An
            // even count takes the upper of the two middle values: 9, 1, 5, 2 gives index 2 of the
            // sorted order, that is 5. As x, y and z are chosen separately, the result need not be
            // the position of one of the neighbours.
            std::nth_element(scratch.begin(), scratch.begin() + count / 2, scratch.end());
            q[c] = scratch[count / 2];
        }
        return true;
    }
    float s[3] = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < count; ++k) {
        const float* p = source.data() + 3 * static_cast<size_t>(table.index[first + k]);
        s[0] += p[0];
        s[1] += p[1];
        s[2] += p[2];
    }
    for (int c = 0; c < 3; ++c)
        q[c] = s[c] / static_cast<float>(count);
    return true;
}

// Pass 1 of an iteration: averages q and differences b = q - p of every
// point; a point without neighbours gets q = p, b = 0.
void AveragePass(const NeighbourTable& table, const std::vector<float>& source, const std::vector<float>& current,
                 bool median, std::vector<float>& q, std::vector<float>& b, int threads)
{
    // The number of points comes from the table, so q, b and current must already hold 3 * n
    // floats.
    const int n = static_cast<int>(table.offsets.size()) - 1;
#pragma omp parallel num_threads(threads)
    {
        // One buffer per thread, declared inside the parallel region, since the median overwrites
        // it.
        std::vector<float> scratch;
#pragma omp for schedule(static)
        // Each i writes only its own three slots of q and b, so no locking is needed. The region
        // ends with a barrier: all differences are complete before pass 2 reads those of the
        // neighbours.
        for (int i = 0; i < n; ++i) {
            const size_t o = 3 * static_cast<size_t>(i);
            // Falling back to the current position makes b zero below, so an isolated point adds
            // no correction to the sums of others.
            if (!NeighbourAverage(table, source, i, median, scratch, q.data() + o)) {
                q[o] = current[o];
                q[o + 1] = current[o + 1];
                q[o + 2] = current[o + 2];
            }
            for (int c = 0; c < 3; ++c)
                b[o + c] = q[o + c] - current[o + c];
        }
    }
}

// Candidate of point i in pass 2 (before the normal-line projection):
// q_i, back-corrected with the differences of the neighbours when asked;
// ownWeight is 0.5 for meshes and 0 for clouds.
void Candidate(const NeighbourTable& table, const std::vector<float>& q, const std::vector<float>& b, int i,
               bool nonShrinking, float ownWeight, float* out)
{
    const size_t o = 3 * static_cast<size_t>(i);
    out[0] = q[o];
    out[1] = q[o + 1];
    out[2] = q[o + 2];
    const int first = table.offsets[i];
    const int count = table.offsets[i + 1] - first;
    // Besides ending the plain case, this keeps a count of 0 away from the division below.
    if (!nonShrinking || count == 0)
        return;
    float sb[3] = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < count; ++k) {
        const float* bj = b.data() + 3 * static_cast<size_t>(table.index[first + k]);
        sb[0] += bj[0];
        sb[1] += bj[1];
        sb[2] += bj[2];
    }
    // The weights add up to 1. With ownWeight 0.5 and 4 neighbours, each neighbour weighs 0.125;
    // with ownWeight 0 each weighs 0.25. If a point and its neighbours all have the same
    // difference d, the result is q - d, the old position, so a shift common to the neighbourhood
    // is cancelled. With p = 0, q = 1, own b = 1 and a neighbour sum of 2, the 0.5 case gives 1 -
    // (0.5 + 0.25) = 0.25.
    const float w = (1.0f - ownWeight) / static_cast<float>(count);
    for (int c = 0; c < 3; ++c)
        out[c] = q[o + c] - (ownWeight * b[o + c] + w * sb[c]);
}

// Normals of the points as x, y, z triples.
void ReadNormals(const std::vector<CORVAPt>& points, std::vector<float>& out)
{
    out.resize(3 * points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        out[3 * i] = points[i].nx;
        out[3 * i + 1] = points[i].ny;
        out[3 * i + 2] = points[i].nz;
    }
}

// Final limit: no point farther than maxDisplacement from its input position.
void LimitDisplacement(const std::vector<float>& start, float maxDisplacement, std::vector<float>& current)
{
    // A negative limit means no limit, whereas 0 puts every moved point back on its input
    // position.
    if (maxDisplacement < 0.0f)
        return;
    const size_t n = start.size() / 3;
    const float max2 = maxDisplacement * maxDisplacement;
    for (size_t i = 0; i < n; ++i) {
        float e[3] = {current[3 * i] - start[3 * i], current[3 * i + 1] - start[3 * i + 1],
                      current[3 * i + 2] - start[3 * i + 2]};
        const float l2 = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
        // Comparing squares avoids a root for points within the limit, and l2 > max2 guarantees a
        // divisor above 0. With a limit of 1 and an offset of (3, 0, 4), l2 is 25, s is 0.2 and
        // the offset becomes (0.6, 0, 0.8): same direction, length 1.
        if (l2 > max2) {
            const float s = maxDisplacement / std::sqrt(l2);
            for (int c = 0; c < 3; ++c)
                current[3 * i + c] = start[3 * i + c] + e[c] * s;
        }
    }
}

// The application is optional; without one the text is dropped.
void SetStatus(CORVAApp* app, const std::string& text)
{
    if (app)
        app->SetStatusText(text, 0);
}

}   // namespace

// Iterates in one of two ways. With neither a topology check nor back-correction, the vertices
// alternate between two buffers; otherwise each iteration is a full AveragePass followed by moves
// from q and b. With edgeNeighbours set, radius and minNormalDot are not used. The return value is
// 0 even when the corners are invalid, and output is then a plain copy of the input.
int CORVASmoother::SmoothMeshGeneral(CObjTriMesh& input, CObjTriMesh& output, float radius, int iterations,
                                     float maxDisplacement, float minNormalDot, int alongNormals, int nonShrinking,
                                     uint8_t median, uint8_t edgeNeighbours, int topologyCheck)
{
    // The 0 is only a placeholder: the timer is passed on only where a monitor exists.
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : 0;
    SetStatus(m_pApp, "Preparing...");
    output = input;
    if (!orvena::mesh::HasValidCorners(output)) {
        SetStatus(m_pApp, "Ready");
        return 0;
    }
    std::vector<float> start, current;
    ReadPositions(output.m_vPoints, start);
    current = start;
    // The positions CheckVertexMove reads for vertices numbered below the one being moved. It is
    // changed together with current in the checked branch, so the two stay equal there.
    std::vector<float> accepted = start;
    const int nP = output.GetNumPoints();
    orvena::mesh::EnsureAdjacency(output);
    for (int v = 0; v < nP; ++v)
        output.m_vPoints[v].tag = v;

    NeighbourTable table;
    if (edgeNeighbours) {
        OneRing ring;
        BuildOneRing(output, ring);
        // The ring is local and not needed again, so its arrays are moved instead of copied.
        table.offsets = std::move(ring.offsets);
        table.index = std::move(ring.ring);
    } else {
        CObjPtCloud copy;
        // The indices found in this cloud are used as vertex indices, so the copy must keep the
        // order of the vertices. The cloud itself can go at the end of the block.
        output.CopyVerticesToCloud(copy);
        GatherRadiusNeighbours(copy, radius, minNormalDot, table);
    }
    // Edge neighbours are read at their current positions, radius
    // neighbours at their input positions in every iteration.
    const std::vector<float>& source = edgeNeighbours ? current : start;
    if (m_pMonitor)
        m_pMonitor->StopTimer(timer, "Calculate Neighbors");

    std::vector<float> q(3 * static_cast<size_t>(nP)), b(q.size()), next(q.size());
    const int threads = PassThreads(static_cast<size_t>(nP));
    // The status and log lines of the one-team iterations 1 .. upTo, those
    // not shown yet; each after the first closes the one before with its
    // timer line.
    int shown = 0;
    // Can be called with any count, in any order: `shown` only grows, so no iteration is printed
    // twice. A call with 1 and then one with 3 prints iteration 1, then 2 and 3, each of these two
    // preceded by a timer line. The last iteration's timer line is left to the caller.
    const auto showIterations = [&](int upTo) {
        for (; shown < upTo; ++shown) {
            if (shown > 0 && m_pMonitor)
                m_pMonitor->StopTimer(timer, "Full Iteration");
            const std::string line = StrPrintf("Iteration: %d\n", shown + 1);
            SetStatus(m_pApp, line);
            if (m_pMonitor)
                m_pMonitor->Log(line);
        }
    };
    // Foot of the candidate on the line through the vertex's position `l`
    // along its (input) normal.
    const auto project = [&](int i, const float* l, float* cand) {
        // The dot product is not divided by the squared normal length, so the foot is exact for
        // unit normals. With l at the origin, normal (0, 0, 1) and candidate (1, 2, 3), t is 3 and
        // the foot (0, 0, 3). The normals are fixed during the iterations, so repeated steps stay
        // on one line through the input position.
        const CORVAPt& p = output.m_vPoints[i];
        const float t = (cand[0] - l[0]) * p.nx + (cand[1] - l[1]) * p.ny + (cand[2] - l[2]) * p.nz;
        cand[0] = l[0] + t * p.nx;
        cand[1] = l[1] + t * p.ny;
        cand[2] = l[2] + t * p.nz;
    };
    // Back-correction needs the finished differences of all neighbours, and the topology check
    // needs a serial order; either one rules out this branch. Zero iterations go to the other
    // branch, whose loop then does nothing.
    if (!topologyCheck && !nonShrinking && iterations > 0) {
        // Without back-correction a vertex needs only its own average, from
        // the positions of the iteration before: the iterations take turns
        // over two buffers in one team, each stretch of vertices waiting
        // only for the stretches it reads (its edge neighbours') and those
        // that read it.
        std::vector<float>* buffers[2] = {&current, &next};
        // Radius neighbours are read from start, which nobody writes, so their visitor reports no
        // dependencies at all.
        const passes::CChunkDependencies dependencies =
            edgeNeighbours ? passes::ChunkDependenciesOf(nP, threads,
                                                         [&](int64_t i, auto&& visit) {
                                                             for (int32_t k = table.offsets[static_cast<size_t>(i)];
                                                                  k < table.offsets[static_cast<size_t>(i) + 1]; ++k)
                                                                 visit(table.index[static_cast<size_t>(k)]);
                                                         })
                           : passes::ChunkDependenciesOf(nP, threads, [](int64_t, auto&&) {});
        // One median buffer per thread, picked by thread number in the sweep; there must be at
        // least as many as the team has threads.
        std::vector<std::vector<float>> scratches(static_cast<size_t>(std::max(1, threads)));
        const auto sweep = [&](int it, int64_t begin, int64_t end) {
            // Passes count from 0 here: pass 0 reads current and writes next, pass 1 reads next
            // and writes current, and so on.
            const std::vector<float>& from = *buffers[it % 2];
            std::vector<float>& to = *buffers[(it + 1) % 2];
            const std::vector<float>& neighbours = edgeNeighbours ? from : start;
            std::vector<float>& scratch = scratches[static_cast<size_t>(omp_get_thread_num())];
            for (int i = static_cast<int>(begin); i < static_cast<int>(end); ++i) {
                float* cand = to.data() + 3 * static_cast<size_t>(i);
                const float* l = from.data() + 3 * static_cast<size_t>(i);
                // The position has to be copied even though the vertex does not move: the target
                // buffer still holds the zeros it was created with or the values of an earlier
                // pass.
                if (!NeighbourAverage(table, neighbours, i, median != 0, scratch, cand)) {
                    for (int c = 0; c < 3; ++c)
                        cand[c] = l[c];
                    continue;
                }
                if (alongNormals)
                    project(i, l, cand);
            }
        };
        int completed = 0;
        const int status = passes::RunPasses(
            threads, nP, dependencies, 0, iterations, sweep, [&](int it) { showIterations(it + 1); }, completed);
        // Only memory can fail (the waits' lists or a median's scratch); the
        // iterations left half done are no result.
        if (status != 0)
            throw std::bad_alloc();
        // Prints whatever the progress callback has not shown yet, so that the log is complete
        // before the last timer line.
        showIterations(iterations);
        if (m_pMonitor)
            m_pMonitor->StopTimer(timer, "Full Iteration");
        // After an odd number of passes the result lies in next: three passes go current, next,
        // current, next. The swap puts it where the common ending expects it.
        if (iterations % 2 != 0)
            current.swap(next);
    } else {
        for (int it = 1; it <= iterations; ++it) {
            const std::string line = StrPrintf("Iteration: %d\n", it);
            SetStatus(m_pApp, line);
            if (m_pMonitor)
                m_pMonitor->Log(line);
            // Must finish before the first vertex moves, since source may be current itself. All q
            // and b of an iteration thus come from the same state.
            AveragePass(table, source, current, median != 0, q, b, threads);
            if (topologyCheck) {
                // Serial: each check reads the moves accepted earlier in the pass.
                for (int i = 0; i < nP; ++i) {
                    if (table.offsets[i + 1] == table.offsets[i])
                        continue;
                    float cand[3];
                    Candidate(table, q, b, i, nonShrinking != 0, 0.5f, cand);
                    if (alongNormals)
                        project(i, current.data() + 3 * static_cast<size_t>(i), cand);
                    // A refused vertex keeps its position and gets a new candidate in the next
                    // iteration.
                    if (CheckVertexMove(output, i, cand, start.data(), accepted.data()) == 0)
                        for (int c = 0; c < 3; ++c)
                            accepted[3 * i + c] = current[3 * i + c] = cand[c];
                }
            } else {
#pragma omp parallel for schedule(static) num_threads(threads)
                // Can run in parallel because a candidate reads only q and b, and the projection
                // only the vertex's own position and normal; no iteration reads a position that
                // another one writes.
                for (int i = 0; i < nP; ++i) {
                    if (table.offsets[i + 1] == table.offsets[i])
                        continue;
                    float cand[3];
                    Candidate(table, q, b, i, nonShrinking != 0, 0.5f, cand);
                    if (alongNormals)
                        project(i, current.data() + 3 * static_cast<size_t>(i), cand);
                    for (int c = 0; c < 3; ++c)
                        current[3 * i + c] = cand[c];
                }
            }
            if (m_pMonitor)
                m_pMonitor->StopTimer(timer, "Full Iteration");
        }
    }
    // Applied once, after the last iteration and against the input positions, so vertices may be
    // farther away in between.
    LimitDisplacement(start, maxDisplacement, current);
    // Not earlier: until here the mesh points still carry the input data that the projection uses.
    // FinishMovedMesh then works on the moved positions.
    WritePositions(current, output.m_vPoints);
    FinishMovedMesh(output);
    SetStatus(m_pApp, "Ready");
    return 0;
}

// The neighbour sets are those of the input, but they are averaged at their current positions, so
// smoothing spreads further with each iteration. There is no topology to check, and
// back-correction uses the neighbours' differences alone.
int CORVASmoother::SmoothCloudGeneral(CObjPtCloud& input, CObjPtCloud& output, float radius, int iterations,
                                      float maxDisplacement, float minNormalDot, int alongNormals, int nonShrinking,
                                      uint8_t median)
{
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : 0;
    SetStatus(m_pApp, "Preparing...");
    output = input;
    const int n = output.GetNumPoints();
    std::vector<float> start, current;
    ReadPositions(output.m_vPoints, start);
    current = start;
    std::vector<float> startNormals;
    // Kept as packed triples because the projection below takes a pointer to three consecutive
    // floats.
    ReadNormals(output.m_vPoints, startNormals);
    NeighbourTable table;
    GatherRadiusNeighbours(output, radius, minNormalDot, table);
    if (m_pMonitor)
        m_pMonitor->StopTimer(timer, "Calculate Neighbors");

    std::vector<float> q(3 * static_cast<size_t>(n)), b(q.size());
    const int threads = PassThreads(static_cast<size_t>(n));
    for (int it = 1; it <= iterations; ++it) {
        const std::string line = StrPrintf("Iteration: %d\n", it);
        SetStatus(m_pApp, line);
        if (m_pMonitor)
            m_pMonitor->Log(line);
        // The neighbours are the output's points: current positions.
        AveragePass(table, current, current, median != 0, q, b, threads);
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int i = 0; i < n; ++i) {
            // Leaves current untouched, which matches the q = p that AveragePass stored for such a
            // point.
            if (table.offsets[i + 1] == table.offsets[i])
                continue;
            float cand[3];
            Candidate(table, q, b, i, nonShrinking != 0, 0.0f, cand);
            if (alongNormals) {
                float t, foot[3];
                // The line runs through the input position, not the current one, so rounding over
                // many iterations cannot make a point drift off its line.
                m_pMathCore->ProjectPointOnLine(cand, start.data() + 3 * static_cast<size_t>(i),
                                                startNormals.data() + 3 * static_cast<size_t>(i), &t, foot);
                cand[0] = foot[0];
                cand[1] = foot[1];
                cand[2] = foot[2];
            }
            for (int c = 0; c < 3; ++c)
                current[3 * i + c] = cand[c];
        }
        if (m_pMonitor)
            m_pMonitor->StopTimer(timer, "Full Iteration");
    }
    LimitDisplacement(start, maxDisplacement, current);
    for (int i = 0; i < n; ++i) {
        output.m_vPoints[i].x = current[3 * i];
        output.m_vPoints[i].y = current[3 * i + 1];
        output.m_vPoints[i].z = current[3 * i + 2];
    }
    // The box, the average distance and the search grids belong to the old positions;
    // GatherRadiusNeighbours asked for the grid on this very cloud. They are renewed or dropped
    // only after the points have moved.
    output.ComputeBoundingBox();
    output.m_fAvgPointDistance = -1.0f;
    output.DeleteSearchGrids();
    return 0;
}

namespace {

// Position of corner c for the checks: from `second` below a, else `first`;
// a's own corner is the candidate when one is given.
const float* CornerPosition(int c, int a, const float* candidate, const float* first, const float* second)
{
    if (c == a && candidate)
        return candidate;
    // For a = 5, corner 3 is read from second and corner 8 from first; corner 5 also comes from
    // first when no candidate is given. This mimics a sweep in index order, in which the lower
    // vertices have already had their turn.
    return (c < a ? second : first) + 3 * static_cast<size_t>(c);
}

}   // namespace

// Returns 0 when the move is acceptable and -1 when two adjacent triangles would fold too sharply.
// A missing adjacency or an index out of range gives -1 as well, so a move that cannot be checked
// is refused.
int CORVASmoother::CheckEdgeFolds(CObjTriMesh& mesh, int a, const float* candidate, const float* first,
                                  const float* second)
{
    const CORVAMeshEdges* edges = orvena::mesh::CurrentAdjacency(mesh);
    if (!edges || a < 0 || a >= mesh.GetNumPoints())
        return -1;
    CORVAMeshTri* const* list = nullptr;
    const int count = edges->GetVertexTriangleList(a, list);
    for (int i = 0; i < count; ++i) {
        const CORVAMeshTri& r = *list[i];
        const int slot = r.CornerSlot(a);
        if (slot < 0)
            return -1;
        const int32_t s = edges->GetNeighbourIndex(mesh.GetTriangleIndex(&r), slot);
        // No triangle lies across this edge, so there is no fold to measure.
        if (s < 0)
            continue;
        const CORVAMeshTri& other = mesh.m_vTriangles[s];
        float nr[3], ns[3];
        // Both normals use the same corner rule, so a neighbour that also contains the vertex is
        // measured with the candidate too.
        m_pMathCore->ComputeTriangleNormal(CornerPosition(r.i0, a, candidate, first, second),
                                           CornerPosition(r.i1, a, candidate, first, second),
                                           CornerPosition(r.i2, a, candidate, first, second), nr);
        m_pMathCore->ComputeTriangleNormal(CornerPosition(other.i0, a, candidate, first, second),
                                           CornerPosition(other.i1, a, candidate, first, second),
                                           CornerPosition(other.i2, a, candidate, first, second), ns);
        if (m_pMathCore->AngleBetweenVectors(nr, ns) > MaxFoldAngle)
            return -1;
    }
    return 0;
}

// Both tests must pass; the angles are measured only if no edge folds. The result is 0 for an
// acceptable move, -1 otherwise.
int CORVASmoother::CheckVertexMove(CObjTriMesh& mesh, int a, const float* candidate, const float* first,
                                   const float* second)
{
    if (CheckEdgeFolds(mesh, a, candidate, first, second) != 0)
        return -1;
    return CheckVertexAngles(mesh, a, candidate, first, second);
}

int CORVASmoother::CheckVertexAngles(CObjTriMesh& mesh, int a, const float* candidate, const float* first,
                                     const float* second)
{
    const CORVAMeshEdges* edges = orvena::mesh::CurrentAdjacency(mesh);
    if (!edges || a < 0 || a >= mesh.GetNumPoints())
        return -1;
    // The list is not local and is refilled on every call, so clear it first and do not share it
    // between concurrent checks.
    vertexTriangles.clear();
    edges->GetVertexTriangles(a, vertexTriangles);
    for (const CORVAMeshTri* tri : vertexTriangles) {
        // Passing no candidate gives the angle before the move, with the vertex itself at its
        // position in first.
        const float alpha0 = m_pMathCore->AngleAtVertex(CornerPosition(tri->i0, a, nullptr, first, second),
                                                        CornerPosition(tri->i1, a, nullptr, first, second),
                                                        CornerPosition(tri->i2, a, nullptr, first, second));
        const float alpha1 = m_pMathCore->AngleAtVertex(CornerPosition(tri->i0, a, candidate, first, second),
                                                        CornerPosition(tri->i1, a, candidate, first, second),
                                                        CornerPosition(tri->i2, a, candidate, first, second));
        // A corner below the minimum is accepted if the move widens it, so that thin triangles can
        // still improve. For a minimum m, going from 0.5m to 0.7m passes, 0.7m to 0.5m is refused,
        // and 3m to 2m passes because it stays above m.
        if (!(alpha1 > alpha0) && alpha1 < MinCornerAngle)
            return -1;
    }
    return 0;
}

// Selects vertices once by the curvature of the input and moves only those, each to the mean of
// the points within radius, if CheckVertexMove agrees. The two returns of -1 come before output is
// assigned, so it is left as it was.
int CORVASmoother::SmoothHighCurvatureVertices(CObjTriMesh& input, CObjTriMesh& output, int passes, float radius,
                                               float threshold)
{
    if (!orvena::mesh::HasValidCorners(input))
        return -1;
    std::vector<float> curvature;
    // A negative radius takes the one-ring, a negative clamp means none.
    if (orvena::mesh::ComputeVertexCurvatures(input, curvature, -1.0f, -1.0f) < 0) {
        if (m_pMonitor)
            m_pMonitor->Log("Smooth high curvature: no curvature estimate\n");
        return -1;
    }
    const int nP = input.GetNumPoints();
    std::vector<uint8_t> selected(static_cast<size_t>(nP), 0);
    // The absolute value selects strong curvature of either sign; a value equal to the threshold
    // counts.
    for (int v = 0; v < nP; ++v)
        selected[v] = std::fabs(curvature[v]) >= threshold ? 1 : 0;

    CObjPtCloud cloud;
    CORVAEditFunc().CopyMeshPointsToCloud(input, cloud);
    CORVACloudGrid* grid = cloud.GetCloudGrid(CloudGridCellFactor * cloud.GetAveragePointDistance());
    // Offsets from this pointer serve as vertex indices into src, so the cloud must hold the
    // points in vertex order and must not be resized while the grid is in use.
    const CORVAPt* cloudBase = cloud.m_vPoints.data();

    std::vector<float> start, src, dst;
    ReadPositions(input.m_vPoints, start);
    src = start;
    dst = start;
    for (int v = 0; v < nP; ++v)
        if (selected[v] && m_pView)
            m_pView->AddMarkerPoint(start.data() + 3 * static_cast<size_t>(v), MarkerPointSize, MarkerSelectedPalette);

    // Without current adjacency CheckEdgeFolds refuses each candidate and no vertex would move.
    orvena::mesh::EnsureAdjacency(input);
    std::vector<CORVAPt*> found;
    for (int pass = 0; pass < passes; ++pass) {
        for (int v = 0; v < nP; ++v) {
            float* out = dst.data() + 3 * static_cast<size_t>(v);
            const float* own = src.data() + 3 * static_cast<size_t>(v);
            // After a swap dst holds positions from an earlier pass, so the own position is
            // carried over first; each skip or refusal below relies on it. Later checks also read
            // this slot as the position of a lower-numbered vertex.
            out[0] = own[0];
            out[1] = own[1];
            out[2] = own[2];
            if (!selected[v] || !grid)
                continue;
            found.clear();
            // The search starts from the input position in a grid of input positions, so a vertex
            // has the same neighbours in every pass; only the averaged coordinates change.
            const float* p0 = start.data() + 3 * static_cast<size_t>(v);
            grid->GetPointsInRadius(p0[0], p0[1], p0[2], found, radius);
            if (found.empty())
                continue;
            float cand[3] = {0.0f, 0.0f, 0.0f};
            for (const CORVAPt* q : found) {
                const float* qs = src.data() + 3 * static_cast<size_t>(q - cloudBase);
                cand[0] += qs[0];
                cand[1] += qs[1];
                cand[2] += qs[2];
            }
            for (float& c : cand)
                c /= static_cast<float>(found.size());
            // The mean uses src alone, while the check takes lower vertices from dst, where this
            // pass has already settled them. It thus tests the shape that is really being built.
            if (CheckVertexMove(input, v, cand, src.data(), dst.data()) == 0) {
                out[0] = cand[0];
                out[1] = cand[1];
                out[2] = cand[2];
            }
        }
        // Leaves the newest positions in src, which is therefore the result after any number of
        // passes, including none.
        std::swap(src, dst);
    }
    output = input;
    WritePositions(src, output.m_vPoints);
    for (int v = 0; v < nP; ++v)
        if (selected[v] && m_pView)
            m_pView->AddMarkerPoint(src.data() + 3 * static_cast<size_t>(v), MarkerPointSize, MarkerMovedPalette);
    FinishMovedMesh(output);
    return 0;
}

// Uses the mean with back-correction throughout and keeps each point on the line along its input
// normal. The normals and tags are averaged only after the last move, over the same neighbour
// sets. A negative limit means unlimited displacement.
int CORVASmoother::SmoothCloudAndNormals(CObjPtCloud& input, float radius, int iterations, float limit,
                                         float minNormalDot, CObjPtCloud& output)
{
    output = input;
    const int n = output.GetNumPoints();
    // The input positions and normals: the lines the points move on and the
    // centres of the limit (the output may be the input itself).
    std::vector<float> start, current;
    ReadPositions(output.m_vPoints, start);
    current = start;
    std::vector<float> startNormals;
    ReadNormals(output.m_vPoints, startNormals);
    NeighbourTable table;
    GatherRadiusNeighbours(output, radius, minNormalDot, table);

    std::vector<float> q(3 * static_cast<size_t>(n)), b(q.size());
    const int threads = PassThreads(static_cast<size_t>(n));
    for (int it = 0; it < iterations; ++it) {
        AveragePass(table, current, current, false, q, b, threads);
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int i = 0; i < n; ++i) {
            // A point without neighbours has no mean to move to: it stays.
            if (table.offsets[i + 1] == table.offsets[i])
                continue;
            float cand[3], t, foot[3];
            Candidate(table, q, b, i, true, 0.0f, cand);
            m_pMathCore->ProjectPointOnLine(cand, start.data() + 3 * static_cast<size_t>(i),
                                            startNormals.data() + 3 * static_cast<size_t>(i), &t, foot);
            for (int c = 0; c < 3; ++c)
                current[3 * static_cast<size_t>(i) + c] = foot[c];
        }
    }
    LimitDisplacement(start, limit, current);
    WritePositions(current, output.m_vPoints);

    // Normals and tags in index order, in place: a point reads the renewed
    // values of its lower neighbours. A point without neighbours keeps both.
    for (int i = 0; i < n; ++i) {
        // The table still describes the neighbourhoods of the input positions. Because the loop
        // reads values it has already renewed, running it in parallel or in another order would
        // change the result.
        const int first = table.offsets[i];
        const int count = table.offsets[i + 1] - first;
        if (count == 0)
            continue;
        double s[3] = {0.0, 0.0, 0.0};
        // 64 bits, so that adding many int32 tags does not overflow.
        int64_t tags = 0;
        for (int k = 0; k < count; ++k) {
            const CORVAPt& p = output.m_vPoints[table.index[first + k]];
            s[0] += p.nx;
            s[1] += p.ny;
            s[2] += p.nz;
            tags += p.tag;
        }
        const double l = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        CORVAPt& p = output.m_vPoints[i];
        // Opposite normals such as (0, 0, 1) and (0, 0, -1) cancel to length 0; the normal then
        // becomes zero instead of being divided by 0.
        if (l > 0.0) {
            p.nx = static_cast<float>(s[0] / l);
            p.ny = static_cast<float>(s[1] / l);
            p.nz = static_cast<float>(s[2] / l);
        } else {
            p.nx = p.ny = p.nz = 0.0f;
        }
        // Integer division drops the fraction: tags 1, 2 and 2 add up to 5, and 5 / 3 gives 1.
        p.tag = static_cast<int32_t>(tags / count);
    }
    output.ComputeBoundingBox();
    output.m_fAvgPointDistance = -1.0f;
    output.DeleteSearchGrids();
    return 0;
}
