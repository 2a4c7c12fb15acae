#pragma once
// Solids given by a signed function (negative inside) and a grid filler that
// writes them into a CORVAExtMCGrid the way scan conversion leaves a grid:
// every node at either end of a crossed grid edge is a voxel; its value on an
// axis records the crossing on its +axis edge, else the one on its -axis
// edge (clamped a hundredth of a cell away from the nodes), else +-cellSize;
// each crossing point with its unit normal sits in the normal cloud under the
// lower voxel of its edge; the order chain runs in (x, y, z) order. The
// filler samples the whole index box, so it is meant for small test grids.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "core/CORVAPt.h"
#include "volume/grids/CORVAExtMCGrid.h"

namespace orvena::test {

struct ImplicitSolid {
    std::function<double(const std::array<double, 3>&)> f;
    std::array<double, 3> lo{}, hi{};
};

inline ImplicitSolid SphereSolid(std::array<double, 3> c, double r)
{
    ImplicitSolid s;
    s.f = [c, r](const std::array<double, 3>& p) {
        return std::sqrt((p[0] - c[0]) * (p[0] - c[0]) + (p[1] - c[1]) * (p[1] - c[1]) +
                         (p[2] - c[2]) * (p[2] - c[2])) -
               r;
    };
    for (int a = 0; a < 3; ++a) {
        s.lo[a] = c[a] - r;
        s.hi[a] = c[a] + r;
    }
    return s;
}

// A box with half sizes h about centre c, turned by angle (radians) about z.
inline ImplicitSolid BoxSolid(std::array<double, 3> c, std::array<double, 3> h, double angle = 0.0)
{
    ImplicitSolid s;
    const double ca = std::cos(angle), sa = std::sin(angle);
    s.f = [c, h, ca, sa](const std::array<double, 3>& p) {
        const double dx = p[0] - c[0], dy = p[1] - c[1];
        const double q[3] = {std::fabs(ca * dx + sa * dy) - h[0], std::fabs(-sa * dx + ca * dy) - h[1],
                             std::fabs(p[2] - c[2]) - h[2]};
        const double ox = std::max(q[0], 0.0), oy = std::max(q[1], 0.0), oz = std::max(q[2], 0.0);
        return std::sqrt(ox * ox + oy * oy + oz * oz) + std::min(std::max({q[0], q[1], q[2]}), 0.0);
    };
    const double ex = std::fabs(ca) * h[0] + std::fabs(sa) * h[1];
    const double ey = std::fabs(sa) * h[0] + std::fabs(ca) * h[1];
    s.lo = {c[0] - ex, c[1] - ey, c[2] - h[2]};
    s.hi = {c[0] + ex, c[1] + ey, c[2] + h[2]};
    return s;
}

// A cylinder from a to b with radius r and hemispherical ends.
inline ImplicitSolid CapsuleSolid(std::array<double, 3> a, std::array<double, 3> b, double r)
{
    ImplicitSolid s;
    s.f = [a, b, r](const std::array<double, 3>& p) {
        double ab[3], ap[3], len2 = 0, t = 0;
        for (int i = 0; i < 3; ++i) {
            ab[i] = b[i] - a[i];
            ap[i] = p[i] - a[i];
            len2 += ab[i] * ab[i];
            t += ab[i] * ap[i];
        }
        t = len2 > 0 ? std::clamp(t / len2, 0.0, 1.0) : 0.0;
        double d2 = 0;
        for (int i = 0; i < 3; ++i)
            d2 += (ap[i] - t * ab[i]) * (ap[i] - t * ab[i]);
        return std::sqrt(d2) - r;
    };
    for (int i = 0; i < 3; ++i) {
        s.lo[i] = std::min(a[i], b[i]) - r;
        s.hi[i] = std::max(a[i], b[i]) + r;
    }
    return s;
}

inline ImplicitSolid UnionSolid(const ImplicitSolid& u, const ImplicitSolid& v)
{
    ImplicitSolid s;
    s.f = [fu = u.f, fv = v.f](const std::array<double, 3>& p) { return std::min(fu(p), fv(p)); };
    for (int i = 0; i < 3; ++i) {
        s.lo[i] = std::min(u.lo[i], v.lo[i]);
        s.hi[i] = std::max(u.hi[i], v.hi[i]);
    }
    return s;
}

inline std::array<double, 3> SolidNormal(const ImplicitSolid& s, const std::array<double, 3>& p, double h)
{
    std::array<double, 3> n{};
    double len = 0;
    for (int a = 0; a < 3; ++a) {
        auto p1 = p, p0 = p;
        p1[a] += h;
        p0[a] -= h;
        n[a] = s.f(p1) - s.f(p0);
        len += n[a] * n[a];
    }
    len = std::sqrt(len);
    if (len > 0)
        for (double& c : n)
            c /= len;
    return n;
}

// Outside (true) where f > 0, as a voxel's ex > 0 reads.
inline bool SolidOutside(const ImplicitSolid& s, int32_t i, int32_t j, int32_t k, double cell)
{
    return s.f({i * cell, j * cell, k * cell}) > 0.0;
}

// Fills the grid with the solid at the cell size. The index box reaches two
// cells below the solid's bounds and at least three beyond, as scan
// conversion sets it.
inline void FillGridFromSolid(CORVAExtMCGrid& grid, const ImplicitSolid& s, float cellSize)
{
    const double cell = cellSize;
    int32_t mn[3], cnt[3];
    for (int a = 0; a < 3; ++a) {
        mn[a] = static_cast<int32_t>(std::floor(s.lo[a] / cell)) - 2;
        const auto end = static_cast<int32_t>(std::ceil(s.hi[a] / cell)) + 3;
        cnt[a] = end - mn[a];
    }
    grid.Reset(cellSize, mn[0], mn[1], mn[2], cnt[0], cnt[1], cnt[2]);
    const auto index = [&](int32_t i, int32_t j, int32_t k) {
        return (static_cast<size_t>(i - mn[0]) * static_cast<size_t>(cnt[1]) + static_cast<size_t>(j - mn[1])) *
                   static_cast<size_t>(cnt[2]) +
               static_cast<size_t>(k - mn[2]);
    };
    const size_t total = static_cast<size_t>(cnt[0]) * static_cast<size_t>(cnt[1]) * static_cast<size_t>(cnt[2]);
    std::vector<char> outside(total);
    for (int32_t i = mn[0]; i < mn[0] + cnt[0]; ++i)
        for (int32_t j = mn[1]; j < mn[1] + cnt[1]; ++j)
            for (int32_t k = mn[2]; k < mn[2] + cnt[2]; ++k)
                outside[index(i, j, k)] = SolidOutside(s, i, j, k, cell) ? 1 : 0;
    // Crossing distance from node (i, j, k) along +axis, or -1 when the edge is not crossed.
    const auto crossing = [&](int32_t i, int32_t j, int32_t k, int axis) -> double {
        int32_t n[3] = {i, j, k};
        n[axis] += 1;
        if (n[axis] >= mn[axis] + cnt[axis])
            return -1.0;
        if (outside[index(i, j, k)] == outside[index(n[0], n[1], n[2])])
            return -1.0;
        std::array<double, 3> p{i * cell, j * cell, k * cell};
        double lo = 0.0, hi = cell;
        const bool out0 = outside[index(i, j, k)] != 0;
        for (int it = 0; it < 60; ++it) {
            const double mid = 0.5 * (lo + hi);
            auto q = p;
            q[axis] += mid;
            if ((s.f(q) > 0.0) == out0)
                lo = mid;
            else
                hi = mid;
        }
        return 0.5 * (lo + hi);
    };
    const double tol = grid.tolerance;
    const auto clampOffset = [&](double t) { return std::clamp(t, tol, cell - tol); };
    for (int32_t i = mn[0]; i < mn[0] + cnt[0]; ++i)
        for (int32_t j = mn[1]; j < mn[1] + cnt[1]; ++j)
            for (int32_t k = mn[2]; k < mn[2] + cnt[2]; ++k) {
                float value[3];
                bool near = false;
                for (int a = 0; a < 3; ++a) {
                    double mag = cell;
                    const double up = crossing(i, j, k, a);
                    if (up >= 0.0) {
                        mag = clampOffset(up);
                    } else {
                        int32_t b[3] = {i, j, k};
                        b[a] -= 1;
                        if (b[a] >= mn[a]) {
                            const double down = crossing(b[0], b[1], b[2], a);
                            if (down >= 0.0)
                                mag = cell - clampOffset(down);
                        }
                    }
                    near = near || mag < cell;
                    value[a] = static_cast<float>(mag);
                }
                if (!near)
                    continue;
                const float sign = outside[index(i, j, k)] ? 1.0f : -1.0f;
                bool added = false;
                CExtMCVoxel* v = grid.FindOrAddVoxel(i, j, k, added);
                v->ex = sign * value[0];
                v->ey = sign * value[1];
                v->ez = sign * value[2];
            }
    // Order chain: the store was filled in (x, y, z) order.
    const auto count = static_cast<int32_t>(grid.voxels.size());
    for (int32_t p = 0; p < count; ++p)
        grid.voxels[static_cast<size_t>(p)].orderNext = p + 1 < count ? p + 1 : -1;
    if (count > 0) {
        grid.headX = grid.voxels[0].x;
        grid.headY = grid.voxels[0].y;
        grid.headZ = grid.voxels[0].z;
    }
    grid.edgePoints.assign(static_cast<size_t>(3 * count), -1);
    for (int32_t p = 0; p < count; ++p) {
        const CExtMCVoxel v = grid.voxels[static_cast<size_t>(p)];
        for (int a = 0; a < 3; ++a) {
            const double t = crossing(v.x, v.y, v.z, a);
            if (t < 0.0)
                continue;
            std::array<double, 3> q{v.x * cell, v.y * cell, v.z * cell};
            q[a] += t;
            const auto n = SolidNormal(s, q, 1e-4 * cell);
            CORVAPt pt;
            pt.x = static_cast<float>(q[0]);
            pt.y = static_cast<float>(q[1]);
            pt.z = static_cast<float>(q[2]);
            pt.nx = static_cast<float>(n[0]);
            pt.ny = static_cast<float>(n[1]);
            pt.nz = static_cast<float>(n[2]);
            pt.colour = CORVAPt::DefaultColour;
            pt.tag = 3 * p + a;
            grid.edgePoints[static_cast<size_t>(3 * p + a)] = grid.normalCloud.GetNumPoints();
            grid.normalCloud.AddPoint(pt);
        }
    }
}

// The state of the grid at a node: the voxel's side, else that of the voxel
// before it in (x, y, z) order inside the box, else outside (+1).
inline int GridNodeState(const CORVAExtMCGrid& grid, int32_t i, int32_t j, int32_t k)
{
    const CExtMCVoxel* v = grid.FindVoxel(i, j, k);
    if (!v)
        v = grid.FindPreviousVoxel(i, j, k);
    if (!v)
        return 1;
    return v->ex > 0.0f ? 1 : -1;
}

// Appends source voxel p to target with its values and its recorded edge
// points (target.edgePoints is sized by the caller).
inline void CopyVoxelWithPoints(const CORVAExtMCGrid& source, size_t p, CORVAExtMCGrid& target)
{
    const CExtMCVoxel& v = source.voxels[p];
    bool added = false;
    CExtMCVoxel* copy = target.FindOrAddVoxel(v.x, v.y, v.z, added);
    copy->ex = v.ex;
    copy->ey = v.ey;
    copy->ez = v.ez;
    const auto q = static_cast<int32_t>(copy - target.voxels.data());
    for (int a = 0; a < 3; ++a) {
        const size_t id = 3 * p + static_cast<size_t>(a);
        if (id >= source.edgePoints.size() || source.edgePoints[id] < 0)
            continue;
        CORVAPt pt = source.normalCloud.m_vPoints[static_cast<size_t>(source.edgePoints[id])];
        pt.tag = 3 * q + a;
        target.edgePoints[static_cast<size_t>(pt.tag)] = target.normalCloud.GetNumPoints();
        target.normalCloud.AddPoint(pt);
    }
}

// The grid's voxels (with their edge points) in a scrambled store order,
// every 29th left out: cube list order unlike the (x, y, z) order, and cubes
// with missing corners.
inline void CopyScrambled(const CORVAExtMCGrid& source, CORVAExtMCGrid& target)
{
    target.Reset(source.cellSize, source.minX, source.minY, source.minZ, source.countX, source.countY, source.countZ);
    const size_t n = source.voxels.size();
    target.edgePoints.assign(3 * n, -1);
    // n and the step are coprime: every position is met once.
    size_t step = 7919;
    while (n % step == 0)
        step += 2;
    for (size_t k = 0, p = 0; k < n; ++k, p = (p + step) % n)
        if (k % 29 != 28)
            CopyVoxelWithPoints(source, p, target);
}

// The source's voxels (with their edge points) under an index box whose
// faces cut through the solid: its first x, y and z and its last y lie a
// third of the way in, so that surface voxels lie on the faces.
inline void CopyIntoCutBox(const CORVAExtMCGrid& source, CORVAExtMCGrid& target)
{
    const int32_t dx = source.countX / 3, dy = source.countY / 3, dz = source.countZ / 3;
    target.Reset(source.cellSize, source.minX + dx, source.minY + dy, source.minZ + dz, source.countX - dx,
                 source.countY - 2 * dy, source.countZ - dz);
    target.edgePoints.assign(3 * source.voxels.size(), -1);
    for (size_t p = 0; p < source.voxels.size(); ++p)
        CopyVoxelWithPoints(source, p, target);
}

}   // namespace orvena::test
