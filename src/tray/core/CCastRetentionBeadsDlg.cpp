// The retention beads tool: opening, the diameter, the pattern's rotation
// and shift, OK, Cancel and the end of the tool.
#include "tray/core/CCastRetentionBeadsDlg.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>

#include "core/CORVAApp.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAString.h"
#include "core/NumericLocale.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"
#include "tray/core/CCastRetentionAreaTZDlg.h"

namespace {

constexpr int kReadyString = 201;
constexpr int kProcessingString = 204;
constexpr int kHelpTransformString = 302;
constexpr int kHelpDiameterString = 303;
constexpr int kHelpRotateString = 304;
constexpr int kHelpShiftString = 305;
constexpr int kGuidanceString = 306;
constexpr int kRangeString = 307;
constexpr int kBeadsString = 365;
constexpr int kBeadsFailedString = 367;
// The curve is found by this name on opening and looked up again by OnOK and OnCancel, which
// delete it.
constexpr const char* kAreaName = "RetBeadsArea";
// The preview's colour (red, green, blue in 0 .. 1).
constexpr float kBeadRgb[3] = {0.11f, 0.0f, 0.39f};

std::string FormatMm(float value) { return NumericLocale::Format("%.3f", static_cast<double>(value)); }

}   // namespace

CCastRetentionBeadsDlg::CCastRetentionBeadsDlg() : CInteractionDlg(TemplateId) {}

CCastRetentionBeadsDlg::~CCastRetentionBeadsDlg() = default;

std::string CCastRetentionBeadsDlg::GetText(int id, const char* english) const { return TableText(id, english); }

void CCastRetentionBeadsDlg::SetStatus(int id, const char* english, int pane)
{
    if (m_pApp)
        m_pApp->SetStatusText(GetText(id, english), pane);
}

void CCastRetentionBeadsDlg::RedrawAllViews()
{
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

// The field always shows three decimals, so m_fDiameter can hold a finer value than the text does.
void CCastRetentionBeadsDlg::ShowDiameter()
{
    if (CToolWindow* window = GetWindow())
        window->SetItemText(IdDiameter, FormatMm(m_fDiameter));
}

// ---- opening ---------------------------------------------------------------------------

bool CCastRetentionBeadsDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    // A remembered diameter exists only after an OK of this program run.
    const float remembered = RememberedRetentionSizes().beadDiameter;
    const bool store = m_pApp && m_pApp->m_Settings.m_nStoreDimensions != 0;
    // A remembered size of zero or less counts as none, and the default of 0.4 mm is used.
    m_fDiameter = store && remembered > 0.0f ? remembered : DefaultDiameter;
    ShowDiameter();
    m_pAreaCurve = m_pDoc ? m_pDoc->GetObjects().FindByName(kAreaName) : nullptr;
    auto* curve = dynamic_cast<CObjPtCloud*>(m_pAreaCurve);
    // The tests run left to right, so the builder sees neither a null model nor a null curve. A
    // missing curve and an object of another type both fail the cast, and any nonzero clip result
    // is a failure.
    if (!m_pModel || !curve || m_Builder.ClipRegionAtCurve(*m_pModel, *curve, m_Region, 1) != 0) {
        orvena::platform::Ui().Message(GetText(kBeadsFailedString, "Error adding retentions beads!"),
                                       orvena::platform::MsgButtons::Ok);
        // The window stays open with OK disabled, leaving Cancel as the way out. The turned region
        // is still empty, so UpdatePattern places nothing and Draw returns at once.
        if (CToolWindow* window = GetWindow())
            window->EnableControl(IdOk, false);
        return true;
    }
    m_Region.EnsureMeshEdges();
    m_Region.ComputeBoundingBox();
    // The argument follows the mesh's own resolution: edges averaging 0.2 mm give 0.6 mm.
    m_Region.GetMeshGrid(3.0f * m_Region.GetAverageEdgeLength());
    m_Builder.AlignToMeanNormal(m_Region, m_TurnedRegion);
    m_TurnedRegion.ComputeCenter();
    m_TurnedRegion.GetCenter(m_fPatternCentre);
    // Both centres start equal. Afterwards only the pattern centre moves; the area centre stays as
    // the fixed point from which ApplyPatternStep measures the distance.
    for (int k = 0; k < 3; ++k)
        m_fAreaCentre[k] = m_fPatternCentre[k];
    // The pattern starts along the x and y axes of the turned frame. Rotations are about z, so the
    // two directions stay perpendicular and in that plane.
    m_fRowDirection[0] = 1.0f, m_fRowDirection[1] = 0.0f, m_fRowDirection[2] = 0.0f;
    m_fColumnDirection[0] = 0.0f, m_fColumnDirection[1] = 1.0f, m_fColumnDirection[2] = 0.0f;
    keyHelp.clear();
    keyHelp.push_back(GetText(kHelpTransformString, "SHIFT + Mouse: Transform view"));
    keyHelp.push_back(GetText(kHelpDiameterString, "Wheel: Alter diameter"));
    keyHelp.push_back(GetText(kHelpRotateString, "LMB: Rotate pattern"));
    keyHelp.push_back(GetText(kHelpShiftString, "RMB: Shift pattern"));
    SetStatus(kGuidanceString, "Mouse to alter pattern, SHIFT + Mouse to transform view", 1);
    UpdatePattern();
    // PostNcDestroy ends the interaction mode set here.
    if (m_pView)
        m_pView->SetInteractionMode(5);
    RedrawAllViews();
    return true;
}

