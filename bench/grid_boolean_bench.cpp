// Grid union and difference of two crossing spheres of about 1 to 2 million
// voxels each, as the work-model merge unites two scan-converted models.
// Prints seconds, voxels and voxels per second of the operand; the last line
// is the union's rate.
//
//   grid_boolean_bench [cells per radius, default 200]

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAPt.h"
#include "volume/grids/CORVAExtMCGrid.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::PeakMb;
using orvena::bench::Seconds;

// Writes a sphere into the grid as scan conversion leaves it: the nodes at
// either end of a crossed edge, with their signed distances along the axes,
// the crossing points with outward normals and the order chain. Only the
// shell of nodes next to the surface is visited.
void FillSphere(CORVAExtMCGrid& g, const double c[3], double r, float cell)
{
    int32_t lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        lo[a] = int32_t(std::floor((c[a] - r) / cell)) - 2;
        hi[a] = int32_t(std::ceil((c[a] + r) / cell)) + 2;
    }
    g.Reset(cell, lo[0], lo[1], lo[2], hi[0] - lo[0] + 1, hi[1] - lo[1] + 1, hi[2] - lo[2] + 1);
    const auto outside = [&](const double p[3]) {
        const double d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
        return d[0] * d[0] + d[1] * d[1] + d[2] * d[2] > r * r;
    };
    // Distance from p along +axis (or -axis) to the sphere inside [0, cell], -1 when the edge is not crossed.
    const auto crossing = [&](const double p[3], int axis, double dir) {
        double q[3] = {p[0], p[1], p[2]};
        q[axis] += dir * cell;
        if (outside(p) == outside(q))
            return -1.0;
        double s2 = 0;
        for (int a = 0; a < 3; ++a)
            if (a != axis)
                s2 += (p[a] - c[a]) * (p[a] - c[a]);
        const double h = std::sqrt(std::max(0.0, r * r - s2));
        const double d = p[axis] - c[axis];
        // Roots of (d + dir t)^2 = h^2: t = dir (±h - d).
        const double t1 = dir * (h - d), t2 = dir * (-h - d);
        const double t = (t1 >= 0 && t1 <= cell) ? t1 : t2;
        return std::clamp(t, 0.01 * cell, 0.99 * cell);
    };
    for (int32_t i = lo[0]; i <= hi[0]; ++i)
        for (int32_t j = lo[1]; j <= hi[1]; ++j) {
            const double dx = i * cell - c[0], dy = j * cell - c[1];
            const double s2 = dx * dx + dy * dy;
            const double shell = r + 2.0 * cell;
            if (s2 > shell * shell)
                continue;
            // Nodes within two cells of the sphere along this column.
            const double outer = std::sqrt(shell * shell - s2);
            const double inner2 = (r - 2.0 * cell) * (r - 2.0 * cell) - s2;
            const double inner = inner2 > 0 && r > 2.0 * cell ? std::sqrt(inner2) : -1.0;
            for (int32_t k = int32_t(std::floor((c[2] - outer) / cell)); k <= int32_t(std::ceil((c[2] + outer) / cell));
                 ++k) {
                const double dz = k * cell - c[2];
                if (inner > 0 && std::fabs(dz) < inner)
                    continue;
                const double p[3] = {i * cell, j * cell, k * cell};
                float value[3];
                bool near = false;
                for (int a = 0; a < 3; ++a) {
                    double mag = cell;
                    const double up = crossing(p, a, 1.0);
                    if (up >= 0) {
                        mag = up;
                    } else {
                        const double down = crossing(p, a, -1.0);
                        if (down >= 0)
                            mag = cell - down;
                    }
                    near = near || mag < cell;
                    value[a] = float(mag);
                }
                if (!near)
                    continue;
                const float sign = outside(p) ? 1.0f : -1.0f;
                bool added = false;
                CExtMCVoxel* v = g.FindOrAddVoxel(i, j, k, added);
                v->ex = sign * value[0];
                v->ey = sign * value[1];
                v->ez = sign * value[2];
                const int32_t pos = g.GetNumVoxels() - 1;
                for (int a = 0; a < 3; ++a) {
                    const double t = crossing(p, a, 1.0);
                    g.edgePoints.push_back(-1);
                    if (t < 0)
                        continue;
                    CORVAPt pt;
                    double q[3] = {p[0], p[1], p[2]};
                    q[a] += t;
                    pt.x = float(q[0]);
                    pt.y = float(q[1]);
                    pt.z = float(q[2]);
                    pt.nx = float((q[0] - c[0]) / r);
                    pt.ny = float((q[1] - c[1]) / r);
                    pt.nz = float((q[2] - c[2]) / r);
                    pt.tag = 3 * pos + a;
                    g.edgePoints.back() = g.normalCloud.GetNumPoints();
                    g.normalCloud.AddPoint(pt);
                }
            }
        }
    const int32_t count = g.GetNumVoxels();
    for (int32_t p = 0; p < count; ++p)
        g.voxels[size_t(p)].orderNext = p + 1 < count ? p + 1 : -1;
    g.headX = g.voxels[0].x;
    g.headY = g.voxels[0].y;
    g.headZ = g.voxels[0].z;
}

}   // namespace

int main(int argc, char** argv)
{
    const double cellsPerRadius = argc > 1 ? std::atof(argv[1]) : 200.0;
    const float cell = 0.1f;
    const double r = cellsPerRadius * cell;
    const double ca[3] = {0.0, 0.0, 0.0}, cb[3] = {0.6 * r, 0.3 * r, -0.2 * r};

    CORVAExtMCGrid a, b;
    auto t0 = Clock::now();
    FillSphere(a, ca, r, cell);
    FillSphere(b, cb, 0.9 * r, cell);
    std::printf("fill: %.3f s, voxels %d + %d\n", Seconds(t0), a.GetNumVoxels(), b.GetNumVoxels());

    CORVAExtMCGrid difference = a;
    t0 = Clock::now();
    difference.SubtractGrid(0, 0, 0, b);
    const double subtractSeconds = Seconds(t0);
    std::printf("SubtractGrid: %.3f s, %d voxels after, %.1f M operand voxels/s\n", subtractSeconds,
                difference.GetNumVoxels(), b.GetNumVoxels() / subtractSeconds * 1e-6);

    // A second union on a grid whose column index exists already, as a
    // member grid across tool strokes has it.
    CORVAExtMCGrid warm = a;
    t0 = Clock::now();
    warm.FindPreviousVoxel(0, 0, 0);
    std::printf("column index of %d voxels: %.3f s\n", warm.GetNumVoxels(), Seconds(t0));
    t0 = Clock::now();
    warm.UniteGrid(0, 0, 0, b);
    const double warmSeconds = Seconds(t0);
    std::printf("UniteGrid with its index built: %.3f s\n", warmSeconds);

    t0 = Clock::now();
    a.UniteGrid(0, 0, 0, b);
    const double uniteSeconds = Seconds(t0);
    std::printf("peak memory: %.0f MB\n", PeakMb());
    std::printf("UniteGrid: %.3f s, %d voxels after, %.1f M operand voxels/s\n", uniteSeconds, a.GetNumVoxels(),
                b.GetNumVoxels() / uniteSeconds * 1e-6);
    return 0;
}
