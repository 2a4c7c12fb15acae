/*
 * Builds dental model parts in two separate chains. UnifyZLevel cuts a mesh at the height of a
 * level object, closes its holes, leads the cut border down to a flat ring and, depending on the
 * mode, caps, plates or hollows the body. CreateModel gives each stump a root through
 * BuildModelParts, and CreateJawModel cuts matching openings into a copy of the jaw and lines them
 * with sockets. The chains share the border and clean-up helpers. Root and socket fit because both
 * come from one ring cloud per stump, holding an upper and a lower point for each column.
 */
#include "modelling/CORVACreateModelNew.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "core/CORVASettings.h"
#include "mesh/meshing/CORVAClipMesh.h"
#include "mesh/meshing/CORVAMeshPolygon.h"
#include "mesh/meshing/CORVAMeshingStructured.h"
#include "mesh/repair/CORVAFillHole2.h"
#include "mesh/repair/CORVAStitchMeshes.h"
#include "mesh/resolution/CORVACollapseEdge.h"
#include "mesh/resolution/CORVARefineMesh.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAMeshBoundaries.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "modelling/CCreateModelClipDlg.h"
#include "modelling/CCreateModelNewDlg.h"
#include "objects/CObjLine.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "volume/booleans/CORVABoole.h"
#include "volume/booleans/CORVAOffset.h"
#include "volume/booleans/CORVAOffsetParallel.h"

namespace {

// The mesh vertex of a corner reference 3 · triangle + corner; -1 when the
// reference names no corner of the mesh.
int32_t CornerVertex(const CObjTriMesh& mesh, int32_t reference)
{
    // Reference 7 means corner 1 of triangle 2. References index the triangle list, so appending
    // triangles keeps them valid, while purging or reordering makes them stale. Resolve them
    // before such a step.
    if (reference < 0 || static_cast<size_t>(reference / 3) >= mesh.m_vTriangles.size())
        return -1;
    const int32_t v = mesh.m_vTriangles[static_cast<size_t>(reference / 3)].Corner(reference % 3);
    return v >= 0 && static_cast<size_t>(v) < mesh.m_vPoints.size() ? v : -1;
}

// Fills every hole of the mesh but the one of largest enclosed area (the
// lower opening), merging each patch at once; patches are placed as on flat
// surroundings. A hole that does not fill stays open. The number of holes
// found; `filler` keeps them for the caller.
int FillAllButLargestHole(CORVAFillHole2& filler, CObjTriMesh& mesh)
{
    filler.UseLocalFairing = 1;
    const int holes = filler.FindHoles(mesh);
    // The largest hole is expected at the last index. With 3 holes, 0 and 1 are filled and 2 stays
    // open; with 0 or 1 nothing is filled.
    for (int i = 0; i + 1 < holes; ++i)
        filler.FillOneHole(i, 0, 1);
    return holes;
}

// Call this after writing to the point or triangle vectors directly, as such writes leave the box,
// adjacency and normals stale. The edges must be rebuilt before the normals, which are summed from
// the adjacency.
void RenewDerivedData(CObjTriMesh& mesh)
{
    mesh.ComputeBoundingBox();
    mesh.RebuildMeshEdges();
    // The fresh vertex lists give the sums of UpdateNormals (ascending
    // triangles) without building lists of their own.
    mesh.UpdateNormalsFromAdjacency();
}

// Tag -1 marks a triangle for PurgeDeletedTriangles, so a pass that marks triangles first resets
// leftover tags that would otherwise delete unrelated ones.
void TagAllTriangles(CObjTriMesh& mesh, int32_t tag)
{
    for (CORVAMeshTri& tri : mesh.m_vTriangles)
        tri.tag = tag;
}

}   // namespace

CORVACreateModelNew::CORVACreateModelNew() = default;
CORVACreateModelNew::~CORVACreateModelNew() = default;

// The level is the z of the level object's first point, so that object is taken to be flat. The
// model's geometry stays as it was until the cut is swapped in; a later failure leaves it partly
// processed, so a caller that needs the old mesh must keep a copy.
int CORVACreateModelNew::UnifyZLevel(CObjTriMesh& model, int mode, float thickness, int basePlate,
                                     CObjTriMesh& levelObject)
{
    orvena::platform::WaitCursor wait;
    if (levelObject.m_vPoints.empty() || model.m_vTriangles.empty())
        return Failure;
    const float level = levelObject.m_vPoints[0].z;
    // Stage times for the log; each stopwatch logs when its stage ends.
    ScopedStopwatch total(m_pMonitor, "Z-Level total");

    CObjTriMesh cut;
    ScopedStopwatch cutTime(m_pMonitor, "Z-Level cut");
    if (CutBelowLevel(model, level, cut) != Success)
        return Failure;
    cutTime.Stop();

    CORVAMeshFunc meshFunc;
    // Loose parts go before the hole search: the border of a stray piece would be counted as a
    // hole there and might be taken for the lower opening.
    meshFunc.ClearSingleVertexConnections(cut, cut);
    meshFunc.RemoveOutlierParts(cut, cut, -1);

    int openingPoints = 0;
    int holes = 0;
    {
        ScopedStopwatch holesTime(m_pMonitor, "Z-Level holes");
        CORVAFillHole2 filler;
        holes = FillAllButLargestHole(filler, cut);
        // The hole left unfilled is the last one, so its outline is the lower opening. A missing
        // outline counts as 0 points and takes the short way out below.
        if (holes > 0) {
            const CObjPtCloud* opening = filler.GetBoundary(holes - 1);
            openingPoints = opening ? opening->GetNumPoints() : 0;
        }
    }
    // The cut's adjacency is still current: the flattening starts from it.
    model.SwapGeometryWithAdjacency(cut);
    // After the swap `cut` holds the old model, which is not needed again, so its memory is freed
    // before the flattening starts.
    cut.Clear();
    // A mesh that is closed, or whose opening has at most SmallOpeningPoints points, gets no flat
    // border, cap, plate or cavity. It is cleaned up and still counts as a success, whatever the
    // mode.
    if (holes == 0 || openingPoints <= SmallOpeningPoints) {
        CleanUpModel(model);
        return Success;
    }

    ScopedStopwatch flattenTime(m_pMonitor, "Z-Level flatten");
    if (FlattenBorder(model, level) != Success)
        return Failure;
    flattenTime.Stop();
    if (mode == ModeNoBase) {
        CleanUpModel(model);
        return Success;
    }

    // Bottom cap: the flat border triangulated in its own order (it runs
    // counter-clockwise seen from +z round the opening of an outward mesh),
    // then turned to face down.
    CObjPtCloud border;
    // The border points carry corner references of the model as tags. These have to travel through
    // the triangulation and the refinement, because AppendPatch uses them to attach the cap to the
    // existing border vertices instead of doubling them.
    if (GetLongestBorder(model, border) != Success)
        return Failure;
    {
        ScopedStopwatch capTime(m_pMonitor, "Z-Level cap");
        CObjTriMesh cap;
        CORVAMeshPolygon triangulator;
        triangulator.CheckOrientation = 0;
        const float up[3] = {0.0f, 0.0f, 1.0f};
        if (triangulator.TriangulatePolygon(border, cap, up) != 0)
            return Failure;
        meshFunc.InvertOrientation(cap);
        CObjTriMesh refined;
        CORVARefineMesh refiner;
        if (refiner.RefineToEdgeLength(cap, refined, CapEdgeFactor * model.GetAverageEdgeLength(), &model) < 0)
            return Failure;
        AppendPatch(model, refined);
    }

    if (basePlate == 1) {
        ScopedStopwatch plateTime(m_pMonitor, "Z-Level base plate");
        // The result is not checked: when the plate cannot be built, the model is not replaced and
        // the run goes on without one.
        AddLevelObjectBase(model, 0, thickness, levelObject, border);
    }

    if (mode == ModeHollowBase) {
        float xmin, xmax, ymin, ymax, zmin, zmax;
        model.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
        // zmin is the bottom as it is now: the flat cap, or the underside of the plate if one was
        // added. Removing the triangles there opens the body downwards, so that the outer and
        // inner walls can be joined by a ring.
        DeleteTrianglesNearLevel(model, zmin);

        // The offset's failure is not checked here: an empty shell makes the
        // join below fail.
        CObjTriMesh shell;
        {
            ScopedStopwatch offsetTime(m_pMonitor, "Z-Level offset");
            // One offset per vertex, so the list must be sized after the bottom has been purged.
            // The negative sign puts the shell inside the outward-facing model.
            const std::vector<float> offsets(model.m_vPoints.size(), -thickness);
            CORVAOffsetParallel offsetter;
            offsetter.OffsetMesh(model, shell, ShellResolution, offsets, 0.0f, 1.0f, 1, 0);
        }
        if (CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent())
            app->SetStatusText("Creating model...", 0);
        ScopedStopwatch innerTime(m_pMonitor, "Z-Level inner wall");
        CObjTriMesh smoothed;
        CORVASmoother smoother;
        smoother.SmoothMeshOnSurface(shell, smoothed, 1, nullptr);
        // The shell is emptied because it is reused as the output of DropBorderToLevel. If the cut
        // or the border search below fails, it stays empty and the join reports the failure.
        shell.Clear();

        CObjTriMesh inner;
        CObjPtCloud innerBorder;
        if (CutBelowLevel(smoothed, zmin, inner) == Success && GetLongestBorder(inner, innerBorder) == Success) {
            CObjPtCloud median;
            // Both passes have to keep the number, order and tags of the points: DropBorderToLevel
            // finds the mesh vertex to move through the tag of each smoothed point.
            smoother.SmoothPolyline(innerBorder, 0, 2, 1, median, 1, -1.0f);
            smoother.SmoothPolyline(median, 1, 2, 1, innerBorder, 1, -1.0f);
            DropBorderToLevel(inner, innerBorder, zmin, shell);
        }

        innerTime.Stop();

        ScopedStopwatch joinTime(m_pMonitor, "Z-Level join");
        CObjPtCloud shellBorder, modelBorder;
        // The model's border is searched again, since the earlier `border` refers to triangles
        // that have been deleted with the bottom and its references no longer hold.
        if (GetLongestBorder(shell, shellBorder) != Success || GetLongestBorder(model, modelBorder) != Success)
            return Failure;
        // The ring lies flat in the plane of the level between borders about
        // the thickness apart; refining and smoothing so thin a planar band
        // folds it over itself, so the ring is meshed on the border points
        // alone (and has no new vertices for the fairing to move).
        CORVAStitchMeshes stitcher;
        stitcher.RefineBand = false;
        // The shell is merged into `model`, the second mesh, which is the one cleaned up and
        // returned.
        if (stitcher.ConnectBorderCurves(shell, model, shellBorder, modelBorder, true) != 0)
            return Failure;
    }

    CleanUpModel(model);
    return Success;
}

