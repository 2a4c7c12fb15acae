// The dispatcher's document commands, the command table and the document's
// Undo command, and the hooks the document installs at start-up.

#include "document/CORVADispatcher.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "document/CORVADocCommands.h"
#include "document/CommandIds.h"
#include "document/CommandTable.h"
#include "document/DocumentHooks.h"
#include "document/FileHost.h"
#include "fitting/CCalcFitCircle.h"
#include "fitting/CFitCylinderDlg.h"
#include "fitting/CylinderSamples.h"
#include "objects/CORVAObject.h"
#include "objects/CObjLine.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/ObjectTestSupport.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "objects/document/DocumentDialogs.h"
#include "platform/DelaunayDialog.h"
#include "platform/FitCurveDialogs.h"
#include "platform/FitObjectDialogs.h"
#include "platform/FitSurfaceDialogs.h"
#include "platform/MeshOrgDialog.h"
#include "platform/StandardDialogs.h"
#include "platform/testing/TestDoubles.h"
#include "pointcloud/CEditIsectDlg.h"
#include "pointcloud/CThinObjDlg.h"
#include "support/DispatchProbe.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"

namespace {

namespace cmd = orvena::document::cmd;
using orvena::document::CmdUI;
using orvena::document::CommandRouter;
using orvena::document::CommandTarget;
using orvena::platform::testing::TestServices;
using orvena::test::TestObject;

// Stands in for the view set the document reports to. It keeps the hint of each update in the
// order of arrival and draws nothing, so a test can tell whether a command redrew, how often and
// with which hint.
class RecordingViews : public CORVAViewSet {
public:
    void UpdateAllViews(int hint) override { hints.push_back(hint); }
    std::vector<int> hints;
};

// Gives each test a fresh document, a recording view set and scripted user interface services.
// Tests build objects with Add, dispatch with Run and then look at the object list, the undo step
// and the recorded hints. GoogleTest constructs a new fixture per test, so hints and undo steps
// don't carry over. Command registrations do, because they are reached through static functions.
class DispatchTest : public ::testing::Test {
protected:
    // The document keeps only the address of the view set. The member is already constructed here,
    // since members are initialised before the constructor body runs.
    DispatchTest() { doc.SetViewSet(&views); }

    // Appends a plain test object and returns it for later comparison. The pointer is handed to
    // the document and the tests never delete it. The tag defaults to none, which matters for the
    // delete command, as it pairs objects by tag.
    TestObject* Add(const std::string& name, const std::string& tag = "", int kind = kindTriMesh)
    {
        auto* p = new TestObject(kind, dispMeshDefault);
        doc.AddObject(nullptr, p, 0);
        p->SetName(name);
        p->SetTag(tag);
        return p;
    }

    // Follows the links from the first object to the last, so the result also shows the order of
    // the list and not just its content.
    std::vector<std::string> ListNames() const
    {
        std::vector<std::string> names;
        for (const CORVAObject* p = doc.m_Objects.GetFirst(); p; p = p->GetNext())
            names.push_back(p->GetName());
        return names;
    }

    // Goes the way a user's command goes through the dispatcher. DispatchCommand receives nothing
    // but the document, so the id, the slot and the selection must all be stored there before the
    // call. Dialogs and messages the command will open have to be scripted with services.ui before
    // Run.
    void Run(int id, std::vector<CORVAObject*> selection)
    {
        doc.m_nCommandId = id;
        doc.m_nSelectionSlot = 1;
        doc.StoreSelection(selection);
        DispatchCommand(&doc);
    }

    // The order of these members matters. The services are built first and destroyed last, and the
    // document, which points to the view set, is destroyed before it.
    TestServices services;
    RecordingViews views;
    CORVADoc doc;
};

// Deleting an object also deletes its helper objects, which are found by a companion name together
// with an equal tag. Nine objects are set up so that for each companion name at least one object
// must go and one must stay.
TEST_F(DispatchTest, DeleteTakesCompanionsAlongAndUndoBringsThemBack)
{
    TestObject* area = Add("RetentionArea", "17_tag");
    Add("RetentionOffset", "17_tag");
    Add("RetentionOffset", "18_tag");
    // This area has no tag, and neither has the offset added next. Two absent tags don't count as
    // a match, so the area goes alone and that offset stays.
    TestObject* lonely = Add("RetentionArea");
    Add("RetentionOffset");
    TestObject* crown = Add("Telescopic Crown", "9_tag");
    Add("MinWallThicknessDone", "9_tag");
    Add("GapNoGo", "9_tag");
    Add("GapNoGo", "8_tag");

    Run(cmd::DeleteObjects, {area, lonely, crown});
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"RetentionOffset", "RetentionOffset", "GapNoGo"}));
    // Two of the survivors share a name, so the list of names can't tell which offset was taken.
    // The tag shows that the first one left is that of 18_tag and not the companion of the deleted
    // area.
    EXPECT_EQ(doc.m_Objects.GetFirst()->GetTag(), "18_tag");
    EXPECT_EQ(views.hints, std::vector<int>{1});
    std::string label;
    EXPECT_EQ(doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Delete Objects");
    // Three selected objects plus three companions: the offset of 17_tag and the two objects of
    // 9_tag that belong to the crown. Of the nine objects that leaves the three listed above.
    EXPECT_EQ(doc.m_Undo.GetRemovedObjects().size(), 6u);
    // A depth of zero means that each wait cursor the command began was also ended.
    EXPECT_EQ(services.status.WaitCursorDepth(), 0);

    doc.m_Undo.Undo();
    EXPECT_EQ(doc.m_Objects.GetCount(), 9);
    // The undo step keeps the removed object itself and puts the same instance back under its old
    // id. Pointers held across a delete and its undo therefore still compare equal.
    EXPECT_EQ(doc.m_Objects.FindById(area->GetId()), area);
}

TEST_F(DispatchTest, MergeMeshesRunsOnlyWithMoreThanOneSelectedObject)
{
    // The override is a local of the test, so it ends before the fixture's document is destroyed
    // and the program-wide record doesn't keep the address of a dead document.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    auto* first = new CObjTriMesh(orvena::test::MakeCube());
    auto* second = new CObjTriMesh(orvena::test::MakeTetrahedron());
    doc.AddObject(nullptr, first, 0);
    doc.AddObject(nullptr, second, 0);
    Run(cmd::MergeMeshes, {first});   // no dialog, nothing merged
    EXPECT_EQ(doc.m_Objects.GetCount(), 2);
    EXPECT_TRUE(services.ui.Done());

    // The handler accepts without touching the option to keep the old data. With the option left
    // as it is, the merged mesh takes the place of its two sources, hence one object afterwards.
    services.ui.ExpectDialog(orvena::platform::dlg::KeepOldDataTemplate, [](orvena::platform::DialogModel& m) {
        EXPECT_EQ(m.Title(), "Merge Meshes");
        return true;
    });
    Run(cmd::MergeMeshes, {first, second});
    ASSERT_EQ(doc.m_Objects.GetCount(), 1);
    // The triangles are joined without loss: 12 of the cube and 4 of the tetrahedron make 16.
    EXPECT_EQ(static_cast<CObjTriMesh*>(doc.m_Objects.GetFirst())->GetNumTriangles(), 16);
    EXPECT_TRUE(services.ui.Done());
    EXPECT_TRUE(CORVADispatcher::IsRegistered(cmd::SplitMeshes));
    EXPECT_TRUE(CORVADispatcher::IsRegistered(cmd::InvertNormals));
}

// Three selection sizes take three different ways. One object ends the command before anything is
// shown, three objects get a message and a redraw, and two objects reach the dialog and the
// stitching itself.
TEST_F(DispatchTest, StitchNeedsTwoObjectsAndRedrawsOnlyWhenItRan)
{
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    auto* first = new CObjTriMesh(orvena::test::MakeHemisphere(8, 16, 4.0f));
    auto* second = new CObjTriMesh(orvena::test::MakeCube());
    auto* third = new CObjTriMesh(orvena::test::MakeTetrahedron());
    doc.AddObject(nullptr, first, 0);
    doc.AddObject(nullptr, second, 0);
    doc.AddObject(nullptr, third, 0);
    Run(cmd::StitchMeshes, {first});   // at once: no dialog, no message, no redraw
    EXPECT_TRUE(views.hints.empty());
    EXPECT_TRUE(services.ui.Done());

    services.ui.ExpectMessage("Please select just 2 objects!");
    Run(cmd::StitchMeshes, {first, second, third});
    // The count of hints covers both runs so far. The single entry comes from the run with three
    // objects, which redraws although it only showed a message.
    EXPECT_EQ(views.hints, std::vector<int>{1});
    // A closed second mesh has no border to join.
    services.ui.ExpectDialog(410, [](orvena::platform::DialogModel& m) {
        EXPECT_EQ(m.Title(), "Stitch Meshes");
        return true;
    });
    services.ui.ExpectMessage("Stitching failed!");
    Run(cmd::StitchMeshes, {first, second});
    // A failed stitch leaves its inputs in place, so the three meshes added at the start are still
    // there.
    EXPECT_EQ(doc.m_Objects.GetCount(), 3);
    EXPECT_TRUE(services.ui.Done());
}

