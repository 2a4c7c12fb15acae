/*
 * Exercises band matrix storage, products, conversions, solvers and the text dump, mostly by
 * comparing them with plain dense arithmetic done here. Element (i, j) of a band matrix sits at
 * data[i + (subdiagonals + j - i) * rows], so storage row and matrix row agree and each diagonal
 * fills one storage column. FillBand writes that layout, Dense unpacks it into a column-major
 * array, DenseProduct multiplies such arrays, and ExpectBandEquals compares the outcome with the
 * band result. Random inputs come from fixed seeds, so a failing run can be repeated.
 */
#include "core/CMathSpMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/CMathFloatMatrix.h"
#include "core/CMathMatrix.h"
#include "core/CMathVector.h"

namespace {

// Fills every band element that lies inside the matrix with a random value;
// storage places outside the matrix stay 0.
void FillBand(CMathSpMatrix& S, std::mt19937& rng)
{
    std::uniform_real_distribution<double> value(-2.0, 2.0);
    // The column limits cut the band off at the matrix edges. With 5 × 5 elements and one diagonal
    // on each side, row 0 fills columns 0 and 1, and data[0], which would stand for column -1,
    // keeps its 0.
    for (int i = 0; i < S.rows; ++i)
        for (int j = std::max(0, i - S.subdiagonals); j <= std::min(S.columns - 1, i + S.superdiagonals); ++j)
            S.data[i + (S.subdiagonals + j - i) * S.rows] = value(rng);
}

// Dense reference: element (i, j) of S as a full matrix.
std::vector<double> Dense(const CMathSpMatrix& S)
{
    // The cast comes before the multiplication, so the element count is computed in size_t and not
    // in int. The initial zeros are the final values of all elements outside the band.
    std::vector<double> d(static_cast<size_t>(S.rows) * S.columns, 0.0);
    for (int i = 0; i < S.rows; ++i)
        for (int j = 0; j < S.columns; ++j)
            if (j >= i - S.subdiagonals && j <= i + S.superdiagonals)
                d[i + j * S.rows] = S.data[i + (S.subdiagonals + j - i) * S.rows];
    return d;
}

// Returns the m × n product in column-major order; B is k × n. In the transposed case A[l + i * k]
// reads row l of column i, so the inner sum runs down a column of A instead of along a row.
std::vector<double> DenseProduct(const std::vector<double>& A, int m, int k, const std::vector<double>& B, int n,
                                 bool transposeA)
{
    // transposeA: A is stored k × m.
    std::vector<double> C(static_cast<size_t>(m) * n, 0.0);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) {
            double sum = 0.0;
            for (int l = 0; l < k; ++l)
                sum += (transposeA ? A[l + i * k] : A[i + l * m]) * B[l + j * k];
            C[i + j * m] = sum;
        }
    return C;
}

// The reference is also checked outside the band. If a product came back with too few diagonals,
// the nonzero reference elements beyond them fail here instead of being skipped.
void ExpectBandEquals(const CMathSpMatrix& S, const std::vector<double>& dense, double tolerance)
{
    for (int i = 0; i < S.rows; ++i)
        for (int j = 0; j < S.columns; ++j) {
            const double expected = dense[i + j * S.rows];
            if (j < i - S.subdiagonals || j > i + S.superdiagonals)
                EXPECT_NEAR(expected, 0.0, tolerance)
                    << "product has an element outside the band at " << i << ", " << j;
            else
                EXPECT_NEAR(S.GetElement(i, j), expected, tolerance) << "element " << i << ", " << j;
        }
}

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps line ends as they were written, so the comparison sees the exact bytes. A
    // file that cannot be opened yields an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CMathSpMatrix, RowAlignedLayout)
{
    CMathSpMatrix S(5, 5, 1, 1);
    int rows, columns, sub, super;
    S.GetSize(rows, columns, sub, super);
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(columns, 5);
    EXPECT_EQ(sub, 1);
    EXPECT_EQ(super, 1);
    // Storage is 5 rows times 1 + 1 + 1 diagonals, which gives 15 elements.
    for (int k = 0; k < 15; ++k)
        EXPECT_EQ(S.data[k], 0.0);

    // With one subdiagonal the main diagonal is storage column 1, the subdiagonal column 0 and the
    // superdiagonal column 2. For (4, 3) the column is 1 + 3 - 4 = 0.
    S.data[0 + 1 * 5] = 10.0;   // (0, 0)
    S.data[4 + 0 * 5] = 43.0;   // (4, 3)
    S.data[0 + 2 * 5] = 1.0;    // (0, 1)
    EXPECT_EQ(S.GetElement(0, 0), 10.0);
    EXPECT_EQ(S.GetElement(4, 3), 43.0);
    EXPECT_EQ(S.GetElement(0, 1), 1.0);
    // By the index formula (0, 2) would fall into storage column 3 and (3, 1) into column -1,
    // neither of which exists, so the zero has to come from the band limits and not from the
    // array.
    EXPECT_EQ(S.GetElement(0, 2), 0.0) << "outside the band";
    EXPECT_EQ(S.GetElement(3, 1), 0.0) << "outside the band";

    CMathSpMatrix empty(0, 0, 2, 2);
    EXPECT_EQ(empty.data, nullptr);
}

