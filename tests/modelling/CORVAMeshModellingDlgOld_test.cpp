// The older wax-layer tool headless with the CPU camera looking down -z,
// opened by a test creator on a slab: sphere stamps every
// max(0.1 x radius, cell) (1.0 away: 5, 0.15 away: 1), the tool sphere kept
// for radius changes up to 0.001, the end points of add and remove, the
// "Thickness" brush on the fixed model, a hidden fixed model still hiding
// what lies behind it, Cancel bringing the modelled object back exactly,
// and OK cutting the fixed model out (or, without one, keeping a smoothed mesh).

#include "modelling/CORVAMeshModellingDlgOld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "objects/document/CORVADoc.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::ToolDocument;
using Tool = CORVAMeshModellingDlgOld;

std::vector<float> Steps(float from, float to, float step)
{
    std::vector<float> v;
    for (float x = from; x <= to + 1e-4f; x += step)
        v.push_back(x);
    return v;
}

CObjTriMesh MakeBlock(float x0, float x1, float y0, float y1, float z0, float z1)
{
    CObjTriMesh box = orvena::test::MakeGridBox(Steps(x0, x1, 0.5f), Steps(y0, y1, 0.5f), Steps(z0, z1, 0.5f));
    box.UpdateNormals(false);
    return box;
}

float MaxZ(const CObjTriMesh& mesh)
{
    float z = -1e9f;
    for (const CORVAPt& p : mesh.m_vPoints)
        z = std::max(z, p.z);
    return z;
}

class OlderToolTest : public ::testing::Test {
protected:
    void SetUp() override { td.views.Main().LookDownZ(0.0f, 0.0f, 8.0f, 400, 400); }
    void TearDown() override
    {
        if (!token.expired())
            tool->OnCancel();
    }
    CObjTriMesh* Add(CObjTriMesh shape, const std::string& name)
    {
        auto mesh = std::make_unique<CObjTriMesh>(std::move(shape));
        CObjTriMesh* raw = mesh.get();
        td.doc.AddObject(nullptr, mesh.release(), 0);
        raw->SetName(name);
        return raw;
    }
    // The creator: a 12 x 12 x 1 mm slab as modelled object.
    Tool* Open(CObjTriMesh* fixed = nullptr)
    {
        modelled = Add(MakeBlock(-6.0f, 6.0f, -6.0f, 6.0f, 0.0f, 1.0f), "Cast");
        tool = new Tool;
        token = tool->LifeToken();
        tool->m_pModelledObject = modelled;
        tool->m_pFixedModel = fixed;
        tool->Create(Tool::TemplateId);
        tool->ShowWindow();
        return tool;
    }
    void Click(int id)
    {
        tool->GetWindow()->SetCheck(id, 1);
        tool->OnCommand(id, NotifyClicked);
    }
    void Client(float x, float y, int& px, int& py) { td.views.views[0].GetOpenGL().WorldToClient(x, y, 0.0f, px, py); }
    void Stroke(float x0, float x1, float y)
    {
        int px = 0, py = 0;
        Client(x0, y, px, py);
        tool->OnMouseMove(px, py, MouseKeyShift);
        tool->OnLButtonDown(px, py, MouseKeyLeft | MouseKeyShift);
        for (float x = x0 + 0.7f; x <= x1; x += 0.7f) {
            Client(x, y, px, py);
            tool->OnMouseMove(px, py, MouseKeyLeft | MouseKeyShift);
        }
        Client(x1, y, px, py);
        tool->OnLButtonUp(px, py, MouseKeyShift);
    }

    ToolDocument td;
    CObjTriMesh* modelled = nullptr;
    Tool* tool = nullptr;
    std::weak_ptr<char> token;
};

TEST_F(OlderToolTest, OpensWithFixedDefaultsThicknessAndNoContactRow)
{
    Open();
    CToolWindow* w = tool->GetWindow();
    EXPECT_EQ(w->GetItemText(Tool::IdRadiusField), "1.50");
    EXPECT_EQ(w->GetItemText(Tool::IdDepthField), "0.50");
    EXPECT_EQ(tool->m_nIntensity, 50);
    EXPECT_EQ(tool->m_nMode, Tool::ModeAdd);
    EXPECT_TRUE(w->IsControlShown(Tool::IdThickness));
    for (int id : {Tool::IdContactLabel, Tool::IdContactField, Tool::IdContactUnit})
        EXPECT_FALSE(w->IsControlShown(id)) << id;
    EXPECT_EQ(td.doc.GetObjects().FindByName("Cast"), tool->m_pResultMesh);
    EXPECT_NEAR(MaxZ(*tool->m_pResultMesh), 1.0f, 0.1f);
    EXPECT_FLOAT_EQ(tool->GetMovementThreshold(), modelled->GetAverageEdgeLength());
    Click(Tool::IdThickness);
    EXPECT_EQ(tool->m_nMode, Tool::ModeThickness);
    EXPECT_EQ(w->GetItemText(Tool::IdValueLabel), "Thickness:");
    EXPECT_EQ(w->GetItemText(Tool::IdUnitLabel), "mm");
    EXPECT_EQ(w->GetItemText(Tool::IdDepthField), "0.50");
    // The radius is clamped to the volume's cells as in the first tool.
    for (const auto& [typed, shown] : {std::pair{"10", "5.93"}, std::pair{"0.05", "0.12"}}) {
        w->SetItemText(Tool::IdRadiusField, typed);
        tool->OnCommand(Tool::IdRadiusField, NotifyKillFocus);
        EXPECT_EQ(w->GetItemText(Tool::IdRadiusField), shown);
    }
}

