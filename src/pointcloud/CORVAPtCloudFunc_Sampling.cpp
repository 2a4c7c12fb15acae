#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/CCalcFitLine.h"
#include "core/CCalcFitPlane.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/PtCloudFuncSupport.h"

using orvena::pointcloud::FinishOutput;
using orvena::pointcloud::InterpolatePoint;
using orvena::pointcloud::IsFinitePoint;
using orvena::pointcloud::PrepareCloudGrid;
using orvena::pointcloud::ProcessorThreads;

// How the samplers of the SpaceSample family build a sample from its
// neighbourhood.
struct CORVAPtCloudFunc::SampleRule {
    int positionMode = 1;
    // SpaceSample's normal mode; unused when the normals are summed.
    int normalMode = 0;
    // Every sample gets the normalised sum of the collected normals.
    bool sumNormals = false;
    // Only neighbours whose normal has at least `normalLimit` dot product
    // with the seed's are collected.
    bool filterByNormal = false;
    float normalLimit = -1.0f;
    // Colour 0x00D0D0C0 for every sample (else a seed-positioned sample takes
    // its seed's colour).
    bool defaultColour = false;
    // A seed-positioned sample takes its seed's normal.
    bool copySeedNormal = true;
};

namespace {

// 2π in single precision.
constexpr float kTwoPi = 6.2831855f;
// Angular gap of SpaceSampleBorderAware: 120 degrees.
constexpr float kBorderGap = 2.0943952f;
// Visited points a thread counts before it adds them to the shared count.
constexpr int64_t kVisitBatch = 256;
// Below this many points the serial sampling loop is as quick.
constexpr int64_t kParallelSamplingPoints = 20000;

float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The points within the radius of the seed, in the grid's order; with a
// normal filter only those whose normal meets the limit. The seed always
// belongs to its own neighbourhood (also when its normal misses the limit or
// the radius is not usable), so every seed is consumed.
void CollectNeighbours(const CORVACloudGrid* grid, CORVAPt& seed, float radius, bool filterByNormal, float normalLimit,
                       std::vector<CORVAPt*>& out)
{
    out.clear();
    if (grid && filterByNormal)
        grid->GetPointsInRadiusWithNormal(seed.x, seed.y, seed.z, seed.nx, seed.ny, seed.nz, out, radius, normalLimit);
    else if (grid)
        grid->GetPointsInRadius(seed.x, seed.y, seed.z, out, radius);
    if (std::find(out.begin(), out.end(), &seed) == out.end())
        out.push_back(&seed);
}

// Position (and what goes with it) of a new sample: the mean of the
// neighbourhood with a zero normal and the default colour, or the seed.
CORVAPt PositionSample(const std::vector<CORVAPt*>& neighbours, const CORVAPt& seed, int positionMode,
                       bool copySeedNormal, bool defaultColour)
{
    CORVAPt sample;
    if (positionMode == CORVAPtCloudFunc::PositionMean) {
        double sum[3] = {0.0, 0.0, 0.0};
        for (const CORVAPt* q : neighbours) {
            sum[0] += q->x;
            sum[1] += q->y;
            sum[2] += q->z;
        }
        const double n = static_cast<double>(neighbours.size());
        sample.x = static_cast<float>(sum[0] / n);
        sample.y = static_cast<float>(sum[1] / n);
        sample.z = static_cast<float>(sum[2] / n);
        return sample;
    }
    sample.x = seed.x;
    sample.y = seed.y;
    sample.z = seed.z;
    if (copySeedNormal) {
        sample.nx = seed.nx;
        sample.ny = seed.ny;
        sample.nz = seed.nz;
    }
    if (!defaultColour)
        sample.colour = seed.colour;
    return sample;
}

void SumNormals(const CORVAMathCore& math, const std::vector<CORVAPt*>& neighbours, CORVAPt& sample)
{
    float n[3] = {0.0f, 0.0f, 0.0f};
    for (const CORVAPt* q : neighbours) {
        n[0] += q->nx;
        n[1] += q->ny;
        n[2] += q->nz;
    }
    math.Normalize(n[0], n[1], n[2]);
    sample.nx = n[0];
    sample.ny = n[1];
    sample.nz = n[2];
}

// Same points, temporary target: for a caller that samples a cloud into
// itself, the source must not grow while its points are referenced.
template <class Run>
auto IntoSelf(CObjPtCloud& cloud, Run run)
{
    CObjPtCloud samples;
    auto result = run(samples);
    cloud.ReservePoints(cloud.GetNumPoints() + samples.GetNumPoints());
    for (const CORVAPt& p : samples.m_vPoints)
        cloud.AddPoint(p);
    FinishOutput(cloud);
    return result;
}

}   // namespace

