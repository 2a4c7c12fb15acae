/*
 * Runs the window and the 3D-view interaction of the rim tool, while the geometry calls rebuild
 * the preview it draws. Input from the tool's own controls, the wizard panel and the mouse wheel
 * ends in the same members, after which the rim is rebuilt and the views redrawn. OnInitDialog
 * must find the base mesh and the rim curve before it sets the valid flag that drawing, mouse
 * moves and the wheel depend on. Finishing builds the solid, trims it at the tray and closes the
 * window; the teardown then reports to the parent tool whether the result was accepted.
 */
#include "tray/wizard/CKerbixBiteRimDlg.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "analysis/curves/CPreplineDlg.h"
#include "core/CORVAApp.h"
#include "core/CORVAString.h"
#include "core/NumericLocale.h"
#include "core/Vec3.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAWorkflowState.h"
#include "platform/Services.h"
#include "tray/core/CORVAKerbixCore.h"
#include "tray/wizard/CKerbixWizardDlg.h"

using orvena::core::Copy3;
using orvena::core::Dot3;
using orvena::core::Sub3;

namespace {

constexpr int kReadyString = 201;
constexpr int kProcessingString = 204;
constexpr int kRangeString = 307;
constexpr int kCloseRefusedString = 393;
constexpr int kConeString = 465;
constexpr int kTShapedString = 466;
constexpr int kGuidanceString = 61242;
constexpr const char* kRimCurveName = "BiteRimCurve";
constexpr const char* kPlaneName = "OccPlane";
constexpr const char* kElementName = "Attachment";
constexpr const char* kNoGoName = "NoGoArea";
constexpr uint32_t kElementColour = 0xFFE2A6;
constexpr int kElementDisplayMode = 11;
constexpr int kCurveType = 19;
constexpr int kHandBackCode = 29;
constexpr int kWheelTimerMs = 1000;
constexpr float kWheelUnitsPerMm = 1200.0f;
constexpr int kKeyControl = 17;
constexpr int kKeyDelete = 46;
constexpr int kHandlePixels = 10;
constexpr int kArrowPixels = 3;
constexpr int kToleranceStepPixels = 10;
constexpr double kPickDepth = 0.1;

// The wizard's mirrors of the tool's fields.
constexpr int kMirrorDistance = 1941;
constexpr int kMirrorLeftWidth = 1947;
constexpr int kMirrorFrontWidth = 1950;
constexpr int kMirrorRightWidth = 1953;
constexpr int kMirrorLeftDecrease = 1959;
constexpr int kMirrorRightDecrease = 1960;
constexpr int kMirrorNotchSwitch = 1961;
constexpr int kMirrorNotchType = 1963;

// Three decimals are all a field keeps, so a value read back from its text can differ slightly
// from the float that was written.
std::string FormatValue(float value) { return NumericLocale::Format("%.3f", static_cast<double>(value)); }

// "%f" as the fields are read; false for a text that is no number ("nan"
// included, which would pass every range test).
bool ReadValue(const std::string& text, float& value)
{
    return NumericLocale::ParseFloat(text, value) && !std::isnan(value);
}

// Sends one normal per triangle, so the preview is flat shaded. glVertex3fv reads three
// consecutive floats, which requires x, y and z to lie next to each other in a mesh point.
void EmitMesh(const CObjTriMesh& mesh)
{
    glBegin(GL_TRIANGLES);
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        glNormal3f(t.nx, t.ny, t.nz);
        for (const int32_t v : {t.i0, t.i1, t.i2})
            glVertex3fv(&mesh.m_vPoints[static_cast<size_t>(v)].x);
    }
    glEnd();
}

