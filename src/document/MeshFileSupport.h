#pragma once
// Building blocks of the mesh and cloud file readers and writers of the
// importer and exporter: bounded reading of binary files and of text lines,
// number scanning with the C library's formatted-input rules, exact welding of
// vertex positions, fast number formatting, and writing through a temporary
// file that is renamed over the target only when every byte got there.
//
// Numbers are always read and written with a decimal point: the process keeps
// the C library's "C" locale (see NumericLocale).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
// lack it. Text whose first line ends in a lone '\r' (old Macintosh line
// ends) is split at '\r' instead. A line longer than MaxLineLength is cut there and the rest of it
// skipped, so a garbage file cannot make the reader hold it whole.
class LineReader {
public:
    static constexpr size_t MaxLineLength = size_t{1} << 20;

    // Reads [start, end) of the file; end beyond the file means its end.
    explicit LineReader(const InputFile& file, uint64_t start = 0, uint64_t end = UINT64_MAX);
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
    uint64_t m_limit;     // file offset where reading stops
    uint64_t m_position;
    bool m_eof = false;
    bool m_skipRest = false;   // dropping the rest of a line that was cut
    bool m_decided = false;    // the line end has been chosen from the first bytes
    char m_lineEnd = '\n';
};

// ---- text scanning ---------------------------------------------------------------

// ' ', '\t', '\n', '\v', '\f' and '\r', as isspace in the "C" locale.
inline bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
std::string_view TrimLeft(std::string_view s);
// Offset of the first white-space character (blank, TAB, ...), or npos.
inline size_t FindSpace(std::string_view s)
{
    for (size_t i = 0; i < s.size(); ++i)
        if (IsSpace(s[i]))
            return i;
    return std::string_view::npos;
}
// The reason a text reader gives for a UTF-16 file (a byte-order mark or
// zero bytes in every second place), or "" for anything else.
std::string UTF16Reason(const InputFile& file);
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

template <typename T>
inline constexpr bool IsFloatOrInt = std::is_same_v<T, float> || std::is_same_v<T, int>;

template <typename... T>
int ScanF(std::string_view text, std::string_view format, T*... values)
{
    static_assert((IsFloatOrInt<T> && ...), "only %f and %d");
    const ScanTarget targets[] = {ScanTarget{std::is_same_v<T, float>, values}...};
    return ScanFormatted(text, format, targets, static_cast<int>(sizeof...(T)));
}

// ---- large scratch arrays ------------------------------------------------------------

// Uninitialised storage for large scratch arrays of the readers, mapped
// directly from the system and backed by huge pages where it allows, so that
// a file of millions of triangles does not pay a page fault every 4 KB.
// Throws std::bad_alloc when the memory cannot be had.
void* MapLargeBlock(size_t bytes);
void UnmapLargeBlock(void* block, size_t bytes);
// Asks for huge pages over the whole 2 MB pages inside a block that has not
// been touched yet (a vector's reserved storage); only advice.
void AdviseHugePages(void* block, size_t bytes);

template <typename T>
class LargeArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    LargeArray() = default;
    explicit LargeArray(size_t n) { Allocate(n); }
    ~LargeArray() { Reset(); }
    LargeArray(const LargeArray&) = delete;
    LargeArray& operator=(const LargeArray&) = delete;

    void Allocate(size_t n)
    {
        Reset();
        if (n > 0)
            m_data = static_cast<T*>(MapLargeBlock(n * sizeof(T)));
        m_size = n;
    }
    void Reset()
    {
        if (m_data)
            UnmapLargeBlock(m_data, m_size * sizeof(T));
        m_data = nullptr;
        m_size = 0;
    }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    size_t size() const { return m_size; }
    T& operator[](size_t i) { return m_data[i]; }
    const T& operator[](size_t i) const { return m_data[i]; }

private:
    T* m_data = nullptr;
    size_t m_size = 0;
};

// A growing array of values in a mapping of its own: room for `capacity`
// values is reserved as address space only, pages become resident as they
// are written, and the whole block goes back to the system when the array is
// destroyed (memory freed by worker threads would otherwise stay with their
// allocator arenas). Grows by copying when the room runs out.
template <typename T>
class MappedArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    explicit MappedArray(size_t capacity = 0) { Reserve(capacity); }
    ~MappedArray() { UnmapLargeBlock(m_data, m_capacity * sizeof(T)); }
    MappedArray(const MappedArray&) = delete;
    MappedArray& operator=(const MappedArray&) = delete;
    MappedArray(MappedArray&& o) noexcept : m_data(o.m_data), m_size(o.m_size), m_capacity(o.m_capacity)
    {
        o.m_data = nullptr;
        o.m_size = o.m_capacity = 0;
    }

    void Reserve(size_t capacity)
    {
        if (capacity <= m_capacity)
            return;
        T* block = static_cast<T*>(MapLargeBlock(capacity * sizeof(T)));
        if (m_size > 0)
            std::memcpy(block, m_data, m_size * sizeof(T));
        UnmapLargeBlock(m_data, m_capacity * sizeof(T));
        m_data = block;
        m_capacity = capacity;
    }
    void Append(const T* values, size_t n)
    {
        if (m_size + n > m_capacity)
            Reserve(std::max(2 * m_capacity, m_size + n + 1024));
        std::memcpy(m_data + m_size, values, n * sizeof(T));
        m_size += n;
    }
    void PushBack(const T& value) { Append(&value, 1); }
    // Grows to n values, the new ones set to `fill`.
    void GrowTo(size_t n, const T& fill)
    {
        while (m_size < n)
            PushBack(fill);
    }
    void Clear()
    {
        UnmapLargeBlock(m_data, m_capacity * sizeof(T));
        m_data = nullptr;
        m_size = m_capacity = 0;
    }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    size_t size() const { return m_size; }
    T& operator[](size_t i) { return m_data[i]; }
    const T& operator[](size_t i) const { return m_data[i]; }

