#include "scanners/range/CQRXTools.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/CORVAPt.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CORVAPixelArray.h"

namespace {

constexpr float kHalfPi = 1.57079632679489661923f;
// Weights the border filter gives: a full window, and a window that the
// raster border or a gap cuts.
constexpr int32_t kInteriorWeight = 100;
constexpr int32_t kBorderWeight = 1;
// Below this many points a radius search over all points costs less on one
// thread than the start of a thread team.
constexpr int kParallelPoints = 20000;
// Room reserved for the merged cloud, and for the neighbours of every
// point of a smoothed one.
constexpr int kMergeReserve = 200000;
constexpr int kSmoothingNeighbours = 20;

// The cloud's spacing a, computed when not yet known, without leaving a grid
// of another cell size behind. 0 when the cloud has none (fewer than two
// points, or all on one spot): no grid can be built from it.
float SpacingOf(CObjPtCloud& cloud)
{
    if (cloud.GetNumPoints() < 2)
        return 0.0f;
    if (!(cloud.m_fAvgPointDistance > 0.0f))
        cloud.ComputeBoundingBox();
    const float a = cloud.GetAveragePointDistanceKeepingGrids();
    return a > 0.0f && std::isfinite(a) ? a : 0.0f;
}

// One neighbourhood query on a cloud grid: all points within the radius, those
// of them whose normal passes the normal test, or those of the normal
// cylinder of half-length `halfLength` (normal test included).
struct NeighbourQuery {
    enum class Kind { Radius, RadiusAndNormal, NormalCylinder };
    Kind kind = Kind::Radius;
    float radius = 0.0f;
    float halfLength = 0.0f;
    float minDot = 0.0f;

    void operator()(const CORVACloudGrid& grid, const CORVAPt& p, std::vector<CORVAPt*>& found,
                    std::vector<int32_t>& indices) const
    {
        switch (kind) {
        case Kind::Radius:
            grid.GetPointsInRadius(p.x, p.y, p.z, found, radius);
            break;
        case Kind::RadiusAndNormal:
            grid.GetPointsInRadiusWithNormal(p.x, p.y, p.z, p.nx, p.ny, p.nz, found, radius, minDot);
            break;
        case Kind::NormalCylinder:
            indices.clear();
            grid.GetPointsInNormalCylinder(p, indices, found, radius, halfLength, minDot);
            break;
        }
    }
};

// The neighbours of every point of a cloud by a query, as indices into
// its points in the grid's visiting order: point i owns entries
// index[first[i]] .. index[first[i + 1] - 1]. The searches run in parallel,
// each thread on a contiguous block, and are joined in block order, so the
// lists are the same for every thread count.
struct NeighbourLists {
    std::vector<int64_t> first;
    std::vector<int32_t> index;

