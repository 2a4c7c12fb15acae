// The wax-layer tool of the tray wizard: set-up, fields, radio buttons, host
// commands, the surface brush, OK, Cancel and the end of the tool.
#include "modelling/CORVAMeshModellingIIDlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/CORVAApp.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAString.h"
#include "core/NumericLocale.h"
#include "modelling/CModellingToolHost.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAWorkflowState.h"
#include "platform/Services.h"

namespace {

// Works directly on the vertices of a copy of the modelled mesh, without a voxel volume, so a
// change of mode needs no rebuild. The dialog's controls and the host's commands lead to the same
// handlers, which keep fields, labels and mode in step. A material step selects the swept
// vertices, raises or lowers them with a soft edge and smooths them once; weights kept per vertex
// stop a stroke from piling up beyond its depth. The host is told about ended strokes and radius
// changes, and when the window goes it receives the outcome after an unaccepted undo step has been
// cancelled.
constexpr int kReadyString = 201;
constexpr int kProcessingString = 204;
constexpr int kDepthLabelString = 205;
constexpr int kMmString = 218;
constexpr int kPercentString = 219;
constexpr int kIntensityLabelString = 220;
constexpr int kFinalizeString = 293;
constexpr int kCloseRefusedString = 393;
constexpr int kAdjustString = 408;

}   // namespace

CORVAMeshModellingIIDlg::CORVAMeshModellingIIDlg() : CORVABrushEngine(TemplateId, BrushGeneration::II)
{
    // Marks that no result mesh exists yet; set-up changes it to 0.
    m_nLastOperation = -1;
}

CORVAMeshModellingIIDlg::~CORVAMeshModellingIIDlg() = default;

// Null when there is no parent tool or when it is of another kind, so each caller tests the result
// before use.
CModellingToolHost* CORVAMeshModellingIIDlg::Host() const { return dynamic_cast<CModellingToolHost*>(parentTool); }

void CORVAMeshModellingIIDlg::CheckRadio(int id)
{
    CToolWindow* window = GetWindow();
    if (!window)
        return;
    for (int radio : {IdAddMaterial, IdRemoveMaterial, IdSmoothing})
        window->SetCheck(radio, radio == id ? 1 : 0);
}

// ---- set-up --------------------------------------------------------------------------------

bool CORVAMeshModellingIIDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    m_bInitialised = true;
    Reposition();
    // The state is -1 while the tool is open; OnOK sets it to 1.
    if (m_pDoc)
        m_pDoc->m_nToolUndoState = -1;
    orvena::platform::WaitCursor wait;

    SetItemText(IdRadiusField, FormatMm(m_fRadius));
    SetItemText(IdDepthField, FormatMm(m_fDepth));

    auto* modelled = dynamic_cast<CObjTriMesh*>(m_pModelledObject);
    // The name alone chooses the text: "MergedTray" gives "Finalize Basis", any other object
    // "Adjust Wax Layer".
    const bool finalize = m_pModelledObject && m_pModelledObject->GetName() == "MergedTray";
    const std::string label = finalize ? GetText(kFinalizeString, "Finalize Basis")
                                       : GetText(kAdjustString, "Adjust Wax Layer");
    if (m_pDoc)
        m_pDoc->m_Undo.BeginStep(label);
    if (CToolWindow* window = GetWindow())
        window->SetCaption(label);

    // The brush edits a copy, so the modelled object stays as it was for Cancel. If the object is
    // no triangle mesh, the result starts empty.
    auto* result = new CObjTriMesh;
    if (modelled)
        *result = *modelled;
    // Displacing and smoothing find the neighbours of a vertex through these edges.
    result->RebuildMeshEdges();
    m_pResultMesh = result;
    if (m_pDoc) {
        // From here on the document owns the result mesh; the tool keeps a plain pointer to it.
        m_pDoc->AddObject(modelled, result, 0);
    } else {
        // Without a document nothing would own it; the tool cannot work.
        delete result;
        m_pResultMesh = nullptr;
        return true;
    }
    m_nSavedDisplayMode = result->GetDisplayMode();
    result->SetDisplayMode(ShadedMode);

    // The starting state goes to slot 0 and the next one to slot 1.
    m_History[0] = *result;
    m_nHistorySlot = 1;
    m_bHistoryValid = 1;
    RefreshPickMesh();
    m_nLastOperation = 0;
    // One weight per vertex records how much of the full depth the running stroke has already
    // given it; 0 means untouched.
    m_DisplacementWeights.assign(static_cast<size_t>(result->GetNumPoints()), 0.0f);

    SetStatus(kReadyString, "Ready");
    InitialiseEngine();
    m_nActive = 0;

    ShowBrushKeyHelp(false);

    m_pDoc->UpdateAllViews(1);
    EnableItem(IdStepBack, false);
    EnableItem(IdStepForward, false);
    CheckRadio(IdSmoothing);
    // The radio button shows the mode but does not set it, so the handler is called too. This tool
    // opens in smoothing mode.
    OnSmoothing();
    return true;
}

