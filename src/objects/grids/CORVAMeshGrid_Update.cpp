// The grid carried across an edit of its mesh: only the cells of the removed,
// moved and appended triangles are filed again.

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "objects/grids/MeshGridTriangleCells.h"

struct CORVAMeshGrid::OccupancyChange {
    std::vector<uint64_t> appeared, emptied;
    std::vector<std::pair<uint64_t, CellRun>> runs;
};

bool CORVAMeshGrid::OccupancyMatchesRebuild()
{
    const std::vector<uint64_t> bits = m_vCellBits, blockBits = m_vBlockBits;
    const std::vector<uint32_t> ranks = m_vCellBitRank;
    const std::vector<int32_t> table = m_vBlockTable;
    const std::vector<CellRun> runs = m_vCellRuns;
    BuildOccupancy(false, 1);
    const bool sameRuns =
        std::equal(runs.begin(), runs.end(), m_vCellRuns.begin(), m_vCellRuns.end(),
                   [](const CellRun& a, const CellRun& b) { return a.first == b.first && a.count == b.count; });
    return sameRuns && bits == m_vCellBits && blockBits == m_vBlockBits && ranks == m_vCellBitRank &&
           table == m_vBlockTable;
}

void CORVAMeshGrid::BoundsForMesh(float* bounds, int32_t* cells) const
{
    float box[6];
    m_pMesh->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    const float w = 0.001f * m_fCellSize;
    for (int a = 0; a < 3; ++a) {
        bounds[2 * a] = box[2 * a] - w;
        bounds[2 * a + 1] = box[2 * a + 1] + w;
        // A box too large for the index range (or not finite) is capped so
        // that cell arithmetic never overflows; its triangles beyond the cap
        // are then reported as not inserted.
        const float n = std::ceil((bounds[2 * a + 1] - bounds[2 * a]) / m_fCellSize);
        cells[a] = !(n > 0.0f) ? 1 : (n >= static_cast<float>(FarIndex) ? FarIndex : static_cast<int32_t>(n));
    }
}

void CORVAMeshGrid::AppendTriangleCells(const CORVAMeshTri& tri, std::vector<int32_t>& ijk) const
{
    ForEachTriangleCell(tri, [&](int i, int j, int k) { ijk.insert(ijk.end(), {i, j, k}); });
}

void CORVAMeshGrid::NoteChangingTriangles(const std::vector<int32_t>& triangles)
{
    std::vector<int32_t> ijk;
    for (int32_t t : triangles) {
        ijk.clear();
        AppendTriangleCells(m_pMesh->m_vTriangles[static_cast<size_t>(t)], ijk);
        for (size_t e = 0; e < ijk.size(); e += 3)
            if (const CGridCube* cube = FindCell(ijk[e], ijk[e + 1], ijk[e + 2]))
                m_vNotedCubes.push_back(static_cast<int32_t>(cube - m_vCubes.data()));
    }
}

