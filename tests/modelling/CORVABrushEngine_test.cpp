// The brush engine in both generations through a small tool whose material
// step only records its centre and axis, headless with the CPU camera looking
// down -z: picks over a gap deeper than 3 mm and past an edge, the occlusion
// by a shown fixed model, the disc and swept regions against their
// definitions, the generation-I rules for Shift and the wheel, and the disc
// drawn into a GL context.

#include "modelling/CORVABrushEngine.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/CORVAMathCore.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "support/GLContext.h"
#include "support/KeptFrameCheck.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::ToolDocument;

// Stands in for a real brush tool. Its material step leaves the geometry alone and appends one
// entry to steps, so a test can count the steps a press or a move led to and read where they were.
// The field modelled must be set before Create, because OnInitDialog dereferences it.
class RecordingBrush : public CORVABrushEngine {
public:
    explicit RecordingBrush(BrushGeneration generation) : CORVABrushEngine(EmptyTemplate, generation) {}
    bool OnInitDialog() override
    {
        CInteractionDlg::OnInitDialog();
        // The result mesh starts as a full copy of the modelled one, so vertex indices mean the
        // same point in both.
        auto* result = new CObjTriMesh(*modelled);
        m_pResultMesh = result;
        m_pDoc->AddObject(modelled, result, 0);
        RefreshPickMesh();
        InitialiseEngine();
        // Marks the tool as active. With -1 here it would ignore the mouse and the wheel, and no
        // test could bring the brush to a position.
        m_nActive = 0;
        return true;
    }
    int ApplyMaterialStep(const float* centre, const float* axis) override
    {
        // Entries 0 to 2 are the centre and 3 to 5 the axis, so steps[0][5] in the tests is the z
        // component of the first step's axis.
        steps.push_back({centre[0], centre[1], centre[2], axis[0], axis[1], axis[2]});
        return 0;
    }
    // A plain pointer that owns nothing: the mesh has been handed to the document by the time it
    // is set here.
    CObjTriMesh* modelled = nullptr;
    std::vector<std::array<float, 6>> steps;
};

// A 20 mm plate in z = 0 centred at (cx, 0), 0.25 mm squares.
CObjTriMesh Plate(float cx, float z, float size = 20.0f)
{
    // The grid has 80 squares a side whatever its size, so a smaller plate is finer: with size 6
    // the squares are 0.075 mm. The plate reaches size / 2 to each side of its centre, so Plate(5,
    // 3, 6) covers x from 2 to 8 and y from -3 to 3.
    CObjTriMesh plate = orvena::test::Transformed(orvena::test::MakeSquareGrid(80, size), 1.0f, cx, 0.0f, z);
    plate.UpdateNormals(false);
    return plate;
}

// Holds one document and at most one open tool. The tool is created with new and destroys itself
// in OnCancel, so the fixture keeps only a raw pointer and a weak token that tells whether the
// object is still alive.
class BrushEngineTest : public ::testing::Test {
protected:
    void SetUp() override { td.views.Main().LookDownZ(0.0f, 0.0f, 15.0f, 600, 600); }
    void TearDown() override
    {
        // Without the check, a tool that has already gone would be called through a dangling
        // pointer. A default weak_ptr counts as expired too, so a test that opened no tool passes
        // through here.
        if (!token.expired())
            tool->OnCancel();
    }
    RecordingBrush* Open(CObjTriMesh shape, BrushGeneration generation = BrushGeneration::II,
                         CObjTriMesh* fixed = nullptr)
    {
        // The mesh is moved to the heap and its address noted before release hands it to the
        // document. The raw pointer then serves the tool.
        auto mesh = std::make_unique<CObjTriMesh>(std::move(shape));
        CObjTriMesh* modelled = mesh.get();
        td.doc.AddObject(nullptr, mesh.release(), 0);
        modelled->SetName("WaxModel");
        tool = new RecordingBrush(generation);
        token = tool->LifeToken();
        // Both pointers go in before Create, since Create leads to OnInitDialog, which copies the
        // modelled mesh and sets up the engine.
        tool->modelled = modelled;
        tool->m_pFixedModel = fixed;
        tool->Create(CInteractionDlg::EmptyTemplate);
        return tool;
    }
    // Takes the point from the plane z = 0 to whole pixels and sends the tool a mouse move there.
    // The rounding to pixels is why brush positions are compared to 0.05 mm and not more tightly.
    void Move(float x, float y, int flags = 0)
    {
        int px = 0, py = 0;
        td.views.views[0].GetOpenGL().WorldToClient(x, y, 0.0f, px, py);
        tool->OnMouseMove(px, py, flags);
    }
    void Down(float x, float y, int flags = MouseKeyLeft)
    {
        int px = 0, py = 0;
        td.views.views[0].GetOpenGL().WorldToClient(x, y, 0.0f, px, py);
        tool->OnLButtonDown(px, py, flags);
    }

    ToolDocument td;
    RecordingBrush* tool = nullptr;
    std::weak_ptr<char> token;
};

