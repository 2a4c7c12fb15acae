// The manual block-out tool through the element protocol on a tool
// document: opening and closing, the radius and the brush's placement, the
// cut under the brush, the lifted cap and the final model on OK.
#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/NumericLocale.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CToolWindow.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "restorations/cast/CCastBlockOut.h"
#include "restorations/cast/CCastBlockOutFixtures.h"
#include "restorations/cast/CCastBlockOutManualDlg.h"
#include "support/BulgedCrownJaw.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::AddMesh;
using orvena::test::FindMesh;
using orvena::test::ToolDocument;

constexpr int kWidth = 200;
constexpr int kHeight = 200;

int CountNamed(ToolDocument& td, const std::string& name)
{
    int n = 0;
    for (CORVAObject* o = td.doc.GetObjects().GetFirst(); o; o = o->GetNext())
        n += o->GetName() == name ? 1 : 0;
    return n;
}

// The tool opened as its opener does, over the blocked mushroom seen from
// above: client (100, 100) looks at the centre of its flat top (z = 10),
// 10 mm per 100 pixels.
struct ManualTool {
    explicit ManualTool(const CObjTriMesh& shape)
    {
        td.views.Main().LookDownZ(0.0f, 0.0f, 10.0f, kWidth, kHeight);
        blocked = AddMesh(td, shape, "BlockedModel");
        CCastBlockOut().StartManualBlockOut();
        tool = dynamic_cast<CCastBlockOutManualDlg*>(td.views.Current());
    }
    std::string Field() const { return tool->GetWindow()->GetItemText(CCastBlockOutManualDlg::IdRadius); }
    void Type(const std::string& text)
    {
        tool->GetWindow()->SetItemText(CCastBlockOutManualDlg::IdRadius, text);
        tool->OnCommand(CCastBlockOutManualDlg::IdRadius, NotifyKillFocus);
    }

    ToolDocument td;
    CObjTriMesh* blocked = nullptr;
    CCastBlockOutManualDlg* tool = nullptr;
};

// A flat square grid of vertices at integer x, y in [-n, n] and height z,
// normals +z, tags 0.
CObjTriMesh FlatGrid(int n, float z, float step = 1.0f)
{
    CObjTriMesh mesh;
    const int side = 2 * n + 1;
    for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) {
            CORVAPt p;
            p.x = static_cast<float>(i - n) * step;
            p.y = static_cast<float>(j - n) * step;
            p.z = z;
            p.nz = 1.0f;
            mesh.AddVertex(p);
        }
    }
    for (int j = 0; j + 1 < side; ++j) {
        for (int i = 0; i + 1 < side; ++i) {
            const int a = j * side + i;
            mesh.m_vTriangles.emplace_back(a, a + 1, a + side + 1);
            mesh.m_vTriangles.emplace_back(a, a + side + 1, a + side);
        }
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

int TriangleAt(const CObjTriMesh& mesh, float x, float y, float z)
{
    for (size_t i = 0; i < mesh.m_vTriangles.size(); ++i) {
        const CORVAMeshTri& t = mesh.m_vTriangles[i];
        const CORVAPt& a = mesh.m_vPoints[static_cast<size_t>(t.i0)];
        const CORVAPt& b = mesh.m_vPoints[static_cast<size_t>(t.i1)];
        const CORVAPt& c = mesh.m_vPoints[static_cast<size_t>(t.i2)];
        if (std::fabs(a.z - z) > 1e-4f)
            continue;
        const float cx = (a.x + b.x + c.x) / 3.0f, cy = (a.y + b.y + c.y) / 3.0f;
        if (std::fabs(cx - x) < 0.34f && std::fabs(cy - y) < 0.34f)
            return static_cast<int>(i);
    }
    return -1;
}

CORVAPt BrushAt(const CObjTriMesh& mesh, float x, float y, float z)
{
    const float p[3] = {x, y, z};
    const float n[3] = {0.0f, 0.0f, 1.0f};
    return CORVAPt::At(p, TriangleAt(mesh, x, y, z), n);
}

float PeakFromLog(const std::string& log)
{
    const size_t at = log.rfind("PeekDist: ");
    float value = -2.0f;
    if (at != std::string::npos)
        std::sscanf(log.c_str() + at, "PeekDist: %f", &value);
    return value;
}

bool HasVertexNear(CObjTriMesh& mesh, const CORVAPt& p, float distance)
{
    for (const CORVAPt& q : mesh.m_vPoints)
        if (std::hypot(q.x - p.x, q.y - p.y, q.z - p.z) <= distance)
            return true;
    return false;
}

}   // namespace