TEST_F(DispatchTest, AlignViewLooksAlongTheFirstSelectedLine)
{
    CORVAView view;
    // This command needs a view as well as a document, so the record gets both.
    CORVAAfxObject::ScopedOverride afx{&doc, &view, nullptr};
    auto* line = new CObjLine(0);
    line->SetStartPoint(0.0f, 0.0f, 0.0f);
    line->SetEndPoint(0.0f, -2.0f, 0.0f);
    doc.AddObject(nullptr, line, 0);
    Run(cmd::AlignView, {line});
    float e[3];
    view.GetOpenGL().GetViewDirection(e);
    // The direction runs from the start point to the end point and is brought to unit length: (0,
    // -2, 0) becomes (0, -1, 0). Swapping the two ends of the line would turn the view round.
    EXPECT_NEAR(e[1], -1.0f, 1e-6f);
    EXPECT_EQ(doc.m_Objects.GetCount(), 1);
    Run(cmd::AlignView, {});   // nothing selected: nothing to do
    EXPECT_TRUE(services.ui.Done());
}

// The offset qualifies twice, once as a selected object and once as the companion of the area. It
// must be taken out and recorded only once, so the undo step holds two objects and not three.
TEST_F(DispatchTest, ACompanionSelectedToo)
{
    TestObject* area = Add("RetentionArea", "1_tag");
    TestObject* offset = Add("RetentionOffset", "1_tag");
    Run(cmd::DeleteObjects, {area, offset});
    EXPECT_EQ(doc.m_Objects.GetCount(), 0);
    EXPECT_EQ(doc.m_Undo.GetRemovedObjects().size(), 2u);
}

TEST_F(DispatchTest, VisibilityAndDisplayModes)
{
    TestObject* a = Add("a");
    TestObject* b = Add("b");
    Run(cmd::HideObjects, {a, b});
    // The flags are 0 or 1, so a sum of zero proves in one check that both objects are hidden.
    EXPECT_EQ(a->GetVisible() + b->GetVisible(), 0);
    Run(cmd::ShowObjects, {b});
    EXPECT_EQ(b->GetVisible(), 1);
    EXPECT_EQ(a->GetVisible(), 0);
    // Pairs each display command with the mode number it must set. The numbers don't follow the
    // order of the commands, so a new command needs its own entry here.
    const std::pair<int, int> modes[] = {{cmd::MeshesAsPoints, 3},     {cmd::MeshesWireframe, 4},
                                         {cmd::MeshesFlatShaded, 6},   {cmd::MeshesGouraudShaded, 12},
                                         {cmd::MeshesTransparent, 11}, {cmd::MeshesFlatWireframe, 14}};
    for (const auto& [id, mode] : modes) {
        Run(id, {a});
        EXPECT_EQ(a->GetDisplayMode(), mode) << id;
        // The second object is never selected in this loop. Its unchanged default shows that the
        // command reaches the selection only and not the whole list.
        EXPECT_EQ(b->GetDisplayMode(), dispMeshDefault);
    }
    // Two visibility commands and six display modes each send one update, which makes eight.
    EXPECT_EQ(views.hints.size(), 8u);
}

TEST_F(DispatchTest, DegenerateTriangleCommandsAskForTheirParameters)
{
    namespace dlg = orvena::platform::dlg;
    using orvena::platform::DialogModel;
    TestObject* a = Add("a");
    // Both dialogs are scripted before either command runs, in the order in which the commands
    // open them. Returning false stands for Cancel, so only the titles and the way to the dialog
    // are tested, and the object count stays at one.
    services.ui.ExpectDialog(dlg::DoubleParamTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Remove Degenerate Tris");
        return false;
    });
    services.ui.ExpectDialog(dlg::SingleParamTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Correct Fold-Overs");
        return false;
    });
    Run(cmd::RemoveDegenerateTriangles, {a});
    Run(cmd::CorrectFoldOvers, {a});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.m_Objects.GetCount(), 1);
}

TEST_F(DispatchTest, ClipMeshReachesTheMeshFunctions)
{
    // The mesh functions take the document of the program-wide record.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    auto* cube = new CObjTriMesh(orvena::test::MakeCube(2.0f));
    cube->SetName("Cube");
    doc.AddObject(nullptr, cube, 0);
    services.ui.ExpectDialog(orvena::platform::dlg::ClipMeshTemplate, [](orvena::platform::DialogModel& m) {
        // Moves the centre of the cut to height 1 for a cube of edge length 2. The other dialog
        // values stay as the command filled them in.
        m.SetFloat(orvena::platform::dlg::ClipMeshCenterZ, 1.0);
        return true;
    });
    Run(cmd::ClipMesh, {cube});
    EXPECT_TRUE(services.ui.Done());
    auto* clipped = dynamic_cast<CObjTriMesh*>(doc.m_Objects.GetFirst());
    ASSERT_NE(clipped, nullptr);
    EXPECT_EQ(clipped->GetStatus(), "Clipped");
    // The count fits a cut across the middle that is left open. One end face keeps its 2
    // triangles. On each of the four sides one triangle is cut to a smaller triangle and the other
    // to a quad of two, so 2 + 4 * 3 = 14.
    EXPECT_EQ(clipped->GetNumTriangles(), 14);
}

TEST_F(DispatchTest, DelaunayFlipsTheSelectedMeshAfterItsDialog)
{
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    // A 60/120 degree rhombus split along its long diagonal.
    auto* rhombus = new CObjTriMesh();
    // The first two corners are 3.46 apart and the last two are 2 apart, with sides of length 2.
    // Across the long diagonal lie two angles of 120 degrees, together 240 and thus more than 180,
    // so the edge breaks the Delaunay rule. After the flip the opposite angles are 60 and 60.
    const float corners[4][2] = {{-1.7320508f, 0.0f}, {1.7320508f, 0.0f}, {0.0f, 1.0f}, {0.0f, -1.0f}};
    for (const auto& c : corners) {
        CORVAPt p;
        p.x = c[0];
        p.y = c[1];
        rhombus->m_vPoints.push_back(p);
    }
    // The two triangles run along their common edge in opposite directions, 0 to 1 and 1 to 0, so
    // they are wound the same way round and form one consistently oriented surface.
    rhombus->m_vTriangles.emplace_back(0, 1, 2);
    rhombus->m_vTriangles.emplace_back(1, 0, 3);
    rhombus->SetName("Rhombus");
    doc.AddObject(nullptr, rhombus, 0);
    ASSERT_TRUE(CORVADispatcher::IsRegistered(cmd::Delaunay));
    services.ui.ExpectDialog(orvena::platform::dlg::DelaunayTemplate,
                             [](orvena::platform::DialogModel&) { return true; });
    Run(cmd::Delaunay, {rhombus});
    EXPECT_TRUE(services.ui.Done());
    auto* result = dynamic_cast<CObjTriMesh*>(doc.m_Objects.GetFirst());
    ASSERT_NE(result, nullptr);
    // The command delivers a new mesh instead of changing the selected one in place, so a caller
    // must fetch the result from the document.
    ASSERT_NE(result, rhombus);
    EXPECT_EQ(result->GetStatus(), "Optimized");
    ASSERT_EQ(result->GetNumTriangles(), 2);
    // The short diagonal: both triangles hold the points (0, 1) and (0, -1).
    for (const CORVAMeshTri& t : result->m_vTriangles) {
        int onShortDiagonal = 0;
        // Only the two corners of the short diagonal have x equal to zero, and the coordinates are
        // carried over unchanged, so the exact comparison holds. Before the flip a triangle had
        // one such corner, after it both have two.
        for (int v : {t.i0, t.i1, t.i2})
            onShortDiagonal += result->m_vPoints[v].x == 0.0f ? 1 : 0;
        EXPECT_EQ(onShortDiagonal, 2);
    }
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Delaunay");
    EXPECT_FALSE(views.hints.empty());
}

