/*
 * Turns a grid's three needle families and its tool state into flat arrays of 32-bit words and
 * back, and moves those arrays to and from an entry file. Capture fills the arrays through
 * PackNeedles, and Restore puts them back through UnpackNeedles once CheckAgainst has accepted
 * them. Write and ReadRecord are mirror images: the record carries no tags, so a change to the
 * word order in one must be made in the other. The same holds for the cell order shared by
 * PackNeedles and UnpackNeedles, since an offset is tied to its needle only by its place in the
 * walk. ArraysConsistent serves both the file reader and the grid check.
 */
#include "cam/CORVACAMState.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "cam/CORVACAMFile.h"
#include "cam/CORVACAMObjGrid.h"
#include "core/CORVAMonitor.h"

static_assert(std::endian::native == std::endian::little, "snapshot records are read and written in memory order");

namespace {

// Number of cells of a block; 0 for a block that packing skips (an empty or
// negative range). The stride rule is the caller's: a whole-grid capture
// always has a stride at the end of its a range.
int64_t BlockCells(int a0, int a1, int b0, int b1)
{
    if (a1 <= a0 || b1 <= b0)
        return 0;
    // The product needs 64 bits: a block of 70000 x 70000 cells already exceeds a 32-bit int.
    return int64_t{a1 - a0} * int64_t{b1 - b0};
}

// One word more than there are cells, because the leading 0 is stored too: 6 cells take 7 words.
// An empty block takes none, not even that 0.
int64_t OffsetWords(int64_t cells) { return cells > 0 ? cells + 1 : 0; }

// The families in record order: YZ, ZX, XY; each names its a and b range in
// the snapshot's range array (x 0-1, y 2-3, z 4-5).
struct FamilyRanges {
    // Index of the "from" entry in the range array; the matching "to" is the entry after it.
    int a, b;
};
// With the ranges {0, 10, 0, 20, 0, 5}, ZX takes z as a and x as b, which gives 5 x 10 = 50 cells.
constexpr FamilyRanges YZRanges{2, 4}, ZXRanges{4, 0}, XYRanges{0, 2};

int64_t FamilyCells(const int32_t range[6], FamilyRanges f)
{
    return BlockCells(range[f.a], range[f.a + 1], range[f.b], range[f.b + 1]);
}

// Offsets start at 0 and rise by whole segments (two words each) up to the
// segment count; segment ends are finite and ordered.
bool ArraysConsistent(const std::vector<uint32_t>& offsets, const std::vector<uint32_t>& segments, int64_t cells)
{
    if (static_cast<int64_t>(offsets.size()) != OffsetWords(cells))
        return false;
    if (offsets.empty())
        return segments.empty();
    // Because the last offset must equal the segment word count, the ends of a family's two arrays
    // are tied together, and no offset that passes the rising check below can point past the
    // segments.
    if (offsets[0] != 0 || offsets.back() != segments.size())
        return false;
    // Offsets 0, 2, 2, 6 pass as cells with one, no and two segments. The order is tested before
    // the unsigned difference is taken, so that difference can't wrap around.
    for (size_t c = 1; c < offsets.size(); ++c)
        if (offsets[c] < offsets[c - 1] || ((offsets[c] - offsets[c - 1]) & 1u) != 0)
            return false;
    // The word count is even by now, being the sum of even steps, so the loop visits whole lo/hi
    // pairs. A segment with lo equal to hi is accepted.
    for (size_t w = 0; w + 1 < segments.size(); w += 2) {
        const float lo = std::bit_cast<float>(segments[w]);
        const float hi = std::bit_cast<float>(segments[w + 1]);
        if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi)
            return false;
    }
    return true;
}

