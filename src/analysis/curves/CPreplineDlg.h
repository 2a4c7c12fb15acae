#pragma once
// The curve tool: draws and corrects one curve on a triangle mesh (the
// target, the first object of the tool's list). One class serves every use;
// the curve type, set by the caller before the window is created, picks the
// caption, the drawing mode at the start, whether a preparation line is
// detected at the start, what Accept writes and which tool follows.
//
// Two drawing modes: plane mode ("Colored" unchecked), in which each segment
// between two picks is a smooth curve on the view plane projected onto the
// mesh, and path mode ("Colored" checked), in which segments follow shortest
// paths over the mesh weighted by the colour marking of the scan. Two kinds
// of stroke: freehand (a new curve) and correction (a stroke from the curve to
// the curve that replaces the part between its ends). Every finished stroke
// and control-point drag commits a version; "<--" and "-->" step through
// them.
//
// Opening (the dispatcher, the tray wizard, the cast dialogs):
//   auto* tool = new CPreplineDlg;
//   tool->SetCurveType(15);              // open allowed as the type's callers set it
//   tool->m_bFollowRotationCenter = 0;   // the tray wizard
//   tool->parentTool = wizard;           // hears OnChildToolEnded(type, accepted)
//   tool->SetObjectList({target});
//   tool->Create(CPreplineDlg::TemplateId);
// The tool deletes itself when its window is destroyed (Accept, Cancel, or
// at once for the types 15 to 19 when their stroke is finished).
//
// Files: CPreplineDlg.cpp (set-up, versions, offset, Accept, Cancel, end),
// CPreplineDlg_Plane.cpp (plane-mode strokes), CPreplineDlg_Protocol.cpp
// (the views' protocol, overlays, keys, wheel), CPreplineDlg_Path.cpp (path
// mode), CPreplineDlg_Clearance.cpp (the clearance map against the
// antagonist, for the cast borders 3, 4, 8 and 9).
//
// Lengths in millimetres; client pixels with y downward. User-interface
// thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/curves/CORVACalcAStar.h"
#include "analysis/curves/CORVAControlPointCorrection.h"
#include "analysis/curves/CSliderPLFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CInteractionDlg.h"
#include "prepline/detection/CORVAPLCorrectionInlay.h"
#include "prepline/detection/CORVAPLDetection.h"
#include "prepline/detection/CORVAPLDetectionInlay3.h"

// "Colored" at the start. ByTarget*: as given when the target carries vertex
// colours and "Ignore Colors" is off, otherwise unchecked and disabled.
enum class CurveColoredStart : uint8_t {
    UncheckedDisabled,
    CheckedDisabled,
    CheckedEnabled,
    ByTargetChecked,
    ByTargetUnchecked,
};

// How the start curve is made.
enum class CurveStartKind : uint8_t {
    Empty,
    StumpDetection,
    InlayDetection,
    // Empty, and "Freehand" is pressed at the start.
    Freehand,
};

// What Accept does with the working curve.
enum class CurveAcceptKind : uint8_t {
    // Added with the target as source, status "Curve", undo step "Draw Curve".
    FreeCurve,
    // Added without a source under the type's name, status "Defined".
    NamedCurve,
    // The target split into "Jaw" and "Cap" along the line.
    PrepLineSplit,
    // The cast construction cut along the line (not added).
    CastCut,
    // The cast construction reduced inside the line (not added).
    CastReduction,
};

struct CurveTypeInfo {
    int type;
    // The object name Accept writes (NamedCurve), else "".
    const char* name;
    // Window title: string id and its English text (id 0: the text alone).
    int captionId;
    const char* caption;
    CurveColoredStart colored;
    CurveStartKind start;
    CurveAcceptKind accept;
    // The follow-up tool opened after Accept ("" none) and its template.
    const char* followUp;
    int followUpTemplate;
    // Whether the callers of the type let strokes end as open curves.
    bool openAllowedByCaller;
    // Keeps the drawing direction of a stroke (others make a closed curve
    // counter-clockwise).
    bool keepsDirection;
    // Looks for the object named "Antagonist" at the start.
    bool looksForAntagonist;
    // Leaves the cast objects' display mode alone at the start.
    bool leavesCastDisplay;
    // Reports every change of the working curve to the caller.
    bool reportsChanges;
    // Accepts the curve as soon as a stroke is finished, ending the tool.
    bool acceptsAtStrokeEnd;
    // The follow-up tool takes over the caller (it reports to it when it ends).
    bool handsCallerOn;
};

