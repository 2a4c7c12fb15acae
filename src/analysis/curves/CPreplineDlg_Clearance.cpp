// The curve tool's clearance map: the target inside the working curve cut
// out, each of its vertices tagged with the room the antagonist leaves above
// it, drawn coloured by that room, with the value under the pointer as a label.
#include <GL/gl.h>
#include <omp.h>

#include <algorithm>

#include "analysis/curves/AntagonistDisplay.h"
#include "analysis/curves/CPreplineDlg.h"
#include "core/CORVAApp.h"
#include "core/NumericLocale.h"
#include "mesh/meshing/CORVAClipMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"

namespace {

// Each number goes to GetText together with the English text beside it, so a changed text has to
// stay with its own number.
constexpr int kGuidanceString = 202;
constexpr const char* kGuidanceText = "Freehand, correct, accept or cancel contour definition";
constexpr int kClearanceGuidanceString = 252;
constexpr const char* kClearanceGuidanceText =
    "Freehand, correct, accept or cancel contour definition, ENTER to toggle antagonist";
constexpr int kHelpAntagonistString = 244;
constexpr const char* kHelpAntagonistText = "Enter: Toggle antagonist";
// Application tool states while the map is on and off.
constexpr int kToolStateMapOn = 3;
constexpr int kToolStateMapOff = 2;
// Spacing of the clipping curve and the clip tolerance in average edge lengths.
constexpr float kClipSpacing = 0.1f;
// Only the tolerance is scaled by the mean edge length: with edges of 0.2 mm it is 1 mm. The
// spacing above is handed to the resampler as it stands.
constexpr float kClipToleranceEdges = 5.0f;
// Directions of the covering test: straight down and two 26.6-degree tilts.
constexpr float kTiltA = 0.4472f;
// Both tilted directions have unit length, since 0.4472² + 0.8944² is about 1, and the sideways
// part is half the downward part, which gives the 26.6 degrees.
constexpr float kTiltB = 0.8944f;
// The map lies this far above the model along the normals (mm).
constexpr double kLift = 0.05;
// Below this many vertices the map's loop runs on one thread.
constexpr int kParallelVertices = 2048;

}   // namespace

// ---- switching -------------------------------------------------------------------------------

void CPreplineDlg::ToggleAntagonist() { ToggleClearanceMap(); }

// Switching on computes the map and hides the antagonist; switching off puts the antagonist back
// as the dialog's own members describe it. m_ClearanceMesh keeps its contents when the map goes
// off and is built anew at the next switch on, so drawing the label depends on m_bClearanceMap and
// not on the mesh.
void CPreplineDlg::ToggleClearanceMap()
{
    if (!m_pAntagonist)
        return;
    if (!m_bClearanceMap) {
        m_bClearanceMap = 1;
        if (m_pApp)
            m_pApp->m_nSharedToolState = kToolStateMapOn;
        ComputeClearanceMap();
        // The cycle restarts together with the antagonist being hidden, so the first
        // CycleAntagonistDisplay after each switch on begins from the same step.
        m_nDisplayCycle = 0;
        m_pAntagonist->SetVisible(0);
        if (m_pApp)
            m_pApp->SetStatusText(GetText(kClearanceGuidanceString, kClearanceGuidanceText), 1);
        keyHelp.assign(1, GetText(kHelpAntagonistString, kHelpAntagonistText));
    } else {
        m_bClearanceMap = 0;
        if (m_pApp)
            m_pApp->m_nSharedToolState = kToolStateMapOff;
        // Whatever the display cycle did to the antagonist while the map was on is overwritten
        // here from the stored visibility, transparency and mode.
        m_pAntagonist->SetVisible(m_nAntagonistVisible);
        m_pAntagonist->m_fTransparency = m_fAntagonistTransparency;
        m_pAntagonist->SetDisplayMode(m_nAntagonistDisplayMode);
        if (m_pApp)
            m_pApp->SetStatusText(GetText(kGuidanceString, kGuidanceText), 1);
        keyHelp.clear();
        m_strLabel.clear();
    }
    RedrawAllViews();
}