// Reads one record sequentially, never reserving more than the entry has
// left.
class RecordReader {
public:
    RecordReader(CORVACAMFile& file, int entry) : m_file(file)
    {
        // The header gives the entry's start and, in the next element, its end. If the entry
        // number or the two positions make no sense, m_left stays -1; -1 / 4 is 0 in integer
        // division, so a first read of one or more words fails and AtEnd never holds.
        const std::vector<int64_t>& header = file.GetHeader();
        if (entry >= 0 && entry < file.GetEntryCount() && static_cast<size_t>(entry) + 1 < header.size() &&
            header[static_cast<size_t>(entry)] >= 0 &&
            header[static_cast<size_t>(entry) + 1] >= header[static_cast<size_t>(entry)])
            m_left = header[static_cast<size_t>(entry) + 1] - header[static_cast<size_t>(entry)];
        m_index = entry;
    }

    bool Words(void* buffer, int64_t words)
    {
        // Dividing the bytes left, rather than multiplying the wanted words by 4, keeps an absurd
        // count from overflowing the test.
        if (words < 0 || words > m_left / 4)
            return false;
        if (m_file.ReadEntry(buffer, words * 4, m_index) != 0)
            return false;
        // The entry number goes along only until a read has succeeded; later reads pass -1 to
        // carry on from where the previous one stopped.
        m_index = -1;
        m_left -= words * 4;
        return true;
    }

    template <class T>
    bool Vector(std::vector<T>& out, int64_t words)
    {
        static_assert(sizeof(T) == 4);
        // Tested here as well as in Words, because the resize comes first: a negative count would
        // turn into a huge size_t, and a corrupt one would allocate memory before the read is
        // refused.
        if (words < 0 || words > m_left / 4)
            return false;
        out.resize(static_cast<size_t>(words));
        return Words(out.data(), words);
    }

    // Compares bytes, so even one to three stray bytes after the last whole word count as not at
    // the end.
    bool AtEnd() const { return m_left == 0; }

    bool Counted(std::vector<float>& out)
    {
        // The count is signed in the file; a negative one is turned down by Vector.
        int32_t count = 0;
        return Words(&count, 1) && Vector(out, count);
    }

private:
    CORVACAMFile& m_file;
    int m_index = -1;
    int64_t m_left = -1;
};

}   // namespace

// ---- packing -----------------------------------------------------------------------------------

void CORVACAMState::PackNeedles(const std::vector<CORVACAMNeedle>& needles, int a0, int a1, int b0, int b1, int stride,
                                std::vector<uint32_t>& offsets, std::vector<uint32_t>& segments)
{
    // Cleared before the block is tested, so that a skipped block leaves two empty arrays and not
    // the contents of an earlier capture.
    offsets.clear();
    segments.clear();
    const int64_t cells = BlockCells(a0, a1, b0, b1);
    // With a stride below a1, two cells would share an index: at stride 4, a = 4, b = 0 and a = 0,
    // b = 1 both give 4.
    if (cells == 0 || stride < a1 || a0 < 0 || b0 < 0)
        return;
    // A cell past the end of the family gives null and is packed like a needle without segments.
    const auto cellOf = [&](int a, int b) -> const CORVACAMNeedle* {
        const int64_t c = int64_t{a} + int64_t{b} * stride;
        return c < static_cast<int64_t>(needles.size()) ? &needles[static_cast<size_t>(c)] : nullptr;
    };
    offsets.resize(static_cast<size_t>(cells + 1));
    // One pass: most needles hold one segment, so two words per cell is
    // reserved up front and the array rarely grows.
    segments.reserve(static_cast<size_t>(2 * cells));
    size_t o = 0;
    offsets[o++] = 0;
    for (int a = a0; a < a1; ++a)
        for (int b = b0; b < b1; ++b) {
            if (const CORVACAMNeedle* needle = cellOf(a, b))
                for (const CORVACAMSegment& s : needle->segments)
                    segments.insert(segments.end(), {std::bit_cast<uint32_t>(s.lo), std::bit_cast<uint32_t>(s.hi)});
            // Written for empty and absent needles too, since the reader finds a cell by counting.
            // Four cells with 1, 0, 2 and 1 segments give the offsets 0, 2, 2, 6, 8.
            offsets[o++] = static_cast<uint32_t>(segments.size());
        }
}

