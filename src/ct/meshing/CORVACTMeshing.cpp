#include "ct/meshing/CORVACTMeshing.h"

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>

#include "core/BlockSlots.h"
#include "core/CCancelException.h"
#include "core/CORVAMonitor.h"
#include "ct/images/CTFile.h"
#include "ct/images/CTVoxelModelFile.h"
#include "ct/meshing/CCTMeshBlock.h"
#include "mesh/resolution/CReduceSTLFunc.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshParts.h"
#include "objects/CObjTriMesh.h"

namespace {

enum BlockStatus : int { statusOk = 0, statusFailed = -1, statusCancelled = 1, statusError = 3 };

// A finished block waiting for its predecessors before it is merged.
struct FinishedBlock {
    bool done = false;
    std::unique_ptr<CObjTriMesh> mesh;   // null: the block adds nothing
    float lowerZ = 0.0f;
    float upperZ = 0.0f;
};

// Welding candidates of the total mesh, hashed by cell; a cell is at least as
// large as the search radius, so the 27 cells about a point hold every
// candidate within it.
class CandidateGrid {
public:
    CandidateGrid(const std::vector<CORVAPt>& points, std::vector<int32_t> indices, float cell)
        : m_points(points), m_cell(cell)
    {
        m_entries.reserve(indices.size());
        for (int32_t i : indices)
            m_entries.push_back({Key(CellOf(points[i].x), CellOf(points[i].y), CellOf(points[i].z)), i});
        std::sort(m_entries.begin(), m_entries.end(),
                  [](const Entry& a, const Entry& b) { return a.key != b.key ? a.key < b.key : a.index < b.index; });
        for (const Entry& e : m_entries) {
            m_minZ = std::min(m_minZ, points[e.index].z);
            m_maxZ = std::max(m_maxZ, points[e.index].z);
        }
    }

    // Index of the nearest candidate within radius (the lowest index of equal
    // distances), -1 when there is none.
    int32_t FindNearest(float x, float y, float z, float radius) const
    {
        // No candidate within 2 radii in z: none within the radius (a float
        // distance of 4 squared radii or more is above the squared radius).
        if (m_entries.empty() || z < m_minZ - 4.0f * radius || z > m_maxZ + 4.0f * radius)
            return -1;
        const int64_t cx = CellOf(x), cy = CellOf(y), cz = CellOf(z);
        int32_t best = -1;
        float bestD2 = radius * radius;
        const auto visit = [&](std::vector<Entry>::const_iterator it, uint64_t last) {
            for (; it != m_entries.end() && it->key <= last; ++it) {
                const CORVAPt& p = m_points[it->index];
                const float dx = p.x - x, dy = p.y - y, dz = p.z - z;
                const float d2 = dx * dx + dy * dy + dz * dz;
                if (d2 < bestD2 || (d2 == bestD2 && (best < 0 || it->index < best))) {
                    bestD2 = d2;
                    best = it->index;
                }
            }
        };
        const auto from = [&](uint64_t key) {
            return std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                    [](const Entry& e, uint64_t v) { return e.key < v; });
        };
        // The three cells along z of a column are neighbours in key order
        // unless the column's cells wrap round the key's range.
        const bool together = Field(cz - 1) < Field(cz + 1);
        for (int64_t i = cx - 1; i <= cx + 1; ++i)
            for (int64_t j = cy - 1; j <= cy + 1; ++j) {
                if (together) {
                    visit(from(Key(i, j, cz - 1)), Key(i, j, cz + 1));
                } else {
                    for (int64_t k = cz - 1; k <= cz + 1; ++k)
                        visit(from(Key(i, j, k)), Key(i, j, k));
                }
            }
        return best;
    }

private:
    struct Entry {
        uint64_t key;
        int32_t index;
    };
    int64_t CellOf(float v) const { return static_cast<int64_t>(std::floor(v / m_cell)); }
    static uint64_t Field(int64_t i) { return uint64_t(i) & ((uint64_t(1) << 21) - 1); }
    static uint64_t Key(int64_t i, int64_t j, int64_t k) { return (Field(i) << 42) | (Field(j) << 21) | Field(k); }

