// The third wax-layer tool: set-up, brush placement and weights, strokes on
// the timer, the steps, history, fields, wheel, overlay, OK, Cancel, end.
#include "modelling/CORVAMeshModellingIIIDlg.h"

#include <GL/gl.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/CORVAApp.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAString.h"
#include "core/NumericLocale.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAWorkflowState.h"
#include "platform/Services.h"

namespace {

using orvena::objects::MeshLoopThreads;

constexpr int kReadyString = 201;
constexpr int kProcessingString = 204;
constexpr int kHelpViewString = 207;
constexpr int kHelpDiameterString = 208;
constexpr int kHelpOperationString = 288;
constexpr int kFinalizeString = 293;
constexpr int kAdjustString = 408;
constexpr int kDrawFlags = 7;
constexpr int kKeyI = 73;
constexpr int kKeyILower = 105;
constexpr size_t kWeighGrain = 16384;
constexpr int32_t kSelected = CORVAMeshModelling::SelectedBit;
constexpr int32_t kFeature = CORVAMeshModelling::FeatureBit;

// Text that does not parse, or parses to an infinity or NaN, comes back as -1, so the caller's
// clamp turns it into a number within the limits instead of passing a NaN on to the brush.
float ReadFloat(const std::string& text)
{
    float value = 0.0f;
    return NumericLocale::ParseFloat(text, value) && std::isfinite(value) ? value : -1.0f;
}

// Reads leading digits and ignores what follows, so "50 %" gives 50 and "12.7" gives 12. Text
// without a number gives -1, which the depth field's clamp raises to 0.
int ReadInt(const std::string& text)
{
    int value = 0;
    return std::sscanf(text.c_str(), "%d", &value) == 1 ? value : -1;
}

std::string FormatRadius(float value) { return StrPrintf("%3.2f", static_cast<double>(value)); }

// The tag of a vertex at distance d from the brush centre: the weight
// falls from 10000 at the centre to 0 at the rim, smoothly at both ends.
inline int32_t WeighedTag(int32_t tag, float d, float radius)
{
    // Only the feature bit survives a new weighing. The weight and the selection mark of the
    // previous brush position are dropped here, so no separate clearing pass is needed before the
    // brush moves.
    const int32_t kept = tag & kFeature;
    // Written as a negated comparison so that a NaN distance also counts as outside the brush.
    if (!(d <= radius))
        return kept;
    // The same cubic is applied twice: s rises from 0 to 1 with the distance, then w falls from 1
    // to 0 with s. That makes the plateau in the middle and the run-out at the rim flatter than
    // one pass would. At half the radius t = 0.5, s = 0.5 and w = 0.5, a weight of 5000; at a
    // quarter, s = 0.156 and w is about 0.934.
    const float t = std::min(1.0f, d / radius);
    const float s = 3.0f * t * t - 2.0f * t * t * t;
    const float w = 2.0f * s * s * s - 3.0f * s * s + 1.0f;
    // The weight needs at most 14 bits (10000 < 16384), so adding 65536 sets bit 16 without
    // touching it. A vertex exactly on the rim therefore has weight 0 but still carries that bit.
    return static_cast<int32_t>(w * 10000.0f + 65536.0f + static_cast<float>(kept));
}

}   // namespace

// A tag of -1 means that no brush is placed; otherwise m_Brush.tag holds the index of the triangle
// under the cursor, which also seeds the flood in ComputeBrush.
CORVAMeshModellingIIIDlg::CORVAMeshModellingIIIDlg() : CInteractionDlg(TemplateId) { m_Brush.tag = -1; }

// The timer's callback captures this object, so the timer must not outlive it.
CORVAMeshModellingIIIDlg::~CORVAMeshModellingIIIDlg() { StopStrokeTimer(); }

// ---- small services ------------------------------------------------------------------------

std::string CORVAMeshModellingIIIDlg::GetText(int id, const char* english) const { return TableText(id, english); }

void CORVAMeshModellingIIIDlg::SetStatus(int id, const char* english, int pane)
{
    if (m_pApp)
        m_pApp->SetStatusText(GetText(id, english), pane);
}

void CORVAMeshModellingIIIDlg::SetItemText(int id, const std::string& text)
{
    if (CToolWindow* window = GetWindow())
        window->SetItemText(id, text);
}

std::string CORVAMeshModellingIIIDlg::GetItemText(int id) const
{
    const CToolWindow* window = GetWindow();
    return window ? window->GetItemText(id) : std::string();
}

void CORVAMeshModellingIIIDlg::EnableItem(int id, bool enable)
{
    if (CToolWindow* window = GetWindow())
        window->EnableControl(id, enable);
}

int CORVAMeshModellingIIIDlg::GetCheck(int id) const
{
    const CToolWindow* window = GetWindow();
    return window ? window->GetCheck(id) : 0;
}