// Drops whole triangles instead of splitting them, so the new border is jagged and lies at or
// above the level. With level 2.0, a triangle with corner heights 1.9, 2.5 and 3.0 goes, while one
// with 2.0, 2.5 and 3.0 stays, as the test is strict. After a successful cut the input still
// carries the 0 and -1 marks in its triangle tags.
int CORVACreateModelNew::CutBelowLevel(CObjTriMesh& mesh, float level, CObjTriMesh& out)
{
    // The tags are the caller's again when the cut fails.
    std::vector<int32_t> tags;
    tags.reserve(mesh.m_vTriangles.size());
    for (CORVAMeshTri& tri : mesh.m_vTriangles) {
        tags.push_back(tri.tag);
        const bool below = mesh.m_vPoints[static_cast<size_t>(tri.i0)].z < level ||
                           mesh.m_vPoints[static_cast<size_t>(tri.i1)].z < level ||
                           mesh.m_vPoints[static_cast<size_t>(tri.i2)].z < level;
        tri.tag = below ? -1 : 0;
    }
    CObjTriMesh kept;
    mesh.CopyWithoutDeletedTriangles(kept);
    if (kept.m_vTriangles.empty()) {
        for (size_t t = 0; t < tags.size(); ++t)
            mesh.m_vTriangles[t].tag = tags[t];
        // Nothing lies entirely at or above the level, so there is no part to return.
        return Failure;
    }
    CORVAMeshFunc meshFunc;
    meshFunc.RemoveMultiEdges(kept, kept);
    // The kept part goes no further than the collapse: it is taken over,
    // not copied.
    CORVACollapseEdge collapser;
    // The collapse length is derived from the uncut input mesh, so it does not depend on how much
    // the cut has removed.
    const int collapsed = collapser.CollapseShortEdgesTaking(kept, out, CutCollapseFactor * mesh.GetAverageEdgeLength(),
                                                             1, -1);
    if (collapsed != 0)
        return Failure;
    return out.m_vTriangles.empty() ? Failure : Success;
}

// The border walk needs the edge adjacency, hence the call before it. The tags of the resulting
// points are corner references into this mesh and hold as long as its triangle order does.
int CORVACreateModelNew::GetLongestBorder(CObjTriMesh& mesh, CObjPtCloud& polyline)
{
    mesh.EnsureMeshEdges();
    CORVAMeshFunc meshFunc;
    return meshFunc.GetLongestMeshBoundary(mesh, polyline) == 0 ? Success : Failure;
}

// Brings the longest border onto the level, either by moving vertices that are already close
// enough or by building a band down to a flat copy of the border.
int CORVACreateModelNew::FlattenBorder(CObjTriMesh& mesh, float level)
{
    CObjPtCloud border;
    if (GetLongestBorder(mesh, border) != Success)
        return Failure;
    // A border that already lies on the level (a model unified at this level
    // before) would get a band of zero height: it is only snapped onto it.
    bool onLevel = true;
    for (const CORVAPt& p : border.m_vPoints)
        onLevel = onLevel && std::fabs(p.z - level) <= OnLevelTolerance;
    if (onLevel) {
        // Just z changes, by no more than the tolerance, so the outline seen from above stays the
        // same and no triangle is added.
        for (const CORVAPt& p : border.m_vPoints) {
            const int32_t v = CornerVertex(mesh, p.tag);
            if (v < 0)
                return Failure;
            mesh.m_vPoints[static_cast<size_t>(v)].z = level;
        }
        mesh.ComputeBoundingBox();
        return Success;
    }
    // Point i of `flat` is the projection of point i of `border`. The connecting step relies on
    // this pairing, so points may be dropped from `clean` but not from `flat`.
    CObjPtCloud flat(border);
    for (CORVAPt& p : flat.m_vPoints)
        p.z = level;
    flat.ComputeBoundingBox();
    CObjPtCloud clean;
    CORVAPtCloudFunc cloudFunc;
    // A border that is free of crossings in space can still cross itself once projected, for
    // example where it runs back beneath an overhang. The loops are cut off in the plane.
    cloudFunc.RemoveSelfIntersectionLoops2D(flat, clean);
    return ConnectBorderToFlatBorder(mesh, border, flat, clean);
}

// Makes a closed upright ribbon below the polyline: vertices 0 to m-1 are the polyline, m to 2m-1
// its copy lowered by SkirtDepth. With m = 4, the last step i = 3 wraps to j = 0 and gives the
// triangles (0, 3, 7) and (0, 7, 4).
void CORVACreateModelNew::BuildSkirtStrip(const CObjPtCloud& polyline, CObjTriMesh& strip)
{
    const int m = polyline.GetNumPoints();
    strip.Clear();
    strip.ReserveTrianglesAndPoints(2 * m, 2 * m);
    for (const CORVAPt& p : polyline.m_vPoints)
        strip.AddVertex(p);
    for (const CORVAPt& p : polyline.m_vPoints) {
        CORVAPt lowered = p;
        lowered.z -= SkirtDepth;
        strip.AddVertex(lowered);
    }
    for (int i = 0; i < m; ++i) {
        const int j = (i + 1) % m;
        strip.m_vTriangles.emplace_back(j, i, m + i);
        strip.m_vTriangles.emplace_back(j, m + i, m + j);
    }
    RenewDerivedData(strip);
}

