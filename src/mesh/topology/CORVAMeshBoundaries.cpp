#include "mesh/topology/CORVAMeshBoundaries.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/LoopGrain.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"

using orvena::mesh::EnsureAdjacency;
using orvena::mesh::HasValidCorners;
using orvena::mesh::ProcessorThreads;

// Open-edge counts: 0 interior vertex, 2 ordinary rim vertex, 4 or more where
// several boundary runs meet, -1 where a walk around the vertex failed.
// Edge marks: set = not open, or already traced.
struct CORVAMeshBoundaries::PartTrace {
    CObjTriMesh* mesh = nullptr;
    CORVAMeshEdges* edges = nullptr;
    std::vector<int32_t> counts;
    std::vector<bool> marked;

    const CORVAMeshTri& Triangle(int32_t code) const { return mesh->m_vTriangles[code / 3]; }
    int32_t StartVertex(int32_t code) const { return Triangle(code).Corner(code % 3); }
    int32_t EndVertex(int32_t code) const { return Triangle(code).Corner((code % 3 + 1) % 3); }
    int32_t CountAt(int32_t vertex) const { return counts[vertex]; }
};

namespace {

// A copy of a mesh vertex as a boundary point tagged with an edge code.
CORVAPt BoundaryPoint(const CObjTriMesh& mesh, int32_t vertex, int32_t tag)
{
    CORVAPt p = mesh.m_vPoints[vertex];
    p.tag = tag;
    return p;
}

void DeleteAll(std::vector<CObjPtCloud*>& clouds)
{
    for (CObjPtCloud* cloud : clouds)
        delete cloud;
    clouds.clear();
}

// The cloud with most points, the first on a tie; null for none.
CObjPtCloud* Longest(const std::vector<CObjPtCloud*>& clouds)
{
    CObjPtCloud* best = nullptr;
    for (CObjPtCloud* cloud : clouds) {
        if (!best || cloud->m_vPoints.size() > best->m_vPoints.size())
            best = cloud;
    }
    return best;
}

}   // namespace

CORVAMeshBoundaries::CORVAMeshBoundaries() {}

CORVAMeshBoundaries::~CORVAMeshBoundaries() {}

CORVAMeshTri* CORVAMeshBoundaries::GetNeighbourTriangle(const CORVAMeshEdges& edges, int triangle, int slot) const
{
    return edges.GetNeighbour(triangle, slot);
}

// ---- loops within their own fans -------------------------------------------------------

