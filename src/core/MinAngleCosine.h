#pragma once
// The cosine of a triangle's smallest angle, for callers that compare it with a
// limit without taking the arc cosine.

#include <cmath>

#include "core/Vec3.h"

namespace orvena::core {

// Cosine of the smallest interior angle of triangle ABC (unclamped: rounding
// may put it a little above 1); 1 when two corners coincide. The smallest angle
// is opposite the shortest edge; ties go to A, then B.
inline float MinAngleCosine3(const float* A, const float* B, const float* C)
{
    float e[3];
    Sub3(C, B, e);
    const float a2 = Dot3(e, e);
    Sub3(A, C, e);
    const float b2 = Dot3(e, e);
    Sub3(B, A, e);
    const float c2 = Dot3(e, e);
    float num, prod;
    if (a2 <= b2 && a2 <= c2) {
        num = b2 + c2 - a2;
        prod = b2 * c2;
    } else if (b2 <= c2) {
        num = a2 + c2 - b2;
        prod = a2 * c2;
    } else {
        num = a2 + b2 - c2;
        prod = a2 * b2;
    }
    return prod == 0.0f ? 1.0f : num / (2.0f * std::sqrt(prod));
}

}   // namespace orvena::core
