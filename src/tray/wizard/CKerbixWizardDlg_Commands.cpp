// The tray wizard's step commands: the buttons of steps 1 to 8. Every tool
// command is one row of data (stage cleared, groups hidden and shown, buttons
// disabled, tool with its template, objects and presets, values copied into
// the panel) run by one opener; the picks of step 4 switch the wizard itself
// into a picking mode; import and export run inside the click.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "analysis/curves/CPreplineDlg.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "document/CCastIO.h"
#include "document/CORVAExportData.h"
#include "modelling/CORVAMeshModellingIIDlg.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/Services.h"
#include "tray/wizard/CCastInsertionDirDlg.h"
#include "tray/wizard/CKerbixAddHoleDlg.h"
#include "tray/wizard/CKerbixAlterBorderDlg.h"
#include "tray/wizard/CKerbixAttachHandleDlg.h"
#include "tray/wizard/CKerbixEngraveDlg.h"
#include "tray/wizard/CKerbixLocateImplantDlg.h"
#include "tray/wizard/CKerbixMeshSelectionDlg.h"
#include "tray/wizard/CKerbixWizardDlg.h"

namespace {

constexpr int kImportTitleString = 185;
constexpr int kUnableToLoadString = 258;
constexpr int kFoldPickString = 396;
constexpr int kPlanePickString = 426;
constexpr int kExportFlawsString = 61210;
constexpr int kExportAnywayString = 61218;
constexpr int kExportNoShowsPlacesString = 61362;
constexpr const char* kExportNoShowsPlacesText = "No: nothing is written, and the view shows the places.";
constexpr int kExportedString = 61243;
// The brush radius the finishing tool starts with (its own default is 5).
constexpr float kFinalizeRadius = 3.0f;

}   // namespace

// Which tool a command opens.
enum class CommandTool {
    InsertionDirection,
    MeshSelection,
    AttachHandle,
    Modelling,
    LocateImplant,
    Curve,
    AlterBorder,
    AddHole,
    Engrave,
};

// What a command does beyond the common steps of the opener.
enum class CommandExtra {
    None,
    UncheckInvert,
    StoreViewpoint,
    ImplantPanel,
    ContourCurve,
    LocalAreaCurve,
    EdgeThinningPlace,
    HolesByMaterial,
    HolesUserDefined,
    FinalizeRadius,
};

// A tool control copied into a panel control after the tool's window exists.
struct PanelMirror {
    enum Kind { Text, Check, List };
    int toolControl;
    int panelControl;
    Kind kind;
};

struct CKerbixWizardDlg::StepCommand {
    int button;
    int step;
    // Stage cleared first (0: none).
    int stage;
    // Controls of other groups at the same place.
    std::vector<int> hidden;
    std::vector<int> shown;
    // The group box captioned with the button's text (0: none).
    int captionGroup;
    // Disabled besides Back and Next.
    std::vector<int> disabled;
    CommandTool tool;
    int templateId;
    // The tool's objects by name, in order; the command does nothing while one is missing.
    std::vector<const char*> objects;
    // Tool mode, or the curve type of the curve tool.
    int mode;
    // The curve tool may end its stroke as an open curve.
    bool openCurve;
    std::vector<PanelMirror> mirrors;
    // The panel's OK disabled until the tool has something to accept (0: none).
    int disabledOk;
    CommandExtra extra;
};

