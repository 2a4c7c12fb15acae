// Mesh parts and cleaning: collapsed triangles, single vertex connections,
// connected parts, the removal of small parts and the repair chain, with
// their commands.

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "mesh/repair/CORVARepairMesh.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAMeshBoundaries.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "mesh/topology/MeshParts.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CORVACloudGrid.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CORVAEditFunc.h"

using orvena::document::ObjectCommand;
using orvena::document::RunObjectCommand;
using orvena::mesh::EnsureAdjacency;
using orvena::mesh::HasValidCorners;
using orvena::mesh::TriangleIndexOf;

namespace {

inline bool IsCollapsed(const CORVAMeshTri& t) { return t.i0 == t.i1 || t.i1 == t.i2 || t.i0 == t.i2; }

// The triangles of one vertex with a mark each, for FanCount.
struct FanScratch {
    std::vector<int32_t> triangles;
    std::vector<uint8_t> reached;
};

// SeparateVertexFans(mesh, v, ...) > 1 for the vertex v with the (ascending)
// triangle list [list, list + count) of the mesh's current tables, without
// its table of fan numbers: the first fan is walked from the first
// triangle, across the fan neighbours GetFanNeighbour accepts, both ways,
// and there are more fans when it does not reach every triangle. 1 for
// more fans, 0 for one, -1 when the list holds a triangle without v or a
// walk leaves it, where the caller asks SeparateVertexFans itself.
int FanCount(const CObjTriMesh& mesh, const CORVAMeshEdges& edges, int32_t v, CORVAMeshTri* const* list, int count,
             FanScratch& scratch)
{
    const CORVAMeshTri* base = mesh.m_vTriangles.data();
    const size_t nT = mesh.m_vTriangles.size();
    scratch.triangles.clear();
    for (int i = 0; i < count; ++i) {
        const CORVAMeshTri* t = list[i];
        if (t < base || t >= base + nT || t->CornerSlot(v) < 0)
            return -1;
        // A triangle naming v twice is listed twice, one after the other.
        if (i > 0 && list[i - 1] == t)
            continue;
        scratch.triangles.push_back(static_cast<int32_t>(t - base));
    }
    scratch.reached.assign(scratch.triangles.size(), 0);
    auto mark = [&](int32_t t) -> int {
        for (size_t i = 0; i < scratch.triangles.size(); ++i)
            if (scratch.triangles[i] == t) {
                if (scratch.reached[i])
                    return 0;
                scratch.reached[i] = 1;
                return 1;
            }
        return -1;
    };
    // GetFanNeighbour across the edge of slot `slot` of t; -1 for none.
    auto neighbour = [&](int32_t t, int slot) -> int32_t {
        const CORVAMeshTri& tri = base[t];
        const int32_t q = edges.GetNeighbourIndex(t, slot);
        if (q < 0)
            return -1;
        const CORVAMeshTri& other = base[q];
        const int s = other.CornerSlot(tri.Corner(slot));
        if (s < 0)
            return -1;
        const int e = (s + 2) % 3;
        if (other.Corner(e) != tri.Corner((slot + 1) % 3) || edges.GetNeighbourIndex(q, e) != t)
            return -1;
        return q;
    };
    const int32_t first = scratch.triangles[0];
    scratch.reached[0] = 1;
    size_t reached = 1;
    for (bool forward : {true, false}) {
        for (int32_t t = first;;) {
            const int s = base[t].CornerSlot(v);
            const int32_t next = neighbour(t, forward ? s : (s + 2) % 3);
            if (next < 0)
                break;
            const int joined = mark(next);
            if (joined < 0)
                return -1;
            if (joined == 0)
                break;
            ++reached;
            t = next;
        }
    }
    return reached < scratch.triangles.size() ? 1 : 0;
}

// The points of each part, for triangles tagged with their part labels: a
// point shared by parts counts for the part of its lowest triangle, the
// first to name it in triangle order (a minimum, whatever order the threads
// come in).
void CountPartPoints(const CObjTriMesh& mesh, int32_t parts, int threads, std::vector<int32_t>& counts)
{
    const int64_t nT = static_cast<int64_t>(mesh.m_vTriangles.size());
    const CORVAMeshTri* triangles = mesh.m_vTriangles.data();
    std::vector<int32_t> lowest(mesh.m_vPoints.size(), INT32_MAX);
    int32_t* first = lowest.data();
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t t = 0; t < nT; ++t)
        for (int k = 0; k < 3; ++k) {
            std::atomic_ref<int32_t> use(first[triangles[t].Corner(k)]);
            int32_t seen = use.load(std::memory_order_relaxed);
            while (t < seen && !use.compare_exchange_weak(seen, static_cast<int32_t>(t), std::memory_order_relaxed)) {
            }
        }
    counts.assign(static_cast<size_t>(parts), 0);
    for (const int32_t t : lowest)
        if (t != INT32_MAX)
            ++counts[static_cast<size_t>(triangles[t].tag)];
}