    int64_t Count(int i) const { return first[static_cast<size_t>(i) + 1] - first[static_cast<size_t>(i)]; }
    const int32_t* Begin(int i) const { return index.data() + first[static_cast<size_t>(i)]; }
};

NeighbourLists FindNeighbours(CObjPtCloud& cloud, const CORVACloudGrid& grid, const NeighbourQuery& query,
                              int reservePerPoint)
{
    const int n = cloud.GetNumPoints();
    const CORVAPt* base = cloud.m_vPoints.data();
    NeighbourLists lists;
    lists.first.assign(static_cast<size_t>(n) + 1, 0);
    const int threads = n >= kParallelPoints ? omp_get_max_threads() : 1;
    std::vector<std::vector<int32_t>> parts(static_cast<size_t>(threads));
    std::vector<int64_t> offsets(static_cast<size_t>(threads) + 1, 0);
#pragma omp parallel num_threads(threads)
    {
        const int team = omp_get_num_threads();
        const int t = omp_get_thread_num();
        const int lo = static_cast<int>(int64_t(n) * t / team);
        const int hi = static_cast<int>(int64_t(n) * (t + 1) / team);
        std::vector<int32_t>& mine = parts[static_cast<size_t>(t)];
        mine.reserve(static_cast<size_t>(hi - lo) * static_cast<size_t>(reservePerPoint));
        std::vector<CORVAPt*> found;
        std::vector<int32_t> indices;
        found.reserve(64);
        indices.reserve(64);
        for (int i = lo; i < hi; ++i) {
            found.clear();
            query(grid, base[i], found, indices);
            lists.first[static_cast<size_t>(i) + 1] = static_cast<int64_t>(found.size());
            for (const CORVAPt* q : found)
                mine.push_back(static_cast<int32_t>(q - base));
        }
        offsets[static_cast<size_t>(t) + 1] = static_cast<int64_t>(mine.size());
#pragma omp barrier
#pragma omp single
        {
            for (int k = 0; k < team; ++k)
                offsets[static_cast<size_t>(k) + 1] += offsets[static_cast<size_t>(k)];
            lists.index.resize(static_cast<size_t>(offsets[static_cast<size_t>(team)]));
        }
        // The list sizes become running offsets within the block, then global ones.
        int64_t at = offsets[static_cast<size_t>(t)];
        for (int i = lo; i < hi; ++i) {
            const int64_t count = lists.first[static_cast<size_t>(i) + 1];
            lists.first[static_cast<size_t>(i)] = at;
            at += count;
        }
        std::copy(mine.begin(), mine.end(), lists.index.begin() + offsets[static_cast<size_t>(t)]);
    }
    lists.first[static_cast<size_t>(n)] = static_cast<int64_t>(lists.index.size());
    return lists;
}

// The two means of a neighbourhood, over any list of points (at(k) gives
// the k-th of count points). Weighted: positions and normals weighted by the
// tags, false for a weight sum of 0 or less. Plain: false only without points.
template <class At>
bool AverageNeighbourhood(const CORVAMathCore& math, At&& at, size_t count, bool weighted, CORVAPt& out)
{
    if (count == 0)
        return false;
    double px = 0.0, py = 0.0, pz = 0.0, nx = 0.0, ny = 0.0, nz = 0.0;
    int64_t tags = 0;
    for (size_t k = 0; k < count; ++k) {
        const CORVAPt& q = at(k);
        const double w = weighted ? static_cast<double>(q.tag) : 1.0;
        px += w * q.x;
        py += w * q.y;
        pz += w * q.z;
        nx += w * q.nx;
        ny += w * q.ny;
        nz += w * q.nz;
        tags += q.tag;
    }
    if (weighted && tags <= 0)
        return false;
    const double divisor = weighted ? static_cast<double>(tags) : static_cast<double>(count);
    CORVAPt point;
    point.x = static_cast<float>(px / divisor);
    point.y = static_cast<float>(py / divisor);
    point.z = static_cast<float>(pz / divisor);
    point.nx = static_cast<float>(nx);
    point.ny = static_cast<float>(ny);
    point.nz = static_cast<float>(nz);
    math.Normalize(point.nx, point.ny, point.nz);
    point.tag = static_cast<int32_t>(tags / static_cast<int64_t>(count));
    out = point;
    return true;
}

// Seed and mark on one cloud: every point not yet visited, in order, takes
// all points within the radius (visited ones included) into one averaged
// point and marks them. The neighbourhoods are searched in parallel up
// front; the marking is sequential in point order as the scheme demands,
// and the averages of the seeds are again independent of each other.
void SeedAndMark(const CORVAMathCore& math, CObjPtCloud& cloud, float cellSize, const NeighbourQuery& query,
                 bool weighted, CObjPtCloud& output)
{
    const CORVACloudGrid* grid = cloud.GetCloudGrid(cellSize);
    if (!grid)
        return;
    const NeighbourLists lists = FindNeighbours(cloud, *grid, query, 4);
    const int n = cloud.GetNumPoints();
    std::vector<uint8_t> visited(static_cast<size_t>(n), 0);
    std::vector<int32_t> seeds;
    for (int i = 0; i < n; ++i) {
        if (visited[static_cast<size_t>(i)])
            continue;
        seeds.push_back(i);
        const int32_t* neighbours = lists.Begin(i);
        for (int64_t k = 0; k < lists.Count(i); ++k)
            visited[static_cast<size_t>(neighbours[k])] = 1;
    }
    const int seedCount = static_cast<int>(seeds.size());
    std::vector<CORVAPt> made(static_cast<size_t>(seedCount));
    std::vector<uint8_t> kept(static_cast<size_t>(seedCount), 0);
    const CORVAPt* points = cloud.m_vPoints.data();
#pragma omp parallel for schedule(static) if (seedCount >= kParallelPoints)
    for (int s = 0; s < seedCount; ++s) {
        const int32_t* neighbours = lists.Begin(seeds[static_cast<size_t>(s)]);
        const auto at = [points, neighbours](size_t k) -> const CORVAPt& { return points[neighbours[k]]; };
        kept[static_cast<size_t>(s)] =
            AverageNeighbourhood(math, at, static_cast<size_t>(lists.Count(seeds[static_cast<size_t>(s)])), weighted,
                                 made[static_cast<size_t>(s)])
                ? 1
                : 0;
    }
    for (int s = 0; s < seedCount; ++s)
        if (kept[static_cast<size_t>(s)])
            output.AddPoint(made[static_cast<size_t>(s)]);
}

// Radius searches take a radius below 0 (or not a number) as 0, so that a
// point always finds itself.
float SearchRadius(float radius) { return radius >= 0.0f ? radius : 0.0f; }

NeighbourQuery RadiusQuery(float radius, bool normalTest, float minDot)
{
    NeighbourQuery query;
    query.kind = normalTest ? NeighbourQuery::Kind::RadiusAndNormal : NeighbourQuery::Kind::Radius;
    query.radius = SearchRadius(radius);
    query.minDot = minDot;
    return query;
}

// All points of all clouds in list order as one working cloud; whether any
// of them has normals.
uint8_t JoinClouds(const std::vector<CObjPtCloud*>& clouds, CObjPtCloud& joined)
{
    size_t total = 0;
    uint8_t normals = 0;
    for (const CObjPtCloud* cloud : clouds)
        if (cloud) {
            total += cloud->m_vPoints.size();
            normals |= cloud->m_bHasNormals;
        }
    joined.m_vPoints.reserve(total);
    for (const CObjPtCloud* cloud : clouds)
        if (cloud)
            joined.m_vPoints.insert(joined.m_vPoints.end(), cloud->m_vPoints.begin(), cloud->m_vPoints.end());
    joined.ComputeBoundingBox();
    return normals;
}

// Occupied cells of every window of the raster through a summed-area table:
// the number of non-empty cells that GetPointsInWindow lists, without
// listing them.
class OccupancyCounter {
public:
    explicit OccupancyCounter(const CORVAPixelArray& pixels)
        : m_nWidth(pixels.GetWidth()),
          m_nHeight(pixels.GetHeight()),
          m_vSums((static_cast<size_t>(m_nWidth) + 1) * (static_cast<size_t>(m_nHeight) + 1), 0)
    {
        const std::vector<CORVAPt*>& cells = pixels.GetCells();
        for (int r = 0; r < m_nHeight; ++r) {
            int64_t row = 0;
            for (int c = 0; c < m_nWidth; ++c) {
                row += cells[static_cast<size_t>(r) * static_cast<size_t>(m_nWidth) + static_cast<size_t>(c)] ? 1 : 0;
                Sum(c + 1, r + 1) = Sum(c + 1, r) + row;
            }
        }
    }

