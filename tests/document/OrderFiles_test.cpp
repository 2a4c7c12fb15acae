// The files of the order folder: what killed saves left behind is removed,
// and nothing else is.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "OrderTestSupport.h"
#include "document/OrderFiles.h"
#include "document/RegularFile.h"

namespace {

using namespace orvena::test;
using namespace orvena::document;

// Fills scratch folders with files in chosen states, runs the clean-up or opens the files, and
// compares what is left. A file goes only if its name fits the program's pattern, it is a regular
// file and no one holds a lock on it, so the tests vary these three conditions separately. The
// lock tells a save under way from one that was killed, because the system drops it when its
// holder closes the file or dies. Later tests produce such leftovers with a child process killed
// while writing, and run the clean-up as part of an order save.
TEST(OrderFiles, OnlyTheProgramsOwnStaleTemporaryFilesAreRemoved)
{
    // The link's target lies in a second folder, so a clean-up that followed the link would damage
    // a file that can be checked separately.
    ScratchFolder dir, outside;
    const std::string target = outside.File("precious");
    WriteBytes(target, "precious");
    enum Kind { File, Link, Folder, Fifo, Held };
    struct Case {
        const char* name;
        Kind kind;
        bool removed;
    };
    const Case cases[] = {
        {".1700000000.kxo.0a1b2c3d.tmp", File, true},
        {".Index.tlb.deadbeef.tmp", File, true},
        {".autosave.tmp.00000000.tmp", File, true},
        {".Index.tlb.damaged.12345678.tmp", File, true},
        {".Index.tlb.damaged2.12345678.tmp", File, true},
        // Names the program does not make.
        {".notes.txt.12345678.tmp", File, false},
        {".1.kxo.0A1B2C3D.tmp", File, false},
        {".1.kxo.0a1b2c3.tmp", File, false},
        {".1.kxo.0a1b2c3dd.tmp", File, false},
        {"1.kxo.0a1b2c3d.tmp", File, false},
        {"..0a1b2c3d.tmp", File, false},
        {".Index.tlb.damagedX.12345678.tmp", File, false},
        {"autosave.tmp", File, false},
        {"1.kxo", File, false},
        // Not regular files, and a save of another program still running.
        {".2.kxo.0a1b2c3e.tmp", Link, false},
        {".3.kxo.0a1b2c3f.tmp", Folder, false},
        {".Index.tlb.feedface.tmp", Fifo, false},
        {".4.kxo.0badf00d.tmp", Held, false},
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
            // An flock lock belongs to the open file and not to the process, so this second
            // descriptor conflicts with the clean-up's own even though both are in the same
            // process. A read-only descriptor is enough for an exclusive lock.
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
            held.push_back(fd);
            break;
        }
        }
    }
    // A pending file of this process: locked while it lives.
    PendingFile pending;
    ASSERT_TRUE(pending.Write(dir.Path() / "5.kxo", "x", 1));
    // The temporary name contains a part chosen at run time, so it is found by its beginning;
    // rfind with position 0 is a test for a prefix.
    std::string pendingName;
    for (const std::string& name : dir.Entries())
        if (name.rfind(".5.kxo.", 0) == 0)
            pendingName = name;
    ASSERT_TRUE(IsOrderTemporaryName(pendingName)) << pendingName;

    const std::vector<StaleFile> removed = RemoveStaleTemporaryFiles(dir.Path());
    std::vector<std::string> removedNames;
    for (const StaleFile& f : removed) {
        removedNames.push_back(f.name);
        // The text "part of a save" is 14 bytes long, and the size is reported although the file
        // is already gone.
        EXPECT_EQ(f.bytes, 14u) << f.name;
    }
    // A folder is listed in no fixed order, so both lists are sorted before they are compared.
    std::sort(removedNames.begin(), removedNames.end());
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The link, folder, FIFO and locked file have names that do fit and are kept for what they
        // are; for plain files the name alone decides. So ".2.kxo.0a1b2c3e.tmp" must be accepted
        // as a name and still survive.
        EXPECT_EQ(IsOrderTemporaryName(c.name), c.kind != File || c.removed);
        // symlink_status looks at the link itself; a plain exists would follow it and report on
        // the target.
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(dir.Path() / c.name)), !c.removed);
        if (c.removed)
            expected.push_back(c.name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(removedNames, expected);
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / pendingName));
    EXPECT_EQ(ReadBytes(target), "precious");
    bool exists = false;
    // Placing the file after the clean-up shows that the pending save was not disturbed: its
    // temporary file still had to be there to become 5.kxo.
    EXPECT_TRUE(pending.PlaceNew(dir.Path() / "5.kxo", exists));
    for (int fd : held)
        ::close(fd);
}