// A lit cone over the circle of `radius` around `base`, its apex at `tip`.
void EmitCone(const float* base, const float* tip, float radius)
{
    float axis[3];
    Sub3(tip, base, axis);
    const float length = std::sqrt(Dot3(axis, axis));
    // A base and tip that coincide give no direction; returning here avoids the division by zero
    // below.
    if (length <= 0.0f)
        return;
    for (float& v : axis)
        v /= length;
    // Two unit vectors across the axis.
    const float helper[3] = {std::fabs(axis[0]) < 0.9f ? 1.0f : 0.0f, std::fabs(axis[0]) < 0.9f ? 0.0f : 1.0f, 0.0f};
    float u[3], w[3];
    orvena::core::Cross3(axis, helper, u);
    const float ul = std::sqrt(Dot3(u, u));
    for (float& v : u)
        v /= ul;
    orvena::core::Cross3(axis, u, w);
    constexpr int steps = 24;
    glBegin(GL_TRIANGLE_FAN);
    glNormal3fv(axis);
    glVertex3fv(tip);
    // The loop includes j = steps, which repeats the first rim point and closes the fan: one apex
    // and 25 rim vertices for 24 triangles.
    for (int j = 0; j <= steps; ++j) {
        const float a = 2.0f * 3.14159265f * static_cast<float>(j) / steps;
        float p[3], n[3];
        for (int k = 0; k < 3; ++k) {
            const float radial = std::cos(a) * u[k] + std::sin(a) * w[k];
            p[k] = base[k] + radius * radial;
            // Perpendicular to the slanted side: the side runs along length·axis - radius·radial,
            // and its dot product with this vector is zero. For a radius of 4 and a length of 8
            // the normal leans 8 outwards for every 4 along the axis.
            n[k] = length * radial + radius * axis[k];
        }
        glNormal3fv(n);
        glVertex3fv(p);
    }
    glEnd();
}

}   // namespace

CKerbixBiteRimDlg::CKerbixBiteRimDlg() : CStepToolDlg(Template) {}

CKerbixBiteRimDlg::~CKerbixBiteRimDlg() = default;

void CKerbixBiteRimDlg::RegisterBiteRimTool()
{
    CPreplineDlg::SetFollowUpTool(kCurveType, [](CPreplineDlg& curveTool) {
        auto* tool = new CKerbixBiteRimDlg;
        // The object list goes in before Create because OnInitDialog takes the base mesh from the
        // first object. The caller is passed on as well, so that the wizard's mirrors and the
        // final hand-back reach it rather than the curve tool.
        tool->SetObjectList(curveTool.GetObjectList());
        tool->parentTool = curveTool.parentTool;
        tool->Create(Template);
        if (auto* wizard = dynamic_cast<CKerbixWizardDlg*>(tool->parentTool))
            wizard->ShowOcclusalRimPanel();
        return true;
    });
}

// ---- small helpers -------------------------------------------------------------------------

const CKerbixBiteRimDlg::Field* CKerbixBiteRimDlg::FindField(int id)
{
    static const Field fields[] = {
        {IdOcclusalDistance, kMirrorDistance, MinOcclusalDistance, MaxOcclusalDistance,
         &CKerbixBiteRimDlg::m_fOcclusalDistance},
        {IdLeftWidth, kMirrorLeftWidth, MinWidth, MaxWidth, &CKerbixBiteRimDlg::m_fLeftWidth},
        {IdFrontWidth, kMirrorFrontWidth, MinWidth, MaxWidth, &CKerbixBiteRimDlg::m_fFrontWidth},
        {IdRightWidth, kMirrorRightWidth, MinWidth, MaxWidth, &CKerbixBiteRimDlg::m_fRightWidth},
    };
    for (const Field& field : fields)
        if (field.id == id)
            return &field;
    return nullptr;
}

// Writes to whichever of the two windows exists, so the tool's field and the wizard's panel keep
// showing the same number. Call it after the member has changed, or to put the old value back over
// a rejected text.
void CKerbixBiteRimDlg::ShowValue(const Field& field)
{
    const std::string text = FormatValue(this->*field.member);
    if (CToolWindow* window = GetWindow())
        window->SetItemText(field.id, text);
    if (CToolWindow* wizard = parentTool ? parentTool->GetWindow() : nullptr)
        wizard->SetItemText(field.mirror, text);
}

// ---- the dialog ----------------------------------------------------------------------------

