// The quadric edge-collapse reducer on the shared bumpy sphere (1,310,720
// triangles, radius 30 mm ± 4 %), reduced to 10 % of its triangles, against
// peers in the same run on the same mesh and the same triangle count:
// - OpenMesh's DecimaterT with ModQuadricT (no error limit), timed once for
//   the decimation alone (initialize, decimate_to_faces, garbage collection)
//   and once with the build of its half-edge mesh from the indexed arrays,
//   which our Reduce does inside (copy, adjacency, half-edges, write-back);
// - meshoptimizer's meshopt_simplify (no error limit: target error 1, i.e.
//   the whole mesh size), timed for the call alone on the indexed arrays.
//
// For every case: the time (best of the repeats), the triangle count, the
// Hausdorff distance between input and result both ways (every vertex of one
// against the surface of the other, through the triangle grid of the other)
// and the peak resident memory of the case (the kernel's high-water mark,
// reset before the case where the kernel allows it). Last the ratios of our
// time to the peers'.
//
// Usage: quadric_reducer_bench [repeats (default 3)] [subdivisions (default 8)] [ours]
// ("ours": our reducer alone, without the peers and the distances)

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
#include "BumpySphere.h"
#include "ReductionBenchSupport.h"
#include "core/CORVAMonitor.h"
#include "mesh/resolution/CORVAMeshReducer.h"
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

