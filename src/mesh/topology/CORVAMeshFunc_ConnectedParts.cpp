// Connected parts, merging and orientation: part meshes, the removal of
// small parts, the merge of a mesh list, the inversion of all triangles, and
// the commands Split Meshes, Invert Normals, Merge Meshes and Stitch Meshes.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "mesh/meshing/CORVAMeshing.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "mesh/topology/MeshParts.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"

using orvena::mesh::EnsureAdjacency;
using orvena::mesh::HasValidCorners;

namespace {

// Two names for the same value, -1: NotLabelled is for triangle tags, which hold part labels from
// 0 up, and Unmarked is for point tags, which hold local point indices from 0 up. In both cases 0
// is a real value, so it cannot stand for "none".
constexpr int32_t NotLabelled = -1;
constexpr int32_t Unmarked = -1;

// Labels the edge-connected parts 0, 1, 2, ... in the order of their lowest
// triangle index (every triangle tag becomes its label) and returns their
// number. edges is the mesh's current adjacency. Large meshes are labelled
// in parallel where that gives the flood's labels.
int32_t LabelAllParts(CORVAMeshFunc& func, CObjTriMesh& mesh, const CORVAMeshEdges& edges,
                      std::vector<CORVAMeshTri*>& seeds)
{
    const int threads = orvena::mesh::PartLoopThreads(mesh.m_vTriangles.size());
    if (threads > 1) {
        // A negative result means the parallel labelling did not deliver. The serial flood below
        // then resets every triangle tag first, so nothing a failed attempt left in the tags
        // matters.
        const int32_t labels = orvena::mesh::LabelPartsParallel(mesh, edges, threads);
        if (labels >= 0)
            return labels;
    }
    for (CORVAMeshTri& t : mesh.m_vTriangles)
        t.tag = NotLabelled;
    seeds.clear();
    int32_t labels = 0;
    // Triangles are visited in index order, so the first one still unlabelled is the lowest of its
    // part. If triangles 0 and 2 are joined by an edge, and 1 and 3 likewise, the tags become 0,
    // 1, 0, 1 and the result is 2. An empty mesh gives 0.
    for (CORVAMeshTri& t : mesh.m_vTriangles) {
        if (t.tag != NotLabelled)
            continue;
        // The seed is labelled before the flood starts. The flood must label everything it
        // reaches, or this loop would open a new part for those triangles.
        t.tag = labels;
        seeds.push_back(&t);
        func.LabelEdgeConnectedPart(mesh, labels, seeds);
        ++labels;
    }
    return labels;
}

// Triangles per label: tags 0, 1, 0, 1, 0 with two labels give {3, 2}. Every tag must lie in
// 0..labels-1, because it is used as an index unchecked; call this after labelling and before
// anything overwrites the tags.
std::vector<int32_t> CountLabels(const CObjTriMesh& mesh, int32_t labels)
{
    std::vector<int32_t> counts(static_cast<size_t>(labels), 0);
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        ++counts[static_cast<size_t>(t.tag)];
    return counts;
}

// The body of CompactPartPoints once the part is known to fit the source and
// the tags of the source points it uses are Unmarked. `used` is scratch.
void CompactPart(CObjTriMesh& source, CObjTriMesh& part, std::vector<int32_t>& used)
{
    std::vector<CORVAPt>& points = source.m_vPoints;
    // Marking in order of first use gives every used source vertex its
    // local index at once; `used` keeps the way back.
    used.clear();
    // Corners are rewritten in place while source points are marked. For triangles (7,3,9) and
    // (3,9,4) the marks become 7->0, 3->1, 9->2, 4->3, the corners become (0,1,2) and (1,2,3), and
    // `used` ends as {7,3,9,4}.
    for (CORVAMeshTri& tri : part.m_vTriangles) {
        for (int32_t* corner : {&tri.i0, &tri.i1, &tri.i2}) {
            CORVAPt& p = points[static_cast<size_t>(*corner)];
            if (p.tag == Unmarked) {
                // The size is read before the push, so the mark equals the position the source
                // index takes in `used`.
                p.tag = static_cast<int32_t>(used.size());
                used.push_back(*corner);
            }
            *corner = p.tag;
        }
    }
    part.m_vPoints.clear();
    part.m_vPoints.reserve(used.size());
    for (int32_t v : used) {
        CORVAPt& p = points[static_cast<size_t>(v)];
        // The copy is taken before the mark is cleared, so the part's point keeps its own local
        // index as tag while the source point goes back to Unmarked, ready for the next part.
        part.m_vPoints.push_back(p);
        p.tag = Unmarked;
    }
    // A part triangle's tag is the index of its source triangle, which is how the source tag is
    // found and reset.
    for (const CORVAMeshTri& tri : part.m_vTriangles)
        source.m_vTriangles[static_cast<size_t>(tri.tag)].tag = 0;
    // Edges, grid, edge lengths and centre may stem from the point list before the renumbering, so
    // they are dropped here; the box is computed anew from the points just copied.
    part.DeleteMeshEdges();
    part.DeleteMeshGrid();
    part.m_fAverageEdgeLength = -1.0f;
    part.m_fMinEdgeLength = -1.0f;
    part.m_bCenterValid = 0;
    part.ComputeBoundingBox();
}

// The copy and compaction of every part in one pass over the source (the
// same result as copying each labelled triangle to its part and compacting
// each part's points in turn): part triangles in source order with the source
// index as tag, part points in order of first use with their own index as
// tag. A source point's tag holds its index in the part that met it first
// (owner); a point that edge-separate parts share through a vertex gets its
// index in the other parts from a map. Leaves the source's triangle tags 0
// and point tags -1.
void CopyPartsWithOwnPoints(CObjTriMesh& source, std::vector<std::unique_ptr<CObjTriMesh>>& parts)
{
    std::vector<CORVAPt>& points = source.m_vPoints;
    // Holds the label of the part that first met each point, -1 while no part has. A point's tag
    // is only meaningful together with this entry.
    std::vector<int32_t> owner(points.size(), -1);
    std::unordered_map<uint64_t, int32_t> shared;
    const int32_t nT = source.GetNumTriangles();
    for (int32_t t = 0; t < nT; ++t) {
        CORVAMeshTri& tri = source.m_vTriangles[static_cast<size_t>(t)];
        // The label has to be read before the tag is set to 0 below; the copy gets the source
        // index as its tag instead.
        const int32_t p = tri.tag;
        CObjTriMesh& part = *parts[static_cast<size_t>(p)];
        CORVAMeshTri& copy = part.m_vTriangles.emplace_back(tri);
        copy.tag = t;
        tri.tag = 0;
        for (int32_t* corner : {&copy.i0, &copy.i1, &copy.i2}) {
            const int32_t v = *corner;
            CORVAPt& point = points[static_cast<size_t>(v)];
            int32_t& first = owner[static_cast<size_t>(v)];
            int32_t local;
            if (first == p) {
                local = point.tag;
            } else {
                // `slot` decides where a new local index is stored. For the first part to meet the
                // point it is the point's own tag; for a later part it stays on `local`, so the
                // first part's index is not overwritten.
                int32_t* slot = &local;
                if (first < 0) {
                    first = p;
                    slot = &point.tag;
                } else {
                    // Part label in the upper 32 bits, source point index in the lower: part 2 and
                    // point 5 give 0x0000000200000005. Going through uint32_t keeps a sign bit
                    // from spreading into the other half.
                    const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(p)) << 32) |
                                         static_cast<uint32_t>(v);
                    // The value offered is the index the point will get if it is pushed next. Say
                    // part 0 owns point 5 with tag 3 and part 2 holds 7 points: the first meeting
                    // in part 2 stores 7 and pushes a copy, and later corners of part 2 find 7
                    // here.
                    auto [it, added] = shared.try_emplace(key, static_cast<int32_t>(part.m_vPoints.size()));
                    if (!added) {
                        *corner = it->second;
                        continue;
                    }
                }
                *slot = static_cast<int32_t>(part.m_vPoints.size());
                local = *slot;
                part.m_vPoints.push_back(point);
                // For a shared point the copy arrives with the first part's index as tag, so it is
                // set to this part's index.
                part.m_vPoints.back().tag = local;
            }
            *corner = local;
        }
    }
    for (CORVAPt& point : points)
        point.tag = Unmarked;
}

