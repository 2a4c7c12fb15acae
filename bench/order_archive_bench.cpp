// Saving and reopening an order: a document with a 1,000,000-triangle work
// model (tests/support/SyntheticJaw, with vertex colours) and a tray of
// 300,000 triangles, saved as an order archive and opened again, against
// Info-ZIP on the same entry bytes at the same deflate level (6) and password:
// - save: CCastIO::SaveOrder (entries built, deflated on several threads,
//   encrypted, written through a temporary file, index entered) against
//   `zip -q -6 -P <pw>` of the same entries written out as files;
// - reopen: the entries unpacked by the ZIP kit (decrypted, inflated on
//   several threads, CRC checked) against `unzip -P <pw> -p` of the same
//   archive into /dev/null; and, for the whole picture, CCastIO::LoadOrder,
//   which also rebuilds every mesh's adjacency, normals and bounding box.
// Seconds are medians of the repetitions; MB/s count the uncompressed entry
// bytes. The peers run as processes of their own; their start (about a
// millisecond) is in their time. Ratios (ours / Info-ZIP) last.
//
// The autosave's write alone (deflated, encrypted, written and renamed on
// the worker, after the entries were built, with this thread waiting for it
// as a step with little work of its own does) is timed on its own as well.
// --digest prints a digest of the autosave archive of the last order and of a
// small one, written with a fixed time on 1 and on 16 threads: its encrypted
// data is decrypted first and the random bytes of the encryption headers set
// to zero, so that equal digests mean equal archives up to those bytes.
//
//   order_archive_bench [--triangles N] [--tray N] [--repeat R] [--folder F] [--threads T] [--digest]

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "document/CCastIO.h"
#include "document/OrderFiles.h"
#include "document/ZipKit.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"
#include "support/SyntheticJaw.h"

#include <zlib.h>

namespace {

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The traditional PKWARE cipher, decrypting.
class Decipher {
public:
    explicit Decipher(const std::string& password)
    {
        for (char c : password)
            Update(static_cast<uint8_t>(c));
    }
    void Decrypt(uint8_t* p, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            const uint32_t t = (m_k2 & 0xFFFFu) | 2u;
            p[i] = static_cast<uint8_t>(p[i] ^ static_cast<uint8_t>((t * (t ^ 1u)) >> 8));
            Update(p[i]);
        }
    }

private:
    void Update(uint8_t c)
    {
        const z_crc_t* table = get_crc_table();
        m_k0 = static_cast<uint32_t>(table[(m_k0 ^ c) & 0xFFu]) ^ (m_k0 >> 8);
        m_k1 = (m_k1 + (m_k0 & 0xFFu)) * 134775813u + 1u;
        m_k2 = static_cast<uint32_t>(table[(m_k2 ^ (m_k1 >> 24)) & 0xFFu]) ^ (m_k2 >> 8);
    }
    uint32_t m_k0 = 0x12345678u, m_k1 = 0x23456789u, m_k2 = 0x34567890u;
};

uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// FNV-1a of the archive with every entry's data decrypted and the random
// bytes of its encryption header zeroed (the check byte stays).
uint64_t CanonicalDigest(std::vector<uint8_t> archive, const std::string& password)
{
    size_t at = 0;
    while (at + 30 <= archive.size() && U32(archive.data() + at) == 0x04034B50u) {
        uint8_t* h = archive.data() + at;
        const uint32_t compressed = U32(h + 18);
        const size_t data = at + 30 + (h[26] | (h[27] << 8)) + (h[28] | (h[29] << 8));
        if ((h[6] & 1) && compressed >= 12 && data + compressed <= archive.size()) {
            Decipher d(password);
            d.Decrypt(archive.data() + data, compressed);
            std::fill(archive.data() + data, archive.data() + data + 11, 0);
        }
        at = data + compressed;
    }
    uint64_t hash = 1469598103934665603ull;
    for (uint8_t b : archive)
        hash = (hash ^ b) * 1099511628211ull;
    return hash;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1.0 : v[v.size() / 2];
}

// Runs a program with its output into /dev/null; seconds, or -1 on failure.
double RunTimed(const std::vector<std::string>& argv, const std::filesystem::path& folder)
{
    const double t0 = Now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (::chdir(folder.c_str()) != 0)
            ::_exit(127);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double seconds = Now() - t0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
}

