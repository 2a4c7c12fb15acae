/*
 * Reads mesh files by offset, block or line, parses their numbers, welds points of equal position
 * in parallel and writes files by way of a temporary one. InputFile keeps no read position;
 * SequentialReader and LineReader each track their own. Welding takes two steps:
 * FindFirstEqualPositions gives each point the smallest index at its position, and
 * NumberFirstOccurrences turns these indices into consecutive numbers. AtomicFileWriter is opened,
 * written to and then committed; without a successful Commit the target file stays as it was.
 */
#include "document/MeshFileSupport.h"

#include <fcntl.h>
#include <omp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <random>
#include <system_error>

#include "core/CORVAString.h"
#include "document/ReasonText.h"

namespace orvena::document {

// ---- InputFile -------------------------------------------------------------------------

InputFile::~InputFile() { Close(); }

// A file opened earlier is closed first, so after a failed Open the object is closed and has
// length 0.
bool InputFile::Open(const std::filesystem::path& path)
{
    Close();
    // Non-blocking, so that a pipe or device given as a file cannot hang the
    // open; only regular files are read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    // The length is taken once, here; a file that grows later still reports the old one.
    m_length = static_cast<uint64_t>(st.st_size);
    return true;
}

void InputFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_length = 0;
}

// Returns fewer than n bytes only at the end of the file or on a read error, and the result does
// not tell the two apart. pread leaves the descriptor's own offset alone, so several readers can
// share one InputFile.
size_t InputFile::ReadSomeAt(uint64_t offset, void* buffer, size_t n) const
{
    if (m_fd < 0)
        return 0;
    size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < n) {
        const ssize_t got = ::pread(m_fd, out + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the end of the file; what was read up to here is still returned.
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

bool InputFile::ReadAt(uint64_t offset, void* buffer, size_t n) const { return ReadSomeAt(offset, buffer, n) == n; }

// ---- SequentialReader ----------------------------------------------------------------

SequentialReader::SequentialReader(const InputFile& file, uint64_t start, size_t bufferSize)
    : m_file(file), m_buffer(std::max<size_t>(bufferSize, 64)), m_filePos(start)
{
}

uint64_t SequentialReader::BytesLeft() const
{
    const uint64_t pos = Position();
    // A start beyond the end of the file gives 0 here, where the unsigned subtraction would wrap
    // to a huge number.
    return pos >= m_file.Length() ? 0 : m_file.Length() - pos;
}

// Makes at least `wanted` unread bytes available from the start of the buffer. Example: with a
// buffer of 64, m_begin 60, m_end 64 and wanted 8, the 4 unread bytes move to the front and up to
// 60 more are read behind them. On failure the bytes already read stay buffered.
bool SequentialReader::Fill(size_t wanted)
{
    if (m_begin > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    while (m_end < wanted) {
        const size_t got = m_file.ReadSomeAt(m_filePos, m_buffer.data() + m_end, m_buffer.size() - m_end);
        if (got == 0)
            return false;
        m_end += got;
        m_filePos += got;
    }
    return true;
}

// Returns a pointer into the buffer, which the next Take or Read may overwrite. A failed Take
// consumes nothing, and a request larger than the buffer always fails.
const uint8_t* SequentialReader::Take(size_t n)
{
    if (n > m_buffer.size())
        return nullptr;
    if (m_end - m_begin < n && !Fill(n))
        return nullptr;
    const uint8_t* p = m_buffer.data() + m_begin;
    m_begin += n;
    return p;
}

// Unlike Take, this copies in pieces and so serves requests larger than the buffer. When the file
// ends early, the bytes copied until then are consumed.
bool SequentialReader::Read(void* out, size_t n)
{
    auto* dst = static_cast<uint8_t*>(out);
    while (n > 0) {
        if (m_begin == m_end) {
            m_begin = m_end = 0;
            if (!Fill(1))
                return false;
        }
        const size_t k = std::min(n, m_end - m_begin);
        std::memcpy(dst, m_buffer.data() + m_begin, k);
        m_begin += k;
        dst += k;
        n -= k;
    }
    return true;
}

// ---- LineReader ------------------------------------------------------------------------

LineReader::LineReader(const InputFile& file, uint64_t start, uint64_t end)
    : m_file(file), m_buffer(size_t{1} << 18), m_filePos(start), m_limit(end), m_position(start)
{
}

bool LineReader::Refill()
{
    // The end is remembered, so no further read is tried after it.
    if (m_eof)
        return false;
    // Moving the unread bytes to the front invalidates the line views handed out before.
    if (m_begin > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    // The buffer grows only while a line longer than it is being collected.
    if (m_end == m_buffer.size() && m_buffer.size() < 2 * MaxLineLength)
        m_buffer.resize(std::min(2 * m_buffer.size(), 2 * MaxLineLength));
    // Reading stops at m_limit, so a reader given part of a file never sees bytes beyond it. The
    // comparison keeps the subtraction from wrapping when the start lies past the limit.
    const uint64_t room = std::min<uint64_t>(m_buffer.size() - m_end, m_limit > m_filePos ? m_limit - m_filePos : 0);
    const size_t got = room == 0 ? 0 : m_file.ReadSomeAt(m_filePos, m_buffer.data() + m_end, static_cast<size_t>(room));
    if (got == 0) {
        m_eof = true;
        return false;
    }
    m_end += got;
    m_filePos += got;
    // The line end is chosen once, from the first block read: "ab\rcd" selects '\r', while
    // "ab\r\ncd" leaves the preset one in force.
    if (!m_decided) {
        m_decided = true;
        const char* b = m_buffer.data() + m_begin;
        const char* e = m_buffer.data() + m_end;
        const char* first = std::find_if(b, e, [](char c) { return c == '\n' || c == '\r'; });
        if (first != e && *first == '\r' && first + 1 != e && first[1] != '\n')
            m_lineEnd = '\r';
    }
    return true;
}

// The line is a view into the buffer and holds until the next call. It comes without its line end,
// but a '\r' before a '\n' stays in it. Lines longer than MaxLineLength are cut, and their rest is
// dropped.
bool LineReader::Next(std::string_view& line)
{
    for (;;) {
        const char* b = m_buffer.data() + m_begin;
        const size_t n = m_end - m_begin;
        const void* nl = std::memchr(b, m_lineEnd, n);
        // The previous call returned the front of an overlong line. Its rest is thrown away block
        // by block up to the line end, and m_position counts the dropped bytes too.
        if (m_skipRest) {
            const size_t drop = nl ? static_cast<size_t>(static_cast<const char*>(nl) - b) + 1 : n;
            m_begin += drop;
            m_position += drop;
            if (nl)
                m_skipRest = false;
            else if (!Refill())
                return false;
            continue;
        }
        if (nl) {
            const size_t len = static_cast<size_t>(static_cast<const char*>(nl) - b);
            // The line end is already in the buffer, so a cut line needs no skipping afterwards.
            line = std::string_view(b, std::min(len, MaxLineLength));
            m_begin += len + 1;
            m_position += len + 1;
            return true;
        }
        // No line end within MaxLineLength bytes: the front is returned, everything buffered
        // counts as used, and m_skipRest makes the next call look for the end. The view stays
        // readable because nothing is moved before that call.
        if (n >= MaxLineLength) {
            line = std::string_view(b, MaxLineLength);
            m_begin += n;
            m_position += n;
            m_skipRest = true;
            return true;
        }
        if (!Refill()) {
            // Refill may have moved the bytes to the front, so b and n no longer hold here. What
            // is left is a last line without a line end, returned once; the call after it finds
            // nothing left and returns false.
            const size_t left = m_end - m_begin;
            if (left == 0)
                return false;
            line = std::string_view(m_buffer.data() + m_begin, left);
            m_begin = m_end;
            m_position += left;
            return true;
        }
    }
}

// ---- text scanning --------------------------------------------------------------------

std::string UTF16Reason(const InputFile& file)
{
    uint8_t head[64];
    const size_t n = file.ReadSomeAt(0, head, sizeof head);
    // A byte order mark of either byte order settles it; the zero count below is for files without
    // one.
    bool utf16 = n >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF));
    if (!utf16 && n >= 8) {
        // ASCII text in UTF-16 has a zero byte in every second place.
        size_t even = 0, odd = 0;
        for (size_t i = 0; i + 1 < n; i += 2) {
            even += head[i] == 0;
            odd += head[i + 1] == 0;
        }
        const size_t pairs = n / 2;
        // One half must be all zero and the other free of zeros. "soli" in UTF-16 with the low
        // byte first gives 4 pairs, odd 4 and even 0, and is recognized; eight zero bytes give 4
        // and 4 and are not.
        utf16 = (even == pairs && odd == 0) || (odd == pairs && even == 0);
    }
    return utf16 ? Reason("The file is UTF-16 text; this encoding is not read (save it as ASCII or UTF-8)")
                 : std::string();
}

std::string_view TrimLeft(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i]))
        ++i;
    return s.substr(i);
}