namespace {

using Command = CKerbixWizardDlg::StepCommand;
using M = PanelMirror;

std::vector<int> Range(int first, int last, std::vector<int> more = {})
{
    std::vector<int> ids;
    for (int id = first; id <= last; ++id)
        ids.push_back(id);
    ids.insert(ids.end(), more.begin(), more.end());
    return ids;
}

// The tool commands; the step-3 and step-4, step-6 and step-7 rows share
// their step's disabled buttons and hidden delete groups.
const std::vector<Command>& CommandTable()
{
    const std::vector<int> blockOut = {1822, 1823, 1824, 1966};
    const std::vector<int> implantDelete = {1993, 1989, 1994};
    const std::vector<int> contour = {1817, 1818, 1819, 1825};
    const std::vector<int> contourDelete = {1938, 1937, 1940};
    const std::vector<int> attachment = {1828, 1841, 1829};
    const std::vector<int> attachmentDelete = {33722, 1880, 1939};
    const std::vector<int> modify = {1830, 1831, 1832, 1833, 1835, 1840};
    // clang-format off
    static const std::vector<Command> table = {
        // button, step, stage, hidden, shown, caption group, disabled,
        // tool, template, objects, mode, open curve, mirrors, OK disabled, extra
        {1820, 2, 2, {}, {1695, 1843, 1844}, 0, {1820},
         CommandTool::InsertionDirection, CInteractionDlg::EmptyTemplate, {}, 0, false,
         {}, 0, CommandExtra::StoreViewpoint},
        {1822, 3, 3, implantDelete, {1847, 1845, 1821, 1848}, 0, blockOut,
         CommandTool::MeshSelection, CInteractionDlg::EmptyTemplate, {"MatModel", "WaxModel"}, 0, false,
         {}, 0, CommandExtra::UncheckInvert},
        {1824, 3, 3, implantDelete, {1849, 1850, 1851, 1852, 1853}, 0, blockOut,
         CommandTool::AttachHandle, 651, {"WaxModel"}, CKerbixAttachHandleDlg::ModeWaxGeometry, false,
         {{1373, 1851, M::List}}, 1852, CommandExtra::None},
        {1823, 3, 3, implantDelete, Range(1854, 1867), 0, blockOut,
         CommandTool::Modelling, CORVAMeshModellingIIDlg::TemplateId, {"WaxModel"}, 0, false,
         {}, 0, CommandExtra::None},
        {1966, 3, 0, implantDelete, Range(1975, 1985, {1968, 1967, 1988, 1969, 1970, 1971, 1972, 1973, 1974, 1987}), 0, blockOut,
         CommandTool::LocateImplant, CInteractionDlg::EmptyTemplate, {"MatModel"}, 0, false,
         {}, 1973, CommandExtra::ImplantPanel},
        {1817, 4, 4, contourDelete, {1934, 1935, 1936}, 1934, contour,
         CommandTool::Curve, CPreplineDlg::TemplateId, {"WorkModel"}, 15, false,
         {}, 0, CommandExtra::ContourCurve},
        {1818, 4, 4, contourDelete, {1934, 1935, 1936}, 1934, contour,
         CommandTool::Curve, CPreplineDlg::TemplateId, {"WorkModel"}, 16, false,
         {}, 0, CommandExtra::LocalAreaCurve},
        {1826, 5, 0, {}, {1777, 1778, 1779, 1805, 1869, 1827}, 0, Range(1767, 1776, {1798, 1799, 1804, 1800, 1826}),
         CommandTool::AlterBorder, 652, {}, 0, false,
         {{1804, 1805, M::Text}}, 1827, CommandExtra::EdgeThinningPlace},
        {1828, 6, 6, attachmentDelete, Range(1870, 1874), 0, attachment,
         CommandTool::AttachHandle, 651, {"InitialTray"}, CKerbixAttachHandleDlg::ModeAttachment, false,
         {{1373, 1872, M::List}}, 1873, CommandExtra::None},
        {1841, 6, 6, attachmentDelete, {1943, 1942}, 1943, attachment,
         CommandTool::Curve, CPreplineDlg::TemplateId, {"InitialTray"}, 19, true,
         {}, 0, CommandExtra::None},
        {1829, 6, 6, attachmentDelete, Range(1875, 1879), 0, attachment,
         CommandTool::AddHole, 495, {"WorkModel"}, CKerbixAddHoleDlg::ModeGingivaStops, false,
         {{1565, 1878, M::Text}}, 0, CommandExtra::None},
        {1830, 7, 0, {}, {}, 0, modify,
         CommandTool::AddHole, 495, {"MergedTray"}, CKerbixAddHoleDlg::ModeHoles, false,
         {{1565, 1884, M::Text}, {1487, 1885, M::Text}}, 0, CommandExtra::HolesByMaterial},
        {1840, 7, 0, {}, {}, 0, modify,
         CommandTool::AddHole, 495, {"MergedTray"}, CKerbixAddHoleDlg::ModeImplantHole, false,
         {{1565, 1884, M::Text}, {1487, 1885, M::Text}}, 0, CommandExtra::HolesUserDefined},
        {1831, 7, 0, {}, {1881, 1882}, 1881, modify,
         CommandTool::Curve, CPreplineDlg::TemplateId, {"MergedTray"}, 18, false,
         {}, 0, CommandExtra::None},
        {1832, 7, 0, {}, {1881, 1882}, 1881, modify,
         CommandTool::Curve, CPreplineDlg::TemplateId, {"MergedTray"}, 17, false,
         {}, 0, CommandExtra::None},
        {1833, 7, 0, {}, {1904, 33733, 33734, 1905, 1906, 1907, 1908}, 0, modify,
         CommandTool::Engrave, 654, {}, 0, false,
         {{1827, 1905, M::Text}, {1005, 1906, M::Check}}, 1907, CommandExtra::None},
        {1837, 8, 0, {}, Range(1920, 1930, {1665, 1838, 1839}), 0, {1836, 1837},
         CommandTool::Modelling, CORVAMeshModellingIIDlg::TemplateId, {"MergedTray"}, 0, false,
         {}, 0, CommandExtra::FinalizeRadius},
    };
    // clang-format on
    return table;
}

const Command* FindCommand(int button)
{
    for (const Command& command : CommandTable())
        if (command.button == button)
            return &command;
    return nullptr;
}

}   // namespace

