/*
 * Solves a linear programme by a bounded-variable simplex method on a factorised basis. Variables
 * 1..m are the rows and m+1..m+n the columns, tied by (I | -A)x = 0; heading maps a position to
 * its variable and position maps back, with positions 1..m basic and the rest nonbasic. SetSize
 * must come first, because the setters return without effect until the arrays exist; Solve then
 * runs RunSimplex, where WarmUp factorises the basis, FindFeasible removes bound violations and
 * PrimalOptimize improves the objective. The step methods share enteringColumn, leavingRow and
 * leavingStatus, and ChangeBasis must come last in a step because the others read the old heading.
 * Results travel through primalStatus and dualStatus as well as return codes.
 */
#include "fitting/lp/CORVASimplexSolver.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Feasibility and optimality tolerance of the phases.
constexpr double kTol = 1e-7;
// Tolerance of the primal and dual ratio tests: 0.07 of kTol, as computed in doubles.
constexpr double kRatioTol = 0.07 * kTol;
// A basic variable this far beyond a bound becomes a term of the phase-1 objective.
constexpr double kPhaseOneMargin = 1e-8;
// Invert tries these in rising order and stops at the first one that gives a factorisation.
constexpr double kPivotTolerances[] = {0.1, 0.3, 0.7};
constexpr double kMaxDouble = std::numeric_limits<double>::max();
}   // namespace

CORVASimplexSolver::~CORVASimplexSolver() { FreeArrays(); }

void CORVASimplexSolver::FreeArrays()
{
    // Swapping with an empty temporary gives the memory back, whereas clear() would keep the
    // capacity.
    for (auto* v : {&type, &rowColumn, &rowStart, &columnRow, &columnStart, &status, &position, &heading,
                    &referenceSpace, &savedType}) {
        std::vector<int>().swap(*v);
    }
    for (auto* v :
         {&lower, &upper, &cost, &rowValue, &columnValue, &basicValue, &reducedCost, &multiplier, &inverseRow,
          &tableauRow, &tableauColumn, &dualWeight, &primalWeight, &work, &savedLower, &savedUpper, &savedCost}) {
        std::vector<double>().swap(*v);
    }
    basisMatrix.Free();
    basisValid = 0;
    arraysAllocated = false;
}

// A repeated call with the same three arguments returns early and keeps bounds, costs, matrix and
// statuses. Any change, even of the sense alone, drops all of them, so the setters must then be
// called again.
void CORVASimplexSolver::SetSize(int rows, int columns, int maximise)
{
    if (arraysAllocated && rows == rowCount && columns == columnCount && maximise == sense)
        return;
    FreeArrays();
    sense = maximise;
    rowCount = std::max(rows, 0);
    columnCount = std::max(columns, 0);
    const int m = rowCount, n = columnCount, total = m + n;
    // Index 0 is a spare slot in these arrays, so variables and positions count from 1. The
    // starting statuses make every row basic and every column nonbasic at zero, which is a valid
    // basis of m variables.
    type.assign(total + 1, kFree);
    lower.assign(total + 1, 0.0);
    upper.assign(total + 1, 0.0);
    cost.assign(total + 1, 0.0);
    status.assign(total + 1, kBasic);
    position.assign(total + 1, 0);
    heading.assign(total + 1, 0);
    for (int k = m + 1; k <= total; ++k)
        status[k] = kAtFree;
    // Filled with 1, each start equals the next one, so every row and column reads as empty until
    // SetMatrix runs. The extra slot at m + 1 or n + 1 closes the last range.
    rowStart.assign(m + 2, 1);
    columnStart.assign(n + 2, 1);
    // The entry lists are sized by SetMatrix to the nonzeros it stores.
    rowColumn.assign(1, 0);
    rowValue.assign(1, 0.0);
    columnRow.assign(1, 0);
    columnValue.assign(1, 0.0);
    basicValue.assign(m + 1, 0.0);
    multiplier.assign(m + 1, 0.0);
    reducedCost.assign(n + 1, 0.0);
    basisValid = 0;
    arraysAllocated = true;
}

namespace {
// Stores 0.0 for a bound that the type does not use, whatever the caller passed. For type 5 the
// upper argument is ignored: (5, 3.0, 9.0) gives lower = upper = 3.0.
void StoreBounds(int t, double lo, double up, int& type, double& lower, double& upper)
{
    type = t;
    switch (t) {
    case 2:
        lower = lo;
        upper = 0.0;
        break;
    case 3:
        lower = 0.0;
        upper = up;
        break;
    case 4:
        lower = lo;
        upper = up;
        break;
    case 5:
        lower = lo;
        upper = lo;
        break;
    // Unknown types also land here and keep their number in type; Solve and RunSimplex refuse
    // those outside kFree..kFixed.
    default:
        lower = 0.0;
        upper = 0.0;
        break;
    }
}
}   // namespace