// ---- SpaceSample family ------------------------------------------------------------------

void CORVAPtCloudFunc::ApplyNormalMode(const std::vector<CORVAPt*>& neighbours, int normalMode, CORVAPt& sample)
{
    // A neighbourhood too small for its fit leaves the sample's normal as the
    // position mode set it.
    if (normalMode == NormalPlaneFit) {
        CCalcFitPlane fit;
        float centre[3], normal[3];
        if (fit.FitPlaneToPointList(neighbours, centre, normal) == 0) {
            sample.nx = normal[0];
            sample.ny = normal[1];
            sample.nz = normal[2];
        }
    } else if (normalMode == NormalLineFit) {
        if (neighbours.size() < 2)
            return;
        m_vFitRecords.clear();
        double sum[3] = {0.0, 0.0, 0.0};
        for (const CORVAPt* q : neighbours) {
            m_vFitRecords.push_back(*q);
            sum[0] += q->x;
            sum[1] += q->y;
            sum[2] += q->z;
        }
        const double n = static_cast<double>(neighbours.size());
        const float mean[3] = {static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n),
                               static_cast<float>(sum[2] / n)};
        CCalcFitLine fit;
        float centre[3], direction[3];
        if (fit.FitLine(m_vFitRecords, mean, centre, direction) == 0) {
            sample.nx = -direction[1];
            sample.ny = direction[0];
            sample.nz = 0.0f;
        }
    } else if (normalMode == NormalMean) {
        SumNormals(m_MathCore, neighbours, sample);
    }
}

// Seeds are points with tag 1 (in `order`, or in index order when it is
// empty); a seed's neighbours get tag 0 and the sample takes the seed's
// saved tag from m_vSavedTags. Points that are not finite are consumed
// without a sample.
void CORVAPtCloudFunc::RunSpaceSampling(CObjPtCloud& source, CObjPtCloud& target, CORVACloudGrid* grid, float radius,
                                        const SampleRule& rule, const std::vector<CORVAPt*>& order,
                                        const std::vector<uint8_t>* borderSeeds)
{
    CORVAPt* base = source.m_vPoints.data();
    auto visit = [&](CORVAPt& seed) {
        if (seed.tag != 1)
            return;
        if (!IsFinitePoint(seed)) {
            seed.tag = 0;
            return;
        }
        CollectNeighbours(grid, seed, radius, rule.filterByNormal, rule.normalLimit, m_vPointRefs);
        for (CORVAPt* q : m_vPointRefs)
            q->tag = 0;
        const size_t index = static_cast<size_t>(&seed - base);
        CORVAPt sample = PositionSample(m_vPointRefs, seed, rule.positionMode, rule.copySeedNormal, rule.defaultColour);
        if (borderSeeds && (*borderSeeds)[index] && rule.positionMode == PositionMean) {
            // A border seed stays on the local surface instead of being
            // pulled inwards by the mean.
            sample.x = seed.x;
            sample.y = seed.y;
            sample.z = seed.z;
            CCalcFitPlane fit;
            float centre[3], normal[3];
            if (m_vPointRefs.size() >= 3 && fit.FitPlaneToPointList(m_vPointRefs, centre, normal) == 0) {
                const float d[3] = {seed.x - centre[0], seed.y - centre[1], seed.z - centre[2]};
                const float h = Dot3(d, normal);
                sample.x -= h * normal[0];
                sample.y -= h * normal[1];
                sample.z -= h * normal[2];
            }
        }
        if (rule.sumNormals)
            SumNormals(m_MathCore, m_vPointRefs, sample);
        else
            ApplyNormalMode(m_vPointRefs, rule.normalMode, sample);
        sample.tag = m_vSavedTags[index];
        target.AddPoint(sample);
    };
    if (order.empty()) {
        for (CORVAPt& p : source.m_vPoints)
            visit(p);
    } else {
        for (CORVAPt* p : order)
            visit(*p);
    }
}

