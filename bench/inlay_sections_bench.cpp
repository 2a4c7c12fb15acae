// The curve-aligned sections of the inlay detector on the tests' inlay cavity
// (tests/support/CavityShapes) at about 300 k triangles and as about 1 M
// points, 200 stations along the cavity's floor border:
//
// - the mesh sections (CORVAPLDetectionInlay3::SliceMeshAlongCurve) against
//   CGAL's Polygon_mesh_slicer on the same 200 vertical planes (through each
//   station, normal to the curve's horizontal tangent), its AABB tree built
//   once (on the first plane; its planes alone are printed beside it); our
//   side with its triangle grid built in the round and with the grid kept;
//   every kept section point is checked against CGAL's polylines of its plane;
// - the profile analysis of the mesh sections, and the cloud sections and
//   their analysis at 1 M points, on 16 threads and on 1, their results
//   compared (fingerprints).
//
// Best of a few rounds; stage times, peak memory, then the ratio of the mesh
// sections to CGAL's slicer last. A comparison is added as one more Peer
// block in main (the level contours go in the same way). Takes an optional
// round count (default 3).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <omp.h>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "prepline/detection/CORVAPLDetectionInlay3.h"
#include "support/CavityShapes.h"

#ifdef ORVENA_HAVE_CGAL
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_slicer.h>
#include <CGAL/Surface_mesh.h>

#include "CgalSupport.h"
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::MeshFingerprint;
using orvena::bench::PeakMb;
using orvena::bench::Seconds;
using orvena::test::CavityShape;

constexpr int kSlices = 200;
constexpr double kGoal = 0.5;
// Grid steps for about 300 k triangles and about 1 M points on the 10 x 8 block.
constexpr float kMeshStep = 0.023f;
constexpr float kCloudStep = 0.0089f;

CObjPtCloud FloorCurve(const CavityShape& shape)
{
    CObjPtCloud curve;
    for (CORVAPt p : shape.FloorBorder(0.05f)) {
        p.nz = -1.0f;
        curve.AddPoint(p);
    }
    curve.ComputeBoundingBox();
    return curve;
}

uint64_t SlicesFingerprint(const std::vector<CORVAPLInlaySlice>& slices)
{
    MeshFingerprint f;
    for (const CORVAPLInlaySlice& s : slices) {
        if (s.Section)
            f.Add(s.Section->m_vPoints);
        if (s.Polyline)
            f.Add(s.Polyline->m_vPoints);
        if (s.Candidates)
            f.Add(s.Candidates->m_vPoints);
        std::vector<CORVAPt> labels;
        for (const int label : s.CandidateKinds) {
            CORVAPt p;
            p.tag = label;
            labels.push_back(p);
        }
        CORVAPt type;
        type.tag = s.State;
        labels.push_back(type);
        f.Add(labels);
    }
    return f.Value();
}

const char* Same(uint64_t a, uint64_t b) { return a == b ? "identical" : "DIFFERENT"; }

struct Figures {
    double sections = 1e30;       // with the grid built in the round
    double sectionsKept = 1e30;   // with the grid of the round before
    double analysis = 1e30;
    size_t points = 0;
    uint64_t fingerprint = 0;
    std::vector<CORVAPLInlaySlice> slices;
};

// One thread for everything, or `threads` processors with the program's own
// rule of when a loop goes parallel.
void SetThreads(int threads)
{
    if (threads == 1) {
        orvena::bench::UseThreads(1);
        return;
    }
    orvena::bench::PinProcess(threads);
    omp_set_num_threads(threads);
    orvena::objects::SetMeshLoopThreadOverride(0);
}

Figures RunMesh(const CObjTriMesh& source, const CavityShape& shape, int rounds, int threads)
{
    SetThreads(threads);
    Figures figures;
    for (int r = 0; r < rounds; ++r) {
        CObjTriMesh mesh = source;
        CObjPtCloud curve = FloorCurve(shape);
        CORVAPLDetectionInlay3 detector;
        std::vector<CORVAPLInlaySlice> slices;
        auto t0 = Clock::now();
        if (detector.SliceMeshAlongCurve(mesh, curve, kSlices, slices) != 0) {
            std::printf("mesh sections failed\n");
            std::exit(1);
        }
        figures.sections = std::min(figures.sections, Seconds(t0));
        CObjPtCloud again = FloorCurve(shape);
        t0 = Clock::now();
        detector.SliceMeshAlongCurve(mesh, again, kSlices, slices);
        figures.sectionsKept = std::min(figures.sectionsKept, Seconds(t0));
        std::vector<LinkedTypeRun> runs;
        t0 = Clock::now();
        detector.AnalyzeMeshSlices(mesh, slices, runs);
        figures.analysis = std::min(figures.analysis, Seconds(t0));
        figures.points = 0;
        for (const CORVAPLInlaySlice& s : slices)
            figures.points += static_cast<size_t>(s.Section->GetNumPoints());
        figures.fingerprint = SlicesFingerprint(slices);
        figures.slices = std::move(slices);
    }
    return figures;
}

