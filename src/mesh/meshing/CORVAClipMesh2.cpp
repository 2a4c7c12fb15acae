#include "mesh/meshing/CORVAClipMesh2.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAClipMesh.h"
#include "mesh/meshing/CORVAMeshPolygon.h"
#include "mesh/meshing/ClipCommandFrame.h"
#include "mesh/repair/CORVADelaunay.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"

CORVAClipMesh2::CORVAClipMesh2() = default;
CORVAClipMesh2::~CORVAClipMesh2() = default;

namespace {

// One point of a piece's outline: a vertex of the cut mesh, and where it
// lies on the crossed triangle (corner 0..2, or the edge slot of a point on
// an edge; both -1 for a curve point inside the triangle).
struct OutlinePoint {
    int32_t vertex = -1;
    int8_t corner = -1;
    int8_t slot = -1;

    bool OnEdge(int s) const { return corner >= 0 ? (corner == s || corner == (s + 1) % 3) : slot == s; }
};

// A piece of a crossed triangle: its outline, counter-clockwise about the
// triangle's normal, and its side label (0 while undivided).
struct Piece {
    std::vector<OutlinePoint> outline;
    int32_t label = 0;
};

using CrossedTriangles = std::map<int, std::vector<Piece>>;

constexpr int32_t LabelLeft = 1;
constexpr int32_t LabelRight = 2;

const float* PositionOf(const CObjTriMesh& mesh, int32_t vertex)
{
    return &mesh.m_vPoints[static_cast<size_t>(vertex)].x;
}

// The axis along which the triangle's edge `slot` runs farthest.
int DominantAxis(const CObjTriMesh& mesh, const CORVAMeshTri& tri, int slot)
{
    const float* a = PositionOf(mesh, tri.Corner(slot));
    const float* b = PositionOf(mesh, tri.Corner((slot + 1) % 3));
    int axis = 0;
    float best = -1.0f;
    for (int k = 0; k < 3; ++k) {
        const float d = std::fabs(b[k] - a[k]);
        if (d > best) {
            best = d;
            axis = k;
        }
    }
    return axis;
}

// The outline segment (i, i + 1) of the piece that lies on edge `slot` and
// holds point p between its ends along the edge's dominant axis; -1 when
// none does.
int FindSegment(const CObjTriMesh& cutMesh, const Piece& piece, int slot, int axis, const float* p)
{
    const size_t n = piece.outline.size();
    for (size_t i = 0; i < n; ++i) {
        const OutlinePoint& u = piece.outline[i];
        const OutlinePoint& v = piece.outline[(i + 1) % n];
        if (!u.OnEdge(slot) || !v.OnEdge(slot))
            continue;
        const float a = PositionOf(cutMesh, u.vertex)[axis];
        const float b = PositionOf(cutMesh, v.vertex)[axis];
        if ((p[axis] >= a && p[axis] <= b) || (p[axis] <= a && p[axis] >= b))
            return static_cast<int>(i);
    }
    return -1;
}

// The outline with a and b inserted into segments sa and sb; their new
// positions in ja and jb.
std::vector<OutlinePoint> InsertEnds(const CObjTriMesh& cutMesh, const std::vector<OutlinePoint>& outline, int axis,
                                     int sa, const OutlinePoint& a, int sb, const OutlinePoint& b, size_t& ja,
                                     size_t& jb)
{
    std::vector<OutlinePoint> out;
    out.reserve(outline.size() + 2);
    for (size_t i = 0; i < outline.size(); ++i) {
        out.push_back(outline[i]);
        const bool hasA = static_cast<int>(i) == sa;
        const bool hasB = static_cast<int>(i) == sb;
        if (hasA && hasB) {
            // Both on one segment: the one nearer to the segment's start first.
            const float start = PositionOf(cutMesh, outline[i].vertex)[axis];
            const float da = std::fabs(PositionOf(cutMesh, a.vertex)[axis] - start);
            const float db = std::fabs(PositionOf(cutMesh, b.vertex)[axis] - start);
            if (da <= db) {
                ja = out.size();
                out.push_back(a);
                jb = out.size();
                out.push_back(b);
            } else {
                jb = out.size();
                out.push_back(b);
                ja = out.size();
                out.push_back(a);
            }
        } else if (hasA) {
            ja = out.size();
            out.push_back(a);
        } else if (hasB) {
            jb = out.size();
            out.push_back(b);
        }
    }
    return out;
}

// Divides the piece of triangle T that holds both run ends on its edges
// along the run: the part left of the run's direction gets label 1, the
// right part label 2. False when no piece holds both ends.
bool DivideAlongRun(const CObjTriMesh& cutMesh, int T, std::vector<Piece>& pieces, const OutlinePoint& a,
                    const std::vector<OutlinePoint>& run, const OutlinePoint& b)
{
    const CORVAMeshTri& tri = cutMesh.m_vTriangles[static_cast<size_t>(T)];
    const int axisA = DominantAxis(cutMesh, tri, a.slot);
    const int axisB = DominantAxis(cutMesh, tri, b.slot);
    for (size_t p = 0; p < pieces.size(); ++p) {
        const int sa = FindSegment(cutMesh, pieces[p], a.slot, axisA, PositionOf(cutMesh, a.vertex));
        const int sb = FindSegment(cutMesh, pieces[p], b.slot, axisB, PositionOf(cutMesh, b.vertex));
        if (sa < 0 || sb < 0)
            continue;
        size_t ja = 0, jb = 0;
        const std::vector<OutlinePoint> o = InsertEnds(cutMesh, pieces[p].outline, axisA, sa, a, sb, b, ja, jb);
        const size_t n = o.size();
        Piece left, right;
        left.label = LabelLeft;
        right.label = LabelRight;
        left.outline.push_back(a);
        left.outline.insert(left.outline.end(), run.begin(), run.end());
        left.outline.push_back(b);
        for (size_t i = (jb + 1) % n; i != ja; i = (i + 1) % n)
            left.outline.push_back(o[i]);
        right.outline.push_back(b);
        right.outline.insert(right.outline.end(), run.rbegin(), run.rend());
        right.outline.push_back(a);
        for (size_t i = (ja + 1) % n; i != jb; i = (i + 1) % n)
            right.outline.push_back(o[i]);
        pieces[p] = std::move(left);
        pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(p) + 1, std::move(right));
        return true;
    }
    return false;
}

