// Band LU through CMathSpMatrix::ToBandStorage and CMathMatrix::SolveBand
// (reference DGBTRF/DGBTRS) on large diagonally dominant band systems, the
// shape of the spline fitting's normal equations. The peer is Eigen's
// general sparse LU on the same matrix, when the Eigen headers are present.
// Rates are unknowns solved per second, factorisation included.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/CMathMatrix.h"
#include "core/CMathSpMatrix.h"

#if __has_include(<eigen3/Eigen/SparseLU>)
#include <eigen3/Eigen/SparseCore>
#include <eigen3/Eigen/SparseLU>
// Set only when the Eigen headers are found. Without it the peer is neither compiled nor
// registered, and the closing lines print the band rate with no ratio.
#define ORVENA_BENCH_HAVE_EIGEN 1
#endif

namespace {

// Used both as the sub- and the superdiagonal count. Register and the closing loop in main both
// walk this list, so a new entry is run and summarised without further changes.
constexpr int kBands[] = {3, 8};
constexpr int kUnknowns = 200000;

// Deterministic non-symmetric band matrix with a dominant diagonal.
std::unique_ptr<CMathSpMatrix> MakeBand(int n, int k)
{
    // Storage is one column of n entries per diagonal: entry (i, j) sits in column k + j - i. With
    // k = 3, entry (10, 8) goes to column 1, index 10 + 1 * n.
    auto S = std::make_unique<CMathSpMatrix>(n, n, k, k);
    for (int i = 0; i < n; ++i)
        for (int j = std::max(0, i - k); j <= std::min(n - 1, i + k); ++j) {
            double value = std::sin(0.37 * i + 1.3 * (j - i)) / (1.0 + std::abs(j - i));
            // Off-diagonal magnitudes in a row sum to at most 2 * (1/2 + 1/3 + 1/4), about 2.17,
            // for k = 3, while the diagonal stays at 2k = 6 or more even when the sine is -1. That
            // keeps the system well away from singular.
            if (i == j)
                value += 2.0 * k + 1.0;
            S->data[i + static_cast<size_t>(k + j - i) * n] = value;
        }
    return S;
}

std::vector<double> MakeRhs(int n)
{
    std::vector<double> b(n);
    for (int i = 0; i < n; ++i)
        b[i] = std::cos(0.011 * i);
    return b;
}

// Largest absolute entry of S * x - b. The column range is clipped to the band and the matrix
// edges, so the check costs n * (2k + 1) steps, not n * n.
double MaxResidual(const CMathSpMatrix& S, const double* x, const std::vector<double>& b)
{
    double worst = 0.0;
    for (int i = 0; i < S.rows; ++i) {
        double sum = -b[i];
        for (int j = std::max(0, i - S.subdiagonals); j <= std::min(S.columns - 1, i + S.superdiagonals); ++j)
            sum += S.GetElement(i, j) * x[j];
        worst = std::max(worst, std::fabs(sum));
    }
    return worst;
}

void BM_BandLU(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const int k = static_cast<int>(state.range(1));
    const auto S = MakeBand(n, k);
    const std::vector<double> b = MakeRhs(n);
    double residual = 0.0;
    for (auto _ : state) {
        // LAPACK's band layout needs 2 * kl + ku + 1 rows, the extra kl taking the fill-in from
        // row exchanges: 10 rows for k = 3, 25 for k = 8. Matrix and right-hand side are rebuilt
        // in each iteration because the solution replaces B; the conversion therefore counts in
        // the time.
        CMathMatrix band(2 * k + k + 1, n);
        S->ToBandStorage(&band);
        CMathMatrix B(n, 1);
        std::copy(b.begin(), b.end(), B.data);
        if (band.SolveBand(&B, k, k) != 0)
            state.SkipWithError("band solve failed");
        benchmark::DoNotOptimize(B.data);
        // The check runs off the clock; the counter reports the residual of the last iteration.
        state.PauseTiming();
        residual = MaxResidual(*S, B.data, b);
        state.ResumeTiming();
    }
    // The counter is multiplied by the iteration count and divided by the elapsed time: 10
    // iterations in 0.5 s give 4 million unknowns/s.
    state.counters["unknowns/s"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["residual"] = residual;
}

#ifdef ORVENA_BENCH_HAVE_EIGEN
void BM_EigenSparseLU(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const int k = static_cast<int>(state.range(1));
    const auto S = MakeBand(n, k);
    const std::vector<double> b = MakeRhs(n);
    std::vector<Eigen::Triplet<double>> triplets;
    for (int i = 0; i < n; ++i)
        for (int j = std::max(0, i - k); j <= std::min(n - 1, i + k); ++j)
            triplets.emplace_back(i, j, S->GetElement(i, j));
    // A view of b without a copy, so b must outlive it.
    Eigen::Map<const Eigen::VectorXd> rhs(b.data(), n);
    double residual = 0.0;
    for (auto _ : state) {
        // Assembly from the triplets is timed, as the counterpart of ToBandStorage; building the
        // triplet list is not. The column ordering is part of compute and is timed too.
        Eigen::SparseMatrix<double> A(n, n);
        A.setFromTriplets(triplets.begin(), triplets.end());
        Eigen::SparseLU<Eigen::SparseMatrix<double>, Eigen::COLAMDOrdering<int>> lu;
        lu.compute(A);
        Eigen::VectorXd x = lu.solve(rhs);
        if (lu.info() != Eigen::Success)
            state.SkipWithError("sparse LU failed");
        benchmark::DoNotOptimize(x.data());
        state.PauseTiming();
        residual = MaxResidual(*S, x.data(), b);
        state.ResumeTiming();
    }
    state.counters["unknowns/s"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["residual"] = residual;
}
#endif

void Register()
{
    for (int k : kBands) {
        // The arguments arrive as range(0) and range(1) and are appended to the name, giving
        // "BM_BandLU/200000/3". main rebuilds that string for its lookup, so name and argument
        // order must change in both places.
        benchmark::RegisterBenchmark("BM_BandLU", BM_BandLU)->Args({kUnknowns, k})->Unit(benchmark::kMillisecond);
#ifdef ORVENA_BENCH_HAVE_EIGEN
        benchmark::RegisterBenchmark("BM_EigenSparseLU", BM_EigenSparseLU)
            ->Args({kUnknowns, k})
            ->Unit(benchmark::kMillisecond);
#endif
    }
}

// Keeps the rates per run so that the ratio can close the output.
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The base class still prints the usual table; a repeated name keeps its last rate.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            auto it = run.counters.find("unknowns/s");
            if (it != run.counters.end())
                rates[run.benchmark_name()] = it->second.value;
        }
    }
    std::map<std::string, double> rates;
};

}   // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Register();
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    for (int k : kBands) {
        char args[48];
        std::snprintf(args, sizeof args, "/%d/%d", kUnknowns, k);
        const auto band = reporter.rates.find(std::string("BM_BandLU") + args);
        // A benchmark left out by a command-line filter has no rate, so its summary line is
        // dropped.
        if (band == reporter.rates.end())
            continue;
        std::printf("band LU, %d unknowns, %d sub/superdiagonals: %.3g unknowns/s", kUnknowns, k, band->second);
        const auto peer = reporter.rates.find(std::string("BM_EigenSparseLU") + args);
        // Above 1 means the band solver is faster; the test for a positive rate also guards the
        // division.
        if (peer != reporter.rates.end() && peer->second > 0.0)
            std::printf(", %.2fx Eigen SparseLU", band->second / peer->second);
        std::printf("\n");
    }
    return 0;
}
