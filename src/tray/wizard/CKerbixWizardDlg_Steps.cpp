// The work that Next does when the user leaves a step, the deletion of a
// stage's results when one of their inputs changes, and which named objects
// each step shows.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "core/CCancelException.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "core/NumericLocale.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "pointcloud/CORVAEditFunc.h"
#include "tray/wizard/CKerbixWizardDlg.h"

namespace {

constexpr int kReadyString = 201;
constexpr int kInvalidParametersString = 442;
constexpr int kImplantQuestionString = 480;
constexpr int kDirectionFailedString = 61206;
// One text for both ways step 1 can fail, so the user reads the same message whether LeaveImport
// reports a bad result or RunStepWork catches an exception.
constexpr const char* kDirectionFailedText = "Computing the insertion direction failed!";
constexpr const char* kCalculated = "Calculated";

// A result kept with flaws: its heading, a line per flaw, the closing advice.
constexpr int kWorkModelFlawsString = 61207;
constexpr int kInitialTrayFlawsString = 61208;
constexpr int kMergedTrayFlawsString = 61209;
constexpr int kOpenEdgesString = 61211;
constexpr int kPartsString = 61212;
constexpr int kCrossingsString = 61213;
constexpr int kFoldsString = 61214;
constexpr int kHandlesString = 61215;
constexpr int kThinString = 61216;
constexpr int kCheckResultString = 61217;
constexpr int kNotCheckedString = 61219;
constexpr int kNonManifoldEdgesString = 61220;
constexpr int kMisorientedString = 61221;
constexpr int kNonManifoldVerticesString = 61222;
constexpr int kDegenerateString = 61223;
constexpr int kShowPlacesString = 61230;

constexpr uint32_t kOptDirColour = 0x51A8FF;
constexpr uint32_t kWaxColour = 0xD7C6FF;
constexpr uint32_t kTrayColour = 0x8C96E6;
constexpr uint32_t kFlawColour = 0xFF2020;
constexpr float kWaxTransparency = 0.75f;
constexpr int kPolylineMode = 5;
constexpr int kTransparentMode = 11;
// A bit of m_cDrawFlags. LeaveImport assigns it as the whole flag value on a new cloud, while
// ShowStageObjects ORs it in to keep the other bits.
constexpr uint8_t kArrowFlag = 0x10;

void ShowMessage(CORVAApp* app, int id, const char* english)
{
    orvena::platform::Ui().Message(app->GetString(id, english));
}

// "OptDir" gives an insertion direction only with a finite unit normal on its
// first point.
bool HasUsableDirection(const CObjPtCloud& direction)
{
    // LeaveImport relies on this test before it reads front(), so an empty cloud has to be turned
    // down here. A single point is refused too.
    if (direction.m_vPoints.size() < 2)
        return false;
    const CORVAPt& base = direction.m_vPoints.front();
    // A NaN length would fail the comparison below anyway, but testing the components first also
    // keeps infinities out of the squares.
    if (!std::isfinite(base.nx) || !std::isfinite(base.ny) || !std::isfinite(base.nz))
        return false;
    const double length = std::sqrt(static_cast<double>(base.nx) * base.nx + static_cast<double>(base.ny) * base.ny +
                                    static_cast<double>(base.nz) * base.nz);
    // The tolerance allows for float rounding in the stored normal: a length of 1.0005 passes,
    // while 1.002 or a zero normal is refused.
    return std::fabs(length - 1.0) < 1e-3;
}

// Looks an object up by name and type together. The result is null both when the name is missing
// and when the object found under it has another type, so callers need one null check for both
// cases.
template <class T>
T* Named(CORVADataStructure& objects, const char* name)
{
    return dynamic_cast<T*>(objects.FindByName(name));
}

}   // namespace

// ---- helpers ---------------------------------------------------------------------------------

void CKerbixWizardDlg::AddCalculated(CORVAObject* object, const std::string& name)
{
    // Callers release their unique_ptr into this call, so from here on the document holds the
    // object. It is named after it has been added, and the pointer stays in use for the name and
    // status, and in some callers beyond that.
    m_pDoc->AddObject(nullptr, object, 1);
    object->SetName(name);
    object->SetStatus(kCalculated);
}

// Removes at most the one object that FindByName returns; a missing name is no error. Names that
// can occur several times, such as "ImpCyl" or "Attachment", go through DeleteAllNamed instead.
void CKerbixWizardDlg::DeleteNamed(const std::string& name)
{
    CORVADataStructure& objects = m_pDoc->GetObjects();
    if (CORVAObject* object = objects.FindByName(name))
        objects.DeleteById(object->GetId());
}

void CKerbixWizardDlg::DeleteAllNamed(const std::string& name, bool includingLocked)
{
    CORVADataStructure& objects = m_pDoc->GetObjects();
    // The matches are gathered before the first deletion, so the structure is not changed while it
    // is being searched.
    std::vector<CORVAObject*> found;
    if (includingLocked)
        objects.CollectByNameIncludingLocked(name, found);
    else
        objects.CollectByName(name, found);
    for (CORVAObject* object : found)
        objects.DeleteById(object->GetId());
}

