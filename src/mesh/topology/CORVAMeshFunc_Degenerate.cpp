// Degenerate and folded triangles: needles and caps in a half-edge structure,
// fold-over repair with the border pass, welding points by tag, the removal
// of triangles with short edges, and the commands on the selection.

#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAHalfEdgeStructure.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"

using orvena::document::ObjectCommand;
using orvena::document::RunObjectCommand;
using orvena::mesh::EnsureAdjacency;
using orvena::mesh::HasValidCorners;

namespace {

inline bool HasRepeatedCorner(const CORVAMeshTri& t) { return t.i0 == t.i1 || t.i1 == t.i2 || t.i0 == t.i2; }

// Degrees typed into the dialogs to radians.
constexpr float DegreesToRadians = 0.017453292f;

// The finishing steps of a rewritten mesh; the vertex normals are summed
// over the vertex lists just built.
void FinishMesh(CObjTriMesh& mesh)
{
    mesh.ComputeBoundingBox();
    mesh.RebuildMeshEdges();
    mesh.UpdateNormalsFromAdjacency();
}

// Whether the needle or the cap pass of the half-edge structure could find
// work: a triangle with an edge shorter than ratio times another of its edges,
// or with an angle of at least maxAngle at its third corner, or one the
// structure would not take as it is (a repeated corner). The tests are the
// passes' own, on the same corners (slot k of the structure's triangle t runs
// from corner k of mesh triangle t), so "no" means both passes would report 0.
bool MayHaveNeedlesOrCaps(const CObjTriMesh& mesh, float ratio, float maxAngle)
{
    const bool needles = ratio > 0.0f;
    const bool caps = maxAngle > 0.0f;
    if (!needles && !caps)
        return false;
    if (!HasValidCorners(mesh))
        return true;
    const float r2 = ratio * ratio;
    const CORVAPt* points = mesh.m_vPoints.data();
    const CORVAMeshTri* triangles = mesh.m_vTriangles.data();
    const int64_t n = static_cast<int64_t>(mesh.m_vTriangles.size());
    int found = 0;
#pragma omp parallel num_threads(orvena::objects::MeshLoopThreads(static_cast <size_t>(n)))
    {
        const CORVAMathCore math;
#pragma omp for schedule(static) reduction(| : found)
        for (int64_t t = 0; t < n; ++t) {
            if (found)
                continue;   // the answer is known; the rest only runs out
            const CORVAMeshTri& tri = triangles[t];
            if (HasRepeatedCorner(tri)) {
                found = 1;
                continue;
            }
            const float p0[3] = {points[tri.i0].x, points[tri.i0].y, points[tri.i0].z};
            const float p1[3] = {points[tri.i1].x, points[tri.i1].y, points[tri.i1].z};
            const float p2[3] = {points[tri.i2].x, points[tri.i2].y, points[tri.i2].z};
            if (needles) {
                auto squared = [](const float* a, const float* b) {
                    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
                    return dx * dx + dy * dy + dz * dz;
                };
                const float len2[3] = {squared(p0, p1), squared(p1, p2), squared(p2, p0)};
                for (int k = 0; k < 3; ++k)
                    if (len2[k] < r2 * len2[(k + 1) % 3] || len2[k] < r2 * len2[(k + 2) % 3])
                        found = 1;
            }
            if (caps && !found && math.AngleAtVertex(p0, p2, p1) >= maxAngle)
                found = 1;
        }
    }
    return found != 0;
}

// Whether the fold-over repair could flip anything: a triangle whose three
// neighbours across its edges all have a stored normal at a dot of at most
// cos(maxAngle) with its own. The half-edge structure built from the mesh
// takes its links from the edge tables and its normals from the triangles,
// and its first pass tests exactly this (the same products in the same
// order), so "no" means that pass finds no fold-over and flips nothing. The
// edge tables are made as the structure would make them.
bool MayHaveFoldOvers(CObjTriMesh& mesh, float maxAngle)
{
    if (!HasValidCorners(mesh))
        return false;
    mesh.EnsureMeshEdges();
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    const float c = std::cos(maxAngle);
    const CORVAMeshTri* triangles = mesh.m_vTriangles.data();
    const int64_t n = static_cast<int64_t>(mesh.m_vTriangles.size());
    int found = 0;
#pragma omp parallel num_threads(orvena::objects::MeshLoopThreads(static_cast <size_t>(n)))
    {
#pragma omp for schedule(static) reduction(| : found)
        for (int64_t t = 0; t < n; ++t) {
            if (found)
                continue;   // the answer is known; the rest only runs out
            const CORVAMeshTri& tri = triangles[t];
            bool folded = true;
            for (int k = 0; k < 3 && folded; ++k) {
                const CORVAMeshTri* nb = edges->GetNeighbour(static_cast<int>(t), k);
                folded = nb && tri.nx * nb->nx + tri.ny * nb->ny + tri.nz * nb->nz <= c;
            }
            if (folded)
                found = 1;
        }
    }
    return found != 0;
}

}   // namespace

