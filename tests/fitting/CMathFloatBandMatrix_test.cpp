/*
 * Checks a band matrix that stores its values diagonal by diagonal, using hand-computed positions
 * and dense reference products. The tests fill the band with random values from fixed seeds, so
 * every run sees the same numbers. The reference sums run over the full inner dimension and rely
 * on GetElement giving 0 outside the band. The last test chains the steps a solver needs: weighted
 * sum, conversion to band storage, solution, and a residual computed from the original operands.
 */
#include "fitting/CMathFloatBandMatrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/CMathFloatMatrix.h"

namespace {

// Writes only positions that lie both in the band and in the matrix, because the band is cut off
// at the corners. For 6 × 6 with 2 sub- and 1 superdiagonal, row 0 gets columns 0 to 1 and row 5
// gets columns 3 to 5.
void FillBand(CMathFloatBandMatrix& S, std::mt19937& rng)
{
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    for (int i = 0; i < S.rows; ++i)
        for (int j = std::max(0, i - S.subdiagonals); j <= std::min(S.columns - 1, i + S.superdiagonals); ++j)
            S.At(i, j) = value(rng);
}

// Element (i, j) of the dense product (Sᵀ when transposed) · S2, summed in
// ascending order in single precision, the order the band product keeps.
float DenseProductElement(const CMathFloatBandMatrix& S, const CMathFloatBandMatrix& S2, int i, int j, bool transposed)
{
    // Terms outside the band add a zero product and leave the sum unchanged, so this full loop can
    // be compared for equality with a product that visits the band alone. A double accumulator
    // would round differently and break that.
    float sum = 0.0f;
    const int inner = transposed ? S.rows : S.columns;
    for (int l = 0; l < inner; ++l)
        sum += (transposed ? S.GetElement(l, i) : S.GetElement(i, l)) * S2.GetElement(l, j);
    return sum;
}

}   // namespace

TEST(CMathFloatBandMatrix, RowAlignedLayoutAndDefaultShape)
{
    CMathFloatBandMatrix one;
    EXPECT_EQ(one.rows, 1);
    EXPECT_EQ(one.columns, 1);
    EXPECT_EQ(one.subdiagonals, 0);
    EXPECT_EQ(one.superdiagonals, 0);
    ASSERT_EQ(one.data.size(), 1u);
    EXPECT_EQ(one.data[0], 0.0f);

    // 4 × 5 with one sub- and two superdiagonals: 4 · 4 stored values, the
    // farthest subdiagonal first.
    CMathFloatBandMatrix S(4, 5, 1, 2);
    ASSERT_EQ(S.data.size(), 16u);
    EXPECT_TRUE(std::all_of(S.data.begin(), S.data.end(), [](float v) { return v == 0.0f; }));
    S.At(2, 1) = 7.0f;   // subdiagonal: storage column 0
    S.At(2, 2) = 8.0f;   // diagonal: storage column 1
    S.At(2, 4) = 9.0f;   // second superdiagonal: storage column 3
    // The index is row + (column − row + subdiagonals) · rows. For (2, 4) that is 2 + (4 − 2 + 1)
    // · 4 = 14.
    EXPECT_EQ(S.data[2 + 0 * 4], 7.0f);
    EXPECT_EQ(S.data[2 + 1 * 4], 8.0f);
    EXPECT_EQ(S.data[2 + 3 * 4], 9.0f);
    EXPECT_EQ(S.GetElement(2, 4), 9.0f);
    EXPECT_EQ(S.GetElement(2, 0), 0.0f);   // outside the band
    EXPECT_EQ(S.GetElement(0, 5), 0.0f);   // outside the matrix

    // Negative counts are raised to 0. With no rows nothing is stored, although the matrix still
    // has two columns.
    CMathFloatBandMatrix negative(-3, 2, -1, 1);
    EXPECT_EQ(negative.rows, 0);
    EXPECT_EQ(negative.subdiagonals, 0);
    EXPECT_TRUE(negative.data.empty());
}

TEST(CMathFloatBandMatrix, BandStorageRefusesATargetOfTheWrongShape)
{
    // A 6 × 6 matrix with 2 sub- and 1 superdiagonal needs 2·2 + 1 + 1 = 6 rows.
    CMathFloatBandMatrix S(6, 6, 2, 1);
    std::mt19937 rng(7);
    FillBand(S, rng);
    struct Case {
        int rows, columns, result;
    };
    // Only the exact shape is accepted, so larger targets are refused too. Four rows would hold
    // the band itself, 2 + 1 + 1, but not the two extra fill-in rows.
    const Case cases[] = {{6, 6, 0}, {5, 6, -1}, {7, 6, -1}, {4, 6, -1}, {6, 5, -1}, {6, 7, -1}, {1, 1, -1}};
    for (const Case& c : cases) {
        CMathFloatMatrix target(c.rows, c.columns);
        // FillBand draws from −2 to 2, so −5 can't be mistaken for a band value.
        std::fill(target.data, target.data + c.rows * c.columns, -5.0f);
        EXPECT_EQ(S.ToBandStorage(target), c.result) << c.rows << " × " << c.columns;
        if (c.result != 0) {
            EXPECT_TRUE(std::all_of(target.data, target.data + c.rows * c.columns, [](float v) { return v == -5.0f; }))
                << "a refused target stays untouched";
            // The loops below index a full 6 × 6 target and would run past the end of a smaller
            // one.
            continue;
        }
        // Band element (i, j) at row sub + super + i − j; the fill-in rows are not written.
        for (int j = 0; j < 6; ++j)
            for (int r = 0; r < 6; ++r) {
                // Solves r = 3 + i − j for i: storage row 3 holds the diagonal, row 2 the
                // superdiagonal and row 5 the second subdiagonal. At r = 2, j = 0 this gives i =
                // −1, a corner cell with no matrix element, which is left unchecked.
                const int i = r - 3 + j;
                const float value = target.data[r + j * 6];
                if (r < 2) {
                    EXPECT_EQ(value, -5.0f) << "fill-in row " << r;
                } else if (i >= 0 && i < 6) {
                    EXPECT_EQ(value, S.GetElement(i, j)) << i << ", " << j;
                }
            }
    }
}

