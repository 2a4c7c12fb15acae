/*
 * Gives record readers and writers one byte stream over either a stdio file or a byte vector. The
 * typed calls all go through Read and Write, which branch on m_memory: the vector is addressed by
 * m_pos, while a file keeps its position in the stdio stream. Failed reads come back as false or a
 * short count, failed writes throw CORVAFileException. Open or a move assignment first closes what
 * was held before.
 */
#include "core/CORVAFile.h"

#include <sys/stat.h>

#include <bit>

#include <cerrno>
#include <cstring>
#include <utility>

// Records are little-endian and are copied straight from memory.
static_assert(std::endian::native == std::endian::little);

CORVAFile::CORVAFile() {}

CORVAFile::~CORVAFile() { Close(); }

CORVAFile::CORVAFile(CORVAFile&& other) noexcept { *this = std::move(other); }

CORVAFile& CORVAFile::operator=(CORVAFile&& other) noexcept
{
    // Without this test a self-move would close its own file. Nulling the source's handle leaves
    // one owner, so the FILE is closed once.
    if (this != &other) {
        Close();
        m_file = std::exchange(other.m_file, nullptr);
        m_memory = std::exchange(other.m_memory, false);
        m_writable = other.m_writable;
        m_buffer = std::move(other.m_buffer);
        m_pos = std::exchange(other.m_pos, 0);
        m_path = std::move(other.m_path);
    }
    return *this;
}

CORVAFile CORVAFile::FromMemory(std::vector<uint8_t> bytes)
{
    CORVAFile f;
    f.m_memory = true;
    f.m_writable = false;
    f.m_buffer = std::move(bytes);
    return f;
}

CORVAFile CORVAFile::MemoryWriter()
{
    CORVAFile f;
    f.m_memory = true;
    f.m_writable = true;
    return f;
}

bool CORVAFile::Open(const std::filesystem::path& path, unsigned flags)
{
    Close();
    const bool write = flags & (modeWrite | modeReadWrite);
    const char* mode = "rb";
    // Creating truncates an existing file; without modeCreate both write modes use r+b, which
    // keeps the contents and fails when the file is missing.
    if (flags & modeCreate)
        mode = (flags & modeReadWrite) ? "w+b" : "wb";
    else if (flags & modeReadWrite)
        mode = "r+b";
    else if (flags & modeWrite)
        mode = "r+b";
    std::FILE* f = std::fopen(path.c_str(), mode);
    if (!f)
        return false;
    // fopen can succeed on a directory when reading, so the type is checked before the handle is
    // stored; on failure the object stays closed.
    struct stat st {};
    if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
        std::fclose(f);
        return false;
    }
    m_file = f;
    m_writable = write;
    m_path = path;
    m_pos = 0;
    return true;
}

void CORVAFile::Close()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    m_memory = false;
    m_pos = 0;
}

size_t CORVAFile::Read(void* buffer, size_t n)
{
    if (n == 0)
        return 0;
    if (m_memory) {
        // A position past the end counts as nothing left, which keeps the unsigned subtraction
        // from wrapping.
        uint64_t left = m_pos < m_buffer.size() ? m_buffer.size() - m_pos : 0;
        size_t got = n < left ? n : static_cast<size_t>(left);
        if (got)
            std::memcpy(buffer, m_buffer.data() + m_pos, got);
        m_pos += got;
        return got;
    }
    if (!m_file)
        return 0;
    return std::fread(buffer, 1, n, m_file);
}

void CORVAFile::Write(const void* buffer, size_t n)
{
    if (!m_writable)
        throw CORVAFileException("file not open for writing", m_path);
    if (n == 0)
        return;
    if (m_memory) {
        // Only growth resizes, so overwriting in the middle keeps the tail. After a seek past the
        // end the gap becomes zeros: size 4, position 10 and 2 bytes give size 12 with bytes 4 to
        // 9 zero.
        if (m_pos + n > m_buffer.size())
            m_buffer.resize(m_pos + n);
        std::memcpy(m_buffer.data() + m_pos, buffer, n);
        m_pos += n;
        return;
    }
    if (!m_file || std::fwrite(buffer, 1, n, m_file) != n)
        throw CORVAFileException(std::string("cannot write: ") + std::strerror(errno), m_path);
}

void CORVAFile::Flush()
{
    if (m_file && std::fflush(m_file) != 0)
        throw CORVAFileException(std::string("cannot write: ") + std::strerror(errno), m_path);
}

