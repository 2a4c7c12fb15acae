#pragma once
// Dense double-precision matrix, a plain value (no service pointers), column
// by column: element (i, j), 0-based, is data[i + j * rows]. Users fill and
// read the elements through `data`, `rows` and `columns` directly; `data` is
// null when rows * columns = 0. No operation checks the sizes of its operands
// unless its comment says so: the caller sizes every operand, this one
// included.
//
// Dense, band and least-squares solves go through reference LAPACK. They
// return 0 on success and -1 on failure (singular factor, illegal argument,
// operands too short or non-finite values in the result); on failure the
// solution they write (the right-hand side, or x) is all zeros, so no
// non-finite value travels on.
//
// Members live in two libraries: core/CMathMatrix.cpp and
// core/CMathMatrix_Solve.cpp hold everything but the two constructors from a
// point cloud, which objects/CMathMatrix_Objects.cpp (objects library) holds.

#include <span>
#include <string>

class CMathSpMatrix;
class CMathVector;
class CORVAPt;
class CORVAPoint;
class CObjPointCloud;
class CObjPtCloud;

class CMathMatrix {
public:
    // rows × columns zeros (negative sizes count as 0).
    CMathMatrix(int rows, int columns);
    CMathMatrix(const CMathMatrix& A);
    CMathMatrix(CMathMatrix&& A) noexcept;
    // The dense form of a band matrix: its size, band elements, 0 elsewhere.
    explicit CMathMatrix(const CMathSpMatrix& S);
    // n × 3 matrix of point coordinates widened to double, row i = x, y, z of
    // point i. These back the constructors from the two point-cloud classes.
    explicit CMathMatrix(std::span<const CORVAPt> points);
    // Null entries give a row of zeros.
    explicit CMathMatrix(std::span<CORVAPoint* const> points);
    // Object forms: n × 3 from the cloud's points, in order.
    explicit CMathMatrix(const CObjPointCloud& cloud);
    explicit CMathMatrix(const CObjPtCloud& cloud);
    // As Copy.
    CMathMatrix& operator=(const CMathMatrix& A);
    CMathMatrix& operator=(CMathMatrix&& A) noexcept;
    virtual ~CMathMatrix();

    void GetSize(int& rows, int& columns) const;
    // Every element = value.
    CMathMatrix& Fill(double value);
    // Takes over A's size (reallocating only when it differs) and copies all
    // elements.
    void Copy(const CMathMatrix* A);
    // Replaces the array by rows × columns zeros.
    void Resize(int rows, int columns);
    // Only when neither size grows: the size fields take the new values and
    // the array is left as it is (elements are not moved).
    void ShrinkTo(int rows, int columns);

    // this (A.rows × B.columns, already sized) = A · B, summing over
    // k < B.rows. Either operand may be this matrix.
    void Multiply(const CMathMatrix* A, const CMathMatrix* B);
    // this (A.columns × B.columns) = Aᵀ · B, summing over k < B.rows.
    void MultiplyTransposed(const CMathMatrix* A, const CMathMatrix* B);
    // this = Sᵀ · M for i < this.rows, j < this.columns, summing only over
    // the band of S.
    void MultiplyBandTransposed(const CMathSpMatrix* S, const CMathMatrix* M);
    // this = S · M for i < this.rows, j < this.columns, summing only over the
    // band of S.
    void MultiplyBand(const CMathSpMatrix* S, const CMathMatrix* M);

    // LU solve (partial pivoting) of this (n × n, n = b.length): this receives
    // the LU factors, b the solution.
    int SolveLinearSystem(CMathVector* b);
    // The same for the B.columns right-hand sides of B (n = B.rows).
    int SolveLinearSystems(CMathMatrix* B);
    // Band LU solve. This holds an n × n band matrix (n = columns) with kl
    // subdiagonals and ku superdiagonals in LAPACK band storage with room for
    // the fill-in: 2 * kl + ku + 1 rows, element (i, j) at row kl + ku + i - j
    // of column j (CMathSpMatrix::ToBandStorage makes it). This receives the
    // factors, B (n rows) the solutions.
    int SolveBand(CMathMatrix* B, int ku, int kl);
    // Least-squares solution of this (m × n) x = b by a complete orthogonal
    // factorisation with column pivoting (reciprocal condition limit 1e-8:
    // nearly dependent columns are dropped and the minimum-norm solution
    // results). b holds at least m elements, x at least n; this and b stay
    // unchanged.
    int SolveLeastSquares(const CMathVector* b, CMathVector* x) const;
    // The same for the r columns of B (m × r). X becomes the solved
    // max(m, n) × r copy of B: its first n rows hold the solutions.
    int SolveLeastSquaresMulti(const CMathMatrix* B, CMathMatrix* X) const;
    // Least squares through singular values (DGELSS, every singular value
    // above the underflow limit kept). Overwrites this with LAPACK's work
    // values; x (at least n elements) receives the solution.
    int SolveLeastSquaresSVD(const CMathVector* b, CMathVector* x);
    // x = V · diag(w) · Uᵀ · b with w_k = 1 / s_k for s_k > 1e-10, else 0.
    // This stays unchanged.
    int SolveSVD(const CMathVector* b, CMathVector* x) const;
    // Unrestarted GMRES from x = 0 for this (n × n, n = b.length); at most n
    // steps, stopping once the residual estimate is at most 1e-19.
    int SolveGMRES(const CMathVector* b, CMathVector* x) const;

    // For every row r of this (i = row0 + r) and every column j from
    // max(0, r - offset) to min(columns - 1, i):
    // T.data[i + j * (T.rows - 1) + offset] = this(r, j). Places that fall
    // outside T's array are skipped.
    void CopyLowerBand(int row0, int offset, CMathMatrix* T) const;

    // Text dump: a size line, then one line per row ("%3.8f  " per element).
    // 0 on success, -1 when the file cannot be opened or written.
    int WriteToFile(const std::string& path) const;

    double* data;
    int rows;
    int columns;
};