// Puts edge point e into the outline of the piece of T that holds it on its
// edge, without dividing anything, unless some piece already has its vertex.
bool InsertEdgePoint(const CObjTriMesh& cutMesh, int T, std::vector<Piece>& pieces, const OutlinePoint& e)
{
    for (const Piece& piece : pieces)
        for (const OutlinePoint& q : piece.outline)
            if (q.vertex == e.vertex)
                return true;
    const CORVAMeshTri& tri = cutMesh.m_vTriangles[static_cast<size_t>(T)];
    const int axis = DominantAxis(cutMesh, tri, e.slot);
    for (Piece& piece : pieces) {
        const int s = FindSegment(cutMesh, piece, e.slot, axis, PositionOf(cutMesh, e.vertex));
        if (s < 0)
            continue;
        piece.outline.insert(piece.outline.begin() + s + 1, e);
        return true;
    }
    return false;
}

std::vector<Piece>& PiecesOf(CrossedTriangles& crossed, const CObjTriMesh& mesh, int T)
{
    auto it = crossed.find(T);
    if (it != crossed.end())
        return it->second;
    const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(T)];
    Piece whole;
    for (int k = 0; k < 3; ++k)
        whole.outline.push_back(OutlinePoint{tri.Corner(k), static_cast<int8_t>(k), -1});
    return crossed.emplace(T, std::vector<Piece>{std::move(whole)}).first->second;
}