void CORVAMeshModellingIIIDlg::RedrawView()
{
    if (m_pView)
        m_pView->Redraw();
}

// Gives the sign of the displacement: 1 adds, -1 removes, 0 smooths. Without a window GetCheck
// returns 0 for both buttons, so the answer is then smoothing.
int CORVAMeshModellingIIIDlg::CurrentOperation() const
{
    if (GetCheck(IdAddMaterial) == 1)
        return 1;
    if (GetCheck(IdRemoveMaterial) == 1)
        return -1;
    return 0;
}

// ---- set-up --------------------------------------------------------------------------------

bool CORVAMeshModellingIIIDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    RepositionInView();
    orvena::platform::WaitCursor wait;

    m_fRadius = m_nWaxAdjustment ? 5.0f : 3.0f;
    m_nDepth = 50;
    SetItemText(IdRadius, FormatRadius(m_fRadius));
    SetItemText(IdDepth, StrPrintf("%d", m_nDepth));

    const std::string label = m_nWaxAdjustment ? GetText(kAdjustString, "Adjust Wax Layer")
                                               : GetText(kFinalizeString, "Finalize Basis");
    if (CToolWindow* window = GetWindow())
        window->SetCaption(label);
    EnableItem(IdStepBack, false);
    EnableItem(IdStepForward, false);
    if (CToolWindow* window = GetWindow()) {
        window->SetCheck(IdSmoothing, 1);
        window->SetCheck(IdAddMaterial, 0);
        window->SetCheck(IdRemoveMaterial, 0);
    }
    // Without a mesh or a document to hold the result the tool stays inert:
    // OK and Cancel only close it.
    if (!m_pDoc || !m_pSourceMesh || m_pSourceMesh->GetNumTriangles() == 0)
        return true;

    // The undo step is opened before the source mesh is exchanged for the working copy, because
    // PostNcDestroy relies on CancelStep to reverse that exchange.
    m_pDoc->m_Undo.BeginStep(label);
    // The strokes edit this copy and leave the source mesh as it was. AddObject hands the copy to
    // the document; the tool keeps a plain pointer and does not delete the mesh itself.
    auto* working = new CObjTriMesh;
    *working = *m_pSourceMesh;
    m_pDoc->AddObject(m_pSourceMesh, working, 0);
    m_pWorkingMesh = working;
    // From here on there is an open undo step, which OK has to commit or PostNcDestroy has to
    // cancel. Both test this flag.
    m_bInitialised = true;

    // Must come before the first history copy, so that the snapshot carries the feature bits and a
    // step back to it brings them back too.
    MarkFeatureVertices(*working);
    working->m_cDrawFlags = kDrawFlags;
    working->SetStatus("Modelled");

    // Slot 0 holds the untouched state and the first stroke will be written to slot 1. See
    // EndStroke for how the two slots alternate.
    m_History[0] = *working;
    m_nHistorySlot = 1;

    keyHelp.push_back(GetText(kHelpViewString, "Mouse: Transform view"));
    keyHelp.push_back(GetText(kHelpDiameterString, "SHIFT/MMB + Wheel: Alter diameter"));
    keyHelp.push_back(GetText(kHelpOperationString, "LMB: Perform operation"));

    m_nActive = 0;
    // The neighbour table belongs to one particular connectivity, so each mesh snapshot is paired
    // with a copy of the remesher that matches it.
    m_Remesher.BuildNeighbourTable(*working);
    m_HistoryRemesher[0] = m_Remesher;
    BuildBrushDisc();
    m_pDoc->UpdateAllViews(1);
    return true;
}

// Builds a unit disc in the plane z = 0: entry 0 is the hub of the fan, and entries 1 onwards are
// spread evenly round the circle. DrawBrush scales it by the current radius, so a new radius needs
// no rebuild. With 37 points, for instance, the rim would have 36 of them, 10 degrees apart.
void CORVAMeshModellingIIIDlg::BuildBrushDisc()
{
    m_BrushDisc.m_vPoints.assign(static_cast<size_t>(BrushDiscPoints), CORVAPt());
    for (int i = 0; i < BrushDiscPoints - 1; ++i) {
        const double angle = 2.0 * M_PI * i / (BrushDiscPoints - 1);
        CORVAPt& p = m_BrushDisc.m_vPoints[static_cast<size_t>(i + 1)];
        p.x = static_cast<float>(std::cos(angle));
        p.y = static_cast<float>(std::sin(angle));
        p.z = 0.0f;
    }
}

