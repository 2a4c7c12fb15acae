/*
 * Searches the vertex graph of a mesh for the cheapest chain of edges between two surface points.
 * Initialize has to run first: it turns curvature or colour into vertex costs and copies
 * neighbours and positions into flat arrays for the search loop. FindPath runs from the to point
 * back to the from point, so that following the parent links from the goal yields the curve in
 * from-to order. Marks stay in the vertex states after a search; the list of touched vertices lets
 * ResetSearch, called by the user or by the next search, undo just those.
 */
#include "analysis/curves/CORVACalcAStar.h"

#include <algorithm>
#include <cmath>

#include "core/CORVAMonitor.h"
#include "mesh/resolution/VertexCurvature.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace {

// Single-precision distance as the weights use it: the squares summed in
// order, a negative sum taken as 0.
float Distance(float ax, float ay, float az, float bx, float by, float bz)
{
    const float dx = bx - ax, dy = by - ay, dz = bz - az;
    float sum = dx * dx + dy * dy + dz * dz;
    if (sum < 0.0f)
        sum = 0.0f;
    return std::sqrt(sum);
}

// Darkness² / 8192 of a colour 0x00RRGGBB: white costs 0, black 65025 / 8192.
float ColourCost(uint32_t colour)
{
    // The factors add up to 1, so luma spans 0 to 255. Pure green gives 182.376, level 182,
    // darkness 73 and a cost of 5329 / 8192, about 0.65. From darkness 91 on the cost exceeds 1,
    // which WeighStep treats as fully favoured under sign 1.
    float luma = 0.7152f * static_cast<float>(CORVAPt::Green(colour)) +
                 0.2126f * static_cast<float>(CORVAPt::Red(colour)) +
                 0.0722f * static_cast<float>(CORVAPt::Blue(colour));
    if (luma > 255.0f)
        luma = 255.0f;
    const int level = static_cast<int>(luma) & 0xFF;
    const float darkness = static_cast<float>(255 - level);
    return darkness * darkness * 0.0001220703125f;
}

}   // namespace

CORVACalcAStar::CORVACalcAStar() = default;

CORVACalcAStar::~CORVACalcAStar() = default;

void CORVACalcAStar::Initialize(CObjTriMesh* mesh, int costType, uint8_t verbose)
{
    // Marks of a search nobody reset must not survive into the new vectors.
    if (m_bSearchPending)
        ResetSearch();
    const int slot = (verbose == 1 && m_pMonitor) ? m_pMonitor->StartTimer() : -1;
    m_pMesh = mesh;
    m_pMesh->EnsureMeshEdges();
    m_cVerbose = verbose;
    // Both switches return to their defaults, so SelectCurvatureSign has to be called after each
    // Initialize, not before it.
    m_cUseCost = 0;
    m_cCurvatureSign = 1;
    m_nCostType = costType;
    FillCosts();

    const size_t count = m_pMesh->m_vPoints.size();
    m_vVertexStates.resize(count);
    for (size_t i = 0; i < count; ++i) {
        m_vVertexStates[i].cost = m_vCosts[i];
        m_vVertexStates[i].heapPosition = -1;
    }
    // The open list holds pointers into this vector and PositionOf turns them back into indices by
    // subtraction, so it must not be resized while a search is pending.
    m_vNodes.resize(count);
    for (size_t i = 0; i < count; ++i)
        m_vNodes[i].vertex = static_cast<int32_t>(i);
    BuildRings();
    m_vStartVertices.assign(3, nullptr);
    m_vTouched.clear();
    m_OpenList.Clear();

    if (verbose == 1 && m_pMonitor) {
        m_pMonitor->LogFormat("Init: %d vertices\n", static_cast<int>(count));
        m_pMonitor->StopTimer(slot, "A* Init");
    }
}

