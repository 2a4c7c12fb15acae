/*
 * Checks the numerical kernel behind the fitting code against independent answers: tabulated
 * values, LAPACK's dgeev, an LU solve and synthetic cylinders. The eigenvalue tests share one
 * path: Solve runs the solver on a copy of the matrix and unpacks its real arrays into complex
 * pairs, ExpectSameSet compares the values without regard to order, and EigenResidual checks each
 * vector against the untouched matrix. The fitting tests build point clouds and compare centroids,
 * axes and extents with the known geometry. Outputs are often preset to odd values such as 7 or 9,
 * so that a test can tell a written result from one left alone.
 */
#include "fitting/CRegMathCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "RegSamples.h"
#include "core/CMathMatrix.h"
#include "core/CMathVector.h"
#include "core/Lapack.h"
#include "objects/CObjPointCloud.h"

namespace {

using orvena::test::reg::CylinderPoints;
using orvena::test::reg::MakeCloud;
using orvena::test::reg::RandomMatrix;
using orvena::test::reg::RowMatrix;

// Shared by all the tests. Being const, it limits them to const members of the class.
const CRegMathCore kCore;

// Eigenvalues of A by dgeev (no vectors).
std::vector<std::complex<double>> ReferenceEigenvalues(const RowMatrix& A)
{
    const int n = A.n;
    // dgeev overwrites its input and expects column-major storage, so A is copied with element (i,
    // j) at i + j * n.
    std::vector<double> a(static_cast<size_t>(n * n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            a[static_cast<size_t>(i + j * n)] = A(i, j);
    // Without vectors dgeev needs a workspace of at least 3n doubles; 8n leaves it room for
    // blocking.
    std::vector<double> wr(static_cast<size_t>(n)), wi(static_cast<size_t>(n)), work(static_cast<size_t>(8 * n));
    const int lwork = 8 * n, one = 1;
    // With "N" for both vector sides the vector arrays are not referenced, but their leading
    // dimensions must still be at least 1, hence `one`.
    double dummy = 0.0;
    int info = 0;
    // The two trailing 1s are the hidden lengths of the two Fortran character arguments.
    dgeev_("N", "N", &n, a.data(), &n, wr.data(), wi.data(), &dummy, &one, &dummy, &one, work.data(), &lwork, &info, 1,
           1);
    EXPECT_EQ(info, 0);
    std::vector<std::complex<double>> values;
    for (int i = 0; i < n; ++i)
        values.emplace_back(wr[static_cast<size_t>(i)], wi[static_cast<size_t>(i)]);
    return values;
}

// Every value of `ours` matched to a distinct value of `reference`.
void ExpectSameSet(std::vector<std::complex<double>> ours, std::vector<std::complex<double>> reference, double tol)
{
    // A failed ASSERT leaves only this helper; the calling test goes on with its next statement.
    ASSERT_EQ(ours.size(), reference.size());
    std::vector<bool> used(reference.size(), false);
    // Greedy matching: each value takes the nearest reference value still free. The `used` flags
    // make multiplicity count, so a triple eigenvalue 2 has to find three separate entries near 2.
    for (const auto& v : ours) {
        size_t best = reference.size();
        double bestDistance = 1e300;
        for (size_t k = 0; k < reference.size(); ++k)
            if (!used[k] && std::abs(v - reference[k]) < bestDistance) {
                bestDistance = std::abs(v - reference[k]);
                best = k;
            }
        // If nothing is closer than 1e300, as with a NaN whose comparisons are all false, `best`
        // still equals the size. Stopping here keeps used[best] within bounds.
        ASSERT_LT(best, reference.size());
        EXPECT_LT(bestDistance, tol) << "eigenvalue " << v;
        used[best] = true;
    }
}

// Outcome of one solver run. The vectors are filled in whatever the code is, so callers check
// `code` before relying on them.
struct EigenResult {
    int code;
    std::vector<std::complex<double>> values;
    // Column j: eigenvector of values[j] (complex).
    std::vector<std::vector<std::complex<double>>> vectors;
};

EigenResult Solve(const RowMatrix& A)
{
    // The solver is handed the copy H, so A still holds the original entries when the residual is
    // computed.
    RowMatrix H(A), Z(A.n);
    const int n = A.n;
    std::vector<double> wr(static_cast<size_t>(n)), wi(static_cast<size_t>(n));
    std::vector<int> work(static_cast<size_t>(n));
    EigenResult result;
    // The leading 1 asks for eigenvectors as well; the test without vectors passes 0.
    result.code = kCore.SolveEigenproblem(1, n, H.get(), Z.get(), wr.data(), wi.data(), work.data());
    for (int j = 0; j < n; ++j) {
        result.values.emplace_back(wr[static_cast<size_t>(j)], wi[static_cast<size_t>(j)]);
        std::vector<std::complex<double>> v(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            // A conjugate pair shares two real columns: the first holds the real parts, the second
            // the imaginary parts. With wi = {2, -2}, j = 0 reads column 0 + i · column 1 and j =
            // 1 reads column 0 - i · column 1. This needs the positive imaginary part to come
            // first; in the other order j - 1 or j + 1 would pick the wrong column or run off the
            // matrix.
            if (wi[static_cast<size_t>(j)] == 0.0)
                v[static_cast<size_t>(i)] = Z(i, j);
            else if (wi[static_cast<size_t>(j)] > 0.0)
                v[static_cast<size_t>(i)] = {Z(i, j), Z(i, j + 1)};
            else
                v[static_cast<size_t>(i)] = {Z(i, j - 1), -Z(i, j)};
        }
        result.vectors.push_back(v);
    }
    return result;
}

// max |A v - λ v| / (|A| |v|).
double EigenResidual(const RowMatrix& A, std::complex<double> lambda, const std::vector<std::complex<double>>& v)
{
    // All three sizes are largest absolute entries, not Euclidean norms, so the result is relative
    // and one tolerance serves matrices of different scale.
    double worst = 0.0, vnorm = 0.0, anorm = 0.0;
    for (const auto& c : v)
        vnorm = std::max(vnorm, std::abs(c));
    for (int i = 0; i < A.n; ++i)
        for (int j = 0; j < A.n; ++j)
            anorm = std::max(anorm, std::fabs(A(i, j)));
    for (int i = 0; i < A.n; ++i) {
        std::complex<double> sum = 0.0;
        for (int j = 0; j < A.n; ++j)
            sum += A(i, j) * v[static_cast<size_t>(j)];
        worst = std::max(worst, std::abs(sum - lambda * v[static_cast<size_t>(i)]));
    }
    // For a nonzero A, a zero vector gives a residual of 0, so a small residual alone does not
    // prove an eigenvector. The structured test therefore also asks for a component above 0.5.
    return worst / (std::max(anorm, 1e-300) * std::max(vnorm, 1e-300));
}

}   // namespace

// The vector helpers, the foot point, complex division, the hypotenuse, the
// balancing of a symmetric matrix and the QR iteration on a triangular one, as
// a table of the documented values.
TEST(CRegMathCore, EdgeCasesOfTheHelpers)
{
    struct NormalizeCase {
        float v[3];
        float length;
        float expected[3];
    };
    // The return value is the length before scaling: (3, 0, 4) returns 5 and becomes (0.6, 0,
    // 0.8). The last case has a tiny but nonzero length, which is returned while the vector stays
    // as it was instead of becoming (1, 0, 0).
    for (const NormalizeCase& c : {NormalizeCase{{0, 0, 0}, 0, {0, 0, 0}}, NormalizeCase{{3, 0, 4}, 5, {0.6f, 0, 0.8f}},
                                   NormalizeCase{{1e-17f, 0, 0}, 1e-17f, {1e-17f, 0, 0}}}) {
        float v[3] = {c.v[0], c.v[1], c.v[2]};
        EXPECT_FLOAT_EQ(kCore.Normalize(v), c.length);
        // The double overload gets the float values widened, and 0.6f differs from 0.6 by about
        // 2.4e-8, so the tolerances here are wider than double precision would need.
        double vd[3] = {c.v[0], c.v[1], c.v[2]};
        EXPECT_NEAR(kCore.Normalize(vd), c.length, 1e-6);
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(v[k], c.expected[k]);
            EXPECT_NEAR(vd[k], c.expected[k], 1e-7);
        }
    }

    // t is the position along the line in units of b - a, and d2 is the squared distance from p to
    // the foot.
    struct FootCase {
        float p[3], a[3], b[3];
        float t, foot[3], d2;
    };
    // t is not clamped to the segment. In the second case p projects to z = 3 on a line from z = 0
    // to z = 2, so t = 3 / 2 = 1.5 and the foot lies beyond b. In the last case d2 = 0 + 4 + 4 =
    // 8.
    const FootCase feet[] = {
        {{2, 1, 0}, {0, 0, 0}, {1, 0, 0}, 2, {2, 0, 0}, 1},
        {{-1, 0, 3}, {0, 0, 0}, {0, 0, 2}, 1.5f, {0, 0, 3}, 1},
        // a = b: no 0 / 0; the foot is a.
        {{1, 2, 2}, {1, 0, 0}, {1, 0, 0}, 0, {1, 0, 0}, 8},
    };
    for (const FootCase& c : feet) {
        float t = -9, foot[3] = {-9, -9, -9}, d2 = -9;
        EXPECT_EQ(kCore.GetFootOnLine(c.p, c.a, c.b, t, foot, d2), 0);
        EXPECT_FLOAT_EQ(t, c.t);
        EXPECT_FLOAT_EQ(d2, c.d2);
        const double pd[3] = {c.p[0], c.p[1], c.p[2]}, ad[3] = {c.a[0], c.a[1], c.a[2]},
                     bd[3] = {c.b[0], c.b[1], c.b[2]};
        double td, footd[3], d2d;
        kCore.GetFootOnLine(pd, ad, bd, td, footd, d2d);
        // The expected t values 2, 1.5 and 0 are exact in float, so widening them for a double
        // comparison loses nothing.
        EXPECT_DOUBLE_EQ(td, c.t);
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(foot[k], c.foot[k]);
            EXPECT_DOUBLE_EQ(footd[k], c.foot[k]);
        }
    }