// Decimates om to `target` faces; the seconds of the decimation alone.
double DecimateOpenMesh(OMesh& om, int target)
{
    const auto start = Clock::now();
    OpenMesh::Decimater::DecimaterT<OMesh> decimater(om);
    OpenMesh::Decimater::ModQuadricT<OMesh>::Handle quadric;
    decimater.add(quadric);
    decimater.module(quadric).unset_max_err();
    decimater.initialize();
    decimater.decimate_to_faces(0, static_cast<size_t>(target));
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
    const int subdivisions = argc > 2 ? std::max(1, std::atoi(argv[2])) : orvena::bench::kBumpySphereSubdivisions;
    const bool oursOnly = argc > 3 && std::string(argv[3]) == "ours";
    GetMonitor()->m_bLogging = false;

    double load[3] = {0.0, 0.0, 0.0};
    if (getloadavg(load, 3) > 0)
        std::printf("load average at start: %.2f (1 min), %.2f (5 min)\n", load[0], load[1]);
    auto start = Clock::now();
    const CObjTriMesh sphere = orvena::bench::MakeBumpySphere(subdivisions);
    const int target = sphere.GetNumTriangles() / 10;
    std::printf("bumpy sphere: %d triangles, %d vertices (made in %.2f s); target %d triangles; %d threads\n",
                sphere.GetNumTriangles(), sphere.GetNumPoints(), Seconds(start), target, omp_get_max_threads());
    const bool perCasePeak = ResetHighWater();
    if (!perCasePeak)
        std::printf("(peak memory cannot be reset: the figures are those of the run so far)\n");

    std::vector<Case> cases;
    double oursOptimal = 0.0, oursMidpoint = 0.0;
    for (int mode : {CORVAMeshReducer::PlaceOptimalPosition, CORVAMeshReducer::PlaceEdgeMidpoint}) {
        Case c;
        c.name = mode == CORVAMeshReducer::PlaceOptimalPosition ? "CORVAMeshReducer::Reduce, optimal position"
                                                                : "CORVAMeshReducer::Reduce, edge midpoint";
        CObjTriMesh best;
        for (int r = 0; r < repeats; ++r) {
            ResetHighWater();
            const double base = HighWaterMb();
            CORVAMeshReducer reducer;
            reducer.m_nPlacementMode = mode;
            CObjTriMesh result;
            start = Clock::now();
            if (reducer.Reduce(sphere, result, target, 0, 0) != 0) {
                std::printf("Reduce failed\n");
                return 1;
            }
            const double s = Seconds(start);
            c.peakMb = std::max(c.peakMb, HighWaterMb() - (perCasePeak ? base : 0.0));
            if (s < c.seconds) {
                c.seconds = s;
                best = std::move(result);
            }
        }
        if (!oursOnly)
            Measure(sphere, best, c);
        Print(c);
        if (oursOnly) {
            // A fingerprint of the result, to see that a change of the code
            // kept the result.
            const uint64_t hash = orvena::bench::MeshFingerprint::Of(best, 0);
            std::printf("  result %d triangles, fingerprint %016llx\n", best.GetNumTriangles(),
                        static_cast<unsigned long long>(hash));
        }
        (mode == CORVAMeshReducer::PlaceOptimalPosition ? oursOptimal : oursMidpoint) = c.seconds;
        cases.push_back(c);
    }

    if (oursOnly)
        return 0;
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
            ToOpenMesh(sphere, om);
            const double build = Seconds(start);
            const double decimate = DecimateOpenMesh(om, target);
            withBuild.peakMb = alone.peakMb = std::max(alone.peakMb, HighWaterMb() - (perCasePeak ? base : 0.0));
            withBuild.seconds = std::min(withBuild.seconds, build + decimate);
            if (decimate < alone.seconds) {
                alone.seconds = decimate;
                result = FromOpenMesh(om);
            }
        }
        Measure(sphere, result, alone);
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
        xyz.reserve(3 * sphere.m_vPoints.size());
        for (const CORVAPt& p : sphere.m_vPoints)
            xyz.insert(xyz.end(), {p.x, p.y, p.z});
        std::vector<unsigned int> indices;
        indices.reserve(3 * sphere.m_vTriangles.size());
        for (const CORVAMeshTri& t : sphere.m_vTriangles)
            indices.insert(indices.end(),
                           {static_cast<unsigned>(t.i0), static_cast<unsigned>(t.i1), static_cast<unsigned>(t.i2)});
        std::vector<unsigned int> out(indices.size());
        size_t count = 0;
        for (int r = 0; r < repeats; ++r) {
            ResetHighWater();
            const double base = HighWaterMb();
            float error = 0.0f;
            start = Clock::now();
            count = meshopt_simplify(out.data(), indices.data(), indices.size(), xyz.data(), sphere.m_vPoints.size(),
                                     3 * sizeof(float), 3 * static_cast<size_t>(target), 1.0f, 0, &error);
            c.seconds = std::min(c.seconds, Seconds(start));
            c.peakMb = std::max(c.peakMb, HighWaterMb() - (perCasePeak ? base : 0.0));
        }
        CObjTriMesh result = FromIndexed(xyz, out.data(), count);
        Measure(sphere, result, c);
        Print(c);
        meshopt = c.seconds;
    }
#else
    std::printf("meshoptimizer not available\n");
#endif

    std::printf("peak memory: %s\n",
                perCasePeak ? "per case, above the resident set at its start" : "high-water mark of the whole run");
    if (meshopt > 0.0) {
        std::printf("ratio ours (optimal) / meshopt_simplify: %.2f\n", oursOptimal / meshopt);
        std::printf("ratio ours (midpoint) / meshopt_simplify: %.2f\n", oursMidpoint / meshopt);
    }
    if (openMeshAlone > 0.0) {
        std::printf("ratio ours (midpoint) / OpenMesh with its build: %.2f\n", oursMidpoint / openMeshWithBuild);
        std::printf("ratio ours (optimal) / OpenMesh with its build: %.2f\n", oursOptimal / openMeshWithBuild);
        std::printf("ratio ours (midpoint) / OpenMesh decimation (goal <= 0.25): %.2f\n", oursMidpoint / openMeshAlone);
        std::printf("ratio ours (optimal) / OpenMesh decimation (goal <= 0.25): %.2f\n", oursOptimal / openMeshAlone);
    }
    return 0;
}
