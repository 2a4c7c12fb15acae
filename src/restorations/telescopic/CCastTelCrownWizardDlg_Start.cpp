// The wizard's fresh start from a margin line, its start on a finished
// crown, the library crown placement and the slider conversions.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "analysis/curves/CPreplineDlg.h"
#include "core/CORVAApp.h"
#include "objects/CORVADataStructure.h"
#include "objects/ObjectParamRecord.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"
#include "restorations/telescopic/CCastTelCrownWizardDlg.h"
#include "restorations/telescopic/TelCrownWizardPages.h"
#include "restorations/telescopic/TelCrownWizardRecord.h"

// Prepares the crown wizard's state, controls and document objects for either of its two starts,
// and places a library tooth on the preparation. The fresh start computes the areas from the model
// and the margin line, while the start on a finished crown reads a stored record and hands the
// loaded objects over to the document. Both starts follow the same order: fill the value members,
// derive slider limits from them in SetUpSliders, add the curves to the document, then attach
// editors to those curves. The conversions at the top translate between slider positions and the
// values kept in the members. The remembered edit values live outside any wizard object, so a
// later wizard in the same run can start from them.
TelCrownRememberedValues& RememberedTelCrownValues()
{
    // Constructed on the first call and kept until the program ends. The returned reference gives
    // each caller the same object, so a write through it is seen by the next wizard.
    static TelCrownRememberedValues values;
    return values;
}

// ---- opening ----------------------------------------------------------------------------

void CCastTelCrownWizardDlg::RegisterCurveFollowUp()
{
    // The callback takes no wizard object; it creates one itself when the curve tool calls it.
    CPreplineDlg::SetFollowUpTool(MarginCurveType, OpenFromCurveTool);
}

// The curve tool passed in is not used. A fresh start looks the margin line up in the document by
// its name, so the curve must already be there when Create runs.
bool CCastTelCrownWizardDlg::OpenFromCurveTool(CPreplineDlg&)
{
    auto* wizard = new CCastTelCrownWizardDlg;
    // The token has to be taken before Create, because the wizard may be gone when that call
    // returns and the raw pointer could then no longer be asked.
    const std::weak_ptr<char> alive = wizard->LifeToken();
    wizard->Create(TemplateId);
    // A start that failed has closed the wizard already.
    if (!alive.expired())
        wizard->ShowWindow();
    // Returned whether or not the wizard survived its start.
    return true;
}

// ---- slider conversions -----------------------------------------------------------------

int CCastTelCrownWizardDlg::SliderFromRatio(float value, float max)
{
    // The negated comparison also catches a NaN limit, which a plain max <= 0 test would let
    // through. A zero limit is a real case: it arises when the areas failed and lateralLimit is 0.
    if (!(max > 0.0f) || !std::isfinite(value))
        return 0;
    // The fraction of the limit becomes the same fraction of the slider travel: a value of 2 with
    // a limit of 4 lands halfway.
    const float position = value / max * static_cast<float>(SliderPositions);
    // The inner clamp comes before the cast because converting a float that does not fit an int is
    // undefined. The cast drops the fraction, so a value between two positions shows the lower
    // one, and the outer clamp sets the final range.
    return std::clamp(static_cast<int>(std::clamp(position, -1.0f, 31.0f)), 0, SliderPositions);
}

// Inverse of SliderFromRatio up to the fraction lost there. A position outside the slider's range
// still gives a value from 0 to max.
float CCastTelCrownWizardDlg::RatioFromSlider(int position, float max)
{
    if (!(max > 0.0f))
        return 0.0f;
    return std::clamp(static_cast<float>(position) * max / static_cast<float>(SliderPositions), 0.0f, max);
}

// For values that run from -max to max: -max maps to position 0, zero to the middle and max to
// SliderPositions.
int CCastTelCrownWizardDlg::SliderFromSigned(float value, float max)
{
    if (!(max > 0.0f) || !std::isfinite(value))
        return 0;
    // Adding max shifts the range to 0 up to 2 * max before scaling. With max 2 and value 1 this
    // is 3 / 4 of the travel.
    const float position = (value + max) * static_cast<float>(SliderPositions) / (2.0f * max);
    return std::clamp(static_cast<int>(std::clamp(position, -1.0f, 31.0f)), 0, SliderPositions);
}