std::string_view Trim(std::string_view s)
{
    s = TrimLeft(s);
    size_t n = s.size();
    while (n > 0 && IsSpace(s[n - 1]))
        --n;
    return s.substr(0, n);
}

// Changes A to Z only, whatever the locale, so the bytes of UTF-8 characters pass through
// untouched.
std::string ToLower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Reads one number at p, skipping leading white space. On success p stands behind the number; on
// failure neither p nor value changes. Space and sign are handled here because from_chars accepts
// neither leading space nor '+'.
bool ScanFloat(const char*& p, const char* end, float& value)
{
    const char* q = p;
    while (q < end && IsSpace(*q))
        ++q;
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) {
        negative = *q == '-';
        ++q;
    }
    // from_chars takes a '-' itself, so without this test "+-5" would read as -5.
    if (q >= end || *q == '+' || *q == '-')
        return false;
    float v = 0.0f;
    const char* stop = nullptr;
    if (end - q >= 2 && q[0] == '0' && (q[1] == 'x' || q[1] == 'X')) {
        // Hexadecimal as strtof reads it; "0x" without digits is the number 0.
        auto r = std::from_chars(q + 2, end, v, std::chars_format::hex);
        if (r.ec == std::errc::invalid_argument) {
            v = 0.0f;
            // The number is the '0' alone, so scanning goes on at the 'x'.
            stop = q + 1;
        } else if (r.ec == std::errc::result_out_of_range) {
            // from_chars leaves v unset when the value is out of range, so strtof reads the same
            // characters again; the token starts at q to keep its "0x".
            std::string token(q, r.ptr);
            v = std::strtof(token.c_str(), nullptr);
            stop = r.ptr;
        } else {
            stop = r.ptr;
        }
    } else {
        auto r = std::from_chars(q, end, v, std::chars_format::general);
        if (r.ec == std::errc::invalid_argument)
            return false;
        if (r.ec == std::errc::result_out_of_range) {
            // Overflow reads as infinity, underflow as the nearest tiny value or 0.
            std::string token(q, r.ptr);
            v = std::strtof(token.c_str(), nullptr);
        }
        stop = r.ptr;
    }
    value = negative ? -v : v;
    p = stop;
    return true;
}