int CORVAMeshFunc::RemoveNeedlesAndCaps(CObjTriMesh& mesh, float ratio, float maxAngle, CObjTriMesh& out,
                                        const NeedleCapRefusals& refusals)
{
    ScopedStopwatch total(m_pMonitor, "Removing degenerate triangles");
    // A mesh without needles and caps is copied as it is, without building
    // the structure: its passes would change nothing.
    if (!MayHaveNeedlesOrCaps(mesh, ratio, maxAngle)) {
        if (m_pMonitor)
            m_pMonitor->LogFormat("%d edge collapses (needles), %d swaps (caps)\n", 0, 0);
        if (&out != &mesh)
            out = mesh;
        return 0;
    }
    CORVAHalfEdgeStructure he;
    {
        ScopedStopwatch step(m_pMonitor, "mesh -> HE");
        he.BuildFromMesh(mesh);
    }
    CORVAHalfEdgeStructure::PassRefusals passRefusals;
    passRefusals.keepOrientation = refusals.keepOrientation;
    passRefusals.keepShape = refusals.keepShape;
    passRefusals.minAngle = refusals.minAngle;
    // The structure numbers the points that a triangle uses in point order.
    std::vector<char> held;
    if (refusals.heldPoints && !refusals.heldPoints->empty()) {
        const std::vector<char>& heldPoints = *refusals.heldPoints;
        if (heldPoints.size() == mesh.m_vPoints.size()) {
            std::vector<char> used(mesh.m_vPoints.size(), 0);
            for (const CORVAMeshTri& t : mesh.m_vTriangles)
                for (int k = 0; k < 3; ++k)
                    if (t.Corner(k) >= 0 && static_cast<size_t>(t.Corner(k)) < used.size())
                        used[static_cast<size_t>(t.Corner(k))] = 1;
            for (size_t p = 0; p < used.size(); ++p)
                if (used[p])
                    held.push_back(heldPoints[p]);
        }
        if (static_cast<int>(held.size()) != he.GetNumVertices())
            held.assign(static_cast<size_t>(he.GetNumVertices()), 1);
        passRefusals.held = &held;
    }
    int collapses = 0;
    if (ratio > 0.0f) {
        ScopedStopwatch step(m_pMonitor, "Needles");
        collapses = he.CollapseNeedles(ratio, passRefusals);
        if (collapses < 0)
            return -1;
    }
    int swaps = 0;
    if (maxAngle > 0.0f) {
        ScopedStopwatch step(m_pMonitor, "Caps");
        swaps = he.SwapCaps(maxAngle, passRefusals);
        if (swaps < 0)
            return -1;
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("%d edge collapses (needles), %d swaps (caps)\n", collapses, swaps);

    if (collapses > 0 || swaps > 0) {
        out.Clear();
        {
            ScopedStopwatch step(m_pMonitor, "HE -> mesh");
            he.WriteToMesh(out);
        }
        ScopedStopwatch step(m_pMonitor, "Normals");
        FinishMesh(out);
    } else if (&out != &mesh) {
        // Nothing to do: the caller gets the input as it is, vertex order and all.
        out = mesh;
    }
    return 0;
}

int CORVAMeshFunc::CorrectFoldOvers(CObjTriMesh& mesh, float maxAngle, CObjTriMesh& out, bool normalsCurrent)
{
    CORVAHalfEdgeStructure he;
    int flips = 0;
    if (MayHaveFoldOvers(mesh, maxAngle)) {
        he.BuildFromMesh(mesh);
        flips = he.RepairFoldOversRepeated(maxAngle);
    } else if (he.m_pMonitor) {
        // What the repair's one pass would have logged.
        he.m_pMonitor->LogFormat("%d fold-over(s), %d edge swap(s)\n", 0, 0);
    }
    if (flips < 0)
        return -1;
    if (flips > 0) {
        out.Clear();
        he.WriteToMesh(out);
        // Flips keep the old triangle normals; the border pass compares
        // normals. Its edge tables come first, so that the vertex normals are
        // summed over their lists (the same bits as UpdateNormals(false)).
        out.RebuildMeshEdges();
        out.UpdateNormalsFromAdjacency();
        const int written = out.GetNumTriangles();
        RemoveFoldedBorderTriangles(out, maxAngle, out);
        // A border pass that removed nothing leaves the normals just computed
        // and the edge tables it built for these very triangles: rebuilding
        // both would give the same again.
        if (out.GetNumTriangles() == written && orvena::mesh::HasCurrentAdjacency(out)) {
            out.ComputeBoundingBox();
            return 0;
        }
    } else {
        const int before = mesh.GetNumTriangles();
        RemoveFoldedBorderTriangles(mesh, maxAngle, out);
        // In place, with nothing flipped and nothing removed, the tables the
        // border pass found or built describe these very triangles: only the
        // normals are renewed (the same bits as FinishMesh), unless the
        // caller has them current already.
        if (&out == &mesh && out.GetNumTriangles() == before && orvena::mesh::HasCurrentAdjacency(out)) {
            out.ComputeBoundingBox();
            if (!normalsCurrent)
                out.UpdateNormalsFromAdjacency();
            return 0;
        }
    }
    FinishMesh(out);
    return 0;
}

int CORVAMeshFunc::RemoveFoldedBorderTriangles(CObjTriMesh& mesh, float maxAngle, CObjTriMesh& out)
{
    const float c = std::cos(maxAngle);
    for (CORVAMeshTri& t : mesh.m_vTriangles)
        t.tag = 0;
    CORVAMeshEdges* edges = EnsureAdjacency(mesh);
    if (!edges) {
        if (&out != &mesh)
            out = mesh;
        return 0;
    }
    const int n = mesh.GetNumTriangles();
    bool any = false;
    for (int t = 0; t < n; ++t) {
        CORVAMeshTri* neighbours[3];
        bool open = false;
        for (int k = 0; k < 3; ++k) {
            neighbours[k] = edges->GetNeighbour(t, k);
            open = open || neighbours[k] == nullptr;
        }
        if (!open)
            continue;
        CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        for (int k = 0; k < 3; ++k) {
            const CORVAMeshTri* nb = neighbours[k];
            if (!nb)
                continue;
            const float dot = tri.nx * nb->nx + tri.ny * nb->ny + tri.nz * nb->nz;
            if (dot <= c) {
                tri.tag = -1;
                any = true;
                break;
            }
        }
    }
    if (any)
        mesh.CopyWithoutDeletedTriangles(out);   // in place when out is the mesh
    else if (&out != &mesh)
        out = mesh;
    return 0;
}

int CORVAMeshFunc::WeldPointsByTag(CObjTriMesh& mesh, uint8_t weld, CObjTriMesh& out)
{
    out = mesh;
    if (weld == 1 && HasValidCorners(mesh)) {
        const int nPoints = mesh.GetNumPoints();
        std::unordered_map<int32_t, int32_t> newIndexOfTag;
        std::vector<int32_t> firstPointOfIndex;
        for (int i = 0; i < nPoints; ++i) {
            const int32_t tag = mesh.m_vPoints[static_cast<size_t>(i)].tag;
            if (m_pMonitor)
                m_pMonitor->LogFormat("Point %d, flag = %d\n", i, tag);
            if (newIndexOfTag.emplace(tag, static_cast<int32_t>(firstPointOfIndex.size())).second)
                firstPointOfIndex.push_back(i);
        }
        const int distinct = static_cast<int>(firstPointOfIndex.size());
        if (m_pMonitor)
            m_pMonitor->LogFormat("single points: %d/%d\n", distinct, nPoints);
        if (distinct < nPoints) {
            auto renumber = [&](int32_t v) { return newIndexOfTag[mesh.m_vPoints[static_cast<size_t>(v)].tag]; };
            for (size_t t = 0; t < out.m_vTriangles.size(); ++t) {
                CORVAMeshTri& tri = out.m_vTriangles[t];
                const int32_t a = renumber(tri.i0), b = renumber(tri.i1), d = renumber(tri.i2);
                if (m_pMonitor)
                    m_pMonitor->LogFormat("tri %d, old = %d %d %d, new = %d %d %d\n", static_cast<int>(t), tri.i0,
                                          tri.i1, tri.i2, a, b, d);
                tri.i0 = a;
                tri.i1 = b;
                tri.i2 = d;
            }
            for (int j = 0; j < distinct; ++j)
                out.m_vPoints[static_cast<size_t>(j)] = mesh.m_vPoints[static_cast<size_t>(firstPointOfIndex[j])];
            out.m_vPoints.resize(static_cast<size_t>(distinct));
            out.DeleteMeshEdges();
            out.DeleteMeshGrid();
        }
    }

    bool any = false;
    for (CORVAMeshTri& t : out.m_vTriangles) {
        t.tag = HasRepeatedCorner(t) ? -1 : 0;
        any = any || t.tag == -1;
    }
    if (any) {
        out.CopyWithoutDeletedTriangles(out);
        out.DeleteMeshEdges();
        out.DeleteMeshGrid();
    }
    return 0;
}

void CORVAMeshFunc::RemoveShortEdgeTriangles(CObjTriMesh& mesh, CObjTriMesh& out, float length)
{
    if (&out != &mesh)
        out = mesh;
    if (!EnsureAdjacency(out))
        return;
    for (CORVAMeshTri& t : out.m_vTriangles)
        t.tag = 1;
    const int collapsed = CollapseSmallTriangles(out, length * length);
    if (m_pMonitor)
        m_pMonitor->LogFormat("Triangles having short edges: %d\n", collapsed);
    if (collapsed == 0)
        return;
    // A collapse leaves its neighbours across the collapsed edges naming one
    // vertex twice; they go with it, so that the result has no zero-area
    // triangles.
    for (CORVAMeshTri& t : out.m_vTriangles)
        if (HasRepeatedCorner(t))
            t.tag = -1;
    out.PurgeDeletedTriangles();
    out.DeleteMeshEdges();
    out.DeleteMeshGrid();
    out.ComputeBoundingBox();
}

// ---- commands ----------------------------------------------------------------------------

void CORVAMeshFunc::RemoveDegenerateTrianglesCommand(const std::vector<CORVAObject*>& objects)
{
    orvena::platform::DoubleParamRequest request{"Remove Degenerate Tris",
                                                 "Max ratio:",
                                                 "",
                                                 "Max angle:",
                                                 "\u00B0",
                                                 0.1f,
                                                 150.0f,
                                                 orvena::document::KeepOldDataPreset(*this)};
    if (!orvena::platform::AskDoubleParam(request))
        return;
    const float ratio = request.first;
    const float angle = request.second * DegreesToRadians;
    const ObjectCommand command{.undoLabel = "Remove Degenerate Triangles",
                                .statusText = "Processing...",
                                .resultStatus = "Cleaned",
                                .keepOldData = request.keepOldData != 0,
                                .failureMessage = "Removing degenerate tris failed!"};
    RunObjectCommand<CObjTriMesh>(*this, command, objects, [&](CObjTriMesh& mesh) -> std::unique_ptr<CObjTriMesh> {
        auto result = std::make_unique<CObjTriMesh>();
        // Unguarded, the collapses turn neighbours over: on a clean
        // marching-cubes sphere they fold a few edges.
        NeedleCapRefusals refusals;
        refusals.minAngle = NeedleCapRefusals::SliverAngle;
        if (RemoveNeedlesAndCaps(mesh, ratio, angle, *result, refusals) != 0)
            return nullptr;
        result->SetDisplayMode(mesh.GetDisplayMode());
        return result;
    });
}

void CORVAMeshFunc::CorrectFoldOversCommand(const std::vector<CORVAObject*>& objects)
{
    orvena::platform::SingleParamRequest request{"Correct Fold-Overs", "Max allowed normal angle:", "\u00B0     ",
                                                 90.0f, orvena::document::KeepOldDataPreset(*this)};
    if (!orvena::platform::AskSingleParam(request))
        return;
    // Every normal deviates by 0 degrees or more: such a limit would flip and
    // delete triangles throughout the mesh.
    if (!(request.value > 0.0f)) {
        orvena::platform::Ui().Message("The normal angle must be greater than 0!");
        return;
    }
    const float angle = request.value * DegreesToRadians;
    const ObjectCommand command{.undoLabel = "Correct fold-overs",
                                .statusText = "Processing...",
                                .resultStatus = "Cleaned",
                                .keepOldData = request.keepOldData != 0,
                                .failureMessage = "Correcting fold-overs failed!"};
    RunObjectCommand<CObjTriMesh>(*this, command, objects, [&](CObjTriMesh& mesh) -> std::unique_ptr<CObjTriMesh> {
        auto result = std::make_unique<CObjTriMesh>();
        if (CorrectFoldOvers(mesh, angle, *result) != 0)
            return nullptr;
        result->SetDisplayMode(mesh.GetDisplayMode());
        return result;
    });
}

void CORVAMeshFunc::RemoveSkinnyTrianglesCommand(const std::vector<CORVAObject*>& objects)
{
    orvena::platform::RemoveSkinnyTrisRequest request{0.7f, 0.8f, orvena::document::KeepOldDataPreset(*this)};
    if (!orvena::platform::AskRemoveSkinnyTris(request))
        return;
    // The limit is compared squared: a negative length would act as a positive one.
    if (!(request.minEdgeLength > 0.0f)) {
        orvena::platform::Ui().Message("The minimal edge length must be greater than 0!");
        return;
    }
    const ObjectCommand command{.undoLabel = "Remove Skinny Triangles",
                                .statusText = "Processing...",
                                .resultStatus = "Warped",
                                .keepOldData = request.keepOldData != 0};
    RunObjectCommand<CObjTriMesh>(*this, command, objects, [&](CObjTriMesh& mesh) -> std::unique_ptr<CObjTriMesh> {
        if (!HasValidCorners(mesh))
            return nullptr;
        auto result = std::make_unique<CObjTriMesh>();
        RemoveShortEdgeTriangles(mesh, *result, request.minEdgeLength * mesh.GetAverageEdgeLength());
        result->SetDisplayMode(mesh.GetDisplayMode());
        return result;
    });
}
