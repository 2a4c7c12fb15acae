// The wizard's finish, the curve tool's return and the model's display.

#include <memory>

#include "core/CORVAApp.h"
#include "objects/CORVADataStructure.h"
#include "objects/ObjectParamRecord.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectTags.h"
#include "restorations/telescopic/CCastTelCrownWizardDlg.h"
#include "restorations/telescopic/TelCrownWizardRecord.h"

// Turns the wizard's results into lasting document objects and puts the display back afterwards.
// FinishCrown adds the new crown and, if it can be built, a gap mesh, gives them and the wall mesh
// one shared tag, stores the entered values in the crown's record and closes the dialog. That
// order matters, since the record is written from finalCrown before the member is set to null.
// OnCurveToolEnd runs while the wizard stays open: it takes over the curve the tool left in the
// document, or drops it, and shows the window again.
void CCastTelCrownWizardDlg::FinishCrown()
{
    // The crown is not in the document yet, so it is still the wizard's to delete; deleting null
    // does nothing. The dialog stays open, as OnOK is not reached.
    if (!m_pDoc || !finalCrown || !minWall) {
        delete finalCrown;
        finalCrown = nullptr;
        return;
    }
    TelCrownRememberedValues& remembered = RememberedTelCrownValues();
    for (int k = 0; k < TelCrownRememberedValues::Count; ++k)
        remembered.values[k] = ReadEdit(RememberedEditIds[k]);
    remembered.stored = true;

    // The edited crown goes into the undo step, replaced by the new one.
    CORVAObject* edited = editedElement && InDocument(editedElement) ? editedElement : nullptr;
    m_pDoc->AddObject(edited, finalCrown, 0);
    if (!edited)
        m_pDoc->m_Undo.AddCreatedObjectId(finalCrown->GetId());
    finalCrown->m_nLockFlag = 0;
    finalCrown->SetName("Telescopic Crown");
    finalCrown->SetStatus("CastConst");
    finalCrown->SetColor(CrownColour);
    finalCrown->SetVisible(1);

    minWall->SetVisible(0);
    minWall->SetColor(DoneWallColour);
    minWall->SetName("MinWallThicknessDone");

    auto gap = std::make_unique<CObjTriMesh>();
    CObjTriMesh* gapNoGo = nullptr;
    // The gap mesh is optional: on a nonzero result or an empty mesh the unique_ptr frees it, and
    // the crown is finished without one.
    if (crown.ShrinkAndClose(*minWall, innerCrownCopy, *gap) == 0 && gap->GetNumTriangles() > 0) {
        gapNoGo = gap.release();
        // A remembered pointer alone is not enough: the old mesh may have left the document, and
        // then the new one counts as created.
        const bool replacing = oldGapNoGo && InDocument(oldGapNoGo);
        m_pDoc->AddObject(replacing ? oldGapNoGo : nullptr, gapNoGo, 0);
        if (!replacing)
            m_pDoc->m_Undo.AddCreatedObjectId(gapNoGo->GetId());
        gapNoGo->m_nLockFlag = 0;
        gapNoGo->SetName("GapNoGo");
        gapNoGo->SetStatus("Defined");
        gapNoGo->SetVisible(0);
    }

    // One tag no other object carries: an edit of one crown must never find
    // another crown's companions.
    const std::string tag = NextFreeTag(m_pDoc, {editedElement, oldMinWall, oldGapNoGo});
    finalCrown->SetTag(tag);
    minWall->SetTag(tag);
    if (gapNoGo)
        gapNoGo->SetTag(tag);

    // Read here because OnSelChangeAdjust does not store the selection. Without a window the
    // earlier value is kept.
    if (const CToolWindow* window = GetWindow())
        adjustMode = window->GetCurrentItem(IdAdjustCombo);
    telcrown::RecordValues values;
    for (int k = 0; k < telcrown::RecordEditCount; ++k)
        values.edits[k] = ReadEdit(telcrown::RecordEditIds[k]);
    values.bandSkipped = bandSkipped;
    values.partialReduction = partialReduction;
    values.anatomicOuter = anatomicOuter;
    values.historyPos = historyPos;
    values.adjustMode = adjustMode;
    values.libraryIndex = libraryIndex;
    values.toothIndex = toothIndex;
    // The record holds these by position, in the order of kPairs, so a reader must use the same
    // sequence.
    const float sliders[7] = {lateralLimit, occlusalLimit, innerAreaHeight, outerAreaHeight,
                              bandHeight,   bandWidth,     bandAngle};
    for (int k = 0; k < 7; ++k)
        values.sliders[k] = sliders[k];
    // The record carries the final crown's own mesh; stored before the
    // member is let go below.
    telcrown::StoreRecord(finalCrown->m_ParamRecord, *this, values);
    finalCrown->BuildReducedMesh(ReducedMeshTolerance);

    // Both stay in the document when the wizard closes.
    finalCrown = nullptr;
    minWall = nullptr;
    m_pDoc->m_bChanged = 1;
    undoSettled = true;
    // The new crown already has the status "CastConst" and is visible, so this call leaves its
    // display mode alone.
    RestoreModelDisplay();
    m_pDoc->OnToolCommitted();
    CInteractionDlg::OnOK();
}

