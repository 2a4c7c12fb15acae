// The tray wizard's step panels: which controls of template 642 each step
// shows, where step 6 moves some of them, what Back and Next allow and where
// the keyboard focus goes.
#include <algorithm>

#include "core/CORVAApp.h"
#include "core/CORVAString.h"
#include "objects/document/CORVADoc.h"
#include "tray/wizard/CKerbixWizardDlg.h"

namespace {

constexpr int kStepString = 61205;
constexpr int kRimNeedsPlaneString = 61240;
constexpr int kLibraryValuesString = 61360;
constexpr const char* kLibraryValuesText =
    "The library material sets these values. With the indication \"%s\" "
    "(step 1/9) they can be changed, and step 7/9 offers the bite rim.";
constexpr int kRimNeedsUserDefinedString = 61361;
constexpr const char* kRimNeedsUserDefinedText =
    "A bite rim needs the indication \"%s\" (step 1/9); the library materials have none.";
constexpr int kNextString = 337;
constexpr int kFinishString = 336;

// Steps are counted from 0 in m_nStep and from 1 on screen, so m_nStep 5 reads " 6/9". The
// messages in this wizard that name a step use the screen number, while the switch in ShowStep
// uses the index.
constexpr const char* kStepSuffixes[CKerbixWizardDlg::StepCount] = {" 1/9", " 2/9", " 3/9", " 4/9", " 5/9",
                                                                    " 6/9", " 7/9", " 8/9", " 9/9"};

// The text with no-break spaces, so that a note wraps around it, never inside it.
std::string NoBreak(std::string text)
{
    std::string joined;
    // The replacement is the two-byte UTF-8 form of U+00A0, so the result grows by one byte for
    // each space. Other bytes are copied unchanged, which keeps multi-byte characters intact.
    for (const char c : text)
        joined += c == ' ' ? std::string("\xC2\xA0") : std::string(1, c);
    return joined;
}

void AddIds(std::vector<int>& ids, std::initializer_list<int> more) { ids.insert(ids.end(), more); }

void AddRange(std::vector<int>& ids, int first, int last)
{
    for (int id = first; id <= last; ++id)
        ids.push_back(id);
}

}   // namespace

// Gives the place a control had when the rectangles were saved, not where it is now. The layouts
// start from it so that a move made for one visit does not carry over into the next. An id without
// a saved place yields a default-constructed rectangle.
KerbixRect CKerbixWizardDlg::SavedRect(int id) const
{
    const int index = kerbix_template::SavedRectangleIndex(id);
    if (index < 0)
        return {};
    const ControlRect& saved = m_SavedRects[index];
    return {saved.left, saved.top, saved.right, saved.bottom};
}

bool CKerbixWizardDlg::HasNamedObject(const char* name) const
{
    return m_pDoc && m_pDoc->GetObjects().FindByName(name) != nullptr;
}

bool CKerbixWizardDlg::IsUserDefinedMaterial() const
{
    // A material-code text without a number never matches the user-defined
    // code, so such an order gets the catalogue layouts.
    int code = 0;
    return ReadOrderMaterialCode(code) && code == App()->m_nUserDefinedMaterialCode;
}

// Walks the whole template and decides each control's visibility, so a control missing from the
// list is hidden even if an earlier step or a sub-panel showed it. Controls with id 0 cannot be
// addressed singly and are left alone, as are Back and Next, which every step keeps.
void CKerbixWizardDlg::ShowOnlyControls(const std::vector<int>& shown)
{
    for (const KerbixTemplateControl& control : kerbix_template::Controls()) {
        if (control.id == 0 || control.id == IdBack || control.id == IdNext)
            continue;
        m_Controls.Show(control.id, std::find(shown.begin(), shown.end(), control.id) != shown.end());
    }
}

void CKerbixWizardDlg::SetNextButtonLook(int textId, const char* text, int icon, int iconPressed)
{
    SetPanelText(IdNext, App()->GetString(textId, text));
    m_nNextIcon = icon;
    m_nNextIconPressed = iconPressed;
    m_nNextIconPlacement = 1;
    m_Controls.Redraw(IdNext);
}

