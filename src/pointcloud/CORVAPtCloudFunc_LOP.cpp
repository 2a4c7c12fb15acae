/*
 * Thins a cloud into samples and then moves them towards weighted averages of the nearby input
 * while pushing them away from one another. The two public filters check the arguments, prepare
 * the input grid and draw the samples; RunLOP does the moving, one parallel loop per round. Within
 * a round the loop reads a frozen copy and writes each result at its own index, so threads need no
 * locks and their order does not matter. Exceptions inside a loop become a status, which ends the
 * run with -1.
 */
#include <omp.h>

#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <vector>

#include "core/CCancelException.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/PtCloudFuncSupport.h"

using orvena::pointcloud::ComputeFiniteBoundingBox;
using orvena::pointcloud::PrepareCloudGrid;
using orvena::pointcloud::ProcessorThreads;

namespace {

// Normal limit of the filter when the input carries normals: cos 60°.
constexpr float kNormalLimit = 0.5f;
// The samples' grid: cells of this many search radii.
constexpr float kSampleGridFactor = 1.1f;

// Guards g_fault. RunLOP copies the hook under this lock once, so its loops call the copy without
// locking.
std::mutex g_faultMutex;
CORVAPtCloudFunc::LOPLoopFault g_fault;

// Loop states shared by the threads of one loop.
enum LoopStatus : int { Running = 0, Cancelled = 2, Failed = 3 };

// The neighbours of a sample within the radius: with a normal limit above
// -1 only those whose normal meets it.
void Neighbours(const CORVACloudGrid& grid, const CORVAPt& x, float radius, float normalLimit,
                std::vector<CORVAPt*>& out)
{
    out.clear();
    // At -1 the normals are not consulted at all, which is how clouds without normals are handled.
    if (normalLimit > -1.0f)
        grid.GetPointsInRadiusWithNormal(x.x, x.y, x.z, x.nx, x.ny, x.nz, out, radius, normalLimit);
    else
        grid.GetPointsInRadius(x.x, x.y, x.z, out, radius);
}

// One parallel loop over the samples: body(i, scratch) with the shared
// status; the status after the loop.
template <class Body>
int RunSampleLoop(int count, int threads, int loop, const CORVAPtCloudFunc::LOPLoopFault& fault, Body&& body)
{
    // Holds the outcome for all threads. Callers only test it against Running, so it does not
    // matter which of several stops is stored last.
    std::atomic<int> status{Running};
#pragma omp parallel num_threads(threads)
    {
        // One list per thread, kept across its samples so that its memory is reused.
        std::vector<CORVAPt*> scratch;
        scratch.reserve(256);
#pragma omp for schedule(static)
        for (int i = 0; i < count; ++i) {
            // An OpenMP loop cannot be left early, so after a stop the remaining samples are
            // skipped one by one. A late view of the status only costs a few extra samples, hence
            // the relaxed read.
            if (status.load(std::memory_order_relaxed) != Running)
                continue;
            // An exception must not leave an OpenMP region; it would end the program, so each one
            // is caught within its own iteration.
            try {
                // The hook gets the loop number, 0 for the initial projection and k for round k,
                // and can throw to imitate a cancel or a failure.
                if (fault)
                    fault(loop, i);
                body(i, scratch);
            } catch (const CCancelException&) {
                status.store(Cancelled);
            } catch (...) {
                status.store(Failed);
            }
        }
    }
    return status.load();
}

}   // namespace

void CORVAPtCloudFunc::SetLOPFaultForTests(LOPLoopFault fault)
{
    // A run already under way keeps its own copy; the new hook applies from the next RunLOP on.
    std::lock_guard<std::mutex> lock(g_faultMutex);
    g_fault = std::move(fault);
}

int CORVAPtCloudFunc::LOPFilter(CObjPtCloud& input, float sampleRadius, float searchRadius, float repulsion,
                                int iterations, CObjPtCloud& result)
{
    // Written as a negation so that a NaN radius is rejected too. Up to the grid check below, a
    // return of -1 leaves result untouched.
    if (!(searchRadius > 0.0f) || !std::isfinite(searchRadius) || !std::isfinite(repulsion))
        return -1;
    ScopedStopwatch stopwatch(m_pMonitor, "LOP");
    const float normalLimit = input.m_bHasNormals == 1 ? kNormalLimit : -1.0f;
    if (!PrepareCloudGrid(input)) {
        stopwatch.Cancel();
        return -1;
    }
    CObjPtCloud work;
    SpaceSampleNormals(input, work, sampleRadius, PositionMean, normalLimit);
    // RunLOP pairs the two clouds by index, so both must start with the same points in the same
    // order. After this line result no longer holds its old content, even if the run fails.
    result = work;
    const int threads = ProcessorThreads();
    if (m_pMonitor)
        m_pMonitor->LogFormat("LOP: %d threads\n", threads);
    const int status = RunLOP(input, work, searchRadius, repulsion, iterations, normalLimit, threads, result);
    if (status != 0) {
        stopwatch.Cancel();
        return -1;
    }
    stopwatch.Stop();
    // RunLOP rewrites only positions; the samples keep the normals they were drawn with.
    result.m_bHasNormals = input.m_bHasNormals;
    return 0;
}

