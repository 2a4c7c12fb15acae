// The tray wizard's sub-panels: the order-data and design-value handlers of
// steps 0 and 5, the sub-panels that mirror a running step tool and pass the
// user's input on to it as tool commands, and the implant panel's exchange
// with the locate-implant tool.
#include <algorithm>
#include <cctype>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "core/NumericLocale.h"
#include "modelling/CORVAMeshModellingIIDlg.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"
#include "tray/core/CCastRetentionAreaDlg.h"
#include "tray/wizard/CKerbixWizardDlg.h"
#include "tray/wizard/CKerbixWizardLibrary.h"

namespace {

constexpr int kOpenString = 475;
constexpr int kClosedString = 476;

// Fields of the retention-area tool's hidden window (templates 112 and 653).
constexpr int kToolDiameter = 1632;
constexpr int kToolOuterDiameter = 1633;
constexpr int kToolDistance = 1087;
constexpr int kToolHeight = 1631;

// The two sets of modelling controls: "Adjust Wax" (step 3), "Finalize Object".
struct ModellingControls {
    // The ids of one set of controls with the same function in either place. Both constants below
    // are filled by position, so a change to the order of these members has to be repeated in
    // them.
    int radius, depth, depthLabel, unitLabel, left, right, add, remove, smooth;
};
constexpr ModellingControls kAdjustWax{1862, 1863, 1856, 1858, 1864, 1865, 1859, 1860, 1861};
constexpr ModellingControls kFinalize{1929, 1930, 1923, 1925, 1838, 1839, 1926, 1927, 1928};

// RoutePanelCommand sends code 1 to the running tool for these ids and -1 for those in the cancel
// list. The OK list is searched first, so an id must not be in both.
constexpr int kToolOkButtons[] = {1843, 1821, 1852, 1873, 1866, 1964, 130, 1891, 1907, 1918, 1920};
// The add-hole tool's OK buttons (1879, 1886) end it like Cancel: its items
// are placed one click at a time.
constexpr int kToolCancelButtons[] = {1844, 1848, 1853, 1874, 1867, 1665, 1869, 1942,
                                      1965, 1882, 1903, 1892, 1908, 1919, 1879, 1886};

template <size_t N>
bool Contains(const int (&ids)[N], int id)
{
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

constexpr int kDropAttachmentsString = 5371;
constexpr int kDropStopsString = 5391;
constexpr int kDropElementsString = 5392;
constexpr int kDropTrayChangesString = 5393;

std::string FormatTwo(float value) { return NumericLocale::Format("%.2f", value); }

}   // namespace

// ---- order data and design values ------------------------------------------------------------

void CKerbixWizardDlg::OnSelChangeIndication()
{
    CToolWindow* window = GetWindow();
    if (!window)
        return;
    const int selection = window->GetCurrentItem(IdIndication);
    // Setting a list from code or choosing the same entry again must not empty the material list
    // or ask about existing work.
    if (selection == m_nLastIndication)
        return;
    if (!m_bInitialising && !ConfirmDroppingWork()) {
        // No: the indication shown before, the materials and every object
        // as they were.
        const bool wasInitialising = m_bInitialising;
        // The flag keeps the handlers quiet while the old selection is put back. Its previous
        // value is restored instead of a plain false, because this can run inside a longer
        // initialisation that still needs it.
        m_bInitialising = true;
        window->SetCurrentItem(IdIndication, m_nLastIndication);
        m_bInitialising = wasInitialising;
        return;
    }
    m_nLastIndication = selection;
    window->ResetContent(IdMaterial);
    CORVAApp* app = App();
    // The material code is the indication's position times 100 plus the material, so a
    // user-defined code of 300 would belong to position 3. That entry has no materials to choose
    // from, hence the emptied and disabled list.
    if (selection * 100 == app->m_nUserDefinedMaterialCode) {
        window->EnableControl(IdMaterial, false);
        // The empty material list has no selection; when the last one was
        // none as well (a library without indications) the same-selection
        // guard would skip the four values, so they are taken regardless.
        TakeMaterialSelection(true);
        return;
    }
    window->EnableControl(IdMaterial, true);
    // With -1 the first material of the new list counts as a change even if position 0 was
    // selected before. It also keeps TakeMaterialSelection from asking a second time, since that
    // question needs a previous material of at least 0.
    m_nLastMaterial = -1;
    const KerbixMaterialLibrary library(app->m_MaterialTable);
    // The list position is translated into the library's entry number through the item data; -1
    // stands for no selection. The materials added below carry their entry numbers in the same
    // way, and TakeMaterialSelection uses those to look up the values.
    const int entry = selection >= 0 ? window->GetItemData(IdIndication, selection) : -1;
    int first = 0;
    int count = 0;
    if (library.Materials(entry, first, count))
        for (int i = 0; i < count; ++i)
            window->AddItem(IdMaterial, library.Name(first + i), first + i);
    if (window->GetItemCount(IdMaterial) > 0)
        window->SetCurrentItem(IdMaterial, 0);
    OnSelChangeMaterial();
}

void CKerbixWizardDlg::OnSelChangeMaterial() { TakeMaterialSelection(false); }

// Writes the four design values for the selected material and, outside initialisation, removes the
// results computed with the old ones. With force set, both the same-selection guard and the
// question to the user are skipped.
void CKerbixWizardDlg::TakeMaterialSelection(bool force)
{
    CToolWindow* window = GetWindow();
    if (!window)
        return;
    const int selection = window->GetCurrentItem(IdMaterial);
    if (selection == m_nLastMaterial && !force)
        return;
    // A change of the material by the user, not the list filled for a new
    // indication (already asked there).
    if (!m_bInitialising && !force && m_nLastMaterial >= 0 && !ConfirmDroppingWork()) {
        // The user declined, so the list returns to the previous material. No value has been
        // written and no object deleted at this point.
        const bool wasInitialising = m_bInitialising;
        m_bInitialising = true;
        window->SetCurrentItem(IdMaterial, m_nLastMaterial);
        m_bInitialising = wasInitialising;
        return;
    }
    m_nLastMaterial = selection;
    const bool wasInitialising = m_bInitialising;
    // Writing the four fields below raises edit notifications. Without the flag each of them would
    // pass through OnChangeDesignValue or OnChangeEdgeThickness, asking the user and deleting
    // objects up to four times.
    m_bInitialising = true;

    CORVAApp* app = App();
    CORVAMonitor* monitor = GetMonitor();
    const int code = GetMaterialCode();
    monitor->LogFormat("Idx: %d, ", code);
    // These stay in force for the user-defined material when the settings keep no dimensions. The
    // local spacer also stays 0 for a library material, because the library branch does not set
    // it.
    float thickness = 2.0f;
    float edge = 1.5f;
    float spacer = 0.0f;
    float localSpacer = 0.0f;
    const KerbixMaterialLibrary library(app->m_MaterialTable);
    const float* values = nullptr;
    if (code != app->m_nUserDefinedMaterialCode && selection >= 0)
        values = library.Values(window->GetItemData(IdMaterial, selection));
    if (values) {
        std::copy(values, values + KerbixMaterialLibrary::ValueCount, app->m_fLibraryMaterial);
        monitor->LogFormat("%.2f, %.2f, %.2f, %.2f, %.2f, %.2f, %.2f, %.2f\n", values[0], values[1], values[2],
                           values[3], values[4], values[5], values[6], values[7]);
        thickness = values[0];
        edge = values[1];
        spacer = values[2];
    } else {
        // The user-defined material, and a selection the library does not
        // hold, take the user-defined values.
        monitor->Log("UserDefined Material\n");
        const CORVASettings& settings = app->m_Settings;
        if (settings.m_nStoreDimensions != 0) {
            thickness = settings.m_fDefThickness;
            edge = settings.m_fDefBorderThickness;
            spacer = settings.m_fDefSpacer;
            localSpacer = settings.m_fDefLocSpacer;
        }
    }
    window->SetItemText(IdThickness, NumericLocale::Format("%.3f", thickness));
    window->SetItemText(IdEdgeThickness, NumericLocale::Format("%.3f", edge));
    window->SetItemText(IdSpacer, NumericLocale::Format("%.3f", spacer));
    window->SetItemText(IdLocalSpacer, NumericLocale::Format("%.3f", localSpacer));

    m_bInitialising = wasInitialising;
    // While an order is being loaded the fields are filled but nothing is deleted: the objects in
    // the document belong to that material. A change by the user continues and discards them.
    if (wasInitialising)
        return;
    bool cylinders = false;
    if (m_pDoc) {
        std::vector<CORVAObject*> found;
        m_pDoc->GetObjects().CollectByName("ImpCyl", found);
        cylinders = !found.empty();
    }
    // Existing implant cylinders make the deletion start at stage 2 instead of 5, so more of the
    // work is computed again when the tray has implants.
    DeleteObjectsFromStage(cylinders ? 2 : 5);
    SetImplantPanelDefaults(code);
}

void CKerbixWizardDlg::OnChangeJobData()
{
    if (!m_bInitialising)
        m_bModified = true;
}

// Called by ShowStep after the design step is laid out. The list is rebuilt on each visit, so a
// text from an earlier visit cannot be put back.
void CKerbixWizardDlg::RememberDesignTexts()
{
    m_ShownDesignTexts.clear();
    for (const int id : {IdSpacer, IdThickness, IdLocalSpacer, IdEdgeThickness})
        m_ShownDesignTexts.emplace_back(id, GetControlText(id));
}

// Lists what a new computation of the tray would destroy and the user would have to do again by
// hand. An empty list means that nothing needs to be confirmed.
std::vector<std::string> CKerbixWizardDlg::WorkToDrop() const
{
    std::vector<std::string> lines;
    if (!m_pDoc)
        return lines;
    CORVADataStructure& objects = m_pDoc->GetObjects();
    std::vector<CORVAObject*> attachments;
    objects.CollectByName("Attachment", attachments);
    // Stops and other elements share the object name "Attachment" and differ in their status. With
    // 8 attachments, 3 of them stops, the list reads 3 stops and 5 attached elements.
    const auto stops = std::count_if(attachments.begin(), attachments.end(),
                                     [](const CORVAObject* a) { return a->GetStatus() == "GingivaStop"; });
    const auto elements = static_cast<long>(attachments.size()) - static_cast<long>(stops);
    CORVAApp* app = App();
    if (stops > 0)
        lines.push_back(
            StrPrintf(app->GetString(kDropStopsString, "gingiva stops: %d").c_str(), static_cast<int>(stops)));
    if (elements > 0)
        lines.push_back(StrPrintf(app->GetString(kDropElementsString, "attached elements: %d").c_str(),
                                  static_cast<int>(elements)));
    const auto* merged = dynamic_cast<const CObjTriMesh*>(objects.FindByName("MergedTray"));
    // The wizard remembers the id and the triangle count of the merged tray it built. A different
    // id means another object has taken its place; a different count means the mesh was edited,
    // for instance by a hole.
    if (merged && (merged->GetId() != m_nBuiltMergedTrayId || merged->GetNumTriangles() != m_nBuiltMergedTrayTriangles))
        lines.push_back(
            app->GetString(kDropTrayChangesString, "the holes, engravings and other changes of the finished tray"));
    return lines;
}

// Returns true at once when there is nothing to lose, so the user is asked only if hand-made work
// is affected. Any answer other than Yes counts as a refusal.
bool CKerbixWizardDlg::ConfirmDroppingWork()
{
    const std::vector<std::string> lines = WorkToDrop();
    if (lines.empty())
        return true;
    std::string list;
    for (const std::string& line : lines)
        list += "- " + line + "\n";
    // Drops the line break after the last entry, as the question's own text continues with one.
    // The list cannot be empty here because an empty set of lines has already returned.
    list.pop_back();
    const std::string question =
        StrPrintf(App()
                      ->GetString(kDropAttachmentsString,
                                  "This change computes the tray again and removes:\n%s\nDo you want to continue?")
                      .c_str(),
                  list.c_str());
    return orvena::platform::Ui().Message(question, orvena::platform::MsgButtons::YesNo) ==
           orvena::platform::MsgResult::Yes;
}

// Asks before a design value takes effect and, on refusal, puts back the text remembered when the
// step was shown. A field without a remembered text keeps what was typed. The caller must stop
// when this returns false.
bool CKerbixWizardDlg::ConfirmDroppingAttachments(int id)
{
    if (ConfirmDroppingWork())
        return true;
    const auto shown = std::find_if(m_ShownDesignTexts.begin(), m_ShownDesignTexts.end(),
                                    [id](const auto& entry) { return entry.first == id; });
    if (shown != m_ShownDesignTexts.end()) {
        // Putting the text back is no change of the user's.
        const bool wasInitialising = m_bInitialising;
        m_bInitialising = true;
        if (CToolWindow* window = GetWindow())
            window->SetItemText(id, shown->second);
        m_bInitialising = wasInitialising;
    }
    return false;
}

void CKerbixWizardDlg::OnChangeDesignValue(int id)
{
    // The flag is tested first so that a text set by the program neither asks the user nor deletes
    // anything.
    if (m_bInitialising || !ConfirmDroppingAttachments(id))
        return;
    DeleteObjectsFromStage(5);
}

// Works on every keystroke in the field and writes the value into the boundary curve, where the
// other design values merely discard later results. Without a curve there is nothing to write to
// and nothing is deleted.
void CKerbixWizardDlg::OnChangeEdgeThickness()
{
    if (m_bInitialising || !m_pDoc)
        return;
    if (!ConfirmDroppingAttachments(IdEdgeThickness))
        return;
    auto* contour = dynamic_cast<CObjPtCloud*>(m_pDoc->GetObjects().FindByName("TrayBoundaryCurve"));
    if (!contour)
        return;
    float value = 0.0f;
    const DesignValueBounds* bounds = FindDesignValueBounds(IdEdgeThickness);
    // The text must parse before the range is looked at, since value means nothing otherwise. Both
    // bounds themselves are accepted.
    if (!NumericLocale::ParseFloat(GetControlText(IdEdgeThickness), value) || value < bounds->minimumMm ||
        value > bounds->maximumMm) {
        // Half typed ("0" on the way to "0.8") or wrong: Next reads it again
        // and names the field.
        contour->SetObjectTag(EdgeThicknessPending);
        m_bEdgeThicknessRefused = true;
        DeleteObjectsFromStage(5);
        return;
    }
    m_bEdgeThicknessRefused = false;
    // The contour's points carry the edge thickness in the first component of their normal, and
    // the other two are zeroed. A thickness of 1.5 is stored as (1.5, 0, 0) at every point, so
    // these are not directions.
    for (CORVAPt& point : contour->m_vPoints) {
        point.nx = value;
        point.ny = 0.0f;
        point.nz = 0.0f;
    }
    contour->SetObjectTag(EdgeThicknessWritten);
    m_pDoc->UpdateAllViews(1);
    DeleteObjectsFromStage(5);
}

// ---- routing of the panels' controls ---------------------------------------------------------

void CKerbixWizardDlg::RoutePanelCommand(int id, int notifyCode)
{
    CToolWindow* window = GetWindow();
    if (!window)
        return;
    // Every kind of notification but a click is finished within this switch. The code after it can
    // therefore assume that a button, check box or radio button was pressed.
    switch (notifyCode) {
    case NotifyEditChange:
        // The range test relies on the ids from IdJobId to IdComment being consecutive and
        // belonging to the order data alone.
        if (id >= IdJobId && id <= IdComment)
            OnChangeJobData();
        else if (id == IdSpacer || id == IdThickness || id == IdLocalSpacer)
            OnChangeDesignValue(id);
        else if (id == IdEdgeThickness)
            OnChangeEdgeThickness();
        else if (id == 1970)
            OnChangeCapHeight();
        else if (id == 1905) {
            const std::string text = GetControlText(id);
            SendToTool(2, &text);
        }
        return;
    case NotifyKillFocus:
        if (id == 1970)
            OnKillFocusCapHeight();
        else if (id == 1971)
            OnKillFocusChannelHeight();
        else if (id == 1972)
            OnKillFocusPostDiameter();
        else if (id == 1990)
            OnKillFocusPostHeight();
        else
            OnKillFocusValueField(id);
        return;
    case NotifySelChange:
        switch (id) {
        case IdIndication:
            OnSelChangeIndication();
            break;
        case IdMaterial:
            OnSelChangeMaterial();
            break;
        case 1851:
        case 1872:
            // The list position travels in the command code itself: the third entry, position 2,
            // is sent as 1002. The offset of 1000 keeps these codes apart from the small ones used
            // for buttons.
            SendToTool(1000 + window->GetCurrentItem(id));
            break;
        case IdImplantSystem:
            OnSelChangeImplantSystem();
            break;
        case IdImplantType:
            OnSelChangeImplantType();
            break;
        case IdTrayKind:
            OnSelChangeImplantTray();
            break;
        case IdImplantLength:
            OnSelChangeImplantLength();
            break;
        case IdNotchType:
            SendToTool(9);
            break;
        default:
            break;
        }
        return;
    case NotifyClicked:
        break;
    default:
        return;
    }

    // Buttons, check boxes and radio buttons.
    const int modellingCodes[5][3] = {{kAdjustWax.add, kFinalize.add, 2},
                                      {kAdjustWax.remove, kFinalize.remove, 3},
                                      {kAdjustWax.smooth, kFinalize.smooth, 4},
                                      {kAdjustWax.left, kFinalize.left, 5},
                                      {kAdjustWax.right, kFinalize.right, 6}};
    // The first two columns hold the same function's button in the two modelling panels, the third
    // the command for the tool. The tool is asked for its state afterwards, because a command can
    // change its mode, values and undo buttons.
    for (const auto& entry : modellingCodes)
        if (id == entry[0] || id == entry[1]) {
            SendToTool(entry[2]);
            ShowModellingToolState();
            return;
        }
    if (Contains(kToolOkButtons, id)) {
        SendToTool(1);
        return;
    }
    if (Contains(kToolCancelButtons, id)) {
        SendToTool(-1);
        return;
    }
    switch (id) {
    case 1845:   // "Invert Selection"
        SendToTool(2);
        break;
    case 1827: {   // local edge thinning's OK takes the thickness along
        const std::string text = GetControlText(1805);
        SendToTool(1, &text);
        break;
    }
    case 1834:
    case 1935:
        // If a tool is running, the cancel goes to it. Otherwise the wizard itself is picking a
        // contour and leaves that mode. The comparison with this is needed because the wizard may
        // be the running element, and it must not send the message to itself.
        if (CORVAInteractionElement* running = RunningElement(); running && running != this)
            running->OnWizardMessage(-1, nullptr);
        else
            EndContourPickMode();
        break;
    case 1906:   // "Engraved:" goes into the engrave tool's own check box
        if (auto* tool = dynamic_cast<CInteractionDlg*>(RunningElement()); tool && tool != this && tool->GetWindow()) {
            // The state is copied first and the click reported second, because setting a check box
            // from code is not the same as a click; the tool's handler then finds the new state.
            tool->GetWindow()->SetCheck(1005, window->GetCheck(1906));
            tool->OnCommand(1005, NotifyClicked);
        }
        break;
    case 1959:
    case 1960:
        SendToTool(8);
        break;
    case 1961: {
        // The notch fields can be edited only while the notch is switched on. ShowOcclusalRimPanel
        // applies the same rule when it first fills the panel.
        const bool notch = window->GetCheck(1961) == 1;
        window->EnableControl(IdNotchType, notch);
        window->EnableControl(1957, notch);
        SendToTool(7);
        break;
    }
    case 1915:
    case 1916:
    case 1917:
        // Copies the whole group of three, not just the pressed button, so that the tool's buttons
        // also lose the old mark. The ids run in parallel: 1916 goes to 1034.
        if (auto* tool = dynamic_cast<CInteractionDlg*>(RunningElement()); tool && tool != this && tool->GetWindow())
            for (int k = 0; k < 3; ++k)
                tool->GetWindow()->SetCheck(1033 + k, window->GetCheck(1915 + k));
        break;
    default:
        OnSmallCommand(id);
        break;
    }
}

// Undoes the picking mode: the step's buttons work again, the picking controls disappear and the
// view leaves its interaction. Next is the exception, as it still needs a boundary curve.
void CKerbixWizardDlg::EndContourPickMode()
{
    CToolWindow* window = GetWindow();
    for (const int id : {IdBack, 1817, 1818, 1819, 1825})
        if (window)
            window->EnableControl(id, true);
    ShowControls({1868, 1834}, false);
    if (window && m_pDoc)
        window->EnableControl(IdNext, m_pDoc->GetObjects().FindByName("TrayBoundaryCurve") != nullptr);
    m_nContourPickMode = 0;
    App()->SetStatusText("", 1);
    pickMode = PickModeNone;
    if (m_pView)
        m_pView->EndInteractionMode(true);
}

void CKerbixWizardDlg::ShowControls(std::initializer_list<int> ids, bool show)
{
    for (const int id : ids)
        m_Controls.Show(id, show);
}

// ---- the running tool's sub-panels -----------------------------------------------------------

void CKerbixWizardDlg::ShowModellingToolState()
{
    // The cast does two jobs: it fails when no tool runs and when the running tool is of another
    // kind. In both cases the panel is left as it is.
    auto* tool = dynamic_cast<CORVAMeshModellingIIDlg*>(RunningElement());
    CToolWindow* window = GetWindow();
    if (!tool || !window)
        return;
    std::vector<std::string> texts;
    std::vector<int> values;
    tool->GetSettings(texts, values);
    // The entries are read by position below, so a shorter answer from the tool is ignored as a
    // whole instead of being shown in part.
    if (texts.size() < 4 || values.size() < 3)
        return;
    // Both panels belong to the same tool, and the step tells which one is on screen: step 3 has
    // the wax controls, any other step the final ones.
    const ModellingControls& set = m_nStep == 3 ? kAdjustWax : kFinalize;
    window->SetItemText(set.radius, texts[0]);
    window->SetItemText(set.depth, texts[1]);
    window->SetItemText(set.depthLabel, texts[2]);
    window->SetItemText(set.unitLabel, texts[3]);
    window->EnableControl(set.left, values[1] != 0);
    window->EnableControl(set.right, values[2] != 0);
    // Values 0 and 1 mean add and remove; everything else is shown as smooth. Exactly one of the
    // three buttons is therefore marked, whatever the tool reports.
    const int mode = values[0] == 0 ? 0 : (values[0] == 1 ? 1 : 2);
    window->SetCheck(set.add, mode == 0 ? 1 : 0);
    window->SetCheck(set.remove, mode == 1 ? 1 : 0);
    window->SetCheck(set.smooth, mode == 2 ? 1 : 0);
}

// Arranges the frame, the rows and the two buttons for a hole or retention area. The user-defined
// material gets the full panel at its template place. Other materials get a short frame without
// rows, since their fields are not offered for editing.
void CKerbixWizardDlg::PlaceAreaPanel(int group, const std::vector<int>& rows, int ok, int cancel)
{
    ShowControls({1881, 1882}, false);
    if (IsUserDefinedPanel()) {
        MoveControlToRect(group, SavedRect(group), true);
        m_Controls.Show(group, true);
        for (const int id : rows)
            m_Controls.Show(id, true);
        MoveControlToRect(ok, SavedRect(ok), true);
        MoveControlToRect(cancel, SavedRect(cancel), true);
    } else {
        // Only the frame with OK and Cancel in one row, at the drawing frame's place.
        MoveControlToRect(group, m_Controls.GetRect(1881), true);
        // Control 1882 is hidden by now but still supplies the row. OK and Cancel keep their left
        // and right edges and take its top and bottom, so they end up side by side at the same
        // height.
        const KerbixRect row = m_Controls.GetRect(1882);
        for (const int id : {ok, cancel}) {
            KerbixRect rect = m_Controls.GetRect(id);
            rect.top = row.top;
            rect.bottom = row.bottom;
            MoveControlToRect(id, rect, true);
        }
        m_Controls.Show(group, true);
    }
    ShowControls({ok, cancel}, true);
}

void CKerbixWizardDlg::ShowHoleAreaPanel(CCastRetentionAreaDlg& tool)
{
    std::vector<int> rows;
    // Collects the nine consecutive controls from 1894 to 1902. PlaceAreaPanel shows them only
    // with the user-defined material.
    for (int id = 1894; id <= 1902; ++id)
        rows.push_back(id);
    PlaceAreaPanel(1893, rows, IdHoleOk, IdHoleCancel);
    // With a catalogue material the fields are filled but stay hidden.
    SetPanelText(IdHoleDistance, tool.GetFieldText(kToolDistance));
    SetPanelText(IdHoleInnerDiameter, tool.GetFieldText(kToolDiameter));
    SetPanelText(IdHoleOuterDiameter, tool.GetFieldText(kToolOuterDiameter));
    m_Controls.SetFocus(0);
}

void CKerbixWizardDlg::ShowRetentionAreaPanel(CCastRetentionAreaDlg& tool)
{
    std::vector<int> rows = {IdRetentionDiameter, IdRetentionDistance, IdRetentionHeight};
    for (int id = 33727; id <= 33732; ++id)
        rows.push_back(id);
    // The panel is placed before the fields are filled from the tool's hidden window. The values
    // come from the tool and not from the wizard, so the panel starts with what the tool will
    // really use.
    PlaceAreaPanel(1887, rows, IdRetentionOk, IdRetentionCancel);
    SetPanelText(IdRetentionDistance, tool.GetFieldText(kToolDistance));
    SetPanelText(IdRetentionDiameter, tool.GetFieldText(kToolDiameter));
    SetPanelText(IdRetentionHeight, tool.GetFieldText(kToolHeight));
    m_Controls.SetFocus(0);
}

void CKerbixWizardDlg::ShowOcclusalRimPanel()
{
    CToolWindow* window = GetWindow();
    auto* tool = dynamic_cast<CInteractionDlg*>(RunningElement());
    // Null when no dialog tool is running, when the wizard itself is the running element, or when
    // the tool has no window. The panel is then not opened.
    const CToolWindow* toolWindow = tool && tool != this ? tool->GetWindow() : nullptr;
    if (!window || !toolWindow)
        return;
    ShowControls({1943, 1942}, false);
    // The occlusal rim tool's fields (template 727) and the panel's.
    const int texts[5][2] = {{1844, 1941}, {1845, 1950}, {1846, 1947}, {1848, 1953}, {1847, 1957}};
    // In each pair the first id belongs to the tool's window and the second to the wizard's panel.
    // The two number ranges overlap, so 1844 here is a text field of the tool and not the wizard's
    // Cancel button of that number.
    for (const auto& pair : texts)
        window->SetItemText(pair[1], toolWindow->GetItemText(pair[0]));
    const int checks[3][2] = {{1006, 1959}, {1007, 1960}, {1005, 1961}};
    for (const auto& pair : checks)
        window->SetCheck(pair[1], toolWindow->GetCheck(pair[0]));
    // Needs the notch list to offer the same entries in the same order as the tool's, because only
    // the position is copied.
    window->SetCurrentItem(IdNotchType, toolWindow->GetCurrentItem(1373));
    const bool notch = window->GetCheck(1961) == 1;
    window->EnableControl(1957, notch);
    window->EnableControl(IdNotchType, notch);
    m_Controls.Show(1941, true);
    for (int id = 1944; id <= 1965; ++id)
        m_Controls.Show(id, true);
    m_Controls.SetFocus(0);
}

// Decides by the code the panel was set up with, while IsUserDefinedMaterial reads the code in the
// order record.
bool CKerbixWizardDlg::IsUserDefinedPanel() const { return m_nPanelMaterialCode == App()->m_nUserDefinedMaterialCode; }

// ---- the implant panel and the locate-implant tool -------------------------------------------

CKerbixWizardDlg::ImplantParameters CKerbixWizardDlg::GetImplantParameters()
{
    ImplantParameters p;
    CToolWindow* window = GetWindow();
    // The wizard's list has the user-defined entry among the library's systems, but the tool
    // counts library systems alone. With that entry at position 2, position 1 stays 1, position 2
    // becomes -1 and position 3 becomes 2.
    p.indices[0] = m_nImplantSystem;
    if (m_nImplantSystem == m_nUserDefinedSystem)
        p.indices[0] = -1;
    else if (m_nUserDefinedSystem >= 0 && m_nImplantSystem > m_nUserDefinedSystem)
        p.indices[0] = m_nImplantSystem - 1;
    p.indices[1] = m_nImplantType;
    p.indices[2] = m_nTrayKind;
    p.indices[3] = m_nImplantLength;
    p.postDiameter = m_fPostDiameter;
    p.capHeight = m_fCapHeight;
    p.channelHeight = m_fChannelHeight;
    p.postHeight = m_fPostHeight;
    const bool userDefined = IsUserDefinedPanel();
    // With the user-defined material the first tray kind stands for a channel. Otherwise the
    // channel height field is the measure: SetImplantParameters enables it exactly when a channel
    // is present.
    if (userDefined)
        p.withChannel = window && window->GetCurrentItem(IdTrayKind) == 0 ? 1 : 0;
    else
        p.withChannel = window && window->IsControlEnabled(1971) ? 1 : 0;
    if (userDefined) {
        p.remainingHeight = p.capHeight;
        return p;
    }
    // An implant from the user-defined system has the height typed by the user, a library implant
    // the height read from the table.
    const float base = m_nImplantSystem == m_nUserDefinedSystem ? m_fPostHeight : m_fLibraryHeight;
    p.remainingHeight = base - p.capHeight;
    // The channel, the spacer and the tray's thickness take their part of the height as well. A
    // base of 12 with a cap of 3 leaves 9; a channel of 4, a spacer of 0.5 and a thickness of 2
    // reduce that to 2.5.
    if (p.withChannel == 1) {
        // Fields without a number subtract nothing.
        float spacer = 0.0f;
        float thickness = 0.0f;
        NumericLocale::ParseFloat(GetControlText(IdSpacer), spacer);
        NumericLocale::ParseFloat(GetControlText(IdThickness), thickness);
        p.remainingHeight -= p.channelHeight + spacer + thickness;
    }
    return p;
}

// The counterpart of GetImplantParameters: it takes the tool's values into the members and shows
// them in the panel. The lists depend on one another, so system, type, tray kind and length are
// filled in that order, each before its selection is set.
void CKerbixWizardDlg::SetImplantParameters(const ImplantParameters& p)
{
    CORVAApp* app = App();
    CToolWindow* window = GetWindow();
    if (!window)
        return;
    if (IsUserDefinedPanel()) {
        m_fPostDiameter = p.postDiameter;
        window->SetItemText(1972, FormatTwo(p.postDiameter));
        window->SetCurrentItem(IdTrayKind, p.withChannel == 1 ? 0 : 1);
        // With the user-defined material the remaining height and the cap height are the same
        // number, as GetImplantParameters returns them, so it goes into the cap height field.
        m_fCapHeight = p.remainingHeight;
        window->SetItemText(1970, FormatTwo(m_fCapHeight));
        m_bCapHeightInvalid = false;
        window->EnableControl(IdImplantLength, false);
        ShowControls({IdImplantLength, 1985}, true);
    } else {
        int32_t choice[4] = {p.indices[0], p.indices[1], p.indices[2], p.indices[3]};
        LogImplantChoice(choice);
        const KerbixImplantLibrary library(app->m_ImplantTable);
        // The tool's system index counts library systems; the list has the
        // user-defined entry among them.
        int system = choice[0];
        // Reverses the shift made in GetImplantParameters. With the user-defined entry at position
        // 2, the tool's system 1 stays 1 and its system 2 becomes position 3.
        if (p.indices[0] >= 0 && m_nUserDefinedSystem >= 0 && system >= m_nUserDefinedSystem)
            system += 1;
        m_nImplantSystem = system;
        m_nImplantType = choice[1];
        m_nTrayKind = choice[2];
        m_nImplantLength = choice[3];
        window->SetCurrentItem(IdImplantSystem, system);
        m_fChannelHeight = p.channelHeight;
        if (system == m_nUserDefinedSystem) {
            window->ResetContent(IdImplantType);
            window->EnableControl(IdImplantType, false);
            window->ResetContent(IdTrayKind);
            window->AddItem(IdTrayKind, app->GetString(kOpenString, "Open"), -1);
            window->AddItem(IdTrayKind, app->GetString(kClosedString, "Closed"), -1);
            window->SetCurrentItem(IdTrayKind, m_nTrayKind);
            ShowControls({IdImplantLength, 1985}, false);
            ShowControls({1991, 1992, 1990}, true);
        } else {
            window->EnableControl(IdImplantType, true);
            ShowControls({IdImplantLength, 1985}, true);
            ShowControls({1991, 1992, 1990}, false);
            FillImplantList(IdImplantType, system);
            window->SetCurrentItem(IdImplantType, m_nImplantType);
            // The tool's index is checked against the freshly filled list before its item data is
            // read. A type that is not in the list gives -1 as the entry for the tray kinds.
            const int type = m_nImplantType >= 0 && m_nImplantType < window->GetItemCount(IdImplantType)
                                 ? window->GetItemData(IdImplantType, m_nImplantType)
                                 : -1;
            FillTrayKinds(type);
            window->SetCurrentItem(IdTrayKind, m_nTrayKind);
        }
        const bool channel = p.withChannel == 1;
        // Without a channel the field is emptied and disabled along with 1979 and 1980. A 0.00
        // would look like a height that had been entered.
        window->SetItemText(1971, channel ? FormatTwo(p.channelHeight) : std::string());
        for (const int id : {1971, 1979, 1980})
            window->EnableControl(id, channel);
        if (system == m_nUserDefinedSystem) {
            m_fPostHeight = p.postHeight;
            window->SetItemText(1990, FormatTwo(p.postHeight));
        } else if (library.SystemCount() > 0) {
            const int tray = m_nTrayKind >= 0 && m_nTrayKind < window->GetItemCount(IdTrayKind)
                                 ? window->GetItemData(IdTrayKind, m_nTrayKind)
                                 : -1;
            FillImplantList(IdImplantLength, tray);
            window->SetCurrentItem(IdImplantLength, m_nImplantLength);
            if (m_nImplantLength >= 0 && m_nImplantLength < window->GetItemCount(IdImplantLength)) {
                float diameter = 0.0f;
                // The call is made for the library height, which GetImplantParameters later starts
                // from. The diameter it also delivers is not used, as the post diameter comes from
                // the tool.
                library.LengthValues(window->GetItemData(IdImplantLength, m_nImplantLength), diameter,
                                     m_fLibraryHeight);
            }
        }
        m_fPostDiameter = p.postDiameter;
        window->SetItemText(1972, FormatTwo(p.postDiameter));
        m_fCapHeight = p.capHeight;
        window->SetItemText(1970, FormatTwo(p.capHeight));
        m_bCapHeightInvalid = false;
    }
    ShowControls({1975, 1976, 1977, 1978, 1979, 1980, 1981, 1982, 1983, 1984, 1968, 1967, 1988, 1970, 1971, 1972, 1973,
                  1974, 1987},
                 true);
    window->EnableControl(1973, true);
    m_Controls.Redraw(0);
}

// Changes the diameter by one step and returns 0, or returns -1 if the value lies outside the
// range and the step would lead further away.
int CKerbixWizardDlg::StepPostDiameter(float delta)
{
    constexpr float low = 2.0f;
    constexpr float high = 10.0f;
    float& v = m_fPostDiameter;
    if ((v < low && delta < 0.0f) || (v > high && delta > 0.0f))
        return -1;
    // The result is held between 2 and 10, so 9.8 plus 0.5 gives 10. A typed 12 reduced by 0.5
    // also lands on 10, since 11.5 is still too large.
    v = std::clamp(v + delta, low, high);
    SetPanelText(1972, FormatTwo(v));
    m_Controls.Redraw(1972);
    return 0;
}

// Steps whichever height the user may set: the cap height with the user-defined material, the post
// height for the user-defined implant system. The limits are 0.5 to 20 and work as in
// StepPostDiameter.
int CKerbixWizardDlg::StepImplantHeight(float delta)
{
    constexpr float low = 0.5f;
    constexpr float high = 20.0f;
    int id = 0;
    float* value = nullptr;
    if (IsUserDefinedPanel()) {
        id = 1970;
        value = &m_fCapHeight;
    } else if (m_nImplantSystem == m_nUserDefinedSystem) {
        id = 1990;
        value = &m_fPostHeight;
    } else {
        return -1;   // library implants have a fixed height
    }
    // The reference points at the member chosen above, so the change takes effect in m_fCapHeight
    // or m_fPostHeight directly and the matching field is rewritten from it.
    float& v = *value;
    if ((v < low && delta < 0.0f) || (v > high && delta > 0.0f))
        return -1;
    v = std::clamp(v + delta, low, high);
    SetPanelText(id, FormatTwo(v));
    m_Controls.Redraw(id);
    return 0;
}

void CKerbixWizardDlg::FillTrayKinds(int typeEntry)
{
    CToolWindow* window = GetWindow();
    if (!window)
        return;
    window->ResetContent(IdTrayKind);
    const KerbixImplantLibrary library(App()->m_ImplantTable);
    int first = 0;
    int count = 0;
    // An entry without children leaves the list empty, since the old content has already been
    // removed.
    if (!library.Children(typeEntry, first, count))
        return;
    const std::string open = App()->GetString(kOpenString, "Open");
    const std::string closed = App()->GetString(kClosedString, "Closed");
    // The list shows the translated words while the item data keeps the library's entry number,
    // which is needed later to find the lengths. Several kinds can carry the same word and still
    // be told apart.
    for (int i = 0; i < count; ++i)
        window->AddItem(IdTrayKind, IsOpenTrayName(library.Name(first + i), false) ? open : closed, first + i);
}

// Lists the children of one library entry, which serves for the types of a system as well as the
// lengths of a tray kind. Each item carries its own entry number for the next level down.
void CKerbixWizardDlg::FillImplantList(int id, int entry)
{
    CToolWindow* window = GetWindow();
    if (!window)
        return;
    window->ResetContent(id);
    const KerbixImplantLibrary library(App()->m_ImplantTable);
    int first = 0;
    int count = 0;
    if (library.Children(entry, first, count))
        for (int i = 0; i < count; ++i)
            window->AddItem(id, library.Name(first + i), first + i);
}

// Compares without regard to case or surrounding white space, so " Offen " counts as open. The
// English word is accepted only on request, and a blank name is not open.
bool CKerbixWizardDlg::IsOpenTrayName(const std::string& name, bool acceptEnglish)
{
    std::string text;
    for (const char c : name)
        text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return false;
    // The length comes from the last character that is not white space. For " offen " the first
    // lies at 1 and the last at 5, which makes 5 characters. The earlier test for npos guarantees
    // that both exist.
    text = text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
    return text == "offen" || (acceptEnglish && text == "open");
}
