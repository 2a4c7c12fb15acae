// The analysis commands that no menu sends: undercut depths and classes of
// the first selected mesh along the view direction in the per-point value
// display, the selected meshes without their undercut triangles, a
// cloud's normals drawn as marker lines, and the curtains along the
// boundaries of the undercut regions.

#include <memory>
#include <string>
#include <vector>

#include "analysis/curves/CDisplayConfValDlg.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshBoundaries.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjLine.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CORVACloudGrid.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"
#include "tray/core/CORVAUndercuts.h"

namespace {

constexpr uint32_t DirectionColour = 8454016;
constexpr float DirectionWidth = 2.0f;
constexpr float DirectionHalfLength = 10.0f;

// Looks only at the front of the selection: a mesh further back is not found, and an empty
// selection or a front object of another type gives null. Callers test for null instead of
// checking the type themselves.
CObjTriMesh* FirstMesh(const std::vector<CORVAObject*>& selection)
{
    return selection.empty() ? nullptr : dynamic_cast<CObjTriMesh*>(selection.front());
}

// The view direction of the command's view; +z without a view.
void ViewDirection(CORVAView* view, float* d)
{
    d[0] = 0.0f;
    d[1] = 0.0f;
    d[2] = 1.0f;
    if (view)
        view->GetViewDirection(d);
}

// The display is created on the heap and nothing here deletes it or waits for it, so it outlives
// the call. Object list, options and values are set before Create, so the window has its data when
// it opens.
void ShowValues(const std::vector<CORVAObject*>& selection, const std::vector<float>& values)
{
    auto* display = new CDisplayConfValDlg;
    display->SetObjectList(selection);
    display->Title = "Show Undercuts";
    display->ZeroAsWhite = true;
    display->SetValues(values);
    display->Create(CDisplayConfValDlg::IDD);
}

}   // namespace

// Adds the direction line to the document and opens the value display. result starts at -1 and
// only changes when the first selected object is a mesh, so another type passes through the
// progress and status resets without showing anything.
void CORVAUndercuts::ShowUndercutsCommand(const std::vector<CORVAObject*>& selection)
{
    if (selection.empty())
        return;
    if (m_pDoc)
        m_pDoc->BeginUndoStep("Show Undercuts");
    orvena::platform::Status().SetText(0, "Calculating undercuts...");
    CORVAView* view = orvena::document::ActiveViewOf(*this);
    std::vector<float> depths;
    int result = -1;
    {
        // Both wait cursors live only in this block, so they are gone before the value display
        // opens further down.
        orvena::platform::WaitCursor wait;
        orvena::document::ScopedViewWaitCursor cursor(view);
        if (CObjTriMesh* mesh = FirstMesh(selection)) {
            float d[3];
            ViewDirection(view, d);
            float largest = 0.0f;
            result = ShowUndercutsForDirection(*mesh, d, depths, largest);
            float c[3];
            mesh->GetCenter(c);
            auto line = std::make_unique<CObjLine>(0);
            // The line runs through the mesh centre, ten units to each side for a unit direction.
            // With centre (5, 0, 0) and direction (0, 0, 1) it goes from (5, 0, -10) to (5, 0,
            // 10).
            line->SetStartPoint(c[0] - DirectionHalfLength * d[0], c[1] - DirectionHalfLength * d[1],
                                c[2] - DirectionHalfLength * d[2]);
            line->SetEndPoint(c[0] + DirectionHalfLength * d[0], c[1] + DirectionHalfLength * d[1],
                              c[2] + DirectionHalfLength * d[2]);
            // The line is added whatever the analysis returned. Without a document the unique_ptr
            // still owns it and frees it at the end of the block; with one, release hands it over,
            // and the raw pointer serves to set name, colour and width.
            if (m_pDoc) {
                CObjLine* added = line.release();
                m_pDoc->AddObject(mesh, added, 1);
                added->SetName("Direction");
                added->SetColor(DirectionColour);
                added->SetPointSize(DirectionWidth);
            }
        }
    }
    if (m_pApp)
        m_pApp->SetProgress(0);
    orvena::platform::Status().SetText(0, "Ready");
    // Without a hull there are no depths to show.
    if (result == 0)
        ShowValues(selection, depths);
}

// Adds no object to the document, so it opens no undo step. An empty selection needs no test of
// its own: FirstMesh returns null for it, computed stays false and no display opens.
void CORVAUndercuts::ShowUndercutClassesCommand(const std::vector<CORVAObject*>& selection)
{
    orvena::platform::Status().SetText(0, "Calculating undercuts...");
    CORVAView* view = orvena::document::ActiveViewOf(*this);
    std::vector<float> classes;
    bool computed = false;
    {
        orvena::platform::WaitCursor wait;
        float d[3];
        ViewDirection(view, d);
        if (CObjTriMesh* mesh = FirstMesh(selection)) {
            ComputeUndercutPercentage(*mesh, d, classes);
            computed = true;
        }
    }
    orvena::platform::Status().SetText(0, "Ready");
    if (computed)
        ShowValues(selection, classes);
}

