// Clipping a jaw with a plane and cutting it with 200 planes, against CGAL.
//
// (a) CORVAMeshFunc::ClipWithPlane against CGAL's PMP::clip with a plane on a
//     Surface_mesh. For both sides the mesh to be clipped is a fresh copy made
//     before the clock starts (ours without adjacency, as a mesh comes from a
//     reader: the clip builds it; CGAL's Surface_mesh has its connectivity by
//     construction). Ours runs with the program's thread rule (one thread or
//     every processor, by the loop's size), and again on 16 and on 1
//     thread, which must give the same mesh bit for bit.
// (b) 200 parallel plane sections with IntersectWithPlaneByGrid (the mesh's
//     grid built before the loop) against CGAL's Polygon_mesh_slicer (its AABB
//     tree built before the loop).
//
// Best of a few rounds each; rates, peak memory and the ratios our time /
// CGAL's time are printed, the ratios last.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "CgalSupport.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"

#ifdef ORVENA_HAVE_CGAL
// Boost's graph code inside the slicer trips g++ 12's flow analysis in the
// standard headers it instantiates; the warning is not ours.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/clip.h>
#include <CGAL/Polygon_mesh_slicer.h>
#include <CGAL/Surface_mesh.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::PeakMb;
using orvena::bench::Seconds;

constexpr int kClipRounds = 5;
constexpr int kSectionRounds = 3;
constexpr int kSections = 200;

struct Plane {
    float point[3];
    float normal[3];
};

// Through the middle of the box, tilted off +z: it crosses the base walls and
// the crowns of the arch.
Plane ClipPlane(const CObjTriMesh& mesh)
{
    float lo[3], hi[3];
    mesh.GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    Plane p{};
    for (int i = 0; i < 3; ++i)
        p.point[i] = 0.5f * (lo[i] + hi[i]);
    float n[3] = {0.15f, -0.1f, 1.0f};
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int i = 0; i < 3; ++i)
        p.normal[i] = n[i] / len;
    return p;
}

// kSections planes across the arch (normal along x), evenly inside the box.
std::vector<Plane> SectionPlanes(const CObjTriMesh& mesh)
{
    float lo[3], hi[3];
    mesh.GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    std::vector<Plane> planes;
    for (int i = 0; i < kSections; ++i) {
        Plane p{};
        p.point[0] = lo[0] + (hi[0] - lo[0]) * (static_cast<float>(i) + 0.5f) / kSections;
        p.point[1] = 0.5f * (lo[1] + hi[1]);
        p.point[2] = 0.5f * (lo[2] + hi[2]);
        p.normal[0] = 1.0f;
        planes.push_back(p);
    }
    return planes;
}

bool SameMesh(const CObjTriMesh& a, const CObjTriMesh& b)
{
    if (a.m_vPoints.size() != b.m_vPoints.size() || a.m_vTriangles.size() != b.m_vTriangles.size())
        return false;
    for (size_t i = 0; i < a.m_vPoints.size(); ++i) {
        const CORVAPt& p = a.m_vPoints[i];
        const CORVAPt& q = b.m_vPoints[i];
        if (p.x != q.x || p.y != q.y || p.z != q.z || p.nx != q.nx || p.ny != q.ny || p.nz != q.nz)
            return false;
    }
    for (size_t t = 0; t < a.m_vTriangles.size(); ++t) {
        const CORVAMeshTri& s = a.m_vTriangles[t];
        const CORVAMeshTri& u = b.m_vTriangles[t];
        if (s.i0 != u.i0 || s.i1 != u.i1 || s.i2 != u.i2 || s.nx != u.nx || s.ny != u.ny || s.nz != u.nz)
            return false;
    }
    return true;
}

struct ClipResult {
    double seconds = 1e30;
    CObjTriMesh out;
};