// A vertex of the repaired mesh is new when no input vertex lies this close.
constexpr float RepairNewVertexDistance = 0.001f;
// Vertices this close to a new one are smoothed with it.
constexpr float RepairSmoothingRadius = 1.0f;
constexpr int RepairSmoothingPasses = 10;
// The message of "Repair Mesh" for a mesh with holes it could not close soundly.
constexpr int kHolesLeftOpenString = 61301;

// The number of border loops of a mesh (0 for a closed one).
int BorderLoops(CObjTriMesh& mesh)
{
    CORVAMeshBoundaries boundaries;
    std::vector<CObjPtCloud*> loops;
    const int count = boundaries.GetBoundaryClouds(mesh, loops, 0);
    for (CObjPtCloud* loop : loops)
        delete loop;
    return std::max(0, count);
}

// The point grid of a cloud at three times its average point distance. A
// cloud of one point has no distance; its grid takes `fallback`.
CORVACloudGrid* RepairCloudGrid(CObjPtCloud& cloud, float fallback)
{
    const float spacing = cloud.GetAveragePointDistance();
    const float cell = spacing > 0.0f && std::isfinite(spacing) ? 3.0f * spacing : fallback;
    return cloud.GetCloudGrid(cell);
}

}   // namespace

int CORVAMeshFunc::RemoveCollapsedTriangles(CObjTriMesh& mesh, CObjTriMesh& out)
{
    if (mesh.m_vTriangles.empty())
        return 0;
    if (!HasValidCorners(mesh))
        return -1;
    ScopedStopwatch stopwatch(m_pMonitor, "CSVC");

    // Triangles tagged -1 already are parked on a free tag so that only the
    // collapsed ones carry -1 while copying. Each loop works on its own
    // triangle (a maximum and a count besides), so threads change nothing.
    const int64_t nT = static_cast<int64_t>(mesh.m_vTriangles.size());
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(nT));
    CORVAMeshTri* tris = mesh.m_vTriangles.data();
    std::vector<int32_t> savedTags(static_cast<size_t>(nT));
    int32_t maxTag = INT32_MIN;
#pragma omp parallel for schedule(static) reduction(max : maxTag) num_threads(threads)
    for (int64_t i = 0; i < nT; ++i) {
        savedTags[static_cast<size_t>(i)] = tris[i].tag;
        maxTag = std::max(maxTag, tris[i].tag);
    }
    const int32_t parked = maxTag < INT32_MAX ? std::max(maxTag + 1, 0) : INT32_MAX;
    int count = 0;
