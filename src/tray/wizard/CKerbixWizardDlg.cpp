// The tray wizard's dialog, its step machine (Next, Back) and its closing.
#include "tray/wizard/CKerbixWizardDlg.h"

#include <ctime>
#include <exception>

#include "core/CORVAApp.h"
#include "core/CORVAString.h"
#include "core/NumericLocale.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/Services.h"

namespace {

constexpr int kReadyString = 201;
constexpr int kProcessingString = 204;
constexpr int kSaveQuestionString = 327;
constexpr int kConeString = 465;
constexpr int kTShapedString = 466;
constexpr uint32_t kRestingPlaneColour = 0xFF0080;
constexpr int kDockMargin = 10;
constexpr uint8_t kArrowFlag = 0x10;

// The embedded core behind the interface the steps call.
class CoreForwarder final : public IKerbixStepCore {
public:
    // Only a reference is kept, so the core must live as long as the forwarder. The wizard holds
    // both.
    explicit CoreForwarder(CORVAKerbixCore& core) : m_core(core) {}
    int ComputeOptimalDirection(CObjTriMesh& model, CObjTriMesh& result, CObjPtCloud& direction) override
    {
        return m_core.ComputeOptimalDirection(model, result, direction);
    }
    int ComputeBlockOut(CObjTriMesh& model, CObjPtCloud& direction, CObjTriMesh& material, CObjTriMesh& wax) override
    {
        return m_core.ComputeBlockOut(model, direction, material, wax);
    }
    int CheckImplantCylinders(CObjPtCloud& direction, const std::vector<CORVAObject*>& cylinders,
                              std::vector<std::unique_ptr<CObjTriMesh>>& replacements,
                              std::vector<std::unique_ptr<CObjTriMesh>>& previews) override
    {
        return m_core.CheckImplantCylinders(direction, cylinders, replacements, previews);
    }
    int ReplaceImplantCylinders(std::vector<CORVAObject*>& cylinders,
                                const std::vector<std::unique_ptr<CObjTriMesh>>& replacements) override
    {
        return m_core.ReplaceImplantCylinders(cylinders, replacements);
    }
    int AddImplantCylinders(CObjTriMesh& wax, const std::vector<CORVAObject*>& cylinders, CObjTriMesh& result) override
    {
        return m_core.AddImplantCylinders(wax, cylinders, result);
    }
    int MergeWorkModel(CObjTriMesh& material, CObjTriMesh& wax, CObjTriMesh& result) override
    {
        return m_core.MergeWorkModel(material, wax, result);
    }
    int BuildInitialTray(CObjTriMesh& workModel, CObjPtCloud& boundary, const std::vector<CObjPtCloud*>& localCurves,
                         float spacer, float thickness, float localSpacer, CObjTriMesh& tray, CObjTriMesh& noGo,
                         CObjPtCloud& innerBorder, CObjPtCloud& outerBorder) override
    {
        return m_core.BuildInitialTray(workModel, boundary, localCurves, spacer, thickness, localSpacer, tray, noGo,
                                       innerBorder, outerBorder);
    }
    int FinishInitialTrayBorder(CObjTriMesh& tray, CObjTriMesh& noGo, CObjPtCloud& outerBorder,
                                CObjPtCloud& innerBorder, float innerThickness, float innerHeight, float outerSize,
                                CObjTriMesh& result, CObjTriMesh& beadingNoGo) override
    {
        return m_core.FinishInitialTrayBorder(tray, noGo, outerBorder, innerBorder, innerThickness, innerHeight,
                                              outerSize, result, beadingNoGo);
    }
    int MergeTrayParts(CObjTriMesh* workModel, CObjTriMesh& initialTray, const std::vector<CORVAObject*>& attachments,
                       CObjTriMesh& result) override
    {
        return m_core.MergeTrayParts(workModel, initialTray, attachments, result);
    }
    int AddChannelCylinders(CObjTriMesh& tray, const std::vector<CORVAObject*>& channels) override
    {
        return m_core.AddChannelCylinders(tray, channels);
    }
    TrayFlaws InspectResult(const CObjTriMesh& mesh, int openings, TrayFlawChecks checks) override
    {
        return m_core.InspectResult(mesh, openings, checks);
    }

private:
    CORVAKerbixCore& m_core;
};

// Today as two-digit day, two-digit month and four-digit year joined by dots.
std::string TodayText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_mon counts from 0 and tm_year from 1900, so a month of 2 prints as 03 and a year of 131
    // as 2031.
    return StrPrintf("%02d.%02d.%04d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
}

}   // namespace

