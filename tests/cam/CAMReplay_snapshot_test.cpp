// Stock snapshots and the replay built on them: needle packing, entry-file
// records (round trips and damaged records), the write schedule, fast
// backward and jumps, the backward-step buffer with its diagram rewinding,
// the tool animation and Reset, on synthetic ".fer" and ".fet" jobs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cam/CAMJobFiles.h"
#include "cam/CCAMObj3AxMilling.h"
#include "cam/CORVACAMFile.h"
#include "cam/CORVACAMObjGrid.h"
#include "cam/CORVACAMSimulation.h"
#include "cam/CORVACAMState.h"
#include "objects/CObjPtCloud.h"
#include "platform/testing/TestDoubles.h"

namespace {

using orvena::test::CAMJobFolder;
using orvena::test::ReadBytes;

// A raster pocket on the disc stock: 50 rows 0.2 mm apart of 101 points
// 0.1 mm apart, 0.5 mm deep; 5051 points.
std::string RasterDiscJob()
{
    std::string text = orvena::test::DiscJobHeader();
    text += "ZP -500,-500,800\n";
    for (int row = 0; row < 50; ++row) {
        const int y = -500 + 20 * row;
        for (int k = 0; k <= 100; ++k) {
            // Even rows run from -500 to 500 and odd rows back again, so the move between rows is
            // 20 units in y alone: row 0 ends at 500,-500 and row 1 begins at 500,-480.
            const int x = row % 2 == 0 ? -500 + 10 * k : 500 - 10 * k;
            text += "ZM " + std::to_string(x) + "," + std::to_string(y) + ",550\n";
        }
    }
    return text;
}

// Writes the job text and hands over the imported object, or an empty pointer that callers have to
// test. Importing the same name twice into one folder rewrites the job text but not the entry file
// beside it, which SecondImportReusesTheEntries depends on.
std::unique_ptr<CCAMObj3AxMilling> Import(const CAMJobFolder& folder, const std::string& name, const std::string& text)
{
    const std::string path = folder.Write(name, text);
    CORVACAMSimulation simulation;
    return std::unique_ptr<CCAMObj3AxMilling>(simulation.ImportFile(path));
}

// Captures straight from the grid and the job's counters, so taking a reference state touches
// neither the entry file nor the backward-step buffer.
CORVACAMState Snapshot(const CCAMObj3AxMilling& job)
{
    CORVACAMState state;
    state.Capture(job.m_Grid, job.m_nCurrentPoint, job.m_nCurrentSection, job.m_nPointInSection);
    return state;
}

// Everything a record holds, compared bit for bit.
void ExpectSameState(const CORVACAMState& a, const CORVACAMState& b, const std::string& what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(a.m_nPoint, b.m_nPoint);
    EXPECT_EQ(a.m_nSection, b.m_nSection);
    EXPECT_EQ(a.m_nPointInSection, b.m_nPointInSection);
    // memcmp tells 0.0 from -0.0 and lets a NaN equal itself, which == on floats would not.
    EXPECT_EQ(std::memcmp(&a.m_fToolRadius, &b.m_fToolRadius, sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(a.m_fToolPos, b.m_fToolPos, sizeof a.m_fToolPos), 0);
    EXPECT_EQ(std::memcmp(&a.m_fAngle, &b.m_fAngle, sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(a.m_nRange, b.m_nRange, sizeof a.m_nRange), 0);
    // The segment ends are stored as 32-bit words, so == on these vectors is a bitwise comparison
    // too. EXPECT_TRUE with a short tag keeps a mismatch from printing the whole vectors.
    EXPECT_TRUE(a.m_vOffsetsXY == b.m_vOffsetsXY && a.m_vSegmentsXY == b.m_vSegmentsXY) << "XY";
    EXPECT_TRUE(a.m_vOffsetsYZ == b.m_vOffsetsYZ && a.m_vSegmentsYZ == b.m_vSegmentsYZ) << "YZ";
    EXPECT_TRUE(a.m_vOffsetsZX == b.m_vOffsetsZX && a.m_vSegmentsZX == b.m_vSegmentsZX) << "ZX";
}

uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Marks each segment LowerCut, so that the packing test can tell restored cells, whose marks come
// back as 0, from cells that were left alone.
CORVACAMNeedle Needle(std::vector<std::pair<float, float>> segments)
{
    CORVACAMNeedle n;
    for (auto [lo, hi] : segments)
        n.segments.push_back(CORVACAMSegment{lo, hi, CORVACAMSegment::LowerCut});
    return n;
}

TEST(CAMSnapshotPacking, BlocksAndSkipRules)
{
    // A 3 x 2 family (stride 3): cell a + 3 b; cell 4 has no segment, cell 5 two.
    const std::vector<CORVACAMNeedle> family = {Needle({{0, 1}}), Needle({{2, 3}}), Needle({{4, 5}}),
                                                Needle({{6, 7}}), Needle({}),       Needle({{8, 9}, {10, 11}})};
    struct Case {
        const char* name;
        int a0, a1, b0, b1, stride;
        std::vector<uint32_t> offsets;
        std::vector<int> cells;   // visiting order of the segments
    };
    // Offsets count words, two for a segment, and have one more entry than the block has cells.
    // The whole block visits cells 0, 3, 1, 4, 2, 5 with 2, 2, 2, 0, 2 and 4 words, which adds up
    // to 0, 2, 4, 6, 6, 8, 12; the repeated 6 is the empty cell 4. The last three blocks are empty
    // or invalid and give no offsets at all, not even the leading 0.
    const Case cases[] = {
        {"whole block, a outer and b inner", 0, 3, 0, 2, 3, {0, 2, 4, 6, 6, 8, 12}, {0, 3, 1, 4, 2, 5}},
        {"sub-block", 1, 3, 1, 2, 3, {0, 0, 4}, {4, 5}},
        {"empty a range", 2, 2, 0, 2, 3, {}, {}},
        {"negative b range", 0, 3, 2, 1, 3, {}, {}},
        {"stride below the end of the a range", 0, 3, 0, 2, 2, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> offsets, segments;
        CORVACAMState::PackNeedles(family, c.a0, c.a1, c.b0, c.b1, c.stride, offsets, segments);
        EXPECT_EQ(offsets, c.offsets);
        std::vector<uint32_t> expected;
        for (int cell : c.cells)
            for (const CORVACAMSegment& s : family[static_cast<size_t>(cell)].segments)
                expected.insert(expected.end(), {Bits(s.lo), Bits(s.hi)});
        EXPECT_EQ(segments, expected);

        // Unpacking into a changed family restores the block, flags 0, and
        // leaves every other cell alone.
        std::vector<CORVACAMNeedle> target(6, Needle({{-1, -0.5f}, {20, 21}}));
        // For the three blocks that packed to nothing the offsets are empty here, and unpacking
        // must then leave all six cells as they are.
        CORVACAMState::UnpackNeedles(target, c.a0, c.a1, c.b0, c.b1, c.stride, offsets, segments);
        std::vector<bool> inBlock(6, false);
        for (int cell : c.cells)
            inBlock[static_cast<size_t>(cell)] = true;
        for (size_t k = 0; k < 6; ++k) {
            const std::vector<CORVACAMSegment>& got = target[k].segments;
            const std::vector<CORVACAMSegment>& want = inBlock[k] ? family[k].segments
                                                                  : Needle({{-1, -0.5f}, {20, 21}}).segments;
            ASSERT_EQ(got.size(), want.size()) << k;
            for (size_t s = 0; s < got.size(); ++s) {
                EXPECT_EQ(got[s].lo, want[s].lo);
                EXPECT_EQ(got[s].hi, want[s].hi);
                EXPECT_EQ(got[s].marks, inBlock[k] ? 0 : CORVACAMSegment::LowerCut);
            }
        }
    }
}

TEST(CAMSnapshotStatistics, RunsOfNeedleClasses)
{
    const std::vector<CORVACAMNeedle> family = {Needle({{0, 10}}), Needle({{0, 10}}), Needle({}),
                                                Needle({{0, 4}}),  Needle({{0, 10}}), Needle({{0, 2}, {3, 10}})};
    std::vector<int32_t> runs;
    CORVACAMState::LogNeedleStatistics(family, 0, 6, 0, 1, 6, 0.0f, 10.0f, runs);
    // Reads as pairs of first cell and class, closed by the cell count. Cells 0 and 1 span 0 to 10
    // unbroken (class 0), cell 2 is empty (2), cell 3 is shortened (1), cell 4 is whole again (0),
    // cell 5 is split in two (1), and the 6 ends the list.
    EXPECT_EQ(runs, (std::vector<int32_t>{0, 0, 2, 2, 3, 1, 4, 0, 5, 1, 6}));
    runs = {42};
    // The stride of 5 is below the end of the a range, 6, which makes the block invalid; the 42
    // shows that the output is not even cleared.
    CORVACAMState::LogNeedleStatistics(family, 0, 6, 0, 1, 5, 0.0f, 10.0f, runs);
    EXPECT_EQ(runs, (std::vector<int32_t>{42})) << "an invalid block does nothing";
}

struct JobCase {
    const char* name;
    const char* file;
    std::string text;
};

const JobCase kJobs[] = {
    {"3-axis disc", "disc.fer", orvena::test::DiscJob()},
    {"4-axis cylinder", "cyl.fet", orvena::test::CylinderJob()},
};

// Writes a captured state to a.bin, reads it back, writes what was read to b.bin and compares the
// two files. After that the state read from disk is restored into a grid that has been cut
// further, and captured again.
TEST(CAMSnapshotRecord, RoundTripsAreByteIdentical)
{
    orvena::platform::testing::TestServices services;
    for (const JobCase& c : kJobs) {
        SCOPED_TRACE(c.name);
        CAMJobFolder folder("snaprt");
        std::unique_ptr<CCAMObj3AxMilling> job = Import(folder, c.file, c.text);
        ASSERT_TRUE(job);
        // In the cylinder job the fourth move is the quarter turn, so the record is taken on a
        // stock that has been cut and turned.
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ(job->StepForward(), 0);
        const CORVACAMState taken = Snapshot(*job);
        // Windows of different lengths, one of them empty, show that each is stored with its own
        // count; the smallest normal float shows that values are not rounded on the way.
        const std::vector<float> windows[4] = {{1.5f, -2.0f}, {}, {0.25f}, {std::numeric_limits<float>::min(), 3.0f}};

        std::vector<float> back[4];
        CORVACAMState read;
        {
            // Both files live in this inner block so that they are gone before ReadBytes compares
            // their contents below.
            CORVACAMFile first, second;
            ASSERT_EQ(first.Open(folder.Path("a.bin")), 0);
            ASSERT_EQ(taken.Write(first, windows[0], windows[1], windows[2], windows[3]), 0);
            ASSERT_EQ(read.ReadWithDiagrams(0, first, back[0], back[1], back[2], back[3]), 0);
            ASSERT_EQ(second.Open(folder.Path("b.bin")), 0);
            ASSERT_EQ(read.Write(second, back[0], back[1], back[2], back[3]), 0);
            // The first two header values bound entry 0, so their difference is its size in bytes,
            // at four bytes a word.
            EXPECT_EQ(first.GetHeader()[1] - first.GetHeader()[0],
                      4 * taken.GetWordCount(windows[0], windows[1], windows[2], windows[3]));
            int found = -1, firstPoint = -1;
            EXPECT_EQ(first.FindEntry(job->m_nCurrentPoint, found, firstPoint), 0);
            EXPECT_EQ(found, job->m_nCurrentPoint);
        }
        ExpectSameState(taken, read, "written and read");
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(back[k], windows[k]) << k;
        EXPECT_EQ(ReadBytes(folder.Path("a.bin")), ReadBytes(folder.Path("b.bin")));

        // Restored into a grid that went on, the snapshot captures the same.
        while (job->StepForward() == 0) {
        }
        int point = -1, section = -1, inSection = -1;
        // Restore changes the grid but returns the counters through its arguments, and the job's
        // own counters still stand at the end of the job. That is why the state is captured again
        // from these three variables and not through Snapshot.
        read.Restore(job->m_Grid, point, section, inSection, 1);
        EXPECT_EQ(point, taken.m_nPoint);
        EXPECT_EQ(section, taken.m_nSection);
        EXPECT_EQ(inSection, taken.m_nPointInSection);
        CORVACAMState again;
        again.Capture(job->m_Grid, point, section, inSection);
        ExpectSameState(taken, again, "restored");
        // A restore of this kind must leave no partial rebuild pending. A backward step is
        // different: RefillAndBackwardStepsMatchTheStraightRun expects changed corners after it.
        EXPECT_TRUE(job->m_Grid.m_vSlabs.empty());
        EXPECT_TRUE(job->m_Grid.m_vChangedCorners.empty());
    }
}

// A small valid record: a 2 x 2 x 1 needle grid with a few segments.
CORVACAMState SmallState()
{
    CORVACAMState s;
    s.m_nPoint = 7;
    s.m_nSection = 0;
    s.m_nPointInSection = 7;
    s.m_fToolRadius = 1.0f;
    // Pairs of begin and end, the end not included: two needles in x, two in y, one in z. XY
    // therefore has 4 cells and 5 offsets, while YZ and ZX have 2 cells and 3 offsets each. The
    // word positions in the damage test depend on these sizes.
    const int32_t range[6] = {0, 2, 0, 2, 0, 1};
    std::copy(range, range + 6, s.m_nRange);
    const std::vector<CORVACAMNeedle> xy = {Needle({{0, 1}}), Needle({{0, 2}}), Needle({}), Needle({{0, 1}, {2, 3}})};
    const std::vector<CORVACAMNeedle> yz = {Needle({{0, 4}}), Needle({{1, 4}})};
    const std::vector<CORVACAMNeedle> zx = {Needle({{0, 5}}), Needle({{0, 5}})};
    // The stride is the length of the family's first axis: 2 in x for XY, 2 in y for YZ and 1 in z
    // for ZX.
    CORVACAMState::PackNeedles(xy, 0, 2, 0, 2, 2, s.m_vOffsetsXY, s.m_vSegmentsXY);
    CORVACAMState::PackNeedles(yz, 0, 2, 0, 1, 2, s.m_vOffsetsYZ, s.m_vSegmentsYZ);
    CORVACAMState::PackNeedles(zx, 0, 1, 0, 2, 1, s.m_vOffsetsZX, s.m_vSegmentsZX);
    return s;
}

TEST(CAMSnapshotRecord, DamagedRecordsReadAsFailureAndChangeNothing)
{
    orvena::platform::testing::TestServices services;
    CAMJobFolder folder("snapbad");
    const CORVACAMState valid = SmallState();
    std::vector<uint32_t> words;
    {
        CORVACAMFile file;
        ASSERT_EQ(file.Open(folder.Path("valid.bin")), 0);
        ASSERT_EQ(valid.Write(file, {1.0f}, {}, {2.0f}, {3.0f}), 0);
        const int64_t bytes = file.GetHeader()[1] - file.GetHeader()[0];
        words.resize(static_cast<size_t>(bytes / 4));
        ASSERT_EQ(file.ReadEntry(words.data(), bytes, 0), 0);
    }
    // Word positions: 14 the YZ offsets (3), 17 its segments (4), 21 the ZX
    // offsets (3), then 4 segments, the XY offsets (5) at 28, 8 segments,
    // then the four counted windows.
    const size_t yzOffsets = 14, yzSegments = 17, xyOffsets = 28, windows = 41;
    // 28 + 5 XY offsets + 8 segment words = 41. The windows then take 7 words: four counts and the
    // three values 1, 2 and 3, the second window being empty. If the record layout changes, this
    // stops the test before the cases damage the wrong words.
    ASSERT_EQ(words.size(), windows + 7);
    struct Case {
        const char* name;
        std::function<void(std::vector<uint32_t>&)> damage;
    };
    // Words 8 to 13 hold the ranges, so 9, 11 and 13 are the ends in x, y and z. Two ends of
    // 0x10000 multiply to 2^32, which is 0 in 32 bits and would look like a block that fits. An
    // offset of 1 splits a segment, which takes two words. Writing 9 over the lower end of the YZ
    // segment 0 to 4 turns it into 9 to 4.
    const Case cases[] = {
        {"cut short", [](std::vector<uint32_t>& w) { w.pop_back(); }},
        {"one word too many", [](std::vector<uint32_t>& w) { w.push_back(0); }},
        {"only the point number", [](std::vector<uint32_t>& w) { w.resize(1); }},
        {"x range far beyond the bytes", [](std::vector<uint32_t>& w) { w[9] = 0x7fffffffu; }},
        {"y and z ranges whose product overflows 32 bits",
         [](std::vector<uint32_t>& w) { w[11] = 0x10000u, w[13] = 0x10000u; }},
        {"offsets not starting at 0", [&](std::vector<uint32_t>& w) { w[yzOffsets] = 2; }},
        {"offsets falling", [&](std::vector<uint32_t>& w) { w[yzOffsets + 1] = 4, w[yzOffsets + 2] = 2; }},
        {"half a segment", [&](std::vector<uint32_t>& w) { w[yzOffsets + 1] = 1; }},
        {"last offset beyond the entry", [&](std::vector<uint32_t>& w) { w[xyOffsets + 4] = 1u << 30; }},
        {"NaN segment end", [&](std::vector<uint32_t>& w) { w[yzSegments] = Bits(std::nanf("")); }},
        {"segment ends reversed", [&](std::vector<uint32_t>& w) { w[yzSegments] = Bits(9.0f); }},
        {"negative window count", [&](std::vector<uint32_t>& w) { w[windows] = 0xffffffffu; }},
        {"window count beyond the entry", [&](std::vector<uint32_t>& w) { w[windows] = 1000000; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the intact words again, so a case carries its own damage and none from the
        // case before.
        std::vector<uint32_t> damaged = words;
        c.damage(damaged);
        // The loop variable refers into the array, so the subtraction gives the case's index, and
        // the 13 cases write bad_0.bin to bad_12.bin. With a copy as loop variable it would be
        // meaningless.
        const std::string name = std::string("bad_") + std::to_string(&c - cases) + ".bin";
        CORVACAMFile file;
        ASSERT_EQ(file.Open(folder.Path(name)), 0);
        ASSERT_EQ(file.WriteEntry(damaged.data(), static_cast<int64_t>(damaged.size()) * 4, 1), 0);
        CORVACAMState state = SmallState();
        // The record holds point 7, so 99 reveals a read that stores the point before it has
        // checked the rest.
        state.m_nPoint = 99;
        std::vector<float> kept[4] = {{5.0f}, {6.0f}, {7.0f}, {8.0f}};
        // Read hands back no windows but is held to the same result as ReadWithDiagrams, so a bad
        // window count has to fail it as well.
        EXPECT_EQ(state.Read(0, file), -1);
        EXPECT_EQ(state.ReadWithDiagrams(0, file, kept[0], kept[1], kept[2], kept[3]), -1);
        EXPECT_EQ(state.m_nPoint, 99);
        ExpectSameState(
            state,
            [] {
                CORVACAMState s = SmallState();
                s.m_nPoint = 99;
                return s;
            }(),
            "unchanged");
        EXPECT_EQ(kept[0], std::vector<float>{5.0f});
    }
}

TEST(CAMSnapshotRecord, SnapshotOfAnotherGridRestoresNothing)
{
    orvena::platform::testing::TestServices services;
    CAMJobFolder folder("snapgrid");
    std::unique_ptr<CCAMObj3AxMilling> job = Import(folder, "disc.fer", orvena::test::DiscJob());
    ASSERT_TRUE(job);
    ASSERT_EQ(job->StepForward(), 0);
    const CORVACAMState before = Snapshot(*job);
    CORVACAMState foreign = SmallState();
    EXPECT_EQ(foreign.CheckAgainst(job->m_Grid), 0) << "a 2 x 2 x 1 block fits inside";
    // CheckAgainst looks at whether the ranges lie inside the grid. One needle past the end in x
    // is enough to refuse the state, and Restore must then leave both the grid and the three
    // counters, still -1, untouched.
    foreign.m_nRange[1] = job->m_Grid.m_nX + 1;
    EXPECT_EQ(foreign.CheckAgainst(job->m_Grid), -1) << "x range past the grid";
    int point = -1, section = -1, inSection = -1;
    foreign.Restore(job->m_Grid, point, section, inSection, 1);
    EXPECT_EQ(point, -1);
    ExpectSameState(before, Snapshot(*job), "grid untouched");
    EXPECT_EQ(before.CheckAgainst(job->m_Grid), 0);
}

// ---- the raster job: entry file, jumps, buffer ------------------------------------------------------

// One straight run of the raster job with its snapshots every 1000 points,
// and the reference states and diagram windows of that run.
class CAMReplayRaster : public ::testing::Test {
protected:
    void SetUp() override
    {
        job = Import(folder, "raster.fer", RasterDiscJob());
        ASSERT_TRUE(job);
        // One approach move and 50 rows of 101 points: 1 + 5050.
        ASSERT_EQ(job->m_nTotalPoints, 5051);
    }

    // Steps forward to `point` as the animation does, keeping the states and
    // windows of the points asked for.
    void RunTo(int point, const std::vector<int>& keep = {})
    {
        // Does nothing when the job is already at or past `point`, so callers reset or step back
        // before running a stretch again. An ASSERT that fails in here leaves this method but not
        // the test that called it.
        while (job->m_nCurrentPoint < point) {
            ASSERT_EQ(job->StepForward(), 0);
            job->WriteSnapshot();
            for (int k : keep)
                if (k == job->m_nCurrentPoint) {
                    // Kept under the point number. Later runs that pass no `keep` list leave these
                    // references alone, and the comparisons after going back and forward need them
                    // to stay those of the straight run.
                    states[k] = Snapshot(*job);
                    windows[k] = {Values(job->m_ZHeightDiagram.m_dqValuesA), Values(job->m_RemovalDiagram.m_dqValuesA),
                                  Values(job->m_ToolLoadDiagram.m_dqValuesA),
                                  Values(job->m_ToolLoadDiagram.m_dqValuesB)};
                }
        }
    }

    static std::vector<float> Values(const std::deque<float>& d) { return std::vector<float>(d.begin(), d.end()); }

    void ExpectWindowsOf(int point)
    {
        SCOPED_TRACE("diagrams at " + std::to_string(point));
        // at() throws for a point that no RunTo was asked to keep, so a forgotten point fails the
        // test instead of comparing with empty windows.
        const std::vector<std::vector<float>>& w = windows.at(point);
        EXPECT_EQ(Values(job->m_ZHeightDiagram.m_dqValuesA), w[0]);
        EXPECT_EQ(Values(job->m_RemovalDiagram.m_dqValuesA), w[1]);
        EXPECT_EQ(Values(job->m_ToolLoadDiagram.m_dqValuesA), w[2]);
        EXPECT_EQ(Values(job->m_ToolLoadDiagram.m_dqValuesB), w[3]);
        EXPECT_EQ(job->m_ZHeightDiagram.m_nLastPoint, point);
    }

    std::vector<int32_t> EntryPoints()
    {
        std::vector<int32_t> points;
        for (int i = 0; i < job->m_EntryFile.GetEntryCount(); ++i) {
            // The first word of a record is its point number, so reading 4 bytes of the entry is
            // enough. If the read fails, -1 shows up in the list.
            int32_t p = -1;
            EXPECT_EQ(job->m_EntryFile.ReadEntry(&p, 4, i), 0);
            points.push_back(p);
        }
        return points;
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // job goes before the folder that holds its files, and both go before the services.
    orvena::platform::testing::TestServices services;
    CAMJobFolder folder{"raster"};
    std::unique_ptr<CCAMObj3AxMilling> job;
    std::map<int, CORVACAMState> states;
    std::map<int, std::vector<std::vector<float>>> windows;
};

TEST_F(CAMReplayRaster, EntriesEvery1000PointsAndFastBackward)
{
    RunTo(1500, {1, 1000});
    EXPECT_EQ(EntryPoints(), (std::vector<int32_t>{1, 1000}));
    const CORVACAMState at1500 = Snapshot(*job);
    // If the stock were the same at both points, the comparisons after the jumps would pass
    // without proving anything.
    ASSERT_NE(states.at(1).m_vSegmentsXY, at1500.m_vSegmentsXY) << "the raster cuts";

    struct Step {
        int expectedResult;
        int expectedPoint;
    };
    // From 1500 the nearest entry below is 1000. From 1000 it is 1, because the entry at the
    // current point does not count. At 1 nothing lies below, so the call fails and the stock and
    // point stay as they are.
    const Step steps[] = {{0, 1000}, {0, 1}, {-1, 1}};
    for (const Step& s : steps) {
        const int from = job->m_nCurrentPoint;
        SCOPED_TRACE("fast backward from " + std::to_string(from));
        const CORVACAMState before = Snapshot(*job);
        ASSERT_EQ(job->FastBackward(), s.expectedResult);
        EXPECT_EQ(job->m_nCurrentPoint, s.expectedPoint);
        ExpectSameState(s.expectedResult == 0 ? states.at(s.expectedPoint) : before, Snapshot(*job), "stock");
    }
    // Forward again over 1000 writes nothing new; the straight run's stock
    // comes back.
    RunTo(1500);
    EXPECT_EQ(EntryPoints(), (std::vector<int32_t>{1, 1000}));
    ExpectSameState(at1500, Snapshot(*job), "forward again");
    RunTo(2000);
    EXPECT_EQ(EntryPoints(), (std::vector<int32_t>{1, 1000, 2000}));
}

TEST_F(CAMReplayRaster, GotoTable)
{
    RunTo(4200, {1000, 4000});
    EXPECT_EQ(EntryPoints(), (std::vector<int32_t>{1, 1000, 2000, 3000, 4000}));
    struct Case {
        int from;     // 0: stay where the previous case left the job
        int target;   // what the player asks of GotoSnapshot
        int result;
        int loaded;
    };
    // The player asks for max(0, b - 1000): 100 -> 5000 asks 4000, 3000 ->
    // 2500 asks 1500; going on from 1200 to 1500 is shorter than a reload.
    const Case cases[] = {{100, 4000, 0, 4000}, {3000, 1500, 0, 1000}, {1200, 5000, 0, 4000}, {1200, 1500, -1, 1200}};
    // Reset keeps the entry file, so the five snapshots of the first run serve all the cases, even
    // a jump ahead from 100 to 4000. GotoSnapshot loads the last entry at or below the target and
    // does not play on to it: 1500 loads 1000. From 1200 with target 1500 that entry lies behind
    // the current point, so the call returns -1 and changes nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.target));
        job->Reset();
        RunTo(c.from);
        const CORVACAMState before = Snapshot(*job);
        EXPECT_EQ(job->GotoSnapshot(c.target), c.result);
        EXPECT_EQ(job->m_nCurrentPoint, c.loaded);
        ExpectSameState(c.result == 0 ? states.at(c.loaded) : before, Snapshot(*job), "stock");
    }
}

TEST_F(CAMReplayRaster, RefillAndBackwardStepsMatchTheStraightRun)
{
    std::vector<int> keep = {1210, 1220, 1230, 1234};
    RunTo(1234, keep);
    job->m_nStepInterval = 10;
    job->FillBuffer();
    // Snapshots lie on multiples of the interval: 240 to 1230 in tens is 990 / 10 + 1 = 100.
    ASSERT_EQ(job->m_vBuffer.size(), 100u);
    EXPECT_EQ(job->m_vBuffer.front().m_nPoint, 240);
    EXPECT_EQ(job->m_vBuffer.back().m_nPoint, 1230);
    for (size_t k = 0; k < job->m_vBuffer.size(); ++k)
        ASSERT_EQ(job->m_vBuffer[k].m_nPoint, 240 + 10 * static_cast<int>(k));
    // The index is the number of buffered snapshots below the current point. Here all 100 are
    // below 1234, so it stands just past the last one.
    EXPECT_EQ(job->m_nBufferIndex, 100);
    // However the refill gets its snapshots, it has to end with the point, the stock and the
    // diagrams as they were before it.
    EXPECT_EQ(job->m_nCurrentPoint, 1234);
    ExpectSameState(states.at(1234), Snapshot(*job), "refilled up to the current point");
    ExpectWindowsOf(1234);

    // A backward step goes to the next lower snapshot in the buffer and not to the previous point:
    // 4 points back to 1230 at first, then 10 at a time.
    for (int expected : {1230, 1220, 1210}) {
        SCOPED_TRACE("backward to " + std::to_string(expected));
        ASSERT_EQ(job->StepBackOnePoint(), 0);
        EXPECT_EQ(job->m_nCurrentPoint, expected);
        ExpectSameState(states.at(expected), Snapshot(*job), "stock");
        ExpectWindowsOf(expected);
        EXPECT_FALSE(job->m_Grid.m_vChangedCorners.empty()) << "only the changed box is rebuilt";
    }
    // Forward again: the stock and diagrams of the straight run.
    RunTo(1234);
    ExpectSameState(states.at(1234), Snapshot(*job), "back and forward");
    ExpectWindowsOf(1234);
    // Between two buffered snapshots a backward step goes to the nearer one
    // below; the index follows the current point whichever way it moved.
    job->Reset();
    RunTo(1234, {1225});
    // Reset has emptied the buffer but left the step interval at 10, so the refill gives the same
    // snapshots and the next two steps land on 1230 and 1220.
    job->FillBuffer();
    ASSERT_EQ(job->StepBackOnePoint(), 0);
    ASSERT_EQ(job->StepBackOnePoint(), 0);
    ASSERT_EQ(job->m_nCurrentPoint, 1220);
    RunTo(1225);
    ASSERT_EQ(job->StepBackOnePoint(), 0);
    EXPECT_EQ(job->m_nCurrentPoint, 1220);
    ExpectWindowsOf(1220);
    RunTo(1234);
    ASSERT_EQ(job->StepBackOnePoint(), 0);
    EXPECT_EQ(job->m_nCurrentPoint, 1230);
    ExpectSameState(states.at(1230), Snapshot(*job), "after the index followed the point up");
    ExpectWindowsOf(1230);

    // A new step interval empties the buffer; the refill spaces its
    // snapshots by the new one, the last at the current point.
    job->m_nStepInterval = 1;
    job->FillBuffer();
    // The job now stands on 1230, which has a snapshot of its own: 1130 to 1230 in ones is 101.
    // The index is again 100, the number below the current point, and the next step back goes to
    // 1229.
    ASSERT_EQ(job->m_vBuffer.size(), 101u);
    EXPECT_EQ(job->m_vBuffer.front().m_nPoint, 1130);
    EXPECT_EQ(job->m_vBuffer.back().m_nPoint, 1230);
    EXPECT_EQ(job->m_nBufferIndex, 100);
    ASSERT_EQ(job->StepBackOnePoint(), 0);
    EXPECT_EQ(job->m_nCurrentPoint, 1229);
}

TEST_F(CAMReplayRaster, BackwardStepsBeforeTheWindowsAreFull)
{
    RunTo(600, {580, 590, 600});
    job->m_nStepInterval = 10;
    job->FillBuffer();
    // Point 600 is a multiple of 10 and so has a snapshot itself. The first step back must pass
    // over it to 590 instead of staying at 600.
    ASSERT_EQ(job->m_vBuffer.size(), 60u) << "10 ... 600";
    ExpectWindowsOf(600);
    for (int expected : {590, 580}) {
        ASSERT_EQ(job->StepBackOnePoint(), 0);
        EXPECT_EQ(job->m_nCurrentPoint, expected);
        ExpectSameState(states.at(expected), Snapshot(*job), "stock");
        ExpectWindowsOf(expected);
    }
    RunTo(600);
    ExpectSameState(states.at(600), Snapshot(*job), "back and forward");
    ExpectWindowsOf(600);
}

TEST(CAMReplay, SecondImportReusesTheEntries)
{
    orvena::platform::testing::TestServices services;
    CAMJobFolder folder("reuse");
    CORVACAMState at2000;
    {
        std::unique_ptr<CCAMObj3AxMilling> job = Import(folder, "raster.fer", RasterDiscJob());
        ASSERT_TRUE(job);
        while (job->m_nCurrentPoint < 2100) {
            ASSERT_EQ(job->StepForward(), 0);
            job->WriteSnapshot();
            if (job->m_nCurrentPoint == 2000)
                at2000 = Snapshot(*job);
        }
        EXPECT_EQ(job->m_EntryFile.GetEntryCount(), 3);
    }
    // Read after the first job has gone out of scope, so these bytes are the finished entry file.
    const std::string kept = ReadBytes(folder.Path("raster.bin"));
    std::unique_ptr<CCAMObj3AxMilling> job = Import(folder, "raster.fer", RasterDiscJob());
    ASSERT_TRUE(job);
    EXPECT_EQ(job->m_EntryFile.GetEntryCount(), 3);
    // Nothing has been simulated since the second import, so the stock at 2000 can come from
    // nowhere but the kept entries 1, 1000 and 2000.
    EXPECT_EQ(job->GotoSnapshot(2000), 0);
    EXPECT_EQ(job->m_nCurrentPoint, 2000);
    ExpectSameState(at2000, Snapshot(*job), "from the kept file");
    // Playing from the start again writes nothing before 3000.
    job->Reset();
    for (int k = 0; k < 5; ++k) {
        ASSERT_EQ(job->StepForward(), 0);
        job->WriteSnapshot();
    }
    EXPECT_EQ(job->m_EntryFile.GetEntryCount(), 3);
    // The job is destroyed first, so that anything it would still write on closing counts in the
    // comparison.
    job.reset();
    EXPECT_EQ(ReadBytes(folder.Path("raster.bin")), kept);
}

TEST(CAMReplay, UnreadableEntryFailsJumpsAndBackwardSteps)
{
    orvena::platform::testing::TestServices services;
    CAMJobFolder folder("unread");
    std::unique_ptr<CCAMObj3AxMilling> job = Import(folder, "disc.fer", orvena::test::DiscJob());
    ASSERT_TRUE(job);
    // An entry that names point 1 but holds a record of another grid.
    CORVACAMState foreign = SmallState();
    foreign.m_nPoint = 1;
    ASSERT_EQ(foreign.Write(job->m_EntryFile, {}, {}, {}, {}), 0);
    // No WriteSnapshot call here, so the foreign record stays the single entry and each way back
    // leads to it.
    for (int k = 0; k < 6; ++k)
        ASSERT_EQ(job->StepForward(), 0);
    const CORVACAMState before = Snapshot(*job);
    const std::string pane0 = services.status.GetText(0);
    EXPECT_EQ(job->GotoSnapshot(1), -1);
    EXPECT_EQ(job->FastBackward(), -1);
    job->m_nStepInterval = 1;
    // The buffer is still empty, so this step tries to refill it from the entry file. When that
    // fails, the buffer must stay empty and the job must stay at point 6.
    EXPECT_EQ(job->StepBackOnePoint(), -1);
    EXPECT_TRUE(job->m_vBuffer.empty());
    EXPECT_EQ(job->m_nCurrentPoint, 6);
    ExpectSameState(before, Snapshot(*job), "nothing restored");
    EXPECT_EQ(services.status.GetText(0), pane0) << "the refill gave its text back";
}

TEST(CAMReplay, FourAxisBackAndForwardEqualsTheStraightRun)
{
    orvena::platform::testing::TestServices services;
    CAMJobFolder folder("cyl4");
    std::unique_ptr<CCAMObj3AxMilling> job = Import(folder, "cyl.fet", orvena::test::CylinderJob());
    ASSERT_TRUE(job);
    auto* fourAxis = dynamic_cast<CCAMObj4AxMilling*>(job.get());
    ASSERT_TRUE(fourAxis);
    std::map<int, CORVACAMState> straight;
    std::map<int, float> angles;
    while (job->StepForward() == 0) {
        // Puts point 1 into the entry file. The backward steps below need it as the start of their
        // refill.
        job->WriteSnapshot();
        straight[job->m_nCurrentPoint] = Snapshot(*job);
        angles[job->m_nCurrentPoint] = fourAxis->m_fCurrentAngle;
    }
    ASSERT_EQ(job->m_nCurrentPoint, 6);
    job->m_nStepInterval = 1;
    // There is no FillBuffer call before this: the first backward step finds the buffer empty and
    // fills it. Going from 4 to 3 also undoes the quarter turn, 5000 x 0.018 = 90 degrees, so the
    // job's own angle has to follow the stock.
    for (int expected : {5, 4, 3, 2}) {
        ASSERT_EQ(job->StepBackOnePoint(), 0) << expected;
        EXPECT_EQ(job->m_nCurrentPoint, expected);
        EXPECT_EQ(fourAxis->m_fCurrentAngle, angles.at(expected));
        ExpectSameState(straight.at(expected), Snapshot(*job), "back to " + std::to_string(expected));
    }
    // Point 1 is the entry-file snapshot itself: the buffer starts after it.
    EXPECT_EQ(job->StepBackOnePoint(), -1);
    while (job->StepForward() == 0) {
    }
    ExpectSameState(straight.at(6), Snapshot(*job), "forward again");
    EXPECT_EQ(job->FastBackward(), 0);
    EXPECT_EQ(job->m_nCurrentPoint, 1);
    EXPECT_EQ(fourAxis->m_fCurrentAngle, angles.at(1));
}

// ---- animation, speed meter, Reset --------------------------------------------------------------------

int TicksInPhase(CCAMObj3AxMilling& job, int phase, int limit = 10000)
{
    int ticks = 0;
    // Returns 0 at once when the job is in another phase; the limit ends the loop if the phase
    // never changes.
    while (job.m_nAnimationPhase == phase && ticks < limit) {
        // The tick that stops the animation is counted and the result made negative: after 49 good
        // ticks the 50th gives -49 - 1 = -50. The - 1 also keeps a stop on the very first tick
        // apart from 0.
        if (job.AnimateStep() != 0)
            return -ticks - 1;
        ++ticks;
    }
    return ticks;
}

// Follows the phases through the whole job: 0 sets up, 2 lowers the tool, 5 moves it over the
// first point, 1 cuts, then 4 and 3 take it up, 6 turns the stock, and 2 begins the second side.
// The checks build on one another, since TicksInPhase leaves the job at the start of the next
// phase.
TEST(CAMReplayAnimation, PhasesAndTheirTicks)
{
    orvena::platform::testing::TestServices services;
    CAMJobFolder folder("anim");
    std::unique_ptr<CCAMObj3AxMilling> job = Import(folder, "disc.fer", orvena::test::DiscJob());
    ASSERT_TRUE(job);
    const int firstSection = job->m_vSections[0]->GetNumPoints();
    // A tool change where the first side ends makes the animation raise the
    // tool, change it and turn the stock.
    job->m_vToolChangePoints = {0, firstSection};

    // The first tick simulates no point. It lifts the tool by 15 and places it at the corner of
    // the stock box, which fixes the tick counts of the next two phases.
    ASSERT_EQ(job->AnimateStep(), 0);
    EXPECT_EQ(job->m_nAnimationPhase, 2);
    EXPECT_EQ(services.status.GetText(1), "Initializing...");
    EXPECT_EQ(job->m_Grid.m_fToolLift, 15.0f);
    EXPECT_EQ(job->m_fToolPos[0], job->m_fStockBox[1]);
    EXPECT_EQ(job->m_fToolPos[1], job->m_fStockBox[3]);

    EXPECT_EQ(TicksInPhase(*job, 2), 50) << "lowering 15 by 0.3";
    EXPECT_EQ(services.status.Texts(1).back(), "Lowering tool...");
    EXPECT_EQ(job->m_Grid.m_fToolLift, 0.0f);
    const CORVAPt& first = job->m_vSections[0]->m_vPoints[0];
    const int positioning = TicksInPhase(*job, 5);
    // The axis with the longer way decides, at 0.3 a tick. Taking 1e-3 off before rounding up
    // keeps a float quotient a hair above a whole number from adding a tick.
    EXPECT_EQ(positioning, static_cast<int>(std::ceil(
                               std::max(job->m_fStockBox[1] - first.x, job->m_fStockBox[3] - first.y) / 0.3f - 1e-3f)));
    EXPECT_EQ(services.status.Texts(1).back(), "Positioning tool...");
    EXPECT_EQ(job->m_fToolPos[0], first.x);
    EXPECT_EQ(job->m_fToolPos[1], first.y);

    EXPECT_EQ(TicksInPhase(*job, 1), firstSection) << "one tick per point up to the tool change";
    EXPECT_EQ(job->m_nCurrentPoint, firstSection);
    // AnimateStep writes snapshots itself, as the test makes no call for it. The whole job has far
    // fewer than 1000 points, so point 1 is the one entry.
    EXPECT_EQ(job->m_EntryFile.GetEntryCount(), 1) << "the first point simulated";
    EXPECT_GT(TicksInPhase(*job, 4), 0);
    EXPECT_EQ(TicksInPhase(*job, 3), 50) << "raising";
    EXPECT_EQ(services.status.Texts(1).back(), "Raising tool...");
    // 60 x 3 = 180 degrees, a half turn onto the second side. Afterwards the angle is back at 0
    // and the points are counted from 0 in section 1.
    EXPECT_EQ(TicksInPhase(*job, 6), 60) << "turning by 3 degrees";
    EXPECT_EQ(services.status.Texts(1).back(), "Flipping object...");
    EXPECT_EQ(job->m_nCurrentSection, 1);
    EXPECT_EQ(job->m_nPointInSection, 0);
    EXPECT_EQ(job->m_nTurnAngle, 0);
    EXPECT_EQ(job->m_nAnimationPhase, 2);

    // The rest of the job, then the tool goes up and the job is done.
    TicksInPhase(*job, 2);
    TicksInPhase(*job, 5);
    TicksInPhase(*job, 1);
    EXPECT_EQ(job->m_nCurrentPoint, job->m_nTotalPoints);
    TicksInPhase(*job, 4);
    EXPECT_EQ(TicksInPhase(*job, 3), -50) << "the 50th raising tick ends the job";

    // A backward step leaves the animation in phase 1 at the current point.
    job->m_nAnimationPhase = 3;
    job->m_nStepInterval = 1;
    // The phase was set to raising by hand, so the 1 below can come from nothing but the backward
    // step. With the lift at 0 as well, the animation can go on cutting from there.
    EXPECT_EQ(job->StepBackOnePoint(), 0);
    EXPECT_EQ(job->m_nAnimationPhase, 1);
    EXPECT_EQ(job->m_Grid.m_fToolLift, 0.0f);
}

TEST(CAMReplayAnimation, SpeedMeterStartsOnTheFirstTick)
{
    orvena::platform::testing::TestServices services;
    CAMJobFolder folder("speed");
    std::unique_ptr<CCAMObj3AxMilling> job = Import(folder, "disc.fer", orvena::test::DiscJob());
    ASSERT_TRUE(job);
    ASSERT_EQ(job->StepForward(), 0);
    job->UpdateSpeed();
    EXPECT_GE(job->m_nSpeedTimer, 0);
    // One step has put the job at point 1, and the first call takes that as the point to measure
    // from.
    EXPECT_EQ(job->m_nSpeedPoint, 1);
}

TEST(CAMReplay, ResetStartsAgainWithTheLogHeaderKept)
{
    orvena::platform::testing::TestServices services;
    CAMJobFolder folder("reset");
    std::unique_ptr<CCAMObj3AxMilling> job = Import(folder, "disc.fer", orvena::test::DiscJob());
    ASSERT_TRUE(job);
    ASSERT_TRUE(job->m_bLogOpen);
    // Importing alone writes no entry; the first comes from WriteSnapshot once point 1 is
    // simulated.
    ASSERT_EQ(job->m_EntryFile.GetEntryCount(), 0);
    ASSERT_EQ(job->StepForward(), 0);
    job->WriteSnapshot();
    for (int k = 0; k < 4; ++k)
        ASSERT_EQ(job->StepForward(), 0);
    job->m_nStepInterval = 1;
    job->FillBuffer();
    ASSERT_FALSE(job->m_vBuffer.empty());
    const std::string header = std::string(CCAMObj3AxMilling::LogHeader) + "\n" + std::string(58, '-') + "\n";
    const std::string logPath = job->GetLogPath();
    // Read while the job still has its log open, so the lines must have reached the file by now.
    const std::string log = ReadBytes(logPath);
    ASSERT_EQ(log.compare(0, header.size(), header), 0);
    // The + 1 takes the newline along, so header and line together must match the whole log after
    // the reset and one step.
    const std::string firstLine = log.substr(header.size(), log.find('\n', header.size()) + 1 - header.size());

    job->Reset();
    EXPECT_EQ(job->m_nCurrentPoint, 0);
    EXPECT_EQ(job->m_nAnimationPhase, 0);
    EXPECT_TRUE(job->m_vBuffer.empty());
    EXPECT_TRUE(job->m_ZHeightDiagram.m_dqValuesA.empty());
    EXPECT_EQ(job->m_EntryFile.GetEntryCount(), 1) << "the entry file stays";
    EXPECT_EQ(ReadBytes(logPath), header);
    ASSERT_EQ(job->StepForward(), 0);
    EXPECT_EQ(ReadBytes(logPath), header + firstLine);
}

}   // namespace