// Like ScanFloat, but a value outside the range of int is clamped: "3000000000" gives INT_MAX and
// "-3000000000" gives INT_MIN. p still moves behind all the digits.
bool ScanInt(const char*& p, const char* end, int& value)
{
    const char* q = p;
    while (q < end && IsSpace(*q))
        ++q;
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) {
        negative = *q == '-';
        ++q;
    }
    if (q >= end || *q < '0' || *q > '9')
        return false;
    unsigned long long magnitude = 0;
    auto r = std::from_chars(q, end, magnitude);
    const bool overflow = r.ec == std::errc::result_out_of_range;
    // The negative limit is one larger, since INT_MIN has the magnitude 2147483648. Negating in
    // long long keeps that value in range.
    if (negative)
        value = overflow || magnitude > static_cast<unsigned long long>(INT_MAX) + 1
                    ? INT_MIN
                    : static_cast<int>(-static_cast<long long>(magnitude));
    else
        value = overflow || magnitude > static_cast<unsigned long long>(INT_MAX) ? INT_MAX
                                                                                 : static_cast<int>(magnitude);
    p = r.ptr;
    return true;
}

// Works like sscanf with %f and %d alone and returns how many values were stored. "vertex 1 2 x"
// against "vertex %f %f %f" stores 1 and 2 and returns 2. A literal that fails to match after the
// last field leaves the count complete, so the result does not show it.
int ScanFormatted(std::string_view text, std::string_view format, const ScanTarget* targets, int count)
{
    const char* p = text.data();
    const char* end = p + text.size();
    int stored = 0;
    for (size_t f = 0; f < format.size(); ++f) {
        const char fc = format[f];
        // White space in the format matches a run of any length, even none.
        if (IsSpace(fc)) {
            while (p < end && IsSpace(*p))
                ++p;
            continue;
        }
        if (fc == '%' && f + 1 < format.size() && (format[f + 1] == 'f' || format[f + 1] == 'd')) {
            const bool isFloat = format[++f] == 'f';
            // The kind is checked before the cast below; writing a float through a pointer to int
            // would corrupt the target.
            if (stored >= count || targets[stored].isFloat != isFloat)
                return stored;
            const bool ok = isFloat ? ScanFloat(p, end, *static_cast<float*>(targets[stored].value))
                                    : ScanInt(p, end, *static_cast<int*>(targets[stored].value));
            if (!ok)
                return stored;
            ++stored;
            continue;
        }
        if (p < end && *p == fc) {
            ++p;
            continue;
        }
        return stored;
    }
    return stored;
}

