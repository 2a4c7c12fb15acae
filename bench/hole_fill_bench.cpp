// One hole of 1,108 border points in the bumpy sphere (1,310,720 triangles
// before the cut), closed by CORVAFillHole2::FillOneHole (best-weight
// triangulation, refinement, bi-Laplacian fairing), by the automatic filler
// CORVAFillHole::FillHoles and by CGAL's triangulate_refine_and_fair_hole on
// the same hole. Then the same hole pinched at one vertex: faces added, the
// reported result and whether the hole closed, for all three.
//
// Usage: hole_fill_bench. The ratio our time / peer time is printed last.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "BumpySphere.h"
#include "CgalSupport.h"
#include "core/CORVAMonitor.h"
#include "mesh/repair/CORVAFillHole.h"
#include "mesh/repair/CORVAFillHole2.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Polygon_mesh_processing/triangulate_hole.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#endif

using orvena::bench::Clock;
using orvena::bench::PeakMb;
using orvena::bench::Seconds;

namespace {

constexpr int kBorderPoints = 1108;

int OpenEdges(const CObjTriMesh& mesh)
{
    std::set<std::pair<int32_t, int32_t>> directed;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k)
            directed.insert({t.Corner(k), t.Corner((k + 1) % 3)});
    int open = 0;
    for (const auto& [a, b] : directed)
        open += directed.count({b, a}) == 0 ? 1 : 0;
    return open;
}

// Removes the triangles nearest a direction, one by one, until the border of
// the removed disc has kBorderPoints edges; the disc grows by one triangle at a
// time, so the edge count passes through every value on its way.
CObjTriMesh CutHole(const CObjTriMesh& sphere, std::vector<int>& removed)
{
    CObjTriMesh mesh(sphere);
    mesh.EnsureMeshEdges();
    const CORVAMeshEdges& edges = *mesh.GetMeshEdges();
    const float dir[3] = {0.48f, -0.6f, 0.64f};
    std::vector<std::pair<float, int>> order;
    order.reserve(mesh.m_vTriangles.size());
    for (int t = 0; t < mesh.GetNumTriangles(); ++t) {
        float c[3];
        mesh.GetTriangleCenter(t, c);
        const float len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        order.push_back({-(c[0] * dir[0] + c[1] * dir[1] + c[2] * dir[2]) / len, t});
    }
    std::sort(order.begin(), order.end());
    std::vector<uint8_t> gone(mesh.m_vTriangles.size(), 0);
    int border = 0;
    for (const auto& [key, t] : order) {
        for (int s = 0; s < 3; ++s) {
            const int32_t n = edges.GetNeighbourIndex(t, s);
            border += n >= 0 && gone[static_cast<size_t>(n)] ? -1 : 1;
        }
        gone[static_cast<size_t>(t)] = 1;
        removed.push_back(t);
        if (border == kBorderPoints)
            break;
    }
    for (int t : removed)
        mesh.m_vTriangles[static_cast<size_t>(t)].tag = -1;
    mesh.PurgeDeletedTriangles();
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

// Removes one more triangle at a border vertex whose other two corners are
// off the border: the new gap touches the hole only at that vertex.
void PinchHole(CObjTriMesh& mesh)
{
    std::set<std::pair<int32_t, int32_t>> directed;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k)
            directed.insert({t.Corner(k), t.Corner((k + 1) % 3)});
    std::vector<uint8_t> onBorder(mesh.m_vPoints.size(), 0);
    for (const auto& [a, b] : directed)
        if (directed.count({b, a}) == 0)
            onBorder[static_cast<size_t>(a)] = onBorder[static_cast<size_t>(b)] = 1;
    for (CORVAMeshTri& t : mesh.m_vTriangles) {
        const int on = onBorder[static_cast<size_t>(t.i0)] + onBorder[static_cast<size_t>(t.i1)] +
                       onBorder[static_cast<size_t>(t.i2)];
        if (on == 1) {
            t.tag = -1;
            break;
        }
    }
    mesh.PurgeDeletedTriangles();
    mesh.UpdateNormals(false);
}

struct OurRun {
    double seconds = 0.0;
    int result = -1;
    int addedFaces = 0;
    int openEdges = 0;
    int borderPoints = 0;
};

OurRun FillOurs(CObjTriMesh& mesh)
{
    OurRun run;
    const int before = mesh.GetNumTriangles();
    const auto start = Clock::now();
    CORVAFillHole2 filler;
    const int holes = filler.FindHoles(mesh);
    // The largest loop is the cut (the pinch's gap, if any, joins it).
    run.borderPoints = holes > 0 ? filler.GetBoundary(holes - 1)->GetNumPoints() : 0;
    run.result = filler.FillLastHole(1);
    run.seconds = Seconds(start);
    run.addedFaces = mesh.GetNumTriangles() - before;
    run.openEdges = OpenEdges(mesh);
    return run;
}

// The same hole through the automatic filler (every hole, by area, no limit).
OurRun FillAutomatic(const CObjTriMesh& mesh)
{
    OurRun run;
    const auto start = Clock::now();
    CObjTriMesh filled;
    CORVAFillHole filler;
    run.result = filler.FillHoles(mesh, filled, 1, -1.0f, 0);
    run.seconds = Seconds(start);
    run.addedFaces = filled.GetNumTriangles() - mesh.GetNumTriangles();
    run.openEdges = OpenEdges(filled);
    return run;
}

