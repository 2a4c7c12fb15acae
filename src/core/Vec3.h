#pragma once
// Three-component vector steps on plain arrays (float or double), written out
// term by term so that every caller rounds the same way.

namespace orvena::core {

template <typename T>
inline T Dot3(const T* a, const T* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

template <typename T>
inline void Sub3(const T* a, const T* b, T* out)
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}

// out may be a or b.
template <typename T>
inline void Cross3(const T* a, const T* b, T* out)
{
    const T x = a[1] * b[2] - a[2] * b[1];
    const T y = a[2] * b[0] - a[0] * b[2];
    const T z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

template <typename T>
inline void Copy3(const T* a, T* out)
{
    out[0] = a[0];
    out[1] = a[1];
    out[2] = a[2];
}

}   // namespace orvena::core
