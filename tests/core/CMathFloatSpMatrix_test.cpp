/*
 * Checks the sparse matrix, whose rows are ordered maps from column to value, and the sparse
 * solver that a vector runs on it. Most solver tests build a grid system, solve it into a separate
 * vector and then look at the residual or compare two solutions exactly. The length of the
 * right-hand side sets the size of the system, and the receiver of the call takes the solution. A
 * failed solve returns -1 and must leave that vector as it was, which the tests detect with the
 * marker value 42.
 */
#include "core/CMathFloatSpMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "core/CMathFloatVector.h"
#include "core/CORVAMonitor.h"
#include "platform/testing/TestDoubles.h"
#include "support/LogCapture.h"

namespace {

using orvena::test::LogCapture;

// 5-point Laplacian of a side × side grid plus a one-sided convection term, so
// the matrix is unsymmetric like the fairing systems; diagonally dominant.
void BuildGridSystem(int side, CMathFloatSpMatrix& a, CMathFloatVector& b)
{
    // Cells are numbered line by line: on a 4 x 4 grid, cell (1, 2) becomes unknown 1 + 2 * 4 = 9.
    auto id = [side](int x, int y) { return x + y * side; };
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            int r = id(x, y);
            auto& row = a.rows[r];
            // An absent map entry starts at zero, so += creates it. The neighbours add up to at
            // most 1.3 + 0.7 + 1 + 1 = 4, below the 4.5 on the diagonal. Cells on the border have
            // fewer neighbours and are more dominant still.
            row[r] += 4.5f;
            if (x > 0)
                row[id(x - 1, y)] += -1.3f;
            if (x + 1 < side)
                row[id(x + 1, y)] += -0.7f;
            if (y > 0)
                row[id(x, y - 1)] += -1.0f;
            if (y + 1 < side)
                row[id(x, y + 1)] += -1.0f;
            b.data[r] = std::sin(0.1f * static_cast<float>(r)) + 0.5f;
        }
}

// Largest |A x - b| / max |b|, in double.
double RelativeResidual(const CMathFloatSpMatrix& a, const CMathFloatVector& x, const CMathFloatVector& b)
{
    double worst = 0.0, scale = 0.0;
    for (int i = 0; i < b.length; ++i) {
        // Starting from -b leaves A x - b in s after the loop. Only the first b.length rows are
        // visited, the same rows the solver uses.
        double s = -static_cast<double>(b.data[i]);
        for (const auto& [j, v] : a.rows[i])
            s += static_cast<double>(v) * x.data[j];
        worst = std::max(worst, std::fabs(s));
        scale = std::max(scale, std::fabs(static_cast<double>(b.data[i])));
    }
    // The lower bound avoids a division by zero when b is all zero.
    return worst / std::max(scale, 1e-30);
}

void FillWith(CMathFloatVector& v, float value)
{
    for (int i = 0; i < v.length; ++i)
        v.data[i] = value;
}

}   // namespace

TEST(CMathFloatSpMatrix, ConstructionGivesEmptyRows)
{
    CMathFloatSpMatrix a(4);
    ASSERT_EQ(a.rows.size(), 4u);
    for (const auto& row : a.rows)
        EXPECT_TRUE(row.empty());
    CMathFloatSpMatrix none(0);
    EXPECT_TRUE(none.rows.empty());
}

TEST(CMathFloatSpMatrix, DumpListsEntriesByRowAndColumn)
{
    LogCapture log;
    CMathFloatSpMatrix a(2);
    a.m_pMonitor = log.Monitor();
    // Inserted out of column order on purpose: the output must still be sorted. Column 3 in a
    // matrix of two rows shows that storing an entry does not limit its column.
    a.rows[1][3] = 2.0f;
    a.rows[1][0] = -1.0f;
    a.rows[0][1] = 0.0f;   // stored although zero
    a.Dump("S");
    EXPECT_EQ(log.Text(), "\nElements of Matrix S:\n0/1: 0.00000000\n1/0: -1.00000000\n1/3: 2.00000000\n");
}

