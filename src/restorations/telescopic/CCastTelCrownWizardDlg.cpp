// The wizard's step machine: construction, Next and Back, the discard
// cascade, the keys, Cancel and the closing.

#include "restorations/telescopic/CCastTelCrownWizardDlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>

#include "core/CORVAApp.h"
#include "objects/CORVADataStructure.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/DialogModel.h"
#include "platform/Services.h"
#include "restorations/telescopic/TelCrownDocumentSteps.h"
#include "tray/core/AntagonistClearance.h"

namespace {

// Drives a wizard that builds a telescopic crown. OnNext runs the builder of the current step and
// goes to the step number it returns; after step 2 the path is either 3 and finish, or 4, 5, 6 and
// finish. Intermediate objects are built only while their member is null, so DiscardFromLevel
// forces a rebuild by clearing members. The work lies in one undo step opened at the start;
// undoSettled tells PostNcDestroy whether it still has to be cancelled. Members are plain pointers
// to objects in the document and are checked against it before late use.
constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeyPageUp = 33;
constexpr int kKeyPageDown = 34;
constexpr int kKeyDelete = 46;
constexpr int kKeyDownMessage = 0x100;

}   // namespace

CCastTelCrownWizardDlg::CCastTelCrownWizardDlg() : CInteractionDlg(TemplateId)
{
    backButton.id = IdBack;
    nextButton.id = IdNext;
    skipButton.id = IdSkip;
    undoButton.id = IdUndo;
    redoButton.id = IdRedo;
    defineAreaButton.id = IdDefineArea;
}

CCastTelCrownWizardDlg::~CCastTelCrownWizardDlg() = default;

// ---- helpers ----------------------------------------------------------------------------

std::string CCastTelCrownWizardDlg::Text(int id, const char* english) const { return TableText(id, english); }

void CCastTelCrownWizardDlg::ShowMessage(int id, const char* english) const { ShowTableMessage(id, english); }

bool CCastTelCrownWizardDlg::TryReadEdit(int id, float& value) const
{
    const CToolWindow* window = GetWindow();
    if (!window)
        return false;
    const std::string text = window->GetItemText(id);
    float read = 0.0f;
    // Reads a leading number and ignores the rest, so "1.5abc" gives 1.5. Empty text or letters
    // fail, and value keeps what it held.
    if (std::sscanf(text.c_str(), "%f", &read) != 1)
        return false;
    value = read;
    return true;
}

float CCastTelCrownWizardDlg::ReadEdit(int id) const
{
    float value = 0.0f;
    // A typed 0 and unreadable text look the same to the caller; the builders rely on OnNext
    // having run StepEditsAreNumbers first.
    return TryReadEdit(id, value) ? value : 0.0f;
}

void CCastTelCrownWizardDlg::WriteEdit(int id, float value)
{
    if (CToolWindow* window = GetWindow()) {
        char text[64];
        // Three decimals are all that survives: 0.12345 is shown, and later read back, as 0.123.
        std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
        window->SetItemText(id, text);
    }
}

bool CCastTelCrownWizardDlg::IsEnabled(int id) const
{
    const CToolWindow* window = GetWindow();
    return window && window->IsControlEnabled(id);
}

void CCastTelCrownWizardDlg::Enable(int id, bool enable)
{
    if (CToolWindow* window = GetWindow())
        window->EnableControl(id, enable);
}

void CCastTelCrownWizardDlg::AddToDocument(CORVAObject* object, const char* name, const char* status, uint32_t colour)
{
    // Needs m_pDoc, which OnNext checks before it runs a builder. Callers release their unique_ptr
    // beforehand, so from here on the object is removed through the document by its id.
    m_pDoc->AddObject(nullptr, object, 0);
    if (name)
        object->SetName(name);
    if (status)
        object->SetStatus(status);
    object->SetColor(colour);
}

void CCastTelCrownWizardDlg::GiveCurveLook(CORVAObject& curve)
{
    curve.SetColor(CurveColour);
    curve.SetDisplayMode(PolylineDisplayMode);
    curve.SetPointSize(3.0f);
    curve.m_cDrawFlags |= ClosedDrawFlag | SphereDrawFlag;
}

