/*
 * Checks a dense matrix type, stored column by column in one array, against plain loops, residuals
 * and hand-worked values. The helpers at the top build random input from seeded generators and
 * measure how far a solution misses, without calling a solver themselves. Where a solver replaces
 * its input, the test copies matrix and right-hand side first, then solves, checks for 0 and
 * measures the residual against the copies. Failure tests expect -1 together with a zeroed result.
 */
#include "core/CMathMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/CMathSpMatrix.h"
#include "core/CMathVector.h"
#include "core/CORVAPoint.h"
#include "core/CORVAPt.h"
#include "core/Lapack.h"

namespace {

// Fills the array in storage order, so values are drawn down the columns. The generator is passed
// by reference and moves on with use: adding or reordering calls in a test changes the later
// matrices too. With zero rows or columns nothing is drawn.
CMathMatrix RandomMatrix(int rows, int columns, std::mt19937& rng, double lo = -1.0, double hi = 1.0)
{
    std::uniform_real_distribution<double> value(lo, hi);
    CMathMatrix M(rows, columns);
    for (int k = 0; k < rows * columns; ++k)
        M.data[k] = value(rng);
    return M;
}

// Entries lie in [-1, 1), so adding n puts the diagonal at n - 1 or above, while the other n - 1
// entries of a row sum to at most n - 1 in magnitude. For n = 3 the diagonal is in [2, 4) against
// at most 2, which keeps the matrix well away from singular.
CMathMatrix WellConditioned(int n, std::mt19937& rng)
{
    CMathMatrix A = RandomMatrix(n, n, rng);
    for (int i = 0; i < n; ++i)
        A.data[i + i * n] += n;
    return A;
}

CMathVector RandomVector(int n, std::mt19937& rng)
{
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    CMathVector v(n);
    for (int i = 0; i < n; ++i)
        v.data[i] = value(rng);
    return v;
}

// Column-major access: in a 3 × 2 matrix, element (1, 1) is data[1 + 1 * 3] = data[4]. Indices are
// not checked.
double At(const CMathMatrix& M, int i, int j) { return M.data[i + j * M.rows]; }

// max_i |(A x - b)_i| for an m × n matrix A.
double MaxResidual(const CMathMatrix& A, const double* x, const double* b)
{
    double worst = 0.0;
    for (int i = 0; i < A.rows; ++i) {
        double sum = -b[i];
        for (int j = 0; j < A.columns; ++j)
            sum += At(A, i, j) * x[j];
        worst = std::max(worst, std::fabs(sum));
    }
    return worst;
}

// Aᵀ (A x - b): zero at a least-squares solution.
double MaxNormalResidual(const CMathMatrix& A, const double* x, const double* b)
{
    // The whole residual is needed before the second pass, which takes its dot product with one
    // column of A after another. With more rows than columns the residual itself is usually not
    // zero; at a least-squares solution it is only orthogonal to the columns.
    std::vector<double> r(A.rows);
    for (int i = 0; i < A.rows; ++i) {
        r[i] = -b[i];
        for (int j = 0; j < A.columns; ++j)
            r[i] += At(A, i, j) * x[j];
    }
    double worst = 0.0;
    for (int j = 0; j < A.columns; ++j) {
        double sum = 0.0;
        for (int i = 0; i < A.rows; ++i)
            sum += At(A, i, j) * r[i];
        worst = std::max(worst, std::fabs(sum));
    }
    return worst;
}

// Compares exactly, without a tolerance: callers expect zeros that were written, not small
// rounding leftovers. A failing element does not stop the loop, so one run lists every non-zero
// place.
void ExpectAllZero(const double* values, int count)
{
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(values[i], 0.0) << "element " << i;
}

// Binary mode keeps line ends untranslated, so the comparison is byte for byte. A file that cannot
// be opened yields an empty string rather than an error.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CMathMatrix, ConstructionSizesAndFill)
{
    CMathMatrix M(3, 2);
    int rows = 0, columns = 0;
    M.GetSize(rows, columns);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(columns, 2);
    ExpectAllZero(M.data, 6);

    CMathMatrix& same = M.Fill(2.5);
    EXPECT_EQ(&same, &M);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(M.data[k], 2.5);

    // With no rows there is no array at all, and Fill has to cope with the null pointer.
    CMathMatrix empty(0, 3);
    EXPECT_EQ(empty.data, nullptr);
    empty.Fill(1.0);
}

TEST(CMathMatrix, CopyResizeAndShrink)
{
    std::mt19937 rng(1);
    CMathMatrix A = RandomMatrix(4, 3, rng);
    // Starts with another size, so Copy has to take over the dimensions as well as the values.
    CMathMatrix B(2, 2);
    B.Copy(&A);
    ASSERT_EQ(B.rows, 4);
    ASSERT_EQ(B.columns, 3);
    EXPECT_NE(B.data, A.data);
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(B.data[k], A.data[k]);

    CMathMatrix C(4, 3);
    double* before = C.data;
    C = A;
    EXPECT_EQ(C.data, before) << "same size: no reallocation";
    EXPECT_EQ(C.data[5], A.data[5]);

    CMathMatrix D(A);
    // 42 lies outside the random range [-1, 1), so D could not hold it by chance; finding it there
    // would mean both matrices share one array.
    A.data[0] = 42.0;
    EXPECT_NE(D.data[0], 42.0);

    // Index 7 lies beyond the four elements of the later 2 × 2 shape, so it shows that shrinking
    // changes the dimensions only. The row stride changes with them: data[2] was element (2, 0)
    // and is then read as (0, 1).
    const double kept = D.data[7];
    D.ShrinkTo(5, 3);   // would grow: ignored
    EXPECT_EQ(D.rows, 4);
    D.ShrinkTo(2, 2);
    EXPECT_EQ(D.rows, 2);
    EXPECT_EQ(D.columns, 2);
    EXPECT_EQ(D.data[7], kept) << "the array is left as it is";

    // Unlike ShrinkTo, Resize discards the old contents and leaves zeros.
    D.Resize(3, 5);
    EXPECT_EQ(D.rows, 3);
    EXPECT_EQ(D.columns, 5);
    ExpectAllZero(D.data, 15);
}

TEST(CMathMatrix, PointArraysGiveOneRowPerPoint)
{
    std::vector<CORVAPt> pts(3);
    for (int i = 0; i < 3; ++i) {
        pts[i].x = 1.5f * i;
        pts[i].y = -2.0f - i;
        pts[i].z = 0.1f;
    }
    CMathMatrix M(pts);
    ASSERT_EQ(M.rows, 3);
    ASSERT_EQ(M.columns, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(At(M, i, 0), static_cast<double>(pts[i].x));
        EXPECT_EQ(At(M, i, 1), static_cast<double>(pts[i].y));
        EXPECT_EQ(At(M, i, 2), static_cast<double>(0.1f)) << "widened, not rounded to 0.1";
    }

    // The braces matter: with parentheses in their place this line would declare a function. An
    // empty list still gives three columns.
    CMathMatrix none(std::vector<CORVAPt>{});
    EXPECT_EQ(none.rows, 0);
    EXPECT_EQ(none.columns, 3);
    EXPECT_EQ(none.data, nullptr);

    CORVAPoint a(1.0f, 2.0f, 3.0f), b(-4.0f, 5.0f, -6.0f);
    // A null pointer keeps its place as a row of zeros, so row numbers still match positions in
    // the list.
    std::vector<CORVAPoint*> pointers = {&a, nullptr, &b};
    CMathMatrix P(pointers);
    ASSERT_EQ(P.rows, 3);
    EXPECT_EQ(At(P, 0, 2), 3.0);
    EXPECT_EQ(At(P, 1, 0), 0.0);
    EXPECT_EQ(At(P, 2, 0), -4.0);
    EXPECT_EQ(At(P, 2, 1), 5.0);
}

TEST(CMathMatrix, ProductsMatchPlainLoops)
{
    std::mt19937 rng(2);
    struct Shape {
        int m, k, n;
    };
    // Shape 5, 0, 3 has no inner dimension: the sums are empty, and the product must be a 5 × 3
    // matrix of zeros.
    for (const Shape& s : {Shape{3, 4, 2}, Shape{1, 1, 1}, Shape{5, 0, 3}, Shape{7, 3, 7}}) {
        CMathMatrix A = RandomMatrix(s.m, s.k, rng), B = RandomMatrix(s.k, s.n, rng);
        CMathMatrix C(s.m, s.n);
        // NaN survives any addition and fails EXPECT_NEAR, so an element that is skipped, or added
        // to instead of overwritten, shows up.
        C.Fill(std::numeric_limits<double>::quiet_NaN());
        C.Multiply(&A, &B);
        // Holds the transpose of A, so that MultiplyTransposed, which transposes its first
        // operand, must arrive at A · B again and can share the expected sum.
        CMathMatrix At_(s.k, s.m);
        for (int i = 0; i < s.m; ++i)
            for (int l = 0; l < s.k; ++l)
                At_.data[l + i * s.k] = At(A, i, l);
        CMathMatrix T(s.m, s.n);
        T.MultiplyTransposed(&At_, &B);
        for (int i = 0; i < s.m; ++i)
            for (int j = 0; j < s.n; ++j) {
                double sum = 0.0;
                for (int l = 0; l < s.k; ++l)
                    sum += At(A, i, l) * At(B, l, j);
                EXPECT_NEAR(At(C, i, j), sum, 1e-14);
                EXPECT_NEAR(At(T, i, j), sum, 1e-14);
            }
    }

    // this = this · B
    CMathMatrix S = RandomMatrix(3, 3, rng), B = RandomMatrix(3, 3, rng);
    CMathMatrix expected(3, 3);
    // Computed before the call below, which overwrites S while also reading it as the left
    // operand.
    expected.Multiply(&S, &B);
    S.Multiply(&S, &B);
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(S.data[k], expected.data[k], 1e-15);
}

TEST(CMathMatrix, BandProductsUseTheRightSideOfTheBand)
{
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    const int n = 6;
    // Two sub- and one superdiagonal: Sᵀ and S differ in shape.
    CMathSpMatrix S(n, n, 2, 1);
    // Each diagonal has its own storage column, 2 + j - i, and the element stays in row i. For n =
    // 6, element (3, 1) is data[3], the diagonal (3, 3) is data[15] and (3, 4) is data[21]. The
    // limits on j keep the column between 0 and 3.
    for (int i = 0; i < n; ++i)
        for (int j = std::max(0, i - 2); j <= std::min(n - 1, i + 1); ++j)
            S.data[i + (2 + j - i) * n] = value(rng);
    CMathMatrix M = RandomMatrix(n, 3, rng);

    CMathMatrix StM(n, 3), SM(n, 3);
    StM.MultiplyBandTransposed(&S, &M);
    SM.MultiplyBand(&S, &M);
    // Guards the test itself: if both products happened to agree, swapping the two methods would
    // go unnoticed.
    bool differs = false;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < 3; ++j) {
            double st = 0.0, s = 0.0;
            for (int k = 0; k < n; ++k) {
                st += S.GetElement(k, i) * At(M, k, j);
                s += S.GetElement(i, k) * At(M, k, j);
            }
            EXPECT_NEAR(At(StM, i, j), st, 1e-14);
            EXPECT_NEAR(At(SM, i, j), s, 1e-14);
            differs = differs || std::fabs(st - s) > 1e-6;
        }
    EXPECT_TRUE(differs);
}

