// The retention area tool: opening, starting values, the preview, typed
// values, wheel, keys, the two pattern drags and the curve's control points,
// OK, Cancel and the end of the tool.
#include "tray/core/CCastRetentionAreaDlg.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

#include "analysis/curves/CPreplineDlg.h"
#include "core/CORVAApp.h"
#include "core/CORVAMathCore.h"
#include "core/CORVASettings.h"
#include "core/NumericLocale.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAWorkflowState.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "tray/core/CCastRetentionAreaTZ.h"
#include "tray/core/CRetentionAreaHost.h"

namespace {

// The numbers below go to Text() or ShowMessage() together with an English wording, so a number
// and its wording at the call have to be changed as a pair.
constexpr int kReadyString = 201;
constexpr int kProcessingString = 204;
constexpr int kRetentionAreaString = 241;
constexpr int kRetentionClipString = 301;
constexpr int kHintViewString = 302;
constexpr int kHintWheelString = 303;
constexpr int kHintRotateString = 304;
constexpr int kHintShiftString = 305;
constexpr int kHintStatusString = 306;
constexpr int kRangeString = 307;
constexpr int kConeFailureString = 410;
constexpr int kHoleAreaString = 411;
constexpr int kHoleFailureString = 412;
constexpr int kRatioKeysString = 436;
constexpr int kFlipKeyString = 437;
constexpr int kInvalidParametersString = 442;

// InitNewArea looks the curve up in the document under this exact name. If the lookup fails, the
// opening ends like a failed clip.
constexpr const char* kBoundaryCurveName = "TrayAreaBoundaryCurve";

// Preview and outline colours, plain and while the cursor is over the region.
constexpr float kPreviewColour[3] = {0.11f, 0.0f, 0.39f};
constexpr float kPreviewHoverColour[3] = {0.38f, 0.62f, 0.99f};
constexpr float kOutlineColour[3] = {0.0f, 0.25f, 0.0f};
constexpr float kOutlineHoverColour[3] = {0.0f, 1.0f, 0.0f};

// "%f" as the fields are read; -1 when the text is no number. "nan" counts
// as no number: it would pass every range test unchanged.
float ReadValue(const std::string& text)
{
    float value = 0.0f;
    // The parse has to come first, since it fills value. The NaN test looks at the result only
    // after a successful parse.
    return NumericLocale::ParseFloat(text, value) && !std::isnan(value) ? value : -1.0f;
}

// Three decimals are kept, so a value such as 1.23456 becomes "1.235". Code that compares a field
// with its member must allow for this rounding.
std::string FormatValue(float value) { return NumericLocale::Format("%.3f", static_cast<double>(value)); }

// The remembered sizes are written at once, always with a decimal point.
void WriteTrayKey(const char* key, float value)
{
    orvena::platform::Profile().WriteString(CORVASettings::TraySection, key,
                                            NumericLocale::FormatIn(NumericLocale::English, "%.3f",
                                                                    static_cast<double>(value)));
}

// Compares addresses and does not dereference object, so it can be asked about a pointer whose
// object the document may already have removed. Callers use it before they touch the boundary
// curve. A null object gives false.
bool IsInDocument(const CORVADoc& doc, const CORVAObject* object)
{
    for (CORVAObject* p = doc.GetObjects().GetFirst(); p; p = p->GetNext())
        if (p == object)
            return true;
    return false;
}

// Colour and material state are the caller's business and must be set beforehand. A mesh without
// triangles gives an empty glBegin/glEnd pair, which draws nothing.
void EmitMesh(const CObjTriMesh& mesh)
{
    glBegin(GL_TRIANGLES);
    for (int t = 0; t < mesh.GetNumTriangles(); ++t)
        CORVAInteractionElement::EmitTriangle(mesh, t);
    glEnd();
}

// The point size has to be set before this call, because OpenGL does not accept glPointSize
// between glBegin and glEnd.
void EmitCloud(const CObjPtCloud& cloud)
{
    glBegin(GL_POINTS);
    for (int i = 0; i < cloud.GetNumPoints(); ++i)
        CORVAInteractionElement::EmitPoint(cloud, i);
    glEnd();
}

}   // namespace

// The starting states (no drag, hover state -1, region not valid) are the
// members' own initial values.
CCastRetentionAreaDlg::CCastRetentionAreaDlg() : CStepToolDlg(TemplateRetentionArea) {}

CCastRetentionAreaDlg::~CCastRetentionAreaDlg() = default;

// Hooks one follow-up onto the curve tool for each of the two modes, so that a finished boundary
// curve can lead straight into this tool.
void CCastRetentionAreaDlg::RegisterRetentionAreaTool()
{
    for (const int type : {ModeRetentionArea, ModeHoleArea}) {
        // type is captured by value because the function runs long after the loop variable is
        // gone.
        CPreplineDlg::SetFollowUpTool(type, [type](CPreplineDlg& curveTool) {
            auto* tool = new CCastRetentionAreaDlg;
            // The object list, the parent, the host and the mode are what OnInitDialog and the two
            // Init methods read, so they are filled in before Create.
            tool->SetObjectList(curveTool.GetObjectList());
            tool->parentTool = curveTool.parentTool;
            tool->m_pParentWizard = dynamic_cast<CRetentionAreaHost*>(curveTool.parentTool);
            tool->m_nMode = type;
            CRetentionAreaHost* host = tool->m_pParentWizard;
            tool->Create(TemplateFor(type));
            // Without a host the tool is still created and true is still returned, but no panel is
            // shown for it.
            if (host && type == ModeRetentionArea)
                host->ShowRetentionAreaPanel(*tool);
            else if (host)
                host->ShowHoleAreaPanel(*tool);
            return true;
        });
    }
}

// ---- small helpers -------------------------------------------------------------------------

CRetentionAreaHost* CCastRetentionAreaDlg::Host() const
{
    // The stored host wins, and otherwise the parent tool is asked whether it is one. The result
    // can be null, so callers test it.
    return m_pParentWizard ? m_pParentWizard : dynamic_cast<CRetentionAreaHost*>(parentTool);
}

// Gives an empty text when the tool has no window, so callers need no window check of their own.
std::string CCastRetentionAreaDlg::GetFieldText(int id) const
{
    const CToolWindow* window = GetWindow();
    return window ? window->GetItemText(id) : std::string();
}

// Writes to the tool's own window. The user sees the wizard's panel instead, so a changed value
// normally needs SetPanelField as well.
void CCastRetentionAreaDlg::SetField(int id, float value)
{
    if (CToolWindow* window = GetWindow())
        window->SetItemText(id, FormatValue(value));
}

float CCastRetentionAreaDlg::ReadField(int id) const { return ReadValue(GetFieldText(id)); }

// The panel's counterpart of SetField. Typed text comes from the panel but is read from the tool's
// own fields, so both have to show the same value.
void CCastRetentionAreaDlg::SetPanelField(int id, float value)
{
    if (CRetentionAreaHost* host = Host())
        host->SetPanelText(id, FormatValue(value));
}

void CCastRetentionAreaDlg::EnablePanelOk(bool enable)
{
    if (CRetentionAreaHost* host = Host())
        host->EnablePanelControl(m_nMode == ModeHoleArea ? CRetentionAreaHost::IdHoleOk
                                                         : CRetentionAreaHost::IdRetentionOk,
                                 enable);
}

// m_fDiameter is the inner diameter in hole mode and the element diameter otherwise, hence two
// different panel fields for one member.
int CCastRetentionAreaDlg::PanelDiameterId() const
{
    return m_nMode == ModeHoleArea ? CRetentionAreaHost::IdHoleInnerDiameter : CRetentionAreaHost::IdRetentionDiameter;
}

