/*
 * Holds a band matrix in one flat vector and leaves index arithmetic and products to the
 * orvena::band helpers. Multiply, MultiplyTransposed and SetWeightedSum build their result in a
 * local matrix and then swap its storage in, so an operand may be the target itself. Shape and
 * storage must change together, as Resize and TakeOver do, because a slot is computed from the
 * shape.
 */
#include "fitting/CMathFloatBandMatrix.h"

#include <algorithm>

#include "core/BandMatrixOps.h"
#include "core/CMathFloatMatrix.h"

namespace {

// Takes over R's shape and storage without copying the elements.
void TakeOver(CMathFloatBandMatrix& target, CMathFloatBandMatrix& R)
{
    // The swap leaves R with the target's old elements under R's own shape, so R is fit only for
    // destruction afterwards.
    target.data.swap(R.data);
    target.rows = R.rows;
    target.columns = R.columns;
    target.subdiagonals = R.subdiagonals;
    target.superdiagonals = R.superdiagonals;
}

}   // namespace

CMathFloatBandMatrix::CMathFloatBandMatrix() : data(1, 0.0f) {}

CMathFloatBandMatrix::CMathFloatBandMatrix(int r, int c, int sub, int super) { Resize(r, c, sub, super); }

CMathFloatBandMatrix::~CMathFloatBandMatrix() = default;

float& CMathFloatBandMatrix::At(int i, int j) { return data[orvena::band::At(*this, i, j)]; }

float CMathFloatBandMatrix::At(int i, int j) const { return data[orvena::band::At(*this, i, j)]; }

float CMathFloatBandMatrix::GetElement(int i, int j) const
{
    // The last two tests are the band limits: with one subdiagonal and no superdiagonal, (2, 1) is
    // read from storage, while (2, 0) and (2, 3) give 0.
    if (i < 0 || i >= rows || j < 0 || j >= columns || j < i - subdiagonals || j > i + superdiagonals)
        return 0.0f;
    return At(i, j);
}

void CMathFloatBandMatrix::Resize(int r, int c, int sub, int super)
{
    rows = std::max(r, 0);
    columns = std::max(c, 0);
    subdiagonals = std::max(sub, 0);
    superdiagonals = std::max(super, 0);
    data.assign(orvena::band::StorageSize(rows, subdiagonals, superdiagonals), 0.0f);
}

void CMathFloatBandMatrix::Multiply(const CMathFloatBandMatrix& S, const CMathFloatBandMatrix& S2)
{
    // Built aside: either operand may be this matrix.
    CMathFloatBandMatrix R(S.rows, S2.columns, S.subdiagonals + S2.subdiagonals, S.superdiagonals + S2.superdiagonals);
    orvena::band::Product(S, S2, R);
    TakeOver(*this, R);
}

void CMathFloatBandMatrix::MultiplyTransposed(const CMathFloatBandMatrix& S, const CMathFloatBandMatrix& S2)
{
    // Transposing S swaps its band widths: S with 1 sub- and 2 superdiagonals times S2 with 0 and
    // 1 gives 2 + 0 subdiagonals and 1 + 1 superdiagonals.
    CMathFloatBandMatrix R(S.columns, S2.columns, S.superdiagonals + S2.subdiagonals,
                           S.subdiagonals + S2.superdiagonals);
    orvena::band::TransposedProduct(S, S2, R);
    TakeOver(*this, R);
}

void CMathFloatBandMatrix::SetWeightedSum(float a, const CMathFloatBandMatrix& S, float b,
                                          const CMathFloatBandMatrix& S2)
{
    CMathFloatBandMatrix R(S.rows, S.columns, std::max(S.subdiagonals, S2.subdiagonals),
                           std::max(S.superdiagonals, S2.superdiagonals));
    for (int i = 0; i < R.rows; ++i) {
        const int jEnd = std::min(R.columns - 1, i + R.superdiagonals);
        // GetElement, not At, reads the operands: the narrower one has no storage for the outer
        // diagonals of R and must contribute 0 there.
        for (int j = std::max(0, i - R.subdiagonals); j <= jEnd; ++j)
            R.At(i, j) = a * S.GetElement(i, j) + b * S2.GetElement(i, j);
    }
    TakeOver(*this, R);
}

int CMathFloatBandMatrix::ToBandStorage(CMathFloatMatrix& target) const
{
    return orvena::band::CopyToLapackStorage(*this, target) ? 0 : -1;
}
