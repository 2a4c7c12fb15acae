// The check mesh tool: the seven analyses once, in table order, their
// summaries in the result box, the mesh in display mode 14 while the tool is
// open, the marks measured in pixels at every drawing, and the picked triangle.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "document/meshtools/CCheckMeshDlg.h"
#include "document/meshtools/MeshToolCommands.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/GLContext.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::GLContext;
using orvena::test::ToolDocument;

// Drives the check tool through its public handlers over a mesh in a test document and reads back
// what it stored. A case adds a mesh with AddMesh and opens the tool with Open or through the
// dispatcher. It then sends OnCommand, OnObjectPicked or Draw and compares members such as
// resultText, lastMarks and bannerText. Draw has to run before lastMarks or lastPixelWidth mean
// anything, since they describe the latest drawing. OnOK or OnCancel ends the tool, so nothing is
// read from it afterwards.
class CheckMeshToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the test framework skip the test body, so no case draws
        // without a current context.
        ASSERT_TRUE(gl.IsValid()) << gl.Error();
        ASSERT_TRUE(gl.MakeCurrent());
        // The distance of 50 and the 200 pixel viewport fix the pixel size the mark test relies
        // on: 100 world units over 200 pixels, so 0.5 per pixel.
        tools.views.Main().LookDownZ(0.0f, 0.0f, 50.0f, 200, 200);
        // Capturing starts before any tool exists because the log lines written while it opens are
        // compared too.
        tools.CaptureLog();
    }
    CObjTriMesh* AddMesh(const CObjTriMesh& shape)
    {
        auto* mesh = new CObjTriMesh(shape);
        mesh->SetName("Jaw");
        tools.doc.AddObject(nullptr, mesh, 0);
        // Sets the mode the tool will find on opening, so that the checks after closing have a
        // known value to expect.
        mesh->SetDisplayMode(dispShaded);
        return mesh;
    }
    CCheckMeshDlg* Open(CObjTriMesh* mesh)
    {
        auto* tool = new CCheckMeshDlg;
        // The objects must be set before Create, because the tests expect the finished analysis as
        // soon as Open returns.
        tool->SetObjectList({mesh});
        tool->Create(CCheckMeshDlg::IDD);
        return tool;
    }

    // Declared before the document, so it is destroyed after it and the context outlives the tools
    // and views.
    GLContext gl{200, 200};
    ToolDocument tools;
};

