// The upper base plate on OK: a 20 x 30 mm elliptic outline cut out of a
// palate-like dome meshed as densely as the 300 k synthetic jaw (0.13 mm grid,
// about 300 k triangles), the patch offset by 0.6 mm plus an enhancement band,
// fine texture, tapered border, stitched and smoothed (CCastOKBase::CutPatch
// and BuildPlate), on 16 threads (goal: at most 2 s).
//
// The offset share: our first offset step alone (CORVAOffsetParallel at the
// patch's average edge length) against OpenVDB (libopenvdb-dev)
// meshToSignedDistanceField of the patch plus volumeToMesh at the offset
// isovalue, at the same voxel size, on 16 TBB threads; the same with
// meshToUnsignedDistanceField, the fair peer for an open patch. Ours and the peer
// alternate A B A B A B ("--rounds R", 3 without it); the median of the
// per-round ratios against the goal (at most 0.7 x OpenVDB) and the load
// average last. The program always exits 0.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/cast/CCastOKBase.h"
#include "restorations/cast/CCastOKBase_Fixtures.h"
#include "volume/booleans/CORVAOffsetParallel.h"

#ifdef ORVENA_HAVE_OPENVDB
#include <openvdb/openvdb.h>
#include <openvdb/tools/MeshToVolume.h>
#include <openvdb/tools/VolumeToMesh.h>
#include <tbb/global_control.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr double kGoalSeconds = 2.0;
constexpr double kGoalOffsetShare = 0.7;
constexpr float kThickness = 0.6f;

struct Run {
    double seconds = 0.0;
    long long triangles = 0;
};

// Plate thickness plus a 0.3 mm band 10 mm wide along y = 0.
std::vector<float> Thickness(const CObjTriMesh& patch)
{
    std::vector<float> t(static_cast<size_t>(patch.GetNumPoints()));
    for (size_t i = 0; i < t.size(); ++i) {
        const float d = std::fabs(patch.m_vPoints[i].y);
        const float u = d < 5.0f ? (5.0f - d) / 5.0f : 0.0f;
        t[i] = kThickness + 0.3f * (3.0f * u * u - 2.0f * u * u * u);
    }
    return t;
}

Run RunOk(const CObjTriMesh& dome, const CObjPtCloud& outline, CObjTriMesh& patchOut)
{
    CObjTriMesh model;
    model = dome;
    const auto start = Clock::now();
    CCastOKBase base;
    CObjTriMesh patch, plate;
    Run run;
    if (base.CutPatch(model, outline, patch, 0) != 0)
        return run;
    const std::vector<float> thickness = Thickness(patch);
    if (base.BuildPlate(patch, thickness, 1, CCastOKBase::TextureFine, plate) != 0)
        return run;
    run.seconds = Seconds(start);
    run.triangles = plate.GetNumTriangles();
    patchOut = patch;
    return run;
}

Run RunOffset(CObjTriMesh& patch)
{
    const std::vector<float> thickness(static_cast<size_t>(patch.GetNumPoints()), kThickness);
    CObjTriMesh out;
    const auto start = Clock::now();
    CORVAOffsetParallel offset;
    offset.OffsetMesh(patch, out, patch.GetAverageEdgeLength(), thickness, -1.0f, 1.0f, 1, 1);
    Run run;
    run.seconds = Seconds(start);
    run.triangles = out.GetNumTriangles();
    return run;
}

#ifdef ORVENA_HAVE_OPENVDB
// signedField: meshToSignedDistanceField, whose sign an open patch leaves
// undefined on its far side; else meshToUnsignedDistanceField, whose
// isosurface is the two-sided shell around the patch.
Run RunPeer(CObjTriMesh& patch, bool signedField)
{
    const float voxel = patch.GetAverageEdgeLength();
    const openvdb::math::Transform::Ptr xform = openvdb::math::Transform::createLinearTransform(voxel);
    std::vector<openvdb::Vec3s> points;
    std::vector<openvdb::Vec3I> triangles;
    std::vector<openvdb::Vec4I> quads;
    const auto start = Clock::now();
    points.reserve(patch.m_vPoints.size());
    for (const CORVAPt& p : patch.m_vPoints)
        points.emplace_back(p.x, p.y, p.z);   // world positions: the call maps them
    triangles.reserve(patch.m_vTriangles.size());
    for (const CORVAMeshTri& t : patch.m_vTriangles)
        triangles.emplace_back(t.i0, t.i1, t.i2);
    // A band that reaches the offset with two voxels to spare.
    const float band = kThickness / voxel + 2.0f;
    openvdb::FloatGrid::Ptr grid =
        signedField
            ? openvdb::tools::meshToSignedDistanceField<openvdb::FloatGrid>(*xform, points, triangles, quads, band,
                                                                            band)
            : openvdb::tools::meshToUnsignedDistanceField<openvdb::FloatGrid>(*xform, points, triangles, quads, band);
    std::vector<openvdb::Vec3s> outPoints;
    std::vector<openvdb::Vec3I> outTriangles;
    std::vector<openvdb::Vec4I> outQuads;
    openvdb::tools::volumeToMesh(*grid, outPoints, outTriangles, outQuads, kThickness, 0.0);
    Run run;
    run.seconds = Seconds(start);
    run.triangles = static_cast<long long>(outTriangles.size() + 2 * outQuads.size());
    return run;
}
#endif

}   // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
#ifdef ORVENA_HAVE_OPENVDB
    openvdb::initialize();
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 16);
#else
    std::printf("OpenVDB not found (libopenvdb-dev): its peer is not measured\n");
