#pragma once
// The telescopic crown wizard (template 546): seven pages from the margin
// line "TelCrownPL" to a finished "Telescopic Crown" with its companions
// "MinWallThicknessDone" and "GapNoGo". The curve tool opens it as the
// follow-up of curve type 10; it finds its inputs in the document by name.
//
//   auto* wizard = new CCastTelCrownWizardDlg;
//   wizard->SetElementToEdit(crown);       // reopening a finished crown only
//   wizard->Create(CCastTelCrownWizardDlg::TemplateId);
//   wizard->ShowWindow();
//
// Steps: 0 inner surface, 1 minimum wall, 2 outer surface (offset or
// anatomic tab), 3 lingual band (offset path), 4 freeforming, 5 reduction,
// 6 evaluation (anatomic path). Next builds only what is missing; a changed
// parameter discards what was built from it (DiscardFromLevel). Enter never
// presses a button, Escape never cancels, OnOK does nothing.
//
// Every document object the wizard holds is owned by the document; the
// wizard keeps the pointer and removes the object by its id. The embedded
// working meshes and clouds are the wizard's own.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/curves/CORVAControlPointCorrection.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CInteractionDlg.h"
#include "restorations/telescopic/CCastTelCrown.h"
#include "restorations/telescopic/CCastTelCrownFreeform.h"

class CORVAObject;
class CPreplineDlg;
class ObjectParamRecord;
namespace telcrown {
struct LoadedObjects;
}

// The values of the nineteen parameter edits accepted with the last finished
// crown in this run of the program; all 0 until then, never saved.
struct TelCrownRememberedValues {
    static constexpr int Count = 19;
    float values[Count] = {};
    // True once a crown was finished in this run.
    bool stored = false;
};
TelCrownRememberedValues& RememberedTelCrownValues();

class CCastTelCrownWizardDlg : public CInteractionDlg {
public:
    static constexpr int TemplateId = 546;
    static constexpr int AcceleratorResource = 128;
    static constexpr int PageTimerId = 1;
    static constexpr int PageTimerMs = 100;
    // Curve types of the curve tool: the margin line that opens the wizard,
    // and the reduction area that Define Area draws.
    static constexpr int MarginCurveType = 10;
    static constexpr int ReductionCurveType = 11;
    static constexpr int LevelCount = 5;
    // The parameter record of a finished crown.
    static constexpr int TelCrownRecordType = 10;

    // ---- control ids of template 546 ----
    static constexpr int IdBack = 1663;
    static constexpr int IdNext = 1664;
    static constexpr int IdSkip = 1732;
    static constexpr int IdUndo = 1749;
    static constexpr int IdRedo = 1750;
    static constexpr int IdDefineArea = 1757;
    // Sliders.
    static constexpr int IdLateralLimitSlider = 1687;
    static constexpr int IdOcclusalLimitSlider = 1689;
    static constexpr int IdInnerAreaHeightSlider = 1694;
    static constexpr int IdOuterAreaHeightSlider = 1710;
    static constexpr int IdBandHeightSlider = 1723;
    static constexpr int IdBandWidthSlider = 1724;
    static constexpr int IdBandAngleSlider = 1725;
    // Tabs and combos.
    static constexpr int IdOuterTab = 1740;
    static constexpr int IdReductionTab = 1764;
    static constexpr int IdLibraryCombo = 1735;
    static constexpr int IdToothCombo = 1736;
    static constexpr int IdAdjustCombo = 1720;
    // Radio buttons: adjustment axis and freeform region.
    static constexpr int IdAxisBuccalLingual = 1741;
    static constexpr int IdAxisMesialDistal = 1743;
    static constexpr int IdAxisOcclusal = 1744;
    static constexpr int IdAxisFree = 1745;
    static constexpr int IdRegionCusps = 1746;
    static constexpr int IdRegionParts = 1747;
    static constexpr int IdRegionComplete = 1748;
    // Edits of the slider pairs.
    static constexpr int IdLateralLimit = 1692;
    static constexpr int IdOcclusalLimit = 1693;
    static constexpr int IdInnerAreaHeight = 1684;
    static constexpr int IdOuterAreaHeight = 1708;
    static constexpr int IdBandHeight = 1718;
    static constexpr int IdBandWidth = 1712;
    static constexpr int IdBandAngle = 1715;
    // Edits read when Next runs.
    static constexpr int IdSpacingLateral = 1674;
    static constexpr int IdSpacingTransitional = 1675;
    static constexpr int IdSpacingOcclusal = 1676;
    static constexpr int IdSpacingAdditional = 1677;
    static constexpr int IdMinWallGeneral = 1682;
    static constexpr int IdMinWallMargin = 1683;
    static constexpr int IdOffsetGeneral = 1702;
    static constexpr int IdOffsetMargin = 1704;
    static constexpr int IdReductionDepth = 1758;
    static constexpr int IdNoDepthLimit = 1759;
    static constexpr int IdReduceOcclusal = 1762;
    static constexpr int IdReduceLabial = 1765;
    static constexpr int IdReduceLingual = 1767;
    static constexpr int IdReduceMesial = 1770;
    static constexpr int IdReduceDistal = 1773;
    // The nineteen parameter edits, in the order of the remembered values.
    static constexpr int RememberedEditIds[TelCrownRememberedValues::Count] = {1674, 1675, 1676, 1677, 1682, 1683, 1684,
                                                                               1702, 1704, 1708, 1712, 1715, 1718, 1758,
                                                                               1762, 1765, 1767, 1770, 1773};
    // Their defaults, in the same order.
    static constexpr float DefaultEditValues[TelCrownRememberedValues::Count] = {0.0f, 0.025f, 0.04f, 0.0f, 0.5f,
                                                                                 0.3f, 2.0f,   0.5f,  0.3f, 2.0f,
                                                                                 0.5f, 10.0f,  1.0f,  0.2f, 0.3f,
                                                                                 0.1f, 0.2f,   0.2f,  0.1f};

