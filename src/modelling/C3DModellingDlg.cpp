// The 3D modelling dialog: set-up, picks, trackbars, fields, wheel, history
// buttons, OK, Cancel and the overlay.
#include "modelling/C3DModellingDlg.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/CORVAApp.h"
#include "document/ToolSupport.h"
#include "modelling/ModellingDialogSupport.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "objects/document/CToolWindow.h"

using namespace orvena::modelling;

namespace {

// The prompts follow the state: the area prompt goes with state 2, the model prompt with state 3
// after a modelling pick, and the select prompt with the wait for a click that OnSelect starts.
constexpr const char* kAreaPrompt = "Use slider or mousewheel to change area";
constexpr const char* kModelPrompt = "Use slider or mousewheel to model";
constexpr const char* kSelectPrompt = "LMB to rotate, RMB to pick point for selection";

}   // namespace

// m_nState stays -1 from its initialiser until OnInitDialog sets 1, so a pick, DrawSteady or
// DrawOverlay that comes earlier returns at its first test.
C3DModellingDlg::C3DModellingDlg() : CModellingDlgBase(TemplateId) { pickMode = PickModeObjects; }

C3DModellingDlg::~C3DModellingDlg() = default;

// ---- small helpers ---------------------------------------------------------------------------

void C3DModellingDlg::SetPrompt(const char* text) { orvena::document::tools::SetStatus(m_pApp, text, 1); }

// The caller must save the state before UpdateModelling, which may switch it between 3 and 4. A
// first notch of M goes 3 to 4 and costs a step redraw; a change that starts or ends in state 1 or
// 2 redraws everything, because the steady drawing differs there.
void C3DModellingDlg::RedrawAfterStep(int stateBefore)
{
    // Between states 3 and 4 only the area's triangles and the markers move.
    const auto modelling = [](int state) { return state == 3 || state == 4; };
    if (modelling(stateBefore) && modelling(m_nState))
        RedrawStep();
    else
        RedrawAll();
}

// Refills m_Core.m_vAreaTriangles for the present R. Before the first pick the triangle is -1 and
// the call does nothing, so the radius handlers may call it at any time.
void C3DModellingDlg::SelectArea()
{
    if (m_nPickedTriangle != -1)
        m_Core.SelectMeshArea(m_fR, m_nPickedTriangle, m_fPickedPoint);
}

bool C3DModellingDlg::EnvelopeAtPick() const
{
    // The floats are compared exactly, which works because UpdateEnvelope copies m_fPickedPoint
    // unchanged. The size test rejects flags made for another triangle count, and the empty test
    // rejects the list that OnPickPoint clears.
    return m_nState == 2 && m_pWorkingMesh && m_nEnvelopeTriangle == m_nPickedTriangle &&
           m_vInEnvelope.size() == m_pWorkingMesh->m_vTriangles.size() && !m_vInEnvelope.empty() &&
           std::equal(m_fPickedPoint, m_fPickedPoint + 3, m_fEnvelopePoint);
}

bool C3DModellingDlg::EnvelopeHoldsArea() const
{
    // Checks the area triangle by triangle instead of comparing radii, so the answer fits what
    // m_Core.m_vAreaTriangles holds now. An empty area counts as held.
    if (!EnvelopeAtPick())
        return false;
    // The area holds pointers into the mesh's triangle vector, so the distance from its first
    // element is the triangle's index in m_vInEnvelope. A null pointer or one outside the vector
    // makes the answer false before any flag is read.
    const CORVAMeshTri* first = m_pWorkingMesh->m_vTriangles.data();
    for (const CORVAMeshTri* t : m_Core.m_vAreaTriangles) {
        if (!t || t < first || t >= first + m_vInEnvelope.size() || !m_vInEnvelope[static_cast<size_t>(t - first)])
            return false;
    }
    return true;
}

