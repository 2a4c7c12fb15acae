#pragma once
// The steps the two control-point editors (curves on meshes,
// CORVAControlPointCorrection, and curves in a plane,
// CORVAControlPointCorrection2) share: the control-point list kept beside the
// curve, picking the nearest curve point, inserting and removing control
// points, marking the piece of a drag and splicing it into the curve, and
// the markers.
//
// Curve point tags: >= 0 marks a control point (its position in the list as
// of the last rebuild), -1 an ordinary point. List entries are copies of the
// control points in curve order whose tag is their curve index.
//
// User-interface thread only (the markers draw into the current GL context).

#include <cstdint>

#include "core/CORVAMathCore.h"
#include "objects/CObjPtCloud.h"

class CORVAView;

namespace orvena::analysis {

// The list rebuilt from the curve's tags (emptied first; a null curve leaves
// it empty); the curve's control points renumbered in curve order.
void RebuildControlPointList(CObjPtCloud* curve, CObjPtCloud& list);
// Index of the curve point nearest to `point` (the later of equal distances),
// -1 for a null or empty curve; distance2 receives its squared distance.
int FindNearestCurvePoint(const CObjPtCloud* curve, const float* point, float& distance2);
// The curve point `selected` made a control point, inserted into the list in
// curve order. -1 for an index outside the curve, else 1 (also when it
// already is one).
int InsertControlPoint(CObjPtCloud* curve, CObjPtCloud& list, int selected);
// The control point `selected` made ordinary (tag -1) and taken off the list.
// False for an index outside the curve or an ordinary point.
bool RemoveControlPoint(CObjPtCloud* curve, CObjPtCloud& list, int selected);
// The list position of the control point at curve index `selected` (dragged)
// and of its neighbours (wrapping on closed curves, -1 past an open curve's
// end). False when `selected` is no listed point of the curve (dragged -1)
// or when it has no neighbour (a lone control point of an open curve).
bool FindDragNeighbours(const CObjPtCloud& list, int selected, int curveCount, bool closed, int& dragged, int& previous,
                        int& next);
// Unit tangent at work-copy index `index`: the difference of its neighbours
// (wrapping on closed curves, clamped on open ones) projected onto the plane
// (planePoint, planeNormal). False for an index outside the copy or a zero
// difference (the tangent is then zero).
bool GetProjectedTangent(const CObjPtCloud& work, int index, bool closed, const float* planePoint,
                         const float* planeNormal, float* tangent);
// The anchors of a drag's piece (emptied first), in the plane through the
// dragged point `dragPoint` with normal `planeNormal`: the feet of the
// neighbouring anchors (tag: curve index) in that plane, with the projected
// tangent at that index of the work copy imposed where there is one, and the
// dragged point between them, tangent to the direction from the previous foot
// to the next. A null neighbour (past an open curve's end) puts the dragged
// point first or last, with no tangent. Returns the dragged point's index.
int BuildDragAnchors(const CObjPtCloud& work, bool closed, const CORVAPt* previous, const CORVAPt* next,
                     const float* dragPoint, const float* planeNormal, CObjPtCloud& anchors);
// The piece's tags -1 and colours the new-point grey; the piece point nearest
// to `point` (first of equal distances) gets tag 1 when it is closer than 1.
// Returns whether it was (the dragged point lies on the curve).
bool MarkPieceNearest(CObjPtCloud& piece, const float* point);
// The curve rewritten from the work copy with the piece between the anchors
// (curve indices previous and next): on a closed curve from next round to
// previous, then the piece without its ends; on an open one the piece
// replaces the start when the first control point was dragged, the end when
// the last one (lastControl) was, else the stretch between the anchors.
void SpliceCurvePiece(const CObjPtCloud& work, const CObjPtCloud& piece, int previous, int next, int dragged,
                      int lastControl, bool closed, CObjPtCloud& curve);

// Draws spheres in the current colour as markers, with the GL colour as the
// material while they draw; the view's state is left as it was.
class ControlPointMarkers {
public:
    explicit ControlPointMarkers(CORVAView& view);
    ~ControlPointMarkers();
    ControlPointMarkers(const ControlPointMarkers&) = delete;
    ControlPointMarkers& operator=(const ControlPointMarkers&) = delete;

    void SetColour(float r, float g, float b);
    void Draw(const float* centre);
    // Blue markers of the list, green the selected curve point (not dragging)
    // or the dragged entry (dragging, when on the curve, in `draggedColour`).
    void DrawList(const CObjPtCloud& list, const CObjPtCloud* curve, int selected, bool dragging, int dragged,
                  bool onCurve, const float* draggedColour);

private:
    CORVAView& m_view;
    float m_fRadius;
};

}   // namespace orvena::analysis