bool CKerbixBiteRimDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    Reposition();
    if (m_pApp)
        m_pApp->SetStatusText(Text(kGuidanceString,
                                   "Wheel over a handle to change the width, Ctrl + wheel the height; OK to finish"),
                              1);
    CToolWindow* window = GetWindow();
    window->ResetContent(IdNotchType);
    window->AddItem(IdNotchType, Text(kConeString, "Cone"), 0);
    window->AddItem(IdNotchType, Text(kTShapedString, "T-Shaped"), 1);

    const CORVASettings* s = m_pApp ? &m_pApp->m_Settings : nullptr;
    // Any nonzero setting loads the stored values, while OnFinishRim writes them back only for the
    // value 1.
    if (s && s->m_nStoreDimensions != 0) {
        window->SetItemText(IdOcclusalDistance, FormatValue(s->m_fBiteRimOccDistance));
        window->SetItemText(IdFrontWidth, FormatValue(s->m_fBiteRimFrontWidth));
        window->SetItemText(IdLeftWidth, FormatValue(s->m_fBiteRimLeftWidth));
        window->SetItemText(IdRightWidth, FormatValue(s->m_fBiteRimRightWidth));
        window->SetItemText(IdNotchDistance, FormatValue(s->m_fBiteRimNotchDistance));
        window->SetCheck(IdLeftDecrease, s->m_nBiteRimLeftDecrease ? 1 : 0);
        window->SetCheck(IdRightDecrease, s->m_nBiteRimRightDecrease ? 1 : 0);
        window->SetCurrentItem(IdNotchType, s->m_nBiteRimNotchType);
    } else {
        window->SetItemText(IdOcclusalDistance, FormatValue(0.0f));
        window->SetItemText(IdFrontWidth, FormatValue(5.0f));
        window->SetItemText(IdLeftWidth, FormatValue(10.0f));
        window->SetItemText(IdRightWidth, FormatValue(10.0f));
        window->SetItemText(IdNotchDistance, FormatValue(10.0f));
        window->SetCheck(IdLeftDecrease, 1);
        window->SetCheck(IdRightDecrease, 1);
        window->SetCurrentItem(IdNotchType, 0);
    }
    // The members are taken from the texts just written, so they start out equal to what the
    // fields show, rounding included. ValidateField then sees no change when a field merely loses
    // focus.
    ReadValue(window->GetItemText(IdOcclusalDistance), m_fOcclusalDistance);
    ReadValue(window->GetItemText(IdFrontWidth), m_fFrontWidth);
    ReadValue(window->GetItemText(IdLeftWidth), m_fLeftWidth);
    ReadValue(window->GetItemText(IdRightWidth), m_fRightWidth);
    ReadValue(window->GetItemText(IdNotchDistance), m_fNotchDistance);
    // A negative distance means that notches are off. A stored -10 shows as "10.000" with the
    // switch unticked and both notch controls disabled, while the member stays at -10 until the
    // switch flips it.
    const bool notches = !(m_fNotchDistance < 0.0f);
    if (!notches)
        window->SetItemText(IdNotchDistance, FormatValue(-m_fNotchDistance));
    window->EnableControl(IdNotchDistance, notches);
    window->EnableControl(IdNotchType, notches);
    window->SetCheck(IdNotchSwitch, notches ? 1 : 0);

    m_pBaseMesh = objects.empty() ? nullptr : dynamic_cast<CObjTriMesh*>(objects.front());
    m_pRimCurve = m_pDoc ? dynamic_cast<CObjPtCloud*>(m_pDoc->GetObjects().FindByName(kRimCurveName)) : nullptr;
    const auto* plane = m_pDoc ? dynamic_cast<CObjTriMesh*>(m_pDoc->GetObjects().FindByName(kPlaneName)) : nullptr;
    // The plane's first vertex supplies both a point and the normal. Without a usable plane the
    // members keep their defaults, the origin and the z axis.
    if (plane && plane->GetNumPoints() > 0) {
        Copy3(&plane->m_vPoints[0].x, m_fOcclusalPlanePoint);
        Copy3(&plane->m_vPoints[0].nx, m_fOcclusalNormal);
    }
    // The window still opens without a mesh or curve, but the valid flag stays 0: nothing is
    // drawn, mouse moves and the wheel are ignored, and OnFinishRim returns -1.
    if (!m_pBaseMesh || !m_pRimCurve)
        return true;
    // The value -1 marks an edge length not yet computed. It has to be there before the next call,
    // which passes it as the grid's argument.
    if (m_pBaseMesh->m_fAverageEdgeLength == -1.0f)
        m_pBaseMesh->ComputeAverageEdgeLength();
    m_pBaseMesh->GetMeshGrid(m_pBaseMesh->GetAverageEdgeLength());

    // Shifts the occlusal plane along its normal: with the normal (0, 0, 1), a plane point at z =
    // 12 and a distance of 3, the rim plane passes through z = 15. This must precede FindBasePoint
    // and InitRim, which both work relative to the rim plane.
    for (int k = 0; k < 3; ++k)
        m_fRimPlanePoint[k] = m_fOcclusalPlanePoint[k] + m_fOcclusalDistance * m_fOcclusalNormal[k];
    FindBasePoint();
    InitRim();
    // Set only after the first preview exists, because Draw and the mouse handlers take this flag
    // as leave to use the rim.
    m_cRimValid = 1;
    RedrawAllViews();
    return true;
}

