// The material-thickness tool on closed box shells: the per-vertex thickness
// through the wall, the colour ramp, the readout under the pointer, the tool
// without a "MergedTray", and command 33662 with its enable rule, check mark
// and open/close toggle.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "analysis/inspection/CAnaMatThicknessDlg.h"
#include "analysis/inspection/MaterialThicknessCommand.h"
#include "document/CommandIds.h"
#include "document/CommandTable.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "support/ToolTestSupport.h"

namespace {

namespace cmd = orvena::document::cmd;

// One face of an axis-aligned cube of half size h as an n x n grid with its
// own vertices: axis a, side s (+1 / -1); `inward` turns the face towards
// the cube's centre (the inner skin of a shell).
void AddFace(CObjTriMesh& mesh, int axis, float side, float h, int n, bool inward)
{
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    float normal[3] = {0.0f, 0.0f, 0.0f};
    normal[axis] = inward ? -side : side;
    const int base = mesh.GetNumPoints();
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            float p[3];
            p[axis] = side * h;
            p[u] = -h + 2.0f * h * static_cast<float>(i) / static_cast<float>(n);
            p[v] = -h + 2.0f * h * static_cast<float>(j) / static_cast<float>(n);
            mesh.AddVertex(CORVAPt::At(p, 0, normal));
        }
    // (u, v, axis) is right-handed: counter-clockwise in (u, v) faces +axis.
    const bool flip = (normal[axis] < 0.0f);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = base + j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            CORVAMeshTri t1 = flip ? CORVAMeshTri(a, c, b) : CORVAMeshTri(a, b, c);
            CORVAMeshTri t2 = flip ? CORVAMeshTri(b, c, d) : CORVAMeshTri(b, d, c);
            for (CORVAMeshTri* t : {&t1, &t2}) {
                t->nx = normal[0];
                t->ny = normal[1];
                t->nz = normal[2];
                mesh.m_vTriangles.push_back(*t);
            }
        }
}

// A closed shell: the outer cube of half size h and the inner one wall mm
// smaller on every side, each face an n x n grid.
CObjTriMesh MakeBoxShell(float h, float wall, int n)
{
    CObjTriMesh mesh;
    for (int pass = 0; pass < 2; ++pass)
        for (int axis = 0; axis < 3; ++axis)
            for (float side : {1.0f, -1.0f})
                AddFace(mesh, axis, side, pass == 0 ? h : h - wall, n, pass == 1);
    mesh.ComputeBoundingBox();
    return mesh;
}

// The vertex in the middle of face k (0..11 in the order above).
int FaceCentre(int face, int n) { return face * (n + 1) * (n + 1) + (n / 2) * (n + 1) + n / 2; }

CObjTriMesh* AddTray(orvena::test::ToolDocument& tools, float wall, const char* name = "MergedTray")
{
    auto* tray = new CObjTriMesh(MakeBoxShell(10.0f, wall, 8));
    tray->SetName(name);
    tools.doc.AddObject(nullptr, tray, 1);
    return tray;
}

CAnaMatThicknessDlg* OpenTool()
{
    auto* tool = new CAnaMatThicknessDlg;
    tool->Create(CInteractionDlg::EmptyTemplate);
    return tool;
}

TEST(MaterialThickness, WallsReadTheirThicknessFromBothFaces)
{
    for (float wall : {1.5f, 2.0f}) {
        orvena::test::ToolDocument tools;
        CObjTriMesh* tray = AddTray(tools, wall);
        CAnaMatThicknessDlg* tool = OpenTool();
        ASSERT_EQ(tool->tray, tray);
        ASSERT_EQ(tool->thickness.size(), static_cast<size_t>(tray->GetNumPoints()));
        for (int face = 0; face < 12; ++face)
            EXPECT_NEAR(tool->thickness[static_cast<size_t>(FaceCentre(face, 8))], wall, 1e-4f)
                << "wall " << wall << " face " << face;
        float rgb[3];
        CAnaMatThicknessDlg::ThicknessColour(tool->thickness[static_cast<size_t>(FaceCentre(0, 8))], rgb);
        EXPECT_NEAR(rgb[0], 2.0f - wall, 1e-4f);
        EXPECT_FLOAT_EQ(rgb[1], 1.0f);
        EXPECT_EQ(tray->GetVisible(), 0) << "the tool draws the tray itself";
        EXPECT_EQ(tools.views.Main().GetInteractionMode(), 1);
        tool->OnCancel();
        EXPECT_EQ(tray->GetVisible(), 1);
    }
}

