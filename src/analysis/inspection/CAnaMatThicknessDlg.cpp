/*
 * Colours the mesh named by kTrayName by its wall thickness and shows the value under the cursor.
 * OnInitDialog finds the mesh, lets ComputeThickness store one value per vertex and hides the
 * mesh; Draw then paints it in colour. OnMouseMove casts a ray through the cursor and averages the
 * values at the corners of the triangle it hits. Values and draw arrays are made once, so they
 * rely on the mesh staying unchanged while the tool is open. Closing gives the mesh its old
 * visibility back.
 */
#include "analysis/inspection/CAnaMatThicknessDlg.h"

#include <GL/gl.h>
#include <omp.h>

#include <algorithm>
#include <cmath>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/NumericLocale.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"

namespace {

constexpr const char* kTrayName = "MergedTray";
constexpr int kReadyString = 201;
constexpr int kProcessingString = 204;
constexpr int kAbortHintString = 238;
constexpr int kAbortHelpString = 441;
// mm: the part of a thickness ray searched first.
constexpr float kNearReach = 2.5f;

}   // namespace

CAnaMatThicknessDlg::CAnaMatThicknessDlg() : CInteractionDlg(EmptyTemplate)
{
    pickMode = PickModeTool;
    // Stays 1 while the tool lives; PostNcDestroy and the destructor both set it back to 0.
    if (m_pApp)
        m_pApp->m_nMaterialThickness = 1;
}

CAnaMatThicknessDlg::~CAnaMatThicknessDlg()
{
    // PostNcDestroy clears active, so a tool closed that way does not restore the tray again here.
    // This branch serves an object deleted while still active.
    if (active)
        RestoreTray();
    if (m_pApp)
        m_pApp->m_nMaterialThickness = 0;
}

void CAnaMatThicknessDlg::SetStatus(int id, const char* english, int pane)
{
    if (m_pApp)
        m_pApp->SetStatusText(m_pApp->GetString(id, english), pane);
}

void CAnaMatThicknessDlg::RedrawAllViews()
{
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

bool CAnaMatThicknessDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    orvena::platform::WaitCursor wait;
    // Mode 2 holds while the thickness is computed; mode 1 replaces it once the tool is ready for
    // the mouse.
    if (m_pView)
        m_pView->SetInteractionMode(2);
    SetStatus(kProcessingString, "Processing...", 0);

    // Null without a document, without an object of that name, or when the object is not a mesh.
    // The tool starts all the same, so the methods that use tray test it first.
    tray = m_pDoc ? dynamic_cast<CObjTriMesh*>(m_pDoc->GetObjects().FindByName(kTrayName)) : nullptr;
    // A tray whose triangles name vertices it does not have is left alone:
    // no grid or ray can be trusted on it.
    if (tray && !orvena::mesh::HasValidCorners(*tray)) {
        if (m_pMonitor)
            m_pMonitor->Log("Material thickness: MergedTray has triangles without their vertices\n");
        tray = nullptr;
    }
    if (tray) {
        tray->ComputeBoundingBox();
        tray->GetMeshGrid(tray->GetAverageEdgeLength());
        ComputeThickness();
        // The id lets RestoreTray find out whether the pointer still belongs to the document
        // before using it.
        m_nTrayId = tray->GetId();
        // Read before hiding, because the mesh may have been hidden already and must then stay so
        // afterwards.
        savedVisibility = tray->GetVisible();
        tray->SetVisible(0);
    }

    SetStatus(kAbortHintString, "DoubleClick LMB to abort", 1);
    if (m_pView)
        m_pView->SetInteractionMode(1);
    // Set after the computation: until then mouse moves, drawing and extent queries are turned
    // away.
    active = 1;
    keyHelp.push_back(m_pApp ? m_pApp->GetString(kAbortHelpString, "DoubleClick LMB: Abort")
                             : std::string("DoubleClick LMB: Abort"));
    RedrawAllViews();
    SetStatus(kReadyString, "Ready", 0);
    return true;
}