// ---- welding -----------------------------------------------------------------------------

namespace {

// Marks a free slot, so this value cannot serve as a point index.
constexpr uint32_t EmptySlot = 0xFFFFFFFFu;

// Returns the bits of a coordinate for hashing. SamePosition treats -0 and +0 as equal, so both
// must hash alike, or equal points would start probing at different slots.
inline uint32_t KeyBits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b == 0x80000000u ? 0u : b;   // -0 welds with +0
}

inline uint64_t HashPosition(const float* p)
{
    uint64_t h = KeyBits(p[0]) * 0x9E3779B97F4A7C15ull;
    h ^= KeyBits(p[1]) * 0xC2B2AE3D27D4EB4Full;
    h ^= KeyBits(p[2]) * 0x165667B19E3779F9ull;
    // The table uses the low bits of the hash, so these steps mix the high bits down into them.
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
}

// Exact comparison without a tolerance. A NaN equals nothing, so a point with a NaN coordinate is
// never welded and stays its own first occurrence.
inline bool SamePosition(const float* a, const float* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

}   // namespace

// Returns zero-filled, page-aligned memory, or null for 0 bytes, a length mmap refuses. The block
// must go back through UnmapLargeBlock with the same byte count.
void* MapLargeBlock(size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    // From 4 MiB on, the kernel is asked for huge pages. This is a hint, so a refusal is ignored.
    if (bytes >= (size_t{4} << 20))
        (void)::madvise(p, bytes, MADV_HUGEPAGE);
    return p;
}

