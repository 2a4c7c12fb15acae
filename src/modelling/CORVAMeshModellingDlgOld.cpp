// The older wax-layer modelling tool: set-up, fields and modes, the sphere
// stamps on the older grid, rebuilds, history, keep-out subtraction, OK,
// Cancel and the end of the tool.
#include "modelling/CORVAMeshModellingDlgOld.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "core/CORVAApp.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "core/NumericLocale.h"
#include "mesh/repair/CCastMeshHealing.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/CObjSphere.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"

namespace {

// Runs a wax brush that holds one shape twice, as a voxel volume and as a triangle mesh, and
// tracks which of the two is ahead. Set-up turns the modelled object into the volume, meshes it
// and puts that mesh into the document under an undo step. Brush steps then reach ApplyBrush,
// which either stamps spheres into the volume or fairs vertices of the mesh and notes the kind of
// step in m_nLastOperation. A change of mode and OK read that mark to bring the lagging
// representation up to date. OK and Cancel both end in PostNcDestroy, where m_bAccepted decides
// whether the undo step stays.
constexpr int kReadyString = 201;
constexpr int kProcessingString = 204;
constexpr int kDepthLabelString = 205;
constexpr int kThicknessLabelString = 206;
constexpr int kMmString = 218;
constexpr int kPercentString = 219;
constexpr int kIntensityLabelString = 220;
constexpr int kCalculatingString = 291;
constexpr int kFinalizeString = 293;
// The depth handed to the view when a cursor position is turned into the start point of the
// picking ray.
constexpr double kPickDepth = 0.1;

float Distance(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

}   // namespace

CORVAMeshModellingDlgOld::CORVAMeshModellingDlgOld() : CORVABrushEngine(EmptyTemplate, BrushGeneration::I)
{
    // No usable radius exists until OnInitDialog sets 1.5 mm.
    m_fRadius = -1.0f;
}

CORVAMeshModellingDlgOld::~CORVAMeshModellingDlgOld() = default;

void CORVAMeshModellingDlgOld::CheckRadio(int id)
{
    CToolWindow* window = GetWindow();
    if (!window)
        return;
    // Every button is written, not just the chosen one, so that exactly one of the four ends up
    // checked.
    for (int radio : {IdAddMaterial, IdRemoveMaterial, IdSmoothing, IdThickness})
        window->SetCheck(radio, radio == id ? 1 : 0);
}

// Makes the result mesh anew from m_Volume and passes on the mesher's status, 0 for success.
// Whatever was done to the mesh alone, such as smoothing, is lost, so such changes must be scanned
// into the volume beforehand.
int CORVAMeshModellingDlgOld::RemeshWholeVolume()
{
    CObjTriMesh& result = *m_pResultMesh;
    result.Clear();
    const int status = m_Volume.MeshDualMarchingCubes(result);
    // The box and the edge structure still describe the cleared triangles, so both are derived
    // again from the new ones.
    result.ComputeBoundingBox();
    result.RebuildMeshEdges();
    return status;
}

// Repairs the mesh in place. The volume is not touched: a caller that goes on working with voxels
// has to scan the healed mesh afterwards, as RebuildOnModeChange does.
void CORVAMeshModellingDlgOld::HealResultMesh()
{
    CCastMeshHealing healing;
    healing.HealMesh(*m_pResultMesh, 1, 1, HealingSmallParts);
    m_pResultMesh->ComputeBoundingBox();
    m_pResultMesh->RebuildMeshEdges();
}

// ---- set-up --------------------------------------------------------------------------------

bool CORVAMeshModellingDlgOld::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    orvena::platform::WaitCursor wait;
    m_fRadius = 1.5f;
    m_fDepth = 0.5f;
    m_nIntensity = 50;
    SetItemText(IdRadiusField, FormatMm(m_fRadius));
    SetItemText(IdDepthField, FormatMm(m_fDepth));
    if (CToolWindow* window = GetWindow()) {
        // No contact points here; the thickness mode is this tool's own.
        window->EnableControl(IdContactField, false);
        for (int id : {IdContactLabel, IdContactField, IdContactUnit})
            window->ShowControl(id, false);
        window->ShowControl(IdThickness, true);
    }
    // Without a mesh to model or a document the dialog opens idle. No undo step has begun and
    // m_bInitialised stays false, so PostNcDestroy has nothing to cancel.
    auto* modelled = dynamic_cast<CObjTriMesh*>(m_pModelledObject);
    if (!modelled || !m_pDoc)
        return true;
    // The step is opened before AddObject, so that the exchange of the modelled object for the
    // result belongs to it and Cancel can take it back.
    m_pDoc->m_Undo.BeginStep(GetText(kFinalizeString, "Finalize Basis"));
    m_bInitialised = true;
    auto* result = new CObjTriMesh;
    m_pResultMesh = result;
    m_pDoc->AddObject(modelled, result, 0);
    m_nSavedDisplayMode = result->GetDisplayMode();
    result->SetDisplayMode(ShadedMode);

