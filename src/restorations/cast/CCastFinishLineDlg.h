#pragma once
// The finish line tool (template 499 "Finish Line"): a ridge of triangular
// cross-section along a line drawn on the model, where the acrylic part of
// the denture meets the metal. "Define" draws the line with the curve tool
// (type 7, open, "ContourLine"), the ridge follows it live; width, height and
// tilt are set in the panel, the line's smoothing with Page Up / Page Down,
// its control points are dragged, and the wheel over the line changes the
// cross-section there (width, height, both, or the tilt by 2 degrees per
// notch). OK subtracts the model and makes the ridge a "CastConst" element
// with its record (type 3); Cancel, and the views' Close and Cancel, undo.
//
// Opening:
//   auto* tool = new CCastFinishingEdgeDlg;
//   tool->SetObjectList({model});            // first object: the model
//   tool->SetElementToEdit(element);         // only to reopen a finish line
//   tool->Create(CCastFinishingEdgeDlg::TemplateId);
//   tool->ShowWindow();
//
// User-interface thread only.

#include <cstdint>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/cast/CCastContourElementTool.h"
#include "volume/booleans/CCastVolume.h"

class CCastFinishingEdgeDlg : public CCastContourElementTool {
public:
    static constexpr int TemplateId = 499;
    static constexpr const char* Caption = "Finish Line";
    static constexpr int IdWidth = 1634;
    static constexpr int IdHeight = 1632;
    static constexpr int IdAngle = 1067;
    static constexpr int IdAdjustMode = IdAdjust;
    static constexpr int UndoLabelString = 545;
    static constexpr int RecordType = 3;

    // What the wheel adjusts (the items of 1375, in order).
    enum AdjustMode : int32_t { AdjustWidth = 0, AdjustHeight = 1, AdjustTotalSize = 2, AdjustAngle = 3 };

    static constexpr float DefaultWidth = 1.8f;
    static constexpr float DefaultHeight = 2.0f;
    // Typed width and height, both ends included.
    static constexpr float MinSize = 0.1f;
    static constexpr float MaxSize = 10.0f;
    static constexpr int MinAngle = -45;
    static constexpr int MaxAngle = 45;
    static constexpr int MaxSmoothingLevel = 7;
    // One wheel step: delta / 2400 mm; the tilt turns 40 times that in degrees.
    static constexpr float WheelDivisor = 2400.0f;
    static constexpr float AngleDegreesPerWheelUnit = 40.0f;

    CCastFinishingEdgeDlg();
    ~CCastFinishingEdgeDlg() override;

    // ---- the dialog ----
    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    void OnOK() override { OnOKButton(); }
    void OnCancel() override { OnCancelButton(); }
    void PostNcDestroy() override;
    // Keys that reach the panel: Enter, Page Up, Page Down, Delete and A are
    // handled. True only for Enter, which must then go no further (it would
    // press OK), and for the base's I; the others go on to the focused
    // control as usual.
    bool PreTranslateKey(int virtualKey) override;

    // Rebuilds the ridge from the line: c (copied in when given), mode -1
    // with the panel's uniform values, 0 keeping the values along the line.
    void OnCurveChanged(CObjPtCloud* curve, int mode) override;
    void OnKillFocusWidth();
    void OnKillFocusHeight();
    void OnSliderScroll();
    void OnAdjustModeChange();
    void ChangeSmoothing(int step) override;
    void OnOKButton();
    void OnCancelButton();

    // ---- the views' protocol ----
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;
    bool OnMouseWheel(int keyFlags, int delta, int x, int y) override;
    // The views' Close and Cancel discard like the Cancel button: the ridge
    // in progress never stays behind, an edited element comes back.
    void Close() override;
    void Cancel() override;

    // The clearance display of the ridge.
    void ComputeAntagonistDistances();

    // ---- data ----
    // The line as drawn and edited, whether it is accepted, and its point
    // under the cursor: the contour tool's own.
    CObjPtCloud& contourLine = contour;
    bool& lineDefined = editing;
    int32_t& hoverIndex = selectedPoint;
    // The line as smoothed, which the ridge follows.
    CObjPtCloud workLine;
    float width = DefaultWidth;
    float height = DefaultHeight;
    int32_t angle = 0;
    int32_t adjustMode = AdjustTotalSize;
    CObjTriMesh* finishLine = nullptr;
    CCastVolume volume;
    bool adjusted = false;
    int32_t smoothingLevel = 2;

private:
    void InitNewElement();
    void InitFromRecord();
    void ShowSizes();
    void SetVolumeLimits();
    // A typed width or height: taken, refused (field restored) or unchanged.
    void ReadSizeField(int id, float& value, bool isWidth);
    int FinalizeRidge(CObjTriMesh& result);
};