// Marks the triangles reached at a radius larger than R, so that the next radius steps leave the
// steady drawing as it is. It also records which box of space the steady drawing changed in, for
// GetSteadyChangeBox. Nothing happens while the present envelope still covers both R and the area.
void C3DModellingDlg::UpdateEnvelope()
{
    if (m_nState != 2 || !m_pWorkingMesh || m_nPickedTriangle == -1 || (m_fR <= m_fEnvelopeR && EnvelopeHoldsArea()))
        return;
    // At the same pick the steady drawing, the mesh without the envelope,
    // changes only on the triangles that enter or leave it.
    SteadyChange change;
    std::vector<uint8_t> before;
    if (EnvelopeAtPick()) {
        // The old key has to be taken here, before m_fEnvelopeR and m_nEnvelopeCount, which both
        // go into it, are overwritten below.
        change.from = EnvelopeKey();
        before = m_vInEnvelope;
    }
    // With a largest radius of 10, R = 3 gives an envelope of 6 and R = 7 gives 10. The outer max
    // keeps the envelope at R at least, even when R lies above the largest radius.
    m_fEnvelopeR = std::max(m_fR, std::min(2.0f * m_fR, m_fMaxRadius));
    m_Core.SelectMeshArea(m_fEnvelopeR, m_nPickedTriangle, m_fPickedPoint);
    m_vInEnvelope.assign(m_pWorkingMesh->m_vTriangles.size(), 0);
    m_nEnvelopeCount = 0;
    const CORVAMeshTri* first = m_pWorkingMesh->m_vTriangles.data();
    // A triangle listed twice is counted once, so m_nEnvelopeCount equals the number of set flags
    // and GetSteadyDrawTriangles can subtract it.
    for (const CORVAMeshTri* t : m_Core.m_vAreaTriangles)
        if (t && t >= first && t < first + m_vInEnvelope.size() && !m_vInEnvelope[static_cast<size_t>(t - first)]) {
            m_vInEnvelope[static_cast<size_t>(t - first)] = 1;
            ++m_nEnvelopeCount;
        }
    m_nEnvelopeTriangle = m_nPickedTriangle;
    std::copy(m_fPickedPoint, m_fPickedPoint + 3, m_fEnvelopePoint);
    // The selection at the envelope's radius replaced the area in m_Core. It is selected again at
    // R, because the overlay, the keys and EnvelopeHoldsArea read that same list.
    SelectArea();
    // After a new pick "before" is empty, so no earlier steady drawing can be compared with this
    // one. The kept changes belong to another pick and are dropped.
    if (before.size() != m_vInEnvelope.size()) {
        m_SteadyChanges.clear();
        return;
    }
    const std::vector<CORVAPt>& points = m_pWorkingMesh->m_vPoints;
    const auto pointCount = static_cast<int>(points.size());
    float* box = change.box;
    for (size_t t = 0; t < before.size(); ++t) {
        // Only triangles whose flag flipped count; those inside both envelopes or outside both
        // look the same in the steady drawing.
        if (before[t] == m_vInEnvelope[t])
            continue;
        const CORVAMeshTri& tri = m_pWorkingMesh->m_vTriangles[t];
        for (int corner : {tri.i0, tri.i1, tri.i2}) {
            if (corner < 0 || corner >= pointCount)
                continue;
            // p[0] to p[2] read x, y and z, which relies on the three floats lying one after
            // another in CORVAPt.
            const float* p = &points[static_cast<size_t>(corner)].x;
            for (int k = 0; k < 3; ++k) {
                // The box holds a minimum and a maximum per axis, and a minimum above its maximum
                // (0 and -1 at the start) means empty. The first corner therefore sets both ends,
                // and later ones widen them. Without this test the origin would wrongly be part of
                // the box.
                if (box[2 * k] > box[2 * k + 1]) {
                    box[2 * k] = box[2 * k + 1] = p[k];
                } else {
                    box[2 * k] = std::min(box[2 * k], p[k]);
                    box[2 * k + 1] = std::max(box[2 * k + 1], p[k]);
                }
            }
        }
    }
    change.to = EnvelopeKey();
    // A few steps back are enough: a view paints after every event.
    constexpr size_t kKeptChanges = 8;
    // The oldest change goes first. A view whose kept frame has a key older than the list then
    // gets false from GetSteadyChangeBox.
    if (m_SteadyChanges.size() >= kKeptChanges)
        m_SteadyChanges.erase(m_SteadyChanges.begin());
    m_SteadyChanges.push_back(change);
}