// clang-format off
inline constexpr std::array<CurveTypeInfo, 23> kCurveTypes = {{
    // type name                    id   caption             colored                               start                           accept                           follow-up                  tmpl open   keep   antag  cast   report accept hand
    {-3, "",                       0,   "2D-Curve",         CurveColoredStart::UncheckedDisabled, CurveStartKind::Empty,          CurveAcceptKind::FreeCurve,      "",                        0,   true,  true,  false, false, false, false, false},
    {-2, "",                       0,   "3D-Curve",         CurveColoredStart::CheckedDisabled,   CurveStartKind::Empty,          CurveAcceptKind::FreeCurve,      "",                        0,   true,  true,  false, false, false, false, false},
    {-1, "",                       0,   "Prepline",         CurveColoredStart::CheckedEnabled,    CurveStartKind::Empty,          CurveAcceptKind::PrepLineSplit,  "",                        0,   false, false, false, false, false, false, false},
    {0,  "",                       0,   "Prepline",         CurveColoredStart::CheckedEnabled,    CurveStartKind::StumpDetection, CurveAcceptKind::PrepLineSplit,  "",                        0,   false, false, false, false, false, false, false},
    {1,  "",                       0,   "Prepline",         CurveColoredStart::CheckedEnabled,    CurveStartKind::Empty,          CurveAcceptKind::PrepLineSplit,  "",                        0,   false, false, false, false, false, false, false},
    {2,  "",                       0,   "Prepline",         CurveColoredStart::CheckedEnabled,    CurveStartKind::InlayDetection, CurveAcceptKind::PrepLineSplit,  "",                        0,   false, false, false, false, false, false, false},
    {3,  "RetentionBorder",        241, "Retention Area",   CurveColoredStart::ByTargetChecked,   CurveStartKind::Empty,          CurveAcceptKind::NamedCurve,     "CCastRetentionAreaDlg",   112, false, false, true,  false, false, false, false},
    {4,  "OKBaseBorder",           295, "Upper Base",       CurveColoredStart::ByTargetChecked,   CurveStartKind::Empty,          CurveAcceptKind::NamedCurve,     "CCastOKBaseDlg",          496, false, false, true,  false, false, false, false},
    {5,  "OKBaseSkelBorder",       296, "Skeletonize",      CurveColoredStart::ByTargetChecked,   CurveStartKind::Empty,          CurveAcceptKind::NamedCurve,     "",                        0,   false, false, false, false, false, false, false},
    {6,  "OKBaseEnhanceLine",      297, "Enhancement",      CurveColoredStart::ByTargetUnchecked, CurveStartKind::Empty,          CurveAcceptKind::NamedCurve,     "",                        0,   true,  true,  false, false, true,  false, false},
    {7,  "ContourLine",            298, "Define Contour",   CurveColoredStart::ByTargetChecked,   CurveStartKind::Empty,          CurveAcceptKind::NamedCurve,     "",                        0,   true,  true,  false, false, true,  false, false},
    {8,  "OccRestBorder",          299, "Occlusal Rest",    CurveColoredStart::ByTargetUnchecked, CurveStartKind::Empty,          CurveAcceptKind::NamedCurve,     "CCastOccRestDlg",         498, false, false, true,  false, false, false, false},
    {9,  "RetentionBorder",        241, "Retention Area",   CurveColoredStart::ByTargetChecked,   CurveStartKind::Empty,          CurveAcceptKind::NamedCurve,     "CCastRetentionOffsetDlg", 505, false, false, true,  false, false, false, false},
    {10, "TelCrownPL",             324, "Margin Line",      CurveColoredStart::CheckedDisabled,   CurveStartKind::Empty,          CurveAcceptKind::NamedCurve,     "CCastTelCrownWizardDlg",  546, false, false, false, false, false, false, false},
    {11, "TelCrownRedArea",        346, "Reduction Area",   CurveColoredStart::UncheckedDisabled, CurveStartKind::Empty,          CurveAcceptKind::NamedCurve,     "",                        0,   false, false, false, false, false, false, false},
    {12, "",                       364, "Insert Cut",       CurveColoredStart::UncheckedDisabled, CurveStartKind::Empty,          CurveAcceptKind::CastCut,        "",                        0,   false, false, false, true,  false, false, false},
    {13, "RetBeadsArea",           365, "Retention Beads",  CurveColoredStart::UncheckedDisabled, CurveStartKind::Empty,          CurveAcceptKind::NamedCurve,     "CCastRetentionBeadsDlg",  601, false, false, false, true,  false, false, false},
    {14, "",                       346, "Reduction Area",   CurveColoredStart::UncheckedDisabled, CurveStartKind::Empty,          CurveAcceptKind::CastReduction,  "",                        0,   false, false, false, true,  false, false, false},
    {15, "TrayBoundaryCurve",      391, "Boundary",         CurveColoredStart::ByTargetChecked,   CurveStartKind::Freehand,       CurveAcceptKind::NamedCurve,     "",                        0,   false, false, false, false, false, true,  false},
    {16, "TrayLocBoundaryCurve",   391, "Boundary",         CurveColoredStart::ByTargetChecked,   CurveStartKind::Freehand,       CurveAcceptKind::NamedCurve,     "",                        0,   false, false, false, false, false, true,  false},
    {17, "TrayAreaBoundaryCurve",  409, "Area",             CurveColoredStart::UncheckedDisabled, CurveStartKind::Freehand,       CurveAcceptKind::NamedCurve,     "CCastRetentionAreaDlg",   112, false, false, false, false, false, true,  true},
    {18, "TrayAreaBoundaryCurve",  409, "Area",             CurveColoredStart::UncheckedDisabled, CurveStartKind::Freehand,       CurveAcceptKind::NamedCurve,     "CCastRetentionAreaDlg",   653, false, false, false, false, false, true,  true},
    {19, "BiteRimCurve",           0,   "Prepline",         CurveColoredStart::UncheckedDisabled, CurveStartKind::Freehand,       CurveAcceptKind::NamedCurve,     "CKerbixBiteRimDlg",       727, true,  false, false, false, false, true,  true},
}};
// clang-format on

