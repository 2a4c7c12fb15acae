#include "fitting/lp/CORVABaseMatrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// The basis held as dense columns (0-based rows), fed to the factorisation.
struct Columns {
    int m = 0;
    std::vector<std::vector<double>> c;   // c[j][i]
};

void Attach(CORVABaseMatrix& b, const Columns& cols)
{
    b.lu.columnSource = [&cols](int column, int* indices, double* values) {
        int count = 0;
        for (int i = 0; i < cols.m; ++i) {
            const double v = cols.c[column - 1][i];
            if (v == 0.0)
                continue;
            ++count;
            indices[count] = i + 1;
            values[count] = v;
        }
        return count;
    };
}

// Largest residual of FTRAN (B·x = b) and BTRAN (Bᵀ·x = b) for random b.
double Residual(CORVABaseMatrix& b, const Columns& cols, std::mt19937& rng)
{
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    const int m = cols.m;
    std::vector<double> rhs(m + 1, 0.0), x(m + 1, 0.0), y(m + 1, 0.0);
    for (int i = 1; i <= m; ++i)
        rhs[i] = x[i] = y[i] = value(rng);
    b.Ftran(x.data(), false);
    b.Btran(y.data());
    double worst = 0.0;
    for (int i = 0; i < m; ++i) {
        double bx = 0.0, bty = 0.0;
        for (int j = 0; j < m; ++j) {
            bx += cols.c[j][i] * x[j + 1];
            bty += cols.c[i][j] * y[j + 1];
        }
        worst = std::max({worst, std::fabs(bx - rhs[i + 1]), std::fabs(bty - rhs[i + 1])});
    }
    return worst;
}

Columns Identity(int m)
{
    Columns cols{m, std::vector<std::vector<double>>(m, std::vector<double>(m, 0.0))};
    for (int j = 0; j < m; ++j)
        cols.c[j][j] = 1.0;
    return cols;
}

// Replaces column j (1-based) by `column`: FTRAN with keep on it, then the update.
int Replace(CORVABaseMatrix& b, Columns& cols, int j, const std::vector<double>& column)
{
    std::vector<double> w(cols.m + 1, 0.0);
    for (int i = 0; i < cols.m; ++i)
        w[i + 1] = column[i];
    b.Ftran(w.data(), true);
    cols.c[j - 1] = column;
    return b.Update(j);
}

TEST(BaseMatrixTest, SolvesStayExactThroughFiftyUpdatesAndTheNextFails)
{
    std::mt19937 rng(7u);
    std::uniform_real_distribution<double> value(-1.0, 1.0), unit(0.0, 1.0);
    std::uniform_int_distribution<int> pick(1, 30);
    const int m = 30;
    Columns cols = Identity(m);
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < m; ++i)
            if (i != j && unit(rng) < 0.1)
                cols.c[j][i] = 0.3 * value(rng);
    CORVABaseMatrix b;
    ASSERT_EQ(b.Create(m), 0);
    Attach(b, cols);
    // Room for fifty updates, so that only the factor limit ends the sequence.
    b.lu.requestedSize = 20000;
    ASSERT_EQ(b.Factorize(), 0);
    EXPECT_LE(Residual(b, cols, rng), 1e-12);
    int updates = 0;
    while (b.etaCount < CORVABaseMatrix::kEtaCapacity && updates < 500) {
        const int j = pick(rng);
        // The old column plus a sparse perturbation keeps the basis well conditioned.
        std::vector<double> column = cols.c[j - 1];
        for (int i = 0; i < m; ++i)
            if (unit(rng) < 0.2)
                column[i] += 0.3 * value(rng);
        ASSERT_EQ(Replace(b, cols, j, column), 0) << "update " << updates << " request " << b.lu.requestedSize;
        ++updates;
        ASSERT_LE(Residual(b, cols, rng), 1e-10) << "after update " << updates;
    }
    ASSERT_EQ(b.etaCount, CORVABaseMatrix::kEtaCapacity);
    std::vector<double> column = cols.c[0];
    column[1] += 0.5;
    column[m - 1] += 0.5;
    EXPECT_EQ(Replace(b, cols, 1, column), -1);
    EXPECT_EQ(b.valid, 0);
    // A fresh factorisation brings it back.
    ASSERT_EQ(b.Factorize(), 0);
    EXPECT_EQ(b.etaCount, 0);
    EXPECT_LE(Residual(b, cols, rng), 1e-10);
}

TEST(BaseMatrixTest, SingularReplacementFails)
{
    // Column 3 of the identity replaced by e_1: the spike has no entry at or after position 3.
    const int m = 4;
    Columns cols = Identity(m);
    CORVABaseMatrix b;
    ASSERT_EQ(b.Create(m), 0);
    Attach(b, cols);
    ASSERT_EQ(b.Factorize(), 0);
    EXPECT_EQ(Replace(b, cols, 3, {1.0, 0.0, 0.0, 0.0}), -1);
    EXPECT_EQ(b.valid, 0);
    EXPECT_EQ(b.lu.valid, 0);
}

