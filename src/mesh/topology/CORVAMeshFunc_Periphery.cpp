// Tools at the edge of the mesh function class: a truncated cone meshed from
// sampled circles, sharp edges traced into curves, and a scanned box split
// into its inner walls and floor and the rest.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAMeshingStructured.h"
#include "mesh/repair/CORVAFillHole.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/ConeMesher.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjCone.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"

namespace {

constexpr float TwoPi = 6.2831853f;
// Circles up to this radius (mm) shrink to one point on the axis.
constexpr float ApexRadius = 0.001f;
// Fewest points of a sampled circle: a hexagon or less is raised to seven.
constexpr int MinCirclePoints = 7;
// Settings of the hole filler that closes the cone's ends: local fairing,
// triangulation limit, refinement factor.
constexpr uint8_t CapLocalFairing = 1;
constexpr int32_t CapTriangulationLimit = 400;
constexpr float CapRefineFactor = 1.5f;

constexpr float DegreesToRadians = 0.017453292f;
constexpr int PolylineDisplayMode = 5;
constexpr uint32_t SharpEdgeColour = 0x0000FFu;   // red (0x00BBGGRR)

// A wall has a normal this near to horizontal, a floor this near to +z and
// lies below this height over the lowest point (mm).
constexpr float WallNormalLimit = 0.01f;
// An up-facing normal within about 8 degrees of vertical passes, since the arc cosine of 0.99 is
// 8.1 degrees.
constexpr float FloorNormalLimit = 0.99f;
constexpr float FloorHeight = 2.0f;
// Border edges of at least this squared length (mm²) are cut into pieces of
// about FanPieceLength mm.
constexpr float LongBorderEdge2 = 9.0f;
constexpr float FanPieceLength = 1.5f;
constexpr float MarkerLineWidth = 2.0f;
constexpr int MarkerPaletteIndex = 1;
// Given to the mesh that remains once the inner walls and the floor are taken out.
constexpr uint32_t InnerColour = 0x00FF00u;   // green
// Given to the mesh made of the inner walls and the floor.
constexpr uint32_t WallColour = 0x0000FFu;    // red

float SquaredLength(const CORVAPt& a, const CORVAPt& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Copy without the triangles tagged -1, with box, adjacency and normals.
void CopyKept(CObjTriMesh& mesh, CObjTriMesh& out)
{
    mesh.CopyWithoutDeletedTriangles(out);
    out.ComputeBoundingBox();
    out.RebuildMeshEdges();
    out.UpdateNormals(false);
}

// Replaces each triangle whose longest open edge is long by a fan from its
// opposite corner to the edge cut into pieces; the edges are drawn in view.
void FanLongBorderEdges(CObjTriMesh& mesh, CORVAView* view)
{
    // Neighbour lookups below need tables that match the current triangles. The first loop only
    // reads them and the second only edits the mesh, so the tables going stale during the edits
    // does no harm.
    mesh.RebuildMeshEdges();
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    const size_t count = mesh.m_vTriangles.size();
    // For each triangle, the slot of the open edge to cut, or -1. Slot k is the edge from corner k
    // to corner k + 1.
    std::vector<int> slots(count, -1);
    for (size_t t = 0; t < count; ++t) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[t];
        float longest = -1.0f;
        for (int k = 0; k < 3; ++k) {
            if (edges->GetNeighbourIndex(static_cast<int>(t), k) >= 0)
                continue;
            const float l2 = SquaredLength(mesh.m_vPoints[static_cast<size_t>(tri.Corner(k))],
                                           mesh.m_vPoints[static_cast<size_t>(tri.Corner((k + 1) % 3))]);
            // At most one edge per triangle is chosen. With two long open edges the shorter stays
            // whole, and on equal lengths the lower slot wins.
            if (l2 > longest) {
                longest = l2;
                slots[t] = k;
            }
        }
        // The limit is inclusive: an edge of exactly 3 mm has squared length 9 and is cut.
        if (slots[t] >= 0 && longest < LongBorderEdge2)
            slots[t] = -1;
        if (slots[t] >= 0 && view) {
            const CORVAPt& a = mesh.m_vPoints[static_cast<size_t>(tri.Corner(slots[t]))];
            const CORVAPt& b = mesh.m_vPoints[static_cast<size_t>(tri.Corner((slots[t] + 1) % 3))];
            view->AddMarkerLineAt(a, b, MarkerLineWidth, MarkerPaletteIndex);
        }
    }
    // The bound is the count from before the loop, so the fan triangles appended here are not
    // visited and the indices in slots stay valid.
    for (size_t t = 0; t < count; ++t) {
        const int k = slots[t];
        if (k < 0)
            continue;
        // Triangle and end points are copied by value because the appends below can reallocate
        // both vectors and would leave references dangling.
        const CORVAMeshTri tri = mesh.m_vTriangles[t];
        const int32_t a = tri.Corner(k), b = tri.Corner((k + 1) % 3), c = tri.Corner((k + 2) % 3);
        const CORVAPt pa = mesh.m_vPoints[static_cast<size_t>(a)];
        const CORVAPt pb = mesh.m_vPoints[static_cast<size_t>(b)];
        // Rounding up keeps pieces no longer than 1.5 mm: a 4 mm edge gives ceil(2.67) = 3 pieces
        // of 1.33 mm. The 3 mm limit means there are at least two.
        const int pieces = static_cast<int>(std::ceil(std::sqrt(SquaredLength(pa, pb)) / FanPieceLength));
        int32_t previous = a;
        for (int i = 1; i <= pieces; ++i) {
            // The last piece ends on the existing corner b, so the fan still shares its outer
            // sides with the triangle's neighbours. The new points lie on an open edge, where no
            // neighbour has to be split to match.
            int32_t next = b;
            if (i < pieces) {
                const float s = static_cast<float>(i) / static_cast<float>(pieces);
                const float position[3] = {pa.x + s * (pb.x - pa.x), pa.y + s * (pb.y - pa.y),
                                           pa.z + s * (pb.z - pa.z)};
                // Taken before the append, the point count is the index the new vertex will get.
                next = mesh.GetNumPoints();
                mesh.AddVertex(CORVAPt::At(position));
            }
            // Following a to b and then c keeps the winding of the replaced triangle.
            mesh.m_vTriangles.emplace_back(previous, next, c);
            previous = next;
        }
        // Only tagged here: removing it now would shift the triangles that later entries of slots
        // refer to.
        mesh.m_vTriangles[t].tag = -1;
    }
    mesh.PurgeDeletedTriangles();
    mesh.RebuildMeshEdges();
    mesh.ComputeBoundingBox();
    mesh.UpdateNormals(false);
}

}   // namespace

