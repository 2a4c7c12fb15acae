// The vertex-removal decimator on the shared bumpy sphere (1,310,720
// triangles, radius 30 mm ± 4 %) against meshoptimizer's meshopt_simplify in
// the same run:
// - Decimate at tolerance 0.01 mm (free border, 3 passes, no edge limit);
// - Decimate with the tray export's arguments (0.005 mm, free border, 3
//   passes, edges up to 2 mm);
// each on 16 threads and on one. meshopt_simplify reduces the same mesh to
// the triangle count of our 16-thread result (its error bound left open, so
// that the count decides).
//
// For every result: best-of-repeats time, triangle count, the distance of
// the input's vertices from the result and of the result's vertices and
// triangle centroids from the input (both through the triangle grid; the
// larger is the sampled Hausdorff distance), and the peak resident memory so
// far. The closed export result is
// checked to stay closed, oriented and within 0.005 mm of the input. Last line:
// our 16-thread time / meshoptimizer's time per case (goal <= 0.5 at an equal
// or smaller Hausdorff distance).
//
// Multi-threaded times depend on what else runs: the load average at the
// start is printed first.
//
// Usage: decimation_bench [repeats (default 3)]

#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BumpySphere.h"
#include "objects/CORVAMeshDecimation.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVAMeshGrid.h"

#ifdef ORVENA_HAVE_MESHOPTIMIZER
#include <meshoptimizer.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

// Largest distance of the samples of `from` (its used vertices and, with
// centroids, the centroids of its triangles) from the surface of `to`,
// through a triangle grid over `to`.
double SampleDistance(const CObjTriMesh& from, CObjTriMesh& to, bool centroids)
{
    to.ComputeBoundingBox();
    CORVAMeshGrid grid(&to, std::max(0.05f, 2.0f * to.GetAverageEdgeLength()));
    std::vector<float> samples;
    std::vector<uint8_t> used(from.m_vPoints.size(), 0);
    for (const CORVAMeshTri& t : from.m_vTriangles) {
        used[t.i0] = used[t.i1] = used[t.i2] = 1;
        if (centroids) {
            const CORVAPt &a = from.m_vPoints[t.i0], &b = from.m_vPoints[t.i1], &c = from.m_vPoints[t.i2];
            samples.insert(samples.end(),
                           {(a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f, (a.z + b.z + c.z) / 3.0f});
        }
    }
    for (size_t i = 0; i < from.m_vPoints.size(); ++i)
        if (used[i])
            samples.insert(samples.end(), {from.m_vPoints[i].x, from.m_vPoints[i].y, from.m_vPoints[i].z});
    const int64_t n = static_cast<int64_t>(samples.size() / 3);
    const float limit = 5.0f;
    double worst = 0.0;
#pragma omp parallel for schedule(dynamic, 4096) reduction(max : worst)
    for (int64_t i = 0; i < n; ++i) {
        float s, t, d;
        int location;
        const CORVAMeshTri* tri = grid.FindNearestTriangle(&samples[3 * i], limit, s, t, d, location, false);
        worst = std::max(worst, tri ? static_cast<double>(std::fabs(d)) : static_cast<double>(limit));
    }
    return worst;
}

// Closed and consistently oriented: every directed edge appears once and its
// reverse once.
bool ClosedAndOriented(const CObjTriMesh& mesh)
{
    std::vector<uint64_t> directed;
    directed.reserve(3 * mesh.m_vTriangles.size());
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k)
            directed.push_back((uint64_t(uint32_t(t.Corner(k))) << 32) | uint32_t(t.Corner((k + 1) % 3)));
    std::sort(directed.begin(), directed.end());
    if (std::adjacent_find(directed.begin(), directed.end()) != directed.end())
        return false;
    for (uint64_t e : directed) {
        const uint64_t reverse = (e << 32) | (e >> 32);
        if (!std::binary_search(directed.begin(), directed.end(), reverse))
            return false;
    }
    return true;
}

struct Run {
    double seconds = 1e30;
    CObjTriMesh result;
};