void CORVACAMState::UnpackNeedles(std::vector<CORVACAMNeedle>& needles, int a0, int a1, int b0, int b1, int stride,
                                  const std::vector<uint32_t>& offsets, const std::vector<uint32_t>& segments)
{
    const int64_t cells = BlockCells(a0, a1, b0, b1);
    // The loop reads offsets[o + 1] for its last cell, so the array must hold exactly one word
    // more than the block has cells. Otherwise no needle is touched.
    if (cells == 0 || stride < a1 || a0 < 0 || b0 < 0 || static_cast<int64_t>(offsets.size()) != cells + 1)
        return;
    size_t o = 0;
    // o advances in the loop header, so a cell skipped by the continue still uses up its offset
    // and the later cells stay aligned.
    for (int a = a0; a < a1; ++a)
        for (int b = b0; b < b1; ++b, ++o) {
            const int64_t c = int64_t{a} + int64_t{b} * stride;
            if (c >= static_cast<int64_t>(needles.size()))
                continue;
            CORVACAMNeedle& needle = needles[static_cast<size_t>(c)];
            needle.segments.clear();
            needle.changed = 0;
            // The end is cut to the segment array, and the loop takes a pair only if both words
            // lie before it. Offsets 2 and 6 yield the pairs at words 2 and 4.
            const size_t end = std::min<size_t>(offsets[o + 1], segments.size());
            for (size_t w = offsets[o]; w + 2 <= end; w += 2)
                needle.segments.push_back(
                    CORVACAMSegment{std::bit_cast<float>(segments[w]), std::bit_cast<float>(segments[w + 1]), 0});
        }
}

// ---- capture and restore -------------------------------------------------------------------------

void CORVACAMState::Capture(const CORVACAMObjGrid& grid, int point, int section, int pointInSection)
{
    m_nPoint = point;
    m_nSection = section;
    m_nPointInSection = pointInSection;
    m_fToolRadius = grid.m_fToolRadius;
    std::copy(grid.m_fPos, grid.m_fPos + 3, m_fToolPos);
    m_fAngle = grid.m_fAngle;
    // Full ranges make each family's stride equal to the end of its a range, as PackNeedles
    // requires. In XY with m_nX = 3, the needle x = 2, y = 1 is cell 2 + 1 x 3 = 5.
    const int32_t range[6] = {0, grid.m_nX, 0, grid.m_nY, 0, grid.m_nZ};
    std::copy(range, range + 6, m_nRange);
    PackNeedles(grid.m_vXY, 0, grid.m_nX, 0, grid.m_nY, grid.m_nX, m_vOffsetsXY, m_vSegmentsXY);
    PackNeedles(grid.m_vYZ, 0, grid.m_nY, 0, grid.m_nZ, grid.m_nY, m_vOffsetsYZ, m_vSegmentsYZ);
    PackNeedles(grid.m_vZX, 0, grid.m_nZ, 0, grid.m_nX, grid.m_nZ, m_vOffsetsZX, m_vSegmentsZX);
}

int CORVACAMState::CheckAgainst(const CORVACAMObjGrid& grid) const
{
    const int32_t counts[3] = {grid.m_nX, grid.m_nY, grid.m_nZ};
    for (int axis = 0; axis < 3; ++axis) {
        const int32_t from = m_nRange[2 * axis], to = m_nRange[2 * axis + 1];
        // The upper ends are exclusive, so "to" may equal the needle count, and "from" equal to
        // "to" is a valid empty range.
        if (from < 0 || to < from || to > counts[axis])
            return -1;
    }
    // Besides the snapshot's own arrays, this checks that the grid's needle vector has the size
    // its counts promise.
    const auto fits = [&](FamilyRanges f, const std::vector<uint32_t>& offsets, const std::vector<uint32_t>& segments,
                          size_t familySize, int64_t familyCount) {
        return static_cast<int64_t>(familySize) == familyCount &&
               ArraysConsistent(offsets, segments, FamilyCells(m_nRange, f));
    };
    const int64_t nx = grid.m_nX, ny = grid.m_nY, nz = grid.m_nZ;
    if (!fits(XYRanges, m_vOffsetsXY, m_vSegmentsXY, grid.m_vXY.size(), nx * ny) ||
        !fits(YZRanges, m_vOffsetsYZ, m_vSegmentsYZ, grid.m_vYZ.size(), ny * nz) ||
        !fits(ZXRanges, m_vOffsetsZX, m_vSegmentsZX, grid.m_vZX.size(), nz * nx))
        return -1;
    // ReadRecord takes the tool values over without looking at them, so a NaN or infinity from a
    // file is caught here.
    if (!std::isfinite(m_fToolRadius) || !std::isfinite(m_fAngle) || !std::isfinite(m_fToolPos[0]) ||
        !std::isfinite(m_fToolPos[1]) || !std::isfinite(m_fToolPos[2]))
        return -1;
    return 0;
}

