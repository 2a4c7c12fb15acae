/*
 * Tests the linear-program solver on small programs that can be checked by hand and on a random
 * one of a thousand rows. A program is held as plain rows with its counts; SolveProgram makes a
 * tableau of it, solves it with a fresh CSimplex and returns status, point and objective for
 * ExpectOutcome to compare. One table of cases serves both elimination modes, and the pivot-limit
 * test picks its degenerate case by index. Other tests call Solve directly, to see what becomes of
 * the tableau, of refused input and of the monitor's text.
 */
#include "fitting/CSimplex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/CMathFloatMatrix.h"
#include "core/CMathFloatVector.h"
#include "support/MonitorCapture.h"

namespace {

using Rows = std::vector<std::vector<float>>;

// Rows given as {b, t_1, ..., t_N}, row 0 the objective.
CMathFloatMatrix MakeTableau(const Rows& rows)
{
    // The size comes from the number of rows and the length of row 0, so there must be at least
    // one row and no row may be shorter than the first. Storage is column by column: entry (i, k)
    // is at i + k * r.
    const int r = static_cast<int>(rows.size());
    const int c = static_cast<int>(rows[0].size());
    CMathFloatMatrix t(r, c);
    for (int i = 0; i < r; ++i)
        for (int k = 0; k < c; ++k)
            t.data[i + k * r] = rows[static_cast<size_t>(i)][static_cast<size_t>(k)];
    return t;
}

// Undoes MakeTableau with the same column-major index, so that a tableau can be compared with
// plain rows by ==.
Rows ReadTableau(const CMathFloatMatrix& t)
{
    Rows rows(static_cast<size_t>(t.rows), std::vector<float>(static_cast<size_t>(t.columns)));
    for (int i = 0; i < t.rows; ++i)
        for (int k = 0; k < t.columns; ++k)
            rows[static_cast<size_t>(i)][static_cast<size_t>(k)] = t.data[i + k * t.rows];
    return rows;
}

// What one call of Solve gave back. Status 0 is a solution; the tests expect -1 for bad input, -2
// for an unbounded objective, -3 for constraints that exclude each other and -4 for a failed
// elimination.
struct Outcome {
    int status = 0;
    std::vector<float> x;
    float objective = 0.0f;
};

// A program to maximize. A <= row {b, t} stands for b + t·x >= 0, a >= row for b + t·x <= 0 and an
// equality row for b + t·x = 0; {4, -1, -2} as a >= row thus reads x1 + 2 x2 >= 4.
struct Program {
    Rows rows;
    // The first freeCount variables may be negative. Below the objective the rows stand in the
    // order <=, >=, =, and the last three counts must add up to the number of these rows, or Solve
    // returns -1.
    int freeCount, lessCount, greaterCount, equalCount;
};

// Builds a new tableau on each call, because Solve changes the one it is given; the same case can
// then be solved several times.
Outcome SolveProgram(const Program& p, float tolerance, bool regroup)
{
    CSimplex simplex;
    simplex.SetTolerance(tolerance);
    simplex.SetRegroupWhileEliminating(regroup);
    CMathFloatMatrix t = MakeTableau(p.rows);
    // Column 0 holds the right-hand sides, so there is one variable fewer than columns. Solve
    // refuses a vector of another length.
    CMathFloatVector x(t.columns - 1);
    Outcome o;
    o.status = simplex.Solve(t, p.freeCount, p.lessCount, p.greaterCount, p.equalCount, x, o.objective);
    o.x.assign(x.data, x.data + x.length);
    return o;
}

// The rows followed by `count` copies of `row`.
Rows WithRows(Rows rows, int count, const std::vector<float>& row)
{
    // Used for sixteen rows x / 1024 >= 1 at tolerance 0.01. One coefficient is about 0.00098,
    // below the tolerance, but the sixteen add up to 0.0156, above it.
    rows.insert(rows.end(), static_cast<size_t>(count), row);
    return rows;
}

// Filled by position in the table below, so the order of the fields matters. With a status other
// than 0, x and objective are what Solve leaves behind, not an optimum.
struct SolveCase {
    const char* name;
    Program program;
    float tolerance;
    int status;
    std::vector<float> x;
    float objective;
};

// The objective's constant is not part of the result: the first case maximizes 7 + 3 x1 + 2 x2 at
// (3, 1), and 3·3 + 2·1 = 11 is expected, not 18. The pivot-limit test takes entry 6 by index, so
// new cases belong after it. In the two cases on phase 1 and the tolerance the row reads 5e-5 x >=
// 5e-5: x = 0 misses it by 5e-5, which is accepted under 1e-4, while under 1e-6 x must go to 1.
const SolveCase kCases[] = {
    {"inequalities only", {{{7, 3, 2}, {4, -1, -1}, {6, -1, -3}, {3, -1, 0}}, 0, 3, 0, 0}, 1e-4f, 0, {3, 1}, 11},
    {"two >= rows need phase 1", {{{0, -1, -1}, {4, -1, -2}, {6, -3, -1}}, 0, 0, 2, 0}, 1e-4f, 0, {1.6f, 1.2f}, -2.8f},
    {"an equality row",
     {{{0, 1, 2, 3}, {5, 0, -1, 0}, {4, 0, 0, -1}, {10, -1, -1, -1}}, 0, 2, 0, 1},
     1e-4f,
     0,
     {1, 5, 4},
     23},
    {"a free variable; a negative right-hand side turned over",
     {{{5, 0, -1}, {1, -1, 1}, {-3, 1, 1}}, 1, 2, 0, 0},
     1e-4f,
     0,
     {2, 1},
     -1},
    {"two free variables beside an equality row: the objective is that of x",
     {{{0, 1, 1, -1, -2, -1}, {1, -1, 0, 1, 0, 0}, {2, 0, -1, 0, 1, 0}, {6, 0, 0, -1, -1, -1}, {1, 0, 0, 1, 0, -1}},
      2,
      3,
      0,
      1},
     1e-4f,
     0,
     {1, 2, 0, 0, 1},
     2},
    {"a free variable on a >= row", {{{0, 0, -1}, {-1, 1, -1}, {3, -1, -1}}, 1, 0, 2, 0}, 1e-4f, 0, {2, 1}, -1},
    // Ties at ratio zero on every step: the largest-coefficient rule cycles
    // on this program when the first tied row is taken.
    {"degenerate ties broken by the following columns",
     {{{0, 0.75f, -20, 0.5f, -6}, {0, -0.25f, 8, 1, -9}, {0, -0.5f, 12, 0.5f, -3}, {1, 0, 0, -1, 0}}, 0, 3, 0, 0},
     1e-4f,
     0,
     {1, 0, 1, 0},
     1.25f},
    // Phase 1 ends at once with the artificial basic at level zero; left
    // there, phase 2 would find the program unbounded.
    {"an equality artificial at level zero is pivoted out",
     {{{0, 1, 2}, {2, -1, 0}, {0, 1, 1}}, 0, 1, 0, 1},
     1e-4f,
     0,
     {0, 0},
     0},
    {"phase 2 takes a coefficient below the tolerance", {{{0, 1e-5f}, {3, -1}}, 0, 1, 0, 0}, 1e-4f, 0, {3}, 3e-5f},
    {"phase 1 stops at the tolerance", {{{0, -1}, {5e-5f, -5e-5f}}, 0, 0, 1, 0}, 1e-4f, 0, {0}, 0},
    {"a smaller tolerance lets phase 1 go on", {{{0, -1}, {5e-5f, -5e-5f}}, 0, 0, 1, 0}, 1e-6f, 0, {1}, -1},
    {"an enclosing-circle step on four points",
     {{{0, 0, 0, -1}, {1, -1, 0, -1}, {1, 1, 0, -1}, {1, 0, -1, -1}, {1, 0, 1, -1}}, 2, 0, 4, 0},
     1e-4f,
     0,
     {0, 0, 1},
     -1},
    // A variable of a far larger unit than the tolerance's (a volume among
    // lengths): every entry of its column is below the tolerance in
    // magnitude, and its rows still limit it.
    {"phase 2 limits a column of entries below the tolerance",
     {{{0, 1}, {1, -1.0f / 1024}}, 0, 1, 0, 0},
     0.01f,
     0,
     {1024},
     1024},
    {"phase 1 limits a column of entries below the tolerance",
     {WithRows({{0, -1}}, 16, {1, -1.0f / 1024}), 0, 0, 16, 0},
     0.01f,
     0,
     {1024},
     -1024},
    {"unbounded: entries below the resolution of floats limit nothing",
     {{{0, 1}, {1, -1e-8f}}, 0, 1, 0, 0},
     0.01f,
     -2,
     {0},
     0},
    {"unbounded: the basis where it stopped", {{{0, 1, 0}, {1, -1, 1}}, 0, 1, 0, 0}, 1e-4f, -2, {1, 0}, 1},
    {"unbounded after phase 1", {{{0, 1}, {1, -1}}, 0, 0, 1, 0}, 1e-4f, -2, {1}, 1},
    {"infeasible: the basis where it stopped", {{{0, 1}, {1, -1}, {2, -1}}, 0, 1, 1, 0}, 1e-4f, -3, {1}, 1},
};

// The bound of 1e-4 is absolute. At 1024 the next float below is 6e-5 away, so that result may be
// off by a single step; the objective 3e-5 is within the bound of zero, so in that case x = 3 is
// what tells.
void ExpectOutcome(const Outcome& o, int status, const std::vector<float>& x, float objective, const std::string& name)
{
    EXPECT_EQ(o.status, status) << name;
    // The loop below indexes o.x by the size of x, so a mismatch has to end here. ASSERT leaves
    // this function only, and the caller goes on with its next case.
    ASSERT_EQ(o.x.size(), x.size()) << name;
    for (size_t k = 0; k < x.size(); ++k)
        EXPECT_NEAR(o.x[k], x[k], 1e-4f) << name << ", x[" << k << "]";
    EXPECT_NEAR(o.objective, objective, 1e-4f) << name;
}

}   // namespace