void CCastTelCrownWizardDlg::AttachEditor(CORVAControlPointCorrection& editor, CObjPtCloud* curve, CObjTriMesh* mesh)
{
    editor.Attach(curve, mesh, 1);
    editor.SetCurve(curve, 1);
}

bool CCastTelCrownWizardDlg::InDocument(const CORVAObject* object) const
{
    if (!object || !m_pDoc)
        return false;
    // Only addresses are compared and object is never read through, so the question may be asked
    // about a pointer whose object is already gone.
    for (const CORVAObject* p = m_pDoc->GetObjects().GetFirst(); p; p = p->GetNext())
        if (p == object)
            return true;
    return false;
}

// ---- dialog -----------------------------------------------------------------------------

bool CCastTelCrownWizardDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    // Kept for PostNcDestroy, which puts the view's rotation centre back.
    if (m_pView)
        m_pView->GetOpenGL().GetRotationCenter(savedRotationCenter);
    // Opened before either Init call, so that whatever they record falls into this step and can be
    // cancelled with it.
    if (m_pDoc)
        m_pDoc->m_Undo.BeginStep(Text(UndoLabelString, "Telescopic Crown"));
    const int result = editedElement ? InitFromExistingCrown() : InitNewCrown();
    if (result < 0) {
        ShowMessage(EditingImpossibleString, "Editing not possible!\nPlease delete and create the element once again.");
        // Nothing the wizard did may stay: objects it recorded go, the
        // edited crown is back as it was.
        if (m_pDoc)
            m_pDoc->m_Undo.CancelStep();
        // Must be set before the window goes: PostNcDestroy would otherwise call CancelStep once
        // more.
        undoSettled = true;
        DestroyWindow();
        return true;
    }
    accelerators.resourceId = AcceleratorResource;
    accelerators.loaded = true;
    UpdatePage();
    return true;
}

// Does nothing, so an OK command does not close the wizard; it finishes through OnNext.
void CCastTelCrownWizardDlg::OnOK() {}

void CCastTelCrownWizardDlg::OnCancel()
{
    if (!CanClose(false))
        return;
    if (m_pDoc) {
        // CancelStep rather than Undo: a wizard that recorded nothing must not
        // undo the user's operation before it.
        m_pDoc->m_Undo.CancelStep();
        // Cancelling can take objects out of the document, so the members are sorted out before
        // later code uses them.
        ForgetObjectsOutsideDocument();
    }
    undoSettled = true;
    RestoreModelDisplay();
    DestroyWindow();
}

void CCastTelCrownWizardDlg::ForgetObjectsOutsideDocument()
{
    // Only clears pointers and deletes nothing. The members are taken by reference because they
    // have different types and must be set to null in place.
    ForEachHeldObject([this](auto*& member) {
        if (member && !InDocument(member))
            member = nullptr;
    });
    std::erase_if(distanceList, [this](CORVAObject* o) { return !InDocument(o); });
}

void CCastTelCrownWizardDlg::OnCommand(int id, int notifyCode)
{
    if (notifyCode == NotifyClicked && id == IdBack)
        OnBack();
    else if (notifyCode == NotifyClicked && id == IdNext)
        OnNext();
    else
        OnPageCommand(id, notifyCode);
}

