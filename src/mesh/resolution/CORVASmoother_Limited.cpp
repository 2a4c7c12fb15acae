#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/CCancelException.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/resolution/SmootherSupport.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"

using orvena::mesh::smoothing::BuildOneRing;
using orvena::mesh::smoothing::FinishMovedMesh;
using orvena::mesh::smoothing::MarkFreeVertices;
using orvena::mesh::smoothing::OneRing;
using orvena::mesh::smoothing::PassThreads;

namespace {

// Shared status of the iterations: 0 while all is well, 3 after Escape or a
// failure in any loop step.
constexpr int StatusFailed = 3;

// Loop steps (vertices) a thread takes between two looks at the status and
// two progress reports. Each vertex is computed on its own, so the size
// changes nothing but how soon the team stops after Escape.
constexpr int StepChunk = 1024;

// Iterations of one parallel region (see IterationTeam).
constexpr int BlockIterations = 64;

// Progress of the preparation and where the iterations start from.
constexpr int PreparedProgress = 100;

struct HCOptions {
    int iterations = 0;
    // > 0: new positions are pulled back to within this of the input
    // triangles around the vertex.
    float limit = 0.0f;
    bool backCorrection = false;
    // A step against the input vertex normal keeps only its tangent part.
    bool outward = false;
    // Progress at the end of the iterations (per mille).
    int progressEnd = 1000;
};

// Runs the iterations on the team in one parallel region. Each iteration is
// two phases over the vertices, each phase cut into chunks; the chunks of
// all phases go out in order, and a chunk starts only once every chunk of
// the phase before has settled (run or skipped), so phase 1 of an iteration
// ends before its phase 2 writes, and phase 2 before the next phase 1 reads.
// Unlike a barrier at the end of each phase this waits only for unfinished
// chunks: a thread that the system has put aside while it holds none holds
// nobody up. Each vertex of a phase is computed on its own, so the result
// does not depend on the team or on who takes which chunk.
//
// Every chunk first reads the status (after a flush) and does nothing once it
// is set; it counts its steps in the program's critical section, where it
// also merges its largest move into the iteration's. Thread 0 alone turns the
// count into progress and throws CCancelException on Escape; any exception
// of a chunk becomes status 3. The first chunk of an iteration after the
// first compares the iteration before with the threshold and ends the run
// once it has converged.
class IterationTeam {
public:
    IterationTeam(CORVAApp* app, int threads, int vertices, int iterations, int progressEnd, double threshold)
        : m_pApp(app),
          m_nThreads(threads),
          m_nVertices(vertices),
          m_nIterations(std::max(0, iterations)),
          m_nProgressEnd(progressEnd),
          m_dThreshold(threshold),
          m_nTotalSteps(static_cast<int64_t>(m_nIterations) * 2 * vertices),
          m_nChunks(std::max(1, (vertices + StepChunk - 1) / StepChunk)),
          m_nBlock(std::min(m_nIterations, BlockIterations)),
          m_vLargest(static_cast<size_t>(m_nBlock), 0.0f),
          m_settled(new std::atomic<int>[2 * static_cast<size_t>(m_nBlock)])
    {
    }

    // mean(begin, end) and move(begin, end, largest) over vertex ranges. The
    // iterations run in blocks of at most BlockIterations, one parallel
    // region each, so that the bookkeeping stays small for any count.
    template <class Mean, class Move>
    void Run(Mean&& mean, Move&& move)
    {
        for (int first = 0; first < m_nIterations; first += m_nBlock) {
            if (first > 0) {
                if (m_nStatus != 0 || m_converged.load() >= 0)
                    return;
                if (m_dThreshold > static_cast<double>(m_vLargest[m_nBlock - 1])) {
                    m_converged.store(first - 1);
                    return;
                }
            }
            m_nBlockFirst = first;
            RunBlock(first, std::min(m_nBlock, m_nIterations - first), mean, move);
        }
    }

