#pragma once
// Small vector helpers shared by the shape builder's files.

#include <cmath>

#include "core/CORVAPt.h"
#include "core/Vec3.h"

namespace tovak_shaping {

inline void Pos(const CORVAPt& p, float* out)
{
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}
inline void SetPos(CORVAPt& p, const float* v)
{
    p.x = v[0];
    p.y = v[1];
    p.z = v[2];
}
inline void SetNormal(CORVAPt& p, float x, float y, float z)
{
    p.nx = x;
    p.ny = y;
    p.nz = z;
}
using orvena::core::Copy3;
using orvena::core::Cross3;
using orvena::core::Dot3;
using orvena::core::Sub3;

inline float Length(const float* a) { return std::sqrt(Dot3(a, a)); }
// Unit length in place; false (unchanged) for the zero vector.
inline bool Normalise(float* a)
{
    const float l = Length(a);
    if (!(l > 0.0f))
        return false;
    a[0] /= l;
    a[1] /= l;
    a[2] /= l;
    return true;
}
inline float Distance2(const CORVAPt& a, const CORVAPt& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}
inline int Wrap(int i, int n) { return ((i % n) + n) % n; }

}   // namespace tovak_shaping