TEST(BaseMatrixTest, UpdateWithoutEliminationAddsNoFactor)
{
    std::mt19937 rng(8u);
    const int m = 5;
    Columns cols = Identity(m);
    CORVABaseMatrix b;
    ASSERT_EQ(b.Create(m), 0);
    Attach(b, cols);
    ASSERT_EQ(b.Factorize(), 0);
    // A column whose spike lies at and after the replaced position needs no row-eta factor.
    EXPECT_EQ(Replace(b, cols, 2, {0.0, 3.0, 0.0, 1.0, 0.0}), 0);
    EXPECT_EQ(b.etaCount, 0);
    EXPECT_LE(Residual(b, cols, rng), 1e-14);
    // One that reaches back above it adds one.
    EXPECT_EQ(Replace(b, cols, 4, {0.0, 1.0, 0.0, 2.0, 0.0}), 0);
    EXPECT_LE(Residual(b, cols, rng), 1e-14);
}

TEST(BaseMatrixTest, UpdatesGrowAFullStore)
{
    // Dense replacements on a small store: the update asks for a larger store or succeeds, never corrupts.
    std::mt19937 rng(9u);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    const int m = 20;
    Columns cols = Identity(m);
    CORVABaseMatrix b;
    ASSERT_EQ(b.Create(m), 0);
    Attach(b, cols);
    ASSERT_EQ(b.Factorize(), 0);
    const int initial = b.lu.storageSize;
    for (int round = 0; round < 40; ++round) {
        const int j = round % m + 1;
        std::vector<double> column(m);
        for (int i = 0; i < m; ++i)
            column[i] = 0.2 * value(rng);
        column[j - 1] = 3.0;
        if (Replace(b, cols, j, column) != 0) {
            ASSERT_EQ(b.valid, 0);
            ASSERT_EQ(b.Factorize(), 0);
        }
        ASSERT_LE(Residual(b, cols, rng), 1e-10) << "round " << round;
    }
    EXPECT_GT(b.lu.storageSize, initial);
}

}   // namespace

// The sparse BTRAN gives the full solve's values bit for bit, and its pattern
// holds every nonzero: on a slack basis with a few dense columns (the fits'
// LPs, sparse results) and on a dense random basis (the full-pass fallback),
// fresh and after updates.
TEST(BaseMatrixTest, SparseBtranMatchesTheFullSolve)
{
    struct Case {
        const char* name;
        int m, denseColumns;
        bool expectSparse;
    };
    const Case cases[] = {{"slack_basis_with_dense_columns", 400, 4, true}, {"dense_random_basis", 60, 60, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(11u);
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        std::uniform_int_distribution<int> pick(1, c.m);
        const int m = c.m;
        Columns cols = Identity(m);
        for (int j = 0; j < c.denseColumns; ++j) {
            const int col = (j * 37) % m;
            for (int i = 0; i < m; ++i)
                cols.c[col][i] = i == col ? 2.0 + value(rng) : 0.3 * value(rng);
        }
        CORVABaseMatrix b;
        ASSERT_EQ(b.Create(m), 0);
        Attach(b, cols);
        b.lu.requestedSize = 200000;
        ASSERT_EQ(b.Factorize(), 0);
        int sparseResults = 0, fullResults = 0;
        for (int round = 0; round < 4; ++round) {
            for (int p = 1; p <= m; ++p) {
                std::vector<double> full(m + 1, 0.0), sparse(m + 1, 0.0);
                full[p] = sparse[p] = 1.0;
                const int q = p % m + 1;   // a second nonzero every other row
                if (p % 2 == 0)
                    full[q] = sparse[q] = -0.5;
                std::vector<int> pattern = {p};
                if (p % 2 == 0)
                    pattern.push_back(q);
                b.Btran(full.data());
                const bool listed = b.BtranSparse(sparse.data(), pattern);
                for (int i = 1; i <= m; ++i)
                    ASSERT_EQ(std::memcmp(&full[i], &sparse[i], sizeof(double)), 0) << "p " << p << " i " << i;
                if (!listed) {
                    ++fullResults;
                    continue;
                }
                ++sparseResults;
                ASSERT_TRUE(std::is_sorted(pattern.begin(), pattern.end()));
                ASSERT_EQ(std::adjacent_find(pattern.begin(), pattern.end()), pattern.end());
                size_t nonzeros = 0;
                for (int i = 1; i <= m; ++i)
                    nonzeros += full[i] != 0.0;
                size_t listedNonzeros = 0;
                for (const int i : pattern)
                    listedNonzeros += full[i] != 0.0;
                ASSERT_EQ(listedNonzeros, nonzeros) << "p " << p;
            }
            // Replace a column by a perturbed one: the next round runs through the update file.
            const int j = pick(rng);
            std::vector<double> column = cols.c[j - 1];
            for (int i = 0; i < m; i += 7)
                column[i] += 0.2 * value(rng);
            ASSERT_EQ(Replace(b, cols, j, column), 0);
        }
        if (c.expectSparse) {
            EXPECT_EQ(fullResults, 0);
        } else {
            EXPECT_GT(fullResults, 0);
        }
        EXPECT_GT(sparseResults + fullResults, 0);
    }
}