// Which seeds make samples depends only on the seed order and on the
// neighbourhoods, and a neighbourhood (the grid's query, with its normal
// filter) depends only on its seed's position and normal, never on the tags
// that the loop changes; a sample depends only on its seed's neighbourhood.
// So the neighbourhoods of all points are collected first on all processors,
// one pass in index order then chooses the seeds exactly as the serial loop
// does (a seed still tagged 1 is chosen and its neighbourhood gets tag 0),
// and the chosen seeds' samples are made on all processors again, each into
// its own place. Collecting every point's neighbourhood costs about as many
// queries as there are points per sample more than the serial loop makes,
// which the processors more than make up.
bool CORVAPtCloudFunc::RunSpaceSamplingParallel(CObjPtCloud& source, CObjPtCloud& target, CORVACloudGrid* grid,
                                                float radius, const SampleRule& rule)
{
    const int64_t n = static_cast<int64_t>(source.m_vPoints.size());
    const int threads = ProcessorThreads();
    if (!rule.sumNormals || threads <= 1 || n < kParallelSamplingPoints || n >= int64_t(INT32_MAX))
        return false;
    CORVAPt* const base = source.m_vPoints.data();
    // Per block of points the neighbour indices one after the other and, per
    // point, where its list ends in its block's.
    constexpr int64_t Block = 2048;
    const int64_t blocks = (n + Block - 1) / Block;
    std::vector<std::vector<int32_t>> lists;
    std::vector<uint32_t> ends;
    try {
        lists.resize(static_cast<size_t>(blocks));
        ends.resize(static_cast<size_t>(n));
    } catch (...) {
        return false;
    }
    std::atomic<bool> failed{false};
#pragma omp parallel num_threads(threads)
    {
        std::vector<CORVAPt*> found;
#pragma omp for schedule(dynamic, 1)
        for (int64_t b = 0; b < blocks; ++b) {
            if (failed.load(std::memory_order_relaxed))
                continue;
            try {
                std::vector<int32_t>& list = lists[static_cast<size_t>(b)];
                const int64_t end = std::min(n, (b + 1) * Block);
                for (int64_t i = b * Block; i < end; ++i) {
                    CORVAPt& seed = base[i];
                    if (IsFinitePoint(seed)) {
                        CollectNeighbours(grid, seed, radius, rule.filterByNormal, rule.normalLimit, found);
                        for (const CORVAPt* q : found)
                            list.push_back(static_cast<int32_t>(q - base));
                    }
                    ends[static_cast<size_t>(i)] = static_cast<uint32_t>(list.size());
                }
            } catch (...) {
                failed.store(true, std::memory_order_relaxed);
            }
        }
    }
    if (failed.load())
        return false;

    // The serial choice. A point's list starts where the one before it in
    // its block ended.
    auto listOf = [&](int64_t i, const int32_t*& first, const int32_t*& last) {
        const std::vector<int32_t>& list = lists[static_cast<size_t>(i / Block)];
        const uint32_t from = i % Block == 0 ? 0u : ends[static_cast<size_t>(i - 1)];
        first = list.data() + from;
        last = list.data() + ends[static_cast<size_t>(i)];
    };
    // Everything the passes below need is allocated before the first tag
    // changes, so that a failure leaves the source as it was for the serial
    // loop: room for every seed, for the samples and for the longest
    // neighbourhood on each thread.
    size_t longest = 0;
    for (int64_t i = 0; i < n; ++i) {
        const int32_t *first, *last;
        listOf(i, first, last);
        longest = std::max(longest, static_cast<size_t>(last - first));
    }
    std::vector<int32_t> chosen;
    std::vector<std::vector<CORVAPt*>> scratch;
    try {
        chosen.reserve(static_cast<size_t>(n));
        scratch.resize(static_cast<size_t>(threads));
        for (std::vector<CORVAPt*>& refs : scratch)
            refs.reserve(longest);
        target.m_vPoints.reserve(target.m_vPoints.size() + static_cast<size_t>(n));
    } catch (...) {
        return false;
    }
    for (int64_t i = 0; i < n; ++i) {
        CORVAPt& seed = base[i];
        if (seed.tag != 1)
            continue;
        if (!IsFinitePoint(seed)) {
            seed.tag = 0;
            continue;
        }
        const int32_t *first, *last;
        listOf(i, first, last);
        for (const int32_t* q = first; q < last; ++q)
            base[*q].tag = 0;
        chosen.push_back(static_cast<int32_t>(i));
    }

    const size_t at = target.m_vPoints.size();
    target.m_vPoints.resize(at + chosen.size());
    CORVAPt* const samples = target.m_vPoints.data() + at;
    const int64_t count = static_cast<int64_t>(chosen.size());
    const std::vector<int32_t>& savedTags = m_vSavedTags;
    const CORVAMathCore& math = m_MathCore;
#pragma omp parallel num_threads(threads)
    {
        // Within its reserved room: no allocation in the loop.
        std::vector<CORVAPt*>& neighbours = scratch[static_cast<size_t>(omp_get_thread_num())];
#pragma omp for schedule(static)
        for (int64_t k = 0; k < count; ++k) {
            const int64_t i = chosen[static_cast<size_t>(k)];
            const int32_t *first, *last;
            listOf(i, first, last);
            neighbours.resize(static_cast<size_t>(last - first));
            for (size_t j = 0; j < neighbours.size(); ++j)
                neighbours[j] = base + first[j];
            CORVAPt sample = PositionSample(neighbours, base[i], rule.positionMode, rule.copySeedNormal,
                                            rule.defaultColour);
            SumNormals(math, neighbours, sample);
            sample.tag = savedTags[static_cast<size_t>(i)];
            samples[k] = sample;
        }
    }
    return true;
}

