/*
 * Checks the float vector's element operations, its products with a dense matrix and its solvers,
 * which take a matrix and a right-hand side and leave the solution in the vector they are called
 * on. The dense solvers also overwrite their inputs, so the tests copy these first and form
 * residuals in double from the copies. Where a solve fails, the receiver must end up all zero over
 * its own length. Two larger tests compare the pivoted least squares code with LAPACK's own
 * routines bit by bit, one of them on different thread counts.
 */
#include "core/CMathFloatVector.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/CMathFloatMatrix.h"
#include "core/CORVAMonitor.h"
#include "core/Lapack.h"
#include "platform/testing/TestDoubles.h"

namespace {

// A named constant because memcmp needs an address. Its bits are those of +0, so a result of -0
// would not pass.
const float kZero = 0.0f;

// Deterministic, well-mixed values in [-1, 1) (integer hash of i).
float Pseudo(int i)
{
    unsigned h = static_cast<unsigned>(i) * 0x9E3779B1u + 0x7F4A7C15u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return static_cast<float>(h % 20000u) / 10000.0f - 1.0f;
}

void FillPseudo(CMathFloatMatrix& m, int seed)
{
    for (int k = 0; k < m.rows * m.columns; ++k)
        m.data[k] = Pseudo(seed + k);
}

// The vector overload uses the same sequence as the matrix one, so equal seeds give equal leading
// elements.
void FillPseudo(CMathFloatVector& v, int seed)
{
    for (int k = 0; k < v.length; ++k)
        v.data[k] = Pseudo(seed + k);
}

float At(const CMathFloatMatrix& m, int i, int j) { return m.data[i + j * m.rows]; }

// Square, comfortably non-singular.
CMathFloatMatrix WellConditioned(int n, int seed)
{
    CMathFloatMatrix a(n, n);
    FillPseudo(a, seed);
    // Adding n lifts the diagonal to at least n - 1, while the n - 1 other entries of a row have a
    // size of at most 1 each. For n = 7 the diagonal lies in [6, 8).
    for (int i = 0; i < n; ++i)
        a.data[i + i * n] += static_cast<float>(n);
    return a;
}

// r = A x - b in double.
std::vector<double> Residual(const CMathFloatMatrix& a, const float* x, const float* b)
{
    // One residual per row of A. x needs as many elements as A has columns, but b is read only up
    // to the row count, so a longer b, as in the underdetermined SVD case, is fine.
    std::vector<double> r(static_cast<size_t>(a.rows));
    for (int i = 0; i < a.rows; ++i) {
        double s = -static_cast<double>(b[i]);
        for (int j = 0; j < a.columns; ++j)
            s += static_cast<double>(At(a, i, j)) * x[j];
        r[i] = s;
    }
    return r;
}

}   // namespace

TEST(CMathFloatVector, ElementOperations)
{
    CMathFloatVector v(5);
    ASSERT_EQ(v.length, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(v.data[i], 0.0f);
        v.data[i] = static_cast<float>(i + 1);   // 1 2 3 4 5
    }

    CMathFloatVector w(3);
    // The length of the target decides how much is read: three elements from index 2 on, that is
    // 3, 4 and 5.
    v.GetSubVector(&w, 2);
    EXPECT_EQ(w.data[0], 3.0f);
    EXPECT_EQ(w.data[2], 5.0f);

    CMathFloatVector big(6);
    big.data[5] = 9.0f;
    big.Copy(&v);   // keeps its own length and the element past v's
    EXPECT_EQ(big.length, 6);
    EXPECT_EQ(big.data[4], 5.0f);
    EXPECT_EQ(big.data[5], 9.0f);

    v.SetSubVector(&w, 0);   // 3 4 5 4 5
    v.AddSubVector(&w, 1);   // 3 7 9 9 5
    const float expected[5] = {3, 7, 9, 9, 5};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(v.data[i], expected[i]);

    v.Negate();
    EXPECT_EQ(v.data[1], -7.0f);
    EXPECT_FLOAT_EQ(v.SquaredNorm(), 9 + 49 + 81 + 81 + 25);

    // Copied before v is cleared, so the -7 can survive only if the copy has its own storage.
    CMathFloatVector copy(v);
    v.SetZero();
    EXPECT_EQ(copy.data[1], -7.0f);
    EXPECT_EQ(v.data[1], 0.0f);
}