// Marks a vertex as a feature when any two of its triangles have normals more than 30 degrees
// apart. All pairs are compared, not just neighbouring ones, so a bend spread over several small
// turns is found as well. The old tags of the whole mesh are wiped first.
void CORVAMeshModellingIIIDlg::MarkFeatureVertices(CObjTriMesh& mesh)
{
    mesh.EnsureMeshEdges();
    CORVAMeshEdges* edges = mesh.GetMeshEdges();
    const float limit = std::cos(30.0f * static_cast<float>(M_PI) / 180.0f);
    const int nP = mesh.GetNumPoints();
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = 0;
    for (int v = 0; v < nP; ++v) {
        CORVAMeshTri* const* list = nullptr;
        // Without an edge structure the count is 0 and no vertex becomes a feature.
        const int count = edges ? edges->GetVertexTriangleList(v, list) : 0;
        bool feature = false;
        for (int i = 0; i < count && !feature; ++i)
            for (int j = i + 1; j < count; ++j) {
                const float dot = list[i]->nx * list[j]->nx + list[i]->ny * list[j]->ny + list[i]->nz * list[j]->nz;
                // For unit normals the dot product is the cosine of the angle, so smaller means
                // sharper: 45 degrees gives 0.707, below the limit of 0.866, and marks the vertex;
                // 20 degrees gives 0.940 and does not.
                if (dot < limit) {
                    feature = true;
                    break;
                }
            }
        if (feature)
            mesh.m_vPoints[static_cast<size_t>(v)].tag = kFeature;
    }
}

void CORVAMeshModellingIIIDlg::Reposition() { RepositionInView(); }

void CORVAMeshModellingIIIDlg::RepositionInView()
{
    if (CToolWindow* window = GetWindow())
        window->DockBottomLeft(m_pView, 2);
}

// ---- the brush -----------------------------------------------------------------------------

bool CORVAMeshModellingIIIDlg::PlaceBrush(int x, int y)
{
    // The return value tells whether the brush display may have changed and needs a redraw, not
    // whether the brush is on the mesh. A caller that needs the latter, such as ModelStep, must
    // test m_Brush.tag as well.
    if (!m_pWorkingMesh)
        return false;
    float origin[3], direction[3];
    int index = -1, triangle = -1;
    float hit[3] = {0.0f, 0.0f, 0.0f};
    // The tests run from left to right: without a ray there is no pick, and the triangle index is
    // range-checked before it is used as the seed of the flood.
    const bool hitMesh = PickRay(x, y, origin, direction) &&
                         m_pWorkingMesh->Pick(origin, direction, 0.0f, &index, &triangle, hit) >= 0.0f &&
                         triangle >= 0 && triangle < m_pWorkingMesh->GetNumTriangles();
    if (hitMesh) {
        m_Brush.x = hit[0];
        m_Brush.y = hit[1];
        m_Brush.z = hit[2];
        m_Brush.tag = triangle;
        float normal[3];
        ComputeBrush(triangle, hit, normal);
        m_Brush.nx = normal[0];
        m_Brush.ny = normal[1];
        m_Brush.nz = normal[2];
        return true;
    }
    // The cursor is off the mesh. If the brush was already hidden nothing has changed; otherwise
    // it is cleared once and the caller is told to redraw.
    if (m_Brush.tag == -1)
        return false;
    ClearBrush();
    return true;
}

// Weighs all vertices by their distance to the centre, cuts the selection down to the part
// connected with the seed triangle, and returns the normalized sum of the selected vertex normals
// as the brush direction. It leaves m_vSelected and m_vFlooded behind for ModelStep, so these are
// valid only until the next call.
void CORVAMeshModellingIIIDlg::ComputeBrush(int triangle, const float* centre, float* normal)
{
    CObjTriMesh& mesh = *m_pWorkingMesh;
    const int nP = mesh.GetNumPoints();
    CORVAPt* points = mesh.m_vPoints.data();
    const float radius = m_fRadius;
    const float cx = centre[0], cy = centre[1], cz = centre[2];
    // The weighed vertices, ascending (per-thread lists joined in thread
    // order); the flood then only takes marks away, so the selected ones
    // are those of them that keep their mark.
    const int threads = MeshLoopThreads(static_cast<size_t>(nP), kWeighGrain);
    // The static schedule gives each thread one contiguous block of vertices in thread order.
    // Joining the lists in that order yields ascending indices, whatever the number of threads.
    std::vector<std::vector<int32_t>> parts(static_cast<size_t>(threads));
#pragma omp parallel num_threads(threads)
    {
        std::vector<int32_t>& mine = parts[static_cast<size_t>(omp_get_thread_num())];
#pragma omp for schedule(static)
        for (int v = 0; v < nP; ++v) {
            CORVAPt& p = points[v];
            const float dx = p.x - cx, dy = p.y - cy, dz = p.z - cz;
            // Each iteration writes only its own vertex and appends only to its own thread's list,
            // so the loop needs no locks.
            p.tag = WeighedTag(p.tag, std::sqrt(dx * dx + dy * dy + dz * dz), radius);
            if (p.tag & kSelected)
                mine.push_back(v);
        }
    }
    // Distance alone would also catch surface that is near in space but not joined to the picked
    // spot within the brush, such as the opposite side of a thin layer. The flood from the seed
    // triangle takes the mark from such vertices.
    m_Remesher.SelectConnectedTriangles(mesh, triangle, &m_vFlooded);
    m_vSelected.clear();
    for (const auto& part : parts)
        for (int32_t v : part)
            if (points[v].tag & kSelected)
                m_vSelected.push_back(v);
    // The normals are summed in ascending order on one thread.
    float sum[3] = {0.0f, 0.0f, 0.0f};
    // Float addition depends on the order of the terms. A fixed order gives the same brush
    // direction, and so the same stroke, on any number of threads.
    for (int32_t v : m_vSelected) {
        sum[0] += points[v].nx;
        sum[1] += points[v].ny;
        sum[2] += points[v].nz;
    }
    m_pMathCore->Normalize(sum[0], sum[1], sum[2]);
    normal[0] = sum[0];
    normal[1] = sum[1];
    normal[2] = sum[2];
}

