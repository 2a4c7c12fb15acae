// The point-cloud commands as the dispatcher runs them on the stored
// selection, answered through the scripted user interface: their dialogs'
// presets, the results, texts and undo steps, and Undo bringing the sources
// back.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "core/CORVAApp.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/CObjCircle.h"
#include "objects/CObjLine.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CEditRemoveOutliersDlg.h"
#include "pointcloud/CEditSpaceSamplingDlg.h"
#include "pointcloud/CLOPFilterParamDlg.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "support/MeshShapes.h"
#include "support/PointSets.h"

namespace {

namespace cmd = orvena::document::cmd;
namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogModel;

// A plane patch of 40 x 40 points 0.05 apart with a little noise and
// normals +z, and a cluster of 5 points far off (an outlier part).
CObjPtCloud* NoisyPatch()
{
    // The fixed seed gives the same noise on each call, so counts and limits in the tests can be
    // exact. The patch has 40 * 40 = 1600 points and the cluster 5, which makes 1605.
    auto* cloud = new CObjPtCloud;
    orvena::test::SeededRandom u(11);
    // Point (i, j) lands at index 40 * j + i, and the 1600 patch points come before the cluster.
    // The Remove Outliers check relies on this order when it compares the first 1600 indices.
    for (int j = 0; j < 40; ++j)
        for (int i = 0; i < 40; ++i)
            cloud->AddPoint(orvena::test::MakePt(0.05f * i, 0.05f * j, u.Uniform(-0.004f, 0.004f), 0, 0, 1));
    // The cluster starts at (10, 10) while the patch ends at (1.95, 1.95), a gap of about 11.4
    // against a point spacing of 0.05, so the two can't grow together.
    for (int k = 0; k < 5; ++k)
        cloud->AddPoint(orvena::test::MakePt(10.0f + 0.05f * k, 10.0f, 0.0f, 0, 0, 1));
    cloud->m_bHasNormals = 1;
    cloud->ComputeBoundingBox();
    cloud->SetName("Patch");
    // Five of the six commands are expected to hand this mode on to their result; Convex Hull sets
    // 5 instead.
    cloud->SetDisplayMode(1);
    return cloud;
}

// Saves and restores the application-wide "KOD" setting around each test, because tests overwrite
// it and the value would otherwise leak into the next one. Tests queue their dialog and message
// expectations first and then call Run.
class PointCloudCommandTest : public orvena::test::DocumentFixture {
protected:
    void SetUp() override { m_kod = CORVAApp::GetCurrent()->m_Settings.m_nKOD; }
    void TearDown() override { CORVAApp::GetCurrent()->m_Settings.m_nKOD = m_kod; }

    // Does not check that the expected dialogs came up; callers follow it with services.ui.Done().
    void Run(int id, const std::vector<CORVAObject*>& selection)
    {
        doc.m_nCommandId = id;
        doc.m_nSelectionSlot = 1;
        doc.StoreSelection(selection);
        DispatchCommand(&doc);
    }

    int m_kod = 0;
};

}   // namespace

