// The nominal comparison engine (CNominalCompare) and the deviation colours
// on the synthetic jaw and displaced, noisy copies of it (shifted by
// (0.05, -0.03, 0.08) mm, 0.02 mm of noise per point, sampled with another
// seed), all loops on 16 threads:
//
// - mesh branch: the vertices of a 1.3 M-vertex copy projected onto the
//   300 k-triangle jaw (R = 1 mm, signed, border feet rejected) against
//   CGAL 5.5's AABB tree answering closest_point for the same points in the
//   same 16-thread OpenMP loop. Both structures are built before the timing
//   (the grid cached on the nominal as the tools leave it, the tree with its
//   distance acceleration); the builds are printed apart, and the engine's
//   whole first run (grid, border, projection) too;
// - cloud branch: a 1 M-point copy against a 1 M-point nominal cloud, the
//   whole run from a cloud without caches (average distance, grid, tags,
//   lazy normals at the points used, projection) against Open3D 0.16's
//   PointCloud::ComputePointCloudDistance (k-d tree built inside the call);
// - band colours of the 1.3 M values (goal 5 ms);
// - in a headless EGL context (800 x 600), a redraw of the 300 k-triangle
//   copy in band colours (colour table, colours, coloured draw) against the
//   plain shaded draw of the same mesh in the same view (goal 1.5 x).
//
// Peak memory, then last the ratios.
//
//   nominal_compare_bench [--rounds R]

#include <GL/gl.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "analysis/compare/CDeviationColorScale.h"
#include "analysis/compare/CNominalCompare.h"
#include "analysis/compare/DeviationDrawing.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/GLContext.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Simple_cartesian.h>
#endif
#ifdef ORVENA_HAVE_OPEN3D
#include <open3d/geometry/PointCloud.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kThreads = 16;
constexpr float kRadius = 1.0f;
constexpr int kMeasuredTriangles = 2600000;   // about 1.3 M vertices
constexpr int kCloudTriangles = 2000000;      // about 1 M vertices

#ifdef ORVENA_HAVE_CGAL
using Kernel = CGAL::Simple_cartesian<double>;
using Triangle = Kernel::Triangle_3;
using Primitive = CGAL::AABB_triangle_primitive<Kernel, std::vector<Triangle>::const_iterator>;
using Tree = CGAL::AABB_tree<CGAL::AABB_traits<Kernel, Primitive>>;
#endif

// The jaw sampled with another seed, moved and roughened.
CObjTriMesh DisplacedCopy(int triangles)
{
    CObjTriMesh copy = orvena::test::MakeSyntheticJaw(triangles, 7u);
    uint32_t state = 99u;
    auto noise = [&state]() {
        state = state * 1664525u + 1013904223u;
        return (static_cast<float>(state >> 8) / 16777216.0f - 0.5f) * 0.04f;
    };
    for (CORVAPt& p : copy.m_vPoints) {
        p.x += 0.05f + noise();
        p.y += -0.03f + noise();
        p.z += 0.08f + noise();
    }
    copy.UpdateNormals(false);
    copy.ComputeBoundingBox();
    return copy;
}

void ToCloud(const CObjTriMesh& mesh, CObjPtCloud& cloud)
{
    cloud.Clear();
    cloud.ReservePoints(mesh.GetNumPoints());
    for (const CORVAPt& p : mesh.m_vPoints)
        cloud.AddPoint(p);
    cloud.ComputeBoundingBox();
}

int Defined(const std::vector<float>& values)
{
    int n = 0;
    for (float v : values)
        n += CNominalCompare::IsUndefined(v, kRadius) ? 0 : 1;
    return n;
}

struct Ratios {
    double mesh = -1, cloud = -1, bandMs = -1, redraw = -1;
};