TEST(CMathSpMatrix, ProductOfTwoTridiagonalMatricesIsPentadiagonal)
{
    std::mt19937 rng(7);
    CMathSpMatrix A(4, 4, 1, 1), B(4, 4, 1, 1);
    FillBand(A, rng);
    FillBand(B, rng);
    // The target starts with the wrong size and band, so Multiply has to set both itself.
    CMathSpMatrix C(1, 1, 0, 0);
    C.Multiply(&A, &B);
    int rows, columns, sub, super;
    C.GetSize(rows, columns, sub, super);
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(columns, 4);
    // Band widths add up in a product: 1 + 1 = 2 on each side.
    EXPECT_EQ(sub, 2);
    EXPECT_EQ(super, 2);
    ExpectBandEquals(C, DenseProduct(Dense(A), 4, 4, Dense(B), 4, false), 1e-12);
}

struct BandShape {
    int m, k, n;   // S is m × k (Multiply) or k × m (transposed), S2 is k × n
    int sub1, super1, sub2, super2;
};

class CMathSpMatrixProducts : public ::testing::TestWithParam<BandShape> {};

TEST_P(CMathSpMatrixProducts, MatchTheDenseProducts)
{
    const BandShape p = GetParam();
    // Each shape gets its own repeatable seed; 6, 6, 6 gives 666.
    std::mt19937 rng(p.m * 100 + p.k * 10 + p.n);

    CMathSpMatrix S(p.m, p.k, p.sub1, p.super1), S2(p.k, p.n, p.sub2, p.super2);
    FillBand(S, rng);
    FillBand(S2, rng);
    // This target already has the size and band of the result, while the one for the transposed
    // product below starts as 1 × 1 and must be resized.
    CMathSpMatrix product(p.m, p.n, p.sub1 + p.sub2, p.super1 + p.super2);
    product.Multiply(&S, &S2);
    ExpectBandEquals(product, DenseProduct(Dense(S), p.m, p.k, Dense(S2), p.n, false), 1e-12);

    // Sᵀ · S2 with S of k rows and m columns.
    CMathSpMatrix St(p.k, p.m, p.sub1, p.super1);
    FillBand(St, rng);
    CMathSpMatrix normal(1, 1, 0, 0);
    normal.MultiplyTransposed(&St, &S2);
    int rows, columns, sub, super;
    normal.GetSize(rows, columns, sub, super);
    EXPECT_EQ(rows, p.m);
    EXPECT_EQ(columns, p.n);
    // Transposing swaps the two band widths of the first factor, so its superdiagonals add to the
    // subdiagonals of S2 and the other way round. The shape with widths 1, 2, 2, 0 gives 2 + 2 = 4
    // below and 1 + 0 = 1 above.
    EXPECT_EQ(sub, p.super1 + p.sub2);
    EXPECT_EQ(super, p.sub1 + p.super2);
    ExpectBandEquals(normal, DenseProduct(Dense(St), p.m, p.k, Dense(S2), p.n, true), 1e-12);
}

