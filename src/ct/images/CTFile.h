#pragma once
// Binary files of the CT tools: an owning handle on std::FILE with 64-bit
// positions, and bounded reads that never take more than the caller's buffer
// or run past the end of the file.
//
//   CTFilePtr file = OpenCTFile(path, CTFileMode::read);
//   if (!file || !ReadExactlyAt(file.get(), offset, buffer, n)) report it;
//
// Any thread; a handle is used by one thread at a time.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

struct CTFileCloser {
    void operator()(std::FILE* file) const;
};
using CTFilePtr = std::unique_ptr<std::FILE, CTFileCloser>;

enum class CTFileMode { read, write, readWrite };

// Opens the file in binary mode: read (existing file), write (created or
// truncated) or readWrite (existing file, not truncated). Null on failure.
CTFilePtr OpenCTFile(const std::filesystem::path& path, CTFileMode mode);

// The size of the open file in bytes, or -1 when it cannot be had. The file
// position is left where it was.
int64_t CTFileSize(std::FILE* file);

// Moves the position to the absolute offset; false when the move fails.
bool SeekCTFile(std::FILE* file, int64_t offset);
int64_t TellCTFile(std::FILE* file);

// Reads exactly n bytes at the current position (or at offset); false when
// fewer arrive.
bool ReadExactly(std::FILE* file, void* buffer, uint64_t n);
bool ReadExactlyAt(std::FILE* file, int64_t offset, void* buffer, uint64_t n);
// Writes exactly n bytes at the current position; false when fewer were written.
bool WriteExactly(std::FILE* file, const void* buffer, uint64_t n);

// Joins a file name onto the data folder (the "DataPath" setting); an empty
// folder leaves the name as it stands.
std::filesystem::path DataFolderPath(const std::string& fileName);