CKerbixWizardDlg::CKerbixWizardDlg() : CInteractionDlg(TemplateId)
{
    m_pEmbeddedCore = std::make_unique<CoreForwarder>(m_KerbixCore);
}

CKerbixWizardDlg::~CKerbixWizardDlg() = default;

// Passing null returns the steps to the embedded core. The result is null when the embedded core
// was in use, so handing it back later restores the earlier state in either case.
IKerbixStepCore* CKerbixWizardDlg::SetStepCore(IKerbixStepCore* core)
{
    IKerbixStepCore* previous = m_pStepCore;
    m_pStepCore = core;
    return previous;
}

// Resolved at each call, so a core set between two steps takes effect at the next use.
IKerbixStepCore& CKerbixWizardDlg::StepCore() { return m_pStepCore ? *m_pStepCore : *m_pEmbeddedCore; }

// ---- the window's controls -----------------------------------------------------------------

void CKerbixWizardDlg::SetPanelText(int id, const std::string& text)
{
    if (CToolWindow* window = GetWindow())
        window->SetItemText(id, text);
}

void CKerbixWizardDlg::EnablePanelControl(int id, bool enable)
{
    if (CToolWindow* window = GetWindow())
        window->EnableControl(id, enable);
}

std::string CKerbixWizardDlg::GetControlText(int id) const
{
    const CToolWindow* window = GetWindow();
    // An empty result can mean an empty control or no window at all; callers cannot tell the two
    // apart.
    return window ? window->GetItemText(id) : std::string();
}

// ---- dialog -----------------------------------------------------------------------------------

bool CKerbixWizardDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    Reposition();
    CORVAApp* app = App();
    CToolWindow* window = GetWindow();

    m_nStep = 0;
    m_bModified = true;
    // Until this is cleared, PostNcDestroy deletes all of the document's objects and the order,
    // not just the intermediate ones.
    m_bDiscardOnClose = true;
    m_nBackIcon = BackIcon;
    m_nBackIconPressed = BackIconPressed;
    m_nBackIconPlacement = 0;
    m_nNextIcon = NextIcon;
    m_nNextIconPressed = NextIconPressed;
    m_nNextIconPlacement = 1;
    m_PickedPoints.m_cDrawFlags = 4;
    m_PickedPoints.SetPointSize(7.0f);

    FillIndicationCombo();
    if (window && window->GetItemCount(IdIndication) > 0)
        window->SetCurrentItem(IdIndication, 0);
    // Called by hand, so the choice made above is handled whether or not setting it from code
    // raises a notification.
    OnSelChangeIndication();
    m_bInitialising = true;

    // The order data of step 0.
    const JobRecord& job = app->m_JobRecord;
    // The precision pads with zeros to five digits: 42 becomes 00042, while 123456 keeps all six.
    const std::string counter = StrPrintf("%.5d", app->m_Settings.m_nJobCounter);
    std::string jobId = counter;
    std::string technician = app->m_strUserName;
    // At start-up the order record takes precedence, but only field by field: an empty job number
    // or technician keeps the counter or the user name, and an empty patient or customer leaves
    // its control untouched.
    if (m_bOpenedAtStartUp) {
        if (!job.m_strOrderNumber.empty())
            jobId = job.m_strOrderNumber;
        if (!job.m_strTechnician.empty())
            technician = job.m_strTechnician;
        if (!job.m_strPatient.empty())
            SetPanelText(IdPatient, job.m_strPatient);
        if (!job.m_strCustomerName.empty())
            SetPanelText(IdDentist, job.m_strCustomerName);
    }
    SetPanelText(IdJobId, jobId);
    EnablePanelControl(IdJobId, false);
    SetPanelText(IdTechnician, technician);
    SetPanelText(IdDate, TodayText());
    EnablePanelControl(IdDate, false);

    if (window) {
        // Emptied first, so the list holds just these two entries.
        window->ResetContent(IdNotchType);
        window->AddItem(IdNotchType, app->GetString(kConeString, "Cone"), 0);
        window->AddItem(IdNotchType, app->GetString(kTShapedString, "T-Shaped"), 0);
    }

    if (m_pDoc)
        m_pDoc->m_pWorkflowDlg = this;

    // A negative resume step stands for a new order, which stays at step 0 and counts as modified.
    if (m_nResumeStep >= 0) {
        // Loading comes before the editors are attached, because they look up their curves and the
        // work model by name in the document.
        LoadJobData();
        // A damaged archive may hold any state; the last step is the furthest
        // an order can continue at.
        m_nStep = m_nResumeStep > LastStep ? LastStep : m_nResumeStep;
        // Work restored from the autosave is not in the archive yet: closing
        // asks, and "Finish" saves it.
        m_bModified = m_bRecovered;
        AttachCurveEditors();
    }
    m_bInitialising = false;

    int code = 0;
    // The condition is evaluated completely before either result, so code is already filled in
    // when it is chosen.
    SetImplantPanelDefaults(ReadOrderMaterialCode(code) ? code : GetMaterialCode());
    SaveControlRectangles();
    ShowStep();
    return true;
}

