#pragma once
// Building blocks of the mesh and cloud file readers and writers of the
// importer and exporter: bounded reading of binary files and of text lines,
// number scanning with the C library's formatted-input rules, exact welding of
// vertex positions, fast number formatting, and writing through a temporary
// file that is renamed over the target only when every byte got there.
//
// Numbers are always read and written with a decimal point: the process keeps
// the C library's "C" locale (see NumericLocale).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace orvena::document {

// ---- reading ---------------------------------------------------------------------

// A regular file opened for reading (other programs may read and write it
// meanwhile). Reads at explicit offsets, so several threads may read at once.
class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // False for a missing or unreadable file and for anything that is not a
    // regular file (folders, pipes, devices).
    bool Open(const std::filesystem::path& path);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    // Length in bytes at the time of opening.
    uint64_t Length() const { return m_length; }
    // Exactly n bytes at the offset; false when the file ends first or the
    // read fails.
    bool ReadAt(uint64_t offset, void* buffer, size_t n) const;
    // Up to n bytes at the offset; the number read (0 at the end or on an error).
    size_t ReadSomeAt(uint64_t offset, void* buffer, size_t n) const;

private:
    int m_fd = -1;
    uint64_t m_length = 0;
};

// Sequential buffered reading from a start offset.
class SequentialReader {
public:
    explicit SequentialReader(const InputFile& file, uint64_t start = 0, size_t bufferSize = size_t{1} << 20);

    // Exactly n bytes; false (position at the end) when the file ends first.
    bool Read(void* out, size_t n);
    // Points at the next n bytes (n at most the buffer size) and moves past
    // them; null when the file ends first.
    const uint8_t* Take(size_t n);
    uint64_t Position() const { return m_filePos - (m_end - m_begin); }
    uint64_t BytesLeft() const;

private:
    bool Fill(size_t wanted);

    const InputFile& m_file;
    std::vector<uint8_t> m_buffer;
    size_t m_begin = 0;
    size_t m_end = 0;
    uint64_t m_filePos;   // file offset of m_buffer[m_end]
};

// Lines of a text file from a start offset. A line ends at '\n', which is not
// part of it ('\r' before it is: callers trim); the last line of a file may
// lack it. A line longer than MaxLineLength is cut there and the rest of it
// skipped, so a garbage file cannot make the reader hold it whole.
class LineReader {
public:
    static constexpr size_t MaxLineLength = size_t{1} << 20;

    explicit LineReader(const InputFile& file, uint64_t start = 0);
    // False at the end of the file.
    bool Next(std::string_view& line);
    // File offset just past the line last returned.
    uint64_t Position() const { return m_position; }

private:
    bool Refill();

    const InputFile& m_file;
    std::vector<char> m_buffer;
    size_t m_begin = 0;
    size_t m_end = 0;
    uint64_t m_filePos;   // file offset of m_buffer[m_end]
    uint64_t m_position;
    bool m_eof = false;
    bool m_skipRest = false;   // dropping the rest of a line that was cut
};

// ---- text scanning ---------------------------------------------------------------

// ' ', '\t', '\n', '\v', '\f' and '\r', as isspace in the "C" locale.
inline bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
std::string_view TrimLeft(std::string_view s);
std::string_view Trim(std::string_view s);
std::string ToLower(std::string_view s);

// One number as strtof / strtol read it at `p`, leading white space skipped:
// optional sign, decimal or hexadecimal digits, "inf" and "nan" (floats).
// On success `p` moves past the number. An integer outside the int range
// reads as INT_MIN or INT_MAX.
bool ScanFloat(const char*& p, const char* end, float& value);
bool ScanInt(const char*& p, const char* end, int& value);

// sscanf for the conversions "%f" (float*) and "%d" (int*): white space in
// the format matches any run of white space in the text (none included),
// other characters must match exactly, and scanning stops at the first
// mismatch. Returns the number of values stored (0 where sscanf would
// return EOF).
struct ScanTarget {
    bool isFloat;
    void* value;
};
int ScanFormatted(std::string_view text, std::string_view format, const ScanTarget* targets, int count);

