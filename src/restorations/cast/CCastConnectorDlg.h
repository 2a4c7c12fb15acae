#pragma once
// The connector tool (template 602 "Connector"): a bar of elliptic cross
// section joining two crowns. Shift + left click picks one point on each
// crown; the bar is built at once and follows the points when they are
// dragged. The minimum cross-section area is typed in field 1765 (both
// semi-axes scaled, their ratio kept) or changed with the wheel: Shift both
// semi-axes, X the width a, Y the height b, Ctrl the transition to the
// crowns (delta / 2400 per step, delta a signed 16-bit value; semi-axes in
// [0.2, 6] with max(a/b, b/a) < 4, transition in [-0.1, 1.5]). "Adjust"
// lets the two contact curves be corrected with control points until
// "Finish"; any later change of the points or dimensions rebuilds the bar
// from the points and the corrections are lost. OK closes both ends, cuts the
// target object out of the bar and makes it a "CastConst" element named
// "Connector" with a connector record, from which the tool reopens it. A
// failed OK leaves the tool open and taking input.
//
// Geometry: the local frame has its origin M halfway between the points P0
// and P1, its axis d from P0 to P1 and its up vector the world z axis
// projected off d (b along it, a across). A ring of semi-axes a + t, b + t
// (t the transition) is projected along d onto the crown of P1 (contact curve
// C1) and along -d onto the crown of P0 (C2), 0.005 inside the surfaces;
// the middle ring (a, b) lies halfway between them, and the surface is lofted
// from C1 through the middle ring to C2. Every ring has 100 points in the
// same angular order; 8 points of each contact curve are control points
// (tags 0..7, the others -1). Points on one crown, a ray that misses its
// crown, a contact curve that jumps by more than 8 times its ring's spacing
// and a vertical P0-P1 give no connector.
//
// Opening:
//   auto* tool = new CCastConnectorDlg;
//   tool->SetObjectList(crowns + target);    // the target object last
//   tool->SetElementToEdit(connector);       // or nothing: a new one
//   tool->Create(CCastConnectorDlg::TemplateId);
//   tool->ShowWindow();
//
// Millimetres. User-interface thread only (the list preparation is OpenMP
// parallel, each iteration on its own object).

#include <string>
#include <vector>

#include "analysis/curves/CORVAControlPointCorrection.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/cast/CCastAntagonistClearance.h"
#include "restorations/cast/CCastElementTool.h"

class CCastConnectorDlg : public CCastElementTool {
public:
    static constexpr int TemplateId = 602;
    static constexpr const char* Caption = "Connector";
    static constexpr int IdOk = 1;
    static constexpr int IdCancel = 2;
    static constexpr int IdArea = 1765;
    static constexpr int IdAdjust = 1626;
    static constexpr int IdFinish = 1627;

    static constexpr float DefaultA = 0.618f;
    static constexpr float DefaultB = 1.03f;
    static constexpr float DefaultTransition = 0.3f;
    static constexpr float MinAxis = 0.2f;
    static constexpr float MaxAxis = 6.0f;
    static constexpr float MaxAspect = 4.0f;
    static constexpr float MinTransition = -0.1f;
    static constexpr float MaxTransition = 1.5f;
    static constexpr float WheelDivisor = 2400.0f;

    static constexpr int RingPoints = 100;
    static constexpr int ControlPointCount = 8;
    static constexpr float ContactInset = 0.005f;
    static constexpr float MaxJumpFactor = 8.0f;
    static constexpr float SampleSpacing = 0.025f;
    static constexpr int MinSamples = 5;
    static constexpr float ReprojectDistance = 0.2f;
    static constexpr float ReopenDistance = 0.03f;

    static constexpr int ConnectorString = 381;
    static constexpr const char* ConnectorLabel = "Connector (Crowns)";
    static constexpr const char* ElementName = "Connector";
    static constexpr int KeyDelete = 46;
    static constexpr int KeyI = 'I';
    static constexpr int KeyX = 'X';
    static constexpr int KeyY = 'Y';
    // Wheel and mouse flags of the views.
    static constexpr int FlagLButton = 0x0001;
    static constexpr int FlagRButton = 0x0002;
    static constexpr int FlagShift = 0x0004;
    static constexpr int FlagControl = 0x0008;

    CCastConnectorDlg();
    ~CCastConnectorDlg() override;

    // ---- the dialog ----
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnCommand(int id, int notifyCode) override;
    void PostNcDestroy() override;
    void OnKillFocusArea();
    void OnAdjust();
    void OnFinish();
    // Keys typed in the panel: Delete, I, X and Y pressed, X and Y released
    // are handled and swallowed (true); every other key takes the panel's
    // usual way (false).
    bool PreTranslateKey(int virtualKey);
    bool PreTranslateKeyUp(int virtualKey);

    // ---- the element protocol ----
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void Draw() override { DrawOverlay(); }
    void DrawLate() override;
    void DrawOverlay();
    void OnMouseMove(int x, int y, int flags) override;
    void OnLButtonDown(int x, int y, int flags) override;
    void OnLButtonUp(int x, int y, int flags) override;
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;
    void OnKeyUp(int virtualKey, int repeatCount, int keyFlags) override;
    bool OnMouseWheel(int keyFlags, int delta, int x, int y) override;
    void ToggleAntagonist() override;
    // True when consumed (Shift, Ctrl, X or Y held, the connector created,
    // not adjusting); otherwise the view zooms.
    bool OnWheel(int keyFlags, int delta);

