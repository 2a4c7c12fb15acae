// The tolerance simplifier (CORVASimplifyMesh::Simplify) on the open synthetic
// jaw of about 300,000 triangles at 0.01 mm, against peers in the same run on
// the same mesh:
// - OpenMesh's DecimaterT with ModQuadricT bound to an error of 0.01² (as
//   many collapses as stay within it), timed once for the decimation alone
//   (initialize, decimate, garbage collection) and once with the build of its
//   half-edge mesh from the indexed arrays, which our Simplify does inside
//   (copy, edge map, write-back, adjacency and normals);
// - meshoptimizer's meshopt_simplify at the same error relative to the
//   mesh's extent (0.01 mm / largest bounding-box side), no triangle target.
//
// For every case: the time (best of the repeats), the triangle count, the
// Hausdorff distance between input and result both ways (every vertex of one
// against the surface of the other, through the triangle grid of the other)
// and the peak resident memory of the case (the kernel's high-water mark,
// reset before the case where the kernel allows it). Last the ratios of our
// time to the peers'; the goal is at most 0.5 of OpenMesh with its build.
// Our simplifier runs on one thread, as both peers do.
//
// Usage: simplify_bench [repeats (default 3)] [triangles (default 300000)] [tolerance mm (default 0.01)]

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "ReductionBenchSupport.h"
#include "core/CORVAMonitor.h"
#include "mesh/resolution/CORVASimplifyMesh.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"

#ifdef ORVENA_HAVE_OPENMESH
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#include <OpenMesh/Tools/Decimater/DecimaterT.hh>
#include <OpenMesh/Tools/Decimater/ModQuadricT.hh>
#endif
#ifdef ORVENA_HAVE_MESHOPTIMIZER
#include <meshoptimizer.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

using namespace orvena::bench::reduction;

#ifdef ORVENA_HAVE_OPENMESH

// Decimates om until no collapse stays within the squared error bound; the
// seconds of the decimation alone.
double DecimateOpenMesh(OMesh& om, double squaredError)
{
    const auto start = Clock::now();
    OpenMesh::Decimater::DecimaterT<OMesh> decimater(om);
    OpenMesh::Decimater::ModQuadricT<OMesh>::Handle quadric;
    decimater.add(quadric);
    decimater.module(quadric).set_max_err(squaredError);
    decimater.initialize();
    decimater.decimate();
    om.garbage_collection();
    return Seconds(start);
}

CObjTriMesh FromOpenMesh(const OMesh& om)
{
    CObjTriMesh mesh;
    for (auto v : om.vertices()) {
        const auto& p = om.point(v);
        CORVAPt q;
        q.x = p[0];
        q.y = p[1];
        q.z = p[2];
        mesh.m_vPoints.push_back(q);
    }
    for (auto f : om.faces()) {
        int c[3], k = 0;
        for (auto v : om.fv_range(f))
            c[k++] = v.idx();
        mesh.m_vTriangles.emplace_back(c[0], c[1], c[2]);
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}
#endif

}   // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int triangles = argc > 2 ? std::max(1000, std::atoi(argv[2])) : orvena::bench::kJawTriangles;
    const float tolerance = argc > 3 ? static_cast<float>(std::atof(argv[3])) : 0.01f;
    GetMonitor()->m_bLogging = false;

    double load[3] = {0.0, 0.0, 0.0};
    if (getloadavg(load, 3) > 0)
        std::printf("load average at start: %.2f (1 min), %.2f (5 min)\n", load[0], load[1]);
    auto start = Clock::now();
    const CObjTriMesh jaw = orvena::bench::MakeJaw(triangles);
    const float extent =
        std::max({jaw.m_fBBox[1] - jaw.m_fBBox[0], jaw.m_fBBox[3] - jaw.m_fBBox[2], jaw.m_fBBox[5] - jaw.m_fBBox[4]});
    std::printf("jaw: %d triangles, %d vertices, extent %.1f mm (made in %.2f s); tolerance %.4f mm\n",
                jaw.GetNumTriangles(), jaw.GetNumPoints(), extent, Seconds(start), tolerance);
    const bool perCasePeak = ResetHighWater();
    if (!perCasePeak)
        std::printf("(peak memory cannot be reset: the figures are those of the run so far)\n");

    double ours = 0.0;
    {
        Case c;
        c.name = "CORVASimplifyMesh::Simplify";
        CObjTriMesh best;
        for (int r = 0; r < repeats; ++r) {
            ResetHighWater();
            const double base = HighWaterMb();
            CORVASimplifyMesh simplifier;
            CObjTriMesh result;
            start = Clock::now();
            if (simplifier.Simplify(jaw, tolerance, result) != 0) {
                std::printf("Simplify failed\n");
                return 1;
            }
            const double s = Seconds(start);
            c.peakMb = std::max(c.peakMb, HighWaterMb() - (perCasePeak ? base : 0.0));
            if (s < c.seconds) {
                c.seconds = s;
                best = std::move(result);
            }
        }
        Measure(jaw, best, c);
        Print(c);
        ours = c.seconds;
    }

    double openMeshAlone = 0.0, openMeshWithBuild = 0.0;