// ---- dispatch -------------------------------------------------------------------------------------

bool CKerbixWizardDlg::RunStepCommand(int id)
{
    switch (id) {
    case 1795:
        OnImportModel();
        return true;
    case 1819:
        OnDefineVestibularFold();
        return true;
    case 1825:
        OnDefineOcclusalPlane();
        return true;
    case 1835:
        OnAddBeading();
        return true;
    case 1836:
        OnExportObject();
        return true;
    case IdShowFlaws:
        ShowNextFlawPlace();
        return true;
    default:
        break;
    }
    const Command* command = FindCommand(id);
    if (!command)
        return false;
    RunCommand(*command);
    return true;
}

void CKerbixWizardDlg::OnManualAxis() { RunStepCommand(1820); }
void CKerbixWizardDlg::OnManualBlockOut() { RunStepCommand(1822); }
void CKerbixWizardDlg::OnAddWaxGeometry() { RunStepCommand(1824); }
void CKerbixWizardDlg::OnAdjustWax() { RunStepCommand(1823); }
void CKerbixWizardDlg::OnLocateImplant() { RunStepCommand(1966); }
void CKerbixWizardDlg::OnDefineContour() { RunStepCommand(1817); }
void CKerbixWizardDlg::OnDefineLocalArea() { RunStepCommand(1818); }
void CKerbixWizardDlg::OnLocalEdgeThinning() { RunStepCommand(1826); }
void CKerbixWizardDlg::OnAttachElements() { RunStepCommand(1828); }
void CKerbixWizardDlg::OnAttachOcclusalRim() { RunStepCommand(1841); }
void CKerbixWizardDlg::OnAddGingivaStops() { RunStepCommand(1829); }
void CKerbixWizardDlg::OnAddHoles() { RunStepCommand(1830); }
void CKerbixWizardDlg::OnAddImplantHole() { RunStepCommand(1840); }
void CKerbixWizardDlg::OnAddHoleArea() { RunStepCommand(1831); }
void CKerbixWizardDlg::OnAddRetentionArea() { RunStepCommand(1832); }
void CKerbixWizardDlg::OnAddEngraving() { RunStepCommand(1833); }
void CKerbixWizardDlg::OnFinalizeObject() { RunStepCommand(1837); }

// No command opens the alter beading tool.
void CKerbixWizardDlg::OnAddBeading() {}

// ---- the generic opener ---------------------------------------------------------------------------