Figures RunCloud(const CObjPtCloud& source, const CavityShape& shape, int rounds, int threads)
{
    SetThreads(threads);
    Figures figures;
    for (int r = 0; r < rounds; ++r) {
        CObjPtCloud cloud = source;
        cloud.m_fAvgPointDistance = source.m_fAvgPointDistance;
        CObjPtCloud curve = FloorCurve(shape);
        CORVAPLDetectionInlay3 detector;
        std::vector<CORVAPLInlaySlice> slices;
        const float band = 2.0f * cloud.GetAveragePointDistance();
        auto t0 = Clock::now();
        if (detector.SliceCloudAlongCurve(cloud, curve, kSlices, band, slices) != 0) {
            std::printf("cloud sections failed\n");
            std::exit(1);
        }
        figures.sections = std::min(figures.sections, Seconds(t0));
        CObjPtCloud again = FloorCurve(shape);
        t0 = Clock::now();
        detector.SliceCloudAlongCurve(cloud, again, kSlices, band, slices);
        figures.sectionsKept = std::min(figures.sectionsKept, Seconds(t0));
        std::vector<LinkedTypeRun> runs;
        t0 = Clock::now();
        detector.AnalyzeCloudSlices(cloud, slices, runs);
        figures.analysis = std::min(figures.analysis, Seconds(t0));
        figures.points = 0;
        for (const CORVAPLInlaySlice& s : slices)
            figures.points += static_cast<size_t>(s.Section->GetNumPoints());
        figures.fingerprint = SlicesFingerprint(slices);
        figures.slices = std::move(slices);
    }
    return figures;
}

// Largest distance of a kept section point of any slice from the rim (the
// label-9 candidates) for a plausibility line.
float LargestRimDistance(const std::vector<CORVAPLInlaySlice>& slices, const CavityShape& shape)
{
    std::vector<CORVAPt> best;
    for (const CORVAPLInlaySlice& s : slices)
        if (s.Candidates)
            for (int k = 0; k < s.Candidates->GetNumPoints(); ++k)
                if (s.CandidateKinds[static_cast<size_t>(k)] == 9)
                    best.push_back(s.Candidates->m_vPoints[static_cast<size_t>(k)]);
    return CavityShape::MaxDistanceToLoop(best, shape.Rim(0.02f));
}

}   // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int many = 16;
    const CavityShape shape;
    const CObjTriMesh mesh = orvena::test::MakeCavityMesh(shape, kMeshStep);
    CObjPtCloud cloud = orvena::test::MakeCavityCloud(shape, kCloudStep);
    cloud.GetAveragePointDistance();
    std::printf("inlay cavity: mesh %zu triangles, cloud %d points, %d stations along the floor border\n\n",
                mesh.m_vTriangles.size(), cloud.GetNumPoints(), kSlices);

    const Figures meshRun = RunMesh(mesh, shape, rounds, many);
    const Figures meshOne = RunMesh(mesh, shape, rounds, 1);
    std::printf("SliceMeshAlongCurve:   %.4f s with its grid, %.4f s grid kept (%zu kept points), 1 thread %.4f s\n",
                meshRun.sections, meshRun.sectionsKept, meshRun.points, meshOne.sections);
    std::printf("AnalyzeMeshSlices:     %.4f s, 1 thread %.4f s; slices %s; rim %.4f mm\n", meshRun.analysis,
                meshOne.analysis, Same(meshRun.fingerprint, meshOne.fingerprint),
                LargestRimDistance(meshRun.slices, shape));

    const Figures cloudRun = RunCloud(cloud, shape, rounds, many);
    const Figures cloudOne = RunCloud(cloud, shape, rounds, 1);
    std::printf("SliceCloudAlongCurve:  %.4f s with its grid, %.4f s grid kept (%zu kept points), 1 thread %.4f s\n",
                cloudRun.sections, cloudRun.sectionsKept, cloudRun.points, cloudOne.sections);
    std::printf("AnalyzeCloudSlices:    %.4f s, 1 thread %.4f s; slices %s; rim %.4f mm\n", cloudRun.analysis,
                cloudOne.analysis, Same(cloudRun.fingerprint, cloudOne.fingerprint),
                LargestRimDistance(cloudRun.slices, shape));