void CPreplineDlg::CycleAntagonistDisplay()
{
    // With the map off the antagonist shows the stored display values, so the cycle must not touch
    // it then.
    if (!m_pAntagonist || !m_bClearanceMap)
        return;
    orvena::analysis::CycleAntagonistDisplay(*m_pAntagonist, m_nDisplayCycle);
    RedrawAllViews();
}

// For callers that changed the curve. It does not redraw, and with the map off it can skip the
// work because switching on computes the map anyway.
void CPreplineDlg::RecomputeClearanceMap()
{
    if (m_bClearanceMap)
        ComputeClearanceMap();
}

// ---- the map ---------------------------------------------------------------------------------

void CPreplineDlg::ComputeClearanceMap()
{
    // Label and mesh are emptied before the first check, so each early return leaves an empty map.
    // The drawing and the pointer query both test for zero triangles and then do nothing.
    m_strLabel.clear();
    m_ClearanceMesh.Clear();
    if (!m_pTarget || !m_pWorkingCurve || m_pWorkingCurve->GetNumPoints() < 3)
        return;
    CORVAPtCloudFunc cloudFunc;
    CObjPtCloud scratch;
    cloudFunc.ResampleClosedPolylineBySpacing(*m_pWorkingCurve, scratch, kClipSpacing, -1);
    if (scratch.GetNumPoints() < 3)
        return;
    // The clipper is given a counter-clockwise boundary. A working curve may run clockwise,
    // because a stroke is stored as drawn when KeepsDirection() holds; only the resampled copy is
    // turned, the working curve keeps its order.
    if (!cloudFunc.IsCounterClockwiseByArea(scratch))
        scratch.ReverseOrder();
    CORVAClipMesh clipper;
    CObjTriMesh outer;
    CObjPtCloud projected;
    const float tolerance = kClipToleranceEdges * m_pTarget->GetAverageEdgeLength();
    // Any result other than 0 counts as failure, and what the clipper may have written so far is
    // dropped. Of its outputs only the part inside the curve is used further.
    if (clipper.ClipMeshWithCurve(*m_pTarget, scratch, true, m_ClearanceMesh, outer, projected, -1, -1, tolerance) !=
        0) {
        m_ClearanceMesh.Clear();
        return;
    }
    // The cast gives null when there is no antagonist or when it is not a triangle mesh; every
    // vertex is then tagged ClearanceNotMet.
    TagClearance(m_ClearanceMesh, dynamic_cast<CObjTriMesh*>(m_pAntagonist));
}