// A save killed by the file-size limit (SIGXFSZ) leaves its temporary file
// behind; the next clean-up takes it, and nothing else.
// Every order-folder read opens through RegularFile: what stands at a name
// decides, and nothing behind a link or a FIFO is reached or waited on.
TEST(OrderFiles, ARegularFileOpensByItsOwnNameOnly)
{
    ScratchFolder dir, outside;
    const std::string target = outside.File("precious");
    WriteBytes(target, "precious");
    WriteBytes(dir.File("plain"), "four");
    std::filesystem::create_symlink(target, dir.File("link"));
    std::filesystem::create_symlink(outside.File("gone"), dir.File("dangling"));
    // A plain blocking open of a FIFO for reading waits until a writer comes. None does here, so
    // such an open would hang the test.
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.File("folder"));
    using Links = RegularFile::Links;
    struct Case {
        const char* name;
        Links links;
        bool open, missing, notRegular;
        uint64_t size;
    };
    // The dangling link shows the difference between the modes: refused, it counts as not regular
    // because the link itself stands there; followed, it counts as missing because its target does
    // not exist. The sizes 4 and 8 are those of "four" and "precious", so a followed link reports
    // its target's size.
    const Case cases[] = {
        {"plain", Links::Refuse, true, false, false, 4},    {"link", Links::Refuse, false, false, true, 0},
        {"link", Links::Follow, true, false, false, 8},     {"dangling", Links::Refuse, false, false, true, 0},
        {"dangling", Links::Follow, false, true, false, 0}, {"fifo", Links::Refuse, false, false, true, 0},
        {"fifo", Links::Follow, false, false, true, 0},     {"folder", Links::Refuse, false, false, true, 0},
        {"absent", Links::Refuse, false, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.links == Links::Follow ? " (links followed)" : ""));
        const std::string path = dir.File(c.name);
        RegularFile file(path, c.links);
        EXPECT_EQ(file.IsOpen(), c.open) << file.Error();
        EXPECT_EQ(file.Missing(), c.missing);
        EXPECT_EQ(file.NotRegular(), c.notRegular);
        if (c.open) {
            EXPECT_TRUE(file.Error().empty());
            EXPECT_EQ(file.Size(), c.size);
            char byte = 0;
            EXPECT_EQ(::read(file.Descriptor(), &byte, 1), 1);
        } else {
            EXPECT_EQ(file.Descriptor(), -1);
            EXPECT_NE(file.Error().find(path), std::string::npos) << file.Error();
            if (c.notRegular) {
                EXPECT_EQ(file.Error(), path + " is no regular file");
            }
        }
    }
    // A released descriptor stays open for its new owner.
    int fd = -1;
    {
        RegularFile file(dir.File("plain"));
        // After Release the destructor at the end of this block must leave the descriptor alone,
        // which the read below proves by getting all four bytes.
        fd = file.Release();
        EXPECT_FALSE(file.IsOpen());
    }
    char bytes[4] = {};
    EXPECT_EQ(::read(fd, bytes, 4), 4);
    ::close(fd);
    EXPECT_EQ(ReadBytes(target), "precious");
}

TEST(OrderFiles, WhatASaveKilledByTheFileSizeLimitLeftIsRemoved)
{
    ScratchFolder dir;
    WriteBytes((dir.Path() / "1700000000.kxo").string(), "the order's archive");
    // The save runs in a child because the signal ends the whole process. The child leaves by
    // _exit, so it does not run the test framework's exit code a second time.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct rlimit none {
        }, limit{};
        // The default action of SIGXFSZ is set as well, because an ignored signal is inherited
        // across fork and the write would then fail with an error instead of killing the child.
        // The core limit of zero keeps a core file from being written.
        limit.rlim_cur = limit.rlim_max = 4096;
        ::setrlimit(RLIMIT_CORE, &none);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_DFL);
        PendingFile file;
        // 65536 bytes are 16 times the limit, so the write is certain to run into it. Reaching
        // _exit would mean no signal came, and the parent's check of the status fails.
        const std::vector<uint8_t> bytes(size_t{1} << 16, 7);
        (void)file.Write(dir.Path() / "1700000000.kxo", bytes);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    const std::vector<std::string> left = dir.Entries();
    ASSERT_EQ(left.size(), 2u);
    const std::vector<StaleFile> removed = RemoveStaleTemporaryFiles(dir.Path());
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_TRUE(IsOrderTemporaryName(removed[0].name)) << removed[0].name;
    // The system writes up to the limit before it sends the signal, so exactly 4096 bytes were
    // left.
    EXPECT_EQ(removed[0].bytes, 4096u);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"1700000000.kxo"}));
    EXPECT_EQ(ReadBytes((dir.Path() / "1700000000.kxo").string()), "the order's archive");
}

// Takes the order folder, document and captured log lines from OrderFixture; the separate name
// groups the test under its own suite.
class OrderFolderCleanUp : public OrderFixture {};

TEST_F(OrderFolderCleanUp, EveryOrderSaveRemovesWhatKilledSavesLeft)
{
    // One file for each outcome: free and fitting, fitting but locked, and unlocked with a name
    // the program does not make.
    const auto stale = Folder() / ".Index.tlb.0123abcd.tmp";
    const auto held = Folder() / ".Index.tlb.4567cdef.tmp";
    const auto foreign = Folder() / ".report.pdf.0123abcd.tmp";
    for (const auto& p : {stale, held, foreign})
        WriteBytes(p.string(), "left");
    // A save of a second program on the folder, under way.
    const int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    // The document gets the released mesh, so that the order has something to save.
    doc.AddObject(nullptr, MakeOrderMesh("WorkModel", false).release(), 0);
    CCastIO io;
    ASSERT_EQ(io.SaveOrder(), CCastIO::Ok) << capture.Text();
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(held));
    EXPECT_TRUE(std::filesystem::exists(foreign));
    // The four bytes are the word "left". The count of one in the next check shows that the locked
    // and the foreign file were passed over.
    EXPECT_TRUE(capture.Contains(".Index.tlb.0123abcd.tmp (4 bytes) removed")) << capture.Text();
    EXPECT_TRUE(capture.Contains("1 temporary files of unfinished saves removed")) << capture.Text();

    // That program is killed: the next save removes what it left.
    ::close(holder);
    // Cleared so that the line checked below can only come from the second save.
    capture.Clear();
    ASSERT_EQ(io.SaveOrder(), CCastIO::Ok) << capture.Text();
    EXPECT_FALSE(std::filesystem::exists(held));
    EXPECT_TRUE(std::filesystem::exists(foreign));
    EXPECT_TRUE(capture.Contains(".Index.tlb.4567cdef.tmp (4 bytes) removed")) << capture.Text();
}

}   // namespace