template <typename... T>
int ScanF(std::string_view text, std::string_view format, T*... values)
{
    static_assert(((std::is_same_v<T, float> || std::is_same_v<T, int>) && ...), "only %f and %d");
    const ScanTarget targets[] = {ScanTarget{std::is_same_v<T, float>, values}...};
    return ScanFormatted(text, format, targets, static_cast<int>(sizeof...(T)));
}

// ---- welding -------------------------------------------------------------------------

// For each of `count` positions (x, y, z floats at xyz[3 i]) the smallest index
// whose position is exactly equal (float comparison: +0 and -0 meet). The
// positions must be finite. Runs on `threads` threads; the result does not
// depend on their number.
void FindFirstEqualPositions(const float* xyz, size_t count, int threads, std::vector<uint32_t>& first);

// Numbers the distinct positions in the order of their first occurrence, the
// numbering a sequential pass produces that gives each new position the next
// number. In: `first` as FindFirstEqualPositions leaves it (fewer than 2^31
// entries). Out: the same vector holds each entry's number, and
// firstOccurrence the first occurrence of each number.
void NumberFirstOccurrences(std::vector<uint32_t>& first, int threads, std::vector<uint32_t>& firstOccurrence);

// ---- writing ---------------------------------------------------------------------

// Writes a file through a temporary file in the target's folder that is
// renamed over the target by Commit. Until then, and whenever a write fails,
// the previous file stays as it was; the temporary file is removed by Abort
// and by the destructor of an uncommitted writer. A target that is a
// symbolic link is written through to the file it names.
class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the temporary file; false (and the reason in Error) when the
    // folder does not take it.
    bool Open(const std::filesystem::path& target);
    bool IsOpen() const { return m_fd >= 0; }
    // The file being written, as its readers will see it.
    const std::filesystem::path& Target() const { return m_target; }

    // Buffered writes. A failure is sticky: later writes do nothing and
    // Commit fails.
    void Write(const void* data, size_t n);
    void Append(std::string_view text) { Write(text.data(), text.size()); }
    void WriteInt32(int32_t value) { WritePod(value); }
    void WriteUInt32(uint32_t value) { WritePod(value); }
    void WriteUInt16(uint16_t value) { WritePod(value); }
    void WriteFloat(float value) { WritePod(value); }
    void WriteByte(uint8_t value) { WritePod(value); }
    // Text the way the original platform's text files had it: every "\n"
    // of the text goes to the file as "\r\n".
    void AppendText(std::string_view text);
    bool Failed() const { return m_failed; }

    // Flushes, closes and renames over the target; false, with the
    // temporary file removed and the target untouched, when anything failed.
    bool Commit();
    // Closes and removes the temporary file.
    void Abort();
    const std::string& Error() const { return m_error; }

private:
    template <typename T>
    void WritePod(T value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        Write(&value, sizeof value);   // the program's files are little-endian, as is the host
    }
    void FlushBuffer();
    void WriteAll(const char* data, size_t n);
    void Fail(const std::string& what, int err);

    int m_fd = -1;
    std::filesystem::path m_target;
    std::filesystem::path m_temp;
    std::vector<char> m_buffer;
    bool m_failed = false;
    std::string m_error;
};

// Number formatting into a text buffer, identical to printf's "%f" (six
// decimals, rounded as printf rounds), "%d", and the shortest text that reads
// back as the same float.
void AppendFixed6(std::string& out, float value);
void AppendInt(std::string& out, long long value);
void AppendShortest(std::string& out, float value);

// ---- names ---------------------------------------------------------------------------

// Text after the last '.' of the file name, lower case ("" without a dot).
std::string LowerExtension(const std::filesystem::path& path);
// The file name up to its last '.' (the whole name without a dot).
std::string NameWithoutExtension(const std::filesystem::path& path);

}   // namespace orvena::document