// Undoes the shift of SliderFromSigned: with max 2, position 0 gives -2, the middle gives 0 and
// SliderPositions gives 2.
float CCastTelCrownWizardDlg::SignedFromSlider(int position, float max)
{
    if (!(max > 0.0f))
        return 0.0f;
    return std::clamp(2.0f * max * static_cast<float>(position) / static_cast<float>(SliderPositions) - max, -max, max);
}

// ---- shared start steps -----------------------------------------------------------------

void CCastTelCrownWizardDlg::SetUpButtonsAndTabs()
{
    SetIconButton(backButton, 552, 548, 0);
    SetIconButton(nextButton, 545, 547, 1);
    SetIconButton(skipButton, 558, 559, 0);
    SetIconButton(undoButton, 603, 604, 0);
    SetIconButton(redoButton, 602, 605, 1);
    SetIconButton(defineAreaButton, 606, 608, 0);
    CToolWindow* window = GetWindow();
    if (!window)
        return;
    // The template's combo items, unless the panel brought them (translated).
    for (int id : {IdLibraryCombo, IdToothCombo, IdAdjustCombo})
        if (window->GetItemCount(id) == 0) {
            // The item data counts up from 0 in list order, so it equals the item's index in the
            // template list.
            int data = 0;
            for (const char* item : telcrown_template::ComboItems(id))
                window->AddItem(id, item, data++);
        }
    // Both tabs are emptied first so that running this again does not double their entries. Index
    // 0 means anatomic crown here and partial reduction on the other tab; InitFromExistingCrown
    // selects by the same order.
    window->ResetContent(IdOuterTab);
    window->AddItem(IdOuterTab, Text(338, "Anatomic Crown"), 0);
    window->AddItem(IdOuterTab, Text(339, "Offset Crown"), 1);
    window->ResetContent(IdReductionTab);
    window->AddItem(IdReductionTab, Text(349, "Partial Reduction"), 0);
    window->AddItem(IdReductionTab, Text(350, "Full Reduction"), 1);
    // These are only defaults. A start that restores other tabs has to select them after this
    // call.
    window->SetCurrentItem(IdOuterTab, 0);
    window->SetCurrentItem(IdReductionTab, 0);
}

// Needs lateralLimit, occlusalLimit, the heights and the band values to be set beforehand, since
// both limits and positions are derived from them. For example, lateralLimit 4 gives lateralMax 8
// and a slider at half travel, and bandWidth 0.5 gives a limit of 1.5 and a slider at a third.
void CCastTelCrownWizardDlg::SetUpSliders()
{
    // The band width's limit is fixed here, from the width the page starts
    // with, and stays while the wizard runs.
    lateralMax = 2.0f * lateralLimit;
    occlusalMax = OcclusalMax;
    bandWidthMax = 3.0f * bandWidth;
    bandAngleMax = BandAngleMax;
    // The crown gets its limits before the window check, so they hold even without a window. The
    // wizard keeps the angle limit in degrees, the crown in radians and symmetric about zero.
    crown.m_fBandMaxWidth = bandWidthMax;
    crown.m_fBandMaxAngle = BandAngleMax * DegreesToRadians;
    crown.m_fBandMinAngle = -crown.m_fBandMaxAngle;
    CToolWindow* window = GetWindow();
    if (!window)
        return;
    // Ranges come before positions, so that each position is set on a slider that already has its
    // final range.
    for (int id : SliderIds)
        window->SetSliderRange(id, 0, SliderPositions);
    window->SetSliderPos(IdLateralLimitSlider, SliderFromRatio(lateralLimit, lateralMax));
    window->SetSliderPos(IdOcclusalLimitSlider, SliderFromSigned(occlusalLimit, occlusalMax));
    // Both area heights and the band height share the lateral limit as their scale, so a
    // lateralLimit of 0 puts these sliders at 0 too.
    window->SetSliderPos(IdInnerAreaHeightSlider, SliderFromRatio(innerAreaHeight, lateralMax));
    window->SetSliderPos(IdOuterAreaHeightSlider, SliderFromRatio(outerAreaHeight, lateralMax));
    window->SetSliderPos(IdBandHeightSlider, SliderFromRatio(bandHeight, lateralMax));
    window->SetSliderPos(IdBandWidthSlider, SliderFromRatio(bandWidth, bandWidthMax));
    window->SetSliderPos(IdBandAngleSlider, SliderFromSigned(bandAngle, bandAngleMax));
}