void CKerbixWizardDlg::RunCommand(const StepCommand& command, CORVAObject* edited)
{
    CToolWindow* window = GetWindow();
    if (!m_pDoc || !window)
        return;
    // The step order makes the objects exist; a command reached without them
    // leaves the step as it is rather than open a tool on nothing.
    std::vector<CORVAObject*> objects;
    for (const char* name : command.objects) {
        CORVAObject* object = m_pDoc->GetObjects().FindByName(name);
        if (!object)
            return;
        objects.push_back(object);
    }

    CORVAApp* app = App();
    if (command.extra == CommandExtra::StoreViewpoint) {
        app->m_bAxesTriad = 0;
        if (m_pView) {
            m_pView->MakeCurrent();
            m_pView->GetOpenGL().GetViewpoint(m_StoredViewpoint);
        }
    }
    if (command.extra == CommandExtra::ContourCurve) {
        // Only one contour: the old one leaves the document while the tool
        // draws the next, and comes back if the tool ends without one.
        if (CORVAObject* old = m_pDoc->GetObjects().FindByName("TrayBoundaryCurve")) {
            if (m_pHighlighted == old)
                m_pHighlighted = nullptr;
            m_pReplacedContour.reset(m_pDoc->GetObjects().RemoveById(old->GetId()));
            m_nCurveCount = std::max(0, m_nCurveCount - 1);
            m_ContourEditor.Attach(nullptr, nullptr, 0);
            if (m_nSelectedCurve == -1)
                m_nSelectedCurve = NoCurveSelected;
        }
    }
    // 1. No row clears the stage its own objects belong to, so the list stays valid.
    if (command.stage > 0)
        DeleteObjectsFromStage(command.stage);
    // 2. and 3. The groups.
    for (const int id : command.hidden)
        m_Controls.Show(id, false);
    for (const int id : command.shown)
        m_Controls.Show(id, true);
    if (command.captionGroup != 0)
        SetPanelText(command.captionGroup, window->GetItemText(command.button));
    switch (command.extra) {
    case CommandExtra::EdgeThinningPlace:
        for (const int id : command.shown)
            MoveControlToRect(id, SavedRect(id).Offset(0, m_nEdgeThinningShift), true);
        break;
    case CommandExtra::HolesByMaterial:
        PlaceHolesGroup(IsUserDefinedMaterial());
        break;
    case CommandExtra::HolesUserDefined:
        PlaceHolesGroup(true);
        break;
    case CommandExtra::ImplantPanel:
        ApplyImplantLengthRule();
        break;
    case CommandExtra::UncheckInvert:
        window->SetCheck(1845, 0);
        break;
    case CommandExtra::ContourCurve:
    case CommandExtra::LocalAreaCurve: {
        const CObjTriMesh* model = dynamic_cast<CObjTriMesh*>(objects.front());
        const bool offered = model && model->m_bVertexColors && !app->m_bIgnoreColors;
        window->SetCheck(1936, offered && command.extra == CommandExtra::ContourCurve ? 0 : 1);
        window->EnableControl(1936, offered);
        for (const char* name : {"OccPlane", "OccPlaneDir", "FoldPoint"})
            if (CORVAObject* object = m_pDoc->GetObjects().FindByName(name))
                object->SetVisible(0);
        break;
    }
    default:
        break;
    }
    // 4. The step's buttons.
    for (const int id : command.disabled)
        window->EnableControl(id, false);
    window->EnableControl(IdBack, false);
    window->EnableControl(IdNext, false);
    // 5. to 7. The tool; one that ended at once has heard its end already.
    if (command.tool == CommandTool::LocateImplant)
        m_bImplantPlacement = true;
    CInteractionDlg* tool = OpenCommandTool(command, objects, edited);
    if (tool && !tool->IsWindowDestroyed()) {
        MirrorToolValues(command, *tool);
        if (command.tool == CommandTool::Modelling)
            ShowModellingToolState();
    }
    // 8. Keys go to the wizard's key handling.
    m_Controls.SetFocus(0);
}