int CORVAMeshBoundaries::GetBoundaryClouds(CObjTriMesh& mesh, std::vector<CObjPtCloud*>& outClouds, int maxPoints)
{
    ScopedStopwatch stopwatch(m_pMonitor, "MB");
    // Tables that match the mesh are read at once, their corners checked in
    // the scan below; others are built after the check.
    const bool matching = orvena::mesh::HasMatchingAdjacency(mesh);
    CORVAMeshEdges* edges = matching ? mesh.GetMeshEdges() : EnsureAdjacency(mesh);
    if (!edges) {
        stopwatch.Cancel();
        return -1;
    }

    // The open edges in order of triangle, then slot: each block of
    // triangles lists its own, and the lists are joined in block order, so
    // any thread count gives the same records.
    const int nT = mesh.GetNumTriangles();
    const uint32_t nP = static_cast<uint32_t>(mesh.m_vPoints.size());
    const int32_t* const neighbours = edges->m_vNeighbours.data();
    const CORVAMeshTri* const triangles = mesh.m_vTriangles.data();
    // A corner out of range (negative ones wrap to huge unsigned values).
    const auto outside = [nP](const CORVAMeshTri& tri) -> unsigned {
        return (static_cast<uint32_t>(tri.i0) >= nP) | (static_cast<uint32_t>(tri.i1) >= nP) |
               (static_cast<uint32_t>(tri.i2) >= nP);
    };
    // A scan at memory speed, in one block per thread of the loop's team.
    const int blocks = orvena::objects::MeshLoopThreads(static_cast<size_t>(nT), orvena::objects::LoopGrain::Scan);
    const auto blockBegin = [nT, blocks](int b) { return static_cast<int>(static_cast<int64_t>(nT) * b / blocks); };
    std::vector<BorderEdge> records;
    unsigned invalid = 0;
    if (blocks <= 1) {
        for (int t = 0; t < nT; ++t) {
            const CORVAMeshTri& tri = triangles[t];
            invalid |= outside(tri);
            for (int k = 0; k < 3; ++k)
                if (neighbours[3 * static_cast<size_t>(t) + static_cast<size_t>(k)] < 0)
                    records.push_back({tri.Corner(k), tri.Corner((k + 1) % 3), t, k, 0});
        }
    } else {
        // One team and one pass over the tables: a second team for the
        // writes would wake every thread once more.
        std::vector<std::vector<BorderEdge>> blockRecords(static_cast<size_t>(blocks));
#pragma omp parallel for schedule(static) num_threads(blocks) reduction(| : invalid)
        for (int b = 0; b < blocks; ++b) {
            std::vector<BorderEdge>& own = blockRecords[static_cast<size_t>(b)];
            for (int t = blockBegin(b); t < blockBegin(b + 1); ++t) {
                const CORVAMeshTri& tri = triangles[t];
                if (matching)
                    invalid |= outside(tri);
                for (int k = 0; k < 3; ++k)
                    if (neighbours[3 * static_cast<size_t>(t) + static_cast<size_t>(k)] < 0)
                        own.push_back({tri.Corner(k), tri.Corner((k + 1) % 3), t, k, 0});
            }
        }
        // The records are in order of triangle and slot, so the record of an
        // open edge is found by bisection (RecordOf), without a table over
        // every edge of the mesh.
        if (invalid == 0) {
            size_t total = 0;
            for (const std::vector<BorderEdge>& own : blockRecords)
                total += own.size();
            records.reserve(total);
            for (const std::vector<BorderEdge>& own : blockRecords)
                records.insert(records.end(), own.begin(), own.end());
        }
    }
    if (invalid != 0) {
        stopwatch.Cancel();
        return -1;
    }
    m_pMonitor->LogFormat("MB: %d border edges\n", static_cast<int>(records.size()));

    int added = 0;
    {
        // One line per loop would flood the log on meshes with many holes.
        ScopedLoggingOff quiet(m_pMonitor);
        for (size_t r = 0; r < records.size(); ++r) {
            if (records[r].used)
                continue;
            auto* cloud = new CObjPtCloud();
            if (TraceBoundaryLoop(mesh, *edges, static_cast<int>(r), records, maxPoints, *cloud) == 0) {
                cloud->ComputeBoundingBox();
                cloud->SetStatus(StrPrintf("Boundary %d", static_cast<int>(outClouds.size())));
                outClouds.push_back(cloud);
                ++added;
            } else {
                delete cloud;
            }
        }
    }
    return added;
}