void CCastTelCrownWizardDlg::FindAntagonist()
{
    // A missing document, a missing object and an object that is not a mesh all end as null, and
    // the wizard then runs on without an antagonist.
    antagonist = m_pDoc ? dynamic_cast<CObjTriMesh*>(m_pDoc->GetObjects().FindByName("Antagonist")) : nullptr;
    if (!antagonist)
        return;
    antagonist->GetMeshGrid(antagonist->GetAverageEdgeLength());
    // Records the look as it is at this moment, so anything that changes the antagonist's display
    // must come after this call.
    savedAntagonistTransparency = antagonist->m_fTransparency;
    savedAntagonistDisplayMode = antagonist->m_nDisplayMode;
    savedAntagonistVisible = antagonist->GetVisible();
}

void CCastTelCrownWizardDlg::CentreViewOnPreparation()
{
    // Without points there is no meaningful box, so the view keeps its present rotation centre.
    if (!m_pView || preparationPart.GetNumPoints() == 0)
        return;
    preparationPart.ComputeBoundingBox();
    const float* box = preparationPart.m_fBBox;
    // The box stores its two bounds per axis side by side, so the centre is the mean of each pair:
    // bounds of -4 and 6 give 1.
    const float centre[3] = {0.5f * (box[0] + box[1]), 0.5f * (box[2] + box[3]), 0.5f * (box[4] + box[5])};
    m_pView->SetRotationCenter(centre);
}

void CCastTelCrownWizardDlg::AddZoneLine(CObjPtCloud* line, const char* name)
{
    AddToDocument(line, name, "Defined", CurveColour);
    GiveCurveLook(*line);
}

// ---- fresh start ------------------------------------------------------------------------