    const std::vector<CORVAPt>& m_points;
    float m_cell;
    std::vector<Entry> m_entries;
    float m_minZ = std::numeric_limits<float>::infinity();
    float m_maxZ = -std::numeric_limits<float>::infinity();
};

// Welds the meshes of the finished blocks 0 .. count - 1 onto the empty
// `total` in block order: the same points, tags and triangles as merging one
// block after another (MergeBlockMeshFrom, each block welded to the points
// the block before it added), for any thread count. Only the weld partners
// on the seams are found in order; the scans, the numbering and the copies
// run on all threads, each block into its own slots from a prefix sum of the
// blocks' counts. False when a thread failed (total is then left empty).
bool MergeFinishedBlocks(CObjTriMesh& total, const std::vector<FinishedBlock>& finished, int count, float sliceDistance,
                         int threads)
{
    std::vector<const FinishedBlock*> used;
    for (int v = 0; v < count; ++v)
        if (finished[v].mesh && !finished[v].mesh->m_vPoints.empty() && !finished[v].mesh->m_vTriangles.empty())
            used.push_back(&finished[v]);
    const int m = static_cast<int>(used.size());
    if (m == 0)
        return true;
    const float c = CORVACTMeshing::WeldFactor * sliceDistance;
    const auto onPlanes = [c](float z, float lowerZ, float upperZ) {
        return (z >= lowerZ - c && z <= lowerZ + c) || (z >= upperZ - c && z <= upperZ + c);
    };
    struct Seam {
        std::vector<int32_t> query;     // points looking for a partner in the block before
        std::vector<int32_t> plane;     // points on the next block's planes
        std::vector<int32_t> partner;   // per point: its partner in the block before, -1 none
        std::vector<int32_t> index;     // per point: its index in total
    };
    std::vector<Seam> seams(static_cast<size_t>(m));
    bool failed = false;
    const int team = std::max(1, std::min(threads, m));
#pragma omp parallel for schedule(dynamic, 1) num_threads(team)
    for (int k = 0; k < m; ++k) {
        try {
            const std::vector<CORVAPt>& points = used[k]->mesh->m_vPoints;
            Seam& seam = seams[k];
            seam.partner.assign(points.size(), -1);
            const float lowerZ = used[k]->lowerZ, upperZ = used[k]->upperZ;
            for (size_t i = 0; i < points.size(); ++i) {
                const float z = points[i].z;
                if (k > 0 && (z < lowerZ + c || z > upperZ - c))
                    seam.query.push_back(static_cast<int32_t>(i));
                if (k + 1 < m && onPlanes(z, used[k + 1]->lowerZ, used[k + 1]->upperZ))
                    seam.plane.push_back(static_cast<int32_t>(i));
            }
        } catch (...) {
#pragma omp atomic write
            failed = true;
        }
    }
    if (failed)
        return false;

    // The partners: block k welds to the points the block before it added,
    // that is its points on the planes without a partner of their own.
    const auto findPartners = [&](int k, bool filter) {
        const Seam& before = seams[k - 1];
        std::vector<int32_t> candidates;
        candidates.reserve(before.plane.size());
        for (int32_t j : before.plane)
            if (!filter || before.partner[j] < 0)
                candidates.push_back(j);
        const CandidateGrid grid(used[k - 1]->mesh->m_vPoints, std::move(candidates), std::max(4.0f * c, 1e-6f));
        const std::vector<CORVAPt>& points = used[k]->mesh->m_vPoints;
        for (int32_t i : seams[k].query)
            seams[k].partner[i] = grid.FindNearest(points[i].x, points[i].y, points[i].z, c);
    };
    // All blocks at once with every plane point as a candidate; then, in
    // block order, a block whose predecessor has a plane point with a
    // partner (blocks thinner than the weld distance) is done again with
    // that point left out.
#pragma omp parallel for schedule(dynamic, 1) num_threads(team)
    for (int k = 1; k < m; ++k) {
        try {
            findPartners(k, false);
        } catch (...) {
#pragma omp atomic write
            failed = true;
        }
    }
    if (failed)
        return false;
    for (int k = 1; k < m; ++k) {
        const Seam& before = seams[k - 1];
        if (std::any_of(before.plane.begin(), before.plane.end(), [&](int32_t j) { return before.partner[j] >= 0; }))
            findPartners(k, true);
    }

    // Per block its added points (those without a partner) and its
    // triangles, counted on one thread (a few blocks).
    using orvena::core::BlockCounts;
    const std::vector<BlockCounts<2>> slots =
        orvena::core::CountBlocks(1, m, BlockCounts<2>{0, 0}, orvena::core::SlotOrder::KindsApart, [&](int64_t k) {
            const std::vector<int32_t>& partner = seams[static_cast<size_t>(k)].partner;
            return BlockCounts<2>{static_cast<int64_t>(std::count(partner.begin(), partner.end(), -1)),
                                  static_cast<int64_t>(used[static_cast<size_t>(k)]->mesh->m_vTriangles.size())};
        });
    const auto pointCount = static_cast<size_t>(slots.back()[0]);
    const auto triangleCount = static_cast<size_t>(slots.back()[1]);
    // Into reserved storage whose new pages are first touched on all
    // threads, so that the one-thread resize does not take every page fault.
    total.m_vPoints.reserve(pointCount);
    total.m_vTriangles.reserve(triangleCount);
    orvena::mesh::TouchPages(total.m_vPoints.data(), pointCount * sizeof(CORVAPt), threads);
    orvena::mesh::TouchPages(total.m_vTriangles.data(), triangleCount * sizeof(CORVAMeshTri), threads);
    total.m_vPoints.resize(pointCount);
    total.m_vTriangles.resize(triangleCount);

    try {
        // The added points take their places in order; each is tagged with
        // its index, or -1 when a later block's merge scanned it and it was
        // off the planes.
        orvena::core::PlaceBlocks(team, slots, [&](int64_t k, const BlockCounts<2>& at) {
            const std::vector<CORVAPt>& points = used[static_cast<size_t>(k)]->mesh->m_vPoints;
            Seam& seam = seams[static_cast<size_t>(k)];
            seam.index.assign(points.size(), -1);
            auto next = static_cast<int32_t>(at[0]);
            for (size_t i = 0; i < points.size(); ++i) {
                if (seam.partner[i] >= 0)
                    continue;
                CORVAPt& p = total.m_vPoints[static_cast<size_t>(next)];
                p = points[i];
                p.tag = k + 1 == m || onPlanes(p.z, used[static_cast<size_t>(k) + 1]->lowerZ,
                                               used[static_cast<size_t>(k) + 1]->upperZ)
                            ? next
                            : -1;
                seam.index[i] = next++;
            }
        });
        // The welded points take their partners' indices; then the triangles.
        orvena::core::PlaceBlocks(team, slots, [&](int64_t k, const BlockCounts<2>& at) {
            Seam& seam = seams[static_cast<size_t>(k)];
            if (k > 0)
                for (int32_t i : seam.query)
                    if (seam.partner[i] >= 0)
                        seam.index[i] = seams[static_cast<size_t>(k) - 1].index[seam.partner[i]];
            const std::vector<int32_t>& index = seam.index;
            auto place = static_cast<size_t>(at[1]);
            for (const CORVAMeshTri& t : used[static_cast<size_t>(k)]->mesh->m_vTriangles)
                total.m_vTriangles[place++] = CORVAMeshTri(index[t.i0], index[t.i1], index[t.i2]);
        });
    } catch (...) {
        total.Clear();
        return false;
    }
    return true;
}

}   // namespace