// Fills the list for ShowOnlyControls, and also moves and enables controls. The note is added for
// library materials alone, since its text tells how to get editable values.
void CKerbixWizardDlg::LayoutDesignStep(std::vector<int>& shown)
{
    std::vector<CORVAObject*> localCurves;
    if (m_pDoc)
        m_pDoc->GetObjects().CollectByName("TrayLocBoundaryCurve", localCurves);
    const bool hasLocalCurves = !localCurves.empty();
    // Both groups complete at their template places, whatever the material:
    // a library material's values stay in view, fixed, and the note under
    // the groups says where editable values and the bite rim are.
    for (const int id : {1774, 1775, 1776, 1800, 1826})
        m_Controls.Move(id, SavedRect(id));
    AddRange(shown, 1767, 1776);
    AddIds(shown, {1798, 1799, 1800, 1804, 1826});
    m_nEdgeThinningShift = 0;
    if (!IsUserDefinedMaterial()) {
        SetPanelText(IdDesignNote, StrPrintf(App()->GetString(kLibraryValuesString, kLibraryValuesText).c_str(),
                                             NoBreak(UserDefinedEntry()).c_str()));
        shown.push_back(IdDesignNote);
    }
    // Two separate rules apply here: the three general values depend on the material, while the
    // local spacer and its two companions depend on whether a local boundary curve exists. A
    // library material with local curves therefore still has an editable local spacer.
    EnableDesignValues();
    for (const int id : {1775, 1776, IdLocalSpacer})
        EnablePanelControl(id, hasLocalCurves);
}

void CKerbixWizardDlg::EnableDesignValues()
{
    const bool editable = IsUserDefinedMaterial();
    for (const int id : {IdThickness, IdEdgeThickness, IdSpacer})
        EnablePanelControl(id, editable);
}

// Has two arrangements. With the user-defined material the rim button 1841 is shown and 1829
// stands at its template place; otherwise 1841 stays out of the list and 1829 takes over its
// rectangle.
void CKerbixWizardDlg::LayoutAttachmentStep(std::vector<int>& shown)
{
    AddIds(shown, {1828, 1829});
    int shift = 0;
    if (IsUserDefinedMaterial()) {
        m_Controls.Move(1829, SavedRect(1829));
        shown.push_back(1841);
    } else {
        // "Add Gingiva Stops" takes the occlusal rim's place; the sub-panels follow it up.
        const KerbixRect rim = m_Controls.GetRect(1841);
        m_Controls.Move(1829, rim);
        // The distance the sub-panels have to travel with 1829. If 1841 starts at 100 and 1829 was
        // saved at 130, the shift is -30 and every sub-panel moves up by 30.
        shift = rim.top - SavedRect(1829).top;
    }
    std::vector<int> subPanels;
    AddRange(subPanels, 1870, 1879);
    AddIds(subPanels, {33722, 1880, 1939});
    // The offset is applied to the saved rectangle, not to the current one. Otherwise each visit
    // to the step would push the sub-panels further, and a change back to the user-defined
    // material could not undo it with a shift of 0.
    for (const int id : subPanels)
        m_Controls.Move(id, SavedRect(id).Offset(0, shift));
    std::vector<CORVAObject*> attachments;
    if (m_pDoc)
        m_pDoc->GetObjects().CollectByName("Attachment", attachments);
    if (!attachments.empty())
        AddIds(shown, {33722, 1880});
    if (!IsUserDefinedMaterial()) {
        SetPanelText(IdRimNote,
                     StrPrintf(App()->GetString(kRimNeedsUserDefinedString, kRimNeedsUserDefinedText).c_str(),
                               NoBreak(UserDefinedEntry()).c_str()));
        shown.push_back(IdRimNote);
    }
    UpdateOcclusalRimButton();
}