    int Status() const { return m_nStatus; }
    // The iteration that met the threshold, or -1.
    int ConvergedAt() const { return m_converged.load(); }
    // The largest move of an iteration of the last block run, or of the one
    // just before it (0 before any).
    float Largest(int iteration) const
    {
        const int slot = iteration - m_nBlockFirst;
        if (iteration < 0 || m_nBlock == 0)
            return 0.0f;
        return slot >= 0 ? m_vLargest[slot] : m_vLargest[m_nBlock - 1];
    }
private:
    template <class Mean, class Move>
    void RunBlock(int firstIteration, int count, Mean& mean, Move& move)
    {
        const int64_t passes = 2 * static_cast<int64_t>(count);
        for (int64_t k = 0; k < passes; ++k)
            m_settled[k].store(0, std::memory_order_relaxed);
        std::fill(m_vLargest.begin(), m_vLargest.end(), 0.0f);
        std::atomic<int64_t> next{0};
#pragma omp parallel num_threads(m_nThreads)
        {
            for (;;) {
                const int64_t item = next.fetch_add(1, std::memory_order_relaxed);
                const int64_t pass = item / m_nChunks;
                if (pass >= passes)
                    break;
                if (pass > 0)
                    WaitForPass(pass - 1);
                const int slot = static_cast<int>(pass / 2);
                if (pass % 2 == 0 && slot > 0 && !m_stopped.load(std::memory_order_acquire) &&
                    m_dThreshold > static_cast<double>(m_vLargest[slot - 1])) {
                    // Every chunk of this phase comes to the same answer.
                    int expected = -1;
                    m_converged.compare_exchange_strong(expected, firstIteration + slot - 1);
                    m_stopped.store(true, std::memory_order_release);
                }
                int seen;
#pragma omp flush
#pragma omp atomic read
                seen = m_nStatus;
                if (seen == 0 && !m_stopped.load(std::memory_order_acquire)) {
                    const int begin = static_cast<int>(item % m_nChunks) * StepChunk;
                    const int end = std::min(m_nVertices, begin + StepChunk);
                    try {
                        Report(end - begin);
                        if (pass % 2 == 0) {
                            mean(begin, end);
                        } else {
                            float largest = 0.0f;
                            move(begin, end, largest);
#pragma omp critical
                            m_vLargest[slot] = std::max(m_vLargest[slot], largest);
                        }
                    } catch (...) {
#pragma omp atomic write
                        m_nStatus = StatusFailed;
#pragma omp flush
                        m_stopped.store(true, std::memory_order_release);
                    }
                }
                if (m_settled[pass].fetch_add(1, std::memory_order_acq_rel) + 1 == m_nChunks)
                    m_settled[pass].notify_all();
            }
        }
    }

    // Until every chunk of the pass has settled, or the run has stopped (its
    // chunks then do nothing more).
    void WaitForPass(int64_t pass)
    {
        std::atomic<int>& settled = m_settled[pass];
        int seen = settled.load(std::memory_order_acquire);
        for (int spins = 0; seen < m_nChunks && !m_stopped.load(std::memory_order_acquire); ++spins) {
            if (spins >= 64)
                settled.wait(seen, std::memory_order_acquire);
            seen = settled.load(std::memory_order_acquire);
        }
    }
    void Report(int steps)
    {
        int64_t done;
#pragma omp critical
        {
            m_nCounter += steps;
            done = m_nCounter;
        }
        if (omp_get_thread_num() != 0 || !m_pApp || m_nTotalSteps <= 0)
            return;
        const float t = static_cast<float>(done) / static_cast<float>(m_nTotalSteps);
        const float shown = (1.0f - t) * static_cast<float>(PreparedProgress) + static_cast<float>(m_nProgressEnd) * t;
        if (m_pApp->SetProgress(static_cast<int>(shown)))
            throw CCancelException();
    }

