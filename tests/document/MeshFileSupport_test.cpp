/*
 * Checks the scanning, number formatting, point welding, line reading and file replacement that
 * mesh file readers and writers can build on. Scanning and fixed formatting are compared with the
 * C library's sscanf and snprintf, and welding with a plain sequential map, so the expected values
 * are computed rather than written down. The shortest number format is checked by scanning its
 * text back, so that test depends on ScanFloat as well. The file tests each work in their own
 * ScratchFolder, whose listing also reveals temporary files left behind.
 */
#include "document/MeshFileSupport.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <tuple>

#include "DocumentTestSupport.h"

namespace {

using namespace orvena::document;
using orvena::test::ReadBytes;
using orvena::test::ScratchFolder;
using orvena::test::WriteBytes;

// Comparing bits instead of values tells -0 from +0, which == treats as equal. The copy through
// memcpy avoids reading a float through a pointer of another type.
uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// ---- scanning: the readers' sscanf must read what the C library reads ----------------

struct ScanCase {
    // The two counts choose the call in the test body and have to agree with the conversions in
    // the format, because sscanf writes through as many pointers as the format names.
    const char* text;
    const char* format;
    int floats;   // leading %f conversions; the rest are %d
    int ints;
};

class ScanAgreesWithSscanf : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanAgreesWithSscanf, SameCountAndValues)
{
    const ScanCase& c = GetParam();
    float f1[10], f2[10];
    int d1[10], d2[10];
    for (int i = 0; i < 10; ++i) {
        // Both sides start from the same odd values, so a field that one scanner writes and the
        // other leaves alone shows up as a difference.
        f1[i] = f2[i] = -12345.0f;
        d1[i] = d2[i] = -777;
    }
    int expected = 0, got = 0;
    const std::string_view text(c.text);
    // The number of arguments has to be fixed when the call is compiled, so each combination of
    // counts has its own branch. A case with a new combination needs a new branch here, or it ends
    // in the assertion of the last one.
    if (c.floats == 3 && c.ints == 0) {
        expected = std::sscanf(c.text, c.format, &f1[0], &f1[1], &f1[2]);
        got = ScanF(text, c.format, &f2[0], &f2[1], &f2[2]);
    } else if (c.floats == 6 && c.ints == 0) {
        expected = std::sscanf(c.text, c.format, &f1[0], &f1[1], &f1[2], &f1[3], &f1[4], &f1[5]);
        got = ScanF(text, c.format, &f2[0], &f2[1], &f2[2], &f2[3], &f2[4], &f2[5]);
    } else if (c.floats == 0 && c.ints == 3) {
        expected = std::sscanf(c.text, c.format, &d1[0], &d1[1], &d1[2]);
        got = ScanF(text, c.format, &d2[0], &d2[1], &d2[2]);
    } else if (c.floats == 0 && c.ints == 4) {
        expected = std::sscanf(c.text, c.format, &d1[0], &d1[1], &d1[2], &d1[3]);
        got = ScanF(text, c.format, &d2[0], &d2[1], &d2[2], &d2[3]);
    } else if (c.floats == 0 && c.ints == 6) {
        expected = std::sscanf(c.text, c.format, &d1[0], &d1[1], &d1[2], &d1[3], &d1[4], &d1[5]);
        got = ScanF(text, c.format, &d2[0], &d2[1], &d2[2], &d2[3], &d2[4], &d2[5]);
    } else {
        ASSERT_TRUE(c.floats == 6 && c.ints == 4);
        expected = std::sscanf(c.text, c.format, &f1[0], &f1[1], &f1[2], &f1[3], &f1[4], &f1[5], &d1[0], &d1[1], &d1[2],
                               &d1[3]);
        got = ScanF(text, c.format, &f2[0], &f2[1], &f2[2], &f2[3], &f2[4], &f2[5], &d2[0], &d2[1], &d2[2], &d2[3]);
    }
    // On empty or blank text sscanf returns EOF, which is negative, while ScanF is expected to
    // report 0 fields.
    EXPECT_EQ(got, std::max(expected, 0)) << '"' << c.text << "\" with \"" << c.format << '"';
    for (int i = 0; i < 10; ++i) {
        // A NaN can have many bit patterns, so here it is enough that both sides read one.
        if (std::isnan(f1[i]))
            EXPECT_TRUE(std::isnan(f2[i])) << i;
        else
            EXPECT_EQ(Bits(f1[i]), Bits(f2[i])) << "float " << i << " of \"" << c.text << '"';
        EXPECT_EQ(d1[i], d2[i]) << "int " << i << " of \"" << c.text << '"';
    }
}