void CCastTelCrownWizardDlg::PostNcDestroy()
{
    StopPageTimer();
    // Closed without Finish or Cancel (the document closes): nothing of the
    // wizard's may stay, and a minimum wall it replaced comes back; otherwise
    // an edited crown would lose its companion.
    if (m_pDoc && !undoSettled) {
        m_pDoc->m_Undo.CancelStep();
        ForgetObjectsOutsideDocument();
        undoSettled = true;
    }
    if (m_pDoc) {
        CORVADataStructure& objects = m_pDoc->GetObjects();
        // The edited crown and its companions may sit in the document or in
        // the undo step: unlock them wherever they are.
        for (CORVAObject* locked : {editedElement, oldMinWall, oldGapNoGo})
            if (locked)
                locked->m_nLockFlag = 0;
        for (const char* name : {"TelCrownPL", "ZoneLine1", "ZoneLine2"}) {
            // The two zone lines go only while zonesValid is set; the first name is removed in any
            // case.
            if (name[0] == 'Z' && !zonesValid)
                continue;
            // Several objects may carry the same name. Each pass deletes one, and the loop ends
            // when the name is no longer found.
            while (CORVAObject* curve = objects.FindByName(name))
                objects.DeleteById(curve->GetId());
        }
        // These may point to curves deleted just above, so they are cleared without being read.
        marginLine = zoneLine1 = zoneLine2 = nullptr;
        // Whatever a member still holds in the document is deleted here, so an object that is to
        // outlive the wizard must have left its member before the window goes. InDocument keeps an
        // object already removed by name or by the undo step from being touched again.
        ForEachHeldObject([&](auto*& member) {
            if (member && InDocument(member))
                objects.DeleteById(member->GetId());
            member = nullptr;
        });
        distanceList.clear();
    }
    if (m_pView)
        m_pView->EndInteractionMode(true);
    if (m_pDoc)
        m_pDoc->SetCastObjectsDisplayMode(CastDisplayMode);
    // The antagonist is not deleted; it only gets back the looks saved earlier, provided it still
    // exists.
    if (antagonist && InDocument(antagonist)) {
        antagonist->SetVisible(savedAntagonistVisible);
        antagonist->m_fTransparency = savedAntagonistTransparency;
        antagonist->SetDisplayMode(savedAntagonistDisplayMode);
    }
    antagonist = nullptr;
    // With -1, OnNext and OnBack return at once.
    step = -1;
    if (m_pView)
        m_pView->SetRotationCenter(savedRotationCenter);
    if (m_pDoc)
        m_pDoc->UpdateAllViews(0);
    // Stays last, because the dialog object can end with its window and no member may be used
    // afterwards.
    CInteractionDlg::PostNcDestroy();
}

// ---- keys -------------------------------------------------------------------------------

void CCastTelCrownWizardDlg::OnKeyDown(int virtualKey, int, int)
{
    switch (virtualKey) {
    case kKeyEnter:
        // Enter only switches the antagonist while distances are shown; it never moves the wizard
        // on.
        if (distanceDisplay)
            CycleAntagonist();
        break;
    case kKeyPageUp:
        BackByKey();
        break;
    case kKeyPageDown:
        NextByKey();
        break;
    case kKeyDelete:
        DeleteControlPoint();
        break;
    case 'I':
    case 'i':
        ToggleInfo();
        break;
    case orvena::tray::kToggleKeyUpper:
    case orvena::tray::kToggleKeyLower:
        // The distance display's toggle, as in the curve tool and the cast tools.
        ToggleAntagonist();
        break;
    default:
        // Escape included: the wizard is left by Cancel or Finish only.
        break;
    }
}

bool CCastTelCrownWizardDlg::PreTranslateMessage(int message, int virtualKey)
{
    // Only the key-down acts; other keyboard messages take the panel's way.
    if (message != kKeyDownMessage)
        return false;
    switch (virtualKey) {
    // Swallowed without effect: Escape neither closes the wizard nor reaches the focused field.
    case kKeyEscape:
        return true;
    case kKeyEnter:
    case kKeyPageUp:
    case kKeyPageDown:
    case orvena::tray::kToggleKeyUpper:
    case orvena::tray::kToggleKeyLower:
        // The result true ends the key's way here, so the focused field does not see it as well.
        OnKeyDown(virtualKey, 1, 0);
        return true;
    case kKeyDelete:
    case 'I':
    case 'i':
        // Acted on, and still the focused field's: Delete edits a number.
        OnKeyDown(virtualKey, 1, 0);
        return false;
    default:
        return false;
    }
}

// The keys obey the state of the buttons: where Next or Back is disabled, or the window is
// missing, Page Down and Page Up do nothing.
void CCastTelCrownWizardDlg::NextByKey()
{
    if (IsEnabled(IdNext))
        OnNext();
}

void CCastTelCrownWizardDlg::BackByKey()
{
    if (IsEnabled(IdBack))
        OnBack();
}

void CCastTelCrownWizardDlg::DeleteControlPoint()
{
    switch (step) {
    case 0:
        if (zonesValid) {
            zoneLine1Editor.DeleteSelectedControlPoint();
            zoneLine2Editor.DeleteSelectedControlPoint();
        }
        break;
    case 1:
        innerLimitEditor.DeleteSelectedControlPoint();
        break;
    case 2:
        // On the anatomic path step 2 has no outer limit curve to edit; steps 4 to 6 have no
        // control points to delete here either.
        if (!anatomicOuter)
            outerLimitEditor.DeleteSelectedControlPoint();
        break;
    case 3:
        bandEditor.DeleteSelectedControlPoint();
        break;
    default:
        break;
    }
}

