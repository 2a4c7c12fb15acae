/*
 * Runs a minimum or maximum filter over a box window of a voxel model file, block by block, so
 * that the whole volume need not be in memory. FilterFile opens the files, reads overlapping
 * blocks, overwrites listed voxels, filters each block and writes just the slices whose
 * neighbourhood was complete. FilterBlock builds the cube-shaped neighbourhood from a few passes
 * of eight samples, swapping two buffers between passes. CORVACTMinFilter and CORVACTMaxFilter
 * supply the reduction. Once files are being opened, FilterFile leaves through Finish, which
 * commits or discards the output and releases the buffers.
 */
#include "ct/filters/CORVACTVolFilter.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "ct/images/CTVoxelModelFile.h"

namespace {

// Below this many voxels a part runs on one thread.
constexpr int64_t kParallelVoxels = 1 << 16;

// Minimum and maximum may see a sample twice without changing the result. The overlapping stencils
// and the clamping below depend on that, so a sum or mean would not work here.
struct MinOp {
    static uint16_t Pick(uint16_t a, uint16_t b) { return a < b ? a : b; }
};
struct MaxOp {
    static uint16_t Pick(uint16_t a, uint16_t b) { return a > b ? a : b; }
};

// Combines eight samples per voxel through precomputed linear offsets and makes no bounds checks:
// every sample of the given box must lie inside the volume. Source and destination must be
// different buffers, since threads read neighbours while others write.
template <class Op>
void ReduceFast(const uint16_t* source, uint16_t* destination, const int64_t offsets[8], int width, int height, int x0,
                int x1, int y0, int y1, int z0, int z1)
{
    if (x0 >= x1 || y0 >= y1 || z0 >= z1)
        return;
    const int64_t slice = int64_t(width) * height;
    // Widened before multiplying, because a 2000 x 2000 x 2000 box has 8e9 voxels, more than an
    // int holds.
    const int64_t voxels = int64_t(x1 - x0) * (y1 - y0) * (z1 - z0);
    const int64_t o0 = offsets[0], o1 = offsets[1], o2 = offsets[2], o3 = offsets[3];
    const int64_t o4 = offsets[4], o5 = offsets[5], o6 = offsets[6], o7 = offsets[7];
    const int rows = y1 - y0;
    const int64_t lines = int64_t(z1 - z0) * rows;
#pragma omp parallel for schedule(static) if (voxels >= kParallelVoxels)
    for (int64_t line = 0; line < lines; ++line) {
        const int z = z0 + int(line / rows);
        const int y = y0 + int(line % rows);
        const int64_t base = z * slice + int64_t(y) * width;
        const uint16_t* p0 = source + base + o0;
        const uint16_t* p1 = source + base + o1;
        const uint16_t* p2 = source + base + o2;
        const uint16_t* p3 = source + base + o3;
        const uint16_t* p4 = source + base + o4;
        const uint16_t* p5 = source + base + o5;
        const uint16_t* p6 = source + base + o6;
        const uint16_t* p7 = source + base + o7;
        uint16_t* out = destination + base;
        for (int x = x0; x < x1; ++x) {
            const uint16_t a = Op::Pick(Op::Pick(p0[x], p1[x]), Op::Pick(p2[x], p3[x]));
            const uint16_t b = Op::Pick(Op::Pick(p4[x], p5[x]), Op::Pick(p6[x], p7[x]));
            out[x] = Op::Pick(a, b);
        }
    }
}

// The slower variant for voxels near the window faces: each sample coordinate is clamped to lo ...
// hi, both inclusive. At x = 9 in a window ending at 10, offset +4 reads 9 instead of 13, a voxel
// that belongs to the neighbourhood anyway. lo must not exceed hi, as std::clamp requires.
template <class Op>
void ReduceClamped(const uint16_t* source, uint16_t* destination, const int32_t stencil[24], int width, int height,
                   const int lo[3], const int hi[3], int x0, int x1, int y0, int y1, int z0, int z1)
{
    if (x0 >= x1 || y0 >= y1 || z0 >= z1)
        return;
    const int64_t slice = int64_t(width) * height;
    const int64_t voxels = int64_t(x1 - x0) * (y1 - y0) * (z1 - z0);
#pragma omp parallel for schedule(static) if (voxels >= kParallelVoxels)
    for (int z = z0; z < z1; ++z) {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                uint16_t value = 0;
                for (int k = 0; k < 8; ++k) {
                    const int sx = std::clamp(x + stencil[3 * k], lo[0], hi[0]);
                    const int sy = std::clamp(y + stencil[3 * k + 1], lo[1], hi[1]);
                    const int sz = std::clamp(z + stencil[3 * k + 2], lo[2], hi[2]);
                    const uint16_t sample = source[sz * slice + int64_t(sy) * width + sx];
                    // The first sample seeds the value; starting from the initial 0 would win
                    // every minimum.
                    value = k == 0 ? sample : Op::Pick(sample, value);
                }
                destination[z * slice + int64_t(y) * width + x] = value;
            }
        }
    }
}

