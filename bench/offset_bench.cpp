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
// Ours: CORVAOffsetParallel::OffsetMesh (one slab per thread) and the serial
// CORVAOffset::OffsetMesh, each on a fresh copy of the sphere (so the mesh
// grid and adjacency they build are in the time), quiet. The slab-parallel
// offset's own log lines (estimated and processed cubes and run time per
// slab) are read back from the monitor's log file and printed below each
// case.
//
// With clip: the open upper half of the sphere, offset by the slab-parallel
// offset with the cut back at its border and the collapse; the clipping
// share is the "Clipping" stopwatch of its log over the whole call.
//
// Jaws: the synthetic jaw of about 300 k triangles closed across its bottom
// (BenchSupport's MakeClosedJaw) by the same offsets and cells against
// OpenVDB, with a fingerprint of each result (equal on 1 and 16 threads),
// ours and OpenVDB alternated round by round, each round's ratio printed
// with their median and the load average;
// and the open 300 k jaw offset with the cut back at its border, as the tray
// runs it. That jaw's lower edge is saw-toothed (every border vertex moved
// up or down by up to 0.5 mm on its own), so at this density its border
// triangles fold back: at +2.0 about a third of the border's rays leave
// through the offset's open rim, the cut refuses, and the reason it logs
// is printed under the case.
//
// The goals come last: ours faster than the alpha wrap; at most 0.7x
// OpenVDB's time on 16 threads (the worst of the sphere's four cases on its
// own line); and on the closed jaw's four cases a median ratio of at most
// 0.6 on 16 threads, counted at a load average below 4.
//
// Usage: offset_bench [rounds (default 3) [ours: without the peers | jaw: the
// jaws alone, with the peers]]

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BumpySphere.h"
#include "core/CORVAMonitor.h"
#include "mesh/repair/CORVAOffsetLoops.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "volume/booleans/CORVAOffset.h"
#include "volume/booleans/CORVAOffsetParallel.h"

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
// The closed jaw: the median of the rounds' ratios (ours and OpenVDB
// alternated, one run each per round) on 16 threads at most, counted at a
// load average below kQuietLoad.
constexpr double kJawGoalVsOpenVdb = 0.6;
constexpr double kQuietLoad = 4.0;

struct Timing {
    double seconds = -1.0;   // best of the rounds; -1: not run or failed
    long long cells = -1;
    long long triangles = -1;
    std::string log;            // the monitor's lines of the best round (ours)
    uint64_t fingerprint = 0;   // of ours' output (every round gives the same)
};

// ---- the monitor's log ----------------------------------------------------------------------------------------

using orvena::bench::LogLines;
using orvena::bench::LogNumber;
using orvena::bench::LogSeconds;

// One line per slab from "part %d: estimated %d cubes" and "Part %d:
// processed %d cubes, %.1f sec".
void PrintSlabs(const std::string& log)
{
    struct Slab {
        long long estimated = -1, processed = -1;
        double seconds = -1.0;
    };
    std::map<int, Slab> slabs;
    for (const std::string& line : LogLines(log)) {
        int index = 0;
        long long count = 0;
        double seconds = 0.0;
        if (std::sscanf(line.c_str(), "part %d: estimated %lld cubes", &index, &count) == 2)
            slabs[index].estimated = count;
        else if (std::sscanf(line.c_str(), "Part %d: processed %lld cubes, %lf sec", &index, &count, &seconds) == 3) {
            slabs[index].processed = count;
            slabs[index].seconds = seconds;
        }
    }
    if (slabs.empty()) {
        std::printf("    (no slab lines in the log)\n");
        return;
    }
    for (const auto& [index, slab] : slabs)
        std::printf("    slab %2d: estimated %9lld cubes, processed %9lld cubes, %5.1f s\n", index, slab.estimated,
                    slab.processed, slab.seconds);
    for (const char* key : {"cubes = ", "new seed cubes: ", "cubes: "})
        for (const std::string& line : LogLines(log))
            if (line.rfind(key, 0) == 0) {
                std::printf("    %s\n", line.c_str());
                break;
            }
    // The slab loop ("Total runtime") and the two steps after it that run on
    // one thread.
    std::printf("    slab loop %.3f s, merge %.3f s, triangulation %.3f s\n", LogSeconds(log, "Total runtime"),
                LogSeconds(log, "Merging partial grids"), LogSeconds(log, "Calculating triangles"));
}