    double re = 7, im = 7;
    // (1 + 2i) / (3 + 4i) = (11 + 2i) / 25 = 0.44 + 0.08i, with the larger part of the divisor
    // imaginary.
    EXPECT_EQ(kCore.ComplexDivide(1, 2, 3, 4, re, im), 0);
    EXPECT_NEAR(re, 0.44, 1e-15);
    EXPECT_NEAR(im, 0.08, 1e-15);
    EXPECT_EQ(kCore.ComplexDivide(1, 2, 4, 3, re, im), 0);   // the |br| > |bi| branch
    EXPECT_NEAR(re, 0.4, 1e-15);
    EXPECT_NEAR(im, 0.2, 1e-15);
    // Reset so that the division by zero can be seen to return 1 and write neither part.
    re = im = 7;
    EXPECT_EQ(kCore.ComplexDivide(1, 2, 0, 0, re, im), 1);
    EXPECT_EQ(re, 7);
    EXPECT_EQ(im, 7);

    EXPECT_DOUBLE_EQ(kCore.Hypot(-3, -4), 5);
    // The true value is about 1.4e-17, yet an exact 0 is expected: lengths this small are flushed
    // to zero.
    EXPECT_EQ(kCore.Hypot(1e-17, -1e-17), 0);
    EXPECT_EQ(kCore.Hypot(2, 1e-17), 2);

