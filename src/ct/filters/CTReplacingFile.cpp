/*
 * Keeps a target file intact until its replacement is complete. A CTReplacingFile goes through
 * Open, writes by way of Get, then Commit, and the destructor falls back on Discard. A non-empty
 * m_tempPath marks a temporary file that still has to be removed, so Commit clears it on success
 * and on failure alike.
 */
#include "ct/filters/CTReplacingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

bool IsSameExistingFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    struct stat sa {};
    struct stat sb {};
    // A path that does not exist yet makes stat fail, so a new output never counts as the same
    // file as the input.
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

CTFilePtr CreateExclusiveFile(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    // When fdopen fails the descriptor stays open, so it is closed here and the new name removed.
    if (!file) {
        ::close(fd);
        ::unlink(path.c_str());
        return nullptr;
    }
    return CTFilePtr(file);
}

CTReplacingFile::~CTReplacingFile() { Discard(); }

bool CTReplacingFile::Open(const std::filesystem::path& target)
{
    Discard();
    std::string pattern = target.string() + ".XXXXXX";
    // mkostemp overwrites the six X in place and therefore needs a writable, zero-terminated
    // buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // mkostemp creates the file with mode 0600; a finished output gets the
    // permissions of an ordinary new file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        ::close(fd);
        ::unlink(name.data());
        return false;
    }
    m_file.reset(file);
    m_target = target;
    m_tempPath = name.data();
    return true;
}

bool CTReplacingFile::Commit()
{
    if (!m_file)
        return false;
    // Taking the pointer out of m_file lets the result of fclose be checked without a second close
    // later.
    std::FILE* file = m_file.release();
    const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    const bool closed = std::fclose(file) == 0;
    if (!flushed || !closed || std::rename(m_tempPath.c_str(), m_target.c_str()) != 0) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
        return false;
    }
    m_tempPath.clear();
    return true;
}

void CTReplacingFile::Discard()
{
    m_file.reset();
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}
