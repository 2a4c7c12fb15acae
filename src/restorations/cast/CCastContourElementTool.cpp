/*
 * Drives an element that is rebuilt from a contour, from the first curve to the closing of the
 * tool. The curve tool reports to OnChildToolUpdate while the user draws and to OnCurveToolClosed
 * at its end; both lead to the derived tool's OnCurveChanged, and EnterEditing then hands the
 * contour to the control-point editor. From there mouse moves change `contour`, copy it to the
 * document's line and rebuild the element. The flag `editing` gates drawing, mouse, deletion and
 * the antagonist switch, so `contour` has to be filled before it is set. A stored element skips
 * the curve tool and enters editing directly.
 */
#include "restorations/cast/CCastContourElementTool.h"

#include <GL/gl.h>

#include "analysis/curves/CPreplineDlg.h"
#include "core/CORVAApp.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/Services.h"

namespace {

// In average edge lengths of the model: with edges of 0.2 on average the grid is asked for with 3
// * 0.2 = 0.6.
constexpr float kModelGridEdges = 3.0f;
constexpr uint32_t kContourColour = 0x00FFFF;
constexpr int kPolylineDisplayMode = 5;

}   // namespace

CCastContourElementTool::CCastContourElementTool(int templateId) : CCastElementTool(templateId) {}

CCastContourElementTool::~CCastContourElementTool() = default;

// An empty list, or a first object that is no triangle mesh, leaves `model` null, and OnDefine
// then does nothing.
void CCastContourElementTool::TakeModel()
{
    model = objects.empty() ? nullptr : dynamic_cast<CObjTriMesh*>(objects.front());
    if (model) {
        model->ComputeBoundingBox();
        model->GetMeshGrid(kModelGridEdges * model->GetAverageEdgeLength());
    }
}

// `initNew` has no such check behind it: it must leave the tool alive, because the hints and views
// are updated right after it.
bool CCastContourElementTool::OpenElement(const std::function<void()>& initNew, const std::function<void()>& initEdit)
{
    if (GetElementToEdit()) {
        // A refusal ends the tool: nothing of it may be touched afterwards.
        const std::weak_ptr<char> life = LifeToken();
        initEdit();
        // The token is tested first, since IsWindowDestroyed is itself a call on the tool and is
        // allowed only while the tool exists.
        if (life.expired() || IsWindowDestroyed())
            return false;
    } else {
        initNew();
    }
    SetModeHints();
    UpdateViews();
    return true;
}

void CCastContourElementTool::StartNewElement(int labelId, const char* label, const std::string& name,
                                              float transparency)
{
    AddElementInProgress(new CObjTriMesh, labelId, label, name, transparency);
    // Stays null when there is no document, because AddElementInProgress then deletes the mesh it
    // was given.
    if (m_pElement) {
        m_pElement->SetColor(ElementColour);
        m_pElement->m_cDrawFlags = 0;
    }
    EnableItem(IdOk, false);
    EnableItem(IdAdjust, false);
    if (CToolWindow* window = GetWindow()) {
        window->ShowControl(IdAdjust, false);
        window->ShowControl(IdAdjustLabel, false);
    }
    clearance.LookUp(m_pDoc);
}

void CCastContourElementTool::ResumeStoredElement(const CObjTriMesh& stored, const CObjPtCloud& storedContour,
                                                  int labelId, const char* label, const std::string& name,
                                                  float transparency)
{
    // The contour comes first: AddContourObject and EnterEditing below both read it. The element
    // is not rebuilt here but continues with a copy of its stored mesh.
    contour.m_vPoints = storedContour.m_vPoints;
    contour.ComputeBoundingBox();
    auto* element = new CObjTriMesh;
    *element = stored;
    AddElementInProgress(element, labelId, label, name, transparency);
    // The work goes on through m_pElement, not `element`, which is already deleted if there was no
    // document. The in-progress colour just set is replaced by the final one.
    if (m_pElement) {
        m_pElement->SetColor(ElementColour);
        m_pElement->m_cDrawFlags = 0;
        m_pElement->ComputeBoundingBox();
    }
    clearance.LookUp(m_pDoc);
    AddContourObject();
    EnterEditing();
}

// Example: a solid curve of 40 points needs exactly 40 stored angles; 39 or 41 refuse the edit, as
// does a contour of one point.
bool CCastContourElementTool::AcceptStored(bool sound, const CObjPtCloud& storedContour,
                                           const std::vector<float>& storedAngles, const CObjPtCloud& solidCurve)
{
    if (sound && storedContour.GetNumPoints() >= 2 && storedAngles.size() == solidCurve.m_vPoints.size())
        return true;
    // Set before RefuseEditing, which destroys the window: ClosingSteps reads the flag, and the
    // tool may be gone when the call returns.
    m_bRefused = true;
    RefuseEditing();
    return false;
}

void CCastContourElementTool::TakeAdjustSelection(int32_t& adjust, int lastItem)
{
    CToolWindow* window = GetWindow();
    if (!window)
        return;
    const int selected = window->GetCurrentItem(IdAdjust);
    // With `lastItem` 2 the indices 0, 1 and 2 are taken; a negative index or 3 leaves `adjust` as
    // it was.
    if (selected >= 0 && selected <= lastItem)
        adjust = selected;
    window->FocusView();
}

