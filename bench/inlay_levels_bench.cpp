// The level contours of the curve-aligned inlay detection on the tests'
// inlay cavity (about 300 k triangles; about 1 M points): the horizontal
// cuts every 0.2 from 1.4 below the rim to just under it, as the candidate
// heights of the cavity give them, with CutMeshLevels (its triangle grid
// built in the call) and the whole stage AddLevelSlicesMesh; the cloud's
// CutCloudLevels and AddLevelSlicesCloud; 16 threads and 1, fingerprints of
// the level slices.
//
// Peer: CGAL's Polygon_mesh_slicer on the same horizontal planes, its AABB
// tree built once in the timing; every point of our mesh contours is checked
// against CGAL's polylines of its level.
//
// Goal: CutMeshLevels <= 0.5 x CGAL. Best of a few rounds (optional argument,
// default 3); stage times, peak memory, then the ratio last.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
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

constexpr double kGoal = 0.5;
constexpr float kMeshStep = 0.0231f;
constexpr float kCloudStep = 0.0089f;
constexpr float kLowest = -1.4f;
constexpr float kHighest = -0.05f;

CObjTriMesh ColdMesh(const CObjTriMesh& mesh)
{
    CObjTriMesh copy;
    copy.m_vPoints = mesh.m_vPoints;
    copy.m_vTriangles = mesh.m_vTriangles;
    copy.ComputeBoundingBox();
    return copy;
}

CObjPtCloud ColdCloud(const CObjPtCloud& cloud)
{
    CObjPtCloud copy = cloud;
    copy.DeleteSearchGrids();
    copy.m_fAvgPointDistance = -1.0f;
    copy.ComputeBoundingBox();
    return copy;
}

uint64_t Fingerprint(const std::vector<CORVAPLInlaySlice>& levels)
{
    MeshFingerprint f;
    for (const CORVAPLInlaySlice& s : levels) {
        if (s.Polyline)
            f.Add(s.Polyline->m_vPoints);
        if (s.Candidates)
            f.Add(s.Candidates->m_vPoints);
    }
    return f.Value();
}

struct Figures {
    double cut = 1e30, stage = 1e30;
    size_t pieces = 0, points = 0;
    uint64_t fingerprint = 0;
    std::vector<CORVAPLDetectionInlay3::LevelSection> sections;
};

Figures RunMesh(const CObjTriMesh& mesh, const CObjPtCloud& vertices, int rounds)
{
    Figures f;
    for (int r = 0; r < rounds; ++r) {
        CObjTriMesh cold = ColdMesh(mesh);
        CORVAPLDetectionInlay3 detector;
        auto t = Clock::now();
        f.sections.clear();
        detector.CutMeshLevels(cold, f.sections, kLowest, kHighest);
        f.cut = std::min(f.cut, Seconds(t));
        CObjTriMesh again = ColdMesh(mesh);
        detector.WorkCloud = vertices;
        detector.WorkCloud.ComputeBoundingBox();
        detector.WorkCloud.GetCloudGrid(3.0f * detector.WorkCloud.GetAveragePointDistance());
        std::vector<CORVAPLInlaySlice> levels;
        t = Clock::now();
        detector.AddLevelSlicesMesh(again, levels, kLowest, kHighest);
        f.stage = std::min(f.stage, Seconds(t));
        f.fingerprint = Fingerprint(levels);
    }
    f.pieces = f.sections.size();
    for (const auto& s : f.sections)
        f.points += static_cast<size_t>(s.Cloud->GetNumPoints());
    return f;
}

Figures RunCloud(const CObjPtCloud& cloud, int rounds)
{
    Figures f;
    for (int r = 0; r < rounds; ++r) {
        CObjPtCloud cold = ColdCloud(cloud);
        const float w = 2.0f * cold.GetAveragePointDistance();
        CORVAPLDetectionInlay3 detector;
        std::vector<CORVAPLDetectionInlay3::LevelSection> sections;
        auto t = Clock::now();
        detector.CutCloudLevels(cold, sections, w, kLowest, kHighest);
        f.cut = std::min(f.cut, Seconds(t));
        std::vector<CORVAPLInlaySlice> levels;
        t = Clock::now();
        detector.AddLevelSlicesCloud(cold, levels, w, kLowest, kHighest);
        f.stage = std::min(f.stage, Seconds(t));
        f.fingerprint = Fingerprint(levels);
        f.pieces = sections.size();
        f.points = 0;
        for (const auto& s : sections)
            f.points += static_cast<size_t>(s.Cloud->GetNumPoints());
    }
    return f;
}

