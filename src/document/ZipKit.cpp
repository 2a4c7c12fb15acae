#include "document/ZipKit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <random>

#include "document/RegularFile.h"
#include "objects/MeshObjectUtils.h"
#include "platform/Services.h"

namespace orvena::document {
namespace {

// Private extra field of the central directory: the chunk table of an entry
// deflated in several chunks. Layout (little-endian): uint32 chunk count,
// then per chunk uint32 compressed size and uint32 uncompressed size.
constexpr zip_uint16_t ChunkFieldId = 0x726F;
constexpr size_t MaxChunkFieldChunks = (0xFFFFu - 4u) / 8u;
// Deflate cannot expand more than about 1032:1; anything claiming more lies.
constexpr uint64_t MaxInflateRatio = 1032;
// Traditional PKWARE encryption puts 12 bytes in front of the data.
constexpr uint64_t PkwareHeaderBytes = 12;
// A chunk of another writer's table is believed up to this size.
constexpr uint64_t MaxChunkBytes = uint64_t{64} << 20;
// Entries smaller than this are deflated on one thread with the others.
constexpr size_t ParallelEntryBytes = size_t{4} << 20;

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

uint32_t GetU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Threads for `bytes` of deflate or inflate work: one per chunk, at most one
// per processor. The chunks are handed out one at a time and take tens of
// milliseconds each, so a thread that waits for a processor busy with other
// programs only takes fewer chunks: unlike the short mesh loops, these pay
// off on processors that are not idle too. (MeshLoopThreads of an unbounded
// count is the processor count, or the override of tests and benchmarks.)
int ThreadsFor(uint64_t bytes)
{
    const uint64_t chunks = std::max<uint64_t>(1, (bytes + ZipWriter::ChunkBytes - 1) / ZipWriter::ChunkBytes);
    const int all = orvena::objects::MeshLoopThreads(std::numeric_limits<size_t>::max());
    return static_cast<int>(std::min<uint64_t>(chunks, static_cast<uint64_t>(std::max(1, all))));
}

}   // namespace

// ---- writing --------------------------------------------------------------------------------

struct ZipWriter::Entry {
    std::string name;
    std::vector<uint8_t> bytes;
    // Filled by Finish.
    std::vector<std::vector<uint8_t>> chunks;   // deflated, joined in order
    std::vector<uint32_t> chunkCrc;
    uint32_t crc = 0;
    uint64_t compressedSize = 0;
    // Read position of the libzip source.
    size_t chunk = 0;
    size_t offset = 0;
    std::time_t time = 0;
};

namespace {

// A libzip source that hands over data deflated beforehand: its statistics
// say "deflated, this CRC, this size", so libzip neither compresses nor
// checks it again, and only encrypts it.
zip_int64_t PrecompressedSource(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* e = static_cast<ZipWriter::Entry*>(userdata);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        e->chunk = 0;
        e->offset = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        auto* out = static_cast<uint8_t*>(data);
        zip_uint64_t done = 0;
        while (done < length && e->chunk < e->chunks.size()) {
            const std::vector<uint8_t>& c = e->chunks[e->chunk];
            const size_t n = static_cast<size_t>(std::min<zip_uint64_t>(length - done, c.size() - e->offset));
            std::memcpy(out + done, c.data() + e->offset, n);
            done += n;
            e->offset += n;
            if (e->offset == c.size()) {
                ++e->chunk;
                e->offset = 0;
            }
        }
        return static_cast<zip_int64_t>(done);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                    ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_MTIME;
        st->size = e->bytes.size();
        st->comp_size = e->compressedSize;
        st->comp_method = ZIP_CM_DEFLATE;
        st->encryption_method = ZIP_EM_NONE;
        st->crc = e->crc;
        // The encryption header's check byte comes from this time.
        st->mtime = e->time;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return 2 * sizeof(int);
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        return -1;
    }
}

bool DeflateChunk(const uint8_t* in, size_t n, bool last, int level, std::vector<uint8_t>& out)
{
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    out.resize(deflateBound(&z, static_cast<uLong>(n)) + 16);
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = static_cast<uInt>(n);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    // Every chunk but the last ends with an empty stored block: byte-aligned
    // and not final, so the next chunk's blocks follow it in one stream.
    const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool ok = last ? rc == Z_STREAM_END : (rc == Z_OK && z.avail_in == 0);
    out.resize(z.total_out);
    deflateEnd(&z);
    return ok;
}

// The traditional PKWARE cipher: three keys stirred by every plain byte.
class PkwareCipher {
public:
    explicit PkwareCipher(const std::string& password) : m_table(get_crc_table())
    {
        for (char c : password)
            Update(static_cast<uint8_t>(c));
    }
    void Encrypt(const uint8_t* in, size_t n, uint8_t* out)
    {
        uint32_t k0 = m_k0, k1 = m_k1, k2 = m_k2;
        for (size_t i = 0; i < n; ++i) {
            const uint32_t t = (k2 & 0xFFFFu) | 2u;
            const uint8_t p = in[i];
            out[i] = static_cast<uint8_t>(p ^ static_cast<uint8_t>((t * (t ^ 1u)) >> 8));
            k0 = static_cast<uint32_t>(m_table[(k0 ^ p) & 0xFFu]) ^ (k0 >> 8);
            k1 = (k1 + (k0 & 0xFFu)) * 134775813u + 1u;
            k2 = static_cast<uint32_t>(m_table[(k2 ^ (k1 >> 24)) & 0xFFu]) ^ (k2 >> 8);
        }
        m_k0 = k0;
        m_k1 = k1;
        m_k2 = k2;
    }

private:
    void Update(uint8_t p)
    {
        uint8_t ignored = 0;
        Encrypt(&p, 1, &ignored);
    }
    const z_crc_t* m_table;
    uint32_t m_k0 = 0x12345678u, m_k1 = 0x23456789u, m_k2 = 0x34567890u;
};

void PutU16At(uint8_t*& p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p += 2;
}

void PutU32At(uint8_t*& p, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        *p++ = static_cast<uint8_t>(v >> (8 * k));
}

// MS-DOS time and date of the entries, in local time as other writers keep them.
void DosTime(std::time_t time, uint16_t& dosTime, uint16_t& dosDate)
{
    std::tm local{};
    if (!localtime_r(&time, &local) || local.tm_year < 80) {
        dosTime = 0;
        dosDate = (1 << 5) | 1;   // 1 January 1980
        return;
    }
    dosTime = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    dosDate = static_cast<uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

// The chunk table of an entry deflated in several chunks (none for one chunk
// or more than the field holds).
std::vector<uint8_t> ChunkField(const ZipWriter::Entry& e);

}   // namespace

ZipWriter::ZipWriter(std::string password, int level)
    : m_password(std::move(password)), m_level(std::clamp(level, 1, 9))
{
}

ZipWriter::~ZipWriter() { std::fill(m_password.begin(), m_password.end(), '\0'); }

bool ZipWriter::AddEntry(const std::string& name, std::vector<uint8_t> bytes)
{
    if (name.empty() || bytes.size() >= ZipReader::MaxEntryBytes)
        return false;
    for (const auto& e : m_entries)
        if (e->name == name)
            return false;
    auto entry = std::make_unique<Entry>();
    entry->name = name;
    entry->bytes = std::move(bytes);
    m_entries.push_back(std::move(entry));
    return true;
}

namespace {

std::vector<uint8_t> ChunkField(const ZipWriter::Entry& e)
{
    std::vector<uint8_t> field;
    if (e.chunks.size() < 2 || e.chunks.size() > MaxChunkFieldChunks)
        return field;
    PutU32(field, static_cast<uint32_t>(e.chunks.size()));
    for (size_t i = 0; i < e.chunks.size(); ++i) {
        const size_t begin = i * ZipWriter::ChunkBytes;
        PutU32(field, static_cast<uint32_t>(e.chunks[i].size()));
        PutU32(field, static_cast<uint32_t>(std::min(ZipWriter::ChunkBytes, e.bytes.size() - begin)));
    }
    return field;
}

}   // namespace

int ZipWriter::Threads(uint64_t bytes) const
{
    const int threads = ThreadsFor(bytes);
    return m_maxThreads > 0 ? std::min(threads, m_maxThreads) : threads;
}

bool ZipWriter::AssembleClassic(std::vector<uint8_t>& archive, std::time_t time)
{
    constexpr uint64_t Limit = 0xFFFFFFFFu;
    constexpr size_t LocalHeaderBytes = 30;
    constexpr size_t CentralHeaderBytes = 46;
    constexpr size_t EndBytes = 22;
    if (m_entries.size() > 0xFFFFu)
        return false;
    const bool encrypted = !m_password.empty();
    const uint64_t header = encrypted ? PkwareHeaderBytes : 0;
    uint16_t dosTime = 0, dosDate = 0;
    DosTime(time, dosTime, dosDate);

    // An empty entry is stored, not deflated (as readers that inflate
    // nothing into nothing need it).
    for (const auto& e : m_entries)
        if (e->bytes.empty()) {
            e->chunks.assign(1, {});
            e->compressedSize = 0;
        }
    const auto method = [](const Entry& e) { return e.bytes.empty() ? 0u : 8u; };

    // Where every entry goes.
    std::vector<uint64_t> offsets(m_entries.size());
    std::vector<std::vector<uint8_t>> fields(m_entries.size());
    uint64_t at = 0, central = 0;
    for (size_t k = 0; k < m_entries.size(); ++k) {
        const Entry& e = *m_entries[k];
        if (e.name.size() > 0xFFFFu || e.compressedSize + header > Limit || e.bytes.size() > Limit)
            return false;
        fields[k] = ChunkField(e);
        offsets[k] = at;
        at += LocalHeaderBytes + e.name.size() + header + e.compressedSize;
        central += CentralHeaderBytes + e.name.size() + (fields[k].empty() ? 0 : 4 + fields[k].size());
    }
    if (at + central + EndBytes > Limit)
        return false;
    archive.assign(static_cast<size_t>(at + central + EndBytes), 0);

    // Local headers and the encryption headers, whose random bytes come from
    // one generator in entry order.
    std::random_device seed;
    std::mt19937 random(seed());
    for (size_t k = 0; k < m_entries.size(); ++k) {
        const Entry& e = *m_entries[k];
        uint8_t* p = archive.data() + offsets[k];
        PutU32At(p, 0x04034B50u);
        PutU16At(p, 20);                    // version needed: deflate, encryption
        PutU16At(p, encrypted ? 1u : 0u);   // flags: encrypted
        PutU16At(p, method(e));             // deflated or stored
        PutU16At(p, dosTime);
        PutU16At(p, dosDate);
        PutU32At(p, e.crc);
        PutU32At(p, static_cast<uint32_t>(e.compressedSize + header));
        PutU32At(p, static_cast<uint32_t>(e.bytes.size()));
        PutU16At(p, static_cast<uint32_t>(e.name.size()));
        PutU16At(p, 0);
        std::memcpy(p, e.name.data(), e.name.size());
        p += e.name.size();
        if (encrypted)
            for (size_t i = 0; i < PkwareHeaderBytes; ++i)
                p[i] = static_cast<uint8_t>(random());
    }

    // The data, each entry encrypted as one stream, the entries in parallel
    // (each writes only its own bytes).
    const int threads = std::min<int>(static_cast<int>(m_entries.size()), Threads(at));
#pragma omp parallel for schedule(dynamic, 1) num_threads(std::max(1, threads))
    for (long k = 0; k < static_cast<long>(m_entries.size()); ++k) {
        const Entry& e = *m_entries[static_cast<size_t>(k)];
        uint8_t* p = archive.data() + offsets[static_cast<size_t>(k)] + LocalHeaderBytes + e.name.size();
        if (encrypted) {
            PkwareCipher cipher(m_password);
            // The last header byte is the check byte: the CRC's high byte.
            p[PkwareHeaderBytes - 1] = static_cast<uint8_t>(e.crc >> 24);
            cipher.Encrypt(p, PkwareHeaderBytes, p);
            p += PkwareHeaderBytes;
            for (const std::vector<uint8_t>& chunk : e.chunks) {
                cipher.Encrypt(chunk.data(), chunk.size(), p);
                p += chunk.size();
            }
        } else {
            for (const std::vector<uint8_t>& chunk : e.chunks) {
                if (!chunk.empty())
                    std::memcpy(p, chunk.data(), chunk.size());
                p += chunk.size();
            }
        }
    }

    // The central directory and its end.
    uint8_t* p = archive.data() + at;
    for (size_t k = 0; k < m_entries.size(); ++k) {
        const Entry& e = *m_entries[k];
        PutU32At(p, 0x02014B50u);
        PutU16At(p, 20);   // made by: MS-DOS attributes, version 2.0
        PutU16At(p, 20);
        PutU16At(p, encrypted ? 1u : 0u);
        PutU16At(p, method(e));
        PutU16At(p, dosTime);
        PutU16At(p, dosDate);
        PutU32At(p, e.crc);
        PutU32At(p, static_cast<uint32_t>(e.compressedSize + header));
        PutU32At(p, static_cast<uint32_t>(e.bytes.size()));
        PutU16At(p, static_cast<uint32_t>(e.name.size()));
        PutU16At(p, fields[k].empty() ? 0u : static_cast<uint32_t>(4 + fields[k].size()));
        PutU16At(p, 0);   // comment
        PutU16At(p, 0);   // disk
        PutU16At(p, 0);   // internal attributes
        PutU32At(p, 0);   // external attributes
        PutU32At(p, static_cast<uint32_t>(offsets[k]));
        std::memcpy(p, e.name.data(), e.name.size());
        p += e.name.size();
        if (!fields[k].empty()) {
            PutU16At(p, ChunkFieldId);
            PutU16At(p, static_cast<uint32_t>(fields[k].size()));
            std::memcpy(p, fields[k].data(), fields[k].size());
            p += fields[k].size();
        }
    }
    PutU32At(p, 0x06054B50u);
    PutU16At(p, 0);
    PutU16At(p, 0);
    PutU16At(p, static_cast<uint32_t>(m_entries.size()));
    PutU16At(p, static_cast<uint32_t>(m_entries.size()));
    PutU32At(p, static_cast<uint32_t>(central));
    PutU32At(p, static_cast<uint32_t>(at));
    PutU16At(p, 0);
    return true;
}

struct ZipWriter::Deflation {
    struct Job {
        Entry* entry;
        size_t index;
    };
    std::vector<Job> jobs;
    int level = Level;
    std::atomic<size_t> next{0};
    std::atomic<int> failed{0};
};

void ZipWriter::DeflateChunks(Deflation& d, int threads)
{
    // Chunks are taken one at a time from the shared counter; each job
    // writes only its own slots, so the result does not depend on which
    // thread took it.
#pragma omp parallel num_threads(std::max(1, threads))
    {
        for (size_t j = d.next.fetch_add(1, std::memory_order_relaxed); j < d.jobs.size();
             j = d.next.fetch_add(1, std::memory_order_relaxed)) {
            Entry& e = *d.jobs[j].entry;
            const size_t i = d.jobs[j].index;
            const size_t begin = i * ChunkBytes;
            const size_t n = std::min(ChunkBytes, e.bytes.size() - std::min(begin, e.bytes.size()));
            const uint8_t* p = e.bytes.data() + begin;
            if (!DeflateChunk(p, n, i + 1 == e.chunks.size(), d.level, e.chunks[i]))
                d.failed.fetch_add(1, std::memory_order_relaxed);
            e.chunkCrc[i] = static_cast<uint32_t>(crc32(0L, p, static_cast<uInt>(n)));
        }
    }
}

void ZipWriter::Help(int threads)
{
    Deflation* d = nullptr;
    {
        // A helper may come before Finish has listed its chunks.
        std::unique_lock<std::mutex> lock(m_helpMutex);
        m_helpChanged.wait(lock, [this] { return m_phase == Phase::Past || m_deflation; });
        if (!m_deflation)
            return;
        d = m_deflation;
        ++m_helpers;
    }
    // No more threads than chunks left to take.
    const size_t taken = std::min(d->next.load(std::memory_order_relaxed), d->jobs.size());
    const int useful =
        static_cast<int>(std::min<size_t>(d->jobs.size() - taken, static_cast<size_t>(std::max(1, threads))));
    try {
        if (useful > 0)
            DeflateChunks(*d, useful);
    } catch (...) {
        // A helper that cannot start its threads leaves the chunks to Finish.
    }
    std::lock_guard<std::mutex> lock(m_helpMutex);
    if (--m_helpers == 0)
        m_helpChanged.notify_all();
}

void ZipWriter::SetPhase(Phase phase)
{
    std::lock_guard<std::mutex> lock(m_helpMutex);
    m_phase = phase;
    m_helpChanged.notify_all();
}

bool ZipWriter::Finish(std::vector<uint8_t>& archive)
{
    // Helpers waiting for the chunks are let go however this ends.
    struct PastDeflation {
        ZipWriter& w;
        ~PastDeflation() { w.SetPhase(Phase::Past); }
    } past{*this};
    SetPhase(Phase::Listing);
    archive.clear();
    m_error.clear();
    const std::time_t time = m_timeSet ? m_time : orvena::platform::Clock().Now();

    // One job per chunk of every entry.
    Deflation deflation;
    deflation.level = m_level;
    uint64_t total = 0;
    for (const auto& e : m_entries) {
        const size_t n = std::max<size_t>(1, (e->bytes.size() + ChunkBytes - 1) / ChunkBytes);
        e->chunks.assign(n, {});
        e->chunkCrc.assign(n, 0);
        e->time = time;
        for (size_t i = 0; i < n; ++i)
            deflation.jobs.push_back({e.get(), i});
        total += e->bytes.size();
    }
    {
        std::lock_guard<std::mutex> lock(m_helpMutex);
        m_deflation = &deflation;
        m_helpChanged.notify_all();
    }
    // Helpers that took a chunk are waited for however this ends: the
    // chunks live in the entries, `deflation` on this stack.
    struct Closer {
        ZipWriter& w;
        ~Closer()
        {
            std::unique_lock<std::mutex> lock(w.m_helpMutex);
            w.m_deflation = nullptr;
            w.m_phase = Phase::Past;
            w.m_helpChanged.notify_all();
            w.m_helpChanged.wait(lock, [this] { return w.m_helpers == 0; });
        }
    };
    {
        Closer closer{*this};
        DeflateChunks(deflation, Threads(total));
    }
    if (deflation.failed.load() != 0) {
        m_error = "deflate failed";
        return false;
    }
    for (const auto& e : m_entries) {
        uLong crc = crc32(0L, Z_NULL, 0);
        e->compressedSize = 0;
        for (size_t i = 0; i < e->chunks.size(); ++i) {
            const size_t begin = i * ChunkBytes;
            const size_t n = std::min(ChunkBytes, e->bytes.size() - std::min(begin, e->bytes.size()));
            crc = crc32_combine(crc, e->chunkCrc[i], static_cast<z_off_t>(n));
            e->compressedSize += e->chunks[i].size();
        }
        e->crc = static_cast<uint32_t>(crc);
    }

    if (AssembleClassic(archive, time)) {
        for (const auto& e : m_entries)
            e->chunks.clear();
        return true;
    }
    if (!m_error.empty())
        return false;

    // Beyond the classic limits (65535 entries, 4 GiB): libzip writes the
    // ZIP64 records.
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!memory) {
        m_error = zip_error_strerror(&error);
        zip_error_fini(&error);
        return false;
    }
    zip_source_keep(memory);
    zip_t* za = zip_open_from_source(memory, ZIP_TRUNCATE, &error);
    if (!za) {
        m_error = zip_error_strerror(&error);
        zip_error_fini(&error);
        zip_source_free(memory);
        return false;
    }
    bool ok = true;
    for (const auto& e : m_entries) {
        zip_source_t* source = zip_source_function(za, PrecompressedSource, e.get());
        if (!source) {
            ok = false;
            break;
        }
        const zip_int64_t index = zip_file_add(za, e->name.c_str(), source, ZIP_FL_ENC_CP437);
        if (index < 0) {
            zip_source_free(source);
            ok = false;
            break;
        }
        const auto u = static_cast<zip_uint64_t>(index);
        if (zip_file_set_mtime(za, u, time, 0) < 0 ||
            (!m_password.empty() && zip_file_set_encryption(za, u, ZIP_EM_TRAD_PKWARE, m_password.c_str()) < 0)) {
            ok = false;
            break;
        }
        if (const std::vector<uint8_t> field = ChunkField(*e); !field.empty()) {
            if (zip_file_extra_field_set(za, u, ChunkFieldId, ZIP_EXTRA_FIELD_NEW, field.data(),
                                         static_cast<zip_uint16_t>(field.size()), ZIP_FL_CENTRAL) < 0) {
                ok = false;
                break;
            }
        }
    }
    if (!ok) {
        m_error = zip_strerror(za);
        zip_discard(za);
        zip_source_free(memory);
        return false;
    }
    if (zip_close(za) < 0) {
        m_error = zip_strerror(za);
        zip_discard(za);
        zip_source_free(memory);
        return false;
    }
    zip_stat_t st;
    bool read = zip_source_stat(memory, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && zip_source_open(memory) == 0;
    if (read) {
        archive.resize(static_cast<size_t>(st.size));
        read = zip_source_read(memory, archive.data(), archive.size()) == static_cast<zip_int64_t>(archive.size());
        zip_source_close(memory);
    }
    zip_source_free(memory);
    for (const auto& e : m_entries)
        e->chunks.clear();
    if (!read) {
        archive.clear();
        m_error = "the archive could not be assembled";
        return false;
    }
    return true;
}

// ---- reading --------------------------------------------------------------------------------

// An entry's data as it lies in the archive, decrypted but still deflated,
// with what the central directory says about it.
struct ZipReader::Raw {
    std::vector<uint8_t> data;
    uint64_t size = 0;
    uint32_t crc = 0;
    bool hasCrc = false;
    bool deflated = false;
    bool encrypted = false;
    // Chunk table of our own writer: compressed and uncompressed sizes.
    std::vector<std::pair<uint32_t, uint32_t>> chunks;
};

namespace {

// Inflates exactly outSize bytes from `in`; with `last` the stream must end
// there, otherwise it must stop at a block boundary having used all input.
// Bytes after the end of the last stream are tolerated.
bool InflateInto(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize, bool last)
{
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(in);
    z.next_out = out;
    int rc = Z_OK;
    // avail_in and avail_out are 32-bit: large buffers go in slices.
    size_t inLeft = inSize;
    size_t outLeft = outSize;
    while (true) {
        const uInt inStep = static_cast<uInt>(std::min<size_t>(inLeft, 1u << 30));
        const uInt outStep = static_cast<uInt>(std::min<size_t>(outLeft, 1u << 30));
        z.avail_in = inStep;
        z.avail_out = outStep;
        rc = inflate(&z, Z_NO_FLUSH);
        inLeft -= inStep - z.avail_in;
        outLeft -= outStep - z.avail_out;
        if (rc != Z_OK || (z.avail_in == inStep && z.avail_out == outStep))
            break;   // the end, an error, or no progress (input used up or output full)
    }
    inflateEnd(&z);
    if (last)
        return rc == Z_STREAM_END && outLeft == 0;
    return (rc == Z_OK || rc == Z_BUF_ERROR) && outLeft == 0 && inLeft == 0;
}

uint32_t Crc(const uint8_t* data, size_t n)
{
    uLong c = crc32(0L, Z_NULL, 0);
    for (size_t at = 0; at < n; at += 1u << 30)
        c = crc32(c, data + at, static_cast<uInt>(std::min<size_t>(n - at, 1u << 30)));
    return static_cast<uint32_t>(c);
}

}   // namespace

ZipReader::ZipReader() = default;

ZipReader::~ZipReader() { Close(); }

bool ZipReader::Open(const std::filesystem::path& path, const std::string& password)
{
    Close();
    m_error.clear();
    m_unpacked = 0;
    m_passwordProven = false;
    // Everything after comes through this descriptor, so the file read is
    // the one looked at.
    RegularFile file(path);
    if (!file.IsOpen()) {
        m_error = file.Error();
        return false;
    }
    m_fileSize = file.Size();
    const int fd = file.Release();
    int code = 0;
    // On success the archive owns the descriptor; on failure it stays ours.
    m_archive = zip_fdopen(fd, ZIP_RDONLY, &code);
    if (!m_archive) {
        ::close(fd);
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        m_error = std::string("cannot open ") + path.string() + ": " + zip_error_strerror(&error);
        zip_error_fini(&error);
        return false;
    }
    if (!password.empty() && zip_set_default_password(m_archive, password.c_str()) < 0) {
        m_error = "the password was not taken";
        Close();
        return false;
    }
    return true;
}

void ZipReader::Close()
{
    if (m_archive) {
        zip_discard(m_archive);
        m_archive = nullptr;
    }
}

int ZipReader::GetEntryCount() const
{
    if (!m_archive)
        return 0;
    const zip_int64_t n = zip_get_num_entries(m_archive, 0);
    return n < 0 ? 0 : static_cast<int>(std::min<zip_int64_t>(n, std::numeric_limits<int>::max()));
}

bool ZipReader::GetEntryInfo(int index, std::string& name, uint64_t& size) const
{
    if (!m_archive || index < 0 || index >= GetEntryCount())
        return false;
    zip_stat_t st;
    if (zip_stat_index(m_archive, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW, &st) < 0 ||
        !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE))
        return false;
    name = st.name;
    size = st.size;
    return true;
}

