#pragma once
// The occlusal rim tool of the tray wizard: along the rim curve drawn on the
// initial tray ("BiteRimCurve") it previews a bite rim, a block standing on
// the base mesh whose flat top lies at the occlusal distance above the
// occlusal plane ("OccPlane"), with its left, front and right widths, lowered
// ends and, when finished, notches across the top.
//
// Geometry (CKerbixBiteRimDlg_Geometry.cpp): the rim curve lies in the rim
// plane (through the occlusal plane point + distance x N) as 200 points whose
// tags >= 0 mark its control points. Each build resamples it into the
// working polyline Q (200 points, oriented left to right), puts sections
// every 3.5 mm (at least 3), and lays the 216-point outline of the top:
//   0-99 inner side left to right, 100-107 end cap, 108-207 outer side right
//   to left, 208-215 start cap.
// The floor lies 2 mm below the base mesh's surface in the preview and in the
// base plane (through the lowest base vertex) in the final solid. The rim
// mesh has the outline as vertices 0-215 and the floor as 216-431; the
// preview is open at the bottom, the final solid closed.
//
// Notches (CKerbixBiteRimDlg_Notches.cpp): in final mode cutters are placed
// every notch distance from the middle of Q outwards, united and subtracted
// from the solid; a cone cutter reaches NotchOvershoot past the outline.
//
// Lengths in millimetres. User-interface thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/curves/CORVAControlPointCorrection2.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CInteractionDlg.h"
#include "tray/core/StepToolSupport.h"

class CKerbixBiteRimDlg : public CStepToolDlg {
public:
    static constexpr int Template = 727;
    // Controls of template 727.
    static constexpr int IdOcclusalDistance = 1844;
    static constexpr int IdFrontWidth = 1845;
    static constexpr int IdLeftWidth = 1846;
    static constexpr int IdRightWidth = 1848;
    static constexpr int IdLeftDecrease = 1006;
    static constexpr int IdRightDecrease = 1007;
    static constexpr int IdNotchSwitch = 1005;
    static constexpr int IdNotchDistance = 1847;
    static constexpr int IdNotchType = 1373;

    // Samples of the rim curve and of Q.
    static constexpr int Samples = 200;
    static constexpr int OutlinePoints = 216;
    static constexpr float SectionSpacing = 3.5f;
    static constexpr int MinSections = 3;
    static constexpr float SideSpacing = 0.5f;
    static constexpr int SidePoints = 100;
    static constexpr float FloorOffset = 2.0f;
    // The finished solid's floor lies this far (mm, along N) below the
    // lowest tray surface under the outline (or the lowest outline point):
    // above the tray's border, where a floor in the base plane left slivers
    // between the tray and its no-go area after the trim.
    static constexpr float FinalFloorDepth = 1.0f;
    static constexpr float ControlPointSpacing = 20.0f;
    static constexpr float MinDecreaseLength = 3.0f;
    static constexpr float OpeningDecreaseDepth = 1.5f;
    static constexpr uint32_t CurveColour = 0xD0D0C0;
    // Finishing of the final solid: remeshed by classic marching cubes (the
    // dual contour's vertices on the notches' and the top's sharp edges
    // crossed the neighbouring surface and stayed as fins under 0.1 mm after
    // the smoothing) without their clean-up of needles and caps (its
    // collapses folded the surface where a notch meets the outer wall, and
    // the smoothing left a vertex of 0.03 mm there), smoothed and reduced.
    static constexpr float RemeshCell = 0.1187f;
    static constexpr int SmoothingPasses = 5;
    static constexpr float ReductionTolerance = 0.005f;
    static constexpr float ReductionMaxEdge = 0.5f;
    // Notches.
    static constexpr int NotchEndMargin = 10;
    static constexpr int CircleSteps = 48;
    static constexpr int TipRings = 10;
    static constexpr float PostRadius = 0.9f;
    static constexpr float PostLength = 3.5f;
    // How far a cone cutter reaches past its exit point on the outline: where
    // the outer wall runs obliquely to the cutter, the cutter's side left a
    // skin of rim under 0.2 mm between its end and the wall.
    static constexpr float NotchOvershoot = 2.0f;
    // A notch whose curve tangent is turned from the rim's sides by more
    // than 20 degrees runs across the sides instead.
    static constexpr float MaxNotchSkewCosine = 0.9397f;
    static constexpr float CrossbarDepth = 3.5f;
    static constexpr float CrossbarMaxLength = 8.0f;
    static constexpr float TCell = 0.11532f;
    static constexpr int BooleAttempts = 4;
    enum NotchType : int { NotchCone = 0, NotchT = 1 };

    // Bounds of the fields (inclusive).
    static constexpr float MinOcclusalDistance = -20.0f;
    static constexpr float MaxOcclusalDistance = 20.0f;
    static constexpr float MinWidth = 1.0f;
    static constexpr float MaxWidth = 20.0f;
    static constexpr float MinDecreaseDepth = -5.0f;
    static constexpr float MaxDecreaseDepth = 2.0f;