// The strip under the clean line is a temporary helper: it supplies the flat ring's vertices and a
// large lower opening that tells the hole filler what to leave open. Then the band is built from
// border to ring, its gaps are filled, and the strip is deleted again, so that the clean line
// becomes the mesh's flat border.
int CORVACreateModelNew::ConnectBorderToFlatBorder(CObjTriMesh& mesh, CObjPtCloud& border, CObjPtCloud& flat,
                                                   CObjPtCloud& clean)
{
    // `survived` is filled by indices of `flat` and read by indices of `border`, so the two must
    // have the same length. Fewer than 3 clean points enclose no area.
    if (clean.m_vPoints.size() < 3 || flat.m_vPoints.size() != border.m_vPoints.size())
        return Failure;
    CObjTriMesh strip;
    BuildSkirtStrip(clean, strip);
    // Both counts must be taken before the append. With 500 mesh vertices and 80 clean points,
    // clean point i becomes vertex 500 + i, up to 579, and the strip's lower ring takes 580 to
    // 659.
    const int32_t firstCleanVertex = mesh.GetNumPoints();
    const size_t stripBegin = mesh.m_vTriangles.size();
    mesh.AppendMesh(strip);
    const size_t stripEnd = mesh.m_vTriangles.size();

    // Which flat points survived the loop removal; the clean points become
    // the strip's upper vertices.
    std::vector<uint8_t> survived(flat.m_vPoints.size(), 0);
    const CORVACloudGrid* grid = flat.GetCloudGrid(3.0f * flat.GetAveragePointDistance());
    for (size_t i = 0; i < clean.m_vPoints.size(); ++i) {
        CORVAPt& p = clean.m_vPoints[i];
        if (const CORVAPt* match = grid ? grid->FindNearestPoint(p.x, p.y, p.z, MatchDistance) : nullptr)
            survived[static_cast<size_t>(match - flat.m_vPoints.data())] = 1;
        p.tag = firstCleanVertex + static_cast<int32_t>(i);
    }

    CObjPtCloud kept;
    for (size_t i = 0; i < border.m_vPoints.size(); ++i) {
        CORVAPt& p = border.m_vPoints[i];
        // Here the tag changes from corner reference to vertex index. The references still hold,
        // because the strip was appended behind the existing triangles. The tag must be set before
        // the point is copied to `kept`.
        p.tag = CornerVertex(mesh, p.tag);
        if (p.tag < 0)
            return Failure;
        if (survived[i])
            kept.AddPoint(p);
    }

    CObjTriMesh band;
    CORVAMeshingStructured structured;
    // Both lines now carry mesh vertex indices as tags, and the band's points must bring these
    // along, since the joined triangles are written directly from them.
    if (structured.MeshBetweenPolylines(kept, clean, band, 1, 0) != 0)
        return Failure;
    MarkBorderChords(band, border);
    // The band adds no vertex: its corners are border and strip vertices.
    for (const CORVAMeshTri& tri : band.m_vTriangles) {
        if (tri.tag == -1)
            continue;
        CORVAMeshTri joined(band.m_vPoints[static_cast<size_t>(tri.i0)].tag,
                            band.m_vPoints[static_cast<size_t>(tri.i1)].tag,
                            band.m_vPoints[static_cast<size_t>(tri.i2)].tag);
        mesh.m_vTriangles.push_back(joined);
    }
    // A grid built earlier does not know the strip and band triangles, so it is dropped before the
    // hole filler works on the mesh.
    mesh.DeleteMeshGrid();
    RenewDerivedData(mesh);

    // The strip's lower ring is now the largest hole, so only the gaps that
    // the band left are closed, as flat patches without refinement.
    {
        CORVAFillHole2 filler;
        filler.RefineFactor = -1.0f;
        FillAllButLargestHole(filler, mesh);
    }

    // The strip still occupies the index range noted when it was appended, as the band's triangles
    // were added behind it. Its range is therefore enough to mark it for deletion.
    TagAllTriangles(mesh, 0);
    for (size_t t = stripBegin; t < stripEnd; ++t)
        mesh.m_vTriangles[t].tag = -1;
    mesh.PurgeDeletedTriangles();
    return Success;
}

// Where loop removal dropped border points, the band bridges them with a straight edge that does
// not follow the real border. Triangles on such an edge are marked, and the hole filler later
// closes the gap along the true border points.
void CORVACreateModelNew::MarkBorderChords(CObjTriMesh& band, CObjPtCloud& border)
{
    TagAllTriangles(band, 0);
    const int n = border.GetNumPoints();
    const CORVACloudGrid* grid = border.GetCloudGrid(3.0f * border.GetAveragePointDistance());
    if (!grid || n == 0)
        return;
    for (CORVAMeshTri& tri : band.m_vTriangles) {
        int found[3];
        int count = 0;
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& p = band.m_vPoints[static_cast<size_t>(tri.Corner(k))];
            if (const CORVAPt* match = grid->FindNearestPoint(p.x, p.y, p.z, MatchDistance))
                found[count++] = static_cast<int>(match - border.m_vPoints.data());
        }
        // A triangle with one border corner has its base on the flat ring and cannot contain a
        // bridging edge. One with three border corners is left as it is.
        if (count != 2)
            continue;
        // Neighbours differ by 1, or by n - 1 across the closing edge. With n = 100, the pairs 10
        // and 11 or 99 and 0 are real border edges, while 10 and 14 skip three points and the
        // triangle is marked.
        const int gap = std::abs(found[0] - found[1]);
        if (gap != 1 && gap != n - 1)
            tri.tag = -1;
    }
}

// Merges a patch so that it shares vertices with the mesh: a patch vertex with a tag of 0 or more
// names a mesh corner, the others become new vertices when a triangle first uses them. The patch
// is changed as well; the tags of its used vertices end up as mesh vertex indices.
void CORVACreateModelNew::AppendPatch(CObjTriMesh& mesh, CObjTriMesh& patch)
{
    const int32_t firstNew = mesh.GetNumPoints();
    // Each patch vertex's index in the mesh, -1 until an inner one is used.
    std::vector<int32_t> target(patch.m_vPoints.size(), -1);
    for (size_t i = 0; i < patch.m_vPoints.size(); ++i) {
        CORVAPt& p = patch.m_vPoints[i];
        if (p.tag >= 0) {
            // A reference that does not resolve gives -1, which the loop below treats like an
            // inner vertex and adds as a new point.
            p.tag = CornerVertex(mesh, p.tag);
            target[i] = p.tag;
        }
    }
    // AppendMesh shifts every corner by the mesh's vertex count, so corners
    // on existing vertices go in less that count.
    CObjTriMesh added;
    for (CORVAMeshTri tri : patch.m_vTriangles) {
        for (int k = 0; k < 3; ++k) {
            const size_t c = static_cast<size_t>(tri.Corner(k));
            if (target[c] < 0) {
                target[c] = firstNew + added.GetNumPoints();
                patch.m_vPoints[c].tag = target[c];
                added.AddVertex(patch.m_vPoints[c]);
            }
            // With 500 mesh vertices, existing vertex 120 is stored as -380 and the first new
            // vertex as 0; AppendMesh adds 500 and gives 120 and 500. `added` is therefore not a
            // valid mesh by itself until it has been appended.
            tri.SetCorner(k, target[c] - firstNew);
        }
        tri.tag = patch.GetObjectTag();
        added.m_vTriangles.push_back(tri);
    }
    mesh.AppendMesh(added);
    mesh.ComputeBoundingBox();
}

int CORVACreateModelNew::AddLevelObjectBase(CObjTriMesh& mesh, int variant, float /*thickness*/,
                                            CObjTriMesh& levelObject, CObjPtCloud& /*border*/)
{
    // Only the plate of variant 0 is built; the other one has no caller.
    if (variant != 0)
        return Failure;
    CObjTriMesh extrude;
    if (ExtrudeLevelObject(levelObject, extrude) != Success)
        return Failure;
    CObjTriMesh united;
    CORVABoole boole;
    if (boole.Unite(mesh, extrude, united) < 0)
        return Failure;
    // The swap comes last, so a failed extrusion or union does not replace the mesh.
    mesh.SwapGeometry(united);
    return Success;
}

