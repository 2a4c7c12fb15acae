// The finish line tool: opening (new or from its record), the line and the
// ridge built along it, the panel's values, OK, Cancel and the tool's end.
#include "restorations/cast/CCastFinishLineDlg.h"

#include <cmath>

#include "core/CORVAApp.h"
#include "core/NumericLocale.h"
#include "mesh/repair/CCastMeshHealing.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/ObjectParamRecord.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "volume/booleans/CORVABoole.h"

namespace {

constexpr const char* kElementName = "Finish Line";
constexpr const char* kAdjustItems[] = {"Width", "Height", "Total Size", "Angle"};
constexpr float kInProgressTransparency = 0.1f;
constexpr int kHealPartLimit = 100;
constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

// Window half-width and iterations of the line's smoothing, by level 1 to 7.
struct SmoothingStep {
    unsigned halfWidth;
    int iterations;
};
// Indexed by level minus 1, so level 2 takes {6, 5}: half-width 6, five iterations. Level 0 has no
// row; OnCurveChanged skips smoothing for it.
constexpr SmoothingStep kSmoothing[CCastFinishingEdgeDlg::MaxSmoothingLevel] = {
    {5, 3}, {6, 5}, {8, 7}, {10, 8}, {10, 12}, {12, 15}, {12, 20},
};

std::string FormatSize(float value) { return NumericLocale::Format("%.3f", static_cast<double>(value)); }

float ToRadians(float degrees) { return static_cast<float>(degrees * kDegreesToRadians); }

// Both ends count as in range. A NaN fails both comparisons, so a stored record holding one is
// refused as well.
bool InSizeRange(float v) { return v >= CCastFinishingEdgeDlg::MinSize && v <= CCastFinishingEdgeDlg::MaxSize; }

// The sweep closes its tube by joining the tip rings of the two end caps
// with one band across the whole length; that band runs through the ridge
// (and, on a curved line, through the model), so an element is closed at
// each tip by a fan of its own instead. The sweep's layout: m lines of L
// points each, line after line, the band's 2m triangles last. False, mesh
// unchanged, when the mesh does not end in that band.
bool CloseTipsSeparately(CObjTriMesh& ridge)
{
    const int m = CCastVolume::TriangleRingSize;
    const int points = ridge.GetNumPoints();
    const int triangles = ridge.GetNumTriangles();
    // The point count must split evenly into m lines of at least two points each, otherwise the
    // index arithmetic below would not address line starts and ends.
    if (points < 2 * m || points % m != 0 || triangles < 2 * m)
        return false;
    const int32_t L = points / m;
    const size_t first = static_cast<size_t>(triangles - 2 * m);
    for (int k = 0; k < m; ++k) {
        const int32_t s0 = k * L, e0 = s0 + L - 1, s1 = ((k + 1) % m) * L, e1 = s1 + L - 1;
        const CORVAMeshTri& a = ridge.m_vTriangles[first + 2 * static_cast<size_t>(k)];
        const CORVAMeshTri& b = ridge.m_vTriangles[first + 2 * static_cast<size_t>(k) + 1];
        if (a.i0 != s0 || a.i1 != e0 || a.i2 != s1 || b.i0 != e0 || b.i1 != e1 || b.i2 != s1)
            return false;
    }
    // The band is cut only after every pair has matched, which is what keeps the mesh unchanged on
    // a false return.
    ridge.m_vTriangles.resize(first);
    // Averages of the first and of the last points of the m lines; they become the centres of the
    // two fans.
    float start[3] = {0.0f, 0.0f, 0.0f}, end[3] = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < m; ++k) {
        const CORVAPt& s = ridge.m_vPoints[static_cast<size_t>(k * L)];
        const CORVAPt& e = ridge.m_vPoints[static_cast<size_t>(k * L + L - 1)];
        start[0] += s.x / m;
        start[1] += s.y / m;
        start[2] += s.z / m;
        end[0] += e.x / m;
        end[1] += e.y / m;
        end[2] += e.z / m;
    }
    // The indices the two centres get from the push_backs below, so the start centre has to be
    // appended before the end centre.
    const int32_t cs = points, ce = points + 1;
    ridge.m_vPoints.push_back(CORVAPt::At(start));
    ridge.m_vPoints.push_back(CORVAPt::At(end));
    // Each fan runs the tip ring's edges as the band did.
    for (int k = 0; k < m; ++k) {
        const int32_t s0 = k * L, e0 = s0 + L - 1, s1 = ((k + 1) % m) * L, e1 = s1 + L - 1;
        // The removed pair ran s1 to s0 at the start and e0 to e1 at the end. The fans keep those
        // directions, so the winding still agrees with the side triangles next to them. 2m
        // triangles went and 2m come back.
        ridge.m_vTriangles.emplace_back(cs, s1, s0);
        ridge.m_vTriangles.emplace_back(ce, e0, e1);
    }
    // Edges, grid, box and normals were derived from the old triangles and points, so they are
    // dropped or recomputed before anyone uses the mesh again.
    ridge.DeleteMeshEdges();
    ridge.DeleteMeshGrid();
    ridge.ComputeBoundingBox();
    ridge.UpdateNormals(false);
    return true;
}

}   // namespace