    // ---- strings ----
    static constexpr int ReadyString = 201;
    static constexpr int ProcessingString = 204;
    static constexpr int ToggleAntagonistHint = 244;
    static constexpr int RotateViewHint = 245;
    static constexpr int RotateToothHint = 246;
    static constexpr int CloseQuestionString = 327;
    static constexpr int AreasFailedString = 328;
    static constexpr int InnerCrownFailedString = 329;
    static constexpr int MinWallFailedString = 331;
    static constexpr int OffsetCrownFailedString = 332;
    static constexpr int LingualBandFailedString = 335;
    static constexpr int PlacementFailedString = 340;
    static constexpr int AnatomicCrownFailedString = 341;
    static constexpr int UndoLabelString = 342;
    static constexpr int WallThicknessFailedString = 345;
    static constexpr int ReductionAreaFailedString = 347;
    static constexpr int EditingImpossibleString = 380;

    // ---- colours (object colour words) and looks ----
    static constexpr uint32_t CrownColour = 0x4A9543;
    static constexpr uint32_t InnerColour = 0xC9FE78;
    static constexpr uint32_t CurveColour = 0x00FFFF;
    static constexpr uint32_t MarginColour = 0x000080;
    static constexpr uint32_t DoneWallColour = 0x0040FF;
    static constexpr uint32_t ReductionAreaColour = 0x90DB89;
    static constexpr int TransparentDisplayMode = 11;
    static constexpr int CastDisplayMode = 12;
    static constexpr int PolylineDisplayMode = 5;
    static constexpr float ReducedMeshTolerance = 0.02f;

    // ---- slider limits ----
    static constexpr int SliderPositions = 30;
    static constexpr float OcclusalMax = 1.5f;
    static constexpr float BandAngleMax = 30.0f;
    static constexpr float DegreesToRadians = 3.1415927f / 180.0f;

    // An owner-drawn button with two icons (the panel paints them).
    struct IconButton {
        int id = 0;
        int icon = 0;
        int secondIcon = 0;
        int iconSize = 16;
        int placement = 0;
    };
    // The accelerator resource the key filter consults.
    struct AcceleratorTable {
        int resourceId = 0;
        bool loaded = false;
    };

    CCastTelCrownWizardDlg();
    ~CCastTelCrownWizardDlg() override;
    CCastTelCrownWizardDlg(const CCastTelCrownWizardDlg&) = delete;
    CCastTelCrownWizardDlg& operator=(const CCastTelCrownWizardDlg&) = delete;