// Renews the tag of one vertex after a step has moved it. A vertex that has left the radius loses
// its weight and mark here but keeps its feature bit.
void CORVAMeshModellingIIIDlg::ReweightVertex(int vertex, const float* centre)
{
    CORVAPt& p = m_pWorkingMesh->m_vPoints[static_cast<size_t>(vertex)];
    const float dx = p.x - centre[0], dy = p.y - centre[1], dz = p.z - centre[2];
    p.tag = WeighedTag(p.tag, std::sqrt(dx * dx + dy * dy + dz * dz), m_fRadius);
}

// Hides the brush and strips weights and selection marks from the mesh while keeping the feature
// bits. m_vSelected is not emptied; the next ComputeBrush refills it.
void CORVAMeshModellingIIIDlg::ClearBrush()
{
    m_Brush.tag = -1;
    if (!m_pWorkingMesh)
        return;
    for (CORVAPt& p : m_pWorkingMesh->m_vPoints)
        p.tag &= kFeature;
}

// ---- strokes -------------------------------------------------------------------------------

void CORVAMeshModellingIIIDlg::OnMouseMove(int x, int y, int flags) { OnViewMouseMove(x, y, flags); }

void CORVAMeshModellingIIIDlg::OnViewMouseMove(int x, int y, int flags)
{
    // The position is stored before any test, because the steps of a running stroke are driven by
    // the timer and read the cursor from here.
    m_nLastX = x;
    m_nLastY = y;
    if (m_nActive == -1)
        return;
    // Dragging with the right button hides the brush, and with it the weights, until the next move
    // without that button. With Shift held the brush stays.
    if ((flags & MouseKeyRight) && !(flags & MouseKeyShift)) {
        if (m_Brush.tag != -1) {
            ClearBrush();
            RedrawView();
        }
        return;
    }
    // During a stroke the timer step places the brush and redraws, so a mouse move then only
    // records the position.
    if (!m_bStroke && PlaceBrush(x, y))
        RedrawView();
}

void CORVAMeshModellingIIIDlg::OnLButtonDown(int x, int y, int flags) { OnViewLButtonDown(x, y, flags); }

void CORVAMeshModellingIIIDlg::OnViewLButtonDown(int, int, int)
{
    // Nothing is modelled here. The press sets up the stroke, and the first step comes with the
    // first timer tick.
    if (m_bStroke || m_nActive == -1)
        return;
    m_bStroke = 1;
    EnableItem(IdStepBack, false);
    EnableItem(IdStepForward, false);
    if (m_pView) {
        // The view must not turn while the button is held for modelling. The mode saved here is
        // put back by RestoreNavigation, which every way of ending a stroke calls.
        m_nSavedNavigationMode = m_pView->GetNavigationMode();
        m_pView->SetNavigationMode(CORVAView::NavNothing);
    }
    StartStrokeTimer();
}

void CORVAMeshModellingIIIDlg::StartStrokeTimer()
{
    // Stopping first ensures that at most one timer runs and that its number is not overwritten
    // while it is still live.
    StopStrokeTimer();
    m_nStrokeTimer = orvena::platform::Timers().StartTimer(StrokeTimerMs, [this] { OnTimer(); });
}

void CORVAMeshModellingIIIDlg::StopStrokeTimer()
{
    // Zero stands for no timer, so stopping again is harmless. EndStroke, PostNcDestroy and the
    // destructor all rely on that.
    if (m_nStrokeTimer != 0) {
        orvena::platform::Timers().StopTimer(m_nStrokeTimer);
        m_nStrokeTimer = 0;
    }
}

// One step per tick; a tick that falls due while a step runs is dropped, so
// steps never overlap or pile up.
void CORVAMeshModellingIIIDlg::OnTimer()
{
    if (m_bInTick || !m_bStroke || m_nActive == -1)
        return;
    m_bInTick = true;
    ModelStep();
    RedrawView();
    m_bInTick = false;
}