int CCastTelCrownWizardDlg::InitNewCrown()
{
    // Returns 0 even when the areas could not be generated. In that case the zone line members are
    // null and zonesValid is false.
    step = 0;
    SetUpButtonsAndTabs();
    // Remembered values only once a crown was finished in this run: before
    // that they are all 0, a zero wall and a zero band width limit.
    const TelCrownRememberedValues& remembered = RememberedTelCrownValues();
    const bool useRemembered = m_pApp && m_pApp->m_Settings.m_nStoreDimensions != 0 && remembered.stored;
    // RememberedEditIds, DefaultEditValues and the remembered values are matched by index, so
    // their order must stay the same. The edits have to be filled here because the heights and
    // band values are read back from them below.
    for (int k = 0; k < TelCrownRememberedValues::Count; ++k)
        WriteEdit(RememberedEditIds[k], useRemembered ? remembered.values[k] : DefaultEditValues[k]);
    if (CToolWindow* window = GetWindow()) {
        window->SetCurrentItem(IdLibraryCombo, 0);
        window->SetCurrentItem(IdToothCombo, -1);
        window->SetCheck(IdAxisFree, 1);
        window->SetCheck(IdRegionCusps, 1);
    }
    libraryIndex = 0;
    Enable(IdUndo, false);
    Enable(IdRedo, false);

    model = m_pDoc ? dynamic_cast<CObjTriMesh*>(m_pDoc->FindFixedModel(true)) : nullptr;
    marginLine = m_pDoc ? dynamic_cast<CObjPtCloud*>(m_pDoc->GetObjects().FindByName("TelCrownPL")) : nullptr;

    // Stays negative if the split is never run, so a missing model, a missing margin line or one
    // with fewer than three points takes the same failure path as a failed split.
    int r = -1;
    float lateralHeight = 0.0f;
    {
        // The block ends before the error message is shown, so the wait cursor object is gone and
        // the view's cursor mode is back at 0 by then.
        orvena::platform::WaitCursor wait;
        if (m_pView)
            m_pView->SetCursorMode(2);
        zoneLine1 = new CObjPtCloud;
        zoneLine2 = new CObjPtCloud;
        if (model && marginLine && marginLine->GetNumPoints() >= 3) {
            // The split rewrites the model's triangle tags: it works on a
            // copy, so that the document's model stays as it was.
            CObjTriMesh modelCopy(*model);
            r = crown.GenerateAreas(modelCopy, *marginLine, preparationPart, baseBody, *zoneLine1, *zoneLine2,
                                    lateralHeight);
        }
        // A copy of the line as generated, taken before an editor is attached that could alter
        // zoneLine1.
        zoneLine1Base = *zoneLine1;

        // A failed split leaves no usable height, so the limit becomes 0 and the lateral sliders
        // stay at 0.
        lateralLimit = r < 0 ? 0.0f : lateralHeight;
        occlusalLimit = 0.0f;
        WriteEdit(IdLateralLimit, lateralLimit);
        WriteEdit(IdOcclusalLimit, 0.0f);
        // The members take their values from the edits, and must do so before SetUpSliders derives
        // the band width limit from bandWidth.
        innerAreaHeight = ReadEdit(IdInnerAreaHeight);
        outerAreaHeight = ReadEdit(IdOuterAreaHeight);
        bandHeight = ReadEdit(IdBandHeight);
        bandWidth = ReadEdit(IdBandWidth);
        bandAngle = ReadEdit(IdBandAngle);
        SetUpSliders();
        adjustMode = 0;
        if (CToolWindow* window = GetWindow())
            window->SetCurrentItem(IdAdjustCombo, 0);
        if (m_pView)
            m_pView->SetCursorMode(0);
    }

    if (r < 0) {
        ShowMessage(AreasFailedString, "Error generating areas!");
        // The lines have not been added to the document on this path, so they are still the
        // wizard's to delete. The members are cleared so that nothing uses them afterwards.
        delete zoneLine1;
        delete zoneLine2;
        zoneLine1 = zoneLine2 = nullptr;
        zonesValid = false;
    } else {
        AddZoneLine(zoneLine1, "ZoneLine1");
        AddZoneLine(zoneLine2, "ZoneLine2");
        // No null check is needed: a result of 0 or more is only possible if the margin line was
        // found.
        marginLine->SetColor(MarginColour);
        AttachEditor(zoneLine1Editor, zoneLine1, &preparationPart);
        AttachEditor(zoneLine2Editor, zoneLine2, &preparationPart);
        CentreViewOnPreparation();
    }
    FindAntagonist();
    return 0;
}

// ---- start on a finished crown ----------------------------------------------------------

