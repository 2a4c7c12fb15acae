// Offsetting shape meshes by a per-vertex table, the front direction, and the
// polyline smoothing of shape clouds.

#include <cmath>
#include <memory>
#include <string>

#include "core/CORVAMonitor.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjLine.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/StandardDialogs.h"
#include "restorations/crownbridge/CTovak_MATriangulation.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "volume/booleans/CORVAOffset.h"

using orvena::document::ActiveViewOf;
using orvena::document::AskEditParameters;
using orvena::document::ObjectCommand;
using orvena::document::RunObjectCommand;

namespace {

// Marching-cubes cell of the offset (mm).
constexpr float OffsetResolution = 0.12f;
// No tilt limit for the cut back at the border.
constexpr float NoTiltLimit = -1.0f;
// Share of the progress bar the offset fills when the clipping follows.
constexpr float ProgressEndBeforeClip = 0.75f;
constexpr float ProgressEndAlone = 1.0f;
constexpr int SurfaceSmoothingPasses = 2;
// Vertices this far behind the reference at most are pulled onto it (mm).
constexpr float PullDistance = 0.2f;
// Multiplied by the average edge length of the reference, so the grid cells grow and shrink with
// its triangles.
constexpr float GridCellFactor = 3.0f;
// The front-direction line runs this far above and below the centre (mm).
constexpr float FrontLineHalfLength = 5.0f;
constexpr int SectionPointSize = 3;
constexpr int SectionPalette = 1;
constexpr int SectionStyle = 1;
// The moving mean of the shape-cloud smoothing.
constexpr int ArithmeticMean = 1;
constexpr int DefaultMaskSize = 4;

}   // namespace

// Offsets the mesh, cuts the result back if there is a reference, separates parts that hang
// together by a single vertex, closes the borders and smooths. Without a reference both the
// cutting and the final pull are left out. On -1 the output is not a finished mesh.
int CTovak_Tools::OffsetShapeMesh(CObjTriMesh& mesh, CObjTriMesh& output, std::vector<float>& offsets,
                                  CObjTriMesh* reference)
{
    CObjTriMesh surface;
    CORVAOffset offset;
    if (offset.OffsetMesh(mesh, surface, OffsetResolution, offsets, NoTiltLimit,
                          reference ? ProgressEndBeforeClip : ProgressEndAlone, 0) != 0)
        return -1;
    if (reference) {
        CObjPtCloud borderPoints;
        {
            // The inner block ends the silence before the border count is logged below.
            ScopedLoggingOff quiet(m_pMonitor);
            CORVAMeshFunc func;
            std::string summary;
            func.ReportOpenEdges(summary, borderPoints, surface);
        }
        if (m_pMonitor)
            m_pMonitor->LogFormat("offset mesh: %d border points\n", borderPoints.GetNumPoints());
        // The cut needs an open border to work from, so a surface without one ends the call.
        if (borderPoints.GetNumPoints() == 0)
            return -1;
        // A failed cut may leave the surface half edited: go on with the
        // surface as the offset made it.
        CObjTriMesh unclipped(surface);
        // The cut gets no mesh as argument: it works on the surface that OffsetMesh produced
        // through the same offset object. Both must therefore stay alive up to here.
        if (offset.CutAndCollapse(NoTiltLimit, nullptr, 1) != 0) {
            // Box, edges and normals may stem from the half-finished cut, so they are made again
            // for the restored triangles.
            surface = unclipped;
            surface.ComputeBoundingBox();
            surface.RebuildMeshEdges();
            surface.UpdateNormals(false);
            if (m_pMonitor)
                m_pMonitor->Log("Clipping: ignored\n");
        } else if (m_pMonitor) {
            m_pMonitor->Log("Clipping: done\n");
        }
    }
    CObjTriMesh separated;
    CORVAMeshFunc func;
    if (func.ClearSingleVertexConnections(surface, separated) != 0)
        return -1;
    // If the separation left no triangles in its output, the work goes on with the surface itself.
    CObjTriMesh& closedInput = separated.GetNumTriangles() > 0 ? separated : surface;
    CTovak_MATriangulation triangulation;
    triangulation.TriangulateBorders(closedInput, output, -1, reference ? 1 : 0);
    CORVASmoother smoother;
    // Input and output are the same mesh, so the smoothing happens in place.
    smoother.SmoothMeshOnSurface(output, output, SurfaceSmoothingPasses);
    // Comes last because the smoothing moves vertices and can push some of them behind the
    // reference again.
    if (reference)
        PullOntoReference(output, *reference);
    return 0;
}