// The neighbour of t across edge slot `slot` and the edge's slot there.
bool NeighbourAcross(const CObjTriMesh& mesh, const CORVAMeshEdges& edges, int t, int slot, int& neighbour,
                     int& neighbourSlot)
{
    const int n = edges.GetNeighbourIndex(t, slot);
    if (n < 0)
        return false;
    const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
    const int k = mesh.m_vTriangles[static_cast<size_t>(n)].EdgeSlot(tri.Corner(slot), tri.Corner((slot + 1) % 3));
    if (k < 0)
        return false;
    neighbour = n;
    neighbourSlot = k;
    return true;
}

void GeometricNormal(const CObjTriMesh& mesh, const CORVAMeshTri& tri, float* normal)
{
    const float* a = PositionOf(mesh, tri.i0);
    const float* b = PositionOf(mesh, tri.i1);
    const float* c = PositionOf(mesh, tri.i2);
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    normal[0] = u[1] * v[2] - u[2] * v[1];
    normal[1] = u[2] * v[0] - u[0] * v[2];
    normal[2] = u[0] * v[1] - u[1] * v[0];
    const float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    if (length > 0.0f)
        for (int k = 0; k < 3; ++k)
            normal[k] /= length;
}

// Restores the curve's tags on every path out of the cut.
struct TagRestore {
    CObjPtCloud& curve;
    std::vector<int32_t> saved;
    ~TagRestore()
    {
        for (size_t i = 0; i < saved.size(); ++i)
            curve.m_vPoints[i].tag = saved[i];
    }
};

}   // namespace

