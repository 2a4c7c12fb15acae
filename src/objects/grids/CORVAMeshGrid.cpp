// Construction, cells and build of the triangle grid, and its statistics.

#include "objects/grids/CORVAMeshGrid.h"
#include "objects/grids/MeshGridTriangleCells.h"

#include "objects/document/CORVAView.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <unordered_set>

#include "core/BitCount.h"
#include "core/CORVAMonitor.h"
#include "core/TriangleBoxOverlap.h"
#include "objects/CObjTriMesh.h"
#include "objects/ParallelGrow.h"

#include "objects/MeshObjectUtils.h"

CORVAMeshGrid::CORVAMeshGrid(CObjTriMesh* mesh, float cellSize)
    : m_fCellSize(cellSize > 0.0f ? cellSize : 1.0f), m_pMesh(mesh)
{
    BoundsForMesh(m_fBounds, m_nCells);
    m_vTriResetList.reserve(1000);
    m_nHashTableSize = HashTableSize;
    m_nHashModulus = HashModulus;
    Build();
    m_nFlagWords = (mesh->m_vTriangles.size() + 31) / 32;
}

CORVAMeshGrid::CORVAMeshGrid(CObjTriMesh* mesh, float cellSize, const std::vector<float>& centres, float reach)
    : m_fCellSize(cellSize > 0.0f ? cellSize : 1.0f), m_pMesh(mesh)
{
    BoundsForMesh(m_fBounds, m_nCells);
    m_vTriResetList.reserve(1000);
    m_nHashTableSize = HashTableSize;
    m_nHashModulus = HashModulus;
    m_bRegion = MarkRegion(centres, reach);
    Build();
    m_nFlagWords = (mesh->m_vTriangles.size() + 31) / 32;
}

CORVAMeshGrid::~CORVAMeshGrid() {}

bool CORVAMeshGrid::MarkRegion(const std::vector<float>& centres, float reach)
{
    // At most 2^26 cells (8 MB of bits); a larger lattice is filed whole.
    constexpr uint64_t MaxRegionCells = uint64_t(1) << 26;
    const uint64_t cells = static_cast<uint64_t>(m_nCells[0]) * m_nCells[1] * m_nCells[2];
    if (cells > MaxRegionCells || !(reach >= 0.0f) || !std::isfinite(reach))
        return false;
    m_vRegionBits.assign(static_cast<size_t>((cells + 63) / 64), 0);
    // The reach in cells, and one more for where in its cell a centre lies.
    const int around = static_cast<int>(
        std::min<double>(std::ceil(static_cast<double>(reach) / m_fCellSize) + 1.0, static_cast<double>(FarIndex)));
    int last[3] = {INT_MIN, INT_MIN, INT_MIN};
    for (size_t p = 0; p + 2 < centres.size(); p += 3) {
        int c[3];
        CellOf(&centres[p], c);
        // Neighbouring centres mostly share a cell: it is marked once.
        if (c[0] == last[0] && c[1] == last[1] && c[2] == last[2])
            continue;
        std::copy_n(c, 3, last);
        int lo[3], hi[3];
        bool any = true;
        for (int a = 0; a < 3; ++a) {
            lo[a] = static_cast<int>(std::max<int64_t>(0, int64_t(c[a]) - around));
            hi[a] = static_cast<int>(std::min<int64_t>(m_nCells[a] - 1, int64_t(c[a]) + around));
            any = any && lo[a] <= hi[a];
        }
        if (!any)
            continue;
        for (int i = lo[0]; i <= hi[0]; ++i)
            for (int j = lo[1]; j <= hi[1]; ++j) {
                const uint64_t row = (static_cast<uint64_t>(i) * m_nCells[1] + static_cast<uint64_t>(j)) * m_nCells[2];
                for (int k = lo[2]; k <= hi[2]; ++k) {
                    const uint64_t bit = row + static_cast<uint64_t>(k);
                    m_vRegionBits[bit >> 6] |= uint64_t(1) << (bit & 63);
                }
            }
    }
    // A triangle is filed when its box's cells reach the region: then every
    // cell of the region gets every triangle that overlaps it.
    const std::vector<CORVAMeshTri>& triangles = m_pMesh->m_vTriangles;
    const int64_t n = static_cast<int64_t>(triangles.size());
    m_vFiled.assign(static_cast<size_t>(n), 0);
#pragma omp parallel for schedule(static) num_threads(orvena::objects::MeshLoopThreads(static_cast <size_t>(n)))
    for (int64_t t = 0; t < n; ++t) {
        int lo[3], hi[3];
        if (!ClampedTriangleCellRange(triangles[static_cast<size_t>(t)], lo, hi))
            continue;
        bool meets = false;
        for (int i = lo[0]; i <= hi[0] && !meets; ++i)
            for (int j = lo[1]; j <= hi[1] && !meets; ++j)
                for (int k = lo[2]; k <= hi[2] && !meets; ++k)
                    meets = InRegion(i, j, k);
        m_vFiled[static_cast<size_t>(t)] = meets ? 1 : 0;
    }
    return true;
}

bool CORVAMeshGrid::Covers(const float* point, float maxDist) const
{
    if (!m_bRegion)
        return true;
    if (!(maxDist >= 0.0f) || !std::isfinite(maxDist))
        return false;
    // The shells a nearest search walks, and one more.
    const double shells = std::ceil(static_cast<double>(maxDist) / m_fCellSize) + 1.0;
    int c[3];
    CellOf(point, c);
    int lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        lo[a] = static_cast<int>(std::max<double>(0.0, c[a] - shells));
        hi[a] = static_cast<int>(std::min<double>(m_nCells[a] - 1, c[a] + shells));
        if (lo[a] > hi[a])
            return true;
    }
    for (int i = lo[0]; i <= hi[0]; ++i)
        for (int j = lo[1]; j <= hi[1]; ++j)
            for (int k = lo[2]; k <= hi[2]; ++k)
                if (!InRegion(i, j, k))
                    return false;
    return true;
}

int CORVAMeshGrid::HashCell(int i, int j, int k)
{
    return HashModulus * (HashModulus * (std::abs(i) & 63) + (std::abs(j) & 63)) + (std::abs(k) & 63);
}

const CORVAMeshGrid::CGridCube* CORVAMeshGrid::FindCell(int i, int j, int k) const
{
    for (int32_t c = m_vChainHeads[HashCell(i, j, k)]; c >= 0; c = m_vCubes[c].next) {
        const CGridCube& cube = m_vCubes[c];
        if (cube.i == i && cube.j == j && cube.k == k)
            return &cube;
    }
    return nullptr;
}