    CORVAApp* m_pApp;
    int m_nThreads;
    int m_nVertices;
    int m_nIterations;
    int m_nProgressEnd;
    double m_dThreshold;
    int64_t m_nTotalSteps;
    int m_nChunks;
    int m_nBlock;
    int m_nBlockFirst = 0;
    int64_t m_nCounter = 0;
    int m_nStatus = 0;
    std::vector<float> m_vLargest;
    std::unique_ptr<std::atomic<int>[]> m_settled;
    std::atomic<bool> m_stopped{false};
    std::atomic<int> m_converged{-1};
};

// The engine of SmoothMeshHCLimited and SmoothVerticesHCOutward. `listed`:
// only these records of the input move; null: all but the border vertices.
int SmoothHCParallel(const CORVAMathCore& math, CORVAApp* app, CORVAMonitor* monitor, CObjTriMesh& input,
                     CObjTriMesh& output, const HCOptions& options, const std::vector<CORVAPt*>* listed)
{
    const int timer = monitor ? monitor->StartTimer() : -1;
    if (!orvena::mesh::HasValidCorners(input)) {
        output = input;
        if (monitor)
            monitor->Log("Smoothing: invalid mesh, corner outside the point vector\n");
        return -1;
    }
    if (input.m_fAverageEdgeLength < 0.0f)
        input.ComputeAverageEdgeLength();
    const float averageEdge = input.m_fAverageEdgeLength;
    const double threshold = CORVASmoother::HCStopFraction * static_cast<double>(averageEdge);

    // The listed records belong to the input; their marks hold for the copy.
    std::vector<int32_t> marks;
    if (listed)
        MarkFreeVertices(input, listed, marks);
    output = input;
    orvena::mesh::EnsureAdjacency(output);
    if (!listed)
        MarkFreeVertices(output, nullptr, marks);

    const int n = output.GetNumPoints();
#pragma omp parallel for schedule(static) num_threads(PassThreads(static_cast <size_t>(n)))
    for (int v = 0; v < n; ++v)
        output.m_vPoints[v].tag = 0;
    if (app) {
        int shown = -1;
        for (int i = 0; i < n; ++i) {
            const int value = static_cast<int>(PreparedProgress * static_cast<int64_t>(i) / n);
            if (value == shown)
                continue;
            shown = value;
            if (app->SetProgress(value))
                return -1;
        }
    }
    OneRing ring;
    BuildOneRing(output, ring);
    const CORVAMeshEdges* edges = output.GetMeshEdges();
    if (app)
        app->SetProgress(PreparedProgress);
    const int threads = PassThreads(static_cast<size_t>(n));

    // Working buffers, three values per vertex, filled on the team: the
    // current positions p, the neighbour means q (written before they are
    // read), the differences b (0 for vertices that do not move); with a
    // limit the input positions and the corners of each vertex's first
    // triangle; for the outward rule the input normals.
    const size_t n3 = 3 * static_cast<size_t>(n);
    const bool limited = options.limit > 0.0f && edges;
    std::unique_ptr<float[]> p(new float[n3]), q(new float[n3]), b(new float[n3]);
    std::unique_ptr<float[]> original(limited ? new float[n3] : nullptr);
    std::unique_ptr<int32_t[]> firstCorners(limited ? new int32_t[n3] : nullptr);
    std::unique_ptr<float[]> normals(options.outward ? new float[n3] : nullptr);
    std::unique_ptr<uint8_t[]> moves(new uint8_t[static_cast<size_t>(n)]);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int v = 0; v < n; ++v) {
        CORVAPt& point = output.m_vPoints[v];
        point.tag = v;
        const size_t i = 3 * static_cast<size_t>(v);
        p[i] = point.x;
        p[i + 1] = point.y;
        p[i + 2] = point.z;
        q[i] = q[i + 1] = q[i + 2] = 0.0f;
        b[i] = b[i + 1] = b[i + 2] = 0.0f;
        moves[v] = marks[v] == CORVASmoother::FreeMark && ring.Count(v) > 0;
        if (limited) {
            original[i] = point.x;
            original[i + 1] = point.y;
            original[i + 2] = point.z;
            const bool any = edges->GetNumVertexTriangles(v) > 0;
            const CORVAMeshTri* tri = any ? edges->m_vVertexTriangles[edges->m_vVertexOffsets[v]] : nullptr;
            for (int k = 0; k < 3; ++k)
                firstCorners[i + k] = tri ? tri->Corner(k) : 0;
        }
        if (options.outward) {
            normals[i] = point.nx;
            normals[i + 1] = point.ny;
            normals[i + 2] = point.nz;
        }
    }