TEST(CastBlockOutManual, OpensBesideTheBlockedModelAndCancelRestoresIt)
{
    const CObjTriMesh shape = orvena::test::SmallBlockedMushroom();
    ASSERT_GT(shape.GetNumTriangles(), 100);
    ManualTool t(shape);
    ASSERT_NE(t.tool, nullptr);
    EXPECT_EQ(t.tool->GetState(), 0);
    EXPECT_FLOAT_EQ(t.tool->GetRadius(), 2.5f);
    EXPECT_EQ(t.Field(), "2.50");
    EXPECT_EQ(t.tool->pickMode, -1);
    EXPECT_FALSE(t.tool->IsBrushPlaced());
    EXPECT_EQ(t.tool->keyHelp, (std::vector<std::string>{"Mouse: Transform view", "SHIFT/MMB + Wheel: Alter diameter",
                                                         "LMB: Perform operation"}));
    EXPECT_EQ(CountNamed(t.td, "BlockedModel"), 2);
    EXPECT_EQ(t.td.doc.m_Undo.GetStepLabel(), "Manual Block Out");
    CObjTriMesh* copy = t.tool->GetWorkingCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetNumTriangles(), shape.GetNumTriangles());

    // Several brush applications, then Cancel.
    t.tool->OnMouseMove(100, 100, 0);
    ASSERT_TRUE(t.tool->IsBrushPlaced());
    t.tool->OnLButtonDown(100, 100, MouseKeyShift | MouseKeyLeft);
    t.tool->OnMouseMove(130, 100, 0);
    t.tool->OnLButtonDown(130, 100, MouseKeyShift | MouseKeyLeft);
    t.tool->OnCancel();
    EXPECT_EQ(t.td.views.Current(), nullptr);
    EXPECT_EQ(CountNamed(t.td, "BlockedModel"), 1);
    EXPECT_EQ(FindMesh(t.td, "BlockedModel"), t.blocked);
    EXPECT_EQ(t.blocked->GetNumTriangles(), shape.GetNumTriangles());
    EXPECT_TRUE(t.td.doc.m_Undo.IsEmpty());
}

TEST(CastBlockOutManual, RadiusFieldAndWheelAreHeldToTheLimits)
{
    const CObjTriMesh shape = orvena::test::SmallBlockedMushroom();
    ManualTool t(shape);
    ASSERT_NE(t.tool, nullptr);
    const float low = t.tool->MinRadius(), high = t.tool->MaxRadius();
    ASSERT_GT(high, 3.0f);
    ASSERT_LT(low, 2.0f);
    const auto shown = [](float r) { return NumericLocale::Format("%3.2f", static_cast<double>(r)); };

    struct Typed {
        const char* text;
        float radius;   // negative: the radius before
    };
    const Typed typed[] = {
        {"0", low}, {"1000", high}, {"3", 3.0f}, {"abc", -1.0f}, {"", -1.0f}, {"nan", -1.0f}, {"2,75", 2.75f},
    };
    for (const Typed& c : typed) {
        SCOPED_TRACE(c.text);
        const float before = t.tool->GetRadius();
        t.Type(c.text);
        const float expected = c.radius < 0.0f ? before : c.radius;
        EXPECT_FLOAT_EQ(t.tool->GetRadius(), expected);
        EXPECT_EQ(t.Field(), shown(expected));
    }

    t.Type("2.5");
    struct Wheel {
        int flags;
        int delta;
        bool consumed;
        float radius;
    };
    const Wheel wheels[] = {
        {MouseKeyShift, 120, true, 2.6f},
        {MouseKeyShift, 65416, true, 2.5f},   // -120 as an unsigned 16-bit word
        {MouseKeyShift, -240, true, 2.3f},
        {0, 120, false, 2.3f},   // the view zooms
    };
    for (const Wheel& w : wheels) {
        SCOPED_TRACE(w.delta);
        EXPECT_EQ(t.tool->OnMouseWheel(w.flags, w.delta, 100, 100), w.consumed);
        EXPECT_NEAR(t.tool->GetRadius(), w.radius, 1e-5f);
        EXPECT_EQ(t.Field(), shown(t.tool->GetRadius()));
    }
    // At a limit the wheel goes no further.
    t.Type("1000");
    EXPECT_TRUE(t.tool->OnMouseWheel(MouseKeyShift, 120, 100, 100));
    EXPECT_FLOAT_EQ(t.tool->GetRadius(), high);
    t.tool->ChangeRadius(-1e6f);
    EXPECT_FLOAT_EQ(t.tool->GetRadius(), low);
    t.tool->OnCancel();
}

