#pragma once
// The alternative sparse voxel grid: the records of CORVAExtMCGrid, anchored
// at a floating minimum point with cell coordinates running from 0 over the
// whole box (voxel (i, j, k) sits at minPt + (i, j, k) x cellSize). Only its
// members exist so far; its operations come with the Boolean that uses it.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"
#include "objects/CObjPtCloud.h"
#include "volume/grids/CORVAExtMCGrid.h"

class CObjTriMesh;

class CORVAExtMCGridAlt : public CORVABase {
public:
    static constexpr int32_t DefaultHashDim = 64;
    static constexpr size_t ReservedVoxels = 2000000;

    // An empty grid: cell size 1, all chain heads -1, room for ReservedVoxels.
    CORVAExtMCGridAlt();
    ~CORVAExtMCGridAlt() override;
    CORVAExtMCGridAlt(const CORVAExtMCGridAlt&) = delete;
    CORVAExtMCGridAlt& operator=(const CORVAExtMCGridAlt&) = delete;

    float cellSize = 1.0f;
    float tolerance = 0.01f;
    float minPt[3] = {0.0f, 0.0f, 0.0f};
    int32_t countX = 0, countY = 0, countZ = 0;
    std::vector<CExtMCVoxel> voxels;
    std::vector<int32_t> hashHeads;
    int32_t hashSize = DefaultHashDim * DefaultHashDim * DefaultHashDim;
    int32_t hashDim = DefaultHashDim;
    std::vector<int32_t> workList;
    // Surface crossings; tag = 3 x voxel position + axis.
    CObjPtCloud normalCloud;
    // Three per mesh vertex.
    std::vector<int32_t> vertexCubes;
    int32_t headX = -1, headY = -1, headZ = -1;
    // Three per voxel, -1 = no crossing point.
    std::vector<int32_t> edgePoints;
    // Not owned; the source of vertex tags.
    CObjTriMesh* referenceMesh = nullptr;
};