void RunMeshBranch(int rounds, const CObjTriMesh& measured, CObjTriMesh& nominal, std::vector<float>& values,
                   Ratios& ratios)
{
    // The first run as a tool meets it: nothing cached on the nominal.
    CNominalCompare engine;
    engine.SetMeasuredList({const_cast<CObjTriMesh*>(&measured)});
    engine.SetNominalList({&nominal});
    engine.SetSearchRadius(kRadius);
    auto start = Clock::now();
    engine.ComputeDistances();
    const double firstRun = Seconds(start);
    values = *engine.GetDistanceList(0);

    // The projection alone on the prepared nominal.
    engine.MarkNominalBorderVertices(nominal);
    double ours = 1e30;
    std::vector<float> list;
    for (int r = 0; r < rounds; ++r) {
        list.assign(measured.m_vPoints.size(), CNominalCompare::UndefinedValue(kRadius));
        start = Clock::now();
        engine.ProjectOntoNominalMesh(nominal, const_cast<CObjTriMesh&>(measured), kRadius, list);
        ours = std::min(ours, Seconds(start));
    }
    std::printf("mesh branch: %d measured vertices, %d nominal triangles, R = %.1f mm\n", measured.GetNumPoints(),
                nominal.GetNumTriangles(), kRadius);
    std::printf("  engine's first run (adjacency, grid, border, projection): %.3f s\n", firstRun);
    std::printf("  projection on the prepared nominal: %.3f s, %d values\n", ours, Defined(list));

#ifdef ORVENA_HAVE_CGAL
    std::vector<Triangle> tris;
    tris.reserve(nominal.m_vTriangles.size());
    for (const CORVAMeshTri& t : nominal.m_vTriangles) {
        const CORVAPt &a = nominal.m_vPoints[static_cast<size_t>(t.i0)],
                      &b = nominal.m_vPoints[static_cast<size_t>(t.i1)],
                      &c = nominal.m_vPoints[static_cast<size_t>(t.i2)];
        tris.emplace_back(Kernel::Point_3(a.x, a.y, a.z), Kernel::Point_3(b.x, b.y, b.z),
                          Kernel::Point_3(c.x, c.y, c.z));
    }
    start = Clock::now();
    Tree tree(tris.begin(), tris.end());
    tree.build();
    tree.accelerate_distance_queries();
    const double treeBuild = Seconds(start);
    const int64_t n = static_cast<int64_t>(measured.m_vPoints.size());
    std::vector<float> peer(static_cast<size_t>(n));
    double cgal = 1e30;
    for (int r = 0; r < rounds; ++r) {
        start = Clock::now();
#pragma omp parallel for schedule(static) num_threads(kThreads)
        for (int64_t i = 0; i < n; ++i) {
            const CORVAPt& p = measured.m_vPoints[static_cast<size_t>(i)];
            const Kernel::Point_3 q(p.x, p.y, p.z);
            const Kernel::Point_3 c = tree.closest_point(q);
            peer[static_cast<size_t>(i)] = static_cast<float>(std::sqrt(CGAL::squared_distance(q, c)));
        }
        cgal = std::min(cgal, Seconds(start));
    }
    // The distances agree where the engine gives a value: within 0.5 um
    // (single-precision feet of points on the surface) plus 0.01 %.
    int compared = 0, differ = 0;
    float worst = 0.0f;
    for (size_t i = 0; i < list.size(); ++i) {
        if (CNominalCompare::IsUndefined(list[i], kRadius))
            continue;
        ++compared;
        const float gap = std::fabs(std::fabs(list[i]) - peer[i]);
        worst = std::max(worst, gap);
        if (gap > 5e-4f + 1e-4f * peer[i])
            ++differ;
    }
    std::printf(
        "  CGAL AABB closest_point: %.3f s (tree build %.3f s outside the timing); %d of %d values differ, "
        "largest gap %.6f mm\n",
        cgal, treeBuild, differ, compared, worst);
    ratios.mesh = ours / cgal;
#else
    std::printf("  CGAL not found: no peer\n");
#endif
}