std::unique_ptr<CObjTriMesh> Model(int triangles, uint32_t seed, const char* name)
{
    auto mesh = std::make_unique<CObjTriMesh>(orvena::test::MakeSyntheticJaw(triangles, seed));
    // A scan with colours, as intraoral scanners deliver them.
    for (size_t i = 0; i < mesh->m_vPoints.size(); ++i)
        mesh->m_vPoints[i].colour = 0x00A08070u + static_cast<uint32_t>(i % 29) * 0x010101u;
    mesh->m_bVertexColors = 1;
    mesh->SetName(name);
    return mesh;
}

}   // namespace

int main(int argc, char** argv)
{
    int triangles = 1000000;
    int tray = 300000;
    int work = 250000;
    int tray8 = 800000;
    int repeat = 5;
    bool digest = false;
    std::filesystem::path folder = "/tmp/orvena_order_archive_bench";
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--digest"))
            digest = true;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--digest"))
            --i;
        else if (!std::strcmp(argv[i], "--triangles"))
            triangles = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--tray"))
            tray = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--autosave-work"))
            work = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--autosave-tray"))
            tray8 = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--repeat"))
            repeat = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--folder"))
            folder = argv[i + 1];
        else if (!std::strcmp(argv[i], "--threads"))
            orvena::objects::SetMeshLoopThreadOverride(std::atoi(argv[i + 1]));
    }
    std::filesystem::remove_all(folder);
    const std::filesystem::path orders = folder / "orders";
    const std::filesystem::path peer = folder / "peer";
    std::filesystem::create_directories(orders);
    std::filesystem::create_directories(peer);

    CORVAApp app;
    app.m_Settings.m_strArchivePath = orders.string();
    CORVAApp::SetCurrent(&app);
    CORVADoc doc;
    CORVAView view;
    CORVAAfxObject::ScopedOverride afx(&doc, &view, &app);
    GetMonitor()->m_bLogging = false;
    const std::string password = app.m_Settings.GetPasswords().m_strOrderArchive;

    doc.AddObject(nullptr, Model(triangles, 1u, "WorkModel").release(), 0);
    doc.AddObject(nullptr, Model(tray, 2u, "MergedTray").release(), 0);
    doc.m_Order.m_strPatient = "Benchmark";
    doc.m_Order.m_strJobId = "00001";
    doc.m_Order.m_nState = 8;
    long modelTriangles = 0;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        modelTriangles += static_cast<CObjTriMesh*>(o)->GetNumTriangles();

    // ---- save -----------------------------------------------------------------------
    std::vector<double> ours, theirs;
    for (int k = 0; k < repeat; ++k) {
        const double t0 = Now();
        if (CCastIO().SaveOrder() != CCastIO::Ok) {
            std::fprintf(stderr, "SaveOrder failed\n");
            return 1;
        }
        ours.push_back(Now() - t0);
    }
    const std::filesystem::path archive = orders / doc.m_Order.m_strFileName;

    // The same entry bytes as files for zip.
    std::vector<std::string> names;
    uint64_t entryBytes = 0;
    {
        orvena::document::ZipReader reader;
        reader.Open(archive, password);
        for (int i = 0; i < reader.GetEntryCount(); ++i) {
            std::string name;
            uint64_t size = 0;
            std::vector<uint8_t> bytes;
            reader.GetEntryInfo(i, name, size);
            if (!reader.ReadEntry(i, bytes)) {
                std::fprintf(stderr, "cannot read back %s: %s\n", name.c_str(), reader.Error().c_str());
                return 1;
            }
            std::ofstream(peer / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            names.push_back(name);
            entryBytes += bytes.size();
        }
    }
    for (int k = 0; k < repeat; ++k) {
        std::filesystem::remove(peer / "peer.zip");
        std::vector<std::string> zip = {"zip", "-q", "-6", "-P", password, "peer.zip"};
        zip.insert(zip.end(), names.begin(), names.end());
        theirs.push_back(RunTimed(zip, peer));
    }
    const double saveOurs = Median(ours), saveTheirs = Median(theirs);

    // ---- reopen ----------------------------------------------------------------------
    std::vector<double> unpack, unzip, load;
    for (int k = 0; k < repeat; ++k) {
        double t0 = Now();
        orvena::document::ZipReader reader;
        reader.Open(archive, password);
        std::vector<int> indices(static_cast<size_t>(reader.GetEntryCount()));
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = static_cast<int>(i);
        std::vector<std::vector<uint8_t>> entries;
        int failed = -1;
        if (!reader.ReadEntries(indices, entries, failed)) {
            std::fprintf(stderr, "unpacking failed: %s\n", reader.Error().c_str());
            return 1;
        }
        unpack.push_back(Now() - t0);

        unzip.push_back(RunTimed({"unzip", "-P", password, "-p", archive.string()}, peer));

        doc.ResetForNewOrder();
        t0 = Now();
        if (CCastIO().LoadOrder(archive.string(), archive.filename().string()) != CCastIO::Loaded) {
            std::fprintf(stderr, "LoadOrder failed\n");
            return 1;
        }
        load.push_back(Now() - t0);
    }
    const double unpackOurs = Median(unpack), unpackTheirs = Median(unzip), loadOurs = Median(load);

    const double mb = static_cast<double>(entryBytes) / 1e6;
    const double archiveMb = static_cast<double>(std::filesystem::file_size(archive)) / 1e6;
    std::printf("order: %ld triangles in %d objects, entries %.1f MB, archive %.1f MB (%.0f%%), %d threads\n",
                modelTriangles, doc.GetObjects().GetCount(), mb, archiveMb, 100.0 * archiveMb / mb,
                orvena::objects::MeshLoopThreads(std::numeric_limits<size_t>::max()));
    std::printf("save    ours (CCastIO::SaveOrder)       %7.3f s  %7.1f MB/s\n", saveOurs, mb / saveOurs);
    std::printf("save    Info-ZIP zip -6 -P              %7.3f s  %7.1f MB/s\n", saveTheirs, mb / saveTheirs);
    std::printf("reopen  ours (entries unpacked)         %7.3f s  %7.1f MB/s\n", unpackOurs, mb / unpackOurs);
    std::printf("reopen  Info-ZIP unzip -P -p            %7.3f s  %7.1f MB/s\n", unpackTheirs, mb / unpackTheirs);
    std::printf("reopen  ours (CCastIO::LoadOrder, meshes rebuilt) %7.3f s  %7.1f MB/s\n", loadOurs, mb / loadOurs);
    std::printf("save under one second: %s\n", saveOurs < 1.0 ? "yes" : "no");
    std::printf("ratio ours / Info-ZIP: save %.2f, reopen %.2f (goal <= 1.0)\n", saveOurs / saveTheirs,
                unpackOurs / unpackTheirs);

    // ---- the autosave of an order in its last step, phase by phase -------------------------
    // The objects an order holds after the merge: the scan and its four
    // derived models at the work model's size, the initial and the merged tray.
    doc.ResetForNewOrder();
    const struct {
        const char* name;
        int triangles;
    } objects[] = {{"ImportedModel", work}, {"OptDirModel", work},  {"MatModel", work},   {"WaxModel", work},
                   {"WorkModel", work},     {"InitialTray", tray8}, {"MergedTray", tray8}};
    uint32_t seed = 10;
    for (const auto& o : objects)
        doc.AddObject(nullptr, Model(o.triangles, seed++, o.name).release(), 0);
    doc.m_Order.m_strPatient = "Benchmark";
    doc.m_Order.m_nState = 7;
    std::vector<double> serialise, finish, clear, level6, write, rename, whole, snapshot, writeAlone;
    uint64_t autosaveEntries = 0, autosaveBytes = 0, level6Bytes = 0;
    for (int k = 0; k < repeat; ++k) {
        double t0 = Now();
        // At the autosave's level; in the clear and at the order archive's
        // level for comparison.
        orvena::document::ZipWriter writer(password, orvena::document::ZipWriter::FastLevel);
        orvena::document::ZipWriter plain("", orvena::document::ZipWriter::FastLevel);
        orvena::document::ZipWriter archiveLevel(password, orvena::document::ZipWriter::Level);
        CCastIO io;
        int i = 0;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext(), ++i)
            io.WriteObjectEntry(writer, "37Object" + std::to_string(i), *o);
        io.WriteInfoEntry(writer, "Info");
        io.WriteInfo2Entry(writer, "Info2");
        serialise.push_back(Now() - t0);
        i = 0;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext(), ++i) {
            io.WriteObjectEntry(plain, "37Object" + std::to_string(i), *o);
            io.WriteObjectEntry(archiveLevel, "37Object" + std::to_string(i), *o);
        }
        std::vector<uint8_t> bytes;
        t0 = Now();
        archiveLevel.Finish(bytes);
        level6.push_back(Now() - t0);
        level6Bytes = bytes.size();
        t0 = Now();
        plain.Finish(bytes);
        clear.push_back(Now() - t0);
        t0 = Now();
        writer.Finish(bytes);
        finish.push_back(Now() - t0);
        autosaveBytes = bytes.size();
        t0 = Now();
        orvena::document::PendingFile file;
        if (!file.Write(orders / "phases.tmp", bytes)) {
            std::fprintf(stderr, "cannot write: %s\n", file.Error().c_str());
            return 1;
        }
        write.push_back(Now() - t0);
        t0 = Now();
        file.Replace();
        rename.push_back(Now() - t0);
        t0 = Now();
        if (CCastIO().SaveAutosave() != CCastIO::Ok) {
            std::fprintf(stderr, "SaveAutosave failed\n");
            return 1;
        }
        whole.push_back(Now() - t0);
        // The two halves: the snapshot on this thread, then the write alone
        // on the worker (deflated, encrypted, written, renamed).
        t0 = Now();
        if (CCastIO().StartAutosave() != CCastIO::Ok) {
            std::fprintf(stderr, "StartAutosave failed\n");
            return 1;
        }
        const double started = Now();
        snapshot.push_back(started - t0);
        if (CCastIO().FinishAutosave() != CCastIO::Ok) {
            std::fprintf(stderr, "FinishAutosave failed\n");
            return 1;
        }
        writeAlone.push_back(Now() - started);
    }
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext()) {
        const auto* mesh = static_cast<const CObjTriMesh*>(o);
        autosaveEntries += 8 + 20 * mesh->m_vPoints.size() + 16 * mesh->m_vTriangles.size();
    }
    std::printf("autosave: %d objects, entries %.1f MB, file %.1f MB\n", doc.GetObjects().GetCount(),
                static_cast<double>(autosaveEntries) / 1e6, static_cast<double>(autosaveBytes) / 1e6);
    std::printf("autosave  entries built (objects serialised)  %7.3f s\n", Median(serialise));
    std::printf(
        "autosave  deflated (level %d) and encrypted     %7.3f s  (without password %.3f s; at level %d "
        "%.3f s for %.1f MB)\n",
        orvena::document::ZipWriter::FastLevel, Median(finish), Median(clear), orvena::document::ZipWriter::Level,
        Median(level6), static_cast<double>(level6Bytes) / 1e6);
    std::printf("autosave  temporary file written and synced  %7.3f s\n", Median(write));
    std::printf("autosave  renamed over the old one           %7.3f s\n", Median(rename));
    std::printf("autosave  CCastIO::SaveAutosave, whole       %7.3f s\n", Median(whole));
    std::printf("autosave  snapshot (StartAutosave, this thread) %7.3f s\n", Median(snapshot));
    std::printf("autosave  write alone (worker of %d threads, this thread waiting and helping) %7.3f s\n",
                CCastIO::BackgroundThreads(), Median(writeAlone));
    if (digest) {
        struct FixedClock : orvena::platform::IClock {
            std::time_t Now() const override { return 1767000000; }
        } clock;
        orvena::platform::Services services = orvena::platform::CurrentServices();
        services.clock = &clock;
        orvena::platform::ScopedServices fixed(services);
        for (const char* order : {"last", "small"}) {
            if (!std::strcmp(order, "small")) {
                doc.ResetForNewOrder();
                uint32_t smallSeed = 40;
                for (const auto& o : objects)
                    doc.AddObject(nullptr, Model(o.triangles / 100, smallSeed++, o.name).release(), 0);
                doc.m_Order.m_strPatient = "Benchmark";
                doc.m_Order.m_nState = 7;
            }
            for (int threads : {1, 16}) {
                orvena::objects::SetMeshLoopThreadOverride(threads);
                // The autosave as the wizard writes it, and the entries in one
                // writer without the autosave's thread bound.
                if (CCastIO().SaveAutosave() != CCastIO::Ok) {
                    std::fprintf(stderr, "SaveAutosave failed\n");
                    return 1;
                }
                std::vector<uint8_t> file;
                {
                    std::ifstream in(CCastIO().GetAutosavePath(), std::ios::binary);
                    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                }
                orvena::document::ZipWriter writer(password, orvena::document::ZipWriter::FastLevel);
                CCastIO io;
                int i = 0;
                for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext(), ++i)
                    io.WriteObjectEntry(writer, "37Object" + std::to_string(i), *o);
                writer.SetTime(clock.Now());
                std::vector<uint8_t> bytes;
                writer.Finish(bytes);
                std::printf("digest %-5s order, %2d threads: autosave %016llx (%zu bytes), entries %016llx\n", order,
                            threads, static_cast<unsigned long long>(CanonicalDigest(file, password)), file.size(),
                            static_cast<unsigned long long>(CanonicalDigest(bytes, password)));
            }
        }
    }
    orvena::document::AutosaveLock::Instance().Release();
    std::filesystem::remove_all(folder);
    return 0;
}