TEST(CastBlockOutManual, BrushFollowsTheSurfaceInStepsOfOneEdge)
{
    const CObjTriMesh shape = orvena::test::SmallBlockedMushroom();
    ManualTool t(shape);
    ASSERT_NE(t.tool, nullptr);
    const float e = t.blocked->GetAverageEdgeLength();
    t.tool->OnMouseMove(100, 100, 0);
    ASSERT_TRUE(t.tool->IsBrushPlaced());
    const CORVAPt first = t.tool->GetBrushPoint();
    EXPECT_NEAR(first.z, 10.0f, 1e-3f);
    EXPECT_NEAR(first.nz, 1.0f, 1e-5f);
    EXPECT_GE(first.tag, 0);

    // Pixels are 0.1 mm: less than one edge leaves the brush where it is.
    const int small = static_cast<int>(0.5f * e / 0.1f);
    t.tool->OnMouseMove(100 + small, 100, 0);
    EXPECT_FLOAT_EQ(t.tool->GetBrushPoint().x, first.x);
    const int large = static_cast<int>(1.5f * e / 0.1f) + 1;
    t.tool->OnMouseMove(100 + large, 100, 0);
    EXPECT_GT(t.tool->GetBrushPoint().x, first.x + e);

    // Dragging navigates and hides the brush; with Shift it keeps following.
    t.tool->OnMouseMove(100, 100, MouseKeyLeft);
    EXPECT_FALSE(t.tool->IsBrushPlaced());
    t.tool->OnMouseMove(100, 100, MouseKeyLeft | MouseKeyShift);
    EXPECT_TRUE(t.tool->IsBrushPlaced());
    // Off the model.
    t.tool->OnMouseMove(2, 2, 0);
    EXPECT_FALSE(t.tool->IsBrushPlaced());
    // Shift + click without a brush does nothing.
    const int triangles = t.tool->GetWorkingCopy()->GetNumTriangles();
    t.tool->OnLButtonDown(2, 2, MouseKeyShift | MouseKeyLeft);
    EXPECT_EQ(t.tool->GetWorkingCopy()->GetNumTriangles(), triangles);
    t.tool->OnCancel();
}

TEST(CastBlockOutManual, CutIsTheStrictCylinderConnectedToTheHitTriangle)
{
    // A sheet at z = 0 over a second one at z = -3, both inside the cylinder.
    CObjTriMesh two = FlatGrid(5, 0.0f);
    two.AppendMesh(FlatGrid(5, -3.0f));
    two.UpdateNormals(false);
    two.ComputeBoundingBox();
    ToolDocument td;
    td.views.Main().LookDownZ(0.0f, 0.0f, 10.0f, kWidth, kHeight);
    AddMesh(td, two, "BlockedModel");
    CCastBlockOut().StartManualBlockOut();
    auto* tool = dynamic_cast<CCastBlockOutManualDlg*>(td.views.Current());
    ASSERT_NE(tool, nullptr);
    CObjTriMesh& w = *tool->GetWorkingCopy();

    struct Case {
        float radius;
        float centre;   // x = y of the brush position; the hit triangle is at (0.33, 0.33)
        int cutTriangles;
    };
    // Radius 2: the corners at distance 2 are outside (strict), so the
    // square [-1, 1]^2 (8 triangles) and the 8 triangles with a corner at
    // distance sqrt(2) or 1 that stay inside; radius 0.1 cuts the hit one only.
    for (const Case& c : {Case{2.0f, 0.0f, -1}, Case{0.1f, 0.33f, 1}}) {
        SCOPED_TRACE(c.radius);
        tool->SetRadius(c.radius);
        CORVAPt brush = BrushAt(w, 0.33f, 0.33f, 0.0f);
        brush.x = brush.y = c.centre;
        tool->SetBrushPoint(brush);
        ASSERT_GE(tool->GetBrushPoint().tag, 0);
        CObjTriMesh patch;
        tool->CutBrushRegion(patch);
        int onSheet = 0, below = 0, inside = 0;
        for (const CORVAMeshTri& tri : w.m_vTriangles) {
            const float z = w.m_vPoints[static_cast<size_t>(tri.i0)].z;
            if (tri.tag == 1)
                (z < -1.0f ? below : onSheet)++;
        }
        for (const CORVAPt& p : w.m_vPoints) {
            const float r2 = (p.x - c.centre) * (p.x - c.centre) + (p.y - c.centre) * (p.y - c.centre);
            // The test is strict: on the circle is outside.
            EXPECT_EQ(p.tag, r2 < c.radius * c.radius ? 1 : -1) << p.x << " " << p.y << " " << p.z;
            inside += p.tag == 1 ? 1 : 0;
        }
        EXPECT_EQ(below, 0) << "the far sheet is not connected to the hit triangle";
        if (c.cutTriangles > 0) {
            EXPECT_EQ(onSheet, c.cutTriangles);
            EXPECT_EQ(inside, 0);
        } else {
            // Corners strictly inside radius 2 on the sheet: |x|, |y| <= 1, and
            // the four at distance sqrt(2) < 2 among them; 9 vertices, a 2 x 2
            // block of squares: 8 triangles, and none beyond (every other
            // triangle has a corner at distance 2 or more).
            EXPECT_EQ(onSheet, 8);
            EXPECT_EQ(patch.GetNumTriangles(), 8);
        }
    }
    tool->OnCancel();
}

