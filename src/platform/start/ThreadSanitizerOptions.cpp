// Linked into every executable of a thread-sanitizer build only
// (ORVENA_SANITIZE=thread), so that the program, a test or a build tool run
// by hand is checked as under CTest.

#include <cstdlib>

extern "C" {

// The sanitizer looks at our own code: accesses made inside the libraries we
// do not build (the OpenMP runtime, Qt, Mesa, libstdc++) are not checked,
// while their locks and waits still order ours.
const char* __tsan_default_options() { return "ignore_noninstrumented_modules=1:second_deadlock_stack=1"; }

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
#endif