    // Template 727, no decrease, hover state 0, no timer, neither flag set.
    CKerbixBiteRimDlg();
    ~CKerbixBiteRimDlg() override;

    // The follow-up of curve type 19: opens the tool on the curve tool's
    // objects for its caller and shows the wizard's occlusal-rim panel.
    static void RegisterBiteRimTool();

    // ---- the dialog ----
    // Fields from the stored values (or the defaults), the base mesh, the
    // curve, the plane, the first preview.
    bool OnInitDialog() override;
    // OnFinishRim.
    void OnOK() override;
    // Loss of focus of the four value fields; the three check boxes.
    void OnCommand(int id, int notifyCode) override;
    // Deletes "BiteRimCurve", leaves the views and hands code 29 with the
    // accepted flag to the caller.
    void PostNcDestroy() override;
    // A value field's text: out of range (or no number) shows message 307
    // with the bounds and puts the old value back into the field and the
    // wizard's mirror; a new value rebuilds the rim.
    void ValidateField(int id);
    // The notch switch: enables the notch fields and flips the distance's sign.
    void OnNotchSwitch();
    // The wizard panel's codes 1 (OK), 2-5 (field texts), 6 (notch
    // distance), 7 (notch switch), 8 (decrease boxes), 9 (notch type), -1.
    void HandleToolCommand(int code, const std::string& text);
    // The final solid, finished and trimmed at the base mesh into a new
    // "Attachment"; stores the values, autosaves and closes. 0, or -1 with
    // the tool open and no element left behind.
    int OnFinishRim();

    // ---- the views' protocol ----
    void Draw() override;
    void OnMouseMove(int x, int y, int flags) override;
    // The tool window's lower left corner 2 pixels inside the view's.
    void Reposition() override;
    void OnLButtonUp(int x, int y, int flags) override;
    void OnLButtonDown(int x, int y, int flags) override;
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;
    void OnKeyUp(int virtualKey, int repeatCount, int keyFlags) override;
    // By the hovered handle 0.1 mm per notch of 120; false over no handle.
    bool OnMouseWheel(int keyFlags, int delta, int x, int y) override;
    // Always refuses, with message 393.
    bool CanClose(bool closing) override;
    // The panel's commands with the text as a const std::string* (null: empty).
    void OnWizardMessage(int code, void* pointer) override;
    // The hovered handle under the cursor (height mode with Ctrl, flag 8).
    void UpdateHoverHandle(int x, int y, int flags);
    void OnControlKeyDown();
    void OnControlKeyUp();
    void DeleteControlPoint();
    // The wheel timer: the pending hover state takes effect.
    void OnTimer();
    void DrawHeightArrows(const float* handle);

    // A value field, its mirror in the wizard's panel, bounds and member.
    struct Field {
        int id;
        int mirror;
        float low, high;
        float CKerbixBiteRimDlg::*member;
    };
    static const Field* FindField(int id);
    // The field's value as "%.3f" into the field and its mirror.
    void ShowValue(const Field& field);

    // ---- geometry ----
    // B = the first base vertex with the smallest signed distance to the rim plane.
    void FindBasePoint();
    // The rim curve resampled into the rim plane, its control points, the
    // editor on it, the first preview. 0.
    int InitRim();
    // Tags: point 1 and then about every L / (n + 1) (n = int(L / 20)) a
    // control point, the last point always one.
    void MarkControlPoints(CObjPtCloud& curve);
    // The rim plane from the occlusal distance; the curve moved onto it along N.
    void MoveCurveToRimPlane();
    // No decrease lengths, then outline and mesh in preview mode. 0.
    int RebuildRim();
    // Q, sections, outline, floor, handles, decreases; in final mode the
    // notch stations. 0.
    int BuildRimOutline(bool final);
    void ApplyLeftDecrease(bool reversed);
    void ApplyRightDecrease(bool reversed);
    // The length from the curve's start (or end) to just past its second
    // control point from there; -1 with fewer than 3 control points, when
    // the walk runs out, or below 3 mm.
    float GetDecreaseLength(bool fromStart);
    // Faces of the rim mesh (vertices: outline, then floor) into m_RimMesh,
    // which must be empty; the bottom only in final mode.
    void BuildRimMesh(bool final);
    // Whether the orientation rule of the outline keeps the curve as it runs.
    bool IsCurveInOrder(const CObjPtCloud& curve);
    // The final solid with notches, remeshed, smoothed and reduced into
    // `target` (emptied first). 0, or -1 with the rim mesh restored.
    int BuildRimSolid(CObjTriMesh& target);
    // The rim mesh with its notches cut, remeshed, smoothed and reduced into
    // `target` (emptied first): 0, or -1.
    static int FinishRimSolid(CObjTriMesh& notched, CObjTriMesh& target);
    // Samples of Q at which sections stand: j x count / (n - 1) rounded half
    // away from zero for j = 0 to n - 2, then count - 1; n = int(max(3, L / 3.5)).
    static std::vector<int> GetSectionSamples(int count, float length);
    // The rim width at sample i of Q (left, front, right interpolated).
    float WidthAtSample(int i) const;
    // The first base mesh hit below the point along -N; false without one.
    bool FindSurfaceBelow(const float* point, float* hit);
    // The floor of the finished solid (after the lowered ends): the plane
    // across N FinalFloorDepth below the lowest of the outline points over
    // the tray and the tray surface under them (`surface`: its heights along
    // N before the ends were lowered, NaN where a point has no tray below),
    // in place of the base plane (never below it). A prism down to the base
    // plane reached past the tray's border. Without any tray below, the base
    // plane stays.
    void RaiseFloorOntoTray(const std::vector<float>& surface);
    // The point moved along N into the base plane.
    void ProjectOntoBasePlane(const float* point, float* foot);
    // How far the lowered end goes down: the smallest distance of the ten
    // outline points from `first` on to their targets `depth` below the
    // surface (or in the base plane).
    float DecreaseHeight(int first, float depth);
    // Lowers up to 99 outline points from `from` in steps of `step`, by
    // height·(length - s) / length at the arc length s walked.
    void LowerSide(int from, int step, float height, float length);