TEST(CMathMatrix, SolveLinearSystemGivesSmallResiduals)
{
    std::mt19937 rng(5);
    for (int n : {1, 3, 10, 40}) {
        CMathMatrix A = WellConditioned(n, rng);
        // The solution replaces b, so the residual needs copies of the matrix and the right-hand
        // side taken before the call.
        const CMathMatrix original(A);
        CMathVector b = RandomVector(n, rng);
        const CMathVector rhs(b);
        EXPECT_EQ(A.SolveLinearSystem(&b), 0);
        EXPECT_LT(MaxResidual(original, b.data, rhs.data), 1e-12) << "n = " << n;

        CMathMatrix A2(original);
        CMathMatrix B = RandomMatrix(n, 3, rng);
        const CMathMatrix rhs2(B);
        EXPECT_EQ(A2.SolveLinearSystems(&B), 0);
        // Column j of B is a separate system and starts j * n elements into the array.
        for (int j = 0; j < 3; ++j)
            EXPECT_LT(MaxResidual(original, B.data + j * n, rhs2.data + j * n), 1e-12);
    }
}

TEST(CMathMatrix, SingularAndDegenerateSystemsGiveZerosAndFailure)
{
    // The count is compared at the end, so bad sizes and values must be turned down before LAPACK
    // is called, not reported by it.
    const int illegalBefore = orvena::lapack::IllegalArgumentCount();
    // A zero column: the LU meets an exact zero pivot.
    CMathMatrix A(3, 3);
    // Listed column by column: the three zeros in the middle are column 1, not row 1.
    const double values[] = {1, 2, 3, 0, 0, 0, 4, 5, 7};
    std::copy(values, values + 9, A.data);
    CMathVector b(3);
    b.data[0] = 1.0;
    b.data[1] = 2.0;
    b.data[2] = 3.0;
    EXPECT_EQ(A.SolveLinearSystem(&b), -1);
    ExpectAllZero(b.data, 3);

    // The matrix is filled afresh, since the failed solve may have changed it. B starts with ones
    // so that the zeros expected afterwards must have been written.
    std::copy(values, values + 9, A.data);
    CMathMatrix B(3, 2);
    B.Fill(1.0);
    EXPECT_EQ(A.SolveLinearSystems(&B), -1);
    ExpectAllZero(B.data, 6);

    // Non-finite input never comes back as a solution.
    CMathMatrix N(2, 2);
    N.data[0] = 1.0;
    N.data[3] = std::numeric_limits<double>::quiet_NaN();
    CMathVector c(2);
    c.data[0] = 1.0;
    c.data[1] = 1.0;
    EXPECT_EQ(N.SolveLinearSystem(&c), -1);
    ExpectAllZero(c.data, 2);

    // Empty systems are solved by doing nothing; a size mismatch fails.
    CMathMatrix empty(0, 0);
    CMathVector none(0);
    EXPECT_EQ(empty.SolveLinearSystem(&none), 0);
    CMathMatrix wrong(2, 3);
    CMathVector two(2);
    two.data[0] = 1.0;
    EXPECT_EQ(wrong.SolveLinearSystem(&two), -1);
    ExpectAllZero(two.data, 2);
    EXPECT_EQ(orvena::lapack::IllegalArgumentCount(), illegalBefore) << "no illegal argument reached LAPACK";
}