// ---- flaws of a result ---------------------------------------------------------------------------

std::string CKerbixWizardDlg::DescribeFlaws(const TrayFlaws& flaws)
{
    // The text holds one line per kind found, each ended by a line break, and is empty when no
    // count is above zero. ShowResultFlaws depends on that last line break, as it appends its
    // closing advice directly.
    CORVAApp* app = App();
    // After a failed inspection the counts say nothing about the mesh, so this single line
    // replaces the whole list.
    if (flaws.failed)
        return app->GetString(kNotCheckedString, "The flaws could not be checked.") + "\n";
    std::string text;
    const auto line = [&](int id, const char* english, auto... values) {
        // Numbers, coordinates too, as the interface writes them.
        text += NumericLocale::Format(app->GetString(id, english).c_str(), values...) + "\n";
    };
    // Each kind with its place: how many, in how many places, and one of them.
    const auto placed = [&](TrayFlawKind kind, int id, const char* english) {
        // A kind with a zero count adds no line. With 12 open edges in 2 places the line gets 12,
        // 2 and then the three coordinates of one place.
        if (const TrayFlaw& f = flaws.Get(kind); f.count > 0)
            line(id, english, f.count, f.places, f.where[0], f.where[1], f.where[2]);
    };
    placed(TrayFlawKind::NotClosed, kOpenEdgesString, "- open edges: %d, places: %d, near (%.1f, %.1f, %.1f)");
    placed(TrayFlawKind::NonManifoldEdges, kNonManifoldEdgesString,
           "- non-manifold edges (of more than two triangles): %d, places: %d, near (%.1f, %.1f, %.1f)");
    placed(TrayFlawKind::Misoriented, kMisorientedString,
           "- misoriented edges (neighbours wound the same way): %d, places: %d, near (%.1f, %.1f, %.1f)");
    placed(TrayFlawKind::NonManifoldVertices, kNonManifoldVerticesString,
           "- non-manifold vertices (fans of triangles meeting in a point): %d, places: %d, near (%.1f, %.1f, %.1f)");
    // The number of places is left out here, so this format takes four values where those passed
    // through placed take five.
    if (const TrayFlaw& f = flaws.Get(TrayFlawKind::SeveralParts); f.count > 0)
        line(kPartsString, "- separate parts: %d, the smallest near (%.1f, %.1f, %.1f)", f.count, f.where[0],
             f.where[1], f.where[2]);
    if (const TrayFlaw& f = flaws.Get(TrayFlawKind::Crossings); f.count > 0)
        line(kCrossingsString, "- crosses itself: %d triangle pairs, places: %d, near (%.1f, %.1f, %.1f)", f.count,
             f.places, f.where[0], f.where[1], f.where[2]);
    if (const TrayFlaw& f = flaws.Get(TrayFlawKind::Folds); f.count > 0)
        line(kFoldsString, "- folded edges: %d, places: %d, near (%.1f, %.1f, %.1f)", f.count, f.places, f.where[0],
             f.where[1], f.where[2]);
    placed(TrayFlawKind::Degenerate, kDegenerateString,
           "- degenerate triangles (no area or an angle under 0.5 degrees): %d, places: %d, near (%.1f, %.1f, %.1f)");
    // Handles are reported by number alone, because this line has no coordinates to give.
    if (const TrayFlaw& f = flaws.Get(TrayFlawKind::Handles); f.count > 0)
        line(kHandlesString, "- handles where no channel or hole was cut: %d", f.count);
    // The extra measure stands between the number of places and the coordinates, which gives this
    // format six values.
    if (const TrayFlaw& f = flaws.Get(TrayFlawKind::ThinMaterial); f.count > 0)
        line(kThinString,
             "- thinner than 0.45 mm: %d vertices, places: %d, the thinnest %.2f mm near (%.1f, %.1f, %.1f)", f.count,
             f.places, static_cast<double>(f.measure), f.where[0], f.where[1], f.where[2]);
    return text;
}

// Saves a repeated inspection of an unchanged tray. The stored answer is used only if it fits the
// fingerprint, the openings and the checks asked for; otherwise InspectResult runs and its result
// is kept first. The number of openings belongs to the question because the same mesh can be
// judged differently with another number of intended openings.
TrayFlaws CKerbixWizardDlg::InspectTrayOnce(const CObjTriMesh& tray, int openings, TrayFlawChecks checks)
{
    const uint64_t fingerprint = TrayFingerprint(tray);
    if (!m_LastInspection.Answers(fingerprint, tray, openings, checks))
        m_LastInspection.Keep(fingerprint, tray, openings, checks, StepCore().InspectResult(tray, openings, checks));
    return m_LastInspection.For(checks);
}