void CORVAMeshModellingIIIDlg::ModelStep()
{
    // The brush is placed anew on each step, since the previous step has changed the surface under
    // the cursor. Off the mesh the step is skipped, but the stroke goes on and resumes when the
    // cursor returns.
    if (!PlaceBrush(m_nLastX, m_nLastY) || m_Brush.tag == -1)
        return;
    // PlaceBrush left the selected vertices, ascending, in m_vSelected.
    CObjTriMesh& mesh = *m_pWorkingMesh;
    const float normal[3] = {m_Brush.nx, m_Brush.ny, m_Brush.nz};
    // Movement per tick at full weight: a depth of 50 gives 0.015, and a vertex of weight 5000
    // moves half of that. Holding the button adds up tick after tick.
    const float amount = static_cast<float>(m_nDepth) * 0.0003f;
    // The triangles of the selected vertices, from the flood: the steps
    // below then need no pass over the whole mesh.
    m_vRegion = CORVAMeshModelling::SelectedRegion(mesh, m_vFlooded);
    // The operation is read on each step, not once per stroke, so the radio buttons need no
    // handlers of their own.
    switch (CurrentOperation()) {
    case 1:
        DisplaceVertices(m_vSelected, amount, normal, &m_vRegion);
        break;
    case -1:
        DisplaceVertices(m_vSelected, -amount, normal, &m_vRegion);
        break;
    default:
        // Here the depth acts as a smoothing strength instead of a distance: 50 is passed as 0.5.
        m_Remesher.SmoothSelectedRegion(mesh, m_vSelected, static_cast<float>(m_nDepth) * 0.01f, 5, &m_vRegion);
        break;
    }
    // Displacing stretches or squeezes the edges under the brush, so their lengths are brought
    // back towards the limits after each step, before the distortion can build up over the stroke.
    m_Remesher.AdaptEdgeLengths(mesh, m_vSelected, MinEdgeLength, MaxEdgeLength, &m_vRegion);
    const float centre[3] = {m_Brush.x, m_Brush.y, m_Brush.z};
    // The vertices have moved, so the weights set before the step no longer fit. They are renewed
    // around the same centre, the point hit before the step.
    for (int32_t v : m_vSelected)
        ReweightVertex(v, centre);
    // OnOK uses this to decide whether later stage objects have to be deleted.
    m_bModified = 1;
    ++m_nSteps;
}

// Moves each listed vertex along one common direction by amount times its weight, then renews the
// normals of the affected triangles. The caller may pass these triangles as the region; without it
// they are searched for in the whole mesh.
void CORVAMeshModellingIIIDlg::DisplaceVertices(const std::vector<int32_t>& list, float amount, const float* direction,
                                                const std::vector<int32_t>* region)
{
    CObjTriMesh& mesh = *m_pWorkingMesh;
    std::vector<uint8_t> listed(mesh.m_vPoints.size(), 0);
    for (int32_t v : list) {
        CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
        // The mask removes the selection and feature bits, which would otherwise count as a huge
        // weight. A masked value of 5000 gives half the amount.
        const float w = amount * static_cast<float>(p.tag & CORVAMeshModelling::WeightMask) / 10000.0f;
        p.x += direction[0] * w;
        p.y += direction[1] * w;
        p.z += direction[2] * w;
        listed[static_cast<size_t>(v)] = 1;
    }
    // The region was collected before the move but is still right, because moving vertices does
    // not change which triangles use them.
    if (region) {
        mesh.UpdateNormalsOfTriangles(*region);
        return;
    }
    std::vector<int32_t> triangles;
    const int nT = mesh.GetNumTriangles();
    const CORVAMeshTri* tris = mesh.m_vTriangles.data();
    // A triangle is affected as soon as one corner has moved. The per-thread lists are joined in
    // thread order, so the triangle indices come out ascending.
    const int threads = MeshLoopThreads(static_cast<size_t>(nT), 2 * kWeighGrain);
    std::vector<std::vector<int32_t>> parts(static_cast<size_t>(threads));
#pragma omp parallel num_threads(threads)
    {
        std::vector<int32_t>& mine = parts[static_cast<size_t>(omp_get_thread_num())];
#pragma omp for schedule(static)
        for (int t = 0; t < nT; ++t)
            if (listed[static_cast<size_t>(tris[t].i0)] || listed[static_cast<size_t>(tris[t].i1)] ||
                listed[static_cast<size_t>(tris[t].i2)])
                mine.push_back(t);
    }
    for (const auto& part : parts)
        triangles.insert(triangles.end(), part.begin(), part.end());
    mesh.UpdateNormalsOfTriangles(triangles);
}

void CORVAMeshModellingIIIDlg::RestoreNavigation()
{
    if (m_pView)
        m_pView->SetNavigationMode(m_nSavedNavigationMode);
}