int CORVAMeshBoundaries::TraceBoundaryLoop(CObjTriMesh& mesh, const CORVAMeshEdges& edges, int startRecord,
                                           std::vector<BorderEdge>& records, int maxPoints, CObjPtCloud& cloud)
{
    // The record of the open edge at (triangle, slot), -1 for an edge that
    // is not open (one with a neighbour has no record: no search).
    auto edgeIndex = [&records, &edges](int triangle, int slot) -> int32_t {
        if (edges.GetNeighbourIndex(triangle, slot) >= 0)
            return -1;
        const auto at = std::lower_bound(records.begin(), records.end(), std::pair<int, int>{triangle, slot},
                                         [](const BorderEdge& r, const std::pair<int, int>& key) {
                                             return r.triangle < key.first ||
                                                    (r.triangle == key.first && r.slot < key.second);
                                         });
        return at != records.end() && at->triangle == triangle && at->slot == slot
                   ? static_cast<int32_t>(at - records.begin())
                   : -1;
    };
    // The loop's vertices and edge codes first, its points copied after
    // the walk: a border's vertices lie apart in the mesh, and their reads,
    // asked for ahead, then overlap instead of holding up each step.
    std::vector<std::pair<int32_t, int32_t>> visited;
    const auto copyPoints = [&] {
        constexpr size_t kAhead = 8;
        const CORVAPt* const points = mesh.m_vPoints.data();
        cloud.m_vPoints.reserve(cloud.m_vPoints.size() + visited.size());
        for (size_t i = 0; i < visited.size(); ++i) {
            if (i + kAhead < visited.size())
                __builtin_prefetch(points + visited[i + kAhead].first);
            cloud.m_vPoints.push_back(BoundaryPoint(mesh, visited[i].first, visited[i].second));
        }
    };
    const size_t recordCount = records.size();
    int current = startRecord;
    for (size_t round = 0; round < recordCount; ++round) {
        BorderEdge& rec = records[current];
        rec.used = 1;
        visited.push_back({rec.start, 3 * rec.triangle + rec.slot});
        if (maxPoints > 0 && cloud.GetNumPoints() + static_cast<int>(visited.size()) > maxPoints) {
            copyPoints();
            return -1;
        }

        // Next: the following slot of the same triangle, else the first open
        // unused edge leaving the end vertex, turning around it through the
        // neighbours.
        int next = -1;
        const int nextSlot = (rec.slot + 1) % 3;
        const int32_t sameTriangle = edgeIndex(rec.triangle, nextSlot);
        if (sameTriangle >= 0 && !records[sameTriangle].used) {
            next = sameTriangle;
        } else {
            const int32_t v = rec.end;
            int t = rec.triangle;
            int k = nextSlot;
            // Around v the walk may pass every triangle of v before it meets
            // the next open edge: a small hole at a vertex of high valence
            // needs more steps than the mesh has open edges.
            const size_t steps = std::max(recordCount, static_cast<size_t>(edges.GetNumVertexTriangles(v)));
            for (size_t step = 0; step < steps; ++step) {
                const CORVAMeshTri* neighbour = GetNeighbourTriangle(edges, t, k);
                if (!neighbour)
                    break;
                const int kv = neighbour->CornerSlot(v);
                if (kv < 0)
                    break;
                const int n = mesh.GetTriangleIndex(neighbour);
                const int32_t candidate = edgeIndex(n, kv);
                if (candidate >= 0 && !records[candidate].used) {
                    next = candidate;
                    break;
                }
                t = n;
                k = kv;
            }
        }
        if (next < 0)
            break;
        current = next;
    }
    copyPoints();

    const BorderEdge& last = records[current];
    const BorderEdge& first = records[startRecord];
    if (last.end != first.start) {
        m_pMonitor->LogFormat("Boundary not connected (%d != %d)!\n", first.start, last.end);
        return -1;
    }
    if (cloud.GetNumPoints() < 3) {
        m_pMonitor->LogFormat("Invalid Boundary having just %d points!\n", cloud.GetNumPoints());
        return -1;
    }
    m_pMonitor->LogFormat("Valid boundary: %d points\n", cloud.GetNumPoints());
    return 0;
}

int CORVAMeshBoundaries::GetLongestBoundary(CObjTriMesh& mesh, CObjPtCloud& outCloud)
{
    std::vector<CObjPtCloud*> loops;
    GetBoundaryClouds(mesh, loops, -1);
    CObjPtCloud* best = Longest(loops);
    if (best)
        outCloud = *best;
    DeleteAll(loops);
    return best ? 0 : -1;
}

// ---- curves through singular vertices ----------------------------------------------------

int CORVAMeshBoundaries::GetPartBoundaries(CObjTriMesh& mesh, std::vector<CObjPtCloud*>& outClouds)
{
    if (mesh.m_vTriangles.empty())
        return 0;
    if (!HasValidCorners(mesh))
        return -1;
    ScopedStopwatch total(m_pMonitor, "Part boundaries total");

    PartTrace work;
    work.mesh = &mesh;
    ScopedStopwatch edgesTime(m_pMonitor, "Edges");
    work.edges = EnsureAdjacency(mesh);
    edgesTime.Stop();

    ScopedStopwatch singularTime(m_pMonitor, "Singularitites");
    CountOpenEdgesPerVertex(work);
    singularTime.Stop();

    ScopedStopwatch borderTime(m_pMonitor, "Border");
    const int32_t codeCount = 3 * mesh.GetNumTriangles();
    work.marked.assign(static_cast<size_t>(codeCount), true);
    for (int32_t code = 0; code < codeCount; ++code) {
        if (!GetNeighbourTriangle(*work.edges, code / 3, code % 3))
            work.marked[code] = false;
    }
    borderTime.Stop();

    ScopedStopwatch trackingTime(m_pMonitor, "Tracking");
    std::vector<CObjPtCloud*> pieces;
    for (int32_t code = 0; code < codeCount; ++code) {
        if (work.marked[code])
            continue;
        auto* piece = new CObjPtCloud();
        if (TracePiece(work, code, *piece) == 0)
            pieces.push_back(piece);
        else
            delete piece;
    }
    trackingTime.Stop();

    ScopedStopwatch connectingTime(m_pMonitor, "Connecting");
    const size_t before = outClouds.size();
    ConnectPieces(work, pieces, outClouds);
    DeleteAll(pieces);
    connectingTime.Stop();
    return static_cast<int>(outClouds.size() - before);
}