// Samples the cone as circles along its axis, has neighbouring circles joined into bands, closes
// the seam of each band and, if asked, fills the ends. The result is added to what out already
// holds. Returns 0, or -1 for an unusable spacing or a failed band meshing.
int CORVAMeshFunc::MeshPolylines(const float* start, float startRadius, const float* end, float endRadius,
                                 float spacing, uint8_t close, CObjTriMesh& out)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(spacing > 0.0f) || !std::isfinite(spacing))
        return -1;
    ScopedStopwatch stopwatch(m_pMonitor, "Sampling cone");
    float axis[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    // With coinciding end points there is no direction to normalise, so +z stands in. Both circles
    // then lie in one plane, as step becomes 0.
    if (!(length > 0.0f)) {
        axis[0] = axis[1] = 0.0f;
        axis[2] = 1.0f;
    } else {
        for (float& c : axis)
            c /= length;
    }
    // The spacing is adjusted to fit the length: length 10 and spacing 3 give lround(3.33) + 1 = 4
    // circles, 3.33 apart. The minimum of two also keeps the divisions by circles - 1 away from
    // zero.
    const int circles = std::max(2, static_cast<int>(std::lround(length / spacing)) + 1);
    const float step = length / static_cast<float>(circles - 1);
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float localAxis[3] = {0.0f, 0.0f, 1.0f};
    float R[9], t[3];
    // The circles are built around the local z axis from the origin; R and t carry them to start
    // and the cone's axis.
    m_pMathCore->ComputeAlignmentTransform(origin, start, localAxis, axis, R, t, false);

    // rings owns the clouds and polylines views them in the same order. Both are still needed by
    // the seam loop, after the meshing.
    std::vector<std::unique_ptr<CObjPtCloud>> rings;
    std::vector<CObjPtCloud*> polylines;
    for (int j = 0; j < circles; ++j) {
        const float s = static_cast<float>(j) / static_cast<float>(circles - 1);
        const float r = (1.0f - s) * startRadius + s * endRadius;
        const float height = static_cast<float>(j) * step;
        auto ring = std::make_unique<CObjPtCloud>();
        if (r > ApexRadius) {
            // Circumference over spacing: radius 5 at spacing 1 gives 31 points, while radius 0.5
            // gives 3, which is raised to 7.
            int n = static_cast<int>(std::lround(TwoPi * r / spacing));
            if (n < MinCirclePoints)
                n = MinCirclePoints;
            for (int i = 0; i < n; ++i) {
                // The angle stops one step short of a full turn, so the first point is not
                // repeated and a gap is left for the seam triangles. The sign sets the direction
                // of travel and with it the winding of the surface.
                const float phi = -TwoPi * static_cast<float>(i) / static_cast<float>(n);
                const float local[3] = {r * std::cos(phi), r * std::sin(phi), height};
                float p[3];
                m_pMathCore->TransformPoint(local, p, R, t);
                ring->AddPoint(CORVAPt::At(p));
            }
        } else {
            const float local[3] = {0.0f, 0.0f, height};
            float p[3];
            m_pMathCore->TransformPoint(local, p, R, t);
            ring->AddPoint(CORVAPt::At(p));
        }
        polylines.push_back(ring.get());
        rings.push_back(std::move(ring));
    }

    const int trianglesBefore = out.GetNumTriangles();
    {
        ScopedStopwatch meshing(m_pMonitor, "Meshing Polylines");
        ScopedLoggingOff quiet(m_pMonitor);
        CORVAMeshingStructured structured;
        structured.m_pMonitor = m_pMonitor;
        if (structured.MeshPolylineSequence(polylines, out, 0, 0) != 0) {
            meshing.Cancel();
            stopwatch.Cancel();
            return -1;
        }
    }
    // The bands were meshed as open rows: each needs the triangles that join
    // its last column to its first.
    const int seamStart = out.GetNumTriangles();
    for (int j = 0; j + 1 < circles; ++j) {
        const CObjPtCloud& a = *polylines[static_cast<size_t>(j)];
        const CObjPtCloud& b = *polylines[static_cast<size_t>(j + 1)];
        const int32_t G = a.m_vPoints.front().tag, I = a.m_vPoints.back().tag;
        const int32_t H = b.m_vPoints.front().tag, J = b.m_vPoints.back().tag;
        if (a.GetNumPoints() > 1 && b.GetNumPoints() == 1) {
            // The upper circle is a single point, so H equals J and one triangle closes the gap.
            out.m_vTriangles.emplace_back(G, I, H);
        } else if (a.GetNumPoints() > 1) {
            // The gap is the quad G, I, J, H, split along G to J.
            out.m_vTriangles.emplace_back(G, I, J);
            out.m_vTriangles.emplace_back(G, J, H);
        } else if (b.GetNumPoints() > 1) {
            // Here the lower circle is the single point, so G equals I. Two single points in a row
            // get no triangle.
            out.m_vTriangles.emplace_back(G, J, H);
        }
    }
    // The seam triangles were appended directly, so an adjacency table built earlier would not
    // know them.
    out.DeleteMeshEdges();
    std::vector<int32_t> seams;
    for (int k = seamStart; k < out.GetNumTriangles(); ++k)
        seams.push_back(k);
    out.UpdateNormalsOfTriangles(seams);
    // Counted against the start value so that triangles out held on entry stay out of the log
    // line.
    const int surface = out.GetNumTriangles() - trianglesBefore;

    int base = 0;
    if (close) {
        ScopedStopwatch filling(m_pMonitor, "FH");
        ScopedLoggingOff quiet(m_pMonitor);
        CORVAFillHole filler;
        filler.m_pMonitor = m_pMonitor;
        filler.m_bLocalFairing = CapLocalFairing;
        filler.m_nTriangulationLimit = CapTriangulationLimit;
        filler.m_fRefineFactor = CapRefineFactor;
        const int before = out.GetNumTriangles();
        filler.FillHolesOfKind(out, out, CORVAFillHole::KindArea, -1.0f, 0);
        base = out.GetNumTriangles() - before;
    }
    out.ComputeBoundingBox();
    if (m_pMonitor)
        m_pMonitor->LogFormat("%d circles: %d surface tris, %d base tris\n", circles, surface, base);
    return 0;
}