TEST_F(BrushEngineTest, OverAGapTheBrushSitsAtTheNearestCircleDepthWithTheViewAxis)
{
    // The upper plate ends at x = 0; the lower one lies 5 mm deeper.
    CObjTriMesh steps = Plate(-10.0f, 0.0f);
    // The second plate covers x from 0 to 20 at z = -5, so seen from above the two meet at x = 0
    // without sharing a vertex.
    steps.AppendMesh(Plate(10.0f, -5.0f));
    steps.UpdateNormals(false);
    Open(std::move(steps));
    tool->m_nMode = CORVABrushEngine::ModeAdd;
    tool->m_fRadius = 2.0f;
    // With radius 2 the circle reaches from x = -1.5 to 2.5. The centre ray lands on the lower
    // plate at -5 while the left part of the circle lands on the upper one at 0, a jump of 5 mm.
    // The brush therefore takes the nearer depth, 0, and drops the triangle's axis.
    Move(0.5f, 0.0f);
    ASSERT_NE(tool->m_BrushPoint.tag, -1);
    EXPECT_NEAR(tool->m_BrushPoint.x, 0.5f, 0.05f);
    EXPECT_NEAR(tool->m_BrushPoint.z, 0.0f, 0.01f);
    EXPECT_EQ(tool->m_bTriangleAxis, 0);
    Down(0.5f, 0.0f);
    ASSERT_EQ(tool->steps.size(), 1u);
    // The axis points back towards the viewer: the camera looks down -z, yet the recorded z
    // component is +1.
    EXPECT_NEAR(tool->steps[0][5], 1.0f, 1e-5f) << "the view direction";

    // Away from the gap the centre counts, with the picked triangle's axis.
    tool->OnLButtonUp(0, 0, 0);
    // Here the circle covers x from 4 to 8, wholly on the lower plate, so there is no jump and the
    // centre hit decides both depth and axis.
    Move(6.0f, 0.0f);
    EXPECT_NEAR(tool->m_BrushPoint.z, -5.0f, 0.01f);
    EXPECT_EQ(tool->m_bTriangleAxis, 1);
}

TEST_F(BrushEngineTest, WhenTheCentreRayMissesTheNearestCircleSampleIsTaken)
{
    Open(Plate(-10.0f, 0.0f));
    tool->m_nMode = CORVABrushEngine::ModeAdd;
    tool->m_fRadius = 2.0f;
    // The plate ends at x = 0, so the centre ray misses it by 1 mm while the circle of radius 2
    // still reaches x = -1. The brush stays under the cursor at x = 1 and takes only its depth
    // from the circle hit.
    Move(1.0f, 0.0f);
    ASSERT_NE(tool->m_BrushPoint.tag, -1);
    EXPECT_NEAR(tool->m_BrushPoint.x, 1.0f, 0.05f);
    EXPECT_NEAR(tool->m_BrushPoint.z, 0.0f, 0.01f);
    EXPECT_EQ(tool->m_bTriangleAxis, 0);
    // Farther than the radius from the edge nothing is hit.
    Move(3.0f, 0.0f);
    EXPECT_EQ(tool->m_BrushPoint.tag, -1);
    // In remove mode the circle candidate moves on by the radius along the ray.
    tool->m_nMode = CORVABrushEngine::ModeRemove;
    Move(1.0f, 0.5f);
    // The hit depth is 0 and the ray runs down -z, so a radius of 2 gives 0 - 2 = -2.
    EXPECT_NEAR(tool->m_BrushPoint.z, -2.0f, 0.01f);
}

TEST_F(BrushEngineTest, AShownFixedModelHidesTheSurfaceBehindIt)
{
    // The cover spans x from 2 to 8, 3 mm above the plate. A brush of radius 1 at x = 5 lies
    // wholly beneath it and one at x = -5 wholly clear of it.
    CObjTriMesh cover = Plate(5.0f, 3.0f, 6.0f);
    Open(Plate(0.0f, 0.0f), BrushGeneration::II, &cover);
    for (int mode : {CORVABrushEngine::ModeSmooth, CORVABrushEngine::ModeAdd}) {
        SCOPED_TRACE(mode);
        tool->m_nMode = mode;
        tool->m_fRadius = 1.0f;
        // Shown again at the start of each round, because the round before ended with it hidden.
        cover.SetVisible(1);
        Move(5.0f, 0.0f);
        EXPECT_EQ(tool->m_BrushPoint.tag, -1);
        Move(-5.0f, 0.0f);
        EXPECT_NE(tool->m_BrushPoint.tag, -1);
        cover.SetVisible(0);
        Move(5.0f, 0.2f);
        EXPECT_NE(tool->m_BrushPoint.tag, -1);
        EXPECT_NEAR(tool->m_BrushPoint.z, 0.0f, 0.01f);
    }
}

