#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "mesh/repair/CORVAStitchMeshes.h"
#include "mesh/resolution/CORVACollapseEdge.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CORVACloudGrid.h"
#include "platform/Services.h"
#include "restorations/telescopic/CCastTelCrown.h"
#include "restorations/telescopic/TelCrownDocumentSteps.h"
#include "volume/booleans/CORVABoole.h"

namespace {

// Vertices closer than this to a curve point lie on that curve.
constexpr int kAnatomicCrownFailedString = 341;
constexpr float kOnCurve = 0.001f;
// Tag transfer: the seam and the inner part are recognised within this
// distance, the library regions within the larger one.
constexpr float kTagOnPart = 0.01f;
constexpr float kTagFromSource = 5.0f;
constexpr int32_t kSeamTag = 1;
constexpr int32_t kInnerTag = 0;
constexpr int kSeamSmoothPasses = 3;
constexpr float kNeedleRatio = 0.1f;
constexpr float kCapAngle = 2.6179938f;   // 150 degrees
// The seam region that the outward smoothing evens out, and its passes.
constexpr float kSeamRegionRadius = 0.7f;
constexpr int kOutwardPasses = 10;
// The trimmed library part loses its edges below this length.
constexpr float kCutShortEdge = 0.15f;

// The cloud's point grid at 3 average point distances, or null for an empty
// cloud. The cloud's box is computed first: both the spacing estimate and
// the grid read it.
const CORVACloudGrid* NearGrid(CObjPtCloud& cloud)
{
    if (cloud.GetNumPoints() == 0)
        return nullptr;
    cloud.ComputeBoundingBox();
    const float spacing = cloud.GetAveragePointDistanceKeepingGrids();
    // A single point has no spacing; any cell size finds it.
    return cloud.GetCloudGrid(spacing > 0.0f ? 3.0f * spacing : 1.0f);
}

// Needles and caps out of mesh, in place.
int CleanNeedles(CObjTriMesh& mesh)
{
    CORVAMeshFunc meshFunc;
    CObjTriMesh cleaned;
    if (meshFunc.RemoveNeedlesAndCaps(mesh, kNeedleRatio, kCapAngle, cleaned) != 0)
        return -1;
    mesh.SwapGeometryWithAdjacency(cleaned);
    return 0;
}

}   // namespace

// A skirt cannot grow on a mesh without border: the open part of a closed
// surface is the side of the rim that holds the highest vertex, the wall
// standing above the inner crown.
int CCastTelCrown::OpenMinimumWall(const CObjTriMesh& surface, const CObjPtCloud& rimLine, CObjTriMesh& open)
{
    CObjTriMesh mesh(surface);
    CObjPtCloud border;
    if (CORVAMeshFunc().GetLongestMeshBoundary(mesh, border) == 0) {
        open.SwapGeometryWithAdjacency(mesh);
        return 0;
    }
    CObjPtCloud rim(rimLine);
    const CORVACloudGrid* rimGrid = NearGrid(rim);
    if (!rimGrid || mesh.GetNumTriangles() == 0)
        return -1;
    std::vector<char> onRim(mesh.m_vPoints.size(), 0);
    size_t top = 0;
    for (size_t i = 0; i < mesh.m_vPoints.size(); ++i) {
        const CORVAPt& p = mesh.m_vPoints[i];
        onRim[i] = rimGrid->FindNearestPoint(p.x, p.y, p.z, kOnCurve) ? 1 : 0;
        if (p.z > mesh.m_vPoints[top].z)
            top = i;
    }
    mesh.EnsureMeshEdges();
    std::vector<char> reached(mesh.m_vTriangles.size(), 0);
    std::vector<CORVAMeshTri*> stack;
    std::vector<CORVAMeshTri*> kept;
    for (CORVAMeshTri& t : mesh.m_vTriangles)
        if (t.CornerSlot(static_cast<int32_t>(top)) >= 0) {
            stack.push_back(&t);
            reached[static_cast<size_t>(mesh.GetTriangleIndex(&t))] = 1;
            break;
        }
    while (!stack.empty()) {
        CORVAMeshTri* t = stack.back();
        stack.pop_back();
        kept.push_back(t);
        for (int k = 0; k < 3; ++k) {
            if (onRim[static_cast<size_t>(t->Corner(k))] && onRim[static_cast<size_t>(t->Corner((k + 1) % 3))])
                continue;
            int slot = 0;
            CORVAMeshTri* next = mesh.GetEdgeNeighbour(t, k, slot);
            if (!next || reached[static_cast<size_t>(mesh.GetTriangleIndex(next))])
                continue;
            reached[static_cast<size_t>(mesh.GetTriangleIndex(next))] = 1;
            stack.push_back(next);
        }
    }
    if (kept.size() == mesh.m_vTriangles.size())
        return -1;
    // The fill order is no order of the mesh: keep the surface's own.
    std::sort(kept.begin(), kept.end());
    mesh.ExtractSubMesh(kept, open);
    open.UpdateNormals(false);
    open.ComputeBoundingBox();
    return 0;
}