void CPreplineDlg::TagClearance(CObjTriMesh& mesh, CObjTriMesh* antagonist)
{
    const int count = mesh.GetNumPoints();
    if (count == 0)
        return;
    // The grid is taken as it is and not built here. Without one no ray is cast, and the loop
    // treats all vertices as not met.
    const CORVAMeshGrid* grid = antagonist ? antagonist->m_pMeshGrid.get() : nullptr;
    float xmin = 0.0f, xmax = 0.0f, ymin = 0.0f, ymax = 0.0f, zmin = 0.0f, zmax = 0.0f;
    if (antagonist)
        antagonist->GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    const float down[3] = {0.0f, 0.0f, -1.0f};
    const float tiltY[3] = {0.0f, kTiltA, -kTiltB};
    const float tiltX[3] = {kTiltA, 0.0f, -kTiltB};
    CORVAPt* points = mesh.m_vPoints.data();
    const int forced = orvena::objects::GetMeshLoopThreadOverride();
    // A positive override wins whatever the size; otherwise 2047 vertices run on one thread and
    // 2048 on as many as OpenMP offers.
    const int threads = forced > 0 ? forced : (count < kParallelVertices ? 1 : omp_get_max_threads());
    // Each iteration writes only its own vertex; the antagonist's grid was
    // built before and is only read.
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int v = 0; v < count; ++v) {
        CORVAPt& p = points[v];
        p.tag = 0;
        // The position is copied before the vertex is lifted below, so the 0.05 mm shift does not
        // enter the measured room.
        const float start[3] = {p.x, p.y, p.z};
        const float normal[3] = {p.nx, p.ny, p.nz};
        // A vertex counts as covered when the antagonist lies below it in all three directions,
        // that is, when the vertex is inside or beyond it. One missed ray is enough to refuse. All
        // three rays run downwards, so a vertex below the antagonist's lowest point cannot hit and
        // skips the test.
        bool covered = false;
        // Only whether each of the three rays meets the antagonist counts.
        if (grid && p.z >= zmin)
            covered = grid->IntersectRayAny(start, down) && grid->IntersectRayAny(start, tiltY) &&
                      grid->IntersectRayAny(start, tiltX);
        if (covered) {
            p.tag = ClearanceCovered;
        } else {
            // The triangle index decides whether there was a hit, not the distance: without a grid
            // t is 0, which would otherwise read as contact.
            int triangle = -1;
            float hit[3];
            const float t = grid ? grid->IntersectRay(start, normal, triangle, hit, nullptr) : 0.0f;
            // The room is stored in thousandths of a millimetre and cut, not rounded: 1.2345 mm
            // becomes 1234.
            p.tag = triangle >= 0 ? static_cast<int32_t>(t * 1000.0f) : ClearanceNotMet;
        }
        // The cut-out lies exactly on the model, so it is raised along the normals to keep the two
        // surfaces from competing in the depth test.
        p.x = static_cast<float>(static_cast<double>(p.x) + kLift * static_cast<double>(p.nx));
        p.y = static_cast<float>(static_cast<double>(p.y) + kLift * static_cast<double>(p.ny));
        p.z = static_cast<float>(static_cast<double>(p.z) + kLift * static_cast<double>(p.nz));
    }
    // The vertices have moved, so a grid or box made earlier would no longer fit them;
    // ClearanceUnderPointer asks for a grid again when it needs one.
    mesh.DeleteMeshGrid();
    mesh.ComputeBoundingBox();
}

// Runs from red at 0 over yellow at 1 mm to green at 2 mm, without a jump at the joints. Tag 500
// gives (1, 0.5, 0), tag 1000 gives (1, 1, 0) and tag 1500 gives (0.5, 1, 0). A negative tag is
// plain red.
void CPreplineDlg::ClearanceColour(int32_t tag, float rgb[3])
{
    const float v = static_cast<float>(tag) / 1000.0f;
    rgb[2] = 0.0f;
    if (tag < 0 || v <= 1.0f) {
        rgb[0] = 1.0f;
        rgb[1] = tag < 0 ? 0.0f : v;
    } else if (v <= 2.0f) {
        rgb[0] = 2.0f - v;
        rgb[1] = 1.0f;
    } else if (v <= 1892.0f) {
        rgb[0] = 0.0f;
        rgb[1] = 1.0f;
    } else {
        rgb[0] = 0.0f;
        rgb[1] = 0.5f;
    }
}

// ---- the value under the pointer ---------------------------------------------------------------

bool CPreplineDlg::ClearanceUnderPointer(int x, int y, float point[3], float& millimetres)
{
    // The -1 stays on every failing path and is what GetClearanceAt hands out for "nothing under
    // the pointer". The point is meaningful only when the result is true.
    millimetres = -1.0f;
    if (m_ClearanceMesh.GetNumTriangles() == 0)
        return false;
    float origin[3], direction[3];
    if (!GetPickRay(x, y, origin, direction))
        return false;
    const CORVAMeshGrid* grid = m_ClearanceMesh.GetMeshGrid(m_ClearanceMesh.GetAverageEdgeLength());
    if (!grid)
        return false;
    int triangle = -1;
    grid->IntersectRay(origin, direction, triangle, point, nullptr);
    if (triangle < 0)
        return false;
    const CORVAMeshTri& tri = m_ClearanceMesh.m_vTriangles[static_cast<size_t>(triangle)];
    const int32_t tags[3] = {m_ClearanceMesh.m_vPoints[static_cast<size_t>(tri.i0)].tag,
                             m_ClearanceMesh.m_vPoints[static_cast<size_t>(tri.i1)].tag,
                             m_ClearanceMesh.m_vPoints[static_cast<size_t>(tri.i2)].tag};
    // One negative corner makes the whole triangle read 0, since a mean with a marker value in it
    // would be no distance.
    if (tags[0] < 0 || tags[1] < 0 || tags[2] < 0) {
        millimetres = 0.0f;
    } else {
        // The mean of three corners and the step from thousandths to millimetres are done in one
        // division: 1200, 1500 and 1800 sum to 4500 and give 1.5 mm. The position inside the
        // triangle does not matter.
        const int32_t sum = tags[0] + tags[1] + tags[2];
        millimetres = static_cast<float>(static_cast<double>(sum) / 3000.0);
    }
    return true;
}