// The shapes cover square, tall and wide factors, a single element, and a 3 × 3 case whose width
// of 4 exceeds the matrix, so that whole storage columns lie outside it.
INSTANTIATE_TEST_SUITE_P(Shapes, CMathSpMatrixProducts,
                         ::testing::Values(BandShape{6, 6, 6, 1, 2, 2, 0}, BandShape{7, 5, 6, 0, 3, 1, 1},
                                           BandShape{5, 8, 4, 2, 0, 0, 2}, BandShape{9, 9, 9, 3, 3, 3, 3},
                                           BandShape{1, 1, 1, 0, 0, 0, 0}, BandShape{3, 3, 3, 4, 4, 4, 4}));

TEST(CMathSpMatrix, ProductKeepsAnArrayOfTheRightSizeAndMayUseItself)
{
    std::mt19937 rng(3);
    CMathSpMatrix A(6, 6, 1, 1);
    FillBand(A, rng);
    // The dense copy must be taken now, because A is overwritten by its own square at the end.
    const std::vector<double> denseA = Dense(A);

    CMathSpMatrix C(6, 6, 2, 2);
    double* before = C.data;
    C.Multiply(&A, &A);
    EXPECT_EQ(C.data, before) << "sizes already right: no reallocation";

    // A = A · A: the operand is read before it is replaced.
    A.Multiply(&A, &A);
    ExpectBandEquals(A, DenseProduct(denseA, 6, 6, denseA, 6, false), 1e-12);
}

TEST(CMathSpMatrix, ToBandStorageChecksTheTargetAndKeepsTheFillInRows)
{
    std::mt19937 rng(11);
    CMathSpMatrix S(6, 6, 2, 2);
    FillBand(S, rng);

    // The target needs 2 * subdiagonals + superdiagonals + 1 rows, here 2 * 2 + 2 + 1 = 7, and as
    // many columns as S. Six rows are one too few.
    CMathMatrix tooSmall(6, 6);
    tooSmall.Fill(-7.0);
    EXPECT_EQ(S.ToBandStorage(&tooSmall), 1);
    // A refused target keeps its old contents.
    for (int k = 0; k < 36; ++k)
        EXPECT_EQ(tooSmall.data[k], -7.0);
    CMathMatrix wrongColumns(7, 5);
    EXPECT_EQ(S.ToBandStorage(&wrongColumns), 1);

    CMathMatrix M(7, 6);
    M.Fill(-7.0);
    ASSERT_EQ(S.ToBandStorage(&M), 0);
    for (int j = 0; j < 6; ++j) {
        EXPECT_EQ(M.data[0 + j * 7], -7.0) << "fill-in row 0 untouched";
        EXPECT_EQ(M.data[1 + j * 7], -7.0) << "fill-in row 1 untouched";
        // Element (i, j) goes to row subdiagonals + superdiagonals + i - j of column j, so the
        // main diagonal lies in row 4. The two rows above the band are the room LAPACK's band LU
        // needs for fill-in from row exchanges.
        for (int i = std::max(0, j - 2); i <= std::min(5, j + 2); ++i)
            EXPECT_EQ(M.data[(2 + 2 + i - j) + j * 7], S.GetElement(i, j));
    }

    CMathFloatMatrix F(7, 6);
    ASSERT_EQ(S.ToBandStorageFloat(&F), 0);
    // Row 2 + 2 + 3 - 3 = 4 of column 3 holds the diagonal element (3, 3), rounded to float.
    EXPECT_FLOAT_EQ(F.data[4 + 3 * 7], static_cast<float>(S.GetElement(3, 3)));
    CMathFloatMatrix wrongFloat(6, 6);
    EXPECT_EQ(S.ToBandStorageFloat(&wrongFloat), 1);
}

TEST(CMathSpMatrix, ExpandAndDenseConstructor)
{
    std::mt19937 rng(5);
    CMathSpMatrix S(5, 4, 1, 2);
    FillBand(S, rng);
    const std::vector<double> expected = Dense(S);

    CMathMatrix M(5, 4);
    // Filling with 3 first shows that Expand also writes the zeros outside the band.
    M.Fill(3.0);
    S.Expand(&M);
    CMathMatrix D(S);
    ASSERT_EQ(D.rows, 5);
    ASSERT_EQ(D.columns, 4);
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(M.data[k], expected[k]);
        EXPECT_EQ(D.data[k], expected[k]);
    }
}

