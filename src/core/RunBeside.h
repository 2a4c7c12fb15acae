#pragma once
// Two tasks at once: one on the calling thread, one on a plain thread beside
// it. A plain thread, not a nested OpenMP team: a nested team starts and
// ends its threads with every loop of its tasks.

#include <exception>
#include <thread>

#include <omp.h>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"

namespace orvena::core {

// Runs `main` on this thread and `beside` on a second thread, which reports
// no progress or status (CORVAApp::BesideTask) and whose loops take this
// thread's OpenMP thread count (a new thread starts with the program's
// default). Returns when both have ended; a failure of `main` is rethrown
// before one of `beside`. The two must share no data that either writes.
template <class Main, class Beside>
void RunOnTwoThreads(Main&& main, Beside&& beside)
{
    std::exception_ptr failures[2];
    const int threads = omp_get_max_threads();
    {
        std::thread side([&] {
            CORVAApp::BesideTask quiet;
            omp_set_num_threads(threads);
            try {
                beside();
            } catch (...) {
                failures[1] = std::current_exception();
            }
        });
        try {
            main();
        } catch (...) {
            failures[0] = std::current_exception();
        }
        side.join();
    }
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

// Whether RunBeside, called here now, runs its two tasks at once: the
// setting allows more than one thread and no team is running.
inline bool CanRunBeside() { return omp_get_max_threads() >= 2 && !omp_in_parallel(); }

// RunOnTwoThreads when CanRunBeside(); else `main` only. True when `beside` ran. Echo to the output
// window is off meanwhile, and the monitor's logging ends as it was (both
// tasks may switch it off and back around their own calls; interleaved, the
// last to restore could leave it off for good).
template <class Main, class Beside>
bool RunBeside(CORVAMonitor* monitor, Main&& main, Beside&& beside)
{
    if (!CanRunBeside()) {
        main();
        return false;
    }
    ScopedEchoOff echo(monitor);
    const bool logging = !monitor || monitor->m_bLogging;
    try {
        RunOnTwoThreads(main, beside);
    } catch (...) {
        if (monitor)
            monitor->m_bLogging = logging;
        throw;
    }
    if (monitor)
        monitor->m_bLogging = logging;
    return true;
}

}   // namespace orvena::core