// Builds a closed plate from two copies of the level object and a wall between them. Vertex v of
// the upper copy has its partner at v + n in the lower copy. The wall follows the longest outline,
// so the object is taken to have a single border.
int CORVACreateModelNew::ExtrudeLevelObject(CObjTriMesh& levelObject, CObjTriMesh& out)
{
    CObjPtCloud outline;
    CORVAMeshBoundaries boundaries;
    if (levelObject.m_vTriangles.empty() || boundaries.GetLongestBoundary(levelObject, outline) != 0)
        return Failure;
    for (CORVAPt& p : outline.m_vPoints) {
        p.tag = CornerVertex(levelObject, p.tag);
        if (p.tag < 0)
            return Failure;
    }
    const int32_t n = levelObject.GetNumPoints();
    const float bottom = levelObject.m_vPoints[0].z - PlateDepth;
    out.Clear();
    out.ReserveTrianglesAndPoints(2 * levelObject.GetNumTriangles() + 2 * outline.GetNumPoints(), 2 * n);
    for (CORVAPt p : levelObject.m_vPoints) {
        // The model's cap lies in the plane of the level. Without this shift the plate's top face
        // would coincide with it in the union.
        p.z += PlateTop;
        out.AddVertex(p);
    }
    for (CORVAPt p : levelObject.m_vPoints) {
        // The lower copy is put at one height even if the level object is uneven, which gives the
        // plate a flat underside.
        p.z = bottom;
        out.AddVertex(p);
    }
    for (const CORVAMeshTri& tri : levelObject.m_vTriangles)
        out.m_vTriangles.emplace_back(tri.i0, tri.i1, tri.i2);
    for (const CORVAMeshTri& tri : levelObject.m_vTriangles)
        out.m_vTriangles.emplace_back(tri.i1 + n, tri.i0 + n, tri.i2 + n);
    const size_t k = outline.m_vPoints.size();
    for (size_t i = 0; i < k; ++i) {
        const int32_t b = outline.m_vPoints[i].tag;
        const int32_t c = outline.m_vPoints[(i + 1) % k].tag;
        out.m_vTriangles.emplace_back(c, b, n + b);
        out.m_vTriangles.emplace_back(c, n + b, n + c);
    }
    RenewDerivedData(out);
    return Success;
}

// A triangle goes when all three corners lie below the limit. Unlike in CutBelowLevel one low
// corner is not enough: a wall triangle standing on the bottom with its third corner above the
// limit stays, so the side wall is kept.
void CORVACreateModelNew::DeleteTrianglesNearLevel(CObjTriMesh& mesh, float z)
{
    const float limit = z + NearLevelHeight;
    for (CORVAMeshTri& tri : mesh.m_vTriangles) {
        const bool near = mesh.m_vPoints[static_cast<size_t>(tri.i0)].z < limit &&
                          mesh.m_vPoints[static_cast<size_t>(tri.i1)].z < limit &&
                          mesh.m_vPoints[static_cast<size_t>(tri.i2)].z < limit;
        tri.tag = near ? -1 : 0;
    }
    mesh.PurgeDeletedTriangles();
}

// Moves the mesh's border onto the given smoothed line and extends it straight down to z. The
// references are resolved before `out` is written, so a stale one leaves `out` untouched; `out`
// must be a different mesh from the input.
int CORVACreateModelNew::DropBorderToLevel(CObjTriMesh& mesh, CObjPtCloud& border, float z, CObjTriMesh& out)
{
    const size_t k = border.m_vPoints.size();
    std::vector<int32_t> corners(k);
    for (size_t i = 0; i < k; ++i) {
        corners[i] = CornerVertex(mesh, border.m_vPoints[i].tag);
        if (corners[i] < 0)
            return Failure;
    }
    out = mesh;
    const int32_t v = out.GetNumPoints();
    for (size_t i = 0; i < k; ++i) {
        const CORVAPt& b = border.m_vPoints[i];
        // The border vertices themselves take the smoothed positions, so the new wall starts on
        // the smoothed line without a step or a second set of vertices.
        CORVAPt& moved = out.m_vPoints[static_cast<size_t>(corners[i])];
        moved.x = b.x;
        moved.y = b.y;
        moved.z = b.z;
    }
    for (const CORVAPt& b : border.m_vPoints) {
        CORVAPt dropped = b;
        dropped.z = z;
        // The border tag is a corner reference of the input mesh and would mean nothing on a new
        // vertex.
        dropped.tag = 0;
        out.AddVertex(dropped);
    }
    for (size_t i = 0; i < k; ++i) {
        // With v = 300 and k = 50, border point 49 connects to point 0 through the dropped
        // vertices 349 and 300, which closes the wall.
        const size_t j = (i + 1) % k;
        const int32_t ci = corners[i], cj = corners[j];
        const int32_t di = v + static_cast<int32_t>(i), dj = v + static_cast<int32_t>(j);
        out.m_vTriangles.emplace_back(cj, ci, di);
        out.m_vTriangles.emplace_back(cj, di, dj);
    }
    RenewDerivedData(out);
    return Success;
}

// Works in place, and the order matters: clearing connections and edges can open new gaps or cut
// off small pieces, so outliers are removed after it and holes are filled after that. The second
// round does the same for what removing multiple edges leaves behind.
void CORVACreateModelNew::CleanUpModel(CObjTriMesh& mesh)
{
    ScopedStopwatch cleanUpTime(m_pMonitor, "Z-Level clean-up");
    CORVAMeshFunc meshFunc;
    meshFunc.ClearSingleVertexConnections(mesh, mesh);
    meshFunc.RemoveOutlierParts(mesh, mesh, -1);
    {
        CORVAFillHole2 filler;
        filler.FillHoles(mesh, mesh, CleanUpHoleArea);
    }
    meshFunc.RemoveMultiEdges(mesh, mesh);
    meshFunc.ClearSingleVertexConnections(mesh, mesh);
    meshFunc.RemoveOutlierParts(mesh, mesh, -1);
    meshFunc.FillSmallHoles(mesh);
    {
        CORVAFillHole2 filler;
        filler.FillHoles(mesh, mesh, CleanUpHoleArea);
    }
}

// Meshes points stored column by column, row r of column c at c · rows + r, with the tip last. The
// sizes come packed in the object tag: 5 rows of 100 columns are 5 · 65536 + 100 = 327780, with
// 501 points and 900 triangles. A layout that does not match the point count gives an empty mesh,
// which the callers detect.
void CORVACreateModelNew::MeshRings(const CObjPtCloud& ringPoints, CObjTriMesh& mesh)
{
    mesh.Clear();
    const int32_t layout = ringPoints.GetObjectTag();
    if (layout < 0)
        return;
    const int columns = layout % 65536;
    const int rows = layout / 65536;
    // The product is taken in 64 bits because a large packed layout could overflow an int and
    // match the point count by accident.
    if (columns < 3 || rows < 1 || static_cast<int64_t>(columns) * rows + 1 != ringPoints.GetNumPoints())
        return;
    const int tip = columns * rows;
    mesh.ReserveTrianglesAndPoints(columns * (2 * (rows - 1) + 1), tip + 1);
    for (const CORVAPt& p : ringPoints.m_vPoints)
        mesh.AddVertex(p);
    // The columns wrap round, while row 0 gets no closing faces. It remains the one open border,
    // which is later joined to the stump or the jaw.
    for (int c = 0; c < columns; ++c) {
        const int next = (c + 1) % columns;
        for (int r = 0; r + 1 < rows; ++r) {
            const int a = c * rows + r;
            const int b = next * rows + r;
            mesh.m_vTriangles.emplace_back(a, a + 1, b);
            mesh.m_vTriangles.emplace_back(a + 1, b + 1, b);
        }
    }
    for (int c = 0; c < columns; ++c) {
        const int next = (c + 1) % columns;
        mesh.m_vTriangles.emplace_back(next * rows + rows - 1, c * rows + rows - 1, tip);
    }
    RenewDerivedData(mesh);
}