void CAnaMatThicknessDlg::PostNcDestroy()
{
    // Cleared first, so that the redraw below paints nothing from this tool and the destructor
    // does not restore the tray a second time.
    active = 0;
    RestoreTray();
    if (m_pView)
        m_pView->EndInteractionMode(false);
    if (m_pApp)
        m_pApp->m_nMaterialThickness = 0;
    // Follows RestoreTray so that the views paint the tray with its own visibility again. The base
    // class call comes last, after the final use of the members.
    RedrawAllViews();
    CInteractionDlg::PostNcDestroy();
}

void CAnaMatThicknessDlg::RestoreTray()
{
    // The tray goes back as it was, unless it has left the document meanwhile.
    if (tray && m_pDoc && m_pDoc->GetObjects().FindById(m_nTrayId) == tray)
        tray->SetVisible(savedVisibility);
}

// ---- thickness ----------------------------------------------------------------------------

void CAnaMatThicknessDlg::ComputeThickness()
{
    if (!tray)
        return;
    const int n = tray->GetNumPoints();
    // The marker goes in first, so the early returns below, vertices without a usable normal and
    // rays without a crossing leave it in place.
    thickness.assign(static_cast<size_t>(n), NoOppositeWall);
    if (n == 0 || tray->GetNumTriangles() == 0)
        return;
    tray->ComputeBoundingBox();
    // Fetched before the parallel loop, so that the threads share one const grid.
    const CORVAMeshGrid* grid = tray->GetMeshGrid(tray->GetAverageEdgeLength());
    if (!grid)
        return;
    ScopedEchoOff echoOff(m_pMonitor);
    // The box comes as min and max pairs per axis. Sides of 30, 40 and 0 give a diagonal of 50 and
    // a reach of 51.
    float box[6];
    tray->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    // Longer than any way through the box.
    const float reach = std::sqrt((box[1] - box[0]) * (box[1] - box[0]) + (box[3] - box[2]) * (box[3] - box[2]) +
                                  (box[5] - box[4]) * (box[5] - box[4])) +
                        1.0f;
    const CORVAPt* points = tray->m_vPoints.data();
    float* out = thickness.data();
    // A positive override wins over both other choices; without one, a mesh below the threshold
    // runs on a single thread.
    const int forced = orvena::objects::GetMeshLoopThreadOverride();
    // An iteration writes just its own out[i], so the loop needs no lock, and the result does not
    // depend on the thread count.
    const int threads = forced > 0 ? forced : (n < CObjTriMesh::ParallelThreshold ? 1 : omp_get_max_threads());
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int i = 0; i < n; ++i) {
        const CORVAPt& p = points[i];
        const float length = std::sqrt(p.nx * p.nx + p.ny * p.ny + p.nz * p.nz);
        // Written as a negated comparison so that a NaN length is skipped as well as a zero one.
        if (!(length > 1e-12f))
            continue;
        // Into the material: against the unit normal, from just below the surface.
        const float dir[3] = {-p.nx / length, -p.ny / length, -p.nz / length};
        // Starting inside the surface keeps the ray from meeting the triangles around its own
        // vertex at distance zero.
        const float start[3] = {p.x + RayInset * dir[0], p.y + RayInset * dir[1], p.z + RayInset * dir[2]};
        // The ray as a segment: first the near part, where a tray's walls
        // lie, then, without a crossing there, the rest of the way through
        // the box. Either finds the ray's first crossing.
        int triangle = -1;
        float hit[3];
        bool found = false;
        // With a reach of 51 the segments are 2.5 and then 51 long, both from the same start, so
        // the second repeats the near part. With a reach of 2.5 or less the two are equal, and the
        // loop stops after the first.
        for (const float part : {std::min(kNearReach, reach), reach}) {
            const float end[3] = {start[0] + part * dir[0], start[1] + part * dir[1], start[2] + part * dir[2]};
            found = grid->IntersectSegmentFirst(start, end, triangle, hit, nullptr) == 0 && triangle >= 0;
            if (found || part >= reach)
                break;
        }
        if (found) {
            const float d[3] = {hit[0] - start[0], hit[1] - start[1], hit[2] - start[2]};
            // The distance counts from the ray's start: the vertex lies RayInset before it.
            out[i] = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) + RayInset;
        }
    }
}