TEST(CSimplex, SolvesSmallPrograms)
{
    for (const SolveCase& c : kCases)
        ExpectOutcome(SolveProgram(c.program, c.tolerance, false), c.status, c.x, c.objective, c.name);
}

TEST(CSimplex, RegroupingWhileEliminatingGivesTheSameResults)
{
    for (const SolveCase& c : kCases) {
        // The plain mode is the reference, tied to the table by the test before. Where no solution
        // exists, both modes must also stop at the same point.
        const Outcome a = SolveProgram(c.program, c.tolerance, false);
        ExpectOutcome(SolveProgram(c.program, c.tolerance, true), a.status, a.x, a.objective, c.name);
    }
}

// min x1 + x2 over a thousand random rows a x1 + b x2 >= c: phase 1 takes
// about a thousand exchange steps over all rows. The optimum is checked
// against the best feasible vertex of all pairs of rows and axes.
TEST(CSimplex, AThousandGreaterRowsReachTheOptimum)
{
    constexpr int n = 1000;
    std::mt19937 random(7u);
    // Values from 0.1 up keep the crossings of a row with the axes finite and above zero: c / a
    // lies between 0.1 and 10.
    std::uniform_real_distribution<float> coefficient(0.1f, 1.0f);
    std::vector<float> a(n), b(n), c(n);
    // Solve maximizes, so the smallest x1 + x2 is found as the largest -x1 - x2; the check of the
    // objective turns the sign back.
    Rows rows{{0, -1, -1}};
    for (int i = 0; i < n; ++i) {
        a[i] = coefficient(random);
        b[i] = coefficient(random);
        c[i] = coefficient(random);
        rows.push_back({c[i], -a[i], -b[i]});
    }
    // The slack lets a vertex pass the rows it was computed from, which it meets only up to
    // rounding. An exact comparison could throw out the true optimum.
    auto feasible = [&](double x, double y) {
        if (x < -1e-9 || y < -1e-9)
            return false;
        for (int i = 0; i < n; ++i)
            if (a[i] * x + b[i] * y < c[i] - 1e-6)
                return false;
        return true;
    };
    double best = INFINITY;
    for (int i = 0; i < n; ++i) {
        // The crossings of row i with the two axes. Since c / a is above zero, x == 0.0 holds for
        // the second one only, which then gets y = c / b.
        for (double x : {static_cast<double>(c[i]) / a[i], 0.0}) {
            const double y = x == 0.0 ? static_cast<double>(c[i]) / b[i] : 0.0;
            if (x + y < best && feasible(x, y))
                best = x + y;
        }
        for (int j = i + 1; j < n; ++j) {
            // Cramer's rule for the point where rows i and j hold with equality. Nearly parallel
            // rows are skipped, as dividing by a determinant close to zero gives no usable point.
            const double det = static_cast<double>(a[i]) * b[j] - static_cast<double>(a[j]) * b[i];
            if (std::fabs(det) < 1e-12)
                continue;
            const double x = (static_cast<double>(c[i]) * b[j] - static_cast<double>(c[j]) * b[i]) / det;
            const double y = (static_cast<double>(a[i]) * c[j] - static_cast<double>(a[j]) * c[i]) / det;
            // The sum is compared first, so the scan over the rows runs only for a point that
            // would improve on best; there are 1000 · 999 / 2 = 499500 pairs.
            if (x + y < best && feasible(x, y))
                best = x + y;
        }
    }
    const Outcome o = SolveProgram({rows, 0, 0, n, 0}, 1e-4f, false);
    ASSERT_EQ(o.status, 0);
    EXPECT_NEAR(-o.objective, best, 1e-4);
    // The objective is returned apart from the point, so the point is checked by itself: its
    // coordinates must give the same sum and satisfy the rows.
    EXPECT_NEAR(o.x[0] + o.x[1], best, 1e-4);
    for (int i = 0; i < n; ++i)
        EXPECT_GE(a[i] * o.x[0] + b[i] * o.x[1], c[i] - 1e-4f) << "row " << i;
}