// Joins the boxes of the changes that lead from fromKey to the present key. With changes A to B
// and B to C kept, a frame of key A gets the union of both boxes and a frame of key B only the
// second. False means that the difference cannot be told.
bool C3DModellingDlg::GetSteadyChangeBox(uint64_t fromKey, float box[6]) const
{
    if (!EnvelopeHoldsArea())
        return false;
    // The changes since fromKey, each from the key the one before led to, up to the current key.
    size_t i = m_SteadyChanges.size();
    // The search runs from the newest change back, so the shortest chain is taken if a key occurs
    // more than once.
    while (i > 0 && m_SteadyChanges[i - 1].from != fromKey)
        --i;
    if (i == 0)
        return false;
    const float empty[6] = {0.0f, -1.0f, 0.0f, -1.0f, 0.0f, -1.0f};
    std::copy(empty, empty + 6, box);
    for (size_t k = i - 1; k < m_SteadyChanges.size(); ++k) {
        const SteadyChange& change = m_SteadyChanges[k];
        // A gap between two changes means that the steady drawing changed in a way the list does
        // not cover, so the joined box would be too small.
        if (k + 1 < m_SteadyChanges.size() && m_SteadyChanges[k + 1].from != change.to)
            return false;
        for (int a = 0; a < 3; ++a) {
            if (change.box[2 * a] > change.box[2 * a + 1])
                continue;
            if (box[2 * a] > box[2 * a + 1]) {
                box[2 * a] = change.box[2 * a];
                box[2 * a + 1] = change.box[2 * a + 1];
            } else {
                box[2 * a] = std::min(box[2 * a], change.box[2 * a]);
                box[2 * a + 1] = std::max(box[2 * a + 1], change.box[2 * a + 1]);
            }
        }
    }
    // The chain must also end at what would be drawn now; otherwise the box describes an outdated
    // envelope.
    return m_SteadyChanges.back().to == GetSteadyDrawKey();
}

// ---- set-up ----------------------------------------------------------------------------------

bool C3DModellingDlg::OnInitDialog()
{
    // The working mesh has to exist before the object list, the hidden id and the direction radius
    // are derived from it. It may be null, and then the dialog opens with an empty object list and
    // OnPickPoint ignores clicks.
    m_pWorkingMesh = m_Core.PrepareData(m_pInputMesh, m_vBoundaries, m_fMaxMaterial);
    CInteractionDlg::OnInitDialog();
    if (m_pWorkingMesh)
        SetObjectList({m_pWorkingMesh});
    else
        SetObjectList({});
    if (m_pDoc && m_pDoc->GetViewSet()) {
        m_pDoc->GetViewSet()->SetModellingMode(2);
        // The tool draws the working mesh itself, in DrawSteady and DrawOverlay. The id -1 stands
        // for no hidden object, as in PostNcDestroy.
        m_pDoc->GetViewSet()->SetHiddenObject(m_pWorkingMesh ? m_pWorkingMesh->GetId() : -1);
    }
    m_nState = 1;

    // The starting radius comes from the largest material, not from the largest radius: a material
    // of 20 gives R = 2.
    m_fR = m_fMaxMaterial / 10.0f;
    m_fM = 0.0f;
    m_nT = 90;
    // EstimateDirection gets this radius at each modelling pick. Tied to the average edge length,
    // it scales with how fine the mesh is.
    m_fDirectionRadius = m_pWorkingMesh ? 3.0f * m_pWorkingMesh->GetAverageEdgeLength() : 0.0f;
    // Until a modelling pick asks the core for narrower limits, M may use its full range both
    // ways.
    m_fLowerLimit = -m_fMaxMaterial;
    m_fUpperLimit = m_fMaxMaterial;

    if (CToolWindow* window = GetWindow())
        for (int id : {IdRadiusSlider, IdMaterialSlider, IdTransitionSlider})
            window->SetSliderRange(id, 0, TrackbarMax);
    SetText(IdRadiusEdit, FormatReal(m_fR));
    SetText(IdMaterialEdit, FormatReal(m_fM));
    SetText(IdTransitionEdit, FormatInteger(m_nT));
    SetSlider(IdRadiusSlider, PositionFromValue(m_fR, m_fMaxRadius));
    SetSlider(IdMaterialSlider, SignedPositionFromValue(m_fM, m_fMaxMaterial));
    // The transition's trackbar runs the other way round: a larger T is a smaller position.
    SetSlider(IdTransitionSlider, TrackbarMax - m_nT);

    // OK opens with the first modelling pick, and "Select" and the history buttons leave it open
    // after that.
    Enable({IdOk, IdSelectionGroup, IdModellingGroup, IdMaterialLabel, IdTransitionLabel, IdRadiusSlider,
            IdMaterialSlider, IdTransitionSlider, IdRadiusEdit, IdMaterialEdit, IdTransitionEdit, IdHistoryBack,
            IdHistoryForward},
           false);
    Enable({IdSelect}, true);
    RedrawAll();
    return true;
}

