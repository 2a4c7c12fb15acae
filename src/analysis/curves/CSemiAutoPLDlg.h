#pragma once
// The semi-automatic preparation-line tool (command 33370, empty template
// 357, no panel): the preparation line of a stump is clicked together from
// curvature-guided paths. Each left click fixes the path from the segment
// start to the click, stopping half a millimetre short of it so that the
// next segment joins smoothly; Shift + click takes the last segment back;
// while Ctrl is held the paths ignore the curvature. Ending the view's
// interaction (the right button) with the mouse within 0.2 mm of the first
// point closes the loop through a straight bridge laid onto the stump, and
// Enter clips the stump along the line into "Cap" and "Jaw" and stores the
// line as "Prepline", all in the undo step "Semiautomated Prepline".
//
// Opening (the dispatcher):
//   auto* tool = new CSemiAutoPLDlg;
//   tool->SetObjectList({stump});
//   tool->Create(CInteractionDlg::EmptyTemplate);
// The tool deletes itself when its window is destroyed (Enter in the closed
// state, or Escape, which leaves the document unchanged). While it runs the
// stump is drawn darker; its colour comes back when the tool ends.
//
// Lengths in millimetres; client pixels with y downward. User-interface
// thread only.

#include <cstdint>
#include <vector>

#include "analysis/curves/CORVACalcAStar.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CInteractionDlg.h"

class CORVAMeshGrid;

class CSemiAutoPLDlg : public CInteractionDlg {
public:
    // Drawing states.
    enum : int32_t {
        StateNoPoint = 0,
        StateDrawing = 2,   // the preview follows the mouse
        StateClicked = 3,   // a click has just added a segment, the left button is still down
        StateClosed = 5,
    };
    static constexpr int KeyEnter = 13;
    static constexpr int KeyControl = 17;
    static constexpr int KeyEscape = 27;
    // Status pane 1 guidance while drawing and once the loop is closed.
    static constexpr int DrawGuidanceString = 143;
    static constexpr const char* DrawGuidanceText =
        "LMB to pick, RMB to end, LMB+Shift to undo, Ctrl to ignore curvature, ESC to cancel";
    static constexpr int ClosedGuidanceString = 144;
    static constexpr const char* ClosedGuidanceText = "ENTER to proceed, ESC to cancel";
    // How far before each click a segment is committed, and the reach of the
    // feet on the stump (mm).
    static constexpr float CommitBeforeClick = 0.5f;
    static constexpr float OnStumpDistance = 0.5f;
    // The loop closes when the mouse point lies this near the first point (squared mm).
    static constexpr float CloseDistance2 = 0.04f;
    // Points of the line the stump is clipped with.
    static constexpr int ClipPoints = 200;

    CSemiAutoPLDlg();
    ~CSemiAutoPLDlg() override;

    // ---- the dialog ----
    // Takes the stump (the first object), prepares the path finder, the
    // stump's grid and adjacency, and darkens the stump. TRUE.
    bool OnInitDialog() override;
    void PostNcDestroy() override;
    // Enter and Escape are handled here (true) so that they never press a
    // default button; other keys false.
    bool PreTranslateKey(int virtualKey);

    // ---- the views' protocol ----
    void OnClick(int x, int y, int flags) override;
    // A left press is the tool's click.
    void OnLButtonDown(int x, int y, int flags) override;
    void OnLButtonUp(int x, int y, int flags) override;
    void OnMouseMove(int x, int y, int flags) override;
    // The right press ends the view's interaction mode, which calls OnEnd.
    void OnRButtonDown(int x, int y, int flags) override;
    void OnEnd(bool redraw) override;
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;
    void OnKeyUp(int virtualKey, int repeatCount, int keyFlags) override;
    bool IsTracking() override { return m_bPressed != 0; }
    void Draw() override;
    bool GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax) override;

    // ---- steps ----
    // The click without undo and repaint: the first point, or a segment
    // committed up to the stump point under (x, y). 0, or -1 when no front
    // face of the stump lies under the point.
    int AddPointAt(int x, int y);
    // The stump point under a client point: ray from depth 0.1 away from the
    // eye through the stump's grid; no hit or a back face gives false.
    bool PickStump(int x, int y, float point[3], int& triangle);
    // The foot point on the nearest stump triangle within 0.5 mm and that
    // triangle's index; -1 (foot unchanged) when none lies that near.
    int FootOnStump(const float point[3], float foot[3]);
    // The point `length` back from a polyline's end along it and the index of
    // the point where that segment starts; -1 when the polyline is not
    // longer than `length`.
    static int PointBackFromEnd(const CObjPtCloud& polyline, float length, float point[3], int& segmentStart);
    // Commits the preview up to the clicked point on its triangle.
    void CommitSegment(const float point[3], int triangle);
    // The path from the segment start to the mouse point, smoothed and
    // dropped onto the stump.
    void RecomputePreview();
    // The preview smoothing alone: a 3-point median, then five passes of a
    // 5-point mean limited to 0.1 mm in all.
    static void SmoothPreview(CObjPtCloud& preview);
    // Shift + click: the last committed segment taken back.
    void UndoSegment();
    // Appends the preview up to the first point near the start and the
    // bridge from there to the first point.
    void CloseLoop();
    // Enter in the closed state: clips the stump and ends the tool; in any
    // other state nothing happens.
    void FinishIfClosed();

    // ---- data ----
    int32_t m_nState = StateNoPoint;
    CObjTriMesh* m_pStump = nullptr;
    uint32_t m_nSavedColour = 0;
    uint8_t m_bPressed = 0;
    // 1: the paths use the curvature costs; 0 while Ctrl is held.
    uint8_t m_bUseCurvature = 1;
    // The committed part of the line and the live path to the mouse.
    CObjPtCloud m_PrepLine;
    CObjPtCloud m_Preview;
    float m_fSegmentStart[3] = {0.0f, 0.0f, 0.0f};
    float m_fMousePoint[3] = {0.0f, 0.0f, 0.0f};
    float m_fFirstPoint[3] = {0.0f, 0.0f, 0.0f};
    int32_t m_nSegmentStartTriangle = -1;
    int32_t m_nMouseTriangle = -1;
    // The prep line's point count and the segment start triangle before each
    // committed segment.
    std::vector<int32_t> m_UndoCounts;
    std::vector<int32_t> m_UndoTriangles;
    CORVACalcAStar m_PathFinder;

private:
    // The stump's grid with cells of 0.7 average edge lengths (null without triangles).
    CORVAMeshGrid* StumpGrid();
    // Every point onto its foot on the stump within 0.5 mm.
    void DropOntoStump(CObjPtCloud& curve);
    void MoveCursorToWorld(const float point[3]);
    void Repaint();
    void RedrawAllViews();
    void SetGuidance(int stringId, const char* english);
    void Finish();

    float m_fGridCell = 0.0f;
};
