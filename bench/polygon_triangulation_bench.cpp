// Ear cutting of small convex polygons as the edge refinement does it: hexagons
// (a triangle with one point on each edge), one triangulator per thread in an
// OpenMP loop. Prints hexagons per second on 1 and 16 threads, best of the
// repeats, and the 16-thread speed-up last.
//
// Usage: polygon_triangulation_bench [repeats (default 5)]

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "mesh/topology/CORVAMeshConvexPolygon.h"
#include "objects/CORVAMeshTri.h"
#include "objects/CObjPtCloud.h"

namespace {

constexpr int Hexagons = 2000000;
constexpr int Shapes = 1024;

double Run(const std::vector<CObjPtCloud>& shapes, int threads, long long& triangles)
{
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    long long count = 0;
    const auto start = std::chrono::steady_clock::now();
#pragma omp parallel num_threads(threads) reduction(+ : count)
    {
        CORVAMeshConvexPolygon triangulator;
        std::vector<CORVAMeshTri> out;
        out.reserve(4);
#pragma omp for schedule(static)
        for (int i = 0; i < Hexagons; ++i) {
            out.clear();
            if (triangulator.TriangulatePolygon(shapes[i % Shapes], normal, out) == 0)
                count += static_cast<long long>(out.size());
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    triangles = count;
    return Hexagons / seconds;
}

}   // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<CObjPtCloud> shapes(Shapes);
    for (int s = 0; s < Shapes; ++s) {
        // A triangle with its corners jittered and one split point per edge.
        const float corners[3][2] = {{0.0f, 0.0f}, {1.0f + 0.001f * s, 0.1f}, {0.4f, 0.9f + 0.0005f * s}};
        for (int k = 0; k < 3; ++k) {
            const float* a = corners[k];
            const float* b = corners[(k + 1) % 3];
            const float t = 0.3f + 0.4f * static_cast<float>((s * 7 + k * 3) % 11) / 10.0f;
            for (float f : {0.0f, t}) {
                CORVAPt p;
                p.x = a[0] + f * (b[0] - a[0]);
                p.y = a[1] + f * (b[1] - a[1]);
                shapes[s].AddPoint(p);
            }
        }
    }
    double best1 = 0.0, best16 = 0.0;
    long long triangles = 0;
    for (int r = 0; r < repeats; ++r) {
        best1 = std::max(best1, Run(shapes, 1, triangles));
        best16 = std::max(best16, Run(shapes, 16, triangles));
    }
    std::printf("hexagons: %d, triangles per run: %lld\n", Hexagons, triangles);
    std::printf("1 thread:   %.0f hexagons/s\n", best1);
    std::printf("16 threads: %.0f hexagons/s\n", best16);
    std::printf("speed-up 16 vs 1 thread: %.2f\n", best16 / best1);
    return 0;
}
