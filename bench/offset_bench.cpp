// Offset surfaces of a closed level-7 bumpy icosphere of 25 mm radius
// (327,680 triangles, about a jaw's surface) by +2.0 mm (a tray's material
// layer) and -0.25 mm (a model offset inwards) at the cell sizes 0.15 and
// 0.2 mm, without the clip, on one CPU and on all 16.
//
// Peers in the same run, on the same CPU set: OpenVDB's narrow-band signed
// distance field of the mesh (meshToSignedDistanceField, the band on the
// offset's side wide enough to hold the offset surface plus one voxel, one
// voxel on the other) meshed at the offset as iso-value (volumeToMesh), same
// voxel size, TBB held to the thread count; and for +2.0 CGAL's alpha wrap
// with that offset and alpha = 2 cells (sequential code: timed once per cell
// size on one CPU and shown in both blocks). Times are the best of the rounds
// and include every structure a method builds from the mesh; only the copy
// of the mesh into a peer's own arrays is left out. Grid cells are the nodes
// whose distance was computed (OpenVDB: its active voxels). Triangles of
// OpenVDB are its triangles plus two per quad.
//
// Usage: offset_bench [rounds (default 3)]

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BumpySphere.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"

#ifdef ORVENA_HAVE_OPENVDB
#include <openvdb/openvdb.h>
#include <openvdb/tools/MeshToVolume.h>
#include <openvdb/tools/VolumeToMesh.h>
#include <tbb/global_control.h>
#include <tbb/info.h>
#endif

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/alpha_wrap_3.h>

#include <array>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kSubdivisions = 7;
constexpr double kRadiusMm = 25.0;
constexpr float kCellSizes[] = {0.15f, 0.2f};
constexpr float kOffsets[] = {2.0f, -0.25f};
constexpr int kThreadCounts[] = {1, 16};
constexpr double kGoalVsOpenVdb = 0.7;   // our time / OpenVDB's on 16 threads at most

struct Timing {
    double seconds = -1.0;   // best of the rounds; -1: not run or failed
    long long cells = -1;
    long long triangles = -1;
};

// ---- threads --------------------------------------------------------------------------------------------------

#ifdef ORVENA_HAVE_OPENVDB
std::unique_ptr<tbb::global_control> g_tbbLimit;
#endif

void UseThreads(int threads)
{
    orvena::bench::PinProcess(threads);
    omp_set_num_threads(threads);
    orvena::objects::SetMeshLoopThreadOverride(threads);
#ifdef ORVENA_HAVE_OPENVDB
    g_tbbLimit.reset();
    g_tbbLimit = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                       static_cast<size_t>(threads));
#endif
}

// ---- peers ----------------------------------------------------------------------------------------------------

#ifdef ORVENA_HAVE_OPENVDB
struct VdbMesh {
    std::vector<openvdb::Vec3s> points;
    std::vector<openvdb::Vec3I> triangles;
};

VdbMesh ToVdb(const CObjTriMesh& mesh)
{
    VdbMesh vdb;
    vdb.points.reserve(mesh.m_vPoints.size());
    for (const CORVAPt& p : mesh.m_vPoints)
        vdb.points.emplace_back(p.x, p.y, p.z);
    vdb.triangles.reserve(mesh.m_vTriangles.size());
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        vdb.triangles.emplace_back(static_cast<uint32_t>(t.i0), static_cast<uint32_t>(t.i1),
                                   static_cast<uint32_t>(t.i2));
    return vdb;
}

Timing RunOpenVdb(const VdbMesh& mesh, float cellSize, float offset, int rounds)
{
    // Band widths in voxels: the offset surface and one voxel beyond it on
    // the offset's side, so that every edge it crosses has exact values.
    const float wide = std::ceil(std::fabs(offset) / cellSize) + 1.0f;
    const float exBand = offset > 0.0f ? wide : 1.0f;
    const float inBand = offset > 0.0f ? 1.0f : wide;
    const std::vector<openvdb::Vec4I> noQuads;
    Timing best;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        const openvdb::math::Transform::Ptr xform = openvdb::math::Transform::createLinearTransform(cellSize);
        const openvdb::FloatGrid::Ptr grid =
            openvdb::tools::meshToSignedDistanceField<openvdb::FloatGrid>(*xform, mesh.points, mesh.triangles, noQuads,
                                                                          exBand, inBand);
        std::vector<openvdb::Vec3s> points;
        std::vector<openvdb::Vec3I> triangles;
        std::vector<openvdb::Vec4I> quads;
        openvdb::tools::volumeToMesh(*grid, points, triangles, quads, static_cast<double>(offset), 0.0);
        const double seconds = Seconds(start);
        if (best.seconds < 0.0 || seconds < best.seconds)
            best.seconds = seconds;
        best.cells = static_cast<long long>(grid->activeVoxelCount());
        best.triangles = static_cast<long long>(triangles.size() + 2 * quads.size());
    }
    return best;
}
#endif