// Gives the index of the tray triangle under a view position, or -1 without a tray, a ray, a grid
// or a hit. Callers may use hit just when the result is not negative.
int CAnaMatThicknessDlg::PickTriangle(int x, int y, float hit[3])
{
    if (!tray || tray->GetNumTriangles() == 0)
        return -1;
    float origin[3], towardsEye[3];
    if (!PickRay(x, y, origin, towardsEye))
        return -1;
    // PickRay delivers the direction towards the eye; the search has to run the other way, into
    // the scene.
    const float dir[3] = {-towardsEye[0], -towardsEye[1], -towardsEye[2]};
    tray->ComputeBoundingBox();
    const CORVAMeshGrid* grid = tray->GetMeshGrid(tray->GetAverageEdgeLength());
    if (!grid)
        return -1;
    int triangle = -1;
    grid->IntersectRay(origin, dir, triangle, hit, nullptr);
    // The return value of IntersectRay is not used: triangle was preset to -1, which tells a miss.
    // The upper bound lets callers index m_vTriangles directly.
    if (triangle < 0 || triangle >= tray->GetNumTriangles())
        return -1;
    return triangle;
}

float CAnaMatThicknessDlg::GetThicknessAt(int x, int y)
{
    float hit[3];
    const int triangle = PickTriangle(x, y, hit);
    if (triangle < 0)
        return -1.0f;
    const CORVAMeshTri& tri = tray->m_vTriangles[static_cast<size_t>(triangle)];
    const size_t nV = thickness.size();
    // A negative index turns into a huge size_t, so one comparison per corner catches both ends of
    // the range.
    if (static_cast<size_t>(tri.i0) >= nV || static_cast<size_t>(tri.i1) >= nV || static_cast<size_t>(tri.i2) >= nV)
        return -1.0f;
    return (thickness[static_cast<size_t>(tri.i0)] + thickness[static_cast<size_t>(tri.i1)] +
            thickness[static_cast<size_t>(tri.i2)]) /
           3.0f;
}

// ---- the views' protocol ------------------------------------------------------------------

void CAnaMatThicknessDlg::OnMouseMove(int x, int y, int flags)
{
    // While the left or right button is down the readout stays as it was, and no ray is cast.
    if (!active || (flags & (MouseKeyLeft | MouseKeyRight)))
        return;
    float hit[3];
    const int triangle = PickTriangle(x, y, hit);
    // Cleared before the test, so a cursor off the tray leaves no old value behind.
    readout.clear();
    if (triangle >= 0) {
        // Draw anchors the label at this point, so it has to belong to the same hit as the
        // readout.
        for (int k = 0; k < 3; ++k)
            pickedPoint[k] = hit[k];
        const CORVAMeshTri& tri = tray->m_vTriangles[static_cast<size_t>(triangle)];
        const size_t nV = thickness.size();
        if (static_cast<size_t>(tri.i0) < nV && static_cast<size_t>(tri.i1) < nV && static_cast<size_t>(tri.i2) < nV) {
            const float t = (thickness[static_cast<size_t>(tri.i0)] + thickness[static_cast<size_t>(tri.i1)] +
                             thickness[static_cast<size_t>(tri.i2)]) /
                            3.0f;
            // A negative mean is no thickness; the readout then stays empty and Draw shows no
            // label.
            if (t >= 0.0f)
                readout = NumericLocale::Format("%.3f", static_cast<double>(t));
        }
    }
    // Needed after a miss too, to remove the label of the previous position.
    RedrawAllViews();
}

// Supplies the box of the tray, which is hidden in the document while the tool runs. On false the
// six outputs are left untouched.
bool CAnaMatThicknessDlg::GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax)
{
    if (!active || !tray)
        return false;
    tray->GetBoundingBox(xMin, xMax, yMin, yMax, zMin, zMax);
    return true;
}

// True means the key was used up here. OnKeyDown forwards to this method and drops the result, so
// a key acts the same by either way.
bool CAnaMatThicknessDlg::PreTranslateKey(int virtualKey)
{
    if (virtualKey == VirtualKeyEscape) {
        OnCancel();
        return true;
    }
    if (virtualKey == KeyInfoUpper || virtualKey == KeyInfoLower) {
        ToggleInfo();
        return true;
    }
    return false;
}