#pragma omp parallel for schedule(static) reduction(+ : count) num_threads(threads)
    for (int64_t i = 0; i < nT; ++i) {
        CORVAMeshTri& t = tris[i];
        if (t.tag == -1)
            t.tag = parked;
        if (IsCollapsed(t)) {
            t.tag = -1;
            ++count;
        }
    }

    if (count > 0)
        mesh.CopyWithoutDeletedTriangles(out);   // in place when out is the mesh
    else if (&out != &mesh)
        out = mesh;
    const int64_t nOut = static_cast<int64_t>(out.m_vTriangles.size());
    CORVAMeshTri* kept = out.m_vTriangles.data();
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t i = 0; i < nOut; ++i)
        if (kept[i].tag == parked)
            kept[i].tag = -1;
    // Copying into another mesh leaves this one's triangles where they were.
    if (&out != &mesh) {
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int64_t i = 0; i < nT; ++i)
            tris[i].tag = savedTags[static_cast<size_t>(i)];
    }

    stopwatch.SetLabel(StrPrintf("CSVC, %d degenerated triangles", count));
    return count;
}

int CORVAMeshFunc::ClearSingleVertexConnections(CObjTriMesh& mesh, CObjTriMesh& out)
{
    if (mesh.m_vTriangles.empty())
        return 0;
    if (!HasValidCorners(mesh))
        return -1;
    ScopedStopwatch total(m_pMonitor, "SVC, total");

    const int removed = RemoveCollapsedTriangles(mesh, out);
    CObjTriMesh& src = removed > 0 ? out : mesh;
    ScopedStopwatch edgesTime(m_pMonitor, "SVC, edges");
    CORVAMeshEdges* edges = EnsureAdjacency(src);
    edgesTime.Stop();
    if (!edges) {
        total.Cancel();
        return -1;
    }

    const size_t nT = src.m_vTriangles.size();
    const int32_t V = src.GetNumPoints();
    // Vertices with more than one fan are rare: threads find them first, each
    // with fan numbers of its own, and the pass below splits only them, in
    // vertex order, so the copies get the numbers of a pass over all.
    // SeparateVertexFans only reads the mesh and its current tables here;
    // FanCount answers for it at most vertices, without a fan table.
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(V));
    std::vector<uint8_t> split(threads > 1 ? static_cast<size_t>(V) : 0, 0);
    if (threads > 1) {
#pragma omp parallel num_threads(threads)
        {
            std::vector<int32_t> ownFans;
            std::vector<CORVAPt> ownCopies;
            std::vector<CORVAMeshTri*> ownAround;
            FanScratch scratch;
#pragma omp for schedule(dynamic, 1024)
            for (int32_t v = 0; v < V; ++v) {
                CORVAMeshTri* const* list = nullptr;
                const int count = edges->GetVertexTriangleList(v, list);
                if (count == 0)
                    continue;
                const int several = FanCount(src, *edges, v, list, count, scratch);
                if (several >= 0) {
                    split[static_cast<size_t>(v)] = static_cast<uint8_t>(several);
                    continue;
                }
                if (ownFans.empty())
                    ownFans.assign(nT, 0);
                ownAround.clear();
                edges->GetVertexTriangles(v, ownAround);
                ownCopies.clear();
                split[static_cast<size_t>(v)] = SeparateVertexFans(src, v, ownAround, ownFans, ownCopies) > 1;
            }
        }
    }
    std::vector<int32_t> fanTable(nT, 0);
    std::vector<int32_t> replacement(3 * nT, -1);
    std::vector<CORVAPt> newVertices;
    std::vector<CORVAMeshTri*> around;
    FanScratch scratch;
    int svcPoints = 0;
    for (int32_t v = 0; v < V; ++v) {
        if (edges->GetNumVertexTriangles(v) == 0 || (threads > 1 && !split[static_cast<size_t>(v)]))
            continue;
        // A vertex of one fan leaves the fan table and the new vertices as
        // they are.
        if (threads <= 1) {
            CORVAMeshTri* const* list = nullptr;
            const int count = edges->GetVertexTriangleList(v, list);
            if (FanCount(src, *edges, v, list, count, scratch) == 0)
                continue;
        }
        around.clear();
        edges->GetVertexTriangles(v, around);
        const int fans = SeparateVertexFans(src, v, around, fanTable, newVertices);
        if (fans <= 1)
            continue;
        ++svcPoints;
        const int32_t length = static_cast<int32_t>(newVertices.size());
        for (CORVAMeshTri* t : around) {
            const size_t ti = static_cast<size_t>(TriangleIndexOf(src, t));
            const int32_t fan = fanTable[ti];
            if (fan > 0) {
                replacement[3 * ti + static_cast<size_t>(t->CornerSlot(v))] = V + length + fan - fans;
                fanTable[ti] = 0;
            }
        }
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("%d SVC points, inserting %d points\n", svcPoints, static_cast<int>(newVertices.size()));

    if (newVertices.empty()) {
        total.SetLabel("CSVC");
        return 0;
    }
    ScopedStopwatch duplicating(m_pMonitor, "SVC, duplicating vertices");
    out.m_vPoints.insert(out.m_vPoints.end(), newVertices.begin(), newVertices.end());
    for (size_t ti = 0; ti < nT; ++ti)
        for (int k = 0; k < 3; ++k)
            if (replacement[3 * ti + static_cast<size_t>(k)] >= 0)
                out.m_vTriangles[ti].SetCorner(k, replacement[3 * ti + static_cast<size_t>(k)]);
    out.ComputeBoundingBox();
    out.DeleteMeshEdges();
    out.DeleteMeshGrid();
    out.m_fAverageEdgeLength = -1.0f;
    out.m_fMinEdgeLength = -1.0f;
    out.m_bCenterValid = 0;
    return 0;
}