TEST(CMathFloatVector, SquaredNormAccumulatesInSinglePrecision)
{
    CMathFloatVector empty(0);
    EXPECT_EQ(empty.SquaredNorm(), 0.0f);

    // 4096² = 2^24: adding 1 in float rounds back to 2^24 every time, while a
    // double sum narrowed afterwards would give 2^24 + 2.
    CMathFloatVector v(3);
    // The large value has to come first. With the ones in front, the float sum would be 2 + 2^24 =
    // 16777218, which is exact, and the test could not tell the two ways of summing apart.
    v.data[0] = 4096.0f;
    v.data[1] = 1.0f;
    v.data[2] = 1.0f;
    EXPECT_EQ(v.SquaredNorm(), 16777216.0f);
}

TEST(CMathFloatVector, ProductsMatchTheDefinition)
{
    const int m = 4, n = 3;
    CMathFloatMatrix a(m, n);
    FillPseudo(a, 1);
    CMathFloatVector x(n), xt(m);
    FillPseudo(x, 20);
    FillPseudo(xt, 30);

    CMathFloatVector ax(m);
    ax.Multiply(&a, &x, 2.0f);
    CMathFloatVector atx(n);
    atx.MultiplyTransposed(&a, &xt, -0.5f);
    CMathFloatVector y(m);
    FillPseudo(y, 40);
    // MultiplyAdd adds A x into y itself and also stores the result in the receiver, so the old y
    // has to be kept for the check.
    CMathFloatVector yBefore(y);
    CMathFloatVector sum(m);
    sum.MultiplyAdd(&a, &x, &y);

    for (int i = 0; i < m; ++i) {
        double s = 0.0;
        for (int j = 0; j < n; ++j)
            s += static_cast<double>(At(a, i, j)) * x.data[j];
        EXPECT_NEAR(ax.data[i], 2.0 * s, 1e-5);
        EXPECT_NEAR(y.data[i], s + yBefore.data[i], 1e-5);   // y itself changes
        EXPECT_EQ(sum.data[i], y.data[i]);
    }
    for (int j = 0; j < n; ++j) {
        double s = 0.0;
        for (int i = 0; i < m; ++i)
            s += static_cast<double>(At(a, i, j)) * xt.data[i];
        EXPECT_NEAR(atx.data[j], -0.5 * s, 1e-5);
    }

    // A square product written over its own input.
    CMathFloatMatrix sq(3, 3);
    FillPseudo(sq, 50);
    CMathFloatVector v(3), expected(3);
    FillPseudo(v, 60);
    // Computed before v is overwritten by the next line, where input and output are the same
    // vector.
    expected.Multiply(&sq, &v, 1.0f);
    v.Multiply(&sq, &v, 1.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(v.data[i], expected.data[i]);
}

TEST(CMathFloatVector, SolveLinearSystemSolvesInPlace)
{
    const int n = 7;
    CMathFloatMatrix a = WellConditioned(n, 70);
    // The solve leaves the factors in a and the solution in b, so the residual needs copies of
    // both made beforehand.
    CMathFloatMatrix original(a);
    CMathFloatVector b(n);
    FillPseudo(b, 80);
    CMathFloatVector rhs(b);
    CMathFloatVector x(n);
    x.SolveLinearSystem(&a, &b);
    for (double r : Residual(original, x.data, rhs.data))
        EXPECT_NEAR(r, 0.0, 1e-5);
    // b now holds the solution too, A its factors.
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(b.data[i], x.data[i]);
}

TEST(CMathFloatVector, SolveLinearSystemFailuresGiveZerosOfItsOwnLength)
{
    // The size of the system and the length of the result vary separately, to show that the zeros
    // follow the length of the result.
    struct Case {
        const char* name;
        int n;
        int resultLength;
        bool zeroColumn;
        bool nanEntry;
    };
    const Case cases[] = {
        {"zero column, longer result", 3, 5, true, false},
        {"zero column, shorter result", 4, 2, true, false},
        {"NaN in the matrix", 3, 3, false, true},
        {"empty system", 0, 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For the empty system the matrix is still 1 x 1; the size of 0 reaches the solver through
        // the length of b.
        CMathFloatMatrix a = WellConditioned(std::max(c.n, 1), 90);
        if (c.zeroColumn)
            for (int i = 0; i < c.n; ++i)
                a.data[i + 1 * c.n] = 0.0f;
        // In the 3 x 3 case, index 4 = 1 + 1 * 3 is the middle element (1, 1).
        if (c.nanEntry)
            a.data[4] = std::numeric_limits<float>::quiet_NaN();
        CMathFloatVector b(c.n);
        FillPseudo(b, 100);
        CMathFloatVector x(c.resultLength);
        // The marker makes untouched elements visible: with a result of 5 for a system of 3,
        // elements 3 and 4 must be cleared too.
        for (int i = 0; i < x.length; ++i)
            x.data[i] = 42.0f;
        x.SolveLinearSystem(&a, &b);
        for (int i = 0; i < x.length; ++i)
            EXPECT_EQ(x.data[i], 0.0f) << "element " << i;
    }
}

TEST(CMathFloatVector, SolveLeastSquaresOverdetermined)
{
    // 10 × 3, consistent: the exact solution comes back, and b holds it in its first 3 elements.
    const int m = 10, n = 3;
    CMathFloatMatrix a(m, n);
    FillPseudo(a, 110);
    const float truth[n] = {1.5f, -2.0f, 0.25f};
    CMathFloatVector b(m);
    // The sum relies on b starting at zero, as a new vector does.
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j)
            b.data[i] += At(a, i, j) * truth[j];
    CMathFloatVector x(n);
    x.SolveLeastSquares(&a, &b);
    for (int j = 0; j < n; ++j) {
        EXPECT_NEAR(x.data[j], truth[j], 1e-5f);
        EXPECT_EQ(b.data[j], x.data[j]);
    }

    // Inconsistent: the residual is orthogonal to the columns (normal equations).
    CMathFloatMatrix a2(m, n);
    FillPseudo(a2, 120);
    CMathFloatMatrix original(a2);
    CMathFloatVector b2(m);
    FillPseudo(b2, 130);
    CMathFloatVector rhs(b2);
    CMathFloatVector x2(n);
    x2.SolveLeastSquares(&a2, &b2);
    // At the least squares solution Aᵀ(A x - b) = 0. The residual itself is not small here, so its
    // product with each column is tested instead.
    std::vector<double> r = Residual(original, x2.data, rhs.data);
    for (int j = 0; j < n; ++j) {
        double g = 0.0;
        for (int i = 0; i < m; ++i)
            g += At(original, i, j) * r[i];
        EXPECT_NEAR(g, 0.0, 1e-5);
    }
}

TEST(CMathFloatVector, SolveLeastSquaresGivesWhatSgelsxGives)
{
    // Every bit of the solution, of b and of the factored A as LAPACK's
    // sgelsx leaves them, on full and rank-deficient systems, on large ones
    // (the scans on all threads) and on the ones sgelsx scales or stops on.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        int m, n;
        float scale;
        // Column 2: 1 the same as column 1, 2 zero, 3 nearly column 1, 4 of
        // 1e-9 the size of the others (rank 4 of 5 at sgelsx's rcond); 5: the
        // second half of the rows zero in every column; 6: none, the poison
        // goes into A's last entry (past the last four-entry group).
        int deficiency;
        float poison;   // a value put into A(0, 0) when not 0
        float bScale;
    };
    const Case cases[] = {
        {"10 x 3", 10, 3, 1.0f, 0, 0.0f, 1.0f},
        {"200 x 5", 200, 5, 1.0f, 0, 0.0f, 1.0f},
        {"40,000 x 5 (the scans on all threads)", 40000, 5, 1.0f, 0, 0.0f, 1.0f},
        {"5 x 5", 5, 5, 1.0f, 0, 0.0f, 1.0f},
        {"one column", 300, 1, 1.0f, 0, 0.0f, 1.0f},
        {"a repeated column", 300, 5, 1.0f, 1, 0.0f, 1.0f},
        {"a zero column", 300, 5, 1.0f, 2, 0.0f, 1.0f},
        {"a column within 1e-9 of another", 300, 5, 1.0f, 3, 0.0f, 1.0f},
        {"a column of 1e-9", 300, 5, 1.0f, 4, 0.0f, 1.0f},
        {"zero rows at the end", 300, 5, 1.0f, 5, 0.0f, 1.0f},
        {"zero rows at the end, 60,000 x 4", 60000, 4, 1.0f, 5, 0.0f, 1.0f},
        {"a repeated column, 40,000 x 5", 40000, 5, 1.0f, 1, 0.0f, 1.0f},
        {"a zero column, 40,000 x 5", 40000, 5, 1.0f, 2, 0.0f, 1.0f},
        {"a column within 1e-9 of another, 40,000 x 5", 40000, 5, 1.0f, 3, 0.0f, 1.0f},
        {"a column of 1e-9, 40,000 x 5", 40000, 5, 1.0f, 4, 0.0f, 1.0f},
        {"large values, 40,000 x 5", 40000, 5, 1e20f, 0, 0.0f, 1e20f},
        {"large values", 300, 5, 1e20f, 0, 0.0f, 1e20f},
        {"A zero", 300, 4, 0.0f, 0, 0.0f, 1.0f},
        {"b zero", 300, 4, 1.0f, 0, 0.0f, 0.0f},
        {"A below the scaling limit", 300, 4, 1e-33f, 0, 0.0f, 1.0f},
        {"A above the scaling limit", 300, 4, 1e34f, 0, 0.0f, 1.0f},
        {"b below the scaling limit", 300, 4, 1.0f, 0, 0.0f, 1e-34f},
        {"a NaN in A", 300, 4, 1.0f, 0, nan, 1.0f},
        {"an infinity in A", 300, 4, 1.0f, 0, std::numeric_limits<float>::infinity(), 1.0f},
        {"a NaN in A, 40,000 x 4", 40000, 4, 1.0f, 0, nan, 1.0f},
        {"an infinity in A, 40,000 x 4", 40000, 4, 1.0f, 0, std::numeric_limits<float>::infinity(), 1.0f},
        {"A above the scaling limit, 40,000 x 4", 40000, 4, 1e34f, 0, 0.0f, 1.0f},
        {"A below the scaling limit, 40,000 x 4", 40000, 4, 1e-33f, 0, 0.0f, 1.0f},
        {"a NaN in A's last entry, 40,001 x 5", 40001, 5, 1.0f, 6, nan, 1.0f},
        {"an infinity in A's last entry, 40,001 x 5", 40001, 5, 1.0f, 6, std::numeric_limits<float>::infinity(), 1.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CMathFloatMatrix a(k.m, k.n);
        FillPseudo(a, 300 + k.m + k.n);
        // At a scale of 1e20 the squares reach about 1e40, beyond the float maximum of about
        // 3.4e38, so a plain sum of squares would overflow.
        for (int i = 0; i < k.m * k.n; ++i)
            a.data[i] *= k.scale;
        for (int i = 0; i < k.m; ++i) {
            float& second = a.data[i + k.m];
            if (k.deficiency == 1)
                second = a.data[i];
            else if (k.deficiency == 2)
                second = 0.0f;
            else if (k.deficiency == 3)
                second = a.data[i] * (1.0f + 1e-9f * Pseudo(i));
            else if (k.deficiency == 4)
                second = 1e-9f * Pseudo(i + 5000);
            else if (k.deficiency == 5 && 2 * i >= k.m)
                for (int j = 0; j < k.n; ++j)
                    a.data[i + j * k.m] = 0.0f;
        }
        // Done after scaling and after the column changes, so that nothing overwrites the value. A
        // matrix of 40,001 x 5 has 200,005 entries, one more than a multiple of four, which leaves
        // the last entry alone behind the groups of four.
        if (k.poison != 0.0f)
            a.data[k.deficiency == 6 ? k.m * k.n - 1 : 0] = k.poison;
        CMathFloatVector b(k.m);
        FillPseudo(b, 900 + k.m);
        for (int i = 0; i < k.m; ++i)
            b.data[i] *= k.bScale;
        // The reference copies are taken once the input is final and before either solver runs,
        // since both overwrite A and b.
        CMathFloatMatrix aRef(a);
        CMathFloatVector bRef(b);
        int m = k.m, n = k.n, nrhs = 1, rank = 0, info = 0;
        // Below this ratio to the largest part, sgelsx treats a direction as absent.
        // SolveLeastSquares has to apply the same limit, or the rank of a nearly deficient system
        // could differ and with it the whole result.
        const float rcond = 1e-8f;
        // Zeros leave each column free to be pivoted; a non-zero entry would tell LAPACK to move
        // that column to the front.
        std::vector<int> jpvt(static_cast<size_t>(n), 0);
        // sgelsx asks for the larger of min(m, n) + 3n and 2 min(m, n) + nrhs. With m >= n and one
        // right-hand side, as in all cases here, 4n covers both.
        std::vector<float> work(4 * static_cast<size_t>(n));
        sgelsx_(&m, &n, &nrhs, aRef.data, &m, bRef.data, &m, jpvt.data(), &rcond, &rank, work.data(), &info);
        ASSERT_EQ(info, 0);
        if (k.deficiency == 4) {
            EXPECT_EQ(rank, k.n - 1);
        }
        CMathFloatVector x(k.n);
        x.SolveLeastSquares(&a, &b);
        // When LAPACK's solution contains a NaN or an infinity, x must be zero in all its
        // elements, while b still keeps what LAPACK leaves there.
        bool finite = true;
        for (int j = 0; j < k.n; ++j)
            finite = finite && std::isfinite(bRef.data[j]);
        // Comparing bytes is stricter than ==, which treats -0 and +0 as equal, and it also works
        // for NaN, which never equals itself.
        for (int j = 0; j < k.n; ++j)
            EXPECT_EQ(std::memcmp(&x.data[j], finite ? &bRef.data[j] : &kZero, sizeof(float)), 0) << "x " << j;
        EXPECT_EQ(std::memcmp(b.data, bRef.data, sizeof(float) * static_cast<size_t>(k.m)), 0);
        EXPECT_EQ(std::memcmp(a.data, aRef.data, sizeof(float) * static_cast<size_t>(k.m * k.n)), 0);
    }
}

// The QR steps with the columns on several threads against sgeqpf itself:
// every bit of the factors, the pivots, the reflectors' scales and the
// column norms, and of Q^T b against sorm2r after sgeqpf, on 1 and 16
// threads, where the norms are updated and where they must be measured anew.
TEST(LapackColumnPivotedQr, GivesWhatSgeqpfGivesOnAnyThreadCount)
{
    struct Case {
        const char* name;
        int m, n;
        int kind;   // 0 random; 1 column 2 = column 1; 2 column 2 zero; 3 column 2 nearly column 1;
            // 4 column 2 of 1e-9; 5 the second half of the rows zero; 6 columns of 1e3, 1, 1e-3, ...; 7 columns of 1, 10, 100, ...
            // 8 column 3 of 1e-21 (squares snrm2 scales); 9 one entry of 1e30; 10 the last column of 1e-34 (a
            // reflector slarfg rescales); 11 every seventh entry zero and the last rows of column 2 zero
    };
    const Case cases[] = {
        {"10 x 3", 10, 3, 0},
        {"5 x 5", 5, 5, 0},
        {"one column", 300, 1, 0},
        {"40,000 x 5", 40000, 5, 0},
        {"a repeated column", 40000, 5, 1},
        {"a zero column", 40000, 5, 2},
        {"nearly a repeated column", 40000, 5, 3},
        {"a column of 1e-9", 40000, 5, 4},
        {"zero rows at the end", 40000, 6, 5},
        {"columns of falling size", 40000, 6, 6},
        {"columns of rising size, swapped in pieces", 200000, 5, 7},
        {"a column of tiny entries", 40000, 5, 8},
        {"one huge entry", 40000, 5, 9},
        {"a column too small for the reflector", 40000, 5, 10},
        {"zero entries and a zero tail", 200000, 5, 11},
    };
    // The thread count is a setting that outlasts this test, so it is remembered and put back
    // after each run.
    const int before = omp_get_max_threads();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CMathFloatMatrix a(k.m, k.n);
        FillPseudo(a, 70 + k.m + k.n);
        for (int i = 0; i < k.m; ++i) {
            // With a single column the offset drops to 0, which keeps the reference inside the
            // matrix.
            float& second = a.data[i + (k.n > 1 ? k.m : 0)];
            if (k.kind == 1)
                second = a.data[i];
            else if (k.kind == 2)
                second = 0.0f;
            else if (k.kind == 3)
                second = a.data[i] * (1.0f + 1e-6f * Pseudo(i));
            else if (k.kind == 4)
                second = 1e-9f * Pseudo(i + 5000);
            for (int j = 0; j < k.n; ++j) {
                if (k.kind == 5 && 2 * i >= k.m)
                    a.data[i + j * k.m] = 0.0f;
                // The exponent starts at -1, so the six columns are scaled by 1e3, 1, 1e-3 and so
                // on down to 1e-12.
                if (k.kind == 6)
                    a.data[i + j * k.m] *= std::pow(1e-3f, static_cast<float>(j - 1));
                // Pivoting takes the column of largest norm first. With sizes that rise from left
                // to right this is the last one, so columns really have to be swapped.
                if (k.kind == 7)
                    a.data[i + j * k.m] *= std::pow(10.0f, static_cast<float>(j));
                if ((k.kind == 8 && j == 3) || (k.kind == 10 && j == k.n - 1))
                    a.data[i + j * k.m] *= k.kind == 8 ? 1e-21f : 1e-34f;
                // The zero tail covers the last 999 rows of column 2, since i starts at m - 999.
                if (k.kind == 11 && ((i + j) % 7 == 0 || (j == 2 && i > k.m - 1000)))
                    a.data[i + j * k.m] = 0.0f;
            }
        }
        // Set after the loops, in the middle of column 0. Its square, 1e60, does not fit into a
        // float, so the column norm needs scaling.
        if (k.kind == 9)
            a.data[k.m / 2] = 1e30f;
        const size_t n = static_cast<size_t>(k.n);
        CMathFloatMatrix aRef(a);
        std::vector<int> jpvtRef(n, 0);
        // sgeqpf needs 3n elements of workspace. The first n hold the running column norms, the
        // next n the norms they are checked against, and the rest is scratch.
        std::vector<float> tauRef(n), workRef(3 * n);
        int m = k.m, columns = k.n, info = 0, nrhs = 1;
        sgeqpf_(&m, &columns, aRef.data, &m, jpvtRef.data(), tauRef.data(), workRef.data(), &info);
        ASSERT_EQ(info, 0);
        // Q^T b after the factorisation.
        CMathFloatVector rhs(k.m);
        FillPseudo(rhs, 11 + k.m);
        CMathFloatVector rhsRef(rhs);
        std::vector<float> scratch(n);
        // The two trailing ones are the lengths of the strings "L" and "T", which Fortran takes as
        // hidden arguments. sorm2r changes the diagonal of A while it works but restores it, so
        // aRef can still serve as the reference for the factors.
        sorm2r_("L", "T", &m, &nrhs, &columns, aRef.data, &m, tauRef.data(), rhsRef.data, &m, scratch.data(), &info, 1,
                1);
        ASSERT_EQ(info, 0);
        for (int threads : {1, 16}) {
            SCOPED_TRACE(threads);
            omp_set_num_threads(threads);
            CMathFloatMatrix b(a);
            std::vector<int> jpvt(n, 0);
            std::vector<float> tau(n), work(3 * n);
            // This call runs without a right-hand side and the next one with it, because the
            // factors must not depend on whether one is carried along.
            orvena::lapack::ColumnPivotedQr(k.m, k.n, b.data, jpvt.data(), tau.data(), work.data());
            CMathFloatMatrix c(a);
            CMathFloatVector product(rhs);
            // jpvt, tau and work are reused as the first call left them, so the checks below see
            // the values of this call; only b belongs to the first. The pivots left in jpvt must
            // not be taken as a request to fix columns, as sgeqpf would take them.
            orvena::lapack::ColumnPivotedQr(k.m, k.n, c.data, jpvt.data(), tau.data(), work.data(), product.data);
            // Restored before the checks, so that a failure cannot leave the changed count behind.
            omp_set_num_threads(before);
            EXPECT_EQ(std::memcmp(product.data, rhsRef.data, sizeof(float) * static_cast<size_t>(k.m)), 0);
            EXPECT_EQ(std::memcmp(c.data, aRef.data, sizeof(float) * static_cast<size_t>(k.m) * n), 0);
            EXPECT_EQ(jpvt, jpvtRef);
            EXPECT_EQ(std::memcmp(tau.data(), tauRef.data(), sizeof(float) * n), 0);
            // Only the two norm sections are compared, 2n elements; the last n are scratch and may
            // differ.
            EXPECT_EQ(std::memcmp(work.data(), workRef.data(), sizeof(float) * 2 * n), 0);
            EXPECT_EQ(std::memcmp(b.data, aRef.data, sizeof(float) * static_cast<size_t>(k.m) * n), 0);
        }
    }
}