// Each of the six commands from the dispatcher with "Keep old data" turned
// off: its dialog with its presets, one result in place of the source with
// its status, texts and undo step; Undo brings the source back alone.
TEST_F(PointCloudCommandTest, EachCommandReplacesTheCloudUntilUndo)
{
    // One row describes a command from its dialog to its result, so the loop below can treat the
    // six alike although their templates and keep-old-data controls differ.
    struct Case {
        const char* name;
        int id;
        int templateId;
        int keepId;
        std::function<void(DialogModel&)> answer;   // checks the presets, sets the values
        std::string undoLabel;
        std::string resultStatus;
        std::vector<std::string> texts;
        int displayMode;
        // Gets a copy of the source made before the command ran, so the comparison doesn't depend
        // on what the command did to the original.
        std::function<void(const CObjPtCloud& source, const CObjPtCloud& result)> check;
    };
    using Out = CEditRemoveOutliersDlg;
    using Sam = CEditSpaceSamplingDlg;
    using Lop = CLOPFilterParamDlg;
    // With the preset minimum size of 1000, the patch of 1600 points stays and the cluster of 5
    // goes, which leaves exactly 1600.
    const Case cases[] = {
        {"Remove Outliers",
         cmd::RemoveOutliers,
         Out::IDD,
         Out::IDC_KEEP_OLD_DATA,
         [](DialogModel& m) {
             EXPECT_EQ(m.Title(), "Remove Outliers");
             EXPECT_EQ(m.GetFloat(Out::IDC_GROW_RADIUS), 2.0);
             EXPECT_EQ(m.GetInt(Out::IDC_MIN_SIZE), 1000);
         },
         "Remove Outliers",
         "Outliers removed",
         {"Removing outliers...", "Ready"},
         1,
         [](const CObjPtCloud& source, const CObjPtCloud& result) {
             ASSERT_EQ(result.GetNumPoints(), 1600);
             for (int i = 0; i < 1600; ++i)
                 EXPECT_EQ(result.m_vPoints[static_cast<size_t>(i)].x, source.m_vPoints[static_cast<size_t>(i)].x);
         }},
        {"Space Sampling",
         cmd::SpaceSampling,
         Sam::IDD,
         Sam::IDC_KEEP_OLD_DATA,
         [](DialogModel& m) {
             EXPECT_EQ(m.Title(), "Space Sampling");
             EXPECT_EQ(m.GetFloat(Sam::IDC_SAMPLE_RADIUS), 3.0);
             EXPECT_TRUE(m.GetBool(Sam::IDC_SMOOTHING));
         },
         "Space Sampling",
         "Space sampled",
         {"Space Sampling...", "Ready"},
         1,
         [](const CObjPtCloud& source, const CObjPtCloud& result) {
             // The bounds are loose because the test doesn't fix the exact sample count: 1605 / 4
             // is 401 in integers, so 51 to 400 points pass.
             EXPECT_GT(result.GetNumPoints(), 50);
             EXPECT_LT(result.GetNumPoints(), source.GetNumPoints() / 4);
         }},
        {"Curvature Sampling",
         cmd::CurvatureSampling,
         dlg::SingleParamTemplate,
         dlg::SingleParamKeepOldData,
         [](DialogModel& m) {
             EXPECT_EQ(m.Title(), "Curvature Sampling");
             EXPECT_EQ(m.Field(dlg::SingleParamValue).label, "Size of Sample:");
             EXPECT_EQ(m.GetText(dlg::SingleParamUnit), "Points");
             // For a single cloud the preset is its own point count, 1600 + 5. Accepting it asks
             // for every point, which is why the check below expects the same count and the same
             // first and last point.
             EXPECT_EQ(m.GetFloat(dlg::SingleParamValue), 1605.0);
         },
         "Curvature sampling",
         "Sampled",
         {"Curvature Sampling...", "Ready"},
         1,
         [](const CObjPtCloud& source, const CObjPtCloud& result) {
             ASSERT_EQ(result.GetNumPoints(), source.GetNumPoints());
             EXPECT_EQ(result.m_vPoints.front().x, source.m_vPoints.front().x);
             EXPECT_EQ(result.m_vPoints.back().x, source.m_vPoints.back().x);
         }},
        {"Reverse",
         cmd::ReverseOrder,
         dlg::KeepOldDataTemplate,
         dlg::KeepOldDataCheck,
         [](DialogModel& m) { EXPECT_EQ(m.Title(), "Reverse Order"); },
         "Reverse Order",
         "Reversed",
         {},
         1,
         [](const CObjPtCloud& source, const CObjPtCloud& result) {
             // Index i of the result must match n - 1 - i of the source: with n = 1605, result
             // point 0 is source point 1604. Reversing moves points without computing anything, so
             // the coordinates are compared exactly.
             const int n = source.GetNumPoints();
             ASSERT_EQ(result.GetNumPoints(), n);
             for (int i = 0; i < n; ++i) {
                 const CORVAPt& a = result.m_vPoints[static_cast<size_t>(i)];
                 const CORVAPt& b = source.m_vPoints[static_cast<size_t>(n - 1 - i)];
                 ASSERT_EQ(std::tie(a.x, a.y, a.z), std::tie(b.x, b.y, b.z));
             }
         }},
        {"LOP filter",
         cmd::LOPFilter,
         Lop::IDD,
         Lop::IDC_KEEP_OLD_DATA,
         [](DialogModel& m) {
             EXPECT_EQ(m.Title(), "LOP Filter");
             // The fields return doubles; the cast to float and the tolerant comparison absorb the
             // rounding of values such as 0.1.
             EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(Lop::IDC_SAMPLE_RADIUS)), 0.1f);
             EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(Lop::IDC_SEARCH_RADIUS)), 0.4f);
             EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(Lop::IDC_REPULSION)), 0.3f);
             EXPECT_EQ(m.GetInt(Lop::IDC_ITERATIONS), 10);
             // These two values replace the presets checked above, so the filter runs with a
             // radius of 0.2 and 3 iterations, not 0.4 and 10.
             m.SetFloat(Lop::IDC_SEARCH_RADIUS, 0.2);
             m.SetInt(Lop::IDC_ITERATIONS, 3);
         },
         "LOP filter",
         "Filtered",
         {"LOP filter...", "Ready"},
         1,
         [](const CObjPtCloud& source, const CObjPtCloud& result) {
             // Here 1605 / 3 is 535, so 51 to 534 points pass. The height limit of 0.01 leaves
             // room over the patch's noise of 0.004.
             EXPECT_GT(result.GetNumPoints(), 50);
             EXPECT_LT(result.GetNumPoints(), source.GetNumPoints() / 3);
             EXPECT_EQ(result.m_bHasNormals, 1);
             for (const CORVAPt& p : result.m_vPoints)
                 ASSERT_LT(std::fabs(p.z), 0.01f);
         }},
        {"Convex Hull",
         cmd::ConvexHull2D,
         dlg::KeepOldDataTemplate,
         dlg::KeepOldDataCheck,
         [](DialogModel& m) {
             EXPECT_EQ(m.Title(), "Convex Hull 2D");
             // The loop sets "KOD" to 0 before each row, so a box that is on here can't have taken
             // its preset from the setting.
             EXPECT_TRUE(m.GetBool(dlg::KeepOldDataCheck));   // whatever "KOD" says
         },
         "Convex Hull 2D",
         "Convex Hull",
         {},
         5,
         [](const CObjPtCloud&, const CObjPtCloud& result) {
             // The corners of the patch and of the far cluster, and the
             // points on the edges between them.
             EXPECT_GE(result.GetNumPoints(), 5);
             EXPECT_TRUE(result.m_cDrawFlags & CObjPtCloud::drawClosed);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(CORVADispatcher::IsRegistered(c.id));
        CORVAApp::GetCurrent()->m_Settings.m_nKOD = 0;
        // Drops the source that the previous row's Undo brought back, together with its undo step,
        // so the count of 1 checked below holds for every row.
        doc.m_Objects.DeleteAll();
        doc.m_Undo.Clear();
        // The recorded status texts pile up over the rows. Remembering the count lets the row
        // compare just the texts its own command added, which may be none, as for Reverse Order.
        const size_t textsBefore = services.status.Texts(0).size();
        CObjPtCloud* source = NoisyPatch();
        doc.AddObject(nullptr, source, 0);
        // Must be taken before the command runs, since the row's check compares the result with
        // the source as it was.
        const CObjPtCloud copy = *source;
        services.ui.ExpectDialog(c.templateId, [&c](DialogModel& m) {
            // The row's answer runs first so that it sees the presets unchanged; Convex Hull
            // expects the box on, and switching it off earlier would break that check.
            c.answer(m);
            m.SetBool(c.keepId, false);
            return true;
        });
        Run(c.id, {source});
        EXPECT_TRUE(services.ui.Done());
        ASSERT_EQ(doc.m_Objects.GetCount(), 1);
        auto* result = dynamic_cast<CObjPtCloud*>(doc.m_Objects.GetLast());
        ASSERT_NE(result, nullptr);
        ASSERT_NE(result, source);
        EXPECT_EQ(result->GetStatus(), c.resultStatus);
        EXPECT_EQ(result->GetDisplayMode(), c.displayMode);
        const std::vector<std::string> texts = services.status.Texts(0);
        EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<std::ptrdiff_t>(textsBefore), texts.end()),
                  c.texts);
        c.check(copy, *result);
        EXPECT_EQ(view.GetCursorMode(), 0);
        EXPECT_EQ(doc.m_Undo.GetStepLabel(), c.undoLabel);
        doc.m_Undo.Undo();
        ASSERT_EQ(doc.m_Objects.GetCount(), 1);
        // Comparing pointers shows that Undo returns the very object that was replaced, not a copy
        // with equal points.
        EXPECT_EQ(doc.m_Objects.GetFirst(), source);
    }
}

