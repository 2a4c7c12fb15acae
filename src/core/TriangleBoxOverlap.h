#pragma once
// Separating-axis test of a triangle against an axis-aligned box
// (Akenine-Möller, "Fast 3D triangle-box overlap testing"), inline so that
// loops over many boxes (the triangle grid's build) keep it in registers.
// CORVAMathCore::TriangleBoxOverlap is this function; both give the same
// answer bit for bit. Touching counts as overlap.

#include <cmath>

namespace orvena::geometry {

namespace overlap_detail {

inline bool AxisSeparates(float p0, float p1, float rad)
{
    const float lo = p0 < p1 ? p0 : p1;
    const float hi = p0 < p1 ? p1 : p0;
    return lo > rad || hi < -rad;
}

// As std::fmin/std::fmax (a NaN loses to a number) without the library
// call; which zero wins does not change the comparisons below.
inline float MinNumber(float a, float b) { return (b != b || a < b) ? a : b; }
inline float MaxNumber(float a, float b) { return (b != b || a > b) ? a : b; }

inline bool RangeSeparates(float a, float b, float c, float half)
{
    const float lo = MinNumber(a, MinNumber(b, c));
    const float hi = MaxNumber(a, MaxNumber(b, c));
    return lo > half || hi < -half;
}

}   // namespace overlap_detail

// Whether the plane n·x + d = 0 meets the origin-centred box of half sizes
// halfSize.
[[gnu::always_inline]] inline bool PlaneBoxOverlap(const float* normal, float d, const float* halfSize)
{
    float vmin[3], vmax[3];
    for (int i = 0; i < 3; ++i) {
        if (normal[i] > 0.0f) {
            vmin[i] = -halfSize[i];
            vmax[i] = halfSize[i];
        } else {
            vmin[i] = halfSize[i];
            vmax[i] = -halfSize[i];
        }
    }
    if (normal[0] * vmin[0] + normal[1] * vmin[1] + normal[2] * vmin[2] + d > 0.0f)
        return false;
    return normal[0] * vmax[0] + normal[1] * vmax[1] + normal[2] * vmax[2] + d >= 0.0f;
}

// boxSize is the box's full extent.
[[gnu::always_inline]] inline bool TriangleBoxOverlap(const float* boxMin, const float* boxSize, const float* A,
                                                      const float* B, const float* C)
{
    using overlap_detail::AxisSeparates;
    using overlap_detail::RangeSeparates;
    // The box centred at the origin.
    float half[3], centre[3];
    for (int i = 0; i < 3; ++i) {
        half[i] = boxSize[i] / 2.0f;
        centre[i] = boxMin[i] + half[i];
    }
    float v0[3], v1[3], v2[3];
    for (int i = 0; i < 3; ++i) {
        v0[i] = A[i] - centre[i];
        v1[i] = B[i] - centre[i];
        v2[i] = C[i] - centre[i];
    }
    float e0[3], e1[3], e2[3];
    for (int i = 0; i < 3; ++i) {
        e0[i] = v1[i] - v0[i];
        e1[i] = v2[i] - v1[i];
        e2[i] = v0[i] - v2[i];
    }

    // Edge × x axis projects a corner v to a·vy - b·vz; edge × y to
    // -a·vx + b·vz; edge × z to a·vx - b·vy. Each edge is tested with the two
    // corners whose projections differ (the third equals one of them).
    auto projX = [](const float* v, float a, float b) { return a * v[1] - b * v[2]; };
    auto projY = [](const float* v, float a, float b) { return -a * v[0] + b * v[2]; };
    auto projZ = [](const float* v, float a, float b) { return a * v[0] - b * v[1]; };

    {
        const float fex = std::fabs(e0[0]), fey = std::fabs(e0[1]), fez = std::fabs(e0[2]);
        if (AxisSeparates(projX(v0, e0[2], e0[1]), projX(v2, e0[2], e0[1]), fez * half[1] + fey * half[2]))
            return false;
        if (AxisSeparates(projY(v0, e0[2], e0[0]), projY(v2, e0[2], e0[0]), fez * half[0] + fex * half[2]))
            return false;
        if (AxisSeparates(projZ(v1, e0[1], e0[0]), projZ(v2, e0[1], e0[0]), fey * half[0] + fex * half[1]))
            return false;
    }
    {
        const float fex = std::fabs(e1[0]), fey = std::fabs(e1[1]), fez = std::fabs(e1[2]);
        if (AxisSeparates(projX(v0, e1[2], e1[1]), projX(v2, e1[2], e1[1]), fez * half[1] + fey * half[2]))
            return false;
        if (AxisSeparates(projY(v0, e1[2], e1[0]), projY(v2, e1[2], e1[0]), fez * half[0] + fex * half[2]))
            return false;
        if (AxisSeparates(projZ(v0, e1[1], e1[0]), projZ(v1, e1[1], e1[0]), fey * half[0] + fex * half[1]))
            return false;
    }
    {
        const float fex = std::fabs(e2[0]), fey = std::fabs(e2[1]), fez = std::fabs(e2[2]);
        if (AxisSeparates(projX(v0, e2[2], e2[1]), projX(v1, e2[2], e2[1]), fez * half[1] + fey * half[2]))
            return false;
        if (AxisSeparates(projY(v0, e2[2], e2[0]), projY(v1, e2[2], e2[0]), fez * half[0] + fex * half[2]))
            return false;
        if (AxisSeparates(projZ(v1, e2[1], e2[0]), projZ(v2, e2[1], e2[0]), fey * half[0] + fex * half[1]))
            return false;
    }

    for (int i = 0; i < 3; ++i)
        if (RangeSeparates(v0[i], v1[i], v2[i], half[i]))
            return false;

    const float normal[3] = {e0[1] * e1[2] - e0[2] * e1[1], e0[2] * e1[0] - e0[0] * e1[2],
                             e0[0] * e1[1] - e0[1] * e1[0]};
    const float d = -(normal[0] * v0[0] + normal[1] * v0[1] + normal[2] * v0[2]);
    return PlaneBoxOverlap(normal, d, half);
}

}   // namespace orvena::geometry