#ifdef ORVENA_HAVE_OPENMESH
    {
        Case alone, withBuild;
        alone.name = "OpenMesh DecimaterT + ModQuadricT";
        withBuild.name = "OpenMesh, with its mesh build";
        CObjTriMesh result;
        for (int r = 0; r < repeats; ++r) {
            ResetHighWater();
            const double base = HighWaterMb();
            start = Clock::now();
            OMesh om;
            ToOpenMesh(jaw, om);
            const double build = Seconds(start);
            const double decimate = DecimateOpenMesh(om, static_cast<double>(tolerance) * tolerance);
            withBuild.peakMb = alone.peakMb = std::max(alone.peakMb, HighWaterMb() - (perCasePeak ? base : 0.0));
            withBuild.seconds = std::min(withBuild.seconds, build + decimate);
            if (decimate < alone.seconds) {
                alone.seconds = decimate;
                result = FromOpenMesh(om);
            }
        }
        Measure(jaw, result, alone);
        withBuild.triangles = alone.triangles;
        withBuild.toResult = alone.toResult;
        withBuild.toInput = alone.toInput;
        Print(alone);
        Print(withBuild);
        openMeshAlone = alone.seconds;
        openMeshWithBuild = withBuild.seconds;
    }
#else
    std::printf("OpenMesh not available\n");
#endif

    double meshopt = 0.0;
#ifdef ORVENA_HAVE_MESHOPTIMIZER
    {
        Case c;
        c.name = "meshopt_simplify";
        std::vector<float> xyz;
        xyz.reserve(3 * jaw.m_vPoints.size());
        for (const CORVAPt& p : jaw.m_vPoints)
            xyz.insert(xyz.end(), {p.x, p.y, p.z});
        std::vector<unsigned int> indices;
        indices.reserve(3 * jaw.m_vTriangles.size());
        for (const CORVAMeshTri& t : jaw.m_vTriangles)
            indices.insert(indices.end(),
                           {static_cast<unsigned>(t.i0), static_cast<unsigned>(t.i1), static_cast<unsigned>(t.i2)});
        std::vector<unsigned int> out(indices.size());
        size_t count = 0;
        const float relative = tolerance / extent;
        for (int r = 0; r < repeats; ++r) {
            ResetHighWater();
            const double base = HighWaterMb();
            float error = 0.0f;
            start = Clock::now();
            count = meshopt_simplify(out.data(), indices.data(), indices.size(), xyz.data(), jaw.m_vPoints.size(),
                                     3 * sizeof(float), 0, relative, 0, &error);
            c.seconds = std::min(c.seconds, Seconds(start));
            c.peakMb = std::max(c.peakMb, HighWaterMb() - (perCasePeak ? base : 0.0));
        }
        CObjTriMesh result = FromIndexed(xyz, out.data(), count);
        Measure(jaw, result, c);
        Print(c);
        meshopt = c.seconds;
    }
#else
    std::printf("meshoptimizer not available\n");
#endif

    std::printf("peak memory: %s\n",
                perCasePeak ? "per case, above the resident set at its start" : "high-water mark of the whole run");
    if (meshopt > 0.0)
        std::printf("ratio ours / meshopt_simplify: %.2f\n", ours / meshopt);
    if (openMeshAlone > 0.0) {
        std::printf("ratio ours / OpenMesh decimation alone: %.2f\n", ours / openMeshAlone);
        std::printf("ratio ours / OpenMesh with its build (goal <= 0.5): %.2f\n", ours / openMeshWithBuild);
    }
    return 0;
}