    // Installs the wizard as the curve tool's follow-up of curve type 10.
    static void RegisterCurveFollowUp();
    // What the follow-up does: a wizard on the document, shown.
    static bool OpenFromCurveTool(CPreplineDlg& curveTool);

    // The finished crown to reopen (null: a new crown); set before Create.
    void SetElementToEdit(CORVAObject* element) { editedElement = element; }
    CORVAObject* GetElementToEdit() const { return editedElement; }

    // ---- Steps, start and finish (CCastTelCrownWizardDlg.cpp, _Start.cpp, _Finish.cpp) ----

    bool OnInitDialog() override;
    // Nothing: Enter never closes the wizard.
    void OnOK() override;
    // The close question; then the wizard's undo step is taken back (what it
    // recorded as created goes, an edited crown's objects return; a step
    // that recorded nothing leaves the user's step before it alone).
    void OnCancel() override;
    // Back and Next; everything else goes to OnPageCommand.
    void OnCommand(int id, int notifyCode) override;
    // The closing: the edited crown and its companions unlocked, the margin
    // line, zone lines and every intermediate object removed, the antagonist's
    // look and the view's centre back. Closed without Finish or Cancel (the
    // document closes), the undo step is taken back as by Cancel.
    void PostNcDestroy() override;
    // Key-down slot: Enter, Page Up, Page Down, Delete, I, and A for the
    // distance display; Escape is ignored.
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;
    // The panel's key filter for a key-down (0x100): true when the panel
    // must not process the key itself. Escape (ignored), Enter, Page Up/Down
    // and A (acted on as by OnKeyDown) are taken, so that Enter never presses
    // a button and Escape never cancels; Delete and I are acted on and still
    // go to the focused control (false), as every other key.
    bool PreTranslateMessage(int message, int virtualKey);
    // The curve tool's return (Define Area, curve type 11).
    void OnChildToolEnded(int code, int result) override;
    void OnCurveToolEnd(int curveType, bool accepted);

    void OnNext();
    void OnBack();
    // Page Down / Page Up: only while their button is enabled.
    void NextByKey();
    void BackByKey();
    // Delete: the selected control point of the current step's editors.
    void DeleteControlPoint();

    // Removes the object from the document by its id (which deletes it) and
    // from distanceList; the pointer becomes null. Null does nothing.
    template <class T>
    void DiscardObject(T*& member)
    {
        DiscardDocumentObject(member);
        member = nullptr;
    }
    // The discard cascade from `level` (0..4) on; nothing while suppressChange.
    void DiscardFromLevel(int level);

    // The starts: 0; the edit start -1 when the crown holds no record of
    // type 10 that reads with its inner crown, wall and outer crown.
    int InitNewCrown();
    int InitFromExistingCrown();
    // "Telescopic Crown" from finalCrown with "MinWallThicknessDone" and
    // "GapNoGo" under one tag no other object carries, the record, the
    // remembered values; then the window closes.
    void FinishCrown();
    void RestoreModelDisplay();
    void PlaceLibraryCrown();
    void ShowLibraryCrownHints();
    void ResetHints();
    // The library entry and turn of a tooth combo index (11..17, 21..27,
    // 31..37, 41..47); false for an index outside 0..27.
    static bool ToothEntry(int toothIndex, std::string& entryName, int& angleDegrees);

    // Slider conversions, positions 0..30; a limit of 0 or less gives
    // position 0 and value 0.
    static int SliderFromRatio(float value, float max);
    static float RatioFromSlider(int position, float max);
    static int SliderFromSigned(float value, float max);
    static float SignedFromSlider(int position, float max);

    // The value of an edit read with "%f" (0 for text that is no number),
    // and written with "%.3f".
    float ReadEdit(int id) const;
    // False, and the value untouched, when the edit holds no number.
    bool TryReadEdit(int id, float& value) const;
    void WriteEdit(int id, float value);

    // ---- Pages and controls (CCastTelCrownWizardDlg_Pages.cpp) ----

    // What a window does beyond CToolWindow to follow the pages: the keyboard
    // focus on one of its controls, and an icon button repainted at once with
    // the icons of its record. The headless window has no listener.
    class PageListener {
    public:
        virtual ~PageListener() = default;
        virtual void OnPageFocus(int id) = 0;
        virtual void OnIconButtonChanged(const IconButton& button) = 0;
    };
    // Null: nobody listens. Not owned. Told nothing once the window is destroyed.
    void SetPageListener(PageListener* listener) { pageListener = listener; }
    PageListener* GetPageListener() const { return pageListener; }

