// The union of the rings, the re-meshing of the band around its seams, the
// stops and the torus that nothing builds.
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "mesh/repair/CORVAFillHole.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/resolution/CReduceSTLFunc.h"
#include "mesh/topology/CORVAMeshBoundaries.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/document/CORVADoc.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "tray/core/CCastRetentionArea.h"
#include "tray/core/CCastRetentionAreaTZ.h"
#include "tray/core/CORVAKerbixCore.h"
#include "volume/booleans/CORVABoole.h"
#include "volume/booleans/IntersectionAreaPatch.h"

namespace {

constexpr const char* kStopsFailedText = "Unable to add stops to construction!";
constexpr const char* kOffsetName = "RetentionOffsetIP";
// Re-meshing of the seam band.
constexpr int kBandSmoothPasses = 10;
constexpr float kReduceTolerance = 0.005f;
constexpr float kReduceFeatureCosine = 0.0f;
constexpr float kReduceMinQuality = 0.05f;
constexpr int kReduceFixedBoundary = 1;
constexpr int kReducePasses = 50;

// Geometry only: the construction is a document object whose name, status
// and colours stay.
void ReplaceGeometry(CObjTriMesh& target, const CObjTriMesh& source)
{
    // SwapGeometry exchanges the contents of both meshes, so a copy is given up to it and the
    // source stays intact.
    CObjTriMesh copy;
    copy = source;
    target.SwapGeometry(copy);
}

// collected ∪= next (next's geometry taken over while collected is empty).
// False when the union fails; collected is then unchanged.
bool UniteInto(CObjTriMesh& collected, CObjTriMesh& next)
{
    if (collected.GetNumTriangles() == 0) {
        collected.SwapGeometry(next);
        return true;
    }
    CObjTriMesh united;
    CORVABoole boole;
    if (boole.Unite(collected, next, united) != 0)
        return false;
    collected.SwapGeometry(united);
    return true;
}

}   // namespace

// Adds the rings one at a time to the growing construction and notes where each seam arises, then
// marks and re-meshes the seams, and adds the stops last. Without rings the result is an empty
// construction and Success, and the stops are not looked at. When a ring cannot be united,
// construction holds the union of the rings before it.
int CCastRetentionAreaTZ::UniteElements(CObjTriMesh& construction, std::vector<CObjTriMesh>& stops)
{
    construction.Clear();
    if (m_vElements.empty())
        return Success;
    ReplaceGeometry(construction, m_vElements[0]);
    CObjPtCloud seam;
    KerbixLogSwitch log(m_pMonitor);
    for (size_t i = 1; i < m_vElements.size(); ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "Adding element %d: ", static_cast<int>(i));
        log.Line(line);
        CObjTriMesh united;
        CORVABoole boole;
        if (boole.Unite(construction, m_vElements[i], united) != 0)
            return Failure;
        // A union tags its seam vertices with 0 or more. They are noted as positions after each
        // step, since vertex numbers change with the next union; MarkIntersectionPoints finds them
        // again in the finished mesh.
        for (const CORVAPt& p : united.m_vPoints)
            if (p.tag >= 0)
                seam.AddPoint(p);
        construction.SwapGeometry(united);
    }
    log.Restore();
    construction.ComputeBoundingBox();
    MarkIntersectionPoints(construction, seam);
    // A failure with the stops does not fail the construction: the user gets a message and the
    // work goes on.
    if (!stops.empty() && AddStops(construction, stops) != Success)
        orvena::platform::Ui().Message(kStopsFailedText, orvena::platform::MsgButtons::Ok);
    // AddStops may have exchanged the geometry, so box and normals are brought up to date after
    // it.
    construction.ComputeBoundingBox();
    construction.UpdateNormals(false);
    return Success;
}

void CCastRetentionAreaTZ::MarkIntersectionPoints(CObjTriMesh& construction, CObjPtCloud& seam)
{
    // Clears what the unions left behind, so that afterwards a tag of 1 means a seam vertex and
    // nothing else.
    for (CORVAPt& p : construction.m_vPoints)
        p.tag = -1;
    CObjPtCloud vertices;
    CORVAEditFunc editFunc;
    // The cloud holds the mesh vertices in the same order, which is what lets an index in the
    // cloud serve as a vertex number below.
    editFunc.CopyMeshPointsToCloud(construction, vertices);
    if (vertices.GetNumPoints() > 0 && seam.GetNumPoints() > 0) {
        CORVACloudGrid* grid = vertices.GetCloudGrid(3.0f * vertices.GetAveragePointDistance());
        for (const CORVAPt& q : seam.m_vPoints) {
            // A seam point with no vertex within SeamMatchDistance, for instance one that a later
            // ring swallowed, marks nothing.
            const CORVAPt* nearest = grid ? grid->FindNearestPoint(q.x, q.y, q.z, SeamMatchDistance) : nullptr;
            // The distance from the start of the array is the vertex number: a pointer 42 elements
            // in tags vertex 42. The cloud must not change while the grid is in use. Several seam
            // points may mark the same vertex.
            if (nearest)
                construction.m_vPoints[static_cast<size_t>(nearest - vertices.m_vPoints.data())].tag = 1;
        }
    }
    // Works from the tags just set, so it has to come last.
    ReduceIntersectionArea(construction);
}

int CCastRetentionAreaTZ::ReduceIntersectionArea(CObjTriMesh& construction)
{
    IntersectionPatchOptions options;
    options.reduceTolerance = kReduceTolerance;
    options.reduceFeatureCosine = kReduceFeatureCosine;
    options.reduceMinQuality = kReduceMinQuality;
    options.reduceBoundaryOption = kReduceFixedBoundary;
    options.reducePasses = kReducePasses;
    options.smoothPasses = kBandSmoothPasses;
    options.keepPatchBorder = true;
    options.failWithoutSeam = true;
    options.fillHoles = true;
    options.tagNewVertices = true;
    options.timed = true;
    return ReduceIntersectionPatch(construction, options, m_pMonitor) == 0 ? Success : Failure;
}