bool CORVAMeshGrid::UpdateAfterEdit(const std::vector<int32_t>& newIndex, size_t firstAppended)
{
    std::vector<int32_t> noted;
    noted.swap(m_vNotedCubes);
    float bounds[6];
    int32_t cells[3];
    BoundsForMesh(bounds, cells);
    // The cells are laid out from the low corner: while it stays, a box that
    // grew at its high side only adds cells (one that lost cells there could
    // keep entries a build clamps away).
    if (bounds[0] != m_fBounds[0] || bounds[2] != m_fBounds[2] || bounds[4] != m_fBounds[4])
        return false;
    for (int a = 0; a < 3; ++a)
        if (cells[a] < m_nCells[a])
            return false;
    // With the same cell counts the occupancy tables keep their layout and
    // are mended at the cells that appear, empty or change their runs.
    const bool sameLayout = cells[0] == m_nCells[0] && cells[1] == m_nCells[1] && cells[2] == m_nCells[2];
    const size_t oldCubes = m_vCubes.size();
    std::copy(bounds, bounds + 6, m_fBounds);
    std::copy(cells, cells + 3, m_nCells);
    const size_t nT = m_pMesh->m_vTriangles.size();
    if (firstAppended > nT)
        return false;

    // New runs of the touched cells: the noted cells' entries renumbered
    // (removed ones left out), then the appended triangles where they lie.
    std::sort(noted.begin(), noted.end());
    noted.erase(std::unique(noted.begin(), noted.end()), noted.end());
    std::vector<std::pair<int32_t, int32_t>> added;   // (cell, triangle)
    std::vector<int32_t> ijk;
    for (size_t t = firstAppended; t < nT; ++t) {
        ijk.clear();
        AppendTriangleCells(m_pMesh->m_vTriangles[t], ijk);
        for (size_t e = 0; e < ijk.size(); e += 3)
            added.emplace_back(FindOrAddCell(ijk[e], ijk[e + 1], ijk[e + 2]), static_cast<int32_t>(t));
    }
    std::sort(added.begin(), added.end());
    std::vector<int32_t> touched = noted;
    for (const auto& entry : added)
        touched.push_back(entry.first);
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());

    std::vector<int32_t> run;
    bool emptied = false;
    OccupancyChange change;
    for (int32_t c : touched) {
        CGridCube& cube = m_vCubes[static_cast<size_t>(c)];
        run.clear();
        const bool renumber = std::binary_search(noted.begin(), noted.end(), c);
        for (int32_t e = 0; e < cube.count; ++e) {
            const int32_t old = m_vTriIndices[static_cast<size_t>(cube.first + e)];
            const int32_t now = renumber ? newIndex[static_cast<size_t>(old)] : old;
            if (now >= 0)
                run.push_back(now);
        }
        for (auto it = std::lower_bound(added.begin(), added.end(), std::make_pair(c, INT32_MIN));
             it != added.end() && it->first == c; ++it)
            run.push_back(it->second);
        std::sort(run.begin(), run.end());
        if (static_cast<int32_t>(run.size()) > cube.count) {
            // A run that grows moves to the end of the entries.
            cube.first = static_cast<int32_t>(m_vTriIndices.size());
            m_vTriIndices.insert(m_vTriIndices.end(), run.begin(), run.end());
        } else {
            std::copy(run.begin(), run.end(), m_vTriIndices.begin() + cube.first);
        }
        cube.count = static_cast<int32_t>(run.size());
        emptied = emptied || run.empty();
        const uint64_t bit = CellBit(cube);
        if (run.empty())
            change.emptied.push_back(bit);
        else {
            if (static_cast<size_t>(c) >= oldCubes)
                change.appeared.push_back(bit);
            change.runs.push_back({bit, {cube.first, cube.count}});
        }
    }

    if (emptied) {
        // Only cells with triangles exist: the empty ones leave, the others
        // keep their order, and the hash chains are linked again.
        m_vCubes.erase(std::remove_if(m_vCubes.begin(), m_vCubes.end(),
                                      [](const CGridCube& cube) { return cube.count == 0; }),
                       m_vCubes.end());
        for (CGridCube& cube : m_vCubes)
            cube.next = -1;
        m_vChainHeads.assign(HashTableSize, -1);
        LinkChains(orvena::objects::MeshLoopThreads(m_vCubes.size()));
    }
    // What belongs to the old runs and triangles goes; the search aids are
    // made again from the cells.
    m_pRunBoxes.reset();
    m_pRunDiscs.reset();
    std::vector<float>().swap(m_vCellBoxes);
    std::vector<float>().swap(m_vCellDiscs);
    m_nRunEntries = 0;
    m_vTriangleSpheres.clear();
    m_vTestedTriangles.clear();
    m_vCubeCentres.clear();
    m_vCubeDistances.clear();
    m_nFlagWords = (nT + 31) / 32;
    if (!sameLayout || !m_bCellBits || !UpdateOccupancy(change))
        BuildOccupancy(false, orvena::objects::MeshLoopThreads(m_vCubes.size()));
    return true;
}

bool CORVAMeshGrid::UpdateOccupancy(OccupancyChange& change)
{
    std::sort(change.appeared.begin(), change.appeared.end());
    std::sort(change.emptied.begin(), change.emptied.end());
    if (m_vCellRuns.size() + change.appeared.size() != m_vCubes.size() + change.emptied.size())
        return false;
    auto rankOf = [this](uint64_t bit) {
        const uint64_t word = m_vCellBits[bit >> 6];
        return m_vCellBitRank[bit >> 6] +
               static_cast<uint32_t>(orvena::core::PopCount64(word & ((uint64_t(1) << (bit & 63)) - 1)));
    };
    if (!change.appeared.empty() || !change.emptied.empty()) {
        // The runs in the order of the bits: the old ones, without the emptied
        // cells' and with a place for each new cell, at the old ranks.
        std::vector<CellRun> runs;
        runs.reserve(m_vCubes.size());
        size_t from = 0;
        size_t a = 0, e = 0;
        while (a < change.appeared.size() || e < change.emptied.size()) {
            const bool appear = e == change.emptied.size() ||
                                (a < change.appeared.size() && change.appeared[a] < change.emptied[e]);
            const uint64_t bit = appear ? change.appeared[a++] : change.emptied[e++];
            const size_t r = rankOf(bit);
            runs.insert(runs.end(), m_vCellRuns.begin() + static_cast<std::ptrdiff_t>(from),
                        m_vCellRuns.begin() + static_cast<std::ptrdiff_t>(r));
            if (appear)
                runs.push_back({0, 0});
            from = appear ? r : r + 1;
        }
        runs.insert(runs.end(), m_vCellRuns.begin() + static_cast<std::ptrdiff_t>(from), m_vCellRuns.end());
        m_vCellRuns.swap(runs);

        uint64_t firstWord = UINT64_MAX;
        for (uint64_t bit : change.appeared) {
            m_vCellBits[bit >> 6] |= uint64_t(1) << (bit & 63);
            firstWord = std::min(firstWord, bit >> 6);
        }
        for (uint64_t bit : change.emptied) {
            m_vCellBits[bit >> 6] &= ~(uint64_t(1) << (bit & 63));
            firstWord = std::min(firstWord, bit >> 6);
        }
        for (size_t w = static_cast<size_t>(firstWord) + 1; w < m_vCellBits.size(); ++w)
            m_vCellBitRank[w] = m_vCellBitRank[w - 1] +
                                static_cast<uint32_t>(orvena::core::PopCount64(m_vCellBits[w - 1]));
        if (m_bBlockTable)
            UpdateBlocks(change);
    }
    for (const auto& [bit, cellRun] : change.runs)
        m_vCellRuns[rankOf(bit)] = cellRun;
    return true;
}