    // Shows the page of the current step.
    void UpdatePage();
    // Edits, sliders, tabs, combos and the page buttons other than Back and Next.
    void OnPageCommand(int id, int notifyCode);
    // The icons of an icon button, 16 x 16, with its placement; repainted at once.
    void SetIconButton(IconButton& button, int icon, int secondIcon, int placement);
    // The keyboard focus on a control of the page (0: none).
    void SetPageFocus(int id);
    int GetPageFocus() const { return pageFocus; }
    // The page timer stopped, when one is armed.
    void StopPageTimer();
    // The page timer's tick: shows Define Area and gives it the focus.
    void OnTimer(int id);

    // Text change handlers: each discards from its level, nothing more.
    void OnChangeSpacing();
    void OnChangeWallThickness();
    void OnChangeOuterThickness();
    void OnChangeBand();
    void OnChangeReduction();
    // Focus-lost handlers of the slider pairs' edits.
    void OnKillFocusLateralLimit();
    void OnKillFocusOcclusalLimit();
    void OnKillFocusInnerAreaHeight();
    void OnKillFocusOuterAreaHeight();
    void OnKillFocusBandWidth();
    void OnKillFocusBandAngle();
    void OnKillFocusBandHeight();
    // A slider of the seven moved.
    void OnHScroll(int sliderId);
    void OnSelChangeLibrary();
    void OnSelChangeTooth();
    void OnSelChangeAdjust();
    void OnSelChangeOuterTab();
    void OnSelChangeReductionTab();
    void OnSkip();
    void OnDefineArea();
    void OnMaxDepthCheck();

    // One slider pair: its value, its limit, whether it is signed, the
    // discard level and the edit and slider ids. Null for an id of no pair.
    struct SliderPair {
        int editId = 0;
        int sliderId = 0;
        int level = 0;
        bool isSigned = false;
        float CCastTelCrownWizardDlg::*value = nullptr;
        float CCastTelCrownWizardDlg::*max = nullptr;
    };
    static const SliderPair* FindSliderPair(int id);
    // The rebuild that follows a new value of the pair (curve or band); false
    // when it failed or had nothing to rebuild, and the old curve or band stayed.
    bool RebuildForPair(const SliderPair& pair);
    // The focus-lost handling of a pair's edit: validate, store, slider, rebuild.
    void KillFocusPair(int editId);
    // Shows the controls of the current page and hides every other one but Back and Next.
    void ShowPageControls();
    // The keyboard focus back to the view.
    void FocusToView();
    // The listener while the window lives, else null.
    PageListener* LiveListener() const;
    // The six icon buttons repainted.
    void RedrawIconButtons();

    PageListener* pageListener = nullptr;
    // The control given the focus last (0: none).
    int pageFocus = 0;

    // ---- View interaction (CCastTelCrownWizardDlg_View.cpp) ----

    // Wheel notches and the factors of the view answers: a notch scales the
    // library crown by delta / 4800 + 1 and changes the band by delta / 2400
    // (the segment length four times that).
    static constexpr float ScaleWheelDivisor = 4800.0f;
    static constexpr float BandWheelDivisor = 2400.0f;
    static constexpr float BandSegmentFactor = 4.0f;
    // The window depth of the world points under the mouse.
    static constexpr double MouseDepth = 0.1;
    // Freeform highlight of the complete crown: red and green raised by this.
    static constexpr int CompleteCrownLift = 24;

    // Which objects the current page shows, and the objects the distance
    // display colours on it (coloured or cleared at once). UpdatePage calls it.
    void ShowStepObjects();
    // Overlay pass: the control points of the step's curve editors, the
    // outer crown with its region highlight on the freeforming page.
    void Draw() override;
    // Second pass: the distance label.
    void DrawLate() override;
    void OnMouseMove(int x, int y, int flags) override;
    void OnLButtonDown(int x, int y, int flags) override;
    void OnLButtonUp(int x, int y, int flags) override;
    // True when the wheel changed the library crown or the band.
    bool OnMouseWheel(int keyFlags, int delta, int x, int y) override;
    // Both drag buttons while the library crown is placed (step 2, anatomic):
    // the left drag turns it, the right drag moves it.
    int ClaimedDragButtons() const override;
    void OnDragMove(int x, int y, int flags) override;
    void OnDragEnd(int x, int y) override;
    void OnDrag2Move(int x, int y, int flags) override;
    void OnDrag2End(int x, int y) override;
    // The close question (327); false vetoes. With `closing` and Yes the
    // wizard's window goes without saving.
    bool CanClose(bool closing) override;