// Cancel in any of the dialogs: nothing changes and no undo step begins.
TEST_F(PointCloudCommandTest, CancelChangesNothing)
{
    CObjPtCloud* source = NoisyPatch();
    doc.AddObject(nullptr, source, 0);
    // Clears whatever adding the cloud may have recorded, so a label found later can come only
    // from a command.
    doc.m_Undo.Clear();
    const std::pair<int, int> commands[] = {
        {cmd::RemoveOutliers, CEditRemoveOutliersDlg::IDD}, {cmd::SpaceSampling, CEditSpaceSamplingDlg::IDD},
        {cmd::CurvatureSampling, dlg::SingleParamTemplate}, {cmd::ReverseOrder, dlg::KeepOldDataTemplate},
        {cmd::LOPFilter, CLOPFilterParamDlg::IDD},          {cmd::ConvexHull2D, dlg::KeepOldDataTemplate},
    };
    for (const auto& [id, templateId] : commands) {
        SCOPED_TRACE(id);
        // Returning false answers the dialog with Cancel. The cloud stays in the document, so the
        // same pointer serves as the selection for all six commands.
        services.ui.ExpectDialog(templateId, [](DialogModel&) { return false; });
        Run(id, {source});
        EXPECT_TRUE(services.ui.Done());
        EXPECT_EQ(doc.m_Objects.GetCount(), 1);
        EXPECT_FALSE(doc.m_Undo.IsStepOpen());
        std::string label;
        EXPECT_EQ(doc.m_Undo.GetLabel(label), -1);
    }
}

