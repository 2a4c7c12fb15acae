/*
 * Thins a crown region towards the minimum wall surface and joins the result to the inner crown. A
 * closed curve first cuts the area out of the region; the reduction then refines the region,
 * computes one offset per refined vertex and hands both to OffsetAndStitch. Intermediate meshes
 * are local and swapped into the output at the end, so a failed step leaves the caller's result
 * alone. GenerateAnatomicReduction runs this on named document objects and records it for undo,
 * while ShrinkAndClose prepares the wall surface and a closed body separately.
 */
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAClipMesh.h"
#include "mesh/repair/CORVAFillHole2.h"
#include "mesh/resolution/CORVARefineMesh.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "restorations/telescopic/CCastTelCrown.h"
#include "restorations/telescopic/TelCrownDocumentSteps.h"

namespace {

constexpr float kAreaCurveSpacing = 0.1f;
constexpr float kClipRadiusEdges = 5.0f;
// The area's display copy stands this far proud of the crown.
constexpr float kDisplayLift = 0.01f;
// Each ShrinkAndClose moves the minimum wall surface this far inward.
constexpr float kShrinkStep = 0.008f;
constexpr int kReductionFailedString = 347;

// The steps of the reduction offsets read both surfaces from the document
// by name; without them there is nothing to clamp to or stitch onto.
bool HasReductionSurfaces(const CORVADoc* doc)
{
    if (!doc)
        return false;
    const CORVADataStructure& objects = doc->GetObjects();
    // The cast gives null for a missing name as well as for an object of another type, so either
    // one fails the test.
    return dynamic_cast<CObjTriMesh*>(objects.FindByName("MinWallThickness")) != nullptr &&
           dynamic_cast<CObjTriMesh*>(objects.FindByName("InnerCrown")) != nullptr;
}

// The crown region's edges longer than half its average edge length split
// into the refined copy.
int RefineRegion(CObjTriMesh& region, CObjTriMesh& refined)
{
    if (region.GetNumTriangles() == 0)
        return -1;
    CORVARefineMesh refiner;
    return refiner.SplitLongEdgesParallel(region, refined, 0.5f * region.GetAverageEdgeLength(), 0) < 0 ? -1 : 0;
}

// Reads the stored bounding box, so ComputeBoundingBox has to run on the mesh beforehand.
float LowestZ(const CObjTriMesh& mesh)
{
    float box[6];
    mesh.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    return box[4];
}

}   // namespace

// The curve is input and output: on success it is replaced by its projection onto the region. Each
// failure returns before curve, area or displayCopy is touched.
int CCastTelCrown::DefineReductionArea(CObjTriMesh& crownRegion, CObjPtCloud& curve, CObjTriMesh& area,
                                       CObjTriMesh& displayCopy)
{
    if (crownRegion.GetNumTriangles() == 0 || curve.GetNumPoints() < 3)
        return -1;
    CObjPtCloud resampled;
    CORVAPtCloudFunc cloudFunc;
    cloudFunc.ResampleClosedPolylineBySpacing(curve, resampled, kAreaCurveSpacing, -1);
    resampled.ComputeBoundingBox();
    // The clip rewrites the triangle tags of the mesh it cuts; the caller's
    // region keeps its own.
    CObjTriMesh region(crownRegion);
    CObjTriMesh enclosed;
    CObjTriMesh rest;
    CObjPtCloud projected;
    CORVAClipMesh clipper;
    const float radius = kClipRadiusEdges * crownRegion.GetAverageEdgeLength();
    if (clipper.ClipMeshWithCurve(region, resampled, true, enclosed, rest, projected, -1, -1, radius) != 0)
        return -1;
    enclosed.ComputeBoundingBox();
    rest.ComputeBoundingBox();
    // An empty part has no lowest point: the other one is the area.
    const bool takeEnclosed = enclosed.GetNumTriangles() > 0 &&
                              (rest.GetNumTriangles() == 0 || LowestZ(enclosed) > LowestZ(rest));
    // The part whose lowest point lies higher is the area, whichever side of the curve it is on:
    // lowest points of 4.0 for enclosed and 0.0 for rest choose enclosed. A tie goes to rest.
    CObjTriMesh& chosen = takeEnclosed ? enclosed : rest;
    if (chosen.GetNumTriangles() == 0)
        return -1;

    curve.Clear();
    curve.m_vPoints = projected.m_vPoints;
    curve.ComputeBoundingBox();
    area.SwapGeometryWithAdjacency(chosen);
    area.ComputeBoundingBox();

    displayCopy.Clear();
    displayCopy.m_vPoints = area.m_vPoints;
    // Only the copy is lifted. The area itself has to stay on the crown, because
    // ComputeMinWallOffsets counts a vertex as inside only when the area lies within a small reach
    // of it.
    for (CORVAPt& p : displayCopy.m_vPoints) {
        p.x += kDisplayLift * p.nx;
        p.y += kDisplayLift * p.ny;
        p.z += kDisplayLift * p.nz;
    }
    displayCopy.m_vTriangles = area.m_vTriangles;
    displayCopy.ComputeBoundingBox();
    return 0;
}