TEST(CastBlockOutManual, CapRisesFromAPeakOfFiveHundredthsAndThePeakByExactlyIt)
{
    ToolDocument td;
    td.CaptureLog();
    struct Case {
        float height;
        bool lifted;
    };
    for (const Case& c : {Case{0.049f, false}, Case{0.05f, true}, Case{0.3f, true}}) {
        SCOPED_TRACE(c.height);
        // The hole patch: a flat grid, its rim as border vertices (tag >= 0).
        CObjTriMesh hole = FlatGrid(4, 0.0f, 0.5f);
        for (CORVAPt& p : hole.m_vPoints)
            p.tag = std::fabs(p.x) > 1.99f || std::fabs(p.y) > 1.99f ? 0 : -1;
        CObjTriMesh cut = FlatGrid(5, c.height, 0.5f);
        const CObjTriMesh before = hole;
        CCastBlockOutManualDlg tool;
        tool.LiftPatch(hole, cut);
        const float peak = PeakFromLog(td.LogText());
        EXPECT_NEAR(peak, c.height, 1e-6f);
        for (size_t i = 0; i < hole.m_vPoints.size(); ++i) {
            const float rise = hole.m_vPoints[i].z - before.m_vPoints[i].z;
            if (c.lifted)
                EXPECT_FLOAT_EQ(rise, c.height) << "every vertex faces the mean normal and hits the cut";
            else
                EXPECT_EQ(rise, 0.0f);
        }
    }
}

TEST(CastBlockOutManual, CapOverABumpCoversItWithThePeakAtItsTop)
{
    ToolDocument td;
    td.CaptureLog();
    CObjTriMesh hole = FlatGrid(8, 0.0f, 0.25f);
    for (CORVAPt& p : hole.m_vPoints)
        p.tag = std::fabs(p.x) > 1.99f || std::fabs(p.y) > 1.99f ? 0 : -1;
    // The cut surface: a bump 1 mm high over the patch.
    CObjTriMesh cut = FlatGrid(8, 0.0f, 0.25f);
    for (CORVAPt& p : cut.m_vPoints)
        p.z = std::exp(-(p.x * p.x + p.y * p.y));
    cut.UpdateNormals(false);
    const CObjTriMesh before = hole;
    CCastBlockOutManualDlg tool;
    tool.LiftPatch(hole, cut);
    const float peak = PeakFromLog(td.LogText());
    EXPECT_NEAR(peak, 1.0f, 1e-3f);
    size_t top = 0;
    for (size_t i = 0; i < hole.m_vPoints.size(); ++i) {
        const CORVAPt& p = before.m_vPoints[i];
        const float height = std::exp(-(p.x * p.x + p.y * p.y));
        // At least the hit distance wherever the vertex faces the mean normal.
        EXPECT_GE(hole.m_vPoints[i].z, height - 1e-4f) << p.x << " " << p.y;
        if (std::fabs(p.x) < 1e-6f && std::fabs(p.y) < 1e-6f)
            top = i;
    }
    EXPECT_FLOAT_EQ(hole.m_vPoints[top].z - before.m_vPoints[top].z, peak);
}

