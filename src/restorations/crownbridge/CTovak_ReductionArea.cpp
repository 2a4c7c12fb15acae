#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"
#include "restorations/crownbridge/CTovak_FindRedArea.h"
#include "restorations/crownbridge/CTovak_ReductionArea.h"
#include "restorations/crownbridge/CTovak_Tools.h"

namespace {

// The smoothing cloud: one point per vertex, the table entry in the first
// normal slot; its grid has cells of 3 average point distances.
void BuildSmoothingCloud(CObjTriMesh& shape, const std::vector<float>& table, CObjPtCloud& cloud)
{
    cloud.Clear();
    cloud.ReservePoints(shape.GetNumPoints());
    for (int i = 0; i < shape.GetNumPoints(); ++i) {
        CORVAPt p = shape.m_vPoints[i];
        p.nx = table[i];
        p.ny = 0.0f;
        p.nz = 0.0f;
        cloud.AddPoint(p);
    }
    cloud.ComputeBoundingBox();
    // The spacing estimate need not keep a grid of its own.
    cloud.BuildCloudGrid(3.0f * cloud.ComputeAveragePointDistanceKeepingGrids());
}

// Every point's neighbours within the radius (itself included, distance at
// most the radius), as index lists packed one after another: point i's at
// [first[i], first[i + 1]). The grid's cells are paired with their
// neighbour cells once each way round, so every distance is taken once for
// both of its points; the coordinates are copied into cell order first so
// that a cell's distances come out of one contiguous loop.
void CollectNeighbourLists(CObjPtCloud& cloud, float radius, std::vector<int32_t>& first,
                           std::vector<int32_t>& neighbours)
{
    const int n = cloud.GetNumPoints();
    first.assign(n + 1, 0);
    neighbours.clear();
    const CORVACloudGrid* grid = cloud.GetCachedCloudGrid();
    if (!grid || !(radius >= 0.0f))
        return;
    const std::vector<CORVACloudGrid::Cell>& cells = grid->GetCells();
    const std::vector<int32_t>& order = grid->GetPointIndices();
    const int filed = static_cast<int>(order.size());
    // Within each cell the points go by ascending x (then index), so that a
    // point's candidates in a cell are one window of x.
    std::vector<int32_t> ids(order);
    for (const CORVACloudGrid::Cell& C : cells)
        std::sort(ids.begin() + C.first, ids.begin() + C.first + C.count, [&cloud](int32_t p, int32_t q) {
            const float px = cloud.m_vPoints[p].x, qx = cloud.m_vPoints[q].x;
            return px < qx || (px == qx && p < q);
        });
    std::vector<float> xs(filed), ys(filed), zs(filed);
    for (int k = 0; k < filed; ++k) {
        const CORVAPt& p = cloud.m_vPoints[ids[k]];
        xs[k] = p.x, ys[k] = p.y, zs[k] = p.z;
    }
    const float r2 = radius * radius;
    const int reach = std::max(1, static_cast<int>(std::ceil(radius / grid->GetCellSize())));

    // Pairs (a, b) of filed positions, a's cell before b's (or a <= b in one
    // cell), visited twice: the counts first, then the lists.
    std::vector<int32_t> count(n, 0), fill, hits;
    struct Near {
        const CORVACloudGrid::Cell* cell;
        float lo[3], hi[3];
    };
    std::vector<Near> near;
    // range(a, b0, m): point a against the filed points b0 .. b0 + m - 1.
    const auto visit = [&](auto&& range) {
        for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
            const CORVACloudGrid::Cell& C = cells[c];
            near.clear();
            for (int di = -reach; di <= reach; ++di)
                for (int dj = -reach; dj <= reach; ++dj)
                    for (int dk = -reach; dk <= reach; ++dk) {
                        const CORVACloudGrid::Cell* D = grid->FindCell(C.i + di, C.j + dj, C.k + dk);
                        if (!D || D - cells.data() < c)
                            continue;
                        Near entry{D, {}, {}};
                        grid->GetCellBounds(*D, entry.lo, entry.hi);
                        near.push_back(entry);
                        if (static_cast<int>(hits.size()) < D->count)
                            hits.resize(D->count);
                    }
            for (int a = C.first; a < C.first + C.count; ++a) {
                const float x = xs[a], y = ys[a], z = zs[a];
                for (const Near& entry : near) {
                    // Cells out of reach of this point.
                    const float gx = std::max({entry.lo[0] - x, 0.0f, x - entry.hi[0]});
                    const float gy = std::max({entry.lo[1] - y, 0.0f, y - entry.hi[1]});
                    const float gz = std::max({entry.lo[2] - z, 0.0f, z - entry.hi[2]});
                    if (gx * gx + gy * gy + gz * gz > r2)
                        continue;
                    const CORVACloudGrid::Cell* D = entry.cell;
                    const float* begin = xs.data() + (D == &C ? a : D->first);
                    const float* end = xs.data() + D->first + D->count;
                    const float* from = D == &C ? begin : std::lower_bound(begin, end, x - radius);
                    const float* to = std::upper_bound(from, end, x + radius);
                    const int b0 = static_cast<int>(from - xs.data());
                    range(a, b0, static_cast<int>(to - from));
                }
            }
        }
    };
    // Counts by filed position: a's hits at once, each b's one by one.
    std::vector<int32_t> countAt(filed, 0);
    visit([&](int a, int b0, int m) {
        const float x = xs[a], y = ys[a], z = zs[a];
        const float* bx = xs.data() + b0;
        const float* by = ys.data() + b0;
        const float* bz = zs.data() + b0;
        int32_t* cb = countAt.data() + b0;
        int32_t found = 0;
        for (int t = 0; t < m; ++t) {
            const float dx = x - bx[t], dy = y - by[t], dz = z - bz[t];
            const int32_t in = dx * dx + dy * dy + dz * dz <= r2 ? 1 : 0;
            cb[t] += in;
            found += in;
        }
        // The point itself (b0 == a) is counted once, on the b side.
        countAt[a] += b0 == a ? found - 1 : found;
    });
    for (int k = 0; k < filed; ++k)
        count[ids[k]] += countAt[k];
    for (int i = 0; i < n; ++i)
        first[i + 1] = first[i] + count[i];
    neighbours.resize(first[n]);
    fill.assign(first.begin(), first.end() - 1);
    visit([&](int a, int b0, int m) {
        const float x = xs[a], y = ys[a], z = zs[a];
        int found = 0;
        for (int t = 0; t < m; ++t) {
            const float dx = x - xs[b0 + t], dy = y - ys[b0 + t], dz = z - zs[b0 + t];
            hits[found] = b0 + t;
            found += dx * dx + dy * dy + dz * dz <= r2 ? 1 : 0;
        }
        const int32_t ia = ids[a];
        for (int h = 0; h < found; ++h) {
            const int32_t ib = ids[hits[h]];
            neighbours[fill[ia]++] = ib;
            if (ib != ia)
                neighbours[fill[ib]++] = ia;
        }
    });
}