    int64_t InWindow(int column, int row, int k) const
    {
        if (k < 0)
            return 0;
        const int c0 = static_cast<int>(std::max<int64_t>(0, int64_t(column) - k));
        const int c1 = static_cast<int>(std::min<int64_t>(m_nWidth - 1, int64_t(column) + k));
        const int r0 = static_cast<int>(std::max<int64_t>(0, int64_t(row) - k));
        const int r1 = static_cast<int>(std::min<int64_t>(m_nHeight - 1, int64_t(row) + k));
        return Sum(c1 + 1, r1 + 1) - Sum(c0, r1 + 1) - Sum(c1 + 1, r0) + Sum(c0, r0);
    }

private:
    int64_t& Sum(int c, int r)
    {
        return m_vSums[static_cast<size_t>(r) * (static_cast<size_t>(m_nWidth) + 1) + static_cast<size_t>(c)];
    }
    int64_t Sum(int c, int r) const
    {
        return m_vSums[static_cast<size_t>(r) * (static_cast<size_t>(m_nWidth) + 1) + static_cast<size_t>(c)];
    }

    int m_nWidth;
    int m_nHeight;
    std::vector<int64_t> m_vSums;
};

}   // namespace

CQRXTools::CQRXTools() = default;
CQRXTools::~CQRXTools() = default;

