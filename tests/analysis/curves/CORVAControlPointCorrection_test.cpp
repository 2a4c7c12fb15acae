// The control-point editor of curves on meshes, driven in client pixels of a
// camera looking down -z onto plates: hover selection with and without the
// add-control-points flag, insertion and deletion of control points, drags of
// first, middle and last control points of open curves and of closed loops
// (only the stretch between the anchors changes, every step restarts from the
// copy of the curve), hidden neighbours handing over to the first visible
// point, depth jumps logged and repaired, and the marker colours.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "analysis/curves/CORVAControlPointCorrection.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/GLContext.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::RecordingView;
using orvena::test::ToolDocument;

// The camera: 24 mm across 480 pixels around the origin, 0.05 mm a pixel.
constexpr float kHalf = 12.0f;
constexpr int kPixels = 480;
constexpr float kMmPerPixel = 2.0f * kHalf / kPixels;
// Curves run just off the picked line y = 0 and off the plate's lattice.
constexpr float kCurveY = 0.013f;

int Px(float x) { return static_cast<int>(std::lround((x + kHalf) / kMmPerPixel)); }
int Py(float y) { return static_cast<int>(std::lround((kHalf - y) / kMmPerPixel)); }

// Counts the immediate repaints the editor asks for.
class CountingView : public RecordingView {
public:
    void RedrawNow() override { ++repaints; }
    int repaints = 0;
};

CORVAPt Point(float x, float y, float z, int tag = -1)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.nz = 1.0f;
    p.tag = tag;
    return p;
}

// Points from x0 to x1 every 0.1 mm at y = kCurveY on z = 0; the listed
// indices are control points.
CObjPtCloud Line(float x0, float x1, const std::vector<int>& controls)
{
    CObjPtCloud curve;
    const int count = static_cast<int>(std::lround((x1 - x0) / 0.1f)) + 1;
    for (int i = 0; i < count; ++i) {
        const bool control = std::find(controls.begin(), controls.end(), i) != controls.end();
        curve.AddPoint(Point(x0 + 0.1f * static_cast<float>(i), kCurveY, 0.0f, control ? 0 : -1));
    }
    curve.ComputeBoundingBox();
    return curve;
}

CObjPtCloud Circle(float radius, int count, const std::vector<int>& controls)
{
    CObjPtCloud curve;
    for (int i = 0; i < count; ++i) {
        const float a = 2.0f * 3.14159265f * static_cast<float>(i) / static_cast<float>(count);
        const bool control = std::find(controls.begin(), controls.end(), i) != controls.end();
        curve.AddPoint(Point(0.013f + radius * std::cos(a), 0.029f + radius * std::sin(a), 0.0f, control ? 0 : -1));
    }
    curve.ComputeBoundingBox();
    return curve;
}

// The plate the curves lie on: 20.3 mm square at z = 0, cells of about 0.5 mm.
CObjTriMesh Plate() { return orvena::test::MakeSquareGrid(40, 20.3f); }

// Both meshes in one (the second's vertices after the first's).
CObjTriMesh Joined(const CObjTriMesh& a, const CObjTriMesh& b)
{
    std::vector<std::array<float, 3>> points;
    std::vector<std::array<int, 3>> triangles;
    for (const CObjTriMesh* m : {&a, &b}) {
        const int offset = static_cast<int>(points.size());
        for (const CORVAPt& p : m->m_vPoints)
            points.push_back({p.x, p.y, p.z});
        for (const CORVAMeshTri& t : m->m_vTriangles)
            triangles.push_back({t.i0 + offset, t.i1 + offset, t.i2 + offset});
    }
    return orvena::test::MakeMeshOf(points, triangles);
}

CObjTriMesh Flipped(CObjTriMesh mesh)
{
    for (CORVAMeshTri& t : mesh.m_vTriangles)
        std::swap(t.i1, t.i2);
    mesh.UpdateNormals(false);
    return mesh;
}

bool SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

bool SamePoint(const CORVAPt& a, const CORVAPt& b)
{
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z) && SameBits(a.nx, b.nx) &&
           SameBits(a.ny, b.ny) && SameBits(a.nz, b.nz) && a.colour == b.colour && a.tag == b.tag;
}

// Whether points [from, from + n) of a equal points [at, at + n) of b bit for bit.
bool SameRun(const CObjPtCloud& a, int from, const CObjPtCloud& b, int at, int n)
{
    if (from < 0 || at < 0 || from + n > a.GetNumPoints() || at + n > b.GetNumPoints())
        return false;
    for (int i = 0; i < n; ++i)
        if (!SamePoint(a.m_vPoints[static_cast<size_t>(from + i)], b.m_vPoints[static_cast<size_t>(at + i)]))
            return false;
    return true;
}

bool SameCloud(const CObjPtCloud& a, const CObjPtCloud& b)
{
    return a.GetNumPoints() == b.GetNumPoints() && SameRun(a, 0, b, 0, a.GetNumPoints());
}

float Distance(const CORVAPt& p, float x, float y, float z) { return std::hypot(p.x - x, p.y - y, p.z - z); }

std::vector<int> ListTags(const CObjPtCloud& list)
{
    std::vector<int> tags;
    for (const CORVAPt& p : list.m_vPoints)
        tags.push_back(p.tag);
    return tags;
}

std::vector<int> ControlIndices(const CObjPtCloud& curve)
{
    std::vector<int> indices;
    for (size_t i = 0; i < curve.m_vPoints.size(); ++i)
        if (curve.m_vPoints[i].tag >= 0)
            indices.push_back(static_cast<int>(i));
    return indices;
}

