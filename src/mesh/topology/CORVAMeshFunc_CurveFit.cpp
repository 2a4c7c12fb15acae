// Polylines against meshes: the places where a polyline's segments pierce a
// mesh, and a smooth curve through picked points laid onto a mesh.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/CORVAApp.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/StandardDialogs.h"

using orvena::document::AskEditParameters;
using orvena::document::ObjectCommand;
using orvena::document::RunObjectCommand;

namespace {

// A picked point takes part in the fit when a mesh triangle lies this near (mm).
constexpr float PickedPointReach = 1.0f;
// Spacing of the fitted curve (mm) and its look in the document.
constexpr float FitSpacing = 0.1f;
constexpr float FittedPointSize = 3.0f;
constexpr uint32_t FittedColour = 0x0000FFFFu;   // yellow (0x00BBGGRR)
constexpr int FittedDisplayMode = 5;             // polyline
constexpr int IntersectionDisplayMode = 3;       // points

// The mesh's grid at its average edge length, over a current bounding box.
CORVAMeshGrid* GridAtAverageEdge(CObjTriMesh& mesh)
{
    mesh.ComputeBoundingBox();
    return mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
}

}   // namespace

// Returns the number of piercing points appended to out. With a null out it is a plain yes or no
// test that stops at the first pierced triangle and returns 1. Unusable input gives 0, just like a
// miss. Only closed == 1 adds the segment from the last point back to the first. The mesh's
// triangle tags are borrowed during the search, so nothing else may use them meanwhile.
int CORVAMeshFunc::IntersectMeshWithLines(CObjTriMesh& mesh, const CObjPtCloud& polyline, uint8_t closed,
                                          CObjPtCloud* out)
{
    const int n = polyline.GetNumPoints();
    if (n < (closed == 1 ? 3 : 2) || mesh.GetNumTriangles() == 0 || !orvena::mesh::HasValidCorners(mesh))
        return 0;
    CORVAMeshGrid* grid = GridAtAverageEdge(mesh);
    if (!grid)
        return 0;
    std::vector<const CORVAPt*> corners;
    corners.reserve(static_cast<size_t>(n) + 1);
    for (const CORVAPt& p : polyline.m_vPoints)
        corners.push_back(&p);
    // Repeating the first corner lets the loop below treat both cases alike: 4 points give 3
    // segments when open and 4 when closed.
    if (closed == 1)
        corners.push_back(&polyline.m_vPoints.front());

    // The segment query marks with triangle tags and skips triangles tagged 1:
    // start from clean marks and give the caller its tags back.
    std::vector<int32_t> savedTags(mesh.m_vTriangles.size());
    for (size_t t = 0; t < savedTags.size(); ++t) {
        savedTags[t] = mesh.m_vTriangles[t].tag;
        mesh.m_vTriangles[t].tag = 0;
    }
    int found = 0;
    std::vector<CORVAMeshTri*> triangles;
    std::vector<int32_t> locations;
    std::vector<float> points;
    for (size_t i = 0; i + 1 < corners.size(); ++i) {
        triangles.clear();
        locations.clear();
        points.clear();
        // The address of x is passed as the start of three consecutive coordinates. The points
        // come back flat, three floats per triangle, so hit h starts at index 3 * h.
        grid->IntersectSegment(&corners[i]->x, &corners[i + 1]->x, triangles, locations, points);
        if (triangles.empty())
            continue;
        if (!out) {
            found = 1;
            // Leaving by break, not by return, matters here: the saved tags still have to be
            // written back below.
            break;
        }
        for (size_t h = 0; h < triangles.size(); ++h) {
            CORVAPt p;
            p.x = points[3 * h];
            p.y = points[3 * h + 1];
            p.z = points[3 * h + 2];
            out->AddPoint(p);
            ++found;
        }
    }
    for (size_t t = 0; t < savedTags.size(); ++t)
        mesh.m_vTriangles[t].tag = savedTags[t];
    if (out) {
        // Search grids cached before the append don't know the new points, so they are dropped.
        out->DeleteSearchGrids();
        out->ComputeBoundingBox();
    }
    return found;
}

