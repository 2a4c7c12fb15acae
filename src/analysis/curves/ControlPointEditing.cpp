/*
 * Keeps a list of control points in step with a curve and carries out the steps of dragging one of
 * them. The curve's point tags and the list's tags point at each other: a curve tag of 0 or more
 * marks a control point, a list tag is a curve index. For a drag, FindDragNeighbours gives list
 * positions, BuildDragAnchors lays the anchors in a plane, MarkPieceNearest tags the resulting
 * piece and SpliceCurvePiece writes it into the curve. Splicing shifts curve indices, so the list
 * has to be rebuilt from the tags before its indices are used again.
 */
#include "analysis/curves/ControlPointEditing.h"

#include <GL/gl.h>

#include <algorithm>

#include "core/CORVAPt.h"
#include "core/Vec3.h"
#include "objects/document/CORVAView.h"

using orvena::core::Dot3;
using orvena::core::Sub3;

namespace orvena::analysis {

namespace {

constexpr uint32_t kNewPointColour = CORVAPt::DefaultColour;
// A squared distance, compared directly with Distance2 so that no root is needed.
constexpr float kOnCurveDistance2 = 1.0f;
constexpr int kMarkerPixels = 7;

float Distance2(const float* a, const float* b)
{
    float d[3];
    Sub3(a, b, d);
    return Dot3(d, d);
}

}   // namespace

// Only the sign of a curve tag is read, so any value of 0 or more survives as a control point,
// including the 1 set by MarkPieceNearest. With control points at curve indices 0, 7 and 12, the
// list entries get tags 0, 7, 12 and the curve points get tags 0, 1, 2.
void RebuildControlPointList(CObjPtCloud* curve, CObjPtCloud& list)
{
    list.Clear();
    if (curve) {
        std::vector<CORVAPt>& points = curve->m_vPoints;
        for (size_t i = 0; i < points.size(); ++i) {
            if (points[i].tag < 0)
                continue;
            CORVAPt copy = points[i];
            copy.tag = static_cast<int32_t>(i);
            // Read before AddPoint, the count is the position the copy is about to take.
            points[i].tag = list.GetNumPoints();
            list.AddPoint(copy);
        }
    }
    list.ComputeBoundingBox();
}

int FindNearestCurvePoint(const CObjPtCloud* curve, const float* point, float& distance2)
{
    int best = -1;
    distance2 = 0.0f;
    if (!curve)
        return best;
    const std::vector<CORVAPt>& points = curve->m_vPoints;
    for (size_t i = 0; i < points.size(); ++i) {
        const float d2 = Distance2(&points[i].x, point);
        // The test on best accepts the first point whatever its distance, since distance2 starts
        // at 0 and would otherwise beat every real distance.
        if (best < 0 || d2 <= distance2) {
            best = static_cast<int>(i);
            distance2 = d2;
        }
    }
    return best;
}

// Only the new point's tag is set. Control points behind it keep the position they had until
// RebuildControlPointList renumbers them, which does no harm here because the curve tags are
// tested by sign alone.
int InsertControlPoint(CObjPtCloud* curve, CObjPtCloud& list, int selected)
{
    // A selection left over from a longer curve names no point any more.
    if (selected < 0 || !curve || selected >= curve->GetNumPoints())
        return -1;
    CORVAPt& point = curve->m_vPoints[static_cast<size_t>(selected)];
    if (point.tag >= 0)
        return 1;
    std::vector<CORVAPt>& entries = list.m_vPoints;
    // The first entry with a larger curve index marks the place that keeps the list in curve
    // order. With entries at 2, 9 and 20 and selected 12, the copy goes to position 2, before 20;
    // when no entry is larger it goes to the end.
    const auto at = std::find_if(entries.begin(), entries.end(),
                                 [selected](const CORVAPt& control) { return control.tag > selected; });
    const int position = static_cast<int>(at - entries.begin());
    CORVAPt copy = point;
    copy.tag = selected;
    entries.insert(at, copy);
    point.tag = position;
    return 1;
}

// The curve tag decides whether there is anything to remove. The list entry is looked up by curve
// index, not by the position in the curve tag, because earlier insertions or removals may have
// moved it.
bool RemoveControlPoint(CObjPtCloud* curve, CObjPtCloud& list, int selected)
{
    if (selected < 0 || !curve || selected >= curve->GetNumPoints())
        return false;
    CORVAPt& point = curve->m_vPoints[static_cast<size_t>(selected)];
    if (point.tag < 0)
        return false;
    std::vector<CORVAPt>& entries = list.m_vPoints;
    const auto at = std::find_if(entries.begin(), entries.end(),
                                 [selected](const CORVAPt& control) { return control.tag == selected; });
    // A control point that has no list entry is still made ordinary; erasing at end() would be
    // undefined.
    if (at != entries.end())
        entries.erase(at);
    point.tag = -1;
    return true;
}

// All three results are list positions, not curve indices; the tag of the entry at a position
// gives its curve index. In a list of four with position 0 dragged, next is 1, and previous is 3
// on a closed curve but -1 on an open one.
bool FindDragNeighbours(const CObjPtCloud& list, int selected, int curveCount, bool closed, int& dragged, int& previous,
                        int& next)
{
    dragged = previous = next = -1;
    const std::vector<CORVAPt>& entries = list.m_vPoints;
    const auto at = std::find_if(entries.begin(), entries.end(),
                                 [selected](const CORVAPt& control) { return control.tag == selected; });
    // The anchors are found from the selected index, which must therefore be
    // one of the curve's points.
    if (at == entries.end() || selected < 0 || selected >= curveCount)
        return false;
    const int n = list.GetNumPoints();
    const int k = static_cast<int>(at - entries.begin());
    dragged = k;
    previous = k - 1;
    next = k + 1;
    // Both end tests run, as a single entry is first and last at once; on an open curve it then
    // has no neighbour and the result is false, although dragged is already set.
    if (k == 0)
        previous = closed ? n - 1 : -1;
    if (k == n - 1)
        next = closed ? 0 : -1;
    return previous >= 0 || next >= 0;
}

bool GetProjectedTangent(const CObjPtCloud& work, int index, bool closed, const float* planePoint,
                         const float* planeNormal, float* tangent)
{
    const int count = work.GetNumPoints();
    if (index < 0 || index >= count)
        return false;
    int before = index - 1, after = index + 1;
    if (closed) {
        // Adding count first keeps the remainder from going negative: with 10 points and index 0,
        // before becomes 9 and not -1.
        before = (before + count) % count;
        after %= count;
    } else {
        // At an end of an open curve the point itself stands in for the missing neighbour, which
        // gives a one-sided difference.
        before = std::max(before, 0);
        after = std::min(after, count - 1);
    }
    const CORVAMathCore math;
    float a[3], b[3];
    math.ProjectPointOnPlane(&work.m_vPoints[static_cast<size_t>(before)].x, planePoint, planeNormal, a);
    math.ProjectPointOnPlane(&work.m_vPoints[static_cast<size_t>(after)].x, planePoint, planeNormal, b);
    Sub3(b, a, tangent);
    // A result of 0 from Normalize is taken to mean that the difference had a length to divide by.
    return math.Normalize(tangent[0], tangent[1], tangent[2]) == 0;
}

// The anchors are added in curve order, since the returned index relies on it: 1 when a previous
// anchor comes first, 0 when the dragged point does. The neighbours' tags must be indices into
// work, as they are passed on to GetProjectedTangent.
int BuildDragAnchors(const CObjPtCloud& work, bool closed, const CORVAPt* previous, const CORVAPt* next,
                     const float* dragPoint, const float* planeNormal, CObjPtCloud& anchors)
{
    anchors.Clear();
    const CORVAMathCore math;
    const auto addProjected = [&](const CORVAPt& anchor) {
        float foot[3], tangent[3];
        math.ProjectPointOnPlane(&anchor.x, dragPoint, planeNormal, foot);
        const bool imposed = GetProjectedTangent(work, anchor.tag, closed, dragPoint, planeNormal, tangent);
        // The second argument is 1 exactly when a tangent is handed over, so an anchor without a
        // usable tangent leaves the direction free.
        anchors.AddPoint(CORVAPt::At(foot, imposed ? 1 : 0, imposed ? tangent : nullptr));
    };
    if (!previous || !next) {
        if (previous)
            addProjected(*previous);
        anchors.AddPoint(CORVAPt::At(dragPoint, 0, nullptr));
        if (next)
            addProjected(*next);
        return previous ? 1 : 0;
    }
    float from[3], to[3], direction[3];
    math.ProjectPointOnPlane(&previous->x, dragPoint, planeNormal, from);
    math.ProjectPointOnPlane(&next->x, dragPoint, planeNormal, to);
    Sub3(to, from, direction);
    math.Normalize(direction[0], direction[1], direction[2]);
    addProjected(*previous);
    anchors.AddPoint(CORVAPt::At(dragPoint, 1, direction));
    addProjected(*next);
    return 1;
}

// Clears whatever tags and colours the piece came with, so that at most one of its points counts
// as a control point after splicing. An empty piece gives false.
bool MarkPieceNearest(CObjPtCloud& piece, const float* point)
{
    int nearest = -1;
    float best = 0.0f;
    std::vector<CORVAPt>& points = piece.m_vPoints;
    for (size_t i = 0; i < points.size(); ++i) {
        points[i].tag = -1;
        points[i].colour = kNewPointColour;
        const float d2 = Distance2(&points[i].x, point);
        if (nearest < 0 || d2 < best) {
            nearest = static_cast<int>(i);
            best = d2;
        }
    }
    // The bound is strict: a point 0.9 away (0.81 squared) is on the curve, one exactly 1 away is
    // not.
    const bool onCurve = nearest >= 0 && best < kOnCurveDistance2;
    if (onCurve)
        points[static_cast<size_t>(nearest)].tag = 1;
    return onCurve;
}

// previous and next are curve indices, while dragged and lastControl are list positions. The curve
// is cleared before anything is read, so work and piece must be objects other than curve. Where
// the work copy supplies an anchor, the piece's end at that anchor is left out to avoid a doubled
// point.
void SpliceCurvePiece(const CObjPtCloud& workCopy, const CObjPtCloud& piece, int previous, int next, int dragged,
                      int lastControl, bool closed, CObjPtCloud& curve)
{
    const std::vector<CORVAPt>& work = workCopy.m_vPoints;
    const std::vector<CORVAPt>& p = piece.m_vPoints;
    const int count = static_cast<int>(work.size());
    const int size = static_cast<int>(p.size());
    curve.Clear();
    auto addWork = [&curve, &work](int from, int to) {
        for (int i = from; i <= to; ++i)
            curve.AddPoint(work[static_cast<size_t>(i)]);
    };
    auto addPiece = [&curve, &p](int from, int to) {
        for (int i = from; i <= to; ++i)
            curve.AddPoint(p[static_cast<size_t>(i)]);
    };
    if (closed) {
        // With 10 points, next 6 and previous 2, this adds 6, 7, 8, 9, 0, 1, and the line after it
        // adds 2. The curve therefore starts at the old next anchor. Both indices must lie within
        // the work copy, because the walk ends only on meeting previous.
        for (int i = next; i != previous; i = (i + 1) % count)
            curve.AddPoint(work[static_cast<size_t>(i)]);
        curve.AddPoint(work[static_cast<size_t>(previous)]);
        addPiece(1, size - 2);
    } else if (dragged == 0) {
        // No anchor lies before the dragged point, so the piece keeps its first point and the work
        // points ahead of next are dropped; previous is not used.
        addPiece(0, size - 2);
        addWork(next, count - 1);
    } else if (dragged == lastControl) {
        // The mirror case: the piece keeps its last point, the work points after previous are
        // dropped and next is not used.
        addWork(0, previous);
        addPiece(1, size - 1);
    } else {
        addWork(0, previous);
        addPiece(1, size - 2);
        addWork(next, count - 1);
    }
    curve.ComputeBoundingBox();
}

// The radius is worked out once, so the markers suit the view's scale at construction. The
// attributes pushed here are popped by the destructor, so the object should live just as long as
// the drawing and nest properly with other pushes; copying is deleted because a copy would pop a
// second time.
ControlPointMarkers::ControlPointMarkers(CORVAView& view)
    : m_view(view), m_fRadius(view.PixelsToWorldLength(kMarkerPixels))
{
    // The view lights its spheres with the material it set up, which would
    // hide the marker colours.
    glPushAttrib(GL_CURRENT_BIT | GL_LIGHTING_BIT | GL_ENABLE_BIT);
    // The mode is chosen before enabling, because enabling at once copies the current colour into
    // the material properties the mode names.
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
}

ControlPointMarkers::~ControlPointMarkers() { glPopAttrib(); }

void ControlPointMarkers::SetColour(float r, float g, float b) { glColor3f(r, g, b); }

void ControlPointMarkers::Draw(const float* centre) { m_view.DrawSphere(centre, m_fRadius, true); }

// While not dragging, entries are matched by curve index (selected against the tag); while
// dragging, by list position (dragged against i). A dragged entry that is off the curve gets no
// marker at all.
void ControlPointMarkers::DrawList(const CObjPtCloud& list, const CObjPtCloud* curve, int selected, bool dragging,
                                   int dragged, bool onCurve, const float* draggedColour)
{
    const std::vector<CORVAPt>& entries = list.m_vPoints;
    SetColour(0.0f, 0.1f, 1.0f);
    if (!dragging) {
        for (const CORVAPt& control : entries)
            if (control.tag != selected)
                Draw(&control.x);
        // The selected point is drawn from the curve and not from the list, so it shows even when
        // it is an ordinary point.
        if (curve && selected >= 0 && selected < curve->GetNumPoints()) {
            SetColour(0.0f, 1.0f, 0.1f);
            Draw(&curve->m_vPoints[static_cast<size_t>(selected)].x);
        }
        return;
    }
    for (size_t i = 0; i < entries.size(); ++i)
        if (static_cast<int>(i) != dragged)
            Draw(&entries[i].x);
    if (onCurve && dragged >= 0 && dragged < static_cast<int>(entries.size())) {
        SetColour(draggedColour[0], draggedColour[1], draggedColour[2]);
        Draw(&entries[static_cast<size_t>(dragged)].x);
    }
}

}   // namespace orvena::analysis