// ---- controls --------------------------------------------------------------------------------

void C3DModellingDlg::OnCommand(int id, int notifyCode)
{
    // Typed values are taken over when a field loses focus, not at each key, so a half-typed
    // number does not move the mesh.
    switch (id) {
    case IdTransitionEdit:
        if (notifyCode == NotifyKillFocus)
            OnKillFocusTransition();
        break;
    case IdMaterialEdit:
        if (notifyCode == NotifyKillFocus)
            OnKillFocusMaterial();
        break;
    case IdRadiusEdit:
        if (notifyCode == NotifyKillFocus)
            OnKillFocusRadius();
        break;
    case IdRadiusSlider:
    case IdMaterialSlider:
    case IdTransitionSlider:
        if (notifyCode == NotifyScroll)
            OnVScroll(id);
        break;
    case IdHistoryForward:
        OnHistoryForward();
        break;
    case IdHistoryBack:
        OnHistoryBack();
        break;
    case IdSelect:
        OnSelect();
        break;
    default:
        break;
    }
}

void C3DModellingDlg::OnKillFocusTransition()
{
    // The value starts from the present T, so unreadable text ends in the old number being written
    // back and the early return. A typed 150 is clamped and shown as 100.
    int value = m_nT;
    ReadInteger(GetText(IdTransitionEdit), value);   // not a number: the value stays
    value = std::clamp(value, 0, 100);
    SetText(IdTransitionEdit, FormatInteger(value));
    if (value == m_nT)
        return;
    SetSlider(IdTransitionSlider, TrackbarMax - value);
    m_nT = value;
    const int before = m_nState;
    UpdateModelling();
    RedrawAfterStep(before);
}

void C3DModellingDlg::OnKillFocusMaterial()
{
    float value = m_fM;
    ReadReal(GetText(IdMaterialEdit), value);
    value = std::clamp(value, 0.0f, std::max(m_fMaxMaterial, 0.0f));
    SetText(IdMaterialEdit, FormatReal(value));
    if (value == m_fM)
        return;
    SetSlider(IdMaterialSlider, SignedPositionFromValue(value, m_fMaxMaterial));
    m_fM = value;
    const int before = m_nState;
    UpdateModelling();
    RedrawAfterStep(before);
}

void C3DModellingDlg::OnKillFocusRadius()
{
    float value = m_fR;
    ReadReal(GetText(IdRadiusEdit), value);
    // The inner max keeps the upper bound at 0 or more, since std::clamp requires that its lower
    // bound does not exceed its upper one.
    value = std::clamp(value, 0.0f, std::max(m_fMaxRadius, 0.0f));
    SetText(IdRadiusEdit, FormatReal(value));
    if (value == m_fR)
        return;
    SetSlider(IdRadiusSlider, PositionFromValue(value, m_fMaxRadius));
    m_fR = value;
    SelectArea();
    RedrawAll();
}