// The base class's handler is not called: OnFinishRim destroys the window itself on success, and a
// failure leaves it open for another try.
void CKerbixBiteRimDlg::OnOK() { OnFinishRim(); }

void CKerbixBiteRimDlg::OnCommand(int id, int notifyCode)
{
    // Editing takes effect when the field loses focus, not at each keystroke. Focus loss of a
    // control without a table row goes on to the base class.
    if (notifyCode == NotifyKillFocus && FindField(id)) {
        ValidateField(id);
        return;
    }
    if (notifyCode != NotifyClicked) {
        CInteractionDlg::OnCommand(id, notifyCode);
        return;
    }
    if (id == IdLeftDecrease || id == IdRightDecrease) {
        RebuildRim();
        RedrawAllViews();
    } else if (id == IdNotchSwitch) {
        OnNotchSwitch();
    } else {
        CInteractionDlg::OnCommand(id, notifyCode);
    }
}

// Also serves the wizard's texts, which HandleToolCommand first copies into the field. For
// example, "25" as front width brings up the message with 1.000 and 20.000, and the field and its
// mirror return to the old width.
void CKerbixBiteRimDlg::ValidateField(int id)
{
    const Field* field = FindField(id);
    CToolWindow* window = GetWindow();
    if (!field || !window)
        return;
    float value = 0.0f;
    const bool parsed = ReadValue(window->GetItemText(id), value);
    float& current = this->*field->member;
    // Leaving a field unchanged must not cost a rebuild.
    if (parsed && value == current)
        return;
    if (!parsed || value < field->low || value > field->high) {
        orvena::platform::Ui().Message(
            NumericLocale::Format(Text(kRangeString, "Please enter a value between %.3f and %.3f").c_str(),
                                  static_cast<double>(field->low), static_cast<double>(field->high)));
        ShowValue(*field);
        return;
    }
    current = value;
    // The curve has to lie in the new rim plane before RebuildRim resamples it; the widths leave
    // the curve where it is.
    if (id == IdOcclusalDistance)
        MoveCurveToRimPlane();
    RebuildRim();
    RedrawAllViews();
}

void CKerbixBiteRimDlg::OnNotchSwitch()
{
    CToolWindow* window = GetWindow();
    if (!window)
        return;
    const bool on = window->GetCheck(IdNotchSwitch) == 1;
    window->EnableControl(IdNotchDistance, on);
    window->EnableControl(IdNotchType, on);
    // The sign is flipped, not set from the check box, so this must run exactly once per change of
    // the switch. The magnitude survives switching off and on: 10 becomes -10 and then 10 again.
    m_fNotchDistance = -m_fNotchDistance;
}

void CKerbixBiteRimDlg::HandleToolCommand(int code, const std::string& text)
{
    CToolWindow* window = GetWindow();
    const CToolWindow* wizard = parentTool ? parentTool->GetWindow() : nullptr;
    if (!window)
        return;
    // Indexed by code - 2, so the order must follow the wizard's codes. Code 4 with "6.5" picks
    // entry 2, the front width, and ValidateField then stores 6.5 and rebuilds.
    static constexpr int fieldOf[] = {IdOcclusalDistance, IdLeftWidth, IdFrontWidth, IdRightWidth, IdNotchDistance};
    switch (code) {
    case 1:
        OnFinishRim();
        break;
    case 2:
    case 3:
    case 4:
    case 5:
        window->SetItemText(fieldOf[code - 2], text);
        ValidateField(fieldOf[code - 2]);
        break;
    case 6:
        // Only the text is stored, since the preview shows no notches; OnFinishRim reads the
        // number from it.
        window->SetItemText(IdNotchDistance, text);
        break;
    case 7:
        // The box is copied before OnNotchSwitch runs, because that method reads it to enable or
        // disable the notch controls.
        if (wizard)
            window->SetCheck(IdNotchSwitch, wizard->GetCheck(kMirrorNotchSwitch));
        OnNotchSwitch();
        break;
    case 8:
        if (wizard) {
            window->SetCheck(IdLeftDecrease, wizard->GetCheck(kMirrorLeftDecrease));
            window->SetCheck(IdRightDecrease, wizard->GetCheck(kMirrorRightDecrease));
        }
        RebuildRim();
        RedrawAllViews();
        break;
    case 9:
        if (wizard)
            window->SetCurrentItem(IdNotchType, wizard->GetCurrentItem(kMirrorNotchType));
        break;
    case -1:
        // Closes without setting the accepted flag, so PostNcDestroy reports a cancelled run to
        // the parent tool.
        DestroyWindow();
        break;
    default:
        break;
    }
}

