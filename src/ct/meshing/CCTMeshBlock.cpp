/*
 * Turns a slab of grey slices into surface triangles appended to a mesh. Triangulate first gives a
 * record to each cube that straddles the threshold, then adds records around those cubes and
 * refines their values by local thresholds, and last runs marching cubes over all records. The
 * index map leads from a voxel to its record, and a record's edge slots lead to mesh points, which
 * is how neighbouring cubes come to share vertices. Volume, origin, spacings, threshold and mesh
 * range must be set before the call; GetCornerValues reads the records it leaves behind.
 */
#include "ct/meshing/CCTMeshBlock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/CORVAMonitor.h"
#include "core/CORVAPoint.h"
#include "objects/CObjTriMesh.h"
#include "volume/grids/CMarchingCubes33.h"

namespace {

// Corner offsets of a cube in the corner order of the marching-cubes table.
constexpr int32_t CornerTriples[24] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};

// Owner voxel (offset from the cube origin) and slot (0 x, 1 y, 2 z) of each
// cube edge: every edge is the x, y or z edge of exactly one voxel.
struct EdgeOwner {
    int dx, dy, dz, slot;
};
// Edge 5 joins corners 5 (1,0,1) and 6 (1,1,1), so it is the y edge of the voxel at (1,0,1): entry
// {1, 0, 1, 1}.
constexpr EdgeOwner EdgeOwners[12] = {
    {0, 0, 0, 0}, {1, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 0}, {1, 0, 1, 1},
    {0, 1, 1, 0}, {0, 0, 1, 1}, {0, 0, 0, 2}, {1, 0, 0, 2}, {1, 1, 0, 2}, {0, 1, 0, 2},
};

// Moves a corner value that is too close to the surface out to the minimum distance on its own
// side, so that no corner lies exactly on the surface. Exactly 0 goes to the negative side.
float KeepOffZero(float v)
{
    if (v > 0.0f && v < CORVACTMeshing::MinCornerDistance)
        return CORVACTMeshing::MinCornerDistance;
    if (v <= 0.0f && v > -CORVACTMeshing::MinCornerDistance)
        return -CORVACTMeshing::MinCornerDistance;
    return v;
}

}   // namespace

CORVACTMeshing::CCTMeshBlock::CCTMeshBlock() = default;
CORVACTMeshing::CCTMeshBlock::~CCTMeshBlock() = default;

// May sort the caller's vector in place. For 10, 20, 30, 40, 50 with both counts 2, the low mean
// is 15, the high mean 45 and the result 30.
float CORVACTMeshing::CCTMeshBlock::LocalThreshold(std::vector<uint16_t>& values, int32_t darkCount,
                                                   int32_t brightCount)
{
    const int n = static_cast<int>(values.size());
    if (n == 0)
        return -1.0f;
    if (darkCount == 1 && brightCount == 1) {
        const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
        return (static_cast<float>(*lo) + static_cast<float>(*hi)) / 2.0f;
    }
    std::sort(values.begin(), values.end());
    float low = 0.0f, high = 0.0f;
    if (darkCount == 1) {
        low = values.front();
    } else {
        // The limit keeps the dark and bright groups from overlapping: 8 values allow at most 3 on
        // each side.
        const int k = std::min(darkCount, (n - 1) / 2);
        if (k > 0) {
            float sum = 0.0f;
            for (int i = 0; i < k; ++i)
                sum += values[i];
            low = sum / static_cast<float>(k);
        }
    }
    if (brightCount == 1) {
        high = values.back();
    } else {
        const int k = std::min(brightCount, (n - 1) / 2);
        if (k > 0) {
            float sum = 0.0f;
            for (int i = n - k; i < n; ++i)
                sum += values[i];
            high = sum / static_cast<float>(k);
        }
    }
    return (low + high) / 2.0f;
}

// The caller must append a point when it gets `candidate` back, since the slot may already refer
// to it. An owner voxel without a record has nowhere to store the index, so that vertex is not
// shared.
int CORVACTMeshing::CCTMeshBlock::ShareEdgeVertex(int x, int y, int z, int edge, int candidate)
{
    const EdgeOwner& owner = EdgeOwners[edge];
    const int64_t index =
        (static_cast<int64_t>(z + owner.dz) * m_Volume.m_nHeight + (y + owner.dy)) * m_Volume.m_nWidth + (x + owner.dx);
    const int32_t record = m_vIndexMap[index];
    if (record < 0)
        return candidate;
    int32_t& slot = m_vVoxels[record].edge[owner.slot];
    if (slot >= 0)
        return slot;
    slot = candidate;
    return candidate;
}