// ---- threads --------------------------------------------------------------------------------------------------

#ifdef ORVENA_HAVE_OPENVDB
std::unique_ptr<tbb::global_control> g_tbbLimit;
#endif

// The process, OpenMP and the mesh loops on `threads` CPUs, and TBB (the
// peer's threads) held to as many.
void UseThreads(int threads)
{
    orvena::bench::UseThreads(threads);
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

// ---- ours -----------------------------------------------------------------------------------------------------

enum class Ours { Parallel, Serial };

// CORVAOffsetParallel::OffsetMesh (one slab per CPU the process may use: the
// pinning makes that 1 or 16) or the serial CORVAOffset::OffsetMesh. Cells
// from the slab-parallel offset's shared cell counter ("cubes = %d"); the
// serial one logs none.
Timing RunOurs(Ours which, const CObjTriMesh& mesh, float cellSize, float offset, bool clip, int rounds)
{
    const std::vector<float> offsets(mesh.m_vPoints.size(), offset);
    const uint8_t clipFlag = clip ? 1 : 0;
    Timing best;
    for (int round = 0; round < rounds; ++round) {
        CObjTriMesh source = mesh;
        CObjTriMesh output;
        const orvena::bench::LoggedCall run = orvena::bench::TimeLogged([&] {
            if (which == Ours::Parallel) {
                CORVAOffsetParallel parallel;
                parallel.SetQuiet(true);
                return parallel.OffsetMesh(source, output, cellSize, offsets, -1.0f, 1.0f, 1, clipFlag);
            }
            CORVAOffset serial;
            serial.SetQuiet(true);
            return serial.OffsetMesh(source, output, cellSize, offsets, -1.0f, 1.0f, clipFlag);
        });
        if (run.result != 0) {
            std::printf("  %s offset failed (%d)\n", which == Ours::Parallel ? "slab-parallel" : "serial", run.result);
            // The reason the cut gives: on its line ("Clipping failed: ...")
            // or, from the serial offset, indented on the next.
            bool after = false;
            for (const std::string& line : LogLines(run.log)) {
                if (line.rfind("Clipping failed", 0) == 0 || (after && line.rfind("  ", 0) == 0))
                    std::printf("    %s\n", line.c_str());
                after = line.rfind("Clipping failed", 0) == 0;
            }
            return {};
        }
        if (best.seconds < 0.0 || run.seconds < best.seconds) {
            best.seconds = run.seconds;
            best.fingerprint = orvena::bench::MeshFingerprint::Of(output);
            best.triangles = output.GetNumTriangles();
            best.log = run.log;
            best.cells = LogNumber(best.log, "cubes = ");
        }
        if (clip && round == 0) {
            // A clip that leaves the surface closed did not cut.
            CObjPtCloud loop;
            if (CORVAOffsetLoops::GetMeshBoundaryLoop(output, loop) != 0)
                return {};
        }
    }
    return best;
}

// The triangles of the sphere whose centroid lies above z = 0: an open
// shell with one border, as a scan is.
CObjTriMesh UpperHalf(const CObjTriMesh& sphere)
{
    CObjTriMesh marked = sphere;
    for (CORVAMeshTri& t : marked.m_vTriangles) {
        const CORVAPt& a = marked.m_vPoints[static_cast<size_t>(t.i0)];
        const CORVAPt& b = marked.m_vPoints[static_cast<size_t>(t.i1)];
        const CORVAPt& c = marked.m_vPoints[static_cast<size_t>(t.i2)];
        if (a.z + b.z + c.z <= 0.0f)
            t.tag = -1;
    }
    CObjTriMesh half;
    marked.CopyWithoutDeletedTriangles(half);
    for (CORVAMeshTri& t : half.m_vTriangles)
        t.tag = 0;
    half.UpdateNormals(false);
    half.ComputeBoundingBox();
    return half;
}

// ---- printing -------------------------------------------------------------------------------------------------

void PrintRow(const char* name, const Timing& t, const Timing& vdb, const Timing& wrap = Timing{})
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
    char wrapRatio[48] = "";
    if (wrap.seconds > 0.0)
        std::snprintf(wrapRatio, sizeof wrapRatio, "  %.3fx CGAL", t.seconds / wrap.seconds);
    char print[32] = "";
    if (t.fingerprint != 0)
        std::snprintf(print, sizeof print, "  %016llx", static_cast<unsigned long long>(t.fingerprint));
    std::printf("  %-28s %8.3f s  %11s cells  %9lld triangles%s%s%s\n", name, t.seconds, cells, t.triangles, wrapRatio,
                ratio, print);
}

}   // namespace

