// The point-cloud and feature-detection commands through the dispatcher in
// the running program: each runs its operation on the stored selection and
// ends with the one view update, except the confidence display (a tool, no
// update); "Add Mesh Normals" asks for its mesh first, at once when there is
// a single other one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/curves/CDisplayConfValDlg.h"
#include "app/dispatch/DispatchRows.h"
#include "document/CORVADispatcher.h"
#include "document/CommandCase.h"
#include "document/cases/CaseIds.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAInteractionElement.h"
#include "pointcloud/CORVAScanSimulation.h"
#include "support/StumpShapes.h"

ORVENA_DISPATCH_ROWS_COVER(CloudRows, 32905, 32906, 32962, 32971, 33097, 33124, 33322, 33337, 33401, 33456, 33547,
                           33559, 33560, 33561, 33562, 33563, 33564, 33566, 33568, 33577);

namespace {

using orvena::document::CasePattern;
using orvena::document::LeaveOut;

constexpr int KeepOldDataTemplate = 137;
constexpr int OneValueTemplate = 221;

class CloudRows : public orvena::test::dispatch::DispatchRows {};

// Rings of radius 4 about the z axis, 0.25 mm apart, 10 mm high.
CObjPtCloud* CylinderCloud()
{
    auto* cloud = new CObjPtCloud;
    for (int j = 0; j <= 40; ++j)
        for (int i = 0; i < 100; ++i) {
            const double a = 2.0 * M_PI * i / 100;
            CORVAPt p;
            p.x = static_cast<float>(4.0 * std::cos(a));
            p.y = static_cast<float>(4.0 * std::sin(a));
            p.z = static_cast<float>(0.25 * j);
            cloud->m_vPoints.push_back(p);
        }
    cloud->ComputeBoundingBox();
    return cloud;
}

enum class Fixture { CubeCloud, SphereCloud, CylinderCloud, Outline, Cube, TwoCubeClouds };

// One algorithm command on the selection: its dialog answered with its
// defaults (none where the operation asks nothing), then its results by
// status text, the sources replaced or kept, and Undo.
struct CallRow {
    int id;
    Fixture fixture;
    int dialog;   // 0: none
    const char* status;
    size_t results;
    bool sourcesKept;
    const char* message = nullptr;   // the operation's failure on this fixture: nothing added
};

class CloudCallRows : public orvena::test::dispatch::DispatchRows, public ::testing::WithParamInterface<CallRow> {};

TEST_P(CloudCallRows, TheOperationRunsOnTheSelectionAndTheViewsAreUpdatedOnce)
{
    const CallRow& row = GetParam();
    std::vector<CORVAObject*> sources;
    switch (row.fixture) {
    case Fixture::CubeCloud:
        sources = {AddCubeCloud()};
        break;
    case Fixture::SphereCloud:
        sources = {AddSphereCloud()};
        break;
    case Fixture::CylinderCloud:
        sources = {AddObject(CylinderCloud(), "Scan")};
        break;
    case Fixture::Outline:
        sources = {AddClosedPolyline()};
        break;
    case Fixture::Cube:
        sources = {AddCube()};
        break;
    case Fixture::TwoCubeClouds:
        sources = {AddCubeCloud("Upper"), AddCubeCloud("Lower")};
        break;
    }
    Select(1, sources);
    if (row.dialog)
        AnswerOk(row.dialog);
    if (row.message)
        ExpectMessage(row.message);
    EXPECT_TRUE(Dispatch(row.id));
    // The operation may redraw on its own; the case's update comes last.
    ASSERT_FALSE(ViewHints().empty());
    EXPECT_EQ(ViewHints().back(), 1);
    EXPECT_EQ(ObjectsWithStatus(row.status).size(), row.results) << ::testing::PrintToString(StatusTexts());
    if (row.message) {
        EXPECT_EQ(Objects(), sources);
        return;
    }
    const std::vector<CORVAObject*> after = Objects();
    for (CORVAObject* source : sources)
        EXPECT_EQ(std::count(after.begin(), after.end(), source), row.sourcesKept ? 1 : 0);
    EXPECT_TRUE(Undo());
    EXPECT_EQ(Objects(), sources);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CloudCallRows,
    ::testing::Values(CallRow{32905, Fixture::Outline, 0, "Sorted", 1, false},
                      CallRow{32962, Fixture::CylinderCloud, 276, "Detected cylinder 1", 1, true},
                      CallRow{33097, Fixture::CubeCloud, 337, "Outliers removed", 1, false},
                      CallRow{33124, Fixture::CubeCloud, 350, "Space sampled", 1, false},
                      CallRow{33322, Fixture::CubeCloud, KeepOldDataTemplate, "Reversed", 1, false},
                      CallRow{33337, Fixture::CubeCloud, 409, "Detected line 1", 0, true, "Cloud 0: detection failed"},
                      CallRow{33401, Fixture::Outline, OneValueTemplate, "Sampled", 1, false},
                      CallRow{33456, Fixture::SphereCloud, 443, "Filtered", 1, false},
                      CallRow{33547, Fixture::CubeCloud, KeepOldDataTemplate, "Convex Hull", 1, true},
                      CallRow{33559, Fixture::TwoCubeClouds, 477, "Merged", 1, false},
                      CallRow{33560, Fixture::CubeCloud, 478, "Filtered", 0, true, "Filtering failed"},
                      CallRow{33561, Fixture::CubeCloud, KeepOldDataTemplate, "Meshed", 1, false},
                      CallRow{33562, Fixture::Cube, 479, "Filtered", 1, false},
                      CallRow{33563, Fixture::Cube, OneValueTemplate, "Holes filled", 1, false},
                      CallRow{33564, Fixture::Cube, OneValueTemplate, "Reduced", 1, false},
                      CallRow{33577, Fixture::CubeCloud, 481, "Normals added", 0, true, "Error adding scan normals!"}),
    [](const ::testing::TestParamInfo<CallRow>& info) { return std::to_string(info.param.id); });

// Each selected stump asks its own parameters; a cancelled one is skipped,
// the others get their cut and prep line, and the views are updated once
// after the loop.
TEST_F(CloudRows, DetectPreplineAsksEveryStumpInTurn)
{
    const orvena::test::StumpShape shape;
    std::vector<CORVAObject*> stumps;
    for (const char* name : {"First", "Second", "Third"}) {
        auto* cloud = new CObjPointCloud(0, 1);
        for (const CORVAPt& p : orvena::test::MakeMarginStumpCloud(shape, 0.05f).m_vPoints)
            cloud->AddNewPoint(p.x, p.y, p.z);
        cloud->ComputeBoundingBox();
        stumps.push_back(AddObject(cloud, name));
    }
    Select(1, stumps);
    AnswerOk(203);
    AnswerCancel(203);
    AnswerOk(203);
    EXPECT_TRUE(Dispatch(32906));
    EXPECT_EQ(Ui().Dialogs(), (std::vector<int>{203, 203, 203}));
    for (const char* status : {"Cut", "Prepline"}) {
        std::vector<std::string> names;
        for (CORVAObject* result : ObjectsWithStatus(status))
            names.push_back(result->GetName());
        EXPECT_EQ(names, (std::vector<std::string>{"First", "Third"})) << status;
    }
    EXPECT_EQ(ViewHints().back(), 1);
}

// The detection tool stays open on the first selected cloud, and the case
// still ends with the view update.
TEST_F(CloudRows, SharpEdgesOpensItsToolAndUpdatesTheViews)
{
    CObjPointCloud* cloud = AddIndexedCloud();
    Select(1, {cloud, AddCubeCloud()});
    EXPECT_TRUE(Dispatch(32971));
    EXPECT_EQ(CurrentToolTemplate(), 281);
    EXPECT_EQ(Busy(), 1);
    EXPECT_EQ(ViewUpdates(), 1);
    orvena::test::dispatch::ExpectRecord("cloud", {32971,
                                                   CasePattern::Tool,
                                                   "CORVAFeatureDetection::DetectSharpEdges",
                                                   "leaves",
                                                   {},
                                                   281});
}

// The confidences are shown by the per-point value display over the
// selected clouds; the case returns without updating the views.
TEST_F(CloudRows, ConfidenceValuesOpenTheValueDisplayWithoutAnUpdate)
{
    CObjPtCloud* scan = AddCubeCloud("Scan");
    Select(1, {scan});
    EXPECT_TRUE(Dispatch(33566));
    ASSERT_EQ(CurrentToolTemplate(), CDisplayConfValDlg::IDD);
    auto* display = dynamic_cast<CDisplayConfValDlg*>(CurrentToolDialog());
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->Title, "Display Confidence Values");
    EXPECT_EQ(display->GetValues().size(), scan->m_vPoints.size());
    EXPECT_EQ(display->GetValueOffset(scan), 0);
    EXPECT_EQ(Busy(), 1);
    // The display redraws as it takes over drawing the clouds; opened by
    // hand it does the same, so the case adds no update of its own.
    const int throughTheCase = ViewUpdates();
    ASSERT_TRUE(CloseTool());
    ClearViewUpdates();
    CORVAScanSimulation().DisplayConfidenceValues({scan});
    ASSERT_EQ(CurrentToolTemplate(), CDisplayConfValDlg::IDD);
    EXPECT_EQ(throughTheCase, ViewUpdates());
}

