#pragma once
// Binary file object of the object records, workspaces and scan files: a disk
// file or a memory buffer (archive entries, tests) behind one interface.
//
// Reads return what they got (a short read at the end is no error); every
// typed read reports failure instead of handing back garbage. Writes throw
// CORVAFileException when the bytes cannot be written. All multi-byte values
// are little-endian, counts are int32 before their elements.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

class CORVAFileException : public std::runtime_error {
public:
    CORVAFileException(const std::string& what, std::filesystem::path path)
        : std::runtime_error(what), m_path(std::move(path))
    {
    }
    const std::filesystem::path& GetPath() const { return m_path; }

private:
    std::filesystem::path m_path;
};

class CORVAFile {
public:
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        modeCreate = 0x1000,   // create, or empty an existing file
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CORVAFile();
    ~CORVAFile();
    CORVAFile(const CORVAFile&) = delete;
    CORVAFile& operator=(const CORVAFile&) = delete;
    CORVAFile(CORVAFile&& other) noexcept;
    CORVAFile& operator=(CORVAFile&& other) noexcept;

    // A readable file over bytes held in memory.
    static CORVAFile FromMemory(std::vector<uint8_t> bytes);
    // An empty memory file to write into; MemoryBuffer() gives the bytes.
    static CORVAFile MemoryWriter();

    // Opens a disk file; false when it cannot be opened (nothing thrown).
    bool Open(const std::filesystem::path& path, unsigned flags);
    void Close();
    bool IsOpen() const { return m_file != nullptr || m_memory; }

    // Reads up to n bytes; returns how many were read.
    size_t Read(void* buffer, size_t n);
    // Writes n bytes or throws CORVAFileException.
    void Write(const void* buffer, size_t n);
    void Flush();

    uint64_t GetLength() const;
    uint64_t GetPosition() const;
    // Bytes between the position and the end: the bound for every count read.
    uint64_t BytesLeft() const;
    // Moves the position; returns false (position unchanged) outside the file.
    bool Seek(int64_t offset, SeekPosition from);
    const std::filesystem::path& GetFilePath() const { return m_path; }

    const std::vector<uint8_t>& MemoryBuffer() const { return m_buffer; }

    // Typed little-endian reads: false when the file ends first.
    bool ReadInt32(int32_t& value);
    bool ReadUInt32(uint32_t& value);
    bool ReadInt16(int16_t& value);
    bool ReadUInt16(uint16_t& value);
    bool ReadFloat(float& value);
    bool ReadDouble(double& value);
    bool ReadByte(uint8_t& value);
    bool ReadExact(void* buffer, size_t n);
    // An int32 count whose elements of `elementSize` bytes must all still be
    // in the file; false for a negative count or one the file cannot hold.
    bool ReadCount(int32_t& count, size_t elementSize);
    // int32 length followed by that many bytes (no terminator); bounded by the
    // bytes left.
    bool ReadString(std::string& text);
    // Skips n bytes; false when the file ends first.
    bool Skip(uint64_t n);

    void WriteInt32(int32_t value);
    void WriteUInt32(uint32_t value);
    void WriteInt16(int16_t value);
    void WriteUInt16(uint16_t value);
    void WriteFloat(float value);
    void WriteDouble(double value);
    void WriteByte(uint8_t value);
    void WriteString(const std::string& text);

private:
    std::FILE* m_file = nullptr;
    bool m_memory = false;
    bool m_writable = false;
    std::vector<uint8_t> m_buffer;
    uint64_t m_pos = 0;
    std::filesystem::path m_path;
};