void CORVAMeshGrid::UpdateBlocks(const OccupancyChange& change)
{
    const int S = m_nBlockShift;
    const uint64_t plane = static_cast<uint64_t>(m_nCells[1]) * m_nCells[2];
    std::vector<uint64_t> blocks;
    for (const std::vector<uint64_t>* bits : {&change.appeared, &change.emptied})
        for (uint64_t bit : *bits) {
            const uint64_t i = bit / plane, j = (bit % plane) / m_nCells[2], k = bit % m_nCells[2];
            blocks.push_back(((i >> S) * m_nBlocks[1] + (j >> S)) * m_nBlocks[2] + (k >> S));
        }
    std::sort(blocks.begin(), blocks.end());
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
    const int64_t sy = m_nBlocks[2] + 1, sx = sy * (m_nBlocks[1] + 1);
    std::vector<uint64_t> changed;
    for (uint64_t b : blocks) {
        const int c[3] = {static_cast<int>(b / (static_cast<uint64_t>(m_nBlocks[1]) * m_nBlocks[2])),
                          static_cast<int>((b / m_nBlocks[2]) % m_nBlocks[1]), static_cast<int>(b % m_nBlocks[2])};
        int lo[3], hi[3];
        for (int u = 0; u < 3; ++u) {
            lo[u] = c[u] << S;
            hi[u] = std::min(m_nCells[u] - 1, ((c[u] + 1) << S) - 1);
        }
        bool has = false;
        for (int i = lo[0]; i <= hi[0] && !has; ++i)
            for (int j = lo[1]; j <= hi[1] && !has; ++j)
                for (int k = lo[2]; k <= hi[2] && !has; k += 64)
                    has = CellBitsAlongZ(i, j, k, std::min(hi[2], k + 63)) != 0;
        const bool had = (m_vBlockBits[b >> 6] >> (b & 63)) & 1u;
        if (has == had)
            continue;
        m_vBlockBits[b >> 6] ^= uint64_t(1) << (b & 63);
        changed.push_back(b);
    }
    if (changed.size() == 1) {
        // The summed table counts the blocks below each entry's indices: one
        // block changes the entries above it (at most one pass over the table).
        const uint64_t b = changed[0];
        const int c[3] = {static_cast<int>(b / (static_cast<uint64_t>(m_nBlocks[1]) * m_nBlocks[2])),
                          static_cast<int>((b / m_nBlocks[2]) % m_nBlocks[1]), static_cast<int>(b % m_nBlocks[2])};
        const int32_t d = ((m_vBlockBits[b >> 6] >> (b & 63)) & 1u) ? 1 : -1;
        for (int i = c[0] + 1; i <= m_nBlocks[0]; ++i)
            for (int j = c[1] + 1; j <= m_nBlocks[1]; ++j)
                for (int k = c[2] + 1; k <= m_nBlocks[2]; ++k)
                    m_vBlockTable[static_cast<size_t>(i * sx + j * sy + k)] += d;
    } else if (!changed.empty()) {
        // More blocks: the table summed again from the block bits.
        std::fill(m_vBlockTable.begin(), m_vBlockTable.end(), 0);
        for (int i = 0; i < m_nBlocks[0]; ++i)
            for (int j = 0; j < m_nBlocks[1]; ++j)
                for (int k = 0; k < m_nBlocks[2]; ++k) {
                    const uint64_t b = (static_cast<uint64_t>(i) * m_nBlocks[1] + j) * m_nBlocks[2] + k;
                    m_vBlockTable[static_cast<size_t>((i + 1) * sx + (j + 1) * sy + k + 1)] =
                        static_cast<int32_t>((m_vBlockBits[b >> 6] >> (b & 63)) & 1u);
                }
        SumBlockTable();
    }
}
