/*
 * Splits a model at its margin into a preparation and a closed base body, then finds the occlusal
 * and lateral lines on the preparation. GenerateAreas runs the steps in a fixed order, because
 * each one reads what the one before has written: the cut, the occlusal line, then the offset for
 * the lateral line. The projected margin replaces the caller's line, so the offset starts from the
 * line found on the mesh. Each of these steps returns 0 or -1, and a failure ends the run without
 * undoing outputs already written. BuildLimitLine and RebuildLimitLine use the same offset for
 * single lines.
 */
#include <cmath>
#include <cstdint>
#include <vector>

#include "mesh/meshing/CORVAClipMesh.h"
#include "mesh/repair/CORVAFillHole2.h"
#include "mesh/resolution/CORVACollapseEdge.h"
#include "mesh/resolution/CORVARefineMesh.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "restorations/telescopic/CCastTelCrown.h"

namespace {

// Curves reach a mesh from at most this many average edge lengths away.
constexpr float ProjectionReach = 5.0f;
constexpr float MarginSpacing = 0.1f;
constexpr float PreparationEdge = 0.25f;
constexpr float TraceSpacing = 0.25f;
// Triangles steeper than this against +Z are not occlusal.
constexpr float OcclusalAngle = 1.0471976f;
// Below this magnitude a distance copies the line.
constexpr double ZeroDistance = 0.001;
constexpr int Sections = 10;

// The curve resampled closed at `spacing` (no least count) and turned
// counter-clockwise in its XY projection.
CObjPtCloud ResampledCounterClockwise(const CObjPtCloud& curve, float spacing)
{
    CORVAPtCloudFunc func;
    CObjPtCloud resampled;
    func.ResampleClosedPolylineBySpacing(curve, resampled, spacing, -1);
    // The cut gets the same winding whichever way round the margin was drawn.
    if (!func.IsCounterClockwiseByArea(resampled))
        resampled.ReverseOrder();
    return resampled;
}

// The projections and traces write their visit counts into the triangle
// tags; the construction's own tags on the mesh (the occlusal marks) outlive
// them.
class KeptTriangleTags {
public:
    // Tags are kept by position, so the triangle order must not change while this object lives,
    // and the mesh must outlive it.
    explicit KeptTriangleTags(CObjTriMesh& mesh) : m_Mesh(mesh)
    {
        m_vTags.reserve(mesh.m_vTriangles.size());
        for (const CORVAMeshTri& tri : mesh.m_vTriangles)
            m_vTags.push_back(tri.tag);
    }
    ~KeptTriangleTags()
    {
        // With a different triangle count the saved positions no longer fit, so nothing is written
        // back.
        if (m_Mesh.m_vTriangles.size() != m_vTags.size())
            return;
        for (size_t t = 0; t < m_vTags.size(); ++t)
            m_Mesh.m_vTriangles[t].tag = m_vTags[t];
    }
    KeptTriangleTags(const KeptTriangleTags&) = delete;
    KeptTriangleTags& operator=(const KeptTriangleTags&) = delete;

private:
    CObjTriMesh& m_Mesh;
    std::vector<int32_t> m_vTags;
};

// The middle of the line's height range, not the mean of its points: heights from 2 to 4 give 3
// however the points are spread. GenerateAreas relies on both lines having had their boxes
// computed before.
float MidHeight(const CObjPtCloud& line)
{
    float xmin, xmax, ymin, ymax, zmin, zmax;
    line.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    return 0.5f * (zmin + zmax);
}

}   // namespace

int CCastTelCrown::CutPreparation(CObjTriMesh& model, const CObjPtCloud& marginLine, CObjTriMesh& preparation,
                                  CObjTriMesh& baseBody, CObjPtCloud& projectedLine)
{
    const CObjPtCloud curve = ResampledCounterClockwise(marginLine, MarginSpacing);
    CORVAClipMesh clip;
    const float reach = ProjectionReach * model.GetAverageEdgeLength();
    if (clip.ClipMeshWithCurve(model, curve, true, preparation, baseBody, projectedLine, 0, 0, reach) != 0)
        return -1;

    CORVACollapseEdge collapse;
    // Short edges left by the cut are collapsed before the refinement brings the mesh to
    // PreparationEdge.
    if (collapse.CollapseShortEdges(preparation, preparation, 0.5f * preparation.GetAverageEdgeLength(), 1, 0) != 0)
        return -1;
    preparation.ComputeAverageEdgeLength();
    CObjTriMesh refined;
    CORVARefineMesh refine;
    if (refine.RefineToEdgeLength(preparation, refined, PreparationEdge, nullptr) != 0)
        return -1;
    preparation.SwapGeometry(refined);
    preparation.UpdateNormals(false);
    preparation.ComputeBoundingBox();
    preparation.ComputeAverageEdgeLength();
    // The limit comes from the refined preparation, not from the base body, so the average above
    // must be recomputed first: an average of 0.2 gives a limit of 0.1.
    if (collapse.CollapseShortEdges(baseBody, baseBody, 0.5f * preparation.GetAverageEdgeLength(), 1, 0) != 0)
        return -1;

    // The base body closed across the margin (and wherever the scan is
    // open); a hole the filler cannot close is left open.
    CORVAFillHole2 filler;
    filler.UseLocalFairing = 1;
    const int holes = filler.FindHoles(baseBody);
    for (int i = 0; i < holes; ++i)
        filler.FillOneHole(i, -1, 1);
    baseBody.UpdateNormals(false);
    baseBody.ComputeBoundingBox();
    baseBody.ComputeAverageEdgeLength();
    return 0;
}