int CCastTelCrownWizardDlg::InitFromExistingCrown()
{
    // Refuses elements whose record was not written for this kind of crown. Both -1 returns come
    // before any change to the document or the controls.
    if (!m_pDoc || !editedElement || editedElement->m_ParamRecord.m_nType != TelCrownRecordType)
        return -1;

    // Everything is read into objects of the wizard first; the document is
    // touched only once the record has loaded.
    telcrown::LoadedObjects loaded;
    telcrown::RecordValues values;
    if (!telcrown::LoadRecord(editedElement->m_ParamRecord, *this, values, loaded))
        return -1;
    // Stays set while the controls are filled, and is cleared just before the successful return. A
    // new early return in between would have to clear it too.
    suppressChange = true;
    orvena::platform::WaitCursor wait;

    SetUpButtonsAndTabs();
    anatomicOuter = values.anatomicOuter;
    partialReduction = values.partialReduction;
    bandSkipped = values.bandSkipped;
    historyPos = values.historyPos;
    adjustMode = values.adjustMode;
    libraryIndex = values.libraryIndex;
    toothIndex = values.toothIndex;
    // The stored slider values are positional: this order, the order of sliderEdits below and the
    // record's own order must agree.
    lateralLimit = values.sliders[0];
    occlusalLimit = values.sliders[1];
    innerAreaHeight = values.sliders[2];
    outerAreaHeight = values.sliders[3];
    bandHeight = values.sliders[4];
    bandWidth = values.sliders[5];
    bandAngle = values.sliders[6];
    if (CToolWindow* window = GetWindow()) {
        window->SetCurrentItem(IdOuterTab, anatomicOuter ? 0 : 1);
        window->SetCurrentItem(IdReductionTab, partialReduction ? 0 : 1);
        for (int k = 0; k < telcrown::RecordEditCount; ++k)
            WriteEdit(telcrown::RecordEditIds[k], values.edits[k]);
        const int sliderEdits[7] = {IdLateralLimit, IdOcclusalLimit, IdInnerAreaHeight, IdOuterAreaHeight,
                                    IdBandHeight,   IdBandWidth,     IdBandAngle};
        for (int k = 0; k < 7; ++k)
            WriteEdit(sliderEdits[k], values.sliders[k]);
        window->SetCurrentItem(IdLibraryCombo, libraryIndex);
        window->SetCurrentItem(IdToothCombo, toothIndex);
        window->SetCurrentItem(IdAdjustCombo, adjustMode);
        window->SetCheck(IdAxisFree, 1);
        window->SetCheck(IdRegionCusps, 1);
    }
    const int snapshots = static_cast<int>(freeformHistory.size());
    // historyPos counts from 1 here. With 3 snapshots, position 3 allows undo but not redo,
    // position 1 allows redo but not undo, and position 2 allows both.
    Enable(IdRedo, snapshots > 0 && historyPos < snapshots);
    Enable(IdUndo, snapshots > 0 && historyPos >= 2);
    // Called only now because the limits come from the restored values; the band width limit is
    // three times the stored width.
    SetUpSliders();

    // Must be known before RestoreStoredObjects, which gives the draw cap the model's colour and
    // display mode. A missing model does not stop the start.
    model = dynamic_cast<CObjTriMesh*>(m_pDoc->FindFixedModel(true));
    if (model)
        model->GetMeshGrid(3.0f * model->GetAverageEdgeLength());

    // The crown and its companions stay out of the document's searches
    // while the wizard works on them.
    editedElement->m_nLockFlag = 1;
    const std::string tag = editedElement->GetTag();
    // The companions are tied to the crown by its tag. Without a tag there is nothing to match
    // them by, so the search is skipped.
    if (!tag.empty()) {
        CORVADataStructure& objects = m_pDoc->GetObjects();
        oldMinWall = objects.FindByNameAndTag("MinWallThicknessDone", tag);
        oldGapNoGo = objects.FindByNameAndTag("GapNoGo", tag);
        for (CORVAObject* companion : {oldMinWall, oldGapNoGo})
            if (companion)
                companion->m_nLockFlag = 1;
    }

    RestoreStoredObjects(loaded);

    // These steps need the restore to be done, since innerCrown and the curves are set there. Zone
    // lines are edited on the preparation, the two limit curves on the inner crown.
    preparationPart.GetMeshGrid(preparationPart.GetAverageEdgeLength());
    innerCrown->GetMeshGrid(innerCrown->GetAverageEdgeLength());
    AttachEditor(zoneLine1Editor, zoneLine1, &preparationPart);
    AttachEditor(zoneLine2Editor, zoneLine2, &preparationPart);
    AttachEditor(innerLimitEditor, innerLimitCurve, innerCrown);
    AttachEditor(outerLimitEditor, outerLimitCurve, innerCrown);
    CentreViewOnPreparation();
    FindAntagonist();

    zonesValid = true;
    // The step follows the outer tab restored above: 6 for the anatomic crown, 3 for the offset
    // crown.
    step = anatomicOuter ? 6 : 3;
    suppressChange = false;
    return 0;
}

