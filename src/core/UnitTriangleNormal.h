#pragma once
// A triangle's unit normal in double precision from its float corners, for
// checks whose verdict must not hang on the rounding of stored normals.

#include <array>
#include <cmath>

#include "core/CORVAPt.h"

namespace orvena::core {

// The cross product of the sides AB and AC of triangle ABC, divided by its
// length when that is above minLength; below it the cross product as it is
// ((0, 0, 0) for a triangle of no area). Returns the length, twice the area.
inline double UnitTriangleNormal(const CORVAPt& A, const CORVAPt& B, const CORVAPt& C, std::array<double, 3>& n,
                                 double minLength = 0.0)
{
    const double u[3] = {double(B.x) - A.x, double(B.y) - A.y, double(B.z) - A.z};
    const double w[3] = {double(C.x) - A.x, double(C.y) - A.y, double(C.z) - A.z};
    n = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length > minLength)
        n = {n[0] / length, n[1] / length, n[2] / length};
    return length;
}

}   // namespace orvena::core