CORVACTMeshing::CORVACTMeshing() = default;
CORVACTMeshing::~CORVACTMeshing() = default;

int CORVACTMeshing::ReadVolumeHeader(std::FILE* file, VolumeHeader& header)
{
    uint8_t bytes[kVoxelModelHeaderSize];
    if (!file || !ReadExactly(file, bytes, sizeof bytes))
        return -1;
    CTVoxelModelHeader decoded;
    DecodeVoxelModelHeader(bytes, decoded);
    header.width = decoded.width;
    header.height = decoded.height;
    header.bytesPerValue = decoded.bytesPerValue;
    header.numSlices = decoded.slices;
    if (m_pMonitor) {
        m_pMonitor->LogFormat("Width=%d\n", header.width);
        m_pMonitor->LogFormat("Height=%d\n", header.height);
        m_pMonitor->LogFormat("Bytes per value=%d\n", header.bytesPerValue);
        m_pMonitor->LogFormat("NumSlices=%d\n", header.numSlices);
    }
    const int64_t size = CTFileSize(file);
    if (size < 0 || static_cast<uint64_t>(size) != decoded.FileBytes()) {
        if (m_pMonitor)
            m_pMonitor->LogString("Invalid file size!\n");
        return -1;
    }
    header.pixelSize = decoded.PixelSizeMm();
    header.sliceDistance = decoded.SliceDistanceMm();
    if (m_pMonitor) {
        m_pMonitor->LogFormat("Pixel size = %f\n", header.pixelSize);
        m_pMonitor->LogFormat("Slice distance = %f\n", header.sliceDistance);
        m_pMonitor->LogString("Processing header succeeded\n");
    }
    return 0;
}