// Sum of the values of a list, in four interleaved partial sums (a fixed
// order, so any run gives the same bits) to keep the adds independent.
float SumOfListed(const std::vector<float>& values, const int32_t* list, int k)
{
    float s[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int j = 0;
    for (; j + 4 <= k; j += 4)
        for (int l = 0; l < 4; ++l)
            s[l] += values[list[j + l]];
    for (; j < k; ++j)
        s[j % 4] += values[list[j]];
    return (s[0] + s[1]) + (s[2] + s[3]);
}

// The blending profile of k values summing to sum at depth b: a quarter
// circle from 0.5 b (mean b/2) up to b (mean b), 0 below half the depth.
// The ratio is taken in single precision (a mean of exactly half the depth
// is on the circle), the root in double. Means beyond the depth are held at
// the top of the circle, where the profile would otherwise take the root of
// a negative number.
float BlendProfile(float sum, int k, float b)
{
    if (k == 0)
        return -1.0f;
    if (sum == 0.0f)
        return 0.0f;
    const float w = sum / static_cast<float>(k) / b;
    if (!(w >= 0.5f))
        return 0.0f;
    const double wd = std::min(static_cast<double>(w), 1.0);
    return static_cast<float>((std::sqrt(2.0 * wd - wd * wd - 0.75) + 0.5) * b);
}

}   // namespace