void CORVAMeshModellingIIIDlg::OnLButtonUp(int x, int y, int flags) { OnViewLButtonUp(x, y, flags); }

void CORVAMeshModellingIIIDlg::OnViewLButtonUp(int x, int y, int flags)
{
    // The stroke flag is cleared before the call to OnViewMouseMove below, which then places the
    // brush again that EndStroke has just removed.
    if (m_bStroke) {
        RestoreNavigation();
        m_bStroke = 0;
        EndStroke();
    }
    OnViewMouseMove(x, y, flags);
}

void CORVAMeshModellingIIIDlg::OnKeyUp(int virtualKey, int, int) { OnViewKeyUp(virtualKey); }

void CORVAMeshModellingIIIDlg::OnViewKeyUp(int virtualKey)
{
    // Releasing Shift ends a running stroke too. The later release of the mouse button finds no
    // stroke and only updates the brush.
    if (virtualKey == VirtualKeyShift && m_bStroke) {
        m_bStroke = 0;
        RestoreNavigation();
        EndStroke();
    }
}

void CORVAMeshModellingIIIDlg::EndStroke()
{
    // The timer stops first so that no step can follow, and the brush is cleared before the
    // snapshot is taken, so that the history holds no leftover weights or marks.
    StopStrokeTimer();
    ClearBrush();
    if (!m_pWorkingMesh)
        return;
    m_pWorkingMesh->ComputeBoundingBox();
    // m_nHistorySlot names the slot that is written next, which is also the one holding the state
    // before this stroke. Starting with A in slot 0, a stroke writes B to slot 1 and the index
    // becomes 0; a step back would load A. A second stroke instead writes C over A, the index
    // becomes 1 and a step back loads B.
    const size_t slot = static_cast<size_t>(m_nHistorySlot);
    m_History[slot] = *m_pWorkingMesh;
    m_HistoryRemesher[slot] = m_Remesher;
    m_nHistorySlot = 1 - m_nHistorySlot;
    EnableItem(IdStepBack, true);
    EnableItem(IdStepForward, false);
}

// ---- history -------------------------------------------------------------------------------

void CORVAMeshModellingIIIDlg::RestoreHistory(bool back)
{
    // A running stroke must end first, as its steps work on the mesh that would be replaced here.
    if (!m_pWorkingMesh || m_bStroke)
        return;
    orvena::platform::WaitCursor wait;
    const size_t slot = static_cast<size_t>(m_nHistorySlot);
    *m_pWorkingMesh = m_History[slot];
    // The neighbour table must be exchanged together with the mesh, or it would describe the
    // connectivity of the other state.
    m_Remesher = m_HistoryRemesher[slot];
    // The triangle index of the old brush may not exist in the restored mesh, so the brush stays
    // hidden until the next pick. The snapshot itself holds no brush weights that would need
    // clearing.
    m_Brush.tag = -1;
    // Stepping back and forward is the same exchange: after A has been loaded from slot 0 the
    // index points to B in slot 1. There is one level of history, so exactly one of the two
    // buttons is enabled afterwards.
    m_nHistorySlot = 1 - m_nHistorySlot;
    EnableItem(IdStepBack, !back);
    EnableItem(IdStepForward, back);
    RedrawView();
}

void CORVAMeshModellingIIIDlg::OnStepBack() { RestoreHistory(true); }
void CORVAMeshModellingIIIDlg::OnStepForward() { RestoreHistory(false); }

// ---- fields and wheel ----------------------------------------------------------------------

void CORVAMeshModellingIIIDlg::OnCommand(int id, int notifyCode)
{
    switch (id) {
    case IdRadius:
        if (notifyCode == NotifyKillFocus)
            OnKillFocusRadius();
        break;
    case IdDepth:
        if (notifyCode == NotifyKillFocus)
            OnKillFocusDepth();
        break;
    case IdStepBack:
        OnStepBack();
        break;
    case IdStepForward:
        OnStepForward();
        break;
    default:
        break;
    }
}

void CORVAMeshModellingIIIDlg::OnKillFocusRadius()
{
    const float value = std::clamp(ReadFloat(GetItemText(IdRadius)), MinRadius, MaxRadius);
    // The text is written back before the comparison, so that unreadable or out-of-range input is
    // replaced in the field even when the radius stays the same.
    SetItemText(IdRadius, FormatRadius(value));
    if (value == m_fRadius)
        return;
    m_fRadius = value;
    // Brings weights and direction in line with the new radius at the same spot, without waiting
    // for a mouse move. During a stroke the next step does this anyway.
    if (m_Brush.tag != -1 && !m_bStroke && m_pWorkingMesh) {
        const float centre[3] = {m_Brush.x, m_Brush.y, m_Brush.z};
        float normal[3];
        ComputeBrush(m_Brush.tag, centre, normal);
        m_Brush.nx = normal[0];
        m_Brush.ny = normal[1];
        m_Brush.nz = normal[2];
    }
    RedrawView();
}