void RunCloudBranch(int rounds, Ratios& ratios)
{
    const CObjTriMesh nominalJaw = orvena::test::MakeSyntheticJaw(kCloudTriangles);
    const CObjTriMesh measuredJaw = DisplacedCopy(kCloudTriangles);
    CObjPtCloud nominal, measured;
    ToCloud(nominalJaw, nominal);
    ToCloud(measuredJaw, measured);
    double ours = 1e30, warm = 1e30;
    std::vector<float> values;
    for (int r = 0; r < rounds; ++r) {
        nominal.DeleteSearchGrids();
        nominal.m_fAvgPointDistance = -1.0f;
        CNominalCompare engine;
        engine.SetMeasuredList({&measured});
        engine.SetNominalList({&nominal});
        engine.SetSearchRadius(kRadius);
        auto start = Clock::now();
        engine.ComputeDistances();
        ours = std::min(ours, Seconds(start));
        // Again with the grid and spacing cached (tags reset, normals afresh).
        start = Clock::now();
        engine.ComputeDistances();
        warm = std::min(warm, Seconds(start));
        values = *engine.GetDistanceList(0);
    }
    int estimated = 0;
    for (const CORVAPt& p : nominal.m_vPoints)
        estimated += p.tag == 8 ? 1 : 0;
    std::printf("cloud branch: %d measured points, %d nominal points (spacing %.3f mm)\n", measured.GetNumPoints(),
                nominal.GetNumPoints(), nominal.m_fAvgPointDistance);
    std::printf("  engine from an uncached cloud: %.3f s; grid cached: %.3f s; %d values, %d normals estimated\n", ours,
                warm, Defined(values), estimated);
#ifdef ORVENA_HAVE_OPEN3D
    open3d::geometry::PointCloud source, target;
    source.points_.reserve(measured.m_vPoints.size());
    for (const CORVAPt& p : measured.m_vPoints)
        source.points_.emplace_back(p.x, p.y, p.z);
    target.points_.reserve(nominal.m_vPoints.size());
    for (const CORVAPt& p : nominal.m_vPoints)
        target.points_.emplace_back(p.x, p.y, p.z);
    omp_set_num_threads(kThreads);
    double peer = 1e30;
    std::vector<double> distances;
    for (int r = 0; r < rounds; ++r) {
        const auto start = Clock::now();
        distances = source.ComputePointCloudDistance(target);
        peer = std::min(peer, Seconds(start));
    }
    double sumOurs = 0, sumPeer = 0;
    for (size_t i = 0; i < values.size(); ++i)
        if (!CNominalCompare::IsUndefined(values[i], kRadius)) {
            sumOurs += values[i];
            sumPeer += distances[i];
        }
    std::printf(
        "  Open3D ComputePointCloudDistance: %.3f s (mean point distance %.4f mm; ours to the local "
        "planes %.4f mm)\n",
        peer, sumPeer / std::max(1, Defined(values)), sumOurs / std::max(1, Defined(values)));
    ratios.cloud = ours / peer;
#else
    std::printf("  Open3D not found: no peer\n");
#endif
}

void RunBandColours(int rounds, const std::vector<float>& values, Ratios& ratios)
{
    CBandColorScale scale;
    scale.SetSearchRadius(kRadius);
    scale.SetDisplayRange(0.3f);
    scale.SetTolerance(0.05f);
    scale.SetSegmentCount(15);
    std::vector<float> rgb;
    double best = 1e30;
    for (int r = 0; r < 5 * rounds; ++r) {
        const auto start = Clock::now();
        scale.BuildColorTable();
        scale.ComputeColors(values, rgb);
        best = std::min(best, Seconds(start));
    }
    std::printf("band colours of %zu values: %.2f ms (goal 5)\n", values.size(), 1000.0 * best);
    ratios.bandMs = 1000.0 * best;
}

