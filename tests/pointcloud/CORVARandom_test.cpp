#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <latch>
#include <set>
#include <thread>
#include <vector>

#include "pointcloud/CORVARandom.h"

namespace {

std::vector<int> RawSequence(unsigned int seed, int count)
{
    CORVARandom::SeedGenerator(seed);
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(CORVARandom::NextRaw());
    return values;
}

std::vector<int> Draws(int n, int seed, int count)
{
    CORVARandom random(n, seed);
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(random.Draw());
    return values;
}

}   // namespace

// The generator is the program's own: these values must never change, on any
// machine, or every seeded sample of the program changes with them.
TEST(CORVARandom, RawSequenceIsPinned)
{
    EXPECT_EQ(RawSequence(1, 6), (std::vector<int>{10778, 13665, 948, 15019, 8242, 19673}));
    EXPECT_EQ(RawSequence(12345, 4), (std::vector<int>{10768, 24148, 25640, 18562}));
}

TEST(CORVARandom, SameSeedSameDrawsAndSeedsDiffer)
{
    EXPECT_EQ(Draws(1000, 7, 50), Draws(1000, 7, 50));
    EXPECT_NE(Draws(1000, 7, 50), Draws(1000, 8, 50));
    // A negative seed counts as 1.
    EXPECT_EQ(Draws(1000, -5, 50), Draws(1000, 1, 50));
    // Constructing an object reseeds the thread's generator.
    const std::vector<int> first = Draws(100000, 42, 20);
    CORVARandom::NextRaw();
    EXPECT_EQ(Draws(100000, 42, 20), first);
}

TEST(CORVARandom, DrawMapsRawValuesOntoTheRange)
{
    // One generator call per draw up to n = 32767: draw = raw·n / 32768.
    const std::vector<int> raw = RawSequence(99, 4);
    CORVARandom small(32767, 99);
    for (int r : raw)
        EXPECT_EQ(small.Draw(), static_cast<int>(static_cast<long long>(r) * 32767 / 32768));

    // From n = 32768 on two calls, high 15 bits first: with n = 32768 the
    // draw is the first raw value, and the second is consumed.
    CORVARandom large(32768, 99);
    EXPECT_EQ(large.Draw(), raw[0]);
    EXPECT_EQ(large.Draw(), raw[2]);

    CORVARandom huge(1 << 30, 99);
    EXPECT_EQ(huge.Draw(), raw[0] * 32768 + raw[1]);
}

TEST(CORVARandom, RangeBelowOneActsAsOne)
{
    for (int n : {1, 0, -3}) {
        CORVARandom random(n, 3);
        EXPECT_EQ(random.GetRange(), 1);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(random.Draw(), 0);
        // The set holds the only value, so the second call starts a new cycle.
        EXPECT_EQ(random.DrawUnique(), 0);
        EXPECT_EQ(random.DrawUnique(), 0);
    }
}

TEST(CORVARandom, DrawUniqueCoversACycleBeforeRepeating)
{
    CORVARandom random(3, 11);
    std::set<int> cycle;
    for (int i = 0; i < 3; ++i)
        cycle.insert(random.DrawUnique());
    EXPECT_EQ(cycle, (std::set<int>{0, 1, 2}));
    const int next = random.DrawUnique();
    EXPECT_GE(next, 0);
    EXPECT_LT(next, 3);

    CORVARandom big(500, 4);
    std::set<int> seen;
    for (int i = 0; i < 500; ++i)
        EXPECT_TRUE(seen.insert(big.DrawUnique()).second);
    EXPECT_EQ(*seen.rbegin(), 499);
}

TEST(CORVARandom, ResetChangesRangeAndEmptiesTheDrawnSet)
{
    CORVARandom random(4, 2);
    for (int i = 0; i < 4; ++i)
        random.DrawUnique();
    EXPECT_DOUBLE_EQ(random.Reset(100000), 1073741824.0 / 100000.0);
    EXPECT_DOUBLE_EQ(random.Reset(10), 3276.8);
    EXPECT_DOUBLE_EQ(random.Reset(0), 32768.0);
    EXPECT_EQ(random.GetRange(), 1);
    random.Reset(2);
    std::set<int> values = {random.DrawUnique(), random.DrawUnique()};
    EXPECT_EQ(values, (std::set<int>{0, 1}));
    // Reset does not reseed: the next draws continue the sequence.
    const std::vector<int> afterReset = {random.Draw(), random.Draw(), random.Draw()};
    CORVARandom again(4, 2);
    for (int i = 0; i < 4; ++i)
        again.DrawUnique();
    again.Reset(2);
    again.DrawUnique();
    again.DrawUnique();
    EXPECT_EQ(afterReset, (std::vector<int>{again.Draw(), again.Draw(), again.Draw()}));
}