    // ---- notches ----
    // Notch stations along Q (final mode, notch distance > 0).
    void PlaceNotches();
    // The samples of Q that get notches, in cutting order.
    std::vector<int> GetNotchSamples() const;
    // 0 when done (also with no notches), -1 when the subtraction fails (the
    // rim mesh then stays as it was).
    int CutNotches();
    void BuildConeNotchTool(const float* centre, const float* exitPoint, CObjTriMesh& mesh);
    // 0, or -1 when a voxel step fails.
    int BuildTNotchTool(const float* centre, const float* exitPoint, CObjTriMesh& mesh);
    void BuildNotchStem(const float* centre, const float* exitPoint, const std::vector<CORVAPt>& circle,
                        CObjTriMesh& mesh);
    void BuildNotchPost(const float* exitPoint, const std::vector<CORVAPt>& circle, CObjTriMesh& mesh);
    void BuildNotchCrossbar(const float* centre, const float* exitPoint, const std::vector<CORVAPt>& circle,
                            CObjTriMesh& mesh);
    // The 48 unit directions of the cutters' rings.
    static std::vector<CORVAPt> MakeCircle();

    // Check boxes and the notch type list of the tool's window (unticked and
    // entry 0 without a window).
    bool IsChecked(int id) const;
    int GetNotchType() const;

    // ---- fields ----
    CObjTriMesh* m_pBaseMesh = nullptr;
    CObjPtCloud* m_pRimCurve = nullptr;
    CObjTriMesh m_RimMesh;
    CObjPtCloud m_RimOutline;
    CObjPtCloud m_FloorOutline;
    CObjPtCloud m_NotchList;
    float m_fOcclusalDistance = 0.0f;
    float m_fFrontWidth = 5.0f;
    float m_fLeftWidth = 10.0f;
    float m_fRightWidth = 10.0f;
    // Its sign is the notch switch.
    float m_fNotchDistance = 10.0f;
    uint8_t m_cAccepted = 0;
    uint8_t m_cRimValid = 0;
    CORVAControlPointCorrection2 m_ControlPointEditor;
    float m_fRimPlanePoint[3] = {0.0f, 0.0f, 0.0f};
    float m_fOcclusalNormal[3] = {0.0f, 0.0f, 1.0f};
    float m_fBasePoint[3] = {0.0f, 0.0f, 0.0f};
    float m_fOcclusalPlanePoint[3] = {0.0f, 0.0f, 0.0f};
    float m_fLeftDecreaseLength = -1.0f;
    float m_fRightDecreaseLength = -1.0f;
    float m_fLeftHandle[3] = {0.0f, 0.0f, 0.0f};
    float m_fLeftLowered[3] = {0.0f, 0.0f, 0.0f};
    float m_fRightHandle[3] = {0.0f, 0.0f, 0.0f};
    float m_fRightLowered[3] = {0.0f, 0.0f, 0.0f};
    float m_fMiddleHandle[3] = {0.0f, 0.0f, 0.0f};
    int32_t m_nHoverState = 0;
    int32_t m_nPendingState = 0;
    uint8_t m_cWheelTimer = 0;
    int m_nWheelTimerId = 0;
    float m_fLeftDecreaseDepth = OpeningDecreaseDepth;
    float m_fRightDecreaseDepth = OpeningDecreaseDepth;
    // The working polyline of the last outline build and its length; whether
    // it runs against the rim curve.
    CObjPtCloud m_WorkCurve;
    float m_fCurveLength = 0.0f;
    bool m_bReversed = false;
};