int CORVACTMeshing::PlanBlocks(int numProcs, int numSlices, int maxSlicesInMemory, std::vector<SliceRange>& readRanges,
                               std::vector<SliceRange>& meshRanges)
{
    const int wanted = std::max(1, m_nBlockCount);
    int blocks = wanted;
    int perBlock = numSlices / wanted;
    if (perBlock < 1 || perBlock < 4 * m_nSubvoxelDepth - 1) {
        blocks = 1;
        perBlock = numSlices;
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat(
            "#slices = %d\n#procs = %d\n#blocks = %d\n#slices/block = %d\n"
            "#slices in memory = %d (max = %d)\n",
            numSlices, numProcs, blocks, perBlock, numProcs * perBlock, maxSlicesInMemory);
    meshRanges.assign(blocks, {});
    readRanges.assign(blocks, {});
    for (int i = 0; i < blocks; ++i) {
        meshRanges[i].start = i == 0 ? 0 : meshRanges[i - 1].end - 1;
        meshRanges[i].end = i + 1 == blocks ? numSlices : (i + 1) * perBlock;
    }
    const int g = m_nSubvoxelDepth > 0 ? 2 * m_nSubvoxelDepth - 1 : 0;
    for (int i = 0; i < blocks; ++i) {
        readRanges[i].start = std::max(0, meshRanges[i].start - g);
        readRanges[i].end = std::min(numSlices, meshRanges[i].end + g);
    }
    readRanges.front().start = 0;
    readRanges.back().end = numSlices;
    if (m_pMonitor)
        for (int i = 0; i < blocks; ++i)
            m_pMonitor->LogFormat("block %2d: %3d <= reading < %3d, %3d <= meshing < %3d\n", i, readRanges[i].start,
                                  readRanges[i].end, meshRanges[i].start, meshRanges[i].end);
    return blocks;
}

void CORVACTMeshing::MergeBlockMesh(CObjTriMesh& total, const CObjTriMesh& block, float lowerZ, float upperZ,
                                    float sliceDistance)
{
    MergeBlockMeshFrom(total, block, lowerZ, upperZ, sliceDistance, 0);
}

void CORVACTMeshing::MergeBlockMeshFrom(CObjTriMesh& total, const CObjTriMesh& block, float lowerZ, float upperZ,
                                        float sliceDistance, int32_t firstCandidate)
{
    if (block.m_vPoints.empty() || block.m_vTriangles.empty())
        return;
    const size_t needTriangles = total.m_vTriangles.size() + block.m_vTriangles.size();
    const size_t needPoints = total.m_vPoints.size() + block.m_vPoints.size();
    // Grown geometrically so that many merges copy the mesh only a few times.
    if (needTriangles > total.m_vTriangles.capacity())
        total.m_vTriangles.reserve(std::max(needTriangles, 2 * total.m_vTriangles.capacity()));
    if (needPoints > total.m_vPoints.capacity())
        total.m_vPoints.reserve(std::max(needPoints, 2 * total.m_vPoints.capacity()));

    const float c = WeldFactor * sliceDistance;
    std::vector<int32_t> candidates;
    const int32_t totalPoints = static_cast<int32_t>(total.m_vPoints.size());
    for (int32_t i = std::max(0, firstCandidate); i < totalPoints; ++i) {
        CORVAPt& p = total.m_vPoints[i];
        p.tag = -1;
        if ((p.z >= lowerZ - c && p.z <= lowerZ + c) || (p.z >= upperZ - c && p.z <= upperZ + c)) {
            p.tag = i;
            candidates.push_back(i);
        }
    }
    // The cell only needs to be no smaller than c; a few c keeps it sparse.
    const CandidateGrid grid(total.m_vPoints, std::move(candidates), std::max(4.0f * c, 1e-6f));

    std::vector<int32_t> tags(block.m_vPoints.size());
    for (size_t i = 0; i < block.m_vPoints.size(); ++i) {
        const CORVAPt& p = block.m_vPoints[i];
        if (p.z < lowerZ + c || p.z > upperZ - c) {
            const int32_t found = grid.FindNearest(p.x, p.y, p.z, c);
            if (found >= 0) {
                tags[i] = total.m_vPoints[found].tag;
                continue;
            }
        }
        tags[i] = static_cast<int32_t>(total.m_vPoints.size());
        total.m_vPoints.push_back(p);
        total.m_vPoints.back().tag = tags[i];
    }
    for (const CORVAMeshTri& t : block.m_vTriangles)
        total.m_vTriangles.emplace_back(tags[t.i0], tags[t.i1], tags[t.i2]);
}

bool CORVACTMeshing::ReduceBlockMesh(const CObjTriMesh& block, CObjTriMesh& reduced)
{
    CReduceSTLFunc reducer;
    reducer.m_nThreads = 1;
    reducer.m_bShowProgress = false;
    reducer.m_bLogging = false;
    return reducer.ReduceTriangles(block, reduced, m_fReductionTolerance * 0.5f, 0.0f, m_fReductionQuality, 1, 2,
                                   m_fReductionEdgeLength);
}

int CORVACTMeshing::MeshVolumeFile(const std::string& path, float threshold, float xMin, float yMin, float zMin,
                                   CObjTriMesh& mesh)
{
    if (m_pMonitor) {
        m_pMonitor->Log("path = " + path + "\n");
        m_pMonitor->LogFormat("Threshold = %.3f, fXMin = %.3f, fYMin = %.3f, fZMin = %.3f\n", threshold, xMin, yMin,
                              zMin);
        m_pMonitor
            ->LogFormat("Subvoxel depth = %d, calibration factor = %.3f, loc dark mean = %d, loc bright mean = %d\n",
                        m_nSubvoxelDepth, m_fCalibrationFactor, m_nDarkCount, m_nBrightCount);
    }
    mesh.ReserveTrianglesAndPoints(4000000, 2000000);

    CTFilePtr file = OpenCTFile(path, CTFileMode::read);
    if (!file) {
        if (m_pMonitor)
            m_pMonitor->LogString("Opening file failed!\n");
        return -1;
    }
    VolumeHeader header;
    if (ReadVolumeHeader(file.get(), header) != 0 || header.numSlices < 2)
        return -1;

    const float megabytesPerSlice = static_cast<float>(header.width) * 6e-6f * static_cast<float>(header.height) *
                                    static_cast<float>(header.bytesPerValue);
    const int maxSlices = megabytesPerSlice > 0.0f ? static_cast<int>(BufferMegabytes / megabytesPerSlice) : 0;
    if (m_pMonitor)
        m_pMonitor->LogFormat("MB/slice = %.2f, buffer size = %.2f MB\n", megabytesPerSlice, BufferMegabytes);

    const int threads = m_nThreads > 0 ? m_nThreads : omp_get_max_threads();
    std::vector<SliceRange> readRanges, meshRanges;
    const int blocks = PlanBlocks(omp_get_num_procs(), header.numSlices, maxSlices, readRanges, meshRanges);

    if (blocks >= 2 && m_pMonitor)
        m_pMonitor->LogFormat("Overlap = %d slice(s)\n", readRanges[0].end - readRanges[1].start);

    // The blocks in the order they are taken: the one with the most slices
    // (the last takes the rest of the file) first, so that it does not end
    // the loop alone, then the others in file order. Each thread reads its
    // blocks' slices through its own handle on the file, side by side with
    // the others. The merge after the loop goes in block order.
    std::vector<int> order(static_cast<size_t>(blocks));
    std::iota(order.begin(), order.end(), 0);
    const auto sliceCount = [&](int b) { return readRanges[b].end - readRanges[b].start; };
    int largest = 0;
    for (int b = 1; b < blocks; ++b)
        if (sliceCount(b) > sliceCount(largest))
            largest = b;
    std::rotate(order.begin(), order.begin() + largest, order.begin() + largest + 1);

    int counter = -1;
    std::vector<CTFilePtr> files(static_cast<size_t>(threads));
    int status = statusOk;
    std::vector<FinishedBlock> finished(blocks);
    std::vector<std::unique_ptr<CCTMeshBlock>> pool(threads);
    const auto start = std::chrono::steady_clock::now();

#pragma omp parallel for schedule(static) num_threads(threads)
    for (int iteration = 0; iteration < blocks; ++iteration) {
        int current;
#pragma omp atomic read
        current = status;
        if (current != statusOk)
            continue;
        int v = -1;
        try {
            // One block object per thread, reused: its buffers keep their
            // memory from one slab to the next.
            std::unique_ptr<CCTMeshBlock>& block = pool[omp_get_thread_num()];
            if (!block)
                block = std::make_unique<CCTMeshBlock>();
            int turn;
#pragma omp atomic capture
            turn = ++counter;
            v = order[static_cast<size_t>(turn)];
            const SliceRange& read = readRanges[v];
            const SliceRange& meshRange = meshRanges[v];
            block->m_fOrigin[0] = xMin;
            block->m_fOrigin[1] = yMin;
            block->m_fOrigin[2] = zMin + static_cast<float>(read.start) * header.sliceDistance;
            block->m_fPixelSize = header.pixelSize;
            block->m_fSliceDistance = header.sliceDistance;
            block->m_nFirstReadSlice = read.start;
            block->m_nMeshStart = meshRange.start - read.start;
            block->m_nMeshEnd = meshRange.end - read.start;
            block->m_fThreshold = threshold;
            const int count = read.end - read.start;
            // A reused block of the same size keeps its buffer: every slice
            // of it is read below.
            CORVACTVolume& volume = block->m_Volume;
            bool ok = true;
            if (volume.m_pData && volume.m_nWidth == header.width && volume.m_nHeight == header.height &&
                volume.m_nSliceCapacity == count && volume.m_nBytesPerValue == header.bytesPerValue)
                volume.m_nLoadedSlices = 0;
            else
                ok = volume.Allocate(header.width, header.height, count, header.bytesPerValue) == 0;
            CTFilePtr& own = files[static_cast<size_t>(omp_get_thread_num())];
            if (ok && !own)
                own = OpenCTFile(path, CTFileMode::read);
            ok = ok && own && volume.ReadSlicesAt(own.get(), 0, count, read.start) == 0;
            if (!ok) {
#pragma omp atomic write
                status = statusFailed;
#pragma omp flush
                continue;
            }

            auto blockMesh = std::make_unique<CObjTriMesh>();
            block->Triangulate(m_nSubvoxelDepth, m_fCalibrationFactor, m_nDarkCount, m_nBrightCount, *blockMesh);
            bool cancelled = false;
            if (blockMesh->m_vTriangles.empty()) {
                blockMesh.reset();
            } else if (m_fReductionTolerance > 0.0f) {
                auto reduced = std::make_unique<CObjTriMesh>();
                if (ReduceBlockMesh(*blockMesh, *reduced))
                    blockMesh = std::move(reduced);
                else
                    cancelled = true;
            }
            if (cancelled) {
#pragma omp atomic write
                status = statusCancelled;
#pragma omp flush
                continue;
            }
            const float lowerZ = zMin + static_cast<float>(meshRanges[v].start) * header.sliceDistance;
            const float upperZ = zMin + static_cast<float>(meshRanges[v].end - 1) * header.sliceDistance;
            // Each block keeps its own slot; they are merged after the loop.
            FinishedBlock& f = finished[v];
            f.mesh = std::move(blockMesh);
            f.lowerZ = lowerZ;
            f.upperZ = upperZ;
            f.done = true;
        } catch (const CCancelCalculationException&) {
#pragma omp atomic write
            status = statusCancelled;
#pragma omp flush
        } catch (const CCancelException&) {
#pragma omp atomic write
            status = statusCancelled;
#pragma omp flush
        } catch (...) {
#pragma omp atomic write
            status = statusError;
#pragma omp flush
        }
    }
    file.reset();
    files.clear();
    pool.clear();

    // Blocks are merged in block order up to the first one that did not
    // finish, so the mesh does not depend on timing.
    int merged = 0;
    while (merged < blocks && finished[merged].done)
        ++merged;
    bool mergedOk = true;
    if (mesh.m_vPoints.empty() && mesh.m_vTriangles.empty()) {
        try {
            mergedOk = MergeFinishedBlocks(mesh, finished, merged, header.sliceDistance, threads);
        } catch (...) {
            mergedOk = false;
        }
    } else {
        // Onto a mesh that has points already, the first block welds to
        // them: one block after another.
        int32_t lastBlockStart = 0;
        for (int v = 0; v < merged; ++v) {
            const FinishedBlock& f = finished[v];
            if (!f.mesh || f.mesh->m_vPoints.empty() || f.mesh->m_vTriangles.empty())
                continue;
            const int32_t first = static_cast<int32_t>(mesh.m_vPoints.size());
            MergeBlockMeshFrom(mesh, *f.mesh, f.lowerZ, f.upperZ, header.sliceDistance, lastBlockStart);
            lastBlockStart = first;
        }
    }
    finished.clear();
    if (!mergedOk && status == statusOk)
        status = statusError;

    if (status == statusFailed) {
        if (m_pMonitor)
            m_pMonitor->LogString("Error!!\n");
        return -1;
    }
    if (status == statusCancelled)
        throw CCancelCalculationException();
    if (status == statusError)
        throw CMeshingError("Meshing failed!");

    mesh.ComputeBoundingBox();
    CORVAMeshFunc meshFunc;
    meshFunc.AlignNormals(mesh, mesh);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (m_pMonitor)
        m_pMonitor->LogFormat("Total:\t%.3f (%d threads)\n\n", seconds, omp_get_max_threads());
    return 0;
}
