/*
 * Checks the LU factorisation by solving with it and multiplying the solution back with a dense
 * copy of the matrix. Each test builds such a matrix, creates the factorisation for its size,
 * attaches the matrix as a column source and only then factorises and solves. The helpers use
 * 0-based indices while the factorisation counts from 1, and the conversion happens in the column
 * source and in the residual check. Random matrices come from fixed seeds, so a failure can be
 * repeated.
 */
#include "fitting/lp/CORVALUFactorization.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>
#include <vector>

namespace {

// A dense n × n matrix (row-major, 0-based) handed to the factorisation column by column.
struct Dense {
    int n = 0;
    std::vector<double> a;
    double& At(int i, int j) { return a[static_cast<size_t>(i) * n + j]; }
    double At(int i, int j) const { return a[static_cast<size_t>(i) * n + j]; }
};

Dense Zero(int n) { return Dense{n, std::vector<double>(static_cast<size_t>(n) * n, 0.0)}; }

// The callback gets a 1-based column number and fills both arrays from slot 1, leaving slot 0
// alone. A column (0, 5, 3) gives count 2, indices 2 and 3, and values 5 and 3; an empty column
// gives 0. The matrix is captured by reference, so it must outlive every Factorize call.
void Attach(CORVALUFactorization& lu, const Dense& d)
{
    lu.columnSource = [&d](int column, int* indices, double* values) {
        int count = 0;
        for (int i = 0; i < d.n; ++i) {
            if (d.At(i, column - 1) == 0.0)
                continue;
            ++count;
            indices[count] = i + 1;
            values[count] = d.At(i, column - 1);
        }
        return count;
    };
}

Dense RandomSparse(std::mt19937& rng, int n, double density)
{
    Dense d = Zero(n);
    std::uniform_real_distribution<double> value(-1.0, 1.0), unit(0.0, 1.0);
    std::vector<int> perm(n);
    std::iota(perm.begin(), perm.end(), 0);
    std::shuffle(perm.begin(), perm.end(), rng);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            if (unit(rng) < density)
                d.At(i, j) = value(rng);
        // Written after the random entries of the row, so it replaces whatever fell on that place.
        // The permutation gives each row and each column one entry of at least 2, whatever the
        // density.
        d.At(i, perm[i]) = 2.0 + unit(rng);   // a permuted dominant entry keeps it regular
    }
    return d;
}

// Largest |B·x − b| (or Bᵀ) after the solve, for b with entries in [−1, 1].
double SolveResidual(CORVALUFactorization& lu, const Dense& d, bool transposed, std::mt19937& rng)
{
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    const int n = d.n;
    // Slot 0 is unused padding for the 1-based solver. Solve works in place, so x goes in as the
    // right-hand side and comes out as the solution, and b keeps the original for the comparison.
    std::vector<double> b(n + 1, 0.0), x(n + 1, 0.0);
    for (int i = 1; i <= n; ++i)
        b[i] = x[i] = value(rng);
    lu.Solve(transposed, x.data());
    double worst = 0.0;
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        for (int j = 0; j < n; ++j)
            sum += (transposed ? d.At(j, i) : d.At(i, j)) * x[j + 1];
        worst = std::max(worst, std::fabs(sum - b[i + 1]));
    }
    return worst;
}

TEST(LUFactorizationTest, SolvesReproduceTheRightHandSide)
{
    struct Case {
        int n;
        double density;
    };
    // The sizes run from a single element through sparse matrices to a full one of order 60.
    const Case cases[] = {{1, 1.0}, {5, 0.5}, {40, 0.1}, {120, 0.03}, {60, 1.0}};
    std::mt19937 rng(3u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        for (int trial = 0; trial < 5; ++trial) {
            const Dense d = RandomSparse(rng, c.n, c.density);
            CORVALUFactorization lu;
            ASSERT_EQ(lu.Create(c.n), 0);
            Attach(lu, d);
            ASSERT_EQ(lu.Factorize(), 0);
            EXPECT_EQ(lu.valid, 1);
            EXPECT_LE(SolveResidual(lu, d, false, rng), 1e-10);
            EXPECT_LE(SolveResidual(lu, d, true, rng), 1e-10);
        }
    }
}

