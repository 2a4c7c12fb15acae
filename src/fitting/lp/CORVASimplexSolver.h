#pragma once
// Bounded-variable revised simplex solver for the linear programs of the
// min-max fits: m row variables r = A·x and n column variables x, each with a
// bound type, a linear objective over x minimised or maximised. Primal phase 1
// on the composite problem (sum of bound violations), then primal phase 2,
// projected steepest-edge pricing and a two-pass Harris ratio test with bound
// flips; an LU-factorised basis kept current by Forrest–Tomlin updates. A dual
// simplex belongs to the class (switch useDual), off in Solve.
//
// All internal arrays are 1-based; variables k = 1..m are the rows, k = m+j
// the columns. The system (I | −A)·(r; x) = 0 gives row variable i the system
// column e_i and column variable j the system column −A_j.

#include <cmath>
#include <vector>

#include "core/CORVABase.h"
#include "fitting/lp/CORVABaseMatrix.h"

class CORVASimplexSolver : public CORVABase {
public:
    // Bound types.
    static constexpr int kFree = 1, kLower = 2, kUpper = 3, kDouble = 4, kFixed = 5;
    // Variable status (non-basic ones by the bound they sit on).
    static constexpr int kBasic = 0, kAtFree = 1, kAtLower = 2, kAtUpper = 3, kAtFixed = 5;
    // Primal and dual status of the basis.
    static constexpr int kUndefined = 0, kFeasible = 2, kInfeasible = 3, kImpossible = 4;
    // Phase results.
    static constexpr int kDone = 0, kFailed = 1, kNoProgress = 2, kLostFeasibility = 3, kObjectiveLimit = 4;
    // Results of Solve.
    static constexpr int kSolveOk = 0, kSolveFailed = -1, kSolveInfeasible = -2, kSolveUnbounded = -3;
    // Phase 1 is entered again at most this often per Solve after rounding lost feasibility.
    static constexpr int kMaxPhaseOneReentries = 20;
    // Basis changes and bound flips per Solve: this factor times m + n.
    static constexpr int kBasisChangesPerVariable = 50;

    CORVASimplexSolver() = default;
    ~CORVASimplexSolver() override;

    void SetSize(int rowCount, int columnCount, int maximise);
    void SetColumnBounds(const std::vector<int>& types, const std::vector<double>& lowers,
                         const std::vector<double>& uppers);
    void SetRowBounds(const std::vector<int>& types, const std::vector<double>& lowers,
                      const std::vector<double>& uppers);
    void SetObjective(const std::vector<double>& coefficients);
    // A row by row, A_ij = a[(i−1)·n + (j−1)].
    void SetMatrix(const std::vector<double>& a);
    // 0 optimum; −1 failed (x and objective untouched); −2 no feasible point
    // (x is the last point of phase 1); −3 unbounded (x is the last basic
    // solution); x receives n values.
    int Solve(std::vector<double>& x, double& objective);

    int RunSimplex();
    int WarmUp();
    int Invert();
    double NonBasicValue(int j) const;
    double Value(int k) const;
    void EvalBasicValues();
    void EvalMultipliers();
    void EvalReducedCosts();
    double EvalObjective() const;
    void EvalColumn(int q, bool keep);
    void EvalInverseRow(int p);
    void EvalRow();
    double PrimalInfeasibility(double tol) const;
    double DualInfeasibility(double tol) const;
    void UpdateBasicValues(double* objective);
    void UpdateMultipliers();
    void UpdateReducedCosts(bool keepFixed);
    int ChangeBasis();
    // Virtual so that a test can stand in for a phase (e.g. one that keeps losing feasibility).
    virtual int FindFeasible();
    virtual int PrimalOptimize();
    int DualOptimize();
    double GivenObjective();
    double GivenInfeasibility(double tol);
    int BasisColumn(int pos, int* indices, double* values) const;
    void FreeArrays();

    // Selection rules and edge weights.
    int ChooseColumn(double tol);
    void ChooseRow(double tol);
    void DualChooseRow(double tol);
    void DualChooseColumn(double tol);
    void ResetReferenceSpace();
    void UpdatePrimalWeights();
    void UpdateDualWeights();
    // After a basis change: the weight update of the running method (2 dual, else
    // primal), or a reset of the reference space once its updates are used up.
    void AdvanceWeights();
    // The updates of a primal iteration once the ratio test has chosen: basic
    // values, and unless the step is a bound flip the multipliers, reduced costs and weights.
    void StepPrimal();

    int sense = 0;
    int rowCount = 0, columnCount = 0;
    std::vector<int> type;
    std::vector<double> lower, upper;
    std::vector<double> cost;
    std::vector<int> rowColumn, rowStart;
    std::vector<double> rowValue;
    std::vector<int> columnRow, columnStart;
    std::vector<double> columnValue;
    int basisValid = 0, primalStatus = 0, dualStatus = 0;
    std::vector<int> status, position, heading;
    std::vector<double> basicValue, reducedCost, multiplier;
    int useDual = 0, steepestEdge = 1;
    int iterationLimit = -1;
    int method = 0;
    int leavingRow = 0, leavingStatus = 0, enteringColumn = 0;
    std::vector<double> inverseRow, tableauRow, tableauColumn, dualWeight, primalWeight;
    std::vector<int> referenceSpace;
    int weightResetCount = 0;
    std::vector<double> work;
    int savedSense = 0;
    std::vector<int> savedType;
    std::vector<double> savedLower, savedUpper, savedCost;
    CORVABaseMatrix basisMatrix;
    bool arraysAllocated = false;

    // Basis changes and bound flips of the last Solve (for benchmarks and tests).
    long long basisChanges = 0;

private:
    void AllocateWork(bool dual);
    void FreeWork();
    void SwapSaved();
    void RecomputeAll();
    void RefreshStatuses();
    double ColumnDot(int k, const double* y) const;
    bool PrimalInfeasible(double tol) const;
    bool GivenInfeasible(double tol);
    // Whether a variable of bound type t has a lower (upper) bound.
    static bool HasLower(int t) { return t == kLower || t == kDouble || t == kFixed; }
    static bool HasUpper(int t) { return t == kUpper || t == kDouble || t == kFixed; }
    // Whether variable k at value v lies below its lower (above its upper)
    // bound by more than tol relative to the bound's size (|bound| + 1); a
    // bound its type lacks is never passed.
    bool BelowLower(int k, double v, double tol) const
    {
        return HasLower(type[k]) && (lower[k] - v) / (std::fabs(lower[k]) + 1.0) > tol;
    }
    bool AboveUpper(int k, double v, double tol) const
    {
        return HasUpper(type[k]) && (v - upper[k]) / (std::fabs(upper[k]) + 1.0) > tol;
    }
    // One iteration of the primal simplex up to the updates of its step: the
    // entering column, the ratio test and StepPrimal. False, with result set,
    // where the phase stops before the step: the iteration limit (kFailed),
    // lost feasibility, no entering column (noColumn) or no leaving row
    // (kNoProgress).
    bool PrimalIteration(int noColumn, int& result);
    // After the step: the basis change and, where the update fails, a new
    // factorisation and the values afresh. kDone, kFailed (no factorisation)
    // or kLostFeasibility (the values afresh leave the bounds).
    int ChangeBasisOrRefactor();
    int phaseOneReentries_ = 0;
    // The rows where inverseRow may be nonzero, in increasing order, while inverseRowSparse_.
    std::vector<int> inverseRowPattern_;
    bool inverseRowSparse_ = false;
    std::vector<int> ratioCandidates_;   // position·8 + status of the blocking rows (a buffer of the ratio test)
};
