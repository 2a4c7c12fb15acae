// The ZIP kit against Info-ZIP's zip and unzip: what we write lists and
// unpacks there byte for byte, what zip -P writes reads here, and a wrong
// password fails cleanly both ways.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "DocumentTestSupport.h"
#include "ProgramRunner.h"
#include "document/ZipKit.h"
#include "objects/MeshObjectUtils.h"

namespace {

using orvena::document::ZipReader;
using orvena::document::ZipWriter;
using orvena::test::ReadBytes;
using orvena::test::RunProgram;
using orvena::test::ScratchFolder;
using orvena::test::WriteBytes;

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Entries of every shape the archives hold: empty, one byte, a text, and
// mesh-like data over several deflate chunks, part noise and part repeats.
std::vector<std::pair<std::string, std::vector<uint8_t>>> SampleEntries()
{
    std::vector<uint8_t> large(ZipWriter::ChunkBytes * 3 + 12345);
    std::mt19937 random(7);
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<uint8_t>(i % 4096 < 1024 ? random() : (i / 7) & 0xFF);
    return {{"37Object0", large},
            {"Info", Bytes("job 00042 patient M\xfcller")},
            {"Info2", {}},
            {"Ofn: 1700000000.kxo", {0}}};
}

std::string WriteArchive(const ScratchFolder& dir, const std::string& password, int level = ZipWriter::Level)
{
    ZipWriter writer(password, level);
    for (auto& [name, bytes] : SampleEntries())
        EXPECT_TRUE(writer.AddEntry(name, bytes));
    std::vector<uint8_t> archive;
    EXPECT_TRUE(writer.Finish(archive)) << writer.Error();
    const std::string path = dir.File("ours.kxo");
    WriteBytes(path, std::string(archive.begin(), archive.end()));
    return path;
}

TEST(ZipKit, AnArchiveWeWriteListsAndUnpacksWithInfoZipAndHere)
{
    const struct Row {
        const char* what;
        std::string password;
        int level;
    } rows[] = {
        {"encrypted, default level", "qwTrnvb185&?ppLMze2", ZipWriter::Level},
        {"encrypted, fastest level", "qwTrnvb185&?ppLMze2", ZipWriter::FastLevel},
        {"in the clear", "", ZipWriter::Level},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScratchFolder dir;
        const std::string path = WriteArchive(dir, row.password, row.level);
        const auto listing = RunProgram({"unzip", "-l", path});
        ASSERT_EQ(listing.exitCode, 0);
        std::vector<std::string> password;
        if (!row.password.empty())
            password = {"-P", row.password};
        for (auto& [name, bytes] : SampleEntries()) {
            EXPECT_NE(listing.output.find(name), std::string::npos) << name;
            std::vector<std::string> argv = {"unzip"};
            argv.insert(argv.end(), password.begin(), password.end());
            argv.insert(argv.end(), {"-p", path, name});
            const auto unpacked = RunProgram(argv);
            EXPECT_EQ(unpacked.exitCode, 0) << name;
            EXPECT_TRUE(unpacked.output == std::string(bytes.begin(), bytes.end())) << name;
        }
        // Info-ZIP's own check of every entry and CRC.
        std::vector<std::string> test = {"unzip"};
        test.insert(test.end(), password.begin(), password.end());
        test.insert(test.end(), {"-t", path});
        EXPECT_EQ(RunProgram(test).exitCode, 0);
        // And this program's reader, the chunks inflated apart.
        ZipReader reader;
        ASSERT_TRUE(reader.Open(path, row.password)) << reader.Error();
        const auto entries = SampleEntries();
        ASSERT_EQ(reader.GetEntryCount(), static_cast<int>(entries.size()));
        std::vector<int> all(entries.size());
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = static_cast<int>(i);
        std::vector<std::vector<uint8_t>> read;
        int failed = -1;
        ASSERT_TRUE(reader.ReadEntries(all, read, failed)) << reader.Error();
        for (size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(read[i], entries[i].second) << entries[i].first;
    }
}

TEST(ZipKit, AnArchiveOfInfoZipReadsHere)
{
    ScratchFolder dir;
    const auto entries = SampleEntries();
    std::vector<std::string> argv = {"zip", "-q", "-P", "pw&?x", "theirs.zip"};
    // Names with ": " are no file names Info-ZIP takes from disk; the rest are.
    for (auto& [name, bytes] : entries) {
        if (name.find(':') != std::string::npos)
            continue;
        WriteBytes(dir.File(name), std::string(bytes.begin(), bytes.end()));
        argv.push_back(name);
    }
    ASSERT_EQ(RunProgram(argv, dir.Path()).exitCode, 0);
    // A stored entry as well (zip -0).
    ASSERT_EQ(RunProgram({"zip", "-q", "-0", "-P", "pw&?x", "theirs.zip", "Info"}, dir.Path()).exitCode, 0);

    ZipReader reader;
    ASSERT_TRUE(reader.Open(dir.File("theirs.zip"), "pw&?x")) << reader.Error();
    int found = 0;
    for (int i = 0; i < reader.GetEntryCount(); ++i) {
        std::string name;
        uint64_t size = 0;
        ASSERT_TRUE(reader.GetEntryInfo(i, name, size));
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(reader.ReadEntry(i, bytes)) << name << ": " << reader.Error();
        for (auto& [expectedName, expected] : entries)
            if (expectedName == name) {
                EXPECT_EQ(bytes, expected) << name;
                EXPECT_EQ(size, expected.size());
                ++found;
            }
    }
    EXPECT_EQ(found, 3);
}

// An autosave as the earlier writer made it (libzip's container: the check
// byte from the time, the chunk table in the central directory), with a
// 1 MiB + 1000 byte entry deflated in two chunks.
std::vector<uint8_t> EarlierWritersArchive()
{
    static const char* const base64 =
        "UEsDBBQACQAIAHSxnF2tOVUVQAYAAOgDEAAJAAAAMzdPYmplY3QwmBlAJDHVbj7cyt6jYNz2vFcHyLXcH/BuHbL4Hbf/auKY"
        "Bh+Kt+wYaZlOCblT3yYxu4lpF8lwpJu/+VA/hcEVfeZ6pJ7ggZDVywFHypzCYUyNz1kJxlcMUEyPgjG4ohl1GzQiwttUe9OO"
        "Jvsy1z5PN8lzvhvwETUPxKmcU0WmRciTVYks2afDKGXKbM+LWJOzFRkYAmhO4hho4R7n0ECjzVuMw/Plzar+m/ThscM7CszO"
        "SWs8rFJ/qPw9n5F0pHVwSvdPK5fUMCBFxDyaI60+wJcBGwLSUqbQlTMbOvebc9TBViveWOYY5XpJwpx8UZe5dRoR/QpDDQrH"
        "gfpxV+AC0ROxyHyOXqgJxHYs7hHcaPI3wwnXV9eOh5oLiIy9u8q2jJON1lfpPtDMtA4b1rEwZHzCLGnRIuzrCC4eFPBwEBUj"
        "eC/VZ6/XsOevOLjmi8BhcIYlnxfNPnFbP/eXamUTUk964PZgpcu9bvSAoT+A2ASnjFbTQfve+hJkPsqDQDuSEmybYiQbAEbv"
        "BlwuKbpVPTQHpHCpAHKBPKkXTgtJKlVjRAjDpSaZf9fWC4ismZIhkxInnJYx3egTBXXi8xsnXmKc1kH27RiNa9iK9GNHiISa"
        "yLhLW6NuCG5bSb7mPjE/tkmsS/m/2u6EQX5aaaB7s9suzU0cv91M8CowBUh54OX1tPRJDJq2q5IpibcW0BeBQnmGdVeTewaJ"
        "Q/veZ9nt72E7I3E2qvfIpDXpX8tAqqrLYZjERerBIHZlP5NbfZP3GCLWlB+kBKj+FsnMnXdyzdHAo7FYTmH2MubyyG9iTYqQ"
        "wBg35oZCX+graJ86SPcDndvDQ7/XTHiqUmhLOT37hnqDQbdMrohM9mtsfSIMHtqmRPDnzEiv/KzOL786Wnsa3DIHC8/H/CKn"
        "5OkorYt/Pjp/Qhgw1EQDQQAoT9U0+C69acsQA9qxk9aBKLY0iUB4LO1OVLETQuwGXYE/+gujtCaEfjwyrc1gitC8lEvPmIp4"
        "wOwlde2hzdLe+2RZ4SnAofX+yMhuksRNuvrRTM6Q0gWQp3nzc7SqNjnHsVLRXWGA7yeVx8nbIBJGbC0MlKokSUS262tqg4pc"
        "jZqEknIrpt5S21rX4nHlcjTWXFVIicielZy/04e+YCBHWg3LFgu1pol4+5ULRXodCccUxJlsE4E29wSDtVnLtIOKWG9NRmma"
        "mR9J7uHDkdK+vub20c7774bHYEFYWMUhpV/t0Rntyr3k3CqZnGfOCBYM7r1yLG6grjtI7sm//nJwSC0ujTO6ifpw97Egy6oG"
        "uzWIL61g35oT9ajqiOSta0+I5IRcU2N6kyWd73icGD3gvAq1ztITqgkNjvndbYq+OvWVZ7KDjjJicabtoZ5qO75fyZBT9R28"
        "uz5axvg1+QyO2+opLnd2jdVNsuGTAER11iyblUBmZrUI5vAkt4pzg88Hbl9jGYx2R3s12/9VxUOfVBxkvNmT7KUHiJ/9MUQe"
        "ptSZwy+6rGd7bbrWC36B9PsmtxJqAm8IclaUAwstlyNxXmp5FNfuQIv6qQm65Z6GIQZF04o1mCFYc33n3kTtawfbwsdqJJVk"
        "6TQ9WMv2TrEn2MMsbuHoqnrywxJTmybea8HTcdQMtG5ldeiBPDGoqV3sXSLanorR9OD3J5mnFTYpaDIOOqpgG8E1vsB9R+oQ"
        "vGNy6dqSQjBsH7rFGIQuy8Xlg+QfD0uwJ9HqnHcHz9N5hORlOqgXsLJq+E92ENemaQny9Htiob2zqfnlvaHAZDqKIAJ61xkW"
        "vmgEQLib32C+NbionIzVlRX8v9EYwzHTisw+qds4EEqtdFb6BW3CoTR/McKDSYHrP4pmsYUFKM+UGP4yc60+SGPzX/WT3kBr"
        "RsxWEgv1VEfSWlDxW1QIkYpywKuqmSb/IhZk2mgcx5QkEd3DLh/PzA7LpKjMkEOMoo11LLPLPmwRc0HWElVyWs6d2rUV/8jr"
        "6VpscF17+SOgx7MY7Lr+UNDFRMcGFcerMRu6+a3aHtyM23aRtqBMsaPmqwtOI3Oi4a11+J7nPgFF+3eAdyKkJz+pws+V41JB"
        "A5PFdjwqlItDZe7VDkkoRucxp30OenPXrVFmRgTGaLh8rlmTfhfFe2txi6VQWiZzbiJX9uzlGlBLBwitOVUVQAYAAOgDEABQ"
        "SwMEFAAJAAgAdLGcXbnyljsXAAAACQAAAAQAAABJbmZvksi5FZQvUgx89d1dD03GGu1Pyk4NbQpQSwcIufKWOxcAAAAJAAAA"
        "UEsDBBQACQAIAHSxnF2N7wLSDwAAAAEAAAATAAAAT2ZuOiAxNzAwMDAwMDAwLmt4b7eWHfpTzARY1NHKktNd2VBLBwiN7wLS"
        "DwAAAAEAAABQSwECPwMUAAkACAB0sZxdrTlVFUAGAADoAxAACQAYAAAAAAAAAAAAtoEAAAAAMzdPYmplY3Qwb3IUAAIAAAAp"
        "BgAAAAAQAAsAAADoAwAAUEsBAj8DFAAJAAgAdLGcXbnyljsXAAAACQAAAAQAAAAAAAAAAAAAALaBdwYAAEluZm9QSwECPwMU"
        "AAkACAB0sZxdje8C0g8AAAABAAAAEwAAAAAAAAAAAAAAtoHABgAAT2ZuOiAxNzAwMDAwMDAwLmt4b1BLBQYAAAAAAwADAMIA"
        "AAAQBwAAAAA=";
    const std::string table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<uint8_t> out;
    uint32_t bits = 0;
    int count = 0;
    for (const char* c = base64; *c && *c != '='; ++c) {
        bits = (bits << 6) | static_cast<uint32_t>(table.find(*c));
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<uint8_t>(bits >> count));
        }
    }
    return out;
}

