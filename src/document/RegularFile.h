#pragma once
// A file opened for reading by its own name: never what a link of that name
// points to, and never a FIFO or a device waited on. Whatever is done with
// the file afterwards goes through the descriptor, so the file read is the
// one that was looked at.
//
//   RegularFile file(path);
//   if (!file.IsOpen())
//       return Fail(file.Error());        // "<path> is no regular file", …
//   ... ::read(file.Descriptor(), …), file.Size() ...

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace orvena::document {

class RegularFile {
public:
    enum class Links { Refuse, Follow };

    explicit RegularFile(const std::filesystem::path& path, Links links = Links::Refuse);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }
    // Hands the descriptor on: the caller closes it from now on.
    int Release();
    uint64_t Size() const { return static_cast<uint64_t>(m_stat.st_size); }
    const struct stat& Status() const { return m_stat; }

    // Why it is not open: nothing has that name; the name is a link (not
    // followed) or anything else that is no regular file; or another error.
    bool Missing() const { return m_missing; }
    bool NotRegular() const { return m_notRegular; }
    // "<path> is no regular file" or "cannot open <path>: <reason>"; empty
    // when open.
    const std::string& Error() const { return m_error; }

private:
    int m_fd = -1;
    struct stat m_stat {};
    bool m_missing = false;
    bool m_notRegular = false;
    std::string m_error;
};

}   // namespace orvena::document
