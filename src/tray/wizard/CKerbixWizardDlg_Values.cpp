// The tray wizard's value fields: the fields of steps 6 and 7 whose text goes
// to the running tool as a tool command, the implant panel of step 3 whose
// values the wizard checks itself, the small commands beside them and the
// keyboard helpers for Next and Back.
#include <string>

#include "core/CORVAApp.h"
#include "core/CORVAString.h"
#include "core/NumericLocale.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "tray/wizard/CKerbixWizardDlg.h"
#include "tray/wizard/CKerbixWizardLibrary.h"

namespace {

// Ids of translatable texts. Each lookup below also passes an English wording next to the id.
constexpr int kRangeString = 307;
constexpr int kFieldNotNumberString = 5366;
constexpr int kFieldRangeString = 5367;
constexpr int kOpenString = 475;
constexpr int kClosedString = 476;

// Forwarded fields and the tool command that carries their text.
struct ForwardedField {
    int id;
    // Sent as the code of SendToTool together with the field's text.
    int code;
};
// Codes repeat between fields: 1878, 1884, 1889, 1902 and 1950 all send 4. SendToTool passes just
// the code and the text, so the receiving tool can't tell from them which edit was left. An id
// added here also has to go into the switch of CommitFocusedValueField, or Return does nothing in
// that field.
constexpr ForwardedField kForwardedFields[] = {
    {1878, 4}, {1884, 4}, {1885, 5}, {1888, 2}, {1889, 4}, {1890, 5}, {1900, 2}, {1901, 3},
    {1902, 4}, {1941, 2}, {1947, 3}, {1950, 4}, {1953, 5}, {1957, 6}, {1932, 2},
};

// Beading fields written straight into the tool's own fields.
struct CopiedField {
    int id;
    // Control id inside the running tool's own window, not in the wizard.
    int toolField;
};
constexpr CopiedField kCopiedFields[] = {{1931, 1632}, {1933, 1805}};

std::string FormatTwo(float value) { return NumericLocale::Format("%.2f", value); }

// The bounds go into the two "%.3f" of a (translated) text.
std::string WithBounds(std::string text, float low, float high)
{
    size_t at = 0;
    for (const float bound : {low, high}) {
        at = text.find("%.3f", at);
        // A text with fewer than two placeholders keeps what was filled so far; the remaining
        // bound is dropped.
        if (at == std::string::npos)
            break;
        const std::string value = NumericLocale::Format("%.3f", bound);
        text.replace(at, 4, value);
        // Continues behind the inserted number, so the upper bound lands in the second
        // placeholder: 0.5 and 10 give "between 0.500 and 10.000" with a decimal point.
        at += value.size();
    }
    return text;
}

std::string RangeText(const CORVAApp& app, float low, float high)
{
    return WithBounds(app.GetString(kRangeString, "Please enter a value between %.3f and %.3f"), low, high);
}

// A label as a name inside a sentence: without its colon and blanks.
std::string LabelName(std::string label)
{
    while (!label.empty() && (label.back() == ':' || label.back() == ' '))
        label.pop_back();
    return label;
}

// Wall and edge: from the thinnest wall the tray inspection accepts (0.45 mm)
// up to the 10 mm that Options allows for the beading; spacers: none up to
// the same 10 mm.
constexpr CKerbixWizardDlg::DesignValueBounds kDesignValueBounds[] = {
    {CKerbixWizardDlg::IdThickness, "Material Thickness", "General:", 0.5f, 10.0f},
    {CKerbixWizardDlg::IdEdgeThickness, "Material Thickness", "Edge:", 0.5f, 10.0f},
    {CKerbixWizardDlg::IdSpacer, "Spacer", "General:", 0.0f, 10.0f},
    {CKerbixWizardDlg::IdLocalSpacer, "Spacer", "Local:", 0.0f, 10.0f},
};

}   // namespace

// ---- forwarded value fields ------------------------------------------------------------------