#ifdef ORVENA_HAVE_CGAL
using Kernel = CGAL::Simple_cartesian<double>;
using SMesh = CGAL::Surface_mesh<Kernel::Point_3>;

struct PeerRun {
    double seconds = 0.0;
    bool success = false;
    int addedFaces = 0;
    int borderHalfedges = 0;
    int skippedFaces = 0;
};

PeerRun FillPeer(const CObjTriMesh& mesh)
{
    PeerRun run;
    SMesh sm = orvena::bench::ToSurfaceMesh<SMesh>(mesh, &run.skippedFaces);
    // The longest border cycle is the hole.
    SMesh::Halfedge_index best;
    int bestLength = 0;
    std::set<SMesh::Halfedge_index> seen;
    for (SMesh::Halfedge_index h : sm.halfedges()) {
        if (!sm.is_border(h) || seen.count(h))
            continue;
        int length = 0;
        for (SMesh::Halfedge_index g : CGAL::halfedges_around_face(h, sm)) {
            seen.insert(g);
            ++length;
        }
        if (length > bestLength) {
            bestLength = length;
            best = h;
        }
    }
    const int before = static_cast<int>(sm.number_of_faces());
    std::vector<SMesh::Face_index> faces;
    std::vector<SMesh::Vertex_index> vertices;
    const auto start = Clock::now();
    const auto result = CGAL::Polygon_mesh_processing::triangulate_refine_and_fair_hole(sm, best,
                                                                                        std::back_inserter(faces),
                                                                                        std::back_inserter(vertices));
    run.seconds = Seconds(start);
    run.success = std::get<0>(result);
    run.addedFaces = static_cast<int>(sm.number_of_faces()) - before;
    for (SMesh::Halfedge_index h : sm.halfedges())
        run.borderHalfedges += sm.is_border(h) ? 1 : 0;
    return run;
}
#endif

}   // namespace

int main()
{
    GetMonitor()->m_bLogging = false;
    auto start = Clock::now();
    const CObjTriMesh sphere = orvena::bench::MakeBumpySphere();
    std::vector<int> removed;
    const CObjTriMesh holed = CutHole(sphere, removed);
    std::printf("bumpy sphere: %d triangles; hole of %zu triangles cut, %d triangles left (%.2f s)\n",
                sphere.GetNumTriangles(), removed.size(), holed.GetNumTriangles(), Seconds(start));

    CObjTriMesh ours(holed);
    const OurRun our = FillOurs(ours);
    const double ourPeak = PeakMb();
    std::printf("FillOneHole: border %d points, result %d, %d faces added, %d open edges left  %8.3f s  peak %.0f MB\n",
                our.borderPoints, our.result, our.addedFaces, our.openEdges, our.seconds, ourPeak);

    const OurRun automatic = FillAutomatic(holed);
    std::printf("CORVAFillHole::FillHoles: result %d, %d faces added, %d open edges left  %8.3f s  peak %.0f MB\n",
                automatic.result, automatic.addedFaces, automatic.openEdges, automatic.seconds, PeakMb());

    CObjTriMesh pinched(holed);
    PinchHole(pinched);
    CObjTriMesh oursPinched(pinched);
    const OurRun ourPinch = FillOurs(oursPinched);
    std::printf("pinched, FillOneHole: border %d points, result %d (%s), %d faces added, hole %s  %8.3f s\n",
                ourPinch.borderPoints, ourPinch.result, ourPinch.result == 0 ? "filled" : "not filled",
                ourPinch.addedFaces, ourPinch.openEdges == 0 ? "closed" : "open", ourPinch.seconds);
    if (ourPinch.result == 0 && ourPinch.openEdges != 0)
        std::printf("pinched, FillOneHole: REPORTED SUCCESS ON AN OPEN HOLE\n");
    const OurRun automaticPinch = FillAutomatic(pinched);
    std::printf("pinched, CORVAFillHole::FillHoles: result %d, %d faces added, hole %s  %8.3f s\n",
                automaticPinch.result, automaticPinch.addedFaces, automaticPinch.openEdges == 0 ? "closed" : "open",
                automaticPinch.seconds);

#ifdef ORVENA_HAVE_CGAL
    const PeerRun peer = FillPeer(holed);
    std::printf(
        "CGAL triangulate_refine_and_fair_hole: success %d, %d faces added, %d border halfedges left  %8.3f s  "
        "peak %.0f MB\n",
        peer.success ? 1 : 0, peer.addedFaces, peer.borderHalfedges, peer.seconds, PeakMb());
    const PeerRun peerPinch = FillPeer(pinched);
    std::printf("pinched, CGAL: %d faces not representable, success %d, %d faces added, hole %s  %8.3f s\n",
                peerPinch.skippedFaces, peerPinch.success ? 1 : 0, peerPinch.addedFaces,
                peerPinch.borderHalfedges == 0 ? "closed" : "open", peerPinch.seconds);
    std::printf("ratio CORVAFillHole::FillHoles / CGAL time: %.3f\n", automatic.seconds / peer.seconds);
    std::printf("ratio FillOneHole / CGAL time: %.3f\n", our.seconds / peer.seconds);
#else
    std::printf("CGAL not available: no ratio\n");
#endif
    return 0;
}