CCastFinishingEdgeDlg::CCastFinishingEdgeDlg() : CCastContourElementTool(TemplateId) {}

CCastFinishingEdgeDlg::~CCastFinishingEdgeDlg() = default;

// ---- opening ------------------------------------------------------------------------------

bool CCastFinishingEdgeDlg::OnInitDialog()
{
    CCastElementTool::OnInitDialog();
    TakeModel();
    if (CToolWindow* window = GetWindow()) {
        // A panel brings its own (translated) items.
        if (window->GetItemCount(IdAdjustMode) == 0)
            for (const char* item : kAdjustItems)
                window->AddItem(IdAdjustMode, item, 0);
        // ShowSizes, reached through the callbacks handed to OpenElement, places the slider at the
        // angle, so the range is set first.
        window->SetSliderRange(IdAngle, MinAngle, MaxAngle);
    }
    return OpenElement([this] { InitNewElement(); }, [this] { InitFromRecord(); });
}

void CCastFinishingEdgeDlg::SetVolumeLimits()
{
    // The tag's width slot carries the full base width of the triangle.
    volume.m_fHalfWidthMin = width / 3.0f;
    // The limits run from a third to three times the panel's size: a width of 1.8 gives 0.6 to
    // 5.4. They depend on width and height, so both must be set before this is called.
    volume.m_fHalfWidthMax = 3.0f * width;
    volume.m_fHeightMin = height / 3.0f;
    volume.m_fHeightMax = 3.0f * height;
    volume.m_nEndCapMode = 1;
}

void CCastFinishingEdgeDlg::ShowSizes()
{
    SetItemText(IdWidth, FormatSize(width));
    SetItemText(IdHeight, FormatSize(height));
    if (CToolWindow* window = GetWindow()) {
        window->SetCurrentItem(IdAdjustMode, adjustMode);
        window->SetSliderPos(IdAngle, angle);
    }
}

void CCastFinishingEdgeDlg::InitNewElement()
{
    adjustMode = AdjustTotalSize;
    angle = 0;
    smoothingLevel = 2;
    const CastRememberedDimensions& remembered = RememberedCastDimensions();
    // The sizes of the last ridge accepted with OK, which OnOKButton stores, come before the
    // defaults.
    width = RememberedOr(remembered.finishLineWidth, DefaultWidth);
    height = RememberedOr(remembered.finishLineHeight, DefaultHeight);
    ShowSizes();
    SetVolumeLimits();
    StartNewElement(UndoLabelString, kElementName, kElementName, kInProgressTransparency);
    // Until this is set, OnCurveChanged and OnOKButton return without doing anything.
    finishLine = m_pElement;
}

void CCastFinishingEdgeDlg::InitFromRecord()
{
    // The record is read into locals, so the tool's own values stay as they are if it turns out to
    // be unusable.
    float floats[2] = {0.0f, 0.0f};
    int32_t ints[3] = {0, 0, 0};
    CObjPtCloud storedContour, storedWork, storedSwept;
    CObjPtCloud* const clouds[3] = {&storedContour, &storedWork, &storedSwept};
    std::vector<float> storedAngles;
    CObjTriMesh storedRidge;
    CORVAObject* edited = GetElementToEdit();
    const bool loaded = ElementToEditHasRecord(RecordType) &&
                        edited->m_ParamRecord.LoadFinishingEdge(floats, ints, clouds, &storedAngles, &storedRidge) >= 0;
    // A record with values no panel can show cannot be edited on.
    const bool sound = loaded && InSizeRange(floats[0]) && InSizeRange(floats[1]) && ints[0] >= MinAngle &&
                       ints[0] <= MaxAngle && ints[1] >= AdjustWidth && ints[1] <= AdjustAngle && ints[2] >= 0 &&
                       ints[2] <= MaxSmoothingLevel;
    // On refusal finishLine stays null, and the line and OK handlers then do nothing.
    if (!AcceptStored(sound, storedContour, storedAngles, storedSwept))
        return;
    width = floats[0];
    height = floats[1];
    angle = ints[0];
    adjustMode = ints[1];
    smoothingLevel = ints[2];
    workLine = storedWork;
    volume.m_SweptCurve = storedSwept;
    volume.m_SweptCurve.SetObjectTag(CCastVolume::GeneratedTriangleProfile);
    volume.m_vPointAngles = storedAngles;
    ShowSizes();
    SetVolumeLimits();
    // The stored ridge is the one from before the model was subtracted, so editing goes on with
    // the full sweep and not with the cut element.
    ResumeStoredElement(storedRidge, storedContour, UndoLabelString, kElementName, kElementName,
                        kInProgressTransparency);
    finishLine = m_pElement;
}

