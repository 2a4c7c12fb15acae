/*
 * Builds small sparse systems as ordered row maps, compresses them and checks the non-pivoting
 * solver against a dense elimination in long double. Solvable systems must match that reference to
 * the last float place, while spoiled ones must be refused with the result array left as it was. A
 * last system with zeros on its diagonal shows the vector class's sparse solve succeeding where
 * the direct call refuses. Right sides and solutions are stored side after side throughout, so the
 * value of row r on side k sits at k * n + r.
 */
#include "core/SmallSparseLU.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/CMathFloatVector.h"
#include "support/CompressedRows.h"

namespace {

using orvena::core::SmallSparseFigures;
using orvena::core::SolveSmallSparse;
using orvena::test::CompressRows;

struct System {
    int n = 0;
    // One map per row, from column to value. The map keeps columns ascending and lets a builder
    // add to an entry several times.
    std::vector<std::map<int, double>> rows;
    std::vector<float> b;   // `sides` right sides one after another
    int sides = 1;
};

// The squared graph Laplacian of a side × side grid with uneven weights (a
// fairing system: symmetric pattern, unsymmetric values, two rings wide).
System SquaredGrid(int side, int sides)
{
    const int n = side * side;
    std::vector<std::map<int, double>> laplace(static_cast<size_t>(n));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int r = x + y * side;
            const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
            double total = 0.0;
            std::map<int, double> w;
            for (int k = 0; k < 4; ++k) {
                const int u = x + dx[k], v = y + dy[k];
                if (u < 0 || u >= side || v < 0 || v >= side)
                    continue;
                // The weight depends on the row and the direction, not on the pair of points, so
                // the entry from r to its neighbour differs from the one coming back. That makes
                // the values unsymmetric while the pattern stays symmetric.
                const double weight = 1.0 + 0.37 * std::sin(0.7 * r + 1.3 * k);
                w[u + v * side] = weight;
                total += weight;
            }
            // Boundary rows lean on fixed outside points: a stronger diagonal.
            laplace[static_cast<size_t>(r)][r] = 1.0 + (w.size() < 4 ? 0.5 : 0.0);
            // The weights are divided by their sum, so an inner row adds up to 0 and a boundary
            // row to 0.5. If every row added up to 0, a constant vector would be mapped to zero
            // and the system would be singular.
            for (const auto& [c, weight] : w)
                laplace[static_cast<size_t>(r)][c] -= weight / total;
        }
    System s;
    s.n = n;
    s.sides = sides;
    s.rows.assign(static_cast<size_t>(n), {});
    // Row r of the product gathers a * b over every intermediate point j. Several paths can end at
    // the same column, hence the +=. Far from the boundary a row gets 13 entries: the point
    // itself, 4 neighbours and 8 points two steps away.
    for (int r = 0; r < n; ++r)
        for (const auto& [j, a] : laplace[static_cast<size_t>(r)])
            for (const auto& [c, b] : laplace[static_cast<size_t>(j)])
                s.rows[static_cast<size_t>(r)][c] += a * b;
    for (int k = 0; k < sides; ++k)
        for (int r = 0; r < n; ++r)
            s.b.push_back(static_cast<float>(std::cos(0.05 * r + k) * (10.0 + k)));
    return s;
}

// A banded system whose entries above and below the diagonal sit at
// different places (the pattern is not symmetric).
System UnsymmetricPattern(int n)
{
    System s;
    s.n = n;
    s.rows.assign(static_cast<size_t>(n), {});
    for (int r = 0; r < n; ++r) {
        // The diagonal is at least 4.0 and the other entries of a row add up to at most 1 + 0.75 +
        // 0.5 = 2.25 in size, so elimination works without row exchanges.
        s.rows[static_cast<size_t>(r)][r] = 4.0 + 0.1 * (r % 5);
        if (r >= 1)
            s.rows[static_cast<size_t>(r)][r - 1] = -1.0;
        if (r + 3 < n)
            s.rows[static_cast<size_t>(r)][r + 3] = -0.75;
        // Only every fourth row reaches this far. In the system of 150, row 4 has an entry in
        // column 15, but row 15 has none in column 4.
        if (r % 4 == 0 && r + 11 < n)
            s.rows[static_cast<size_t>(r)][r + 11] = 0.5;
        s.b.push_back(static_cast<float>(r % 7) - 3.0f);
    }
    return s;
}

