// Dual marching cubes on the sparse voxel grid: one vertex per surface patch
// of every crossed cube, placed by a least-squares fit to the crossing points
// and normals on the cube's edges (the dual contouring fit of Ju et al.), and
// one quad per crossed grid edge joining the vertices of its four cubes.
//
// Every parallel loop runs over contiguous blocks of a flat list and joins
// its per-thread results in thread order, and every quad is made by the cube
// that comes first in the cube list, so the output is the same for any
// thread count.

#include <omp.h>
#if defined(__SSE__)
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

#include "core/BitCount.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "core/Lapack.h"
#include "core/MinAngleCosine.h"
#include "core/Vec3.h"
#include "objects/MeshObjectUtils.h"
#include "volume/grids/CORVAExtMCGrid.h"
#include "volume/grids/DualMCGridSupport.h"
#include "volume/grids/DualMCTable.h"

using orvena::volume::DualMCCornerOffset;
using orvena::volume::DualMCEdgeAxis;
using orvena::volume::DualMCEdgeCorners;
using namespace orvena::volume::detail;

namespace {

// 10 degrees: normals closer than this make a flat patch.
constexpr float kFeatureAngle = 0.17453294f;
constexpr double kSolverRcond = 0.1;
constexpr float kEigenFeatureThreshold = 0.15f;
// cos 150 degrees: a split whose two triangle normals differ more folds back.
constexpr float kFoldCosine = -0.8660255f;

// Per pass (x, y, z), the four cube edges along the pass's axis in quad
// order k = 0..3, and the cube that holds edge k relative to the grid edge's
// lower voxel.
constexpr int32_t kPassEdges[3][4] = {{0, 4, 6, 2}, {3, 1, 5, 7}, {8, 11, 10, 9}};
constexpr int32_t kPassCubeOffset[3][4][3] = {
    {{0, 0, 0}, {0, 0, -1}, {0, -1, -1}, {0, -1, 0}},
    {{0, 0, 0}, {-1, 0, 0}, {-1, 0, -1}, {0, 0, -1}},
    {{0, 0, 0}, {0, -1, 0}, {-1, -1, 0}, {-1, 0, 0}},
};

bool IsOutside(const CExtMCVoxel& v) { return v.ex > 0.0f; }

float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

bool FeatureNormals(const CORVAPt* points, size_t n)
{
    if (n == 0)
        return false;
    float a[9] = {};
    for (size_t p = 0; p < n; ++p) {
        const float v[3] = {points[p].nx, points[p].ny, points[p].nz};
        for (int c = 0; c < 3; ++c)
            for (int r = c; r < 3; ++r)
                a[c * 3 + r] += v[r] * v[c];
    }
    // Two eigenvalues at the threshold or above: the middle one is. In
    // double, by the trigonometric form of the 3 x 3 symmetric eigenvalues,
    // within far less than 1e-6 of the exact values of this float matrix;
    // ssyev's are within a few units of 1e-7 times the matrix's norm (at
    // most its trace) of them. A margin of 1e-4 times the trace (or 1e-4)
    // keeps the answer ssyev's; closer (or not finite), ssyev decides.
    {
        const double m00 = a[0], m10 = a[1], m20 = a[2], m11 = a[4], m21 = a[5], m22 = a[8];
        const double trace = m00 + m11 + m22;
        const double q = trace / 3.0;
        const double off = m10 * m10 + m20 * m20 + m21 * m21;
        const double d0 = m00 - q, d1 = m11 - q, d2 = m22 - q;
        const double spread = std::sqrt((d0 * d0 + d1 * d1 + d2 * d2 + 2.0 * off) / 6.0);
        double middle = q;
        if (spread > 0.0) {
            // det((M - qI) / spread) / 2, the cosine of three times the angle.
            const double b00 = d0 / spread, b11 = d1 / spread, b22 = d2 / spread;
            const double b10 = m10 / spread, b20 = m20 / spread, b21 = m21 / spread;
            const double det = b00 * (b11 * b22 - b21 * b21) - b10 * (b10 * b22 - b21 * b20) +
                               b20 * (b10 * b21 - b11 * b20);
            const double phi = std::acos(std::clamp(0.5 * det, -1.0, 1.0)) / 3.0;
            const double largest = q + 2.0 * spread * std::cos(phi);
            const double smallest = q + 2.0 * spread * std::cos(phi + 2.0943951023931957);
            middle = 3.0 * q - largest - smallest;
        }
        const double margin = 1e-4 * std::max(1.0, std::fabs(trace));
        if (middle >= kEigenFeatureThreshold + margin)
            return true;
        if (middle < kEigenFeatureThreshold - margin)
            return false;
    }
    const char jobz = 'N', uplo = 'L';
    const int order = 3, lda = 3, lwork = 10;
    float w[3] = {}, work[10];
    int info = 0;
    ssyev_(&jobz, &uplo, &order, a, &lda, w, work, &lwork, &info, 1, 1);
    if (info != 0)
        return false;
    int large = 0;
    for (float e : w)
        if (e >= kEigenFeatureThreshold)
            ++large;
    return large >= 2;
}

// The mean of the group's points (0 for an empty group), summed in double.
void GroupMean(const std::vector<CORVAPt>& group, float m[3])
{
    m[0] = m[1] = m[2] = 0.0f;
    const size_t n = group.size();
    if (n == 0)
        return;
    double sum[3] = {0.0, 0.0, 0.0};
    for (const CORVAPt& p : group) {
        sum[0] += p.x;
        sum[1] += p.y;
        sum[2] += p.z;
    }
    for (int a = 0; a < 3; ++a)
        m[a] = static_cast<float>(sum[a] / static_cast<double>(n));
}

// What the normals of a group tell without an arc sine: every pair's angle
// surely below the feature angle, and then whether the eigenvalue test can
// be skipped; or unsure (the angles must be taken).
enum class FlatGroup { Unsure, Flat, FlatNeedsEigenvalues };

// For two normals with dot product d > 0.7 the angle is asin |a x b|. A
// relative margin of 1e-4 on the squared sines keeps every decision away
// from the few units in the last place by which the arc sine and the sine
// of the exact path may round: sin(maxAngle)^2 there agrees with the
// largest |a x b|^2 to far better than that.
FlatGroup ClassifyFlatGroup(const std::vector<CORVAPt>& group)
{
    // sin^2(kFeatureAngle) = 0.0301537, less the margin.
    constexpr float kFlatSine2 = 0.0301537f * (1.0f - 1e-4f);
    constexpr float kEigenSpread = 0.14f;
    const size_t n = group.size();
    if (n < 2)
        return FlatGroup::Unsure;
    float maxSine2 = 0.0f;
    for (size_t p = 0; p < n; ++p) {
        const float np[3] = {group[p].nx, group[p].ny, group[p].nz};
        for (size_t q = p + 1; q < n; ++q) {
            const float nq[3] = {group[q].nx, group[q].ny, group[q].nz};
            if (!(orvena::core::Dot3(np, nq) > 0.75f))
                return FlatGroup::Unsure;
            float k[3];
            orvena::core::Cross3(np, nq, k);
            const float sine2 = orvena::core::Dot3(k, k);
            if (!(sine2 < kFlatSine2))
                return FlatGroup::Unsure;
            maxSine2 = std::max(maxSine2, sine2);
        }
    }
    const float spread = static_cast<float>(n) * maxSine2;
    if (spread < kEigenSpread * (1.0f - 1e-4f))
        return FlatGroup::Flat;
    if (spread > kEigenSpread * (1.0f + 1e-4f))
        return FlatGroup::FlatNeedsEigenvalues;
    return FlatGroup::Unsure;
}

// Per corner configuration the edges whose two corners differ: a cube with
// all eight corners present crosses exactly those (CrossedCubeEdges, read
// from the configuration instead of 24 flags).
constexpr std::array<uint16_t, 256> ConfigCrossedEdges()
{
    std::array<uint16_t, 256> table{};
    for (unsigned config = 0; config < 256; ++config)
        for (int e = 0; e < 12; ++e)
            if (((config >> DualMCEdgeCorners[e][0]) & 1u) != ((config >> DualMCEdgeCorners[e][1]) & 1u))
                table[config] = static_cast<uint16_t>(table[config] | (1u << e));
    return table;
}
constexpr std::array<uint16_t, 256> kConfigCrossedEdges = ConfigCrossedEdges();

bool AllCornersPresent(const int32_t corners[8])
{
    return (corners[0] | corners[1] | corners[2] | corners[3] | corners[4] | corners[5] | corners[6] | corners[7]) >= 0;
}

// The cube list and the corner voxels of every listed cube (CornerPositions)
// through a sweep of the cube set in (x, y, z) order, with cursors walking
// up the four voxel columns around each cube's column: each cube keeps its
// corners and coordinates under its rank and is filed under its edges'
// points (FileCube); a walk over the lists' entries then meets the cubes in
// list order and writes them at their list places, so the list and the
// corners are those of CollectCubes and the cube-by-cube lookups. With
// them, the filing's table and the list place of every rank (for
// BuildQuads). False (nothing written) where the filing does not list every
// cube of the set.
bool SweepListedCubes(const CORVAExtMCGrid& grid, const VoxelIndex& index, const SurfaceCubeSet& set,
                      const std::vector<int32_t> lists[3], const std::vector<int32_t> maps[3], size_t nPoints,
                      std::vector<int32_t>& cubes, std::unique_ptr<int32_t[]>& corners, CubeFiling::Slots& filed,
                      std::unique_ptr<uint32_t[]>& placeOfRank)
{
    const uint32_t nSet = set.Count();
    const int threads = LoopThreads(nSet);
    std::unique_ptr<int32_t[]> rankCorners(new int32_t[8 * static_cast<size_t>(nSet) + 8]);
    std::unique_ptr<int32_t[]> rankCubes(new int32_t[3 * static_cast<size_t>(nSet) + 3]);
    const int32_t* const mapData[3] = {maps[0].data(), maps[1].data(), maps[2].data()};
    const int32_t* const listData[3] = {lists[0].data(), lists[1].data(), lists[2].data()};
    const size_t listSizes[3] = {lists[0].size(), lists[1].size(), lists[2].size()};
    CubeFiling filing(grid, nPoints, mapData, listData, listSizes);
    const auto slabs = static_cast<int64_t>(set.Box().span[0]);
    // The sweep and the count of the listed cubes per block of the lists'
    // entries in one team (the count reads what the whole sweep filed).
    const int64_t nEntries = filing.Entries();
    const int64_t blocks = LoopBlocks(threads, nEntries);
    using orvena::core::BlockFirst;
    std::vector<orvena::core::BlockCounts<1>> slots(static_cast<size_t>(blocks) + 1);
#pragma omp parallel num_threads(threads)
    {
#pragma omp for schedule(dynamic, 1)
        for (int64_t sx = 0; sx < slabs; ++sx) {
            CubeCornerCursor cursor(index);
            set.ForEachInSlab(static_cast<uint64_t>(sx), [&](uint32_t rank, int32_t i, int32_t j, int32_t k) {
                int32_t* cubeCorners = rankCorners.get() + 8 * static_cast<size_t>(rank);
                cursor.Corners(i, j, k, cubeCorners);
                int32_t* cube = rankCubes.get() + 3 * static_cast<size_t>(rank);
                cube[0] = i;
                cube[1] = j;
                cube[2] = k;
                filing.File(rank, cube, cubeCorners);
            });
        }
#pragma omp for schedule(dynamic, 1) nowait
        for (int64_t block = 0; block < blocks; ++block) {
            int64_t n = 0;
            for (int64_t e = BlockFirst(nEntries, blocks, block); e < BlockFirst(nEntries, blocks, block + 1); ++e) {
                const uint32_t* at = filing.EntrySlots(e);
                for (int o = 0; o < 4; ++o)
                    n += (at[o] & ListedFlag) ? 1 : 0;
            }
            slots[static_cast<size_t>(block)] = orvena::core::BlockCounts<1>{n};
        }
    }
    orvena::core::detail::SumSlots(slots, orvena::core::BlockCounts<1>{0}, orvena::core::SlotOrder::KindsApart);
    if (slots.back()[0] != int64_t(nSet))
        return false;
    GrowInTouchedPages(cubes, 3 * static_cast<size_t>(nSet), threads);
    corners.reset(new int32_t[8 * static_cast<size_t>(nSet) + 8]);
    placeOfRank.reset(new uint32_t[static_cast<size_t>(nSet) + 1]);
    int32_t* listCorners = corners.get();
    uint32_t* places = placeOfRank.get();
    orvena::core::PlaceBlocks(threads, slots, [&](int64_t block, orvena::core::BlockCounts<1>& at) {
        for (int64_t e = BlockFirst(nEntries, blocks, block); e < BlockFirst(nEntries, blocks, block + 1); ++e) {
            const uint32_t* entry = filing.EntrySlots(e);
            for (int o = 0; o < 4; ++o) {
                if (!(entry[o] & ListedFlag))
                    continue;
                const size_t r = (entry[o] & ~ListedFlag) - 1;
                const auto place = static_cast<size_t>(at[0]++);
                places[r] = static_cast<uint32_t>(place);
                std::copy(rankCubes.get() + 3 * r, rankCubes.get() + 3 * r + 3, cubes.begin() + 3 * place);
                std::copy(rankCorners.get() + 8 * r, rankCorners.get() + 8 * r + 8, listCorners + 8 * place);
            }
        }
    });
    filed = filing.TakeSlots();
    return true;
}

}   // namespace