// The input vectors count from 0 and the internal arrays from 1, so entry j - 1 goes to variable m
// + j. A vector that is too short leaves the earlier bounds in place. Each column gets a nonbasic
// status, so together with SetRowBounds this brings back the all-row starting basis.
void CORVASimplexSolver::SetColumnBounds(const std::vector<int>& types, const std::vector<double>& lowers,
                                         const std::vector<double>& uppers)
{
    const int m = rowCount, n = columnCount;
    if (!arraysAllocated || static_cast<int>(types.size()) < n || static_cast<int>(lowers.size()) < n ||
        static_cast<int>(uppers.size()) < n) {
        return;
    }
    for (int j = 1; j <= n; ++j) {
        const int k = m + j;
        StoreBounds(types[j - 1], lowers[j - 1], uppers[j - 1], type[k], lower[k], upper[k]);
        switch (type[k]) {
        case kFree:
            status[k] = kAtFree;
            break;
        case kLower:
            status[k] = kAtLower;
            break;
        case kUpper:
            status[k] = kAtUpper;
            break;
        case kFixed:
            status[k] = kAtFixed;
            break;
        case kDouble:
            // A column with two bounds starts at the one nearer to zero, and a tie goes to the
            // lower: [-1, 5] starts at -1, [-8, 2] starts at 2.
            status[k] = std::fabs(upper[k]) >= std::fabs(lower[k]) ? kAtLower : kAtUpper;
            break;
        default:
            status[k] = kAtFree;
            break;
        }
    }
    basisValid = 0;
}

void CORVASimplexSolver::SetRowBounds(const std::vector<int>& types, const std::vector<double>& lowers,
                                      const std::vector<double>& uppers)
{
    const int m = rowCount;
    if (!arraysAllocated || static_cast<int>(types.size()) < m || static_cast<int>(lowers.size()) < m ||
        static_cast<int>(uppers.size()) < m) {
        return;
    }
    for (int i = 1; i <= m; ++i) {
        StoreBounds(types[i - 1], lowers[i - 1], uppers[i - 1], type[i], lower[i], upper[i]);
        // Every row becomes basic again. If columns are still basic from an earlier solve, WarmUp
        // counts more than m basic variables and fails, so new row bounds need SetColumnBounds
        // too.
        status[i] = kBasic;
    }
    basisValid = 0;
}

// Statuses are left alone, so a Solve after a mere change of costs starts from the basis where the
// last one ended.
void CORVASimplexSolver::SetObjective(const std::vector<double>& coefficients)
{
    const int m = rowCount, n = columnCount;
    if (!arraysAllocated || static_cast<int>(coefficients.size()) < n)
        return;
    // Rows carry no cost of their own, and cost[0] is the constant term that EvalObjective adds.
    std::fill(cost.begin(), cost.begin() + m + 1, 0.0);
    for (int j = 1; j <= n; ++j)
        cost[m + j] = coefficients[j - 1];
}

// Takes A as a dense row-major array and stores it twice, by rows for EvalRow and by columns for
// the products with single columns. For m = n = 2 and a = {5, 0, 6, 7}, the row lists hold columns
// 1, 2, 1 with values 5, 7, 6, and rowStart[1..3] is 1, 2, 4.
void CORVASimplexSolver::SetMatrix(const std::vector<double>& a)
{
    const int m = rowCount, n = columnCount;
    if (!arraysAllocated || a.size() < static_cast<size_t>(m) * static_cast<size_t>(n))
        return;
    // Zero entries are left out of the lists: they add nothing to any product.
    const size_t count = static_cast<size_t>(m) * static_cast<size_t>(n);
    const size_t nonzeros = count - static_cast<size_t>(std::count(a.begin(), a.begin() + count, 0.0));
    rowColumn.assign(nonzeros + 1, 0);
    rowValue.assign(nonzeros + 1, 0.0);
    columnRow.assign(nonzeros + 1, 0);
    columnValue.assign(nonzeros + 1, 0.0);
    int e = 1;
    for (int i = 1; i <= m; ++i) {
        rowStart[i] = e;
        const double* row = a.data() + static_cast<size_t>(i - 1) * n;
        // Entries run from the highest index down. The order fixes how later sums round, so
        // changing it can change the last digits of results.
        for (int j = n; j >= 1; --j) {
            if (row[j - 1] == 0.0)
                continue;
            rowColumn[e] = j;
            rowValue[e] = row[j - 1];
            ++e;
        }
    }
    rowStart[m + 1] = e;
    e = 1;
    for (int j = 1; j <= n; ++j) {
        columnStart[j] = e;
        for (int i = m; i >= 1; --i) {
            const double v = a[static_cast<size_t>(i - 1) * n + (j - 1)];
            if (v == 0.0)
                continue;
            columnRow[e] = i;
            columnValue[e] = v;
            ++e;
        }
    }
    columnStart[n + 1] = e;
    basisValid = 0;
}

// Returns kSolveOk only when both statuses are feasible after the run. Once RunSimplex is done, x
// and objective are filled even for infeasible or unbounded results, where they describe the last
// basis reached; on an earlier failure they are left untouched.
int CORVASimplexSolver::Solve(std::vector<double>& x, double& objective)
{
    // Forces WarmUp to rebuild heading from the statuses and to factorise again, since nothing
    // else tells it that the old factors still match.
    basisValid = 0;
    primalStatus = dualStatus = kUndefined;
    useDual = 0;
    steepestEdge = 1;
    // Rounding can make the phases cycle; bound the work so the caller always gets an answer.
    const long long limit = static_cast<long long>(kBasisChangesPerVariable) * (rowCount + columnCount);
    // At least 1, because 0 means the budget is spent, and at most 2^30 so that the value fits an
    // int.
    iterationLimit = static_cast<int>(std::min<long long>(std::max<long long>(limit, 1), 1LL << 30));
    method = 0;
    basisChanges = 0;
    if (!arraysAllocated)
        return kSolveFailed;
    for (int k = 1; k <= rowCount + columnCount; ++k)
        if (type[k] < kFree || type[k] > kFixed)
            return kSolveFailed;
    if (RunSimplex() != kDone)
        return kSolveFailed;
    const int m = rowCount, n = columnCount;
    x.assign(n, 0.0);
    double sum = 0.0;
    for (int j = 1; j <= n; ++j) {
        x[j - 1] = Value(m + j);
        sum += cost[m + j] * x[j - 1];
    }
    objective = sum;
    // Infeasibility is tested first because it is decided in phase 1, where dualStatus says
    // nothing about an unbounded objective.
    if (primalStatus == kImpossible)
        return kSolveInfeasible;
    if (dualStatus == kImpossible)
        return kSolveUnbounded;
    if (primalStatus != kFeasible || dualStatus != kFeasible)
        return kSolveFailed;
    return kSolveOk;
}

