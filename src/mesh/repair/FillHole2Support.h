#pragma once
// Pieces of the best-weight hole filler that its tests call as well: the
// flatness test of a patch triangle and the lower bound of a cosine that
// its candidate scan tests against.

#include <cmath>

#include "core/CORVAPt.h"
#include "mesh/repair/CORVAFillHole2.h"

namespace orvena::mesh::fillhole {

// The largest angle of a triangle exceeds CORVAFillHole2::MaxInteriorAngle
// when the cosine of the angle at the longest edge lies below its cosine;
// coincident corners leave the angles at 90 degrees and below, as the angle
// routine gives them.
inline bool IsFlatTriangle(const CORVAPt& A, const CORVAPt& B, const CORVAPt& C)
{
    const float ab[3] = {B.x - A.x, B.y - A.y, B.z - A.z}, bc[3] = {C.x - B.x, C.y - B.y, C.z - B.z},
                ca[3] = {A.x - C.x, A.y - C.y, A.z - C.z};
    const float c2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
    const float a2 = bc[0] * bc[0] + bc[1] * bc[1] + bc[2] * bc[2];
    const float b2 = ca[0] * ca[0] + ca[1] * ca[1] + ca[2] * ca[2];
    if (a2 == 0.0f || b2 == 0.0f || c2 == 0.0f)
        return false;
    static const float limit = std::cos(CORVAFillHole2::MaxInteriorAngle);
    float longest = c2, x = a2, y = b2;
    if (a2 >= b2 && a2 >= c2) {
        longest = a2;
        x = b2;
        y = c2;
    } else if (b2 >= c2) {
        longest = b2;
        x = a2;
        y = c2;
    }
    return (x + y - longest) / (2.0f * std::sqrt(x * y)) < limit;
}

// A value never above cos(x), for x >= 0: the Taylor polynomial of degree
// 10, which lies below the cosine for every x (the polynomials of degree
// 2, 6, 10, ... do), less a little more than its rounding. Within 1e-9 of
// the cosine up to 0.5 and 5e-7 up to pi / 2; looser beyond, where it stays
// a bound.
inline double CosineLowerBound(double x)
{
    const double y = x * x;
    const double taylor =
        1.0 + y * (-1.0 / 2.0 + y * (1.0 / 24.0 + y * (-1.0 / 720.0 + y * (1.0 / 40320.0 + y * (-1.0 / 3628800.0)))));
    return taylor - 1e-12 * (1.0 + y * y * y);
}

}   // namespace orvena::mesh::fillhole