int CORVAExtMCGrid::ComputeEdgePoints(CObjPtCloud& points, std::vector<int32_t>& xList, std::vector<int32_t>& yList,
                                      std::vector<int32_t>& zList) const
{
    VoxelIndex index;
    try {
        index.Build(*this);
    } catch (...) {
        return -1;
    }
    std::vector<int32_t>* lists[3] = {&xList, &yList, &zList};
    return orvena::volume::detail::ComputeEdgePoints(*this, index, points, lists);
}

namespace orvena::volume::detail {

int ComputeEdgePoints(const CORVAExtMCGrid& grid, const VoxelIndex& index, CObjPtCloud& points,
                      std::vector<int32_t>* lists[3], std::vector<int32_t>* maps, uint8_t* outsideFlags,
                      SurfaceCubeSet* set)
{
    const std::vector<CExtMCVoxel>& voxels = grid.voxels;
    const std::vector<int32_t>& edgePoints = grid.edgePoints;
    const CObjPtCloud& normalCloud = grid.normalCloud;
    const size_t n = voxels.size();
    const int threads = LoopThreads(n);
    const int32_t cloudSize = normalCloud.GetNumPoints();
    // Each voxel's crossed edges with a recorded point (3 bits), then every
    // block of voxels writes its points and list entries at its offsets.
    std::unique_ptr<uint8_t[]> crossed;
    try {
        crossed.reset(new uint8_t[n]);
        if (maps)
            for (int a = 0; a < 3; ++a)
                maps[a].resize(n);
    } catch (...) {
        return -1;
    }
    uint8_t* marks = crossed.get();
    MarkCrossedEdges(
        grid, index, threads, marks,
        [&](int32_t p, int a) {
            const size_t id = 3 * static_cast<size_t>(p) + static_cast<size_t>(a);
            if (id >= edgePoints.size())
                return false;
            const int32_t q = edgePoints[id];
            return q >= 0 && q < cloudSize;
        },
        outsideFlags);
    const size_t firstPoint = points.m_vPoints.size();
    size_t firstEntry[3];
    for (int a = 0; a < 3; ++a)
        firstEntry[a] = lists[a]->size();
    const std::vector<std::array<int64_t, 4>> offsets =
        MarkedEdgeOffsets(marks, n, threads,
                          {static_cast<int64_t>(firstEntry[0]), static_cast<int64_t>(firstEntry[1]),
                           static_cast<int64_t>(firstEntry[2]), static_cast<int64_t>(firstPoint)});
    const auto& totals = offsets.back();
    try {
        GrowInTouchedPages(points.m_vPoints, static_cast<size_t>(totals[3]), threads);
        for (int a = 0; a < 3; ++a)
            lists[a]->resize(static_cast<size_t>(totals[a]));
    } catch (...) {
        return -1;
    }
    // The cube set's box and bits where the entries allow one (as
    // CollectCubeSet decides); the entries' cubes are marked below.
    CubeBox box;
    std::unique_ptr<uint64_t, decltype(&std::free)> cubeBits(nullptr, &std::free);
    if (set) {
        *set = SurfaceCubeSet();
        const size_t entries = static_cast<size_t>(totals[0] + totals[1] + totals[2]) -
                               (firstEntry[0] + firstEntry[1] + firstEntry[2]);
        int32_t lo[3], hi[3];
        if (entries > 0 && entries < (size_t(1) << 29) && index.Bounds(lo, hi) && box.Init(lo, hi, entries)) {
            // Zeroed memory from the allocator, as in CollectCubeSet.
            cubeBits.reset(static_cast<uint64_t*>(std::calloc(static_cast<size_t>((box.bits + 63) / 64), 8)));
            if (!cubeBits)
                return -1;
        }
    }
    uint64_t* bitmap = cubeBits.get();
    const int64_t firstCoord[3] = {grid.minX, grid.minY, grid.minZ};
    const int64_t lastCoord[3] = {int64_t(grid.minX) + grid.countX - 1, int64_t(grid.minY) + grid.countY - 1,
                                  int64_t(grid.minZ) + grid.countZ - 1};
    CORVAPt* out = points.m_vPoints.data();
    int32_t* const listData[3] = {lists[0]->data(), lists[1]->data(), lists[2]->data()};
    const CORVAPt* cloud = normalCloud.m_vPoints.data();
    WriteMarkedEdges(
        threads, offsets, marks, n, listData,
        [&](int64_t p) {
            if (maps)
                for (int a = 0; a < 3; ++a)
                    maps[a][static_cast<size_t>(p)] = -1;
        },
        [&](int64_t p, int a, int64_t point) {
            const size_t id = 3 * static_cast<size_t>(p) + static_cast<size_t>(a);
            CORVAPt& pt = out[point];
            pt = cloud[edgePoints[id]];
            pt.colour = CORVAPt::DefaultColour;
            pt.tag = static_cast<int32_t>(id);
            if (maps)
                maps[a][static_cast<size_t>(p)] = static_cast<int32_t>(point);
            if (bitmap)
                MarkEntryCubes(grid, box, a, static_cast<int32_t>(p), firstCoord, lastCoord, bitmap);
        });
    if (bitmap) {
        const auto words = static_cast<int64_t>((box.bits + 63) / 64);
        std::unique_ptr<uint32_t[]> ranks(new uint32_t[static_cast<size_t>(words) + 1]);
        const uint32_t count = RankCubeBits(words, threads, bitmap, ranks.get());
        set->Assign(box, cubeBits.release(), std::move(ranks), count);
    }
    return 0;
}

}   // namespace orvena::volume::detail

void CORVAExtMCGrid::BuildEdgePointMaps(const CObjPtCloud& points, std::vector<int32_t> maps[3]) const
{
    for (int a = 0; a < 3; ++a)
        maps[a].assign(voxels.size(), -1);
    const int32_t n = points.GetNumPoints();
    for (int32_t p = 0; p < n; ++p) {
        const int32_t tag = points.m_vPoints[static_cast<size_t>(p)].tag;
        if (tag < 0)
            continue;
        const size_t voxel = static_cast<size_t>(tag / 3);
        if (voxel < voxels.size())
            maps[tag % 3][voxel] = p;
    }
}

void CORVAExtMCGrid::CollectSurfaceCubes(const std::vector<int32_t>& xList, const std::vector<int32_t>& yList,
                                         const std::vector<int32_t>& zList, std::vector<int32_t>& cubes) const
{
    CollectCubes(*this, xList, yList, zList, cubes);
}

void CORVAExtMCGrid::ComputeCornerSigns(const CExtMCVoxel* const corners[8], float signs[8])
{
    static constexpr int kWalk[8] = {0, 4, 5, 1, 2, 6, 7, 3};
    bool set[8] = {};
    int setCount = 0;
    float current = 0.0f;
    for (int step = 0; step < 16 && setCount < 8; ++step) {
        const int c = kWalk[step % 8];
        if (set[c]) {
            current = signs[c];
        } else if (corners[c]) {
            signs[c] = IsOutside(*corners[c]) ? 1.0f : -1.0f;
            current = signs[c];
            set[c] = true;
            ++setCount;
        } else if (current != 0.0f) {
            signs[c] = current;
            set[c] = true;
            ++setCount;
        }
    }
    for (int c = 0; c < 8; ++c)
        if (!set[c])
            signs[c] = 1.0f;
}

void CORVAExtMCGrid::GatherGroupEdgePoints(int32_t edgeMask, int32_t i, int32_t j, int32_t k,
                                           const std::vector<int32_t> maps[3], const CObjPtCloud& points,
                                           std::vector<CORVAPt>& group) const
{
    int32_t corners[8];
    for (int c = 0; c < 8; ++c) {
        const CExtMCVoxel* v = FindVoxel(i + DualMCCornerOffset[c][0], j + DualMCCornerOffset[c][1],
                                         k + DualMCCornerOffset[c][2]);
        corners[c] = v ? static_cast<int32_t>(v - voxels.data()) : -1;
    }
    GatherGroupPoints(edgeMask, corners, maps, points.m_vPoints.data(), group);
}

namespace orvena::volume::detail {

void GatherGroupPoints(int32_t edgeMask, const int32_t corners[8], const std::vector<int32_t> maps[3],
                       const CORVAPt* points, std::vector<CORVAPt>& group)
{
    for (int e = 0; e < 12; ++e) {
        if (!(edgeMask & (1 << e)))
            continue;
        const int32_t lower = corners[DualMCEdgeCorners[e][0]];
        if (lower < 0)
            continue;
        const int32_t p = maps[DualMCEdgeAxis[e]][static_cast<size_t>(lower)];
        if (p >= 0)
            group.push_back(points[p]);
    }
}

}   // namespace orvena::volume::detail

int CORVAExtMCGrid::PlaceDualVertex(const std::vector<CORVAPt>& group, const float corner[3], float position[3],
                                    std::vector<double>& work) const
{
    float maxAngle = 0.0f;
    return PlaceVertex(*this, group, corner, position, work, maxAngle);
}

