#pragma once
// Two tasks at once: one on the calling thread, one on a plain thread beside
// it. A plain thread, not a nested OpenMP team: a nested team starts and
// ends its threads with every loop of its tasks.

#include <exception>
#include <optional>
#include <thread>
#include <utility>

#include <omp.h>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"

namespace orvena::core {

// A task on a plain thread beside this one, from construction until Join()
// (or the destructor, which waits for it without rethrowing). The task
// reports no progress or status (CORVAApp::BesideTask) and its loops take
// the constructing thread's OpenMP thread count (a new thread starts with
// the program's default) and its logging switches (where it has logging
// off, the task starts with it off). With a monitor, echo to the output
// window is off while the task runs and the constructing thread's logging
// ends as it was. The task must share no data that it or the constructing
// thread writes meanwhile.
class BesideThread {
public:
    template <class Task>
    BesideThread(CORVAMonitor* monitor, Task&& task) : m_pMonitor(monitor), m_bLogging(!monitor || monitor->m_bLogging)
    {
        m_echo.emplace(monitor);
        const int threads = omp_get_max_threads();
        m_thread = std::thread(
            [this, threads, logging = CORVAThreadLogging::OfThisThread(), work = std::forward<Task>(task)]() mutable {
                CORVAApp::BesideTask quiet;
                omp_set_num_threads(threads);
                logging.TakeOnThisThread();
                try {
                    work();
                } catch (...) {
                    m_failure = std::current_exception();
                }
            });
    }
    ~BesideThread() { Wait(); }
    BesideThread(const BesideThread&) = delete;
    BesideThread& operator=(const BesideThread&) = delete;

    // Waits for the task and rethrows its failure.
    void Join()
    {
        Wait();
        if (std::exception_ptr failure = std::exchange(m_failure, nullptr))
            std::rethrow_exception(failure);
    }

private:
    void Wait() noexcept
    {
        if (!m_thread.joinable())
            return;
        m_thread.join();
        if (m_pMonitor)
            m_pMonitor->m_bLogging = m_bLogging;
        m_echo.reset();
    }

    CORVAMonitor* m_pMonitor;
    std::optional<ScopedEchoOff> m_echo;
    bool m_bLogging;
    std::exception_ptr m_failure;
    std::thread m_thread;
};

// Runs `main` on this thread and `beside` on a second thread, which reports
// no progress or status (CORVAApp::BesideTask) and whose loops take this
// thread's OpenMP thread count (a new thread starts with the program's
// default) and logging switches. Returns when both have ended; a failure of `main` is rethrown
// before one of `beside`. The two must share no data that either writes.
template <class Main, class Beside>
void RunOnTwoThreads(Main&& main, Beside&& beside)
{
    std::exception_ptr failure;
    {
        BesideThread side(nullptr, [&beside] { beside(); });
        try {
            main();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure)
            side.Join();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Whether RunBeside, called here now, runs its two tasks at once: the
// setting allows more than one thread and no team is running.
inline bool CanRunBeside() { return omp_get_max_threads() >= 2 && !omp_in_parallel(); }

// RunOnTwoThreads when CanRunBeside(); else `main` only. True when `beside` ran. Echo to the output
// window is off meanwhile, and this thread's logging ends as it was (each
// task switches its own thread's logging).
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