// Marks the edges whose two triangle normals differ by at least angle, in radians, then traces
// them into curves. The curves are appended as raw pointers that the caller must take over. Point
// tags of the mesh are overwritten: 1 means on a sharp edge and not yet traced.
int CORVAMeshFunc::FindSharpEdges(CObjTriMesh& mesh, float angle, std::vector<CObjPtCloud*>& curves)
{
    if (!orvena::mesh::HasValidCorners(mesh))
        return -1;
    mesh.RebuildMeshEdges();
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    // One byte per triangle edge at 3 * triangle + slot, so slot 2 of triangle 5 is entry 17.
    std::vector<uint8_t> marks(3 * mesh.m_vTriangles.size(), 0);
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = 0;
    std::vector<int32_t> listed;
    const int count = mesh.GetNumTriangles();
    for (int t = 0; t < count; ++t) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        const float nt[3] = {tri.nx, tri.ny, tri.nz};
        for (int k = 0; k < 3; ++k) {
            const int32_t n = edges->GetNeighbourIndex(t, k);
            // Skips open edges, whose neighbour is negative, and pairs already handled from the
            // lower-numbered triangle.
            if (n < t)
                continue;
            const CORVAMeshTri& other = mesh.m_vTriangles[static_cast<size_t>(n)];
            const float nn[3] = {other.nx, other.ny, other.nz};
            if (!(m_pMathCore->AngleBetweenVectors(nt, nn) >= angle))
                continue;
            const int32_t a = tri.Corner(k), b = tri.Corner((k + 1) % 3);
            // With consistent winding the neighbour runs along the shared edge from b to a, so its
            // slot for that edge is the one of corner b.
            const int slot = other.CornerSlot(b);
            marks[3 * static_cast<size_t>(t) + static_cast<size_t>(k)] = 1;
            if (slot >= 0)
                marks[3 * static_cast<size_t>(n) + static_cast<size_t>(slot)] = 1;
            for (const int32_t v : {a, b}) {
                CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
                // Tested before the tag is set, so a vertex shared by several sharp edges is
                // listed once.
                if (p.tag == 0)
                    listed.push_back(v);
                p.tag = 1;
            }
        }
    }
    for (const int32_t v : listed) {
        // An earlier trace clears the tags of the vertices it passes, so those do not start a
        // second curve.
        if (mesh.m_vPoints[static_cast<size_t>(v)].tag != 1)
            continue;
        auto curve = std::make_unique<CObjPtCloud>();
        TraceSharpEdge(mesh, v, marks, *curve);
        curves.push_back(curve.release());
    }
    return 0;
}

