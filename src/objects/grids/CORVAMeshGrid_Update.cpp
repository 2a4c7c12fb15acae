// The grid carried across an edit of its mesh: only the cells of the removed,
// moved and appended triangles are filed again.

#include <algorithm>
#include <cmath>

#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "objects/grids/MeshGridTriangleCells.h"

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
    BuildOccupancy(false, orvena::objects::MeshLoopThreads(m_vCubes.size()));
    return true;
}
