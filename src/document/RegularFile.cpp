/*
 * Opens a file read-only and keeps the descriptor only once fstat on it has shown a regular file;
 * otherwise the object stays closed, with the reason recorded.
 */
#include "document/RegularFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvena::document {

RegularFile::RegularFile(const std::filesystem::path& path, Links links)
{
    // Without O_NONBLOCK, opening a FIFO that has no writer would block here, before its type
    // could be checked.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (links == Links::Refuse ? O_NOFOLLOW : 0);
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        const int err = errno;
        m_missing = err == ENOENT;
        // O_NOFOLLOW reports a link in the last path component as ELOOP; when links are followed,
        // a circular chain gives the same error.
        m_notRegular = err == ELOOP;
        m_error = m_notRegular ? path.string() + " is no regular file"
                               : "cannot open " + path.string() + ": " + std::strerror(err);
        return;
    }
    if (::fstat(fd, &m_stat) != 0) {
        const int err = errno;
        ::close(fd);
        m_error = "cannot open " + path.string() + ": " + std::strerror(err);
        return;
    }
    if (!S_ISREG(m_stat.st_mode)) {
        ::close(fd);
        m_notRegular = true;
        m_error = path.string() + " is no regular file";
        return;
    }
    m_fd = fd;
}

RegularFile::~RegularFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int RegularFile::Release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

}   // namespace orvena::document
