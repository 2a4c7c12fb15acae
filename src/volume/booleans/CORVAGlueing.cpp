/*
 * Joins two meshes along their intersection curves, either as a plain union or by joining one
 * piece of B, the connector, to one or two pieces of A, the crowns. The stages hand data on
 * through inherited members: the intersection fills points and curves, the split turns them into
 * the parts of A and B. IntersectAndGetCurves has to run before GlueParts, which takes indices
 * into the curves it returned and works on the result mesh given there, so that mesh must outlive
 * both calls. GlueParts discards the other curves, so another choice needs a new intersection.
 */
#include "volume/booleans/CORVAGlueing.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/grids/CORVAMeshGrid.h"

namespace {

// Ordering the two vertices makes the key independent of the edge's direction: (7, 3) and (3, 7)
// give the same key. It has to match the form of the keys in m_PointMap, or KeepCurves would erase
// nothing.
CORVAIntersection::PointKey KeyOf(const CORVAIntersection::IntersectionPoint& p)
{
    return CORVAIntersection::PointKey{p.edgeMesh, std::min(p.firstVertex, p.secondVertex),
                                       std::max(p.firstVertex, p.secondVertex), p.triangle};
}

struct Box {
    float lo[3];
    float hi[3];
};

Box BoxOf(const CObjTriMesh& mesh)
{
    Box b;
    mesh.GetBoundingBox(b.lo[0], b.hi[0], b.lo[1], b.hi[1], b.lo[2], b.hi[2]);
    return b;
}

// The adjacency table is rebuilt first because the triangles may have changed since the last one.
// A negative entry marks a side without a neighbour.
bool HasOpenEdge(CObjTriMesh& mesh)
{
    const CORVAMeshEdges* edges = mesh.RebuildMeshEdges();
    return std::any_of(edges->m_vNeighbours.begin(), edges->m_vNeighbours.end(), [](int32_t n) { return n < 0; });
}

}   // namespace

CORVAGlueing::CORVAGlueing() = default;

CORVAGlueing::~CORVAGlueing() = default;

void CORVAGlueing::MergeAlongIntersection(CObjTriMesh& result, const CObjTriMesh& a, const CObjTriMesh& b)
{
    SetInputMeshes(a, b, result);
    if (ComputeIntersection() != 0)
        return;
    if (SplitAndClassify(1) != 0)
        return;
    // Without a curve nothing was cut, so whole meshes are classified instead of pieces.
    if (m_vCurvesA.empty())
        ClassifyNonIntersecting();
    AssembleResult(ModeUnion);
}

int CORVAGlueing::IntersectAndGetCurves(const CObjTriMesh& a, const CObjTriMesh& b, CObjTriMesh& result,
                                        std::vector<CObjPtCloud>& curves)
{
    SetInputMeshes(a, b, result);
    if (ComputeIntersection() != 0)
        return -1;
    // Entry k matches m_vCurvesA[k], so the caller can pass k to GlueParts. If the intersection
    // fails, curves keeps its old content.
    curves.resize(m_vCurvesA.size());
    for (size_t k = 0; k < m_vCurvesA.size(); ++k) {
        CObjPtCloud& cloud = curves[k];
        cloud.Clear();
        cloud.ReservePoints(static_cast<int>(m_vCurvesA[k].size()));
        for (const int32_t index : m_vCurvesA[k]) {
            const IntersectionPoint& ip = m_vPoints[static_cast<size_t>(index)];
            CORVAPt p;
            p.x = ip.x;
            p.y = ip.y;
            p.z = ip.z;
            cloud.AddPoint(p);
        }
        cloud.ComputeBoundingBox();
    }
    return 0;
}

// Reduces the curves to i and j, in that order: i = 4, j = 2 makes old curve 4 the new 0 and old
// curve 2 the new 1. Points of dropped curves leave the map, but m_vPoints keeps its length, so
// the indices in the kept curves stay valid. Indices out of range are ignored.
int CORVAGlueing::KeepCurves(int i, int j)
{
    const int count = static_cast<int>(m_vCurvesA.size());
    for (int c = 0; c < count; ++c) {
        if (c == i || c == j)
            continue;
        for (const int32_t index : m_vCurvesA[static_cast<size_t>(c)])
            m_PointMap.erase(KeyOf(m_vPoints[static_cast<size_t>(index)]));
    }
    std::vector<Curve> kept;
    if (i >= 0 && i < count)
        kept.push_back(std::move(m_vCurvesA[static_cast<size_t>(i)]));
    if (j >= 0 && j < count && j != i)
        kept.push_back(std::move(m_vCurvesA[static_cast<size_t>(j)]));
    m_vCurvesA = std::move(kept);
    return 0;
}

