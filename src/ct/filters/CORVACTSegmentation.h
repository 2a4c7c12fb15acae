#pragma once
// Small closed regions of material (grey values above a threshold) inside a
// window of a voxel model file (".rek"), found from the iso-surface: the
// cubes of eight neighbouring voxels that straddle the threshold are grouped
// into face-connected parts, and the material side of each part is flooded
// (six neighbours, never through a below-threshold voxel of a surface cube,
// never out of the window) until it is closed or reaches the size limit.
// The voxels of the closed regions come back as a list of (x, y, z) triples
// in volume indices, region by region, parts in the order of their first
// cube (slice, then row, then column).
//
// The file is read two slices at a time, in the voxel indices of the file.
// Windows are half-open [x0, x1) x [y0, y1) x [z0, z1); the threshold is a
// normalised grey value (0 ... 1): a voxel at or below it is below.
//
// User-interface thread; the surface scan runs in parallel with the same
// result for any thread count.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/CORVABase.h"
#include "ct/images/CORVACTVolume.h"
#include "ct/images/CTFile.h"

// One surface cube: its lower corner in voxel indices, its corner code (bit
// k set when corner k lies below the threshold; corners in the order
// (0,0,0), (1,0,0), (1,1,0), (0,1,0), (0,0,1), (1,0,1), (1,1,1), (0,1,1)) and
// its part (-1 while unlabelled).
struct CTSurfaceCube {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    uint8_t code = 0;
    int32_t part = -1;
};

class CORVACTSegmentation : public CORVABase {
public:
    static constexpr const char* FileFilter = "Voxelmodel (*.rek)";
    static constexpr const char* FilePattern = "*.rek";
    static constexpr const char* AskTitle = "Segment Voxelmodel";

    CORVACTSegmentation();
    ~CORVACTSegmentation() override;

    // Appends the voxels of every closed region of fewer voxels than
    // minVolume (mm^3) allows to the list. 0, or -1 when the file cannot be
    // opened, a slice cannot be read or the window holds no voxel.
    int Segment(const std::string& path, int x0, int x1, int y0, int y1, int z0, int z1, float threshold,
                float minVolume, std::vector<uint16_t>& voxelList);

    // The surface cubes of the window in scan order; 0 or -1.
    int BuildSurfaceCubes(float threshold, std::vector<CTSurfaceCube>& cubes);
    // The cubes between two slices (lower at z) of the current file.
    void ScanSlicePair(const CORVACTVolume& lower, int lowerSlice, const CORVACTVolume& upper, int upperSlice, int z,
                       std::vector<CTSurfaceCube>& cubes);
    // Face-connected parts: sets every cube's part and appends one size per part.
    void LabelSurfaceParts(std::vector<CTSurfaceCube>& cubes, std::vector<int32_t>& partSizes);
    // The low-corner and material sets of the labelled cubes.
    void BuildCornerSets(const std::vector<CTSurfaceCube>& cubes);
    // Floods the material side of one part; appends its voxels when it
    // closes with fewer than cubeLimit of them.
    void FillRegion(int part, int surfaceCubes, int cubeLimit, std::vector<uint16_t>& voxelList);
    // BuildCornerSets, then FillRegion for every part in ascending order.
    void FillAllRegions(const std::vector<CTSurfaceCube>& cubes, const std::vector<int32_t>& partSizes, int cubeLimit,
                        std::vector<uint16_t>& voxelList);
    // The limit of a region in voxels: minVolume / (pixel size^2 x slice
    // distance), truncated.
    static int CubeLimit(float minVolume, float pixelSizeMm, float sliceDistanceMm);

    // The command: file dialog, parameter dialog, Segment.
    void SegmentVoxelModel();
    int AskVoxelModelFile(std::string& path);
    int ReadVoxelModelInfo(const std::string& path, int& width, int& height, int& slices, float& threshold);

    // ---- state ----
    int32_t m_nX0 = 0, m_nX1 = 0, m_nY0 = 0, m_nY1 = 0, m_nZ0 = 0, m_nZ1 = 0;
    int32_t m_nWidth = 0, m_nHeight = 0, m_nSlices = 0, m_nBytesPerValue = 2;
    float m_fPixelSizeMm = 0.0f;
    float m_fSliceDistanceMm = 0.0f;
    CTFilePtr m_File;

private:
    int ReadSlice(CORVACTVolume& slice, int index);

    // Below-threshold flags by stored value (65536 or 256 entries).
    std::vector<uint8_t> m_Below;
    // Keys order voxels by x, then y, then z, as the sets visit them.
    std::unordered_set<uint64_t> m_LowCorners;
    std::unordered_map<uint64_t, int32_t> m_Material;
    // The material corners of each part from BuildCornerSets, in key order.
    std::vector<std::vector<uint64_t>> m_PartSeeds;
};