TEST(CMathMatrix, SolveBandMatchesTheDenseSolve)
{
    std::mt19937 rng(6);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    struct Case {
        int n, kl, ku;
    };
    for (const Case& c : {Case{1, 0, 0}, Case{8, 1, 1}, Case{20, 3, 3}, Case{15, 2, 0}, Case{15, 0, 4}}) {
        CMathSpMatrix S(c.n, c.n, c.kl, c.ku);
        for (int i = 0; i < c.n; ++i)
            for (int j = std::max(0, i - c.kl); j <= std::min(c.n - 1, i + c.ku); ++j)
                S.data[i + (c.kl + j - i) * c.n] = value(rng) + (i == j ? 0.5 : 0.0);
        // LAPACK's band factorization needs kl extra rows for the fill-in that row exchanges
        // cause: kl = ku = 3 takes 10 rows, not 7.
        CMathMatrix band(2 * c.kl + c.ku + 1, c.n);
        ASSERT_EQ(S.ToBandStorage(&band), 0);
        CMathMatrix B = RandomMatrix(c.n, 2, rng);
        const CMathMatrix rhs(B);
        // The upper width comes first here, whereas the CMathSpMatrix constructor takes the lower
        // one first. The cases with widths 2, 0 and 0, 4 would expose a mix-up.
        ASSERT_EQ(band.SolveBand(&B, c.ku, c.kl), 0);
        const CMathMatrix dense(S);
        for (int j = 0; j < 2; ++j)
            EXPECT_LT(MaxResidual(dense, B.data + j * c.n, rhs.data + j * c.n), 1e-10)
                << "n " << c.n << " kl " << c.kl << " ku " << c.ku;
    }
}