#endif
    GetMonitor()->m_bLogging = false;
    orvena::bench::UseThreads(16);
    const CObjTriMesh dome = orvena::test::MakeDome(25.0f, 0.13f);
    const CObjPtCloud outline = orvena::test::MakeDomeEllipse(0.0f, 0.0f, 10.0f, 15.0f, 400);
    std::printf("Dome: %d triangles; outline 20 x 30 mm\n", dome.GetNumTriangles());

    std::vector<double> ok, ours, peer, peerUnsigned, perRound, perRoundUnsigned;
    Run lastOk, lastOurs, lastPeer, lastUnsigned;
    for (int r = 0; r < options.rounds; ++r) {
        CObjTriMesh patch;
        lastOk = RunOk(dome, outline, patch);
        ok.push_back(lastOk.seconds);
        if (patch.GetNumTriangles() == 0) {
            std::printf("  round %d: the plate failed\n", r);
            continue;
        }
        if (r == 0)
            std::printf("  patch: %d triangles, average edge (the voxel size) %.4f mm\n", patch.GetNumTriangles(),
                        static_cast<double>(patch.GetAverageEdgeLength()));
        lastOurs = RunOffset(patch);
        ours.push_back(lastOurs.seconds);
#ifdef ORVENA_HAVE_OPENVDB
        lastPeer = RunPeer(patch, true);
        peer.push_back(lastPeer.seconds);
        perRound.push_back(lastOurs.seconds / lastPeer.seconds);
        lastUnsigned = RunPeer(patch, false);
        peerUnsigned.push_back(lastUnsigned.seconds);
        perRoundUnsigned.push_back(lastOurs.seconds / lastUnsigned.seconds);
#endif
    }
    const double okMedian = orvena::bench::Median(ok);
    std::printf("  upper base OK (cut + plate, fine texture): median %.3f s, %lld triangles\n", okMedian,
                lastOk.triangles);
    std::printf("  our offset of the patch: median %.3f s, %lld triangles\n", orvena::bench::Median(ours),
                lastOurs.triangles);
    if (!peer.empty()) {
        std::printf("  OpenVDB meshToSignedDistanceField + volumeToMesh: median %.3f s, %lld triangles\n",
                    orvena::bench::Median(peer), lastPeer.triangles);
        std::printf("  OpenVDB meshToUnsignedDistanceField + volumeToMesh: median %.3f s, %lld triangles\n",
                    orvena::bench::Median(peerUnsigned), lastUnsigned.triangles);
    }
    std::printf("16 threads: upper base OK %.3f s (goal <= %.1f s: %s)\n", okMedian, kGoalSeconds,
                okMedian > 0.0 && okMedian <= kGoalSeconds ? "met" : "missed");
    if (!perRound.empty()) {
        const double share = orvena::bench::Median(perRound);
        std::printf("16 threads: offset %.2fx OpenVDB signed (goal <= %.1fx: %s)\n", share, kGoalOffsetShare,
                    share <= kGoalOffsetShare ? "met" : "missed");
        const double unsignedShare = orvena::bench::Median(perRoundUnsigned);
        std::printf("16 threads: offset %.2fx OpenVDB unsigned (goal <= %.1fx: %s)\n", unsignedShare, kGoalOffsetShare,
                    unsignedShare <= kGoalOffsetShare ? "met" : "missed");
    }
    orvena::bench::PrintLoad("at the end");
    return 0;
}
