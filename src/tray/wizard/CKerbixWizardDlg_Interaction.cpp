// The tray wizard as the views' element while no step tool runs: the hand-back
// of the step tools, the keys of the wizard's window and of the views, the
// highlight, deletion and dragging of cylinders, curves and attachments, the
// picks of the fold point and the occlusal plane, and the overlay.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>

#include "core/CORVAApp.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "tray/wizard/CKerbixWizardDlg.h"

namespace {

// Gives the wizard the views' input whenever a step tool has handed it back, and acts on it
// according to m_nStep. OnChildToolEnded walks a table of rows and runs those that fit the ended
// tool, which hides the tool's controls and enables the step's own. Mouse moves record what lies
// under the cursor in m_pHighlighted, m_nPlaneHover and m_nSelectedCurve; clicks and the Delete
// key then act on that record instead of picking anew. Cylinders take part in step 3, the occlusal
// plane and the curves in step 4, attachments in step 6. Draw and DrawLate paint the matching
// transient parts.
constexpr int kPlaneHoverString = 464;
constexpr uint32_t kHoveredPlaneColour = 0xFF00FF;
constexpr uint32_t kRestingPlaneColour = 0xFF0080;
// This value and the next are assigned whole to m_cDrawFlags, not or-ed in, so the resting and the
// hovered state replace one another.
constexpr uint8_t kArrowFlag = 0x10;
constexpr uint8_t kHoveredArrowFlag = 0x20;
constexpr uint32_t kFoldPointColour = 0x0080FF;
constexpr int kDeleteElementsHintString = 61340;
constexpr int kDeleteElementsUndoString = 61341;

// The edit fields in which Return commits the field.
constexpr int kKeyEditFields[] = {1789, 1790, 1791, 1792, 1793, 1794, 1798, 1799, 1800, 1804, 1805,
                                  1862, 1863, 1878, 1884, 1885, 1888, 1889, 1890, 1900, 1901, 1902,
                                  1905, 1929, 1930, 1931, 1932, 1933, 1941, 1947, 1950, 1953, 1957};

}   // namespace

// What a row of the hand-back table does.
enum class CKerbixWizardDlg::HandBackAction {
    // Changes nothing when run. Its rows take the unlisted codes of steps 3 and 6, and since they
    // are not marked last, the step's closing rows still run after them.
    None,
    RestoreAfterManualAxis,
    HideWaxGeometry,
    BlockOut,
    HideBlockOut,
    HideAdjustWax,
    HideLocateImplant,
    EnableBlockOutStep,
    EndContourTool,
    EndEdgeThinning,
    HideAttachElements,
    HideRimFrame,
    HideOcclusalRim,
    HideGingivaStops,
    EnableAttachmentStep,
    ShowAttachmentDeleteGroup,
    HideEngraving,
    EndBeading,
    MarkModified,
    HideAreaFrame,
    HideRetentionArea,
    HideHoleArea,
    HideHoles,
    EnableModificationStep,
    EndFinalising,
};

namespace {

using Action = CKerbixWizardDlg::HandBackAction;

// Which codes a row takes: the listed ones, any code, or the codes that no
// row of the step lists ("other").
enum class CodeMatch { Listed, Any, Other };
// Which outcomes a row takes.
enum class Outcome { Either, Accepted, NotAccepted };

// One rule of the hand-back: step, code and outcome must all fit before the action runs. Several
// rows may fit one hand-back, so the order of the table is the order of the actions.
struct HandBackRow {
    int step;
    CodeMatch match;
    int codes[4];
    // How many entries of codes count. The unused ones are zero, and 0 is itself a code that rows
    // list, so reading past the count would make a row for {17, 18} take code 0 as well.
    int codeCount;
    Outcome outcome;
    Action action;
    // No later row of the step runs after this one.
    bool last;
};

// Rows run in order; every row whose (step, code, outcome) matches runs.
constexpr HandBackRow kHandBack[] = {
    {2, CodeMatch::Any, {}, 0, Outcome::Either, Action::RestoreAfterManualAxis, false},
    {3, CodeMatch::Listed, {0}, 1, Outcome::Either, Action::HideWaxGeometry, false},
    {3, CodeMatch::Listed, {1}, 1, Outcome::Accepted, Action::BlockOut, false},
    {3, CodeMatch::Listed, {1}, 1, Outcome::Either, Action::HideBlockOut, false},
    {3, CodeMatch::Listed, {2}, 1, Outcome::Either, Action::HideAdjustWax, false},
    {3, CodeMatch::Listed, {3}, 1, Outcome::Either, Action::HideLocateImplant, false},
    {3, CodeMatch::Other, {}, 0, Outcome::Either, Action::None, false},
    {3, CodeMatch::Any, {}, 0, Outcome::Either, Action::EnableBlockOutStep, false},
    {4, CodeMatch::Any, {}, 0, Outcome::Either, Action::EndContourTool, false},
    {5, CodeMatch::Any, {}, 0, Outcome::Either, Action::EndEdgeThinning, false},
    {6, CodeMatch::Listed, {0}, 1, Outcome::Either, Action::HideAttachElements, false},
    {6, CodeMatch::Listed, {19}, 1, Outcome::NotAccepted, Action::HideRimFrame, false},
    {6, CodeMatch::Listed, {29}, 1, Outcome::Either, Action::HideOcclusalRim, false},
    {6, CodeMatch::Listed, {2006}, 1, Outcome::Either, Action::HideGingivaStops, false},
    {6, CodeMatch::Other, {}, 0, Outcome::Either, Action::None, false},
    {6, CodeMatch::Listed, {0, 29, 2006}, 3, Outcome::Either, Action::EnableAttachmentStep, false},
    {6, CodeMatch::Listed, {19}, 1, Outcome::NotAccepted, Action::EnableAttachmentStep, false},
    {6, CodeMatch::Any, {}, 0, Outcome::Either, Action::ShowAttachmentDeleteGroup, false},
    {7, CodeMatch::Listed, {0}, 1, Outcome::Either, Action::HideEngraving, false},
    {7, CodeMatch::Listed, {1}, 1, Outcome::Either, Action::EndBeading, true},
    {7, CodeMatch::Listed, {17, 18}, 2, Outcome::Accepted, Action::MarkModified, true},
    {7, CodeMatch::Listed, {17, 18}, 2, Outcome::NotAccepted, Action::HideAreaFrame, false},
    {7, CodeMatch::Listed, {27}, 1, Outcome::Either, Action::HideRetentionArea, false},
    {7, CodeMatch::Listed, {28}, 1, Outcome::Either, Action::HideHoleArea, false},
    {7, CodeMatch::Listed, {2006}, 1, Outcome::Either, Action::HideHoles, false},
    {7, CodeMatch::Other, {}, 0, Outcome::Either, Action::MarkModified, true},
    {7, CodeMatch::Listed, {0, 27, 28, 2006}, 4, Outcome::Either, Action::EnableModificationStep, false},
    {7, CodeMatch::Listed, {17, 18}, 2, Outcome::NotAccepted, Action::EnableModificationStep, false},
    {8, CodeMatch::Any, {}, 0, Outcome::Either, Action::EndFinalising, false},
};

// Looks at the first codeCount entries, so a row of kind Any or Other, with its count of 0, lists
// nothing.
bool Lists(const HandBackRow& row, int code)
{
    for (int i = 0; i < row.codeCount; ++i)
        if (row.codes[i] == code)
            return true;
    return false;
}

// Leaves the outcome out of account: a code counts as listed even if its rows want the other
// outcome. In step 6, code 19 is listed for NotAccepted alone, so an accepted 19 does not fall to
// the Other row either; just the closing Any row runs for it.
bool ListedInStep(int step, int code)
{
    for (const HandBackRow& row : kHandBack)
        if (row.step == step && row.match == CodeMatch::Listed && Lists(row, code))
            return true;
    return false;
}

// Tests the cheap conditions first and the codes last. An Other row has to search the whole table
// for its step, so adding a Listed row for a code also takes that code away from the step's Other
// row.
bool Matches(const HandBackRow& row, int step, int code, bool accepted)
{
    if (row.step != step)
        return false;
    if (row.outcome == Outcome::Accepted && !accepted)
        return false;
    if (row.outcome == Outcome::NotAccepted && accepted)
        return false;
    switch (row.match) {
    case CodeMatch::Any:
        return true;
    case CodeMatch::Listed:
        return Lists(row, code);
    case CodeMatch::Other:
        return !ListedInStep(step, code);
    }
    // Reached by no enumerator, since the three cases above return; it gives the function a result
    // on every path.
    return false;
}

}   // namespace