CInteractionDlg* CKerbixWizardDlg::OpenCommandTool(const StepCommand& command, const std::vector<CORVAObject*>& objects,
                                                   CORVAObject* edited)
{
    switch (command.tool) {
    case CommandTool::InsertionDirection:
        return CCastInsertionDirDlg::Open(this);
    case CommandTool::MeshSelection:
        return CKerbixMeshSelectionDlg::Open(this, objects[0], objects[1]);
    case CommandTool::LocateImplant:
        return CKerbixLocateImplantDlg::Open(*this, dynamic_cast<CObjTriMesh*>(objects[0]), edited);
    case CommandTool::AttachHandle:
        return CKerbixAttachHandleDlg::Open(this, command.mode, objects[0]);
    case CommandTool::AlterBorder:
        return CKerbixAlterBorderDlg::Open(this);
    case CommandTool::AddHole:
        return CKerbixAddHoleDlg::Open(this, dynamic_cast<CObjTriMesh*>(objects[0]), nullptr,
                                       static_cast<CKerbixAddHoleDlg::Mode>(command.mode));
    case CommandTool::Engrave:
        return CKerbixEngraveDlg::Open(this);
    case CommandTool::Modelling: {
        auto* tool = new CORVAMeshModellingIIDlg;
        tool->m_pModelledObject = objects[0];
        tool->parentTool = this;
        if (command.extra == CommandExtra::FinalizeRadius)
            tool->m_fRadius = kFinalizeRadius;
        tool->Create(command.templateId);
        return tool;
    }
    case CommandTool::Curve: {
        auto* tool = new CPreplineDlg;
        tool->SetCurveType(command.mode);
        if (command.openCurve)
            tool->m_bOpenAllowed = 1;
        tool->m_bFollowRotationCenter = 0;
        tool->parentTool = this;
        tool->SetObjectList(objects);
        tool->Create(command.templateId);
        return tool;
    }
    default:
        return nullptr;
    }
}

void CKerbixWizardDlg::MirrorToolValues(const StepCommand& command, CInteractionDlg& tool)
{
    CToolWindow* window = GetWindow();
    const CToolWindow* source = tool.GetWindow();
    if (!window || !source)
        return;
    for (const PanelMirror& mirror : command.mirrors) {
        switch (mirror.kind) {
        case PanelMirror::Text:
            SetPanelText(mirror.panelControl, source->GetItemText(mirror.toolControl));
            break;
        case PanelMirror::Check:
            window->SetCheck(mirror.panelControl, source->GetCheck(mirror.toolControl));
            break;
        case PanelMirror::List: {
            window->ResetContent(mirror.panelControl);
            const int count = source->GetItemCount(mirror.toolControl);
            for (int i = 0; i < count; ++i)
                window->AddItem(mirror.panelControl, source->GetItemString(mirror.toolControl, i),
                                source->GetItemData(mirror.toolControl, i));
            window->SetCurrentItem(mirror.panelControl, source->GetCurrentItem(mirror.toolControl));
            break;
        }
        }
    }
    if (command.disabledOk != 0)
        window->EnableControl(command.disabledOk, false);
    // Nothing is placed yet that "X" could drop.
    if (command.extra == CommandExtra::ImplantPanel)
        window->EnableControl(1987, false);
}

void CKerbixWizardDlg::PlaceHolesGroup(bool userDefinedLayout)
{
    if (userDefinedLayout) {
        MoveControlToRect(1883, SavedRect(1883), true);
        MoveControlToRect(1886, SavedRect(1886), true);
        ShowControls({1883, 33723, 33724, 33725, 33726, 1884, 1885}, true);
    } else {
        // The diameters come from the material: only the frame and its OK,
        // at the place of the "Define Stuff" frame.
        MoveControlToRect(1883, m_Controls.GetRect(1881), true);
        MoveControlToRect(1886, m_Controls.GetRect(1882), true);
        m_Controls.Show(1883, true);
    }
    m_Controls.Show(1886, true);
}

void CKerbixWizardDlg::ApplyImplantLengthRule()
{
    // With the user-defined indication the length row stays and the post
    // height row stays hidden.
    if (m_nPanelMaterialCode == App()->m_nUserDefinedMaterialCode) {
        ShowControls({1991, 1992, 1990}, false);
        return;
    }
    const bool userSystem = m_nImplantSystem == m_nUserDefinedSystem;
    ShowControls({IdImplantLength, 1985}, !userSystem);
    ShowControls({1991, 1992, 1990}, userSystem);
}

// ---- reopening an implant -----------------------------------------------------------------------

void CKerbixWizardDlg::EditImplant(CORVAObject* cylinder)
{
    const Command* locate = FindCommand(1966);
    if (!cylinder || !locate)
        return;
    // As "Locate Implant", but the tool fills the panel from the implant and
    // "X" may drop it at once.
    Command edit = *locate;
    edit.shown.clear();
    edit.disabledOk = 0;
    edit.extra = CommandExtra::None;
    RunCommand(edit, cylinder);
    if (CORVAInteractionElement* running = RunningElement(); running && running != this)
        EnablePanelControl(1987, true);
}