// Turns the statuses into a factorised basis with values, multipliers, reduced costs and both
// feasibility statuses. With basisValid at 1 it keeps heading and the factors and recomputes only
// the rest. Returns -1 for an empty problem, a wrong number of basic variables or a basis that
// cannot be factorised.
int CORVASimplexSolver::WarmUp()
{
    const int m = rowCount, n = columnCount;
    if (!arraysAllocated || m < 1 || n < 1)
        return -1;
    if (basisValid != 1) {
        primalStatus = dualStatus = kUndefined;
        int basic = 0, nonBasic = 0;
        for (int k = 1; k <= m + n; ++k) {
            if (status[k] == kBasic) {
                // Together with the test on nonBasic this forces exactly m basic and n nonbasic
                // variables, because the two counts add up to m + n.
                if (++basic > m)
                    return -1;
                position[k] = basic;
                heading[basic] = k;
            } else {
                if (++nonBasic > n)
                    return -1;
                position[k] = m + nonBasic;
                heading[m + nonBasic] = k;
            }
        }
        if (Invert() != 0)
            return -1;
    }
    EvalBasicValues();
    primalStatus = PrimalInfeasible(kTol) ? kInfeasible : kFeasible;
    EvalMultipliers();
    EvalReducedCosts();
    dualStatus = DualInfeasibility(kTol) != 0.0 ? kInfeasible : kFeasible;
    return 0;
}

int CORVASimplexSolver::RunSimplex()
{
    const int m = rowCount, n = columnCount;
    if (!arraysAllocated)
        return kFailed;
    for (int k = 1; k <= m + n; ++k) {
        if (type[k] < kFree || type[k] > kFixed)
            return kFailed;
        // A two-sided variable needs a real interval; equal bounds must be given as kFixed
        // instead.
        if (type[k] == kDouble && lower[k] >= upper[k])
            return kFailed;
    }
    if (m < 1 || n < 1)
        return kFailed;
    if (WarmUp() != 0)
        return kFailed;
    // The dual method needs a dual feasible start. If it loses that to rounding, control falls
    // through to the primal loop below, which continues from the basis reached so far.
    if (dualStatus == kFeasible && useDual) {
        const int r = DualOptimize();
        if (r == kDone || r == kNoProgress)
            return kDone;
        if (r == kObjectiveLimit)
            return kObjectiveLimit;
        if (r != kLostFeasibility)
            return kFailed;
    }
    // Rounding in phase 2 can push a variable out of its bounds, which sends control back to phase
    // 1. The loop allows kMaxPhaseOneReentries such returns and then gives up.
    for (phaseOneReentries_ = 0; phaseOneReentries_ <= kMaxPhaseOneReentries; ++phaseOneReentries_) {
        int r = FindFeasible();
        if (r == kDone) {
            r = PrimalOptimize();
            if (r == kDone)
                return kDone;
        }
        // No progress is a final answer, not an error: the phase has set primalStatus or
        // dualStatus to kImpossible, and Solve reads the verdict from there.
        if (r == kNoProgress)
            return kDone;
        if (r != kLostFeasibility)
            return kFailed;
    }
    return kFailed;
}

int CORVASimplexSolver::Invert()
{
    const int m = rowCount;
    // Factors made for another row count cannot be reused.
    if (basisMatrix.created && basisMatrix.order != m)
        basisMatrix.Free();
    if (!basisMatrix.created) {
        if (basisMatrix.Create(m) != 0) {
            basisValid = 0;
            return -1;
        }
    }
    // The factorisation pulls its columns through this callback, which reads heading at the time
    // of the call. So heading[1..m] must already describe the wanted basis when Invert runs.
    basisMatrix.lu.columnSource = [this](int pos, int* indices, double* values) {
        return BasisColumn(pos, indices, values);
    };
    for (double tolerance : kPivotTolerances) {
        basisMatrix.lu.pivotTolerance = tolerance;
        if (basisMatrix.Factorize() == 0) {
            basisValid = 1;
            return 0;
        }
    }
    basisValid = 0;
    return -1;
}

// Writes the nonzeros of one basis column from index 1 on and returns their count. A row variable
// gives a unit column; a column variable gives its matrix column negated, from the form (I | -A).
int CORVASimplexSolver::BasisColumn(int pos, int* indices, double* values) const
{
    const int m = rowCount;
    const int k = heading[pos];
    if (k <= m) {
        indices[1] = k;
        values[1] = 1.0;
        return 1;
    }
    const int j = k - m;
    int count = 0;
    for (int e = columnStart[j]; e < columnStart[j + 1]; ++e) {
        ++count;
        indices[count] = columnRow[e];
        values[count] = -columnValue[e];
    }
    return count;
}

