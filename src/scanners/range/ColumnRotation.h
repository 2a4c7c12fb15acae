#pragma once
// A 3 × 3 rotation stored column by column (entry (r, c) at 3c + r), the
// order of CMathFloatMatrix and of CORVAQTrafo's matrix, applied to a
// 3-vector, in the precision of its type.

template <class T>
void RotateByColumns(const T* R, const T* v, T* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = R[r] * v[0] + R[3 + r] * v[1] + R[6 + r] * v[2];
}

// out = Rᵀ · v.
template <class T>
void RotateByColumnsTransposed(const T* R, const T* v, T* out)
{
    for (int c = 0; c < 3; ++c)
        out[c] = R[3 * c] * v[0] + R[3 * c + 1] * v[1] + R[3 * c + 2] * v[2];
}
