#pragma once
// Single-precision band matrix of the spline fits' normal equations, in the
// row-aligned layout of the double band matrix (CMathSpMatrix): element
// (i, j) exists for i - subdiagonals <= j <= i + superdiagonals and lies at
// data[i + (subdiagonals + j - i) * rows], the subdiagonal farthest from the
// main diagonal first. Elements outside the band are 0 and not stored;
// storage places whose column falls outside 0 .. columns - 1 exist and stay 0.
//
// Users fill and read the elements through `data` (or At) directly. Solved by
// copying into LAPACK band storage (ToBandStorage) and
// CMathFloatMatrix::SolveBand.

#include <vector>

#include "core/CORVABase.h"

class CMathFloatMatrix;

class CMathFloatBandMatrix : public CORVABase {
public:
    // 1 × 1 without sub- or superdiagonals, its element 0.
    CMathFloatBandMatrix();
    // Zero band matrix of that shape; negative sizes count as 0.
    CMathFloatBandMatrix(int rows, int columns, int subdiagonals, int superdiagonals);
    ~CMathFloatBandMatrix() override;

    // Storage of element (i, j); (i, j) must lie inside the band.
    float& At(int i, int j);
    float At(int i, int j) const;
    // Element (i, j): the stored value inside the band, 0 outside it.
    float GetElement(int i, int j) const;

    // Gives the matrix a new shape, all zeros.
    void Resize(int rows, int columns, int subdiagonals, int superdiagonals);
    // this = S · S2 (S.rows × S2.columns, S.sub + S2.sub subdiagonals,
    // S.super + S2.super superdiagonals), reshaped as needed.
    void Multiply(const CMathFloatBandMatrix& S, const CMathFloatBandMatrix& S2);
    // this = Sᵀ · S2 (S.columns × S2.columns, S.super + S2.sub subdiagonals,
    // S.sub + S2.super superdiagonals), reshaped as needed.
    void MultiplyTransposed(const CMathFloatBandMatrix& S, const CMathFloatBandMatrix& S2);
    // this = a·S + b·S2 for two matrices of the same rows and columns; the
    // band is the wider one's on each side.
    void SetWeightedSum(float a, const CMathFloatBandMatrix& S, float b, const CMathFloatBandMatrix& S2);

    // Copies element (i, j) to row sub + super + i - j, column j of the
    // target (LAPACK band storage); the first `sub` rows are left for the
    // fill-in of the LU factorisation. 0, or -1 (target untouched) unless the
    // target has 2·sub + super + 1 rows and as many columns as this matrix.
    int ToBandStorage(CMathFloatMatrix& target) const;

    std::vector<float> data;
    int rows = 1;
    int columns = 1;
    int subdiagonals = 0;
    int superdiagonals = 0;
};
