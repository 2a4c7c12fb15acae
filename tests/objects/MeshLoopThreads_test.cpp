// The thread count of the mesh loops keeps within the OpenMP setting: a
// program or test that asks for fewer threads gets no larger team; and every
// loop runs on one thread or on the whole team, so that the runtime keeps
// its pooled threads from one loop to the next.

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cstddef>
#include <limits>

#include "objects/MeshObjectUtils.h"

namespace {

using orvena::objects::MeshLoopThreads;

// Puts the OpenMP setting back when the test ends.
class ThreadSetting {
public:
    explicit ThreadSetting(int threads) : saved(omp_get_max_threads()) { omp_set_num_threads(threads); }
    ~ThreadSetting() { omp_set_num_threads(saved); }
    ThreadSetting(const ThreadSetting&) = delete;
    ThreadSetting& operator=(const ThreadSetting&) = delete;

private:
    int saved;
};

TEST(MeshLoopThreads, NoLoopGetsMoreThreadsThanTheSettingAllows)
{
    constexpr size_t Huge = std::numeric_limits<size_t>::max();
    for (const int setting : {1, 2}) {
        ThreadSetting scoped(setting);
        EXPECT_LE(MeshLoopThreads(Huge), setting) << setting;
        EXPECT_LE(MeshLoopThreads(Huge, 1), setting) << setting;
        EXPECT_GE(MeshLoopThreads(Huge), 1) << setting;
    }
    ThreadSetting one(1);
    EXPECT_EQ(MeshLoopThreads(Huge), 1);
    EXPECT_EQ(MeshLoopThreads(Huge, 1), 1);
}

TEST(MeshLoopThreads, EveryLoopRunsOnOneThreadOrTheWholeTeam)
{
    ThreadSetting scoped(std::min(omp_get_num_procs(), 8));
    const int team = omp_get_max_threads();
    struct Case {
        size_t count, grain;
        bool whole;
    };
    // Below two grains one thread pays; from there on the whole team, also
    // for loops a few grains long and whatever other programs keep busy.
    const Case cases[] = {
        {0, 100, false},  {1, 100, false},       {199, 100, false}, {200, 100, true},
        {300, 100, true}, {700, 100, true},      {5, 0, true},      {1, 0, false},
        {2, 1, true},     {1000000, 1000, true}, {3, 1, true},      {1999, 1000, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MeshLoopThreads(c.count, c.grain), c.whole ? team : 1) << c.count << " / " << c.grain;
}

}   // namespace