// The steady clock never runs backwards, so a change of the system time cannot distort the
// timings.
double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void SetStatus(const std::string& text)
{
    if (CORVAApp* app = CORVAApp::GetCurrent())
        app->SetStatusText(text, 0);
}

}   // namespace

// Plans which slices each block reads and writes, with half-open ranges. For 10 slices, radius 1
// and block size 6 it gives read [0, 6), write [0, 5) and then read [4, 10), write [5, 10).
// FilterFile's loop uses the same arithmetic, so the two must change together.
std::vector<CTFilterBlock> ComputeFilterBlocks(int slices, int radius, int blockSize)
{
    std::vector<CTFilterBlock> blocks;
    if (slices < 1 || radius < 1 || blockSize < 1)
        return blocks;
    const int B = std::min(slices, blockSize);
    // With several blocks each step advances by B - 2 * radius slices, which must be at least 1 or
    // the loop would never end. A volume that fits into one block has no such limit.
    if (2 * radius + 1 > blockSize && slices > blockSize)
        return blocks;
    const int r = radius;
    int K = 0;
    int N = B;
    for (;;) {
        CTFilterBlock block;
        block.readFirst = K;
        block.readEnd = N;
        const bool last = N - 1 >= slices - 1;
        // Inner block ends lose radius slices, because their neighbourhood reaches outside the
        // block; the first and last slices of the volume have no such loss.
        const int s = K > 0 ? r : 0;
        const int count = last ? slices - s - K : (K > 0 ? B - 2 * r : B - r);
        block.writeFirst = K + s;
        block.writeEnd = K + s + count;
        blocks.push_back(block);
        if (last)
            break;
        K += B - 2 * r;
        // The last block may be shorter: 9 slices with radius 1 and B = 6 leave 9 - 2 - 4 = 3 new
        // slices at K = 4.
        const int L = K + B > slices ? slices - 2 * r - K : B - 2 * r;
        N = K + 2 * r + L;
    }
    return blocks;
}

CORVACTVolFilter::CORVACTVolFilter() = default;

CORVACTVolFilter::~CORVACTVolFilter() { CloseFiles(); }

// Discards an output that was not committed, so destroying the filter in the middle of a run
// leaves no finished result behind.
void CORVACTVolFilter::CloseFiles()
{
    m_InputFile.reset();
    m_bInputOpen = false;
    m_Output.Discard();
    m_bOutputOpen = false;
}

// Common exit of FilterFile. Only code 0 commits the output, and a failed commit turns success
// into -1, so callers must use the returned code rather than the one passed in.
int CORVACTVolFilter::Finish(int code)
{
    m_InputFile.reset();
    m_bInputOpen = false;
    if (m_bOutputOpen) {
        m_bOutputOpen = false;
        if (code == 0) {
            if (!m_Output.Commit()) {
                GetMonitor()->LogFormat("Writing file failed\n");
                code = -1;
            }
        } else {
            m_Output.Discard();
        }
    }
    // Assigning empty volumes gives up the block buffers, so the object holds no voxel data
    // between runs.
    m_Input = CORVACTVolume();
    m_Work = CORVACTVolume();
    m_Overlap = CORVACTVolume();
    return code;
}