void CORVACalcAStar::FillCosts()
{
    std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    m_vCosts.assign(points.size(), 0.0f);
    if (m_nCostType == costCurvature) {
        if (orvena::mesh::ComputeVertexCurvatures(*m_pMesh, m_vCosts, 1.0f, -1.0f) < 0 ||
            m_vCosts.size() != points.size()) {
            // Without an estimator the search stays a pure length search.
            m_vCosts.assign(points.size(), 0.0f);
            if (m_pMonitor)
                m_pMonitor->Log("A*: no curvature estimate, vertex costs 0\n");
        }
    } else if (m_nCostType == costColour) {
        for (size_t i = 0; i < points.size(); ++i)
            m_vCosts[i] = ColourCost(points[i].colour);
    }
}

void CORVACalcAStar::SelectCurvatureSign(int triangle)
{
    // Corner costs 0.5, -0.2 and 0.3 average 0.2 and select sign 1; a mean of exactly 0 selects
    // sign 0.
    const CORVAMeshTri& tri = m_pMesh->m_vTriangles[triangle];
    const float c0 = m_vCosts[tri.i0], c1 = m_vCosts[tri.i1], c2 = m_vCosts[tri.i2];
    const float average = (c0 + c1 + c2) / 3.0f;
    if (m_pMonitor)
        m_pMonitor->LogFormat("Avg (%f, %f, %f) == %f -> ", c0, c1, c2, average);
    if (average > 0.0f) {
        m_cCurvatureSign = 1;
        if (m_pMonitor)
            m_pMonitor->Log("Add positive curvature\n");
    } else {
        m_cCurvatureSign = 0;
        if (m_pMonitor)
            m_pMonitor->Log("Add negative curvature\n");
    }
}

// With sign 1 a cost of 0.5 gives factor 0.5 and a weight of 0.45 + 0.1 = 0.55 of the length,
// while a cost of 0 or below gives the full length. With sign 0 the same holds for the negated
// cost.
float CORVACalcAStar::WeighStep(float length, float cost) const
{
    double factor;
    if (m_cCurvatureSign == 1) {
        factor = std::min(1.0 - static_cast<double>(cost), 1.0);
        // Dark colours cost more than 1 (black about 7.94) and would make the factor negative; the
        // cut at 0 keeps the weight at the tenth that the heuristic counts on.
        if (factor < 0.0)
            factor = 0.0;
    } else {
        factor = std::min(1.0 + static_cast<double>(cost), 1.0);
    }
    const double l = length;
    return static_cast<float>(factor * 0.9 * l + l * kMinimumWeight);
}

float CORVACalcAStar::LengthFrom(int from, const CORVAPt& to) const
{
    if (from < 0)
        return Distance(m_fSearchStart[0], m_fSearchStart[1], m_fSearchStart[2], to.x, to.y, to.z);
    const CORVAPt& p = m_pMesh->m_vPoints[from];
    return Distance(p.x, p.y, p.z, to.x, to.y, to.z);
}

// Only the cost of the vertex being entered counts, so a weighted step can cost something else
// than the step back.
float CORVACalcAStar::EdgeCost(int from, int to) const
{
    const float length = LengthFrom(from, m_pMesh->m_vPoints[to]);
    return m_cUseCost == 1 ? WeighStep(length, m_vVertexStates[to].cost) : length;
}

float CORVACalcAStar::Heuristic(int vertex) const
{
    const CORVAPt& p = m_pMesh->m_vPoints[vertex];
    const float h = Distance(p.x, p.y, p.z, m_fSearchGoal[0], m_fSearchGoal[1], m_fSearchGoal[2]);
    // A fully favoured step costs a tenth of its length, so the straight distance is scaled by the
    // same tenth. Unscaled, it could overestimate the rest of a cheap path and make the search
    // miss it.
    return m_cUseCost == 1 ? static_cast<float>(static_cast<double>(h) * kMinimumWeight) : h;
}