// Walks from startVertex along marked edges, one way only, until no tagged neighbour is left. It
// relies on the tags and marks FindSharpEdges has set, and the triangles must not be renumbered in
// between.
void CORVAMeshFunc::TraceSharpEdge(CObjTriMesh& mesh, int startVertex, const std::vector<uint8_t>& marks,
                                   CObjPtCloud& curve)
{
    mesh.EnsureMeshEdges();
    CORVAMeshEdges* edges = mesh.GetMeshEdges();
    if (!edges || startVertex < 0 || startVertex >= mesh.GetNumPoints())
        return;
    std::vector<CORVAPt*> ring;
    int v = startVertex;
    int last = v;
    while (v >= 0) {
        CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
        // Clearing the tag on arrival keeps the walk from returning to a vertex, which guarantees
        // that it ends, also on a loop.
        p.tag = 0;
        CORVAPt copy = p;
        // The curve's point remembers the mesh vertex it came from.
        copy.tag = v;
        curve.AddPoint(copy);
        last = v;
        ring.clear();
        edges->GetNeighbourVertices(v, ring);
        int next = -1;
        for (const CORVAPt* q : ring) {
            // The ring holds pointers into the mesh's own point vector, so the difference is the
            // vertex index.
            const int u = static_cast<int>(q - mesh.m_vPoints.data());
            int32_t codes[2] = {-1, -1};
            // Besides an untraced end, the edge needs exactly two triangles. The codes it yields
            // index marks directly.
            if (q->tag != 1 || edges->GetEdgeTriangles(v, u, codes) != 2)
                continue;
            const auto marked = [&](int32_t code) {
                return code >= 0 && static_cast<size_t>(code) < marks.size() && marks[static_cast<size_t>(code)] != 0;
            };
            // A mark on either side is enough, and the first match is taken, so at a branch the
            // other arms are left for later curves.
            if (marked(codes[0]) || marked(codes[1])) {
                next = u;
                break;
            }
        }
        v = next;
    }
    curve.ComputeBoundingBox();
    if (curve.GetNumPoints() >= 2) {
        ring.clear();
        edges->GetNeighbourVertices(last, ring);
        for (const CORVAPt* q : ring)
            if (q - mesh.m_vPoints.data() == startVertex)
                curve.m_cDrawFlags |= CObjPtCloud::drawClosed;
    }
}