// Uniformity: mean, variance and a chi-square over ten bins, for a range of
// one generator call and one of two.
TEST(CORVARandom, DrawsAreUniform)
{
    struct Case {
        int n;
        int seed;
    };
    for (const Case c : {Case{1000, 5}, Case{32767, 6}, Case{3000000, 7}}) {
        SCOPED_TRACE(c.n);
        CORVARandom random(c.n, c.seed);
        const int draws = 200000;
        double sum = 0.0, sum2 = 0.0;
        std::vector<int> bins(10, 0);
        for (int i = 0; i < draws; ++i) {
            const int v = random.Draw();
            ASSERT_GE(v, 0);
            ASSERT_LT(v, c.n);
            const double x = static_cast<double>(v) / c.n;
            sum += x;
            sum2 += x * x;
            ++bins[static_cast<size_t>(x * 10)];
        }
        const double mean = sum / draws;
        const double variance = sum2 / draws - mean * mean;
        // Uniform on [0, 1): mean 1/2 (sd of the estimate 0.00065), variance 1/12.
        EXPECT_NEAR(mean, 0.5, 0.004);
        EXPECT_NEAR(variance, 1.0 / 12.0, 0.002);
        double chi2 = 0.0;
        for (int b : bins)
            chi2 += (b - draws / 10.0) * (b - draws / 10.0) / (draws / 10.0);
        // 9 degrees of freedom: 99.9 % quantile 27.9.
        EXPECT_LT(chi2, 27.9);
    }
}

TEST(CORVARandom, RawValuesUseAllFifteenBits)
{
    CORVARandom::SeedGenerator(2024);
    int lowest = CORVARandom::RawMax, highest = 0, orBits = 0;
    for (int i = 0; i < 100000; ++i) {
        const int r = CORVARandom::NextRaw();
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
        orBits |= r;
    }
    EXPECT_LT(lowest, 10);
    EXPECT_GT(highest, CORVARandom::RawMax - 10);
    EXPECT_EQ(orBits, CORVARandom::RawMax);
}

// Each thread draws from a generator of its own: two threads seeding and
// drawing at the same time each get exactly the serial sequence of their own
// seed, and neither disturbs the calling thread's generator.
TEST(CORVARandom, ConcurrentThreadsEachGetTheSerialSequenceOfTheirSeed)
{
    constexpr int count = 200000;
    const std::vector<int> serialA = RawSequence(17, count);
    const std::vector<int> serialB = RawSequence(4711, count);
    const std::vector<int> serialDraws = Draws(100000, 17, 1000);

    CORVARandom::SeedGenerator(99);
    const std::vector<int> mainExpected = RawSequence(99, 10);
    CORVARandom::SeedGenerator(99);
    CORVARandom::NextRaw();   // the main thread stands one draw into its sequence

    std::latch start(3);
    std::vector<int> gotA, gotB, gotDraws;
    auto drawRaw = [&start](unsigned int seed, std::vector<int>& out) {
        start.arrive_and_wait();
        out = RawSequence(seed, count);
    };
    std::thread a(drawRaw, 17u, std::ref(gotA));
    std::thread b(drawRaw, 4711u, std::ref(gotB));
    std::thread c([&] {
        start.arrive_and_wait();
        gotDraws = Draws(100000, 17, 1000);
    });
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(gotA, serialA);
    EXPECT_EQ(gotB, serialB);
    EXPECT_EQ(gotDraws, serialDraws);

    std::vector<int> mainRest;
    for (int i = 0; i < 9; ++i)
        mainRest.push_back(CORVARandom::NextRaw());
    EXPECT_EQ(mainRest, std::vector<int>(mainExpected.begin() + 1, mainExpected.end()));
}

// A thread that never seeds starts as an unseeded program does (seed 1),
// whatever the thread that started it had seeded.
TEST(CORVARandom, ANewThreadStartsAsIfSeededWithOne)
{
    const std::vector<int> seededWithOne = RawSequence(1, 8);
    CORVARandom::SeedGenerator(31337);
    std::vector<int> fresh;
    std::thread t([&fresh] {
        for (int i = 0; i < 8; ++i)
            fresh.push_back(CORVARandom::NextRaw());
    });
    t.join();
    EXPECT_EQ(fresh, seededWithOne);
}