void CORVACAMState::Restore(CORVACAMObjGrid& grid, int& point, int& section, int& pointInSection, int full) const
{
    // Checked before the first assignment, as the outputs and the grid would otherwise be half
    // replaced. A default snapshot has empty ranges and passes on a consistent grid: it then sets
    // the tool state and leaves the needles alone.
    if (CheckAgainst(grid) != 0)
        return;
    point = m_nPoint;
    section = m_nSection;
    pointInSection = m_nPointInSection;
    grid.m_fToolRadius = m_fToolRadius;
    std::copy(m_fToolPos, m_fToolPos + 3, grid.m_fPos);
    grid.m_fAngle = m_fAngle;
    // The next move starts where the tool stood, as it did on the first run.
    grid.m_nPrevPos = m_nPoint > 0 ? 1 : 0;
    const int32_t* r = m_nRange;
    UnpackNeedles(grid.m_vXY, r[0], r[1], r[2], r[3], grid.m_nX, m_vOffsetsXY, m_vSegmentsXY);
    UnpackNeedles(grid.m_vYZ, r[2], r[3], r[4], r[5], grid.m_nY, m_vOffsetsYZ, m_vSegmentsYZ);
    UnpackNeedles(grid.m_vZX, r[4], r[5], r[0], r[1], grid.m_nZ, m_vOffsetsZX, m_vSegmentsZX);
    if (full) {
        grid.m_vSlabs.clear();
        grid.m_vChangedCorners.clear();
    } else if (m_fChangedBox[0] < m_fChangedBox[1]) {
        // The two opposite corners, minimum and maximum, are enough to span the box.
        grid.AddChangedCorner(m_fChangedBox[0], m_fChangedBox[2], m_fChangedBox[4]);
        grid.AddChangedCorner(m_fChangedBox[1], m_fChangedBox[3], m_fChangedBox[5]);
    }
}

// ---- entry file records -------------------------------------------------------------------------

int64_t CORVACAMState::GetWordCount(const std::vector<float>& zHeight, const std::vector<float>& removal,
                                    const std::vector<float>& loadBottom, const std::vector<float>& loadSide) const
{
    // The 4 stands for the count words of the diagram windows. A snapshot with empty ranges and
    // empty windows comes to 14 + 4 = 18 words.
    return HeadWords +
           static_cast<int64_t>(m_vOffsetsYZ.size() + m_vSegmentsYZ.size() + m_vOffsetsZX.size() +
                                m_vSegmentsZX.size() + m_vOffsetsXY.size() + m_vSegmentsXY.size()) +
           4 + static_cast<int64_t>(zHeight.size() + removal.size() + loadBottom.size() + loadSide.size());
}