Run RunDecimate(const CObjTriMesh& sphere, int threads, float tolerance, float maxEdge, int repeats)
{
    Run run;
    orvena::objects::SetMeshLoopThreadOverride(threads);
    for (int r = 0; r < repeats; ++r) {
        CObjTriMesh out;
        CORVAMeshDecimation reducer;
        reducer.m_nThreads = threads;
        reducer.m_bShowProgress = false;
        const Clock::time_point start = Clock::now();
        const int code = reducer.Decimate(sphere, tolerance, 0, 3, maxEdge, 0, out);
        const double s = Seconds(start);
        if (code != 0) {
            std::printf("Decimate failed with %d\n", code);
            std::exit(1);
        }
        run.seconds = std::min(run.seconds, s);
        run.result = out;
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    return run;
}

void Report(const char* name, double seconds, const CObjTriMesh& input, CObjTriMesh& result)
{
    CObjTriMesh in = input;
    const double inToResult = SampleDistance(in, result, false);
    const double resultToIn = SampleDistance(result, in, true);
    std::printf("%-44s %8.3f s  %8d tris  in->out %.5f mm  out->in %.5f mm  Hausdorff %.5f mm  peak %.0f MB\n", name,
                seconds, result.GetNumTriangles(), inToResult, resultToIn, std::max(inToResult, resultToIn),
                orvena::bench::PeakMb());
}

}   // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    double load[3] = {0.0, 0.0, 0.0};
    if (getloadavg(load, 3) > 0)
        std::printf("load average at start: %.2f (1 min), %.2f (5 min)\n", load[0], load[1]);
    const CObjTriMesh sphere = orvena::bench::MakeBumpySphere();
    std::printf("bumpy sphere: %d triangles, %d vertices, processors %d, repeats %d\n", sphere.GetNumTriangles(),
                sphere.GetNumPoints(), omp_get_num_procs(), repeats);

    struct Case {
        const char* name;
        float tolerance;
        float maxEdge;
    };
    const Case cases[] = {{"tolerance 0.01", 0.01f, 0.0f}, {"export (0.005, free border, edges <= 2)", 0.005f, 2.0f}};
    std::vector<std::string> ratios;
    for (const Case& c : cases) {
        std::printf("\n-- %s\n", c.name);
        Run many = RunDecimate(sphere, 16, c.tolerance, c.maxEdge, repeats);
        Report("Decimate, 16 threads", many.seconds, sphere, many.result);
        Run one = RunDecimate(sphere, 1, c.tolerance, c.maxEdge, std::min(repeats, 2));
        Report("Decimate, 1 thread", one.seconds, sphere, one.result);
        if (c.maxEdge > 0.0f) {
            CObjTriMesh in = sphere;
            const double worst = SampleDistance(in, many.result, false);
            std::printf("export result: %s, input within %.5f mm of it (limit 0.005): %s\n",
                        ClosedAndOriented(many.result) ? "closed and oriented" : "NOT closed", worst,
                        worst <= 0.005 + 1e-6 ? "yes" : "NO");
        }
#ifdef ORVENA_HAVE_MESHOPTIMIZER
        std::vector<unsigned int> indices;
        indices.reserve(3 * sphere.m_vTriangles.size());
        for (const CORVAMeshTri& t : sphere.m_vTriangles) {
            indices.push_back(static_cast<unsigned int>(t.i0));
            indices.push_back(static_cast<unsigned int>(t.i1));
            indices.push_back(static_cast<unsigned int>(t.i2));
        }
        std::vector<float> positions;
        positions.reserve(3 * sphere.m_vPoints.size());
        for (const CORVAPt& p : sphere.m_vPoints) {
            positions.push_back(p.x);
            positions.push_back(p.y);
            positions.push_back(p.z);
        }
        const size_t target = 3 * static_cast<size_t>(many.result.GetNumTriangles());
        std::vector<unsigned int> out(indices.size());
        double peer = 1e30;
        size_t count = 0;
        for (int r = 0; r < repeats; ++r) {
            const Clock::time_point start = Clock::now();
            count = meshopt_simplify(out.data(), indices.data(), indices.size(), positions.data(),
                                     sphere.m_vPoints.size(), 3 * sizeof(float), target, 1.0f, 0, nullptr);
            peer = std::min(peer, Seconds(start));
        }
        CObjTriMesh simplified;
        simplified.m_vPoints = sphere.m_vPoints;
        for (size_t i = 0; i + 2 < count; i += 3)
            simplified.m_vTriangles.emplace_back(out[i], out[i + 1], out[i + 2]);
        Report("meshopt_simplify to the same count", peer, sphere, simplified);
        char line[200];
        std::snprintf(line, sizeof line, "%s: %.2f (16 threads / meshoptimizer), 1 thread / meshoptimizer %.2f", c.name,
                      many.seconds / peer, one.seconds / peer);
        ratios.push_back(line);
#else
        std::printf("meshoptimizer not installed: no peer\n");
#endif
    }
    std::printf("\nratio our time / peer time (goal <= 0.5 on 16 threads):\n");
    for (const std::string& r : ratios)
        std::printf("  %s\n", r.c_str());
    return 0;
}
