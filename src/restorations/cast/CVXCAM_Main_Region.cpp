// The ring detection on the half-edge structure of a region of the mesh.
//
// A structure of the whole mesh costs more than the rest of the detection:
// its vectors alone are some 130 bytes a triangle, first touched on every
// call. The detection reads little of it: the marks of the sharp edges, and
// the walks round the vertices of double edges and curves. So the edges are
// classified on the mesh's own adjacency, and the structure is built of the
// triangles round the vertices the detection is expected to visit.
//
// Why the results are those of the whole mesh's structure: the region keeps
// the mesh's triangle and point order, so a region half-edge's opposite is
// the whole structure's wherever the region holds every triangle round one
// of its ends (the neighbour table picks among the triangles that hold both
// ends), and a vertex held whole starts its walk at the same half-edge (the
// one in its lowest triangle) and meets the same half-edges in the same
// order. Every half-edge takes the mark the whole structure gives it, and
// the sharp list keeps its order. Every walk and every read of an opposite
// link goes through Reached (or Whole), which notes a vertex not held
// whole; a run that noted one is thrown away (before it logs anything or
// keeps a ring) and repeated on a region grown round the noted vertices.

#include <omp.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "core/DefaultInitAllocator.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "restorations/cast/CVXCAM_Main.h"

namespace {

template <class T>
using Unfilled = std::vector<T, orvena::core::DefaultInitAllocator<T>>;

// Triangles per block of the classification: fixed, so that the list, joined
// in block order, does not depend on the team.
constexpr int64_t ClassifyBlock = 16384;
// Regions tried before the whole mesh's structure serves: each round holds
// at least one more vertex whole, and a detection that keeps walking off its
// region is cheaper on the whole structure than on many regions.
constexpr int RegionRounds = 6;

// The half-edge BuildFromMesh links half-edge 3t+s to: the neighbour's
// half-edge that ends at its start; -1 at a border.
int64_t OppositeHalfEdge(const CORVAMeshTri* triangles, const CORVAMeshEdges& edges, int64_t t, int s)
{
    const int32_t nb = edges.GetNeighbourIndex(static_cast<int>(t), s);
    if (nb < 0)
        return -1;
    const CORVAMeshTri& n = triangles[nb];
    const int32_t start = triangles[t].Corner(s);
    return 3 * int64_t(nb) + (n.i1 == start ? 0 : (n.i2 == start ? 1 : 2));
}

}   // namespace

int32_t CVXCAM_Main::MeshEdgeMark(const CObjTriMesh& mesh, const CORVAMeshEdges& edges, int64_t t, int s, double limit,
                                  int64_t& opposite)
{
    const CORVAMeshTri* triangles = mesh.m_vTriangles.data();
    opposite = OppositeHalfEdge(triangles, edges, t, s);
    if (opposite < 0)
        return MarkBorder;
    const CORVAMeshTri& a = triangles[t];
    const CORVAMeshTri& n = triangles[opposite / 3];
    const float na[3] = {a.nx, a.ny, a.nz};
    const float nn[3] = {n.nx, n.ny, n.nz};
    return IsSharpPair(na, nn, limit) ? MarkSharp : MarkSmooth;
}