// A repulsion outside 0 ... 0.5 that reaches the command (a user interface
// without the dialog's range check) counts as Cancel: nothing runs.
TEST_F(PointCloudCommandTest, LOPFilterTakesNoRepulsionOutOfRange)
{
    CObjPtCloud* source = NoisyPatch();
    doc.AddObject(nullptr, source, 0);
    doc.m_Undo.Clear();
    // One value beyond each end of the range: 0.6 lies above 0.5 and -0.1 below 0.
    for (const double repulsion : {0.6, -0.1}) {
        // The dialog is accepted here, so it is the command itself that has to turn the value
        // down.
        services.ui.ExpectDialog(CLOPFilterParamDlg::IDD, [repulsion](DialogModel& m) {
            m.SetFloat(CLOPFilterParamDlg::IDC_REPULSION, repulsion);
            return true;
        });
        Run(cmd::LOPFilter, {source});
        EXPECT_TRUE(services.ui.Done());
        EXPECT_EQ(doc.m_Objects.GetCount(), 1);
        std::string label;
        EXPECT_EQ(doc.m_Undo.GetLabel(label), -1);
    }
}

// With "Keep old data" on (preset from "KOD"), results go beside their
// sources; Remove Outliers keeps the large parts of a mesh and reports an
// object of another kind by name.
TEST_F(PointCloudCommandTest, RemoveOutliersKeepsSourcesAndTakesMeshes)
{
    CORVAApp::GetCurrent()->m_Settings.m_nKOD = 1;
    CObjPtCloud* cloud = NoisyPatch();
    doc.AddObject(nullptr, cloud, 0);
    // A sphere of 1280 triangles and a tetrahedron far off: 4 triangles.
    CObjTriMesh shape = orvena::test::MakeSphere(16, 40, 1.0f);
    // Read before the tetrahedron is appended, because afterwards the count would include its 4
    // triangles.
    const int sphereTriangles = shape.GetNumTriangles();
    CObjTriMesh tetra = orvena::test::MakeTetrahedron();
    // The appended vertices start at this index, so each tetrahedron index is raised by it;
    // without that its triangles would join vertices of the sphere.
    const int base = shape.GetNumPoints();
    for (CORVAPt p : tetra.m_vPoints) {
        p.x += 20.0f;
        shape.m_vPoints.push_back(p);
    }
    for (const auto& t : tetra.m_vTriangles)
        shape.m_vTriangles.emplace_back(t.i0 + base, t.i1 + base, t.i2 + base);
    // Normals and bounding box are computed after the last vertex and triangle are in, so they
    // cover both parts.
    shape.UpdateNormals();
    shape.ComputeBoundingBox();
    auto* mesh = new CObjTriMesh(shape);
    doc.AddObject(nullptr, mesh, 0);
    auto* line = new CObjLine(0);
    line->SetName("Axis");
    doc.AddObject(nullptr, line, 0);

    services.ui.ExpectDialog(CEditRemoveOutliersDlg::IDD, [](DialogModel& m) {
        EXPECT_TRUE(m.GetBool(CEditRemoveOutliersDlg::IDC_KEEP_OLD_DATA));
        return true;
    });
    services.ui.ExpectMessage("Error in Remove Outliers Object Axis");
    Run(cmd::RemoveOutliers, {cloud, mesh, line});
    EXPECT_TRUE(services.ui.Done());
    // Three sources plus two results: the line gives a message and no object.
    ASSERT_EQ(doc.m_Objects.GetCount(), 5);
    EXPECT_EQ(doc.m_Objects.FindById(cloud->GetId()), cloud);
    EXPECT_EQ(doc.m_Objects.FindById(mesh->GetId()), mesh);
    // Results follow the order of the selection, so the last object comes from the mesh, not from
    // the cloud.
    auto* cleaned = dynamic_cast<CObjTriMesh*>(doc.m_Objects.GetLast());
    ASSERT_NE(cleaned, nullptr);
    EXPECT_EQ(cleaned->GetNumTriangles(), sphereTriangles);
    EXPECT_EQ(cleaned->GetStatus(), "Outliers removed");
    // Both results belong to one step, so a single Undo goes from 5 objects back to 3.
    doc.m_Undo.Undo();
    EXPECT_EQ(doc.m_Objects.GetCount(), 3);
}

