#pragma once
// Dense single-precision matrix over BLAS/LAPACK, column-major: element
// (i, j), 0-based, is data[i + j * rows] (leading dimension = rows). Users
// fill and read the elements through `data`, `rows` and `columns` directly.
// No operation checks the sizes of its operands: the caller sizes every
// operand (this one included) as each operation states.
//
// Band storage for SolveBand is LAPACK's layout with room for the LU fill-in:
// 2*kl + ku + 1 rows and n columns; band element (i, j) lies at row
// kl + ku + i - j, column j.

#include <string>

#include "core/CORVABase.h"

class CMathFloatMatrix : public CORVABase {
public:
    // A 1 × 1 matrix holding 0.
    CMathFloatMatrix();
    // rows × columns zeros (negative sizes count as 0).
    CMathFloatMatrix(int rows, int columns);
    // Copies own their elements: a copy never shares the array.
    CMathFloatMatrix(const CMathFloatMatrix& other);
    CMathFloatMatrix& operator=(const CMathFloatMatrix& other);
    ~CMathFloatMatrix() override;

    // Replaces the array by rows × columns zeros.
    void Resize(int rows, int columns);
    // Copies A.rows * A.columns elements in storage order; this keeps its own
    // size fields (the caller gives it the same size).
    void Copy(const CMathFloatMatrix* A);
    void SetZero();
    // All zeros, then ones on the diagonal only when the matrix is square.
    void SetIdentity();
    // this(row0 + i, column0 + j) = -B(i, j).
    void SetBlockNegated(const CMathFloatMatrix* B, int row0, int column0);
    // this(row0 + i, column0 + j) = -B(j, i) for a square B.
    void SetBlockNegatedTransposed(const CMathFloatMatrix* B, int row0, int column0);
    // this(row0 + i, column0 + j) += B(i, j).
    void AddBlock(const CMathFloatMatrix* B, int row0, int column0);

    // this (A.rows × B.columns) = A · B.
    void Multiply(const CMathFloatMatrix* A, const CMathFloatMatrix* B);
    // this = s · Aᵀ · B; A is k × this.rows, B is k × this.columns.
    void MultiplyTransposed(const CMathFloatMatrix* A, const CMathFloatMatrix* B, float s);
    // this (3 × 3) = Rz(c) · Ry(b) · Rx(a), angles in radians: a point turns
    // first about x by a, then about y by b, then about z by c. A matrix of
    // another size is resized to 3 × 3 first.
    void SetRotationXYZ(float a, float b, float c);

    // Band LU solve of the n × n band system held in this matrix (band storage
    // above, n = columns) for the right-hand sides in the columns of B. This
    // receives the LU factors and B the solutions. 0 on success; -1 when the
    // factorisation finds a zero pivot or an argument is illegal, and then B
    // is all zeros (never Inf or NaN).
    int SolveBand(CMathFloatMatrix* B, int ku, int kl);
    // LU solve of this (n × n, n = B.rows) for the columns of B. This receives
    // the LU factors and B the solutions. 0 on success; -1 on a singular
    // matrix or an illegal argument, and then B is all zeros.
    int SolveLinearSystems(CMathFloatMatrix* B);
    // Copies the lower band of this into T from row `row0` on:
    // T.data[i + j * (T.rows - 1) + offset] = this(r, j), i = row0 + r, for j
    // from max(0, r - offset) to min(columns - 1, i).
    void CopyLowerBand(int row0, int offset, CMathFloatMatrix* T) const;

    void Dump(const std::string& name) const;
    // Writes the linear program held in this matrix (simplex tableau: row 0
    // the objective, column 0 the right-hand sides, the other columns the
    // negated coefficients of X0, X1, ...) as an MPS file. `free` leading
    // variables are unbounded; the constraint rows come as `lessEqual` L rows,
    // then `greaterEqual` G rows, then `equal` E rows.
    void WriteMPS(const std::string& path, int free, int lessEqual, int greaterEqual, int equal) const;

    float* data;
    int rows;
    int columns;
};