// Takes a nonbasic index j in 1..n, whereas Value takes a variable number. A free nonbasic
// variable rests at 0.
double CORVASimplexSolver::NonBasicValue(int j) const
{
    const int k = heading[rowCount + j];
    switch (status[k]) {
    case kAtLower:
    case kAtFixed:
        return lower[k];
    case kAtUpper:
        return upper[k];
    default:
        return 0.0;
    }
}

double CORVASimplexSolver::Value(int k) const
{
    if (status[k] == kBasic)
        return basicValue[position[k]];
    switch (status[k]) {
    case kAtLower:
    case kAtFixed:
        return lower[k];
    case kAtUpper:
        return upper[k];
    default:
        return 0.0;
    }
}

// Product of column k of (I | -A) with y, hence y[k] for a row and a negated sum for a column.
double CORVASimplexSolver::ColumnDot(int k, const double* y) const
{
    const int m = rowCount;
    if (k <= m)
        return y[k];
    const int j = k - m;
    double sum = 0.0;
    for (int e = columnStart[j]; e < columnStart[j + 1]; ++e)
        sum += y[columnRow[e]] * columnValue[e];
    return -sum;
}

// Solves B·xB = -N·xN from scratch. The right-hand side is gathered in basicValue and overwritten
// by the solution. A row variable at value v adds -v to its own row, and a column variable adds +v
// times its entries, since its column in N is already negated.
void CORVASimplexSolver::EvalBasicValues()
{
    const int m = rowCount, n = columnCount;
    std::vector<double>& w = basicValue;
    std::fill(w.begin(), w.end(), 0.0);
    for (int j = 1; j <= n; ++j) {
        const double v = NonBasicValue(j);
        if (v == 0.0)
            continue;
        const int k = heading[m + j];
        if (k <= m) {
            w[k] -= v;
        } else {
            const int c = k - m;
            for (int e = columnStart[c]; e < columnStart[c + 1]; ++e)
                w[columnRow[e]] += v * columnValue[e];
        }
    }
    basisMatrix.Ftran(w.data(), false);
}

// Solves with the transposed basis for the costs of the basic variables. EvalReducedCosts depends
// on the result, so the two run in this order.
void CORVASimplexSolver::EvalMultipliers()
{
    const int m = rowCount;
    for (int i = 1; i <= m; ++i)
        multiplier[i] = cost[heading[i]];
    multiplier[0] = 0.0;
    basisMatrix.Btran(multiplier.data());
}

void CORVASimplexSolver::EvalReducedCosts()
{
    const int m = rowCount, n = columnCount;
    for (int j = 1; j <= n; ++j) {
        const int k = heading[m + j];
        reducedCost[j] = cost[k] - ColumnDot(k, multiplier.data());
    }
}

double CORVASimplexSolver::EvalObjective() const
{
    double sum = cost[0];
    for (int k = 1; k <= rowCount + columnCount; ++k)
        sum += cost[k] * Value(k);
    return sum;
}

// Computes how each basic variable moves per unit of the entering one: w[i] = -0.5 means that
// basic variable i falls by 0.5 when the entering variable rises by 1. The negation at the end
// comes from xB = -B⁻¹N·xN.
void CORVASimplexSolver::EvalColumn(int q, bool keep)
{
    const int m = rowCount;
    double* w = tableauColumn.data();
    std::fill(tableauColumn.begin(), tableauColumn.end(), 0.0);
    const int k = heading[m + q];
    if (k <= m) {
        w[k] = 1.0;
    } else {
        const int c = k - m;
        for (int e = columnStart[c]; e < columnStart[c + 1]; ++e)
            w[columnRow[e]] = -columnValue[e];
    }
    basisMatrix.Ftran(w, keep);
    for (int i = 1; i <= m; ++i)
        w[i] = -w[i];
}

// Solving the transposed system for the unit vector at p yields row p of B⁻¹. It must happen
// before ChangeBasis, while the factors still belong to the old basis.
void CORVASimplexSolver::EvalInverseRow(int p)
{
    std::fill(inverseRow.begin(), inverseRow.end(), 0.0);
    inverseRow[p] = 1.0;
    // A row of B⁻¹ is mostly sparse in the fits' LPs: its nonzeros are kept for EvalRow and UpdateMultipliers.
    inverseRowPattern_.assign(1, p);
    inverseRowSparse_ = basisMatrix.BtranSparse(inverseRow.data(), inverseRowPattern_);
}

void CORVASimplexSolver::EvalRow()
{
    const int m = rowCount;
    std::fill(tableauRow.begin(), tableauRow.end(), 0.0);
    double* t = tableauRow.data();
    // Adds the share of row i to the pivot row -ρN, skipping basic variables. With ρ = 2 and a
    // matrix entry 3, the nonbasic column gains 6, and row variable i, if nonbasic, gains -2.
    auto addRow = [&](int i) {
        const double rho = inverseRow[i];
        if (rho == 0.0)
            return;
        if (status[i] != kBasic)
            t[position[i] - m] -= rho;
        for (int e = rowStart[i]; e < rowStart[i + 1]; ++e) {
            const int k = m + rowColumn[e];
            if (status[k] != kBasic)
                t[position[k] - m] += rho * rowValue[e];
        }
    };
    // The nonzeros in increasing row order add up as the full pass does.
    if (inverseRowSparse_) {
        for (const int i : inverseRowPattern_)
            addRow(i);
    } else {
        for (int i = 1; i <= m; ++i)
            addRow(i);
    }
}