// Rebuilds the whole preview from the current centre, directions and diameter. Code that changes
// one of these must call it before redrawing, or the views show the old beads.
void CCastRetentionBeadsDlg::UpdatePattern()
{
    m_Preview.Clear();
    if (m_TurnedRegion.GetNumTriangles() == 0)
        return;
    // Only x and y of the centre place the pattern; the start point lies at height zero of the
    // turned frame.
    const float start[3] = {m_fPatternCentre[0], m_fPatternCentre[1], 0.0f};
    // The spacing follows the diameter: 0.4 mm beads are set 0.8 mm apart.
    m_Builder.PlaceSpheres(m_TurnedRegion, start, m_fRowDirection, m_fColumnDirection, m_fDiameter, 2.0f * m_fDiameter,
                           m_Preview);
}

// ---- diameter ---------------------------------------------------------------------------

void CCastRetentionBeadsDlg::OnKillFocusDiameter()
{
    const CToolWindow* window = GetWindow();
    float value = 0.0f;
    // NaN has to be refused here, because both range comparisons below are false for it and would
    // let it through.
    const bool read = window && NumericLocale::ParseFloat(window->GetItemText(IdDiameter), value) && !std::isnan(value);
    if (read && value == m_fDiameter)
        return;
    // Both limits are themselves accepted. After a refused entry m_fDiameter is unchanged, and
    // ShowDiameter puts it back in the field.
    if (!read || value < MinDiameter || value > MaxDiameter) {
        orvena::platform::Ui()
            .Message(NumericLocale::Format(GetText(kRangeString, "Please enter a value between %.3f and %.3f").c_str(),
                                           static_cast<double>(MinDiameter), static_cast<double>(MaxDiameter)),
                     orvena::platform::MsgButtons::Ok);
        ShowDiameter();
        return;
    }
    m_fDiameter = value;
    UpdatePattern();
    RedrawAllViews();
}

bool CCastRetentionBeadsDlg::OnMouseWheel(int keyFlags, int delta, int /*x*/, int /*y*/)
{
    // With Shift held the event is reported as not handled, since Shift plus mouse is meant for
    // transforming the view.
    if (keyFlags & MouseKeyShift)
        return false;
    // A delta of 120 changes the diameter by 0.05 mm, so 0.4 becomes 0.45. The clamp below then
    // holds the range: 0.98 plus 0.05 ends at 1.0.
    m_fDiameter += static_cast<float>(delta) / 2400.0f;
    m_fDiameter = m_fDiameter < MinDiameter ? MinDiameter : (m_fDiameter > MaxDiameter ? MaxDiameter : m_fDiameter);
    ShowDiameter();
    UpdatePattern();
    RedrawAllViews();
    return true;
}

