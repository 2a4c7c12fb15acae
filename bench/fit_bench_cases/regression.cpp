// Regression core: the general eigen-solver against LAPACK's dgeev on the
// same random matrices (eigenvalues and right eigenvectors both), and the
// polyline fit on a large cloud (no peer: seconds and peak memory).
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "../BenchSupport.h"
#include "../FitBenchCases.h"
#include "core/Lapack.h"
#include "fitting/CRegMathCore.h"
#include "objects/CObjPointCloud.h"

namespace {

// `count` random n × n matrices (entries in [-1, 1]), row by row.
std::vector<double> RandomMatrices(int n, int count, unsigned seed)
{
    // A fixed seed gives the same matrices each time the program runs with the same library.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    // For 10 x 10 and 100,000 matrices this is 10 million doubles, about 80 MB, held for the whole
    // case.
    std::vector<double> all(static_cast<size_t>(n * n) * static_cast<size_t>(count));
    for (double& v : all)
        v = value(rng);
    return all;
}

double EigenCase(int n)
{
    constexpr int kCount = 100000;
    // The seed depends on the size: 20 for 3 x 3 and 27 for 10 x 10.
    const std::vector<double> matrices = RandomMatrices(n, kCount, 17u + static_cast<unsigned>(n));
    const size_t nn = static_cast<size_t>(n * n);
    const CRegMathCore core;

    // Allocated once and reused for every matrix, so that no allocation of these buffers enters
    // the timing.
    std::vector<double> A(nn), Z(nn), wr(static_cast<size_t>(n)), wi(static_cast<size_t>(n));
    std::vector<double*> arows(static_cast<size_t>(n)), zrows(static_cast<size_t>(n));
    std::vector<int> work(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // The solver takes row pointers, while the data lie in one block: arows[i][j] is A[i * n +
        // j]. A and Z must not be resized after this, or the pointers dangle.
        arows[static_cast<size_t>(i)] = &A[static_cast<size_t>(i * n)];
        zrows[static_cast<size_t>(i)] = &Z[static_cast<size_t>(i * n)];
    }
    int failures = 0;
    double checksum = 0.0;
    const double ours = fitbench::BestTime(3, [&] {
        // Reset in every run; otherwise the printed failures and sum would add up over the three
        // repetitions.
        failures = 0;
        checksum = 0.0;
        for (int m = 0; m < kCount; ++m) {
            // The solver works on a copy, so the source matrices stay unchanged for the next run
            // and for the peer. The copying is part of the measured time on both sides.
            const double* src = &matrices[nn * static_cast<size_t>(m)];
            for (size_t k = 0; k < nn; ++k)
                A[k] = src[k];
            if (core.SolveEigenproblem(1, n, arows.data(), zrows.data(), wr.data(), wi.data(), work.data()) != 0)
                ++failures;
            checksum += wr[0];
        }
    });

    // dgeev: column-major copy, right vectors, workspace from a query.
    std::vector<double> a(nn), vr(nn), pwr(static_cast<size_t>(n)), pwi(static_cast<size_t>(n));
    // With lwork = -1, dgeev solves nothing and only writes its preferred workspace size, as a
    // double, into query.
    int lwork = -1, info = 0, one = 1;
    double query = 0.0, dummy = 0.0;
    // "N" asks for no left vectors, so the one-element dummy is never referenced. The two trailing
    // ones are the hidden lengths of the Fortran character arguments.
    dgeev_("N", "V", &n, a.data(), &n, pwr.data(), pwi.data(), &dummy, &one, vr.data(), &n, &query, &lwork, &info, 1,
           1);
    lwork = static_cast<int>(query);
    std::vector<double> pwork(static_cast<size_t>(lwork));
    int peerFailures = 0;
    double peerChecksum = 0.0;
    const double peer = fitbench::BestTime(3, [&] {
        peerFailures = 0;
        peerChecksum = 0.0;
        for (int m = 0; m < kCount; ++m) {
            const double* src = &matrices[nn * static_cast<size_t>(m)];
            // LAPACK stores by columns: for n = 3 the entry in row 0, column 2 moves from src[2]
            // to a[6]. Without this the eigenvalues would agree, but the right vectors would be
            // those of the transposed matrix. It must be repeated for each matrix, since dgeev
            // overwrites its input.
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    a[static_cast<size_t>(i + j * n)] = src[static_cast<size_t>(i * n + j)];
            dgeev_("N", "V", &n, a.data(), &n, pwr.data(), pwi.data(), &dummy, &one, vr.data(), &n, pwork.data(),
                   &lwork, &info, 1, 1);
            // A positive info means that the QR iteration did not find all eigenvalues.
            if (info != 0)
                ++peerFailures;
            peerChecksum += pwr[0];
        }
    });
    const double ratio = ours / peer;
    // A failure of ours is a block that took more than the 30 QR iterations
    // each eigenvalue is allowed (a few in 100,000 random 10 × 10 matrices).
    std::printf("%d x %d, %d matrices, eigenvalues and vectors: ours %.3f s (%d failed), dgeev %.3f s (%d failed)\n", n,
                n, kCount, ours, failures, peer, peerFailures);
    std::printf("(first eigenvalues summed: %.6g ours, %.6g dgeev; their order differs)\n", checksum, peerChecksum);
    std::printf("SolveEigenproblem time / dgeev time, %d x %d: %.2f (goal <= 1)\n", n, n, ratio);
    return ratio;
}

}   // namespace