void AdviseHugePages(void* block, size_t bytes)
{
    // The range is rounded inwards to 2 MiB borders, so the advice never reaches memory outside
    // the block. A block of 6 MiB at address 3 MiB gives 4 to 8 MiB; one that holds no whole huge
    // page gives nothing.
    constexpr uintptr_t Huge = uintptr_t{2} << 20;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(block) + Huge - 1) & ~(Huge - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(Huge - 1);
    if (last > first)
        (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void UnmapLargeBlock(void* block, size_t bytes)
{
    if (block)
        ::munmap(block, bytes);
}

void FindFirstEqualPositions(const float* xyz, size_t count, int threads, std::vector<uint32_t>& first)
{
    first.resize(count);
    FindFirstEqualPositions(xyz, count, threads, first.data());
}

void NumberFirstOccurrences(std::vector<uint32_t>& first, int threads, std::vector<uint32_t>& firstOccurrence)
{
    NumberFirstOccurrences(first.data(), first.size(), threads, firstOccurrence);
}

// Keeps the pointer to the coordinates without copying them, so they must outlive the table.
// ClearSlots has to run before the first Insert, since a slot counts as free only when it holds
// EmptySlot.
PositionTable::PositionTable(const float* xyz, size_t count) : m_xyz(xyz)
{
    // Open addressing with linear probing, at most three quarters full.
    size_t size = 16;
    // 12 points need 12 + 4 = 16 and get 16 slots; 13 need 17 and get 32. Some slots thus always
    // stay free, which ends the probing in Insert, and the power of two lets m_mask replace a
    // division.
    while (size < count + count / 3)
        size <<= 1;
    m_mask = size - 1;
    m_slots.Allocate(size);
}

void PositionTable::ClearSlots(int threads)
{
    const int64_t n = static_cast<int64_t>(m_slots.size());
    uint32_t* slots = m_slots.data();
#pragma omp parallel for schedule(static) num_threads(std::max(1, threads))
    for (int64_t i = 0; i < n; ++i)
        slots[i] = EmptySlot;
}

// Fetches the first slot Insert will try for point i, for writing. It is a hint and changes no
// result.
void PositionTable::Prefetch(uint32_t i) const
{
    __builtin_prefetch(m_slots.data() + (HashPosition(m_xyz + 3 * static_cast<size_t>(i)) & m_mask), 1);
}

// Returns the number of the slot, not a point index: another thread may still lower the index in
// it. A slot once taken keeps its position for good, so the number stays valid until ResolveSlots
// reads the final index.
uint32_t PositionTable::Insert(uint32_t i)
{
    // Each slot holds the smallest index seen so far of one position, lowered
    // by compare-and-swap, so the final content does not depend on the order
    // of the insertions.
    const float* key = m_xyz + 3 * static_cast<size_t>(i);
    uint32_t* slots = m_slots.data();
    uint64_t h = HashPosition(key) & m_mask;
    for (;;) {
        // Release and acquire: a thread that finds an index in a slot also
        // sees the position the inserting thread wrote before it.
        std::atomic_ref<uint32_t> slot(slots[h]);
        uint32_t e = slot.load(std::memory_order_acquire);
        if (e == EmptySlot) {
            // A failed exchange puts the other thread's index into e, which the comparison below
            // then uses.
            if (slot.compare_exchange_strong(e, i, std::memory_order_acq_rel, std::memory_order_acquire))
                return static_cast<uint32_t>(h);
            // Another thread took the slot: examine what it put there.
        }
        if (SamePosition(m_xyz + 3 * static_cast<uint64_t>(e), key)) {
            // A failed exchange reloads e, so the loop ends as soon as the slot holds an index no
            // larger than i. If a slot holds 9 and two threads bring 4 and 7, it ends at 4 in
            // either order.
            while (i < e && !slot.compare_exchange_weak(e, i, std::memory_order_acq_rel, std::memory_order_acquire)) {
            }
            return static_cast<uint32_t>(h);
        }
        h = (h + 1) & m_mask;
    }
}

// Replaces the slot numbers in `first` by the smallest index of each position. All insertions must
// be finished, and it may run once only, as it overwrites its own input.
void PositionTable::ResolveSlots(uint32_t* first, size_t count, int threads) const
{
    const int64_t n = static_cast<int64_t>(count);
    const uint32_t* slots = m_slots.data();
    // Slots are looked up this many entries ahead, to overlap the misses,
    // within the thread's own chunk only: the entries of the next chunk are
    // being overwritten by another thread meanwhile.
    constexpr int64_t Ahead = 12;
    constexpr int64_t Chunk = 65536;
#pragma omp parallel for schedule(dynamic, Chunk) num_threads(std::max(1, threads))
    for (int64_t i = 0; i < n; ++i) {
        // At i = 65530 the entry 65542 belongs to the next chunk, so it is not looked at.
        if (i + Ahead < n && (i + Ahead) / Chunk == i / Chunk)
            __builtin_prefetch(slots + first[i + Ahead]);
        first[i] = slots[first[i]];
    }
}

// For the positions A B A C B the result is 0 1 0 3 1. A second pass is needed because a slot's
// index can still drop after Insert has returned.
void FindFirstEqualPositions(const float* xyz, size_t count, int threads, uint32_t* first)
{
    if (count == 0)
        return;
    threads = std::max(1, threads);
    PositionTable table(xyz, count);
    table.ClearSlots(threads);
    const int64_t n = static_cast<int64_t>(count);
    constexpr int64_t Ahead = 12;
    // The result does not depend on the order of the insertions, so chunks
    // go to whichever thread is free.
#pragma omp parallel for schedule(dynamic, 65536) num_threads(threads)
    for (int64_t i = 0; i < n; ++i) {
        if (i + Ahead < n)
            table.Prefetch(static_cast<uint32_t>(i + Ahead));
        first[i] = table.Insert(static_cast<uint32_t>(i));
    }
    table.ResolveSlots(first, count, threads);
}

// Numbers the first occurrences in ascending index order, in two parallel passes: each block
// counts its own, the sums give each block its first number, and then the blocks write
// independently. Later occurrences keep the index of their first one. The numbering does not
// depend on the thread count.
void MarkFirstOccurrences(uint32_t* first, size_t count, int threads, std::vector<uint32_t>& firstOccurrence)
{
    firstOccurrence.clear();
    const int64_t n = static_cast<int64_t>(count);
    if (n == 0)
        return;
    threads = std::max(1, threads);
    // Several blocks per thread even out the load; the limit n keeps every block non-empty.
    const int64_t blocks = std::min<int64_t>(n, 8 * static_cast<int64_t>(threads));
    std::vector<int64_t> base(static_cast<size_t>(blocks) + 1, 0);
    uint32_t* f = first;
    // Neighbouring blocks share their border, so they cover all entries once: 10 entries in 4
    // blocks start at 0, 2, 5 and 7.
    auto blockBegin = [&](int64_t b) { return n * b / blocks; };

#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
    for (int64_t b = 0; b < blocks; ++b) {
        int64_t k = 0;
        for (int64_t i = blockBegin(b); i < blockBegin(b + 1); ++i)
            k += f[i] == static_cast<uint32_t>(i);
        // Stored one place further on, so that after summing base[b] holds the count of all blocks
        // before b. Counts of 2, 0 and 3 become 0, 2, 2, 5.
        base[static_cast<size_t>(b) + 1] = k;
    }
    for (int64_t b = 0; b < blocks; ++b)
        base[static_cast<size_t>(b) + 1] += base[static_cast<size_t>(b)];
    firstOccurrence.resize(static_cast<size_t>(base[static_cast<size_t>(blocks)]));
    uint32_t* order = firstOccurrence.data();

#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
    for (int64_t b = 0; b < blocks; ++b) {
        uint32_t id = static_cast<uint32_t>(base[static_cast<size_t>(b)]);
        for (int64_t i = blockBegin(b); i < blockBegin(b + 1); ++i) {
            if (f[i] == static_cast<uint32_t>(i)) {
                order[id] = static_cast<uint32_t>(i);
                // The mark tells a finished number from an index that is still to be resolved, so
                // indices and numbers must leave that bit clear.
                f[i] = id++ | FirstOccurrenceMark;
            }
        }
    }
}

// Turns the result of FindFirstEqualPositions into consecutive numbers in place: 0 1 0 3 1 becomes
// 0 1 0 2 1, and firstOccurrence becomes 0 1 3.
void NumberFirstOccurrences(uint32_t* first, size_t count, int threads, std::vector<uint32_t>& firstOccurrence)
{
    MarkFirstOccurrences(first, count, threads, firstOccurrence);
    const int64_t n = static_cast<int64_t>(count);
    uint32_t* f = first;
#pragma omp parallel num_threads(std::max(1, threads))
    {
        // A later occurrence points at its first occurrence, which holds its
        // marked number and is not written in this loop.
#pragma omp for schedule(dynamic, 65536)
        for (int64_t i = 0; i < n; ++i) {
            const uint32_t v = f[i];
            if (!(v & FirstOccurrenceMark))
                f[i] = f[v] & ~FirstOccurrenceMark;
        }
#pragma omp for schedule(dynamic, 65536)
        // The marks may go only after all later occurrences are resolved, which the barrier at the
        // end of the loop above ensures. Without its mark, a number would be taken for an index.
        for (int64_t i = 0; i < n; ++i)
            f[i] &= ~FirstOccurrenceMark;
    }
}

// ---- AtomicFileWriter -----------------------------------------------------------------

namespace {
constexpr size_t WriteBufferSize = size_t{1} << 20;
}

AtomicFileWriter::~AtomicFileWriter() { Abort(); }

// Creates a hidden temporary file beside the target, because rename can replace a file in one step
// only within one file system. The target itself is not touched before Commit.
bool AtomicFileWriter::Open(const std::filesystem::path& target)
{
    Abort();
    m_failed = false;
    m_error.clear();
    std::error_code ec;
    m_target = target;
    // Writing goes to the file the link points to; renaming onto the link would replace the link
    // itself.
    if (std::filesystem::is_symlink(target, ec)) {
        auto resolved = std::filesystem::weakly_canonical(target, ec);
        if (!ec)
            m_target = resolved;
    }
    std::filesystem::path folder = m_target.parent_path();
    if (folder.empty())
        folder = ".";
    const std::string name = m_target.filename().string();
    if (name.empty()) {
        m_failed = true;
        m_error = Reason("no file name");
        return false;
    }

    // A replaced file keeps its permissions; a new one gets the usual ones.
    struct stat st {};
    const bool exists = ::stat(m_target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        m_failed = true;
        m_error = std::strerror(EISDIR);
        return false;
    }

    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The counter varies the tag within the process, but it is O_EXCL below that guarantees a
        // new file: a name already taken fails with EEXIST and the next attempt draws another.
        const unsigned tag = rd() ^ (static_cast<unsigned>(::getpid()) << 8) ^ counter.fetch_add(1);
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", tag);
        std::filesystem::path temp = folder / ("." + name + suffix);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // The mode given to open is reduced by the umask, so the old permissions are set
            // explicitly.
            if (exists)
                (void)::fchmod(fd, st.st_mode & 07777);
            m_fd = fd;
            m_temp = std::move(temp);
            m_buffer.clear();
            m_buffer.reserve(WriteBufferSize);
            return true;
        }
        // Any other error, such as a missing folder, would come back with every name, so trying
        // again is pointless.
        if (errno != EEXIST) {
            Fail(Reason("cannot create a file in %s", folder.string().c_str()), errno);
            return false;
        }
    }
    Fail(Reason("cannot create a temporary file in %s", folder.string().c_str()), EEXIST);
    return false;
}