class CPreplineDlg : public CInteractionDlg {
public:
    static constexpr int TemplateId = 435;

    // Controls of template 435.
    static constexpr int IdAccept = 1;
    static constexpr int IdCancel = 2;
    static constexpr int IdStepBack = 1301;
    static constexpr int IdStepForward = 1302;
    static constexpr int IdCorrect = 1363;
    static constexpr int IdFreehand = 1364;
    static constexpr int IdColored = 1554;
    static constexpr int IdSlider = 1555;
    static constexpr int IdOffset = 1556;
    // The slider runs from 0 (offset +range) to 50 (offset -range).
    static constexpr int SliderMax = 50;
    // Timer of the overlays hidden after a wheel step.
    static constexpr int WheelTimerId = 2;
    static constexpr int WheelTimerMs = 1000;
    // Virtual keys the tool handles.
    static constexpr int KeyEnter = 13;
    static constexpr int KeyControl = 17;
    static constexpr int KeyEscape = 27;
    static constexpr int KeyDelete = 46;
    static constexpr int KeyInfoUpper = 73;
    static constexpr int KeyInfoLower = 105;
    static constexpr int KeyClearanceUpper = 65;
    static constexpr int KeyClearanceLower = 97;
    // Clearance tags of the map's vertices beside the micrometres.
    static constexpr int32_t ClearanceCovered = -1;
    static constexpr int32_t ClearanceNotMet = 9999999;