float CPreplineDlg::GetClearanceAt(int x, int y)
{
    float point[3], millimetres = -1.0f;
    ClearanceUnderPointer(x, y, point, millimetres);
    return millimetres;
}

void CPreplineDlg::UpdateClearanceLabel(int x, int y)
{
    float point[3], millimetres = -1.0f;
    if (ClearanceUnderPointer(x, y, point, millimetres)) {
        // The point is renewed only on a hit. After a miss the old one stays, but the empty label
        // keeps DrawLate from using it.
        std::copy(point, point + 3, m_fLabelPoint);
        m_strLabel = NumericLocale::Format("%.3f", static_cast<double>(millimetres));
    } else {
        m_strLabel.clear();
    }
    m_ControlPoints.PickPoint(x, y, 0);
    RedrawAllViews();
}

// ---- drawing --------------------------------------------------------------------------------

void CPreplineDlg::DrawClearanceMesh()
{
    CObjTriMesh& mesh = m_ClearanceMesh;
    if (mesh.GetNumTriangles() == 0)
        return;
    if (!mesh.m_bCreaseNormalsValid)
        mesh.ComputeCreaseNormals();
    const std::vector<int32_t>& creaseTriangles = mesh.m_vCreaseTriangles;
    const std::vector<int32_t>& creaseCorners = mesh.m_vCreaseCorners;
    const std::vector<float>& creaseNormals = mesh.m_vCreaseNormals;
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    // This index moves along with t and never goes back, which needs creaseTriangles in ascending
    // order. With {2, 5} it rests on the first entry up to triangle 2 and steps to the second at
    // triangle 3.
    size_t crease = 0;
    glBegin(GL_TRIANGLES);
    for (int t = 0; t < mesh.GetNumTriangles(); ++t) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        while (crease < creaseTriangles.size() && creaseTriangles[crease] < t)
            ++crease;
        const int32_t* cornerTable = nullptr;
        if (crease < creaseTriangles.size() && creaseTriangles[crease] == t && 3 * crease + 2 < creaseCorners.size())
            cornerTable = &creaseCorners[3 * crease];
        const int32_t corners[3] = {tri.i0, tri.i1, tri.i2};
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(corners[k])];
            float rgb[3];
            ClearanceColour(p.tag, rgb);
            glColor3fv(rgb);
            // A corner without a valid entry in the crease tables falls back to the vertex normal,
            // so a triangle can mix both kinds.
            const int32_t triple = cornerTable ? cornerTable[k] : -1;
            if (triple >= 0 && 3 * static_cast<size_t>(triple) + 2 < creaseNormals.size())
                glNormal3fv(&creaseNormals[3 * static_cast<size_t>(triple)]);
            else
                glNormal3f(p.nx, p.ny, p.nz);
            glVertex3f(p.x, p.y, p.z);
        }
    }
    glEnd();
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHTING);
}

void CPreplineDlg::DrawLate()
{
    if (!m_bClearanceMap || m_strLabel.empty())
        return;
    if (CORVAView* view = PaintingView())
        view->DrawLabel(m_fLabelPoint, m_strLabel);
}
