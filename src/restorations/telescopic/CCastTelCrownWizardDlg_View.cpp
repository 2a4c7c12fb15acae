// The wizard's drawing, picking and mouse in the views, the library crown's
// drag hooks and wheel, and its close question.

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>

#include "core/CORVAMonitor.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"
#include "restorations/telescopic/CCastTelCrownWizardDlg.h"

namespace {

// Left and right button together: the mask for "a button is held" in OnMouseMove and for the
// buttons claimed by the library crown drags.
constexpr int kButtons = MouseKeyLeft | MouseKeyRight;

void SetVisible(CORVAObject* object, bool visible)
{
    // Null is accepted so that ShowStepObjects can list objects the wizard has not built yet
    // without testing them one by one.
    if (object)
        object->SetVisible(visible ? 1 : 0);
}

void Hide(std::initializer_list<CORVAObject*> objects)
{
    for (CORVAObject* o : objects)
        SetVisible(o, false);
}

void Show(std::initializer_list<CORVAObject*> objects)
{
    for (CORVAObject* o : objects)
        SetVisible(o, true);
}

// The markers of the editors with colour material on, as the editors expect.
void DrawEditors(std::initializer_list<CORVAControlPointCorrection*> editors)
{
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    // The editors are dereferenced without a test, so a caller must not pass null; Draw checks the
    // result of StepEditor first.
    for (CORVAControlPointCorrection* editor : editors)
        editor->DrawControlPoints();
    glDisable(GL_COLOR_MATERIAL);
}

// The end of a turn or a move: the box and the centre follow the crown.
void FinishLibraryDrag(CObjTriMesh* crown)
{
    if (!crown)
        return;
    // The drag handlers do not refresh the box while the crown moves; it is computed once here,
    // and the centre is only marked invalid.
    crown->ComputeBoundingBox();
    crown->m_bCenterValid = 0;
}

}   // namespace

// ---- helpers ----------------------------------------------------------------------------

bool CCastTelCrownWizardDlg::LibraryCrownPlaced() const { return step == 2 && anatomicOuter && libraryCrown; }

// Modes of the checked axis boxes, in table order. With no box checked the result is empty, and
// the callers' loops then leave the crown unturned, unmoved and unscaled.
std::vector<int> CCastTelCrownWizardDlg::CheckedAxisModes(bool forRotation) const
{
    struct Axis {
        int id, scaleMode, rotateMode;
    };
    // The first two axes swap their modes between the columns: with only IdAxisBuccalLingual
    // checked, scaling and moving get LibAxisMode2, but turning gets LibAxisMode1. The other two
    // axes use one mode for both.
    static constexpr Axis kAxes[] = {{IdAxisBuccalLingual, CCastTelCrown::LibAxisMode2, CCastTelCrown::LibAxisMode1},
                                     {IdAxisMesialDistal, CCastTelCrown::LibAxisMode1, CCastTelCrown::LibAxisMode2},
                                     {IdAxisOcclusal, CCastTelCrown::LibAxisMode3, CCastTelCrown::LibAxisMode3},
                                     {IdAxisFree, CCastTelCrown::LibAxisFree, CCastTelCrown::LibAxisFree}};
    std::vector<int> modes;
    for (const Axis& axis : kAxes)
        if (GetCheck(axis.id))
            modes.push_back(forRotation ? axis.rotateMode : axis.scaleMode);
    return modes;
}

// The editor of steps 1 to 3. Null means the page has no line to edit: the anatomic outer crown in
// step 2, a skipped band in step 3, or another step.
CORVAControlPointCorrection* CCastTelCrownWizardDlg::StepEditor()
{
    switch (step) {
    case 1:
        return &innerLimitEditor;
    case 2:
        return anatomicOuter ? nullptr : &outerLimitEditor;
    case 3:
        return bandSkipped ? nullptr : &bandEditor;
    default:
        return nullptr;
    }
}

// Must choose by the same conditions as StepEditor, because OnLButtonUp hands this curve to that
// editor. If the two differ, an editor gets another step's curve.
CObjPtCloud* CCastTelCrownWizardDlg::StepCurve() const
{
    switch (step) {
    case 1:
        return innerLimitCurve;
    case 2:
        return anatomicOuter ? nullptr : outerLimitCurve;
    case 3:
        return bandSkipped ? nullptr : bandCurve;
    default:
        return nullptr;
    }
}

// Returns false without a view or when the view finds no point. The callers that test the result
// drop the mouse move then, instead of using unset coordinates.
bool CCastTelCrownWizardDlg::WorldAtMouse(int x, int y, float world[3]) const
{
    return m_pView && m_pView->ClientToWorldAtDepth(x, y, MouseDepth, world);
}