int CORVAMeshBoundaries::GetLongestPartBoundary(CObjTriMesh& mesh, CObjPtCloud& outCloud)
{
    std::vector<CObjPtCloud*> curves;
    GetPartBoundaries(mesh, curves);
    CObjPtCloud* best = Longest(curves);
    if (best)
        outCloud = *best;
    DeleteAll(curves);
    return best ? 0 : -1;
}

void CORVAMeshBoundaries::CountOpenEdgesPerVertex(PartTrace& work)
{
    const CORVAMeshEdges& edges = *work.edges;
    const CObjTriMesh& mesh = *work.mesh;
    const int64_t nP = static_cast<int64_t>(mesh.m_vPoints.size());
    work.counts.assign(static_cast<size_t>(nP), 0);
    int32_t* counts = work.counts.data();
    {
        ScopedLoggingOff quiet(m_pMonitor);
        // Each iteration writes only its own vertex's count, so the counts
        // need no lock and do not depend on the thread count.
#pragma omp parallel for schedule(static) num_threads(ProcessorThreads())
        for (int64_t v = 0; v < nP; ++v) {
            CORVAMeshTri* const* around = nullptr;
            const int n = edges.GetVertexTriangleList(static_cast<int>(v), around);
            int32_t count = 0;
            const CORVAMeshTri* previous = nullptr;
            int previousSlot = -1;
            for (int i = 0; i < n; ++i) {
                const CORVAMeshTri* tri = around[i];
                // A triangle that names v twice is listed twice, once per corner.
                int slot = -1;
                for (int k = tri == previous ? previousSlot + 1 : 0; k < 3 && slot < 0; ++k) {
                    if (tri->Corner(k) == v)
                        slot = k;
                }
                previous = tri;
                previousSlot = slot;
                if (slot < 0)
                    continue;
                const int t = mesh.GetTriangleIndex(tri);
                if (!edges.GetNeighbour(t, slot))
                    ++count;   // the edge that starts at v
                if (!edges.GetNeighbour(t, (slot + 2) % 3))
                    ++count;   // the edge that ends at v
            }
            counts[v] = count;
        }
    }
    const auto touched = std::count_if(work.counts.begin(), work.counts.end(), [](int32_t c) { return c != 0; });
    m_pMonitor->LogFormat("#singularities: %d\n", static_cast<int>(touched));
}

int32_t CORVAMeshBoundaries::NextOpenEdgeAroundVertex(PartTrace& work, int32_t edge, bool forward)
{
    const int32_t pivot = forward ? work.EndVertex(edge) : work.StartVertex(edge);
    const int around = work.edges->GetNumVertexTriangles(pivot);
    int32_t d = edge;
    for (int i = 0; i < around; ++i) {
        const int t = d / 3;
        const int s = d % 3;
        // Forward: the edge after d, which leaves the pivot; backward: the
        // edge before d, which arrives at it.
        const int32_t idx = 3 * t + (forward ? (s + 1) % 3 : (s + 2) % 3);
        if (idx == edge)
            break;
        const CORVAMeshTri* neighbour = GetNeighbourTriangle(*work.edges, t, idx % 3);
        if (!neighbour)
            return idx;
        const int slot = neighbour->CornerSlot(pivot);
        if (slot < 0)
            break;
        const int n = work.mesh->GetTriangleIndex(neighbour);
        d = 3 * n + (forward ? (slot + 2) % 3 : slot);
        if (d == edge)
            break;
    }
    work.counts[pivot] = -1;
    return -1;
}