TEST(CSimplex, PivotLimitEndsTheExchangeSteps)
{
    // The degenerate program above takes more than one exchange step.
    const SolveCase& c = kCases[6];
    // The index holds only while the table keeps its order; the name check ends the test if
    // another case has moved to this place.
    ASSERT_STREQ(c.name, "degenerate ties broken by the following columns");
    CSimplex simplex;
    simplex.SetPivotLimit(1);
    CMathFloatMatrix t = MakeTableau(c.program.rows);
    CMathFloatVector x(t.columns - 1);
    float objective = 0.0f;
    EXPECT_EQ(simplex.Solve(t, 0, 3, 0, 0, x, objective), CSimplex::PivotLimit);
    // The program that a limit of 1 has just stopped is solved under 0, so zero does not mean that
    // no step is allowed.
    simplex.SetPivotLimit(0);
    // The stopped run may have changed the tableau, so the second one starts from the original
    // rows.
    t = MakeTableau(c.program.rows);
    EXPECT_EQ(simplex.Solve(t, 0, 3, 0, 0, x, objective), 0);
    EXPECT_NEAR(objective, 1.25f, 1e-5f);
}

TEST(CSimplex, ToleranceIsKeptAtMostOnePercent)
{
    CSimplex simplex;
    // A new solver starts at 1e-4. SetTolerance returns the value it kept: 1.0 is cut to 0.01,
    // while 1e-6 is taken as it is.
    EXPECT_FLOAT_EQ(simplex.GetTolerance(), 1e-4f);
    EXPECT_FLOAT_EQ(simplex.SetTolerance(1.0f), 0.01f);
    EXPECT_FLOAT_EQ(simplex.GetTolerance(), 0.01f);
    EXPECT_FLOAT_EQ(simplex.SetTolerance(1e-6f), 1e-6f);
    EXPECT_FLOAT_EQ(simplex.GetTolerance(), 1e-6f);
}