void CCastTelCrownWizardDlg::RedrawViews()
{
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

// Brightens only the two low bytes, red and green; the upper 16 bits pass through unchanged.
uint32_t CCastTelCrownWizardDlg::LiftedColour(uint32_t colour)
{
    // The sum stops at 255. Without the limit a byte such as 0xFF would carry into the
    // neighbouring channel when the bytes are put together again.
    const auto lift = [](uint32_t byte) { return std::min<uint32_t>(byte + CompleteCrownLift, 255u); };
    const uint32_t red = lift(colour & 0xFFu);
    const uint32_t green = lift((colour >> 8) & 0xFFu);
    return (colour & 0xFFFF0000u) | (green << 8) | red;
}

// ---- objects of the page ----------------------------------------------------------------

void CCastTelCrownWizardDlg::ShowStepObjects()
{
    GetMonitor()->LogFormat("SH-Cnt: %d\n", step);
    // Stays true only for the pages that rebuild distanceList. The others leave both the list and
    // the distance colouring as they are.
    bool listSet = true;
    switch (step) {
    case 0:
        Hide({innerCrown, drawCap, minWall, innerLimitCurve});
        if (zonesValid)
            Show({zoneLine1, zoneLine2});
        listSet = false;
        break;
    case 1:
        if (zonesValid)
            Hide({zoneLine1, zoneLine2});
        Hide({minWall, outerLimitCurve, libraryCrown});
        Show({innerCrown, drawCap, innerLimitCurve});
        listSet = false;
        break;
    case 2:
        // Without the anatomic outer crown this page only edits the outer limit line, so it leaves
        // before the distance list is touched.
        if (!anatomicOuter) {
            Hide({innerLimitCurve, outerCrown, bandCurve, lingualBand, freeFormedCrown, libraryCrown, minWall});
            Show({outerLimitCurve, innerCrown, drawCap});
            listSet = false;
            break;
        }
        Hide({innerLimitCurve, outerCrown, bandCurve, lingualBand, freeFormedCrown, outerLimitCurve, innerCrown});
        Show({libraryCrown, minWall, drawCap});
        // Unlike Hide and Show, the list gets no null entries: a missing object is left out, and
        // the list may end up empty.
        distanceList.clear();
        if (libraryCrown)
            distanceList.push_back(libraryCrown);
        break;
    case 3:
        Hide({innerCrown, outerLimitCurve, libraryCrown, minWall, drawCap});
        Show({outerCrown});
        if (!bandSkipped)
            Show({bandCurve, lingualBand});
        distanceList.clear();
        if (outerCrown)
            distanceList.push_back(outerCrown);
        if (lingualBand)
            distanceList.push_back(lingualBand);
        break;
    case 4:
        Hide({innerCrown, outerLimitCurve, libraryCrown, freeFormedCrown, reductionAreaDisplay, reductionAreaCurve});
        Show({outerCrown, minWall, drawCap});
        distanceList.clear();
        if (outerCrown)
            distanceList.push_back(outerCrown);
        break;
    case 5:
        Hide({outerCrown, minWall, reducedCrown, transpaHull});
        Show({freeFormedCrown});
        if (partialReduction)
            Show({reductionAreaDisplay, reductionAreaCurve});
        distanceList.clear();
        if (freeFormedCrown)
            distanceList.push_back(freeFormedCrown);
        break;
    case 6:
        Hide({freeFormedCrown, reductionAreaDisplay, reductionAreaCurve});
        Show({reducedCrown, transpaHull});
        distanceList.clear();
        if (reducedCrown)
            distanceList.push_back(reducedCrown);
        break;
    default:
        listSet = false;
        break;
    }
    // Past this point distanceList holds the objects of the current page, so the colouring below
    // works on them and not on those of the page before.
    if (!listSet)
        return;
    if (distanceDisplay)
        ColourListedByDistance();
    else
        ClearDistanceColouring();
}

// ---- drawing ----------------------------------------------------------------------------

void CCastTelCrownWizardDlg::Draw()
{
    switch (step) {
    case 0:
        if (zonesValid)
            DrawEditors({&zoneLine1Editor, &zoneLine2Editor});
        break;
    case 1:
    case 2:
    case 3:
        // One case serves three steps, since StepEditor picks the editor and returns null where
        // the page has none.
        if (CORVAControlPointCorrection* editor = StepEditor())
            DrawEditors({editor});
        break;
    case 4:
        if (!outerCrown)
            break;
        // selectedRegion has three ranges: negative for no region, drawn plainly; 0 for the whole
        // crown, drawn brighter; above 0 for a single region, drawn with its marks.
        if (selectedRegion < 0) {
            outerCrown->Draw(1, 0);
        } else if (selectedRegion == 0) {
            const uint32_t colour = outerCrown->GetColor();
            outerCrown->SetColor(LiftedColour(colour));
            glEnable(GL_COLOR_MATERIAL);
            glColorMaterial(GL_FRONT, GL_DIFFUSE);
            outerCrown->Draw(1, 0);
            glDisable(GL_COLOR_MATERIAL);
            // The colour belongs to the document object, so it is put back after the draw.
            // Otherwise the crown would get brighter with each repaint until red and green reach
            // 255.
            outerCrown->SetColor(colour);
        } else {
            glEnable(GL_COLOR_MATERIAL);
            glColorMaterial(GL_FRONT, GL_DIFFUSE);
            outerCrown->DrawHighlightingMarks(selectedRegion, distanceDisplay);
            glDisable(GL_COLOR_MATERIAL);
        }
        break;
    default:
        break;
    }
    // Draw may run for several views; the information goes only into the one the wizard is bound
    // to.
    if (infoFlag && PaintingView() == m_pView)
        DrawInfo();
}

// ---- mouse ------------------------------------------------------------------------------

void CCastTelCrownWizardDlg::OnMouseMove(int x, int y, int flags)
{
    if (distanceDisplay)
        UpdateDistanceLabel(x, y, flags);
    const bool held = (flags & kButtons) != 0;
    switch (step) {
    case 0: {
        if (!zonesValid)
            break;
        if (pickedPoint1 != -1)
            zoneLine1Editor.DragControlPoint(x, y, flags);
        if (pickedPoint2 != -1)
            zoneLine2Editor.DragControlPoint(x, y, flags);
        // While a button is held the picks stay frozen, so a fast drag cannot lose its point or
        // jump to another one nearby.
        if (held)
            break;
        pickedPoint1 = zoneLine1Editor.PickPoint(x, y, 1);
        // The second line is tried only when the first misses, so at most one of the two picks
        // differs from -1. The button handlers rely on this when they test both in turn.
        pickedPoint2 = pickedPoint1 == -1 ? zoneLine2Editor.PickPoint(x, y, 1) : -1;
        // One selected point at a time, over both lines.
        if (pickedPoint1 != -1)
            zoneLine2Editor.ClearSelection();
        else if (pickedPoint2 != -1)
            zoneLine1Editor.ClearSelection();
        break;
    }
    case 1:
    case 2: {
        CORVAControlPointCorrection* editor = StepEditor();
        if (!editor)
            break;
        editor->DragControlPoint(x, y, flags);
        if (!held)
            pickedPoint1 = editor->PickPoint(x, y, 1);
        break;
    }
    case 3:
        if (bandSkipped)
            break;
        // A result of 0 is taken as a dragged point: the band is reshaped to the changed curve.
        // With any other result and no button held, the move only looks for a point to pick.
        if (bandEditor.DragControlPoint(x, y, flags) == 0) {
            if (bandCurve && lingualBand)
                crown.ReshapeLingualBand(*bandCurve, bandWidth, bandAngle * DegreesToRadians, *lingualBand, true);
            if (distanceDisplay)
                ComputeAntagonistDistance(lingualBand);
            RedrawViews();
        } else if (!held) {
            pickedPoint1 = bandEditor.PickPoint(x, y, 1);
        }
        break;
    case 4:
        if (regionDragging) {
            float p[3];
            if (!WorldAtMouse(x, y, p))
                break;
            // The shift is measured from pickRayOrigin. With the origin at (1, 2, 3) and the mouse
            // at (1.5, 2, 3) it is (0.5, 0, 0).
            const float shift[3] = {p[0] - pickRayOrigin[0], p[1] - pickRayOrigin[1], p[2] - pickRayOrigin[2]};
            MoveRegion(shift);
            if (distanceDisplay)
                ComputeAntagonistDistance(outerCrown);
            RedrawViews();
        } else if (!held) {
            const int region = RegionUnderCursor(x, y);
            // Draw depends on selectedRegion, so the views are repainted when the region changes
            // and not on every mouse move.
            if (region != selectedRegion) {
                selectedRegion = region;
                RedrawViews();
            }
        }
        break;
    default:
        break;
    }
}

void CCastTelCrownWizardDlg::OnLButtonDown(int, int, int flags)
{
    switch (step) {
    case 0: {
        if (!zonesValid)
            return;
        int added = -1;
        if (pickedPoint1 != -1)
            added = zoneLine1Editor.AddSelectedControlPoint();
        if (pickedPoint2 != -1)
            added = zoneLine2Editor.AddSelectedControlPoint();
        // Negative covers both no picked point and an editor that refused it. Then no drag starts
        // and the later results are kept.
        if (added < 0)
            return;
        if (pickedPoint1 != -1)
            zoneLine1Editor.BeginDrag();
        if (pickedPoint2 != -1)
            zoneLine2Editor.BeginDrag();
        // Everything built on the zone lines is stale before the line moves.
        if (!suppressChange)
            DiscardFromLevel(0);
        return;
    }
    case 1:
    case 2:
    case 3: {
        CORVAControlPointCorrection* editor = StepEditor();
        if (!editor)
            return;
        if (editor->AddSelectedControlPoint() >= 0)
            editor->BeginDrag();
        // The discard depends on the picked point alone, not on whether a drag began. It starts at
        // the current step, so the results of earlier steps stay.
        if (pickedPoint1 >= 0 && !suppressChange)
            DiscardFromLevel(step);
        return;
    }
    case 4:
        // The regionDragging test also protects the saved navigation mode: a second press during a
        // drag would otherwise save NavNothing and the release would restore that. Region 0, the
        // whole crown, may be dragged; only -1 is refused.
        if ((flags & MouseKeyControl) || regionDragging || selectedRegion == -1 || !outerCrown)
            return;
        regionDragging = true;
        if (m_pView) {
            savedNavigationMode = m_pView->GetNavigationMode();
            m_pView->SetNavigationMode(CORVAView::NavNothing);
        }
        // Gathered once at the press, ahead of the MoveRegion calls that OnMouseMove makes during
        // the drag.
        CollectRegionWeights();
        return;
    default:
        return;
    }
}

void CCastTelCrownWizardDlg::OnLButtonUp(int, int, int)
{
    switch (step) {
    case 0: {
        if (!zonesValid)
            return;
        int ended = -1;
        if (pickedPoint1 != -1)
            ended = zoneLine1Editor.EndDrag();
        if (pickedPoint2 != -1)
            ended = zoneLine2Editor.EndDrag();
        // Only a drag that ended with 0 goes on to SetCurve; a plain click without one leaves the
        // editors alone.
        if (ended != 0)
            return;
        if (pickedPoint1 != -1)
            zoneLine1Editor.SetCurve(zoneLine1, 1);
        if (pickedPoint2 != -1)
            zoneLine2Editor.SetCurve(zoneLine2, 1);
        return;
    }
    case 1:
    case 2:
    case 3:
        if (CORVAControlPointCorrection* editor = StepEditor(); editor && editor->EndDrag() == 0)
            editor->SetCurve(StepCurve(), 1);
        return;
    case 4:
        if (!regionDragging)
            return;
        regionDragging = false;
        if (m_pView)
            m_pView->SetNavigationMode(savedNavigationMode);
        // Taken at the release, so one drag gives one snapshot however many moves it had.
        TakeFreeformSnapshot();
        return;
    default:
        return;
    }
}

bool CCastTelCrownWizardDlg::OnMouseWheel(int keyFlags, int delta, int, int)
{
    // Only the low 16 bits count, read as signed: 0xFF88 becomes -120, a turn in the other
    // direction.
    const int notches = static_cast<int16_t>(delta);
    if (LibraryCrownPlaced() && (keyFlags & (kButtons | MouseKeyShift)) == 0) {
        // The factor is centred on 1: a delta of 0 keeps the size, a positive one enlarges and a
        // negative one shrinks. It is applied once for each checked axis mode.
        const float factor = static_cast<float>(notches) / ScaleWheelDivisor + 1.0f;
        for (int mode : CheckedAxisModes(false))
            crown.ScaleLibraryCrown(*libraryCrown, factor, mode);
        if (!suppressChange)
            DiscardFromLevel(2);
        if (distanceDisplay)
            ComputeAntagonistDistance(libraryCrown);
        RedrawViews();
        return true;
    }
    // A picked point left over from a curve that has since shrunk picks nothing.
    const bool bandPoint = step == 3 && !bandSkipped && bandCurve && lingualBand && pickedPoint1 >= 0 &&
                           pickedPoint1 < bandCurve->GetNumPoints();
    // Left button and Shift leave the wheel to the caller through the false at the end; unlike for
    // the library crown, the right button does not.
    if (bandPoint && (keyFlags & (MouseKeyLeft | MouseKeyShift)) == 0) {
        const float change = static_cast<float>(notches) / BandWheelDivisor;
        const CORVAPt& picked = bandCurve->m_vPoints[static_cast<size_t>(pickedPoint1)];
        const CToolWindow* window = GetWindow();
        // The combo box decides while the window exists; adjustMode stands in without it. For a
        // change of 0.5, mode 1 passes the pair (0, 0.5), and modes other than 1 and 2 pass (0.5,
        // 0).
        const int mode = window ? window->GetCurrentItem(IdAdjustCombo) : adjustMode;
        if (mode == 2)
            crown.AdjustBandSegment(&picked.x, BandSegmentFactor * change, *lingualBand);
        else if (mode == 1)
            crown.AdjustBandWidthAndAngle(&picked.x, 0.0f, change, *lingualBand);
        else
            crown.AdjustBandWidthAndAngle(&picked.x, change, 0.0f, *lingualBand);
        if (distanceDisplay)
            ComputeAntagonistDistance(lingualBand);
        RedrawViews();
        return true;
    }
    return false;
}

// ---- library crown drags ----------------------------------------------------------------

int CCastTelCrownWizardDlg::ClaimedDragButtons() const { return LibraryCrownPlaced() ? kButtons : 0; }

void CCastTelCrownWizardDlg::OnDragMove(int x, int y, int)
{
    if (!LibraryCrownPlaced())
        return;
    // libTransformState is 0 when idle, 2 during a turn and 1 during a move. The first call only
    // records the start position, as there is no earlier one to turn from.
    if (libTransformState == 0) {
        libTransformState = 2;
        lastMouseX = x;
        lastMouseY = y;
        return;
    }
    // The turn is incremental, from the last position to this one. After a start at x = 100, a
    // move to 104 passes 104 and 100, and 104 becomes the next start.
    for (int mode : CheckedAxisModes(true))
        crown.RotateLibraryCrown(*libraryCrown, x, lastMouseX, y, lastMouseY, mode);
    lastMouseX = x;
    lastMouseY = y;
    if (!suppressChange)
        DiscardFromLevel(2);
    if (distanceDisplay)
        ComputeAntagonistDistance(libraryCrown);
    RedrawViews();
}

void CCastTelCrownWizardDlg::OnDragEnd(int, int)
{
    // Both drags share the state, so each end handler closes only its own kind and ignores a
    // release that belongs to the other.
    if (libTransformState != 2)
        return;
    FinishLibraryDrag(libraryCrown);
    libTransformState = 0;
}

void CCastTelCrownWizardDlg::OnDrag2Move(int x, int y, int)
{
    if (!LibraryCrownPlaced())
        return;
    if (libTransformState == 0) {
        libTransformState = 1;
        WorldAtMouse(x, y, lastWorldPoint);
        lastMouseX = x;
        lastMouseY = y;
        return;
    }
    if (x == lastMouseX && y == lastMouseY)
        return;
    // Stored before the world lookup, while lastWorldPoint changes only after a successful one. If
    // a lookup fails, the next good move therefore covers the skipped distance too.
    lastMouseX = x;
    lastMouseY = y;
    float world[3];
    if (!WorldAtMouse(x, y, world))
        return;
    for (int mode : CheckedAxisModes(false))
        crown.MoveLibraryCrown(*libraryCrown, lastWorldPoint, world, mode);
    // Must follow the loop: the checked modes all need the same start point, and updating it
    // earlier would leave the later ones no distance to move.
    std::copy(world, world + 3, lastWorldPoint);
    if (!suppressChange)
        DiscardFromLevel(2);
    if (distanceDisplay)
        ComputeAntagonistDistance(libraryCrown);
    RedrawViews();
}

void CCastTelCrownWizardDlg::OnDrag2End(int, int)
{
    if (libTransformState != 1)
        return;
    FinishLibraryDrag(libraryCrown);
    libTransformState = 0;
}

// ---- closing ----------------------------------------------------------------------------

bool CCastTelCrownWizardDlg::CanClose(bool closing)
{
    // After the first confirmation further calls pass without asking again.
    if (closeConfirmed)
        return true;
    const orvena::platform::MsgResult answer =
        orvena::platform::Ui().Message(Text(CloseQuestionString,
                                            "Do you want to save your changes before exiting the wizard?"),
                                       orvena::platform::MsgButtons::YesNo);
    if (answer != orvena::platform::MsgResult::Yes)
        return false;
    if (closing) {
        // Set before DestroyWindow, so that a close query arriving during the destruction is
        // answered at once and the question does not appear twice.
        closeConfirmed = true;
        // The window goes without the finish: the closing takes the wizard's
        // objects out of the document again.
        DestroyWindow();
    }
    return true;
}
