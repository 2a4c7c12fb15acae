/*
 * Loads an 8-bit grey TIFF with uncompressed strips into one block of width times height bytes.
 * ReadPath drives the work: ReadHeader settles the byte order that ReadShort and ReadLong depend
 * on, ReadIFD passes the entries to ReadTag and checks the collected sizes against the file, and
 * only then are pixels allocated and strips read. The checks in ReadIFD are what allow the strips
 * to be copied without further bounds tests. Only the first image directory is read.
 */
#include "ct/images/C256GreyValueTiff.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

namespace {

constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;
constexpr uint16_t kTypeRational = 5;

}   // namespace

C256GreyValueTiff::C256GreyValueTiff() = default;

C256GreyValueTiff::~C256GreyValueTiff()
{
    m_pPixels.reset();
    m_File.reset();
}

uint16_t C256GreyValueTiff::ReadShort(const uint8_t* b) const
{
    // The bytes 2A 00 give 42 in little-endian order and 10752 in big-endian order.
    return m_bLittleEndian ? static_cast<uint16_t>(b[0] | b[1] << 8) : static_cast<uint16_t>(b[0] << 8 | b[1]);
}

uint32_t C256GreyValueTiff::ReadLong(const uint8_t* b) const
{
    // The bytes are widened to unsigned before shifting, because a byte of 128 or more shifted by
    // 24 as an int would reach the sign bit.
    if (m_bLittleEndian)
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

// The counts are cleared with the tables, since ReadIFD judges by the counts whether the tables
// are there.
void C256GreyValueTiff::FreeStripTables()
{
    m_pStripOffsets.reset();
    m_pStripByteCounts.reset();
    m_nStripOffsets = 0;
    m_nStripByteCounts = 0;
}

int C256GreyValueTiff::Read(const std::string& fileName) { return ReadPath(DataFolderPath(fileName)); }

// Returns the offset of the first directory. 0 stands for failure, and a stored offset of 0 is
// refused by ReadPath in the same way.
uint32_t C256GreyValueTiff::ReadHeader()
{
    uint8_t h[8];
    if (!ReadExactlyAt(m_File.get(), 0, h, sizeof h))
        return 0;
    if (h[0] == 0x49 && h[1] == 0x49)
        m_bLittleEndian = 1;
    else if (h[0] == 0x4D && h[1] == 0x4D)
        m_bLittleEndian = 0;
    else
        return 0;
    // This is the first use of ReadShort, so the byte order has to be set before it.
    if (ReadShort(h + 2) != 42)
        return 0;
    return ReadLong(h + 4);
}

// The old pixels go first, so a failure leaves no image behind. The product is formed in size_t,
// as it can exceed the int range.
int C256GreyValueTiff::Allocate(int width, int height)
{
    m_pPixels.reset();
    if (width <= 0 || height <= 0)
        return -1;
    try {
        m_pPixels.reset(new uint8_t[static_cast<size_t>(width) * static_cast<size_t>(height)]());
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 0;
}

// The midpoint of the darkest and brightest pixel, not the mean: extremes of 10 and 201 give 105.
// A missing image or one with a single grey value gives 127.
int C256GreyValueTiff::GetMidGrey() const
{
    if (!m_pPixels || m_nWidth <= 0 || m_nHeight <= 0)
        return 127;
    const size_t n = static_cast<size_t>(m_nWidth) * static_cast<size_t>(m_nHeight);
    const auto [lo, hi] = std::minmax_element(m_pPixels.get(), m_pPixels.get() + n);
    if (*lo == *hi)
        return 127;
    return (int(*lo) + int(*hi)) / 2;
}

int C256GreyValueTiff::ReadTag(const uint8_t entry[12], int64_t positionAfterEntry)
{
    const uint16_t tag = ReadShort(entry);
    const uint16_t type = ReadShort(entry + 2);
    const uint32_t count = ReadLong(entry + 4);
    const uint8_t* value = entry + 8;
    const bool shortOrLong = type == kTypeShort || type == kTypeLong;
    // A SHORT occupies the first two of the four value bytes. Read as a LONG in big-endian order,
    // the bytes 00 08 00 00 would give 524288 instead of 8.
    auto scalar = [&]() -> uint32_t { return type == kTypeShort ? ReadShort(value) : ReadLong(value); };

    switch (tag) {
    case 256:
        if (!shortOrLong || count != 1)
            return -1;
        // Limited before the cast, so that a huge LONG does not turn into a negative width.
        m_nWidth = static_cast<int32_t>(std::min<uint32_t>(scalar(), INT32_MAX));
        m_bHaveWidth = true;
        return 0;
    case 257:
        if (!shortOrLong || count != 1)
            return -1;
        m_nHeight = static_cast<int32_t>(std::min<uint32_t>(scalar(), INT32_MAX));
        m_bHaveHeight = true;
        return 0;
    case 258:
        return ReadShort(value) == 8 ? 0 : -1;
    case 259:
        // Only compression 1, meaning none, is accepted, because ReadPath copies the strip bytes
        // unchanged into the pixels.
        return shortOrLong && scalar() == 1 ? 0 : -1;
    case 262: {
        // A wrong field type becomes 99 and is refused with the palette and colour kinds. 0 (white
        // is zero) and 1 (black is zero) remain, and ReadPath inverts the first.
        const uint32_t v = shortOrLong ? scalar() : 99;
        if (v > 1)
            return -1;
        m_nPhotometric = static_cast<int32_t>(v);
        return 0;
    }
    case 273:
    case 279: {
        if (!shortOrLong || count == 0)
            return -1;
        const uint64_t item = type == kTypeShort ? 2 : 4;
        // Every item takes bytes of the file: a count beyond them is corrupt.
        if (uint64_t(count) * item > static_cast<uint64_t>(m_nFileSize))
            return -1;
        std::vector<uint8_t> bytes(static_cast<size_t>(count * item));
        // Two SHORT items take 4 bytes and sit in the entry itself; three take 6, so the entry
        // then holds their file offset.
        if (count * item <= 4) {
            // Values that fit in the entry are stored in it.
            std::copy(value, value + count * item, bytes.begin());
        } else {
            const uint32_t at = ReadLong(value);
            if (!ReadExactlyAt(m_File.get(), at, bytes.data(), bytes.size()) ||
                !SeekCTFile(m_File.get(), positionAfterEntry))
                return -1;
        }
        std::unique_ptr<uint32_t[]> list;
        try {
            list.reset(new uint32_t[count]);
        } catch (const std::bad_alloc&) {
            return -1;
        }
        for (uint32_t k = 0; k < count; ++k)
            list[k] = item == 2 ? ReadShort(&bytes[k * item]) : ReadLong(&bytes[k * item]);
        // The lists are only stored here. Entries for height and rows per strip may still follow,
        // so ReadIFD checks the lists after the last entry.
        if (tag == 273) {
            m_pStripOffsets = std::move(list);
            m_nStripOffsets = static_cast<int32_t>(count);
        } else {
            m_pStripByteCounts = std::move(list);
            m_nStripByteCounts = static_cast<int32_t>(count);
        }
        return 0;
    }
    case 278:
        if (!shortOrLong || count != 1)
            return -1;
        m_nRowsPerStrip = static_cast<int32_t>(std::min<uint32_t>(scalar(), INT32_MAX));
        m_bHaveRowsPerStrip = true;
        return 0;
    case 282:
    case 283: {
        if (type != kTypeRational)
            return -1;
        uint8_t r[8];
        if (!ReadExactlyAt(m_File.get(), ReadLong(value), r, sizeof r) || !SeekCTFile(m_File.get(), positionAfterEntry))
            return -1;
        const uint32_t num = ReadLong(r);
        const uint32_t den = ReadLong(r + 4);
        // Numerator and denominator come from the file, so a zero denominator has to be refused
        // before the division.
        if (den == 0)
            return -1;
        (tag == 282 ? m_dXResolution : m_dYResolution) = static_cast<double>(num / den);
        return 0;
    }
    case 296: {
        const uint32_t v = shortOrLong ? scalar() : 0;
        if (v < 1 || v > 3)
            return -1;
        m_nResolutionUnit = static_cast<int32_t>(v);
        return 0;
    }
    // Tags not handled here are skipped without making the file unreadable.
    default:
        return 0;
    }
}

int C256GreyValueTiff::ReadIFD(uint32_t offset)
{
    uint8_t c[2];
    if (!ReadExactlyAt(m_File.get(), offset, c, sizeof c))
        return -1;
    const uint16_t entries = ReadShort(c);
    // Computed in 64 bits, so an offset near the 32-bit limit cannot wrap round and pass the test.
    if (uint64_t(offset) + 2 + uint64_t(entries) * 12 > static_cast<uint64_t>(m_nFileSize))
        return -1;
    std::vector<uint8_t> table(static_cast<size_t>(entries) * 12);
    if (!ReadExactly(m_File.get(), table.data(), table.size()))
        return -1;
    for (uint16_t e = 0; e < entries; ++e) {
        const int64_t after = int64_t(offset) + 2 + 12 * (int64_t(e) + 1);
        if (ReadTag(&table[static_cast<size_t>(e) * 12], after) != 0)
            return -1;
    }

    // Tags may be missing, so the flags and values are checked only after the whole table has been
    // read.
    if (!m_bHaveWidth || !m_bHaveHeight || m_nWidth <= 0 || m_nHeight <= 0)
        return -1;
    // Every pixel takes a byte of the file.
    if (int64_t(m_nWidth) * m_nHeight > m_nFileSize)
        return -1;
    // Unit 1 carries no absolute length, so both sides are set to 100 mm. Otherwise 600 pixels at
    // 300 per inch give 50.8 mm, and a missing resolution gives 0 instead of a division by zero.
    if (m_nResolutionUnit == 1) {
        m_dWidthMM = 100;
        m_dHeightMM = 100;
    } else {
        const double perUnit = m_nResolutionUnit == 2 ? 25.4 : 10.0;
        m_dWidthMM = m_dXResolution > 0 ? m_nWidth / m_dXResolution * perUnit : 0;
        m_dHeightMM = m_dYResolution > 0 ? m_nHeight / m_dYResolution * perUnit : 0;
    }
    // A rows-per-strip of 0 would divide by zero; without the tag one strip
    // holds the image.
    if (m_bHaveRowsPerStrip && m_nRowsPerStrip <= 0)
        return -1;
    const int64_t rowsPerStrip = m_bHaveRowsPerStrip ? std::min<int64_t>(m_nRowsPerStrip, m_nHeight) : m_nHeight;
    // Rounded up: 100 rows at 32 per strip make 4 strips, the last with 4 rows. At least one strip
    // is expected, so a missing table, with its count of 0, fails the next test.
    const int64_t strips = (int64_t(m_nHeight) + rowsPerStrip - 1) / rowsPerStrip;
    if (m_nStripOffsets != strips || m_nStripByteCounts != strips)
        return -1;

    // Each strip holds its rows of width bytes exactly and lies inside the
    // file; so the strips fill width x height bytes back to back.
    const int64_t fileSize = m_nFileSize;
    for (int64_t k = 0; k < strips; ++k) {
        const int64_t rows = std::min(rowsPerStrip, int64_t(m_nHeight) - k * rowsPerStrip);
        const int64_t bytes = m_pStripByteCounts[k];
        if (bytes != rows * m_nWidth)
            return -1;
        if (int64_t(m_pStripOffsets[k]) + bytes > fileSize)
            return -1;
    }
    return 0;
}

// State from an earlier read is cleared first. Resolution unit 2 and photometric 1 are the values
// that hold when the file lacks those tags.
int C256GreyValueTiff::ReadPath(const std::filesystem::path& path)
{
    m_pPixels.reset();
    FreeStripTables();
    m_nWidth = m_nHeight = 0;
    m_dWidthMM = m_dHeightMM = 0;
    m_bLittleEndian = 1;
    m_nResolutionUnit = 2;
    m_dXResolution = m_dYResolution = 0;
    m_nRowsPerStrip = 0;
    m_nPhotometric = 1;
    m_bDataValid = 0;
    m_bHaveWidth = m_bHaveHeight = m_bHaveRowsPerStrip = false;

    m_File = OpenCTFile(path, CTFileMode::read);
    if (!m_File)
        return -1;
    // Releases file, tables and pixels on a failed read. Width and height may keep what was
    // parsed, so m_bDataValid, which stays 0, tells whether an image is present.
    auto fail = [this]() {
        FreeStripTables();
        m_File.reset();
        m_pPixels.reset();
        return -1;
    };
    m_nFileSize = CTFileSize(m_File.get());
    if (m_nFileSize < 8)
        return fail();
    const uint32_t first = ReadHeader();
    if (first == 0 || ReadIFD(first) != 0)
        return fail();
    if (Allocate(m_nWidth, m_nHeight) != 0)
        return fail();

    // Strips that follow one another in the file are read in one go.
    const int32_t strips = m_nStripOffsets;
    uint8_t* dst = m_pPixels.get();
    for (int32_t k = 0; k < strips;) {
        const int64_t start = m_pStripOffsets[k];
        int64_t bytes = m_pStripByteCounts[k];
        int32_t next = k + 1;
        // Three strips of 1000 bytes at offsets 8, 1008 and 5000 take two reads, one of 2000 bytes
        // and one of 1000. The table order is kept, so the rows land in their places.
        while (next < strips && int64_t(m_pStripOffsets[next]) == start + bytes) {
            bytes += m_pStripByteCounts[next];
            ++next;
        }
        if (!ReadExactlyAt(m_File.get(), start, dst, static_cast<uint64_t>(bytes)))
            return fail();
        dst += bytes;
        k = next;
    }
    // White-is-zero files are inverted, so that larger values are brighter in every loaded image.
    if (m_nPhotometric == 0) {
        const size_t n = static_cast<size_t>(m_nWidth) * static_cast<size_t>(m_nHeight);
        for (size_t i = 0; i < n; ++i)
            m_pPixels[i] = static_cast<uint8_t>(255 - m_pPixels[i]);
    }
    FreeStripTables();
    m_File.reset();
    // Set last, after all strips have been read.
    m_bDataValid = 1;
    return 0;
}