// Interpolates a dense smooth curve through the picked points, marks the dense points nearest to
// those picks that lie on the mesh, and casts each run between two marks onto the mesh along
// normals blended from its ends. The hits are appended to out. Returns -1 for unusable input, an
// empty interpolation or when no cast hits.
int CORVAMeshFunc::FitSplinecurveOnMesh(const CObjPtCloud& curve, CObjTriMesh& mesh, float tolerance, uint8_t closed,
                                        CObjPtCloud& out)
{
    const int n = curve.GetNumPoints();
    if (n < 2 || mesh.GetNumTriangles() == 0 || !orvena::mesh::HasValidCorners(mesh))
        return -1;
    CORVAMeshGrid* grid = GridAtAverageEdge(mesh);
    if (!grid)
        return -1;

    // Chord tangents: each point's normal field holds the direction from its
    // predecessor to its successor, and tag 1 asks the interpolation to use
    // it. The ends of an open curve get no tangent.
    CObjPtCloud copy;
    // Tangents and tags are written into a copy, because the caller's curve is const and its
    // normals mean something else.
    copy.m_vPoints = curve.m_vPoints;
    for (int i = 0; i < n; ++i) {
        CORVAPt& p = copy.m_vPoints[static_cast<size_t>(i)];
        if (closed != 1 && (i == 0 || i == n - 1)) {
            p.tag = 0;
            continue;
        }
        // The index wraps around: for 5 points, point 0 has predecessor (0 + 4) % 5 = 4 and point
        // 4 has successor 0. An open curve's ends were skipped above, so there the wrap never
        // takes effect.
        const CORVAPt& before = curve.m_vPoints[static_cast<size_t>((i + n - 1) % n)];
        const CORVAPt& after = curve.m_vPoints[static_cast<size_t>((i + 1) % n)];
        float d[3] = {after.x - before.x, after.y - before.y, after.z - before.z};
        m_pMathCore->Normalize(d[0], d[1], d[2]);
        p.nx = d[0];
        p.ny = d[1];
        p.nz = d[2];
        p.tag = 1;
    }
    CObjPtCloud dense;
    CORVASmoother smoother;
    smoother.InterpolatePolylineWithTangents(copy, tolerance, dense, closed);
    if (dense.GetNumPoints() == 0)
        return -1;

    // The dense points nearest to the picked points that lie on the mesh end
    // the runs; each takes its triangle's normal for the casts.
    std::vector<int> ends;
    for (const CORVAPt& p : curve.m_vPoints) {
        float s = 0.0f, t = 0.0f, distance = 0.0f;
        int location = 0;
        const CORVAMeshTri* tri = grid->FindNearestTriangle(&p.x, PickedPointReach, s, t, distance, location, false);
        // A pick without a triangle in reach gets no mark, so the run simply continues from the
        // mark before it to the next one.
        if (!tri)
            continue;
        CORVAPt* nearest = dense.FindNearestPoint(p.x, p.y, p.z);
        float normal[3];
        mesh.ComputeTriangleNormalAt(mesh.GetTriangleIndex(tri), normal);
        // ProjectCurveRunAlongNormals blends the normals stored at the two ends of a run, so they
        // have to be in place before the runs start. When two picks share a dense point, the later
        // normal replaces the earlier one.
        nearest->nx = normal[0];
        nearest->ny = normal[1];
        nearest->nz = normal[2];
        // The index comes from the pointer's offset into the dense array, which therefore must not
        // grow or be reordered until the runs are done.
        ends.push_back(static_cast<int>(nearest - dense.m_vPoints.data()));
    }
    const size_t previous = out.m_vPoints.size();
    const size_t count = ends.size();
    // Four marks give 4 runs when closed, the last from mark 3 back to mark 0, and 3 when open.
    // The test for zero keeps the unsigned count - 1 from wrapping around.
    const size_t runs = closed == 1 ? count : (count > 0 ? count - 1 : 0);
    for (size_t r = 0; r < runs; ++r) {
        // A run leaves out its end point because the next run starts there; the last run of an
        // open curve has no successor and must include it. Open marks 0, 40 and 90 cast points 0
        // to 39, then 40 to 90.
        const bool lastOpen = closed != 1 && r + 1 == runs;
        ProjectCurveRunAlongNormals(mesh, dense, ends[r], ends[(r + 1) % count], lastOpen ? 1 : 0, out);
    }
    out.DeleteSearchGrids();
    out.ComputeBoundingBox();
    // out may have held points before, so success is judged by growth, not by whether it is empty.
    return out.m_vPoints.size() > previous ? 0 : -1;
}

