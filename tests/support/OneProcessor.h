#pragma once
// Pins the calling thread to the processor it runs on for the object's
// lifetime, so that the processor count that parallel loops ask
// for (omp_get_num_procs) is 1, as under `taskset -c N`; the previous
// affinity comes back at the end.

#include <sched.h>

namespace orvena::test {

class OneProcessor {
public:
    OneProcessor()
    {
        sched_getaffinity(0, sizeof m_saved, &m_saved);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    ~OneProcessor() { sched_setaffinity(0, sizeof m_saved, &m_saved); }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;

private:
    cpu_set_t m_saved;
};

}   // namespace orvena::test