// Dense Gaussian elimination with partial pivoting in extended precision:
// the reference solution of each side.
std::vector<long double> DenseSolve(const System& s)
{
    const int n = s.n;
    std::vector<long double> solution;
    for (int side = 0; side < s.sides; ++side) {
        // Column n carries the right side, so row operations apply to it as well. Elimination
        // overwrites the matrix, which is why it is filled anew for each side.
        std::vector<std::vector<long double>> a(static_cast<size_t>(n), std::vector<long double>(n + 1, 0.0L));
        for (int r = 0; r < n; ++r) {
            for (const auto& [c, v] : s.rows[static_cast<size_t>(r)])
                a[static_cast<size_t>(r)][static_cast<size_t>(c)] = v;
            a[static_cast<size_t>(r)][static_cast<size_t>(n)] = s.b[static_cast<size_t>(side * n + r)];
        }
        for (int k = 0; k < n; ++k) {
            int pivot = k;
            for (int r = k + 1; r < n; ++r)
                if (std::fabs(a[static_cast<size_t>(r)][static_cast<size_t>(k)]) >
                    std::fabs(a[static_cast<size_t>(pivot)][static_cast<size_t>(k)]))
                    pivot = r;
            // Whole rows change places together with their right sides. The columns stay put, so
            // the solution needs no reordering afterwards.
            std::swap(a[static_cast<size_t>(k)], a[static_cast<size_t>(pivot)]);
            for (int r = k + 1; r < n; ++r) {
                // Needs a nonsingular system: the pivot is then nonzero, being the largest entry
                // left in the column.
                const long double f = a[static_cast<size_t>(r)][static_cast<size_t>(k)] /
                                      a[static_cast<size_t>(k)][static_cast<size_t>(k)];
                if (f == 0.0L)
                    continue;
                // Columns before k are already zero in both rows. The range includes n to update
                // the right side.
                for (int c = k; c <= n; ++c)
                    a[static_cast<size_t>(r)][static_cast<size_t>(c)] -=
                        f * a[static_cast<size_t>(k)][static_cast<size_t>(c)];
            }
        }
        std::vector<long double> x(static_cast<size_t>(n));
        // Back substitution goes from the last row up, as each row needs the unknowns after it.
        for (int r = n - 1; r >= 0; --r) {
            long double v = a[static_cast<size_t>(r)][static_cast<size_t>(n)];
            for (int c = r + 1; c < n; ++c)
                v -= a[static_cast<size_t>(r)][static_cast<size_t>(c)] * x[static_cast<size_t>(c)];
            x[static_cast<size_t>(r)] = v / a[static_cast<size_t>(r)][static_cast<size_t>(r)];
        }
        solution.insert(solution.end(), x.begin(), x.end());
    }
    return solution;
}

}   // namespace