// The regions against their definitions on the flat plate: the triangles
// whose three vertices lie inside (disc, or the swept segment) and are
// connected to the brush triangle through such triangles, and their vertices.
TEST_F(BrushEngineTest, DiscAndSweptRegionsAreTheFloodedTrianglesInside)
{
    Open(Plate(0.0f, 0.0f));
    tool->m_fRadius = 1.3f;
    Move(0.1f, 0.05f);
    ASSERT_NE(tool->m_BrushPoint.tag, -1);
    const CObjTriMesh& pick = tool->m_PickMesh;
    // Works out the region by brute force over every triangle, as the set of points nearer than
    // the radius to the segment from the brush centre to q. Passing the brush centre itself makes
    // the segment a point and the region a disc. No flood is run here, so the sets agree only if
    // the tool's flood reaches every inside triangle.
    const auto expected = [&](float qx, float qy) {
        const float cx = tool->m_BrushPoint.x, cy = tool->m_BrushPoint.y;
        const auto inside = [&](const CORVAPt& p) {
            const float sx = qx - cx, sy = qy - cy;
            const float len2 = sx * sx + sy * sy;
            // The nearest point on the segment, clamped to its ends. For a sweep of 2 mm to the
            // left, a vertex 1 mm left of the centre gives t = 2 / 4 = 0.5, and one 3 mm left
            // gives 1.5, cut to 1, which rounds off the end. The zero length of a plain disc must
            // be caught before the division.
            float t = len2 > 0.0f ? ((p.x - cx) * sx + (p.y - cy) * sy) / len2 : 0.0f;
            t = std::fmax(0.0f, std::fmin(1.0f, t));
            const float dx = p.x - (cx + t * sx), dy = p.y - (cy + t * sy);
            return dx * dx + dy * dy < tool->m_fRadius * tool->m_fRadius;
        };
        std::set<int32_t> vertices;
        // A triangle counts only with all three corners inside, so a vertex within the radius is
        // left out if each of its triangles sticks out. The set merges vertices shared by
        // neighbouring triangles.
        for (const CORVAMeshTri& tri : pick.m_vTriangles)
            if (inside(pick.m_vPoints[tri.i0]) && inside(pick.m_vPoints[tri.i1]) && inside(pick.m_vPoints[tri.i2]))
                vertices.insert({tri.i0, tri.i1, tri.i2});
        return vertices;
    };
    std::vector<int32_t> region;
    tool->SelectSmoothingVertices(region);
    EXPECT_EQ(std::set<int32_t>(region.begin(), region.end()), expected(tool->m_BrushPoint.x, tool->m_BrushPoint.y));
    // The comparison as sets ignores order, so the ascending order is asserted on its own.
    EXPECT_TRUE(std::is_sorted(region.begin(), region.end()));

    // Swept from a previous centre 2 mm to the left.
    tool->m_PreviousPoint = tool->m_BrushPoint;
    // The copy before this line brings the tag along, so the previous point counts as a position.
    // Only x is then moved.
    tool->m_PreviousPoint.x -= 2.0f;
    tool->SelectSweptVertices(region);
    const std::set<int32_t> swept = expected(tool->m_PreviousPoint.x, tool->m_PreviousPoint.y);
    EXPECT_EQ(std::set<int32_t>(region.begin(), region.end()), swept);
    // Guards against a sweep that selects no more than the disc at its end.
    EXPECT_GT(swept.size(), expected(tool->m_BrushPoint.x, tool->m_BrushPoint.y).size());
}

TEST_F(BrushEngineTest, GenerationOneNeedsShiftAndTakesTheWheelOnlyWithShift)
{
    Open(Plate(0.0f, 0.0f), BrushGeneration::I);
    EXPECT_FLOAT_EQ(tool->GetMovementThreshold(), 0.6f);
    tool->m_nMode = CORVABrushEngine::ModeAdd;
    Move(0.0f, 0.0f);
    ASSERT_NE(tool->m_BrushPoint.tag, -1);
    // The brush has a position at this point, so the missing Shift is the only thing that holds
    // the stroke back.
    Down(0.0f, 0.0f);
    EXPECT_EQ(tool->m_bStroke, 0) << "no stroke without Shift";
    // Navigating with a button held and no Shift takes the position away.
    Move(2.0f, 0.0f, MouseKeyLeft);
    EXPECT_EQ(tool->m_BrushPoint.tag, -1);
    // A hover with Shift brings the position back before the press.
    Move(2.0f, 0.0f, MouseKeyShift);
    Down(2.0f, 0.0f, MouseKeyLeft | MouseKeyShift);
    EXPECT_EQ(tool->m_bStroke, 1);
    EXPECT_EQ(tool->steps.size(), 1u);
    tool->OnLButtonUp(0, 0, MouseKeyShift);

    // False reports the wheel as not taken. The middle button does not stand in for Shift.
    EXPECT_FALSE(tool->OnMouseWheel(MouseKeyMiddle, 120, 0, 0));
    tool->m_fRadius = 2.0f;
    EXPECT_TRUE(tool->OnMouseWheel(MouseKeyShift, 120, 0, 0));
    // One wheel notch is 120 and adds 0.1, so 2.0 becomes 2.1.
    EXPECT_NEAR(tool->m_fRadius, 2.1f, 1e-5f);
    const float upper = 50.0f * CORVABrushEngine::VolumeCellSize;
    tool->m_fRadius = upper;
    // At the bound the wheel still counts as taken although the radius stays. StepRadius, in
    // contrast, returns false when nothing changes.
    EXPECT_TRUE(tool->OnMouseWheel(MouseKeyShift, 120, 0, 0));
    EXPECT_FLOAT_EQ(tool->m_fRadius, upper);
    tool->m_fRadius = 0.15f;
    // Even a single step of 0.1 would take 0.15 below the lower bound, so the radius ends at one
    // cell exactly.
    EXPECT_TRUE(tool->OnMouseWheel(MouseKeyShift, -1200, 0, 0));
    EXPECT_FLOAT_EQ(tool->m_fRadius, CORVABrushEngine::VolumeCellSize);
}

TEST_F(BrushEngineTest, InactiveToolsIgnoreTheMouseAndTheWheel)
{
    Open(Plate(0.0f, 0.0f));
    // Undoes the activation made in OnInitDialog. The brush point has had no position yet, so its
    // tag must still be -1 after the move.
    tool->m_nActive = -1;
    Move(0.0f, 0.0f);
    EXPECT_EQ(tool->m_BrushPoint.tag, -1);
    EXPECT_FALSE(tool->OnMouseWheel(MouseKeyShift, 120, 0, 0));
}

// ---- the single steps -----------------------------------------------------------------------

BrushSample Record(int sample, float depth) { return BrushSample{{0.0f, 0.0f, 0.0f}, depth, sample, 0}; }

