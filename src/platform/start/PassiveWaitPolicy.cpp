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
// The runtime reads its wait policy once, while it is loaded, from the
// environment the process started with: the C library's own start-up sets the
// environment back to the block the kernel handed over, so a setenv in a
// pre-initialisation function does not reach the runtime, and one after it
// comes too late. When the policy is not set, the executable therefore starts
// itself once more, at once, with the policy added to its environment. The
// policy the user set wins; when the new start fails the process simply goes
// on with the runtime's default.

#include <unistd.h>

#include <cstdlib>

namespace {

constexpr char kPolicy[] = "OMP_WAIT_POLICY=passive";
constexpr char kPolicyKey[] = "OMP_WAIT_POLICY=";

// Room for the new environment outside the stack frame.
constexpr int kMaxEntries = 4096;
char* g_entries[kMaxEntries];

bool StartsWithPolicyKey(const char* entry)
{
    for (int i = 0; kPolicyKey[i] != '\0'; ++i)
        if (entry[i] != kPolicyKey[i])
            return false;
    return true;
}

void RequestPassiveWaiting(int argc, char** argv, char** envp)
{
    // Lost for the runtime (see above), but the sanitizer builds need the
    // allocation it makes this early: without it their leak checker's thread
    // stopper crashes at exit in the programs that run Mesa's threads.
    ::setenv("OMP_WAIT_POLICY", "passive", 0);
    if (argc < 1 || argv == nullptr || envp == nullptr)
        return;
    int count = 0;
    for (; envp[count] != nullptr; ++count)
        if (StartsWithPolicyKey(envp[count]))
            return;
    // An environment too large for the block keeps the default.
    if (count + 2 > kMaxEntries)
        return;
    for (int i = 0; i < count; ++i)
        g_entries[i] = envp[i];
    g_entries[count] = const_cast<char*>(kPolicy);
    g_entries[count + 1] = nullptr;
    ::execve("/proc/self/exe", argv, g_entries);
}

__attribute__((section(".preinit_array"), used)) void (*const g_requestPassiveWaiting)(int, char**,
                                                                                       char**) = RequestPassiveWaiting;

}   // namespace
