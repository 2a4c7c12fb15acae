#pragma once
// The retention beads tool (template 601 "Retention Beads"): covers the part
// of a model inside the curve "RetBeadsArea" with a staggered pattern of
// spheres of one diameter (spacing twice the diameter), which the user turns
// and shifts, and on OK unites them with the model; the result replaces the
// model (undo step "Retention Beads").
//
// Opening (the curve tool after accepting a type 13 curve):
//   auto* tool = new CCastRetentionBeadsDlg;
//   tool->m_pModel = drawnOn;
//   tool->Create(CCastRetentionBeadsDlg::TemplateId);
//   tool->ShowWindow();
// The tool deletes itself when its window is destroyed.
//
// Lengths in millimetres; the pattern lives in the frame of the region turned
// to its mean normal. User-interface thread only.

#include <cstdint>
#include <memory>

#include "core/CORVAQTrafo.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CInteractionDlg.h"
#include "tray/core/CCastRetentionArea.h"

class CCastRetentionBeadsDlg : public CInteractionDlg {
public:
    static constexpr int TemplateId = 601;
    static constexpr int IdOk = 1;
    static constexpr int IdCancel = 2;
    static constexpr int IdDiameter = 1632;
    static constexpr int KeyInfo = 'I';
    static constexpr float MinDiameter = 0.15f;
    static constexpr float MaxDiameter = 1.0f;
    static constexpr float DefaultDiameter = 0.4f;
    enum : int32_t { DragNone = 0, DragShift = 1, DragRotate = 2 };

    CCastRetentionBeadsDlg();
    ~CCastRetentionBeadsDlg() override;

    // ---- the dialog ----
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnCommand(int id, int notifyCode) override;
    void PostNcDestroy() override;
    // I toggles the info display and is passed on (false).
    bool PreTranslateKey(int virtualKey);
    void OnKillFocusDiameter();
    void UpdatePattern();

    // ---- moving the pattern (no view calls these drag slots) ----
    void OnRotateObject(int x, int y);
    void OnRotateObjectEnd(int x, int y);
    void OnShiftObject(int x, int y);
    void OnShiftObjectEnd(int x, int y);
    // R·centre + t becomes the centre when it stays within one diameter of
    // the area centre; the row and column directions turn by R either way.
    void ApplyPatternStep();
    void RotatePattern(int dx, int dy);
    void ShiftPattern(const float* to);

    // ---- the views' protocol ----
    void Draw() override;
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;
    bool OnMouseWheel(int keyFlags, int delta, int x, int y) override;

    std::weak_ptr<char> LifeToken() const { return m_pLifeToken; }

    // ---- data ----
    CObjTriMesh* m_pModel = nullptr;
    CORVAObject* m_pAreaCurve = nullptr;
    float m_fDiameter = DefaultDiameter;
    CObjTriMesh m_Preview;
    CObjTriMesh m_Region;
    int32_t m_bPatternVisible = 1;
    int32_t m_nDragState = DragNone;
    int32_t m_nLastCursor[2] = {0, 0};
    float m_fShiftStart[3] = {0.0f, 0.0f, 0.0f};
    float m_fPatternCentre[3] = {0.0f, 0.0f, 0.0f};
    float m_fAreaCentre[3] = {0.0f, 0.0f, 0.0f};
    float m_fRowDirection[3] = {1.0f, 0.0f, 0.0f};
    float m_fColumnDirection[3] = {0.0f, 1.0f, 0.0f};
    CORVAQTrafo m_PatternStep;
    CCastRetentionArea m_Builder;
    CObjTriMesh m_TurnedRegion;

private:
    std::string GetText(int id, const char* english) const;
    void SetStatus(int id, const char* english, int pane);
    void RedrawAllViews();
    void ShowDiameter();
    void FinishDrag();
    std::shared_ptr<char> m_pLifeToken = std::make_shared<char>(0);
};
