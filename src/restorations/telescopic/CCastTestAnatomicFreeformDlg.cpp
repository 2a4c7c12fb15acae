// The stand-alone freeforming tool: start, drag, snapshots, OK and closing.

#include "restorations/telescopic/CCastTestAnatomicFreeformDlg.h"

#include <GL/gl.h>

#include <algorithm>

#include "core/CORVAApp.h"
#include "objects/CORVADataStructure.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"
#include "restorations/telescopic/CCastTelCrown.h"

namespace {

constexpr const char* CrownName = "Anatomic Crown";
constexpr const char* MinWallName = "MinWallThickness";
// This object is optional: OnOK passes an empty cloud when it is not in the document.
constexpr const char* RimLineName = "WTPL";
constexpr const char* FreeformedStatus = "Freeformed";
constexpr const char* UndoLabel = "Anatomic Freeforming";
constexpr float LiftOfHighlight = 0.1f;

// Null when there is no document, no object of that name, or the object is not a triangle mesh.
CObjTriMesh* FindMesh(CORVADoc* doc, const char* name)
{
    return doc ? dynamic_cast<CObjTriMesh*>(doc->GetObjects().FindByName(name)) : nullptr;
}

}   // namespace

CCastTestAnatomicFreeformDlg::CCastTestAnatomicFreeformDlg() : CInteractionDlg(TemplateId) { pickMode = -1; }

CCastTestAnatomicFreeformDlg::~CCastTestAnatomicFreeformDlg() = default;

void CCastTestAnatomicFreeformDlg::ShowMessage(int id, const char* english) const { ShowTableMessage(id, english); }

bool CCastTestAnatomicFreeformDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    CToolWindow* window = GetWindow();
    window->SetCheck(IdCusps, 1);
    window->SetCheck(IdParts, 0);
    window->SetCheck(IdComplete, 0);

    // Both objects are read by name; without them there is nothing to
    // freeform and nothing to ensure the wall against.
    CObjTriMesh* source = FindMesh(m_pDoc, CrownName);
    // This exit comes before the undo step is opened, so undoStarted is still false and
    // PostNcDestroy has nothing to cancel.
    if (!source || !FindMesh(m_pDoc, MinWallName)) {
        ShowMessage(MissingObjectsMessage, "Editing not possible!\nPlease delete and create the element once again.");
        DestroyWindow();
        return false;
    }

    // The step must be open before the copy enters the document, since cancelling it is what
    // brings the replaced crown back.
    m_pDoc->BeginUndoStep(UndoLabel);
    undoStarted = true;
    auto* copy = new CObjTriMesh(*source);
    m_pDoc->AddObject(source, copy, 0);
    freeformedCrown = copy;
    freeformedCrown->SetStatus(FreeformedStatus);
    CCastTelCrownFreeform::RebuildGrid(*freeformedCrown);

    // Collected once at the start and not refreshed by later drags.
    seamPoints.Clear();
    for (const CORVAPt& p : freeformedCrown->m_vPoints)
        if (p.tag == 1)
            seamPoints.AddPoint(p);
    CCastTelCrownFreeform::PrepareReferenceCloud(seamPoints);

    // The document's own drawing is switched off because Draw paints the crown with the highlight;
    // PostNcDestroy makes it visible again.
    freeformedCrown->SetVisible(0);
    active = true;
    history.clear();
    historyPos = 0;
    // The untouched crown is the first snapshot, so stepping back can return to the shape before
    // the first drag.
    CCastTelCrownFreeform::AppendSnapshot(history, historyPos, *freeformedCrown);
    UpdateArrows();
    m_pDoc->UpdateAllViews(1);
    return true;
}

// Must follow each change of history or historyPos, otherwise the buttons offer steps that do not
// match the snapshots.
void CCastTestAnatomicFreeformDlg::UpdateArrows()
{
    CToolWindow* window = GetWindow();
    if (!window)
        return;
    window->EnableControl(IdBack, CCastTelCrownFreeform::CanStepBack(history, historyPos));
    window->EnableControl(IdForward, CCastTelCrownFreeform::CanStepForward(history, historyPos));
}

void CCastTestAnatomicFreeformDlg::OnCommand(int id, int notifyCode)
{
    if (notifyCode != NotifyClicked)
        return;
    if (id == IdBack)
        OnBack();
    else if (id == IdForward)
        OnForward();
}

// ---- region operations ----------------------------------------------------------------

CCastTelCrownFreeform::Mode CCastTestAnatomicFreeformDlg::RegionMode() const
{
    // Cusps wins over parts, and the complete mode is the fallback, also when there is no window.
    const CToolWindow* window = GetWindow();
    if (window && window->GetCheck(IdCusps) == 1)
        return CCastTelCrownFreeform::Mode::Cusps;
    if (window && window->GetCheck(IdParts) == 1)
        return CCastTelCrownFreeform::Mode::Parts;
    return CCastTelCrownFreeform::Mode::Complete;
}

