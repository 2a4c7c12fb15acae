#pragma once
// The retention area tool of the tray wizard: inside a closed boundary curve
// drawn on the merged tray it previews a staggered pattern of flat circular
// elements and on OK builds them into the tray, as cones united with it
// (mode 17, "Retention Area") or as channels through its wall that widen from
// the inner to the outer diameter (mode 18, "Hole Area").
//
// The curve tool opens it once the boundary ("TrayAreaBoundaryCurve") is
// accepted (RegisterRetentionAreaTool installs that follow-up for the curve
// types 17 and 18):
//   auto* tool = new CCastRetentionAreaDlg;
//   tool->SetObjectList({mergedTray});
//   tool->parentTool = wizard;            // a CRetentionAreaHost as well
//   tool->m_nMode = 17;                   // or 18
//   tool->Create(CCastRetentionAreaDlg::TemplateFor(17));   // never shown
//   wizard->ShowRetentionAreaPanel(*tool);
// Its own window (template 112 "Retention Area" or 653 "Hole Area") stays
// hidden: the wizard's panel drives it through panel commands (OnPanelCommand,
// codes -1 to 5), and the tool keeps the panel's fields in step. In the view
// the left button shifts the pattern, the right button turns it, the wheel
// alters the diameter (with SHIFT or the middle button the distance), and
// the boundary curve can be corrected by its control points. Escape never
// closes the tool; Cancel leaves the tray as it was, OK replaces it in one
// undo step. The tool deletes itself when its window is destroyed.
//
// Lengths in millimetres; client pixels with y downward. User-interface
// thread only.

#include <functional>
#include <string>
#include <vector>

#include "analysis/curves/CORVAControlPointCorrection.h"
#include "core/CORVAPt.h"
#include "core/CORVAQTrafo.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CInteractionDlg.h"
#include "tray/core/CCastRetentionArea.h"
#include "tray/core/StepToolSupport.h"

class CRetentionAreaHost;

class CCastRetentionAreaDlg : public CStepToolDlg {
public:
    static constexpr int ModeRetentionArea = 17;
    static constexpr int ModeHoleArea = 18;
    static constexpr int TemplateRetentionArea = 112;
    static constexpr int TemplateHoleArea = 653;
    static constexpr int TemplateFor(int mode)
    {
        return mode == ModeHoleArea ? TemplateHoleArea : TemplateRetentionArea;
    }

    // Controls of both templates.
    static constexpr int IdOk = 1;
    static constexpr int IdCancel = 2;
    static constexpr int IdDiameter = 1632;        // the inner diameter in mode 18
    static constexpr int IdOuterDiameter = 1633;   // mode 18 only
    static constexpr int IdDistance = 1087;
    static constexpr int IdHeight = 1631;   // mode 17 only

    // Panel command codes (the wizard's panel); others do nothing.
    enum : int {
        PanelCancel = -1,
        PanelOk = 1,
        PanelDiameterText = 2,
        PanelOuterDiameterText = 3,
        PanelDistanceText = 4,
        PanelHeightText = 5,
    };

    // Bounds of typed values (inclusive) and of the ratio keys.
    static constexpr float MinDiameter = 1.0f;
    static constexpr float MaxDiameter = 5.0f;
    static constexpr float MinDistance = 0.5f;
    static constexpr float MaxDistance = 3.0f;
    static constexpr float RatioStep = 0.05f;
    static constexpr float MaxRatio = 5.0f;
    static constexpr float MinRatio = 0.2f;
    // The preview's discs float this far above the region.
    static constexpr float PreviewDepth = 0.8f;
    // Wheel units per millimetre (one notch of 120 is 0.1).
    static constexpr float WheelUnitsPerMm = 1200.0f;
    // Window depth of the cursor's world points.
    static constexpr double CursorDepth = 0.1;
    // Display modes: preview shaded; cast objects back to the mesh default.
    static constexpr int PreviewDisplayMode = 6;
    static constexpr int CastDisplayModeOnClose = 12;
    static constexpr int ViewInteractionMode = 5;
    // Virtual keys.
    static constexpr int KeyEscape = 27;
    static constexpr int KeySpace = 32;
    static constexpr int KeyPageUp = 33;
    static constexpr int KeyPageDown = 34;
    static constexpr int KeyDelete = 46;
    static constexpr int KeyInfo = 73;
    static constexpr int KeyNumpad9 = 105;
    // Single-element mode: outline lift, prism depth, hover scale range and
    // wheel units per unit of scale.
    static constexpr float HoverLift = 0.5f;
    static constexpr float SingleElementDepth = 2.5f;
    static constexpr float MinHoverScale = 0.5f;
    static constexpr float MaxHoverScale = 2.5f;
    static constexpr float WheelUnitsPerHoverScale = 2400.0f;