// Many cases stop part-way, and the count has to show where. "1,5 2 3" gives 1, as the comma ends
// the first number. "1/2/3 4/5/6 7/8/9" gives 2, as the second slash is no integer. With six
// floats and four integers, "1 2 3 0 0 1 0.5 2 3" gives 7: the integer takes the 0 and the next
// one fails at the point.
INSTANTIATE_TEST_SUITE_P(
    Formats, ScanAgreesWithSscanf,
    ::testing::Values(
        ScanCase{"1 2 3", "%f %f %f", 3, 0}, ScanCase{"  -1.5e3\t+2.25\r\n.5", "%f %f %f", 3, 0},
        ScanCase{"5. -0 0x1p3", "%f %f %f", 3, 0}, ScanCase{"inf -INF nan", "%f %f %f", 3, 0},
        ScanCase{"1e40 1e-50 3", "%f %f %f", 3, 0}, ScanCase{"1,5 2 3", "%f %f %f", 3, 0},
        ScanCase{"12abc 3", "%f %f %f", 3, 0}, ScanCase{"", "%f %f %f", 3, 0}, ScanCase{"   ", "%f %f %f", 3, 0},
        ScanCase{"+-1 2 3", "%f %f %f", 3, 0}, ScanCase{"0.1000000015 3.4028235e38 1.17549435e-38", "%f %f %f", 3, 0},
        ScanCase{"vertex 1 2 3", "vertex %f %f %f", 3, 0}, ScanCase{"vertex1 2 3", "vertex %f %f %f", 3, 0},
        ScanCase{"   vertex  4 5", " vertex %f %f %f", 3, 0}, ScanCase{"VERTEX 1 2 3", " vertex %f %f %f", 3, 0},
        ScanCase{"1 2 3 4 5 6 7", "%f %f %f %f %f %f", 6, 0}, ScanCase{"1 2 3 0.5", "%f %f %f %f %f %f", 6, 0},
        ScanCase{"1 2 3", "%d %d %d", 0, 3}, ScanCase{"1.5 2 3", "%d %d %d", 0, 3},
        ScanCase{"-4 +5 0012", "%d %d %d", 0, 3}, ScanCase{"3 0 1 2 9", "%d %d %d %d", 0, 4},
        ScanCase{"1//2 3//4 5//6", "%d//%d %d//%d %d//%d", 0, 6}, ScanCase{"1/2 3/4 5/6", "%d//%d %d//%d %d//%d", 0, 6},
        ScanCase{"1/2 3/4 5/6", "%d/%d %d/%d %d/%d", 0, 6}, ScanCase{"1/2/3 4/5/6 7/8/9", "%d/%d %d/%d %d/%d", 0, 6},
        ScanCase{"1 2 3 0 0 1 255 128 7", "%f %f %f %f %f %f %d %d %d %d", 6, 4},
        ScanCase{"1 2 3 0 0 1 255 128 7 99", "%f %f %f %f %f %f %d %d %d %d", 6, 4},
        ScanCase{"1 2 3 200 100 50", "%f %f %f %f %f %f %d %d %d %d", 6, 4},
        ScanCase{"1 2 3 0 0 1 0.5 2 3", "%f %f %f %f %f %f %d %d %d %d", 6, 4}));