// The line is the longest boundary of the triangles facing up, smoothed twice and projected back
// because smoothing pulls it off the surface. zoneLine is written only on success, but the
// triangle tags of the preparation change in either case.
int CCastTelCrown::FindOcclusalLine(CObjTriMesh& preparation, CObjPtCloud& zoneLine)
{
    const float up[3] = {0.0f, 0.0f, 1.0f};
    for (CORVAMeshTri& tri : preparation.m_vTriangles) {
        const float normal[3] = {tri.nx, tri.ny, tri.nz};
        // The limit is 60 degrees in radians: a normal tilted by 45 degrees keeps its triangle,
        // while a vertical wall at 90 degrees is marked -1 and left out of the copy.
        tri.tag = m_pMathCore->AngleBetweenVectors(normal, up) > OcclusalAngle ? -1 : 0;
    }
    CObjTriMesh occlusal;
    preparation.CopyWithoutDeletedTriangles(occlusal);
    occlusal.ComputeBoundingBox();

    CORVAMeshFunc meshFunc;
    CObjPtCloud loop;
    if (meshFunc.GetLongestMeshBoundary(occlusal, loop) != 0)
        return -1;
    // The smoothers leave a loop shorter than their window as it is.
    CORVASmoother smoother;
    CObjPtCloud median = loop;
    smoother.SmoothPolyline(loop, 2, 2, 1, median, 1, -1.0f);
    CObjPtCloud mean = median;
    smoother.SmoothPolyline(median, 1, 3, 1, mean, 3, -1.0f);

    // Taken after the marking above, so the occlusal marks are what comes back when the projection
    // is done.
    const KeptTriangleTags kept(preparation);
    CORVAClipMesh clip;
    CObjPtCloud projected;
    if (clip.ProjectPolylineOntoMesh(mean, true, preparation, projected,
                                     ProjectionReach * preparation.GetAverageEdgeLength()) != 0)
        return -1;
    projected.ComputeBoundingBox();
    zoneLine = projected;
    return 0;
}

// The sign of the distance picks the side and its magnitude the width. For a counter-clockwise
// line, 0.5 traces half a unit inwards and -0.5 the same width outwards; 0.0005 just copies the
// line.
int CCastTelCrown::OffsetLineOnMesh(CObjTriMesh& mesh, const CObjPtCloud& line, float distance, CObjPtCloud& out)
{
    if (std::fabs(static_cast<double>(distance)) < ZeroDistance) {
        if (&out != &line)
            out = line;
        return 0;
    }
    CORVAPtCloudFunc func;
    CObjPtCloud resampled;
    func.ResampleClosedPolylineBySpacing(line, resampled, TraceSpacing, -1);
    // The trace runs on the curve's right: reversed, a counter-clockwise
    // line is traced on its inner side.
    if (distance > 0.0f)
        resampled.ReverseOrder();
    const KeptTriangleTags kept(mesh);
    CORVAMeshFunc meshFunc;
    CObjPtCloud onMesh;
    if (meshFunc.ProjectCurveOntoMesh(resampled, 1, mesh, onMesh, ProjectionReach * mesh.GetAverageEdgeLength()) != 0)
        return -1;
    CObjPtCloud traced;
    if (meshFunc.OffsetPolylineOnMesh(onMesh, 1, mesh, std::fabs(distance), traced) != 0)
        return -1;
    traced.ComputeBoundingBox();
    // Written last, so out may be the same object as line, and a failed trace leaves it unchanged.
    out = traced;
    return 0;
}

int CCastTelCrown::BuildLimitLine(CObjTriMesh& mesh, const CObjPtCloud& baseLine, float distance, CObjPtCloud& line)
{
    if (OffsetLineOnMesh(mesh, baseLine, distance, line) != 0)
        return -1;
    AlignPolylineStart(baseLine, line);
    return 0;
}

// On failure the caller gets the former line back. baseLine must be another object than line,
// which is cleared before baseLine is read.
int CCastTelCrown::RebuildLimitLine(const CObjPtCloud& baseLine, CObjTriMesh& mesh, float distance, CObjPtCloud& line)
{
    CObjPtCloud saved = line;
    line.Clear();
    if (BuildLimitLine(mesh, baseLine, distance, line) != 0) {
        line = saved;
        return -1;
    }
    return 0;
}

int CCastTelCrown::GenerateAreas(CObjTriMesh& model, CObjPtCloud& marginLine, CObjTriMesh& preparation,
                                 CObjTriMesh& baseBody, CObjPtCloud& occlusalLine, CObjPtCloud& lateralLine,
                                 float& lateralHeight)
{
    orvena::platform::WaitCursor wait;
    if (m_pView)
        m_pView->SetCursorMode(2);

    preparation.Clear();
    CObjPtCloud projected;
    if (CutPreparation(model, marginLine, preparation, baseBody, projected) != 0)
        return -1;
    // MidHeight reads this box further down, so it must follow the replacement of the line.
    marginLine = projected;
    marginLine.ComputeBoundingBox();
    if (FindOcclusalLine(preparation, occlusalLine) != 0)
        return -1;
    // Half the height between the two lines serves as the offset width: middles at 6 and 2 give 2.
    // It is positive when the occlusal line lies higher, which selects the inner side for a
    // counter-clockwise margin.
    lateralHeight = 0.5f * (MidHeight(occlusalLine) - MidHeight(marginLine));
    if (OffsetLineOnMesh(preparation, marginLine, lateralHeight, lateralLine) != 0)
        return -1;
    MarkPolylineSections(occlusalLine, Sections);
    MarkPolylineSections(marginLine, Sections);
    // The lateral line gets a start matched to the margin instead of section marks of its own.
    AlignPolylineStart(marginLine, lateralLine);
    return 0;
}
