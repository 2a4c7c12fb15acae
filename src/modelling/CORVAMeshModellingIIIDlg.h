#pragma once
// The third wax-layer modelling tool: a round brush held on a mesh adds
// material, removes it or smooths, working on the triangles themselves.
// While the left button is held a 10 ms timer moves the vertices under the
// brush along the brush normal (or smooths them) and lets the local remesher
// keep the brushed region's edges between 0.1 and 0.35. The result replaces
// the source in the document under its name with the status "Modelled"; the
// tool keeps one step of undo and redo ("<--", "-->"), the document one undo
// step. Window: template 495 "Alter Wax Layer".
//
//   auto* tool = new CORVAMeshModellingIIIDlg;
//   tool->m_pSourceMesh = mesh;          // required
//   tool->parentTool = owner;            // optional: hears the end (kind 0)
//   tool->m_nWaxAdjustment = 1;          // optional: radius 5, "Adjust Wax Layer"
//   tool->Create(CORVAMeshModellingIIIDlg::TemplateId);
//   tool->ShowWindow();
// OK keeps the result (vertices without triangles dropped); Cancel, closing
// or any other end brings the source back exactly. In wax-adjustment mode an
// OK after modelling has the document's tray wizard delete its objects of
// stage 3 and later. The tool deletes itself when its window is destroyed.
//
// The three radio buttons do what their captions say: "Add Material" raises,
// "Remove Material" lowers, "Smoothing" (checked at start) smooths.
//
// Lengths in millimetres. User-interface thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAPt.h"
#include "modelling/CORVAMeshModelling.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CInteractionDlg.h"

class CORVAMeshModellingIIIDlg : public CInteractionDlg {
public:
    static constexpr int TemplateId = 495;
    static constexpr int IdAddMaterial = 1033;
    static constexpr int IdRemoveMaterial = 1034;
    static constexpr int IdSmoothing = 1035;
    static constexpr int IdRadius = 1565;
    static constexpr int IdDepth = 1487;
    static constexpr int IdStepBack = 1301;
    static constexpr int IdStepForward = 1302;
    // The code the owner hears in OnChildToolEnded.
    static constexpr int ToolKind = 0;
    static constexpr int StrokeTimerMs = 10;
    static constexpr float MinRadius = 1.0f;
    static constexpr float MaxRadius = 10.0f;
    static constexpr int MaxDepth = 100;
    // The band the remesher keeps the brushed edges in.
    static constexpr float MinEdgeLength = 0.1f;
    static constexpr float MaxEdgeLength = 0.35f;
    static constexpr int BrushDiscPoints = 51;
    static constexpr int VirtualKeyShift = 16;

    CORVAMeshModellingIIIDlg();
    ~CORVAMeshModellingIIIDlg() override;

    // ---- the dialog ----
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnCommand(int id, int notifyCode) override;
    void PostNcDestroy() override;
    // A key pressed in the window: I toggles the information display; the
    // key never reaches the window's own handling (false).
    bool PreTranslateKeyDown(int virtualKey);
    void OnKillFocusRadius();
    void OnKillFocusDepth();
    void OnStepBack();
    void OnStepForward();
    // The stroke timer's tick.
    void OnTimer();

    // ---- the views' protocol ----
    void Draw() override;
    void OnMouseMove(int x, int y, int flags) override;
    void Reposition() override;
    void OnLButtonUp(int x, int y, int flags) override;
    void OnLButtonDown(int x, int y, int flags) override;
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;
    void OnKeyUp(int virtualKey, int repeatCount, int keyFlags) override;
    bool OnMouseWheel(int keyFlags, int delta, int x, int y) override;
    // The owner's answer; true without an owner.
    bool CanClose(bool closing) override;

    // The same under the tool's own names.
    void OnViewMouseMove(int x, int y, int flags);
    void RepositionInView();
    void OnViewLButtonUp(int x, int y, int flags);
    void OnViewLButtonDown(int x, int y, int flags);
    void OnViewKeyDown(int virtualKey);
    void OnViewKeyUp(int virtualKey);
    bool OnViewMouseWheel(int keyFlags, int delta);
    bool CanCloseDocument(bool closing);

    // ---- the brush and the steps ----
    // True when the brush appeared, moved or went away.
    bool PlaceBrush(int x, int y);
    // Weighs every vertex against the centre, keeps the part connected to
    // the triangle and returns the brush normal in `normal`.
    void ComputeBrush(int triangle, const float* centre, float* normal);
    void ReweightVertex(int vertex, const float* centre);
    void ClearBrush();
    void ModelStep();
    // `region` (when given): the triangles with a listed vertex, ascending.
    void DisplaceVertices(const std::vector<int32_t>& list, float amount, const float* direction,
                          const std::vector<int32_t>* region = nullptr);
    void EndStroke();
    void MarkFeatureVertices(CObjTriMesh& mesh);
    void DrawBrush();
    // The wheel's Shift branch for a given step, and a depth step.
    void ChangeRadius(float step);
    void ChangeDepth(int step);
    void StartStrokeTimer();
    void BuildBrushDisc();

    // What the mode buttons say now: 1 add, -1 remove, 0 smooth.
    int CurrentOperation() const;
    // Expires when the tool is deleted.
    std::weak_ptr<char> LifeToken() const { return m_pLifeToken; }

    // ---- data ----
    CObjTriMesh* m_pSourceMesh = nullptr;
    int32_t m_nWaxAdjustment = 0;
    float m_fRadius = -1.0f;
    int32_t m_nDepth = -1;
    int32_t m_nActive = -1;
    uint8_t m_bStroke = 0;
    uint8_t m_bModified = 0;
    uint8_t m_bAccepted = 0;
    int32_t m_nSavedNavigationMode = 0;
    int m_nStrokeTimer = 0;
    CObjTriMesh* m_pWorkingMesh = nullptr;
    CObjTriMesh m_History[2];
    CORVAMeshModelling m_HistoryRemesher[2];
    int32_t m_nHistorySlot = 0;
    CORVAMeshModelling m_Remesher;
    CObjPtCloud m_BrushDisc;
    // Centre, normal and (tag) the picked triangle, -1 with no brush placed.
    CORVAPt m_Brush;
    int32_t m_nLastX = 0, m_nLastY = 0;
    // Steps made (for the owner and the tests).
    int32_t m_nSteps = 0;

private:
    std::string GetText(int id, const char* english) const;
    void SetStatus(int id, const char* english, int pane = 0);
    void SetItemText(int id, const std::string& text);
    std::string GetItemText(int id) const;
    void EnableItem(int id, bool enable);
    int GetCheck(int id) const;
    void RedrawView();
    void RestoreNavigation();
    void StopStrokeTimer();
    void RestoreHistory(bool back);
    bool m_bInitialised = false;
    bool m_bInTick = false;
    std::shared_ptr<char> m_pLifeToken = std::make_shared<char>(0);
    // Of the brush placed last: the selected vertices and the flooded
    // triangles, ascending; of the step: the triangles of the selected vertices.
    std::vector<int32_t> m_vSelected;
    std::vector<int32_t> m_vFlooded;
    std::vector<int32_t> m_vRegion;
};