void CCastContourElementTool::OnButtonClicked(int id)
{
    if (id == IdDefine)
        OnDefine();
    else if (id == IdOk)
        OnOK();
    else if (id == IdCancel)
        OnCancel();
}

// The document's line has its own points, so later edits of `contour` don't reach it by
// themselves; OnMouseMove copies them over, finding the line by its name.
void CCastContourElementTool::AddContourObject()
{
    if (!m_pDoc)
        return;
    auto* line = new CObjPtCloud;
    line->m_vPoints = contour.m_vPoints;
    line->ComputeBoundingBox();
    m_pDoc->AddObject(nullptr, line, 0);
    line->SetName(ContourName);
    line->SetStatus("Defined");
    line->SetColor(kContourColour);
    line->SetDisplayMode(kPolylineDisplayMode);
    line->SetPointSize(3.0f);
    line->m_cDrawFlags = 4;
}

void CCastContourElementTool::EnterEditing()
{
    EnableItem(IdDefine, false);
    if (CToolWindow* window = GetWindow()) {
        window->ShowControl(IdDefine, false);
        window->ShowControl(IdAdjust, true);
        window->ShowControl(IdAdjustLabel, true);
    }
    EnableItem(IdAdjust, true);
    EnableItem(IdOk, true);
    // The editor gets the address of the member `contour`, so edits change the tool's own points
    // in place.
    editor.Attach(&contour, model, 0);
    editor.SetCurve(&contour, 1);
    // Set before OnEditingEntered, so an override already sees the editing state, and before
    // SetModeHints, which reads it.
    editing = true;
    OnEditingEntered();
    SetModeHints();
}

// Builds the list anew from `editing` and the clearance mode, so it has to be called after either
// of them changes.
void CCastContourElementTool::SetModeHints()
{
    keyHelp.clear();
    if (clearance.IsOn())
        keyHelp.push_back(CCastAntagonistClearance::Text(m_pApp, CCastAntagonistClearance::HelpEnterString));
    if (editing)
        clearance.AppendToggleHelp(m_pApp, keyHelp);
}

void CCastContourElementTool::ElementChanged()
{
    if (m_pElement) {
        // The grid was built for the old triangles. It goes first, and the box is recomputed
        // before the clearances are measured on the new shape.
        m_pElement->DeleteMeshGrid();
        m_pElement->ComputeBoundingBox();
        clearance.Update(m_pElement);
    }
    UpdateViews();
}

// Without changes no question appears. Any answer other than No counts as consent.
bool CCastContourElementTool::ConfirmDiscard(bool changed)
{
    if (!changed)
        return true;
    return orvena::platform::Ui().Message(Text(DiscardQuestionString,
                                               "All changes will be lost.\nDo you really want to continue?"),
                                          orvena::platform::MsgButtons::YesNo) != orvena::platform::MsgResult::No;
}

void CCastContourElementTool::ClosingSteps()
{
    // After a refusal RefuseEditing has already unlocked the edited element, so the curve deletion
    // and the display mode change are skipped. The antagonist is restored in both cases.
    if (!m_bRefused)
        CloseElementTool({ContourName});
    clearance.RestoreAntagonist();
    UpdateViews();
}

// ---- the contour from the curve tool ------------------------------------------------------------

void CCastContourElementTool::OnDefine()
{
    if (editing || !model)
        return;
    ShowWindow(false);
    auto* curveTool = new CPreplineDlg;
    curveTool->SetCurveType(ContourCurveType);
    // The parent and the object list are set before Create, so the curve tool has its target for
    // reports and its model from the start. No pointer to it is kept here.
    curveTool->parentTool = this;
    curveTool->m_bOpenAllowed = 1;
    curveTool->SetObjectList({model});
    curveTool->Create(CurveToolTemplate);
    curveTool->ShowWindow();
}

void CCastContourElementTool::OnChildToolUpdate(void* pointer, int /*index*/)
{
    // A cast from void* is unchecked: the sender must pass a CObjPtCloud pointer, not one to
    // another class or base.
    OnCurveChanged(static_cast<CObjPtCloud*>(pointer), -1);
}

void CCastContourElementTool::OnChildToolEnded(int code, int result) { OnCurveToolClosed(code, result); }

void CCastContourElementTool::ReattachToViews()
{
    if (m_pDoc && m_pDoc->GetViewSet())
        m_pDoc->GetViewSet()->SetInteractionElement(this);
    if (m_pDoc)
        m_pDoc->m_nBusy = 1;
    savedBusyFlag = 0;
    pickMode = PickModeNone;
    attached = 1;
}