void AtomicFileWriter::Fail(const std::string& what, int err)
{
    // The first error is kept, since later ones are often just its consequences.
    if (!m_failed) {
        m_failed = true;
        m_error = what + ": " + std::strerror(err);
    }
}

void AtomicFileWriter::WriteAll(const char* data, size_t n)
{
    size_t done = 0;
    while (!m_failed && done < n) {
        const ssize_t put = ::write(m_fd, data + done, n - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            // write sets no errno when it returns 0, so this case is reported as a full disk.
            Fail(Reason("write failed"), put < 0 ? errno : ENOSPC);
            break;
        }
        done += static_cast<size_t>(put);
    }
}

void AtomicFileWriter::FlushBuffer()
{
    if (!m_buffer.empty())
        WriteAll(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
}

// After a failure further data is dropped silently, so a caller can write everything and look at
// the result of Commit alone.
void AtomicFileWriter::Write(const void* data, size_t n)
{
    if (m_failed || m_fd < 0)
        return;
    const char* p = static_cast<const char*>(data);
    if (m_buffer.size() + n > WriteBufferSize)
        FlushBuffer();
    // Large blocks bypass the buffer without overtaking earlier data: with n at least the buffer
    // size, a single buffered byte already made the test above flush.
    if (n >= WriteBufferSize)
        WriteAll(p, n);
    else
        m_buffer.insert(m_buffer.end(), p, p + n);
}

// Writes each '\n' as "\r\n", so the text must carry bare '\n'; an existing "\r\n" would become
// "\r\r\n".
void AtomicFileWriter::AppendText(std::string_view text)
{
    size_t from = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            Write(text.data() + from, i - from);
            Write("\r\n", 2);
            from = i + 1;
        }
    }
    Write(text.data() + from, text.size() - from);
}