// ---- scan preparation -----------------------------------------------------------------

int CQRXTools::FilterCloudBorder(CObjPtCloud& input, CObjPtCloud& output, int halfSize)
{
    CORVAPixelArray pixels;
    if (!pixels.BuildFromCloud(input, true))
        return -1;
    const int64_t side = 2 * int64_t(halfSize) + 1;
    const int64_t full = side * side;
    const OccupancyCounter occupied(pixels);
    const int width = pixels.GetWidth();
    const int height = pixels.GetHeight();
    output.ReservePoints(pixels.GetPointCount());
    // The weight goes into the copies only: a source the user keeps holds
    // on to its normals.
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const CORVAPt* cell = pixels.GetCell(c, r);
            if (!cell)
                continue;
            CORVAPt copy = *cell;
            copy.nx = static_cast<float>(occupied.InWindow(c, r, halfSize) < full ? kBorderWeight : kInteriorWeight);
            copy.ny = 0.0f;
            copy.nz = 0.0f;
            output.AddPoint(copy);
        }
    output.m_nScanGridSize = input.m_nScanGridSize;
    output.m_fAvgPointDistance = input.m_fAvgPointDistance;
    output.m_bHasNormals = 0;
    output.ComputeBoundingBox();
    return 0;
}

int CQRXTools::PrepareCloud(CObjPtCloud& input, CObjPtCloud& output)
{
    // The normal computation writes normals and validity flags into the
    // points it works on: a scratch copy keeps the input whole, also when
    // no normal can be computed.
    CObjPtCloud scratch;
    scratch.m_vPoints = input.m_vPoints;
    scratch.m_nScanGridSize = input.m_nScanGridSize;
    CORVAPixelArray pixels;
    if (!pixels.BuildFromCloud(scratch, true))
        return -1;
    const size_t n = scratch.m_vPoints.size();
    std::vector<int32_t> weights(n);
    for (size_t i = 0; i < n; ++i) {
        CORVAPt& p = scratch.m_vPoints[i];
        weights[i] = static_cast<int32_t>(p.nx);
        // A point the raster did not place gets no normal: only the cells
        // are flagged by the normal computation.
        p.tag = -1;
    }
    const float spacing = SpacingOf(input);
    if (ComputeAndSmoothNormals(pixels, 3.5f * spacing) < 1)
        return -1;
    output.ReservePoints(pixels.GetNormalCount());
    for (size_t i = 0; i < n; ++i) {
        const CORVAPt& p = scratch.m_vPoints[i];
        if (p.tag < 0)
            continue;
        CORVAPt copy = p;
        copy.tag = weights[i];
        output.AddPoint(copy);
    }
    output.m_fAvgPointDistance = input.m_fAvgPointDistance;
    output.m_bHasNormals = 1;
    output.ComputeBoundingBox();
    return 0;
}

int CQRXTools::SegmentCloud(CObjPtCloud& input, CObjPtCloud& output, float bottom, float radius)
{
    const float origin[3] = {0.0f, 0.0f, bottom};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    const float radius2 = radius * radius;
    for (const CORVAPt& p : input.m_vPoints) {
        const float position[3] = {p.x, p.y, p.z};
        if (m_MathCore.SquaredDistancePointLine(position, origin, up) <= radius2 &&
            m_MathCore.SignedDistancePointPlane(position, origin, up) > 0.0f)
            output.AddPoint(p);
    }
    output.m_nScanGridSize = input.m_nScanGridSize;
    output.m_fAvgPointDistance = input.m_fAvgPointDistance;
    output.m_bHasNormals = input.m_bHasNormals;
    output.ComputeBoundingBox();
    return 0;
}

// ---- merging, sampling and smoothing --------------------------------------------------

int CQRXTools::MergeClouds(const std::vector<CObjPtCloud*>& clouds, CObjPtCloud& output, float radius)
{
    return MergeCloudsBy(clouds, output, radius, NeighbourTest::None);
}