class ControlPointCorrectionTest : public ::testing::Test {
protected:
    void SetUp() override { view.LookDownZ(0.0f, 0.0f, kHalf, kPixels, kPixels); }

    void Start(CObjTriMesh shape, CObjPtCloud line, uint8_t closed)
    {
        mesh = std::make_unique<CObjTriMesh>(std::move(shape));
        mesh->GetMeshGrid(3.0f * mesh->GetAverageEdgeLength());
        curve = std::move(line);
        editor = std::make_unique<CORVAControlPointCorrection>();
        editor->Attach(&curve, mesh.get(), closed);
        editor->SetCurve(&curve, 1);
        before = curve;
    }

    int Hover(float x, float y, uint8_t redraw = 1) { return editor->PickPoint(Px(x), Py(y), redraw); }

    // Button down over (x, y) as the tools handle it.
    bool Grab(float x, float y)
    {
        Hover(x, y);
        if (editor->AddSelectedControlPoint() >= 0)
            editor->BeginDrag();
        return editor->m_cDragging == 1;
    }

    int DragTo(float x, float y) { return editor->DragControlPoint(Px(x), Py(y), 0); }

    ToolDocument tool;
    CountingView view;
    CORVAAfxObject::ScopedOverride record{&tool.doc, &view, &tool.app};
    std::unique_ptr<CObjTriMesh> mesh;
    CObjPtCloud curve;
    // The curve as Start left it (control points renumbered).
    CObjPtCloud before;
    std::unique_ptr<CORVAControlPointCorrection> editor;
};

TEST_F(ControlPointCorrectionTest, ConstructionAndRebuildNumberControlPointsInCurveOrder)
{
    CORVAControlPointCorrection fresh;
    EXPECT_EQ(fresh.m_cDetached, 1);
    EXPECT_EQ(fresh.m_nSelected, -1);
    EXPECT_FLOAT_EQ(fresh.m_fPickRadius2, 2.25f);
    EXPECT_EQ(fresh.m_cDragging, 0);
    EXPECT_EQ(fresh.m_PrevAnchor.tag, 0);
    EXPECT_EQ(fresh.m_NextAnchor.tag, 0);

    CObjPtCloud line = Line(-1.0f, 1.0f, {});
    const int tags[] = {7, -1, 3, -1, -1, 9};
    for (int i = 0; i < 6; ++i)
        line.m_vPoints[static_cast<size_t>(i)].tag = tags[i];
    CObjTriMesh plate = Plate();
    fresh.Attach(&line, &plate, 0);
    EXPECT_EQ(fresh.m_cDetached, 0);
    EXPECT_EQ(fresh.m_ControlPoints.GetNumPoints(), 0);   // Attach builds nothing

    fresh.m_nSelected = 4;
    fresh.SetCurve(&line, 1);
    EXPECT_EQ(fresh.m_nSelected, -1);
    EXPECT_EQ(ListTags(fresh.m_ControlPoints), (std::vector<int>{0, 2, 5}));
    EXPECT_EQ(line.m_vPoints[0].tag, 0);
    EXPECT_EQ(line.m_vPoints[2].tag, 1);
    EXPECT_EQ(line.m_vPoints[5].tag, 2);
    EXPECT_FLOAT_EQ(fresh.m_ControlPoints.m_vPoints[1].x, line.m_vPoints[2].x);

    // Without the flag the list stays as it was.
    line.m_vPoints[1].tag = 0;
    fresh.SetCurve(&line, 0);
    EXPECT_EQ(ListTags(fresh.m_ControlPoints), (std::vector<int>{0, 2, 5}));
    fresh.RebuildControlPoints();
    EXPECT_EQ(ListTags(fresh.m_ControlPoints), (std::vector<int>{0, 1, 2, 5}));
}

TEST_F(ControlPointCorrectionTest, NearestCurvePointTakesTheLaterOfEqualDistances)
{
    CObjPtCloud line;
    for (float x : {0.0f, 1.0f, 2.0f, 1.0f, 3.0f})
        line.AddPoint(Point(x, 0.0f, 0.0f));
    CORVAControlPointCorrection fresh;
    fresh.Attach(&line, nullptr, 0);
    const float at[3] = {1.0f, 0.5f, 0.0f};
    float d2 = 0.0f;
    EXPECT_EQ(fresh.FindNearestCurvePoint(at, d2), 3);
    EXPECT_FLOAT_EQ(d2, 0.25f);
}

// Cursor positions along the line x = -6 .. 6 with control points at x = -6,
// -2, 2 and 6 (curve indices 0, 40, 80, 120); the pick tolerance is the
// 10-pixel diagonal, 0.71 mm.
TEST_F(ControlPointCorrectionTest, HoverSelectsByTheAddControlPointsFlag)
{
    struct Row {
        const char* what;
        uint8_t flag;
        float x, y;
        int expected;
    };
    const Row rows[] = {
        {"ordinary point, flag clear", 0, 0.0f, 0.0f, -1},
        {"ordinary point, flag set", 1, 0.0f, 0.0f, 60},
        {"1 mm from a control point, flag clear", 0, -1.0f, 0.0f, 40},
        {"1 mm from a control point, flag set", 1, -1.0f, 0.0f, 40},
        {"on a control point", 0, 2.0f, 0.0f, 80},
        {"beyond the tolerance beside the curve", 1, 0.0f, 1.0f, -1},
        {"off the mesh", 1, -11.0f, 0.0f, -1},
    };
    Start(Plate(), Line(-6.0f, 6.0f, {0, 40, 80, 120}), 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        tool.app.m_bControlPoints = row.flag;
        editor->m_nSelected = 120;
        EXPECT_EQ(Hover(row.x, row.y), row.expected);
        EXPECT_EQ(editor->m_nSelected, row.expected);
    }
}