bool ZipReader::ReadRaw(int index, Raw& raw)
{
    raw = Raw{};
    if (!m_archive || index < 0 || index >= GetEntryCount()) {
        m_error = "no such entry";
        return false;
    }
    const auto u = static_cast<zip_uint64_t>(index);
    zip_stat_t st;
    if (zip_stat_index(m_archive, u, ZIP_FL_ENC_RAW, &st) < 0) {
        m_error = zip_strerror(m_archive);
        return false;
    }
    const zip_uint64_t need = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    if ((st.valid & need) != need) {
        m_error = "entry without sizes";
        return false;
    }
    const std::string name = (st.valid & ZIP_STAT_NAME) ? st.name : "?";
    if (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE) {
        m_error = name + ": compression method not supported";
        return false;
    }
    if (st.encryption_method != ZIP_EM_NONE && st.encryption_method != ZIP_EM_TRAD_PKWARE) {
        m_error = name + ": encryption method not supported";
        return false;
    }
    const uint64_t header = st.encryption_method == ZIP_EM_TRAD_PKWARE ? PkwareHeaderBytes : 0;
    if (st.comp_size < header || st.comp_size > m_fileSize) {
        m_error = name + ": compressed size lies outside the file";
        return false;
    }
    const uint64_t payload = st.comp_size - header;
    raw.deflated = st.comp_method == ZIP_CM_DEFLATE;
    if (st.size > MaxEntryBytes || (raw.deflated && st.size > payload * MaxInflateRatio + 1024) ||
        (!raw.deflated && st.size != payload)) {
        m_error = name + ": entry size does not fit its data";
        return false;
    }
    raw.size = st.size;
    raw.encrypted = header > 0;
    raw.hasCrc = (st.valid & ZIP_STAT_CRC) != 0;
    raw.crc = st.crc;

    zip_file_t* file = zip_fopen_index(m_archive, u, ZIP_FL_COMPRESSED);
    if (!file) {
        m_error = name + ": " + zip_strerror(m_archive);
        return false;
    }
    raw.data.resize(static_cast<size_t>(payload));
    size_t got = 0;
    bool ok = true;
    while (got < raw.data.size()) {
        const zip_int64_t n = zip_fread(file, raw.data.data() + got, raw.data.size() - got);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        got += static_cast<size_t>(n);
    }
    if (ok && got == raw.data.size()) {
        // Nothing may follow what the directory announced.
        uint8_t extra = 0;
        ok = zip_fread(file, &extra, 1) == 0;
    } else {
        ok = false;
    }
    if (!ok)
        m_error = name + ": " + (zip_file_strerror(file) ? zip_file_strerror(file) : "short data");
    zip_fclose(file);
    if (!ok)
        return false;

    if (raw.deflated) {
        zip_uint16_t length = 0;
        const zip_uint8_t* field = zip_file_extra_field_get_by_id(m_archive, u, ChunkFieldId, 0, &length,
                                                                  ZIP_FL_CENTRAL);
        if (field && length >= 4) {
            const uint32_t n = GetU32(field);
            if (n > 1 && static_cast<uint64_t>(length) == 4 + 8ull * n) {
                uint64_t in = 0, out = 0;
                bool fits = true;
                raw.chunks.reserve(n);
                for (uint32_t i = 0; i < n && fits; ++i) {
                    const uint32_t c = GetU32(field + 4 + 8 * i);
                    const uint32_t s = GetU32(field + 8 + 8 * i);
                    fits = s <= MaxChunkBytes;
                    in += c;
                    out += s;
                    raw.chunks.emplace_back(c, s);
                }
                if (!fits || in != raw.data.size() || out != raw.size)
                    raw.chunks.clear();
            }
        }
    }
    return true;
}