void RunRedraw(int rounds, Ratios& ratios)
{
    constexpr int W = 800, H = 600;
    orvena::test::GLContext gl(W, H);
    if (!gl.IsValid() || !gl.MakeCurrent()) {
        std::printf("no headless GL context: %s\n", gl.Error().c_str());
        return;
    }
    CObjTriMesh nominal = orvena::test::MakeSyntheticJaw(orvena::bench::kJawTriangles);
    CObjTriMesh measured = DisplacedCopy(orvena::bench::kJawTriangles);
    measured.SetDisplayMode(dispMeshDefault);
    CNominalCompare engine;
    engine.SetMeasuredList({&measured});
    engine.SetNominalList({&nominal});
    engine.SetSearchRadius(kRadius);
    engine.ComputeDistances();
    const std::vector<float>& values = *engine.GetDistanceList(0);

    float box[6];
    measured.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    glViewport(0, 0, W, H);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double cx = 0.5 * (box[0] + box[1]), cy = 0.5 * (box[2] + box[3]);
    const double half = 0.6 * std::max(box[1] - box[0], box[3] - box[2]);
    glOrtho(cx - half * W / H, cx + half * W / H, cy - half, cy + half, -200.0, 200.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const GLfloat toViewer[4] = {0.3f, 0.3f, 1.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, toViewer);
    glEnable(GL_DEPTH_TEST);
    const GLfloat colour[4] = {0.8f, 0.8f, 0.75f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colour);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);

    // The plain draw as the view repeats it: lists compiled in the idle work.
    auto frame = [](auto draw) {
        const auto start = Clock::now();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw();
        glFinish();
        return Seconds(start);
    };
    frame([&] { measured.Draw(1, 0); });
    while (measured.HasPendingDrawWork())
        measured.DoPendingDrawWork(1.0);
    for (int i = 0; i < 3; ++i)
        frame([&] { measured.Draw(1, 0); });
    CBandColorScale scale;
    scale.SetSearchRadius(kRadius);
    scale.SetDisplayRange(0.3f);
    scale.SetTolerance(0.05f);
    scale.SetSegmentCount(15);
    std::vector<float> rgb;
    auto coloured = [&] {
        scale.BuildColorTable();
        scale.ComputeColors(values, rgb);
        DeviationDrawing::DrawMesh(measured, rgb);
    };
    double plain = 1e30, banded = 1e30;
    for (int r = 0; r < 5 * rounds; ++r) {
        plain = std::min(plain, frame([&] { measured.Draw(1, 0); }));
        banded = std::min(banded, frame(coloured));
    }
    std::printf("redraw of %d triangles at %d x %d: plain shaded %.1f ms, in band colours %.1f ms\n",
                measured.GetNumTriangles(), W, H, 1000.0 * plain, 1000.0 * banded);
    ratios.redraw = banded / plain;
}

}   // namespace

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    const int rounds = options.rounds;
    orvena::objects::SetMeshLoopThreadOverride(kThreads);
    omp_set_num_threads(kThreads);
    GetMonitor()->m_bLogging = false;

    Ratios ratios;
    std::vector<float> meshValues;
    {
        CObjTriMesh nominal = orvena::test::MakeSyntheticJaw(orvena::bench::kJawTriangles);
        const CObjTriMesh measured = DisplacedCopy(kMeasuredTriangles);
        RunMeshBranch(rounds, measured, nominal, meshValues, ratios);
    }
    RunCloudBranch(rounds, ratios);
    RunBandColours(rounds, meshValues, ratios);
    RunRedraw(rounds, ratios);

    std::printf("peak memory %.0f MB\n", orvena::bench::PeakMb());
    std::printf("band colours of 1.3 M values: %.2f ms (goal <= 5)\n", ratios.bandMs);
    std::printf("ratio coloured redraw / plain shaded draw: %.3f (goal <= 1.5)\n", ratios.redraw);
    std::printf("ratio cloud branch / Open3D ComputePointCloudDistance: %.3f (goal <= 1.0)\n", ratios.cloud);
    std::printf("ratio mesh branch / CGAL AABB closest_point: %.3f (goal <= 0.6)\n", ratios.mesh);
    return 0;
}