// The mesh is asked for at stage 1, leaving the scans out; with one other
// mesh the nested dispatch runs at once and gives the only update.
TEST_F(CloudRows, AddMeshNormalsTakesTheOnlyOtherMeshAtOnce)
{
    orvena::test::dispatch::ExpectRecord("cloud", {33568,
                                                   CasePattern::Request,
                                                   "CORVAScanProcessing::AddMeshNormals",
                                                   "returns at stage 1, leaves at any other",
                                                   {{1, "Select Mesh", {kindTriMesh}, 1, LeaveOut::Primary}}});

    CObjPtCloud* scan = AddSphereCloud("Scan");
    CObjTriMesh* sphere = AddSphere();
    Select(1, {scan});
    AnswerOk(KeepOldDataTemplate);
    EXPECT_TRUE(Dispatch(33568));
    EXPECT_EQ(Doc().m_nSelectionSlot, 2);
    EXPECT_EQ(Doc().m_Selection2, std::vector<CORVAObject*>{sphere});
    EXPECT_EQ(ObjectsWithStatus("Normals added").size(), 1u);
    EXPECT_EQ(UndoLabel(), "Add Mesh Normals");
    // The operation's own redraw and the nested dispatch's update; the
    // asking case adds none.
    EXPECT_EQ(ViewHints(), (std::vector<int>{1, 1}));
    EXPECT_TRUE(Undo());
    std::vector<CORVAObject*> back = Objects();
    std::sort(back.begin(), back.end());
    std::vector<CORVAObject*> before = {scan, sphere};
    std::sort(before.begin(), before.end());
    EXPECT_EQ(back, before);
}