// Keeps the order of the selection and skips null entries and objects of other types. The pointers
// are borrowed, not owned.
std::vector<CObjTriMesh*> SelectedMeshes(const std::vector<CORVAObject*>& objects)
{
    std::vector<CObjTriMesh*> meshes;
    for (CORVAObject* object : objects)
        if (auto* mesh = dynamic_cast<CObjTriMesh*>(object))
            meshes.push_back(mesh);
    return meshes;
}

}   // namespace

// Returns -1 without touching `parts` when the mesh gets no adjacency. Otherwise it appends one
// new mesh per edge-connected part, in label order, and the caller owns them. The parts get a
// bounding box but no normals here; SplitMeshesCommand adds those. An empty mesh appends nothing
// and returns 0.
int CORVAMeshFunc::GetConnectedParts(CObjTriMesh& mesh, std::vector<CObjTriMesh*>& parts)
{
    const CORVAMeshEdges* edges = EnsureAdjacency(mesh);
    if (!edges)
        return -1;
    ScopedStopwatch growing(m_pMonitor, "Growing");
    const int32_t labels = LabelAllParts(*this, mesh, *edges, m_vScratchTriangles);
    growing.Stop();
    if (m_pMonitor)
        m_pMonitor->FlushLog();

    std::vector<std::unique_ptr<CObjTriMesh>> made;
    made.reserve(static_cast<size_t>(labels));
    for (int32_t label = 0; label < labels; ++label)
        made.push_back(std::make_unique<CObjTriMesh>());
    const int threads = orvena::mesh::PartLoopThreads(mesh.m_vTriangles.size());
    // The serial path runs for a single thread or when the parallel copy returns false. It counts
    // from the triangle tags, so the labels must still be in place at that point.
    if (threads <= 1 || !orvena::mesh::CopyPartsParallel(mesh, *edges, labels, made, threads)) {
        const std::vector<int32_t> counts = CountLabels(mesh, labels);
        for (int32_t label = 0; label < labels; ++label) {
            // The point reserve is a guess with some slack: 1000 triangles give 500 + 125 + 4 =
            // 629, where a closed sphere-like part needs 502. A lone triangle gets 4 for its 3
            // points. An open part may need more, and the vector then grows.
            const size_t count = static_cast<size_t>(counts[static_cast<size_t>(label)]);
            CObjTriMesh& part = *made[static_cast<size_t>(label)];
            part.m_vTriangles.reserve(count);
            orvena::mesh::AdviseHugePages(part.m_vTriangles.data(), count * sizeof(CORVAMeshTri));
            // A closed part has about half as many vertices as triangles.
            part.m_vPoints.reserve(count / 2 + count / 8 + 4);
            orvena::mesh::AdviseHugePages(part.m_vPoints.data(), part.m_vPoints.capacity() * sizeof(CORVAPt));
        }
        CopyPartsWithOwnPoints(mesh, made);
    }
    for (auto& part : made)
        part->ComputeBoundingBox();

    // Room is made before any pointer is released, so the pushes below cannot reallocate and throw
    // while a part has no owner.
    parts.reserve(parts.size() + made.size());
    for (auto& part : made)
        parts.push_back(part.release());
    return 0;
}

