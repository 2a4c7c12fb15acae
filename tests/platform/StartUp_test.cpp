#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/start/WaitPolicyRule.h"

namespace {

using orvena::platform::kQuietSpinCount;
using orvena::platform::ParseLoadAverage;
using orvena::platform::SpinsBetweenRegions;

// In a child started by the test below, the probe exits with 0 when the wait
// policy the process sees is the one ORVENA_STARTUP_PROBE names and its spin
// count the one ORVENA_STARTUP_SPIN names ("quiet": none or the quiet one,
// as the load at the start chose).
TEST(StartUp, Probe)
{
    const char* policy = std::getenv("OMP_WAIT_POLICY");
    const char* spin = std::getenv("GOMP_SPINCOUNT");
    if (const char* expected = std::getenv("ORVENA_STARTUP_PROBE")) {
        const char* expectedSpin = std::getenv("ORVENA_STARTUP_SPIN");
        const bool spinRight = expectedSpin == nullptr ||
                               (std::strcmp(expectedSpin, "quiet") == 0
                                    ? spin == nullptr || std::strcmp(spin, kQuietSpinCount) == 0
                                    : spin != nullptr && std::strcmp(spin, expectedSpin) == 0);
        std::_Exit(policy != nullptr && std::strcmp(policy, expected) == 0 && spinRight ? 0 : 3);
    }
    // Either the user's setting or the one the start-up adds.
    EXPECT_NE(policy, nullptr);
}

TEST(StartUp, ShortSpinOnlyOnAQuietMachine)
{
    struct Case {
        double load;
        int processors;
        bool spins;
    };
    for (const Case& c : {Case{0.0, 16, true}, Case{3.99, 16, true}, Case{4.0, 16, false}, Case{40.0, 16, false},
                          Case{0.0, 1, false}, Case{0.4, 2, true}, Case{0.5, 2, false}, Case{-1.0, 16, false}})
        EXPECT_EQ(SpinsBetweenRegions(c.load, c.processors), c.spins) << c.load << " on " << c.processors;
    struct Text {
        const char* text;
        double load;
    };
    for (const Text& t : {Text{"0.52 0.58 0.59 1/543 2044\n", 0.52}, Text{"12.05 9.80 7.00 3/600 99", 12.05},
                          Text{"7 1 1", 7.0}, Text{"", -1.0}, Text{"x 1.0", -1.0}, Text{".5 1", -1.0}}) {
        const int length = static_cast<int>(std::strlen(t.text));
        EXPECT_NEAR(ParseLoadAverage(t.text, length), t.load, 1e-12) << t.text;
    }
    // A text cut off in the middle of the number reads what it holds.
    EXPECT_NEAR(ParseLoadAverage("3.75 2", 3), 3.7, 1e-12);
}

TEST(StartUp, PassiveWaitingUnlessTheUserChoseAPolicy)
{
    struct Case {
        const char* given;   // nullptr: not in the environment
        const char* givenSpin;
        const char* expected;
        const char* expectedSpin;
    };
    for (const Case& c : {Case{nullptr, nullptr, "passive", "quiet"}, Case{"active", nullptr, "active", nullptr},
                          Case{nullptr, "7", "passive", "7"}}) {
        std::vector<std::string> env = {std::string("ORVENA_STARTUP_PROBE=") + c.expected, "PATH=/usr/bin:/bin"};
        if (c.given != nullptr)
            env.push_back(std::string("OMP_WAIT_POLICY=") + c.given);
        if (c.givenSpin != nullptr)
            env.push_back(std::string("GOMP_SPINCOUNT=") + c.givenSpin);
        if (c.expectedSpin != nullptr)
            env.push_back(std::string("ORVENA_STARTUP_SPIN=") + c.expectedSpin);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string self = "/proc/self/exe", filter = "--gtest_filter=StartUp.Probe";
        char* argv[] = {self.data(), filter.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << (c.given ? c.given : "unset");
    }
}

}   // namespace