int CCastRetentionAreaDlg::PanelDistanceId() const
{
    return m_nMode == ModeHoleArea ? CRetentionAreaHost::IdHoleDistance : CRetentionAreaHost::IdRetentionDistance;
}

void CCastRetentionAreaDlg::ShowMessage(int id, const char* english)
{
    orvena::platform::Ui().Message(Text(id, english));
}

// Fills the bounds in by text search instead of a printf call, so a translation that lacks a
// conversion just shows fewer bounds. With 0.5 and 8 the English text ends in "between 0.500 and
// 8.000".
void CCastRetentionAreaDlg::ShowRangeMessage(float low, float high)
{
    constexpr const char* english = "Please enter a value between %.3f and %.3f";
    std::string text = Text(kRangeString, english);
    // The bounds go into the two conversions of the (translated) text.
    const std::string bounds[2] = {FormatValue(low), FormatValue(high)};
    size_t at = 0;
    for (const std::string& bound : bounds) {
        at = text.find("%.3f", at);
        if (at == std::string::npos)
            break;
        text.replace(at, 4, bound);
        // Moves past the inserted number so that the next search finds the second conversion. The
        // 4 used in the replacement is the length of "%.3f".
        at += bound.size();
    }
    orvena::platform::Ui().Message(text);
}

// Decides whether sizes may be changed with the wheel and the ratio keys, and whether they are
// remembered. Without an application object the answer is false.
bool CCastRetentionAreaDlg::IsUserDefinedMaterial() const
{
    return m_pApp && m_nMaterialCode == m_pApp->m_nUserDefinedMaterialCode;
}

// ---- opening -------------------------------------------------------------------------------

bool CCastRetentionAreaDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    // A tool that was not opened through the registered follow-up has no host yet, so the parent
    // tool is tried here.
    if (!m_pParentWizard)
        m_pParentWizard = dynamic_cast<CRetentionAreaHost*>(parentTool);
    Reposition();
    // Marks the tool as opened without a result. CommitResult sets the state to 1 once a new
    // object is in the document.
    if (m_pDoc)
        m_pDoc->m_nToolUndoState = -1;
    if (m_nMode == ModeHoleArea)
        if (CToolWindow* window = GetWindow())
            window->SetCaption(Text(kHoleAreaString, "Hole Area"));
    // An edited object means its stored record is loaded, otherwise a new area is clipped from the
    // tray. The return codes are not used: after a failure the window still opens, but
    // m_bRegionValid stays false, which keeps Draw and OnMouseMove idle.
    if (m_pEditedObject)
        InitFromExistingArea();
    else
        InitNewArea();
    RedrawAllViews();
    return true;
}

// The window never shows (the wizard's panel stands in for it), so there is
// no place at the view's corner to take.
void CCastRetentionAreaDlg::Reposition() {}

// Works in three stages: choose the sizes, clip the region out of the tray along the boundary
// curve, then build the preview and attach the curve editor. A failed clip returns -1 before the
// third stage.
int CCastRetentionAreaDlg::InitNewArea()
{
    m_nMaterialCode = 0;
    if (m_pDoc)
        NumericLocale::ParseInt(m_pDoc->m_Order.m_strMaterialCode, m_nMaterialCode);
    const bool userDefined = IsUserDefinedMaterial();
    const CORVASettings* settings = m_pApp ? &m_pApp->m_Settings : nullptr;
    // Remembered sizes count for the user-defined material and any non-zero setting. The two
    // Finish methods write them when the setting is exactly 1.
    const bool remembered = userDefined && settings && settings->m_nStoreDimensions != 0;
    if (m_nMode == ModeHoleArea) {
        float inner = 1.5f, outer = 1.5f, distance = 1.0f;
        // A library material dictates its own sizes. The user-defined one takes the remembered
        // sizes, or the 1.5 / 1.5 / 1.0 above when nothing is remembered.
        if (!userDefined && m_pApp) {
            inner = m_pApp->m_fLibraryMaterial[5];
            outer = m_pApp->m_fLibraryMaterial[6];
            distance = m_pApp->m_fLibraryMaterial[7];
        } else if (remembered) {
            inner = settings->m_fHoleAreaInnerDiameter;
            outer = settings->m_fHoleAreaOuterDiameter;
            distance = settings->m_fHoleAreaDistance;
        }
        SetField(IdDiameter, inner);
        SetField(IdOuterDiameter, outer);
        SetField(IdDistance, distance);
        // The members are read back from the fields so that they hold the rounded numbers on
        // display. Otherwise TakeFieldValue would take a mere rounding difference, 1.23456 against
        // 1.235, for a typed change.
        m_fDistance = ReadField(IdDistance);
        m_fDiameter = ReadField(IdDiameter);
        const float outerRead = ReadField(IdOuterDiameter);
        // A library material without hole-area sizes would give no ratio at all.
        m_fRatio = m_fDiameter > 0.0f ? outerRead / m_fDiameter : 1.0f;
    } else {
        float distance = 1.0f, diameter = 2.0f, height = 2.5f;
        if (remembered) {
            distance = settings->m_fDefOkRetAreaDistance;
            diameter = settings->m_fDefOkRetAreaDiameter;
            height = settings->m_fDefOkRetAreaHeight;
        }
        SetField(IdDistance, distance);
        SetField(IdDiameter, diameter);
        // The height has no member. It stays in the field until FinishRetentionArea reads it, and
        // the preview does not depend on it.
        SetField(IdHeight, height);
        m_fDistance = ReadField(IdDistance);
        m_fDiameter = ReadField(IdDiameter);
        m_fRatio = 1.0f;
    }

    // Half the diameter, so 2.0 gives 1.0. It scales the outline of single elements and changes
    // separately from the pattern afterwards.
    m_fHoverScale = 0.5f * m_fDiameter;
    // The tray is expected as the first object of the list. An empty list or an object of another
    // type leaves m_pTray null, which the clip below treats as a failure.
    m_pTray = objects.empty() ? nullptr : dynamic_cast<CObjTriMesh*>(objects.front());
    m_pBoundaryCurve = m_pDoc ? dynamic_cast<CObjPtCloud*>(m_pDoc->GetObjects().FindByName(kBoundaryCurveName))
                              : nullptr;
    m_Preview.SetDisplayMode(PreviewDisplayMode);
    m_OutlineCloud.SetPointSize(2.0f);

    // Without a tray or a boundary there is nothing to clip: the same end as a failed clip.
    const int clip = m_pTray && m_pBoundaryCurve ? m_Builder.ClipRegionAtCurve(*m_pTray, *m_pBoundaryCurve, m_Region, 1)
                                                 : CCastRetentionArea::Failure;
    if (clip != CCastRetentionArea::Success) {
        ReportClipFailure();
        return -1;
    }
    m_bRegionValid = true;
    // Rows and columns start along the x and y axes of the turned region. ApplyPatternStep later
    // turns both with the same rotation, so they stay at right angles to each other.
    m_fRowDirection[0] = 1.0f;
    m_fRowDirection[1] = 0.0f;
    m_fRowDirection[2] = 0.0f;
    m_fColumnDirection[0] = 0.0f;
    m_fColumnDirection[1] = 1.0f;
    m_fColumnDirection[2] = 0.0f;
    PrepareRegion();

    keyHelp.clear();
    if (m_nMode == ModeHoleArea) {
        keyHelp.push_back(Text(kFlipKeyString, "SPACE: Flip ratio"));
        keyHelp.push_back(Text(kRatioKeysString, "Page Up/Down: Alter ratio"));
    }
    if (m_pView)
        m_pView->SetInteractionMode(ViewInteractionMode);
    // The editor works on the document's own curve, so a dragged control point changes what the
    // next clip in OnLButtonUp reads.
    m_CurveEditor.Attach(m_pBoundaryCurve, m_pTray, 1);
    m_CurveEditor.SetCurve(m_pBoundaryCurve, 1);
    return 0;
}