TEST(BrushEngineSteps, DepthJumpsCountOnlyBetweenNeighbouringCircleSamplesBeyondThreeMillimetres)
{
    // Built on the stack and never passed to Create, so it has no meshes. HasDepthJump works on
    // the samples it is given alone.
    RecordingBrush brush(BrushGeneration::I);
    struct Row {
        const char* what;
        std::vector<BrushSample> samples;
        bool jump;
    };
    // Sample 0 is the centre and the circle starts at 1. A jump needs two circle samples with
    // consecutive numbers whose depths differ by more than 3 in either direction: 4.1 - 1.0 = 3.1
    // counts, 4.0 - 1.0 = 3.0 does not. Samples 1 and 3 are no neighbours, the centre is not
    // compared with the circle, and without a centre sample the answer is false.
    const std::vector<Row> rows = {
        {"empty", {}, false},
        {"centre only", {Record(0, 1.0f)}, false},
        {"even circle", {Record(0, 1.0f), Record(1, 1.0f), Record(2, 1.2f), Record(3, 0.9f)}, false},
        {"3.0 is no jump", {Record(0, 1.0f), Record(1, 1.0f), Record(2, 4.0f)}, false},
        {"3.1 between 1 and 2", {Record(0, 1.0f), Record(1, 1.0f), Record(2, 4.1f)}, true},
        {"falling jump", {Record(0, 5.0f), Record(4, 5.0f), Record(5, 1.5f)}, true},
        {"gap in the numbers", {Record(0, 1.0f), Record(1, 1.0f), Record(3, 9.0f)}, false},
        {"centre missed", {Record(1, 1.0f), Record(2, 9.0f)}, false},
        {"centre against the first circle sample", {Record(0, 9.0f), Record(1, 1.0f)}, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(brush.HasDepthJump(row.samples), row.jump) << row.what;
}

TEST(BrushEngineSteps, PlaneProjectionForTheModeMovesOnByTheRadiusOnlyWhenRemoving)
{
    RecordingBrush brush(BrushGeneration::I);
    brush.m_fRadius = 1.5f;
    const float down[3] = {0.0f, 0.0f, -1.0f};
    // Has unit length, as 0.36 + 0.64 = 1, so the dot product with it is a distance along the ray.
    const float slanted[3] = {0.6f, 0.0f, -0.8f};
    struct Row {
        int mode;
        const float* ray;
        float hit[3];
        float expected[3];
    };
    // The result lies on the ray through the centre, at the depth of the hit. Going down, the hit
    // is 2 deep and yields z = -2; removing adds the radius, 2 + 1.5 = 3.5. On the slanted ray 4.6
    // gives (2.76, 0, -3.68), and removing gives 6.1 and so (3.66, 0, -4.88).
    const Row rows[] = {
        {CORVABrushEngine::ModeAdd, down, {3.0f, 4.0f, -2.0f}, {0.0f, 0.0f, -2.0f}},
        {CORVABrushEngine::ModeSmooth, down, {3.0f, 4.0f, -2.0f}, {0.0f, 0.0f, -2.0f}},
        {CORVABrushEngine::ModeRemove, down, {3.0f, 4.0f, -2.0f}, {0.0f, 0.0f, -3.5f}},
        // Along the slanted ray the hit lies 0.6·1 + 0.8·5 = 4.6 from the centre's plane.
        {CORVABrushEngine::ModeAdd, slanted, {1.0f, 2.0f, -5.0f}, {2.76f, 0.0f, -3.68f}},
        {CORVABrushEngine::ModeRemove, slanted, {1.0f, 2.0f, -5.0f}, {3.66f, 0.0f, -4.88f}},
    };
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    for (const Row& row : rows) {
        brush.m_nMode = row.mode;
        float out[3];
        brush.ProjectOnPlaneForMode(centre, row.hit, row.ray, out);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(out[k], row.expected[k], 1e-5f) << "mode " << row.mode << " axis " << k;
    }
}

TEST(BrushEngineSteps, TheTemplateIsTheOriginAndFiftyUnitCirclePoints)
{
    RecordingBrush brush(BrushGeneration::II);
    brush.BuildBrushTemplate();
    brush.BuildBrushTemplate();   // built anew, not appended
    // One origin and 50 circle points. Had the second call appended, there would be 102.
    ASSERT_EQ(brush.m_BrushTemplate.m_vPoints.size(), 51u);
    const CORVAPt& o = brush.m_BrushTemplate.m_vPoints[0];
    EXPECT_EQ(o.x, 0.0f);
    EXPECT_EQ(o.y, 0.0f);
    EXPECT_EQ(o.z, 0.0f);
    for (int i : {1, 13, 26, 38, 50}) {
        // Point i lies at (i - 1) · 7.2 degrees: point 1 at 0, point 26 at 180 and point 50 at
        // 352.8, so the circle does not repeat its first point.
        const double a = 2.0 * 3.14159265358979 * (i - 1) / 50.0;
        const CORVAPt& p = brush.m_BrushTemplate.m_vPoints[static_cast<size_t>(i)];
        EXPECT_NEAR(p.x, std::cos(a), 1e-5) << i;
        EXPECT_NEAR(p.y, std::sin(a), 1e-5) << i;
        EXPECT_EQ(p.z, 0.0f) << i;
    }
}

TEST_F(BrushEngineTest, StepRadiusKeepsTheWheelsBoundsOfEachGeneration)
{
    const float cell = CORVABrushEngine::VolumeCellSize;
    struct Row {
        BrushGeneration generation;
        float radius;
        float step;
        float expected;
        bool changed;
    };
    const Row rows[] = {
        {BrushGeneration::I, 2.0f, 0.1f, 2.1f, true},
        {BrushGeneration::I, 2.0f, -5.0f, cell, true},
        {BrushGeneration::I, 5.9f, 1.0f, 50.0f * cell, true},
        {BrushGeneration::I, 0.05f, -0.1f, 0.05f, false},   // already below and going down
        {BrushGeneration::I, 0.05f, 0.1f, 0.15f, true},
        {BrushGeneration::I, 7.0f, 0.1f, 7.0f, false},   // already above and going up
        {BrushGeneration::I, 7.0f, -0.1f, 50.0f * cell, true},
        {BrushGeneration::II, 5.0f, 0.2f, 5.2f, true},
        {BrushGeneration::II, 14.9f, 0.2f, 15.0f, true},
        {BrushGeneration::II, 1.1f, -0.2f, 1.0f, true},
        {BrushGeneration::II, 0.5f, -0.2f, 0.5f, false},
        {BrushGeneration::II, 20.0f, 0.2f, 20.0f, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.radius << " + " << row.step);
        RecordingBrush brush(row.generation);
        brush.m_fRadius = row.radius;
        EXPECT_EQ(brush.StepRadius(row.step), row.changed);
        EXPECT_NEAR(brush.m_fRadius, row.expected, 1e-5f);
    }
    // With a view, a change redraws it; an unchanged radius does not.
    Open(Plate(0.0f, 0.0f), BrushGeneration::I);
    tool->m_fRadius = 2.0f;
    // The counter is read after opening the tool, so redraws from the setup do not count.
    const int before = td.views.Main().redraws;
    EXPECT_TRUE(tool->StepRadius(0.1f));
    EXPECT_EQ(td.views.Main().redraws, before + 1);
    tool->m_fRadius = 7.0f;
    EXPECT_FALSE(tool->StepRadius(0.1f));
    EXPECT_EQ(td.views.Main().redraws, before + 1);
}

TEST_F(BrushEngineTest, SingleRayPicksOnThePickMeshTheFixedModelAndTheLocalPlane)
{
    // A cover over the right half, 3 mm above the plate.
    CObjTriMesh cover = Plate(5.0f, 3.0f, 6.0f);
    Open(Plate(0.0f, 0.0f), BrushGeneration::II, &cover);
    const float down[3] = {0.0f, 0.0f, -1.0f};
    struct Row {
        float x, y;
        int coverShown;
        bool model;     // the plate is hit
        bool fixed;     // the cover is hit
        bool onPlane;   // the pick on the plane finds a position
    };
    // At (5, 0) with the cover shown both single picks hit, yet the pick on the plane finds
    // nothing because the cover hides the plate. Hidden, the cover is not even hit by its own
    // pick. The point at x = 30 lies past the plate's edge at 10.
    const Row rows[] = {
        {-5.0f, 0.0f, 1, true, false, true}, {5.0f, 0.0f, 1, true, true, false},    {5.0f, 0.0f, 0, true, false, true},
        {-5.0f, 0.0f, 0, true, false, true}, {30.0f, 0.0f, 1, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.x << " shown " << row.coverShown);
        cover.SetVisible(row.coverShown);
        const float start[3] = {row.x, row.y, 50.0f};
        float hit[3];
        // Returns a triangle index, which may be 0, or a negative number for a miss. The hit point
        // is read only after a hit.
        const int t = tool->PickModelTriangle(start, down, hit);
        EXPECT_EQ(t >= 0, row.model);
        if (t >= 0) {
            EXPECT_NEAR(hit[2], 0.0f, 1e-4f);
        }
        // Each pick looks at its own mesh alone: under the cover the model pick above still
        // reports the plate at 0, although the cover at 3 lies nearer to the start.
        const int f = tool->PickFixedModelTriangle(start, down, hit);
        EXPECT_EQ(f >= 0, row.fixed);
        if (f >= 0) {
            EXPECT_NEAR(hit[2], 3.0f, 1e-4f);
        }
        int px = 0, py = 0;
        td.views.views[0].GetOpenGL().WorldToClient(row.x, row.y, 0.0f, px, py);
        float point[3];
        // This pick starts from a pixel and not from an exact ray, hence the wider tolerance on x
        // below.
        const int p = tool->PickBrushPositionOnPlane(px, py, down, point);
        EXPECT_EQ(p >= 0, row.onPlane);
        if (p >= 0) {
            EXPECT_NEAR(point[0], row.x, 0.05f);
            EXPECT_NEAR(point[2], 0.0f, 1e-4f);
        }
    }
    // A point above the plate falls onto its fitted plane; far away nothing
    // is near, and the point stays as it is.
    const float above[3] = {1.1f, -2.3f, 0.2f};
    float projected[3];
    EXPECT_TRUE(tool->ProjectOnLocalPlane(above, projected));
    EXPECT_NEAR(projected[0], 1.1f, 1e-4f);
    EXPECT_NEAR(projected[1], -2.3f, 1e-4f);
    EXPECT_NEAR(projected[2], 0.0f, 1e-4f);
    const float far[3] = {40.0f, 40.0f, 7.0f};
    EXPECT_FALSE(tool->ProjectOnLocalPlane(far, projected));
    EXPECT_EQ(projected[0], 40.0f);
    EXPECT_EQ(projected[2], 7.0f);
}

TEST_F(BrushEngineTest, RestartApplyAndStoreMakeOneStrokeWithoutTouchingTheNavigation)
{
    Open(Plate(0.0f, 0.0f), BrushGeneration::I);
    tool->m_nMode = CORVABrushEngine::ModeAdd;
    Move(0.0f, 0.0f);
    ASSERT_NE(tool->m_BrushPoint.tag, -1);
    // An arbitrary value other than -1, so that the reset by the restart can be seen.
    tool->m_PreviousPoint.tag = 7;
    // The stroke is switched on by hand, without a press.
    tool->m_bStroke = 1;
    const int redraws = td.views.Main().redraws;
    EXPECT_EQ(tool->RestartStrokeAndApply(), 0);
    EXPECT_EQ(tool->m_PreviousPoint.tag, -1);
    EXPECT_EQ(tool->steps.size(), 1u);
    EXPECT_EQ(tool->m_nLastOperation, 1);
    EXPECT_EQ(td.views.Main().redraws, redraws + 1);

    // The result changes; the stroke's end takes it into the pick mesh and the history.
    tool->m_pResultMesh->m_vPoints[0].z = 0.5f;
    // Noted before the store, which writes into the current slot and then switches to the other
    // one. With slots 0 and 1 that is 1 - slot.
    const int slot = tool->m_nHistorySlot;
    td.views.Main().SetNavigationMode(CORVAView::NavNothing);
    // Planted beside the view's own mode, so that a restore inside StoreStrokeResult could be
    // noticed.
    tool->m_nSavedNavigationMode = 3;
    tool->StoreStrokeResult();
    EXPECT_EQ(tool->m_bStroke, 0);
    EXPECT_EQ(tool->m_nHistorySlot, 1 - slot);
    EXPECT_EQ(tool->m_bHistoryValid, 1);
    EXPECT_EQ(tool->m_History[slot].m_vPoints[0].z, 0.5f);
    EXPECT_EQ(tool->m_PickMesh.m_vPoints[0].z, 0.5f);
    EXPECT_EQ(td.views.Main().GetNavigationMode(), CORVAView::NavNothing) << "the navigation stays";
}

TEST_F(BrushEngineTest, SmoothingTheBrushRegionFlattensABumpAndNeedsAPosition)
{
    CObjTriMesh bumpy = Plate(0.0f, 0.0f);
    // Grid points lie 0.25 mm apart, so the limits catch -0.25, 0 and 0.25 on both axes: nine
    // vertices rise to 0.4.
    for (CORVAPt& p : bumpy.m_vPoints)
        if (std::fabs(p.x) < 0.3f && std::fabs(p.y) < 0.3f)
            p.z = 0.4f;
    bumpy.UpdateNormals(false);
    Open(std::move(bumpy), BrushGeneration::I);
    tool->m_nMode = CORVABrushEngine::ModeSmooth;
    tool->m_fRadius = 1.5f;
    // No position: nothing to smooth.
    EXPECT_EQ(tool->SmoothBrushRegion(), 1);
    EXPECT_TRUE(tool->m_Region.empty());
    // With radius 1.5 the disc reaches back to x = -0.7, so the whole bump lies inside although
    // the brush is centred beside it.
    Move(0.8f, 0.0f);
    ASSERT_NE(tool->m_BrushPoint.tag, -1);
    // Reads the result mesh, which is the one that smoothing changes. It starts from 0, so dips
    // below the plate do not count.
    const auto peak = [this] {
        float z = 0.0f;
        for (const CORVAPt& p : tool->m_pResultMesh->m_vPoints)
            z = std::max(z, p.z);
        return z;
    };
    const float before = peak();
    // Cleared first, so the 2 expected below must come from this smoothing. A material step leaves
    // 1.
    tool->m_nLastOperation = 0;
    EXPECT_EQ(tool->SmoothBrushRegion(), 0);
    EXPECT_FALSE(tool->m_Region.empty());
    EXPECT_TRUE(std::is_sorted(tool->m_Region.begin(), tool->m_Region.end()));
    EXPECT_LT(peak(), before - 0.05f);
    EXPECT_EQ(tool->m_nLastOperation, 2);
    // A brush too small to hold a whole triangle keeps the brush triangle
    // itself, which the flood visits whatever its vertices.
    tool->m_fRadius = 0.05f;
    EXPECT_EQ(tool->SmoothBrushRegion(), 0);
    // The tag of the brush point is the index of the picked triangle in the pick mesh. The cast is
    // valid only because the tag was checked against -1 above.
    const CORVAMeshTri& brushTriangle = tool->m_PickMesh.m_vTriangles[static_cast<size_t>(tool->m_BrushPoint.tag)];
    std::vector<int32_t> corners = {brushTriangle.i0, brushTriangle.i1, brushTriangle.i2};
    // The region comes out in ascending order, so the corners are sorted before the two vectors
    // are compared.
    std::sort(corners.begin(), corners.end());
    EXPECT_EQ(tool->m_Region, corners);
}

// Used for the tests that read pixels back and so need a real GL context. Each test builds its own
// document and ends the tool itself through OnCancel.
class BrushDiscTest : public orvena::test::GLTest {
protected:
    // Both views show the document seen at a slant; the painting view keeps
    // its frame, the reference renders in full.
    static void ShowAtASlant(CORVAView& view, CORVAView& reference)
    {
        // Both views get the same size and rotation, since otherwise a comparison pixel by pixel
        // would mean nothing.
        for (CORVAView* v : {&view, &reference}) {
            v->GetOpenGL().Resize(kSize, kSize);
            v->OnUpdate(0);
            v->GetOpenGL().RotateFree(0, -15);
        }
        view.SetKeepSceneFrame(true);
    }
};

TEST_F(BrushDiscTest, TheDiscIsDrawnTranslucentOverTheScene)
{
    ToolDocument td;
    auto mesh = std::make_unique<CObjTriMesh>(Plate(0.0f, 0.0f));
    CObjTriMesh* modelled = mesh.get();
    td.doc.AddObject(nullptr, mesh.release(), 0);
    auto* tool = new RecordingBrush(BrushGeneration::II);
    const std::weak_ptr<char> token = tool->LifeToken();
    tool->modelled = modelled;
    tool->Create(CInteractionDlg::EmptyTemplate);
    m_gl->SetupOrtho(-10.0, 10.0, -10.0, 10.0);
    tool->m_fRadius = 5.0f;
    // The position is set by hand instead of picked: at the origin, facing the viewer, with a tag
    // other than -1 so that Draw takes it as present. Radius 5 in a picture from -10 to 10 covers
    // the centre pixel but not the corner.
    tool->m_BrushPoint.x = tool->m_BrushPoint.y = tool->m_BrushPoint.z = 0.0f;
    tool->m_BrushPoint.nx = tool->m_BrushPoint.ny = 0.0f;
    tool->m_BrushPoint.nz = 1.0f;
    tool->m_BrushPoint.tag = 0;
    tool->Draw();
    const auto centre = m_gl->ReadPixel(kSize / 2, kSize / 2);
    EXPECT_EQ(centre[0], 0);
    // Only the disc is drawn, over black, so the pixel is the disc's colour times its opacity of
    // 0.33: about 58 in green and 53 in blue.
    EXPECT_NEAR(centre[1], 0.33 * 0.6941 * 255, 2.0);
    EXPECT_NEAR(centre[2], 0.33 * 0.6353 * 255, 2.0);
    const auto corner = m_gl->ReadPixel(2, 2);
    EXPECT_EQ(corner[1], 0);
    // Without a position nothing is drawn.
    m_gl->SetupOrtho(-10.0, 10.0, -10.0, 10.0);
    tool->m_BrushPoint.tag = -1;
    tool->Draw();
    EXPECT_EQ(m_gl->ReadPixel(kSize / 2, kSize / 2)[1], 0);
    tool->OnCancel();
    EXPECT_TRUE(token.expired());
}

// The tool's view keeps its frame of the plate, seen at a slant: a hover
// paints the disc over it, pixel for pixel (colour and depth) as a full
// render of the same state; a stroke's move renders the scene.
TEST_F(BrushDiscTest, AHoverPaintsTheDiscOverTheKeptFrameAsAFullRenderWould)
{
    ToolDocument td;
    td.app.m_bAxesTriad = 0;
    auto mesh = std::make_unique<CObjTriMesh>(Plate(0.0f, 0.0f));
    // The waves run between -1 and 1, so the disc meets a surface of varying depth. Normals and
    // bounding box are worked out again afterwards because they follow from the points.
    for (CORVAPt& p : mesh->m_vPoints)
        p.z = std::sin(p.x / 2.0f) * std::cos(p.y / 3.0f);
    mesh->UpdateNormals(false);
    mesh->ComputeBoundingBox();
    CObjTriMesh* modelled = mesh.get();
    td.doc.AddObject(nullptr, mesh.release(), 0);
    CORVAView view(&td.doc, &td.app), reference(&td.doc, &td.app);
    ShowAtASlant(view, reference);
    // The tool takes the painting view as its own.
    CORVAAfxObject::ScopedOverride record(&td.doc, &view, &td.app);
    auto* tool = new RecordingBrush(BrushGeneration::II);
    const std::weak_ptr<char> token = tool->LifeToken();
    tool->modelled = modelled;
    tool->Create(CInteractionDlg::EmptyTemplate);
    tool->m_nMode = CORVABrushEngine::ModeAdd;
    tool->m_fRadius = 3.0f;
    // Both views draw the same tool, so the reference shows the same disc at the same position.
    view.SetInteractionElement(tool);
    reference.SetInteractionElement(tool);
    const auto move = [&](float x, float y, int flags) {
        int px = 0, py = 0;
        view.GetOpenGL().WorldToClient(x, y, 0.0f, px, py);
        tool->OnMouseMove(px, py, flags);
    };
    view.RedrawOverlay();
    view.OnDraw();
    // The first paint renders the scene in full and leaves the kept frame that the hovers below
    // paint over.
    ASSERT_TRUE(view.HasKeptSceneFrame());
    orvena::test::GLFrame before = m_gl->ReadFrame();
    struct Hover {
        float x, y;
        bool onThePlate;
    };
    // The last hover is off the plate: the position is lost, and the paint must make the earlier
    // disc disappear.
    for (const Hover& h : {Hover{1.0f, 2.0f, true}, Hover{-4.0f, -1.0f, true}, Hover{30.0f, 0.0f, false}}) {
        SCOPED_TRACE(h.x);
        move(h.x, h.y, 0);
        ASSERT_EQ(tool->m_BrushPoint.tag != -1, h.onThePlate);
        orvena::test::ExpectOverlayPaintAsFullRender(view, reference, *m_gl, before);
    }
    // One for each hover, including the one without a disc. The first full render is not among
    // them.
    EXPECT_EQ(view.GetOverlayPaintCount(), 3u);
    // A stroke's move changes the model: the scene is rendered.
    move(1.0f, 2.0f, 0);
    // Draws the pending hover before the press, so that the render counted below belongs to the
    // stroke.
    view.OnDraw();
    int px = 0, py = 0;
    view.GetOpenGL().WorldToClient(1.0f, 2.0f, 0.0f, px, py);
    tool->OnLButtonDown(px, py, MouseKeyLeft);
    move(-2.0f, 2.0f, MouseKeyLeft);
    ASSERT_TRUE(tool->m_bStroke);
    const uint64_t renders = view.GetRenderCount();
    view.OnDraw();
    EXPECT_EQ(view.GetRenderCount(), renders + 1);
    tool->OnLButtonUp(px, py, 0);
    // Both views let go of the tool before OnCancel destroys it, so neither is left with a pointer
    // to a dead object.
    view.SetInteractionElement(nullptr);
    reference.SetInteractionElement(nullptr);
    tool->OnCancel();
    EXPECT_TRUE(token.expired());
}

// A brush whose steps raise the result mesh under the disc and change
// nothing else, as the surface brush does.
class RaisingBrush : public RecordingBrush {
public:
    RaisingBrush() : RecordingBrush(BrushGeneration::II) {}
    int ApplyMaterialStep(const float* centre, const float* axis) override
    {
        // Keeps the recording, so the test can still count the steps.
        RecordingBrush::ApplyMaterialStep(centre, axis);
        for (CORVAPt& p : m_pResultMesh->m_vPoints) {
            // Only the distance in x and y counts, so height already gained does not move a vertex
            // out of the disc. Overlapping steps add up: a vertex under two of them rises by 0.6.
            const float dx = p.x - centre[0], dy = p.y - centre[1];
            if (dx * dx + dy * dy < m_fRadius * m_fRadius)
                p.z += 0.3f;
        }
        m_pResultMesh->UpdateNormals(false);
        return 0;
    }
    // Lets the engine name the result mesh as the moving object during a stroke, so the view can
    // keep a frame of everything else.
    bool StrokeChangesOnlyTheResultMesh() const override { return true; }
};

// A stroke's steps paint the result mesh over the kept frame of the rest of
// the scene, pixel for pixel as a full render; its start and its end render
// the scene.
TEST_F(BrushDiscTest, AStrokesStepsPaintTheResultMeshOverTheKeptFrameAsAFullRenderWould)
{
    ToolDocument td;
    td.app.m_bAxesTriad = 0;
    auto mesh = std::make_unique<CObjTriMesh>(Plate(0.0f, 0.0f));
    mesh->ComputeBoundingBox();
    CObjTriMesh* modelled = mesh.get();
    td.doc.AddObject(nullptr, mesh.release(), 0);
    // The rest of the scene: a wavy plate under the modelled one, partly above it.
    auto* below = new CObjTriMesh(Plate(3.0f, 0.0f, 26.0f));
    // Heights run from -0.5 to 0.3, so this plate lies partly above the modelled one at 0. The
    // painted mesh is then right only if its depth is compared with the kept frame's.
    for (CORVAPt& p : below->m_vPoints)
        p.z = 0.4f * std::sin(p.x / 2.0f) * std::cos(p.y / 3.0f) - 0.1f;
    below->UpdateNormals(false);
    below->ComputeBoundingBox();
    below->SetColor(0x3080FFu);
    td.doc.AddObject(nullptr, below, 0);
    CORVAView view(&td.doc, &td.app), reference(&td.doc, &td.app);
    ShowAtASlant(view, reference);
    CORVAAfxObject::ScopedOverride record(&td.doc, &view, &td.app);
    auto* tool = new RaisingBrush;
    const std::weak_ptr<char> token = tool->LifeToken();
    tool->modelled = modelled;
    tool->Create(CInteractionDlg::EmptyTemplate);
    modelled->SetVisible(0);   // the result mesh stands for it
    tool->m_nMode = CORVABrushEngine::ModeAdd;
    tool->m_fRadius = 3.0f;
    view.SetInteractionElement(tool);
    reference.SetInteractionElement(tool);
    const auto at = [&](float x, float y, int& px, int& py) { view.GetOpenGL().WorldToClient(x, y, 0.0f, px, py); };
    int px = 0, py = 0;
    at(-4.0f, 1.0f, px, py);
    tool->OnMouseMove(px, py, 0);
    ASSERT_NE(tool->m_BrushPoint.tag, -1);
    view.OnDraw();
    EXPECT_EQ(tool->GetMovingObject(), nullptr) << "no stroke yet";
    // The press renders the raised mesh and keeps the frame of the rest.
    uint64_t renders = view.GetRenderCount();
    tool->OnLButtonDown(px, py, MouseKeyLeft);
    ASSERT_TRUE(tool->m_bStroke);
    // From the press until the button is released the result mesh is the moving object. Before and
    // after, it is a null pointer.
    EXPECT_EQ(tool->GetMovingObject(), tool->m_pResultMesh);
    view.OnDraw();
    EXPECT_EQ(view.GetRenderCount(), renders + 1);
    ASSERT_TRUE(view.HasKeptSceneFrame());
    orvena::test::GLFrame before = m_gl->ReadFrame();
    // The moves are 2 to 2.5 mm long, and each must lead to exactly one further step, so that
    // every paint has a changed mesh to show.
    for (const float x : {-2.0f, 0.5f, 3.0f}) {
        SCOPED_TRACE(x);
        at(x, 1.5f, px, py);
        const size_t steps = tool->steps.size();
        tool->OnMouseMove(px, py, MouseKeyLeft);
        ASSERT_EQ(tool->steps.size(), steps + 1);
        orvena::test::ExpectOverlayPaintAsFullRender(view, reference, *m_gl, before);
    }
    EXPECT_EQ(view.GetOverlayPaintCount(), 3u);
    // Read again, because the render after the press has raised the count since the first reading.
    renders = view.GetRenderCount();
    tool->OnLButtonUp(px, py, 0);
    EXPECT_EQ(tool->GetMovingObject(), nullptr);
    view.OnDraw();
    EXPECT_EQ(view.GetRenderCount(), renders + 1);
    view.SetInteractionElement(nullptr);
    reference.SetInteractionElement(nullptr);
    tool->OnCancel();
    EXPECT_TRUE(token.expired());
}

}   // namespace