TEST(ZipKit, AnArchiveOfTheEarlierWriterReadsHere)
{
    ScratchFolder dir;
    const std::vector<uint8_t> archive = EarlierWritersArchive();
    WriteBytes(dir.File("earlier.kxo"), std::string(archive.begin(), archive.end()));
    std::vector<uint8_t> big(ZipWriter::ChunkBytes + 1000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>((i / 4096) & 0xFF);
    const std::pair<std::string, std::vector<uint8_t>> expected[] = {{"37Object0", big},
                                                                     {"Info", Bytes("job 00042")},
                                                                     {"Ofn: 1700000000.kxo", {0}}};
    ZipReader reader;
    ASSERT_TRUE(reader.Open(dir.File("earlier.kxo"), "qwTrnvb185&?ppLMze2")) << reader.Error();
    ASSERT_EQ(reader.GetEntryCount(), 3);
    for (int i = 0; i < 3; ++i) {
        std::string name;
        uint64_t size = 0;
        ASSERT_TRUE(reader.GetEntryInfo(i, name, size));
        EXPECT_EQ(name, expected[i].first);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(reader.ReadEntry(i, bytes)) << name << ": " << reader.Error();
        EXPECT_EQ(bytes, expected[i].second) << name;
    }
}

TEST(ZipKit, AWrongPasswordFailsCleanlyBothWays)
{
    ScratchFolder dir;
    const std::string ours = WriteArchive(dir, "right");
    // unzip with the wrong password: an error, and not the data. The archive's
    // encryption header is random, so 1 wrong password in 256 passes unzip's
    // check byte; unzip then streams deciphered garbage before its CRC check
    // fails, which is why the output is checked for the data, not for bytes.
    const std::string wrong = "Qz7guess";
    const auto theirs = RunProgram({"unzip", "-P", wrong, "-p", ours, "Info"});
    EXPECT_NE(theirs.exitCode, 0);
    EXPECT_EQ(theirs.output.find("patient"), std::string::npos);

    WriteBytes(dir.File("Info"), "order record");
    ASSERT_EQ(RunProgram({"zip", "-q", "-P", "right", "theirs.zip", "Info"}, dir.Path()).exitCode, 0);
    for (const std::string& path : {ours, dir.File("theirs.zip")}) {
        ZipReader reader;
        ASSERT_TRUE(reader.Open(path, wrong));
        // The 1 in 256 passwords that pass the check byte fail at the CRC;
        // every entry is tried.
        for (int i = 0; i < reader.GetEntryCount(); ++i) {
            std::string name;
            uint64_t size = 0;
            reader.GetEntryInfo(i, name, size);
            std::vector<uint8_t> bytes;
            EXPECT_FALSE(reader.ReadEntry(i, bytes)) << path << " " << name;
            EXPECT_TRUE(bytes.empty());
            EXPECT_EQ(reader.Error().find(wrong), std::string::npos) << "the password must not be in the error";
        }
    }
}

// An empty encrypted entry has no data for its CRC to refute, and about 1 in
// 256 wrong passwords pass its check byte: of 2,000 wrong passwords some do,
// and not one may read it, first or after an entry with data failed.
TEST(ZipKit, AnEmptyEntryIsNotReadWithAWrongPassword)
{
    ScratchFolder dir;
    const std::string ours = WriteArchive(dir, "right");
    int empty = -1, filled = -1;
    {
        ZipReader reader;
        ASSERT_TRUE(reader.Open(ours, "right"));
        for (int i = 0; i < reader.GetEntryCount(); ++i) {
            std::string name;
            uint64_t size = 0;
            ASSERT_TRUE(reader.GetEntryInfo(i, name, size));
            if (name == "Info2")
                empty = i;
            else if (name == "Info")
                filled = i;
        }
        ASSERT_GE(empty, 0);
        ASSERT_GE(filled, 0);
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(reader.ReadEntry(empty, bytes)) << reader.Error();
        EXPECT_TRUE(bytes.empty());
    }
    for (int k = 0; k < 2000; ++k) {
        std::string wrong = std::to_string(k);
        wrong.insert(wrong.begin(), 'w');
        for (bool filledFirst : {false, true}) {
            ZipReader reader;
            ASSERT_TRUE(reader.Open(ours, wrong));
            std::vector<uint8_t> bytes;
            if (filledFirst) {
                EXPECT_FALSE(reader.ReadEntry(filled, bytes)) << wrong;
            }
            EXPECT_FALSE(reader.ReadEntry(empty, bytes)) << wrong;
        }
    }
}

TEST(ZipKit, TheSameEntriesGiveTheSameArchiveOnAnyNumberOfThreads)
{
    // `helpers` threads call Help, each with `helperThreads`, before Finish
    // begins (they wait for it), and one more after it has ended (which
    // returns at once).
    const auto build = [](const std::string& password, int threads, int maxThreads, int helpers, int helperThreads) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        ZipWriter writer(password);
        writer.SetTime(1700000000);
        writer.SetMaxThreads(maxThreads);
        for (auto& [name, bytes] : SampleEntries())
            writer.AddEntry(name, bytes);
        std::vector<std::thread> helping;
        for (int k = 0; k < helpers; ++k)
            helping.emplace_back([&writer, helperThreads] { writer.Help(helperThreads); });
        std::vector<uint8_t> archive;
        EXPECT_TRUE(writer.Finish(archive)) << writer.Error();
        for (std::thread& t : helping)
            t.join();
        if (helpers > 0)
            writer.Help(helperThreads);
        orvena::objects::SetMeshLoopThreadOverride(0);
        return archive;
    };
    // In the clear every byte is fixed; encrypted, the header is random, and
    // the sizes and the deflated data lengths are not.
    for (const std::string password : {"", "pw"}) {
        SCOPED_TRACE(password.empty() ? "in the clear" : "encrypted");
        const auto one = build(password, 1, 0, 0, 0);
        const struct {
            int threads, maxThreads, helpers, helperThreads;
        } rows[] = {{8, 0, 0, 0}, {16, 2, 0, 0}, {0, 1, 0, 0}, {1, 1, 1, 1}, {1, 1, 2, 3}, {4, 2, 3, 8}};
        for (const auto& row : rows) {
            const auto other = build(password, row.threads, row.maxThreads, row.helpers, row.helperThreads);
            const std::string what = std::to_string(row.threads) + " threads, at most " +
                                     std::to_string(row.maxThreads) + ", " + std::to_string(row.helpers) +
                                     " helpers of " + std::to_string(row.helperThreads);
            EXPECT_EQ(other.size(), one.size()) << what;
            if (password.empty()) {
                EXPECT_TRUE(other == one) << what;
            }
        }
    }
}

