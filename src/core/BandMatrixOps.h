#pragma once
// The kernels that the double band matrix (CMathSpMatrix) and the float band
// matrix of the spline fits share. Both keep the row-aligned layout: element
// (i, j) with i - subdiagonals <= j <= i + superdiagonals lies at
// data[i + (subdiagonals + j - i) * rows]. A band type only needs the members
// data (indexable), rows, columns, subdiagonals and superdiagonals.
//
// Sums run over ascending inner indices and skip the products that lie
// outside a band, so a result equals the dense product of the expanded
// matrices bit for bit (the skipped terms are exact zeros).

#include <algorithm>
#include <cstddef>
#include <type_traits>

namespace orvena::band {

template <class Band>
inline size_t At(const Band& S, int i, int j)
{
    return static_cast<size_t>(i) + static_cast<size_t>(S.subdiagonals + j - i) * static_cast<size_t>(S.rows);
}

// Stored element count of a band of that shape.
inline size_t StorageSize(int rows, int subdiagonals, int superdiagonals)
{
    return static_cast<size_t>(rows) * static_cast<size_t>(subdiagonals + superdiagonals + 1);
}

// R = S · S2 on a result already shaped S.rows × S2.columns with
// S.sub + S2.sub subdiagonals and S.super + S2.super superdiagonals. R must
// not be S or S2.
template <class Band>
void Product(const Band& S, const Band& S2, Band& R)
{
    using Value = std::remove_cvref_t<decltype(R.data[0])>;
    for (int i = 0; i < R.rows; ++i) {
        const int jEnd = std::min(R.columns - 1, i + R.superdiagonals);
        for (int j = std::max(0, i - R.subdiagonals); j <= jEnd; ++j) {
            const int lBegin = std::max({0, i - S.subdiagonals, j - S2.superdiagonals});
            const int lEnd = std::min({i + S.superdiagonals, j + S2.subdiagonals, S2.rows - 1, S.columns - 1});
            Value sum = 0;
            for (int l = lBegin; l <= lEnd; ++l)
                sum += S.data[At(S, i, l)] * S2.data[At(S2, l, j)];
            R.data[At(R, i, j)] = sum;
        }
    }
}

// R = Sᵀ · S2 on a result shaped S.columns × S2.columns with
// S.super + S2.sub subdiagonals and S.sub + S2.super superdiagonals. R must
// not be S or S2.
template <class Band>
void TransposedProduct(const Band& S, const Band& S2, Band& R)
{
    using Value = std::remove_cvref_t<decltype(R.data[0])>;
    const int lastRow = std::min(S.rows, S2.rows) - 1;
    for (int i = 0; i < R.rows; ++i) {
        const int jEnd = std::min(R.columns - 1, i + R.superdiagonals);
        for (int j = std::max(0, i - R.subdiagonals); j <= jEnd; ++j) {
            const int lBegin = std::max({0, i - S.superdiagonals, j - S2.superdiagonals});
            const int lEnd = std::min({i + S.subdiagonals, j + S2.subdiagonals, lastRow});
            Value sum = 0;
            for (int l = lBegin; l <= lEnd; ++l)
                sum += S.data[At(S, l, i)] * S2.data[At(S2, l, j)];
            R.data[At(R, i, j)] = sum;
        }
    }
}

// Copies the band into LAPACK band storage with room for the LU fill-in:
// element (i, j) goes to M(sub + super + i - j, j); the first `sub` rows are
// not written. False (M untouched) unless M is (2·sub + super + 1) × columns.
template <class Band, class Dense>
bool CopyToLapackStorage(const Band& S, Dense& M)
{
    const int kl = S.subdiagonals;
    const int ku = S.superdiagonals;
    if (M.rows != 2 * kl + ku + 1 || M.columns != S.columns)
        return false;
    using Value = std::remove_cvref_t<decltype(M.data[0])>;
    const size_t ldab = static_cast<size_t>(M.rows);
    for (int i = 0; i < S.rows; ++i) {
        const int jEnd = std::min(S.columns - 1, i + ku);
        for (int j = std::max(0, i - kl); j <= jEnd; ++j)
            M.data[static_cast<size_t>(kl + ku + i - j) + static_cast<size_t>(j) * ldab] =
                static_cast<Value>(S.data[At(S, i, j)]);
    }
    return true;
}

}   // namespace orvena::band