// Expects each pointer in loaded to be set, as they are used without a check; an optional object
// that the crown lacks is present but empty. release() hands ownership on, so loaded no longer
// deletes what was taken, while empty objects left in it are deleted with it.
void CCastTelCrownWizardDlg::RestoreStoredObjects(telcrown::LoadedObjects& loaded)
{
    // Hidden, all but the margin line: the page shows what it needs.
    const auto hide = [](CORVAObject* object) { object->SetVisible(0); };

    marginLine = loaded.marginLine.release();
    AddToDocument(marginLine, "TelCrownPL", "Defined", MarginColour);
    GiveCurveLook(*marginLine);
    // Set again after GiveCurveLook, so that the margin colour is the one that stands.
    marginLine->SetColor(MarginColour);

    zoneLine1 = loaded.zoneLine1.release();
    AddZoneLine(zoneLine1, "ZoneLine1");
    hide(zoneLine1);
    zoneLine2 = loaded.zoneLine2.release();
    AddZoneLine(zoneLine2, "ZoneLine2");
    hide(zoneLine2);
    innerLimitCurve = loaded.innerLimitCurve.release();
    AddToDocument(innerLimitCurve, nullptr, nullptr, CurveColour);
    GiveCurveLook(*innerLimitCurve);
    hide(innerLimitCurve);
    outerLimitCurve = loaded.outerLimitCurve.release();
    AddToDocument(outerLimitCurve, nullptr, nullptr, CurveColour);
    GiveCurveLook(*outerLimitCurve);
    hide(outerLimitCurve);
    // A band curve without points is not taken over: it stays in loaded, bandCurve keeps its value
    // and no editor is attached.
    if (loaded.bandCurve->GetNumPoints() > 0) {
        bandCurve = loaded.bandCurve.release();
        AddToDocument(bandCurve, nullptr, nullptr, CurveColour);
        GiveCurveLook(*bandCurve);
        hide(bandCurve);
        offsetSurface.GetMeshGrid(offsetSurface.GetAverageEdgeLength());
        AttachEditor(bandEditor, bandCurve, &offsetSurface);
    }
    if (loaded.reductionAreaCurve->GetNumPoints() > 0) {
        reductionAreaCurve = loaded.reductionAreaCurve.release();
        AddToDocument(reductionAreaCurve, "TelCrownRedArea", nullptr, CurveColour);
        GiveCurveLook(*reductionAreaCurve);
        hide(reductionAreaCurve);
    }

    innerCrown = loaded.innerCrown.release();
    AddToDocument(innerCrown, "InnerCrown", "Defined", InnerColour);
    innerCrown->SetDisplayMode(TransparentDisplayMode);
    hide(innerCrown);
    drawCap = loaded.drawCap.release();
    // The cap takes the model's look where there is a model; otherwise it gets the crown colour
    // and keeps its own display mode.
    AddToDocument(drawCap, "DrawCap", "Calculated", model ? model->m_nColor : CrownColour);
    if (model)
        drawCap->SetDisplayMode(model->m_nDisplayMode);
    hide(drawCap);

    AddMinimumWall(loaded.minWall.release());
    // Relies on AddMinimumWall having stored the wall in minWall.
    hide(minWall);

    outerCrown = loaded.outerCrown.release();
    AddToDocument(outerCrown, "Outer Crown", "CastConstCrown", CrownColour);
    outerCrown->GetMeshGrid(outerCrown->GetAverageEdgeLength());
    hide(outerCrown);

    // Takes the member by reference to the pointer, so the wizard's own field is set. An empty
    // mesh leaves that field untouched, and a negative displayMode keeps the mesh's own mode.
    const auto restoreMesh = [&](std::unique_ptr<CObjTriMesh>& stored, CObjTriMesh*& member, const char* name,
                                 const char* status, uint32_t colour, int displayMode) {
        if (stored->GetNumTriangles() == 0)
            return;
        member = stored.release();
        AddToDocument(member, name, status, colour);
        if (displayMode >= 0)
            member->SetDisplayMode(displayMode);
        hide(member);
    };
    restoreMesh(loaded.libraryCrown, libraryCrown, "Library Crown", "CastConstCrown", CrownColour, -1);
    restoreMesh(loaded.lingualBand, lingualBand, "Lingual Band", "CastConstCrown", CrownColour, -1);
    restoreMesh(loaded.freeFormedCrown, freeFormedCrown, "FreeFormedCrown", "CastConstCrown", CrownColour, -1);
    restoreMesh(loaded.reducedCrown, reducedCrown, "ReducedCrown", "CastConstCrown", CrownColour, -1);
    restoreMesh(loaded.reductionAreaDisplay, reductionAreaDisplay, "DrawRedArea", nullptr, ReductionAreaColour,
                CastDisplayMode);
    restoreMesh(loaded.transpaHull, transpaHull, "TranspaHull", "CastConstCrown", CrownColour, TransparentDisplayMode);
}