// Blocks OK in both places where it can be given, the wizard's panel and the tool's own window,
// and words the message by mode.
void CCastRetentionAreaDlg::ReportClipFailure()
{
    EnablePanelOk(false);
    if (m_nMode == ModeHoleArea)
        ShowMessage(kHoleFailureString, "Error adding hole area!");
    else
        ShowMessage(kRetentionClipString, "Error defining retention area!");
    if (CToolWindow* window = GetWindow())
        window->EnableControl(IdOk, false);
}

// Brings everything derived from m_Region up to date after a new clip or a loaded record. The
// region itself stays where the tray is, for the cursor test, while the pattern is laid out in a
// copy turned to the mean normal. The pattern start returns to the centre of that copy, so an
// earlier shift is lost, but the row and column directions keep an earlier rotation.
void CCastRetentionAreaDlg::PrepareRegion()
{
    // The box comes before the grid, which depends on it. The cell size is three average edge
    // lengths, so edges of 0.2 give cells of 0.6.
    m_Region.ComputeBoundingBox();
    m_Region.EnsureMeshEdges();
    m_Region.GetMeshGrid(3.0f * m_Region.GetAverageEdgeLength());
    m_TurnedRegion.Clear();
    m_Builder.AlignToMeanNormal(m_Region, m_TurnedRegion);
    m_TurnedRegion.ComputeBoundingBox();
    m_TurnedRegion.GetCenter(m_fPatternStart);
    // The centre is kept apart from the start because the start wanders with each shift, while
    // ApplyPatternStep measures its limit from this fixed point.
    std::copy(m_fPatternStart, m_fPatternStart + 3, m_fAreaCentre);
    UpdatePattern();
}

// Restores the pattern from the record of the edited object, so the region is taken as stored and
// not clipped again. Without a document or a readable record it returns -1 before it has changed
// any member.
int CCastRetentionAreaDlg::InitFromExistingArea()
{
    // Record type 8: the diameter, the distance, the height, the row and
    // column directions, the border curve, the region and the single elements.
    float sizes[3] = {0.0f, 0.0f, 0.0f};
    int32_t ints[4] = {0, 0, 0, 0};
    float directions[6] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    CObjPtCloud border;
    CObjTriMesh region, spare;
    ObjectParamRecord::MeshList singles;
    if (!m_pDoc || m_pEditedObject->m_ParamRecord.LoadRetentionArea(sizes, ints, directions, &border, &region, &spare,
                                                                    &singles) != 0)
        return -1;
    m_fDiameter = sizes[0];
    m_fDistance = sizes[1];
    m_fRatio = 1.0f;
    std::copy(directions, directions + 3, m_fRowDirection);
    std::copy(directions + 3, directions + 6, m_fColumnDirection);
    m_SingleElements.clear();
    // Elements are copied by value, so the loaded list may go out of scope. Null entries are
    // skipped.
    for (const auto& element : singles)
        if (element)
            m_SingleElements.push_back(*element);
    SetField(IdHeight, sizes[2]);
    SetField(IdDiameter, m_fDiameter);
    m_fHoverScale = 0.5f * m_fDiameter;

    // border is a local variable, so the document receives a heap copy. CommitResult or
    // PostNcDestroy removes that copy again when the tool ends.
    auto* curve = new CObjPtCloud(border);
    m_pDoc->AddObject(nullptr, curve, 0);
    curve->SetName("RetentionBorder");
    curve->SetStatus("Defined");
    curve->SetColor(0xFFFF);
    curve->SetDisplayMode(dispPolyline);
    curve->SetPointSize(3.0f);
    curve->m_cDrawFlags |= 2 | 4;
    // The tray comes from the document here and not from the object list. It may be null, and the
    // box and grid are then skipped.
    m_pTray = dynamic_cast<CObjTriMesh*>(m_pDoc->FindFixedModel(true));
    if (m_pTray) {
        m_pTray->ComputeBoundingBox();
        m_pTray->GetMeshGrid(3.0f * m_pTray->GetAverageEdgeLength());
    }
    m_pBoundaryCurve = dynamic_cast<CObjPtCloud*>(m_pDoc->GetObjects().FindByName("RetentionBorder"));
    m_Preview.SetDisplayMode(PreviewDisplayMode);
    m_OutlineCloud.SetPointSize(2.0f);
    m_Region = region;
    // A record with an empty region opens without a preview, and the flag then keeps Draw from
    // drawing anything.
    m_bRegionValid = m_Region.GetNumTriangles() > 0;
    if (m_bRegionValid)
        PrepareRegion();

    keyHelp.clear();
    keyHelp.push_back(Text(kHintViewString, "SHIFT + Mouse: Transform view"));
    keyHelp.push_back(Text(kHintWheelString, "Wheel: Alter diameter"));
    keyHelp.push_back(Text(kHintRotateString, "LMB: Rotate pattern"));
    keyHelp.push_back(Text(kHintShiftString, "RMB: Shift pattern"));
    if (m_pApp)
        m_pApp->SetStatusText(Text(kHintStatusString, "Mouse to alter pattern, SHIFT + Mouse to transform view"), 1);
    if (m_pView)
        m_pView->SetInteractionMode(ViewInteractionMode);
    m_CurveEditor.Attach(m_pBoundaryCurve, m_pTray, 1);
    m_CurveEditor.SetCurve(m_pBoundaryCurve, 1);
    // Finds the offset object that belongs to this very area by matching the tag of the edited
    // object, since the name alone could fit several areas. The result may be null.
    m_pRetentionOffset = m_pDoc->GetObjects().FindByNameAndTag("RetentionOffset", m_pEditedObject->GetTag());
    return 0;
}

// ---- the preview ---------------------------------------------------------------------------

void CCastRetentionAreaDlg::UpdatePattern()
{
    // Cleared before the checks below, so an early return leaves an empty preview and not an
    // outdated one. OnLButtonDown then refuses to start a shift.
    m_Preview.Clear();
    m_OutlineCloud.Clear();
    const float outer = m_fDiameter * m_fRatio;
    // In hole mode the wider of the two ends sets the spacing, so that neighbours keep their
    // distance there too. Inner 1.5 with ratio 2 gives outer 3.0, and with distance 1.0 a spacing
    // of 4.0. In the other mode diameter 2.0 and distance 1.0 give 3.0. The check that follows is
    // written as !(spacing > 0) so that NaN fails it as well.
    const float spacing = m_nMode == ModeHoleArea ? std::max(m_fDiameter, outer) + m_fDistance
                                                  : m_fDiameter + m_fDistance;
    // A spacing that is no positive length would lay rows that never leave
    // the region (a library material without hole-area sizes): no elements.
    if (!(spacing > 0.0f) || !std::isfinite(spacing) || m_TurnedRegion.GetNumTriangles() == 0)
        return;
    // Just x and y are passed, since the layout takes place in the plane of the turned region. The
    // outline cloud is filled in hole mode alone.
    const float start[2] = {m_fPatternStart[0], m_fPatternStart[1]};
    m_Builder.BuildElementGrid(m_TurnedRegion, start, PreviewDepth, m_fRowDirection, m_fColumnDirection, m_fDiameter,
                               outer, spacing, CCastRetentionArea::KindCircular, 0, m_Preview,
                               m_nMode == ModeHoleArea ? &m_OutlineCloud : nullptr);
}