TEST(CMathFloatVector, SolveLeastSquaresIllegalShapeGivesZeros)
{
    // More columns than rows: ldb = rows is below what LAPACK needs; the
    // illegal argument comes back as a failure, not the end of the program.
    orvena::platform::testing::TestServices services;
    CMathFloatMatrix a(2, 4);
    FillPseudo(a, 140);
    CMathFloatVector b(4);
    FillPseudo(b, 150);
    CMathFloatVector x(4);
    // Filled with a marker so that the zeros can only come from the failed solve.
    for (int i = 0; i < 4; ++i)
        x.data[i] = 42.0f;
    x.SolveLeastSquares(&a, &b);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(x.data[i], 0.0f);
}

TEST(CMathFloatVector, SolveLeastSquaresSVD)
{
    // Overdetermined: normal equations hold.
    {
        const int m = 8, n = 3;
        CMathFloatMatrix a(m, n);
        FillPseudo(a, 160);
        // The solve may destroy a, while both the residual and the normal equations need the
        // matrix as it was.
        CMathFloatMatrix original(a);
        CMathFloatVector b(m);
        FillPseudo(b, 170);
        CMathFloatVector rhs(b);
        CMathFloatVector x(n);
        x.SolveLeastSquaresSVD(&a, &b);
        std::vector<double> r = Residual(original, x.data, rhs.data);
        for (int j = 0; j < n; ++j) {
            double g = 0.0;
            for (int i = 0; i < m; ++i)
                g += At(original, i, j) * r[i];
            EXPECT_NEAR(g, 0.0, 1e-5);
        }
    }
    // Underdetermined 2 × 4 (b holds max(m, n) = 4 elements): A x = b, and x is
    // the minimum-norm solution, i.e. it lies in the row space of A.
    {
        const int m = 2, n = 4;
        CMathFloatMatrix a(m, n);
        FillPseudo(a, 180);
        CMathFloatMatrix original(a);
        // The solver returns the solution in b, so b needs room for 4 elements although only the
        // first 2 are right-hand sides.
        CMathFloatVector b(n);
        b.data[0] = 1.0f;
        b.data[1] = -2.0f;
        CMathFloatVector rhs(b);
        CMathFloatVector x(n);
        x.SolveLeastSquaresSVD(&a, &b);
        for (double r : Residual(original, x.data, rhs.data))
            EXPECT_NEAR(r, 0.0, 1e-5);
        // x = Aᵀ y for the y that solves (A Aᵀ) y = b.
        double g[2][2] = {};
        for (int i = 0; i < m; ++i)
            for (int k = 0; k < m; ++k)
                for (int j = 0; j < n; ++j)
                    g[i][k] += static_cast<double>(At(original, i, j)) * At(original, k, j);
        // Cramer's rule for the 2 x 2 system with right-hand side (1, -2), the two values put into
        // b above. The rows of A must be independent, or det would be zero.
        double det = g[0][0] * g[1][1] - g[0][1] * g[1][0];
        double y0 = (g[1][1] * 1.0 - g[0][1] * -2.0) / det;
        double y1 = (g[0][0] * -2.0 - g[1][0] * 1.0) / det;
        // Many x satisfy A x = b here. Only the one built from the rows of A has the smallest
        // norm, so this comparison tells it from the others, which the residual alone cannot do.
        for (int j = 0; j < n; ++j)
            EXPECT_NEAR(x.data[j], At(original, 0, j) * y0 + At(original, 1, j) * y1, 1e-5);
    }
}

TEST(CMathFloatVector, DumpFormatsIndexAndValue)
{
    orvena::platform::testing::TestServices services;
    CORVAMonitor monitor({});
    monitor.OpenOutputWindow();
    CMathFloatVector v(2);
    // The vector only points to the monitor, which is local to this test and has to exist until
    // Dump has run.
    v.m_pMonitor = &monitor;
    v.data[0] = 0.5f;
    v.data[1] = -3.0f;
    v.Dump("v");
    EXPECT_EQ(services.ui.LastWindow()->text, "\nElements of Vector v:\n0: 0.50000000\n1: -3.00000000\n");
    monitor.CloseOutputWindow();
}