TEST_F(DispatchTest, PixelarrayCommandsMeshAndPreprocessTheSelectedScan)
{
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    // A 3 x 2 raster of unit spacing.
    auto* scan = new CObjPtCloud;
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 3; ++c) {
            CORVAPt p;
            p.x = static_cast<float>(c);
            p.y = static_cast<float>(r);
            // The tag holds the raster position of the point, with the column in the low 16 bits
            // and the row above them. The last point, column 2 of row 1, gets 2 + 65536 = 65538.
            p.tag = c + 65536 * r;
            scan->AddPoint(p);
        }
    }
    // The raster size is packed in the same way as the tags: 3 columns in the low half and 2 rows
    // in the high half. Both must agree, since the tags are positions within this size.
    scan->m_nScanGridSize = 3 + 65536 * 2;
    scan->ComputeBoundingBox();
    doc.AddObject(nullptr, scan, 0);
    services.ui.ExpectDialog(orvena::platform::dlg::KeepOldDataTemplate, [](orvena::platform::DialogModel& m) {
        EXPECT_EQ(m.Title(), "Mesh Pixelarray");
        // Keeps the scan beside the new mesh, which is why two objects are expected. The second
        // half of the test needs the scan again.
        m.SetBool(orvena::platform::dlg::KeepOldDataCheck, true);
        return true;
    });
    Run(cmd::MeshPixelArray, {scan});
    ASSERT_EQ(doc.m_Objects.GetCount(), 2);
    auto* mesh = dynamic_cast<CObjTriMesh*>(doc.m_Objects.GetLast());
    ASSERT_NE(mesh, nullptr);
    // A raster of 3 x 2 points has 2 x 1 cells, and each cell is divided into two triangles.
    EXPECT_EQ(mesh->GetNumTriangles(), 4);
    doc.m_Undo.Undo();
    EXPECT_EQ(doc.m_Objects.GetCount(), 1);

    // Too few points for a raster from the scan order.
    services.ui.ExpectDialog(orvena::platform::dlg::PreProcessPixelArrayTemplate,
                             [](orvena::platform::DialogModel&) { return true; });
    services.ui.ExpectMessage("Error preprocessing ");
    Run(cmd::PreprocessPixelArray, {scan});
    EXPECT_EQ(doc.m_Objects.GetCount(), 1);
    EXPECT_TRUE(services.ui.Done());
}