void CCastRetentionBeadsDlg::OnCommand(int id, int notifyCode)
{
    // The diameter is read only when its field loses the focus, so a half-typed number is not
    // rejected.
    if (id == IdDiameter && notifyCode == NotifyKillFocus)
        OnKillFocusDiameter();
    else if (id == IdOk && notifyCode == NotifyClicked)
        OnOK();
    else if (id == IdCancel && notifyCode == NotifyClicked)
        OnCancel();
}

bool CCastRetentionBeadsDlg::PreTranslateKey(int virtualKey)
{
    if (virtualKey == KeyInfo)
        ToggleInfo();
    return false;
}

void CCastRetentionBeadsDlg::OnKeyDown(int virtualKey, int /*repeatCount*/, int /*keyFlags*/)
{
    if (virtualKey == KeyInfo)
        ToggleInfo();
}

// ---- moving the pattern ----------------------------------------------------------------

void CCastRetentionBeadsDlg::ApplyPatternStep()
{
    // The matrix is stored column by column: the first output component uses elements 0, 3 and 6.
    const double* R = m_PatternStep.m_dR;
    const auto rotate = [R](const float* v, float* out) {
        for (int row = 0; row < 3; ++row)
            out[row] = static_cast<float>(R[row] * v[0] + R[row + 3] * v[1] + R[row + 6] * v[2]);
    };
    float moved[3];
    rotate(m_fPatternCentre, moved);
    moved[0] += static_cast<float>(m_PatternStep.m_dTx);
    moved[1] += static_cast<float>(m_PatternStep.m_dTy);
    moved[2] += static_cast<float>(m_PatternStep.m_dTz);
    const float dx = moved[0] - m_fAreaCentre[0], dy = moved[1] - m_fAreaCentre[1], dz = moved[2] - m_fAreaCentre[2];
    // A step that would carry the centre a full diameter or more from the area centre is dropped
    // whole, not shortened. With 0.4 mm beads and a centre 0.3 mm out, a further 0.05 mm is taken,
    // while a further 0.15 mm leaves the centre where it was.
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < m_fDiameter)
        for (int k = 0; k < 3; ++k)
            m_fPatternCentre[k] = moved[k];
    // Directions get the rotation without the translation. The results go to separate arrays
    // because rotate reads all three inputs for each output, so writing in place would mix old and
    // new values.
    float row[3], column[3];
    rotate(m_fRowDirection, row);
    rotate(m_fColumnDirection, column);
    for (int k = 0; k < 3; ++k) {
        m_fRowDirection[k] = row[k];
        m_fColumnDirection[k] = column[k];
    }
    UpdatePattern();
}

void CCastRetentionBeadsDlg::RotatePattern(int dx, int dy)
{
    int width = 1, height = 1;
    if (m_pView)
        m_pView->GetClientSize(width, height);
    // A missing view leaves the size at 1, and a client area of zero is raised to 1, so the
    // divisions below are always defined.
    width = width > 0 ? width : 1;
    height = height > 0 ? height : 1;
    // Dragging across the full height or width is half a turn: 150 pixels down in a 600 pixel high
    // view give a quarter of pi, or 45 degrees.
    const float a = static_cast<float>(dy) * static_cast<float>(M_PI) / static_cast<float>(height);
    const float b = -static_cast<float>(dx) * static_cast<float>(M_PI) / static_cast<float>(width);
    // Only the larger of the two angles counts, the vertical one on a tie; they are not added.
    const float angle = std::fabs(a) >= std::fabs(b) ? a : b;
    // About the turned frame's z axis through the pattern centre.
    m_PatternStep.SetRotationAboutAxis(m_fPatternCentre[0], m_fPatternCentre[1], m_fPatternCentre[2], 0.0, 0.0, 1.0,
                                       angle);
    ApplyPatternStep();
}