void CORVAMeshFunc::SharpEdgesCommand(const std::vector<CORVAObject*>& objects)
{
    orvena::platform::SingleParamRequest request{"Sharp Edges", "         Angle: ", "\u00B0               ", 90.0f, 1};
    if (!orvena::platform::AskSingleParam(request))
        return;
    CORVADoc* doc = m_pDoc;
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    if (doc)
        doc->BeginUndoStep("Sharp Edges");
    app->SetStatusText("Sharp edges...", 0);
    orvena::platform::WaitCursor wait;
    orvena::document::ScopedViewWaitCursor viewCursor(orvena::document::ActiveViewOf(*this));
    // The dialog works in degrees and FindSharpEdges in radians: 90 becomes about 1.571.
    const float angle = request.value * DegreesToRadians;
    for (CORVAObject* object : objects) {
        auto* mesh = dynamic_cast<CObjTriMesh*>(object);
        if (!doc || !mesh)
            continue;
        std::vector<CObjPtCloud*> curves;
        FindSharpEdges(*mesh, angle, curves);
        if (m_pMonitor)
            m_pMonitor->LogFormat("SE: %d curves\n", static_cast<int>(curves.size()));
        for (size_t i = 0; i < curves.size(); ++i) {
            CObjPtCloud* curve = curves[i];
            // Saved here and put back last, so that the closed flag set by the trace survives
            // whatever the calls in between do to the flags.
            const uint8_t flags = curve->m_cDrawFlags;
            doc->AddObject(mesh, curve, 1);
            curve->SetStatus("Edge " + std::to_string(i));
            curve->SetMosaicIndex(curve->GetId());
            curve->SetDisplayMode(PolylineDisplayMode);
            curve->SetColor(SharpEdgeColour);
            curve->m_cDrawFlags = flags;
        }
        // Done after the loop because the mesh is passed to AddObject with each of its curves.
        if (request.keepOldData == 0)
            orvena::document::TakeOutIntoUndo(*doc, mesh);
    }
    if (doc)
        doc->UpdateAllViews(1);
    app->SetStatusText("Ready", 0);
}

