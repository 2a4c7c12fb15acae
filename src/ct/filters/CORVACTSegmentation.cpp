/*
 * Turns a window of a voxel model into a list of the voxels of small closed material regions.
 * Segment runs the steps in a fixed order: open the file and clip the window, collect surface
 * cubes slice pair by slice pair, label them into parts, then flood each part from its material
 * corners. The steps share the open file, the window, the below-threshold table and the corner
 * sets through members, so each relies on those before it. Cubes, corners and flooded voxels are
 * all looked up by the same packed coordinate key.
 */
#include "ct/filters/CORVACTSegmentation.h"

#include <algorithm>
#include <chrono>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "ct/images/CTVoxelModelFile.h"
#include "platform/Services.h"

namespace {

// Voxel keys: x in the high bits, then y, then z, so that numeric order is
// the sets' (x, y, z) order.
constexpr int kKeyBits = 21;
// 21 bits hold coordinates from 0 to 2097151, and three such fields fit into 63 bits.
constexpr uint64_t kKeyMask = (uint64_t(1) << kKeyBits) - 1;

// Coordinates must not be negative: -1 becomes 4294967295 as uint32_t and spills into the field
// above, so callers test the range before building a key. Key(1, 2, 3) is 2^42 + 2 * 2^21 + 3.
uint64_t Key(int x, int y, int z)
{
    return (uint64_t(uint32_t(x)) << (2 * kKeyBits)) | (uint64_t(uint32_t(y)) << kKeyBits) | uint64_t(uint32_t(z));
}
// x sits in the topmost field, so the shift alone isolates it; y and z need the mask.
int KeyX(uint64_t key) { return int(key >> (2 * kKeyBits)); }
int KeyY(uint64_t key) { return int((key >> kKeyBits) & kKeyMask); }
int KeyZ(uint64_t key) { return int(key & kKeyMask); }

// Entry k is the offset of the corner behind bit k of a cube's code; ScanSlicePair sets the bits
// in this same order.
constexpr int kCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

// Rows of a slice pair scanned on one thread below this many cubes.
constexpr int64_t kParallelCubes = 1 << 15;

void SetStatus(const std::string& text)
{
    if (CORVAApp* app = CORVAApp::GetCurrent())
        app->SetStatusText(text, 0);
}

}   // namespace

CORVACTSegmentation::CORVACTSegmentation() = default;
CORVACTSegmentation::~CORVACTSegmentation() = default;

// With 0.5 mm pixels and a 0.5 mm slice distance a voxel is 0.125 mm^3, so 10 mm^3 gives 80. A
// limit of 0 makes FillRegion reject every part.
int CORVACTSegmentation::CubeLimit(float minVolume, float pixelSizeMm, float sliceDistanceMm)
{
    // The negated comparisons also catch NaN, which fails every ordered comparison.
    const float voxel = pixelSizeMm * pixelSizeMm * sliceDistanceMm;
    if (!(voxel > 0.0f) || !(minVolume > 0.0f))
        return 0;
    // 2147483520 is the largest float below 2^31. Converting a float of 2^31 or more to int is
    // undefined, so large quotients and infinity saturate first.
    const float limit = minVolume / voxel;
    if (!(limit < 2147483520.0f))
        return 2147483647;
    return static_cast<int>(limit);
}

// Resets the loaded count so that the one-slice buffer can be reused for the next slice; index is
// the slice number in the file.
int CORVACTSegmentation::ReadSlice(CORVACTVolume& slice, int index)
{
    slice.m_nLoadedSlices = 0;
    return slice.ReadSlicesAt(m_File.get(), 0, 1, index);
}