void CKerbixWizardDlg::OnKillFocusValueField(int id)
{
    // Both modelling sets read the edit of the set the step shows.
    if (id == 1862 || id == 1929 || id == 1863 || id == 1930) {
        const bool radius = id == 1862 || id == 1929;
        // Step 3 uses the pair 1862/1863, the other steps 1929/1930. Leaving 1929 in step 3
        // therefore reads 1862, whichever of the two raised the event.
        const int edit = radius ? (m_nStep == 3 ? 1862 : 1929) : (m_nStep == 3 ? 1863 : 1930);
        if (!m_Controls.IsShown(edit))
            return;
        const std::string text = GetControlText(edit);
        SendToTool(radius ? 7 : 8, &text);
        ShowModellingToolState();
        return;
    }
    // A hidden field's text is not sent, so a focus change caused by switching steps can't pass on
    // a value the user no longer sees.
    if (!m_Controls.IsShown(id))
        return;
    const std::string text = GetControlText(id);
    for (const ForwardedField& field : kForwardedFields)
        if (field.id == id) {
            SendToTool(field.code, &text);
            return;
        }
    for (const CopiedField& field : kCopiedFields)
        if (field.id == id) {
            // The running element counts only if it is a dialog other than the wizard and has a
            // window; otherwise the text stays in the wizard.
            if (auto* tool = dynamic_cast<CInteractionDlg*>(RunningElement());
                tool && tool != this && tool->GetWindow())
                tool->GetWindow()->SetItemText(field.toolField, text);
            return;
        }
}

// ---- the implant panel's lists ---------------------------------------------------------------

void CKerbixWizardDlg::OnSelChangeImplantSystem()
{
    CToolWindow* window = GetWindow();
    if (!window)
        return;
    const int selection = window->GetCurrentItem(IdImplantSystem);
    if (selection == m_nImplantSystem)
        return;
    m_nImplantSystem = selection;
    if (selection == m_nUserDefinedSystem) {
        window->ResetContent(IdImplantType);
        window->EnableControl(IdImplantType, false);
        // Makes entry 0, selected below, count as a change in OnSelChangeImplantTray.
        m_nTrayKind = -1;
        window->ResetContent(IdTrayKind);
        // No library entries: the length list stays empty for this system.
        window->AddItem(IdTrayKind, App()->GetString(kOpenString, "Open"), -1);
        window->AddItem(IdTrayKind, App()->GetString(kClosedString, "Closed"), -1);
        window->SetCurrentItem(IdTrayKind, 0);
        // During placement a user-defined implant shows 1990 to 1992 in place of the length list
        // and 1985; a library system swaps them back further down.
        if (m_bImplantPlacement) {
            ShowControls({IdImplantLength, 1985}, false);
            ShowControls({1991, 1992, 1990}, true);
        }
        // No library length supplies a diameter here, so the field starts at 6.00 and
        // OnKillFocusPostDiameter takes changes to it.
        m_fPostDiameter = 6.0f;
        window->SetItemText(1972, FormatTwo(m_fPostDiameter));
        OnSelChangeImplantTray();
        return;
    }
    window->EnableControl(IdImplantType, true);
    if (m_bImplantPlacement) {
        ShowControls({IdImplantLength, 1985}, true);
        ShowControls({1991, 1992, 1990}, false);
    }
    m_nImplantType = -1;
    // The item data holds the library entry whose children fill the next list. Without a selection
    // -1 is passed on.
    FillImplantList(IdImplantType, selection >= 0 ? window->GetItemData(IdImplantSystem, selection) : -1);
    if (window->GetItemCount(IdImplantType) > 0)
        window->SetCurrentItem(IdImplantType, 0);
    OnSelChangeImplantType();
}

void CKerbixWizardDlg::OnSelChangeImplantType()
{
    CToolWindow* window = GetWindow();
    if (!window)
        return;
    const int selection = window->GetCurrentItem(IdImplantType);
    if (selection == m_nImplantType)
        return;
    // The index is stored before the lists below are refilled, and the tray kind is forgotten so
    // that its handler runs on.
    m_nImplantType = selection;
    m_nTrayKind = -1;
    FillTrayKinds(selection >= 0 ? window->GetItemData(IdImplantType, selection) : -1);
    if (window->GetItemCount(IdTrayKind) > 0)
        window->SetCurrentItem(IdTrayKind, 0);
    OnSelChangeImplantTray();
}