// Gives each tray curve found in the document an editor bound to the work model. Without a work
// model no curve is attached or counted.
void CKerbixWizardDlg::AttachCurveEditors()
{
    if (!m_pDoc)
        return;
    CORVADataStructure& objects = m_pDoc->GetObjects();
    auto* work = dynamic_cast<CObjTriMesh*>(objects.FindByName("WorkModel"));
    if (!work)
        return;
    // A model without edges (a damaged archive) gets no grid: a cell of no
    // size would have no end of cells.
    const auto prepareGrid = [work] {
        const float edge = work->GetAverageEdgeLength();
        // The cell is three average edges wide: an average edge of 0.2 gives cells of 0.6.
        if (edge > 0.0f)
            work->BuildMeshGrid(3.0f * edge);
    };
    if (auto* contour = dynamic_cast<CObjPtCloud*>(objects.FindByName("TrayBoundaryCurve"))) {
        ++m_nCurveCount;
        // Requested just before each attachment, so a document without curves never builds a grid
        // here.
        prepareGrid();
        m_ContourEditor.Attach(contour, work, 1);
        m_ContourEditor.SetCurve(contour, 1);
    }
    std::vector<CORVAObject*> locals;
    objects.CollectByName("TrayLocBoundaryCurve", locals);
    for (CORVAObject* object : locals) {
        auto* curve = dynamic_cast<CObjPtCloud*>(object);
        // An object of this name that is not a point cloud is passed over and does not raise the
        // curve count.
        if (!curve)
            continue;
        ++m_nCurveCount;
        prepareGrid();
        // Each editor is allocated on its own, so its address stays the same when the list grows.
        auto editor = std::make_unique<CORVAControlPointCorrection>();
        editor->Attach(curve, work, 1);
        editor->SetCurve(curve, 1);
        m_LocalCurveEditors.push_back(std::move(editor));
    }
}

void CKerbixWizardDlg::Reposition()
{
    // The window object can still be there after its window was destroyed, hence the second test.
    if (CToolWindow* window = GetWindow(); window && !IsWindowDestroyed())
        window->DockBottomLeft(m_pView, kDockMargin);
}

// An OK reaching the dialog leaves it open. The wizard ends through OnCancel or through the work
// of its last step.
void CKerbixWizardDlg::OnOK() {}

void CKerbixWizardDlg::OnCancel()
{
    // The question comes before anything is ended, so an answer of Cancel, or a failed save,
    // leaves the running tool as it is.
    if (!CanClose(false))
        return;
    if (m_pDoc && m_pDoc->GetViewSet()) {
        CORVAView* view = m_pDoc->GetViewSet()->GetActiveView();
        // The active view may hold a tool opened from the wizard. It is told to end while the
        // wizard still exists to hear from it; the comparison with this keeps the wizard from
        // sending the message to itself.
        CORVAInteractionElement* current = view ? view->GetInteractionElement() : nullptr;
        if (current && current != this)
            current->OnWizardMessage(-1, nullptr);
    }
    CInteractionDlg::OnCancel();
}

