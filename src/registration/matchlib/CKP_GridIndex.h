#pragma once
// Index arithmetic shared by the library's grids.

#include <climits>
#include <cmath>

namespace orvena::matchlib {

// floor(v) as an int; a value outside the int range (or NaN) gives INT_MIN.
inline int FloorIndex(float v)
{
    const float f = std::floor(v);
    if (!(f >= -2147483648.0f && f < 2147483648.0f))
        return INT_MIN;
    return static_cast<int>(f);
}

inline int ClampIndex(int i, int n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); }

// The clamped cell index ranges of the box from lo to hi in a grid of
// counts n[3] and cell sizes size[3] over the box (xmin, xmax, ymin, ymax,
// zmin, zmax): range[0..1] along x, [2..3] along y, [4..5] along z.
inline void ClampedCellRange(const float box[6], const float size[3], const int n[3], const float lo[3],
                             const float hi[3], int range[6])
{
    for (int a = 0; a < 3; ++a) {
        range[2 * a] = ClampIndex(FloorIndex((lo[a] - box[2 * a]) / size[a]), n[a]);
        range[2 * a + 1] = ClampIndex(FloorIndex((hi[a] - box[2 * a]) / size[a]), n[a]);
    }
}

// The same, for grids whose counts and ranges are six separate fields.
inline void ClampedCellRange(const float box[6], const float size[3], int nx, int ny, int nz, const float lo[3],
                             const float hi[3], int& i0, int& i1, int& j0, int& j1, int& k0, int& k1)
{
    const int n[3] = {nx, ny, nz};
    int range[6];
    ClampedCellRange(box, size, n, lo, hi, range);
    i0 = range[0];
    i1 = range[1];
    j0 = range[2];
    j1 = range[3];
    k0 = range[4];
    k1 = range[5];
}

// Bucket of (i, j, k) in a 64 x 64 x 64 table: the six lowest bits of |i|,
// |j| and |k|.
inline int BucketIndex(int i, int j, int k, int mask)
{
    const auto low = [mask](int v) {
        const unsigned a = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
        return static_cast<int>(a & static_cast<unsigned>(mask));
    };
    return (low(i) * 64 + low(j)) * 64 + low(k);
}

}   // namespace orvena::matchlib