int CCastTelCrown::BuildAnatomicCrown(CObjTriMesh& innerCrown, const CObjTriMesh& libCrown,
                                      const CObjPtCloud& borderLine, CObjTriMesh& crown)
{
    CObjTriMesh trimmed(libCrown);
    TrimAtCurve(trimmed, borderLine);
    if (JoinLibraryCrown(innerCrown, trimmed, borderLine, crown) != 0)
        return -1;
    return TransferRegionTags(crown, m_InnerPoints, m_SeamLine, libCrown);
}

int CCastTelCrown::CutLibraryCrown(CObjTriMesh& innerCrown, const CObjTriMesh& libCrown, int heightPercent,
                                   const CObjPtCloud& borderLine, CObjTriMesh& crown)
{
    CObjTriMesh lib(libCrown);
    lib.ComputeBoundingBox();
    float box[6];
    lib.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    const float point[3] = {0.5f * (box[0] + box[1]), 0.5f * (box[2] + box[3]),
                            box[4] + (box[5] - box[4]) * static_cast<float>(heightPercent) / 100.0f};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    CORVAMeshFunc meshFunc;
    CObjTriMesh part;
    if (meshFunc.ClipWithPlane(lib, point, up, part) != 0 || part.GetNumTriangles() == 0)
        return -1;
    CORVACollapseEdge collapser;
    CObjTriMesh collapsed;
    if (collapser.CollapseShortEdges(part, collapsed, kCutShortEdge, 1, 0) != 0)
        return -1;
    return JoinLibraryCrown(innerCrown, collapsed, borderLine, crown);
}

int CCastTelCrown::JoinLibraryCrown(CObjTriMesh& innerCrown, const CObjTriMesh& libCrown, const CObjPtCloud& borderLine,
                                    CObjTriMesh& crown)
{
    CObjTriMesh extended;
    if (ExtendToOffsetCurve(innerCrown, borderLine, extended) != 0)
        return -1;
    CObjTriMesh joined(libCrown);
    if (AddBandTowardsBorder(extended, joined) != 0)
        return -1;
    // The library part's border before the stitch: its vertices are the ones
    // the seam smoothing moves.
    CORVAMeshFunc meshFunc;
    CObjPtCloud libBorder;
    if (meshFunc.GetLongestMeshBoundary(joined, libBorder) != 0)
        return -1;
    CORVAStitchMeshes stitcher;
    stitcher.SolveFairing = true;
    if (stitcher.StitchBorders(extended, joined) < 0)
        return -1;
    std::vector<CORVAPt*> seam;
    CollectVerticesNearCloud(joined, libBorder, kOnCurve, seam);
    CObjTriMesh smoothed;
    CORVASmoother smoother;
    smoother.SmoothMeshOnSurface(joined, smoothed, kSeamSmoothPasses, &seam);
    if (CleanNeedles(smoothed) != 0)
        return -1;
    smoothed.UpdateNormals(false);
    smoothed.ComputeBoundingBox();
    if (EnsureWallThickness(smoothed, m_MinWallMesh) != 0)
        return -1;
    crown.SwapGeometryWithAdjacency(smoothed);
    crown.ComputeBoundingBox();
    return 0;
}

int CCastTelCrown::EnsureWallThickness(CObjTriMesh& crown, CObjTriMesh& minWall)
{
    CObjTriMesh body;
    if (AddBorderSkirt(minWall, body) != 0)
        return -1;
    // Only the lowest curve, where the skirt meets the crown's band below the
    // border, is dropped; without the flag a crown that never meets the wall
    // body would take it in as a separate shell.
    CORVABoole boole;
    boole.m_bDropLowestCurve = 1;
    CObjTriMesh united;
    const int unite = boole.Unite(crown, body, united);
    if (unite < 0)
        return unite;
    if (unite == 1)
        return 0;

    std::vector<CObjPtCloud> curves;
    boole.GetIntersectionCurves(curves);
    CObjPtCloud seamPoints;
    for (const CObjPtCloud& curve : curves)
        seamPoints.AppendCloud(curve);
    seamPoints.ComputeBoundingBox();
    std::vector<CORVAPt*> seam;
    std::vector<CORVAPt*> kept;
    CollectVerticesNearCloud(united, seamPoints, kOnCurve, seam);
    CollectVerticesNearCloud(united, m_SeamLine, kOnCurve, kept);

    CObjTriMesh result;
    CORVACollapseEdge collapser;
    if (collapser.CollapseShortEdgesInRegion(united, result, 0.5f * crown.GetAverageEdgeLength(), seam, kept, 0) != 0)
        return -1;
    if (CleanNeedles(result) != 0)
        return -1;
    // The push reads the vertex normals of the remeshed union.
    result.UpdateNormals(false);
    SnapAlongNormals(result, minWall);

    std::vector<CORVAPt*> region;
    CollectRegionAlongCurve(result, seamPoints, m_InnerPoints, kSeamRegionRadius, region);
    CObjTriMesh smoothed;
    CORVASmoother smoother;
    if (smoother.SmoothMeshOutwardOnly(result, smoothed, kOutwardPasses, &region) != 0)
        return -1;
    smoothed.UpdateNormals(false);
    smoothed.ComputeBoundingBox();
    crown.SwapGeometryWithAdjacency(smoothed);
    crown.DeleteMeshGrid();
    crown.ComputeBoundingBox();
    return 0;
}