TEST(LUFactorizationTest, PermutationsFactoriseThroughSingletons)
{
    std::mt19937 rng(4u);
    for (int n : {1, 2, 7, 50}) {
        for (bool identity : {true, false}) {
            std::vector<int> perm(n);
            std::iota(perm.begin(), perm.end(), 0);
            if (!identity)
                std::shuffle(perm.begin(), perm.end(), rng);
            Dense d = Zero(n);
            for (int i = 0; i < n; ++i)
                d.At(i, perm[i]) = identity ? 1.0 : -2.0;
            CORVALUFactorization lu;
            ASSERT_EQ(lu.Create(n), 0);
            Attach(lu, d);
            ASSERT_EQ(lu.Factorize(), 0);
            // With one entry per row and column every pivot is a singleton. Nothing is eliminated
            // and nothing remains beside the pivots, so both counts stay zero. Dividing by 1 or -2
            // is exact in binary, which allows the tight bound below.
            EXPECT_EQ(lu.fCount, 0);
            EXPECT_EQ(lu.vCount, 0);
            EXPECT_LE(SolveResidual(lu, d, false, rng), 1e-15);
            EXPECT_LE(SolveResidual(lu, d, true, rng), 1e-15);
        }
    }
}

TEST(LUFactorizationTest, SingularMatricesFail)
{
    // An empty column, two equal columns, an all-zero matrix.
    Dense empty = Zero(3);
    // Column 2 of this matrix gets no entry at all. In the next one, columns 0 and 2 are both (1,
    // 2, 3), so the dependency only shows during elimination.
    empty.At(0, 0) = empty.At(1, 1) = 1.0;
    empty.At(2, 0) = 1.0;
    Dense twins = Zero(3);
    for (int i = 0; i < 3; ++i)
        twins.At(i, 0) = twins.At(i, 2) = i + 1.0;
    twins.At(1, 1) = 4.0;
    const Dense zero = Zero(4);
    for (const Dense* d : std::vector<const Dense*>{&empty, &twins, &zero}) {
        CORVALUFactorization lu;
        ASSERT_EQ(lu.Create(d->n), 0);
        Attach(lu, *d);
        EXPECT_EQ(lu.Factorize(), -1);
        EXPECT_EQ(lu.valid, 0);
    }
    CORVALUFactorization lu;
    // Order zero is refused on creation, before any column source is needed.
    EXPECT_EQ(lu.Create(0), -1);
}

TEST(LUFactorizationTest, ThresholdSkipsSmallNonSingletonEntries)
{
    struct Case {
        const char* name;
        std::vector<double> a;   // 2 × 2, row-major
        double tolerance;
        int firstPivotRow;
        double firstPivot;
    };
    const Case cases[] = {
        // Column 2 is searched first; its 0.1 is below 0.7 of its row's largest entry: row 2 pivots first.
        {"small_entry_skipped", {1.0, 0.1, 1.0, 1.0}, 0.7, 2, 1.0},
        {"small_entry_taken_at_low_tolerance", {1.0, 0.1, 1.0, 1.0}, 0.01, 1, 0.1},
        // A column singleton is taken without a threshold test.
        {"singleton_taken_whatever_its_size", {1.0, 0.1, 1.0, 0.0}, 0.7, 1, 0.1},
    };
    std::mt19937 rng(5u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Dense d{2, c.a};
        CORVALUFactorization lu;
        ASSERT_EQ(lu.Create(2), 0);
        // The tolerance has to be in place before Factorize, which chooses the pivots.
        lu.pivotTolerance = c.tolerance;
        Attach(lu, d);
        ASSERT_EQ(lu.Factorize(), 0);
        // rowOrder is indexed by pivot position, but diagonal by row number, hence the nested
        // lookup. With the low tolerance the pivot is 0.1 in row 1, and eliminating row 2 leaves 1
        // - 1 / 0.1 = -9 as the second pivot.
        EXPECT_EQ(lu.rowOrder[1], c.firstPivotRow);
        EXPECT_EQ(lu.diagonal[lu.rowOrder[1]], c.firstPivot);
        EXPECT_LE(SolveResidual(lu, d, false, rng), 1e-14);
    }
}

TEST(LUFactorizationTest, SmallStoreDoublesAndStaysLarger)
{
    std::mt19937 rng(6u);
    const int n = 40;
    const Dense d = RandomSparse(rng, n, 1.0);
    CORVALUFactorization lu;
    ASSERT_EQ(lu.Create(n), 0);
    // For n = 40 the store starts at 5 · 50 = 250 places, far too few for about 1600 nonzero
    // entries, so Factorize has to enlarge it on the way.
    const int initial = lu.storageSize;
    ASSERT_EQ(initial, 5 * (n + 10));
    Attach(lu, d);
    ASSERT_EQ(lu.Factorize(), 0);
    const int grown = lu.storageSize;
    EXPECT_GE(grown, 2 * initial);
    EXPECT_LE(grown, CORVALUFactorization::DenseStorageLimit(n));
    EXPECT_LE(SolveResidual(lu, d, false, rng), 1e-10);
    // The second run on the same object must keep the enlarged store and still give a usable
    // factorisation, checked this time with the transposed system.
    ASSERT_EQ(lu.Factorize(), 0);
    EXPECT_GE(lu.storageSize, grown);
    EXPECT_LE(SolveResidual(lu, d, true, rng), 1e-10);
}

}   // namespace