    SetStatus(kCalculatingString, "Calculating volume...");
    // Serves as the movement threshold: in thickness mode the brush reacts once the pick has moved
    // at least one average edge length of the modelled object.
    m_fModelledEdgeLength = modelled->GetAverageEdgeLength();
    m_Volume.ScanConvertObject(modelled, CellSize);
    // The mesh on screen is the volume's own surface, not a copy of the modelled object, so both
    // representations agree from the first stroke on.
    RemeshWholeVolume();

    // Slot 0 holds the starting state and m_nHistorySlot names the slot to be written next. The
    // current state is therefore slot 1 - m_nHistorySlot, here 1 - 1 = 0.
    m_History[0] = *result;
    m_VolumeHistory[0] = m_Volume;
    m_nHistorySlot = 1;
    m_bHistoryValid = 1;
    RefreshPickMesh();
    // 0 means that mesh and volume agree, 1 that the last step changed the volume, 2 that it
    // changed only the mesh.
    m_nLastOperation = 0;

    m_KeepOut.clear();
    m_pDoc->GetObjects().CollectByName("RetentionOffset", m_KeepOut);
    // Adding material hands this copy to the volume along with the current state. It is taken here
    // and again whenever smoothing is scanned back, not after each stroke.
    m_ReferenceVolume = m_Volume;
    SetStatus(kReadyString, "Ready");

    // The engine shows the thickness results; this tool leaves them as they are.
    std::vector<CORVAObject*> thickness;
    m_pDoc->GetObjects().CollectByName("MinWallThicknessDone", thickness);
    std::vector<int32_t> visible;
    for (CORVAObject* o : thickness)
        visible.push_back(o->GetVisible());
    InitialiseEngine();
    for (size_t i = 0; i < thickness.size(); ++i)
        thickness[i]->SetVisible(visible[i]);
    // The mouse handlers work only while this is 0, so it is set once mesh, volume, history and
    // engine are all in place.
    m_nActive = 0;

    ShowBrushKeyHelp(true);
    m_pDoc->UpdateAllViews(1);
    EnableItem(IdStepBack, false);
    EnableItem(IdStepForward, false);
    CheckRadio(IdAddMaterial);
    // Checking the button does not set the mode, so the handler is called as well; it fills in the
    // labels and the depth field.
    OnAddMaterial();
    return true;
}