// Gives a part its own points. On entry the part's corners index the source's points and its
// triangle tags hold source triangle indices; on success the corners index the part's new point
// list.
int CORVAMeshFunc::CompactPartPoints(CObjTriMesh& source, CObjTriMesh& part)
{
    // With one mesh in both roles, the compaction would clear the point list it is reading from.
    if (&source == &part)
        return -1;
    const uint32_t nP = static_cast<uint32_t>(source.m_vPoints.size());
    const uint32_t nT = static_cast<uint32_t>(source.m_vTriangles.size());
    // The cast turns a negative index into a huge one (-1 becomes 4294967295), so one comparison
    // catches both ends of the range. All triangles are checked before anything is written, so a
    // refused part leaves both meshes unchanged.
    for (const CORVAMeshTri& tri : part.m_vTriangles) {
        if (static_cast<uint32_t>(tri.i0) >= nP || static_cast<uint32_t>(tri.i1) >= nP ||
            static_cast<uint32_t>(tri.i2) >= nP || static_cast<uint32_t>(tri.tag) >= nT)
            return -1;
    }
    // The marks must start clear; only the points this part uses are touched.
    for (const CORVAMeshTri& tri : part.m_vTriangles) {
        source.m_vPoints[static_cast<size_t>(tri.i0)].tag = Unmarked;
        source.m_vPoints[static_cast<size_t>(tri.i1)].tag = Unmarked;
        source.m_vPoints[static_cast<size_t>(tri.i2)].tag = Unmarked;
    }
    CompactPart(source, part, m_vScratchInts);
    return 0;
}