int CORVAMeshBoundaries::TracePiece(PartTrace& work, int32_t startEdge, CObjPtCloud& cloud)
{
    std::vector<int32_t> run;
    int32_t current = startEdge;
    for (;;) {
        run.push_back(current);
        work.marked[current] = true;
        const int32_t next = NextOpenEdgeAroundVertex(work, current, true);
        if (next < 0)
            return -1;
        if (work.marked[next] || work.CountAt(work.StartVertex(next)) > 2)
            break;
        current = next;
    }

    const int32_t first = work.StartVertex(run.front());
    const int32_t last = work.EndVertex(run.back());
    if (work.CountAt(first) == 2 && first != last) {
        // The start edge lies in the middle of a run: take in the part
        // before it as well.
        std::reverse(run.begin(), run.end());
        run.pop_back();
        if (ExtendPieceBackward(work, startEdge, run) < 0)
            return -1;
        std::reverse(run.begin(), run.end());
    }

    cloud.m_vPoints.reserve(run.size() + 1);
    for (int32_t code : run)
        cloud.m_vPoints.push_back(BoundaryPoint(*work.mesh, work.StartVertex(code), code));
    cloud.m_vPoints.push_back(BoundaryPoint(*work.mesh, work.EndVertex(run.back()), run.back()));
    return 0;
}

int CORVAMeshBoundaries::ExtendPieceBackward(PartTrace& work, int32_t edge, std::vector<int32_t>& edgesOut)
{
    int32_t current = edge;
    for (;;) {
        edgesOut.push_back(current);
        work.marked[current] = true;
        const int32_t previous = NextOpenEdgeAroundVertex(work, current, false);
        if (previous < 0)
            return -1;
        if (work.marked[previous] || work.CountAt(work.EndVertex(previous)) > 2)
            return 0;
        current = previous;
    }
}

void CORVAMeshBoundaries::ConnectPieces(PartTrace& work, std::vector<CObjPtCloud*>& pieces,
                                        std::vector<CObjPtCloud*>& outClouds)
{
    int curves = 0;
    int deleted = 0;
    {
        ScopedLoggingOff quiet(m_pMonitor);
        // At most W pieces are listed per start vertex. The table of pieces
        // ending at each vertex that the joining also keeps is never read, so
        // it is left out.
        const int32_t maxCount = work.counts.empty() ? 0 : *std::max_element(work.counts.begin(), work.counts.end());
        const size_t perVertex = static_cast<size_t>(std::max(0, maxCount / 2));
        std::unordered_map<int32_t, std::vector<int32_t>> startingAt;
        for (size_t j = 0; j < pieces.size(); ++j) {
            std::vector<int32_t>& listed = startingAt[work.StartVertex(pieces[j]->m_vPoints.front().tag)];
            if (listed.size() < perVertex)
                listed.push_back(static_cast<int32_t>(j));
        }

        for (size_t j = 0; j < pieces.size(); ++j) {
            std::vector<CORVAPt>& curve = pieces[j]->m_vPoints;
            if (curve.empty())
                continue;
            int32_t endVertex = 0;
            for (;;) {
                const int32_t lastEdge = curve.back().tag;
                endVertex = work.EndVertex(lastEdge);
                // The run of the curve's own fan; a curve continues with
                // another fan's run at a singular vertex.
                const int32_t ownRun = NextOpenEdgeAroundVertex(work, lastEdge, true);
                bool joined = false;
                const auto listed = startingAt.find(endVertex);
                if (listed != startingAt.end()) {
                    for (int32_t c : listed->second) {
                        std::vector<CORVAPt>& other = pieces[c]->m_vPoints;
                        if (static_cast<size_t>(c) == j || other.empty() || other.front().tag == ownRun)
                            continue;
                        curve.pop_back();
                        curve.insert(curve.end(), other.begin(), other.end());
                        other.clear();
                        joined = true;
                        break;
                    }
                }
                if (!joined)
                    break;
            }
            if (work.StartVertex(curve.front().tag) == endVertex) {
                AddClosedCurve(work, *pieces[j], outClouds);
                curve.clear();
                ++curves;
            } else {
                // Kept, so that a later piece can still take it over.
                ++deleted;
            }
        }
    }
    m_pMonitor->LogFormat("Connected %d part(s) to %d curve(s), deleted: %d\n", static_cast<int>(pieces.size()), curves,
                          deleted);
}

