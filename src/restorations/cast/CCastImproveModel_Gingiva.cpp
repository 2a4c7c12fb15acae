/*
 * Sets a scanned gingiva mask into a model in place of the surface it covers. The mask's two
 * longest borders drive the work: the outer one, projected and pushed outwards, cuts the model
 * into a surrounding and an inner part, and the inner one then cuts that inner part again. The
 * surrounding part, the mask and the innermost model piece are collapsed to one edge length and
 * stitched together one after the other. Hole filling and the transfer of the model's vertex tags
 * follow on the joined mesh.
 */
#include <chrono>
#include <memory>
#include <vector>

#include "mesh/meshing/CORVAClipMesh.h"
#include "mesh/repair/CORVAFillHole2.h"
#include "mesh/repair/CORVAStitchMeshes.h"
#include "mesh/resolution/CORVACollapseEdge.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "restorations/cast/CCastImproveModel.h"

namespace {

// Border smoothing: window mean over 7 points, 3 passes, no step limit.
constexpr int SmoothMode = 1;
constexpr unsigned SmoothHalfWindow = 3;
constexpr int SmoothPasses = 3;
// The outer clip runs this far outside the mask's smoothed outer border.
constexpr float OuterClipOffset = 0.25f;
// Projection and clip reach, in mean model edges; the seam's smoothing
// reach, in collapse lengths; its passes.
constexpr float ReachFactor = 5.0f;
// With a mean mask edge of 0.2 the collapse length is 0.75 * 0.2 = 0.15, so vertices up to 4 *
// 0.15 = 0.6 from the outer seam may move.
constexpr float SeamReachFactor = 4.0f;
constexpr int SeamPasses = 3;
constexpr float CollapseFactor = 0.75f;
// A mesh vertex is a model vertex within this distance.
constexpr float SameVertexDistance = 0.001f;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}   // namespace

int CCastImproveModel::GetGingivaBorders(CObjTriMesh& mask, CObjPtCloud& outer, CObjPtCloud& inner)
{
    std::vector<CObjPtCloud*> raw;
    CORVAMeshFunc().GetMeshBoundaries(mask, raw, -1);
    std::vector<std::unique_ptr<CObjPtCloud>> loops;
    // The loops arrive as raw pointers that have to be deleted here; the wrappers do so on the
    // early return too.
    for (CObjPtCloud* loop : raw)
        loops.emplace_back(loop);
    if (loops.size() < 2)
        return Failure;
    CORVAPtCloudFunc func;
    std::vector<float> lengths;
    for (const std::unique_ptr<CObjPtCloud>& loop : loops)
        lengths.push_back(func.GetPolylineLength(*loop, true));
    // Strictly longer only, so that the first of equal loops wins.
    size_t first = 0;
    for (size_t i = 1; i < loops.size(); ++i)
        if (lengths[i] > lengths[first])
            first = i;
    // Starting from an index other than first keeps the two loops distinct even when their lengths
    // are equal. Lengths 40, 90, 60 give first = 1; second starts at 0 and moves on to 2, so the
    // loops of 90 and 60 are returned.
    size_t second = first == 0 ? 1 : 0;
    for (size_t i = 0; i < loops.size(); ++i)
        if (i != first && lengths[i] > lengths[second])
            second = i;
    outer = *loops[first];
    inner = *loops[second];
    outer.ComputeBoundingBox();
    inner.ComputeBoundingBox();
    return Success;
}

// Matches vertices by position, since no index map is carried through the clips, collapses and
// stitches. A vertex without a model vertex within SameVertexDistance gets tag 0 and keeps the
// colour it has.
void CCastImproveModel::TransferVertexTags(CObjTriMesh& model, CObjTriMesh& mesh)
{
    CObjPtCloud vertices;
    model.CopyVerticesToCloud(vertices);
    vertices.ComputeBoundingBox();
    float spacing = vertices.GetAveragePointDistance();
    // Coinciding vertices give no positive spacing, and the negated test catches NaN as well, so
    // that GetCloudGrid gets a positive size.
    if (!(spacing > 0.0f))
        spacing = 1.0f;
    const CORVACloudGrid* grid = vertices.GetCloudGrid(3.0f * spacing);
    const bool colours = model.m_bVertexColors != 0;
    const int n = mesh.GetNumPoints();
    // Each vertex writes only its own record; the grid's nearest query only reads.
#pragma omp parallel for schedule(static)
    for (int i = 0; i < n; ++i) {
        CORVAPt& v = mesh.m_vPoints[static_cast<size_t>(i)];
        const CORVAPt* same = grid->FindNearestPoint(v.x, v.y, v.z, SameVertexDistance);
        if (!same) {
            v.tag = 0;
            continue;
        }
        v.tag = same->tag;
        if (colours)
            v.colour = same->colour;
    }
}