void CCastRetentionBeadsDlg::ShiftPattern(const float* to)
{
    // The rotation part is the identity, so the row and column directions come out unchanged and
    // only the centre can move.
    m_PatternStep.SetFromMatrix(1, 0, 0, 0, 1, 0, 0, 0, 1, to[0] - m_fShiftStart[0], to[1] - m_fShiftStart[1],
                                to[2] - m_fShiftStart[2]);
    ApplyPatternStep();
}

// Shared end of both kinds of drag. Resetting the state makes the next drag call record a new
// starting point instead of continuing from the old cursor.
void CCastRetentionBeadsDlg::FinishDrag()
{
    m_Preview.ComputeBoundingBox();
    m_Preview.ReleaseDisplayLists();
    m_nDragState = DragNone;
}

void CCastRetentionBeadsDlg::OnRotateObject(int x, int y)
{
    // The first call of a drag only records the cursor. Each later call turns the pattern by the
    // movement since the previous one, so the cursor must be stored every time: x going 100, 110,
    // 115 gives steps of 10 and 5.
    if (m_nDragState != DragRotate) {
        m_nDragState = DragRotate;
        m_nLastCursor[0] = x, m_nLastCursor[1] = y;
        return;
    }
    if (x == m_nLastCursor[0] && y == m_nLastCursor[1])
        return;
    RotatePattern(x - m_nLastCursor[0], y - m_nLastCursor[1]);
    m_nLastCursor[0] = x, m_nLastCursor[1] = y;
    RedrawAllViews();
}

void CCastRetentionBeadsDlg::OnRotateObjectEnd(int x, int y)
{
    if (m_nDragState != DragRotate)
        return;
    // Movement since the last drag call is still applied before the drag ends.
    if (x != m_nLastCursor[0] || y != m_nLastCursor[1])
        RotatePattern(x - m_nLastCursor[0], y - m_nLastCursor[1]);
    FinishDrag();
    RedrawAllViews();
}

void CCastRetentionBeadsDlg::OnShiftObject(int x, int y)
{
    if (m_nDragState != DragShift) {
        m_nDragState = DragShift;
        m_nLastCursor[0] = x, m_nLastCursor[1] = y;
        if (m_pView)
            m_pView->ClientToWorldAtDepth(x, y, 0.1, m_fShiftStart);
        return;
    }
    if (x == m_nLastCursor[0] && y == m_nLastCursor[1])
        return;
    // Starting from the old point makes the shift zero when there is no view to convert the
    // cursor.
    float p[3] = {m_fShiftStart[0], m_fShiftStart[1], m_fShiftStart[2]};
    if (m_pView)
        m_pView->ClientToWorldAtDepth(x, y, 0.1, p);
    // ShiftPattern subtracts m_fShiftStart, so the new point may replace it only afterwards.
    ShiftPattern(p);
    RedrawAllViews();
    for (int k = 0; k < 3; ++k)
        m_fShiftStart[k] = p[k];
    m_nLastCursor[0] = x, m_nLastCursor[1] = y;
}

void CCastRetentionBeadsDlg::OnShiftObjectEnd(int x, int y)
{
    if (m_nDragState != DragShift)
        return;
    if (x != m_nLastCursor[0] || y != m_nLastCursor[1]) {
        float p[3] = {m_fShiftStart[0], m_fShiftStart[1], m_fShiftStart[2]};
        if (m_pView)
            m_pView->ClientToWorldAtDepth(x, y, 0.1, p);
        ShiftPattern(p);
    }
    FinishDrag();
    RedrawAllViews();
}

// ---- drawing ----------------------------------------------------------------------------