// With j = -1 the cut follows curve i alone. The curves are reduced before the split, so that only
// the chosen ones cut. The open-edge check and the reduction work on *m_pResult; output receives
// parts[0] and is written only on success.
int CORVAGlueing::GlueParts(int i, int j, CObjTriMesh& output)
{
    const int count = static_cast<int>(m_vCurvesA.size());
    // A curve named twice would cut along itself; one that does not exist
    // would leave the connector whole.
    if (i < 0 || i >= count || j < -1 || j >= count || j == i || !m_pResult) {
        m_pMonitor->LogFormat("Glue parts: no curves %d and %d among %d\n", i, j, count);
        return -1;
    }
    KeepCurves(i, j);
    if (SplitAndClassify(0) != 0)
        return -1;

    std::vector<CObjTriMesh*> parts;
    SelectConnectorPart(parts);
    if (parts.empty())
        return -1;
    if (FindCrownParts(parts) != 0)
        return -1;

    const Box old = BoxOf(m_WorkMeshA);
    Box crowns = BoxOf(*parts[1]);
    for (size_t k = 2; k < parts.size(); ++k) {
        const Box b = BoxOf(*parts[k]);
        for (int a = 0; a < 3; ++a) {
            crowns.lo[a] = std::min(crowns.lo[a], b.lo[a]);
            crowns.hi[a] = std::max(crowns.hi[a], b.hi[a]);
        }
    }
    const auto logBox = [this](const char* format, const Box& b) {
        m_pMonitor->LogFormat(format, static_cast<double>(b.lo[0]), static_cast<double>(b.hi[0]),
                              static_cast<double>(b.lo[1]), static_cast<double>(b.hi[1]), static_cast<double>(b.lo[2]),
                              static_cast<double>(b.hi[2]));
    };
    logBox("old BBox: [%.2f,%.2f] x [%.2f,%.2f] x [%.2f,%.2f]\n", old);
    logBox("new BBox: [%.2f,%.2f] x [%.2f,%.2f] x [%.2f,%.2f]\n", crowns);
    // The chosen crowns must together still span A's box. If A reaches from 0 to 10 on an axis and
    // the crowns only from 0 to 4, the missing 6 is compared with BoxTolerance.
    for (int a = 0; a < 3; ++a)
        if (crowns.lo[a] - old.lo[a] > BoxTolerance || old.hi[a] - crowns.hi[a] > BoxTolerance) {
            m_pMonitor->Log("Error: new bbox to small (plausibility test)!\n");
            return -1;
        }

    ReshiftNearCurves(parts, std::vector<bool>(parts.size(), false));
    CObjTriMesh& result = *m_pResult;
    if (HasOpenEdge(result)) {
        m_pMonitor->Log("Found open edge!\n");
        return -1;
    }
    if (ReduceIntersectionArea() != 0)
        return -1;
    result.ComputeBoundingBox();
    output = *parts[0];
    return 0;
}

// Picks the piece of B with the most border triangles outside A. Each border centroid is joined by
// a segment to a point beyond both boxes, and the crossings with A are counted. parts stays empty
// only when B has no pieces.
int CORVAGlueing::SelectConnectorPart(std::vector<CObjTriMesh*>& parts)
{
    ScopedStopwatch watch(m_pMonitor, "Connector part classification");
    parts.clear();
    m_WorkMeshA.ComputeBoundingBox();
    m_WorkMeshB.ComputeBoundingBox();
    const Box a = BoxOf(m_WorkMeshA);
    const Box b = BoxOf(m_WorkMeshB);
    float far[3];
    far[0] = std::min(a.lo[0], b.lo[0]) - 1.0f;
    for (int k = 1; k < 3; ++k)
        far[k] = 0.5f * (std::min(a.lo[k], b.lo[k]) + std::max(a.hi[k], b.hi[k]));

    // The cut added triangles: the grid and the edge length are those of
    // the mesh as it is now.
    for (CORVAMeshTri& t : m_WorkMeshA.m_vTriangles)
        t.tag = 0;
    m_WorkMeshA.ComputeAverageEdgeLength();
    m_WorkMeshA.DeleteMeshGrid();
    CORVAMeshGrid* grid = m_WorkMeshA.BuildMeshGrid(m_WorkMeshA.m_fAverageEdgeLength);

    int best = -1;
    CObjTriMesh* chosen = nullptr;
    std::vector<CORVAMeshTri*> hits;
    std::vector<int32_t> locations;
    std::vector<float> points;
    for (size_t k = 0; k < m_vPartsB.size(); ++k) {
        CObjTriMesh& piece = m_vPartsB[k];
        piece.EnsureMeshEdges();
        const CORVAMeshEdges* edges = piece.GetMeshEdges();
        int border = 0, outside = 0;
        const int nTriangles = piece.GetNumTriangles();
        for (int t = 0; t < nTriangles; ++t) {
            if (edges->GetNeighbourIndex(t, 0) >= 0 && edges->GetNeighbourIndex(t, 1) >= 0 &&
                edges->GetNeighbourIndex(t, 2) >= 0)
                continue;
            ++border;
            const CORVAMeshTri& tri = piece.m_vTriangles[static_cast<size_t>(t)];
            float centroid[3];
            for (int d = 0; d < 3; ++d)
                centroid[d] = 0.0f;
            for (int c = 0; c < 3; ++c) {
                const CORVAPt& p = piece.m_vPoints[static_cast<size_t>(tri.Corner(c))];
                centroid[0] += p.x / 3.0f;
                centroid[1] += p.y / 3.0f;
                centroid[2] += p.z / 3.0f;
            }
            hits.clear();
            locations.clear();
            points.clear();
            if (grid)
                grid->IntersectSegment(centroid, far, hits, locations, points);
            // An even count means outside: 0 crossings, or 2 when the segment passes through A.
            // From inside a closed A it leaves once, which is odd.
            if (hits.size() % 2 == 0)
                ++outside;
        }
        m_pMonitor->LogFormat("Connector part %d: %d/%d neighbors outside\n", static_cast<int>(k), outside, border);
        // Ties keep the earlier piece, and the start value -1 lets even a piece with 0 outside be
        // chosen.
        if (outside > best) {
            best = outside;
            chosen = &piece;
        }
    }
    if (chosen)
        parts.push_back(chosen);
    watch.Stop();
    return 0;
}