// Intersects each line with the one mesh and produces a point cloud per line. The mesh is checked
// before the dialog, so a wrong selection ends without a question.
void CORVAMeshFunc::IntersectMeshWithLinesCommand(const std::vector<CORVAObject*>& lines, CORVAObject* meshObject)
{
    auto* mesh = dynamic_cast<CObjTriMesh*>(meshObject);
    if (!mesh)
        return;
    orvena::platform::KeepOldDataRequest request{"Intersect Mesh with Lines"};
    if (!AskEditParameters(*this, request))
        return;
    const ObjectCommand command{.undoLabel = "Intersection",
                                .statusText = "Intersecting mesh with lines...",
                                .resultStatus = "Intersection",
                                .keepOldData = request.keepOldData != 0,
                                .finishResult = [](CORVAObject& result) {
                                    result.SetDisplayMode(IntersectionDisplayMode);
                                }};
    RunObjectCommand<CObjPtCloud>(*this, command, lines, [&](CObjPtCloud& line) -> std::unique_ptr<CObjPtCloud> {
        auto result = std::make_unique<CObjPtCloud>();
        // Whether a line counts as closed is taken from its draw flag, so a line displayed as
        // closed is also intersected along its closing segment.
        const uint8_t closed = (line.m_cDrawFlags & CObjPtCloud::drawClosed) != 0 ? 1 : 0;
        // A line that misses the mesh yields null instead of an empty cloud.
        if (IntersectMeshWithLines(*mesh, line, closed, result.get()) <= 0)
            return nullptr;
        return result;
    });
}

// Both objects are checked before the dialog opens, and a wrong type ends the command silently.
// The actual fitting is left to FitSplinecurveOnMesh.
void CORVAMeshFunc::FitSplinecurveCommand(CORVAObject* curveObject, CORVAObject* meshObject)
{
    auto* mesh = dynamic_cast<CObjTriMesh*>(meshObject);
    if (!mesh || !dynamic_cast<CObjPtCloud*>(curveObject))
        return;
    orvena::platform::KeepOldDataRequest request{"Fit Splinecurve", 1};
    if (!orvena::platform::AskKeepOldData(request))
        return;
    const ObjectCommand command{.undoLabel = "Fit Splinecurve",
                                .statusText = "Fitting...",
                                .resultStatus = "Fitted Curve",
                                .keepOldData = request.keepOldData != 0,
                                .failureMessage = FitSplinecurveFailedMessage,
                                .finishResult = [](CORVAObject& result) {
                                    result.SetPointSize(FittedPointSize);
                                    result.SetColor(FittedColour);
                                    // The closed flag matches the fit below, which joins the last
                                    // picked point to the first.
                                    result.m_cDrawFlags |= CObjPtCloud::drawClosed | CObjPtCloud::drawSpheres;
                                    result.SetDisplayMode(FittedDisplayMode);
                                }};
    orvena::document::ScopedViewWaitCursor viewCursor(orvena::document::ActiveViewOf(*this));
    RunObjectCommand<CObjPtCloud>(*this, command, {curveObject},
                                  [&](CObjPtCloud& curve) -> std::unique_ptr<CObjPtCloud> {
                                      auto result = std::make_unique<CObjPtCloud>();
                                      // The fit runs as closed whatever the curve's own draw flags
                                      // say, so every pick gets a chord tangent. A failed fit
                                      // returns null, and the partly built cloud is freed with its
                                      // unique_ptr.
                                      if (FitSplinecurveOnMesh(curve, *mesh, FitSpacing, 1, *result) < 0)
                                          return nullptr;
                                      return result;
                                  });
}