// Works on the first triangle mesh in the document, whatever is selected, and adds two meshes: the
// inner walls with the floor, and everything else.
void CORVAMeshFunc::SplitBoxCommand()
{
    CORVADoc* doc = m_pDoc;
    if (!doc)
        return;
    CObjTriMesh* mesh = nullptr;
    for (CORVAObject* o = doc->GetObjects().GetFirst(); o && !mesh; o = o->GetNext())
        mesh = dynamic_cast<CObjTriMesh*>(o);
    // Checked before the undo step begins, so a document without a usable mesh gets no empty step.
    if (!mesh || !orvena::mesh::HasValidCorners(*mesh))
        return;
    doc->BeginUndoStep("Split Box");

    mesh->ComputeBoundingBox();
    const float* box = mesh->m_fBBox;
    // The box is stored as minimum and maximum per axis, which makes entry 4 the lowest z.
    const float centre[3] = {0.5f * (box[0] + box[1]), 0.5f * (box[2] + box[3]), 0.5f * (box[4] + box[5])};
    const float zmin = box[4];
    for (CORVAMeshTri& t : mesh->m_vTriangles) {
        t.tag = 0;
        const CORVAPt& v = mesh->m_vPoints[static_cast<size_t>(t.i0)];
        // Positive when the normal faces the box centre. With the centre at x = 0, an inner face
        // at x = 50 with normal -x gives 50 and the outer face at x = 52 with normal +x gives -52,
        // so only the inner one counts as wall.
        const float toCentre = (centre[0] - v.x) * t.nx + (centre[1] - v.y) * t.ny + (centre[2] - v.z) * t.nz;
        const bool wall = std::fabs(t.nz) < WallNormalLimit && toCentre > 0.0f;
        // Height is judged by the first corner alone: with a lowest point at z = 10, that corner
        // must lie below 12.
        const bool floor = t.nz > FloorNormalLimit && v.z < zmin + FloorHeight;
        if (wall || floor)
            t.tag = -1;
    }

    auto inner = std::make_unique<CObjTriMesh>();
    // The walls and the floor carry -1 at this point, so despite its name this mesh receives the
    // remaining triangles.
    mesh->CopyWithoutDeletedTriangles(*inner);
    FanLongBorderEdges(*inner, orvena::document::ActiveViewOf(*this));
    CObjTriMesh* addedInner = inner.release();
    doc->AddObject(mesh, addedInner, 1);
    addedInner->SetMosaicIndex(2);
    addedInner->SetColor(InnerColour);

    // Swaps the selection so that the second copy keeps exactly the triangles the first one left
    // out.
    for (CORVAMeshTri& t : mesh->m_vTriangles)
        t.tag = t.tag == -1 ? 0 : -1;
    auto walls = std::make_unique<CObjTriMesh>();
    CopyKept(*mesh, *walls);
    CObjTriMesh* addedWalls = walls.release();
    doc->AddObject(mesh, addedWalls, 0);
    addedWalls->SetMosaicIndex(0);
    addedWalls->SetColor(WallColour);
    doc->UpdateAllViews(1);
}

namespace orvena::mesh {

// Hands CObjCone a builder that forwards to MeshPolylines, with a fresh CORVAMeshFunc for each
// call.
void RegisterConeMesher()
{
    CObjCone::SetMeshBuilder([](const float* base, float baseRadius, const float* top, float topRadius, float spacing,
                                int flag, CObjTriMesh& mesh) {
        CORVAMeshFunc func;
        // Only a flag of 1 closes the ends; any other value leaves them open.
        return func.MeshPolylines(base, baseRadius, top, topRadius, spacing, flag == 1 ? 1 : 0, mesh);
    });
}

}   // namespace orvena::mesh