void CORVAMeshModellingIIIDlg::OnKillFocusDepth()
{
    // Unreadable text arrives as -1 and so becomes a depth of 0.
    const int value = std::clamp(ReadInt(GetItemText(IdDepth)), 0, MaxDepth);
    SetItemText(IdDepth, StrPrintf("%d", value));
    if (value == m_nDepth)
        return;
    m_nDepth = value;
    RedrawView();
}

void CORVAMeshModellingIIIDlg::ChangeRadius(float step)
{
    if ((m_fRadius < MinRadius && step < 0.0f) || (m_fRadius > MaxRadius && step > 0.0f))
        return;
    m_fRadius = std::clamp(m_fRadius + step, MinRadius, MaxRadius);
    SetItemText(IdRadius, FormatRadius(m_fRadius));
    if (m_Brush.tag != -1 && !m_bStroke && m_pWorkingMesh) {
        const float centre[3] = {m_Brush.x, m_Brush.y, m_Brush.z};
        float normal[3];
        ComputeBrush(m_Brush.tag, centre, normal);
        m_Brush.nx = normal[0];
        m_Brush.ny = normal[1];
        m_Brush.nz = normal[2];
        RedrawView();
    }
}

void CORVAMeshModellingIIIDlg::ChangeDepth(int step)
{
    m_nDepth = std::clamp(m_nDepth + step, 0, MaxDepth);
    SetItemText(IdDepth, StrPrintf("%d", m_nDepth));
    RedrawView();
}

bool CORVAMeshModellingIIIDlg::OnMouseWheel(int keyFlags, int delta, int, int)
{
    return OnViewMouseWheel(keyFlags, delta);
}

bool CORVAMeshModellingIIIDlg::OnViewMouseWheel(int keyFlags, int delta)
{
    if (m_nActive == -1)
        return false;
    if (keyFlags & MouseKeyShift) {
        // One wheel notch is a delta of 120 and changes the radius by 0.1; finer wheels with
        // smaller deltas change it proportionally.
        ChangeRadius(static_cast<float>(delta) / 1200.0f);
        return true;
    }
    if (keyFlags & MouseKeyControl) {
        // One notch of 120 changes the depth by 1.
        m_nDepth = std::clamp(static_cast<int>(static_cast<float>(m_nDepth) + static_cast<float>(delta) / 120.0f), 0,
                              MaxDepth);
        SetItemText(IdDepth, StrPrintf("%d", m_nDepth));
        RedrawView();
        return true;
    }
    // Without Shift or Ctrl the wheel is reported as not handled.
    return false;
}

// ---- keys and the close question -----------------------------------------------------------

void CORVAMeshModellingIIIDlg::OnKeyDown(int virtualKey, int, int) { OnViewKeyDown(virtualKey); }

void CORVAMeshModellingIIIDlg::OnViewKeyDown(int virtualKey)
{
    if (virtualKey == kKeyI || virtualKey == kKeyILower)
        ToggleInfo();
}

bool CORVAMeshModellingIIIDlg::PreTranslateKeyDown(int virtualKey)
{
    // Returning false leaves the key unconsumed, so typing in the fields still works.
    OnViewKeyDown(virtualKey);
    return false;
}

bool CORVAMeshModellingIIIDlg::CanClose(bool closing) { return CanCloseDocument(closing); }

bool CORVAMeshModellingIIIDlg::CanCloseDocument(bool closing)
{
    return parentTool ? parentTool->CanClose(closing) : true;
}

// ---- overlay -------------------------------------------------------------------------------

void CORVAMeshModellingIIIDlg::Draw()
{
    if (m_nActive != -1 && m_Brush.tag != -1)
        DrawBrush();
}

