#pragma once
// Corrects an open or closed curve that lies in a plane by dragging one of its
// control points within that plane. The editor of curves on meshes
// (CORVAControlPointCorrection) with the surface taken away: the cursor ray is
// intersected with the plane, and the piece between the neighbouring control
// points is interpolated directly in the plane, so there is no visibility
// search, no projection onto a surface and no depth-jump check. Every drag step
// restarts from the copy of the curve taken when the drag began.
//
// Calling protocol of the tools:
//   SetCurve(curve, normal, closed); Attach(curve, normal) after each change;
//   mouse move:  DragControlPoint; when non-zero, PickPoint unless a button is held;
//   button down: when AddSelectedControlPoint() >= 0, BeginDrag();
//   button up:   when EndDrag() == 0, Attach(curve, normal);
//   Delete key:  DeleteSelectedControlPoint(); draw pass: DrawControlPoints().
//
// Curve point tags: >= 0 marks a control point, -1 an ordinary point.
// Coordinates x, y are client pixels of the main view (y downward); lengths in
// millimetres. Threads: user-interface thread only.

#include <cstdint>

#include "core/CORVABase.h"
#include "core/CORVAPt.h"
#include "objects/CObjPtCloud.h"

class CORVAControlPointCorrection2 : public CORVABase {
public:
    CORVAControlPointCorrection2();
    ~CORVAControlPointCorrection2() override;
    CORVAControlPointCorrection2(const CORVAControlPointCorrection2&) = delete;
    CORVAControlPointCorrection2& operator=(const CORVAControlPointCorrection2&) = delete;

    // Stores the closed flag, then does what Attach does.
    void SetCurve(CObjPtCloud* curve, const float* planeNormal, uint8_t closed);
    // Stores the curve (not owned) and the plane (its first point, the normal),
    // clears the selection and rebuilds the control points from the tags.
    void Attach(CObjPtCloud* curve, const float* planeNormal);

    // Hover selection; true when something is selected. Redraws on a change.
    bool PickPoint(int x, int y);
    // -1 without a selection; otherwise makes the selected curve point a
    // control point (inserted in curve order) and returns 1.
    int AddSelectedControlPoint();
    // The selected control point becomes ordinary (tag -1); the shape stays.
    void DeleteSelectedControlPoint();

    // Starts dragging the selected control point (nothing when PrepareDrag
    // fails or a drag is under way); navigation is held off until EndDrag.
    void BeginDrag();
    // -1 when not dragging, else one drag step and 0 (also when the step could
    // not change the curve).
    int DragControlPoint(int x, int y);
    // -1 when not dragging or when the drag changed nothing, 0 when it did.
    int EndDrag();
    // Markers of the control points; inside the view's draw pass.
    void DrawControlPoints();

    // Steps of the operations above, public for the tools' tests.

    // Intersects the cursor line (from depth 0.1 along the viewing direction)
    // with the plane into m_fPickPoint; tolerance = squared world length of a
    // 10-pixel diagonal step. False when the line runs parallel to the plane.
    bool PickPlanePoint(int x, int y, float& tolerance);
    // Index of the curve point nearest to `point` (the later of equal
    // distances), -1 for an empty curve; distance2 receives its squared distance.
    int FindNearestCurvePoint(const float* point, float& distance2) const;
    // 0 or -1: dragged control point, work copy, anchor records and anchors.
    int PrepareDrag();
    // Unit tangent in the plane at work-copy index i; false for a zero
    // difference of the neighbours.
    bool GetPlaneTangent(int index, float* tangent);
    // The new piece through the anchors with the dragged anchor at the pick
    // point; -1 when it is empty.
    int BuildDragPiece(CObjPtCloud& piece);
    // Rewrites the curve from the work copy with the piece between the anchors.
    void SplicePiece(const CObjPtCloud& piece);
    void RebuildControlPoints();

    // Copies of the control points in curve order; tag = curve index.
    CObjPtCloud m_ControlPoints;
    CObjPtCloud* m_pCurve = nullptr;
    // The curve as it was when the current drag began.
    CObjPtCloud m_WorkCopy;
    // 2 or 3 anchors of the drag: normal = unit tangent, tag 1 = imposed.
    CObjPtCloud m_Anchors;
    uint8_t m_cClosed = 0;
    int32_t m_nSelected = -1;
    // A control point within 1 mm of the picked curve point is taken.
    float m_fPickRadius2 = 1.0f;
    uint8_t m_cDragging = 0;
    uint8_t m_cModified = 0;
    int32_t m_nSavedNavigationMode = 0;
    int32_t m_nDragged = -1;
    int32_t m_nDraggedAnchor = 0;
    // Copies of the neighbouring control points' curve points; tag = curve index.
    CORVAPt m_PrevAnchor;
    CORVAPt m_NextAnchor;
    float m_fPickPoint[3] = {0.0f, 0.0f, 0.0f};
    uint8_t m_cOnCurve = 0;
    float m_fPlanePoint[3] = {0.0f, 0.0f, 0.0f};
    float m_fPlaneNormal[3] = {0.0f, 0.0f, 0.0f};
};