std::string CORVAMeshBoundaries::FormatVertexList(const PartTrace& work, const CObjPtCloud& curve) const
{
    std::string text;
    const size_t n = curve.m_vPoints.size();
    for (size_t i = 0; i < n; ++i) {
        const int32_t code = curve.m_vPoints[i].tag;
        const int32_t vertex = i + 1 < n ? work.StartVertex(code) : work.EndVertex(code);
        if (i > 0)
            text += ", ";
        text += StrPrintf("%d", vertex);
    }
    return text;
}

void CORVAMeshBoundaries::AddClosedCurve(PartTrace& work, CObjPtCloud& curve, std::vector<CObjPtCloud*>& outClouds)
{
    m_pMonitor->Log("Added closed curve: " + FormatVertexList(work, curve) + "\n");
    // The last point repeats the first vertex.
    curve.m_vPoints.pop_back();
    curve.ComputeBoundingBox();
    curve.SetStatus(StrPrintf("Boundary %d", static_cast<int>(outClouds.size())));
    outClouds.push_back(new CObjPtCloud(curve));
}

// ---- border vertices ---------------------------------------------------------------------

int CORVAMeshBoundaries::GetBoundaryVertices(CObjTriMesh& mesh, CObjPtCloud& outCloud, std::vector<bool>* vertexFlags)
{
    std::vector<bool> localFlags;
    std::vector<bool>& flags = vertexFlags ? *vertexFlags : localFlags;
    flags.assign(mesh.m_vPoints.size(), false);
    CORVAMeshEdges* edges = EnsureAdjacency(mesh);
    if (!edges)
        return -1;
    const int nT = mesh.GetNumTriangles();
    for (int t = 0; t < nT; ++t) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[t];
        for (int k = 0; k < 3; ++k) {
            if (GetNeighbourTriangle(*edges, t, k))
                continue;
            for (const int32_t v : {tri.Corner(k), tri.Corner((k + 1) % 3)}) {
                if (flags[v])
                    continue;
                flags[v] = true;
                outCloud.m_vPoints.push_back(BoundaryPoint(mesh, v, v));
            }
        }
    }
    outCloud.ComputeBoundingBox();
    return outCloud.GetNumPoints();
}

// ---- command -----------------------------------------------------------------------------

void CORVAMeshBoundaries::GetMeshBoundariesCommand(const std::vector<CORVAObject*>& selection, BoundaryCurves curves)
{
    // Colour word of the older form's loops.
    constexpr uint32_t LoopColour = 255;
    const bool parts = curves == BoundaryCurves::PartCurves;
    if (m_pDoc)
        m_pDoc->BeginUndoStep("Get Mesh Boundaries");
    orvena::platform::WaitCursor wait;
    ScopedStatusText status(m_pApp, "Mesh boundaries...");
    for (CORVAObject* object : selection) {
        auto* mesh = object && object->GetKind() == kindTriMesh ? dynamic_cast<CObjTriMesh*>(object) : nullptr;
        if (!mesh)
            continue;
        std::vector<CObjPtCloud*> found;
        if (parts)
            GetPartBoundaries(*mesh, found);
        else
            GetBoundaryClouds(*mesh, found, -1);
        m_pMonitor->LogFormat("MB: %d boundaries\n", static_cast<int>(found.size()));
        ScopedStopwatch stopwatch(parts ? m_pMonitor : nullptr, "Adding boundaries");
        for (size_t j = 0; j < found.size(); ++j) {
            CObjPtCloud* curve = found[j];
            if (!m_pDoc) {
                delete curve;
                continue;
            }
            // AddObject gives the curve the mesh's name and status text.
            const std::string status = curve->GetStatus();
            m_pDoc->AddObject(mesh, curve, 1);
            curve->SetStatus(status);
            curve->SetMosaicIndex(curve->GetId());
            curve->SetDisplayMode(dispPolyline);
            curve->m_cDrawFlags |= CObjPtCloud::drawClosed;
            if (parts) {
                curve->SetPointSize(CommandLineWidth);
                curve->SetColor(CORVAView::GetPaletteColor(static_cast<int>(j)));
            } else {
                curve->SetColor(LoopColour);
            }
        }
    }
}