void CORVAPtCloudFunc::SpaceSample(CObjPtCloud& source, CObjPtCloud& target, float radius, int positionMode,
                                   int normalMode)
{
    if (&source == &target) {
        IntoSelf(source, [&](CObjPtCloud& samples) {
            SpaceSample(source, samples, radius, positionMode, normalMode);
            return 0;
        });
        return;
    }
    m_vSavedTags.resize(source.m_vPoints.size());
    for (size_t i = 0; i < source.m_vPoints.size(); ++i)
        m_vSavedTags[i] = source.m_vPoints[i].tag;
    CORVACloudGrid* grid = PrepareCloudGrid(source);
    target.ReservePoints(target.GetNumPoints() + source.GetNumPoints());
    for (CORVAPt& p : source.m_vPoints)
        p.tag = 1;
    SampleRule rule;
    rule.positionMode = positionMode;
    rule.normalMode = normalMode;
    RunSpaceSampling(source, target, grid, radius, rule, {}, nullptr);
    for (size_t i = 0; i < source.m_vPoints.size(); ++i)
        source.m_vPoints[i].tag = m_vSavedTags[i];
    FinishOutput(target);
}

void CORVAPtCloudFunc::SpaceSampleNormals(CObjPtCloud& source, CObjPtCloud& target, float radius, int positionMode,
                                          float normalLimit)
{
    if (&source == &target) {
        IntoSelf(source, [&](CObjPtCloud& samples) {
            SpaceSampleNormals(source, samples, radius, positionMode, normalLimit);
            return 0;
        });
        return;
    }
    m_vSavedTags.resize(source.m_vPoints.size());
    for (size_t i = 0; i < source.m_vPoints.size(); ++i)
        m_vSavedTags[i] = source.m_vPoints[i].tag;
    CORVACloudGrid* grid = PrepareCloudGrid(source);
    target.ReservePoints(target.GetNumPoints() + source.GetNumPoints());
    for (CORVAPt& p : source.m_vPoints)
        p.tag = 1;
    SampleRule rule;
    rule.positionMode = positionMode;
    rule.sumNormals = true;
    rule.filterByNormal = true;
    rule.normalLimit = normalLimit;
    rule.defaultColour = true;
    if (!RunSpaceSamplingParallel(source, target, grid, radius, rule))
        RunSpaceSampling(source, target, grid, radius, rule, {}, nullptr);
    FinishOutput(target);
    target.m_bHasNormals = source.m_bHasNormals;
}

// The loop of the Space Sampling command. Each thread tests its seeds outside
// the critical section and again inside it before it consumes their
// neighbourhoods, so that, as in the serial loop, no sample comes from a seed
// that another sample consumed; which of two close seeds wins depends on the
// threads' timing, and so do the number and order of the samples. Tags are
// read and written atomically.
int CORVAPtCloudFunc::SpaceSampleParallel(CObjPtCloud& source, CObjPtCloud& target, float radius, int positionMode,
                                          float normalLimit, uint8_t progress)
{
    if (&source == &target)
        return IntoSelf(source, [&](CObjPtCloud& samples) {
            return SpaceSampleParallel(source, samples, radius, positionMode, normalLimit, progress);
        });
    const int64_t n = static_cast<int64_t>(source.m_vPoints.size());
    m_vSavedTags.resize(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i)
        m_vSavedTags[static_cast<size_t>(i)] = source.m_vPoints[static_cast<size_t>(i)].tag;
    const CORVACloudGrid* grid = PrepareCloudGrid(source);
    target.ReservePoints(target.GetNumPoints() + source.GetNumPoints());
    for (CORVAPt& p : source.m_vPoints)
        p.tag = 1;

    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    CORVAPt* const points = source.m_vPoints.data();
    const std::vector<int32_t>& savedTags = m_vSavedTags;
    const CORVAMathCore& math = m_MathCore;
    // 0 running, 2 cancelled, 3 failed.
    std::atomic<int> status{0};
    std::atomic<int64_t> visited{0};
#pragma omp parallel num_threads(ProcessorThreads())
    {
        std::vector<CORVAPt*> neighbours;
        // Visits are added to the shared count in batches: one shared
        // counter bumped by every thread at every point would serialise the
        // loop on its cache line, and the bar moves in per mille anyway.
        int64_t unreported = 0;
#pragma omp for schedule(static)
        for (int64_t i = 0; i < n; ++i) {
            try {
                // The Escape answer is not used: the sampling always runs through.
                if (progress && omp_get_thread_num() == 0)
                    app->SetProgress(static_cast<int>(visited.load(std::memory_order_relaxed) * 1000 / n));
                if (status.load(std::memory_order_relaxed) != 0)
                    continue;
                if (++unreported == kVisitBatch) {
                    visited.fetch_add(unreported, std::memory_order_relaxed);
                    unreported = 0;
                }
                CORVAPt& seed = points[i];
                std::atomic_ref<int32_t> seedTag(seed.tag);
                if (seedTag.load(std::memory_order_relaxed) != 1)
                    continue;
                if (!IsFinitePoint(seed)) {
                    seedTag.store(0, std::memory_order_relaxed);
                    continue;
                }
                CollectNeighbours(grid, seed, radius, true, normalLimit, neighbours);
                CORVAPt sample = PositionSample(neighbours, seed, positionMode, false, true);
                SumNormals(math, neighbours, sample);
                sample.tag = savedTags[static_cast<size_t>(i)];
#pragma omp critical
                {
                    try {
                        // Another thread may have consumed the seed since it
                        // was tested; its sample would then overlap that
                        // thread's.
                        if (seedTag.load(std::memory_order_relaxed) == 1) {
                            for (CORVAPt* q : neighbours)
                                std::atomic_ref<int32_t>(q->tag).store(0, std::memory_order_relaxed);
                            target.m_vPoints.push_back(sample);
                        }
                    } catch (...) {
                        int expected = 0;
                        status.compare_exchange_strong(expected, 3);
                    }
                }
            } catch (...) {
                int expected = 0;
                status.compare_exchange_strong(expected, 3);
            }
        }
    }
    if (status.load() != 0)
        return -1;
    FinishOutput(target);
    target.m_bHasNormals = source.m_bHasNormals;
    return 0;
}