void CORVAMeshModellingDlgOld::OnCommand(int id, int notifyCode)
{
    switch (id) {
    case IdRadiusField:
        if (notifyCode == NotifyKillFocus)
            OnKillFocusRadius();
        break;
    case IdDepthField:
        if (notifyCode == NotifyKillFocus)
            OnKillFocusDepth();
        break;
    case IdAddMaterial:
        OnAddMaterial();
        break;
    case IdRemoveMaterial:
        OnRemoveMaterial();
        break;
    case IdSmoothing:
        OnSmoothing();
        break;
    case IdThickness:
        OnThickness();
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

// ---- fields and modes ----------------------------------------------------------------------

void CORVAMeshModellingDlgOld::OnKillFocusRadius()
{
    // The radius is held between one and 50 cells of the volume in use. As long as the volume is
    // empty its cell size says nothing, and the constant is used instead.
    const float cell = m_Volume.cellSize > 0.0f && m_Volume.GetNumVoxels() > 0 ? m_Volume.cellSize : CellSize;
    const float value = std::clamp(ReadFloatField(GetItemText(IdRadiusField)), cell, 50.0f * cell);
    SetItemText(IdRadiusField, FormatMm(value));
    // The sphere tool is not rebuilt here. ApplyVolumeTool compares the radii at the next step,
    // which also covers a radius changed in some other way.
    if (value != m_fRadius) {
        m_fRadius = value;
        RedrawBrush();
    }
}

void CORVAMeshModellingDlgOld::OnKillFocusDepth()
{
    // One field serves two values: a whole percentage from 0 to 100 while smoothing, a length in
    // millimetres otherwise. The mode decides which member receives the entry, so 150 typed while
    // smoothing becomes 100 and leaves the depth alone.
    if (m_nMode == ModeSmooth) {
        const int value = std::clamp(ReadIntField(GetItemText(IdDepthField)), 0, 100);
        SetItemText(IdDepthField, StrPrintf("%d", value));
        m_nIntensity = value;
        return;
    }
    const float value = ReadFloatField(GetItemText(IdDepthField));
    SetItemText(IdDepthField, FormatMm(value));
    m_fDepth = value;
}

// Relabels the shared value field, brings mesh and volume into step for the new mode and only then
// switches m_nMode. The field shows the stored value of the new mode, so intensity and depth each
// survive a change to the other.
void CORVAMeshModellingDlgOld::SetMode(int mode)
{
    if (mode == ModeSmooth) {
        SetItemText(IdValueLabel, GetText(kIntensityLabelString, "Intensity:"));
        SetItemText(IdUnitLabel, GetText(kPercentString, "%"));
        SetItemText(IdDepthField, StrPrintf("%d", m_nIntensity));
    } else {
        if (mode == ModeThickness)
            SetItemText(IdValueLabel, GetText(kThicknessLabelString, "Thickness:"));
        else
            SetItemText(IdValueLabel, GetText(kDepthLabelString, "Depth:"));
        SetItemText(IdUnitLabel, GetText(kMmString, "mm"));
        SetItemText(IdDepthField, FormatMm(m_fDepth));
    }
    // Before set-up has made a result mesh there is nothing to convert, and only labels and mode
    // change.
    if (m_pResultMesh)
        RebuildOnModeChange(mode);
    m_nMode = mode;
}

void CORVAMeshModellingDlgOld::OnAddMaterial() { SetMode(ModeAdd); }
void CORVAMeshModellingDlgOld::OnRemoveMaterial() { SetMode(ModeRemove); }
void CORVAMeshModellingDlgOld::OnSmoothing() { SetMode(ModeSmooth); }
void CORVAMeshModellingDlgOld::OnThickness() { SetMode(ModeThickness); }

// ---- rebuilds and history ------------------------------------------------------------------

void CORVAMeshModellingDlgOld::RebuildOnModeChange(int newMode)
{
    // The slot written last, that is, the one holding the present state. It is overwritten so that
    // a later step back and forward returns to the converted shape.
    const int current = 1 - m_nHistorySlot;
    if (newMode != ModeSmooth && m_nLastOperation == 2) {
        orvena::platform::WaitCursor wait;
        SetStatus(kCalculatingString, "Calculating volume...");
        // Healing comes before the scan, so that the volume is made from the repaired surface. The
        // mesh is then made from the volume again, which keeps the two equal.
        HealResultMesh();
        m_Volume.ScanConvertObject(m_pResultMesh, CellSize);
        RemeshWholeVolume();
        m_VolumeHistory[current] = m_Volume;
        m_History[current] = *m_pResultMesh;
        // The other slot still dates from before the conversion, so its mesh and volume may
        // differ. RestoreHistorySlot must convert it once instead of copying both.
        m_bHistoryValid = 0;
        RefreshPickMesh();
        m_nLastOperation = 0;
        // Later additions must start from a reference that contains the smoothing.
        m_ReferenceVolume = m_Volume;
        SetStatus(kReadyString, "Ready");
    } else if (newMode == ModeSmooth && m_nLastOperation == 1) {
        orvena::platform::WaitCursor wait;
        RemeshWholeVolume();
        m_History[current] = *m_pResultMesh;
        m_bHistoryValid = 0;
        RefreshPickMesh();
        m_nLastOperation = 0;
    }
}

// The base class stores its part of the state; the volume is added here so that a restore can
// bring back both representations without a scan.
void CORVAMeshModellingDlgOld::StoreHistorySlot(int slot)
{
    CORVABrushEngine::StoreHistorySlot(slot);
    m_VolumeHistory[slot] = m_Volume;
}

// Returns to a stored state. With valid slots the mesh and the volume are simply copied back;
// after a conversion only one of them is taken and the other is computed from it.
void CORVAMeshModellingDlgOld::RestoreHistorySlot(int slot)
{
    if (m_bHistoryValid) {
        *m_pResultMesh = m_History[slot];
        m_pResultMesh->RebuildMeshEdges();
        m_Volume = m_VolumeHistory[slot];
        return;
    }
    // The slot dates from before the mode change. In smoothing mode the steps before were material
    // steps, so the stored volume leads; in a material mode they were smoothing steps, so the
    // stored mesh leads and is healed and scanned.
    if (m_nMode == ModeSmooth) {
        m_Volume = m_VolumeHistory[slot];
        SetStatus(kProcessingString, "Processing...");
        RemeshWholeVolume();
    } else {
        SetStatus(kCalculatingString, "Calculating volume...");
        *m_pResultMesh = m_History[slot];
        m_pResultMesh->RebuildMeshEdges();
        HealResultMesh();
        m_Volume.ScanConvertObject(m_pResultMesh, CellSize);
        RemeshWholeVolume();
    }
    SetStatus(kReadyString, "Ready");
    m_bHistoryValid = 1;
}

// ---- the brush -----------------------------------------------------------------------------

void CORVAMeshModellingDlgOld::OnMouseMove(int x, int y, int flags)
{
    if (m_nMode != ModeThickness) {
        CORVABrushEngine::OnMouseMove(x, y, flags);
        return;
    }
    if (m_nActive != 0 || !m_pView || !m_pPickMesh)
        return;
    // A button held without Shift belongs to the view's navigation. The brush is hidden, and the
    // previous point is dropped so that no stroke is joined across the gap.
    if (!(flags & MouseKeyShift) && (flags & (MouseKeyLeft | MouseKeyRight))) {
        m_BrushPoint.tag = -1;
        m_PreviousPoint.tag = -1;
        RedrawBrush();
        return;
    }
    float d[3];
    m_pView->GetViewDirection(d);
    // The ray runs against the view direction, while the brush axis below keeps the direction
    // itself.
    const float r[3] = {-d[0], -d[1], -d[2]};
    int triangle = -1;
    float hit[3];
    float c[3];
    if (m_pFixedModel && m_pFixedModel->GetNumTriangles() > 0 && m_pView->ClientToWorld(x, y, kPickDepth, c)) {
        // The search grid is asked for with the fixed model's average edge length as its cell
        // size.
        if (CORVAMeshGrid* grid = m_pFixedModel->GetMeshGrid(m_pFixedModel->GetAverageEdgeLength()))
            grid->IntersectRay(c, r, triangle, hit, nullptr);
    }
    if (triangle < 0) {
        // Over empty space the redraw happens only on the move that leaves the model, not on each
        // further one.
        if (m_BrushPoint.tag != -1) {
            m_BrushPoint.tag = -1;
            m_PreviousPoint.tag = -1;
            RedrawBrush();
        }
        return;
    }
    if (Distance(hit, m_fLastPick) < GetMovementThreshold())
        return;
    std::copy_n(hit, 3, m_fLastPick);
    m_BrushPoint.x = hit[0];
    m_BrushPoint.y = hit[1];
    m_BrushPoint.z = hit[2];
    m_BrushPoint.nx = d[0];
    m_BrushPoint.ny = d[1];
    m_BrushPoint.nz = d[2];
    // A triangle of the fixed model: the axis is the view direction.
    m_BrushPoint.tag = triangle;
    // The tag now counts triangles of the fixed model. With the flag cleared, ApplyBrush takes the
    // stored direction as the axis and does not look the tag up for one.
    m_bTriangleAxis = 0;
    // A stroke changed the volume; a hover only moved the brush.
    if (m_bStroke) {
        ApplyBrush();
        RedrawView();
    } else {
        RedrawBrush();
    }
}

// Starts a stroke only with Shift held, a visible brush and no stroke running. The history buttons
// are disabled, because a step back in the middle of a stroke would exchange the mesh and volume
// being worked on.
void CORVAMeshModellingDlgOld::OnLButtonDown(int, int, int flags)
{
    if (m_nActive != 0 || m_BrushPoint.tag == -1 || m_bStroke || !(flags & MouseKeyShift))
        return;
    m_bStroke = 1;
    EnableItem(IdStepBack, false);
    EnableItem(IdStepForward, false);
    if (m_pView) {
        // The view's mode is remembered before it is switched off, so that dragging moves the
        // brush and not the camera.
        m_nSavedNavigationMode = m_pView->GetNavigationMode();
        m_pView->SetNavigationMode(CORVAView::NavNothing);
    }
    // Without this the first step would draw a row of spheres from the end of the last stroke to
    // the new position.
    m_PreviousPoint.tag = -1;
    ApplyBrush();
}

int CORVAMeshModellingDlgOld::ApplyBrush()
{
    if (m_BrushPoint.tag == -1 || !m_pResultMesh)
        return 0;
    if (m_nMode == ModeSmooth) {
        SelectSmoothingVertices(m_Region);
        if (!m_Region.empty()) {
            CORVASmoother smoother;
            // The smoother takes a fraction: an intensity of 50 is passed as 0.5.
            smoother.FairVertices(*m_pResultMesh, m_Region, static_cast<float>(m_nIntensity) / 100.0f);
        }
        m_nLastOperation = 2;
        return 0;
    }
    const float centre[3] = {m_BrushPoint.x, m_BrushPoint.y, m_BrushPoint.z};
    float axis[3] = {m_BrushPoint.nx, m_BrushPoint.ny, m_BrushPoint.nz};
    if (m_bTriangleAxis == 1)
        ComputeBrushAxis(m_BrushPoint.tag, axis);
    ApplyVolumeTool(centre, axis);
    m_nLastOperation = 1;
    return 0;
}

void CORVAMeshModellingDlgOld::SelectSmoothingVertices(std::vector<int32_t>& region)
{
    region.clear();
    if (!m_pPickMesh || m_BrushPoint.tag < 0 || m_BrushPoint.tag >= m_pPickMesh->GetNumTriangles())
        return;
    const std::vector<int32_t>& visited = FloodDiscTriangles();
    const float d[3] = {m_BrushPoint.nx, m_BrushPoint.ny, m_BrushPoint.nz};
    // Neighbouring triangles share corners, so the marks keep a vertex from entering the region
    // twice.
    std::vector<uint8_t> marked(m_pPickMesh->m_vPoints.size(), 0);
    for (int32_t t : visited) {
        const CORVAMeshTri& tri = m_pPickMesh->m_vTriangles[static_cast<size_t>(t)];
        for (int k = 0; k < 3; ++k) {
            const int32_t v = tri.Corner(k);
            const CORVAPt& p = m_pPickMesh->m_vPoints[static_cast<size_t>(v)];
            // Vertices whose normal points away from the brush direction are left out, which
            // spares the far side of a thin wall. A normal exactly at right angles still counts.
            if (!marked[static_cast<size_t>(v)] && p.nx * d[0] + p.ny * d[1] + p.nz * d[2] >= 0.0f) {
                marked[static_cast<size_t>(v)] = 1;
                region.push_back(v);
            }
        }
    }
    std::sort(region.begin(), region.end());
}

void CORVAMeshModellingDlgOld::BuildSphereTool()
{
    const float cell = CellSize;
    CObjSphere sphere(0);
    sphere.SetCenter(0.0f, 0.0f, 0.0f);
    sphere.SetRadius(m_fRadius);
    // The box is one cell larger than the sphere on each side, so that the surface lies inside the
    // scanned grid and not on its border.
    const float e = m_fRadius + cell;
    sphere.SetBoundingBox(-e, e, -e, e, -e, e);
    m_ToolVolume.ScanConvertObject(&sphere, cell);
    m_fToolRadius = m_fRadius;
}

// Places the sphere so that it reaches m_fDepth beyond the picked surface, fills the way from the
// last position with further spheres and lets the volume update the mesh along with itself.
int CORVAMeshModellingDlgOld::ApplyVolumeTool(const float* centre, const float* axis)
{
    const int watch = m_pMonitor ? m_pMonitor->StartTimer() : 0;
    const float cell = CellSize;
    // The spacing of the spheres: a tenth of the radius, 0.15 mm at 1.5 mm, but never finer than a
    // cell, below which the grid gains nothing.
    const float step = std::max(0.1f * m_fRadius, cell);
    int status;
    {
        ScopedLoggingOff quiet(m_pMonitor);
        // m_fToolRadius starts at -1, so the first step always builds the sphere; later ones reuse
        // it until the radius changes by more than the tolerance.
        if (std::fabs(m_fRadius - m_fToolRadius) > ToolRadiusTolerance)
            BuildSphereTool();
        // With radius 1.5 and depth 0.5, adding gives l = -1: the centre sinks 1 mm and the sphere
        // stands 0.5 mm above the surface. Removing gives l = 1: the centre is raised by 1 mm and
        // the sphere dips in by 0.5 mm.
        const float l = m_nMode == ModeRemove ? m_fRadius - m_fDepth : m_fDepth - m_fRadius;
        const float end[3] = {centre[0] + l * axis[0], centre[1] + l * axis[1], centre[2] + l * axis[2]};
        m_ToolPositions.Clear();
        const float previous[3] = {m_PreviousPoint.x, m_PreviousPoint.y, m_PreviousPoint.z};
        const float distance = Distance(previous, end);
        if (m_PreviousPoint.tag == -1 || distance < step) {
            CORVAPt p;
            p.x = end[0];
            p.y = end[1];
            p.z = end[2];
            m_ToolPositions.AddPoint(p);
        } else {
            // Rounding up keeps the gaps at or below the step. A distance of 0.4 at step 0.15
            // gives n = 3 and gaps of about 0.133.
            const int n = static_cast<int>(std::ceil(distance / step));
            // Counting starts at 1 because position 0 was stamped by the step before; i = n lands
            // exactly on the end point.
            for (int i = 1; i <= n; ++i) {
                const float f = static_cast<float>(i) / static_cast<float>(n);
                CORVAPt p;
                p.x = previous[0] + f * (end[0] - previous[0]);
                p.y = previous[1] + f * (end[1] - previous[1]);
                p.z = previous[2] + f * (end[2] - previous[2]);
                m_ToolPositions.AddPoint(p);
            }
        }
        if (m_nMode == ModeRemove) {
            const CORVAExtMCGridOld unprotected;
            status = m_Volume.SubtractAlongCurveAndUpdateMesh(m_ToolVolume, m_ToolPositions, unprotected, m_WorkVolume,
                                                              *m_pResultMesh);
        } else {
            status = m_Volume.UniteAlongCurveAndUpdateMesh(m_ReferenceVolume, m_ToolVolume, m_ToolPositions,
                                                           m_WorkVolume, axis, *m_pResultMesh);
        }
    }
    if (status == 0) {
        // The list holds at least one position on either path. What is remembered is the centre of
        // the sphere, not the picked surface point, and tag 0 merely marks it as set. After a
        // failure it stays, so the next step covers the missed stretch.
        const CORVAPt& last = m_ToolPositions.m_vPoints.back();
        m_PreviousPoint.x = last.x;
        m_PreviousPoint.y = last.y;
        m_PreviousPoint.z = last.z;
        m_PreviousPoint.tag = 0;
        m_pResultMesh->ComputeBoundingBox();
        if (m_pMonitor) {
            m_pMonitor->StopTimer(watch, "MODELLING");
            m_pMonitor->Log("\n");
        }
    } else if (m_pMonitor) {
        m_pMonitor->Log("Operation failed!\n");
    }
    return 0;
}

// ---- finishing -----------------------------------------------------------------------------

int CORVAMeshModellingDlgOld::SubtractKeepOutObjects()
{
    // The fixed model is appended to m_KeepOut itself and stays there after the call.
    if (m_pFixedModel)
        m_KeepOut.push_back(m_pFixedModel);
    const int n = static_cast<int>(m_KeepOut.size());
    std::vector<std::unique_ptr<CORVAExtMCGridOld>> grids;
    // The grids are created before the parallel loop, so that each worker only fills its own and
    // the vector does not grow meanwhile.
    for (int i = 0; i < n; ++i)
        grids.push_back(std::make_unique<CORVAExtMCGridOld>());
    // The keep-out objects are scanned at the volume's own cell size so that the grids can be
    // combined.
    const float cell = m_Volume.cellSize;
    {
        // The workers' lines go to the log file only.
        ScopedEchoOff echo(m_pMonitor);
#pragma omp parallel for schedule(static) num_threads(orvena::objects::MeshLoopThreads(static_cast <size_t>(n), 1))
        for (int i = 0; i < n; ++i)
            grids[static_cast<size_t>(i)]->ScanConvertObject(m_KeepOut[static_cast<size_t>(i)], cell);
    }
    // Combining runs one grid after the other, because each call changes the same m_Volume. The
    // first failure ends the work before the mesh is made anew.
    for (const auto& grid : grids)
        if (m_Volume.CombineGrid(0, 0, 0, *grid) != 0)
            return -1;
    return RemeshWholeVolume() == 0 ? 0 : -1;
}

void CORVAMeshModellingDlgOld::OnOK()
{
    if (IsWindowDestroyed())
        return;
    {
        orvena::platform::WaitCursor wait;
        if (m_pView)
            m_pView->SetCursorMode(2);
        SetStatus(kProcessingString, "Processing...");
        if (m_pResultMesh) {
            if (m_pFixedModel) {
                // The subtraction works on the volume and replaces the mesh, so smoothing that
                // exists only in the mesh has to be scanned in first or it would vanish.
                if (m_nLastOperation == 2) {
                    HealResultMesh();
                    m_Volume.ScanConvertObject(m_pResultMesh, CellSize);
                }
                SubtractKeepOutObjects();
            } else if (m_nLastOperation == 1) {
                RemeshWholeVolume();
            }
            m_pResultMesh->UpdateNormals(false);
            m_pResultMesh->SetDisplayMode(m_nSavedDisplayMode);
            HealResultMesh();
        }
        if (m_pView)
            m_pView->SetCursorMode(0);
        SetStatus(kReadyString, "Ready");
    }
    // Set before DestroyWindow, since PostNcDestroy reads it to decide whether to cancel the undo
    // step.
    m_bAccepted = 1;
    m_nActive = -1;
    if (m_pDoc && m_pResultMesh) {
        m_pDoc->m_bChanged = 1;
        m_pDoc->OnToolCommitted();
    }
    DestroyWindow();
}

void CORVAMeshModellingDlgOld::OnCancel()
{
    if (IsWindowDestroyed())
        return;
    m_nActive = -1;
    m_bAccepted = 0;
    DestroyWindow();
}

void CORVAMeshModellingDlgOld::PostNcDestroy()
{
    m_nActive = -1;
    // Any end without OK counts as Cancel, because m_bAccepted starts at 0. The result mesh
    // belongs to the cancelled step, so the pointer is cleared before the remaining clean-up.
    if (!m_bAccepted && m_bInitialised && m_pDoc) {
        m_pDoc->m_Undo.CancelStep();
        m_pResultMesh = nullptr;
    }
    RestoreCompanionObjects();
    EndInteraction();
    if (m_pView)
        m_pView->EndInteractionMode(true);
    // The base class comes last; no member is used after it.
    CInteractionDlg::PostNcDestroy();
}