// The spline fitting's path: normal equations Aᵀ A as a band product,
// converted to LAPACK band storage and solved by band LU.
TEST(CMathSpMatrix, NormalEquationsSolvedByBandLUMatchDenseLeastSquares)
{
    std::mt19937 rng(21);
    const int m = 40, n = 12;
    CMathSpMatrix A(m, n, 3, 3);
    // A tall banded design matrix: row i touches columns near i·n/m.
    std::uniform_real_distribution<double> value(0.1, 1.0);
    // The columns run from i - 3 to i + 3, cut off at 11. From row 15 on the range is empty, so
    // those rows stay zero and add nothing to Aᵀ A.
    for (int i = 0; i < m; ++i)
        for (int j = std::max(0, i - 3); j <= std::min(n - 1, i + 3); ++j)
            A.data[i + (3 + j - i) * m] = value(rng);
    // Make every column used so that Aᵀ A is regular.
    for (int j = 0; j < n; ++j)
        A.data[j + 3 * m] += 2.0;

    CMathSpMatrix N(1, 1, 0, 0);
    N.MultiplyTransposed(&A, &A);
    ASSERT_EQ(N.subdiagonals, 6);
    ASSERT_EQ(N.superdiagonals, 6);

    CMathMatrix rhsDense(m, 1);
    for (int i = 0; i < m; ++i)
        rhsDense.data[i] = std::sin(0.3 * i);
    // B first holds the right side Aᵀ · rhs and, after SolveBand, the solution.
    CMathMatrix B(n, 1);
    B.MultiplyBandTransposed(&A, &rhsDense);

    // With 6 diagonals on each side this makes 2 * 6 + 6 + 1 = 19 rows.
    CMathMatrix band(2 * N.subdiagonals + N.superdiagonals + 1, n);
    ASSERT_EQ(N.ToBandStorage(&band), 0);
    // SolveBand takes the superdiagonals before the subdiagonals, the reverse of the constructor's
    // order. Both are 6 here, so this test would not notice a swap.
    ASSERT_EQ(band.SolveBand(&B, N.superdiagonals, N.subdiagonals), 0);

    CMathMatrix denseA(A);
    CMathVector b(m), x(n);
    for (int i = 0; i < m; ++i)
        b.data[i] = rhsDense.data[i];
    // This solves the least squares problem from A itself. When A has full column rank the minimum
    // is unique, so both ways must agree up to rounding.
    ASSERT_EQ(denseA.SolveLeastSquares(&b, &x), 0);
    for (int j = 0; j < n; ++j)
        EXPECT_NEAR(B.data[j], x.data[j], 1e-9);
}

TEST(CMathSpMatrix, ConjugateGradientsSolveASymmetricPositiveBandSystem)
{
    const int n = 30;
    CMathSpMatrix S(n, n, 2, 2);
    for (int i = 0; i < n; ++i) {
        // Each diagonal element 6 exceeds the sum of its neighbours' magnitudes, at most 1 + 1 +
        // 0.5 + 0.5 = 3. Together with the mirrored entries written below, this makes the matrix
        // symmetric positive definite, which conjugate gradients require.
        S.data[i + 2 * n] = 6.0;
        if (i + 1 < n) {
            S.data[i + 3 * n] = -1.0;         // (i, i + 1)
            S.data[(i + 1) + 1 * n] = -1.0;   // (i + 1, i)
        }
        if (i + 2 < n) {
            S.data[i + 4 * n] = -0.5;
            S.data[(i + 2) + 0 * n] = -0.5;
        }
    }
    CMathVector b(n), x(n);
    for (int i = 0; i < n; ++i)
        b.data[i] = 1.0 + 0.1 * i;

    // Gives the largest absolute component of S · sol - b; each row's sum starts at -b and adds
    // the products inside the band.
    auto residual = [&](const CMathVector& sol) {
        double worst = 0.0;
        for (int i = 0; i < n; ++i) {
            double sum = -b.data[i];
            for (int j = std::max(0, i - 2); j <= std::min(n - 1, i + 2); ++j)
                sum += S.GetElement(i, j) * sol.data[j];
            worst = std::max(worst, std::fabs(sum));
        }
        return worst;
    };

    EXPECT_EQ(S.SolveCG(&b, &x), 0);
    EXPECT_LT(residual(x), 1e-10);

    CMathVector y(n);
    EXPECT_EQ(S.SolveCGTolerance(&b, &y, 1e-6), 0);
    EXPECT_LT(residual(y), 1e-5);

    // Far below what double precision reaches: the limit is hit, reported as 1.
    CMathVector z(n);
    EXPECT_EQ(S.SolveCGTolerance(&b, &z, 1e-300), 1);
    EXPECT_LT(residual(z), 1e-10);
}

