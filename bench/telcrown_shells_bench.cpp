// The shells of the telescopic crown's offset path on the stump at lab
// density (the preparation about 25-30 k triangles, the crown about 60 k), on
// 16 threads:
//   1. inner crown, minimum wall and offset crown, each against the goal of
//      at most 0.5 s (median of the rounds);
//   2. the shells' offset step with a constant field (CORVAOffsetParallel at
//      the inner crown's average edge length) against OpenVDB's
//      meshToSignedDistanceField + volumeToMesh at the same voxel size
//      (libopenvdb-dev), goal at most 0.7 x; beside it the same step with
//      the minimum wall's per-vertex field, which must not cost more;
//   3. SubtractBase (the offset crown minus the base body) against CGAL's
//      corefine_and_compute_difference of the same meshes (the peer's time
//      includes copying its inputs, which its call consumes), goal at most
//      0.5 x;
//   4. the band's interactions: reshape (a new width each event), the width
//      and angle wheel and the segment drag, p95 per event against 16 ms
//      (no package reshapes such a band: no peer).
// Ours and the peers alternate A B A B A B ("--rounds R", 3 without it); the
// median ratios and the load average come last. The program always exits 0.

#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/telescopic/CCastTelCrown.h"
#include "support/TelescopicStump.h"
#include "volume/booleans/CORVAOffsetParallel.h"

#ifdef ORVENA_HAVE_OPENVDB
#include <openvdb/openvdb.h>
#include <openvdb/tools/MeshToVolume.h>
#include <openvdb/tools/VolumeToMesh.h>
#include <tbb/global_control.h>
#endif
#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Surface_mesh.h>

#include "CgalSupport.h"
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Median;
using orvena::bench::Seconds;

// These limits only choose between "met" and "missed" in the printout: seconds for one shell, our
// time divided by the peer's for the two shares, and milliseconds for the p95 of an event.
constexpr double kShellGoal = 0.5;
constexpr double kOffsetShareGoal = 0.7;
constexpr double kSubtractShareGoal = 0.5;
constexpr double kEventGoalMs = 16.0;
// Both sides of the offset comparison use this distance, ours as the field value of every vertex
// and OpenVDB as the iso-value, so that they extract the same nominal surface.
constexpr float kConstantOffset = 0.3f;
constexpr int kEvents = 60;

// The results of one round. minField belongs to the vertices of inner: the minimum wall step
// writes it, then the offset crown step and OurOffset read it together with that same mesh, so the
// two must not be mixed between rounds.
struct Shells {
    CCastTelCrown crown;
    CObjTriMesh inner, cap, minWall, offsetSurface, offsetCrown, band;
    CObjPtCloud limit, minBorder, border, bandLine;
    std::vector<float> minField;
    double innerSeconds = 0.0, minWallSeconds = 0.0, offsetSeconds = 0.0;
    bool ok = false;
};

// Runs the chain in its data order: the inner crown feeds the limit line, both feed the minimum
// wall, and the wall's field feeds the offset crown. Any non-zero code stops the chain with ok
// still false and the remaining times at 0.0, so a caller has to check ok before using a time.
void BuildShells(orvena::test::TelescopicAreas& areas, Shells& s)
{
    auto start = Clock::now();
    if (s.crown.BuildInnerCrown(areas.preparation, areas.occlusalLine, areas.lateralLine, 0.0f, 0.02f, 0.04f, 0.0f,
                                s.inner, s.cap) != 0)
        return;
    s.innerSeconds = Seconds(start);
    // The limit line is built between two stopwatch readings, so its time counts towards neither
    // the inner crown nor the minimum wall.
    if (s.crown.BuildLimitLine(s.inner, areas.marginLine, 1.0f, s.limit) != 0)
        return;
    start = Clock::now();
    if (s.crown.BuildMinWallThickness(s.inner, s.limit, 0.3f, 0.2f, s.minField, s.minBorder, s.minWall) != 0)
        return;
    s.minWallSeconds = Seconds(start);
    start = Clock::now();
    if (s.crown.BuildOffsetCrown(s.inner, s.limit, 0.35f, 0.15f, s.minField, s.border, s.offsetSurface,
                                 s.offsetCrown) != 0)
        return;
    s.offsetSeconds = Seconds(start);
    s.ok = true;
}

