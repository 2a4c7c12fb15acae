// The thread count of the mesh loops keeps within the OpenMP setting: a
// program or test that asks for fewer threads gets no larger team.

#include <gtest/gtest.h>
#include <omp.h>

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

}   // namespace