void CCastFinishingEdgeDlg::OnCurveChanged(CObjPtCloud* curve, int mode)
{
    if (!finishLine)
        return;
    if (curve) {
        contourLine.m_vPoints = curve->m_vPoints;
        contourLine.ComputeBoundingBox();
    }
    // A single point has no direction to sweep along, so the ridge is emptied and the element
    // itself kept.
    if (contourLine.GetNumPoints() <= 1) {
        if (finishLine->GetNumTriangles() > 0)
            finishLine->Clear();
        UpdateViews();
        return;
    }
    // Each rebuild starts again from the drawn line. Smoothing the previous workLine instead would
    // add up with every change.
    workLine.m_vPoints = contourLine.m_vPoints;
    workLine.ComputeBoundingBox();
    if (smoothingLevel > 0 && model) {
        const SmoothingStep& step = kSmoothing[smoothingLevel - 1];
        CORVASmoother smoother;
        smoother.SmoothPolylineNearMesh(workLine, *model, 1, step.halfWidth, 0, workLine, step.iterations, 1.0f);
    }
    // Values along the line need a curve to take them from.
    const bool uniform = mode == -1 || volume.m_SweptCurve.GetNumPoints() < 2;
    // One tilt per point in radians, filled with the panel's value: 10 degrees becomes about
    // 0.1745. Points that take their values from the existing curve overwrite theirs below.
    std::vector<float> angles(workLine.m_vPoints.size(), ToRadians(static_cast<float>(angle)));
    // Height goes first in the packed tag, then width; the call in the loop keeps the same order.
    // The tilt travels separately in angles.
    const int32_t uniformTag = CCastVolume::PackProfileValues(height, width);
    for (size_t i = 0; i < workLine.m_vPoints.size(); ++i) {
        CORVAPt& p = workLine.m_vPoints[i];
        if (uniform) {
            p.tag = uniformTag;
            continue;
        }
        const float position[3] = {p.x, p.y, p.z};
        float w = width, h = height, a = 0.0f;
        // The profile is looked up by position because smoothing can move the points. It must
        // happen before BuildSweptSolid is given the new line. The returned tilt is already in
        // radians and is stored unconverted.
        volume.GetProfileAtPoint(position, w, h, a);
        p.tag = CCastVolume::PackProfileValues(h, w);
        angles[i] = a;
    }
    workLine.SetObjectTag(CCastVolume::GeneratedTriangleProfile);
    volume.BuildSweptSolid(workLine, angles, *finishLine);
    adjusted = false;
    ElementChanged();
}

// ---- the panel's values ------------------------------------------------------------------

void CCastFinishingEdgeDlg::ReadSizeField(int id, float& value, bool isWidth)
{
    float typed = 0.0f;
    const bool read = NumericLocale::ParseFloat(GetItemText(id), typed) && !std::isnan(typed);
    // Leaving the field without a change neither rebuilds the ridge nor asks about discarding
    // local adjustments.
    if (read && typed == value)
        return;
    // The tests run left to right, so the question appears only for a readable, allowed and
    // different value. Typing 12 is refused without asking, and the field shows the old size
    // again.
    if (!read || !InSizeRange(typed) || !ConfirmDiscard(adjusted)) {
        SetItemText(id, FormatSize(value));
        return;
    }
    // value refers to the width or height member itself, so the limits computed next already use
    // the new size.
    value = typed;
    if (isWidth) {
        volume.m_fHalfWidthMin = width / 3.0f;
        volume.m_fHalfWidthMax = 3.0f * width;
    } else {
        volume.m_fHeightMin = height / 3.0f;
        volume.m_fHeightMax = 3.0f * height;
    }
    // A null curve keeps the drawn line; mode -1 gives every point the panel's values, which is
    // why the discard was confirmed above.
    OnCurveChanged(nullptr, -1);
    if (CToolWindow* window = GetWindow())
        window->FocusView();
}

void CCastFinishingEdgeDlg::OnKillFocusWidth() { ReadSizeField(IdWidth, width, true); }
void CCastFinishingEdgeDlg::OnKillFocusHeight() { ReadSizeField(IdHeight, height, false); }