int CQRXTools::MergeCloudsBy(const std::vector<CObjPtCloud*>& clouds, CObjPtCloud& output, float radius,
                             NeighbourTest test)
{
    CObjPtCloud scratch;
    const uint8_t normals = JoinClouds(clouds, scratch);
    const float spacing = SpacingOf(scratch);
    output.ReservePoints(kMergeReserve);
    if (spacing > 0.0f)
        SeedAndMark(m_MathCore, scratch, 3.0f * spacing,
                    RadiusQuery(radius, test == NeighbourTest::Normal, NormalTestMinDot), true, output);
    output.m_bHasNormals = normals;
    output.ComputeBoundingBox();
    return 0;
}

int CQRXTools::MergeCloudsInNormalCylinders(const std::vector<CObjPtCloud*>& clouds, CObjPtCloud& output, float radius,
                                            float halfLength)
{
    CObjPtCloud scratch;
    const uint8_t normals = JoinClouds(clouds, scratch);
    output.ReservePoints(kMergeReserve);
    NeighbourQuery query;
    query.kind = NeighbourQuery::Kind::NormalCylinder;
    query.radius = SearchRadius(radius);
    query.halfLength = SearchRadius(halfLength);
    query.minDot = NormalTestMinDot;
    if (!scratch.m_vPoints.empty()) {
        // The cell covers the cylinder's half-diagonal. It is held to a
        // millionth of the cloud's extent, so that a tiny radius cannot ask
        // for more cells than the grid can count; the cell size changes only
        // which cells a query visits, not which points it finds.
        const float* box = scratch.m_fBBox;
        const float extent = std::max({box[1] - box[0], box[3] - box[2], box[5] - box[4]});
        float cell = 1.1f * std::sqrt(query.radius * query.radius + query.halfLength * query.halfLength);
        if (std::isfinite(extent))
            cell = std::max(cell, extent * 1e-6f);
        SeedAndMark(m_MathCore, scratch, cell, query, true, output);
    }
    output.m_bHasNormals = normals;
    output.ComputeBoundingBox();
    return 0;
}

int CQRXTools::SampleByRadius(CObjPtCloud& input, CObjPtCloud& output, float radius)
{
    return SampleByRadiusBy(input, output, radius, NeighbourTest::None);
}

int CQRXTools::SampleByRadiusBy(CObjPtCloud& input, CObjPtCloud& output, float radius, NeighbourTest test)
{
    const float spacing = SpacingOf(input);
    if (spacing > 0.0f) {
        input.ComputeBoundingBox();
        SeedAndMark(m_MathCore, input, 3.0f * spacing,
                    RadiusQuery(radius, test == NeighbourTest::Normal, NormalTestMinDot), false, output);
    }
    output.m_bHasNormals = input.m_bHasNormals;
    output.ComputeBoundingBox();
    return 0;
}

int CQRXTools::SmoothCloudLimited(CObjPtCloud& input, CObjPtCloud& output, float radius, int iterations, float limit)
{
    return SmoothCloudLimitedBy(input, output, radius, iterations, limit, NeighbourTest::None);
}