// Ties the button to the occlusal plane and explains a disabled button in its tooltip. The tooltip
// is set to an empty text once the plane exists, so the old reason does not linger.
void CKerbixWizardDlg::UpdateOcclusalRimButton()
{
    const bool plane = HasNamedObject("OccPlane");
    EnablePanelControl(1841, plane);
    if (CToolWindow* window = GetWindow())
        window->SetItemToolTip(1841, plane ? std::string()
                                           : App()->GetString(kRimNeedsPlaneString,
                                                              "Define the occlusal plane first (step 5/9, \"Define "
                                                              "Occlusal Plane\"): the bite rim stands on it."));
}

void CKerbixWizardDlg::ShowStep()
{
    CORVAApp* app = App();
    const std::string caption = app->GetString(kStepString, "Step");
    CToolWindow* window = GetWindow();
    // The clamped copy protects the lookup in kStepSuffixes and selects the case below; m_nStep
    // itself is not changed.
    const int step = std::clamp(m_nStep, 0, LastStep);
    if (window)
        window->SetCaption(caption + kStepSuffixes[step]);

    std::vector<int> shown;
    int focus = 0;
    switch (step) {
    case 0:
        EnablePanelControl(IdBack, false);
        EnablePanelControl(IdNext, true);
        AddRange(shown, 1783, 1794);
        AddIds(shown, {1796, 1801, IdIndication, IdMaterial});
        focus = 1784;
        break;
    case 1:
        // Has to run before the test for "ImportedModel" below: a scan imported here enables Next
        // on this same visit.
        ImportJobScan();
        EnablePanelControl(IdBack, true);
        EnablePanelControl(IdNext, HasNamedObject("ImportedModel"));
        shown = {1795};
        focus = 1795;
        break;
    case 2:
        EnablePanelControl(IdBack, true);
        EnablePanelControl(IdNext, true);
        shown = {1820};
        focus = 1820;
        break;
    case 3:
        EnablePanelControl(IdBack, true);
        EnablePanelControl(IdNext, true);
        shown = {1822, 1824, 1823, 1966};
        if (HasNamedObject("ImpCyl"))
            AddIds(shown, {1993, 1989});
        focus = 1822;
        break;
    case 4:
        EnablePanelControl(IdBack, true);
        // Without a boundary curve the user cannot go on. EndContourPickMode applies the same test
        // to Next when the picking of a contour ends.
        EnablePanelControl(IdNext, HasNamedObject("TrayBoundaryCurve"));
        shown = {1817, 1818, 1819, 1825};
        if (m_nCurveCount > 0)
            AddIds(shown, {1938, 1937});
        focus = 1817;
        break;
    case 5:
        EnablePanelControl(IdBack, true);
        EnablePanelControl(IdNext, true);
        LayoutDesignStep(shown);
        // Follows the layout so that the texts are taken as the step presents them.
        // ConfirmDroppingAttachments puts them back when the user declines a change.
        RememberDesignTexts();
        focus = 1826;
        break;
    case 6:
        EnablePanelControl(IdBack, true);
        EnablePanelControl(IdNext, true);
        LayoutAttachmentStep(shown);
        focus = 1828;
        break;
    case 7:
        EnablePanelControl(IdBack, HasNamedObject("ImportedModel"));
        // The last step gives this button the "Finish" text and icon, so coming back from there
        // needs the "Next" look set again.
        SetNextButtonLook(kNextString, "Next", NextIcon, NextIconPressed);
        EnablePanelControl(IdNext, true);
        shown = {1830, 1840, 1831, 1832, 1833};
        focus = 1830;
        break;
    default:
        EnablePanelControl(IdBack, HasNamedObject("ImportedModel"));
        SetNextButtonLook(kFinishString, "Finish", FinishIcon, FinishIconPressed);
        shown = {1837, 1836};
        focus = 1837;
        break;
    }
    // A new step marks no place; its result's places are a click away.
    m_nFlawPlace = -1;
    if (ShownFlawPlaces())
        AddIds(shown, {IdShowFlaws});
    // Comes after the switch and the flaw button, because the list must be complete: whatever is
    // not in it by now gets hidden. The focus is set afterwards, when the control meant to receive
    // it has been shown.
    ShowOnlyControls(shown);
    m_Controls.SetFocus(focus);

    if (step > 0)
        ShowStageObjects();
    m_pHighlighted = nullptr;
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}