TEST(CMathFloatSpMatrixSolve, OneByOne)
{
    CMathFloatSpMatrix a(1);
    a.rows[0][0] = 4.0f;
    CMathFloatVector b(1), x(1);
    b.data[0] = 2.0f;
    // The last argument switches the progress texts off. The single equation is 4 x = 2.
    EXPECT_EQ(x.SolveSparse(&a, &b, true), 0);
    EXPECT_FLOAT_EQ(x.data[0], 0.5f);
}

TEST(CMathFloatSpMatrixSolve, DiagonalMatrix)
{
    const int n = 6;
    CMathFloatSpMatrix a(n);
    CMathFloatVector b(n), x(n);
    for (int i = 0; i < n; ++i) {
        // The signs alternate, giving 2, -1, 6, -2, 10, -3, so the solver cannot count on a
        // positive diagonal.
        a.rows[i][i] = static_cast<float>(i + 1) * (i % 2 ? -0.5f : 2.0f);
        b.data[i] = static_cast<float>(3 * i - 4);
    }
    ASSERT_EQ(x.SolveSparse(&a, &b, true), 0);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(x.data[i], b.data[i] / a.rows[i][i], 1e-6f);
}

TEST(CMathFloatSpMatrixSolve, InsertionOrderDoesNotMatter)
{
    const int side = 6, n = side * side;
    CMathFloatSpMatrix ascending(n), descending(n);
    CMathFloatVector b(n), b2(n);
    BuildGridSystem(side, ascending, b);
    BuildGridSystem(side, descending, b2);   // fills b2 the same
    // Rebuild every row of the second matrix from the highest column down.
    for (auto& row : descending.rows) {
        // The entries are copied out before the row is cleared, because clearing ends the life of
        // the map nodes the iterators point to.
        std::vector<std::pair<int, float>> entries(row.rbegin(), row.rend());
        row.clear();
        for (const auto& [j, v] : entries)
            row[j] = v;
    }
    CMathFloatVector x1(n), x2(n);
    ASSERT_EQ(x1.SolveSparse(&ascending, &b, true), 0);
    ASSERT_EQ(x2.SolveSparse(&descending, &b, true), 0);
    // Exact equality is intended: both matrices hold the same entries, so the solver should do the
    // same arithmetic on them.
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(x1.data[i], x2.data[i]);
}

TEST(CMathFloatSpMatrixSolve, GridSystemResidual)
{
    const int side = 40, n = side * side;
    CMathFloatSpMatrix a(n);
    CMathFloatVector b(n), x(n);
    BuildGridSystem(side, a, b);
    ASSERT_EQ(x.SolveSparse(&a, &b, true), 0);
    // The residual is formed from a and b after the solve, without copies, so this check relies on
    // SolveSparse leaving both unchanged.
    EXPECT_LT(RelativeResidual(a, x, b), 1e-5);
}

TEST(CMathFloatSpMatrixSolve, RowsBeyondTheRightHandSideAreIgnored)
{
    const int side = 5, n = side * side;
    CMathFloatSpMatrix a(n + 3);
    CMathFloatVector b(n);
    CMathFloatSpMatrix exact(n);
    CMathFloatVector bExact(n);
    BuildGridSystem(side, exact, bExact);
    for (int i = 0; i < n; ++i)
        a.rows[i] = exact.rows[i];
    // Extra rows, even with columns outside the system, are never read.
    a.rows[n][n + 2] = 1.0f;
    // A column of -4 makes the solve fail when it stands in a row that belongs to the system, so
    // success here shows that the row is skipped.
    a.rows[n + 1][-4] = 7.0f;
    // The result vector is longer than the system too. The marker shows how far the solver writes.
    CMathFloatVector x(n + 2), xExact(n);
    FillWith(x, 42.0f);
    ASSERT_EQ(x.SolveSparse(&a, &bExact, true), 0);
    ASSERT_EQ(xExact.SolveSparse(&exact, &bExact, true), 0);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(x.data[i], xExact.data[i]);
    // Elements past n stay as they were.
    EXPECT_EQ(x.data[n], 42.0f);
    EXPECT_EQ(x.data[n + 1], 42.0f);
}