void CKerbixWizardDlg::OnSelChangeImplantTray()
{
    CToolWindow* window = GetWindow();
    if (!window)
        return;
    const int selection = window->GetCurrentItem(IdTrayKind);
    if (selection == m_nTrayKind)
        return;
    m_nTrayKind = selection;
    if (IsUserDefinedPanel()) {
        NotifyToolValuesChanged();
        return;
    }
    const std::string text = selection >= 0 ? window->GetItemString(IdTrayKind, selection) : std::string();
    const bool open = IsOpenTrayName(text, true);
    // A closed tray only empties the edit. m_fChannelHeight keeps its value, so going back to an
    // open tray shows the former height again.
    window->SetItemText(1971, open ? FormatTwo(m_fChannelHeight) : std::string());
    for (const int id : {1971, 1979, 1980})
        window->EnableControl(id, open);
    const KerbixImplantLibrary library(App()->m_ImplantTable);
    if (library.SystemCount() == 0)
        return;
    // Forces OnSelChangeImplantLength to read the new list even if its selected index is the same
    // as before.
    m_nImplantLength = -1;
    FillImplantList(IdImplantLength, selection >= 0 ? window->GetItemData(IdTrayKind, selection) : -1);
    if (window->GetItemCount(IdImplantLength) > 0)
        window->SetCurrentItem(IdImplantLength, 0);
    OnSelChangeImplantLength();
}

void CKerbixWizardDlg::OnSelChangeImplantLength()
{
    CToolWindow* window = GetWindow();
    if (!window)
        return;
    // The list is empty for a user-defined system, so there is nothing to look up, but the running
    // tool still has to hear of the change made further up the chain.
    if (m_nImplantSystem == m_nUserDefinedSystem) {
        NotifyToolValuesChanged();
        return;
    }
    const int selection = window->GetCurrentItem(IdImplantLength);
    if (selection == m_nImplantLength)
        return;
    m_nImplantLength = selection;
    const KerbixImplantLibrary library(App()->m_ImplantTable);
    float diameter = 0.0f;
    float height = 0.0f;
    // Diameter and height are taken over together or not at all; without a library entry the
    // former values stay and the tool is not notified.
    if (selection < 0 || !library.LengthValues(window->GetItemData(IdImplantLength, selection), diameter, height))
        return;
    m_fPostDiameter = diameter;
    m_fLibraryHeight = height;
    window->SetItemText(1972, FormatTwo(m_fPostDiameter));
    NotifyToolValuesChanged();
}

// ---- the implant panel's values --------------------------------------------------------------

void CKerbixWizardDlg::OnKillFocusCapHeight()
{
    float value = 0.0f;
    if (!NumericLocale::ParseFloat(GetControlText(1970), value) || value == m_fCapHeight)
        return;
    const bool userDefined = IsUserDefinedPanel();
    const float low = userDefined ? 0.5f : 0.0f;
    const float high = userDefined ? 20.0f : 10.0f;
    if (value < low || value > high) {
        orvena::platform::Ui().Message(RangeText(*App(), low, high));
        // Puts the last accepted value back, so field and member agree again after a refusal.
        SetPanelText(1970, FormatTwo(m_fCapHeight));
        m_Controls.Redraw(1970);
        return;
    }
    m_fCapHeight = value;
    NotifyToolValuesChanged();
}

void CKerbixWizardDlg::OnChangeCapHeight()
{
    if (IsUserDefinedPanel())
        return;
    float value = 0.0f;
    const bool invalid = !NumericLocale::ParseFloat(GetControlText(1970), value);
    // Redraws only when the state flips, not on every keystroke. The colour itself comes from
    // GetControlBackground, which reads this flag.
    if (invalid == m_bCapHeightInvalid)
        return;
    m_bCapHeightInvalid = invalid;
    m_Controls.Redraw(1970);
}

// Shared by channel height, post diameter and post height. The member changes only to a value
// within the bounds, both included. With 2 to 10, "12" brings up the message and restores the old
// text, while "10" is stored and reported to the tool. An unchanged value ends early, so merely
// leaving a field does not notify.
void CKerbixWizardDlg::CommitImplantValue(int id, float& member, float low, float high)
{
    // A text without a number counts as -1, which every range refuses.
    float value = -1.0f;
    NumericLocale::ParseFloat(GetControlText(id), value);
    if (value == member)
        return;
    if (value < low || value > high) {
        orvena::platform::Ui().Message(RangeText(*App(), low, high));
        SetPanelText(id, FormatTwo(member));
        m_Controls.Redraw(id);
        return;
    }
    member = value;
    NotifyToolValuesChanged();
}