// ---- step 4: the wizard's own picks -----------------------------------------------------------------

void CKerbixWizardDlg::StartContourPick(int mode, int statusString, const char* statusText)
{
    CToolWindow* window = GetWindow();
    CORVAObject* model = m_pDoc ? m_pDoc->GetObjects().FindByName("WorkModel") : nullptr;
    if (!window || !model)
        return;
    ShowControls({1938, 1937, 1940}, false);
    ShowControls({1868, 1834}, true);
    SetPanelText(1868, window->GetItemText(mode == 1 ? 1819 : 1825));
    for (const int id : {1817, 1818, 1819, 1825, IdBack, IdNext})
        window->EnableControl(id, false);
    SetObjectList({model});
    m_nContourPickMode = mode;
    pickMode = PickModeObjects;
    if (m_pView)
        m_pView->SetInteractionMode(2);
    CORVAApp* app = App();
    app->SetStatusText(app->GetString(statusString, statusText), 1);
    m_bModified = true;
    m_pDoc->UpdateAllViews(1);
    m_Controls.SetFocus(0);
}

void CKerbixWizardDlg::OnDefineVestibularFold()
{
    if (!m_pDoc || !m_pDoc->GetObjects().FindByName("WorkModel"))
        return;
    DeleteNamed("FoldPoint");
    StartContourPick(1, kFoldPickString, "LMB to pick vestibular fold, ESC to abort");
}

void CKerbixWizardDlg::OnDefineOcclusalPlane()
{
    if (!m_pDoc || !m_pDoc->GetObjects().FindByName("WorkModel"))
        return;
    DeleteNamed("OccPlane");
    DeleteNamed("OccPlaneDir");
    m_PickedPoints.Clear();
    StartContourPick(2, kPlanePickString, "LMB to pick 3 points of occlusal plane, ESC to abort");
}

// ---- check box 1936 for the curve tool --------------------------------------------------------------

int CKerbixWizardDlg::GetIgnoreColorMarking() const
{
    const CToolWindow* window = GetWindow();
    return window ? (window->GetCheck(1936) == 1 ? 1 : 0) : -1;
}

void CKerbixWizardDlg::DisableIgnoreColorMarking() { EnablePanelControl(1936, false); }

// ---- step 6 without the panel --------------------------------------------------------------------

void CKerbixWizardDlg::AttachElementsWithoutPanel()
{
    CORVAObject* tray = m_pDoc ? m_pDoc->GetObjects().FindByName("InitialTray") : nullptr;
    CToolWindow* window = GetWindow();
    if (!tray || !window)
        return;
    DeleteObjectsFromStage(6);
    window->ShowWindow(false);
    m_bHiddenForTool = true;
    CKerbixAttachHandleDlg* tool = CKerbixAttachHandleDlg::Open(this, CKerbixAttachHandleDlg::ModeAttachment, tray);
    if (tool && !tool->IsWindowDestroyed())
        tool->ShowWindow();
}

// ---- import and export ---------------------------------------------------------------------------

void CKerbixWizardDlg::OnImportModel()
{
    if (!m_pDoc)
        return;
    CORVAApp* app = App();
    std::string path;
    std::string fileTitle;
    CCastIO io;
    if (!io.SelectScanFile(app->GetString(kImportTitleString, "Import Working Model"), path, fileTitle,
                           m_bOpenedAtStartUp))
        return;
    // The file is read before anything is deleted, so that a file that cannot
    // be read leaves the model and everything derived from it in place.
    auto mesh = std::make_unique<CObjTriMesh>();
    if (io.ImportScan(path, *mesh, true) < 0) {
        app->SetProgress(0);
        orvena::platform::Ui().Message(
            StrPrintf(app->GetString(kUnableToLoadString, "Unable to load %s!").c_str(), path.c_str()) + "\n" +
            io.GetLastError());
        return;
    }
    DeleteObjectsFromStage(1);
    CObjTriMesh* model = mesh.release();
    m_pDoc->AddObject(nullptr, model, 1);
    model->SetName("ImportedModel");
    model->SetStatus("Imported");
    EnablePanelControl(IdNext, true);
    app->SetProgress(0);
    m_pDoc->UpdateAllViews(0);
}