// Grows and copies one part at a time instead of labelling all of them first. `throughVertices`
// chooses whether a part grows across shared vertices or only across shared edges. Results are
// appended to `parts` and belong to the caller.
int CORVAMeshFunc::SplitIntoParts(CObjTriMesh& mesh, std::vector<CObjTriMesh*>& parts, uint8_t throughVertices)
{
    // This flood has its own tag convention, 1 for unvisited and 0 for visited, unlike the labels
    // of LabelAllParts, where 0 is the first part.
    constexpr int32_t Unvisited = 1, Visited = 0;
    if (!EnsureAdjacency(mesh))
        return -1;
    for (CORVAMeshTri& t : mesh.m_vTriangles)
        t.tag = Unvisited;
    std::vector<std::unique_ptr<CObjTriMesh>> made;
    std::vector<CORVAMeshTri*>& seeds = m_vScratchTriangles;
    seeds.clear();
    for (CORVAMeshTri& t : mesh.m_vTriangles) {
        if (t.tag != Unvisited)
            continue;
        t.tag = Visited;
        seeds.push_back(&t);
        made.push_back(std::make_unique<CObjTriMesh>());
        CObjTriMesh& part = *made.back();
        if (throughVertices)
            CopyVertexConnectedPart(mesh, part, seeds);
        else
            CopyEdgeConnectedPart(mesh, part, seeds);
        part.UpdateNormals(false);
        part.ComputeBoundingBox();
    }
    parts.reserve(parts.size() + made.size());
    for (auto& part : made)
        parts.push_back(part.release());
    return 0;
}

// Drops every part with fewer than `minimum` triangles. `out` may be the mesh itself. A minimum of
// 0 or 1 removes nothing, since each part has at least one triangle.
int CORVAMeshFunc::RemoveOutlierParts(CObjTriMesh& mesh, CObjTriMesh& out, int32_t minimum)
{
    const CORVAMeshEdges* edges = EnsureAdjacency(mesh);
    if (!edges)
        return -1;
    // Taken before the purge, because `out` can be the same mesh and the count is needed for the
    // last log line.
    const int sourceTriangles = mesh.GetNumTriangles();
    if (m_pMonitor)
        m_pMonitor->LogFormat("Remove outliers: min number of triangles = %d\n", minimum);
    ScopedStopwatch growing(m_pMonitor, "  Growing");
    const int32_t labels = LabelAllParts(*this, mesh, *edges, m_vScratchTriangles);
    growing.Stop();
    if (m_pMonitor)
        m_pMonitor->LogFormat("Remove outliers: %d parts\n", labels);

    const std::vector<int32_t> counts = CountLabels(mesh, labels);
    // A negative minimum means "keep only the largest": counts {500, 20, 500} give 500, so the
    // part of 20 goes and both parts of 500 stay, as the test below is strictly less. The empty
    // check guards the dereference for a mesh without triangles.
    if (minimum < 0)
        minimum = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
    bool removes = false;
    for (CORVAMeshTri& t : mesh.m_vTriangles)
        if (counts[static_cast<size_t>(t.tag)] < minimum) {
            // The label is used for the lookup first and then replaced by -1, the mark for a
            // triangle to be deleted.
            t.tag = -1;
            removes = true;
        }
    // Labels are tags only: a mesh that loses no triangle keeps its tables,
    // which the cleaning passes after this one then find current.
    if (removes)
        mesh.DeleteMeshEdges();
    else
        mesh.m_bCreaseNormalsValid = false;
    if (&out == &mesh)
        mesh.PurgeDeletedTriangles();
    else
        mesh.CopyWithoutDeletedTriangles(out);
    out.ComputeBoundingBox();
    if (m_pMonitor)
        m_pMonitor->LogFormat("  Deleted %d tris\n", sourceTriangles - out.GetNumTriangles());
    return 0;
}

int CORVAMeshFunc::InvertOrientation(CObjTriMesh& mesh)
{
    if (!HasValidCorners(mesh))
        return -1;
    orvena::objects::InvertOrientation(mesh);
    return 0;
}

