/*
 * Lets the user give stretches of a tray's border curve their own thickness and then adds the
 * beading to the tray. It edits a smoothed copy of the outer curve whose normal fields carry data:
 * nx the thickness, ny the mark of a segment end, nz the mark of a committed end. Two picks make a
 * pending segment on top of the committed copy; a third pick or OK commits it. ApplyBeading packs
 * thickness and half height into point tags, carries them over to the document's border curves and
 * has the core build the new tray.
 */
#include "tray/wizard/CKerbixAlterBeadingDlg.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/CORVAApp.h"
#include "core/CORVAString.h"
#include "core/NumericLocale.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAWorkflowState.h"
#include "objects/grids/CORVACloudGrid.h"
#include "platform/Services.h"
#include "tray/core/CORVAKerbixCore.h"
#include "tray/wizard/BoundaryCurveDrawing.h"
#include "tray/wizard/CKerbixWizardDlg.h"
#include "volume/booleans/CCastVolume.h"

namespace {

constexpr int kPickString = 129;
constexpr int kReadyString = 201;
constexpr int kProcessingString = 204;
constexpr int kRangeString = 307;
constexpr int kFailedString = 434;
constexpr int kUndoString = 435;
constexpr int kInvalidString = 442;
// The tool finds its inputs in the document by these names. OnInitDialog closes the tool when one
// is missing or of another type, and ApplyBeading looks them up again.
constexpr const char* kOuterCurveName = "OuterBorderCurve";
constexpr const char* kInnerCurveName = "InnerBorderCurve";
constexpr const char* kNoGoName = "NoGoArea";
constexpr const char* kTrayName = "MergedTray";
// The wizard's mirror of the local thickness.
constexpr int kWizardLocalThickness = 1933;
// Look of the edited curve: yellow, display mode 5, point size 3, drawn as a
// closed polyline (2) of spheres (4).
constexpr uint32_t kCurveColour = 0x00FFFF;
constexpr int kCurveDisplayMode = 5;
constexpr float kCurvePointSize = 3.0f;
constexpr uint8_t kCurveDrawFlags = 2 | 4;
// The two passes that take the scan noise out of the border curve.
constexpr int kMedianMode = 2;
constexpr unsigned kMedianHalfWindow = 3;
constexpr int kMeanMode = 1;
constexpr unsigned kMeanHalfWindow = 5;
constexpr int kMeanPasses = 5;
constexpr float kMaxStep = 0.05f;
// The thickness values smoothed along the closed curve before packing.
constexpr int kValuePasses = 50;
// Radius in screen pixels, converted to world length at each draw so the markers keep their size
// on screen when zooming.
constexpr int kBoundaryPixels = 7;
// The mark in nz is written as 0 or 1; values below this count as unmarked.
constexpr float kMark = 0.9f;
constexpr float kCommittedColour[3] = {0.0f, 0.1f, 1.0f};

std::string FormatValue(float value) { return NumericLocale::Format("%.3f", static_cast<double>(value)); }

// "%f" as the fields are read; "nan" (which "%f" takes and which passes
// every range test) counts as no number.
bool ReadValue(const std::string& text, float& value)
{
    // The caller's value is written only on success, so a default set before the call survives
    // unreadable text.
    float read = 0.0f;
    if (!NumericLocale::ParseFloat(text, read) || std::isnan(read))
        return false;
    value = read;
    return true;
}

// The tags of `target`'s points from the nearest point of `source` within
// the search radius; points without one keep theirs.
void CopyNearestTags(CObjPtCloud& source, CObjPtCloud& target, float radius)
{
    source.ComputeBoundingBox();
    const CORVACloudGrid* grid = source.GetCloudGrid(radius);
    // Without a grid the target keeps all its tags.
    if (!grid)
        return;
    for (CORVAPt& p : target.m_vPoints)
        if (const CORVAPt* nearest = grid->FindNearestPoint(p.x, p.y, p.z, radius))
            p.tag = nearest->tag;
}

}   // namespace

CKerbixAlterBeadingDlg::CKerbixAlterBeadingDlg() : CCurveSectionToolDlg(Template) {}

CKerbixAlterBeadingDlg::~CKerbixAlterBeadingDlg() = default;

CKerbixAlterBeadingDlg* CKerbixAlterBeadingDlg::Open(CInteractionDlg* owner)
{
    auto* tool = new CKerbixAlterBeadingDlg;
    return OpenStepTool(tool, owner, tool->m_pEnded, Template);
}

// ---- the dialog ----------------------------------------------------------------------------

bool CKerbixAlterBeadingDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    Reposition();
    // Doubles as the go-ahead: it ends up null when any of the four objects is missing or has the
    // wrong type.
    CORVAObject* outer = nullptr;
    if (m_pDoc) {
        const CORVADataStructure& list = m_pDoc->GetObjects();
        outer = list.FindByName(kOuterCurveName);
        // The beading needs the tray with its border curves and no-go mesh;
        // without them the end comes at once and is no acceptance. The
        // object may be gone after DestroyWindow.
        if (!dynamic_cast<CObjPtCloud*>(outer) || !dynamic_cast<CObjPtCloud*>(list.FindByName(kInnerCurveName)) ||
            !dynamic_cast<CObjTriMesh*>(list.FindByName(kNoGoName)) ||
            !dynamic_cast<CObjTriMesh*>(list.FindByName(kTrayName)))
            outer = nullptr;
    }
    if (!outer) {
        DestroyWindow();
        return true;
    }
    // Stays -1 unless ApplyBeading adds a new tray and sets it to 1.
    m_pDoc->m_nToolUndoState = -1;

    CToolWindow* window = GetWindow();
    window->SetItemText(IdGeneralThickness, FormatValue(OpeningGeneralThickness));
    window->SetItemText(IdLocalThickness, FormatValue(OpeningLocalThickness));
    window->SetItemText(IdHeight, FormatValue(OpeningHeight));
    window->SetCheck(IdInside, 1);
    window->SetCheck(IdOutside, 0);
    window->SetCheck(IdBoth, 0);

    // The cast relies on the type check above. Working on a copy keeps the smoothing and the
    // thickness data out of the document's own curve.
    m_EditedCurve = *static_cast<CObjPtCloud*>(outer);
    m_pEditedCurve = &m_EditedCurve;
    CORVASmoother smoother;
    // The median pass comes first, so that single outliers are gone before the mean passes could
    // spread them along the curve.
    smoother.SmoothPolyline(m_EditedCurve, kMedianMode, kMedianHalfWindow, 0, m_EditedCurve, 1, kMaxStep);
    smoother.SmoothPolyline(m_EditedCurve, kMeanMode, kMeanHalfWindow, 0, m_EditedCurve, kMeanPasses, kMaxStep);
    m_EditedCurve.SetColor(kCurveColour);
    m_EditedCurve.SetDisplayMode(kCurveDisplayMode);
    m_EditedCurve.SetPointSize(kCurvePointSize);
    m_EditedCurve.m_cDrawFlags = kCurveDrawFlags;

    // Reads the thickness field filled above, writes it into the curve's points and takes the
    // committed copy, so it has to follow both the fields and the smoothing.
    ApplyGeneralThickness();
    objects.push_back(m_pEditedCurve);
    if (m_pApp)
        m_pApp->SetStatusText(Text(kPickString, "LMB to pick, mouse to transform view, DoubleClick LMB to end"), 1);
    m_bDrawingOff = false;
    // The picks follow: they paint over the frame kept now.
    RedrawAllViews(true);
    return true;
}

// The dialog is not closed here. ApplyBeading closes it on success, and a failure leaves the tool
// open with its segments.
void CKerbixAlterBeadingDlg::OnOK() { ApplyBeading(); }

void CKerbixAlterBeadingDlg::OnCancel() { DestroyWindow(); }

void CKerbixAlterBeadingDlg::OnCommand(int id, int notifyCode)
{
    // The general thickness takes effect when its field loses the focus, not at each keystroke.
    if (id == IdGeneralThickness && notifyCode == NotifyKillFocus) {
        ApplyGeneralThickness();
        return;
    }
    CInteractionDlg::OnCommand(id, notifyCode);
}

void CKerbixAlterBeadingDlg::PostNcDestroy()
{
    // Set before the redraw, so that Draw returns at once and the closing frame no longer shows
    // the tool's curve.
    m_bDrawingOff = true;
    EndInteraction();
    RedrawAllViews();
    HandBackStepTool(this, m_pEnded, ToolCode, m_bResult ? 1 : 0);
}

void CKerbixAlterBeadingDlg::HandleToolCommand(int code, const std::string& text)
{
    switch (code) {
    case CommandOk:
        ApplyBeading();
        break;
    case CommandGeneralThickness:
        // The text goes into the field first, so a value from outside passes the same range check
        // as a typed one.
        if (CToolWindow* window = GetWindow())
            window->SetItemText(IdGeneralThickness, text);
        ApplyGeneralThickness();
        break;
    case CommandCancel:
        DestroyWindow();
        break;
    default:
        break;
    }
}