void CKerbixWizardDlg::OnExportObject()
{
    auto* tray = m_pDoc ? dynamic_cast<CObjTriMesh*>(m_pDoc->GetObjects().FindByName("MergedTray")) : nullptr;
    if (!tray)
        return;
    CORVAApp* app = App();
    // A flawed tray is written only when the technician wants it so. How
    // many holes the modification tools cut is not known here: the handles
    // were judged when the tray was merged.
    constexpr TrayFlawChecks checks = AllTrayChecks & ~TrayCheck(TrayFlawKind::Handles);
    const TrayFlaws flaws = InspectTrayOnce(*tray, 0, checks);
    if (!flaws.Clean()) {
        // "Show Flaws" on the panel goes to what the export finds: the tray
        // may have changed since it was merged. The handles keep the places
        // the merge gave them.
        TrayFlaws shown = flaws;
        if (const auto* merged = dynamic_cast<const CObjPtCloud*>(m_pDoc->GetObjects().FindByName("MergedTrayFlaws")))
            for (const CORVAPt& p : merged->m_vPoints)
                if (p.tag == static_cast<int>(TrayFlawKind::Handles))
                    shown.Get(TrayFlawKind::Handles).points.push_back({p.x, p.y, p.z});
        AddFlawPlaces(shown, "MergedTrayFlaws");
        m_nFlawPlace = -1;
        const bool placed = ShownFlawPlaces() != nullptr;
        m_Controls.Show(IdShowFlaws, placed);
        std::string question = app->GetString(kExportFlawsString, "The tray to be exported has flaws:") + "\n" +
                               DescribeFlaws(flaws) + app->GetString(kExportAnywayString, "Export it anyway?");
        if (placed) {
            question += '\n';
            question += app->GetString(kExportNoShowsPlacesString, kExportNoShowsPlacesText);
        }
        if (orvena::platform::Ui().Message(question, orvena::platform::MsgButtons::YesNo) !=
            orvena::platform::MsgResult::Yes) {
            // Not written: the view goes to the first place to be mended.
            if (placed)
                ShowNextFlawPlace();
            return;
        }
    }
    CORVAExportData exporter(app);
    std::string path;
    std::string extension;
    if (!exporter.SelectExportFile(path, extension, tray, m_bOpenedAtStartUp))
        return;
    // The document keeps the full tray; only the file gets the reduced copy,
    // and the order counts as exported only once the file is complete. A
    // reduced copy with a flaw that the tray has not is no reduction: the
    // full tray is written instead, once reducing again with the tray kept
    // as it is around the gained flaws has not helped. The handles count
    // too: the reduction must keep every channel and hole open and close
    // none of them.
    const auto keepsTheTray = [&](const CObjTriMesh& reduced, std::vector<std::array<float, 3>>& spots) {
        const TrayFlaws copy = StepCore().InspectResult(reduced, 0, checks);
        const std::vector<TrayFlawKind> gained = flaws.WorseIn(copy);
        CORVAMonitor* monitor = GetMonitor();
        for (const TrayFlawKind kind : gained) {
            if (monitor)
                monitor->LogFormat(
                    "The reduced tray has flaws of kind %d where the tray has none: %d places "
                    "(the tray %d), handles %d (the tray %d)\n",
                    static_cast<int>(kind), copy.Get(kind).places, flaws.Get(kind).places, copy.handles, flaws.handles);
            const std::vector<std::array<float, 3>>& points = copy.Get(kind).points;
            spots.insert(spots.end(), points.begin(), points.end());
        }
        return gained.empty();
    };
    CORVAView* active = m_pDoc->GetViewSet() ? m_pDoc->GetViewSet()->GetActiveView() : nullptr;
    if (!exporter.WriteReducedExport(path, *tray, active, keepsTheTray))
        return;
    m_bExported = true;
    m_bModified = true;
    app->SetStatusText(StrPrintf(app->GetString(kExportedString, "The tray was exported to %s").c_str(), path.c_str()),
                       0);
}