// Our offset step of the shells alone, with the given per-vertex field.
double OurOffset(CObjTriMesh& inner, const std::vector<float>& field, long long& triangles)
{
    // The field arrives ready made, so filling it is not timed; the average edge length and the
    // offset itself are.
    CObjTriMesh out;
    const auto start = Clock::now();
    CORVAOffsetParallel().OffsetMesh(inner, out, inner.GetAverageEdgeLength(), field, -1.0f, 1.0f, 1, 1);
    const double seconds = Seconds(start);
    triangles = out.GetNumTriangles();
    return seconds;
}

#ifdef ORVENA_HAVE_OPENVDB
// Times the whole way from our mesh to the peer's: copying points and triangles into OpenVDB's
// lists, building the distance grid, and meshing it at the offset distance.
double PeerConstantOffset(CObjTriMesh& inner, long long& triangles)
{
    const float voxel = inner.GetAverageEdgeLength();
    const auto start = Clock::now();
    std::vector<openvdb::Vec3s> in;
    std::vector<openvdb::Vec3I> faces;
    in.reserve(inner.m_vPoints.size());
    faces.reserve(inner.m_vTriangles.size());
    for (const CORVAPt& p : inner.m_vPoints)
        in.emplace_back(p.x, p.y, p.z);
    for (const CORVAMeshTri& t : inner.m_vTriangles)
        faces.emplace_back(t.i0, t.i1, t.i2);
    // The half-width of the distance band, in voxels. It has to reach past the surface to be
    // extracted, because OpenVDB stores no true distances outside the band. With a voxel of 0.1
    // the offset of 0.3 lies 3 voxels out and the band is 5 wide, which leaves 2 voxels of margin.
    const float width = kConstantOffset / voxel + 2.0f;
    const auto xform = openvdb::math::Transform::createLinearTransform(voxel);
    const auto grid = openvdb::tools::meshToSignedDistanceField<openvdb::FloatGrid>(*xform, in, faces,
                                                                                    std::vector<openvdb::Vec4I>(),
                                                                                    width, width);
    std::vector<openvdb::Vec3s> outPoints;
    std::vector<openvdb::Vec3I> outTriangles;
    std::vector<openvdb::Vec4I> outQuads;
    // Distances are positive outside the mesh, so a positive iso-value gives the enlarged surface.
    // Adaptivity 0.0 keeps the mesh uniform, with no merging of polygons in flat areas.
    openvdb::tools::volumeToMesh(*grid, outPoints, outTriangles, outQuads, kConstantOffset, 0.0);
    const double seconds = Seconds(start);
    // A quad counts as two triangles so that the number compares with ours: 10 triangles and 100
    // quads give 210.
    triangles = static_cast<long long>(outTriangles.size() + 2 * outQuads.size());
    return seconds;
}
#endif

#ifdef ORVENA_HAVE_CGAL
using Mesh = CGAL::Surface_mesh<CGAL::Exact_predicates_inexact_constructions_kernel::Point_3>;

// The caller converts the meshes beforehand, so only the copies and the corefinement are timed.
// The const inputs stay as they were; CGAL refines a and b in place.
double PeerSubtract(const Mesh& crown, const Mesh& base, bool& ok, size_t& faces)
{
    const auto start = Clock::now();
    Mesh a = crown, b = base, out;
    ok = CGAL::Polygon_mesh_processing::corefine_and_compute_difference(a, b, out);
    const double seconds = Seconds(start);
    faces = out.number_of_faces();
    return seconds;
}
#endif

// Per-event milliseconds of `events` calls of f(event).
template <class F>
orvena::bench::EventStats TimeEvents(int events, F f)
{
    std::vector<double> ms;
    for (int e = 0; e < events; ++e) {
        const auto start = Clock::now();
        f(e);
        // The time is read before the vector grows, so a reallocation is not charged to an event.
        ms.push_back(1000.0 * Seconds(start));
    }
    return orvena::bench::SummariseEvents(ms);
}

// The thread count is fixed text here and in main's output; it has to change together with the
// UseThreads call.
void PrintEvents(const char* what, const orvena::bench::EventStats& s)
{
    std::printf("16 threads: %s per event: median %.2f ms, p95 %.2f ms, max %.2f ms (goal p95 <= %.0f ms: %s)\n", what,
                s.median, s.p95, s.max, kEventGoalMs, s.p95 <= kEventGoalMs ? "met" : "missed");
}

// Prints nothing when both peers are compiled in. Without a peer its ratio list stays empty, and
// main then leaves out that ratio line.
void ReportMissingPeers()
{
#ifndef ORVENA_HAVE_OPENVDB
    std::printf("OpenVDB not found (libopenvdb-dev): the constant-offset peer is not measured\n");
#endif
#ifndef ORVENA_HAVE_CGAL
    std::printf("CGAL not found: the corefinement peer is not measured\n");
#endif
}

}   // namespace