// Works on every mesh in the selection, unlike the two display commands, which take the first
// object only. The question comes before anything else, so a cancelled dialog leaves neither an
// undo step nor a changed status text.
void CORVAUndercuts::DeleteUndercutTrianglesCommand(const std::vector<CORVAObject*>& selection)
{
    orvena::platform::KeepOldDataRequest request{"Remove Undercuts", orvena::document::KeepOldDataPreset(*this)};
    if (!orvena::platform::AskKeepOldData(request))
        return;
    CORVAView* view = orvena::document::ActiveViewOf(*this);
    // Read once before the loop, so all meshes are cut along the same direction.
    float d[3];
    ViewDirection(view, d);
    if (m_pDoc)
        m_pDoc->BeginUndoStep("Remove Undercuts");
    orvena::platform::Status().SetText(0, "Removing undercuts...");
    {
        orvena::platform::WaitCursor wait;
        for (CORVAObject* object : selection) {
            auto* mesh = dynamic_cast<CObjTriMesh*>(object);
            // Objects of other types are passed over, and without a document nothing is computed
            // because there would be nowhere to put the result.
            if (!mesh || !m_pDoc)
                continue;
            // The result goes into a fresh mesh. The unique_ptr covers the computation, so an
            // exception there does not leak it; ownership is given up just before AddObject.
            auto result = std::make_unique<CObjTriMesh>();
            ComputeUndercuts(*mesh, d, *result);
            CObjTriMesh* added = result.release();
            m_pDoc->AddObject(mesh, added, request.keepOldData);
            added->SetStatus("Undercuts Removed");
            added->SetDisplayMode(mesh->GetDisplayMode());
        }
    }
    if (m_pApp)
        m_pApp->SetProgress(0);
    orvena::platform::Status().SetText(0, "Ready");
}

// Needs an active view and does nothing without one. Each line starts at the point and is as long
// as the stored normal: point (1, 2, 3) with normal (0, 0, 1) gives a line to (1, 2, 4).
void CORVAUndercuts::ShowCloudNormals(CObjPtCloud& cloud)
{
    CORVAView* view = orvena::document::ActiveViewOf(*this);
    if (!view)
        return;
    view->AddTemporaryCloud(cloud, 1, 0, 0);
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float end[3] = {p.x + p.nx, p.y + p.ny, p.z + p.nz};
        // Passing &p.x as a coordinate array relies on x, y and z lying next to each other in
        // CORVAPt.
        view->AddMarkerLine(&p.x, end, 2.0f, 1);
    }
}

// Marks undercut vertices in the work cloud, cuts out the triangles touching them, splits these
// into connected regions and has ShowRegionBounds draw the curtains. The work cloud must hold one
// point per mesh vertex in the same order, because triangle corner indices are used to read its
// tags.
int CORVAUndercuts::ShowUndercutRegions(CObjTriMesh& mesh, const float* d, std::vector<float>& depths)
{
    StartAnalysis(mesh, d);
    float box[6];
    mesh.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    m_fBasePoint[0] = box[0];
    m_fBasePoint[1] = box[2];
    m_fBasePoint[2] = box[4];
    // The base plane is horizontal, so only the z of the base point affects the projection in
    // ShowBoundCurtain.
    m_fBaseNormal[0] = 0.0f;
    m_fBaseNormal[1] = 0.0f;
    m_fBaseNormal[2] = 1.0f;
    // ShowBoundCurtain later fetches this grid from the cloud's cache; without a grid it finds no
    // point facing away and draws nothing.
    if (m_WorkCloud.GetNumPoints() > 0)
        m_WorkCloud.GetCloudGrid(3.0f * m_WorkCloud.GetAveragePointDistance());
    MarkUndercutPoints(mesh, m_WorkCloud, m_fDirection);
    const int n = m_WorkCloud.GetNumPoints();
    const std::vector<CORVAPt>& work = m_WorkCloud.m_vPoints;
    std::vector<CORVAMeshTri*> marked;
    // One tagged corner is enough, so a region reaches past its marked vertices by the triangles
    // that straddle the limit.
    for (CORVAMeshTri& tri : mesh.m_vTriangles)
        if (work[static_cast<size_t>(tri.i0)].tag != 0 || work[static_cast<size_t>(tri.i1)].tag != 0 ||
            work[static_cast<size_t>(tri.i2)].tag != 0)
            marked.push_back(&tri);
    CObjTriMesh undercuts;
    mesh.ExtractSubMesh(marked, undercuts);
    // The extraction uses the vertex tags as scratch; the classification
    // goes into them afterwards.
    for (int i = 0; i < n; ++i)
        mesh.m_vPoints[static_cast<size_t>(i)].tag = work[static_cast<size_t>(i)].tag;
    if (m_pMonitor)
        m_pMonitor->LogFormat("UCMesh: %d points in %d triangles\n", undercuts.GetNumPoints(),
                              undercuts.GetNumTriangles());
    CORVAMeshFunc func;
    std::vector<CObjTriMesh*> regions;
    func.SplitIntoParts(undercuts, regions, 0);
    if (m_pMonitor)
        m_pMonitor->LogFormat("UCMesh splitted in %d regions\n", static_cast<int>(regions.size()));
    // The parts belong to this function and are deleted one by one after drawing.
    for (CObjTriMesh* region : regions) {
        ShowRegionBounds(*region);
        delete region;
    }
    depths.assign(static_cast<size_t>(n), 0.0f);
    return 0;
}

