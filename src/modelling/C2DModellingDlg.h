#pragma once
// The tool dialog of 2D modelling (template 348): the user lays a cutting
// plane through the mesh by two left clicks ("Pick Plane"; the right button
// ends the pick), sees the section curves in that plane, and drags a point
// of a section curve with the right button within the plane; the area about
// it (R1 along the curve, R2 across the plane) follows with a transition of
// the given percent. "Select" makes the next right press only select the
// area, whose sizes the trackbars then set. The arrows step through the
// history; OK keeps the result (one undo step "2D Modelling"), Cancel,
// Escape and the document's close request bring the input back.
//
// Opening (the modelling parameter dialog's OK, through the opener that
// RegisterModellingDialogs installs):
//   auto* tool = new C2DModellingDlg;
//   tool->m_pInputMesh = &mesh;
//   tool->m_fMaxRadius = r; tool->m_fMaxMaterial = m;
//   tool->m_vBoundaries = boundaries;
//   tool->Create(C2DModellingDlg::TemplateId);
//   tool->ShowWindow();
// While the plane pick runs the tool owns the mouse (view mode 1); with a
// plane the view keeps its navigation (mode 4) and the tool claims the right
// drag, so Shift + right drag turns the view. The tool deletes itself when
// its window is gone.
//
// States: -1 constructed or gone, 0 no plane (or plane pick running), 1
// plane set, 2 between steps, 3 section point picked, 4 dragging (preview),
// 5 dragged (step pending).
//
// User-interface thread only.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "modelling/CModellingDlgBase.h"
#include "modelling/CORVA2DModelling.h"
#include "objects/CObjPtCloud.h"

class CObjTriMesh;

class C2DModellingDlg : public CModellingDlgBase {
public:
    static constexpr int TemplateId = 348;
    // Control ids of template 348.
    static constexpr int IdSelectionGroup = 1287;
    static constexpr int IdR1Label = 1288;
    static constexpr int IdR2Label = 1298;
    static constexpr int IdR1Slider = 1267;
    static constexpr int IdR2Slider = 1291;
    static constexpr int IdR1Edit = 1268;
    static constexpr int IdR2Edit = 1292;
    static constexpr int IdSelect = 1353;
    static constexpr int IdTransitionGroup = 1282;
    static constexpr int IdTransitionSlider = 1271;
    static constexpr int IdTransitionEdit = 1272;
    static constexpr int IdPercentLabel = 1283;
    static constexpr int IdHistoryBack = 1301;
    static constexpr int IdHistoryForward = 1302;
    static constexpr int IdPickPlane = 1303;
    static constexpr int IdOk = 1;
    static constexpr int IdCancel = 2;
    // Window depths of the plane points and of the view line's start.
    static constexpr double NearDepth = 0.01;
    static constexpr double LineDepth = 0.1;

    C2DModellingDlg();
    ~C2DModellingDlg() override;

    // ---- the dialog ----
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnCommand(int id, int notifyCode) override;
    void PostNcDestroy() override;
    void OnKillFocusTransition();
    void OnKillFocusR2();
    void OnKillFocusR1();
    void OnVScroll(int sliderId);
    void OnPickPlane();
    void OnHistoryForward();
    void OnHistoryBack();
    void OnSelect();

    // ---- the views' protocol ----
    // Left presses while the plane pick runs (the view is in mode 1) add
    // plane points; a right press ends the pick.
    void OnClick(int x, int y, int flags) override { AddPlanePoint(x, y, flags); }
    void OnLButtonDown(int x, int y, int flags) override;
    void OnRButtonDown(int x, int y, int flags) override;
    void OnMouseMove(int x, int y, int flags) override { TrackPlanePoint(x, y, flags); }
    void OnEnd(bool redraw) override { FinishPlanePick(redraw); }
    int ClaimedDragButtons() const override { return MouseKeyRight; }
    void OnDrag2Begin(int x, int y) override { BeginDrag(x, y, MouseKeyRight); }
    void OnDrag2Move(int x, int y, int) override { Drag(x, y); }
    void OnDrag2End(int x, int y) override { EndDrag(x, y); }
    // The working mesh whole (states 0 to 2) or without the area (states 3
    // to 5): what a drag and the transition leave as it is, so that their
    // steps paint only the area, the sections and the markers over the
    // views' kept frames.
    void DrawSteady() override;
    uint64_t GetSteadyDrawKey() const override;
    int64_t GetSteadyDrawTriangles() const override;
    void Draw() override { DrawOverlay(); }

    void AddPlanePoint(int x, int y, int flags);
    void TrackPlanePoint(int x, int y, int flags);
    void FinishPlanePick(bool redraw);
    void BeginDrag(int x, int y, int flags);
    void Drag(int x, int y);
    void EndDrag(int x, int y);
    void PickSelectionPoint(int x, int y);
    void DrawOverlay();

    // 0 with at least one section of the working mesh, else -1.
    int CutWithPlane();
    void UpdateSections();
    void CollectSectionCodes();
    void PickSectionPoint(int x, int y);
    void SelectArea();
    void ComputeDragTarget(int x, int y);
    void UpdateModelling();

    // ---- data ----
    CORVA2DModelling m_Core;
    CObjTriMesh* m_pInputMesh = nullptr;
    float m_fMaxRadius = 0.0f;
    float m_fMaxMaterial = 0.0f;
    std::vector<CObjTriMesh*> m_vBoundaries;
    CObjTriMesh* m_pWorkingMesh = nullptr;
    int m_nState = -1;
    CObjPtCloud m_PlanePoints;
    float m_fRubberBand[3] = {0.0f, 0.0f, 0.0f};
    float m_fPlanePoint[3] = {0.0f, 0.0f, 0.0f};
    float m_fPlaneNormal[3] = {1.0f, 0.0f, 0.0f};
    std::vector<CObjPtCloud*> m_vBoundarySections;
    std::vector<CObjPtCloud*> m_vWorkingSections;
    std::vector<int> m_vSectionCodes;
    int m_nPickedCurve = -1;
    int m_nPickedPointNumber = -1;
    float m_fPickedPoint[3] = {0.0f, 0.0f, 0.0f};
    int m_nStartCode = -1;
    float m_fDragTarget[3] = {0.0f, 0.0f, 0.0f};
    int m_nPressX = 0;
    int m_nPressY = 0;
    bool m_bNotDragging = true;
    bool m_bSelectionArmed = false;
    float m_fR1 = 0.0f;
    float m_fR2 = 0.0f;
    float m_fR2Max = 0.0f;
    int m_nTransition = 0;
    // Whether "<---" and "--->" were disabled when the plane pick started.
    int m_nBackWasDisabled = 1;
    int m_nForwardWasDisabled = 1;
    // The plane pick runs (from "Pick Plane" until FinishPlanePick).
    bool m_bPickingPlane = false;

private:
    void SetPrompt(const std::string& text);
    void RepaintNow();
    void CommitIfPending();
    void DeleteSections(std::vector<CObjPtCloud*>& sections);
    void CutMesh(CObjTriMesh& mesh, std::vector<CObjPtCloud*>& into);
    // The view line through a window position: its point at depth 0.1 and
    // the unit direction towards the eye.
    bool ViewLine(int x, int y, float* point, float* direction);
};