// Vertices outside the area keep offset 0. Inside, a depth of 0.5 gives -0.5 where the wall
// distance is -0.8, but only -0.3 where it is -0.3. A negative depth goes to the wall distance
// everywhere in the area.
int CCastTelCrown::ReduceByDepth(CObjTriMesh& crownRegion, CObjTriMesh& reducedCrown, CObjTriMesh& area, float depth)
{
    if (area.GetNumTriangles() == 0 || !HasReductionSurfaces(m_pDoc))
        return -1;
    CObjTriMesh refined;
    if (RefineRegion(crownRegion, refined) != 0)
        return -1;
    std::vector<float> offsets;
    if (ComputeMinWallOffsets(refined, area, depth, offsets) != 0)
        return -1;
    CObjTriMesh result;
    // The offsets belong to the vertices of refined; passing crownRegion here would fail the size
    // check as soon as the split had added points.
    if (OffsetAndStitch(refined, result, offsets) != 0)
        return -1;
    reducedCrown.SwapGeometryWithAdjacency(result);
    return 0;
}

// Each depth applies to the vertices tagged with its surface bit, so the tags of crownRegion have
// to be set before the call. Untagged vertices start from offset 0, and smoothing then blends
// neighbouring depths.
int CCastTelCrown::ReduceByDirections(CObjTriMesh& crownRegion, CObjTriMesh& reducedCrown, float occlusalDepth,
                                      float depth11, float depth12, float depth13, float depth14)
{
    if (!HasReductionSurfaces(m_pDoc))
        return -1;
    CObjTriMesh refined;
    {
        ScopedStopwatch watch(m_pMonitor, "Reduction refinement");
        if (RefineRegion(crownRegion, refined) != 0)
            return -1;
        // The split points carry no surface bits of their own.
        CopyNearestVertexTags(crownRegion, refined);
    }
    std::vector<float> offsets;
    {
        ScopedStopwatch watch(m_pMonitor, "Reduction offsets");
        if (ComputeReductionOffsets(refined, occlusalDepth, depth11, depth12, depth13, depth14, offsets) != 0)
            return -1;
    }
    CObjTriMesh result;
    {
        ScopedStopwatch watch(m_pMonitor, "Reduction offset and stitch");
        if (OffsetAndStitch(refined, result, offsets) != 0)
            return -1;
    }
    reducedCrown.SwapGeometryWithAdjacency(result);
    return 0;
}

int CCastTelCrown::ShrinkAndClose(CObjTriMesh& minWall, const CObjTriMesh& innerCrown, CObjTriMesh& gapBody)
{
    // The shift follows the stored normals and changes minWall in place, so it adds up: three
    // calls move the surface by 0.024.
    for (CORVAPt& p : minWall.m_vPoints) {
        p.x -= kShrinkStep * p.nx;
        p.y -= kShrinkStep * p.ny;
        p.z -= kShrinkStep * p.nz;
    }
    // A grid built for the old positions would give wrong distances in later searches.
    minWall.DeleteMeshGrid();
    minWall.ComputeBoundingBox();

    AddBaseExtension(innerCrown, gapBody);
    CORVAFillHole2 filler;
    filler.UseLocalFairing = 1;
    const int holes = filler.FindHoles(gapBody);
    bool filled = false;
    // A hole that cannot be filled is passed over, and the method still returns 0, so success does
    // not prove that gapBody is closed.
    for (int i = 0; i < holes; ++i)
        if (filler.FillOneHole(i, 0, 1) == 0)
            filled = true;
    if (filled) {
        gapBody.RebuildMeshEdges();
        gapBody.UpdateNormals(false);
        gapBody.ComputeBoundingBox();
    }
    return 0;
}

void CCastTelCrown::GenerateAnatomicReduction()
{
    if (!m_pDoc)
        return;
    CObjTriMesh* crown = nullptr;
    CObjTriMesh* area = nullptr;
    auto result = std::make_unique<CObjTriMesh>();
    int status = -1;
    {
        // The inner scope ends the working state before a failure message is shown or the document
        // is changed.
        orvena::telescopic::WorkingState working(*this, TableText(orvena::telescopic::WorkingState::ProcessingString,
                                                                  "Processing..."));
        CORVADataStructure& objects = m_pDoc->GetObjects();
        crown = dynamic_cast<CObjTriMesh*>(objects.FindByName("RedCrown"));
        area = dynamic_cast<CObjTriMesh*>(objects.FindByName("Area"));
        // The negative depth takes the whole area down to the minimum wall. A missing object
        // leaves status at -1 and ends in the same message as a failed reduction.
        if (crown && area)
            status = ReduceByDepth(*crown, *result, *area, -1.0f);
    }
    if (status != 0) {
        ShowTableMessage(kReductionFailedString, "Error defining reduction area!");
        return;
    }

    // The undo step opens only after success, so a failure leaves no empty step behind; until the
    // release below, the unique_ptr frees the mesh on every early return.
    m_pDoc->BeginUndoStep("Anatomic Reduction");
    CObjTriMesh* reduced = result.release();
    m_pDoc->AddObject(crown, reduced, 1);
    reduced->SetStatus("Reduced");
    auto* copy = new CObjTriMesh(*crown);
    m_pDoc->AddObject(crown, copy, 0);
    copy->SetDisplayMode(11);
    orvena::document::TakeOutIntoUndo(*m_pDoc, area);
    m_pDoc->m_bChanged = 1;
    m_pDoc->UpdateAllViews(0);
}