// The cube without its top face, one triangle twice and one degenerate triangle.
CObjTriMesh DefectCube()
{
    CObjTriMesh mesh = orvena::test::MakeCubeWithHole(10.0f);
    // Repeating triangle 0 plants exactly one redundant pair and also puts extra triangles on that
    // triangle's edges.
    mesh.m_vTriangles.push_back(mesh.m_vTriangles[0]);
    // Two equal corner indices make the triangle degenerate whatever the coordinates of the points
    // are.
    CORVAMeshTri degenerate(1, 1, 2);
    mesh.m_vTriangles.push_back(degenerate);
    // Normals and box are rebuilt after the triangles were added, since the marks are later
    // measured along the normals.
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

TEST_F(CheckMeshToolTest, ACleanMeshReadsZeroInEverySummaryAndGetsItsDisplayModeBackOnClose)
{
    CObjTriMesh* mesh = AddMesh(orvena::test::MakeSphere(8, 12, 10.0f));
    CCheckMeshDlg* tool = Open(mesh);
    EXPECT_EQ(mesh->GetDisplayMode(), CCheckMeshDlg::CheckDisplayMode);
    // Comparing the whole string fixes the order of the seven lines and the newline after each,
    // the last one included.
    EXPECT_EQ(tool->resultText,
              "Open edges: 0\nMulti-neighbor edges: 0\nSVC points: 0\nTriangles with inconsistent normals: 0\n"
              "Redundant triangles: 0\nDegenerated triangles: 0\nEdges at Deviated Normals: 0\n");
    EXPECT_EQ(tool->GetWindow()->GetItemText(CCheckMeshDlg::IDC_RESULT), tool->resultText);
    EXPECT_EQ(tool->GetWindow()->GetCheck(CCheckMeshDlg::IDC_OPEN_EDGES), 1);
    EXPECT_EQ(tool->GetWindow()->GetCheck(CCheckMeshDlg::IDC_SHOW_MARKS), 0);

    // The analyses ran once, in the table's order, and the log opened with the mesh's name.
    const std::vector<std::string> expected = {"Analyzing Mesh...",
                                               "Analyzing open edges...",
                                               "Analyzing multi-neighbor edges...",
                                               "Analyzing single vertex connections...",
                                               "Analyzing inconsistent normals...",
                                               "Analyzing redundant triangles...",
                                               "Analyzing degenerated triangles...",
                                               "Analyzing deviated normals...",
                                               "Ready"};
    // An exact comparison also fails when an analysis runs twice or an extra text reaches pane 0.
    EXPECT_EQ(tools.services.status.Texts(0), expected);
    EXPECT_EQ(tools.services.status.GetText(1), "LMB to pick, mouse to transform view, DoubleClick LMB to end");
    // rfind with position 0 can match only at the very start, so this is a prefix test and any log
    // text may follow.
    EXPECT_EQ(tools.LogText().rfind("\n\n\nJaw\n\n", 0), 0u) << tools.LogText();

    // Nothing to mark, even with the marks on.
    tool->OnCommand(CCheckMeshDlg::IDC_SHOW_MARKS, NotifyClicked);
    tool->Draw();
    EXPECT_TRUE(tool->lastMarks.empty());

    tool->OnCancel();
    EXPECT_EQ(mesh->GetDisplayMode(), dispShaded);
}

TEST_F(CheckMeshToolTest, PlantedDefectsAreFoundAsTheReportsFindThemAndMarkedFromTenToFiftyPixels)
{
    CObjTriMesh* mesh = AddMesh(DefectCube());
    // The reports themselves, on a copy, are the oracle.
    CObjTriMesh copy(*mesh);
    CORVAMeshFunc func;
    std::string s[7];
    // Six clouds serve seven reports because the redundant one fills a triangle list instead. From
    // there on the cloud index is one behind the text index: degenerated triangles use s[5] with
    // c[4].
    CObjPtCloud c[6];
    std::vector<CORVAMeshTri*> red;
    func.ReportOpenEdges(s[0], c[0], copy);
    func.ReportMultiEdges(s[1], c[1], copy);
    func.ReportSingleVertexConnections(s[2], c[2], copy);
    func.ReportInconsistentNormals(s[3], c[3], copy);
    func.ReportRedundantTriangles(s[4], red, copy);
    func.ReportDegeneratedTriangles(s[5], c[4], copy);
    func.ReportDeviatedNormals(s[6], c[5], copy);

    CCheckMeshDlg* tool = Open(mesh);
    std::string joined;
    for (const std::string& line : s)
        joined += line + "\n";
    EXPECT_EQ(tool->resultText, joined);
    // The report stores both end points of each open edge, so the number of edges is half the
    // number of points.
    const int openEdges = c[0].GetNumPoints() / 2;
    EXPECT_GE(openEdges, 4) << "the four of the missing top at least";
    EXPECT_EQ(tool->GetFinding(CCheckMeshDlg::OpenEdges), openEdges);
    EXPECT_EQ(tool->GetFinding(CCheckMeshDlg::Redundant), 1);
    EXPECT_EQ(tool->GetFinding(CCheckMeshDlg::Degenerated), 1);
    // Only a lower bound is given: the duplicate adds a further triangle to its edges, and how
    // many edges then count is left to the report.
    EXPECT_GT(tool->GetFinding(CCheckMeshDlg::MultiEdges), 0);

    int findings = 0;
    for (int k = 0; k < CCheckMeshDlg::NumKinds; ++k)
        findings += tool->GetFinding(static_cast<CCheckMeshDlg::Kind>(k));

    // Without "Show marks" no mark; with it one per finding of every kind shown.
    tool->Draw();
    EXPECT_TRUE(tool->lastMarks.empty());
    // The command alone flips the state. Unlike a real click, the test does not change the check
    // box first.
    tool->OnCommand(CCheckMeshDlg::IDC_SHOW_MARKS, NotifyClicked);
    EXPECT_EQ(tool->showMarks, 1);
    tool->Draw();
    // A mark is two end points of three coordinates, hence six floats. The check is fatal because
    // the code below indexes into the array.
    ASSERT_EQ(tool->lastMarks.size(), static_cast<size_t>(6 * findings));
    const float w = tool->lastPixelWidth;
    EXPECT_NEAR(w, 0.5f, 1e-4f) << "100 world units over 200 pixels";

    // An open edge's mark: from 10 w to 50 w along the halved normal sum.
    const CORVAPt& a = c[0].m_vPoints[0];
    const CORVAPt& b = c[0].m_vPoints[1];
    const float mid[3] = {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
    // The averaged normal is not scaled back to unit length, so where the two normals differ the
    // mark is shorter than 40 pixels.
    const float dir[3] = {(a.nx + b.nx) / 2, (a.ny + b.ny) / 2, (a.nz + b.nz) / 2};
    // Marks of redundant triangles come first in the array, although open edges are analysed
    // first. With one redundant finding the first open edge starts at float 6.
    const size_t open = 6 * static_cast<size_t>(tool->GetFinding(CCheckMeshDlg::Redundant));
    for (int k = 0; k < 3; ++k) {
        // With w = 0.5 the mark starts 5 units from the edge's midpoint and ends at 25 units, each
        // multiplied by the direction.
        EXPECT_NEAR(tool->lastMarks[open + k], mid[k] + 10 * w * dir[k], 1e-4f);
        EXPECT_NEAR(tool->lastMarks[open + 3 + k], mid[k] + 50 * w * dir[k], 1e-4f);
    }

    // Zoomed in twice as far, the marks are half as long in the world.
    tools.views.Main().LookDownZ(0.0f, 0.0f, 25.0f, 200, 200);
    tool->Draw();
    EXPECT_NEAR(tool->lastPixelWidth, w / 2, 1e-4f);
    // At half the pixel width the length is 40 * w / 2 = 20 * w, here 10 units times the
    // direction. Only the x component is compared.
    EXPECT_NEAR(tool->lastMarks[open + 3] - tool->lastMarks[open], 20 * w * dir[0], 1e-4f);

    // A kind switched off draws no marks; switched on again it does.
    tool->OnCommand(CCheckMeshDlg::IDC_OPEN_EDGES, NotifyClicked);
    EXPECT_EQ(tool->GetWindow()->GetCheck(CCheckMeshDlg::IDC_OPEN_EDGES), 0);
    tool->Draw();
    EXPECT_EQ(tool->lastMarks.size(), static_cast<size_t>(6 * (findings - openEdges)));
    tool->OnCommand(CCheckMeshDlg::IDC_OPEN_EDGES, NotifyClicked);
    tool->Draw();
    EXPECT_EQ(tool->lastMarks.size(), static_cast<size_t>(6 * findings));

    // The mesh itself is unchanged by the analysis.
    EXPECT_EQ(mesh->GetNumTriangles(), copy.GetNumTriangles());
    tool->OnCancel();
    EXPECT_EQ(mesh->GetDisplayMode(), dispShaded);
}

TEST_F(CheckMeshToolTest, EveryPickLogsItsTriangleAndClearPickEmptiesTheBanner)
{
    CObjTriMesh* mesh = AddMesh(orvena::test::MakeCube(10.0f));
    CCheckMeshDlg* tool = Open(mesh);
    const float hit[3] = {1.0f, 1.0f, 0.0f};
    const CORVAMeshTri& t = mesh->m_vTriangles[3];
    // Built from the mesh's own corner indices, with two spaces between them as the tool writes
    // them.
    const std::string line = "triangle 3, vertices: " + std::to_string(t.i0) + "  " + std::to_string(t.i1) + "  " +
                             std::to_string(t.i2);
    tool->OnObjectPicked(mesh, 0, 3, hit, 0);
    // The same pick is sent again on purpose: an unchanged triangle must still produce a second
    // log line.
    tool->OnObjectPicked(mesh, 0, 3, hit, 0);
    EXPECT_EQ(tool->pickedIndex, 3);
    EXPECT_EQ(tool->bannerText, line);
    const std::string log = tools.LogText();
    const size_t first = log.find(line + "\n");
    // This must be fatal: npos + 1 wraps to 0, and the next search would then start over from the
    // beginning.
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find(line + "\n", first + 1), std::string::npos) << "logged at each pick";
    tool->Draw();
    EXPECT_EQ(tool->bannerText, line);

    // Out-of-range picks change nothing.
    tool->OnObjectPicked(mesh, 0, 12, hit, 0);
    tool->OnObjectPicked(mesh, 0, -1, hit, 0);
    EXPECT_EQ(tool->pickedIndex, 3);

    tool->OnCommand(CCheckMeshDlg::IDC_CLEAR_PICK, NotifyClicked);
    EXPECT_EQ(tool->pickedIndex, -1);
    // The banner is compared after another drawing, so a Draw that brought the old text back would
    // fail here.
    tool->Draw();
    EXPECT_EQ(tool->bannerText, "");
    tool->OnCancel();
}

TEST_F(CheckMeshToolTest, TheCommandOpensTheToolOnTheSelectionAndChecksAMeshFirst)
{
    // The handlers have to be registered before Dispatch can lead the command id to the tool.
    orvena::document::RegisterMeshToolDispatch();
    CObjTriMesh* mesh = AddMesh(orvena::test::MakeCube(10.0f));
    auto* cloud = new CObjPtCloud;
    cloud->m_vPoints.resize(3);
    tools.doc.AddObject(nullptr, cloud, 0);

    // Another kind first: the tool opens on the whole selection with
    // nothing to check, and its end changes nothing.
    tools.doc.m_nCommandId = orvena::document::cmd::CheckMeshTool;
    tools.doc.m_Selection1 = {cloud, mesh};
    EXPECT_TRUE(CORVADispatcher::Dispatch(tools.doc));
    auto* tool = dynamic_cast<CCheckMeshDlg*>(tools.views.Current());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->objects, (std::vector<CORVAObject*>{cloud, mesh}));
    // Only the first selected object decides: the mesh in second place is kept in the object list
    // but not checked.
    EXPECT_EQ(tool->GetMesh(), nullptr);
    EXPECT_EQ(tools.doc.m_nBusy, 1);
    tool->OnOK();
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(tools.doc.GetObjects().GetCount(), 2);

    // The same two objects in the opposite order; the command id set above is still in force.
    tools.doc.m_Selection1 = {mesh, cloud};
    EXPECT_TRUE(CORVADispatcher::Dispatch(tools.doc));
    tool = dynamic_cast<CCheckMeshDlg*>(tools.views.Current());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetMesh(), mesh);
    EXPECT_EQ(mesh->GetDisplayMode(), CCheckMeshDlg::CheckDisplayMode);
    tool->OnCancel();
    EXPECT_EQ(tools.views.Current(), nullptr);
}

}   // namespace
