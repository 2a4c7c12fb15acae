#include "core/Lapack.h"

#include <atomic>
#include <string>

#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"

namespace orvena::lapack {

const int kErrorHandlerLinked = 1;

namespace {
std::atomic<int> g_illegalArguments{0};
}

int IllegalArgumentCount() { return g_illegalArguments.load(std::memory_order_relaxed); }

}   // namespace orvena::lapack

// Overrides the reference XERBLA, which prints and then executes STOP (the
// process would end with status 0 in the middle of an operation). Returning
// lets the routine hand info = -argument back to its caller, which treats it
// as a failure. May be called from several OpenMP threads at once.
extern "C" void xerbla_(const char* name, const int* argument, std::size_t nameLen)
{
    orvena::lapack::g_illegalArguments.fetch_add(1, std::memory_order_relaxed);
    std::string routine = name ? std::string(name, nameLen) : std::string();
    while (!routine.empty() && (routine.back() == ' ' || routine.back() == '\0'))
        routine.pop_back();
    int number = argument ? *argument : 0;
    if (CORVAMonitor* monitor = GetMonitor())
        monitor->Log(
            StrPrintf("** On entry to %s parameter number %d had an illegal value\n", routine.c_str(), number));
}