// The distinct one-ring of every vertex in the order of the triangles around
// it and of the corners within each (the adjacency's neighbour order), read
// once so that searches touch neither the triangles nor the point tags.
void CORVACalcAStar::BuildRings()
{
    const CORVAMeshEdges* edges = m_pMesh->GetMeshEdges();
    const size_t count = m_pMesh->m_vPoints.size();
    m_vRingOffsets.assign(count + 1, 0);
    m_vRing.clear();
    // In a closed fan a vertex has as many neighbours as triangles, in an open one one more, hence
    // the added count. Other shapes just make the vector grow.
    m_vRing.reserve(edges->m_vVertexTriangles.size() + count);
    for (size_t v = 0; v < count; ++v) {
        const size_t first = m_vRing.size();
        const int32_t vertex = static_cast<int32_t>(v);
        for (int32_t i = edges->m_vVertexOffsets[v]; i < edges->m_vVertexOffsets[v + 1]; ++i) {
            const CORVAMeshTri* tri = edges->m_vVertexTriangles[static_cast<size_t>(i)];
            // Triangles sharing an edge at v both name its far end. The duplicate check starts at
            // the first entry of v's own ring, so other rings do not interfere.
            for (int32_t c : {tri->i0, tri->i1, tri->i2})
                if (c != vertex &&
                    std::find(m_vRing.begin() + static_cast<std::ptrdiff_t>(first), m_vRing.end(), c) == m_vRing.end())
                    m_vRing.push_back(c);
        }
        m_vRingOffsets[v + 1] = static_cast<int32_t>(m_vRing.size());
    }
    // The search measures on this copy, while EdgeCost, Heuristic and the finished curve read the
    // mesh points; they agree only while the mesh stays unchanged.
    m_vPositions.resize(3 * count);
    for (size_t v = 0; v < count; ++v)
        m_pMesh->m_vPoints[v].GetCoords(m_vPositions[3 * v], m_vPositions[3 * v + 1], m_vPositions[3 * v + 2]);
}