TEST(CMathSpMatrix, ConjugateGradientsFailureValues)
{
    const int n = 4;
    CMathSpMatrix S(n, n, 1, 1);
    // With one subdiagonal, data[i + n] is the main diagonal, so S is twice the identity.
    for (int i = 0; i < n; ++i)
        S.data[i + n] = 2.0;

    CMathVector zero(n), x(n);
    // A leftover value in x shows that the solver really writes the zero solution.
    x.data[0] = 5.0;
    EXPECT_EQ(S.SolveCG(&zero, &x), 0) << "b = 0 is solved by x = 0";
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(x.data[i], 0.0);

    // Without any entries the matrix is all zeros and cannot produce b. The call reports -1 and x
    // is still cleared.
    CMathSpMatrix singular(n, n, 1, 1);
    CMathVector b(n);
    b.data[1] = 1.0;
    x.data[0] = 5.0;
    EXPECT_EQ(singular.SolveCG(&b, &x), -1);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(x.data[i], 0.0);

    CMathVector shortB(n - 1);
    EXPECT_EQ(S.SolveCGTolerance(&shortB, &x, 1e-8), -1);

    // Fewer superdiagonals than subdiagonals: nothing outside the storage is read.
    CMathSpMatrix lower(n, n, 1, 0);
    for (int i = 0; i < n; ++i)
        lower.data[i + n] = 1.0;
    CMathVector ones(n), sol(n);
    for (int i = 0; i < n; ++i)
        ones.data[i] = 1.0;
    // The return value is left open here; the check is that the result is finite.
    lower.SolveCG(&ones, &sol);
    for (int i = 0; i < n; ++i)
        EXPECT_TRUE(std::isfinite(sol.data[i]));
}

TEST(CMathSpMatrix, WriteToFileDumpsPackedAndExpandedForms)
{
    CMathSpMatrix S(3, 3, 1, 0);
    S.data[0 + 1 * 3] = 1.0;   // (0, 0)
    S.data[1 + 0 * 3] = 2.0;   // (1, 0)
    S.data[1 + 1 * 3] = 3.0;   // (1, 1)
    S.data[2 + 0 * 3] = 4.0;   // (2, 1)
    S.data[2 + 1 * 3] = 5.0;   // (2, 2)
    const std::string path = ::testing::TempDir() + "CMathSpMatrix_dump.txt";
    // The packed part prints the storage as it lies, so its first row begins with the unused place
    // left of (0, 0).
    ASSERT_EQ(S.WriteToFile(path), 0);
    EXPECT_EQ(ReadFile(path),
              "#rows = 3  #columns = 3, #subdiag = 1, #superdiag = 0\n"
              "Packed storage:\n"
              "0.0000  1.0000  \n"
              "2.0000  3.0000  \n"
              "4.0000  5.0000  \n"
              "Expanded:\n"
              "1.0000  0.0000  0.0000  \n"
              "2.0000  3.0000  0.0000  \n"
              "0.0000  4.0000  5.0000  \n");
    std::remove(path.c_str());
    EXPECT_EQ(S.WriteToFile(::testing::TempDir() + "no/such/folder/s.txt"), -1);
}

TEST(CMathSpMatrix, CopiesOwnTheirStorage)
{
    CMathSpMatrix S(3, 3, 1, 1);
    // Index 4 is 1 + 1 * 3, the diagonal element (1, 1).
    S.data[4] = 2.5;
    CMathSpMatrix copy(S);
    S.data[4] = 0.0;
    EXPECT_EQ(copy.data[4], 2.5);
    CMathSpMatrix assigned(1, 1, 0, 0);
    assigned = copy;
    EXPECT_EQ(assigned.rows, 3);
    EXPECT_EQ(assigned.data[4], 2.5);
    EXPECT_NE(assigned.data, copy.data);
}

}   // namespace
