// The files of the order folder: what killed saves left behind is removed,
// and nothing else is.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "OrderTestSupport.h"
#include "document/OrderFiles.h"

namespace {

using namespace orvena::test;
using namespace orvena::document;

// Sets the file's (or the link's own) last write `seconds` from now.
void SetAge(const std::filesystem::path& path, long seconds)
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct timespec times[2] = {now, now};
    times[0].tv_sec += seconds;
    times[1].tv_sec += seconds;
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

struct timespec Now()
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

TEST(OrderFiles, OnlyTheProgramsOwnStaleTemporaryFilesAreRemoved)
{
    ScratchFolder dir, outside;
    const std::string target = outside.File("precious");
    WriteBytes(target, "precious");
    enum Kind { File, Link, Folder, Fifo, Held };
    struct Case {
        const char* name;
        Kind kind;
        long age;   // seconds from now
        bool removed;
    };
    const Case cases[] = {
        {".1700000000.kxo.0a1b2c3d.tmp", File, -3600, true},
        {".Index.tlb.deadbeef.tmp", File, -3600, true},
        {".autosave.tmp.00000000.tmp", File, -3600, true},
        {".Index.tlb.damaged.12345678.tmp", File, -3600, true},
        {".Index.tlb.damaged2.12345678.tmp", File, -3600, true},
        // Written after the program started: another program's, or a save now.
        {".Index.tlb.87654321.tmp", File, 3600, false},
        // Names the program does not make.
        {".notes.txt.12345678.tmp", File, -3600, false},
        {".1.kxo.0A1B2C3D.tmp", File, -3600, false},
        {".1.kxo.0a1b2c3.tmp", File, -3600, false},
        {".1.kxo.0a1b2c3dd.tmp", File, -3600, false},
        {"1.kxo.0a1b2c3d.tmp", File, -3600, false},
        {"..0a1b2c3d.tmp", File, -3600, false},
        {".Index.tlb.damagedX.12345678.tmp", File, -3600, false},
        {"autosave.tmp", File, -3600, false},
        {"1.kxo", File, -3600, false},
        // Not regular files, and a save still running.
        {".2.kxo.0a1b2c3e.tmp", Link, -3600, false},
        {".3.kxo.0a1b2c3f.tmp", Folder, -3600, false},
        {".Index.tlb.feedface.tmp", Fifo, -3600, false},
        {".4.kxo.0badf00d.tmp", Held, -3600, false},
    };
    std::vector<int> held;
    for (const Case& c : cases) {
        const std::filesystem::path path = dir.Path() / c.name;
        switch (c.kind) {
        case File:
            WriteBytes(path.string(), "part of a save");
            break;
        case Link:
            std::filesystem::create_symlink(target, path);
            break;
        case Folder:
            std::filesystem::create_directory(path);
            break;
        case Fifo:
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            break;
        case Held: {
            WriteBytes(path.string(), "a save under way");
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
            held.push_back(fd);
            break;
        }
        }
        SetAge(path, c.age);
    }
    // A pending file of this process, written long ago: locked while it lives.
    PendingFile pending;
    ASSERT_TRUE(pending.Write(dir.Path() / "5.kxo", "x", 1));
    std::string pendingName;
    for (const std::string& name : dir.Entries())
        if (name.rfind(".5.kxo.", 0) == 0)
            pendingName = name;
    ASSERT_TRUE(IsOrderTemporaryName(pendingName)) << pendingName;
    SetAge(dir.Path() / pendingName, -3600);

    EXPECT_EQ(RemoveStaleTemporaryFiles(dir.Path(), Now()), 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsOrderTemporaryName(c.name), c.kind != File || c.removed || c.age > 0);
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(dir.Path() / c.name)), !c.removed);
    }
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / pendingName));
    EXPECT_EQ(ReadBytes(target), "precious");
    bool exists = false;
    EXPECT_TRUE(pending.PlaceNew(dir.Path() / "5.kxo", exists));
    for (int fd : held)
        ::close(fd);
}

class OrderFolderCleanUp : public OrderFixture {};

TEST_F(OrderFolderCleanUp, TheFirstSaveInAFolderRemovesWhatKilledSavesLeft)
{
    const auto stale = Folder() / ".Index.tlb.0123abcd.tmp";
    const auto fresh = Folder() / ".Index.tlb.4567cdef.tmp";
    const auto foreign = Folder() / ".report.pdf.0123abcd.tmp";
    for (const auto& p : {stale, fresh, foreign}) {
        WriteBytes(p.string(), "left");
        SetAge(p, p == fresh ? 3600 : -3600);
    }
    doc.AddObject(nullptr, MakeOrderMesh("WorkModel", false).release(), 0);
    CCastIO io;
    ASSERT_EQ(io.SaveOrder(), CCastIO::Ok) << capture.Text();
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(fresh));
    EXPECT_TRUE(std::filesystem::exists(foreign));
    EXPECT_TRUE(capture.Contains("1 temporary files of unfinished saves removed")) << capture.Text();
}

}   // namespace
