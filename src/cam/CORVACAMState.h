#pragma once
// A snapshot of the work-piece grid at one path point: the needle contents
// (segment ends only, two 32-bit words per segment, flags dropped) and the
// tool state. Written to and read from the CAM entry file as one record of
// 32-bit little-endian words, or kept in the path object's in-memory buffer
// for backward steps.
//
// Record words: point number, section index, point index in the section;
// tool radius, tool x, y, z, current angle (floats); the six needle ranges;
// then per family YZ, ZX, XY its offsets ((a count) x (b count) + 1 words, no
// count word) and its segments (as many words as the last offset); then the
// four diagram windows Z-Height, Material Removal, Tool Load bottom and side,
// each an int32 count and that many floats. The changed box is not stored.
//
// Packing one needle family block: a from a0 to a1 outer, b from b0 to b1
// inner, cell a + b x stride. Offsets start at 0 and hold the running word
// count after each cell. A block with an empty a or b range, or a stride
// below a1, is skipped (no words at all).
//
// Reading trusts nothing: every count is bounded by the bytes left in the
// entry before anything is reserved, the offsets must rise by whole segments
// from 0 to the segment count, and segment ends must be finite and ordered.
// A record that fails any check reads as -1 and leaves the snapshot as it
// was. CheckAgainst then tells whether the ranges fit a given grid; Restore
// unpacks nothing from a snapshot that does not fit.

#include <cstdint>
#include <vector>

class CORVACAMFile;
class CORVACAMObjGrid;
struct CORVACAMNeedle;

class CORVACAMState {
public:
    // Classes of LogNeedleStatistics.
    enum NeedleClass : int32_t { NeedleMaxLen = 0, NeedleCut = 1, NeedleDeleted = 2 };
    // Words 1 to 14 of a record.
    static constexpr int HeadWords = 14;

    CORVACAMState() = default;
    CORVACAMState(const CORVACAMState&) = default;
    CORVACAMState& operator=(const CORVACAMState&) = default;
    virtual ~CORVACAMState() = default;

    // The whole grid at the given point; the changed box is left as it is.
    void Capture(const CORVACAMObjGrid& grid, int point, int section, int pointInSection);
    // With `full` the grid's surface slabs and changed corners are emptied
    // (the surface is rebuilt as a whole), else a non-empty changed box is
    // added as two changed corners. A snapshot that does not fit the grid
    // changes nothing (the outputs included).
    void Restore(CORVACAMObjGrid& grid, int& point, int& section, int& pointInSection, int full) const;
    // 0 or -1; on -1 the snapshot is unchanged.
    int Read(int entry, CORVACAMFile& file);
    // Also the four diagram windows (replaced only on success).
    int ReadWithDiagrams(int entry, CORVACAMFile& file, std::vector<float>& zHeight, std::vector<float>& removal,
                         std::vector<float>& loadBottom, std::vector<float>& loadSide);
    // One new entry; -1 at the first failed write.
    int Write(CORVACAMFile& file, const std::vector<float>& zHeight, const std::vector<float>& removal,
              const std::vector<float>& loadBottom, const std::vector<float>& loadSide) const;
    // 0 when the ranges lie inside the grid's needle counts and the offset
    // arrays have the sizes the ranges give, else -1.
    int CheckAgainst(const CORVACAMObjGrid& grid) const;
    // The word count of the record Write produces.
    int64_t GetWordCount(const std::vector<float>& zHeight, const std::vector<float>& removal,
                         const std::vector<float>& loadBottom, const std::vector<float>& loadSide) const;

    static void PackNeedles(const std::vector<CORVACAMNeedle>& needles, int a0, int a1, int b0, int b1, int stride,
                            std::vector<uint32_t>& offsets, std::vector<uint32_t>& segments);
    // Every cell of the block first loses its segments; unpacked segments
    // get the flags 0. The caller has checked the arrays against the block.
    static void UnpackNeedles(std::vector<CORVACAMNeedle>& needles, int a0, int a1, int b0, int b1, int stride,
                              const std::vector<uint32_t>& offsets, const std::vector<uint32_t>& segments);
    // Runs of equal class: pairs (cell number, class) where the class
    // changes (and for cell 0), then the cell count; logged per run.
    static void LogNeedleStatistics(const std::vector<CORVACAMNeedle>& needles, int a0, int a1, int b0, int b1,
                                    int stride, float fullLower, float fullUpper, std::vector<int32_t>& runs);

private:
    // Reads the record into a scratch snapshot and takes it over only when
    // every check passed; `windows` (four vectors) or null.
    int ReadRecord(int entry, CORVACAMFile& file, std::vector<float>* windows);

public:
    int32_t m_nPoint = 0;
    int32_t m_nSection = 0;
    int32_t m_nPointInSection = 0;
    float m_fToolRadius = 0.0f;
    float m_fToolPos[3] = {0.0f, 0.0f, 0.0f};
    float m_fAngle = 0.0f;
    // x from, x to, y from, y to, z from, z to (needle indices).
    int32_t m_nRange[6] = {0, 0, 0, 0, 0, 0};
    std::vector<uint32_t> m_vSegmentsYZ, m_vSegmentsZX, m_vSegmentsXY;
    std::vector<uint32_t> m_vOffsetsYZ, m_vOffsetsZX, m_vOffsetsXY;
    // xmin, xmax, ymin, ymax, zmin, zmax; empty while xmin is not below xmax.
    float m_fChangedBox[6] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
};