// Called when a pattern drag ends, which saves the work on each mouse move in between.
void CCastRetentionAreaDlg::RefreshPreviewBounds()
{
    m_Preview.ComputeBoundingBox();
    m_OutlineCloud.ComputeBoundingBox();
}

// ---- typed values --------------------------------------------------------------------------

bool CCastRetentionAreaDlg::TakeFieldValue(int id, int panelId, float current, float low, float high, float& value)
{
    value = ReadField(id);
    // An exact comparison. After a wheel step or a flip the member can hold more digits than the
    // field shows, for example 2.08333 against 2.083, and leaving the field then adopts the
    // rounded value.
    if (value == current)
        return false;
    if (value < low || value > high) {
        ShowRangeMessage(low, high);
        SetField(id, current);
        SetPanelField(panelId, current);
        return false;
    }
    return true;
}

void CCastRetentionAreaDlg::OnKillFocusDiameter()
{
    float v = 0.0f;
    if (!TakeFieldValue(IdDiameter, PanelDiameterId(), m_fDiameter, MinDiameter, MaxDiameter, v))
        return;
    // The new diameter must be stored before the ratio is derived from it. The outer diameter
    // stays as it stands in the field: with outer 3.0, an inner value changed from 1.5 to 2.0
    // turns the ratio from 2.0 into 1.5.
    m_fDiameter = v;
    SetPanelField(PanelDiameterId(), v);
    if (m_nMode == ModeHoleArea)
        m_fRatio = ReadField(IdOuterDiameter) / m_fDiameter;
    UpdatePattern();
    RedrawAllViews();
}

void CCastRetentionAreaDlg::OnKillFocusOuterDiameter()
{
    float v = 0.0f;
    if (!TakeFieldValue(IdOuterDiameter, CRetentionAreaHost::IdHoleOuterDiameter, m_fDiameter * m_fRatio, MinDiameter,
                        MaxDiameter, v))
        return;
    // Turns the typed outer diameter into a ratio and leaves the inner one alone. With inner 1.5,
    // typing 4.5 gives ratio 3.0.
    m_fRatio = v / m_fDiameter;
    if (m_nMode == ModeHoleArea)
        SetPanelField(CRetentionAreaHost::IdHoleOuterDiameter, m_fDiameter * m_fRatio);
    UpdatePattern();
    RedrawAllViews();
}

// The distance changes the spacing of the pattern and no element size, so the ratio needs no
// update.
void CCastRetentionAreaDlg::OnKillFocusDistance()
{
    float v = 0.0f;
    if (!TakeFieldValue(IdDistance, PanelDistanceId(), m_fDistance, MinDistance, MaxDistance, v))
        return;
    m_fDistance = v;
    SetPanelField(PanelDistanceId(), v);
    UpdatePattern();
    RedrawAllViews();
}

// ---- panel commands ------------------------------------------------------------------------

void CCastRetentionAreaDlg::OnPanelCommand(int code, const std::string& text)
{
    CToolWindow* window = GetWindow();
    switch (code) {
    case PanelOk:
        // OnOK and OnCancel can destroy the window, so the pointer fetched above must not be used
        // after either call.
        OnOK();
        break;
    case PanelCancel:
        OnCancel();
        break;
    case PanelDiameterText:
        if (window)
            window->SetItemText(IdDiameter, text);
        OnKillFocusDiameter();
        break;
    case PanelOuterDiameterText:
        if (window)
            window->SetItemText(IdOuterDiameter, text);
        OnKillFocusOuterDiameter();
        break;
    case PanelDistanceText:
        if (window)
            window->SetItemText(IdDistance, text);
        OnKillFocusDistance();
        break;
    case PanelHeightText:
        // Stored without a check. The height is parsed when OK is given.
        if (window)
            window->SetItemText(IdHeight, text);
        break;
    default:
        break;
    }
}

// The pointer is cast without any possible check, so a sender must pass the address of a
// std::string or null. Null is handled as an empty text, which suits the OK and Cancel codes.
void CCastRetentionAreaDlg::OnWizardMessage(int code, void* pointer)
{
    const auto* text = static_cast<const std::string*>(pointer);
    OnPanelCommand(code, text ? *text : std::string());
}

// Values are taken when a field loses the focus, not on each keystroke, so half-typed numbers
// raise no range message. The height field has no case, as its text is not read before OK.
void CCastRetentionAreaDlg::OnCommand(int id, int notifyCode)
{
    if (notifyCode != NotifyKillFocus)
        return;
    switch (id) {
    case IdDiameter:
        OnKillFocusDiameter();
        break;
    case IdOuterDiameter:
        OnKillFocusOuterDiameter();
        break;
    case IdDistance:
        OnKillFocusDistance();
        break;
    default:
        break;
    }
}

// ---- wheel and keys ------------------------------------------------------------------------

bool CCastRetentionAreaDlg::OnMouseWheel(int keyFlags, int delta, int, int)
{
    if (m_bSingleElementMode) {
        m_fHoverScale = std::clamp(m_fHoverScale + static_cast<float>(delta) / WheelUnitsPerHoverScale, MinHoverScale,
                                   MaxHoverScale);
        // The outline is rebuilt around the last hover point, so the new size shows without a
        // mouse move.
        UpdateHoverOutline();
        RedrawAllViews();
        return true;
    }
    if (m_nCursorOverRegion == 0 || !IsUserDefinedMaterial())
        return false;
    if (keyFlags & (MouseKeyShift | MouseKeyMiddle)) {
        StepDistance(delta);
        return true;
    }
    // The ratio is held, so the outer diameter grows along: with ratio 2, going from 1.5 to 1.6
    // takes the outer one from 3.0 to 3.2. The clamp applies to the inner diameter.
    m_fDiameter = std::clamp(m_fDiameter + static_cast<float>(delta) / WheelUnitsPerMm, MinDiameter, MaxDiameter);
    SetField(IdDiameter, m_fDiameter);
    SetPanelField(PanelDiameterId(), m_fDiameter);
    if (m_nMode == ModeHoleArea) {
        SetField(IdOuterDiameter, m_fDiameter * m_fRatio);
        SetPanelField(CRetentionAreaHost::IdHoleOuterDiameter, m_fDiameter * m_fRatio);
    }
    UpdatePattern();
    RedrawAllViews();
    return true;
}

// Carries out one wheel step on the distance. The sign of delta gives the direction, and a step is
// taken in full or not at all.
void CCastRetentionAreaDlg::StepDistance(int delta)
{
    const float step = static_cast<float>(delta) / WheelUnitsPerMm;
    // Only the side that is already past its bound is held; a step may still
    // carry the distance beyond a bound.
    if ((m_fDistance >= MaxDistance && step > 0.0f) || (m_fDistance <= MinDistance && step < 0.0f))
        return;
    m_fDistance += step;
    SetField(IdDistance, m_fDistance);
    SetPanelField(PanelDistanceId(), m_fDistance);
    UpdatePattern();
    if (m_pView)
        m_pView->Redraw();
}

// Claims its keys even when OnKeyDown then does nothing, such as Space outside hole mode, so they
// do not reach other handlers through this route. A key added to OnKeyDown has to be listed here
// as well to arrive this way.
bool CCastRetentionAreaDlg::PreTranslateKey(int virtualKey)
{
    switch (virtualKey) {
    case KeyEscape:
    case KeySpace:
    case KeyPageUp:
    case KeyPageDown:
    case KeyDelete:
    case KeyInfo:
    case KeyNumpad9:
        OnKeyDown(virtualKey, 1, 0);
        return true;
    default:
        return false;
    }
}