// Takes one tagged edge from each of up to two border loops of the connector and appends the
// pieces of A that contain it. This needs the same curve point to carry the same tag in the pieces
// of both meshes.
int CORVAGlueing::FindCrownParts(std::vector<CObjTriMesh*>& parts)
{
    if (parts.empty())
        return -1;
    CObjTriMesh& connector = *parts[0];
    connector.EnsureMeshEdges();
    std::vector<CObjPtCloud*> loops;
    CORVAMeshFunc func;
    func.GetMeshBoundaries(connector, loops, 0);
    std::vector<std::pair<int32_t, int32_t>> edges;   // (a, c): tags along the connector's border
    for (const CObjPtCloud* loop : loops) {
        if (edges.size() == 2)
            break;
        for (const CORVAPt& p : loop->m_vPoints) {
            // The tag packs triangle and corner: 14 means triangle 4, corner 2, and the edge runs
            // on to corner 0.
            const int32_t code = p.tag;
            if (code < 0 || code / 3 >= connector.GetNumTriangles())
                continue;
            const CORVAMeshTri& tri = connector.m_vTriangles[static_cast<size_t>(code / 3)];
            const int32_t a = connector.m_vPoints[static_cast<size_t>(tri.Corner(code % 3))].tag;
            const int32_t c = connector.m_vPoints[static_cast<size_t>(tri.Corner((code % 3 + 1) % 3))].tag;
            if (a >= 0 && c >= 0) {
                edges.emplace_back(a, c);
                break;
            }
        }
    }
    // The loops belong to this method and are deleted before the early return below.
    for (CObjPtCloud* loop : loops)
        delete loop;
    if (edges.empty())
        return -1;

    int appended = 0;
    for (CObjTriMesh& piece : m_vPartsA) {
        bool meets = false;
        for (const CORVAMeshTri& tri : piece.m_vTriangles) {
            for (int s = 0; s < 3 && !meets; ++s) {
                const int32_t from = piece.m_vPoints[static_cast<size_t>(tri.Corner(s))].tag;
                const int32_t to = piece.m_vPoints[static_cast<size_t>(tri.Corner((s + 1) % 3))].tag;
                if (from < 0 || to < 0)
                    continue;
                // Neighbouring triangles run along a shared edge in opposite directions, so the
                // connector's edge 12 to 13 is matched by 13 to 12 in a crown.
                for (const auto& [a, c] : edges)
                    if (from == c && to == a)
                        meets = true;
            }
            if (meets)
                break;
        }
        if (meets) {
            parts.push_back(&piece);
            ++appended;
        }
    }
    m_pMonitor->LogFormat("%d/%d crown parts\n", appended, static_cast<int>(m_vPartsA.size()));
    // One piece can meet both curves, so 1 is as valid as 2. On failure parts may already hold
    // appended pieces.
    return appended == 1 || appended == 2 ? 0 : -1;
}

// For each vertex whose tag is not -1, collects the next corner in every triangle around it. A
// repeat means two triangles use the same directed edge: (5,8,9) and (5,8,2) both give 8 at vertex
// 5 and fail, while (5,8,9) and (5,2,8) give 8 and 2 and pass.
int CORVAGlueing::TriangleOrientationTest()
{
    if (!m_pResult)
        return -1;
    CObjTriMesh& result = *m_pResult;
    const CORVAMeshEdges* edges = result.RebuildMeshEdges();
    const int nPoints = result.GetNumPoints();
    std::vector<int32_t> following;
    for (int v = 0; v < nPoints; ++v) {
        if (result.m_vPoints[static_cast<size_t>(v)].tag == -1)
            continue;
        CORVAMeshTri* const* around = nullptr;
        const int n = edges->GetVertexTriangleList(v, around);
        following.clear();
        for (int k = 0; k < n; ++k) {
            const CORVAMeshTri& t = *around[k];
            for (int c = 0; c < 3; ++c)
                if (t.Corner(c) == v) {
                    following.push_back(t.Corner((c + 1) % 3));
                    break;
                }
        }
        std::sort(following.begin(), following.end());
        if (std::adjacent_find(following.begin(), following.end()) != following.end()) {
            m_pMonitor->Log("Triangle orientation test: failed!\n");
            return -1;
        }
    }
    return 0;
}