// Classifies each cube by eight table lookups, of which four carry over from the previous cube in
// the row. Needs m_Below and the window to be set, and appends to cubes without clearing it.
void CORVACTSegmentation::ScanSlicePair(const CORVACTVolume& lower, int lowerSlice, const CORVACTVolume& upper,
                                        int upperSlice, int z, std::vector<CTSurfaceCube>& cubes)
{
    const int width = lower.m_nWidth;
    const uint16_t* a = lower.Data() + lower.m_SliceOffsets[lowerSlice];
    const uint16_t* b = upper.Data() + upper.m_SliceOffsets[upperSlice];
    const uint8_t* below = m_Below.data();
    // A cube reaches one voxel further in x and y, so a window of 10 rows has 9 rows of cubes, and
    // one that is a single voxel wide or high has none.
    const int rows = m_nY1 - 1 - m_nY0;
    const int columns = m_nX1 - 1 - m_nX0;
    if (rows <= 0 || columns <= 0)
        return;
    // Each row collects into its own vector, so threads never share one; joining the vectors in
    // row order afterwards makes the result independent of scheduling.
    std::vector<std::vector<CTSurfaceCube>> found(static_cast<size_t>(rows));
#pragma omp parallel for schedule(dynamic, 8) if (int64_t(rows) * columns >= kParallelCubes)
    for (int j = 0; j < rows; ++j) {
        const int y = m_nY0 + j;
        const uint16_t* a0 = a + int64_t(y) * width;
        const uint16_t* a1 = a0 + width;
        const uint16_t* b0 = b + int64_t(y) * width;
        const uint16_t* b1 = b0 + width;
        std::vector<CTSurfaceCube>& out = found[static_cast<size_t>(j)];
        // The four corners of the left face of the next cube, shifted along.
        int left = below[a0[m_nX0]] | (below[a1[m_nX0]] << 3) | (below[b0[m_nX0]] << 4) | (below[b1[m_nX0]] << 7);
        for (int x = m_nX0; x < m_nX1 - 1; ++x) {
            const int right = (below[a0[x + 1]] << 1) | (below[a1[x + 1]] << 2) | (below[b0[x + 1]] << 5) |
                              (below[b1[x + 1]] << 6);
            const int code = left | right;
            // Code 0 is entirely above the threshold and 255 entirely below it; neither is crossed
            // by the surface.
            if (code != 0 && code != 255) {
                CTSurfaceCube cube;
                cube.x = x;
                cube.y = y;
                cube.z = z;
                cube.code = static_cast<uint8_t>(code);
                out.push_back(cube);
            }
            // Bits 1, 2, 5, 6 of this cube are bits 0, 3, 4, 7 of the next.
            left = ((right >> 1) & 0x01) | ((right << 1) & 0x08) | ((right >> 1) & 0x10) | ((right << 1) & 0x80);
        }
    }
    for (const std::vector<CTSurfaceCube>& row : found)
        cubes.insert(cubes.end(), row.begin(), row.end());
}

// Holds just two slices in memory and reads each slice of the window once. Needs m_File, the
// dimensions and the clipped window from Segment; on -1 cubes may already hold part of the
// surface.
int CORVACTSegmentation::BuildSurfaceCubes(float threshold, std::vector<CTSurfaceCube>& cubes)
{
    const int maxValue = m_nBytesPerValue == 1 ? 255 : 65535;
    m_Below.assign(static_cast<size_t>(maxValue) + 1, 0);
    // Deciding once per stored value spares a division per voxel. For 8-bit data and threshold
    // 0.5, value 127 (0.498) is below and 128 (0.502) is not.
    for (int v = 0; v <= maxValue; ++v)
        m_Below[static_cast<size_t>(v)] = static_cast<float>(v) / static_cast<float>(maxValue) <= threshold ? 1 : 0;
    CORVACTVolume slices[2];
    for (CORVACTVolume& slice : slices)
        if (slice.Allocate(m_nWidth, m_nHeight, 1, m_nBytesPerValue) != 0)
            return -1;
    int lowerIndex = 0;
    if (ReadSlice(slices[lowerIndex], m_nZ0) != 0)
        return -1;
    // The pair loop below would not run for a single slice, so the slice serves as its own upper
    // neighbour; bits 4 to 7 of each code then repeat bits 0 to 3.
    if (m_nZ1 - m_nZ0 == 1) {
        ScanSlicePair(slices[lowerIndex], 0, slices[lowerIndex], 0, m_nZ0, cubes);
        return 0;
    }
    for (int z = m_nZ0; z + 1 < m_nZ1; ++z) {
        CORVACTVolume& upper = slices[1 - lowerIndex];
        if (ReadSlice(upper, z + 1) != 0)
            return -1;
        ScanSlicePair(slices[lowerIndex], 0, upper, 0, z, cubes);
        // The upper slice becomes the next lower one, and the older buffer is overwritten by the
        // next read.
        lowerIndex = 1 - lowerIndex;
    }
    return 0;
}