void CKerbixBiteRimDlg::OnWizardMessage(int code, void* pointer)
{
    const auto* text = static_cast<const std::string*>(pointer);
    HandleToolCommand(code, text ? *text : std::string());
}

bool CKerbixBiteRimDlg::CanClose(bool)
{
    orvena::platform::Ui().Message(
        Text(kCloseRefusedString, "Please abort the current operartion before exiting the application!"));
    return false;
}

void CKerbixBiteRimDlg::PostNcDestroy()
{
    // Cleared first, so that a redraw or mouse event during the teardown finds no rim to work on.
    m_cRimValid = 0;
    // The timer's callback holds a pointer to this dialog, so it must not outlive the window.
    if (m_nWheelTimerId != 0)
        orvena::platform::Timers().StopTimer(m_nWheelTimerId);
    m_nWheelTimerId = 0;
    if (m_pDoc) {
        // Looked up by name again instead of going through the stored pointer, so a curve already
        // removed from the document is simply not found. The member is then cleared, as it would
        // dangle.
        if (CORVAObject* curve = m_pDoc->GetObjects().FindByName(kRimCurveName))
            m_pDoc->GetObjects().DeleteById(curve->GetId());
    }
    m_pRimCurve = nullptr;
    EndInteraction();
    RedrawAllViews();
    if (parentTool)
        parentTool->OnChildToolEnded(kHandBackCode, m_cAccepted);
    CInteractionDlg::PostNcDestroy();
}

int CKerbixBiteRimDlg::OnFinishRim()
{
    CToolWindow* window = GetWindow();
    if (!window || !m_pDoc || !m_pBaseMesh || !m_pRimCurve)
        return -1;
    // The text is read only while notches are on; otherwise the positive number in the field would
    // overwrite the negative sign that keeps them off. A text that is no number leaves the
    // previous distance in place.
    if (!(m_fNotchDistance < 0.0f)) {
        float distance = 0.0f;
        if (ReadValue(window->GetItemText(IdNotchDistance), distance))
            m_fNotchDistance = distance;
    }
    auto* element = new CObjTriMesh;
    // From here the document holds the element, so a failure removes it through the document's
    // object list and not with delete.
    m_pDoc->AddObject(nullptr, element, 0);
    element->SetName(kElementName);
    element->SetStatus("Added");
    element->SetColor(kElementColour);
    element->SetDisplayMode(kElementDisplayMode);

    // Stays -1 when BuildRimSolid fails, so a failed build and a failed trim take the same way out
    // below.
    int result = -1;
    {
        // The inner block limits the wait cursor to the long computation; it ends before the
        // result is handled and the window closes.
        orvena::platform::WaitCursor wait;
        if (m_pView)
            m_pView->SetCursorMode(2);
        if (m_pApp)
            m_pApp->SetStatusText(Text(kProcessingString, "Processing..."), 0);
        if (BuildRimSolid(*element) == 0) {
            auto* noGo = dynamic_cast<CObjTriMesh*>(m_pDoc->GetObjects().FindByName(kNoGoName));
            CORVAKerbixCore core;
            result = core.TrimElementAtTray(*m_pBaseMesh, *element, noGo, 1);
        }
        if (m_pView)
            m_pView->SetCursorMode(0);
        if (m_pApp)
            m_pApp->SetStatusText(Text(kReadyString, "Ready"), 0);
    }
    if (result != 0) {
        // A failed run leaves no element behind: each retry would add one.
        m_pDoc->GetObjects().DeleteById(element->GetId());
        return -1;
    }
    if (m_pApp && m_pApp->m_Settings.m_nStoreDimensions == 1) {
        CORVASettings& s = m_pApp->m_Settings;
        s.m_fBiteRimOccDistance = m_fOcclusalDistance;
        s.m_nBiteRimLeftDecrease = window->GetCheck(IdLeftDecrease);
        s.m_nBiteRimRightDecrease = window->GetCheck(IdRightDecrease);
        s.m_fBiteRimFrontWidth = m_fFrontWidth;
        s.m_fBiteRimLeftWidth = m_fLeftWidth;
        s.m_fBiteRimRightWidth = m_fRightWidth;
        // Stored with its sign, so the state of the notch switch is restored with the distance the
        // next time the tool opens.
        s.m_fBiteRimNotchDistance = m_fNotchDistance;
        s.m_nBiteRimNotchType = window->GetCurrentItem(IdNotchType);
        m_pApp->SaveTrayDefaults();
    }
    if (m_pDoc->m_pWorkflowDlg)
        m_pDoc->m_pWorkflowDlg->AutosaveProgress(0);
    // Must be set before DestroyWindow, because PostNcDestroy passes the flag on to the parent
    // tool.
    m_cAccepted = 1;
    DestroyWindow();
    return 0;
}