ORVENA_FIT_BENCH_CASE(regression_eigen_3x3, "<= 1") { return EigenCase(3); }

ORVENA_FIT_BENCH_CASE(regression_eigen_10x10, "<= 1") { return EigenCase(10); }

ORVENA_FIT_BENCH_CASE(regression_polyline, "none")
{
    constexpr int kPoints = 100000;
    constexpr int kVertices = 5;
    // A noisy zig-zag of four legs in the xy plane.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double corners[5][2] = {{0, 0}, {20, 10}, {40, 0}, {60, 10}, {80, 0}};
    CObjPointCloud cloud(0, 1);
    for (int i = 0; i < kPoints; ++i) {
        // Gives each leg 25,000 points, but interleaved: neighbours in the cloud lie on different
        // legs, so the point order does not follow the line.
        const int leg = i % 4;
        // Position along the leg. For leg 1 and t = 0.5 the point is x = 20 + 0.5 * 20 = 30, y =
        // 10 - 0.5 * 10 = 5.
        const double t = unit(rng);
        const double x = corners[leg][0] + t * (corners[leg + 1][0] - corners[leg][0]);
        const double y = corners[leg][1] + t * (corners[leg + 1][1] - corners[leg][1]);
        // The noise is at most 0.025 either way in x and y; z stays exactly 0.
        cloud.AddNewPoint(static_cast<float>(x + 0.05 * (unit(rng) - 0.5)),
                          static_cast<float>(y + 0.05 * (unit(rng) - 0.5)), 0.0f);
    }
    const CRegMathCore core;
    // Read before the fit, because a peak never falls again: only the rise between the two printed
    // values can be put down to the fit.
    const double before = orvena::bench::PeakMb();
    CObjPointCloud result(0, 1);
    int code = 0;
    // Runs once, so the fit meets an empty result cloud; a repetition would hand it the one
    // already filled.
    const double seconds = fitbench::BestTime(1, [&] { code = core.FitPolylineToPoints(cloud, kVertices, result); });
    std::printf("FitPolylineToPoints, %d points, %d vertices: %.3f s, code %d, peak memory %.0f MB (%.0f MB before)\n",
                kPoints, kVertices, seconds, code, orvena::bench::PeakMb(), before);
    for (int k = 0; k < result.GetNumPoints(); ++k)
        std::printf("  vertex %d: %.3f %.3f %.3f\n", k, result.GetPoint(k)->x, result.GetPoint(k)->y,
                    result.GetPoint(k)->z);
    // There is no peer and so no ratio.
    return -1.0;
}