TEST_F(CloudRows, AddMeshNormalsWithTwoMeshesLetsTheUserChoose)
{
    CObjPtCloud* scan = AddSphereCloud("Scan");
    AddCube();
    CObjTriMesh* sphere = AddSphere();
    Select(1, {scan});
    EXPECT_TRUE(Dispatch(33568));
    EXPECT_EQ(ViewUpdates(), 0);
    AnswerOk(KeepOldDataTemplate);
    ASSERT_TRUE(ConfirmSelection({sphere}));
    EXPECT_EQ(ObjectsWithStatus("Normals added").size(), 1u);
    EXPECT_EQ(ViewHints(), (std::vector<int>{1, 1}));
}

// Only the scans themselves are meshes of the document: nothing is offered,
// nothing opens, and the stage stays at 1.
TEST_F(CloudRows, AddMeshNormalsWithoutAnotherMeshDoesNothing)
{
    CObjTriMesh* only = AddCube();
    Select(1, {only});
    EXPECT_TRUE(Dispatch(33568));
    EXPECT_EQ(Doc().m_nCommandId, 33568);
    EXPECT_EQ(Doc().m_nSelectionSlot, 1);
    EXPECT_EQ(CurrentTool(), nullptr);
    EXPECT_EQ(ViewUpdates(), 0);
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{only});
}

// A stray stage (3) only updates the views.
TEST_F(CloudRows, AddMeshNormalsAtAnotherStageOnlyUpdates)
{
    CObjPtCloud* scan = AddSphereCloud("Scan");
    CObjTriMesh* sphere = AddSphere();
    Select(1, {scan});
    Select(2, {sphere});
    Select(3, {sphere});
    EXPECT_TRUE(Dispatch(33568, 3));
    EXPECT_EQ(ViewUpdates(), 1);
    EXPECT_EQ(Objects().size(), 2u);
}

// After start-up every id of the cloud and fit tables is bound once, with a
// record of its table.
TEST_F(CloudRows, EveryIdOfTheCloudAndFitTablesIsBoundOnceWithItsRecord)
{
    for (const char* name : {"cloud", "fit"}) {
        SCOPED_TRACE(name);
        const auto* table = orvena::document::cases::FindCaseTable(name);
        ASSERT_NE(table, nullptr);
        EXPECT_TRUE(CORVADispatcher::CheckBindings(table->ids).empty())
            << ::testing::PrintToString(CORVADispatcher::CheckBindings(table->ids));
        for (const int id : table->ids) {
            const auto* record = CORVADispatcher::Record(id);
            ASSERT_NE(record, nullptr) << id;
            EXPECT_EQ(record->id, id);
            EXPECT_EQ(record->table, name) << id;
            EXPECT_FALSE(record->call.empty()) << id;
            // A tool case names its template; an algorithm call opens none.
            if (record->pattern == CasePattern::Tool) {
                EXPECT_NE(record->toolTemplate, 0) << id;
            } else if (record->pattern == CasePattern::Call) {
                EXPECT_EQ(record->toolTemplate, 0) << id;
            }
        }
    }
}

}   // namespace