int main(int argc, char** argv)
{
    // Line buffering lets each finished line appear at once even when the output goes to a pipe or
    // a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    ReportMissingPeers();
#ifdef ORVENA_HAVE_OPENVDB
    // OpenVDB needs this once before its grids are used.
    openvdb::initialize();
    // The peer's threads as many as ours.
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 16);
#endif
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    GetMonitor()->m_bLogging = false;
    orvena::bench::UseThreads(16);
    orvena::test::TelescopicAreas areas =
        orvena::test::MakeTelescopicAreas(orvena::test::TelescopicStump::RealisticSpacing);
    if (areas.result != 0) {
        std::printf("the stump's zone lines failed: nothing measured\n");
        return 0;
    }
    std::printf("Preparation: %d triangles, average edge %.3f mm\n", areas.preparation.GetNumTriangles(),
                static_cast<double>(areas.preparation.GetAverageEdgeLength()));

    // A successful round adds one entry to each of our lists, and one to each list of a compiled
    // peer.
    std::vector<double> inner, minWall, offset, ours, perVertex, peer, offsetRatios, subtract, peerSubtract,
        subtractRatios;
    Shells last;
    long long ourTriangles = 0, peerTriangles = 0;
    int subtractTriangles = 0;
    size_t peerFaces = 0;
    bool peerOk = true;
    for (int r = 0; r < options.rounds; ++r) {
        // A new object each round, so no round starts from the results of the one before.
        Shells s;
        BuildShells(areas, s);
        if (!s.ok) {
            std::printf("  round %d: a shell failed\n", r);
            // A failed round adds no sample to any list, and last keeps the surface of the latest
            // round that succeeded.
            continue;
        }
        inner.push_back(s.innerSeconds);
        minWall.push_back(s.minWallSeconds);
        offset.push_back(s.offsetSeconds);
        if (r == 0)
            std::printf("  inner crown %d, minimum wall %d, offset crown %d triangles\n", s.inner.GetNumTriangles(),
                        s.minWall.GetNumTriangles(), s.offsetCrown.GetNumTriangles());
        ours.push_back(OurOffset(s.inner, std::vector<float>(s.inner.m_vPoints.size(), kConstantOffset), ourTriangles));
        long long fieldTriangles = 0;
        perVertex.push_back(OurOffset(s.inner, s.minField, fieldTriangles));
#ifdef ORVENA_HAVE_OPENVDB
        peer.push_back(PeerConstantOffset(s.inner, peerTriangles));
        offsetRatios.push_back(ours.back() / peer.back());
#endif
        CObjTriMesh result;
        const auto start = Clock::now();
        const int code = s.crown.SubtractBase(areas.baseBody, s.offsetCrown, result);
        subtract.push_back(Seconds(start));
        // A negative code is printed as -1 triangles; the figure shown at the end comes from the
        // last successful round.
        subtractTriangles = code < 0 ? -1 : result.GetNumTriangles();
#ifdef ORVENA_HAVE_CGAL
        const Mesh cgalCrown = orvena::bench::ToSurfaceMesh<Mesh>(s.offsetCrown);
        const Mesh cgalBase = orvena::bench::ToSurfaceMesh<Mesh>(areas.baseBody);
        peerSubtract.push_back(PeerSubtract(cgalCrown, cgalBase, peerOk, peerFaces));
        // Each ratio pairs two times of the same round: 0.1 s against 0.4 s gives 0.25.
        subtractRatios.push_back(subtract.back() / peerSubtract.back());
#endif
        // Keeps this round's surface and border for the band. It comes after the timed steps
        // because s is left with the older pair, which is dropped at the end of the iteration.
        std::swap(last.offsetSurface, s.offsetSurface);
        std::swap(last.border, s.border);
    }
    std::printf("  constant offset: ours %lld, OpenVDB %lld triangles\n", ourTriangles, peerTriangles);
    std::printf("  SubtractBase %d triangles; corefine_and_compute_difference %s, %zu faces\n", subtractTriangles,
                peerOk ? "ok" : "failed", peerFaces);

    // The band on the last offset surface, then its interactions.
    CCastTelCrown& crown = last.crown;
    crown.m_fBandMaxWidth = 1.5f;
    crown.m_fBandMinAngle = -1.0f;
    crown.m_fBandMaxAngle = 1.0f;
    CObjPtCloud bandLine;
    CObjTriMesh band;
    // With no successful round there is no offset surface, and the test on inner skips the build.
    const bool banded = !inner.empty() &&
                        crown.BuildLingualBand(last.offsetSurface, last.border, 0.5f, 0.0f, 1.0f, bandLine, band) == 0;
    orvena::bench::EventStats reshape, adjust, segment;
    if (banded) {
        std::printf("  band: %d profile points, base line %d points, %d triangles\n",
                    crown.m_BandProfile.GetNumPoints(), crown.m_BandLine.GetNumPoints(), band.GetNumTriangles());
        reshape = TimeEvents(kEvents, [&](int e) {
            // The width runs through 0.40 to 0.49 and starts again, so it differs from the
            // previous event's: event 13 asks for 0.43, event 14 for 0.44.
            crown.ReshapeLingualBand(bandLine, 0.4f + 0.01f * static_cast<float>(e % 10), 0.1f, band, true);
        });
        const int n = crown.m_BandProfile.GetNumPoints();
        adjust = TimeEvents(kEvents, [&](int e) {
            // Steps of 7 spread the events along the profile, and the remainder keeps the index in
            // range: with 100 points, event 15 takes point 5.
            const CORVAPt& p = crown.m_BandProfile.m_vPoints[static_cast<size_t>((7 * e) % n)];
            // The position is copied out because p refers into the profile of the very object
            // being adjusted.
            const float at[3] = {p.x, p.y, p.z};
            // Width steps alternate in sign and every third event leaves the angle alone. Over 60
            // events the requests add up to 30 x 0.05 - 30 x 0.04 = 0.3 in width and 40 x 0.02 =
            // 0.8 in angle.
            crown.AdjustBandWidthAndAngle(at, e % 2 ? 0.05f : -0.04f, e % 3 ? 0.02f : 0.0f, band);
        });
        const CORVAPt& p = crown.m_BandProfile.m_vPoints[static_cast<size_t>(n / 3)];
        const float at[3] = {p.x, p.y, p.z};
        // The same spot is dragged throughout, 30 events one way and 30 back, so the requested
        // shifts cancel out.
        segment = TimeEvents(kEvents,
                             [&](int e) { crown.AdjustBandSegment(at, e < kEvents / 2 ? 0.4f : -0.4f, band); });
    } else {
        std::printf("  the band failed: its interactions are not measured\n");
    }

    // Without samples the verdict is "missed", whatever the median of an empty list would be.
    std::printf("16 threads: inner crown median %.3f s (goal <= %.1f s: %s)\n", Median(inner), kShellGoal,
                !inner.empty() && Median(inner) <= kShellGoal ? "met" : "missed");
    std::printf("16 threads: minimum wall median %.3f s (goal <= %.1f s: %s)\n", Median(minWall), kShellGoal,
                !minWall.empty() && Median(minWall) <= kShellGoal ? "met" : "missed");
    std::printf("16 threads: offset crown median %.3f s (goal <= %.1f s: %s)\n", Median(offset), kShellGoal,
                !offset.empty() && Median(offset) <= kShellGoal ? "met" : "missed");
    // The statistics are filled only if the band was built.
    if (banded) {
        PrintEvents("band reshape", reshape);
        PrintEvents("band width/angle adjust", adjust);
        PrintEvents("band segment drag", segment);
    }
    std::printf("16 threads: constant offset median %.3f s, the minimum wall's field %.3f s, OpenVDB %.3f s\n",
                Median(ours), Median(perVertex), Median(peer));
    std::printf("16 threads: SubtractBase median %.3f s, CGAL corefinement %.3f s\n", Median(subtract),
                Median(peerSubtract));
    if (!offsetRatios.empty()) {
        // The median of the per-round ratios, not the ratio of the medians above, so the two can
        // differ slightly.
        const double share = Median(offsetRatios);
        std::printf("median ratio: constant offset %.2fx OpenVDB (goal <= %.1fx: %s)\n", share, kOffsetShareGoal,
                    share <= kOffsetShareGoal ? "met" : "missed");
    }
    if (!subtractRatios.empty()) {
        const double share = Median(subtractRatios);
        std::printf("median ratio: SubtractBase %.2fx CGAL corefinement (goal <= %.1fx: %s)\n", share,
                    kSubtractShareGoal, share <= kSubtractShareGoal ? "met" : "missed");
    }
    orvena::bench::PrintLoad("at the end");
    return 0;
}
