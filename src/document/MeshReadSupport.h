#pragma once
// Steps shared by the importer's mesh readers: turning corner lists into
// welded vertices and triangles (binary STL records welded as they are read),
// and decoding fixed-size records in parallel blocks.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/MeshFileSupport.h"

class CObjTriMesh;

namespace orvena::document {

// True when none of the n floats is infinite or not a number.
bool AllFinite(const float* values, size_t n);

// The uint32 at offset 80 of an STL file; bytes missing at the end of a short
// file count as 0.
uint32_t ReadSTLCount(const InputFile& file);

// Appends the corners to the mesh as an indexed mesh: every distinct position
// one vertex (default colour, zero normal, tag 0), numbered in the order of
// first appearance, exact comparison (+0 and -0 are equal); each three
// consecutive corners one triangle, a last incomplete triangle's corners
// become vertices without triangle. releaseCorners is called once the corner
// list is no longer needed, before the triangles are allocated.
void AppendWeldedCorners(const float* corners, size_t nCorners, CObjTriMesh& mesh,
                         const std::function<void()>& releaseCorners);

// Passes progress reports on at most every ProgressInterval seconds, the
// first one only after that long: a scan reads in a fraction of a second,
// and each report lets the user interface repaint while the reading threads
// wait.
class ThrottledProgress {
public:
    static constexpr double ProgressInterval = 0.1;
    explicit ThrottledProgress(std::function<void(int)> report);
    void operator()(int permille);

private:
    std::function<void(int)> m_report;
    double m_last;   // seconds on the steady clock
};

// Reads n binary STL records from offset 84 and appends them as an indexed
// mesh welded like AppendWeldedCorners, each block of records welded while it
// is in the cache; facet normals and attributes are skipped. Reports progress
// as int(i / n x 1000) at multiples of 200 records, throttled as
// ThrottledProgress does. False, with the reason and the mesh unchanged, on a
// read error or a non-finite coordinate.
bool ReadWeldedBinarySTL(const InputFile& file, uint64_t n, CObjTriMesh& mesh, const std::function<void(int)>& progress,
                         std::string& error);

// Reads `count` fixed-size records from `start` in parallel blocks and calls
// decode(record, index) for each; decode returns 0, or a non-zero code to
// report. Returns the smallest failing index with its code (code -1: the
// file ended or could not be read there), or {count, 0} when every record
// decoded. Each record is decoded exactly once; decode must only write what
// belongs to its index.
struct RecordFailure {
    uint64_t index;
    int code;
};
RecordFailure DecodeRecords(const InputFile& file, uint64_t start, uint64_t count, uint64_t stride,
                            const std::function<int(const uint8_t*, uint64_t)>& decode);

// Positions may hold this many triangles' corners: vertex indices are int32.
constexpr uint64_t MaxTrianglesPerRead = (uint64_t{1} << 31) / 3 - 1;

// Grows the vector to `size` elements, storage advised to huge pages when it
// is newly allocated.
template <typename T>
void GrowAdvised(std::vector<T>& v, size_t size)
{
    if (v.capacity() < size) {
        const size_t old = v.size();
        v.reserve(size);
        AdviseHugePages(v.data() + old, (size - old) * sizeof(T));
    }
    v.resize(size);
}

}   // namespace orvena::document