// The window keeps its size at the view's lower left corner; the headless
// window (the wizard keeps it hidden) has no place to take.
void CORVAMeshModellingIIDlg::Reposition() {}

// ---- settings and host commands ------------------------------------------------------------

void CORVAMeshModellingIIDlg::GetSettings(std::vector<std::string>& texts, std::vector<int>& values) const
{
    const CToolWindow* window = GetWindow();
    texts.push_back(GetItemText(IdRadiusField));
    texts.push_back(GetItemText(IdDepthField));
    texts.push_back(GetItemText(IdValueLabel));
    texts.push_back(GetItemText(IdUnitLabel));
    // Smoothing is the answer when neither material button is checked and also when there is no
    // window.
    int mode = 2;
    if (window && window->GetCheck(IdAddMaterial) == 1)
        mode = 0;
    else if (window && window->GetCheck(IdRemoveMaterial) == 1)
        mode = 1;
    values.push_back(mode);
    values.push_back(IsItemEnabled(IdStepBack) ? 1 : 0);
    values.push_back(IsItemEnabled(IdStepForward) ? 1 : 0);
}

// Drives the tool from outside as if its own controls had been used. The radio buttons are set
// explicitly because the mode handlers do not touch them.
void CORVAMeshModellingIIDlg::OnHostCommand(int code, const std::string& text)
{
    switch (code) {
    case HostOk:
        OnOK();
        break;
    case HostCancel:
        OnCancel();
        break;
    case HostAddMaterial:
        CheckRadio(IdAddMaterial);
        OnAddMaterial();
        break;
    case HostRemoveMaterial:
        CheckRadio(IdRemoveMaterial);
        OnRemoveMaterial();
        break;
    case HostSmoothing:
        CheckRadio(IdSmoothing);
        OnSmoothing();
        break;
    case HostStepBack:
        OnStepBack();
        break;
    case HostStepForward:
        OnStepForward();
        break;
    case HostRadiusText:
        // The text takes the same way as typed input: into the field first, then through the
        // validation, which reads the field, limits the value and writes it back.
        SetItemText(IdRadiusField, text);
        OnRadiusKillFocus();
        break;
    case HostDepthText:
        SetItemText(IdDepthField, text);
        OnDepthKillFocus();
        break;
    default:
        break;
    }
}

void CORVAMeshModellingIIDlg::OnWizardMessage(int code, void* pointer)
{
    // The pointer has to be null or point to a std::string, as the cast cannot check it. Null
    // becomes an empty text, which suits the commands that carry none.
    const auto* text = static_cast<const std::string*>(pointer);
    OnHostCommand(code, text ? *text : std::string());
}

