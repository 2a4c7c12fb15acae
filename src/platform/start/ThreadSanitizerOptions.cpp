// Linked into every executable of a thread-sanitizer build only
// (ORVENA_SANITIZE=thread), so that the program, a test or a build tool run
// by hand is checked as under CTest.

#include <sched.h>

#include <cstdlib>

extern "C" {

// The sanitizer looks at our own code: accesses made inside the libraries we
// do not build (the OpenMP runtime, Qt, Mesa, libstdc++) are not checked,
// while their locks and waits still order ours.
const char* __tsan_default_options() { return "ignore_noninstrumented_modules=1:second_deadlock_stack=1"; }

// Races inside libstdc++'s parallel mode, which our sorts and partitions call:
// every thread of its merge sort stores the team size into one shared
// variable, and its partition hands elements between threads through its own
// compare-and-swap flags. Each entry names a function of that library.
const char* __tsan_default_suppressions()
{
    return "race:__gnu_parallel::parallel_sort_mwms\n"
           "race:__gnu_parallel::__parallel_partition\n";
}

}   // extern "C"

#ifdef ORVENA_OPENMP_TOOL
namespace {

// The OpenMP runtime's tool (LLVM's Archer) tells the sanitizer where the
// threads of a parallel region meet (its barriers, reductions and the region's
// end), which the runtime does on its own futexes. The runtime starts at the
// first parallel region and reads the variable then; a value the user set wins.
const bool g_toolRequested = [] {
    ::setenv("OMP_TOOL_LIBRARIES", ORVENA_OPENMP_TOOL, 0);
    return true;
}();

}   // namespace

// LLVM's runtime counts the processors once, at its start; the program asks
// at each call (GCC's runtime, which the other builds link, counts the calling
// thread's processors each time), so that a thread pinned to one processor
// plans for one. The same answer here, ahead of the runtime's.
extern "C" int omp_get_num_procs()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? count : 1;
}
#endif