void CCastFinishingEdgeDlg::OnSliderScroll()
{
    CToolWindow* window = GetWindow();
    if (!window)
        return;
    const int position = window->GetSliderPos(IdAngle);
    // Also ends the handling when a scroll notice arrives for a position already taken over, such
    // as after the slider was put back.
    if (position == angle)
        return;
    if (!ConfirmDiscard(adjusted)) {
        window->SetSliderPos(IdAngle, angle);
        return;
    }
    angle = position;
    OnCurveChanged(nullptr, -1);
}

void CCastFinishingEdgeDlg::OnAdjustModeChange() { TakeAdjustSelection(adjustMode, AdjustAngle); }

void CCastFinishingEdgeDlg::ChangeSmoothing(int step)
{
    const int level = smoothingLevel + step;
    // Besides limiting the keys, this keeps the level minus 1 inside kSmoothing. Level 0 is
    // allowed and leaves the line as drawn.
    if (level < 0 || level > MaxSmoothingLevel)
        return;
    smoothingLevel = level;
    // Mode 0 carries the wheel's changes over onto the new line.
    OnCurveChanged(nullptr, 0);
}

void CCastFinishingEdgeDlg::OnCommand(int id, int notifyCode)
{
    switch (notifyCode) {
    case NotifyKillFocus:
        if (id == IdWidth)
            OnKillFocusWidth();
        else if (id == IdHeight)
            OnKillFocusHeight();
        return;
    case NotifySelChange:
        if (id == IdAdjustMode)
            OnAdjustModeChange();
        return;
    case NotifyScroll:
        if (id == IdAngle)
            OnSliderScroll();
        return;
    case NotifyClicked:
        OnButtonClicked(id);
        return;
    default:
        return;
    }
}

// ---- OK, Cancel, end -----------------------------------------------------------------------

int CCastFinishingEdgeDlg::FinalizeRidge(CObjTriMesh& result)
{
    if (!model || !finishLine || finishLine->GetNumTriangles() == 0)
        return -1;
    // Work is done on a copy, so the ridge on screen can still be edited if a later step fails.
    CObjTriMesh healed = *finishLine;
    // Has to come before healing: it recognises the band by exact point and triangle order, which
    // a repair may change. A mesh without that band goes on as it is.
    CloseTipsSeparately(healed);
    CCastMeshHealing healing;
    healing.HealMesh(healed, 0, 1, kHealPartLimit);
    CORVABoole boole;
    if (boole.Subtract(healed, *model, result) != 0)
        return -1;
    // A ridge that vanished in the model is no element.
    return result.GetNumTriangles() > 0 ? 0 : -1;
}

void CCastFinishingEdgeDlg::OnOKButton()
{
    if (IsWindowDestroyed() || !lineDefined || !finishLine)
        return;
    // Taken before CommitElement receives the cut result, because the record needs the uncut ridge
    // for reopening.
    const CObjTriMesh ridge = *finishLine;
    CObjTriMesh result;
    int outcome = -1;
    {
        // The inner block ends the scope before a failure is reported or the element committed.
        FinalizingScope scope(*this);
        outcome = FinalizeRidge(result);
    }
    if (outcome != 0) {
        ReportFinalizingFailed();
        UpdateViews();
        return;
    }
    // Reached only after a successful subtraction, so a failed OK does not change the sizes
    // offered to the next new ridge.
    CastRememberedDimensions& remembered = RememberedCastDimensions();
    remembered.finishLineWidth = width;
    remembered.finishLineHeight = height;
    if (clearance.IsOn())
        clearance.SwitchOff(finishLine);
    finishLine->m_cDrawFlags = 0;
    CommitElement(result, [this, &ridge](ObjectParamRecord& record) {
        const float floats[2] = {width, height};
        const int32_t ints[3] = {angle, adjustMode, smoothingLevel};
        // Floats, integers and clouds must keep the order in which InitFromRecord reads them back;
        // a swap would load without an error but with mixed-up values.
        const CObjPtCloud* const clouds[3] = {&contourLine, &workLine, &volume.m_SweptCurve};
        record.StoreFinishingEdge(floats, ints, clouds, volume.m_vPointAngles, &ridge);
    });
}

void CCastFinishingEdgeDlg::OnCancelButton()
{
    if (IsWindowDestroyed())
        return;
    // Both are cleared before the element is cancelled, so a line change or an OK arriving
    // meanwhile finds nothing to work on.
    lineDefined = false;
    finishLine = nullptr;
    CancelElement();
}

void CCastFinishingEdgeDlg::Close() { OnCancelButton(); }

void CCastFinishingEdgeDlg::Cancel() { OnCancelButton(); }

void CCastFinishingEdgeDlg::PostNcDestroy()
{
    // A refused edit leaves the document exactly as it was.
    ClosingSteps();
    CCastElementTool::PostNcDestroy();
}
