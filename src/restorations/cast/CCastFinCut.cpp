/*
 * Cuts a hole through a cast mesh, or lowers part of its surface, along a closed line that the
 * curve tool passes in through a static hook. The hook builds a fresh object per call, so the
 * remembered depth is what carries over between calls. Both operations compute into a separate
 * mesh, and the document is changed in ReplaceConstruction once the status is 0. The cut clips one
 * side, then the other, pairs the two hole borders and joins them with a wall, passing vertex
 * indices along in point tags. The reduction subtracts a slab and turns to voxel grids when the
 * mesh boolean fails.
 */
#include "restorations/cast/CCastFinCut.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "analysis/curves/CPreplineDlg.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAClipMesh.h"
#include "mesh/meshing/CORVAMeshingStructured.h"
#include "mesh/repair/CCastMeshHealing.h"
#include "mesh/repair/CORVAStitchMeshes.h"
#include "mesh/resolution/CORVACollapseEdge.h"
#include "mesh/resolution/CORVARefineMesh.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/PointSpacing.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/ModelDialog.h"
#include "platform/Services.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "volume/booleans/CORVABoole.h"
#include "volume/booleans/CORVAOffsetParallel.h"
#include "volume/grids/CORVAExtMCGrid.h"

namespace {

constexpr int kReadyString = 201;
constexpr int kProcessingString = 204;
constexpr int kReductionFailedString = 347;
constexpr int kPartialReductionString = 349;
constexpr int kInsertCutString = 364;
constexpr int kCutFailedString = 366;

constexpr int kCutCurveType = 12;
constexpr int kReductionCurveType = 14;
// Points of each border loop compared with the drawn line.
constexpr int kBorderSamples = 5;
constexpr int kSmoothPasses = 3;
// The inward normals along the line: one median pass, then ten mean passes.
constexpr unsigned kMedianHalfWindow = 2;
constexpr unsigned kMeanHalfWindow = 5;
constexpr int kMeanPasses = 10;

// Plain search over the line's points, not its segments; affordable because SortCutBorders asks
// for five samples per border. An empty line gives the largest float.
float NearestSquaredDistance(const CORVAPt& p, const CObjPtCloud& line)
{
    float best = std::numeric_limits<float>::max();
    for (const CORVAPt& q : line.m_vPoints)
        best = std::min(best, orvena::objects::SpacingSquaredDistance(p, q));
    return best;
}

// The closed line resampled at the cut spacing and run counter-clockwise in
// XY, so that the clip's first part is the enclosed one.
void PrepareClipCurve(const CObjPtCloud& line, CObjPtCloud& curve)
{
    // A part counts as inner or outer by the running direction of the curve, so the direction is
    // settled here and not left to how the user drew the line. The resampling goes into curve, and
    // the drawn line stays as it was.
    CORVAPtCloudFunc cloudFunc;
    cloudFunc.ResampleClosedPolylineBySpacing(line, curve, CCastFinCut::ResampleSpacing, -1);
    cloudFunc.MakeCounterClockwise(curve);
    curve.ComputeBoundingBox();
}

// Shared by the cut and the reduction. A line of fewer than three points encloses nothing and
// gives -1, which is also how an empty projected curve ends the cut. The clip radius follows the
// mesh: with an average edge of 0.2 it is 5 * 0.2 = 1.0.
int ClipAlongLine(CObjTriMesh& mesh, const CObjPtCloud& line, CObjTriMesh& inner, CObjTriMesh& outer)
{
    if (mesh.GetNumTriangles() == 0 || line.GetNumPoints() < 3)
        return -1;
    CObjPtCloud curve;
    PrepareClipCurve(line, curve);
    CObjPtCloud projected;
    CORVAClipMesh clipper;
    const float radius = CCastFinCut::ClipRadiusEdges * mesh.GetAverageEdgeLength();
    return clipper.ClipMeshWithCurve(mesh, curve, true, inner, outer, projected, -1, -1, radius) == 0 ? 0 : -1;
}

}   // namespace