// ---- the views' protocol -------------------------------------------------------------------

void CKerbixAlterBeadingDlg::OnObjectPicked(CORVAObject* object, int pointIndex, int /*elementIndex*/,
                                            const float hitPoint[3], int /*flags*/)
{
    // Only points of the edited copy count, because the index is later used on that curve.
    if (!IsCurvePoint(m_pEditedCurve, object, pointIndex))
        return;
    // With two picks already there, this one starts a new segment, so the pending one is committed
    // and the picks are emptied first.
    if (m_PickedPoints.GetNumPoints() == 2)
        CommitSegment();
    // The curve index travels in the pick's tag, where MarkSegment and CommitSegment read it.
    m_PickedPoints.AddPoint(CORVAPt::At(hitPoint, pointIndex));
    if (m_PickedPoints.GetNumPoints() == 2) {
        CToolWindow* window = GetWindow();
        float local = 0.0f;
        if (!window || !ReadValue(window->GetItemText(IdLocalThickness), local)) {
            orvena::platform::Ui().Message(Text(kInvalidString, "Invalid parameters!"));
            return;
        }
        // The local thickness shares the packed tag with the half height: a
        // value past 65.535 mm would spill into it, so it is held to the
        // general thickness's bounds.
        if (local < MinThickness || local > MaxThickness) {
            orvena::platform::Ui().Message(
                NumericLocale::Format(Text(kRangeString, "Please enter a value between %.3f and %.3f").c_str(),
                                      static_cast<double>(MinThickness), static_cast<double>(MaxThickness)));
            // A refused value is replaced by the last accepted one, both here and in the wizard's
            // mirror field.
            const std::string previous = FormatValue(m_fLocalThickness);
            window->SetItemText(IdLocalThickness, previous);
            if (CToolWindow* wizard = parentTool ? parentTool->GetWindow() : nullptr)
                wizard->SetItemText(kWizardLocalThickness, previous);
            return;
        }
        m_fLocalThickness = local;
        // Has to come before MarkSegment, which walks forward from the first pick to the second
        // and so marks whichever side the order of the picks gives.
        ChooseShorterSection(m_EditedCurve);
        MarkSegment();
    }
    // The tool draws its copy of the curve, the segments and the picks itself.
    RedrawToolOverlay();
}

// ---- the beading ---------------------------------------------------------------------------

void CKerbixAlterBeadingDlg::ShowGeneralThickness(float value)
{
    // Accepted and restored values both pass through here, so the dialog and the wizard show the
    // same number.
    const std::string text = FormatValue(value);
    if (CToolWindow* window = GetWindow())
        window->SetItemText(IdGeneralThickness, text);
    if (CToolWindow* wizard = parentTool ? parentTool->GetWindow() : nullptr)
        wizard->SetItemText(IdWizardGeneralThickness, text);
}

void CKerbixAlterBeadingDlg::ApplyGeneralThickness()
{
    CToolWindow* window = GetWindow();
    if (!window)
        return;
    // Unreadable text is handled as if -1 had been typed.
    float value = -1.0f;
    if (!ReadValue(window->GetItemText(IdGeneralThickness), value))
        value = -1.0f;
    // Leaving the field without a change must stop here, because the loop below would wipe all
    // local segments.
    if (value == m_fGeneralThickness)
        return;
    if (value < MinThickness || value > MaxThickness) {
        orvena::platform::Ui().Message(
            NumericLocale::Format(Text(kRangeString, "Please enter a value between %.3f and %.3f").c_str(),
                                  static_cast<double>(MinThickness), static_cast<double>(MaxThickness)));
        ShowGeneralThickness(m_fGeneralThickness);
        return;
    }
    m_fGeneralThickness = value;
    ShowGeneralThickness(value);
    // A new general thickness resets the whole curve: each point takes the value and loses its
    // marks, committed segments included.
    for (CORVAPt& p : m_EditedCurve.m_vPoints) {
        p.nx = value;
        p.ny = 0.0f;
        p.nz = 0.0f;
    }
    // MarkSegment starts from the committed copy, so without this it would bring the old thickness
    // back.
    m_CommittedCurve = m_EditedCurve;
}