int CORVAMeshGrid::FindOrAddCell(int i, int j, int k)
{
    int32_t* link = &m_vChainHeads[HashCell(i, j, k)];
    while (*link >= 0) {
        CGridCube& cube = m_vCubes[*link];
        if (cube.i == i && cube.j == j && cube.k == k)
            return *link;
        link = &cube.next;
    }
    const int32_t index = static_cast<int32_t>(m_vCubes.size());
    // Link first: the push may move the cell records the link points into.
    *link = index;
    m_vCubes.push_back({i, j, k, -1, 0, 0});
    return index;
}

const float* CORVAMeshGrid::Position(int vertex) const { return &m_pMesh->m_vPoints[vertex].x; }

void CORVAMeshGrid::CellOf(const float* p, int* c) const
{
    for (int a = 0; a < 3; ++a)
        c[a] = CellCoordinate(p[a] - m_fBounds[2 * a], m_fCellSize);
}

bool CORVAMeshGrid::GetCellIndex(const float* p, int& i, int& j, int& k) const
{
    int c[3];
    CellOf(p, c);
    for (int a = 0; a < 3; ++a)
        if (c[a] < 0 || c[a] >= m_nCells[a])
            return false;
    i = c[0];
    j = c[1];
    k = c[2];
    return true;
}

bool CORVAMeshGrid::GetCellRange(const float* p, float r, int* lo, int* hi) const
{
    bool any = true;
    for (int a = 0; a < 3; ++a) {
        lo[a] = std::max(0, CellCoordinate(p[a] - r - m_fBounds[2 * a], m_fCellSize));
        hi[a] = std::min(m_nCells[a] - 1, CellCoordinate(p[a] + r - m_fBounds[2 * a], m_fCellSize));
        any = any && lo[a] <= hi[a];
    }
    return any;
}

void CORVAMeshGrid::GetTriangleCellRange(const CORVAMeshTri& tri, int* lo, int* hi) const
{
    const float* A = Position(tri.i0);
    const float* B = Position(tri.i1);
    const float* C = Position(tri.i2);
    for (int a = 0; a < 3; ++a) {
        const float mn = std::min({A[a], B[a], C[a]});
        const float mx = std::max({A[a], B[a], C[a]});
        if (!std::isfinite(A[a]) || !std::isfinite(B[a]) || !std::isfinite(C[a])) {
            lo[a] = 0;
            hi[a] = -1;
            continue;
        }
        lo[a] = CellCoordinate(mn - m_fBounds[2 * a], m_fCellSize);
        hi[a] = CellCoordinate(mx - m_fBounds[2 * a], m_fCellSize);
    }
}

bool CORVAMeshGrid::ClampedTriangleCellRange(const CORVAMeshTri& tri, int* lo, int* hi) const
{
    GetTriangleCellRange(tri, lo, hi);
    bool any = true;
    for (int a = 0; a < 3; ++a) {
        lo[a] = std::max(lo[a], 0);
        hi[a] = std::min(hi[a], m_nCells[a] - 1);
        any = any && lo[a] <= hi[a];
    }
    return any;
}

int CORVAMeshGrid::SideOfPlane(const float* a, const float* b, const float* n)
{
    const float d = (a[0] - b[0]) * n[0] + (a[1] - b[1]) * n[1] + (a[2] - b[2]) * n[2];
    return d >= 0.0f ? 1 : -1;
}

void CORVAMeshGrid::GetCellEdges(int i, int j, int k, float edges[12][6]) const
{
    const float c = m_fCellSize;
    const float lo[3] = {m_fBounds[0] + i * c, m_fBounds[2] + j * c, m_fBounds[4] + k * c};
    const float hi[3] = {lo[0] + c, lo[1] + c, lo[2] + c};
    int n = 0;
    // Four edges along each axis, at the four combinations of the other two.
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (int corner = 0; corner < 4; ++corner) {
            float* e = edges[n++];
            e[axis] = lo[axis];
            e[3 + axis] = hi[axis];
            e[u] = e[3 + u] = (corner & 1) ? hi[u] : lo[u];
            e[v] = e[3 + v] = (corner & 2) ? hi[v] : lo[v];
        }
    }
}

void CORVAMeshGrid::ResetCells(int threads)
{
    m_vCubes.clear();
    m_vTriIndices.clear();
    // The search boxes belong to the old runs; their memory goes with them.
    m_pRunBoxes.reset();
    m_pRunDiscs.reset();
    std::vector<float>().swap(m_vCellBoxes);
    std::vector<float>().swap(m_vCellDiscs);
    m_nRunEntries = 0;
    m_vChainHeads.assign(HashTableSize, -1);
    BuildOccupancy(false, threads);
}