// Unites the stops with each other, then with the construction, and finally cuts the tubes of the
// crossing stops out of the retention offset.
int CCastRetentionAreaTZ::AddStops(CObjTriMesh& construction, std::vector<CObjTriMesh>& stops)
{
    if (stops.empty())
        return Success;
    CCastRetentionArea retention;
    CObjTriMesh stopUnion;
    for (const CObjTriMesh& stop : stops) {
        // Works on a copy because the stops are needed again, unclosed, for the crossing test and
        // for the cut.
        CObjTriMesh tube;
        tube = stop;
        retention.CloseRingTube(tube);
        if (!UniteInto(stopUnion, tube))
            return Failure;
    }
    stopUnion.ComputeBoundingBox();
    stopUnion.UpdateNormals(false);
    CObjTriMesh withStops;
    {
        CORVABoole boole;
        if (boole.Unite(construction, stopUnion, withStops) != 0)
            return Failure;
    }
    // Stops that do not touch the construction fall away with the smaller parts.
    CObjTriMesh largest;
    CORVAMeshFunc meshFunc;
    if (meshFunc.RemoveOutlierParts(withStops, largest, -1) != 0)
        return Failure;
    // From here on the construction contains the stops; a failure further down does not take them
    // out again.
    construction.SwapGeometry(largest);
    construction.ComputeBoundingBox();
    // Needs the finished mesh, so it follows the swap. It leaves its answer in each stop's
    // m_nScanGridSize, used here as a flag: 1 for crossing, -1 for not.
    MarkStopsCrossing(construction, stops);
    CObjTriMesh cut;
    for (const CObjTriMesh& stop : stops) {
        if (stop.m_nScanGridSize != 1)
            continue;
        CObjTriMesh tube;
        retention.BuildRingTube(stop, tube);
        if (!UniteInto(cut, tube))
            return Failure;
    }
    // No stop crosses, so the offset stays as it is.
    if (cut.GetNumTriangles() == 0)
        return Success;
    cut.ComputeBoundingBox();
    cut.UpdateNormals(false);
    // The cast also gives null when the object of that name is not a triangle mesh.
    auto* offset = m_pDoc ? dynamic_cast<CObjTriMesh*>(m_pDoc->GetObjects().FindByName(kOffsetName)) : nullptr;
    if (!offset)
        return Failure;
    CObjTriMesh difference;
    CORVABoole boole;
    if (boole.Subtract(*offset, cut, difference) != 0)
        return Failure;
    // Swapped in only after the subtraction has succeeded, so a failed one leaves the offset
    // untouched.
    offset->SwapGeometry(difference);
    offset->ComputeBoundingBox();
    return Success;
}

void CCastRetentionAreaTZ::MarkStopsCrossing(CObjTriMesh& mesh, std::vector<CObjTriMesh>& stops)
{
    if (stops.empty())
        return;
    // A stop has 2K + 2 points, so half of them is K + 1, the index of the bottom centre: 10
    // points give h = 5. The value is taken from the first stop for all, which relies on equal
    // point counts; they hold because each outline comes from the same circle profile.
    const int h = stops[0].GetNumPoints() / 2;
    mesh.ComputeBoundingBox();
    CORVAMeshGrid* grid = mesh.GetNumTriangles() > 0 ? mesh.GetMeshGrid(mesh.GetAverageEdgeLength()) : nullptr;
    for (CObjTriMesh& stop : stops) {
        // Set before any early exit, so each stop carries a definite answer even without a grid.
        stop.m_nScanGridSize = -1;
        if (!grid || h <= 0 || h >= stop.GetNumPoints())
            continue;
        const CORVAPt& top = stop.m_vPoints[0];
        const CORVAPt& bottom = stop.m_vPoints[static_cast<size_t>(h)];
        // The tested segment is the stop's axis, from the top centre to the bottom centre.
        const float start[3] = {top.x, top.y, top.z};
        const float end[3] = {bottom.x, bottom.y, bottom.z};
        int triangle = -1;
        float crossing[3];
        if (grid->IntersectSegmentFirst(start, end, triangle, crossing, nullptr) == 0)
            stop.m_nScanGridSize = 1;
    }
}

void CCastRetentionAreaTZ::BuildTorus(float a, float b)
{
    m_WorkMesh.Clear();
    const int count = m_CircleProfile.GetNumPoints();
    const int K = m_EllipseProfile.GetNumPoints();
    // With either profile empty the work mesh stays cleared.
    if (count == 0 || K == 0)
        return;
    CObjPtCloud profile;
    profile = m_EllipseProfile;
    for (CORVAPt& q : profile.m_vPoints) {
        q.x *= a;
        q.y *= a;
    }
    // The centre line carries the world z axis as its normal.
    CObjPtCloud centre;
    const float up[3] = {0.0f, 0.0f, 1.0f};
    for (const CORVAPt& q : m_CircleProfile.m_vPoints) {
        // The centre line is the circle scaled to a + b and raised by a quarter of a. With a = 0.8
        // and b = 1.4 the profile point (1, 0, 0) goes to (2.2, 0, 0.2); a cross-section reaching
        // 0.8 inwards then leaves an opening of radius 1.4.
        const float p[3] = {q.x * (a + b), q.y * (a + b), q.z * (a + b) + a / 4.0f};
        centre.AddPoint(CORVAPt::At(p, 0, up));
    }
    SweepProfile(centre, profile, m_WorkMesh);
    JoinRings(m_WorkMesh, count, K);
}