TEST(CMathMatrix, SolveBandFailureValues)
{
    const int illegalBefore = orvena::lapack::IllegalArgumentCount();
    // Tridiagonal with a zero row: singular.
    const int n = 5;
    CMathSpMatrix S(n, n, 1, 1);
    for (int i = 0; i < n; ++i)
        if (i != 2)
            S.data[i + n] = 1.0;
    // Four rows are 2 * 1 + 1 + 1; the three-row matrix further down lacks the fill-in row and
    // must be refused.
    CMathMatrix band(4, n);
    ASSERT_EQ(S.ToBandStorage(&band), 0);
    CMathMatrix B(n, 1);
    B.Fill(1.0);
    EXPECT_EQ(band.SolveBand(&B, 1, 1), -1);
    ExpectAllZero(B.data, n);

    // Band storage without the fill-in rows.
    CMathMatrix tooFewRows(3, n);
    B.Fill(1.0);
    EXPECT_EQ(tooFewRows.SolveBand(&B, 1, 1), -1);
    ExpectAllZero(B.data, n);

    CMathMatrix empty(4, 0), none(0, 1);
    EXPECT_EQ(empty.SolveBand(&none, 1, 1), 0);
    EXPECT_EQ(orvena::lapack::IllegalArgumentCount(), illegalBefore) << "no illegal argument reached LAPACK";
}