TEST_F(ControlPointCorrectionTest, HoverRepaintsOnlyOnAChangeAndWhenAsked)
{
    Start(Plate(), Line(-6.0f, 6.0f, {0, 40, 80, 120}), 0);
    EXPECT_EQ(Hover(2.0f, 0.0f), 80);
    EXPECT_EQ(view.repaints, 1);
    EXPECT_EQ(Hover(2.05f, 0.0f), 80);   // same selection
    EXPECT_EQ(view.repaints, 1);
    EXPECT_EQ(Hover(-2.0f, 0.0f, 0), 40);
    EXPECT_EQ(view.repaints, 1);
    EXPECT_EQ(Hover(0.0f, 5.0f), -1);
    EXPECT_EQ(view.repaints, 2);
    EXPECT_EQ(Hover(0.0f, 5.0f), -1);
    EXPECT_EQ(view.repaints, 2);
    editor->ClearSelection();   // nothing selected: no repaint
    EXPECT_EQ(view.repaints, 2);
    Hover(2.0f, 0.0f);
    editor->ClearSelection();
    EXPECT_EQ(editor->m_nSelected, -1);
    EXPECT_EQ(view.repaints, 4);
}

TEST_F(ControlPointCorrectionTest, BackFacesAreNotPicked)
{
    tool.app.m_bControlPoints = 1;
    Start(Flipped(Plate()), Line(-6.0f, 6.0f, {0, 40, 80, 120}), 0);
    float tolerance = 0.0f, surface[3];
    EXPECT_FALSE(editor->PickMeshPoint(Px(2.0f), Py(0.0f), tolerance, surface));
    EXPECT_EQ(Hover(2.0f, 0.0f), -1);
    // The ray still ran: origin at window depth 0.1 (z = 80 here), looking down.
    EXPECT_NEAR(editor->m_fRayOrigin[0], 2.0f, 1e-4f);
    EXPECT_NEAR(editor->m_fRayOrigin[2], 80.0f, 1e-3f);
    EXPECT_FLOAT_EQ(editor->m_fViewDirection[2], -1.0f);
    EXPECT_NEAR(tolerance, 2.0f * 0.5f * 0.5f, 1e-4f);
}

TEST_F(ControlPointCorrectionTest, PressOnASelectedOrdinaryPointInsertsItInCurveOrderAndDrags)
{
    tool.app.m_bControlPoints = 1;
    Start(Plate(), Line(-6.0f, 6.0f, {0, 40, 80, 120}), 0);
    EXPECT_EQ(editor->AddSelectedControlPoint(), -1);   // nothing selected
    EXPECT_EQ(Hover(0.3f, 0.0f), 63);
    EXPECT_EQ(editor->AddSelectedControlPoint(), 1);
    EXPECT_EQ(ListTags(editor->m_ControlPoints), (std::vector<int>{0, 40, 63, 80, 120}));
    EXPECT_EQ(curve.m_vPoints[63].tag, 2);
    EXPECT_EQ(curve.m_vPoints[80].tag, 2);   // later entries keep their numbers
    EXPECT_EQ(curve.m_vPoints[120].tag, 3);
    EXPECT_EQ(editor->AddSelectedControlPoint(), 1);   // already one: unchanged
    EXPECT_EQ(editor->m_ControlPoints.GetNumPoints(), 5);

    editor->BeginDrag();
    EXPECT_EQ(editor->m_cDragging, 1);
    EXPECT_EQ(editor->m_nSelected, -1);
    EXPECT_EQ(editor->m_nDragged, 2);
    EXPECT_EQ(editor->m_PrevAnchor.tag, 40);
    EXPECT_EQ(editor->m_NextAnchor.tag, 80);
    EXPECT_EQ(editor->m_nDraggedAnchor, 1);
    ASSERT_EQ(editor->m_Anchors.GetNumPoints(), 3);
    EXPECT_EQ(view.GetNavigationMode(), CORVAView::NavNothing);
}

TEST_F(ControlPointCorrectionTest, DeletingAControlPointKeepsTheShape)
{
    Start(Plate(), Line(-6.0f, 6.0f, {0, 40, 80, 120}), 0);
    EXPECT_FALSE(editor->DeleteSelectedControlPoint());   // nothing selected
    tool.app.m_bControlPoints = 1;
    Hover(0.0f, 0.0f);
    EXPECT_FALSE(editor->DeleteSelectedControlPoint());   // an ordinary point
    EXPECT_EQ(editor->m_nSelected, 60);

    Hover(-2.0f, 0.0f);
    const int repaints = view.repaints;
    EXPECT_TRUE(editor->DeleteSelectedControlPoint());
    EXPECT_EQ(editor->m_nSelected, -1);
    EXPECT_EQ(view.repaints, repaints + 1);
    EXPECT_EQ(ListTags(editor->m_ControlPoints), (std::vector<int>{0, 80, 120}));
    EXPECT_EQ(curve.m_vPoints[40].tag, -1);
    ASSERT_EQ(curve.GetNumPoints(), before.GetNumPoints());
    for (int i = 0; i < curve.GetNumPoints(); ++i) {
        CORVAPt expected = before.m_vPoints[static_cast<size_t>(i)];
        if (i == 40)
            expected.tag = -1;
        EXPECT_TRUE(SamePoint(curve.m_vPoints[static_cast<size_t>(i)], expected)) << i;
    }
}

