#pragma once
// Cases of fit_bench beyond its circle and sphere case. Each case lives in its
// own file in bench/fit_bench_cases/ and registers itself with
// ORVENA_FIT_BENCH_CASE(name) { ... return ratio; }: the body prints its
// figures and returns its ratio to the peer (our time over the peer's, < 0 when
// no peer ran). `fit_bench` runs every case in name order and prints the
// ratios last; `fit_bench <name>...` runs only the named cases.

#include <chrono>
#include <map>
#include <string>

namespace fitbench {

struct Case {
    double (*run)();
    const char* goal;   // "<= 0.5", shown beside the ratio
};

inline std::map<std::string, Case>& Registry()
{
    static std::map<std::string, Case> cases;
    return cases;
}

struct Registrar {
    Registrar(const char* name, const char* goal, double (*run)()) { Registry()[name] = Case{run, goal}; }
};

// Best of `repeats` wall-clock runs, in seconds.
template <typename F>
double BestTime(int repeats, F&& run)
{
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (elapsed.count() < best)
            best = elapsed.count();
    }
    return best;
}

}   // namespace fitbench

#define ORVENA_FIT_BENCH_CASE_CAT2(a, b) a##b
#define ORVENA_FIT_BENCH_CASE_CAT(a, b) ORVENA_FIT_BENCH_CASE_CAT2(a, b)
// ORVENA_FIT_BENCH_CASE(cylinder_cloud, "<= 0.5") { ...; return ratio; }
#define ORVENA_FIT_BENCH_CASE(name, goal)                                                                              \
    static double ORVENA_FIT_BENCH_CASE_CAT(FitBenchCase_, name)();                                                    \
    static const fitbench::Registrar ORVENA_FIT_BENCH_CASE_CAT(fitBenchRegistrar_,                                     \
                                                               name)(#name, goal,                                      \
                                                                     &ORVENA_FIT_BENCH_CASE_CAT(FitBenchCase_, name)); \
    static double ORVENA_FIT_BENCH_CASE_CAT(FitBenchCase_, name)()