TEST(CSimplex, TableauIsRegroupedOnlyWhenARightHandSideIsNotPositive)
{
    struct Case {
        const char* name;
        Rows before, after;
    };
    // The cases differ only in the last right-hand side, 2 or 0. Neither program has a solution:
    // x2 >= x1 + 1 contradicts both x1 >= x2 + 2 and x1 >= x2. The tableau is thus read after a
    // run that fails.
    const Case cases[] = {
        {"positive right-hand sides: only the constant is cleared",
         {{5, 1, 1}, {4, -1, 0}, {1, 1, -1}, {2, -1, 1}},
         {{0, 1, 1}, {4, -1, 0}, {1, 1, -1}, {2, -1, 1}}},
        {"a zero right-hand side: the >= rows come in reverse order",
         {{5, 1, 1}, {4, -1, 0}, {1, 1, -1}, {0, -1, 1}},
         {{0, 1, 1}, {4, -1, 0}, {0, -1, 1}, {1, 1, -1}}},
    };
    for (const Case& c : cases) {
        CSimplex simplex;
        CMathFloatMatrix t = MakeTableau(c.before);
        CMathFloatVector x(2);
        float objective = 0.0f;
        simplex.Solve(t, 0, 1, 2, 0, x, objective);
        EXPECT_EQ(ReadTableau(t), c.after) << c.name;
    }
}