uint64_t CORVAFile::GetLength() const
{
    if (m_memory)
        return m_buffer.size();
    if (!m_file)
        return 0;
    long here = std::ftell(m_file);
    std::fseek(m_file, 0, SEEK_END);
    long length = std::ftell(m_file);
    std::fseek(m_file, here, SEEK_SET);
    return length < 0 ? 0 : static_cast<uint64_t>(length);
}

uint64_t CORVAFile::GetPosition() const
{
    if (m_memory)
        return m_pos;
    if (!m_file)
        return 0;
    long here = std::ftell(m_file);
    return here < 0 ? 0 : static_cast<uint64_t>(here);
}

uint64_t CORVAFile::BytesLeft() const
{
    uint64_t length = GetLength(), pos = GetPosition();
    return pos < length ? length - pos : 0;
}

bool CORVAFile::Seek(int64_t offset, SeekPosition from)
{
    int64_t base = from == begin     ? 0
                   : from == current ? static_cast<int64_t>(GetPosition())
                                     : static_cast<int64_t>(GetLength());
    int64_t target = base + offset;
    if (target < 0)
        return false;
    if (m_memory) {
        // Read-only memory may be positioned exactly at its end but not beyond; a writable buffer
        // accepts a target past the end.
        if (!m_writable && static_cast<uint64_t>(target) > m_buffer.size())
            return false;
        m_pos = static_cast<uint64_t>(target);
        return true;
    }
    if (!m_file)
        return false;
    return fseeko(m_file, target, SEEK_SET) == 0;
}

bool CORVAFile::ReadExact(void* buffer, size_t n) { return Read(buffer, n) == n; }

bool CORVAFile::ReadInt32(int32_t& value) { return ReadExact(&value, 4); }
bool CORVAFile::ReadUInt32(uint32_t& value) { return ReadExact(&value, 4); }
bool CORVAFile::ReadInt16(int16_t& value) { return ReadExact(&value, 2); }
bool CORVAFile::ReadUInt16(uint16_t& value) { return ReadExact(&value, 2); }
bool CORVAFile::ReadFloat(float& value) { return ReadExact(&value, 4); }
bool CORVAFile::ReadDouble(double& value) { return ReadExact(&value, 8); }
bool CORVAFile::ReadByte(uint8_t& value) { return ReadExact(&value, 1); }

bool CORVAFile::ReadCount(int32_t& count, size_t elementSize)
{
    int32_t n;
    if (!ReadInt32(n) || n < 0)
        return false;
    // Checked before the caller allocates: 1000 elements of 12 bytes need 12000, so with 8000 left
    // the count is refused. The four count bytes are consumed by then, and count stays unchanged.
    if (static_cast<uint64_t>(n) * static_cast<uint64_t>(elementSize) > BytesLeft())
        return false;
    count = n;
    return true;
}

bool CORVAFile::ReadString(std::string& text)
{
    int32_t n;
    if (!ReadCount(n, 1))
        return false;
    std::string s(static_cast<size_t>(n), '\0');
    if (!ReadExact(s.data(), s.size()))
        return false;
    // Assigned only after a full read, so a truncated string leaves text as it was.
    text = std::move(s);
    return true;
}

bool CORVAFile::Skip(uint64_t n)
{
    // fseeko would accept a target past the end of a file, so the bound is tested here.
    if (n > BytesLeft())
        return false;
    return Seek(static_cast<int64_t>(n), current);
}

void CORVAFile::WriteInt32(int32_t value) { Write(&value, 4); }
void CORVAFile::WriteUInt32(uint32_t value) { Write(&value, 4); }
void CORVAFile::WriteInt16(int16_t value) { Write(&value, 2); }
void CORVAFile::WriteUInt16(uint16_t value) { Write(&value, 2); }
void CORVAFile::WriteFloat(float value) { Write(&value, 4); }
void CORVAFile::WriteDouble(double value) { Write(&value, 8); }
void CORVAFile::WriteByte(uint8_t value) { Write(&value, 1); }

void CORVAFile::WriteString(const std::string& text)
{
    // A byte count precedes the text and no terminator follows, as ReadString expects: "abc" takes
    // 4 + 3 = 7 bytes.
    WriteInt32(static_cast<int32_t>(text.size()));
    Write(text.data(), text.size());
}