TEST(CMathFloatSpMatrixSolve, QuietWritesNothingAndVerboseWritesFiveTexts)
{
    const int side = 8, n = side * side;
    CMathFloatSpMatrix a(n);
    CMathFloatVector b(n);
    BuildGridSystem(side, a, b);

    {
        // Each half has its own capture, so the text of one solve cannot leak into the check of
        // the other.
        LogCapture log;
        CMathFloatVector x(n);
        x.m_pMonitor = log.Monitor();
        ASSERT_EQ(x.SolveSparse(&a, &b, true), 0);
        EXPECT_EQ(log.Text(), "");
    }
    {
        LogCapture log;
        CMathFloatVector x(n);
        x.m_pMonitor = log.Monitor();
        ASSERT_EQ(x.SolveSparse(&a, &b, false), 0);
        // The figures are the solver's own; only their presence and the order are fixed.
        static const std::regex expected(
            "\nReordering completed \\.\\.\\. "
            "\nNumber of nonzeros in factors = [0-9]+"
            "\nNumber of factorization MFLOPS = [0-9]+"
            "\nFactorization completed \\.\\.\\. "
            "\nSolve completed \\.\\.\\. \n");
        // regex_match must cover the whole text, so an additional message fails as well as an
        // absent one.
        EXPECT_TRUE(std::regex_match(log.Text(), expected)) << log.Text();
    }
}

// Every failure: result -1, the vector keeps its contents, no NaN anywhere.
TEST(CMathFloatSpMatrixSolve, FailuresLeaveTheVectorUnchanged)
{
    // Each case starts from the same solvable grid system and spoils a single thing, so the
    // failure can be put down to that change.
    struct Case {
        const char* name;
        std::function<void(CMathFloatSpMatrix&, CMathFloatVector&)> spoil;
        int resultLength;
    };
    constexpr int side = 4, n = side * side;
    const Case cases[] = {
        {"row repeated (numerically singular)", [](CMathFloatSpMatrix& a, CMathFloatVector&) { a.rows[5] = a.rows[4]; },
         n},
        {"zero column",
         [](CMathFloatSpMatrix& a, CMathFloatVector&) {
             // Only entries that are already stored become zero. The pattern of the matrix stays
             // intact, so the solver meets the singularity in the numbers and not in the
             // structure.
             for (auto& row : a.rows)
                 if (row.count(3))
                     row[3] = 0.0f;
         },
         n},
        {"row without entries", [](CMathFloatSpMatrix& a, CMathFloatVector&) { a.rows[7].clear(); }, n},
        {"column beyond the system", [&](CMathFloatSpMatrix& a, CMathFloatVector&) { a.rows[2][n] = 1.0f; }, n},
        {"negative column", [](CMathFloatSpMatrix& a, CMathFloatVector&) { a.rows[2][-1] = 1.0f; }, n},
        {"NaN entry",
         [](CMathFloatSpMatrix& a, CMathFloatVector&) { a.rows[3][3] = std::numeric_limits<float>::quiet_NaN(); }, n},
        {"infinite right-hand side",
         [](CMathFloatSpMatrix&, CMathFloatVector& b) { b.data[0] = std::numeric_limits<float>::infinity(); }, n},
        {"matrix with fewer rows than b", [](CMathFloatSpMatrix& a, CMathFloatVector&) { a.rows.pop_back(); }, n},
        {"result vector too short", [](CMathFloatSpMatrix&, CMathFloatVector&) {}, n - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMathFloatSpMatrix a(n);
        CMathFloatVector b(n);
        BuildGridSystem(side, a, b);
        c.spoil(a, b);
        // For the last case the system itself is fine, and only this length, 15 for 16 unknowns,
        // makes the call fail.
        CMathFloatVector x(c.resultLength);
        FillWith(x, 42.0f);
        EXPECT_EQ(x.SolveSparse(&a, &b, true), -1);
        for (int i = 0; i < x.length; ++i)
            EXPECT_EQ(x.data[i], 42.0f) << "element " << i;
    }

    CMathFloatSpMatrix a(0);
    CMathFloatVector empty(0), x(1);
    x.data[0] = 42.0f;
    // An empty system counts as a failure too, even though it has no equation that could be
    // violated.
    EXPECT_EQ(x.SolveSparse(&a, &empty, false), -1);
    EXPECT_EQ(x.data[0], 42.0f);
}