void CORVAMeshFunc::LabelParts(CObjTriMesh& mesh, std::vector<int32_t>& counts)
{
    ScopedStopwatch stopwatch(m_pMonitor, "Split mesh");
    CORVAMeshEdges* edges = EnsureAdjacency(mesh);
    if (!edges) {
        stopwatch.Cancel();
        counts.clear();
        return;
    }
    const int nT = mesh.GetNumTriangles();
    // Large meshes are labelled on the team where that gives the flood's
    // labels (parts numbered in the order of their lowest triangle).
    const int threads = orvena::mesh::PartLoopThreads(mesh.m_vTriangles.size());
    int32_t parts = threads > 1 ? orvena::mesh::LabelPartsParallel(mesh, *edges, threads) : -1;
    if (parts >= 0) {
        CountPartPoints(mesh, parts, threads, counts);
        return;
    }
    for (CORVAMeshTri& t : mesh.m_vTriangles)
        t.tag = -1;
    // Flood fill; a triangle is labelled when it is first reached, which
    // gives each part the same triangles as labelling it when popped.
    parts = 0;
    std::vector<int32_t> stack;
    for (int seed = 0; seed < nT; ++seed) {
        if (mesh.m_vTriangles[static_cast<size_t>(seed)].tag != -1)
            continue;
        const int32_t part = parts++;
        mesh.m_vTriangles[static_cast<size_t>(seed)].tag = part;
        stack.push_back(seed);
        while (!stack.empty()) {
            const int32_t t = stack.back();
            stack.pop_back();
            for (int k = 0; k < 3; ++k) {
                CORVAMeshTri* n = edges->GetNeighbour(t, k);
                if (n && n->tag == -1) {
                    n->tag = part;
                    stack.push_back(mesh.GetTriangleIndex(n));
                }
            }
        }
    }

    std::vector<int32_t> savedTags;
    savedTags.reserve(mesh.m_vPoints.size());
    for (CORVAPt& p : mesh.m_vPoints) {
        savedTags.push_back(p.tag);
        p.tag = 0;
    }
    counts.resize(static_cast<size_t>(parts));
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        for (int k = 0; k < 3; ++k) {
            CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(t.Corner(k))];
            if (p.tag == 0) {
                p.tag = 1;
                ++counts[static_cast<size_t>(t.tag)];
            }
        }
    }
    for (size_t i = 0; i < mesh.m_vPoints.size(); ++i)
        mesh.m_vPoints[i].tag = savedTags[i];
}