// ---- hand-back ---------------------------------------------------------------------------------

void CKerbixWizardDlg::OnChildToolEnded(int code, int result)
{
    // The wizard becomes the views' interaction element before the table runs, so the actions
    // below already work with the tool out of the way.
    if (m_pDoc) {
        if (CORVAViewSet* views = m_pDoc->GetViewSet())
            views->SetInteractionElement(this);
        m_pDoc->m_nBusy = 1;
    }
    savedBusyFlag = 0;
    pickMode = PickModeNone;
    attached = 1;
    // A wizard hidden for a tool in its own window would otherwise stay hidden.
    if (m_bHiddenForTool) {
        m_bHiddenForTool = false;
        if (CToolWindow* window = GetWindow())
            window->ShowWindow(true);
    }
    // Any nonzero result counts as accepted, negative ones included.
    const bool accepted = result != 0;
    // Step 3 with code 1 and result 1 runs BlockOut, HideBlockOut and EnableBlockOutStep, in that
    // order; with result 0 the first is left out. Step 7 with code 17 runs MarkModified when
    // accepted, otherwise HideAreaFrame and EnableModificationStep. A code that step 3 does not
    // list runs None and then EnableBlockOutStep.
    for (const HandBackRow& row : kHandBack) {
        if (!Matches(row, m_nStep, code, accepted))
            continue;
        RunHandBackAction(row.action, code, accepted);
        // With the present rows nothing further would match after a last row; the stop keeps rows
        // added below it from running too.
        if (row.last)
            break;
    }
}

// Works through the wizard's window and has no effect without one, whereas visibility goes through
// m_Controls.
void CKerbixWizardDlg::EnableControls(std::initializer_list<int> ids, bool enable)
{
    if (CToolWindow* window = GetWindow())
        for (const int id : ids)
            window->EnableControl(id, enable);
}

// The table has already sorted by code and outcome, so most cases ignore both. The outcome still
// matters to the three actions whose rows take either one but treat them differently: the manual
// axis, the contour tool and the edge thinning. Without a document, has() answers false and
// controls that depend on an object are hidden.
void CKerbixWizardDlg::RunHandBackAction(HandBackAction action, int code, bool accepted)
{
    CORVADataStructure* objects = m_pDoc ? &m_pDoc->GetObjects() : nullptr;
    const auto has = [objects](const char* name) { return objects && objects->FindByName(name) != nullptr; };
    switch (action) {
    case Action::None:
        break;
    case Action::RestoreAfterManualAxis:
        RestoreViewAfterManualAxis(accepted);
        break;
    case Action::HideWaxGeometry:
        ShowControls({1849, 1850, 1851, 1852, 1853}, false);
        break;
    case Action::BlockOut:
        // The block-out records its own undo step and reports its own failure.
        if (auto* wax = objects ? dynamic_cast<CObjTriMesh*>(objects->FindByName("WaxModel")) : nullptr)
            m_KerbixCore.BlockOutManually(*wax);
        break;
    case Action::HideBlockOut:
        ShowControls({1847, 1845, 1821, 1848}, false);
        break;
    case Action::HideAdjustWax:
        for (int id = 1854; id <= 1867; ++id)
            m_Controls.Show(id, false);
        break;
    case Action::HideLocateImplant:
        // CancelPickMode reads this flag in step 3. Left set, it would turn Escape for another
        // tool of the step into command 1974 instead of passing the key on.
        m_bImplantPlacement = false;
        for (int id = 1975; id <= 1985; ++id)
            m_Controls.Show(id, false);
        for (int id = 1970; id <= 1974; ++id)
            m_Controls.Show(id, false);
        ShowControls({1968, 1967, 1988, 1969, 1987, 1990, 1991, 1992}, false);
        break;
    case Action::EnableBlockOutStep: {
        EnableControls({1822, 1823, 1824, 1966, IdBack, IdNext}, true);
        // These two controls need at least one cylinder to work on. DeleteSelectedElement hides
        // them again when the last ImpCyl goes, so both places must agree on the ids.
        const bool cylinders = has("ImpCyl");
        ShowControls({1993, 1989}, cylinders);
        break;
    }
    case Action::EndContourTool:
        EndContourTool(code, accepted);
        break;
    case Action::EndEdgeThinning:
        // An accepted thinning makes what was built from the old edge obsolete; after a cancelled
        // one those objects stay as they are.
        if (accepted)
            DeleteObjectsFromStage(5);
        ShowControls({1777, 1778, 1779, 1805, 1869, 1827}, false);
        for (int id = 1767; id <= 1774; ++id)
            EnableControls({id}, true);
        EnableControls({1826, IdBack, IdNext}, true);
        EnableDesignValues();
        // Three further controls depend on a local boundary curve and keep their state when there
        // is none.
        if (has("TrayLocBoundaryCurve"))
            EnableControls({1775, 1776, 1800}, true);
        break;
    case Action::HideAttachElements:
        ShowControls({1870, 1871, 1872, 1873, 1874}, false);
        break;
    case Action::HideRimFrame:
        ShowControls({1943, 1942}, false);
        break;
    case Action::HideOcclusalRim:
        m_Controls.Show(1941, false);
        for (int id = 1944; id <= 1965; ++id)
            m_Controls.Show(id, false);
        break;
    case Action::HideGingivaStops:
        ShowControls({1875, 1876, 1877, 1878, 1879}, false);
        break;
    case Action::EnableAttachmentStep:
        EnableControls({1828, 1829, IdBack, IdNext}, true);
        UpdateOcclusalRimButton();
        break;
    case Action::ShowAttachmentDeleteGroup:
        // The last row of step 6 runs this for whatever code was handed back, accepted or not, so
        // the pair follows the attachments now in the document. SyncAttachmentDeleteGroup keeps
        // the same rule between hand-backs.
        ShowControls({33722, 1880}, has("Attachment"));
        break;
    case Action::HideEngraving:
        ShowControls({1904, 33733, 33734, 1905, 1906, 1907, 1908}, false);
        break;
    case Action::EndBeading:
        m_Controls.Show(33735, false);
        for (int id = 1909; id <= 1919; ++id)
            m_Controls.Show(id, false);
        ShowControls({1931, 1932, 1933}, false);
        EnableControls({1830, 1831, 1832, 1833, 1835, 1840, IdBack, IdNext}, true);
        m_Controls.Show(1835, true);
        m_bModified = true;
        break;
    case Action::MarkModified:
        m_bModified = true;
        break;
    case Action::HideAreaFrame:
        ShowControls({1881, 1882}, false);
        break;
    case Action::HideRetentionArea:
        ShowControls({1887, 1888, 1889, 1890, 1891, 1892}, false);
        for (int id = 33727; id <= 33732; ++id)
            m_Controls.Show(id, false);
        break;
    case Action::HideHoleArea:
        for (int id = 1893; id <= 1903; ++id)
            m_Controls.Show(id, false);
        m_Controls.Show(130, false);
        break;
    case Action::HideHoles:
        ShowControls({1883, 1884, 1885, 1886}, false);
        for (int id = 33723; id <= 33726; ++id)
            m_Controls.Show(id, false);
        break;
    case Action::EnableModificationStep:
        EnableControls({1830, 1831, 1832, 1833, 1835, 1840, IdBack, IdNext}, true);
        m_bModified = true;
        break;
    case Action::EndFinalising:
        for (int id = 1920; id <= 1930; ++id)
            m_Controls.Show(id, false);
        ShowControls({1665, 1838, 1839}, false);
        EnableControls({1836, 1837, IdBack, IdNext}, true);
        m_bModified = true;
        break;
    }
}