    // Step 2 on the anatomic path with a library crown: the hooks act.
    bool LibraryCrownPlaced() const;
    // The checked axis buttons of group 1742 in the order 1741, 1743, 1744,
    // 1745, as the library crown's axis modes of scaling and moving
    // (Buccal/Lingual 0, Mesial/Distal 1, Occlusal 2, Free 3); `forRotation`
    // swaps the first two.
    std::vector<int> CheckedAxisModes(bool forRotation) const;
    // The curve editor of the steps 1 to 3 and its curve (null elsewhere,
    // on the anatomic path of step 2 and after Skip).
    CORVAControlPointCorrection* StepEditor();
    CObjPtCloud* StepCurve() const;
    // The world point under a client point at MouseDepth; false without a view.
    bool WorldAtMouse(int x, int y, float world[3]) const;
    // All views of the document updated (hint 1).
    void RedrawViews();
    // The complete crown's highlight: red and green of the colour word raised
    // by CompleteCrownLift (at most 255), blue kept.
    static uint32_t LiftedColour(uint32_t colour);

    // ---- state of the view answers ----
    // Point under the mouse in the step's editor (step 0: of "ZoneLine1");
    // the wheel of step 3 takes it as the picked band point.
    int pickedPoint1 = -1;
    // The same for "ZoneLine2" (step 0 only).
    int pickedPoint2 = -1;
    // Library crown drag: 0 none, 1 moving, 2 rotating.
    int libTransformState = 0;
    int lastMouseX = 0;
    int lastMouseY = 0;
    float lastWorldPoint[3] = {0.0f, 0.0f, 0.0f};
    // Region freeforming of step 4 (the region logic is the freeforming's).
    bool regionDragging = false;
    // -1 none, 0 the complete crown, else the region value.
    int selectedRegion = -1;
    int savedNavigationMode = 0;
    float pickRayDirection[3] = {0.0f, 0.0f, 0.0f};
    float pickRayOrigin[3] = {0.0f, 0.0f, 0.0f};
    float regionHitPoint[3] = {0.0f, 0.0f, 0.0f};
    CObjPtCloud regionWeights;

    // ---- Antagonist distance display (CCastTelCrownWizardDlg_Distance.cpp) ----

    // Draw-flag byte of a mesh drawn by its per-point values.
    static constexpr uint8_t DistanceDrawFlags = 32;

    // The element's distance display toggle: on colours distanceList and
    // hides the antagonist; off gives the antagonist its display back.
    // Without an antagonist the display stays off.
    void ToggleAntagonist() override;
    // Enter while the distance display is on: the antagonist's next look
    // (0.75, 0.5, 0.25 transparent, opaque, hidden).
    void CycleAntagonist();
    // Every object of distanceList gets draw flags 32 and its distances; the
    // label text is emptied.
    void ColourListedByDistance();
    // Every object of distanceList gets draw flags 0.
    void ClearDistanceColouring();
    // The mesh's per-point values become its distance above the antagonist
    // along the three clearance rays (0 where unknown; every value 0 without
    // an antagonist). A null mesh is left alone.
    void ComputeAntagonistDistance(CObjTriMesh* mesh);
    // The mean value of the nearest hit triangle of a visible listed mesh
    // under the client point (labelPoint its hit point); -1 without one.
    float DistanceUnderCursor(int x, int y);
    // The readout of a mouse move: with a button held the label goes,
    // otherwise it shows the distance under the mouse.
    void UpdateDistanceLabel(int x, int y, int flags);

    int antagonistCycle = 0;
    float labelPoint[3] = {0.0f, 0.0f, 0.0f};
    std::string distanceText;

    // ---- Freeforming (CCastTelCrownWizardDlg_Freeform.cpp) ----

