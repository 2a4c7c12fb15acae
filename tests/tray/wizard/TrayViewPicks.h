#pragma once
// Picks in a view as a technician makes them, without Qt: the client pixel
// of a world point, a pixel on the front surface of a mesh near fractions of
// its picture, and where on a family jaw the gingiva stops are clicked.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "objects/CObjTriMesh.h"
#include "objects/document/COpenGLFunc.h"
#include "support/SyntheticJawFamily.h"

namespace orvena::test {

// The client pixel of a world point ({-1, -1} where it is not drawn).
inline std::array<int, 2> ClientPixelOf(const COpenGLFunc& gl, const std::array<float, 3>& p)
{
    std::array<int, 2> pixel{-1, -1};
    if (!gl.WorldToClient(p[0], p[1], p[2], pixel[0], pixel[1]))
        return {-1, -1};
    return pixel;
}

// A client pixel on the front surface of `mesh` near the fractions (fx, fy)
// of its on-screen extent: of the vertices drawn within a few pixels of that
// point, the nearest to the eye ({-1, -1} where none is drawn).
inline std::array<int, 2> ClientPixelOnMesh(const COpenGLFunc& gl, const CObjTriMesh& mesh, double fx, double fy)
{
    // Client x and y, window depth.
    std::vector<std::array<double, 3>> at;
    at.reserve(mesh.m_vPoints.size());
    double minX = 1e30, minY = 1e30, maxX = -1e30, maxY = -1e30;
    for (const CORVAPt& p : mesh.m_vPoints) {
        const double world[3] = {p.x, p.y, p.z};
        std::array<double, 3> window{};
        int cx = 0, cy = 0;
        if (!gl.WorldToWindow(world, window.data()) || !gl.WorldToClient(p.x, p.y, p.z, cx, cy))
            continue;
        window[0] = cx, window[1] = cy;
        at.push_back(window);
        minX = std::min(minX, window[0]), maxX = std::max(maxX, window[0]);
        minY = std::min(minY, window[1]), maxY = std::max(maxY, window[1]);
    }
    const double tx = minX + fx * (maxX - minX), ty = minY + fy * (maxY - minY);
    const std::array<double, 3>* best = nullptr;
    for (double radius = 4.0; !best && radius < 400.0; radius *= 2.0)
        for (const auto& w : at)
            if (std::hypot(w[0] - tx, w[1] - ty) <= radius && (!best || w[2] < (*best)[2]))
                best = &w;
    return best ? std::array<int, 2>{static_cast<int>((*best)[0]), static_cast<int>((*best)[1])}
                : std::array<int, 2>{-1, -1};
}

// The arch positions that take the gingiva stops: both first molars (1 and
// 12) and a central incisor (6).
constexpr int kGingivaStopPositions[] = {1, 12, 6};

// The point a gingiva stop is clicked on for the arch position (0-13): the
// top of the crown standing there or, where the jaw lacks that tooth, of the
// nearest crown on the same side of the arch's middle (either side for the
// front position 6); on a jaw without crowns, the gingiva over the position.
inline std::array<float, 3> GingivaStopPoint(const SyntheticJawModel& jaw, int position)
{
    const JawCrown* best = nullptr;
    for (const JawCrown& crown : jaw.crowns) {
        if ((crown.position < 7) != (position < 7) && position != 6)
            continue;
        if (!best || std::abs(crown.position - position) < std::abs(best->position - position))
            best = &crown;
    }
    return best ? best->top : jaw.archTops[static_cast<size_t>(std::clamp(position, 0, 13))];
}

}   // namespace orvena::test