TEST(CMathMatrix, LeastSquaresOfAFullRankSystem)
{
    std::mt19937 rng(8);
    const int m = 10, n = 3;
    CMathMatrix A = RandomMatrix(m, n, rng);
    const CMathMatrix original(A);
    CMathVector b = RandomVector(m, rng);
    const CMathVector rhs(b);
    CMathVector x(n);
    ASSERT_EQ(A.SolveLeastSquares(&b, &x), 0);
    EXPECT_LT(MaxNormalResidual(original, x.data, rhs.data), 1e-12);
    for (int k = 0; k < m * n; ++k)
        EXPECT_EQ(A.data[k], original.data[k]) << "the matrix stays unchanged";
    for (int i = 0; i < m; ++i)
        EXPECT_EQ(b.data[i], rhs.data[i]) << "b stays unchanged";

    CMathVector svd(n);
    ASSERT_EQ(original.SolveSVD(&b, &svd), 0);
    // This solver gets its own copy, so that original stays usable for the calls below.
    CMathMatrix work(original);
    CMathVector lss(n);
    ASSERT_EQ(work.SolveLeastSquaresSVD(&b, &lss), 0);
    for (int j = 0; j < n; ++j) {
        EXPECT_NEAR(svd.data[j], x.data[j], 1e-12);
        EXPECT_NEAR(lss.data[j], x.data[j], 1e-12);
    }

    // Several right-hand sides at once: the first n rows of X.
    CMathMatrix B = RandomMatrix(m, 2, rng);
    // X starts at the wrong size on purpose: the solver resizes it to the larger of m and n rows,
    // here 10. Only rows 0 to 2 hold the solution.
    CMathMatrix X(1, 1);
    ASSERT_EQ(original.SolveLeastSquaresMulti(&B, &X), 0);
    ASSERT_EQ(X.rows, m);
    ASSERT_EQ(X.columns, 2);
    for (int j = 0; j < 2; ++j) {
        CMathVector bj(m), xj(n);
        std::copy(B.data + j * m, B.data + (j + 1) * m, bj.data);
        ASSERT_EQ(original.SolveLeastSquares(&bj, &xj), 0);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(At(X, i, j), xj.data[i], 1e-13);
    }
}