    // The region mode of the radio buttons 1746-1748 (Complete when none).
    CCastTelCrownFreeform::Mode RegionMode() const;
    // Region value of a triangle of the outer crown (-1 none, 0 the crown).
    int RegionOfTriangle(int triangle) const;
    // The hover under the client point on the outer crown: the region (-1
    // none); keeps pickRayOrigin, pickRayDirection and regionHitPoint.
    int RegionUnderCursor(int x, int y);
    // Fills regionWeights for selectedRegion in the checked mode; the
    // complete mode's reference is the construction's seam line.
    void CollectRegionWeights();
    // The drag step: the outer crown from the drag-start positions, then the
    // discard from level 3 unless suppressChange (the caller recolours and
    // redraws).
    void MoveRegion(const float shift[3]);
    // The release: the outer crown's grid rebuilt, the later snapshots
    // dropped and one appended; Undo on, Redo off.
    void TakeFreeformSnapshot();
    // Buttons 1749 and 1750: the snapshot before or after the current one
    // into "Outer Crown"; then as a drag (discard from level 3, distances).
    void OnUndo();
    void OnRedo();

    // ---- state: step and flags ----
    int step = -1;
    bool closeConfirmed = false;
    bool zonesValid = true;
    bool anatomicOuter = true;
    bool partialReduction = true;
    bool bandSkipped = false;
    bool distanceDisplay = false;
    std::vector<CORVAObject*> distanceList;
    bool suppressChange = false;
    int libraryIndex = -1;
    int toothIndex = -1;
    int adjustMode = 0;
    int timerId = 0;

    // ---- construction object, controls and editors ----
    CCastTelCrown crown;
    AcceleratorTable accelerators;
    IconButton backButton;
    IconButton nextButton;
    IconButton skipButton;
    IconButton undoButton;
    IconButton redoButton;
    IconButton defineAreaButton;
    // The seven sliders by id, in the order of the table of slider pairs.
    static constexpr int SliderIds[7] = {1687, 1689, 1694, 1710, 1723, 1724, 1725};
    int outerTab = IdOuterTab;
    int reductionTab = IdReductionTab;
    CORVAControlPointCorrection zoneLine1Editor;
    CORVAControlPointCorrection zoneLine2Editor;
    CORVAControlPointCorrection innerLimitEditor;
    CORVAControlPointCorrection outerLimitEditor;
    CORVAControlPointCorrection bandEditor;

    // ---- document objects (null while absent) ----
    CObjPtCloud* marginLine = nullptr;
    CObjPtCloud* zoneLine1 = nullptr;
    CObjPtCloud* zoneLine2 = nullptr;
    CObjTriMesh* model = nullptr;
    CObjTriMesh* innerCrown = nullptr;
    CObjTriMesh* drawCap = nullptr;
    CObjPtCloud* innerLimitCurve = nullptr;
    CObjTriMesh* minWall = nullptr;
    CObjPtCloud* outerLimitCurve = nullptr;
    CObjTriMesh* outerCrown = nullptr;
    CObjTriMesh* libraryCrown = nullptr;
    CObjPtCloud* bandCurve = nullptr;
    CObjTriMesh* lingualBand = nullptr;
    CObjTriMesh* freeFormedCrown = nullptr;
    CObjPtCloud* reductionAreaCurve = nullptr;
    CObjTriMesh* reductionAreaDisplay = nullptr;
    CObjTriMesh* reducedCrown = nullptr;
    CObjTriMesh* transpaHull = nullptr;
    CObjTriMesh* finalCrown = nullptr;
    CORVAObject* oldMinWall = nullptr;
    CORVAObject* oldGapNoGo = nullptr;
    CObjTriMesh* antagonist = nullptr;
    float savedAntagonistTransparency = 0.0f;
    int savedAntagonistDisplayMode = 0;
    int savedAntagonistVisible = 0;

    // ---- embedded working geometry ----
    CObjTriMesh preparationPart;
    CObjPtCloud zoneLine1Base;
    CObjTriMesh baseBody;
    CObjTriMesh innerCrownCopy;
    CObjPtCloud borderCurve;
    std::vector<float> wallThickness;
    CObjTriMesh offsetSurface;
    CObjTriMesh freeformRegion;
    CObjTriMesh reductionArea;
    std::vector<CObjTriMesh> freeformHistory;
    int historyPos = 0;