    float a[3] = {1, 0, 0}, b[3] = {0, 1, 0}, c[3];
    EXPECT_EQ(kCore.CrossProduct(a, b, c), 0);
    EXPECT_EQ(c[2], 1);
    EXPECT_EQ(kCore.DotProduct(a, b), 0);

    // Symmetric: never scaled (every factor 1), nothing isolated.
    RowMatrix S(3);
    // In a symmetric matrix each row has the same off-diagonal norm as its column, so scaling
    // gains nothing even with entries as far apart as 100 and 0.01.
    const double sym[3][3] = {{4, 100, 0.01}, {100, 2, 3}, {0.01, 3, 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            S(i, j) = sym[i][j];
    double scale[3];
    int low = -1, high = -1;
    // low and high are zero-based and inclusive, so 0 and 2 mean that the whole 3 x 3 matrix
    // remains active.
    EXPECT_EQ(kCore.BalanceMatrix(3, S.get(), scale, low, high, 2), 0);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(scale[i], 1.0);
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(S(i, j), sym[i][j]);
    }
    // A badly scaled unsymmetric one is scaled by powers of 2.
    RowMatrix U(2);
    U(0, 0) = 1;
    U(0, 1) = 1024;
    U(1, 0) = 1;
    U(1, 1) = 1;
    kCore.BalanceMatrix(2, U.get(), scale, low, high, 2);
    // Deliberately loose: it passes if the product of the factors is not 1 or the entry 1024 has
    // changed, without fixing which factor is chosen.
    EXPECT_EQ(scale[0] * scale[1] != 1.0 || U(0, 1) != 1024, true);
    // log2 is a whole number only for a power of 2, so this checks that the scaling adds no
    // rounding error of its own.
    EXPECT_EQ(std::log2(scale[0]), std::round(std::log2(scale[0])));

    // Upper triangular: the diagonal, zero imaginary parts, no iterations.
    RowMatrix T(4);
    const double diag[4] = {3, -1, 2, 5};
    // Only the diagonal and the part above it are written. The zeros below rely on RowMatrix(n)
    // starting out as zero, as do the zero and identity matrices further down.
    for (int i = 0; i < 4; ++i) {
        T(i, i) = diag[i];
        for (int j = i + 1; j < 4; ++j)
            T(i, j) = i + 2 * j;
    }
    RowMatrix Z(4);
    double wr[4], wi[4];
    int counts[4] = {-5, -5, -5, -5};
    // The leading 0 asks for no vectors, and 0 to 3 is the inclusive active range. The -5 presets
    // show that each count is really written as 0.
    EXPECT_EQ(kCore.HessenbergQR(0, 4, 0, 3, T.get(), wr, wi, Z.get(), counts), 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(wr[i], diag[i]);
        EXPECT_EQ(wi[i], 0);
        EXPECT_EQ(counts[i], 0);
    }
}

// Random matrices with real and complex eigenvalues, dense and with zeros
// (isolated eigenvalues), sizes 2 to 10: the eigenvalues are dgeev's as sets,
// every eigenvector satisfies A v = λ v, and the largest component of a real
// vector is exactly 1.
TEST(CRegMathCore, SolveEigenproblemMatchesReferenceSolver)
{
    // The fixed seed makes the matrices repeatable. Changing the sizes, the trial count or the
    // draws changes the matrices that follow, and with them the pair count checked at the end.
    std::mt19937 rng(20261231);
    int complexPairs = 0;
    for (int n = 2; n <= 10; ++n)
        for (int trial = 0; trial < 12; ++trial) {
            // Trials 2, 5, 8 and 11 of each size pass true here and supply the matrices with
            // zeros.
            const RowMatrix A = RandomMatrix(n, rng, trial % 3 == 2);
            const EigenResult ours = Solve(A);
            ASSERT_EQ(ours.code, 0) << "n " << n << " trial " << trial;
            ExpectSameSet(ours.values, ReferenceEigenvalues(A), 1e-9);
            for (int j = 0; j < n; ++j) {
                EXPECT_LT(EigenResidual(A, ours.values[static_cast<size_t>(j)], ours.vectors[static_cast<size_t>(j)]),
                          1e-11)
                    << "n " << n << " trial " << trial << " vector " << j;
                // Counting only the positive imaginary part counts each conjugate pair once.
                if (ours.values[static_cast<size_t>(j)].imag() > 0.0)
                    ++complexPairs;
                if (ours.values[static_cast<size_t>(j)].imag() == 0.0) {
                    double big = 0.0;
                    for (const auto& c : ours.vectors[static_cast<size_t>(j)])
                        big = std::max(big, std::fabs(c.real()));
                    // Compared exactly, but by magnitude, so the largest component may be -1.
                    // Complex vectors are checked only by their residual in this test.
                    EXPECT_EQ(big, 1.0);
                }
            }
        }
    EXPECT_GT(complexPairs, 50);   // the fixture does exercise complex pairs

    // A zero matrix: the back-substitution finds nothing to work on.
    RowMatrix zero(3), Z(3);
    double wr[3], wi[3];
    int work[3];
    // A failure in the QR stage is reported as the base code plus that stage's own code, so the
    // two can be told apart.
    EXPECT_EQ(kCore.SolveEigenproblem(1, 3, zero.get(), Z.get(), wr, wi, work),
              CRegMathCore::kEigenQRBase + CRegMathCore::kQRBackSubstitutionFailed);
    RowMatrix one(1);
    EXPECT_EQ(kCore.SolveEigenproblem(1, 1, one.get(), Z.get(), wr, wi, work), CRegMathCore::kEigenTooSmall);
}

// Structured matrices: diagonal (everything isolated by the balancing),
// triangular, an isolated row and an isolated column, a repeated eigenvalue,
// a rotation block and a companion matrix with complex roots, a badly scaled
// one. Same checks as for the random ones.
TEST(CRegMathCore, SolveEigenproblemOnStructuredMatrices)
{
    // A failure message gives the zero-based index into this list. Case 6 has eigenvalue 2 three
    // times but only two independent eigenvectors, which passes because each vector is checked
    // alone. Case 7 has eigenvalues i, -i and 1. Case 8 is the companion of x^4 - 2x^3 + x^2 - 10x
    // + 24, which has no real root. Case 9 has the well-separated eigenvalues 1 and 1 ± √2 despite
    // entries from 1e-6 to 1e6.
    const std::vector<std::vector<std::vector<double>>> cases = {
        {{2, 0, 0}, {0, -1, 0}, {0, 0, 3}},
        {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}},
        {{1, 2, 3}, {0, 4, 5}, {0, 0, 6}},
        {{1, 0, 0}, {2, 3, 0}, {4, 5, 6}},
        {{1, 2, 3}, {0, 5, 0}, {4, 6, 7}},
        {{1, 0, 3}, {2, 5, 4}, {4, 0, 7}},
        {{2, 1, 0}, {0, 2, 0}, {0, 0, 2}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 0, -24}, {1, 0, 0, 10}, {0, 1, 0, -1}, {0, 0, 1, 2}},
        {{1, 1e6, 0}, {1e-6, 1, 1e6}, {0, 1e-6, 1}},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        const int n = static_cast<int>(cases[c].size());
        RowMatrix A(n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                A(i, j) = cases[c][static_cast<size_t>(i)][static_cast<size_t>(j)];
        const EigenResult ours = Solve(A);
        ASSERT_EQ(ours.code, 0) << "case " << c;
        // Looser than the 1e-9 of the random test because of the defective case: a rounding error
        // of size e can move such a double eigenvalue by about √e, roughly 1e-8 in double
        // precision.
        ExpectSameSet(ours.values, ReferenceEigenvalues(A), 1e-6);
        for (int j = 0; j < n; ++j) {
            double big = 0.0;
            for (const auto& v : ours.vectors[static_cast<size_t>(j)])
                big = std::max(big, std::abs(v));
            EXPECT_GT(big, 0.5) << "case " << c << " vector " << j;
            EXPECT_LT(EigenResidual(A, ours.values[static_cast<size_t>(j)], ours.vectors[static_cast<size_t>(j)]), 1e-9)
                << "case " << c << " vector " << j;
        }
    }
}

