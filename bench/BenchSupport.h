#pragma once
// Shared pieces of the mesh benchmarks: the synthetic jaw at the lab sizes
// (about 300 k triangles, and 1.3 M for the large case), the same jaw with
// loose fragments around it, wall-clock timing and peak memory.

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdint>

#include "objects/CObjTriMesh.h"
#include "support/SyntheticJaw.h"

namespace orvena::bench {

using Clock = std::chrono::steady_clock;

constexpr int kJawTriangles = 300000;
constexpr int kLargeJawTriangles = 1300000;

inline double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// High-water mark of the resident memory, in MB.
inline double PeakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

inline CObjTriMesh MakeJaw(int triangles = kJawTriangles) { return orvena::test::MakeSyntheticJaw(triangles); }

// The jaw plus `fragments` small closed tetrahedra scattered in a shell around
// it, as a scan carries loose plaster crumbs: edge-connected parts besides the
// jaw that the part removers must find. The same arguments give the same mesh.
inline CObjTriMesh MakeJawWithFragments(int triangles, int fragments)
{
    CObjTriMesh mesh = MakeJaw(triangles);
    uint32_t state = 12345u;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    };
    float lo[3], hi[3];
    mesh.GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    for (int f = 0; f < fragments; ++f) {
        const float cx = lo[0] - 5.0f + (hi[0] - lo[0] + 10.0f) * next();
        const float cy = lo[1] - 5.0f + (hi[1] - lo[1] + 10.0f) * next();
        const float cz = hi[2] + 1.0f + 4.0f * next();
        const float s = 0.1f + 0.3f * next();
        const int base = static_cast<int>(mesh.m_vPoints.size());
        const float corners[4][3] = {{s, s, s}, {s, -s, -s}, {-s, s, -s}, {-s, -s, s}};
        for (const auto& c : corners) {
            CORVAPt p;
            p.x = cx + c[0];
            p.y = cy + c[1];
            p.z = cz + c[2];
            mesh.AddVertex(p);
        }
        mesh.m_vTriangles.emplace_back(base + 0, base + 1, base + 2);
        mesh.m_vTriangles.emplace_back(base + 0, base + 3, base + 1);
        mesh.m_vTriangles.emplace_back(base + 0, base + 2, base + 3);
        mesh.m_vTriangles.emplace_back(base + 1, base + 3, base + 2);
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

}   // namespace orvena::bench