void CORVAPtCloudFunc::SpaceSampleFlagged(CObjPtCloud& source, CObjPtCloud& target, float radius, int positionMode,
                                          int normalMode)
{
    if (&source == &target) {
        IntoSelf(source, [&](CObjPtCloud& samples) {
            SpaceSampleFlagged(source, samples, radius, positionMode, normalMode);
            return 0;
        });
        return;
    }
    m_vSavedTags.resize(source.m_vPoints.size());
    for (size_t i = 0; i < source.m_vPoints.size(); ++i)
        m_vSavedTags[i] = source.m_vPoints[i].tag;
    CORVACloudGrid* grid = PrepareCloudGrid(source);
    target.ReservePoints(target.GetNumPoints() + source.GetNumPoints());
    SampleRule rule;
    rule.positionMode = positionMode;
    rule.normalMode = normalMode;
    rule.defaultColour = true;
    rule.copySeedNormal = false;
    RunSpaceSampling(source, target, grid, radius, rule, {}, nullptr);
    FinishOutput(target);
}

void CORVAPtCloudFunc::SpaceSampleBorderAware(CObjPtCloud& source, CObjPtCloud& target, float radius, int positionMode,
                                              int normalMode)
{
    if (&source == &target) {
        IntoSelf(source, [&](CObjPtCloud& samples) {
            SpaceSampleBorderAware(source, samples, radius, positionMode, normalMode);
            return 0;
        });
        return;
    }
    const size_t n = source.m_vPoints.size();
    std::vector<int32_t> originalTags(n);
    for (size_t i = 0; i < n; ++i)
        originalTags[i] = source.m_vPoints[i].tag;
    PrepareCloudGrid(source);
    const float neighbourRadius = 3.0f * radius;
    if (m_pMonitor)
        m_pMonitor->LogFormat("Avg pt dist = %.3f, sample radius = %.3f, neighbor radius = %.3f\n",
                              source.m_fAvgPointDistance, radius, neighbourRadius);

    CObjPtCloud work;
    {
        ScopedStopwatch stopwatch(m_pMonitor, "Space sampling");
        SpaceSample(source, work, radius, positionMode, normalMode);
    }
    std::vector<CORVAPt*> workPoints, borderSamples;
    {
        ScopedStopwatch stopwatch(m_pMonitor, "Calculating bordered sample points");
        work.GetPointPointers(workPoints);
        FindBorderPointsInList(work, workPoints, neighbourRadius, kBorderGap, borderSamples);
    }

    // The source points near border samples, each listed once.
    for (CORVAPt& p : source.m_vPoints)
        p.tag = 0;
    CORVACloudGrid* grid = PrepareCloudGrid(source);
    std::vector<CORVAPt*> nearBorder;
    for (const CORVAPt* b : borderSamples) {
        m_vQueryRefs.clear();
        if (grid)
            grid->GetPointsInRadius(b->x, b->y, b->z, m_vQueryRefs, neighbourRadius);
        for (CORVAPt* q : m_vQueryRefs)
            if (q->tag == 0) {
                q->tag = 1;
                nearBorder.push_back(q);
            }
    }
    std::vector<CORVAPt*> borderPoints;
    {
        ScopedStopwatch stopwatch(m_pMonitor, "Calculating points near border");
        FindBorderPointsInList(source, nearBorder, neighbourRadius, kBorderGap, borderPoints);
    }
    if (m_pView)
        for (const CORVAPt* b : borderPoints) {
            const float position[3] = {b->x, b->y, b->z};
            m_pView->AddMarkerPoint(position, 2.0f, 1);
        }

    // Border points seed first, then every other point in index order.
    CORVAPt* base = source.m_vPoints.data();
    std::vector<uint8_t> isBorder(n, 0);
    std::vector<CORVAPt*> order;
    order.reserve(n);
    for (CORVAPt* b : borderPoints) {
        isBorder[static_cast<size_t>(b - base)] = 1;
        order.push_back(b);
    }
    for (size_t i = 0; i < n; ++i)
        if (!isBorder[i])
            order.push_back(&source.m_vPoints[i]);
    m_vSavedTags = originalTags;
    for (CORVAPt& p : source.m_vPoints)
        p.tag = 1;
    SampleRule rule;
    rule.positionMode = positionMode;
    rule.normalMode = normalMode;
    target.ReservePoints(target.GetNumPoints() + static_cast<int>(n));
    RunSpaceSampling(source, target, grid, radius, rule, order, &isBorder);
    for (size_t i = 0; i < n; ++i)
        source.m_vPoints[i].tag = originalTags[i];
    FinishOutput(target);
}