void CORVAMeshGrid::BuildOccupancy(bool cellBitsReady, int threads)
{
    // At most 2^28 bits (32 MB) for the cells and 2^22 blocks for the table;
    // the blocks grow from 8 cells per axis until they fit.
    constexpr uint64_t MaxCellBits = uint64_t(1) << 28;
    constexpr uint64_t MaxBlocks = uint64_t(1) << 22;
    const uint64_t cells = static_cast<uint64_t>(m_nCells[0]) * m_nCells[1] * m_nCells[2];
    if (!cellBitsReady) {
        m_bCellBits = cells <= MaxCellBits;
        orvena::objects::AssignParallel(m_vCellBits, m_bCellBits ? (cells + 63) / 64 : 0, uint64_t(0), threads);
    }
    m_nBlockShift = 3;
    uint64_t blocks = 0;
    for (;; ++m_nBlockShift) {
        for (int a = 0; a < 3; ++a)
            m_nBlocks[a] = ((m_nCells[a] - 1) >> m_nBlockShift) + 1;
        blocks = static_cast<uint64_t>(m_nBlocks[0]) * m_nBlocks[1] * m_nBlocks[2];
        if (blocks <= MaxBlocks || m_nBlockShift >= 30)
            break;
    }
    m_bBlockTable = blocks <= MaxBlocks;
    const int64_t sy = m_nBlocks[2] + 1, sx = sy * (m_nBlocks[1] + 1);
    if (!cellBitsReady)
        m_vBlockTable.assign(m_bBlockTable ? static_cast<size_t>(sx * (m_nBlocks[0] + 1)) : 0, 0);
    auto cellBit = [&](const CGridCube& cube) {
        return (static_cast<uint64_t>(cube.i) * m_nCells[1] + cube.j) * m_nCells[2] + cube.k;
    };
    for (const CGridCube& cube : m_vCubes) {
        if (m_bCellBits && !cellBitsReady) {
            const uint64_t bit = cellBit(cube);
            m_vCellBits[bit >> 6] |= uint64_t(1) << (bit & 63);
        }
        if (m_bBlockTable && !cellBitsReady) {
            // Marks the block (at its +1 slot); summed below.
            const int64_t at = ((cube.i >> m_nBlockShift) + 1) * sx + ((cube.j >> m_nBlockShift) + 1) * sy +
                               (cube.k >> m_nBlockShift) + 1;
            m_vBlockTable[at] = 1;
        }
    }
    if (m_bBlockTable)
        SumBlockTable();
    if (cellBitsReady)
        return;
    m_vBlockBits.clear();
    if (m_bBlockTable) {
        m_vBlockBits.assign((blocks + 63) / 64, 0);
        for (const CGridCube& cube : m_vCubes) {
            const uint64_t bit =
                (static_cast<uint64_t>(cube.i >> m_nBlockShift) * m_nBlocks[1] + (cube.j >> m_nBlockShift)) *
                    m_nBlocks[2] +
                (cube.k >> m_nBlockShift);
            m_vBlockBits[bit >> 6] |= uint64_t(1) << (bit & 63);
        }
    }
    m_vCellBitRank.clear();
    m_vCellRuns.clear();
    if (!m_bCellBits)
        return;
    m_vCellBitRank.resize(m_vCellBits.size());
    uint32_t rank = 0;
    for (size_t w = 0; w < m_vCellBits.size(); ++w) {
        m_vCellBitRank[w] = rank;
        rank += static_cast<uint32_t>(orvena::core::PopCount64(m_vCellBits[w]));
    }
    m_vCellRuns.resize(m_vCubes.size());
    for (const CGridCube& cube : m_vCubes) {
        const uint64_t bit = cellBit(cube);
        const uint64_t word = m_vCellBits[bit >> 6];
        const uint32_t r = m_vCellBitRank[bit >> 6] +
                           static_cast<uint32_t>(orvena::core::PopCount64(word & ((uint64_t(1) << (bit & 63)) - 1)));
        m_vCellRuns[r] = {cube.first, cube.count};
    }
}

void CORVAMeshGrid::SumBlockTable()
{
    const int64_t sy = m_nBlocks[2] + 1, sx = sy * (m_nBlocks[1] + 1);
    for (int i = 1; i <= m_nBlocks[0]; ++i)
        for (int j = 1; j <= m_nBlocks[1]; ++j)
            for (int k = 1; k <= m_nBlocks[2]; ++k)
                m_vBlockTable[i * sx + j * sy + k] +=
                    m_vBlockTable[(i - 1) * sx + j * sy + k] + m_vBlockTable[i * sx + (j - 1) * sy + k] +
                    m_vBlockTable[i * sx + j * sy + k - 1] - m_vBlockTable[(i - 1) * sx + (j - 1) * sy + k] -
                    m_vBlockTable[(i - 1) * sx + j * sy + k - 1] - m_vBlockTable[i * sx + (j - 1) * sy + k - 1] +
                    m_vBlockTable[(i - 1) * sx + (j - 1) * sy + k - 1];
}

void CORVAMeshGrid::StartRuns(size_t entries)
{
    m_vTriIndices.resize(entries);
    int32_t first = 0;
    for (CGridCube& cube : m_vCubes) {
        cube.first = first;
        first += cube.count;
        cube.count = 0;
    }
}

void CORVAMeshGrid::Build()
{
    // Through the cell bits when the grid has them; without, per-thread hash
    // tables. All give the same cells, chains and runs.
    const size_t n = m_pMesh->m_vTriangles.size();
    const int threads = orvena::objects::MeshLoopThreads(n);
    ResetCells(threads);
    if (m_bCellBits) {
        if (threads == 1 ? BuildDense() : BuildDenseParallel(threads))
            return;
    }
    BuildSparse();
}

namespace {

// rank[w] = set bits of words[0..w); returns the total.
uint32_t RankWords(const std::vector<uint64_t>& words, std::vector<uint32_t>& rank, int threads = 1)
{
    orvena::objects::ResizeParallel(rank, words.size(), threads);
    uint32_t bits = 0;
    // Most words of a grid's cell bits are empty; the count is a library call
    // on the baseline processor.
    for (size_t w = 0; w < words.size(); ++w) {
        rank[w] = bits;
        if (words[w])
            bits += static_cast<uint32_t>(orvena::core::PopCount64(words[w]));
    }
    return bits;
}

uint32_t RankOfBit(const std::vector<uint64_t>& words, const std::vector<uint32_t>& rank, uint64_t bit)
{
    const uint64_t word = words[bit >> 6];
    return rank[bit >> 6] + static_cast<uint32_t>(orvena::core::PopCount64(word & ((uint64_t(1) << (bit & 63)) - 1)));
}

}   // namespace

