#pragma once
// The retention area tool with holes and stops (template 506 "Retention
// Area"): on the retention offset "RetentionOffsetIP" the user draws a
// contour (Define opens the curve tool, type 7 "ContourLine"), sets the ring
// sizes, watches the preview "RetentionArea" of rings along the contour,
// corrects the contour by its control points, optionally picks stops, and
// accepts: the rings are united (CCastRetentionAreaTZ), the stops added, the
// model subtracted; the construction gets status "CastConst" and the offset,
// renamed "RetentionOffset", shares its tag "%lu_tag".
//
// Opening (the retention offset tool after its OK, in the offset's undo step):
//   auto* tool = new CCastRetentionAreaTZDlg;
//   tool->Create(CCastRetentionAreaTZDlg::TemplateId);
//   tool->ShowWindow();
// Cancel undoes that undo step (the offset and the preview go) and empties
// it. The tool deletes itself when its window is destroyed.
//
// Sizes in the fields are diameters (mm); the tool keeps radii. Keys are
// virtual-key codes. User-interface thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/curves/CORVAControlPointCorrection.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CInteractionDlg.h"
#include "tray/core/CCastRetentionAreaTZ.h"

// What the cast retention tools remember from their last OK while the
// program runs; read at opening when StoreDimensions is on (0 until an OK).
struct CastRetentionMemory {
    // The holes-and-stops tool's X, Y and hole diameters.
    float diameters[3] = {0.0f, 0.0f, 0.0f};
    float beadDiameter = 0.0f;
    float offset = 0.0f;
};
CastRetentionMemory& RememberedRetentionSizes();

class CCastRetentionAreaTZDlg : public CInteractionDlg {
public:
    static constexpr int TemplateId = 506;
    static constexpr int IdOk = 1;
    static constexpr int IdCancel = 2;
    // Shares Cancel's place; the tool enables exactly one of the two, and a
    // panel shows the enabled one.
    static constexpr int IdFinish = 3;
    static constexpr int IdXDiameter = 1632;
    static constexpr int IdYDiameter = 1633;
    static constexpr int IdHoleDiameter = 1641;
    static constexpr int IdDefine = 1626;
    static constexpr int IdAddStops = 1627;
    static constexpr int KeyEnter = 13;
    static constexpr int KeyEscape = 27;
    static constexpr int KeyDelete = 46;
    static constexpr int KeyInfo = 'I';
    static constexpr int KeyX = 'X';
    static constexpr int KeyY = 'Y';
    // Radii (mm): typed, by wheel, the stop outline's.
    static constexpr float MinRadius = 0.1f;
    static constexpr float MaxRadius = 10.0f;
    static constexpr float MinWheelRadius = 0.2f;
    static constexpr float MaxWheelRadius = 2.5f;
    static constexpr float MinStopScale = 0.5f;
    static constexpr float MaxStopScale = 2.5f;
    // Sizes without remembered ones: diameters 1.6, 1.6 and 2.8.
    static constexpr float DefaultXRadius = 0.8f;
    static constexpr float DefaultYRadius = 0.8f;
    static constexpr float DefaultHoleRadius = 1.4f;
    static constexpr uint32_t ConstructionColour = 0x4A9543;
    static constexpr int TransparentMode = 11;
    static constexpr int ShadedMode = 12;
    // Display flag of the preview while the distance display is on (tag ramp).
    static constexpr uint8_t DistanceDrawFlags = 16;

    CCastRetentionAreaTZDlg();
    ~CCastRetentionAreaTZDlg() override;

    // ---- the dialog ----
    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    // The window's OK and Cancel.
    void OnOK() override { OnOKButton(); }
    void OnCancel() override { OnCancelButton(); }
    void PostNcDestroy() override;
    // Keys pressed in the panel: Enter, Escape, Delete, I, X and Y are
    // handled (true) and never reach OK or Cancel.
    bool PreTranslateKey(int virtualKey);