void CKerbixWizardDlg::AddFlawPlaces(const TrayFlaws& flaws, const char* name)
{
    // The old cloud goes before the clean check, so a result without flaws does not keep the marks
    // of the one before it.
    DeleteNamed(name);
    if (flaws.Clean())
        return;
    // One point per place to step through; a kind that gives no places
    // (handles, which the merge places) shows its points.
    auto cloud = std::make_unique<CObjPtCloud>();
    // The index doubles as the kind of flaw and is stored in the tag of each point, so a point in
    // the mixed cloud can still be traced back to its kind.
    for (int k = 0; k < TrayFlawKindCount; ++k) {
        const TrayFlaw& flaw = flaws.flaws[static_cast<size_t>(k)];
        for (const auto& at : flaw.placePoints.empty() ? flaw.points : flaw.placePoints) {
            CORVAPt point;
            point.x = at[0];
            point.y = at[1];
            point.z = at[2];
            point.tag = k;
            cloud->m_vPoints.push_back(point);
        }
    }
    // Flaws can be present without any coordinates, for instance when only a count is known. No
    // empty object is added to the document then.
    if (!cloud->m_vPoints.empty()) {
        cloud->ComputeBoundingBox();
        cloud->SetColor(kFlawColour);
        cloud->SetPointSize(7.0f);
        // The raw pointer is kept because the cloud must still be hidden after ownership has
        // passed on. It starts invisible, and ShowStageObjects has no rule for the flaw clouds, so
        // a change of step there does not reveal them.
        CObjPtCloud* added = cloud.release();
        AddCalculated(added, name);
        added->SetVisible(0);
    }
}

// The steps call this last, once the result has been added and autosaved. The message therefore
// informs without holding the user back: whatever the answer, the step still returns MoveOn.
void CKerbixWizardDlg::ShowResultFlaws(const TrayFlaws& flaws, int headingId, const char* heading)
{
    if (flaws.Clean())
        return;
    CORVAApp* app = App();
    const std::string text = app->GetString(headingId, heading) + "\n" + DescribeFlaws(flaws) +
                             app->GetString(kCheckResultString, "Check the result before you go on.");
    // The log gets the full text before any dialog opens, so the record does not depend on the
    // user's answer.
    if (CORVAMonitor* monitor = GetMonitor())
        monitor->Log(text + "\n");
    // Where the flaws have places, the message offers to show them.
    bool placed = false;
    // One kind with coordinates is enough to ask the question. If there are none, as with a failed
    // check that found no points, a plain message is shown.
    for (const TrayFlaw& flaw : flaws.flaws)
        placed = placed || !flaw.points.empty() || !flaw.placePoints.empty();
    if (!placed) {
        orvena::platform::Ui().Message(text);
        return;
    }
    const auto answer =
        orvena::platform::Ui().Ask(text + "\n" + app->GetString(kShowPlacesString, "Show the places in the view?"),
                                   orvena::platform::MsgButtons::YesNo);
    // The answer is only stored here; nothing is made visible while the step's work is still
    // running.
    m_bShowFlawsAfterStep = answer == orvena::platform::MsgResult::Yes;
}

// ---- Next ------------------------------------------------------------------------------------

CKerbixWizardDlg::StepOutcome CKerbixWizardDlg::RunStepWork()
{
    CORVAApp* app = App();
    // The failure message of each step when its work throws.
    static constexpr struct {
        // The row number is the step number, so the rows must stay in the order of the cases
        // below: an exception in step 3 picks row 3, the work model message. A new step needs its
        // row at the same position.
        int id;
        const char* text;
    } kThrownMessage[] = {
        {221, "Error saving data!"},
        {kDirectionFailedString, kDirectionFailedText},
        {CORVAKerbixCore::BlockOutFailedString, "Blocking out failed!"},
        {CORVAKerbixCore::WorkModelFailedString, "Error merging work model!"},
        {kInvalidParametersString, "Invalid parameters!"},
        {CORVAKerbixCore::InitialTrayFailedString, "Error calculating initial basis!"},
        {CORVAKerbixCore::MergedTrayFailedString, "Error merging basis!"},
        {kInvalidParametersString, "Invalid parameters!"},
        {190, "Error saving changes!"},
    };
    // A copy is needed because LeaveFinalising sets m_nStep to -1 before it calls FinishWizard. If
    // that call throws, the handler below must still index the table with 8 and not with -1.
    const int step = m_nStep;
    if (!m_pDoc)
        return StepOutcome::Failed;
    try {
        switch (step) {
        case 0:
            StoreJobData();
            AutosaveProgress(1);
            m_pDoc->UpdateAllViews(0);
            return StepOutcome::MoveOn;
        case 1:
            // Steps 1 to 6 and 8 have a method of their own that reports its expected failures
            // itself and returns the outcome. The table above serves just for what they throw.
            return LeaveImport();
        case 2:
            return LeaveInsertionDirection();
        case 3:
            return LeaveBlockOut();
        case 4:
            return LeaveContour();
        case 5:
            return LeaveDesign();
        case 6:
            return LeaveAttachments();
        case 7:
            return StepOutcome::MoveOn;
        case 8:
            return LeaveFinalising();
        default:
            return StepOutcome::Failed;
        }
    } catch (const CCancelException&) {
        // LeaveBlockOut may have been interrupted while its preview cylinders were set, and they
        // would otherwise outlive the question they belong to.
        m_ImplantPreview.clear();
        return StepOutcome::Cancelled;
    } catch (...) {
        // The step's new objects were still owned by its work and are gone
        // with the unwinding; objects of earlier steps are untouched.
        m_ImplantPreview.clear();
        // A cancel can also surface as some other exception, so the request flag is asked before
        // an error is shown for something the user stopped.
        if (app->IsCancelRequested())
            return StepOutcome::Cancelled;
        ShowMessage(app, kThrownMessage[step].id, kThrownMessage[step].text);
        // Indexing is in range here: a step outside 0 to 8 takes the default case, which returns
        // without throwing. Step 2 resets the progress as LeaveInsertionDirection does for the
        // failures it reports itself.
        return step == 2 ? StepOutcome::FailedResetProgress : StepOutcome::Failed;
    }
}