TEST(ScanInt, OutOfRangeIntegersClampSoThatIndexChecksRejectThem)
{
    int v = 0;
    // The last number is 2^32 + 1. Cut down to 32 bits it would become 1, which looks like a valid
    // index, while the clamped value lies beyond any real mesh.
    const char* text = "99999999999999999999 -4294967297 4294967297";
    const char* p = text;
    const char* end = text + std::strlen(text);
    ASSERT_TRUE(ScanInt(p, end, v));
    EXPECT_EQ(v, INT_MAX);
    ASSERT_TRUE(ScanInt(p, end, v));
    EXPECT_EQ(v, INT_MIN);
    ASSERT_TRUE(ScanInt(p, end, v));
    EXPECT_EQ(v, INT_MAX);
    // The digits past the range have to be consumed too, or the next scan would start in the
    // middle of a number.
    EXPECT_EQ(p, end);
}

// ---- formatting ------------------------------------------------------------------------

TEST(Formatting, FixedSixMatchesPrintfIncludingTies)
{
    // The fixed seed gives the same values in each run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::vector<float> values = {0.0f, -0.0f, 0.0078125f, -0.0078125f,     2.5e-7f,    5e-7f,
                                 0.5f, 1e30f, -3.4e38f,   1.17549435e-38f, 123456.789f};
    // An odd k over 128 has seven decimals ending in 5, exactly halfway between two six-digit
    // results. For example 0.0078125 lies between 0.007812 and 0.007813, and printf picks the even
    // one, 0.007812.
    for (int k = 1; k < 2000; ++k)
        values.push_back(static_cast<float>(k) / 128.0f + 1000.0f);   // exact binary values ending in ...5
    std::uniform_real_distribution<float> u(-200.0f, 200.0f);
    for (int i = 0; i < 20000; ++i)
        values.push_back(u(rng));
    for (float v : values) {
        // The longest text comes from -3.4e38: a sign, 39 digits, the point and six decimals make
        // 47 characters.
        char buf[128];
        std::snprintf(buf, sizeof buf, "%f", static_cast<double>(v));
        std::string s;
        AppendFixed6(s, v);
        ASSERT_EQ(s, buf) << v;
    }
}

TEST(Formatting, ShortestReadsBackBitForBit)
{
    std::mt19937 rng(11);
    for (int i = 0; i < 50000; ++i) {
        // Random bit patterns reach the whole range of floats, including very small subnormal
        // values that a uniform distribution would hardly ever give.
        uint32_t bits = rng();
        float v;
        std::memcpy(&v, &bits, 4);
        if (!std::isfinite(v))
            continue;
        std::string s;
        AppendShortest(s, v);
        float back = 0.0f;
        const char* p = s.data();
        ASSERT_TRUE(ScanFloat(p, s.data() + s.size(), back)) << s;
        ASSERT_EQ(Bits(back), Bits(v)) << s;
    }
}

// ---- welding -----------------------------------------------------------------------------

// The sequential definition: a map from exact position to the first index.
void ReferenceWeld(const std::vector<float>& xyz, std::vector<uint32_t>& ids, std::vector<uint32_t>& order)
{
    // Both zeros become +0, so positions that differ only in the sign of a zero are one point. The
    // coordinates must not be NaN, which has no place in the map's ordering.
    auto key = [](float v) { return v == 0.0f ? 0.0f : v; };
    std::map<std::tuple<float, float, float>, uint32_t> seen;
    ids.clear();
    order.clear();
    for (size_t i = 0; i < xyz.size() / 3; ++i) {
        auto k = std::make_tuple(key(xyz[3 * i]), key(xyz[3 * i + 1]), key(xyz[3 * i + 2]));
        // For a known position emplace keeps the old entry and fresh is false. The positions A, A,
        // B give the ids 0, 0, 1 and the order 0, 2.
        auto [it, fresh] = seen.emplace(k, static_cast<uint32_t>(order.size()));
        if (fresh)
            order.push_back(static_cast<uint32_t>(i));
        ids.push_back(it->second);
    }
}