// The root direction at a border point is the reversed axis tilted by the root angle about the
// local tangent. With axis +z, a counter-clockwise border, the point (1, 0, 0) and 10 degrees, it
// is about (-0.17, 0, -0.98), so the root narrows downwards. The point's normal carries the
// sideways direction, here (0.98, 0, -0.17), pointing outwards. A border running the other way
// would reverse both.
int CORVACreateModelNew::ComputeRootDirections(const CObjPtCloud& rootBorder, const float axis[3], float rootAngle,
                                               CObjPtCloud& directions)
{
    directions.Clear();
    const int n = rootBorder.GetNumPoints();
    if (n == 0)
        return Success;
    const float angle = rootAngle * 3.1415927f / 180.0f;
    const float c = std::cos(angle), s = std::sin(angle);
    for (int i = 0; i < n; ++i) {
        const CORVAPt& prev = rootBorder.m_vPoints[(i + n - 1) % n];
        const CORVAPt& next = rootBorder.m_vPoints[(i + 1) % n];
        const float t[3] = {prev.x - next.x, prev.y - next.y, prev.z - next.z};
        float k[3] = {-t[0], -t[1], -t[2]};
        const float kl = std::sqrt(k[0] * k[0] + k[1] * k[1] + k[2] * k[2]);
        const float v[3] = {-axis[0], -axis[1], -axis[2]};
        float d[3] = {v[0], v[1], v[2]};
        // If the two neighbours coincide there is no tangent to turn about: the direction stays
        // the plain reversed axis and the sideways vector is zero, so sideways steps have no
        // effect at this point.
        if (kl > 0.0f) {
            for (float& e : k)
                e /= kl;
            // Rodrigues: v cos + (k × v) sin + k (k · v)(1 - cos).
            const float kv[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
            const float dot = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
            for (int e = 0; e < 3; ++e)
                d[e] = v[e] * c + kv[e] * s + k[e] * dot * (1.0f - c);
        }
        float side[3] = {t[1] * d[2] - t[2] * d[1], t[2] * d[0] - t[0] * d[2], t[0] * d[1] - t[1] * d[0]};
        const float sl = std::sqrt(side[0] * side[0] + side[1] * side[1] + side[2] * side[2]);
        if (sl > 0.0f)
            for (float& e : side)
                e /= sl;
        directions.m_vPoints.push_back(CORVAPt::At(d, 0, side));
    }
    return Success;
}

// Lets each border point walk down its own direction and records a row at every stop; the last row
// closes on its mean point, so the root ends blunt. The axis is taken to be of unit length.
// Unsuitable input gives Success with an empty root, so the caller has to check the triangle
// count.
int CORVACreateModelNew::BuildRootRings(const CObjPtCloud& rootBorder, const CObjPtCloud& directions,
                                        CObjPtCloud& ringCloud, const float axis[3], float rootLength, float distance,
                                        float enlargement, CObjTriMesh& root)
{
    root.Clear();
    const int n = rootBorder.GetNumPoints();
    if (n < 3 || directions.GetNumPoints() != n)
        return Success;
    auto along = [&](const float* q) { return q[0] * axis[0] + q[1] * axis[1] + q[2] * axis[2]; };
    int lowest = 0;
    float lowestValue = 0.0f;
    for (int i = 0; i < n; ++i) {
        const CORVAPt& p = rootBorder.m_vPoints[i];
        const float q[3] = {p.x, p.y, p.z};
        const float value = along(q);
        if (i == 0 || value < lowestValue) {
            lowest = i;
            lowestValue = value;
        }
    }
    const CORVAPt& low = rootBorder.m_vPoints[lowest];
    // The root border already lies 0.3 below the stump border, and that share is taken off here.
    // For a length of 10 and a lowest stump border point at 0, the root border is at -0.3 and the
    // base at -0.3 - 9.7 = -10.
    const float base[3] = {low.x - (rootLength - 0.3f) * axis[0], low.y - (rootLength - 0.3f) * axis[1],
                           low.z - (rootLength - 0.3f) * axis[2]};
    const float baseValue = along(base);
    // This must equal the number of row() calls made per border point below, five or six with the
    // enlargement, or MeshRings rejects the layout.
    const int rows = enlargement > 0.0f ? 6 : 5;
    CObjPtCloud rings;
    rings.m_vPoints.reserve(static_cast<size_t>(n) * rows + 1);
    float tip[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < n; ++i) {
        const CORVAPt& p = rootBorder.m_vPoints[i];
        const CORVAPt& dir = directions.m_vPoints[i];
        const float d[3] = {dir.x, dir.y, dir.z};
        const float s[3] = {dir.nx, dir.ny, dir.nz};
        float q[3] = {p.x, p.y, p.z};
        auto row = [&]() { rings.m_vPoints.push_back(CORVAPt::At(q)); };
        auto step = [&](const float* v, float length) {
            for (int e = 0; e < 3; ++e)
                q[e] += length * v[e];
        };
        row();
        // The distance also counts from the stump border, hence the 0.3 taken off. The minimum of
        // 0.1 keeps rows 0 and 1 apart for small distances.
        step(d, std::max(distance - 0.3f, 0.1f));
        row();
        if (enlargement > 0.0f) {
            step(s, enlargement);
            row();
        }
        // The upper ring point is taken after the enlargement, so the socket follows the widened
        // part. Points are appended in the order upper, lower, and the cloud must come in empty,
        // as readers take its columns from half the point count.
        ringCloud.m_vPoints.push_back(CORVAPt::At(q));
        // Stops about 1 before the base, and the next step covers the rest. At -2 with the base at
        // -10 the step is 7, reaching -9 for an untilted root; a tilted one ends slightly higher,
        // since the length is walked along the slanted direction.
        step(d, std::max(along(q) - baseValue - 1.0f, 0.1f));
        row();
        step(d, 1.0f);
        row();
        ringCloud.m_vPoints.push_back(CORVAPt::At(q));
        step(s, -1.0f);
        row();
        for (int e = 0; e < 3; ++e)
            tip[e] += q[e] / static_cast<float>(n);
    }
    rings.m_vPoints.push_back(CORVAPt::At(tip));
    rings.SetObjectTag(RingLayout(n, rows));
    MeshRings(rings, root);
    return Success;
}

// The axis is z unless the document holds a matching line object called "axis" for this stump.
// Choice 1, no document, no such line or a line of almost zero length all leave z in place.
void CORVACreateModelNew::GetConeAxis(const CObjTriMesh& stump, int coneAxisChoice, float axis[3])
{
    axis[0] = 0.0f;
    axis[1] = 0.0f;
    axis[2] = 1.0f;
    if (coneAxisChoice == 1 || !m_pDoc)
        return;
    std::vector<CORVAObject*> found;
    if (!m_pDoc->FindMatchingObjects({kindLine}, {const_cast<CObjTriMesh*>(&stump)}, found, "axis") || found.empty())
        return;
    const auto* line = dynamic_cast<const CObjLine*>(found.front());
    if (!line)
        return;
    float d[3];
    if (line->GetDirection(d[0], d[1], d[2]) > 1e-7f) {
        axis[0] = d[0];
        axis[1] = d[1];
        axis[2] = d[2];
    }
}

// Returns two lines: `border` is the stump's own border, used later to fit the hole, and
// `rootBorder` is a resampled, smoothed copy moved 0.3 along the reversed axis. The gap between
// them is what the stitching closes.
int CORVACreateModelNew::GetRootBorder(CObjTriMesh& stumpPart, const float axis[3], CObjPtCloud& border,
                                       CObjPtCloud& rootBorder)
{
    constexpr int kRootBorderPoints = 100;
    constexpr unsigned kHalfWindow = 2;
    constexpr float kBelowBorder = 0.3f;
    if (GetLongestBorder(stumpPart, border) != Success)
        return Failure;
    CObjPtCloud resampled;
    CORVAPtCloudFunc resampler;
    resampler.ResampleClosedPolylineByCount(border, resampled, kRootBorderPoints);
    // The fixed count becomes the number of root columns, so a line that comes back with another
    // number of points is rejected here and after the smoothing.
    if (resampled.GetNumPoints() != kRootBorderPoints)
        return Failure;
    CORVASmoother smoother;
    CObjPtCloud median;
    smoother.SmoothPolyline(resampled, 0, kHalfWindow, 1, median, 1, -1.0f);
    smoother.SmoothPolyline(median, 1, kHalfWindow, 1, rootBorder, 1, -1.0f);
    if (rootBorder.GetNumPoints() != kRootBorderPoints)
        return Failure;
    for (CORVAPt& p : rootBorder.m_vPoints) {
        p.x -= kBelowBorder * axis[0];
        p.y -= kBelowBorder * axis[1];
        p.z -= kBelowBorder * axis[2];
    }
    rootBorder.ComputeBoundingBox();
    return Success;
}

// Deletes both triangles at an edge where the surface folds back by more than 90 degrees, then
// lets the clean-up close the gaps. The triangle normals must be current on entry.
int CORVACreateModelNew::RemoveSpikes(CObjTriMesh& mesh)
{
    mesh.EnsureMeshEdges();
    for (CORVAMeshTri& tri : mesh.m_vTriangles)
        tri.tag = 0;
    const size_t count = mesh.m_vTriangles.size();
    for (size_t i = 0; i < count; ++i) {
        CORVAMeshTri& tri = mesh.m_vTriangles[i];
        for (int k = 0; k < 3; ++k) {
            int slot = 0;
            CORVAMeshTri* other = mesh.GetEdgeNeighbour(&tri, k, slot);
            if (!other)
                continue;
            // Normals (0, 0, 1) and (0, 0.8, -0.6) give -0.6, so both triangles go; an exact right
            // angle gives 0 and stays. They are just marked here, because purging inside the loop
            // would upset the adjacency being walked.
            if (tri.nx * other->nx + tri.ny * other->ny + tri.nz * other->nz < 0.0f) {
                tri.tag = -1;
                other->tag = -1;
            }
        }
    }
    mesh.PurgeDeletedTriangles();
    const int deleted = static_cast<int>(count - mesh.m_vTriangles.size());
    if (m_pMonitor)
        m_pMonitor->LogFormat("Spike Removal: Deleted %d triangles\n", deleted);
    if (deleted > 0)
        CleanUpModel(mesh);
    return deleted;
}

void CORVACreateModelNew::HoleStart(const float axis[3], const float tip[3], float radius, float start[3])
{
    for (int e = 0; e < 3; ++e)
        start[e] = tip[e] + (radius + 1.1f) * axis[e];
}

// The fitting and the cylinder both take the direction from here, so they agree on where the hole
// runs. If no perpendicular can be computed, x is used.
void CORVACreateModelNew::HoleSide(const float axis[3], float side[3])
{
    CORVAMathCore math;
    if (math.ComputePerpendicularVector(axis, side) != 0) {
        side[0] = 1.0f;
        side[1] = 0.0f;
        side[2] = 0.0f;
    }
}

// From a point inside the cap's box, a run of this length along x or y reaches the side of the
// box.
float CORVACreateModelNew::HoleLength(const CObjTriMesh& cap)
{
    float xmin, xmax, ymin, ymax, zmin, zmax;
    cap.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    return std::max(xmax - xmin, ymax - ymin);
}

void CORVACreateModelNew::FitHoleRadius(const CObjTriMesh& cap, const CObjPtCloud& border, const float axis[3],
                                        const float tip[3], float& radius)
{
    float start[3], side[3];
    HoleStart(axis, tip, radius, start);
    HoleSide(axis, side);
    const float length = HoleLength(cap);
    const float end[3] = {start[0] + length * side[0], start[1] + length * side[1], start[2] + length * side[2]};
    CORVAMathCore math;
    float largest = -1.0f;
    for (const CORVAPt& p : border.m_vPoints) {
        const float q[3] = {p.x, p.y, p.z};
        largest = std::max(largest, math.SegmentProximity(q, start, end, radius + 0.5f));
    }
    // Half is enough because a smaller radius also lowers the centre: the hole's upper edge lies
    // at 1.1 + 2 · radius above the tip. With a largest value of 0.4, radius 2 becomes 1.8 and the
    // edge drops from 5.1 to 4.7, the full 0.4. If the largest value is negative, the radius
    // stays.
    if (largest >= 0.0f)
        radius -= 0.5f * largest;
}

// Builds the cylinder along z at the origin and then moves it into place. Vertices 0 to 99 form
// the lower ring, 100 to 199 the upper one, and 200 and 201 are the centres of the end faces.
void CORVACreateModelNew::BuildHoleCylinder(const CObjTriMesh& cap, const float axis[3], const float tip[3],
                                            float radius, CObjTriMesh& cylinder)
{
    constexpr int kSides = 100;
    const float length = HoleLength(cap);
    CObjTriMesh local;
    for (int ring = 0; ring < 2; ++ring)
        for (int i = 0; i < kSides; ++i) {
            const float theta = 2.0f * 3.1415927f * static_cast<float>(i) / kSides;
            const float q[3] = {radius * std::cos(theta), radius * std::sin(theta), ring == 0 ? 0.0f : length};
            local.AddVertex(CORVAPt::At(q));
        }
    const float bottom[3] = {0.0f, 0.0f, 0.0f};
    const float top[3] = {0.0f, 0.0f, length};
    local.AddVertex(CORVAPt::At(bottom));
    local.AddVertex(CORVAPt::At(top));
    for (int g = 0; g < kSides; ++g) {
        const int h = (g + 1) % kSides;
        local.m_vTriangles.emplace_back(kSides + g, g, h);
        local.m_vTriangles.emplace_back(kSides + g, h, kSides + h);
        local.m_vTriangles.emplace_back(h, g, 2 * kSides);
        local.m_vTriangles.emplace_back(kSides + g, kSides + h, 2 * kSides + 1);
    }
    RenewDerivedData(local);
    float start[3], side[3];
    HoleStart(axis, tip, radius, start);
    HoleSide(axis, side);
    const float up[3] = {0.0f, 0.0f, 1.0f};
    float R[9], t[3];
    CORVAMathCore math;
    // Maps the origin to the hole's start and z to its sideways direction, so the radius has to be
    // the fitted one, as it also decides the start.
    math.ComputeAlignmentTransform(bottom, start, up, side, R, t, false);
    CORVAMeshFunc meshFunc;
    cylinder.Clear();
    meshFunc.TransformCopyParallel(local, cylinder, R, t);
    RenewDerivedData(cylinder);
}

// Picks the mesh border with the smallest mean squared distance from the given loop. A jaw can
// have several borders, such as one per stump opening, so the longest would not do here.
int CORVACreateModelNew::FindNearestBorder(CObjTriMesh& mesh, const CObjPtCloud& loop, CObjPtCloud& out)
{
    mesh.EnsureMeshEdges();
    CORVAMeshFunc meshFunc;
    std::vector<CObjPtCloud*> loops;
    meshFunc.GetMeshBoundaries(mesh, loops, 0);
    // The search hands over raw pointers; taking ownership at once frees the loops on each way
    // out.
    std::vector<std::unique_ptr<CObjPtCloud>> owned(loops.begin(), loops.end());
    int best = -1;
    double bestMean = 0.0;
    for (size_t l = 0; l < owned.size(); ++l) {
        const CObjPtCloud& candidate = *owned[l];
        if (candidate.GetNumPoints() == 0)
            continue;
        double sum = 0.0;
        int samples = 0;
        // Each tenth point is enough to tell the borders apart and limits the cost, as each sample
        // is compared with all points of the candidate. A loop of 200 points gives 20 samples.
        for (int i = 0; i < loop.GetNumPoints(); i += 10) {
            const CORVAPt& p = loop.m_vPoints[static_cast<size_t>(i)];
            double nearest = -1.0;
            for (const CORVAPt& q : candidate.m_vPoints) {
                const double dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
                const double d = dx * dx + dy * dy + dz * dz;
                if (nearest < 0.0 || d < nearest)
                    nearest = d;
            }
            sum += nearest;
            ++samples;
        }
        const double mean = samples > 0 ? sum / samples : 0.0;
        if (best < 0 || mean < bestMean) {
            best = static_cast<int>(l);
            bestMean = mean;
        }
    }
    if (best < 0)
        return Failure;
    out = *owned[static_cast<size_t>(best)];
    return Success;
}

// Cleans the stump, builds a root from its border and stitches the two into one cap.
// RapidPrototyping caps are then hollowed and, for a positive hole radius, drilled; for other
// types the solid cap is the result. The ring cloud is filled on the way and must be kept for the
// jaw.
int CORVACreateModelNew::CreateStumpCap(CObjTriMesh& stump, CObjTriMesh& cap, CObjPtCloud& ringCloud, float rootLength,
                                        float rootAngle, float distance, float enlargement, int coneAxisChoice,
                                        int manufacturingType, float thickness, float holeRadius)
{
    CObjTriMesh stumpPart;
    CORVACollapseEdge collapser;
    if (collapser.CollapseShortEdges(stump, stumpPart, 0.5f * stump.GetAverageEdgeLength(), 1, 0) != 0)
        return Failure;
    float axis[3];
    GetConeAxis(stump, coneAxisChoice, axis);
    RemoveSpikes(stumpPart);
    CObjPtCloud border, rootBorder, directions;
    if (GetRootBorder(stumpPart, axis, border, rootBorder) != Success)
        return Failure;
    ComputeRootDirections(rootBorder, axis, rootAngle, directions);
    CObjTriMesh root;
    BuildRootRings(rootBorder, directions, ringCloud, axis, rootLength, distance, enlargement, root);
    // BuildRootRings reports Success for an empty root too, so this check is what stops the run.
    if (root.GetNumTriangles() == 0)
        return Failure;
    CORVAMeshFunc meshFunc;
    meshFunc.InvertOrientation(root);
    CORVAStitchMeshes stitcher;
    cap.Clear();
    if (stitcher.Stitch(root, stumpPart, cap, 0, 0.0f, 1) != 0 || cap.GetNumTriangles() == 0)
        return Failure;
    RenewDerivedData(cap);
    if (manufacturingType != RapidPrototyping)
        return Success;

    const std::vector<float> offsets(cap.m_vPoints.size(), -thickness);
    CObjTriMesh inner;
    CORVAOffset offsetter;
    offsetter.OffsetMesh(cap, inner, 0.15f, offsets, 0.0f, 1.0f, 0);
    if (CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent())
        app->SetStatusText("Creating model...", 0);
    // An offset that yields nothing leaves the cap solid, and the run goes on.
    if (inner.GetNumTriangles() > 0) {
        CObjTriMesh smoothed;
        CORVASmoother smoother;
        smoother.SmoothMeshOnSurface(inner, smoothed, 1);
        // The inner wall bounds a cavity, so it has to face the opposite way to the outer surface
        // before both are held in one mesh.
        meshFunc.InvertOrientation(smoothed);
        cap.AppendMesh(smoothed);
        RenewDerivedData(cap);
    }
    if (holeRadius > 0.0f) {
        // MeshRings copies the points in order with the tip last, so the last root vertex is the
        // tip.
        const CORVAPt& last = root.m_vPoints.back();
        const float tip[3] = {last.x, last.y, last.z};
        float radius = holeRadius;
        FitHoleRadius(cap, border, axis, tip, radius);
        CObjTriMesh cylinder;
        BuildHoleCylinder(cap, axis, tip, radius, cylinder);
        CObjTriMesh drilled;
        CORVABoole boole;
        // The cap is replaced when the subtraction succeeds and leaves triangles; otherwise it
        // stays undrilled and still counts as a success.
        if (boole.Subtract(cap, cylinder, drilled) == 0 && drilled.GetNumTriangles() > 0) {
            cap.SwapGeometryWithAdjacency(drilled);
            RenewDerivedData(cap);
        }
    }
    return Success;
}

// Shoots a ray along each column, from the lower ring point towards the upper one, and clips the
// jaw along the hits. The jaw keeps its geometry until the clip has succeeded.
int CORVACreateModelNew::CutStumpOpening(CObjTriMesh& jawModel, CObjPtCloud& ringCloud, CObjPtCloud& openingCurve,
                                         float length)
{
    openingCurve.Clear();
    const int columns = ringCloud.GetNumPoints() / 2;
    if (columns < 3 || jawModel.GetNumTriangles() == 0)
        return Failure;
    jawModel.ComputeBoundingBox();
    jawModel.EnsureMeshEdges();
    const CORVAMeshGrid* grid = jawModel.GetMeshGrid(3.0f * jawModel.GetAverageEdgeLength());
    if (!grid)
        return Failure;
    for (int k = 0; k < columns; ++k) {
        const CORVAPt& u = ringCloud.m_vPoints[static_cast<size_t>(2 * k)];
        const CORVAPt& w = ringCloud.m_vPoints[static_cast<size_t>(2 * k + 1)];
        float dir[3] = {u.x - w.x, u.y - w.y, u.z - w.z};
        const float l = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
        if (l <= 0.0f)
            continue;
        for (float& e : dir)
            e /= l;
        const float start[3] = {w.x, w.y, w.z};
        int triangle = -1;
        float hit[3];
        grid->IntersectRay(start, dir, triangle, hit, nullptr);
        // The tag stores the column. Columns that miss the jaw add no point, so the tags rise but
        // can have gaps, and BuildSocket needs them to pair points with columns.
        if (triangle >= 0)
            openingCurve.m_vPoints.push_back(CORVAPt::At(hit, k));
    }
    if (openingCurve.GetNumPoints() < 3)
        return Failure;
    CObjTriMesh first, second;
    CObjPtCloud projected;
    CORVAClipMesh clipper;
    if (clipper.ClipMeshWithCurve(jawModel, openingCurve, true, first, second, projected, -1, -1, length) != 0)
        return Failure;
    // The clip gives two pieces, and the one with more triangles is taken to be the jaw, the other
    // the area inside the opening.
    CObjTriMesh& kept = first.GetNumTriangles() > second.GetNumTriangles() ? first : second;
    if (kept.GetNumTriangles() == 0)
        return Failure;
    jawModel.SwapGeometryWithAdjacency(kept);
    RenewDerivedData(jawModel);
    return Success;
}

// Lines the opening with a cup: an upper ring just below the jaw surface, the lower ring of the
// root and a bottom closing on its mean point. The cup is then joined to the jaw's nearest border.
int CORVACreateModelNew::BuildSocket(CObjTriMesh& jawModel, CObjPtCloud& ringCloud, CObjPtCloud& openingCurve)
{
    const int columns = ringCloud.GetNumPoints() / 2;
    if (columns < 3)
        return Failure;
    CObjPtCloud rings;
    rings.m_vPoints.reserve(static_cast<size_t>(2 * columns + 1));
    float tip[3] = {0.0f, 0.0f, 0.0f};
    size_t next = 0;   // the next opening point not yet paired
    for (int k = 0; k < columns; ++k) {
        const CORVAPt& u = ringCloud.m_vPoints[static_cast<size_t>(2 * k)];
        const CORVAPt& w = ringCloud.m_vPoints[static_cast<size_t>(2 * k + 1)];
        float upper[3] = {u.x, u.y, u.z};
        // Both lists run in column order, so one pass pairs them. With opening tags 0, 1 and 3,
        // column 2 finds no partner and keeps the upper point of the ring cloud, and column 3
        // still finds its own.
        while (next < openingCurve.m_vPoints.size() && openingCurve.m_vPoints[next].tag < k)
            ++next;
        if (next < openingCurve.m_vPoints.size() && openingCurve.m_vPoints[next].tag == k) {
            float d[3] = {u.x - w.x, u.y - w.y, u.z - w.z};
            const float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (l > 0.0f)
                for (float& e : d)
                    e /= l;
            const CORVAPt& o = openingCurve.m_vPoints[next];
            // The ring stops 0.3 short of the jaw surface along the column, which leaves a gap for
            // the connecting band.
            upper[0] = o.x - 0.3f * d[0];
            upper[1] = o.y - 0.3f * d[1];
            upper[2] = o.z - 0.3f * d[2];
        }
        const float lower[3] = {w.x, w.y, w.z};
        rings.m_vPoints.push_back(CORVAPt::At(upper));
        rings.m_vPoints.push_back(CORVAPt::At(lower));
        for (int e = 0; e < 3; ++e)
            tip[e] += lower[e] / static_cast<float>(columns);
    }
    rings.m_vPoints.push_back(CORVAPt::At(tip));
    rings.SetObjectTag(RingLayout(columns, 2));
    CObjTriMesh socket;
    MeshRings(rings, socket);
    CORVAMeshFunc meshFunc;
    std::vector<CObjPtCloud*> loops;
    meshFunc.GetMeshBoundaries(socket, loops, 0);
    std::vector<std::unique_ptr<CObjPtCloud>> owned(loops.begin(), loops.end());
    // The cup must have exactly one border, its open upper ring. An empty mesh from a rejected
    // layout has none and fails here.
    if (owned.size() != 1)
        return Failure;
    CObjPtCloud jawLoop;
    if (FindNearestBorder(jawModel, *owned.front(), jawLoop) != Success)
        return Failure;
    CORVAStitchMeshes stitcher;
    if (stitcher.ConnectBorderCurves(socket, jawModel, *owned.front(), jawLoop, true) < 0)
        return Failure;
    RenewDerivedData(jawModel);
    return Success;
}

// Works on a copy, so the scanned jaw stays as it was, also on failure. Openings are cut first,
// the thinning and spike removal run once over the whole jaw, and the sockets come last, so these
// passes do not alter them.
int CORVACreateModelNew::CreateJawModel(CObjTriMesh& jaw, CObjTriMesh& jawModel, std::vector<CObjPtCloud>& ringClouds)
{
    // Measured before the first cut, so that the same length is used for all openings.
    const float length = jaw.GetAverageEdgeLength();
    jawModel = jaw;
    std::vector<CObjPtCloud> openings(ringClouds.size());
    for (size_t i = 0; i < ringClouds.size(); ++i)
        if (CutStumpOpening(jawModel, ringClouds[i], openings[i], length) != Success)
            return Failure;
    CORVACollapseEdge collapser;
    if (collapser.CollapseShortEdges(jawModel, jawModel, 0.5f * jawModel.GetAverageEdgeLength(), 1, 0) != 0)
        return Failure;
    RenewDerivedData(jawModel);
    RemoveSpikes(jawModel);
    // The opening curves were made before the collapse but remain usable, because their tags are
    // column numbers and not references into the mesh.
    for (size_t i = 0; i < ringClouds.size(); ++i)
        if (BuildSocket(jawModel, ringClouds[i], openings[i]) != Success)
            return Failure;
    RenewDerivedData(jawModel);
    return Success;
}

// Ring cloud i belongs to stump i and carries its fit over to the jaw. Finished caps pass to the
// caller through `caps`, also when a later stump or the jaw fails, so the caller must delete them
// then.
int CORVACreateModelNew::BuildModelParts(const std::vector<CObjTriMesh*>& stumps, CObjTriMesh& jaw, float rootLength,
                                         float rootAngle, float distance, float enlargement, int coneAxisChoice,
                                         int manufacturingType, float thickness, float holeRadius,
                                         std::vector<CObjTriMesh*>& caps, CObjTriMesh& jawModel)
{
    // With the space reserved, adding a cap cannot throw after its owner has released it.
    caps.reserve(caps.size() + stumps.size());
    std::vector<CObjPtCloud> ringClouds(stumps.size());
    for (size_t i = 0; i < stumps.size(); ++i) {
        auto cap = std::make_unique<CObjTriMesh>();
        if (!stumps[i] || CreateStumpCap(*stumps[i], *cap, ringClouds[i], rootLength, rootAngle, distance, enlargement,
                                         coneAxisChoice, manufacturingType, thickness, holeRadius) != Success)
            return Failure;
        caps.push_back(cap.release());
    }
    return CreateJawModel(jaw, jawModel, ringClouds);
}

// Example: caps down to -12 and a jaw down to -10 give upper -13, plane -13 and lower -23. With
// the jaw down to -20, upper stays -13, but plane becomes -20 and lower -30. Without caps, upper
// is 1 below the jaw.
void CORVACreateModelNew::BasePlaneBounds(const std::vector<CObjTriMesh*>& caps, const CObjTriMesh& jawModel,
                                          float& lower, float& upper, float& plane)
{
    float xmin, xmax, ymin, ymax, zmin, zmax;
    float lowest = 0.0f;
    bool any = false;
    for (const CObjTriMesh* cap : caps) {
        cap->GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
        if (!any || zmin < lowest)
            lowest = zmin;
        any = true;
    }
    jawModel.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    upper = (any ? lowest : zmin) - 1.0f;
    plane = std::min(upper, zmin);
    lower = plane - 10.0f;
}

// Asks for the parameters, builds the parts and adds the caps to the document. The jaw model is
// not added here but handed to a follow-up tool together with the bounds for its base plane.
void CORVACreateModelNew::CreateModel(const std::vector<CObjTriMesh*>& stumps, CObjTriMesh& jaw)
{
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    CCreateModelNewDlg dialog;
    dialog.Preset(app && app->m_Settings.m_nKOD == 1 ? 1 : 0);
    if (!dialog.DoModal())
        return;
    orvena::platform::WaitCursor wait;
    if (app)
        app->SetStatusText("Creating model...", 0);
    std::vector<CObjTriMesh*> caps;
    auto jawModel = std::make_unique<CObjTriMesh>();
    const int result = stumps.empty()
                           ? Failure
                           : BuildModelParts(stumps, jaw, dialog.m_fRootLength, dialog.m_fRootAngle, dialog.m_fDistance,
                                             dialog.m_fEnlargement, dialog.m_nConeAxis, dialog.m_nManufacturingType,
                                             dialog.m_fThickness, dialog.m_fHoleRadius, caps, *jawModel);
    // The caps still belong to this method at this point and are deleted; the jaw model is freed
    // by its unique_ptr. A missing document is treated like a failed build.
    if (result != Success || !m_pDoc) {
        for (CObjTriMesh* cap : caps)
            delete cap;
        orvena::platform::Ui().Message("Error creating model");
        if (app)
            app->SetStatusText("Ready", 0);
        return;
    }
    // The undo step begins with the first result, so a failed creation keeps
    // the user's previous step.
    m_pDoc->BeginUndoStep("Create Model");
    for (size_t i = 0; i < caps.size(); ++i) {
        // On success there is one cap per stump in the same order, so cap i can be filed under
        // stump i. The caps are not deleted here from now on, but their pointers are still used
        // for the bounds below.
        m_pDoc->AddObject(stumps[i], caps[i], dialog.m_nKeepOldData);
        caps[i]->SetDisplayMode(12);
        caps[i]->SetColor(0xFFE8E8);
        caps[i]->SetStatus("ModelCap");
    }
    float lower, upper, plane;
    // The bounds must be read before the jaw model is moved into the tool.
    BasePlaneBounds(caps, *jawModel, lower, upper, plane);
    // Allocated on the heap because the tool window stays open after this method returns.
    auto* tool = new CCreateModelClipDlg;
    tool->SetModelCreation(&jaw, std::move(jawModel), lower, upper, plane, dialog.m_nManufacturingType,
                           dialog.m_fThickness, dialog.m_nKeepOldData);
    tool->Create(CInteractionDlg::EmptyTemplate);
    tool->ShowWindow();
}
