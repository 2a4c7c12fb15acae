#include "objects/grids/CSTLDuplexGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"

namespace {

constexpr double MaxCells = 1000000.0;

// floor() as a cell index; a value outside the 32-bit range (or not a number)
// becomes the most negative integer, which every range clamp then treats as
// "before the first cell".
inline int32_t FloorToIndex(float v)
{
    const double f = std::floor(static_cast<double>(v));
    if (!(f >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
          f <= static_cast<double>(std::numeric_limits<int32_t>::max())))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(f);
}

inline int32_t ClampIndex(int32_t i, int32_t n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); }

// Cells along one axis: ceil(extent / edge), at least one (a flat axis still
// holds its points) and saturated instead of overflowing.
inline int32_t CellCount(float extent, float inverse)
{
    const double c = std::ceil(static_cast<double>(extent * inverse));
    if (!(c >= 1.0))
        return 1;
    if (c >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(c);
}

}   // namespace

void CSTLDuplexGrid::Build(const CObjTriangCloud& cloud, float cellSize)
{
    cloud.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);

    float edge = static_cast<float>(static_cast<double>(cellSize) * 1.01);
    // A zero or undefined minimum side length would give an infinite cell
    // count; start from a tiny edge and let the size rule below grow it.
    if (!(edge > 0.0f) || !std::isfinite(edge))
        edge = std::isinf(edge) && edge > 0.0f ? edge : 1e-30f;
    float inverse;
    for (;;) {
        inverse = 1.0f / edge;
        nx = CellCount(xmax - xmin, inverse);
        ny = CellCount(ymax - ymin, inverse);
        nz = CellCount(zmax - zmin, inverse);
        if (static_cast<double>(nx) * static_cast<double>(ny) * static_cast<double>(nz) <= MaxCells)
            break;
        edge *= 3.0f;
    }
    inverseCellSize = inverse;
    cells.resize(static_cast<size_t>(nx) * static_cast<size_t>(ny) * static_cast<size_t>(nz));

    for (CSTLDuplexPoint* p : *cloud.m_pPoints) {
        const int32_t ix = ClampIndex(FloorToIndex((p->x - xmin) * inverse), nx);
        const int32_t iy = ClampIndex(FloorToIndex((p->y - ymin) * inverse), ny);
        const int32_t iz = ClampIndex(FloorToIndex((p->z - zmin) * inverse), nz);
        cells[static_cast<size_t>(nz) * (static_cast<size_t>(ny) * ix + iy) + iz].points.push_back(p);
        p->state = 1;
    }
}

void CSTLDuplexGrid::GetQueryRange(float x, float y, float z, float radius, int32_t lo[3], int32_t hi[3]) const
{
    const float c[3] = {x, y, z};
    const float b[3] = {xmin, ymin, zmin};
    const int32_t n[3] = {nx, ny, nz};
    if (cells.empty()) {
        for (int a = 0; a < 3; ++a) {
            lo[a] = 0;
            hi[a] = -1;
        }
        return;
    }
    // Both ends are clamped into the grid: points outside the box sit in the
    // border cells, so a query box beyond the border must still look there.
    for (int a = 0; a < 3; ++a) {
        lo[a] = ClampIndex(FloorToIndex((c[a] - b[a] - radius) * inverseCellSize), n[a]);
        hi[a] = ClampIndex(FloorToIndex((c[a] - b[a] + radius) * inverseCellSize), n[a]);
    }
}

CSTLDuplexPointArray& CSTLDuplexGrid::FindPointsNear(float x, float y, float z, float radius)
{
    std::vector<CSTLDuplexPoint*>& out = result.points;
    out.clear();
    int32_t lo[3], hi[3];
    GetQueryRange(x, y, z, radius, lo, hi);
    const float r2 = radius * radius;
    for (int32_t ix = lo[0]; ix <= hi[0]; ++ix)
        for (int32_t iy = lo[1]; iy <= hi[1]; ++iy)
            for (int32_t iz = lo[2]; iz <= hi[2]; ++iz) {
                const CSTLDuplexPointArray& cell =
                    cells[static_cast<size_t>(nz) * (static_cast<size_t>(ny) * ix + iy) + iz];
                // Distance first: few points of a cell are near, while the
                // states of a cell being welded are a mix, so this order keeps
                // the branch predictable.
                for (CSTLDuplexPoint* p : cell.points) {
                    const float dx = p->x - x, dy = p->y - y, dz = p->z - z;
                    if (dx * dx + dy * dy + dz * dz <= r2 && p->state == 1)
                        out.push_back(p);
                }
            }
    return result;
}

CSTLDuplexPoint* CSTLDuplexGrid::FindNearestPoint(float x, float y, float z, float radius)
{
    result.points.clear();
    int32_t lo[3], hi[3];
    GetQueryRange(x, y, z, radius, lo, hi);
    float best = radius * radius;
    CSTLDuplexPoint* nearest = nullptr;
    for (int32_t ix = lo[0]; ix <= hi[0]; ++ix)
        for (int32_t iy = lo[1]; iy <= hi[1]; ++iy)
            for (int32_t iz = lo[2]; iz <= hi[2]; ++iz) {
                const CSTLDuplexPointArray& cell =
                    cells[static_cast<size_t>(nz) * (static_cast<size_t>(ny) * ix + iy) + iz];
                for (CSTLDuplexPoint* p : cell.points) {
                    const float dx = p->x - x, dy = p->y - y, dz = p->z - z;
                    const float d2 = dx * dx + dy * dy + dz * dz;
                    if (d2 < best) {
                        best = d2;
                        nearest = p;
                    }
                }
            }
    return nearest;
}

int32_t CSTLDuplexGrid::GetCellIndex(int32_t ix, int32_t iy, int32_t iz) const
{
    ix = ClampIndex(ix, nx);
    iy = ClampIndex(iy, ny);
    iz = ClampIndex(iz, nz);
    return nz * (ny * ix + iy) + iz;
}