// ---- library crown placement ------------------------------------------------------------

bool CCastTelCrownWizardDlg::ToothEntry(int index, std::string& entryName, int& angleDegrees)
{
    if (index < 0 || index >= 28)
        return false;
    static constexpr int kAngles[7] = {0, 0, 20, 40, 60, 60, 70};
    // Seven teeth per quadrant, both counted from 1. Index 16 gives quadrant 3, position 3, hence
    // "A6-L2M-33-V01.lit" and -20 degrees; index 10 gives quadrant 2, position 4, hence
    // "A6-O23E-24-V01.lit" and 40 degrees.
    const int quadrant = index / 7 + 1;
    const int position = index % 7 + 1;
    const char* mould = nullptr;
    if (quadrant == 1 || quadrant == 2)
        mould = position <= 3 ? "T2S" : "O23E";
    else
        mould = position <= 3 ? "L2M" : "U23E";
    char name[64];
    std::snprintf(name, sizeof name, "A6-%s-%d%d-V01.lit", mould, quadrant, position);
    entryName = name;
    const int angle = kAngles[position - 1];
    // Quadrants 1 and 3 turn the opposite way to 2 and 4, so the table needs only one angle per
    // position.
    angleDegrees = quadrant == 1 || quadrant == 3 ? -angle : angle;
    return true;
}

// Does nothing until both a library and a tooth are chosen. Calling it again for another tooth
// replaces the crown's content.
void CCastTelCrownWizardDlg::PlaceLibraryCrown()
{
    if (libraryIndex < 0 || toothIndex < 0 || !m_pDoc)
        return;
    std::string entry;
    int angle = 0;
    if (!ToothEntry(toothIndex, entry, angle))
        return;
    bool created = false;
    if (libraryCrown) {
        // Reuses the mesh that is already in the document, so it is not added a second time and
        // the hints are not shown again.
        libraryCrown->Clear();
    } else {
        libraryCrown = new CObjTriMesh;
        AddToDocument(libraryCrown, "Library Crown", "CastConstCrown", CrownColour);
        created = true;
    }
    if (crown.LoadLibraryCrown(entry, angle, preparationPart, *libraryCrown) < 0) {
        ShowMessage(PlacementFailedString, "Error positioning library crown!");
        // The checks below read libraryCrown to learn the outcome, so DiscardObject has to leave
        // it null.
        DiscardObject(libraryCrown);
        created = false;
    }
    // The next step is open only while a placed crown exists, so a failed load also closes it
    // again after an earlier success.
    Enable(IdNext, libraryCrown != nullptr);
    if (created && libraryCrown)
        ShowLibraryCrownHints();
    // Runs after a failed load too, when libraryCrown is null, so that the distance list follows
    // the removal.
    ListLibraryCrownForDistance();
    m_pDoc->UpdateAllViews(1);
}

void CCastTelCrownWizardDlg::ShowLibraryCrownHints()
{
    if (!libraryCrown)
        return;
    // The list is rebuilt from empty, so repeated calls do not pile up hints. The antagonist line
    // appears only while the distance display exists.
    keyHelp.clear();
    if (distanceDisplay)
        keyHelp.push_back(Text(ToggleAntagonistHint, "Enter: Toggle antagonist"));
    keyHelp.push_back(Text(RotateViewHint, "SHIFT + Mouse: Rotate / move / zoom view"));
    keyHelp.push_back(Text(RotateToothHint, "Mouse: Rotate / move / zoom tooth"));
    if (m_pView)
        m_pView->SetInteractionMode(5);
}

// Counterpart of ShowLibraryCrownHints: drops the mouse hints, keeps the antagonist one if it
// still applies, and ends the view's interaction mode.
void CCastTelCrownWizardDlg::ResetHints()
{
    keyHelp.clear();
    if (distanceDisplay)
        keyHelp.push_back(Text(ToggleAntagonistHint, "Enter: Toggle antagonist"));
    if (m_pView)
        m_pView->EndInteractionMode(true);
}