void CORVAMeshModellingIIDlg::OnCommand(int id, int notifyCode)
{
    switch (id) {
    case IdRadiusField:
        if (notifyCode == NotifyKillFocus)
            OnRadiusKillFocus();
        break;
    case IdDepthField:
        if (notifyCode == NotifyKillFocus)
            OnDepthKillFocus();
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

// ---- fields and radio buttons --------------------------------------------------------------

void CORVAMeshModellingIIDlg::OnRadiusKillFocus()
{
    // The limited value is written back even if it equals the old radius, so the field never keeps
    // an entry that is not in use.
    const float value = std::clamp(ReadFloatField(GetItemText(IdRadiusField)), MinRadius, MaxRadius);
    SetItemText(IdRadiusField, FormatMm(value));
    if (value != m_fRadius) {
        m_fRadius = value;
        RedrawBrush();
    }
}

void CORVAMeshModellingIIDlg::OnDepthKillFocus()
{
    // The field holds a percentage while smoothing and a depth otherwise; the mode picks the
    // member, so neither entry overwrites the other.
    if (m_nMode == ModeSmooth) {
        const int value = std::clamp(ReadIntField(GetItemText(IdDepthField)), MinIntensity, MaxIntensity);
        SetItemText(IdDepthField, StrPrintf("%d", value));
        m_nIntensity = value;
        return;
    }
    // The depth may not exceed the radius: at radius 1.5 an entry of 2.0 becomes 1.5. The lower
    // limit is applied last and therefore wins over the radius.
    const float value = std::max(std::min(ReadFloatField(GetItemText(IdDepthField)), m_fRadius), MinDepth);
    SetItemText(IdDepthField, FormatMm(value));
    m_fDepth = value;
}

void CORVAMeshModellingIIDlg::SetMaterialMode(int mode)
{
    // All modes edit the same mesh, so a switch only sets the mode, swaps the labels and shows the
    // stored value that belongs to it.
    m_nMode = mode;
    if (mode == ModeSmooth) {
        SetItemText(IdValueLabel, GetText(kIntensityLabelString, "Intensity:"));
        SetItemText(IdUnitLabel, GetText(kPercentString, "%"));
        SetItemText(IdDepthField, StrPrintf("%d", m_nIntensity));
    } else {
        SetItemText(IdValueLabel, GetText(kDepthLabelString, "Depth:"));
        SetItemText(IdUnitLabel, GetText(kMmString, "mm"));
        SetItemText(IdDepthField, FormatMm(m_fDepth));
    }
}

void CORVAMeshModellingIIDlg::OnAddMaterial() { SetMaterialMode(ModeAdd); }
void CORVAMeshModellingIIDlg::OnRemoveMaterial() { SetMaterialMode(ModeRemove); }
void CORVAMeshModellingIIDlg::OnSmoothing() { SetMaterialMode(ModeSmooth); }

// ---- the material step ---------------------------------------------------------------------

int CORVAMeshModellingIIDlg::ApplySurfaceBrush(const float* centre, const float* axis)
{
    SelectSweptVertices(m_Region);
    // Adding moves along the axis, removing against it.
    const float h = m_nMode == ModeAdd ? m_fDepth : -m_fDepth;
    // Called for an empty region as well, because it also moves m_PreviousPoint on. Otherwise the
    // next step would sweep from an outdated position.
    DisplaceVertices(*m_pResultMesh, m_Region, m_fRadius, h, centre, axis);
    if (m_Region.empty())
        return 1;
    // These pointers lead into the mesh's point array and hold only as long as that array is not
    // resized.
    m_RegionPointers.clear();
    for (int32_t v : m_Region)
        m_RegionPointers.push_back(&m_pResultMesh->m_vPoints[static_cast<size_t>(v)]);
    SmoothRegionOnce(*m_pResultMesh, m_Region);
    return 0;
}

// Moves each vertex along n by h times a weight that falls off with its distance from the swept
// path. The path is the segment from the previous brush point to p, seen along n.
void CORVAMeshModellingIIDlg::DisplaceVertices(CObjTriMesh& mesh, const std::vector<int32_t>& region, float r, float h,
                                               const float* p, const float* n)
{
    float R[9], t[3];
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    // Moves the brush centre to the origin and turns the axis n onto z, so that distances across
    // the brush become plain distances in the xy plane.
    m_pMathCore->ComputeAlignmentTransform(p, origin, n, up, R, t, false);
    const auto apply = [this, &R, &t](const float* in, float* out) { m_pMathCore->TransformPoint(in, out, R, t); };
    float q[3];
    // The address of x is read as three consecutive floats, so x, y and z must stay adjacent in
    // the point type.
    apply(&m_PreviousPoint.x, q);
    q[2] = 0.0f;
    // The weights must match the mesh vertex for vertex; added entries start at 0.
    if (m_DisplacementWeights.size() != mesh.m_vPoints.size())
        m_DisplacementWeights.resize(mesh.m_vPoints.size(), 0.0f);
    // Within a fifth of the radius the full depth applies.
    const float inner = r / 5.0f;
    for (int32_t v : region) {
        float u[3];
        // Distances use the pick mesh while the displacement goes to the result mesh, so an index
        // must name the same vertex in both.
        apply(&m_pPickMesh->m_vPoints[static_cast<size_t>(v)].x, u);
        // Dropping z measures the distance across the axis only; the height of a vertex above or
        // below the brush plane does not weaken the effect.
        u[2] = 0.0f;
        float param, closest[3];
        const float s =
            static_cast<float>(std::sqrt(m_pMathCore->SquaredDistancePointSegment(u, origin, q, &param, closest)));
        const float tt = std::clamp((s - inner) / (r - inner), 0.0f, 1.0f);
        // A smooth step from 1 at the inner circle to 0 at the rim, level at both ends so that no
        // crease forms. With r = 1.5 the inner radius is 0.3; a vertex at s = 0.9 gets tt = 0.5
        // and w = 0.25 - 0.75 + 1 = 0.5.
        const float w = 2.0f * tt * tt * tt - 3.0f * tt * tt + 1.0f;
        float& g = m_DisplacementWeights[static_cast<size_t>(v)];
        // Only the excess over the weight already reached is applied. With h = 0.5, a step of w =
        // 0.5 moves the vertex 0.25 mm and a later one of 0.8 adds 0.15, 0.4 in all. Passing over
        // a spot repeatedly thus never exceeds h within a stroke; OnStrokeEnding resets the
        // weights.
        if (w > g) {
            CORVAPt& pt = mesh.m_vPoints[static_cast<size_t>(v)];
            const float move = (w - g) * h;
            pt.x += move * n[0];
            pt.y += move * n[1];
            pt.z += move * n[2];
            g = w;
        }
    }
    if (!region.empty()) {
        mesh.EnsureMeshEdges();
        mesh.UpdateVertexNormals(region);
    }
    m_PreviousPoint = m_BrushPoint;
}

// Moves each vertex of the region to the mean of its direct neighbours, once, then renews the
// normals around it. Neighbours outside the region count but do not move, which ties the patch to
// its surroundings.
void CORVAMeshModellingIIDlg::SmoothRegionOnce(CObjTriMesh& mesh, const std::vector<int32_t>& region)
{
    mesh.EnsureMeshEdges();
    CORVAMeshEdges* edges = mesh.GetMeshEdges();
    // New positions are collected here and written only after the loop. Writing them at once would
    // make the outcome depend on the order of the vertices.
    std::vector<float> moved(3 * region.size());
    std::vector<int32_t> neighbours;
    for (size_t i = 0; i < region.size(); ++i) {
        const int32_t v = region[i];
        CORVAMeshTri* const* list = nullptr;
        const int count = edges->GetVertexTriangleList(v, list);
        neighbours.clear();
        for (int k = 0; k < count; ++k)
            for (int c = 0; c < 3; ++c)
                if (const int32_t w = list[k]->Corner(c); w != v)
                    neighbours.push_back(w);
        // Two triangles that share an edge both report its far vertex. Removing the repeats gives
        // each neighbour the same weight in the mean.
        std::sort(neighbours.begin(), neighbours.end());
        neighbours.erase(std::unique(neighbours.begin(), neighbours.end()), neighbours.end());
        const CORVAPt& own = mesh.m_vPoints[static_cast<size_t>(v)];
        // A vertex without triangles keeps its place; this also avoids dividing by zero below.
        if (neighbours.empty()) {
            moved[3 * i] = own.x;
            moved[3 * i + 1] = own.y;
            moved[3 * i + 2] = own.z;
            continue;
        }
        float sx = 0.0f, sy = 0.0f, sz = 0.0f;
        for (int32_t w : neighbours) {
            const CORVAPt& q = mesh.m_vPoints[static_cast<size_t>(w)];
            sx += q.x;
            sy += q.y;
            sz += q.z;
        }
        const float c = static_cast<float>(neighbours.size());
        moved[3 * i] = sx / c;
        moved[3 * i + 1] = sy / c;
        moved[3 * i + 2] = sz / c;
    }
    for (size_t i = 0; i < region.size(); ++i) {
        CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(region[i])];
        p.x = moved[3 * i];
        p.y = moved[3 * i + 1];
        p.z = moved[3 * i + 2];
    }
    // Normals of the triangles around the moved vertices, then of every corner of them.
    std::vector<int32_t> triangles;
    // A moved vertex tilts each triangle around it, including those that reach outside the region.
    for (int32_t v : region) {
        CORVAMeshTri* const* list = nullptr;
        const int count = edges->GetVertexTriangleList(v, list);
        for (int k = 0; k < count; ++k)
            triangles.push_back(mesh.GetTriangleIndex(list[k]));
    }
    // Triangles between moved vertices were collected several times; each needs its normal
    // computed once.
    std::sort(triangles.begin(), triangles.end());
    triangles.erase(std::unique(triangles.begin(), triangles.end()), triangles.end());
    std::vector<int32_t> corners;
    for (int32_t t : triangles) {
        CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        float nrm[3];
        mesh.ComputeTriangleNormalAt(t, nrm);
        tri.nx = nrm[0];
        tri.ny = nrm[1];
        tri.nz = nrm[2];
        for (int c = 0; c < 3; ++c)
            corners.push_back(tri.Corner(c));
    }
    std::sort(corners.begin(), corners.end());
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    // This second pass waits until all triangle normals are written, so that no vertex normal is
    // formed while some of them are still old.
    for (int32_t v : corners) {
        float nrm[3];
        mesh.ComputeVertexNormalAt(v, nrm);
        CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
        p.nx = nrm[0];
        p.ny = nrm[1];
        p.nz = nrm[2];
    }
    // The search grid was built from the old positions and is dropped.
    mesh.DeleteMeshGrid();
}

// ---- strokes and wheel ---------------------------------------------------------------------

void CORVAMeshModellingIIDlg::OnStrokeEnding() { m_DisplacementWeights.assign(m_pResultMesh->m_vPoints.size(), 0.0f); }

void CORVAMeshModellingIIDlg::OnStrokeEnded()
{
    if (CModellingToolHost* host = Host())
        host->ShowModellingToolState();
}

// The wheel changes the radius without a host command, so the host has to be prompted to refresh
// its display.
void CORVAMeshModellingIIDlg::OnWheelRadiusChanged()
{
    if (CModellingToolHost* host = Host())
        host->ShowModellingToolState();
}

bool CORVAMeshModellingIIDlg::OnMouseDrag(int, int, int flags)
{
    if (flags & MouseKeyMiddle)
        return m_bHover == 0;
    return true;
}

bool CORVAMeshModellingIIDlg::CanClose(bool closing)
{
    // A running workflow dialog decides in this tool's place. Without one, closing is refused with
    // a message for as long as the tool is open.
    if (m_pDoc && m_pDoc->m_pWorkflowDlg)
        return m_pDoc->m_pWorkflowDlg->CanClose(closing);
    orvena::platform::Ui().Message(
        GetText(kCloseRefusedString, "Please abort the current operartion before exiting the application!"));
    return false;
}

// ---- OK, Cancel and the end ----------------------------------------------------------------

void CORVAMeshModellingIIDlg::OnOK()
{
    if (IsWindowDestroyed())
        return;
    {
        orvena::platform::WaitCursor wait;
        if (m_pView)
            m_pView->SetCursorMode(2);
        SetStatus(kProcessingString, "Processing...");
        if (m_pResultMesh) {
            // The brush steps renewed normals only locally; the finished mesh gets them all anew.
            m_pResultMesh->UpdateNormals(false);
            m_pResultMesh->SetDisplayMode(m_nSavedDisplayMode);
        }
        if (m_pView)
            m_pView->SetCursorMode(0);
        SetStatus(kReadyString, "Ready");
    }
    // Must precede DestroyWindow, because PostNcDestroy cancels the undo step when this is not
    // set.
    m_bAccepted = 1;
    if (m_pDoc)
        m_pDoc->m_nToolUndoState = 1;
    // The progress is saved after the mesh is finished and marked accepted, and before the window
    // is destroyed.
    if (CModellingToolHost* host = Host())
        host->AutosaveProgress(0);
    DestroyWindow();
}

void CORVAMeshModellingIIDlg::OnCancel()
{
    if (IsWindowDestroyed())
        return;
    m_nActive = -1;
    m_bAccepted = 0;
    DestroyWindow();
}

void CORVAMeshModellingIIDlg::PostNcDestroy()
{
    m_nActive = -1;
    // The hover timer is stopped first, so that it cannot act on a tool being taken apart.
    StopHoverTimer();
    if (!m_bAccepted && m_pDoc && m_bInitialised) {
        m_pDoc->m_Undo.CancelStep();
        // The result mesh goes with the cancelled step, so the clean-up below must not find a
        // pointer to it.
        m_pResultMesh = nullptr;
    }
    EndInteraction();
    RestoreCompanionObjects();
    if (m_pView)
        m_pView->EndInteractionMode(true);
    SetStatus(kReadyString, "Ready");
    if (m_pApp)
        m_pApp->SetStatusText("", 1);
    // The parent hears of the end only after the undo step, the interaction and the view have been
    // settled, and learns from m_bAccepted whether the result was kept.
    if (parentTool)
        parentTool->OnChildToolEnded(CModellingToolHost::WaxLayerToolCode, m_bAccepted);
    CInteractionDlg::PostNcDestroy();
}
