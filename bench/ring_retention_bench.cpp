// The ring retention's preview build: CCastRetentionAreaTZ::BuildElements
// placing 40 rings of the default sizes (diameters 1.6, 1.6, 2.8) along a
// contour on a gently waved offset surface of 0.25 mm cells, as the
// holes-and-stops tool rebuilds it on every size or contour change. Runs on
// 1 CPU and on all (the process pinned as taskset would); the ring count and
// the preview's vertex count must agree on both. Goal: under 50 ms on 16
// cores.
//
//   ring_retention_bench [--repeats N]

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BenchSupport.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "tray/core/CCastRetentionAreaTZ.h"

namespace {

using orvena::bench::Clock;

constexpr float kCell = 0.25f;
constexpr float kLength = 170.0f;   // 40 rings: 3.0 + 39 x 4.15 + 3.0 < 169.9 <= 3.0 + 40 x 4.15 + 3.0
constexpr float kWidth = 12.0f;

float Height(float x, float y) { return 0.5f * std::sin(x / 5.0f) + 0.2f * std::cos(y / 3.0f); }

CObjTriMesh MakeSurface()
{
    const int nx = static_cast<int>(kLength / kCell), ny = static_cast<int>(kWidth / kCell);
    CObjTriMesh mesh;
    mesh.ReserveTrianglesAndPoints(2 * nx * ny, (nx + 1) * (ny + 1));
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            const float p[3] = {i * kCell, j * kCell - kWidth / 2.0f, 0.0f};
            CORVAPt q = CORVAPt::At(p);
            q.z = Height(q.x, q.y);
            mesh.AddVertex(q);
        }
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int a = j * (nx + 1) + i, b = a + 1, c = a + nx + 2, d = a + nx + 1;
            mesh.m_vTriangles.emplace_back(a, b, c);
            mesh.m_vTriangles.emplace_back(a, c, d);
        }
    mesh.ComputeBoundingBox();
    mesh.UpdateNormals(false);
    mesh.EnsureMeshEdges();
    mesh.GetMeshGrid(3.0f * mesh.GetAverageEdgeLength());
    return mesh;
}

// The contour along the middle of the strip, 0.1 mm steps, normals of the surface.
CObjPtCloud MakeContour(CObjTriMesh& surface)
{
    CObjPtCloud contour;
    for (float x = 0.05f; x < kLength - 0.05f; x += 0.1f) {
        const float p[3] = {x, 0.3f, Height(x, 0.3f)};
        float foot[3];
        const CORVAMeshTri* tri = surface.FindClosestPoint(p, 1.0f, foot);
        const float n[3] = {tri ? tri->nx : 0.0f, tri ? tri->ny : 0.0f, tri ? tri->nz : 1.0f};
        contour.AddPoint(CORVAPt::At(p, 0, n));
    }
    contour.ComputeBoundingBox();
    return contour;
}

struct Result {
    double bestMs = 0.0;
    size_t rings = 0;
    int vertices = 0;
};

Result Run(CObjTriMesh& surface, CObjPtCloud& contour, int cpus, int repeats)
{
    orvena::bench::PinProcess(cpus);
    CCastRetentionAreaTZ builder;
    CObjTriMesh preview;
    Result r;
    r.bestMs = 1e30;
    for (int k = 0; k < repeats; ++k) {
        const Clock::time_point t0 = Clock::now();
        builder.BuildElements(surface, contour, preview, 0.8f, 0.8f, 1.4f);
        r.bestMs = std::min(r.bestMs, 1000.0 * orvena::bench::Seconds(t0));
    }
    r.rings = builder.GetElements().size();
    r.vertices = preview.GetNumPoints();
    std::printf("  %-9s (%2d OpenMP processors): BuildElements %zu rings, %d vertices, best of %d: %.2f ms\n",
                cpus == 1 ? "1 CPU" : "all CPUs", omp_get_num_procs(), r.rings, r.vertices, repeats, r.bestMs);
    return r;
}

}   // namespace

int main(int argc, char** argv)
{
    int repeats = 20;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--repeats") == 0)
            repeats = std::max(1, std::atoi(argv[i + 1]));
    CObjTriMesh surface = MakeSurface();
    CObjPtCloud contour = MakeContour(surface);
    std::printf("Ring retention preview: surface %d triangles, contour %d points\n", surface.GetNumTriangles(),
                contour.GetNumPoints());
    const Result one = Run(surface, contour, 1, repeats);
    const Result all = Run(surface, contour, 0, repeats);
    if (one.rings != all.rings || one.vertices != all.vertices) {
        std::printf("MISMATCH between the runs\n");
        return 1;
    }
    std::printf("BuildElements, %zu rings: %.2f ms on all CPUs (%.1fx of 1 CPU), goal < 50 ms on 16 cores\n", all.rings,
                all.bestMs, one.bestMs / all.bestMs);
    return 0;
}