int CORVAClipMesh2::CutMeshAlongCurve(CObjTriMesh& mesh, CObjPtCloud& curve, bool closed, CObjTriMesh& cutMesh)
{
    size_t n = curve.m_vPoints.size();
    // A closed curve that repeats its first point at the end runs once round.
    if (closed && n > 2) {
        const CORVAPt& first = curve.m_vPoints.front();
        const CORVAPt& last = curve.m_vPoints.back();
        if (first.x == last.x && first.y == last.y && first.z == last.z && first.tag == last.tag)
            --n;
    }
    if (n < 2 || !orvena::mesh::HasValidCorners(mesh))
        return -1;
    const CORVAMeshEdges* edges = orvena::mesh::EnsureAdjacency(mesh);
    if (edges == nullptr)
        return -1;
    const int numTriangles = mesh.GetNumTriangles();

    TagRestore restore{curve, {}};
    restore.saved.reserve(n);
    for (CORVAPt& p : curve.m_vPoints) {
        restore.saved.push_back(p.tag);
        p.tag = -1;
    }
    const std::vector<int32_t> saved(restore.saved.begin(), restore.saved.begin() + static_cast<std::ptrdiff_t>(n));
    for (int32_t tag : saved)
        if (tag >= 3 * numTriangles)
            return -1;

    std::vector<size_t> anchors;
    for (size_t i = 0; i < n; ++i)
        if (saved[i] >= 0)
            anchors.push_back(i);
    if (closed ? anchors.size() < 2 : (saved.front() < 0 || saved[n - 1] < 0))
        return -1;

    cutMesh = mesh;
    for (CORVAMeshTri& tri : cutMesh.m_vTriangles)
        tri.tag = 0;
    // One new vertex per curve point, made when first met; the curve's tags
    // hold their indices during the cut.
    const auto vertexOf = [&](size_t i) {
        CORVAPt& p = curve.m_vPoints[i];
        if (p.tag < 0) {
            p.tag = cutMesh.GetNumPoints();
            CORVAPt copy = p;
            copy.tag = 0;
            cutMesh.m_vPoints.push_back(copy);
        }
        return p.tag;
    };

    CrossedTriangles crossed;
    // Edge locations of the anchors in the triangles their runs use, for the
    // pass that puts every edge point into both triangles of its edge.
    std::vector<std::pair<size_t, int32_t>> anchorEdges;
    const size_t runs = closed ? anchors.size() : anchors.size() - 1;
    for (size_t r = 0; r < runs; ++r) {
        const size_t ia = anchors[r];
        const size_t ib = anchors[(r + 1) % anchors.size()];
        int32_t tagA = saved[ia], tagB = saved[ib];
        int T = CORVAClipMesh::FindCommonTriangle(mesh, tagA, tagB);
        if (T < 0)
            return -1;
        std::vector<size_t> between;
        for (size_t i = (ia + 1) % n; i != ib; i = (i + 1) % n)
            between.push_back(i);
        if (tagA == tagB) {
            // Both ends on one edge: the run lies on the side of the edge
            // where the curve goes on.
            if (between.empty())
                return -1;
            int N = -1, slotN = -1;
            if (NeighbourAcross(mesh, *edges, T, tagA % 3, N, slotN)) {
                const float* q = &curve.m_vPoints[between.front()].x;
                const auto distanceTo = [&](int t) {
                    const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
                    float closest[3];
                    int location = 0;
                    return m_MathCore.DistancePointTriangle(q, PositionOf(mesh, tri.i0), PositionOf(mesh, tri.i1),
                                                            PositionOf(mesh, tri.i2), closest, &location);
                };
                if (distanceTo(N) < distanceTo(T)) {
                    T = N;
                    tagA = tagB = 3 * N + slotN;
                }
            }
        }
        const OutlinePoint a{vertexOf(ia), -1, static_cast<int8_t>(tagA % 3)};
        std::vector<OutlinePoint> run;
        run.reserve(between.size());
        for (size_t i : between)
            run.push_back(OutlinePoint{vertexOf(i), -1, -1});
        const OutlinePoint b{vertexOf(ib), -1, static_cast<int8_t>(tagB % 3)};
        if (a.vertex == b.vertex)
            return -1;
        if (!DivideAlongRun(cutMesh, T, PiecesOf(crossed, mesh, T), a, run, b))
            return -1;
        anchorEdges.emplace_back(ia, tagA);
        anchorEdges.emplace_back(ib, tagB);
    }

    // Every edge point belongs to both triangles of its edge: the triangle
    // across an open curve's end, or across a pocket that leaves and enters
    // one edge, takes it into its outline so that the cut mesh stays closed
    // there.
    for (const auto& [i, tag] : anchorEdges) {
        int N = -1, slotN = -1;
        if (!NeighbourAcross(mesh, *edges, tag / 3, tag % 3, N, slotN))
            continue;
        const OutlinePoint e{curve.m_vPoints[i].tag, -1, static_cast<int8_t>(slotN)};
        if (!InsertEdgePoint(cutMesh, N, PiecesOf(crossed, mesh, N), e))
            return -1;
    }

    // Each piece triangulated in its triangle's plane, improved by flips and
    // appended with the triangle's normal and the piece's label.
    std::vector<CORVAMeshTri> added;
    CORVAMeshPolygon polygonMesher;
    static_cast<CORVABase&>(polygonMesher) = *this;
    CORVADelaunay delaunay;
    static_cast<CORVABase&>(delaunay) = *this;
    for (auto& [T, pieces] : crossed) {
        CORVAMeshTri& source = cutMesh.m_vTriangles[static_cast<size_t>(T)];
        float plane[3];
        GeometricNormal(cutMesh, source, plane);
        const float normal[3] = {source.nx, source.ny, source.nz};
        const bool hasNormal = normal[0] != 0.0f || normal[1] != 0.0f || normal[2] != 0.0f;
        for (const Piece& piece : pieces) {
            CObjPtCloud polygon;
            for (const OutlinePoint& q : piece.outline) {
                CORVAPt p = cutMesh.m_vPoints[static_cast<size_t>(q.vertex)];
                p.tag = q.vertex;
                polygon.m_vPoints.push_back(p);
            }
            CObjTriMesh pieceMesh;
            if (polygonMesher.TriangulatePolygon(polygon, pieceMesh, plane) != 0)
                return -1;
            if (pieceMesh.GetNumTriangles() > 1 && delaunay.FlipToDelaunay(pieceMesh, 0, pieceMesh) < 0)
                return -1;
            for (const CORVAMeshTri& t : pieceMesh.m_vTriangles) {
                CORVAMeshTri tri(pieceMesh.m_vPoints[static_cast<size_t>(t.i0)].tag,
                                 pieceMesh.m_vPoints[static_cast<size_t>(t.i1)].tag,
                                 pieceMesh.m_vPoints[static_cast<size_t>(t.i2)].tag);
                tri.nx = hasNormal ? normal[0] : plane[0];
                tri.ny = hasNormal ? normal[1] : plane[1];
                tri.nz = hasNormal ? normal[2] : plane[2];
                tri.tag = piece.label;
                added.push_back(tri);
            }
        }
        source.tag = -1;
    }
    cutMesh.m_vTriangles.insert(cutMesh.m_vTriangles.end(), added.begin(), added.end());
    cutMesh.DeleteMeshEdges();
    cutMesh.PurgeDeletedTriangles();
    return 0;
}