// Turns the trackbar's position into a value and writes it to the matching field.
// OnMouseWheelModel ends here too, after it has moved the trackbar. Comparing with the stored
// value spares the area or the displacement from being worked out again when a scroll message
// brings no change.
void C3DModellingDlg::OnVScroll(int sliderId)
{
    const int before = m_nState;
    const int position = GetSlider(sliderId);
    if (sliderId == IdTransitionSlider) {
        const int value = TransitionFromPosition(position);
        if (value != m_nT) {
            m_nT = value;
            SetText(IdTransitionEdit, FormatInteger(m_nT));
            UpdateModelling();
        }
    } else if (sliderId == IdMaterialSlider) {
        const float value = SignedValueFromPosition(position, m_fMaxMaterial);
        if (value != m_fM) {
            m_fM = value;
            SetText(IdMaterialEdit, FormatReal(m_fM));
            UpdateModelling();
        }
    } else if (sliderId == IdRadiusSlider) {
        const float value = ValueFromPosition(position, m_fMaxRadius);
        if (value != m_fR) {
            m_fR = value;
            SetText(IdRadiusEdit, FormatReal(m_fR));
            SelectArea();
            // The envelope is tested against the area of the new R, so SelectArea has to run
            // first.
            UpdateEnvelope();
        }
    }
    // Inside the envelope a radius changes only the overlay.
    if (sliderId == IdRadiusSlider && EnvelopeHoldsArea())
        RedrawStep();
    else if (sliderId == IdRadiusSlider)
        RedrawAll();
    else
        RedrawAfterStep(before);
}

int C3DModellingDlg::OnMouseWheelModel(int delta)
{
    int slider = 0;
    if (m_nState == 2)
        slider = IdRadiusSlider;
    else if (m_nState == 3 || m_nState == 4)
        slider = IdMaterialSlider;
    else
        return 0;
    const int steps = delta / 60;   // truncated towards zero: one notch of 120 is 2
    const int current = GetSlider(slider);
    // Turning the wheel forward lowers the position: from 50, a delta of 120 leads to 48. A delta
    // below 60 moves nothing, yet the call still returns 1 because the wheel belongs to the tool
    // in these states.
    const int position = std::clamp(current - steps, 0, TrackbarMax);
    if (position != current) {
        SetSlider(slider, position);
        OnVScroll(slider);
    }
    return 1;
}

// ---- picks -----------------------------------------------------------------------------------

void C3DModellingDlg::CommitBeforePick(int, int, int)
{
    // The step is written while the area and direction it was made with are still in place;
    // OnPickPoint replaces both.
    if (m_nState == 4)
        m_Core.CommitStep();
}

void C3DModellingDlg::OnObjectPicked(CORVAObject* object, int, int elementIndex, const float hitPoint[3], int flags)
{
    OnPickPoint(object, elementIndex, hitPoint, flags);
}

void C3DModellingDlg::OnObjectPickedAlt(CORVAObject* object, int, int elementIndex, const float hitPoint[3], int flags)
{
    OnPickPoint(object, elementIndex, hitPoint, flags);
}