// ---- the views' protocol -------------------------------------------------------------------

void CKerbixBiteRimDlg::Reposition()
{
    if (CToolWindow* window = GetWindow())
        window->DockBottomLeft(m_pView, 2);
}

// Tests each handle by its distance to the line of sight through the cursor, so its depth in the
// scene does not matter. States 1, 2 and 3 are the left, middle and right handle for the width;
// adding 3 gives the same handle for the height.
void CKerbixBiteRimDlg::UpdateHoverHandle(int x, int y, int flags)
{
    if (!m_pView)
        return;
    float origin[3], corner[3], towardEye[3];
    m_pView->ClientToWorldAtDepth(x, y, kPickDepth, origin);
    m_pView->ClientToWorldAtDepth(x + kToleranceStepPixels, y + kToleranceStepPixels, kPickDepth, corner);
    float step[3];
    Sub3(corner, origin, step);
    // The step goes 10 pixels in both x and y, so the reach is its diagonal, about 14 pixels on
    // screen, converted to world length at the current zoom.
    const float tolerance = std::sqrt(Dot3(step, step));
    m_pView->GetViewDirection(towardEye);
    const float into[3] = {-towardEye[0], -towardEye[1], -towardEye[2]};
    auto near = [this, &origin, &into, tolerance](const float* handle) {
        return m_pMathCore->SquaredDistancePointLine(handle, origin, into) <= tolerance * tolerance;
    };
    const bool height = (flags & MouseKeyControl) != 0;
    int state = 0;
    // Later tests overwrite earlier ones: where handles overlap on screen, the middle one wins
    // over the right and the right over the left.
    if (near(m_fLeftHandle))
        state = height ? 4 : 1;
    if (near(m_fRightHandle))
        state = height ? 6 : 3;
    if (near(m_fMiddleHandle))
        state = height ? 5 : 2;
    // While the wheel is in use the handle moves with the rim and may slip from under the cursor.
    // The new state is therefore only noted, and OnTimer applies it once the wheel has rested.
    if (m_cWheelTimer) {
        m_nPendingState = state;
    } else if (state != m_nHoverState) {
        m_nHoverState = state;
        RedrawAllViews();
    }
    m_ControlPointEditor.PickPoint(x, y);
}

void CKerbixBiteRimDlg::OnMouseMove(int x, int y, int flags)
{
    if (!m_cRimValid)
        return;
    // A result of 0 means that a control point was dragged; the rim follows it and hovering is
    // skipped for this move.
    if (m_ControlPointEditor.DragControlPoint(x, y) == 0) {
        RebuildRim();
        return;
    }
    // With a button held the hover state stays as it is.
    if ((flags & (MouseKeyLeft | MouseKeyRight)) == 0)
        UpdateHoverHandle(x, y, flags);
}

void CKerbixBiteRimDlg::OnLButtonDown(int, int, int)
{
    if (m_ControlPointEditor.AddSelectedControlPoint() < 0)
        return;
    // A lowered end reaches to just past the second control point from that end, so an added point
    // can change its length. With both ends at full height the rim needs no rebuild.
    if (IsChecked(IdLeftDecrease) || IsChecked(IdRightDecrease)) {
        RebuildRim();
        RedrawAllViews();
    }
    m_ControlPointEditor.BeginDrag();
}