void CORVAMeshGrid::MakeCellRecords(std::vector<int32_t>& count, const std::vector<uint32_t>& placeOf, int threads)
{
    const uint32_t cells = static_cast<uint32_t>(count.size());
    // Cell bits are at most 2^28: 32-bit division is enough and far cheaper.
    const uint32_t ny = static_cast<uint32_t>(m_nCells[1]), nz = static_cast<uint32_t>(m_nCells[2]);
    // The records at their places, their cells' runs in order of creation,
    // and the blocks holding cells marked (table at its +1 slots, summed by
    // BuildOccupancy, and bits).
    orvena::objects::ResizeParallel(m_vCubes, cells, threads);
    std::vector<uint32_t> cellAt;
    orvena::objects::ResizeParallel(cellAt, cells, threads);
    const int S = m_nBlockShift;
    const int64_t sy = m_nBlocks[2] + 1, sx = sy * (m_nBlocks[1] + 1);
    {
        const int64_t words = static_cast<int64_t>(m_vCellBits.size());
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
        for (int64_t w = 0; w < words; ++w) {
            uint32_t cell = m_vCellBitRank[static_cast<size_t>(w)];
            for (uint64_t bits = m_vCellBits[w]; bits; bits &= bits - 1, ++cell) {
                const uint32_t bit = static_cast<uint32_t>(w * 64) + static_cast<uint32_t>(__builtin_ctzll(bits));
                const uint32_t ij = bit / nz, iy = ij / ny;
                const int32_t i = static_cast<int32_t>(iy), j = static_cast<int32_t>(ij - iy * ny),
                              k = static_cast<int32_t>(bit - ij * nz);
                const uint32_t at = placeOf[cell];
                m_vCubes[at] = {i, j, k, -1, 0, count[cell]};
                cellAt[at] = cell;
                if (m_bBlockTable) {
                    // Cells of one block may lie in other threads' words.
                    std::atomic_ref<int32_t>(
                        m_vBlockTable[static_cast<size_t>(((i >> S) + 1) * sx + ((j >> S) + 1) * sy + (k >> S) + 1)])
                        .store(1, std::memory_order_relaxed);
                    const uint64_t block =
                        (static_cast<uint64_t>(i >> S) * m_nBlocks[1] + static_cast<uint64_t>(j >> S)) * m_nBlocks[2] +
                        static_cast<uint64_t>(k >> S);
                    std::atomic_ref<uint64_t> blockWord(m_vBlockBits[block >> 6]);
                    const uint64_t mask = uint64_t(1) << (block & 63);
                    if (!(blockWord.load(std::memory_order_relaxed) & mask))
                        blockWord.fetch_or(mask, std::memory_order_relaxed);
                }
            }
        }
    }
    // The runs follow each other in order of creation. count becomes each
    // cell's next free place in its run.
    orvena::objects::ResizeParallel(m_vCellRuns, cells, threads);
    // Run starts by blocks of records: each block's total, the blocks'
    // starts one after the other, then each block's runs from its start.
    const int blocks = cells >= ParallelRunCells ? threads : 1;
    std::vector<int32_t> blockStart(static_cast<size_t>(blocks) + 1, 0);
    auto blockBegin = [cells, blocks](int b) { return static_cast<int64_t>(cells) * b / blocks; };
#pragma omp parallel num_threads(blocks) if (blocks > 1)
    {
#pragma omp for schedule(static, 1)
        for (int b = 0; b < blocks; ++b) {
            int32_t total = 0;
            for (int64_t cube = blockBegin(b); cube < blockBegin(b + 1); ++cube)
                total += m_vCubes[static_cast<size_t>(cube)].count;
            blockStart[static_cast<size_t>(b) + 1] = total;
        }
#pragma omp single
        for (int b = 0; b < blocks; ++b)
            blockStart[static_cast<size_t>(b) + 1] += blockStart[static_cast<size_t>(b)];
#pragma omp for schedule(static, 1)
        for (int b = 0; b < blocks; ++b) {
            int32_t start = blockStart[static_cast<size_t>(b)];
            for (int64_t cube = blockBegin(b); cube < blockBegin(b + 1); ++cube) {
                CGridCube& record = m_vCubes[static_cast<size_t>(cube)];
                record.first = start;
                start += record.count;
                const uint32_t cell = cellAt[static_cast<size_t>(cube)];
                m_vCellRuns[cell] = {record.first, record.count};
                count[cell] = record.first;
            }
        }
    }
    cellAt = {};
}

void CORVAMeshGrid::LinkChains(int threads)
{
    // In order of creation, as a cell joins the end of its chain. Chains are
    // independent: each part of the threads links the chains whose hash has
    // its range of highest digits (HashCell), reading all records in order.
    std::vector<int32_t> last(HashTableSize, -1);
    const int32_t cubes = static_cast<int32_t>(m_vCubes.size());
    const int parts = cubes >= static_cast<int32_t>(ParallelRunCells) ? std::min(threads, HashModulus) : 1;
#pragma omp parallel for schedule(static, 1) num_threads(parts) if (parts > 1)
    for (int part = 0; part < parts; ++part) {
        const int lo = HashModulus * part / parts, hi = HashModulus * (part + 1) / parts;
        for (int32_t cube = 0; cube < cubes; ++cube) {
            const CGridCube& record = m_vCubes[static_cast<size_t>(cube)];
            const int h = HashCell(record.i, record.j, record.k);
            const int digit = h / (HashModulus * HashModulus);
            if (digit < lo || digit >= hi)
                continue;
            if (last[h] >= 0)
                m_vCubes[static_cast<size_t>(last[h])].next = cube;
            else
                m_vChainHeads[h] = cube;
            last[h] = cube;
        }
    }
}

bool CORVAMeshGrid::BuildDense()
{
    const std::vector<CORVAMeshTri>& triangles = m_pMesh->m_vTriangles;
    const size_t n = triangles.size();
    CORVAMonitor* monitor = m_pMonitor;
    const int totalTimer = monitor ? monitor->StartTimer() : -1;
    const int overlapTimer = monitor ? monitor->StartTimer() : -1;

    // The entries (triangle, cell) by ascending triangle, each triangle's in
    // loop order (i outermost), as linear cell indices; the cell bits are set
    // as they come.
    std::vector<int32_t> counter(n, 0);
    std::vector<uint32_t> entries;
    entries.reserve(4 * n);
    const uint64_t ny = static_cast<uint64_t>(m_nCells[1]), nz = static_cast<uint64_t>(m_nCells[2]);
    for (size_t t = 0; t < n; ++t) {
        if (!Filed(t))
            continue;
        counter[t] = ForEachTriangleCell(triangles[t], [&](int i, int j, int k) {
            const uint64_t bit = (static_cast<uint64_t>(i) * ny + static_cast<uint64_t>(j)) * nz +
                                 static_cast<uint64_t>(k);
            entries.push_back(static_cast<uint32_t>(bit));
            m_vCellBits[bit >> 6] |= uint64_t(1) << (bit & 63);
        });
    }
    if (monitor)
        monitor->StopTimer(overlapTimer, "Cube overlaps");
    // Run starts and entry numbers are 32-bit.
    if (entries.size() >= size_t(INT32_MAX)) {
        ResetCells();
        return false;
    }
    const int createTimer = monitor ? monitor->StartTimer() : -1;

    // Cell numbers are the ranks of their bits. Each entry becomes its cell's
    // number; per cell the entry count and the place of its record: cells are
    // created in the order their first entries come.
    const uint32_t cells = RankWords(m_vCellBits, m_vCellBitRank);
    std::vector<int32_t> count(cells, 0);
    std::vector<uint32_t> placeOf(cells);
    uint32_t created = 0;
    for (uint32_t& entry : entries) {
        const uint32_t cell = RankOfBit(m_vCellBits, m_vCellBitRank, entry);
        entry = cell;
        if (count[cell]++ == 0)
            placeOf[cell] = created++;
    }

    MakeCellRecords(count, placeOf, 1);
    placeOf = {};
    LinkChains();
    if (monitor)
        monitor->StopTimer(createTimer, "Creating cubes");
    const int storeTimer = monitor ? monitor->StartTimer() : -1;

    int64_t missing = 0;
    for (size_t t = 0; t < counter.size(); ++t)
        missing += counter[t] == 0 && Filed(t) ? 1 : 0;
    if (missing > 0 && monitor)
        monitor->LogFormat("Grid insertion: %d triangles not inserted !\n", static_cast<int>(missing));

    // Triangle after triangle: every run ascends.
    m_vTriIndices.resize(entries.size());
    size_t e = 0;
    for (size_t t = 0; t < n; ++t)
        for (int32_t r = 0; r < counter[t]; ++r)
            m_vTriIndices[static_cast<size_t>(count[entries[e++]]++)] = static_cast<int32_t>(t);
    entries = {};
    BuildOccupancy(true);
    if (monitor) {
        monitor->StopTimer(storeTimer, "Storing tris");
        monitor->LogFormat("Parallel grid (%d threads): %.3f sec\n", 1, monitor->GetElapsedTime(totalTimer));
    }
    return true;
}