CTovak_ReductionArea::CTovak_ReductionArea() = default;

CTovak_ReductionArea::~CTovak_ReductionArea() = default;

int CTovak_ReductionArea::GetMeridianCrossings(CObjTriMesh& shape, int h, CObjPtCloud& curve, std::vector<int>& rings)
{
    rings.clear();
    const int M = CTovak_Tools::GetMeridianCount(shape);
    const int half = M / 2;
    const double H = h, dM = M;
    const int n = curve.GetNumPoints();
    const auto add = [&rings](double ring) { rings.push_back(CTovak_FindRedArea::RoundToNearest(ring)); };
    for (int j = 0; j < n; ++j) {
        const CORVAPt& start = curve.m_vPoints[j];
        const CORVAPt& end = curve.m_vPoints[(j + 1) % n];
        const double ms = start.nx, rs = start.ny, me = end.nx, re = end.ny;
        // The short way round.
        if (ms < H && H <= me && me - ms < half)
            add(rs + (H - ms) / (me - ms) * (re - rs));
        if (me < H && H <= ms && ms - me < half)
            add(re + (H - me) / (ms - me) * (rs - re));
        // Across the seam between meridian M-1 and meridian 0.
        if (H < ms && H <= me && ms - me > half)
            add(rs + (dM - ms + H) / (dM - ms + me) * (re - rs));
        if (H < me && H <= ms && me - ms > half)
            add(re + (dM - me + H) / (dM - me + ms) * (rs - re));
        if (ms < H && me <= H && ms - me > half)
            add(rs + (H - ms) / (dM - ms + me) * (re - rs));
        if (me < H && ms <= H && me - ms > half)
            add(re + (H - me) / (dM - me + ms) * (rs - re));
    }
    std::sort(rings.begin(), rings.end());
    return 0;
}

int CTovak_ReductionArea::FillReductionArea(CObjTriMesh& shape, CObjPtCloud& curve, std::vector<float>& table,
                                            float distance)
{
    CTovak_Tools tools;
    const int closed = tools.IsClosedShapeMesh(shape);
    const int M = CTovak_Tools::GetMeridianCount(shape);
    const auto set = [&](int ring, int meridian) {
        const int index = tools.GetMeshVertexIndex(shape, ring, meridian, closed);
        if (index < 0 || index >= static_cast<int>(table.size()))
            return false;
        table[index] = distance;
        return true;
    };
    std::vector<int> r;
    for (int h = 0; h < M; ++h) {
        GetMeridianCrossings(shape, h, curve, r);
        const int n = static_cast<int>(r.size());
        // An odd count leaves the apex inside: the area starts at ring 0.
        std::vector<std::pair<int, int>> ranges;
        int next = 0;
        if (n % 2 == 1) {
            ranges.emplace_back(0, r[0]);
            next = 1;
        }
        for (; next + 1 < n; next += 2)
            ranges.emplace_back(r[next], r[next + 1]);
        for (const auto& [from, to] : ranges)
            for (int k = from; k <= to; ++k)
                if (!set(k, h))
                    return -1;
    }
    // Curve points on grid vertices are inside whatever the crossings say.
    for (const CORVAPt& p : curve.m_vPoints) {
        if (!(p.nz > 0.0f))
            continue;
        if (!set(static_cast<int>(p.ny + 0.1f), static_cast<int>(p.nx + 0.1f)))
            return -1;
    }
    return 0;
}

int CTovak_ReductionArea::SmoothDistances(std::vector<float>& table, CObjTriMesh& shape, int passes, float radius,
                                          float depth)
{
    const int n = shape.GetNumPoints();
    // A table of another shape cannot be smoothed over this one.
    if (static_cast<int>(table.size()) != n)
        return -1;
    CObjPtCloud cloud;
    BuildSmoothingCloud(shape, table, cloud);
    std::vector<int32_t> first, neighbours;
    CollectNeighbourLists(cloud, radius, first, neighbours);
    ScopedStopwatch stopwatch(m_pMonitor, "Smoothing distances");

    const bool maxAveraging = m_pApp && m_pApp->m_Settings.m_Tovak.m_nTypeSmoothFR == 1;
    std::vector<float> current(table), next(n);
    for (int pass = 0; pass < passes; ++pass) {
        for (int i = 0; i < n; ++i) {
            const int k = first[i + 1] - first[i];
            const float sum = SumOfListed(current, neighbours.data() + first[i], k);
            if (depth < 0.0f) {
                const float mean = k > 0 ? sum / static_cast<float>(k) : -1.0f;
                const float c = current[i];
                // High values sink slowly, low values rise to the mean at once.
                next[i] = maxAveraging && c > mean ? c - (c - mean) / 5.0f : mean;
            } else {
                next[i] = BlendProfile(sum, k, depth);
                // What lay outside the area stays outside.
                if (0.1f * depth > table[i])
                    next[i] = 0.0f;
            }
        }
        current.swap(next);
    }
    table = current;
    return 0;
}

