#pragma once
// Helpers shared by the members of the point-cloud toolbox (not part of its
// interface).

#include <cmath>
#include <cstdint>

#include "core/CORVAMathCore.h"
#include "core/CORVAPt.h"

class CObjPtCloud;
class CORVACloudGrid;

namespace orvena::pointcloud {

// Threads of the loops that run on all processors: one per processor, or the
// test override of the objects library's loops while one is set.
int ProcessorThreads();

inline bool IsFinitePoint(const CORVAPt& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Stores the box of the cloud's finite points (six zeros without any). The
// grid and the average point distance read the stored box, and a box spoiled
// by one non-finite coordinate would hide every point from the grid.
void ComputeFiniteBoundingBox(CObjPtCloud& cloud);

// The cloud's grid with cell size 3 x its average point distance (computed
// first when unknown). A cached grid of that size is reused; a new one is
// built over the cloud's current extent. Null only when it cannot be built.
CORVACloudGrid* PrepareCloudGrid(CObjPtCloud& cloud);
// The same for a given cell size.
CORVACloudGrid* PrepareCloudGridWithCell(CObjPtCloud& cloud, float cellSize);

// Finishes an output that points were appended to or written into: its
// bounding box, and no search grid or centre left over from before.
void FinishOutput(CObjPtCloud& cloud);

// Segment length with the squared length clamped at 0 from below.
inline double SegmentLength(const CORVAPt& a, const CORVAPt& b)
{
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    const double dz = static_cast<double>(b.z) - a.z;
    const double l2 = dx * dx + dy * dy + dz * dz;
    return l2 > 0.0 ? std::sqrt(l2) : 0.0;
}

inline float SquaredDistance(const CORVAPt& a, const CORVAPt& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// A computed point: position only, default colour, tag 0, zero normal.
inline CORVAPt MakePoint(float x, float y, float z)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    return p;
}

// a + u·(b - a) for position and normal (the normal normalised; a zero
// vector stays zero), default colour, tag 0.
inline CORVAPt InterpolatePoint(const CORVAMathCore& math, const CORVAPt& a, const CORVAPt& b, float u)
{
    CORVAPt p = MakePoint(a.x + u * (b.x - a.x), a.y + u * (b.y - a.y), a.z + u * (b.z - a.z));
    p.nx = a.nx + u * (b.nx - a.nx);
    p.ny = a.ny + u * (b.ny - a.ny);
    p.nz = a.nz + u * (b.nz - a.nz);
    math.Normalize(p.nx, p.ny, p.nz);
    return p;
}

}   // namespace orvena::pointcloud
