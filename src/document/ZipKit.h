#pragma once
// The ZIP reader and writer kit of the order archives, the autosave file and
// the data packages: standard ZIP archives whose entries are deflated and
// encrypted with the traditional PKWARE encryption, built and read whole in
// memory. Writing lays out the classic ZIP records itself and encrypts the
// entries on several threads, one entry per thread (the cipher runs through
// an entry as one stream), with the CRC's high byte as the check byte; an
// empty entry is stored. Only an archive beyond the classic limits (65535
// entries, 4 GiB) goes through libzip, which writes the ZIP64 records.
// Reading goes through libzip.
//
// Writing deflates every entry in chunks of ChunkBytes on as many threads as
// pay, each chunk with a compressor of its own and ending on a byte boundary,
// so that the chunks joined are one ordinary deflate stream that any unzip
// reads. While Finish deflates, other threads may join in (Help) and take
// chunks from the same list: every chunk is deflated once, by whichever
// thread takes it, into its own slot, so the archive stays the same. The
// chunk sizes go into a private extra field of the central
// directory (other programs skip it); the reader uses them to inflate the
// chunks of one entry on several threads and falls back to one stream when
// they are missing or do not fit.
//
// Reading never trusts the archive: an entry's size must be believable for
// its compressed size and below MaxEntryBytes, and the sizes of all entries
// unpacked from one archive must stay below one bound, before anything is
// allocated;
// inflating stops at the entry's size, and the CRC is checked. A wrong
// password, damaged data, a size that lies and an unsupported method all give
// false with the reason in Error(); the password never appears in it.
//
//   ZipWriter w(password);
//   w.AddEntry("Info", bytes);
//   std::vector<uint8_t> archive;
//   if (!w.Finish(archive)) ... w.Error() ...
//
//   ZipReader r;
//   if (!r.Open(path, password)) ...
//   for (int i = 0; i < r.GetEntryCount(); ++i) { r.GetEntryInfo(i, name, size); r.ReadEntry(i, bytes); }

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct zip;

namespace orvena::document {

class ZipWriter {
public:
    // zlib's default level, which Info-ZIP's zip uses as well.
    static constexpr int Level = 6;
    // zlib's fastest level: on the meshes of an order about three times as
    // fast as Level for an archive a few per cent larger.
    static constexpr int FastLevel = 1;
    static constexpr size_t ChunkBytes = size_t{1} << 20;

    // Entries are encrypted with `password`; an empty one stores them in the
    // clear. They are deflated at `level` (1 to 9).
    explicit ZipWriter(std::string password, int level = Level);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Takes the entry's bytes. False for an empty name, a name given twice and
    // an entry of MaxEntryBytes or more.
    bool AddEntry(const std::string& name, std::vector<uint8_t> bytes);
    // Every entry gets this modification time (default: the platform clock,
    // read when the archive is finished).
    void SetTime(std::time_t time)
    {
        m_time = time;
        m_timeSet = true;
    }
    // Finish uses at most this many threads (0: as many as pay). The archive
    // is the same for any number.
    void SetMaxThreads(int threads) { m_maxThreads = std::max(0, threads); }
    // Deflates the entries and builds the archive; false with the reason in Error().
    bool Finish(std::vector<uint8_t>& archive);
    // From another thread while Finish runs (a thread that would otherwise
    // wait for it): deflates chunks still untaken on the calling thread and
    // up to `threads` - 1 more, and returns when none is left. Called before
    // Finish, it waits for Finish to begin; after Finish has deflated (or
    // failed), it returns at once.
    void Help(int threads);
    const std::string& Error() const { return m_error; }

    // One entry on its way into the archive (ZipKit.cpp).
    struct Entry;

private:
    // The archive in the classic layout, encrypting the entries on several
    // threads; false (and `archive` left to the caller) beyond its limits.
    bool AssembleClassic(std::vector<uint8_t>& archive, std::time_t time);
    int Threads(uint64_t bytes) const;

    // The chunks of Finish under way, shared with helpers (ZipKit.cpp).
    struct Deflation;
    // Deflates chunks of `d` until none is left, on `threads` threads.
    void DeflateChunks(Deflation& d, int threads);

    std::string m_password;
    int m_level = Level;
    // Where Finish is: not begun, listing or deflating the chunks, or past
    // them (done, or failed before).
    enum class Phase { NotBegun, Listing, Past };
    void SetPhase(Phase phase);

    // Guards the phase, m_deflation and m_helpers; m_helpChanged tells of
    // any change to them.
    std::mutex m_helpMutex;
    std::condition_variable m_helpChanged;
    Phase m_phase = Phase::NotBegun;
    Deflation* m_deflation = nullptr;
    int m_helpers = 0;
    int m_maxThreads = 0;
    std::vector<std::unique_ptr<Entry>> m_entries;
    std::time_t m_time = 0;
    bool m_timeSet = false;
    std::string m_error;
};

class ZipReader {
public:
    // An entry holds at most this many bytes (the largest int32 count the
    // program's files use).
    static constexpr uint64_t MaxEntryBytes = 0x7FFFFFFFu;
    // All entries unpacked from one archive hold at most this many bytes
    // together unless SetMaxTotalBytes says otherwise: far above any real
    // order, far below what three entries of the largest size would take.
    static constexpr uint64_t DefaultMaxTotalBytes = uint64_t{1} << 30;

    ZipReader();
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Opens an archive for reading; the password is used when an entry is
    // unpacked. False when the file cannot be read or is no ZIP archive, and
    // when the name is a link, a FIFO or anything else but a regular file
    // (a link is never followed: the file read is the one at the name).
    bool Open(const std::filesystem::path& path, const std::string& password);
    void Close();
    bool IsOpen() const { return m_archive != nullptr; }

    int GetEntryCount() const;
    // Name and uncompressed size of entry `index` (0-based); false outside the list.
    bool GetEntryInfo(int index, std::string& name, uint64_t& size) const;
    // Unpacks an entry whole; `out` holds exactly its bytes afterwards.
    bool ReadEntry(int index, std::vector<uint8_t>& out);
    // Unpacks several entries: decrypted one after the other, inflated in
    // parallel. On failure `failedIndex` names the first entry that failed.
    // Before anything is allocated, the entries' sizes together with those
    // unpacked from the archive since it was opened are checked against the
    // bound of SetMaxTotalBytes; past it nothing is unpacked.
    bool ReadEntries(const std::vector<int>& indices, std::vector<std::vector<uint8_t>>& out, int& failedIndex);

    // The bound for the bytes of all entries unpacked from one archive.
    void SetMaxTotalBytes(uint64_t bytes) { m_maxTotal = bytes; }

    const std::string& Error() const { return m_error; }

private:
    struct Raw;
    bool ReadRaw(int index, Raw& raw);
    bool OtherEntriesTakePassword(int index);

    ::zip* m_archive = nullptr;
    // An encrypted entry with data has passed its CRC since Open: the
    // password is the archive's.
    bool m_passwordProven = false;
    uint64_t m_fileSize = 0;
    uint64_t m_maxTotal = DefaultMaxTotalBytes;
    uint64_t m_unpacked = 0;   // since Open
    std::string m_error;
};

}   // namespace orvena::document