bool CORVAMeshGrid::BuildDenseParallel(int threads)
{
    const std::vector<CORVAMeshTri>& triangles = m_pMesh->m_vTriangles;
    const int64_t n = static_cast<int64_t>(triangles.size());
    CORVAMonitor* monitor = m_pMonitor;
    const int totalTimer = monitor ? monitor->StartTimer() : -1;
    const int overlapTimer = monitor ? monitor->StartTimer() : -1;

    // Chunks of triangles that the threads take as they come free (a thread
    // that wakes late takes fewer). Each chunk lists its entries (triangle,
    // cell) by ascending triangle, each triangle's in loop order (i
    // outermost), as linear cell indices, and sets the cell bits. Nothing
    // below depends on which thread took a chunk.
    constexpr int64_t ChunkSize = 1024;
    const int64_t chunks = (n + ChunkSize - 1) / ChunkSize;
    std::vector<std::vector<uint32_t>> chunkEntries(static_cast<size_t>(chunks));
    std::vector<int32_t> counter;
    orvena::objects::AssignParallel(counter, static_cast<size_t>(n), 0, threads);
    int status = 0;
    const uint64_t ny = static_cast<uint64_t>(m_nCells[1]), nz = static_cast<uint64_t>(m_nCells[2]);
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
    for (int64_t chunk = 0; chunk < chunks; ++chunk) {
        int failed;
#pragma omp atomic read
        failed = status;
        if (failed)
            continue;
        try {
            // Filled here and moved in: the chunks' vectors share cache lines.
            std::vector<uint32_t> mine;
            mine.reserve(4 * ChunkSize);
            const int64_t end = std::min(n, (chunk + 1) * ChunkSize);
            for (int64_t t = chunk * ChunkSize; t < end; ++t) {
                if (!Filed(static_cast<size_t>(t)))
                    continue;
                counter[static_cast<size_t>(t)] =
                    ForEachTriangleCell(triangles[static_cast<size_t>(t)], [&](int i, int j, int k) {
                        const uint64_t bit = (static_cast<uint64_t>(i) * ny + static_cast<uint64_t>(j)) * nz +
                                             static_cast<uint64_t>(k);
                        mine.push_back(static_cast<uint32_t>(bit));
                        std::atomic_ref<uint64_t> word(m_vCellBits[bit >> 6]);
                        const uint64_t mask = uint64_t(1) << (bit & 63);
                        if (!(word.load(std::memory_order_relaxed) & mask))
                            word.fetch_or(mask, std::memory_order_relaxed);
                    });
            }
            chunkEntries[static_cast<size_t>(chunk)] = std::move(mine);
        } catch (...) {
#pragma omp atomic write
            status = -1;
        }
    }
    if (monitor)
        monitor->StopTimer(overlapTimer, "Cube overlaps");
    // Run starts and entry numbers are 32-bit.
    std::vector<uint32_t> chunkStart(static_cast<size_t>(chunks));
    uint64_t entries = 0;
    for (int64_t chunk = 0; chunk < chunks; ++chunk) {
        chunkStart[static_cast<size_t>(chunk)] = static_cast<uint32_t>(entries);
        entries += chunkEntries[static_cast<size_t>(chunk)].size();
    }
    if (status != 0 || entries >= uint64_t(INT32_MAX)) {
        ResetCells();
        return false;
    }
    const int createTimer = monitor ? monitor->StartTimer() : -1;

    // Cell numbers are the ranks of their bits. Each entry becomes its cell's
    // number; per cell the entry count and the first entry (in the order by
    // ascending triangle), whatever order the chunks come in.
    const uint32_t cells = RankWords(m_vCellBits, m_vCellBitRank, threads);
    std::vector<int32_t> count;
    orvena::objects::AssignParallel(count, cells, 0, threads);
    std::vector<uint32_t> firstEntry;
    orvena::objects::AssignParallel(firstEntry, cells, UINT32_MAX, threads);
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
    for (int64_t chunk = 0; chunk < chunks; ++chunk) {
        uint32_t e = chunkStart[static_cast<size_t>(chunk)];
        for (uint32_t& entry : chunkEntries[static_cast<size_t>(chunk)]) {
            const uint32_t cell = RankOfBit(m_vCellBits, m_vCellBitRank, entry);
            entry = cell;
            std::atomic_ref<int32_t>(count[cell]).fetch_add(1, std::memory_order_relaxed);
            std::atomic_ref<uint32_t> first(firstEntry[cell]);
            uint32_t seen = first.load(std::memory_order_relaxed);
            while (e < seen && !first.compare_exchange_weak(seen, e, std::memory_order_relaxed)) {
            }
            ++e;
        }
    }

    // Cells are created in the order of their first entries: a cell's place
    // is the number of first entries before its own.
    std::vector<uint32_t> placeOf;
    orvena::objects::ResizeParallel(placeOf, cells, threads);
    {
        std::vector<uint64_t> firsts;
        orvena::objects::AssignParallel(firsts, static_cast<size_t>((entries + 63) / 64), uint64_t(0), threads);
        const int64_t cellCount = static_cast<int64_t>(cells);
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int64_t cell = 0; cell < cellCount; ++cell) {
            const uint32_t e = firstEntry[static_cast<size_t>(cell)];
            // Every first entry is its own bit; the words are shared.
            std::atomic_ref<uint64_t>(firsts[e >> 6]).fetch_or(uint64_t(1) << (e & 63), std::memory_order_relaxed);
        }
        std::vector<uint32_t> firstsRank;
        RankWords(firsts, firstsRank, threads);
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int64_t cell = 0; cell < cellCount; ++cell)
            placeOf[static_cast<size_t>(cell)] = RankOfBit(firsts, firstsRank, firstEntry[static_cast<size_t>(cell)]);
    }
    firstEntry = {};
    MakeCellRecords(count, placeOf, threads);
    placeOf = {};
    LinkChains(threads);
    if (monitor)
        monitor->StopTimer(createTimer, "Creating cubes");
    const int storeTimer = monitor ? monitor->StartTimer() : -1;

    int64_t missing = 0;
    for (size_t t = 0; t < counter.size(); ++t)
        missing += counter[t] == 0 && Filed(t) ? 1 : 0;
    if (missing > 0 && monitor)
        monitor->LogFormat("Grid insertion: %d triangles not inserted !\n", static_cast<int>(missing));

    // The triangles join their cells' runs in whatever order the chunks come;
    // each run is then sorted, which gives the one ascending order (a
    // triangle enters a cell once).
    orvena::objects::ResizeParallel(m_vTriIndices, static_cast<size_t>(entries), threads);