    enum DragState : int32_t { DragNone = 0, DragShift = 1, DragRotate = 2 };

    // Drag state 0, single-element mode off, hover state -1, cursor off the
    // region, region not valid.
    CCastRetentionAreaDlg();
    ~CCastRetentionAreaDlg() override;

    // The follow-up of the curve types 17 and 18: opens the tool on the curve
    // tool's objects for its caller and shows the wizard's panel.
    static void RegisterRetentionAreaTool();

    // ---- the dialog ----
    bool OnInitDialog() override;
    // Mode 17: FinishRetentionArea, else FinishHoleArea.
    void OnOK() override;
    void OnCancel() override;
    // Loss of focus of the fields 1632, 1633 and 1087 (its window's message map).
    void OnCommand(int id, int notifyCode) override;
    // Keys of step 7 pressed while the window has the focus; true when consumed.
    bool PreTranslateKey(int virtualKey);
    void PostNcDestroy() override;

    int InitNewArea();
    // Editing a stored area (m_pEditedObject set before the window is made,
    // its record of type 8): the area's sizes, directions, region and single
    // elements, its border as "RetentionBorder" on the fixed model. Nothing in
    // the program opens the tool that way. -1 without such a record.
    int InitFromExistingArea();
    void UpdatePattern();
    void OnKillFocusDiameter();
    void OnKillFocusOuterDiameter();
    void OnKillFocusDistance();
    // 0 after a successful build (the tool closes), -1 when it stays open.
    int FinishRetentionArea();
    int FinishHoleArea();

    // The wizard's panel: the codes above with the field's text.
    void OnPanelCommand(int code, const std::string& text);

    // ---- pattern steps ----
    // Turns the pattern about its start by the larger of -dx·π/W and dy·π/H.
    void RotatePattern(int dx, int dy);
    // Applies m_PatternStep: the start moves only while it stays within one
    // diameter of the area centre; the directions always turn.
    void ApplyPatternStep();
    // The shift step of a drag from the shift start to the cursor.
    void ShiftPattern(int x, int y);
    // The distance step of the wheel with SHIFT (delta in wheel units).
    void StepDistance(int delta);
    // Casts the cursor ray onto the region; true when the flag changed.
    bool UpdateCursorOverRegion(int x, int y);
    // Space, Page Up, Page Down, Delete.
    void FlipRatio();
    void IncreaseRatio();
    void DecreaseRatio();
    void DeleteLast();
    // Bounding boxes of the preview and the outline after a drag (the views
    // draw them afresh on the next paint).
    void RefreshPreviewBounds();

    // ---- single-element mode (the program never enters it) ----
    // Single elements are placed one by one at the cursor: the pattern's
    // fields are disabled, the rotation drag and the control points rest.
    void EnterSingleElementMode();
    // The ring builder's unit circle scaled by the hover scale, at the hover
    // point plus 0.5 along its normal and turned to it.
    void UpdateHoverOutline();
    // A capped prism: the hover outline around its centre on top, the same
    // moved 2.5 against the normal at the bottom.
    void AddSingleElement();
    // The tray's front-facing surface point under the cursor into the hover
    // point (hover state 1), or hover state 0.
    void UpdateHoverPoint(int x, int y);

