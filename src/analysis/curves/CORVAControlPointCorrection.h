#pragma once
// Corrects a curve lying on a triangle mesh by dragging one of its control
// points over the surface in the main view. Only the stretch between the two
// neighbouring control points (the anchors) is rebuilt on each drag step: a
// smooth piece through the cursor is interpolated in the screen plane,
// projected along the viewing direction onto the mesh, checked for depth
// jumps and spliced into the curve. Every step restarts from the copy of the
// curve taken when the drag began, so steps never accumulate.
//
// Not a dialog: the curve tools own an editor and forward their events to it.
// Calling protocol of the tools:
//   Attach(curve, mesh, closed); SetCurve(curve, 1);
//   mouse move:  DragControlPoint; when non-zero, PickPoint(x, y, 1);
//   button down: when AddSelectedControlPoint() >= 0, BeginDrag();
//   button up:   when EndDrag() == 0, RebuildControlPoints() (or SetCurve(c, 1));
//   Delete key:  DeleteSelectedControlPoint(); draw pass: DrawControlPoints().
//
// Curve point tags: >= 0 marks a control point (its position in the list as of
// the last rebuild; only the sign is relied on), -1 an ordinary point.
// Coordinates x, y are client pixels of the main view (y downward); lengths in
// millimetres. The mesh's triangle grid must exist before the editor is used.
//
// Threads: user-interface thread only.

#include <cstdint>

#include "core/CORVABase.h"
#include "core/CORVAPt.h"
#include "objects/CObjPtCloud.h"

class CObjTriMesh;

class CORVAControlPointCorrection : public CORVABase {
public:
    CORVAControlPointCorrection();
    ~CORVAControlPointCorrection() override;
    CORVAControlPointCorrection(const CORVAControlPointCorrection&) = delete;
    CORVAControlPointCorrection& operator=(const CORVAControlPointCorrection&) = delete;

    // Stores the curve and the mesh (neither owned) and the closed flag; does
    // not build the control points.
    void Attach(CObjPtCloud* curve, CObjTriMesh* mesh, uint8_t closed);
    // Stores the curve and clears the selection; with rebuild = 1 rebuilds the
    // control-point list from the curve's tags.
    void SetCurve(CObjPtCloud* curve, uint8_t rebuild);
    // The rebuild on the stored curve (selection cleared).
    void RebuildControlPoints();

    // Hover selection: the new selection (a curve index) or -1. Redraws on a
    // change only when redraw is 1.
    int PickPoint(int x, int y, uint8_t redraw);
    // No selection; redraws when there was one, and only when redraw is 1.
    void ClearSelection(uint8_t redraw = 1);
    // -1 without a selection; otherwise makes the selected curve point a
    // control point (inserted in curve order) and returns 1.
    int AddSelectedControlPoint();
    // False without a selection or when it is no control point; otherwise the
    // point becomes ordinary (tag -1), the shape stays.
    bool DeleteSelectedControlPoint();

    // Starts dragging the selected control point (nothing when PrepareDrag
    // fails or a drag is under way); the view's navigation mode is held at 1
    // until EndDrag.
    void BeginDrag();
    // -1 when not dragging, else one drag step and 0 (also when the step could
    // not change the curve). The flags are not used. A step that changed the
    // curve asks the views for an overlay paint where the view draws the
    // curve apart from its kept frame (CORVAView::DrawsApart), else for an
    // immediate render.
    int DragControlPoint(int x, int y, int flags);
    // -1 when not dragging or when the drag changed nothing, 0 when it did.
    int EndDrag();
    // Markers of the control points; inside the view's draw pass.
    void DrawControlPoints();

    // Steps of the operations above, public for the tools' tests.

    // Casts the cursor ray (from depth 0.1 along the viewing direction) onto
    // the mesh. Renews m_fViewDirection and m_fRayOrigin; tolerance = squared
    // world length of a 10-pixel diagonal step. True on a front-facing hit.
    bool PickMeshPoint(int x, int y, float& tolerance, float* surfacePoint);
    // Index of the curve point nearest to `point` (the later of equal
    // distances), -1 for an empty curve; distance2 receives its squared distance.
    int FindNearestCurvePoint(const float* point, float& distance2) const;
    // 0 or -1: dragged control point, work copy, anchor records and anchors.
    int PrepareDrag();
    // From curve index `start` stepping toward the selected point, the first
    // visible curve point goes to m_PrevAnchor / m_NextAnchor (tag = its
    // index). -1 when the selected index is reached first.
    int FindPreviousAnchor(int start);
    int FindNextAnchor(int start);
    // Unit tangent in the screen plane at work-copy index i; false for a zero
    // difference of the neighbours.
    bool GetScreenTangent(int index, float* tangent);
    // The new piece through the anchors with the dragged anchor at the ray
    // origin, projected onto the mesh; -1 when it is empty.
    int BuildDragPiece(const float* surfacePoint, CObjPtCloud& piece);
    // Projects the screen-plane samples along the viewing direction onto the
    // mesh into `piece` (emptied first), dropping back faces and jumps.
    void ProjectPieceOntoMesh(const CObjPtCloud& samples, CObjPtCloud& piece);
    // Rebuilds a piece that crossed a silhouette by closest-point projection.
    void RepairZJump(CObjPtCloud& piece);
    // Rewrites the curve from the work copy with the piece between the anchors.
    void SplicePiece(const CObjPtCloud& piece, const float* surfacePoint);

    // Helpers offered to the tools; the editor itself does not call them.
    bool IsPointVisible(const float* point);
    // Logs the first depth jump above 0.5 mm along the polyline and returns true.
    bool HasZJump(const CObjPtCloud& polyline);
    // Nearest triangle of `mesh` within maxDistance: foot point and the
    // triangle's unit normal; false when none.
    bool ProjectPointToMesh(CObjTriMesh* mesh, const float* point, float maxDistance, float* foot, float* normal);

    uint8_t m_cDetached = 1;
    CObjTriMesh* m_pMesh = nullptr;
    // Copies of the control points in curve order; tag = curve index.
    CObjPtCloud m_ControlPoints;
    CObjPtCloud* m_pCurve = nullptr;
    // The curve as it was when the current drag began.
    CObjPtCloud m_WorkCopy;
    // 2 or 3 anchors of the drag: normal = unit tangent, tag 1 = imposed.
    CObjPtCloud m_Anchors;
    uint8_t m_cClosed = 0;
    int32_t m_nSelected = -1;
    // A control point within 1.5 mm of the picked curve point is taken.
    float m_fPickRadius2 = 2.25f;
    uint8_t m_cDragging = 0;
    uint8_t m_cModified = 0;
    int32_t m_nSavedNavigationMode = 0;
    int32_t m_nDragged = -1;
    int32_t m_nDraggedAnchor = 0;
    // Copies of the curve points chosen as anchors; tag = curve index.
    CORVAPt m_PrevAnchor;
    CORVAPt m_NextAnchor;
    // Unit vector from the eye into the scene, and the ray origin, of the last pick.
    float m_fViewDirection[3] = {0.0f, 0.0f, 0.0f};
    float m_fRayOrigin[3] = {0.0f, 0.0f, 0.0f};
    uint8_t m_cOnCurve = 0;
    uint8_t m_cZJump = 0;
};
