// Least-squares plane fits (one pass for the centre, one for the scatter sums,
// one 3x3 SVD) on noisy samples of a tilted plane far from the origin, in the
// input forms the callers use: packed float and double arrays, point lists
// (pointers to CORVAPoint, as grid queries return them) and cloud records.
// The peer is a plain double-precision mean and scatter pass with the same
// SVD, to show what the float sums cost or save. Rates are points per second;
// the minimum-area rectangle (180 one-degree steps over the points) is
// measured on the smaller cloud only.

#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <random>
#include <vector>

#include "core/CCalcFitPlane.h"
#include "core/CORVAPoint.h"
#include "core/CORVAPt.h"

namespace {

struct Samples {
    std::vector<float> packed;
    std::vector<double> packedDouble;
    std::deque<CORVAPoint> storage;
    std::vector<CORVAPoint*> list;
    std::vector<CORVAPt> records;
    float mean[3] = {0, 0, 0};
};

// Samples of the plane through (800, -300, 150) with normal (0.2, -0.7, 0.5)
// normalised: 40 mm square patch, ±0.02 mm noise.
const Samples& GetSamples(int n)
{
    static std::deque<std::pair<int, Samples>> cache;
    for (auto& [count, s] : cache)
        if (count == n)
            return s;
    cache.emplace_back(n, Samples{});
    Samples& s = cache.back().second;
    const double len = std::sqrt(0.04 + 0.49 + 0.25);
    const double nrm[3] = {0.2 / len, -0.7 / len, 0.5 / len};
    // Two in-plane directions.
    double u[3] = {nrm[1], -nrm[0], 0.0};
    const double ul = std::sqrt(u[0] * u[0] + u[1] * u[1]);
    u[0] /= ul;
    u[1] /= ul;
    const double v[3] = {nrm[1] * u[2] - nrm[2] * u[1], nrm[2] * u[0] - nrm[0] * u[2], nrm[0] * u[1] - nrm[1] * u[0]};
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> in(-20.0, 20.0), noise(-0.02, 0.02);
    double sum[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
        const double a = in(rng), b = in(rng), e = noise(rng);
        float p[3];
        const double c[3] = {800.0, -300.0, 150.0};
        for (int k = 0; k < 3; ++k) {
            p[k] = static_cast<float>(c[k] + a * u[k] + b * v[k] + e * nrm[k]);
            sum[k] += p[k];
        }
        s.packed.insert(s.packed.end(), p, p + 3);
        s.packedDouble.insert(s.packedDouble.end(), {p[0], p[1], p[2]});
        s.storage.emplace_back(p[0], p[1], p[2]);
        CORVAPt r;
        r.x = p[0];
        r.y = p[1];
        r.z = p[2];
        s.records.push_back(r);
    }
    for (auto& p : s.storage)
        s.list.push_back(&p);
    for (int k = 0; k < 3; ++k)
        s.mean[k] = static_cast<float>(sum[k] / n);
    return s;
}

void Report(benchmark::State& state, int n) { state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n); }

void BM_FitPlaneToArray(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Samples& s = GetSamples(n);
    CCalcFitPlane fit;
    for (auto _ : state) {
        float c[3], nrm[3];
        benchmark::DoNotOptimize(fit.FitPlaneToArray(s.packed.data(), n, c, nrm));
        benchmark::DoNotOptimize(nrm);
    }
    Report(state, n);
}

void BM_FitPlaneToArrayDouble(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Samples& s = GetSamples(n);
    CCalcFitPlane fit;
    for (auto _ : state) {
        double c[3], nrm[3];
        benchmark::DoNotOptimize(fit.FitPlaneToArrayDouble(s.packedDouble.data(), n, c, nrm));
        benchmark::DoNotOptimize(nrm);
    }
    Report(state, n);
}

void BM_FitPlaneToPointList(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Samples& s = GetSamples(n);
    CCalcFitPlane fit;
    for (auto _ : state) {
        float c[3], nrm[3];
        benchmark::DoNotOptimize(fit.FitPlaneToPointList(s.list, c, nrm));
        benchmark::DoNotOptimize(nrm);
    }
    Report(state, n);
}

void BM_FitPlaneOnCloudRecords(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Samples& s = GetSamples(n);
    CCalcFitPlane fit;
    for (auto _ : state) {
        float c[3], nrm[3];
        benchmark::DoNotOptimize(fit.FitPlane(s.records, s.mean, c, nrm));
        benchmark::DoNotOptimize(nrm);
    }
    Report(state, n);
}

// Peer: mean and scatter summed in double in one loop each, same SVD.
void BM_PeerDoubleScatter(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Samples& s = GetSamples(n);
    CCalcFitPlane fit;
    for (auto _ : state) {
        double c[3] = {0, 0, 0};
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k)
                c[k] += s.packed[3 * i + k];
        for (double& v : c)
            v /= n;
        double M[9] = {};
        for (int i = 0; i < n; ++i)
            fit.AddMomentsDouble(M, s.packed[3 * i], s.packed[3 * i + 1], s.packed[3 * i + 2], c);
        double nrm[3];
        benchmark::DoNotOptimize(fit.SolveNormalDouble(M, nrm));
        benchmark::DoNotOptimize(nrm);
    }
    Report(state, n);
}

void BM_FitPlaneWithRectangle(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Samples& s = GetSamples(n);
    CCalcFitPlane fit;
    for (auto _ : state) {
        float c[3], nrm[3], angle, l1, l2;
        benchmark::DoNotOptimize(fit.FitPlaneWithRectangle(s.records, s.mean, c, nrm, &angle, &l1, &l2));
        benchmark::DoNotOptimize(l1);
    }
    Report(state, n);
}

}   // namespace

BENCHMARK(BM_PeerDoubleScatter)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitPlaneToArrayDouble)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitPlaneToPointList)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitPlaneOnCloudRecords)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitPlaneWithRectangle)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitPlaneToArray)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
