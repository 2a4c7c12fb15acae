/*
 * Scans numbers and lines from a text file through a sliding 1 MiB window, and adds read points to
 * a cloud while resetting its derived data. The scanner's unread bytes lie between m_pos and
 * m_end; Ensure moves them to the front and refills behind them, which the number readers request
 * before parsing so that a number is not cut at the window's edge. The end-of-file flag is never
 * cleared, so a scanner runs through its file once, forwards.
 */
#include "document/ObjectReadSupport.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/CORVAFile.h"
#include "objects/CObjPtCloud.h"

namespace orvena::document {

namespace {

constexpr size_t ScannerBufferSize = size_t{1} << 20;
// Longer than any number a text file of ours holds.
constexpr size_t NumberWindow = 256;

}   // namespace

TextScanner::TextScanner(const InputFile& file, uint64_t start)
    : m_file(file), m_buffer(ScannerBufferSize), m_bufferStart(start)
{
}

void TextScanner::Ensure(size_t wanted)
{
    if (m_end - m_pos >= wanted || m_eof)
        return;
    // Adding the dropped m_pos to m_bufferStart keeps Position() the same: 1000 + 40 becomes 1040
    // + 0.
    if (m_pos > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_pos, m_end - m_pos);
        m_bufferStart += m_pos;
        m_end -= m_pos;
        m_pos = 0;
    }
    while (m_end < m_buffer.size() && m_end - m_pos < wanted) {
        const size_t got = m_file.ReadSomeAt(m_bufferStart + m_end, m_buffer.data() + m_end, m_buffer.size() - m_end);
        if (got == 0) {
            m_eof = true;
            break;
        }
        m_end += got;
    }
}

bool TextScanner::SkipSpace()
{
    for (;;) {
        while (m_pos < m_end && IsSpace(m_buffer[m_pos]))
            ++m_pos;
        if (m_pos < m_end)
            return true;
        if (m_eof)
            return false;
        Ensure(1);
    }
}

bool TextScanner::NextInt(int& value)
{
    if (!SkipSpace())
        return false;
    Ensure(NumberWindow);
    const char* begin = m_buffer.data() + m_pos;
    const char* p = begin;
    // On failure m_pos stays at the offending characters, so another reader can still take them;
    // the white space before them is already consumed.
    if (!ScanInt(p, m_buffer.data() + m_end, value))
        return false;
    m_pos += static_cast<size_t>(p - begin);
    return true;
}

bool TextScanner::NextFloat(float& value)
{
    if (!SkipSpace())
        return false;
    Ensure(NumberWindow);
    const char* begin = m_buffer.data() + m_pos;
    const char* p = begin;
    if (!ScanFloat(p, m_buffer.data() + m_end, value))
        return false;
    m_pos += static_cast<size_t>(p - begin);
    return true;
}

bool TextScanner::NextLine(std::string& line)
{
    line.clear();
    bool any = false;
    for (;;) {
        if (m_pos == m_end) {
            if (m_eof)
                return any;
            Ensure(1);
            continue;
        }
        any = true;
        const char* begin = m_buffer.data() + m_pos;
        const char* newline = static_cast<const char*>(std::memchr(begin, '\n', m_end - m_pos));
        const size_t n = newline ? static_cast<size_t>(newline - begin) : m_end - m_pos;
        // Bytes beyond MaxLineLength are dropped but still consumed, so the next call starts on
        // the following line.
        const size_t room = LineReader::MaxLineLength - std::min(line.size(), LineReader::MaxLineLength);
        line.append(begin, std::min(n, room));
        if (newline) {
            m_pos += n + 1;
            return true;
        }
        m_pos = m_end;
    }
}

bool OpenRecordFile(CORVAFile& file, const std::string& path)
{
    // The error_code overload turns a failed lookup into false instead of an exception.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    return file.Open(path, CORVAFile::modeRead);
}

void AppendCloudPoints(CObjPtCloud& cloud, const std::vector<CORVAPt>& points)
{
    // With nothing added, the search grids, average distance and centre still fit the points and
    // are kept.
    if (points.empty())
        return;
    cloud.m_vPoints.insert(cloud.m_vPoints.end(), points.begin(), points.end());
    cloud.DeleteSearchGrids();
    cloud.m_fAvgPointDistance = -1.0f;
    cloud.m_bCenterValid = 0;
}

void AppendCloudPointsAndBox(CObjPtCloud& cloud, const std::vector<CORVAPt>& points)
{
    AppendCloudPoints(cloud, points);
    cloud.ComputeBoundingBox();
}

}   // namespace orvena::document