int CCastTestAnatomicFreeformDlg::RegionOfTriangle(int triangle) const
{
    return freeformedCrown ? CCastTelCrownFreeform::RegionOfTriangle(*freeformedCrown, triangle, RegionMode()) : -1;
}

bool CCastTestAnatomicFreeformDlg::WorldAtMouse(int x, int y, float world[3]) const
{
    return m_pView && m_pView->ClientToWorldAtDepth(x, y, MouseDepth, world);
}

int CCastTestAnatomicFreeformDlg::RegionUnderCursor(int x, int y)
{
    // The mouse point is written straight into pickRayOrigin, which later serves as the fixed
    // starting point of a drag.
    if (!freeformedCrown || !WorldAtMouse(x, y, pickRayOrigin))
        return -1;
    float towardEye[3] = {0.0f, 0.0f, 0.0f};
    m_pView->GetViewDirection(towardEye);
    // The view direction points towards the eye, so it is negated to send the ray into the scene.
    for (int k = 0; k < 3; ++k)
        pickRayDirection[k] = -towardEye[k];
    return CCastTelCrownFreeform::RegionAlongRay(*freeformedCrown, RegionMode(), pickRayOrigin, pickRayDirection,
                                                 regionHitPoint);
}

void CCastTestAnatomicFreeformDlg::CollectRegionWeights()
{
    if (!freeformedCrown) {
        regionWeights.Clear();
        return;
    }
    // Uses the region and hit point of the last hover, so it has to run after RegionUnderCursor
    // and before the first MoveRegion of a drag.
    CCastTelCrownFreeform::CollectRegionWeights(*freeformedCrown, RegionMode(), selectedRegion, regionHitPoint,
                                                seamPoints, regionWeights);
}

void CCastTestAnatomicFreeformDlg::MoveRegion(const float shift[3])
{
    if (freeformedCrown)
        CCastTelCrownFreeform::MoveRegion(*freeformedCrown, regionWeights, shift);
}

// ---- element protocol -------------------------------------------------------------------

void CCastTestAnatomicFreeformDlg::Draw()
{
    if (!active || !freeformedCrown)
        return;
    const uint32_t colour = freeformedCrown->m_nColor;
    // Red sits in the lowest byte, then green, then blue: 0x0000FF gives (1, 0, 0).
    const float base[3] = {static_cast<float>(colour & 0xFF) / 255.0f,
                           static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                           static_cast<float>((colour >> 16) & 0xFF) / 255.0f};
    // Only red and green are raised, which tints the highlight yellow: a grey of 0.5 becomes (0.6,
    // 0.6, 0.5).
    const float lifted[3] = {base[0] + LiftOfHighlight, base[1] + LiftOfHighlight, base[2]};
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    // A positive region lights up only its own part, 0 lights up the whole crown, and -1 means
    // nothing is under the mouse and the base colour is used.
    if (selectedRegion > 0) {
        freeformedCrown->DrawWithMarkColours(selectedRegion, base, lifted);
    } else {
        const float* rgb = selectedRegion == 0 ? lifted : base;
        glColor3f(rgb[0], rgb[1], rgb[2]);
        // Hidden in the document, drawn here: Draw draws what it is asked.
        freeformedCrown->Draw(1, 0);
    }
    glDisable(GL_COLOR_MATERIAL);
}

void CCastTestAnatomicFreeformDlg::OnMouseMove(int x, int y, int flags)
{
    // While dragging, the hover is not evaluated, so the selected region and the ray origin stay
    // as they were at the press.
    if (regionDragging) {
        float p[3] = {0.0f, 0.0f, 0.0f};
        if (!WorldAtMouse(x, y, p))
            return;
        // The shift is the whole way from the start of the drag, not the step since the last
        // event: from x = 10, mouse points at 12 and then 13 give 2 and then 3.
        const float shift[3] = {p[0] - pickRayOrigin[0], p[1] - pickRayOrigin[1], p[2] - pickRayOrigin[2]};
        MoveRegion(shift);
        if (m_pView)
            m_pView->RedrawNow();
        return;
    }
    // With a button held the mouse is not hovering, so the highlight stays as it is.
    if (!active || (flags & (MouseKeyLeft | MouseKeyRight)))
        return;
    const int region = RegionUnderCursor(x, y);
    if (region != selectedRegion) {
        selectedRegion = region;
        if (m_pDoc)
            m_pDoc->UpdateAllViews(1);
    }
}