TEST(Welding, MatchesTheSequentialNumberingForAnyThreadCount)
{
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> pick(0, 4999);
    std::vector<float> pool;
    for (int i = 0; i < 5000; ++i) {
        // The pool has at most 5000 positions and 60000 are drawn from it, so most points repeat,
        // often far apart in the input. The third coordinate is a multiple of 1/128 and therefore
        // exact.
        const float v[3] = {static_cast<float>(pick(rng) % 17) - 8.0f, static_cast<float>(pick(rng) % 13),
                            std::ldexp(static_cast<float>(pick(rng)), -7)};
        pool.insert(pool.end(), v, v + 3);
    }
    pool[0] = 0.0f, pool[1] = -0.0f, pool[2] = 0.0f;   // +0 and -0 must meet
    pool[3] = -0.0f, pool[4] = 0.0f, pool[5] = -0.0f;
    std::vector<float> xyz;
    for (int i = 0; i < 60000; ++i) {
        const int k = pick(rng);
        xyz.insert(xyz.end(), pool.begin() + 3 * k, pool.begin() + 3 * k + 3);
    }
    // The two zero positions are appended once more, so both are in the input whatever the random
    // draws were.
    xyz.insert(xyz.end(), pool.begin(), pool.begin() + 6);
    std::vector<uint32_t> refIds, refOrder;
    ReferenceWeld(xyz, refIds, refOrder);
    for (int threads : {1, 3, 16}) {
        std::vector<uint32_t> ids, order;
        // The work has two stages that share ids. The first stores the index of the first equal
        // point, 0, 0, 2 for A, A, B. The second rewrites this in place as the running numbers 0,
        // 0, 1 and fills order with 0, 2.
        FindFirstEqualPositions(xyz.data(), xyz.size() / 3, threads, ids);
        for (size_t i = 0; i < ids.size(); ++i)
            ASSERT_EQ(ids[i], refOrder[refIds[i]]) << "first occurrence of " << i << ", threads " << threads;
        NumberFirstOccurrences(ids, threads, order);
        EXPECT_EQ(ids, refIds) << threads;
        EXPECT_EQ(order, refOrder) << threads;
    }
}

TEST(Welding, EmptyAndSingleInputs)
{
    std::vector<uint32_t> ids, order;
    // With a count of 0 the pointer may be null, and here there are more threads than points.
    FindFirstEqualPositions(nullptr, 0, 4, ids);
    NumberFirstOccurrences(ids, 4, order);
    EXPECT_TRUE(ids.empty());
    EXPECT_TRUE(order.empty());
    const float one[3] = {1, 2, 3};
    FindFirstEqualPositions(one, 1, 4, ids);
    NumberFirstOccurrences(ids, 4, order);
    EXPECT_EQ(ids, std::vector<uint32_t>{0});
    EXPECT_EQ(order, std::vector<uint32_t>{0});
}

// ---- reading -------------------------------------------------------------------------------

TEST(LineReader, SplitsAtLineFeedsKeepsCarriageReturnsAndCutsOverlongLines)
{
    ScratchFolder dir;
    const std::string path = dir.File("lines.txt");
    std::string longLine(LineReader::MaxLineLength + 5000, 'x');
    WriteBytes(path, "a\r\n\nb c\n" + longLine + "\nafter\nlast");
    InputFile file;
    ASSERT_TRUE(file.Open(path));
    LineReader lines(file);
    std::vector<std::string> got;
    std::string_view line;
    // The view may point into the reader's buffer, so each line is copied before the next call.
    while (lines.Next(line))
        got.emplace_back(line);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0], "a\r");
    EXPECT_EQ(got[1], "");
    EXPECT_EQ(got[2], "b c");
    // The rest of an overlong line is dropped and not returned as a line of its own, so "after"
    // comes next.
    EXPECT_EQ(got[3].size(), LineReader::MaxLineLength);
    EXPECT_EQ(got[4], "after");
    EXPECT_EQ(got[5], "last");
    EXPECT_EQ(lines.Position(), file.Length());
}

TEST(InputFile, RefusesFoldersPipesAndMissingFiles)
{
    ScratchFolder dir;
    InputFile file;
    EXPECT_FALSE(file.Open(dir.Path()));
    EXPECT_FALSE(file.Open(dir.File("missing.stl")));
    ASSERT_EQ(::mkfifo(dir.File("pipe.stl").c_str(), 0600), 0);
    EXPECT_FALSE(file.Open(dir.File("pipe.stl")));   // returns at once, no writer needed
}

