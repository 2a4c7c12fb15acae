// The wizard's pages and their controls: which controls each page shows, the
// Next button's text and icons, the focus, the page timer, and the handlers
// that keep the parameter values, the sliders and the built results in step
// with what the user types, drags and selects.

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "analysis/curves/CPreplineDlg.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CToolWindow.h"
#include "platform/Services.h"
#include "restorations/telescopic/CCastTelCrownWizardDlg.h"
#include "restorations/telescopic/TelCrownDocumentSteps.h"
#include "restorations/telescopic/TelCrownWizardPages.h"

namespace {

using Dlg = CCastTelCrownWizardDlg;

// Both caption arrays are indexed by step, so their seven entries must stay in page order, 0 to 6.
// TableText gets the number and the English text of the same index.
constexpr int CaptionStrings[7] = {325, 326, 330, 334, 333, 348, 351};
constexpr const char* CaptionTexts[7] = {"Inner Surface", "Minimum Wallthickness", "Outer Surface",
                                         "Lingual Band",  "Anatomic Freeforming",  "Anatomic Reduction",
                                         "Evaluation"};
constexpr int NextString = 337;
constexpr int FinishString = 336;
constexpr int NextIcon = 545;
constexpr int NextIconSecond = 547;
constexpr int FinishIcon = 560;
constexpr int FinishIconSecond = 561;
constexpr int CurveToolTemplate = 435;

// The slider pairs in the order of the wizard's slider table.
const Dlg::SliderPair kPairs[] = {
    {Dlg::IdLateralLimit, Dlg::IdLateralLimitSlider, 0, false, &Dlg::lateralLimit, &Dlg::lateralMax},
    {Dlg::IdOcclusalLimit, Dlg::IdOcclusalLimitSlider, 0, true, &Dlg::occlusalLimit, &Dlg::occlusalMax},
    {Dlg::IdInnerAreaHeight, Dlg::IdInnerAreaHeightSlider, 1, false, &Dlg::innerAreaHeight, &Dlg::lateralMax},
    {Dlg::IdOuterAreaHeight, Dlg::IdOuterAreaHeightSlider, 2, false, &Dlg::outerAreaHeight, &Dlg::lateralMax},
    {Dlg::IdBandHeight, Dlg::IdBandHeightSlider, 3, false, &Dlg::bandHeight, &Dlg::lateralMax},
    {Dlg::IdBandWidth, Dlg::IdBandWidthSlider, 3, false, &Dlg::bandWidth, &Dlg::bandWidthMax},
    {Dlg::IdBandAngle, Dlg::IdBandAngleSlider, 3, true, &Dlg::bandAngle, &Dlg::bandAngleMax},
};

// The edits whose text changes discard from one level, without reading them.
struct ChangeGroup {
    // Passed to DiscardFromLevel when one of the ids changes. It equals the group's position in
    // kChangeGroups, and the handlers pick groups by fixed index, so a new group must not be put
    // in between.
    int level;
    std::vector<int> ids;
};
// The three band edits are also in kPairs: typing discards at once, while the number is read when
// the edit loses the focus. The two limits and two area heights are in no group, so typing in them
// has no effect until then.
const ChangeGroup kChangeGroups[] = {
    {0, {Dlg::IdSpacingLateral, Dlg::IdSpacingTransitional, Dlg::IdSpacingOcclusal, Dlg::IdSpacingAdditional}},
    {1, {Dlg::IdMinWallGeneral, Dlg::IdMinWallMargin}},
    {2, {Dlg::IdOffsetGeneral, Dlg::IdOffsetMargin}},
    {3, {Dlg::IdBandWidth, Dlg::IdBandAngle, Dlg::IdBandHeight}},
    {4,
     {Dlg::IdReductionDepth, Dlg::IdReduceOcclusal, Dlg::IdReduceLabial, Dlg::IdReduceLingual, Dlg::IdReduceMesial,
      Dlg::IdReduceDistal}},
};

bool Contains(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// Counterpart of ValueAt. Both choose the mapping by isSigned, -max to max or 0 to max; if they
// differed, a typed value would come back from the slider as another one.
int PositionOf(const Dlg::SliderPair& pair, float value, float max)
{
    return pair.isSigned ? Dlg::SliderFromSigned(value, max) : Dlg::SliderFromRatio(value, max);
}

float ValueAt(const Dlg::SliderPair& pair, int position, float max)
{
    return pair.isSigned ? Dlg::SignedFromSlider(position, max) : Dlg::RatioFromSlider(position, max);
}

// Accepts null, since many of the wizard's objects exist only after their page has built them.
void SetVisible(CORVAObject* object, bool visible)
{
    if (object)
        object->SetVisible(visible ? 1 : 0);
}

}   // namespace

// ---- the page -------------------------------------------------------------------------------

void CCastTelCrownWizardDlg::UpdatePage()
{
    // A page change ends a pending timer, so that it fires on the page that armed it only.
    StopPageTimer();
    CToolWindow* window = GetWindow();
    // The caption arrays have no entry outside 0 to 6, so such a step must not reach the code
    // below.
    if (step < 0 || step > 6) {
        RedrawIconButtons();
        return;
    }
    const auto text = [this](int id, const char* english) { return TableText(id, english); };
    bool nextEnabled = true;
    // Null leaves the button's text and icon as they are.
    const char* nextText = nullptr;
    switch (step) {
    case 0:
        // The pages after this one need the zone lines, so Next stays off until they are valid.
        nextEnabled = zonesValid;
        break;
    case 2:
        nextText = "Next";
        // The anatomic variant needs a placed library crown: with anatomicOuter set and
        // libraryCrown null Next is off, while the other variant can always go on.
        nextEnabled = !anatomicOuter || libraryCrown != nullptr;
        break;
    case 3:
    case 6:
        nextText = "Finish";
        break;
    case 5:
        nextText = "Next";
        break;
    default:
        break;
    }
    if (window) {
        window->SetCaption(text(CaptionStrings[step], CaptionTexts[step]));
        window->EnableControl(IdBack, step > 0);
        if (nextText) {
            // Compared as a string, because comparing two char pointers would compare addresses
            // and not text.
            const bool finish = std::string(nextText) == "Finish";
            window->SetItemText(IdNext, text(finish ? FinishString : NextString, nextText));
            SetIconButton(nextButton, finish ? FinishIcon : NextIcon, finish ? FinishIconSecond : NextIconSecond, 1);
        }
        window->EnableControl(IdNext, nextEnabled);
        // The tabs show the page the wizard is on.
        if (step == 2 && window->GetItemCount(IdOuterTab) > 1)
            window->SetCurrentItem(IdOuterTab, anatomicOuter ? 0 : 1);
        // Item 0 is the partial tab and item 1 the other, as OnSelChangeReductionTab reads them. A
        // tab control without both items is left alone.
        if (step == 5 && window->GetItemCount(IdReductionTab) > 1)
            window->SetCurrentItem(IdReductionTab, partialReduction ? 0 : 1);
    }
    // Has to come before the focus is set below, because SetPageFocus refuses a control that is
    // hidden or disabled.
    ShowPageControls();
    // Coming back to the band page must show a skip made earlier, so the controls' state is taken
    // from bandSkipped each time.
    if (window && step == 3)
        for (int id : telcrown_template::BandControls())
            window->EnableControl(id, !bandSkipped);
    if (step == 2 && anatomicOuter)
        ShowLibraryCrownHints();
    ShowStepObjects();
    if (step == 0)
        SetPageFocus(IdSpacingOcclusal);
    else if (step == 3)
        SetPageFocus(IdSkip);
    else if (step == 5)
        SetPageFocus(IdDefineArea);
    RedrawIconButtons();
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
    // Armed last, after StopPageTimer above has ended an older one, so at most one page timer
    // runs. The callback holds this, so the timer must not outlive the wizard.
    if (step == 5 && partialReduction)
        timerId = orvena::platform::Timers().StartTimer(PageTimerMs, [this] { OnTimer(PageTimerId); });
}

void CCastTelCrownWizardDlg::ShowPageControls()
{
    CToolWindow* window = GetWindow();
    if (!window)
        return;
    const std::vector<int>& shown = telcrown_template::PageControls(step, anatomicOuter, partialReduction);
    for (const TelCrownTemplateControl& control : telcrown_template::Controls()) {
        // Back and Next stay on every page, whatever the page's list contains; UpdatePage decides
        // whether they are enabled.
        if (control.id == IdBack || control.id == IdNext)
            continue;
        const bool show = Contains(shown, control.id);
        window->ShowControl(control.id, show);
        // A control that has just been hidden cannot keep the focus, so the remembered id is
        // dropped with it.
        if (!show && control.id == pageFocus)
            pageFocus = 0;
    }
}

void CCastTelCrownWizardDlg::SetIconButton(IconButton& button, int icon, int secondIcon, int placement)
{
    const std::pair<IconButton*, int> ids[] = {{&backButton, IdBack}, {&nextButton, IdNext},
                                               {&skipButton, IdSkip}, {&undoButton, IdUndo},
                                               {&redoButton, IdRedo}, {&defineAreaButton, IdDefineArea}};
    // The id follows from which member was passed, so callers must hand in the member itself. A
    // copy would match no address and keep its old id.
    for (const auto& [member, id] : ids)
        if (member == &button)
            button.id = id;
    button.icon = icon;
    button.secondIcon = secondIcon;
    button.iconSize = 16;
    button.placement = placement;
    // Told last, when all fields of the button hold their new values.
    if (PageListener* listener = LiveListener())
        listener->OnIconButtonChanged(button);
}

void CCastTelCrownWizardDlg::SetPageFocus(int id)
{
    CToolWindow* window = GetWindow();
    // A hidden or disabled control takes no focus; it stays where it was.
    if (id != 0 && window && (!window->IsControlShown(id) || !window->IsControlEnabled(id)))
        return;
    // Id 0 skips the check above and clears the focus. Without a window the id is still
    // remembered, but no listener hears of it.
    pageFocus = id;
    if (PageListener* listener = LiveListener())
        listener->OnPageFocus(id);
}

CCastTelCrownWizardDlg::PageListener* CCastTelCrownWizardDlg::LiveListener() const
{
    // A listener may still be set when the window is gone, so callers get null then and simply
    // skip the notification.
    return GetWindow() && !IsWindowDestroyed() ? pageListener : nullptr;
}

void CCastTelCrownWizardDlg::RedrawIconButtons()
{
    if (PageListener* listener = LiveListener())
        for (const IconButton* button :
             {&backButton, &nextButton, &skipButton, &undoButton, &redoButton, &defineAreaButton})
            listener->OnIconButtonChanged(*button);
}

void CCastTelCrownWizardDlg::FocusToView()
{
    pageFocus = 0;
    if (CToolWindow* window = GetWindow())
        window->FocusView();
}

void CCastTelCrownWizardDlg::StopPageTimer()
{
    // Id 0 means that no timer is armed, which lets this be called at any time and more than once.
    if (timerId != 0)
        orvena::platform::Timers().StopTimer(timerId);
    timerId = 0;
}

void CCastTelCrownWizardDlg::OnTimer(int id)
{
    if (id != PageTimerId)
        return;
    // Stopped at its first firing, so the timer acts once for each visit to the page.
    StopPageTimer();
    // The page may have changed tabs meanwhile: Define Area belongs to the partial page only.
    if (step != 5 || !partialReduction)
        return;
    // Shown before SetPageFocus below, which would otherwise turn the hidden button down.
    if (CToolWindow* window = GetWindow())
        window->ShowControl(IdDefineArea, true);
    if (PageListener* listener = LiveListener())
        listener->OnIconButtonChanged(defineAreaButton);
    SetPageFocus(IdDefineArea);
}

// ---- commands -------------------------------------------------------------------------------

void CCastTelCrownWizardDlg::OnPageCommand(int id, int notifyCode)
{
    switch (notifyCode) {
    case NotifyEditChange:
        // The index used here must match the one in the handler called. An edit in none of the
        // groups, such as IdLateralLimit, passes through without effect and is read when it loses
        // the focus.
        if (Contains(kChangeGroups[0].ids, id))
            OnChangeSpacing();
        else if (Contains(kChangeGroups[1].ids, id))
            OnChangeWallThickness();
        else if (Contains(kChangeGroups[2].ids, id))
            OnChangeOuterThickness();
        else if (Contains(kChangeGroups[3].ids, id))
            OnChangeBand();
        else if (Contains(kChangeGroups[4].ids, id))
            OnChangeReduction();
        return;
    case NotifyKillFocus:
        switch (id) {
        case IdLateralLimit:
            OnKillFocusLateralLimit();
            break;
        case IdOcclusalLimit:
            OnKillFocusOcclusalLimit();
            break;
        case IdInnerAreaHeight:
            OnKillFocusInnerAreaHeight();
            break;
        case IdOuterAreaHeight:
            OnKillFocusOuterAreaHeight();
            break;
        case IdBandWidth:
            OnKillFocusBandWidth();
            break;
        case IdBandAngle:
            OnKillFocusBandAngle();
            break;
        case IdBandHeight:
            OnKillFocusBandHeight();
            break;
        default:
            break;
        }
        return;
    case NotifyScroll:
        // OnHScroll itself ignores ids that are not sliders of kPairs, so no check is needed here.
        OnHScroll(id);
        return;
    case NotifySelChange:
        switch (id) {
        case IdLibraryCombo:
            OnSelChangeLibrary();
            break;
        case IdToothCombo:
            OnSelChangeTooth();
            break;
        case IdAdjustCombo:
            OnSelChangeAdjust();
            break;
        case IdOuterTab:
            OnSelChangeOuterTab();
            break;
        case IdReductionTab:
            OnSelChangeReductionTab();
            break;
        default:
            break;
        }
        return;
    case NotifyClicked:
        if (id == IdSkip)
            OnSkip();
        else if (id == IdUndo)
            OnUndo();
        else if (id == IdRedo)
            OnRedo();
        else if (id == IdDefineArea)
            OnDefineArea();
        else if (id == IdNoDepthLimit)
            OnMaxDepthCheck();
        return;
    default:
        return;
    }
}

// ---- text changes ---------------------------------------------------------------------------

void CCastTelCrownWizardDlg::OnChangeSpacing()
{
    // The text is not read here, as half-typed numbers are normal; results from level 0 on are
    // dropped because they no longer fit the input. With suppressChange set they stay.
    if (!suppressChange)
        DiscardFromLevel(kChangeGroups[0].level);
}

void CCastTelCrownWizardDlg::OnChangeWallThickness()
{
    if (!suppressChange)
        DiscardFromLevel(kChangeGroups[1].level);
}

void CCastTelCrownWizardDlg::OnChangeOuterThickness()
{
    if (!suppressChange)
        DiscardFromLevel(kChangeGroups[2].level);
}

void CCastTelCrownWizardDlg::OnChangeBand()
{
    // Runs at each change of the text, before KillFocusPair has read the number, so bandWidth,
    // bandAngle and bandHeight may still hold the old values.
    if (!suppressChange)
        DiscardFromLevel(kChangeGroups[3].level);
}

void CCastTelCrownWizardDlg::OnChangeReduction()
{
    if (!suppressChange)
        DiscardFromLevel(kChangeGroups[4].level);
}

// ---- slider pairs ---------------------------------------------------------------------------

const CCastTelCrownWizardDlg::SliderPair* CCastTelCrownWizardDlg::FindSliderPair(int id)
{
    // Either id of a pair finds it, so a caller that accepts only one of them has to check which
    // one matched, as OnHScroll does.
    for (const SliderPair& pair : kPairs)
        if (pair.editId == id || pair.sliderId == id)
            return &pair;
    return nullptr;
}

// Takes over a typed number when its edit loses the focus: check it, discard what depended on the
// old value, store it, move the slider and rebuild the geometry. The edit and the slider thus show
// the same value before the rebuild starts.
void CCastTelCrownWizardDlg::KillFocusPair(int editId)
{
    const SliderPair* pair = FindSliderPair(editId);
    CToolWindow* window = GetWindow();
    if (!pair || !window)
        return;
    // A reference to the wizard's own member: assigning to it below is what lets RebuildForPair
    // see the new value.
    float& current = this->*pair->value;
    const float max = this->*pair->max;
    // With a maximum of 30, a signed pair accepts -30 to 30 and an unsigned one 0 to 30; both ends
    // are included.
    const float low = pair->isSigned ? -max : 0.0f;
    float value = 0.0f;
    // Comparisons written so that NaN fails them.
    if (!TryReadEdit(pair->editId, value) || !(value >= low && value <= max)) {
        // Unreadable or out-of-range text is replaced by the value still in use, so nothing is
        // discarded or rebuilt.
        WriteEdit(pair->editId, current);
        return;
    }
    // Merely passing through the edit must not cost the user the results already built, and the
    // focus is left where it went.
    if (value == current)
        return;
    // Comes before the rebuild, because later results rest on geometry that is about to change.
    if (!suppressChange)
        DiscardFromLevel(pair->level);
    current = value;
    window->SetSliderPos(pair->sliderId, PositionOf(*pair, value, max));
    RebuildForPair(*pair);
    FocusToView();
}

void CCastTelCrownWizardDlg::OnKillFocusLateralLimit() { KillFocusPair(IdLateralLimit); }
void CCastTelCrownWizardDlg::OnKillFocusOcclusalLimit() { KillFocusPair(IdOcclusalLimit); }
void CCastTelCrownWizardDlg::OnKillFocusInnerAreaHeight() { KillFocusPair(IdInnerAreaHeight); }
void CCastTelCrownWizardDlg::OnKillFocusOuterAreaHeight() { KillFocusPair(IdOuterAreaHeight); }
void CCastTelCrownWizardDlg::OnKillFocusBandWidth() { KillFocusPair(IdBandWidth); }
void CCastTelCrownWizardDlg::OnKillFocusBandAngle() { KillFocusPair(IdBandAngle); }
void CCastTelCrownWizardDlg::OnKillFocusBandHeight() { KillFocusPair(IdBandHeight); }

void CCastTelCrownWizardDlg::OnHScroll(int sliderId)
{
    const SliderPair* pair = FindSliderPair(sliderId);
    CToolWindow* window = GetWindow();
    // FindSliderPair also matches edit ids; reading a slider position through one of those would
    // address the wrong control.
    if (!pair || pair->sliderId != sliderId || !window)
        return;
    float& current = this->*pair->value;
    const float value = ValueAt(*pair, window->GetSliderPos(sliderId), this->*pair->max);
    // A scroll message that leaves the value as it was triggers no discard and no rebuild, which
    // matters while the slider is dragged.
    if (value == current)
        return;
    current = value;
    WriteEdit(pair->editId, value);
    if (!suppressChange)
        DiscardFromLevel(pair->level);
    // Unlike KillFocusPair, this does not call FocusToView, so the slider can be moved further
    // without another click.
    RebuildForPair(*pair);
}

// Updates only the geometry that one parameter shapes, in place, so that the view follows the
// slider. False means that the objects are not there yet or the build failed; both callers ignore
// it and the new value stays in its member.
bool CCastTelCrownWizardDlg::RebuildForPair(const SliderPair& pair)
{
    bool rebuilt = false;
    switch (pair.editId) {
    case IdLateralLimit:
        // Without zone lines the value is only kept.
        if (zonesValid && zoneLine2 && marginLine &&
            crown.RebuildLimitLine(*marginLine, preparationPart, lateralLimit, *zoneLine2) >= 0) {
            // The editor gets the curve again because the points it was working on have been
            // rewritten.
            zoneLine2Editor.SetCurve(zoneLine2, 1);
            rebuilt = true;
        }
        break;
    case IdOcclusalLimit:
        // Built from zoneLine1Base and not from the last zoneLine1, so changes do not add up: 0.2
        // followed by 0.3 means 0.3, not 0.5.
        if (zonesValid && zoneLine1 &&
            crown.RebuildLimitLine(zoneLine1Base, preparationPart, occlusalLimit, *zoneLine1) >= 0) {
            zoneLine1Editor.SetCurve(zoneLine1, 1);
            rebuilt = true;
        }
        break;
    case IdInnerAreaHeight:
        // The two area heights are built on innerCrown, unlike the limits above, which use
        // preparationPart.
        if (innerCrown && innerLimitCurve && marginLine &&
            crown.RebuildLimitLine(*marginLine, *innerCrown, innerAreaHeight, *innerLimitCurve) >= 0) {
            innerLimitEditor.SetCurve(innerLimitCurve, 1);
            rebuilt = true;
        }
        break;
    case IdOuterAreaHeight:
        if (innerCrown && outerLimitCurve && marginLine &&
            crown.RebuildLimitLine(*marginLine, *innerCrown, outerAreaHeight, *outerLimitCurve) >= 0) {
            outerLimitEditor.SetCurve(outerLimitCurve, 1);
            rebuilt = true;
        }
        break;
    case IdBandHeight:
        // The angle is kept in degrees, as typed, and converted only for the call: 90 becomes
        // about 1.571. A new height also rewrites the curve, which is why the editor is updated
        // here.
        if (bandCurve && lingualBand &&
            crown.RebuildLingualBand(offsetSurface, borderCurve, bandWidth, bandAngle * DegreesToRadians, bandHeight,
                                     *bandCurve, *lingualBand) >= 0) {
            bandEditor.SetCurve(bandCurve, 1);
            rebuilt = true;
        }
        break;
    case IdBandWidth:
    case IdBandAngle:
        // Width and angle reshape the band along the existing curve, so the curve's editor needs
        // no update.
        rebuilt = bandCurve && lingualBand &&
                  crown.ReshapeLingualBand(*bandCurve, bandWidth, bandAngle * DegreesToRadians, *lingualBand, false) >=
                      0;
        break;
    default:
        break;
    }
    if (!rebuilt)
        return false;
    // Level 3 pairs are the band's; its vertices have changed, so the distances stored for them
    // are out of date.
    if (pair.level == 3 && distanceDisplay)
        ComputeAntagonistDistance(lingualBand);
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
    return true;
}

// ---- tabs and combos ------------------------------------------------------------------------

void CCastTelCrownWizardDlg::OnSelChangeOuterTab()
{
    CToolWindow* window = GetWindow();
    if (!window)
        return;
    if (!suppressChange)
        DiscardFromLevel(2);
    const int item = window->GetCurrentItem(IdOuterTab);
    // Any other item, such as no selection, changes neither the variant nor what is shown; only
    // the views are updated.
    if (item == 0) {
        anatomicOuter = true;
        ShowPageControls();
        // The two variants show opposite sets: the library crown with the wall mesh, or the inner
        // crown with its limit curve.
        SetVisible(outerLimitCurve, false);
        SetVisible(innerCrown, false);
        SetVisible(libraryCrown, true);
        SetVisible(minWall, true);
        // The same condition as in UpdatePage for step 2; the two must agree, or Next would change
        // its state when the page is refreshed.
        window->EnableControl(IdNext, libraryCrown != nullptr);
        // The listener is told separately, since enabling the control does not go through
        // SetIconButton.
        if (PageListener* listener = LiveListener())
            listener->OnIconButtonChanged(nextButton);
        ShowLibraryCrownHints();
        ListLibraryCrownForDistance();
    } else if (item == 1) {
        anatomicOuter = false;
        ShowPageControls();
        SetVisible(outerLimitCurve, true);
        SetVisible(innerCrown, true);
        SetVisible(libraryCrown, false);
        SetVisible(minWall, false);
        window->EnableControl(IdNext, true);
        if (PageListener* listener = LiveListener())
            listener->OnIconButtonChanged(nextButton);
        ResetHints();
    }
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

void CCastTelCrownWizardDlg::OnSelChangeReductionTab()
{
    CToolWindow* window = GetWindow();
    if (!window)
        return;
    if (!suppressChange)
        DiscardFromLevel(4);
    const int item = window->GetCurrentItem(IdReductionTab);
    if (item == 0 || item == 1) {
        // Set before ShowPageControls, which chooses the controls by this flag.
        partialReduction = item == 0;
        ShowPageControls();
        SetVisible(reductionAreaDisplay, partialReduction);
        SetVisible(reductionAreaCurve, partialReduction);
    }
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

void CCastTelCrownWizardDlg::OnSelChangeLibrary()
{
    CToolWindow* window = GetWindow();
    if (!window)
        return;
    const int selection = window->GetCurrentItem(IdLibraryCombo);
    // Choosing the current entry again keeps the placed crown and everything built on it.
    if (selection == libraryIndex)
        return;
    if (!suppressChange)
        DiscardFromLevel(2);
    // PlaceLibraryCrown takes no arguments, so the new index has to be in its member before the
    // call.
    libraryIndex = selection;
    PlaceLibraryCrown();
    FocusToView();
}

void CCastTelCrownWizardDlg::OnSelChangeTooth()
{
    CToolWindow* window = GetWindow();
    if (!window)
        return;
    const int selection = window->GetCurrentItem(IdToothCombo);
    if (selection == toothIndex)
        return;
    if (!suppressChange)
        DiscardFromLevel(2);
    toothIndex = selection;
    PlaceLibraryCrown();
    FocusToView();
}

// The selection is not stored here; FinishCrown reads it from the combo.
void CCastTelCrownWizardDlg::OnSelChangeAdjust() { FocusToView(); }

// ---- buttons --------------------------------------------------------------------------------

void CCastTelCrownWizardDlg::OnSkip()
{
    if (CToolWindow* window = GetWindow())
        for (int id : telcrown_template::BandControls())
            window->EnableControl(id, false);
    // The skip button may have just been disabled with the band's controls, and a disabled control
    // must not stay the remembered focus.
    if (pageFocus == IdSkip)
        pageFocus = 0;
    SetVisible(bandCurve, false);
    SetVisible(lingualBand, false);
    // The band is only hidden here, not discarded; this flag carries the choice on to UpdatePage
    // and into the stored record.
    bandSkipped = true;
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

void CCastTelCrownWizardDlg::OnDefineArea()
{
    if (!suppressChange)
        DiscardFromLevel(4);
    // The area drawn before goes, also while changes are suppressed.
    DiscardObject(reductionAreaDisplay);
    DiscardObject(reductionAreaCurve);
    // Hidden while the curve tool is at work; OnCurveToolEnd shows the window again, whether the
    // curve was accepted or not.
    ShowWindow(false);
    // Not deleted here, because the tool goes on running after this method returns.
    auto* curveTool = new CPreplineDlg;
    curveTool->SetCurveType(ReductionCurveType);
    // The tool reports its end through its parent, which leads to OnChildToolEnded; like the curve
    // type and the object list, this is set before Create.
    curveTool->parentTool = this;
    // The tool is given the address of a member, so freeformRegion must stay valid until the tool
    // has ended.
    curveTool->SetObjectList({&freeformRegion});
    curveTool->Create(CurveToolTemplate);
    curveTool->ShowWindow();
}

void CCastTelCrownWizardDlg::OnMaxDepthCheck()
{
    // A ticked box means no depth limit, so the depth edit is enabled only when GetCheck returns
    // 0.
    if (CToolWindow* window = GetWindow())
        window->EnableControl(IdReductionDepth, window->GetCheck(IdNoDepthLimit) == 0);
    if (!suppressChange)
        DiscardFromLevel(4);
}