    // Phase 1: neighbour mean q and difference b = q - p of every moving
    // vertex from the positions of the previous iteration.
    const auto meanStep = [&](int begin, int end) {
        for (int v = begin; v < end; ++v) {
            if (!moves[v])
                continue;
            const int count = ring.Count(v);
            const int32_t* nb = ring.Begin(v);
            float s[3] = {0.0f, 0.0f, 0.0f};
            for (int k = 0; k < count; ++k) {
                const float* pn = p.get() + 3 * static_cast<size_t>(nb[k]);
                s[0] += pn[0];
                s[1] += pn[1];
                s[2] += pn[2];
            }
            const float c = static_cast<float>(count);
            const size_t i = 3 * static_cast<size_t>(v);
            for (int k = 0; k < 3; ++k) {
                q[i + k] = s[k] / c;
                b[i + k] = q[i + k] - p[i + k];
            }
        }
    };
    // Phase 2: each moving vertex writes its own new position once; the
    // largest move goes to `largest`.
    const auto moveStep = [&](int begin, int end, float& largest) {
        for (int v = begin; v < end; ++v) {
            if (!moves[v])
                continue;
            const size_t i = 3 * static_cast<size_t>(v);
            float cand[3];
            if (options.backCorrection) {
                const int count = ring.Count(v);
                const int32_t* nb = ring.Begin(v);
                float sb[3] = {0.0f, 0.0f, 0.0f};
                for (int k = 0; k < count; ++k) {
                    const float* bn = b.get() + 3 * static_cast<size_t>(nb[k]);
                    sb[0] += bn[0];
                    sb[1] += bn[1];
                    sb[2] += bn[2];
                }
                const float w = 0.5f / static_cast<float>(count);
                for (int k = 0; k < 3; ++k)
                    cand[k] = q[i + k] - (0.5f * b[i + k] + w * sb[k]);
            } else {
                for (int k = 0; k < 3; ++k)
                    cand[k] = q[i + k] - 0.5f * b[i + k];
            }
            const float* own = p.get() + i;
            if (options.outward) {
                const float* nv = normals.get() + i;
                const float dot = (cand[0] - own[0]) * nv[0] + (cand[1] - own[1]) * nv[1] + (cand[2] - own[2]) * nv[2];
                if (dot < 0.0f) {
                    float foot[3];
                    math.ProjectPointOnPlane(cand, own, nv, foot);
                    cand[0] = foot[0];
                    cand[1] = foot[1];
                    cand[2] = foot[2];
                }
            }
            if (limited) {
                // The nearest input triangle at v: the first, replaced only by
                // a strictly nearer one. Once a triangle lies within the
                // limit the nearest one does too and the candidate stays; the
                // first one mostly does, and its corners are kept compact.
                const int32_t* fc = firstCorners.get() + i;
                float s0 = 0.0f, t0 = 0.0f;
                int location0 = 0;
                const float d0 = math.SquaredDistancePointTriangle(cand,
                                                                   original.get() + 3 * static_cast<size_t>(fc[0]),
                                                                   original.get() + 3 * static_cast<size_t>(fc[1]),
                                                                   original.get() + 3 * static_cast<size_t>(fc[2]), &s0,
                                                                   &t0, &location0);
                bool within = std::sqrt(d0) <= options.limit;
                const int32_t first = edges->m_vVertexOffsets[v];
                const int32_t last = within ? first : edges->m_vVertexOffsets[v + 1];
                const CORVAMeshTri* nearest = nullptr;
                float best = 0.0f, bs = 0.0f, bt = 0.0f;
                for (int32_t k = first; k < last && !within; ++k) {
                    const CORVAMeshTri* tri = edges->m_vVertexTriangles[k];
                    float s = 0.0f, t = 0.0f;
                    int location = 0;
                    const float d2 =
                        math.SquaredDistancePointTriangle(cand, original.get() + 3 * static_cast<size_t>(tri->i0),
                                                          original.get() + 3 * static_cast<size_t>(tri->i1),
                                                          original.get() + 3 * static_cast<size_t>(tri->i2), &s, &t,
                                                          &location);
                    if (!nearest || d2 < best) {
                        nearest = tri;
                        best = d2;
                        bs = s;
                        bt = t;
                    }
                    within = std::sqrt(d2) <= options.limit;
                }
                if (nearest && !within) {
                    const float d = std::sqrt(best);
                    if (d > options.limit) {
                        float foot[3];
                        math.PointFromBarycentric(original.get() + 3 * static_cast<size_t>(nearest->i0),
                                                  original.get() + 3 * static_cast<size_t>(nearest->i1),
                                                  original.get() + 3 * static_cast<size_t>(nearest->i2), bs, bt, foot);
                        const float f = options.limit / d;
                        for (int k = 0; k < 3; ++k)
                            cand[k] = foot[k] + f * (cand[k] - foot[k]);
                    }
                }
            }
            const float dx = own[0] - cand[0], dy = own[1] - cand[1], dz = own[2] - cand[2];
            largest = std::max(largest, std::sqrt(dx * dx + dy * dy + dz * dz));
            p[i] = cand[0];
            p[i + 1] = cand[1];
            p[i + 2] = cand[2];
        }
    };