// Radius 2 and the cell 0.1187 give the step 0.2.
TEST_F(OlderToolTest, StampsEveryStepAlongTheStrokeAndKeepsTheSphereForTinyRadiusChanges)
{
    Open();
    tool->m_fRadius = 2.0f;
    const float up[3] = {0.0f, 0.0f, 1.0f};
    struct Row {
        const char* what;
        float centreX;
        float radius;
        int stamps;
        bool rebuilt;
    };
    const Row rows[] = {
        {"first step", 0.0f, 2.0f, 1, true},
        {"1.0 away", 1.0f, 2.0f, 5, false},
        {"0.15 away", 1.15f, 2.0005f, 1, false},
        {"radius changed by 0.01", 1.15f, 2.0105f, 1, true},
    };
    tool->m_PreviousPoint.tag = -1;
    float lastToolRadius = -1.0f;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        tool->m_fRadius = row.radius;
        const float centre[3] = {row.centreX, 0.0f, 1.0f};
        EXPECT_EQ(tool->ApplyVolumeTool(centre, up), 0);
        ASSERT_EQ(tool->m_ToolPositions.GetNumPoints(), row.stamps);
        // Add mode: the end point lies depth - radius along the axis.
        const CORVAPt& last = tool->m_ToolPositions.m_vPoints.back();
        EXPECT_NEAR(last.x, row.centreX, 1e-5f);
        EXPECT_NEAR(last.z, 1.0f + 0.5f - row.radius, 1e-5f);
        EXPECT_EQ(tool->m_PreviousPoint.tag, 0) << "the step succeeded";
        EXPECT_NEAR(tool->m_PreviousPoint.x, row.centreX, 1e-5f);
        EXPECT_EQ(tool->m_fToolRadius != lastToolRadius, row.rebuilt);
        lastToolRadius = tool->m_fToolRadius;
    }
    // The five stamps of the second row lay 0.2 apart; the material reaches 0.5 above the slab.
    EXPECT_NEAR(MaxZ(*tool->m_pResultMesh), 1.5f, 0.13f);
    // Remove mode: radius - depth along the axis.
    Click(Tool::IdRemoveMaterial);
    tool->m_fRadius = 2.0f;
    tool->m_PreviousPoint.tag = -1;
    const float centre[3] = {-3.0f, 0.0f, 1.0f};
    tool->ApplyVolumeTool(centre, up);
    ASSERT_EQ(tool->m_ToolPositions.GetNumPoints(), 1);
    EXPECT_NEAR(tool->m_ToolPositions.m_vPoints[0].z, 1.0f + 1.5f, 1e-5f);
}

TEST_F(OlderToolTest, ThicknessPicksOnTheFixedModelAndAHiddenFixedModelStillHides)
{
    // A block standing over the slab's right half, hidden.
    CObjTriMesh* fixed = Add(MakeBlock(1.0f, 5.0f, -5.0f, 5.0f, 2.0f, 3.0f), "FixedModel");
    fixed->SetVisible(0);
    Open(fixed);
    int px = 0, py = 0;
    struct Row {
        int mode;
        float x;
        bool brush;
        float z;
    };
    // Add material behind the block: hidden; beside it: on the slab; thickness: on the block only.
    const Row rows[] = {{Tool::ModeAdd, 3.0f, false, 0.0f},
                        {Tool::ModeAdd, -3.0f, true, 1.0f},
                        {Tool::ModeThickness, 3.0f, true, 3.0f},
                        {Tool::ModeThickness, -3.0f, false, 0.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode * 10 + static_cast<int>(row.x));
        Click(row.mode == Tool::ModeAdd ? Tool::IdAddMaterial : Tool::IdThickness);
        Client(row.x, 0.0f, px, py);
        tool->OnMouseMove(px, py, MouseKeyShift);
        ASSERT_EQ(tool->m_BrushPoint.tag != -1, row.brush);
        if (row.brush) {
            EXPECT_NEAR(tool->m_BrushPoint.z, row.z, 0.15f);
        }
    }
    // A thickness stroke on the block adds material above it (the axis is the view direction).
    tool->m_fRadius = 1.0f;
    Client(3.0f, 0.0f, px, py);
    tool->OnMouseMove(px + 40, py, MouseKeyShift);
    tool->OnMouseMove(px, py, MouseKeyShift);
    tool->OnLButtonDown(px, py, MouseKeyLeft | MouseKeyShift);
    tool->OnLButtonUp(px, py, MouseKeyShift);
    EXPECT_NEAR(MaxZ(*tool->m_pResultMesh), 3.5f, 0.15f);
}

