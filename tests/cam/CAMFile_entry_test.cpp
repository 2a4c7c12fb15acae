// The CAM entry file: header slots, continuation writes, bounded reads,
// FindEntry, and which existing files it may start anew.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cam/CAMJobFiles.h"
#include "cam/CCAMObj3AxMilling.h"
#include "cam/CORVACAMFile.h"
#include "cam/CORVACAMSimulation.h"
#include "platform/testing/TestDoubles.h"
#include "support/LogCapture.h"

namespace {

using orvena::test::CAMJobFolder;
using orvena::test::ReadBytes;

// The text must hold at least 8 * count bytes, since memcpy does not check its length. Slots are
// read in the machine's own byte order, as SlotBytes writes them.
std::vector<int64_t> Slots(const std::string& bytes, int count)
{
    std::vector<int64_t> slots(count, 0);
    std::memcpy(slots.data(), bytes.data(), sizeof(int64_t) * count);
    return slots;
}

std::string SlotBytes(const std::vector<int64_t>& slots)
{
    // Slots the caller does not give stay at -1, the mark of an unused slot. The list must not be
    // longer than SlotCount, because std::copy would write past the header.
    std::vector<int64_t> header(CORVACAMFile::SlotCount, -1);
    std::copy(slots.begin(), slots.end(), header.begin());
    return std::string(reinterpret_cast<const char*>(header.data()), CORVACAMFile::HeaderBytes);
}

// A file of `entries` records (4-byte point number, then `extra` bytes).
void WriteEntries(const std::string& path, const std::vector<int32_t>& points, int extra = 0)
{
    CORVACAMFile file;
    // An ASSERT in a helper returns from the helper alone, so the calling test goes on and has to
    // notice missing entries itself.
    ASSERT_EQ(file.Open(path), 0);
    const std::vector<char> tail(extra, 'e');
    for (int32_t p : points) {
        // A last argument of 1 starts a new entry and 0 appends to the current one, so each point
        // number and its tail form a single entry of 4 + extra bytes.
        ASSERT_EQ(file.WriteEntry(&p, sizeof p, 1), 0);
        if (extra > 0) {
            ASSERT_EQ(file.WriteEntry(tail.data(), extra, 0), 0);
        }
    }
}

TEST(CAMEntryFile, NewFileHeaderAndFirstEntry)
{
    CAMJobFolder folder("entry_new");
    const std::string path = folder.Path("job.bin").string();
    {
        CORVACAMFile file;
        ASSERT_EQ(file.Open(path), 0);
        // The header is 100001 slots of 8 bytes, 800008 in all: one start for each of the 100000
        // possible entries and one more slot for the end of the last.
        EXPECT_EQ(std::filesystem::file_size(path), 800008u);
        // Until the header is written again the file keeps -1 in slot 0.
        EXPECT_EQ(Slots(ReadBytes(path), 1)[0], -1);
        const std::vector<char> bytes(100, 'x');
        ASSERT_EQ(file.WriteEntry(bytes.data(), 100, 1), 0);
        EXPECT_EQ(file.GetEntryCount(), 1);
    }
    // The inner scope has ended, so the file object is gone and its header is on disk. Slot 0 is
    // where entry 0 starts, slot 1 is where it ends and the next would start: 800008 + 100 =
    // 800108. Slot 2 is still unused.
    EXPECT_EQ(Slots(ReadBytes(path), 3), (std::vector<int64_t>{800008, 800108, -1}));
    EXPECT_EQ(std::filesystem::file_size(path), 800108u);
}

TEST(CAMEntryFile, ContinuationWritesExtendTheEntry)
{
    CAMJobFolder folder("entry_cont");
    const std::string path = folder.Path("job.bin").string();
    CORVACAMFile file;
    ASSERT_EQ(file.Open(path), 0);
    const int32_t words[3] = {7, 8, 9};
    // The first write starts entry 0 even without the flag.
    ASSERT_EQ(file.WriteEntry(&words[0], 4, 0), 0);
    ASSERT_EQ(file.WriteEntry(&words[1], 4, 0), 0);
    EXPECT_EQ(file.GetEntryCount(), 1);
    ASSERT_EQ(file.WriteEntry(&words[2], 4, 1), 0);
    EXPECT_EQ(file.GetEntryCount(), 2);
    // Entry 0 took two writes of 4 bytes and ends at 800008 + 8 = 800016. Entry 1 took one and
    // ends at 800020.
    EXPECT_EQ(file.GetHeader()[1], 800016);
    EXPECT_EQ(file.GetHeader()[2], 800020);

    int32_t a = 0, b = 0;
    // Index 0 places the read at the start of that entry, and -1 in the next call goes on from
    // where the last read stopped, which gives the second word of the same entry.
    EXPECT_EQ(file.ReadEntry(&a, 4, 0), 0);
    EXPECT_EQ(file.ReadEntry(&b, 4, -1), 0);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 8);
    // A read never runs past its entry, and an index must name an entry.
    EXPECT_EQ(file.ReadEntry(&b, 4, -1), -1);
    // Entry 1 is 4 bytes long, so 8 are refused outright. Index 2 equals the entry count and names
    // nothing. The good read that follows shows that a refused one does no lasting harm.
    EXPECT_EQ(file.ReadEntry(&b, 8, 1), -1);
    EXPECT_EQ(file.ReadEntry(&b, 4, 2), -1);
    EXPECT_EQ(file.ReadEntry(&b, 4, 1), 0);
    EXPECT_EQ(b, 9);
}