// Depth-first search with an explicit stack, so a large surface cannot exhaust the call stack.
// Parts are numbered in the order of their first cube, and partSizes must come in empty for entry
// p to belong to part p.
void CORVACTSegmentation::LabelSurfaceParts(std::vector<CTSurfaceCube>& cubes, std::vector<int32_t>& partSizes)
{
    std::unordered_map<uint64_t, int32_t> index;
    index.reserve(cubes.size() * 2);
    for (size_t i = 0; i < cubes.size(); ++i) {
        cubes[i].part = -1;
        index.emplace(Key(cubes[i].x, cubes[i].y, cubes[i].z), static_cast<int32_t>(i));
    }
    static constexpr int kFace[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    std::vector<int32_t> stack;
    int32_t part = 0;
    for (size_t i = 0; i < cubes.size(); ++i) {
        if (cubes[i].part != -1)
            continue;
        int32_t n = 0;
        cubes[i].part = part;
        stack.push_back(static_cast<int32_t>(i));
        while (!stack.empty()) {
            const CTSurfaceCube& cube = cubes[static_cast<size_t>(stack.back())];
            stack.pop_back();
            ++n;
            for (const auto& d : kFace) {
                const int nx = cube.x + d[0], ny = cube.y + d[1], nz = cube.z + d[2];
                // Key cannot represent negative coordinates, so this test has to precede the
                // lookup.
                if (nx < 0 || ny < 0 || nz < 0)
                    continue;
                const auto it = index.find(Key(nx, ny, nz));
                if (it == index.end() || cubes[static_cast<size_t>(it->second)].part != -1)
                    continue;
                // Labelling on push rather than on pop puts every cube on the stack exactly once,
                // which keeps the count n right.
                cubes[static_cast<size_t>(it->second)].part = part;
                stack.push_back(it->second);
            }
        }
        partSizes.push_back(n);
        ++part;
    }
}

// Splits the corners of all surface cubes into walls (m_LowCorners) and flood seeds (m_PartSeeds).
// It must see all parts before the first FillRegion, since a flood stops at the walls and claimed
// voxels of any part.
void CORVACTSegmentation::BuildCornerSets(const std::vector<CTSurfaceCube>& cubes)
{
    m_LowCorners.clear();
    m_Material.clear();
    m_PartSeeds.clear();
    // A window of one slice pairs the slice with itself: the upper corners
    // are the same voxels.
    const int dzUpper = m_nZ1 - m_nZ0 == 1 ? 0 : 1;
    int32_t parts = 0;
    for (const CTSurfaceCube& cube : cubes)
        parts = std::max(parts, cube.part + 1);
    m_PartSeeds.resize(static_cast<size_t>(parts));
    for (const CTSurfaceCube& cube : cubes) {
        for (int k = 0; k < 8; ++k) {
            const uint64_t key = Key(cube.x + kCorner[k][0], cube.y + kCorner[k][1], cube.z + kCorner[k][2] * dzUpper);
            // Neighbouring cubes share corners. emplace succeeds only for the first cube that
            // names a material voxel, so the voxel seeds one part and appears once among the
            // seeds.
            if (cube.code & (1 << k)) {
                m_LowCorners.insert(key);
            } else if (m_Material.emplace(key, cube.part).second && cube.part >= 0) {
                m_PartSeeds[static_cast<size_t>(cube.part)].push_back(key);
            }
        }
    }
    // Sorted seeds fix the order in which the flood visits voxels, and with it the order of the
    // output list.
    for (std::vector<uint64_t>& seeds : m_PartSeeds)
        std::sort(seeds.begin(), seeds.end());
}

// m_Material doubles as the visited set: seeds are already in it, and each further voxel is pushed
// only when it is newly added. Claims outlast the call, so later parts do not visit these voxels
// again.
void CORVACTSegmentation::FillRegion(int part, int surfaceCubes, int cubeLimit, std::vector<uint16_t>& voxelList)
{
    // A part with more surface cubes than the limit is skipped without flooding.
    if (surfaceCubes > cubeLimit || part < 0 || part >= static_cast<int>(m_PartSeeds.size()))
        return;
    // Remembers where this region begins, so that giving up removes its triples but keeps those of
    // earlier regions.
    const size_t start = voxelList.size();
    std::vector<uint64_t> stack(m_PartSeeds[static_cast<size_t>(part)]);
    int64_t n = 0;
    while (!stack.empty()) {
        const uint64_t key = stack.back();
        stack.pop_back();
        const int x = KeyX(key), y = KeyY(key), z = KeyZ(key);
        voxelList.push_back(static_cast<uint16_t>(x));
        voxelList.push_back(static_cast<uint16_t>(y));
        voxelList.push_back(static_cast<uint16_t>(z));
        // Reaching the limit already rejects the region: with a limit of 80, 79 voxels are kept
        // and the 80th discards them all.
        if (++n >= cubeLimit) {
            voxelList.resize(start);
            return;
        }
        const int next[6][3] = {{x + 1, y, z}, {x - 1, y, z}, {x, y + 1, z},
                                {x, y - 1, z}, {x, y, z + 1}, {x, y, z - 1}};
        for (const auto& p : next) {
            // The window test comes before Key because x - 1, y - 1 or z - 1 can be -1 here.
            if (p[0] < m_nX0 || p[0] >= m_nX1 || p[1] < m_nY0 || p[1] >= m_nY1 || p[2] < m_nZ0 || p[2] >= m_nZ1)
                continue;
            const uint64_t neighbour = Key(p[0], p[1], p[2]);
            if (m_LowCorners.count(neighbour) != 0)
                continue;
            if (m_Material.emplace(neighbour, part).second)
                stack.push_back(neighbour);
        }
    }
}

void CORVACTSegmentation::FillAllRegions(const std::vector<CTSurfaceCube>& cubes, const std::vector<int32_t>& partSizes,
                                         int cubeLimit, std::vector<uint16_t>& voxelList)
{
    BuildCornerSets(cubes);
    for (size_t p = 0; p < partSizes.size(); ++p)
        FillRegion(static_cast<int>(p), partSizes[p], cubeLimit, voxelList);
}

// All failure exits lie before FillAllRegions, so voxelList is unchanged on -1; on success the
// regions are added behind what it already holds. The file is released on every exit.
int CORVACTSegmentation::Segment(const std::string& path, int x0, int x1, int y0, int y1, int z0, int z1,
                                 float threshold, float minVolume, std::vector<uint16_t>& voxelList)
{
    orvena::platform::WaitCursor wait;
    CORVAMonitor* monitor = GetMonitor();
    monitor->LogFormat("X: %d - %d, Y: %d - %d, Z: %d - %d\n", x0, x1, y0, y1, z0, z1);
    monitor->LogFormat("Threshold: %f\n", threshold);
    CTVoxelModelHeader header;
    CTVoxelModelStatus status;
    {
        ScopedStopwatch watch(monitor, "Initializing Volume");
        status = OpenVoxelModelFile(path, m_File, header);
    }
    if (status != CTVoxelModelStatus::ok || (header.bytesPerValue != 1 && header.bytesPerValue != 2)) {
        SetStatus("Ready");
        m_File.reset();
        return -1;
    }
    m_nWidth = header.width;
    m_nHeight = header.height;
    m_nSlices = header.slices;
    m_nBytesPerValue = header.bytesPerValue;
    m_fPixelSizeMm = header.PixelSizeMm();
    m_fSliceDistanceMm = header.SliceDistanceMm();
    // The window is clipped to the volume: every cube and every filled voxel
    // then lies inside it.
    m_nX0 = std::max(x0, 0);
    m_nX1 = std::min(x1, m_nWidth);
    m_nY0 = std::max(y0, 0);
    m_nY1 = std::min(y1, m_nHeight);
    m_nZ0 = std::max(z0, 0);
    m_nZ1 = std::min(z1, m_nSlices);
    if (m_nX0 >= m_nX1 || m_nY0 >= m_nY1 || m_nZ0 >= m_nZ1) {
        monitor->LogFormat("Empty window\n");
        m_File.reset();
        return -1;
    }

    std::vector<CTSurfaceCube> cubes;
    {
        ScopedStopwatch watch(monitor, "Initial Surface");
        if (BuildSurfaceCubes(threshold, cubes) != 0) {
            // A slice that cannot be read would leave the surface open and
            // the regions wrong: no result rather than a partial one.
            watch.Cancel();
            m_File.reset();
            return -1;
        }
    }
    monitor->LogFormat("Initial Surface uses %d cubes\n", static_cast<int>(cubes.size()));
    std::vector<int32_t> partSizes;
    LabelSurfaceParts(cubes, partSizes);
    for (size_t p = 0; p < partSizes.size(); ++p)
        monitor->LogFormat("Part %d: %d surface cubes\n", static_cast<int>(p), partSizes[p]);
    // Needs the pixel size and slice distance taken from the header above.
    const int limit = CubeLimit(minVolume, m_fPixelSizeMm, m_fSliceDistanceMm);
    monitor->LogFormat("Volume: %f --> %d cubes\n", minVolume, limit);
    {
        ScopedStopwatch watch(monitor, "Filling Regions");
        FillAllRegions(cubes, partSizes, limit, voxelList);
    }
    m_File.reset();
    return 0;
}