    // Stroke states.
    enum : int32_t {
        StateEnding = -1,
        StateConstructed = 0,
        StateIdle = 1,
        StateCorrectionArmed = 2,   // correction: pick taken on the curve, button up
        StateFinished = 3,          // a plane-mode stroke has just been finished
        StateFreehandArmed = 4,     // freehand: no pick yet, or between picks, button up
        StateFreehandPick = 5,      // freehand: pick just taken, button down
        StateCorrectionPick = 6,    // correction: further pick just taken, button down
        StatePathFreehand = 12,     // path mode, freehand: the live path follows the pointer
        StatePathFreehandPick = 13,
        StatePathClosed = 15,   // path mode: freehand stroke just closed
        StatePathCorrection = 20,
        StatePathCorrectionPick = 21,
    };

    // The type table's row, or null for a type not in it.
    static const CurveTypeInfo* FindCurveType(int type);

    // Follow-up tools by curve type, opened after Accept. The function gets
    // the ending tool (its object list, caller and working data are still
    // there) and returns true when it opened its tool. For a type whose
    // follow-up takes over the caller (17, 18, 19), a true result makes this
    // tool forget its caller. Returns the function it replaces. Empty: the
    // caller hears OnChildToolEnded as for a type without follow-up.
    using FollowUpTool = std::function<bool(CPreplineDlg& tool)>;
    static FollowUpTool SetFollowUpTool(int type, FollowUpTool tool);
    // The cast module's cut along the line (type 12) and partial reduction
    // inside it (type 14). Returns the hook it replaces. Empty: nothing
    // happens (logged "Cast cut: not installed").
    using CastCutHook = std::function<void(int type, CORVAObject* target, CObjPtCloud& curve)>;
    static CastCutHook SetCastCutHook(CastCutHook hook);

    CPreplineDlg();
    ~CPreplineDlg() override;

    // Sets the curve type and, as the type's callers do, whether strokes may
    // end as open curves.
    void SetCurveType(int type);
    const CurveTypeInfo* GetCurveTypeInfo() const { return FindCurveType(m_nCurveType); }

    // ---- the dialog ----------------------------------------------------------------
    bool OnInitDialog() override;
    // Accept.
    void OnOK() override;
    void OnCancel() override;
    // Buttons 1364, 1363, 1301, 1302, check box 1554, slider 1555
    // (NotifyScroll) and offset field 1556 (NotifyKillFocus).
    void OnCommand(int id, int notifyCode) override;
    void PostNcDestroy() override;
    // Key-downs that reach the panel: Enter (CycleAntagonistDisplay), Escape
    // (CancelAction), Delete (deletes the selected control point) and I
    // (ToggleInfo) are handled and consumed (true), so that Enter and Escape
    // never press Accept or Cancel; A switches the clearance map and is
    // consumed while an antagonist was found; other keys false.
    bool PreTranslateKey(int virtualKey);

    // Buttons.
    void OnFreehand();
    void OnCorrect();
    void OnStepBack();
    void OnStepForward();
    // The slider at position `position` (0 .. 50) and the offset field's text.
    void OnVScroll(int position);
    void OnOffsetKillFocus();

    // A stroke or a control-point drag changed the working curve: the types 15
    // to 19 accept; the others store a new version and go idle.
    void CommitVersion();
    // Offset 0, field "0.000", slider in the middle, sections traced anew.
    void ResetOffset();
    // Reads a polyline file ("Polylines(*.xyz)") as the working curve and
    // accepts it. 0 when a file was read, else -1 (the curve unchanged).
    int ImportPolyline();
    // Slider position of an offset and offset of a slider position (range r).
    static int SliderPositionFromOffset(float offset, float range);
    static float OffsetFromSliderPosition(int position, float range);