void CAnaMatThicknessDlg::OnKeyDown(int virtualKey, int, int) { PreTranslateKey(virtualKey); }

void CAnaMatThicknessDlg::OnLButtonDblClk(int, int, int) { OnCancel(); }

// ---- drawing ----------------------------------------------------------------------------------

void CAnaMatThicknessDlg::ThicknessColour(float d, float rgb[3])
{
    // The negated test sends NaN, zero and negative values, to pure red. Above that, 0.5 gives (1,
    // 0.5, 0), 1 gives yellow, 1.5 gives (0.5, 1, 0), and from 2 on it is pure green. Neighbouring
    // branches agree at 1 and 2, so the colour does not jump.
    if (!(d > 0.0f)) {
        rgb[0] = 1.0f;
        rgb[1] = 0.0f;
    } else if (d <= 1.0f) {
        rgb[0] = 1.0f;
        rgb[1] = d;
    } else if (d <= 2.0f) {
        rgb[0] = 2.0f - d;
        rgb[1] = 1.0f;
    } else {
        rgb[0] = 0.0f;
        rgb[1] = 1.0f;
    }
    rgb[2] = 0.0f;
}

// An index out of range leaves the current GL colour as it is.
void CAnaMatThicknessDlg::SetThicknessColor(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= thickness.size())
        return;
    float rgb[3];
    ThicknessColour(thickness[static_cast<size_t>(index)], rgb);
    glColor3fv(rgb);
}

// Prepares the colours and splits the triangles in two lists: those that can share one normal per
// vertex and those that need normals per corner. DrawThicknessMesh calls it on the first paint,
// after it has checked tray.
void CAnaMatThicknessDlg::BuildDrawArrays()
{
    m_bArraysBuilt = true;
    const size_t nV = tray->m_vPoints.size();
    m_vColours.resize(3 * nV);
    // The array gets a colour for each vertex even if thickness is shorter, because GL reads it by
    // vertex index.
    for (size_t i = 0; i < nV; ++i)
        ThicknessColour(i < thickness.size() ? thickness[i] : NoOppositeWall, &m_vColours[3 * i]);
    if (!tray->m_bCreaseNormalsValid)
        tray->ComputeCreaseNormals();
    const std::vector<int32_t>& creaseTris = tray->m_vCreaseTriangles;
    const std::vector<int32_t>& creaseCorners = tray->m_vCreaseCorners;
    m_vPlainIndices.clear();
    m_vCreaseTriangles.clear();
    m_vPlainIndices.reserve(3 * tray->m_vTriangles.size());
    size_t crease = 0;
    for (size_t t = 0; t < tray->m_vTriangles.size(); ++t) {
        const CORVAMeshTri& tri = tray->m_vTriangles[t];
        // As unsigned, -1 becomes 4294967295 and fails the same test as an index that is too
        // large. Both lists therefore hold triangles whose corners the drawing code can use
        // unchecked.
        if (static_cast<uint32_t>(tri.i0) >= nV || static_cast<uint32_t>(tri.i1) >= nV ||
            static_cast<uint32_t>(tri.i2) >= nV)
            continue;
        // Walks the crease list alongside the triangles, which needs it in ascending order. With
        // crease triangles 2 and 5, the position moves to the second entry at t = 3 and waits
        // there until t = 5.
        while (crease < creaseTris.size() && creaseTris[crease] < static_cast<int64_t>(t))
            ++crease;
        bool hasCrease = false;
        // A listed triangle counts as creased when at least one of its three corner entries is not
        // negative; with three negative entries its vertex normals are enough, and it joins the
        // plain list.
        if (tray->m_bCreaseNormalsValid && crease < creaseTris.size() &&
            creaseTris[crease] == static_cast<int64_t>(t) && 3 * crease + 2 < creaseCorners.size())
            for (int k = 0; k < 3; ++k)
                hasCrease = hasCrease || creaseCorners[3 * crease + static_cast<size_t>(k)] >= 0;
        if (hasCrease) {
            m_vCreaseTriangles.push_back(static_cast<int32_t>(t));
        } else {
            m_vPlainIndices.push_back(static_cast<uint32_t>(tri.i0));
            m_vPlainIndices.push_back(static_cast<uint32_t>(tri.i1));
            m_vPlainIndices.push_back(static_cast<uint32_t>(tri.i2));
        }
    }
}