namespace orvena::volume::detail {

int PlaceVertex(const CORVAExtMCGrid& grid, const std::vector<CORVAPt>& group, const float corner[3], float position[3],
                std::vector<double>& work, float& maxAngle)
{
    const float cellSize = grid.cellSize;
    const float s = cellSize;
    const float h = 0.01f * s;
    const size_t n = group.size();
    float m[3];
    GroupMean(group, m);
    const auto inBox = [&](const float* v) {
        for (int a = 0; a < 3; ++a)
            if (!(v[a] >= corner[a] + h && v[a] <= corner[a] + s - h))
                return false;
        return true;
    };
    CORVAMathCore math;
    maxAngle = 0.0f;
    int32_t pa = -1, pb = -1;
    for (size_t p = 0; p < n; ++p)
        for (size_t q = p + 1; q < n; ++q) {
            const float np[3] = {group[p].nx, group[p].ny, group[p].nz};
            const float nq[3] = {group[q].nx, group[q].ny, group[q].nz};
            const float angle = math.AngleBetweenVectors(np, nq);
            if (angle > maxAngle || pa < 0) {
                maxAngle = angle;
                pa = static_cast<int32_t>(p);
                pb = static_cast<int32_t>(q);
            }
        }
    if (n < 2 || maxAngle < kFeatureAngle) {
        for (int a = 0; a < 3; ++a)
            position[a] = std::clamp(m[a], corner[a] + h, corner[a] + s - h);
        return 0;
    }
    // Least squares n_i · x = n_i · (p_i - m), minimum norm, rcond 0.1.
    const int rows = static_cast<int>(n);
    const int ldb = std::max(rows, 3);
    const int mn = std::min(rows, 3);
    const int lwork = 3 * mn + std::max(2 * mn, std::max(rows, 3));
    work.resize(static_cast<size_t>(3 * rows + ldb + 3 + lwork));
    double* A = work.data();
    double* B = A + 3 * rows;
    double* S = B + ldb;
    double* W = S + 3;
    std::fill(B, B + ldb, 0.0);
    for (int r = 0; r < rows; ++r) {
        const CORVAPt& p = group[static_cast<size_t>(r)];
        A[r] = p.nx;
        A[rows + r] = p.ny;
        A[2 * rows + r] = p.nz;
        B[r] = double(p.nx) * (double(p.x) - m[0]) + double(p.ny) * (double(p.y) - m[1]) +
               double(p.nz) * (double(p.z) - m[2]);
    }
    int rank = 0, info = 0;
    const double rcond = kSolverRcond;
    info = orvena::lapack::LeastSquares3(rows, A, B, ldb, S, rcond, rank, W, lwork);
    if (info != 0) {
        std::copy(m, m + 3, position);
        return -1;
    }
    float v[3];
    for (int a = 0; a < 3; ++a)
        v[a] = static_cast<float>(m[a] + B[a]);
    if (inBox(v)) {
        std::copy(v, v + 3, position);
        return 0;
    }
    const int corrected = grid.CorrectDualVertex(group, pa, pb, corner, position);
    if (corrected == 0)
        return 1;
    if (corrected == 1)
        return 2;
    std::copy(v, v + 3, position);
    return 3;
}

// The feature test of a group whose normals are at most maxAngle apart.
// With e the largest eigenvector, the two smaller eigenvalues of sum n n^T
// add up to sum (1 - (n·e)^2) <= n sin^2(maxAngle); below 0.15 (with a
// margin for rounding) neither can reach it, and the solver is not needed.
bool GroupHasFeature(const std::vector<CORVAPt>& group, float maxAngle)
{
    const float spread = std::sin(maxAngle);
    if (static_cast<float>(group.size()) * spread * spread < 0.14f)
        return false;
    return FeatureNormals(group.data(), group.size());
}

int PlaceFlaggedVertex(const CORVAExtMCGrid& grid, const std::vector<CORVAPt>& group, const float corner[3],
                       float position[3], std::vector<double>& work, bool& feature)
{
    const FlatGroup flat = ClassifyFlatGroup(group);
    if (flat == FlatGroup::Unsure) {
        float maxAngle = 0.0f;
        const int result = PlaceVertex(grid, group, corner, position, work, maxAngle);
        feature = GroupHasFeature(group, maxAngle);
        return result;
    }
    // What PlaceVertex does for a group whose angles all stay below the
    // feature angle: the mean, kept 1 % of a cell inside the cube.
    const float s = grid.cellSize;
    const float h = 0.01f * s;
    float m[3];
    GroupMean(group, m);
    for (int a = 0; a < 3; ++a)
        position[a] = std::clamp(m[a], corner[a] + h, corner[a] + s - h);
    feature = flat == FlatGroup::FlatNeedsEigenvalues && FeatureNormals(group.data(), group.size());
    return 0;
}

}   // namespace orvena::volume::detail

int CORVAExtMCGrid::CorrectDualVertex(const std::vector<CORVAPt>& group, int32_t a, int32_t b, const float corner[3],
                                      float position[3]) const
{
    if (a < 0 || b < 0 || static_cast<size_t>(std::max(a, b)) >= group.size())
        return -1;
    const CORVAPt& A = group[static_cast<size_t>(a)];
    const CORVAPt& B = group[static_cast<size_t>(b)];
    const float pA[3] = {A.x, A.y, A.z}, nA[3] = {A.nx, A.ny, A.nz};
    const float pB[3] = {B.x, B.y, B.z}, nB[3] = {B.nx, B.ny, B.nz};
    CORVAMathCore math;
    float point[3], dir[3];
    // Parallel planes give no line: the correction fails and the caller keeps
    // the least-squares point.
    if (math.IntersectPlanes(pA, nA, pB, nB, point, dir) != 0)
        return -1;
    const float s = cellSize;
    const float lo[3] = {corner[0] + 0.01f * s, corner[1] + 0.01f * s, corner[2] + 0.01f * s};
    const float hi[3] = {corner[0] + 0.99f * s, corner[1] + 0.99f * s, corner[2] + 0.99f * s};
    float entry[3], exit[3];
    if (math.IntersectLineBox(point, dir, lo[0], hi[0], lo[1], hi[1], lo[2], hi[2], entry, exit, nullptr, nullptr)) {
        for (int c = 0; c < 3; ++c)
            position[c] = 0.5f * (entry[c] + exit[c]);
        return 0;
    }
    const float centre[3] = {corner[0] + 0.5f * s, corner[1] + 0.5f * s, corner[2] + 0.5f * s};
    float t = 0.0f, foot[3];
    math.ProjectPointOnLine(centre, point, dir, &t, foot);
    float d[3] = {foot[0] - centre[0], foot[1] - centre[1], foot[2] - centre[2]};
    if (math.Normalize(d[0], d[1], d[2]) != 0)
        return -1;
    // Where a ray from the unit cube's centre along d leaves the cube (the
    // face of the cube template it hits), in unit-cube coordinates. Computed
    // directly: a walk through the template's mesh grid can slip through the
    // diagonal between a face's two triangles.
    const float reach = std::max({std::fabs(d[0]), std::fabs(d[1]), std::fabs(d[2])});
    float u[3];
    for (int c = 0; c < 3; ++c)
        u[c] = std::clamp(0.5f + 0.5f * d[c] / reach, 0.0f, 1.0f);
    float q[3];
    for (int c = 0; c < 3; ++c)
        q[c] = corner[c] + 0.01f * s + 0.98f * s * u[c];
    const float dq[3] = {q[0] - foot[0], q[1] - foot[1], q[2] - foot[2]};
    if (std::sqrt(Dot3(dq, dq)) < 0.05f * s) {
        std::copy(q, q + 3, position);
        return 1;
    }
    return -1;
}

bool CORVAExtMCGrid::HasFeatureNormals(const CObjPtCloud& cloud)
{
    return FeatureNormals(cloud.m_vPoints.data(), cloud.m_vPoints.size());
}