TEST(CSimplex, BadInputIsRefusedAndLosesNothing)
{
    struct Case {
        const char* name;
        Program program;
        // Kept apart from the program, so that a vector that does not fit the tableau can be
        // tried.
        int xLength;
        int status;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"counts that do not add up", {{{0, 1}, {1, -1}, {2, -1}}, 0, 1, 0, 0}, 1, -1},
        {"a negative count", {{{0, 1}, {1, -1}, {2, -1}}, 0, 3, -1, 0}, 1, -1},
        {"more free variables than variables", {{{0, 1}, {1, -1}, {2, -1}}, 2, 2, 0, 0}, 1, -1},
        {"a value that is not a number", {{{0, 1}, {nan, -1}}, 0, 1, 0, 0}, 1, -1},
        {"a solution vector of the wrong length", {{{0, 1}, {1, -1}}, 0, 1, 0, 0}, 2, -1},
        {"a free variable found only in equality rows", {{{0, 1, 1}, {1, 0, -1}, {2, 1, -1}}, 1, 1, 0, 1}, 2, -4},
    };
    for (const Case& c : cases) {
        CSimplex simplex;
        CMathFloatMatrix t = MakeTableau(c.program.rows);
        CMathFloatVector x(c.xLength);
        // Filled with 7 beforehand, so that a vector set to zero can be told from one left alone.
        for (int k = 0; k < x.length; ++k)
            x.data[k] = 7.0f;
        float objective = 7.0f;
        const int status = simplex.Solve(t, c.program.freeCount, c.program.lessCount, c.program.greaterCount,
                                         c.program.equalCount, x, objective);
        EXPECT_EQ(status, c.status) << c.name;
        const Rows after = ReadTableau(t);
        for (size_t i = 0; i < after.size(); ++i)
            for (size_t k = 0; k < after[i].size(); ++k) {
                // NaN is unequal to itself, so an entry that went in as NaN counts as kept if it
                // is still NaN.
                const float was = c.program.rows[i][k];
                EXPECT_TRUE(after[i][k] == was || (std::isnan(was) && std::isnan(after[i][k]))) << c.name;
            }
        // Refused input with a fitting vector reads as the zero point; a
        // vector of the wrong length and a failed elimination are untouched.
        const bool cleared = status == -1 && c.xLength == t.columns - 1;
        // The wrong-length case has 2 entries where the tableau has 2 - 1 = 1 variable, so its
        // sevens stay. The elimination case has a fitting vector but status -4, so they stay there
        // too.
        for (int k = 0; k < x.length; ++k)
            EXPECT_EQ(x.data[k], cleared ? 0.0f : 7.0f) << c.name;
        EXPECT_EQ(objective, cleared ? 0.0f : 7.0f) << c.name;
    }
}

TEST(CSimplex, OutcomeIsLoggedOnlyWithAMonitor)
{
    orvena::test::MonitorCapture capture;
    struct Case {
        Program program;
        const char* line;
    };
    const Case cases[] = {
        {{{{0, 1}, {1, -1}}, 0, 1, 0, 0}, "Simplex: Solution found\n"},
        {{{{0, 1}, {1, -1}}, 0, 0, 0, 0}, "Simplex: Bad input values\n"},
        {{{{0, 1, 0}, {1, -1, 1}}, 0, 1, 0, 0}, "Simplex: Objective function unbounded\n"},
        {{{{0, 1}, {1, -1}, {2, -1}}, 0, 1, 1, 0}, "Simplex: No solution satisfies constraints\n"},
        {{{{0, 1, 1}, {1, 0, -1}, {2, 1, -1}}, 1, 1, 0, 1}, "Simplex: Matrix reduction failed\n"},
        {{{{0, 0.75f, -20, 0.5f, -6}, {0, -0.25f, 8, 1, -9}, {0, -0.5f, 12, 0.5f, -3}, {1, 0, 0, -1, 0}}, 0, 3, 0, 0},
         "Simplex: Pivot limit reached\n"},
    };
    for (const Case& c : cases) {
        // Without a monitor the text must be empty. With one it must equal the line exactly, so
        // additional output fails as well.
        for (bool withMonitor : {false, true}) {
            capture.Clear();
            CSimplex simplex;
            if (withMonitor)
                simplex.m_pMonitor = GetMonitor();
            // Meant for the last case, the degenerate program; the other five must still end with
            // their own line under a limit of 1.
            simplex.SetPivotLimit(1);
            CMathFloatMatrix t = MakeTableau(c.program.rows);
            CMathFloatVector x(t.columns - 1);
            float objective = 0.0f;
            simplex.Solve(t, c.program.freeCount, c.program.lessCount, c.program.greaterCount, c.program.equalCount, x,
                          objective);
            EXPECT_EQ(capture.Text(), withMonitor ? c.line : "") << c.line;
        }
    }
}

