// Joining of the pieces of a local remeshing: the clipped element surfaces
// and the cut connector lie side by side with open borders facing each other
// across narrow gaps. Up to two bridges of two triangles each are laid across
// every gap, so that what remains between two loops is two separate holes,
// which the best-weight hole filler then closes.

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/repair/CORVAFillHole2.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"

namespace {

// Loops of this many points or fewer are slivers left by the clipping, not
// borders of a piece.
constexpr int SmallLoopPoints = 20;
// A bridge triangle folding back against the border triangle by more than
// this (the float nearest 2π/3) is rejected.
constexpr float MaxBridgeFoldAngle = 2.0943952f;
constexpr int32_t HoleTriangulationParameter = 400;

// The mesh vertex a border loop point stands for: corner (tag mod 3) of
// triangle (tag div 3).
int32_t LoopPointVertex(const CObjTriMesh& mesh, const CORVAPt& point)
{
    const int32_t triangle = point.tag / 3;
    if (point.tag < 0 || triangle >= mesh.GetNumTriangles())
        return -1;
    return mesh.m_vTriangles[static_cast<size_t>(triangle)].Corner(point.tag % 3);
}

void DeleteLoops(std::vector<CObjPtCloud*>& loops)
{
    for (CObjPtCloud* loop : loops)
        delete loop;
    loops.clear();
}

}   // namespace

float CTovak_GlueTool::FindNearestLoopPoint(const CORVAPt& point, const CObjPtCloud& loop, int& index)
{
    float best = 0.0f;
    index = -1;
    for (int i = 0; i < loop.GetNumPoints(); ++i) {
        const CORVAPt& q = loop.m_vPoints[static_cast<size_t>(i)];
        const float dx = q.x - point.x, dy = q.y - point.y, dz = q.z - point.z;
        const float d2 = std::max(0.0f, dx * dx + dy * dy + dz * dz);
        if (index < 0 || d2 < best) {
            best = d2;
            index = i;
        }
    }
    return std::sqrt(best);
}

float CTovak_GlueTool::MeanLoopDistance(const CObjPtCloud& loopP, const CObjPtCloud& loopQ)
{
    if (loopP.GetNumPoints() == 0 || loopQ.GetNumPoints() == 0)
        return 0.0f;
    float sum = 0.0f;
    int index = -1;
    for (const CORVAPt& point : loopP.m_vPoints)
        sum += FindNearestLoopPoint(point, loopQ, index);
    return sum / static_cast<float>(loopP.GetNumPoints());
}

void CTovak_GlueTool::DropSmallLoops(std::vector<CObjPtCloud*>& loops)
{
    std::vector<CObjPtCloud*> kept;
    kept.reserve(loops.size());
    for (CObjPtCloud* loop : loops) {
        if (loop && loop->GetNumPoints() > SmallLoopPoints)
            kept.push_back(loop);
        else
            delete loop;
    }
    loops.swap(kept);
}

void CTovak_GlueTool::OrderBorderLoops(std::vector<CObjPtCloud*>& loops)
{
    // The loops come in the order of their triangles: the united elements'
    // loops first, then the connector piece's two borders. Pair each element
    // loop with the connector border nearest to it.
    if (loops.size() == 3) {
        std::swap(loops[1], loops[2]);
    } else if (loops.size() == 4) {
        std::swap(loops[1], loops[3]);
        if (MeanLoopDistance(*loops[0], *loops[1]) > MeanLoopDistance(*loops[0], *loops[2]))
            std::swap(loops[1], loops[2]);
    }
}

int CTovak_GlueTool::FindLoopBridges(CObjTriMesh& mesh, CObjPtCloud& loopP, CObjPtCloud& loopQ,
                                     std::vector<CORVAPt*>& bridge)
{
    const int nP = loopP.GetNumPoints(), nQ = loopQ.GetNumPoints();
    if (nP == 0 || nQ == 0)
        return -1;

    // Best qualifying edge among the edges first + k (k < count) of P; -1
    // when none qualifies. ja and jb of the best edge come back.
    auto bestEdge = [&](int first, int count, int& bestJa, int& bestJb) {
        int best = -1;
        float bestScore = 0.0f;
        for (int k = 0; k < count; ++k) {
            const int i = (first + k) % nP;
            CORVAPt& a = loopP.m_vPoints[static_cast<size_t>(i)];
            CORVAPt& a2 = loopP.m_vPoints[static_cast<size_t>((i + 1) % nP)];
            const int32_t borderTriangle = a.tag / 3;
            if (a.tag < 0 || borderTriangle >= mesh.GetNumTriangles())
                continue;
            int ja = -1, jb = -1;
            const float da = FindNearestLoopPoint(a, loopQ, ja);
            const float db = FindNearestLoopPoint(a2, loopQ, jb);
            // The two loops must run against each other across the gap.
            if ((nQ - jb + ja) % nQ != 1)
                continue;
            float n[3], m[3];
            mesh.ComputeTriangleNormalAt(borderTriangle, n);
            mesh.ComputeNormalOfPoints(a2, a, loopQ.m_vPoints[static_cast<size_t>(jb)], m);
            if (m_MathCore.AngleBetweenVectors(m, n) > MaxBridgeFoldAngle)
                continue;
            const float score = std::max(da, db);
            if (best < 0 || score < bestScore) {
                best = i;
                bestScore = score;
                bestJa = ja;
                bestJb = jb;
            }
        }
        return best;
    };
    auto appendBridge = [&](int i, int ja, int jb) {
        CORVAPt* a = &loopP.m_vPoints[static_cast<size_t>(i)];
        CORVAPt* a2 = &loopP.m_vPoints[static_cast<size_t>((i + 1) % nP)];
        CORVAPt* qa = &loopQ.m_vPoints[static_cast<size_t>(ja)];
        CORVAPt* qb = &loopQ.m_vPoints[static_cast<size_t>(jb)];
        bridge.insert(bridge.end(), {a, qa, qb, a2, a, qb});
    };

    int ja = -1, jb = -1;
    const int first = bestEdge(0, nP, ja, jb);
    if (first < 0)
        return -1;
    appendBridge(first, ja, jb);

    // The second bridge from the half of P opposite the first.
    const int h = nP / 2;
    if (h == 0)
        return 0;
    const int second = bestEdge(first + h / 2, h, ja, jb);
    if (second >= 0)
        appendBridge(second, ja, jb);
    return 0;
}