void CORVACTMeshing::CCTMeshBlock::AppendCube(CObjTriMesh& mesh, int x, int y, int z,
                                              const std::vector<CORVAPt>& points,
                                              const std::vector<CORVAMeshTri>& triangles)
{
    int32_t indices[12];
    const size_t n = std::min<size_t>(points.size(), 12);
    for (size_t i = 0; i < n; ++i) {
        // The index the next appended point will have. Stored slots are smaller as long as the
        // same mesh is used and its points only grow, so equality below means that the point is
        // new.
        const int candidate = static_cast<int>(mesh.m_vPoints.size());
        const int index = ShareEdgeVertex(x, y, z, points[i].tag, candidate);
        if (index == candidate)
            mesh.m_vPoints.push_back(points[i]);
        indices[i] = index;
    }
    for (const CORVAMeshTri& t : triangles)
        mesh.m_vTriangles.emplace_back(indices[t.i0], indices[t.i1], indices[t.i2]);
}

// Gives the values as recorded, without subtracting the threshold. After -1 the array may be
// partly filled.
int CORVACTMeshing::CCTMeshBlock::GetCornerValues(int x, int y, int z, float values[8]) const
{
    const int W = m_Volume.m_nWidth, H = m_Volume.m_nHeight, S = m_Volume.m_nLoadedSlices;
    // The size comparison also catches a map that was never built or belongs to a slab of another
    // size.
    if (x < 0 || y < 0 || z < 0 || x + 1 >= W || y + 1 >= H || z + 1 >= S ||
        m_vIndexMap.size() != static_cast<size_t>(int64_t(W) * H * S))
        return -1;
    for (int k = 0; k < 8; ++k) {
        const int64_t index =
            (static_cast<int64_t>(z + CornerTriples[3 * k + 2]) * H + (y + CornerTriples[3 * k + 1])) * W +
            (x + CornerTriples[3 * k]);
        const int32_t record = m_vIndexMap[index];
        if (record < 0)
            return -1;
        values[k] = m_vVoxels[record].value;
    }
    return 0;
}

