#pragma once
// Dimensioning and cell arithmetic shared by the cell grid and the hash grid
// of the indexed point cloud (internal to the objects library).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace orvena::objects::detail {

struct GridDims {
    float size[3] = {1.0f, 1.0f, 1.0f};
    int32_t n[3] = {1, 1, 1};
};

// Cells beyond which a requested size is enlarged instead of allocating.
inline int64_t MaxGridCells(int64_t points) { return std::max<int64_t>(int64_t(1) << 20, 16 * points); }

inline bool FiniteBox(const float* box)
{
    for (int i = 0; i < 6; ++i)
        if (!std::isfinite(box[i]))
            return false;
    return true;
}

// Requested size c > 0: n = ceil(extent / c) per axis (at least 1), cells of
// size c. When the cells would exceed maxCells the size grows until they fit.
inline bool DimensionFixed(const float* box, float c, int64_t maxCells, GridDims& dims)
{
    if (!FiniteBox(box) || !(c > 0.0f) || !std::isfinite(c))
        return false;
    for (;;) {
        double total = 1.0;
        for (int a = 0; a < 3; ++a) {
            float extent = std::fabs(box[2 * a + 1] - box[2 * a]);
            double cells = std::max(1.0, static_cast<double>(std::ceil(extent / c)));
            dims.n[a] = static_cast<int32_t>(std::min(cells, 1073741824.0));
            dims.size[a] = c;
            total *= cells;
        }
        if (total <= static_cast<double>(maxCells))
            return true;
        c *= static_cast<float>(std::cbrt(total / static_cast<double>(maxCells))) * 1.001f;
    }
}

// Automatic size: the smallest k with (k·A)(k·B)(k·C) >= v, A, B, C the
// extents relative to their mean; about cubic cells, v of them. v = 0 gives
// one cell over the whole box.
inline bool DimensionAutomatic(const float* box, int64_t v, GridDims& dims)
{
    if (!FiniteBox(box))
        return false;
    const float g = std::fabs(box[1] - box[0]);
    const float f = std::fabs(box[3] - box[2]);
    const float e = std::fabs(box[5] - box[4]);
    if (v <= 0) {
        dims.n[0] = dims.n[1] = dims.n[2] = 1;
        dims.size[0] = g;
        dims.size[1] = f;
        dims.size[2] = e;
        return true;
    }
    const float w = (g + f + e) / 3.0f;
    if (!(w > 0.0f))
        return false;
    const float A = g / w, B = f / w, C = e / w;
    // Every axis is positive for a box from SetBoundingBox; a flat axis set
    // by hand would never reach v, so it counts as one cell thick.
    const float As = std::max(A, 1e-6f), Bs = std::max(B, 1e-6f), Cs = std::max(C, 1e-6f);
    const float target = static_cast<float>(v);
    int64_t ki = 1;
    float k = 1.0f;
    while ((k * As) * (k * Bs) * (k * Cs) < target)
        k = static_cast<float>(++ki);
    const float lengths[3] = {g, f, e};
    const float rel[3] = {A, B, C};
    for (int a = 0; a < 3; ++a) {
        float cells = std::max(1.0f, std::ceil(k * rel[a]));
        dims.n[a] = static_cast<int32_t>(std::min(cells, 1073741824.0f));
        dims.size[a] = lengths[a] > 0.0f ? lengths[a] / static_cast<float>(dims.n[a]) : 1.0f;
    }
    return true;
}

// floor((v - vmin) / d), first clamped to at most n - 1, then to at least 0.
inline int CellCoordClamped(float v, float vmin, float d, int n)
{
    float t = std::floor((v - vmin) / d);
    if (t >= static_cast<float>(n - 1))
        return n - 1;
    if (!(t >= 0.0f))
        return 0;
    return static_cast<int>(t);
}

// Lower bound of the squared distance from a position to the points filed in
// a cell. Border cells also hold the points beyond the box, so they reach to
// infinity outwards; the small margin covers points that the float division
// filed one ulp across a cell face.
inline float CellGap2(const float* pos, const int* idx, const float* boxMin, const float* size, const int* n)
{
    float sum = 0.0f;
    for (int a = 0; a < 3; ++a) {
        float gap = 0.0f;
        // Filing rounds (v - min) / size: the error grows with the offset
        // from the box corner and with |min|.
        const float tol = 1e-5f * (std::fabs(boxMin[a]) + static_cast<float>(idx[a] + 2) * size[a]);
        if (idx[a] > 0) {
            float lo = boxMin[a] + static_cast<float>(idx[a]) * size[a];
            if (pos[a] < lo)
                gap = lo - pos[a] - tol;
        }
        if (idx[a] < n[a] - 1) {
            float hi = boxMin[a] + static_cast<float>(idx[a] + 1) * size[a];
            if (pos[a] > hi)
                gap = pos[a] - hi - tol;
        }
        if (gap > 0.0f)
            sum += gap * gap;
    }
    return sum;
}

}   // namespace orvena::objects::detail