    // ---- the views' protocol ----------------------------------------------------------
    void OnClick(int x, int y, int flags) override;
    void Draw() override;
    void DrawLate() override;
    void OnMouseMove(int x, int y, int flags) override;
    void OnEnd(bool redraw) override;
    // Escape and the tools' key filters: CancelAction.
    void Cancel() override;
    bool GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax) override;
    void OnLButtonUp(int x, int y, int flags) override;
    void OnLButtonDown(int x, int y, int flags) override;
    void OnRButtonUp(int x, int y, int flags) override;
    bool IsTracking() override;
    void OnRButtonDown(int x, int y, int flags) override;
    void OnMButtonUp(int x, int y, int flags) override;
    void OnMButtonDown(int x, int y, int flags) override;
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;
    void OnKeyUp(int virtualKey, int repeatCount, int keyFlags) override;
    bool OnMouseWheel(int keyFlags, int delta, int x, int y) override;
    void OnLButtonDblClk(int keyFlags, int x, int y) override;
    // ToggleClearanceMap.
    void ToggleAntagonist() override;
    // Asks the document's workflow dialog; without one refuses with a message.
    bool CanClose(bool closing) override;
    // Code -1 (the caller's Cancel): CancelAction.
    void OnWizardMessage(int code, void* pointer) override;

    // Types 15 to 19 end the tool; others drop the stroke and go idle.
    void CancelAction();
    // A handler that may end the tool (CommitVersion of the types 15 to 19,
    // CancelAction, Accept) can leave the object deleted: callers take the
    // token first and return at once when HasEnded says so.
    std::weak_ptr<char> LifeToken() const { return m_pLifeToken; }
    static bool HasEnded(const std::weak_ptr<char>& token, const CPreplineDlg* tool)
    {
        return token.expired() || tool->IsWindowDestroyed();
    }
    // The wheel timer's tick: overlays shown again.
    void OnWheelTimer();

    // Plane-mode steps (CPreplineDlg_Plane.cpp).
    void StepBack();

    // ---- clearance map (CPreplineDlg_Clearance.cpp) ----
    // Only with an antagonist found at the start. On: flag 1, shared tool
    // state 3, the map computed, the antagonist hidden, guidance 252 and the
    // info line 244. Off: flag 0, state 2, the antagonist's saved
    // visibility, transparency and display mode back, guidance 202, no info
    // lines and no label. Redraws all views.
    void ToggleClearanceMap();
    // With the map on: the antagonist's display one step further (hidden,
    // 0.75, 0.5, 0.25 transparent, opaque). Redraws all views.
    void CycleAntagonistDisplay();
    // The map computed anew when it is on (after every change of the working curve).
    void RecomputeClearanceMap();
    // The target inside the working curve cut out as the clearance mesh and
    // tagged against the antagonist; the label emptied.
    void ComputeClearanceMap();
    // Every vertex tagged (covered, micrometres along its normal, or not
    // met) through the antagonist's grid and lifted 0.05 mm along its normal.
    static void TagClearance(CObjTriMesh& mesh, CObjTriMesh* antagonist);
    // Colour of a clearance tag: red to yellow up to 1 mm, yellow to green up
    // to 2 mm, green, dark green when not met; covered red.
    static void ClearanceColour(int32_t tag, float rgb[3]);
    // The clearance (mm) under a client point: -1 for no hit, 0 on a
    // triangle with a covered corner, else the mean of its corners.
    float GetClearanceAt(int x, int y);
    // The label at the pointer, the control-point hover pick without redraw,
    // and all views redrawn.
    void UpdateClearanceLabel(int x, int y);

    // Operations offered beside the protocol (the right click uses the first).
    // The projected stroke becomes the working curve as an open curve with
    // control points by arc length, and a version is committed (types 15 to
    // 19: the tool ends).
    void AcceptStrokeAsOpenCurve();
    // Delete: the selected control point becomes an ordinary point.
    void DeleteSelectedControlPoint();
    // The wheel handed to the view's own handling.
    void ForwardMouseWheel(int keyFlags, int delta, int x, int y);
    // The end of an open stroke among the segment starts: appended when the
    // working curve's point at the last start lies farther than sqrt(0.5) mm
    // from its last point (or there is at most one start), else it replaces
    // the last entry.
    void RecordOpenStrokeEnd();
    // Every tag -1, then the point at the i-th index gets tag i when the
    // index is below count - 1 or the curve is open.
    static void TagCurveAtIndices(CObjPtCloud& curve, const std::vector<int32_t>& indices, bool open);
    // Every tag -1, then for i = 0 .. count - 1 the point trunc(i * n / count)
    // gets tag i when that index is below n - 1.
    static void TagCurveEvenly(CObjPtCloud& curve, int count);

    // ---- data (set-up, results) ----------------------------------------------------------
    // 0 stump preparation line, 1 inlay preparation line, -1 none.
    int32_t m_nDetectionKind = -1;
    int32_t m_nCurveType = -1;
    uint8_t m_bPartialDetection = 0;
    uint8_t m_bOpenAllowed = 0;
    // Minimum distance (mm) between consecutive picks of a plane-mode stroke.
    float m_fPickThreshold = 0.3f;
    uint8_t m_bFollowRotationCenter = 1;
    uint8_t m_bOverlaysHidden = 0;
    // Whether "Colored" was enabled after the start.
    int32_t m_bColoredEnabled = 0;
    CORVAPLCorrectionInlay m_LineCorrector;
    CORVAPLDetection m_StumpDetector;
    CORVAPLDetectionInlay3 m_InlayDetector;
    CSliderPLFunc m_SliderFunc;
    // The curve being edited; handed to the document on Accept.
    std::unique_ptr<CObjPtCloud> m_pWorkingCurve;
    // Stored versions, oldest first.
    std::vector<std::unique_ptr<CObjPtCloud>> m_Versions;
    int32_t m_nCurrentVersion = 0;
    CObjTriMesh* m_pTarget = nullptr;
    // Work curves of the strokes.
    CObjPtCloud m_PickList;
    CObjPtCloud m_RubberBand;
    CObjPtCloud m_ProjectedStroke;
    CObjPtCloud m_LivePath;
    // ---- stroke data ----
    int32_t m_nStrokeState = StateConstructed;
    float m_fStartMarker[3] = {0.0f, 0.0f, 0.0f};
    // The pointer unprojected at depth 0.1 (a point of the view plane).
    float m_fLastMousePoint[3] = {0.0f, 0.0f, 0.0f};
    // Squared world length of a 7-pixel diagonal step at the pointer.
    float m_fPickTolerance = 0.0f;
    int32_t m_nCorrectionStart = -1;
    int32_t m_nCorrectionEnd = -1;
    uint8_t m_bNearStart = 0;
    uint8_t m_bStrokeStarted = 0;
    uint8_t m_bPickInProgress = 0;
    uint8_t m_bCorrectionLook = 0;
    CORVACalcAStar m_PathFinder;
    // 1: paths weighted by the colour marking; 0 while Ctrl is held.
    uint8_t m_bUseCost = 1;
    uint8_t m_bFreehand = 0;
    // Projected-stroke point count before each finished segment.
    std::vector<int32_t> m_SegmentStarts;
    float m_fOffset = 0.0f;
    float m_fOffsetRange = 1.0f;
    CORVAControlPointCorrection m_ControlPoints;
    float m_fSavedRotationCenter[3] = {0.0f, 0.0f, 0.0f};
    // Clearance map: on, the cut-out area with its tags, the label.
    uint8_t m_bClearanceMap = 0;
    CObjTriMesh m_ClearanceMesh;
    float m_fLabelPoint[3] = {0.0f, 0.0f, 0.0f};
    std::string m_strLabel;
    int32_t m_nDisplayCycle = 0;
    CORVAObject* m_pAntagonist = nullptr;
    float m_fAntagonistTransparency = 0.0f;
    int32_t m_nAntagonistDisplayMode = 0;
    int32_t m_nAntagonistVisible = 1;
    uint8_t m_bAccepted = 0;
    uint8_t m_bOpenCurve = 0;
    int32_t m_nTimerId = 0;
    // ---- path-mode data ----
    float m_fPathStart[3] = {0.0f, 0.0f, 0.0f};
    int32_t m_nStartTriangle = -1;
    float m_fPathTarget[3] = {0.0f, 0.0f, 0.0f};
    int32_t m_nTargetTriangle = -1;
    // First pick of a freehand stroke; after a path correction, where it met the curve.
    float m_fCurveStart[3] = {0.0f, 0.0f, 0.0f};
    // Projected-stroke point count before each committed path segment.
    std::vector<int32_t> m_PathSegmentStarts;
    // Start triangle of each committed path segment.
    std::vector<int32_t> m_StartTriangles;