// ---- grid sampling and chain equalisation -------------------------------------------------

int CORVAPtCloudFunc::SampleByGrid(CObjPtCloud& source, float cellSize, CObjPtCloud& target)
{
    // The grid's own rule for sizes not above 0, applied here so that the
    // grid built over the current extent is the one sampled.
    const float cell = cellSize > 0.0f && std::isfinite(cellSize) ? cellSize : 1.0f;
    orvena::pointcloud::PrepareCloudGridWithCell(source, cell);
    m_vPointRefs.clear();
    source.SampleOnePointPerCell(cell, m_vPointRefs);
    // Points that are not finite sit in no real cell.
    m_vPointRefs.erase(std::remove_if(m_vPointRefs.begin(), m_vPointRefs.end(),
                                      [](const CORVAPt* p) { return !IsFinitePoint(*p); }),
                       m_vPointRefs.end());
    if (m_vPointRefs.empty())
        return -1;
    if (&source == &target) {
        std::vector<CORVAPt> copies;
        copies.reserve(m_vPointRefs.size());
        for (const CORVAPt* p : m_vPointRefs)
            copies.push_back(*p);
        target.m_vPoints.insert(target.m_vPoints.end(), copies.begin(), copies.end());
    } else {
        target.ReservePoints(target.GetNumPoints() + static_cast<int>(m_vPointRefs.size()));
        for (const CORVAPt* p : m_vPointRefs)
            target.AddPoint(*p);
    }
    FinishOutput(target);
    target.DeleteSearchGrids();
    target.m_fAvgPointDistance = -1.0f;
    return 0;
}

int CORVAPtCloudFunc::EqualizePolylineSpacing(const CObjPtCloud& source, int first, int last, float blend,
                                              CObjPtCloud& target)
{
    const int n = source.GetNumPoints();
    if (n == 0 || first < 0 || first >= n || last < 0 || last >= n)
        return -1;
    target = source;
    std::vector<CORVAPt>& p = target.m_vPoints;
    // A range whose first index is not below its last wraps past the end of
    // the closed chain.
    if (first >= last)
        last += n;
    const int count = last - first;
    if (count < 2)
        return 0;
    auto at = [&p, first, n](int k) -> CORVAPt& { return p[static_cast<size_t>((first + k) % n)]; };
    std::vector<double> c(static_cast<size_t>(count) + 1);
    c[0] = 0.0;
    for (int k = 1; k <= count; ++k)
        c[static_cast<size_t>(k)] = c[static_cast<size_t>(k) - 1] + orvena::pointcloud::SegmentLength(at(k - 1), at(k));
    const double total = c[static_cast<size_t>(count)];
    if (total == 0.0)
        return 0;
    const double mean = total / count;
    std::vector<CORVAPt> moved;
    moved.reserve(static_cast<size_t>(count) - 1);
    int k = 0;
    for (int g = 1; g < count; ++g) {
        const double h = (1.0 - blend) * c[static_cast<size_t>(g)] + static_cast<double>(blend) * g * mean;
        while (k < count - 1 && c[static_cast<size_t>(k) + 1] < h)
            ++k;
        const double length = c[static_cast<size_t>(k) + 1] - c[static_cast<size_t>(k)];
        const float t = length > 0.0 ? static_cast<float>((h - c[static_cast<size_t>(k)]) / length) : 0.0f;
        CORVAPt q = InterpolatePoint(m_MathCore, at(k), at(k + 1), t);
        q.tag = at(g).tag;
        moved.push_back(q);
    }
    for (int g = 1; g < count; ++g)
        at(g) = moved[static_cast<size_t>(g) - 1];
    FinishOutput(target);
    target.DeleteSearchGrids();
    target.m_fAvgPointDistance = -1.0f;
    return 0;
}