#ifdef ORVENA_HAVE_CGAL
using CgalKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using CgalMesh = CGAL::Surface_mesh<CgalKernel::Point_3>;

struct CgalSoup {
    std::vector<CgalKernel::Point_3> points;
    std::vector<std::array<size_t, 3>> faces;
};

CgalSoup ToCgalSoup(const CObjTriMesh& mesh)
{
    CgalSoup soup;
    soup.points.reserve(mesh.m_vPoints.size());
    for (const CORVAPt& p : mesh.m_vPoints)
        soup.points.emplace_back(p.x, p.y, p.z);
    soup.faces.reserve(mesh.m_vTriangles.size());
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        soup.faces.push_back({static_cast<size_t>(t.i0), static_cast<size_t>(t.i1), static_cast<size_t>(t.i2)});
    return soup;
}

// Alpha wrap of the triangle soup: alpha = 2 cells, the offset as CGAL's
// offset. One round: it runs for a long time and its time barely varies.
Timing RunAlphaWrap(const CgalSoup& soup, float cellSize, float offset)
{
    Timing t;
    CgalMesh wrap;
    const auto start = Clock::now();
    CGAL::alpha_wrap_3(soup.points, soup.faces, 2.0 * cellSize, static_cast<double>(offset), wrap);
    t.seconds = Seconds(start);
    t.triangles = static_cast<long long>(wrap.number_of_faces());
    return t;
}
#endif

// ---- printing -------------------------------------------------------------------------------------------------

void PrintRow(const char* name, const Timing& t, const Timing& vdb)
{
    if (t.seconds < 0.0) {
        std::printf("  %-28s not measured\n", name);
        return;
    }
    char cells[32] = "-";
    if (t.cells >= 0)
        std::snprintf(cells, sizeof cells, "%lld", t.cells);
    char ratio[48] = "";
    if (vdb.seconds > 0.0)
        std::snprintf(ratio, sizeof ratio, "  %.2fx OpenVDB", t.seconds / vdb.seconds);
    std::printf("  %-28s %8.3f s  %11s cells  %9lld triangles%s\n", name, t.seconds, cells, t.triangles, ratio);
}

}   // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const CObjTriMesh sphere = orvena::bench::MakeBumpySphere(kSubdivisions, kRadiusMm);
    std::printf("Offset surfaces of the bumpy sphere: %d triangles, %d vertices, radius %.0f mm; best of %d rounds\n",
                sphere.GetNumTriangles(), sphere.GetNumPoints(), kRadiusMm, rounds);

#ifdef ORVENA_HAVE_OPENVDB
    // TBB fixes its largest thread count from the CPUs it may use when first
    // asked; ask before the one-CPU block pins the process.
    std::printf("TBB: %d threads at most\n", tbb::info::default_concurrency());
    openvdb::initialize();
    const VdbMesh vdbSphere = ToVdb(sphere);
#else
    std::printf("OpenVDB not found (libopenvdb-dev): its peer is not measured\n");
#endif
#ifdef ORVENA_HAVE_CGAL
    const CgalSoup cgalSphere = ToCgalSoup(sphere);
#else
    std::printf("CGAL not found (libcgal-dev): the alpha wrap is not measured\n");
#endif

    constexpr int kCells = static_cast<int>(std::size(kCellSizes));
    constexpr int kOffsetCount = static_cast<int>(std::size(kOffsets));
    Timing vdb16[kCells][kOffsetCount];
    Timing wrap[kCells];

    for (const int threads : kThreadCounts) {
        UseThreads(threads);
        std::printf("\n== %d %s ==\n", threads, threads == 1 ? "CPU" : "threads");
        for (int c = 0; c < kCells; ++c) {
            const float cell = kCellSizes[c];
            for (int o = 0; o < kOffsetCount; ++o) {
                const float offset = kOffsets[o];
                std::printf("cell %.2f mm, offset %+.2f mm\n", cell, offset);
                Timing vdb;
#ifdef ORVENA_HAVE_OPENVDB
                vdb = RunOpenVdb(vdbSphere, cell, offset, rounds);
#endif
                PrintRow("OpenVDB SDF + volumeToMesh", vdb, Timing{});
                if (threads == 16)
                    vdb16[c][o] = vdb;
                if (offset > 0.0f) {
#ifdef ORVENA_HAVE_CGAL
                    if (wrap[c].seconds < 0.0)
                        wrap[c] = RunAlphaWrap(cgalSphere, cell, offset);
#endif
                    PrintRow(threads == 1 ? "CGAL alpha wrap" : "CGAL alpha wrap (1 CPU)", wrap[c], vdb);
                }
            }
        }
    }
    return 0;
}