// Eigenvalues only give the same values as with vectors.
TEST(CRegMathCore, EigenvaluesWithoutVectorsAgree)
{
    std::mt19937 rng(7);
    for (int n : {3, 6, 10}) {
        const RowMatrix A = RandomMatrix(n, rng);
        RowMatrix H(A), Z(n);
        std::vector<double> wr(static_cast<size_t>(n)), wi(static_cast<size_t>(n));
        std::vector<int> work(static_cast<size_t>(n));
        ASSERT_EQ(kCore.SolveEigenproblem(0, n, H.get(), Z.get(), wr.data(), wi.data(), work.data()), 0);
        std::vector<std::complex<double>> values;
        for (int i = 0; i < n; ++i)
            values.emplace_back(wr[static_cast<size_t>(i)], wi[static_cast<size_t>(i)]);
        // The two runs are compared as sets, so they need not deliver the eigenvalues in the same
        // order.
        ExpectSameSet(values, Solve(A).values, 1e-10);
    }
}

// Line and plane fits by eigenvectors: the documented values, the sign rule,
// and outputs left untouched for coinciding points and an empty cloud.
TEST(CRegMathCore, EigenvectorLineAndPlaneFits)
{
    struct LineCase {
        std::vector<std::array<double, 3>> points;
        double centroid[3];
        double direction[3];
    };
    // The expected directions have unit length and no negative component. The second cloud starts
    // at y = 3 and ends at y = 1, yet its direction must be +y: the sign does not follow the order
    // of the points.
    const LineCase lines[] = {
        {{{-1, 0, 0}, {0, 0, 0}, {2, 0, 0}}, {1.0 / 3, 0, 0}, {1, 0, 0}},
        {{{0, 3, 0}, {0, -1, 0}, {0, 1, 0}}, {0, 1, 0}, {0, 1, 0}},   // never (0, -1, 0)
        {{{0, 0, 5}, {0, 0, -5}}, {0, 0, 0}, {0, 0, 1}},
        {{{1, 1, 1}, {-1, -1, -1}, {2, 2, 2}},
         {2.0 / 3, 2.0 / 3, 2.0 / 3},
         {1 / std::sqrt(3.0), 1 / std::sqrt(3.0), 1 / std::sqrt(3.0)}},
    };
    for (const LineCase& c : lines) {
        const auto cloud = MakeCloud(c.points);
        double centroid[3] = {9, 9, 9}, direction[3] = {9, 9, 9};
        kCore.FitLineToPoints(*cloud, centroid, direction);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(centroid[k], c.centroid[k], 1e-12);
            EXPECT_NEAR(direction[k], c.direction[k], 1e-12);
        }
    }

    // A unit square at z = 2: the normal must come out as +z, so the sign is fixed for planes too.
    const auto square = MakeCloud({{0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}});
    double centroid[3] = {9, 9, 9}, normal[3] = {9, 9, 9};
    kCore.FitPlaneByEigenvectors(*square, centroid, normal);
    const double expectedCentroid[3] = {0.5, 0.5, 2}, expectedNormal[3] = {0, 0, 1};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(centroid[k], expectedCentroid[k], 1e-12);
        EXPECT_NEAR(normal[k], expectedNormal[k], 1e-12);
    }

    const auto same = MakeCloud({{1, 2, 3}, {1, 2, 3}, {1, 2, 3}});
    const auto empty = MakeCloud({});
    for (const CObjPointCloud* cloud : {same.get(), empty.get()}) {
        // The two fits run one after the other on the same arrays, so a write by either would
        // show. The different presets, 9 and 8, also reveal a mix-up of the two outputs.
        double c[3] = {9, 9, 9}, d[3] = {8, 8, 8};
        kCore.FitLineToPoints(*cloud, c, d);
        kCore.FitPlaneByEigenvectors(*cloud, c, d);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(c[k], 9);
            EXPECT_EQ(d[k], 8);
        }
    }
}