// Appends all meshes into one without welding: points at equal positions stay separate. Null
// entries are skipped and a mesh listed twice is copied twice. The former content of `out` is lost
// on success, and an empty list leaves it empty.
int CORVAMeshFunc::MergeMeshes(const std::vector<CObjTriMesh*>& meshes, CObjTriMesh& out)
{
    size_t nT = 0, nP = 0;
    bool outInList = false;
    for (const CObjTriMesh* mesh : meshes) {
        if (!mesh)
            continue;
        // All inputs are checked before `out` is cleared, so a return of -1 leaves it as it was.
        if (!HasValidCorners(*mesh))
            return -1;
        nT += mesh->m_vTriangles.size();
        nP += mesh->m_vPoints.size();
        outInList = outInList || mesh == &out;
    }
    // Keeps the int casts below and the running point offset within range.
    if (nT > static_cast<size_t>(INT32_MAX) || nP > static_cast<size_t>(INT32_MAX))
        return -1;

    // Into a fresh mesh when out is one of the inputs, which must stay
    // readable until the end.
    CObjTriMesh fresh;
    CObjTriMesh& target = outInList ? fresh : out;
    target.Clear();
    target.ReserveTrianglesAndPoints(static_cast<int>(nT), static_cast<int>(nP));
    int32_t offset = 0;
    for (size_t j = 0; j < meshes.size(); ++j) {
        const CObjTriMesh* mesh = meshes[j];
        if (!mesh)
            continue;
        target.m_vPoints.insert(target.m_vPoints.end(), mesh->m_vPoints.begin(), mesh->m_vPoints.end());
        for (const CORVAMeshTri& tri : mesh->m_vTriangles) {
            CORVAMeshTri& copy = target.m_vTriangles.emplace_back(tri);
            // Corners move by the number of points already in the target. After meshes of 4 and 10
            // points the offset is 14, so a triangle (0,1,2) of the third becomes (14,15,16).
            copy.i0 += offset;
            copy.i1 += offset;
            copy.i2 += offset;
            // The tag records the position in the input list, with null entries counted.
            copy.tag = static_cast<int32_t>(j);
        }
        offset += mesh->GetNumPoints();
    }
    if (outInList) {
        // Only now may `out` be emptied, since it was read as an input in the loop above. The
        // swaps hand over the vectors without copying them.
        out.Clear();
        out.m_vPoints.swap(fresh.m_vPoints);
        out.m_vTriangles.swap(fresh.m_vTriangles);
    }
    out.ComputeBoundingBox();
    return 0;
}

// ---- commands ----------------------------------------------------------------------------

void CORVAMeshFunc::SplitMeshesCommand(const std::vector<CORVAObject*>& objects)
{
    orvena::platform::KeepOldDataRequest request{"Split Meshes", orvena::document::KeepOldDataPreset(*this)};
    // Declining ends the command before an undo step is begun.
    if (!orvena::platform::AskKeepOldData(request))
        return;
    CORVADoc* doc = m_pDoc;
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    if (doc)
        doc->BeginUndoStep("Split Meshes");
    app->SetStatusText("Splitting...", 0);
    orvena::platform::WaitCursor wait;
    ScopedStopwatch stopwatch(m_pMonitor, "Splitting");
    std::vector<CObjTriMesh*> parts;
    for (CObjTriMesh* mesh : SelectedMeshes(objects)) {
        if (!doc)
            break;
        parts.clear();
        if (GetConnectedParts(*mesh, parts) != 0) {
            orvena::platform::Ui().Message(StrPrintf("Splitting mesh %s failed!", mesh->GetName().c_str()));
            continue;
        }
        // A mesh in one piece is left as it is; the single copy made of it was never given to the
        // document and is deleted here.
        if (parts.size() < 2) {
            for (CObjTriMesh* part : parts)
                delete part;
            continue;
        }
        for (size_t j = 0; j < parts.size(); ++j) {
            CObjTriMesh* part = parts[j];
            // The new parts come without normals, and these are computed from the adjacency, so
            // the edges have to exist first.
            part->EnsureMeshEdges();
            part->UpdateNormalsFromAdjacency();
            part->ComputeBoundingBox();
            doc->AddObject(mesh, part, 1);
            // Names count from 1 and mosaic indices from 0: the first part is "Part 1" with index
            // 0.
            part->SetStatus(StrPrintf("Part %d", static_cast<int>(j) + 1));
            part->SetDisplayMode(mesh->GetDisplayMode());
            part->SetMosaicIndex(static_cast<int>(j));
        }
        // Drops the pointers only; the parts have been handed to the document. The source is taken
        // out last, because the loop above still uses it as the parts' source and for its display
        // mode.
        parts.clear();
        if (!request.keepOldData)
            orvena::document::TakeOutIntoUndo(*doc, mesh);
    }
    stopwatch.Stop();
    if (doc)
        doc->UpdateAllViews(1);
    app->SetStatusText("Ready", 0);
}