void CAnaMatThicknessDlg::DrawThicknessMesh()
{
    if (!tray || tray->m_vPoints.empty())
        return;
    if (!m_bArraysBuilt)
        BuildDrawArrays();
    // Lets the current colour drive the diffuse material, without which lighting would ignore the
    // thickness colours. The face and property are chosen before the enable, so that no other
    // material property is overwritten.
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    if (!m_vPlainIndices.empty()) {
        const CORVAPt* pts = tray->m_vPoints.data();
        // Saves the client array state, so the pop below undoes the three enables and pointers
        // together.
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(3, GL_FLOAT, sizeof(CORVAPt), &pts[0].x);
        glNormalPointer(GL_FLOAT, sizeof(CORVAPt), &pts[0].nx);
        glColorPointer(3, GL_FLOAT, 0, m_vColours.data());
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_vPlainIndices.size()), GL_UNSIGNED_INT,
                       m_vPlainIndices.data());
        glPopClientAttrib();
    }
    // These go out corner by corner, since one vertex may need a different normal in each
    // triangle, which a shared normal array cannot express.
    if (!m_vCreaseTriangles.empty()) {
        const std::vector<int32_t>& creaseTris = tray->m_vCreaseTriangles;
        const std::vector<int32_t>& creaseCorners = tray->m_vCreaseCorners;
        const std::vector<float>& creaseNormals = tray->m_vCreaseNormals;
        size_t crease = 0;
        glBegin(GL_TRIANGLES);
        for (const int32_t t : m_vCreaseTriangles) {
            // The same forward walk as in BuildDrawArrays; it works because m_vCreaseTriangles was
            // filled in ascending order.
            while (crease < creaseTris.size() && creaseTris[crease] < t)
                ++crease;
            const CORVAMeshTri& tri = tray->m_vTriangles[static_cast<size_t>(t)];
            const int32_t corners[3] = {tri.i0, tri.i1, tri.i2};
            for (int k = 0; k < 3; ++k) {
                const CORVAPt& p = tray->m_vPoints[static_cast<size_t>(corners[k])];
                // A corner entry numbers a normal in creaseNormals, three floats each: entry 4
                // reads floats 12 to 14. With -1 the vertex normal is used.
                const int32_t triple = crease < creaseTris.size() && 3 * crease + 2 < creaseCorners.size()
                                           ? creaseCorners[3 * crease + static_cast<size_t>(k)]
                                           : -1;
                glColor3fv(&m_vColours[3 * static_cast<size_t>(corners[k])]);
                if (triple >= 0 && 3 * static_cast<size_t>(triple) + 2 < creaseNormals.size())
                    glNormal3fv(&creaseNormals[3 * static_cast<size_t>(triple)]);
                else
                    glNormal3f(p.nx, p.ny, p.nz);
                glVertex3f(p.x, p.y, p.z);
            }
        }
        glEnd();
    }
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_COLOR_MATERIAL);
    // Colour tracking leaves the last vertex colour in the material, so the back faces get a fixed
    // grey. This must follow the disable above, because a tracked property ignores glMaterialfv.
    const float backDiffuse[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    glMaterialfv(GL_BACK, GL_DIFFUSE, backDiffuse);
}

void CAnaMatThicknessDlg::Draw()
{
    if (!active || !tray)
        return;
    // The mesh needs the depth test so that near walls hide far ones; the state found on entry is
    // put back before the label is drawn.
    const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
    glEnable(GL_DEPTH_TEST);
    DrawThicknessMesh();
    if (!depthTest)
        glDisable(GL_DEPTH_TEST);
    if (!readout.empty())
        if (CORVAView* view = PaintingView())
            view->DrawLabel(pickedPoint, readout);
}