int CQRXTools::SmoothCloudLimitedBy(CObjPtCloud& input, CObjPtCloud& output, float radius, int iterations, float limit,
                                    NeighbourTest test)
{
    output = input;
    output.ComputeBoundingBox();
    const float spacing = SpacingOf(output);
    const CORVACloudGrid* grid = spacing > 0.0f ? output.GetCloudGrid(3.0f * spacing) : nullptr;
    if (!grid) {
        output.Clear();
        output.ComputeBoundingBox();
        return 0;
    }
    const NeighbourLists lists = FindNeighbours(output, *grid,
                                                RadiusQuery(radius, test == NeighbourTest::Normal, NormalTestMinDot),
                                                kSmoothingNeighbours);
    const int n = output.GetNumPoints();
    const std::vector<CORVAPt>& anchors = input.m_vPoints;
    std::vector<float> position(3 * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const CORVAPt& p = anchors[static_cast<size_t>(i)];
        position[3 * static_cast<size_t>(i)] = p.x;
        position[3 * static_cast<size_t>(i) + 1] = p.y;
        position[3 * static_cast<size_t>(i) + 2] = p.z;
    }
    // Per point: the neighbours' mean m and the offset b = m - p, both from
    // the positions before the pass.
    std::vector<float> mean(3 * static_cast<size_t>(n));
    std::vector<float> offset(3 * static_cast<size_t>(n));
    const bool parallel = n >= kParallelPoints;
    // The mean over point i's neighbours of a packed 3-vector per point;
    // false for a point without neighbours.
    const auto neighbourMean = [&lists](const std::vector<float>& values, int i, float* out) {
        const int32_t* neighbours = lists.Begin(i);
        const int64_t count = lists.Count(i);
        if (count == 0)
            return false;
        double s[3] = {0.0, 0.0, 0.0};
        for (int64_t k = 0; k < count; ++k)
            for (int c = 0; c < 3; ++c)
                s[c] += values[3 * static_cast<size_t>(neighbours[k]) + static_cast<size_t>(c)];
        for (int c = 0; c < 3; ++c)
            out[c] = static_cast<float>(s[c] / static_cast<double>(count));
        return true;
    };
    for (int pass = 0; pass < iterations; ++pass) {
#pragma omp parallel for schedule(static) if (parallel)
        for (int i = 0; i < n; ++i) {
            float m[3];
            if (!neighbourMean(position, i, m))
                continue;
            for (int c = 0; c < 3; ++c) {
                const size_t at = 3 * static_cast<size_t>(i) + static_cast<size_t>(c);
                mean[at] = m[c];
                offset[at] = m[c] - position[at];
            }
        }
#pragma omp parallel for schedule(static) if (parallel)
        for (int i = 0; i < n; ++i) {
            float b[3];
            if (!neighbourMean(offset, i, b))
                continue;
            float target[3];
            for (int c = 0; c < 3; ++c)
                target[c] = mean[3 * static_cast<size_t>(i) + static_cast<size_t>(c)] - b[c];
            const CORVAPt& anchor = anchors[static_cast<size_t>(i)];
            const float origin[3] = {anchor.x, anchor.y, anchor.z};
            const float along[3] = {anchor.nx, anchor.ny, anchor.nz};
            float e = 0.0f;
            float foot[3];
            m_MathCore.ProjectPointOnLine(target, origin, along, &e, foot);
            e = std::min(e, limit);
            e = std::max(e, -limit);
            for (int c = 0; c < 3; ++c)
                position[3 * static_cast<size_t>(i) + static_cast<size_t>(c)] = origin[c] + e * along[c];
        }
    }
    std::vector<CORVAPt>& points = output.m_vPoints;
    for (int i = 0; i < n; ++i) {
        CORVAPt& p = points[static_cast<size_t>(i)];
        p.x = position[3 * static_cast<size_t>(i)];
        p.y = position[3 * static_cast<size_t>(i) + 1];
        p.z = position[3 * static_cast<size_t>(i) + 2];
    }
    // In place and in order: a point sees the normals and tags its earlier
    // neighbours already took. The pass is sequential by nature; it reads
    // packed copies of the normals and tags rather than the whole records.
    std::vector<float> normals(3 * static_cast<size_t>(n));
    std::vector<int32_t> tags(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const CORVAPt& p = points[static_cast<size_t>(i)];
        normals[3 * static_cast<size_t>(i)] = p.nx;
        normals[3 * static_cast<size_t>(i) + 1] = p.ny;
        normals[3 * static_cast<size_t>(i) + 2] = p.nz;
        tags[static_cast<size_t>(i)] = p.tag;
    }
    for (int i = 0; i < n; ++i) {
        const int32_t* neighbours = lists.Begin(i);
        const int64_t count = lists.Count(i);
        // Without the normal test only a point off every cell (a coordinate
        // not a number) lacks itself; with it, also a point whose normal is
        // too short to pass. Either keeps its record.
        if (count == 0)
            continue;
        float s[3] = {0.0f, 0.0f, 0.0f};
        int64_t tagSum = 0;
        for (int64_t k = 0; k < count; ++k) {
            const size_t j = static_cast<size_t>(neighbours[k]);
            s[0] += normals[3 * j];
            s[1] += normals[3 * j + 1];
            s[2] += normals[3 * j + 2];
            tagSum += tags[j];
        }
        m_MathCore.Normalize(s[0], s[1], s[2]);
        normals[3 * static_cast<size_t>(i)] = s[0];
        normals[3 * static_cast<size_t>(i) + 1] = s[1];
        normals[3 * static_cast<size_t>(i) + 2] = s[2];
        tags[static_cast<size_t>(i)] = static_cast<int32_t>(tagSum / count);
    }
    for (int i = 0; i < n; ++i) {
        CORVAPt& p = points[static_cast<size_t>(i)];
        p.nx = normals[3 * static_cast<size_t>(i)];
        p.ny = normals[3 * static_cast<size_t>(i) + 1];
        p.nz = normals[3 * static_cast<size_t>(i) + 2];
        p.tag = tags[static_cast<size_t>(i)];
    }
    output.ComputeBoundingBox();
    output.m_fAvgPointDistance = -1.0f;
    output.DeleteSearchGrids();
    return 0;
}