    // ---- the steps ----
    void InitNew();
    // -1 when the element cannot be reopened (no connector record of two
    // points, or a point without a crown of the list within 0.03).
    int InitEdit();
    // The view ray under the client point through the visible crowns: the
    // nearest hit, its crown's list index and the squared world length of a
    // 10-pixel diagonal as tolerance. False without a hit.
    bool PickObjects(int x, int y, float hit[3], int& listIndex, float& tolerance);
    void DragHoveredPoint(int x, int y);
    void DeleteControlPoints();

    // ---- the geometry ----
    // -1 without a connector object; else its mesh cleared and BuildConnector.
    int RebuildConnector();
    // The connector for semi-axes a, b into mesh; 0 or -1 (mesh untouched
    // then except for being cleared by the caller).
    int BuildConnector(float a, float b, CObjTriMesh& mesh);
    // The ring cast along direction onto the crown, 0.005 inside; 0 or -1
    // (a ray that misses, a jump of more than 8 times the ring's spacing).
    static int ProjectRing(const CObjPtCloud& ring, const float direction[3], CObjTriMesh& crown, CObjPtCloud& curve);
    static void MarkControlPoints(CObjPtCloud& curve, int count);
    static void SetContactNormals(CObjPtCloud& curve);
    // The corrected curve resampled to 100 points starting nearest to the
    // adjusted curve's first point, put back 0.005 inside the crown.
    static void ReprojectContactCurve(const CObjPtCloud& corrected, CObjTriMesh& crown, CObjPtCloud& adjusted);
    static void LoftConnector(const CObjPtCloud& curve, const CObjPtCloud& other, const CObjPtCloud& middle,
                              CObjTriMesh& mesh);
    // The samples per generator: max(5, mean distance of the curves / 0.025).
    static int SamplesPerGenerator(const CObjPtCloud& curve, const CObjPtCloud& other);
    static bool IsAspectRatioValid(float a, float b);
    // Every hole of the mesh filled and merged into it; false when one failed.
    static bool FillAllHoles(CObjTriMesh& mesh);

    // ---- read and set by tests and the panel ----
    float GetA() const { return m_fA; }
    float GetB() const { return m_fB; }
    float GetTransition() const { return m_fTransition; }
    bool IsValid() const { return m_bValid; }
    bool IsAdjusting() const { return m_bAdjusting; }
    bool IsClosing() const { return m_bClosing; }
    bool IsDragging() const { return IsPointDragging(); }
    int GetHoveredPoint() const { return m_nHoveredPoint; }
    CObjTriMesh* GetTarget() const { return m_pTarget; }
    const std::vector<CObjTriMesh*>& GetCrowns() const { return m_Crowns; }
    CObjPtCloud& GetPickedPoints() { return m_Points; }
    const CObjPtCloud& GetContactCurve1() const { return m_C1; }
    const CObjPtCloud& GetContactCurve2() const { return m_C2; }
    const CObjPtCloud& GetMiddleRing() const { return m_Middle; }
    const CObjPtCloud& GetAdjustedCurve1() const { return m_A1; }
    const CObjPtCloud& GetAdjustedCurve2() const { return m_A2; }
    CORVAControlPointCorrection& GetEditor(int k) { return k == 0 ? m_Editor1 : m_Editor2; }
    bool IsXHeld() const { return m_bXHeld; }
    bool IsYHeld() const { return m_bYHeld; }
    void SetTransition(float t) { m_fTransition = t; }
    void SetSemiAxes(float a, float b)
    {
        m_fA = a;
        m_fB = b;
    }
    CCastAntagonistClearance& Clearance() { return m_Clearance; }

private:
    // Takes the target (last) off the list; grids, pick-when-visible flags
    // and list indices of the crowns.
    void PrepareList();
    void ShowArea();
    void SetBuiltHelp();
    void SetValid(bool valid);
    void ShowAdjustButtons(bool adjusting);
    // The crown of picked point k (its tag's list index), null when none.
    CObjTriMesh* CrownOfPoint(int k) const;
    bool IsCrownVisible(const CObjTriMesh* crown) const;
    // Rebuilds after a change of a, b or the transition; restores the old
    // values and mesh on a failure after an earlier success.
    void RebuildAfterChange(float oldA, float oldB, float oldTransition, bool showArea);
    void DrawContactCurve(const CObjPtCloud& curve);
    void ReloftFromAdjusted(int editor);

    CObjTriMesh* m_pTarget = nullptr;
    std::vector<CObjTriMesh*> m_Crowns;
    bool m_bClosing = false;
    bool m_bAdjusting = false;
    bool m_bValid = false;
    bool m_bXHeld = false;
    bool m_bYHeld = false;
    float m_fA = DefaultA;
    float m_fB = DefaultB;
    CObjPtCloud m_Points;
    int m_nHoveredPoint = -1;
    float m_fTransition = DefaultTransition;
    int m_nSelection1 = -1;
    int m_nSelection2 = -1;
    CObjPtCloud m_C1;
    CObjPtCloud m_C2;
    CObjPtCloud m_Middle;
    CObjPtCloud m_A1;
    CObjPtCloud m_A2;
    CORVAControlPointCorrection m_Editor1;
    CORVAControlPointCorrection m_Editor2;
    CCastAntagonistClearance m_Clearance;
};