// The smoothing of the outer seam is the first step to write output: a failure before it leaves
// output alone, a later one leaves it half built. Output must not be the model itself, whose
// vertices are read again at the end for the tags.
int CCastImproveModel::MergeGingivaMask(CObjTriMesh& model, CObjTriMesh& mask, CObjTriMesh& output)
{
    m_StageTimes = StageTimes{};
    if (model.GetNumTriangles() == 0 || mask.GetNumTriangles() == 0)
        return Failure;
    auto stage = std::chrono::steady_clock::now();
    const float a = model.GetAverageEdgeLength();
    const float t = CollapseFactor * mask.GetAverageEdgeLength();
    const float reach = ReachFactor * a;

    CObjPtCloud outerBorder, innerBorder;
    if (GetGingivaBorders(mask, outerBorder, innerBorder) != Success)
        return Failure;
    CORVASmoother smoother;
    CObjPtCloud outerSmooth;
    smoother.SmoothPolyline(outerBorder, SmoothMode, SmoothHalfWindow, 1, outerSmooth, SmoothPasses, -1.0f);
    CObjPtCloud projected, clipCurve;
    CORVAClipMesh clipper;
    if (clipper.ProjectCircleOntoMesh(outerSmooth, model, reach, projected) != 0)
        return Failure;
    if (CORVAMeshFunc().OffsetPolylineOnMesh(projected, 1, model, OuterClipOffset, clipCurve) != 0)
        return Failure;
    // The mask's loops run as the model's surface does (the mask is scanned
    // on it), so the clip's inner side M1 is the model under and inside the
    // mask, M2 the model beyond it.
    CObjTriMesh m1, m2;
    CObjPtCloud chain;
    if (clipper.ClipMeshWithCurve(model, clipCurve, true, m1, m2, chain, -1, -1, reach) != 0)
        return Failure;
    m_StageTimes.border = Seconds(stage);
    stage = std::chrono::steady_clock::now();

    CORVACollapseEdge collapser;
    // Works on a copy, because collapsing and inverting would otherwise change the caller's mask.
    CObjTriMesh gingiva(mask);
    if (collapser.CollapseShortEdges(m2, m2, t, 1, -1) != 0 || collapser.CollapseShortEdges(gingiva, gingiva, t, 1, -1))
        return Failure;
    CORVAMeshFunc meshFunc;
    CObjPtCloud seam, loop;
    if (meshFunc.GetLongestMeshBoundary(gingiva, seam) != 0 || meshFunc.GetLongestMeshBoundary(m2, loop) != 0)
        return Failure;
    // Both loops are collected before the stitch, while they are still open borders; once joined
    // they are no longer boundaries to be found.
    seam.AppendCloud(loop);
    if (meshFunc.InvertOrientation(gingiva) != 0)
        return Failure;
    CORVAStitchMeshes stitcher;
    // In both stitches the first mesh has just been inverted and the second has not. The work goes
    // on with the second, so m2 stands for the surrounding model and the mask together from here
    // on.
    if (stitcher.StitchBorders(gingiva, m2) != 0)
        return Failure;
    m_StageTimes.sampling = Seconds(stage);
    stage = std::chrono::steady_clock::now();

    seam.ComputeBoundingBox();
    const CORVACloudGrid* seamGrid = seam.GetCloudGrid(3.0f * seam.GetAveragePointDistance());
    // These pointers lead into m2's vertex array, so m2 must not gain or lose vertices until the
    // smoothing has run.
    std::vector<CORVAPt*> movable;
    for (CORVAPt& v : m2.m_vPoints)
        if (seamGrid->FindNearestPoint(v.x, v.y, v.z, SeamReachFactor * t))
            movable.push_back(&v);
    smoother.SmoothMeshOnSurface(m2, output, SeamPasses, &movable);

    CObjPtCloud innerSmooth, innerChain;
    smoother.SmoothPolyline(innerBorder, SmoothMode, SmoothHalfWindow, 1, innerSmooth, SmoothPasses, -1.0f);
    CObjTriMesh m3, m4;
    if (clipper.ClipMeshWithCurve(m1, innerSmooth, true, m3, m4, innerChain, -1, -1, reach) != 0)
        return Failure;
    // M3 lies under the mask and goes; M4 is the model inside the inner
    // border.
    if (collapser.CollapseShortEdges(m4, m4, t, 1, -1) != 0 || meshFunc.InvertOrientation(m4) != 0)
        return Failure;
    // The transition at the inner seam comes from the stitcher's fairing, as the movable vertices
    // above were chosen around the outer seam.
    CORVAStitchMeshes fairStitcher;
    fairStitcher.SolveFairing = true;
    if (fairStitcher.StitchBorders(m4, output) != 0)
        return Failure;
    m_StageTimes.remesh = Seconds(stage);
    stage = std::chrono::steady_clock::now();

    CORVAFillHole2 filler;
    filler.UseLocalFairing = 1;
    const int holes = filler.FindHoles(output);
    for (int i = 0; i < holes; ++i)
        filler.FillOneHole(i, -1, 1);
    output.RebuildMeshEdges();
    output.UpdateNormals(false);
    output.ComputeBoundingBox();
    // Runs after the last step that adds vertices, so that those of the filled holes get a defined
    // tag too.
    TransferVertexTags(model, output);
    output.m_bVertexColors = model.m_bVertexColors;
    m_StageTimes.finish = Seconds(stage);
    return Success;
}