// Convex Hull: a mesh gets the hull of its vertices; an empty cloud and an
// object of another kind get the message and no result.
TEST_F(PointCloudCommandTest, ConvexHullOfMeshesAndItsFailures)
{
    CObjTriMesh shape = orvena::test::MakeCube(2.0f);
    shape.ComputeBoundingBox();
    auto* mesh = new CObjTriMesh(shape);
    doc.AddObject(nullptr, mesh, 0);
    auto* empty = new CObjPtCloud;
    doc.AddObject(nullptr, empty, 0);
    auto* line = new CObjLine(0);
    doc.AddObject(nullptr, line, 0);
    // The dialog is accepted as it comes up, with its keep-old-data box on, so all three sources
    // stay.
    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel&) { return true; });
    // One message for the empty cloud and one for the line; a failure doesn't stop the command,
    // and the mesh's hull is still added, giving 3 + 1 objects.
    services.ui.ExpectMessage("Error calculating convex hull!");
    services.ui.ExpectMessage("Error calculating convex hull!");
    Run(cmd::ConvexHull2D, {mesh, empty, line});
    EXPECT_TRUE(services.ui.Done());
    ASSERT_EQ(doc.m_Objects.GetCount(), 4);
    auto* hull = dynamic_cast<CObjPtCloud*>(doc.m_Objects.GetLast());
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->GetStatus(), "Convex Hull");
    EXPECT_GE(hull->GetNumPoints(), 4);
}