// Fills the dimensions from the header and copies the header bytes unchanged to the output,
// leaving it positioned for the slices. An empty outputPath opens the input alone. On -1 files may
// still be open; the caller closes them through Finish.
int CORVACTVolFilter::OpenFiles(const std::string& inputPath, const std::string& outputPath)
{
    CORVAMonitor* monitor = GetMonitor();
    // Catches equal strings at once, even when no such file exists.
    if (inputPath == outputPath)
        return -1;
    // Another spelling of the input (a relative path, "./", a link) names the
    // same file: writing it would destroy the input.
    if (!outputPath.empty() && IsSameExistingFile(inputPath, outputPath)) {
        monitor->LogFormat("Input and output are the same file\n");
        return -1;
    }
    // Drops the files of an earlier run before the members are reused.
    CloseFiles();
    m_InputFile = OpenCTFile(inputPath, CTFileMode::read);
    if (!m_InputFile)
        return -1;
    m_bInputOpen = true;
    monitor->LogFormat("Read file=%s\n", inputPath.c_str());
    CTVoxelModelHeader header;
    const CTVoxelModelStatus status = ReadVoxelModelHeader(m_InputFile.get(), header);
    if (status == CTVoxelModelStatus::cannotOpen || status == CTVoxelModelStatus::shortHeader)
        return -1;
    m_nWidth = header.width;
    monitor->LogFormat("Width=%d\n", m_nWidth);
    m_nHeight = header.height;
    monitor->LogFormat("Height=%d\n", m_nHeight);
    m_nBytesPerValue = header.bitsPerValue >> 3;
    monitor->LogFormat("BitsPerValue=%d\n", header.bitsPerValue);
    m_nSlices = header.slices;
    monitor->LogFormat("NumSlices=%d\n", m_nSlices);
    // Tested only after the dimensions have been logged, so the log shows the values that were
    // refused.
    if (status == CTVoxelModelStatus::invalidSize || status == CTVoxelModelStatus::sliceTooLarge) {
        monitor->LogFormat("Invalid file size!\n");
        return -1;
    }
    m_Header.assign(header.bytes.begin(), header.bytes.end());
    if (outputPath.empty())
        return 0;
    if (!m_Output.Open(outputPath))
        return -1;
    m_bOutputOpen = true;
    m_strOutputPath = outputPath;
    monitor->LogFormat("Write file=%s\n", outputPath.c_str());
    if (!WriteExactly(m_Output.Get(), m_Header.data(), m_Header.size()))
        return -1;
    monitor->LogFormat("Processing header succeeded\n");
    return 0;
}

// Two passes reach radius 1, and each further pass at most doubles the radius. Radius 5 takes c
// through 1, 2, 4, 8 and gives 5 passes.
int CORVACTVolFilter::GetIterationCount() const
{
    int c = 1;
    int n = 2;
    while (c < m_nRadius) {
        c *= 2;
        ++n;
    }
    return n;
}

// Yields the eight sample offsets of one pass and returns their largest distance, which
// FilterBlock uses as the thickness of the shell. For radius 5 the passes extend the reach to 1,
// 2, 4 and 5.
int CORVACTVolFilter::MakeStencil(int iteration, int32_t stencil[24]) const
{
    static constexpr int32_t kUnit[24] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
    if (iteration == 0) {
        std::copy(kUnit, kUnit + 24, stencil);
        return 1;
    }
    // Pass 0 covers offsets 0 to 1 and this one -1 to 0; together they make the centred 3 x 3 x 3
    // cube.
    if (iteration == 1) {
        for (int k = 0; k < 24; ++k)
            stencil[k] = kUnit[k] - 1;
        return 1;
    }
    const int c = 1 << (iteration - 1);
    // Before this pass the reach is c / 2. A full step doubles it; the last pass adds just the
    // rest, for radius 5 a step of 8 / 2 + 5 - 8 = 1. The step never exceeds the reach so far, so
    // the shifted cubes leave no gap.
    const int s = c <= m_nRadius ? c / 2 : c / 2 + m_nRadius - c;
    // Maps the unit corners 0 and 1 to -s and +s.
    for (int k = 0; k < 24; ++k)
        stencil[k] = (2 * kUnit[k] - 1) * s;
    return s;
}

