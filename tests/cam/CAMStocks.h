#pragma once
// Synthetic milling jobs for the CAM tests: a disc stock 30 wide and 12 high
// (z 0..12, centred on the Z axis) at the "Low" and "High" precisions, a
// cylinder stock along X, and tool paths driven through the grid's moves.

#include <cmath>
#include <vector>

#include "cam/CORVACAMObjGrid.h"

namespace orvena::test {

struct CAMPrecision {
    const char* name;
    float resolution;
    float sampleDistance;
};

inline constexpr CAMPrecision kLow{"Low", 0.15139f, 0.06f};
inline constexpr CAMPrecision kHigh{"High", 0.075139f, 0.03f};

// Length of the cylindrical part above the ball centre (mm).
inline constexpr float kCutterLength = 3.0f;

inline int MakeDiscStock(CORVACAMObjGrid& grid, const CAMPrecision& p, float cutterLength = kCutterLength)
{
    return grid.InitGrid(-15.0f, 15.0f, -15.0f, 15.0f, 0.0f, 12.0f, p.resolution, p.sampleDistance,
                         CORVACAMObjGrid::StockDisc, 30.0f, 0.0f, cutterLength);
}

// Cylinder of radius 6 along X from -8 to 8.
inline int MakeCylinderStock(CORVACAMObjGrid& grid, const CAMPrecision& p, float cutterLength = kCutterLength)
{
    return grid.InitGrid(-8.0f, 8.0f, -6.0f, 6.0f, -6.0f, 6.0f, p.resolution, p.sampleDistance,
                         CORVACAMObjGrid::StockCylinder, 12.0f, 16.0f, cutterLength);
}

struct PathPoint {
    float x, y, z;
    int cut;
    float angle = 0.0f;
};

// Drives a 3-axis path: the first point positions, the others cut.
inline void Run3Axis(CORVACAMObjGrid& grid, const std::vector<PathPoint>& path, float radius)
{
    float s = 0.0f, l = 0.0f, u = 0.0f;
    for (const PathPoint& p : path) {
        const float pos[3] = {p.x, p.y, p.z};
        grid.MoveTo3Axis(pos, radius, p.cut, 1.0f, s, l, u);
    }
}

inline void Run4Axis(CORVACAMObjGrid& grid, const std::vector<PathPoint>& path, float radius)
{
    float s = 0.0f, l = 0.0f, u = 0.0f;
    for (const PathPoint& p : path) {
        const float pos[3] = {p.x, p.y, p.z};
        grid.MoveTo4Axis(pos, p.angle, radius, p.cut, 1.0f, s, l, u);
    }
}

// A straight cut along X at y, the ball's lowest point at depth d below the
// disc's top (z 12).
inline std::vector<PathPoint> StraightCut(float x0, float x1, float y, float depth, float radius)
{
    const float z = 12.0f - depth + radius;
    return {{x0, y, z, 0}, {x1, y, z, 1}};
}

// A zig-zag pocket: rows along X from x0 to x1, stepping by `step` in y.
inline std::vector<PathPoint> ZigZagPocket(float x0, float x1, float y0, float y1, float step, float depth,
                                           float radius)
{
    const float z = 12.0f - depth + radius;
    std::vector<PathPoint> path{{x0, y0, z, 0}};
    bool forward = true;
    for (float y = y0; y <= y1 + 1e-4f; y += step) {
        path.push_back({forward ? x0 : x1, y, z, 1});
        path.push_back({forward ? x1 : x0, y, z, 1});
        forward = !forward;
    }
    return path;
}

// A full turn of the stock under a tool at x, its lowest point `depth` into
// the cylinder of radius 6; steps of `step` degrees.
inline std::vector<PathPoint> TurnAround(float x, float depth, float radius, float step)
{
    const float z = 6.0f - depth + radius;
    std::vector<PathPoint> path{{x, 0.0f, z, 0, 0.0f}};
    for (float a = step; a <= 360.0f + 1e-3f; a += step)
        path.push_back({x, 0.0f, z, 1, a});
    return path;
}

}   // namespace orvena::test