// ---- cloud to scan, mesh clipping -----------------------------------------------------

int CQRXTools::FakeScan(CObjPtCloud& input, CObjPtCloud& output, float radius, const float* viewDirection)
{
    const float spacing = SpacingOf(input);
    if (spacing > 0.0f) {
        input.ComputeBoundingBox();
        if (input.GetCloudGrid(3.0f * spacing)) {
            const int n = input.GetNumPoints();
            output.ReservePoints(n);
            for (int i = 0; i < n; ++i) {
                float normal[3];
                if (input.EstimateNormalAtPoint(i, radius, normal) != 0)
                    continue;
                if (normal[0] * viewDirection[0] + normal[1] * viewDirection[1] + normal[2] * viewDirection[2] < 0.0f)
                    for (float& c : normal)
                        c = -c;
                const float angle = std::min(m_MathCore.AngleBetweenVectors(viewDirection, normal), kHalfPi);
                const CORVAPt& p = input.m_vPoints[static_cast<size_t>(i)];
                const float position[3] = {p.x, p.y, p.z};
                output.AddPoint(
                    CORVAPt::At(position, static_cast<int32_t>((kHalfPi - angle) / kHalfPi * 100.0f), normal));
            }
        }
    }
    output.m_bHasNormals = 1;
    output.ComputeBoundingBox();
    return 0;
}

int CQRXTools::ClipMeshAtPlane(CObjTriMesh& mesh, CObjTriMesh& output, const float* planePoint,
                               const float* planeNormal)
{
    CORVAMeshFunc meshFunc;
    meshFunc.m_pMonitor = m_pMonitor;
    return meshFunc.ClipWithPlane(mesh, planePoint, planeNormal, output);
}

// ---- helpers --------------------------------------------------------------------------

int CQRXTools::ComputeAndSmoothNormals(CORVAPixelArray& pixels, float radius)
{
    const int set = pixels.ComputeNormals();
    if (set >= 1)
        pixels.SmoothNormals(radius);
    return set;
}

int CQRXTools::SetConfidenceFromNormal(CORVAPt& point)
{
    const float normal[3] = {point.nx, point.ny, point.nz};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    float angle = m_MathCore.AngleBetweenVectors(normal, up);
    if (angle > kHalfPi)
        angle = 2.0f * kHalfPi - angle;
    point.tag = static_cast<int32_t>((kHalfPi - angle) / kHalfPi * 100.0f);
    return point.tag;
}

int CQRXTools::AveragePointsWeighted(const std::vector<CORVAPt*>& points, CORVAPt& out)
{
    const auto at = [&points](size_t k) -> const CORVAPt& { return *points[k]; };
    return AverageNeighbourhood(m_MathCore, at, points.size(), true, out) ? 0 : -1;
}

int CQRXTools::AveragePoints(const std::vector<CORVAPt*>& points, CORVAPt& out)
{
    const auto at = [&points](size_t k) -> const CORVAPt& { return *points[k]; };
    return AverageNeighbourhood(m_MathCore, at, points.size(), false, out) ? 0 : -1;
}