bool CVXCAM_Main::ListSharpMeshEdges(const CObjTriMesh& mesh, std::vector<int32_t>& sharp)
{
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    const int64_t nT = static_cast<int64_t>(mesh.m_vTriangles.size());
    if (!edges || 3 * nT >= INT32_MAX)
        return false;
    const double limit = SharpCosine();
    const CORVAMeshTri* triangles = mesh.m_vTriangles.data();
    const int64_t blocks = (nT + ClassifyBlock - 1) / ClassifyBlock;
    std::vector<std::vector<int32_t>> found(static_cast<size_t>(blocks));
    std::vector<uint8_t> regular(static_cast<size_t>(blocks), 1);
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(nT));
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
    for (int64_t b = 0; b < blocks; ++b) {
        std::vector<int32_t>& list = found[static_cast<size_t>(b)];
        const int64_t end = std::min(nT, (b + 1) * ClassifyBlock);
        for (int64_t t = b * ClassifyBlock; t < end && regular[static_cast<size_t>(b)]; ++t) {
            const CORVAMeshTri& tri = triangles[t];
            if (tri.i0 == tri.i1 || tri.i1 == tri.i2 || tri.i0 == tri.i2) {
                regular[static_cast<size_t>(b)] = 0;
                break;
            }
            for (int s = 0; s < 3; ++s) {
                int64_t o = -1;
                const int32_t mark = MeshEdgeMark(mesh, *edges, t, s, limit, o);
                if (o < 0)
                    continue;
                if (OppositeHalfEdge(triangles, *edges, o / 3, static_cast<int>(o % 3)) != 3 * t + s) {
                    regular[static_cast<size_t>(b)] = 0;
                    break;
                }
                if (mark == MarkSharp && o > 3 * t + s) {
                    list.push_back(static_cast<int32_t>(3 * t + s));
                    list.push_back(static_cast<int32_t>(o));
                }
            }
        }
    }
    if (std::find(regular.begin(), regular.end(), uint8_t(0)) != regular.end())
        return false;
    size_t total = 0;
    for (const auto& list : found)
        total += list.size();
    sharp.reserve(total);
    for (const auto& list : found)
        sharp.insert(sharp.end(), list.begin(), list.end());
    return true;
}

void CVXCAM_Main::BuildRegion(const CObjTriMesh& mesh, const std::vector<int32_t>& held,
                              const std::vector<int32_t>& sharpEdges, std::vector<CHalfEdge*>& sharp)
{
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    const CORVAMeshTri* triangles = mesh.m_vTriangles.data();
    const int64_t nT = static_cast<int64_t>(mesh.m_vTriangles.size());
    const int64_t nP = static_cast<int64_t>(mesh.m_vPoints.size());

    // The region: every triangle round a held point, in triangle order.
    std::vector<uint8_t> inRegion(static_cast<size_t>(nT), 0);
    for (int32_t v : held) {
        CORVAMeshTri* const* list = nullptr;
        const int count = edges->GetVertexTriangleList(v, list);
        for (int k = 0; k < count; ++k)
            inRegion[static_cast<size_t>(list[k] - triangles)] = 1;
    }
    Unfilled<int32_t> regionOf(static_cast<size_t>(nT));
    std::vector<int32_t> members;
    std::vector<uint8_t> used(static_cast<size_t>(nP), 0);
    for (int64_t t = 0; t < nT; ++t) {
        if (!inRegion[static_cast<size_t>(t)])
            continue;
        regionOf[static_cast<size_t>(t)] = static_cast<int32_t>(members.size());
        members.push_back(static_cast<int32_t>(t));
        for (int k = 0; k < 3; ++k)
            used[static_cast<size_t>(triangles[t].Corner(k))] = 1;
    }
    // Its points in point order, each tagged with its index in the mesh.
    CObjTriMesh region;
    Unfilled<int32_t> pointOf(static_cast<size_t>(nP));
    std::vector<int32_t> source;
    for (int64_t p = 0; p < nP; ++p) {
        if (!used[static_cast<size_t>(p)])
            continue;
        pointOf[static_cast<size_t>(p)] = static_cast<int32_t>(source.size());
        source.push_back(static_cast<int32_t>(p));
    }
    region.m_vPoints.resize(source.size());
    for (size_t i = 0; i < source.size(); ++i) {
        const CORVAPt& from = mesh.m_vPoints[static_cast<size_t>(source[i])];
        CORVAPt& to = region.m_vPoints[i];
        to.x = from.x;
        to.y = from.y;
        to.z = from.z;
        to.colour = from.colour;
        to.tag = source[i];
    }
    region.m_vTriangles.reserve(members.size());
    for (int32_t t : members) {
        const CORVAMeshTri& from = triangles[t];
        CORVAMeshTri to(pointOf[static_cast<size_t>(from.i0)], pointOf[static_cast<size_t>(from.i1)],
                        pointOf[static_cast<size_t>(from.i2)]);
        to.nx = from.nx;
        to.ny = from.ny;
        to.nz = from.nz;
        region.m_vTriangles.push_back(to);
    }
    m_HalfEdges.BuildFromMesh(region);

    // Every point of the region is used, so record i is region point i.
    const CORVAMeshEdges* regionEdges = region.GetMeshEdges();
    m_vWhole.assign(source.size(), 0);
    for (size_t i = 0; i < source.size(); ++i)
        m_vWhole[i] = regionEdges->GetNumVertexTriangles(static_cast<int>(i)) ==
                      edges->GetNumVertexTriangles(source[i]);
    const double limit = SharpCosine();
    const int64_t slots = static_cast<int64_t>(members.size());
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(slots));
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t u = 0; u < slots; ++u)
        for (int s = 0; s < 3; ++s) {
            int64_t o = -1;
            Mark(m_HalfEdges.GetHalfEdge(static_cast<int>(3 * u + s))) =
                MeshEdgeMark(mesh, *edges, members[static_cast<size_t>(u)], s, limit, o);
        }
    sharp.clear();
    sharp.reserve(sharpEdges.size());
    for (int32_t i : sharpEdges)
        sharp.push_back(m_HalfEdges.GetHalfEdge(3 * regionOf[static_cast<size_t>(i / 3)] + i % 3));
    m_nMeshHalfEdges = static_cast<size_t>(3 * nT);
}