TEST_F(OlderToolTest, CancelAfterStrokesBringsTheModelledObjectBackExactly)
{
    Open();
    const CObjTriMesh before = *modelled;
    CObjTriMesh* result = tool->m_pResultMesh;
    const int triangles = result->GetNumTriangles();
    Stroke(-2.0f, 2.0f, 0.0f);
    EXPECT_NE(result->GetNumTriangles(), triangles);
    EXPECT_TRUE(tool->GetWindow()->IsControlEnabled(Tool::IdStepBack));
    Click(Tool::IdSmoothing);
    Stroke(-1.0f, 1.0f, 1.0f);
    tool->OnStepBack();
    tool->OnCancel();
    EXPECT_TRUE(token.expired());
    ASSERT_EQ(td.doc.GetObjects().FindByName("Cast"), modelled);
    EXPECT_EQ(td.doc.GetObjects().GetCount(), 1);
    ASSERT_EQ(modelled->m_vPoints.size(), before.m_vPoints.size());
    for (size_t i = 0; i < before.m_vPoints.size(); ++i) {
        EXPECT_EQ(modelled->m_vPoints[i].x, before.m_vPoints[i].x);
        EXPECT_EQ(modelled->m_vPoints[i].z, before.m_vPoints[i].z);
    }
    ASSERT_EQ(modelled->m_vTriangles.size(), before.m_vTriangles.size());
    for (size_t t = 0; t < before.m_vTriangles.size(); ++t)
        EXPECT_EQ(modelled->m_vTriangles[t].i2, before.m_vTriangles[t].i2);
}

TEST_F(OlderToolTest, OkCutsTheFixedModelAndTheRetentionOffsetsOut)
{
    CObjTriMesh* fixed = Add(MakeBlock(3.0f, 8.0f, 3.0f, 8.0f, -1.0f, 3.0f), "FixedModel");
    Add(MakeBlock(-1.0f, 1.0f, -1.0f, 1.0f, 0.5f, 3.0f), "RetentionOffset");
    Open(fixed);
    ASSERT_EQ(tool->m_KeepOut.size(), 1u);
    CObjTriMesh* result = tool->m_pResultMesh;
    tool->OnOK();
    EXPECT_TRUE(token.expired());
    EXPECT_EQ(td.doc.GetObjects().FindByName("Cast"), result);
    EXPECT_EQ(td.doc.m_bChanged, 1);
    bool inFixed = false, inOffset = false;
    for (const CORVAPt& p : result->m_vPoints) {
        inFixed |= p.x > 3.6f && p.y > 3.6f && p.z > 0.1f && p.z < 0.9f;
        inOffset |= std::fabs(p.x) < 0.6f && std::fabs(p.y) < 0.6f && p.z > 0.6f;
    }
    EXPECT_FALSE(inFixed);
    EXPECT_FALSE(inOffset);
    EXPECT_GT(result->GetNumTriangles(), 0);
}

// Without a fixed model a smoothed mesh is kept as it is, not made anew from
// the volume (whose surface still has the ridge).
TEST_F(OlderToolTest, OkWithoutAFixedModelKeepsTheSmoothedMesh)
{
    Open();
    tool->m_fRadius = 1.0f;
    Stroke(-2.0f, 2.0f, 0.0f);
    const float ridge = MaxZ(*tool->m_pResultMesh);
    EXPECT_GT(ridge, 1.3f);
    Click(Tool::IdSmoothing);
    tool->m_fRadius = 3.0f;
    tool->m_nIntensity = 100;
    for (int i = 0; i < 2; ++i)
        Stroke(-2.0f, 2.0f, 0.0f);
    const float smoothed = MaxZ(*tool->m_pResultMesh);
    EXPECT_LT(smoothed, ridge - 0.02f);
    CObjTriMesh* result = tool->m_pResultMesh;
    tool->OnOK();
    EXPECT_NEAR(MaxZ(*result), smoothed, 0.02f);
}

}   // namespace
