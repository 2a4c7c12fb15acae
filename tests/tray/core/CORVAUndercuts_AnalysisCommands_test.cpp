/*
 * Runs the undercut commands on a mushroom mesh held by a test document, and the region analysis
 * on a bare flat sheet. Each command test adds the mushroom first, passes it to a command in a
 * list, then reads the outcome from the open value display, the document's objects, the status
 * text or the log. Log capture and dialog handlers have to be set up before the command that uses
 * them. The region test needs no document: it calls the analysis directly and reads its messages
 * through a monitor.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/curves/CDisplayConfValDlg.h"
#include "objects/CObjLine.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"
#include "tray/TrayFixtures.h"
#include "tray/core/CORVAUndercuts.h"

namespace {

using orvena::platform::DialogModel;
using orvena::test::ToolDocument;

// The value display the last command left open, or null.
CDisplayConfValDlg* OpenDisplay(ToolDocument& tool) { return dynamic_cast<CDisplayConfValDlg*>(tool.views.Current()); }

// Sets up the view before any command runs, and hands the mesh to the document as a raw pointer.
// The tests keep using the returned pointer but never delete it.
CObjTriMesh* AddMushroom(ToolDocument& tool)
{
    tool.views.Main().LookDownZ(0.0f, 0.0f, 20.0f, 400, 400);
    auto* mushroom = new CObjTriMesh(orvena::test::MakeMushroom());
    mushroom->SetName("Mushroom");
    tool.doc.AddObject(nullptr, mushroom, 1);
    return mushroom;
}

int Negative(const std::vector<float>& values)
{
    int count = 0;
    // The comparison adds 1 or 0, so {-2, 0, 3} gives 1. A depth of exactly 0, which a free vertex
    // has, is not counted.
    for (const float v : values)
        count += v < 0.0f;
    return count;
}

TEST(UndercutAnalysisCommands, ShowUndercutsShowsTheDepthsAndAddsTheDirection)
{
    ToolDocument tool;
    tool.CaptureLog();
    CObjTriMesh* mushroom = AddMushroom(tool);
    // Taken before the command, this count serves twice: the display must hold one value per
    // vertex, and the mesh must still have as many vertices afterwards.
    const int points = mushroom->GetNumPoints();
    CORVAUndercuts analyser;
    analyser.ShowUndercutsCommand({mushroom});

    CDisplayConfValDlg* display = OpenDisplay(tool);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->GetWindow()->GetCaption(), "Show Undercuts");
    EXPECT_TRUE(display->ZeroAsWhite);
    EXPECT_FALSE(display->HideOthers);
    EXPECT_FALSE(display->GetWindow()->IsVisible());
    EXPECT_EQ(display->GetObjectList(), std::vector<CORVAObject*>{mushroom});
    ASSERT_EQ(static_cast<int>(display->GetValues().size()), points);
    EXPECT_GT(Negative(display->GetValues()), 100);
    EXPECT_EQ(mushroom->GetVisible(), 0) << "the display draws the mesh";
    auto* line = dynamic_cast<CObjLine*>(tool.doc.GetObjects().FindByName("Direction"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetColor(), 8454016u);
    // The mesh stays as it was, and stays in the document.
    EXPECT_EQ(tool.doc.GetObjects().FindByName("Mushroom"), mushroom);
    EXPECT_EQ(mushroom->GetNumPoints(), points);
    EXPECT_NE(tool.LogText().find("***Show Undercuts using direction: "), std::string::npos);
    EXPECT_EQ(tool.services.status.GetText(0), "Ready");
    display->OnKeyDown(VirtualKeyEscape, 1, 0);
    EXPECT_EQ(mushroom->GetVisible(), 1);

    // The classes of the same mesh: 1 and 2, no growing.
    analyser.ShowUndercutClassesCommand({mushroom});
    // Escape closed the first display, so the pointer has to be fetched again before it is used.
    display = OpenDisplay(tool);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->GetWindow()->GetCaption(), "Show Undercuts");
    ASSERT_EQ(static_cast<int>(display->GetValues().size()), points);
    int classes[3] = {};
    // Each class value is itself the index of its counter, so the values have to be 0, 1 or 2.
    for (const float v : display->GetValues())
        ++classes[static_cast<int>(v)];
    EXPECT_GT(classes[1], 0);
    EXPECT_GT(classes[2], 0);
    EXPECT_EQ(classes[0] + classes[1] + classes[2], points);
    display->OnKeyDown(VirtualKeyEscape, 1, 0);
    EXPECT_EQ(tool.views.Current(), nullptr);
}

TEST(UndercutAnalysisCommands, DeleteUndercutTrianglesAddsTheMeshWithoutThem)
{
    ToolDocument tool;
    CObjTriMesh* mushroom = AddMushroom(tool);
    // The handler's return value answers the dialog: true goes ahead with the removal, false
    // cancels it.
    tool.services.ui.ExpectDialog(137, [](DialogModel& model) {
        EXPECT_EQ(model.Title(), "Remove Undercuts");
        return true;
    });
    CORVAUndercuts analyser;
    analyser.DeleteUndercutTrianglesCommand({mushroom});
    EXPECT_TRUE(tool.services.ui.Done());
    CORVAObject* result = tool.doc.GetObjects().FindByStatus("Undercuts Removed");
    ASSERT_NE(result, nullptr);
    auto* kept = dynamic_cast<CObjTriMesh*>(result);
    ASSERT_NE(kept, nullptr);
    EXPECT_GT(kept->GetNumTriangles(), 0);
    // Strictly fewer triangles shows that some were dropped, and that the source mesh was not cut
    // down along with the result.
    EXPECT_LT(kept->GetNumTriangles(), mushroom->GetNumTriangles());
    EXPECT_EQ(tool.services.status.GetText(0), "Ready");

    // Cancel changes nothing.
    const int before = tool.doc.GetObjects().GetCount();
    tool.services.ui.ExpectDialog(137, [](DialogModel&) { return false; });
    analyser.DeleteUndercutTrianglesCommand({mushroom});
    // The earlier count already includes the mesh added by the first, confirmed run, so a
    // cancelled run must add nothing to it.
    EXPECT_EQ(tool.doc.GetObjects().GetCount(), before);
}

TEST(UndercutAnalysisCommands, UndercutRegionsAndTheirCurtains)
{
    orvena::test::LogCapture log;
    // A sheet facing down: every vertex faces away from +z, one region with
    // one boundary whose every edge ends at such a vertex.
    CObjTriMesh sheet = orvena::test::MakeGrid(4, 4);
    // Swapping two corners reverses the winding: (0, 1, 2) becomes (0, 2, 1), which turns the face
    // from +z to -z.
    for (CORVAMeshTri& tri : sheet.m_vTriangles)
        std::swap(tri.i1, tri.i2);
    // The swap changes only indices, so the stored vertex normals would still point up without
    // this update.
    sheet.UpdateNormals(false);
    sheet.ComputeBoundingBox();
    const float up[3] = {0.0f, 0.0f, 1.0f};
    CORVAUndercuts analyser;
    analyser.m_pMonitor = log.Monitor();
    // One stale value shows that the call replaces the vector: it must come back as 25 zeros, one
    // for each of the 5 x 5 vertices.
    std::vector<float> depths{3.0f};
    ASSERT_EQ(analyser.ShowUndercutRegions(sheet, up, depths), 0);
    EXPECT_EQ(depths, std::vector<float>(25, 0.0f));
    for (const CORVAPt& p : sheet.m_vPoints)
        EXPECT_EQ(p.tag, -1);
    // The numbers follow from the 4 x 4 squares: two triangles each make 32, and four sides of
    // four edges make a boundary of 16 points.
    for (const char* line : {"UCMesh: 25 points in 32 triangles\n", "UCMesh splitted in 1 regions\n",
                             "Region contains 1 bounds\n", "Bound has 16 points and 16 relevant edges\n"})
        EXPECT_TRUE(log.Contains(line)) << line << log.Text();

    // Facing up it has no undercuts at all.
    log.Clear();
    CObjTriMesh free = orvena::test::MakeGrid(4, 4);
    // Finding no undercuts still counts as success, so the result is 0 here too.
    ASSERT_EQ(analyser.ShowUndercutRegions(free, up, depths), 0);
    EXPECT_TRUE(log.Contains("UCMesh: 0 points in 0 triangles\nUCMesh splitted in 0 regions\n")) << log.Text();
}

}   // namespace
