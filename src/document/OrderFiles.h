#pragma once
// Files of the order folder: which names may become paths, how a file is
// replaced so that its previous copy survives any failure, how a new archive
// is placed without overwriting another one, and the advisory locks that keep
// two programs on one order folder apart.
//
// User-interface thread only (AutosaveLock's background write keeps its worker
// to itself), but safe against other processes: the locks are flock(2)
// locks, which every program on the machine that uses them sees.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvena::document {

// At most `maxBytes` of the regular file `path`, read whole. A link, a FIFO,
// a device or a folder at the name is refused at once (never followed or
// waited on), as is a larger file. False with `error` set; `missing` tells a
// file that is not there from one that cannot be read.
bool ReadRegularFile(const std::filesystem::path& path, uint64_t maxBytes, std::string& bytes, std::string& error,
                     bool* missing = nullptr);

// A bare order archive name as the program makes it: 1 to 10 decimal digits
// and ".kxo" (lower case). Names read from files (the index, the autosave's
// "Ofn: " entry) are used as paths only when they pass.
bool IsOrderArchiveName(const std::string& name);
// The name "%lu.kxo" for a 32-bit number.
std::string OrderArchiveName(uint32_t number);

// A file written completely into a temporary file in the target's folder and
// flushed to disk before it takes the target's place. Until then the target
// is untouched; an uncommitted file is removed by the destructor. The
// temporary file gets a new name of its own (".<name>.<8 hex digits>.tmp")
// and is created exclusively, so nothing placed at that name beforehand (a
// link above all) is ever written through. Every save into the order and
// library folders goes through it. The temporary file is locked (flock)
// while it lives, so that the clean-up of another program leaves it alone.
class PendingFile {
public:
    PendingFile() = default;
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Writes the bytes into a new temporary file beside `target` and flushes
    // it. A replaced file keeps its permissions. False with Error() set.
    bool Write(const std::filesystem::path& target, const void* data, size_t size);
    bool Write(const std::filesystem::path& target, const std::vector<uint8_t>& bytes)
    {
        return Write(target, bytes.data(), bytes.size());
    }
    // As Write, with the bytes of the regular file `source` (a FIFO or
    // device is refused without waiting on it). A link to a regular file
    // counts unless `source` lies in a folder whose files are only ever read
    // at their names (the order folder): then the link is refused.
    enum class SourceLink { Follow, Refuse };
    bool Copy(const std::filesystem::path& target, const std::filesystem::path& source,
              SourceLink link = SourceLink::Follow);
    // The written file's descriptor, open until commit or destruction (for a
    // lock that shall hold on the file under its new name).
    int Descriptor() const { return m_fd; }

    // Renames over the target.
    bool Replace();
    // Takes the place of `target` only when no file of that name exists.
    // False with `exists` set when one does; the pending file stays pending.
    bool PlaceNew(const std::filesystem::path& target, bool& exists);
    // Closes the descriptor after a commit, unless the caller took it over.
    int ReleaseDescriptor();
    const std::string& Error() const { return m_error; }

private:
    bool Create(const std::filesystem::path& target);
    bool Put(const void* data, size_t size);
    bool Fail(const std::string& what, int err);
    void Discard();

    std::filesystem::path m_target;
    std::filesystem::path m_temp;
    int m_fd = -1;
    std::string m_error;
};

// True for a temporary file name as PendingFile makes it for the order
// folder's own files: ".<target>.<8 hex digits>.tmp", the target an archive
// name, "Index.tlb" (or a damaged copy's "Index.tlb.damaged<n>") or
// "autosave.tmp".
bool IsOrderTemporaryName(const std::string& name);
// A file RemoveStaleTemporaryFiles removed: its name and size.
struct StaleFile {
    std::string name;
    uint64_t bytes = 0;
};
// Removes what killed saves left in the order folder: regular files of
// IsOrderTemporaryName that no running save, of this program or another,
// holds (a PendingFile locks its file before it writes to it, until it is
// renamed or removed). Links, folders and every other name stay. What was
// removed, in the folder's order.
std::vector<StaleFile> RemoveStaleTemporaryFiles(const std::filesystem::path& folder);

// Exclusive advisory lock on a folder for the span of a read-modify-write of
// its index or the naming of a new archive. Waits for other holders.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool IsLocked() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Ownership of "autosave.tmp": the program that writes it, or takes over one
// left behind by a program that ended, holds an exclusive advisory lock on
// the file until it deletes it or ends. A file locked by another running
// program is neither offered for recovery nor deleted nor overwritten; so
// is anything at that name that is no regular file (a link, a FIFO, a
// folder), which is never opened in a way that could wait or lead elsewhere.
// One per process.
//
// The file can also be written in the background (ReplaceInBackground): the
// caller hands over a job that makes the bytes from data of its own (nothing
// the user interface goes on changing), and one worker thread makes them and
// replaces the file as Replace does. Every other member waits for that
// write first, so whatever looks at, deletes or rewrites the file through
// this lock sees it complete; the worker's result is kept until it is taken
// (TakeResult) or the next background write starts.
class AutosaveLock {
public:
    enum class Claim { Owned, Absent, HeldElsewhere, NotAFile };
    // Makes the file's bytes; false with `error` set when it cannot.
    using Builder = std::function<bool(std::vector<uint8_t>& bytes, std::string& error)>;

    static AutosaveLock& Instance();
    ~AutosaveLock();
    AutosaveLock(const AutosaveLock&) = delete;
    AutosaveLock& operator=(const AutosaveLock&) = delete;

    // Takes the file over unless another program holds it or it is no
    // regular file.
    Claim ClaimFile(const std::filesystem::path& path);
    // True while this process holds the file at `path`.
    bool Owns(const std::filesystem::path& path) const;
    // Replaces the file with new content and keeps holding it. False when
    // another program holds the file, the name is no regular file or the
    // write fails; the old file then stays as it was.
    bool Replace(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string& error);
    // Lends the waiting thread to the worker's job (it returns when there is
    // nothing left it can do).
    using Helper = std::function<void()>;

    // Waits for a background write still running, then starts `build` and
    // the replacement of the file on the worker thread and returns at once.
    // Whoever waits for that write later first runs `help`, if given.
    void ReplaceInBackground(const std::filesystem::path& path, Builder build, Helper help = {});
    // Waits until no background write runs, helping it first.
    void WaitForPending() const;
    // True while a background write runs (it may be just finishing).
    bool IsWriting() const;
    // The result of the last background write once it has ended: false with
    // `error` set when it failed; true when it succeeded, was taken already
    // or none was started. Waits for it first.
    bool TakeResult(std::string& error);
    // Deletes the file when this process holds it, then lets go; false (and
    // nothing deleted) otherwise.
    bool RemoveOwned(const std::filesystem::path& path);
    // Lets go without deleting.
    void Release();

private:
    AutosaveLock();
    bool OwnsNow(const std::filesystem::path& path) const;
    Claim ClaimNow(const std::filesystem::path& path);
    bool ReplaceNow(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string& error);
    void ReleaseNow();

    int m_fd = -1;
    std::filesystem::path m_path;
    // The worker and what it hands back. The members above are the worker's
    // while it runs: the others touch them only after joining it.
    struct Background;
    std::unique_ptr<Background> m_background;
};

}   // namespace orvena::document