// Next and Back act on a click only; their other notifications go to the panel's handler with the
// rest.
void CKerbixWizardDlg::OnCommand(int id, int notifyCode)
{
    if (id == IdNext && notifyCode == NotifyClicked) {
        OnNext();
        // Nothing may follow OnNext here: when the last step finishes, the wizard no longer
        // exists.
        return;
    }
    if (id == IdBack && notifyCode == NotifyClicked) {
        OnBack();
        return;
    }
    RoutePanelCommand(id, notifyCode);
}

// The argument tells a close of the whole document from a cancel of the wizard alone. Only the
// document's close stores the user's answer, so a cancelled dialog asks afresh the next time.
bool CKerbixWizardDlg::CanClose(bool closing)
{
    // The document's close was already agreed to; the later call from OnCancel passes without a
    // second question.
    if (m_bCloseAnswered)
        return true;
    if (!m_bModified) {
        // A tool still running may yet mark the order modified as it ends
        // with the document; the close has been agreed all the same.
        if (closing)
            m_bCloseAnswered = true;
        return true;
    }
    CORVAApp* app = App();
    const orvena::platform::MsgResult answer =
        orvena::platform::Ui().Message(app->GetString(kSaveQuestionString,
                                                      "Do you want to save your changes before exiting the wizard?"),
                                       orvena::platform::MsgButtons::YesNoCancel, orvena::platform::MsgIcon::Question);
    if (answer == orvena::platform::MsgResult::Cancel)
        return false;
    if (answer == orvena::platform::MsgResult::Yes) {
        // A failed save keeps the wizard open, so the unsaved work is still there.
        if (!StoreOrder(0))
            return false;
        m_bCloseAnswered = closing;
        return true;
    }
    // No: the document's own close then reaches OnCancel, which must not ask again.
    if (closing) {
        m_bModified = false;
        m_bCloseAnswered = true;
    }
    return true;
}

void CKerbixWizardDlg::OnTimer(int timerId)
{
    // A late call carrying the id of a timer already replaced or stopped is ignored. The id 0
    // stands for no timer and must never match.
    if (timerId == 0 || timerId != m_nWheelTimer)
        return;
    // The timer is used for one tick only, which marks the end of a series of wheel moves.
    orvena::platform::Timers().StopTimer(timerId);
    m_nWheelTimer = 0;
    m_bWheelMoving = false;
    if (!m_pDoc)
        return;
    CORVADataStructure& objects = m_pDoc->GetObjects();
    CORVAObject* arrow = objects.FindByName("OccPlaneDir");
    CORVAObject* plane = objects.FindByName("OccPlane");
    // The resting look returns only when the cursor is off the plane, a hover value of -1, and
    // both objects exist. The views are updated in either case.
    if (m_nPlaneHover == -1 && arrow && plane) {
        arrow->SetColor(kRestingPlaneColour);
        plane->SetColor(kRestingPlaneColour);
        arrow->m_cDrawFlags = kArrowFlag;
        App()->SetStatusText("", 1);
        arrow->ComputeBoundingBox();
        plane->ComputeBoundingBox();
        plane->m_bCenterValid = 0;
    }
    m_pDoc->UpdateAllViews(0);
}

void CKerbixWizardDlg::PostNcDestroy()
{
    m_bClosing = true;
    // The last autosave reaches the disk, or its failure the user, before
    // the order's objects go.
    WaitForPendingAutosave();
    // A wheel timer still running must not reach the wizard once it is gone.
    if (m_nWheelTimer != 0) {
        orvena::platform::Timers().StopTimer(m_nWheelTimer);
        m_nWheelTimer = 0;
    }
    if (m_pDoc) {
        CORVADataStructure& objects = m_pDoc->GetObjects();
        // A discarded order loses its objects, the selections and the order data together, so that
        // no selection is left pointing at a deleted object.
        if (m_bDiscardOnClose) {
            objects.DeleteAll();
            m_pDoc->ClearSelections();
            m_pDoc->m_Order.Clear();
        } else {
            DeleteIntermediateObjects();
        }
    }
    // The editors let go of curves and mesh before the views are updated below, since those
    // objects may just have been deleted.
    m_ContourEditor.Attach(nullptr, nullptr, 0);
    m_LocalCurveEditors.clear();
    if (m_pDoc) {
        m_pDoc->UpdateAllViews(0);
        // The undo steps recorded during the wizard go with the objects they belong to.
        m_pDoc->m_Undo.Clear();
        // Cleared only while it still points here, so another dialog that registered in the
        // meantime keeps its entry.
        if (m_pDoc->m_pWorkflowDlg == this)
            m_pDoc->m_pWorkflowDlg = nullptr;
    }
    CInteractionDlg::PostNcDestroy();
}