TEST(MaterialThickness, AVertexWithoutAnOppositeWallGetsFive)
{
    orvena::test::ToolDocument tools;
    // One face of a box alone: nothing behind it.
    auto* plate = new CObjTriMesh;
    AddFace(*plate, 2, 1.0f, 5.0f, 4, false);
    plate->ComputeBoundingBox();
    plate->SetName("MergedTray");
    tools.doc.AddObject(nullptr, plate, 1);
    CAnaMatThicknessDlg* tool = OpenTool();
    ASSERT_EQ(tool->thickness.size(), 25u);
    for (float t : tool->thickness)
        EXPECT_EQ(t, CAnaMatThicknessDlg::NoOppositeWall);
    tool->OnCancel();
}

TEST(MaterialThickness, TheTableIsTheSameOnOneAndSixteenThreads)
{
    orvena::test::ToolDocument tools;
    // A wobbly shell, so that rays meet the opposite wall at many distances.
    auto* tray = new CObjTriMesh(MakeBoxShell(10.0f, 1.5f, 16));
    for (CORVAPt& p : tray->m_vPoints) {
        p.x += 0.2f * std::sin(1.7f * p.y + 0.3f * p.z);
        p.nx += 0.1f * std::cos(p.z);
    }
    tray->ComputeBoundingBox();
    tray->SetName("MergedTray");
    tools.doc.AddObject(nullptr, tray, 1);
    ASSERT_GT(tray->GetNumPoints(), CObjTriMesh::ParallelThreshold);
    std::vector<std::vector<float>> tables;
    for (int threads : {1, 16}) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        CAnaMatThicknessDlg* tool = OpenTool();
        tables.push_back(tool->thickness);
        tool->OnCancel();
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    EXPECT_EQ(tables[0], tables[1]);
}