ClipResult ClipOurs(const CObjTriMesh& jaw, const Plane& plane, int threads)
{
    orvena::objects::SetMeshLoopThreadOverride(threads);
    ClipResult result;
    for (int r = 0; r < kClipRounds; ++r) {
        CObjTriMesh copy = jaw;   // outside the timing
        CObjTriMesh out;
        CORVAMeshFunc func;
        const auto t0 = Clock::now();
        func.ClipWithPlane(copy, plane.point, plane.normal, out);
        result.seconds = std::min(result.seconds, Seconds(t0));
        if (r == 0)
            result.out = out;
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    return result;
}

#ifdef ORVENA_HAVE_CGAL
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

// PMP::clip keeps the negative side of the plane (ax + by + cz + d < 0 is
// kept): the plane is given with the normal turned so that it keeps our side.
Kernel::Plane_3 PeerPlane(const Plane& p)
{
    const Kernel::Point_3 q(p.point[0], p.point[1], p.point[2]);
    const Kernel::Vector_3 n(-p.normal[0], -p.normal[1], -p.normal[2]);
    return Kernel::Plane_3(q, n);
}

struct PeerClip {
    double seconds = 1e30;
    size_t faces = 0;
    size_t vertices = 0;
};

PeerClip ClipPeer(const SurfaceMesh& sm, const Plane& plane)
{
    PeerClip result;
    const Kernel::Plane_3 cgalPlane = PeerPlane(plane);
    for (int r = 0; r < kClipRounds; ++r) {
        SurfaceMesh copy = sm;   // outside the timing
        const auto t0 = Clock::now();
        PMP::clip(copy, cgalPlane);
        result.seconds = std::min(result.seconds, Seconds(t0));
        copy.collect_garbage();
        result.faces = copy.number_of_faces();
        result.vertices = copy.number_of_vertices();
    }
    return result;
}
#endif

struct Ratios {
    std::string mesh;
    double clip = -1.0;
    double sections = -1.0;
};

Ratios RunOne(int triangles)
{
    Ratios ratios;
    CObjTriMesh jaw = orvena::bench::MakeJaw(triangles);
    char name[64];
    std::snprintf(name, sizeof name, "jaw %dk", jaw.GetNumTriangles() / 1000);
    ratios.mesh = name;
    std::printf("\n== %s: %d triangles, %d vertices\n", name, jaw.GetNumTriangles(), jaw.GetNumPoints());

    // (a) clip.
    const Plane plane = ClipPlane(jaw);
    // The program's own thread rule (one per processor not busy elsewhere),
    // then forced counts, which must give the same mesh.
    const ClipResult ours = ClipOurs(jaw, plane, 0);
    const ClipResult many = ClipOurs(jaw, plane, 16);
    const ClipResult one = ClipOurs(jaw, plane, 1);
    const bool same = SameMesh(many.out, one.out) && SameMesh(ours.out, one.out);
    std::printf("ClipWithPlane:            %.4f s (%.2f M triangles/s) -> %d triangles, %d points\n", ours.seconds,
                jaw.GetNumTriangles() / ours.seconds / 1e6, ours.out.GetNumTriangles(), ours.out.GetNumPoints());
    std::printf("ClipWithPlane 16 threads: %.4f s; 1 thread: %.4f s; the same mesh on all: %s\n", many.seconds,
                one.seconds, same ? "yes" : "NO");

    // (b) sections.
    const std::vector<Plane> planes = SectionPlanes(jaw);
    CORVAMeshFunc func;
    {
        std::vector<CObjPtCloud*> warm;
        func.IntersectWithPlaneByGrid(jaw, planes[0].point, planes[0].normal, warm, true);
        for (CObjPtCloud* c : warm)
            delete c;
    }
    double ourSections = 1e30;
    size_t ourPieces = 0, ourPoints = 0;
    for (int r = 0; r < kSectionRounds; ++r) {
        size_t pieces = 0, points = 0;
        const auto t0 = Clock::now();
        for (const Plane& p : planes) {
            std::vector<CObjPtCloud*> clouds;
            func.IntersectWithPlaneByGrid(jaw, p.point, p.normal, clouds, true);
            pieces += clouds.size();
            for (CObjPtCloud* c : clouds) {
                points += c->m_vPoints.size();
                delete c;
            }
        }
        ourSections = std::min(ourSections, Seconds(t0));
        ourPieces = pieces;
        ourPoints = points;
    }
    std::printf("IntersectWithPlaneByGrid: %d planes in %.4f s (%.0f planes/s), %zu pieces, %zu points\n", kSections,
                ourSections, kSections / ourSections, ourPieces, ourPoints);

#ifdef ORVENA_HAVE_CGAL
    const SurfaceMesh sm = orvena::bench::ToSurfaceMesh<SurfaceMesh>(jaw);
    const PeerClip peer = ClipPeer(sm, plane);
    std::printf("CGAL PMP::clip:           %.4f s (%.2f M triangles/s) -> %zu faces, %zu vertices\n", peer.seconds,
                jaw.GetNumTriangles() / peer.seconds / 1e6, peer.faces, peer.vertices);
    ratios.clip = ours.seconds / peer.seconds;

    CGAL::Polygon_mesh_slicer<SurfaceMesh, Kernel> slicer(sm);
    std::vector<std::vector<Kernel::Point_3>> warm;
    slicer(Kernel::Plane_3(1, 0, 0, -planes[0].point[0]), std::back_inserter(warm));   // the tree is built here
    double peerSections = 1e30;
    size_t peerPieces = 0, peerPoints = 0;
    for (int r = 0; r < kSectionRounds; ++r) {
        size_t pieces = 0, points = 0;
        const auto t0 = Clock::now();
        for (const Plane& p : planes) {
            std::vector<std::vector<Kernel::Point_3>> polylines;
            slicer(Kernel::Plane_3(Kernel::Point_3(p.point[0], p.point[1], p.point[2]),
                                   Kernel::Vector_3(p.normal[0], p.normal[1], p.normal[2])),
                   std::back_inserter(polylines));
            pieces += polylines.size();
            for (const auto& line : polylines)
                points += line.size();
        }
        peerSections = std::min(peerSections, Seconds(t0));
        peerPieces = pieces;
        peerPoints = points;
    }
    std::printf("CGAL Polygon_mesh_slicer: %d planes in %.4f s (%.0f planes/s), %zu pieces, %zu points\n", kSections,
                peerSections, kSections / peerSections, peerPieces, peerPoints);
    ratios.sections = ourSections / peerSections;
#endif
    std::printf("peak memory: %.0f MB\n", PeakMb());
    return ratios;
}

}   // namespace

int main()
{
    GetMonitor()->m_bLogging = false;
    std::printf("Plane clip and plane sections of the synthetic jaw against CGAL, best of %d / %d rounds\n",
                kClipRounds, kSectionRounds);
    std::vector<Ratios> all;
    all.push_back(RunOne(orvena::bench::kJawTriangles));
    all.push_back(RunOne(orvena::bench::kLargeJawTriangles));
    std::printf("\npeak memory: %.0f MB\n", PeakMb());
#ifdef ORVENA_HAVE_CGAL
    std::printf("\nratio our time / CGAL's time (goals: clip <= 0.33, 200 sections <= 0.5)\n");
    std::printf("%-12s %10s %12s\n", "mesh", "clip", "sections");
    for (const Ratios& r : all)
        std::printf("%-12s %10.3f %12.3f\n", r.mesh.c_str(), r.clip, r.sections);
#else
    std::printf("CGAL not found: no comparison\n");
#endif
    return 0;
}