int CORVACAMState::Write(CORVACAMFile& file, const std::vector<float>& zHeight, const std::vector<float>& removal,
                         const std::vector<float>& loadBottom, const std::vector<float>& loadSide) const
{
    uint32_t head[HeadWords];
    head[0] = std::bit_cast<uint32_t>(m_nPoint);
    head[1] = std::bit_cast<uint32_t>(m_nSection);
    head[2] = std::bit_cast<uint32_t>(m_nPointInSection);
    head[3] = std::bit_cast<uint32_t>(m_fToolRadius);
    for (int k = 0; k < 3; ++k)
        head[4 + k] = std::bit_cast<uint32_t>(m_fToolPos[k]);
    head[7] = std::bit_cast<uint32_t>(m_fAngle);
    for (int k = 0; k < 6; ++k)
        head[8 + k] = std::bit_cast<uint32_t>(m_nRange[k]);
    // Word 1 opens the entry on its own, so that FindEntry reads it.
    if (file.WriteEntry(head, 4, 1) != 0 || file.WriteEntry(head + 1, 4 * (HeadWords - 1), 0) != 0)
        return -1;
    // Generic because it writes both the uint32_t arrays and the float windows; sizes go to
    // WriteEntry in bytes.
    const auto words = [&](const auto& v) {
        return file.WriteEntry(v.data(), static_cast<int64_t>(v.size()) * 4, 0) == 0;
    };
    const auto counted = [&](const std::vector<float>& v) {
        const int32_t count = static_cast<int32_t>(v.size());
        return file.WriteEntry(&count, 4, 0) == 0 && words(v);
    };
    // Written without counts: the reader works out the number of offsets from the ranges in the
    // head and the number of segment words from the last offset, so offsets must precede their
    // segments.
    if (!words(m_vOffsetsYZ) || !words(m_vSegmentsYZ) || !words(m_vOffsetsZX) || !words(m_vSegmentsZX) ||
        !words(m_vOffsetsXY) || !words(m_vSegmentsXY))
        return -1;
    if (!counted(zHeight) || !counted(removal) || !counted(loadBottom) || !counted(loadSide))
        return -1;
    return 0;
}

int CORVACAMState::Read(int entry, CORVACAMFile& file) { return ReadRecord(entry, file, nullptr); }

int CORVACAMState::ReadWithDiagrams(int entry, CORVACAMFile& file, std::vector<float>& zHeight,
                                    std::vector<float>& removal, std::vector<float>& loadBottom,
                                    std::vector<float>& loadSide)
{
    // ReadRecord fills the windows one after the other and may still fail at a later one, so the
    // caller's vectors are kept out of it until it succeeds.
    std::vector<float> windows[4];
    if (ReadRecord(entry, file, windows) != 0)
        return -1;
    zHeight = std::move(windows[0]);
    removal = std::move(windows[1]);
    loadBottom = std::move(windows[2]);
    loadSide = std::move(windows[3]);
    return 0;
}

int CORVACAMState::ReadRecord(int entry, CORVACAMFile& file, std::vector<float>* windows)
{
    RecordReader in(file, entry);
    uint32_t head[HeadWords];
    if (!in.Words(head, HeadWords))
        return -1;
    // A fresh snapshot, so after a successful read the changed box is back to its empty default,
    // and a Restore without `full` adds no corners from it.
    CORVACAMState s;
    s.m_nPoint = std::bit_cast<int32_t>(head[0]);
    s.m_nSection = std::bit_cast<int32_t>(head[1]);
    s.m_nPointInSection = std::bit_cast<int32_t>(head[2]);
    s.m_fToolRadius = std::bit_cast<float>(head[3]);
    for (int k = 0; k < 3; ++k)
        s.m_fToolPos[k] = std::bit_cast<float>(head[4 + k]);
    s.m_fAngle = std::bit_cast<float>(head[7]);
    for (int k = 0; k < 6; ++k)
        s.m_nRange[k] = std::bit_cast<int32_t>(head[8 + k]);
    // For y from 0 to 2 and z from 0 to 3, YZ has 6 cells and 7 offset words; a last offset of 12
    // then calls for 12 segment words, that is 6 segments. A family with an empty range reads no
    // words.
    const auto family = [&](FamilyRanges f, std::vector<uint32_t>& offsets, std::vector<uint32_t>& segments) {
        const int64_t cells = FamilyCells(s.m_nRange, f);
        if (!in.Vector(offsets, OffsetWords(cells)))
            return false;
        const int64_t words = offsets.empty() ? 0 : offsets.back();
        return in.Vector(segments, words) && ArraysConsistent(offsets, segments, cells);
    };
    if (!family(YZRanges, s.m_vOffsetsYZ, s.m_vSegmentsYZ) || !family(ZXRanges, s.m_vOffsetsZX, s.m_vSegmentsZX) ||
        !family(XYRanges, s.m_vOffsetsXY, s.m_vSegmentsXY))
        return -1;
    // The windows are read even when unwanted: a record must end exactly
    // at its entry's end, or it is not one that Write produced.
    std::vector<float> scratch[4];
    std::vector<float>* w = windows ? windows : scratch;
    for (int k = 0; k < 4; ++k)
        if (!in.Counted(w[k]))
            return -1;
    if (!in.AtEnd())
        return -1;
    *this = std::move(s);
    return 0;
}