// A LOP filter that fails (a cloud too sparse for the search radius) adds
// nothing and says nothing; Curvature Sampling of two clouds presets 10000
// and copies clouds of fewer than 3 points unchanged (an empty one empty).
TEST_F(PointCloudCommandTest, QuietFailuresAndSmallClouds)
{
    auto* sparse = new CObjPtCloud;
    for (int i = 0; i < 10; ++i)
        sparse->AddPoint(orvena::test::MakePt(static_cast<float>(i), 0, 0));
    sparse->ComputeBoundingBox();
    doc.AddObject(nullptr, sparse, 0);
    services.ui.ExpectDialog(CLOPFilterParamDlg::IDD, [](DialogModel&) { return true; });
    Run(cmd::LOPFilter, {sparse});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.m_Objects.GetCount(), 1);

    auto* two = new CObjPtCloud;
    two->AddPoint(orvena::test::MakePt(1, 2, 3));
    two->AddPoint(orvena::test::MakePt(4, 5, 6));
    two->ComputeBoundingBox();
    doc.AddObject(nullptr, two, 0);
    auto* none = new CObjPtCloud;
    doc.AddObject(nullptr, none, 0);
    services.ui.ExpectDialog(dlg::SingleParamTemplate, [](DialogModel& m) {
        // A single cloud presets its own point count, as the 1605 in the table test shows; with
        // two selected the preset is this fixed number.
        EXPECT_EQ(m.GetFloat(dlg::SingleParamValue), 10000.0);
        m.SetBool(dlg::SingleParamKeepOldData, true);
        return true;
    });
    Run(cmd::CurvatureSampling, {two, none});
    EXPECT_TRUE(services.ui.Done());
    // The sparse cloud from the first half is still there: 1 + 2 sources and 2 results make 5.
    ASSERT_EQ(doc.m_Objects.GetCount(), 5);
    auto* last = dynamic_cast<CObjPtCloud*>(doc.m_Objects.GetLast());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetNumPoints(), 0);
    EXPECT_EQ(last->GetStatus(), "Sampled");
    // Sources don't carry this status, so the collection holds the two results in selection order:
    // first the copy of the two points, then the empty cloud.
    std::vector<CORVAObject*> sampled;
    doc.m_Objects.CollectByStatus("Sampled", sampled);
    ASSERT_EQ(sampled.size(), 2u);
    auto* copy = dynamic_cast<CObjPtCloud*>(sampled[0]);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetNumPoints(), 2);
    EXPECT_EQ(copy->m_vPoints[1].z, 6.0f);
}

// Sampling of curves (no command id): n points of a circle as a closed
// polyline; a cloud is passed over.
TEST_F(PointCloudCommandTest, SampleCurvesSamplesCirclesAndPassesOverClouds)
{
    auto* circle = new CObjCircle;
    circle->SetCenter(1, 2, 3);
    // A normal along z keeps the circle parallel to the xy plane, so the distance check below can
    // work with x and y alone.
    circle->SetNormal(0, 0, 1);
    circle->SetRadius(2.0f);
    doc.AddObject(nullptr, circle, 0);
    CObjPtCloud* cloud = NoisyPatch();
    doc.AddObject(nullptr, cloud, 0);
    services.ui.ExpectDialog(dlg::SingleParamTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Sampling");
        EXPECT_EQ(m.GetText(dlg::SingleParamUnit), "Points              ");
        EXPECT_EQ(m.GetFloat(dlg::SingleParamValue), 100.0);
        m.SetFloat(dlg::SingleParamValue, 36.0);
        m.SetBool(dlg::SingleParamKeepOldData, true);
        return true;
    });
    // Called directly with the objects, so neither a stored selection nor the dispatcher takes
    // part.
    CORVAPtCloudFunc().SampleCurvesCommand({circle, cloud});
    EXPECT_TRUE(services.ui.Done());
    // Circle, cloud and one sampled polyline; the cloud adds no object and raises no message.
    ASSERT_EQ(doc.m_Objects.GetCount(), 3);
    auto* samples = dynamic_cast<CObjPtCloud*>(doc.m_Objects.GetLast());
    ASSERT_NE(samples, nullptr);
    ASSERT_EQ(samples->GetNumPoints(), 36);
    EXPECT_EQ(samples->GetStatus(), "Sampled");
    EXPECT_TRUE(samples->m_cDrawFlags & CObjPtCloud::drawClosed);
    for (const CORVAPt& p : samples->m_vPoints)
        EXPECT_NEAR(std::hypot(p.x - 1.0f, p.y - 2.0f), 2.0f, 1e-5f);
    // The step's label differs from the dialog's title, "Sampling".
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Random Sampling");
}