// ---- curvature sampling ------------------------------------------------------------------

int CORVAPtCloudFunc::CurvatureSample(CObjPtCloud& source, CObjPtCloud& target, int count, float curvatureRadius,
                                      float sampleRadius)
{
    const int n = source.GetNumPoints();
    if (m_pMonitor)
        m_pMonitor->LogFormat("#pts = %d, #sample = %d, curvature radius = %f, sample radius = %f\n", n, count,
                              curvatureRadius, sampleRadius);
    std::vector<float> values;
    float minimum = -1.0f, maximum = -1.0f;
    {
        ScopedStopwatch stopwatch(m_pMonitor, "Calculating curvature values");
        ComputeCurvatureValues(source, curvatureRadius, values, minimum, maximum);
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("min curv = %f, max curv = %f\n", minimum, maximum);

    // The rough sample's source points (found through their index tags) are
    // lifted above every curvature value, so they are kept first.
    for (int i = 0; i < n; ++i)
        source.m_vPoints[static_cast<size_t>(i)].tag = i;
    CObjPtCloud rough;
    {
        ScopedStopwatch stopwatch(m_pMonitor, "Rough sampling");
        SpaceSample(source, rough, sampleRadius, 0, 0);
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("Rough sample: %d points\n", rough.GetNumPoints());
    if (m_pView)
        m_pView->AddTemporaryCloud(rough, 3, 0, 0);
    for (const CORVAPt& r : rough.m_vPoints)
        if (r.tag >= 0 && r.tag < n)
            values[static_cast<size_t>(r.tag)] = 2.0f * maximum;

    {
        ScopedStopwatch stopwatch(m_pMonitor, "Sorting by curvatures");
        m_vValuedRefs.clear();
        m_vValuedRefs.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            m_vValuedRefs.push_back({&source.m_vPoints[static_cast<size_t>(i)], values[static_cast<size_t>(i)]});
        std::stable_sort(m_vValuedRefs.begin(), m_vValuedRefs.end(),
                         [](const ValuedRef& a, const ValuedRef& b) { return a.value < b.value; });
    }
    if (m_pMonitor && n > 0)
        m_pMonitor->LogFormat("curv0 = %f, curvLast = %f\n", m_vValuedRefs.front().value, m_vValuedRefs.back().value);

    ScopedStopwatch stopwatch(m_pMonitor, "Post-processing");
    const int kept = std::clamp(count, 0, n);
    target.ReservePoints(target.GetNumPoints() + kept);
    for (int i = n - kept; i < n; ++i)
        target.AddPoint(*m_vValuedRefs[static_cast<size_t>(i)].point);
    FinishOutput(target);
    target.m_fAvgPointDistance = -1.0f;
    return 0;
}

void CORVAPtCloudFunc::ComputeCurvatureValues(CObjPtCloud& cloud, float radius, std::vector<float>& values,
                                              float& minimum, float& maximum)
{
    const size_t n = cloud.m_vPoints.size();
    values.assign(n, -1.0f);
    minimum = maximum = -1.0f;
    const CORVACloudGrid* grid = PrepareCloudGrid(cloud);
    if (!grid)
        return;
    bool first = true;
    for (size_t i = 0; i < n; ++i) {
        const CORVAPt& p = cloud.m_vPoints[i];
        if (p.tag < 0)
            continue;
        m_vPointRefs.clear();
        grid->GetPointsInRadius(p.x, p.y, p.z, m_vPointRefs, radius);
        double normalSum = 0.0, positionSum = 0.0;
        int count = 0;
        for (const CORVAPt* q : m_vPointRefs) {
            if (q->tag < 0)
                continue;
            const float dn[3] = {p.nx - q->nx, p.ny - q->ny, p.nz - q->nz};
            normalSum += Dot3(dn, dn);
            positionSum += orvena::pointcloud::SquaredDistance(p, *q);
            ++count;
        }
        if (count == 0 || positionSum == 0.0)
            continue;
        const float value = static_cast<float>(std::sqrt(normalSum / positionSum) / count);
        values[i] = value;
        if (first) {
            minimum = maximum = value;
            first = false;
        } else {
            minimum = std::min(minimum, value);
            maximum = std::max(maximum, value);
        }
    }
}

// ---- border points -------------------------------------------------------------------------

int CORVAPtCloudFunc::FindBorderPoints(CObjPtCloud& cloud, float radius, float gapLimit, std::vector<CORVAPt*>& border)
{
    std::vector<CORVAPt*> all;
    cloud.GetPointPointers(all);
    return FindBorderPointsInList(cloud, all, radius, gapLimit, border);
}

// Each thread tests a contiguous block of the list and keeps its finds; the
// blocks are joined in thread order, so the result follows the list order
// whatever the thread count.
int CORVAPtCloudFunc::FindBorderPointsInList(CObjPtCloud& cloud, const std::vector<CORVAPt*>& points, float radius,
                                             float gapLimit, std::vector<CORVAPt*>& border)
{
    const CORVACloudGrid* grid = PrepareCloudGrid(cloud);
    if (!grid)
        return 0;
    const int threads = ProcessorThreads();
    std::vector<std::vector<CORVAPt*>> found(static_cast<size_t>(threads));
    const int64_t count = static_cast<int64_t>(points.size());
    std::atomic<int> failed{0};
#pragma omp parallel num_threads(threads)
    {
        std::vector<CORVAPt*>& mine = found[static_cast<size_t>(omp_get_thread_num())];
        std::vector<CORVAPt*> neighbours;
        CObjPtCloud around;
        std::vector<float> angles;
#pragma omp for schedule(static)
        for (int64_t k = 0; k < count; ++k) {
            if (failed.load(std::memory_order_relaxed))
                continue;
            try {
                CORVAPt* p = points[static_cast<size_t>(k)];
                if (!p || !IsFinitePoint(*p))
                    continue;
                neighbours.clear();
                grid->GetPointsInRadius(p->x, p->y, p->z, neighbours, radius);
                if (neighbours.size() <= 3)
                    continue;
                around.m_vPoints.clear();
                for (const CORVAPt* q : neighbours)
                    if (q != p)
                        around.m_vPoints.push_back(*q);
                if (GetMaxAngularGap(around, *p, angles) >= gapLimit)
                    mine.push_back(p);
            } catch (...) {
                failed.store(1, std::memory_order_relaxed);
            }
        }
    }
    int total = 0;
    for (const std::vector<CORVAPt*>& list : found) {
        border.insert(border.end(), list.begin(), list.end());
        total += static_cast<int>(list.size());
    }
    return total;
}

// Safe to call from several threads at once: it touches no member state.
float CORVAPtCloudFunc::GetMaxAngularGap(const CObjPtCloud& neighbours, const CORVAPt& point,
                                         std::vector<float>& angles)
{
    const std::vector<CORVAPt>& pts = neighbours.m_vPoints;
    if (pts.size() < 3)
        return -1.0f;
    double sum[3] = {0.0, 0.0, 0.0};
    for (const CORVAPt& q : pts) {
        sum[0] += q.x;
        sum[1] += q.y;
        sum[2] += q.z;
    }
    const double n = static_cast<double>(pts.size());
    const float mean[3] = {static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n),
                           static_cast<float>(sum[2] / n)};
    CCalcFitPlane fit;
    float centre[3], normal[3];
    if (fit.FitPlane(pts, mean, centre, normal) != 0)
        return -1.0f;
    // Frame: the point at the origin, the plane normal along +z.
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    const float position[3] = {point.x, point.y, point.z};
    float R[9], t[3];
    m_MathCore.ComputeAlignmentTransform(position, origin, normal, up, R, t, false);
    angles.clear();
    for (const CORVAPt& q : pts) {
        float v[3] = {q.x, q.y, q.z};
        m_MathCore.TransformPoint(v, v, R, t);
        const float r = std::sqrt(std::max(0.0f, v[0] * v[0] + v[1] * v[1]));
        if (!(r > 0.0f))
            continue;
        const float a = std::acos(std::clamp(v[0] / r, -1.0f, 1.0f));
        angles.push_back(v[1] > 0.0f ? a : kTwoPi - a);
    }
    if (angles.empty())
        return -1.0f;
    std::sort(angles.begin(), angles.end());
    float gap = angles.front() + kTwoPi - angles.back();
    for (size_t i = 1; i < angles.size(); ++i)
        gap = std::max(gap, angles[i] - angles[i - 1]);
    return gap;
}