void CCastRetentionAreaDlg::OnKeyDown(int virtualKey, int, int)
{
    // The ratio keys need hole mode and the user-defined material, because a library material
    // prescribes its diameters.
    const bool ratioKeys = m_nMode == ModeHoleArea && IsUserDefinedMaterial();
    switch (virtualKey) {
    case KeyEscape:
        // Escape leaves single element mode and does not close the tool. Closing goes through
        // OnCancel.
        Cancel();
        break;
    case KeySpace:
        if (ratioKeys)
            FlipRatio();
        break;
    case KeyPageUp:
        if (ratioKeys)
            IncreaseRatio();
        break;
    case KeyPageDown:
        if (ratioKeys)
            DecreaseRatio();
        break;
    case KeyDelete:
        DeleteLast();
        break;
    case KeyInfo:
    case KeyNumpad9:
        ToggleInfo();
        break;
    default:
        break;
    }
}

// Swaps the inner and outer diameter. Inner 1.5 with ratio 2 becomes inner 3.0 with ratio 0.5, so
// outer 1.5. The spacing stays the same, as it depends on the larger of the two.
void CCastRetentionAreaDlg::FlipRatio()
{
    // Needs the old ratio, so it must run before the ratio is inverted.
    m_fDiameter *= m_fRatio;
    m_fRatio = 1.0f / m_fRatio;
    SetField(IdDiameter, m_fDiameter);
    SetField(IdOuterDiameter, m_fDiameter * m_fRatio);
    SetPanelField(CRetentionAreaHost::IdHoleInnerDiameter, m_fDiameter);
    SetPanelField(CRetentionAreaHost::IdHoleOuterDiameter, m_fDiameter * m_fRatio);
    UpdatePattern();
    RedrawAllViews();
}

void CCastRetentionAreaDlg::IncreaseRatio()
{
    m_fRatio += RatioStep;
    // Repeated steps add up rounding errors. The margin of 0.01 leaves a value alone that lands on
    // the maximum with such an error, and a real step beyond it is set back to MaxRatio.
    if (m_fRatio > MaxRatio + 0.01f)
        m_fRatio = MaxRatio;
    SetField(IdOuterDiameter, m_fDiameter * m_fRatio);
    SetPanelField(CRetentionAreaHost::IdHoleOuterDiameter, m_fDiameter * m_fRatio);
    UpdatePattern();
    RedrawAllViews();
}

void CCastRetentionAreaDlg::DecreaseRatio()
{
    m_fRatio -= RatioStep;
    // Here the margin lies above the bound: a ratio less than 0.02 over MinRatio already becomes
    // MinRatio, so no tiny leftover step remains before the end.
    if (m_fRatio < MinRatio + 0.02f)
        m_fRatio = MinRatio;
    SetField(IdOuterDiameter, m_fDiameter * m_fRatio);
    SetPanelField(CRetentionAreaHost::IdHoleOuterDiameter, m_fDiameter * m_fRatio);
    UpdatePattern();
    RedrawAllViews();
}

// Delete has two meanings: in single element mode it takes back the element added last, otherwise
// it removes the selected control point of the curve. With no element left, the first case just
// redraws.
void CCastRetentionAreaDlg::DeleteLast()
{
    if (m_bSingleElementMode) {
        if (!m_SingleElements.empty())
            m_SingleElements.pop_back();
        RedrawAllViews();
        return;
    }
    m_CurveEditor.DeleteSelectedControlPoint();
}

// Leaves single element mode and undoes what EnterSingleElementMode changed. Elements already
// added stay in the list and are still drawn. Outside that mode nothing happens.
void CCastRetentionAreaDlg::Cancel()
{
    if (!m_bSingleElementMode)
        return;
    if (CToolWindow* window = GetWindow()) {
        for (const int id : {IdOk, IdDistance, IdHeight, IdDiameter})
            window->EnableControl(id, true);
    }
    keyHelp = {Text(kHintViewString, "SHIFT + Mouse: Transform view"), Text(kHintWheelString, "Wheel: Alter diameter"),
               Text(kHintRotateString, "LMB: Rotate pattern"), Text(kHintShiftString, "RMB: Shift pattern")};
    if (m_pApp)
        m_pApp->SetStatusText(Text(kHintStatusString, "Mouse to alter pattern, SHIFT + Mouse to transform view"), 1);
    m_Preview.SetDisplayMode(m_nSavedPreviewDisplayMode);
    m_bSingleElementMode = false;
    // -1 stands for no hover test at all, 0 for a test that hit nothing and 1 for a valid hover
    // point.
    m_nHoverState = -1;
    RedrawAllViews();
}

// Locks the pattern's controls while elements are placed one by one. Cancel enables the same four
// controls again, so the two lists must be kept equal.
void CCastRetentionAreaDlg::EnterSingleElementMode()
{
    if (CToolWindow* window = GetWindow()) {
        for (const int id : {IdOk, IdDistance, IdHeight, IdDiameter})
            window->EnableControl(id, false);
    }
    // Saved for Cancel, which puts this display mode back on the preview.
    m_nSavedPreviewDisplayMode = m_Preview.GetDisplayMode();
    // The hover picks run through the tray's grid, which needs its box.
    if (m_pTray)
        m_pTray->ComputeBoundingBox();
    m_bSingleElementMode = true;
    RedrawAllViews();
}

// Casts a ray from the cursor into the tray and keeps the point it hits together with the
// triangle's normal.
void CCastRetentionAreaDlg::UpdateHoverPoint(int x, int y)
{
    // Set to 0 first, so that each early return counts as no hit. The old outline may then still
    // hold points, but Draw and AddSingleElement both ask for a state above 0.
    m_nHoverState = 0;
    if (!m_pView || !m_pTray || m_pTray->GetNumTriangles() == 0)
        return;
    float start[3], eye[3];
    m_pView->ClientToWorld(x, y, CursorDepth, start);
    m_pView->GetViewDirection(eye);
    const float direction[3] = {-eye[0], -eye[1], -eye[2]};
    int triangle = -1;
    float hit[3];
    if (const CORVAMeshGrid* grid = m_pTray->GetMeshGrid(3.0f * m_pTray->GetAverageEdgeLength()))
        grid->IntersectRay(start, direction, triangle, hit, nullptr);
    if (triangle < 0 || triangle >= m_pTray->GetNumTriangles())
        return;
    const CORVAMeshTri& tri = m_pTray->m_vTriangles[static_cast<size_t>(triangle)];
    // A positive product means the triangle faces away from the viewer. For a ray along (0, 0,
    // -1), normal (0, 0, 1) gives -1 and is accepted, while (0, 0, -1) gives 1 and is refused.
    if (tri.nx * direction[0] + tri.ny * direction[1] + tri.nz * direction[2] > 0.0f)
        return;
    // Passing &tri.nx as a normal relies on nx, ny and nz lying next to each other in the
    // triangle.
    m_HoverPoint = CORVAPt::At(hit, 0, &tri.nx);
    m_nHoverState = 1;
    UpdateHoverOutline();
}

