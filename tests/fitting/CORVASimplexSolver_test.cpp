#include "fitting/lp/CORVASimplexSolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "LpSamples.h"

namespace {

using S = CORVASimplexSolver;
using lp_samples::Problem;

struct RandomSuite {
    const char* name;
    int m, n;
    double density;
    int count;
    unsigned seed;
};

class SimplexRandomTest : public ::testing::TestWithParam<RandomSuite> {};

// Every answer must carry its own optimality certificate: the point within the
// bounds, the reduced costs from the solver's multipliers of the sign their
// bounds allow, and equal primal and dual objectives.
TEST_P(SimplexRandomTest, OptimaCarryTheirCertificate)
{
    const RandomSuite suite = GetParam();
    std::mt19937 rng(suite.seed);
    for (int t = 0; t < suite.count; ++t) {
        const Problem p = lp_samples::RandomProblem(rng, suite.m, suite.n, suite.density, t % 2 == 1);
        S solver;
        lp_samples::Load(solver, p);
        std::vector<double> x;
        double objective = 0.0;
        ASSERT_EQ(solver.Solve(x, objective), S::kSolveOk) << suite.name << " problem " << t;
        ASSERT_EQ(static_cast<int>(x.size()), p.n);
        const auto cert = lp_samples::Check(p, x, solver.multiplier);
        EXPECT_LE(cert.primalViolation, 1e-7) << suite.name << " problem " << t;
        EXPECT_LE(cert.dualViolation, 1e-7) << suite.name << " problem " << t;
        EXPECT_LE(cert.gap, 1e-7) << suite.name << " problem " << t;
        double sum = 0.0;
        for (int j = 0; j < p.n; ++j)
            sum += p.cost[j] * x[j];
        EXPECT_NEAR(objective, sum, 1e-9 * (1.0 + std::fabs(sum)));
    }
}

INSTANTIATE_TEST_SUITE_P(Suites, SimplexRandomTest,
                         ::testing::Values(RandomSuite{"dense2000x4", 2000, 4, 1.0, 50, 11u},
                                           RandomSuite{"sparse300x300", 300, 300, 0.02, 50, 12u},
                                           RandomSuite{"small", 12, 9, 0.4, 100, 13u}),
                         [](const auto& info) { return std::string(info.param.name); });

Problem Tiny(int m, int n)
{
    Problem p;
    p.m = m;
    p.n = n;
    p.a.assign(static_cast<size_t>(m) * n, 0.0);
    p.rowType.assign(m, 1);
    p.rowLower.assign(m, 0.0);
    p.rowUpper.assign(m, 0.0);
    p.columnType.assign(n, 1);
    p.columnLower.assign(n, 0.0);
    p.columnUpper.assign(n, 0.0);
    p.cost.assign(n, 0.0);
    return p;
}

struct SolveCase {
    const char* name;
    Problem problem;
    int expected;
    std::vector<double> x;   // expected point when the result writes one
    long long maxChanges;    // −1: any
};

std::vector<SolveCase> SolveCases()
{
    std::vector<SolveCase> cases;
    {
        // Minimising on columns already at their cheaper bound: the slack basis is optimal.
        Problem p = Tiny(1, 2);
        p.a = {1.0, 1.0};
        p.rowType = {4};
        p.rowLower = {-10.0};
        p.rowUpper = {10.0};
        p.columnType = {4, 4};
        p.columnLower = {-1.0, -3.0};
        p.columnUpper = {3.0, 1.0};
        p.cost = {1.0, -1.0};
        cases.push_back({"optimal_start_basis", p, S::kSolveOk, {-1.0, 1.0}, 0});
    }
    {
        Problem p = Tiny(1, 1);
        p.a = {1.0};
        p.columnType = {4};
        p.columnLower = {2.0};
        p.columnUpper = {2.0};
        p.cost = {1.0};
        cases.push_back({"double_bounded_lower_equals_upper", p, S::kSolveFailed, {}, -1});
        p.columnType = {5};
        cases.push_back({"fixed_same_bounds", p, S::kSolveOk, {2.0}, -1});
        p.columnType = {7};
        cases.push_back({"bound_type_out_of_range", p, S::kSolveFailed, {}, -1});
        p.columnType = {0};
        cases.push_back({"bound_type_zero", p, S::kSolveFailed, {}, -1});
    }
    cases.push_back({"no_rows", Tiny(0, 2), S::kSolveFailed, {}, -1});
    cases.push_back({"no_columns", Tiny(2, 0), S::kSolveFailed, {}, -1});
    {
        // x + y ≥ 3 with x, y ∈ [0, 1].
        Problem p = Tiny(1, 2);
        p.a = {1.0, 1.0};
        p.rowType = {2};
        p.rowLower = {3.0};
        p.columnType = {4, 4};
        p.columnUpper = {1.0, 1.0};
        p.cost = {1.0, 1.0};
        cases.push_back({"infeasible", p, S::kSolveInfeasible, {}, -1});
    }
    {
        // Maximise x + y subject to x − y ≤ 1, x, y ≥ 0.
        Problem p = Tiny(1, 2);
        p.maximise = 1;
        p.a = {1.0, -1.0};
        p.rowType = {3};
        p.rowUpper = {1.0};
        p.columnType = {2, 2};
        p.cost = {1.0, 1.0};
        cases.push_back({"unbounded", p, S::kSolveUnbounded, {}, -1});
    }
    {
        // A free column that no row uses and no cost moves stays non-basic at 0.
        Problem p = Tiny(1, 2);
        p.a = {1.0, 0.0};
        p.rowType = {2};
        p.rowLower = {1.0};
        p.columnType = {2, 1};
        p.cost = {1.0, 0.0};
        cases.push_back({"free_non_basic_column", p, S::kSolveOk, {1.0, 0.0}, -1});
    }
    {
        // The range of x is shorter than any ratio: x flips to its upper bound and the basis stays.
        Problem p = Tiny(1, 1);
        p.a = {1.0};
        p.rowType = {4};
        p.rowLower = {-10.0};
        p.rowUpper = {10.0};
        p.columnType = {4};
        p.columnLower = {0.0};
        p.columnUpper = {1.0};
        p.cost = {-1.0};
        cases.push_back({"bound_flip", p, S::kSolveOk, {1.0}, 1});
    }
    {
        // Three rows meet at the optimum (degenerate vertex) of a 2-D problem.
        Problem p = Tiny(3, 2);
        p.a = {1.0, 0.0, 0.0, 1.0, 1.0, 1.0};
        p.rowType = {3, 3, 3};
        p.rowUpper = {1.0, 1.0, 2.0};
        p.columnType = {2, 2};
        p.maximise = 1;
        p.cost = {1.0, 1.0};
        cases.push_back({"degenerate_vertex", p, S::kSolveOk, {1.0, 1.0}, -1});
    }
    return cases;
}

TEST(SimplexSolverTest, CasesGiveTheirResultAndPoint)
{
    for (const SolveCase& c : SolveCases()) {
        SCOPED_TRACE(c.name);
        S solver;
        lp_samples::Load(solver, c.problem);
        std::vector<double> x = {123.0};
        double objective = 456.0;
        const int result = solver.Solve(x, objective);
        EXPECT_EQ(result, c.expected);
        if (result == S::kSolveFailed) {
            EXPECT_EQ(x, std::vector<double>{123.0});
            EXPECT_EQ(objective, 456.0);
            continue;
        }
        ASSERT_EQ(static_cast<int>(x.size()), c.problem.n);
        double sum = 0.0;
        for (int j = 0; j < c.problem.n; ++j)
            sum += c.problem.cost[j] * x[j];
        EXPECT_DOUBLE_EQ(objective, sum);
        for (size_t j = 0; j < c.x.size(); ++j)
            EXPECT_NEAR(x[j], c.x[j], 1e-12) << "column " << j;
        if (c.maxChanges >= 0) {
            EXPECT_LE(solver.basisChanges, c.maxChanges);
        }
        if (result == S::kSolveInfeasible) {
            // The point written is phase 1's last one: it violates some bound.
            const auto cert = lp_samples::Check(c.problem, x, solver.multiplier);
            EXPECT_GT(cert.primalViolation, 1e-7);
        }
    }
}

// Phase 2 reports feasibility lost to rounding for its first `losses` runs, as
// a cycle of rounding errors would; phase 1 counts how often it is entered.
class LosingFeasibilitySolver : public CORVASimplexSolver {
public:
    int losses = 0;
    int phaseOneEntries = 0, phaseTwoRuns = 0;
    int FindFeasible() override
    {
        ++phaseOneEntries;
        return CORVASimplexSolver::FindFeasible();
    }
    int PrimalOptimize() override
    {
        const int result = CORVASimplexSolver::PrimalOptimize();
        return phaseTwoRuns++ < losses ? kLostFeasibility : result;
    }
};

// Phase 1 is entered again after each loss, at most kMaxPhaseOneReentries
// times: up to the cap the run ends at the optimum, one loss more fails with
// −1 and x and the objective untouched.
TEST(SimplexSolverTest, PhaseOneReentriesAreCapped)
{
    std::mt19937 rng(5u);
    const Problem p = lp_samples::RandomProblem(rng, 40, 30, 0.2, true);
    S reference;
    lp_samples::Load(reference, p);
    std::vector<double> xRef;
    double objectiveRef = 0.0;
    ASSERT_EQ(reference.Solve(xRef, objectiveRef), S::kSolveOk);
    const int cap = S::kMaxPhaseOneReentries;
    ASSERT_EQ(cap, 20);
    struct Case {
        int losses, result;
    };
    for (const Case c : {Case{0, S::kSolveOk}, Case{3, S::kSolveOk}, Case{cap, S::kSolveOk},
                         Case{cap + 1, S::kSolveFailed}, Case{1000, S::kSolveFailed}}) {
        SCOPED_TRACE(c.losses);
        LosingFeasibilitySolver solver;
        solver.losses = c.losses;
        lp_samples::Load(solver, p);
        std::vector<double> x = {123.0};
        double objective = 456.0;
        EXPECT_EQ(solver.Solve(x, objective), c.result);
        EXPECT_EQ(solver.phaseOneEntries, 1 + std::min(c.losses, cap));
        if (c.result == S::kSolveOk) {
            EXPECT_EQ(x, xRef);
            EXPECT_EQ(objective, objectiveRef);
        } else {
            EXPECT_EQ(x, std::vector<double>{123.0});
            EXPECT_EQ(objective, 456.0);
        }
    }
}

TEST(SimplexSolverTest, BoundFlipKeepsTheBasis)
{
    Problem p;
    for (const SolveCase& c : SolveCases())
        if (std::string(c.name) == "bound_flip")
            p = c.problem;
    ASSERT_EQ(p.columnType.at(0), 4);
    S solver;
    lp_samples::Load(solver, p);
    std::vector<double> x;
    double objective = 0.0;
    ASSERT_EQ(solver.Solve(x, objective), S::kSolveOk);
    EXPECT_EQ(solver.status[1], S::kBasic);
    EXPECT_EQ(solver.status[2], S::kAtUpper);
    EXPECT_EQ(solver.basisChanges, 1);
}

TEST(SimplexSolverTest, RepeatedSetSizeKeepsDataAndBasis)
{
    std::mt19937 rng(5u);
    const Problem p = lp_samples::RandomProblem(rng, 20, 15, 0.3, false);
    S solver;
    lp_samples::Load(solver, p);
    std::vector<double> x1, x2;
    double o1 = 0.0, o2 = 0.0;
    ASSERT_EQ(solver.Solve(x1, o1), S::kSolveOk);
    ASSERT_GT(solver.basisChanges, 0);
    solver.SetSize(p.m, p.n, p.maximise);
    // Same sizes: the matrix, bounds and the optimal basis survive, so nothing moves.
    ASSERT_EQ(solver.Solve(x2, o2), S::kSolveOk);
    EXPECT_EQ(solver.basisChanges, 0);
    EXPECT_NEAR(o1, o2, 1e-9 * (1.0 + std::fabs(o1)));
    // A changed size drops everything.
    solver.SetSize(p.m, p.n + 1, p.maximise);
    EXPECT_EQ(solver.Solve(x2, o2), S::kSolveOk);
    EXPECT_EQ(o2, 0.0);
}

// A solver on the slack basis of min c·x over columns with the given types,
// with its phase work vectors in place, for the selection rules.
S SelectionSolver(const std::vector<int>& types, const std::vector<double>& c)
{
    const int n = static_cast<int>(types.size());
    Problem p = Tiny(1, n);
    for (int j = 0; j < n; ++j)
        p.a[j] = 1.0;
    p.rowType = {4};
    p.rowLower = {-100.0};
    p.rowUpper = {100.0};
    p.columnType = types;
    p.columnLower.assign(n, -1.0);
    p.columnUpper.assign(n, 1.0);
    p.cost = c;
    S solver;
    lp_samples::Load(solver, p);
    EXPECT_EQ(solver.WarmUp(), 0);
    solver.primalWeight.assign(n + 1, 1.0);
    solver.tableauColumn.assign(2, 0.0);
    return solver;
}

TEST(SimplexSolverTest, PricingEligibilityAndTies)
{
    struct Case {
        const char* name;
        std::vector<int> types;
        std::vector<double> cost;
        double tol;
        int expected;
    };
    const Case cases[] = {
        {"zero_reduced_cost_never_enters", {2, 3}, {0.0, 0.0}, 0.0, 0},
        {"free_enters_with_either_sign", {1, 1}, {0.0, 0.5}, 1e-7, 2},
        {"free_enters_with_negative_sign", {1}, {-0.5}, 1e-7, 1},
        {"fixed_never_enters", {5, 2}, {-5.0, 0.0}, 1e-7, 0},
        {"lower_needs_negative", {2, 2}, {0.3, -0.2}, 1e-7, 2},
        {"upper_needs_positive", {3, 3}, {-0.3, 0.2}, 1e-7, 2},
        {"below_tolerance_not_eligible", {2}, {-1e-8}, 1e-7, 0},
        {"tie_goes_to_lowest_place", {2, 2, 2}, {-1.0, -2.0, -2.0}, 1e-7, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        S solver = SelectionSolver(c.types, c.cost);
        solver.ChooseColumn(c.tol);
        EXPECT_EQ(solver.enteringColumn, c.expected);
    }
}

TEST(SimplexSolverTest, PricingRescansOnceBeforeOptimality)
{
    S solver = SelectionSolver({2, 2}, {-1.0, 0.5});
    // Stale reduced costs that claim optimality: the rescan from fresh values finds column 1.
    solver.reducedCost[1] = 0.0;
    solver.reducedCost[2] = 0.0;
    EXPECT_EQ(solver.ChooseColumn(1e-7), 1);
    EXPECT_EQ(solver.enteringColumn, 1);
    // An inaccurate winner is recomputed as well.
    solver.reducedCost[1] = -3.0;
    EXPECT_EQ(solver.ChooseColumn(1e-7), 1);
    EXPECT_DOUBLE_EQ(solver.reducedCost[1], -1.0);
}

// Ratio tests on hand-set tableau columns: rows of type 2 (lower 0) with values v and entries α.
struct RatioCase {
    const char* name;
    std::vector<double> values, alpha;
    double tol;
    int expectedRow;
};

TEST(SimplexSolverTest, HarrisRatioTest)
{
    const RatioCase cases[] = {
        // Row 2 blocks within the widened bound with the larger |α| although row 1's ratio is smaller.
        {"largest_pivot_within_harris_bound", {1.0, 2.0 + 12e-9}, {-1.0, -2.0}, 7e-9, 2},
        // Without tolerance the exact smallest ratio leaves.
        {"exact_test_smallest_ratio", {1.0, 2.0 + 12e-9}, {-1.0, -2.0}, 0.0, 1},
        // A value already just below its bound blocks with a step of 0.
        {"degenerate_step_at_violated_bound", {0.5, -3e-9}, {-1.0, -1.0}, 7e-9, 2},
        // Exact tie: the larger |α| leaves.
        {"tie_to_larger_pivot", {1.0, 2.0}, {-1.0, -2.0}, 0.0, 2},
        // Tiny entries do not block.
        {"tiny_pivot_ignored", {1.0, 1e-12}, {-1.0, -1e-12}, 7e-9, 1},
        // Entries that move away from the bound do not block: the direction is unbounded.
        {"unbounded_direction", {1.0, 1.0}, {1.0, 2.0}, 7e-9, 0},
    };
    for (const RatioCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int m = static_cast<int>(c.values.size());
        Problem p = Tiny(m, 1);
        for (int i = 0; i < m; ++i)
            p.a[i] = 1.0;
        p.rowType.assign(m, 2);
        p.columnType = {2};
        p.cost = {-1.0};
        S solver;
        lp_samples::Load(solver, p);
        ASSERT_EQ(solver.WarmUp(), 0);
        solver.enteringColumn = 1;
        solver.tableauColumn.assign(m + 1, 0.0);
        for (int i = 1; i <= m; ++i) {
            solver.basicValue[i] = c.values[i - 1];
            solver.tableauColumn[i] = c.alpha[i - 1];
        }
        solver.ChooseRow(c.tol);
        EXPECT_EQ(solver.leavingRow, c.expectedRow);
        if (c.expectedRow > 0) {
            EXPECT_EQ(solver.leavingStatus, S::kAtLower);
        }
    }
}

TEST(SimplexSolverTest, PrimalWeightsFollowTheirDefinitionAndFloor)
{
    // Two columns on two rows; after the reference space is reset, one pivot.
    Problem p = Tiny(2, 3);
    p.a = {1.0, 2.0, 0.0, 1.0, 0.0, 0.0};
    p.rowType = {3, 3};
    p.rowUpper = {4.0, 3.0};
    p.columnType = {2, 2, 2};
    p.cost = {-1.0, -3.0, 0.0};
    S solver;
    lp_samples::Load(solver, p);
    ASSERT_EQ(solver.WarmUp(), 0);
    solver.method = 1;
    solver.primalWeight.assign(4, 1.0);
    solver.referenceSpace.assign(6, 0);
    solver.work.assign(6, 0.0);
    solver.inverseRow.assign(3, 0.0);
    solver.tableauRow.assign(4, 0.0);
    solver.tableauColumn.assign(3, 0.0);
    solver.ResetReferenceSpace();
    solver.ChooseColumn(1e-7);
    ASSERT_EQ(solver.enteringColumn, 2);
    solver.EvalColumn(2, true);
    solver.ChooseRow(7e-9);
    ASSERT_EQ(solver.leavingRow, 1);
    solver.EvalInverseRow(1);
    solver.EvalRow();
    const double pivot = solver.tableauRow[2];
    const double t1 = solver.tableauRow[1];
    ASSERT_EQ(solver.tableauRow[3], 0.0);
    // Place 3 has no entry in the pivot row: its weight is kept, and one below the machine epsilon becomes 1.
    solver.primalWeight[3] = 1e-20;
    solver.UpdatePrimalWeights();
    // In the new basis the reference columns' tableau entries are the entering row t_j / π.
    EXPECT_DOUBLE_EQ(solver.primalWeight[1], 1.0 + (t1 / pivot) * (t1 / pivot));
    EXPECT_DOUBLE_EQ(solver.primalWeight[2], 1.0 / (pivot * pivot));
    EXPECT_EQ(solver.primalWeight[3], 1.0);
}

// The dual simplex is off in Solve; it runs from a dual feasible start when switched on.
TEST(SimplexSolverTest, DualSimplexReachesTheCertifiedOptimum)
{
    std::mt19937 rng(21u);
    std::uniform_real_distribution<double> value(0.1, 1.0);
    for (int t = 0; t < 20; ++t) {
        const int m = 30, n = 20;
        Problem p = Tiny(m, n);
        // min c·x, c > 0, x ≥ 0 and A·x ≥ b with A > 0: the start is dual feasible, primal infeasible.
        for (auto& a : p.a)
            a = value(rng) > 0.6 ? value(rng) : 0.0;
        for (int i = 0; i < m; ++i)
            p.a[static_cast<size_t>(i) * n + (i % n)] = 1.0;
        p.rowType.assign(m, 2);
        for (auto& b : p.rowLower)
            b = value(rng);
        p.columnType.assign(n, 2);
        for (auto& c : p.cost)
            c = value(rng);
        S solver;
        lp_samples::Load(solver, p);
        ASSERT_EQ(solver.WarmUp(), 0);
        ASSERT_EQ(solver.dualStatus, S::kFeasible);
        ASSERT_EQ(solver.primalStatus, S::kInfeasible);
        solver.useDual = 1;
        solver.steepestEdge = 1;
        solver.iterationLimit = -1;
        ASSERT_EQ(solver.RunSimplex(), S::kDone);
        EXPECT_EQ(solver.primalStatus, S::kFeasible);
        EXPECT_EQ(solver.dualStatus, S::kFeasible);
        std::vector<double> x(n);
        for (int j = 1; j <= n; ++j)
            x[j - 1] = solver.Value(m + j);
        const auto cert = lp_samples::Check(p, x, solver.multiplier);
        EXPECT_LE(cert.primalViolation, 1e-7);
        EXPECT_LE(cert.dualViolation, 1e-7);
        EXPECT_LE(cert.gap, 1e-7);
    }
}

TEST(SimplexSolverTest, DualSimplexFindsNoFeasiblePoint)
{
    // x ≥ 0 with cost 1 and the row −x ≥ 1: dual feasible start, no feasible point.
    Problem p = Tiny(1, 1);
    p.a = {-1.0};
    p.rowType = {2};
    p.rowLower = {1.0};
    p.columnType = {2};
    p.cost = {1.0};
    S solver;
    lp_samples::Load(solver, p);
    ASSERT_EQ(solver.WarmUp(), 0);
    solver.useDual = 1;
    EXPECT_EQ(solver.RunSimplex(), S::kDone);
    EXPECT_EQ(solver.primalStatus, S::kImpossible);
}

TEST(SimplexSolverTest, WarmUpRejectsBadSizesAndStatusCounts)
{
    S empty;
    EXPECT_EQ(empty.WarmUp(), -1);
    Problem p = Tiny(2, 2);
    p.a = {1.0, 0.0, 0.0, 1.0};
    S solver;
    lp_samples::Load(solver, p);
    solver.status[3] = S::kBasic;   // three basic variables on two rows
    EXPECT_EQ(solver.WarmUp(), -1);
    solver.status[3] = S::kAtFree;
    EXPECT_EQ(solver.WarmUp(), 0);
}

// Solve gives the phases 50·(m + n) basis changes; a budget that runs out fails instead of spinning.
TEST(SimplexSolverTest, IterationBudgetEndsTheRun)
{
    {
        std::mt19937 rng(9u);
        const Problem p = lp_samples::RandomProblem(rng, 30, 20, 0.2, true);
        S solver;
        lp_samples::Load(solver, p);
        std::vector<double> x;
        double objective = 0.0;
        ASSERT_EQ(solver.Solve(x, objective), S::kSolveOk);
        ASSERT_GT(solver.basisChanges, 0);
        EXPECT_EQ(solver.iterationLimit, 50 * (30 + 20) - solver.basisChanges);
    }
    std::mt19937 rng(8u);
    const Problem p = lp_samples::RandomProblem(rng, 40, 40, 0.2, false);
    S solver;
    lp_samples::Load(solver, p);
    ASSERT_EQ(solver.WarmUp(), 0);
    solver.iterationLimit = 1;
    const int r = solver.RunSimplex();
    EXPECT_EQ(r, S::kFailed);
    EXPECT_LE(solver.basisChanges, 1);
}

}   // namespace