// Moves those vertices that lie behind the reference, by at most PullDistance, to their nearest
// point on it. Vertices in front of it or farther behind stay where they are. The number moved is
// only logged; the return value is 0 in either case.
int CTovak_Tools::PullOntoReference(CObjTriMesh& mesh, CObjTriMesh& reference)
{
    if (reference.GetNumTriangles() == 0)
        return 0;
    // The signed distance needs the reference's adjacency; its grid is the
    // caller's, built here only when missing.
    reference.EnsureMeshEdges();
    CORVAMeshGrid* grid = reference.m_pMeshGrid.get();
    if (!grid) {
        // The bounding box is brought up to date before the grid is built over the mesh.
        reference.ComputeBoundingBox();
        grid = reference.BuildMeshGrid(GridCellFactor * reference.GetAverageEdgeLength());
    }
    int corrected = 0;
    for (CORVAPt& p : mesh.m_vPoints) {
        const float position[3] = {p.x, p.y, p.z};
        float s = 0.0f, t = 0.0f, distance = 0.0f;
        int location = 0;
        const CORVAMeshTri* tri = grid->FindNearestTriangle(position, PullDistance, s, t, distance, location, true);
        // Written as a negation so that a distance that is not a number is skipped too.
        if (!tri || !(distance < 0.0f))
            continue;
        const CORVAPt& a = reference.m_vPoints[tri->i0];
        const CORVAPt& b = reference.m_vPoints[tri->i1];
        const CORVAPt& c = reference.m_vPoints[tri->i2];
        // s and t are the weights of the second and third corner, and the first gets the rest.
        // With s = 0.25 and t = 0.5 the point is a quarter a, a quarter b and half c.
        p.x = a.x + s * (b.x - a.x) + t * (c.x - a.x);
        p.y = a.y + s * (b.y - a.y) + t * (c.y - a.y);
        p.z = a.z + s * (b.z - a.z) + t * (c.z - a.z);
        ++corrected;
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("%d of %d corrected\n", corrected, mesh.GetNumPoints());
    return 0;
}

// The section through the centre is for display alone: it is added to the active view if there is
// one and the plane has met the mesh.
int CTovak_Tools::ShowFrontSection(CObjTriMesh& mesh, const float* normal, float* direction)
{
    float centre[3];
    mesh.GetCenter(centre);
    CObjPtCloud section;
    CORVAMeshFunc func;
    func.GetPlaneSectionCurveNearPoint(mesh, centre, normal, section, -1.0f, true);
    CORVAView* view = ActiveViewOf(*this);
    if (view && section.GetNumPoints() > 0)
        view->AddTemporaryCloud(section, SectionPointSize, SectionPalette, SectionStyle);
    direction[0] = 0.0f;
    direction[1] = 0.0f;
    direction[2] = 1.0f;
    return 0;
}

// Adds one vertical line per selected mesh, 10 mm long and centred on the mesh, next to the
// section that ShowFrontSection draws.
void CTovak_Tools::CalculateFrontDirection(const std::vector<CORVAObject*>& selection)
{
    // 1 / sqrt(2) gives the normal unit length, as 0.5 + 0.5 = 1. The plane stands upright, at 45
    // degrees between the x and y axes.
    const float half = static_cast<float>(1.0 / std::sqrt(2.0));
    const float normal[3] = {half, half, 0.0f};
    const ObjectCommand command{.undoLabel = "Calculate Front Direction",
                                .resultStatus = "FrontDir",
                                .keepOldData = true};
    RunObjectCommand<CObjTriMesh>(*this, command, selection, [&](CObjTriMesh& mesh) -> std::unique_ptr<CORVAObject> {
        float direction[3];
        ShowFrontSection(mesh, normal, direction);
        float centre[3];
        mesh.GetCenter(centre);
        auto line = std::make_unique<CObjLine>(0);
        line->SetStartPoint(centre[0], centre[1], centre[2] - FrontLineHalfLength);
        line->SetEndPoint(centre[0], centre[1], centre[2] + FrontLineHalfLength);
        line->ComputeBoundingBox();
        return line;
    });
}

// Smooths in two passes, first along the rings and then along the meridians of that result, so a
// point is evened out in both directions of the grid. The cloud needs a valid raster, because the
// ring and meridian helpers find their points through it.
int CTovak_Tools::SmoothShapeCloud(CObjPtCloud& shape, int maskSize, CObjPtCloud& output)
{
    const int meridians = GetMeridianCount(shape);
    const int rings = GetRingCount(shape);
    // A negative mask size counts as 0; a direct cast to unsigned would turn it into a huge
    // number.
    const unsigned k = maskSize < 0 ? 0u : static_cast<unsigned>(maskSize);
    CORVASmoother smoother;
    CObjPtCloud work(shape);
    // The loop leaves out the last ring: with 100 rings it covers 0 to 98. The ring pass therefore
    // keeps the points of that ring, though the meridian pass below still includes them.
    for (int r = 0; r + 1 < rings; ++r) {
        CObjPtCloud ring, smoothed;
        GetCloudRing(shape, r, ring);
        smoother.SmoothPolyline(ring, ArithmeticMean, k, 1, smoothed, 1, -1.0f);
        // Rings are read from the untouched shape and written to the copy, so the source of a
        // later ring is not changed by an earlier one.
        SetCloudRing(work, r, smoothed);
    }
    output = work;
    for (int m = 0; m < meridians; ++m) {
        CObjPtCloud meridian, smoothed;
        // Here the output is both source and target. That does no harm, since a meridian shares no
        // point with the others.
        GetCloudMeridian(output, m, meridian);
        smoother.SmoothPolyline(meridian, ArithmeticMean, k, 0, smoothed, 1, -1.0f);
        SetCloudMeridian(output, m, smoothed);
    }
    // The copy brought along the point distance of the unsmoothed shape, which no longer fits the
    // moved points.
    output.m_fAvgPointDistance = -1.0f;
    output.ComputeBoundingBox();
    return 0;
}

void CTovak_Tools::SmoothShapes(const std::vector<CORVAObject*>& selection)
{
    orvena::platform::SingleParamRequest request{"Smooth Shapes", "Mask size: ", std::string(18, ' '),
                                                 static_cast<float>(DefaultMaskSize)};
    if (!AskEditParameters(*this, request))
        return;
    // The cast drops the fraction, so an entry of 4.7 smooths with a mask size of 4.
    const int maskSize = static_cast<int>(request.value);
    const ObjectCommand command{.undoLabel = "Smooth Shapes",
                                .statusText = "Smoothing shapes...",
                                .resultStatus = "Smoothed",
                                .keepOldData = request.keepOldData != 0,
                                .copiesDisplayMode = true};
    RunObjectCommand<CObjPtCloud>(*this, command, selection, [&](CObjPtCloud& shape) -> std::unique_ptr<CORVAObject> {
        auto result = std::make_unique<CObjPtCloud>();
        if (SmoothShapeCloud(shape, maskSize, *result) != 0)
            return nullptr;
        return result;
    });
}