CKerbixWizardDlg::StepOutcome CKerbixWizardDlg::LeaveImport()
{
    CORVADataStructure& objects = m_pDoc->GetObjects();
    // An existing result means the step was already worked, so going back and pressing Next again
    // costs nothing. DeleteObjectsFromStage forces a new computation by removing this object; the
    // other steps use the same pattern with their own result.
    if (objects.FindByName("OptDirModel"))
        return StepOutcome::MoveOn;
    auto* model = Named<CObjTriMesh>(objects, "ImportedModel");
    if (!model)
        return StepOutcome::Failed;
    auto mesh = std::make_unique<CObjTriMesh>();
    auto direction = std::make_unique<CObjPtCloud>();
    const int result = StepCore().ComputeOptimalDirection(*model, *mesh, *direction);
    // A computation that reports success can still deliver an unusable direction. Both cases end
    // here before anything is added, so the document never gets a direction from this step that
    // fails the check.
    if (result < 0 || !HasUsableDirection(*direction)) {
        if (App()->IsCancelRequested())
            return StepOutcome::Cancelled;
        ShowMessage(App(), kDirectionFailedString, kDirectionFailedText);
        return StepOutcome::Failed;
    }
    mesh->m_cDrawFlags = 1;
    direction->SetDisplayMode(kPolylineMode);
    direction->SetPointSize(5.0f);
    direction->m_cDrawFlags = kArrowFlag;
    direction->SetColor(kOptDirColour);
    const CORVAPt& base = direction->m_vPoints.front();
    // The normal is copied out while this method still owns the cloud, because base refers into
    // its point list and ownership passes on just below.
    const float normal[3] = {base.nx, base.ny, base.nz};
    AddCalculated(mesh.release(), "OptDirModel");
    AddCalculated(direction.release(), "OptDir");
    CORVAEditFunc().AlignViewToDirection(normal);
    return StepOutcome::MoveOn;
}

CKerbixWizardDlg::StepOutcome CKerbixWizardDlg::LeaveInsertionDirection()
{
    CORVADataStructure& objects = m_pDoc->GetObjects();
    // "WaxModel" stands for the whole result of this step, although "MatModel" is made with it.
    // The two are added and deleted together, so testing one is enough.
    if (objects.FindByName("WaxModel"))
        return StepOutcome::MoveOn;
    auto* model = Named<CObjTriMesh>(objects, "OptDirModel");
    auto* direction = Named<CObjPtCloud>(objects, "OptDir");
    auto material = std::make_unique<CObjTriMesh>();
    auto wax = std::make_unique<CObjTriMesh>();
    // A missing input is turned into the same negative result as a failed computation, which gives
    // both one path for the message and the outcome.
    const int result = model && direction ? StepCore().ComputeBlockOut(*model, *direction, *material, *wax) : -1;
    if (result < 0) {
        if (App()->IsCancelRequested())
            return StepOutcome::Cancelled;
        ShowMessage(App(), CORVAKerbixCore::BlockOutFailedString, "Blocking out failed!");
        return StepOutcome::FailedResetProgress;
    }
    material->m_cDrawFlags = 2;
    wax->SetColor(kWaxColour);
    wax->m_fTransparency = kWaxTransparency;
    AddCalculated(material.release(), "MatModel");
    AddCalculated(wax.release(), "WaxModel");
    // The autosave follows once both meshes are in the document, so the saved progress does not
    // hold one without the other.
    AutosaveProgress(1);
    m_pDoc->UpdateAllViews(0);
    return StepOutcome::MoveOn;
}