// ---- navigation -------------------------------------------------------------------------------

void CKerbixWizardDlg::OnNext()
{
    if (m_nStep < 0 || m_nStep > LastStep)
        return;
    CORVAApp* app = App();
    ReportFinishedAutosave();
    // A request left over from an earlier step must not open the flaw display after this one.
    m_bShowFlawsAfterStep = false;
    if (m_pDoc)
        m_pDoc->m_nToolUndoState = -1;
    bool moveOn = false;
    bool resetProgress = false;
    // Kept so that a cancelled step can undo the change of the flag below.
    const bool wasModified = m_bModified;
    // Read after the reset above, so a cancelled step puts the document's value back to -1,
    // whatever the step work wrote there.
    const int32_t undoState = m_pDoc ? m_pDoc->m_nToolUndoState : -1;
    {
        // The inner block limits the wait cursor to the step's work; it has ended before the next
        // step is shown.
        orvena::platform::WaitCursor wait;
        if (m_pView)
            m_pView->SetCursorMode(2);
        app->SetStatusText(app->GetString(kProcessingString, "Processing..."), 0);
        // Copied because the last step can destroy this object: the test after the work may read
        // only local variables, never m_nStep.
        const int leaving = m_nStep;
        // "Finish" saves only what is not saved yet, so it must see the flag
        // as the user left it.
        if (leaving != LastStep)
            m_bModified = true;
        StepOutcome outcome;
        {
            // The bar runs once over the step's work.
            CORVAApp::ProgressStage stage(app, 0, 1000);
            // The stage ends with this block, before the progress bar is set back to 0 further
            // down.
            outcome = RunStepWork();
        }
        if (leaving == LastStep && outcome == StepOutcome::MoveOn) {
            // "Finish" closed the wizard: the object is gone; the bar and
            // the status stand as for any step's end.
            app->SetStatusText(app->GetString(kReadyString, "Ready"), 0);
            app->SetProgress(0);
            return;
        }
        if (outcome == StepOutcome::Cancelled) {
            // Nothing of the step was added: the order is as it was.
            m_bModified = wasModified;
            if (m_pDoc)
                m_pDoc->m_nToolUndoState = undoState;
        }
        moveOn = outcome == StepOutcome::MoveOn;
        // After a failure the bar stays where the work stopped; after a cancel it goes back to 0.
        resetProgress = outcome != StepOutcome::Failed;
    }
    if (!moveOn) {
        EndFailedStep(resetProgress);
        return;
    }
    app->SetStatusText(app->GetString(kReadyString, "Ready"), 0);
    app->SetProgress(0);
    if (m_pView)
        m_pView->SetCursorMode(0);
    // Cannot pass LastStep: a successful last step has already returned above.
    ++m_nStep;
    ShowStep();
    // Asked for in the step's flaw message: the first place, in the next step's view.
    if (m_bShowFlawsAfterStep) {
        // Cleared before the call, so the request is served once.
        m_bShowFlawsAfterStep = false;
        ShowNextFlawPlace();
    }
}

// Returns the status line and the cursor to rest but leaves the step number alone, so the user can
// correct the input and press Next again.
void CKerbixWizardDlg::EndFailedStep(bool resetProgress)
{
    CORVAApp* app = App();
    app->SetStatusText(app->GetString(kReadyString, "Ready"), 0);
    if (m_pView)
        m_pView->SetCursorMode(0);
    if (resetProgress)
        app->SetProgress(0);
}

// Lowers the step by one and shows it; at step 0 nothing happens. Going back counts as a change
// even if the user returns with Next, so closing will ask about saving.
void CKerbixWizardDlg::OnBack()
{
    if (m_nStep <= 0)
        return;
    if (m_pDoc)
        m_pDoc->m_nToolUndoState = -1;
    --m_nStep;
    m_bModified = true;
    ShowStep();
}