// Runs one box of a pass, clamped at the window faces or by plain offsets in the interior. Bounds
// are block-relative in z, and empty boxes, which narrow windows produce, are skipped.
void CORVACTVolFilter::FilterPart(CORVACTVolume* source, CORVACTVolume* destination, const int32_t stencil[24],
                                  bool clamped, int x0, int x1, int y0, int y1, int z0, int z1)
{
    CORVAMonitor* monitor = GetMonitor();
    monitor->LogFormat("processing part [%d,%d) x [%d,%d) x [%d,%d):", x0, x1, y0, y1, z0, z1);
    if (x0 >= x1 || y0 >= y1 || z0 >= z1) {
        monitor->LogFormat(" empty\n");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    if (clamped) {
        // Clamping needs inclusive upper limits, so the exclusive window ends are reduced by one.
        const int lo[3] = {m_nX0, m_nY0, m_nClampZ0};
        const int hi[3] = {m_nX1 - 1, m_nY1 - 1, m_nClampZ1 - 1};
        ReducePartClamped(source->Data(), destination->Data(), stencil, source->m_nWidth, source->m_nHeight, lo, hi, x0,
                          x1, y0, y1, z0, z1);
    } else {
        // The linear offsets depend on the stencil, which changes from pass to pass, so they are
        // set again before use.
        source->SetStencilOffsets(stencil);
        ReducePart(source->Data(), destination->Data(), source->m_StencilOffsets, source->m_nWidth, source->m_nHeight,
                   x0, x1, y0, y1, z0, z1);
    }
    monitor->LogFormat(" %.1f sec\n", SecondsSince(start));
}

// Filters the loaded block and returns the buffer that holds the result, which may be either
// m_Input or m_Work. The input block is overwritten from the second pass on, so whatever the next
// block needs must be saved beforehand.
CORVACTVolume* CORVACTVolFilter::FilterBlock(int firstSlice)
{
    CORVAMonitor* monitor = GetMonitor();
    const int n = GetIterationCount();
    monitor->LogFormat("mask size = %d, needed iterations: %d\n", m_nRadius, n);
    // No pass writes outside the window, so both buffers must start with the same voxels there for
    // the result to carry them through unchanged.
    m_Work = m_Input;
    const int valid = m_Input.m_nLoadedSlices;
    // Translates the window into slices of this block: window [3, 20) in a block of 6 slices
    // starting at 4 becomes [0, 6).
    const int zlo = std::clamp(std::max(m_nZ0, 0) - firstSlice, 0, valid);
    const int zhi = std::clamp(std::min(m_nZ1, m_nSlices) - firstSlice, 0, valid);
    m_nClampZ0 = zlo;
    m_nClampZ1 = zhi;
    CORVACTVolume* source = &m_Input;
    CORVACTVolume* destination = &m_Work;
    // The block lies entirely before or behind the window and passes through unfiltered.
    if (zlo >= zhi)
        return destination;
    const int x0 = m_nX0, x1 = m_nX1, y0 = m_nY0, y1 = m_nY1;
    for (int i = 0; i < n; ++i) {
        monitor->LogFormat("iteration %d/%d\n", i, n - 1);
        int32_t stencil[24];
        const int s = MakeStencil(i, stencil);
        // The shell of thickness s at the window faces, each part clipped to
        // the window (narrow windows make the parts overlap; an overlapped
        // voxel gets the same value twice), then the interior, whose samples
        // all lie inside the window.
        const int ix0 = std::min(x0 + s, x1), ix1 = std::max(x1 - s, ix0);
        const int iy0 = std::min(y0 + s, y1), iy1 = std::max(y1 - s, iy0);
        const int iz0 = std::min(zlo + s, zhi), iz1 = std::max(zhi - s, iz0);
        FilterPart(source, destination, stencil, true, x0, ix0, y0, y1, zlo, zhi);
        FilterPart(source, destination, stencil, true, std::max(x1 - s, x0), x1, y0, y1, zlo, zhi);
        FilterPart(source, destination, stencil, true, ix0, ix1, y0, iy0, zlo, zhi);
        FilterPart(source, destination, stencil, true, ix0, ix1, std::max(y1 - s, y0), y1, zlo, zhi);
        FilterPart(source, destination, stencil, true, ix0, ix1, iy0, iy1, zlo, iz0);
        FilterPart(source, destination, stencil, true, ix0, ix1, iy0, iy1, std::max(zhi - s, zlo), zhi);
        FilterPart(source, destination, stencil, false, ix0, ix1, iy0, iy1, iz0, iz1);
        // The buffer just written feeds the next pass; after the last swap source therefore names
        // the result. Radius 1 takes two passes and ends in m_Input, radius 2 takes three and ends
        // in m_Work.
        std::swap(source, destination);
    }
    return source;
}

// Visits the full neighbourhood of every voxel: radius 5 costs 1331 samples per voxel against 5 x
// 8 in FilterBlock. Samples are limited by the volume and the loaded slices rather than by the
// window, so near a window face inside the volume it can differ from FilterBlock.
CORVACTVolume* CORVACTVolFilter::FilterBlockDirect(int firstSlice)
{
    CORVAMonitor* monitor = GetMonitor();
    // Results go to m_Work while samples come from m_Input, so filtered values never feed into
    // later voxels.
    m_Work = m_Input;
    const int valid = m_Input.m_nLoadedSlices;
    monitor->LogFormat("bottom slice = %d, numZ = %d\n", firstSlice, valid);
    const int zlo = std::min(std::max(m_nZ0 - firstSlice, 0), valid);
    const int zhi = std::min(std::max(m_nZ1 - firstSlice, 0), valid);
    monitor->LogFormat("minZ = %d, maxZ = %d\n", zlo, zhi);
    const int r = m_nRadius;
    for (int x = m_nX0; x < m_nX1; ++x) {
        if (x % 10 == 0)
            SetStatus("x = " + std::to_string(x) + "/" + std::to_string(m_nWidth - 1));
        for (int y = m_nY0; y < m_nY1; ++y) {
            for (int z = zlo; z < zhi; ++z) {
                uint16_t value = m_Input.GetValue(x, y, z);
                for (int dx = -r; dx <= r; ++dx)
                    for (int dy = -r; dy <= r; ++dy)
                        for (int dz = -r; dz <= r; ++dz) {
                            const int sx = x + dx, sy = y + dy, sz = z + dz;
                            if (sx < 0 || sy < 0 || sz < 0 || sx >= m_Input.m_nWidth || sy >= m_Input.m_nHeight ||
                                sz >= valid)
                                continue;
                            const uint16_t sample = m_Input.GetValue(sx, sy, sz);
                            if (IsPreferred(&sample, &value))
                                value = sample;
                        }
                m_Work.Data()[m_Work.m_SliceOffsets[z] + m_Work.m_RowOffsets[y] + x] = value;
            }
        }
    }
    return &m_Work;
}

// Overwrites the loaded block with a bright box that stays 10 voxels away from each face. A side
// of 20 or fewer voxels leaves the box empty and the block all 0.
CORVACTVolume* CORVACTVolFilter::FillTestCube()
{
    const int valid = m_Input.m_nLoadedSlices;
    for (int z = 0; z < valid; ++z)
        for (int y = 0; y < m_Input.m_nHeight; ++y)
            for (int x = 0; x < m_Input.m_nWidth; ++x) {
                const bool inside = x >= 10 && x < m_Input.m_nWidth - 10 && y >= 10 && y < m_Input.m_nHeight - 10 &&
                                    z >= 10 && z < valid - 10;
                m_Input.Data()[m_Input.m_SliceOffsets[z] + m_Input.m_RowOffsets[y] + x] = inside ? 65535 : 0;
            }
    return &m_Input;
}

// Streams the volume through one block buffer. K is the first slice of the block in the volume, N
// its end, M0 the buffer slot where reading starts and L the number of slices to read.
int CORVACTVolFilter::FilterFile(const std::string& inputPath, const std::string& outputPath, int x0, int x1, int y0,
                                 int y1, int z0, int z1, int radius, int blockSize,
                                 const std::vector<uint16_t>& voxelList, uint16_t value)
{
    // Nothing is open yet, so this exit does not need Finish.
    if (radius < 1)
        return -1;
    CORVAMonitor* monitor = GetMonitor();
    m_nRadius = radius;
    const auto start = std::chrono::steady_clock::now();
    if (OpenFiles(inputPath, outputPath) != 0)
        return Finish(-1);
    monitor->LogFormat("Window: [%d,%d) x [%d,%d) x [%d,%d)\n", x0, x1, y0, y1, z0, z1);
    if (m_nBytesPerValue != 1 && m_nBytesPerValue != 2) {
        monitor->LogFormat("%d Bit not supported!\n", m_nBytesPerValue * 8);
        return Finish(-1);
    }
    // The window is clipped to the volume; nothing to filter is a failure,
    // not a copy that looks like a result.
    m_nX0 = std::max(x0, 0);
    m_nX1 = std::min(x1, m_nWidth);
    m_nY0 = std::max(y0, 0);
    m_nY1 = std::min(y1, m_nHeight);
    m_nZ0 = std::max(z0, 0);
    m_nZ1 = std::min(z1, m_nSlices);
    if (m_nX0 >= m_nX1 || m_nY0 >= m_nY1 || m_nZ0 >= m_nZ1) {
        monitor->LogFormat("Empty window\n");
        return Finish(-1);
    }
    if (blockSize < 1)
        return Finish(-1);
    const int r = radius;
    const int B = std::min(m_nSlices, blockSize);
    m_nBlockSlices = B;
    // Later blocks must bring at least one new slice beyond the 2 * r carried over.
    if (2 * r + 1 > blockSize && m_nSlices > blockSize)
        return Finish(-1);
    const bool oneBlock = m_nSlices <= blockSize;
    // The overlap buffer is needed only when a further block follows; short-circuiting skips its
    // allocation otherwise.
    if (m_Input.Allocate(m_nWidth, m_nHeight, B, m_nBytesPerValue) != 0 ||
        m_Work.Allocate(m_nWidth, m_nHeight, B, m_nBytesPerValue) != 0 ||
        (!oneBlock && m_Overlap.Allocate(m_nWidth, m_nHeight, 2 * r, m_nBytesPerValue) != 0))
        return Finish(-1);

    double readSeconds = SecondsSince(start);
    double writeSeconds = 0.0;
    double filterSeconds = 0.0;
    int K = 0;
    int N = B;
    int M0 = 0;
    int L = B;
    for (bool first = true;; first = false) {
        if (!first) {
            m_Input.m_nLoadedSlices = 0;
            // The new block starts with the last 2 * r slices of the previous one, so the slices
            // next to the seam get complete neighbourhoods without being read twice.
            if (m_Input.CopySlices(m_Overlap, 0, 2 * r, 0) != 0)
                return Finish(-1);
            m_Input.m_nLoadedSlices = 2 * r;
            K += B - 2 * r;
            M0 = 2 * r;
            L = K + B > m_nSlices ? m_nSlices - 2 * r - K : B - 2 * r;
            N = K + 2 * r + L;
        }
        const std::string text = "Processing " + std::to_string(K) + "-" + std::to_string(N - 1) + "...";
        SetStatus(text);
        monitor->LogFormat("%s\n", text.c_str());

        const auto readTimer = std::chrono::steady_clock::now();
        if (m_Input.ReadSlices(m_InputFile.get(), M0, L) != 0)
            return Finish(-1);
        readSeconds += SecondsSince(readTimer);

        const auto filterTimer = std::chrono::steady_clock::now();
        const int valid = m_Input.m_nLoadedSlices;
        // Writes the value into the listed (x, y, z) triples before filtering, so neighbours
        // already see it. The bound i + 2 ignores an incomplete last triple and is false at once
        // for an empty list.
        for (size_t i = 0; i + 2 < voxelList.size(); i += 3) {
            // The list holds volume slices and the buffer holds block slices: with K = 4, slice 5
            // is slot 1. Triples of other blocks fall outside the slot range and are skipped.
            const int vx = voxelList[i], vy = voxelList[i + 1], vz = voxelList[i + 2] - K;
            if (vx >= m_nWidth || vy >= m_nHeight || vz < 0 || vz >= valid)
                continue;
            m_Input.Data()[m_Input.m_SliceOffsets[vz] + m_Input.m_RowOffsets[vy] + vx] = value;
        }
        const bool last = N - 1 >= m_nSlices - 1;
        // Must run before FilterBlock, which overwrites m_Input; saved later, the next block would
        // filter already filtered slices.
        if (!last && m_Overlap.CopySlices(m_Input, B - 2 * r, 2 * r, 0) != 0)
            return Finish(-1);
        CORVACTVolume* result = FilterBlock(K);
        filterSeconds += SecondsSince(filterTimer);

        const auto writeTimer = std::chrono::steady_clock::now();
        // Skips the first r slices of a later block, whose lower neighbourhood was cut off; the
        // previous block has already written them.
        const int s = K > 0 ? r : 0;
        const int count = last ? m_nSlices - s - K : (K > 0 ? B - 2 * r : B - r);
        if (result->WriteSlices(m_Output.Get(), s, count) != 0)
            return Finish(-1);
        writeSeconds += SecondsSince(writeTimer);
        if (last)
            break;
    }
    monitor->LogFormat("Reading: %f sec, writing: %f sec, processing: %f sec, total: %fsec\n", readSeconds,
                       writeSeconds, filterSeconds, readSeconds + writeSeconds + filterSeconds);
    // The output becomes final only here, after the last slice was written.
    return Finish(0);
}

// The minimum shrinks bright regions and widens dark ones; the box limits are passed on unchanged.
void CORVACTMinFilter::ReducePart(const uint16_t* source, uint16_t* destination, const int64_t offsets[8], int width,
                                  int height, int x0, int x1, int y0, int y1, int z0, int z1) const
{
    ReduceFast<MinOp>(source, destination, offsets, width, height, x0, x1, y0, y1, z0, z1);
}

void CORVACTMinFilter::ReducePartClamped(const uint16_t* source, uint16_t* destination, const int32_t stencil[24],
                                         int width, int height, const int clampLo[3], const int clampHi[3], int x0,
                                         int x1, int y0, int y1, int z0, int z1) const
{
    ReduceClamped<MinOp>(source, destination, stencil, width, height, clampLo, clampHi, x0, x1, y0, y1, z0, z1);
}

// The maximum does the opposite of the minimum: bright regions grow by the radius and dark ones
// shrink.
void CORVACTMaxFilter::ReducePart(const uint16_t* source, uint16_t* destination, const int64_t offsets[8], int width,
                                  int height, int x0, int x1, int y0, int y1, int z0, int z1) const
{
    ReduceFast<MaxOp>(source, destination, offsets, width, height, x0, x1, y0, y1, z0, z1);
}

void CORVACTMaxFilter::ReducePartClamped(const uint16_t* source, uint16_t* destination, const int32_t stencil[24],
                                         int width, int height, const int clampLo[3], const int clampHi[3], int x0,
                                         int x1, int y0, int y1, int z0, int z1) const
{
    ReduceClamped<MaxOp>(source, destination, stencil, width, height, clampLo, clampHi, x0, x1, y0, y1, z0, z1);
}