TEST(CMathFloatBandMatrix, ProductsEqualTheDenseProductsBitForBit)
{
    std::mt19937 rng(11);
    struct Case {
        int m, k, n, subA, superA, subB, superB;
    };
    // The cases cover rectangular operands, bands on one side only, and a purely diagonal factor.
    const Case cases[] = {{7, 9, 9, 0, 2, 0, 2}, {9, 9, 7, 2, 1, 1, 1}, {5, 5, 5, 0, 0, 3, 3}, {6, 8, 8, 1, 3, 2, 0}};
    for (const Case& c : cases) {
        CMathFloatBandMatrix A(c.m, c.k, c.subA, c.superA), B(c.k, c.n, c.subB, c.superB);
        FillBand(A, rng);
        FillBand(B, rng);
        CMathFloatBandMatrix AB;
        AB.Multiply(A, B);
        EXPECT_EQ(AB.rows, c.m);
        EXPECT_EQ(AB.columns, c.n);
        // Band widths add up in a product: the second case gives 2 + 1 = 3 sub- and 1 + 1 = 2
        // superdiagonals.
        EXPECT_EQ(AB.subdiagonals, c.subA + c.subB);
        EXPECT_EQ(AB.superdiagonals, c.superA + c.superB);
        for (int i = 0; i < c.m; ++i)
            for (int j = 0; j < c.n; ++j)
                EXPECT_EQ(AB.GetElement(i, j), DenseProductElement(A, B, i, j, false)) << i << ", " << j;

        // Aᵀ · C with C of A's row count.
        CMathFloatBandMatrix C(c.m, c.n, c.subB, c.superB);
        FillBand(C, rng);
        CMathFloatBandMatrix AtC;
        AtC.MultiplyTransposed(A, C);
        EXPECT_EQ(AtC.rows, c.k);
        // Transposing A swaps its two widths before they are added, so the second case gives 1 + 1
        // = 2 subdiagonals and 2 + 1 = 3 superdiagonals.
        EXPECT_EQ(AtC.subdiagonals, c.superA + c.subB);
        EXPECT_EQ(AtC.superdiagonals, c.subA + c.superB);
        for (int i = 0; i < c.k; ++i)
            for (int j = 0; j < c.n; ++j)
                EXPECT_EQ(AtC.GetElement(i, j), DenseProductElement(A, C, i, j, true)) << i << ", " << j;
    }
    // An operand may be the result itself.
    CMathFloatBandMatrix S(5, 5, 1, 1);
    FillBand(S, rng);
    // The reference needs the operand as it was, since the next call replaces S with a wider
    // matrix.
    const CMathFloatBandMatrix copy = S;
    S.MultiplyTransposed(S, S);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ(S.GetElement(i, j), DenseProductElement(copy, copy, i, j, true));
}

TEST(CMathFloatBandMatrix, WeightedSumSolvesThroughBandStorage)
{
    // (0.25·T + 0.75·P)·x = b for a tridiagonal T and a pentadiagonal P, both
    // diagonally dominant; the solution is checked against the dense product.
    const int n = 12;
    CMathFloatBandMatrix T(n, n, 1, 1), P(n, n, 2, 2);
    std::mt19937 rng(3);
    FillBand(T, rng);
    FillBand(P, rng);
    // Off-diagonal entries are at most 2 in size. A row of T has up to two of them, sum 4, against
    // a diagonal of at least 6 − 2 = 4; a row of P has up to four, sum 8, against at least 10 − 2
    // = 8.
    for (int i = 0; i < n; ++i) {
        T.At(i, i) += 6.0f;
        P.At(i, i) += 10.0f;
    }
    CMathFloatBandMatrix M;
    // The result takes the wider band of the two, and T counts as zero on the outer diagonals.
    M.SetWeightedSum(0.25f, T, 0.75f, P);
    EXPECT_EQ(M.subdiagonals, 2);
    EXPECT_EQ(M.superdiagonals, 2);
    CMathFloatMatrix storage(2 * 2 + 2 + 1, n);
    ASSERT_EQ(M.ToBandStorage(storage), 0);
    CMathFloatMatrix B(n, 1);
    for (int i = 0; i < n; ++i)
        B.data[i] = static_cast<float>(i % 4) - 1.0f;
    // SolveBand replaces the right-hand side in B with the solution, so b is copied first for the
    // comparison.
    const std::vector<float> b(B.data, B.data + n);
    ASSERT_EQ(storage.SolveBand(&B, 2, 2), 0);
    for (int i = 0; i < n; ++i) {
        float sum = 0.0f;
        // The matrix is rebuilt from T and P, not read from M, so an error in the weighted sum
        // shows up here as well.
        for (int j = 0; j < n; ++j)
            sum += (0.25f * T.GetElement(i, j) + 0.75f * P.GetElement(i, j)) * B.data[j];
        EXPECT_NEAR(sum, b[static_cast<size_t>(i)], 1e-5f) << "row " << i;
    }
}