protected:
    // ---- path mode (CPreplineDlg_Path.cpp) ----
    void PathClick(int x, int y, int flags);
    // The drawing branch of OnMouseMove.
    void PathMouseMove(int x, int y, int flags);
    // After the control-point drag check of OnLButtonUp.
    void PathButtonUp(int x, int y);
    void PathEnd(bool redraw);
    void PathStepBack();
    // Ctrl (17): the colour weighting off while held.
    void PathKeyDown(int key);
    void PathKeyUp(int key);
    // The overlays of the states 12, 13, 15, 20 and 21.
    void DrawPathOverlays();
    void RecomputeLivePath();
    // The pick ray cast through the target's triangle grid; a back-facing hit
    // counts as none. Hit point and triangle index.
    bool RayPick(int x, int y, float* hit, int& triangle);
    // One control point per 10 mm of arc length, at least one; an open
    // curve's last point gets the next number.
    void SetControlPointsByArcLength(CObjPtCloud& curve, bool closed);
    // Path-mode steps that nothing else calls: the point `length` before the
    // curve's end along it with its segment (-1 when the curve is shorter);
    // the live path's cut point 0.5 mm before its end with its triangle
    // within 0.5 mm (-1 when either is missing); the pick list appended to
    // the projected stroke as one segment.
    static int PointBeforeCurveEnd(const CObjPtCloud& curve, float length, float point[3], int& segment);
    int FindPathCutPoint(int& segment, float point[3], int& triangle);
    void AppendPickListToStroke();

    // ---- shared steps of both modes ----
    // "Colored" checked.
    bool IsPathMode() const;
    // Origin at depth 0.1 and the unit direction into the scene.
    bool GetPickRay(int x, int y, float origin[3], float direction[3]) const;
    // Squared distance between the unprojections of (x, y) and (x + 7, y + 7).
    float ComputePickTolerance(int x, int y) const;
    // The working curve's segment under the pointer, projected onto the view
    // plane; false when none (or the mesh hides it). Sets m_fPickTolerance.
    bool CurvePick(int x, int y, int& segment, float point[3]);
    // The view's direction into the scene.
    void GetViewDirectionIntoScene(float direction[3]) const;
    // Status pane 1 guidance (dropped by the status function, as all pane-1 texts).
    void SetGuidance(int stringId);
    // Guidance 202 or 528, state 1, "Freehand" and "Colored" as remembered,
    // and with a curve "Correct", the slider and the offset field.
    void EnterIdleState();
    // Tags -1, then tag i at the i-th entry of starts below count - 1; with
    // tagLast, the last point gets the number of entries.
    static void TagAtSegmentStarts(CObjPtCloud& curve, const std::vector<int32_t>& starts, bool tagLast);
    // Moves the pointer onto a world point's screen position.
    void MoveCursorToWorld(const float point[3]);
    // Whether client point (x, y) is within NearStartPixels of the curve's
    // start `start` on the screen, the start not hidden behind the surface
    // under the point (`hit`, when the pick found one, lies no more than
    // NearStartDepth nearer the eye than the start).
    bool NearStartOnScreen(int x, int y, const float start[3], const float* hit) const;
    // Whether a click at (x, y) closes the stroke at its start: on a closed
    // curve with a stroke begun, the surface picked there within sqrt(10) mm
    // of the start, or the start's dot under the point on the screen.
    // NearStartAt picks the surface at (x, y) itself; NearStart takes the
    // point already picked there (nullptr: the pick missed the surface).
    uint8_t NearStartAt(int x, int y);
    uint8_t NearStart(int x, int y, const float* picked) const;
    static constexpr int NearStartPixels = 8;
    static constexpr float NearStartDepth = 1.0f;
    void SetViewInteractionMode(int mode);
    void RedrawView();
    // After a change of what the tool draws alone (the live path, the
    // rubber band, the start's marker): the view paints it over its kept
    // frame.
    void RedrawViewOverlay();
    void RedrawAllViews();
    // OnChildToolUpdate of the caller for the types 6 and 7.
    void NotifyCurveChanged(CObjPtCloud* curve);
    // Empties the pick list, rubber band, projected stroke, live path and
    // the segment lists; correction start -1.
    void ResetWorkCurves();
    bool KeepsDirection() const;
    bool IsAcceptedAtStrokeEnd() const;
    void EnableItem(int id, bool enable);
    bool IsItemEnabled(int id) const;
    void SetItemCheck(int id, bool checked);
    bool IsItemChecked(int id) const;
    std::string GetText(int id, const char* english) const;
    void ShowMessage(const std::string& text) const;
    // Overlay pieces: a curve as a polyline of point size 3 (tubes) in the
    // colour, and a lit marker sphere of 6 pixels' radius, green near the
    // start, else blue.
    void DrawCurve(CObjPtCloud& curve, float r, float g, float b, bool closed);
    void DrawMarker(const float centre[3], bool nearStart);
    // The pointer's last client position (moves and clicks).
    int m_nLastX = 0;
    int m_nLastY = 0;