// ---- the depth dialog -----------------------------------------------------------------------

orvena::platform::DialogModel CCastPartRedDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddFloat(IDC_DEPTH, "Depth:", m_fDepth, MinDepth, MaxDepth);
    return model;
}

void CCastPartRedDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_fDepth = static_cast<float>(model.GetFloat(IDC_DEPTH));
}

bool CCastPartRedDlg::DoModal() { return orvena::platform::RunModelDialog(*this); }

// ---- the hook and the remembered depth ------------------------------------------------------

void CCastFinCut::RegisterCastCutHook()
{
    CPreplineDlg::SetCastCutHook([](int type, CORVAObject* target, CObjPtCloud& curve) {
        CCastFinCut cut;
        if (type == kCutCurveType)
            cut.CutAlongLine(target, curve);
        else if (type == kReductionCurveType)
            cut.PartialReduction(target, curve);
    });
}

float& CCastFinCut::RememberedDepth()
{
    static float depth = 0.0f;
    return depth;
}

// With the setting on and no reduction made yet in this run, this gives 0 rather than
// DefaultDepth, so the user has to enter a depth before OK is accepted.
float CCastFinCut::StartDepth() const
{
    const bool store = m_pApp && m_pApp->m_Settings.m_nStoreDimensions != 0;
    return store ? RememberedDepth() : DefaultDepth;
}

// ---- document steps -------------------------------------------------------------------------

void CCastFinCut::ShowError(int stringId, const char* fallback) { ShowTableMessage(stringId, fallback); }

void CCastFinCut::SetWorking(bool on)
{
    if (m_pApp)
        m_pApp->SetStatusText(on ? m_pApp->GetString(kProcessingString, "Processing...")
                                 : m_pApp->GetString(kReadyString, "Ready"),
                              0);
    if (m_pView)
        m_pView->SetCursorMode(on ? 2 : 0);
}

// Takes ownership of result, which the callers release into it, and relies on their having checked
// m_pDoc. The step begins here, after the computation has succeeded, so a failure has nothing to
// roll back. The display copy is built before the views are redrawn.
void CCastFinCut::ReplaceConstruction(CORVAObject* construction, CObjTriMesh* result, int labelId, const char* label)
{
    m_pDoc->m_Undo.BeginStep(TableText(labelId, label));
    m_pDoc->AddObject(construction, result, 0);
    result->BuildReducedMesh(ReducedTolerance);
    m_pDoc->UpdateAllViews(0);
    m_pDoc->m_bChanged = 1;
    m_pDoc->OnToolCommitted();
}

void CCastFinCut::CutAlongLine(CORVAObject* construction, CObjPtCloud& line)
{
    auto* mesh = dynamic_cast<CObjTriMesh*>(construction);
    auto result = std::make_unique<CObjTriMesh>();
    // Stays -1 when the object is not a mesh or there is no document, so those cases end in the
    // same message as a failed cut.
    int status = -1;
    {
        // The inner scope ends the wait cursor before a message box can open; the status text is
        // put back on failure as well.
        orvena::platform::WaitCursor wait;
        SetWorking(true);
        if (mesh && m_pDoc)
            status = CutThrough(*mesh, line, *result);
        SetWorking(false);
    }
    if (status != 0) {
        ShowError(kCutFailedString, "Error inserting cuts!");
        return;
    }
    ReplaceConstruction(construction, result.release(), kInsertCutString, "Insert Cut");
}