TEST(MaterialThickness, TheRampRunsFromRedOverYellowToGreen)
{
    struct Case {
        float d;
        std::array<float, 3> rgb;
    };
    const Case cases[] = {
        {-0.2f, {1.0f, 0.0f, 0.0f}}, {0.0f, {1.0f, 0.0f, 0.0f}}, {0.4f, {1.0f, 0.4f, 0.0f}}, {1.0f, {1.0f, 1.0f, 0.0f}},
        {1.5f, {0.5f, 1.0f, 0.0f}},  {2.0f, {0.0f, 1.0f, 0.0f}}, {3.0f, {0.0f, 1.0f, 0.0f}}, {5.0f, {0.0f, 1.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        float rgb[3];
        CAnaMatThicknessDlg::ThicknessColour(c.d, rgb);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(rgb[k], c.rgb[static_cast<size_t>(k)], 1e-6f) << c.d << " channel " << k;
    }
}

TEST(MaterialThickness, TheReadoutFollowsThePointerOverTheTray)
{
    orvena::test::ToolDocument tools;
    AddTray(tools, 1.5f);
    auto& main = tools.views.Main();
    main.LookDownZ(0.0f, 0.0f, 20.0f, 100, 100);
    CAnaMatThicknessDlg* tool = OpenTool();
    float extent[6];
    ASSERT_TRUE(tool->GetExtent(extent[0], extent[1], extent[2], extent[3], extent[4], extent[5]));
    EXPECT_FLOAT_EQ(extent[1], 10.0f);

    const int redraws = tools.views.updates;
    tool->OnMouseMove(50, 50, 0);
    EXPECT_EQ(tool->readout, "1.500");
    EXPECT_NEAR(tool->pickedPoint[2], 10.0f, 1e-4f) << "the top face under the pointer";
    EXPECT_GT(tools.views.updates, redraws);
    EXPECT_FLOAT_EQ(tool->GetThicknessAt(50, 50), tool->thickness[static_cast<size_t>(FaceCentre(0, 8))]);

    // With a button held the readout stays; off the tray it goes.
    tool->OnMouseMove(98, 50, MouseKeyLeft);
    EXPECT_EQ(tool->readout, "1.500");
    tool->OnMouseMove(98, 50, MouseKeyRight);
    EXPECT_EQ(tool->readout, "1.500");
    tool->OnMouseMove(98, 50, 0);
    EXPECT_TRUE(tool->readout.empty());
    EXPECT_EQ(tool->GetThicknessAt(98, 50), -1.0f);

    // A value below zero gives no readout.
    for (float& t : tool->thickness)
        t = -0.001f;
    tool->OnMouseMove(50, 50, 0);
    EXPECT_TRUE(tool->readout.empty());

    // I toggles the info display; a double click closes.
    const uint8_t info = tool->infoFlag;
    tool->OnKeyDown(CAnaMatThicknessDlg::KeyInfoLower, 1, 0);
    EXPECT_NE(tool->infoFlag, info);
    EXPECT_EQ(tools.app.m_nMaterialThickness, 1);
    tool->OnLButtonDblClk(MouseKeyLeft, 50, 50);
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(tools.app.m_nMaterialThickness, 0);
    EXPECT_EQ(main.GetInteractionMode(), 0);
}

TEST(MaterialThickness, WithoutAMergedTrayTheToolComputesAndDrawsNothing)
{
    orvena::test::ToolDocument tools;
    CObjTriMesh* other = AddTray(tools, 1.5f, "InitialTray");
    tools.views.Main().LookDownZ(0.0f, 0.0f, 20.0f, 100, 100);
    CAnaMatThicknessDlg* tool = OpenTool();
    EXPECT_EQ(tool->tray, nullptr);
    EXPECT_TRUE(tool->thickness.empty());
    EXPECT_EQ(other->GetVisible(), 1);
    float extent[6];
    EXPECT_FALSE(tool->GetExtent(extent[0], extent[1], extent[2], extent[3], extent[4], extent[5]));
    tool->OnMouseMove(50, 50, 0);
    EXPECT_TRUE(tool->readout.empty());
    EXPECT_EQ(tool->GetThicknessAt(50, 50), -1.0f);
    // Without a tray the drawing pass returns before any GL call.
    tool->Draw();
    tool->OnKeyDown(VirtualKeyEscape, 1, 0);
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(tools.app.m_nMaterialThickness, 0);
}

TEST(MaterialThicknessCommand, EnabledWithAMergedTrayCheckedWhileOpenAndTogglesTheTool)
{
    orvena::test::ToolDocument tools;
    orvena::document::CommandTarget target;
    orvena::analysis::RegisterMaterialThicknessCommand(tools.doc, target);
    orvena::document::CommandRouter router;
    router.AddTarget(&target);
    const auto state = [&] {
        orvena::document::CmdUI ui(cmd::MaterialThickness);
        router.Update(ui);
        return std::make_pair(ui.enable, ui.check);
    };

    EXPECT_EQ(state(), std::make_pair(false, 0)) << "no MergedTray";
    EXPECT_FALSE(router.Execute(cmd::MaterialThickness));
    CObjTriMesh* tray = AddTray(tools, 1.5f);
    EXPECT_EQ(state(), std::make_pair(true, 0));
    tools.doc.m_nBusy = 1;
    EXPECT_EQ(state(), std::make_pair(false, 0)) << "another tool is busy";
    tools.doc.m_nBusy = 0;

    ASSERT_TRUE(router.Execute(cmd::MaterialThickness));
    auto* tool = dynamic_cast<CAnaMatThicknessDlg*>(tools.views.Current());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tools.app.m_nMaterialThickness, 1);
    EXPECT_EQ(tray->GetVisible(), 0);
    EXPECT_EQ(state(), std::make_pair(true, 1)) << "enabled to close it again, and checked";

    ASSERT_TRUE(router.Execute(cmd::MaterialThickness));
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(tools.app.m_nMaterialThickness, 0);
    EXPECT_EQ(tray->GetVisible(), 1);
    EXPECT_EQ(tools.doc.m_nBusy, 0);
    EXPECT_EQ(state(), std::make_pair(true, 0));
}

}   // namespace
