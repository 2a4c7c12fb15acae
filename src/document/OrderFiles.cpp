/*
 * Replaces files so that their names lead to the old content or the complete new one, and keeps
 * running programs apart with flock. PendingFile writes a locked temporary beside the target,
 * syncs it and renames it into place; until then its destructor removes it. The clean-up of
 * leftovers tests the same lock to tell live temporaries from abandoned ones. AutosaveLock keeps a
 * locked descriptor on the file it owns and moves on to each replacement's. Its public calls that
 * use this descriptor first join the background writer, while the Now variants, which the writer
 * itself runs, do not wait.
 */
#include "document/OrderFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <random>
#include <system_error>
#include <thread>

#include "document/RegularFile.h"

namespace orvena::document {
namespace {

// Device and inode identify the file behind a descriptor. A lock stays with the inode, so after a
// rename or unlink the name may lead elsewhere; a failed lookup counts as a different file.
bool SameFile(int fd, const std::filesystem::path& path)
{
    struct stat a {
    }, b{};
    return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A rename reaches the disk only with its folder.
void SyncFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

}   // namespace

bool IsOrderArchiveName(const std::string& name)
{
    // Lengths 5 to 14 leave one to ten digits before the extension, enough for 4294967295, the
    // largest number OrderArchiveName can be given.
    if (name.size() < 5 || name.size() > 14 || name.compare(name.size() - 4, 4, ".kxo") != 0)
        return false;
    for (size_t i = 0; i + 4 < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return false;
    return true;
}

bool ReadRegularFile(const std::filesystem::path& path, uint64_t maxBytes, std::string& bytes, std::string& error,
                     bool* missing)
{
    bytes.clear();
    error.clear();
    if (missing)
        *missing = false;
    RegularFile file(path);
    if (!file.IsOpen()) {
        if (missing)
            *missing = file.Missing();
        error = file.Error();
        return false;
    }
    const int fd = file.Descriptor();
    if (file.Size() > maxBytes) {
        error = path.string() + " is larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    // The size may change while the file is read: the bound holds for what
    // is read, not for what fstat said.
    bytes.resize(static_cast<size_t>(file.Size()));
    size_t got = 0;
    while (true) {
        // A full buffer grows by up to 4096 bytes, but never past maxBytes + 1: that one extra
        // byte proves the file too large without reading the rest. With maxBytes 10 and a file
        // that grew from 5 to 20 bytes, reading stops at 11 and the check below refuses it. A file
        // of unchanged size takes one more read, whose 0 marks the end.
        if (got == bytes.size()) {
            if (got >= maxBytes + 1)
                break;
            bytes.resize(static_cast<size_t>(std::min<uint64_t>(maxBytes + 1, got + 4096)));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = "cannot read " + path.string() + ": " + std::strerror(errno);
            bytes.clear();
            return false;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    if (got > maxBytes) {
        error = path.string() + " is larger than " + std::to_string(maxBytes) + " bytes";
        bytes.clear();
        return false;
    }
    return true;
}

bool IsOrderTemporaryName(const std::string& name)
{
    // "." + target + "." + 8 hex digits + ".tmp"
    constexpr size_t SuffixBytes = 1 + 8 + 4;
    // The least length is the dot, one target character and the 13-byte suffix. In
    // ".7.kxo.0012abcd.tmp", 19 bytes long, the second dot is expected at 6 and the target is
    // "7.kxo".
    if (name.size() < 1 + 1 + SuffixBytes || name[0] != '.' || name.compare(name.size() - 4, 4, ".tmp") != 0)
        return false;
    const size_t dot = name.size() - SuffixBytes;
    if (name[dot] != '.')
        return false;
    // Upper-case digits are refused because PendingFile::Create prints the suffix with %08x, which
    // gives lower case.
    for (size_t i = dot + 1; i < dot + 9; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])) || std::isupper(static_cast<unsigned char>(name[i])))
            return false;
    const std::string target = name.substr(1, dot - 1);
    // Matching known targets, and below the damaged index with optional digits after it, keeps the
    // clean-up away from other dot files that end the same way.
    if (IsOrderArchiveName(target) || target == "Index.tlb" || target == "autosave.tmp")
        return true;
    const std::string damaged = "Index.tlb.damaged";
    if (target.compare(0, damaged.size(), damaged) != 0)
        return false;
    for (size_t i = damaged.size(); i < target.size(); ++i)
        if (target[i] < '0' || target[i] > '9')
            return false;
    return true;
}

std::vector<StaleFile> RemoveStaleTemporaryFiles(const std::filesystem::path& folder)
{
    std::vector<StaleFile> removed;
    std::error_code ec;
    // An error while listing ends the loop; what was removed until then is still returned.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path path = it->path();
        if (!IsOrderTemporaryName(path.filename().string()))
            continue;
        // Ours only: a regular file that no live save holds (a save locks
        // its file before it writes a byte, and makes sure it still has the
        // name once it holds the lock), and still the one of that name.
        RegularFile file(path);
        // LOCK_NB passes over a file in use instead of waiting for its save. A file that fails one
        // of these steps stays and is not reported.
        if (file.IsOpen() && ::flock(file.Descriptor(), LOCK_EX | LOCK_NB) == 0 && SameFile(file.Descriptor(), path) &&
            ::unlink(path.c_str()) == 0)
            removed.push_back({path.filename().string(), file.Size()});
    }
    return removed;
}

std::string OrderArchiveName(uint32_t number)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lu.kxo", static_cast<unsigned long>(number));
    return text;
}

// ---- PendingFile ------------------------------------------------------------------------

PendingFile::~PendingFile() { Discard(); }

// Unlinks before closing, because the close drops the lock and a clean-up could then take the
// temporary for a leftover. After a successful Replace m_temp is empty, so the placed file stays
// and just the descriptor is closed.
void PendingFile::Discard()
{
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool PendingFile::Fail(const std::string& what, int err)
{
    m_error = what + ": " + std::strerror(err);
    Discard();
    return false;
}

bool PendingFile::Create(const std::filesystem::path& target)
{
    Discard();
    m_error.clear();
    m_target = target;
    // The temporary goes into the target's own folder, since a rename cannot cross file systems.
    std::filesystem::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    const std::string name = target.filename().string();
    if (name.empty()) {
        m_error = "no file name";
        return false;
    }
    // The permissions of the file replaced, never of what a link there
    // points to (the rename replaces the link itself).
    struct stat st {};
    const bool exists = ::lstat(target.c_str(), &st) == 0;
    std::random_device rd;
    // A name already in use, or lost to a clean-up, costs one of the 100 attempts. Other open
    // errors end the loop at once, as a different name would not cure them.
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(rd() ^ (::getpid() << 12)));
        const std::filesystem::path temp = folder / ("." + name + suffix);
        const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // Live until committed or removed: the clean-up of another
            // program (RemoveStaleTemporaryFiles) takes a file it can lock
            // for a leftover. One that got to it first holds the lock or
            // has removed it; either way another name is taken.
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, temp)) {
                m_fd = fd;
                m_temp = temp;
            } else {
                ::close(fd);
            }
        } else if (errno != EEXIST) {
            return Fail("cannot create a file in " + folder.string(), errno);
        }
    }
    if (m_fd < 0)
        return Fail("cannot create a temporary file in " + folder.string(), EEXIST);
    // A new file keeps 0666 less the umask. When a regular file is replaced its mode bits are
    // carried over with fchmod, which the umask does not affect; a failure here does not stop the
    // save.
    if (exists && S_ISREG(st.st_mode))
        (void)::fchmod(m_fd, st.st_mode & 07777);
    return true;
}