int CORVACalcAStar::FindPath(int fromTriangle, const float* fromPoint, int toTriangle, const float* toPoint,
                             CObjPtCloud& curve, uint8_t useCost)
{
    if (!m_pMesh)
        return -1;
    const int triangles = m_pMesh->GetNumTriangles();
    if (fromTriangle < 0 || fromTriangle >= triangles || toTriangle < 0 || toTriangle >= triangles)
        return -1;
    if (m_bSearchPending)
        ResetSearch();
    const int slot = (m_cVerbose == 1 && m_pMonitor) ? m_pMonitor->StartTimer() : -1;
    // Set before the first mark is made, so that a failed search is cleaned up by the next call
    // too.
    m_bSearchPending = true;

    m_cUseCost = useCost;
    for (int k = 0; k < 3; ++k) {
        m_fSearchStart[k] = toPoint[k];
        m_fSearchGoal[k] = fromPoint[k];
    }
    CORVAPt* points = m_pMesh->m_vPoints.data();
    const CORVAMeshTri& to = m_pMesh->m_vTriangles[toTriangle];
    m_vStartVertices.assign({points + to.i0, points + to.i1, points + to.i2});
    const CORVAMeshTri& from = m_pMesh->m_vTriangles[fromTriangle];
    // All three corners are goals. A corner that is opened later is listed as touched twice, and
    // resetting it twice does no harm.
    for (int32_t v : {from.i0, from.i1, from.i2}) {
        m_vVertexStates[v].flags |= flagGoal;
        m_vTouched.push_back(v);
    }

    m_StartNode = CAStarNode();
    m_OpenList.Push(&m_StartNode);
    const float* positions = m_vPositions.data();
    int32_t startRing[3];
    const bool weighted = useCost == 1;
    CAStarNode* goal = nullptr;
    while (!m_OpenList.Empty()) {
        CAStarNode* node = m_OpenList.Pop();
        const int32_t current = node->vertex;
        // The goal test waits until the node is popped. A goal's h is its distance to the from
        // point, so f already includes the last leg, and a goal opened early by a detour cannot
        // beat a cheaper one still in the list. With both points on one triangle, the path still
        // passes through its cheapest corner.
        if (current >= 0 && (m_vVertexStates[current].flags & flagGoal)) {
            goal = node;
            break;
        }
        float cx, cy, cz;
        const int32_t* ring;
        const int32_t* ringEnd;
        if (current < 0) {
            m_vNeighbours.assign(m_vStartVertices.begin(), m_vStartVertices.end());
            for (size_t k = 0; k < 3; ++k)
                startRing[k] = static_cast<int32_t>(m_vStartVertices[k] - points);
            ring = startRing;
            ringEnd = startRing + 3;
            cx = m_fSearchStart[0];
            cy = m_fSearchStart[1];
            cz = m_fSearchStart[2];
        } else {
            ring = m_vRing.data() + m_vRingOffsets[static_cast<size_t>(current)];
            ringEnd = m_vRing.data() + m_vRingOffsets[static_cast<size_t>(current) + 1];
            cx = positions[3 * current];
            cy = positions[3 * current + 1];
            cz = positions[3 * current + 2];
        }
        const float gCurrent = node->g;
        for (const int32_t* r = ring; r != ringEnd; ++r) {
            __builtin_prefetch(&m_vVertexStates[static_cast<size_t>(*r)]);
            __builtin_prefetch(&m_vNodes[static_cast<size_t>(*r)]);
            __builtin_prefetch(positions + 3 * *r);
        }
        for (; ring != ringEnd; ++ring) {
            const int32_t n = *ring;
            CAStarVertexState& state = m_vVertexStates[static_cast<size_t>(n)];
            // A closed vertex is not reopened: along a step h falls by no more than the step's
            // weight, so apart from rounding it was expanded at its lowest cost.
            if (state.flags & flagClosed)
                continue;
            const float* p = positions + 3 * n;
            const float length = Distance(cx, cy, cz, p[0], p[1], p[2]);
            const float weight = weighted ? WeighStep(length, state.cost) : length;
            const float g = weight + gCurrent;
            CAStarNode& next = m_vNodes[static_cast<size_t>(n)];
            if (!(state.flags & flagOpened)) {
                next.g = g;
                state.g = g;
                float h = Distance(p[0], p[1], p[2], m_fSearchGoal[0], m_fSearchGoal[1], m_fSearchGoal[2]);
                if (weighted)
                    h = static_cast<float>(static_cast<double>(h) * kMinimumWeight);
                next.h = h;
                next.f = g + h;
                next.parent = current;
                state.flags |= flagOpened;
                m_vTouched.push_back(n);
                m_OpenList.Push(&next);
            } else if (!(g > state.g)) {
                // Equal costs land here too, so of two equally cheap routes the later one becomes
                // the parent: with g 5 stored, a route of 5 or 4 replaces it, one of 6 does not.
                next.g = g;
                state.g = g;
                next.f = g + next.h;
                next.parent = current;
                m_OpenList.KeyLowered(&next);
            }
        }
        if (current >= 0)
            m_vVertexStates[current].flags |= flagClosed;
    }
    if (!goal)
        return -1;

    curve.AddPoint(CORVAPt::At(m_fSearchGoal, -1));
    for (const CAStarNode* node = goal;;) {
        // The point is copied before its tag is set, which leaves the mesh's own tags alone. A
        // parent of -1 marks a corner of the to triangle, the last vertex before the to point.
        CORVAPt point = points[node->vertex];
        point.tag = node->vertex;
        curve.AddPoint(point);
        if (node->parent < 0)
            break;
        node = &m_vNodes[node->parent];
    }
    curve.AddPoint(CORVAPt::At(m_fSearchStart, -1));
    if (m_cVerbose == 1 && m_pMonitor) {
        m_pMonitor->LogFormat("Path contains %d vertices\n", curve.GetNumPoints());
        m_pMonitor->StopTimer(slot, "A* Main");
    }
    return 0;
}

void CORVACalcAStar::ResetSearch()
{
    // Only the vertices the last search opened or marked as goal differ from
    // the reset state; clearing them alone keeps a reset independent of the
    // mesh size.
    const size_t count = m_vVertexStates.size();
    for (int32_t v : m_vTouched) {
        if (static_cast<size_t>(v) >= count)
            continue;
        CAStarVertexState& state = m_vVertexStates[v];
        state.g = 0.0f;
        state.flags = 0;
        CAStarNode& node = m_vNodes[v];
        node.f = node.g = node.h = 0.0f;
        node.parent = -1;
        state.heapPosition = -1;
    }
    m_vTouched.clear();
    // The start node is not among the touched vertices, so its heap position is cleared
    // separately.
    m_nStartHeapPosition = -1;
    m_OpenList.Clear();
    m_bSearchPending = false;
}