int CORVAMeshFunc::RemoveSmallParts(CObjTriMesh& mesh, CObjTriMesh& out, float minimum)
{
    if (!HasValidCorners(mesh))
        return -1;
    std::vector<int32_t> counts;
    LabelParts(mesh, counts);
    if (minimum < 0.0f && !counts.empty())
        minimum = static_cast<float>(*std::max_element(counts.begin(), counts.end()));
    for (CORVAMeshTri& t : mesh.m_vTriangles)
        t.tag = minimum > static_cast<float>(counts[static_cast<size_t>(t.tag)]) ? -1 : 0;
    if (&out == &mesh)
        mesh.PurgeDeletedTriangles();
    else
        mesh.CopyWithoutDeletedTriangles(out);
    out.ComputeBoundingBox();
    const auto deleted = std::count_if(counts.begin(), counts.end(),
                                       [minimum](int32_t c) { return static_cast<float>(c) < minimum; });
    if (m_pMonitor)
        m_pMonitor->LogFormat("Splitting: deleted %d parts\n", static_cast<int>(deleted));
    return 0;
}

int CORVAMeshFunc::RepairMesh(CObjTriMesh& mesh, CObjTriMesh& out, float depth, float holeArea, int partSize,
                              int* openHoles)
{
    if (openHoles)
        *openHoles = 0;
    if (!HasValidCorners(mesh))
        return -1;
    CObjTriMesh scratch(mesh);
    CORVARepairMesh repair;
    repair.m_pMonitor = m_pMonitor;
    // RemoveSelfIntersections always answers 0; the deleted count tells
    // whether it changed the mesh.
    int crossingsDeleted = 0;
    int leftOpen = 0;
    repair.RemoveSelfIntersections(scratch, scratch, partSize, &crossingsDeleted, &leftOpen);
    const int wallsDeleted = RemoveThinWallTriangles(scratch, scratch, depth, holeArea, partSize);
    if (crossingsDeleted <= 0 && wallsDeleted <= 0) {
        if (&out != &mesh)
            out = mesh;
        return 0;
    }

    // New vertices: those of the repaired mesh with no input vertex at their place.
    CORVAEditFunc edit;
    CObjPtCloud original;
    edit.CopyMeshPointsToCloud(mesh, original);
    CORVACloudGrid* originalGrid = RepairCloudGrid(original, RepairSmoothingRadius);
    CObjPtCloud added;
    std::vector<CORVAPt*> near;
    for (const CORVAPt& p : scratch.m_vPoints) {
        near.clear();
        if (!originalGrid || originalGrid->GetPointsInRadius(p.x, p.y, p.z, near, RepairNewVertexDistance) == 0)
            added.m_vPoints.push_back(p);
    }

    std::vector<CORVAPt*> movable;
    if (!added.m_vPoints.empty()) {
        added.ComputeBoundingBox();
        CORVACloudGrid* addedGrid = RepairCloudGrid(added, RepairSmoothingRadius);
        for (CORVAPt& p : scratch.m_vPoints) {
            near.clear();
            if (addedGrid && addedGrid->GetPointsInRadius(p.x, p.y, p.z, near, RepairSmoothingRadius) > 0)
                movable.push_back(&p);
        }
    }
    // Where the fill left holes open, the later passes may still have closed
    // them or dropped their part: the holes counted are those the result has
    // beyond the input's.
    const int inputLoops = openHoles && leftOpen > 0 ? BorderLoops(mesh) : 0;
    CORVASmoother smoother;
    smoother.m_pMonitor = m_pMonitor;
    smoother.SmoothMeshOnSurface(scratch, out, RepairSmoothingPasses, &movable);
    if (openHoles && leftOpen > 0)
        *openHoles = std::max(0, BorderLoops(out) - inputLoops);
    return 0;
}