TEST(CastBlockOutManual, BrushKeepsTheModelClosedWithTagsFromTheBlockedModel)
{
    const CObjTriMesh shape = orvena::test::SmallBlockedMushroom();
    ManualTool t(shape);
    ASSERT_NE(t.tool, nullptr);
    t.tool->OnMouseMove(120, 110, 0);
    ASSERT_TRUE(t.tool->IsBrushPlaced());
    t.tool->OnLButtonDown(120, 110, MouseKeyShift | MouseKeyLeft);
    CObjTriMesh& w = *t.tool->GetWorkingCopy();
    EXPECT_NE(w.GetNumTriangles(), shape.GetNumTriangles());
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(w);
    EXPECT_TRUE(check.closed && check.oriented) << check.Describe();
    EXPECT_TRUE(t.tool->IsBrushPlaced()) << "placed anew on the changed surface";
    EXPECT_LT(t.tool->GetBrushPoint().tag, w.GetNumTriangles());
    // Tags: the blocked model's within 0.01 of its vertices, -1 elsewhere.
    int wrong = 0, fresh = 0;
    for (const CORVAPt& p : w.m_vPoints) {
        const CORVAPt* nearest = nullptr;
        float best = 0.01f;
        for (const CORVAPt& q : t.blocked->m_vPoints) {
            const float d = std::hypot(q.x - p.x, q.y - p.y, q.z - p.z);
            if (d <= best) {
                best = d;
                nearest = &q;
            }
        }
        fresh += nearest ? 0 : 1;
        wrong += p.tag == (nearest ? nearest->tag : -1) ? 0 : 1;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(fresh, 0);
    t.tool->OnCancel();
}

TEST(CastBlockOutManual, FinalModelKeepsTheEditWhereItStaysAbove)
{
    const CObjTriMesh shape = orvena::test::SmallBlockedMushroom();
    // The top's vertices within 1.5 of the centre, and within 1 of (-2, 0).
    const auto near = [](const CORVAPt& p, float x, float r) {
        return std::fabs(p.z - 10.0f) < 1e-3f && std::hypot(p.x - x, p.y) < r;
    };
    struct Case {
        const char* what;
        float raise;   // of the vertices near the centre
        float dent;    // of those near (-2, 0)
        bool single;   // only one vertex raised
    };
    const Case cases[] = {
        {"nothing added", 0.0f, 0.0f, false},
        {"above everywhere", 0.5f, 0.0f, false},
        {"too few new vertices to re-mesh", 0.5f, 0.3f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CObjTriMesh backup = shape, edited = shape;
        bool raisedOne = false;
        for (CORVAPt& p : edited.m_vPoints) {
            if (near(p, 0.0f, 1.5f) && (!c.single || !raisedOne)) {
                p.z += c.raise;
                raisedOne = true;
            } else if (near(p, -2.0f, 1.0f)) {
                p.z -= c.dent;
            }
        }
        edited.UpdateNormals(false);
        edited.ComputeBoundingBox();
        ToolDocument td;
        CCastBlockOutManualDlg tool;
        CObjTriMesh out;
        EXPECT_EQ(tool.BuildFinalModel(backup, edited, out), -1);
        EXPECT_EQ(out.GetNumTriangles(), 0);
    }
}

TEST(CastBlockOutManual, OkAfterADippingEditContainsTheStartingSurfaceThere)
{
    const CObjTriMesh shape = orvena::test::SmallBlockedMushroom();
    ManualTool t(shape);
    ASSERT_NE(t.tool, nullptr);
    // What a cap that rises over the centre and dips near the rim leaves in
    // the working copy.
    CObjTriMesh& w = *t.tool->GetWorkingCopy();
    std::vector<CORVAPt> dipped;
    for (CORVAPt& p : w.m_vPoints) {
        if (std::fabs(p.z - 10.0f) > 1e-3f)
            continue;
        if (std::hypot(p.x, p.y) < 1.5f) {
            p.z += 0.5f;
        } else if (std::hypot(p.x + 2.5f, p.y) < 1.0f) {
            dipped.push_back(p);
            p.z -= 0.3f;
        }
    }
    ASSERT_GT(dipped.size(), 2u);
    w.UpdateNormals(false);
    w.ComputeBoundingBox();
    w.DeleteMeshGrid();
    t.td.CaptureLog();
    t.tool->OnOK();
    EXPECT_EQ(t.td.views.Current(), nullptr);
    CObjTriMesh* result = FindMesh(t.td, "BlockedModel");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(CountNamed(t.td, "BlockedModel"), 1);
    EXPECT_NE(result, t.blocked);
    EXPECT_NE(t.td.LogText().find("OuterOrgVertices: "), std::string::npos);
    int missing = 0;
    for (const CORVAPt& p : dipped)
        missing += HasVertexNear(*result, p, 0.005f) ? 0 : 1;
    EXPECT_EQ(missing, 0) << "of " << dipped.size() << " vertices where the edit dipped";
    // The raised centre is kept above the starting top.
    CORVAPt centre;
    centre.z = 10.5f;
    EXPECT_TRUE(HasVertexNear(*result, centre, 0.6f));
    // Undo brings the blocked model the tool started from back.
    t.td.doc.m_Undo.Undo();
    EXPECT_EQ(FindMesh(t.td, "BlockedModel"), t.blocked);
    EXPECT_EQ(CountNamed(t.td, "BlockedModel"), 1);
}

TEST(CastBlockOutManual, OkWithoutBrushKeepsTheCopyAndUndoBringsTheModelBack)
{
    const CObjTriMesh shape = orvena::test::SmallBlockedMushroom();
    ManualTool t(shape);
    ASSERT_NE(t.tool, nullptr);
    CObjTriMesh* copy = t.tool->GetWorkingCopy();
    t.tool->OnOK();
    ASSERT_EQ(CountNamed(t.td, "BlockedModel"), 1);
    CObjTriMesh* result = FindMesh(t.td, "BlockedModel");
    EXPECT_EQ(result, copy);
    ASSERT_EQ(result->m_vPoints.size(), shape.m_vPoints.size());
    for (size_t i = 0; i < shape.m_vPoints.size(); ++i) {
        EXPECT_EQ(result->m_vPoints[i].x, shape.m_vPoints[i].x);
        EXPECT_EQ(result->m_vPoints[i].tag, shape.m_vPoints[i].tag);
    }
    EXPECT_EQ(t.td.doc.m_Undo.GetRemovedObjects().size(), 1u);
    EXPECT_EQ(t.td.doc.m_Undo.GetRemovedObjects().front(), t.blocked);
    t.td.doc.m_Undo.Undo();
    EXPECT_EQ(FindMesh(t.td, "BlockedModel"), t.blocked);
}

namespace {

// The blocked crowned jaw seen from above, as the tool gets it.
CObjTriMesh BlockedCrownJaw(int triangles)
{
    CObjTriMesh work = orvena::test::MakeBulgedCrownJaw(triangles, 0.6f), blocked;
    float level = 0.0f;
    CCastBlockOut().ComputeBlockedModel(work, level, CCastBlockOut::DefaultDraftAngle, blocked);
    return blocked;
}

// The tool over a model that fills a 100 mm view of 500 pixels seen from
// above (the arch's centre at y = 10).
struct JawTool {
    explicit JawTool(const CObjTriMesh& blocked, bool local)
    {
        td.views.Main().LookDownZ(0.0f, 10.0f, 50.0f, 500, 500);
        AddMesh(td, blocked, "BlockedModel");
        CCastBlockOut().StartManualBlockOut();
        tool = dynamic_cast<CCastBlockOutManualDlg*>(td.views.Current());
        if (tool)
            tool->SetLocalUpdates(local);
    }
    // Places the brush over the arch at angle phi (degrees) and applies it.
    bool ApplyAt(double phi)
    {
        const double a = phi * 3.14159265358979 / 180.0;
        const double x = 25.0 * std::sin(a), y = 38.0 * std::cos(a);
        tool->OnMouseMove(static_cast<int>((x / 50.0 * 0.5 + 0.5) * 500),
                          static_cast<int>((0.5 - (y - 10.0) / 100.0) * 500), 0);
        if (!tool->IsBrushPlaced())
            return false;
        tool->ApplyBrush();
        return true;
    }
    ToolDocument td;
    CCastBlockOutManualDlg* tool = nullptr;
};

// The adjacency as triangle indices: the neighbour table, then per vertex
// its count and its triangles.
std::vector<int64_t> AdjacencyOf(const CObjTriMesh& mesh, const CORVAMeshEdges& edges)
{
    std::vector<int64_t> out(edges.m_vNeighbours.begin(), edges.m_vNeighbours.end());
    for (size_t v = 0; v < mesh.m_vPoints.size(); ++v) {
        CORVAMeshTri* const* list = nullptr;
        const int count = edges.GetVertexTriangleList(static_cast<int>(v), list);
        out.push_back(count);
        for (int k = 0; k < count; ++k)
            out.push_back(list[k] - mesh.m_vTriangles.data());
    }
    return out;
}

// The triangles of every cell of the grid, keyed by the cell.
std::map<std::array<int32_t, 3>, std::vector<int32_t>> CellsOf(const CORVAMeshGrid& grid)
{
    std::map<std::array<int32_t, 3>, std::vector<int32_t>> cells;
    const std::vector<int32_t>& entries = grid.GetTriangleIndices();
    for (const CORVAMeshGrid::CGridCube& cube : grid.GetCubes())
        cells[{cube.i, cube.j, cube.k}].assign(entries.begin() + cube.first, entries.begin() + cube.first + cube.count);
    return cells;
}

// The working copy's grid against builds: the cells of a build at its cell
// size, and the first hits of vertical rays over the model as a build at
// the average edge length (what a rebuild takes) gives them: the same
// triangles, the points within 1e-5 mm. True when the
// grid was carried across the last application (its cell size is not the
// average edge length).
bool CheckGridAgainstBuilds(CObjTriMesh& w)
{
    const CORVAMeshGrid* kept = w.m_pMeshGrid.get();
    EXPECT_NE(kept, nullptr);
    if (!kept)
        return false;
    w.ComputeBoundingBox();
    CORVAMeshGrid same(&w, kept->GetCellSize()), rebuilt(&w, w.GetAverageEdgeLength());
    EXPECT_EQ(CellsOf(*kept), CellsOf(same));
    const float* box = same.GetBounds();
    int differ = 0;
    for (int a = 0; a < 40; ++a)
        for (int b = 0; b < 40; ++b) {
            const float start[3] = {box[0] + (box[1] - box[0]) * (a + 0.37f) / 40.0f,
                                    box[2] + (box[3] - box[2]) * (b + 0.61f) / 40.0f, box[5] + 1.0f};
            const float down[3] = {0.0f, 0.0f, -1.0f};
            int t1 = -1, t2 = -1;
            float p1[3] = {0, 0, 0}, p2[3] = {0, 0, 0};
            kept->IntersectRay(start, down, t1, p1, nullptr);
            rebuilt.IntersectRay(start, down, t2, p2, nullptr);
            // The walk starts a thousandth of a cell behind the start, so the
            // hit point may differ in its last bits between cell sizes.
            differ += t1 != t2 || std::hypot(p1[0] - p2[0], p1[1] - p2[1], p1[2] - p2[2]) > 1e-5f ? 1 : 0;
        }
    EXPECT_EQ(differ, 0);
    return kept->GetCellSize() != w.GetAverageEdgeLength();
}

bool SameBits(const std::vector<CORVAPt>& a, const std::vector<CORVAPt>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(CORVAPt)) == 0;
}
bool SameBits(const std::vector<CORVAMeshTri>& a, const std::vector<CORVAMeshTri>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(CORVAMeshTri)) == 0;
}

}   // namespace

