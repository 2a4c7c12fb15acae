#pragma once
// Dense single-precision vector over BLAS/LAPACK. Users fill and read the
// elements through `data` and `length` directly. No operation checks the
// sizes of its operands: the caller sizes every operand (this one included)
// as each operation states.
//
// The three dense solves work in place: A receives its factors and b the
// solution in its first n elements (plus LAPACK's work values). A caller that
// still needs A or b passes copies.

#include <string>

#include "core/CORVABase.h"

class CMathFloatMatrix;
class CMathFloatSpMatrix;

class CMathFloatVector : public CORVABase {
public:
    // A vector of `length` zeros (a negative length gives an empty vector).
    explicit CMathFloatVector(int length);
    // Copies own their elements: a copy never shares the array.
    CMathFloatVector(const CMathFloatVector& other);
    CMathFloatVector& operator=(const CMathFloatVector& other);
    ~CMathFloatVector() override;

    // this[i] = v[i] for i < v.length; this keeps its length.
    void Copy(const CMathFloatVector* v);
    // w[i] = this[start + i] for i < w.length.
    void GetSubVector(CMathFloatVector* w, int start) const;
    // this[start + i] = v[i] for i < v.length.
    void SetSubVector(const CMathFloatVector* v, int start);
    // this[start + i] += v[i] for i < v.length.
    void AddSubVector(const CMathFloatVector* v, int start);
    void SetZero();
    void Negate();
    // Sum of squares, accumulated in single precision; 0 for an empty vector.
    float SquaredNorm() const;

    // this (A.rows elements) = s · A · x.
    void Multiply(const CMathFloatMatrix* A, const CMathFloatVector* x, float s);
    // this (A.columns elements) = s · Aᵀ · x.
    void MultiplyTransposed(const CMathFloatMatrix* A, const CMathFloatVector* x, float s);
    // y = A · x + y, then this[i] = y[i] for i < y.length (y is changed too).
    void MultiplyAdd(const CMathFloatMatrix* A, const CMathFloatVector* x, CMathFloatVector* y);

    // A x = b by LU (A n × n, n = b.length). On a singular A or an illegal
    // argument every element of this becomes 0.
    void SolveLinearSystem(CMathFloatMatrix* A, CMathFloatVector* b);
    // Least squares by complete orthogonal factorisation (rank tolerance
    // 1e-8); b holds at least A.rows elements. this[0..n-1] receives the
    // solution, or all of this becomes 0 on failure. threads: at most that
    // many threads for a large system (0: OpenMP's setting); the result is
    // the same for any count.
    void SolveLeastSquares(CMathFloatMatrix* A, CMathFloatVector* b, int threads = 0);
    // Least squares by singular values (values below machine precision times
    // the largest count as zero); b holds at least max(rows, columns)
    // elements. this[0..n-1] receives the solution; when the decomposition
    // does not converge or the solution is not finite, all of this becomes 0
    // (never Inf or NaN).
    void SolveLeastSquaresSVD(CMathFloatMatrix* A, CMathFloatVector* b);

    // Sparse direct solve of A x = b (n = b.length; rows 0..n-1 of A are read,
    // each must hold at least one entry). 0 on success with x in this[0..n-1];
    // -1 on failure, this unchanged. With quiet = false the solver's figures
    // go to the log.
    int SolveSparse(const CMathFloatSpMatrix* A, const CMathFloatVector* b, bool quiet);
    // The same for `columns` right sides of n elements each, stored one after
    // another in b, with one factorisation of A: this[c·n .. c·n + n - 1]
    // receives the solution of column c. -1 (this unchanged) on failure of any
    // column, or when b or this holds fewer than n · columns elements.
    int SolveSparseColumns(const CMathFloatSpMatrix* A, const CMathFloatVector* b, int n, int columns, bool quiet);
    // The same for a matrix given as compressed rows (0-based, ascending
    // columns in each row, n + 1 row starts). `order`, when given, is the
    // elimination order (a permutation of 0 … n-1) for a matrix whose pattern
    // is symmetric, such as NestedDissectionOrder gives; without it the
    // solver orders by approximate minimum degree, as SolveSparseColumns does;
    // up to 4,000 unknowns it then takes diagonal pivots (SolveSmallSparse)
    // and UMFPACK's pivoting LU only where those fail.
    int SolveSparseRows(int n, const int* rowStart, const int* columnIndex, const double* value, const int* order,
                        const CMathFloatVector* b, int columns, bool quiet);

    void Dump(const std::string& name) const;

    float* data;
    int length;
};