int CORVAUndercuts::ShowRegionBounds(CObjTriMesh& region)
{
    CORVAMeshFunc func;
    // Must run before the boundaries are taken: their points carry triangle indices of this
    // region, which a later change to it could make stale.
    func.ClearSingleVertexConnections(region, region);
    std::vector<CObjPtCloud*> bounds;
    CORVAMeshBoundaries boundaries;
    boundaries.GetBoundaryClouds(region, bounds, -1);
    if (m_pMonitor)
        m_pMonitor->LogFormat("Region contains %d bounds\n", static_cast<int>(bounds.size()));
    for (CObjPtCloud* bound : bounds) {
        ShowBoundCurtain(region, *bound);
        delete bound;
    }
    return static_cast<int>(bounds.size());
}

// Draws a wall from the boundary down to the base plane along the view direction, but only at
// edges with an end that faces away. Returns the number of such edges; it is 0 without a grid or
// when the direction lies in the base plane.
int CORVAUndercuts::ShowBoundCurtain(CObjTriMesh& region, CObjPtCloud& bound)
{
    const int count = bound.GetNumPoints();
    CORVACloudGrid* grid = m_WorkCloud.GetCachedCloudGrid();
    const float reach = m_WorkCloud.GetAveragePointDistance();
    // A point counts when a corner of its triangle has a vertex facing away
    // within the mean point distance.
    std::vector<uint8_t> facingAway(static_cast<size_t>(count), 0);
    std::vector<CORVAPt*> near;
    for (int i = 0; i < count && grid; ++i) {
        // The tag holds three times the triangle index plus a remainder below three: 14 means
        // triangle 4. The sign is tested first because -1 / 3 is 0 in C++ and would pass as
        // triangle 0.
        const int32_t code = bound.m_vPoints[static_cast<size_t>(i)].tag;
        if (code < 0 || code / 3 >= region.GetNumTriangles())
            continue;
        const CORVAMeshTri& tri = region.m_vTriangles[static_cast<size_t>(code / 3)];
        for (int k = 0; k < 3 && !facingAway[static_cast<size_t>(i)]; ++k) {
            const CORVAPt& v = region.m_vPoints[static_cast<size_t>(tri.Corner(k))];
            near.clear();
            grid->GetPointsInRadius(v.x, v.y, v.z, near, reach);
            // Only tag -1 counts here, whereas the choice of region triangles accepts any nonzero
            // tag.
            for (const CORVAPt* q : near)
                if (q->tag == -1)
                    facingAway[static_cast<size_t>(i)] = 1;
        }
    }
    const float* d = m_fDirection;
    const float* B = m_fBasePoint;
    const float* N = m_fBaseNormal;
    const float dn = d[0] * N[0] + d[1] * N[1] + d[2] * N[2];
    auto project = [&](const CORVAPt& p, float* out) {
        // Slides the point along d until it meets the base plane. With p = (1, 2, 5), d = (0, 0.6,
        // 0.8) and a base plane at z = 0, t is 5 / 0.8 = 6.25 and the result is (1, -1.75, 0). The
        // loop below runs only for nonzero dn, which keeps this division valid.
        const float t = ((p.x - B[0]) * N[0] + (p.y - B[1]) * N[1] + (p.z - B[2]) * N[2]) / dn;
        out[0] = p.x - t * d[0];
        out[1] = p.y - t * d[1];
        out[2] = p.z - t * d[2];
    };
    int relevant = 0;
    for (int i = 0; i < count && dn != 0.0f; ++i) {
        // The boundary is a closed loop: with four points, the last edge joins point 3 to point 0.
        const int j = (i + 1) % count;
        if (!facingAway[static_cast<size_t>(i)] && !facingAway[static_cast<size_t>(j)])
            continue;
        const CORVAPt& a = bound.m_vPoints[static_cast<size_t>(i)];
        const CORVAPt& b = bound.m_vPoints[static_cast<size_t>(j)];
        float pa[3], pb[3];
        project(a, pa);
        project(b, pb);
        // Counted before the view is tested, so the return value is the same with and without a
        // view.
        ++relevant;
        if (!m_pView)
            continue;
        // The wall piece a, b, pb, pa is split along the diagonal from a to pb; the line then
        // traces its foot on the base plane.
        m_pView->AddMarkerTriangle(&a.x, &b.x, pb, 1);
        m_pView->AddMarkerTriangle(&a.x, pb, pa, 1);
        m_pView->AddMarkerLine(pa, pb, 2.0f, 1);
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("Bound has %d points and %d relevant edges\n", count, relevant);
    return relevant;
}
