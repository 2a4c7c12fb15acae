#pragma once
// Pieces shared by the point-cloud, scan-grid and other object readers of the
// importer: whitespace-separated number scanning across lines, the packing of
// raster positions into tags, and appending read points to a cloud.

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/CORVAPt.h"
#include "document/MeshFileSupport.h"

class CObjPtCloud;
class CORVAFile;

namespace orvena::document {

// Runs a reader body; a count the machine cannot hold ends the read (with
// the reader's failure value), never the program.
template <typename Body, typename FailFn>
int GuardedRead(Body&& body, FailFn&& fail)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return fail("Not enough memory to read the file");
    } catch (const std::length_error&) {
        return fail("Not enough memory to read the file");
    }
}

// A line split off at its LF, without the CR before it when the file has
// CR LF line ends; a line without that CR comes back as it is.
inline std::string_view StripCarriageReturn(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

// Reads a text file as fscanf does: numbers separated by any white space,
// lines not mattering, a number ending where its characters end (so "1.5x"
// gives 1.5 and then fails at "x"). Whole lines can be taken too, for the
// lines before a block of numbers.
class TextScanner {
public:
    explicit TextScanner(const InputFile& file, uint64_t start = 0);

    bool NextInt(int& value);
    bool NextFloat(float& value);
    // The rest of the current line (without its '\n'; at most
    // LineReader::MaxLineLength bytes kept); false at the end of the file.
    bool NextLine(std::string& line);
    // File offset of the next unread byte.
    uint64_t Position() const { return m_bufferStart + m_pos; }

private:
    // Skips white space; false at the end of the file.
    bool SkipSpace();
    // Makes at least `wanted` bytes (or the rest of the file) contiguous at m_pos.
    void Ensure(size_t wanted);

    const InputFile& m_file;
    std::vector<char> m_buffer;
    uint64_t m_bufferStart;   // file offset of m_buffer[0]
    size_t m_pos = 0;
    size_t m_end = 0;
    bool m_eof = false;
};

// Raster position of an ordered scan: row in the high, column in the low 16
// bits, written as the int32 tags and raster sizes hold them.
inline int32_t PackRaster(uint32_t row, uint32_t column)
{
    return static_cast<int32_t>((row << 16) | (column & 0xFFFFu));
}

// Opens a regular file for reading as a record file; false for anything else
// (a folder, a pipe that would block the open, a device) and for a file that
// does not open.
bool OpenRecordFile(CORVAFile& file, const std::string& path);

// Appends points to a cloud and drops what its caches knew.
void AppendCloudPoints(CObjPtCloud& cloud, const std::vector<CORVAPt>& points);
// AppendCloudPoints, then the cloud's bounding box computed anew.
void AppendCloudPointsAndBox(CObjPtCloud& cloud, const std::vector<CORVAPt>& points);

// A point at the position with the readers' defaults (zero normal, default
// colour, tag 0).
inline CORVAPt MakePoint(float x, float y, float z, int32_t tag = 0)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.tag = tag;
    return p;
}

}   // namespace orvena::document