namespace {

// Turns the bridge list's triples into triangles of the mesh; false, nothing
// added, when a point names no vertex of the mesh.
bool AddBridgeTriangles(CObjTriMesh& mesh, const std::vector<CORVAPt*>& bridge)
{
    std::vector<CORVAMeshTri> added;
    added.reserve(bridge.size() / 3);
    for (size_t k = 0; k + 2 < bridge.size(); k += 3) {
        const int32_t v0 = LoopPointVertex(mesh, *bridge[k]);
        const int32_t v1 = LoopPointVertex(mesh, *bridge[k + 1]);
        const int32_t v2 = LoopPointVertex(mesh, *bridge[k + 2]);
        if (v0 < 0 || v1 < 0 || v2 < 0)
            return false;
        added.emplace_back(v0, v1, v2);
    }
    for (const CORVAMeshTri& triangle : added) {
        mesh.m_vTriangles.push_back(triangle);
        float normal[3];
        const int index = mesh.GetNumTriangles() - 1;
        mesh.ComputeTriangleNormalAt(index, normal);
        CORVAMeshTri& stored = mesh.m_vTriangles.back();
        stored.nx = normal[0];
        stored.ny = normal[1];
        stored.nz = normal[2];
        stored.tag = 0;
    }
    return true;
}

}   // namespace

int CTovak_GlueTool::BridgeTwoBorders(CObjTriMesh& mesh, const std::vector<CObjPtCloud*>& loops)
{
    if (loops.size() < 2)
        return -1;
    std::vector<CORVAPt*> bridge;
    if (FindLoopBridges(mesh, *loops[1], *loops[0], bridge) < 0)
        return -1;
    return AddBridgeTriangles(mesh, bridge) ? 0 : -1;
}

int CTovak_GlueTool::BridgeThreeBorders(CObjTriMesh& mesh, const std::vector<CObjPtCloud*>& loops)
{
    if (loops.size() < 3)
        return -1;
    std::vector<CORVAPt*> bridge;
    if (FindLoopBridges(mesh, *loops[1], *loops[0], bridge) < 0 ||
        FindLoopBridges(mesh, *loops[1], *loops[2], bridge) < 0)
        return -1;
    return AddBridgeTriangles(mesh, bridge) ? 0 : -1;
}

int CTovak_GlueTool::BridgeFourBorders(CObjTriMesh& mesh, const std::vector<CObjPtCloud*>& loops)
{
    if (loops.size() < 4)
        return -1;
    std::vector<CORVAPt*> bridge;
    if (FindLoopBridges(mesh, *loops[1], *loops[0], bridge) < 0 ||
        FindLoopBridges(mesh, *loops[2], *loops[3], bridge) < 0)
        return -1;
    return AddBridgeTriangles(mesh, bridge) ? 0 : -1;
}

int CTovak_GlueTool::JoinAndCloseBorders(CObjTriMesh& meshA, CObjTriMesh* meshB, CObjTriMesh& piece,
                                         CObjTriMesh& result)
{
    if (&result != &meshA)
        result = meshA;
    result.AppendMesh(piece);
    if (meshB)
        result.AppendMesh(*meshB);
    result.ComputeBoundingBox();
    result.RebuildMeshEdges();

    CORVAMeshFunc meshFunc;
    std::vector<CObjPtCloud*> loops;
    meshFunc.GetMeshBoundaries(result, loops, -1);
    DropSmallLoops(loops);
    if (!meshB)
        OrderBorderLoops(loops);

    int bridged = -1;
    switch (loops.size()) {
    case 2:
        bridged = BridgeTwoBorders(result, loops);
        break;
    case 3:
        bridged = BridgeThreeBorders(result, loops);
        break;
    case 4:
        bridged = BridgeFourBorders(result, loops);
        break;
    default:
        break;
    }
    if (m_pMonitor) {
        // This line is the joining's only report: it goes out even while the
        // caller has muted the log.
        const bool previous = m_pMonitor->m_bLogging.exchange(true);
        m_pMonitor->LogFormat("%d borders, result %d\n", static_cast<int>(loops.size()), bridged);
        m_pMonitor->m_bLogging = previous;
    }
    DeleteLoops(loops);
    if (bridged < 0)
        return -1;

    result.DeleteMeshEdges();
    result.DeleteMeshGrid();
    result.m_bCenterValid = 0;
    result.m_fAverageEdgeLength = -1.0f;
    result.m_fMinEdgeLength = -1.0f;

    CORVAFillHole2 filler;
    filler.SplitStepDivisor = HoleTriangulationParameter;
    const int holes = filler.FindHoles(result);
    for (int i = 0; i < holes; ++i) {
        if (filler.FillOneHole(i, -1, 1) < 0)
            return -1;
    }
    return 0;
}
