#pragma once

// Helpers the axis fits (cylinder, cone) share; internal to the fitting
// library.

#include <cstddef>
#include <vector>

#include "core/CORVAPt.h"

namespace orvena::fitting {

// The points as x y z triples in `xyz` (resized to three values a point).
inline void CopyPointTriples(const std::vector<CORVAPt>& points, std::vector<double>& xyz)
{
    xyz.resize(3 * points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        xyz[3 * i] = points[i].x;
        xyz[3 * i + 1] = points[i].y;
        xyz[3 * i + 2] = points[i].z;
    }
}

// One row of a column-major Jacobian of `stride` rows: the entries of the free
// parameters only, in parameter order, from `row` on.
template <size_t N>
void PutFreeEntries(double* row, size_t stride, const bool (&free)[N], const double (&entries)[N])
{
    size_t column = 0;
    for (size_t k = 0; k < N; ++k)
        if (free[k])
            row[stride * column++] = entries[k];
}

}   // namespace orvena::fitting