// Both kinds of click end here. The pick is stored, M goes back to 0 and the area is selected;
// then Ctrl or an armed "Select" leads to state 2, and a plain click estimates the direction and
// leads to state 3.
void C3DModellingDlg::OnPickPoint(CORVAObject*, int triangle, const float hitPoint[3], int flags)
{
    if (m_nState < 1 || !m_pWorkingMesh)
        return;
    // A modelling pick that moved nothing (state 3) leaves displaced positions
    // that are no step: they must never be written later.
    if (m_nState != 4)
        m_Core.m_bPending = false;
    m_nPickedTriangle = triangle;
    std::copy(hitPoint, hitPoint + 3, m_fPickedPoint);
    m_fM = 0.0f;
    SetText(IdMaterialEdit, FormatReal(0.0f));
    SetSlider(IdMaterialSlider, SignedPositionFromValue(0.0f, m_fMaxMaterial));
    SelectArea();

    if ((flags & MouseKeyControl) || m_bSelectionArmed) {
        Enable({IdSelectionGroup, IdRadiusSlider, IdRadiusEdit}, true);
        Enable({IdModellingGroup, IdMaterialLabel, IdTransitionLabel, IdMaterialSlider, IdTransitionSlider,
                IdMaterialEdit, IdTransitionEdit},
               false);
        // The state must be 2 before UpdateEnvelope runs, which returns at once in other states.
        m_nState = 2;
        m_bSelectionArmed = false;
        m_vInEnvelope.clear();   // a new pick: a new envelope
        UpdateEnvelope();
        Enable({IdSelect}, true);
        SetPrompt(kAreaPrompt);
        // The radius's wheel follows: its first notch paints over the frame kept now.
        RedrawAll(true);
        return;
    }
    // The order matters: the direction found here goes into the limits, the boundaries and the
    // displacement that follow.
    m_Core.EstimateDirection(m_fPickedPoint, m_fDirectionRadius, m_fDirection);
    m_Core.GetBoundaryLimits(m_fPickedPoint, m_fLowerLimit, m_fUpperLimit, m_fDirection);
    m_Core.ComputeBoundaries(m_fDirection);
    UpdateModelling();
    Enable({IdSelectionGroup, IdRadiusSlider, IdRadiusEdit}, false);
    Enable({IdModellingGroup, IdMaterialLabel, IdTransitionLabel, IdMaterialSlider, IdTransitionSlider, IdMaterialEdit,
            IdTransitionEdit, IdOk, IdHistoryBack},
           true);
    Enable({IdHistoryForward}, false);
    m_nState = 3;
    SetPrompt(kModelPrompt);
    // The wheel follows: its first notch paints over the frame kept now.
    RedrawAll(true);
}

void C3DModellingDlg::UpdateModelling()
{
    if (m_nPickedTriangle == -1)
        return;
    // Without material or radius nothing moves, so there is no step to commit. With R = 2, M = 0.5
    // gives state 4 and M back at 0 gives state 3. DisplaceArea is called either way, so the core
    // also learns of the return to 0.
    m_nState = (m_fM != 0.0f && m_fR != 0.0f) ? 4 : 3;
    m_Core.DisplaceArea(m_fM, m_fR, m_nT, m_fDirection);
}

// ---- buttons ---------------------------------------------------------------------------------

void C3DModellingDlg::OnSelect()
{
    // The flag makes the next click select an area as Ctrl would; OnPickPoint clears it again.
    m_bSelectionArmed = true;
    Enable({IdSelect, IdModellingGroup, IdMaterialLabel, IdTransitionLabel, IdMaterialSlider, IdTransitionSlider,
            IdMaterialEdit, IdTransitionEdit},
           false);
    // The displaced area is committed while the state still says 4; after the switch to 1 this
    // test could no longer find it.
    if (m_nState == 4)
        m_Core.CommitStep();
    m_Core.m_bPending = false;
    m_nState = 1;
    SetPrompt(kSelectPrompt);
    RedrawAll();
}

void C3DModellingDlg::OnHistoryBack()
{
    // Committing first puts the displacement on screen into the history, so that StepBack starts
    // from it and "forward" can bring it back.
    if (m_nState == 4)
        m_Core.CommitStep();
    // Displaced positions of a pick that moved nothing are no step to write
    // over the restored state.
    m_Core.m_bPending = false;
    const int more = m_Core.StepBack();
    Enable({IdSelectionGroup, IdModellingGroup, IdMaterialLabel, IdTransitionLabel, IdRadiusSlider, IdMaterialSlider,
            IdTransitionSlider, IdRadiusEdit, IdMaterialEdit, IdTransitionEdit},
           false);
    // The core answers 1 while a further step remains in the same direction. The opposite button
    // is enabled without asking, as the step just taken can be reversed.
    Enable({IdHistoryBack}, more == 1);
    Enable({IdHistoryForward}, true);
    // The area and the pick no longer fit the restored mesh, so the tool waits for a new click.
    m_nState = 1;
    RedrawAll();
}

