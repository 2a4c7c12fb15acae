#pragma once
// Block-wise meshing of a voxel model file (".rek") into one triangle mesh of
// the material surface.
//
// The file is read in slabs of slices ("blocks": 48, or one for small files),
// each read and triangulated by marching cubes on one thread, the blocks in
// parallel.
// Neighbouring blocks share the slice plane where one ends and the next
// begins; their meshes are welded there. Before triangulating, the grey values
// around every cube that crosses the threshold can be corrected by a local
// threshold (subvoxel depth above 0): the mid-range of the neighbourhood's
// darkest and brightest values is shifted onto the global threshold, and a
// voxel's refined value is the mean over all cubes whose neighbourhood holds
// it. Blocks read a margin of 2 * depth - 1 slices beyond their mesh range so
// that every refined value equals the one of a single pass over the file.
//
// Block meshes are merged in block order after all blocks are done, so the
// output mesh does not depend on the thread count or on thread timing.
//
// Use: construct, set the parameters, call MeshVolumeFile once.

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/CORVABase.h"

class CObjTriMesh;

class CORVACTMeshing : public CORVABase {
public:
    // Raised by MeshVolumeFile after the block loop when a block was
    // cancelled (a reduction that reported failure).
    class CCancelCalculationException {};
    // Raised by MeshVolumeFile after the block loop when a block failed with
    // an unexpected error.
    class CMeshingError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // One slab of slices with its voxel records (CCTMeshBlock.h).
    class CCTMeshBlock;

    // Half-open slice range [first, second) of the file.
    struct SliceRange {
        int32_t start = 0;
        int32_t end = 0;
        bool operator==(const SliceRange&) const = default;
    };

    // Contents of a voxel model file's header as the mesher uses them.
    struct VolumeHeader {
        int width = 0;
        int height = 0;
        int bytesPerValue = 0;
        int numSlices = 0;
        float pixelSize = 0.0f;       // millimetres
        float sliceDistance = 0.0f;   // millimetres
    };

    static constexpr int MaxBlocks = 48;
    // The planned memory budget in megabytes (only logged).
    static constexpr float BufferMegabytes = 4000.0f;
    // Corner values are kept at least this far from the threshold.
    static constexpr float MinCornerDistance = 0.003f;
    // Block points within this factor times the slice distance of a point of
    // the mesh on a shared slice plane are welded to it.
    static constexpr float WeldFactor = 0.0015f;

    CORVACTMeshing();
    ~CORVACTMeshing() override;

    // Meshes the voxel model file at `path` at `threshold` (0 to 1 of the
    // largest grey value) into `mesh` (empty), the volume's first voxel at
    // (xMin, yMin, zMin) millimetres. 0 done; -1 when the file cannot be
    // opened, its header or size is wrong, it has fewer than 2 slices, or a
    // block's slices cannot be allocated or read (what was merged stays).
    // Throws CCancelCalculationException or CMeshingError after the block
    // loop when a block reported one.
    int MeshVolumeFile(const std::string& path, float threshold, float xMin, float yMin, float zMin, CObjTriMesh& mesh);

    // Reads the 2048-byte header at the file's current position and checks
    // the file size; the position stays behind the header. 0 or -1.
    int ReadVolumeHeader(std::FILE* file, VolumeHeader& header);

    // Fills the read and mesh ranges of the blocks; returns the block count.
    int PlanBlocks(int numProcs, int numSlices, int maxSlicesInMemory, std::vector<SliceRange>& readRanges,
                   std::vector<SliceRange>& meshRanges);

    // Welds `block` onto `total`: block points below lower + c or above
    // upper - c (c = WeldFactor * slice distance) take the index of the
    // nearest point of `total` within c on the planes z = lower or
    // z = upper; the others are appended. Then the block's triangles follow.
    void MergeBlockMesh(CObjTriMesh& total, const CObjTriMesh& block, float lowerZ, float upperZ, float sliceDistance);

    // Parameters, set between construction and MeshVolumeFile.
    int32_t m_nSubvoxelDepth = 0;          // 0: no refinement
    float m_fCalibrationFactor = 1.0f;     // applied to every refined value
    int32_t m_nDarkCount = 0;              // "loc dark mean"
    int32_t m_nBrightCount = 0;            // "loc bright mean"
    float m_fReductionEdgeLength = 0.0f;   // "len"
    float m_fReductionQuality = 0.0f;      // "qual"
    float m_fReductionTolerance = -1.0f;   // "tol"; not above 0: no reduction
    // Blocks the plan aims at (MaxBlocks; 1 meshes the file in one block).
    int m_nBlockCount = MaxBlocks;
    // Threads of the block loop; 0 or less: the default thread count.
    int m_nThreads = 0;

protected:
    // MergeBlockMesh looking for weld partners among the points of `total`
    // from firstCandidate on (the others keep their tags).
    void MergeBlockMeshFrom(CObjTriMesh& total, const CObjTriMesh& block, float lowerZ, float upperZ,
                            float sliceDistance, int32_t firstCandidate);
    // Reduces one block's mesh on the calling worker thread (one part, no
    // progress display, no log); false reports a cancellation. Called only
    // when the reduction tolerance is above 0.
    virtual bool ReduceBlockMesh(const CObjTriMesh& block, CObjTriMesh& reduced);
};
