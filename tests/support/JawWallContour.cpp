/*
 * Takes the ring of points that MakeJawContour gives, finds the front of its outer wall and walks
 * from there to both sides until each arm is half the wanted length. The chosen points then take
 * their normals from the nearest triangle of the jaw.
 */
#include "support/JawWallContour.h"

#include <cmath>
#include <vector>

#include "objects/grids/CORVAMeshGrid.h"
#include "support/SyntheticJaw.h"

namespace orvena::test {

namespace {

constexpr int kContourPoints = 1400;

float Distance(const CORVAPt& a, const CORVAPt& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

}   // namespace

CObjPtCloud JawWallContour(const CObjTriMesh& jaw, float length)
{
    const CObjPtCloud ring = MakeJawContour(kContourPoints);
    const std::vector<CORVAPt>& p = ring.m_vPoints;
    // The outer wall comes first, from the right end over the front: its
    // point nearest x = 0 is the front.
    const size_t outerEnd = p.size() * 2 / 5;
    size_t front = 0;
    for (size_t i = 1; i < outerEnd; ++i)
        if (std::fabs(p[i].x) < std::fabs(p[front].x))
            front = i;
    size_t first = front, last = front;
    // Each arm stops at the first point where its run reaches half the length, so it can pass it
    // by up to one step, or at the end of the ring.
    for (float run = 0.0f; first > 0 && run < 0.5f * length; --first)
        run += Distance(p[first], p[first - 1]);
    for (float run = 0.0f; last + 1 < p.size() && run < 0.5f * length; ++last)
        run += Distance(p[last], p[last + 1]);
    CObjTriMesh& mesh = const_cast<CObjTriMesh&>(jaw);
    CORVAMeshGrid grid(&mesh, 3.0f * mesh.GetAverageEdgeLength());
    CObjPtCloud curve;
    for (size_t i = first; i <= last; ++i) {
        CORVAPt q = p[i];
        const float position[3] = {q.x, q.y, q.z};
        float s = 0.0f, t = 0.0f, d = 0.0f;
        int location = 0;
        // A point for which no triangle is found keeps the normal the ring gave it.
        if (const CORVAMeshTri* tri = grid.FindNearestTriangle(position, 1.0f, s, t, d, location, false)) {
            q.nx = tri->nx;
            q.ny = tri->ny;
            q.nz = tri->nz;
        }
        q.tag = 0;
        curve.m_vPoints.push_back(q);
    }
    curve.ComputeBoundingBox();
    return curve;
}

}   // namespace orvena::test