// Returns true once the target is replaced. After any failure the temporary file is deleted and
// the old target remains. It also returns false when no file is open, as after a failed Open or a
// second Commit.
bool AtomicFileWriter::Commit()
{
    if (m_fd < 0)
        return false;
    FlushBuffer();
    const int fd = m_fd;
    // Cleared before closing, so that Abort cannot close the same descriptor number again.
    m_fd = -1;
    // Some file systems report a failed write only at closing, so this result decides about the
    // rename too.
    if (::close(fd) != 0)
        Fail(Reason("closing failed"), errno);
    if (!m_failed && ::rename(m_temp.c_str(), m_target.c_str()) != 0)
        Fail(Reason("cannot replace %s", m_target.string().c_str()), errno);
    if (m_failed) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
        return false;
    }
    m_temp.clear();
    return true;
}

// Does nothing to a committed file, because Commit has cleared both the descriptor and the
// temporary name. The error text is kept for the caller until the next Open.
void AtomicFileWriter::Abort()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
    m_buffer.clear();
}

// ---- formatting --------------------------------------------------------------------------

void AppendFixed6(std::string& out, float value)
{
    // The longest float in this form has a sign, 39 digits, a point and 6 decimals, 47 characters
    // in all, so to_chars cannot run out of room. It writes a '.' in every locale.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
    out.append(buf, r.ptr);
}