void CCastRetentionBeadsDlg::Draw()
{
    if (!m_bPatternVisible || m_Preview.GetNumPoints() == 0)
        return;
    // The pushed groups cover the enable flags, the current colour and the lighting state changed
    // below, so glPopAttrib gives the caller its settings back.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT);
    // The tracked material properties are chosen before tracking is enabled, because enabling it
    // copies the current colour into whichever properties are selected at that moment.
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glColor3f(kBeadRgb[0], kBeadRgb[1], kBeadRgb[2]);
    glBegin(GL_TRIANGLES);
    for (int t = 0; t < m_Preview.GetNumTriangles(); ++t)
        EmitTriangle(m_Preview, t);
    glEnd();
    glPopAttrib();
}

// ---- OK, Cancel, end ------------------------------------------------------------------------

void CCastRetentionBeadsDlg::OnOK()
{
    if (IsWindowDestroyed())
        return;
    auto result = std::make_unique<CObjTriMesh>();
    // Stays nonzero when there is no model, so that case takes the same failure path as a failed
    // union.
    int united = -1;
    {
        // The inner block ends the wait cursor before the error message can open.
        orvena::platform::WaitCursor wait;
        if (m_pView)
            m_pView->SetCursorMode(2);
        SetStatus(kProcessingString, "Processing...", 0);
        if (m_pModel)
            united = m_Builder.Unite(*m_pModel, m_Preview, *result);
        if (m_pView)
            m_pView->SetCursorMode(0);
        SetStatus(kReadyString, "Ready", 0);
        if (m_pApp)
            m_pApp->SetProgress(0);
    }
    if (united != 0) {
        orvena::platform::Ui().Message(GetText(kBeadsFailedString, "Error adding retentions beads!"),
                                       orvena::platform::MsgButtons::Ok);
        // A failed union closes the tool as Cancel does. The return must follow directly, since
        // the tool deletes itself with its window.
        OnCancel();
        return;
    }
    // The diameter is remembered only once the union has succeeded, ready for the next opening.
    RememberedRetentionSizes().beadDiameter = m_fDiameter;
    if (m_pDoc) {
        m_pDoc->m_Undo.BeginStep(GetText(kBeadsString, "Retention Beads"));
        // Ownership leaves the unique_ptr here, and the raw pointer serves the calls below.
        // Without a document this branch is skipped and the result is freed on return.
        CObjTriMesh* mesh = result.release();
        m_pDoc->AddObject(m_pModel, mesh, 0);
        m_pModel = nullptr;
        // The curve is looked up afresh by name, so one that is already gone is simply skipped.
        if (CORVAObject* area = m_pDoc->GetObjects().FindByName(kAreaName))
            m_pDoc->GetObjects().DeleteById(area->GetId());
        m_pAreaCurve = nullptr;
        mesh->BuildReducedMesh(0.02f);
        m_pDoc->m_bChanged = 1;
        m_pDoc->OnToolCommitted();
    }
    // Must stay the last statement: destroying the window deletes the tool, and no member may be
    // used afterwards.
    DestroyWindow();
}

// Leaves the model as it is but still removes the area curve from the document.
void CCastRetentionBeadsDlg::OnCancel()
{
    if (IsWindowDestroyed())
        return;
    if (m_pDoc)
        if (CORVAObject* area = m_pDoc->GetObjects().FindByName(kAreaName))
            m_pDoc->GetObjects().DeleteById(area->GetId());
    m_pAreaCurve = nullptr;
    DestroyWindow();
}

void CCastRetentionBeadsDlg::PostNcDestroy()
{
    // This cleanup runs however the window was closed. The pattern is hidden and emptied before
    // the view leaves its mode, so a redraw at that point draws no beads. The base call comes last
    // because the tool's life ends with its window.
    m_bPatternVisible = 0;
    m_Preview.Clear();
    if (m_pView)
        m_pView->EndInteractionMode(true);
    CInteractionDlg::PostNcDestroy();
}