#ifdef ORVENA_HAVE_CGAL
    // The peer on the same planes: through every station, normal to the
    // horizontal tangent there, as the frames of our slices hold them.
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
    SetThreads(1);
    const SurfaceMesh sm = orvena::bench::ToSurfaceMesh<SurfaceMesh>(mesh);
    std::vector<Kernel::Plane_3> planes;
    for (const CORVAPLInlaySlice& s : meshRun.slices) {
        const float* R = s.Rotation;
        const float* t = s.Translation;
        const double px = -(R[0] * t[0] + R[3] * t[1] + R[6] * t[2]);
        const double py = -(R[1] * t[0] + R[4] * t[1] + R[7] * t[2]);
        const double pz = -(R[2] * t[0] + R[5] * t[1] + R[8] * t[2]);
        planes.emplace_back(Kernel::Point_3(px, py, pz), Kernel::Vector_3(-R[6], -R[7], -R[8]));
    }
    double peerTotal = 1e30, peerPlanes = 1e30;
    size_t peerPieces = 0, peerPoints = 0;
    std::vector<std::vector<std::vector<Kernel::Point_3>>> peerSections(planes.size());
    for (int r = 0; r < rounds; ++r) {
        size_t pieces = 0, points = 0;
        const auto c0 = Clock::now();
        CGAL::Polygon_mesh_slicer<SurfaceMesh, Kernel> slicer(sm);
        double treeSeconds = 0.0;
        for (size_t k = 0; k < planes.size(); ++k) {
            std::vector<std::vector<Kernel::Point_3>> polylines;
            slicer(planes[k], std::back_inserter(polylines));   // the tree is built on the first plane
            if (k == 0)
                treeSeconds = Seconds(c0);
            pieces += polylines.size();
            for (const auto& polyline : polylines)
                points += polyline.size();
            peerSections[k] = std::move(polylines);
        }
        const double total = Seconds(c0);
        peerTotal = std::min(peerTotal, total);
        peerPlanes = std::min(peerPlanes, total - treeSeconds);
        peerPieces = pieces;
        peerPoints = points;
    }
    std::printf(
        "CGAL Polygon_mesh_slicer: %.4f s with its tree, %.4f s for the planes after the first "
        "(%zu pieces, %zu points)\n",
        peerTotal, peerPlanes, peerPieces, peerPoints);
    // Every kept point of ours on CGAL's section of its plane.
    double worst = 0.0;
    for (size_t k = 0; k < planes.size(); ++k) {
        const CORVAPLInlaySlice& s = meshRun.slices[k];
        const float* R = s.Rotation;
        const float* t = s.Translation;
        for (const CORVAPt& q : s.Section->m_vPoints) {
            const double l[3] = {q.x - t[0], q.y - t[1], q.z - t[2]};
            const double x = R[0] * l[0] + R[3] * l[1] + R[6] * l[2];
            const double y = R[1] * l[0] + R[4] * l[1] + R[7] * l[2];
            const double z = R[2] * l[0] + R[5] * l[1] + R[8] * l[2];
            double best = 1e30;
            for (const auto& polyline : peerSections[k])
                for (size_t i = 0; i + 1 < polyline.size(); ++i) {
                    const double ax = polyline[i].x(), ay = polyline[i].y(), az = polyline[i].z();
                    const double ex = polyline[i + 1].x() - ax, ey = polyline[i + 1].y() - ay,
                                 ez = polyline[i + 1].z() - az;
                    const double len2 = ex * ex + ey * ey + ez * ez;
                    double u = len2 > 0.0 ? ((x - ax) * ex + (y - ay) * ey + (z - az) * ez) / len2 : 0.0;
                    u = std::clamp(u, 0.0, 1.0);
                    const double dx = ax + u * ex - x, dy = ay + u * ey - y, dz = az + u * ez - z;
                    best = std::min(best, dx * dx + dy * dy + dz * dz);
                }
            worst = std::max(worst, std::sqrt(best));
        }
    }
    std::printf("kept section points off CGAL's sections: at most %.2e mm\n", worst);
#endif

    std::printf(
        "\nstages (16 threads): mesh sections %.4f s, mesh analysis %.4f s, cloud sections %.4f s, "
        "cloud analysis %.4f s\n",
        meshRun.sections, meshRun.analysis, cloudRun.sections, cloudRun.analysis);
    std::printf("peak memory: %.0f MB\n", PeakMb());
#ifdef ORVENA_HAVE_CGAL
    const double ratio = meshRun.sections / peerTotal;
    std::printf(
        "ratio mesh sections / CGAL's slicer with its tree built once (goal <= %.1f): %.3f %s (grid kept %.3f, "
        "planes alone %.3f, 1 thread %.3f)\n",
        kGoal, ratio, ratio <= kGoal ? "met" : "MISSED", meshRun.sectionsKept / peerTotal,
        meshRun.sectionsKept / peerPlanes, meshOne.sections / peerTotal);
#else
    std::printf("CGAL not found: no comparison\n");
#endif
    return 0;
}
