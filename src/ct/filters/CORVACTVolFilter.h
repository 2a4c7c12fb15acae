#pragma once
// Cubic minimum and maximum filters of voxel model files (".rek"), block by
// block: the volume is read, filtered and written in blocks of at most
// `blockSize` slices that overlap by 2r slices, so it is never held whole.
// The cube of edge 2r + 1 is reached in 2 + ceil(log2 r) passes of an
// eight-sample stencil whose step doubles (erosion and dilation by
// logarithmic decomposition of the box); the faces of the window use
// coordinates clamped into the window, the interior precomputed linear
// offsets. The result at each voxel is the extreme over the cube clipped to
// the window; voxels outside the window keep their input values.
//
// Before a block is filtered, the voxels of an optional list are set to one
// value (the morphological filter deletes small particles that way).
//
// Windows are half-open voxel boxes [x0, x1) x [y0, y1) x [z0, z1); dialogs
// show inclusive ends. The output has the 2048 header bytes of the input and
// is written to a temporary file beside it, renamed over the output when the
// run succeeded; input and output must be different files.
//
// User-interface thread; the passes over a block run in parallel.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/CORVABase.h"
#include "ct/filters/CTReplacingFile.h"
#include "ct/images/CORVACTVolume.h"
#include "ct/images/CTFile.h"

class CORVACTVolFilter : public CORVABase {
public:
    static constexpr int DefaultBlockSize = 200;
    static constexpr const char* FileFilter = "Voxelmodel (*.rek)";
    static constexpr const char* FilePattern = "*.rek";
    static constexpr const char* AskTitle = "Filter Voxelmodel";
    static constexpr const char* OutputSuffix = "_out.rek";

    CORVACTVolFilter();
    ~CORVACTVolFilter() override;
    CORVACTVolFilter(const CORVACTVolFilter&) = delete;
    CORVACTVolFilter& operator=(const CORVACTVolFilter&) = delete;

    // True when the candidate value is to replace the current one.
    virtual bool IsPreferred(const uint16_t* candidate, const uint16_t* current) const = 0;

    // Filters the window of the input file into the output file with radius
    // r (cube edge 2r + 1); the voxels of `voxelList` (x, y, z triples in
    // volume indices) get `value` before filtering. 0, or -1 (output left as
    // it was).
    int FilterFile(const std::string& inputPath, const std::string& outputPath, int x0, int x1, int y0, int y1, int z0,
                   int z1, int radius, int blockSize, const std::vector<uint16_t>& voxelList, uint16_t value);

    // Opens the input and reads its header; with an output path, creates the
    // temporary output beside it and writes the input's header. 0 or -1.
    int OpenFiles(const std::string& inputPath, const std::string& outputPath);
    // Closes both files (a temporary output that was not committed is
    // removed), empties the input and work buffers; returns the code.
    int Finish(int code);
    void CloseFiles();

    // Filters the window's part inside the block that starts at slice
    // `firstSlice`; returns the buffer holding the result.
    CORVACTVolume* FilterBlock(int firstSlice);
    // The stencil of the iteration (eight triples dx, dy, dz); returns its step.
    int MakeStencil(int iteration, int32_t stencil[24]) const;
    // One stencil over one box of block-relative voxels. The clamped mode
    // clamps every sample into the filter window (block-relative); the fast
    // mode runs on linear offsets and requires the stencil to stay inside
    // the window, which the caller's box guarantees.
    void FilterPart(CORVACTVolume* source, CORVACTVolume* destination, const int32_t stencil[24], bool clamped, int x0,
                    int x1, int y0, int y1, int z0, int z1);

    // The command: file dialog, parameter dialog, FilterFile.
    void FilterVoxelModel();
    // Asks for the input file; the output is the input up to its last "."
    // followed by "_out.rek". An existing output is replaced only when the
    // user agrees. 0, or -1 on cancel.
    int AskFilterFiles(std::string& inputPath, std::string& outputPath);
    // Width, height, slices and the threshold (0 ... 1) of a voxel model
    // file. 0, or -1 when it cannot be opened.
    int ReadVoxelModelInfo(const std::string& path, int& width, int& height, int& slices, float& threshold);