    // ---- parameter values and limits ----
    float lateralLimit = 0.0f;
    float lateralMax = 0.0f;
    float occlusalLimit = 0.0f;
    float occlusalMax = OcclusalMax;
    float innerAreaHeight = 0.0f;
    float outerAreaHeight = 0.0f;
    float bandHeight = 0.0f;
    float bandWidth = 0.0f;
    float bandWidthMax = 0.0f;
    float bandAngle = 0.0f;
    float bandAngleMax = BandAngleMax;

    // The view's rotation centre at the start, set back at closing.
    float savedRotationCenter[3] = {0.0f, 0.0f, 0.0f};

    // Draw flags of the curves: closed, drawn with spheres.
    static constexpr uint8_t ClosedDrawFlag = 2;
    static constexpr uint8_t SphereDrawFlag = 4;

    // Shared by the wizard's files.
    std::string Text(int id, const char* english) const;
    void ShowMessage(int id, const char* english) const;
    bool IsEnabled(int id) const;
    void Enable(int id, bool enable);
    int GetCheck(int id) const;
    // Adds without source object (not recorded in the undo step), with a
    // name and status when given, and the colour.
    void AddToDocument(CORVAObject* object, const char* name, const char* status, uint32_t colour);
    // Colour 0x00FFFF, polyline display, point size 3, closed, spheres.
    static void GiveCurveLook(CORVAObject& curve);
    static void AttachEditor(CORVAControlPointCorrection& editor, CObjPtCloud* curve, CObjTriMesh* mesh);
    // Whether the object is in the document's list now.
    bool InDocument(const CORVAObject* object) const;
    // Calls f(member) on the member of every intermediate object the
    // closing removes (each a reference to its typed pointer).
    template <class F>
    void ForEachHeldObject(F&& f)
    {
        f(innerCrown);
        f(drawCap);
        f(innerLimitCurve);
        f(outerLimitCurve);
        f(libraryCrown);
        f(lingualBand);
        f(bandCurve);
        f(outerCrown);
        f(minWall);
        f(finalCrown);
        f(freeFormedCrown);
        f(reducedCrown);
        f(reductionAreaDisplay);
        f(reductionAreaCurve);
        f(transpaHull);
    }
    // Clears the members of objects that are no longer in the document.
    void ForgetObjectsOutsideDocument();
    // The freeformed crown without the triangles whose three corners are
    // tagged below 2.
    static void CopyFreeformRegion(const CObjTriMesh& formed, CObjTriMesh& region);
    // The minimum wall added as "MinWallThickness": in place of an edited
    // crown's wall that is in the document, else recorded as created.
    void AddMinimumWall(CObjTriMesh* wall);
    // distanceList becomes the library crown alone (empty without one),
    // coloured while the distance display is on.
    void ListLibraryCrownForDistance();
    // Guards a use of `this` after a call that may have ended the wizard.
    std::weak_ptr<char> LifeToken() const { return lifeToken; }

protected:
    // Removes a document object held by the wizard (by id) and drops it from
    // distanceList; null does nothing.
    void DiscardDocumentObject(CORVAObject* object);
    // Next of each step: the next step, or -1 when the step stays; for the
    // last steps of the paths 0 when the final crown was built.
    int NextInnerSurface();
    int NextMinimumWall();
    int NextOffsetOuter();
    int NextAnatomicOuter();
    int NextLingualBand();
    int NextFreeforming();
    int NextReduction();
    int NextEvaluation();
    // The edits the current step's Next reads, and whether each holds a
    // finite number.
    std::vector<int> EditsReadByNext() const;
    bool StepEditsAreNumbers() const;
    // Steps of the two starts.
    void SetUpButtonsAndTabs();
    // Limits and positions of the seven sliders from the values; the band
    // limits go to the construction object.
    void SetUpSliders();
    void FindAntagonist();
    void CentreViewOnPreparation();
    void AddZoneLine(CObjPtCloud* line, const char* name);
    void RestoreStoredObjects(telcrown::LoadedObjects& loaded);

private:
    // The finished crown being reopened (found by its id at closing).
    CORVAObject* editedElement = nullptr;
    // The undo step was kept (finish) or taken back (Cancel, a failed start).
    bool undoSettled = false;
    std::shared_ptr<char> lifeToken = std::make_shared<char>(0);
};
