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
#include "support/MeshShapes.h"
#include "support/ThicknessShells.h"
#include "support/ToolTestSupport.h"

namespace {

namespace cmd = orvena::document::cmd;

constexpr int kCells = 8;

// The name decides whether the tool takes the mesh, so the default makes a tray it accepts and a
// test passes another name to have it ignored. Callers keep the pointer to look at visibility and
// vertices.
CObjTriMesh* AddTray(orvena::test::ToolDocument& tools, float wall, const char* name = "MergedTray")
{
    CObjTriMesh* tray = orvena::test::NewThicknessShellObject(wall, kCells, name);
    tools.doc.AddObject(nullptr, tray, 1);
    return tray;
}

// The vertex of the shell at a position, -1 when there is none.
int VertexAt(const CObjTriMesh& mesh, float x, float y, float z)
{
    for (int i = 0; i < mesh.GetNumPoints(); ++i) {
        const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(i)];
        // The comparison has no tolerance, so it finds a vertex only at exactly the given
        // coordinates. A near miss ends in -1, which the caller asserts against before using the
        // index.
        if (p.x == x && p.y == y && p.z == z)
            return i;
    }
    return -1;
}

// Create does the computing: the tests read tray and thickness as soon as this returns. They do
// not use the pointer again once the tool has been closed.
CAnaMatThicknessDlg* OpenTool()
{
    auto* tool = new CAnaMatThicknessDlg;
    tool->Create(CInteractionDlg::EmptyTemplate);
    return tool;
}

