#pragma once
// Output files that replace their target only when they are complete: the
// bytes go to a temporary file created exclusively beside the target, which
// Commit renames over it; a writer that is destroyed without Commit removes
// its temporary file, so a failed run leaves the target as it was.
//
//   CTReplacingFile out;
//   if (!out.Open(target)) fail;
//   WriteExactly(out.Get(), ...);
//   if (!out.Commit()) fail;
//
// Any thread; one object per output.

#include <cstdio>
#include <filesystem>

#include "ct/images/CTFile.h"

// True when both paths name one existing file (same device and inode), so
// that another spelling of a path, a hard link or a symbolic link is seen
// as the same file.
bool IsSameExistingFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Creates the file only when no file of that name exists (O_EXCL), for
// writing; null when it exists or cannot be created.
CTFilePtr CreateExclusiveFile(const std::filesystem::path& path);

class CTReplacingFile {
public:
    CTReplacingFile() = default;
    ~CTReplacingFile();
    CTReplacingFile(const CTReplacingFile&) = delete;
    CTReplacingFile& operator=(const CTReplacingFile&) = delete;

    // Creates the temporary file "<target>.XXXXXX" beside the target; false
    // when it cannot be created.
    bool Open(const std::filesystem::path& target);
    std::FILE* Get() const { return m_file.get(); }
    // Flushes and closes the temporary file and renames it over the target;
    // false (temporary file removed, target untouched) when any step fails.
    bool Commit();
    // Closes and removes the temporary file.
    void Discard();

    const std::filesystem::path& TemporaryPath() const { return m_tempPath; }

private:
    CTFilePtr m_file;
    std::filesystem::path m_target;
    std::filesystem::path m_tempPath;
};