// Solvable systems of a strong diagonal: the solver takes them, and every value
// is the float nearest the exact solution (within one unit of the last place,
// where the exact value lies near the middle between two floats).
TEST(SmallSparseLU, SolvesSystemsWithAStrongDiagonalToSinglePrecision)
{
    struct Case {
        std::string name;
        System system;
    };
    const Case cases[] = {
        {"one unknown",
         [] {
             System s;
             s.n = 1;
             s.rows = {{{0, 4.0}}};
             s.b = {2.0f};
             return s;
         }()},
        {"squared grid 3 x 3, one side", SquaredGrid(3, 1)},
        {"squared grid 14 x 14, three sides", SquaredGrid(14, 3)},
        {"unsymmetric pattern of 150", UnsymmetricPattern(150)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const System& s = c.system;
        std::vector<int> rowStart, columnIndex;
        std::vector<double> value;
        CompressRows(s.rows, rowStart, columnIndex, value);
        std::vector<float> x(s.b.size(), 42.0f);
        SmallSparseFigures figures;
        ASSERT_TRUE(SolveSmallSparse(s.n, rowStart.data(), columnIndex.data(), value.data(), s.b.data(), s.sides,
                                     x.data(), &figures));
        // L and U hold at least the matrix's entries (the diagonal once).
        EXPECT_GE(figures.factorEntries, static_cast<double>(value.size()));
        const std::vector<long double> exact = DenseSolve(s);
        for (size_t i = 0; i < x.size(); ++i) {
            const float nearest = static_cast<float>(exact[i]);
            // The tolerance is the distance from the nearest float to an adjacent one. For the
            // single unknown, 2 / 4 = 0.5, nextafter heads towards 2.0 and the allowed error is
            // one step, 2^-24.
            EXPECT_LE(std::fabs(x[i] - nearest), std::fabs(std::nextafter(nearest, 2.0f * nearest + 1.0f) - nearest))
                << "value " << i << ": " << x[i] << " against " << static_cast<double>(exact[i]);
        }
    }
}

// Systems it must hand back to a pivoting solver: false, the result untouched.
TEST(SmallSparseLU, RefusesWhatNeedsPivotingOrHasNoSolution)
{
    struct Case {
        std::string name;
        std::function<void(System&)> spoil;
    };
    // Each change is applied to a fresh system of 24 rows that is diagonally dominant until
    // spoiled. Valid columns are 0 to 23, so s.n and -1 lie just outside either end.
    const Case cases[] = {
        {"row repeated (singular)", [](System& s) { s.rows[5] = s.rows[4]; }},
        {"row without entries", [](System& s) { s.rows[7].clear(); }},
        {"column beyond the system", [](System& s) { s.rows[2][s.n] = 1.0; }},
        {"negative column", [](System& s) { s.rows[2][-1] = 1.0; }},
        {"NaN entry", [](System& s) { s.rows[3][3] = std::numeric_limits<double>::quiet_NaN(); }},
        {"infinite right side", [](System& s) { s.b[0] = std::numeric_limits<float>::infinity(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        System s = UnsymmetricPattern(24);
        c.spoil(s);
        std::vector<int> rowStart, columnIndex;
        std::vector<double> value;
        CompressRows(s.rows, rowStart, columnIndex, value);
        std::vector<float> x(s.b.size(), 42.0f);
        EXPECT_FALSE(SolveSmallSparse(s.n, rowStart.data(), columnIndex.data(), value.data(), s.b.data(), 1, x.data()));
        // The filler must survive in every element, so that a caller can pass the same array on to
        // another solver after a refusal.
        for (float v : x)
            EXPECT_EQ(v, 42.0f);
    }
}

// The sparse solve takes the pivoting solver where the diagonal one refuses:
// a system that needs row exchanges is still solved.
TEST(SmallSparseLU, SparseSolveFallsBackToPivotingWhereTheDiagonalFails)
{
    // [0 2 0; 1 0 0; 0 1 3] x = (4, 1, 8): x = (1, 2, 2).
    const std::vector<int> rowStart = {0, 1, 2, 4}, columnIndex = {1, 0, 1, 2};
    // Row 2 owns the last two values, 1 and 3. Rows 0 and 1 have no diagonal entry, so elimination
    // cannot start without exchanging them.
    const std::vector<double> value = {2.0, 1.0, 1.0, 3.0};
    CMathFloatVector b(3), x(3);
    b.data[0] = 4.0f;
    b.data[1] = 1.0f;
    b.data[2] = 8.0f;
    std::vector<float> untouched(3, 42.0f);
    // Establishes that the diagonal solver refuses this very system; the success below must
    // therefore come from pivoting.
    EXPECT_FALSE(SolveSmallSparse(3, rowStart.data(), columnIndex.data(), value.data(), b.data, 1, untouched.data()));
    ASSERT_EQ(x.SolveSparseRows(3, rowStart.data(), columnIndex.data(), value.data(), nullptr, &b, 1, true), 0);
    EXPECT_FLOAT_EQ(x.data[0], 1.0f);
    EXPECT_FLOAT_EQ(x.data[1], 2.0f);
    EXPECT_FLOAT_EQ(x.data[2], 2.0f);
}