void CKerbixAlterBeadingDlg::MarkSegment()
{
    if (m_PickedPoints.GetNumPoints() != 2)
        return;
    // Starting from the committed state removes what an earlier marking of the pending segment
    // left behind.
    m_EditedCurve = m_CommittedCurve;
    const int count = m_EditedCurve.GetNumPoints();
    const int a = m_PickedPoints.m_vPoints[0].tag;
    const int b = m_PickedPoints.m_vPoints[1].tag;
    if (a < 0 || b < 0 || a >= count || b >= count)
        return;
    // The curve is closed, so the walk wraps around. With 10 points, a = 8 and b = 2 it sets 8, 9,
    // 0 and 1; point 2 follows in the loop for the ends. Clearing ny removes older end marks
    // inside the new segment.
    for (int i = a; i != b; i = (i + 1) % count) {
        CORVAPt& p = m_EditedCurve.m_vPoints[static_cast<size_t>(i)];
        p.nx = m_fLocalThickness;
        p.ny = 0.0f;
    }
    // When both picks hit the same point, the walk above does nothing and this loop alone gives
    // that point the local thickness.
    for (const int end : {a, b}) {
        CORVAPt& p = m_EditedCurve.m_vPoints[static_cast<size_t>(end)];
        p.nx = m_fLocalThickness;
        p.ny = 1.0f;
    }
    RedrawToolOverlay();
}

// Does nothing unless there are exactly two picks, so it may be called at any time.
void CKerbixAlterBeadingDlg::CommitSegment()
{
    if (m_PickedPoints.GetNumPoints() != 2)
        return;
    const int count = m_EditedCurve.GetNumPoints();
    // Only the ends are written, since MarkSegment has already put the thickness on the points
    // between. Setting nz makes them committed boundaries, which are drawn with a marker.
    for (const CORVAPt& pick : m_PickedPoints.m_vPoints) {
        if (pick.tag < 0 || pick.tag >= count)
            continue;
        CORVAPt& p = m_EditedCurve.m_vPoints[static_cast<size_t>(pick.tag)];
        p.nx = m_fLocalThickness;
        p.ny = 1.0f;
        p.nz = 1.0f;
    }
    m_PickedPoints.m_vPoints.clear();
    // From here on the segment belongs to the base state that later markings start from.
    m_CommittedCurve = m_EditedCurve;
    RedrawToolOverlay();
}

// The tag holds the thickness and half the height, each raised to MinPackedValue if smaller. A
// thickness of 0.8 and a height of 3 are packed as 0.8 and 1.5.
uint32_t CKerbixAlterBeadingDlg::PackBeadingTag(float thickness, float height)
{
    return static_cast<uint32_t>(
        CCastVolume::PackProfileValues(std::max(MinPackedValue, thickness), std::max(MinPackedValue, height * 0.5f)));
}

void CKerbixAlterBeadingDlg::PackBeadingTags(const CObjPtCloud& curve, float height, CObjPtCloud& output)
{
    CObjPtCloud smoothed;
    smoothed = curve;
    // Averaging the values along the curve turns the steps between segments into gradual changes.
    // It works on a copy, so the edited curve keeps its sharp values for further picks.
    CORVASmoother().SmoothPolylineVectors(smoothed, kMeanMode, kMeanHalfWindow, 1, smoothed, kValuePasses);
    for (CORVAPt& p : smoothed.m_vPoints)
        p.tag = static_cast<int32_t>(PackBeadingTag(p.nx, height));
    output = smoothed;
}