int main(int argc, char** argv)
{
    // Line by line into a file or pipe too: a full run takes minutes.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    [[maybe_unused]] const bool peers = !(argc > 2 && std::string(argv[2]) == "ours");
    const bool sphereCases = !(argc > 2 && std::string(argv[2]) == "jaw");
    const CObjTriMesh sphere = orvena::bench::MakeBumpySphere(kSubdivisions, kRadiusMm);
    const CObjTriMesh closedJaw = orvena::bench::MakeClosedJaw();
    const CObjTriMesh openJaw = orvena::bench::MakeJaw();
    std::printf("Offset surfaces of the bumpy sphere: %d triangles, %d vertices, radius %.0f mm; best of %d rounds\n",
                sphere.GetNumTriangles(), sphere.GetNumPoints(), kRadiusMm, rounds);

#ifdef ORVENA_HAVE_OPENVDB
    // TBB fixes its largest thread count from the CPUs it may use when first
    // asked; ask before the one-CPU block pins the process.
    std::printf("TBB: %d threads at most\n", tbb::info::default_concurrency());
    openvdb::initialize();
    const VdbMesh vdbSphere = ToVdb(sphere);
    const VdbMesh vdbJaw = ToVdb(closedJaw);
#else
    std::printf("OpenVDB not found (libopenvdb-dev): its peer is not measured\n");
#endif
#ifdef ORVENA_HAVE_CGAL
    const CgalSoup cgalSphere = ToCgalSoup(sphere);
#else
    std::printf("CGAL not found (libcgal-dev): the alpha wrap is not measured\n");
#endif

    // Ours reports its slabs through the monitor's log file.
    GetMonitor()->m_bLogging = true;
    if (!GetMonitor()->IsLogFileOpen())
        std::printf("no log file: the slab lines and the clipping share are not available\n");

    constexpr int kCells = static_cast<int>(std::size(kCellSizes));
    constexpr int kOffsetCount = static_cast<int>(std::size(kOffsets));
    Timing ours16[kCells][kOffsetCount];
    Timing vdb16[kCells][kOffsetCount];
    Timing wrap[kCells];
    Timing oursWrap[kCells];   // ours on 16 threads at +2.0, against the alpha wrap

    for (const int threads : kThreadCounts) {
        if (!sphereCases)
            break;
        UseThreads(threads);
        std::printf("\n== closed sphere, %d %s ==\n", threads, threads == 1 ? "CPU" : "threads");
        for (int c = 0; c < kCells; ++c) {
            const float cell = kCellSizes[c];
            for (int o = 0; o < kOffsetCount; ++o) {
                const float offset = kOffsets[o];
                std::printf("cell %.2f mm, offset %+.2f mm\n", cell, offset);
                Timing vdb;
#ifdef ORVENA_HAVE_OPENVDB
                if (peers)
                    vdb = RunOpenVdb(vdbSphere, cell, offset, rounds);
#endif
#ifdef ORVENA_HAVE_CGAL
                if (peers && offset > 0.0f && wrap[c].seconds < 0.0)
                    wrap[c] = RunAlphaWrap(cgalSphere, cell, offset);
#endif
                const Timing& peerWrap = offset > 0.0f ? wrap[c] : Timing{};
                const Timing parallel = RunOurs(Ours::Parallel, sphere, cell, offset, false, rounds);
                const Timing serial = RunOurs(Ours::Serial, sphere, cell, offset, false, rounds);
                PrintRow("CORVAOffsetParallel", parallel, vdb, peerWrap);
                PrintRow("CORVAOffset (serial)", serial, vdb, peerWrap);
                PrintRow("OpenVDB SDF + volumeToMesh", vdb, Timing{});
                if (offset > 0.0f)
                    PrintRow(threads == 1 ? "CGAL alpha wrap" : "CGAL alpha wrap (1 CPU)", wrap[c], vdb);
                PrintSlabs(parallel.log);
                if (threads == 16) {
                    ours16[c][o] = parallel;
                    vdb16[c][o] = vdb;
                    if (offset > 0.0f)
                        oursWrap[c] = parallel;
                }
            }
        }
    }

    // The closed jaw against OpenVDB; the slab-parallel offset alone. Each
    // round runs OpenVDB once and ours once (A B A B ...): the ratio of a
    // round compares runs under the same load.
    Timing jaw16[kCells][kOffsetCount];
    Timing jawVdb16[kCells][kOffsetCount];
    double jawMedian16[kCells][kOffsetCount] = {};
    double jawLoad16[kCells][kOffsetCount] = {};
    orvena::bench::PrintLoad("before the closed jaw");
    for (const int threads : kThreadCounts) {
        UseThreads(threads);
        std::printf("\n== closed jaw (%d triangles), %d %s ==\n", closedJaw.GetNumTriangles(), threads,
                    threads == 1 ? "CPU" : "threads");
        for (int c = 0; c < kCells; ++c)
            for (int o = 0; o < kOffsetCount; ++o) {
                const float cell = kCellSizes[c];
                const float offset = kOffsets[o];
                std::printf("cell %.2f mm, offset %+.2f mm\n", cell, offset);
                Timing vdb, parallel;
                std::vector<double> ratios;
                for (int round = 0; round < rounds; ++round) {
                    Timing peer;
#ifdef ORVENA_HAVE_OPENVDB
                    if (peers)
                        peer = RunOpenVdb(vdbJaw, cell, offset, 1);
#endif
                    const Timing ours = RunOurs(Ours::Parallel, closedJaw, cell, offset, false, 1);
                    if (peer.seconds > 0.0 && (vdb.seconds < 0.0 || peer.seconds < vdb.seconds))
                        vdb = peer;
                    if (ours.seconds > 0.0 && (parallel.seconds < 0.0 || ours.seconds < parallel.seconds))
                        parallel = ours;
                    if (peer.seconds > 0.0 && ours.seconds > 0.0)
                        ratios.push_back(ours.seconds / peer.seconds);
                }
                PrintRow("CORVAOffsetParallel", parallel, vdb);
                PrintRow("OpenVDB SDF + volumeToMesh", vdb, Timing{});
                PrintSlabs(parallel.log);
                const double median = ratios.empty() ? -1.0 : orvena::bench::Median(ratios);
                const double load = orvena::bench::LoadAverage();
                if (!ratios.empty()) {
                    std::printf("    ours / OpenVDB per round:");
                    for (const double r : ratios)
                        std::printf(" %.3f", r);
                    std::printf("; median %.3f at load %.2f\n", median, load);
                }
                if (threads == 16) {
                    jaw16[c][o] = parallel;
                    jawVdb16[c][o] = vdb;
                    jawMedian16[c][o] = median;
                    jawLoad16[c][o] = load;
                }
            }
    }

    // The open jaw with the cut back at its border, as the tray offsets it.
    std::printf("\n== open jaw (%d triangles), slab-parallel offset with clip ==\n", openJaw.GetNumTriangles());
    for (const int threads : kThreadCounts) {
        UseThreads(threads);
        for (const float cell : kCellSizes)
            for (const float offset : kOffsets) {
                const Timing clipped = RunOurs(Ours::Parallel, openJaw, cell, offset, true, rounds);
                const double clipSeconds = LogSeconds(clipped.log, "Clipping");
                if (clipped.seconds < 0.0 || clipSeconds < 0.0) {
                    std::printf("  %2d %-7s cell %.2f mm, offset %+.2f mm: clip not measured\n", threads,
                                threads == 1 ? "CPU" : "threads", cell, offset);
                    continue;
                }
                std::printf(
                    "  %2d %-7s cell %.2f mm, offset %+.2f mm: %7.3f s, %9lld triangles, clipping %.3f s, "
                    "%016llx\n",
                    threads, threads == 1 ? "CPU" : "threads", cell, offset, clipped.seconds, clipped.triangles,
                    clipSeconds, static_cast<unsigned long long>(clipped.fingerprint));
            }
    }

    // The open upper half with the cut back at its border.
    const CObjTriMesh half = UpperHalf(sphere);
    if (sphereCases)
        std::printf("\n== open upper half (%d triangles), slab-parallel offset with clip ==\n", half.GetNumTriangles());
    for (const int threads : kThreadCounts) {
        if (!sphereCases)
            break;
        UseThreads(threads);
        for (const float cell : kCellSizes)
            for (const float offset : kOffsets) {
                const Timing clipped = RunOurs(Ours::Parallel, half, cell, offset, true, rounds);
                const double clipSeconds = LogSeconds(clipped.log, "Clipping");
                if (clipped.seconds < 0.0 || clipSeconds < 0.0) {
                    std::printf("  %2d %-7s cell %.2f mm, offset %+.2f mm: clip not measured\n", threads,
                                threads == 1 ? "CPU" : "threads", cell, offset);
                    continue;
                }
                std::printf(
                    "  %2d %-7s cell %.2f mm, offset %+.2f mm: %7.3f s, %9lld triangles, clipping %.3f s "
                    "(%.0f %% of the offset)\n",
                    threads, threads == 1 ? "CPU" : "threads", cell, offset, clipped.seconds, clipped.triangles,
                    clipSeconds, 100.0 * clipSeconds / clipped.seconds);
            }
    }

    std::printf("\n== goals ==\n");
    for (int c = 0; c < kCells; ++c) {
        if (oursWrap[c].seconds > 0.0 && wrap[c].seconds > 0.0)
            std::printf(
                "faster than CGAL's alpha wrap, cell %.2f mm, +2.00 mm: ours (16 threads) %.3f s, alpha wrap "
                "%.3f s, ratio %.3f: %s\n",
                kCellSizes[c], oursWrap[c].seconds, wrap[c].seconds, oursWrap[c].seconds / wrap[c].seconds,
                oursWrap[c].seconds < wrap[c].seconds ? "met" : "MISSED");
        else
            std::printf("faster than CGAL's alpha wrap, cell %.2f mm: not measured\n", kCellSizes[c]);
    }
    double worst = -1.0;
    for (int c = 0; c < kCells; ++c)
        for (int o = 0; o < kOffsetCount; ++o) {
            const Timing& ours = ours16[c][o];
            const Timing& vdb = vdb16[c][o];
            if (ours.seconds <= 0.0 || vdb.seconds <= 0.0) {
                std::printf("ratio to OpenVDB on 16 threads, cell %.2f mm, %+.2f mm: not measured\n", kCellSizes[c],
                            kOffsets[o]);
                continue;
            }
            const double ratio = ours.seconds / vdb.seconds;
            worst = std::max(worst, ratio);
            std::printf(
                "ratio to OpenVDB on 16 threads, cell %.2f mm, %+.2f mm: %.3f s / %.3f s = %.2f (goal <= %.1f): "
                "%s\n",
                kCellSizes[c], kOffsets[o], ours.seconds, vdb.seconds, ratio, kGoalVsOpenVdb,
                ratio <= kGoalVsOpenVdb ? "met" : "MISSED");
        }
    for (int c = 0; c < kCells; ++c)
        for (int o = 0; o < kOffsetCount; ++o) {
            const Timing& ours = jaw16[c][o];
            const Timing& vdb = jawVdb16[c][o];
            const double median = jawMedian16[c][o];
            if (ours.seconds <= 0.0 || vdb.seconds <= 0.0 || median < 0.0) {
                std::printf("closed jaw: ratio to OpenVDB on 16 threads, cell %.2f mm, %+.2f mm: not measured\n",
                            kCellSizes[c], kOffsets[o]);
                continue;
            }
            const double load = jawLoad16[c][o];
            std::printf(
                "closed jaw: ratio to OpenVDB on 16 threads, cell %.2f mm, %+.2f mm: best %.3f s / %.3f s, median "
                "of the rounds %.2f (goal <= %.1f): %s at load %.2f%s\n",
                kCellSizes[c], kOffsets[o], ours.seconds, vdb.seconds, median, kJawGoalVsOpenVdb,
                median <= kJawGoalVsOpenVdb ? "met" : "MISSED", load,
                load >= 0.0 && load < kQuietLoad ? "" : " (loaded: the goal counts below 4)");
        }
    if (worst < 0.0)
        std::printf("ratio to OpenVDB on 16 threads, the sphere's cases: not measured\n");
    else
        std::printf("ratio to OpenVDB on 16 threads, worst of the sphere's cases: %.2f (goal <= %.1f): %s\n", worst,
                    kGoalVsOpenVdb, worst <= kGoalVsOpenVdb ? "met" : "MISSED");
    orvena::bench::PrintLoad("at the end");
    return 0;
}