void CCastTelCrownWizardDlg::OnChildToolEnded(int code, int result) { OnCurveToolEnd(code, result != 0); }

void CCastTelCrownWizardDlg::OnCurveToolEnd(int, bool accepted)
{
    AttachAgain();

    if (accepted && m_pDoc) {
        CORVADataStructure& objects = m_pDoc->GetObjects();
        // A curve of an earlier Define Area goes with its area.
        DiscardObject(reductionAreaDisplay);
        // A missing object, or one that is not a point cloud, gives null here and ends in the
        // failure branch below.
        CObjPtCloud* curve = dynamic_cast<CObjPtCloud*>(objects.FindLastByName("TelCrownRedArea"));
        if (reductionAreaCurve && reductionAreaCurve != curve)
            DiscardObject(reductionAreaCurve);
        reductionAreaCurve = curve;
        auto display = std::make_unique<CObjTriMesh>();
        // Fewer than three points enclose no area, so a curve of two gives -1 without calling
        // DefineReductionArea and is handled like a failed build.
        const int r = reductionAreaCurve && reductionAreaCurve->GetNumPoints() >= 3
                          ? crown.DefineReductionArea(freeformRegion, *reductionAreaCurve, reductionArea, *display)
                          : -1;
        if (r != 0) {
            ShowMessage(ReductionAreaFailedString, "Error defining reduction area!");
            reductionArea.Clear();
            DiscardObject(reductionAreaCurve);
        } else {
            // Released on success only; after a failure the unique_ptr frees the mesh at the end
            // of the block.
            reductionAreaDisplay = display.release();
            AddToDocument(reductionAreaDisplay, "DrawRedArea", nullptr, ReductionAreaColour);
            reductionAreaDisplay->SetDisplayMode(CastDisplayMode);
        }
    }
    if (distanceDisplay) {
        keyHelp.clear();
        keyHelp.push_back(Text(ToggleAntagonistHint, "Enter: Toggle antagonist"));
    }
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
    Redock();
    ShowWindow(true);
}

void CCastTelCrownWizardDlg::RestoreModelDisplay()
{
    if (!m_pDoc)
        return;
    CORVADataStructure& objects = m_pDoc->GetObjects();
    if (CORVAObject* fixed = objects.FindByName("FixedModel"); fixed && !fixed->GetVisible()) {
        fixed->SetVisible(1);
        fixed->SetDisplayMode(CastDisplayMode);
    }
    std::vector<CORVAObject*> found;
    objects.CollectByStatus("ConeSegmented", found);
    for (CORVAObject* o : found)
        o->SetVisible(0);
    // Without this the cone objects hidden just above would be shown again by the loop below.
    found.clear();
    objects.CollectByStatus("CastConst", found);
    objects.CollectByName("RetentionOffset", found);
    // Visible objects keep their display mode. An object collected by both status and name is
    // changed once, as the second pass finds it visible.
    for (CORVAObject* o : found)
        if (!o->GetVisible()) {
            o->SetVisible(1);
            o->SetDisplayMode(CastDisplayMode);
        }
}