void CCastFinCut::PartialReduction(CORVAObject* construction, CObjPtCloud& line)
{
    CCastPartRedDlg dialog;
    dialog.m_fDepth = StartDepth();
    if (!dialog.DoModal())
        return;
    const float depth = dialog.m_fDepth;
    // Stored before the reduction runs, so a depth whose reduction fails is still offered the next
    // time.
    RememberedDepth() = depth;
    auto* mesh = dynamic_cast<CObjTriMesh*>(construction);
    auto result = std::make_unique<CObjTriMesh>();
    int status = -1;
    {
        orvena::platform::WaitCursor wait;
        SetWorking(true);
        // The dialog refuses a depth of 0 or below; a caller that sets the
        // member past it still gets no inverted slab.
        if (mesh && m_pDoc && depth > 0.0f)
            status = ReduceArea(*mesh, line, depth, *result);
        SetWorking(false);
    }
    if (status != 0) {
        ShowError(kReductionFailedString, "Error defining reduction area!");
        return;
    }
    ReplaceConstruction(construction, result.release(), kPartialReductionString, "Partial Reduction");
}

// ---- the cut --------------------------------------------------------------------------------

int CCastFinCut::CutThrough(CObjTriMesh& construction, CObjPtCloud& line, CObjTriMesh& result)
{
    CObjTriMesh once;
    if (CutAlongCurve(construction, line, once) != 0)
        return -1;
    CObjPtCloud opposite;
    // Projected through the uncut construction: in the mesh once, the surface enclosed by the line
    // is already gone, and the nearest triangle to a line point would be one at the ragged border.
    // The second clip then works on once, so that result carries both holes.
    ProjectCurveThrough(construction, line, opposite);
    if (CutAlongCurve(once, opposite, result) != 0)
        return -1;
    CObjPtCloud front, back;
    if (SortCutBorders(result, line, front, back) != 0)
        return -1;
    if (BridgeCutBorders(result, front, back) != 0)
        return -1;
    // The front border's points still lie where the wall meets the drawn side, so they serve as
    // the centre of the zone to smooth.
    SmoothCutEdge(result, front);
    return 0;
}

int CCastFinCut::CutAlongCurve(CObjTriMesh& mesh, CObjPtCloud& curve, CObjTriMesh& result)
{
    CObjTriMesh inner, outer;
    if (ClipAlongLine(mesh, curve, inner, outer) != 0)
        return -1;
    CORVAMeshFunc meshFunc;
    // The part kept is chosen by area, not by side, so the same code serves both clips whichever
    // way the projected curve runs. It assumes that the piece cut out is smaller than what
    // remains.
    const bool innerLarger = meshFunc.ComputeSurfaceArea(inner) > meshFunc.ComputeSurfaceArea(outer);
    CObjTriMesh& kept = innerLarger ? inner : outer;
    CORVACollapseEdge collapser;
    // Clipping leaves slivers along the curve. The limit is measured on the mesh before the clip,
    // so those slivers do not pull it down: an average edge of 0.3 collapses edges shorter than
    // 0.15.
    const float shortEdge = ShortEdgeEdges * mesh.GetAverageEdgeLength();
    return collapser.CollapseShortEdges(kept, result, shortEdge, 1, -1) == 0 ? 0 : -1;
}

