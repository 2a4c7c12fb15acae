// The brush engine in both generations through a small tool whose material
// step only records its centre and axis, headless with the CPU camera looking
// down -z: picks over a gap deeper than 3 mm and past an edge, the occlusion
// by a shown fixed model, the disc and swept regions against their
// definitions, the generation-I rules for Shift and the wheel, and the disc
// drawn into a GL context.

#include "modelling/CORVABrushEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "core/CORVAMathCore.h"
#include "objects/document/CORVADoc.h"
#include "support/GLContext.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::ToolDocument;

class RecordingBrush : public CORVABrushEngine {
public:
    explicit RecordingBrush(BrushGeneration generation) : CORVABrushEngine(EmptyTemplate, generation) {}
    bool OnInitDialog() override
    {
        CInteractionDlg::OnInitDialog();
        auto* result = new CObjTriMesh(*modelled);
        m_pResultMesh = result;
        m_pDoc->AddObject(modelled, result, 0);
        RefreshPickMesh();
        InitialiseEngine();
        m_nActive = 0;
        return true;
    }
    int ApplyMaterialStep(const float* centre, const float* axis) override
    {
        steps.push_back({centre[0], centre[1], centre[2], axis[0], axis[1], axis[2]});
        return 0;
    }
    CObjTriMesh* modelled = nullptr;
    std::vector<std::array<float, 6>> steps;
};

// A 20 mm plate in z = 0 centred at (cx, 0), 0.25 mm squares.
CObjTriMesh Plate(float cx, float z, float size = 20.0f)
{
    CObjTriMesh plate = orvena::test::Transformed(orvena::test::MakeSquareGrid(80, size), 1.0f, cx, 0.0f, z);
    plate.UpdateNormals(false);
    return plate;
}

class BrushEngineTest : public ::testing::Test {
protected:
    void SetUp() override { td.views.Main().LookDownZ(0.0f, 0.0f, 15.0f, 600, 600); }
    void TearDown() override
    {
        if (!token.expired())
            tool->OnCancel();
    }
    RecordingBrush* Open(CObjTriMesh shape, BrushGeneration generation = BrushGeneration::II,
                         CObjTriMesh* fixed = nullptr)
    {
        auto mesh = std::make_unique<CObjTriMesh>(std::move(shape));
        CObjTriMesh* modelled = mesh.get();
        td.doc.AddObject(nullptr, mesh.release(), 0);
        modelled->SetName("WaxModel");
        tool = new RecordingBrush(generation);
        token = tool->LifeToken();
        tool->modelled = modelled;
        tool->m_pFixedModel = fixed;
        tool->Create(CInteractionDlg::EmptyTemplate);
        return tool;
    }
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
    steps.AppendMesh(Plate(10.0f, -5.0f));
    steps.UpdateNormals(false);
    Open(std::move(steps));
    tool->m_nMode = CORVABrushEngine::ModeAdd;
    tool->m_fRadius = 2.0f;
    Move(0.5f, 0.0f);
    ASSERT_NE(tool->m_BrushPoint.tag, -1);
    EXPECT_NEAR(tool->m_BrushPoint.x, 0.5f, 0.05f);
    EXPECT_NEAR(tool->m_BrushPoint.z, 0.0f, 0.01f);
    EXPECT_EQ(tool->m_bTriangleAxis, 0);
    Down(0.5f, 0.0f);
    ASSERT_EQ(tool->steps.size(), 1u);
    EXPECT_NEAR(tool->steps[0][5], 1.0f, 1e-5f) << "the view direction";

    // Away from the gap the centre counts, with the picked triangle's axis.
    tool->OnLButtonUp(0, 0, 0);
    Move(6.0f, 0.0f);
    EXPECT_NEAR(tool->m_BrushPoint.z, -5.0f, 0.01f);
    EXPECT_EQ(tool->m_bTriangleAxis, 1);
}

TEST_F(BrushEngineTest, WhenTheCentreRayMissesTheNearestCircleSampleIsTaken)
{
    Open(Plate(-10.0f, 0.0f));
    tool->m_nMode = CORVABrushEngine::ModeAdd;
    tool->m_fRadius = 2.0f;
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
    EXPECT_NEAR(tool->m_BrushPoint.z, -2.0f, 0.01f);
}