float CTovak_ReductionArea::AverageDefinedNeighbours(int index, CObjPtCloud& cloud, float radius)
{
    if (index < 0 || index >= cloud.GetNumPoints())
        return -1.0f;
    const CORVACloudGrid* grid = cloud.GetCachedCloudGrid();
    if (!grid)
        grid = cloud.BuildCloudGrid(3.0f * cloud.GetAveragePointDistance());
    const CORVAPt& p = cloud.m_vPoints[index];
    m_vScratch.clear();
    grid->GetPointsInRadius(p.x, p.y, p.z, m_vScratch, radius);
    float sum = 0.0f;
    int k = 0;
    for (const CORVAPt* q : m_vScratch)
        if (q->nx >= 0.0f) {
            sum += q->nx;
            ++k;
        }
    return k > 0 ? sum / static_cast<float>(k) : -1.0f;
}

int CTovak_ReductionArea::InterpolateDistances(CObjTriMesh& shape, std::vector<float>& table)
{
    const int n = shape.GetNumPoints();
    if (static_cast<int>(table.size()) != n)
        return -1;
    ScopedStopwatch stopwatch(m_pMonitor, "Interpolating distances");
    CObjPtCloud cloud;
    BuildSmoothingCloud(shape, table, cloud);

    constexpr uint8_t Undefined = 0, Defined = 1, Filled = 2;
    std::vector<uint8_t> state(n, Undefined);
    int undefined = 0;
    for (int i = 0; i < n; ++i) {
        if (table[i] >= 0.0f)
            state[i] = Defined;
        else
            ++undefined;
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("Undefined distances: %d\n", undefined);

    // All means of a step are taken before any of them is written.
    std::vector<float> mean(n, -1.0f);
    const auto step = [&](uint8_t which, float radius) {
        for (int i = 0; i < n; ++i)
            if (state[i] == which)
                mean[i] = AverageDefinedNeighbours(i, cloud, radius);
        int changed = 0;
        for (int i = 0; i < n; ++i)
            if (state[i] == which && mean[i] >= 0.0f) {
                table[i] = mean[i];
                cloud.m_vPoints[i].nx = mean[i];
                state[i] = Filled;
                ++changed;
            }
        return changed;
    };

    // Growing ends when every undefined entry is filled, or when a step fills
    // nothing: entries out of reach of any defined one stay negative.
    int steps = 0;
    for (int filled = 0; filled < undefined;) {
        const int added = step(Undefined, 0.3f);
        ++steps;
        if (added == 0)
            break;
        filled += added;
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("Number of iterations growing: %d\n", steps);
    for (int pass = 0; pass < 10; ++pass)
        step(Filled, 0.5f);
    return undefined;
}

float CTovak_ReductionArea::AverageValues(const std::vector<CORVAPt*>& points, int first, int end)
{
    if (first < 0 || first >= end || end > static_cast<int>(points.size()))
        return -1.0f;
    float sum = 0.0f;
    for (int i = first; i < end; ++i)
        sum += points[i]->nx;
    return sum / static_cast<float>(end - first);
}

float CTovak_ReductionArea::BlendValue(const std::vector<CORVAPt*>& points, int first, int end, float depth)
{
    if (first < 0 || first >= end || end > static_cast<int>(points.size()))
        return -1.0f;
    float sum = 0.0f;
    for (int i = first; i < end; ++i)
        sum += points[i]->nx;
    return BlendProfile(sum, end - first, depth);
}