void CORVAMeshModellingIIIDlg::DrawBrush()
{
    if (m_BrushDisc.m_vPoints.size() != static_cast<size_t>(BrushDiscPoints))
        BuildBrushDisc();
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float down[3] = {0.0f, 0.0f, -1.0f};
    const float centre[3] = {m_Brush.x, m_Brush.y, m_Brush.z};
    const float normal[3] = {m_Brush.nx, m_Brush.ny, m_Brush.nz};
    float R[9], t[3];
    // The transform carries the disc's origin to the brush centre and its axis onto the brush
    // normal.
    m_pMathCore->ComputeAlignmentTransform(origin, centre, down, normal, R, t, false);
    // Saves the depth test and the depth mask, which are switched off so that the brush shows
    // through the surface and leaves no trace in the depth buffer. Blending and line width are not
    // in this group and are reset by hand below.
    glPushAttrib(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.5f, 1.0f, 0.5f, 0.13f);
    glBegin(GL_TRIANGLE_FAN);
    glNormal3f(normal[0], normal[1], normal[2]);
    // Runs one past the last point: the extra turn repeats rim point 1 and closes the fan.
    for (int i = 0; i <= BrushDiscPoints; ++i) {
        const CORVAPt& p = m_BrushDisc.m_vPoints[static_cast<size_t>(i == BrushDiscPoints ? 1 : i)];
        const float local[3] = {p.x * m_fRadius, p.y * m_fRadius, 0.0f};
        float world[3];
        m_pMathCore->TransformPoint(local, world, R, t);
        glVertex3f(world[0], world[1], world[2]);
    }
    glEnd();
    // The depth indicator: blue into the surface while removing, else red out of it.
    const bool removing = CurrentOperation() == -1;
    // The line shows the setting, not the real movement: a depth of 50 draws 2.5 long, while one
    // step moves at most 0.015.
    const float length = static_cast<float>(m_nDepth) / 20.0f * (removing ? -1.0f : 1.0f);
    glLineWidth(3.0f);
    if (removing)
        glColor4f(0.0f, 0.0f, 1.0f, 0.5f);
    else
        glColor4f(1.0f, 0.0f, 0.0f, 0.5f);
    glBegin(GL_LINES);
    glVertex3f(centre[0], centre[1], centre[2]);
    glVertex3f(centre[0] + normal[0] * length, centre[1] + normal[1] * length, centre[2] + normal[2] * length);
    glEnd();
    glLineWidth(1.0f);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glPopAttrib();
}

// ---- OK, Cancel and the end ----------------------------------------------------------------

void CORVAMeshModellingIIIDlg::OnOK()
{
    if (IsWindowDestroyed())
        return;
    // A stroke still running is ended in full, so that its timer stops and the brush tags are gone
    // before the mesh is finished.
    if (m_bStroke) {
        m_bStroke = 0;
        RestoreNavigation();
        EndStroke();
    }
    {
        orvena::platform::WaitCursor wait;
        if (m_pView)
            m_pView->SetCursorMode(2);
        SetStatus(kProcessingString, "Processing...");
        if (m_pWorkingMesh) {
            // Vertices no triangle uses any more are dropped first, so that they count neither for
            // the normals nor for the bounding box.
            m_pWorkingMesh->RemoveUnusedVertices();
            m_pWorkingMesh->UpdateNormals(false);
            m_pWorkingMesh->ComputeBoundingBox();
        }
        if (m_pView)
            m_pView->SetCursorMode(0);
        SetStatus(kReadyString, "Ready");
    }
    // Must be set before DestroyWindow, because PostNcDestroy reads it to choose between keeping
    // the result and cancelling the undo step.
    m_bAccepted = 1;
    if (m_pDoc && m_bInitialised) {
        m_pDoc->m_nToolUndoState = 1;
        m_pDoc->m_bChanged = 1;
        // Without a wizard there are no stage objects to delete.
        if (m_nWaxAdjustment && m_bModified && m_pDoc->m_pWorkflowDlg)
            m_pDoc->m_pWorkflowDlg->DeleteObjectsFromStage(3);
        m_pDoc->OnToolCommitted();
    }
    DestroyWindow();
}

void CORVAMeshModellingIIIDlg::OnCancel()
{
    if (IsWindowDestroyed())
        return;
    // The actual rollback happens in PostNcDestroy, so closing the window by another route without
    // OK has the same effect.
    m_bAccepted = 0;
    DestroyWindow();
}

void CORVAMeshModellingIIIDlg::PostNcDestroy()
{
    // Mouse, wheel and timer handlers test for -1 and do nothing from now on.
    m_nActive = -1;
    // A stroke cut off here is not recorded in the history; only the view's navigation and the
    // timer have to be put right.
    if (m_bStroke) {
        m_bStroke = 0;
        RestoreNavigation();
    }
    StopStrokeTimer();
    // The draw flags are reset while the pointer is still good; CancelStep below takes the working
    // mesh out of the document, after which the pointer is dropped.
    if (m_pWorkingMesh)
        m_pWorkingMesh->m_cDrawFlags = 0;
    if (!m_bAccepted && m_pDoc && m_bInitialised) {
        // The working mesh leaves and the source comes back.
        m_pDoc->m_Undo.CancelStep();
        m_pWorkingMesh = nullptr;
    }
    EndInteraction();
    if (m_pView)
        m_pView->EndInteractionMode(true);
    SetStatus(kReadyString, "Ready");
    if (m_pApp)
        m_pApp->SetStatusText("", 1);
    // The parent is told only after the document has its final state, accepted or rolled back.
    if (parentTool)
        parentTool->OnChildToolEnded(ToolKind, m_bAccepted);
    // The base class comes last, after the final use of any member.
    CInteractionDlg::PostNcDestroy();
}