double CORVASimplexSolver::PrimalInfeasibility(double tol) const
{
    double sum = 0.0;
    for (int i = 1; i <= rowCount; ++i) {
        const int k = heading[i];
        const double v = basicValue[i];
        // The tolerance decides only whether a violation counts; once it does, its full size is
        // added.
        if (BelowLower(k, v, tol))
            sum += lower[k] - v;
        if (AboveUpper(k, v, tol))
            sum += v - upper[k];
    }
    return sum;
}

// Sums the reduced costs whose sign still allows an improvement. When minimising, d = -2 at a
// lower bound adds 2, while d = 2 there adds nothing; maximising flips the sign first. Fixed
// nonbasic variables reach the default case and do not count, because they cannot move.
double CORVASimplexSolver::DualInfeasibility(double tol) const
{
    const double s = sense ? -1.0 : 1.0;
    double sum = 0.0;
    for (int j = 1; j <= columnCount; ++j) {
        const int k = heading[rowCount + j];
        const double d = s * reducedCost[j];
        switch (status[k]) {
        case kAtFree:
            if (d < -tol || d > tol)
                sum += std::fabs(d);
            break;
        case kAtLower:
            if (d < -tol)
                sum -= d;
            break;
        case kAtUpper:
            if (d > tol)
                sum += d;
            break;
        default:
            break;
        }
    }
    return sum;
}

// Moves the basic variables along the column from EvalColumn by the step theta. It needs the old
// heading, the old status of the entering variable and, when an objective is passed, the old
// reducedCost[q]; with theta = 4 and a reduced cost of 0.5 the objective grows by 2.
void CORVASimplexSolver::UpdateBasicValues(double* objective)
{
    const int m = rowCount, q = enteringColumn, p = leavingRow;
    const int kin = heading[m + q];
    const double* alpha = tableauColumn.data();
    double theta;
    if (p == -1) {
        // Bound flip: the entering variable crosses its whole interval, so [-1, 5] gives theta = 6
        // from the lower bound and -6 from the upper.
        theta = status[kin] == kAtLower ? upper[kin] - lower[kin] : lower[kin] - upper[kin];
        for (int i = 1; i <= m; ++i)
            if (alpha[i] != 0.0)
                basicValue[i] += alpha[i] * theta;
    } else {
        const int kout = heading[p];
        double target;
        switch (leavingStatus) {
        case kAtLower:
        case kAtFixed:
            target = lower[kout];
            break;
        case kAtUpper:
            target = upper[kout];
            break;
        default:
            target = 0.0;
            break;
        }
        // The step takes the leaving variable exactly to its bound: from 7 to 5 with alpha = -0.5
        // gives theta = 4.
        theta = (target - basicValue[p]) / alpha[p];
        for (int i = 1; i <= m; ++i)
            if (i != p && alpha[i] != 0.0)
                basicValue[i] += alpha[i] * theta;
        // Slot p already receives the value of the entering variable, which ChangeBasis moves to
        // position p afterwards.
        basicValue[p] = Value(kin) + theta;
    }
    if (objective)
        *objective += theta * reducedCost[q];
}

void CORVASimplexSolver::UpdateMultipliers()
{
    const double f = reducedCost[enteringColumn] / tableauRow[enteringColumn];
    if (inverseRowSparse_) {
        for (const int i : inverseRowPattern_)
            if (inverseRow[i] != 0.0)
                multiplier[i] -= f * inverseRow[i];
        return;
    }
    for (int i = 1; i <= rowCount; ++i)
        if (inverseRow[i] != 0.0)
            multiplier[i] -= f * inverseRow[i];
}

// Slot q ends up with the reduced cost of the leaving variable, which ChangeBasis places there.
// With d[q] = -6 and a pivot of -2, dq is 3, and an entry with tableauRow[j] = 0.5 drops by 1.5.
void CORVASimplexSolver::UpdateReducedCosts(bool keepFixed)
{
    const int m = rowCount, q = enteringColumn;
    const double dq = reducedCost[q] / tableauRow[q];
    reducedCost[q] = dq;
    for (int j = 1; j <= columnCount; ++j) {
        if (j == q)
            continue;
        if (!keepFixed && status[heading[m + j]] == kAtFixed) {
            // A fixed variable cannot move, so its reduced cost is not maintained until the next
            // full evaluation.
            reducedCost[j] = 0.0;
        } else if (tableauRow[j] != 0.0) {
            reducedCost[j] -= tableauRow[j] * dq;
        }
    }
}

void CORVASimplexSolver::AdvanceWeights()
{
    if (!steepestEdge)
        return;
    // The counter falls with each weight update, and at zero the reference space is reset instead.
    // AllocateWork starts it at zero.
    if (weightResetCount > 0) {
        --weightResetCount;
        if (method == 2)
            UpdateDualWeights();
        else
            UpdatePrimalWeights();
    } else {
        ResetReferenceSpace();
    }
}

void CORVASimplexSolver::StepPrimal()
{
    UpdateBasicValues(nullptr);
    // A bound flip (leavingRow −1) keeps the basis: multipliers, reduced costs and weights stay.
    if (leavingRow <= 0)
        return;
    EvalInverseRow(leavingRow);
    EvalRow();
    // Must precede UpdateReducedCosts, which overwrites the reducedCost[q] that this update
    // divides by the pivot.
    UpdateMultipliers();
    UpdateReducedCosts(false);
    AdvanceWeights();
}

