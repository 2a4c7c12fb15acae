#include "fitting/RegionGrowth.h"

#include <omp.h>

#include <atomic>
#include <exception>
#include <thread>

#include "core/Lapack.h"
#include "objects/MeshObjectUtils.h"

namespace orvena::fitting {

int SymmetricSvd3(const float* sums, float* U, float* sigma)
{
    float M[9] = {sums[0], sums[1], sums[2], sums[1], sums[3], sums[4], sums[2], sums[4], sums[5]};
    return orvena::lapack::SquareSvd3(M, U, sigma);
}

void CopyPointsToCloud(const std::vector<CORVAPt*>& points, const RegionNormals* normals, CObjPtCloud& cloud)
{
    cloud.ReservePoints(cloud.GetNumPoints() + static_cast<int>(points.size()));
    for (const CORVAPt* p : points)
        cloud.AddPoint(normals ? normals->Copy(p) : *p);
    cloud.ComputeBoundingBox();
}

void CollectInitialRegion(CObjPtCloud& cloud, int seed, float growRadius, float initialRadius, RegionNormals& normals,
                          std::vector<CORVAPt*>& out)
{
    out.clear();
    const CORVAPt& s = cloud.m_vPoints[static_cast<size_t>(seed)];
    std::vector<CORVAPt*> found;
    cloud.GetCachedCloudGrid()->GetPointsInRadius(s.x, s.y, s.z, found, initialRadius);
    out.reserve(found.size());
    for (CORVAPt* p : found)
        if (normals.Estimate(cloud, p, growRadius) == 0)
            out.push_back(p);
}

int PrepareCloudDetection(CObjPtCloud& cloud, int seed, RegionNormals& normals)
{
    if (seed < 0 || seed >= cloud.GetNumPoints())
        return -1;
    if (cloud.m_fAvgPointDistance < 0.0f)
        cloud.ComputeAveragePointDistance();
    if (!cloud.GetCloudGrid(3.0f * cloud.m_fAvgPointDistance))
        return -1;
    for (CORVAPt& p : cloud.m_vPoints)
        p.tag = 0;
    normals.Reset(cloud);
    return 0;
}

namespace {

// Points published for the helpers, kept in a ring; a helper looks at the
// newest kWindow of them.
constexpr int64_t kRingSlots = 4096;
constexpr int64_t kWindow = 256;
// Helpers beyond these seldom find a point the growth has not reached.
constexpr int kMostThreads = 4;
// Clouds below this many points grow on one thread (a helper pays for
// itself from about half as many on).
constexpr size_t kLeastPoints = 20000;
// Entries per block of a helper's store of lists.
constexpr size_t kBlock = size_t(1) << 16;
constexpr int kSpinsBeforeYield = 256;

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Estimate states per point.
enum : uint8_t { kNone = 0, kBusy = 1, kValid = 2, kInvalid = 3 };

}   // namespace

// One point's estimate, written by the helper that set its state to kBusy,
// read by the growth once the state is kValid or kInvalid.
struct RegionLookahead::Result {
    float n[3];
    uint32_t size;
    const int32_t* around;   // its points within the radius, as indices
};

struct RegionLookahead::Shared {
    explicit Shared(size_t count)
        : states(new std::atomic<uint8_t>[count]()),
          results(new Result[count]),
          ring(new std::atomic<int32_t>[kRingSlots])
    {
    }
    std::unique_ptr<std::atomic<uint8_t>[]> states;
    std::unique_ptr<Result[]> results;
    std::unique_ptr<std::atomic<int32_t>[]> ring;
    alignas(64) std::atomic<int64_t> published{0};
    alignas(64) std::atomic<bool> finished{false};
    // Each helper's lists, in blocks that never move.
    std::vector<std::vector<std::unique_ptr<int32_t[]>>> blocks;
};

RegionLookahead::RegionLookahead(const CORVACloudGrid& grid, CObjPtCloud& cloud, float radius)
    : m_Grid(grid),
      m_pFirst(cloud.m_vPoints.data()),
      m_fRadius(radius),
      m_pShared(std::make_unique<Shared>(cloud.m_vPoints.size()))
{
}

RegionLookahead::~RegionLookahead() = default;

int RegionLookahead::Threads(const CObjPtCloud& cloud)
{
    return std::min(kMostThreads, orvena::objects::MeshLoopThreads(cloud.m_vPoints.size(), kLeastPoints / 2));
}

void RegionLookahead::Run(int threads, const std::function<void()>& walk)
{
    Shared& shared = *m_pShared;
    shared.blocks.resize(static_cast<size_t>(threads));
    std::exception_ptr error;
#pragma omp parallel num_threads(threads)
    {
        if (omp_get_thread_num() == 0) {
            try {
                walk();
            } catch (...) {
                error = std::current_exception();
            }
            shared.finished.store(true, std::memory_order_release);
        } else {
            try {
                Help();
            } catch (...) {
                // A helper out of memory leaves its points to the growth.
            }
        }
    }
    if (error)
        std::rethrow_exception(error);
}

void RegionLookahead::Publish(CORVAPt* const* first, CORVAPt* const* last)
{
    Shared& shared = *m_pShared;
    int64_t w = shared.published.load(std::memory_order_relaxed);
    for (CORVAPt* const* p = first; p < last; ++p)
        if ((*p)->tag < 1)
            shared.ring[static_cast<size_t>(w++ & (kRingSlots - 1))].store(static_cast<int32_t>(*p - m_pFirst),
                                                                           std::memory_order_relaxed);
    shared.published.store(w, std::memory_order_release);
}

bool RegionLookahead::Take(const CORVAPt* p, bool& valid, float* n, std::vector<CORVAPt*>& around)
{
    Shared& shared = *m_pShared;
    const size_t i = static_cast<size_t>(p - m_pFirst);
    std::atomic<uint8_t>& entry = shared.states[i];
    const uint8_t state = entry.load(std::memory_order_acquire);
    if (state == kNone)
        entry.store(kBusy, std::memory_order_relaxed);   // no helper starts it now
    if (state != kValid && state != kInvalid)
        return false;
    const Result& r = shared.results[i];
    valid = state == kValid;
    if (valid)
        std::copy(r.n, r.n + 3, n);
    CORVAPt* const first = m_pFirst;
    around.resize(r.size);
    for (uint32_t k = 0; k < r.size; ++k)
        around[k] = first + r.around[k];
    return true;
}

void RegionLookahead::Help()
{
    Shared& shared = *m_pShared;
    std::vector<std::unique_ptr<int32_t[]>>& blocks = shared.blocks[static_cast<size_t>(omp_get_thread_num())];
    size_t used = kBlock;
    std::vector<CORVAPt*> around;
    around.reserve(256);
    CCalcFitPlane fit;
    int spins = 0;
    // The publication count at which this helper last found nothing to do:
    // it looks again once the growth published more.
    int64_t idle = -1;
    while (!shared.finished.load(std::memory_order_acquire)) {
        const int64_t w = shared.published.load(std::memory_order_acquire);
        int32_t index = -1;
        if (w == idle) {
            if (++spins < kSpinsBeforeYield)
                CpuRelax();
            else
                std::this_thread::yield();
            continue;
        }
        for (int64_t k = w - 1; k >= std::max<int64_t>(0, w - kWindow); --k) {
            const int32_t candidate =
                shared.ring[static_cast<size_t>(k & (kRingSlots - 1))].load(std::memory_order_relaxed);
            std::atomic<uint8_t>& state = shared.states[static_cast<size_t>(candidate)];
            uint8_t expected = kNone;
            if (state.load(std::memory_order_relaxed) == kNone &&
                state.compare_exchange_strong(expected, kBusy, std::memory_order_relaxed)) {
                index = candidate;
                break;
            }
        }
        if (index < 0) {
            idle = w;
            continue;
        }
        spins = 0;
        const CORVAPt& p = m_pFirst[index];
        around.clear();
        m_Grid.GetPointsInRadius(p.x, p.y, p.z, around, m_fRadius);
        Result& r = shared.results[static_cast<size_t>(index)];
        const bool valid = RegionNormals::NormalFrom(around, fit, r.n) == 0;
        int32_t* out;
        if (around.size() > kBlock) {
            // A block of its own; the next list starts another.
            blocks.emplace_back(new int32_t[around.size()]);
            out = blocks.back().get();
            used = kBlock;
        } else {
            if (around.size() > kBlock - used) {
                blocks.emplace_back(new int32_t[kBlock]);
                used = 0;
            }
            out = blocks.back().get() + used;
            used += around.size();
        }
        for (size_t k = 0; k < around.size(); ++k)
            out[k] = static_cast<int32_t>(around[k] - m_pFirst);
        r.around = out;
        r.size = static_cast<uint32_t>(around.size());
        shared.states[static_cast<size_t>(index)].store(valid ? kValid : kInvalid, std::memory_order_release);
    }
}

}   // namespace orvena::fitting