void CKerbixWizardDlg::OnKillFocusChannelHeight() { CommitImplantValue(1971, m_fChannelHeight, 0.0f, 2.0f); }

void CKerbixWizardDlg::OnKillFocusPostDiameter() { CommitImplantValue(1972, m_fPostDiameter, 2.0f, 10.0f); }

void CKerbixWizardDlg::OnKillFocusPostHeight() { CommitImplantValue(1990, m_fPostHeight, 0.5f, 20.0f); }

// ---- small commands --------------------------------------------------------------------------

void CKerbixWizardDlg::OnSmallCommand(int id)
{
    // The deletion modes last while their Cancel is shown.
    if (id == 1880 || id == 1939) {
        SetAttachmentDeleteMode(id == 1880);
        return;
    }
    const int modes[2][2] = {{1937, 1940}, {1989, 1994}};
    // The first id of a pair enters the mode and the second leaves it. Each click hides the
    // clicked button and shows its partner: 1937 gives way to 1940, and 1940 to 1937.
    for (const auto& mode : modes) {
        if (id == mode[0] || id == mode[1]) {
            const bool entering = id == mode[0];
            m_Controls.Show(mode[0], !entering);
            m_Controls.Show(mode[1], entering);
            return;
        }
    }
    switch (id) {
    case 1973:   // "OK" of "Locate Implant"
        DeleteObjectsFromStage(3);
        // Ends the placement state before the tool hears of it, so a handler the tool calls back
        // already finds the wizard out of placement.
        m_bImplantPlacement = false;
        SendToTool(1);
        break;
    case 1974:
        m_bImplantPlacement = false;
        SendToTool(-1);
        break;
    case 1987:   // "X": the implant being placed is dropped
        SendToTool(3);
        break;
    default:
        RunStepCommand(id);
        break;
    }
}

// ---- keys ------------------------------------------------------------------------------------

void CKerbixWizardDlg::NextByKey()
{
    const CToolWindow* window = GetWindow();
    if (window && window->IsControlEnabled(IdNext))
        OnNext();
}

void CKerbixWizardDlg::BackByKey()
{
    const CToolWindow* window = GetWindow();
    if (window && window->IsControlEnabled(IdBack))
        OnBack();
}

// ---- the design values of step 6 -------------------------------------------------------------

const CKerbixWizardDlg::DesignValueBounds* CKerbixWizardDlg::FindDesignValueBounds(int id)
{
    for (const DesignValueBounds& bounds : kDesignValueBounds)
        if (bounds.id == id)
            return &bounds;
    return nullptr;
}

// On failure it shows the message itself, so the caller only has to stop. An out-of-range number
// has already been written to value by then, so value may be used only after true.
bool CKerbixWizardDlg::ReadDesignValue(int id, float& value)
{
    const DesignValueBounds* bounds = FindDesignValueBounds(id);
    const bool parsed = NumericLocale::ParseFloat(GetControlText(id), value);
    // A field without bounds accepts any number. This also guarantees that bounds is set whenever
    // the range text below is built, since a parsed value gets there only by failing its bounds.
    if (parsed && (!bounds || (value >= bounds->minimumMm && value <= bounds->maximumMm)))
        return true;
    const CORVAApp* app = App();
    // The field as the panel names it: "Material Thickness General".
    const std::string name = bounds ? LabelName(app->TranslateText("CKerbixWizardDlg", bounds->group)) + " " +
                                          LabelName(app->TranslateText("CKerbixWizardDlg", bounds->label))
                                    : std::string();
    std::string text =
        parsed ? WithBounds(app->GetString(kFieldRangeString, "%s: Please enter a value between %.3f and %.3f"),
                            bounds->minimumMm, bounds->maximumMm)
               : app->GetString(kFieldNotNumberString, "%s: Please enter a number!");
    // The name goes in last, after the numbers, so nothing in a translated name can be taken for a
    // number placeholder.
    if (const size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, name);
    orvena::platform::Ui().Message(text);
    return false;
}