void C3DModellingDlg::OnHistoryForward()
{
    m_Core.m_bPending = false;
    const int more = m_Core.StepForward();
    Enable({IdSelectionGroup, IdModellingGroup, IdMaterialLabel, IdTransitionLabel, IdRadiusSlider, IdMaterialSlider,
            IdTransitionSlider, IdRadiusEdit, IdMaterialEdit, IdTransitionEdit},
           false);
    Enable({IdHistoryForward}, more == 1);
    Enable({IdHistoryBack}, true);
    m_nState = 1;
    RedrawAll();
}

void C3DModellingDlg::OnOK()
{
    if (m_pWorkingMesh)
        m_Core.FinishModelling();
    DestroyWindow();
}

void C3DModellingDlg::OnCancel()
{
    if (m_pWorkingMesh)
        m_Core.CancelModelling();
    DestroyWindow();
}

void C3DModellingDlg::PostNcDestroy()
{
    // With state -1 and no mesh the drawing methods return at once, so the redraw below shows the
    // views without the tool. The base call stays last, because the tool deletes itself once its
    // window is gone.
    m_nState = -1;
    m_pWorkingMesh = nullptr;
    if (m_pDoc && m_pDoc->GetViewSet()) {
        m_pDoc->GetViewSet()->SetModellingMode(0);
        m_pDoc->GetViewSet()->SetHiddenObject(-1);
    }
    RedrawAll();
    CInteractionDlg::PostNcDestroy();
}

// ---- overlay ---------------------------------------------------------------------------------

void C3DModellingDlg::DrawSteady()
{
    if (!m_pWorkingMesh || m_nState < 1)
        return;
    // State 1 has no area, so the whole mesh is steady. In the later states the overlay draws
    // whatever is left out here, and the conditions must match those in DrawOverlay, or triangles
    // would be missing or drawn twice.
    if (m_nState == 1)
        DrawWorkingMesh(m_Core);
    else if (EnvelopeHoldsArea() && currentView &&
             currentView->GetPartOutcodes(m_pWorkingMesh->m_vPoints.data(), m_pWorkingMesh->m_vPoints.size(),
                                          m_vPartCodes)) {
        // A view renders only the part where the envelope grew: what cannot reach it stays out.
        // (The drawing asks only for triangles whose corners are points of the mesh.)
        const std::vector<CORVAMeshTri>& triangles = m_pWorkingMesh->m_vTriangles;
        // A bit set in all three outcodes means that the whole triangle lies beyond one side of
        // the part. Codes 1, 1 and 3 share bit 1 and are skipped; codes 1, 2 and 0 share none, so
        // the triangle is drawn.
        DrawAreaMeshRest(m_Core, [this, &triangles](size_t t) {
            const CORVAMeshTri& tri = triangles[t];
            return m_vInEnvelope[t] == 0 &&
                   (m_vPartCodes[static_cast<size_t>(tri.i0)] & m_vPartCodes[static_cast<size_t>(tri.i1)] &
                    m_vPartCodes[static_cast<size_t>(tri.i2)]) == 0;
        });
    } else if (EnvelopeHoldsArea()) {
        DrawAreaMeshRest(m_Core, [this](size_t t) { return m_vInEnvelope[t] == 0; });
    } else {
        DrawAreaMeshRest(m_Core);
    }
}

uint64_t C3DModellingDlg::GetSteadyDrawKey() const
{
    // What DrawSteady draws follows from these; the mesh's own changes
    // (steps committed, the history) come with full redraws.
    if (EnvelopeHoldsArea())
        return EnvelopeKey();
    // M and T are left out on purpose of the key, and states 2 to 4 share one value, so modelling
    // steps keep the views' frames valid. The radius enters as its bit pattern, so the smallest
    // change gives a different input.
    uint32_t radius = 0;
    std::memcpy(&radius, &m_fR, sizeof(radius));
    return SteadyKey({reinterpret_cast<uintptr_t>(m_pWorkingMesh),
                      static_cast<uint64_t>(m_nState < 1    ? 0
                                            : m_nState == 1 ? 1
                                                            : 2),
                      static_cast<uint64_t>(static_cast<int64_t>(m_nPickedTriangle)), radius,
                      m_Core.m_vAreaTriangles.size()});
}

