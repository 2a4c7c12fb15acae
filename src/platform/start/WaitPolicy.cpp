// Linked into every executable of the project (program, tests, benchmarks)
// as an object of its own, never through a library archive, so that the entry
// below is always there.
//
// Idle OpenMP threads spin by default for a while after each parallel region.
// On a scan of a few hundred thousand triangles the import passes through
// many short regions, and the spinning threads then take the cores from the
// thread doing the serial work in between, most of all when other programs
// keep some cores busy. Threads that sleep at once cost a wake-up at the next
// region: about 0.2 ms on 16 threads, which a step of thousands of short
// regions pays thousands of times. So on a quiet machine (WaitPolicyRule.h)
// the idle threads poll for about half a millisecond before they sleep; on a
// busy one they sleep at once.
//
// The runtime reads its wait policy once, while it is loaded, from the
// environment the process started with: the C library's own start-up sets the
// environment back to the block the kernel handed over, so a setenv in a
// pre-initialisation function does not reach the runtime, and one after it
// comes too late. When the policy is not set, the executable therefore starts
// itself once more, at once, with the policy added to its environment. The
// policy the user set wins (and a spin count the user set stays); when the
// new start fails the process simply goes on with the runtime's default.

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/start/WaitPolicyRule.h"

namespace {

constexpr char kPolicy[] = "OMP_WAIT_POLICY=passive";
constexpr char kPolicyKey[] = "OMP_WAIT_POLICY=";
constexpr char kSpinKey[] = "GOMP_SPINCOUNT=";

// Room for the new environment outside the stack frame.
constexpr int kMaxEntries = 4096;
char* g_entries[kMaxEntries];
char g_spin[sizeof(kSpinKey) + sizeof(orvena::platform::kQuietSpinCount)];

bool StartsWith(const char* entry, const char* key)
{
    for (int i = 0; key[i] != '\0'; ++i)
        if (entry[i] != key[i])
            return false;
    return true;
}

// Whether the machine is quiet now, from /proc/loadavg and the processors
// this process may run on; not quiet when either cannot be read.
bool MachineIsQuiet()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) != 0)
        return false;
    const int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[64];
    const ssize_t length = ::read(fd, text, sizeof(text));
    ::close(fd);
    if (length <= 0)
        return false;
    return orvena::platform::SpinsBetweenRegions(orvena::platform::ParseLoadAverage(text, static_cast<int>(length)),
                                                 CPU_COUNT(&set));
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
    bool spinSet = false;
    for (; envp[count] != nullptr; ++count) {
        if (StartsWith(envp[count], kPolicyKey))
            return;
        spinSet = spinSet || StartsWith(envp[count], kSpinKey);
    }
    // An environment too large for the block keeps the default.
    if (count + 3 > kMaxEntries)
        return;
    for (int i = 0; i < count; ++i)
        g_entries[i] = envp[i];
    g_entries[count++] = const_cast<char*>(kPolicy);
    if (!spinSet && MachineIsQuiet()) {
        int n = 0;
        for (const char* c = kSpinKey; *c != '\0'; ++c)
            g_spin[n++] = *c;
        for (const char* c = orvena::platform::kQuietSpinCount; *c != '\0'; ++c)
            g_spin[n++] = *c;
        g_spin[n] = '\0';
        g_entries[count++] = g_spin;
    }
    g_entries[count] = nullptr;
    ::execve("/proc/self/exe", argv, g_entries);
}

__attribute__((section(".preinit_array"), used)) void (*const g_requestPassiveWaiting)(int, char**,
                                                                                       char**) = RequestPassiveWaiting;

}   // namespace