// Brings back what was hidden or changed for the manual axis tool and sets the camera. An accepted
// axis turns the stored viewpoint to the new insertion frame first; a rejected one leaves it
// untouched, so the view returns to where it was.
void CKerbixWizardDlg::RestoreViewAfterManualAxis(bool accepted)
{
    ShowControls({1695, 1843, 1844}, false);
    EnableControls({1820, IdBack, IdNext}, true);
    CORVAApp* app = App();
    if (m_pDoc)
        if (CORVAObject* direction = m_pDoc->GetObjects().FindByName("OptDir"))
            direction->SetVisible(1);
    app->m_bAxesTriad = 1;
    if (accepted) {
        // The tool leaves the insertion frame (x axis, y axis, direction) in
        // the shared data; zoom and centres stay as stored at its start.
        const float* frame = app->m_SharedData.m_fManualInsertionRotation;
        // The nine floats are three vectors in a row: 0 to 2 right, 3 to 5 up, 6 to 8 toward the
        // eye. For k = 1 the loop copies elements 1, 4 and 7, the y parts of the three.
        for (int k = 0; k < 3; ++k) {
            m_StoredViewpoint.m_fRight[k] = frame[k];
            m_StoredViewpoint.m_fUp[k] = frame[3 + k];
            m_StoredViewpoint.m_fTowardEye[k] = frame[6 + k];
        }
    }
    if (m_pView) {
        // OpenGL calls act on the current context, so the view is made current before its camera
        // is touched.
        m_pView->MakeCurrent();
        m_pView->GetOpenGL().SetViewpoint(m_StoredViewpoint);
    }
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

// Code 15 stands for the main contour, the other codes for a local curve. The method settles which
// contour the document keeps, then ties a control point editor to the resulting curve, and sets
// the Next button last, when the document's content is final.
void CKerbixWizardDlg::EndContourTool(int code, bool accepted)
{
    // IdNext is left out on purpose: it depends on whether a TrayBoundaryCurve exists, which is
    // known further down.
    EnableControls({IdBack, 1817, 1818, 1819, 1825}, true);
    ShowControls({1868, 1834, 1934, 1935, 1936}, false);
    if (!m_pDoc)
        return;
    CORVADataStructure& objects = m_pDoc->GetObjects();
    for (const char* name : {"OccPlane", "OccPlaneDir", "FoldPoint"})
        if (CORVAObject* object = objects.FindByName(name))
            object->SetVisible(1);
    auto* work = dynamic_cast<CObjTriMesh*>(objects.FindByName("WorkModel"));
    // The contour the tool was to replace: gone for a new one, back (with
    // its edge thickness as written) when the tool left none.
    bool contourBack = false;
    // Accepted with a TrayBoundaryCurve in the document: the old contour is destroyed. Cancelled,
    // or accepted without such a curve: the old one goes back. While it is held here it is not in
    // the document, so FindByName can find just the new one.
    if (code == 15 && m_pReplacedContour) {
        if (accepted && objects.FindByName("TrayBoundaryCurve")) {
            m_pReplacedContour.reset();
        } else {
            // release() gives up ownership as the document takes the object over; keeping it in
            // the smart pointer as well would lead to a double delete.
            objects.AppendObject(m_pReplacedContour.release());
            contourBack = true;
        }
    }
    if (accepted || contourBack) {
        // Counts the main contour and the local curves together, a contour put back included.
        // DeleteSelectedElement lowers it by one per deleted curve, and the mouse, Delete and Draw
        // code of step 4 skip the curves when it is 0.
        ++m_nCurveCount;
        CORVAControlPointCorrection* editor = nullptr;
        CObjPtCloud* curve = nullptr;
        if (code == 15) {
            curve = dynamic_cast<CObjPtCloud*>(objects.FindByName("TrayBoundaryCurve"));
            if (curve) {
                // EdgeThicknessPending goes on a new contour alone; on one put back it would
                // discard the thickness already written into it.
                if (!contourBack)
                    curve->SetObjectTag(EdgeThicknessPending);
                editor = &m_ContourEditor;
            }
        } else {
            // Takes the last collected curve for the one just made, which relies on CollectByName
            // giving the curves in the order they were added.
            std::vector<CORVAObject*> locals;
            objects.CollectByName("TrayLocBoundaryCurve", locals);
            curve = locals.empty() ? nullptr : dynamic_cast<CObjPtCloud*>(locals.back());
            if (curve) {
                // The editors are held by pointer, so the raw pointer taken on the next line stays
                // valid when the vector later grows. The position in this list is also the curve's
                // number in m_nSelectedCurve.
                m_LocalCurveEditors.push_back(std::make_unique<CORVAControlPointCorrection>());
                editor = m_LocalCurveEditors.back().get();
            }
        }
        // The editor picks on the work model's grid, which a reopened order
        // has only when its editors were attached at the start.
        if (editor && work && !work->m_pMeshGrid) {
            // The cell size is three average edges: edges of 0.4 give cells of 1.2. A mesh without
            // edges gets no grid, as a cell size of 0 would divide nothing.
            const float edge = work->GetAverageEdgeLength();
            if (edge > 0.0f)
                work->BuildMeshGrid(3.0f * edge);
        }
        // A tool that reports OK without leaving its curve gives no editor.
        if (editor) {
            editor->Attach(curve, work, 1);
            editor->SetCurve(curve, 1);
        }
    }
    // The main contour is what the next step needs; local curves alone do not open it.
    EnableControls({IdNext}, objects.FindByName("TrayBoundaryCurve") != nullptr);
    if (m_nCurveCount > 0)
        ShowControls({1938, 1937}, true);
    m_pDoc->UpdateAllViews(1);
}

// ---- keys ------------------------------------------------------------------------------------

bool CKerbixWizardDlg::IsKeyEditField(int id)
{
    return std::find(std::begin(kKeyEditFields), std::end(kKeyEditFields), id) != std::end(kKeyEditFields);
}

// Returns true when the key is used up and false when it should go on to the window. The order of
// the tests matters: a running tool comes first, then Escape, then a focused edit field, and last
// the wizard's shortcuts, so that typing into a field does not trigger them.
bool CKerbixWizardDlg::PreTranslateMessage(int message, int virtualKey, int focusedControl)
{
    CORVAInteractionElement* running = RunningElement();
    const bool toolRuns = running && running != this;
    if (message == WmKeyUp) {
        // Pairs with the key press handed on below; a tool that tracks Control would otherwise
        // take it for still held.
        if (virtualKey == KeyControl && toolRuns)
            running->OnKeyUp(virtualKey, 1, 0);
        return false;
    }
    if (message != WmKeyDown)
        return false;
    if ((virtualKey == KeyControl || virtualKey == KeyDelete) && toolRuns)
        running->OnKeyDown(virtualKey, 1, 0);
    // The tool may have ended the wizard's window meanwhile.
    if (IsWindowDestroyed())
        return true;
    // Escape is the running tool's (or ends the wizard's own pick or delete
    // mode), whatever of the panel has the focus: a button just clicked, a
    // list, a field. With nothing to end it is the window's.
    if (virtualKey == KeyEscape &&
        (toolRuns || (m_nStep == 4 && m_nContourPickMode != 0) || (m_nStep == 6 && m_Controls.IsShown(1939)))) {
        // Step 4 counts as having something to end while a pick mode is on, step 6 while control
        // 1939 shows, which is the sign of the delete mode there.
        CancelPickMode();
        return true;
    }
    // A negative focusedControl means the caller does not know the focus, and the wizard's own
    // record is used.
    const int focus = focusedControl >= 0 ? focusedControl : m_Controls.GetFocus();
    if (IsKeyEditField(focus)) {
        // Keys other than Return belong to the field: W or P is text there, and Delete removes a
        // character instead of an implant or attachment.
        if (virtualKey != KeyReturn)
            return false;
        // CommitFocusedValueField takes no id and works on the focused control, so the record is
        // brought in line with the actual focus first.
        if (focus != m_Controls.GetFocus())
            m_Controls.SetFocus(focus);
        CommitFocusedValueField();
        return true;
    }
    switch (virtualKey) {
    case KeyEscape:
        CancelPickMode();
        return true;
    case KeyPageUp:
    case KeyPageDown: {
        const CToolWindow* window = GetWindow();
        const bool back = virtualKey == KeyPageUp;
        // The page keys do what the buttons would: a disabled Back or Next leaves the key unused.
        // Back also needs a step above 0.
        if (!window || !window->IsControlEnabled(back ? IdBack : IdNext) || (back && m_nStep <= 0))
            return false;
        back ? OnBack() : OnNext();
        return true;
    }
    case KeyDelete:
        return DeleteSelectedElement();
    case 'W':
    case 'w':
        // The display methods return 0 when they changed something and -1 when their object is
        // absent, so a key without effect is passed on. The same holds for M, T and P.
        return ToggleWaxTransparency() == 0;
    case 'M':
    case 'm':
        return CycleWorkModelDisplay() == 0;
    case 'T':
    case 't':
        return CycleTrayDisplay() == 0;
    case 'P':
    case 'p':
        return ToggleOcclusalPlane() == 0;
    default:
        return false;
    }
}

// The keys as they arrive from a view. There is no focus to consider and no letter shortcut, the
// results are dropped, and the page keys go through BackByKey and NextByKey instead of the button
// handlers.
void CKerbixWizardDlg::OnKeyDown(int virtualKey, int, int)
{
    switch (virtualKey) {
    case KeyEscape:
        CancelPickMode();
        break;
    case KeyPageUp:
        if (m_nStep > 0)
            BackByKey();
        break;
    case KeyPageDown:
        NextByKey();
        break;
    case KeyDelete:
        DeleteSelectedElement();
        break;
    default:
        break;
    }
}

// Ends one thing per call. With no tool running that is the wizard's own pick mode in step 4 or
// delete mode in step 6; otherwise it is the tool, each step reaching it in its own way. With
// nothing to end, the call has no effect.
void CKerbixWizardDlg::CancelPickMode()
{
    CORVAInteractionElement* running = RunningElement();
    if (!running || running == this) {
        if (m_nStep == 4 && m_nContourPickMode != 0)
            EndContourPickMode();
        else if (m_nStep == 6 && m_Controls.IsShown(1939))
            SetAttachmentDeleteMode(false);
        return;
    }
    if (m_nStep == 3 && m_bImplantPlacement) {
        // As the tool's own "Cancel".
        OnSmallCommand(1974);
        return;
    }
    // In these two steps the tool is ended by its Cancel method; in the remaining ones it gets the
    // key and decides for itself what Escape means.
    if (m_nStep == 4 || m_nStep == 7)
        running->Cancel();
    else
        // The tool takes it as Escape in the view.
        running->OnKeyDown(KeyEscape, 1, 0);
}

// ---- display keys -------------------------------------------------------------------------

namespace {

// Hidden, then visible with display mode 12, then 11, then hidden again;
// -1 without the object.
int CycleDisplay(CORVAObject* object, CORVADoc& doc)
{
    if (!object)
        return -1;
    if (!object->GetVisible()) {
        object->SetVisible(1);
        object->SetDisplayMode(12);
    } else if (object->GetDisplayMode() == 12) {
        object->SetDisplayMode(11);
    } else {
        // Any mode other than 12 ends up here. A visible object in mode 5 is therefore hidden by
        // the first press and comes back in mode 12 with the second.
        object->SetVisible(0);
    }
    doc.UpdateAllViews(1);
    return 0;
}

}   // namespace

// Switches between modes 11 and 12; any mode other than 11 becomes 11. A hidden wax model is left
// alone and reported as -1, so the key goes on to the window.
int CKerbixWizardDlg::ToggleWaxTransparency()
{
    CORVAObject* wax = m_pDoc ? m_pDoc->GetObjects().FindByName("WaxModel") : nullptr;
    if (!wax || !wax->GetVisible())
        return -1;
    wax->SetDisplayMode(wax->GetDisplayMode() == 11 ? 12 : 11);
    m_pDoc->UpdateAllViews(1);
    return 0;
}

int CKerbixWizardDlg::CycleWorkModelDisplay() { return m_pDoc ? CycleDisplay(m_pDoc->FindWorkModel(), *m_pDoc) : -1; }

int CKerbixWizardDlg::CycleTrayDisplay() { return m_pDoc ? CycleDisplay(m_pDoc->FindTrayObject(), *m_pDoc) : -1; }

int CKerbixWizardDlg::ToggleOcclusalPlane()
{
    CORVADataStructure* objects = m_pDoc ? &m_pDoc->GetObjects() : nullptr;
    CORVAObject* plane = objects ? objects->FindByName("OccPlane") : nullptr;
    if (!plane)
        return -1;
    // The arrow is given the plane's new state instead of flipping its own, so the two come
    // together again even if they differed before.
    const int visible = plane->GetVisible() ? 0 : 1;
    plane->SetVisible(visible);
    if (CORVAObject* arrow = objects->FindByName("OccPlaneDir"))
        arrow->SetVisible(visible);
    m_pDoc->UpdateAllViews(1);
    return 0;
}

// ---- elements under the mouse ---------------------------------------------------------------

CORVAObject* CKerbixWizardDlg::FindElementAt(int x, int y)
{
    // Casts a ray from the cursor into the scene and returns the candidate it meets first, or
    // null. The visibility of the candidates is not looked at here.
    if (!m_pDoc || !m_pView)
        return nullptr;
    std::vector<CORVAObject*> found;
    // Step 6 searches the attachments; any other step gets the implant cylinders.
    m_pDoc->GetObjects().CollectByName(m_nStep == 6 ? "Attachment" : "ImpCyl", found);
    if (found.empty())
        return nullptr;
    float start[3];
    if (!m_pView->ClientToWorldAtDepth(x, y, 0.1, start))
        return nullptr;
    float direction[3];
    m_pView->GetViewDirection(direction);
    // The view's direction points toward the eye, so it is turned round to send the ray into the
    // scene. It does not depend on x and y; the cursor position enters through the start point
    // alone.
    for (float& c : direction)
        c = -c;
    CORVAObject* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (CORVAObject* object : found) {
        auto* mesh = dynamic_cast<CObjTriMesh*>(object);
        if (!mesh || mesh->m_vTriangles.empty())
            continue;
        // A mesh without edges has no cell size: its grid would never end.
        const float edge = mesh->GetAverageEdgeLength();
        // Written as a negated comparison so that a NaN length is skipped along with zero.
        if (!(edge > 0.0f))
            continue;
        CORVAMeshGrid* grid = mesh->GetMeshGrid(edge);
        if (!grid)
            continue;
        int triangle = -1;
        float hit[3];
        const float distance = grid->IntersectRay(start, direction, triangle, hit, nullptr);
        // triangle stays at -1 when the ray misses, and the distance counts for nothing then. The
        // strict comparison lets the first of two equally near objects win.
        if (triangle >= 0 && distance < bestDistance) {
            bestDistance = distance;
            best = object;
        }
    }
    return best;
}

// Returns m_pHighlighted if the document still has it, and clears it otherwise. Code that follows
// the pointer has to get it from here.
CORVAObject* CKerbixWizardDlg::LiveHighlight()
{
    // Tools and stage deletions take objects out of the document without
    // telling the wizard; a highlight that went with them is forgotten.
    if (!m_pHighlighted || !m_pDoc)
        return m_pHighlighted = nullptr;
    // Compares addresses without following m_pHighlighted, which may point to a deleted object; it
    // is followed only after it has been met in the list.
    for (CORVAObject* o = m_pDoc->GetObjects().GetFirst(); o; o = o->GetNext())
        if (o == m_pHighlighted)
            return o;
    return m_pHighlighted = nullptr;
}

// The delete mode has no flag of its own: it is on while its cancel control shows, 1940 for curves
// and 1939 for attachments. Step 3 gives null here and callers use LiveHighlight for it, because a
// cylinder is also highlighted to be edited.
CORVAObject* CKerbixWizardDlg::DeleteModeHighlight()
{
    // Curves (step 4) and attachments (step 6) are highlighted only to be
    // deleted: once their delete mode is cancelled the highlight deletes nothing.
    const int cancel = m_nStep == 4 ? 1940 : m_nStep == 6 ? 1939 : 0;
    return cancel != 0 && m_Controls.IsShown(cancel) ? LiveHighlight() : nullptr;
}

// Keeps at most one object highlighted: the old one gets its colour back before the new one is
// painted. A null found just clears the highlight.
void CKerbixWizardDlg::MoveHighlight(CORVAObject* found, uint32_t oldColour, uint32_t newColour)
{
    CORVAObject* old = LiveHighlight();
    // The mouse mostly moves within one object; returning here saves a redraw for each such move.
    if (found == old)
        return;
    // Attachments differ in colour (handles, stops, bite rims): each takes
    // its own back; cylinders and curves take the colour of their kind.
    if (old)
        old->SetColor(m_nStep == 6 ? m_nHighlightOwnColour : oldColour);
    m_nHighlightOwnColour = 0;
    if (found) {
        // Has to be read before the highlight colour is set, or the object would later be given
        // the highlight as its own colour.
        m_nHighlightOwnColour = found->GetColor();
        found->SetColor(newColour);
    }
    m_pHighlighted = found;
    // Only colours of the moving objects changed: the views paint them over their kept frames.
    if (m_pDoc)
        m_pDoc->RedrawViewOverlays();
}

// The objects the views paint over a kept frame. What MoveHighlight and HoverOcclusalPlane
// recolour must be in this list, because both ask for an overlay redraw alone; an object missing
// here would go on showing its old colour.
std::vector<CORVAObject*> CKerbixWizardDlg::GetMovingObjects() const
{
    std::vector<CORVAObject*> moving;
    if (!m_pDoc)
        return moving;
    CORVADataStructure& objects = m_pDoc->GetObjects();
    switch (m_nStep) {
    case 3:
        objects.CollectByName("ImpCyl", moving);
        break;
    case 4: {
        for (const char* name : {"OccPlane", "OccPlaneDir"})
            if (CORVAObject* object = objects.FindByName(name))
                moving.push_back(object);
        // The curves the hover highlights for deletion: those of the attached editors.
        const auto addCurve = [&moving](const CORVAControlPointCorrection& editor) {
            // An editor whose curve was deleted stays in the list as detached and has nothing to
            // paint.
            if (editor.m_cDetached == 0 && editor.m_pCurve)
                moving.push_back(editor.m_pCurve);
        };
        addCurve(m_ContourEditor);
        for (const auto& editor : m_LocalCurveEditors)
            addCurve(*editor);
        break;
    }
    case 6:
        objects.CollectByName("Attachment", moving);
        break;
    default:
        break;
    }
    return moving;
}

// Translates m_nSelectedCurve: -1 is the main contour, 0 and up a position among the local
// editors, and other values mean no curve. With two local editors 0 and 1 are valid and 2 gives
// null. Detached editors give null as well, so callers may use m_pCurve unchecked.
CORVAControlPointCorrection* CKerbixWizardDlg::SelectedEditor()
{
    CORVAControlPointCorrection* editor = nullptr;
    if (m_nSelectedCurve == -1)
        editor = &m_ContourEditor;
    else if (m_nSelectedCurve >= 0 && static_cast<size_t>(m_nSelectedCurve) < m_LocalCurveEditors.size())
        editor = m_LocalCurveEditors[static_cast<size_t>(m_nSelectedCurve)].get();
    return editor && editor->m_cDetached == 0 && editor->m_pCurve ? editor : nullptr;
}

// Turns the active view to look straight at the object along the normal of its first point.
// Objects that are not point clouds, or are empty, leave the view unchanged.
void CKerbixWizardDlg::AlignViewToObject(CORVAObject* object)
{
    auto* cloud = dynamic_cast<CObjPtCloud*>(object);
    if (!cloud || cloud->m_vPoints.empty() || !m_pDoc || !m_pDoc->GetViewSet())
        return;
    CORVAView* view = m_pDoc->GetViewSet()->GetActiveView();
    if (!view)
        return;
    const CORVAPt& p = cloud->m_vPoints[0];
    const float toward[3] = {p.nx, p.ny, p.nz};
    // Any right axis across the normal; the view completes the frame.
    const float helper[3] = {std::abs(p.nx) < 0.9f ? 1.0f : 0.0f, std::abs(p.nx) < 0.9f ? 0.0f : 1.0f, 0.0f};
    // The cross product of normal and helper. For the normal (0, 0, 1) the helper is (1, 0, 0), up
    // becomes (0, 1, 0) and right below (1, 0, 0). For the normal (1, 0, 0) the helper changes to
    // (0, 1, 0), since a parallel helper would make the product zero.
    float up[3] = {toward[1] * helper[2] - toward[2] * helper[1], toward[2] * helper[0] - toward[0] * helper[2],
                   toward[0] * helper[1] - toward[1] * helper[0]};
    const float length = std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
    // A point without a normal gives length 0, and a NaN fails the test too; the view then stays
    // as it is.
    if (!(length > 0.0f))
        return;
    for (float& c : up)
        c /= length;
    const float right[3] = {up[1] * toward[2] - up[2] * toward[1], up[2] * toward[0] - up[0] * toward[2],
                            up[0] * toward[1] - up[1] * toward[0]};
    view->SetViewAxes(right, up, toward);
}

// ---- mouse ------------------------------------------------------------------------------------

void CKerbixWizardDlg::HoverOcclusalPlane(int x, int y, bool& handled)
{
    handled = false;
    // Uses the document unchecked: the caller has to make sure there is one, as OnMouseMove does.
    CORVADataStructure& objects = m_pDoc->GetObjects();
    auto* arrow = dynamic_cast<CObjPtCloud*>(objects.FindByName("OccPlaneDir"));
    if (!arrow)
        return;
    const int state = HitOcclusalPlaneHandle(*arrow, x, y);
    // Colours and status text change when the state changes, not on each move, and are left alone
    // while the wheel shifts the plane.
    if (state != m_nPlaneHover && !m_bWheelMoving) {
        CORVAObject* plane = objects.FindByName("OccPlane");
        CORVAApp* app = App();
        if (state == 1) {
            arrow->SetColor(kHoveredPlaneColour);
            if (plane) {
                plane->SetColor(kHoveredPlaneColour);
                plane->GetCenter(m_PlaneCentre);
            }
            arrow->m_cDrawFlags = kHoveredArrowFlag;
            app->SetStatusText(app->GetString(kPlaneHoverString, "LMB to tilt, wheel to move occlusal plane"), 1);
        } else {
            arrow->SetColor(kRestingPlaneColour);
            if (plane)
                plane->SetColor(kRestingPlaneColour);
            arrow->m_cDrawFlags = kArrowFlag;
            app->SetStatusText("", 1);
        }
    }
    m_nPlaneHover = state;
    // The hover recolours the plane and its arrow alone.
    m_pDoc->RedrawViewOverlays();
    // Tells OnMouseMove to stop, so that curves lying near the handle are not selected along with
    // it.
    handled = m_nPlaneHover == 1 || m_bWheelMoving;
}

// Updates the hover state that the next click uses. Order counts in step 4: the plane's handle
// comes first, then a tilt under way, then the drag of a control point, and last a new selection
// with its highlight.
void CKerbixWizardDlg::OnMouseMove(int x, int y, int flags)
{
    if (!m_pDoc)
        return;
    switch (m_nStep) {
    case 3:
        // No element is searched while the middle or right button is down; the present highlight
        // stays.
        if (flags & (MouseKeyMiddle | MouseKeyRight))
            return;
        MoveHighlight(FindElementAt(x, y), ElementColour,
                      m_Controls.IsShown(1994) ? DeleteHighlightColour : HighlightColour);
        return;
    case 4: {
        if (m_nContourPickMode != 0)
            return;
        // With a button down the hover is not tested, so a tilt that started on the handle goes on
        // when the cursor leaves it.
        if (!(flags & (MouseKeyLeft | MouseKeyRight))) {
            bool handled = false;
            HoverOcclusalPlane(x, y, handled);
            if (handled)
                return;
        }
        if (m_bTilting) {
            if (auto* direction = dynamic_cast<CObjPtCloud*>(m_pDoc->GetObjects().FindByName("OptDir"));
                direction && !direction->m_vPoints.empty()) {
                // The tilt works in increments, because the start is moved along below: going from
                // x = 100 to 104 and on to 107 passes 4 and then 3, not 4 and 7.
                const CORVAPt& p = direction->m_vPoints[0];
                const float normal[3] = {p.nx, p.ny, p.nz};
                TiltOcclusalPlane(x - m_TiltStart[0], y - m_TiltStart[1], normal);
            }
            m_TiltStart[0] = x;
            m_TiltStart[1] = y;
        }
        if (m_nCurveCount <= 0)
            return;
        if (CORVAControlPointCorrection* editor = SelectedEditor())
            editor->DragControlPoint(x, y, flags);
        // A new control point is chosen only with both buttons up. Otherwise a dragged point would
        // lose the selection to a neighbour it passes.
        if (!(flags & (MouseKeyLeft | MouseKeyRight)))
            m_nSelectedCurve = PickContourControlPoint(x, y);
        if (m_Controls.IsShown(1940)) {
            CORVAControlPointCorrection* editor = SelectedEditor();
            MoveHighlight(editor ? editor->m_pCurve : nullptr, CurveColour, DeleteHighlightColour);
        } else {
            // Left over from a delete mode that was cancelled.
            MoveHighlight(nullptr, CurveColour, DeleteHighlightColour);
        }
        return;
    }
    case 6:
        // The attachments can change without a message to the wizard, so the delete controls are
        // brought up to date on each move, even with a button held.
        SyncAttachmentDeleteGroup();
        if (flags & (MouseKeyMiddle | MouseKeyRight))
            return;
        MoveHighlight(m_Controls.IsShown(1939) ? FindElementAt(x, y) : nullptr, ElementColour, DeleteHighlightColour);
        return;
    default:
        return;
    }
}

// Acts on what the last move found and does no picking itself; the coordinates serve as the start
// of a tilt.
void CKerbixWizardDlg::OnLButtonDown(int x, int y, int)
{
    switch (m_nStep) {
    case 3: {
        CORVAObject* cylinder = LiveHighlight();
        if (!cylinder)
            return;
        if (m_Controls.IsShown(1994)) {
            DeleteSelectedElement();
            return;
        }
        // The cylinder gets its resting colour back and is forgotten before the editing starts, so
        // it is not handed over in the highlight colour.
        cylinder->SetColor(ElementColour);
        m_pHighlighted = nullptr;
        EditImplant(cylinder);
        return;
    }
    case 4: {
        if (m_nPlaneHover > 0) {
            m_TiltStart[0] = x;
            m_TiltStart[1] = y;
            m_bTilting = true;
            return;
        }
        if (m_nCurveCount <= 0 || m_nContourPickMode != 0)
            return;
        // Clears a highlight left from a cancelled delete mode, so that the click below edits the
        // curve and does not show it as about to go.
        if (!m_Controls.IsShown(1940))
            MoveHighlight(nullptr, CurveColour, DeleteHighlightColour);
        if (DeleteModeHighlight()) {
            DeleteSelectedElement();
            return;
        }
        CORVAControlPointCorrection* editor = SelectedEditor();
        // A result of 0 or less means there is no point to drag, and the click ends without
        // touching the later stages.
        if (!editor || editor->AddSelectedControlPoint() <= 0)
            return;
        editor->BeginDrag();
        // Moving a point changes the main contour, so its edge thickness has to be worked out
        // again. Local curves are not tagged.
        if (editor == &m_ContourEditor && editor->m_pCurve)
            editor->m_pCurve->SetObjectTag(EdgeThicknessPending);
        // The trays were built on the old curves.
        DeleteObjectsFromStage(4);
        return;
    }
    case 6:
        DeleteSelectedElement();
        return;
    default:
        return;
    }
}

// Ends a tilt or a drag. Taking the left button out of the flags and replaying the move refreshes
// hover and highlight at once, without waiting for the mouse to move again.
void CKerbixWizardDlg::OnLButtonUp(int x, int y, int flags)
{
    switch (m_nStep) {
    case 4:
        if (m_bTilting) {
            m_bTilting = false;
            OnMouseMove(x, y, flags & ~MouseKeyLeft);
            return;
        }
        if (m_nCurveCount > 0 && m_nContourPickMode == 0)
            if (CORVAControlPointCorrection* editor = SelectedEditor(); editor && editor->EndDrag() == 0)
                editor->RebuildControlPoints();
        return;
    case 6:
        OnMouseMove(x, y, flags & ~MouseKeyLeft);
        return;
    default:
        return;
    }
}

// ---- picks ------------------------------------------------------------------------------------

void CKerbixWizardDlg::OnObjectPicked(CORVAObject*, int, int, const float hitPoint[3], int)
{
    if (m_nStep != 4 || !m_pDoc)
        return;
    // Only the position is taken from the pick; the point's other members keep their defaults.
    CORVAPt point;
    point.x = hitPoint[0];
    point.y = hitPoint[1];
    point.z = hitPoint[2];
    // Mode 1 is done after one pick. Mode 2 collects points, the first two picks leaving the
    // method early with the mode still on and the third building the plane.
    if (m_nContourPickMode == 1) {
        // No delete follows: AddObject hands the cloud to the document, which keeps it from then
        // on.
        auto* fold = new CObjPtCloud;
        fold->m_vPoints.push_back(point);
        fold->ComputeBoundingBox();
        m_pDoc->AddObject(nullptr, fold, 1);
        fold->SetName("FoldPoint");
        fold->SetStatus("Defined");
        fold->m_cDrawFlags = 4;
        fold->SetPointSize(7.0f);
        fold->SetColor(kFoldPointColour);
    } else if (m_nContourPickMode == 2) {
        m_PickedPoints.m_vPoints.push_back(point);
        if (m_PickedPoints.m_vPoints.size() < 3)
            return;
        // Held by smart pointers until the build has succeeded, so the early return frees both;
        // release() then passes them on to the document.
        auto plane = std::make_unique<CObjTriMesh>();
        auto arrow = std::make_unique<CObjPtCloud>();
        // A failure leaves nothing behind; the next pick tries with one point more.
        if (m_KerbixCore.BuildOcclusalPlane(m_PickedPoints, *plane, *arrow) < 0)
            return;
        CObjTriMesh* planeObject = plane.release();
        m_pDoc->AddObject(nullptr, planeObject, 1);
        planeObject->SetName("OccPlane");
        planeObject->SetStatus("Defined");
        planeObject->SetColor(kRestingPlaneColour);
        planeObject->SetDisplayMode(11);
        CObjPtCloud* arrowObject = arrow.release();
        m_pDoc->AddObject(nullptr, arrowObject, 1);
        arrowObject->SetName("OccPlaneDir");
        arrowObject->SetStatus("Defined");
        arrowObject->SetDisplayMode(5);
        arrowObject->SetPointSize(5.0f);
        arrowObject->m_cDrawFlags = kArrowFlag;
        arrowObject->SetColor(kRestingPlaneColour);
    }
    // Reached once the fold point or the plane is in the document, which ends the mode; an
    // unfinished plane has returned before.
    EndContourPickMode();
}

// ---- deleting ---------------------------------------------------------------------------------

bool CKerbixWizardDlg::DeleteSelectedElement()
{
    // Returns whether the key was used; PreTranslateMessage passes it on when this is false.
    // Clicks in delete mode come here too and ignore the result.
    if (!m_pDoc)
        return false;
    CORVADataStructure& objects = m_pDoc->GetObjects();
    CORVAObject* highlighted = m_nStep == 3 ? LiveHighlight() : DeleteModeHighlight();
    switch (m_nStep) {
    case 3: {
        if (!highlighted)
            return false;
        DeleteObjectsFromStage(3);
        m_pDoc->m_nToolUndoState = -1;
        // Copied before the cylinder is deleted, because the search for its channel below still
        // needs the tag.
        const std::string tag = highlighted->GetTag();
        objects.DeleteById(highlighted->GetId());
        m_pHighlighted = nullptr;
        // The channel goes with its implant, also while a tool has locked it.
        std::vector<CORVAObject*> channels;
        objects.CollectByNameIncludingLocked("ChannelCyl", channels);
        for (CORVAObject* channel : channels)
            if (channel->GetTag() == tag) {
                objects.DeleteById(channel->GetId());
                // One channel belongs to an implant, so the search ends with the first match.
                break;
            }
        if (!objects.FindByName("ImpCyl"))
            ShowControls({1989, 1993, 1994}, false);
        m_pDoc->UpdateAllViews(1);
        return true;
    }
    case 6: {
        if (!highlighted)
            return false;
        // The element leaves in its own colour, as an undo step brings it back.
        MoveHighlight(nullptr, ElementColour, DeleteHighlightColour);
        DeleteObjectsFromStage(6);
        // Unlike cylinders and curves, which are deleted outright, an attachment can come back: it
        // is taken out of the document alive and given to the undo step begun here. The step has
        // to be open before the object is added to it.
        m_pDoc->BeginUndoStep(App()->GetString(kDeleteElementsUndoString, "Delete Element"));
        if (CORVAObject* removed = objects.RemoveById(highlighted->GetId()))
            m_pDoc->m_Undo.AddRemovedObject(removed);
        m_pDoc->m_nToolUndoState = 1;
        if (!objects.FindByName("Attachment")) {
            SetAttachmentDeleteMode(false);
            ShowControls({1939, 33722, 1880}, false);
        }
        m_pDoc->UpdateAllViews(1);
        return true;
    }
    case 4: {
        if (m_nCurveCount == 0 || m_nContourPickMode != 0)
            return false;
        CORVAControlPointCorrection* editor = SelectedEditor();
        // Without a highlighted curve, Delete removes the selected control point. With no curve
        // selected at all the key still counts as used.
        if (!highlighted) {
            if (!editor)
                return true;
            return editor->DeleteSelectedControlPoint();
        }
        // What was built on this curve goes first, as after a click that starts a drag.
        DeleteObjectsFromStage(4);
        m_pDoc->m_nToolUndoState = -1;
        if (editor && editor->m_pCurve) {
            objects.DeleteById(editor->m_pCurve->GetId());
            --m_nCurveCount;
            // A local curve's editor stays in the list, detached.
            editor->Attach(nullptr, nullptr, 0);
            // Keeping the slot leaves the numbers of the later local curves unchanged: after
            // number 0 is deleted, number 1 is still 1. SelectedEditor, GetMovingObjects and Draw
            // skip detached editors.
            editor->m_cDetached = 1;
        }
        m_nSelectedCurve = NoCurveSelected;
        m_pHighlighted = nullptr;
        if (m_nCurveCount == 0)
            ShowControls({1938, 1937, 1940}, false);
        // The same condition as at the end of EndContourTool: no main contour, no way on.
        if (!objects.FindByName("TrayBoundaryCurve"))
            EnableControls({IdNext}, false);
        m_pDoc->UpdateAllViews(1);
        return true;
    }
    default:
        return false;
    }
}

// Swaps the two controls, and since the visibility of 1939 is the mode itself, hiding it by other
// means would also end the mode. Leaving the mode gives a highlighted attachment its own colour
// back.
void CKerbixWizardDlg::SetAttachmentDeleteMode(bool on)
{
    m_Controls.Show(1880, !on);
    m_Controls.Show(1939, on);
    CORVAApp* app = App();
    app->SetStatusText(on ? app->GetString(kDeleteElementsHintString,
                                           "LMB to delete the element under the cursor, CTRL+Z to undo, ESC to abort")
                          : std::string(),
                       1);
    if (!on)
        MoveHighlight(nullptr, ElementColour, DeleteHighlightColour);
}

void CKerbixWizardDlg::SyncAttachmentDeleteGroup()
{
    // During the delete mode 1880 is hidden by intent, so the group is left alone until the mode
    // ends.
    if (m_nStep != 6 || !m_pDoc || m_Controls.IsShown(1939))
        return;
    const bool any = m_pDoc->GetObjects().FindByName("Attachment") != nullptr;
    // This runs on each mouse move in step 6, so the controls are touched only when their state
    // differs.
    if (m_Controls.IsShown(1880) != any)
        ShowControls({33722, 1880}, any);
}

// ---- overlay ----------------------------------------------------------------------------------

void CKerbixWizardDlg::Draw()
{
    // Nothing is painted once the wizard is closing. After that the implant preview comes first,
    // in whatever step and even without a document, then the flaw markers, then the step's own
    // parts.
    if (m_bClosing)
        return;
    if (!m_ImplantPreview.empty()) {
        glEnable(GL_COLOR_MATERIAL);
        glColorMaterial(GL_FRONT, GL_DIFFUSE);
        glColor3f(1.0f, 0.5f, 0.0f);
        for (CObjTriMesh& mesh : m_ImplantPreview)
            mesh.Draw(1, 0);
        glDisable(GL_COLOR_MATERIAL);
    }
    if (!m_pDoc)
        return;
    DrawFlawMarkers();
    CORVADataStructure& objects = m_pDoc->GetObjects();
    if (m_nStep == 4) {
        if (m_nContourPickMode == 2) {
            // Lit like the document's clouds, so the colour goes through the material.
            glEnable(GL_COLOR_MATERIAL);
            glColorMaterial(GL_FRONT, GL_DIFFUSE);
            glColor3f(0.5f, 0.0f, 1.0f);
            m_PickedPoints.Draw(1, 0);
            glDisable(GL_COLOR_MATERIAL);
            // While points are being picked, handles and control points are left out, so the
            // picked points stand alone.
            return;
        }
        if (m_nContourPickMode != 0)
            return;
        if (m_nPlaneHover == 1 || m_bWheelMoving) {
            // The plane's handles stay visible through the model while they are used.
            glPushAttrib(GL_DEPTH_BUFFER_BIT);
            // The attribute stack puts the depth test back afterwards, so objects painted later
            // are hidden by nearer ones as before.
            glDisable(GL_DEPTH_TEST);
            if (CORVAObject* arrow = objects.FindByName("OccPlaneDir"))
                arrow->Draw(1, 0);
            glPopAttrib();
            return;
        }
        if (m_nCurveCount > 0) {
            // The markers' colours pass into the material: the next frame's objects start from the one before.
            glPushAttrib(GL_LIGHTING_BIT);
            glEnable(GL_COLOR_MATERIAL);
            const auto attachedEditor = [](const CORVAControlPointCorrection& editor) {
                return editor.m_cDetached == 0 && editor.m_pCurve != nullptr;
            };
            if (attachedEditor(m_ContourEditor))
                m_ContourEditor.DrawControlPoints();
            for (const auto& editor : m_LocalCurveEditors)
                if (attachedEditor(*editor))
                    editor->DrawControlPoints();
            glPopAttrib();
        }
        return;
    }
    if (m_nStep == 5)
        if (auto* contour = dynamic_cast<CObjPtCloud*>(objects.FindByName("TrayBoundaryCurve")))
            DrawBoundarySegments(*contour);
}

// Meant to run after the rest of the scene, as it clears the depth buffer. Outside step 6 and
// without a highlighted attachment in delete mode it leaves the buffer alone.
void CKerbixWizardDlg::DrawLate()
{
    if (m_bClosing || m_nStep != 6)
        return;
    // What a click deletes shows whole, also where the tray (drawn before,
    // transparent or not) hides it.
    if (CORVAObject* doomed = DeleteModeHighlight()) {
        glPushAttrib(GL_DEPTH_BUFFER_BIT);
        // Forgetting the depths of what is already painted lets the object cover it, while the
        // depth test below still sorts the object's own faces. glPopAttrib restores the depth
        // settings but not the contents of the buffer.
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        doomed->Draw(1, 0);
        glPopAttrib();
    }
}