int CKerbixAlterBeadingDlg::ApplyBeading()
{
    // A segment still pending at OK counts, so it is committed before the curve is packed.
    CommitSegment();
    CToolWindow* window = GetWindow();
    if (!window || !m_pDoc)
        return -1;
    const auto status = [this](int id, const char* english) {
        if (m_pApp)
            m_pApp->SetStatusText(Text(id, english), 0);
    };
    const auto cursor = [this](int mode) {
        if (m_pView)
            m_pView->SetCursorMode(mode);
    };
    std::unique_ptr<CObjTriMesh> result;
    // Preset to failure, so that missing objects take the same way out as a failed repair.
    int outcome = -1;
    {
        orvena::platform::WaitCursor wait;
        cursor(2);
        status(kProcessingString, "Processing...");
        float height = 0.0f;
        // Read before anything is built or changed, so bad input leaves the document untouched.
        if (!ReadValue(window->GetItemText(IdHeight), height)) {
            orvena::platform::Ui().Message(Text(kInvalidString, "Invalid parameters!"));
            cursor(0);
            return -1;
        }
        const CORVADataStructure& list = m_pDoc->GetObjects();
        auto* tray = dynamic_cast<CObjTriMesh*>(list.FindByName(kTrayName));
        auto* noGo = dynamic_cast<CObjTriMesh*>(list.FindByName(kNoGoName));
        auto* outer = dynamic_cast<CObjPtCloud*>(list.FindByName(kOuterCurveName));
        auto* inner = dynamic_cast<CObjPtCloud*>(list.FindByName(kInnerCurveName));
        CObjPtCloud packed;
        PackBeadingTags(m_EditedCurve, height, packed);
        const bool both = window->GetCheck(IdBoth) == 1;
        // Inside stands for the inner border curve and outside for the outer one. A null pointer
        // means that side was not chosen.
        CObjPtCloud* innerPassed = both || window->GetCheck(IdInside) == 1 ? inner : nullptr;
        CObjPtCloud* outerPassed = both || window->GetCheck(IdOutside) == 1 ? outer : nullptr;
        // The tags go into the document's own curves. The thickness was edited on the outer curve
        // only, so the inner one gets its values from the nearest packed point, and points beyond
        // the search radius keep their old tag.
        for (CObjPtCloud* curve : {innerPassed, outerPassed})
            if (curve)
                CopyNearestTags(packed, *curve, TagSearchRadius);
        // Halved and limited in the same way as the height in the tags, so both agree.
        const float halfHeight = std::max(MinPackedValue, height * 0.5f);
        result = std::make_unique<CObjTriMesh>();
        // The tray, its no-go mesh or a curve may have gone since the start:
        // that is a failed beading like any other.
        if (tray && noGo && outer && inner) {
            CORVAKerbixCore core;
            outcome = core.RepairBorderZone(*tray, *noGo, outerPassed, innerPassed, halfHeight, halfHeight, *result);
        }
        cursor(0);
        status(kReadyString, "Ready");
        if (m_pApp)
            m_pApp->SetProgress(0);
    }
    // The unfinished mesh is freed with its pointer, no undo step has been opened, and the dialog
    // stays open for another try.
    if (outcome < 0) {
        orvena::platform::Ui().Message(Text(kFailedString, "Error adding beading!"));
        return -1;
    }
    // The step has to be open before the new tray is added, so that the change can be undone under
    // this name.
    m_pDoc->m_Undo.BeginStep(Text(kUndoString, "Add Beading"));
    CORVAObject* tray = m_pDoc->GetObjects().FindByName(kTrayName);
    // The release gives the mesh up to the document; result must not be used after this.
    m_pDoc->AddObject(tray, result.release(), 0);
    m_pDoc->m_nToolUndoState = 1;
    if (m_pDoc->m_pWorkflowDlg)
        m_pDoc->m_pWorkflowDlg->AutosaveProgress(0);
    // Comes last because the object may be gone afterwards; only a constant is returned.
    DestroyWindow();
    return 0;
}

// ---- drawing -------------------------------------------------------------------------------

void CKerbixAlterBeadingDlg::Draw()
{
    CORVAView* view = PaintingView();
    if (m_bDrawingOff || !view)
        return;
    // With colour material on, the glColor calls below set the front diffuse colour under
    // lighting. The face and mode are chosen before enabling, so the current colour does not reach
    // another material property.
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    DrawBeadingSegments(m_EditedCurve);
    DrawPickMarkers(*view);
    // Switched off again, so that later glColor calls do not change the material of other objects.
    glDisable(GL_COLOR_MATERIAL);
}

void CKerbixAlterBeadingDlg::DrawBeadingSegments(CObjPtCloud& curve)
{
    CORVAView* view = PaintingView();
    if (!view || curve.GetNumPoints() == 0)
        return;
    if (!glIsEnabled(GL_DEPTH_TEST))
        glClear(GL_DEPTH_BUFFER_BIT);
    const std::vector<CKerbixWizardDlg::BoundarySegment> segments = CKerbixWizardDlg::PlanBoundarySegments(curve);
    // With no segments planned, the whole curve is drawn as one closed chain.
    if (segments.empty()) {
        DrawClosedCurveChain(*view, curve);
        return;
    }
    for (const CKerbixWizardDlg::BoundarySegment& segment : segments)
        DrawCurveRun(*this, *view, curve, segment.first, segment.end, segment.colour);
    // Blue markers only at committed boundaries.
    const float markerRadius = view->PixelsToWorldLength(kBoundaryPixels);
    glColor3fv(kCommittedColour);
    for (const CORVAPt& p : curve.m_vPoints) {
        // Ends that are only pending have ny set but not nz, so their sphere appears once
        // CommitSegment has run.
        if (p.nz < kMark)
            continue;
        const float centre[3] = {p.x, p.y, p.z};
        view->DrawSphere(centre, markerRadius, true);
    }
}
