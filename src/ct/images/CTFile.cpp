/*
 * Wraps stdio so that a failure comes back as a null handle, -1 or false, and a short read or
 * write counts as a failure like any other.
 */
#include "ct/images/CTFile.h"

#include "core/CORVAApp.h"

#include <sys/types.h>

void CTFileCloser::operator()(std::FILE* file) const
{
    if (file)
        std::fclose(file);
}

CTFilePtr OpenCTFile(const std::filesystem::path& path, CTFileMode mode)
{
    const char* how = mode == CTFileMode::read ? "rb" : mode == CTFileMode::write ? "wb" : "r+b";
    return CTFilePtr(std::fopen(path.c_str(), how));
}

int64_t CTFileSize(std::FILE* file)
{
    if (!file)
        return -1;
    // The position is noted first because finding the size moves it to the end; if it cannot be
    // put back, the size is withheld.
    const off_t here = ftello(file);
    if (here < 0 || fseeko(file, 0, SEEK_END) != 0)
        return -1;
    const off_t size = ftello(file);
    if (fseeko(file, here, SEEK_SET) != 0)
        return -1;
    return size;
}

bool SeekCTFile(std::FILE* file, int64_t offset)
{
    return file && offset >= 0 && fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

int64_t TellCTFile(std::FILE* file) { return file ? static_cast<int64_t>(ftello(file)) : -1; }

bool ReadExactly(std::FILE* file, void* buffer, uint64_t n)
{
    if (!file)
        return false;
    // Zero bytes succeed without touching the buffer, which may then be null.
    if (n == 0)
        return true;
    return std::fread(buffer, 1, static_cast<size_t>(n), file) == n;
}

bool ReadExactlyAt(std::FILE* file, int64_t offset, void* buffer, uint64_t n)
{
    return SeekCTFile(file, offset) && ReadExactly(file, buffer, n);
}

bool WriteExactly(std::FILE* file, const void* buffer, uint64_t n)
{
    if (!file)
        return false;
    if (n == 0)
        return true;
    return std::fwrite(buffer, 1, static_cast<size_t>(n), file) == n;
}

std::filesystem::path DataFolderPath(const std::string& fileName)
{
    const CORVAApp* app = CORVAApp::GetCurrent();
    const std::string folder = app ? app->m_Settings.m_strDataPath : std::string();
    // Having no current application counts as an empty folder.
    if (folder.empty())
        return std::filesystem::path(fileName);
    // An absolute file name replaces the folder, as operator/ of path defines it.
    return std::filesystem::path(folder) / fileName;
}