TEST_F(DispatchTest, FillSmallHolesClosesTheSelectedMeshAndUndoRestoresIt)
{
    // The mesh functions find the document through the program-wide record.
    CORVAAfxObject::ScopedOverride afx(&doc, nullptr, nullptr);
    // The cube lacks the two triangles of one face, so it starts with 10 of the usual 12. Filling
    // must bring the count back to 12 and leave no edge with a triangle on one side only.
    auto* mesh = new CObjTriMesh(orvena::test::MakeCubeWithHole());
    doc.AddObject(nullptr, mesh, 0);
    services.ui.ExpectDialog(orvena::platform::dlg::KeepOldDataTemplate, [](orvena::platform::DialogModel& m) {
        EXPECT_EQ(m.Title(), "Fill Small Holes");
        return true;
    });
    ASSERT_TRUE(CORVADispatcher::IsRegistered(cmd::FillSmallHoles));
    Run(cmd::FillSmallHoles, {mesh});
    EXPECT_TRUE(services.ui.Done());
    ASSERT_EQ(doc.m_Objects.GetCount(), 1);
    auto* filled = dynamic_cast<CObjTriMesh*>(doc.m_Objects.GetFirst());
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(filled->GetStatus(), "Filled");
    EXPECT_EQ(filled->GetNumTriangles(), 12);
    EXPECT_EQ(orvena::test::CheckMesh(*filled).boundaryEdges, 0);
    std::string label;
    EXPECT_EQ(doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Fill Small Holes");

    doc.m_Undo.Undo();
    ASSERT_EQ(doc.m_Objects.GetCount(), 1);
    // Undo brings back the very instance that was selected, with its hole. The filling was done on
    // a separate mesh, so the selected one still has its 10 triangles.
    EXPECT_EQ(doc.m_Objects.GetFirst(), mesh);
    EXPECT_EQ(mesh->GetNumTriangles(), 10);
}

// Runs three commands in a row: one that succeeds, one that fails and one that has nothing to work
// on. Only the first may leave an undo step. If a command opened its step before it had a result,
// the last two would discard what the user can still take back.
TEST_F(DispatchTest, ACommandThatFailsOrFindsNothingKeepsTheLastUndo)
{
    CORVAAfxObject::ScopedOverride afx(&doc, nullptr, nullptr);
    auto* mesh = new CObjTriMesh(orvena::test::MakeCubeWithHole());
    doc.AddObject(nullptr, mesh, 0);
    // A lone scan point: too few points for a raster.
    auto* scan = new CObjPtCloud;
    scan->AddPoint(CORVAPt{});
    // The packed size for one column and one row, matching the single point with its default tag.
    scan->m_nScanGridSize = 1 + 65536;
    scan->ComputeBoundingBox();
    doc.AddObject(nullptr, scan, 0);
    const auto ok = [](orvena::platform::DialogModel&) { return true; };
    services.ui.ExpectDialog(orvena::platform::dlg::KeepOldDataTemplate, ok);
    Run(cmd::FillSmallHoles, {mesh});
    // The filled mesh is looked up at the end of the list, behind the scan. The two checks that
    // follow make sure that it is a new object and that the open mesh has left the document.
    CORVAObject* filled = doc.m_Objects.GetLast();
    ASSERT_NE(filled, mesh);
    ASSERT_EQ(doc.m_Objects.FindById(mesh->GetId()), nullptr);

    // Fails on the scan.
    services.ui.ExpectDialog(orvena::platform::dlg::PreProcessPixelArrayTemplate, ok);
    services.ui.ExpectMessage("Error preprocessing ");
    Run(cmd::PreprocessPixelArray, {scan});
    // Finds nothing: no mesh among the selection.
    services.ui.ExpectDialog(orvena::platform::dlg::KeepOldDataTemplate, ok);
    Run(cmd::FillSmallHoles, {scan});
    EXPECT_TRUE(services.ui.Done());

    std::string label;
    EXPECT_EQ(doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Fill Small Holes");
    doc.m_Undo.Undo();
    // The state before the hole filling: the open mesh back, the filled one
    // gone, the scan still there.
    EXPECT_EQ(doc.m_Objects.FindById(mesh->GetId()), mesh);
    EXPECT_EQ(doc.m_Objects.FindById(filled->GetId()), nullptr);
    EXPECT_EQ(doc.m_Objects.FindById(scan->GetId()), scan);
    EXPECT_EQ(doc.m_Objects.GetCount(), 2);
    EXPECT_EQ(mesh->GetNumTriangles(), 10);
}

TEST_F(DispatchTest, MeshPolygonCapsEachCloudRejectsCrossingOutlinesAndUndoes)
{
    CORVAAfxObject::ScopedOverride afx(&doc, nullptr, nullptr);
    // Builds an outline from the points in the given order, since the order of the points in the
    // cloud is the order of the polygon's corners. The outline lies at height 2 and is closed
    // without repeating its first point.
    auto addCloud = [&](const std::vector<std::array<float, 2>>& points, const std::string& name) {
        auto* cloud = new CObjPtCloud();
        for (const auto& xy : points) {
            CORVAPt p;
            p.x = xy[0];
            p.y = xy[1];
            p.z = 2.0f;
            cloud->AddPoint(p);
        }
        cloud->ComputeBoundingBox();
        doc.AddObject(nullptr, cloud, 0);
        cloud->SetName(name);
        return cloud;
    };
    CObjPtCloud* ell = addCloud({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, "Ell");
    // In this order the first edge runs from (0, 0) to (1, 1) and the third from (1, 0) to (0, 1).
    // They cross at (0.5, 0.5), so the outline encloses no simple area and is rejected.
    CObjPtCloud* bowTie = addCloud({{0, 0}, {1, 1}, {1, 0}, {0, 1}}, "BowTie");
    // The number is the position in the selection counted from zero, so the second cloud is
    // reported as 1.
    services.ui.ExpectMessage("Error meshing cloud 1");
    ASSERT_TRUE(CORVADispatcher::IsRegistered(cmd::MeshPolygon));
    Run(cmd::MeshPolygon, {ell, bowTie});
    EXPECT_TRUE(services.ui.Done());
    // Two clouds and one mesh. The clouds stay in the document, and the rejected outline doesn't
    // prevent the mesh of the other one.
    ASSERT_EQ(doc.m_Objects.GetCount(), 3);
    auto* mesh = dynamic_cast<CObjTriMesh*>(doc.m_Objects.GetLast());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetName(), "Ell");
    EXPECT_EQ(mesh->GetStatus(), "Meshed");
    EXPECT_EQ(mesh->GetDisplayMode(), 14);
    EXPECT_EQ(mesh->GetNumPoints(), 6);
    // A simple polygon of n corners is divided into n - 2 triangles without new points: 6 corners
    // give 4 triangles. The border of the mesh is then the outline itself, with 6 edges.
    EXPECT_EQ(mesh->GetNumTriangles(), 4);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*mesh);
    EXPECT_TRUE(check.noDegenerate && check.oriented && check.edgeManifold) << check.Describe();
    EXPECT_EQ(check.boundaryEdges, 6);
    EXPECT_EQ(services.status.Texts(0), (std::vector<std::string>{"Meshing...", "Ready"}));
    std::string label;
    EXPECT_EQ(doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Mesh Polygons");

    doc.m_Undo.Undo();
    ASSERT_EQ(doc.m_Objects.GetCount(), 2);
    // Only the mesh is taken out by Undo, so the last object is again the cloud that was added
    // second.
    EXPECT_EQ(doc.m_Objects.GetLast(), bowTie);

    // Alone, the crossing outline's message has no number.
    services.ui.ExpectMessage("Error meshing cloud");
    Run(cmd::MeshPolygon, {bowTie});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.m_Objects.GetCount(), 2);
}

TEST_F(DispatchTest, ColourAndUnboundIds)
{
    TestObject* a = Add("a");
    // The colour dialog is scripted by a handler that writes the chosen colour into its argument
    // and returns true to accept it.
    services.ui.ExpectColor([](uint32_t& c) {
        c = 0x00808080u;
        return true;
    });
    Run(cmd::ObjectColor, {a});
    EXPECT_EQ(a->GetColor(), 0x00808080u);
    EXPECT_TRUE(services.ui.ChoicesDone());

    views.hints.clear();
    for (int id : {cmd::MakeDensePointcloud, cmd::SampleMesh, cmd::SampleMeshUmbrella})
        EXPECT_TRUE(CORVADispatcher::IsRegistered(id)) << id;
    // An id without a case, in the range or outside it, only updates the views.
    for (int id : {33690, 99999}) {
        EXPECT_FALSE(CORVADispatcher::IsRegistered(id));
        views.hints.clear();
        Run(id, {a});
        EXPECT_EQ(views.hints, std::vector<int>{1}) << id;
    }

    // A tool is opened without a redraw; bound outside the range it never runs.
    int opened = 0;
    for (int id : {33690, 99999}) {
        orvena::test::BindProbe(
            id, [&](CORVADoc&) { ++opened; }, false);
        views.hints.clear();
        Run(id, {a});
        // The probe refers to a local counter and the table outlives the test, so the entry has to
        // go before the counter does. It also keeps the id unbound for other tests.
        CORVADispatcher::Unregister(id);
        // Inside the range the probe runs and, bound without a redraw, leaves the hints empty.
        // Outside the range the probe is passed over and the dispatcher only updates the views,
        // which gives one hint of 1.
        EXPECT_EQ(views.hints, id == 99999 ? std::vector<int>{1} : std::vector<int>{}) << id;
    }
    EXPECT_EQ(opened, 1);
}

TEST(CommandRouter, RoutingOrderAndTheRecheckBeforeRunning)
{
    CommandTarget view;
    CommandTarget document;
    CommandRouter router;
    router.AddTarget(&view);
    router.AddTarget(&document);
    std::vector<std::string> ran;
    // The update handler of command 10 reads this flag through a reference, so changing it later
    // switches the command without registering it again.
    bool enabled = true;
    document.On(
        10, [&] { ran.push_back("doc 10"); }, [&](CmdUI& ui) { ui.Enable(enabled); });
    // The view has a handler for the same id but no update handler. It is asked first, so it wins
    // the execution, while the enabling still comes from the document.
    view.On(10, [&] { ran.push_back("view 10"); });
    document.On(11, [&] { ran.push_back("doc 11"); });        // no update handler: enabled
    document.On(12, {}, [](CmdUI& ui) { ui.SetCheck(1); });   // update handler only: disabled
    document.On(
        13, [&] { ran.push_back("doc 13"); }, [](CmdUI& ui) { ui.SetText("Thirteen"); });

    // The first handler in route order runs; the update handler comes from
    // whichever target has one.
    EXPECT_TRUE(router.Execute(10));
    EXPECT_EQ(ran, std::vector<std::string>{"view 10"});
    enabled = false;
    // Execute asks the update handler again right before running. The document's handler disables
    // the command, and that holds back the view's handler too, so the list of runs doesn't grow.
    EXPECT_FALSE(router.Execute(10));
    EXPECT_EQ(ran.size(), 1u);

    CmdUI ui11(11);
    EXPECT_TRUE(router.Update(ui11));
    CmdUI ui12(12);
    // An id with only an update handler counts as disabled because nothing could run. The handler
    // is still called, so its check mark reaches the item.
    EXPECT_FALSE(router.Update(ui12));
    EXPECT_TRUE(ui12.checkSet);
    EXPECT_FALSE(router.Execute(12));
    CmdUI ui13(13);
    EXPECT_TRUE(router.Update(ui13));
    EXPECT_EQ(ui13.text, "Thirteen");
    CmdUI unknown(14);
    EXPECT_FALSE(router.Update(unknown));
    EXPECT_FALSE(router.Execute(14));
    EXPECT_TRUE(router.Execute(11));

    int ranged = 0;
    // One handler serves the ids 20 to 22 and is told which one was called. The sum equals 21 only
    // if it ran once and with the right id.
    view.OnRange(20, 22, [&](int id) { ranged += id; });
    EXPECT_TRUE(router.Execute(21));
    EXPECT_EQ(ranged, 21);
    router.RemoveTarget(&view);
    EXPECT_FALSE(router.HasHandler(21));
    // With the view gone the document's handler for 10 is next in line. It still doesn't run
    // because the flag has been false since the earlier check.
    EXPECT_TRUE(router.Execute(10) == false);
}

TEST_F(DispatchTest, UndoCommandTextAndEnabling)
{
    CommandTarget target;
    orvena::document::RegisterDocumentCommands(doc, target);
    CommandRouter router;
    router.AddTarget(&target);

    CmdUI empty(cmd::Undo);
    EXPECT_FALSE(router.Update(empty));
    // With no step recorded the label between the prefix and the shortcut is left out. The blank
    // before the tab belongs to the prefix.
    EXPECT_EQ(empty.text, "Undo \tCtrl+Z");

    TestObject* a = Add("a");
    doc.BeginUndoStep("Smooth");
    EXPECT_FALSE(router.Execute(cmd::Undo));   // a label alone is nothing to undo
    // The first argument names the object the new one replaces. The step now holds a change to the
    // data, which makes the command available.
    doc.AddObject(a, new TestObject, 0);
    CmdUI ui(cmd::Undo);
    EXPECT_TRUE(router.Update(ui));
    EXPECT_EQ(ui.text, "Undo Smooth\tCtrl+Z");

    // A running tool that has not changed data yet disables the item and
    // leaves its text alone; once it reports a change the item comes back.
    doc.m_nBusy = 1;
    CmdUI busy(cmd::Undo);
    EXPECT_FALSE(router.Update(busy));
    EXPECT_FALSE(busy.textSet);
    doc.m_nToolUndoState = 1;
    CmdUI changed(cmd::Undo);
    EXPECT_TRUE(router.Update(changed));
    // The tool is ended again before Undo runs, so the rest of the test is about the document's
    // own step.
    doc.m_nBusy = 0;

    views.hints.clear();
    EXPECT_TRUE(router.Execute(cmd::Undo));
    EXPECT_EQ(doc.m_Objects.GetFirst(), a);
    EXPECT_EQ(views.hints, std::vector<int>{1});
    // The undone step offers the change back, not "Undo Undo"; taken, the
    // change has its own label again.
    CmdUI undone(cmd::Undo);
    router.Update(undone);
    EXPECT_EQ(undone.text, "Redo\tCtrl+Z");
    // There is one command for both directions. Undo exchanges the two states, so running it a
    // second time brings the replacement back, and the first object is no longer the one added at
    // the start.
    EXPECT_TRUE(router.Execute(cmd::Undo));
    EXPECT_NE(doc.m_Objects.GetFirst(), a);
    CmdUI redone(cmd::Undo);
    router.Update(redone);
    EXPECT_EQ(redone.text, "Undo Smooth\tCtrl+Z");
}

// The item's texts and the label of an undone step are strings 264 to 266 of
// the program's language.
TEST_F(DispatchTest, UndoTextsComeFromTheStringTable)
{
    class GermanApp : public CORVAApp {
    public:
        std::string GetString(int id, const char* englishText) const override
        {
            switch (id) {
            case 264:
                return "Rückgängig: ";
            case 265:
                return "\tStrg+Z";
            case 266:
                return "Rückgängig";
            default:
                // Ids without a translation here fall back to the base class and so to the text
                // passed in by the caller.
                return CORVAApp::GetString(id, englishText);
            }
        }
    };
    GermanApp app;
    // The current program object is shared by the whole process and the replacement is a local.
    // The former one is remembered and set again at the end, otherwise later tests would call into
    // a destroyed object.
    CORVAApp* previous = CORVAApp::GetCurrent();
    CORVAApp::SetCurrent(&app);

    CommandTarget target;
    orvena::document::RegisterDocumentCommands(doc, target);
    CommandRouter router;
    router.AddTarget(&target);
    TestObject* a = Add("a");
    doc.BeginUndoStep("Glätten");
    doc.AddObject(a, new TestObject, 0);
    CmdUI ui(cmd::Undo);
    router.Update(ui);
    // The text is put together from string 264, the label of the step and string 265. The label is
    // taken as the command gave it and isn't translated.
    EXPECT_EQ(ui.text, "Rückgängig: Glätten\tStrg+Z");
    router.Execute(cmd::Undo);
    std::string label;
    EXPECT_EQ(doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Rückgängig");

    CORVAApp::SetCurrent(previous);
}

// Calls the fit directly and not through the dispatcher, to show that it opens an undo step of its
// own. The earlier step with content must be replaced and not extended, or Undo would also take
// back the change made before the fit.
TEST(FitObjectsCommand, UndoesThroughTheDocument)
{
    TestServices services;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride override(&doc, nullptr, nullptr);

    auto* cloud = new CObjPtCloud;
    // Sixty points spread evenly over a circle of radius 3 about (1, 2) at height 0.5.
    for (int i = 0; i < 60; ++i) {
        const double t = 2.0 * M_PI * i / 60;
        CORVAPt p;
        p.x = static_cast<float>(1.0 + 3.0 * std::cos(t));
        p.y = static_cast<float>(2.0 + 3.0 * std::sin(t));
        p.z = 0.5f;
        cloud->m_vPoints.push_back(p);
    }
    cloud->SetName("Ring");
    doc.AddObject(nullptr, cloud, 1);
    doc.BeginUndoStep("Earlier");
    // The last argument 1 keeps the cloud in the document beside the new object, unlike the 0 in
    // the other undo tests, where the old object is replaced. That makes two objects before the
    // fit.
    doc.AddObject(cloud, new TestObject(kindPtCloud), 1);   // a step with something in it

    services.ui.ExpectDialog(CFitCylinderDlg::IDD, [](orvena::platform::DialogModel&) { return true; });
    CCalcFitCircle fit;
    fit.FitObjects({cloud});

    ASSERT_EQ(doc.m_Objects.GetCount(), 3);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Fit Object");
    // Ids are given out in sequence from zero: the cloud has 0, the test object 1 and the fitted
    // result 2. The step lists only the result, so nothing from the earlier step has remained in
    // it.
    EXPECT_EQ(doc.m_Undo.GetCreatedIds(), std::vector<int>{2});
    doc.m_Undo.Undo();
    EXPECT_EQ(doc.m_Objects.GetCount(), 2);
    EXPECT_EQ(doc.m_Objects.FindById(2), nullptr);
}

// Fit Cylinder, Fit Sphere, Fit Circle and Fit Cone on a cloud of their
// shape and a mesh: one result next to the cloud, the mesh reported, and Undo
// takes the result away again.
TEST_F(DispatchTest, FitCommandsFitTheCloudReportTheMeshAndUndo)
{
    CORVAAfxObject::ScopedOverride override(&doc, nullptr, nullptr);
    // The axis is tilted and isn't of unit length, so the fits work on shapes that are not aligned
    // with a coordinate axis.
    const double centre[3] = {1.0, -1.0, 2.0}, axis[3] = {0.0, 1.0, 1.0};
    struct Row {
        int id;
        const char* dialogTitle;   // null: no dialog
        int kind;
        const char* status;
        // The samplers below capture nothing, which lets them convert to plain function pointers.
        // A sampler that captures a variable would no longer fit this field.
        void (*sample)(CObjPtCloud&, const double*, const double*);
    };
    const Row rows[] = {
        {cmd::FitCylinder, "Fit Cylinder", kindCylinder, "Fitted cylinder",
         [](CObjPtCloud& c, const double* o, const double* a) {
             orvena::test::SampleCylinder(c, o, a, 3.0, 8.0, 400, 0.002, 1);
         }},
        {cmd::FitSphere, "Fit Sphere", kindSphere, "Fitted sphere",
         [](CObjPtCloud& c, const double* o, const double*) {
             orvena::test::GaussianNoise noise(2);
             for (int i = 0; i < 400; ++i) {
                 // Choosing height and angle independently spreads points evenly over a sphere.
                 // The height lies between -1 and 1, so the root in the next step is real and
                 // gives the radius of the circle at that height. The factor 2 below is the radius
                 // of the sphere.
                 const double z = 2.0 * noise.Unit() - 1.0, phi = 2.0 * M_PI * noise.Unit();
                 const double r = std::sqrt(1.0 - z * z);
                 const double p[3] = {o[0] + 2.0 * r * std::cos(phi), o[1] + 2.0 * r * std::sin(phi), o[2] + 2.0 * z};
                 orvena::test::AppendPoint(c, p);
             }
         }},
        {cmd::FitCircle, "Fit Circle", kindCircle, "Fitted circle",
         [](CObjPtCloud& c, const double* o, const double* a) {
             // A ring of zero height: a cylinder cut to one plane.
             orvena::test::SampleCylinder(c, o, a, 2.5, 0.0, 200, 0.001, 3);
         }},
        {cmd::FitCone, nullptr, kindCone, "Fitted cone",
         [](CObjPtCloud& c, const double* o, const double* a) {
             orvena::test::SampleCone(c, o, a, 0.4, 1.0, 5.0, 400, 0.002, 4);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        auto* cloud = new CObjPtCloud;
        row.sample(*cloud, centre, axis);
        cloud->SetName("Scan");
        doc.AddObject(nullptr, cloud, 0);
        auto* mesh = new CObjTriMesh;
        mesh->SetName("Crown");
        doc.AddObject(nullptr, mesh, 0);
        // The clouds and meshes of earlier rows stay in the document, so the expected counts are
        // relative: 2 objects before the first fit, 4 before the second.
        const int before = doc.m_Objects.GetCount();
        if (row.dialogTitle)
            services.ui.ExpectDialog(CFitCylinderDlg::IDD, [&row](orvena::platform::DialogModel& m) {
                EXPECT_EQ(m.Title(), row.dialogTitle);
                return true;
            });
        // The mesh has no points to fit and is reported by name. The failure of one object doesn't
        // stop the command, as the cloud still gets its result.
        services.ui.ExpectMessage("Error in Fit Object Crown", orvena::platform::MsgResult::Ok);
        views.hints.clear();
        Run(row.id, {cloud, mesh});
        EXPECT_TRUE(services.ui.Done());
        EXPECT_EQ(views.hints, std::vector<int>{1});
        ASSERT_EQ(doc.m_Objects.GetCount(), before + 1);
        CORVAObject* result = doc.m_Objects.GetLast();
        EXPECT_EQ(result->GetKind(), row.kind);
        EXPECT_EQ(result->GetStatus(), row.status);
        EXPECT_EQ(result->GetName(), "Scan");
        EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Fit Object");
        // The id is read while the result is still in the document, so that the search after Undo
        // has something to look for.
        const int resultId = result->GetId();
        doc.m_Undo.Undo();
        EXPECT_EQ(doc.m_Objects.GetCount(), before);
        EXPECT_EQ(doc.m_Objects.FindById(resultId), nullptr);
        EXPECT_NE(doc.m_Objects.FindById(cloud->GetId()), nullptr);
    }
}

// Detect Cylinder through its id: the factor dialog, then the cylinder and
// its hidden clouds beside the cloud, and Undo takes them away; a mesh in
// the selection is passed over.
TEST_F(DispatchTest, DetectCylindersAddsTheCylinderAndItsClouds)
{
    CORVAAfxObject::ScopedOverride override(&doc, nullptr, nullptr);
    auto* cloud = new CObjPtCloud;
    const double origin[3] = {1.0, -1.0, 2.0};
    // Builds a regular cylinder of radius 4 from 41 rings of 100 points. The rings are 0.25 apart,
    // so it reaches from height 0 to 10 and has 4100 points without noise.
    for (int j = 0; j <= 40; ++j)
        for (int i = 0; i < 100; ++i) {
            const double a = 2.0 * M_PI * i / 100;
            const double p[3] = {origin[0] + 4.0 * std::cos(a), origin[1] + 4.0 * std::sin(a), 0.25 * j};
            orvena::test::AppendPoint(*cloud, p);
        }
    cloud->SetName("Scan");
    doc.AddObject(nullptr, cloud, 0);
    auto* mesh = new CObjTriMesh;
    doc.AddObject(nullptr, mesh, 0);
    const int before = doc.m_Objects.GetCount();
    services.ui.ExpectDialog(276, [](orvena::platform::DialogModel& m) {
        EXPECT_EQ(m.Title(), "Automated Cylinder Detection");
        return true;
    });
    views.hints.clear();
    Run(cmd::DetectCylinders, {cloud, mesh});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(views.hints, std::vector<int>{1});
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Detect Cylinder");
    // The cylinder comes with clouds of its own. The check asks for at least three new objects, so
    // the detection is free to add more.
    ASSERT_GE(doc.m_Objects.GetCount(), before + 3);
    EXPECT_EQ(doc.m_Objects.GetLast()->GetStatus(), "FitCloud 1");
    doc.m_Undo.Undo();
    EXPECT_EQ(doc.m_Objects.GetCount(), before);
}

// Detect Lines through its id: the line dialog, two parallel lines with
// their region clouds after the cloud, and Undo takes them away.
TEST_F(DispatchTest, DetectLinesAddsTheParallelLines)
{
    CORVAAfxObject::ScopedOverride override(&doc, nullptr, nullptr);
    auto* cloud = new CObjPtCloud;
    for (int line = 0; line < 2; ++line)
        for (int i = 0; i < 60; ++i) {
            // Two rows of 60 points run along x from 0 to 5.9. They are 1 apart in z while
            // neighbours within a row are 0.1 apart, so the rows separate clearly.
            const double p[3] = {0.1 * i, 0.0, 1.0 * line};
            orvena::test::AppendPoint(*cloud, p);
        }
    cloud->SetName("Scan");
    doc.AddObject(nullptr, cloud, 0);
    const int before = doc.m_Objects.GetCount();
    services.ui.ExpectDialog(409, [](orvena::platform::DialogModel& m) {
        EXPECT_EQ(m.Title(), "Detect Line");
        return true;
    });
    Run(cmd::DetectLines, {cloud});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Detect Lines");
    int lines = 0;
    for (CORVAObject* o = doc.m_Objects.GetFirst(); o; o = o->GetNext())
        lines += o->GetKind() == kindLine;
    EXPECT_EQ(lines, 2);
    // Two lines and a region cloud for each of them make four new objects.
    EXPECT_EQ(doc.m_Objects.GetCount(), before + 4);
    doc.m_Undo.Undo();
    EXPECT_EQ(doc.m_Objects.GetCount(), before);
}

// Minmax Circle and Minmax Line on a ring, Minmax Cylinder on three stacked
// rings, and a mesh: the Fit Object dialog of the primitive, one result next
// to the cloud, the mesh reported with the result's name, and Undo takes the
// result away again.
TEST_F(DispatchTest, MinMaxCommandsFitTheCloudAndReportTheMesh)
{
    CORVAAfxObject::ScopedOverride override(&doc, nullptr, nullptr);
    struct Row {
        int id;
        const char* dialogTitle;
        int kind;
        const char* status;
        double height;   // of the rings above each other
    };
    const Row rows[] = {{cmd::MinMaxCircle, "Fit Circle", kindCircle, "Chebyshev circle", 0.0},
                        {cmd::MinMaxLine, "Fit Line", kindLine, "Chebyshev line", 0.0},
                        {cmd::MinMaxCylinder, "Fit Cylinder", kindCylinder, "Chebyshev cylinder", 2.0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        auto* cloud = new CObjPtCloud;
        for (int i = 0; i < 24; ++i) {
            const double t = 2 * M_PI * i / 24;
            CORVAPt p;
            p.x = static_cast<float>(1.0 + 3.0 * std::cos(t));
            p.y = static_cast<float>(2.0 + 3.0 * std::sin(t));
            // For the cylinder the points take turns at the heights 0, 2 and 4, which gives three
            // rings of 8 points each. For the circle and the line the factor is zero and the
            // points stay in one plane.
            p.z = static_cast<float>(row.height * (i % 3));
            cloud->m_vPoints.push_back(p);
        }
        cloud->SetName("Scan");
        doc.AddObject(nullptr, cloud, 0);
        auto* mesh = new CObjTriMesh;
        mesh->SetName("Crown");
        doc.AddObject(nullptr, mesh, 0);
        const int before = doc.m_Objects.GetCount();
        services.ui.ExpectDialog(orvena::platform::dlg::FitObjectTemplate, [&row](orvena::platform::DialogModel& m) {
            EXPECT_EQ(m.Title(), row.dialogTitle);
            return true;
        });
        // These fits add the error value to the message, unlike the plain fit commands, whose
        // message ends with the name.
        services.ui.ExpectMessage("Error in Fit Object Crown, val = evWrongParameters",
                                  orvena::platform::MsgResult::Ok);
        Run(row.id, {cloud, mesh});
        EXPECT_TRUE(services.ui.Done());
        ASSERT_EQ(doc.m_Objects.GetCount(), before + 1);
        CORVAObject* result = doc.m_Objects.GetLast();
        EXPECT_EQ(result->GetKind(), row.kind);
        EXPECT_EQ(result->GetStatus(), row.status);
        EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Fit Object");
        doc.m_Undo.Undo();
        EXPECT_EQ(doc.m_Objects.GetCount(), before);
    }
}

// Minmax Plane, Minmax 3D Line, Minmax Sphere and Minmax Cone bind their
// primitives: the Fit Object dialog of each, one result next to the cloud,
// Undo takes it away again.
TEST_F(DispatchTest, MinMaxPlaneLineAndSphereCommandsFitTheCloud)
{
    CORVAAfxObject::ScopedOverride override(&doc, nullptr, nullptr);
    struct Row {
        int id;
        const char* dialogTitle;
        int kind;
        const char* status;
    };
    const Row rows[] = {{cmd::MinMaxPlane, "Fit Plane", kindPlane, "Chebyshev plane"},
                        {cmd::MinMaxLine3D, "Fit Line 3D", kindLine, "Chebyshev line"},
                        {cmd::MinMaxSphere, "Fit Sphere", kindSphere, "Chebyshev sphere"},
                        {cmd::MinMaxCone, "Fit Cone", kindCone, "Chebyshev cone"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        // Rings of radius 3 about the z axis at heights -2 .. 2 (on a
        // cylinder), pulled onto a plane, a sphere or a cone by the row.
        auto* cloud = new CObjPtCloud;
        for (int k = 0; k < 5; ++k)
            for (int i = 0; i < 16; ++i) {
                // The five rings stand at heights -2 to 2. Each is turned by 0.2 against the one
                // below, so the points don't line up in straight columns.
                const double t = 2 * M_PI * i / 16 + 0.2 * k, h = k - 2.0;
                // For the sphere of radius 3 the ring radius follows from its height: 3 at height
                // 0 and about 2.24 at -2 and 2. For the cone it grows evenly from 1 at the bottom
                // to 3 at the top. The plane and the line use the constant 3.
                const double r = row.id == cmd::MinMaxSphere ? std::sqrt(9.0 - h * h)
                                 : row.id == cmd::MinMaxCone ? 2.0 + 0.5 * h
                                                             : 3.0;
                CORVAPt p;
                p.x = static_cast<float>(1.0 + r * std::cos(t));
                p.y = static_cast<float>(2.0 + r * std::sin(t));
                // For the plane the height is a tenth of the point's x, so the points lie exactly
                // in the tilted plane z = 0.1 x and the ring height is ignored.
                p.z = static_cast<float>(row.id == cmd::MinMaxPlane ? 0.1 * (1.0 + r * std::cos(t)) : h);
                cloud->m_vPoints.push_back(p);
            }
        cloud->SetName("Scan");
        doc.AddObject(nullptr, cloud, 0);
        const int before = doc.m_Objects.GetCount();
        services.ui.ExpectDialog(orvena::platform::dlg::FitObjectTemplate, [&row](orvena::platform::DialogModel& m) {
            EXPECT_EQ(m.Title(), row.dialogTitle);
            return true;
        });
        Run(row.id, {cloud});
        EXPECT_TRUE(services.ui.Done());
        ASSERT_EQ(doc.m_Objects.GetCount(), before + 1);
        CORVAObject* result = doc.m_Objects.GetLast();
        EXPECT_EQ(result->GetKind(), row.kind);
        EXPECT_EQ(result->GetStatus(), row.status);
        EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Fit Object");
        doc.m_Undo.Undo();
        EXPECT_EQ(doc.m_Objects.GetCount(), before);
    }
}

TEST_F(DispatchTest, FitSplineCurveRunsOnThePrimarySelection)
{
    CORVAAfxObject::ScopedOverride override(&doc, nullptr, nullptr);
    auto* cloud = new CObjPtCloud;
    for (int i = 0; i < 12; ++i) {
        CORVAPt p;
        p.x = static_cast<float>(i);
        // A sine sampled at twelve steps of 0.5, a smooth curve without noise in the plane z = 0.
        p.y = static_cast<float>(std::sin(0.5 * i));
        cloud->m_vPoints.push_back(p);
    }
    doc.AddObject(nullptr, cloud, 0);
    services.ui.ExpectDialog(orvena::platform::dlg::FitSSplineTemplate,
                             [](orvena::platform::DialogModel&) { return true; });
    Run(cmd::FitToleranceSplineCurve, {cloud});
    EXPECT_TRUE(services.ui.Done());
    // The cloud stays and the curve is added behind it.
    ASSERT_EQ(doc.m_Objects.GetCount(), 2);
    EXPECT_EQ(doc.m_Objects.GetLast()->GetKind(), kindSplineCurve);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Fit spline curve");
    EXPECT_EQ(views.hints, std::vector<int>{1});
}

// The element fits: each id reaches its command with the primary selection,
// under the command's own undo label, and Undo takes the results out.
TEST_F(DispatchTest, ElementFitCommandsRunOnThePrimarySelectionAndUndo)
{
    CORVAAfxObject::ScopedOverride override(&doc, nullptr, nullptr);
    // This kind of cloud takes its points as pointers, so they are allocated one by one and handed
    // over, unlike the points stored by value in the other tests.
    auto* pointers = new CObjPointCloud(0, 1);
    for (int i = 0; i < 12; ++i)
        pointers->AddPoint(new CORVAPoint(static_cast<float>(i), static_cast<float>(std::sin(0.5 * i)),
                                          static_cast<float>(0.1 * i * i)));
    pointers->SetName("Picked");
    doc.AddObject(nullptr, pointers, 0);
    auto* mesh = new CObjTriMesh;
    mesh->SetName("Crown");
    doc.AddObject(nullptr, mesh, 0);
    struct Row {
        int id;
        int templateId;   // 0: no dialog
        const char* label;
        const char* message;   // for the mesh; null: none
        // Number of new objects the command leaves for the selection as a whole. The rows that
        // report the mesh add one, the rows without a message add two.
        int added;
    };
    namespace dlg = orvena::platform::dlg;
    const Row rows[] = {
        {cmd::FitLine, 0, "Fit Line", "Error in Fit Line Object Crown", 1},
        {cmd::FitPolyline, dlg::FitPolylineTemplate, "Fit Polyline", "Fitting failed", 1},
        {cmd::FitInnerCircle, 0, "Fit Inner Circle", "Fitting failed", 1},
        {cmd::FitOuterCircle, 0, "Fit Outer Circle", "Fitting failed", 1},
        {cmd::FitPlane, 0, "Fit Plane", "Error in Fit Plane Object Crown", 1},
        {cmd::FitEnclosingBox, 0, "Fit Box", "Fitting failed", 1},
        {cmd::FitQuadric, 0, "Fit Quadric", "Error in Fit Quadric Object Crown", 1},
        {cmd::FitBSplineCurve, dlg::FitBSplineTemplate, "Fit B-Spline curve", nullptr, 2},
        {cmd::FitSmoothBSplineCurve, dlg::FitSSpline2Template, "Fit B-Spline curve", nullptr, 2},
        {cmd::FitBSplineSurface, dlg::FitBSplineSurfTemplate, "Fit B-Spline surface", nullptr, 2},
        {cmd::FitBezierPatch, dlg::FitBezierTemplate, "Fit Bezier patch", nullptr, 2},
        {cmd::InterpolateBSplineCurve, 0, "Interpolate B-Spline curve", nullptr, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        if (row.templateId)
            services.ui.ExpectDialog(row.templateId, [](orvena::platform::DialogModel&) { return true; });
        if (row.message)
            services.ui.ExpectMessage(row.message, orvena::platform::MsgResult::Ok);
        Run(row.id, {pointers, mesh});
        EXPECT_TRUE(services.ui.Done());
        EXPECT_EQ(doc.m_Undo.GetStepLabel(), row.label);
        EXPECT_EQ(doc.m_Objects.GetCount(), 2 + row.added);
        // Takes the results out before the next row starts, so one cloud and one mesh serve for
        // the whole table and the count always starts from two.
        doc.m_Undo.Undo();
        EXPECT_EQ(doc.m_Objects.GetCount(), 2);
    }
}

// Find Border on the primary selection; the segmentation gathers the
// nominal surfaces next (one candidate: at once) and divides the scan by them.
TEST_F(DispatchTest, FindBorderAndSegmentationReachTheirCommands)
{
    CORVAAfxObject::ScopedOverride override(&doc, nullptr, nullptr);
    auto* lattice = new CObjPtCloud;
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) {
            CORVAPt p;
            p.x = static_cast<float>(i);
            p.y = static_cast<float>(j);
            lattice->m_vPoints.push_back(p);
        }
    lattice->ComputeBoundingBox();
    doc.AddObject(nullptr, lattice, 0);
    services.ui.ExpectDialog(orvena::platform::dlg::MeshOrgTemplate, [](orvena::platform::DialogModel& m) {
        m.SetBool(orvena::platform::dlg::MeshOrgKeepOldData, true);
        return true;
    });
    Run(cmd::FindBorder, {lattice});
    ASSERT_EQ(doc.m_Objects.GetCount(), 2);
    EXPECT_EQ(doc.m_Objects.GetLast()->GetStatus(), "Border");
    // The lattice has 5 x 5 = 25 points, of which the inner 3 x 3 = 9 are not on the border, so 16
    // remain.
    EXPECT_EQ(dynamic_cast<CObjPtCloud*>(doc.m_Objects.GetLast())->GetNumPoints(), 16);

    // Starts the second half with an empty list. The segmentation gathers its candidates from the
    // document, so leftovers could change how many it finds.
    doc.m_Objects.DeleteAll();
    auto* patch = new CObjTriMesh(orvena::test::MakeGrid(4, 4));
    patch->SetName("Patch");
    doc.AddObject(nullptr, patch, 0);
    auto* scan = new CObjPointCloud(0, 1);
    for (int i = 0; i < 4; ++i)
        scan->AddNewPoint(static_cast<float>(i), 1.0f, 0.1f);
    scan->ComputeBoundingBox();
    // The average distance is set by hand to the actual spacing of the four points along x.
    scan->m_fAvgPointDistance = 1.0f;
    doc.AddObject(nullptr, scan, 0);
    services.ui.ExpectDialog(orvena::platform::dlg::SingleParamTemplate,
                             [](orvena::platform::DialogModel&) { return true; });
    views.hints.clear();
    // Only the scan is selected. The patch is found by the command's second stage, which doesn't
    // wait for a choice when there is one candidate.
    Run(cmd::SegmentationUsingPatches, {scan});
    EXPECT_TRUE(services.ui.Done());
    ASSERT_EQ(doc.m_Objects.GetCount(), 2);
    // The part cut from the scan carries the name of the surface it belongs to. With two objects
    // in total it has taken the place of the scan.
    EXPECT_EQ(doc.m_Objects.GetLast()->GetName(), "Patch");
    EXPECT_EQ(doc.m_Objects.GetLast()->GetStatus(), "Splitted");
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Segmentation");
    EXPECT_FALSE(views.hints.empty());
}

// Cross sections gather the planes before they cut; merging clouds needs two;
// the other cloud-deriving commands run on the selection with their dialogs.
TEST_F(DispatchTest, CloudDerivingEditCommandsReachTheirCommands)
{
    CORVAAfxObject::ScopedOverride override(&doc, nullptr, nullptr);
    auto* cloud = new CObjPtCloud;
    // Two rows of points lie 0.1 above and 0.1 below the plane z = 0. The plane through the origin
    // with its normal along z passes between them, so the cut has points on both sides.
    for (const float z : {0.1f, -0.1f})
        for (int i = 0; i < 4; ++i) {
            CORVAPt p;
            p.x = static_cast<float>(i);
            p.z = z;
            cloud->m_vPoints.push_back(p);
        }
    cloud->ComputeBoundingBox();
    doc.AddObject(nullptr, cloud, 0);
    auto* plane = new CObjPlane(0);
    plane->SetNormal(0.0f, 0.0f, 1.0f);
    doc.AddObject(nullptr, plane, 0);
    // The single plane is taken at once.
    services.ui.ExpectDialog(CEditIsectDlg::IDD, [](orvena::platform::DialogModel& m) {
        m.SetBool(CEditIsectDlg::IDC_KEEP_OLD_DATA, true);
        return true;
    });
    Run(cmd::CrossSection, {cloud});
    EXPECT_TRUE(services.ui.Done());
    ASSERT_EQ(doc.m_Objects.GetCount(), 3);
    EXPECT_EQ(doc.m_Objects.GetLast()->GetStatus(), "Intersection");
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Cross Section");

    Run(cmd::MergeClouds, {cloud});   // one cloud: no dialog
    EXPECT_TRUE(services.ui.Done());
    services.ui.ExpectDialog(orvena::platform::dlg::KeepOldDataTemplate, [](orvena::platform::DialogModel& m) {
        EXPECT_EQ(m.Title(), "Merge Clouds");
        m.SetBool(orvena::platform::dlg::KeepOldDataCheck, true);
        return true;
    });
    // Uses the cross section from the step before as the second cloud. Its place at the end of the
    // list is why the old data was kept there.
    Run(cmd::MergeClouds, {cloud, doc.m_Objects.GetLast()});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.m_Objects.GetLast()->GetStatus(), "Merged");

    for (const auto& [id, templateId] : {std::pair{cmd::ThinObjects, CThinObjDlg::IDD},
                                         std::pair{cmd::GridSampling, orvena::platform::dlg::SingleParamTemplate},
                                         std::pair{cmd::SamplePolyline, orvena::platform::dlg::SingleParamTemplate},
                                         std::pair{cmd::RandomSampling, orvena::platform::dlg::SingleParamTemplate}}) {
        // Cancels the dialog, which is enough to show that the id is bound to the command with
        // this template. The document stays as it is for the next id.
        services.ui.ExpectDialog(templateId, [](orvena::platform::DialogModel&) { return false; });
        Run(id, {cloud});
        EXPECT_TRUE(services.ui.Done()) << id;
    }
}

TEST(DocumentHooks, BrightnessTagsAndTheValueDisplay)
{
    CORVADoc doc;
    CObjPtCloud cloud;
    const uint32_t colours[] = {0x000000u, 0xFFFFFFu, 0xFF0000u, 0x00FF00u, 0x0000FFu, 0x808080u};
    // The tag holds the brightness in thousandths, so 128000 stands for 128. The three pure
    // colours give 54, 182 and 18, which add up to 254, while white gives 255. The channels are
    // thus summed first and cut to a whole number afterwards.
    const int expected[] = {0, 255000, 54000, 182000, 18000, 128000};
    for (const uint32_t c : colours) {
        CORVAPt p;
        p.colour = c;
        cloud.m_vPoints.push_back(p);
    }
    std::string title;
    // The hook is one slot for the whole program and this one refers to locals of the test. It is
    // emptied right after the call, before those locals go away.
    orvena::document::SetValueDisplayHook([&](CORVADoc& d, CObjPtCloud& c, const std::string& t) {
        EXPECT_EQ(&d, &doc);
        EXPECT_EQ(&c, &cloud);
        title = t;
    });
    doc.ShowBrightness(cloud);
    orvena::document::SetValueDisplayHook(nullptr);
    EXPECT_EQ(title, "Brightness");
    for (size_t i = 0; i < cloud.m_vPoints.size(); ++i)
        EXPECT_EQ(cloud.m_vPoints[i].tag, expected[i]) << i;
}

TEST(DocumentHooks, EmptySlotsSayInTheLogWhenUsed)
{
    // Catches the log output from here on, so it has to be in place before the first empty slot is
    // used.
    orvena::test::MonitorCapture log;
    CORVADoc doc;
    CObjPtCloud cloud;
    cloud.m_vPoints.resize(2);
    doc.ShowBrightness(cloud);

    // Installing returns the host that was there before. It is put back two steps later so that
    // the tests that follow find the program as it was.
    orvena::document::FileHost* installed = orvena::document::InstallFileHost(nullptr);
    // With no host installed the call still returns an object that can be asked, and the use is
    // noted in the log instead of ending in a null reference.
    EXPECT_EQ(orvena::document::GetFileHost().GetDataPath(), "");
    orvena::document::InstallFileHost(installed);

    EXPECT_EQ(log.Text(),
              "Value display: not installed\n"
              "File host: not installed\n");
}

}   // namespace

namespace {

TEST_F(DispatchTest, SmoothingCommandsOpenTheirDialogsAndCancelLeavesAll)
{
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    auto* mesh = new CObjTriMesh(orvena::test::MakeCube());
    doc.AddObject(nullptr, mesh, 0);
    // Cancel must come before the undo step is opened. GetLabel returns -1 as long as there is no
    // step, which also shows that adding the mesh by itself doesn't create one.
    for (const auto& [id, templateId] :
         {std::pair{cmd::LaplacianSmoothing, 402}, std::pair{cmd::GaussianSmoothing, 300}}) {
        services.ui.ExpectDialog(templateId, [](orvena::platform::DialogModel&) { return false; });
        Run(id, {mesh});
        EXPECT_TRUE(services.ui.Done()) << id;
        std::string label;
        EXPECT_EQ(doc.m_Undo.GetLabel(label), -1);
        EXPECT_EQ(doc.m_Objects.GetCount(), 1);
    }
}

}   // namespace

namespace {

// Owns a view and offers it as the active one. The record of the program gets no view in the test
// below, so the command has to find its view through the document's view set.
class ViewSetWithView : public CORVAViewSet {
public:
    CORVAView* GetActiveView() override { return &view; }
    CORVAView view;
};

// With one cloud in the document the second stage follows at once: the
// mesh (first set) hides the cloud's points under it from the view.
TEST(DispatchShootCloudRay, SplitsTheOnlyCloudPastTheFirstSelectedMesh)
{
    TestServices services;
    ViewSetWithView views;
    CORVADoc doc;
    doc.SetViewSet(&views);
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    // The view's axes are the world axes, so it looks along z onto the plate. The call can refuse
    // axes, hence the check before the test goes on.
    const float r[3] = {1.0f, 0.0f, 0.0f}, u[3] = {0.0f, 1.0f, 0.0f}, e[3] = {0.0f, 0.0f, 1.0f};
    ASSERT_TRUE(views.view.SetViewAxes(r, u, e));
    auto* plate = new CObjTriMesh(orvena::test::MakeGrid(4, 4));
    doc.AddObject(nullptr, plate, 0);
    auto* cloud = new CObjPtCloud;
    // Four points in a row below the plate. They are spread widely along x so that some are
    // covered by the plate and some lie beside it, which gives both result clouds something to
    // hold.
    for (float x : {-1.0f, 1.5f, 2.5f, 6.0f}) {
        CORVAPt p;
        p.x = x;
        p.y = 2.0f;
        p.z = -1.0f;
        cloud->AddPoint(p);
    }
    cloud->ComputeBoundingBox();
    doc.AddObject(nullptr, cloud, 0);
    services.ui.ExpectDialog(orvena::platform::dlg::KeepOldDataTemplate, [](orvena::platform::DialogModel& m) {
        EXPECT_EQ(m.Title(), "Shoot Cloud Ray");
        return true;
    });
    // The same steps as in the fixture's Run, written out because this test uses its own view set.
    // Only the plate is selected, and the cloud is picked up as the single candidate of the second
    // stage.
    doc.m_nCommandId = cmd::ShootCloudRay;
    doc.m_nSelectionSlot = 1;
    doc.StoreSelection({plate});
    DispatchCommand(&doc);
    EXPECT_TRUE(services.ui.Done());
    std::vector<std::string> names;
    for (const CORVAObject* p = doc.m_Objects.GetFirst(); p; p = p->GetNext())
        names.push_back(p->GetName());
    // The plate comes first and has no name. The scanned cloud has been replaced by its two parts,
    // the visible one ahead of the hidden one.
    EXPECT_EQ(names, (std::vector<std::string>{"", "Visible Cloud 0", "Invisible Cloud 0"}));
}

}   // namespace

namespace {

// The noise reduction and the general smoothing: bound, each opens its
// dialog, and Cancel leaves the document and the undo history alone.
TEST_F(DispatchTest, NoiseAndGeneralSmoothingOpenTheirDialogsAndCancelLeavesAll)
{
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    auto* cloud = new CObjPtCloud();
    // One point is enough here, because Cancel ends the command before the points are worked on.
    cloud->AddPoint(CORVAPt());
    cloud->ComputeBoundingBox();
    doc.AddObject(nullptr, cloud, 0);
    for (const auto& [id, templateId] : {std::pair{cmd::ReduceNoise, 437}, std::pair{cmd::SmoothGeneral, 439}}) {
        ASSERT_TRUE(CORVADispatcher::IsRegistered(id)) << id;
        services.ui.ExpectDialog(templateId, [](orvena::platform::DialogModel&) { return false; });
        Run(id, {cloud});
        EXPECT_TRUE(services.ui.Done()) << id;
        std::string label;
        EXPECT_EQ(doc.m_Undo.GetLabel(label), -1);
        EXPECT_EQ(doc.m_Objects.GetCount(), 1);
    }
}

}   // namespace