namespace orvena::volume::detail {

void BuildQuads(const CORVAExtMCGrid& grid, const CObjTriMesh& mesh, const std::vector<int32_t>& firstVertex,
                const int32_t* corners, int32_t dualVertices, std::vector<CORVAExtMCGrid::DualQuad>& quads,
                std::atomic<int>& status, const uint8_t* outsideFlags, uint16_t* crossedMasks, const int32_t* cubes,
                std::unique_ptr<int32_t[]>* lowerVoxels, const std::vector<int32_t>* edgePointMaps, size_t nEdgePoints,
                const uint8_t* configs, uint32_t* filedSlots, const uint32_t* placeOfRank, const CORVAPt* edgePoints)
{
    const size_t nCubes = firstVertex.size();
    const int threads = LoopThreads(nCubes);
    const auto count = static_cast<int64_t>(nCubes);
    const CORVAPt* points = mesh.m_vPoints.data();
    // Per crossed grid edge and its position around the edge (FileCube's
    // numbering), the listed cube that holds it. Each slot has one writer:
    // the cube at that position. The edges are keyed by their edge points
    // where every crossed edge has one (a quarter of the table of all grid
    // edges, fewer pages to clear and to scatter into), else by edge id.
    // Where the sweep filed the cubes under their edge points, its table
    // becomes this one in place: each filed rank turned into its list place.
    const int32_t* const pointOf[3] = {edgePointMaps ? edgePointMaps[0].data() : nullptr,
                                       edgePointMaps ? edgePointMaps[1].data() : nullptr,
                                       edgePointMaps ? edgePointMaps[2].data() : nullptr};
    bool byPoint = edgePointMaps != nullptr;
    const auto keyOf = [&](int32_t id) -> int64_t { return byPoint ? pointOf[id % 3][id / 3] : id; };
    size_t slotCount = 0;
    std::unique_ptr<int32_t[]> holder;
    int32_t* slots = nullptr;
    // Keyed by edge point, the few crossed edges without one (ascending
    // edge ids) with their four entries beside the table.
    std::vector<int32_t> noPointIds, noPointSlots;
    const auto aroundOf = [&](int32_t id) -> const int32_t* {
        const int64_t key = keyOf(id);
        if (key >= 0)
            return &slots[4 * static_cast<size_t>(key)];
        const auto at = std::lower_bound(noPointIds.begin(), noPointIds.end(), id) - noPointIds.begin();
        return &noPointSlots[4 * static_cast<size_t>(at)];
    };
    const auto makeSlots = [&] {
        slotCount = byPoint ? 4 * nEdgePoints : 12 * grid.voxels.size();
        try {
            holder.reset(new int32_t[slotCount + 1]);
        } catch (...) {
            SetFailed(status);
            return false;
        }
        slots = holder.get();
        // Fresh storage, first written by all threads below: huge pages
        // spare them most of its page faults.
        orvena::mesh::AdviseHugePages(slots, slotCount * sizeof(int32_t));
        return true;
    };
    const bool filed = byPoint && filedSlots && placeOfRank && crossedMasks;
    if (!filed && !makeSlots())
        return;
    std::unique_ptr<uint8_t[]> flags;
    if (!outsideFlags) {
        try {
            flags = OutsideFlags(grid, threads);
        } catch (...) {
            SetFailed(status);
            return;
        }
    }
    const uint8_t* outside = outsideFlags ? outsideFlags : flags.get();
    // Per cube, its crossed edges (bit e for cube edge e), found in the first
    // pass (unless the caller found them) and read in the second.
    std::unique_ptr<uint16_t[]> ownMasks;
    if (!crossedMasks) {
        try {
            ownMasks.reset(new uint16_t[nCubes + 1]);
        } catch (...) {
            SetFailed(status);
            return;
        }
    }
    const bool masksGiven = crossedMasks != nullptr;
    uint16_t* crossedOf = masksGiven ? crossedMasks : ownMasks.get();
    // The position around its grid edge of each cube edge, as FileCube
    // numbers them, and per pass the position of its quad corner k.
    constexpr int32_t kEdgeSlot[12] = {0, 1, 1, 0, 3, 2, 2, 3, 0, 1, 2, 3};
    constexpr int32_t kPassSlot[3][4] = {{0, 3, 2, 1}, {0, 1, 2, 3}, {0, 3, 2, 1}};
    const auto& groupTable = orvena::volume::DualMCGroupTable();
    // The cube's vertex for cube edge e: the first of its vertices whose tag
    // holds the edge's bit. A vertex's tag holds its group's edges: with the
    // cubes' configurations, the group masks answer for the cube's own
    // vertices without reading them.
    const auto vertexFor = [&](int32_t cube, int32_t e) -> int32_t {
        const int32_t first = firstVertex[static_cast<size_t>(cube)];
        if (first < 0)
            return -1;
        int32_t from = first;
        if (configs) {
            const auto& groups = groupTable[configs[cube]];
            for (int32_t g = 0; g < groups.count && first + g < dualVertices; ++g)
                if (groups.masks[g] & (1u << e))
                    return first + g;
            from = first + groups.count;
        }
        for (int32_t v = from; v < first + 4 && v < dualVertices; ++v)
            if (points[v].tag & (1 << e))
                return v;
        return -1;
    };
    // A crossed edge without an edge point sends the pass back to the table
    // keyed by edge id.
    std::atomic<bool> unkeyed{false};
    const auto fillSlots = [&] {
#pragma omp parallel num_threads(threads)
        {
            const int64_t team = omp_get_num_threads();
            const int64_t me = omp_get_thread_num();
            const int64_t begin = count * me / team, end = count * (me + 1) / team;

            const auto slotCount64 = static_cast<int64_t>(slotCount);
            for (int64_t s = slotCount64 * me / team; s < slotCount64 * (me + 1) / team; ++s)
                slots[s] = -1;
#pragma omp barrier
            for (int64_t c = begin; c < end; ++c) {
                const int32_t* cubeCorners = &corners[8 * static_cast<size_t>(c)];
                const unsigned mask = masksGiven ? crossedOf[c] : CrossedCubeEdges(outside, cubeCorners);
                for (int32_t e = 0; e < 12; ++e) {
                    if (!(mask & (1u << e)))
                        continue;
                    const int64_t key = keyOf(3 * cubeCorners[DualMCEdgeCorners[e][0]] + DualMCEdgeAxis[e]);
                    if (key < 0) {
                        unkeyed.store(true, std::memory_order_relaxed);
                        continue;
                    }
                    slots[4 * static_cast<size_t>(key) + static_cast<size_t>(kEdgeSlot[e])] = static_cast<int32_t>(c);
                }
                crossedOf[c] = static_cast<uint16_t>(mask);
            }
        }
    };
    // Where the filed table misses crossed edges: those without an edge
    // point get their entries in the side table, provided every crossed edge
    // with a point is filed (its entries then hold every cube around it).
    const auto tableEdgesWithoutPoint = [&](int64_t filedEdges) {
        std::vector<std::vector<std::array<int32_t, 3>>> found(static_cast<size_t>(threads));
        int64_t keyedEdges = 0;
        bool failed = false;
#pragma omp parallel num_threads(threads) reduction(+ : keyedEdges) reduction(|| : failed)
        {
            const int64_t team = omp_get_num_threads();
            const int64_t me = omp_get_thread_num();
            std::vector<std::array<int32_t, 3>>& mine = found[static_cast<size_t>(me)];
            for (int64_t c = count * me / team; c < count * (me + 1) / team; ++c) {
                const int32_t* cubeCorners = &corners[8 * static_cast<size_t>(c)];
                for (unsigned mask = crossedOf[c]; mask != 0; mask &= mask - 1) {
                    const int e = __builtin_ctz(mask);
                    const int32_t id = 3 * cubeCorners[DualMCEdgeCorners[e][0]] + DualMCEdgeAxis[e];
                    if (keyOf(id) >= 0) {
                        ++keyedEdges;
                        continue;
                    }
                    try {
                        mine.push_back({id, kEdgeSlot[e], static_cast<int32_t>(c)});
                    } catch (...) {
                        failed = true;
                    }
                }
            }
        }
        if (failed || keyedEdges != filedEdges)
            return false;
        try {
            std::vector<std::array<int32_t, 3>> all;
            for (const auto& part : found)
                all.insert(all.end(), part.begin(), part.end());
            std::sort(all.begin(), all.end());
            for (const auto& entry : all) {
                if (noPointIds.empty() || noPointIds.back() != entry[0]) {
                    noPointIds.push_back(entry[0]);
                    noPointSlots.insert(noPointSlots.end(), 4, -1);
                }
                noPointSlots[noPointSlots.size() - 4 + static_cast<size_t>(entry[1])] = entry[2];
            }
        } catch (...) {
            return false;
        }
        return true;
    };
    // With the edge points' tags (3 x voxel + axis), each edge's owner (the
    // first listed cube around it) is found where its entries are converted
    // and gets the edge's bit: per cube its owned edges, without the
    // ownership pass's lookups of every cube's crossed edges. Per axis, the
    // cube edge at each position around the grid edge (kEdgeSlot inverted).
    constexpr int32_t kPositionEdge[3][4] = {{0, 2, 6, 4}, {3, 1, 5, 7}, {8, 9, 10, 11}};
    std::unique_ptr<uint16_t[]> ownedEdges;
    if (filed && edgePoints) {
        try {
            ownedEdges.reset(new uint16_t[nCubes + 1]);
        } catch (...) {
            SetFailed(status);
            return;
        }
    }
    uint16_t* ownedOf = ownedEdges.get();
    // The edge's bit for the first cube of its four entries.
    const auto markOwner = [&](const int32_t* around, int32_t axis) {
        int32_t owner = std::numeric_limits<int32_t>::max();
        int position = -1;
        for (int m = 0; m < 4; ++m)
            if (around[m] >= 0 && around[m] < owner) {
                owner = around[m];
                position = m;
            }
        if (position >= 0)
            std::atomic_ref<uint16_t>(ownedOf[owner])
                .fetch_or(static_cast<uint16_t>(1u << kPositionEdge[axis][position]), std::memory_order_relaxed);
    };
    // The filed table in place, each entry's rank turned into its list
    // place; its entries number the crossed edges with an edge point, to be
    // compared with all crossed edges.
    const auto convertFiled = [&] {
        slotCount = 4 * nEdgePoints;
        slots = reinterpret_cast<int32_t*>(filedSlots);
        const auto points64 = static_cast<int64_t>(nEdgePoints);
        int64_t filedEdges = 0, crossedEdges = 0;
        bool untagged = false;
#pragma omp parallel num_threads(threads) reduction(+ : filedEdges, crossedEdges) reduction(|| : untagged)
        {
            const int64_t team = omp_get_num_threads();
            const int64_t me = omp_get_thread_num();
            for (int64_t c = count * me / team; c < count * (me + 1) / team; ++c) {
                crossedEdges += orvena::core::PopCount64(crossedOf[c]);
                if (ownedOf)
                    ownedOf[c] = 0;
            }
            if (ownedOf) {
#pragma omp barrier
            }
            for (int64_t v = points64 * me / team; v < points64 * (me + 1) / team; ++v) {
                int32_t* around = slots + 4 * static_cast<size_t>(v);
                for (int m = 0; m < 4; ++m) {
                    const uint32_t entry = filedSlots[4 * static_cast<size_t>(v) + static_cast<size_t>(m)];
                    if (entry == 0) {
                        around[m] = -1;
                        continue;
                    }
                    ++filedEdges;
                    around[m] = static_cast<int32_t>(placeOfRank[(entry & ~ListedFlag) - 1]);
                }
                if (!ownedOf)
                    continue;
                const int32_t tag = edgePoints[v].tag;
                if (tag < 0)
                    untagged = true;
                else
                    markOwner(around, tag % 3);
            }
        }
        if (untagged)
            ownedOf = nullptr;
        if (filedEdges != crossedEdges && !tableEdgesWithoutPoint(filedEdges)) {
            unkeyed.store(true, std::memory_order_relaxed);
            return;
        }
        if (ownedOf)
            for (size_t k = 0; k < noPointIds.size(); ++k)
                markOwner(&noPointSlots[4 * k], noPointIds[k] % 3);
    };
    if (filed)
        convertFiled();
    else
        fillSlots();
    if (unkeyed.load()) {
        ownedOf = nullptr;
        noPointIds.clear();
        noPointSlots.clear();
        byPoint = false;
        if (!makeSlots())
            return;
        fillSlots();
    }
    // The quad belongs to the first listed cube around its edge. Each cube
    // keeps the crossed edges it owns (in place of its crossed edges: the
    // ownership reads only the slots) and each block counts its quads per
    // pass; passes x, y, z are kept apart so that the quads come out pass by
    // pass, each in cube order, and every quad is written into its own place.
    const int64_t blocks = LoopBlocks(threads, count);
    using orvena::core::BlockFirst;
    unsigned passMasks[3] = {0, 0, 0};
    for (int pass = 0; pass < 3; ++pass)
        for (int k = 0; k < 4; ++k)
            passMasks[pass] |= 1u << kPassEdges[pass][k];
    // Block b's first quad of each pass: the quads before it, pass by pass.
    // The count, the quads' storage and the quads in one team: one wake of
    // the threads and one wait instead of three wakes. Each crossed edge
    // gives one quad: room for one per edge point is made before the team,
    // each block of the count first touching its share of those pages.
    CORVAExtMCGrid::DualQuad* out = nullptr;
    // Every quad writes its lower voxel's coordinates: left uninitialised.
    int32_t* lower = nullptr;
    const auto countBlock = [&](int64_t block) {
        std::array<int64_t, 3> counts = {0, 0, 0};
        for (int64_t c = BlockFirst(count, blocks, block); c < BlockFirst(count, blocks, block + 1); ++c) {
            const unsigned mask = crossedOf[c];
            if (mask == 0)
                continue;
            if (ownedOf) {
                const unsigned owned = ownedOf[c] & mask;
                crossedOf[c] = static_cast<uint16_t>(owned);
                for (int pass = 0; pass < 3; ++pass)
                    counts[static_cast<size_t>(pass)] += orvena::core::PopCount64(owned & passMasks[pass]);
                continue;
            }
            const int32_t* cubeCorners = &corners[8 * static_cast<size_t>(c)];
            unsigned owned = 0;
            for (int32_t e = 0; e < 12; ++e) {
                if (!(mask & (1u << e)))
                    continue;
                const int32_t id = 3 * cubeCorners[DualMCEdgeCorners[e][0]] + DualMCEdgeAxis[e];
                const int32_t* around = aroundOf(id);
                int32_t owner = std::numeric_limits<int32_t>::max();
                for (int m = 0; m < 4; ++m)
                    if (around[m] >= 0)
                        owner = std::min(owner, around[m]);
                if (owner == c)
                    owned |= 1u << e;
            }
            crossedOf[c] = static_cast<uint16_t>(owned);
            for (int pass = 0; pass < 3; ++pass)
                counts[static_cast<size_t>(pass)] += orvena::core::PopCount64(owned & passMasks[pass]);
        }
        return counts;
    };
    const auto placeBlock = [&](int64_t block, std::array<int64_t, 3>& at) {
        for (int64_t c = BlockFirst(count, blocks, block); c < BlockFirst(count, blocks, block + 1); ++c) {
            const unsigned owned = crossedOf[c];
            if (owned == 0)
                continue;
            const int32_t* cubeCorners = &corners[8 * static_cast<size_t>(c)];
            for (int pass = 0; pass < 3; ++pass)
                for (int k = 0; k < 4; ++k) {
                    const int32_t e = kPassEdges[pass][k];
                    if (!(owned & (1u << e)))
                        continue;
                    const int32_t id = 3 * cubeCorners[DualMCEdgeCorners[e][0]] + DualMCEdgeAxis[e];
                    const int32_t* around = aroundOf(id);
                    const int32_t wPos = id / 3;
                    const int32_t uPos = cubeCorners[DualMCEdgeCorners[e][1]];
                    const bool wOutside = outside[wPos] != 0;
                    CORVAExtMCGrid::DualQuad quad;
                    quad.outsideVoxel = wOutside ? wPos : uPos;
                    quad.insideVoxel = wOutside ? uPos : wPos;
                    quad.edgeId = id;
                    for (int m = 0; m < 4; ++m) {
                        const int32_t holder = around[kPassSlot[pass][m]];
                        if (holder >= 0)
                            quad.v[wOutside ? m : 3 - m] = vertexFor(holder, kPassEdges[pass][m]);
                    }
                    const auto place = static_cast<size_t>(at[static_cast<size_t>(pass)]++);
                    out[place] = quad;
                    if (lower) {
                        // The voxel at the edge's lower corner of this cube.
                        const int32_t* cube = cubes + 3 * static_cast<size_t>(c);
                        const int32_t* offset = orvena::volume::DualMCCornerOffset[DualMCEdgeCorners[e][0]];
                        for (int a = 0; a < 3; ++a)
                            lower[3 * place + static_cast<size_t>(a)] = cube[a] + offset[a];
                    }
                }
        }
    };
    std::vector<std::array<int64_t, 3>> offsets;
    size_t touchBytes = 0;
    try {
        offsets.resize(static_cast<size_t>(blocks) + 1);
        const size_t old = quads.size(), guess = old + nEdgePoints;
        if (threads > 1 && blocks > 1 && nEdgePoints > 0 && quads.capacity() < guess) {
            quads.reserve(guess + guess / 64 + 64);
            orvena::mesh::AdviseHugePages(quads.data() + old,
                                          (quads.capacity() - old) * sizeof(CORVAExtMCGrid::DualQuad));
            touchBytes = nEdgePoints * sizeof(CORVAExtMCGrid::DualQuad);
        }
    } catch (...) {
        SetFailed(status);
        return;
    }
    CORVAExtMCGrid::DualQuad* const touchAt = quads.data() + quads.size();
    const std::array<int64_t, 3> firstSlots = {static_cast<int64_t>(quads.size()), 0, 0};
    bool placeFailed = false;
#pragma omp parallel num_threads(threads)
    {
#pragma omp for schedule(dynamic, 1)
        for (int64_t block = 0; block < blocks; ++block) {
            if (touchBytes > 0)
                orvena::mesh::TouchPageShare(touchAt, touchBytes, static_cast<int>(block), static_cast<int>(blocks));
            offsets[static_cast<size_t>(block)] = countBlock(block);
        }
#pragma omp single
        {
            orvena::core::detail::SumSlots(offsets, firstSlots, orvena::core::SlotOrder::KindsInSequence);
            const int64_t total = offsets.back()[2];
            try {
                quads.resize(static_cast<size_t>(total));
                out = quads.data();
                if (cubes && lowerVoxels) {
                    lowerVoxels->reset(new int32_t[3 * static_cast<size_t>(total) + 3]);
                    lower = lowerVoxels->get();
                }
            } catch (...) {
                placeFailed = true;
            }
        }
#pragma omp for schedule(dynamic, 1) nowait
        for (int64_t block = 0; block < blocks; ++block) {
            if (placeFailed)
                continue;
            std::array<int64_t, 3> at = offsets[static_cast<size_t>(block)];
            placeBlock(block, at);
        }
    }
    if (placeFailed)
        SetFailed(status);
}

}   // namespace orvena::volume::detail