// ---- discarding -------------------------------------------------------------------------

void CCastTelCrownWizardDlg::DiscardDocumentObject(CORVAObject* object)
{
    if (!object)
        return;
    // The list and the editors let go of the pointer before the object is destroyed. The pointer
    // arrives by value, so clearing the member that held it is left to the caller.
    std::erase(distanceList, object);
    // An editor must not keep a curve that is gone.
    for (auto [editor, curve] : {std::pair{&innerLimitEditor, static_cast<CORVAObject*>(innerLimitCurve)},
                                 std::pair{&outerLimitEditor, static_cast<CORVAObject*>(outerLimitCurve)},
                                 std::pair{&bandEditor, static_cast<CORVAObject*>(bandCurve)}})
        if (curve == object)
            editor->Attach(nullptr, nullptr, 1), editor->SetCurve(nullptr, 1);
    if (m_pDoc && InDocument(object))
        m_pDoc->GetObjects().DeleteById(object->GetId());
}

// The level names the earliest stage that is no longer valid, and everything built after it goes
// too, because the conditions are not exclusive. Level 2 drops the outer crown, band, history,
// freeformed and reduced crown, but keeps the inner crown, the minimum wall and both limit curves.
// Levels above 4 change nothing.
void CCastTelCrownWizardDlg::DiscardFromLevel(int level)
{
    if (suppressChange || level < 0)
        return;
    if (level <= 0) {
        DiscardObject(innerCrown);
        DiscardObject(innerLimitCurve);
        DiscardObject(drawCap);
    }
    if (level <= 1) {
        DiscardObject(minWall);
        DiscardObject(outerLimitCurve);
    }
    if (level <= 2) {
        DiscardObject(outerCrown);
        DiscardObject(lingualBand);
        DiscardObject(bandCurve);
        bandSkipped = false;
        // The snapshots are copies of the outer crown just discarded; stepping back into them
        // would bring its old shape into a new one.
        freeformHistory.clear();
        historyPos = 0;
    }
    if (level <= 3) {
        DiscardObject(freeFormedCrown);
        DiscardObject(reductionAreaDisplay);
        DiscardObject(reductionAreaCurve);
    }
    if (level <= 4) {
        DiscardObject(reducedCrown);
        DiscardObject(transpaHull);
    }
}

// ---- Back and Next ----------------------------------------------------------------------

void CCastTelCrownWizardDlg::OnBack()
{
    if (step <= 0)
        return;
    if (step == 2 && anatomicOuter)
        ResetHints();
    // The anatomic path jumps from 2 to 4, so Back from 4 has to skip the band step 3; every other
    // step goes back by one.
    step = step == 4 ? 2 : step - 1;
    UpdatePage();
}

void CCastTelCrownWizardDlg::OnNext()
{
    if (step < 0 || step > 6 || !m_pDoc)
        return;
    // Text that is no number would go into the construction as 0 (a zero
    // wall, a zero band): the step stays until the user corrects it.
    if (!StepEditsAreNumbers()) {
        orvena::platform::Ui().Message(orvena::platform::NotNumericMessage, orvena::platform::MsgButtons::Ok);
        return;
    }
    // A builder that fails or lacks its input gives -1, and the wizard stays where it is. Steps 3
    // and 6 have no following step: their builders return 0 for success, which sets finish
    // instead.
    int next = -1;
    bool finish = false;
    {
        // Bound to this inner block so that it is destroyed before FinishCrown ends the dialog it
        // refers to.
        orvena::telescopic::WorkingState working(*this, Text(ProcessingString, "Processing..."));
        switch (step) {
        case 0:
            next = NextInnerSurface();
            break;
        case 1:
            next = NextMinimumWall();
            break;
        case 2:
            next = anatomicOuter ? NextAnatomicOuter() : NextOffsetOuter();
            break;
        case 3:
            finish = NextLingualBand() == 0;
            break;
        case 4:
            next = NextFreeforming();
            break;
        case 5:
            next = NextReduction();
            break;
        case 6:
            finish = NextEvaluation() == 0;
            break;
        default:
            break;
        }
    }
    if (finish) {
        // Set before the finish, so that a Next or Back arriving meanwhile is ignored.
        step = -1;
        if (m_pView)
            m_pView->SetCursorMode(0);
        // The window goes here and the object with it.
        FinishCrown();
        return;
    }
    if (next < 0)
        return;
    step = next;
    UpdatePage();
}