TEST(CAMEntryFile, KeptFileIsReusedAndLogged)
{
    CAMJobFolder folder("entry_kept");
    const std::string path = folder.Path("job.bin").string();
    // Three entries of 4 + 16 = 20 bytes, holding points 1, 1000 and 2000, which are the numbers
    // FindEntry searches below.
    WriteEntries(path, {1, 1000, 2000}, 16);
    const std::string before = ReadBytes(path);
    // The log is declared before the file that points to its monitor, so it is destroyed after it
    // and the pointer stays good to the end.
    orvena::test::LogCapture log;
    CORVACAMFile file;
    file.m_pMonitor = log.Monitor();
    ASSERT_EQ(file.Open(path), 0);
    EXPECT_EQ(file.GetEntryCount(), 3);
    EXPECT_TRUE(log.Contains("Reading header succeeded: 3 entries\n"));
    EXPECT_EQ(ReadBytes(path), before);

    struct Find {
        int target, index, found, first;
    };
    // FindEntry gives the last entry whose point number is not above the target: 1999 lies between
    // 1000 and 2000 and yields entry 1. A target before point 1 yields -1, yet the last output
    // still reports 1, the number in the first entry.
    const Find table[] = {{1999, 1, 1000, 1}, {2000, 2, 2000, 1}, {0, -1, -1, 1}, {1, 0, 1, 1}, {99999, 2, 2000, 1}};
    for (const Find& f : table) {
        int found = 0, first = 0;
        EXPECT_EQ(file.FindEntry(f.target, found, first), f.index) << f.target;
        EXPECT_EQ(found, f.found) << f.target;
        EXPECT_EQ(first, f.first) << f.target;
    }
    CAMJobFolder empty("entry_empty");
    CORVACAMFile none;
    ASSERT_EQ(none.Open(empty.Path("job.bin").string()), 0);
    int found = 0, first = 0;
    // With no entries the result and both outputs are -1, replacing the zeros they were set to.
    EXPECT_EQ(none.FindEntry(5, found, first), -1);
    EXPECT_EQ(found, -1);
    EXPECT_EQ(first, -1);
}