TEST(ZipKit, EntriesCarryTheTimeTheWriterWasGiven)
{
    // Noon UTC, so the local date is the same in every time zone of the world's
    // working hours.
    ScratchFolder dir;
    ZipWriter writer("pw");
    writer.SetTime(1700049600);   // 15 November 2023
    writer.AddEntry("Info", Bytes("order record"));
    std::vector<uint8_t> archive;
    ASSERT_TRUE(writer.Finish(archive)) << writer.Error();
    WriteBytes(dir.File("timed.kxo"), std::string(archive.begin(), archive.end()));
    const auto listing = RunProgram({"unzip", "-l", dir.File("timed.kxo")});
    ASSERT_EQ(listing.exitCode, 0);
    EXPECT_NE(listing.output.find("2023-11-15"), std::string::npos) << listing.output;
}

TEST(ZipKit, AChunkTableThatDoesNotFitItsDataIsReadAsOneStream)
{
    ScratchFolder dir;
    std::string archive = ReadBytes(WriteArchive(dir, "pw"));
    // The chunk table in the central directory: id 0x726F, then the length,
    // the chunk count and (compressed, uncompressed) per chunk. Moving one
    // byte from the first chunk to the second keeps the sums right and the
    // boundaries wrong.
    const size_t central = archive.find(std::string("PK\x01\x02", 4));
    const size_t field = archive.find(std::string("\x6f\x72", 2), central);
    ASSERT_NE(field, std::string::npos);
    uint32_t first = 0, second = 0;
    std::memcpy(&first, &archive[field + 8], 4);
    std::memcpy(&second, &archive[field + 16], 4);
    ++first;
    --second;
    std::memcpy(&archive[field + 8], &first, 4);
    std::memcpy(&archive[field + 16], &second, 4);
    WriteBytes(dir.File("patched.kxo"), archive);

    ZipReader reader;
    ASSERT_TRUE(reader.Open(dir.File("patched.kxo"), "pw"));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(reader.ReadEntry(0, bytes)) << reader.Error();
    EXPECT_EQ(bytes, SampleEntries()[0].second);
}