int CCastTelCrown::TransferRegionTags(CObjTriMesh& crown, const CObjPtCloud& innerPoints, const CObjPtCloud& seamLine,
                                      const CObjTriMesh& tagSource)
{
    // Copies: the grids are caches of the clouds, and the callers' clouds
    // are members or document objects that stay as they are.
    CObjPtCloud seam(seamLine);
    CObjPtCloud inner(innerPoints);
    CObjPtCloud source;
    tagSource.CopyVerticesToCloud(source);
    const CORVACloudGrid* seamGrid = NearGrid(seam);
    const CORVACloudGrid* innerGrid = NearGrid(inner);
    const CORVACloudGrid* sourceGrid = NearGrid(source);
    for (CORVAPt& p : crown.m_vPoints) {
        if (seamGrid && seamGrid->FindNearestPoint(p.x, p.y, p.z, kTagOnPart)) {
            p.tag = kSeamTag;
            continue;
        }
        if (innerGrid && innerGrid->FindNearestPoint(p.x, p.y, p.z, kTagOnPart)) {
            p.tag = kInnerTag;
            continue;
        }
        if (!sourceGrid)
            continue;
        if (const CORVAPt* q = sourceGrid->FindNearestPoint(p.x, p.y, p.z, kTagFromSource))
            p.tag = q->tag;
    }
    return 0;
}

void CCastTelCrown::GenerateAnatomicCrown(bool bWithCap)
{
    if (!m_pDoc)
        return;
    CORVADataStructure& objects = m_pDoc->GetObjects();
    auto* libObject = dynamic_cast<CObjTriMesh*>(objects.FindByName(bWithCap ? "LibCrownCap" : "LibCrown"));
    auto* innerObject = dynamic_cast<CObjTriMesh*>(objects.FindByName("InnerCrown"));
    auto* minWallObject = dynamic_cast<CObjTriMesh*>(objects.FindByName("MinWallThickness"));
    auto* borderObject = dynamic_cast<CObjPtCloud*>(objects.FindByName("WTPL"));

    auto result = std::make_unique<CObjTriMesh>();
    int status = -1;
    {
        orvena::telescopic::WorkingState working(*this, "Generating...");
        if (libObject && innerObject && minWallObject && borderObject) {
            // The member is replaced only for this run's steps; a failure
            // leaves the construction's own surface as it was.
            CObjTriMesh savedMinWall;
            savedMinWall.SwapGeometryWithAdjacency(m_MinWallMesh);
            if (OpenMinimumWall(*minWallObject, *borderObject, m_MinWallMesh) != 0) {
                status = -1;
            } else if (bWithCap) {
                status = JoinLibraryCrown(*innerObject, *libObject, *borderObject, *result);
            } else {
                CObjTriMesh trimmed(*libObject);
                TrimAtCurve(trimmed, *borderObject);
                status = JoinLibraryCrown(*innerObject, trimmed, *borderObject, *result);
                if (status == 0)
                    status = TransferRegionTags(*result, m_InnerPoints, m_SeamLine, *libObject);
            }
            if (status != 0)
                m_MinWallMesh.SwapGeometryWithAdjacency(savedMinWall);
        }
    }
    if (status != 0) {
        ShowTableMessage(kAnatomicCrownFailedString, "Error calculating anatomic crown!");
        return;
    }

    m_pDoc->BeginUndoStep("Anatomic Crown");
    CObjTriMesh* crown = result.release();
    m_pDoc->AddObject(innerObject, crown, 1);
    crown->SetName("Anatomic Crown");
    crown->SetStatus("Constructed");
    auto* innerCopy = new CObjTriMesh(*innerObject);
    m_pDoc->AddObject(innerObject, innerCopy, 0);
    innerCopy->SetVisible(0);
    auto* borderCopy = new CObjPtCloud(*borderObject);
    m_pDoc->AddObject(borderObject, borderCopy, 0);
    borderCopy->SetVisible(0);
    orvena::document::TakeOutIntoUndo(*m_pDoc, libObject);
    m_pDoc->m_bChanged = 1;
    m_pDoc->UpdateAllViews(0);
}