    IterationTeam team(app, threads, n, options.iterations, options.progressEnd, threshold);
    {
        ScopedEchoOff echoOff(monitor);
        team.Run([&](int begin, int end) { meanStep(begin, end); }, moveStep);
    }
    int convergedAt = team.ConvergedAt();
    // The last iteration has no next one to look back at it.
    const int last = options.iterations - 1;
    if (convergedAt < 0 && team.Status() == 0 && last >= 0 && threshold > static_cast<double>(team.Largest(last)))
        convergedAt = last;
    const bool converged = convergedAt >= 0;
    // The loop counter: the iteration that met the threshold, else all.
    const int l = converged ? convergedAt : std::max(0, options.iterations);
    const float dmax = team.Largest(converged ? convergedAt : l - 1);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int v = 0; v < n; ++v) {
        CORVAPt& point = output.m_vPoints[v];
        point.x = p[3 * static_cast<size_t>(v)];
        point.y = p[3 * static_cast<size_t>(v) + 1];
        point.z = p[3 * static_cast<size_t>(v) + 2];
    }
    if (team.Status() != 0) {
        if (app)
            app->SetProgress(0);
        return -1;
    }
    if (app)
        app->SetProgress(options.progressEnd);
    if (monitor)
        monitor->LogFormat("dmax = %f, limit = %f, iter = %d/%d\n", static_cast<double>(dmax), threshold, l,
                           options.iterations);
    FinishMovedMesh(output);
    if (monitor) {
        monitor->StopTimer(timer, "Smoothing Total");
        monitor->LogFormat("Smoothing iterations: %d/%d\n", converged ? l + 1 : l, options.iterations);
    }
    return 0;
}

}   // namespace

int CORVASmoother::SmoothMeshHCLimited(CObjTriMesh& input, CObjTriMesh& output, int iterations, float distanceLimit,
                                       int backCorrection)
{
    HCOptions options;
    options.iterations = iterations;
    options.limit = distanceLimit;
    options.backCorrection = backCorrection != 0;
    return SmoothHCParallel(*m_pMathCore, m_pApp, m_pMonitor, input, output, options, nullptr);
}

int CORVASmoother::SmoothVerticesHCOutward(CObjTriMesh& input, CObjTriMesh& output, int iterations,
                                           const std::vector<CORVAPt*>& vertices)
{
    HCOptions options;
    options.iterations = iterations;
    options.backCorrection = true;
    options.outward = true;
    options.progressEnd = 0;
    return SmoothHCParallel(*m_pMathCore, m_pApp, m_pMonitor, input, output, options, &vertices);
}