bool PendingFile::Put(const void* data, size_t size)
{
    const auto* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, p + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write may take fewer bytes than offered, so the loop offers the rest again. A result
        // of 0 sets no errno, hence the substitute ENOSPC, and it ends the loop, which could
        // otherwise spin without progress.
        if (n <= 0)
            return Fail("cannot write " + m_target.string(), n < 0 ? errno : ENOSPC);
        done += static_cast<size_t>(n);
    }
    return true;
}

bool PendingFile::Write(const std::filesystem::path& target, const void* data, size_t size)
{
    if (!Create(target) || !Put(data, size))
        return false;
    // The content must be on disk before Replace or PlaceNew gives it the name; otherwise a crash
    // could leave the name on an empty or partial file.
    if (::fsync(m_fd) != 0)
        return Fail("cannot write " + target.string(), errno);
    return true;
}

bool PendingFile::Copy(const std::filesystem::path& target, const std::filesystem::path& source, SourceLink link)
{
    Discard();
    m_error.clear();
    // Opened before Create, so a source that cannot be read leaves no temporary behind.
    RegularFile file(source, link == SourceLink::Refuse ? RegularFile::Links::Refuse : RegularFile::Links::Follow);
    if (!file.IsOpen()) {
        m_error = file.Error();
        return false;
    }
    const int in = file.Descriptor();
    if (!Create(target))
        return false;
    std::vector<char> buffer(size_t{1} << 20);
    while (true) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fail("cannot read " + source.string(), errno);
        if (n == 0)
            break;
        if (!Put(buffer.data(), static_cast<size_t>(n)))
            return false;
    }
    if (::fsync(m_fd) != 0)
        return Fail("cannot write " + target.string(), errno);
    return true;
}