#pragma omp parallel num_threads(threads)
    {
#pragma omp for schedule(dynamic, 1)
        for (int64_t chunk = 0; chunk < chunks; ++chunk) {
            const uint32_t* cell = chunkEntries[static_cast<size_t>(chunk)].data();
            const int64_t end = std::min(n, (chunk + 1) * ChunkSize);
            for (int64_t t = chunk * ChunkSize; t < end; ++t)
                for (int32_t r = 0; r < counter[static_cast<size_t>(t)]; ++r) {
                    const int32_t at = std::atomic_ref<int32_t>(count[*cell++]).fetch_add(1, std::memory_order_relaxed);
                    m_vTriIndices[static_cast<size_t>(at)] = static_cast<int32_t>(t);
                }
        }
#pragma omp for schedule(dynamic, 4096)
        for (int64_t cube = 0; cube < static_cast<int64_t>(cells); ++cube) {
            const CGridCube& record = m_vCubes[static_cast<size_t>(cube)];
            int32_t* run = m_vTriIndices.data() + record.first;
            for (int32_t a = 1; a < record.count; ++a) {
                const int32_t t = run[a];
                int32_t b = a;
                for (; b > 0 && run[b - 1] > t; --b)
                    run[b] = run[b - 1];
                run[b] = t;
            }
        }
    }
    chunkEntries = {};
    BuildOccupancy(true);
    if (monitor) {
        monitor->StopTimer(storeTimer, "Storing tris");
        monitor->LogFormat("Parallel grid (%d threads): %.3f sec\n", threads, monitor->GetElapsedTime(totalTimer));
    }
    return true;
}

void CORVAMeshGrid::BuildSparse()
{
    struct Entry {
        int32_t t, i, j, k;
    };
    const std::vector<CORVAMeshTri>& triangles = m_pMesh->m_vTriangles;
    const int64_t n = static_cast<int64_t>(triangles.size());
    std::vector<int32_t> counter(static_cast<size_t>(n), 0);
    // The entries (triangle, cell) of a triangle whose bounding box spans at
    // most 64 cells are kept as one bit per cell of that box, in loop order
    // (i outermost, k innermost); only larger triangles keep entry records,
    // in per-chunk lists. Far less memory than a record per entry.
    std::vector<uint64_t> overlapBits(static_cast<size_t>(n), 0);

    CORVAMonitor* monitor = m_pMonitor;
    const int totalTimer = monitor ? monitor->StartTimer() : -1;
    const int overlapTimer = monitor ? monitor->StartTimer() : -1;
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(n));
    const bool logging = monitor ? monitor->m_bLogging.load() : false;
    if (monitor)
        monitor->m_bLogging = false;

    // The triangles go in chunks that the threads take as they come free (a
    // thread that wakes late takes fewer). Each chunk keeps its own list of
    // larger triangles' entries, so nothing depends on which thread took it.
    constexpr int64_t ChunkSize = 1024;
    const int64_t chunks = (n + ChunkSize - 1) / ChunkSize;
    std::vector<std::vector<Entry>> lists(static_cast<size_t>(chunks));
    std::vector<int64_t> chunkEntries(static_cast<size_t>(chunks), 0);
    int status = 0;
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
    for (int64_t chunk = 0; chunk < chunks; ++chunk) {
        int failed;
#pragma omp atomic read
        failed = status;
        if (failed)
            continue;
        // Filled here and moved in: the chunks' vectors share cache lines.
        std::vector<Entry> mine;
        int64_t found = 0;
        try {
            const int64_t end = std::min(n, (chunk + 1) * ChunkSize);
            for (int64_t t = chunk * ChunkSize; t < end; ++t) {
                if (!Filed(static_cast<size_t>(t)))
                    continue;
                int64_t span = 0;
                uint64_t bits = 0;
                const int32_t count = ForEachTriangleRangeCell(
                    triangles[static_cast<size_t>(t)],
                    [&](const int* lo, const int* hi) {
                        span = static_cast<int64_t>(hi[0] - lo[0] + 1) * (hi[1] - lo[1] + 1) * (hi[2] - lo[2] + 1);
                    },
                    [&](int i, int j, int k, int place) {
                        if (span <= 64)
                            bits |= uint64_t(1) << place;
                        else
                            mine.push_back({static_cast<int32_t>(t), i, j, k});
                    });
                overlapBits[static_cast<size_t>(t)] = bits;
                counter[static_cast<size_t>(t)] = count;
                found += count;
            }
            lists[static_cast<size_t>(chunk)] = std::move(mine);
        } catch (...) {
#pragma omp atomic write
            status = -1;
        }
        chunkEntries[static_cast<size_t>(chunk)] = found;
    }
    if (monitor) {
        monitor->m_bLogging = logging;
        monitor->StopTimer(overlapTimer, "Cube overlaps");
    }
    if (status != 0)
        return;

    // One block of whole chunks per thread, in triangle order: block th holds
    // the triangles [blockFirst[th], blockEnd[th]) and their entries.
    int64_t entryCount = 0;
    std::vector<int64_t> blockEntries(static_cast<size_t>(threads), 0);
    std::vector<int64_t> blockFirst(static_cast<size_t>(threads)), blockEnd(static_cast<size_t>(threads));
    for (int th = 0; th < threads; ++th) {
        const int64_t firstChunk = chunks * th / threads, endChunk = chunks * (th + 1) / threads;
        blockFirst[th] = std::min(n, firstChunk * ChunkSize);
        blockEnd[th] = std::min(n, endChunk * ChunkSize);
        for (int64_t chunk = firstChunk; chunk < endChunk; ++chunk)
            blockEntries[th] += chunkEntries[static_cast<size_t>(chunk)];
        entryCount += blockEntries[th];
    }

    // The entries of triangle t, in the order its loop found them; the
    // larger triangles' entries come from the list of t's chunk, read in
    // order (triangles ascending).
    auto forEachEntry = [&](int64_t t, const std::vector<Entry>& list, size_t& listPos, auto&& f) {
        if (counter[t] == 0)
            return;
        int lo[3], hi[3];
        ClampedTriangleCellRange(triangles[t], lo, hi);
        const int64_t span = static_cast<int64_t>(hi[0] - lo[0] + 1) * (hi[1] - lo[1] + 1) * (hi[2] - lo[2] + 1);
        if (span <= 64) {
            const int nj = hi[1] - lo[1] + 1, nk = hi[2] - lo[2] + 1;
            for (uint64_t bits = overlapBits[t]; bits; bits &= bits - 1) {
                const int b = __builtin_ctzll(bits);
                f(lo[0] + b / (nj * nk), lo[1] + (b / nk) % nj, lo[2] + b % nk);
            }
            return;
        }
        for (int32_t e = 0; e < counter[t]; ++e) {
            const Entry& entry = list[listPos++];
            f(entry.i, entry.j, entry.k);
        }
    };

    // Cells are numbered in the order the entries, by ascending triangle,
    // first name them. Each thread lists the cells of its block in the order
    // of their first entry there (local numbers); taking the blocks' lists in
    // thread order then makes the cells in that same global order, with one
    // hash lookup per cell and block instead of one per entry.
    const int createTimer = monitor ? monitor->StartTimer() : -1;
    const size_t entries = static_cast<size_t>(entryCount);
    std::vector<int32_t> cellOfEntry(entries);
    std::vector<int64_t> blockStart(static_cast<size_t>(threads) + 1, 0);
    for (int th = 0; th < threads; ++th)
        blockStart[th + 1] = blockStart[th] + blockEntries[th];
    struct BlockCells {
        // i, j, k and in t the block's entry count, later the next free
        // place of the block's part of the cell's run.
        std::vector<Entry> cells;
        std::vector<int32_t> global;   // the cell's global number
    };
    std::vector<BlockCells> blocks(static_cast<size_t>(threads));