// Commits the step chosen by the ratio tests. A bound flip only toggles the status and leaves
// heading and the factors alone, but still counts as a change and uses up budget.
int CORVASimplexSolver::ChangeBasis()
{
    const int m = rowCount, q = enteringColumn, p = leavingRow;
    int result = 0;
    ++basisChanges;
    if (p == -1) {
        const int k = heading[m + q];
        status[k] = status[k] == kAtLower ? kAtUpper : kAtLower;
    } else {
        const int kout = heading[p], kin = heading[m + q];
        status[kout] = leavingStatus;
        position[kout] = m + q;
        heading[m + q] = kout;
        status[kin] = kBasic;
        position[kin] = p;
        heading[p] = kin;
        // A nonzero result means that the factors could not follow the exchange. Heading already
        // holds the new basis by then, so the caller can recover with Invert.
        result = basisMatrix.Update(p);
    }
    // A negative limit is not counted down and does not match the tests for 0, so it means no
    // limit.
    if (iterationLimit > 0)
        --iterationLimit;
    return result;
}

void CORVASimplexSolver::AllocateWork(bool dual)
{
    const int m = rowCount, n = columnCount;
    inverseRow.assign(m + 1, 0.0);
    inverseRowSparse_ = false;
    tableauRow.assign(n + 1, 0.0);
    tableauColumn.assign(m + 1, 0.0);
    work.assign(m + n + 1, 0.0);
    if (dual) {
        dualWeight.assign(m + 1, 1.0);
    } else {
        primalWeight.assign(n + 1, 1.0);
    }
    // FreeWork releases this at the end of each phase, so it is made anew for every phase that
    // uses it.
    if (steepestEdge)
        referenceSpace.assign(m + n + 1, 0);
    weightResetCount = 0;
}

void CORVASimplexSolver::FreeWork()
{
    for (auto* v : {&inverseRow, &tableauRow, &tableauColumn, &dualWeight, &primalWeight, &work}) {
        std::vector<double>().swap(*v);
    }
    std::vector<int>().swap(referenceSpace);
    inverseRowSparse_ = false;
}

// Exchanges the working problem with the saved one without copying elements; a second call undoes
// the first. During phase 1 the saved side holds the given bounds, so the Given methods swap,
// evaluate the shared basicValue against them and swap back.
void CORVASimplexSolver::SwapSaved()
{
    type.swap(savedType);
    lower.swap(savedLower);
    upper.swap(savedUpper);
    cost.swap(savedCost);
    std::swap(sense, savedSense);
}

double CORVASimplexSolver::GivenObjective()
{
    SwapSaved();
    const double value = EvalObjective();
    SwapSaved();
    return value;
}

double CORVASimplexSolver::GivenInfeasibility(double tol)
{
    SwapSaved();
    const double value = PrimalInfeasibility(tol);
    SwapSaved();
    return value;
}

bool CORVASimplexSolver::GivenInfeasible(double tol)
{
    SwapSaved();
    const bool value = PrimalInfeasible(tol);
    SwapSaved();
    return value;
}

// Whether PrimalInfeasibility(tol) would be nonzero, stopping at the first violation.
bool CORVASimplexSolver::PrimalInfeasible(double tol) const
{
    for (int i = 1; i <= rowCount; ++i) {
        const int k = heading[i];
        const double v = basicValue[i];
        // A violation of exactly 0 is ignored so that the answer agrees with a sum that stays 0.
        if (BelowLower(k, v, tol) && lower[k] - v != 0.0)
            return true;
        if (AboveUpper(k, v, tol) && v - upper[k] != 0.0)
            return true;
    }
    return false;
}

void CORVASimplexSolver::RecomputeAll()
{
    EvalBasicValues();
    EvalMultipliers();
    EvalReducedCosts();
}

// Recomputes everything from the factors before judging, so rounding gathered in the step-by-step
// updates does not decide the status.
void CORVASimplexSolver::RefreshStatuses()
{
    RecomputeAll();
    primalStatus = PrimalInfeasible(kTol) ? kInfeasible : kFeasible;
    dualStatus = DualInfeasibility(kTol) != 0.0 ? kInfeasible : kFeasible;
}