// The same filter on one thread, with samples drawn without regard to normals and neighbours taken
// by distance alone.
int CORVAPtCloudFunc::LOPFilterSerial(CObjPtCloud& input, float sampleRadius, float searchRadius, float repulsion,
                                      int iterations, CObjPtCloud& result)
{
    if (!(searchRadius > 0.0f) || !std::isfinite(searchRadius) || !std::isfinite(repulsion))
        return -1;
    ScopedStopwatch stopwatch(m_pMonitor, "LOP");
    if (!PrepareCloudGrid(input)) {
        stopwatch.Cancel();
        return -1;
    }
    CObjPtCloud work;
    SpaceSample(input, work, sampleRadius, PositionMean, 0);
    result = work;
    const int status = RunLOP(input, work, searchRadius, repulsion, iterations, -1.0f, 1, result);
    if (status != 0) {
        stopwatch.Cancel();
        return -1;
    }
    stopwatch.Stop();
    return 0;
}

// `work` holds the samples and `result` a copy of them. Returns 0, or -1
// with the progress at 0.
int CORVAPtCloudFunc::RunLOP(CObjPtCloud& input, CObjPtCloud& work, float searchRadius, float repulsion, int iterations,
                             float normalLimit, int threads, CObjPtCloud& result)
{
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    LOPLoopFault fault;
    {
        std::lock_guard<std::mutex> lock(g_faultMutex);
        fault = g_fault;
    }
    const CORVACloudGrid* inputGrid = PrepareCloudGrid(input);
    if (!inputGrid) {
        app->SetProgress(0);
        return -1;
    }
    const int n = result.GetNumPoints();
    // With h = 2 the scale is 16 / 4 = 4: a neighbour at 0.5 weighs exp(-1), about 0.37, while one
    // at the full radius weighs exp(-16), next to nothing.
    const double h = searchRadius;
    // theta(r) = exp(-r² / (h/4)²)
    const double thetaScale = 16.0 / (h * h);
    const float radius = searchRadius;
    ScopedEchoOff echo(m_pMonitor);

    // Initial projection onto the input.
    std::atomic<int> projected{0};
    {
        const CORVAPt* samples = work.m_vPoints.data();
        CORVAPt* out = result.m_vPoints.data();
        const int status = RunSampleLoop(n, threads, 0, fault, [&](int i, std::vector<CORVAPt*>& nb) {
            const CORVAPt& x = samples[i];
            Neighbours(*inputGrid, x, radius, normalLimit, nb);
            // A sample with fewer than two input neighbours stays where it is and is not counted
            // as projected.
            if (nb.size() < 2)
                return;
            double sum[3] = {0.0, 0.0, 0.0}, weights = 0.0;
            for (const CORVAPt* p : nb) {
                const double dx = static_cast<double>(x.x) - p->x, dy = static_cast<double>(x.y) - p->y,
                             dz = static_cast<double>(x.z) - p->z;
                const double w = std::exp(-(dx * dx + dy * dy + dz * dz) * thetaScale);
                sum[0] += w * p->x;
                sum[1] += w * p->y;
                sum[2] += w * p->z;
                weights += w;
            }
            if (!(weights > 0.0))
                return;
            out[i].x = static_cast<float>(sum[0] / weights);
            out[i].y = static_cast<float>(sum[1] / weights);
            out[i].z = static_cast<float>(sum[2] / weights);
            // Relaxed is enough, because the total is read only after the loop has ended.
            projected.fetch_add(1, std::memory_order_relaxed);
        });
        if (status != Running) {
            app->SetProgress(0);
            return -1;
        }
    }
    // At least half of the samples must have found input around them. Of 101 samples, 50 fail
    // (50.5 > 50) and 51 pass.
    if (0.5 * n > projected.load()) {
        result.Clear();
        app->SetProgress(0);
        return -1;
    }
    // The points have moved, so the box is renewed, and the grids and average distance copied from
    // the samples are dropped.
    ComputeFiniteBoundingBox(result);
    result.DeleteSearchGrids();
    result.m_fAvgPointDistance = -1.0f;

    // The projection counts as the first iteration, so iterations of 1 or less end here and the
    // division by iterations - 1 never meets zero. With 5 iterations, progress runs 250, 500, 750,
    // 1000.
    for (int k = 1; k < iterations; ++k) {
        app->SetProgress(static_cast<int>(static_cast<double>(k) / (iterations - 1) * 1000.0));
        // Freezes the positions for this round. The grid is rebuilt from the copy, and the samples
        // pointer is taken only after the assignment, which may move the storage.
        work = result;
        ComputeFiniteBoundingBox(work);
        const CORVACloudGrid* sampleGrid = work.BuildCloudGrid(kSampleGridFactor * searchRadius);
        if (!sampleGrid) {
            app->SetProgress(0);
            return -1;
        }
        const CORVAPt* samples = work.m_vPoints.data();
        CORVAPt* out = result.m_vPoints.data();
        const int status = RunSampleLoop(n, threads, k, fault, [&](int i, std::vector<CORVAPt*>& nb) {
            const CORVAPt& x = samples[i];
            const double xi[3] = {x.x, x.y, x.z};
            // Attraction towards the input.
            double a[3] = {xi[0], xi[1], xi[2]};
            Neighbours(*inputGrid, x, radius, normalLimit, nb);
            if (nb.size() >= 2) {
                double sum[3] = {0.0, 0.0, 0.0}, weights = 0.0;
                for (const CORVAPt* p : nb) {
                    const double dx = xi[0] - p->x, dy = xi[1] - p->y, dz = xi[2] - p->z;
                    const double r2 = dx * dx + dy * dy + dz * dz;
                    // The weight divides by the distance, so an input point at the sample's own
                    // position has to be left out.
                    if (!(r2 > 0.0))
                        continue;
                    // Dividing by r makes this a step towards a local median rather than a mean,
                    // so distant outliers pull less.
                    const double w = std::exp(-r2 * thetaScale) / std::sqrt(r2);
                    sum[0] += w * p->x;
                    sum[1] += w * p->y;
                    sum[2] += w * p->z;
                    weights += w;
                }
                if (weights > 0.0)
                    for (int c = 0; c < 3; ++c)
                        a[c] = sum[c] / weights;
            }
            // Repulsion from the other samples.
            double rep[3] = {0.0, 0.0, 0.0};
            Neighbours(*sampleGrid, x, radius, normalLimit, nb);
            // The sample finds itself in this grid, so a single entry means that no other sample
            // is near.
            if (nb.size() >= 2) {
                double sum[3] = {0.0, 0.0, 0.0}, weights = 0.0;
                for (const CORVAPt* q : nb) {
                    if (q == &x)
                        continue;
                    const double d[3] = {xi[0] - q->x, xi[1] - q->y, xi[2] - q->z};
                    const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                    if (!(r2 > 0.0))
                        continue;
                    const double r = std::sqrt(r2);
                    // Falls with the fifth power of the distance: apart from the exponential, a
                    // sample at distance 2 counts 1/32 of one at distance 1, so the closest ones
                    // decide the direction.
                    const double w = std::exp(-r2 * thetaScale) / (r2 * r2 * r);
                    for (int c = 0; c < 3; ++c)
                        sum[c] += w * d[c];
                    weights += w;
                }
                if (weights > 0.0)
                    for (int c = 0; c < 3; ++c)
                        rep[c] = sum[c] / weights;
            }
            // The push is a weighted mean offset scaled by repulsion: a lone neighbour 0.2 away on
            // the -x side with repulsion 0.5 adds 0.1 to x. A sample without neighbours of either
            // kind keeps its place.
            out[i].x = static_cast<float>(a[0] + repulsion * rep[0]);
            out[i].y = static_cast<float>(a[1] + repulsion * rep[1]);
            out[i].z = static_cast<float>(a[2] + repulsion * rep[2]);
        });
        // A round stopped midway leaves result with some samples moved and others not, so callers
        // should not use it after -1.
        if (status != Running) {
            app->SetProgress(0);
            return -1;
        }
        ComputeFiniteBoundingBox(result);
        result.DeleteSearchGrids();
        result.m_fAvgPointDistance = -1.0f;
    }
    app->SetProgress(0);
    return 0;
}
