#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// In a child started by the test below, the probe exits with 0 when the wait
// policy the process sees is the one ORVENA_STARTUP_PROBE names.
TEST(StartUp, Probe)
{
    const char* policy = std::getenv("OMP_WAIT_POLICY");
    if (const char* expected = std::getenv("ORVENA_STARTUP_PROBE")) {
        std::_Exit(policy != nullptr && std::strcmp(policy, expected) == 0 ? 0 : 3);
    }
    // Either the user's setting or the one the start-up adds.
    EXPECT_NE(policy, nullptr);
}

TEST(StartUp, PassiveWaitingUnlessTheUserChoseAPolicy)
{
    struct Case {
        const char* given;   // nullptr: not in the environment
        const char* expected;
    };
    for (const Case& c : {Case{nullptr, "passive"}, Case{"active", "active"}}) {
        std::vector<std::string> env = {std::string("ORVENA_STARTUP_PROBE=") + c.expected, "PATH=/usr/bin:/bin"};
        if (c.given != nullptr)
            env.push_back(std::string("OMP_WAIT_POLICY=") + c.given);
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