// ---- commands ----------------------------------------------------------------------------

void CORVAMeshFunc::ClearSingleVertexConnectionsCommand(const std::vector<CORVAObject*>& objects)
{
    const ObjectCommand command{.undoLabel = "Clear Single Vertex Connections",
                                .statusText = "Processing...",
                                .resultStatus = "Cleaned",
                                .failureMessage = "Removing single vertex connections of mesh %d failed!"};
    RunObjectCommand<CObjTriMesh>(*this, command, objects, [this](CObjTriMesh& mesh) -> std::unique_ptr<CObjTriMesh> {
        auto result = std::make_unique<CObjTriMesh>();
        if (ClearSingleVertexConnections(mesh, *result) != 0)
            return nullptr;
        result->ComputeBoundingBox();
        return result;
    });
}

void CORVAMeshFunc::RemoveCollapsedTrianglesCommand(const std::vector<CORVAObject*>& objects)
{
    const ObjectCommand command{.undoLabel = "Remove Degenerated Triangles",
                                .statusText = "Processing...",
                                .resultStatus = "Cleaned"};
    RunObjectCommand<CObjTriMesh>(*this, command, objects, [this](CObjTriMesh& mesh) -> std::unique_ptr<CObjTriMesh> {
        auto result = std::make_unique<CObjTriMesh>();
        if (RemoveCollapsedTriangles(mesh, *result) < 0)
            return nullptr;
        result->ComputeBoundingBox();
        return result;
    });
}

void CORVAMeshFunc::RemoveSmallPartsCommand(const std::vector<CORVAObject*>& objects)
{
    orvena::platform::SingleParamRequest request{"Remove Small Parts", "Minimum Size:", "Triangles", 1000.0f, 0};
    if (!orvena::platform::AskSingleParam(request))
        return;
    const ObjectCommand command{.undoLabel = "Remove Small Parts",
                                .statusText = "Removing small parts...",
                                .resultStatus = "Filtered",
                                .keepOldData = request.keepOldData != 0,
                                .stopwatchLabel = "Removing small parts"};
    // The value is compared with part sizes in vertices.
    RunObjectCommand<CObjTriMesh>(*this, command, objects, [&](CObjTriMesh& mesh) -> std::unique_ptr<CObjTriMesh> {
        auto result = std::make_unique<CObjTriMesh>();
        if (RemoveSmallParts(mesh, *result, request.value) != 0)
            return nullptr;
        result->SetDisplayMode(mesh.GetDisplayMode());
        return result;
    });
}

void CORVAMeshFunc::RepairMeshCommand(const std::vector<CORVAObject*>& objects)
{
    const ObjectCommand command{.undoLabel = "Repair Mesh",
                                .statusText = "Repairing Mesh...",
                                .resultStatus = "Repaired"};
    RunObjectCommand<CObjTriMesh>(*this, command, objects, [this](CObjTriMesh& mesh) -> std::unique_ptr<CObjTriMesh> {
        auto result = std::make_unique<CObjTriMesh>();
        int openHoles = 0;
        if (RepairMesh(mesh, *result, 0.75f, 7.0f, 1000, &openHoles) < 0)
            return nullptr;
        if (openHoles > 0) {
            const std::string format = CORVAApp::GetCurrent()->GetString(
                kHolesLeftOpenString,
                "Repair Mesh left holes open in %s: %d. No patch closes them without giving an edge a third "
                "triangle. Check the result.");
            orvena::platform::Ui().Message(StrPrintf(format.c_str(), mesh.GetName().c_str(), openHoles));
        }
        result->ComputeBoundingBox();
        result->SetDisplayMode(mesh.GetDisplayMode());
        return result;
    });
}