int CCastFinCut::ProjectCurveThrough(CObjTriMesh& construction, CObjPtCloud& line, CObjPtCloud& opposite)
{
    CObjPtCloud work;
    CORVAPtCloudFunc cloudFunc;
    cloudFunc.ResampleClosedPolylineBySpacing(line, work, ResampleSpacing, -1);
    construction.ComputeBoundingBox();
    CORVAMeshGrid* grid = construction.GetMeshGrid(3.0f * construction.GetAverageEdgeLength());
    float towardsEye[3] = {0.0f, 0.0f, 1.0f};
    if (m_pDoc && m_pDoc->GetViewSet())
        if (CORVAView* view = m_pDoc->GetViewSet()->GetActiveView())
            view->GetViewDirection(towardsEye);
    // Leaves opposite empty; the second CutAlongCurve then refuses it for having fewer than three
    // points, which is why 0 can be returned here.
    if (!grid)
        return 0;

    for (CORVAPt& p : work.m_vPoints) {
        float s = 0.0f, t = 0.0f, distance = 0.0f;
        int location = 0;
        const float point[3] = {p.x, p.y, p.z};
        const CORVAMeshTri* tri = grid->FindNearestTriangle(point, SurfaceSearchRadius, s, t, distance, location,
                                                            false);
        // The point keeps its place and looks along the view direction instead, so the line stays
        // closed for the smoothing below.
        if (!tri) {
            p.nx = -towardsEye[0];
            p.ny = -towardsEye[1];
            p.nz = -towardsEye[2];
            continue;
        }
        const CORVAPt& a = construction.m_vPoints[tri->i0];
        const CORVAPt& b = construction.m_vPoints[tri->i1];
        const CORVAPt& c = construction.m_vPoints[tri->i2];
        // The nearest point from its two triangle coordinates: s = 0.25 and t = 0.5 give 0.25 a +
        // 0.25 b + 0.5 c. Starting on the surface makes the inward step of the ray below reliable.
        p.x = a.x + s * (b.x - a.x) + t * (c.x - a.x);
        p.y = a.y + s * (b.y - a.y) + t * (c.y - a.y);
        p.z = a.z + s * (b.z - a.z) + t * (c.z - a.z);
        p.nx = -tri->nx;
        p.ny = -tri->ny;
        p.nz = -tri->nz;
    }

    // Raw triangle normals jump from facet to facet and would scatter the hits on the far side.
    // The median drops single outliers first, so that the mean passes do not spread them to their
    // neighbours.
    CORVASmoother smoother;
    CObjPtCloud median, smooth;
    smoother.SmoothPolylineNormals(work, 0, kMedianHalfWindow, 1, median, 1, -1.0f);
    smoother.SmoothPolylineNormals(median, 1, kMeanHalfWindow, 1, smooth, kMeanPasses, -1.0f);

    CObjPtCloud hits;
    for (const CORVAPt& p : smooth.m_vPoints) {
        const float n[3] = {p.nx, p.ny, p.nz};
        // Starts 0.05 along the inward normal, so that the ray does not hit the surface it leaves
        // from.
        const float start[3] = {p.x + RayStartInside * n[0], p.y + RayStartInside * n[1], p.z + RayStartInside * n[2]};
        int triangle = -1;
        float hit[3] = {0.0f, 0.0f, 0.0f};
        grid->IntersectRay(start, n, triangle, hit, nullptr);
        // A ray that meets nothing adds no point; the curve simply closes over the gap, and
        // opposite can have fewer points than the line.
        if (triangle < 0)
            continue;
        CORVAPt q;
        q.x = hit[0];
        q.y = hit[1];
        q.z = hit[2];
        hits.AddPoint(q);
    }
    hits.ComputeBoundingBox();
    // On curved metal neighbouring rays can cross, so the hits may form small loops; these are
    // taken out before the curve is used for a clip.
    cloudFunc.RemoveSelfIntersectionLoops(hits, opposite, -1.0f, true);
    opposite.ComputeBoundingBox();
    return 0;
}