void CORVAExtMCGrid::BuildDualQuads(const CObjTriMesh& mesh, const std::vector<int32_t>& cubes,
                                    const std::vector<int32_t>& firstVertex, std::vector<DualQuad>& quads) const
{
    VoxelIndex index;
    index.Build(*this);
    const size_t n = std::min(cubes.size() / 3, firstVertex.size());
    std::vector<int32_t> corners(8 * n);
    int32_t dualVertices = 0;
    for (size_t c = 0; c < n; ++c) {
        CornerPositions(index, cubes[3 * c], cubes[3 * c + 1], cubes[3 * c + 2], &corners[8 * c]);
        if (firstVertex[c] >= 0)
            dualVertices = std::max(dualVertices,
                                    firstVertex[c] +
                                        orvena::volume::DualMCGroupTable()[CornerConfig(*this, &corners[8 * c])].count);
    }
    dualVertices = std::min(dualVertices, mesh.GetNumPoints());
    std::atomic<int> status{0};
    quads.clear();
    const std::vector<int32_t> firsts(firstVertex.begin(), firstVertex.begin() + static_cast<std::ptrdiff_t>(n));
    BuildQuads(*this, mesh, firsts, corners.data(), dualVertices, quads, status);
}

int CORVAExtMCGrid::ClassifyQuadCorners(const float* const p[4], const float a[3], const float b[3])
{
    // Per corner j the determinants [prev - a, next - a, p_j - a] and
    // [next - b, prev - b, p_j - b] (Det3's operations in its order), the
    // four corners side by side as the lanes of one loop.
    double xa[3][4], ya[3][4], za[3][4], xb[3][4], yb[3][4], zb[3][4];
    for (int c = 0; c < 3; ++c)
        for (int j = 0; j < 4; ++j) {
            const double prev = p[(j + 3) % 4][c], next = p[(j + 1) % 4][c], pj = p[j][c];
            xa[c][j] = prev - a[c];
            ya[c][j] = next - a[c];
            za[c][j] = pj - a[c];
            xb[c][j] = next - b[c];
            yb[c][j] = prev - b[c];
            zb[c][j] = pj - b[c];
        }
    double da[4], db[4];
    for (int j = 0; j < 4; ++j) {
        da[j] = (xa[1][j] * ya[2][j] - xa[2][j] * ya[1][j]) * za[0][j] +
                (xa[2][j] * ya[0][j] - xa[0][j] * ya[2][j]) * za[1][j] +
                (xa[0][j] * ya[1][j] - xa[1][j] * ya[0][j]) * za[2][j];
        db[j] = (xb[1][j] * yb[2][j] - xb[2][j] * yb[1][j]) * zb[0][j] +
                (xb[2][j] * yb[0][j] - xb[0][j] * yb[2][j]) * zb[1][j] +
                (xb[0][j] * yb[1][j] - xb[1][j] * yb[0][j]) * zb[2][j];
    }
    int reflex = 0, which = -1;
    for (int j = 0; j < 4; ++j)
        if (da[j] < 0.0 || db[j] < 0.0) {
            ++reflex;
            which = j;
        }
    if (reflex == 0)
        return -1;
    return reflex == 1 ? which : 4;
}

namespace {

using orvena::volume::detail::Lanes4;
using orvena::volume::detail::Mask4;
using orvena::volume::detail::Select4;
using orvena::volume::detail::Sqrt4;

// The corners A, B, C of the four triangles of a quad's two splits: 0 1 2,
// 2 3 0 (the diagonal 0-2), 0 1 3, 2 3 1 (the diagonal 1-3).
constexpr int kSplitA[4] = {0, 2, 0, 2};
constexpr int kSplitB[4] = {1, 3, 1, 3};
constexpr int kSplitC[4] = {2, 0, 3, 1};

}   // namespace