#pragma omp parallel for schedule(static, 1) num_threads(threads)
    for (int th = 0; th < threads; ++th) {
        BlockCells& block = blocks[static_cast<size_t>(th)];
        size_t listPos = 0;
        int64_t e = blockStart[th];
        try {
            // Open addressing over local numbers (-1 empty), at most half full.
            std::vector<int32_t> slots(std::max<size_t>(1024, std::bit_ceil(static_cast<size_t>(blockEntries[th]) / 2)),
                                       -1);
            auto slotOf = [&](int i, int j, int k) {
                return static_cast<size_t>((static_cast<uint32_t>(i) * 73856093u ^
                                            static_cast<uint32_t>(j) * 19349663u ^
                                            static_cast<uint32_t>(k) * 83492791u)) &
                       (slots.size() - 1);
            };
            auto localCell = [&](int i, int j, int k) {
                for (size_t s = slotOf(i, j, k);; s = (s + 1) & (slots.size() - 1)) {
                    const int32_t u = slots[s];
                    if (u < 0) {
                        slots[s] = static_cast<int32_t>(block.cells.size());
                        block.cells.push_back({0, i, j, k});
                        return slots[s];
                    }
                    const Entry& cell = block.cells[static_cast<size_t>(u)];
                    if (cell.i == i && cell.j == j && cell.k == k)
                        return u;
                }
            };
            for (int64_t t = blockFirst[th]; t < blockEnd[th]; ++t) {
                if (t % ChunkSize == 0)
                    listPos = 0;
                forEachEntry(t, lists[static_cast<size_t>(t / ChunkSize)], listPos, [&](int i, int j, int k) {
                    const int32_t u = localCell(i, j, k);
                    ++block.cells[static_cast<size_t>(u)].t;
                    cellOfEntry[static_cast<size_t>(e++)] = u;
                });
                if (2 * block.cells.size() > slots.size()) {
                    slots.assign(2 * slots.size(), -1);
                    for (size_t u = 0; u < block.cells.size(); ++u) {
                        const Entry& cell = block.cells[u];
                        size_t s = slotOf(cell.i, cell.j, cell.k);
                        while (slots[s] >= 0)
                            s = (s + 1) & (slots.size() - 1);
                        slots[s] = static_cast<int32_t>(u);
                    }
                }
            }
        } catch (...) {
#pragma omp atomic write
            status = -1;
        }
    }
    if (status != 0) {
        ResetCells();
        return;
    }
    m_vCubes.reserve(1000);
    for (BlockCells& block : blocks) {
        block.global.resize(block.cells.size());
        for (size_t u = 0; u < block.cells.size(); ++u) {
            const Entry& cell = block.cells[u];
            const int global = FindOrAddCell(cell.i, cell.j, cell.k);
            m_vCubes[global].count += cell.t;
            block.global[u] = global;
        }
    }
    lists.clear();
    lists.shrink_to_fit();
    overlapBits.clear();
    overlapBits.shrink_to_fit();
    if (monitor)
        monitor->StopTimer(createTimer, "Creating cubes");
    const int storeTimer = monitor ? monitor->StartTimer() : -1;

    int64_t missing = 0;
    for (size_t t = 0; t < counter.size(); ++t)
        missing += counter[t] == 0 && Filed(t) ? 1 : 0;
    if (missing > 0 && monitor)
        monitor->LogFormat("Grid insertion: %d triangles not inserted !\n", static_cast<int>(missing));

    // Within a cell's run the triangles ascend: block by block in thread
    // order, each block's part of the run starting where the earlier blocks'
    // parts end, so the blocks fill their parts at once.
    StartRuns(entries);
    for (BlockCells& block : blocks)
        for (size_t u = 0; u < block.cells.size(); ++u) {
            CGridCube& cube = m_vCubes[static_cast<size_t>(block.global[u])];
            const int32_t local = block.cells[u].t;
            block.cells[u].t = cube.first + cube.count;
            cube.count += local;
        }
#pragma omp parallel for schedule(static, 1) num_threads(threads)
    for (int th = 0; th < threads; ++th) {
        std::vector<Entry>& next = blocks[static_cast<size_t>(th)].cells;
        int64_t e = blockStart[th];
        for (int64_t t = blockFirst[th]; t < blockEnd[th]; ++t)
            for (int32_t r = 0; r < counter[t]; ++r)
                m_vTriIndices[static_cast<size_t>(
                    next[static_cast<size_t>(cellOfEntry[static_cast<size_t>(e++)])].t++)] = static_cast<int32_t>(t);
    }
    BuildOccupancy();
    if (monitor) {
        monitor->StopTimer(storeTimer, "Storing tris");
        monitor->LogFormat("Parallel grid (%d threads): %.3f sec\n", threads, monitor->GetElapsedTime(totalTimer));
    }
}