// Phase 1: minimises the sum of bound violations. Returns kDone once the given bounds hold,
// kNoProgress with primalStatus set to kImpossible when the violations cannot be reduced further,
// and kLostFeasibility when another attempt is needed.
int CORVASimplexSolver::FindFeasible()
{
    if (basisValid != 1 || primalStatus == kUndefined || dualStatus == kUndefined)
        return kFailed;
    if (primalStatus == kFeasible)
        return kDone;
    const int m = rowCount, n = columnCount;
    method = 1;
    leavingRow = leavingStatus = enteringColumn = 0;
    AllocateWork(false);
    savedType = type;
    savedLower = lower;
    savedUpper = upper;
    savedCost = cost;
    savedSense = sense;
    // The violation sum is minimised whatever the sense of the given problem.
    sense = 0;
    std::fill(cost.begin(), cost.end(), 0.0);
    // Composite objective: the total bound violation of the basic variables.
    for (int i = 1; i <= m; ++i) {
        const int k = heading[i];
        const int t = type[k];
        const double v = basicValue[i], l = lower[k], u = upper[k];
        if (HasLower(t) && v < l - kPhaseOneMargin) {
            // A variable below its lower bound is allowed to stay below it and is rewarded for
            // rising. With lower bound 2 and value -1, it temporarily has upper bound 2 and cost
            // -1, so it is feasible now and stops when it reaches 2.
            type[k] = kUpper;
            lower[k] = 0.0;
            upper[k] = l;
            cost[k] = -1.0;
        } else if (HasUpper(t) && v > u + kPhaseOneMargin) {
            type[k] = kLower;
            lower[k] = u;
            upper[k] = 0.0;
            cost[k] = 1.0;
        }
    }
    EvalMultipliers();
    EvalReducedCosts();
    if (steepestEdge)
        ResetReferenceSpace();
    else
        std::fill(primalWeight.begin(), primalWeight.end(), 1.0);
    int result = kDone;
    if (GivenInfeasible(kTol)) {
        for (;;) {
            if (!PrimalIteration(kNoProgress, result))
                break;
            const int q = enteringColumn;
            if (leavingRow > 0) {
                const int k = heading[leavingRow];
                // The types differ only for a variable still carrying its temporary bound. It has
                // just reached that bound, so its given bounds return before it becomes nonbasic;
                // nonbasic variables therefore have their given bounds throughout phase 1.
                if (type[k] != savedType[k]) {
                    const int wasStatus = leavingStatus;
                    type[k] = savedType[k];
                    lower[k] = savedLower[k];
                    upper[k] = savedUpper[k];
                    // The temporary bound lies on the opposite side: a variable that was below its
                    // lower bound stops at a temporary upper bound, and must leave as kAtLower.
                    leavingStatus = wasStatus == kAtLower ? kAtUpper : kAtLower;
                    if (type[k] == kFixed)
                        leavingStatus = kAtFixed;
                    cost[k] = 0.0;
                    // The variable no longer has a phase-1 cost, so the reduced cost that
                    // StepPrimal left in slot q is out of date. With cost 0 it is just the negated
                    // column product.
                    reducedCost[q] = -ColumnDot(k, multiplier.data());
                }
            }
            result = ChangeBasisOrRefactor();
            if (result != kDone)
                break;
            if (!GivenInfeasible(kTol)) {
                result = kDone;
                break;
            }
        }
    }
    // The given problem must be back before RefreshStatuses, or the statuses would describe the
    // phase-1 objective.
    type.swap(savedType);
    lower.swap(savedLower);
    upper.swap(savedUpper);
    cost.swap(savedCost);
    sense = savedSense;
    if (result == kFailed) {
        primalStatus = dualStatus = kUndefined;
    } else {
        RefreshStatuses();
        // The fresh values can contradict the updated ones; kLostFeasibility then lets RunSimplex
        // start phase 1 again.
        if (result == kDone && primalStatus != kFeasible) {
            result = kLostFeasibility;
        } else if (result == kNoProgress) {
            if (primalStatus == kFeasible)
                result = kDone;
            else
                primalStatus = kImpossible;
        } else if (result == kLostFeasibility && primalStatus == kFeasible) {
            result = kDone;
        }
    }
    FreeWork();
    (void)n;
    method = 0;
    return result;
}

// Chooses and applies one primal step up to, but not including, the change of basis, which is left
// to the caller because FindFeasible has to restore bounds in between. On false, result holds the
// reason; noColumn is the code for having no entering column, which means optimal in phase 2 but
// stuck in phase 1.
bool CORVASimplexSolver::PrimalIteration(int noColumn, int& result)
{
    if (iterationLimit == 0) {
        result = kFailed;
        return false;
    }
    if (ChooseColumn(kTol) && PrimalInfeasible(kTol)) {
        result = kLostFeasibility;
        return false;
    }
    if (enteringColumn == 0) {
        result = noColumn;
        return false;
    }
    EvalColumn(enteringColumn, true);
    ChooseRow(kRatioTol);
    // 0 means that nothing limits the step, while -1 is a valid bound flip and goes on.
    if (leavingRow == 0) {
        result = kNoProgress;
        return false;
    }
    StepPrimal();
    return true;
}

int CORVASimplexSolver::ChangeBasisOrRefactor()
{
    if (ChangeBasis() == 0)
        return kDone;
    if (Invert() != 0)
        return kFailed;
    RecomputeAll();
    // Fresh factors can reveal violations that the updated values hid; the test uses the working
    // bounds, which in phase 1 include the temporary ones.
    return PrimalInfeasible(kTol) ? kLostFeasibility : kDone;
}