private:
    // Path mode (CPreplineDlg_Path.cpp): the commit at a pick, the bridges
    // to a point and from the curve at the correction start (the spacing of
    // the first is returned for the second), and closing a freehand stroke.
    void CommitPathSegment(const float* pick, int pickTriangle);
    float BridgeLivePathTo(const float* point);
    void BridgeFromCurve(float spacing);
    int ClosePathStroke();
    // Ctrl pressed (0) or released (1): the weighting at once, in state 12 with a new live path.
    void SwitchUseCost(uint8_t useCost);

    // Plane mode (CPreplineDlg_Plane.cpp).
    bool FreehandPick(int x, int y);
    bool CorrectionPick(int x, int y);
    // A further pick: a segment to the plane point unless it lies within the
    // pick threshold of the last pick; the plane point becomes the pick list.
    void AddPlaneSegment(const float planePoint[3]);
    // The rubber band from the pick list to the mouse point (freehand or correction).
    void RebuildRubberBand(const float mousePoint[3]);
    void PlaneButtonUp(int x, int y);
    int FinishFreehandStroke();
    int FinishCorrectionStroke();
    void PlaneMouseMove(int x, int y);
    void ReanchorPickList(int x, int y);
    // The anchor (last projected-stroke point, or the start marker) projected
    // onto the view plane through `planePoint`.
    void ProjectAnchor(const float planePoint[3], float anchor[3]) const;
    // Mesh hit at the pointer and its projection onto the view plane.
    bool MeshPick(int x, int y, float hit[3], float planePoint[3]);
    void DrawPlaneOverlays();
    // Clearance map (CPreplineDlg_Clearance.cpp).
    bool ClearanceUnderPointer(int x, int y, float point[3], float& millimetres);
    void DrawClearanceMesh();

    // Set-up and results (CPreplineDlg.cpp).
    int BuildStartCurve();
    void ApplyColoredStart();
    void FindAntagonist();
    void AcceptNamedCurve(const CurveTypeInfo& info);
    void AcceptFreeCurve();
    void AcceptPrepLineSplit();
    void RestoreCastViews();
    void ShowVersion(int version);
    void ApplyOffset(float offset, bool fromSlider);
    void ShowOffsetText(float offset);
    void OpenFollowUpTool();
    void StopWheelTimer();

    // OnInitDialog ran (the rotation centre it saved is restored at the end).
    bool m_bInitialised = false;
    std::shared_ptr<char> m_pLifeToken = std::make_shared<char>(0);
};