// GMRES agrees with the LU solve on random well-conditioned systems, gives
// zero for a zero right-hand side, and refuses an empty system.
TEST(CRegMathCore, SolveGMRESAgreesWithLU)
{
    std::mt19937 rng(11);
    for (int n : {1, 2, 4, 7, 12}) {
        RowMatrix A = RandomMatrix(n, rng);
        for (int i = 0; i < n; ++i)
            A(i, i) += n;   // diagonally dominant
        std::vector<double> b(static_cast<size_t>(n)), x(static_cast<size_t>(n));
        std::uniform_real_distribution<double> value(-10, 10);
        for (double& v : b)
            v = value(rng);
        ASSERT_EQ(kCore.SolveGMRES(n, A.get(), b.data(), x.data()), 0);
        // The reference system is built after the GMRES call, so the comparison needs that call to
        // leave A and b unchanged. CMathMatrix is filled column by column, unlike A's (i, j)
        // access.
        CMathMatrix M(n, n);
        CMathVector bv(n);
        for (int i = 0; i < n; ++i) {
            bv.data[i] = b[static_cast<size_t>(i)];
            for (int j = 0; j < n; ++j)
                M.data[i + j * n] = A(i, j);
        }
        // The solution replaces the right-hand side in bv, which is read as the reference below.
        ASSERT_EQ(M.SolveLinearSystem(&bv), 0);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(x[static_cast<size_t>(i)], bv.data[i], 1e-6) << "n " << n;
    }
    RowMatrix A(3);
    for (int i = 0; i < 3; ++i)
        A(i, i) = 1;
    // x starts at 5, so the zero solution has to be written and cannot be left over from before.
    double zero[3] = {0, 0, 0}, x[3] = {5, 5, 5};
    EXPECT_EQ(kCore.SolveGMRES(3, A.get(), zero, x), 0);
    EXPECT_EQ(x[0], 0);
    EXPECT_EQ(kCore.SolveGMRES(0, A.get(), zero, x), 1);
}