    // Reference version of FilterBlock: the whole cube visited per voxel.
    CORVACTVolume* FilterBlockDirect(int firstSlice);
    // Passes needed for the radius: 2 for r = 1, then one more per doubling.
    int GetIterationCount() const;
    // 65535 inside the input buffer shrunk by 10 voxels on every side, 0 elsewhere.
    CORVACTVolume* FillTestCube();

    // ---- state (public for the tests and the commands) ----
    int32_t m_nSlices = 0;
    int32_t m_nHeight = 0;
    int32_t m_nWidth = 0;
    int32_t m_nBlockSlices = 0;
    int32_t m_nRadius = 0;
    int32_t m_nBytesPerValue = 2;
    int32_t m_nX0 = 0, m_nX1 = 0, m_nY0 = 0, m_nY1 = 0, m_nZ0 = 0, m_nZ1 = 0;
    CORVACTVolume m_Input;
    CORVACTVolume m_Work;
    CORVACTVolume m_Overlap;
    CTFilePtr m_InputFile;
    bool m_bInputOpen = false;
    CTReplacingFile m_Output;
    bool m_bOutputOpen = false;
    std::vector<uint8_t> m_Header;
    std::string m_strOutputPath;

    // Block-relative clamp box of the current block's window (z), set by
    // FilterBlock for FilterPart.
    int32_t m_nClampZ0 = 0, m_nClampZ1 = 0;

protected:
    // The reduction of one part over eight samples per voxel, by kind.
    virtual void ReducePart(const uint16_t* source, uint16_t* destination, const int64_t offsets[8], int width,
                            int height, int x0, int x1, int y0, int y1, int z0, int z1) const = 0;
    virtual void ReducePartClamped(const uint16_t* source, uint16_t* destination, const int32_t stencil[24], int width,
                                   int height, const int clampLo[3], const int clampHi[3], int x0, int x1, int y0,
                                   int y1, int z0, int z1) const = 0;
};

// Keeps the smaller value: erosion of bright material.
class CORVACTMinFilter : public CORVACTVolFilter {
public:
    bool IsPreferred(const uint16_t* candidate, const uint16_t* current) const override
    {
        return *candidate < *current;
    }

protected:
    void ReducePart(const uint16_t* source, uint16_t* destination, const int64_t offsets[8], int width, int height,
                    int x0, int x1, int y0, int y1, int z0, int z1) const override;
    void ReducePartClamped(const uint16_t* source, uint16_t* destination, const int32_t stencil[24], int width,
                           int height, const int clampLo[3], const int clampHi[3], int x0, int x1, int y0, int y1,
                           int z0, int z1) const override;
};

// Keeps the larger value: dilation of bright material.
class CORVACTMaxFilter : public CORVACTVolFilter {
public:
    bool IsPreferred(const uint16_t* candidate, const uint16_t* current) const override
    {
        return *candidate > *current;
    }

protected:
    void ReducePart(const uint16_t* source, uint16_t* destination, const int64_t offsets[8], int width, int height,
                    int x0, int x1, int y0, int y1, int z0, int z1) const override;
    void ReducePartClamped(const uint16_t* source, uint16_t* destination, const int32_t stencil[24], int width,
                           int height, const int clampLo[3], const int clampHi[3], int x0, int x1, int y0, int y1,
                           int z0, int z1) const override;
};

// The blocks of a filter run: block k reads slices [readFirst, readEnd) and
// writes [writeFirst, writeEnd). Empty when the radius does not fit the
// block size while the volume needs more than one block.
struct CTFilterBlock {
    int readFirst = 0;
    int readEnd = 0;
    int writeFirst = 0;
    int writeEnd = 0;
};
std::vector<CTFilterBlock> ComputeFilterBlocks(int slices, int radius, int blockSize);