void CORVAMeshGrid::BuildSerial()
{
    ResetCells();
    const std::vector<CORVAMeshTri>& triangles = m_pMesh->m_vTriangles;
    const size_t n = triangles.size();
    // The cell of every overlap, by ascending triangle.
    std::vector<int32_t> cellOfEntry;
    std::vector<int32_t> counter(n, 0);
    m_vCubes.reserve(1000);
    for (size_t t = 0; t < n; ++t)
        counter[t] = !Filed(t) ? 0 : ForEachTriangleCell(triangles[t], [&](int i, int j, int k) {
            const int cell = FindOrAddCell(i, j, k);
            ++m_vCubes[cell].count;
            cellOfEntry.push_back(cell);
        });
    int64_t missing = 0;
    for (size_t t = 0; t < counter.size(); ++t)
        missing += counter[t] == 0 && Filed(t) ? 1 : 0;
    if (missing > 0 && m_pMonitor)
        m_pMonitor->LogFormat("Grid insertion: %d triangles not inserted !\n", static_cast<int>(missing));

    StartRuns(cellOfEntry.size());
    size_t e = 0;
    for (size_t t = 0; t < n; ++t)
        for (int32_t r = 0; r < counter[t]; ++r) {
            CGridCube& cube = m_vCubes[cellOfEntry[e++]];
            m_vTriIndices[cube.first + cube.count++] = static_cast<int32_t>(t);
        }
    BuildOccupancy();
}

size_t CORVAMeshGrid::GetMemoryBytes() const
{
    size_t bytes = sizeof(*this);
    auto add = [&](const auto& v) { bytes += v.capacity() * sizeof(v[0]); };
    add(m_vCubes);
    add(m_vChainHeads);
    add(m_vTriIndices);
    bytes += m_nRunEntries * 14 * sizeof(float);
    add(m_vCellBoxes);
    add(m_vCellDiscs);
    add(m_vTriResetList);
    add(m_vCutCells);
    add(m_vTestedTriangles);
    add(m_vTriangleSpheres);
    add(m_vPlaneCandidates);
    add(m_vCubeCentres);
    add(m_vCubeDistances);
    add(m_vVertexResetList);
    for (int s = 0; s < SlotSegments; ++s) {
        const CThreadSlot* segment = m_aSlotSegments[s].load(std::memory_order_acquire);
        if (!segment)
            continue;
        bytes += (size_t{32} << s) * sizeof(CThreadSlot);
        for (size_t i = 0; i < (size_t{32} << s); ++i) {
            add(segment[i].flags);
            add(segment[i].visits);
        }
    }
    add(m_vCellBits);
    add(m_vCellBitRank);
    add(m_vCellRuns);
    add(m_vBlockTable);
    add(m_vBlockBits);
    return bytes;
}

void CORVAMeshGrid::PrintStatistics()
{
    CORVAMonitor* monitor = m_pMonitor;
    if (!monitor)
        return;
    const std::vector<CORVAMeshTri>& triangles = m_pMesh->m_vTriangles;

    int longestChain = 0;
    for (int32_t head : m_vChainHeads) {
        int length = 0;
        for (int32_t c = head; c >= 0; c = m_vCubes[c].next)
            ++length;
        longestChain = std::max(longestChain, length);
    }
    int64_t nonEmpty = 0, inserted = 0;
    for (const CGridCube& cube : m_vCubes) {
        nonEmpty += cube.count > 0 ? 1 : 0;
        inserted += cube.count;
    }

    // What assigning every triangle to all cells of its bounding box would
    // have given: the cells it would add, and the entries.
    struct CellKey {
        int32_t i, j, k;
        bool operator==(const CellKey& o) const { return i == o.i && j == o.j && k == o.k; }
    };
    struct CellKeyHash {
        size_t operator()(const CellKey& key) const { return static_cast<size_t>(HashCell(key.i, key.j, key.k)); }
    };
    std::unordered_set<CellKey, CellKeyHash> extraCells;
    int64_t boxEntries = 0;
    for (const CORVAMeshTri& tri : triangles) {
        int lo[3], hi[3];
        if (!ClampedTriangleCellRange(tri, lo, hi))
            continue;
        boxEntries += static_cast<int64_t>(hi[0] - lo[0] + 1) * (hi[1] - lo[1] + 1) * (hi[2] - lo[2] + 1);
        for (int i = lo[0]; i <= hi[0]; ++i)
            for (int j = lo[1]; j <= hi[1]; ++j)
                for (int k = lo[2]; k <= hi[2]; ++k)
                    if (!FindCell(i, j, k))
                        extraCells.insert({i, j, k});
    }
    const int64_t boxCells = nonEmpty + static_cast<int64_t>(extraCells.size());
    const int64_t virtualCells = static_cast<int64_t>(m_nCells[0]) * m_nCells[1] * m_nCells[2];
    const double perCube = nonEmpty > 0 ? static_cast<double>(inserted) / nonEmpty : 0.0;
    const double perBoxCube = boxCells > 0 ? static_cast<double>(boxEntries) / boxCells : 0.0;

    monitor->LogFormat("\nGrid statistics:\n");
    monitor->LogFormat("  grid resolution: %3.2f * average side length\n",
                       static_cast<double>(m_fCellSize / m_pMesh->GetAverageEdgeLength()));
    monitor->LogFormat("  # tris: %d\n", static_cast<int>(triangles.size()));
    monitor->LogFormat("  max # collisions = %d\n", longestChain);
    monitor->LogFormat("  # virtual cubes: %d x %d x %d = %lld\n", m_nCells[0], m_nCells[1], m_nCells[2],
                       static_cast<long long>(virtualCells));
    monitor->LogFormat("  # non-empty cubes: %lld (without extra test: %lld)\n", static_cast<long long>(nonEmpty),
                       static_cast<long long>(boxCells));
    if (static_cast<int64_t>(m_vCubes.size()) != nonEmpty)
        monitor->LogFormat("  # existing cubes: %d\n", static_cast<int>(m_vCubes.size()));
    monitor->LogFormat("  # inserted tris (multiple): %lld (without extra test: %lld)\n",
                       static_cast<long long>(inserted), static_cast<long long>(boxEntries));
    monitor->LogFormat("  # tris per cube: %f (without extra test: %f)\n", perCube, perBoxCube);
    monitor->LogFormat("\n");
}

void CORVAMeshGrid::DrawCell(int i, int j, int k)
{
    if (!m_pView)
        return;
    float edges[12][6];
    GetCellEdges(i, j, k, edges);
    for (auto& e : edges)
        m_pView->AddMarkerLine(e, e + 3, 1.0f, 7);
}