uint64_t C3DModellingDlg::EnvelopeKey() const
{
    uint32_t radius = 0;
    std::memcpy(&radius, &m_fEnvelopeR, sizeof(radius));
    // The 3 stands where GetSteadyDrawKey puts 0, 1 or 2, which keeps the two kinds of key apart.
    // The envelope's radius takes the place of R, so R can move inside it without a new key.
    return SteadyKey({reinterpret_cast<uintptr_t>(m_pWorkingMesh), 3,
                      static_cast<uint64_t>(static_cast<int64_t>(m_nPickedTriangle)), radius,
                      static_cast<uint64_t>(m_nEnvelopeCount)});
}

int64_t C3DModellingDlg::GetSteadyDrawTriangles() const
{
    if (!m_pWorkingMesh || m_nState < 1)
        return 0;
    // The count follows DrawSteady's choice: of 1000 triangles with 200 in the envelope and 50 in
    // the area, 800 are steady while the envelope holds the area and 950 otherwise.
    const int64_t all = m_pWorkingMesh->GetNumTriangles();
    if (EnvelopeHoldsArea())
        return all - m_nEnvelopeCount;
    return m_nState == 1 ? all : all - static_cast<int64_t>(m_Core.m_vAreaTriangles.size());
}

void C3DModellingDlg::DrawOverlay()
{
    if (!m_pWorkingMesh || m_nState < 2)
        return;
    const float pointSize = orvena::document::tools::DefaultPointSize(m_pApp);
    // Colours are worked out from the present R and T at drawing time, so a change of either shows
    // with the next overlay.
    const auto colour = [this](int vertex, float* rgba) { m_Core.GetWeightColor(vertex, m_fR, m_nT, rgba); };
    // The envelope's triangles beyond the area of the radius, left out of the steady drawing.
    if (EnvelopeHoldsArea())
        DrawAreaMeshRest(m_Core, [this](size_t t) { return m_vInEnvelope[t] != 0; });
    DrawAreaMeshArea(m_Core, colour, m_nState != 2);
    if (m_nState != 2) {
        const float grey[3] = {0.4f, 0.4f, 0.4f};
        const float cyan[3] = {0.0f, 1.0f, 1.0f};
        float from[3], to[3];
        // Grey shows the full reach of the material and cyan, drawn over it, the part within the
        // limits. For a point at height 5, direction (0, 1, 0), a largest material of 2 and limits
        // -1 and 1.5, grey runs from 3 to 7 and cyan from 4 to 6.5.
        for (int k = 0; k < 3; ++k) {
            from[k] = m_fPickedPoint[k] - m_fMaxMaterial * m_fDirection[k];
            to[k] = m_fPickedPoint[k] + m_fMaxMaterial * m_fDirection[k];
        }
        DrawLine(from, to, grey, pointSize + 1.0f);
        for (int k = 0; k < 3; ++k) {
            from[k] = m_fPickedPoint[k] + m_fLowerLimit * m_fDirection[k];
            to[k] = m_fPickedPoint[k] + m_fUpperLimit * m_fDirection[k];
        }
        DrawLine(from, to, cyan, pointSize + 1.0f);
    }
    const float red[3] = {1.0f, 0.0f, 0.0f};
    // The limits are sorted first, so that std::clamp gets them in order whichever is larger. With
    // an upper limit of 1.5, M = 1.8 puts the marker at 1.5.
    const float lower = std::min(m_fLowerLimit, m_fUpperLimit);
    const float a = std::clamp(m_fM, lower, std::max(m_fLowerLimit, m_fUpperLimit));
    const float marker[3] = {m_fPickedPoint[0] + m_fDirection[0] * a, m_fPickedPoint[1] + m_fDirection[1] * a,
                             m_fPickedPoint[2] + m_fDirection[2] * a};
    DrawPoint(marker, red, pointSize + 5.0f);
    // The point size is OpenGL state that outlasts this call, so it is set once more after the
    // large marker.
    glPointSize(pointSize + 1.0f);
}