TEST_F(ControlPointCorrectionTest, LoneControlPointsCannotBeDragged)
{
    struct Row {
        const char* what;
        uint8_t closed;
    };
    for (const Row& row : {Row{"closed loop", 1}, Row{"open curve", 0}}) {
        SCOPED_TRACE(row.what);
        Start(Plate(), Circle(5.0f, 100, {25}), row.closed);
        view.SetNavigationMode(CORVAView::NavMove);
        EXPECT_EQ(Hover(0.0f, 5.0f), 25);
        EXPECT_EQ(editor->AddSelectedControlPoint(), 1);
        editor->BeginDrag();
        EXPECT_EQ(editor->m_cDragging, 0);
        EXPECT_EQ(editor->m_nSelected, 25);   // hover picking goes on
        EXPECT_EQ(view.GetNavigationMode(), CORVAView::NavMove);
        EXPECT_EQ(editor->DragControlPoint(Px(0.0f), Py(6.0f), 0), -1);
        EXPECT_EQ(editor->EndDrag(), -1);
        EXPECT_TRUE(SameCloud(curve, before));
    }
}

TEST_F(ControlPointCorrectionTest, DragStepReplacesOnlyTheStretchBetweenTheAnchors)
{
    Start(Plate(), Line(-6.0f, 6.0f, {0, 40, 80, 120}), 0);
    ASSERT_TRUE(Grab(2.0f, 0.0f));
    EXPECT_EQ(editor->m_nDragged, 2);
    EXPECT_EQ(editor->m_PrevAnchor.tag, 40);
    EXPECT_EQ(editor->m_NextAnchor.tag, 120);

    EXPECT_EQ(DragTo(2.0f, 2.0f), 0);
    const CObjPtCloud first = curve;
    EXPECT_EQ(editor->m_cModified, 1);
    EXPECT_EQ(editor->m_cOnCurve, 1);
    EXPECT_EQ(editor->m_cZJump, 0);
    // Outside the anchors nothing moved, bit for bit; the anchors themselves stay.
    EXPECT_TRUE(SameRun(curve, 0, before, 0, 41));
    EXPECT_TRUE(SamePoint(curve.m_vPoints.back(), before.m_vPoints.back()));
    // The new stretch lies on the plate, densely, through the cursor.
    const std::vector<int> controls = ControlIndices(curve);
    ASSERT_EQ(controls.size(), 4u);
    EXPECT_EQ(controls[0], 0);
    EXPECT_EQ(controls[1], 40);
    EXPECT_EQ(controls[3], curve.GetNumPoints() - 1);
    const CORVAPt& dragged = curve.m_vPoints[static_cast<size_t>(controls[2])];
    EXPECT_EQ(dragged.tag, 1);
    EXPECT_LT(Distance(dragged, 2.0f, 2.0f, 0.0f), 0.1f);
    for (int i = 41; i + 1 < curve.GetNumPoints(); ++i) {
        const CORVAPt& p = curve.m_vPoints[static_cast<size_t>(i)];
        EXPECT_NEAR(p.z, 0.0f, 1e-5f);
        EXPECT_EQ(p.colour, 0x00D0D0C0u);
        EXPECT_LT(Distance(p, curve.m_vPoints[static_cast<size_t>(i - 1)].x,
                           curve.m_vPoints[static_cast<size_t>(i - 1)].y, 0.0f),
                  0.15f);
    }
    const CORVAPt& entry = editor->m_ControlPoints.m_vPoints[2];
    EXPECT_NEAR(entry.x, 2.0f, 1e-4f);
    EXPECT_NEAR(entry.y, 2.0f, 1e-4f);

    // Each step restarts from the copy taken at the press.
    DragTo(-1.0f, -3.0f);
    EXPECT_FALSE(SameCloud(curve, first));
    DragTo(2.0f, 2.0f);
    EXPECT_TRUE(SameCloud(curve, first));
    EXPECT_TRUE(SameCloud(editor->m_WorkCopy, before));

    EXPECT_EQ(editor->EndDrag(), 0);
    editor->RebuildControlPoints();
    EXPECT_EQ(editor->m_ControlPoints.GetNumPoints(), 4);
}