void CORVACTMeshing::CCTMeshBlock::Triangulate(int32_t subvoxelDepth, float calibrationFactor, int32_t darkCount,
                                               int32_t brightCount, CObjTriMesh& mesh)
{
    const int W = m_Volume.m_nWidth, H = m_Volume.m_nHeight, S = m_Volume.m_nLoadedSlices;
    if (W < 2 || H < 2 || S < 2)
        return;
    const int64_t WH = int64_t(W) * H;
    const int64_t N = WH * S;
    const uint16_t* data = m_Volume.Data();
    m_Volume.SetStencilOffsets(CornerTriples);
    CORVAMonitor* monitor = m_bLog ? GetMonitor() : nullptr;
    const int64_t* stencil = m_Volume.m_StencilOffsets;

    // The map of a block object reused for a slab of the same shape is -1
    // everywhere but at the last slab's records: only those are reset.
    if (m_vIndexMap.size() == static_cast<size_t>(N) && m_nMapWidth == W && m_nMapHeight == H) {
        // This has to run before the records are cleared, because they alone tell which entries
        // are set. Width and height are compared as well as the size: a 4 x 6 and a 6 x 4 slab
        // have equally many voxels but place them differently.
        for (const VoxelRecord& r : m_vVoxels)
            m_vIndexMap[static_cast<size_t>((int64_t(r.z) * H + r.y) * W + r.x)] = -1;
    } else {
        m_vIndexMap.assign(static_cast<size_t>(N), -1);
        m_nMapWidth = W;
        m_nMapHeight = H;
    }
    m_vVoxels.clear();
    m_vVoxels.reserve(static_cast<size_t>(static_cast<double>(N) * 0.03) + 10000);
    if (monitor)
        monitor->LogFormat("Reserving %d voxels\n", static_cast<int>(m_vVoxels.capacity()));

    // Values of 1 byte are widened but not rescaled, so each width needs its own divisor to map
    // the grey range to 0 ... 1.
    const float M = m_Volume.m_nBytesPerValue == 1 ? 255.0f : 65535.0f;
    // A record for the voxel at (x, y, z), which sits at `at` in the volume.
    const auto addRecord = [&](int x, int y, int z, int64_t at) {
        // Taken before push_back, the size is the index the new record will get.
        m_vIndexMap[at] = static_cast<int32_t>(m_vVoxels.size());
        VoxelRecord r;
        r.x = static_cast<uint16_t>(x);
        r.y = static_cast<uint16_t>(y);
        r.z = static_cast<uint16_t>(z);
        r.value = static_cast<float>(data[at]) / M;
        m_vVoxels.push_back(r);
    };
    const float T = M * m_fThreshold;

    // Active cubes: corners neither all above nor all below T. For whole
    // values v > T is v > floor(T) and v < T is v < ceil(T), so a cube is
    // skipped when the smallest of its eight values is above floor(T) or the
    // largest below ceil(T) (a NaN threshold has every cube active). Per cube
    // row: the smallest and largest of the four voxel rows at each x, then of
    // x and x + 1.
    const float lowFloat = std::isnan(T) ? 65535.0f : std::clamp(std::floor(T), -1.0f, 65535.0f);
    const float highFloat = std::isnan(T) ? 0.0f : std::clamp(std::ceil(T), 0.0f, 65536.0f);
    // A T below 0 or above 65535 lies outside what 16 bits can hold, so no cube can cross it and
    // the scan is left out.
    const bool anyActive = lowFloat >= 0.0f && highFloat <= 65535.0f;
    const auto low = static_cast<uint16_t>(std::max(lowFloat, 0.0f));
    const auto high = static_cast<uint16_t>(std::min(highFloat, 65535.0f));
    std::vector<uint16_t> rowMin(W), rowMax(W);
    std::vector<uint8_t> active(W);
    for (int z = 0; z + 1 < S && anyActive; ++z) {
        for (int y = 0; y + 1 < H; ++y) {
            const int64_t base = z * WH + int64_t(y) * W;
            const uint16_t* r00 = data + base;
            const uint16_t* r10 = r00 + W;
            const uint16_t* r01 = r00 + WH;
            const uint16_t* r11 = r01 + W;
            uint16_t* mins = rowMin.data();
            uint16_t* maxs = rowMax.data();
            uint8_t* row = active.data();
            for (int x = 0; x < W; ++x) {
                mins[x] = std::min(std::min(r00[x], r10[x]), std::min(r01[x], r11[x]));
                maxs[x] = std::max(std::max(r00[x], r10[x]), std::max(r01[x], r11[x]));
            }
            // 0 where a cube is active, else 1: max(a, b) - b is a - b clipped
            // at 0.
            for (int x = 0; x + 1 < W; ++x) {
                const uint16_t least = std::min(mins[x], mins[x + 1]);
                const uint16_t most = std::max(maxs[x], maxs[x + 1]);
                // With low 100 and high 101, a cube of values 103 to 120 gives 3 | 0 = 3, stored
                // as 1: inactive. One of 90 to 120 gives 0 | 0 = 0: active.
                const auto off = static_cast<uint16_t>(static_cast<uint16_t>(std::max(least, low) - low) |
                                                       static_cast<uint16_t>(std::max(most, high) - most));
                row[x] = static_cast<uint8_t>(std::min<uint16_t>(off, 1));
            }
            // Only W - 1 entries are cubes; the last element of the row is never written. After a
            // hit at x the search goes on over the W - 2 - x entries left: with W = 10 and x = 3
            // these are the five from 4 to 8.
            for (const void* at = std::memchr(row, 0, W - 1); at;) {
                const int x = static_cast<int>(static_cast<const uint8_t*>(at) - row);
                addRecord(x, y, z, base + x);
                at = x + 2 < W ? std::memchr(row + x + 1, 0, W - 2 - x) : nullptr;
            }
        }
    }
    // The count is fixed here: the refinement loop runs over these crossing cubes only, although
    // it appends further records behind them.
    const int n = static_cast<int>(m_vVoxels.size());
    if (n == 0)
        return;

    mesh.ReserveTrianglesAndPoints(mesh.GetNumTriangles() + 3 * n,
                                   mesh.GetNumPoints() + static_cast<int>(1.5 * static_cast<double>(n)));
    if (monitor)
        monitor->LogFormat("Reserving %d tris, %d points\n", 3 * n, static_cast<int>(1.5 * n));

    // Refinement: region A gets records, region B (2o voxels per axis about
    // the cube) the running mean of the shifted values.
    const int o = std::max(0, subvoxelDepth);
    std::vector<uint16_t> scratch;
    if (o > 0)
        scratch.reserve(static_cast<size_t>(8) * o * o * o + 10000);
    for (int i = 0; i < n; ++i) {
        // Copied rather than referenced, because addRecord can make the vector reallocate.
        const int cx = m_vVoxels[i].x, cy = m_vVoxels[i].y, cz = m_vVoxels[i].z;
        // Region A reaches one voxel further than B on each side. With o = 2 and cx = 10, A covers
        // 8 to 13 and B covers 9 to 12. With o = 0, A is just the cube's own corners.
        const int ax0 = std::max(0, cx - o), ax1 = std::min(cx + o + 2, W);
        const int ay0 = std::max(0, cy - o), ay1 = std::min(cy + o + 2, H);
        const int az0 = std::max(0, cz - o), az1 = std::min(cz + o + 2, S);
        for (int z = az0; z < az1; ++z)
            for (int y = ay0; y < ay1; ++y) {
                const int64_t row = z * WH + int64_t(y) * W;
                for (int x = ax0; x < ax1; ++x) {
                    // An existing record must stay, since it may already hold a running mean from
                    // an earlier cube.
                    if (m_vIndexMap[row + x] >= 0)
                        continue;
                    addRecord(x, y, z, row + x);
                }
            }
        if (o == 0)
            continue;
        const int bx0 = std::max(0, cx - o + 1), bx1 = std::min(cx + o + 1, W);
        const int by0 = std::max(0, cy - o + 1), by1 = std::min(cy + o + 1, H);
        const int bz0 = std::max(0, cz - o + 1), bz1 = std::min(cz + o + 1, S);
        scratch.clear();
        for (int z = bz0; z < bz1; ++z)
            for (int y = by0; y < by1; ++y) {
                const int64_t row = z * WH + int64_t(y) * W;
                scratch.insert(scratch.end(), data + row + bx0, data + row + bx1);
            }
        // Reordering scratch does no harm, as the loop below takes its values from the volume
        // again.
        const float L = LocalThreshold(scratch, darkCount, brightCount);
        // Moves the local threshold onto the global one: with a threshold of 0.5 and L / M = 0.4
        // the shift is 0.1, so a voxel of 0.45 becomes 0.55 before the calibration factor.
        const float shift = m_fThreshold - L / M;
        for (int z = bz0; z < bz1; ++z)
            for (int y = by0; y < by1; ++y) {
                const int64_t row = z * WH + int64_t(y) * W;
                for (int x = bx0; x < bx1; ++x) {
                    // The map entry is valid because B lies inside A, where every voxel now has a
                    // record. Nothing is appended while the reference is in use.
                    VoxelRecord& r = m_vVoxels[m_vIndexMap[row + x]];
                    const float count = static_cast<float>(r.count);
                    // At count 0 the first refined value replaces the plain grey value. Later ones
                    // are averaged in: a mean of 0.55 at count 1 and a new 0.65 give 0.60.
                    r.value = (count * r.value + (static_cast<float>(data[row + x]) / M + shift) * calibrationFactor) /
                              (count + 1.0f);
                    // The count stops at its largest value; wrapping to 0 would throw the mean
                    // away at the next refinement.
                    if (r.count < UINT16_MAX)
                        ++r.count;
                }
            }
    }

    CMarchingCubes33 cubes;
    cubes.SetCubeGeometry(m_fPixelSize, m_fPixelSize, m_fSliceDistance,
                          CORVAPoint(m_fOrigin[0], m_fOrigin[1], m_fOrigin[2]));
    std::vector<CORVAPt> points;
    std::vector<CORVAMeshTri> triangles;
    points.reserve(12);
    triangles.reserve(5);
    // All records are tried, not just the first n, since refinement can move the surface into
    // neighbouring cubes. No record is added from here on, so references into the vector hold.
    const size_t records = m_vVoxels.size();
    for (size_t i = 0; i < records; ++i) {
        const VoxelRecord& r = m_vVoxels[i];
        // Slices outside the mesh range only feed the refinement. A range of 2 to 6 meshes the
        // cubes at z = 2, 3 and 4. m_nMeshEnd must not exceed the loaded slices, because the
        // corner lookup below has no bounds check.
        if (r.x + 1 >= W || r.y + 1 >= H || r.z < m_nMeshStart || r.z + 1 >= m_nMeshEnd)
            continue;
        const int64_t index = r.z * WH + int64_t(r.y) * W + r.x;
        float values[8];
        bool complete = true;
        for (int k = 0; k < 8 && complete; ++k) {
            const int32_t corner = m_vIndexMap[index + stencil[k]];
            complete = corner >= 0;
            // Relative to the threshold, so the surface lies where the value is 0.
            if (complete)
                values[k] = KeepOffZero(m_vVoxels[corner].value - m_fThreshold);
        }
        // Cubes at the rim of the recorded region lack some corners and are left out.
        if (!complete)
            continue;
        points.clear();
        triangles.clear();
        cubes.TriangulateCubeAt(r.x, r.y, r.z, values, points, triangles);
        if (!points.empty())
            AppendCube(mesh, r.x, r.y, r.z, points, triangles);
    }
    if (monitor)
        monitor->LogFormat("Voxels: %d, tris: %d, points: %d\n", static_cast<int>(m_vVoxels.size()),
                           mesh.GetNumTriangles(), mesh.GetNumPoints());
}