// Phase 2: needs a primal feasible basis. Each outer pass iterates with updated values, then
// recomputes them and accepts the result only if the fresh statuses agree.
int CORVASimplexSolver::PrimalOptimize()
{
    if (basisValid != 1 || primalStatus == kUndefined || dualStatus == kUndefined)
        return kFailed;
    if (primalStatus != kFeasible)
        return kNoProgress;
    if (dualStatus == kFeasible)
        return kDone;
    method = 1;
    AllocateWork(false);
    int final = kDone;
    for (;;) {
        // A pass that changes nothing must not be repeated.
        const long long passStart = basisChanges;
        if (steepestEdge)
            ResetReferenceSpace();
        else
            std::fill(primalWeight.begin(), primalWeight.end(), 1.0);
        int result = kDone;
        for (;;) {
            if (!PrimalIteration(kDone, result))
                break;
            result = ChangeBasisOrRefactor();
            if (result == kFailed) {
                primalStatus = dualStatus = kUndefined;
                FreeWork();
                method = 0;
                return kFailed;
            }
            if (result != kDone)
                break;
        }
        RefreshStatuses();
        const bool primalOk = primalStatus == kFeasible, dualOk = dualStatus == kFeasible;
        if (result == kDone) {
            if (primalOk && dualOk) {
                final = kDone;
                break;
            }
            // The updated reduced costs looked optimal but the fresh ones do not, so another pass
            // starts from the recomputed values.
            if (primalOk && basisChanges != passStart)
                continue;
            final = primalOk ? kFailed : kLostFeasibility;
            break;
        }
        if (result == kFailed) {
            final = !primalOk ? kLostFeasibility : dualOk ? kDone : kFailed;
            break;
        }
        if (result == kNoProgress) {
            if (!primalOk)
                final = kLostFeasibility;
            else if (dualOk)
                final = kDone;
            else {
                // Primal feasible, still improvable and with no row to stop the step: the
                // objective is unbounded.
                dualStatus = kImpossible;
                final = kNoProgress;
            }
            break;
        }
        // Lost feasibility through rounding.
        if (!primalOk) {
            final = kLostFeasibility;
            break;
        }
        if (dualOk) {
            final = kDone;
            break;
        }
        if (iterationLimit == 0 || basisChanges == passStart) {
            final = kFailed;
            break;
        }
    }
    FreeWork();
    method = 0;
    return final;
}

// Works the other way round from the primal phases: it picks a violated row first, then an
// entering column that keeps the reduced costs feasible. Returns kNoProgress when it is not dual
// feasible at the start or when the problem turns out to have no feasible point.
int CORVASimplexSolver::DualOptimize()
{
    if (basisValid != 1 || primalStatus == kUndefined || dualStatus == kUndefined)
        return kFailed;
    if (dualStatus != kFeasible)
        return kNoProgress;
    if (primalStatus == kFeasible)
        return kDone;
    const int m = rowCount;
    method = 2;
    AllocateWork(true);
    int final = kDone;
    for (;;) {
        const long long passStart = basisChanges;
        double objective = EvalObjective();
        if (steepestEdge)
            ResetReferenceSpace();
        else
            std::fill(dualWeight.begin(), dualWeight.end(), 1.0);
        int result = kDone;
        for (;;) {
            // Dual steps push the objective up when minimising and down when maximising, so this
            // catches a value that has run to the end of the double range.
            if ((!sense && objective >= kMaxDouble) || (sense && objective <= -kMaxDouble)) {
                result = kObjectiveLimit;
                break;
            }
            if (iterationLimit == 0) {
                result = kFailed;
                break;
            }
            DualChooseRow(kTol);
            if (leavingRow == 0) {
                result = kDone;
                break;
            }
            EvalInverseRow(leavingRow);
            EvalRow();
            DualChooseColumn(kRatioTol);
            if (enteringColumn == 0) {
                result = kNoProgress;
                break;
            }
            EvalColumn(enteringColumn, true);
            // Comes before the reduced costs are updated, since the objective change uses the old
            // reducedCost[q].
            UpdateBasicValues(&objective);
            UpdateMultipliers();
            UpdateReducedCosts(false);
            AdvanceWeights();
            // Both bounds of a fixed variable are equal, so whichever was violated, it must leave
            // as kAtFixed and stop counting in DualInfeasibility.
            if (type[heading[leavingRow]] == kFixed)
                leavingStatus = kAtFixed;
            if (ChangeBasis() != 0) {
                if (Invert() != 0) {
                    primalStatus = dualStatus = kUndefined;
                    FreeWork();
                    method = 0;
                    return kFailed;
                }
                EvalBasicValues();
                objective = EvalObjective();
                EvalMultipliers();
                EvalReducedCosts();
                // Only dual feasibility is checked here, because violated bounds are the normal
                // state until the dual method ends.
                if (DualInfeasibility(kTol) != 0.0) {
                    result = kLostFeasibility;
                    break;
                }
            }
        }
        RefreshStatuses();
        objective = EvalObjective();
        const bool primalOk = primalStatus == kFeasible;
        if (dualStatus != kFeasible) {
            final = kLostFeasibility;
            break;
        }
        // No row left to choose, or dual feasibility lost to rounding: done once primal feasible, else
        // another pass while the last one changed something and the budget lasts.
        if (result == kDone || result == kLostFeasibility) {
            if (primalOk) {
                final = kDone;
                break;
            }
            if (iterationLimit == 0 || basisChanges == passStart) {
                final = kFailed;
                break;
            }
            continue;
        }
        if (result == kFailed) {
            final = primalOk ? kDone : kFailed;
            break;
        }
        if (result == kNoProgress) {
            if (primalOk)
                final = kDone;
            else {
                // A violated row without any entering column cannot be repaired, so no point
                // satisfies all the bounds.
                primalStatus = kImpossible;
                final = kNoProgress;
            }
            break;
        }
        // Objective limit.
        if (primalOk) {
            final = kDone;
            break;
        }
        if (basisChanges != passStart && ((!sense && objective < kMaxDouble) || (sense && objective > -kMaxDouble)))
            continue;
        final = kObjectiveLimit;
        break;
    }
    (void)m;
    FreeWork();
    method = 0;
    return final;
}