// Places the circle profile, scaled by m_fHoverScale, on the surface at the hover point. It is
// cleared first, so without a hit the outline stays empty.
void CCastRetentionAreaDlg::UpdateHoverOutline()
{
    m_HoverOutline.Clear();
    m_HoverOutline.SetDisplayMode(dispPolyline);
    m_HoverOutline.SetPointSize(3.0f);
    m_HoverOutline.m_cDrawFlags |= 2;
    if (m_nHoverState <= 0)
        return;
    const CCastRetentionAreaTZ rings;
    const float normal[3] = {m_HoverPoint.nx, m_HoverPoint.ny, m_HoverPoint.nz};
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    // The outline is raised a little along the normal so that it does not lie in the tray's
    // surface, where it would be partly hidden.
    const float at[3] = {m_HoverPoint.x + HoverLift * normal[0], m_HoverPoint.y + HoverLift * normal[1],
                         m_HoverPoint.z + HoverLift * normal[2]};
    float R[9], t[3];
    // Yields the transform that takes the origin to the raised point and the z axis to the surface
    // normal, so that the flat profile lies against the surface.
    m_pMathCore->ComputeAlignmentTransform(origin, at, up, normal, R, t, false);
    for (const CORVAPt& p : rings.GetCircleProfile().m_vPoints) {
        const float local[3] = {m_fHoverScale * p.x, m_fHoverScale * p.y, m_fHoverScale * p.z};
        float world[3];
        m_pMathCore->TransformPoint(local, world, R, t);
        m_HoverOutline.AddPoint(CORVAPt::At(world, 0, normal));
    }
    m_HoverOutline.ComputeBoundingBox();
}

// Turns the current hover outline into a closed prism and adds it to the list. It needs a valid
// hover point and at least three outline points to span a surface.
void CCastRetentionAreaDlg::AddSingleElement()
{
    const int n = m_HoverOutline.GetNumPoints();
    if (m_nHoverState <= 0 || n < 3)
        return;
    const float normal[3] = {m_HoverPoint.nx, m_HoverPoint.ny, m_HoverPoint.nz};
    float centre[3] = {0.0f, 0.0f, 0.0f};
    for (const CORVAPt& p : m_HoverOutline.m_vPoints) {
        centre[0] += p.x / static_cast<float>(n);
        centre[1] += p.y / static_cast<float>(n);
        centre[2] += p.z / static_cast<float>(n);
    }
    // Vertices: top centre, top ring, bottom centre, bottom ring.
    CObjTriMesh prism;
    // Both layers use the same outline. The second is lowered against the normal by
    // SingleElementDepth, which sinks the body into the tray.
    for (int layer = 0; layer < 2; ++layer) {
        const float down = layer == 0 ? 0.0f : SingleElementDepth;
        const auto lowered = [&](const float* p) {
            const float q[3] = {p[0] - down * normal[0], p[1] - down * normal[1], p[2] - down * normal[2]};
            return CORVAPt::At(q);
        };
        prism.AddVertex(lowered(centre));
        for (const CORVAPt& p : m_HoverOutline.m_vPoints)
            prism.AddVertex(lowered(&p.x));
    }
    // With n = 12 the top centre is vertex 0, the top ring 1 to 12, the bottom centre 13 and the
    // bottom ring 14 to 25. Adding bottom to a top ring index gives the vertex straight below it:
    // 1 becomes 14.
    const int bottom = n + 1;
    for (int i = 0; i < n; ++i) {
        // The modulo closes the ring: for n = 12 and i = 11, a is 12 and b is 1. Each step adds
        // one top, one bottom and two side triangles. The bottom one runs in the opposite sense so
        // that it faces the other way from the top.
        const int a = 1 + i, b = 1 + (i + 1) % n;
        prism.m_vTriangles.emplace_back(0, a, b);
        prism.m_vTriangles.emplace_back(bottom, bottom + b, bottom + a);
        prism.m_vTriangles.emplace_back(a, bottom + a, bottom + b);
        prism.m_vTriangles.emplace_back(a, bottom + b, b);
    }
    prism.ComputeBoundingBox();
    prism.UpdateNormals(false);
    m_SingleElements.push_back(std::move(prism));
}

// ---- mouse ---------------------------------------------------------------------------------

bool CCastRetentionAreaDlg::UpdateCursorOverRegion(int x, int y)
{
    const int before = m_nCursorOverRegion;
    m_nCursorOverRegion = 0;
    if (m_pView && m_Region.GetNumTriangles() > 0) {
        float start[3], eye[3];
        m_pView->ClientToWorld(x, y, CursorDepth, start);
        m_pView->GetViewDirection(eye);
        const float direction[3] = {-eye[0], -eye[1], -eye[2]};
        int triangle = -1;
        float hit[3];
        if (const CORVAMeshGrid* grid = m_Region.GetMeshGrid(m_Region.GetAverageEdgeLength()))
            grid->IntersectRay(start, direction, triangle, hit, nullptr);
        if (triangle >= 0 && triangle < m_Region.GetNumTriangles()) {
            const CORVAMeshTri& tri = m_Region.m_vTriangles[static_cast<size_t>(triangle)];
            // Only a triangle that faces the viewer counts.
            if (tri.nx * direction[0] + tri.ny * direction[1] + tri.nz * direction[2] <= 0.0f)
                m_nCursorOverRegion = 1;
        }
    }
    return before != m_nCursorOverRegion;
}

// The first user of a move wins: single element mode, then a pattern drag, then a dragged control
// point, and last the hover tests.
void CCastRetentionAreaDlg::OnMouseMove(int x, int y, int flags)
{
    if (!m_bRegionValid)
        return;
    if (m_bSingleElementMode) {
        UpdateHoverPoint(x, y);
        RedrawAllViews();
        return;
    }
    const bool moved = x != m_nLastCursor[0] || y != m_nLastCursor[1];
    if (m_nDragState == DragRotate && moved) {
        RotatePattern(x - m_nLastCursor[0], y - m_nLastCursor[1]);
        // RotatePattern works with differences, so the position is stored after the call to make
        // the next move count from here. ShiftPattern stores it itself.
        m_nLastCursor[0] = x;
        m_nLastCursor[1] = y;
        return;
    }
    if (m_nDragState == DragShift && moved) {
        ShiftPattern(x, y);
        return;
    }
    // A result of 0 means the curve editor used the move for a control point.
    if (m_CurveEditor.DragControlPoint(x, y, flags) == 0)
        return;
    // With a button held neither the region state nor the picked curve point changes, so a drag
    // keeps what it started with.
    if ((flags & (MouseKeyLeft | MouseKeyRight)) == 0) {
        if (UpdateCursorOverRegion(x, y))
            RedrawAllViews();
        m_CurveEditor.PickPoint(x, y, 1);
    }
}

// Moves the pattern by the way the cursor has gone since the last move. Both points are mapped
// into the frame of the turned region, because the pattern start is given there and not in world
// coordinates.
void CCastRetentionAreaDlg::ShiftPattern(int x, int y)
{
    m_nLastCursor[0] = x;
    m_nLastCursor[1] = y;
    float p[3] = {0.0f, 0.0f, 0.0f};
    if (m_pView)
        m_pView->ClientToWorldAtDepth(x, y, CursorDepth, p);
    float R[9], t[3], mappedP[3], mappedStart[3];
    m_TurnedRegion.GetFrameRotation(R);
    m_TurnedRegion.GetFrameTranslation(t);
    m_pMathCore->TransformPoint(p, mappedP, R, t);
    m_pMathCore->TransformPoint(m_fShiftStart, mappedStart, R, t);
    // The nine leading numbers are a unit rotation, so this step only translates. Mapped points
    // (4, 1, 0) and (3, 1, 0) give a translation of (1, 0, 0).
    m_PatternStep.SetFromMatrix(1, 0, 0, 0, 1, 0, 0, 0, 1, mappedP[0] - mappedStart[0], mappedP[1] - mappedStart[1],
                                mappedP[2] - mappedStart[2]);
    ApplyPatternStep();
    RedrawAllViews();
    // The next move must start from here, or the distance already covered would be added again.
    std::copy(p, p + 3, m_fShiftStart);
}