// Has to match what the builder of each step reads: an edit missing from this list would reach the
// builder as 0 when it holds no number.
std::vector<int> CCastTelCrownWizardDlg::EditsReadByNext() const
{
    switch (step) {
    case 0:
        return {IdSpacingLateral, IdSpacingTransitional, IdSpacingOcclusal, IdSpacingAdditional, IdInnerAreaHeight};
    case 1:
        return {IdMinWallGeneral, IdMinWallMargin, IdOuterAreaHeight};
    case 2:
        if (anatomicOuter)
            return {};
        return {IdOffsetGeneral, IdOffsetMargin, IdBandWidth, IdBandAngle, IdBandHeight};
    case 5:
        if (!partialReduction)
            return {IdReduceOcclusal, IdReduceLabial, IdReduceLingual, IdReduceMesial, IdReduceDistal};
        // The depth counts only with a drawn area and a limit in force. Otherwise NextReduction
        // passes -1 or copies the crown, and text in that field must not block the step.
        if (GetCheck(IdNoDepthLimit) || !reductionAreaDisplay)
            return {};
        return {IdReductionDepth};
    case 3:
    case 6:
        // The finish keeps every edit as the remembered values.
        return std::vector<int>(std::begin(RememberedEditIds), std::end(RememberedEditIds));
    default:
        return {};
    }
}

bool CCastTelCrownWizardDlg::StepEditsAreNumbers() const
{
    float value = 0.0f;
    // sscanf also accepts "inf" and "nan" as numbers, so being readable is not enough and the
    // value must be finite too.
    for (int id : EditsReadByNext())
        if (!TryReadEdit(id, value) || !std::isfinite(value))
            return false;
    return true;
}

int CCastTelCrownWizardDlg::NextInnerSurface()
{
    // Without zone lines there is nothing to build the inner crown from
    // (Next is disabled then; the key and the button come here alike).
    if (!zonesValid || !zoneLine1 || !zoneLine2)
        return -1;
    // Crown and limit curve are tested separately. If only the curve was discarded or failed
    // before, the existing crown is reused and the curve alone is built.
    if (!innerCrown) {
        auto inner = std::make_unique<CObjTriMesh>();
        auto cap = std::make_unique<CObjTriMesh>();
        // The results stay in the unique_ptrs until the call succeeds; on failure they are freed
        // on return and the document has seen nothing.
        if (crown.BuildInnerCrown(preparationPart, *zoneLine1, *zoneLine2, ReadEdit(IdSpacingLateral),
                                  ReadEdit(IdSpacingTransitional), ReadEdit(IdSpacingOcclusal),
                                  ReadEdit(IdSpacingAdditional), *inner, *cap) < 0) {
            ShowMessage(InnerCrownFailedString, "Error generating inner crown!");
            return -1;
        }
        innerCrown = inner.release();
        AddToDocument(innerCrown, "InnerCrown", "Defined", InnerColour);
        innerCrown->SetDisplayMode(TransparentDisplayMode);
        drawCap = cap.release();
        AddToDocument(drawCap, "DrawCap", "Calculated", model ? model->m_nColor : CrownColour);
        if (model)
            drawCap->SetDisplayMode(model->m_nDisplayMode);
        // NextLingualBand falls back on this copy when innerCrown is null.
        innerCrownCopy = *innerCrown;
    }
    if (!innerLimitCurve) {
        auto curve = std::make_unique<CObjPtCloud>();
        // Runs along the inner crown, so it has to follow the block that makes sure there is one.
        if (crown.BuildLimitLine(*innerCrown, *marginLine, ReadEdit(IdInnerAreaHeight), *curve) < 0) {
            ShowMessage(InnerCrownFailedString, "Error generating inner crown!");
            return -1;
        }
        innerLimitCurve = curve.release();
        AddToDocument(innerLimitCurve, nullptr, nullptr, CurveColour);
        GiveCurveLook(*innerLimitCurve);
        AttachEditor(innerLimitEditor, innerLimitCurve, innerCrown);
    }
    // The return value is the number of the step to show next.
    return 1;
}

