#pragma once
// The clasp tool (template 497): bar-shaped framework elements swept along a
// contour drawn on the model, in three kinds that differ in caption,
// defaults and remembered dimensions: a clasp, a lower base and a connector
// bar. "Define" draws the contour with the curve tool (type 7, open,
// "ContourLine") and the element follows it live; afterwards the contour's
// control points are dragged, width, height, profile and arm type set in the
// panel, the profile changed locally with the wheel (Shift zooms), the
// contour smoothed with Page Up / Page Down. OK cuts the model, or the model
// enlarged by the offset, out of the element and makes it a "CastConst"
// element with its record (type 4); Cancel undoes everything.
//
// Opening:
//   auto* tool = new CCastClaspDlg;
//   tool->SetKind(CCastClaspDlg::KindLowerBase);
//   tool->SetObjectList({model});            // first object: the model
//   tool->SetElementToEdit(element);         // only to reopen an element
//   tool->Create(CCastClaspDlg::TemplateId);
//   tool->ShowWindow();
//
// The geometry (smoothing, profile values along the curve, sweep, finishing
// with and without offset) is in CCastClaspDlg_Geometry.cpp.
//
// User-interface thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/cast/CCastContourElementTool.h"
#include "volume/booleans/CCastVolume.h"

class CCastClaspDlg : public CCastContourElementTool {
public:
    static constexpr int TemplateId = 497;
    static constexpr int IdProfile = 1373;
    static constexpr int IdArmType = 1374;
    static constexpr int IdWidth = 1632;
    static constexpr int IdHeight = 1634;
    static constexpr int IdOffset = 1630;
    static constexpr int OffsetRangeString = 543;
    static constexpr int RecordType = 4;

    enum Kind : int32_t { KindClasp = 0, KindLowerBase = 1, KindConnectorBar = 2 };
    enum Profile : int32_t { ProfileHalfRound = 0, ProfileHalfDrop = 1 };
    enum ArmType : int32_t { ArmDouble = 0, ArmSingle1 = 1, ArmSingle2 = 2, ArmConstant = 3 };
    enum Adjust : int32_t { AdjustWidth = 0, AdjustHeight = 1, AdjustTotalSize = 2 };
    // Modes of OnCurveChanged / SetProfileValues.
    enum ProfileMode : int { ModeUniform = -1, ModeKeep = 0, ModeArmTypeChanged = 1 };

    // A kind's caption (string id, English) and defaults.
    struct KindDefaults {
        int captionString;
        const char* caption;
        float width;
        float height;
        float offset;
        int32_t profile;
        int32_t armType;
        int32_t adjust;
        int32_t endCapMode;
    };
    static const KindDefaults& DefaultsOf(int kind);

    // Typed half width and height, both ends included; the offset at OK.
    static constexpr float MinHalfWidth = 0.1f;
    static constexpr float MaxHalfWidth = 10.0f;
    static constexpr float MinHeight = 0.1f;
    static constexpr float MaxHeight = 10.0f;
    static constexpr float MaxOffset = 5.0f;
    // Length of a tapered end (mm) and the share of the full size it starts at.
    static constexpr float TaperLength = 5.0f;
    static constexpr float TaperStart = 0.5f;
    static constexpr float WheelDivisor = 2400.0f;
    static constexpr int DefaultSmoothingLevel = 2;
    // Finishing with an offset: the contour resampled at this spacing, foot
    // points' normals taken from the offset surface within this distance.
    static constexpr float OffsetContourSpacing = 0.2f;
    static constexpr float OffsetNormalDistance = 0.1f;

    CCastClaspDlg();
    ~CCastClaspDlg() override;

    // Before Create.
    void SetKind(int kind);
    int GetKind() const { return kind; }

    // ---- the dialog ----
    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;

    void OnSelChangeProfile();
    void OnSelChangeType();
    void OnSelChangeAdjust();
    void OnKillFocusWidth();
    void OnKillFocusHeight();

    // The wheel over a selected contour point changes the profile there
    // (Shift or a held left button: the view zooms).
    bool OnMouseWheel(int keyFlags, int delta, int x, int y) override;
    void IncreaseSmoothing();
    void DecreaseSmoothing();
    void ChangeSmoothing(int step) override;
    // True unless wheel changes would be lost and the user answers No.
    bool ConfirmDiscardChanges() { return ConfirmDiscard(profileChanged); }

    // ---- geometry (CCastClaspDlg_Geometry.cpp) ----
    // Rebuilds the element: the contour becomes a copy of `curve` when
    // given; with two points or more it is copied into the swept curve,
    // smoothed, given its profile values by `mode` and swept.
    void OnCurveChanged(CObjPtCloud* curve, int mode) override;
    void SmoothContourByLevel(CObjPtCloud& curve, CObjTriMesh& mesh, int level);
    void SetProfileValues(CObjPtCloud& curve, int mode);
    void SweepClasp(CObjPtCloud& curve, CObjTriMesh& mesh);
    // 0 with `result` the finished element, -1 on failure (`result` then
    // undefined); the element itself is not touched.
    int FinishWithoutOffset(CObjTriMesh& result);
    int FinishWithOffset(float offset, CObjTriMesh& result);
    int ProjectContourToOffset(CObjPtCloud& contourIn, CObjPtCloud& output, CObjTriMesh& offsetSurface);
    int ShootFootPoints(CObjPtCloud& curve, CObjTriMesh& surface, CObjPtCloud& output);
    void ComputeAntagonistDistances(CObjTriMesh& mesh);

    // The swept-curve point tags' half width and height (mm).
    static int32_t PackProfile(float halfWidth, float height);
    static void UnpackProfile(int32_t tag, float& halfWidth, float& height);

    // ---- data ----
    int32_t kind = KindClasp;
    CObjPtCloud sweptCurve;
    float halfWidth = 1.0f;
    float height = 1.0f;
    float offset = 0.0f;
    int32_t profileIndex = ProfileHalfRound;
    int32_t armType = ArmDouble;
    int32_t adjust = AdjustTotalSize;
    int32_t smoothingLevel = DefaultSmoothingLevel;
    CCastVolume sweptSolid;
    bool profileChanged = false;

protected:
    // The antagonist-toggle state the application publishes: 2 offered, 3 on.
    void OnEditingEntered() override;
    void OnClearanceModeChanged() override;

private:
    void InitNew();
    void InitEdit();
    void ShowValues();
    void SetAdjustLimits();
    void ReadSizeField(int id, bool isWidth);
    void StoreRecord(ObjectParamRecord& record, const CObjTriMesh& unfinished) const;
};