bool CVXCAM_Main::FindRingsInRegion(CObjTriMesh& mesh, std::vector<CObjPtCloud*>& rings)
{
    if (!orvena::mesh::HasValidCorners(mesh))
        return false;
    mesh.EnsureMeshEdges();
    std::vector<int32_t> sharpEdges;
    if (!ListSharpMeshEdges(mesh, sharpEdges))
        return false;
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    const CORVAMeshTri* triangles = mesh.m_vTriangles.data();
    std::vector<uint8_t> isHeld(mesh.m_vPoints.size(), 0);
    std::vector<int32_t> held;
    auto hold = [&](int32_t v) {
        if (!isHeld[static_cast<size_t>(v)]) {
            isHeld[static_cast<size_t>(v)] = 1;
            held.push_back(v);
        }
    };
    auto holdCorners = [&](const CORVAMeshTri& tri) {
        for (int k = 0; k < 3; ++k)
            hold(tri.Corner(k));
    };
    auto holdOneRings = [&](size_t from) {
        const size_t to = held.size();
        for (size_t k = from; k < to; ++k) {
            CORVAMeshTri* const* list = nullptr;
            const int count = edges->GetVertexTriangleList(held[k], list);
            for (int j = 0; j < count; ++j)
                holdCorners(*list[j]);
        }
    };
    // The pairing walks round the ends of a sharp edge and of the candidates
    // across its triangle's other edges: the corners of its triangle and of
    // the three beside it. The curves' fans add double edges round those
    // corners, and releasing a curve walks round the fans' far ends: their
    // one-rings are held as well.
    for (int32_t i : sharpEdges) {
        const int t = i / 3;
        holdCorners(triangles[t]);
        for (int s = 0; s < 3; ++s)
            if (const CORVAMeshTri* nb = edges->GetNeighbour(t, s))
                holdCorners(*nb);
    }
    if (m_bRegionOneRings)
        holdOneRings(0);
    std::vector<CHalfEdge*> sharp;
    for (int round = 0; round < RegionRounds; ++round) {
        BuildRegion(mesh, held, sharpEdges, sharp);
        m_vMissed.clear();
        if (DetectFromSharpEdges(mesh, sharp, rings))
            return true;
        // Each vertex noted, with its one-ring, held whole next time.
        const size_t before = held.size();
        for (int32_t r : m_vMissed)
            hold(m_HalfEdges.GetVertex(r)->tag);
        holdOneRings(before);
    }
    m_vWhole.clear();
    m_vMissed.clear();
    m_nMeshHalfEdges = 0;
    return false;
}

bool CVXCAM_Main::DetectFromSharpEdges(CObjTriMesh& mesh, const std::vector<CHalfEdge*>& sharp,
                                       std::vector<CObjPtCloud*>& rings)
{
    PairSharpEdges(sharp);
    if (!m_vMissed.empty())
        return false;
    std::vector<CDoubleCurve> curves;
    BuildDoubleCurves(curves);
    if (!m_vMissed.empty())
        return false;
    CompleteCurves(curves);
    if (!m_vMissed.empty())
        return false;
    BuildRings(curves, mesh, sharp, rings);
    return m_vMissed.empty();
}