TEST(MaterialThickness, WallsReadTheirThicknessFromBothFaces)
{
    for (float wall : {orvena::test::ShellThinWall, orvena::test::ShellThickWall}) {
        orvena::test::ToolDocument tools;
        CObjTriMesh* tray = AddTray(tools, wall);
        CAnaMatThicknessDlg* tool = OpenTool();
        ASSERT_EQ(tool->tray, tray);
        // One value for each vertex, in vertex order. The loop below uses the vertex index
        // directly in the table and relies on this.
        ASSERT_EQ(tool->thickness.size(), static_cast<size_t>(tray->GetNumPoints()));
        int outer = 0, inner = 0;
        for (int i = 0; i < tray->GetNumPoints(); ++i) {
            const CORVAPt& p = tray->m_vPoints[static_cast<size_t>(i)];
            const float position[3] = {p.x, p.y, p.z}, normal[3] = {p.nx, p.ny, p.nz};
            // A vertex that fails this condition is left out, because the wall is the expected
            // value only where the ray passes through a single wall.
            if (!orvena::test::ShellRayCrossesOneWall(wall, position, normal))
                continue;
            // The outer faces lie exactly on the planes 0 and ShellSize, so plain equality tells
            // them apart. Every other vertex counts as inner.
            const bool onOuter = p.x == 0.0f || p.y == 0.0f || p.z == 0.0f || p.x == orvena::test::ShellSize[0] ||
                                 p.y == orvena::test::ShellSize[1] || p.z == orvena::test::ShellSize[2];
            ++(onOuter ? outer : inner);
            EXPECT_NEAR(tool->thickness[static_cast<size_t>(i)], wall, 1e-4f)
                << "wall " << wall << " vertex " << i << " at " << p.x << " " << p.y << " " << p.z;
        }
        // These two counts keep the loop honest: if nearly every vertex were skipped, it would
        // check next to nothing and still pass.
        EXPECT_GT(outer, 100);
        EXPECT_GT(inner, 100);
        const int top = VertexAt(*tray, 10.0f, 8.0f, orvena::test::ShellSize[2]);
        ASSERT_GE(top, 0);
        float rgb[3];
        CAnaMatThicknessDlg::ThicknessColour(tool->thickness[static_cast<size_t>(top)], rgb);
        // This formula holds for walls from 1 to 2, where red falls as 2 - d while green stays at
        // 1. A wall of 1.5 gives red 0.5.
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
    auto* plate = new CObjTriMesh(orvena::test::MakeSquareGrid(4, 10.0f));
    // This plate does not come from AddTray, so its normals, bounding box and name are set here.
    // Without the name the tool would not take it as its tray.
    plate->UpdateNormals(false);
    plate->ComputeBoundingBox();
    plate->SetName("MergedTray");
    tools.doc.AddObject(nullptr, plate, 1);
    CAnaMatThicknessDlg* tool = OpenTool();
    ASSERT_EQ(tool->thickness.size(), static_cast<size_t>(plate->GetNumPoints()));
    for (float t : tool->thickness)
        EXPECT_EQ(t, CAnaMatThicknessDlg::NoOppositeWall);
    tool->OnCancel();
}

TEST(MaterialThickness, TheTableIsTheSameOnOneAndSixteenThreads)
{
    orvena::test::ToolDocument tools;
    // A wobbly shell, so that rays meet the opposite wall at many distances.
    CObjTriMesh* tray = orvena::test::NewThicknessShellObject(orvena::test::ShellThinWall, 12);
    // The shift in x stays within 0.2 and the change of nx within 0.1. Neither reads x, so moving
    // the points one after the other does not feed back into later ones.
    for (CORVAPt& p : tray->m_vPoints) {
        p.x += 0.2f * std::sin(1.7f * p.y + 0.3f * p.z);
        p.nx += 0.1f * std::cos(p.z);
    }
    // The vertices have moved since the helper built the shell, so a box computed before the loop
    // would no longer fit them.
    tray->ComputeBoundingBox();
    tools.doc.AddObject(nullptr, tray, 1);
    // With fewer points than the threshold both rounds could take the same serial path, and equal
    // tables would then say nothing about threads.
    ASSERT_GT(tray->GetNumPoints(), CObjTriMesh::ParallelThreshold);
    std::vector<std::vector<float>> tables;
    for (int threads : {1, 16}) {
        // The override is set through a free function and outlasts the tool, so it is set back to
        // 0 after the loop to keep it out of other tests.
        orvena::objects::SetMeshLoopThreadOverride(threads);
        CAnaMatThicknessDlg* tool = OpenTool();
        // The table is copied before OnCancel, as the tool is not to be read after it has closed.
        tables.push_back(tool->thickness);
        tool->OnCancel();
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    // Exact equality without tolerance: the value of a vertex must not depend on how the vertices
    // are divided among the threads.
    EXPECT_EQ(tables[0], tables[1]);
}

TEST(MaterialThickness, TheRampRunsFromRedOverYellowToGreen)
{
    struct Case {
        float d;
        std::array<float, 3> rgb;
    };
    // Green equals d up to 1, so 0.4 gives (1, 0.4, 0). From 1 to 2 red is 2 - d, so 1.5 gives
    // (0.5, 1, 0). Both halves meet in yellow at 1, and values below 0 or above 2 keep the end
    // colours.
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
    // With this view pixel (50, 50) meets the top face of the tray, while (98, 50) lies beside it.
    // The moves below use these two pixels.
    main.LookDownZ(10.0f, 8.0f, 20.0f, 100, 100);
    CAnaMatThicknessDlg* tool = OpenTool();
    float extent[6];
    ASSERT_TRUE(tool->GetExtent(extent[0], extent[1], extent[2], extent[3], extent[4], extent[5]));
    EXPECT_FLOAT_EQ(extent[1], orvena::test::ShellSize[0]);

    const int redraws = tools.views.updates;
    tool->OnMouseMove(50, 50, 0);
    EXPECT_EQ(tool->readout, "1.500");
    EXPECT_NEAR(tool->pickedPoint[2], orvena::test::ShellSize[2], 1e-4f) << "the top face under the pointer";
    // Asks for at least one more update and not for an exact number, so the tool may redraw more
    // than once for a move.
    EXPECT_GT(tools.views.updates, redraws);
    EXPECT_NEAR(tool->GetThicknessAt(50, 50), 1.5f, 1e-4f);

    // With a button held the readout stays; off the tray it goes.
    tool->OnMouseMove(98, 50, MouseKeyLeft);
    EXPECT_EQ(tool->readout, "1.500");
    // The pixel lies off the tray on purpose. If a move with a button held were handled, the
    // readout would become empty, so the unchanged text shows that the move was ignored.
    tool->OnMouseMove(98, 50, MouseKeyRight);
    EXPECT_EQ(tool->readout, "1.500");
    tool->OnMouseMove(98, 50, 0);
    EXPECT_TRUE(tool->readout.empty());
    EXPECT_EQ(tool->GetThicknessAt(98, 50), -1.0f);

    // A value below zero gives no readout.
    for (float& t : tool->thickness)
        t = -0.001f;
    // The table was changed in the open tool while the tray stayed where it was. The pointer still
    // meets the top face, so the missing readout comes from the negative value and not from a
    // miss.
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
    // The tool is expected to open here as well. It has no tray then, and it must leave the
    // visibility of this mesh alone.
    CObjTriMesh* other = AddTray(tools, 1.5f, "InitialTray");
    tools.views.Main().LookDownZ(10.0f, 8.0f, 20.0f, 100, 100);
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
    // Escape has to close the tool and reset the application's flag even when there was no tray to
    // work on.
    tool->OnKeyDown(VirtualKeyEscape, 1, 0);
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(tools.app.m_nMaterialThickness, 0);

    // A "MergedTray" whose triangle names a missing vertex counts as none.
    CObjTriMesh* broken = AddTray(tools, 1.5f);
    // Valid vertex indices end at GetNumPoints() - 1, so this one is out of range. A single such
    // triangle is enough for the whole mesh to be refused.
    broken->m_vTriangles[5].i1 = broken->GetNumPoints() + 7;
    tool = OpenTool();
    EXPECT_EQ(tool->tray, nullptr);
    EXPECT_TRUE(tool->thickness.empty());
    EXPECT_EQ(broken->GetVisible(), 1);
    tool->OnMouseMove(50, 50, 0);
    EXPECT_TRUE(tool->readout.empty());
    tool->OnCancel();
}

TEST(MaterialThicknessCommand, EnabledWithAMergedTrayCheckedWhileOpenAndTogglesTheTool)
{
    orvena::test::ToolDocument tools;
    orvena::document::CommandTarget target;
    orvena::analysis::RegisterMaterialThicknessCommand(tools.doc, target);
    orvena::document::CommandRouter router;
    router.AddTarget(&target);
    // A new CmdUI is made on every call, so the returned pair comes from this update and not from
    // a state left by an earlier one.
    const auto state = [&] {
        orvena::document::CmdUI ui(cmd::MaterialThickness);
        router.Update(ui);
        return std::make_pair(ui.enable, ui.check);
    };

    EXPECT_EQ(state(), std::make_pair(false, 0)) << "no MergedTray";
    EXPECT_FALSE(router.Execute(cmd::MaterialThickness));
    CObjTriMesh* tray = AddTray(tools, 1.5f);
    EXPECT_EQ(state(), std::make_pair(true, 0));
    // Stands in for another tool by setting the busy flag directly. It has to go back to 0 before
    // the command is executed below.
    tools.doc.m_nBusy = 1;
    EXPECT_EQ(state(), std::make_pair(false, 0)) << "another tool is busy";
    tools.doc.m_nBusy = 0;

    ASSERT_TRUE(router.Execute(cmd::MaterialThickness));
    auto* tool = dynamic_cast<CAnaMatThicknessDlg*>(tools.views.Current());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tools.app.m_nMaterialThickness, 1);
    EXPECT_EQ(tray->GetVisible(), 0);
    // The enable rule has to tell its own open tool from a foreign one: the busy document above
    // disabled the command, but here it must stay enabled or the toggle could not close the tool.
    EXPECT_EQ(state(), std::make_pair(true, 1)) << "enabled to close it again, and checked";

    // The same command id closes the tool, after which the pointer from the first run is not used
    // again.
    ASSERT_TRUE(router.Execute(cmd::MaterialThickness));
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(tools.app.m_nMaterialThickness, 0);
    EXPECT_EQ(tray->GetVisible(), 1);
    EXPECT_EQ(tools.doc.m_nBusy, 0);
    EXPECT_EQ(state(), std::make_pair(true, 0));

    // A tool deleted without its clean-up leaves the command opening again.
    ASSERT_TRUE(router.Execute(cmd::MaterialThickness));
    EXPECT_EQ(tray->GetVisible(), 0);
    // Deleting the tool bypasses Cancel, so its destruction alone must reset the flag and show the
    // tray. With the flag left at 1 the next run would count as closing.
    delete tools.views.Current();
    EXPECT_EQ(tools.app.m_nMaterialThickness, 0);
    EXPECT_EQ(tray->GetVisible(), 1);
    ASSERT_TRUE(router.Execute(cmd::MaterialThickness));
    EXPECT_NE(dynamic_cast<CAnaMatThicknessDlg*>(tools.views.Current()), nullptr);
    tools.views.Current()->Cancel();
}

}   // namespace