// A drag across the full width or height of the view turns the pattern by 180 degrees. In a view
// 1000 wide, dx = 100 gives about -0.314, which is 18 degrees. The direction with the larger angle
// decides and the other is ignored.
void CCastRetentionAreaDlg::RotatePattern(int dx, int dy)
{
    int width = 1, height = 1;
    if (m_pView)
        m_pView->GetClientSize(width, height);
    const double pi = std::numbers::pi;
    // The lower limit of 1 avoids a division by zero for a view without extent.
    const double a = -dx * pi / std::max(width, 1);
    const double b = dy * pi / std::max(height, 1);
    const double angle = std::fabs(b) > std::fabs(a) ? b : a;
    // The axis runs through the pattern start along z, so the start stays in place and the rows
    // turn around it.
    m_PatternStep.SetRotationAboutAxis(m_fPatternStart[0], m_fPatternStart[1], m_fPatternStart[2], 0.0, 0.0, 1.0,
                                       angle);
    ApplyPatternStep();
    RedrawAllViews();
}

// Shared by both drags. The start gets rotation and translation, while the directions get the
// rotation alone, as a shift must not change them.
void CCastRetentionAreaDlg::ApplyPatternStep()
{
    const double* R = m_PatternStep.m_dR;   // column by column
    const auto turn = [R](const float* v, float* out) {
        const double x = v[0], y = v[1], z = v[2];
        out[0] = static_cast<float>(R[0] * x + R[3] * y + R[6] * z);
        out[1] = static_cast<float>(R[1] * x + R[4] * y + R[7] * z);
        out[2] = static_cast<float>(R[2] * x + R[5] * y + R[8] * z);
    };
    float s[3];
    turn(m_fPatternStart, s);
    s[0] += static_cast<float>(m_PatternStep.m_dTx);
    s[1] += static_cast<float>(m_PatternStep.m_dTy);
    s[2] += static_cast<float>(m_PatternStep.m_dTz);
    const float dx = s[0] - m_fAreaCentre[0], dy = s[1] - m_fAreaCentre[1], dz = s[2] - m_fAreaCentre[2];
    // A start one diameter or more from the area's centre is dropped and the previous one stays.
    // With diameter 2.0, a move to 1.9 is taken and one to 2.1 is not. The directions are turned
    // in either case.
    if (dx * dx + dy * dy + dz * dz < m_fDiameter * m_fDiameter)
        std::copy(s, s + 3, m_fPatternStart);
    float turned[3];
    turn(m_fRowDirection, turned);
    std::copy(turned, turned + 3, m_fRowDirection);
    turn(m_fColumnDirection, turned);
    std::copy(turned, turned + 3, m_fColumnDirection);
    UpdatePattern();
}

void CCastRetentionAreaDlg::OnLButtonDown(int x, int y, int flags)
{
    if (m_bSingleElementMode) {
        // With Shift held no element is placed, since Shift and the mouse transform the view.
        if ((flags & MouseKeyShift) == 0) {
            AddSingleElement();
            RedrawAllViews();
        }
        return;
    }
    // A picked curve point goes before the pattern, so a control point lying over the region can
    // be dragged without shifting the elements.
    if (m_CurveEditor.m_nSelected >= 0 && m_CurveEditor.AddSelectedControlPoint() >= 0) {
        m_CurveEditor.BeginDrag();
        return;
    }
    if (m_Preview.GetNumPoints() > 0 && m_nCursorOverRegion == 1 && m_nDragState == DragNone) {
        m_nDragState = DragShift;
        m_nLastCursor[0] = x;
        m_nLastCursor[1] = y;
        // ShiftPattern measures its first step from this point, so it has to be taken at the same
        // depth as the later ones.
        if (m_pView)
            m_pView->ClientToWorldAtDepth(x, y, CursorDepth, m_fShiftStart);
    }
}

// Starts turning the pattern if the cursor is over the region and no other drag runs.
void CCastRetentionAreaDlg::OnRButtonDown(int x, int y, int)
{
    if (m_bSingleElementMode || m_nCursorOverRegion != 1 || m_nDragState != DragNone)
        return;
    m_nDragState = DragRotate;
    m_nLastCursor[0] = x;
    m_nLastCursor[1] = y;
    if (m_pView) {
        // The view's own mode is saved before it is replaced. OnRButtonUp restores it, and
        // PostNcDestroy does so if the tool ends in the middle of the drag.
        m_nSavedNavigationMode = m_pView->GetNavigationMode();
        m_pView->SetNavigationMode(1);
    }
}

void CCastRetentionAreaDlg::OnLButtonUp(int x, int y, int flags)
{
    // A result of 0 means a control point drag has just ended. The boundary is then different, so
    // the region is clipped again from the tray. m_bRegionValid is left alone on failure, so the
    // curve can be dragged further until a clip succeeds.
    if (m_CurveEditor.EndDrag() == 0) {
        m_CurveEditor.SetCurve(m_pBoundaryCurve, 1);
        m_Region.Clear();
        const int clip = m_pTray && m_pBoundaryCurve
                             ? m_Builder.ClipRegionAtCurve(*m_pTray, *m_pBoundaryCurve, m_Region, 1)
                             : CCastRetentionArea::Failure;
        if (clip != CCastRetentionArea::Success) {
            // The hover test must not walk a grid of what the failed clip left.
            m_Region.DeleteMeshGrid();
            m_Region.ComputeBoundingBox();
            ReportClipFailure();
            return;
        }
        // Takes back the lock that an earlier failed clip put on the panel's OK.
        EnablePanelOk(true);
        PrepareRegion();
        return;
    }
    if (m_nDragState == DragShift) {
        RefreshPreviewBounds();
        // The state is reset before OnMouseMove is called, so that call refreshes the hover state
        // and does not shift once more.
        m_nDragState = DragNone;
        OnMouseMove(x, y, flags);
    }
}

// Ends a rotation and no other drag. The navigation mode is restored before the closing mouse move
// is handled.
void CCastRetentionAreaDlg::OnRButtonUp(int x, int y, int flags)
{
    if (m_nDragState != DragRotate)
        return;
    RefreshPreviewBounds();
    m_nDragState = DragNone;
    if (m_pView)
        m_pView->SetNavigationMode(m_nSavedNavigationMode);
    OnMouseMove(x, y, flags);
}

// ---- drawing -------------------------------------------------------------------------------

void CCastRetentionAreaDlg::Draw()
{
    if (!m_bRegionValid)
        return;
    const bool over = m_nCursorOverRegion != 0;
    // The attributes saved here cover the colour, point size, lighting and enable states changed
    // below. The matching glPopAttrib is reached on every path from here.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POINT_BIT | GL_LIGHTING_BIT);
    // Lets glColor set the diffuse material, so the colours also work under lighting. The mode is
    // chosen before GL_COLOR_MATERIAL is enabled, so enabling it does not write to another
    // material property.
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glColor3fv(over ? kPreviewHoverColour : kPreviewColour);
    EmitMesh(m_Preview);
    if (m_nMode == ModeHoleArea) {
        glColor3fv(over ? kOutlineHoverColour : kOutlineColour);
        glPointSize(m_OutlineCloud.GetPointSize());
        EmitCloud(m_OutlineCloud);
    }
    glColor3fv(kOutlineColour);
    for (const CObjTriMesh& element : m_SingleElements)
        EmitMesh(element);
    // The curve's control points are hidden while single elements are placed, as clicks then go to
    // the elements.
    if (!m_bSingleElementMode)
        m_CurveEditor.DrawControlPoints();
    glDisable(GL_COLOR_MATERIAL);
    if (m_bSingleElementMode && m_nHoverState > 0) {
        // Display mode 5: the outline as a closed polyline.
        glColor3fv(kOutlineColour);
        glBegin(GL_LINE_LOOP);
        for (int i = 0; i < m_HoverOutline.GetNumPoints(); ++i)
            CORVAInteractionElement::EmitPoint(m_HoverOutline, i);
        glEnd();
    }
    glPopAttrib();
    if (currentView == m_pView && infoFlag)
        DrawInfo();
}