    void InitNewArea();
    // The tool given a finished construction to edit (its parameter record).
    void InitFromExistingArea();
    // The work mesh: the outer surface of "RetentionOffsetIP" (its triangles
    // below the offset's auxiliary integer), with adjacency and grid.
    void PrepareOffsetPart();
    void OnDefine();
    // The curve tool's reports: the curve while it changes (null: rebuild
    // with the current contour), and its end.
    void OnCurveChanged(CObjPtCloud* curve);
    void OnCurveToolClosed(int curveType, int accepted);
    void OnChildToolUpdate(void* pointer, int index) override;
    void OnChildToolEnded(int code, int result) override;
    void OnKillFocusXDiameter();
    void OnKillFocusYDiameter();
    void OnKillFocusHoleDiameter();
    void OnAddStops();
    void UpdateStopPreview();
    void AddStop();
    // A stop from its outline (K points about the hover point): vertex 0 the
    // top centre, 1 .. K the outline lifted along n, K + 1 the bottom centre,
    // K + 2 .. 2K + 1 the top ring `depth` lower; fans and sides closed.
    static void BuildStopMesh(const CObjPtCloud& outline, const float* n, float lift, float depth, CObjTriMesh& stop);
    void DeleteLast();
    void OnOKButton();
    int FinalizeConstruction();
    void OnCancelButton();
    void ToggleDistanceDisplay();
    void ComputeAntagonistDistances();
    void CycleAntagonistDisplay();

    // ---- the views' protocol ----
    void Draw() override;
    void DrawLate() override;
    void OnMouseMove(int x, int y, int flags) override;
    // Escape and Finish: leaves stop mode; otherwise nothing.
    void Cancel() override;
    void OnLButtonUp(int x, int y, int flags) override;
    void OnLButtonDown(int x, int y, int flags) override;
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;
    void OnKeyUp(int virtualKey, int repeatCount, int keyFlags) override;
    bool OnMouseWheel(int keyFlags, int delta, int x, int y) override;
    // The distance display's switch.
    void ToggleAntagonist() override { ToggleDistanceDisplay(); }

    // Expires when the tool is deleted (a handler that may end the tool, or a
    // test, takes it first).
    std::weak_ptr<char> LifeToken() const { return m_pLifeToken; }

    // ---- data ----
    CObjTriMesh m_WorkMesh;
    CObjPtCloud m_Contour;
    float m_fXRadius = DefaultXRadius;
    float m_fYRadius = DefaultYRadius;
    float m_fHoleRadius = DefaultHoleRadius;
    uint8_t m_bXHeld = 0;
    uint8_t m_bYHeld = 0;
    CObjTriMesh* m_pPreview = nullptr;
    CCastRetentionAreaTZ m_Builder;
    CORVAControlPointCorrection m_Corrector;
    uint8_t m_bContourDefined = 0;
    uint8_t m_bDistanceDisplay = 0;
    CObjTriMesh* m_pAntagonist = nullptr;
    float m_fAntagonistTransparency = 0.0f;
    int32_t m_nAntagonistDisplayMode = 0;
    int32_t m_nAntagonistVisible = 1;
    uint8_t m_bLabelShown = 0;
    float m_fLabelPosition[3] = {0.0f, 0.0f, 0.0f};
    std::string m_strLabel;
    uint8_t m_bStopMode = 0;
    int32_t m_nSavedOffsetDisplayMode = 0;
    float m_fHoverPoint[3] = {0.0f, 0.0f, 0.0f};
    float m_fHoverNormal[3] = {0.0f, 0.0f, 1.0f};
    int32_t m_nHoverState = -1;
    int32_t m_nPreviousHoverState = -1;
    float m_fStopScale = DefaultXRadius;
    CObjPtCloud m_StopOutline;
    std::vector<CObjTriMesh> m_Stops;
    int32_t m_nAntagonistDisplayCounter = 0;
    CObjTriMesh* m_pModel = nullptr;

private:
    void SetItemText(int id, const std::string& text);
    std::string GetItemText(int id) const;
    void EnableItem(int id, bool enable);
    std::string GetText(int id, const char* english) const;
    void SetStatus(int id, const char* english, int pane);
    void RedrawAllViews();
    void ShowDiameters();
    void SetSizeHints();
    // Status pane 1 while sizes are edited (string 344).
    void ShowGuidance();
    CObjTriMesh* FindOffset() const;
    // The preview's name, status and look while the tool runs; it becomes m_pPreview.
    void StylePreview(CObjTriMesh* preview);
    // "Antagonist" with its grid, and its display state saved.
    void LookUpAntagonist();
    // A typed diameter: the new radius, or the current one restored in the field.
    void ReadDiameterField(int id, float& radius);
    // A ray from the cursor into the scene: origin at depth 0.1 and unit direction.
    bool CursorRay(int x, int y, float* origin, float* direction);
    uint8_t m_bInitialised = 0;
    std::shared_ptr<char> m_pLifeToken = std::make_shared<char>(0);
};