const char* Same(uint64_t a, uint64_t b) { return a == b ? "identical on 1 and 16 threads" : "DIFFER by thread count"; }

}   // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    GetMonitor()->m_bLogging = false;
    const CavityShape shape;
    const CObjTriMesh mesh = orvena::test::MakeCavityMesh(shape, kMeshStep);
    CObjPtCloud vertices;
    vertices.m_vPoints = mesh.m_vPoints;
    CObjPtCloud cloud = orvena::test::MakeCavityCloud(shape, kCloudStep);
    cloud.ComputeBoundingBox();
    const int levels = static_cast<int>((kHighest - kLowest) / CORVAPLDetectionInlay3::LevelSpacing) + 1;
    std::printf("cavity mesh: %d triangles; cloud: %d points; %d levels from %.2f; %d rounds\n", mesh.GetNumTriangles(),
                cloud.GetNumPoints(), levels, kLowest, rounds);

    orvena::bench::UseThreads(16);
    const Figures meshRun = RunMesh(mesh, vertices, rounds);
    const Figures cloudRun = RunCloud(cloud, rounds);
    orvena::bench::UseThreads(1);
    const Figures meshOne = RunMesh(mesh, vertices, rounds);
    const Figures cloudOne = RunCloud(cloud, rounds);
    orvena::bench::UseThreads(16);
    std::printf("CutMeshLevels:       %.4f s with its grid (%zu contours, %zu points), 1 thread %.4f s\n", meshRun.cut,
                meshRun.pieces, meshRun.points, meshOne.cut);
    std::printf("AddLevelSlicesMesh:  %.4f s, 1 thread %.4f s; level slices %s\n", meshRun.stage, meshOne.stage,
                Same(meshRun.fingerprint, meshOne.fingerprint));
    std::printf("CutCloudLevels:      %.4f s with its grid (%zu sections, %zu points), 1 thread %.4f s\n", cloudRun.cut,
                cloudRun.pieces, cloudRun.points, cloudOne.cut);
    std::printf("AddLevelSlicesCloud: %.4f s, 1 thread %.4f s; level slices %s\n", cloudRun.stage, cloudOne.stage,
                Same(cloudRun.fingerprint, cloudOne.fingerprint));

#ifdef ORVENA_HAVE_CGAL
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
    const SurfaceMesh sm = orvena::bench::ToSurfaceMesh<SurfaceMesh>(mesh);
    std::vector<Kernel::Plane_3> planes;
    for (int i = 0; i < levels; ++i)
        planes.emplace_back(Kernel::Point_3(0.0, 0.0, kLowest + static_cast<float>(i) * 0.2f),
                            Kernel::Vector_3(0.0, 0.0, 1.0));
    double peer = 1e30;
    size_t peerPieces = 0, peerPoints = 0;
    std::vector<std::vector<std::vector<Kernel::Point_3>>> peerSections(planes.size());
    for (int r = 0; r < rounds; ++r) {
        size_t pieces = 0, points = 0;
        const auto t = Clock::now();
        CGAL::Polygon_mesh_slicer<SurfaceMesh, Kernel> slicer(sm);
        for (size_t k = 0; k < planes.size(); ++k) {
            std::vector<std::vector<Kernel::Point_3>> polylines;
            slicer(planes[k], std::back_inserter(polylines));
            pieces += polylines.size();
            for (const auto& polyline : polylines)
                points += polyline.size();
            peerSections[k] = std::move(polylines);
        }
        peer = std::min(peer, Seconds(t));
        peerPieces = pieces;
        peerPoints = points;
    }
    std::printf("CGAL Polygon_mesh_slicer: %.4f s with its tree (%zu pieces, %zu points)\n", peer, peerPieces,
                peerPoints);
    double worst = 0.0;
    for (const auto& section : meshRun.sections) {
        const auto& polylines = peerSections[static_cast<size_t>(section.Level)];
        for (const CORVAPt& q : section.Cloud->m_vPoints) {
            double best = 1e30;
            for (const auto& polyline : polylines)
                for (size_t i = 0; i + 1 < polyline.size(); ++i) {
                    const double ax = polyline[i].x(), ay = polyline[i].y(), az = polyline[i].z();
                    const double ex = polyline[i + 1].x() - ax, ey = polyline[i + 1].y() - ay,
                                 ez = polyline[i + 1].z() - az;
                    const double len2 = ex * ex + ey * ey + ez * ez;
                    double u = len2 > 0.0 ? ((q.x - ax) * ex + (q.y - ay) * ey + (q.z - az) * ez) / len2 : 0.0;
                    u = std::clamp(u, 0.0, 1.0);
                    const double dx = ax + u * ex - q.x, dy = ay + u * ey - q.y, dz = az + u * ez - q.z;
                    best = std::min(best, dx * dx + dy * dy + dz * dz);
                }
            worst = std::max(worst, std::sqrt(best));
        }
    }
    std::printf("contour points off CGAL's sections: at most %.2e mm\n", worst);
    std::printf("peak memory: %.0f MB\n", PeakMb());
    std::printf("ratio CutMeshLevels / CGAL's slicer with its tree (goal <= %.1f): %.3f %s\n", kGoal,
                meshRun.cut / peer, meshRun.cut / peer <= kGoal ? "(met)" : "(NOT met)");
#else
    std::printf("peak memory: %.0f MB\n", PeakMb());
    std::printf("CGAL not found: no comparison\n");
#endif
    return 0;
}