// Which existing files Open starts anew (our own, whose header does not
// check out) and which it refuses, leaving every byte as it was.
TEST(CAMEntryFile, ExistingFilesStartedAnewOrRefused)
{
    // A consistent file with one entry: the header, then 4 bytes, so the last used slot, 800012,
    // equals the file size. Several cases below are this text made longer or shorter.
    const std::string kept = SlotBytes({800008, 800012}) + "abcd";
    struct Case {
        const char* name;
        std::string bytes;
        bool started;   // false: refused and left as it was
    };
    // The first 8 bytes decide whose file it is: -1 or 800008 marks one of ours. Seven bytes of
    // 0xff are less than a whole slot and so are refused, as is a first slot of 800000. An empty
    // file has nothing to lose and is started.
    const std::vector<Case> cases = {
        {"empty", "", true},
        {"a run that never wrote its header (slot 0 is -1)", SlotBytes({-1}) + "abcd", true},
        {"half a header of ours, 400003 bytes", SlotBytes({-1}).substr(0, 400003), true},
        {"our header with a falling slot", SlotBytes({800008, 800020, 800010}) + std::string(20, 'z'), true},
        {"our header ending short of the file", kept + "more", true},
        {"our header ending beyond the file", kept.substr(0, kept.size() - 1), true},
        {"our header cut inside its slots", kept.substr(0, 500000), true},
        {"a text file", std::string(1000000, 't'), false},
        {"a short foreign file", "hello", false},
        {"seven bytes", std::string(7, '\xff'), false},
        {"a header-sized file whose first slot points elsewhere", SlotBytes({800000, 800012}) + "abcd", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAMJobFolder folder("entry_exist");
        const std::string path = folder.Write("job.bin", c.bytes);
        {
            CORVACAMFile file;
            EXPECT_EQ(file.Open(path), c.started ? 0 : -1);
            // The count is 0 in both outcomes, since entries behind a header that fails its checks
            // are not taken over.
            EXPECT_EQ(file.GetEntryCount(), 0);
            EXPECT_EQ(file.IsOpen(), c.started);
            const int32_t word = 5;
            // A refused file must also turn down later writes, or the foreign bytes could still be
            // changed after Open has failed.
            EXPECT_EQ(file.WriteEntry(&word, 4, 1), c.started ? 0 : -1);
        }
        // A started file holds just the 4-byte word written above, so its slots come out the same
        // whatever was there before.
        if (c.started)
            EXPECT_EQ(Slots(ReadBytes(path), 3), (std::vector<int64_t>{800008, 800012, -1}));
        else
            EXPECT_EQ(ReadBytes(path), c.bytes);
    }
}

TEST(CAMEntryFile, EntryLimit)
{
    CAMJobFolder folder("entry_limit");
    const std::string path = folder.Path("job.bin").string();
    orvena::test::LogCapture log;
    CORVACAMFile file;
    file.m_pMonitor = log.Monitor();
    ASSERT_EQ(file.Open(path), 0);
    // Each entry holds its own index, so the value read back later also proves which entry was
    // read.
    for (int32_t i = 0; i < CORVACAMFile::MaxEntries; ++i)
        ASSERT_EQ(file.WriteEntry(&i, 4, 1), 0) << i;
    const int32_t word = 1;
    // The last entry still takes its continuation writes; a new one is refused.
    EXPECT_EQ(file.WriteEntry(&word, 4, 0), 0);
    EXPECT_EQ(file.WriteEntry(&word, 4, 1), -1);
    EXPECT_TRUE(log.Contains("Writing CAM file: number entities exceeded max = 100000!\n"));
    // The highest slot holds the end of the last entry. The 100000 words and the one continuation
    // make 4 * 100001 bytes behind the header; the refused write adds nothing.
    EXPECT_EQ(file.GetHeader()[100000], 800008 + 4 * 100001);
    int32_t a = 0, b = 0;
    EXPECT_EQ(file.ReadEntry(&a, 4, 99999), 0);
    EXPECT_EQ(file.ReadEntry(&b, 4, -1), 0);
    EXPECT_EQ(a, 99999);
    EXPECT_EQ(b, 1);
}

TEST(CAMEntryFile, ImportRefusesAForeignBinFile)
{
    CAMJobFolder folder("entry_import");
    const std::string foreign = "a spreadsheet someone keeps beside the job\n" + std::string(500000, 'q');
    folder.Write("disc.bin", foreign);
    {
        // The scope ends these services before the second import sets up its own, which expect no
        // message at all.
        orvena::platform::testing::TestServices services;
        services.ui.ExpectMessage("Ini bin-file failed!");
        services.ui.ExpectMessage("Import failed!");
        CORVACAMSimulation simulation;
        EXPECT_EQ(simulation.ImportFile(folder.Write("disc.fer", orvena::test::DiscJob())), nullptr);
        EXPECT_TRUE(services.ui.Done());
        // The bin file fails first and its failure ends the import, so both messages appear, in
        // this order.
        EXPECT_EQ(services.ui.Messages(), (std::vector<std::string>{"Ini bin-file failed!", "Import failed!"}));
    }
    EXPECT_EQ(ReadBytes(folder.Path("disc.bin")), foreign);

    // Our own file of an earlier import is reused as it stands.
    std::filesystem::remove(folder.Path("disc.bin"));
    // Two entries of 12 bytes in place of the foreign file. The job file disc.fer is still in the
    // folder from the first import.
    WriteEntries(folder.Path("disc.bin").string(), {1, 1000}, 8);
    const std::string ours = ReadBytes(folder.Path("disc.bin"));
    orvena::platform::testing::TestServices services;
    CORVACAMSimulation simulation;
    std::unique_ptr<CCAMObj3AxMilling> job(simulation.ImportFile(folder.Path("disc.fer").string()));
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->GetEntryFilePath(), folder.Path("disc.bin").string());
    EXPECT_EQ(job->m_EntryFile.GetEntryCount(), 2);
    // Destroying the job closes its entry file, so the comparison also covers whatever closing
    // might write.
    job.reset();
    EXPECT_EQ(ReadBytes(folder.Path("disc.bin")), ours);
}

}   // namespace