// ---- writing -------------------------------------------------------------------------------

TEST(AtomicFileWriter, ReplacesTheTargetOnlyOnCommitAndKeepsItsPermissions)
{
    ScratchFolder dir;
    const std::string path = dir.File("out.bin");
    WriteBytes(path, "old");
    ::chmod(path.c_str(), 0640);
    {
        AtomicFileWriter out;
        ASSERT_TRUE(out.Open(path));
        out.Append("new contents");
        EXPECT_EQ(ReadBytes(path), "old");   // nothing visible before the commit
        ASSERT_TRUE(out.Commit());
    }
    EXPECT_EQ(ReadBytes(path), "new contents");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mode 0640 is neither the usual mode of a new file nor that of a private temporary file,
    // so it can only have come from the old target.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    {
        // This writer leaves its scope without Commit, so its destructor has to discard what was
        // written.
        AtomicFileWriter out;
        ASSERT_TRUE(out.Open(path));
        out.Append("abandoned");
    }
    EXPECT_EQ(ReadBytes(path), "new contents");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.bin"});
}

TEST(AtomicFileWriter, AFailedWriteKeepsThePreviousFileAndLeavesNoTemporaryFile)
{
    ScratchFolder dir;
    const std::string path = dir.File("big.bin");
    WriteBytes(path, "previous");
    // The file-size limit makes the write fail part-way (EFBIG instead of the signal).
    struct sigaction ignore {
    }, saved{};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &saved), 0);
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so an ordinary process may raise the
    // soft one again afterwards.
    small.rlim_cur = 100000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    AtomicFileWriter out;
    // The results are kept and checked only after the limit and the signal handling are restored.
    // A failed ASSERT returns at once and would leave both in force for the tests that follow.
    const bool opened = out.Open(path);
    // These are 3145728 bytes against a limit of 100000. The result of Write is not looked at, so
    // the writer has to remember the failure until Commit.
    std::vector<char> data(3 << 20, 'z');
    out.Write(data.data(), data.size());
    const bool committed = out.Commit();
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::sigaction(SIGXFSZ, &saved, nullptr);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(committed);
    EXPECT_FALSE(out.Error().empty());
    EXPECT_EQ(ReadBytes(path), "previous");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"big.bin"});
}

TEST(AtomicFileWriter, RefusesMissingFoldersAndFolders)
{
    ScratchFolder dir;
    AtomicFileWriter out;
    EXPECT_FALSE(out.Open(dir.File("no/such/folder/x.stl")));
    EXPECT_FALSE(out.Error().empty());
    std::filesystem::create_directory(dir.Path() / "sub");
    EXPECT_FALSE(out.Open(dir.File("sub")));
}

TEST(AtomicFileWriter, TextLineEndsAreCarriageReturnLineFeed)
{
    ScratchFolder dir;
    const std::string path = dir.File("t.txt");
    AtomicFileWriter out;
    ASSERT_TRUE(out.Open(path));
    // Each line feed gains a carriage return, also in an empty line, and the last line gets no
    // line end added.
    out.AppendText("a\nb\n\nc");
    ASSERT_TRUE(out.Commit());
    EXPECT_EQ(ReadBytes(path), "a\r\nb\r\n\r\nc");
}

TEST(FileNames, ExtensionAndNameFollowTheLastDot)
{
    EXPECT_EQ(LowerExtension("/x/Model.STL"), "stl");
    EXPECT_EQ(NameWithoutExtension("/x/Model.STL"), "Model");
    EXPECT_EQ(NameWithoutExtension("/x/a.b.stl"), "a.b");
    // A dot in a folder's name does not count, so the search for the extension must stay within
    // the last part of the path.
    EXPECT_EQ(LowerExtension("/x.y/noext"), "");
    EXPECT_EQ(NameWithoutExtension("/x.y/noext"), "noext");
}

}   // namespace