// A stroke along the arch, once with the updates round the cut and once
// with everything rebuilt after each application: the same vertices (with
// normals, tags and colours), triangles (with tags and normals), the same
// adjacency as a fresh build, and the same brush placement; on one thread the
// same as on all.
TEST(CastBlockOutManual, LocalUpdatesGiveWhatAFullRebuildGives)
{
    const CObjTriMesh blocked = BlockedCrownJaw(40000);
    ASSERT_GT(blocked.GetNumTriangles(), 10000);
    // The working copy after each application (one tool at a time: the
    // tool document is the application's current one).
    int carried = 0;
    auto stroke = [&blocked, &carried](bool local, int threads, bool checkTables) {
        const int before = omp_get_max_threads();
        omp_set_num_threads(threads);
        orvena::objects::SetMeshLoopThreadOverride(threads);
        std::vector<CObjTriMesh> after;
        {
            JawTool t(blocked, local);
            EXPECT_NE(t.tool, nullptr);
            for (int k = 0; t.tool && k < 8; ++k) {
                if (!t.ApplyAt(-80.0 + 160.0 * k / 7.0))
                    continue;
                CObjTriMesh& w = *t.tool->GetWorkingCopy();
                after.push_back(w);
                EXPECT_NE(w.GetMeshEdges(), nullptr);
                if (checkTables && w.GetMeshEdges()) {
                    CObjTriMesh copy = w;
                    CORVAMeshEdges fresh(&copy);
                    fresh.Build();
                    EXPECT_EQ(AdjacencyOf(w, *w.GetMeshEdges()), AdjacencyOf(copy, fresh)) << "place " << k;
                    carried += CheckGridAgainstBuilds(w) ? 1 : 0;
                }
            }
            if (t.tool)
                t.tool->OnCancel();
        }
        orvena::objects::SetMeshLoopThreadOverride(0);
        omp_set_num_threads(before);
        return after;
    };
    const std::vector<CObjTriMesh> full = stroke(false, 16, false);
    ASSERT_GE(full.size(), 6u);
    for (int threads : {16, 1}) {
        const std::vector<CObjTriMesh> local = stroke(true, threads, true);
        ASSERT_EQ(local.size(), full.size()) << threads;
        for (size_t k = 0; k < full.size(); ++k) {
            ASSERT_TRUE(SameBits(local[k].m_vPoints, full[k].m_vPoints)) << "vertices after " << k << ", " << threads;
            ASSERT_TRUE(SameBits(local[k].m_vTriangles, full[k].m_vTriangles))
                << "triangles after " << k << ", " << threads;
        }
    }
    EXPECT_GE(carried, 4) << "applications whose grid was carried across";
}