bool ZipReader::ReadEntry(int index, std::vector<uint8_t>& out)
{
    int failed = -1;
    std::vector<std::vector<uint8_t>> all;
    const bool ok = ReadEntries({index}, all, failed);
    out = ok ? std::move(all[0]) : std::vector<uint8_t>();
    return ok;
}

bool ZipReader::ReadEntries(const std::vector<int>& indices, std::vector<std::vector<uint8_t>>& out, int& failedIndex)
{
    out.assign(indices.size(), {});
    failedIndex = -1;
    // The bound for the archive as a whole, before anything is allocated: each
    // entry alone may pass its own checks and all of them together still not
    // fit into memory.
    uint64_t sum = 0;
    for (int index : indices) {
        std::string name;
        uint64_t size = 0;
        if (!GetEntryInfo(index, name, size)) {
            m_error = "no such entry";
            failedIndex = index;
            out.clear();
            return false;
        }
        sum += std::min<uint64_t>(size, MaxEntryBytes + 1);
        if (m_unpacked + sum > m_maxTotal) {
            m_error = name + ": the entries would unpack to more than " + std::to_string(m_maxTotal) +
                      " bytes together";
            failedIndex = index;
            out.clear();
            return false;
        }
    }
    // Decrypting is sequential (one archive handle); inflating is not.
    std::vector<Raw> raws(indices.size());
    for (size_t i = 0; i < indices.size(); ++i) {
        if (!ReadRaw(indices[i], raws[i])) {
            failedIndex = indices[i];
            out.clear();
            return false;
        }
    }

    // One job per chunk of a chunked entry, one per other entry; each job
    // writes only its own slice and its own result slot.
    struct Job {
        size_t entry;
        size_t inAt, inSize, outAt, outSize;
        bool last;
    };
    std::vector<Job> jobs;
    std::vector<std::vector<size_t>> jobsOf(raws.size());
    uint64_t total = 0;
    for (size_t k = 0; k < raws.size(); ++k) {
        Raw& raw = raws[k];
        out[k].resize(static_cast<size_t>(raw.size));
        total += raw.size;
        if (!raw.deflated)
            continue;
        if (raw.chunks.empty()) {
            jobsOf[k].push_back(jobs.size());
            jobs.push_back({k, 0, raw.data.size(), 0, out[k].size(), true});
            continue;
        }
        size_t in = 0, at = 0;
        for (size_t c = 0; c < raw.chunks.size(); ++c) {
            jobsOf[k].push_back(jobs.size());
            jobs.push_back({k, in, raw.chunks[c].first, at, raw.chunks[c].second, c + 1 == raw.chunks.size()});
            in += raw.chunks[c].first;
            at += raw.chunks[c].second;
        }
    }
    std::vector<uint32_t> crcs(jobs.size(), 0);
    std::vector<uint8_t> done(jobs.size(), 0);
    const int threads = ThreadsFor(total);
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
    for (long j = 0; j < static_cast<long>(jobs.size()); ++j) {
        const Job& job = jobs[static_cast<size_t>(j)];
        uint8_t* slice = out[job.entry].data() + job.outAt;
        if (InflateInto(raws[job.entry].data.data() + job.inAt, job.inSize, slice, job.outSize, job.last)) {
            crcs[static_cast<size_t>(j)] = Crc(slice, job.outSize);
            done[static_cast<size_t>(j)] = 1;
        }
    }

    for (size_t k = 0; k < raws.size(); ++k) {
        Raw& raw = raws[k];
        std::vector<uint8_t>& bytes = out[k];
        uint32_t crc = 0;
        bool ok = true;
        if (!raw.deflated) {
            bytes = std::move(raw.data);
            crc = Crc(bytes.data(), bytes.size());
        } else {
            uLong c = crc32(0L, Z_NULL, 0);
            for (size_t j : jobsOf[k]) {
                ok = ok && done[j];
                c = crc32_combine(c, crcs[j], static_cast<z_off_t>(jobs[j].outSize));
            }
            crc = static_cast<uint32_t>(c);
            // A chunk table that does not fit the data: one stream after all.
            if (!ok && !raw.chunks.empty()) {
                ok = InflateInto(raw.data.data(), raw.data.size(), bytes.data(), bytes.size(), true);
                crc = Crc(bytes.data(), bytes.size());
            }
        }
        raw.data = std::vector<uint8_t>();
        // An encrypted entry without data has nothing its CRC could refute:
        // it passes with any password whose check byte matches (1 in 256).
        // The archive's other encrypted entries' check bytes must take the
        // password too, unless an entry with data has proven it.
        if (ok && raw.encrypted && raw.size == 0 && !m_passwordProven && !OtherEntriesTakePassword(indices[k])) {
            failedIndex = indices[k];
            std::string name;
            uint64_t size = 0;
            GetEntryInfo(indices[k], name, size);
            m_error = name + ": damaged data or wrong password";
            out.clear();
            return false;
        }
        if (!ok || (raw.hasCrc && crc != raw.crc)) {
            failedIndex = indices[k];
            std::string name;
            uint64_t size = 0;
            GetEntryInfo(indices[k], name, size);
            m_error = name + (ok ? ": CRC error (damaged data or wrong password)" : ": damaged data or wrong password");
            out.clear();
            return false;
        }
    }
    for (const Raw& raw : raws)
        m_passwordProven = m_passwordProven || (raw.encrypted && raw.size > 0);
    m_unpacked += sum;
    return true;
}

// Whether every other encrypted entry's check byte takes the password
// (opening an entry deciphers its header and checks that byte; nothing is
// read beyond it).
bool ZipReader::OtherEntriesTakePassword(int index)
{
    const zip_int64_t count = zip_get_num_entries(m_archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        if (i == index)
            continue;
        zip_stat_t st;
        if (zip_stat_index(m_archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) < 0 ||
            (st.valid & ZIP_STAT_ENCRYPTION_METHOD) == 0 || st.encryption_method != ZIP_EM_TRAD_PKWARE)
            continue;
        zip_file_t* file = zip_fopen_index(m_archive, static_cast<zip_uint64_t>(i), ZIP_FL_COMPRESSED);
        if (!file)
            return false;
        zip_fclose(file);
    }
    return true;
}

}   // namespace orvena::document