CKerbixWizardDlg::StepOutcome CKerbixWizardDlg::LeaveBlockOut()
{
    CORVAApp* app = App();
    CORVADataStructure& objects = m_pDoc->GetObjects();
    if (objects.FindByName("WorkModel"))
        return StepOutcome::MoveOn;
    auto* wax = Named<CObjTriMesh>(objects, "WaxModel");
    auto* material = Named<CObjTriMesh>(objects, "MatModel");
    std::vector<CORVAObject*> cylinders;
    objects.CollectByName("ImpCyl", cylinders);

    auto* direction = Named<CObjPtCloud>(objects, "OptDir");
    // The angle check is skipped for the user-defined material, without cylinders, and without a
    // direction to measure against. In those cases the merge goes ahead with the cylinders as they
    // are.
    if (m_nPanelMaterialCode != app->m_nUserDefinedMaterialCode && !cylinders.empty() && direction) {
        std::vector<std::unique_ptr<CObjTriMesh>> replacements;
        std::vector<std::unique_ptr<CObjTriMesh>> previews;
        const int check = StepCore().CheckImplantCylinders(*direction, cylinders, replacements, previews);
        // Unlike elsewhere in these steps, a negative result leads to a question and not to an
        // error. Yes swaps the cylinders, No goes on with the present ones, and Cancel keeps the
        // user in the step.
        if (check < 0) {
            m_ImplantPreview.clear();
            for (const auto& preview : previews)
                if (preview)
                    m_ImplantPreview.push_back(*preview);
            // The views are refreshed before the question, while the preview list is filled, since
            // the dialog holds this method up until it is answered.
            m_pDoc->UpdateAllViews(0);
            const orvena::platform::MsgResult answer =
                orvena::platform::Ui().Message(app->GetString(kImplantQuestionString,
                                                              "The angles of the implant cylinders cause insertion "
                                                              "problems. Do you want to expand the insertion?"),
                                               orvena::platform::MsgButtons::YesNoCancel,
                                               orvena::platform::MsgIcon::Question);
            // Cleared for each of the three answers before any of them is acted on, so no return
            // below can leave the preview behind.
            m_ImplantPreview.clear();
            if (answer == orvena::platform::MsgResult::Cancel) {
                m_pDoc->UpdateAllViews(0);
                return StepOutcome::FailedResetProgress;
            }
            if (answer == orvena::platform::MsgResult::Yes)
                StepCore().ReplaceImplantCylinders(cylinders, replacements);
            else
                m_pDoc->UpdateAllViews(0);
        }
    }
    if (!wax || !material) {
        ShowMessage(app, CORVAKerbixCore::WorkModelFailedString, "Error merging work model!");
        return StepOutcome::Failed;
    }
    // Declared outside the branch because source may point to it until the merge is done. Without
    // cylinders source stays on the wax mesh and this one remains unused.
    CObjTriMesh united;
    CObjTriMesh* source = wax;
    if (!cylinders.empty()) {
        if (StepCore().AddImplantCylinders(*wax, cylinders, united) < 0) {
            if (app->IsCancelRequested())
                return StepOutcome::Cancelled;
            ShowMessage(app, CORVAKerbixCore::ImplantCylindersFailedString, "Error adding implant cylinders!");
            return StepOutcome::Failed;
        }
        source = &united;
    }
    auto work = std::make_unique<CObjTriMesh>();
    if (StepCore().MergeWorkModel(*material, *source, *work) < 0) {
        if (app->IsCancelRequested())
            return StepOutcome::Cancelled;
        ShowMessage(app, CORVAKerbixCore::WorkModelFailedString, "Error merging work model!");
        return StepOutcome::Failed;
    }
    // Just crossings and folds are asked for here, with no openings, and directly rather than
    // through InspectTrayOnce. The inspection has to come before the release below, after which
    // work is null.
    const TrayFlaws flaws =
        StepCore().InspectResult(*work, 0, TrayCheck(TrayFlawKind::Crossings) | TrayCheck(TrayFlawKind::Folds));
    AddCalculated(work.release(), "WorkModel");
    AddFlawPlaces(flaws, "WorkModelFlaws");
    AutosaveProgress(1);
    m_pDoc->UpdateAllViews(0);
    ShowResultFlaws(flaws, kWorkModelFlawsString, "The work model has flaws:");
    return StepOutcome::MoveOn;
}

// The return value tells whether the caller may go on, and written whether the contour changed.
// With no contour or nothing pending the result is true with written false; an unreadable field
// gives false and leaves the contour and its pending tag untouched.
bool CKerbixWizardDlg::WritePendingEdgeThickness(bool& written)
{
    written = false;
    auto* contour = Named<CObjPtCloud>(m_pDoc->GetObjects(), "TrayBoundaryCurve");
    if (!contour || contour->GetObjectTag() != EdgeThicknessPending)
        return true;
    float edge = 0.0f;
    if (!ReadDesignValue(IdEdgeThickness, edge))
        return false;
    // The normal fields of the contour points carry the edge thickness, not a direction: an edge
    // of 2.0 is stored as (2.0, 0, 0) on every point. Code that treats them as unit normals would
    // misread them.
    for (CORVAPt& point : contour->m_vPoints) {
        point.nx = edge;
        point.ny = 0.0f;
        point.nz = 0.0f;
    }
    // The tag stops a second write: the next call sees that nothing is pending and returns early,
    // even if the field has changed since.
    contour->SetObjectTag(EdgeThicknessWritten);
    m_bEdgeThicknessRefused = false;
    written = true;
    return true;
}

