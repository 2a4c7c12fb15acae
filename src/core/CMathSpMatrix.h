#pragma once
// Double-precision band matrix, a plain value (no service pointers).
//
// Row-aligned band layout: element (i, j) exists when
// i - subdiagonals <= j <= i + superdiagonals and lies at
// data[i + (subdiagonals + j - i) * rows], so storage row i holds matrix row i
// and storage column d holds the diagonal j - i = d - subdiagonals. Every other
// element is 0 and has no storage; storage places whose column j falls outside
// 0 .. columns - 1 exist and stay 0. This is not LAPACK's band layout:
// ToBandStorage converts for the band LU solve (CMathMatrix::SolveBand).
//
// Users read and write the elements through `data` directly.

#include <string>

class CMathMatrix;
class CMathVector;
class CMathFloatMatrix;

class CMathSpMatrix {
public:
    // Zero band matrix: rows * (subdiagonals + superdiagonals + 1) doubles.
    // Negative sizes count as 0.
    CMathSpMatrix(int rows, int columns, int subdiagonals, int superdiagonals);
    CMathSpMatrix(const CMathSpMatrix& S);
    CMathSpMatrix(CMathSpMatrix&& S) noexcept;
    CMathSpMatrix& operator=(const CMathSpMatrix& S);
    CMathSpMatrix& operator=(CMathSpMatrix&& S) noexcept;
    virtual ~CMathSpMatrix();

    void GetSize(int& rows, int& columns, int& subdiagonals, int& superdiagonals) const;

    // Element (i, j): the stored value inside the band, 0 outside it.
    double GetElement(int i, int j) const;

    // this = S · S2. The result has S.rows rows, S2.columns columns,
    // S.sub + S2.sub subdiagonals and S.super + S2.super superdiagonals; this
    // is reallocated (zeros) when any of the four differs. Either operand may
    // be this matrix itself.
    void Multiply(const CMathSpMatrix* S, const CMathSpMatrix* S2);
    // this = Sᵀ · S2: S.columns rows, S2.columns columns, S.super + S2.sub
    // subdiagonals and S.sub + S2.super superdiagonals.
    void MultiplyTransposed(const CMathSpMatrix* S, const CMathSpMatrix* S2);

    // Copies the band into LAPACK band storage with room for the LU fill-in:
    // element (i, j) goes to M(sub + super + i - j, j). M must be
    // (2 * sub + super + 1) × columns; its first `sub` rows are not written.
    // 1 on a size mismatch (M untouched), else 0.
    int ToBandStorage(CMathMatrix* M) const;
    // The same into a float matrix (values narrowed to float).
    int ToBandStorageFloat(CMathFloatMatrix* M) const;
    // M (rows × columns) = the dense form: band elements, 0 outside the band.
    void Expand(CMathMatrix* M) const;

    // Conjugate gradients for a symmetric band matrix (n = rows, b and x at
    // least n elements), starting from x = 0 and coupling row k to columns
    // k - subdiagonals .. k + subdiagonals. SolveCG runs 2n iterations;
    // SolveCGTolerance stops earlier once |r|² <= tolerance². Both stop at once
    // when the residual is exactly 0.
    // Results: 0 done (converged for SolveCGTolerance); 1 SolveCGTolerance
    // reached 2n iterations above the tolerance (x holds the last iterate);
    // -1 breakdown (p · A p = 0), non-finite values or operands too short
    // (x all 0).
    int SolveCG(const CMathVector* b, CMathVector* x) const;
    int SolveCGTolerance(const CMathVector* b, CMathVector* x, double tolerance) const;

    // Text dump: sizes, the packed storage row by row, then the expanded
    // matrix. 0 on success, -1 when the file cannot be opened or written.
    int WriteToFile(const std::string& path) const;

    double* data;
    int rows;
    int columns;
    int superdiagonals;
    int subdiagonals;

private:
    int RunCG(const CMathVector* b, CMathVector* x, double tolerance, bool useTolerance) const;
};
