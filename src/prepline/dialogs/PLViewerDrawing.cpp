/*
 * Immediate-mode drawing helpers for the slice viewers, plus the geometry they need. Points live
 * either in the detection frame or in a slice's own frame: ToSliceFrame applies a rotation and a
 * translation, ToDetectionFrame undoes them, and the cloud functions apply these point by point.
 * The drawing functions need a current GL context and change its state directly: most put point
 * size or line width back to a fixed value, but none restores the colour. Those that take clouds
 * to draw may also change their display settings, and a null cloud pointer is skipped.
 */
#include "prepline/dialogs/PLViewerDrawing.h"

#include <GL/gl.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "core/CORVAApp.h"
#include "core/CSharedData.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "prepline/dialogs/CPLViewerFrame.h"

namespace orvena::pldraw {

// The axis of the slice view, at x = z = 0, reaching 3 units past both ends of the range. The line
// width goes back to 1, not to its earlier value.
void AxisLineY(float base, float ymin, float ymax)
{
    glColor3f(0.0f, 0.5f, 0.0f);
    glLineWidth(base + 2.0f);
    glBegin(GL_LINE_STRIP);
    glVertex3f(0.0f, ymin - 3.0f, 0.0f);
    glVertex3f(0.0f, ymax + 3.0f, 0.0f);
    glEnd();
    glLineWidth(1.0f);
}

void AxisLineZ(float base, float zmin, float zmax)
{
    glColor3f(0.0f, 0.5f, 0.0f);
    glLineWidth(base + 2.0f);
    glBegin(GL_LINE_STRIP);
    glVertex3f(0.0f, 0.0f, zmin - 3.0f);
    glVertex3f(0.0f, 0.0f, zmax + 3.0f);
    glEnd();
    glLineWidth(1.0f);
}

void ObjectCloud(CObjPtCloud& cloud)
{
    cloud.SetDisplayMode(dispPoints);
    glColor3f(0.3f, 0.4f, 0.3f);
    cloud.Draw(1, 0);
}

// A viewer without a window draws neither item, because IsChecked then gives 0.
void SliceViewAxisAndObject(const CPLViewerFrame& frame, float base, float ymin, float ymax, CObjPtCloud& object)
{
    if (frame.IsChecked(CPLViewerFrame::IDC_AXIS))
        AxisLineY(base, ymin, ymax);
    if (frame.IsChecked(CPLViewerFrame::IDC_OBJECT))
        ObjectCloud(object);
}

// In the detection frame the axis runs along z, so its length comes from the z range of the
// object's box rather than from the slice's y range.
void AllSlicesAxisAndObject(const CPLViewerFrame& frame, float base, CObjPtCloud& object)
{
    if (frame.IsChecked(CPLViewerFrame::IDC_AXIS)) {
        float x0, x1, y0, y1, z0, z1;
        object.GetBoundingBox(x0, x1, y0, y1, z0, z1);
        AxisLineZ(base, z0, z1);
    }
    if (frame.IsChecked(CPLViewerFrame::IDC_OBJECT))
        ObjectCloud(object);
}

// The point size is set back to 1 afterwards, so a highlight does not stay with the cloud. The
// display mode does stay on points.
void RawCloud(CObjPtCloud* cloud, bool highlighted)
{
    if (!cloud)
        return;
    if (highlighted) {
        cloud->SetPointSize(2.0f);
        glColor3f(1.0f, 1.0f, 0.0f);
    } else {
        cloud->SetPointSize(1.0f);
        glColor3f(1.0f, 1.0f, 1.0f);
    }
    cloud->SetDisplayMode(dispPoints);
    cloud->Draw(1, 0);
    cloud->SetPointSize(1.0f);
}

// The connecting line is drawn first, then the points, then a larger marker on the first point
// that shows where the order begins. RawCloud leaves the cloud in point mode, so the polyline mode
// has to be set again on each call.
void SortedCloud(float base, CObjPtCloud* cloud, bool highlighted)
{
    if (!cloud)
        return;
    cloud->SetDisplayMode(dispPolyline);
    glColor3f(0.5f, 0.0f, 0.8f);
    cloud->Draw(1, 0);
    RawCloud(cloud, highlighted);
    if (cloud->GetNumPoints() > 0) {
        const CORVAPt& first = cloud->m_vPoints[0];
        glPointSize(base + 3.0f);
        glColor3f(0.7f, 0.3f, 1.0f);
        glBegin(GL_POINTS);
        glVertex3f(first.x, first.y, first.z);
        glEnd();
        glPointSize(base + 1.0f);
    }
}

// Uses the current colour, which the caller sets beforehand.
void MarkerPoint(float base, const CORVAPt& point)
{
    glPointSize(base + 3.0f);
    glBegin(GL_POINTS);
    glVertex3f(point.x, point.y, point.z);
    glEnd();
    glPointSize(base + 1.0f);
}

void UndercutPoints(float base, const CObjPtCloud& cloud, bool withDirections)
{
    const std::vector<CORVAPt>& points = cloud.m_vPoints;
    if (points.empty())
        return;
    glPointSize(base + 3.0f);
    glBegin(GL_POINTS);
    for (size_t i = 0; i < points.size(); ++i) {
        // Alternating colours by index keep neighbouring points apart to the eye; even indices get
        // the bright one.
        if (i % 2 == 0)
            glColor3f(1.0f, 0.0f, 1.0f);
        else
            glColor3f(0.6f, 0.0f, 0.3f);
        glVertex3f(points[i].x, points[i].y, points[i].z);
    }
    glEnd();
    glPointSize(base + 1.0f);
    if (!withDirections)
        return;
    glColor3f(1.0f, 0.5f, 0.0f);
    glBegin(GL_LINES);
    // Each line is as long as the stored direction: a point (1, 2, 0) with direction (0, 1, 0)
    // gives a line to (1, 3, 0). A zero direction gives a line without length.
    for (const CORVAPt& p : points) {
        glVertex3f(p.x, p.y, p.z);
        glVertex3f(p.x + p.nx, p.y + p.ny, p.z + p.nz);
    }
    glEnd();
}

void ClassPoints(float base, const CObjPtCloud* cloud, const std::vector<int>& classes, int code, const float colour[3])
{
    if (!cloud)
        return;
    glPointSize(base + 3.0f);
    glColor3fv(colour);
    glBegin(GL_POINTS);
    // Points and classes are matched by index, and the shorter list sets the limit, so a class
    // list that does not cover the cloud leaves the remaining points undrawn.
    const size_t n = std::min(cloud->m_vPoints.size(), classes.size());
    for (size_t i = 0; i < n; ++i)
        if (classes[i] == code)
            glVertex3f(cloud->m_vPoints[i].x, cloud->m_vPoints[i].y, cloud->m_vPoints[i].z);
    glEnd();
    glPointSize(base + 1.0f);
}

// Each box stands for three class codes, shown in a dark, a light and a full shade of one hue. No
// code occurs twice, so a point is drawn at most once per call. Every code is a separate pass over
// the cloud, up to nine in all.
void ClassBoxes(float base, const CObjPtCloud* cloud, const std::vector<int>& classes, bool class1, bool class2,
                bool class3)
{
    struct Code {
        int code;
        float colour[3];
    };
    static const Code codes3[3] = {{2, {0.0f, 0.0f, 0.5f}}, {5, {0.5f, 0.5f, 1.0f}}, {6, {0.0f, 0.0f, 1.0f}}};
    static const Code codes2[3] = {{3, {0.0f, 0.5f, 0.0f}}, {7, {0.5f, 1.0f, 0.5f}}, {8, {0.0f, 1.0f, 0.0f}}};
    static const Code codes1[3] = {{4, {0.5f, 0.0f, 0.0f}}, {9, {1.0f, 0.5f, 0.5f}}, {13, {1.0f, 0.0f, 0.0f}}};
    const std::pair<bool, const Code*> boxes[3] = {{class3, codes3}, {class2, codes2}, {class1, codes1}};
    for (const auto& [on, list] : boxes)
        if (on)
            for (int k = 0; k < 3; ++k)
                ClassPoints(base, cloud, classes, list[k].code, list[k].colour);
}

// Gives 1 with the colour filled in, 0 for a kind without a colour and -1 for kind 7, which is not
// to be drawn. `colour` is written only when the result is 1. Rows 0 and 7 of the table are
// fillers that keep the row number equal to the kind.
int TrackColour(int kind, float colour[3])
{
    static const float colours[9][3] = {
        {0, 0, 0},
        {1.0f, 0.25f, 0.25f},
        {0.25f, 1.0f, 0.25f},
        {0.75f, 1.0f, 0.75f},
        {0.25f, 0.25f, 1.0f},
        {1.0f, 1.0f, 0.5f},
        {1.0f, 0.5f, 1.0f},
        {0, 0, 0},
        {0.0f, 1.0f, 1.0f},
    };
    if (kind == 7)
        return -1;
    if (kind < 1 || kind > 8)
        return 0;
    for (int k = 0; k < 3; ++k)
        colour[k] = colours[kind][k];
    return 1;
}

void SharedTracks(CSharedData& shared)
{
    for (const std::unique_ptr<SharedTrackPart>& part : shared.m_vTrackParts) {
        auto* cloud = part ? dynamic_cast<CObjPtCloud*>(part->cloud.get()) : nullptr;
        if (!cloud)
            continue;
        cloud->SetPointSize(3.0f);
        cloud->SetDisplayMode(dispPolyline);
        float colour[3];
        const int known = TrackColour(part->kind, colour);
        if (known < 0)
            continue;
        // With result 0 the array is uninitialised and must not be read; such a track is drawn in
        // whatever colour is current.
        if (known > 0)
            glColor3fv(colour);
        if (part->kind == 8)
            cloud->m_cDrawFlags |= CObjPtCloud::drawClosed;
        cloud->Draw(1, 0);
    }
}

// A track starts at slice `first` and has one point per slice, running on past the last slice to
// slice 0. With 10 slices, first 8 and count 4 it covers slices 8, 9, 0 and 1: slice 1 passes as 8
// <= 11 < 12 and gives (10 + 1 - 8) % 10 = 3, while slice 2 fails on 12 < 12 and gives -1. A track
// longer than a full turn gives its first point on the slice.
int TrackPointIndex(int first, int count, int slices, int slice)
{
    if (slices <= 0 || count <= 0)
        return -1;
    // Widened so that sums such as first + count cannot overflow an int.
    const long long s = first, c = slice, k = count, n = slices;
    const bool passes = (s <= c && c < s + k) || (s <= c + n && c + n < s + k);
    if (!passes)
        return -1;
    const long long index = ((n + c - s) % n + n) % n;
    return index < k ? static_cast<int>(index) : -1;
}

// The part's id serves as the slice its track starts on. Only kinds 1 and 2 are marked, and their
// points are moved into the slice frame before drawing. The caller sets the colour.
void TrackPointsOnSlice(float base, const CSharedData& shared, int slices, int slice, const float rotation[9],
                        const float translation[3])
{
    for (const std::unique_ptr<SharedTrackPart>& part : shared.m_vTrackParts) {
        if (!part || (part->kind != 1 && part->kind != 2))
            continue;
        const auto* cloud = dynamic_cast<const CObjPtCloud*>(part->cloud.get());
        if (!cloud)
            continue;
        const int index = TrackPointIndex(part->id, cloud->GetNumPoints(), slices, slice);
        if (index < 0)
            continue;
        MarkerPoint(base, ToSliceFrame(cloud->m_vPoints[static_cast<size_t>(index)], rotation, translation));
    }
}

// Computes r * p + t with r stored row by row. Directions are rotated but not shifted. With rows
// (0, -1, 0), (1, 0, 0), (0, 0, 1) and t = (5, 0, 0), the point (1, 2, 3) becomes (3, 1, 3).
CORVAPt ToSliceFrame(const CORVAPt& p, const float r[9], const float t[3])
{
    // The copy carries over the point's other fields and leaves p intact, as all three rows need
    // its old coordinates.
    CORVAPt q = p;
    q.x = r[0] * p.x + r[1] * p.y + r[2] * p.z + t[0];
    q.y = r[3] * p.x + r[4] * p.y + r[5] * p.z + t[1];
    q.z = r[6] * p.x + r[7] * p.y + r[8] * p.z + t[2];
    q.nx = r[0] * p.nx + r[1] * p.ny + r[2] * p.nz;
    q.ny = r[3] * p.nx + r[4] * p.ny + r[5] * p.nz;
    q.nz = r[6] * p.nx + r[7] * p.ny + r[8] * p.nz;
    return q;
}

// Changes the points in place, so a second call with the same values moves them again. The box is
// recomputed because the old one no longer fits.
void MoveToSliceFrame(CObjPtCloud& cloud, const float rotation[9], const float translation[3])
{
    for (CORVAPt& p : cloud.m_vPoints)
        p = ToSliceFrame(p, rotation, translation);
    cloud.ComputeBoundingBox();
}

// Takes the translation off first, then multiplies by the transpose of r, which is its inverse
// only while r is a pure rotation. The example of ToSliceFrame runs back: (3, 1, 3) less (5, 0, 0)
// is (-2, 1, 3), which turns into (1, 2, 3).
CORVAPt ToDetectionFrame(const CORVAPt& q, const float r[9], const float t[3])
{
    CORVAPt p = q;
    const float dx = q.x - t[0], dy = q.y - t[1], dz = q.z - t[2];
    p.x = r[0] * dx + r[3] * dy + r[6] * dz;
    p.y = r[1] * dx + r[4] * dy + r[7] * dz;
    p.z = r[2] * dx + r[5] * dy + r[8] * dz;
    p.nx = r[0] * q.nx + r[3] * q.ny + r[6] * q.nz;
    p.ny = r[1] * q.nx + r[4] * q.ny + r[7] * q.nz;
    p.nz = r[2] * q.nx + r[5] * q.ny + r[8] * q.nz;
    return p;
}

// Codes are drawn in list order, so a code listed twice is drawn twice.
void ClassCodes(float base, const CObjPtCloud* cloud, const std::vector<int>& classes,
                const std::vector<ClassCode>& codes)
{
    for (const ClassCode& c : codes)
        ClassPoints(base, cloud, classes, c.code, c.colour);
}

void ClosedStrip(float base, const std::vector<CORVAPt>& points)
{
    glLineWidth(base + 3.0f);
    glBegin(GL_LINE_STRIP);
    for (const CORVAPt& p : points)
        glVertex3f(p.x, p.y, p.z);
    // Repeats the first point to close the strip; the check keeps front() off an empty list.
    if (!points.empty())
        glVertex3f(points.front().x, points.front().y, points.front().z);
    glEnd();
    glLineWidth(1.0f);
}

void DirectionLine(const CORVAPt& p)
{
    glBegin(GL_LINES);
    glVertex3f(p.x, p.y, p.z);
    glVertex3f(p.x + p.nx, p.y + p.ny, p.z + p.nz);
    glEnd();
}

// Leaves the source alone and gives the caller a new cloud with moved points and its own box;
// display settings are not carried over. Null gives null, but an empty cloud gives an empty one.
std::unique_ptr<CObjPtCloud> MovedCloud(const CObjPtCloud* cloud, const float rotation[9], const float translation[3])
{
    if (!cloud)
        return nullptr;
    auto moved = std::make_unique<CObjPtCloud>();
    moved->m_vPoints.reserve(cloud->m_vPoints.size());
    for (const CORVAPt& p : cloud->m_vPoints)
        moved->m_vPoints.push_back(ToSliceFrame(p, rotation, translation));
    moved->ComputeBoundingBox();
    return moved;
}

std::unique_ptr<CObjPtCloud> MovedBackCloud(const CObjPtCloud* cloud, const float rotation[9],
                                            const float translation[3])
{
    if (!cloud)
        return nullptr;
    auto moved = std::make_unique<CObjPtCloud>();
    moved->m_vPoints.reserve(cloud->m_vPoints.size());
    for (const CORVAPt& q : cloud->m_vPoints)
        moved->m_vPoints.push_back(ToDetectionFrame(q, rotation, translation));
    moved->ComputeBoundingBox();
    return moved;
}

std::unique_ptr<CObjPtCloud> CopiedCloud(const CObjPtCloud* cloud)
{
    if (!cloud)
        return nullptr;
    auto copy = std::make_unique<CObjPtCloud>();
    copy->m_vPoints = cloud->m_vPoints;
    copy->ComputeBoundingBox();
    return copy;
}

// `line` and `out` must be different clouds, because `out` is cleared before `line` is read. Three
// points become four, the last equal to the first, so an ordinary polyline shows the loop closed.
void MakeClosedLine(const CObjPtCloud& line, CObjPtCloud& out)
{
    out.Clear();
    out.m_vPoints = line.m_vPoints;
    if (!out.m_vPoints.empty())
        out.m_vPoints.push_back(out.m_vPoints.front());
    out.ComputeBoundingBox();
    out.SetPointSize(3.0f);
    out.SetDisplayMode(dispPolyline);
}

void YRangeOf(const std::vector<const CObjPtCloud*>& clouds, float& yMin, float& yMax)
{
    bool first = true;
    yMin = yMax = 0.0f;
    for (const CObjPtCloud* cloud : clouds) {
        if (!cloud)
            continue;
        float x0, x1, y0, y1, z0, z1;
        cloud->GetBoundingBox(x0, x1, y0, y1, z0, z1);
        // The first cloud sets the range, so the initial zeros do not widen it: 5 to 8 and 6 to 12
        // give 5 to 12. With no cloud at all, both limits stay 0.
        yMin = first ? y0 : std::min(yMin, y0);
        yMax = first ? y1 : std::max(yMax, y1);
        first = false;
    }
}

// Falls back to the current application when none is passed, and to 0 when there is none, which
// leaves only the fixed amounts the drawing functions add.
float BasePointSize(const CORVAApp* app)
{
    if (!app)
        app = CORVAApp::GetCurrent();
    return app ? app->m_fDefaultPtSize : 0.0f;
}

}   // namespace orvena::pldraw
