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
// The runtime reads its wait policy once, when it is loaded, before main()
// and before any constructor of the program runs; an executable's
// pre-initialisation functions run before that. The policy the user set in
// the environment wins.

#include <cstdlib>

namespace {

void RequestPassiveWaiting(int, char**, char**) { ::setenv("OMP_WAIT_POLICY", "passive", 0); }

__attribute__((section(".preinit_array"), used)) void (*const g_requestPassiveWaiting)(int, char**,
                                                                                       char**) = RequestPassiveWaiting;

}   // namespace