int CCastTelCrownWizardDlg::NextMinimumWall()
{
    if (!innerCrown || !innerLimitCurve)
        return -1;
    if (!minWall) {
        auto wall = std::make_unique<CObjTriMesh>();
        // wallThickness and borderCurve are handed on to BuildOffsetCrown in the next step, so the
        // wall has to be built before the offset crown.
        if (crown.BuildMinWallThickness(*innerCrown, *innerLimitCurve, ReadEdit(IdMinWallGeneral),
                                        ReadEdit(IdMinWallMargin), wallThickness, borderCurve, *wall) < 0) {
            ShowMessage(MinWallFailedString, "Error calculating minimum wall thickness!");
            return -1;
        }
        AddMinimumWall(wall.release());
    }
    if (!outerLimitCurve) {
        auto curve = std::make_unique<CObjPtCloud>();
        // If this fails, the wall built above stays in its member, and the next attempt starts
        // directly with the curve.
        if (crown.BuildLimitLine(*innerCrown, *marginLine, ReadEdit(IdOuterAreaHeight), *curve) < 0) {
            ShowMessage(MinWallFailedString, "Error calculating minimum wall thickness!");
            return -1;
        }
        outerLimitCurve = curve.release();
        AddToDocument(outerLimitCurve, nullptr, nullptr, CurveColour);
        GiveCurveLook(*outerLimitCurve);
        AttachEditor(outerLimitEditor, outerLimitCurve, innerCrown);
    }
    return 2;
}

void CCastTelCrownWizardDlg::AddMinimumWall(CObjTriMesh* wall)
{
    minWall = wall;
    // An edited crown's wall is replaced (it goes into the undo step);
    // otherwise the new one is recorded as created.
    const bool replacing = oldMinWall && InDocument(oldMinWall);
    // Whether the old wall is still in the document is asked on each call: a wall rebuilt after
    // the old one has left takes the path of a newly created one.
    m_pDoc->AddObject(replacing ? oldMinWall : nullptr, minWall, 0);
    if (!replacing)
        m_pDoc->m_Undo.AddCreatedObjectId(minWall->GetId());
    minWall->m_nLockFlag = 0;
    minWall->SetName("MinWallThickness");
    minWall->SetStatus("Defined");
    minWall->SetColor(InnerColour);
    minWall->SetDisplayMode(TransparentDisplayMode);
}

void CCastTelCrownWizardDlg::ListLibraryCrownForDistance()
{
    // The list is reduced to the library crown, or to nothing without one; colours are recomputed
    // only while the display is on.
    distanceList.clear();
    if (libraryCrown)
        distanceList.push_back(libraryCrown);
    if (distanceDisplay)
        ColourListedByDistance();
}

int CCastTelCrownWizardDlg::NextOffsetOuter()
{
    if (!innerCrown || !outerLimitCurve)
        return -1;
    if (!outerCrown) {
        auto outer = std::make_unique<CObjTriMesh>();
        if (crown.BuildOffsetCrown(*innerCrown, *outerLimitCurve, ReadEdit(IdOffsetGeneral), ReadEdit(IdOffsetMargin),
                                   wallThickness, borderCurve, offsetSurface, *outer) < 0) {
            ShowMessage(OffsetCrownFailedString, "Error calculating offset crown!");
            return -1;
        }
        outerCrown = outer.release();
        AddToDocument(outerCrown, "Outer Crown", "CastConstCrown", CrownColour);
    }
    // Uses offsetSurface, which BuildOffsetCrown also receives, so this block must stay behind the
    // outer crown. A band discarded alone is rebuilt without calculating that crown again.
    if (!lingualBand) {
        auto curve = std::make_unique<CObjPtCloud>();
        auto band = std::make_unique<CObjTriMesh>();
        if (crown.BuildLingualBand(offsetSurface, borderCurve, ReadEdit(IdBandWidth),
                                   ReadEdit(IdBandAngle) * DegreesToRadians, ReadEdit(IdBandHeight), *curve,
                                   *band) < 0) {
            ShowMessage(LingualBandFailedString, "Error creating lingual band!");
            return -1;
        }
        // The earlier curve goes only after the new band has succeeded, so a failed attempt leaves
        // it and its editor as they were.
        DiscardObject(bandCurve);
        bandCurve = curve.release();
        AddToDocument(bandCurve, nullptr, nullptr, CurveColour);
        GiveCurveLook(*bandCurve);
        lingualBand = band.release();
        AddToDocument(lingualBand, "Lingual Band", "CastConstCrown", CrownColour);
        // The band's points are edited on offsetSurface, a member of the wizard, not on the outer
        // crown in the document.
        AttachEditor(bandEditor, bandCurve, &offsetSurface);
    }
    return 3;
}