    // ---- the views' protocol ----
    void Draw() override;
    void OnMouseMove(int x, int y, int flags) override;
    // Leaves the single-element mode; otherwise nothing (the tool stays open).
    void Cancel() override;
    void Reposition() override;
    void OnLButtonUp(int x, int y, int flags) override;
    void OnLButtonDown(int x, int y, int flags) override;
    void OnRButtonUp(int x, int y, int flags) override;
    void OnRButtonDown(int x, int y, int flags) override;
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;
    bool OnMouseWheel(int keyFlags, int delta, int x, int y) override;
    // Panel commands with the text as a const std::string* (null: empty).
    void OnWizardMessage(int code, void* pointer) override;

    // ---- queries ----
    // The text of one of the tool's own fields.
    std::string GetFieldText(int id) const;
    float GetDiameter() const { return m_fDiameter; }
    float GetOuterDiameter() const { return m_fDiameter * m_fRatio; }
    bool IsUserDefinedMaterial() const;

    // ---- data, in the order of the tool's record ----
    CRetentionAreaHost* m_pParentWizard = nullptr;
    int32_t m_nMode = ModeRetentionArea;
    CObjTriMesh* m_pTray = nullptr;
    CObjPtCloud* m_pBoundaryCurve = nullptr;
    float m_fDiameter = 0.0f;
    float m_fRatio = 1.0f;
    float m_fDistance = 0.0f;
    CObjTriMesh m_Preview;
    CObjPtCloud m_OutlineCloud;
    CObjTriMesh m_Region;
    bool m_bRegionValid = false;
    int32_t m_nDragState = DragNone;
    int32_t m_nLastCursor[2] = {0, 0};
    float m_fShiftStart[3] = {0.0f, 0.0f, 0.0f};
    float m_fPatternStart[3] = {0.0f, 0.0f, 0.0f};
    float m_fAreaCentre[3] = {0.0f, 0.0f, 0.0f};
    float m_fRowDirection[3] = {1.0f, 0.0f, 0.0f};
    float m_fColumnDirection[3] = {0.0f, 1.0f, 0.0f};
    CORVAQTrafo m_PatternStep;
    bool m_bSingleElementMode = false;
    CORVAPt m_HoverPoint;
    float m_fHoverScale = 0.0f;
    int32_t m_nHoverState = -1;
    CObjPtCloud m_HoverOutline;
    std::vector<CObjTriMesh> m_SingleElements;
    CCastRetentionArea m_Builder;
    CObjTriMesh m_TurnedRegion;
    CORVAControlPointCorrection m_CurveEditor;
    CORVAObject* m_pRetentionOffset = nullptr;
    int32_t m_nCursorOverRegion = 0;
    int32_t m_nSavedNavigationMode = 0;
    int32_t m_nMaterialCode = 0;
    // The stored area to edit (record type 8); null for a new area.
    CORVAObject* m_pEditedObject = nullptr;

private:
    CRetentionAreaHost* Host() const;
    void SetField(int id, float value);
    float ReadField(int id) const;
    void SetPanelField(int id, float value);
    void EnablePanelOk(bool enable);
    int PanelDiameterId() const;
    int PanelDistanceId() const;
    void ShowMessage(int id, const char* english);
    // String 307 with the two bounds.
    void ShowRangeMessage(float low, float high);
    // A value field's text on losing the focus: true with the value when it
    // is new and within [low, high]; out of range, message 307 and the
    // current value back into the field and its panel mirror.
    bool TakeFieldValue(int id, int panelId, float current, float low, float high, float& value);
    // Region grid, turned region, start and centre, preview: the steps after
    // a successful clip.
    void PrepareRegion();
    // A failed clip: the wizard's and the dialog's OK off, the message.
    void ReportClipFailure();
    // Replaces the tray by the built mesh in one undo step (label string id).
    void CommitResult(CObjTriMesh* result, int labelId, const char* label);
    // The build under the wait cursor and "Processing...", with the cursor,
    // "Ready" and the progress reset afterwards; -1 without a tray or document.
    int BuildBusy(const std::function<int()>& build);
    // After a committed area: the document changed, the autosave, the end.
    void EndAfterCommit();
    int32_t m_nSavedPreviewDisplayMode = PreviewDisplayMode;
};