int CORVAClipMesh2::SplitByRegionGrowing(CObjTriMesh& cutMesh, CObjTriMesh& inner, CObjTriMesh& outer)
{
    CORVAClipMesh first;
    static_cast<CORVABase&>(first) = *this;
    return first.SplitByRegionGrowing(cutMesh, inner, outer);
}

int CORVAClipMesh2::RemoveHandles(CObjTriMesh& mesh, const CObjPtCloud& loop)
{
    CORVAClipMesh first;
    static_cast<CORVABase&>(first) = *this;
    return first.RemoveHandles(mesh, loop);
}

int CORVAClipMesh2::ClipMeshWithCurve(CObjTriMesh& mesh, const CObjPtCloud& curve, bool closed, CObjTriMesh& inner,
                                      CObjTriMesh& outer)
{
    ScopedStopwatch stopwatch(m_pMonitor, "Splitting");
    m_Scratch.m_vPoints = curve.m_vPoints;
    if (!orvena::mesh::HasValidCorners(mesh) || orvena::mesh::EnsureAdjacency(mesh) == nullptr) {
        stopwatch.Cancel();
        return -1;
    }
    CObjTriMesh cutMesh;
    cutMesh.m_vTriangles.reserve(mesh.m_vTriangles.size() + 2 * m_Scratch.m_vPoints.size());
    cutMesh.m_vPoints.reserve(mesh.m_vPoints.size() + m_Scratch.m_vPoints.size());
    if (CutMeshAlongCurve(mesh, m_Scratch, closed, cutMesh) != 0 || SplitByRegionGrowing(cutMesh, inner, outer) != 0) {
        stopwatch.Cancel();
        return -1;
    }
    inner.ComputeBoundingBox();
    outer.ComputeBoundingBox();
    return 0;
}

void CORVAClipMesh2::OnClipMeshWithCurve(CORVAObject* meshObject, const std::vector<CORVAObject*>& curves)
{
    orvena::platform::KeepOldDataRequest request{"Clip Mesh With Curve", orvena::document::KeepOldDataPreset(*this)};
    if (!orvena::platform::AskKeepOldData(request))
        return;
    auto* mesh = dynamic_cast<CObjTriMesh*>(meshObject);
    if (mesh == nullptr)
        return;
    orvena::mesh::RunClipCommand(*this, *mesh, curves, request.keepOldData != 0,
                                 [&](const CORVAObject& curveObject, CObjTriMesh& in, CObjTriMesh& out) {
                                     const auto* curve = dynamic_cast<const CObjPtCloud*>(&curveObject);
                                     if (curve == nullptr)
                                         return -1;
                                     const bool closed = (curve->m_cDrawFlags & CObjPtCloud::drawClosed) != 0;
                                     return ClipMeshWithCurve(*mesh, *curve, closed, in, out);
                                 });
}