// Dragging the first control point moves the curve's start, the last one its end.
TEST_F(ControlPointCorrectionTest, DraggingTheEndsOfAnOpenCurve)
{
    struct Row {
        const char* what;
        float grabX;
        float toX, toY;
        bool start;   // the start moves, else the end
    };
    const Row rows[] = {{"first control point", -6.0f, -7.0f, 1.5f, true},
                        {"last control point", 6.0f, 7.5f, -1.0f, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Start(Plate(), Line(-6.0f, 6.0f, {0, 40, 80, 120}), 0);
        ASSERT_TRUE(Grab(row.grabX, 0.0f));
        EXPECT_EQ(editor->m_nDraggedAnchor, row.start ? 0 : 1);
        ASSERT_EQ(editor->m_Anchors.GetNumPoints(), 2);
        EXPECT_EQ(editor->m_Anchors.m_vPoints[static_cast<size_t>(editor->m_nDraggedAnchor)].tag, 0);
        EXPECT_EQ(DragTo(row.toX, row.toY), 0);
        EXPECT_EQ(editor->m_cOnCurve, 1);
        const int n = curve.GetNumPoints();
        if (row.start) {
            EXPECT_EQ(editor->m_NextAnchor.tag, 40);
            EXPECT_LT(Distance(curve.m_vPoints.front(), row.toX, row.toY, 0.0f), 1e-3f);
            EXPECT_EQ(curve.m_vPoints.front().tag, 1);
            EXPECT_TRUE(SameRun(curve, n - 81, before, 40, 81));
        } else {
            EXPECT_EQ(editor->m_PrevAnchor.tag, 80);
            EXPECT_LT(Distance(curve.m_vPoints.back(), row.toX, row.toY, 0.0f), 1e-3f);
            EXPECT_EQ(curve.m_vPoints.back().tag, 1);
            EXPECT_TRUE(SameRun(curve, 0, before, 0, 81));
        }
        EXPECT_EQ(editor->EndDrag(), 0);
    }
}

TEST_F(ControlPointCorrectionTest, DraggingOnAClosedLoopRestartsTheLoopAtTheNextAnchor)
{
    Start(Plate(), Circle(5.0f, 100, {0, 25, 50, 75}), 1);
    ASSERT_TRUE(Grab(0.0f, 5.0f));
    EXPECT_EQ(editor->m_PrevAnchor.tag, 0);
    EXPECT_EQ(editor->m_NextAnchor.tag, 50);
    DragTo(0.0f, 6.5f);
    // Points 50 .. 99 and 0 of the old loop, unchanged, then the new stretch.
    EXPECT_TRUE(SameRun(curve, 0, before, 50, 50));
    EXPECT_TRUE(SameRun(curve, 50, before, 0, 1));
    const std::vector<int> controls = ControlIndices(curve);
    ASSERT_EQ(controls.size(), 4u);
    EXPECT_EQ(controls[0], 0);    // old 50
    EXPECT_EQ(controls[1], 25);   // old 75
    EXPECT_EQ(controls[2], 50);   // old 0
    EXPECT_LT(Distance(curve.m_vPoints[static_cast<size_t>(controls[3])], 0.0f, 6.5f, 0.0f), 0.1f);
    // The new stretch bends out through the cursor and closes on old point 50.
    float top = 0.0f;
    for (int i = 51; i < curve.GetNumPoints(); ++i)
        top = std::max(top, curve.m_vPoints[static_cast<size_t>(i)].y);
    EXPECT_NEAR(top, 6.5f, 0.1f);
    EXPECT_LT(Distance(curve.m_vPoints.back(), before.m_vPoints[50].x, before.m_vPoints[50].y, 0.0f), 0.15f);
    EXPECT_EQ(editor->EndDrag(), 0);
}

// With two control points both neighbours of the dragged one are the other:
// the whole loop is rebuilt from it through the cursor and back to it.
TEST_F(ControlPointCorrectionTest, LoopWithTwoControlPointsIsRebuiltThroughTheOther)
{
    Start(Plate(), Circle(5.0f, 100, {25, 75}), 1);
    ASSERT_TRUE(Grab(0.0f, 5.0f));
    EXPECT_EQ(editor->m_PrevAnchor.tag, 75);
    EXPECT_EQ(editor->m_NextAnchor.tag, 75);
    DragTo(0.0f, 6.5f);
    ASSERT_GT(curve.GetNumPoints(), 100);
    EXPECT_TRUE(SamePoint(curve.m_vPoints[0], before.m_vPoints[75]));
    EXPECT_EQ(ControlIndices(curve).size(), 2u);
    float top = 0.0f;
    for (const CORVAPt& p : curve.m_vPoints) {
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        EXPECT_NEAR(p.z, 0.0f, 1e-5f);
        top = std::max(top, p.y);
    }
    EXPECT_NEAR(top, 6.5f, 0.1f);
    EXPECT_LT(Distance(curve.m_vPoints.back(), before.m_vPoints[75].x, before.m_vPoints[75].y, 0.0f), 0.15f);
    EXPECT_EQ(editor->EndDrag(), 0);
}

// Screen tangents on a loop of the first five points below and on the open
// curve of all eight; points 5 and 7 differ only in depth.
TEST_F(ControlPointCorrectionTest, ScreenTangentWrapsOnLoopsAndClampsOnOpenCurves)
{
    struct Row {
        uint8_t closed;
        int index;
        bool found;
        float tx, ty;
    };
    const float r = 0.70710677f;
    const Row rows[] = {
        {1, 0, true, 0.0f, -1.0f},              // from point 4 to point 1
        {0, 0, true, 0.0f, -1.0f},              // from point 0 itself to point 1
        {1, 4, true, -r, -r},                   // from point 3 to point 0
        {0, 7, true, -r, -r},                   // from point 6 to point 7 itself
        {0, 2, true, 0.4472136f, 0.8944272f},   // from point 1 to point 3
        {0, 6, false, 0.0f, 0.0f},              // points 5 and 7 lie on one view ray
    };
    Start(Plate(), Line(-6.0f, 0.0f, {0, 60}), 0);
    float tolerance, surface[3];
    ASSERT_TRUE(editor->PickMeshPoint(Px(0.0f), Py(0.0f), tolerance, surface));
    const float corners[][3] = {{0, 0, 0}, {0, -1, 0}, {1, -1, 0}, {1, 1, 0},
                                {0, 1, 0}, {3, 3, 0},  {4, 4, 0},  {3, 3, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        editor->m_WorkCopy.Clear();
        for (int i = 0; i < (row.closed ? 5 : 8); ++i)
            editor->m_WorkCopy.AddPoint(Point(corners[i][0], corners[i][1], corners[i][2]));
        editor->m_cClosed = row.closed;
        float tangent[3] = {9.0f, 9.0f, 9.0f};
        ASSERT_EQ(editor->GetScreenTangent(row.index, tangent), row.found);
        if (row.found) {
            EXPECT_NEAR(tangent[0], row.tx, 1e-6f);
            EXPECT_NEAR(tangent[1], row.ty, 1e-6f);
            EXPECT_NEAR(tangent[2], 0.0f, 1e-6f);
        }
    }
}

// A box floating 3 mm above the plate hides part of the curve from the view.
TEST_F(ControlPointCorrectionTest, HiddenPreviousNeighbourHandsOverToTheFirstVisiblePoint)
{
    struct Row {
        const char* what;
        float boxX0, boxX1;
        int anchor;   // curve index of the previous anchor, -1 = no drag
    };
    const Row rows[] = {
        {"all visible", 8.0f, 9.0f, 40},
        {"control point and five after it hidden", -2.6f, -1.45f, 46},
        {"everything up to the dragged point hidden", -2.6f, 1.95f, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Start(Joined(Plate(), orvena::test::MakeBox(row.boxX0, -1.0f, 3.0f, row.boxX1, 1.0f, 4.0f)),
              Line(-6.0f, 6.0f, {0, 40, 80, 120}), 0);
        EXPECT_EQ(Hover(2.0f, 0.0f), 80);
        const bool dragging = Grab(2.0f, 0.0f);
        if (row.anchor < 0) {
            EXPECT_FALSE(dragging);
            EXPECT_EQ(editor->m_nSelected, 80);
            continue;
        }
        ASSERT_TRUE(dragging);
        EXPECT_EQ(editor->m_PrevAnchor.tag, row.anchor);
        EXPECT_TRUE(SamePoint(editor->m_PrevAnchor, [&] {
            CORVAPt p = before.m_vPoints[static_cast<size_t>(row.anchor)];
            p.tag = row.anchor;
            return p;
        }()));
        DragTo(2.0f, 2.0f);
        // The hidden stretch stays as it was, the new one starts after the anchor.
        EXPECT_TRUE(SameRun(curve, 0, before, 0, row.anchor + 1));
        EXPECT_FALSE(SameRun(curve, row.anchor + 1, before, row.anchor + 1, 1));
        EXPECT_EQ(editor->EndDrag(), 0);
    }
}

// A 2 mm step (a box on the plate from x = 1.05): the projection along the
// view runs up its wall in one jump.
TEST_F(ControlPointCorrectionTest, DepthJumpIsLoggedAndRepairedByClosestPoints)
{
    tool.CaptureLog();
    Start(Joined(Plate(), orvena::test::MakeBox(1.05f, -3.0f, -1.0f, 4.0f, 3.0f, 2.0f)), Line(-6.0f, 0.0f, {0, 30, 60}),
          0);
    ASSERT_TRUE(Grab(0.0f, 0.0f));
    DragTo(2.5f, 0.5f);
    EXPECT_EQ(editor->m_cZJump, 1);
    EXPECT_EQ(editor->m_cOnCurve, 1);
    std::smatch m;
    const std::string log = tool.LogText();
    ASSERT_TRUE(std::regex_search(log, m, std::regex("Z-Jump of 2\\.0000 mm between (\\d+) and (\\d+)\n"))) << log;
    EXPECT_EQ(std::stoi(m[2]), std::stoi(m[1]) + 1);

    // The repaired stretch climbs the wall in small steps and stays on the mesh.
    const CORVAMeshGrid* grid = mesh->m_pMeshGrid.get();
    for (int i = 31; i < curve.GetNumPoints(); ++i) {
        const CORVAPt& p = curve.m_vPoints[static_cast<size_t>(i)];
        const CORVAPt& q = curve.m_vPoints[static_cast<size_t>(i - 1)];
        EXPECT_LT(Distance(p, q.x, q.y, q.z), 0.2f) << i;
        float s, t, d;
        int location;
        ASSERT_NE(grid->FindNearestTriangle(&p.x, 1.0f, s, t, d, location, false), nullptr);
        // Resampling cuts the corners at the foot and the top of the wall.
        EXPECT_LT(d, 0.05f) << i;
    }
    EXPECT_LT(Distance(curve.m_vPoints.back(), 2.5f, 0.5f, 2.0f), 0.15f);
    EXPECT_TRUE(SameRun(curve, 0, before, 0, 31));

    // Back on the plate there is no jump.
    const size_t logged = tool.LogText().size();
    DragTo(-1.0f, 1.0f);
    EXPECT_EQ(editor->m_cZJump, 0);
    EXPECT_EQ(tool.LogText().find("Z-Jump", logged), std::string::npos);
    EXPECT_EQ(editor->EndDrag(), 0);
}

TEST_F(ControlPointCorrectionTest, HasZJumpChecksAGivenPolyline)
{
    tool.CaptureLog();
    Start(Plate(), Line(-6.0f, 0.0f, {0, 30, 60}), 0);
    float tolerance, surface[3];
    ASSERT_TRUE(editor->PickMeshPoint(Px(0.0f), Py(0.0f), tolerance, surface));
    CObjPtCloud steps;
    for (float z : {0.0f, 0.2f, 0.6f, 1.5f, 3.0f})
        steps.AddPoint(Point(0.0f, 0.0f, z));
    EXPECT_TRUE(editor->HasZJump(steps));
    EXPECT_NE(tool.LogText().find("Z-Jump of 0.9000 mm between 2 and 3\n"), std::string::npos) << tool.LogText();
    EXPECT_FALSE(editor->HasZJump(before));

    float foot[3], normal[3];
    const float above[3] = {1.2f, 0.7f, 0.4f};
    ASSERT_TRUE(editor->ProjectPointToMesh(mesh.get(), above, 0.5f, foot, normal));
    EXPECT_NEAR(foot[0], 1.2f, 1e-5f);
    EXPECT_NEAR(foot[1], 0.7f, 1e-5f);
    EXPECT_NEAR(foot[2], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(normal[2], 1.0f);
    EXPECT_FALSE(editor->ProjectPointToMesh(mesh.get(), above, 0.3f, foot, normal));

    EXPECT_TRUE(editor->IsPointVisible(&before.m_vPoints[10].x));
    const float below[3] = {1.0f, 0.0f, -0.5f};
    EXPECT_FALSE(editor->IsPointVisible(below));
}

// A tower 20 mm high: the samples on its top are farther from the plate than
// the jump gate allows, so the piece ends at its foot, away from the cursor.
TEST_F(ControlPointCorrectionTest, PieceWithoutAPointNearTheCursorHidesTheDraggedMarker)
{
    Start(Joined(Plate(), orvena::test::MakeBox(1.03f, -1.0f, -1.0f, 3.0f, 1.0f, 20.0f)),
          Line(-6.0f, 0.0f, {0, 30, 60}), 0);
    ASSERT_TRUE(Grab(0.0f, 0.0f));
    DragTo(2.0f, 0.0f);
    EXPECT_EQ(editor->m_cOnCurve, 0);
    EXPECT_EQ(editor->m_cZJump, 0);
    EXPECT_EQ(editor->m_cModified, 1);
    EXPECT_EQ(ControlIndices(curve), (std::vector<int>{0, 30}));
    EXPECT_LT(curve.m_vPoints.back().x, 1.03f);
    for (const CORVAPt& p : curve.m_vPoints)
        EXPECT_NEAR(p.z, 0.0f, 1e-5f);
    EXPECT_NEAR(editor->m_ControlPoints.m_vPoints[2].z, 20.0f, 1e-4f);
    EXPECT_EQ(editor->EndDrag(), 0);
}

// Samples over a 7 mm tower after one on the plate: each rejected jump widens
// the gate by 0.3 mm (6, 6.3, 6.6, 6.9, 7.2), so the fifth is taken.
TEST_F(ControlPointCorrectionTest, JumpGateWidensWithEveryRejectedSample)
{
    struct Row {
        int towerSamples;
        int kept;
    };
    const Row rows[] = {{1, 1}, {4, 1}, {5, 2}, {7, 4}};
    Start(Joined(Plate(), orvena::test::MakeBox(1.03f, -1.0f, -1.0f, 3.0f, 1.0f, 7.0f)), Line(-6.0f, 0.0f, {0, 60}), 0);
    float tolerance, surface[3];
    ASSERT_TRUE(editor->PickMeshPoint(Px(0.0f), Py(0.0f), tolerance, surface));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.towerSamples);
        CObjPtCloud samples;
        samples.AddPoint(Point(0.9f, 0.0f, 80.0f));
        for (int i = 0; i < row.towerSamples; ++i)
            samples.AddPoint(Point(1.1f, 0.0f, 80.0f));
        CObjPtCloud piece;
        piece.AddPoint(Point(0.0f, 0.0f, 0.0f));   // emptied first
        editor->ProjectPieceOntoMesh(samples, piece);
        ASSERT_EQ(piece.GetNumPoints(), row.kept);
        EXPECT_NEAR(piece.m_vPoints[0].z, 0.0f, 1e-5f);
        EXPECT_EQ(piece.m_vPoints[0].tag, 0);
        EXPECT_FLOAT_EQ(piece.m_vPoints[0].nz, 1.0f);
        if (row.kept > 1) {
            EXPECT_NEAR(piece.m_vPoints[1].z, 7.0f, 1e-5f);
        }
    }
    // Faces turned away from the viewer take no samples.
    CObjPtCloud samples, piece;
    samples.AddPoint(Point(0.5f, 0.5f, 80.0f));
    Start(Flipped(Plate()), Line(-6.0f, 0.0f, {0, 60}), 0);
    editor->PickMeshPoint(Px(0.0f), Py(0.0f), tolerance, surface);
    editor->ProjectPieceOntoMesh(samples, piece);
    EXPECT_EQ(piece.GetNumPoints(), 0);
}

TEST_F(ControlPointCorrectionTest, ReleaseWithoutASuccessfulStepLeavesTheCurve)
{
    Start(Plate(), Line(-6.0f, 6.0f, {0, 40, 80, 120}), 0);
    EXPECT_EQ(editor->EndDrag(), -1);   // not dragging
    ASSERT_TRUE(Grab(2.0f, 0.0f));
    const CObjPtCloud list = editor->m_ControlPoints;
    EXPECT_EQ(DragTo(-11.5f, 0.0f), 0);   // off the plate
    EXPECT_EQ(editor->m_cModified, 0);
    EXPECT_EQ(editor->EndDrag(), -1);
    EXPECT_EQ(editor->m_cDragging, 0);
    EXPECT_TRUE(SameCloud(curve, before));
    EXPECT_TRUE(SameCloud(editor->m_ControlPoints, list));
    EXPECT_EQ(editor->DragControlPoint(Px(2.0f), Py(2.0f), 0), -1);
}

TEST_F(ControlPointCorrectionTest, SavedNavigationModeIsRestoredAtEveryEndOfADrag)
{
    struct Row {
        int mode;
        bool step;
    };
    const Row rows[] = {{CORVAView::NavRotateFree, true},
                        {CORVAView::NavZoom, false},
                        {CORVAView::NavMove, true},
                        {CORVAView::NavRotateZ, false}};
    Start(Plate(), Line(-6.0f, 6.0f, {0, 40, 80, 120}), 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        view.SetNavigationMode(row.mode);
        ASSERT_TRUE(Grab(2.0f, 0.0f));
        EXPECT_EQ(editor->m_nSavedNavigationMode, row.mode);
        EXPECT_EQ(view.GetNavigationMode(), CORVAView::NavNothing);
        editor->BeginDrag();   // a second press changes nothing
        EXPECT_EQ(editor->m_nSavedNavigationMode, row.mode);
        if (row.step)
            DragTo(2.0f, 0.3f);
        EXPECT_EQ(editor->EndDrag(), row.step ? 0 : -1);
        EXPECT_EQ(view.GetNavigationMode(), row.mode);
        editor->RebuildControlPoints();
    }
}

// The tool replaced the curve by a shorter one without telling the editor:
// the list still names a control point beyond the new curve's end.
TEST_F(ControlPointCorrectionTest, SelectionBeyondAShrunkCurveIsNoPoint)
{
    Start(Plate(), Line(-6.0f, 6.0f, {0, 40, 70, 120}), 0);
    curve.m_vPoints.resize(61);
    EXPECT_EQ(Hover(0.0f, 0.0f), 70);   // the stale entry at x = 1 is within 1.5 mm
    EXPECT_EQ(editor->AddSelectedControlPoint(), -1);
    EXPECT_FALSE(editor->DeleteSelectedControlPoint());
    editor->BeginDrag();
    EXPECT_EQ(editor->m_cDragging, 0);
    EXPECT_EQ(curve.GetNumPoints(), 61);
}

// The markers read back from a headless context: 7-pixel spheres, blue for
// control points, green for the selection and the dragged point on the curve,
// red after a depth jump.
class ControlPointMarkersTest : public ControlPointCorrectionTest {
protected:
    static constexpr int kSize = 64;

    void SetUp() override
    {
        gl = std::make_unique<orvena::test::GLContext>(kSize, kSize);
        ASSERT_TRUE(gl->IsValid()) << gl->Error();
        gl->MakeCurrent();
        view.LookDownZ(0.0f, 0.0f, kHalf, kSize, kSize);
    }

    // Colour class at world (x, y): 'b', 'g', 'r' or '-' for background.
    char At(float x, float y) const
    {
        const auto p = gl->ReadPixel(static_cast<int>((x + kHalf) / (2.0f * kHalf) * kSize),
                                     static_cast<int>((y + kHalf) / (2.0f * kHalf) * kSize));
        if (p[2] > 150 && p[0] < 60 && p[1] < 90)
            return 'b';
        if (p[1] > 150 && p[0] < 60 && p[2] < 90)
            return 'g';
        if (p[0] > 150 && p[1] < 60 && p[2] < 90)
            return 'r';
        if (p[0] < 20 && p[1] < 20 && p[2] < 20)
            return '-';
        return '?';
    }

    std::unique_ptr<orvena::test::GLContext> gl;
};

TEST_F(ControlPointMarkersTest, ColoursFollowSelectionAndDragState)
{
    struct Row {
        const char* what;
        uint8_t dragging, onCurve, zJump;
        int selected;
        std::array<char, 4> expected;   // at x = -9, -3, 3 and the selected point x = 0
    };
    const Row rows[] = {
        {"idle, nothing selected", 0, 0, 0, -1, {'b', 'b', 'b', '-'}},
        {"idle, ordinary point selected", 0, 0, 0, 90, {'b', 'b', 'b', 'g'}},
        {"idle, control point selected", 0, 0, 0, 60, {'b', 'g', 'b', '-'}},
        {"dragging on the curve", 1, 1, 0, -1, {'b', 'g', 'b', '-'}},
        {"dragging after a depth jump", 1, 1, 1, -1, {'b', 'r', 'b', '-'}},
        {"dragging off the curve", 1, 0, 1, -1, {'b', '-', 'b', '-'}},
    };
    // Control points at x = -9, -3 and 3 (curve indices 0, 60, 120); the
    // curve point 90 lies at x = 0, more than a marker radius from them.
    Start(Plate(), Line(-9.0f, 3.0f, {0, 60, 120}), 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        gl->SetupOrtho(-kHalf, kHalf, -kHalf, kHalf);
        editor->m_cDragging = row.dragging;
        editor->m_cOnCurve = row.onCurve;
        editor->m_cZJump = row.zJump;
        editor->m_nSelected = row.selected;
        editor->m_nDragged = 1;
        editor->DrawControlPoints();
        EXPECT_EQ(At(-9.0f, kCurveY), row.expected[0]);
        EXPECT_EQ(At(-3.0f, kCurveY), row.expected[1]);
        EXPECT_EQ(At(3.0f, kCurveY), row.expected[2]);
        EXPECT_EQ(At(0.0f, kCurveY), row.expected[3]);
        // The view's lighting state is left as it was.
        EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
        EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
    }
    editor->m_cDragging = 0;
}

}   // namespace