void AppendInt(std::string& out, long long value)
{
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

void AppendShortest(std::string& out, float value)
{
    // Without a precision to_chars writes the fewest digits that read back as the same float: 0.1f
    // gives "0.1".
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

// The line ends are already "\r\n", so the result belongs in Write; AppendText would double the
// '\r'.
void AppendSTLFacet(std::string& out, const float normal[3], const float a[3], const float b[3], const float c[3])
{
    out += "facet normal ";
    AppendFixed6Point(out, normal[0], normal[1], normal[2]);
    out += "\r\n outer loop\r\n";
    for (const float* p : {a, b, c}) {
        out += "    vertex ";
        AppendFixed6Point(out, p[0], p[1], p[2]);
        out += "\r\n";
    }
    out += " endloop\r\nendfacet\r\n";
}

// ---- names --------------------------------------------------------------------------------

std::string LowerExtension(const std::filesystem::path& path)
{
    const std::string name = path.filename().string();
    // The last dot counts: "Scan.STL" gives "stl" and "a.tar.gz" gives "gz". A name such as ".stl"
    // also gives "stl", where path::extension() would give nothing.
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : ToLower(std::string_view(name).substr(dot + 1));
}

std::string NameWithoutExtension(const std::filesystem::path& path)
{
    const std::string name = path.filename().string();
    const size_t dot = name.rfind('.');
    // Cuts at the last dot only, so "a.b.stl" gives "a.b" and ".stl" gives an empty name.
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string FormatLoadingStatus(const std::string& path, uint64_t length)
{
    // "/scans/upper.stl" with 2048 bytes gives "Loading upper (2048 Bytes)". The cast matches the
    // argument to %lld.
    return StrPrintf("Loading %s (%lld Bytes)", NameWithoutExtension(path).c_str(), static_cast<long long>(length));
}

}   // namespace orvena::document
