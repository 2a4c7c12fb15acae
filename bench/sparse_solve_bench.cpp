// Sparse direct solve through CMathFloatVector::SolveSparse (maps -> compressed
// rows -> UMFPACK in double, two refinement steps) on unsymmetric 5-point
// grid systems of about 30k and 100k unknowns, the shape of the hole fairing
// and smoothing systems. The peer is Eigen's SparseLU (COLAMD) on the same
// matrix, when the Eigen headers are present. Rates are unknowns solved per
// second, conversion, ordering and factorisation included.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/CMathFloatSpMatrix.h"
#include "core/CMathFloatVector.h"

#if __has_include(<eigen3/Eigen/SparseLU>)
#include <eigen3/Eigen/SparseCore>
#include <eigen3/Eigen/SparseLU>
#define ORVENA_BENCH_HAVE_EIGEN 1
#endif

namespace {

// Grid sides: 174² = 30276 and 317² = 100489 unknowns.
constexpr int kSides[] = {174, 317};

// 5-point Laplacian with a one-sided convection term (unsymmetric), plus a
// small diagonal shift so that the system is well posed.
void BuildGridSystem(int side, CMathFloatSpMatrix& a, CMathFloatVector& b)
{
    auto id = [side](int x, int y) { return x + y * side; };
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            int r = id(x, y);
            auto& row = a.rows[r];
            row[r] += 4.05f;
            if (x > 0)
                row[id(x - 1, y)] += -1.2f;
            if (x + 1 < side)
                row[id(x + 1, y)] += -0.8f;
            if (y > 0)
                row[id(x, y - 1)] += -1.0f;
            if (y + 1 < side)
                row[id(x, y + 1)] += -1.0f;
            b.data[r] = std::sin(0.013f * static_cast<float>(x)) * std::cos(0.021f * static_cast<float>(y));
        }
}

// Largest |A x - b| / max |b|, in double.
template <typename Vec>
double RelativeResidual(const CMathFloatSpMatrix& a, const Vec& x, const CMathFloatVector& b)
{
    double worst = 0.0, scale = 0.0;
    for (int i = 0; i < b.length; ++i) {
        double s = -static_cast<double>(b.data[i]);
        for (const auto& [j, v] : a.rows[i])
            s += static_cast<double>(v) * static_cast<double>(x[j]);
        worst = std::max(worst, std::fabs(s));
        scale = std::max(scale, std::fabs(static_cast<double>(b.data[i])));
    }
    return worst / std::max(scale, 1e-30);
}

void BM_SolveSparse(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const int n = side * side;
    CMathFloatSpMatrix a(n);
    CMathFloatVector b(n);
    BuildGridSystem(side, a, b);
    CMathFloatVector x(n);
    for (auto _ : state) {
        if (x.SolveSparse(&a, &b, true) != 0)
            state.SkipWithError("sparse solve failed");
        benchmark::DoNotOptimize(x.data);
    }
    state.counters["unknowns"] = n;
    state.counters["unknowns/s"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["residual"] = RelativeResidual(a, x.data, b);
}

#ifdef ORVENA_BENCH_HAVE_EIGEN
void BM_EigenSparseLU(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const int n = side * side;
    CMathFloatSpMatrix a(n);
    CMathFloatVector b(n);
    BuildGridSystem(side, a, b);
    std::vector<Eigen::Triplet<double>> triplets;
    for (int i = 0; i < n; ++i)
        for (const auto& [j, v] : a.rows[i])
            triplets.emplace_back(i, j, static_cast<double>(v));
    Eigen::VectorXd rhs(n);
    for (int i = 0; i < n; ++i)
        rhs[i] = b.data[i];
    Eigen::VectorXd x;
    for (auto _ : state) {
        Eigen::SparseMatrix<double> A(n, n);
        A.setFromTriplets(triplets.begin(), triplets.end());
        Eigen::SparseLU<Eigen::SparseMatrix<double>, Eigen::COLAMDOrdering<int>> lu;
        lu.compute(A);
        x = lu.solve(rhs);
        if (lu.info() != Eigen::Success)
            state.SkipWithError("sparse LU failed");
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["unknowns"] = n;
    state.counters["unknowns/s"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["residual"] = RelativeResidual(a, x, b);
}
#endif

void Register()
{
    for (int side : kSides) {
        benchmark::RegisterBenchmark("BM_SolveSparse", BM_SolveSparse)->Arg(side)->Unit(benchmark::kMillisecond);
#ifdef ORVENA_BENCH_HAVE_EIGEN
        benchmark::RegisterBenchmark("BM_EigenSparseLU", BM_EigenSparseLU)->Arg(side)->Unit(benchmark::kMillisecond);
#endif
    }
}

// Keeps the rates per run so that the ratio can close the output.
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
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

    for (int side : kSides) {
        std::string arg = "/";
        arg += std::to_string(side);
        const auto ours = reporter.rates.find("BM_SolveSparse" + arg);
        if (ours == reporter.rates.end())
            continue;
        std::printf("SolveSparse, %d unknowns: %.3g unknowns/s", side * side, ours->second);
        const auto peer = reporter.rates.find("BM_EigenSparseLU" + arg);
        if (peer != reporter.rates.end() && peer->second > 0.0)
            std::printf(", %.2fx Eigen SparseLU", ours->second / peer->second);
        std::printf("\n");
    }
    return 0;
}
