#pragma once
// Two-phase dense tableau simplex for small linear programs held in a single
// precision tableau (the bounding circles and box solve their linearised
// steps with it). The exchange steps run on a double-precision copy: with a
// thousand rows the rounding of single precision leaves phase 1 with
// coefficients above the tolerance that are none, and a bounded program ends
// as unbounded.
//
// The tableau (R rows × C columns, column-major CMathFloatMatrix) holds the
// objective in row 0 (column 0 its constant, columns 1..C-1 the coefficients
// c_k of z = Σ c_k x_k, maximised) and the constraints in rows 1..R-1 in three
// consecutive groups: `less` rows requiring E_i ≥ 0, then `greater` rows
// requiring E_i ≤ 0, then `equal` rows requiring E_i = 0, where
// E_i = b_i + Σ t_ik x_k with b_i in column 0 (a constraint Σ a_k x_k ≤ b is
// entered as b and t_k = -a_k). The variables x_1..x_N (N = C - 1) are
// non-negative except the first `free` ones, which are eliminated beforehand
// by pivoting them out on inequality rows. Rows with a negative right-hand
// side are turned over into the other group. The caller's tableau is
// changed in place (eliminated and turned over); on bad input and on a
// failed elimination it is left as it was.
//
// The entering column is the one with the largest objective coefficient, the
// leaving row the one with the smallest ratio; ties go to the row that is
// smaller in the ratios of the following columns.

#include "core/CORVABase.h"

class CMathFloatMatrix;
class CMathFloatVector;

class CSimplex : public CORVABase {
public:
    // Solve's results besides 0 (a solution).
    enum Result {
        BadInput = -1,            // sizes or counts that do not fit, values that are not finite
        Unbounded = -2,           // no row limits the entering column
        Infeasible = -3,          // no point satisfies the constraints
        EliminationFailed = -4,   // a free variable has no usable pivot row
        PivotLimit = -5,          // the exchange steps did not come to an end (cycling)
    };

    // Tolerance 1e-4, no monitor: logs only when one is given afterwards.
    CSimplex();
    ~CSimplex() override;

    // Pivot and phase-1 tolerance, kept at most 0.01; returns what is kept.
    float SetTolerance(float value);
    float GetTolerance() const { return m_fTolerance; }

    // Solves the program above. `x` must have C - 1 entries; the objective
    // is Σ c_k x_k at x (the constant in row 0 is not part of it). Returns 0 with
    // the optimum, Unbounded or Infeasible with x and objective filled from
    // the basis where the method stopped, BadInput with x set to 0 and the
    // objective to 0 (x untouched when its length is wrong), and
    // EliminationFailed with x and objective untouched; PivotLimit with x and
    // objective from the basis reached. The outcome goes to
    // the log ("Simplex: ...") when a monitor is set.
    int Solve(CMathFloatMatrix& tableau, int freeCount, int lessCount, int greaterCount, int equalCount,
              CMathFloatVector& x, float& objective);

    // Most exchange steps one Solve takes in both phases together before it
    // gives up with PivotLimit; 0 (the default) means 50 (M + N) + 100 for M
    // constraints and N variables.
    void SetPivotLimit(int limit) { m_nPivotLimit = limit; }

    // Free variables are eliminated with the rows turned over after every
    // step instead of in one pass afterwards (off by default). Both give the
    // same programs up to the order of their rows.
    void SetRegroupWhileEliminating(bool on) { m_bRegroupWhileEliminating = on; }

    // Self-tests: small fixed programs of 2 to 5 variables, solved and shown
    // in a message box ("TEST SIMPLEX..."). The sixth also logs its tableau
    // as "Input" and writes it to "test6.mps" in the user's data folder.
    // Each returns Solve's result.
    int Test1();
    int Test2();
    int Test3();
    int Test4();
    int Test5();
    int Test6();

private:
    int EliminateFreeVariables(bool regroup);
    void NormalizeRightHandSides(bool onlyNegative);
    int RunTableau(double* w, int m, int n, int* nonBasic, int* basic) const;
    void RecoverFreeVariables(CMathFloatVector& x) const;
    int RunSelfTest(CMathFloatMatrix& tableau, int freeCount, int lessCount, int greaterCount, int equalCount);

    float m_fTolerance = 1e-4f;
    CMathFloatMatrix* m_pTableau = nullptr;
    int m_nLess = 0;
    int m_nGreater = 0;
    int m_nEqual = 0;
    int m_nFree = 0;
    bool m_bRegroupWhileEliminating = false;
    int m_nPivotLimit = 0;
};
