// Linked into every executable of the project (program, tests, benchmarks)
// as an object of its own, never through a library archive, so that the entry
// below is always there.
//
// Idle OpenMP threads spin by default for a while after each parallel region.
// On a scan of a few hundred thousand triangles the import passes through
// many short regions, and the spinning threads then take the cores from the
// thread doing the serial work in between, most of all when other programs
// keep some cores busy. Threads that sleep at once cost a wake-up at the next
// region, which the loops' thread counts are sized for.
//
// The runtime reads its wait policy once, when it is loaded, from the
// environment the process started with: the C library's own start-up sets the
// environment back to the block the kernel handed over, so a setenv before
// that is lost and one after it comes too late. When the policy is not set,
// the executable therefore starts itself once more, at once, with the policy
// added to its environment. The policy the user set wins; when the new start
// fails the process simply goes on with the runtime's default.

#include <unistd.h>

#include <cstring>

namespace {

constexpr char kPolicy[] = "OMP_WAIT_POLICY=passive";

void RequestPassiveWaiting(int argc, char** argv, char** envp)
{
    if (argc < 1 || argv == nullptr || envp == nullptr)
        return;
    int count = 0;
    for (; envp[count] != nullptr; ++count)
        if (std::strncmp(envp[count], "OMP_WAIT_POLICY=", 16) == 0)
            return;
    // Before the C library is set up: no allocation, a fixed block on the
    // stack; an environment too large for it keeps the default.
    constexpr int kMaxEntries = 4096;
    if (count + 2 > kMaxEntries)
        return;
    char* entries[kMaxEntries];
    for (int i = 0; i < count; ++i)
        entries[i] = envp[i];
    entries[count] = const_cast<char*>(kPolicy);
    entries[count + 1] = nullptr;
    ::execve("/proc/self/exe", argv, entries);
}

__attribute__((section(".preinit_array"), used)) void (*const g_requestPassiveWaiting)(int, char**,
                                                                                       char**) = RequestPassiveWaiting;

}   // namespace