// A duplicated column: rank 2 out of 3 columns. The minimum-norm solution
// splits the weight evenly between the two equal columns.
TEST(CMathMatrix, RankDeficientLeastSquaresGiveTheMinimumNormSolution)
{
    const int m = 6, n = 3;
    CMathMatrix A(m, n);
    for (int i = 0; i < m; ++i) {
        A.data[i] = 1.0;
        A.data[i + m] = i;
        A.data[i + 2 * m] = i;
    }
    CMathVector b(m);
    // The alternating 0.1 keeps the data off an exact line, so the residual is not zero and the
    // normal equations are tested instead. The fitted slope is about 3.017, which the two equal
    // columns share as about 1.509 each.
    for (int i = 0; i < m; ++i)
        b.data[i] = 2.0 + 3.0 * i + (i % 2 ? 0.1 : -0.1);

    CMathVector x(n), svd(n);
    ASSERT_EQ(A.SolveLeastSquares(&b, &x), 0);
    ASSERT_EQ(A.SolveSVD(&b, &svd), 0);
    for (const CMathVector* v : {&x, &svd}) {
        EXPECT_LT(MaxNormalResidual(A, v->data, b.data), 1e-10);
        EXPECT_NEAR(v->data[1], v->data[2], 1e-9) << "no weight along the null space (0, 1, -1)";
    }
    EXPECT_NEAR(x.data[0], svd.data[0], 1e-9);
}

TEST(CMathMatrix, UnderdeterminedLeastSquaresHitTheDataExactly)
{
    std::mt19937 rng(9);
    const int m = 2, n = 4;
    CMathMatrix A = RandomMatrix(m, n, rng);
    CMathVector b = RandomVector(m, rng);
    CMathVector x(n);
    ASSERT_EQ(A.SolveLeastSquares(&b, &x), 0);
    EXPECT_LT(MaxResidual(A, x.data, b.data), 1e-12);

    // Every route gives the minimum-norm solution.
    CMathVector svd(n), lss(n);
    // Two equations in four unknowns have infinitely many solutions, but only one of minimum norm,
    // so the routes can be compared element by element.
    ASSERT_EQ(A.SolveSVD(&b, &svd), 0);
    CMathMatrix work(A);
    ASSERT_EQ(work.SolveLeastSquaresSVD(&b, &lss), 0);
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(svd.data[i], x.data[i], 1e-12);
        EXPECT_NEAR(lss.data[i], x.data[i], 1e-12);
    }

    CMathMatrix B(m, 1);
    B.data[0] = b.data[0];
    B.data[1] = b.data[1];
    CMathMatrix X(1, 1);
    ASSERT_EQ(A.SolveLeastSquaresMulti(&B, &X), 0);
    ASSERT_EQ(X.rows, n) << "room for all n unknowns";
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(X.data[i], x.data[i], 1e-12);
}

TEST(CMathMatrix, LeastSquaresFailureAndEmptyValues)
{
    const int illegalBefore = orvena::lapack::IllegalArgumentCount();
    CMathMatrix A(3, 2);
    A.Fill(1.0);
    CMathVector shortB(2), x(2);
    // The 7 is a stale value: finding 0 afterwards proves that the output was written, on failure
    // as well as on success.
    x.data[0] = 7.0;
    EXPECT_EQ(A.SolveLeastSquares(&shortB, &x), -1);
    ExpectAllZero(x.data, 2);

    // An all-zero matrix has rank 0: the minimum-norm solution is 0.
    CMathMatrix zero(3, 2);
    CMathVector b(3);
    b.data[0] = 1.0;
    x.data[0] = 7.0;
    EXPECT_EQ(zero.SolveLeastSquares(&b, &x), 0);
    ExpectAllZero(x.data, 2);
    x.data[0] = 7.0;
    EXPECT_EQ(zero.SolveSVD(&b, &x), 0);
    ExpectAllZero(x.data, 2);

    // No equations at all still count as solved, and the minimum-norm answer is again 0.
    CMathMatrix empty(0, 2);
    CMathVector none(0);
    x.data[0] = 7.0;
    EXPECT_EQ(empty.SolveLeastSquares(&none, &x), 0);
    ExpectAllZero(x.data, 2);

    CMathMatrix nan(2, 2);
    nan.data[0] = std::numeric_limits<double>::quiet_NaN();
    nan.data[3] = 1.0;
    CMathVector ones(2), out(2);
    ones.data[0] = ones.data[1] = 1.0;
    EXPECT_EQ(nan.SolveLeastSquares(&ones, &out), -1);
    ExpectAllZero(out.data, 2);
    EXPECT_EQ(orvena::lapack::IllegalArgumentCount(), illegalBefore) << "no illegal argument reached LAPACK";
}