// Finds the borders by size, then tells them apart by distance to the line. Expects the mesh to be
// open at the two cuts; smaller holes are ignored as long as both cut borders have more points
// than they do.
int CCastFinCut::SortCutBorders(CObjTriMesh& mesh, CObjPtCloud& line, CObjPtCloud& front, CObjPtCloud& back)
{
    mesh.EnsureMeshEdges();
    std::vector<CObjPtCloud*> loops;
    CORVAMeshFunc meshFunc;
    meshFunc.GetMeshBoundaries(mesh, loops, 0);
    std::vector<std::unique_ptr<CObjPtCloud>> owned(loops.begin(), loops.end());
    if (owned.size() < 2)
        return -1;
    size_t first = 0;
    for (size_t i = 1; i < owned.size(); ++i)
        if (owned[i]->GetNumPoints() > owned[first]->GetNumPoints())
            first = i;
    // Starts from an index other than first, so the loop below compares against a valid rival even
    // when the largest border is at index 0.
    size_t second = first == 0 ? 1 : 0;
    for (size_t i = 0; i < owned.size(); ++i)
        if (i != first && owned[i]->GetNumPoints() > owned[second]->GetNumPoints())
            second = i;
    front = *owned[second];
    back = *owned[first];
    const int64_t corners = 3 * static_cast<int64_t>(mesh.GetNumTriangles());
    for (CObjPtCloud* loop : {&front, &back})
        for (CORVAPt& p : loop->m_vPoints) {
            // A border point arrives with a triangle corner number as its tag, three per triangle.
            // Tag 17 means triangle 17 / 3 = 5, corner 17 % 3 = 2, and is replaced by that
            // corner's vertex index, which BridgeCutBorders needs to attach the wall.
            if (p.tag < 0 || p.tag >= corners)
                return -1;
            p.tag = mesh.m_vTriangles[p.tag / 3].Corner(p.tag % 3);
        }

    double sumFront = 0.0, sumBack = 0.0;
    for (int k = 0; k < kBorderSamples; ++k) {
        const auto at = [k](const CObjPtCloud& c) {
            // Spreads the samples evenly round the loop: 12 points give the indices 0, 2, 4, 7 and
            // 9. Since k stays below 5, the index stays below the number of points.
            return static_cast<size_t>(static_cast<double>(c.GetNumPoints()) * k / kBorderSamples);
        };
        sumFront += NearestSquaredDistance(front.m_vPoints[at(front)], line);
        sumBack += NearestSquaredDistance(back.m_vPoints[at(back)], line);
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("SumDist1: %f, SumDist2: %f\n", sumFront, sumBack);
    // Front was only provisionally the second largest border. The one with the smaller sum of
    // squared distances lies along the drawn line and becomes front.
    if (sumFront > sumBack)
        std::swap(front, back);
    return 0;
}

int CCastFinCut::BridgeCutBorders(CObjTriMesh& mesh, CObjPtCloud& front, CObjPtCloud& back)
{
    // Reversed and copied so that both borders are handed to the mesher in matching direction,
    // while the caller's clouds keep their order and tags.
    CObjPtCloud reversed(back);
    std::reverse(reversed.m_vPoints.begin(), reversed.m_vPoints.end());
    CObjPtCloud frontCopy(front);
    CObjTriMesh band;
    CORVAMeshingStructured mesher;
    if (mesher.MeshBetweenPolylines(frontCopy, reversed, band, 1, 0) != 0)
        return -1;
    CObjTriMesh refined;
    CORVARefineMesh refiner;
    if (refiner.RefineToEdgeLength(band, refined, mesh.GetAverageEdgeLength(), nullptr) != 0)
        return -1;
    CObjTriMesh smooth;
    CORVASmoother().SmoothMeshOnSurface(refined, smooth, 1);

    for (CORVAPt& p : smooth.m_vPoints) {
        // A tag of 0 or more marks a wall vertex that already exists in mesh, so it is shared and
        // the wall joins without a gap. A negative tag marks one made by meshing or refining. With
        // 1000 points in mesh, the first such vertex gets tag 1000, exactly the index AddVertex
        // then gives it.
        if (p.tag >= 0)
            continue;
        p.tag = mesh.GetNumPoints();
        CORVAPt added = p;
        added.tag = 0;
        mesh.AddVertex(added);
    }
    for (const CORVAMeshTri& t : smooth.m_vTriangles) {
        CORVAMeshTri tri(smooth.m_vPoints[t.i0].tag, smooth.m_vPoints[t.i1].tag, smooth.m_vPoints[t.i2].tag);
        // A bad index returns after some triangles may have been added; mesh is then unusable, and
        // CutAlongLine drops it.
        if (tri.i0 < 0 || tri.i1 < 0 || tri.i2 < 0 || tri.i0 >= mesh.GetNumPoints() || tri.i1 >= mesh.GetNumPoints() ||
            tri.i2 >= mesh.GetNumPoints())
            return -1;
        mesh.m_vTriangles.push_back(tri);
    }
    mesh.ComputeBoundingBox();
    // Vertices and triangles were appended directly, so edges and normals are rebuilt and the old
    // search grid is discarded before the smoothing.
    mesh.RebuildMeshEdges();
    mesh.UpdateNormals(false);
    mesh.DeleteMeshGrid();
    return 0;
}

int CCastFinCut::SmoothCutEdge(CObjTriMesh& mesh, CObjPtCloud& front)
{
    front.ComputeBoundingBox();
    const CORVACloudGrid* grid = front.GetCloudGrid(3.0f * front.GetAveragePointDistance());
    // Holds addresses inside mesh.m_vPoints, so no vertex may be added or removed until the
    // smoothing is done.
    std::vector<CORVAPt*> movable;
    for (CORVAPt& v : mesh.m_vPoints) {
        const float point[3] = {v.x, v.y, v.z};
        if (grid && grid->FindNearestPoint(point[0], point[1], point[2], SmoothRadius))
            movable.push_back(&v);
    }
    if (movable.empty())
        return 0;
    CORVASmoother().SmoothMeshLaplacian(mesh, mesh, kSmoothPasses, &movable);
    return 0;
}

// ---- the reduction --------------------------------------------------------------------------

int CCastFinCut::ReduceArea(CObjTriMesh& construction, CObjPtCloud& line, float depth, CObjTriMesh& result)
{
    CObjTriMesh inner, outer;
    if (ClipAlongLine(construction, line, inner, outer) != 0)
        return -1;
    inner.ComputeBoundingBox();
    outer.ComputeBoundingBox();
    // The area to lower is the part with the larger m_fBBox[4], the outer one on a tie; both boxes
    // must be computed before this comparison.
    CObjTriMesh& area = inner.m_fBBox[4] > outer.m_fBBox[4] ? inner : outer;
    if (area.GetNumTriangles() == 0)
        return -1;
    // Keeps the offset at least as fine as half the depth: with edges of 0.15, a depth of 0.2
    // gives 0.1, while a depth of 0.4 gives 0.15.
    const float resolution = std::min(0.5f * depth, area.GetAverageEdgeLength());

    CObjTriMesh lower, upper;
    CORVAOffsetParallel offsetter;
    const std::vector<float> down(area.GetNumPoints(), -depth);
    // The slab reaches as far above the surface as below it. Its upper face therefore clears the
    // metal, and the subtraction does not have to separate two coinciding surfaces.
    const std::vector<float> up(area.GetNumPoints(), depth);
    if (offsetter.OffsetMesh(area, lower, resolution, down, -1.0f, 1.0f, 1, 1) != 0)
        return -1;
    if (offsetter.OffsetMesh(area, upper, resolution, up, -1.0f, 1.0f, 1, 1) != 0)
        return -1;
    CORVAStitchMeshes stitcher;
    // The stitched slab is written back into lower, which from here on stands for the closed body
    // and not just the lower sheet.
    if (stitcher.Stitch(upper, lower, lower, 1, 0.0f, 1) != 0)
        return -1;

    CORVABoole boole;
    boole.m_nTries = BooleanTries;
    if (boole.Subtract(construction, lower, result) == 0)
        return 0;

    // The same subtraction on voxels, for slabs the mesh boolean cannot handle. Its detail is
    // limited by the cell size, hence second choice.
    CORVAExtMCGrid metal, slab;
    metal.ScanConvertObject(&construction, FallbackCell);
    slab.ScanConvertObject(&lower, FallbackCell);
    if (metal.SubtractGrid(0, 0, 0, slab) != 0)
        return -1;
    // Discards whatever the failed boolean may have left in result.
    result.Clear();
    if (metal.MeshDualMarchingCubes(result, true) != 0)
        return -1;
    CCastMeshHealing healing;
    healing.HealMesh(result, 1, 0, -1);
    return 0;
}