void CKerbixBiteRimDlg::OnLButtonUp(int, int, int)
{
    if (m_ControlPointEditor.EndDrag() == 0)
        m_ControlPointEditor.Attach(m_pRimCurve, m_fOcclusalNormal);
}

void CKerbixBiteRimDlg::OnKeyDown(int virtualKey, int, int)
{
    if (virtualKey == kKeyControl)
        OnControlKeyDown();
    else if (virtualKey == kKeyDelete)
        DeleteControlPoint();
}

void CKerbixBiteRimDlg::OnKeyUp(int virtualKey, int, int)
{
    if (virtualKey == kKeyControl)
        OnControlKeyUp();
}

void CKerbixBiteRimDlg::OnControlKeyDown()
{
    // Changes the state that will count next: the pending one while the wheel timer runs,
    // otherwise the visible one. The range test makes key repeat harmless, since a state already
    // raised from 1 to 4 is not raised again.
    int& state = m_cWheelTimer ? m_nPendingState : m_nHoverState;
    if (state >= 1 && state <= 3)
        state += 3;
    if (!m_cWheelTimer && state != 0 && m_pView)
        m_pView->RedrawNow();
}

void CKerbixBiteRimDlg::OnControlKeyUp()
{
    int& state = m_cWheelTimer ? m_nPendingState : m_nHoverState;
    if (state >= 4 && state <= 6)
        state -= 3;
    if (!m_cWheelTimer && state != 0 && m_pView)
        m_pView->RedrawNow();
}

void CKerbixBiteRimDlg::DeleteControlPoint()
{
    m_ControlPointEditor.DeleteSelectedControlPoint();
    if (IsChecked(IdLeftDecrease) || IsChecked(IdRightDecrease)) {
        RebuildRim();
        RedrawAllViews();
    }
}

bool CKerbixBiteRimDlg::OnMouseWheel(int, int delta, int, int)
{
    if (!m_cRimValid || m_nHoverState == 0)
        return false;
    // The cast to 16 bits restores the sign of a delta that arrives as an unsigned word, so
    // turning the wheel back gives a negative step.
    const float step = static_cast<float>(static_cast<int16_t>(delta)) / kWheelUnitsPerMm;
    const int state = m_nHoverState;
    const Field* field = nullptr;
    float* depth = nullptr;
    float sign = 1.0f;
    switch (state) {
    case 1:
        field = FindField(IdLeftWidth);
        break;
    case 2:
        field = FindField(IdFrontWidth);
        break;
    case 3:
        field = FindField(IdRightWidth);
        break;
    case 4:
    case 6: {
        // In height mode an end handle changes how far its end is lowered if that end's decrease
        // box is ticked; otherwise it moves the whole rim through the occlusal distance, as the
        // middle handle does.
        const bool lowered = IsChecked(state == 4 ? IdLeftDecrease : IdRightDecrease);
        if (lowered) {
            depth = state == 4 ? &m_fLeftDecreaseDepth : &m_fRightDecreaseDepth;
            // Turning the wheel up should raise the end, and a smaller depth means a higher end. A
            // delta of 120 takes a depth of 1.5 to 1.4.
            sign = -1.0f;
        } else {
            field = FindField(IdOcclusalDistance);
        }
        break;
    }
    case 5:
        field = FindField(IdOcclusalDistance);
        break;
    default:
        return false;
    }
    bool changed = false;
    if (depth) {
        const float value = std::clamp(*depth + sign * step, MinDecreaseDepth, MaxDecreaseDepth);
        changed = value != *depth;
        *depth = value;
    } else if (field) {
        float& current = this->*field->member;
        const float value = std::clamp(current + step, field->low, field->high);
        changed = value != current;
        current = value;
        if (changed) {
            ShowValue(*field);
            if (field->id == IdOcclusalDistance)
                MoveCurveToRimPlane();
        }
    }
    if (changed) {
        RebuildRim();
        RedrawAllViews();
    }
    // Only the first wheel event of a series sets the pending state; later ones must keep what
    // mouse moves or the Ctrl key have noted since.
    if (!m_cWheelTimer)
        m_nPendingState = state;
    m_cWheelTimer = 1;
    // Every wheel event restarts the wait, so the hovered handle is held until one second after
    // the last one.
    if (m_nWheelTimerId != 0)
        orvena::platform::Timers().StopTimer(m_nWheelTimerId);
    m_nWheelTimerId = orvena::platform::Timers().StartTimer(kWheelTimerMs, [this]() { OnTimer(); });
    return true;
}