TEST(CMathMatrix, GmresSolvesANonsymmetricSystem)
{
    std::mt19937 rng(12);
    for (int n : {1, 5, 25}) {
        CMathMatrix A = WellConditioned(n, rng);
        CMathVector b = RandomVector(n, rng), x(n);
        ASSERT_EQ(A.SolveGMRES(&b, &x), 0);
        EXPECT_LT(MaxResidual(A, x.data, b.data), 1e-10) << "n = " << n;
    }

    // Lucky breakdown: b is an eigenvector, one step suffices.
    CMathMatrix D(3, 3);
    D.data[0] = 2.0;
    D.data[4] = 3.0;
    D.data[8] = 4.0;
    CMathVector e(3), x(3);
    // D is diagonal with 2, 3, 4, so D e = 3 e and the solution has 6 / 3 = 2 in the middle and
    // zeros elsewhere.
    e.data[1] = 6.0;
    ASSERT_EQ(D.SolveGMRES(&e, &x), 0);
    EXPECT_NEAR(x.data[1], 2.0, 1e-15);
    EXPECT_EQ(x.data[0], 0.0);

    CMathVector zero(3);
    x.data[0] = 5.0;
    EXPECT_EQ(D.SolveGMRES(&zero, &x), 0);
    ExpectAllZero(x.data, 3);

    // An all-zero matrix cannot reach the non-zero right-hand side e, so the call must fail and
    // also clear the old 5.
    CMathMatrix singular(3, 3);
    x.data[0] = 5.0;
    EXPECT_EQ(singular.SolveGMRES(&e, &x), -1);
    ExpectAllZero(x.data, 3);
}

TEST(CMathMatrix, CopyLowerBandWritesTheDiagonalsIntoBandRows)
{
    // 3 × 3 lower triangle into a 4 × 3 target with offset 1:
    // element (r, j) lands in target row r - j + 1, column j.
    CMathMatrix L(3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            L.data[i + 3 * j] = 10 * i + j + 1;
    CMathMatrix T(4, 3);
    T.Fill(-1.0);
    L.CopyLowerBand(0, 1, &T);
    const double expected[4][3] = {
        {-1, -1, -1},
        {1, 12, 23},
        {11, 22, -1},
        {-1, -1, -1},
    };
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(At(T, i, j), expected[i][j]) << i << ", " << j;

    // Places beyond the target are skipped instead of written.
    CMathMatrix small(2, 2);
    // Nothing is compared here; the call only has to return without writing outside the four
    // elements.
    L.CopyLowerBand(5, 3, &small);
}

TEST(CMathMatrix, WriteToFile)
{
    CMathMatrix M(2, 2);
    M.data[0] = 1.0;
    M.data[1] = -2.0;
    // Stored by columns but written by rows, so this third element ends the first line of the
    // file. Every number has eight decimals and is followed by two spaces, the last in a row
    // included.
    M.data[2] = 0.5;
    M.data[3] = 123.456;
    const std::string path = ::testing::TempDir() + "CMathMatrix_dump.txt";
    ASSERT_EQ(M.WriteToFile(path), 0);
    EXPECT_EQ(ReadFile(path),
              "#rows = 2  #columns = 2\n"
              "1.00000000  0.50000000  \n"
              "-2.00000000  123.45600000  \n");
    std::remove(path.c_str());
    // The folder does not exist, so opening the file fails and the result is -1.
    EXPECT_EQ(M.WriteToFile(::testing::TempDir() + "no/such/folder/m.txt"), -1);
}

}   // namespace