CKerbixWizardDlg::StepOutcome CKerbixWizardDlg::LeaveContour()
{
    bool written = false;
    if (!WritePendingEdgeThickness(written))
        return StepOutcome::Failed;
    // An autosave is needed only if the points were really rewritten, so passing through an
    // unchanged step does not save again.
    if (written)
        AutosaveProgress(1);
    return StepOutcome::MoveOn;
}

CKerbixWizardDlg::StepOutcome CKerbixWizardDlg::LeaveDesign()
{
    CORVAApp* app = App();
    CORVADataStructure& objects = m_pDoc->GetObjects();
    if (objects.FindByName("InitialTray"))
        return StepOutcome::MoveOn;
    float spacer = 0.0f;
    float thickness = 0.0f;
    float localSpacer = 0.0f;
    // In the panel's order; an edge typed out of bounds is still pending on
    // the contour.
    bool edgeWritten = false;
    // The reading stops at the first value refused, so the user deals with one field at a time,
    // and nothing has been built by then.
    if (!ReadDesignValue(IdThickness, thickness) ||
        (m_bEdgeThicknessRefused && !WritePendingEdgeThickness(edgeWritten)) || !ReadDesignValue(IdSpacer, spacer) ||
        !ReadDesignValue(IdLocalSpacer, localSpacer))
        return StepOutcome::Failed;
    std::vector<CORVAObject*> localObjects;
    objects.CollectByName("TrayLocBoundaryCurve", localObjects);
    std::vector<CObjPtCloud*> locals;
    // Objects that share the name but are not point clouds are dropped, so the builder gets curves
    // without null entries.
    for (CORVAObject* object : localObjects)
        if (auto* curve = dynamic_cast<CObjPtCloud*>(object))
            locals.push_back(curve);
    auto* work = Named<CObjTriMesh>(objects, "WorkModel");
    auto* contour = Named<CObjPtCloud>(objects, "TrayBoundaryCurve");
    auto tray = std::make_unique<CObjTriMesh>();
    auto noGo = std::make_unique<CObjTriMesh>();
    auto beadingNoGo = std::make_unique<CObjTriMesh>();
    auto inner = std::make_unique<CObjPtCloud>();
    auto outer = std::make_unique<CObjPtCloud>();
    int orderCode = 0;
    // The choice below follows the material code of the order, while LeaveBlockOut compares
    // m_nPanelMaterialCode.
    ReadOrderMaterialCode(orderCode);
    bool built = false;
    if (work && contour) {
        // For the user-defined material the builder writes straight into tray, and beadingNoGo
        // stays empty. Other materials build a plain tray first and then finish its border.
        if (orderCode == app->m_nUserDefinedMaterialCode) {
            built = StepCore().BuildInitialTray(*work, *contour, locals, spacer, thickness, localSpacer, *tray, *noGo,
                                                *inner, *outer) == 0;
        } else {
            CObjTriMesh plain;
            // The border is finished only if the plain tray was built, as && stops otherwise. Mind
            // the order of the curves: the builder takes inner before outer, the finishing takes
            // outer before inner. Success is exactly 0 here, so a positive result counts as a
            // failure too.
            built = StepCore().BuildInitialTray(*work, *contour, locals, spacer, thickness, localSpacer, plain, *noGo,
                                                *inner, *outer) == 0 &&
                    StepCore().FinishInitialTrayBorder(plain, *noGo, *outer, *inner, app->m_fLibraryMaterial[3],
                                                       app->m_fLibraryMaterial[4],
                                                       app->m_Settings.m_fBeadingOuterThickness, *tray,
                                                       *beadingNoGo) == 0;
        }
    }
    if (!built) {
        if (app->IsCancelRequested())
            return StepOutcome::Cancelled;
        ShowMessage(app, CORVAKerbixCore::InitialTrayFailedString, "Error calculating initial basis!");
        return StepOutcome::Failed;
    }
    // Nothing is cut through the initial tray: it has no handle.
    const TrayFlaws flaws = InspectTrayOnce(*tray, 0, AllTrayChecks);
    tray->SetColor(kTrayColour);
    AddCalculated(tray.release(), "InitialTray");
    AddFlawPlaces(flaws, "InitialTrayFlaws");
    // These helper objects are stored for both kinds of material, so "BeadingNoGo" exists even
    // when it is empty. They are hidden as they are added, and ShowStageObjects has no rule that
    // would show them.
    const std::pair<CORVAObject*, const char*> hidden[] = {{noGo.release(), "NoGoArea"},
                                                           {beadingNoGo.release(), "BeadingNoGo"},
                                                           {inner.release(), "InnerBorderCurve"},
                                                           {outer.release(), "OuterBorderCurve"}};
    for (const auto& [object, name] : hidden) {
        AddCalculated(object, name);
        object->SetVisible(0);
    }
    AutosaveProgress(1);
    m_pDoc->UpdateAllViews(0);
    ShowResultFlaws(flaws, kInitialTrayFlawsString, "The initial tray has flaws:");
    return StepOutcome::MoveOn;
}