TEST(ZipKit, EntryNamesAreUniqueAndNotEmpty)
{
    ZipWriter writer("pw");
    EXPECT_TRUE(writer.AddEntry("Info", {1}));
    EXPECT_FALSE(writer.AddEntry("Info", {2}));
    EXPECT_FALSE(writer.AddEntry("", {3}));
}

// Entries that each pass their own checks are bounded together: past the
// bound nothing is unpacked, whether they are asked for at once or one after
// the other, and a new open starts the count anew.
TEST(ZipKit, TheEntriesOfOneArchiveAreBoundedTogether)
{
    ScratchFolder dir;
    ZipWriter writer("pw");
    const size_t each = 400 << 10;
    for (const char* name : {"a", "b", "c"})
        ASSERT_TRUE(writer.AddEntry(name, std::vector<uint8_t>(each, static_cast<uint8_t>(name[0]))));
    std::vector<uint8_t> archive;
    ASSERT_TRUE(writer.Finish(archive));
    WriteBytes(dir.File("three.zip"), std::string(archive.begin(), archive.end()));

    ZipReader reader;
    ASSERT_TRUE(reader.Open(dir.File("three.zip"), "pw"));
    reader.SetMaxTotalBytes(3 * each - 1);
    std::vector<std::vector<uint8_t>> out;
    int failed = -1;
    EXPECT_FALSE(reader.ReadEntries({0, 1, 2}, out, failed));
    EXPECT_EQ(failed, 2);
    EXPECT_TRUE(out.empty());
    EXPECT_NE(reader.Error().find("more than " + std::to_string(3 * each - 1) + " bytes together"), std::string::npos)
        << reader.Error();
    // One at a time, the third passes the bound as well.
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(reader.ReadEntry(0, bytes));
    EXPECT_TRUE(reader.ReadEntries({1}, out, failed));
    EXPECT_FALSE(reader.ReadEntry(2, bytes));
    EXPECT_TRUE(bytes.empty());
    // Opened anew, the same entries fit a bound of their sum.
    ASSERT_TRUE(reader.Open(dir.File("three.zip"), "pw"));
    reader.SetMaxTotalBytes(3 * each);
    EXPECT_TRUE(reader.ReadEntries({0, 1, 2}, out, failed)) << reader.Error();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[2], std::vector<uint8_t>(each, 'c'));
    EXPECT_EQ(ZipReader::DefaultMaxTotalBytes, uint64_t{1} << 30);
}

}   // namespace