// Works on the meshes in place, without a prompt. A mesh that is refused for invalid corners is
// reported, and the loop goes on with the next.
void CORVAMeshFunc::InvertOrientationCommand(const std::vector<CORVAObject*>& objects)
{
    orvena::platform::WaitCursor wait;
    const std::vector<CObjTriMesh*> meshes = SelectedMeshes(objects);
    for (CObjTriMesh* mesh : meshes)
        if (InvertOrientation(*mesh) != 0)
            orvena::platform::Ui().Message(StrPrintf("Inverting mesh %s failed!", mesh->GetName().c_str()));
}

namespace {

// The end of Merge and Stitch: the result enters with the first mesh as
// source (kept), then the sources leave unless their data is kept.
void AddMergedMesh(CORVADoc& doc, const std::vector<CObjTriMesh*>& meshes, std::unique_ptr<CObjTriMesh> merged,
                   bool keepOldData)
{
    // Ownership passes to the document here. The list must not be empty, as its first mesh serves
    // as source and gives the display mode; both callers check that.
    CObjTriMesh* result = merged.release();
    doc.AddObject(meshes.front(), result, 1);
    result->SetStatus("Merged");
    result->SetDisplayMode(meshes.front()->GetDisplayMode());
    if (!keepOldData)
        for (CObjTriMesh* mesh : meshes)
            orvena::document::TakeOutIntoUndo(doc, mesh);
}

}   // namespace

void CORVAMeshFunc::MergeMeshesCommand(const std::vector<CORVAObject*>& objects)
{
    orvena::platform::KeepOldDataRequest request{"Merge Meshes", orvena::document::KeepOldDataPreset(*this)};
    if (!orvena::platform::AskKeepOldData(request))
        return;
    CORVADoc* doc = m_pDoc;
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    if (doc)
        doc->BeginUndoStep("Merge");
    orvena::platform::WaitCursor wait;
    const std::vector<CObjTriMesh*> meshes = SelectedMeshes(objects);
    // The empty check is what allows AddMergedMesh to use the first mesh. If merging fails,
    // `merged` frees the unfinished result and the sources stay in the document.
    if (doc && !meshes.empty()) {
        auto merged = std::make_unique<CObjTriMesh>();
        if (MergeMeshes(meshes, *merged) == 0)
            AddMergedMesh(*doc, meshes, std::move(merged), request.keepOldData != 0);
        else
            orvena::platform::Ui().Message("Merging failed!");
        doc->UpdateAllViews(1);
    }
    app->SetStatusText("Ready", 0);
}

// Runs the same course as MergeMeshesCommand, but the result comes from
// CORVAMeshing::MergeMeshList instead of the plain concatenation in MergeMeshes.
void CORVAMeshFunc::StitchMeshesCommand(const std::vector<CORVAObject*>& objects)
{
    orvena::platform::KeepOldDataRequest request{"Stitch Meshes", orvena::document::KeepOldDataPreset(*this)};
    if (!orvena::platform::AskKeepOldData(request))
        return;
    CORVADoc* doc = m_pDoc;
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    if (doc)
        doc->BeginUndoStep("Stitch");
    app->SetStatusText("Stitching...", 0);
    orvena::platform::WaitCursor wait;
    const std::vector<CObjTriMesh*> meshes = SelectedMeshes(objects);
    if (doc && !meshes.empty()) {
        auto stitched = std::make_unique<CObjTriMesh>();
        // A temporary mesher that borrows this object's monitor, document, application and view,
        // all set before the call that does the work.
        CORVAMeshing meshing;
        meshing.m_pMonitor = m_pMonitor;
        meshing.m_pDoc = m_pDoc;
        meshing.m_pApp = m_pApp;
        meshing.m_pView = m_pView;
        if (meshing.MergeMeshList(meshes, *stitched) == 0)
            AddMergedMesh(*doc, meshes, std::move(stitched), request.keepOldData != 0);
        else
            orvena::platform::Ui().Message("Stitching failed!");
        doc->UpdateAllViews(1);
    }
    app->SetStatusText("Ready", 0);
}