void CKerbixBiteRimDlg::OnTimer()
{
    // Ticks already on their way after the first are dropped with the timer.
    if (m_nWheelTimerId != 0)
        orvena::platform::Timers().StopTimer(m_nWheelTimerId);
    m_nWheelTimerId = 0;
    if (!m_cWheelTimer)
        return;
    m_cWheelTimer = 0;
    // Redraws only if the cursor or the Ctrl key has led to another state in the meantime.
    if (m_nPendingState != m_nHoverState) {
        m_nHoverState = m_nPendingState;
        RedrawAllViews();
    }
}

void CKerbixBiteRimDlg::Draw()
{
    if (!m_cRimValid || !m_pView)
        return;
    // Saves the colour, line, lighting and enable state changed below; each path past this line
    // must reach glPopAttrib.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_LIGHTING_BIT);
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glColor3f(0.65f, 0.88f, 1.0f);
    EmitMesh(m_RimMesh);

    glColor3f(1.0f, 1.0f, 0.0f);
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0x0F0F);
    glLineWidth(4.0f);
    glBegin(GL_LINES);
    // A negative length means that this end is not lowered, so its dashed line from the handle to
    // the lowered point is left out.
    if (m_fLeftDecreaseLength >= 0.0f) {
        glVertex3fv(m_fLeftHandle);
        glVertex3fv(m_fLeftLowered);
    }
    if (m_fRightDecreaseLength >= 0.0f) {
        glVertex3fv(m_fRightHandle);
        glVertex3fv(m_fRightLowered);
    }
    glEnd();
    glDisable(GL_LINE_STIPPLE);
    glLineWidth(1.0f);

    m_ControlPointEditor.DrawControlPoints();

    const float radius = m_pView->PixelsToWorldLength(kHandlePixels);
    const float* handles[3] = {m_fLeftHandle, m_fMiddleHandle, m_fRightHandle};
    // Hover states of the left, middle and right handle (plain, height mode).
    const int names[3] = {1, 2, 3};
    for (int h = 0; h < 3; ++h) {
        // State 5, for example, matches the middle handle as 2 + 3 and, being at least 4, also
        // brings up the height arrows.
        const bool hovered = m_nHoverState == names[h] || m_nHoverState == names[h] + 3;
        if (hovered && m_nHoverState >= 4)
            DrawHeightArrows(handles[h]);
        // Set after the arrows, which leave their own colour behind. The hovered handle is yellow,
        // the others red.
        glColor3f(1.0f, hovered ? 1.0f : 0.0f, 0.0f);
        m_pView->DrawSphere(handles[h], radius, true);
    }
    glDisable(GL_COLOR_MATERIAL);
    glPopAttrib();
}

void CKerbixBiteRimDlg::DrawHeightArrows(const float* handle)
{
    // The thickness follows the zoom while the shaft stays 5 mm to either side of the handle. If 3
    // pixels measure 0.1 mm, each head is 0.8 mm long with a radius of 0.4 mm, and its tip lies
    // 5.8 mm from the handle.
    const float a = m_pView->PixelsToWorldLength(kArrowPixels);
    float below[3], above[3];
    for (int k = 0; k < 3; ++k) {
        below[k] = handle[k] - 5.0f * m_fOcclusalNormal[k];
        above[k] = handle[k] + 5.0f * m_fOcclusalNormal[k];
    }
    glColor3f(0.0f, 1.0f, 1.0f);
    m_pView->DrawCylinder(below, above, a, true);
    // The heads: cones of radius 4a and length 8a beyond both ends.
    for (const float sign : {-1.0f, 1.0f}) {
        const float* base = sign < 0.0f ? below : above;
        float tip[3];
        for (int k = 0; k < 3; ++k)
            tip[k] = base[k] + sign * 8.0f * a * m_fOcclusalNormal[k];
        EmitCone(base, tip, 4.0f * a);
    }
}