CKerbixWizardDlg::StepOutcome CKerbixWizardDlg::LeaveAttachments()
{
    CORVADataStructure& objects = m_pDoc->GetObjects();
    if (objects.FindByName("MergedTray"))
        return StepOutcome::MoveOn;
    std::vector<CORVAObject*> attachments;
    objects.CollectByName("Attachment", attachments);
    auto* initial = Named<CObjTriMesh>(objects, "InitialTray");
    auto tray = std::make_unique<CObjTriMesh>();
    // The start value makes a missing initial tray, or one of another type, end in the same error
    // branch as a failed merge.
    int result = -1;
    // Each channel opens a way through the tray, and an attachment brings
    // the handles of its own shape.
    int openings = 0;
    if (initial) {
        result = StepCore().MergeTrayParts(Named<CObjTriMesh>(objects, "WorkModel"), *initial, attachments, *tray);
        std::vector<CORVAObject*> channels;
        objects.CollectByName("ChannelCyl", channels);
        if (result == 0 && !channels.empty()) {
            result = StepCore().AddChannelCylinders(*tray, channels);
            // Two channels and an attachment with one handle of its own give openings = 3. Without
            // this number the inspection would have no way to tell intended openings from faulty
            // handles.
            openings += static_cast<int>(channels.size());
        }
        for (CORVAObject* object : attachments)
            if (auto* attachment = dynamic_cast<CObjTriMesh*>(object))
                openings += std::max(0, StepCore().InspectResult(*attachment, 0, 0).handles);
    }
    if (result < 0) {
        if (App()->IsCancelRequested())
            return StepOutcome::Cancelled;
        ShowMessage(App(), CORVAKerbixCore::MergedTrayFailedString, "Error merging basis!");
        return StepOutcome::Failed;
    }
    const TrayFlaws flaws = InspectTrayOnce(*tray, openings, AllTrayChecks);
    tray->SetColor(kTrayColour);
    m_nBuiltMergedTrayTriangles = tray->GetNumTriangles();
    // The pointer outlives the release below, so the id can be read once the document holds the
    // tray. Together with the triangle count it records which merged tray this step built.
    CObjTriMesh* built = tray.get();
    AddCalculated(tray.release(), "MergedTray");
    m_nBuiltMergedTrayId = built->GetId();
    AddFlawPlaces(flaws, "MergedTrayFlaws");
    AutosaveProgress(1);
    m_pDoc->UpdateAllViews(0);
    ShowResultFlaws(flaws, kMergedTrayFlawsString, "The merged tray has flaws:");
    return StepOutcome::MoveOn;
}

CKerbixWizardDlg::StepOutcome CKerbixWizardDlg::LeaveFinalising()
{
    // The intermediate objects go only once the archive holds the order: a
    // failed save keeps the wizard, and its work, in this step.
    if (m_bModified && !StoreOrder(0))
        return StepOutcome::Failed;
    // The step becomes invalid before the wizard is wound up, so a ShowStageObjects call from then
    // on returns at once instead of applying the rules of step 8.
    m_nStep = -1;
    FinishWizard();
    return StepOutcome::MoveOn;
}

// ---- stage objects -------------------------------------------------------------------------

bool CKerbixWizardDlg::DeleteObjectsFromStage(int stage)
{
    // Set before the range check, so even a change that invalidates no stage marks the order as
    // modified and LeaveFinalising will save it.
    m_bModified = true;
    if (stage < 1 || stage > 6 || !m_pDoc)
        return true;
    // Each stage rests on the ones before it, so every later stage goes too.
    if (stage <= 1) {
        DeleteNamed("ImportedModel");
        DeleteNamed("OptDir");
        DeleteNamed("OptDirModel");
    }
    if (stage <= 2) {
        DeleteNamed("WaxModel");
        DeleteNamed("MatModel");
        DeleteAllNamed("WaxGeometry", false);
        DeleteAllNamed("ImpCyl", false);
        // Channel cylinders may be locked, and the plain collection would leave those behind; the
        // other names are collected without the locked ones.
        DeleteAllNamed("ChannelCyl", true);
    }
    if (stage <= 3) {
        DeleteNamed("WorkModel");
        DeleteNamed("WorkModelFlaws");
        DeleteAllNamed("TrayLocBoundaryCurve", false);
        DeleteNamed("FoldPoint");
        DeleteNamed("TrayBoundaryCurve");
        DeleteNamed("OccPlane");
        DeleteNamed("OccPlaneDir");
        // The curves are gone, so their count, the selection and the editors are reset in the same
        // block. An editor left attached would go on working with a deleted curve.
        m_nCurveCount = 0;
        m_nSelectedCurve = NoCurveSelected;
        m_ContourEditor.Attach(nullptr, nullptr, 0);
        m_LocalCurveEditors.clear();
    }
    if (stage <= 5) {
        DeleteNamed("InitialTray");
        DeleteNamed("InitialTrayFlaws");
        DeleteNamed("NoGoArea");
        DeleteNamed("BeadingNoGo");
        DeleteNamed("InnerBorderCurve");
        DeleteNamed("OuterBorderCurve");
        DeleteAllNamed("Attachment", false);
    }
    // Reached for every stage from 1 to 6, because the merged tray depends on all of them. The
    // export mark falls with it, as it applied to the deleted tray.
    DeleteNamed("MergedTray");
    DeleteNamed("MergedTrayFlaws");
    m_bExported = false;
    // The highlighted cylinder, curve or attachment may be among the deleted.
    m_pHighlighted = nullptr;
    return true;
}