int CCastTelCrownWizardDlg::NextAnatomicOuter()
{
    // Next waits for a placed library crown (the button is disabled without).
    if (!innerCrown || !libraryCrown)
        return -1;
    if (!outerCrown) {
        auto outer = std::make_unique<CObjTriMesh>();
        if (crown.BuildAnatomicCrown(*innerCrown, *libraryCrown, borderCurve, *outer) < 0) {
            ShowMessage(AnatomicCrownFailedString, "Error calculating anatomic crown!");
            return -1;
        }
        outerCrown = outer.release();
        outerCrown->GetMeshGrid(outerCrown->GetAverageEdgeLength());
        crown.m_SeamLine.ComputeBoundingBox();
        const float seamSpacing = crown.m_SeamLine.GetAveragePointDistance();
        // Points without spacing would give a cell size of 0, so no grid is built for them; a
        // spacing of 0.2 gives a cell of 0.6.
        if (seamSpacing > 0.0f)
            crown.m_SeamLine.GetCloudGrid(3.0f * seamSpacing);
        freeformHistory.clear();
        // The unchanged crown is the first snapshot, so historyPos becomes 1. A step back needs 2
        // and a step forward a later snapshot, hence both buttons start disabled.
        freeformHistory.push_back(*outerCrown);
        historyPos = static_cast<int>(freeformHistory.size());
        Enable(IdUndo, false);
        Enable(IdRedo, false);
        AddToDocument(outerCrown, "Outer Crown", "CastConstCrown", CrownColour);
    }
    ResetHints();
    // Passes over step 3, the band step, which belongs to the offset path.
    return 4;
}

int CCastTelCrownWizardDlg::NextLingualBand()
{
    // The finish needs the wall it turns into "MinWallThicknessDone".
    if (!outerCrown || !minWall || (!bandSkipped && !lingualBand))
        return -1;
    auto result = std::make_unique<CObjTriMesh>();
    // BuildCrownWithBand gets a working copy, so the inner crown in the document keeps its shape
    // whatever the construction does to its input.
    CObjTriMesh innerWork(innerCrown ? *innerCrown : innerCrownCopy);
    // Without a band the base body is taken straight out of the outer crown; with one, the crown
    // is put together from the offset surface and the band.
    const int r = bandSkipped ? crown.SubtractBase(baseBody, *outerCrown, *result)
                              : crown.BuildCrownWithBand(baseBody, innerWork, offsetSurface, *lingualBand, *result);
    if (r < 0) {
        ShowMessage(OffsetCrownFailedString, "Error calculating offset crown!");
        return -1;
    }
    // Unlike the results of the earlier steps, this one is not added to the document here; the 0
    // returned sends OnNext on to FinishCrown.
    finalCrown = result.release();
    return 0;
}

int CCastTelCrownWizardDlg::NextFreeforming()
{
    if (!outerCrown)
        return -1;
    if (!freeFormedCrown) {
        // The wall is enforced on a copy, so the outer crown keeps the shape the user gave it and
        // Back finds it unchanged.
        auto formed = std::make_unique<CObjTriMesh>(*outerCrown);
        // Every value other than 0 counts as failure here, whereas the construction calls of the
        // earlier steps fail only below 0.
        if (crown.EnsureWallThickness(*formed, crown.m_MinWallMesh) != 0) {
            ShowMessage(WallThicknessFailedString, "Error ensuring wall thickness!");
            return -1;
        }
        // The order matters: the tags are carried over once the wall thickness has settled the
        // shape, and CopyFreeformRegion then selects triangles by these tags.
        crown.TransferRegionTags(*formed, crown.m_InnerPoints, crown.m_SeamLine, *outerCrown);
        CopyFreeformRegion(*formed, freeformRegion);
        freeFormedCrown = formed.release();
        AddToDocument(freeFormedCrown, "FreeFormedCrown", "CastConstCrown", CrownColour);
    }
    return 5;
}