TEST(CSimplex, SelfTestsShowTheirSolutions)
{
    orvena::test::MonitorCapture capture;
    auto& ui = capture.services.ui;
    // The solutions of Test1 to Test4 are those of the first four entries of kCases, and that of
    // Test6 is the one of the fifth.
    ui.ExpectMessage("TEST SIMPLEX\n\nx[1] =   3.00\nx[2] =   1.00\nmaxval =  11.00\n");
    ui.ExpectMessage("TEST SIMPLEX\n\nx[1] =   1.60\nx[2] =   1.20\nmaxval =  -2.80\n");
    ui.ExpectMessage("TEST SIMPLEX\n\nx[1] =   1.00\nx[2] =   5.00\nx[3] =   4.00\nmaxval =  23.00\n");
    ui.ExpectMessage("TEST SIMPLEX\n\nx[1] =   2.00\nx[2] =   1.00\nmaxval =  -1.00\n");
    ui.ExpectMessage("TEST SIMPLEX\n\nx[1] =   1.00\nx[2] =   2.00\nx[3] =   3.00\nx[4] =   4.00\nmaxval =  20.00\n");
    ui.ExpectMessage(
        "TEST SIMPLEX\n\nx[1] =   1.00\nx[2] =   2.00\nx[3] =   0.00\nx[4] =   0.00\nx[5] =   1.00\nmaxval =   "
        "2.00\n");
    CSimplex simplex;
    EXPECT_EQ(simplex.Test1(), 0);
    EXPECT_EQ(simplex.Test2(), 0);
    EXPECT_EQ(simplex.Test3(), 0);
    EXPECT_EQ(simplex.Test4(), 0);
    EXPECT_EQ(simplex.Test5(), 0);
    // Checked before Test6 runs, because the matrix listing of Test6 is looked for in the same
    // captured text.
    EXPECT_EQ(capture.Text(), "");
    EXPECT_EQ(simplex.Test6(), 0);
    EXPECT_TRUE(ui.Done());
    // Row 0 of the listing is the objective with its constant first, as in the case of two free
    // variables beside an equality row.
    EXPECT_TRUE(capture.Contains("Elements of Matrix Input:\n0.0000\t1.0000\t1.0000\t-1.0000\t-2.0000\t-1.0000\t\n"));

    const std::filesystem::path mps = capture.services.env.userDataFolder / "test6.mps";
    std::ifstream in(mps);
    ASSERT_TRUE(in) << mps;
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    std::erase(s, '\r');   // written with CR LF line ends
    // Searching backwards from position 0 can only match at the start, so the text must begin with
    // NAME.
    EXPECT_EQ(s.rfind("NAME", 0), 0u);
    // Rows count from 1 and variables from 0. The L rows are the three <= rows, the E row is the
    // equality, and FR frees the first two variables from the lower bound of zero that MPS gives
    // by default.
    for (const char* part : {" L  R1\n L  R2\n L  R3\n E  R4\n", " FR BOUND     X0\n FR BOUND     X1\n", "ENDATA\n"})
        EXPECT_NE(s.find(part), std::string::npos) << part;
    // Nothing goes to the program folder.
    EXPECT_FALSE(std::filesystem::exists(capture.services.env.programFolder / "test6.mps"));
}