TEST_F(BrushEngineTest, AShownFixedModelHidesTheSurfaceBehindIt)
{
    CObjTriMesh cover = Plate(5.0f, 3.0f, 6.0f);
    Open(Plate(0.0f, 0.0f), BrushGeneration::II, &cover);
    for (int mode : {CORVABrushEngine::ModeSmooth, CORVABrushEngine::ModeAdd}) {
        SCOPED_TRACE(mode);
        tool->m_nMode = mode;
        tool->m_fRadius = 1.0f;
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
    const auto expected = [&](float qx, float qy) {
        const float cx = tool->m_BrushPoint.x, cy = tool->m_BrushPoint.y;
        const auto inside = [&](const CORVAPt& p) {
            const float sx = qx - cx, sy = qy - cy;
            const float len2 = sx * sx + sy * sy;
            float t = len2 > 0.0f ? ((p.x - cx) * sx + (p.y - cy) * sy) / len2 : 0.0f;
            t = std::fmax(0.0f, std::fmin(1.0f, t));
            const float dx = p.x - (cx + t * sx), dy = p.y - (cy + t * sy);
            return dx * dx + dy * dy < tool->m_fRadius * tool->m_fRadius;
        };
        std::set<int32_t> vertices;
        for (const CORVAMeshTri& tri : pick.m_vTriangles)
            if (inside(pick.m_vPoints[tri.i0]) && inside(pick.m_vPoints[tri.i1]) && inside(pick.m_vPoints[tri.i2]))
                vertices.insert({tri.i0, tri.i1, tri.i2});
        return vertices;
    };
    std::vector<int32_t> region;
    tool->SelectSmoothingVertices(region);
    EXPECT_EQ(std::set<int32_t>(region.begin(), region.end()), expected(tool->m_BrushPoint.x, tool->m_BrushPoint.y));
    EXPECT_TRUE(std::is_sorted(region.begin(), region.end()));

    // Swept from a previous centre 2 mm to the left.
    tool->m_PreviousPoint = tool->m_BrushPoint;
    tool->m_PreviousPoint.x -= 2.0f;
    tool->SelectSweptVertices(region);
    const std::set<int32_t> swept = expected(tool->m_PreviousPoint.x, tool->m_PreviousPoint.y);
    EXPECT_EQ(std::set<int32_t>(region.begin(), region.end()), swept);
    EXPECT_GT(swept.size(), expected(tool->m_BrushPoint.x, tool->m_BrushPoint.y).size());
}

TEST_F(BrushEngineTest, GenerationOneNeedsShiftAndTakesTheWheelOnlyWithShift)
{
    Open(Plate(0.0f, 0.0f), BrushGeneration::I);
    EXPECT_FLOAT_EQ(tool->GetMovementThreshold(), 0.6f);
    tool->m_nMode = CORVABrushEngine::ModeAdd;
    Move(0.0f, 0.0f);
    ASSERT_NE(tool->m_BrushPoint.tag, -1);
    Down(0.0f, 0.0f);
    EXPECT_EQ(tool->m_bStroke, 0) << "no stroke without Shift";
    // Navigating with a button held and no Shift takes the position away.
    Move(2.0f, 0.0f, MouseKeyLeft);
    EXPECT_EQ(tool->m_BrushPoint.tag, -1);
    Move(2.0f, 0.0f, MouseKeyShift);
    Down(2.0f, 0.0f, MouseKeyLeft | MouseKeyShift);
    EXPECT_EQ(tool->m_bStroke, 1);
    EXPECT_EQ(tool->steps.size(), 1u);
    tool->OnLButtonUp(0, 0, MouseKeyShift);

    EXPECT_FALSE(tool->OnMouseWheel(MouseKeyMiddle, 120, 0, 0));
    tool->m_fRadius = 2.0f;
    EXPECT_TRUE(tool->OnMouseWheel(MouseKeyShift, 120, 0, 0));
    EXPECT_NEAR(tool->m_fRadius, 2.1f, 1e-5f);
    const float upper = 50.0f * CORVABrushEngine::VolumeCellSize;
    tool->m_fRadius = upper;
    EXPECT_TRUE(tool->OnMouseWheel(MouseKeyShift, 120, 0, 0));
    EXPECT_FLOAT_EQ(tool->m_fRadius, upper);
    tool->m_fRadius = 0.15f;
    EXPECT_TRUE(tool->OnMouseWheel(MouseKeyShift, -1200, 0, 0));
    EXPECT_FLOAT_EQ(tool->m_fRadius, CORVABrushEngine::VolumeCellSize);
}

TEST_F(BrushEngineTest, InactiveToolsIgnoreTheMouseAndTheWheel)
{
    Open(Plate(0.0f, 0.0f));
    tool->m_nActive = -1;
    Move(0.0f, 0.0f);
    EXPECT_EQ(tool->m_BrushPoint.tag, -1);
    EXPECT_FALSE(tool->OnMouseWheel(MouseKeyShift, 120, 0, 0));
}

class BrushDiscTest : public orvena::test::GLTest {};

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
    tool->m_BrushPoint.x = tool->m_BrushPoint.y = tool->m_BrushPoint.z = 0.0f;
    tool->m_BrushPoint.nx = tool->m_BrushPoint.ny = 0.0f;
    tool->m_BrushPoint.nz = 1.0f;
    tool->m_BrushPoint.tag = 0;
    tool->Draw();
    const auto centre = m_gl->ReadPixel(kSize / 2, kSize / 2);
    EXPECT_EQ(centre[0], 0);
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

}   // namespace