// Cylinders longer than wide (the start axis is the cloud's principal line)
// (tilted, far from the origin, partial arcs, noisy) are recovered;
// the start lies at the smallest projection and start + length · direction
// at the largest; too few points leave the outputs untouched.
TEST(CRegMathCore, FitCylinderToPointsRecoversCylinders)
{
    // The axis need not have unit length; it is normalized before use. arc is the covered angle in
    // radians, 2π for a full cylinder.
    struct CylinderCase {
        double base[3];
        double axis[3];
        double radius, height, arc, noise;
        int count;
    };
    const double pi = 3.141592653589793;
    // Each height is at least 2.5 times the diameter (10 against 4 in the first case), which keeps
    // the cloud's principal line close to the axis.
    const CylinderCase cases[] = {
        {{0, 0, 0}, {0, 0, 1}, 2, 10, 2 * pi, 0, 400},
        {{40, -25, 12}, {1, 1, 1}, 5, 30, 2 * pi, 0.01, 600},
        {{-3, 7, 1}, {1, 0, 0.2}, 3, 20, pi, 0.005, 500},
        {{1, 2, 3}, {0, 1, 0}, 0.8, 6, 1.2 * pi, 0, 300},
    };
    for (const CylinderCase& c : cases) {
        // Normalize works in place, so the axis of the constant case is copied first.
        double axis[3] = {c.axis[0], c.axis[1], c.axis[2]};
        kCore.Normalize(axis);
        const auto cloud = MakeCloud(CylinderPoints(c.base, axis, c.radius, c.height, c.arc, c.count, c.noise, 5));
        double start[3], direction[3];
        float radius = 0, length = 0;
        ASSERT_EQ(kCore.FitCylinderToPoints(*cloud, start, direction, radius, length), 0);
        // The tolerance grows with the noise: 0.001 for clean points, 0.001 + 5 * 0.01 = 0.051 for
        // the second case.
        const double tol = 1e-3 + 5 * c.noise;
        EXPECT_NEAR(radius, c.radius, tol);
        // The fit may run along the axis either way, so a dot product of -1 is as good as 1.
        EXPECT_NEAR(std::fabs(kCore.DotProduct(direction, axis)), 1.0, 1e-4);
        EXPECT_NEAR(kCore.Normalize(direction), 1.0, 1e-12);
        // The start point lies on the true axis.
        const double u[3] = {start[0] - c.base[0], start[1] - c.base[1], start[2] - c.base[2]};
        // Taking the part along the axis out of u leaves the offset perpendicular to it. The start
        // may therefore sit at either end of the cylinder, as long as it is near the axis line.
        const double along = kCore.DotProduct(u, axis);
        const double off[3] = {u[0] - along * axis[0], u[1] - along * axis[1], u[2] - along * axis[2]};
        EXPECT_LT(std::sqrt(kCore.DotProduct(off, off)), 10 * tol);
        // The extent covers the points' projections.
        double tMin = 1e300, tMax = -1e300;
        for (int i = 0; i < cloud->GetNumPoints(); ++i) {
            const CORVAPoint* p = cloud->GetPoint(i);
            const double v[3] = {p->x - start[0], p->y - start[1], p->z - start[2]};
            const double t = kCore.DotProduct(v, direction);
            tMin = std::min(tMin, t);
            tMax = std::max(tMax, t);
        }
        // Zero for the smallest projection ties the start point to the first end of the cloud; the
        // next check ties the length to the other end.
        EXPECT_NEAR(tMin, 0.0, 1e-4);
        EXPECT_NEAR(tMax, length, 1e-3);
        EXPECT_NEAR(length, c.height, 0.05 * c.height);
    }

    const auto few = MakeCloud({{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 1}});
    double start[3] = {7, 7, 7}, direction[3] = {7, 7, 7};
    float radius = 7, length = 7;
    EXPECT_EQ(kCore.FitCylinderToPoints(*few, start, direction, radius, length), CRegMathCore::kFitBadInput);
    EXPECT_EQ(start[0], 7);
    EXPECT_EQ(radius, 7);
    // Six points, more than in the cloud above, but without any spread: coinciding points get the
    // same code. The outputs still hold 7 from before, since the earlier call must not have
    // touched them.
    const auto same = MakeCloud({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
    EXPECT_EQ(kCore.FitCylinderToPoints(*same, start, direction, radius, length), CRegMathCore::kFitBadInput);
    EXPECT_EQ(length, 7);
}