// The views are attached again whatever the outcome. A line of fewer than two points is treated
// like a cancelled one.
void CCastContourElementTool::OnCurveToolClosed(int /*curveType*/, int accepted)
{
    ReattachToViews();
    CObjPtCloud* line = nullptr;
    if (accepted && m_pDoc)
        line = dynamic_cast<CObjPtCloud*>(m_pDoc->GetObjects().FindByName(ContourName));
    if (line && line->GetNumPoints() >= 2) {
        // A curve read from a file reaches the document without a change report.
        OnCurveChanged(line, -1);
        EnterEditing();
    } else if (m_pElement) {
        // The reports during drawing may have left a preview behind, so contour, mesh and grid are
        // emptied together. `editing` stays false, which keeps Define usable.
        contour.m_vPoints.clear();
        m_pElement->Clear();
        m_pElement->DeleteMeshGrid();
    }
    UpdateViews();
    if (CToolWindow* window = GetWindow())
        window->DockTopRight(m_pView);
    ShowWindow(true);
    if (CToolWindow* window = GetWindow())
        window->FocusView();
}

// ---- drawing and the mouse ----------------------------------------------------------------------

void CCastContourElementTool::Draw()
{
    if (!editing)
        return;
    // Saves the enable flags and the lighting state, which includes the colour material settings,
    // so that the rest of the scene is drawn as before.
    glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT);
    // Chosen before GL_COLOR_MATERIAL is enabled: enabling first would let the current colour
    // overwrite the material under the previous mode.
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    editor.DrawControlPoints();
    glPopAttrib();
}

void CCastContourElementTool::DrawLate()
{
    if (editing)
        clearance.DrawReadout(PaintingView());
}

void CCastContourElementTool::OnMouseMove(int x, int y, int flags)
{
    if (!editing)
        return;
    // Cleared first, so that no point counts as under the cursor during a drag or while a button
    // is held.
    selectedPoint = -1;
    // A result of 0 means that a drag took the move. The document's line is brought up to date
    // before the rebuild, and no picking follows.
    if (editor.DragControlPoint(x, y, flags) == 0) {
        if (CORVAObject* line = m_pDoc ? m_pDoc->GetObjects().FindByName(ContourName) : nullptr)
            if (auto* cloud = dynamic_cast<CObjPtCloud*>(line)) {
                cloud->m_vPoints = contour.m_vPoints;
                cloud->ComputeBoundingBox();
            }
        OnCurveChanged(nullptr, 0);
        return;
    }
    if ((flags & (MouseKeyLeft | MouseKeyRight)) != 0)
        return;
    if (clearance.IsOn()) {
        float origin[3], towardsEye[3];
        if (m_pElement && PickRay(x, y, origin, towardsEye))
            clearance.UpdateReadout(*m_pElement, origin, towardsEye);
        // In clearance mode the views are redrawn at every move without a button, since the
        // readout follows the cursor.
        selectedPoint = editor.PickPoint(x, y, 0);
        UpdateViews();
        return;
    }
    selectedPoint = editor.PickPoint(x, y, 1);
}

// The position is not needed: the editor acts on the point it selected during earlier mouse moves.
// A negative result starts no drag.
void CCastContourElementTool::OnLButtonDown(int /*x*/, int /*y*/, int /*flags*/)
{
    if (editing && editor.AddSelectedControlPoint() >= 0)
        editor.BeginDrag();
}

void CCastContourElementTool::OnLButtonUp(int /*x*/, int /*y*/, int /*flags*/)
{
    // The editor is given the contour again after a finished drag, so that it goes on from the
    // moved points.
    if (editing && editor.EndDrag() == 0)
        editor.SetCurve(&contour, 1);
}

// ---- keys and the clearance -------------------------------------------------------------------

void CCastContourElementTool::DeleteControlPoint()
{
    if (editing)
        editor.DeleteSelectedControlPoint();
}

// Page Up, Page Down and Delete return true even when nothing could be changed, so they never
// reach the panel's own handling.
bool CCastContourElementTool::HandleContourKey(int virtualKey)
{
    switch (virtualKey) {
    case KeyPageUp:
        ChangeSmoothing(-1);
        return true;
    case KeyPageDown:
        ChangeSmoothing(1);
        return true;
    case KeyDelete:
        DeleteControlPoint();
        return true;
    default:
        // Enter and A.
        return clearance.HandleKey(virtualKey, *this);
    }
}

bool CCastContourElementTool::PreTranslateKey(int virtualKey)
{
    // Then I.
    return HandleContourKey(virtualKey) || CCastElementTool::PreTranslateKey(virtualKey);
}

void CCastContourElementTool::OnKeyDown(int virtualKey, int repeatCount, int keyFlags)
{
    if (!PreTranslateKey(virtualKey))
        CInteractionDlg::OnKeyDown(virtualKey, repeatCount, keyFlags);
}

void CCastContourElementTool::ToggleAntagonist()
{
    // A refused switch leaves status, hints and views alone.
    if (!editing || !clearance.Toggle(m_pElement))
        return;
    if (clearance.IsOn())
        SetStatus(CCastAntagonistClearance::GuidanceString,
                  CCastAntagonistClearance::Text(nullptr, CCastAntagonistClearance::GuidanceString).c_str(), 1);
    else
        SetStatus(-1, "", 1);
    OnClearanceModeChanged();
    SetModeHints();
    UpdateViews();
}

void CCastContourElementTool::CycleAntagonistDisplay()
{
    if (clearance.CycleAntagonistDisplay())
        UpdateViews();
}