// ---- statistics -------------------------------------------------------------------------------

void CORVACAMState::LogNeedleStatistics(const std::vector<CORVACAMNeedle>& needles, int a0, int a1, int b0, int b1,
                                        int stride, float fullLower, float fullUpper, std::vector<int32_t>& runs)
{
    const int64_t cells = BlockCells(a0, a1, b0, b1);
    if (cells == 0 || stride < a1 || a0 < 0 || b0 < 0)
        return;
    // A skipped block returns before this, leaving the caller's previous runs in place.
    runs.clear();
    int32_t counts[3] = {0, 0, 0};
    // The cell number counts in walking order within the block and is not the needle's index in
    // the family. The -1 matches no class, so the first cell always opens a run.
    int32_t cell = 0, previous = -1;
    for (int a = a0; a < a1; ++a)
        for (int b = b0; b < b1; ++b, ++cell) {
            const int64_t c = int64_t{a} + int64_t{b} * stride;
            int32_t kind = NeedleDeleted;
            if (c < static_cast<int64_t>(needles.size())) {
                const std::vector<CORVACAMSegment>& s = needles[static_cast<size_t>(c)].segments;
                // Full length takes a single segment reaching both limits, with 1e-5 of slack for
                // rounding. A needle split in two counts as cut even if its outer ends reach the
                // limits.
                if (s.size() == 1 && s[0].lo <= fullLower + 1e-5f && s[0].hi >= fullUpper - 1e-5f)
                    kind = NeedleMaxLen;
                else if (!s.empty())
                    kind = NeedleCut;
            }
            ++counts[kind];
            if (kind != previous) {
                runs.push_back(cell);
                runs.push_back(kind);
                previous = kind;
            }
        }
    // Closes the last run and makes the array length odd. It is filled before the monitor is
    // looked up, so the caller gets the runs even when nothing can be logged.
    runs.push_back(cell);
    CORVAMonitor* monitor = GetMonitor();
    if (!monitor)
        return;
    // Indexed by the class value, so the order must follow NeedleClass.
    static const char* const names[3] = {"NEEDLE_MAXLEN", "NEEDLE_CUT", "NEEDLE_DELETED"};
    const size_t pairs = (runs.size() - 1) / 2;
    for (size_t r = 0; r < pairs; ++r) {
        const int32_t first = runs[2 * r];
        // A run ends where the next one starts, and the last ends at the cell count. Classes 0, 0,
        // 1, 1, 2 give the runs 0, 0, 2, 1, 4, 2, 5, logged as [0, 2), [2, 4) and [4, 5).
        const int32_t next = r + 1 < pairs ? runs[2 * r + 2] : runs.back();
        monitor->LogFormat("Range %d = [%d, %d), num = %d, type = %s\n", static_cast<int>(r), first, next, next - first,
                           names[runs[2 * r + 1]]);
    }
    monitor->LogFormat("needles with max len: %d, cut: %d, deleted: %d\n", counts[NeedleMaxLen], counts[NeedleCut],
                       counts[NeedleDeleted]);
}