void CCastTelCrownWizardDlg::CopyFreeformRegion(const CObjTriMesh& formed, CObjTriMesh& region)
{
    region = formed;
    for (auto& triangle : region.m_vTriangles) {
        bool anyHigh = false;
        // One corner with a tag of 2 or more keeps the triangle, so those reaching across the seam
        // stay: tags 1, 1, 0x20 are kept, 0, 1, 1 are not.
        for (int corner : {triangle.i0, triangle.i1, triangle.i2})
            anyHigh = anyHigh || region.m_vPoints[static_cast<size_t>(corner)].tag >= 2;
        // Only marked here; removing triangles inside the loop would disturb the iteration, so the
        // purge follows it.
        if (!anyHigh)
            triangle.tag = -1;
    }
    region.PurgeDeletedTriangles();
}

int CCastTelCrownWizardDlg::NextReduction()
{
    if (!freeFormedCrown)
        return -1;
    if (!reducedCrown) {
        if (m_pApp)
            m_pApp->SetStatusText(Text(ProcessingString, "Processing..."), 0);
        if (m_pView)
            m_pView->SetCursorMode(2);
        auto reduced = std::make_unique<CObjTriMesh>();
        bool hull = true;
        int r = 0;
        if (partialReduction) {
            // A depth of -1 stands for no limit.
            const float depth = GetCheck(IdNoDepthLimit) ? -1.0f : ReadEdit(IdReductionDepth);
            if (!reductionAreaDisplay) {
                *reduced = *freeFormedCrown;
                // Partial reduction without a drawn area takes nothing off: the result is a plain
                // copy of the freeformed crown, r stays 0, and a hull around it would coincide
                // with it.
                hull = false;
            } else {
                r = crown.ReduceByDepth(freeformRegion, *reduced, reductionArea, depth);
            }
        } else {
            // The arguments do not follow the order used in EditsReadByNext: lingual comes second
            // and labial last, so swapping two of them would compile unnoticed.
            r = crown.ReduceByDirections(freeformRegion, *reduced, ReadEdit(IdReduceOcclusal),
                                         ReadEdit(IdReduceLingual), ReadEdit(IdReduceMesial), ReadEdit(IdReduceDistal),
                                         ReadEdit(IdReduceLabial));
        }
        // Reset before r is examined, so the status text and cursor are back to normal after a
        // failure too.
        if (m_pApp)
            m_pApp->SetStatusText(Text(ReadyString, "Ready"), 0);
        if (m_pView)
            m_pView->SetCursorMode(0);
        if (r != 0) {
            ShowMessage(ReductionAreaFailedString, "Error defining reduction area!");
            return -1;
        }
        reducedCrown = reduced.release();
        AddToDocument(reducedCrown, "ReducedCrown", "CastConstCrown", CrownColour);
        if (hull) {
            // A copy of freeformRegion, shown transparent around the reduced crown for comparison.
            transpaHull = new CObjTriMesh(freeformRegion);
            AddToDocument(transpaHull, "TranspaHull", "CastConstCrown", CrownColour);
            transpaHull->SetDisplayMode(TransparentDisplayMode);
        }
    }
    return 6;
}

int CCastTelCrownWizardDlg::NextEvaluation()
{
    if (!reducedCrown || !minWall)
        return -1;
    auto result = std::make_unique<CObjTriMesh>();
    // The same subtraction as for a skipped band in step 3, here on the reduced crown. A failure
    // leaves finalCrown alone and the wizard in step 6.
    if (crown.SubtractBase(baseBody, *reducedCrown, *result) < 0) {
        ShowMessage(AnatomicCrownFailedString, "Error calculating anatomic crown!");
        return -1;
    }
    finalCrown = result.release();
    return 0;
}

int CCastTelCrownWizardDlg::GetCheck(int id) const
{
    const CToolWindow* window = GetWindow();
    // Without a window every box reads as unchecked.
    return window ? window->GetCheck(id) : 0;
}