namespace orvena::volume::detail {

// The four triangles side by side in the lanes of vectors (the same
// operations lane by lane; sqrtps rounds as sqrtss does).
void QuadSplitNormals(const float* const p[4], float normals[4][3])
{
    Lanes4 u[3], v[3];
    for (int c = 0; c < 3; ++c) {
        const Lanes4 a = {p[kSplitA[0]][c], p[kSplitA[1]][c], p[kSplitA[2]][c], p[kSplitA[3]][c]};
        const Lanes4 b = {p[kSplitB[0]][c], p[kSplitB[1]][c], p[kSplitB[2]][c], p[kSplitB[3]][c]};
        const Lanes4 cc = {p[kSplitC[0]][c], p[kSplitC[1]][c], p[kSplitC[2]][c], p[kSplitC[3]][c]};
        u[c] = b - a;
        v[c] = cc - a;
    }
    const Lanes4 x = u[1] * v[2] - u[2] * v[1];
    const Lanes4 y = u[2] * v[0] - u[0] * v[2];
    const Lanes4 z = u[0] * v[1] - u[1] * v[0];
    const Lanes4 len = Sqrt4(x * x + y * y + z * z);
    const Mask4 zero = len == Lanes4{};
    const Lanes4 n[3] = {Select4(zero, Lanes4{}, x / len), Select4(zero, Lanes4{}, y / len),
                         Select4(zero, Lanes4{}, z / len)};
    for (int t = 0; t < 4; ++t)
        for (int c = 0; c < 3; ++c)
            normals[t][c] = n[c][t];
}

// The four triangles side by side in the lanes of vectors.
void QuadSplitCosines(const float* const p[4], float cosines[4])
{
    Lanes4 a[3], b[3], c[3];
    for (int k = 0; k < 3; ++k) {
        a[k] = Lanes4{p[kSplitA[0]][k], p[kSplitA[1]][k], p[kSplitA[2]][k], p[kSplitA[3]][k]};
        b[k] = Lanes4{p[kSplitB[0]][k], p[kSplitB[1]][k], p[kSplitB[2]][k], p[kSplitB[3]][k]};
        c[k] = Lanes4{p[kSplitC[0]][k], p[kSplitC[1]][k], p[kSplitC[2]][k], p[kSplitC[3]][k]};
    }
    const Lanes4 ea[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
    const Lanes4 eb[3] = {a[0] - c[0], a[1] - c[1], a[2] - c[2]};
    const Lanes4 ec[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const Lanes4 a2 = ea[0] * ea[0] + ea[1] * ea[1] + ea[2] * ea[2];
    const Lanes4 b2 = eb[0] * eb[0] + eb[1] * eb[1] + eb[2] * eb[2];
    const Lanes4 c2 = ec[0] * ec[0] + ec[1] * ec[1] + ec[2] * ec[2];
    // As MinAngleCosine3 branches: a smallest, else b, else c.
    const Mask4 aSmallest = (a2 <= b2) & (a2 <= c2);
    const Mask4 bSmallest = b2 <= c2;
    const Lanes4 num = Select4(aSmallest, b2 + c2 - a2, Select4(bSmallest, a2 + c2 - b2, a2 + b2 - c2));
    const Lanes4 prod = Select4(aSmallest, b2 * c2, Select4(bSmallest, a2 * c2, a2 * b2));
    const Lanes4 one = {1.0f, 1.0f, 1.0f, 1.0f};
    const Lanes4 cosine = Select4(prod == Lanes4{}, one, num / (2.0f * Sqrt4(prod)));
    for (int t = 0; t < 4; ++t)
        cosines[t] = cosine[t];
}

}   // namespace orvena::volume::detail

namespace {

// Diagonal of a quad's split: true for 0-2, false for 1-3. normals: the
// unit normals of the triangles 0 1 2, 2 3 0 (the 0-2 split) and 0 1 3,
// 2 3 1 (the 1-3 split), as SetTriangleUnitNormal makes them.
bool ChooseDiagonal02(const float* const p[4], const int32_t tags[4], float normals[4][3])
{
    QuadSplitNormals(p, normals);
    const float* n1 = normals[0];
    const float* n2 = normals[1];
    const float* n3 = normals[2];
    const float* n4 = normals[3];
    if (Dot3(n1, n2) < kFoldCosine)
        return false;
    if (Dot3(n3, n4) < kFoldCosine)
        return true;
    bool flag[4];
    int flagged = 0;
    for (int k = 0; k < 4; ++k) {
        flag[k] = (tags[k] & CORVAExtMCGrid::FeatureVertexFlag) != 0;
        flagged += flag[k];
    }
    if (flagged == 1)
        return flag[0] || flag[2];
    if (flagged == 2 && flag[0] && flag[2])
        return true;
    if (flagged == 2 && flag[1] && flag[3])
        return false;
    if (flagged == 3)
        return flag[0] && flag[2];
    return orvena::volume::detail::MinAngleSplit02FromCosines(p);
}

}   // namespace

namespace orvena::volume::detail {

bool MinAngleSplit02(const float* const p[4])
{
    CORVAMathCore math;
    const float L = std::min(math.ComputeMinTriangleAngle(p[0], p[1], p[2]),
                             math.ComputeMinTriangleAngle(p[2], p[3], p[0]));
    const float M = std::min(math.ComputeMinTriangleAngle(p[0], p[1], p[3]),
                             math.ComputeMinTriangleAngle(p[2], p[3], p[1]));
    return L > M;
}

// The arc cosine falls by at least as much as its argument rises, and is
// within a unit in the last place (2.4e-7 at pi) of the true value; two
// largest cosines 1e-5 apart therefore order the smallest angles the
// other way round, whatever the rounding. Closer ones take the angles.
bool MinAngleSplit02FromCosines(const float* const p[4])
{
    const auto clamped = [](float c) { return std::clamp(c, -1.0f, 1.0f); };
    float c[4];
    QuadSplitCosines(p, c);
    if (std::isnan(c[0]) || std::isnan(c[1]) || std::isnan(c[2]) || std::isnan(c[3]))
        return MinAngleSplit02(p);
    const float cosineL = std::max(clamped(c[0]), clamped(c[1]));
    const float cosineM = std::max(clamped(c[2]), clamped(c[3]));
    constexpr float kMargin = 1e-5f;
    if (cosineM - cosineL > kMargin)
        return true;
    if (cosineL - cosineM > kMargin)
        return false;
    return MinAngleSplit02(p);
}

}   // namespace orvena::volume::detail

namespace {

// How far ahead of the quads' classification and triangles their corner
// vertices are fetched (in quads).
constexpr int64_t kQuadsAhead = 8;

void PrefetchQuadCorners(const CORVAExtMCGrid::DualQuad& quad, const CORVAPt* points, int32_t dualVertices)
{
    for (const int32_t v : quad.v)
        if (v >= 0 && v < dualVertices)
            __builtin_prefetch(points + v);
}

// The corners of the two triangles of a quad's split on the diagonal 0-2
// and on 1-3, in the order of ChooseDiagonal02's normals.
constexpr int32_t kSplit02[2][3] = {{0, 1, 2}, {2, 3, 0}};
constexpr int32_t kSplit13[2][3] = {{0, 1, 3}, {2, 3, 1}};

}   // namespace

int CORVAExtMCGrid::TriangulateDualQuads(const std::vector<DualQuad>& quads, bool subdivide, CObjTriMesh& mesh,
                                         int32_t& centreVertices, bool* vertexNormals, const int32_t* lowerVoxels) const
{
    centreVertices = 0;
    if (vertexNormals)
        *vertexNormals = false;
    const size_t n = quads.size();
    const int threads = LoopThreads(n);
    const auto count = static_cast<int64_t>(n);
    const CORVAPt* points = mesh.m_vPoints.data();
    const int32_t dualVertices = mesh.GetNumPoints();
    const float s = cellSize;
    // Per quad its split: none (a vertex missing), two triangles on the
    // diagonal 0-2 or 1-3 that the quad's reflex corner sets, two on the
    // diagonal that ChooseDiagonal02 picks, or four round a centre.
    enum : uint8_t { NoSplit, Split02, Split13, SplitChosen, SplitFour };
    std::unique_ptr<uint8_t[]> splits;
    try {
        splits.reset(new uint8_t[n + 1]);
    } catch (...) {
        return -1;
    }
    // Per block its two-triangle splits, subdivided quads and quads with an
    // outside vertex; the prefix sums give every block its places.
    const int64_t blocks = LoopBlocks(threads, count);
    using orvena::core::BlockFirst;
    // What the reflex corners decide (a corner alone the diagonal through
    // it, two or more a centre); SplitChosen where they decide nothing. The
    // diagonal itself is chosen where the triangles are written, and its
    // triangles take the normals the choice computed.
    const auto classify = [&](int64_t q, const DualQuad& quad, const float* const p[4], const int32_t tags[4],
                              bool& outsideQuad) -> uint8_t {
        outsideQuad = false;
        if (!subdivide)
            return SplitChosen;
        if (std::any_of(tags, tags + 4, [](int32_t t) { return (t & OutsideVertexFlag) != 0; })) {
            outsideQuad = true;
            return SplitChosen;
        }
        if (!GetVoxel(quad.outsideVoxel) || !GetVoxel(quad.insideVoxel))
            return SplitChosen;
        int32_t ov[3], iv[3];
        if (lowerVoxels) {
            // The edge joins its lower voxel to the next along its axis.
            const int32_t* lowerAt = lowerVoxels + 3 * static_cast<size_t>(q);
            const int32_t axis = quad.edgeId % 3;
            const bool lowerOutside = quad.outsideVoxel == quad.edgeId / 3;
            for (int c = 0; c < 3; ++c) {
                const int32_t step = c == axis ? 1 : 0;
                ov[c] = lowerAt[c] + (lowerOutside ? 0 : step);
                iv[c] = lowerAt[c] + (lowerOutside ? step : 0);
            }
        } else {
            const CExtMCVoxel* ends[2] = {&voxels[static_cast<size_t>(quad.outsideVoxel)],
                                          &voxels[static_cast<size_t>(quad.insideVoxel)]};
            int32_t* const to[2] = {ov, iv};
            for (int k = 0; k < 2; ++k) {
                to[k][0] = ends[k]->x;
                to[k][1] = ends[k]->y;
                to[k][2] = ends[k]->z;
            }
        }
        const float a[3] = {ov[0] * s, ov[1] * s, ov[2] * s};
        const float b[3] = {iv[0] * s, iv[1] * s, iv[2] * s};
        const int reflex = ClassifyQuadCorners(p, a, b);
        if (reflex == 4)
            return SplitFour;
        if (reflex >= 0)
            return reflex == 0 || reflex == 2 ? Split02 : Split13;
        return SplitChosen;
    };
    const auto corners = [&](const DualQuad& quad, const float* p[4], int32_t tags[4]) {
        if (std::any_of(quad.v, quad.v + 4, [&](int32_t v) { return v < 0 || v >= dualVertices; }))
            return false;
        for (int k = 0; k < 4; ++k) {
            p[k] = &points[quad.v[k]].x;
            tags[k] = points[quad.v[k]].tag;
        }
        return true;
    };
    const auto countBlock = [&](int64_t block) {
        std::array<int64_t, 3> counts = {0, 0, 0};
        const int64_t blockEnd = BlockFirst(count, blocks, block + 1);
        for (int64_t q = BlockFirst(count, blocks, block); q < blockEnd; ++q) {
            if (q + kQuadsAhead < blockEnd)
                PrefetchQuadCorners(quads[static_cast<size_t>(q + kQuadsAhead)], points, dualVertices);
            const DualQuad& quad = quads[static_cast<size_t>(q)];
            const float* p[4];
            int32_t tags[4];
            uint8_t split = NoSplit;
            if (corners(quad, p, tags)) {
                bool outsideQuad = false;
                split = classify(q, quad, p, tags, outsideQuad);
                counts[split == SplitFour ? 1 : 0] += 1;
                counts[2] += outsideQuad;
            }
            splits[static_cast<size_t>(q)] = split;
        }
        return counts;
    };
    // The triangles' storage is made beside the count: room for two
    // triangles per quad and a few subdivisions more, its pages first
    // touched by all threads, two per quad constructed by one thread while
    // the others count; the count then sets the size.
    const size_t first = mesh.m_vTriangles.size();
    const size_t guess = first + 2 * n;
    std::vector<std::array<int64_t, 3>> offsets;
    try {
        offsets.resize(static_cast<size_t>(blocks) + 1);
        ReserveInTouchedPages(mesh.m_vTriangles, guess, threads, guess + guess / 64 + 64);
    } catch (...) {
        return -1;
    }
    // The count, the growth to the counted triangles and centres, and the
    // triangles in one team (one wake of the threads instead of two). The
    // triangles with their normals, as CObjTriMesh::ComputeTriangleNormals
    // makes them.
    CORVAMeshTri* out = nullptr;
    CORVAPt* vertices = nullptr;
    size_t firstFour = first;
    const auto placeBlock = [&](int64_t block, const std::array<int64_t, 3>& o) {
        CORVAMathCore math;
        CORVAMeshTri* two = out + first + 2 * static_cast<size_t>(o[0]);
        int64_t four = o[1];
        const auto put = [&](CORVAMeshTri*& tri, int32_t i0, int32_t i1, int32_t i2, int32_t tag) {
            tri->i0 = i0;
            tri->i1 = i1;
            tri->i2 = i2;
            tri->tag = tag;
            SetTriangleUnitNormal(math, vertices[i0], vertices[i1], vertices[i2], *tri);
            ++tri;
        };
        const int64_t blockEnd = BlockFirst(count, blocks, block + 1);
        for (int64_t q = BlockFirst(count, blocks, block); q < blockEnd; ++q) {
            if (q + kQuadsAhead < blockEnd)
                PrefetchQuadCorners(quads[static_cast<size_t>(q + kQuadsAhead)], vertices, dualVertices);
            const uint8_t split = splits[static_cast<size_t>(q)];
            if (split == NoSplit)
                continue;
            const DualQuad& quad = quads[static_cast<size_t>(q)];
            const int32_t* v = quad.v;
            if (split == SplitChosen) {
                const float* p[4];
                int32_t tags[4];
                for (int k = 0; k < 4; ++k) {
                    p[k] = &vertices[v[k]].x;
                    tags[k] = vertices[v[k]].tag;
                }
                float normals[4][3];
                const bool diagonal02 = ChooseDiagonal02(p, tags, normals);
                const int32_t(&corner)[2][3] = diagonal02 ? kSplit02 : kSplit13;
                const float(*normal)[3] = diagonal02 ? normals : normals + 2;
                for (int t = 0; t < 2; ++t, ++two) {
                    two->i0 = v[corner[t][0]];
                    two->i1 = v[corner[t][1]];
                    two->i2 = v[corner[t][2]];
                    two->tag = quad.edgeId;
                    two->nx = normal[t][0];
                    two->ny = normal[t][1];
                    two->nz = normal[t][2];
                }
                continue;
            }
            if (split == Split02) {
                put(two, v[0], v[1], v[2], quad.edgeId);
                put(two, v[2], v[3], v[0], quad.edgeId);
                continue;
            }
            if (split == Split13) {
                put(two, v[0], v[1], v[3], quad.edgeId);
                put(two, v[2], v[3], v[1], quad.edgeId);
                continue;
            }
            // The corners as read in the classification (the points may
            // have moved since: the centres were appended).
            const float* p[4];
            for (int k = 0; k < 4; ++k)
                p[k] = &vertices[v[k]].x;
            const CExtMCVoxel& ov = voxels[static_cast<size_t>(quad.outsideVoxel)];
            const CExtMCVoxel& iv = voxels[static_cast<size_t>(quad.insideVoxel)];
            const float a[3] = {ov.x * s, ov.y * s, ov.z * s};
            const float b[3] = {iv.x * s, iv.y * s, iv.z * s};
            CORVAPt centre;
            const size_t id = static_cast<size_t>(quad.edgeId);
            const int32_t recorded = id < edgePoints.size() ? edgePoints[id] : -1;
            if (recorded >= 0 && recorded < normalCloud.GetNumPoints()) {
                const CORVAPt& r = normalCloud.m_vPoints[static_cast<size_t>(recorded)];
                centre.x = r.x;
                centre.y = r.y;
                centre.z = r.z;
            } else {
                float mean[3] = {0, 0, 0};
                for (int k = 0; k < 4; ++k)
                    for (int c = 0; c < 3; ++c)
                        mean[c] += 0.25f * p[k][c];
                float t = 0.0f, closest[3];
                math.SquaredDistancePointSegment(mean, a, b, &t, closest);
                centre.x = closest[0];
                centre.y = closest[1];
                centre.z = closest[2];
            }
            centre.colour = CORVAPt::DefaultColour;
            centre.tag = quad.outsideVoxel;
            const auto centreIndex = static_cast<int32_t>(dualVertices + four);
            vertices[centreIndex] = centre;
            CORVAMeshTri* tri = out + firstFour + 4 * static_cast<size_t>(four);
            for (int k = 0; k < 4; ++k)
                put(tri, v[k], v[(k + 1) % 4], centreIndex, quad.edgeId);
            ++four;
        }
    };
    int64_t twos = 0, fours = 0, outsideQuads = 0;
    bool grown = true;
#pragma omp parallel num_threads(threads)
    {
        // Within the capacity reserved: resize does not allocate.
#pragma omp single nowait
        mesh.m_vTriangles.resize(guess);
#pragma omp for schedule(dynamic, 1)
        for (int64_t block = 0; block < blocks; ++block)
            offsets[static_cast<size_t>(block)] = countBlock(block);
#pragma omp single
        {
            orvena::core::detail::SumSlots(offsets, std::array<int64_t, 3>{0, 0, 0},
                                           orvena::core::SlotOrder::KindsApart);
            twos = offsets.back()[0];
            fours = offsets.back()[1];
            outsideQuads = offsets.back()[2];
            // Two-triangle splits first, then the subdivided quads, each in
            // quad order; the centres follow the dual vertices in the same
            // order (within the room left for them: no second team).
            firstFour = first + 2 * static_cast<size_t>(twos);
            try {
                GrowInTouchedPages(mesh.m_vPoints, static_cast<size_t>(dualVertices) + static_cast<size_t>(fours), 1);
                GrowInTouchedPages(mesh.m_vTriangles, firstFour + 4 * static_cast<size_t>(fours), 1);
                out = mesh.m_vTriangles.data();
                vertices = mesh.m_vPoints.data();
            } catch (...) {
                grown = false;
            }
        }
#pragma omp for schedule(dynamic, 1) nowait
        for (int64_t block = 0; block < blocks; ++block)
            if (grown)
                placeBlock(block, offsets[static_cast<size_t>(block)]);
    }
    if (!grown)
        return -1;
    // On one thread the vertex normals are added up in triangle order, as
    // the one-thread pass of CObjTriMesh::ComputeVertexNormals adds them.
    if (vertexNormals && threads == 1) {
        for (CORVAPt& p : mesh.m_vPoints)
            p.nx = p.ny = p.nz = 0.0f;
        for (size_t t = first; t < mesh.m_vTriangles.size(); ++t) {
            const CORVAMeshTri& tri = mesh.m_vTriangles[t];
            for (const int32_t v : {tri.i0, tri.i1, tri.i2}) {
                CORVAPt& p = vertices[v];
                p.nx += tri.nx;
                p.ny += tri.ny;
                p.nz += tri.nz;
            }
        }
        CORVAMathCore math;
        for (CORVAPt& p : mesh.m_vPoints)
            math.Normalize(p.nx, p.ny, p.nz);
        *vertexNormals = true;
    }
    centreVertices = static_cast<int32_t>(fours);
    if (CORVAMonitor* monitor = GetMonitor()) {
        if (subdivide)
            monitor->LogFormat("  %d quads with vertices outside cube, %d subdivided quads (2->4 tris)\n",
                               static_cast<int32_t>(outsideQuads), static_cast<int32_t>(fours));
        else
            monitor->LogString("  Subdivision = off\n");
    }
    return 0;
}

int CORVAExtMCGrid::MeshDualMarchingCubes(CObjTriMesh& mesh, bool subdivide)
{
    CORVAMonitor* monitor = GetMonitor();
    if (RefuseFilledMesh(monitor, mesh, "Meshing dual marching cubes"))
        return -1;
    EmptyOnFailure emptyOnFailure(mesh);
    MesherTimers timers(monitor);

    VoxelIndex index;
    try {
        index.Build(*this);
    } catch (...) {
        return -1;
    }
    CObjPtCloud edgePointCloud;
    std::vector<int32_t> lists[3];
    std::vector<int32_t>* listPointers[3] = {&lists[0], &lists[1], &lists[2]};
    std::vector<int32_t> maps[3];
    // Per voxel whether it reads outside, noted by the edge pass.
    std::unique_ptr<uint8_t[]> outsideFlags;
    try {
        outsideFlags.reset(new uint8_t[voxels.size() + 1]);
    } catch (...) {
        return -1;
    }
    // The cube set is marked beside the edge points where the sweep below
    // can use it.
    const bool sweepCubes = index.Dense() && !GeneralCubePathForced();
    SurfaceCubeSet cubeSet;
    try {
        if (orvena::volume::detail::ComputeEdgePoints(*this, index, edgePointCloud, listPointers, maps,
                                                      outsideFlags.get(), sweepCubes ? &cubeSet : nullptr) != 0)
            return -1;
    } catch (...) {
        return -1;
    }
    timers.Step(FormatCount("  Calculated %d points", edgePointCloud.GetNumPoints()));

    // The cube list with the listed cubes' corners from the sweep of the cube
    // set where there is one, else the list alone and the corners cube by
    // cube in the loop below.
    std::vector<int32_t> cubes;
    std::unique_ptr<int32_t[]> corners;
    CubeFiling::Slots filed;
    std::unique_ptr<uint32_t[]> placeOfRank;
    bool cornersSwept = false;
    if (sweepCubes && !cubeSet.Empty()) {
        try {
            cornersSwept = SweepListedCubes(*this, index, cubeSet, lists, maps,
                                            static_cast<size_t>(edgePointCloud.GetNumPoints()), cubes, corners, filed,
                                            placeOfRank);
        } catch (...) {
            return -1;
        }
        cubeSet = SurfaceCubeSet();
        if (cornersSwept)
            timers.Step(
                FormatCount("  Calculated %d cubes intersecting surface", static_cast<long long>(cubes.size() / 3)));
    }
    if (!cornersSwept) {
        cubes.clear();
        corners.reset();
        filed.reset();
        placeOfRank.reset();
        if (!CollectCubesStep(*this, lists, cubes, timers, nullptr, &index))
            return -1;
    }
    const size_t nCubes = cubes.size() / 3;

    // Dual vertices, cube by cube, in runs of consecutive cubes that the
    // threads take as they come free (a thread held up elsewhere then delays
    // only its current run). A cube's vertex count is its corner
    // configuration's group count: a first pass counts them per run, so that
    // every run writes its vertices into their places in cube order and every
    // cube learns the index of its first vertex. Every cube writes its eight
    // corners: left uninitialised.
    std::vector<int32_t> firstVertex;
    const int threads = LoopThreads(nCubes);
    // Per cube its corner configuration and its crossed edges, noted by the
    // counting pass (whose corner flags are at hand) for the vertices and
    // the quads. Every cube writes both.
    std::unique_ptr<uint8_t[]> configs;
    std::unique_ptr<uint16_t[]> crossedMasks;
    try {
        if (!cornersSwept)
            corners.reset(new int32_t[8 * nCubes]);
        firstVertex.assign(nCubes, -1);
        configs.reset(new uint8_t[nCubes + 1]);
        crossedMasks.reset(new uint16_t[nCubes + 1]);
    } catch (...) {
        return -1;
    }
    const auto count = static_cast<int64_t>(nCubes);
    // About eight runs per thread, none shorter than DualVertexRun cubes.
    constexpr int64_t DualVertexRun = 4096;
    const int64_t runs = std::max<int64_t>(1,
                                           std::min<int64_t>(8 * static_cast<int64_t>(threads), count / DualVertexRun));
    struct Run {
        int32_t first = 0;
        int32_t multi = 0, corrected = 0, approximated = 0, outside = 0;
    };
    std::vector<Run> local;
    try {
        local.resize(static_cast<size_t>(runs) + 1);
    } catch (...) {
        return -1;
    }
    const auto& groupTable = orvena::volume::DualMCGroupTable();
    // The counts, the vertices' storage and the vertices in one team: one
    // wake of the threads and one wait instead of three wakes. Most cubes
    // have one vertex: room for one per cube, a few more and the centres of
    // subdivided quads is made before the team, each run of the count first
    // touching its share of those pages; where the counted vertices leave
    // too little room, the storage is made again where they are summed.
    int32_t dualCount = 0;
    std::atomic<int> status{0};
    const CORVAPt* points = edgePointCloud.m_vPoints.data();
    const float s = cellSize;
    size_t touchBytes = 0;
    try {
        std::vector<CORVAPt>& out = mesh.m_vPoints;
        const size_t old = out.size(), guess = old + nCubes;
        if (out.capacity() < guess) {
            const size_t room = guess + guess / 32 + 128;
            out.reserve(room);
            orvena::mesh::AdviseHugePages(out.data() + old, (room - old) * sizeof(CORVAPt));
            if (threads > 1)
                touchBytes = nCubes * sizeof(CORVAPt);
        }
    } catch (...) {
        return -1;
    }
    CORVAPt* const touchAt = mesh.m_vPoints.data() + mesh.m_vPoints.size();
#pragma omp parallel num_threads(threads)
    {
#pragma omp for schedule(dynamic, 1)
        for (int64_t r = 0; r < runs; ++r) {
            if (touchBytes > 0)
                orvena::mesh::TouchPageShare(touchAt, touchBytes, static_cast<int>(r), static_cast<int>(runs));
            int32_t n = 0;
            for (int64_t c = count * r / runs; c < count * (r + 1) / runs; ++c) {
                const int32_t* cube = &cubes[3 * static_cast<size_t>(c)];
                int32_t* cubeCorners = &corners[8 * static_cast<size_t>(c)];
                if (!cornersSwept)
                    CornerPositions(index, cube[0], cube[1], cube[2], cubeCorners);
                const uint8_t config = CornerConfig(outsideFlags.get(), cubeCorners);
                configs[static_cast<size_t>(c)] = config;
                crossedMasks[static_cast<size_t>(c)] =
                    AllCornersPresent(cubeCorners)
                        ? kConfigCrossedEdges[config]
                        : static_cast<uint16_t>(CrossedCubeEdges(outsideFlags.get(), cubeCorners));
                const int groups = groupTable[config].count;
                if (groups == 0)
                    continue;
                firstVertex[static_cast<size_t>(c)] = n;
                n += groups;
            }
            local[static_cast<size_t>(r)].first = n;
        }
#pragma omp single
        {
            for (Run& l : local) {
                const int32_t n = l.first;
                l.first = dualCount;
                dualCount += n;
            }
            try {
                // Room beyond the dual vertices for the centres of subdivided
                // quads (a few per thousand quads at most on smooth
                // surfaces): appending them then neither moves nor copies the
                // vertices.
                const auto dual = static_cast<size_t>(dualCount);
                std::vector<CORVAPt>& out = mesh.m_vPoints;
                if (out.capacity() < dual + dual / 64 + 64) {
                    const size_t old = out.size(), room = dual + dual / 64 + 64;
                    out.reserve(room);
                    orvena::mesh::AdviseHugePages(out.data() + old, (room - old) * sizeof(CORVAPt));
                }
                out.resize(dual);
            } catch (...) {
                SetFailed(status);
            }
        }
        CORVAPt* outPoints = mesh.m_vPoints.data();
        std::vector<CORVAPt> group;
        std::vector<double> work;
        try {
            group.reserve(12);
        } catch (...) {
            SetFailed(status);
        }
#pragma omp for schedule(dynamic, 1) nowait
        for (int64_t r = 0; r < runs; ++r) {
            Run& mine = local[static_cast<size_t>(r)];
            for (int64_t c = count * r / runs; c < count * (r + 1) / runs && !Failed(status); ++c) {
                try {
                    if (firstVertex[static_cast<size_t>(c)] < 0)
                        continue;
                    firstVertex[static_cast<size_t>(c)] += mine.first;
                    const int32_t* cube = &cubes[3 * static_cast<size_t>(c)];
                    const int32_t* cubeCorners = &corners[8 * static_cast<size_t>(c)];
                    const auto& groups = groupTable[configs[static_cast<size_t>(c)]];
                    if (groups.count > 1)
                        ++mine.multi;
                    CORVAPt* p = outPoints + firstVertex[static_cast<size_t>(c)];
                    const float corner[3] = {cube[0] * s, cube[1] * s, cube[2] * s};
                    for (int g = 0; g < groups.count; ++g) {
                        group.clear();
                        GatherGroupPoints(groups.masks[g], cubeCorners, maps, points, group);
                        CORVAPt vertex;
                        bool feature = false;
                        const int result = PlaceFlaggedVertex(*this, group, corner, &vertex.x, work, feature);
                        vertex.tag = groups.masks[g];
                        if (result == 1)
                            ++mine.corrected;
                        else if (result == 2)
                            ++mine.approximated;
                        else if (result == 3) {
                            ++mine.outside;
                            vertex.tag |= OutsideVertexFlag;
                        }
                        if (feature)
                            vertex.tag |= FeatureVertexFlag;
                        p->x = vertex.x;
                        p->y = vertex.y;
                        p->z = vertex.z;
                        p->colour = CORVAPt::DefaultColour;
                        p->tag = vertex.tag;
                        ++p;
                    }
                } catch (...) {
                    SetFailed(status);
                }
            }
        }
    }
    if (Failed(status))
        return -1;
    int32_t multi = 0, corrected = 0, approximated = 0, outside = 0;
    for (const Run& l : local) {
        multi += l.multi;
        corrected += l.corrected;
        approximated += l.approximated;
        outside += l.outside;
    }
    const int32_t dualVertices = mesh.GetNumPoints();
    if (monitor) {
        char label[200];
        std::snprintf(label, sizeof label,
                      "  Calculated %d dual vertices, %d cubes with > 1 point, corrected: %d, approx: %d, outside: %d",
                      dualVertices, multi, corrected, approximated, outside);
        timers.Step(label);
    }

    std::vector<DualQuad> quads;
    std::unique_ptr<int32_t[]> lowerVoxels;
    BuildQuads(*this, mesh, firstVertex, corners.get(), dualVertices, quads, status, outsideFlags.get(),
               crossedMasks.get(), cubes.data(), &lowerVoxels, maps, static_cast<size_t>(edgePointCloud.GetNumPoints()),
               configs.get(), filed.get(), placeOfRank.get(), edgePointCloud.m_vPoints.data());
    configs.reset();
    filed.reset();
    placeOfRank.reset();
    if (Failed(status))
        return -1;
    timers.Step(FormatCount("  Calculating %d quads", static_cast<long long>(quads.size())));
    corners.reset();

    int32_t centres = 0;
    bool vertexNormals = false;
    if (TriangulateDualQuads(quads, subdivide, mesh, centres, &vertexNormals, lowerVoxels.get()) != 0)
        return -1;
    lowerVoxels.reset();
    timers.Step(FormatCount("  Calculating %d triangles", mesh.GetNumTriangles()));

    // Every entry is written below: each dual vertex lies in the vertex
    // range of exactly one cube, each subdivision centre takes its voxel's
    // coordinates or -1.
    const auto nPoints = static_cast<int64_t>(mesh.GetNumPoints());
    // The flags' storage, the flags and the mesh's box in one team: one wake
    // of the threads instead of three. The box as ComputeBoundingBoxInParallel
    // takes it: each thread's share of the points, joined in thread order.
    vertexCubes.clear();
    const size_t flagCount = 3 * static_cast<size_t>(nPoints);
    size_t flagTouch = 0;
    bool flagFailed = false;
    try {
        if (vertexCubes.capacity() < flagCount) {
            vertexCubes.reserve(flagCount);
            orvena::mesh::AdviseHugePages(vertexCubes.data(), flagCount * sizeof(int32_t));
            flagTouch = flagCount * sizeof(int32_t);
        }
    } catch (...) {
        return -1;
    }
    std::vector<PointBlockBox> boxes;
    try {
        boxes.resize(static_cast<size_t>(threads));
    } catch (...) {
        return -1;
    }
    int boxTeam = 1;
    // Storage kept from an earlier call (or a team of one) takes its size
    // here: the team then needs no wait before the flags.
    if (flagTouch == 0 || threads < 2) {
        flagTouch = 0;
        try {
            vertexCubes.resize(flagCount);
        } catch (...) {
            return -1;
        }
    }
    int32_t* flagged = vertexCubes.data();
    const int32_t* firsts = firstVertex.data();
    // The dual vertices take their cube's coordinates, the subdivision
    // centres their voxel's: apart, so one team does both.
    const auto flagCubes = [&](int64_t begin, int64_t end) {
        for (int64_t c = begin; c < end; ++c) {
            const int32_t first = firsts[c];
            if (first < 0)
                continue;
            int32_t last = dualVertices;
            for (int64_t next = c + 1; next < count; ++next)
                if (firsts[next] >= 0) {
                    last = firsts[next];
                    break;
                }
            for (int32_t v = first; v < last; ++v)
                std::copy(&cubes[3 * static_cast<size_t>(c)], &cubes[3 * static_cast<size_t>(c)] + 3,
                          flagged + 3 * static_cast<size_t>(v));
        }
    };
    const int64_t nCentres = nPoints - dualVertices;
    const auto flagCentres = [&](int64_t begin, int64_t end) {
        for (int64_t v = dualVertices + begin; v < dualVertices + end; ++v) {
            int32_t* at = flagged + 3 * static_cast<size_t>(v);
            if (const CExtMCVoxel* voxel = GetVoxel(mesh.m_vPoints[static_cast<size_t>(v)].tag)) {
                at[0] = voxel->x;
                at[1] = voxel->y;
                at[2] = voxel->z;
            } else {
                at[0] = at[1] = at[2] = -1;
            }
        }
    };
    const int64_t cubeBlocks = LoopBlocks(threads, count), centreBlocks = LoopBlocks(threads, nCentres);
    const CORVAPt* meshPoints = mesh.m_vPoints.data();
#pragma omp parallel num_threads(threads)
    {
        const int team = omp_get_num_threads();
        const int me = omp_get_thread_num();
        if (flagTouch > 0) {
            orvena::mesh::TouchPageShare(vertexCubes.data(), flagTouch, me, team);
#pragma omp barrier
#pragma omp single
            {
                try {
                    vertexCubes.resize(flagCount);
                    flagged = vertexCubes.data();
                } catch (...) {
                    flagFailed = true;
                }
            }
        }
        if (!flagFailed) {
#pragma omp for schedule(dynamic, 1) nowait
            for (int64_t b = 0; b < cubeBlocks; ++b)
                flagCubes(count * b / cubeBlocks, count * (b + 1) / cubeBlocks);
#pragma omp for schedule(dynamic, 1) nowait
            for (int64_t b = 0; b < centreBlocks; ++b)
                flagCentres(nCentres * b / centreBlocks, nCentres * (b + 1) / centreBlocks);
        }
        if (me == 0)
            boxTeam = team;
        const int64_t begin = nPoints * me / team, end = nPoints * (me + 1) / team;
        if (begin < end)
            boxes[static_cast<size_t>(me)] = BlockPointBox(meshPoints, begin, end);
    }
    if (flagFailed)
        return -1;
    timers.Step("Flagging vertices");

    if (nPoints == 0)
        mesh.ComputeBoundingBox();
    else
        SetJoinedBoundingBox(mesh, boxes.data(), boxTeam, nPoints);
    // The normals of UpdateNormals without creases: the triangles' came with
    // them, on one thread the vertices' too.
    if (!vertexNormals)
        mesh.ComputeVertexNormals();
    timers.Step("  Normals");
    timers.Finish("Meshing dual marching cubes");
    return emptyOnFailure.Keep();
}

void CORVAExtMCGrid::CopySubGrid(int32_t i0, int32_t i1, int32_t j0, int32_t j1, int32_t k0, int32_t k1,
                                 CORVAExtMCGrid& target) const
{
    if (&target == this)
        return;
    target.Reset(cellSize, i0, j0, k0, i1 - i0 + 1, j1 - j0 + 1, k1 - k0 + 1);
    std::vector<int32_t> moved(voxels.size(), -1);
    for (size_t p = 0; p < voxels.size(); ++p) {
        const CExtMCVoxel& v = voxels[p];
        if (v.x < i0 || v.x > i1 || v.y < j0 || v.y > j1 || v.z < k0 || v.z > k1)
            continue;
        bool added = false;
        CExtMCVoxel* copy = target.FindOrAddVoxel(v.x, v.y, v.z, added);
        copy->ex = v.ex;
        copy->ey = v.ey;
        copy->ez = v.ez;
        moved[p] = static_cast<int32_t>(copy - target.voxels.data());
    }
    for (const CORVAPt& pt : normalCloud.m_vPoints) {
        if (pt.tag < 0)
            continue;
        const size_t p = static_cast<size_t>(pt.tag / 3);
        if (p >= voxels.size() || moved[p] < 0)
            continue;
        const CExtMCVoxel& v = voxels[p];
        if (v.x >= i1 || v.y >= j1 || v.z >= k1)
            continue;
        CORVAPt copy = pt;
        copy.tag = 3 * moved[p] + pt.tag % 3;
        target.normalCloud.AddPoint(copy);
    }
    target.edgePoints.assign(3 * target.voxels.size(), -1);
    const int32_t n = target.normalCloud.GetNumPoints();
    for (int32_t q = 0; q < n; ++q)
        target.edgePoints[static_cast<size_t>(target.normalCloud.m_vPoints[static_cast<size_t>(q)].tag)] = q;
}

int CORVAExtMCGrid::FindNextOrderedVoxel(const CExtMCVoxel* from, int32_t i, int32_t j, int32_t k, int32_t& x,
                                         int32_t& y, int32_t& z) const
{
    const CExtMCVoxel* v = from ? from : FindVoxel(headX, headY, headZ);
    // A chain longer than the store is broken (a loop): stop there.
    for (size_t steps = 0; v && steps <= voxels.size(); ++steps) {
        if (v->x > i || (v->x == i && (v->y > j || (v->y == j && v->z > k)))) {
            x = v->x;
            y = v->y;
            z = v->z;
            return 0;
        }
        v = GetVoxel(v->orderNext);
    }
    return -1;
}

int CORVAExtMCGrid::GetCubePolygons(const float values[8], CORVAPt polygons[4]) const
{
    int config = 0;
    for (int c = 0; c < 8; ++c)
        if (values[c] > 0.0f)
            config |= 1 << c;
    if (config == 0 || config == 255)
        return 0;
    for (int k = 0; k < 4; ++k)
        polygons[k].tag = 0;
    const auto& row = orvena::volume::DualMCTable()[static_cast<size_t>(config)];
    int polygon = 0;
    for (int32_t entry : row) {
        if (entry == -2)
            break;
        if (entry == -1)
            ++polygon;
        else if (polygon < 4)
            polygons[polygon].tag |= 1 << entry;
    }
    return polygon + 1;
}