void CKerbixWizardDlg::DeleteIntermediateObjects()
{
    // "WorkModel" and "MergedTray" are absent from these names on purpose of the result: they are
    // what remains of the calculated stages. A new helper object has to be added here as well as
    // in DeleteObjectsFromStage, or it stays in the document.
    for (const char* name : {"ImportedModel", "OptDirModel", "OptDir", "WaxModel", "MatModel", "TrayBoundaryCurve",
                             "InitialTray", "NoGoArea", "BeadingNoGo", "InnerBorderCurve", "OuterBorderCurve",
                             "WorkModelFlaws", "InitialTrayFlaws", "MergedTrayFlaws"})
        DeleteNamed(name);
    DeleteAllNamed("Attachment", false);
    DeleteAllNamed("TrayLocBoundaryCurve", false);
    DeleteNamed("FoldPoint");
    DeleteAllNamed("WaxGeometry", false);
    DeleteNamed("OccPlane");
    DeleteNamed("OccPlaneDir");
    DeleteAllNamed("ImpCyl", false);
    DeleteAllNamed("ChannelCyl", true);
}

void CKerbixWizardDlg::ShowStageObjects()
{
    // Step 0 and the -1 set by LeaveFinalising change no visibility.
    if (m_nStep < 1 || m_nStep > LastStep || !m_pDoc)
        return;
    CORVADataStructure& objects = m_pDoc->GetObjects();
    const int step = m_nStep;
    // Each object's visibility in this step, and the display it takes when shown.
    struct Rule {
        const char* name;
        // True applies the rule to the objects collected under the name, false to the single one
        // that FindByName returns.
        bool all;
        bool visible;
        int mode;   // -1 unchanged
        bool arrow;
    };
    // The table is built anew on each call because its visibility column is worked out from the
    // current step. In step 5, for example, just "WorkModel" and the "TrayLocBoundaryCurve"
    // objects are shown, and in step 7 "WorkModel" and "MergedTray".
    const Rule rules[] = {
        {"ImportedModel", false, step == 1, -1, false},
        {"OptDirModel", false, step == 2, -1, false},
        {"OptDir", false, step == 2, kPolylineMode, true},
        {"WaxModel", false, step == 3, -1, false},
        {"MatModel", false, step == 3, -1, false},
        {"WorkModel", false, step >= 4, -1, false},
        {"TrayBoundaryCurve", false, step == 4, kPolylineMode, false},
        {"InitialTray", false, step == 6, -1, false},
        {"Attachment", true, step == 6, kTransparentMode, false},
        {"MergedTray", false, step >= 7, -1, false},
        {"TrayLocBoundaryCurve", true, step == 4 || step == 5, kPolylineMode, false},
        {"FoldPoint", false, step == 4, -1, false},
        {"WaxGeometry", true, step == 3, -1, false},
        {"OccPlane", false, step == 4, kTransparentMode, false},
        {"OccPlaneDir", false, step == 4, kPolylineMode, true},
        {"ImpCyl", true, step == 3, -1, false},
        {"ChannelCyl", true, step == 3, -1, false},
    };
    for (const Rule& rule : rules) {
        std::vector<CORVAObject*> found;
        if (rule.all)
            objects.CollectByName(rule.name, found);
        else if (CORVAObject* object = objects.FindByName(rule.name))
            found.push_back(object);
        for (CORVAObject* object : found) {
            // Visibility is written in both directions, so an object left over from the previous
            // step is hidden without knowing which step that was. Hidden objects keep their
            // display mode and flags.
            object->SetVisible(rule.visible ? 1 : 0);
            if (!rule.visible)
                continue;
            if (rule.mode >= 0)
                object->SetDisplayMode(rule.mode);
            if (rule.arrow)
                object->m_cDrawFlags |= kArrowFlag;
        }
    }
}