void CCastTestAnatomicFreeformDlg::OnLButtonDown(int, int, int flags)
{
    // Region 0 passes this test, since it stands for the whole crown; only -1 refuses the drag.
    if ((flags & MouseKeyControl) || regionDragging || selectedRegion == -1 || !freeformedCrown)
        return;
    regionDragging = true;
    if (m_pView) {
        // Kept so that the release, or a closing in mid-drag, can restore the user's navigation
        // mode.
        savedNavigationMode = m_pView->GetNavigationMode();
        m_pView->SetNavigationMode(1);
    }
    CollectRegionWeights();
}

void CCastTestAnatomicFreeformDlg::OnLButtonUp(int, int, int)
{
    // A release can arrive without a drag, for example after a press with Control held; it must
    // not add a snapshot.
    if (!regionDragging)
        return;
    regionDragging = false;
    if (m_pView)
        m_pView->SetNavigationMode(savedNavigationMode);
    // The vertices moved during the drag, so the grid is rebuilt once here rather than at each
    // mouse move.
    CCastTelCrownFreeform::RebuildGrid(*freeformedCrown);
    CCastTelCrownFreeform::AppendSnapshot(history, historyPos, *freeformedCrown);
    UpdateArrows();
}

// ---- snapshots -------------------------------------------------------------------------

void CCastTestAnatomicFreeformDlg::OnBack()
{
    if (!freeformedCrown || !CCastTelCrownFreeform::StepBack(history, historyPos, *freeformedCrown))
        return;
    UpdateArrows();
    m_pDoc->UpdateAllViews(1);
}

void CCastTestAnatomicFreeformDlg::OnForward()
{
    if (!freeformedCrown || !CCastTelCrownFreeform::StepForward(history, historyPos, *freeformedCrown))
        return;
    UpdateArrows();
    m_pDoc->UpdateAllViews(1);
}

// ---- OK and closing ----------------------------------------------------------------------

void CCastTestAnatomicFreeformDlg::OnOK()
{
    // Looked up again because no pointer to the wall is kept from the start of the dialog.
    CObjTriMesh* minWall = FindMesh(m_pDoc, MinWallName);
    if (!freeformedCrown || !minWall) {
        ShowMessage(MissingObjectsMessage, "Editing not possible!\nPlease delete and create the element once again.");
        return;
    }
    CCastTelCrown construction;
    for (const CORVAPt& p : freeformedCrown->m_vPoints) {
        // Tags below 2 count as inner points, and tag 1 is also the seam: a vertex tagged 0 goes
        // into the inner points only, one tagged 1 into both clouds, one tagged 2 into neither.
        if (p.tag < 2)
            construction.m_InnerPoints.AddPoint(p);
        if (p.tag == 1)
            construction.m_SeamLine.AddPoint(p);
    }
    construction.m_InnerPoints.ComputeBoundingBox();
    construction.m_SeamLine.ComputeBoundingBox();
    // The document keeps the wall closed to the inner crown; the wall step
    // grows its skirt on the open surface, cut at the rim line.
    const auto* rim = dynamic_cast<CObjPtCloud*>(m_pDoc->GetObjects().FindByName(RimLineName));
    CObjTriMesh openWall;
    // The thickness step runs only if the wall could be opened. If either fails, the dialog and
    // its undo step stay open, so the user can go on editing or cancel.
    if (CCastTelCrown::OpenMinimumWall(*minWall, rim ? *rim : CObjPtCloud(), openWall) != 0 ||
        construction.EnsureWallThickness(*freeformedCrown, openWall) != 0) {
        ShowMessage(WallErrorMessage, "Error ensuring wall thickness!");
        return;
    }
    // Must be set before DestroyWindow, because PostNcDestroy cancels the undo step when it is
    // still false.
    okPressed = true;
    // The freeformed crown replaced the document's: closing must ask to save.
    m_pDoc->m_bChanged = 1;
    m_pDoc->OnToolCommitted();
    DestroyWindow();
}

void CCastTestAnatomicFreeformDlg::OnCancel() { DestroyWindow(); }

// The common end of OK, Cancel and a failed start. It restores the navigation mode and the crown's
// visibility first, while the pointer is still valid, and then cancels the undo step unless OK
// succeeded.
void CCastTestAnatomicFreeformDlg::PostNcDestroy()
{
    active = false;
    if (regionDragging && m_pView)
        m_pView->SetNavigationMode(savedNavigationMode);
    regionDragging = false;
    if (freeformedCrown)
        freeformedCrown->SetVisible(1);
    if (undoStarted && !okPressed && m_pDoc) {
        // Takes the copy out and brings the replaced crown back.
        m_pDoc->m_Undo.CancelStep();
        // The cancelled step has taken the copy out of the document, so the pointer must not be
        // used any more.
        freeformedCrown = nullptr;
    }
    if (m_pDoc)
        m_pDoc->UpdateAllViews(0);
    CInteractionDlg::PostNcDestroy();
}