private:
    T* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

// ---- welding -------------------------------------------------------------------------

// The hash table of FindFirstEqualPositions, for callers that insert as they
// read: Insert(i) may run on many threads at once and returns the slot of
// position i; once every index is in, ResolveSlots turns slots into the
// smallest index of each position.
class PositionTable {
public:
    PositionTable(const float* xyz, size_t count);
    // Empties every slot; before the first Insert.
    void ClearSlots(int threads);
    void Prefetch(uint32_t i) const;
    uint32_t Insert(uint32_t i);
    void ResolveSlots(uint32_t* first, size_t count, int threads) const;

private:
    const float* m_xyz;
    uint64_t m_mask = 0;
    LargeArray<uint32_t> m_slots;
};

// For each of `count` positions (x, y, z floats at xyz[3 i]) the smallest index
// whose position is exactly equal (float comparison: +0 and -0 meet). The
// positions must be finite. Runs on `threads` threads; the result does not
// depend on their number.
void FindFirstEqualPositions(const float* xyz, size_t count, int threads, uint32_t* first);
void FindFirstEqualPositions(const float* xyz, size_t count, int threads, std::vector<uint32_t>& first);

// Numbers the distinct positions in the order of their first occurrence, the
// numbering a sequential pass produces that gives each new position the next
// number. In: `first` as FindFirstEqualPositions leaves it (fewer than 2^31
// entries). Out: the same vector holds each entry's number, and
// firstOccurrence the first occurrence of each number.
void NumberFirstOccurrences(uint32_t* first, size_t count, int threads, std::vector<uint32_t>& firstOccurrence);
void NumberFirstOccurrences(std::vector<uint32_t>& first, int threads, std::vector<uint32_t>& firstOccurrence);

// The first half of NumberFirstOccurrences, for callers that read each
// entry's number once: afterwards a first occurrence holds its number with
// FirstOccurrenceMark set and every other entry still the index of its first
// occurrence; NumberAt gives the number of any entry.
constexpr uint32_t FirstOccurrenceMark = 0x80000000u;
void MarkFirstOccurrences(uint32_t* first, size_t count, int threads, std::vector<uint32_t>& firstOccurrence);
inline uint32_t NumberAt(const uint32_t* marked, size_t i)
{
    const uint32_t v = marked[i];
    return (v & FirstOccurrenceMark) ? v & ~FirstOccurrenceMark : marked[v] & ~FirstOccurrenceMark;
}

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
    // Text with CR LF line ends: every "\n" of the text goes to the file
    // as "\r\n", the line end of the text files the exports write.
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

// Three "%f" numbers, `separator` between them.
inline void AppendFixed6Point(std::string& out, float x, float y, float z, const char* separator = " ")
{
    AppendFixed6(out, x);
    out += separator;
    AppendFixed6(out, y);
    out += separator;
    AppendFixed6(out, z);
}

// One facet of an ASCII STL file: "facet normal", the outer loop of the
// corners a, b and c (x, y, z each), "endfacet"; numbers with "%f".
void AppendSTLFacet(std::string& out, const float normal[3], const float a[3], const float b[3], const float c[3]);

// Text writers hand their text to the file in chunks of about this size.
constexpr size_t TextChunkSize = size_t{1} << 20;

// Hands the text to the file, and empties it, once it holds a chunk.
inline void FlushFullText(AtomicFileWriter& out, std::string& text)
{
    if (text.size() >= TextChunkSize) {
        out.Append(text);
        text.clear();
    }
}

// Hands the block to the file, and empties it, once it holds `limit` values.
template <typename T>
void FlushFullBlock(AtomicFileWriter& out, std::vector<T>& block, size_t limit)
{
    if (block.size() >= limit) {
        out.Write(block.data(), block.size() * sizeof(T));
        block.clear();
    }
}

// "%f %f %f" and "\r\n" for each point (anything with x, y and z), the text
// handed to the file in chunks; the rest stays in `text`.
template <typename Points>
void AppendPointLines(AtomicFileWriter& out, std::string& text, const Points& points)
{
    for (const auto& p : points) {
        AppendFixed6Point(text, p.x, p.y, p.z);
        text += "\r\n";
        FlushFullText(out, text);
    }
}

// ---- names ---------------------------------------------------------------------------

// Text after the last '.' of the file name, lower case ("" without a dot).
std::string LowerExtension(const std::filesystem::path& path);
// The file name up to its last '.' (the whole name without a dot).
std::string NameWithoutExtension(const std::filesystem::path& path);
// The status text while a file is read: "Loading <name without extension>
// (<length> Bytes)".
std::string FormatLoadingStatus(const std::string& path, uint64_t length);

}   // namespace orvena::document