bool PendingFile::Replace()
{
    if (m_temp.empty())
        return false;
    // Once the rename has succeeded, m_temp must be cleared, as that name is no longer this
    // object's to remove. The descriptor stays open and keeps its lock, which AutosaveLock then
    // takes over.
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0)
        return Fail("cannot replace " + m_target.string(), errno);
    m_temp.clear();
    SyncFolder(m_target.parent_path());
    return true;
}

// Tries three ways of taking a name without overwriting a file there. If the exclusive rename or
// the hard link finds the name taken, exists is set and the temporary is kept, so another target
// can be tried. The last way reports a taken name through Fail, which discards the temporary.
bool PendingFile::PlaceNew(const std::filesystem::path& target, bool& exists)
{
    exists = false;
    if (m_temp.empty())
        return false;
    m_target = target;
    if (::renameat2(AT_FDCWD, m_temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        m_temp.clear();
        SyncFolder(target.parent_path());
        return true;
    }
    if (errno == EEXIST) {
        exists = true;
        m_error = target.string() + " exists";
        return false;
    }
    // File systems without the exclusive rename: a hard link fails on an
    // existing name as well.
    if (::link(m_temp.c_str(), target.c_str()) == 0) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
        SyncFolder(target.parent_path());
        return true;
    }
    if (errno == EEXIST) {
        exists = true;
        m_error = target.string() + " exists";
        return false;
    }
    // Nor hard links: claim the name with an exclusive create first.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        exists = errno == EEXIST;
        return Fail("cannot create " + target.string(), errno);
    }
    ::close(fd);
    // The rename replaces the empty placeholder just created; if it fails, the placeholder is
    // removed again. errno is saved first because unlink may overwrite it.
    if (::rename(m_temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(target.c_str());
        return Fail("cannot create " + target.string(), err);
    }
    m_temp.clear();
    SyncFolder(target.parent_path());
    return true;
}

// Passes the open descriptor and its lock to the caller, who must close it. The destructor then no
// longer closes it, but would still remove a temporary that was not renamed.
int PendingFile::ReleaseDescriptor()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

// ---- FolderLock ------------------------------------------------------------------------

FolderLock::FolderLock(const std::filesystem::path& folder)
{
    // Locks the folder's own descriptor, so no lock file is needed in it. The constructor blocks
    // until the present holder lets go and resumes waiting after a signal; when opening or locking
    // fails, m_fd is -1 and nothing is held.
    m_fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
    }
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);   // drops the lock
}

// ---- AutosaveLock ---------------------------------------------------------------------

struct AutosaveLock::Background {
    std::thread worker;
    // Cleared with release order as the job's last step. The plain fields ok and error need no
    // atomics, because join orders the worker's writes before the reads.
    std::atomic<bool> running{false};
    // Run by the thread that waits for the worker; dropped once it is joined.
    AutosaveLock::Helper help;
    // Written by the worker, read after joining it.
    bool ok = true;
    std::string error;
};

AutosaveLock::AutosaveLock() : m_background(std::make_unique<Background>()) {}

AutosaveLock::~AutosaveLock()
{
    // The worker uses this object's descriptor and path, so it must end before they are released.
    WaitForPending();
    ReleaseNow();
}

AutosaveLock& AutosaveLock::Instance()
{
    static AutosaveLock lock;
    return lock;
}

// Runs the helper if the job is still going, then joins. The worker must not get here, since it
// would be joining itself: the job therefore uses ReplaceNow, and a Builder must not call the
// waiting methods.
void AutosaveLock::WaitForPending() const
{
    Background& b = *m_background;
    if (b.worker.joinable()) {
        if (b.help && b.running.load(std::memory_order_acquire))
            b.help();
        b.worker.join();
    }
    b.help = nullptr;
}

// Does not wait, so it can be polled while a save runs. False means the job is done, though its
// thread may still have to be joined.
bool AutosaveLock::IsWriting() const { return m_background->running.load(std::memory_order_acquire); }