// The purge that carries the adjacency through: the mesh PurgeDeletedTriangles
// leaves and the tables a fresh build gives, for a disc cut out of the model's
// middle, the last triangles (nothing moves into a gap) and the first ones.
TEST(CastBlockOutManual, PurgeKeepingAdjacencyGivesTheTablesOfAFreshBuild)
{
    const CObjTriMesh model = BlockedCrownJaw(20000);
    const int nT = model.GetNumTriangles();
    ASSERT_GT(nT, 1000);
    const std::vector<std::pair<int, int>> cuts = {{nT / 2 - 200, nT / 2 + 200}, {nT - 300, nT}, {0, 250}};
    for (const auto& [from, to] : cuts) {
        CObjTriMesh local = model, plain = model;
        local.EnsureMeshEdges();
        for (CObjTriMesh* m : {&local, &plain})
            for (int t = 0; t < nT; ++t)
                m->m_vTriangles[static_cast<size_t>(t)].tag = t >= from && t < to ? -1 : 1;
        std::vector<int32_t> opened;
        ASSERT_TRUE(CCastBlockOutManualDlg::PurgeKeepingAdjacency(local, opened)) << from;
        plain.PurgeDeletedTriangles();
        ASSERT_TRUE(SameBits(local.m_vPoints, plain.m_vPoints)) << from;
        ASSERT_TRUE(SameBits(local.m_vTriangles, plain.m_vTriangles)) << from;
        plain.EnsureMeshEdges();
        ASSERT_NE(local.GetMeshEdges(), nullptr);
        EXPECT_EQ(AdjacencyOf(local, *local.GetMeshEdges()), AdjacencyOf(plain, *plain.GetMeshEdges())) << from;
        EXPECT_FALSE(opened.empty());
    }

    // A fin on the diagonal of the first square (three triangles on one edge)
    // and that square's first triangle cut: a build could choose another
    // neighbour there, so the tables are dropped and the purge is the plain one.
    CObjTriMesh finned = FlatGrid(4, 0.0f);
    const CORVAMeshTri square = finned.m_vTriangles[0];
    CORVAPt tip = finned.m_vPoints[static_cast<size_t>(square.i0)];
    tip.z = 1.0f;
    finned.AddVertex(tip);
    finned.m_vTriangles.emplace_back(square.i0, square.i2, finned.GetNumPoints() - 1);
    finned.UpdateNormals(false);
    finned.EnsureMeshEdges();
    finned.m_vTriangles[0].tag = -1;
    CObjTriMesh plain = finned;
    std::vector<int32_t> opened;
    EXPECT_FALSE(CCastBlockOutManualDlg::PurgeKeepingAdjacency(finned, opened));
    plain.PurgeDeletedTriangles();
    EXPECT_TRUE(SameBits(finned.m_vPoints, plain.m_vPoints));
    EXPECT_TRUE(SameBits(finned.m_vTriangles, plain.m_vTriangles));
    EXPECT_EQ(finned.GetMeshEdges(), nullptr);
}