// ---- OK, Cancel and the end ----------------------------------------------------------------

void CCastRetentionAreaDlg::OnOK()
{
    // Guards against a second OK or Cancel that arrives after the window has gone.
    if (IsWindowDestroyed())
        return;
    if (m_nMode == ModeRetentionArea)
        FinishRetentionArea();
    else
        FinishHoleArea();
}

void CCastRetentionAreaDlg::OnCancel()
{
    if (IsWindowDestroyed())
        return;
    DestroyWindow();
}

// Hands the result over to the document, so the caller gives up ownership. The undo step has to be
// opened before the object is added. Needs a valid document, without which BuildBusy does not run
// the build.
void CCastRetentionAreaDlg::CommitResult(CObjTriMesh* result, int labelId, const char* label)
{
    m_pDoc->BeginUndoStep(Text(labelId, label));
    m_pDoc->AddObject(m_pTray, result, 0);
    m_pTray = result;
    m_pDoc->m_nToolUndoState = 1;
    if (m_pBoundaryCurve && IsInDocument(*m_pDoc, m_pBoundaryCurve))
        m_pDoc->GetObjects().DeleteById(m_pBoundaryCurve->GetId());
    // Cleared so that PostNcDestroy does not look for the curve again when the tool ends.
    m_pBoundaryCurve = nullptr;
}

// Runs a build between the busy and the ready display. Without a tray or a document the build is
// not called and Failure is returned, which is why the callers' lambdas may use *m_pTray
// unchecked. The display is reset whether the build succeeds or fails.
int CCastRetentionAreaDlg::BuildBusy(const std::function<int()>& build)
{
    int built = CCastRetentionArea::Failure;
    orvena::platform::WaitCursor wait;
    if (m_pView)
        m_pView->SetCursorMode(2);
    if (m_pApp)
        m_pApp->SetStatusText(Text(kProcessingString, "Processing..."), 0);
    if (m_pTray && m_pDoc)
        built = build();
    if (m_pView)
        m_pView->SetCursorMode(0);
    if (m_pApp) {
        m_pApp->SetStatusText(Text(kReadyString, "Ready"), 0);
        m_pApp->SetProgress(0);
    }
    return built;
}

// The document is marked, told and autosaved while the tool still exists. Destroying the window
// comes last, and the callers just return after it.
void CCastRetentionAreaDlg::EndAfterCommit()
{
    m_pDoc->m_bChanged = 1;
    m_pDoc->OnToolCommitted();
    if (m_pDoc->m_pWorkflowDlg)
        m_pDoc->m_pWorkflowDlg->AutosaveProgress(0);
    DestroyWindow();
}

int CCastRetentionAreaDlg::FinishRetentionArea()
{
    float height = 0.0f;
    // Parsed here and not through ReadField, whose -1 for unreadable text would pass as a height.
    // After the message the tool stays open with its values.
    if (!NumericLocale::ParseFloat(GetFieldText(IdHeight), height) || std::isnan(height)) {
        ShowMessage(kInvalidParametersString, "Invalid parameters!");
        return -1;
    }
    // Held by a unique_ptr, so a failed build frees the mesh. release() hands it on once the build
    // has succeeded.
    auto result = std::make_unique<CObjTriMesh>();
    const int built = BuildBusy([&] { return m_Builder.BuildConeArea(*m_pTray, m_Preview, height, *result); });
    if (built < 0) {
        ShowMessage(kConeFailureString, "Error creating retention area!");
        return -1;
    }
    CommitResult(result.release(), kRetentionAreaString, "Retention Area");
    // Sizes are remembered after a successful commit and for the user-defined material. They go
    // into the settings in memory, which InitNewArea reads next time, as well as into the profile.
    if (m_pApp && m_pApp->m_Settings.m_nStoreDimensions == 1 && IsUserDefinedMaterial()) {
        CORVASettings& s = m_pApp->m_Settings;
        s.m_fDefOkRetAreaDistance = m_fDistance;
        s.m_fDefOkRetAreaHeight = height;
        s.m_fDefOkRetAreaDiameter = m_fDiameter;
        WriteTrayKey("DefOkRetAreaDistance", m_fDistance);
        WriteTrayKey("DefOkRetAreaHeight", height);
        WriteTrayKey("DefOkRetAreaDiameter", m_fDiameter);
        orvena::platform::Profile().Flush();
    }
    EndAfterCommit();
    return 0;
}

// Same course as FinishRetentionArea, but with the ratio in place of a typed height, so no field
// has to be parsed first.
int CCastRetentionAreaDlg::FinishHoleArea()
{
    auto result = std::make_unique<CObjTriMesh>();
    const int built = BuildBusy([&] { return m_Builder.BuildHoleArea(*m_pTray, m_Preview, m_fRatio, *result); });
    if (built < 0) {
        ShowMessage(kHoleFailureString, "Error adding hole area!");
        return -1;
    }
    CommitResult(result.release(), kHoleAreaString, "Hole Area");
    if (m_pApp && m_pApp->m_Settings.m_nStoreDimensions == 1 && IsUserDefinedMaterial()) {
        CORVASettings& s = m_pApp->m_Settings;
        s.m_fHoleAreaInnerDiameter = m_fDiameter;
        // The settings hold the outer diameter itself, not the ratio: 1.5 with ratio 2 is stored
        // as 3.0, and InitNewArea derives the ratio again.
        s.m_fHoleAreaOuterDiameter = m_fDiameter * m_fRatio;
        s.m_fHoleAreaDistance = m_fDistance;
        WriteTrayKey("HoleAreaInnerDiameter", s.m_fHoleAreaInnerDiameter);
        WriteTrayKey("HoleAreaOuterDiameter", s.m_fHoleAreaOuterDiameter);
        WriteTrayKey("HoleAreaDistance", s.m_fHoleAreaDistance);
        orvena::platform::Profile().Flush();
    }
    EndAfterCommit();
    return 0;
}

// The common end after OK and Cancel. After OK the curve is already gone and its pointer null, so
// the removal takes effect for a tool that ends without a result.
void CCastRetentionAreaDlg::PostNcDestroy()
{
    if (m_pDoc && m_pBoundaryCurve && IsInDocument(*m_pDoc, m_pBoundaryCurve))
        m_pDoc->GetObjects().DeleteById(m_pBoundaryCurve->GetId());
    m_pBoundaryCurve = nullptr;
    m_bRegionValid = false;
    m_Preview.Clear();
    m_OutlineCloud.Clear();
    if (m_pDoc)
        m_pDoc->SetCastObjectsDisplayMode(CastDisplayModeOnClose);
    if (m_pView) {
        // A tool closed during a rotation gets no OnRButtonUp, so the view's navigation mode is
        // given back here.
        if (m_nDragState == DragRotate)
            m_pView->SetNavigationMode(m_nSavedNavigationMode);
        m_pView->EndInteractionMode(true);
    }
    EndInteraction();
    // The parent learns which mode has ended from the code, the mode number plus 10.
    if (parentTool)
        parentTool->OnChildToolEnded(m_nMode + 10, 1);
    // The base class comes last, after the final use of this object's members.
    CInteractionDlg::PostNcDestroy();
}
