#pragma once
// One block of the voxel model mesher: a slab of slices with the voxel
// records of the cubes that cross the threshold and of their neighbourhoods.
//
// Corners of a cube at voxel (x, y, z): 0 (0,0,0), 1 (1,0,0), 2 (1,1,0),
// 3 (0,1,0), 4 (0,0,1), 5 (1,0,1), 6 (1,1,1), 7 (0,1,1). Edges: 0 (0-1),
// 1 (1-2), 2 (2-3), 3 (3-0), 4 (4-5), 5 (5-6), 6 (6-7), 7 (7-4), 8 (0-4),
// 9 (1-5), 10 (2-6), 11 (3-7). Every cube edge is owned by one voxel's x, y
// or z edge slot, so each surface vertex is made once per block.

#include <cstdint>
#include <vector>

#include "core/CORVAPt.h"
#include "ct/images/CORVACTVolume.h"
#include "ct/meshing/CORVACTMeshing.h"
#include "objects/CORVAMeshTri.h"

class CObjTriMesh;

class CORVACTMeshing::CCTMeshBlock {
public:
    struct VoxelRecord {
        // Unsigned: a row may hold up to 65535 values.
        uint16_t x = 0;
        uint16_t y = 0;
        uint16_t z = 0;
        uint16_t count = 0;               // refinements the value averages
        float value = 0.0f;               // grey value / largest grey value, refined
        int32_t edge[3] = {-1, -1, -1};   // mesh vertex on the x, y, z edge
    };

    CCTMeshBlock();
    virtual ~CCTMeshBlock();

    // Appends the block's surface to `mesh`.
    void Triangulate(int32_t subvoxelDepth, float calibrationFactor, int32_t darkCount, int32_t brightCount,
                     CObjTriMesh& mesh);
    // Adds one cube's points (tagged with their edge numbers) and triangles,
    // sharing the points of edges that already have one.
    void AppendCube(CObjTriMesh& mesh, int x, int y, int z, const std::vector<CORVAPt>& points,
                    const std::vector<CORVAMeshTri>& triangles);
    // The vertex index of the cube edge, or `candidate` (stored when the edge
    // has none yet).
    int ShareEdgeVertex(int x, int y, int z, int edge, int candidate);
    // Mid-range of the values in grey-value units (-1 for no values): the
    // smallest and largest when both counts are 1, else the means of the
    // darkCount smallest and brightCount largest (at most (n - 1) / 2 each).
    static float LocalThreshold(std::vector<uint16_t>& values, int32_t darkCount, int32_t brightCount);
    // The eight corner values of the cube's records; -1 when one is missing.
    int GetCornerValues(int x, int y, int z, float values[8]) const;

    CORVACTVolume m_Volume;    // the block's slices, 16-bit values
    float m_fOrigin[3] = {};   // millimetres
    float m_fPixelSize = 1.0f;
    float m_fSliceDistance = 1.0f;
    int32_t m_nFirstReadSlice = 0;   // in the file
    int32_t m_nMeshStart = 0;        // relative to the first read slice
    int32_t m_nMeshEnd = 0;
    float m_fThreshold = 0.0f;
    std::vector<VoxelRecord> m_vVoxels;
    std::vector<int32_t> m_vIndexMap;   // per voxel; -1: no record
    // The slab shape the map was laid out for.
    int m_nMapWidth = 0;
    int m_nMapHeight = 0;
    bool m_bLog = false;
};