void AutosaveLock::ReplaceInBackground(const std::filesystem::path& path, Builder build, Helper help)
{
    // A second request waits for the first, so at most one job runs. The lines below then wipe the
    // first one's outcome; TakeResult has to be called earlier to see it.
    WaitForPending();
    Background& b = *m_background;
    b.ok = true;
    b.error.clear();
    b.help = std::move(help);
    // Holds its own copies of the path and the builder, because it outlives this call.
    auto job = [this, path, build = std::move(build)] {
        Background& bg = *m_background;
        std::vector<uint8_t> bytes;
        std::string error;
        bool ok = false;
        try {
            // A failed build skips ReplaceNow, leaving the file and the lock as they were.
            ok = build(bytes, error) && ReplaceNow(path, bytes, error);
        } catch (const std::bad_alloc&) {
            error = "not enough memory";
            ok = false;
        }
        bg.ok = ok;
        bg.error = ok ? std::string() : error;
        bg.running.store(false, std::memory_order_release);
    };
    // Set before the thread starts: set afterwards, it could overwrite the false of a job that had
    // already finished, and IsWriting would stay true.
    b.running.store(true, std::memory_order_release);
    try {
        // The thread gets a copy of job, so the original is still intact for the fallback.
        b.worker = std::thread(job);
    } catch (const std::system_error&) {
        // No thread to be had: the file is written here and now.
        job();
    }
}

// Hands out the last job's outcome once and resets it; a second call without a new job returns
// true with an empty error.
bool AutosaveLock::TakeResult(std::string& error)
{
    WaitForPending();
    Background& b = *m_background;
    const bool ok = b.ok;
    error = ok ? std::string() : b.error;
    b.ok = true;
    b.error.clear();
    return ok;
}

bool AutosaveLock::Owns(const std::filesystem::path& path) const
{
    WaitForPending();
    return OwnsNow(path);
}

bool AutosaveLock::OwnsNow(const std::filesystem::path& path) const
{
    // An open descriptor is not enough: if the file was removed or replaced since, the lock sits
    // on an inode that no longer has the name.
    return m_fd >= 0 && m_path == path && SameFile(m_fd, path);
}

AutosaveLock::Claim AutosaveLock::ClaimFile(const std::filesystem::path& path)
{
    WaitForPending();
    return ClaimNow(path);
}

AutosaveLock::Claim AutosaveLock::ClaimNow(const std::filesystem::path& path)
{
    // Must come first: flock belongs to the open file description, so opening our own file again
    // and locking it would fail as if another program held it.
    if (OwnsNow(path))
        return Claim::Owned;
    // The file may be replaced while we look: the lock counts only when it
    // sits on the file that has the name afterwards.
    for (int attempt = 0; attempt < 5; ++attempt) {
        RegularFile file(path);
        // An open failure that is neither Missing nor NotRegular counts as HeldElsewhere, so
        // ReplaceNow refuses to write over such a file.
        if (!file.IsOpen())
            return file.Missing() ? Claim::Absent : file.NotRegular() ? Claim::NotAFile : Claim::HeldElsewhere;
        const int fd = file.Release();
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return Claim::HeldElsewhere;
        }
        if (SameFile(fd, path)) {
            // The previous lock is let go once the new one is certain, so a failed claim leaves
            // what was held before.
            ReleaseNow();
            m_fd = fd;
            m_path = path;
            return Claim::Owned;
        }
        ::close(fd);
    }
    return Claim::HeldElsewhere;
}

bool AutosaveLock::Replace(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    WaitForPending();
    return ReplaceNow(path, bytes, error);
}

bool AutosaveLock::ReplaceNow(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    // Absent passes both checks below: there is no file to take over, and the write creates it.
    const Claim claim = ClaimNow(path);
    if (claim == Claim::HeldElsewhere) {
        error = path.string() + " belongs to another running program";
        return false;
    }
    if (claim == Claim::NotAFile) {
        error = path.string() + " is no regular file";
        return false;
    }
    PendingFile file;
    if (!file.Write(path, bytes)) {
        error = file.Error();
        return false;
    }
    // The new file is locked before it gets the name, so it is never free.
    if (::flock(file.Descriptor(), LOCK_EX | LOCK_NB) != 0 || !file.Replace()) {
        error = file.Error().empty() ? "cannot lock " + path.string() : file.Error();
        return false;
    }
    // The old file's lock is dropped after the new file has the name, so no gap opens between
    // them. The descriptor must leave the PendingFile, whose destructor would otherwise close it
    // and lose the lock.
    ReleaseNow();
    m_fd = file.ReleaseDescriptor();
    m_path = path;
    return true;
}

bool AutosaveLock::RemoveOwned(const std::filesystem::path& path)
{
    WaitForPending();
    if (!OwnsNow(path))
        return false;
    // Unlinks while the lock is still held, so no other program can claim the file in between. The
    // lock is given up even when the unlink fails.
    const bool removed = ::unlink(path.c_str()) == 0;
    ReleaseNow();
    return removed;
}

void AutosaveLock::Release()
{
    WaitForPending();
    ReleaseNow();
}

void AutosaveLock::ReleaseNow()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

}   // namespace orvena::document
